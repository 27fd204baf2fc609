// The ray walk with bounds leaves out the bands that lie clearly to one side of the ray and keeps
// what it learnt about a grid's sectors between calls. Its answers, checked per query or as
// refreshed for a run, must stay exactly those of the plain walk over every band (built here
// from BoundaryPointAtRow), also after the grid is changed in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "color/usegment.h"

namespace zezivo {
namespace {

// Every band's boundary point, white and black as the ends, each edge's crossing with the ray.
double PlainWalk(const TGamutGrid& grid, double hue, double C, double J, double focalJ,
                 double blackJ) {
  if (C <= 1.5) {
    if (J - focalJ < -0.15) return std::fabs(blackJ - focalJ);
    if (J - focalJ <= 0.15) return 0.0;
    return std::fabs(100.0 - focalJ);
  }
  // The ray's direction: cosine and sine of atan2(J - focalJ, C).
  const double d = std::sqrt((J - focalJ) * (J - focalJ) + C * C);
  const double cp = C / d, sp = (J - focalJ) / d;
  constexpr int kVertices = kGamutSteps + 2;
  double chroma[kVertices], lightness[kVertices];
  chroma[0] = 0.0;
  lightness[0] = 100.0;
  for (int t = kGamutLast; t >= 0; --t) {
    const TJab b = BoundaryPointAtRow(t, grid, hue);
    chroma[kGamutLast + 1 - t] = std::sqrt(b.a * b.a + b.b * b.b);
    lightness[kGamutLast + 1 - t] = b.J;
  }
  chroma[kVertices - 1] = 0.0;
  lightness[kVertices - 1] = blackJ;
  double along[kVertices], across[kVertices];
  for (int i = 0; i < kVertices; ++i) {
    along[i] = chroma[i] * cp + (lightness[i] - focalJ) * sp;
    across[i] = -chroma[i] * sp + (lightness[i] - focalJ) * cp;
  }
  double best = -1.0;
  for (int i = 0; i + 1 < kVertices; ++i) {
    const double a1 = across[i], a2 = across[i + 1];
    const bool last = i + 2 == kVertices;
    double candidate;
    if (!last && std::fabs(a1) < 0.1) {
      candidate = along[i];
    } else if (!last && std::fabs(a2) < 0.1) {
      candidate = along[i + 1];
    } else if ((a1 < 0 && a2 > 0) || (a1 > 0 && a2 < 0)) {
      candidate = along[i] - a1 * (along[i + 1] - along[i]) / (a2 - a1);
    } else {
      continue;
    }
    best = std::max(best, candidate);
  }
  return best;
}

// A fixed pseudo-random sequence in [0, 1).
struct Sequence {
  uint64_t state;
  double operator()() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
  }
};

// A lumpy, off-centre solid: an ellipsoid with a wavy radius and a lifted black; `scale`
// stretches it about the grid's centre (J 50 on the axis).
void BuildLumpyGamut(GamutBoundary& gb, double scale = 1.0) {
  gb.BuildRgbGamut([scale](int r, int g, int b) {
    const double x = r / 255.0, y = g / 255.0, z = b / 255.0;
    const double J = 8 + 40 * x + 45 * y + 7 * z;
    const double a = 70 * (x - y) + 9 * std::sin(7 * z);
    const double bb = 55 * (0.5 * (x + y) - z) + 6 * std::cos(5 * x);
    return TJab{50 + scale * (J - 50), scale * a, scale * bb};
  });
}

// Compares the walks over many rays: all hues (also the sector borders), chroma from the axis
// outwards, focal points inside and outside the lightness range. `bounds` is used for the
// checked query; a second object, refreshed first, answers without looking at the grid.
// `scale` stretches the rays' chroma and lightness about J 50 as BuildLumpyGamut's.
void ExpectSameAsPlainWalk(const TGamutGrid& grid, double blackJ, uint64_t seed,
                           TGamutRayBounds& bounds, double scale = 1.0) {
  TGamutRayBounds refreshed;
  refreshed.Refresh(grid);
  Sequence next{seed};
  int differing = 0;
  for (int i = 0; i < 20000; ++i) {
    double hue = -std::numbers::pi + 2 * std::numbers::pi * next();
    if (i % 50 == 0) hue = (i / 50 % kGamutSteps) * 2 * std::numbers::pi / kGamutSteps;
    const double C = i % 97 == 0 ? 1.0 : scale * 160 * next() * next();
    const double J = 50 + scale * (-60 + 120 * next());
    const double focalJ = i % 3 == 0 ? J : 50 + scale * (-55 + 110 * next());
    const THuePlane plane = MakeHuePlane(hue);
    const double expected = PlainWalk(grid, hue, C, J, focalJ, blackJ);
    const struct {
      const char* walk;
      double distance;
    } answers[] = {
        {"every band", BoundaryDistanceOnRay(grid, plane, C, J, focalJ, blackJ)},
        {"checked", bounds.Distance(grid, plane, MakeGamutRay(C, J, focalJ), blackJ)},
        {"refreshed",
         refreshed.DistanceAsRefreshed(grid, plane, MakeGamutRay(C, J, focalJ), blackJ)},
    };
    for (const auto& answer : answers) {
      if (std::memcmp(&expected, &answer.distance, sizeof expected) != 0 && ++differing <= 5) {
        ADD_FAILURE() << answer.walk << ": hue " << hue << " C " << C << " J " << J << " focal "
                      << focalJ << ": plain walk " << expected << ", query " << answer.distance;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(RayWalkTest, MatchesThePlainWalkOnRealAndChangedGrids) {
  GamutBoundary gb;
  BuildLumpyGamut(gb);
  // One bounds object throughout, as the gamut mapping keeps one per grid: it must notice every
  // change below.
  TGamutRayBounds bounds;
  ExpectSameAsPlainWalk(gb.SourceGamut(), gb.SourceBlackJ(), 1, bounds);

  // Changed in place after the first queries: the walk must follow the new points, in the
  // sectors it has seen before and with the same grid object.
  Sequence jitter{7};
  for (TGamutSegment& seg : gb.SourceGamut().segments) {
    seg.a = static_cast<float>(seg.a * (0.6 + 0.8 * jitter()));
    seg.b = static_cast<float>(seg.b * (0.6 + 0.8 * jitter()));
    seg.J = static_cast<float>(seg.J + 10 * (jitter() - 0.5));
  }
  ExpectSameAsPlainWalk(gb.SourceGamut(), gb.SourceBlackJ(), 2, bounds);

  // One segment moved far out: only its sector and the neighbours see it.
  gb.SourceGamut().at(4, 12).a = 300.0f;
  gb.SourceGamut().at(4, 12).J = 95.0f;
  ExpectSameAsPlainWalk(gb.SourceGamut(), gb.SourceBlackJ(), 3, bounds);

  // A copy of the grid elsewhere, and a sphere, queried in turn with the first grid.
  const TGamutGrid copy = gb.SourceGamut();
  ExpectSameAsPlainWalk(copy, 20.0, 4, bounds);
  gb.ResetGamut(gb.PrinterGamut, 30.0);
  ExpectSameAsPlainWalk(gb.PrinterGamut, gb.PrinterBlackJ, 5, bounds);
  ExpectSameAsPlainWalk(gb.SourceGamut(), gb.SourceBlackJ(), 6, bounds);
}

// The bounds are tested in single precision with an allowance that grows with the magnitudes:
// gamuts and rays far larger than colours (where a single's step is whole units) must still get
// the plain walk's answers.
TEST(RayWalkTest, MatchesThePlainWalkAtLargeMagnitudes) {
  for (const double scale : {1e3, 1e6, 1e12}) {
    SCOPED_TRACE(scale);
    GamutBoundary gb;
    BuildLumpyGamut(gb, scale);
    TGamutRayBounds bounds;
    ExpectSameAsPlainWalk(gb.SourceGamut(), gb.SourceBlackJ(), 11, bounds, scale);
  }
}

// Rays that pass a band's point a hair outside the 0.1 that counts as "on the ray", on a sphere,
// where a band's box is as tight as it can be (its corner is the point itself at a sector's
// centre hue): leaving out the edges on either side of that point loses the crossing, so the
// bounds may only leave them out when the point is clearly on the other side, also where a
// single's step is much larger than 0.1.
TEST(RayWalkTest, KeepsTheEdgesOfAPointJustOffTheRay) {
  for (const double radius : {50.0, 1e5, 1e7}) {
    SCOPED_TRACE(radius);
    GamutBoundary gb;
    gb.ResetGamut(gb.PrinterGamut, radius);
    const TGamutGrid& grid = gb.PrinterGamut;
    const double blackJ = gb.PrinterBlackJ;
    TGamutRayBounds refreshed;
    refreshed.Refresh(grid);
    int differing = 0;
    for (int s = 0; s < kGamutSteps; ++s) {
      const double hue = (s + 0.5) * 2 * std::numbers::pi / kGamutSteps;
      const THuePlane plane = MakeHuePlane(hue);
      for (int t = 0; t < kGamutSteps; ++t) {
        const TJab v = BoundaryPointAtRow(t, grid, hue);
        const double Cv = std::sqrt(v.a * v.a + v.b * v.b);
        for (const double slope : {0.3, 1.0, 3.0}) {
          // From a focal point below the band's point, aimed beside it so that the point lies
          // 0.1005 to the right of the ray.
          const double focalJ = v.J - slope * Cv;
          const double len = std::hypot(Cv, v.J - focalJ);
          const double cp = Cv / len, sp = (v.J - focalJ) / len;
          const double C = Cv - 0.1005 * sp, J = v.J + 0.1005 * cp;
          const double expected = PlainWalk(grid, hue, C, J, focalJ, blackJ);
          const double answer =
              refreshed.DistanceAsRefreshed(grid, plane, MakeGamutRay(C, J, focalJ), blackJ);
          if (std::memcmp(&expected, &answer, sizeof expected) != 0 && ++differing <= 5) {
            ADD_FAILURE() << "sector " << s << " band " << t << " slope " << slope
                          << ": plain walk " << expected << ", with bounds " << answer;
          }
        }
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace zezivo
