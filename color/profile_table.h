// The profile's compiled colour table and the node inks of a job that prints through it.
//
// A profile's table file (".LUT") holds, for a 65 x 65 x 65 grid over the appearance space,
// the six ink amounts the printer needs for each grid colour. The grid runs over
// u = a / 180, v = b / 180, w = (J - 50) / 50, each -1..1, with a outermost, then b, then J.
// Little-endian layout:
//
//   offset 0    int32 format number, 567
//   offset 4    100 header bytes of the profile compiler, not interpreted here
//   offset 104  274 625 nodes of 8 bytes: amounts 0..255 (255 = full ink) of black, cyan,
//               magenta, yellow, further ink 4, further ink 5; bytes 6 and 7 unused
//
// A table that cannot be used (missing, of another format, shorter than its nodes) is an
// invalid table: every lookup gives six zero amounts, so a job prints no ink rather than
// garbage read past the end of a damaged file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/ulut.h"

namespace zezivo {

class ColourConversions;
class GamutTransform;

inline constexpr int32_t kProfileTableFormat = 567;
inline constexpr std::size_t kProfileTableHeaderSize = 104;
inline constexpr std::size_t kProfileTableNodeSize = 8;
inline constexpr std::size_t kProfileTableFileSize =
    kProfileTableHeaderSize + std::size_t(kLutTableSize) * kProfileTableNodeSize;  // 2 197 104

// Six ink amounts 0..255 (255 = full ink): black, cyan, magenta, yellow, ink 4, ink 5.
using TInkAmounts = std::array<uint8_t, 6>;

class TProfileTable {
 public:
  // An invalid table.
  TProfileTable() = default;

  // Loads the table file whole. Returns Valid(); a file that is missing, unreadable, shorter
  // than kProfileTableFileSize or of another format number leaves an invalid table (bytes
  // beyond the nodes are ignored). Never throws for the file's content.
  bool Load(const std::string& path);
  // Drops the table (the profile was unloaded).
  void Clear();

  bool Valid() const { return !nodes_.empty(); }
  // The file last given to Load, also when it did not load; empty after Clear.
  const std::string& FileName() const { return fileName_; }

  // The amounts stored at node (p, q, r), each 0..64; zeros for an invalid table.
  TInkAmounts Node(int p, int q, int r) const;
  // Trilinear interpolation of the eight nodes around the table position of J, a, b
  // (clamped to the grid), each amount rounded half to even; zeros for an invalid table.
  TInkAmounts TableLookup(double J, double a, double b) const;

 private:
  std::vector<uint8_t> nodes_;  // kLutTableSize nodes of kProfileTableNodeSize bytes
  std::string fileName_;
};

// The node inks of a job with a profile: the node colour to J, a, b (display RGB through the
// monitor model, CIELAB through the printer-side viewing conditions), the gamut mapping of the
// job's GMA record unless it is disabled, then the profile's table. Black generation, the ink
// limit and the curves follow in the tables' build.
//
// The three objects belong to the caller and must outlive this one; they are read as they are
// when the nodes are computed, so a profile loaded after construction is used. The owner keeps
// one TProfileTable, which loading a profile with its tables fills and unloading clears, and
// one TProfileNodeInks over it; a job passes the node inks and the table's file name in its
// TLutJob.
//
// The J, a, b of the grid's node colours are prepared once (BeginNodes) and kept for later jobs
// while the display's or the paper's viewing set-up stays the same; every node's inks are bit
// for bit those of NodeAmounts on the node's colour.
class TProfileNodeInks : public TNodeInkSource {
 public:
  TProfileNodeInks(const TProfileTable& table, GamutTransform& gamut,
                   const ColourConversions& conversions);
  ~TProfileNodeInks() override;

  // Makes the job's record the transform's current one (and refreshes the mapped source
  // gamut), as the job's nodes are mapped with it.
  void UseGma(const TGmaRecord& gma) override;
  TInkAmounts NodeAmounts(bool lab, int v1, int v2, int v3) const override;
  // Prepares the node colours of the input kind for the current viewing set-up (nothing to
  // do when they are still current, or when the table is invalid).
  void BeginNodes(bool lab) override;
  // The node inks from the colours of the last BeginNodes.
  TInkAmounts GridNodeAmounts(bool lab, int i, int j, int k) const override;
  // The same for a whole slice: its colours mapped in one run, then looked up.
  void GridSliceAmounts(bool lab, int i, std::span<TInkAmounts, kLutSliceSize> out) override;
  // BeginNodes fills the node colours on this many threads, and ends by refreshing the
  // transform's ray bounds, so that slices can be mapped on several threads at once.
  void UseThreads(int threads) override { threads_ = threads; }
  bool SharesSlices() const override { return true; }
  void SharedSliceAmounts(bool lab, int i,
                          std::span<TInkAmounts, kLutSliceSize> out) const override;

  // J, a, b of a node colour before the gamut mapping: display R, G, B 0..255, or CIELAB
  // L 0..100, a and b -128..128.
  TVector3 NodeColour(bool lab, int v1, int v2, int v3) const;
  const TProfileTable& Table() const { return table_; }

 private:
  struct Grid;

  TInkAmounts MappedLookup(TVector3 jab) const;
  void PrepareGrid(bool lab);
  void FillLabGrid(Grid& grid) const;
  void FillRgbGrid(Grid& grid) const;
  void SliceAmounts(bool lab, int i, std::vector<TVector3>& colours,
                    std::span<TInkAmounts, kLutSliceSize> out, bool shared) const;

  const TProfileTable& table_;
  GamutTransform& gamut_;
  const ColourConversions& conversions_;
  // The J, a, b of the grid's node colours; they depend only on the viewing set-up, so a
  // later job with the same set-up reuses them.
  std::unique_ptr<Grid> grid_;
  std::vector<TVector3> slice_;  // the colours of the slice being worked out
  int threads_ = 1;
};

}  // namespace zezivo
