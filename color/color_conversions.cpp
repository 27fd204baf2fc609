/*
 * Converts colours between display RGB, XYZ, CIELAB and the model's J, a, b, and maps J, a, b onto
 * lookup-table coordinates. The setters store a monitor, printer or reference description and then
 * refresh the display and Lab viewing conditions together with the J, a, b of the display's black.
 * The const conversions read that shared state, so they reflect the latest setter call. Display
 * RGB goes through linear light, the black offset, the appearance model and a neutral correction,
 * and the way back undoes these in reverse order.
 */
#include "color/color_conversions.h"

#include <algorithm>
#include <cmath>

namespace zezivo {
namespace {

// The viewing conditions of the display and of the printed page: average surround, a 1 % veil
// of flare from the white, 80 cd/m², a 20 % grey background.
constexpr double kViewFlare = 0.01;
constexpr double kViewLa = 80.0;
constexpr double kViewYb = 0.2;

// The linear and cubic parts of L* meet where the two constants multiply to about 8 (0.008856 ×
// 903.3 ≈ 7.9996).
constexpr double kLabEpsilon = 0.008856;
constexpr double kLabKappa = 903.3;

// Both branches give about 0.2069 at the threshold. Negative ratios take the straight line too.
inline double LabF(double t) {
  return t <= kLabEpsilon ? 7.787 * t + 16.0 / 116.0 : std::cbrt(t);
}

// The split at 0.206893 is LabF(0.008856), so each value returns through the branch it came from.
// An f below 16/116 yields a negative ratio.
inline double LabFInverse(double f) {
  return f > 0.206893 ? f * f * f : (f - 16.0 / 116.0) / 7.787;
}

inline double Clamp255(double v) {
  return std::clamp(v, 0.0, 255.0);
}

}  // namespace

// ---- Matrices -------------------------------------------------------------------------------

TMatrix3 MatrixInvert(const TMatrix3& m) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  // A singular matrix yields all zeros instead of a division by zero. CamReverse looks for zeros
  // in the first column to fall back to a neutral, so keep this result.
  if (det == 0.0) return TMatrix3{};
  // Cofactor (r, c) divided by the determinant, transposed.
  return {c00 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          c01 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          c02 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

TVector3 MatrixApply(const TMatrix3& m, const TVector3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// ---- CIELAB ---------------------------------------------------------------------------------

TVector3 XyzToLab(const TVector3& xyz, const TVector3& white) {
  // The white's components are divisors, so none of them may be zero.
  const double tx = xyz[0] / white[0];
  const double ty = xyz[1] / white[1];
  const double tz = xyz[2] / white[2];
  const double l = ty <= kLabEpsilon ? kLabKappa * ty : 116.0 * std::cbrt(ty) - 16.0;
  const double fy = LabF(ty);
  return {l, 500.0 * (LabF(tx) - fy), 200.0 * (fy - LabF(tz))};
}

TLabLightness LabLightness(double l) {
  double ty;
  // L* = 50 gives q = 66/116 ≈ 0.569 and ty ≈ 0.184. Below the junction near 8, L* is simply
  // proportional to Y.
  if (l >= kLabKappa * kLabEpsilon) {
    const double q = (l + 16.0) / 116.0;
    ty = q * q * q;
  } else {
    ty = l / kLabKappa;
  }
  return {ty, LabF(ty)};
}

TVector3 LabToXyz(const TLabLightness& lightness, double a, double b, const TVector3& white) {
  // Y comes straight from ty; only X and Z need the inverse, offset from fy by a and b.
  const double fy = lightness.fy;
  TVector3 xyz = {LabFInverse(fy + a / 500.0) * white[0], lightness.ty * white[1],
                  LabFInverse(fy - b / 200.0) * white[2]};
  // Strong a or b at low lightness can push X or Z negative: L* = 0, a = -50 gives an X ratio near
  // -0.013, which becomes 0 here.
  for (double& c : xyz)
    if (c < 1e-7) c = 0.0;
  return xyz;
}

TVector3 LabToXyz(const TVector3& lab, const TVector3& white) {
  return LabToXyz(LabLightness(lab[0]), lab[1], lab[2], white);
}

// ---- Lookup-table coordinates ---------------------------------------------------------------

TVector3 JabToTableCoords(const TVector3& jab) {
  // The order changes to a, b, J. Colours outside the range land on the table's edge and cannot be
  // recovered from the coordinates.
  return {std::clamp(jab[1] / kTableChromaRange, -1.0, 1.0),
          std::clamp(jab[2] / kTableChromaRange, -1.0, 1.0),
          std::clamp((jab[0] - 50.0) / 50.0, -1.0, 1.0)};
}

TVector3 TableCoordsToJab(const TVector3& uvw) {
  return {uvw[2] * 50.0 + 50.0, uvw[0] * kTableChromaRange, uvw[1] * kTableChromaRange};
}

TVector3 JabToTableGrid(const TVector3& jab) {
  const TVector3 uvw = JabToTableCoords(jab);
  // Maps -1..1 to 0..64 with neutral a and b at 32; J = 75 becomes 0.5 and then 48.
  return {uvw[0] * 32.0 + 32.0, uvw[1] * 32.0 + 32.0, uvw[2] * 32.0 + 32.0};
}

// ---- ColourConversions ----------------------------------------------------------------------

ColourConversions::ColourConversions(Ciecam97s& cam) : cam_(cam) {
  // Runs the full derivation on the initial monitor, so the inverse matrix, white and black are
  // ready before the first conversion.
  SetMonitorModel(monitor_);
}

void ColourConversions::SetMonitorModel(const TMonitorModel& monitor) {
  monitor_ = monitor;
  // The inverse and the white must be current before ApplyViewingSetup, which converts the
  // display's black through MonitorRgbToXyz.
  xyzToRgb_ = MatrixInvert(monitor_.RgbToXyz);
  monitorWhite_ = MatrixApply(monitor_.RgbToXyz, {1.0, 1.0, 1.0});
  ApplyViewingSetup();
}

void ColourConversions::SetPrinterPoints(const TVector3& printWhite, const TVector3& printBlack) {
  printWhite_ = printWhite;
  printBlack_ = printBlack;
  ApplyViewingSetup();
}

void ColourConversions::SetReferenceWhite(const TVector3& white) {
  referenceWhite_ = white;
  ApplyViewingSetup();
}

void ColourConversions::ApplyViewingSetup() {
  const TVector3& dw = monitor_.DisplayWhite;
  // Passing the white as its own flare white keeps it at J = 100. The surround luminance of 0 is
  // ignored because the surround is given explicitly.
  cam_.SetViewing(kCamDisplay, kSurroundAverage, dw, dw, kViewFlare, 0.0, kViewLa, kViewYb);
  // The model expects a white with Y = 1, so the paper white is normalised; a Y of 0 divides by 1
  // instead.
  const double py = printWhite_[1] != 0.0 ? printWhite_[1] : 1.0;
  const TVector3 pw = {printWhite_[0] / py, printWhite_[1] / py, printWhite_[2] / py};
  cam_.SetViewing(kCamLab, kSurroundAverage, pw, pw, kViewFlare, 0.0, kViewLa, kViewYb);
  // Needs the display conditions set above. It calls the model directly because MonitorRgbToJab
  // would apply Neutralise, which reads the very value computed here.
  blackJab_ = cam_.XyzToJab(kCamDisplay, MonitorRgbToXyz({0.0, 0.0, 0.0}));
}

TVector3 ColourConversions::MonitorRgbToXyz(const TVector3& rgb) const {
  TVector3 lin;
  for (int i = 0; i < 3; ++i) lin[i] = std::pow(Clamp255(rgb[i]) / 255.0, monitor_.Gamma[i]);
  TVector3 xyz = MatrixApply(monitor_.RgbToXyz, lin);
  for (int i = 0; i < 3; ++i) {
    const double w = monitorWhite_[i];
    const double k = monitor_.Black[i];
    // Maps zero light to the black k and full drive to the white w. With w = 1 and k = 0.01, 0.5
    // becomes 0.505.
    xyz[i] = k + (w != 0.0 ? (1.0 - k / w) : 1.0) * xyz[i];
  }
  return xyz;
}

TVector3 ColourConversions::XyzToMonitorRgb(const TVector3& xyz, bool& clipped) const {
  TVector3 raw;
  for (int i = 0; i < 3; ++i) {
    const double w = monitorWhite_[i];
    const double k = monitor_.Black[i];
    const double scale = w != 0.0 ? 1.0 - k / w : 1.0;
    // A black equal to the white leaves no range to divide by, so that component becomes 0.
    raw[i] = scale != 0.0 ? (xyz[i] - k) / scale : 0.0;
  }
  const TVector3 lin = MatrixApply(xyzToRgb_, raw);
  clipped = false;
  TVector3 rgb;
  for (int i = 0; i < 3; ++i) {
    // A hair of slack so that the display's own extremes do not count as clipped.
    if (!(lin[i] >= -1e-9 && lin[i] <= 1.0 + 1e-9)) clipped = true;
    // NaN has already failed the range test above and counts as clipped; here it turns into 0.
    const double l = std::clamp(std::isnan(lin[i]) ? 0.0 : lin[i], 0.0, 1.0);
    const double g = monitor_.Gamma[i] != 0.0 ? monitor_.Gamma[i] : 1.0;
    rgb[i] = Clamp255(255.0 * std::pow(l, 1.0 / g));
  }
  return rgb;
}

TVector3 ColourConversions::Neutralise(const TVector3& jab) const {
  // Removes the black's colour cast in full at the black's J, fading linearly to nothing at J =
  // 100. With j0 = 10, J = 55 removes half.
  const double j0 = blackJab_[0];
  const double range = 100.0 - j0;
  const double s = range != 0.0 ? 1.0 - (jab[0] - j0) / range : 0.0;
  return {jab[0], jab[1] - s * blackJab_[1], jab[2] - s * blackJab_[2]};
}

TVector3 ColourConversions::Unneutralise(const TVector3& jab) const {
  // J passes through Neutralise unchanged, so the same weight s is found here and the shift is
  // added back.
  const double j0 = blackJab_[0];
  const double range = 100.0 - j0;
  const double s = range != 0.0 ? 1.0 - (jab[0] - j0) / range : 0.0;
  return {jab[0], jab[1] + s * blackJab_[1], jab[2] + s * blackJab_[2]};
}

TVector3 ColourConversions::MonitorRgbToJab(const TVector3& rgb) const {
  return Neutralise(cam_.XyzToJab(kCamDisplay, MonitorRgbToXyz(rgb)));
}

TVector3 ColourConversions::JabToMonitorRgb(const TVector3& jab) const {
  bool clipped;
  return JabToMonitorRgb(jab, clipped);
}

TVector3 ColourConversions::JabToMonitorRgb(const TVector3& jab, bool& clipped) const {
  // The cast must be restored before the model runs backwards, because the model's own J, a, b
  // include it.
  return XyzToMonitorRgb(cam_.JabToXyz(kCamDisplay, Unneutralise(jab)), clipped);
}

TVector3 ColourConversions::MonitorRgbToLab(const TVector3& rgb) const {
  // Uses the white at full drive, so RGB 255, 255, 255 gives L* = 100 with a and b at zero, to
  // rounding.
  return XyzToLab(MonitorRgbToXyz(rgb), monitorWhite_);
}

TVector3 ColourConversions::JabToLab(const TVector3& jab) const {
  // The model adapts to the paper white, while L*, a*, b* are taken relative to the reference
  // white. LabToJab pairs the two the same way.
  return XyzToLab(cam_.JabToXyz(kCamLab, jab), referenceWhite_);
}

TVector3 ColourConversions::LabToJab(const TVector3& lab) const {
  return cam_.XyzToJab(kCamLab, LabToXyz(lab, referenceWhite_));
}

TVector3 ColourConversions::PrinterSimulation(const TVector3& jab) const {
  // The printed colour, relative to the paper white (the black is on the paper white's scale).
  TVector3 xyz = cam_.JabToXyz(kCamLab, jab);
  const double py = printWhite_[1] != 0.0 ? printWhite_[1] : 1.0;
  // The page cannot be darker than the printer's black in any component. A black component of
  // 0 means no limit is known (the profile has none, or it was cleared): nothing is clamped,
  // so every colour of the display comes back as itself.
  bool lifted = false;
  for (int i = 0; i < 3; ++i) {
    // Brings the black to the scale of the model's XYZ: a black of 0.01 on paper with Y = 0.8
    // limits at 0.0125.
    const double k = printBlack_[i] / py;
    if (k > 0.0 && xyz[i] < k) {
      xyz[i] = k;
      lifted = true;
    }
  }
  // Same appearance on the display: an unchanged colour keeps its J, a, b exactly.
  return JabToMonitorRgb(lifted ? cam_.XyzToJab(kCamLab, xyz) : jab);
}

}  // namespace zezivo
