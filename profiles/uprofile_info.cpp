#include "profiles/uprofile_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include "color/profile_table.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "profiles/upaths.h"

namespace zezivo {

void TProfileTableLoader::ClearProfileTable() {
  table_.Clear();
}

void TProfileTableLoader::LoadProfileTable(const std::string& fileName) {
  table_.Load(fileName);
}

namespace {

constexpr char kSearchInfo[] = "Search Info";
constexpr char kPrintedSettings[] = "PrintedSettings";
constexpr char kProfileInfo[] = "Profile Info";
constexpr char kLookupTables[] = "Lookup Tables";
constexpr char kTableKey[] = "CIECAM97LUT";
constexpr char kTableExtension[] = ".LUT";

// Profile files come from outside the driver: a name that is no readable file (missing, a
// folder, no permission) reads as an empty profile, so every key gives its default.
TBigIniFile OpenProfile(const std::string& path) {
  if (!FileExists(path)) return TBigIniFile::FromText("");
  try {
    return TBigIniFile(path);
  } catch (const ZSystemError&) {
    return TBigIniFile::FromText("");
  }
}

std::string ReadText(const TBigIniFile& ini, const char* section, const char* key,
                     std::string_view def) {
  std::string text = ini.ReadString(section, key, def);
  if (text.size() > kSearchInfoTextLength) text.resize(kSearchInfoTextLength);
  return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(buffer, std::min<std::size_t>(n, sizeof buffer - 1));
}

// The profile keeps its UCR points as 4-byte reals. A value beyond their range (a damaged
// file, or a corrupt block as the default) is held at the largest one instead of overflowing.
float ReadUcrPoint(const TBigIniFile& ini, const char* key, double current) {
  constexpr double kMax = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(ini.ReadFloat(kPrintedSettings, key, current), -kMax, kMax));
}

// The absolute difference of two resolutions, in 64 bits so that no stored value overflows.
int64_t ResolutionDistance(int32_t a, int32_t b) {
  return std::llabs(int64_t{a} - int64_t{b});
}

}  // namespace

int32_t InkSetNumberOfName(std::string_view name) {
  // The last entry ("RGB") is not searched: a profile naming it reads as ink set 0.
  for (int32_t n = 0; n < kInkSetNameCount - 1; ++n) {
    if (InkSetNames[n] == name) return n;
  }
  return 0;
}

std::string InkSetNameOf(int32_t number) {
  if (number < 0 || number >= kInkSetNameCount) return "?";
  return std::string(InkSetNames[number]);
}

std::string CompleteProfilePath(std::string_view path, std::string_view hostDir) {
  if (path.empty() || !ExtractFilePath(path).empty()) return std::string(path);
  return IncludeTrailingPathDelimiter(hostDir) + kProfileFolderName + PathDelim + std::string(path);
}

TProfileSearchInfo ReadProfileSearchInfo(const std::string& path, const TUcrSettings& current) {
  const TBigIniFile ini = OpenProfile(path);
  TProfileSearchInfo r;
  r.ProfileCategory = ReadText(ini, kSearchInfo, "Profile_Catagory", "");
  r.GenericProfile = ini.ReadBool(kSearchInfo, "Generic_Profile", true);
  r.PrinterCategory = ReadText(ini, kSearchInfo, "PRN_Catagory", "");
  r.InkSetName = ReadText(ini, kSearchInfo, "INK_Set", "");
  r.InkCategory = ReadText(ini, kSearchInfo, "INK_Catagory", "");
  r.MediaCategory = ReadText(ini, kSearchInfo, "MEDIA_Catagory", "");
  r.OutputCategory = ReadText(ini, kSearchInfo, "Output_Catagory", "CUSTOM");
  r.XResolution = ini.ReadInteger(kPrintedSettings, "XResolution", 1);
  r.YResolution = r.XResolution;
  r.UcrX1 = ReadUcrPoint(ini, "UCR_X1", current.X1);
  r.UcrY1 = ReadUcrPoint(ini, "UCR_Y1", current.Y1);
  r.UcrX2 = ReadUcrPoint(ini, "UCR_X2", current.X2);
  r.UcrY2 = ReadUcrPoint(ini, "UCR_Y2", current.Y2);
  r.UcrMaxInk = ini.ReadInteger(kPrintedSettings, "UCR_MaxInk", current.MaxInk);
  r.UcrMode = ini.ReadInteger(kPrintedSettings, "UCR_MODE", current.Mode);
  r.InkSetNumber = ini.ReadInteger(kPrintedSettings, "Inkset", 0);
  return r;
}

int ProfileMatchScore(const TProfileSearchInfo& target, const TProfileSearchInfo& candidate) {
  if (target.ProfileCategory != candidate.ProfileCategory ||
      target.PrinterCategory != candidate.PrinterCategory) {
    return -1;
  }
  if (target.InkSetNumber != candidate.InkSetNumber) return 0;
  if (ResolutionDistance(target.XResolution, candidate.XResolution) >= 20) return 1;
  if (target.InkCategory != candidate.InkCategory) return 2;
  if (target.MediaCategory != candidate.MediaCategory) return 3;
  if (target.OutputCategory != candidate.OutputCategory) return 4;
  return 5;
}

std::string FindBestProfile(const TProfileSearchInfo& target, const std::string& profileDir,
                            const TUcrSettings& current) {
  std::string best;
  int bestScore = 0;
  bool first = true;
  for (const std::string& name : ListFiles(profileDir, "*.icc")) {
    const int score = ProfileMatchScore(target, ReadProfileSearchInfo(profileDir + name, current));
    // Only a strictly better score replaces the choice, so among equals the earlier name stays.
    if (first || score > bestScore) {
      best = profileDir + name;
      bestScore = score;
      first = false;
    }
  }
  return best;
}

void SetPrintModeByName(TProfileSettings& settings, std::string_view mode) {
  if (mode == "CUSTOM") return;
  const bool draft = mode == "DRAFT";
  settings.XResolution = settings.YResolution = draft ? 360 : 720;
  settings.PassCount = mode == "HIRES" ? 8 : 4;
  settings.DotStyle = 0;
}

TProfileCheck CheckCurrentProfile(const TProfileSettings& s) {
  const TProfileSearchInfo r = ReadProfileSearchInfo(s.ProfilePath.str(), s.UcrSettings);
  TProfileCheck check;
  check.Message = r.GenericProfile ? "Generic Profile" : "Custom Profile";
  if (ResolutionDistance(s.XResolution, r.XResolution) > 10 ||
      ResolutionDistance(s.YResolution, r.YResolution) > 10) {
    check.Problem = true;
    check.Message = Format("Profile Resolution (%dx%d) does not match current: %dx%d.",
                           r.XResolution, r.YResolution, s.XResolution, s.YResolution);
  }
  if (s.InkSet != r.InkSetNumber) {
    check.Problem = true;
    check.Message = "Profile is designed for a different Ink Set (" + r.InkSetName + "), not " +
                    InkSetNameOf(s.InkSet);
  }
  if (r.ProfileCategory != kColourProfileCategory) {
    check.Problem = true;
    check.Message = "Incorrect/Missing Profile";
  }
  check.Label8 =
      "Profile " + r.OutputCategory + Format(" (%d x %d dpi.)", r.XResolution, r.YResolution);
  check.Label9 = Format("Current %d x %d dpi.", s.XResolution, s.YResolution);
  check.Label10 = Format("Inkset P: %d  C: %d", r.InkSetNumber, s.InkSet);
  check.RadioDraft = r.OutputCategory == "DRAFT";
  check.RadioNormal = r.OutputCategory == "NORMAL";
  check.RadioHires = r.OutputCategory == "HIRES";
  return check;
}

std::vector<std::string> ProfileInfoLines(const std::string& path) {
  const TBigIniFile ini = OpenProfile(path);
  const auto value = [&ini](const char* key, const char* def) {
    return ini.ReadString(kProfileInfo, key, def);
  };
  return {
      "Desc\t" + value("Profile_Desc", "Generic"),
      "",
      "Name\t" + ExtractFileName(path),
      "Ink\t" + value("Ink_Set", "CMYK ???"),
      "\t" + value("Ink_Type", "Unknown"),
      "\t" + value("Ink_Code", "?"),
      "\t" + value("Ink_Name", "?"),
      "Media\t" + value("Media_Type", "Unknown"),
      "\t" + value("Media_Desc", "?"),
      "\t" + value("Media_Name", "?"),
      "DPI\t" + value("Res", "Normal"),
      "\t" + value("DPI", "?"),
  };
}

std::string ProfileTableFileName(const std::string& profilePath) {
  std::string name = OpenProfile(profilePath).ReadString(kLookupTables, kTableKey, "");
  if (!name.empty()) {
    if (ExtractFilePath(name).empty()) name = ExtractFilePath(profilePath) + name;
    return name;
  }
  const std::string besides = ChangeFileExt(profilePath, kTableExtension);
  return !profilePath.empty() && FileExists(besides) ? besides : std::string();
}

ProfileInfo::ProfileInfo(const SystemPaths& paths, GamutTransform& transform, InkCurves& inkCurves,
                         TProfileTableStore* tables)
    : ProfileInfo([&paths]() -> const SystemPaths& { return paths; }, transform, inkCurves,
                  tables) {}

ProfileInfo::ProfileInfo(PathsAccess paths, GamutTransform& transform, InkCurves& inkCurves,
                         TProfileTableStore* tables)
    : paths_(std::move(paths)), transform_(transform), inkCurves_(inkCurves), tables_(tables) {}

std::string ProfileInfo::CompleteProfilePath(std::string_view path) const {
  if (path.empty() || !ExtractFilePath(path).empty()) return std::string(path);
  return zezivo::CompleteProfilePath(path, paths_().HostFolder());
}

std::string ProfileInfo::FindBestProfile(const TProfileSearchInfo& target,
                                         const TUcrSettings& current) const {
  return zezivo::FindBestProfile(target, paths_().GetProfileDir(), current);
}

void ProfileInfo::ApplyProfileInfo(TProfileSettings& s, std::string_view path) const {
  const std::string full = CompleteProfilePath(path);
  const TProfileSearchInfo r = ReadProfileSearchInfo(full, s.UcrSettings);
  s.ProfilePath.assign(full);
  s.UcrSettings.X1 = r.UcrX1;
  s.UcrSettings.Y1 = r.UcrY1;
  s.UcrSettings.X2 = r.UcrX2;
  s.UcrSettings.Y2 = r.UcrY2;
  s.UcrSettings.MaxInk = r.UcrMaxInk;
  s.XResolution = r.XResolution;
  s.YResolution = r.YResolution;
  // The ink set follows the profile's ink set name; its stored number only serves the check.
  s.InkSet = InkSetNumberOfName(r.InkSetName);
  SetPrintModeByName(s, r.OutputCategory);
}

TProfileSearchInfo ProfileInfo::MatchTarget(const TProfileSettings& s) const {
  TProfileSearchInfo target = ReadProfileSearchInfo(s.ProfilePath.str(), s.UcrSettings);
  target.ProfileCategory = kColourProfileCategory;
  target.PrinterCategory = kProfilePrinterCategory;
  target.InkSetName = InkSetNameOf(s.InkSet);
  target.InkSetNumber = s.InkSet;
  target.XResolution = s.XResolution;
  target.YResolution = s.YResolution;
  return target;
}

void ProfileInfo::MakeProfileCurrent(TProfileSettings& s, std::string_view path) {
  ApplyProfileInfo(s, path);
  LoadDriverGma(path, s.Gma);
}

bool ProfileInfo::SelectMatchingProfile(TProfileSettings& s) {
  const std::string found = FindBestProfile(MatchTarget(s), s.UcrSettings);
  if (!found.empty()) {
    MakeProfileCurrent(s, found);
    return true;
  }
  // No profile at all: the empty profile becomes current, but its resolution default of
  // 1 x 1 dpi would shrink the next job to nothing, so the print mode's resolution stays.
  const int32_t x = s.XResolution, y = s.YResolution;
  MakeProfileCurrent(s, "");
  s.XResolution = x;
  s.YResolution = y;
  return false;
}

void ProfileInfo::LoadDriverGma(std::string_view path, TGmaRecord& record) {
  const std::string full = CompleteProfilePath(path);
  // A name that is no profile file reads as an empty profile: the record gets its defaults.
  transform_.ReadGmaSection(record, kDriverGmaSection, FileExists(full) ? full : std::string());
}

bool ProfileInfo::SaveDriverGma(std::string_view path, const TGmaRecord& record) {
  const std::string full = CompleteProfilePath(path);
  // Writing into a missing profile would leave a file of nothing but a GMA section in the
  // profile folder, which the catalogue would then offer as a profile.
  if (!FileExists(full)) return false;
  transform_.WriteGmaSection(record, kDriverGmaSection, full);
  return true;
}

void ProfileInfo::LoadProfile(std::string_view path, bool withTables, double gamma) {
  if (tables_ != nullptr) tables_->ClearProfileTable();
  loaded_ = false;
  const std::string full = CompleteProfilePath(path);
  // A name that is no profile file loads as an empty profile: default gamut, white and black,
  // GMA_0 defaults and identity (or gamma) curves.
  transform_.LoadProfileGamut(FileExists(full) ? full : std::string());
  inkCurves_.LoadInkCurves(OpenProfile(full), gamma);
  if (withTables && tables_ != nullptr) {
    const std::string table = ProfileTableFileName(full);
    if (!table.empty()) tables_->LoadProfileTable(table);
  }
  loaded_ = true;
}

void ProfileInfo::UnloadProfile() {
  if (tables_ != nullptr) tables_->ClearProfileTable();
  loaded_ = false;
}

}  // namespace zezivo
