#include "gmatools/image_preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "gmatools/colorquantization.h"
#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

namespace zezivo {

namespace {

// Where drawing meets real numbers: the value rounded (half to even) and held within lo..hi,
// a value that is not a number taking lo. Colours and boundaries come from profiles, so a
// damaged or extreme gamut must never reach an integer conversion out of its range.
int RoundWithin(double value, int lo, int hi) {
  if (!(value >= lo)) return lo;
  if (value > hi) return hi;
  return static_cast<int>(std::nearbyint(value));
}

// Channel of a display colour, 0..255 (the monitor model gives unrounded values, outside
// 0..255 for colours the display cannot show).
uint8_t RoundChannel(double value) {
  return static_cast<uint8_t>(RoundWithin(value, 0, 255));
}

// An offset of the plot from its centre: far outside the picture is as good as the edge
// region for the lines drawn to it, and keeps the sums of pixel positions in range.
int RoundOffset(double value, int size) {
  const int limit = 4 * std::max(size, 1);
  return RoundWithin(value, -limit, limit);
}

}  // namespace

// ---- Gamut plot -------------------------------------------------------------------------------

std::array<TPoint, kGamutSteps> GamutPlotOutline(const TGamutGrid& grid, int width, int height) {
  std::array<TPoint, kGamutSteps> points{};
  for (int s = 0; s <= kGamutLast; ++s) {
    // The plot is a view from above, so each hue shows the band that reaches farthest out;
    // a sector without colour beyond chroma 1 collapses onto the neutral axis.
    double bestA = 0.0, bestB = 0.0, best = 1.0;
    for (int t = 0; t <= kGamutLast; ++t) {
      const TGamutSegment& seg = grid.at(s, t);
      const double a = seg.a, b = seg.b;
      const double c2 = a * a + b * b;
      if (c2 > best) {
        best = c2;
        bestA = a;
        bestB = b;
      }
    }
    points[static_cast<std::size_t>(s)] =
        Point(width / 2 + RoundOffset(width * bestA / kGamutPlotRange, width),
              height / 2 - RoundOffset(height * bestB / kGamutPlotRange, height));
  }
  return points;
}

TColor GamutPlotAreaColour(const ColourConversions& conversions, double j, int x, int y, int width,
                           int height, bool lightened) {
  const double a = (x - width / 2) * kGamutPlotRange / width;
  const double b = (height / 2 - y) * kGamutPlotRange / height;
  const TVector3 rgb = conversions.JabToMonitorRgb({j, a, b});
  int c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = RoundChannel(rgb[i]);
    if (lightened) c[i] = (2 * c[i] + 255) / 3;
  }
  return ColorFromRGB(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                      static_cast<uint8_t>(c[2]));
}

TBitmap RenderGamutPlot(const GamutBoundary& boundary, const ColourConversions& conversions,
                        int width, int height) {
  const auto printer = GamutPlotOutline(boundary.PrinterGamut, width, height);
  const auto source = GamutPlotOutline(boundary.SourceGamut(), width, height);

  TBitmap plot(width, height, pf24bit);  // white paper
  TCanvas& canvas = plot.Canvas();
  canvas.Pen = TPen{};
  canvas.Pen.Color = kGamutPlotGridColour;
  // Lines every tenth of the size. The count runs to twenty tenths; the lines past the
  // right and bottom edge fall outside the picture and draw nothing.
  for (int i = 0; i <= 20; ++i) {
    canvas.MoveTo(width * i / 10, 0);
    canvas.LineTo(width * i / 10, height);
    canvas.MoveTo(0, height * i / 10);
    canvas.LineTo(width, height * i / 10);
  }

  // The two areas are drawn in marker colours first and coloured afterwards, so that the
  // printer area that the display polygon covers needs no geometry of its own.
  canvas.Brush = TBrush{clRed, bsSolid};
  canvas.Pen.Color = clBlack;
  canvas.Polygon(printer);
  canvas.Brush = TBrush{clBlue, bsSolid};
  canvas.Pen.Color = clNavy;
  canvas.Polygon(source);
  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = clBlack;
  canvas.Polygon(printer);

  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const TColor pixel = plot.Pixel(x, y);
      if (pixel == clRed) {
        plot.SetPixel(
            x, y,
            GamutPlotAreaColour(conversions, kGamutPlotPrinterOnlyJ, x, y, width, height, true));
      } else if (pixel == clBlue) {
        plot.SetPixel(
            x, y, GamutPlotAreaColour(conversions, kGamutPlotSourceJ, x, y, width, height, false));
      }
    }
  }

  canvas.Pen.Color = clBlack;
  canvas.MoveTo(width / 2, 0);
  canvas.LineTo(width / 2, height);
  canvas.MoveTo(0, height / 2);
  canvas.LineTo(width, height / 2);
  return plot;
}

// ---- Preview picture ---------------------------------------------------------------------------

namespace {

// The closed range of channel values of search-grid cell i.
int CellLow(int i) {
  return i * 256 / kPreviewGridCells;
}
int CellHigh(int i) {
  return (i * 256 + 256) / kPreviewGridCells;
}

// One direction of the area averaging: source pixel i covers [i·t·256 div n, (i+1)·t·256 div n)
// of the target in 1/256 units, which touches at most two target pixels when t ≤ n.
struct TCover {
  int first;   // the first target pixel
  int w0, w1;  // the overlap with it and with the next one (0..256)
};

std::vector<TCover> Coverage(int source, int target) {
  std::vector<TCover> cover(static_cast<std::size_t>(source));
  for (int i = 0; i < source; ++i) {
    const int64_t a = int64_t{i} * target * 256 / source;
    const int64_t b = int64_t{i + 1} * target * 256 / source;
    const int first = static_cast<int>(a >> 8);
    const int64_t edge = int64_t{first + 1} * 256;
    TCover& c = cover[static_cast<std::size_t>(i)];
    c.first = first;
    if (b <= edge) {
      c.w0 = static_cast<int>(b - a);
      c.w1 = 0;
    } else {
      c.w0 = static_cast<int>(edge - a);
      c.w1 = static_cast<int>(b - edge);
    }
  }
  return cover;
}

// to[i] += values[i] · weight for i < n. The two rows never overlap, which lets the compiler
// work on several values at once.
void AddWeightedRow(int32_t* __restrict to, const uint8_t* __restrict values, std::size_t n,
                    int32_t weight) {
  // Sixteen at a time, then the rest.
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (std::size_t j = 0; j < 16; ++j) to[i + j] += values[i + j] * weight;
  for (; i < n; ++i) to[i] += values[i] * weight;
}

}  // namespace

TSize PreviewFitSize(int width, int height) {
  if (width <= kPreviewMaxSide && height <= kPreviewMaxSide) return TSize{width, height};
  const double f = std::min(double(kPreviewMaxSide) / height, double(kPreviewMaxSide) / width);
  return TSize{static_cast<int>(std::nearbyint(width * f)),
               static_cast<int>(std::nearbyint(height * f))};
}

TBitmap AreaAverageDownscale(const TBitmap& picture, int width, int height) {
  const int sw = picture.Width(), sh = picture.Height();
  if (width < 0 || height < 0 || width > sw || height > sh)
    throw ZInputError("the preview can only shrink a picture");
  TBitmap out(width, height, pf24bit);
  if (width == 0 || height == 0) return out;
  const std::vector<TCover> cx = Coverage(sw, width);
  const std::vector<TCover> cy = Coverage(sh, height);
  // The weight of a source pixel in a target pixel is the product of its horizontal and its
  // vertical overlap, so the source rows of a target row are first summed with their vertical
  // overlaps, and that row is then summed into the target pixels with the horizontal ones.
  // The source pixels tile every target pixel, 256 in each direction, so a sum of source
  // rows stays below 255 · 256 and a pixel's sum below 255 · 256²: exact in 32 bits.
  const std::size_t n = static_cast<std::size_t>(sw) * 3;
  // The horizontal overlaps of each target column (pairs of source column and weight), and
  // each target pixel's share of the 256 × 256.
  std::vector<std::pair<int, int32_t>> taps;
  std::vector<std::size_t> tapsOf(static_cast<std::size_t>(width) + 1, 0);
  std::vector<int32_t> across(static_cast<std::size_t>(width) + 1, 0),
      down(static_cast<std::size_t>(height) + 1, 0);
  for (int x = 0; x < sw; ++x) {
    const TCover& v = cx[static_cast<std::size_t>(x)];
    across[static_cast<std::size_t>(v.first)] += v.w0;
    across[static_cast<std::size_t>(v.first) + 1] += v.w1;
  }
  for (int y = 0; y < sh; ++y) {
    const TCover& v = cy[static_cast<std::size_t>(y)];
    down[static_cast<std::size_t>(v.first)] += v.w0;
    down[static_cast<std::size_t>(v.first) + 1] += v.w1;
  }
  for (int t = 0, x = 0; t < width; ++t) {
    // The columns that reach into t: the last one reaching on from t − 1, then those that
    // start in it.
    if (x > 0 && cx[static_cast<std::size_t>(x) - 1].w1 > 0)
      taps.emplace_back(x - 1, cx[static_cast<std::size_t>(x) - 1].w1);
    for (; x < sw && cx[static_cast<std::size_t>(x)].first == t; ++x)
      taps.emplace_back(x, cx[static_cast<std::size_t>(x)].w0);
    tapsOf[static_cast<std::size_t>(t) + 1] = taps.size();
  }

  // The summed source rows of the target row under way and of the next one.
  std::vector<int32_t> now(n, 0), then(n, 0);
  std::vector<uint8_t> packed(n);
  int row = 0;
  // White paper of weight 1 under every target pixel. The weight d is at most 1 + 256² < 2^17
  // and a sum n below 2^24, so n div d = (n · m) shr 41 with m = 2^41 div d + 1: the product
  // exceeds n / d by less than 2^24 / 2^41 < 1/d, which never reaches the next whole number.
  int32_t weight = 0;
  uint64_t magic = 0;
  const auto finish = [&](int ty) {
    uint8_t* q = out.ScanLine(ty);
    for (int t = 0; t < width; ++t, q += 3) {
      int32_t sum[3] = {255, 255, 255};
      for (std::size_t k = tapsOf[static_cast<std::size_t>(t)];
           k < tapsOf[static_cast<std::size_t>(t) + 1]; ++k) {
        const int32_t* s = now.data() + static_cast<std::size_t>(taps[k].first) * 3;
        sum[0] += s[0] * taps[k].second;
        sum[1] += s[1] * taps[k].second;
        sum[2] += s[2] * taps[k].second;
      }
      const int32_t d =
          1 + across[static_cast<std::size_t>(t)] * down[static_cast<std::size_t>(ty)];
      if (d != weight) {
        weight = d;
        magic = (uint64_t{1} << 41) / static_cast<uint64_t>(d) + 1;
      }
      for (int c = 0; c < 3; ++c)
        q[c] = static_cast<uint8_t>((static_cast<uint64_t>(sum[c]) * magic) >> 41);
    }
  };
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < sh; ++y) {
    const TCover& v = cy[static_cast<std::size_t>(y)];
    // The source rows come in the order of their first target row, which goes up by at most
    // one from one row to the next.
    if (v.first != row) {
      finish(row);
      now.swap(then);
      std::fill(then.begin(), then.end(), 0);
      row = v.first;
    }
    const uint8_t* p = picture.ScanLine(y);
    if (bpp != 3) {
      // A 32-bit pixel's fourth byte is left out.
      for (std::size_t x = 0; x < static_cast<std::size_t>(sw); ++x)
        std::copy(p + x * static_cast<std::size_t>(bpp), p + x * static_cast<std::size_t>(bpp) + 3,
                  packed.data() + x * 3);
      p = packed.data();
    }
    if (v.w0 != 0) AddWeightedRow(now.data(), p, n, v.w0);
    if (v.w1 != 0) AddWeightedRow(then.data(), p, n, v.w1);
  }
  finish(row);
  return out;
}

TBitmap PreviewTestPicture() {
  TBitmap picture(80, 320, pf24bit);
  for (int y = 0; y < 320; ++y) {
    uint8_t* p = picture.ScanLine(y);
    const int j = y / 80, k = (y % 80) / 20;
    for (int x = 0; x < 80; ++x, p += 3) {
      const int i = x / 20;
      p[0] = static_cast<uint8_t>(85 * k);
      p[1] = static_cast<uint8_t>(85 * j);
      p[2] = static_cast<uint8_t>(85 * i);
    }
  }
  return picture;
}

// ---- Search grid ----

namespace {

// The values the lookup (v × 10) shr 8 sends to cell i: [FirstValue(i), FirstValue(i + 1)).
constexpr int FirstValue(int i) {
  return (i * 256 + kPreviewGridCells - 1) / kPreviewGridCells;
}

// A cell is split twice: 2 × 2 × 2 halves, each of them into 2 × 2 × 2 of the 4 × 4 × 4
// quarters; along a channel there are 20 halves and 40 quarters.
constexpr int kBoxDepth = 2;
constexpr int BoxesAlong(int depth) {
  return kPreviewGridCells << depth;
}

// The closed range [low, high] of the values of box k of 2^depth along one channel of a cell.
struct TSpan {
  int low, high;
};
// Per cell, the 2 halves and the 4 quarters of its values: depth d, box k at (2^d − 2) + k.
constexpr std::array<std::array<TSpan, 6>, kPreviewGridCells> kBoxSpans = [] {
  std::array<std::array<TSpan, 6>, kPreviewGridCells> spans{};
  for (int i = 0; i < kPreviewGridCells; ++i) {
    const int first = FirstValue(i), n = FirstValue(i + 1) - first;
    for (int depth = 1; depth <= kBoxDepth; ++depth)
      for (int k = 0; k < (1 << depth); ++k)
        spans[static_cast<std::size_t>(i)][static_cast<std::size_t>((1 << depth) - 2 + k)] = {
            first + k * n / (1 << depth), first + (k + 1) * n / (1 << depth) - 1};
  }
  return spans;
}();
constexpr TSpan BoxSpan(int i, int depth, int k) {
  return kBoxSpans[static_cast<std::size_t>(i)][static_cast<std::size_t>((1 << depth) - 2 + k)];
}

// The quarter that each channel value lies in along its channel: its cell times 4 plus the
// quarter within the cell.
constexpr std::array<uint8_t, 256> kQuarterAlong = [] {
  std::array<uint8_t, 256> quarter{};
  for (int v = 0; v < 256; ++v) {
    const int i = (v * kPreviewGridCells) >> 8;
    for (int k = 0; k < (1 << kBoxDepth); ++k)
      if (v >= BoxSpan(i, kBoxDepth, k).low)
        quarter[static_cast<std::size_t>(v)] = uint8_t((i << kBoxDepth) + k);
  }
  return quarter;
}();

// A box whose parent has no more candidates than two blocks keeps the parent's: reading them
// is cheaper than sorting them out.
constexpr uint32_t kShortRun = 8;

// The channel value of the places after a run's end: farther from every value 0..255 than
// any colour, and near enough that distance × 2048 stays within 31 bits.
constexpr float kFarAway = 550.0f;
// Blocks per chunk of runs: 64 KiB, which the heap hands out again from what the last picture
// gave back, where larger pieces would come fresh from the system every time.
constexpr std::size_t kChunkBlocks = 1024;
// Runs up to this length are searched by keys of distance × 2048 + place.
constexpr uint32_t kKeyedRun = 2048;

}  // namespace

void TPreviewSearchGrid::Build(const std::vector<TPreviewEntry>& list) {
  entries_ = list.size();
  colours_.assign((entries_ + kLanes - 1) / kLanes, TBlock{});
  for (std::size_t k = 0; k < colours_.size(); ++k) {
    TBlock& block = colours_[k];
    for (int j = 0; j < kLanes; ++j) {
      const std::size_t i = k * kLanes + static_cast<std::size_t>(j);
      const bool real = i < entries_;
      block.r[j] = real ? list[i].Source[0] : kFarAway;
      block.g[j] = real ? list[i].Source[1] : kFarAway;
      block.b[j] = real ? list[i].Source[2] : kFarAway;
      block.index[j] = static_cast<int32_t>(i);
    }
  }
  cells_.assign(static_cast<std::size_t>(kPreviewGridCells * kPreviewGridCells * kPreviewGridCells),
                TCell{});
  const auto boxes = [](int depth) {
    return static_cast<std::size_t>(BoxesAlong(depth) * BoxesAlong(depth) * BoxesAlong(depth));
  };
  halves_.assign(boxes(1), TRun{nullptr, 0});
  quarters_.assign(boxes(2), TRun{nullptr, 0});
  chunks_.clear();
  used_ = room_ = 0;
  const std::size_t places = colours_.size() * kLanes;
  nearest_.resize(places);
  farthest_.resize(places);
  chosen_.resize(places);
}

const std::vector<int32_t>& TPreviewSearchGrid::Candidates(int cr, int cg, int cb) const {
  return Cell(cr, cg, cb).indexes;
}

void TPreviewSearchGrid::BoxDistances(const TBlock* blocks, std::size_t count, const int (&low)[3],
                                      const int (&high)[3]) const {
  // Along a channel, with the box's middle m and half width w: the farthest point lies
  // |c − m| + w away, the nearest max(|c − m| − w, 0) = (x + |x|) / 2 for x = |c − m| − w.
  // All of it is exact (whole and half numbers), and none of it needs a branch, so a block's
  // places are worked out side by side.
  const float mr = 0.5f * float(low[0] + high[0]), wr = 0.5f * float(high[0] - low[0]);
  const float mg = 0.5f * float(low[1] + high[1]), wg = 0.5f * float(high[1] - low[1]);
  const float mb = 0.5f * float(low[2] + high[2]), wb = 0.5f * float(high[2] - low[2]);
  for (std::size_t k = 0; k < count; ++k) {
    const TBlock& c = blocks[k];
    int32_t n[kLanes], f[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      const float ar = std::fabs(c.r[j] - mr), ag = std::fabs(c.g[j] - mg),
                  ab = std::fabs(c.b[j] - mb);
      const float xr = ar - wr, xg = ag - wg, xb = ab - wb;
      const float nr = 0.5f * (xr + std::fabs(xr)), ng = 0.5f * (xg + std::fabs(xg)),
                  nb = 0.5f * (xb + std::fabs(xb));
      const float fr = ar + wr, fg = ag + wg, fb = ab + wb;
      n[j] = static_cast<int32_t>(nr * nr + ng * ng + nb * nb);
      f[j] = static_cast<int32_t>(fr * fr + fg * fg + fb * fb);
    }
    std::copy(n, n + kLanes, nearest_.data() + k * kLanes);
    std::copy(f, f + kLanes, farthest_.data() + k * kLanes);
  }
}

void TPreviewSearchGrid::Margins(const TBlock* blocks, std::size_t count, const int (&low)[3],
                                 const int (&high)[3], const float (&s)[3]) const {
  // The least over the box of |q − c|² − |q − s|² = |c|² − |s|² − 2 q·(c − s): along a channel
  // with the box's middle m and half width w, the largest q·d is d·m + |d|·w. Whole and half
  // numbers below 2^22 throughout: exact, and without a branch.
  const float m[3] = {0.5f * float(low[0] + high[0]), 0.5f * float(low[1] + high[1]),
                      0.5f * float(low[2] + high[2])};
  const float w[3] = {0.5f * float(high[0] - low[0]), 0.5f * float(high[1] - low[1]),
                      0.5f * float(high[2] - low[2])};
  const float ss = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
  for (std::size_t k = 0; k < count; ++k) {
    const TBlock& c = blocks[k];
    int32_t least[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      const float dr = c.r[j] - s[0], dg = c.g[j] - s[1], db = c.b[j] - s[2];
      const float cc = c.r[j] * c.r[j] + c.g[j] * c.g[j] + c.b[j] * c.b[j];
      const float most = dr * m[0] + std::fabs(dr) * w[0] + dg * m[1] + std::fabs(dg) * w[1] +
                         db * m[2] + std::fabs(db) * w[2];
      least[j] = static_cast<int32_t>(cc - ss - 2.0f * most);
    }
    std::copy(least, least + kLanes, nearest_.data() + k * kLanes);
  }
}

TPreviewSearchGrid::TRun TPreviewSearchGrid::AppendRun(const TBlock* from, uint32_t count) const {
  const std::size_t blocks = (count + kLanes - 1) / kLanes;
  if (used_ + blocks > room_) {
    room_ = std::max(blocks, kChunkBlocks);
    chunks_.push_back(std::make_unique_for_overwrite<TBlock[]>(room_));
    used_ = 0;
  }
  TBlock* to = chunks_.back().get() + used_;
  used_ += blocks;
  for (uint32_t t = 0; t < blocks * kLanes; ++t) {
    TBlock& out = to[t / kLanes];
    const uint32_t at = t % kLanes;
    if (t < count) {
      const uint32_t i = chosen_[t];
      const TBlock& c = from[i / kLanes];
      out.r[at] = c.r[i % kLanes];
      out.g[at] = c.g[i % kLanes];
      out.b[at] = c.b[i % kLanes];
      out.index[at] = c.index[i % kLanes];
    } else {
      out.r[at] = out.g[at] = out.b[at] = kFarAway;
      out.index[at] = 0;
    }
  }
  return {to, count};
}

TPreviewSearchGrid::TCell& TPreviewSearchGrid::Cell(int cr, int cg, int cb) const {
  constexpr int n = kPreviewGridCells;
  TCell& cell = cells_[static_cast<std::size_t>((cr * n + cg) * n + cb)];
  if (cell.built) return cell;
  cell.built = true;
  BoxDistances(colours_.data(), colours_.size(), {CellLow(cr), CellLow(cg), CellLow(cb)},
               {CellHigh(cr), CellHigh(cg), CellHigh(cb)});
  uint32_t count = 0;
  for (int pass = 0; pass < 2 && count == 0; ++pass) {
    int32_t limit = pass == 0 ? kPreviewGridLimit : std::numeric_limits<int32_t>::max();
    for (uint32_t i = 0; i < entries_; ++i) {
      chosen_[count] = i;
      count += nearest_[i] < limit ? 1 : 0;
      // No point of the cell lies farther from an entry than its farthest corner, so an entry
      // whose nearest point of the cell is beyond that can never be nearest. (The corner of an
      // entry the limit leaves out lies beyond the limit already.)
      limit = std::min(limit, farthest_[i]);
    }
  }
  cell.indexes.assign(chosen_.begin(), chosen_.begin() + count);
  cell.all = AppendRun(colours_.data(), count);
  return cell;
}

TPreviewSearchGrid::TRun TPreviewSearchGrid::Box(int depth, int kr, int kg, int kb) const {
  const int along = BoxesAlong(depth);
  TRun& run =
      (depth == 1 ? halves_ : quarters_)[static_cast<std::size_t>((kr * along + kg) * along + kb)];
  if (run.first != nullptr) return run;
  const int cr = kr >> depth, cg = kg >> depth, cb = kb >> depth, within = (1 << depth) - 1;
  const TRun parent = depth == 1 ? Cell(cr, cg, cb).all : Box(depth - 1, kr >> 1, kg >> 1, kb >> 1);
  if (parent.count <= kShortRun) {
    run = parent;
    return run;
  }
  const std::size_t blocks = (parent.count + kLanes - 1) / kLanes;
  const TBlock* from = parent.first;
  const TSpan sr = BoxSpan(cr, depth, kr & within), sg = BoxSpan(cg, depth, kg & within),
              sb = BoxSpan(cb, depth, kb & within);
  BoxDistances(from, blocks, {sr.low, sg.low, sb.low}, {sr.high, sg.high, sb.high});
  // The candidate whose farthest corner is nearest (the first of them), s, decides which
  // candidates can be dropped: c is never the answer in the box when s is nearer everywhere
  // there, or as near everywhere and earlier in index order. The difference of the squared
  // distances |q − c|² − |q − s|² is linear in q, so its least value over the box lies at a
  // corner. The kept candidates stay in index order. (The places after the run's end lie
  // farther than any candidate from every corner.)
  const std::size_t places = blocks * kLanes;
  int32_t limit = std::numeric_limits<int32_t>::max();
  for (std::size_t i = 0; i < places; ++i) limit = std::min(limit, farthest_[i]);
  uint32_t star = 0;
  while (farthest_[star] != limit) ++star;
  const TBlock& s = from[star / kLanes];
  Margins(from, blocks, {sr.low, sg.low, sb.low}, {sr.high, sg.high, sb.high},
          {s.r[star % kLanes], s.g[star % kLanes], s.b[star % kLanes]});
  uint32_t count = 0;
  for (uint32_t i = 0; i < parent.count; ++i) {
    chosen_[count] = i;
    count += nearest_[i] < 0 || (nearest_[i] == 0 && i <= star) ? 1 : 0;
  }
  // A box that can drop nothing (equal colours, say) shares its parent's run.
  run = count == parent.count ? parent : AppendRun(from, count);
  return run;
}

int32_t TPreviewSearchGrid::Nearest(int r, int g, int b) const {
  const int kr = kQuarterAlong[static_cast<std::size_t>(r)],
            kg = kQuarterAlong[static_cast<std::size_t>(g)],
            kb = kQuarterAlong[static_cast<std::size_t>(b)];
  constexpr int along = BoxesAlong(kBoxDepth);
  // Mostly the box is there already.
  TRun run = quarters_[static_cast<std::size_t>((kr * along + kg) * along + kb)];
  if (run.first == nullptr) run = Box(kBoxDepth, kr, kg, kb);
  if (run.count == 0) return 0;  // only when the list is empty
  const TBlock* blocks = run.first;
  const std::size_t count = (run.count + kLanes - 1) / kLanes;
  const float fr = float(r), fg = float(g), fb = float(b);
  if (run.count <= kKeyedRun) {
    // The run is in index order, so of equal distances the first place wins: the smallest
    // key of distance × 2048 + place. The distances are exact in a float.
    int32_t best[kLanes];
    for (int j = 0; j < kLanes; ++j) best[j] = std::numeric_limits<int32_t>::max();
    for (std::size_t k = 0; k < count; ++k) {
      const TBlock& c = blocks[k];
      for (int j = 0; j < kLanes; ++j) {
        const float dr = c.r[j] - fr, dg = c.g[j] - fg, db = c.b[j] - fb;
        const int32_t key = static_cast<int32_t>(dr * dr + dg * dg + db * db) * int32_t{kKeyedRun} +
                            static_cast<int32_t>(k * kLanes) + j;
        best[j] = std::min(best[j], key);
      }
    }
    int32_t key = best[0];
    for (int j = 1; j < kLanes; ++j) key = std::min(key, best[j]);
    const uint32_t place = static_cast<uint32_t>(key) % kKeyedRun;
    return blocks[place / kLanes].index[place % kLanes];
  }
  int32_t best = 0, bestD = std::numeric_limits<int32_t>::max();
  for (uint32_t i = 0; i < run.count; ++i) {
    const TBlock& c = blocks[i / kLanes];
    const uint32_t j = i % kLanes;
    const float dr = c.r[j] - fr, dg = c.g[j] - fg, db = c.b[j] - fb;
    const int32_t d = static_cast<int32_t>(dr * dr + dg * dg + db * db);
    if (d < bestD) {
      bestD = d;
      best = c.index[j];
    }
  }
  return best;
}

// ---- The preview ----

ImagePreview::ImagePreview(GamutTransform& transform, ColourConversions& conversions)
    : transform_(transform), conversions_(conversions) {
  transform_.SetActivateHook([this] { MapList(); });
}

ImagePreview::~ImagePreview() {
  transform_.SetActivateHook({});
}

void ImagePreview::FreePreview() {
  list_.clear();
  map_.clear();
  width_ = height_ = 0;
}

void ImagePreview::SetPreviewImage(const TBitmap& picture) {
  const TSize size = PreviewFitSize(picture.Width(), picture.Height());
  ReducePreview(AreaAverageDownscale(picture, size.cx, size.cy), kPreviewColours);
  transform_.ActivateGma();
}

void ImagePreview::ReducePreview(const TBitmap& picture, int colours, int /*ditherLevel*/) {
  FreePreview();
  if (colours == 0) colours = kPreviewDefaultColours;
  TColorQuantizer quantizer(colours, kPreviewColourBits);
  if (!quantizer.ProcessImage(picture))
    throw ZInputError("the picture is too large for the preview");
  const std::vector<TColor> palette = quantizer.GetColorTable();

  std::vector<TPreviewEntry> list(palette.size() + kPreviewReservedEntries);
  list[0].Source = {255, 0, 0};
  list[1].Source = {0, 0, 0};
  for (std::size_t i = 0; i < palette.size(); ++i)
    list[i + kPreviewReservedEntries].Source = {RedOf(palette[i]), GreenOf(palette[i]),
                                                BlueOf(palette[i])};
  for (std::size_t i = 0; i < list.size(); ++i) {
    TPreviewEntry& e = list[i];
    e.Index = static_cast<int32_t>(i);
    e.SourceJab = conversions_.MonitorRgbToJab(
        {double(e.Source[0]), double(e.Source[1]), double(e.Source[2])});
    e.MappedJab = e.SourceJab;
    e.Display = e.Source;
  }
  list_ = std::move(list);
  width_ = picture.Width();
  height_ = picture.Height();
  BuildIndexMap(picture);
}

void ImagePreview::BuildIndexMap(const TBitmap& picture) {
  TPreviewSearchGrid grid;
  grid.Build(list_);
  const int w = width_, h = height_;
  map_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  if (w == 0 || h == 0) return;
  // The entries' colours side by side.
  std::vector<std::array<int, 3>> colours(list_.size());
  for (std::size_t i = 0; i < list_.size(); ++i)
    colours[i] = {list_[i].Source[0], list_[i].Source[1], list_[i].Source[2]};
  // Errors in 1/16 per channel that the row above passed down to this row, and those this
  // row passes down to the next.
  const std::size_t width = static_cast<std::size_t>(w);
  std::vector<std::array<int, 3>> current(width), next(width);
  const int bpp = picture.BytesPerPixel();
  int last[3] = {-1, -1, -1};
  int32_t lastIndex = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = picture.ScanLine(y);
    int32_t* out = map_.data() + static_cast<std::size_t>(y) * width;
    // What the pixel to the left passes on (7), and what the pixels so far pass down to the
    // place below-left (1 + 5 of the two before) and below (1 of the one before).
    int right[3] = {0, 0, 0}, belowLeft[3] = {0, 0, 0}, below[3] = {0, 0, 0};
    for (std::size_t x = 0; x < width; ++x, p += bpp) {
      const int value[3] = {p[2], p[1], p[0]};
      int v[3];
      for (int c = 0; c < 3; ++c)
        v[c] = std::clamp(
            (value[c] * 16 + current[x][static_cast<std::size_t>(c)] + right[c] + 8) >> 4, 0, 255);
      // Smooth areas ask for the same colour again and again.
      if (v[0] != last[0] || v[1] != last[1] || v[2] != last[2]) {
        lastIndex = grid.Nearest(v[0], v[1], v[2]);
        last[0] = v[0];
        last[1] = v[1];
        last[2] = v[2];
      }
      const int32_t index = lastIndex;
      out[x] = index;
      const std::array<int, 3>& e = colours[static_cast<std::size_t>(index)];
      for (int c = 0; c < 3; ++c) {
        // The reserved red passes no error on.
        const int err =
            index == 0 ? 0 : std::clamp(v[c] - e[static_cast<std::size_t>(c)], -128, 128);
        right[c] = 7 * err;
        // The place below-left is complete now (nothing left of the row's start is kept).
        if (x > 0) next[x - 1][static_cast<std::size_t>(c)] = belowLeft[c] + 3 * err;
        belowLeft[c] = below[c] + 5 * err;
        below[c] = err;
      }
    }
    // The place below the last pixel; what goes past the row's end is dropped.
    next[width - 1] = {belowLeft[0], belowLeft[1], belowLeft[2]};
    std::swap(current, next);
  }
}

void ImagePreview::SetDisplay(TPreviewEntry& e) const {
  const TVector3 rgb = conversions_.PrinterSimulation(e.MappedJab);
  for (int c = 0; c < 3; ++c)
    e.Display[static_cast<std::size_t>(c)] = RoundChannel(rgb[static_cast<std::size_t>(c)]);
}

void ImagePreview::MapList() {
  const TGmaRecord& gma = transform_.CurrentGma;
  const bool unmapped = gma.Disabled != 0 || gma.Method == kGmaMethodNone;
  // The whole list in one run: each colour mapped bit for bit as on its own.
  std::vector<TVector3> mapped(list_.size());
  for (std::size_t i = 0; i < list_.size(); ++i) mapped[i] = list_[i].SourceJab;
  if (!unmapped) transform_.MapColours(mapped);
  for (std::size_t i = 0; i < list_.size(); ++i) {
    list_[i].MappedJab = mapped[i];
    SetDisplay(list_[i]);
  }
}

void ImagePreview::RenderUnmappedList() {
  for (TPreviewEntry& e : list_) {
    e.MappedJab = e.SourceJab;
    SetDisplay(e);
  }
}

std::optional<TBitmap> ImagePreview::RenderMappedPreview(int width, int height) const {
  if (!HasPreview() || width < 0 || height < 0) return std::nullopt;
  if (width == 0) width = width_;
  if (height == 0) height = height_;
  TBitmap out(width, height, pf24bit);
  if (width_ == 0 || height_ == 0) return out;
  // The map pixel under each target pixel's centre: exact blocks when the size is a multiple
  // of the stored one, and the stored picture itself at its own size.
  std::vector<std::size_t> column(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    column[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>((int64_t{2} * x + 1) * width_ / (int64_t{2} * width));
  for (int y = 0; y < height; ++y) {
    const std::size_t row =
        static_cast<std::size_t>((int64_t{2} * y + 1) * height_ / (int64_t{2} * height));
    const int32_t* m = map_.data() + row * static_cast<std::size_t>(width_);
    uint8_t* q = out.ScanLine(y);
    for (int x = 0; x < width; ++x, q += 3) {
      const auto& d =
          list_[static_cast<std::size_t>(m[column[static_cast<std::size_t>(x)]])].Display;
      q[0] = d[2];
      q[1] = d[1];
      q[2] = d[0];
    }
  }
  return out;
}

std::optional<TBitmap> ImagePreview::RenderPrinterSimulation(const TGmaRecord& record) {
  transform_.CurrentGma = record;
  transform_.ActivateGma();
  if (!HasPreview()) return std::nullopt;
  // The CIELAB values of the print are relative to its paper; the usual white is put back
  // however the conversion ends.
  const TVector3 saved = conversions_.ReferenceWhite();
  const TVector3& pw = conversions_.PrintWhite();
  const double py = pw[1] != 0.0 ? pw[1] : 1.0;
  conversions_.SetReferenceWhite({pw[0] / py, pw[1] / py, pw[2] / py});
  std::vector<std::array<uint8_t, 3>> encoded(list_.size());
  try {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const TVector3 lab = conversions_.JabToLab(list_[i].MappedJab);
      encoded[i] = {RoundChannel(lab[0] * 2.55), RoundChannel(lab[1] + 128),
                    RoundChannel(lab[2] + 128)};
    }
  } catch (...) {
    conversions_.SetReferenceWhite(saved);
    throw;
  }
  conversions_.SetReferenceWhite(saved);
  TBitmap out(width_, height_, pf24bit);
  for (int y = 0; y < height_; ++y) {
    const int32_t* m = map_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    uint8_t* q = out.ScanLine(y);
    for (int x = 0; x < width_; ++x, q += 3) {
      const auto& e = encoded[static_cast<std::size_t>(m[x])];
      q[0] = e[0];
      q[1] = e[1];
      q[2] = e[2];
    }
  }
  return out;
}

}  // namespace zezivo
