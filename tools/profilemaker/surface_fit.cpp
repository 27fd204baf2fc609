#include "tools/profilemaker/surface_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "color/color_conversions.h"
#include "tools/profilemaker/printer_gamut.h"

namespace zezivo {
namespace {

// The colour of inks and its 3 × 4 Jacobian (forward differences, stepping away from the
// nearer end of each ink).
struct TLinearColour {
  TVector3 jab;
  double jac[3][4];
};

TLinearColour Linearise(const PrinterAppearance& printer, const TCmyk& x) {
  TLinearColour out;
  out.jab = printer.Jab(x);
  for (int i = 0; i < 4; ++i) {
    const double h = x[std::size_t(i)] > 0.5 ? -1e-5 : 1e-5;
    TCmyk xp = x;
    xp[std::size_t(i)] += h;
    const TVector3 f = printer.Jab(xp);
    for (int c = 0; c < 3; ++c) out.jac[c][i] = (f[std::size_t(c)] - out.jab[std::size_t(c)]) / h;
  }
  return out;
}

// A surface colour and the eight nodes the driver interpolates it from.
struct TSurfaceColour {
  TVector3 jab;
  std::array<int, 8> node;
  std::array<double, 8> weight;
  double importance = 1.0;  // how much its error counts
};

// The cell of a colour as the driver's lookup takes it (upper neighbours held at the last node).
TSurfaceColour CellOf(const TVector3& jab) {
  const TVector3 g = JabToTableGrid(jab);
  int base[3], upper[3];
  double frac[3];
  for (int d = 0; d < 3; ++d) {
    base[d] = int(g[std::size_t(d)]);
    upper[d] = std::min(base[d] + 1, kTableAxis - 1);
    frac[d] = g[std::size_t(d)] - base[d];
  }
  TSurfaceColour s;
  s.jab = jab;
  for (int corner = 0; corner < 8; ++corner) {
    const int p = corner & 1 ? upper[0] : base[0];
    const int q = corner & 2 ? upper[1] : base[1];
    const int r = corner & 4 ? upper[2] : base[2];
    s.node[std::size_t(corner)] = TableNodeIndex(p, q, r);
    s.weight[std::size_t(corner)] = (corner & 1 ? frac[0] : 1 - frac[0]) *
                                    (corner & 2 ? frac[1] : 1 - frac[1]) *
                                    (corner & 4 ? frac[2] : 1 - frac[2]);
  }
  return s;
}

struct TNodeAt {
  int p, q, r;
};
TNodeAt NodeAtIndex(int n) {
  return {n / (kTableAxis * kTableAxis), (n / kTableAxis) % kTableAxis, n % kTableAxis};
}

TCmyk Interpolate(const TSurfaceColour& s, const std::vector<TCmyk>& inks) {
  TCmyk x = {0, 0, 0, 0};
  for (std::size_t c = 0; c < 8; ++c)
    for (std::size_t i = 0; i < 4; ++i) x[i] += s.weight[c] * inks[std::size_t(s.node[c])][i];
  return x;
}

}  // namespace

TSurfaceFitReport FitTableAtSurface(const PrinterAppearance& printer, TInkTable& table,
                                    const TSurfaceFitOptions& options) {
  TSurfaceFitReport report;
  if (table.InGamutCount == 0 || options.Passes <= 0) return report;
  // The face colours whose cell reaches beyond the gamut.
  const std::vector<TCmyk> faceInks = GamutSurfaceInks(table.MaxInk, options.SurfaceSteps);
  std::vector<TVector3> faceJab(faceInks.size());
  ParallelFor(int(faceInks.size()), options.Threads,
              [&](int i) { faceJab[std::size_t(i)] = printer.Jab(faceInks[std::size_t(i)]); });
  std::vector<TSurfaceColour> colours;
  for (std::size_t f = 0; f < faceJab.size(); ++f) {
    const TVector3& jab = faceJab[f];
    TSurfaceColour s = CellOf(jab);
    // The edges and corners of the ink range (three or four inks at none or full) are the
    // solids and overprints the mappings aim for, and hold few face colours: they count more.
    int bounds = 0;
    for (double v : faceInks[f]) bounds += v <= 0.0 || v >= 1.0;
    s.importance = 1.0 + options.EdgeWeight * std::max(0, bounds - 2);
    bool beyond = false;
    for (int n : s.node) beyond = beyond || !table.InGamut[std::size_t(n)];
    if (beyond) colours.push_back(s);
  }
  report.SurfaceColours = int(colours.size());
  if (colours.empty()) return report;

  // The nodes to fit, in node order, each with the surface colours it takes part in.
  struct TShare {
    int colour;
    double weight;
  };
  std::vector<int> slot(kTableNodeCount, -1);
  std::vector<int> nodes;
  for (const TSurfaceColour& s : colours)
    for (int n : s.node) slot[std::size_t(n)] = 0;
  for (int n = 0; n < kTableNodeCount; ++n)
    if (slot[std::size_t(n)] == 0) {
      slot[std::size_t(n)] = int(nodes.size());
      nodes.push_back(n);
    }
  std::vector<std::vector<TShare>> shares(nodes.size());
  for (std::size_t k = 0; k < colours.size(); ++k)
    for (std::size_t c = 0; c < 8; ++c)
      if (colours[k].weight[c] > 0.0)
        shares[std::size_t(slot[std::size_t(colours[k].node[c])])].push_back(
            {int(k), colours[k].weight[c]});
  std::array<std::vector<int>, 2> byParity;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const int n = nodes[i];
    const int sum = n / (kTableAxis * kTableAxis) + (n / kTableAxis) % kTableAxis + n % kTableAxis;
    byParity[std::size_t(sum & 1)].push_back(int(i));
  }
  report.Nodes = int(nodes.size());

  const auto amount = [](double v) {
    return int(std::clamp(std::nearbyint(v * 255.0), 0.0, 255.0));
  };
  // No step between in-gamut neighbours grows beyond a tenth of an ink (the maker's own
  // smoothness figures count those), nor beyond the table's largest step before the fit;
  // a step that was larger only shrinks.
  const int largestStep = std::min(int(MeasureSmoothness(table).Step.Max), 26);

  const std::vector<TCmyk> start = table.Inks;
  std::vector<TCmyk>& inks = table.Inks;
  std::vector<TLinearColour> at(colours.size());
  std::vector<double> error(colours.size());
  // Every surface colour: what its interpolated inks print, linearised, less the colour.
  const auto residuals = [&] {
    ParallelFor(int(colours.size()), options.Threads, [&](int k) {
      const TSurfaceColour& s = colours[std::size_t(k)];
      TLinearColour& l = at[std::size_t(k)];
      l = Linearise(printer, Interpolate(s, inks));
      for (int c = 0; c < 3; ++c) l.jab[std::size_t(c)] -= s.jab[std::size_t(c)];
      error[std::size_t(k)] =
          std::sqrt(l.jab[0] * l.jab[0] + l.jab[1] * l.jab[1] + l.jab[2] * l.jab[2]);
    });
  };
  const auto measure = [&](double& mean, double& max) {
    double sum = 0.0;
    max = 0.0;
    for (double e : error) {
      sum += e;
      max = std::max(max, e);
    }
    mean = sum / double(error.size());
  };
  const double inkWeight = options.InkWeight * options.InkWeight;
  const double stepLimit = options.StepLimit / 255.0;
  residuals();
  measure(report.MeanErrorBefore, report.MaxErrorBefore);
  // One Gauss–Newton step for a node on its share of the surface colours' errors (each colour
  // counted by the node's weight in it, so that a colour whose nodes all move is corrected
  // about once), its own colour when it lies in the gamut, the steps to its neighbours above
  // the limit, and the pull toward its first inks.
  const auto update = [&](int i) {
    const int node = nodes[std::size_t(i)];
    const TNodeAt n = NodeAtIndex(node);
    const TCmyk x = inks[std::size_t(node)];
    double a[4][4] = {}, g[4] = {}, total = 0.0;
    const auto add = [&](const double jac[3][4], const TVector3& r, double w) {
      for (int p = 0; p < 4; ++p) {
        for (int c = 0; c < 3; ++c) g[p] += w * jac[c][p] * r[std::size_t(c)];
        for (int q = 0; q < 4; ++q)
          for (int c = 0; c < 3; ++c) a[p][q] += w * jac[c][p] * jac[c][q];
      }
    };
    for (const TShare& sh : shares[std::size_t(i)]) {
      const TLinearColour& l = at[std::size_t(sh.colour)];
      const double w = sh.weight * colours[std::size_t(sh.colour)].importance;
      add(l.jac, l.jab, w);
      total += w;
    }
    const double scale = std::max(total, 1.0);
    const bool inside = table.InGamut[std::size_t(node)] != 0;
    if (inside) {
      TLinearColour own = Linearise(printer, x);
      const TVector3 target = TableNodeJab(n.p, n.q, n.r);
      for (int c = 0; c < 3; ++c) own.jab[std::size_t(c)] -= target[std::size_t(c)];
      add(own.jac, own.jab, options.OwnColourWeight * scale);
    }
    std::vector<int> neighbours;
    static constexpr int kSteps[6][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0},
                                         {0, 1, 0},  {0, 0, -1}, {0, 0, 1}};
    for (const auto& d : kSteps) {
      const int p = n.p + d[0], q = n.q + d[1], r = n.r + d[2];
      if (p < 0 || q < 0 || r < 0 || p >= kTableAxis || q >= kTableAxis || r >= kTableAxis)
        continue;
      const int m = TableNodeIndex(p, q, r);
      neighbours.push_back(m);
      const TCmyk& y = inks[std::size_t(m)];
      for (std::size_t k = 0; k < 4; ++k) {
        const double diff = x[k] - y[k];
        if (std::fabs(diff) <= stepLimit) continue;
        a[k][k] += options.StepWeight * scale;
        g[k] += options.StepWeight * scale * (diff - std::copysign(stepLimit, diff));
      }
    }
    const double pull = inkWeight * scale;
    for (std::size_t p = 0; p < 4; ++p) {
      a[p][p] += pull;
      g[p] += pull * (x[p] - start[std::size_t(node)][p]);
    }
    // The step within the ink range: an ink the step would take past none or full is held
    // there and the others solved again (a step clipped afterwards would leave the colour
    // the other inks were moved for).
    double step[4] = {0, 0, 0, 0};
    bool held[4] = {false, false, false, false};
    for (int round = 0; round < 4; ++round) {
      int freeInks[4], count = 0;
      for (int p = 0; p < 4; ++p)
        if (!held[p]) freeInks[count++] = p;
      double m[4][4] = {}, rhs[4] = {};
      for (int k = 0; k < 4; ++k) m[k][k] = 1.0;
      for (int k = 0; k < count; ++k) {
        const int p = freeInks[k];
        rhs[k] = -g[p];
        for (int q = 0; q < 4; ++q)
          if (held[q]) rhs[k] -= a[p][q] * step[q];
        for (int j = 0; j < count; ++j) m[k][j] = a[p][freeInks[j]];
      }
      if (!Solve4(m, rhs)) return;
      bool clipped = false;
      for (int k = 0; k < count; ++k) {
        const int p = freeInks[k];
        step[p] = options.Damping * rhs[k];
        const double v = x[std::size_t(p)] + step[p];
        if (v < 0.0 || v > 1.0) {
          step[p] = std::clamp(v, 0.0, 1.0) - x[std::size_t(p)];
          held[p] = true;
          clipped = true;
        }
      }
      if (!clipped) break;
    }
    // No step to a neighbour in the gamut grows beyond the limit (nor beyond what it was):
    // the step is halved until none does.
    for (double frac = 1.0; frac > 1.0 / 64.0; frac /= 2.0) {
      TCmyk moved = x;
      for (std::size_t p = 0; p < 4; ++p) moved[p] += frac * step[p];
      ProjectOntoInkRange(moved, table.MaxInk);
      bool fits = true;
      if (inside)
        for (int m : neighbours) {
          if (!table.InGamut[std::size_t(m)]) continue;
          const TCmyk& y = inks[std::size_t(m)];
          for (std::size_t k = 0; k < 4 && fits; ++k) {
            const int before = std::abs(amount(x[k]) - amount(y[k]));
            fits = std::abs(amount(moved[k]) - amount(y[k])) <= std::max(largestStep, before);
          }
        }
      if (fits) {
        inks[std::size_t(node)] = moved;
        return;
      }
    }
  };
  // The nodes in two interleaved sets (p + q + r even, then odd): a node's axis neighbours
  // are all in the other set and stay as they are while it moves.
  for (int pass = 0; pass < options.Passes; ++pass)
    for (int parity = 0; parity < 2; ++parity) {
      const std::vector<int>& set = byParity[std::size_t(parity)];
      ParallelFor(int(set.size()), options.Threads, [&](int j) { update(set[std::size_t(j)]); });
      residuals();
    }
  measure(report.MeanErrorAfter, report.MaxErrorAfter);
  return report;
}

}  // namespace zezivo
