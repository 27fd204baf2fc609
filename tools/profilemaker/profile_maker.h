// The profile maker: one measurement set in, one complete profile of the driver out — the
// profile INI (".icc") with every section the driver reads and the compiled colour table
// (".LUT") beside it.
#pragma once

#include <functional>
#include <string>

#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/delta_e.h"
#include "tools/profilemaker/printer_model.h"
#include "tools/profilemaker/profile_files.h"
#include "tools/profilemaker/surface_fit.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {

struct TMakeProfileOptions {
  std::string OutputPath;        // the profile INI; the table goes beside it with extension ".LUT"
  std::string Description;       // "Profile_Desc"; empty = the file's DESCRIPTOR, else its name
  std::string SourceName;        // the measurement file's name, recorded in the profile
  int Threads = 0;               // 0 = as many as the machine has
  int RoundTripSamples = 20000;  // model colours drawn for the round-trip figures
  // Told the name of each stage as it begins (the work takes seconds), when set.
  std::function<void(const char* stage)> Stage;
};

struct TProfileReport {
  std::string IccPath;
  std::string LutPath;
  int Patches = 0;
  double YuleNielsenN = 1.0;
  double MaxInkPercent = 0.0;
  TErrorStats Fit;               // model against the measurements
  TErrorStats RoundTripPatches;  // measured colour → table → model
  TErrorStats RoundTripModel;    // model colour (random inks) → table → model
  int InGamutNodes = 0;
  TSmoothness Smoothness;     // of the in-gamut nodes
  TSurfaceFitReport Surface;  // the table's interpolation at the gamut surface
  TVector3 PaperWhite{};      // (X/Y, 1, Z/Y) of the paper
  TVector3 BlackPoint{};      // darkest patch, on the paper's scale (paper Y = 1)
  double BlackJ = 0.0;        // J of the black point, stored with the gamut boundary
  TBlackGeneration BlackGeneration;
};

// Checks the texts and the measurements (CheckMeasurementSet) first, then fits, inverts and
// writes the profile and its table as a pair (CommitProfileFiles: a failure or a kill while
// they are written leaves the old pair). Throws ZInputError for measurements it cannot use or
// a text with a line break, ZSystemError when a file cannot be written.
TProfileReport MakeProfile(const TMeasurementSet& set, const TMakeProfileOptions& options);

}  // namespace zezivo
