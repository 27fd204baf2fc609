// Measurement files of a CMYK output in the CGATS text form (Argyll's .ti3, the IT8.7/4 and
// ECI charts): a header of keywords, a data format naming the fields, then one line per patch.
//
// Each patch needs the four device values CMYK_C, CMYK_M, CMYK_Y, CMYK_K (0..100 %) and the
// measured colour as XYZ_X, XYZ_Y, XYZ_Z (0..100, the perfect diffuser at Y = 100) or as
// LAB_L, LAB_A, LAB_B (D50); XYZ wins when both are given. Anything the maker cannot use with
// confidence is refused with the line and the reason.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "color/ciecam97.h"

namespace zezivo {

struct TPatch {
  std::string Id;                // SAMPLE_ID (or the row number when there is none)
  std::array<double, 4> Cmyk{};  // device values as fractions 0..1: cyan, magenta, yellow, black
  TVector3 Xyz{};                // relative to the perfect diffuser (Y = 1), D50
};

struct TMeasurementSet {
  std::string FileIdentifier;   // the first line ("CTI3", "CGATS.17", ...)
  std::string Descriptor;       // DESCRIPTOR, empty when missing
  std::string Originator;       // ORIGINATOR
  std::string PrintConditions;  // PRINT_CONDITIONS
  bool FromLab = false;         // the colours came from LAB_* fields (no XYZ in the file)
  std::vector<TPatch> Patches;
};

// Parses the first data table of the text. `sourceName` prefixes every error:
// "<source>:<line>: <reason>". Throws ZInputError.
TMeasurementSet ParseCgats(std::string_view text, const std::string& sourceName);
// Reads and parses a file (ZSystemError when it cannot be read).
TMeasurementSet ReadCgatsFile(const std::string& path);

// The patches a profile can be made from: at least kMinPatches of them, a paper-white patch
// (no ink), colours that span kMinLightnessRange L* at least from the lightest patch to the
// darkest, and every full single ink darker than the paper. Measurements
// of one colour, or with the paper darker than the inks (lightness inverted), would give a
// table with no printable node: they are refused with the reason (ZInputError, prefixed by
// `sourceName`), before any of the long work.
inline constexpr std::size_t kMinPatches = 16;
inline constexpr double kMinLightnessRange = 10.0;
void CheckMeasurementSet(const TMeasurementSet& set, const std::string& sourceName = "");

}  // namespace zezivo
