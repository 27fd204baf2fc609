#include "color/ulut.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/core/errors.h"
#include "platform/core/parallel.h"
#include "platform/core/simd.h"
#include "platform/fs/fs.h"

namespace zezivo {

static_assert(std::endian::native == std::endian::little,
              "the cache key hashes the records in their little-endian byte form");

namespace {

constexpr int kStrideI = kLutNodes * kLutNodes;  // 4225
constexpr int kStrideJ = kLutNodes;              // 65
constexpr int kWhiteNodeLab[3] = {64, 32, 32};   // L = 100, a = b = 0
using TInks = std::array<uint8_t, 6>;

int NodeIndex(int i, int j, int k) {
  return i * kStrideI + j * kStrideJ + k;
}

uint32_t HashBytes(uint32_t key, const void* data, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (std::size_t n = 0; n < size; ++n) key = p[n] + key * 131u;
  return key;
}

// Shows the progress window for the life of the build, also when the build throws.
class TProgressScope {
 public:
  explicit TProgressScope(TLutBuildObserver* observer) : observer_(observer) {
    if (observer_) observer_->ProgressStart(kBuildingLookupTables);
  }
  ~TProgressScope() {
    if (observer_) observer_->ProgressEnd();
  }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;

 private:
  TLutBuildObserver* observer_;
};

}  // namespace

std::array<int, 3> LutNodeColour(bool lab, int i, int j, int k) {
  if (lab) return {i * 100 / 64, 4 * j - 128, 4 * k - 128};
  // Node 64 stands for 255, the top of the input range.
  return {std::min(4 * i, 255), std::min(4 * j, 255), std::min(4 * k, 255)};
}

uint32_t LutCacheKey(const TLutJob& job) {
  const bool lab = job.Mode == kLutModeLab;
  uint32_t key = (lab ? 1u : 0u) + static_cast<uint32_t>(job.ChannelCount) * 10u +
                 static_cast<uint32_t>(job.Mode);
  key = HashBytes(key, job.StoredProfilePath.data(), job.StoredProfilePath.size());
  key = HashBytes(key, &job.Gma, sizeof(job.Gma));
  key = HashBytes(key, &job.Ucr, sizeof(job.Ucr));
  return key;
}

std::string LutCacheTempDir() {
  return TempDir();
}

int FlushLutCache(const std::string& tempDir) {
  const std::string folder = LutCacheFolder(tempDir);
  if (!DirectoryExists(folder)) return -1;
  int deleted = 0;
  for (const std::string& name : ListFiles(folder, "~QM#*.tmp"))
    if (RemoveFile(folder + name)) ++deleted;
  return deleted;
}

std::string LutCacheFolder(const std::string& tempDir) {
  return IncludeTrailingPathDelimiter(tempDir) + "Quillmont" + PathDelim;
}

std::string LutCacheFileName(const std::string& tempDir, uint32_t key) {
  char name[32];
  std::snprintf(name, sizeof name, "~QM#%08X.tmp", static_cast<unsigned>(key));
  return LutCacheFolder(tempDir) + name;
}

// The tables in the form the row loop reads them. Per component position and per input value
// plus carry x (0..258): the node's offset into a table, shifted left by two, with the new
// carry in the low two bits. Per node: the bytes of channels 0..3 in one word (channel 0 in
// the lowest byte) and those of channels 4..7 in a second one, so that one read serves four
// channels of a pixel.
struct Ulut::Converter {
  std::array<std::array<uint32_t, 259>, 3> steps{};
  std::vector<uint32_t> low;   // channels 0..3
  std::vector<uint32_t> high;  // channels 4..7, only with more than four channels
  // Four-component mode: the plane value of channel c for an input amount.
  std::array<TByteTable, kLutMaxChannels> direct{};
};

Ulut::Ulut(InkCurves& inkCurves) : inkCurves_(inkCurves), freeSpace_(FreeDiskSpace) {}

Ulut::~Ulut() = default;

void Ulut::SetFreeSpaceQuery(std::function<int64_t(const std::string&)> query) {
  freeSpace_ = query ? std::move(query) : std::function<int64_t(const std::string&)>(FreeDiskSpace);
}

void Ulut::FreeJobTables() {
  channels_ = 0;
  profile_ = nullptr;
  tables_.clear();
  tables_.shrink_to_fit();
  converter_.reset();
}

void Ulut::AllocateTables(int channels) {
  tables_.assign(std::size_t(channels) * kLutTableSize, 0);
  channels_ = channels;
}

void Ulut::StoreNode(int i, int j, int k, const std::array<uint8_t, kInkCount>& planes,
                     bool curvedExtra) {
  ZZ_ASSERT(channels_ > 0);
  ZZ_ASSERT(i >= 0 && i < kLutNodes && j >= 0 && j < kLutNodes && k >= 0 && k < kLutNodes);
  const int n = NodeIndex(i, j, k);
  uint8_t* node = tables_.data() + n;
  for (int c = 0; c < channels_; ++c)
    node[std::size_t(c) * kLutTableSize] = (c < 6 || curvedExtra) ? planes[c] : 255;
  // A node written after the build (a spot colour) reaches the row loop's copy as well.
  if (converter_) {
    uint32_t low = 0, high = 0;
    for (int c = 0; c < channels_; ++c) {
      const uint32_t v = node[std::size_t(c) * kLutTableSize];
      (c < 4 ? low : high) |= v << (8 * (c % 4));
    }
    converter_->low[n] = low;
    if (channels_ > 4) converter_->high[n] = high;
  }
}

void Ulut::UncalibratedSeparation(int i, int j, int k, int R, int G, int B) {
  const int m = std::max({R, G, B});
  int K = 255, C = 0, M = 0, Y = 0;
  if (m > 0) {
    K = 255 - m;
    C = (m - R) * 255 / m;
    M = (m - G) * 255 / m;
    Y = (m - B) * 255 / m;
  }
  inkCurves_.GenerateBlack(C, M, Y, K);
  int l1 = 0, l2 = 0;
  inkCurves_.LimitInk(C, M, Y, l1, l2, K);
  std::array<uint8_t, kInkCount> planes{
      uint8_t(255 - K), uint8_t(255 - C), uint8_t(255 - M), uint8_t(255 - Y), 255, 255, 255, 255};
  inkCurves_.ApplyInkCurves(planes);
  StoreNode(i, j, k, planes, false);
}

void Ulut::WriteNodeInks(int i, int j, int k, const std::array<uint8_t, 6>& amounts) {
  StoreNode(i, j, k, inkCurves_.NodePlanes(amounts), false);
}

void Ulut::WriteNodeInks(int i, int j, int k, bool lab, int v1, int v2, int v3) {
  WriteNodeInks(i, j, k, profile_ ? profile_->NodeAmounts(lab, v1, v2, v3) : TInks{});
}

void Ulut::WriteWhiteNode(int i, int j, int k) {
  int K = 0, C = 0, M = 0, Y = 0, l1 = 0, l2 = 0;
  inkCurves_.GenerateBlack(C, M, Y, K);
  inkCurves_.LimitInk(C, M, Y, l1, l2, K);
  std::array<uint8_t, kInkCount> planes{
      uint8_t(255 - K), uint8_t(255 - C), uint8_t(255 - M), uint8_t(255 - Y), 255, 255, 255, 255};
  inkCurves_.ApplyInkCurves(planes);
  StoreNode(i, j, k, planes, true);
}

void Ulut::BuildNodes(const TLutJob& job, bool noProfile, TLutBuildObserver* observer) {
  const bool lab = job.Mode == kLutModeLab;
  TNodeInkSource* source = noProfile && !lab ? nullptr : job.Profile;
  TProgressScope progress(observer);
  if (source) {
    source->UseThreads(job.Threads);
    source->BeginNodes(lab);
  }
  // The progress text is set again after every kLutProgressTextNodes nodes: those the slices
  // done so far passed, told on the build's thread in slice order.
  int textNodes = 0;
  const auto tellNodes = [&](int slicesDone) {
    const int nodes = slicesDone * int(kLutSliceSize);
    for (; textNodes + kLutProgressTextNodes <= nodes; textNodes += kLutProgressTextNodes)
      if (observer) observer->ProgressText(kBuildingLookupTables);
  };
  const auto writeSlice = [&](int i, const std::vector<TInks>& slice) {
    for (int j = 0; j < kLutNodes; ++j) {
      for (int k = 0; k < kLutNodes; ++k) {
        if (!lab && noProfile) {
          const std::array<int, 3> v = LutNodeColour(false, i, j, k);
          UncalibratedSeparation(i, j, k, v[0], v[1], v[2]);
        } else {
          WriteNodeInks(i, j, k, source ? slice[std::size_t(j * kLutNodes + k)] : TInks{});
        }
      }
    }
  };
  if (job.Threads > 1 && (!source || source->SharesSlices())) {
    // The slices on several threads: each works out and writes only its own nodes, so the
    // tables are those of one thread; the progress shows on the build's thread, in order.
    if (observer) observer->Progress(0);
    ParallelFor(
        kLutNodes, job.Threads,
        [&](int i) {
          std::vector<TInks> slice(source ? kLutSliceSize : 0);
          if (source) source->SharedSliceAmounts(lab, i, std::span<TInks, kLutSliceSize>(slice));
          writeSlice(i, slice);
        },
        [&](int done) {
          tellNodes(done);
          if (observer && done < kLutNodes) observer->Progress(done * 100 / 64);
        });
    return;
  }
  std::vector<TInks> slice(source ? kLutSliceSize : 0);
  for (int i = 0; i < kLutNodes; ++i) {
    if (observer) observer->Progress(i * 100 / 64);
    if (source) source->GridSliceAmounts(lab, i, std::span<TInks, kLutSliceSize>(slice));
    writeSlice(i, slice);
    tellNodes(i + 1);
  }
}

// Colours within one node step of white print no ink. Returns whether a byte changed.
bool Ulut::WriteWhiteNodes(bool lab) {
  std::vector<std::array<int, 3>> nodes;
  if (lab)
    nodes.push_back({kWhiteNodeLab[0], kWhiteNodeLab[1], kWhiteNodeLab[2]});
  else
    for (int i = 63; i <= 64; ++i)
      for (int j = 63; j <= 64; ++j)
        for (int k = 63; k <= 64; ++k) nodes.push_back({i, j, k});
  bool changed = false;
  for (const auto& n : nodes) {
    const std::size_t at = NodeIndex(n[0], n[1], n[2]);
    std::array<uint8_t, kLutMaxChannels> before{};
    for (int c = 0; c < channels_; ++c) before[c] = tables_[c * std::size_t(kLutTableSize) + at];
    WriteWhiteNode(n[0], n[1], n[2]);
    for (int c = 0; c < channels_; ++c)
      changed |= before[c] != tables_[c * std::size_t(kLutTableSize) + at];
  }
  return changed;
}

// A cache file is used only when it holds exactly the job's tables; anything else (an older
// channel count, a truncated write) is rebuilt.
bool Ulut::LoadCache(const std::string& file) {
  if (!FileExists(file) || FileSize(file) != int64_t(tables_.size())) return false;
  std::string bytes;
  try {
    bytes = ReadFileBytes(file);
  } catch (const ZSystemError&) {
    return false;
  }
  if (bytes.size() != tables_.size()) return false;
  std::memcpy(tables_.data(), bytes.data(), bytes.size());
  return true;
}

// The cache key covers the profile's path, not its content: a cache file written before the
// profile or its colour table last changed holds the tables of the earlier profile. Equal
// times count as stale, as a file system's clock tick can hold both writes.
bool Ulut::CacheIsStale(const std::string& file, const TLutJob& job) {
  const int64_t written = FileModTime(file);
  if (written < 0) return false;
  for (const std::string* source : {&job.ProfilePath, &job.ProfileTableFile}) {
    const int64_t changed = source->empty() ? -1 : FileModTime(*source);
    if (changed >= written) return true;
  }
  return false;
}

// A cache that cannot be written (the disk filled up meanwhile) leaves the job's tables as
// they are; the cache only saves time.
bool Ulut::SaveCache(const std::string& file, const std::string& tempDir) {
  if (freeSpace_(tempDir) <= kLutCacheMinFreeSpace) return false;
  try {
    WriteFileAtomic(
        file, std::string_view(reinterpret_cast<const char*>(tables_.data()), tables_.size()));
  } catch (const ZSystemError&) {
    return false;
  }
  return true;
}

void Ulut::PrepareConversion() {
  auto cv = std::make_unique<Converter>();
  const bool lab = mode_ == kLutModeLab;
  const int strides[3] = {kStrideI, kStrideJ, 1};
  for (int p = 0; p < 3; ++p) {
    for (int x = 0; x < 259; ++x) {
      // Value 255, and any value whose carry reaches 255, selects the last node. In RGB the
      // remainder of the node step passes on to the next pixel, so that on average the node
      // value equals the input; CIELAB values are plainly truncated.
      const uint32_t node = x < 255 ? x / 4 : 64;
      const uint32_t carry = (x < 255 && !lab) ? x % 4 : 0;
      cv->steps[p][x] = ((node * strides[p]) << 2) | carry;
    }
  }
  // Four channels a word, in one pass over the nodes.
  auto pack = [&](int first, std::vector<uint32_t>& words) {
    const int n = std::min(first + 4, channels_) - first;
    const uint8_t* t[4] = {};
    for (int c = 0; c < n; ++c) t[c] = ChannelTable(first + c);
    words.resize(kLutTableSize);
    uint32_t* w = words.data();
    const auto node = [&](const uint8_t* table, int i) {
      return table != nullptr ? uint32_t{table[i]} : 0u;
    };
    for (int i = 0; i < kLutTableSize; ++i)
      w[i] = node(t[0], i) | node(t[1], i) << 8 | node(t[2], i) << 16 | node(t[3], i) << 24;
  };
  pack(0, cv->low);
  if (channels_ > 4) pack(4, cv->high);
  // Four-component input is a finished separation: only the output curves apply.
  const int ink[4] = {kInkBlack, kInkCyan, kInkMagenta, kInkYellow};
  for (int c = 0; c < kLutMaxChannels; ++c)
    for (int v = 0; v < 256; ++v)
      cv->direct[c][v] = c < 4   ? inkCurves_.InkCurve(ink[c])[255 - v]
                         : c < 6 ? inkCurves_.InkCurve(c)[255]
                                 : 255;
  converter_ = std::move(cv);
}

TLutBuildInfo Ulut::BuildJobTables(const TLutJob& job, const std::string& tempDir,
                                   TLutBuildObserver* observer) {
  FreeJobTables();
  if (job.ChannelCount < 1 || job.ChannelCount > kLutMaxChannels)
    throw ZInputError("Lookup tables: " + std::to_string(job.ChannelCount) +
                      " ink channels are not supported");
  TLutBuildInfo info;
  const bool lab = job.Mode == kLutModeLab;
  const bool methodNone = job.Gma.Method == kGmaMethodNone;
  info.NoProfile = methodNone || !FileExists(job.ProfilePath);
  if (job.Mode <= 2 && info.NoProfile && !methodNone && observer)
    observer->Warning(kNoProfileWarning);
  // The record as the job uses it (the caller applies "Disable GMA" to it): the cache key
  // covers it, so mapped and unmapped tables never share a cache file.
  const TLutJob& used = job;
  try {
    inkCurves_.SetUcrSettings(job.Ucr);
    mode_ = job.Mode;
    AllocateTables(job.ChannelCount);
    profile_ = job.Profile;
    if (profile_) profile_->UseGma(used.Gma);
    info.CacheKey = LutCacheKey(used);
    bool useCache = !DisableCachedLut && !tempDir.empty();
    if (useCache) {
      info.CacheFile = LutCacheFileName(tempDir, info.CacheKey);
      useCache = ForceDirectories(LutCacheFolder(tempDir));
      info.CacheStale = useCache && CacheIsStale(info.CacheFile, used);
      if (useCache && !info.CacheStale) info.FromCache = LoadCache(info.CacheFile);
    }
    if (!info.FromCache) BuildNodes(used, info.NoProfile, observer);
    const bool whiteChanged = WriteWhiteNodes(lab);
    // A cache file that already holds exactly these tables is left as it is.
    if (useCache && (!info.FromCache || whiteChanged))
      info.CacheWritten = SaveCache(info.CacheFile, tempDir);
    if (!useCache) info.CacheFile.clear();
    PrepareConversion();
  } catch (...) {
    FreeJobTables();
    throw;
  }
  return info;
}

namespace {

using TSteps = std::array<std::array<uint32_t, 259>, 3>;

// The node of every pixel of one component: x := value + carry selects node x div 4 and
// passes x mod 4 on; 255 and above select the last node and drop the carry.
[[maybe_unused]] void ScalarNodes(const uint8_t* v, int count, bool carries, uint32_t& carry,
                                  uint8_t* nodes) {
  for (int t = 0; t < count; ++t) {
    const uint32_t x = v[t] + carry;
    nodes[t] = static_cast<uint8_t>(x < 255 ? x / 4 : 64);
    carry = (x < 255 && carries) ? x % 4 : 0;
  }
}

template <int N>
inline void StorePixel(uint8_t* const* out, int x, uint32_t low, uint32_t high) {
  for (int c = 0; c < N && c < 4; ++c) out[c][x] = static_cast<uint8_t>(low >> (8 * c));
  for (int c = 4; c < N; ++c) out[c][x] = static_cast<uint8_t>(high >> (8 * (c - 4)));
}

#if ZZ_SSE2

// The nodes of 16 pixels of one component at once. In RGB the carries are the running sum of
// the values mod 4, which a prefix sum gives without the pixel-to-pixel chain; that holds while
// no value + carry reaches 255 (no value above 251), and a block with such values takes the
// pixel-by-pixel rule instead.
inline __m128i BlockNodes(const uint8_t* v, bool carries, uint32_t& carry) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
  if (!carries) {
    // Plain truncation; 255 selects node 64.
    const __m128i node = _mm_and_si128(_mm_srli_epi16(x, 2), _mm_set1_epi8(0x3F));
    return _mm_sub_epi8(node, _mm_cmpeq_epi8(x, _mm_set1_epi8(char(255))));
  }
  const __m128i high = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(char(252))), x);
  if (_mm_movemask_epi8(high)) {
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(char(255)))) == 0xFFFF) {
      carry = 0;  // paper white
      return _mm_set1_epi8(64);
    }
    alignas(16) uint8_t nodes[16];
    ScalarNodes(v, 16, true, carry, nodes);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(nodes));
  }
  const __m128i three = _mm_set1_epi8(3);
  __m128i s = _mm_and_si128(x, three);
  s = _mm_add_epi8(s, _mm_slli_si128(s, 1));
  s = _mm_add_epi8(s, _mm_slli_si128(s, 2));
  s = _mm_add_epi8(s, _mm_slli_si128(s, 4));
  s = _mm_add_epi8(s, _mm_slli_si128(s, 8));  // at most 48 per byte
  const __m128i c =
      _mm_and_si128(_mm_add_epi8(_mm_slli_si128(s, 1), _mm_set1_epi8(char(carry))), three);
  carry = (carry + (uint32_t(_mm_extract_epi16(s, 7)) >> 8)) & 3;
  return _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(x, c), 2), _mm_set1_epi8(0x3F));
}

// Sixteen node words, one per pixel, turned into sixteen bytes per channel.
template <int First, int N>
inline void StoreBlock(const uint32_t* words, const uint32_t* idx, uint8_t* const* out, int x) {
  const auto w = [&](int t) { return static_cast<int>(words[idx[t]]); };
  const __m128i r0 = _mm_set_epi32(w(3), w(2), w(1), w(0));
  const __m128i r1 = _mm_set_epi32(w(7), w(6), w(5), w(4));
  const __m128i r2 = _mm_set_epi32(w(11), w(10), w(9), w(8));
  const __m128i r3 = _mm_set_epi32(w(15), w(14), w(13), w(12));
  const __m128i a0 = _mm_unpacklo_epi8(r0, r1), a1 = _mm_unpackhi_epi8(r0, r1);
  const __m128i a2 = _mm_unpacklo_epi8(r2, r3), a3 = _mm_unpackhi_epi8(r2, r3);
  const __m128i b0 = _mm_unpacklo_epi8(a0, a1), b1 = _mm_unpackhi_epi8(a0, a1);
  const __m128i b2 = _mm_unpacklo_epi8(a2, a3), b3 = _mm_unpackhi_epi8(a2, a3);
  const __m128i c0 = _mm_unpacklo_epi8(b0, b1), c1 = _mm_unpackhi_epi8(b0, b1);
  const __m128i c2 = _mm_unpacklo_epi8(b2, b3), c3 = _mm_unpackhi_epi8(b2, b3);
  const __m128i channel[4] = {_mm_unpacklo_epi64(c0, c2), _mm_unpackhi_epi64(c0, c2),
                              _mm_unpacklo_epi64(c1, c3), _mm_unpackhi_epi64(c1, c3)};
  for (int c = First; c < N && c < First + 4; ++c)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out[c] + x), channel[c - First]);
}

#endif

template <int N>
void ConvertNodes(const TSteps& steps, const uint32_t* low, const uint32_t* high,
                  [[maybe_unused]] bool carries, const uint8_t* a, const uint8_t* b,
                  const uint8_t* c, int count, uint8_t* const* rows) {
  uint8_t* out[N];
  for (int ch = 0; ch < N; ++ch) out[ch] = rows[ch];
  uint32_t ca = 0, cb = 0, cc = 0;
  int x = 0;
#if ZZ_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i strides = _mm_set1_epi32((kStrideJ << 16) | kStrideI);
  for (; x + 16 <= count; x += 16) {
    const __m128i na = BlockNodes(a + x, carries, ca);
    const __m128i nb = BlockNodes(b + x, carries, cb);
    const __m128i nc = BlockNodes(c + x, carries, cc);
    // Pairs (i, j) as 16-bit lanes: one multiply-add gives i * 4225 + j * 65.
    const __m128i abLow = _mm_unpacklo_epi8(na, nb), abHigh = _mm_unpackhi_epi8(na, nb);
    const __m128i kLow = _mm_unpacklo_epi8(nc, zero), kHigh = _mm_unpackhi_epi8(nc, zero);
    alignas(16) uint32_t idx[16];
    const auto node4 = [&](__m128i ab, __m128i k) {
      return _mm_add_epi32(_mm_madd_epi16(ab, strides), k);
    };
    _mm_store_si128(reinterpret_cast<__m128i*>(idx),
                    node4(_mm_unpacklo_epi8(abLow, zero), _mm_unpacklo_epi16(kLow, zero)));
    _mm_store_si128(reinterpret_cast<__m128i*>(idx + 4),
                    node4(_mm_unpackhi_epi8(abLow, zero), _mm_unpackhi_epi16(kLow, zero)));
    _mm_store_si128(reinterpret_cast<__m128i*>(idx + 8),
                    node4(_mm_unpacklo_epi8(abHigh, zero), _mm_unpacklo_epi16(kHigh, zero)));
    _mm_store_si128(reinterpret_cast<__m128i*>(idx + 12),
                    node4(_mm_unpackhi_epi8(abHigh, zero), _mm_unpackhi_epi16(kHigh, zero)));
    StoreBlock<0, N>(low, idx, out, x);
    if constexpr (N > 4) StoreBlock<4, N>(high, idx, out, x);
  }
#endif
  const uint32_t* sa = steps[0].data();
  const uint32_t* sb = steps[1].data();
  const uint32_t* sc = steps[2].data();
  for (; x < count; ++x) {
    const uint32_t ea = sa[a[x] + ca];
    const uint32_t eb = sb[b[x] + cb];
    const uint32_t ec = sc[c[x] + cc];
    ca = ea & 3;
    cb = eb & 3;
    cc = ec & 3;
    const uint32_t n = (ea >> 2) + (eb >> 2) + (ec >> 2);
    StorePixel<N>(out, x, low[n], N > 4 ? high[n] : 0);
  }
}

using TConvertFn = void (*)(const TSteps&, const uint32_t*, const uint32_t*, bool, const uint8_t*,
                            const uint8_t*, const uint8_t*, int, uint8_t* const*);
constexpr TConvertFn kConvert[] = {ConvertNodes<1>, ConvertNodes<2>, ConvertNodes<3>,
                                   ConvertNodes<4>, ConvertNodes<5>, ConvertNodes<6>,
                                   ConvertNodes<7>, ConvertNodes<8>};

}  // namespace

void Ulut::ConvertRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t length,
                      const uint8_t* r4, std::span<uint8_t* const> rowBuffers,
                      int32_t rowWidth) const {
  if (!converter_) throw ZError("Lookup tables: a row arrived before the job's tables were built");
  const int count = std::min(length, rowWidth);
  if (count <= 0) return;
  if (rowBuffers.size() < std::size_t(channels_))
    throw ZInputError("Lookup tables: fewer row buffers than ink channels");
  for (int c = 0; c < channels_; ++c)
    if (!rowBuffers[c]) throw ZInputError("Lookup tables: a row buffer is missing");
  const bool ink = mode_ == kLutModeInk;
  if (!r1 || !r2 || !r3 || (ink && !r4))
    throw ZInputError("Lookup tables: a component row is missing");
  const Converter& cv = *converter_;

  if (ink) {
    const uint8_t* source[4] = {r4, r1, r2, r3};  // black, cyan, magenta, yellow
    for (int c = 0; c < channels_; ++c) {
      const TByteTable& t = cv.direct[c];
      uint8_t* out = rowBuffers[c];
      if (c >= 4) {
        std::memset(out, t[0], count);
        continue;
      }
      const uint8_t* in = source[c];
      for (int x = 0; x < count; ++x) out[x] = t[in[x]];
    }
    return;
  }
  // RGB rows arrive as (blue, green, red); the red component selects the outer node.
  const bool lab = mode_ == kLutModeLab;
  const uint8_t* a = lab ? r1 : r3;
  const uint8_t* c = lab ? r3 : r1;
  kConvert[channels_ - 1](cv.steps, cv.low.data(), cv.high.data(), !lab, a, r2, c, count,
                          rowBuffers.data());
}

}  // namespace zezivo
