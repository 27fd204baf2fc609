// The names the RI2-130's PPD (cups/ri2_130.drv), its queues, the filter rastertozezivo and
// `zezivo cups-setup` share: the options and their choices, and the queue keywords that
// cups-setup writes into a queue's copy of the PPD to say where the queue's files are.
//
// A choice keyword names the value the filter writes into the driver state; the tables here
// are the only place that pairs them, and a test checks that every choice of the compiled
// PPD has its entry.
#pragma once

#include <cstdint>

namespace zezivo::cupsdriver {

inline constexpr char kPpdFileName[] = "ri2-130.ppd";
inline constexpr char kFilterName[] = "rastertozezivo";

// ---- Options of the PPD ---------------------------------------------------------------------

inline constexpr char kOptionPrintMode[] = "ZZPrintMode";
inline constexpr char kOptionInkSet[] = "ZZInkSet";
inline constexpr char kOptionDotStyle[] = "ZZDotStyle";
inline constexpr char kOptionPasses[] = "ZZPasses";
inline constexpr char kOptionUnidirectional[] = "ZZUnidirectional";
inline constexpr char kOptionDither[] = "ZZDither";
inline constexpr char kOptionNoise[] = "ZZNoise";
inline constexpr char kOptionProfile[] = "ZZProfile";

// The print-mode choice that keeps the resolution, passes and dot style chosen one by one
// (the preset modes are DRAFT, NORMAL and HIRES, the module's own mode names).
inline constexpr char kPrintModeManual[] = "Manual";
// The profile choice of the uncalibrated separation: no profile.
inline constexpr char kProfileNone[] = "None";

struct TChoiceValue {
  const char* keyword;
  int32_t value;
};

// Ink sets by their names in the module's ink-set table; the value is the ink set number.
inline constexpr TChoiceValue kInkSetChoices[] = {
    {"CMYK", 0}, {"CMYK_OrGr", 1}, {"CMYK_LCLM", 2}, {"CMYK_OrGr_LCLM", 3}, {"CMYK_LCLM_MCMM", 4},
};
inline constexpr TChoiceValue kDotStyleChoices[] = {
    {"N", 0}, {"K4", 1}, {"K5", 2}, {"V1", 3}, {"V2", 4}, {"V3", 5},
};
inline constexpr TChoiceValue kDitherChoices[] = {
    {"ErrorDiffusion", 0}, {"OrderedDither", 1}, {"FineDispersedDot", 2},
    {"ClusteredDot", 3},   {"CustomScreen", 4},  {"MultiCustomScreen", 5},
};
// ZZPasses and ZZNoise choices are the decimal numbers themselves.

// ---- Queue keywords -------------------------------------------------------------------------
//
// Written by cups-setup at the end of the queue's PPD:
//   *ZZModule: "/usr/lib/zezivo/Zezivo_DE2_130.dev"      the module the filter loads
//   *ZZHostFolder: "/usr/lib/zezivo/"                     the host folder (Profiles, Data …)
//   *ZZSettingsFolder: "/var/lib/zezivo/queues/RI2-130/"  the queue's settings folder
//   *ZZProfilePath FOGRA39L/FOGRA39L.icc: "/usr/lib/zezivo/Profiles/FOGRA39L.icc"
// A PPD without them (the packaged one, added with lpadmin -m) gets the defaults below.

inline constexpr char kModuleKeyword[] = "ZZModule";
inline constexpr char kHostFolderKeyword[] = "ZZHostFolder";
inline constexpr char kSettingsFolderKeyword[] = "ZZSettingsFolder";
inline constexpr char kProfilePathKeyword[] = "ZZProfilePath";

// The settings folder of a queue without a ZZSettingsFolder keyword: this folder + the
// queue name.
inline constexpr char kQueueSettingsRoot[] = "/var/lib/zezivo/queues/";

}  // namespace zezivo::cupsdriver
