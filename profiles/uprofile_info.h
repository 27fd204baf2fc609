// UPROFILE_INFO — what a printer profile says it was made for, the catalogue of profiles in the
// profile folder, and loading a profile's colour data for a job or a preview.
//
// A profile is one INI text file with the extension ".icc". Beside its colour data (gamut
// boundary, GMA sections, ink curves, the name of its compiled table file) it describes the
// printer, ink set, media, print mode, resolution and UCR settings of the target print it was
// measured from. The catalogue scores every profile of the folder against the current print
// settings and makes the closest one current: its resolution, ink set, print mode and UCR
// values then become the driver's.
//
// The driver's settings travel in the driver data block, which the plug-in owns; this unit
// works on a copy of the fields it reads and changes (TProfileSettings, same names as in the
// block), so it needs nothing from the plug-in layer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "platform/core/pstring.h"

namespace zezivo {

class SystemPaths;
class TProfileTable;

inline constexpr char kProfileFolderName[] = "Profiles";
// What a colour profile of this driver holds as its category and printer model.
inline constexpr char kColourProfileCategory[] = "CLR";
inline constexpr char kProfilePrinterCategory[] = "VU2_130";
// The section the driver keeps its own GMA record of a profile in.
inline constexpr char kDriverGmaSection[] = "GAM_0";
// Text fields of the profile description are kept to this many bytes.
inline constexpr std::size_t kSearchInfoTextLength = 20;

// Ink set names by the ink set number of the driver data block. Numbers 6 to 9 are unused.
inline constexpr int kInkSetNameCount = 12;
inline constexpr std::array<std::string_view, kInkSetNameCount> InkSetNames{"CMYK",
                                                                            "CMYK_OrGr",
                                                                            "CMYK_LCLM",
                                                                            "CMYK_OrGr_LCLM",
                                                                            "CMYK_LCLM_MCMM",
                                                                            "CMYK_OrGrRB",
                                                                            "?",
                                                                            "?",
                                                                            "?",
                                                                            "?",
                                                                            "MONO",
                                                                            "RGB"};

// The number of an ink set name: exact comparison with entries 0 to 10 in order, 0 when none
// is equal (so "RGB", entry 11, reads as 0).
int32_t InkSetNumberOfName(std::string_view name);
// The name of an ink set number; a number outside the table (a corrupt block) gives "?".
std::string InkSetNameOf(int32_t number);

// The description of one profile, as its "Search Info" and "PrintedSettings" sections give it.
struct TProfileSearchInfo {
  std::string ProfileCategory;  // each text at most kSearchInfoTextLength bytes
  bool GenericProfile = true;
  std::string PrinterCategory;
  std::string InkSetName;
  std::string InkCategory;
  std::string MediaCategory;
  std::string OutputCategory;
  int32_t XResolution = 1;
  int32_t YResolution = 1;  // the profile stores one resolution for both directions
  float UcrX1 = 0, UcrY1 = 0, UcrX2 = 0, UcrY2 = 0;
  int32_t UcrMaxInk = 0;
  int32_t UcrMode = 0;  // read along, never applied
  int32_t InkSetNumber = 0;
};

// The fields of the driver data block this unit reads and changes, named as in the block.
// The plug-in copies them out of its block before a call and back after it.
struct TProfileSettings {
  PString<255> ProfilePath;  // the current profile; longer paths are cut
  TUcrSettings UcrSettings = kDefaultUcrSettings;
  TGmaRecord Gma = DefaultGmaRecord();
  int32_t XResolution = 720;
  int32_t YResolution = 720;
  int32_t InkSet = 0;
  int32_t DotStyle = 0;
  int32_t PassCount = 4;
};

// The settings fields of a record that carries them under the same names (the driver data
// block), and back: the one mapping between the block and this unit's copy.
template <typename Record>
TProfileSettings ProfileSettingsOf(const Record& r) {
  TProfileSettings s;
  s.ProfilePath = r.ProfilePath;
  s.UcrSettings = r.UcrSettings;
  s.Gma = r.Gma;
  s.XResolution = r.XResolution;
  s.YResolution = r.YResolution;
  s.InkSet = r.InkSet;
  s.DotStyle = r.DotStyle;
  s.PassCount = r.PassCount;
  return s;
}

template <typename Record>
void StoreProfileSettings(const TProfileSettings& s, Record& r) {
  r.ProfilePath = s.ProfilePath;
  r.UcrSettings = s.UcrSettings;
  r.Gma = s.Gma;
  r.XResolution = s.XResolution;
  r.YResolution = s.YResolution;
  r.InkSet = s.InkSet;
  r.DotStyle = s.DotStyle;
  r.PassCount = s.PassCount;
}

// A non-empty path without a folder part names a file in "Profiles/" below the host folder
// (`hostDir` ends in the delimiter); every other path is returned unchanged.
std::string CompleteProfilePath(std::string_view path, std::string_view hostDir);

// Reads the description of the profile at `path` (used as given). A missing, unreadable or
// damaged file reads as the defaults; the UCR values default to `current`.
TProfileSearchInfo ReadProfileSearchInfo(const std::string& path, const TUcrSettings& current);

// How well a candidate fits a target: -1 another kind of profile or printer, 0 another ink
// set, 1 a resolution 20 dpi or more away, 2 another ink category, 3 another media, 4 another
// print mode, 5 everything equal.
int ProfileMatchScore(const TProfileSearchInfo& target, const TProfileSearchInfo& candidate);

// The best-scoring "*.icc" file of `profileDir` (which ends in the delimiter), folder included;
// among equal scores the first by name wins, and the first file is taken whatever its score.
// Empty when the folder holds no profile.
std::string FindBestProfile(const TProfileSearchInfo& target, const std::string& profileDir,
                            const TUcrSettings& current);

// Resolution, passes and dot style of a print mode: "DRAFT" 360 x 360, 4 passes; "HIRES"
// 720 x 720, 8 passes; "CUSTOM" changes nothing; any other name 720 x 720, 4 passes. The dot
// style becomes 0. Names compare exactly.
void SetPrintModeByName(TProfileSettings& settings, std::string_view mode);

// Whether the current profile fits the settings, with the texts the settings dialog shows.
struct TProfileCheck {
  bool Problem = false;  // `checkbox_error` checked and `imageError` visible
  std::string Message;   // `label_errordesc` and the hint of `imageError`
  std::string Label8;    // the profile's print mode and resolution
  std::string Label9;    // the current resolution
  std::string Label10;   // the profile's and the current ink set number
  // The print-mode radio buttons: `RadioCustom` is checked first, then each of these is set.
  bool RadioDraft = false;
  bool RadioNormal = false;
  bool RadioHires = false;
};
TProfileCheck CheckCurrentProfile(const TProfileSettings& settings);

// The twelve tab-separated lines the settings dialog and the profile manager show for a
// profile (its "Profile Info" section, with defaults for what is missing).
std::vector<std::string> ProfileInfoLines(const std::string& path);

// The compiled table file of a (completed) profile path: the "Lookup Tables"/"CIECAM97LUT"
// name, in the profile's folder when it has no folder of its own; without a name the profile
// path with the extension ".LUT" when that file exists; else empty.
std::string ProfileTableFileName(const std::string& profilePath);

// Where the profile's compiled table lives while a profile is loaded: the lookup-table side
// implements it (the profile colour table reader of the colour pipeline).
class TProfileTableStore {
 public:
  virtual ~TProfileTableStore() = default;
  // Drops the loaded table and its buffers: lookups then give zero amounts.
  virtual void ClearProfileTable() = 0;
  // Loads the table file whole; a missing, short or foreign file loads as an invalid table.
  virtual void LoadProfileTable(const std::string& fileName) = 0;
};

// The table store of one profile table: what the module and the colour tools hand the
// profile loader.
class TProfileTableLoader : public TProfileTableStore {
 public:
  explicit TProfileTableLoader(TProfileTable& table) : table_(table) {}
  void ClearProfileTable() override;
  void LoadProfileTable(const std::string& fileName) override;

 private:
  TProfileTable& table_;
};

// The process-wide state of the unit: the loaded mark, and the units a profile is loaded into.
// The module owns one and wires it at construction.
class ProfileInfo {
 public:
  // Every reference (and the table store, when given) must outlive this object.
  ProfileInfo(const SystemPaths& paths, GamutTransform& transform, InkCurves& inkCurves,
              TProfileTableStore* tables = nullptr);
  // The same with the system paths fetched on first need (the module opens its registry
  // only when a folder is asked for).
  using PathsAccess = std::function<const SystemPaths&()>;
  ProfileInfo(PathsAccess paths, GamutTransform& transform, InkCurves& inkCurves,
              TProfileTableStore* tables = nullptr);
  ProfileInfo(const ProfileInfo&) = delete;
  ProfileInfo& operator=(const ProfileInfo&) = delete;

  // The hook through which LoadProfile with tables loads the compiled table; without one
  // the table part is skipped.
  void SetTableStore(TProfileTableStore* tables) { tables_ = tables; }

  // CompleteProfilePath against the host folder of the system paths.
  std::string CompleteProfilePath(std::string_view path) const;
  // FindBestProfile in the profile folder of the system paths.
  std::string FindBestProfile(const TProfileSearchInfo& target, const TUcrSettings& current) const;

  // Makes a profile current: path (completed, cut to 255), UCR points and ink limit,
  // resolution, ink set (by the profile's ink set name) and print mode come from the profile.
  // The UCR mode and the GMA record are not changed.
  void ApplyProfileInfo(TProfileSettings& settings, std::string_view path) const;
  // The description of the current settings that the search looks for: the current profile's
  // categories with this driver's kind, printer, ink set and resolution.
  TProfileSearchInfo MatchTarget(const TProfileSettings& settings) const;
  // ApplyProfileInfo, then the GMA record from the profile's "GAM_0" section.
  void MakeProfileCurrent(TProfileSettings& settings, std::string_view path);
  // Finds the profile closest to the current settings and makes it current; true when one was
  // found. When the folder holds none, the empty profile is applied but the resolution stays.
  bool SelectMatchingProfile(TProfileSettings& settings);

  // Reads the "GAM_0" section of the (completed) profile into the record; a missing profile
  // or section gives the record defaults.
  void LoadDriverGma(std::string_view path, TGmaRecord& record);
  // Writes the record as the "GAM_0" section of the (completed) profile, keeping everything
  // else of the file. False, and nothing written, when no profile file exists at the path.
  bool SaveDriverGma(std::string_view path, const TGmaRecord& record);

  // Loads the colour data of a profile: gamut, white and black point and GMA_0 into the
  // transform, the ink curves and black generation with `gamma` into the ink curves, and
  // with `withTables` the compiled table through the table store. Then marks it loaded.
  void LoadProfile(std::string_view path, bool withTables, double gamma);
  // Drops the compiled table and clears the loaded mark.
  void UnloadProfile();
  // The gamut plot is drawn only while a profile is loaded.
  bool ProfileLoaded() const { return loaded_; }

 private:
  PathsAccess paths_;
  GamutTransform& transform_;
  InkCurves& inkCurves_;
  TProfileTableStore* tables_;
  bool loaded_ = false;
};

}  // namespace zezivo
