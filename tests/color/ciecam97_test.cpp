#include "color/ciecam97.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "color/color_conversions.h"
#include "platform/core/errors.h"

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;

double HueDeg(const TVector3& jab) {
  double h = std::atan2(jab[2], jab[1]) * 180.0 / kPi;
  return h < 0.0 ? h + 360.0 : h;
}
double Chroma(const TVector3& jab) {
  return std::hypot(jab[1], jab[2]);
}

// Saturation s recovered from J and C by the published chroma formula
// C = 2.44·s^0.69·(J/100)^(0.67n)·(1.64 − 0.29^n).
double SaturationOf(const TVector3& jab, double n) {
  const double c = Chroma(jab);
  return std::pow(c / (2.44 * std::pow(jab[0] / 100.0, 0.67 * n) * (1.64 - std::pow(0.29, n))),
                  1.0 / 0.69);
}

bool Finite(const TVector3& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Largest component difference relative to the larger magnitude (at least `floor`).
double RelError(const TVector3& got, const TVector3& want, double floor) {
  const double scale =
      std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2]), floor});
  double e = 0.0;
  for (int i = 0; i < 3; ++i) e = std::max(e, std::fabs(got[i] - want[i]));
  return e / scale;
}

// A small deterministic generator (the same numbers on every platform).
class Lcg {
 public:
  explicit Lcg(uint64_t seed) : state_(seed) {}
  double Next(double lo, double hi) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return lo + (hi - lo) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }

 private:
  uint64_t state_;
};

// ---- The model written out again, step by step as CIE 131-1998 gives it (sample normalised by
// its own Y, adapted, multiplied back by Y), with the driver's flare veil in front. It shares
// nothing with the unit but the published constants.
namespace reference {

struct Surround {
  double c, nc, f;
};

TVector3 Mul(const double m[3][3], const TVector3& v) {
  return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
          m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
          m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Gauss–Jordan elimination with partial pivoting.
void Inverse(const double in[3][3], double out[3][3]) {
  double a[3][6];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) a[r][c] = c < 3 ? in[r][c] : (c - 3 == r ? 1.0 : 0.0);
  for (int col = 0; col < 3; ++col) {
    int piv = col;
    for (int r = col + 1; r < 3; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    for (int c = 0; c < 6; ++c) std::swap(a[col][c], a[piv][c]);
    const double d = a[col][col];
    for (int c = 0; c < 6; ++c) a[col][c] /= d;
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      const double k = a[r][col];
      for (int c = 0; c < 6; ++c) a[r][c] -= k * a[col][c];
    }
  }
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][c + 3];
}

double SignedPow(double x, double p) {
  return x < 0 ? -std::pow(-x, p) : std::pow(x, p);
}

double Eccentricity(double h) {
  if (h < 20.14) h += 360.0;
  if (h < 90.0) return 0.8 + (0.7 - 0.8) * (h - 20.14) / (90.0 - 20.14);
  if (h < 164.25) return 0.7 + (1.0 - 0.7) * (h - 90.0) / (164.25 - 90.0);
  if (h < 237.53) return 1.0 + (1.2 - 1.0) * (h - 164.25) / (237.53 - 164.25);
  return 1.2 + (0.8 - 1.2) * (h - 237.53) / (380.14 - 237.53);
}

// xyz and white relative (white Y any), yb relative to the white.
TVector3 Forward(TVector3 xyz, TVector3 white, TVector3 flareWhite, double flare, double la,
                 double yb, Surround s) {
  static const double mb[3][3] = {
      {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  static const double mh[3][3] = {
      {0.38971, 0.68898, -0.07868}, {-0.22981, 1.18340, 0.04641}, {0.0, 0.0, 1.0}};
  double mbInv[3][3];
  Inverse(mb, mbInv);

  // Flare veil, then the white at Y = 100.
  const double e = 1.0 / (1.0 + flare);
  for (int i = 0; i < 3; ++i)
    xyz[i] = e * xyz[i] + e * flare * (white[1] / flareWhite[1]) * flareWhite[i];
  const double k100 = 100.0 / white[1];
  for (int i = 0; i < 3; ++i) xyz[i] *= k100, white[i] *= k100;
  yb *= 100.0;

  const double y = xyz[1], yw = white[1];
  const TVector3 rgb = Mul(mb, {xyz[0] / y, 1.0, xyz[2] / y});
  const TVector3 rgbW = Mul(mb, {white[0] / yw, 1.0, white[2] / yw});
  const double d = s.f - s.f / (1.0 + 2.0 * std::pow(la, 0.25) + la * la / 300.0);
  const double p = std::pow(rgbW[2], 0.0834);
  auto adapt = [&](const TVector3& v, double yy) {
    const TVector3 c = {(d / rgbW[0] + 1.0 - d) * v[0], (d / rgbW[1] + 1.0 - d) * v[1],
                        (d / std::pow(rgbW[2], p) + 1.0 - d) * SignedPow(v[2], p)};
    return TVector3{c[0] * yy, c[1] * yy, c[2] * yy};
  };
  const double k = 1.0 / (5.0 * la + 1.0);
  const double fl = 0.2 * std::pow(k, 4) * 5.0 * la +
                    0.1 * std::pow(1.0 - std::pow(k, 4), 2) * std::pow(5.0 * la, 1.0 / 3.0);
  const double n = yb / yw;
  const double nbb = 0.725 * std::pow(1.0 / n, 0.2), ncb = nbb;
  const double z = 1.0 + std::sqrt(n);

  auto responses = [&](const TVector3& adapted) {
    const TVector3 hpe = Mul(mh, Mul(mbInv, adapted));
    TVector3 r;
    for (int i = 0; i < 3; ++i) {
      const double t = std::pow(fl * std::fabs(hpe[i]) / 100.0, 0.73);
      r[i] = (hpe[i] < 0 ? -1.0 : 1.0) * 40.0 * t / (t + 2.0) + 1.0;
    }
    return r;
  };
  const TVector3 ra = responses(adapt(rgb, y));
  const TVector3 raw = responses(adapt(rgbW, yw));

  const double a = ra[0] - 12.0 * ra[1] / 11.0 + ra[2] / 11.0;
  const double b = (ra[0] + ra[1] - 2.0 * ra[2]) / 9.0;
  double h = std::atan2(b, a) * 180.0 / kPi;
  if (h < 0) h += 360.0;
  const double ecc = Eccentricity(h);
  const double aa = (2.0 * ra[0] + ra[1] + ra[2] / 20.0 - 2.05) * nbb;
  const double aw = (2.0 * raw[0] + raw[1] + raw[2] / 20.0 - 2.05) * nbb;
  const double j = 100.0 * std::pow(aa / aw, s.c * z);
  const double sat = 50.0 * std::sqrt(a * a + b * b) * 100.0 * ecc * (10.0 / 13.0) * s.nc * ncb /
                     (ra[0] + ra[1] + 21.0 / 20.0 * ra[2]);
  const double c =
      2.44 * std::pow(sat, 0.69) * std::pow(j / 100.0, 0.67 * n) * (1.64 - std::pow(0.29, n));
  return {j, c * std::cos(h * kPi / 180.0), c * std::sin(h * kPi / 180.0)};
}

}  // namespace reference

// ---- Published worked examples ------------------------------------------------------------

// The four cases of the worked-example table in the CIE TC1-34 report on CIECAM97s (published as
// CIE 131-1998; the same cases appear in Fairchild, "Color Appearance Models"): D65 or
// illuminant A white, L_A 318.31 or 31.83 cd/m², Y_b = 20, average surround. The printed
// values checked here: case 1 h = 219.4, C = 0.47 (a near-neutral case that reacts strongly to
// the Bradford inverse). For cases 2 and 4 the saturation the published equations give,
// s = 147.00 and 180.58 (the table prints 146.98 and 180.56, a rounding of the report's own
// spreadsheet), as worked out independently in the color-space project's errata notes.
TEST(Ciecam97Published, WorkedExamplesOfTheCieReport) {
  struct Case {
    TVector3 xyz, white;
    double la;
    std::optional<double> hue, chroma, saturation;
  };
  const TVector3 d65 = {0.9505, 1.0, 1.0888};
  const TVector3 illA = {1.0985, 1.0, 0.3558};
  const std::vector<Case> cases = {
      {{0.1901, 0.2000, 0.2178}, d65, 318.31, 219.4, 0.47, std::nullopt},
      {{0.5706, 0.4306, 0.3196}, d65, 31.83, std::nullopt, std::nullopt, 147.00},
      {{0.1901, 0.2000, 0.2178}, illA, 31.83, std::nullopt, std::nullopt, 180.58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xyz[0]);
    const TCamViewing v = MakeCamViewing(kSurroundAverage, c.white, c.white, 0.0, 0.0, c.la, 0.2);
    const TVector3 jab = CamForward(v, c.xyz);
    if (c.hue) {
      EXPECT_NEAR(HueDeg(jab), *c.hue, 0.05);
    }
    if (c.chroma) {
      EXPECT_NEAR(Chroma(jab), *c.chroma, 0.005);
    }
    if (c.saturation) {
      EXPECT_NEAR(SaturationOf(jab, v.n), *c.saturation, 0.01);
    }
  }
}

// Degree of adaptation and luminance-level factor for the worked examples' conditions, worked
// out by hand from D = F − F/(1 + 2·L_A^¼ + L_A²/300) and the F_L formula.
TEST(Ciecam97Published, AdaptationConstants) {
  struct Case {
    double la;
    int32_t surround;
    double d, fl;
  };
  const std::vector<Case> cases = {
      {318.31, kSurroundAverage, 0.99712, 1.16754},  // F_L as in the CIECAM02 worked example
      {31.83, kSurroundAverage, 0.89044, 0.54192},
      {80.0, kSurroundAverage, 0.96468, 0.73681},
      {80.0, kSurroundDim, 0.86821, 0.73681},
  };
  for (const Case& c : cases) {
    const TCamViewing v = MakeCamViewing(c.surround, kD50White, kD50White, 0.0, 0.0, c.la, 0.2);
    EXPECT_NEAR(v.D, c.d, 5e-5) << c.la;
    EXPECT_NEAR(v.Fl, c.fl, 5e-5) << c.la;
    EXPECT_NEAR(v.Nbb, 0.725 * std::pow(5.0, 0.2), 1e-12);
    EXPECT_NEAR(v.z, 1.0 + std::sqrt(0.2), 1e-12);
  }
}

// ---- Agreement with the equations written out separately ----------------------------------

TEST(Ciecam97Reference, ForwardAgreesWithTheEquationsUnderEveryInstance) {
  Ciecam97s cam;
  ColourConversions conversions(cam);  // sets up instances 0 and 1 as the module does
  Lcg rng(97);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    const TCamViewing& v = cam.Viewing(instance);
    const reference::Surround s{v.c, v.Nc, v.F};
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i) {
      const TVector3 xyz = {rng.Next(0.0, 1.0), rng.Next(0.002, 1.05), rng.Next(0.0, 1.2)};
      const TVector3 want = reference::Forward(xyz, v.White, v.FlareWhite, v.Flare, v.La, v.Yb, s);
      const TVector3 got = cam.XyzToJab(instance, xyz);
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(got[k] - want[k]));
    }
    EXPECT_LT(worst, 1e-8) << "instance " << instance;
  }
}

TEST(Ciecam97Reference, OtherSurroundsAndFlareWhitesAgree) {
  struct Case {
    int32_t surround;
    TVector3 white, flareWhite;
    double flare, la, yb;
  };
  const std::vector<Case> cases = {
      {kSurroundDark, {0.9505, 1.0, 1.0888}, {0.9505, 1.0, 1.0888}, 0.0, 10.0, 0.1},
      {kSurroundDim, {1.0985, 1.0, 0.3558}, {1.0985, 1.0, 0.3558}, 0.02, 200.0, 0.3},
      {kSurroundCutSheet, {0.9642, 1.0, 0.8249}, {0.95, 1.0, 1.09}, 0.05, 60.0, 0.18},
      {kSurroundAverage, {0.9, 0.95, 1.0}, {0.95, 1.0, 1.09}, 0.01, 80.0, 0.2},  // white Y ≠ 1
  };
  Lcg rng(131);
  for (const Case& c : cases) {
    const TCamViewing v =
        MakeCamViewing(c.surround, c.white, c.flareWhite, c.flare, 0.0, c.la, c.yb);
    const reference::Surround s{v.c, v.Nc, v.F};
    for (int i = 0; i < 300; ++i) {
      const TVector3 xyz = {rng.Next(0.0, 0.9), rng.Next(0.01, 0.95), rng.Next(0.0, 1.0)};
      const TVector3 want = reference::Forward(xyz, c.white, c.flareWhite, c.flare, c.la, c.yb, s);
      const TVector3 got = CamForward(v, xyz);
      ASSERT_LT(RelError(got, want, 1.0), 1e-9) << c.surround << " sample " << i;
    }
  }
}

// ---- Viewing conditions --------------------------------------------------------------------

TEST(Ciecam97Viewing, SurroundConstantsByCode) {
  struct Case {
    int32_t code;
    double c, nc, f;
  };
  const std::vector<Case> cases = {
      {kSurroundDark, 0.525, 0.8, 0.9},
      {kSurroundDim, 0.59, 0.95, 0.9},
      {kSurroundAverage, 0.69, 1.0, 1.0},
      {kSurroundCutSheet, 0.41, 0.8, 0.9},
      {5, 0.69, 1.0, 1.0},
      {-7, 0.69, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    const TCamViewing v = MakeCamViewing(c.code, kD50White, kD50White, 0.0, 0.0, 33.0, 0.2);
    EXPECT_EQ(v.c, c.c) << c.code;
    EXPECT_EQ(v.Nc, c.nc) << c.code;
    EXPECT_EQ(v.F, c.f) << c.code;
  }
}

// Code 0 chooses the surround from the surround luminance relative to the white's luminance
// La / Yb (here 80 / 0.2 = 400 cd/m²).
TEST(Ciecam97Viewing, AutomaticSurround) {
  struct Case {
    double surroundLuminance;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {400.0, kSurroundAverage}, {80.0, kSurroundAverage}, {79.9, kSurroundDim},
      {1.0, kSurroundDim},       {0.0, kSurroundDark},     {-3.0, kSurroundDark},
  };
  for (const Case& c : cases) {
    const TCamViewing v =
        MakeCamViewing(kSurroundAuto, kD50White, kD50White, 0.0, c.surroundLuminance, 80.0, 0.2);
    EXPECT_EQ(v.SurroundCode, c.expected) << c.surroundLuminance;
    const TCamViewing same = MakeCamViewing(c.expected, kD50White, kD50White, 0.0, 0.0, 80.0, 0.2);
    EXPECT_EQ(v.c, same.c);
    EXPECT_EQ(v.D, same.D);
  }
}

TEST(Ciecam97Viewing, BackgroundIsNeverBelowTheFloor) {
  const TVector3 xyz = {0.3, 0.25, 0.4};
  const TCamViewing floor = MakeCamViewing(kSurroundAverage, kD50White, kD50White, 0, 0, 33, 0.005);
  for (double yb : {0.0, -1.0, 0.001}) {
    const TCamViewing v = MakeCamViewing(kSurroundAverage, kD50White, kD50White, 0, 0, 33, yb);
    EXPECT_EQ(v.Yb, 0.005) << yb;
    const TVector3 jab = CamForward(v, xyz);
    ASSERT_TRUE(Finite(jab));
    EXPECT_EQ(jab, CamForward(floor, xyz)) << yb;
  }
}

TEST(Ciecam97Instances, StartUpAndConversionSetUp) {
  Ciecam97s cam;
  for (int i = 0; i < kCamInstanceCount; ++i) {
    const TCamViewing& v = cam.Viewing(i);
    EXPECT_EQ(v.White, kD50White);
    EXPECT_EQ(v.FlareWhite, kD50White);
    EXPECT_EQ(v.Flare, 0.0);
    EXPECT_EQ(v.La, 33.0);
    EXPECT_EQ(v.Yb, 0.2);
    EXPECT_EQ(v.c, 0.69);
  }
  ColourConversions conversions(cam);
  const TCamViewing& display = cam.Viewing(kCamDisplay);
  EXPECT_EQ(display.White, (TVector3{0.95, 1.0, 1.09}));
  EXPECT_EQ(display.Flare, 0.01);
  EXPECT_EQ(display.La, 80.0);
  EXPECT_EQ(display.Yb, 0.2);
  const TCamViewing& lab = cam.Viewing(kCamLab);
  EXPECT_EQ(lab.White, (TVector3{0.968, 1.0, 0.8867}));
  EXPECT_EQ(lab.Flare, 0.01);
  EXPECT_EQ(lab.La, 80.0);
  const TCamViewing& d50 = cam.Viewing(kCamD50);
  EXPECT_EQ(d50.White, kD50White);
  EXPECT_EQ(d50.Flare, 0.0);
  EXPECT_EQ(d50.La, 33.0);
}

TEST(Ciecam97Instances, InstanceOutOfRangeIsAnInternalError) {
  Ciecam97s cam;
  EXPECT_THROW(cam.XyzToJab(3, {0.5, 0.5, 0.5}), ZAssertError);
  EXPECT_THROW(cam.JabToXyz(-1, {50, 0, 0}), ZAssertError);
  EXPECT_THROW(cam.SetViewing(7, 3, kD50White, kD50White, 0, 0, 33, 0.2), ZAssertError);
}

// Each instance's white is J = 100 exactly; the incomplete adaptation (D < 1) leaves it a small
// tint of a few chroma units, which is the model and stays.
TEST(Ciecam97Instances, WhiteIsLightnessHundredWithASmallResidualTint) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int i = 0; i < kCamInstanceCount; ++i) {
    const TCamViewing& v = cam.Viewing(i);
    const TVector3 jab = cam.XyzToJab(i, v.White);
    EXPECT_EQ(jab[0], 100.0) << i;
    EXPECT_GT(Chroma(jab), 0.01) << i;
    EXPECT_LT(Chroma(jab), 6.0) << i;
  }
}

// With f = 0.01 a colour of XYZ = 0 enters the model as 0.01/1.01 of the white; with a flare
// white W2 of another Y the veil is scaled by Yw/Yw2.
TEST(Ciecam97Flare, BlackEntersAsTheVeilOfTheFlareWhite) {
  struct Case {
    TVector3 white, flareWhite;
    double flare;
  };
  const std::vector<Case> cases = {
      {{0.95, 1.0, 1.09}, {0.95, 1.0, 1.09}, 0.01},
      {{0.968, 1.0, 0.8867}, {0.968, 1.0, 0.8867}, 0.01},
      {kD50White, {0.95, 1.0, 1.09}, 0.05},
      {kD50White, {1.9, 2.0, 2.18}, 0.02},  // a flare white of Y = 2 veils half as much per unit
  };
  for (const Case& c : cases) {
    const TCamViewing veiled =
        MakeCamViewing(kSurroundAverage, c.white, c.flareWhite, c.flare, 0, 80.0, 0.2);
    const TCamViewing clear = MakeCamViewing(kSurroundAverage, c.white, c.white, 0.0, 0, 80.0, 0.2);
    const double k = c.flare / (1.0 + c.flare) * c.white[1] / c.flareWhite[1];
    const TVector3 veil = {k * c.flareWhite[0], k * c.flareWhite[1], k * c.flareWhite[2]};
    EXPECT_LT(RelError(CamForward(veiled, {0, 0, 0}), CamForward(clear, veil), 1.0), 1e-12);
    if (c.flareWhite == c.white) {
      EXPECT_EQ(CamForward(veiled, c.white)[0], 100.0);
    }
  }
}

// ---- A run of colours ----------------------------------------------------------------------

// The run form must give every colour's bits exactly as the one-colour form: the tables of a job
// depend on it. Ordinary and unusual colours (black, zero and negative components, imaginary
// colours, far beyond the white) under a flared and a dim viewing, in runs longer and shorter
// than the block the run works in.
TEST(Ciecam97Run, EveryColourAsTheOneColourForm) {
  const TCamViewing viewings[] = {
      MakeCamViewing(kSurroundAverage, {0.95, 1.0, 1.09}, {0.95, 1.0, 1.09}, 0.01, 0, 80.0, 0.2),
      MakeCamViewing(kSurroundDim, kD50White, {0.95, 1.0, 1.09}, 0.05, 0, 20.0, 0.1),
  };
  std::vector<TVector3> colours = {
      {0, 0, 0},         {0.95, 1.0, 1.09}, {0, 0.5, 0},     {0.3, 0, 0},        {0, 0, 0.7},
      {-0.05, 0.1, 0.2}, {0.2, -0.01, 0.1}, {5.0, 4.0, 6.0}, {1e-9, 1e-9, 1e-9}, {0.4, 0.2, -0.3}};
  Lcg random(11);
  while (colours.size() < 1000)
    colours.push_back({random.Next(-0.1, 1.2), random.Next(-0.05, 1.1), random.Next(-0.1, 1.3)});
  for (const TCamViewing& v : viewings) {
    for (std::size_t count : {std::size_t(1), std::size_t(63), colours.size()}) {
      std::vector<TVector3> run(count);
      CamForwardRun(v, std::span<const TVector3>(colours.data(), count), run);
      for (std::size_t i = 0; i < count; ++i) {
        const TVector3 one = CamForward(v, colours[i]);
        ASSERT_EQ(std::memcmp(&one, &run[i], sizeof one), 0)
            << "colour " << i << " of " << count << ": " << colours[i][0] << ", " << colours[i][1]
            << ", " << colours[i][2];
      }
    }
  }
}

// ---- Reverse model -------------------------------------------------------------------------

// Every display colour the pipeline meets: a dense sweep of RGB triples through the default
// monitor model, under all three instances.
TEST(Ciecam97Reverse, ReturnsEveryDisplayColourUnderEveryInstance) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    double worst = 0.0;
    for (int r = 0; r <= 255; r += 5) {
      for (int g = 0; g <= 255; g += 5) {
        for (int b = 0; b <= 255; b += 5) {
          const TVector3 xyz = conversions.MonitorRgbToXyz({double(r), double(g), double(b)});
          const TVector3 back = cam.JabToXyz(instance, cam.XyzToJab(instance, xyz));
          ASSERT_TRUE(Finite(back)) << r << "," << g << "," << b;
          worst = std::max(worst, RelError(back, xyz, 1e-9));
        }
      }
    }
    EXPECT_LT(worst, 1e-6) << "instance " << instance;
  }
}

// Spectrum-locus chromaticities (CIE 1931 2°, 380–700 nm) pushed 1 % beyond the locus, away
// from the D50 white, at several luminances, and colours with slightly negative components: no
// real colour, but gamut work and rounding produce them.
TEST(Ciecam97Reverse, ReturnsColoursJustOutsideTheSpectrumLocus) {
  const std::vector<std::array<double, 2>> locus = {
      {0.1741, 0.0050}, {0.1738, 0.0049}, {0.1666, 0.0089}, {0.1440, 0.0297}, {0.1241, 0.0578},
      {0.0913, 0.1327}, {0.0454, 0.2950}, {0.0082, 0.5384}, {0.0139, 0.7502}, {0.0743, 0.8338},
      {0.1547, 0.8059}, {0.2296, 0.7543}, {0.3016, 0.6923}, {0.3731, 0.6245}, {0.4441, 0.5547},
      {0.5125, 0.4866}, {0.5752, 0.4242}, {0.6270, 0.3725}, {0.6658, 0.3340}, {0.7140, 0.2859},
      {0.7347, 0.2653}};
  const double wx = 0.3457, wy = 0.3585;
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    for (const auto& xy : locus) {
      const double x = wx + 1.01 * (xy[0] - wx);
      const double y = wy + 1.01 * (xy[1] - wy);
      for (double lum : {0.001, 0.02, 0.2, 0.6, 1.0}) {
        const TVector3 xyz = {x / y * lum, lum, (1.0 - x - y) / y * lum};
        const TVector3 jab = cam.XyzToJab(instance, xyz);
        ASSERT_TRUE(Finite(jab));
        const TVector3 back = cam.JabToXyz(instance, jab);
        ASSERT_TRUE(Finite(back));
        EXPECT_LT(RelError(back, xyz, 1e-9), 1e-6)
            << "instance " << instance << " xy " << x << "," << y << " Y " << lum;
      }
    }
    for (const TVector3& xyz : std::vector<TVector3>{
             {-0.01, 0.05, 0.3}, {0.2, 0.1, -0.005}, {-0.002, 0.01, -0.001}, {0.5, 0.3, 0.0}}) {
      const TVector3 back = cam.JabToXyz(instance, cam.XyzToJab(instance, xyz));
      ASSERT_TRUE(Finite(back));
      EXPECT_LT(RelError(back, xyz, 1e-9), 1e-6) << "instance " << instance;
    }
  }
}

TEST(Ciecam97Reverse, BlackReturnsToZero) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    const TVector3 jab = cam.XyzToJab(instance, {0, 0, 0});
    ASSERT_TRUE(Finite(jab));
    EXPECT_GT(jab[0], 0.0);  // the model puts black above J = 0
    const TVector3 back = cam.JabToXyz(instance, jab);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], 0.0, 1e-9) << instance;
  }
}

// Whatever J, a, b the gamut tools hand in (far outside any gamut, negative lightness, no
// chroma), the reverse model gives finite numbers.
TEST(Ciecam97Reverse, NeverYieldsNaN) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    for (double j : {-50.0, -1.0, 0.0, 1e-9, 0.5, 10.0, 50.0, 100.0, 140.0, 400.0}) {
      for (double a = -400.0; a <= 400.0; a += 25.0) {
        for (double b = -400.0; b <= 400.0; b += 25.0) {
          const TVector3 xyz = cam.JabToXyz(instance, {j, a, b});
          ASSERT_TRUE(Finite(xyz)) << instance << ": " << j << "," << a << "," << b;
          ASSERT_TRUE(Finite(cam.XyzToJab(instance, xyz)));
        }
      }
    }
    for (const TVector3& xyz : std::vector<TVector3>{
             {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {-1, -1, -1}, {50, 60, 70}, {0, -1e-12, 0.3}}) {
      ASSERT_TRUE(Finite(cam.XyzToJab(instance, xyz)));
    }
  }
}

// The reverse of a fixed J, a, b over every hue and a range of chroma: forward of it returns it.
TEST(Ciecam97Reverse, ForwardOfReverseReturnsTheCorrelates) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  for (int instance = 0; instance < kCamInstanceCount; ++instance) {
    for (double j : {5.0, 20.0, 50.0, 80.0, 99.0}) {
      for (double h = 0.0; h < 360.0; h += 7.5) {
        for (double c : {0.0, 1.0, 10.0, 30.0, 60.0}) {
          const TVector3 jab = {j, c * std::cos(h * kPi / 180), c * std::sin(h * kPi / 180)};
          const TVector3 again = cam.XyzToJab(instance, cam.JabToXyz(instance, jab));
          EXPECT_LT(RelError(again, jab, 1.0), 1e-7)
              << "instance " << instance << " J " << j << " h " << h << " C " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zezivo
