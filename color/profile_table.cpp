#include "color/profile_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "platform/core/errors.h"
#include "platform/core/parallel.h"
#include "platform/core/simd.h"

namespace zezivo {

namespace {

constexpr int kLast = kLutNodes - 1;  // 64
constexpr std::size_t kStrideP = std::size_t(kLutNodes) * kLutNodes * kProfileTableNodeSize;
constexpr std::size_t kStrideQ = std::size_t(kLutNodes) * kProfileTableNodeSize;
constexpr std::size_t kStrideR = kProfileTableNodeSize;

// Rounds half to even like std::nearbyint in the default rounding mode, without the call:
// adding and taking away 2^52 + 2^51 leaves the nearest integer for |v| < 2^51. The
// interpolated amounts lie within 0..255 up to rounding of the weights.
inline uint8_t RoundAmount(double v) {
  constexpr double kShift = 6755399441055744.0;
  const double r = (v + kShift) - kShift;
  return static_cast<uint8_t>(r <= 0.0 ? 0.0 : (r >= 255.0 ? 255.0 : r));
}

#if ZZ_SSE2
// The six amounts of a node as three pairs of doubles.
struct TPairs {
  __m128d d[3];
};
inline TPairs Pairs(const uint8_t* node) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(node));
  const __m128i words = _mm_unpacklo_epi8(bytes, zero);
  const __m128i low = _mm_unpacklo_epi16(words, zero);   // amounts 0..3
  const __m128i high = _mm_unpackhi_epi16(words, zero);  // amounts 4..7
  return {
      {_mm_cvtepi32_pd(low), _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0x0E)), _mm_cvtepi32_pd(high)}};
}
#endif

// The grid position of one table coordinate, as JabToTableGrid gives it: the coordinate
// clamped to -1..1, on 0..64.
inline double GridAxis(double coordinate) {
  return std::clamp(coordinate, -1.0, 1.0) * 32.0 + 32.0;
}

}  // namespace

// ---- TProfileTable --------------------------------------------------------------------------

bool TProfileTable::Load(const std::string& path) {
  Clear();
  fileName_ = path;
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // A file too short to hold the nodes is refused before its buffer is made.
  const std::streamoff length = in.tellg();
  if (length < std::streamoff(kProfileTableFileSize) || !in.seekg(0)) return false;
  std::vector<uint8_t> bytes(kProfileTableFileSize);
  // Only the table's own bytes are read: a longer file's tail is not ours, a shorter one is
  // damaged and must not be used in part.
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  if (std::size_t(in.gcount()) != bytes.size()) return false;
  const int32_t format = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                 uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  if (format != kProfileTableFormat) return false;
  bytes.erase(bytes.begin(), bytes.begin() + kProfileTableHeaderSize);
  nodes_ = std::move(bytes);
  return true;
}

void TProfileTable::Clear() {
  nodes_.clear();
  nodes_.shrink_to_fit();
  fileName_.clear();
}

TInkAmounts TProfileTable::Node(int p, int q, int r) const {
  if (!Valid()) return {};
  ZZ_ASSERT(p >= 0 && p <= kLast && q >= 0 && q <= kLast && r >= 0 && r <= kLast);
  TInkAmounts amounts;
  std::memcpy(amounts.data(), nodes_.data() + p * kStrideP + q * kStrideQ + r * kStrideR,
              amounts.size());
  return amounts;
}

TInkAmounts TProfileTable::TableLookup(double J, double a, double b) const {
  if (!Valid()) return {};
  // P (a), Q (b), R (J), each 0..64.
  const double grid[3] = {GridAxis(a / kTableChromaRange), GridAxis(b / kTableChromaRange),
                          GridAxis((J - 50.0) / 50.0)};
  int cell[3], next[3];
  double f[3];
  for (int d = 0; d < 3; ++d) {
    // A NaN colour (never produced by the conversions) reads the first node.
    const double x = std::isnan(grid[d]) ? 0.0 : grid[d];
    cell[d] = static_cast<int>(x);
    next[d] = std::min(cell[d] + 1, kLast);
    f[d] = x - cell[d];
  }
  const uint8_t* n = nodes_.data();
  const std::size_t p0 = cell[0] * kStrideP, p1 = next[0] * kStrideP;
  const std::size_t q0 = cell[1] * kStrideQ, q1 = next[1] * kStrideQ;
  const std::size_t r0 = cell[2] * kStrideR, r1 = next[2] * kStrideR;
  const uint8_t* c000 = n + p0 + q0 + r0;
  const uint8_t* c001 = n + p0 + q0 + r1;
  const uint8_t* c010 = n + p0 + q1 + r0;
  const uint8_t* c011 = n + p0 + q1 + r1;
  const uint8_t* c100 = n + p1 + q0 + r0;
  const uint8_t* c101 = n + p1 + q0 + r1;
  const uint8_t* c110 = n + p1 + q1 + r0;
  const uint8_t* c111 = n + p1 + q1 + r1;
  const double fp = f[0], fq = f[1], fr = f[2];
  TInkAmounts out;
#if ZZ_SSE2
  // The same products and sums as below, two amounts per instruction.
  const __m128d wr1 = _mm_set1_pd(fr), wr0 = _mm_set1_pd(1.0 - fr);
  const __m128d wq1 = _mm_set1_pd(fq), wq0 = _mm_set1_pd(1.0 - fq);
  const __m128d wp1 = _mm_set1_pd(fp), wp0 = _mm_set1_pd(1.0 - fp);
  const auto lerp = [](__m128d x, __m128d y, __m128d w0, __m128d w1) {
    return _mm_add_pd(_mm_mul_pd(x, w0), _mm_mul_pd(y, w1));
  };
  TPairs v00 = Pairs(c000), v01 = Pairs(c010), v10 = Pairs(c100), v11 = Pairs(c110);
  const TPairs u00 = Pairs(c001), u01 = Pairs(c011), u10 = Pairs(c101), u11 = Pairs(c111);
  alignas(16) double v[6];
  for (int h = 0; h < 3; ++h) {
    const __m128d a00 = lerp(v00.d[h], u00.d[h], wr0, wr1);
    const __m128d a01 = lerp(v01.d[h], u01.d[h], wr0, wr1);
    const __m128d a10 = lerp(v10.d[h], u10.d[h], wr0, wr1);
    const __m128d a11 = lerp(v11.d[h], u11.d[h], wr0, wr1);
    const __m128d b0 = lerp(a00, a01, wq0, wq1);
    const __m128d b1 = lerp(a10, a11, wq0, wq1);
    _mm_store_pd(v + 2 * h, lerp(b0, b1, wp0, wp1));
  }
  for (int c = 0; c < 6; ++c) out[c] = RoundAmount(v[c]);
#else
  for (int c = 0; c < 6; ++c) {
    // Along J, then b, then a.
    const double v00 = c000[c] * (1.0 - fr) + c001[c] * fr;
    const double v01 = c010[c] * (1.0 - fr) + c011[c] * fr;
    const double v10 = c100[c] * (1.0 - fr) + c101[c] * fr;
    const double v11 = c110[c] * (1.0 - fr) + c111[c] * fr;
    const double v0 = v00 * (1.0 - fq) + v01 * fq;
    const double v1 = v10 * (1.0 - fq) + v11 * fq;
    out[c] = RoundAmount(v0 * (1.0 - fp) + v1 * fp);
  }
#endif
  return out;
}

// ---- TProfileNodeInks -----------------------------------------------------------------------

// The J, a, b of every node colour of one input kind, with what they were computed from.
struct TProfileNodeInks::Grid {
  bool lab = false;
  // The set-up the colours depend on.
  TMonitorModel monitor;
  TVector3 displayBlack{};
  std::array<double, 10> viewing{};
  std::vector<TVector3> jab;  // kLutTableSize colours, node (i, j, k) at i * 4225 + j * 65 + k
};

namespace {

std::array<double, 10> ViewingInputs(const TCamViewing& v) {
  return {double(v.SurroundCode), v.White[0],      v.White[1], v.White[2], v.FlareWhite[0],
          v.FlareWhite[1],        v.FlareWhite[2], v.Flare,    v.La,       v.Yb};
}

bool SameMonitor(const TMonitorModel& x, const TMonitorModel& y) {
  return x.RgbToXyz == y.RgbToXyz && x.Gamma == y.Gamma && x.Black == y.Black &&
         x.DisplayWhite == y.DisplayWhite;
}

}  // namespace

TProfileNodeInks::TProfileNodeInks(const TProfileTable& table, GamutTransform& gamut,
                                   const ColourConversions& conversions)
    : table_(table), gamut_(gamut), conversions_(conversions) {}

TProfileNodeInks::~TProfileNodeInks() = default;

void TProfileNodeInks::UseGma(const TGmaRecord& gma) {
  gamut_.CurrentGma = gma;
  gamut_.ActivateGma();
}

TVector3 TProfileNodeInks::NodeColour(bool lab, int v1, int v2, int v3) const {
  if (lab)
    return conversions_.Cam().XyzToJab(kCamLab,
                                       LabToXyz({double(v1), double(v2), double(v3)}, kD50White));
  return conversions_.MonitorRgbToJab({double(v1), double(v2), double(v3)});
}

TInkAmounts TProfileNodeInks::MappedLookup(TVector3 jab) const {
  // Without a usable table every colour gets no ink, whatever the mapping makes of it.
  if (!table_.Valid()) return {};
  if (!gamut_.CurrentGma.Disabled) gamut_.MapColour(jab[0], jab[1], jab[2]);
  return table_.TableLookup(jab[0], jab[1], jab[2]);
}

TInkAmounts TProfileNodeInks::NodeAmounts(bool lab, int v1, int v2, int v3) const {
  return MappedLookup(NodeColour(lab, v1, v2, v3));
}

void TProfileNodeInks::BeginNodes(bool lab) {
  if (!table_.Valid()) return;
  PrepareGrid(lab);
  // The slices that follow may be mapped on several threads; the bounds they read are fixed
  // here, on the build's thread.
  gamut_.RefreshRayBounds();
}

void TProfileNodeInks::PrepareGrid(bool lab) {
  const Ciecam97s& cam = conversions_.Cam();
  const std::array<double, 10> viewing = ViewingInputs(cam.Viewing(lab ? kCamLab : kCamDisplay));
  if (grid_ && grid_->lab == lab && grid_->viewing == viewing &&
      (lab || (SameMonitor(grid_->monitor, conversions_.Monitor()) &&
               grid_->displayBlack == conversions_.DisplayBlackJab())))
    return;
  auto grid = std::make_unique<Grid>();
  grid->lab = lab;
  grid->monitor = conversions_.Monitor();
  grid->displayBlack = conversions_.DisplayBlackJab();
  grid->viewing = viewing;
  grid->jab.resize(kLutTableSize);
  if (lab)
    FillLabGrid(*grid);
  else
    FillRgbGrid(*grid);
  grid_ = std::move(grid);
}

void TProfileNodeInks::FillLabGrid(Grid& grid) const {
  // NodeColour of every node, a slice at a time through the appearance model; the slices are
  // independent, so they may run on several threads.
  ParallelFor(kLutNodes, threads_, [&](int i) {
    std::vector<TVector3> xyz(kLutSliceSize);
    // L is the slice's.
    const TLabLightness lightness = LabLightness(double(LutNodeColour(true, i, 0, 0)[0]));
    std::size_t n = 0;
    for (int j = 0; j < kLutNodes; ++j)
      for (int k = 0; k < kLutNodes; ++k) {
        const std::array<int, 3> v = LutNodeColour(true, i, j, k);
        xyz[n++] = LabToXyz(lightness, double(v[1]), double(v[2]), kD50White);
      }
    conversions_.Cam().XyzToJabRun(
        kCamLab, xyz,
        std::span<TVector3>(grid.jab.data() + std::size_t(i) * kLutSliceSize, kLutSliceSize));
  });
}

// The monitor model of ColourConversions::MonitorRgbToJab step by step, with the same
// operations in the same order, so every colour is bit for bit the one it gives; only the tone
// curve of each channel is taken once per node value instead of once per node.
void TProfileNodeInks::FillRgbGrid(Grid& grid) const {
  const TMonitorModel& monitor = conversions_.Monitor();
  const TVector3& white = conversions_.MonitorWhite();
  const TVector3& black = conversions_.DisplayBlackJab();
  const Ciecam97s& cam = conversions_.Cam();
  std::array<std::array<double, kLutNodes>, 3> linear;
  for (int c = 0; c < 3; ++c)
    for (int n = 0; n < kLutNodes; ++n) {
      const double v = LutNodeColour(false, n, n, n)[c];
      linear[c][n] = std::pow(std::clamp(v, 0.0, 255.0) / 255.0, monitor.Gamma[c]);
    }
  TVector3 scale;
  for (int c = 0; c < 3; ++c) {
    const double w = white[c];
    const double k = monitor.Black[c];
    scale[c] = w != 0.0 ? (1.0 - k / w) : 1.0;
  }
  const double j0 = black[0];
  const double range = 100.0 - j0;
  // A slice at a time through the appearance model, the slices on the build's threads.
  ParallelFor(kLutNodes, threads_, [&](int i) {
    std::vector<TVector3> xyz(kLutSliceSize);
    std::size_t n = 0;
    for (int j = 0; j < kLutNodes; ++j)
      for (int k = 0; k < kLutNodes; ++k) {
        TVector3& x = xyz[n++];
        x = MatrixApply(monitor.RgbToXyz, {linear[0][i], linear[1][j], linear[2][k]});
        for (int c = 0; c < 3; ++c) x[c] = monitor.Black[c] + scale[c] * x[c];
      }
    const std::span<TVector3> jab(grid.jab.data() + std::size_t(i) * kLutSliceSize, kLutSliceSize);
    cam.XyzToJabRun(kCamDisplay, xyz, jab);
    for (TVector3& c : jab) {
      const double s = range != 0.0 ? 1.0 - (c[0] - j0) / range : 0.0;
      c = {c[0], c[1] - s * black[1], c[2] - s * black[2]};
    }
  });
}

void TProfileNodeInks::GridSliceAmounts(bool lab, int i,
                                        std::span<TInkAmounts, kLutSliceSize> out) {
  if (!table_.Valid()) {
    std::fill(out.begin(), out.end(), TInkAmounts{});
    return;
  }
  if (!grid_ || grid_->lab != lab) {
    TNodeInkSource::GridSliceAmounts(lab, i, out);
    return;
  }
  SliceAmounts(lab, i, slice_, out, false);
}

void TProfileNodeInks::SharedSliceAmounts(bool lab, int i,
                                          std::span<TInkAmounts, kLutSliceSize> out) const {
  if (!table_.Valid()) {
    std::fill(out.begin(), out.end(), TInkAmounts{});
    return;
  }
  ZZ_ASSERT(grid_ && grid_->lab == lab);
  std::vector<TVector3> colours;
  SliceAmounts(lab, i, colours, out, true);
}

void TProfileNodeInks::SliceAmounts(bool, int i, std::vector<TVector3>& colours,
                                    std::span<TInkAmounts, kLutSliceSize> out, bool shared) const {
  const auto first = grid_->jab.begin() + std::ptrdiff_t(std::size_t(i) * kLutSliceSize);
  colours.assign(first, first + std::ptrdiff_t(kLutSliceSize));
  if (!gamut_.CurrentGma.Disabled) {
    if (shared)
      gamut_.MapColoursWithBounds(colours);
    else
      gamut_.MapColours(colours);
  }
  for (std::size_t n = 0; n < kLutSliceSize; ++n)
    out[n] = table_.TableLookup(colours[n][0], colours[n][1], colours[n][2]);
}

TInkAmounts TProfileNodeInks::GridNodeAmounts(bool lab, int i, int j, int k) const {
  if (!table_.Valid()) return {};
  if (!grid_ || grid_->lab != lab) return TNodeInkSource::GridNodeAmounts(lab, i, j, k);
  return MappedLookup(grid_->jab[std::size_t(i) * 4225 + std::size_t(j) * 65 + k]);
}

}  // namespace zezivo
