#include "color/gma_intents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A gamut whose cusp is known at every hue: the surface runs straight from the white (J 100)
// to the cusp and from the cusp to the black (J 10), with cusp chroma 60 + 20 cos h and cusp
// lightness 50 + 20 sin h.
double CuspC(double h) {
  return 60.0 + 20.0 * std::cos(h);
}
double CuspJ(double h) {
  return 50.0 + 20.0 * std::sin(h);
}
constexpr double kBlackJ = 10.0;

TGamutGrid KnownGamut() {
  GamutBoundary gb;
  TGamutGrid& g = gb.PrinterGamut;
  gb.ResetGamut(g, 5.0);
  for (int i = 0; i < 720; ++i) {
    const double h = i * kPi / 360.0;
    for (int k = 0; k <= 200; ++k) {
      const double t = k / 200.0;
      const double c = CuspC(h), j = CuspJ(h);
      const double ju = 100.0 + t * (j - 100.0), jl = kBlackJ + t * (j - kBlackJ);
      AddGamutSample(g, float(ju), float(t * c * std::cos(h)), float(t * c * std::sin(h)));
      AddGamutSample(g, float(jl), float(t * c * std::cos(h)), float(t * c * std::sin(h)));
    }
  }
  for (int s = 0; s <= kGamutLast; ++s) FillGapsInColumn(s, g, 100.0, kBlackJ);
  for (int t = 0; t <= kGamutLast; ++t) FillGapsInRing(t, g);
  return g;
}

class GmaIntentsTest : public ::testing::Test {
 protected:
  TGamutGrid gamut_ = KnownGamut();
};

TEST_F(GmaIntentsTest, CuspFollowsTheLargestChromaOfTheBoundary) {
  for (int deg = 0; deg < 360; deg += 15) {
    const double h = deg * kPi / 180.0;
    const TCusp cusp = CuspAtHue(gamut_, h);
    SCOPED_TRACE(deg);
    EXPECT_NEAR(cusp.C, CuspC(h), 3.0);
    EXPECT_NEAR(cusp.J, CuspJ(h), 5.0);
  }
  const TGamutGrid empty{};
  const TCusp none = CuspAtHue(empty, 1.0);
  EXPECT_EQ(none.J, 50.0);
  EXPECT_EQ(none.C, 0.0);
}

TEST_F(GmaIntentsTest, PresetsPlaceTargetKPointAndFocalRangeFromTheCusp) {
  TGmaRecord r = DefaultGmaRecord();
  PresetTargetToCusp(r, gamut_);
  PresetKPointChroma(r, gamut_, 0.66);
  for (const THueAnchor& a : r.Anchors) {
    SCOPED_TRACE(a.name.str());
    const TCusp cusp = CuspAtHue(gamut_, a.hue);
    EXPECT_DOUBLE_EQ(50.0 + 50.0 * a.HueParams[kTarget], cusp.J);
    EXPECT_NEAR(50.0 + 50.0 * a.HueParams[kLtarSpread], 0.66 * cusp.C, 1e-9);  // K-point chroma
    EXPECT_NEAR(50.0 + 50.0 * a.HueParams[kTarget], CuspJ(a.hue), 5.0);
  }
  // "?": the focal range [lo, hi] of the Default method.
  TGmaRecord f = DefaultGmaRecord();
  PresetFocalRange(f, gamut_, kBlackJ, 0.8, 8.0);
  for (const THueAnchor& a : f.Anchors) {
    const double jc = CuspAtHue(gamut_, a.hue).J;
    const double lo = kBlackJ + 8.0, hi = kBlackJ + (jc - kBlackJ) * 0.8;
    const double centre = 50.0 + 50.0 * a.HueParams[kTarget];
    const double half = 50.0 * a.HueParams[kLtarSpread];
    EXPECT_NEAR(centre - half, lo, 1e-9);
    EXPECT_NEAR(centre + half, hi, 1e-9);
    EXPECT_NEAR(centre, (lo + hi) / 2.0, 1e-9);
    EXPECT_NEAR(a.HueParams[kLtarSpread], (hi - lo) * 0.01, 1e-12);
  }
  // A black so light that the share of the way to the cusp ends below lo: hi becomes lo.
  TGmaRecord g = DefaultGmaRecord();
  PresetFocalRange(g, gamut_, 48.0, 0.0, 8.0);
  for (const THueAnchor& a : g.Anchors) {
    EXPECT_NEAR(a.HueParams[kTarget], (56.0 - 50.0) / 50.0, 1e-12);
    EXPECT_EQ(a.HueParams[kLtarSpread], 0.0);
  }
}

TEST_F(GmaIntentsTest, QuickIntentsSetTheEditorsValues) {
  struct TCase {
    TQuickIntent intent;
    const char* section;
    const char* desc;
    int ri, method;
    double gamma, contrast, saturation, cyanShift, blueShift;
    bool focalRange, kPoint;
  } cases[] = {
      {TQuickIntent::Accurate, "GMA_1", "Acurate", 1, 0, 0.37, 0.45, 0.45, 0.0, 0.0, true, false},
      {TQuickIntent::Saturation, "GMA_2", "Saturation", 2, 1, 0.37, 0.45, 0.5, 0.4, -0.45, false,
       true},
      {TQuickIntent::Photo, "GMA_3", "Photo", 3, 0, 0.37, 0.45, 0.45, 0.37, -0.44, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.desc);
    TGmaRecord r = DefaultGmaRecord();
    r.Clipping = 0.2;  // the intents start from a reset record
    r.Anchors[4].HueParams[kCRange] = 0.7;
    ApplyQuickIntent(r, c.intent, gamut_, kBlackJ);
    EXPECT_EQ(QuickIntentSection(c.intent), c.section);
    EXPECT_EQ(r.Desc.str(), c.desc);
    EXPECT_EQ(r.RenderingIntent, c.ri);
    EXPECT_EQ(r.Method, c.method);
    EXPECT_DOUBLE_EQ(r.Gamma, c.gamma);
    EXPECT_DOUBLE_EQ(r.Contrast, c.contrast);
    EXPECT_DOUBLE_EQ(r.Saturation, c.saturation);
    EXPECT_DOUBLE_EQ(r.Clipping, 0.85);
    EXPECT_EQ(r.Anchors[4].HueParams[kCRange], 0.0);
    EXPECT_EQ(r.Anchors[7].name.str(), "Cyan");
    EXPECT_DOUBLE_EQ(r.Anchors[7].HueParams[kHueShift], c.cyanShift);
    EXPECT_DOUBLE_EQ(r.Anchors[9].HueParams[kHueShift], c.blueShift);
    EXPECT_EQ(r.Anchors[0].HueParams[kHueShift], 0.0);
    const THueAnchor& red = r.Anchors[1];
    const TCusp cusp = CuspAtHue(gamut_, red.hue);
    if (c.focalRange) {
      const double hi = kBlackJ + (cusp.J - kBlackJ) * 0.8, lo = kBlackJ + 8.0;
      EXPECT_NEAR(red.HueParams[kLtarSpread], (hi - lo) * 0.01, 1e-12);
    }
    if (c.kPoint) {
      EXPECT_NEAR(red.HueParams[kTarget], (cusp.J - 50.0) / 50.0, 1e-12);
      EXPECT_NEAR(red.HueParams[kLtarSpread], (0.66 * cusp.C - 50.0) / 50.0, 1e-12);
    }
  }
}

TEST_F(GmaIntentsTest, DefaultIntentOnlyNamesTheRecord) {
  TGmaRecord r = DefaultGmaRecord();
  r.Method = kGmaMethodKClip;
  r.Gamma = 0.9;
  r.RenderingIntent = 4;
  r.Anchors[3].HueParams[kTarget] = 0.25;
  ApplyQuickIntent(r, TQuickIntent::Default, gamut_, kBlackJ);
  EXPECT_EQ(r.Desc.str(), "Default");
  EXPECT_EQ(r.RenderingIntent, 0);
  EXPECT_EQ(r.Method, kGmaMethodKClip);
  EXPECT_EQ(r.Gamma, 0.9);
  EXPECT_EQ(r.Anchors[3].HueParams[kTarget], 0.25);
  EXPECT_EQ(QuickIntentSection(TQuickIntent::Default), "GMA_0");
}

}  // namespace
}  // namespace zezivo
