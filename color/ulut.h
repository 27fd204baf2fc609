// ULUT — the per-job colour lookup tables and the conversion of raster rows through them.
//
// Every job converts its input colours to ink values through one 65 x 65 x 65 table per ink
// channel, built once per job and cached on disk, so that a later job with the same settings
// loads them instead of rebuilding. Entry (i, j, k) lies at i * 4225 + j * 65 + k; for RGB input
// i is the red node, j the green node and k the blue node, node n standing for the value 4n
// (node 64 for 255). A table byte is a plane value (255 = no ink).
//
// A job without a profile (its profile file does not exist, or its GMA method is "none") gets
// the uncalibrated separation. A job with a profile gets its node inks from a TNodeInkSource,
// which the profile's colour table supplies (TProfileNodeInks, profile_table.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "color/gamut_transform.h"
#include "color/ink_curves.h"

namespace zezivo {

inline constexpr int kLutNodes = 65;
inline constexpr int kLutTableSize = kLutNodes * kLutNodes * kLutNodes;           // 274 625 bytes
inline constexpr std::size_t kLutSliceSize = std::size_t(kLutNodes) * kLutNodes;  // nodes of one i
inline constexpr int kLutMaxChannels = 8;
// The tables are cached only while the temporary folder's drive keeps more than this free.
inline constexpr int64_t kLutCacheMinFreeSpace = 524288000;

// Job modes (the fifth argument of the job): 2 = rows carry CIELAB, 5 = rows carry four ink
// components that bypass the tables; any other mode carries RGB (hosts send 1).
inline constexpr int32_t kLutModeRgb = 1;
inline constexpr int32_t kLutModeLab = 2;
inline constexpr int32_t kLutModeInk = 5;

inline constexpr char kNoProfileWarning[] =
    "No Profile selected!\rYou will not obtain correct results.";
inline constexpr char kBuildingLookupTables[] = "Building Lookup Tables...";
// The progress text of a build is set again after every this many nodes (64 times a build).
inline constexpr int kLutProgressTextNodes = 4291;
// The tail of the "Flush Cache" message, after the count of deleted files.
inline constexpr char kFlushCacheDeleted[] = " cached LUT files where deleted.";

// The input colour of grid node (i, j, k) of a job's tables: for RGB R = 4i, G = 4j, B = 4k
// with node 64 standing for 255; for CIELAB L = 100i div 64, a = 4j - 128, b = 4k - 128.
std::array<int, 3> LutNodeColour(bool lab, int i, int j, int k);

// Where the ink amounts of one table node come from when the job has a profile.
class TNodeInkSource {
 public:
  virtual ~TNodeInkSource() = default;
  // Six amounts 0..255 (255 = full ink): black, cyan, magenta, yellow, further ink 4, further
  // ink 5. For RGB the values are display R, G, B 0..255; for CIELAB L 0..100, a and b -128..128.
  virtual std::array<uint8_t, 6> NodeAmounts(bool lab, int v1, int v2, int v3) const = 0;

  // The job's GMA record ("Disable GMA" applied), once per job before its tables are built
  // or loaded: the record the job's colours are mapped with.
  virtual void UseGma(const TGmaRecord& /*gma*/) {}
  // Once before the nodes of a build are asked for.
  virtual void BeginNodes(bool /*lab*/) {}
  // The amounts of grid node (i, j, k): NodeAmounts of the node's colour (LutNodeColour). A
  // source may answer from what it prepared in BeginNodes, with the same result.
  virtual std::array<uint8_t, 6> GridNodeAmounts(bool lab, int i, int j, int k) const {
    const std::array<int, 3> v = LutNodeColour(lab, i, j, k);
    return NodeAmounts(lab, v[0], v[1], v[2]);
  }
  // GridNodeAmounts of the 65 x 65 nodes (i, j, k), node (j, k) at j * 65 + k; a source may
  // work the slice out at once, with the same results.
  virtual void GridSliceAmounts(bool lab, int i,
                                std::span<std::array<uint8_t, 6>, kLutSliceSize> out) {
    for (int j = 0; j < kLutNodes; ++j)
      for (int k = 0; k < kLutNodes; ++k)
        out[std::size_t(j * kLutNodes + k)] = GridNodeAmounts(lab, i, j, k);
  }

  // The build on several threads: the thread count for BeginNodes (once per build, before it),
  // and whether SharedSliceAmounts may run for different slices on several threads at once
  // (between one BeginNodes and the next), with the results of GridSliceAmounts. A source
  // that says no is asked slice by slice on the build's thread.
  virtual void UseThreads(int /*threads*/) {}
  virtual bool SharesSlices() const { return false; }
  virtual void SharedSliceAmounts(bool /*lab*/, int /*i*/,
                                  std::span<std::array<uint8_t, 6>, kLutSliceSize> /*out*/) const {}
};

// What shows the build to the user: the warning for a job without a profile, and the progress
// window. Every call is optional; the defaults do nothing.
class TLutBuildObserver {
 public:
  virtual ~TLutBuildObserver() = default;
  virtual void Warning(const std::string& /*text*/) {}
  virtual void ProgressStart(const std::string& /*text*/) {}
  virtual void Progress(int /*percent*/) {}  // once per red (or lightness) node; lets messages run
  // The progress text, set again after every kLutProgressTextNodes nodes of the build.
  virtual void ProgressText(const std::string& /*text*/) {}
  virtual void ProgressEnd() {}
};

// Everything a job's tables depend on.
struct TLutJob {
  int32_t Mode = 1;          // the job's fifth argument
  int32_t ChannelCount = 4;  // 1..8, in plane order: 0 black, 1 cyan, 2 magenta, 3 yellow, ...
  std::string ProfilePath;   // the job's profile; a file that does not exist means no profile
  // The profile path as the driver data block stores it (a bare name is not completed): the
  // bytes the cache key covers.
  std::string StoredProfilePath;
  TGmaRecord Gma{};  // the driver data block's GMA record, as the job uses it
  TUcrSettings Ucr = kDefaultUcrSettings;
  // The profile's node inks; without one, a job with a profile gets no ink at every node
  // (as a profile whose colour table is not loaded). Used until the tables are freed.
  TNodeInkSource* Profile = nullptr;
  // Threads for the build's slices (1: the build's own thread only); the tables are the same
  // for any count.
  int32_t Threads = 1;
  // The profile's colour table file, when it has one: a cache file older than the profile or
  // its table holds the tables of an earlier profile and is rebuilt.
  std::string ProfileTableFile;
};

// What a build did, for the job's log and for tests.
struct TLutBuildInfo {
  bool NoProfile = false;
  bool FromCache = false;     // the tables came from the cache file
  bool CacheStale = false;    // a cache file existed but was older than the profile
  bool CacheWritten = false;  // the cache file was (re)written
  uint32_t CacheKey = 0;
  std::string CacheFile;  // empty when the cache was not used
};

// The cache key of a job: key := byte + key * 131 (32 bits, wrapping) over the start value
// (1 for CIELAB input, else 0) + channels * 10 + mode, then the bytes of the stored profile
// path, the 1552 bytes of the GMA record and the 40 bytes of the UCR settings.
uint32_t LutCacheKey(const TLutJob& job);
// The folder the cache lives under: the system's temporary folder (never the "TempDir" of the
// system paths), so that "Flush Cache" and the free-space rule look at the same place.
std::string LutCacheTempDir();
// "<temp>Quillmont/" — the cache folder in the temporary folder.
std::string LutCacheFolder(const std::string& tempDir);
// "Flush Cache": deletes every "~QM#*.tmp" file of the cache folder; the number deleted, or
// -1 when the folder does not exist (nothing is shown then).
int FlushLutCache(const std::string& tempDir);
// "<temp>Quillmont/~QM#XXXXXXXX.tmp", the key in eight upper-case hexadecimal digits.
std::string LutCacheFileName(const std::string& tempDir, uint32_t key);

// The process-wide state of the unit: the current job's channel tables and the switch that
// keeps the disk cache out of job preparation.
class Ulut {
 public:
  explicit Ulut(InkCurves& inkCurves);
  ~Ulut();
  Ulut(const Ulut&) = delete;
  Ulut& operator=(const Ulut&) = delete;

  // "Disable Cached LUT": while set, jobs neither read nor write a cache file.
  bool DisableCachedLut = false;

  // Builds or loads the job's tables. The caller loads the job's profile (its ink curves and
  // its colour table) before, and reloads it without tables after. `tempDir` is the system
  // temporary folder. A job without a profile shows the missing-profile warning once (modes
  // 0..2, not for GMA method 2). Throws on failure; the old tables are freed in any case.
  TLutBuildInfo BuildJobTables(const TLutJob& job, const std::string& tempDir,
                               TLutBuildObserver* observer = nullptr);
  void FreeJobTables();

  // Fills the job's row buffers from one row of input: `length` pixels (at most `rowWidth`)
  // of the components r1, r2, r3 (and r4 in the four-component mode). RGB rows arrive as
  // (blue, green, red); CIELAB rows as (L, a, b). In the four-component mode r1..r4 are the
  // cyan, magenta, yellow and black amounts (255 = full ink), taken through the ink curves
  // without black generation. Row buffer c (c < ChannelCount) receives channel c.
  void ConvertRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t length,
                  const uint8_t* r4, std::span<uint8_t* const> rowBuffers, int32_t rowWidth) const;

  bool HasTables() const { return channels_ > 0; }
  int ChannelCount() const { return channels_; }
  int32_t Mode() const { return mode_; }
  // Table of channel c, kLutTableSize bytes.
  const uint8_t* ChannelTable(int c) const {
    return tables_.data() + std::size_t(c) * kLutTableSize;
  }

  // Node writers of the build (public for the spot-colour path and for tests); they store the
  // node into every channel table of the current job.
  void UncalibratedSeparation(int i, int j, int k, int R, int G, int B);
  void WriteNodeInks(int i, int j, int k, const std::array<uint8_t, 6>& amounts);
  // The node inks of a colour (display R, G, B, or CIELAB L, a, b as in TNodeInkSource) from
  // the current job's profile; six zero amounts when the job has none.
  void WriteNodeInks(int i, int j, int k, bool lab, int v1, int v2, int v3);
  void WriteWhiteNode(int i, int j, int k);

  // Free bytes on the drive of a folder; FreeDiskSpace unless a test injects a full disk.
  void SetFreeSpaceQuery(std::function<int64_t(const std::string&)> query);

 private:
  struct Converter;

  void AllocateTables(int channels);
  void StoreNode(int i, int j, int k, const std::array<uint8_t, kInkCount>& planes,
                 bool curvedExtra);
  void BuildNodes(const TLutJob& job, bool noProfile, TLutBuildObserver* observer);
  bool WriteWhiteNodes(bool lab);
  bool LoadCache(const std::string& file);
  static bool CacheIsStale(const std::string& file, const TLutJob& job);
  bool SaveCache(const std::string& file, const std::string& tempDir);
  void PrepareConversion();

  InkCurves& inkCurves_;
  std::function<int64_t(const std::string&)> freeSpace_;
  int channels_ = 0;
  int32_t mode_ = 1;
  std::vector<uint8_t> tables_;        // channel after channel, kLutTableSize bytes each
  TNodeInkSource* profile_ = nullptr;  // the current job's node inks
  std::unique_ptr<Converter> converter_;
};

}  // namespace zezivo
