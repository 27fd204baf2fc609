// Unit CIECAM97: the CIECAM97s colour appearance model (CIE 131-1998), forward and reverse.
//
// All gamut work of the driver happens in the model's correlates: lightness J (0..100) and the
// opponent coordinates a = C·cos h, b = C·sin h (chroma C, hue angle h in radians at this
// interface). Three sets of viewing conditions are kept: one for display RGB, one for CIELAB
// input (the printer side, paper white) and one for D50. They live in one `Ciecam97s` object that
// the module owns; tests build their own.
//
// XYZ at this interface are relative, with the white's Y = 1; internally they enter the model
// scaled so that the white's Y is 100, as the model is published.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zezivo {

// A colour triple (X, Y, Z), (L*, a*, b*), (J, a, b) or (R, G, B), as the context says.
using TVector3 = std::array<double, 3>;

// The three viewing-condition instances of the process.
inline constexpr int kCamDisplay = 0;  // display RGB, the monitor model
inline constexpr int kCamLab = 1;      // CIELAB input and the printer side (paper white)
inline constexpr int kCamD50 = 2;      // D50, average surround, no flare
inline constexpr int kCamInstanceCount = 3;

// Surround codes. Code 0 in a stored set means average, as do 3 and every code not listed;
// passed to SetViewing, 0 (kSurroundAuto) chooses average, dim or dark from the surround
// luminance instead.
inline constexpr int32_t kSurroundAuto = 0;
inline constexpr int32_t kSurroundDark = 1;
inline constexpr int32_t kSurroundDim = 2;
inline constexpr int32_t kSurroundAverage = 3;
inline constexpr int32_t kSurroundCutSheet = 4;

// The D50 white (X, Y, Z relative).
inline constexpr TVector3 kD50White = {0.9642, 1.0, 0.8249};

// One set of viewing conditions with the constants derived from it.
struct TCamViewing {
  // As given (the surround code is the one in effect after the automatic choice).
  int32_t SurroundCode = kSurroundAverage;
  TVector3 White = kD50White;       // adopted white W
  TVector3 FlareWhite = kD50White;  // W2, the white whose light veils the scene
  double Flare = 0.0;               // f, the proportion of flare; 0 = none
  double La = 33.0;                 // adapting luminance, cd/m²
  double Yb = 0.2;                  // background, relative luminance (never below 0.005)

  // Surround constants.
  double c = 0.69;
  double Nc = 1.0;
  double F = 1.0;

  // Derived constants.
  double Scale = 100.0;  // factor that brings the white's Y to 100
  double FlareE = 1.0;   // E = 1 / (1 + f)
  // (Yw/Yw2)·W2, scaled like the input: the veiled input E·XYZ + E·f·(Yw/Yw2)·W2 is
  // VeilWhite + E·(XYZ − VeilWhite).
  TVector3 VeilWhite{};
  double D = 0.0;                 // degree of adaptation
  double Fl = 0.0;                // luminance-level adaptation factor F_L
  double n = 0.2;                 // Yb / Yw
  double Nbb = 1.0;               // background induction factor (= Ncb)
  double Ncb = 1.0;               // chromatic induction factor
  double z = 1.0;                 // base exponent of J
  double p = 1.0;                 // blue-channel exponent Bw^0.0834
  TVector3 WhiteRgb{};            // Bradford responses of the normalised white (Rw, Gw, Bw)
  TVector3 AdaptGain{};           // D/Rw + 1 − D, D/Gw + 1 − D, D/Bw^p + 1 − D
  TVector3 WhiteResponse{};       // post-adaptation responses Ra', Ga', Ba' of the white
  double Aw = 1.0;                // achromatic response of the white
  double ChromaFactor = 1.0;      // 2.44·(1.64 − 0.29^n), the constant part of C
  double SaturationFactor = 1.0;  // 50·100·(10/13)·Nc·Ncb, the constant part of s
  double JExponent = 1.0;         // c·z
  double CExponent = 0.134;       // 0.67·n
};

// Fills a set of viewing conditions and its derived constants. A surround code of
// kSurroundAuto chooses the surround from the surround luminance relative to the luminance of
// the white (La / Yb): 0.2 and above average, above 0 dim, 0 or less dark.
TCamViewing MakeCamViewing(int32_t surroundCode, const TVector3& white, const TVector3& flareWhite,
                           double flare, double surroundLuminance, double la, double yb);

// The model on one set of conditions: XYZ (relative, white Y = 1) → J, a, b and back. Both are
// total: finite input gives finite output, never NaN.
TVector3 CamForward(const TCamViewing& viewing, const TVector3& xyz);
// CamForward of a run of colours (jab as long as xyz), each bit for bit as CamForward gives it;
// the run takes each step for many colours at once, which is several times faster.
void CamForwardRun(const TCamViewing& viewing, std::span<const TVector3> xyz,
                   std::span<TVector3> jab);
TVector3 CamReverse(const TCamViewing& viewing, const TVector3& jab);

// The three process-wide instances. On construction all three are D50, surround code 3,
// f = 0, La = 33, Yb = 0.2; the colour conversions then set up instances 0 and 1.
class Ciecam97s {
 public:
  Ciecam97s();

  // Fills the instance (0..2) and its derived constants; surroundLuminance is only used when
  // surroundCode is kSurroundAuto.
  void SetViewing(int instance, int32_t surroundCode, const TVector3& white,
                  const TVector3& flareWhite, double flare, double surroundLuminance, double la,
                  double yb);

  const TCamViewing& Viewing(int instance) const;

  TVector3 XyzToJab(int instance, const TVector3& xyz) const;
  // XyzToJab of a run of colours (CamForwardRun).
  void XyzToJabRun(int instance, std::span<const TVector3> xyz, std::span<TVector3> jab) const;
  TVector3 JabToXyz(int instance, const TVector3& jab) const;

 private:
  std::array<TCamViewing, kCamInstanceCount> viewings_;
};

}  // namespace zezivo
