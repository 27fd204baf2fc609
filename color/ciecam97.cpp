// CIECAM97s as published in CIE 131-1998 (the same equations are set out step by step in
// M. D. Fairchild, "Color Appearance Models", chapter "The CIE color appearance model (1997),
// CIECAM97s"): Bradford adaptation with the nonlinear blue channel, Hunt–Pointer–Estevez cone
// space, hyperbolic post-adaptation compression, eccentricity between the unique hues, the
// published lightness and saturation/chroma formulas.
//
// The reverse runs the same steps backwards. Two of them are not closed-form in the published
// inverse: the opponent responses come from a 3 × 3 linear system here (exact, instead of the
// published tangent formula), and the blue channel's Y-dependence is solved by Newton iteration
// on Y (the published inverse approximates it), so that reverse(forward(x)) returns x to
// rounding precision over the whole range the driver uses.
#include "color/ciecam97.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "color/color_conversions.h"
#include "platform/core/errors.h"

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Bradford cone space. Its inverse is computed exactly rather than taken from the four-decimal
// print beside it: near-neutral colours are very sensitive to it, and the published worked
// examples (CIE TC1-34 report, table of four cases) follow the exact inverse.
constexpr TMatrix3 kBradford = {0.8951,  0.2664,  -0.1614,  //
                                -0.7502, 1.7135,  0.0367,   //
                                0.0389,  -0.0685, 1.0296};
// Hunt–Pointer–Estevez.
constexpr TMatrix3 kHpe = {0.38971,  0.68898, -0.07868,  //
                           -0.22981, 1.18340, 0.04641,   //
                           0.0,      0.0,     1.0};

constexpr TMatrix3 Multiply(const TMatrix3& l, const TMatrix3& r) {
  TMatrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      m[3 * i + j] = l[3 * i] * r[j] + l[3 * i + 1] * r[3 + j] + l[3 * i + 2] * r[6 + j];
  return m;
}

constexpr TMatrix3 Invert(const TMatrix3& m) {
  const double c00 = m[4] * m[8] - m[5] * m[7];
  const double c01 = m[5] * m[6] - m[3] * m[8];
  const double c02 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
  return {c00 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
          c01 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
          c02 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
}

// Bradford responses (R·Y, G·Y, B·Y) → XYZ.
constexpr TMatrix3 kBradfordInv = Invert(kBradford);
// Adapted Bradford responses (Rc·Y, Gc·Y, Bc·Y) → Hunt–Pointer–Estevez responses, and back.
constexpr TMatrix3 kAdaptedToHpe = Multiply(kHpe, kBradfordInv);
constexpr TMatrix3 kHpeToAdapted = Invert(kAdaptedToHpe);

// Below this |Y| the blue channel's Y-dependence is held constant (only imaginary colours with
// no luminance get there).
constexpr double kMinAbsY = 1e-12;

inline TVector3 Apply(const TMatrix3& m, const TVector3& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// The steps below are shared by the model of one colour and of a run of colours (which takes
// each step for many colours before the next, so the processor overlaps the colours' library
// calls): the same operations give the same bits either way.

// The nonlinear blue channel: sign(B)·|B|^p·|Y|^(1−p) for B = Bradford B·Y, as the exponent
// p·log|B| + (1−p)·log|Y| and its sign.
inline double BlueExponent(double logAbsB, double logAbsY, double p) {
  return p * logAbsB + (1.0 - p) * logAbsY;
}
inline double BlueAbsY(double y) {
  return std::max(std::fabs(y), kMinAbsY);
}
inline double SignedBlue(double by, double power) {
  if (by == 0.0) return 0.0;
  return by < 0.0 ? -power : power;
}
inline double BlueAdapt(double by, double y, double p) {
  if (by == 0.0) return 0.0;
  return SignedBlue(by, std::exp(BlueExponent(std::log(std::fabs(by)), std::log(BlueAbsY(y)), p)));
}

// Post-adaptation compression of x = F_L·R/100 with t = |x|^0.73, symmetric about 1 for
// negative responses.
inline double CompressInput(double response, double fl) {
  return fl * response / 100.0;
}
inline double CompressPower(double x) {
  return std::pow(std::fabs(x), 0.73);
}
inline double CompressWith(double x, double t) {
  const double v = 40.0 * t / (t + 2.0);
  return x < 0.0 ? 1.0 - v : 1.0 + v;
}
inline double Compress(double response, double fl) {
  const double x = CompressInput(response, fl);
  return CompressWith(x, CompressPower(x));
}

inline double Decompress(double compressed, double fl) {
  const double y = compressed - 1.0;
  // The compressed response is bounded by 1 ± 40; a reverse input beyond that is held just
  // inside so the result stays finite.
  const double ay = std::min(std::fabs(y), 40.0 * (1.0 - 1e-12));
  const double r = 100.0 / fl * std::pow(2.0 * ay / (40.0 - ay), 1.0 / 0.73);
  return y < 0.0 ? -r : r;
}

// Eccentricity factor, linear in hue between the unique hues red 20.14°, yellow 90°,
// green 164.25°, blue 237.53° (and red again at 380.14°).
inline double Eccentricity(double hueDeg) {
  constexpr double kHue[5] = {20.14, 90.0, 164.25, 237.53, 380.14};
  constexpr double kEcc[5] = {0.8, 0.7, 1.0, 1.2, 0.8};
  double h = hueDeg;
  if (h < kHue[0]) h += 360.0;
  int i = 0;
  while (i < 3 && h >= kHue[i + 1]) ++i;
  return kEcc[i] + (kEcc[i + 1] - kEcc[i]) * (h - kHue[i]) / (kHue[i + 1] - kHue[i]);
}

inline double HueDegrees(double b, double a) {
  double h = std::atan2(b, a) * (180.0 / kPi);
  if (h < 0.0) h += 360.0;
  return h;
}

// The flare veil E·XYZ + E·f·(Yw/Yw2)·W2, written as V + E·(XYZ − V) with V = (Yw/Yw2)·W2 so
// that the white passes unchanged when W2 = W; scaled to the white's Y = 100.
inline TVector3 Veil(const TCamViewing& v, const TVector3& xyz) {
  TVector3 x;
  for (int i = 0; i < 3; ++i)
    x[i] = v.VeilWhite[i] + v.FlareE * (xyz[i] * v.Scale - v.VeilWhite[i]);
  return x;
}

inline TVector3 Unveil(const TCamViewing& v, const TVector3& x) {
  TVector3 xyz;
  for (int i = 0; i < 3; ++i)
    xyz[i] = (v.VeilWhite[i] + (x[i] - v.VeilWhite[i]) / v.FlareE) / v.Scale;
  return xyz;
}

// Scaled, flare-veiled XYZ → post-adaptation responses (Ra', Ga', Ba').
TVector3 Responses(const TCamViewing& v, const TVector3& x) {
  const TVector3 rgbY = Apply(kBradford, x);
  const TVector3 adapted = {v.AdaptGain[0] * rgbY[0], v.AdaptGain[1] * rgbY[1],
                            v.AdaptGain[2] * BlueAdapt(rgbY[2], x[1], v.p)};
  const TVector3 hpe = Apply(kAdaptedToHpe, adapted);
  return {Compress(hpe[0], v.Fl), Compress(hpe[1], v.Fl), Compress(hpe[2], v.Fl)};
}

inline double Achromatic(const TCamViewing& v, const TVector3& r) {
  return (2.0 * r[0] + r[1] + r[2] / 20.0 - 2.05) * v.Nbb;
}

// Solves sign(B)·|B|^p·|Y|^(1−p) = t with Y = y0 + beta·B for B (Newton on Y).
double SolveBlue(double t, double y0, double beta, double p) {
  if (t == 0.0) return 0.0;
  const double at = std::fabs(t);
  const double sign = t < 0.0 ? -1.0 : 1.0;
  const double inv = 1.0 / p;
  auto blueOf = [&](double y) {
    const double ay = std::max(std::fabs(y), kMinAbsY);
    return sign * std::exp(inv * (std::log(at) - (1.0 - p) * std::log(ay)));
  };
  double y = y0 + beta * t;  // the p = 1 answer
  for (int i = 0; i < 60; ++i) {
    const double b = blueOf(y);
    const double h = y - y0 - beta * b;
    const double ay = std::max(std::fabs(y), kMinAbsY);
    // dB/dY = −(1 − p)/p · B / Y while |Y| is above the floor.
    const double dbdy = std::fabs(y) > kMinAbsY ? -(1.0 - p) * inv * b / (y < 0.0 ? -ay : ay) : 0.0;
    double dh = 1.0 - beta * dbdy;
    if (!(std::fabs(dh) > 1e-3)) dh = 1.0;  // flat: fall back to a fixed-point step
    const double step = h / dh;
    y -= step;
    if (std::fabs(step) <= 1e-15 * std::max(std::fabs(y), 1e-300)) break;
  }
  return blueOf(y);
}

}  // namespace

TCamViewing MakeCamViewing(int32_t surroundCode, const TVector3& white, const TVector3& flareWhite,
                           double flare, double surroundLuminance, double la, double yb) {
  TCamViewing v;
  v.White = white;
  v.FlareWhite = flareWhite;
  v.Flare = flare;
  v.La = la;
  v.Yb = std::max(yb, 0.005);

  if (surroundCode == kSurroundAuto) {
    // The surround relative to the white, whose luminance is La / Yb for a grey-world
    // background.
    const double whiteLuminance = la / v.Yb;
    const double ratio = whiteLuminance > 0.0 ? surroundLuminance / whiteLuminance : 0.0;
    surroundCode = ratio >= 0.2 ? kSurroundAverage : (ratio > 0.0 ? kSurroundDim : kSurroundDark);
  }
  v.SurroundCode = surroundCode;
  switch (surroundCode) {
    case kSurroundDark:
      v.c = 0.525, v.Nc = 0.8, v.F = 0.9;
      break;
    case kSurroundDim:
      v.c = 0.59, v.Nc = 0.95, v.F = 0.9;
      break;
    case kSurroundCutSheet:
      v.c = 0.41, v.Nc = 0.8, v.F = 0.9;
      break;
    default:
      v.c = 0.69, v.Nc = 1.0, v.F = 1.0;
      break;
  }

  const double yw = white[1] != 0.0 ? white[1] : 1.0;
  const double yw2 = flareWhite[1] != 0.0 ? flareWhite[1] : yw;
  v.Scale = 100.0 / yw;
  v.FlareE = 1.0 / (1.0 + flare);
  for (int i = 0; i < 3; ++i) v.VeilWhite[i] = (yw / yw2) * flareWhite[i] * v.Scale;

  v.D = v.F - v.F / (1.0 + 2.0 * std::pow(la, 0.25) + la * la / 300.0);
  const double k = 1.0 / (5.0 * la + 1.0);
  const double k4 = k * k * k * k;
  v.Fl = 0.2 * k4 * (5.0 * la) + 0.1 * (1.0 - k4) * (1.0 - k4) * std::cbrt(5.0 * la);
  v.n = v.Yb;  // Yb / Yw, both relative to the white
  v.Nbb = v.Ncb = 0.725 * std::pow(1.0 / v.n, 0.2);
  v.z = 1.0 + std::sqrt(v.n);  // F_LL = 1 for every surround
  v.ChromaFactor = 2.44 * (1.64 - std::pow(0.29, v.n));
  v.SaturationFactor = 50.0 * 100.0 * (10.0 / 13.0) * v.Nc * v.Ncb;
  v.JExponent = v.c * v.z;
  v.CExponent = 0.67 * v.n;

  const TVector3 normWhite = {white[0] / yw, 1.0, white[2] / yw};
  v.WhiteRgb = Apply(kBradford, normWhite);
  v.p = std::pow(std::fabs(v.WhiteRgb[2]), 0.0834);
  v.AdaptGain = {v.D / v.WhiteRgb[0] + 1.0 - v.D, v.D / v.WhiteRgb[1] + 1.0 - v.D,
                 v.D / std::pow(std::fabs(v.WhiteRgb[2]), v.p) + 1.0 - v.D};

  // The observer adapts to the white itself. With W2 = W the veil leaves the white bit for bit
  // as it is (see Veil), so the white maps to J = 100 exactly.
  const TVector3 w = {white[0] * v.Scale, white[1] * v.Scale, white[2] * v.Scale};
  v.WhiteResponse = Responses(v, w);
  v.Aw = Achromatic(v, v.WhiteResponse);
  return v;
}

namespace {

inline double OpponentA(const TVector3& r) {
  return r[0] - 12.0 * r[1] / 11.0 + r[2] / 11.0;
}
inline double OpponentB(const TVector3& r) {
  return (r[0] + r[1] - 2.0 * r[2]) / 9.0;
}
// s of the chroma: the saturation factor, eccentricity and opponent magnitude m over
// Ra' + Ga' + 1.05·Ba'.
inline double ChromaS(const TCamViewing& v, const TVector3& r, double e, double m) {
  const double t = std::max(r[0] + r[1] + 1.05 * r[2], 1e-12);
  return v.SaturationFactor * e * m / t;
}
// J = 100·(A/Aw)^(cz) and C = 2.44·s^0.69·(J/100)^(0.67n)·(1.64 − 0.29^n), sign-symmetric in
// A; both powers of A/Aw come from one logarithm.
inline double JExponentOf(const TCamViewing& v, double logRatio) {
  return v.JExponent * logRatio;
}
inline double CExponentOf(const TCamViewing& v, double logS, double logRatio) {
  return 0.69 * logS + v.JExponent * v.CExponent * logRatio;
}
inline double LightnessOf(double power, double ratio) {
  return std::copysign(100.0 * power, ratio);
}
inline TVector3 JabOf(const TCamViewing& v, double j, double a, double b, double m, double cPower) {
  if (m == 0.0) return {j, 0.0, 0.0};
  const double c = v.ChromaFactor * cPower;
  return {j, c * a / m, c * b / m};
}

}  // namespace

TVector3 CamForward(const TCamViewing& v, const TVector3& xyz) {
  const TVector3 r = Responses(v, Veil(v, xyz));

  const double a = OpponentA(r);
  const double b = OpponentB(r);
  const double e = Eccentricity(HueDegrees(b, a));

  const double ratio = Achromatic(v, r) / v.Aw;
  const double logRatio = std::log(std::fabs(ratio));
  const double j = LightnessOf(std::exp(JExponentOf(v, logRatio)), ratio);
  const double m = std::sqrt(a * a + b * b);
  if (m == 0.0) return {j, 0.0, 0.0};

  const double s = ChromaS(v, r, e, m);
  return JabOf(v, j, a, b, m, std::exp(CExponentOf(v, std::log(s), logRatio)));
}

void CamForwardRun(const TCamViewing& v, std::span<const TVector3> xyz, std::span<TVector3> jab) {
  ZZ_ASSERT(xyz.size() == jab.size());
  constexpr std::size_t kBlock = 64;
  // One block of colours step by step; every loop's iterations are independent.
  std::array<TVector3, kBlock> rgbY, r;
  std::array<double, kBlock> y, logB, logY, blue, ratio, logRatio, jPower, a, b, m, e, s, logS,
      cPower;
  std::array<double, 3 * kBlock> x, t;
  for (std::size_t first = 0; first < xyz.size(); first += kBlock) {
    const std::size_t n = std::min(kBlock, xyz.size() - first);
    for (std::size_t i = 0; i < n; ++i) {
      const TVector3 veiled = Veil(v, xyz[first + i]);
      rgbY[i] = Apply(kBradford, veiled);
      y[i] = veiled[1];
    }
    for (std::size_t i = 0; i < n; ++i)
      logB[i] = rgbY[i][2] == 0.0 ? 0.0 : std::log(std::fabs(rgbY[i][2]));
    for (std::size_t i = 0; i < n; ++i)
      logY[i] = rgbY[i][2] == 0.0 ? 0.0 : std::log(BlueAbsY(y[i]));
    for (std::size_t i = 0; i < n; ++i)
      blue[i] = rgbY[i][2] == 0.0 ? 0.0 : std::exp(BlueExponent(logB[i], logY[i], v.p));
    for (std::size_t i = 0; i < n; ++i) {
      const TVector3 adapted = {v.AdaptGain[0] * rgbY[i][0], v.AdaptGain[1] * rgbY[i][1],
                                v.AdaptGain[2] * SignedBlue(rgbY[i][2], blue[i])};
      const TVector3 hpe = Apply(kAdaptedToHpe, adapted);
      for (int c = 0; c < 3; ++c) x[3 * i + c] = CompressInput(hpe[c], v.Fl);
    }
    for (std::size_t k = 0; k < 3 * n; ++k) t[k] = CompressPower(x[k]);
    for (std::size_t i = 0; i < n; ++i) {
      for (int c = 0; c < 3; ++c) r[i][c] = CompressWith(x[3 * i + c], t[3 * i + c]);
      a[i] = OpponentA(r[i]);
      b[i] = OpponentB(r[i]);
      ratio[i] = Achromatic(v, r[i]) / v.Aw;
      m[i] = std::sqrt(a[i] * a[i] + b[i] * b[i]);
    }
    for (std::size_t i = 0; i < n; ++i) e[i] = Eccentricity(HueDegrees(b[i], a[i]));
    for (std::size_t i = 0; i < n; ++i) logRatio[i] = std::log(std::fabs(ratio[i]));
    for (std::size_t i = 0; i < n; ++i) jPower[i] = std::exp(JExponentOf(v, logRatio[i]));
    for (std::size_t i = 0; i < n; ++i) s[i] = m[i] == 0.0 ? 1.0 : ChromaS(v, r[i], e[i], m[i]);
    for (std::size_t i = 0; i < n; ++i) logS[i] = std::log(s[i]);
    for (std::size_t i = 0; i < n; ++i) cPower[i] = std::exp(CExponentOf(v, logS[i], logRatio[i]));
    for (std::size_t i = 0; i < n; ++i)
      jab[first + i] = JabOf(v, LightnessOf(jPower[i], ratio[i]), a[i], b[i], m[i], cPower[i]);
  }
}

TVector3 CamReverse(const TCamViewing& v, const TVector3& jab) {
  const double j = jab[0];
  const double c = std::sqrt(jab[1] * jab[1] + jab[2] * jab[2]);
  const double cosH = c > 0.0 ? jab[1] / c : 1.0;
  const double sinH = c > 0.0 ? jab[2] / c : 0.0;
  const double e = Eccentricity(HueDegrees(jab[2], jab[1]));

  const double ratio = std::copysign(std::pow(std::fabs(j) / 100.0, 1.0 / v.JExponent), j);
  const double achromatic = v.Aw * ratio;

  double s = 0.0;
  const double jTerm = std::pow(std::fabs(j) / 100.0, v.CExponent);
  if (c > 0.0 && jTerm > 0.0) s = std::pow(c / (v.ChromaFactor * jTerm), 1.0 / 0.69);

  // Ra', Ga', Ba' from A and from a' = m·cos h, b' = m·sin h with m = s·T/(factor·e),
  // T = Ra' + Ga' + 1.05·Ba': three linear equations.
  const double k = s / (v.SaturationFactor * e);
  const TMatrix3 sys = {2.0,
                        1.0,
                        1.0 / 20.0,
                        1.0 - k * cosH,
                        -12.0 / 11.0 - k * cosH,
                        1.0 / 11.0 - 1.05 * k * cosH,
                        1.0 / 9.0 - k * sinH,
                        1.0 / 9.0 - k * sinH,
                        -2.0 / 9.0 - 1.05 * k * sinH};
  const double rhs = achromatic / v.Nbb + 2.05;
  TVector3 r;
  const TMatrix3 inv = MatrixInvert(sys);
  r = {inv[0] * rhs, inv[3] * rhs, inv[6] * rhs};
  if (!(std::isfinite(r[0]) && std::isfinite(r[1]) && std::isfinite(r[2])) ||
      (inv[0] == 0.0 && inv[3] == 0.0 && inv[6] == 0.0)) {
    r = {rhs / 3.05, rhs / 3.05, rhs / 3.05};  // no usable chroma: the neutral of that A
  }

  const TVector3 hpe = {Decompress(r[0], v.Fl), Decompress(r[1], v.Fl), Decompress(r[2], v.Fl)};
  const TVector3 adapted = Apply(kHpeToAdapted, hpe);
  const double ry = adapted[0] / v.AdaptGain[0];
  const double gy = adapted[1] / v.AdaptGain[1];
  const double y0 = kBradfordInv[3] * ry + kBradfordInv[4] * gy;
  const double by = SolveBlue(adapted[2] / v.AdaptGain[2], y0, kBradfordInv[5], v.p);
  const TVector3 x = Apply(kBradfordInv, {ry, gy, by});

  return Unveil(v, x);
}

Ciecam97s::Ciecam97s() {
  for (int i = 0; i < kCamInstanceCount; ++i)
    SetViewing(i, kSurroundAverage, kD50White, kD50White, 0.0, 0.0, 33.0, 0.2);
}

void Ciecam97s::SetViewing(int instance, int32_t surroundCode, const TVector3& white,
                           const TVector3& flareWhite, double flare, double surroundLuminance,
                           double la, double yb) {
  ZZ_ASSERT(instance >= 0 && instance < kCamInstanceCount);
  viewings_[instance] =
      MakeCamViewing(surroundCode, white, flareWhite, flare, surroundLuminance, la, yb);
}

const TCamViewing& Ciecam97s::Viewing(int instance) const {
  ZZ_ASSERT(instance >= 0 && instance < kCamInstanceCount);
  return viewings_[instance];
}

TVector3 Ciecam97s::XyzToJab(int instance, const TVector3& xyz) const {
  return CamForward(Viewing(instance), xyz);
}

void Ciecam97s::XyzToJabRun(int instance, std::span<const TVector3> xyz,
                            std::span<TVector3> jab) const {
  CamForwardRun(Viewing(instance), xyz, jab);
}

TVector3 Ciecam97s::JabToXyz(int instance, const TVector3& jab) const {
  return CamReverse(Viewing(instance), jab);
}

}  // namespace zezivo
