// Unit COLOR_CONVERSIONS: the colour-space conversions of the colour pipeline.
//
// Plain functions for what has no state (3 × 3 matrices, XYZ ↔ CIELAB, the lookup-table
// coordinates) and one `ColourConversions` object for what depends on the monitor model and
// the printer's paper: display RGB ↔ J, a, b with the black point moved to the neutral axis,
// J, a, b → CIELAB on the printer side, and the printer simulation of the previews. The object
// works through the appearance model's three instances (`Ciecam97s`) and sets up instances 0
// and 1 itself whenever its viewing data change.
#pragma once

#include "color/ciecam97.h"

namespace zezivo {

// 3 × 3 matrix of reals, row-major: element (row r, column c) at index 3r + c.
using TMatrix3 = std::array<double, 9>;

// ---- Matrices -------------------------------------------------------------------------------

// Inverse by cofactors; a zero determinant yields the zero matrix.
TMatrix3 MatrixInvert(const TMatrix3& m);
// m · v.
TVector3 MatrixApply(const TMatrix3& m, const TVector3& v);

// ---- CIELAB (CIE 1976, relative to a reference white, D50 unless given) ---------------------

TVector3 XyzToLab(const TVector3& xyz, const TVector3& white = kD50White);
// Each of X, Y, Z below 1e-7 becomes 0.
TVector3 LabToXyz(const TVector3& lab, const TVector3& white = kD50White);
// The part of LabToXyz that depends on L alone (Y relative to the white, and its f value), for
// many colours of one lightness; LabToXyz(lab, white) is LabToXyz(LabLightness(L), a, b, white).
struct TLabLightness {
  double ty, fy;
};
TLabLightness LabLightness(double L);
TVector3 LabToXyz(const TLabLightness& lightness, double a, double b,
                  const TVector3& white = kD50White);

// ---- Lookup-table coordinates ---------------------------------------------------------------
//
// The printer's colour tables are indexed by J, a, b: u = a/180, v = b/180, w = (J − 50)/50,
// each clamped to −1..1, and on the 65-node grid P = 32u + 32 (0..64), likewise Q and R.

inline constexpr double kTableChromaRange = 180.0;
inline constexpr int kTableNodes = 65;

// (J, a, b) → (u, v, w), clamped to −1..1.
TVector3 JabToTableCoords(const TVector3& jab);
// (u, v, w) → (J, a, b); no clamping.
TVector3 TableCoordsToJab(const TVector3& uvw);
// (J, a, b) → grid positions (P, Q, R), each 0..64 (a outermost, then b, then J).
TVector3 JabToTableGrid(const TVector3& jab);

// ---- Monitor model --------------------------------------------------------------------------

// The display: linear RGB (0..1) = (value/255)^gamma per channel; XYZ = M · linear RGB, with
// the black point added so that RGB 0 shows the monitor black and RGB 255 keeps the monitor
// white (XYZ_i = K_i + (1 − K_i/W_i) · (M · rgb)_i).
struct TMonitorModel {
  TMatrix3 RgbToXyz = {0.4124, 0.3576, 0.1805,  //
                       0.2126, 0.7152, 0.0722,  //
                       0.0193, 0.1192, 0.9505};
  TVector3 Gamma = {2.2, 2.2, 2.2};
  TVector3 Black = {0.0, 0.0, 0.0};           // XYZ of RGB 0, relative
  TVector3 DisplayWhite = {0.95, 1.0, 1.09};  // white of appearance instance 0
};

// The printer's paper white until a profile gives its own.
inline constexpr TVector3 kDefaultPrintWhite = {0.968, 1.0, 0.8867};

class ColourConversions {
 public:
  // Sets up appearance instances 0 and 1 of `cam` from the built-in defaults. `cam` must
  // outlive this object.
  explicit ColourConversions(Ciecam97s& cam);

  // Changing the viewing data re-runs the set-up (instances 0 and 1 and the black of the
  // display, J0 a0 b0).
  void SetMonitorModel(const TMonitorModel& monitor);
  // The paper white and the printer black from the profile, both XYZ on the same scale (the
  // white is divided by its Y for instance 1, the black likewise). A black of (0, 0, 0) means
  // none is known.
  void SetPrinterPoints(const TVector3& printWhite, const TVector3& printBlack);
  // The white of the CIELAB side of JabToLab / LabToJab (D50 unless changed; the printer
  // simulation bitmap makes it the paper white for a while).
  void SetReferenceWhite(const TVector3& white);
  // Sets instance 0 to the display white and instance 1 to the paper white (average surround,
  // f = 0.01, La = 80, Yb = 0.2) and recomputes the display black's J, a, b.
  void ApplyViewingSetup();

  const TMonitorModel& Monitor() const { return monitor_; }
  const TMatrix3& XyzToRgbMatrix() const { return xyzToRgb_; }
  // M · (1, 1, 1).
  const TVector3& MonitorWhite() const { return monitorWhite_; }
  const TVector3& PrintWhite() const { return printWhite_; }
  const TVector3& PrintBlack() const { return printBlack_; }
  const TVector3& ReferenceWhite() const { return referenceWhite_; }
  // J, a, b of RGB 0, 0, 0 before the neutralisation.
  const TVector3& DisplayBlackJab() const { return blackJab_; }
  const Ciecam97s& Cam() const { return cam_; }

  // Display RGB (0..255, doubles, clamped on input) ↔ XYZ (relative, monitor white Y = 1).
  TVector3 MonitorRgbToXyz(const TVector3& rgb) const;
  // Clamped to 0..255; `clipped` tells whether the colour lay outside the display's range.
  TVector3 XyzToMonitorRgb(const TVector3& xyz, bool& clipped) const;

  // Display RGB → J, a, b (instance 0), the display black's tint removed: with s = 1 −
  // (J − J0)/(100 − J0), a −= s·a0 and b −= s·b0.
  TVector3 MonitorRgbToJab(const TVector3& rgb) const;
  // The exact inverse, clamped to 0..255 (unrounded doubles).
  TVector3 JabToMonitorRgb(const TVector3& jab) const;
  TVector3 JabToMonitorRgb(const TVector3& jab, bool& clipped) const;
  // Display RGB → CIELAB relative to the monitor white (for CIELAB-encoded sheets).
  TVector3 MonitorRgbToLab(const TVector3& rgb) const;

  // The printer side: J, a, b under instance 1 ↔ CIELAB relative to the reference white.
  TVector3 JabToLab(const TVector3& jab) const;
  TVector3 LabToJab(const TVector3& lab) const;

  // Display RGB (0..255, clamped, unrounded) of the printed result of J, a, b: the colour as
  // the printer renders it under its own viewing conditions (instance 1, paper white), with no
  // XYZ component below the printer's black (components of a black of 0 set no limit), shown
  // on the monitor with the same appearance. For colours that both the printer and the monitor
  // can show, MonitorRgbToJab of the result gives back J, a, b.
  TVector3 PrinterSimulation(const TVector3& jab) const;

 private:
  TVector3 Neutralise(const TVector3& jab) const;
  TVector3 Unneutralise(const TVector3& jab) const;

  Ciecam97s& cam_;
  TMonitorModel monitor_;
  TMatrix3 xyzToRgb_{};
  TVector3 monitorWhite_{};
  TVector3 printWhite_ = kDefaultPrintWhite;
  TVector3 printBlack_{};
  TVector3 referenceWhite_ = kD50White;
  TVector3 blackJab_{};
};

}  // namespace zezivo
