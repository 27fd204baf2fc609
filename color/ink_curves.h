// Ink curves, black generation and the total ink limit.
//
// After a table node's colour has become ink amounts, three corrections shape the separation,
// always in this order: black generation (light black is laid onto cyan, magenta and yellow,
// following the black-generation curve of the UCR settings), the total ink limit, and, on the
// plane values (255 - amount), the per-ink output curves that linearise the inks on the media.
//
// Ink amounts run 0..255 with 255 = full ink; plane values are 255 - amount (255 = no ink).
// Black generation and the ink limit work on amounts, the ink curves on plane values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zezivo {

class TBigIniFile;

// The under-colour-removal record of the driver data block, 40 bytes, little-endian:
// the two control points of the black-generation curve, the total ink limit in ink units
// (one full ink = 255) and the UCR mode (carried along; the separation does not use it).
// Four doubles and two int32 have no padding, so the natural layout is the stored one.
struct TUcrSettings {
  double X1, Y1, X2, Y2;
  int32_t MaxInk;
  int32_t Mode;
};
static_assert(sizeof(TUcrSettings) == 40);
static_assert(offsetof(TUcrSettings, Y2) == 24);
static_assert(offsetof(TUcrSettings, MaxInk) == 32);
static_assert(offsetof(TUcrSettings, Mode) == 36);

// The built-in UCR default set, the "Standard" preset.
inline constexpr TUcrSettings kDefaultUcrSettings{0.4, 0.5, 0.7, 1.0, 1020, 1};

// Inks of the output curves, in the order the curves are kept and applied.
enum TInk : int {
  kInkBlack,
  kInkCyan,
  kInkMagenta,
  kInkYellow,
  kInkOrange,
  kInkGreen,
  kInkRed,
  kInkBlue
};
inline constexpr int kInkCount = 8;

// Black-generation tables, in the order of their keys in the profile's "Black Generation"
// section. The *_TO_L tables map a plane value to a lightness (255 = paper white), the L_TO_*
// tables map a lightness back to a plane value.
enum TBlackGenerationTable : int {
  kKR_TO_L,
  kL_TO_KR,
  kCR_TO_L,
  kL_TO_CR,
  kMR_TO_L,
  kL_TO_MR,
  kYR_TO_L,
  kL_TO_YR
};
inline constexpr int kBlackGenerationTableCount = 8;

using TByteTable = std::array<uint8_t, 256>;

// The process-wide state of the unit: the eight ink curves, the eight black-generation tables
// and the UCR settings the job's separation runs with.
class InkCurves {
 public:
  // Identity curves, black generation tables not loaded, the built-in UCR default set.
  InkCurves();

  // Fills both table sets from a profile INI. The black-generation tables start as the
  // identity, the ink curves as the gamma curve round((i/255)^gamma * 255) (the identity for
  // gamma 0). With gamma 0 each "Curves" key replaces its curve; each "Black Generation" key
  // replaces its table. A key is used only when its value has exactly 256 comma-separated
  // items; when an item is not an integer 0..255 that table becomes the identity.
  void LoadInkCurves(const TBigIniFile& profile, double gamma);
  // The same from a profile file; a missing file reads as an empty profile.
  void LoadInkCurves(const std::string& profileFile, double gamma);

  // The UCR settings black generation and the ink limit use (a job keeps its own copy).
  void SetUcrSettings(const TUcrSettings& ucr);
  const TUcrSettings& UcrSettings() const { return ucr_; }

  // The black-generation curve: x in 0..1 (the lightness of the black) -> the fraction of the
  // black that the colour inks take over.
  double BlackCurve(double x) const;
  // The split of a black amount K (0..255) under the UCR settings: the part the colour inks
  // take over, and the black that stays.
  int BlackTakenOver(int K) const { return takenOver_[static_cast<std::size_t>(K & 255)]; }
  int BlackRemaining(int K) const { return remaining_[static_cast<std::size_t>(K & 255)]; }
  // Lays a black amount b onto the colour inks (amounts, changed in place) and returns the
  // black that remains. Without loaded tables nothing changes and the result is b.
  int SpreadBlack(int& C, int& M, int& Y, int b) const;
  // Black generation on one node (amounts, changed in place).
  void GenerateBlack(int& C, int& M, int& Y, int& K) const;
  // The total ink limit on one node: scales C, M, Y and the further inks L1, L2 so that they
  // and K stay within the maximum ink; K itself is never scaled. Results are within 0..255.
  void LimitInk(int& C, int& M, int& Y, int& L1, int& L2, int K) const;
  // Plane value v of ink n becomes InkCurve(n)[v], for the eight inks in TInk order.
  void ApplyInkCurves(std::array<uint8_t, kInkCount>& planes) const;
  // The plane values of one node from the six ink amounts of a profile (black, cyan, magenta,
  // yellow, ink 4, ink 5): black generation, the ink limit, then the ink curves.
  std::array<uint8_t, kInkCount> NodePlanes(const std::array<uint8_t, 6>& amounts) const;

  const TByteTable& InkCurve(int ink) const { return curves_[ink]; }
  const TByteTable& BlackGenerationTable(int table) const { return blackGeneration_[table]; }
  bool BlackGenerationLoaded() const { return blackGenerationLoaded_; }

 private:
  void RefreshBlackSplit();

  std::array<TByteTable, kInkCount> curves_;
  std::array<TByteTable, kBlackGenerationTableCount> blackGeneration_;
  bool blackGenerationLoaded_ = false;
  TUcrSettings ucr_ = kDefaultUcrSettings;
  // Per black amount K: the part b the colour inks take over and the black k that stays.
  // Both depend on K and the UCR settings only, so they are computed once per settings.
  std::array<uint8_t, 256> takenOver_{};
  std::array<uint8_t, 256> remaining_{};
};

}  // namespace zezivo
