#include "color/usegment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "platform/base64/base64.h"
#include "platform/core/errors.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kSector = 2 * kPi / 21;
constexpr double kBand = kPi / 21;

double CentreHue(int s) {
  return (s + 0.5) * kSector;
}
double CentreElevation(int t) {
  return (t + 0.5) * kBand - kPi / 2;
}
double Chroma(const TJab& p) {
  return std::hypot(p.a, p.b);
}
double Chroma(const TGamutSegment& g) {
  return std::hypot(g.a, g.b);
}
TJab JabOf(const TGamutSegment& g) {
  return {g.J, g.a, g.b};
}

// Distance from the centre, in the direction `angle`, of the chord between two points at
// radius R and angles a1, a2 (plane geometry, independent of the grid code).
double ChordRadius(double R, double a1, double a2, double angle) {
  return R * std::cos((a2 - a1) / 2) / std::cos(angle - (a1 + a2) / 2);
}

// Where the ray from the origin at `angle` meets the line through p and q (2-D points).
double RayLineDistance(double px, double py, double qx, double qy, double angle) {
  const double dx = std::cos(angle), dy = std::sin(angle);
  const double ex = qx - px, ey = qy - py;
  // t*d = p + u*e  ->  solve by Cramer's rule.
  const double det = dx * (-ey) - dy * (-ex);
  return (px * (-ey) - py * (-ex)) / det;
}

// A grid whose every segment lies at radius R in its centre direction and counts as filled.
void MakeSphere(GamutBoundary& gb, TGamutGrid& grid, double R) {
  gb.ResetGamut(grid, R);
  for (auto& seg : grid.segments) seg.Hits = 1;
}

void SetPoint(TGamutSegment& seg, double J, double a, double b, int hits = 1) {
  seg.J = static_cast<float>(J);
  seg.a = static_cast<float>(a);
  seg.b = static_cast<float>(b);
  seg.Hits = hits;
}

// Puts segment (s, t) at chroma C in its centre direction (J from the elevation).
void SetOnCylinder(TGamutGrid& grid, int s, int t, double C) {
  const double h = CentreHue(s);
  SetPoint(grid.at(s, t), 50 + C * std::tan(CentreElevation(t)), C * std::cos(h), C * std::sin(h));
}

bool SamePoints(const TGamutGrid& x, const TGamutGrid& y, double tol, std::string* where) {
  for (int s = 0; s < 21; ++s) {
    for (int t = 0; t < 21; ++t) {
      const auto &p = x.at(s, t), &q = y.at(s, t);
      if (std::fabs(p.J - q.J) > tol || std::fabs(p.a - q.a) > tol || std::fabs(p.b - q.b) > tol) {
        *where = "segment " + std::to_string(s) + "," + std::to_string(t);
        return false;
      }
    }
  }
  return true;
}

// ---- Coordinates and indexing --------------------------------------------------------------

TEST(GamutCoordinates, SphereAndJabAreInverse) {
  struct Case {
    double J, a, b, hue, elevation, radius;
  };
  const Case cases[] = {
      {60, 0, 10, kPi / 2, kPi / 4, std::sqrt(200.0)},
      {50, -30, 0, kPi, 0, 30},
      {20, 0, 0, 0, -kPi / 2, 30},
      {50, 3, -4, std::atan2(-4.0, 3.0), 0, 5},
  };
  for (const Case& c : cases) {
    const TSphere sp = JabToSphere(c.J, c.a, c.b);
    EXPECT_NEAR(sp.hue, c.hue, 1e-12) << c.J << "," << c.a << "," << c.b;
    EXPECT_NEAR(sp.elevation, c.elevation, 1e-12);
    EXPECT_NEAR(sp.radius, c.radius, 1e-12);
    const TJab back = SphereToJab(sp.hue, sp.elevation, sp.radius);
    EXPECT_NEAR(back.J, c.J, 1e-12);
    EXPECT_NEAR(back.a, c.a, 1e-12);
    EXPECT_NEAR(back.b, c.b, 1e-12);
  }
}

TEST(GamutCoordinates, SegmentIndexCutsTwentyOneByTwentyOne) {
  struct Case {
    double hue, elevation;
    int s, t;
  };
  const Case cases[] = {
      {0.0, -kPi / 2, 0, 0},
      {kSector + 1e-9, 0.0, 1, 10},
      {kSector - 1e-9, 0.0, 0, 10},
      {-1e-9, 0.0, 20, 10},    // just below 0 wraps to the last sector
      {kPi, kPi / 2, 10, 20},  // the top elevation is capped at band 20
      {2 * kPi, 0.0, 20, 10},  // a full turn is capped at sector 20
      {-kPi / 2, -kPi / 2 + kBand * 3.5, 15, 3},
  };
  for (const Case& c : cases) {
    int s = -1, t = -1;
    SegmentIndex(c.hue, c.elevation, s, t);
    EXPECT_EQ(s, c.s) << "hue " << c.hue;
    EXPECT_EQ(t, c.t) << "elevation " << c.elevation;
  }
}

// ---- Reset, samples and constraint ---------------------------------------------------------

TEST(GamutGrid, StartsAtRadiusZeroAndResetMovesPrinterBlack) {
  GamutBoundary gb;
  EXPECT_EQ(gb.PrinterBlackJ, 50.0f);
  EXPECT_EQ(gb.SourceBlackJ(), 0.0f);
  EXPECT_EQ(gb.MappedSourceBlackJ, 0.0f);
  EXPECT_EQ(gb.SourceGamut().at(3, 4).radius, 0.0f);

  // Resetting any grid sets the printer's black lightness.
  gb.ResetGamut(gb.SourceGamut(), 5);
  EXPECT_EQ(gb.PrinterBlackJ, 45.0f);
  for (int s = 0; s < 21; ++s) {
    for (int t = 0; t < 21; ++t) {
      const TGamutSegment& g = gb.SourceGamut().at(s, t);
      const TJab c = SphereToJab(CentreHue(s), CentreElevation(t), 5);
      EXPECT_FLOAT_EQ(g.hue, static_cast<float>(CentreHue(s)));
      EXPECT_FLOAT_EQ(g.elevation, static_cast<float>(CentreElevation(t)));
      EXPECT_EQ(g.radius, 5.0f);
      EXPECT_NEAR(g.J, c.J, 1e-5);
      EXPECT_NEAR(g.a, c.a, 1e-5);
      EXPECT_NEAR(g.b, c.b, 1e-5);
      EXPECT_EQ(g.Hits, 0);
    }
  }
}

TEST(GamutGrid, SamplesKeepTheFarthestColourOfTheirSegment) {
  GamutBoundary gb;
  TGamutGrid& g = gb.SourceGamut();
  gb.ResetGamut(g, 5);
  const TGamutGrid before = g;

  // Neutral samples never enter.
  AddGamutSample(g, 80, 0.3f, 0.3f);
  AddGamutSample(g, 10, -0.2f, 0.4f);
  EXPECT_EQ(std::memcmp(&before, &g, sizeof g), 0);

  // A sample at hue 0.05 rad, elevation 0: segment (0, 10).
  AddGamutSample(g, 50, static_cast<float>(30 * std::cos(0.05)),
                 static_cast<float>(30 * std::sin(0.05)));
  const TGamutSegment& seg = g.at(0, 10);
  EXPECT_EQ(seg.Hits, 1);
  EXPECT_NEAR(seg.radius, 30, 1e-5);
  EXPECT_NEAR(seg.hue, 0.05, 1e-6);
  EXPECT_NEAR(seg.elevation, 0, 1e-6);

  // A nearer sample in the same segment changes nothing; a farther one replaces it.
  AddGamutSample(g, 50, 20, 0.5f);
  EXPECT_EQ(seg.Hits, 1);
  EXPECT_NEAR(seg.radius, 30, 1e-5);
  AddGamutSample(g, 51, 40, 1);
  EXPECT_EQ(seg.Hits, 2);
  EXPECT_FLOAT_EQ(seg.J, 51);
  EXPECT_FLOAT_EQ(seg.a, 40);
  EXPECT_FLOAT_EQ(seg.b, 1);

  // A sample at the same distance does not replace the first (both exactly radius 11, both in
  // segment (18, 6)).
  AddGamutSample(g, 44, 6, -7);
  AddGamutSample(g, 44, 7, -6);
  EXPECT_EQ(g.at(18, 6).Hits, 1);
  EXPECT_EQ(g.at(18, 6).a, 6.0f);
  EXPECT_EQ(g.at(18, 6).radius, 11.0f);

  // b slightly negative goes to the last sector, stored with its negative hue.
  AddGamutSample(g, 50, 30, -0.01f);
  EXPECT_EQ(g.at(20, 10).Hits, 1);
  EXPECT_LT(g.at(20, 10).hue, 0);
  // A hue just above one sector width goes to sector 1.
  AddGamutSample(g, 50, static_cast<float>(30 * std::cos(kSector + 1e-4)),
                 static_cast<float>(30 * std::sin(kSector + 1e-4)));
  EXPECT_EQ(g.at(1, 10).Hits, 1);
}

TEST(GamutGrid, ConstrainMovesAPointIntoItsOwnCell) {
  struct Case {
    const char* name;
    int s, t;
    double hue, elevation, radius;         // where the point is put
    double wantHue, wantElev, wantRadius;  // where it must end up
  };
  const Case cases[] = {
      {"inside stays", 3, 10, CentreHue(3), 0.01, 20, CentreHue(3), 0.01, 20},
      {"hue beyond the cell", 0, 10, 3 * kSector, 0.0, 20, kSector, 0.0, 20},
      {"hue before the cell", 5, 10, 1.0, 0.0, 20, 5 * kSector, 0.0, 20},
      {"last sector, hue just past 0", 20, 10, 0.01, 0.0, 20, 2 * kPi, 0.0, 20},
      {"first sector, hue just below 0", 0, 10, -0.01, 0.0, 20, 0.0, 0.0, 20},
      {"hue half a turn away, below", 15, 10, 1.5, 0.0, 20, 16 * kSector, 0.0, 20},
      {"hue half a turn away, above", 3, 10, 4.2, 0.0, 20, 4 * kSector, 0.0, 20},
      {"elevation above the band", 4, 2, CentreHue(4), 0.5, 20, CentreHue(4), 3 * kBand - kPi / 2,
       20},
      {"elevation below the band", 4, 15, CentreHue(4), -0.5, 20, CentreHue(4),
       15 * kBand - kPi / 2, 20},
      {"radius at least 0.5", 7, 11, CentreHue(7), CentreElevation(11), 0.1, CentreHue(7),
       CentreElevation(11), 0.5},
  };
  for (const Case& c : cases) {
    TGamutGrid grid;
    TGamutSegment& seg = grid.at(c.s, c.t);
    const TJab p = SphereToJab(c.hue, c.elevation, c.radius);
    SetPoint(seg, p.J, p.a, p.b);
    seg.hue = 9;  // polar fields are left as they are
    ConstrainSegment(c.s, c.t, grid);
    const TJab want = SphereToJab(c.wantHue, c.wantElev, c.wantRadius);
    EXPECT_NEAR(seg.J, want.J, 1e-4) << c.name;
    EXPECT_NEAR(seg.a, want.a, 1e-4) << c.name;
    EXPECT_NEAR(seg.b, want.b, 1e-4) << c.name;
    EXPECT_EQ(seg.hue, 9.0f) << c.name;
  }
  // A band outside the grid is ignored rather than indexing past it.
  TGamutGrid grid;
  const TGamutGrid before = grid;
  ConstrainSegment(0, -1, grid);
  ConstrainSegment(20, 21, grid);
  EXPECT_EQ(std::memcmp(&before, &grid, sizeof grid), 0);
}

// ---- Gap filling -----------------------------------------------------------------------------

TEST(GamutGapFilling, ColumnFillsRunsUpToFiveAndUsesWhiteAndBlack) {
  GamutBoundary gb;
  TGamutGrid& g = gb.SourceGamut();
  gb.ResetGamut(g, 5);
  const int s = 4;
  const double C = 20;
  // Filled bands 2, 8 and 15, all on the cylinder of chroma 20 around the J axis.
  for (int t : {2, 8, 15}) SetOnCylinder(g, s, t, C);
  const double topJ = 100, blackJ = 10;
  FillGapsInColumn(s, g, topJ, blackJ);

  const double h = CentreHue(s);
  for (int t = 0; t < 21; ++t) {
    const TGamutSegment& seg = g.at(s, t);
    const double e = CentreElevation(t);
    if (t >= 9 && t <= 14) {  // a run of six stays empty
      EXPECT_EQ(seg.Hits, 0) << "band " << t;
      continue;
    }
    EXPECT_EQ(seg.Hits, 1) << "band " << t;
    // Expected distance along the band's centre direction, from plane geometry in the hue
    // plane (x = chroma, y = J - 50).
    double r;
    const double y2 = C * std::tan(CentreElevation(2));
    const double y15 = C * std::tan(CentreElevation(15));
    if (t <= 1) {
      r = RayLineDistance(0, blackJ - 50, C, y2, e);  // black point below band 0
    } else if (t <= 8) {
      r = C / std::cos(e);  // between bands 2 and 8: on the cylinder
    } else {
      r = RayLineDistance(C, y15, 0, topJ - 50, e);  // white point above band 20
    }
    if (t == 2 || t == 8 || t == 15) r = C / std::cos(e);
    const TJab want = SphereToJab(h, e, r);
    EXPECT_NEAR(seg.J, want.J, 2e-4) << "band " << t;
    EXPECT_NEAR(seg.a, want.a, 2e-4) << "band " << t;
    EXPECT_NEAR(seg.b, want.b, 2e-4) << "band " << t;
  }
  // Other sectors are untouched.
  EXPECT_EQ(g.at(5, 3).Hits, 0);
}

TEST(GamutGapFilling, RingFillsAroundTheHueCircle) {
  GamutBoundary gb;
  TGamutGrid& g = gb.SourceGamut();
  gb.ResetGamut(g, 5);
  const int t = 10;
  const double C = 30;
  // Filled sectors 0, 6, 13 and 16; the points sit at J 51 / 49 alternately.
  const int filled[] = {0, 6, 13, 16};
  for (int i = 0; i < 4; ++i) {
    const double h = CentreHue(filled[i]);
    SetPoint(g.at(filled[i], t), i % 2 ? 49 : 51, C * std::cos(h), C * std::sin(h));
  }
  FillGapsInRing(t, g);

  struct Run {
    int from, to, lo, hi;  // empty run [from, to] between filled lo and hi (hi may wrap)
  };
  const Run runs[] = {{1, 5, 0, 6}, {14, 15, 13, 16}, {17, 20, 16, 21}};
  for (int s = 7; s <= 12; ++s) EXPECT_EQ(g.at(s, t).Hits, 0) << "sector " << s;
  for (const Run& run : runs) {
    const TGamutSegment& lo = g.at(run.lo, t);
    const TGamutSegment& hi = g.at(run.hi % 21, t);
    const double hLo = CentreHue(run.lo), hHi = CentreHue(run.hi);
    for (int s = run.from; s <= run.to; ++s) {
      const TGamutSegment& seg = g.at(s, t);
      EXPECT_EQ(seg.Hits, 1) << "sector " << s;
      const double h = CentreHue(s);
      const double r = ChordRadius(C, hLo, hHi, h);
      // J varies linearly along the chord from the lower to the upper neighbour.
      const double tau = std::hypot(r * std::cos(h) - lo.a, r * std::sin(h) - lo.b) /
                         std::hypot(hi.a - lo.a, hi.b - lo.b);
      const double wantJ = lo.J + (hi.J - lo.J) * tau;
      EXPECT_NEAR(Chroma(seg), r, 2e-4) << "sector " << s;
      EXPECT_NEAR(std::atan2(seg.b, seg.a), std::remainder(h, 2 * kPi), 1e-5) << "sector " << s;
      EXPECT_NEAR(seg.J, wantJ, 2e-4) << "sector " << s;
    }
  }
}

// ---- Smoothing -------------------------------------------------------------------------------

TEST(GamutSmoothing, TurnAngleIsPositiveAtConvexPointsAndNegativeAtDents) {
  const TJab ref{1000, 0, 0};
  // Three points on a circle around the J axis (counter-clockwise), then the middle pulled in.
  const auto at = [](double h, double C) { return TJab{50, C * std::cos(h), C * std::sin(h)}; };
  const double convex = TurnAngle(at(0, 30), at(0.3, 30), at(0.6, 30), ref);
  const double dent = TurnAngle(at(0, 30), at(0.3, 10), at(0.6, 30), ref);
  EXPECT_GT(convex, 0);
  EXPECT_NEAR(convex, 0.3, 1e-9);  // the turn of a regular polygon is its step angle
  EXPECT_LT(dent, 0);
  // Coincident points: no division by zero; the zero dot product gives a right angle.
  EXPECT_DOUBLE_EQ(TurnAngle(at(0, 30), at(0, 30), at(0, 30), ref), kPi / 2);
}

TEST(GamutSmoothing, RingFlattensOnlyDentsAndSettles) {
  GamutBoundary gb;
  TGamutGrid& g = gb.PrinterGamut;
  MakeSphere(gb, g, 30);
  const TGamutGrid sphere = g;
  // A convex ring is left alone with tolerance 0.
  EXPECT_FALSE(SmoothRing(10, g, 0.0));
  std::string where;
  EXPECT_TRUE(SamePoints(g, sphere, 1e-5, &where)) << where;

  // One dent at sector 7: it is moved onto the chord of its neighbours.
  const double h7 = CentreHue(7);
  SetPoint(g.at(7, 10), 50, 10 * std::cos(h7), 10 * std::sin(h7));
  EXPECT_TRUE(SmoothRing(10, g, 0.0));
  EXPECT_NEAR(Chroma(g.at(7, 10)), 30 * std::cos(kSector), 1e-4);
  EXPECT_NEAR(std::atan2(g.at(7, 10).b, g.at(7, 10).a), h7, 1e-5);
  EXPECT_NEAR(Chroma(g.at(6, 10)), 30, 1e-4);
  EXPECT_NEAR(Chroma(g.at(8, 10)), 30, 1e-4);

  // Repeating until nothing changes (as the editor does) ends: a point already on its chord
  // does not count as a change.
  int passes = 0;
  while (SmoothRing(10, g, 0.0) && passes < 10) ++passes;
  EXPECT_LT(passes, 3);
  // A tolerance above the ring's own turning angle flattens convex points too, until the
  // remaining corners turn by more than it; the loop still ends.
  passes = 0;
  while (SmoothRing(10, g, 0.5) && passes < 1000) ++passes;
  EXPECT_LT(passes, 1000);
  int corners = 0;
  for (int s = 0; s < 21; ++s) {
    const double turn = TurnAngle(JabOf(g.at((s + 20) % 21, 10)), JabOf(g.at(s, 10)),
                                  JabOf(g.at((s + 1) % 21, 10)), TJab{1000, 0, 0});
    if (turn >= 0.5) ++corners;
    EXPECT_GT(turn, -1e-3) << "sector " << s;  // no dent left
  }
  EXPECT_GE(corners, 3);
}

TEST(GamutSmoothing, ColumnFlattensADentAlongElevation) {
  GamutBoundary gb;
  TGamutGrid& g = gb.PrinterGamut;
  // A sphere from black (J 0) to white (J 100): convex along elevation, white and black
  // included. (A smaller sphere would make its top and bottom band dents toward white/black.)
  MakeSphere(gb, g, 50);
  gb.PrinterBlackJ = 0;
  const TGamutGrid sphere = g;
  EXPECT_FALSE(gb.SmoothColumn(3, g, 0.0));
  std::string where;
  EXPECT_TRUE(SamePoints(g, sphere, 1e-5, &where)) << where;

  const TJab dent = SphereToJab(CentreHue(3), CentreElevation(12), 20);
  SetPoint(g.at(3, 12), dent.J, dent.a, dent.b);
  EXPECT_TRUE(gb.SmoothColumn(3, g, 0.0));
  const TGamutSegment& seg = g.at(3, 12);
  const TSphere sp = JabToSphere(seg.J, seg.a, seg.b);
  EXPECT_NEAR(sp.radius, 50 * std::cos(kBand), 1e-4);
  EXPECT_NEAR(sp.elevation, CentreElevation(12), 1e-5);
  EXPECT_NEAR(sp.hue, CentreHue(3), 1e-5);
  // Other sectors are not touched.
  EXPECT_NEAR(JabToSphere(g.at(4, 12).J, g.at(4, 12).a, g.at(4, 12).b).radius, 50, 1e-4);
}

// ---- Boundary queries ------------------------------------------------------------------------

TEST(GamutQueries, BoundaryPointAtRowFollowsTheChordsOfABand) {
  GamutBoundary gb;
  MakeSphere(gb, gb.PrinterGamut, 30);
  const int t = 10;  // elevation 0: the band is a polygon of radius 30 in the plane J = 50
  struct Case {
    double hue, wantChroma;
  };
  const Case cases[] = {
      {CentreHue(5), 30},  // on a vertex
      {CentreHue(5) + 0.1, ChordRadius(30, CentreHue(5), CentreHue(6), CentreHue(5) + 0.1)},
      {CentreHue(5) - 0.1, ChordRadius(30, CentreHue(4), CentreHue(5), CentreHue(5) - 0.1)},
      {0.05, ChordRadius(30, CentreHue(20) - 2 * kPi, CentreHue(0), 0.05)},  // across 0
      {-0.05, ChordRadius(30, CentreHue(20) - 2 * kPi, CentreHue(0), -0.05)},
  };
  for (const Case& c : cases) {
    const TJab p = BoundaryPointAtRow(t, gb.PrinterGamut, c.hue);
    EXPECT_NEAR(Chroma(p), c.wantChroma, 1e-4) << "hue " << c.hue;
    EXPECT_NEAR(-p.a * std::sin(c.hue) + p.b * std::cos(c.hue), 0, 1e-4) << "hue " << c.hue;
    EXPECT_GT(p.a * std::cos(c.hue) + p.b * std::sin(c.hue), 0) << "right half-plane";
    EXPECT_NEAR(p.J, 50, 1e-4);
  }
}

TEST(GamutQueries, MaxChromaAtHueLeavesOutTopAndBottomBands) {
  GamutBoundary gb;
  MakeSphere(gb, gb.PrinterGamut, 30);
  const double h = CentreHue(2);
  EXPECT_NEAR(gb.MaxChromaAtHue(h), 30, 1e-4);
  // Huge chroma in bands 0 and 20 is ignored; band 19 counts.
  for (int s = 0; s < 21; ++s) {
    for (int t : {0, 20}) {
      SetPoint(gb.PrinterGamut.at(s, t), 50, 100 * std::cos(CentreHue(s)),
               100 * std::sin(CentreHue(s)));
    }
  }
  EXPECT_NEAR(gb.MaxChromaAtHue(h), 30, 1e-4);
  SetPoint(gb.PrinterGamut.at(2, 19), 90, 45 * std::cos(h), 45 * std::sin(h));
  EXPECT_NEAR(gb.MaxChromaAtHue(h), 45, 1e-4);
}

TEST(GamutQueries, BoundaryDistanceOnRay) {
  GamutBoundary gb;
  MakeSphere(gb, gb.PrinterGamut, 30);
  const TGamutGrid& g = gb.PrinterGamut;
  const double blackJ = 20;
  struct Case {
    const char* name;
    double J, a, b, focalJ, want;
  };
  const double h = CentreHue(8);
  const auto colour = [&](double e, double r) { return SphereToJab(h, e, r); };
  const TJab vertex = colour(CentreElevation(14), 30);
  const TJab between = colour(CentreElevation(9) + 0.05, 12);
  const Case cases[] = {
      {"neutral above the focus", 80, 1, 0, 40, 60},
      {"neutral at the focus", 40.1, 0.5, 0.5, 40, 0},
      {"neutral just below the focus", 39.86, 0, 1, 40, 0},
      {"neutral below the focus", 30, 0, 0, 40, 20},
      {"through a vertex from the centre", vertex.J, vertex.a, vertex.b, 50, 30},
      {"between two band vertices", between.J, between.a, between.b, 50,
       ChordRadius(30, CentreElevation(9), CentreElevation(10), CentreElevation(9) + 0.05)},
      {"to a vertex from a lower focus", vertex.J, vertex.a, vertex.b, 35,
       std::hypot(Chroma(vertex), vertex.J - 35)},
  };
  for (const Case& c : cases) {
    const TSphere sp = JabToSphere(c.J, c.a, c.b);
    EXPECT_NEAR(BoundaryDistanceOnRay(g, sp.hue, sp.elevation, sp.radius, c.focalJ, blackJ), c.want,
                2e-4)
        << c.name;
  }
}

TEST(GamutQueries, BoundaryRadiusAt) {
  GamutBoundary gb;
  MakeSphere(gb, gb.PrinterGamut, 30);
  gb.PrinterBlackJ = 12;
  const TGamutGrid& g = gb.PrinterGamut;
  const double h = CentreHue(11);
  struct Case {
    const char* name;
    double elevation, radius, want;
  };
  const Case cases[] = {
      {"band centre", CentreElevation(6), 20, 30},
      {"between bands", CentreElevation(6) + 0.06, 20,
       ChordRadius(30, CentreElevation(6), CentreElevation(7), CentreElevation(6) + 0.06)},
      {"below a band centre", CentreElevation(13) - 0.04, 20,
       ChordRadius(30, CentreElevation(12), CentreElevation(13), CentreElevation(13) - 0.04)},
      {"nearly vertical, up", 1.5, 10, 50},
      {"nearly vertical, down", -1.5, 10, 38},  // |PrinterBlackJ - 50|
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(gb.BoundaryRadiusAt(g, h, c.elevation, c.radius, 20), c.want, 2e-4) << c.name;
  }
}

// ---- Stored forms --------------------------------------------------------------------------

// A grid with distinct, irregular points: an ellipsoid stretched along a and squeezed in J.
void MakeEllipsoid(GamutBoundary& gb, TGamutGrid& g) {
  gb.ResetGamut(g, 1);
  for (int s = 0; s < 21; ++s) {
    for (int t = 0; t < 21; ++t) {
      const double h = CentreHue(s) + 0.03 * std::sin(7.0 * t);
      const double e = CentreElevation(t) + 0.02 * std::cos(5.0 * s);
      const double r = 20 + 15 * std::fabs(std::cos(h)) + 5 * std::cos(e) + 0.37 * s - 0.11 * t;
      const TJab p = SphereToJab(h, e, r);
      SetPoint(g.at(s, t), p.J, p.a, p.b, 1 + s);
    }
  }
}

TEST(GamutStream, BinaryLayoutAndRoundTrip) {
  GamutBoundary gb;
  MakeEllipsoid(gb, gb.PrinterGamut);
  TGamutHeader header;
  header.BlackJ = 17.25f;
  header.Grid = &gb.PrinterGamut;
  std::vector<uint8_t> stream;
  WriteGamutStream(header, stream);
  ASSERT_EQ(stream.size(), 5312u);

  int32_t ints[5];
  float black;
  std::memcpy(ints, stream.data(), 20);
  std::memcpy(&black, stream.data() + 8, 4);
  EXPECT_EQ(ints[0], 20);
  EXPECT_EQ(ints[1], 20);
  EXPECT_EQ(black, 17.25f);
  EXPECT_EQ(ints[3], 0);
  EXPECT_EQ(ints[4], 0);
  // Segment (s, t) at 20 + 12 * (21 s + t): polar values recomputed from J, a, b.
  const int s = 5, t = 17;
  float polar[3];
  std::memcpy(polar, stream.data() + 20 + 12 * (21 * s + t), 12);
  const TGamutSegment& seg = gb.PrinterGamut.at(s, t);
  const TSphere sp = JabToSphere(seg.J, seg.a, seg.b);
  EXPECT_FLOAT_EQ(polar[0], static_cast<float>(sp.hue));
  EXPECT_FLOAT_EQ(polar[1], static_cast<float>(sp.elevation));
  EXPECT_FLOAT_EQ(polar[2], static_cast<float>(sp.radius));

  // Reading gives every segment back after constraint, marked filled; the header's grid
  // pointer stays the reader's own.
  TGamutGrid expected = gb.PrinterGamut;
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) ConstrainSegment(i, j, expected);
  TGamutGrid target;
  TGamutHeader in;
  in.Grid = &target;
  ReadGamutStream(in, stream);
  EXPECT_EQ(in.Grid, &target);
  EXPECT_EQ(in.BlackJ, 17.25f);
  std::string where;
  EXPECT_TRUE(SamePoints(target, expected, 2e-5, &where)) << where;
  EXPECT_EQ(target.at(2, 3).Hits, 1);
  EXPECT_FLOAT_EQ(target.at(s, t).radius, polar[2]);

  // Writing again gives the same bytes (the read grid is already constrained).
  std::vector<uint8_t> again;
  TGamutHeader out = in;
  WriteGamutStream(out, again);
  std::vector<uint8_t> twice;
  WriteGamutStream(out, twice);
  EXPECT_EQ(again, twice);
}

TEST(GamutStream, IniFormHas119LinesAndLoadsBack) {
  test::TempDir dir;
  const std::string file = dir.file("profile.icc");
  GamutBoundary gb;
  MakeEllipsoid(gb, gb.PrinterGamut);
  TGamutHeader header;
  header.BlackJ = 8.5f;
  header.Grid = &gb.PrinterGamut;
  SaveGamutToIni(file, header);

  const TBigIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("GBD", "COUNT", 0), 119);
  for (int i = 0; i < 118; ++i) EXPECT_EQ(ini.ReadString("GBD", std::to_string(i), "").size(), 60u);
  EXPECT_EQ(ini.ReadString("GBD", "118", "").size(), 4u);
  EXPECT_FALSE(ini.ValueExists("GBD", "119"));

  TGamutGrid expected = gb.PrinterGamut;
  for (int i = 0; i < 21; ++i)
    for (int j = 0; j < 21; ++j) ConstrainSegment(i, j, expected);
  GamutBoundary other;
  TGamutHeader in;
  in.Grid = &other.PrinterGamut;
  other.LoadGamutFromIni(file, in);
  EXPECT_EQ(in.BlackJ, 8.5f);
  std::string where;
  EXPECT_TRUE(SamePoints(other.PrinterGamut, expected, 2e-5, &where)) << where;

  // A longer earlier description leaves lines behind that are not read.
  TBigIniFile longer(file);
  longer.WriteInteger("GBD", "COUNT", 119);
  longer.WriteString("GBD", "119", "garbage!");
  GamutBoundary third;
  TGamutHeader in3;
  in3.Grid = &third.PrinterGamut;
  third.LoadGamutFromIni(longer, in3);
  EXPECT_TRUE(SamePoints(third.PrinterGamut, expected, 2e-5, &where)) << where;
}

// A profile INI with a valid GBD section, changed by `damage`.
std::string DamagedProfile(const std::function<void(TBigIniFile&, std::vector<uint8_t>&)>& damage) {
  GamutBoundary gb;
  MakeEllipsoid(gb, gb.PrinterGamut);
  TGamutHeader header;
  header.BlackJ = 8.5f;
  header.Grid = &gb.PrinterGamut;
  std::vector<uint8_t> stream;
  WriteGamutStream(header, stream);
  TBigIniFile ini = TBigIniFile::FromText("");
  damage(ini, stream);
  if (!ini.SectionExists("GBD")) {
    const auto lines = EncodeBase64Lines(stream.data(), stream.size(), 45);
    ini.WriteInteger("GBD", "COUNT", static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
      ini.WriteString("GBD", std::to_string(i), lines[i]);
  }
  return ini.Text();
}

TEST(GamutStream, DamagedDescriptionsAreRefusedAndKeepTheSphere) {
  using Damage = std::function<void(TBigIniFile&, std::vector<uint8_t>&)>;
  const auto rewrite = [](TBigIniFile& ini, std::vector<uint8_t>& stream, auto edit) {
    auto lines = EncodeBase64Lines(stream.data(), stream.size(), 45);
    edit(lines);
    ini.WriteInteger("GBD", "COUNT", static_cast<int>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i)
      ini.WriteString("GBD", std::to_string(i), lines[i]);
  };
  struct Case {
    const char* name;
    Damage damage;
  };
  const Case cases[] = {
      {"header starts with 21", [](TBigIniFile&, std::vector<uint8_t>& s) { s[0] = 21; }},
      {"bad Base64 character",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         rewrite(ini, s, [](std::vector<std::string>& l) { l[40][7] = '*'; });
       }},
      {"COUNT one line short",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         rewrite(ini, s, [](std::vector<std::string>&) {});
         ini.WriteInteger("GBD", "COUNT", 118);
       }},
      {"a line missing in the middle",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         rewrite(ini, s, [](std::vector<std::string>&) {});
         ini.DeleteKey("GBD", "50");
       }},
      {"last line cut",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         rewrite(ini, s, [](std::vector<std::string>& l) { l.back().resize(3); });
       }},
      {"stream of the wrong size",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         s.resize(5300);
         rewrite(ini, s, [](std::vector<std::string>&) {});
       }},
      {"a value that is not a number",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float nan = std::nanf("");
         std::memcpy(s.data() + 20 + 12 * 200 + 8, &nan, 4);
       }},
      // A stream longer than one grid: a line of 5 000 characters in the middle of the GBD.
      {"a line far too long",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         rewrite(ini, s, [](std::vector<std::string>& l) { l[60] += std::string(4940, 'A'); });
       }},
      {"a stream with a group too many",
       [&](TBigIniFile& ini, std::vector<uint8_t>& s) {
         s.resize(s.size() + 3, 0);
         rewrite(ini, s, [](std::vector<std::string>&) {});
       }},
      // Finite but absurd values: no colour lies that far out, and no direction is that angle.
      {"an absurd radius",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float far = 1.35e34f;
         std::memcpy(s.data() + 20 + 12 * 200 + 8, &far, 4);
       }},
      {"a negative radius",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float r = -3.0f;
         std::memcpy(s.data() + 20 + 12 * 17 + 8, &r, 4);
       }},
      {"an absurd hue",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float h = 4.0e9f;
         std::memcpy(s.data() + 20 + 12 * 33, &h, 4);
       }},
      {"an elevation beyond the pole",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float e = 2.0f;
         std::memcpy(s.data() + 20 + 12 * 5 + 4, &e, 4);
       }},
      {"an absurd black lightness",
       [](TBigIniFile&, std::vector<uint8_t>& s) {
         const float j = -1.0e20f;
         std::memcpy(s.data() + 8, &j, 4);
       }},
  };
  for (const Case& c : cases) {
    const TBigIniFile ini = TBigIniFile::FromText(DamagedProfile(c.damage));
    GamutBoundary gb;
    TGamutHeader header;
    header.BlackJ = 3;
    header.Grid = &gb.PrinterGamut;
    try {
      gb.LoadGamutFromIni(ini, header);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const ZInputError& e) {
      EXPECT_STREQ(e.what(), "GAMUT NVAL WRONG SIZE (Drivers\\Gamut\\usegment, line 629)")
          << c.name;
    }
    EXPECT_EQ(header.BlackJ, 50.0f) << c.name;
    for (const TGamutSegment& seg : gb.PrinterGamut.segments) {
      ASSERT_EQ(seg.radius, 5.0f) << c.name;
      ASSERT_NEAR(JabToSphere(seg.J, seg.a, seg.b).radius, 5, 1e-5) << c.name;
    }
  }
}

TEST(GamutStream, ProfileWithoutDescriptionGivesTheRadiusFiveSphere) {
  const char* texts[] = {"", "[GBD]\r\nCOUNT=0\r\n", "[GBD]\r\nCOUNT=3\r\n0=\r\n",
                         "[GBD]\r\nCOUNT=-4\r\n"};
  for (const char* text : texts) {
    GamutBoundary gb;
    MakeSphere(gb, gb.PrinterGamut, 30);
    TGamutHeader header;
    header.BlackJ = 3;
    header.Grid = &gb.PrinterGamut;
    gb.LoadGamutFromIni(TBigIniFile::FromText(text), header);
    EXPECT_EQ(header.BlackJ, 50.0f) << text;
    for (const TGamutSegment& seg : gb.PrinterGamut.segments) {
      ASSERT_EQ(seg.radius, 5.0f) << text;
      ASSERT_EQ(seg.Hits, 0) << text;
    }
  }
}

// ---- The source gamut ----------------------------------------------------------------------

// A linear display model: J from the sum of the channels, a and b from their differences.
TJab LinearModel(int r, int g, int b) {
  return {15 + 80 * (r + g + b) / 765.0, 60 * (r - g) / 255.0, 45 * (g + r - 2 * b) / 510.0};
}

TEST(GamutSourceBuild, EachSegmentHoldsItsFarthestCubeSample) {
  GamutBoundary gb;
  gb.BuildRgbGamut(LinearModel);
  EXPECT_EQ(gb.SourceBlackJ(), 15.0f);
  EXPECT_EQ(gb.PrinterBlackJ, 45.0f);

  // Independently: the farthest sample of every segment over the six cube faces.
  std::vector<double> best(441, -1);
  for (int i = 0; i <= 64; ++i) {
    for (int j = 0; j <= 64; ++j) {
      const int p = i * 255 / 64, q = j * 255 / 64;
      const int triples[6][3] = {{p, q, 0},   {p, q, 255}, {p, 0, q},
                                 {p, 255, q}, {0, p, q},   {255, p, q}};
      for (const auto& rgb : triples) {
        const TJab c = LinearModel(rgb[0], rgb[1], rgb[2]);
        const float J = static_cast<float>(c.J), a = static_cast<float>(c.a),
                    b = static_cast<float>(c.b);
        if (static_cast<double>(a) * a + static_cast<double>(b) * b < 0.25) continue;
        const TSphere sp = JabToSphere(J, a, b);
        int s, t;
        SegmentIndex(sp.hue, sp.elevation, s, t);
        best[s * 21 + t] = std::max(best[s * 21 + t], sp.radius);
      }
    }
  }
  int sampled = 0;
  for (int k = 0; k < 441; ++k) {
    const TGamutSegment& seg = gb.SourceGamut().segments[k];
    if (best[k] > 5) {
      ++sampled;
      EXPECT_NEAR(seg.radius, best[k], 1e-4) << "segment " << k;
      EXPECT_NEAR(JabToSphere(seg.J, seg.a, seg.b).radius, best[k], 1e-4) << "segment " << k;
    }
  }
  EXPECT_GT(sampled, 300);

  // The same input builds the same grid, byte for byte.
  GamutBoundary again;
  again.BuildRgbGamut(LinearModel);
  EXPECT_EQ(std::memcmp(&again.SourceGamut(), &gb.SourceGamut(), sizeof gb.SourceGamut()), 0);
}

TEST(GamutSourceBuild, MonitorModelFillsEverySegment) {
  Ciecam97s cam;
  ColourConversions conv(cam);
  GamutBoundary gb;
  gb.BuildRgbGamut(conv);
  EXPECT_FLOAT_EQ(gb.SourceBlackJ(), static_cast<float>(conv.MonitorRgbToJab({0, 0, 0})[0]));
  int empty = 0;
  for (const TGamutSegment& seg : gb.SourceGamut().segments) empty += seg.Hits == 0;
  EXPECT_EQ(empty, 0);
  // The display's red primary lies on (or just inside) the boundary in its direction.
  const TVector3 red = conv.MonitorRgbToJab({255, 0, 0});
  const TSphere sp = JabToSphere(red[0], red[1], red[2]);
  const double r = gb.BoundaryRadiusAt(gb.SourceGamut(), sp.hue, sp.elevation, sp.radius, 0);
  EXPECT_NEAR(r, sp.radius, 0.05 * sp.radius);
}

// The samples worked out on several threads give the grid of one thread, byte for byte, and
// that of the same model passed as a function.
TEST(GamutSourceBuild, SameGridForEveryThreadCount) {
  Ciecam97s cam;
  ColourConversions conv(cam);
  GamutBoundary asFunction;
  asFunction.BuildRgbGamut([&conv](int r, int g, int b) {
    const TVector3 v = conv.MonitorRgbToJab({double(r), double(g), double(b)});
    return TJab{v[0], v[1], v[2]};
  });
  for (int threads : {1, 2, 7, 16}) {
    SCOPED_TRACE(threads);
    GamutBoundary gb;
    gb.BuildRgbGamut(conv, threads);
    EXPECT_EQ(std::memcmp(&gb.SourceGamut(), &asFunction.SourceGamut(), sizeof gb.SourceGamut()),
              0);
    EXPECT_EQ(gb.SourceBlackJ(), asFunction.SourceBlackJ());
    EXPECT_EQ(gb.PrinterBlackJ, asFunction.PrinterBlackJ);
  }
}

// A build on first use gives the grid and black of the build at start-up, whichever use comes
// first and from however many threads; it sets the printer black at once as the build does,
// and never undoes what was set after it was scheduled.
TEST(GamutSourceBuild, OnFirstUseTheSameAsAtStartUp) {
  Ciecam97s cam;
  ColourConversions conv(cam);
  GamutBoundary now;
  now.BuildRgbGamut(conv, 4);
  struct Case {
    const char* name;
    std::function<void(GamutBoundary&)> firstUse;
  };
  const Case cases[] = {
      {"the grid", [](GamutBoundary& gb) { (void)std::as_const(gb).SourceGamut().segments[0]; }},
      {"the black", [](GamutBoundary& gb) { (void)std::as_const(gb).SourceBlackJ(); }},
      {"the grid to change", [](GamutBoundary& gb) { (void)gb.SourceGamut(); }},
      {"eight threads at once",
       [](GamutBoundary& gb) {
         std::vector<std::thread> users;
         for (int i = 0; i < 8; ++i)
           users.emplace_back([&gb, i] {
             if (i % 2)
               (void)std::as_const(gb).SourceBlackJ();
             else
               (void)std::as_const(gb).SourceGamut().segments[std::size_t(i)];
           });
         for (std::thread& t : users) t.join();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GamutBoundary gb;
    gb.BuildRgbGamutOnFirstUse(conv, 4);
    EXPECT_EQ(gb.PrinterBlackJ, now.PrinterBlackJ);
    gb.PrinterBlackJ = 61.5f;  // a profile's black, loaded before the source is used
    c.firstUse(gb);
    EXPECT_EQ(std::memcmp(&gb.SourceGamut(), &now.SourceGamut(), sizeof now.SourceGamut()), 0);
    EXPECT_EQ(gb.SourceBlackJ(), now.SourceBlackJ());
    EXPECT_EQ(gb.PrinterBlackJ, 61.5f);
  }
  // A value written through the first use stays: the build comes before it.
  GamutBoundary edited;
  edited.BuildRgbGamutOnFirstUse(conv, 4);
  edited.SourceBlackJ() = 7.0f;
  EXPECT_EQ(edited.SourceBlackJ(), 7.0f);
  EXPECT_EQ(std::memcmp(&edited.SourceGamut(), &now.SourceGamut(), sizeof now.SourceGamut()), 0);
  // A build at once after one was scheduled replaces it.
  GamutBoundary rebuilt;
  rebuilt.BuildRgbGamutOnFirstUse(conv, 4);
  rebuilt.BuildRgbGamut(LinearModel);
  GamutBoundary linear;
  linear.BuildRgbGamut(LinearModel);
  EXPECT_EQ(std::memcmp(&rebuilt.SourceGamut(), &linear.SourceGamut(), sizeof linear.SourceGamut()),
            0);
  EXPECT_EQ(rebuilt.SourceBlackJ(), linear.SourceBlackJ());
}

}  // namespace
}  // namespace zezivo
