#include "tools/profilemaker/printer_gamut.h"

#include <algorithm>
#include <cmath>

namespace zezivo {
namespace {

// The inks of a face: inks `free1` and `free2` at u and v, the other two at their fixed values.
struct TFace {
  int free1, free2;
  double fixed[4];  // used for the two inks that are not free
};

std::vector<TFace> InkRangeFaces() {
  std::vector<TFace> faces;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      for (int corner = 0; corner < 4; ++corner) {
        TFace f{i, j, {0, 0, 0, 0}};
        int bit = 0;
        for (int k = 0; k < 4; ++k)
          if (k != i && k != j) f.fixed[k] = (corner >> bit++) & 1 ? 1.0 : 0.0;
        faces.push_back(f);
      }
  return faces;
}

}  // namespace

std::vector<TCmyk> GamutSurfaceInks(double maxInk, int steps) {
  const std::vector<TFace> faces = InkRangeFaces();
  const bool limited = maxInk < 4.0 - 1e-9;
  // Under an ink limit the range is also cut by the plane of the limit: there two inks are
  // free, one is at none or full and the fourth makes up the limit.
  const int limitFaces = limited ? 4 * 3 * 2 : 0;
  const int perFace = (steps + 1) * (steps + 1);
  const int total = int(faces.size()) + limitFaces;
  std::vector<TCmyk> all;
  all.reserve(std::size_t(total) * std::size_t(perFace));
  for (int f = 0; f < total; ++f) {
    for (int a = 0; a <= steps; ++a)
      for (int b = 0; b <= steps; ++b) {
        const double u = double(a) / steps, v = double(b) / steps;
        TCmyk x{};
        if (f < int(faces.size())) {
          const TFace& face = faces[std::size_t(f)];
          for (int k = 0; k < 4; ++k) x[std::size_t(k)] = face.fixed[k];
          x[std::size_t(face.free1)] = u;
          x[std::size_t(face.free2)] = v;
        } else {
          // Limit face: ink `rest` makes up the limit, ink `held` is at none or full, the
          // other two are free.
          const int g = f - int(faces.size());
          const int rest = g / 6, held = (rest + 1 + (g / 2) % 3) % 4;
          const double heldValue = g % 2 ? 1.0 : 0.0;
          int freeInks[2], n = 0;
          for (int k = 0; k < 4; ++k)
            if (k != rest && k != held) freeInks[n++] = k;
          x[std::size_t(held)] = heldValue;
          x[std::size_t(freeInks[0])] = u;
          x[std::size_t(freeInks[1])] = v;
          const double r = maxInk - heldValue - u - v;
          if (r < 0.0 || r > 1.0) continue;
          x[std::size_t(rest)] = r;
        }
        if (x[0] + x[1] + x[2] + x[3] > maxInk + 1e-9) continue;
        all.push_back(x);
      }
  }
  return all;
}

std::vector<TVector3> GamutSurfaceSamples(const PrinterAppearance& printer, double maxInk,
                                          int steps, int threads) {
  const std::vector<TCmyk> inks = GamutSurfaceInks(maxInk, steps);
  std::vector<TVector3> out(inks.size());
  ParallelFor(int(inks.size()), threads,
              [&](int i) { out[std::size_t(i)] = printer.Jab(inks[std::size_t(i)]); });
  return out;
}

TGamutGrid BuildPrinterGamut(const PrinterAppearance& printer,
                             const std::vector<TVector3>& searchSamples, double maxInk,
                             double blackJ, int threads) {
  GamutBoundary boundary;
  TGamutGrid& grid = boundary.PrinterGamut;
  boundary.ResetGamut(grid, 5.0);
  const auto add = [&](const TVector3& jab) {
    AddGamutSample(grid, float(jab[0]), float(jab[1]), float(jab[2]));
  };
  for (const TVector3& jab : searchSamples) add(jab);
  // The search reaches the faces of the ink range only at its steps of 1/32, so that the
  // farthest colour it finds in a direction can lie well inside the surface where the surface
  // curves fast (the solids and overprints, the dark saturated colours): the faces sampled
  // finely.
  for (const TVector3& jab : GamutSurfaceSamples(printer, maxInk, kGamutSurfaceSteps, threads))
    add(jab);
  // Near the paper and near the black the boundary's top and bottom bands hold only colours
  // of very little chroma, which the search grid's steps of 1/32 reach in a few hues only;
  // finer steps there keep those bands from sagging toward mid-tones in the other hues.
  const auto fine = [&](double from, double to, int steps, double kFrom, double kTo, int kSteps) {
    for (int c = 0; c <= steps; ++c)
      for (int m = 0; m <= steps; ++m)
        for (int y = 0; y <= steps; ++y)
          for (int k = 0; k <= kSteps; ++k) {
            const TCmyk x = {from + (to - from) * c / steps, from + (to - from) * m / steps,
                             from + (to - from) * y / steps, kFrom + (kTo - kFrom) * k / kSteps};
            if (x[0] + x[1] + x[2] + x[3] > maxInk) continue;
            add(printer.Jab(x));
          }
  };
  fine(0.0, 0.125, 32, 0.0, 0.0625, 4);
  fine(0.75, 1.0, 16, 0.875, 1.0, 4);
  for (int s = 0; s <= kGamutLast; ++s) FillGapsInColumn(s, grid, 100.0, blackJ);
  for (int t = 0; t <= kGamutLast; ++t) FillGapsInRing(t, grid);
  return grid;
}

namespace {

// The inks of a point (u, v) of a face.
TCmyk FaceInks(const TFace& face, double u, double v) {
  TCmyk x{};
  for (int k = 0; k < 4; ++k) x[std::size_t(k)] = face.fixed[k];
  x[std::size_t(face.free1)] = u;
  x[std::size_t(face.free2)] = v;
  return x;
}

bool Solve3x3(double m[3][3], const double rhs[3], double out[3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!(std::fabs(det) > 1e-14)) return false;
  for (int c = 0; c < 3; ++c) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = j == c ? rhs[i] : m[i][j];
    out[c] = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
              a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
              a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0])) /
             det;
  }
  return true;
}

// Where the ray from the centre in direction `dir` (a, b, J − 50; unit length) meets a face:
// Newton on (u, v, r) from a start, -1 when it does not meet it inside the face.
double RayMeetsFace(const PrinterAppearance& printer, const TFace& face, const double dir[3],
                    double u, double v, double r) {
  // The model holds amounts outside 0..1 at the nearer end; the farthest colours lie on the
  // edges and corners of the faces, so a solution a hair beyond an edge counts as on it.
  const auto residual = [&](double uu, double vv, double rr, double out[3]) {
    const TVector3 jab =
        printer.Jab(FaceInks(face, std::clamp(uu, 0.0, 1.0), std::clamp(vv, 0.0, 1.0)));
    out[0] = jab[1] - rr * dir[0];
    out[1] = jab[2] - rr * dir[1];
    out[2] = jab[0] - 50.0 - rr * dir[2];
  };
  // Where the ray grazes an edge of the face (the farthest colours lie on the edges), the
  // rounding of the stored point can let it pass a hair beyond every face: a miss by less
  // than kMiss counts as a meeting.
  constexpr double kMiss = 0.02;
  double bestMiss = kMiss, bestR = -1.0;
  for (int it = 0; it < 30; ++it) {
    double f[3];
    residual(u, v, r, f);
    const double miss = std::fabs(f[0]) + std::fabs(f[1]) + std::fabs(f[2]);
    if (miss < bestMiss) {
      bestMiss = miss;
      bestR = r;
    }
    if (miss < 1e-6) break;
    // One-sided differences pointing into the face.
    const double hu = u > 0.5 ? -1e-6 : 1e-6, hv = v > 0.5 ? -1e-6 : 1e-6;
    double fu[3], fv[3], jac[3][3];
    residual(std::clamp(u, 0.0, 1.0) + hu, v, r, fu);
    residual(u, std::clamp(v, 0.0, 1.0) + hv, r, fv);
    double f0u[3], f0v[3];
    residual(std::clamp(u, 0.0, 1.0), v, r, f0u);
    residual(u, std::clamp(v, 0.0, 1.0), r, f0v);
    for (int c = 0; c < 3; ++c) {
      jac[c][0] = (fu[c] - f0u[c]) / hu;
      jac[c][1] = (fv[c] - f0v[c]) / hv;
      jac[c][2] = -dir[c];
    }
    const double rhs[3] = {-f[0], -f[1], -f[2]};
    double d[3];
    if (!Solve3x3(jac, rhs, d)) return -1.0;
    const double len = std::max(std::fabs(d[0]), std::fabs(d[1]));
    const double step = len > 0.1 ? 0.1 / len : 1.0;
    u = std::clamp(u + step * d[0], -0.02, 1.02);
    v = std::clamp(v + step * d[1], -0.02, 1.02);
    r += step * d[2];
  }
  return bestR;
}

// Starts of the ray searches on one face: the raster colours within kStartAngle of the ray.
constexpr std::size_t kStartsPerFace = 6;
constexpr double kStartAngle = 10.0 * 3.14159265358979323846 / 180.0;

}  // namespace

TGamutCheck CheckPrinterGamut(const TGamutGrid& grid, const PrinterAppearance& printer,
                              double maxInk, int steps, int threads) {
  // The faces of the ink range (without ink limit; a limited range is checked against the
  // faces that lie within it) on a coarse raster: the starts of the ray searches.
  const std::vector<TFace> faces = InkRangeFaces();
  struct TStart {
    double u, v;
    TVector3 dir;  // unit direction from the centre
    double r;
  };
  std::vector<std::vector<TStart>> starts(faces.size());
  for (std::size_t f = 0; f < faces.size(); ++f)
    for (int a = 0; a <= steps; ++a)
      for (int b = 0; b <= steps; ++b) {
        const double u = double(a) / steps, v = double(b) / steps;
        const TCmyk x = FaceInks(faces[f], u, v);
        if (x[0] + x[1] + x[2] + x[3] > maxInk + 1e-9) continue;
        const TVector3 jab = printer.Jab(x);
        const TVector3 p = {jab[1], jab[2], jab[0] - 50.0};
        const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (r < 1e-6) continue;
        starts[f].push_back({u, v, {p[0] / r, p[1] / r, p[2] / r}, r});
      }
  std::array<double, kGamutSegments> inside{};
  std::array<uint8_t, kGamutSegments> met{};
  ParallelFor(kGamutSegments, threads, [&](int i) {
    const TGamutSegment& g = grid.segments[std::size_t(i)];
    const double p[3] = {g.a, g.b, g.J - 50.0};
    const double stored = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (stored < 1e-6) return;
    const double dir[3] = {p[0] / stored, p[1] / stored, p[2] / stored};
    double surface = -1.0;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      // A face can meet the ray more than once (it folds): Newton from the few raster
      // colours nearest to the ray's direction, the farthest meeting kept.
      std::array<const TStart*, kStartsPerFace> nearest{};
      std::array<double, kStartsPerFace> cosines{};
      cosines.fill(std::cos(kStartAngle));
      for (const TStart& st : starts[f]) {
        const double c = st.dir[0] * dir[0] + st.dir[1] * dir[1] + st.dir[2] * dir[2];
        for (std::size_t k = 0; k < nearest.size(); ++k) {
          if (c <= cosines[k]) continue;
          for (std::size_t m = nearest.size() - 1; m > k; --m) {
            nearest[m] = nearest[m - 1];
            cosines[m] = cosines[m - 1];
          }
          nearest[k] = &st;
          cosines[k] = c;
          break;
        }
      }
      for (const TStart* st : nearest)
        if (st != nullptr)
          surface = std::max(surface, RayMeetsFace(printer, faces[f], dir, st->u, st->v, st->r));
    }
    if (surface < 0.0) return;
    met[std::size_t(i)] = 1;
    inside[std::size_t(i)] = surface - stored;
  });
  TGamutCheck check;
  double sum = 0.0;
  for (int s = 0; s <= kGamutLast; ++s)
    for (int t = 0; t <= kGamutLast; ++t) {
      const std::size_t i = std::size_t(s * kGamutSteps + t);
      if (!met[i]) continue;
      const double d = std::max(0.0, inside[i]);
      ++check.Segments;
      if (-inside[i] > check.MaxOutside) {
        check.MaxOutside = -inside[i];
        check.OutsideSector = s;
        check.OutsideBand = t;
      }
      check.Inside += d > 0.5;
      sum += d;
      check.MaxInsideByBand[std::size_t(t)] = std::max(check.MaxInsideByBand[std::size_t(t)], d);
      if (d > check.MaxInside) {
        check.MaxInside = d;
        check.MaxSector = s;
        check.MaxBand = t;
      }
    }
  check.MeanInside = check.Segments ? sum / check.Segments : 0.0;
  return check;
}

}  // namespace zezivo
