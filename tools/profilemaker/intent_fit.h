// The GMA records the profile maker writes, fitted to the printer it profiles.
//
// The quick intents of the GMA editor leave every anchor's lightness and chroma parameters at 0:
// the ray toward a mid-grey focal point then cuts light saturated display colours (yellow, cyan,
// green) far inside the printer's boundary. The maker knows the printer's boundary and what its
// colours are in CIELAB, so it fits the per-hue anchor parameters instead:
//
// - Each anchor's display colour (the twelve anchor colours of the record, through the monitor
//   model) gets a target on the printer's boundary: the boundary point (at the band vertices of
//   the stored boundary, which the mapping reaches exactly) whose CIELAB chroma is the largest
//   share of the printer's largest chroma at its hue, among those whose CIELAB hue lies within
//   kMaxHueMove of the display colour's. That turns the display primaries onto the printer's
//   solids and overprints where those lie near their hue.
// - The hue shift turns the colour onto the target's hue; the lightness range ("L RANGE") and,
//   for what it cannot do, the lightness skew ("L SKEW") bring the pre-mapped lightness onto the
//   target's; the focal range ("TARGET", "LTAR SPRD") is laid round the target lightness, so the
//   colour is compressed along a level ray and, lying on the display's boundary, lands on the
//   printer's boundary at the target.
// - The parameters are fitted over all twelve anchors at once, by least squares on the values
//   the record interpolates at the display colours' own hues, with a penalty on the second
//   differences around the hue circle, so the curves have no steps.
//
// GMA_0 "Default" is the vivid record above. GMA_1 "Acurate" keeps display colours the printer
// can print where they are: identity lightness curve onto the printer's range, no chroma change,
// no hue parameters but the editor's focal range preset, knee at 0.99. GMA_2 "Saturation" is the
// vivid fit in the K Clip method (K point at the target lightness) with a chroma boost, so that
// colours move out onto the boundary. GMA_3 "Photo" is a gentler vivid: the accurate record's
// chroma scale and lightness curve from the mid-tones up, with a toe that lifts the shadows
// off the printer's black (muted colours stay near where the accurate record puts them), no chroma
// boost, a wider focal range and a knee at 0.9, with the vivid per-hue fit so that the display
// primaries keep their reach. (Turning the hue or moving the lightness only part of the way does
// not make it gentler: a light yellow left above the printer's cusp lands where the boundary has
// little chroma.)
#pragma once

#include <array>
#include <string>
#include <vector>

#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {

// How far the fit may turn a display colour's CIELAB hue, in degrees.
inline constexpr double kMaxHueMove = 7.5;

// One anchor colour of a fitted record: where it starts, what it aims at, where it lands.
struct TAnchorFit {
  TVector3 Display{};                        // J, a, b of the display colour
  TVector3 Target{};                         // the boundary point aimed at
  TVector3 Mapped{};                         // MapColour of the display colour with the record
  double DisplayHue = 0.0, TargetHue = 0.0;  // CIELAB hues, degrees
  double TargetShare = 0.0;  // target chroma / the printer's largest chroma at its hue
};

struct TIntentFit {
  std::array<TGmaRecord, 4> Records{};  // GMA_0 .. GMA_3
  std::array<std::array<TAnchorFit, kGmaAnchorCount>, 4> Anchors{};
  // The largest difference between neighbouring anchors of one hue parameter, per record:
  // the largest step of a curve in the editor's curve view.
  std::array<double, 4> LargestCurveStep{};
};

// Fits the four records to the printer: `printerGamut` and `printerBlackJ` as the driver reads
// them back from the profile, `printer` for the CIELAB of the printer's colours (media-relative:
// the paper adapted to D50) within the ink limit `maxInk`. The display is the driver's built-in
// monitor model.
// With `table` (the profile's colour table), the targets are judged by what the table's
// interpolated inks print, as a job prints them.
TIntentFit FitIntentRecords(const TGamutGrid& printerGamut, double printerBlackJ,
                            const PrinterAppearance& printer, double maxInk,
                            const TInkTable* table = nullptr);

// The largest difference between neighbouring anchors (around the hue circle) of any of the
// seven used hue parameters of a record.
double LargestCurveStep(const TGmaRecord& record);

// The largest chroma a set of colours reaches at a CIELAB hue: the edge of their a*b* hull, as the
// distance from the neutral point along the hue (0 where the hull does not surround it).
class TChromaHull {
 public:
  explicit TChromaHull(std::vector<std::array<double, 2>> ab);
  double ChromaAt(double hueDegrees) const;

 private:
  std::vector<std::array<double, 2>> hull_;
};

// Media-relative CIELAB of model XYZ: Bradford-adapted from the paper to D50.
TVector3 MediaRelativeLab(const TVector3& xyz, const TVector3& paper);

}  // namespace zezivo
