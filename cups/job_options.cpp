/*
 * Turns a queue's PPD and a job's option string into the settings and file locations the filter
 * uses. Opening a TJobPpd leaves the PPD with one set of marks, the job's choices over the
 * defaults, and the later calls only read those marks and the queue keywords. Choice words become
 * numbers through the tables in ppd_names.h, and an unknown word throws instead of printing with a
 * guessed setting. ApplyToDriverData then writes the result over a driver data block that the
 * caller has filled.
 */
#include "cups/job_options.h"

#include <cups/cups.h>
#include <cups/ppd.h>

#include <cstring>
#include <iterator>
#include <stdexcept>

// The PPD functions are a driver's way to its queue's options; libcups marks them as
// deprecated for applications, which should ask the destination instead.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zezivo::cupsdriver {

namespace {

// The match is exact and case-sensitive: with kDotStyleChoices "V1" gives 3, while "v1" throws.
int32_t Lookup(const char* option, const std::string& choice, const TChoiceValue* first,
               const TChoiceValue* last) {
  for (const TChoiceValue* c = first; c != last; ++c)
    if (choice == c->keyword) return c->value;
  throw std::runtime_error(std::string("the PPD option ") + option + " has an unknown choice '" +
                           choice + "'");
}

template <std::size_t N>
int32_t Lookup(const char* option, const std::string& choice, const TChoiceValue (&table)[N]) {
  return Lookup(option, choice, std::begin(table), std::end(table));
}

int32_t Number(const char* option, const std::string& choice) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(choice, &used);
  } catch (...) {
    // std::stoi throws on text without a number or one too big for int; zero characters used then
    // fails the length check below.
    used = 0;
  }
  // The whole text must be consumed: "4x" uses 1 of 2 characters and is refused. Empty text needs
  // its own test, because there 0 used equals size 0.
  if (choice.empty() || used != choice.size())
    throw std::runtime_error(std::string("the PPD option ") + option + " has an unknown choice '" +
                             choice + "'");
  return value;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

}  // namespace

std::string WithTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // "/a//" becomes "/a/" and "/" stays as it is. Empty text would become the root folder, so
  // QueueFiles fills in its defaults before calling.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

TJobPpd::TJobPpd(const std::string& path, const std::string& jobOptions) {
  ppd_ = ppdOpenFile(path.c_str());
  if (ppd_ == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    throw std::runtime_error("cannot read the PPD " + path + ": " + ppdErrorString(status) +
                             " (line " + std::to_string(line) + ")");
  }
  // Defaults come first, since marking them afterwards would undo the job's choices.
  ppdMarkDefaults(ppd_);
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(jobOptions.c_str(), 0, &options);
  cupsMarkOptions(ppd_, count, options);
  cupsFreeOptions(count, options);
}

TJobPpd::~TJobPpd() {
  if (ppd_) ppdClose(ppd_);
}

std::string TJobPpd::Marked(const char* option) const {
  // Null covers both an option the PPD lacks and one with nothing marked, so callers see the same
  // empty text for either.
  const ppd_choice_t* c = ppdFindMarkedChoice(ppd_, option);
  return c != nullptr ? c->choice : "";
}

TJobOptions TJobPpd::Options() const {
  TJobOptions o;
  auto marked = [&](const char* option, const std::string& fallback) {
    const std::string c = Marked(option);
    return c.empty() ? fallback : c;
  };
  o.printMode = marked(kOptionPrintMode, kPrintModeManual);
  // Checked here because ApplyToDriverData skips an unknown mode silently, leaving the block's old
  // passes and dot style.
  if (o.printMode != kPrintModeManual && !FindPrintMode(o.printMode))
    throw std::runtime_error(std::string("the PPD option ") + kOptionPrintMode +
                             " has an unknown choice '" + o.printMode + "'");
  o.inkSet = Lookup(kOptionInkSet, marked(kOptionInkSet, "CMYK"), kInkSetChoices);
  // Read even under a preset mode, which later overrides it, so an unknown dot style stops those
  // jobs too.
  o.dotStyle = Lookup(kOptionDotStyle, marked(kOptionDotStyle, "N"), kDotStyleChoices);
  o.passes = Number(kOptionPasses, marked(kOptionPasses, "4"));
  o.unidirectional = marked(kOptionUnidirectional, "False") == "True";
  o.dither = Lookup(kOptionDither, marked(kOptionDither, "ErrorDiffusion"), kDitherChoices);
  o.noise = Number(kOptionNoise, marked(kOptionNoise, "5"));
  o.profile = marked(kOptionProfile, kProfileNone);
  if (o.profile != kProfileNone) {
    // The profile choice is the attribute's spec, which picks this profile's line among the
    // ZZProfilePath lines.
    ppd_attr_t* a = ppdFindAttr(ppd_, kProfilePathKeyword, o.profile.c_str());
    if (a == nullptr || a->value == nullptr || a->value[0] == '\0')
      throw std::runtime_error("the profile '" + o.profile + "' has no " + kProfilePathKeyword +
                               " in the PPD");
    o.profilePath = a->value;
  }
  return o;
}

TQueueFiles TJobPpd::QueueFiles(const std::string& queue, const std::string& defaultModule) const {
  auto keyword = [&](const char* name) -> std::string {
    ppd_attr_t* a = ppdFindAttr(ppd_, name, nullptr);
    return a != nullptr && a->value != nullptr ? a->value : "";
  };
  TQueueFiles f;
  f.module = keyword(kModuleKeyword);
  if (f.module.empty()) f.module = defaultModule;
  f.hostFolder = keyword(kHostFolderKeyword);
  // Needs the module settled first: "/usr/lib/zezivo/Zezivo_DE2_130.dev" gives "/usr/lib/zezivo/".
  f.hostFolder = WithTrailingSlash(f.hostFolder.empty() ? FolderOf(f.module) : f.hostFolder);
  f.settingsFolder = keyword(kSettingsFolderKeyword);
  if (f.settingsFolder.empty()) {
    // The queue name becomes a folder name: it must be one.
    if (queue.empty() || queue == "." || queue == ".." || queue.find('/') != std::string::npos)
      throw std::runtime_error("the queue name '" + queue + "' is no folder name");
    f.settingsFolder = std::string(kQueueSettingsRoot) + queue;
  }
  f.settingsFolder = WithTrailingSlash(f.settingsFolder);
  return f;
}

// Fields not assigned here keep the caller's values. The profile is not among them; the filter
// passes its path as a separate item.
void ApplyToDriverData(const TJobOptions& o, TDriverData& d) {
  if (o.printMode == kPrintModeManual) {
    d.PassCount = o.passes;
    d.DotStyle = o.dotStyle;
  } else if (const TPrintMode* mode = FindPrintMode(o.printMode)) {
    // The module's print modes set the passes and the dot style (the raster's own resolution
    // decides the resolution).
    d.PassCount = mode->Passes;
    d.DotStyle = mode->DotStyle;
  }
  d.InkSet = o.inkSet;
  d.Unidirectional = o.unidirectional ? 1 : 0;
  d.DitherMethod = o.dither;
  d.NoiseAmount = o.noise;
}

}  // namespace zezivo::cupsdriver
