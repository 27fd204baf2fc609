#include "screen/screening.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/simd.h"

namespace zezivo {

// ---------------------------------------------------------------------------------------
// Generator

void TScreenRandom::Seed(uint64_t seed) {
  state_ = 0;
  Next();
  state_ += seed;
  Next();
}

uint32_t TScreenRandom::Next() {
  constexpr uint64_t kMultiplier = 6364136223846793005ull;
  constexpr uint64_t kIncrement = 1442695040888963407ull;
  const uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

uint32_t TScreenRandom::Below(uint32_t n) {
  ZZ_ASSERT(n >= 1);
  uint64_t m = uint64_t(Next()) * n;
  auto low = static_cast<uint32_t>(m);
  if (low < n) {
    const uint32_t threshold = (0u - n) % n;
    while (low < threshold) {
      m = uint64_t(Next()) * n;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<uint32_t>(m >> 32);
}

// ---------------------------------------------------------------------------------------
// Tables

namespace {

// Index range of the diffusion tables. The value before clamping is a pixel (0..255) plus
// the carried error in sixteenths; with the error-row entries bounded (kErrorLimit) it
// stays inside this range whatever the quantizer, so a table lookup can never leave it.
constexpr int kSpanLow = -512;
constexpr int kSpanHigh = 1023;
constexpr int kSpan = kSpanHigh - kSpanLow + 1;
// Errors are at most 255 per pixel, so an entry the routine wrote itself is at most
// 9 x 255. Anything beyond this bound is not an error this routine produced.
constexpr int32_t kErrorLimit = 4095;
// Row length of the screen dot table: threshold minus noise runs from -256 to 511.
constexpr int kDotRow = 1024;
constexpr int kDotOffset = 256;

// Error diffusion of one value before clamping: the dot level of the clamped value c, its
// error c - ValueOf[c] (within -255..255), and the share carried to the next pixel (7
// sixteenths of the error) with the rounding of that pixel's correction (+8) folded in;
// once more with 15 added, which turns the shift of a negative sum into the division
// rounded toward zero. One table of 8-byte entries, so that one scaled index reaches all.
struct DiffusionEntry {
  int16_t error;
  int16_t right;
  int16_t rightUp;
  uint8_t level;
  uint8_t unused;
};
static_assert(sizeof(DiffusionEntry) == 8);

}  // namespace

struct Screening::Tables {
  TQuantizerTables q;
  // Threshold screens: the dot of input v against threshold t with noise n is
  // dots[v * 1024 + 256 + t - n] — the level of v, or one level less when t - n lies below
  // ValueOf[v]. Paper white (the two top values, and any value whose level is already no
  // dot) is 0 whatever the threshold. One lookup replaces the comparison per pixel.
  std::array<uint8_t, 256 * kDotRow> dots{};
  // Error diffusion, per value u before clamping (kSpanLow..kSpanHigh).
  std::array<DiffusionEntry, kSpan> diffEntry{};
  // One dot level (the usual quantizer): the values that print against z = t - n are then
  // exactly 0 .. inkBelow[256 + z] - 1, so a pixel prints when v < inkBelow[...]. A row
  // of these counts along the screen is compared with the plane sixteen pixels at a time.
  bool binary = false;
  std::array<uint8_t, kDotRow> inkBelow{};
};

// On cache lines of its own: a shared pointer made with make_shared keeps its counts just
// before the object, and the job's thread changes them for every plane of every row while
// the row workers read the tables.
struct alignas(64) Screening::ScreenTables {
  explicit ScreenTables(TScreen s) : screen(std::move(s)), rowOffset(65536), column(65536) {
    // The integer position (0..65535) modulo the used size, as table lookups: the routine
    // then needs no division per pixel. Counted up with wrap-around rather than divided, so
    // that making the tables (at every start-up and screen change) costs no division either.
    const uint32_t rows = uint32_t(screen.Rows), columns = uint32_t(screen.Columns);
    ZZ_ASSERT(rows > 0 && columns > 0);
    for (uint32_t h = 0, r = 0, c = 0; h < 65536; ++h) {
      rowOffset[h] = static_cast<uint16_t>(r * kScreenStride);
      column[h] = static_cast<uint8_t>(c);
      if (++r == rows) r = 0;
      if (++c == columns) c = 0;
    }
  }
  TScreen screen;
  std::vector<uint16_t> rowOffset;
  std::vector<uint8_t> column;
};

namespace {

void BuildDiffusionQuantizer(TQuantizerTables& q, int32_t levels) {
  for (int v = 0; v < 256; ++v) {
    if (levels <= 0) {
      q.ValueOf[v] = v < 129 ? 0 : 255;
      q.LevelOf[v] = v < 129 ? 1 : 0;
      continue;
    }
    int best = 0;
    for (int d = 1; d <= levels; ++d)  // strictly nearer only: the lowest d wins a tie
      if (std::abs(d * 255 / levels - v) < std::abs(best * 255 / levels - v)) best = d;
    q.ValueOf[v] = best * 255 / levels;
    q.LevelOf[v] = levels - best;
  }
}

void BuildScreenQuantizer(TQuantizerTables& q, int32_t levels) {
  if (levels <= 0) levels = 1;
  const int32_t s = 65536 / levels;
  for (int v = 0; v < 256; ++v) {
    q.LevelOf[v] = levels - (v * 256) / s;
    q.ValueOf[v] = static_cast<int32_t>(std::nearbyint(double((v * 256) % s) * 255.0 / s));
  }
  q.ValueOf[254] = q.ValueOf[255] = 255;
}

// Whether every dot of the set is 0 or 1 and the values that print against any z form a
// prefix 0 .. n-1: every value that is not paper has level 1 and prints from z = ValueOf on,
// and those thresholds do not fall as v grows (paper counts as never printing).
void DeriveBinary(Screening::Tables& t) {
  constexpr int kNever = 1 << 20;
  int last = -kNever;
  std::array<int, 256> from{};
  t.binary = true;
  for (int v = 0; v < 256; ++v) {
    const bool paper = v >= 254 || t.q.LevelOf[v] <= 0;
    if (!paper && t.q.LevelOf[v] != 1) t.binary = false;
    from[v] = paper ? kNever : t.q.ValueOf[v];
    if (from[v] < last) t.binary = false;
    last = from[v];
  }
  if (!t.binary) return;
  int n = 0;
  for (int z = -kDotOffset; z < kDotRow - kDotOffset; ++z) {
    while (n < 256 && from[n] <= z) ++n;
    t.inkBelow[z + kDotOffset] = static_cast<uint8_t>(std::min(n, 255));
  }
}

void DeriveTables(Screening::Tables& t) {
  for (int v = 0; v < 256; ++v) {
    // Paper white: the two top values, which the quantizer marks with ValueOf 255, and any
    // value whose level is already no dot. Deciding by the input value rather than by
    // ValueOf >= 254 matters for multi-level screens: there the fraction of a dark value
    // can round to 254 (v = 85 with 3 levels), which must not blank the pixel.
    const bool paper = v >= 254 || t.q.LevelOf[v] <= 0;
    uint8_t* row = t.dots.data() + v * kDotRow;
    if (paper) {
      std::fill(row, row + kDotRow, uint8_t{0});
      continue;
    }
    // One dot fewer below the value's threshold z = ValueOf, the full level from it on.
    const int fewerUntil = std::clamp(t.q.ValueOf[v] + kDotOffset, 0, kDotRow);
    std::fill(row, row + fewerUntil, static_cast<uint8_t>(t.q.LevelOf[v] - 1));
    std::fill(row + fewerUntil, row + kDotRow, static_cast<uint8_t>(t.q.LevelOf[v]));
  }
  DeriveBinary(t);
  for (int u = kSpanLow; u <= kSpanHigh; ++u) {
    const int c = std::clamp(u, 0, 255);
    const int32_t error = c - t.q.ValueOf[c];
    t.diffEntry[u - kSpanLow] = {static_cast<int16_t>(error), static_cast<int16_t>(7 * error + 8),
                                 static_cast<int16_t>(7 * error + 8 + 15),
                                 static_cast<uint8_t>(t.q.LevelOf[c]), 0};
  }
}

}  // namespace

Screening::Screening() {
  for (auto& set : sets_) set = std::make_unique<Tables>();
  bayer_ = std::make_shared<const ScreenTables>(BayerScreen());
  screen_ = bayer_;
  Restart();
  SetNoise(0);
  PrepareQuantizers(false, 1, 1);
}

Screening::~Screening() = default;

void Screening::SetSeed(uint64_t seed) {
  seed_ = seed;
  Restart();
}

void Screening::SetNoise(int32_t n) {
  noise_ = std::clamp(n, 0, kMaxNoise);
  noiseRun_.clear();
  noiseRunReversed_.clear();
  if (noise_ == 0) {
    noiseTable_.fill(0);
  } else {
    const auto span = static_cast<uint32_t>(2 * noise_ + 1);
    for (auto& e : noiseTable_) e = static_cast<int32_t>(random_.Below(span)) - noise_;
  }
  for (int i = kClampLow; i <= kClampHigh; ++i) clampTable_[i - kClampLow] = std::clamp(i, 0, 255);
}

int32_t Screening::ClampTable(int index) const {
  ZZ_ASSERT(index >= kClampLow && index <= kClampHigh);
  return clampTable_[index - kClampLow];
}

void Screening::PrepareQuantizers(bool errorDiffusion, int32_t firstLevels, int32_t secondLevels) {
  ZZ_ASSERT(firstLevels <= kMaxLevels && secondLevels <= kMaxLevels);
  const int32_t levels[2] = {firstLevels, secondLevels};
  for (int i = 0; i < 2; ++i) {
    Tables& t = *sets_[i];
    if (errorDiffusion)
      BuildDiffusionQuantizer(t.q, levels[i]);
    else
      BuildScreenQuantizer(t.q, levels[i]);
    DeriveTables(t);
  }
  UsePass(pass_);
}

void Screening::UsePass(TScreenPass pass) {
  pass_ = pass;
  current_ = sets_[pass == TScreenPass::Second ? 1 : 0].get();
}

const TQuantizerTables& Screening::Quantizer(TScreenPass pass) const {
  return sets_[pass == TScreenPass::Second ? 1 : 0]->q;
}

// ---------------------------------------------------------------------------------------
// Screens

const TScreen& Screening::CurrentScreen() const {
  return screen_->screen;
}

const TScreen* Screening::PlaneScreen(int plane) const {
  if (plane < 0 || plane >= kMaxPlanes || !planeScreens_[plane]) return nullptr;
  return &planeScreens_[plane]->screen;
}

void Screening::SetCurrent(std::shared_ptr<const ScreenTables> screen) {
  screen_ = std::move(screen);
}

const std::shared_ptr<const Screening::ScreenTables>& Screening::BuiltIn(
    std::shared_ptr<const ScreenTables>& screen, std::string_view resource) {
  if (!screen) screen = std::make_shared<const ScreenTables>(BuiltInScreen(resource));
  return screen;
}

std::shared_ptr<const Screening::ScreenTables> Screening::LoadFirst(
    const std::string* names, int count, const std::shared_ptr<const ScreenTables>& dflt) {
  for (int i = 0; i < count; ++i)
    if (auto screen = ReadScreenFile(names[i]))
      return std::make_shared<const ScreenTables>(*std::move(screen));
  return dflt;
}

void Screening::LoadScreens(int32_t method, const std::string& dataDir, int32_t xResolution,
                            int32_t yResolution) {
  Restart();
  if (method < 6) {
    for (auto& p : planeScreens_) p.reset();
    SetCurrent(bayer_);
  }
  const std::string model = dataDir + "VU2_130";
  const std::string resolution = std::to_string(xResolution) + "x" + std::to_string(yResolution);
  switch (method) {
    case 0:
    case 1:
      return;
    case 3:
      SetCurrent(BuiltIn(fineDither2_, kFineDither2));
      return;
    case 4: {
      const std::string names[] = {model + resolution + ".dmx", model + ".dmx",
                                   dataDir + "CustomScreen.dmx"};
      SetCurrent(LoadFirst(names, 3, BuiltIn(fineDither1_, kFineDither1)));
      return;
    }
    case 5:
      for (int i = 0; i < kMaxPlanes; ++i) {
        const std::string plane = "_" + std::to_string(i) + ".dmx";
        const std::string names[] = {model + resolution + plane, model + plane,
                                     dataDir + "MultiScreen" + plane};
        planeScreens_[i] = LoadFirst(names, 3, BuiltIn(fineDither1_, kFineDither1));
      }
      SetCurrent(planeScreens_[0]);
      return;
    default:
      SetCurrent(BuiltIn(fineDither_, kFineDither));
      return;
  }
}

bool Screening::SelectPlaneScreen(int plane) {
  if (plane < 0 || plane >= kMaxPlanes || !planeScreens_[plane]) return false;
  SetCurrent(planeScreens_[plane]);
  return true;
}

void ResetScreenPositions(TRasterRow& row) {
  for (auto& a : row.ScreenAngles) a.OffsetX = a.OffsetY = 0;
}

// ---------------------------------------------------------------------------------------
// Routines

// One plane's error diffusion in progress, screened in place. While the row runs, the
// error-row entry of each pixel is only read, and each pixel's own error goes to a scratch
// row; the entries for the next row (3, 5 and 1 sixteenths of three neighbours) are formed
// afterwards in one pass (SpreadErrors), off the serial chain from pixel to pixel.
struct Screening::DiffusionChain {
  uint8_t* P;
  const int32_t* E;  // offset so that the entry of pixel x is E[x] in both directions
  // errors[x]: on exit the error of pixel x; zero-padded by 2 on both sides.
  int32_t* errors;
  const int32_t* noise;  // noise[x]: the noise of pixel x (with noise)
  intptr_t right;        // 7 sixteenths of the last error, plus the +8 of the rounding
  intptr_t rightUp;      // right + 15
};

struct Screening::DiffusionChainSet {
  DiffusionChain chains[kMaxPlanes];
  int32_t* rows[kMaxPlanes];  // the error rows themselves (not offset for the direction)
  int count = 0;
};

namespace {

using DiffusionChain = Screening::DiffusionChain;

// clamp(u, 0, 255) for every u of the diffusion tables' range, as one byte look-up: on the
// chains side by side it takes fewer instructions than the two comparisons.
struct ClampBytes {
  constexpr ClampBytes() {
    for (int u = kSpanLow; u <= kSpanHigh; ++u) at[u - kSpanLow] = uint8_t(std::clamp(u, 0, 255));
  }
  uint8_t at[kSpan] = {};
};
constexpr ClampBytes kClampBytes;

// `sum` < 0 ? up : down, as a conditional move: the sign is as likely either way, so a
// branch (which compilers prefer here) would be mispredicted every other pixel.
[[gnu::always_inline]] inline intptr_t NegativeSelect(intptr_t sum, intptr_t up, intptr_t down) {
#if defined(__x86_64__) && !defined(ZEZIVO_SCALAR)
  asm("test %[sum], %[sum]\n\tcmovs %[up], %[down]"
      : [down] "+r"(down)
      : [sum] "r"(sum), [up] "r"(up)
      : "cc");
  return down;
#else
  return sum < 0 ? up : down;
#endif
}

// Keeps the compiler from folding `base` back into the chain's own sum (it would add the
// pixel to q and only then form the address, two more steps from pixel to pixel).
template <class T>
[[gnu::always_inline]] inline void KeepApart(T*& base) {
#if defined(__GNUC__)
  asm("" : "+r"(base));
#else
  (void)base;
#endif
}

// One pixel of a plane's chain. Two forms with the same bits: with several planes side by
// side the processor is kept busy by the other chains and the fewest instructions win; a
// plane alone waits on its own chain, so there the steps from one pixel's entry to the next
// are kept fewest (kAlone).
template <bool kNoise, bool kAlone>
[[gnu::always_inline]] inline void DiffuseStep(DiffusionChain& s, intptr_t x,
                                               const DiffusionEntry* entry) {
  const DiffusionEntry* e;
  if constexpr (!kAlone) {
    intptr_t u = s.P[x] + (s.right + intptr_t(s.E[x])) / 16;
    if constexpr (kNoise) u = intptr_t((kClampBytes.at - kSpanLow)[u]) + s.noise[x];
    e = entry + u;
  } else {
    // The carried sum in sixteenths rounded toward zero: the shifted sum, or for a negative
    // sum the shifted sum + 15, both shifted side by side and one chosen.
    const intptr_t E = s.E[x];
    const intptr_t sum = s.right + E;
    const intptr_t down = sum >> 4, up = (s.rightUp + E) >> 4;
    const intptr_t q = NegativeSelect(sum, up, down);
    const intptr_t p = s.P[x];
    // The entry's address from a base that does not depend on the chain (the pixel, and the
    // noise after the clamp: clamp(p + q, 0, 255) + noise = p + noise + clamp(q, -p, 255 -
    // p)), so the chain only adds q in the load's own addressing.
    const DiffusionEntry* base = entry + p;
    if constexpr (kNoise) base += intptr_t(s.noise[x]);
    KeepApart(base);
    e = base + (kNoise ? std::clamp<intptr_t>(q, -p, 255 - p) : q);
    s.rightUp = e->rightUp;
  }
  s.P[x] = e->level;
  s.errors[x] = e->error;
  s.right = e->right;
}

// N planes of one row side by side: each plane's chain of errors is serial, so running
// several at once lets the processor overlap them.
template <int N, bool kNoise>
void DiffuseLoop(const DiffusionChain* chains, int32_t width, bool backward,
                 const DiffusionEntry* entry) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    DiffusionChain s[N] = {chains[I]...};
    if (backward) {
      for (intptr_t x = width - 1; x >= 0; --x) (DiffuseStep<kNoise, N == 1>(s[I], x, entry), ...);
    } else {
      for (intptr_t x = 0; x < width; ++x) (DiffuseStep<kNoise, N == 1>(s[I], x, entry), ...);
    }
  }
  (std::make_index_sequence<N>{});
}

// Speculative segments. A plane alone waits on its own chain (each pixel's value needs the
// error of the pixel before), while chains side by side keep the processor busy. So the row
// of one plane, or of two, is cut into segments that run side by side, every segment but the
// first started as if the pixel before it had left no error. Where that guess was wrong the
// segment runs again from its predecessor's true error, but only until its error at a pixel
// equals the guessed run's: from there on both runs carry the same error, so the guessed
// run's dots and errors are the true ones. Each pixel passes on 7/16 of its error, so a wrong
// start is mostly forgotten within a few dozen pixels and the second run is short; where it
// is not (a flat tint without noise can keep its phase), the second run covers the segment —
// never a different result, at worst the time of one chain.
constexpr int kSegmentStreams = 4;    // chains side by side
constexpr int32_t kMinSegment = 256;  // shorter rows are not worth cutting

// N chains side by side whose pointers are offset to their own first pixel; steps from..to-1
// in the direction of travel.
template <int N, bool kNoise>
void DiffuseStreams(DiffusionChain* streams, intptr_t from, intptr_t to, bool backward,
                    const DiffusionEntry* entry) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    DiffusionChain s[N] = {streams[I]...};
    if (backward) {
      for (intptr_t j = from; j < to; ++j) (DiffuseStep<kNoise, false>(s[I], -j, entry), ...);
    } else {
      for (intptr_t j = from; j < to; ++j) (DiffuseStep<kNoise, false>(s[I], j, entry), ...);
    }
    ((streams[I] = s[I]), ...);
  }
  (std::make_index_sequence<N>{});
}

// `count` (1 or 2) chains through a row of width >= kSegmentStreams x kMinSegment.
template <bool kNoise>
void DiffuseSegments(const DiffusionChain* chains, int count, int32_t width, bool backward,
                     const DiffusionEntry* entry) {
  const int per = kSegmentStreams / count;  // segments per chain
  const intptr_t length = (width + per - 1) / per;
  const intptr_t lastLength = width - (per - 1) * length;
  ZZ_ASSERT(lastLength > 0);
  auto pixel = [&](intptr_t travel) { return backward ? width - 1 - travel : travel; };
  // The planes as they came in, for the second runs (the first writes the dots in place).
  thread_local std::vector<uint8_t> input;
  if (input.size() < std::size_t(count) * std::size_t(width))
    input.resize(std::size_t(count) * std::size_t(width));
  for (int c = 0; c < count; ++c)
    std::memcpy(input.data() + std::size_t(c) * std::size_t(width), chains[c].P,
                std::size_t(width));
  // Streams: segment k of chain c at k * count + c, so the last segments come last and the
  // longer segments alone run on after the last one ends.
  DiffusionChain streams[kSegmentStreams];
  for (int k = 0; k < per; ++k)
    for (int c = 0; c < count; ++c) {
      const intptr_t first = pixel(k * length);
      DiffusionChain s = chains[c];
      s.P += first;
      s.E += first;
      s.errors += first;
      if (kNoise) s.noise += first;
      s.right = 8;
      s.rightUp = 8 + 15;
      streams[k * count + c] = s;
    }
  DiffuseStreams<kSegmentStreams, kNoise>(streams, 0, lastLength, backward, entry);
  if (count == 1)
    DiffuseStreams<kSegmentStreams - 1, kNoise>(streams, lastLength, length, backward, entry);
  else
    DiffuseStreams<kSegmentStreams - 2, kNoise>(streams, lastLength, length, backward, entry);
  for (int c = 0; c < count; ++c) {
    const DiffusionChain& chain = chains[c];
    const uint8_t* in = input.data() + std::size_t(c) * std::size_t(width);
    for (int k = 1; k < per; ++k) {
      const int32_t carried = chain.errors[pixel(k * length - 1)];
      if (carried == 0) continue;  // the guess was right
      intptr_t right = 7 * intptr_t(carried) + 8;
      const intptr_t end = std::min<intptr_t>((k + 1) * length, width);
      for (intptr_t travel = k * length; travel < end; ++travel) {
        const intptr_t x = pixel(travel);
        intptr_t u = in[x] + (right + intptr_t(chain.E[x])) / 16;
        if constexpr (kNoise) u = intptr_t((kClampBytes.at - kSpanLow)[u]) + chain.noise[x];
        const DiffusionEntry& e = entry[u];
        chain.P[x] = e.level;
        const bool same = chain.errors[x] == e.error;
        chain.errors[x] = e.error;
        right = e.right;
        if (same) break;  // the first run carries the same error from here on
      }
    }
  }
}

// The entries of the next row from the pixels' own errors e: the entry of a pixel gets 3 e
// of it, 5 e of the pixel before and 1 e of the one before that (before in the direction
// of travel); the entry one step beyond the last pixel gets what is left (e is zero beyond
// the row, so one formula covers it). Forwards E[x] for x = 0..width, backwards (E already
// offset by 2) E[x] for x = -1..width-1.
ZZ_WIDE_CLONES void SpreadErrors(int32_t* E, const int32_t* e, int32_t width, bool backward) {
  const intptr_t first = backward ? -1 : 0;
  const intptr_t last = backward ? width - 1 : width;
  const intptr_t step = backward ? 1 : -1;  // where "the pixel before" lies
  intptr_t x = first;
#if ZZ_VECTORS
  using Wide = int32_t __attribute__((vector_size(32)));
  for (; x + 7 <= last; x += 8) {
    Wide a, b, c;
    std::memcpy(&a, e + x, sizeof a);
    std::memcpy(&b, e + x + step, sizeof b);
    std::memcpy(&c, e + x + 2 * step, sizeof c);
    const Wide r = a + a + a + (b << 2) + b + c;
    std::memcpy(E + x, &r, sizeof r);
  }
#endif
  for (; x <= last; ++x) E[x] = 3 * e[x] + 5 * e[x + step] + e[x + 2 * step];
}

// Whether every entry lies within what the routine can have written itself (at most 9 x 255
// in size). Entries from anywhere else are cut to that bound first, so that no error row,
// whatever it holds, leads outside the tables.
ZZ_WIDE_CLONES bool ErrorsInBounds(const int32_t* E, int32_t count) {
  int32_t j = 0;
  int32_t any = 0;
#if ZZ_VECTORS
  using Wide = int32_t __attribute__((vector_size(32)));
  const Wide high = Wide{} + kErrorLimit;
  Wide bad = {};
  for (; j + 8 <= count; j += 8) {
    Wide v;
    std::memcpy(&v, E + j, sizeof v);
    bad |= (v > high) | (v < -high);
  }
  for (int i = 0; i < 8; ++i) any |= bad[i];
#endif
  for (; j < count; ++j) any |= E[j] > kErrorLimit || E[j] < -kErrorLimit;
  return any == 0;
}

void BoundErrors(int32_t* E, int32_t count) {
  if (ErrorsInBounds(E, count)) return;
  for (int32_t j = 0; j < count; ++j) E[j] = std::clamp(E[j], -kErrorLimit, kErrorLimit);
}

enum class ScreenWalk { Any, AlongRow, AlongColumn };

// Threshold screening of one row in place. `dots` points at the dot-table entry of
// threshold 0 without noise for v = 0; `noise` at the noise of pixel 0.
template <bool kNoise, ScreenWalk kWalk>
void ScreenLoop(uint8_t* P, int32_t width, uint32_t a, uint32_t b, uint32_t x, uint32_t y,
                const uint8_t* dots, const uint8_t* cells, const uint16_t* rowOffset,
                const uint8_t* column, const int32_t* noise) {
  // At 0 degrees the walk stays on one screen row, at 90 degrees on one column.
  const uint8_t* fixedRow = cells + rowOffset[y >> 16];
  const std::size_t fixedColumn = column[x >> 16];
  for (intptr_t i = 0; i < width; ++i) {
    x -= a;
    y += b;
    intptr_t t;
    if constexpr (kWalk == ScreenWalk::AlongRow)
      t = fixedRow[column[x >> 16]];
    else if constexpr (kWalk == ScreenWalk::AlongColumn)
      t = cells[rowOffset[y >> 16] + fixedColumn];
    else
      t = cells[std::size_t(rowOffset[y >> 16]) + column[x >> 16]];
    if constexpr (kNoise) t -= noise[i];
    P[i] = dots[(std::size_t(P[i]) << 10) + t];
  }
}

void CompareWithLine(uint8_t* P, const uint8_t* L, int32_t width);

// Threshold screening of one row in place with a one-level quantizer, when the walk steps one
// screen column (0 degrees) or one screen row (90 degrees) per pixel. The count of printing
// values against each pixel's threshold and noise is worked out along the row first — within
// a stretch where the 16-bit position does not wrap it repeats every lcm(screen size, 256)
// pixels (256: the noise table), so only one period is looked up — and then compared with
// the plane sixteen pixels at a time. The same dots as ScreenLoop.
void ScreenBinaryLine(uint8_t* P, int32_t width, bool alongRow, uint32_t x, uint32_t y,
                      const uint8_t* inkBelow, const uint8_t* cells, const uint16_t* rowOffset,
                      const uint8_t* column, int32_t period, const int32_t* noise) {
  thread_local std::vector<uint8_t> line;
  if (line.size() < std::size_t(width)) line.resize(std::size_t(width));
  uint8_t* L = line.data();
  const uint8_t* fixedRow = cells + rowOffset[y >> 16];
  const std::size_t fixedColumn = column[x >> 16];
  // Pixel i lies at position h0 + step * (i + 1) (16 bits, wrapping).
  const int32_t step = alongRow ? -1 : 1;
  const uint32_t h0 = alongRow ? x >> 16 : y >> 16;
  const int32_t repeat = noise ? std::lcm(period, 256) : period;
  auto threshold = [&](int32_t i) -> intptr_t {
    const uint32_t h = (h0 + uint32_t(step) * uint32_t(i + 1)) & 0xFFFFu;
    return alongRow ? fixedRow[column[h]] : cells[rowOffset[h] + fixedColumn];
  };
  for (int32_t i = 0; i < width;) {
    const uint32_t h = (h0 + uint32_t(step) * uint32_t(i + 1)) & 0xFFFFu;
    const int64_t stretch = alongRow ? int64_t(h) + 1 : 65536 - int64_t(h);
    const int32_t end = int32_t(std::min<int64_t>(width, i + stretch));
    const int32_t looked = std::min(end, i + repeat);
    for (int32_t j = i; j < looked; ++j) {
      intptr_t t = threshold(j);
      if (noise) t -= noise[j];
      L[j] = inkBelow[t];
    }
    // The counts so far repeat whole periods: each copy doubles them (a short period would
    // otherwise take one small copy per period).
    for (int32_t j = looked; j < end;) {
      const int32_t n = std::min(j - i, end - j);
      std::memcpy(L + j, L + i, std::size_t(n));
      j += n;
    }
    i = end;
  }
  CompareWithLine(P, L, width);
}

// Any other walk with a one-level quantizer: the counts along the row in one loop that does
// not depend on the plane, then the comparison sixteen pixels at a time.
void ScreenBinaryWalk(uint8_t* P, int32_t width, uint32_t a, uint32_t b, uint32_t x, uint32_t y,
                      const uint8_t* inkBelow, const uint8_t* cells, const uint16_t* rowOffset,
                      const uint8_t* column, int32_t rows, int32_t columns, const int32_t* noise) {
  thread_local std::vector<uint8_t> line;
  if (line.size() < std::size_t(width)) line.resize(std::size_t(width));
  uint8_t* L = line.data();
  if (columns > 0 && rows > 0 && std::has_single_bit(uint32_t(columns)) &&
      std::has_single_bit(uint32_t(rows))) {
    // Screens of 8, 16, 128 ... : the position modulo the size is a mask, no table.
    const uint32_t cm = uint32_t(columns) - 1, rm = uint32_t(rows) - 1;
    for (intptr_t i = 0; i < width; ++i) {
      x -= a;
      y += b;
      intptr_t t = cells[(((y >> 16) & rm) * kScreenStride) | ((x >> 16) & cm)];
      if (noise) t -= noise[i];
      L[i] = inkBelow[t];
    }
  } else {
    for (intptr_t i = 0; i < width; ++i) {
      x -= a;
      y += b;
      intptr_t t = cells[std::size_t(rowOffset[y >> 16]) + column[x >> 16]];
      if (noise) t -= noise[i];
      L[i] = inkBelow[t];
    }
  }
  CompareWithLine(P, L, width);
}

// P[i] := 1 where P[i] < L[i], else 0.
void CompareWithLine(uint8_t* P, const uint8_t* L, int32_t width) {
  int32_t i = 0;
#if ZZ_SSE2
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= width; i += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(L + i));
    const __m128i none = _mm_cmpeq_epi8(_mm_max_epu8(p, c), p);  // p >= c: no dot
    _mm_storeu_si128(reinterpret_cast<__m128i*>(P + i), _mm_andnot_si128(none, one));
  }
#endif
  for (; i < width; ++i) P[i] = P[i] < L[i] ? 1 : 0;
}

void AdvancePosition(TScreenAngle& a) {
  a.OffsetX = static_cast<int32_t>(static_cast<uint32_t>(a.OffsetX) + static_cast<uint32_t>(a.Sin));
  a.OffsetY = static_cast<int32_t>(static_cast<uint32_t>(a.OffsetY) + static_cast<uint32_t>(a.Cos));
}

}  // namespace

// The noise table repeated to `length` entries, so that the noise of pixel i after a
// random start k is simply run[k + 1 + i] (the table index wraps at 256), and the same
// backwards: reversed[j] = noise[-j mod 256]. Built on the job's thread only; the routines
// that may run elsewhere only read it.
void Screening::BuildNoiseRuns(int32_t length) {
  if (noiseRun_.size() >= std::size_t(length)) return;
  noiseRun_.resize(std::size_t(length));
  noiseRunReversed_.resize(std::size_t(length));
  for (std::size_t j = 0; j < noiseRun_.size(); ++j) {
    noiseRun_[j] = noiseTable_[j & 255];
    noiseRunReversed_[j] = noiseTable_[(0 - j) & 255];
  }
}

template <bool kNoise>
void Screening::DiffuseChains(const Tables& t, const DiffusionChain* chains, int count,
                              int32_t width, bool backward) {
  const DiffusionEntry* entry = t.diffEntry.data() - kSpanLow;
  if (count <= 2 && width >= kSegmentStreams * kMinSegment) {
    DiffuseSegments<kNoise>(chains, count, width, backward, entry);
    return;
  }
  constexpr int kGroup = 4;
  for (; count >= kGroup; count -= kGroup, chains += kGroup)
    DiffuseLoop<kGroup, kNoise>(chains, width, backward, entry);
  switch (count) {
    case 3:
      DiffuseLoop<3, kNoise>(chains, width, backward, entry);
      break;
    case 2:
      DiffuseLoop<2, kNoise>(chains, width, backward, entry);
      break;
    case 1:
      DiffuseLoop<1, kNoise>(chains, width, backward, entry);
      break;
    default:
      break;
  }
}

void Screening::RunDiffusion(const Tables& t, DiffusionChainSet& set, int32_t width,
                             bool backward) const {
  if (width <= 0 || set.count == 0) return;
  if (noise_ != 0)
    DiffuseChains<true>(t, set.chains, set.count, width, backward);
  else
    DiffuseChains<false>(t, set.chains, set.count, width, backward);
  for (int n = 0; n < set.count; ++n)
    SpreadErrors(backward ? set.rows[n] + 2 : set.rows[n], set.chains[n].errors, width, backward);
}

void Screening::AddChain(DiffusionChainSet& set, uint8_t* plane, int32_t* errors, int32_t width,
                         bool backward, uint32_t k, int chains, TScreenScratch& scratch) const {
  if (width <= 0) return;
  BoundErrors(errors, width + 2);
  // Scratch rows of the pixels' errors, width + 4 entries each with two zeros either side.
  const std::size_t stride = std::size_t(width) + 4;
  std::vector<int32_t>& rows = scratch.errors;
  // Room for as many chains as the set can take is made before its first chain, so no
  // chain's row moves; `chains` is how many the caller will add.
  if (set.count == 0 && rows.size() < stride * std::size_t(chains))
    rows.assign(stride * std::size_t(chains), 0);
  ZZ_ASSERT(rows.size() >= stride * std::size_t(set.count + 1));
  int32_t* own = rows.data() + stride * std::size_t(set.count);
  own[0] = own[1] = own[stride - 2] = own[stride - 1] = 0;
  set.rows[set.count] = errors;
  DiffusionChain& c = set.chains[set.count++];
  c = {plane, backward ? errors + 2 : errors, own + 2, nullptr, 8, 8 + 15};
  if (noise_ != 0) {
    // Pixel x is step m of the row, m = x forwards and width - 1 - x backwards, and takes
    // the noise of table index k + 1 + m.
    ZZ_ASSERT(noiseRun_.size() >= std::size_t(width) + 257);
    c.noise = backward ? noiseRunReversed_.data() + ((0u - (k + uint32_t(width))) & 255)
                       : noiseRun_.data() + k + 1;
  }
}

void Screening::DiffuseRow(const uint8_t* plane, uint8_t* dots, int32_t* errors, int32_t width,
                           int32_t direction) {
  if (!errors) return;
  if (width > 0 && dots != plane) std::memmove(dots, plane, std::size_t(width));
  const bool backward = direction == -1;
  // Every call draws its random start, also for an empty row.
  const uint32_t k = random_.Below(256);
  if (noise_ != 0 && width > 0) BuildNoiseRuns(width + 257);
  DiffusionChainSet set;
  AddChain(set, dots, errors, width, backward, k, 1, scratch_);
  RunDiffusion(*current_, set, width, backward);
}

void Screening::DiffusePlane(TRasterRow& row, int plane) {
  ZZ_ASSERT(plane >= 0 && plane < kMaxPlanes);
  TRowScreenPlan plan;
  PlanDiffusion(row, &plane, 1, plan);
  RunPlan(plan, row);
}

void Screening::ScreenWith(const Tables& t, const ScreenTables& s, uint8_t* dots, int32_t width,
                           int32_t cos, int32_t sin, uint32_t x, uint32_t y, uint32_t k) const {
  if (width <= 0) return;
  const auto a = static_cast<uint32_t>(cos);
  const auto b = static_cast<uint32_t>(sin);
  const uint32_t start = x + static_cast<uint32_t>(width) * a;
  const uint8_t* table = t.dots.data() + kDotOffset;
  const int32_t* noise = nullptr;
  if (noise_ != 0) {
    ZZ_ASSERT(noiseRun_.size() >= std::size_t(width) + 257);
    noise = noiseRun_.data() + k + 1;
  }
  if (t.binary && ((b == 0 && a == 65536u) || (a == 0 && b == 65536u))) {
    const bool alongRow = b == 0;
    ScreenBinaryLine(dots, width, alongRow, start, y, t.inkBelow.data() + kDotOffset,
                     s.screen.Thresholds.data(), s.rowOffset.data(), s.column.data(),
                     alongRow ? s.screen.Columns : s.screen.Rows, noise);
    return;
  }
  if (t.binary) {
    ScreenBinaryWalk(dots, width, a, b, start, y, t.inkBelow.data() + kDotOffset,
                     s.screen.Thresholds.data(), s.rowOffset.data(), s.column.data(), s.screen.Rows,
                     s.screen.Columns, noise);
    return;
  }
  auto run = [&]<bool kNoise, ScreenWalk kWalk>() {
    ScreenLoop<kNoise, kWalk>(dots, width, a, b, start, y, table, s.screen.Thresholds.data(),
                              s.rowOffset.data(), s.column.data(), noise);
  };
  const ScreenWalk walk = b == 0   ? ScreenWalk::AlongRow
                          : a == 0 ? ScreenWalk::AlongColumn
                                   : ScreenWalk::Any;
  if (noise) {
    if (walk == ScreenWalk::AlongRow)
      run.template operator()<true, ScreenWalk::AlongRow>();
    else if (walk == ScreenWalk::AlongColumn)
      run.template operator()<true, ScreenWalk::AlongColumn>();
    else
      run.template operator()<true, ScreenWalk::Any>();
  } else {
    if (walk == ScreenWalk::AlongRow)
      run.template operator()<false, ScreenWalk::AlongRow>();
    else if (walk == ScreenWalk::AlongColumn)
      run.template operator()<false, ScreenWalk::AlongColumn>();
    else
      run.template operator()<false, ScreenWalk::Any>();
  }
}

void Screening::ScreenRow(const uint8_t* plane, uint8_t* dots, int32_t width, int32_t cos,
                          int32_t sin, uint32_t x, uint32_t y) {
  const uint32_t k = random_.Below(256);
  if (width <= 0) return;
  if (dots != plane) std::memmove(dots, plane, std::size_t(width));
  if (noise_ != 0) BuildNoiseRuns(width + 257);
  ScreenWith(*current_, *screen_, dots, width, cos, sin, x, y, k);
}

void Screening::ScreenPlane(TRasterRow& row, int plane) {
  ZZ_ASSERT(plane >= 0 && plane < kMaxPlanes);
  ZZ_ASSERT(row.Planes[plane].size() >= std::size_t(std::max(row.Width, 0)));
  const TScreenAngle& a = row.ScreenAngles[plane];
  uint8_t* p = row.Planes[plane].data();
  ScreenRow(p, p, row.Width, a.Cos, a.Sin, static_cast<uint32_t>(a.OffsetX),
            static_cast<uint32_t>(a.OffsetY));
}

// ---------------------------------------------------------------------------------------
// Planned steps

void Screening::PlanDiffusion(TRasterRow& row, const int* planes, int count, TRowScreenPlan& plan) {
  plan.Diffusion = true;
  plan.Width = row.Width;
  plan.Backward = row.Direction == -1;
  if (noise_ != 0 && row.Width > 0) BuildNoiseRuns(row.Width + 257);
  for (int i = 0; i < count; ++i) {
    const int p = planes[i];
    if (row.ErrorRows[p].empty()) continue;  // no error row: the plane is left as it is
    ZZ_ASSERT(row.Planes[p].size() >= std::size_t(std::max(row.Width, 0)));
    ZZ_ASSERT(row.ErrorRows[p].size() >= std::size_t(std::max(row.Width, 0)) + 2);
    ZZ_ASSERT(plan.Count < int(plan.Steps.size()));
    TRowScreenPlan::Step& step = plan.Steps[std::size_t(plan.Count++)];
    step = {};
    step.Plane = p;
    step.Pass = pass_;
    step.Start = random_.Below(256);
  }
}

void Screening::PlanPass(TRasterRow& row, TScreenPass pass, int32_t ditherMode,
                         TRowScreenPlan& plan) {
  UsePass(pass);
  const int32_t flag = pass == TScreenPass::First ? kScreenFirstPass : kScreenSecondPass;
  const int count = std::clamp(row.ChannelCount, 0, kMaxPlanes);
  if (ditherMode == 0) {
    int planes[kMaxPlanes];
    int n = 0;
    for (int i = 0; i < count; ++i) {
      if (!(row.ChannelFlags[i] & flag)) continue;
      AdvancePosition(row.ScreenAngles[i]);
      planes[n++] = i;
    }
    PlanDiffusion(row, planes, n, plan);
    return;
  }
  plan.Diffusion = false;
  plan.Width = row.Width;
  plan.Backward = row.Direction == -1;
  if (noise_ != 0 && row.Width > 0) BuildNoiseRuns(row.Width + 257);
  for (int i = 0; i < count; ++i) {
    if (!(row.ChannelFlags[i] & flag)) continue;
    if (ditherMode == 5) SelectPlaneScreen(i);
    TScreenAngle& a = row.ScreenAngles[i];
    AdvancePosition(a);
    ZZ_ASSERT(row.Planes[i].size() >= std::size_t(std::max(row.Width, 0)));
    ZZ_ASSERT(plan.Count < int(plan.Steps.size()));
    TRowScreenPlan::Step& step = plan.Steps[std::size_t(plan.Count++)];
    step.Plane = i;
    step.Pass = pass;
    step.Start = random_.Below(256);
    step.Cos = a.Cos;
    step.Sin = a.Sin;
    step.X = static_cast<uint32_t>(a.OffsetX);
    step.Y = static_cast<uint32_t>(a.OffsetY);
    step.Screen = screen_;
  }
}

void Screening::RunSteps(const TRowScreenPlan& plan, int first, int count, uint8_t* const* planes,
                         int32_t* const* errorRows, TScreenScratch& scratch) const {
  ZZ_ASSERT(first >= 0 && count >= 0 && first + count <= plan.Count);
  const TRowScreenPlan::Step* steps = plan.Steps.data() + first;
  if (!plan.Diffusion) {
    for (int i = 0; i < count; ++i) {
      const TRowScreenPlan::Step& s = steps[i];
      ZZ_ASSERT(s.Screen != nullptr);
      ScreenWith(*sets_[s.Pass == TScreenPass::Second ? 1 : 0], *s.Screen, planes[s.Plane],
                 plan.Width, s.Cos, s.Sin, s.X, s.Y, s.Start);
    }
    return;
  }
  // The chains of one pass run side by side; a change of pass starts a new group.
  for (int i = 0; i < count;) {
    const TScreenPass pass = steps[i].Pass;
    int chains = 0;
    while (i + chains < count && steps[i + chains].Pass == pass && chains < kMaxPlanes) ++chains;
    DiffusionChainSet set;
    for (const int end = i + chains; i < end; ++i)
      AddChain(set, planes[steps[i].Plane], errorRows[steps[i].Plane], plan.Width, plan.Backward,
               steps[i].Start, chains, scratch);
    RunDiffusion(*sets_[pass == TScreenPass::Second ? 1 : 0], set, plan.Width, plan.Backward);
  }
}

void Screening::RunPlan(const TRowScreenPlan& plan, TRasterRow& row) {
  uint8_t* planes[kMaxPlanes] = {};
  int32_t* errors[kMaxPlanes] = {};
  for (int i = 0; i < kMaxPlanes; ++i) {
    planes[i] = row.Planes[i].empty() ? nullptr : row.Planes[i].data();
    errors[i] = row.ErrorRows[i].empty() ? nullptr : row.ErrorRows[i].data();
  }
  RunSteps(plan, 0, plan.Count, planes, errors, scratch_);
}

void Screening::ScreenPass(TRasterRow& row, TScreenPass pass, int32_t ditherMode) {
  TRowScreenPlan plan;
  PlanPass(row, pass, ditherMode, plan);
  RunPlan(plan, row);
}

}  // namespace zezivo
