/*
 * Fits a printer model to measured patches and uses it to turn ink amounts into XYZ. Fit averages
 * the patches into paper, solid corners and single-ink ramps, then for each candidate n derives
 * dot-gain knots, has FromNeugebauer build a starting model, refits its controls with RidgeFit and
 * keeps the candidate with the smallest mean error. Basis serves both the fit and the evaluation
 * in Xyz and XyzRun, so its weight order must stay in step with the order in which FromNeugebauer
 * fills coef_. SetKnots must run before Basis, because the weights are computed from the coverage
 * tables it fills.
 */
#include "tools/profilemaker/printer_model.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "color/color_conversions.h"
#include "platform/core/errors.h"

namespace zezivo {
namespace {

// The same margin applies at the other end in Fit: an amount above 0.9995 counts as full ink.
constexpr double kZeroInk = 0.0005;  // an amount below 0.05 % counts as no ink

// Solves the symmetric positive definite system A x = b in place (Cholesky); A is n × n,
// row-major. Returns false when A is not positive definite.
bool SolveSpd(std::vector<double>& A, std::vector<double>& b, int n) {
  // Only the lower triangle of A is read, and the factor L overwrites it, so the caller's matrix
  // is gone afterwards. Column j needs the finished columns before it.
  for (int j = 0; j < n; ++j) {
    double d = A[std::size_t(j * n + j)];
    for (int k = 0; k < j; ++k) d -= A[std::size_t(j * n + k)] * A[std::size_t(j * n + k)];
    if (d <= 0.0) return false;
    d = std::sqrt(d);
    A[std::size_t(j * n + j)] = d;
    for (int i = j + 1; i < n; ++i) {
      double s = A[std::size_t(i * n + j)];
      for (int k = 0; k < j; ++k) s -= A[std::size_t(i * n + k)] * A[std::size_t(j * n + k)];
      A[std::size_t(i * n + j)] = s / d;
    }
  }
  // Forward substitution solves L z = b, leaving z in b.
  for (int i = 0; i < n; ++i) {
    double s = b[std::size_t(i)];
    for (int k = 0; k < i; ++k) s -= A[std::size_t(i * n + k)] * b[std::size_t(k)];
    b[std::size_t(i)] = s / A[std::size_t(i * n + i)];
  }
  // Back substitution solves Lᵀ x = z from the last row up. Lᵀ is read as column i of the stored
  // lower triangle, hence the swapped indices.
  for (int i = n - 1; i >= 0; --i) {
    double s = b[std::size_t(i)];
    for (int k = i + 1; k < n; ++k) s -= A[std::size_t(k * n + i)] * b[std::size_t(k)];
    b[std::size_t(i)] = s / A[std::size_t(i * n + i)];
  }
  return true;
}

// Ridge-regularised least squares: minimises |A x − y|² + λ |x − prior|² per channel.
// `rows` holds the basis values of every patch (count × n).
std::array<std::vector<double>, 3> RidgeFit(const std::vector<double>& rows,
                                            const std::vector<TVector3>& targets, int n,
                                            double lambdaScale,
                                            const std::array<std::vector<double>, 3>& prior) {
  // Forms the normal equations (AᵀA + λI) x = Aᵀy + λ·prior once for the matrix and once per
  // channel for the right-hand side.
  const std::size_t count = targets.size();
  std::vector<double> ata(std::size_t(n * n), 0.0);
  for (std::size_t p = 0; p < count; ++p) {
    const double* r = &rows[p * std::size_t(n)];
    for (int i = 0; i < n; ++i) {
      // Skipping zeros saves most of the work on patches with inks at none or full: paper white
      // has a single non-zero weight among the 81.
      if (r[i] == 0.0) continue;
      for (int j = 0; j <= i; ++j) ata[std::size_t(i * n + j)] += r[i] * r[j];
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) ata[std::size_t(j * n + i)] = ata[std::size_t(i * n + j)];
  double trace = 0.0;
  for (int i = 0; i < n; ++i) trace += ata[std::size_t(i * n + i)];
  // Scaling by the mean diagonal keeps the pull equally strong for small and large charts. With
  // Fit's 1e-3, 810 patches and 81 controls, λ is at most 0.01, since a patch's squared weights
  // sum to no more than 1. The floor keeps λ positive.
  const double lambda = std::max(1e-12, lambdaScale * trace / n);
  std::array<std::vector<double>, 3> out;
  for (int c = 0; c < 3; ++c) {
    // Each channel needs a fresh copy because SolveSpd overwrites the matrix.
    std::vector<double> A = ata;
    std::vector<double> b(std::size_t(n), 0.0);
    for (std::size_t p = 0; p < count; ++p) {
      const double* r = &rows[p * std::size_t(n)];
      for (int i = 0; i < n; ++i) b[std::size_t(i)] += r[i] * targets[p][std::size_t(c)];
    }
    for (int i = 0; i < n; ++i) {
      // λ has to enter both sides. A control that no patch touches then has the equation λx =
      // λ·prior and comes out as its prior value instead of making the system singular.
      A[std::size_t(i * n + i)] += lambda;
      b[std::size_t(i)] += lambda * prior[std::size_t(c)][std::size_t(i)];
    }
    if (!SolveSpd(A, b, n)) throw ZInputError("the measurements do not determine a printer model");
    out[std::size_t(c)] = std::move(b);
  }
  return out;
}

// Takes a value into the 1/n space in which the model is linear in its controls. The floor keeps a
// zero or negative measurement from giving NaN under a fractional exponent.
double Yn(double v, double invN) {
  return std::pow(std::max(v, 1e-9), invN);
}

}  // namespace

// Gives every ink the straight curve. The controls stay zero, so Xyz returns 1e-6 in each channel
// until FromNeugebauer or Fit has produced a filled model.
PrinterModel::PrinterModel() {
  for (int i = 0; i < 4; ++i) SetKnots(i, {});
}

void PrinterModel::SetKnots(int ink, std::vector<std::array<double, 2>> knots) {
  // A list that is not empty needs at least two knots with ascending amounts, because the loop
  // below reads knots in pairs and only moves forward.
  if (knots.empty()) knots = {{0.0, 0.0}, {1.0, 1.0}};
  knots_[std::size_t(ink)] = knots;
  auto& table = coverage_[std::size_t(ink)];
  std::size_t k = 0;
  for (int s = 0; s <= kCoverageSteps; ++s) {
    const double x = double(s) / kCoverageSteps;
    while (k + 2 < knots.size() && knots[k + 1][0] < x) ++k;
    // The knots are resampled to an even table so that Coverage needs no search. With knots (0,
    // 0), (0.5, 0.7), (1, 1), x = 0.75 falls in the second pair, t is 0.5 and the entry is 0.85.
    const auto& p = knots[k];
    const auto& q = knots[k + 1];
    // Two knots at the same amount give t = 0, which avoids a division by zero; the clamp holds
    // the end values outside the knots.
    const double t = q[0] > p[0] ? std::clamp((x - p[0]) / (q[0] - p[0]), 0.0, 1.0) : 0.0;
    table[std::size_t(s)] = float(p[1] + t * (q[1] - p[1]));
  }
}

double PrinterModel::Coverage(int ink, double amount) const {
  const double x = std::clamp(amount, 0.0, 1.0) * kCoverageSteps;
  // Amount 1.0 gives x = 1024; capping i at 1023 makes t = 1, so the last entry is reached without
  // reading past the table.
  const int i = std::min(int(x), kCoverageSteps - 1);
  const double t = x - i;
  const auto& table = coverage_[std::size_t(ink)];
  return table[std::size_t(i)] + t * (table[std::size_t(i + 1)] - table[std::size_t(i)]);
}

void PrinterModel::Basis(const TCmyk& cmyk, double* w) const {
  // Per ink, the three quadratic Bernstein weights of its coverage. They sum to 1, and so do the
  // 81 products. Cyan alone at coverage 0.5 gives w[0] = 0.25, w[1] = 0.5, w[2] = 0.25 and zeros
  // elsewhere.
  double b[4][3];
  for (int i = 0; i < 4; ++i) {
    const double a = Coverage(i, cmyk[std::size_t(i)]);
    b[i][0] = (1.0 - a) * (1.0 - a);
    b[i][1] = 2.0 * a * (1.0 - a);
    b[i][2] = a * a;
  }
  // Index c + 3m + 9y + 27k.
  int idx = 0;
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < 3; ++y) {
      const double yk = b[2][y] * b[3][k];
      for (int m = 0; m < 3; ++m) {
        const double myk = b[1][m] * yk;
        w[idx++] = b[0][0] * myk;
        w[idx++] = b[0][1] * myk;
        w[idx++] = b[0][2] * myk;
      }
    }
}

TVector3 PrinterModel::Xyz(const TCmyk& cmyk) const {
  double w[kBasis];
  Basis(cmyk, w);
  // The three channels' sums side by side: each is still added up term by term in the basis
  // order, but the three chains of additions run at once instead of one after the other.
  const auto& k0 = coef_[0];
  const auto& k1 = coef_[1];
  const auto& k2 = coef_[2];
  double s0 = 0.0, s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < std::size_t(kBasis); ++i) {
    s0 += w[i] * k0[i];
    s1 += w[i] * k1[i];
    s2 += w[i] * k2[i];
  }
  // The least-squares controls are not bounded below, so a sum may drop under zero; the floor
  // keeps pow from returning NaN before the result leaves the 1/n space.
  return {std::pow(std::max(s0, 1e-6), n_), std::pow(std::max(s1, 1e-6), n_),
          std::pow(std::max(s2, 1e-6), n_)};
}

void PrinterModel::XyzRun(std::span<const TCmyk> cmyk, std::span<TVector3> xyz) const {
  ZZ_ASSERT(cmyk.size() == xyz.size());
  constexpr std::size_t kBlock = 4;
  double w[kBlock][kBasis];
  double s[kBlock][3];
  const auto& k0 = coef_[0];
  const auto& k1 = coef_[1];
  const auto& k2 = coef_[2];
  for (std::size_t first = 0; first < cmyk.size(); first += kBlock) {
    // The last block may be short: ten ink sets run as 4, 4 and 2.
    const std::size_t n = std::min(kBlock, cmyk.size() - first);
    for (std::size_t j = 0; j < n; ++j) {
      Basis(cmyk[first + j], w[j]);
      s[j][0] = s[j][1] = s[j][2] = 0.0;
    }
    // Every sum term by term in the basis order, as Xyz adds it.
    for (std::size_t i = 0; i < std::size_t(kBasis); ++i)
      for (std::size_t j = 0; j < n; ++j) {
        s[j][0] += w[j][i] * k0[i];
        s[j][1] += w[j][i] * k1[i];
        s[j][2] += w[j][i] * k2[i];
      }
    for (std::size_t j = 0; j < n; ++j)
      xyz[first + j] = {std::pow(std::max(s[j][0], 1e-6), n_),
                        std::pow(std::max(s[j][1], 1e-6), n_),
                        std::pow(std::max(s[j][2], 1e-6), n_)};
  }
}

PrinterModel PrinterModel::FromNeugebauer(
    double n, const std::array<std::vector<std::array<double, 2>>, 4>& knots,
    const std::array<TVector3, 16>& primaries) {
  // n must not be zero, and primaries[0] is taken as the paper.
  PrinterModel m;
  m.n_ = n;
  m.invN_ = 1.0 / n;
  m.paper_ = primaries[0];
  for (int i = 0; i < 4; ++i) m.SetKnots(i, knots[std::size_t(i)]);
  // Degree elevation: a quadratic control index 0 / 2 is the linear corner 0 / 1, index 1 the
  // mean of both.
  for (int idx = 0; idx < kBasis; ++idx) {
    // Base-3 digits of the index, cyan first, matching the order in which Basis writes its
    // weights.
    int digits[4] = {idx % 3, (idx / 3) % 3, (idx / 9) % 3, idx / 27};
    for (int c = 0; c < 3; ++c) {
      double sum = 0.0;
      int terms = 0;
      // Averages the corners compatible with the digits. Index 1 (digits 1, 0, 0, 0) takes corners
      // 0 and 1, paper and cyan; index 40 has four ones and takes all 16. With such mid controls
      // the quadratic collapses to (1 − a)·paper + a·ink along each ink. At least one corner
      // always matches, so terms is never zero.
      for (int corner = 0; corner < 16; ++corner) {
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
          const int bit = (corner >> i) & 1;
          if ((digits[i] == 0 && bit) || (digits[i] == 2 && !bit)) ok = false;
        }
        if (!ok) continue;
        sum += Yn(primaries[std::size_t(corner)][std::size_t(c)], m.invN_);
        ++terms;
      }
      m.coef_[std::size_t(c)][std::size_t(idx)] = sum / terms;
    }
  }
  return m;
}

TVector3 PaperRelativeLab(const TVector3& xyz, const TVector3& paper) {
  // All three channels are divided by the paper's Y alone, which keeps the paper's own tint;
  // dividing each by its own paper value would make every paper neutral.
  const double y = paper[1] > 0.0 ? paper[1] : 1.0;
  return XyzToLab({xyz[0] / y, xyz[1] / y, xyz[2] / y});
}

std::vector<double> FitErrors(const PrinterModel& model, const std::vector<TPatch>& patches) {
  // One difference per patch, in patch order. Both colours are taken relative to the model's paper
  // so that they share one scale.
  std::vector<double> out;
  out.reserve(patches.size());
  for (const TPatch& p : patches)
    out.push_back(DeltaE2000(PaperRelativeLab(p.Xyz, model.PaperXyz()),
                             PaperRelativeLab(model.Xyz(p.Cmyk), model.PaperXyz())));
  return out;
}

PrinterModel PrinterModel::Fit(const std::vector<TPatch>& patches) {
  if (patches.size() < 16)
    throw ZInputError("a printer model needs at least 16 patches, the file has " +
                      std::to_string(patches.size()));
  const auto isZero = [](double v) { return v < kZeroInk; };
  // Paper white and the 16 corners (each ink none or full), averaged over repeats.
  std::array<TVector3, 16> cornerSum{};
  std::array<int, 16> cornerCount{};
  for (const TPatch& p : patches) {
    // Bit i is set where ink i is full; any amount between none and full rules the patch out. C =
    // 1 and Y = 0.9997 with no other ink gives corner 5.
    int corner = 0;
    bool isCorner = true;
    for (int i = 0; i < 4; ++i) {
      const double v = p.Cmyk[std::size_t(i)];
      if (v > 1.0 - kZeroInk)
        corner |= 1 << i;
      else if (!isZero(v))
        isCorner = false;
    }
    if (!isCorner) continue;
    for (int c = 0; c < 3; ++c)
      cornerSum[std::size_t(corner)][std::size_t(c)] += p.Xyz[std::size_t(c)];
    ++cornerCount[std::size_t(corner)];
  }
  if (cornerCount[0] == 0)
    throw ZInputError("the measurements have no paper white (a patch with C = M = Y = K = 0)");
  std::array<TVector3, 16> corner{};
  for (int s = 0; s < 16; ++s)
    if (cornerCount[std::size_t(s)] > 0)
      for (int c = 0; c < 3; ++c)
        corner[std::size_t(s)][std::size_t(c)] =
            cornerSum[std::size_t(s)][std::size_t(c)] / cornerCount[std::size_t(s)];
  const TVector3 paper = corner[0];
  // Corners the chart lacks: the layers' transmittances multiply.
  for (int s = 1; s < 16; ++s) {
    if (cornerCount[std::size_t(s)] > 0) continue;
    // With paper Y 0.8, cyan 0.2 and yellow 0.7, a missing cyan plus yellow corner becomes 0.8 ·
    // 0.25 · 0.875 = 0.175.
    for (int c = 0; c < 3; ++c) {
      double v = paper[std::size_t(c)];
      for (int i = 0; i < 4; ++i)
        if ((s >> i) & 1) {
          const int single = 1 << i;
          // An ink whose solid was not measured either is assumed to leave a fifth of the paper's
          // value in every channel.
          const double inkV = cornerCount[std::size_t(single)] > 0
                                  ? corner[std::size_t(single)][std::size_t(c)]
                                  : paper[std::size_t(c)] * 0.2;
          v *= inkV / paper[std::size_t(c)];
        }
      corner[std::size_t(s)][std::size_t(c)] = v;
    }
  }
  // Single-ink ramps: amount → XYZ, repeats averaged.
  std::array<std::map<double, std::pair<TVector3, int>>, 4> ramps;
  for (const TPatch& p : patches) {
    int ink = -1, count = 0;
    for (int i = 0; i < 4; ++i)
      if (!isZero(p.Cmyk[std::size_t(i)])) {
        ink = i;
        ++count;
      }
    if (count != 1) continue;
    const double d = p.Cmyk[std::size_t(ink)];
    // Solids are left out here because the knot at amount 1 is appended separately below.
    if (d > 1.0 - kZeroInk) continue;
    // Rounding to four decimals makes repeats such as 0.5 and 0.50001 share a key. The map's
    // ascending order is what SetKnots relies on.
    auto& e = ramps[std::size_t(ink)][std::round(d * 10000.0) / 10000.0];
    for (int c = 0; c < 3; ++c) e.first[std::size_t(c)] += p.Xyz[std::size_t(c)];
    ++e.second;
  }
  std::vector<TVector3> targets;
  targets.reserve(patches.size());

  PrinterModel best;
  double bestMean = 1e300;
  // The model is linear in its controls only for a fixed n, so 37 values from 1 to 10 in quarter
  // steps are each fitted in full.
  for (int step = 0; step <= 36; ++step) {
    const double n = 1.0 + 0.25 * step;
    const double invN = 1.0 / n;
    // Dot gain from the ramps: the effective coverage that puts the ramp colour on the line
    // from paper to full ink in Yule–Nielsen space (least squares over X, Y, Z).
    std::array<std::vector<std::array<double, 2>>, 4> knots;
    for (int i = 0; i < 4; ++i) {
      // An ink without a measured solid or without a ramp keeps an empty list, which SetKnots
      // turns into the straight curve.
      if (cornerCount[std::size_t(1 << i)] == 0 || ramps[std::size_t(i)].empty()) continue;
      std::vector<std::array<double, 2>> k = {{0.0, 0.0}};
      for (const auto& [d, e] : ramps[std::size_t(i)]) {
        double num = 0.0, den = 0.0;
        for (int c = 0; c < 3; ++c) {
          const double p0 = Yn(paper[std::size_t(c)], invN);
          const double p1 = Yn(corner[std::size_t(1 << i)][std::size_t(c)], invN);
          const double x = Yn(e.first[std::size_t(c)] / e.second, invN);
          num += (x - p0) * (p1 - p0);
          den += (p1 - p0) * (p1 - p0);
        }
        // Projects the ramp colour onto the paper-to-solid line. If every channel has p0 = 1, p1 =
        // 0.2 and x = 0.4, the coverage is 0.48 / 0.64 = 0.75. A solid equal to the paper gives no
        // direction, so the nominal amount stands.
        double a = den > 0.0 ? num / den : d;
        a = std::clamp(a, k.back()[1], 1.0);  // coverage never falls with the amount
        k.push_back({d, a});
      }
      k.push_back({1.0, 1.0});
      knots[std::size_t(i)] = std::move(k);
    }
    // This has to come before the rows are filled, because Basis uses the dot-gain curves
    // belonging to this n.
    PrinterModel m = FromNeugebauer(n, knots, corner);
    // Least-squares fit of the 81 controls, pulled toward the plain Neugebauer model.
    std::vector<double> rows(patches.size() * kBasis);
    targets.clear();
    for (std::size_t p = 0; p < patches.size(); ++p) {
      m.Basis(patches[p].Cmyk, &rows[p * kBasis]);
      TVector3 t;
      // The targets go into the same 1/n space as the controls, which is what makes the fit a
      // linear one.
      for (int c = 0; c < 3; ++c) t[std::size_t(c)] = Yn(patches[p].Xyz[std::size_t(c)], invN);
      targets.push_back(t);
    }
    std::array<std::vector<double>, 3> prior;
    for (int c = 0; c < 3; ++c)
      prior[std::size_t(c)].assign(m.coef_[std::size_t(c)].begin(), m.coef_[std::size_t(c)].end());
    const auto fitted = RidgeFit(rows, targets, kBasis, 1e-3, prior);
    for (int c = 0; c < 3; ++c)
      std::copy(fitted[std::size_t(c)].begin(), fitted[std::size_t(c)].end(),
                m.coef_[std::size_t(c)].begin());
    // Candidates are compared by colour difference rather than by fit residuals, since residuals
    // for different n lie in different spaces.
    const TErrorStats stats = SummariseErrors(FitErrors(m, patches));
    // The strict comparison keeps the smaller n on a tie.
    if (stats.Mean < bestMean) {
      bestMean = stats.Mean;
      best = m;
    }
  }
  return best;
}

}  // namespace zezivo
