// The parts of a profile that the maker writes besides the INI keys: the compiled colour table
// file and the black generation tables; and the commit of the two files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/delta_e.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {

inline constexpr int32_t kTableFormatNumber = 567;
inline constexpr std::size_t kTableHeaderSize = 104;  // format number and the maker's 100 bytes
inline constexpr std::size_t kTableNodeBytes = 8;
inline constexpr std::size_t kTableFileSize =
    kTableHeaderSize + std::size_t(kTableNodeCount) * kTableNodeBytes;  // 2 197 104

// What the maker records in its 100 header bytes (the driver does not read them). Layout,
// little-endian, offsets in the file:
//   0 int32 567 | 4 "ZZPM" | 8 uint32 header version 1 | 12 uint32 nodes per axis 65 |
//  16 uint32 bytes per node 8 | 20 uint32 inks per node 6 | 24 float32 chroma range 180 |
//  28 float32 J centre 50 | 32 float32 J half range 50 | 36 float32[3] paper white XYZ (Y = 1) |
//  48 float32[3] black point XYZ (paper Y = 1) | 60 float32 ink limit of the search, % |
//  64 uint32 in-gamut nodes | 68 uint32 patches | 72 float32[4] fit CIEDE2000 mean, median,
//  95th percentile, maximum | 88 float32 Yule–Nielsen n | 92..103 zero.
// Node bytes: 0..5 amounts of black, cyan, magenta, yellow, ink 4 (0), ink 5 (0); byte 6 is 1
// where the node's own colour is printable, else 0; byte 7 is 0.
struct TTableHeaderInfo {
  TVector3 PaperWhite{};
  TVector3 BlackPoint{};
  double MaxInkPercent = 400.0;
  int PatchCount = 0;
  TErrorStats Fit;
  double YuleNielsenN = 1.0;
};

std::string ProfileTableFileBytes(const TInkTable& table, const TTableHeaderInfo& info);

// Black generation tables of the four process inks, from the single-ink ramps of the
// measurements, in the driver's order of keys: KR_TO_L, L_TO_KR, CR_TO_L, L_TO_CR, MR_TO_L,
// L_TO_MR, YR_TO_L, L_TO_YR. The lightness of an ink layer is its reflectance relative to the
// paper, 0..255 (255 = paper), in the one of X, Y, Z that the ink absorbs most (Y for black):
// black generation lays layers over each other, and layers multiply their reflectances, which
// is the product the driver forms. An ink without a ramp keeps the identity tables.
struct TBlackGeneration {
  std::array<std::array<uint8_t, 256>, 8> Tables{};
  std::array<int, 4> Channel{};    // K, C, M, Y: 0 = X, 1 = Y, 2 = Z
  std::array<bool, 4> FromRamp{};  // K, C, M, Y
};
TBlackGeneration MakeBlackGeneration(const std::vector<TPatch>& patches);

inline constexpr const char* kBlackGenerationKeys[8] = {"KR_TO_L", "L_TO_KR", "CR_TO_L", "L_TO_CR",
                                                        "MR_TO_L", "L_TO_MR", "YR_TO_L", "L_TO_YR"};

// "v0,v1,...,v255".
std::string JoinTable(const std::array<uint8_t, 256>& table);

// The steps of CommitProfileFiles, for tests that stop a process at one of them.
enum class TProfileCommitStep { TableWritten, ProfileWritten, BothFlushed, ProfileRenamed };

// Replaces a profile and its table as a pair. Both are written and flushed under temporary names
// in their folders first, so a failure (a full disk, a read-only profile, a folder in the way)
// or a kill while they are written leaves the previous profile and table as they were, and a
// failure leaves no temporary file. Then the profile is renamed into place and the table last:
// only a kill between those two renames (no failure) leaves the new profile beside the old
// table. A read-only profile is not replaced (ZSystemError, as for the INI save). `step`, when
// given, is told of each step as it is done.
void CommitProfileFiles(const std::string& iccPath, std::string_view iniText,
                        const std::string& lutPath, std::string_view tableBytes,
                        const std::function<void(TProfileCommitStep)>& step = {});

}  // namespace zezivo
