// IMAGE_PREVIEW — the soft proof's pictures.
//
// The unit draws what the host and the gamut-mapping windows show of a job's colours: the
// gamut plot (the top view, a, b plane, of the printer gamut over the display gamut) and the
// job's preview picture through the current mapping.
//
// The preview picture is not mapped pixel by pixel. It is reduced once to a palette of at
// most 1000 colours and an error-diffused map of palette indexes; each palette colour is
// converted to J, a, b once, and a change of the mapping record re-maps only the palette.
// Drawing a preview is then one table lookup per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "color/ciecam97.h"
#include "color/usegment.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"

namespace zezivo {

class ColourConversions;
class GamutTransform;
struct TGmaRecord;

// ---- Gamut plot -------------------------------------------------------------------------------

// The a, b range that spans the plot's width and height: 350 units across, the centre of the
// picture at a = b = 0.
inline constexpr double kGamutPlotRange = 350.0;
// Grid lines of the plot.
inline constexpr TColor kGamutPlotGridColour = ColorFromRGB(160, 160, 160);
// Lightness of the colours that show the two kinds of area: parts of the printer gamut that
// the display cannot show, and the display gamut.
inline constexpr double kGamutPlotPrinterOnlyJ = 60.0;
inline constexpr double kGamutPlotSourceJ = 65.0;

// The outline of one gamut as the plot places it: for each hue sector, the segment farthest
// from the neutral axis (the largest a² + b² above 1; the first band of equals; a = b = 0
// when no band reaches beyond chroma 1), at x = W/2 + round(W·a/350), y = H/2 − round(H·b/350).
std::array<TPoint, kGamutSteps> GamutPlotOutline(const TGamutGrid& grid, int width, int height);

// The colour a pixel of the plot takes when it lies in one of the two areas: the display
// colour of lightness j at the pixel's a = (x − W/2)·350/W, b = (H/2 − y)·350/H; `lightened`
// moves each channel a third of the way toward white: (2c + 255) / 3.
TColor GamutPlotAreaColour(const ColourConversions& conversions, double j, int x, int y, int width,
                           int height, bool lightened);

// The gamut plot, a 24-bit width × height picture: white paper with grey grid lines every
// tenth of the size, the printer gamut's area in light colours where the display cannot show
// it, the display gamut's area in its own colours (navy outline), the printer outline in
// black over both, and black axes through the centre. Colours come from the monitor model of
// `conversions`. A negative size throws ZInputError.
TBitmap RenderGamutPlot(const GamutBoundary& boundary, const ColourConversions& conversions,
                        int width, int height);

// ---- Preview picture ---------------------------------------------------------------------------

// The largest side of the stored preview picture, and the palette size it is reduced to.
inline constexpr int kPreviewMaxSide = 320;
inline constexpr int kPreviewColours = 1000;
// The palette size when the caller asks for 0 colours.
inline constexpr int kPreviewDefaultColours = 500;
inline constexpr int kPreviewColourBits = 6;
// Entries 0 and 1 of every list: pure red and black.
inline constexpr int kPreviewReservedEntries = 2;
// The search grid: cells per channel, and the squared distance a cell's first pass starts
// with.
inline constexpr int kPreviewGridCells = 10;
inline constexpr int kPreviewGridLimit = 1875;

// One palette colour with what the mapping makes of it.
struct TPreviewEntry {
  std::array<uint8_t, 3> Source{};   // R, G, B of the picture's palette
  std::array<uint8_t, 3> Display{};  // R, G, B of the mapped colour as the printer shows it
  TVector3 SourceJab{};
  TVector3 MappedJab{};
  int32_t Index = 0;     // the entry's own place in the list
  int32_t Distance = 0;  // scratch value of the search grid's build
};

// The size a picture is stored at: pictures larger than 320 × 320 in either direction
// shrink by f = min(320/h, 320/w) to (round(w·f), round(h·f)); smaller ones keep their size.
TSize PreviewFitSize(int width, int height);

// Area-averaging reduction to width × height (each at most the source's): every source pixel
// adds its colour to the up to four target pixels it overlaps, weighted by the overlap in
// 1/256 of a target pixel per direction; every target pixel starts as white of weight 1. The
// result is 24-bit.
TBitmap AreaAverageDownscale(const TBitmap& picture, int width, int height);

// The soft proof's picture when the job has none: 80 × 320, 64 patches of 20 × 20; patch
// (i, j, k) at x = 20i, y = 80j + 20k in R = 85i, G = 85j, B = 85k.
TBitmap PreviewTestPicture();

// The candidate entries of each cell of the 10 × 10 × 10 search grid; cell i of a channel
// holds the values [i·256 div 10, (i·256 + 256) div 10] (the closed range, so that every value
// the lookup (v × 10) shr 8 sends to cell i lies inside it).
//
// The answer is always the first nearest of the cell's candidates in index order. To find it
// without reading every candidate, each cell is split in two halvings into 4 × 4 × 4 boxes
// over the values the lookup sends to it; each box drops those candidates of its parent that
// another one beats at every value of the box (nearer, or as near and earlier in index
// order), which are never the answer there, so a search reads the few candidates of one
// small box.
class TPreviewSearchGrid {
 public:
  // Takes the list's colours; each cell's candidates, and those of its boxes, are worked out
  // the first time they are asked for (a picture touches only some of the thousand cells).
  // The list's Distance fields are not used: the distances are the cell's own.
  void Build(const std::vector<TPreviewEntry>& list);
  // The entry nearest to (r, g, b) (each 0..255) among the candidates of its cell (the first
  // of equals).
  int32_t Nearest(int r, int g, int b) const;
  // The candidates of a cell, in index order.
  const std::vector<int32_t>& Candidates(int cr, int cg, int cb) const;

 private:
  // Candidates four at a time, channel by channel, so that the distances of a block are
  // worked out side by side. The channel values are whole numbers below 2^10, so every
  // squared distance of three channels is exact in a float. Places after a run's last
  // candidate hold a colour far outside the cube, which is never near enough to be kept or
  // chosen.
  static constexpr int kLanes = 4;
  struct TBlock {
    float r[kLanes], g[kLanes], b[kLanes];
    int32_t index[kLanes];
  };
  // A run of count candidates in index order, in the blocks from `first` on; first ==
  // nullptr until worked out.
  struct TRun {
    const TBlock* first;
    uint32_t count;
  };
  // A cell's candidates in index order, and the same as a run.
  struct TCell {
    bool built = false;
    std::vector<int32_t> indexes;
    TRun all{nullptr, 0};
  };
  TCell& Cell(int cr, int cg, int cb) const;
  // The run of a half (depth 1) or a quarter (depth 2), given by its place along each
  // channel: its cell times 2^depth plus its place within the cell.
  TRun Box(int depth, int kr, int kg, int kb) const;
  // The squared distances from the candidates of `count` blocks to the nearest (nearest_)
  // and to the farthest (farthest_) point of the box that holds the values low..high of each
  // channel, one per place, padding included.
  void BoxDistances(const TBlock* blocks, std::size_t count, const int (&low)[3],
                    const int (&high)[3]) const;
  // The least over the box of |q − c|² − |q − s|² for the candidates c of `count` blocks, one
  // per place in nearest_.
  void Margins(const TBlock* blocks, std::size_t count, const int (&low)[3], const int (&high)[3],
               const float (&s)[3]) const;
  // A new run of the candidates of `from` at the first `count` places of chosen_.
  TRun AppendRun(const TBlock* from, uint32_t count) const;

  // The list's colours as blocks, for the cells' first choice.
  std::vector<TBlock> colours_;
  std::size_t entries_ = 0;
  mutable std::vector<TCell> cells_;
  // The runs of the 20 × 20 × 20 halves and of the 40 × 40 × 40 quarters, each worked out
  // when first needed (first == nullptr until then).
  mutable std::vector<TRun> halves_, quarters_;
  // The runs' blocks, in chunks that never move; the last one is filled up to used_.
  mutable std::vector<std::unique_ptr<TBlock[]>> chunks_;
  mutable std::size_t used_ = 0, room_ = 0;
  // Scratch room while a list is sorted out: the distances per place and the places kept.
  mutable std::vector<int32_t> nearest_, farthest_;
  mutable std::vector<uint32_t> chosen_;
};

// Process-wide state of the preview: the palette list, the index map and its size. It maps
// through the transform and conversions it is given, which must outlive it; while it lives it
// is the transform's activation hook, so every ActivateGma re-maps the palette.
class ImagePreview {
 public:
  ImagePreview(GamutTransform& transform, ColourConversions& conversions);
  ~ImagePreview();
  ImagePreview(const ImagePreview&) = delete;
  ImagePreview& operator=(const ImagePreview&) = delete;

  // Fits the picture into 320 × 320, reduces it by area averaging, ReducePreview with 1000
  // colours, then the transform's ActivateGma.
  void SetPreviewImage(const TBitmap& picture);
  // Sets the test picture as the preview (the soft proof opened without one).
  void SetTestPicture() { SetPreviewImage(PreviewTestPicture()); }
  // Quantizes the picture (colours 0 → 500) and builds the list and the error-diffused index
  // map. The dither level is accepted and has no influence. The mapped and display colours
  // are those of the source until the next ActivateGma.
  void ReducePreview(const TBitmap& picture, int colours, int ditherLevel = 0);
  // The preview half of ActivateGma: every entry's mapped colour through the current record
  // (the source itself when the record is disabled or its method is "none"), and its display
  // colour through the printer simulation.
  void MapList();
  // Mapped := source for every entry, the display colour from it.
  void RenderUnmappedList();
  void FreePreview();

  bool HasPreview() const { return !list_.empty(); }
  const std::vector<TPreviewEntry>& List() const { return list_; }
  const std::vector<int32_t>& IndexMap() const { return map_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // The preview at width × height (0 → the stored size), each target pixel taking the display
  // colour of the map pixel under its centre; nullopt without a preview or for a negative size.
  std::optional<TBitmap> RenderMappedPreview(int width = 0, int height = 0) const;
  // The record becomes the current one and is activated; the mapped colours at the stored
  // size as a CIELAB-encoded picture relative to the paper white (bytes 0, 1, 2: L* × 2.55,
  // a* + 128, b* + 128). nullopt without a preview.
  std::optional<TBitmap> RenderPrinterSimulation(const TGmaRecord& record);

 private:
  void SetDisplay(TPreviewEntry& entry) const;
  void BuildIndexMap(const TBitmap& picture);

  GamutTransform& transform_;
  ColourConversions& conversions_;
  std::vector<TPreviewEntry> list_;
  std::vector<int32_t> map_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace zezivo
