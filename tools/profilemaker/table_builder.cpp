#include "tools/profilemaker/table_builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "color/color_conversions.h"
#include "platform/core/errors.h"

namespace zezivo {
namespace {

constexpr int kGrid = 33;                  // CMY steps of the in-gamut search (step 1/32)
constexpr int kLevels = 33;                // black levels of the in-gamut search (step 1/32)
constexpr int kBisections = 6;             // black refinement below one level step: 1/2048
constexpr double kBlackPreference = 1e-4;  // weight of (1 − K)² in the out-of-gamut search

// Node-grid position of a colour: (P, Q, R) with a, b, J as the driver's lookup takes them.
inline void NodePosition(const TVector3& jab, float* out) {
  out[0] = float(jab[1] / kTableChromaRange * 32.0 + 32.0);
  out[1] = float(jab[2] / kTableChromaRange * 32.0 + 32.0);
  out[2] = float((jab[0] - 50.0) / 50.0 * 32.0 + 32.0);
}

// Metric lengths of one node step along a, b, J (appearance units).
constexpr double kStepA = kTableChromaRange / 32.0;
constexpr double kStepJ = 50.0 / 32.0;

bool Solve3(const double m[3][3], const double rhs[3], double out[3]) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  if (!(std::fabs(det) > 1e-300)) return false;
  const double inv[3][3] = {{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
                             (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
                            {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
                             (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
                            {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
                             (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
  for (int i = 0; i < 3; ++i) out[i] = inv[i][0] * rhs[0] + inv[i][1] * rhs[1] + inv[i][2] * rhs[2];
  return true;
}

// Newton solve of model(c, m, y, k) = target XYZ for the three colour inks at a fixed black.
// Succeeds only when it converges to inks inside 0..1 within the ink limit.
bool SolveCmy(const PrinterModel& model, const TVector3& target, double k, double maxInk,
              std::array<double, 3>& cmy) {
  std::array<double, 3> x = cmy;
  const double scale = std::max(target[1], 1e-4);
  for (int it = 0; it < 12; ++it) {
    const TVector3 f0 = model.Xyz({x[0], x[1], x[2], k});
    double err = 0.0;
    for (int c = 0; c < 3; ++c) err = std::max(err, std::fabs(f0[c] - target[c]));
    if (err < 2e-6 * scale) {
      for (double v : x)
        if (v < -1e-7 || v > 1.0 + 1e-7) return false;
      if (x[0] + x[1] + x[2] + k > maxInk + 1e-7) return false;
      for (int i = 0; i < 3; ++i) cmy[i] = std::clamp(x[i], 0.0, 1.0);
      return true;
    }
    // The three steps of the Jacobian through the model together.
    double jac[3][3];
    double h[3];
    TCmyk xp[3];
    TVector3 f1[3];
    for (int i = 0; i < 3; ++i) {
      h[i] = x[i] > 0.5 ? -1e-5 : 1e-5;
      xp[i] = {x[0], x[1], x[2], k};
      xp[i][std::size_t(i)] += h[i];
    }
    model.XyzRun(xp, f1);
    for (int i = 0; i < 3; ++i)
      for (int c = 0; c < 3; ++c) jac[c][i] = (f1[i][c] - f0[c]) / h[i];
    const double rhs[3] = {target[0] - f0[0], target[1] - f0[1], target[2] - f0[2]};
    double d[3];
    if (!Solve3(jac, rhs, d)) return false;
    double len = std::max({std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])});
    const double s = len > 0.2 ? 0.2 / len : 1.0;
    for (int i = 0; i < 3; ++i) {
      x[i] += s * d[i];
      // Far outside the ink range the model is flat: no solution there.
      if (x[i] < -0.05 || x[i] > 1.05) return false;
    }
  }
  return false;
}

// Projection onto 0 ≤ x ≤ 1 with Σ x ≤ maxInk.
void Project(TCmyk& x, double maxInk) {
  for (double& v : x) v = std::clamp(v, 0.0, 1.0);
  double sum = x[0] + x[1] + x[2] + x[3];
  if (sum <= maxInk) return;
  double lo = 0.0, hi = 1.0;
  for (int it = 0; it < 50; ++it) {
    const double tau = (lo + hi) / 2.0;
    double s = 0.0;
    for (double v : x) s += std::clamp(v - tau, 0.0, 1.0);
    (s > maxInk ? lo : hi) = tau;
  }
  for (double& v : x) v = std::clamp(v - hi, 0.0, 1.0);
}

struct TResidual {
  std::array<double, 4> r;
  double cost;
};

TResidual ResidualOf(const TVector3& jab, const TCmyk& x, const TVector3& target) {
  TResidual out;
  out.r = {jab[0] - target[0], jab[1] - target[1], jab[2] - target[2],
           std::sqrt(kBlackPreference) * (1.0 - x[3])};
  out.cost = out.r[0] * out.r[0] + out.r[1] * out.r[1] + out.r[2] * out.r[2] + out.r[3] * out.r[3];
  return out;
}

TResidual Residual(const PrinterAppearance& printer, const TCmyk& x, const TVector3& target) {
  return ResidualOf(printer.Jab(x), x, target);
}

// The printable colour nearest to the target (with a slight preference for black among equals):
// bounded Levenberg–Marquardt from a start inside the gamut.
TCmyk NearestPrintable(const PrinterAppearance& printer, const TVector3& target, TCmyk x,
                       double maxInk) {
  Project(x, maxInk);
  TResidual cur = Residual(printer, x, target);
  double mu = -1.0;
  for (int it = 0; it < 30; ++it) {
    // The four steps of the Jacobian through the model together.
    double jac[4][4];
    double h[4];
    TCmyk xp[4];
    TVector3 jab[4];
    for (int i = 0; i < 4; ++i) {
      h[i] = x[std::size_t(i)] > 0.5 ? -1e-5 : 1e-5;
      xp[i] = x;
      xp[i][std::size_t(i)] += h[i];
    }
    printer.JabRun(xp, jab);
    for (int i = 0; i < 4; ++i) {
      const TResidual rp = ResidualOf(jab[i], xp[i], target);
      for (int c = 0; c < 4; ++c) jac[c][i] = (rp.r[std::size_t(c)] - cur.r[std::size_t(c)]) / h[i];
    }
    double jtj[4][4], jtr[4];
    for (int i = 0; i < 4; ++i) {
      jtr[i] = 0.0;
      for (int c = 0; c < 4; ++c) jtr[i] += jac[c][i] * cur.r[std::size_t(c)];
      for (int j = 0; j < 4; ++j) {
        jtj[i][j] = 0.0;
        for (int c = 0; c < 4; ++c) jtj[i][j] += jac[c][i] * jac[c][j];
      }
    }
    if (mu < 0.0) mu = 1e-3 * (jtj[0][0] + jtj[1][1] + jtj[2][2] + jtj[3][3]) / 4.0 + 1e-9;
    bool improved = false;
    double stepLen = 0.0;
    for (int tries = 0; tries < 8 && !improved; ++tries) {
      double a[4][4], b[4];
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) a[i][j] = jtj[i][j];
        a[i][i] += mu * (1.0 + jtj[i][i]);
        b[i] = -jtr[i];
      }
      if (!Solve4(a, b)) {
        mu *= 4.0;
        continue;
      }
      TCmyk xn = {x[0] + b[0], x[1] + b[1], x[2] + b[2], x[3] + b[3]};
      Project(xn, maxInk);
      const TResidual rn = Residual(printer, xn, target);
      if (rn.cost < cur.cost) {
        stepLen = std::max({std::fabs(xn[0] - x[0]), std::fabs(xn[1] - x[1]),
                            std::fabs(xn[2] - x[2]), std::fabs(xn[3] - x[3])});
        x = xn;
        cur = rn;
        mu = std::max(mu / 3.0, 1e-12);
        improved = true;
      } else {
        mu *= 4.0;
      }
    }
    if (!improved || stepLen < 1e-6) break;
  }
  return x;
}

// One black level of the in-gamut search: every node inside a tetrahedron of the level's CMY
// grid, with its barycentric CMY (the smallest CMY sum where the grid folds over itself).
struct TLevelHit {
  int node;
  float cmy[3];
};

std::vector<TLevelHit> SearchLevel(const PrinterAppearance& printer, int level, double maxInk,
                                   std::vector<TVector3>* samples) {
  const double k = double(level) / (kLevels - 1);
  const int n3 = kGrid * kGrid * kGrid;
  std::vector<float> pos(std::size_t(n3) * 3);
  std::vector<uint8_t> usable(static_cast<std::size_t>(n3));
  const auto gi = [](int c, int m, int y) { return (c * kGrid + m) * kGrid + y; };
  for (int c = 0; c < kGrid; ++c)
    for (int m = 0; m < kGrid; ++m)
      for (int y = 0; y < kGrid; ++y) {
        const TCmyk ink = {double(c) / (kGrid - 1), double(m) / (kGrid - 1),
                           double(y) / (kGrid - 1), k};
        const int i = gi(c, m, y);
        const TVector3 jab = printer.Jab(ink);
        NodePosition(jab, &pos[std::size_t(i) * 3]);
        usable[std::size_t(i)] = ink[0] + ink[1] + ink[2] + ink[3] <= maxInk + 1e-9;
        if (samples && usable[std::size_t(i)]) samples->push_back(jab);
      }
  std::vector<float> bestSum(kTableNodeCount, std::numeric_limits<float>::infinity());
  std::vector<std::array<float, 3>> bestCmy(kTableNodeCount);
  std::vector<int> touched;
  static constexpr int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                      {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int c = 0; c + 1 < kGrid; ++c)
    for (int m = 0; m + 1 < kGrid; ++m)
      for (int y = 0; y + 1 < kGrid; ++y)
        for (const auto& perm : kPerm) {
          int v[4][3];
          v[0][0] = c, v[0][1] = m, v[0][2] = y;
          for (int s = 1; s < 4; ++s) {
            for (int d = 0; d < 3; ++d) v[s][d] = v[s - 1][d];
            v[s][perm[s - 1]] += 1;
          }
          int idx[4];
          bool any = false;
          for (int s = 0; s < 4; ++s) {
            idx[s] = gi(v[s][0], v[s][1], v[s][2]);
            any = any || usable[std::size_t(idx[s])];
          }
          if (!any) continue;
          const float* p0 = &pos[std::size_t(idx[0]) * 3];
          double mat[3][3];
          float lo[3], hi[3];
          for (int d = 0; d < 3; ++d) lo[d] = hi[d] = p0[d];
          for (int s = 1; s < 4; ++s) {
            const float* ps = &pos[std::size_t(idx[s]) * 3];
            for (int d = 0; d < 3; ++d) {
              mat[d][s - 1] = double(ps[d]) - p0[d];
              lo[d] = std::min(lo[d], ps[d]);
              hi[d] = std::max(hi[d], ps[d]);
            }
          }
          int from[3], to[3];
          bool empty = false;
          for (int d = 0; d < 3; ++d) {
            from[d] = std::max(0, int(std::ceil(lo[d])));
            to[d] = std::min(kTableAxis - 1, int(std::floor(hi[d])));
            empty = empty || from[d] > to[d];
          }
          if (empty) continue;
          for (int p = from[0]; p <= to[0]; ++p)
            for (int q = from[1]; q <= to[1]; ++q)
              for (int r = from[2]; r <= to[2]; ++r) {
                const double rhs[3] = {p - double(p0[0]), q - double(p0[1]), r - double(p0[2])};
                double l[3];
                if (!Solve3(mat, rhs, l)) continue;
                const double l0 = 1.0 - l[0] - l[1] - l[2];
                constexpr double eps = -1e-9;
                if (l[0] < eps || l[1] < eps || l[2] < eps || l0 < eps) continue;
                float cmy[3];
                for (int d = 0; d < 3; ++d)
                  cmy[d] = float((l0 * v[0][d] + l[0] * v[1][d] + l[1] * v[2][d] + l[2] * v[3][d]) /
                                 (kGrid - 1));
                const float sum = cmy[0] + cmy[1] + cmy[2];
                if (sum + k > maxInk + 1e-7) continue;
                const int node = TableNodeIndex(p, q, r);
                if (sum < bestSum[std::size_t(node)]) {
                  if (std::isinf(bestSum[std::size_t(node)])) touched.push_back(node);
                  bestSum[std::size_t(node)] = sum;
                  bestCmy[std::size_t(node)] = {cmy[0], cmy[1], cmy[2]};
                }
              }
        }
  std::sort(touched.begin(), touched.end());
  std::vector<TLevelHit> hits;
  hits.reserve(touched.size());
  for (int node : touched) {
    const auto& c = bestCmy[std::size_t(node)];
    hits.push_back({node, {c[0], c[1], c[2]}});
  }
  return hits;
}

// The local metric of CIEDE2000 at a colour: a triangular G with |G d| ≈ ΔE2000(lab, lab + d)
// for small d, from the second differences of ΔE².
std::array<double, 9> DeltaEMetric(const TVector3& lab) {
  constexpr double h = 0.05;
  const auto e2 = [&](double d0, double d1, double d2) {
    const double e = DeltaE2000(lab, {lab[0] + d0, lab[1] + d1, lab[2] + d2});
    return e * e;
  };
  double g[3][3];
  for (int i = 0; i < 3; ++i) {
    double dp[3] = {0, 0, 0}, dm[3] = {0, 0, 0};
    dp[i] = h;
    dm[i] = -h;
    g[i][i] = (e2(dp[0], dp[1], dp[2]) + e2(dm[0], dm[1], dm[2])) / (2.0 * h * h);
  }
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      double dp[3] = {0, 0, 0}, dm[3] = {0, 0, 0};
      dp[i] = dp[j] = h;
      dm[i] = dm[j] = -h;
      const double both = (e2(dp[0], dp[1], dp[2]) + e2(dm[0], dm[1], dm[2])) / (2.0 * h * h);
      g[i][j] = g[j][i] = (both - g[i][i] - g[j][j]) / 2.0;
    }
  // Cholesky, with a floor on the pivots (the metric is positive but may be nearly flat).
  std::array<double, 9> l{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) {
      double v = g[i][j];
      for (int k = 0; k < j; ++k) v -= l[std::size_t(i * 3 + k)] * l[std::size_t(j * 3 + k)];
      if (i == j) {
        l[std::size_t(i * 3 + i)] = std::sqrt(std::max(v, 1e-4));
      } else {
        l[std::size_t(i * 3 + j)] = v / l[std::size_t(j * 3 + j)];
      }
    }
  // |G d|² = dᵀ L Lᵀ d, so G = Lᵀ.
  std::array<double, 9> gt{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) gt[std::size_t(i * 3 + j)] = l[std::size_t(j * 3 + i)];
  return gt;
}

// The direction of ink change that leaves a colour unchanged to first order (the colour inks
// trading against the black): the signed 3 × 3 minors of the colour's 3 × 4 Jacobian.
void NullDirection(const double jac[3][4], double out[4]) {
  for (int skip = 0; skip < 4; ++skip) {
    int cols[3], k = 0;
    for (int j = 0; j < 4; ++j)
      if (j != skip) cols[k++] = j;
    const auto m = [&](int r, int c) { return jac[r][cols[c]]; };
    const double minor = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                         m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
    out[skip] = (skip % 2 ? -1.0 : 1.0) * minor;
  }
}

// The least ink step (the largest change of one ink, as a fraction) that moves a node's colour
// by one node step along each of the three axes, to first order: with the colour's 3 × 4
// Jacobian the steps that do it form a line (the colour inks trading against the black);
// the smallest largest component on that line, the largest over the three axes. It says how
// little the colour responds to the inks there.
double LeastNodeStep(const PrinterAppearance& printer, const TCmyk& x) {
  const TVector3 f0 = printer.Jab(x);
  double jac[3][4];
  for (int i = 0; i < 4; ++i) {
    const double h = x[std::size_t(i)] > 0.5 ? -1e-5 : 1e-5;
    TCmyk xp = x;
    xp[std::size_t(i)] += h;
    const TVector3 f1 = printer.Jab(xp);
    for (int c = 0; c < 3; ++c) jac[c][i] = (f1[std::size_t(c)] - f0[std::size_t(c)]) / h;
  }
  double nullDir[4];
  NullDirection(jac, nullDir);
  // For each axis the shortest step that does it, Jᵀ (J Jᵀ)⁻¹ Δ, then the point of least
  // largest component on its line.
  double worst = 0.0;
  const double steps[3][3] = {{0, kStepA, 0}, {0, 0, kStepA}, {kStepJ, 0, 0}};
  for (const auto& dc : steps) {
    double jjt[3][3], y[3];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        jjt[r][c] = 0.0;
        for (int i = 0; i < 4; ++i) jjt[r][c] += jac[r][i] * jac[c][i];
      }
    if (!Solve3(jjt, dc, y)) return 1.0;
    double d0[4];
    for (int i = 0; i < 4; ++i) d0[i] = jac[0][i] * y[0] + jac[1][i] * y[1] + jac[2][i] * y[2];
    // min over t of max_i |d0_i + t n_i|: convex and piecewise linear, its minimum lies where
    // two of the components meet in size (or where one is zero).
    double candidates[17] = {0.0};
    int count = 1;
    for (int i = 0; i < 4; ++i) {
      if (nullDir[i] != 0.0) candidates[count++] = -d0[i] / nullDir[i];
      for (int j = i + 1; j < 4; ++j) {
        if (nullDir[i] != nullDir[j])
          candidates[count++] = (d0[j] - d0[i]) / (nullDir[i] - nullDir[j]);
        if (nullDir[i] != -nullDir[j])
          candidates[count++] = -(d0[i] + d0[j]) / (nullDir[i] + nullDir[j]);
      }
    }
    double best = std::numeric_limits<double>::infinity();
    for (int c = 0; c < count; ++c) {
      const double t = candidates[c];
      double m = 0.0;
      for (int i = 0; i < 4; ++i) m = std::max(m, std::fabs(d0[i] + t * nullDir[i]));
      best = std::min(best, m);
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// A node of the table grid: its coordinates and its place in the per-node vectors.
struct TNode {
  int p, q, r;
  std::size_t at;
};

inline TNode NodeAt(int p, int q, int r) {
  return {p, q, r, std::size_t(TableNodeIndex(p, q, r))};
}

inline TNode NodeOf(std::size_t at) {
  const int i = int(at);
  return {i / (kTableAxis * kTableAxis), (i / kTableAxis) % kTableAxis, i % kTableAxis, at};
}

inline bool InGrid(int p, int q, int r) {
  return p >= 0 && q >= 0 && r >= 0 && p < kTableAxis && q < kTableAxis && r < kTableAxis;
}

// Calls fn(node) for every node, the a-slices (p) shared among the threads; within a slice in
// file order.
template <typename Fn>
void ForEachNode(int threads, const Fn& fn) {
  ParallelFor(kTableAxis, threads, [&](int p) {
    for (int q = 0; q < kTableAxis; ++q)
      for (int r = 0; r < kTableAxis; ++r) fn(NodeAt(p, q, r));
  });
}

// Calls fn(neighbour) for the nodes next to `n` along the three axes that lie inside the grid,
// always in the order −p, +p, −q, +q, −r, +r (sums over them add up in that order).
template <typename Fn>
void ForEachAxisNeighbour(const TNode& n, const Fn& fn) {
  static constexpr int kSteps[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                       {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
  for (const auto& d : kSteps) {
    const int p = n.p + d[0], q = n.q + d[1], r = n.r + d[2];
    if (InGrid(p, q, r)) fn(NodeAt(p, q, r));
  }
}

// Calls fn(node) for `n` itself and the 26 nodes around it that lie inside the grid, p outermost,
// then q, then r, each from −1 to +1.
template <typename Fn>
void ForEachNodeAround(const TNode& n, const Fn& fn) {
  for (int dp = -1; dp <= 1; ++dp)
    for (int dq = -1; dq <= 1; ++dq)
      for (int dr = -1; dr <= 1; ++dr) {
        const int p = n.p + dp, q = n.q + dq, r = n.r + dr;
        if (InGrid(p, q, r)) fn(NodeAt(p, q, r));
      }
}

// Squared distance of two nodes by the lengths of the appearance space.
double NodeDistance2(const TNode& a, const TNode& b) {
  const double da = (a.p - b.p) * kStepA, db = (a.q - b.q) * kStepA, dj = (a.r - b.r) * kStepJ;
  return da * da + db * db + dj * dj;
}

// What the search over the black levels found (stage 1): for every level the nodes its grid
// holds, and per node the highest and the lowest level that holds it, with the highest one's CMY.
struct TLevelSearch {
  std::vector<std::vector<TLevelHit>> Levels;
  std::vector<int> HighestLevel, LowestLevel;  // −1 where no level holds the node
  std::vector<std::array<float, 3>> HighestCmy;

  // The CMY a black level's grid gives a node, when it holds the node.
  bool CmyAtLevel(int level, std::size_t node, std::array<double, 3>& cmy) const {
    const auto& hits = Levels[std::size_t(level)];
    const auto it =
        std::lower_bound(hits.begin(), hits.end(), node,
                         [](const TLevelHit& h, std::size_t n) { return std::size_t(h.node) < n; });
    if (it == hits.end() || std::size_t(it->node) != node) return false;
    cmy = {it->cmy[0], it->cmy[1], it->cmy[2]};
    return true;
  }
  // The lowest black level that holds an in-gamut node, as a black amount, at most `kMax`.
  double LowestBlack(std::size_t node, double kMax) const {
    return std::min(kMax, double(LowestLevel[node]) / (kLevels - 1));
  }
};

// Stage 1: the highest black level that holds each node, with its CMY.
TLevelSearch SearchBlackLevels(const PrinterAppearance& printer, const TTableOptions& options,
                               std::vector<TVector3>* gamutSamples) {
  TLevelSearch search;
  search.Levels.resize(kLevels);
  std::vector<std::vector<TVector3>> samples(kLevels);
  ParallelFor(kLevels, options.Threads, [&](int level) {
    search.Levels[std::size_t(level)] = SearchLevel(
        printer, level, options.MaxInk, gamutSamples ? &samples[std::size_t(level)] : nullptr);
  });
  if (gamutSamples)
    for (auto& s : samples) gamutSamples->insert(gamutSamples->end(), s.begin(), s.end());
  search.HighestLevel.assign(kTableNodeCount, -1);
  search.LowestLevel.assign(kTableNodeCount, -1);
  search.HighestCmy.resize(kTableNodeCount);
  for (int level = kLevels - 1; level >= 0; --level)
    for (const TLevelHit& h : search.Levels[std::size_t(level)]) {
      const std::size_t node = std::size_t(h.node);
      search.LowestLevel[node] = level;
      if (search.HighestLevel[node] < 0) {
        search.HighestLevel[node] = level;
        search.HighestCmy[node] = {h.cmy[0], h.cmy[1], h.cmy[2]};
      }
    }
  return search;
}

// Stage 2: black refined between the level and the next, CMY solved exactly. Marks the nodes
// in the gamut and gives each the most black it allows.
void RefineMostBlack(const PrinterAppearance& printer, const TTableOptions& options,
                     const TLevelSearch& search, TInkTable& table) {
  const PrinterModel& model = printer.Model();
  const double maxInk = options.MaxInk;
  ForEachNode(options.Threads, [&](const TNode& n) {
    const int level = search.HighestLevel[n.at];
    if (level < 0) return;
    const TVector3 target = printer.XyzOfJab(TableNodeJab(n.p, n.q, n.r));
    const auto& lc = search.HighestCmy[n.at];
    const std::array<double, 3> raster = {lc[0], lc[1], lc[2]};
    const double step = 1.0 / (kLevels - 1);
    double lo = level * step, hi = lo + step;
    std::array<double, 3> best = raster;
    bool exact = SolveCmy(model, target, lo, maxInk, best);
    if (!exact && level > 0) {
      // The exact solution lies just outside the ink range at this level: the most black
      // lies a little lower.
      best = raster;
      if (SolveCmy(model, target, lo - step, maxInk, best)) {
        exact = true;
        hi = lo;
        lo -= step;
      }
    }
    if (exact && level < kLevels - 1) {
      for (int it = 0; it < kBisections; ++it) {
        const double mid = (lo + hi) / 2.0;
        std::array<double, 3> trial = best;
        if (SolveCmy(model, target, mid, maxInk, trial)) {
          lo = mid;
          best = trial;
        } else {
          hi = mid;
        }
      }
    }
    table.InGamut[n.at] = 1;
    if (!exact) {
      // No exact solution near the level (the grid's piecewise-linear colours put the node
      // inside, the model just outside): the nearest printable colour.
      table.Inks[n.at] = NearestPrintable(printer, TableNodeJab(n.p, n.q, n.r),
                                          {raster[0], raster[1], raster[2], lo}, maxInk);
      return;
    }
    table.Inks[n.at] = {best[0], best[1], best[2], lo};
  });
  for (uint8_t f : table.InGamut) table.InGamutCount += f;
}

// Stage 3: the black of each node a share of its room between the lowest black level that
// holds it and the most black, smoothed over the neighbours, the CMY solved for it; where the
// solve fails the black rises toward the most (bisection) until it holds.
void ShareTheBlack(const PrinterAppearance& printer, const TTableOptions& options,
                   const TLevelSearch& search, const std::vector<TCmyk>& mostBlack,
                   TInkTable& table) {
  std::vector<double> kField(kTableNodeCount, 0.0), kNext;
  for (std::size_t node = 0; node < std::size_t(kTableNodeCount); ++node) {
    if (!table.InGamut[node]) continue;
    const double kMax = mostBlack[node][3];
    const double kLow = search.LowestBlack(node, kMax);
    kField[node] = kLow + options.BlackShare * (kMax - kLow);
  }
  for (int it = 0; it < options.BlackSmoothing; ++it) {
    kNext = kField;
    ForEachNode(options.Threads, [&](const TNode& n) {
      if (!table.InGamut[n.at]) return;
      double sum = kField[n.at];
      int count = 1;
      ForEachAxisNeighbour(n, [&](const TNode& other) {
        if (!table.InGamut[other.at]) return;
        sum += kField[other.at];
        ++count;
      });
      const double kMax = mostBlack[n.at][3];
      kNext[n.at] = std::clamp(sum / count, search.LowestBlack(n.at, kMax), kMax);
    });
    kField.swap(kNext);
  }
  const PrinterModel& model = printer.Model();
  const double maxInk = options.MaxInk;
  ForEachNode(options.Threads, [&](const TNode& n) {
    if (!table.InGamut[n.at]) return;
    const double k = kField[n.at];
    if (k >= mostBlack[n.at][3]) return;
    const TVector3 target = printer.XyzOfJab(TableNodeJab(n.p, n.q, n.r));
    std::array<double, 3> cmy;
    const int level = std::clamp(int(std::floor(k * (kLevels - 1))), 0, kLevels - 1);
    for (int l : {level, level + 1, level - 1}) {
      if (l < 0 || l >= kLevels || !search.CmyAtLevel(l, n.at, cmy)) continue;
      if (SolveCmy(model, target, k, maxInk, cmy)) {
        table.Inks[n.at] = {cmy[0], cmy[1], cmy[2], k};
        return;
      }
    }
    const TCmyk& top = mostBlack[n.at];
    std::array<double, 3> best = {top[0], top[1], top[2]};
    double lo = k, hi = top[3];
    for (int b = 0; b < 8; ++b) {
      const double mid = (lo + hi) / 2.0;
      std::array<double, 3> trial = best;
      if (SolveCmy(model, target, mid, maxInk, trial)) {
        hi = mid;
        best = trial;
      } else {
        lo = mid;
      }
    }
    table.Inks[n.at] = {best[0], best[1], best[2], hi};
  });
}

// Stage 4: the inks smoothed against their neighbours', each node's colour kept within its
// tolerance and its black within the most it allows. Each node's inks minimise, against its
// neighbours' current inks,
//   ΔE2000(colour(x), node colour)² + weight · Σ |x − neighbour|²
//     + stepWeight · Σ per ink max(0, |x − neighbour| − stepLimit)²,
// one Gauss–Newton step per pass (the colour linearised, the ΔE2000 by its local metric): the
// plain term pulls kinks flat and lets the colour inks and the black trade along the colour's
// own direction, the second bears down on the steps above the limit only. Where the colour
// hardly responds to the inks (the deep shadows, inks near saturation) a step costs little
// colour and the inks even out; where it responds the colour holds them. No node ever drifts
// further than `tolerance` (ΔE2000) from its colour, or than it already was. The nodes are
// updated in two interleaved sets (p + q + r even, then odd), each node reading only the other
// set, so the order of the nodes and the threads do not matter.
void RelaxInGamut(const PrinterAppearance& printer, const TTableOptions& options,
                  const std::vector<TCmyk>& mostBlack, TInkTable& table) {
  const PrinterModel& model = printer.Model();
  const TVector3 paper = model.PaperXyz();
  const double maxInk = options.MaxInk;
  std::vector<TVector3> target(kTableNodeCount);
  std::vector<std::array<double, 9>> metric(kTableNodeCount);
  std::vector<double> tolerance(kTableNodeCount, options.RelaxTolerance);
  ForEachNode(options.Threads, [&](const TNode& n) {
    if (!table.InGamut[n.at]) return;
    target[n.at] = PaperRelativeLab(printer.XyzOfJab(TableNodeJab(n.p, n.q, n.r)), paper);
    metric[n.at] = DeltaEMetric(target[n.at]);
    // Where even the least ink step for one node step exceeds the limit, the colour may
    // give way in proportion, up to the cap.
    const double need = LeastNodeStep(printer, table.Inks[n.at]) * 255.0;
    tolerance[n.at] =
        std::clamp(options.RelaxTolerance * need / options.StepLimit, options.RelaxTolerance,
                   std::max(options.RelaxTolerance, options.MaxTolerance));
  });
  const double limit = options.StepLimit / 255.0;
  const auto lab = [&](const TCmyk& x) { return PaperRelativeLab(model.Xyz(x), paper); };
  for (int pass = 0; pass < options.RelaxPasses; ++pass)
    for (int parity = 0; parity < 2; ++parity)
      ForEachNode(options.Threads, [&](const TNode& n) {
        if (((n.p + n.q + n.r) & 1) != parity || !table.InGamut[n.at]) return;
        const TCmyk x = table.Inks[n.at];
        // Neighbour terms: Σ w_i (x_m − x) and Σ w_i per ink.
        double pull[4] = {0, 0, 0, 0}, diag[4] = {0, 0, 0, 0};
        int count = 0;
        ForEachAxisNeighbour(n, [&](const TNode& other) {
          if (!table.InGamut[other.at]) return;
          const TCmyk& y = table.Inks[other.at];
          for (std::size_t i = 0; i < 4; ++i) {
            const double d = y[i] - x[i];
            pull[i] += options.RelaxWeight * d;
            diag[i] += options.RelaxWeight;
            // Above the limit the step term is the quadratic (d ∓ limit)², pulling the
            // step back to the limit, not to nothing.
            if (std::fabs(d) > limit) {
              pull[i] += options.StepWeight * (d - std::copysign(limit, d));
              diag[i] += options.StepWeight;
            }
          }
          ++count;
        });
        if (count == 0) return;
        const TVector3& t = target[n.at];
        const auto& g = metric[n.at];
        const TVector3 f0 = lab(x);
        double jac[3][4];  // G · ∂Lab/∂ink
        for (int i = 0; i < 4; ++i) {
          const double h = x[std::size_t(i)] > 0.5 ? -1e-5 : 1e-5;
          TCmyk xp = x;
          xp[std::size_t(i)] += h;
          const TVector3 f1 = lab(xp);
          double dl[3];
          for (int c = 0; c < 3; ++c) dl[c] = (f1[std::size_t(c)] - f0[std::size_t(c)]) / h;
          for (int c = 0; c < 3; ++c)
            jac[c][i] = g[std::size_t(c * 3)] * dl[0] + g[std::size_t(c * 3 + 1)] * dl[1] +
                        g[std::size_t(c * 3 + 2)] * dl[2];
        }
        double res[3];
        for (int c = 0; c < 3; ++c) {
          res[c] = 0.0;
          for (int k = 0; k < 3; ++k)
            res[c] += g[std::size_t(c * 3 + k)] * (t[std::size_t(k)] - f0[std::size_t(k)]);
        }
        double a[4][4], b[4];
        for (int i = 0; i < 4; ++i) {
          b[i] = pull[i];
          for (int c = 0; c < 3; ++c) b[i] += jac[c][i] * res[c];
          for (int j = 0; j < 4; ++j) {
            a[i][j] = 0.0;
            for (int c = 0; c < 3; ++c) a[i][j] += jac[c][i] * jac[c][j];
          }
          a[i][i] += diag[i] + 1e-9;
        }
        // The preference for black acts along the colour's own direction only (the null
        // direction of the colour's Jacobian, the colour inks trading against the black),
        // so that it never buys black with colour.
        double nd[4], len2 = 0.0;
        NullDirection(jac, nd);
        for (double v : nd) len2 += v * v;
        if (len2 > 0.0)
          for (int i = 0; i < 4; ++i) b[i] += options.BlackReward * nd[i] * nd[3] / len2;
        if (!Solve4(a, b)) return;
        const double allowed = std::max(DeltaE2000(f0, t), tolerance[n.at]);
        bool moved = false;
        TCmyk xn = x;
        for (double frac = 1.0; frac > 0.1 && !moved; frac /= 2.0) {
          xn = {x[0] + frac * b[0], x[1] + frac * b[1], x[2] + frac * b[2], x[3] + frac * b[3]};
          xn[3] = std::min(xn[3], std::max(x[3], mostBlack[n.at][3]));
          Project(xn, maxInk);
          moved = DeltaE2000(lab(xn), t) <= allowed;
        }
        if (moved) table.Inks[n.at] = xn;
      });
}

// For every node the nearest in-gamut node (nearest by the lengths of the appearance space;
// the lower node number among equals), found by propagating seeds through the grid: sweeps
// forward and back, each node taking the nearest of its own and its neighbours' seeds, until
// no seed changes.
std::vector<int> NearestInGamutNodes(const TInkTable& table) {
  std::vector<int> seed(kTableNodeCount, -1);
  for (std::size_t i = 0; i < std::size_t(kTableNodeCount); ++i)
    if (table.InGamut[i]) seed[i] = int(i);
  for (bool changed = true; changed;) {
    changed = false;
    for (int pass = 0; pass < 2; ++pass)
      for (int s = 0; s < kTableNodeCount; ++s) {
        const TNode n = NodeOf(std::size_t(pass == 0 ? s : kTableNodeCount - 1 - s));
        int best = seed[n.at];
        double bestD = best >= 0 ? NodeDistance2(n, NodeOf(std::size_t(best)))
                                 : std::numeric_limits<double>::infinity();
        ForEachNodeAround(n, [&](const TNode& around) {
          const int cand = seed[around.at];
          if (cand < 0 || cand == best) return;
          const double d = NodeDistance2(n, NodeOf(std::size_t(cand)));
          if (d < bestD || (d == bestD && cand < best)) {
            bestD = d;
            best = cand;
          }
        });
        if (best != seed[n.at]) {
          seed[n.at] = best;
          changed = true;
        }
      }
  }
  return seed;
}

// Stage 5: every other node starts from its nearest in-gamut node and moves to the nearest
// printable colour.
void FillOutOfGamut(const PrinterAppearance& printer, const TTableOptions& options,
                    const std::vector<TCmyk>& mostBlack, TInkTable& table) {
  const std::vector<int> seed = NearestInGamutNodes(table);
  const double maxInk = options.MaxInk;
  ForEachNode(options.Threads, [&](const TNode& n) {
    if (table.InGamut[n.at]) return;
    const TVector3 target = TableNodeJab(n.p, n.q, n.r);
    const std::size_t from = std::size_t(seed[n.at]);
    const TCmyk smooth = NearestPrintable(printer, target, table.Inks[from], maxInk);
    if (table.Inks[from] == mostBlack[from]) {
      table.Inks[n.at] = smooth;
      return;
    }
    // The search from the relaxed inks may settle on a slightly worse local optimum than
    // the one from the most-black inks; the closer colour wins unless both are as good.
    const TCmyk rich = NearestPrintable(printer, target, mostBlack[from], maxInk);
    const auto dist = [&](const TCmyk& x) {
      const TVector3 f = printer.Jab(x);
      return std::sqrt((f[0] - target[0]) * (f[0] - target[0]) +
                       (f[1] - target[1]) * (f[1] - target[1]) +
                       (f[2] - target[2]) * (f[2] - target[2]));
    };
    table.Inks[n.at] = dist(rich) + 0.05 < dist(smooth) ? rich : smooth;
  });
}

}  // namespace

// Gaussian elimination with partial pivoting; false when the matrix is singular.
bool Solve4(double a[4][4], double b[4]) {
  for (int c = 0; c < 4; ++c) {
    int piv = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (!(std::fabs(a[piv][c]) > 1e-300)) return false;
    if (piv != c) {
      for (int k = 0; k < 4; ++k) std::swap(a[c][k], a[piv][k]);
      std::swap(b[c], b[piv]);
    }
    for (int r = c + 1; r < 4; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 4; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = 3; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < 4; ++k) s -= a[c][k] * b[k];
    b[c] = s / a[c][c];
  }
  return true;
}

void ProjectOntoInkRange(TCmyk& x, double maxInk) {
  Project(x, maxInk);
}

void ParallelFor(int count, int threads, const std::function<void(int)>& fn) {
  if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, std::max(count, 1));
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++) fn(i);
  };
  if (threads == 1) {
    work();
    return;
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

PrinterAppearance::PrinterAppearance(const PrinterModel& model, const TCamViewing& printerSide)
    : model_(model),
      viewing_(printerSide),
      paperY_(model.PaperXyz()[1] > 0 ? model.PaperXyz()[1] : 1.0) {}

TVector3 PrinterAppearance::Jab(const TCmyk& cmyk) const {
  const TVector3 xyz = model_.Xyz(cmyk);
  return CamForward(viewing_, {xyz[0] / paperY_, xyz[1] / paperY_, xyz[2] / paperY_});
}

void PrinterAppearance::JabRun(std::span<const TCmyk> cmyk, std::span<TVector3> jab) const {
  ZZ_ASSERT(cmyk.size() == jab.size());
  constexpr std::size_t kBlock = 16;
  TVector3 xyz[kBlock];
  for (std::size_t first = 0; first < cmyk.size(); first += kBlock) {
    const std::size_t n = std::min(kBlock, cmyk.size() - first);
    model_.XyzRun(cmyk.subspan(first, n), std::span<TVector3>(xyz, n));
    for (std::size_t i = 0; i < n; ++i)
      xyz[i] = {xyz[i][0] / paperY_, xyz[i][1] / paperY_, xyz[i][2] / paperY_};
    CamForwardRun(viewing_, std::span<const TVector3>(xyz, n), jab.subspan(first, n));
  }
}

TVector3 PrinterAppearance::XyzOfJab(const TVector3& jab) const {
  const TVector3 xyz = CamReverse(viewing_, jab);
  return {xyz[0] * paperY_, xyz[1] * paperY_, xyz[2] * paperY_};
}

TVector3 TableNodeJab(int p, int q, int r) {
  return {50.0 + 50.0 * (r - 32) / 32.0, kTableChromaRange * (p - 32) / 32.0,
          kTableChromaRange * (q - 32) / 32.0};
}

std::array<uint8_t, 6> TInkTable::NodeAmounts(int index) const {
  const TCmyk& x = Inks[std::size_t(index)];
  const auto amount = [](double v) {
    return uint8_t(std::clamp(std::nearbyint(v * 255.0), 0.0, 255.0));
  };
  return {amount(x[3]), amount(x[0]), amount(x[1]), amount(x[2]), 0, 0};
}

TCmyk TInkTable::Lookup(const TVector3& jab) const {
  const TVector3 g = JabToTableGrid(jab);
  int base[3], upper[3];
  double frac[3];
  for (int d = 0; d < 3; ++d) {
    base[d] = int(g[std::size_t(d)]);
    upper[d] = std::min(base[d] + 1, kTableAxis - 1);
    frac[d] = g[std::size_t(d)] - base[d];
  }
  double acc[4] = {0, 0, 0, 0};  // in file order: black, cyan, magenta, yellow
  for (int corner = 0; corner < 8; ++corner) {
    const int p = corner & 1 ? upper[0] : base[0];
    const int q = corner & 2 ? upper[1] : base[1];
    const int r = corner & 4 ? upper[2] : base[2];
    const double w = (corner & 1 ? frac[0] : 1 - frac[0]) * (corner & 2 ? frac[1] : 1 - frac[1]) *
                     (corner & 4 ? frac[2] : 1 - frac[2]);
    const auto a = NodeAmounts(TableNodeIndex(p, q, r));
    for (int i = 0; i < 4; ++i) acc[i] += w * a[std::size_t(i)];
  }
  const auto amount = [](double v) { return std::clamp(std::nearbyint(v), 0.0, 255.0) / 255.0; };
  return {amount(acc[1]), amount(acc[2]), amount(acc[3]), amount(acc[0])};
}

TSmoothness MeasureSmoothness(const TInkTable& t) {
  TSmoothness s;
  std::vector<double> steps, bends;
  for (int p = 0; p < kTableAxis; ++p)
    for (int q = 0; q < kTableAxis; ++q)
      for (int r = 0; r < kTableAxis; ++r)
        for (int axis = 0; axis < 3; ++axis) {
          int idx[3];
          bool ok = true;
          for (int k = 0; k < 3 && ok; ++k) {
            const int pp = p + (axis == 0 ? k : 0), qq = q + (axis == 1 ? k : 0),
                      rr = r + (axis == 2 ? k : 0);
            ok = pp < kTableAxis && qq < kTableAxis && rr < kTableAxis;
            if (ok) {
              idx[k] = TableNodeIndex(pp, qq, rr);
              ok = t.InGamut[std::size_t(idx[k])] != 0;
            }
          }
          if (!ok) continue;
          const auto a = t.NodeAmounts(idx[0]), b = t.NodeAmounts(idx[1]),
                     c = t.NodeAmounts(idx[2]);
          int step = 0, bend = 0;
          for (std::size_t i = 0; i < 4; ++i) {
            step = std::max(step, std::abs(int(b[i]) - int(a[i])));
            bend = std::max(bend, std::abs(int(a[i]) - 2 * int(b[i]) + int(c[i])));
          }
          steps.push_back(step);
          bends.push_back(bend);
          s.StepsAbove10Percent += step > 26;
          s.BendsAbove5Percent += bend > 13;
        }
  s.Triples = long(steps.size());
  s.Step = SummariseErrors(std::move(steps));
  s.Bend = SummariseErrors(std::move(bends));
  return s;
}

TInkTable BuildProfileTable(const PrinterAppearance& printer, const TTableOptions& options,
                            std::vector<TVector3>* gamutSamples) {
  TInkTable table;
  table.MaxInk = options.MaxInk;
  table.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
  table.InGamut.assign(kTableNodeCount, 0);
  // The five stages; each reads only what the ones before it left.
  TLevelSearch search = SearchBlackLevels(printer, options, gamutSamples);
  RefineMostBlack(printer, options, search, table);
  if (table.InGamutCount == 0) return table;
  const std::vector<TCmyk> mostBlack = table.Inks;
  if (options.BlackShare < 1.0) ShareTheBlack(printer, options, search, mostBlack, table);
  search = {};  // the level hits are large and not needed any more
  if (options.RelaxPasses > 0) RelaxInGamut(printer, options, mostBlack, table);
  FillOutOfGamut(printer, options, mostBlack, table);
  return table;
}

}  // namespace zezivo
