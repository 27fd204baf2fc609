// The profile report: one picture of a printer profile, the view a colour manager takes of it.
//
// It shows the printer's gamut against the display's in a*b* slices at five lightnesses (the
// printer's part in the colours it prints, the display's outline over it), the twelve anchor
// colours of the profile's GMA_0 as arrows from the display colour to where the mapping puts it,
// the ink output curves and the black generation with labelled axes, and, with the measurements
// the profile was made from, the histogram of the round trip (each measured colour through the
// profile's table, the inks it gives predicted by a model fitted to the measurements) in
// CIEDE2000, with the check of the gamut boundary against that model. The same figures go into
// an HTML page with the picture embedded.
//
// All coordinates are those of the appearance space the driver maps in (J, a, b).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"
#include "tools/profilemaker/delta_e.h"
#include "tools/profilemaker/printer_gamut.h"

namespace zezivo {

inline constexpr int kReportWidth = 1800;
inline constexpr int kReportHeight = 1100;
// Lightnesses of the a*b* slices.
inline constexpr std::array<double, 5> kReportSliceJ = {20.0, 35.0, 50.0, 65.0, 80.0};

// One anchor colour of a record: the display colour and where the record's mapping puts it.
struct TReportAnchor {
  std::string Name;
  std::array<int, 3> Rgb{};
  TVector3 Display{};
  TVector3 Mapped{};
};

// What the measurements say about the profile.
struct TReportMeasurements {
  std::string Path;
  std::vector<double> RoundTrip;  // CIEDE2000 of every patch
  TErrorStats RoundTripStats;
  TErrorStats FitStats;  // the model against the patches
  TGamutCheck GamutCheck;
};

class ProfileReport {
 public:
  // Loads the profile's colour data as a job does (gamut boundary, paper and black, the GMA
  // records, ink curves and black generation, UCR settings and table) and, when a measurement
  // file is given, fits a model to it for the round trip and the boundary check. Throws
  // ZInputError for a profile or measurement file it cannot use.
  explicit ProfileReport(const std::string& profilePath, const std::string& measurementPath = "",
                         int threads = 0);

  const std::string& Description() const { return description_; }
  // The anchors of GMA_0 .. GMA_3 (records the profile lacks are left out).
  const std::vector<std::pair<std::string, std::array<TReportAnchor, kGmaAnchorCount>>>& Records()
      const {
    return records_;
  }
  const std::optional<TReportMeasurements>& Measurements() const { return measurements_; }
  // Largest chroma of the printer's and of the display's boundary at lightness J and hue h.
  double PrinterChroma(double J, double hue) const;
  double DisplayChroma(double J, double hue) const;

  // The picture, kReportWidth × kReportHeight, 24 bits.
  TBitmap Draw() const;
  // The page: the figures as tables and the picture, given as PNG file bytes, embedded.
  std::string Html(const std::string& pngBytes) const;

 private:
  void DrawSlice(TCanvas& canvas, const TRect& box, double J) const;
  void DrawAnchors(TCanvas& canvas, const TRect& box) const;
  void DrawInkCurves(TCanvas& canvas, const TRect& box) const;
  void DrawBlackGeneration(TCanvas& canvas, const TRect& box) const;
  void DrawHistogram(TCanvas& canvas, const TRect& box) const;
  void DrawFigures(TCanvas& canvas, const TRect& box) const;

  std::string profilePath_, description_;
  Ciecam97s cam_;
  ColourConversions conversions_{cam_};
  GamutBoundary boundary_;
  GamutTransform transform_{boundary_, &conversions_};
  InkCurves curves_;
  TProfileTable table_;
  std::vector<std::pair<std::string, std::array<TReportAnchor, kGmaAnchorCount>>> records_;
  std::optional<TReportMeasurements> measurements_;
};

}  // namespace zezivo
