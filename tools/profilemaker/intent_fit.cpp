#include "tools/profilemaker/intent_fit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "color/color_conversions.h"
#include "color/gma_intents.h"
#include "tools/profilemaker/printer_gamut.h"

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHueShiftUnit = 50.0 * kPi / 180.0;  // one unit of the hue-shift parameter

double Degrees(double radians) {
  return radians * 180.0 / kPi;
}
double HueDegrees(double a, double b) {
  const double h = Degrees(std::atan2(b, a));
  return h < 0 ? h + 360.0 : h;
}
double Chroma(const TVector3& jab) {
  return std::hypot(jab[1], jab[2]);
}
double HueDistance(double h1, double h2) {
  const double d = std::fabs(h1 - h2);
  return d > 180.0 ? 360.0 - d : d;
}

// Bradford adaptation of XYZ from one white to another.
TVector3 Adapt(const TVector3& xyz, const TVector3& from, const TVector3& to) {
  static constexpr double B[3][3] = {
      {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
  const auto cone = [](const TVector3& v) {
    TVector3 out{};
    for (int i = 0; i < 3; ++i) out[i] = B[i][0] * v[0] + B[i][1] * v[1] + B[i][2] * v[2];
    return out;
  };
  const TVector3 c = cone(xyz), f = cone(from), t = cone(to);
  TVector3 scaled{};
  for (int i = 0; i < 3; ++i) scaled[i] = c[i] * t[i] / f[i];
  // Back through the inverse of B (by solving, to keep one set of constants).
  TMatrix3 m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[std::size_t(i * 3 + j)] = B[i][j];
  return MatrixApply(MatrixInvert(m), scaled);
}

// A small dense linear solve (Gaussian elimination with partial pivoting), n unknowns.
std::vector<double> SolveDense(std::vector<double> a, std::vector<double> b, int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[std::size_t(r * n + c)]) > std::fabs(a[std::size_t(piv * n + c)])) piv = r;
    if (piv != c) {
      for (int k = 0; k < n; ++k) std::swap(a[std::size_t(c * n + k)], a[std::size_t(piv * n + k)]);
      std::swap(b[std::size_t(c)], b[std::size_t(piv)]);
    }
    const double d = a[std::size_t(c * n + c)];
    if (std::fabs(d) < 1e-300) continue;
    for (int r = c + 1; r < n; ++r) {
      const double f = a[std::size_t(r * n + c)] / d;
      if (f == 0.0) continue;
      for (int k = c; k < n; ++k) a[std::size_t(r * n + k)] -= f * a[std::size_t(c * n + k)];
      b[std::size_t(r)] -= f * b[std::size_t(c)];
    }
  }
  std::vector<double> x(std::size_t(n), 0.0);
  for (int c = n - 1; c >= 0; --c) {
    double s = b[std::size_t(c)];
    for (int k = c + 1; k < n; ++k) s -= a[std::size_t(c * n + k)] * x[std::size_t(k)];
    const double d = a[std::size_t(c * n + c)];
    x[std::size_t(c)] = std::fabs(d) < 1e-300 ? 0.0 : s / d;
  }
  return x;
}

// Least squares over blocks of twelve anchor values: Σ weight (row · x − y)² plus, per block,
// smooth × Σ (second difference around the hue circle)² + pull × Σ x².
struct TBlockPenalty {
  double smooth, pull;
};
// `steps` (one per anchor of every block, may be empty) weighs (x_k − x_k+1)² besides.
std::vector<double> SolveAnchors(const std::vector<std::vector<double>>& rows,
                                 const std::vector<double>& y,
                                 const std::vector<TBlockPenalty>& blocks,
                                 const std::vector<double>& weights,
                                 const std::vector<double>& steps = {}) {
  const int n = int(blocks.size()) * kGmaAnchorCount;
  std::vector<double> a(std::size_t(n * n), 0.0), b(std::size_t(n), 0.0);
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int p = 0; p < n; ++p) {
      if (rows[i][std::size_t(p)] == 0.0) continue;
      const double wp = weights[i] * rows[i][std::size_t(p)];
      b[std::size_t(p)] += wp * y[i];
      for (int q = 0; q < n; ++q) a[std::size_t(p * n + q)] += wp * rows[i][std::size_t(q)];
    }
  for (std::size_t blk = 0; blk < blocks.size(); ++blk) {
    const int o = int(blk) * kGmaAnchorCount;
    for (int k = 0; k < kGmaAnchorCount; ++k) {
      const int idx[3] = {(k + kGmaAnchorCount - 1) % kGmaAnchorCount, k,
                          (k + 1) % kGmaAnchorCount};
      const double coef[3] = {1.0, -2.0, 1.0};
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          a[std::size_t((o + idx[i]) * n + o + idx[j])] += blocks[blk].smooth * coef[i] * coef[j];
      a[std::size_t((o + k) * n + o + k)] += blocks[blk].pull;
      if (steps.empty()) continue;
      const double w = steps[std::size_t(o + k)];
      const std::size_t p = std::size_t(o + k), q = std::size_t(o + idx[2]);
      a[p * std::size_t(n) + p] += w;
      a[q * std::size_t(n) + q] += w;
      a[p * std::size_t(n) + q] -= w;
      a[q * std::size_t(n) + p] -= w;
    }
  }
  return SolveDense(std::move(a), std::move(b), n);
}

// The largest difference between neighbouring anchors (around the hue circle) in any block.
double LargestStep(const std::vector<double>& x) {
  double step = 0.0;
  for (std::size_t o = 0; o < x.size(); o += kGmaAnchorCount)
    for (int k = 0; k < kGmaAnchorCount; ++k)
      step = std::max(
          step, std::fabs(x[o + std::size_t(k)] - x[o + std::size_t((k + 1) % kGmaAnchorCount)]));
  return step;
}

// The most two neighbouring anchors of one parameter may differ by: the curves of the editor's
// curve view then rise at most this much between two anchors, however the display colours sit
// among them. The focal range and the K point follow the lightness of the printer's cusp, which
// itself falls steeply from yellow to green: they may rise further.
constexpr double kMaxCurveStep = 0.5;
constexpr double kMaxFocalCurveStep = 1.0;

// SolveAnchors, with a penalty on each pair of neighbouring anchors that differ by more than
// `maxStep`, raised until none does (or for a few rounds): only the steep places of a curve are
// flattened, the rest keeps its fit.
std::vector<double> FitAnchors(const std::vector<std::vector<double>>& rows,
                               const std::vector<double>& y,
                               const std::vector<TBlockPenalty>& blocks,
                               const std::vector<double>& weights, double maxStep = kMaxCurveStep) {
  std::vector<double> x = SolveAnchors(rows, y, blocks, weights);
  std::vector<double> steps(x.size(), 0.0);
  for (int round = 0; round < 12 && LargestStep(x) > maxStep + 1e-3; ++round) {
    for (std::size_t o = 0; o < x.size(); o += kGmaAnchorCount)
      for (int k = 0; k < kGmaAnchorCount; ++k) {
        const std::size_t p = o + std::size_t(k), q = o + std::size_t((k + 1) % kGmaAnchorCount);
        if (std::fabs(x[p] - x[q]) > maxStep) steps[p] = std::max(4.0 * steps[p], 1e-3);
      }
    x = SolveAnchors(rows, y, blocks, weights, steps);
  }
  return x;
}

// The colour units as the driver sets them up for a profile, on the fitted printer gamut.
class FitUnits {
 public:
  FitUnits(const TGamutGrid& grid, double blackJ) {
    boundary.BuildRgbGamut(conversions);
    boundary.PrinterGamut = grid;
    boundary.PrinterBlackJ = float(blackJ);
    transform.LcMapEnabled = true;
  }
  // Hue-parameter weights of the anchors at a hue: the interpolation is linear in the values.
  std::array<double, kGmaAnchorCount> Weights(double hue) {
    TGmaRecord probe = DefaultGmaRecord();
    std::array<double, kGmaAnchorCount> w{};
    for (int k = 0; k < kGmaAnchorCount; ++k) {
      for (int j = 0; j < kGmaAnchorCount; ++j) probe.Anchors[j].HueParams[9] = j == k ? 1.0 : 0.0;
      std::swap(probe, transform.CurrentGma);
      w[std::size_t(k)] = transform.HueParam(9, hue);
      std::swap(probe, transform.CurrentGma);
    }
    return w;
  }
  // Lightness and chroma of a colour after the record's pre-mapping.
  std::array<double, 2> PreMapped(const TGmaRecord& record, const TVector3& jab) {
    transform.CurrentGma = record;
    double J = jab[0], C = std::hypot(jab[1], jab[2]);
    transform.PreMap(J, C, std::atan2(jab[2], jab[1]));
    return {J, C};
  }
  double PreMappedJ(const TGmaRecord& record, const TVector3& jab) {
    return PreMapped(record, jab)[0];
  }
  TVector3 Map(const TGmaRecord& record, TVector3 jab) {
    transform.CurrentGma = record;
    transform.PrepareMapping();
    transform.MapColour(jab[0], jab[1], jab[2]);
    return jab;
  }

  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary};
};

// What the fits of one printer share: the anchors' display colours and their targets.
struct TAnchorData {
  TVector3 jab{};                           // display colour
  double hue = 0.0;                         // its J, a, b hue, radians
  double labHue = 0.0;                      // its CIELAB hue, degrees
  std::array<double, kGmaAnchorCount> w{};  // weights of the anchors at its hue
  TVector3 target{};                        // J, a, b of the boundary point aimed at
  double targetHue = 0;  // J, a, b hue of the target, radians (unwrapped near `hue`)
  double targetLabHue = 0, share = 0;
};

// The display primaries and secondaries (the odd anchors) are what the fit is judged by; the
// colours between them sit unevenly among the anchors, so that fitting all twelve exactly
// would swing the curves: they count a quarter.
std::vector<double> RowWeights(const std::vector<TAnchorData>& data) {
  std::vector<double> w;
  for (std::size_t i = 0; i < data.size(); ++i) w.push_back(i % 2 ? 1.0 : 0.25);
  return w;
}

std::vector<std::vector<double>> Rows(const std::vector<TAnchorData>& data) {
  std::vector<std::vector<double>> rows;
  for (const TAnchorData& d : data) rows.emplace_back(d.w.begin(), d.w.end());
  return rows;
}

// Sets one hue parameter of all anchors.
void SetParam(TGmaRecord& r, int param, const std::vector<double>& values, std::size_t offset = 0) {
  for (int k = 0; k < kGmaAnchorCount; ++k)
    r.Anchors[k].HueParams[param] = std::clamp(values[offset + std::size_t(k)], -1.0, 1.0);
}
double At(const TGmaRecord& r, int param, const std::array<double, kGmaAnchorCount>& w) {
  double v = 0.0;
  for (int k = 0; k < kGmaAnchorCount; ++k) v += w[std::size_t(k)] * r.Anchors[k].HueParams[param];
  return v;
}

// Penalties of the anchor fits, in the squared units of their residuals: the hue shift and the
// focal centre in parameter units (one unit is 50 degrees or 50 J), the lightness in J.
constexpr TBlockPenalty kSmoothOnly{0.001, 0.0001};
constexpr TBlockPenalty kRangePenalty{20.0, 5.0};
constexpr TBlockPenalty kSkewPenalty{20.0, 20.0};

// The fit of one vivid-like record. `hueShare` and `lightShare` say how much of the way to the
// target hue and lightness the record goes; the focal range is at least `minSpread` wide on each
// side of its centre.
struct TVividShape {
  double hueShare = 1.0, lightShare = 1.0, minSpread = 4.0;
};

// What the lightness parameters do to each anchor colour under a record's other values: the
// pre-mapped J without them, and its change for L RANGE 1 and for L SKEW 1 at every anchor (the
// pre-mapped J is affine in both).
struct TLightnessLevers {
  std::vector<double> j0, dRange, dSkew;
};
TLightnessLevers LightnessLevers(FitUnits& units, const TGmaRecord& record,
                                 const std::vector<TVector3>& colours) {
  TLightnessLevers l;
  TGmaRecord probe = record;
  const auto set = [&](double range, double skew) {
    for (THueAnchor& a : probe.Anchors) {
      a.HueParams[kLRange] = range;
      a.HueParams[kLSkew] = skew;
    }
  };
  set(0.0, 0.0);
  for (const TVector3& c : colours) l.j0.push_back(units.PreMappedJ(probe, c));
  set(1.0, 0.0);
  for (std::size_t i = 0; i < colours.size(); ++i)
    l.dRange.push_back(units.PreMappedJ(probe, colours[i]) - l.j0[i]);
  set(0.0, 1.0);
  for (std::size_t i = 0; i < colours.size(); ++i)
    l.dSkew.push_back(units.PreMappedJ(probe, colours[i]) - l.j0[i]);
  return l;
}
TLightnessLevers LightnessLevers(FitUnits& units, const TGmaRecord& record,
                                 const std::vector<TAnchorData>& data) {
  std::vector<TVector3> colours;
  for (const TAnchorData& d : data) colours.push_back(d.jab);
  return LightnessLevers(units, record, colours);
}

// Share of the levers' full reach (all parameters at ±1) that a target may ask for, so that the
// smoothed fit can still get there.
constexpr double kReachableShare = 0.75;

// How much more a stored segment counts as a target than a point between segments: about what
// the chord and the table's interpolation lose at the surface, as a share of the chroma.
constexpr double kStoredBonus = 0.03;

// The hue shift that turns each anchor colour to its aimed hue, and the lightness parameters
// that bring its pre-mapped lightness to its aimed lightness; `preJ` gets what they give.
void FitHueAndLightness(TGmaRecord& r, FitUnits& units, const std::vector<TAnchorData>& data,
                        const std::vector<double>& hueAim, const std::vector<double>& jAim,
                        std::vector<double>& preJ) {
  const auto rows = Rows(data);
  // Hue shift.
  std::vector<double> y;
  for (std::size_t i = 0; i < data.size(); ++i)
    y.push_back((hueAim[i] - data[i].hue) / kHueShiftUnit);
  SetParam(r, kHueShift, FitAnchors(rows, y, {kSmoothOnly}, RowWeights(data)));
  // Lightness: the pre-mapped J is affine in the interpolated L RANGE and L SKEW at the
  // colour's hue; the lightness range does what it can (it compresses saturated colours toward
  // the printer's middle lightness), the skew the rest.
  const TLightnessLevers levers = LightnessLevers(units, r, data);
  const std::vector<double>&j0 = levers.j0, &dRange = levers.dRange, &dSkew = levers.dSkew;
  std::vector<double> want;
  std::vector<std::vector<double>> joint;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::vector<double> row(2 * kGmaAnchorCount);
    for (int k = 0; k < kGmaAnchorCount; ++k) {
      row[std::size_t(k)] = dRange[i] * data[i].w[std::size_t(k)];
      row[std::size_t(kGmaAnchorCount + k)] = dSkew[i] * data[i].w[std::size_t(k)];
    }
    joint.push_back(row);
    want.push_back(jAim[i] - j0[i]);
  }
  const std::vector<double> both =
      FitAnchors(joint, want, {kRangePenalty, kSkewPenalty}, RowWeights(data));
  SetParam(r, kLRange, both, 0);
  // What the clamped range leaves to the skew.
  std::vector<double> rest;
  for (std::size_t i = 0; i < data.size(); ++i)
    rest.push_back(want[i] - dRange[i] * At(r, kLRange, data[i].w));
  std::vector<std::vector<double>> skewRows;
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::vector<double> row(kGmaAnchorCount);
    for (int k = 0; k < kGmaAnchorCount; ++k)
      row[std::size_t(k)] = dSkew[i] * data[i].w[std::size_t(k)];
    skewRows.push_back(row);
  }
  SetParam(r, kLSkew, FitAnchors(skewRows, rest, {kSkewPenalty}, RowWeights(data)));
  preJ.clear();
  for (const TAnchorData& d : data) preJ.push_back(units.PreMappedJ(r, d.jab));
}

// The Default method's focal range round the pre-mapped lightness of each anchor colour.
void FitFocalRange(TGmaRecord& r, const std::vector<TAnchorData>& data,
                   const std::vector<double>& preJ, double minSpread) {
  const auto rows = Rows(data);
  std::vector<double> y;
  for (double j : preJ) y.push_back((j - 50.0) / 50.0);
  SetParam(r, kTarget, FitAnchors(rows, y, {kSmoothOnly}, RowWeights(data), kMaxFocalCurveStep));
  // Wide enough at every colour's hue to hold its lightness, with a margin.
  std::vector<double> spread(kGmaAnchorCount, minSpread / 50.0);
  for (int pass = 0; pass < 50; ++pass)
    for (std::size_t i = 0; i < data.size(); ++i) {
      const double centre = 50.0 + 50.0 * At(r, kTarget, data[i].w);
      const double need = (std::fabs(preJ[i] - centre) + 1.0) / 50.0;
      double have = 0.0;
      for (int k = 0; k < kGmaAnchorCount; ++k)
        have += data[i].w[std::size_t(k)] * spread[std::size_t(k)];
      if (have >= need) continue;
      for (int k = 0; k < kGmaAnchorCount; ++k)
        if (data[i].w[std::size_t(k)] > 0.0) spread[std::size_t(k)] += need - have;
    }
  SetParam(r, kLtarSpread, spread);
}

// The chroma range ("C RANGE") where the display's boundary lies inside the printer's at the
// target: the boost that takes the pre-mapped chroma of the anchor colour to the target's (the
// compression brings anything beyond the boundary back onto it).
void FitChromaBoost(TGmaRecord& r, FitUnits& units, const std::vector<TAnchorData>& data) {
  std::vector<std::vector<double>> rows;
  std::vector<double> y;
  for (const TAnchorData& d : data) {
    const double c = units.PreMapped(r, d.jab)[1];
    const double target = std::hypot(d.target[1], d.target[2]);
    std::vector<double> row(kGmaAnchorCount);
    for (int k = 0; k < kGmaAnchorCount; ++k)
      row[std::size_t(k)] = d.w[std::size_t(k)] * c * c / 180.0;
    rows.push_back(row);
    y.push_back(std::max(0.0, target - c));
  }
  std::vector<double> boost = FitAnchors(rows, y, {kSkewPenalty}, RowWeights(data));
  for (double& b : boost) b = std::max(0.0, b);
  SetParam(r, kCRange, boost);
}

// Fits a record that sends the anchor colours toward their targets (`shape` says how far), then
// aims again by what the mapping missed, a few times: the smoothed fits and the ray do not land
// exactly where the parameters alone would put the colour. `fitRest` fits what the record's
// method needs besides hue and lightness (focal range, K point, chroma boost).
void FitTowardTargets(TGmaRecord& r, FitUnits& units, const std::vector<TAnchorData>& data,
                      const TVividShape& shape,
                      const std::function<void(TGmaRecord&, const std::vector<double>&)>& fitRest) {
  const TLightnessLevers start = LightnessLevers(units, r, data);
  std::vector<double> hueGoal, jGoal;
  for (std::size_t i = 0; i < data.size(); ++i) {
    hueGoal.push_back(data[i].hue + shape.hueShare * (data[i].targetHue - data[i].hue));
    jGoal.push_back(start.j0[i] + shape.lightShare * (data[i].target[0] - start.j0[i]));
  }
  std::vector<double> hueAim = hueGoal, jAim = jGoal, preJ;
  for (int round = 0; round < 8; ++round) {
    FitHueAndLightness(r, units, data, hueAim, jAim, preJ);
    fitRest(r, preJ);
    for (std::size_t i = 0; i < data.size(); ++i) {
      const TVector3 m = units.Map(r, data[i].jab);
      double miss = hueGoal[i] - std::atan2(m[2], m[1]);
      miss -= 2 * kPi * std::round(miss / (2 * kPi));
      hueAim[i] += miss;
      jAim[i] += jGoal[i] - m[0];
    }
  }
  FitHueAndLightness(r, units, data, hueAim, jAim, preJ);
  fitRest(r, preJ);
}

// A target an anchor colour may aim at.
struct TTargetChoice {
  TVector3 target{};
  double targetHue = 0, targetLabHue = 0, share = 0, score = 0;
};
void Choose(TAnchorData& d, const TTargetChoice& c) {
  d.target = c.target;
  d.targetHue = c.targetHue;
  d.targetLabHue = c.targetLabHue;
  d.share = c.share;
}
double Distance(const TVector3& x, const TVector3& y) {
  return std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]);
}
// Targets each display primary and secondary tries in the polish, at least this far apart
// (J, a, b); a try is kept when the colour gains more than kPolishGain of share and no other
// loses more than that or a tenth of the gain. The records besides the vivid one try only for
// the colours they print more than kPolishShortfall less colourful than the vivid record does.
// What the table prints may lie a little further from the display colour's hue than the
// target, up to kMaxPrintedHueMove.
constexpr std::size_t kTargetChoices = 8;
constexpr double kChoiceApart = 2.0;
constexpr double kPolishGain = 0.002, kPolishShortfall = 0.01;
constexpr double kMaxPrintedHueMove = 8.5;
constexpr double kPolishTurns[] = {-2.0, -1.0, 1.0, 2.0};  // degrees of J, a, b hue

// The photo record's lightness curve (contrast, gamma, brightness): as close to the accurate
// record's as it can be from J 25 up, but with a toe. The accurate record puts every display
// colour darker than the printer's black onto that black; there the printer's colours hardly
// change with the inks, so that neighbouring dark colours of a picture, a little apart in
// chroma, get very different inks (a step of more than half the ink range between RGB
// neighbours in dark greys). The toe lifts the display's shadows off the black: 2 J above
// the display's black lands at least kToeLift2 above the printer's, 10 J above at least
// kToeLift10 (the vivid record lifts them further still), in proportion less where the printer's
// black lies less than kToeFullDepth above the display's (the accurate record then puts fewer
// shadows onto it).
struct TShadowCurve {
  double contrast = 0.4, gamma = 0.0, brightness = 0.5;
};
constexpr double kToeLift2 = 6.0, kToeLift10 = 10.0, kToeFullDepth = 10.0;
TShadowCurve FitShadowCurve(FitUnits& units, const TGmaRecord& accurate, double printerBlackJ) {
  const double sb = units.boundary.SourceBlackJ();
  const double depth = std::clamp((printerBlackJ - sb) / kToeFullDepth, 0.0, 1.0);
  std::vector<double> want;
  for (int J = 25; J < 100; J += 5) want.push_back(units.PreMappedJ(accurate, {double(J), 0, 0}));
  TShadowCurve best;
  double bestErr = 1e300;
  TGmaRecord probe = accurate;
  // A grid of the three values: contrast 0.04 to 0.6, gamma 0 (the exponent 1) or 0.2 to 1,
  // brightness 0 to 1.
  for (int ci = 1; ci <= 15; ++ci)
    for (int gi = 0; gi <= 41; ++gi)
      for (int bi = 0; bi <= 50; ++bi) {
        probe.Contrast = 0.04 * ci;
        probe.Gamma = gi == 0 ? 0.0 : 0.18 + 0.02 * gi;
        probe.Brightness = 0.02 * bi;
        // The display's black stays on the printer's black.
        if (units.PreMappedJ(probe, {sb, 0, 0}) > printerBlackJ + 0.5) continue;
        if (units.PreMappedJ(probe, {sb + 2, 0, 0}) - printerBlackJ < depth * kToeLift2) continue;
        if (units.PreMappedJ(probe, {sb + 10, 0, 0}) - printerBlackJ < depth * kToeLift10) continue;
        double err = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
          const double d = units.PreMappedJ(probe, {25.0 + 5.0 * double(i), 0, 0}) - want[i];
          err += d * d;
        }
        if (err < bestErr) bestErr = err, best = {probe.Contrast, probe.Gamma, probe.Brightness};
      }
  return best;
}
}  // namespace

TChromaHull::TChromaHull(std::vector<std::array<double, 2>> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  const auto cross = [](const auto& o, const auto& a, const auto& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<double, 2>> h(2 * pts.size() + 1);
  std::size_t k = 0;
  for (const auto& p : pts) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
    h[k++] = p;
  }
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  h.resize(k > 0 ? k - 1 : 0);
  hull_ = std::move(h);
}

double TChromaHull::ChromaAt(double hueDegrees) const {
  const double dx = std::cos(hueDegrees * kPi / 180.0), dy = std::sin(hueDegrees * kPi / 180.0);
  double best = 0.0;
  for (std::size_t i = 0; i < hull_.size(); ++i) {
    const auto& p = hull_[i];
    const auto& q = hull_[(i + 1) % hull_.size()];
    const double ex = q[0] - p[0], ey = q[1] - p[1];
    const double den = dx * ey - dy * ex;
    if (std::fabs(den) < 1e-12) continue;
    const double t = (p[0] * ey - p[1] * ex) / den;  // along the ray
    const double u = (p[0] * dy - p[1] * dx) / den;  // along the edge
    if (t > 0 && u >= -1e-9 && u <= 1 + 1e-9) best = std::max(best, t);
  }
  return best;
}

TVector3 MediaRelativeLab(const TVector3& xyz, const TVector3& paper) {
  return XyzToLab(Adapt(xyz, paper, kD50White));
}

double LargestCurveStep(const TGmaRecord& record) {
  double step = 0.0;
  for (int p = 0; p <= kPolarBlend; ++p)
    for (int k = 0; k < kGmaAnchorCount; ++k)
      step = std::max(step, std::fabs(record.Anchors[k].HueParams[p] -
                                      record.Anchors[(k + 1) % kGmaAnchorCount].HueParams[p]));
  return step;
}

TIntentFit FitIntentRecords(const TGamutGrid& printerGamut, double printerBlackJ,
                            const PrinterAppearance& printer, double maxInk,
                            const TInkTable* table) {
  FitUnits units(printerGamut, printerBlackJ);
  const TVector3 paper = printer.Model().PaperXyz();
  const auto labOf = [&](const TJab& p) {
    return MediaRelativeLab(printer.XyzOfJab({p.J, p.a, p.b}), paper);
  };
  // The boundary's band vertices round the hue circle, in CIELAB: what the mapping reaches.
  // The stored segments themselves are printer colours the search found on the surface; the
  // points between them lie on chords, a little inside, and the colour table, interpolating
  // between nodes inside and beyond the surface, gives a little less there still. Landing on a
  // stored segment (the ray's band vertex at its exact hue) gives its own inks.
  struct TVertex {
    TJab jab;
    double hue;  // J, a, b hue, radians
    TVector3 lab;
    bool stored;
    TVector3 printed{};  // what the table's inks there print, when the table is given
  };
  std::vector<TVertex> vertices;
  for (int step = 0; step < 1440; ++step) {
    const double h = step * kPi / 720.0;
    for (int t = 1; t < kGamutLast; ++t) {
      const TJab p = BoundaryPointAtRow(t, printerGamut, h);
      vertices.push_back({p, h, labOf(p), false});
    }
  }
  for (int s = 0; s <= kGamutLast; ++s)
    for (int t = 1; t < kGamutLast; ++t) {
      const TGamutSegment& g = printerGamut.at(s, t);
      const TJab p = {g.J, g.a, g.b};
      double h = std::atan2(g.b, g.a);
      if (h < 0) h += 2 * kPi;
      if (g.a * g.a + g.b * g.b > 1.0) vertices.push_back({p, h, labOf(p), true});
    }
  // With the table, a vertex is judged by what a job prints there: the table's interpolated
  // inks, through the model. Near the solids and overprints the interpolation between nodes
  // inside and beyond the surface gives up to a few per cent less chroma than the boundary
  // says, and more so at some lightnesses than at others; the target is then the place where
  // the print itself is most colourful.
  for (TVertex& v : vertices)
    v.printed = table ? MediaRelativeLab(
                            printer.Model().Xyz(table->Lookup({v.jab.J, v.jab.a, v.jab.b})), paper)
                      : v.lab;
  // The printer's own colours (the surface of its ink range) judge them.
  std::vector<std::array<double, 2>> ab;
  for (const TVector3& jab : GamutSurfaceSamples(printer, maxInk, 24)) {
    const TVector3 lab = labOf({jab[0], jab[1], jab[2]});
    ab.push_back({lab[1], lab[2]});
  }
  const TChromaHull hull(std::move(ab));

  std::vector<TAnchorData> data;
  std::vector<std::vector<TTargetChoice>> alternatives;
  const TGmaRecord defaults = DefaultGmaRecord();
  std::vector<TVector3> anchorColours;
  for (const THueAnchor& anchor : defaults.Anchors)
    anchorColours.push_back(units.conversions.MonitorRgbToJab(
        {double(anchor.colour & 0xFF), double((anchor.colour >> 8) & 0xFF),
         double((anchor.colour >> 16) & 0xFF)}));
  // The lightness the vivid records can give each colour.
  const TLightnessLevers reach = LightnessLevers(units, defaults, anchorColours);
  const TVector3& displayWhite = units.conversions.MonitorWhite();
  for (const THueAnchor& anchor : defaults.Anchors) {
    const std::size_t index = data.size();
    const double reachJ =
        kReachableShare * (std::fabs(reach.dRange[index]) + std::fabs(reach.dSkew[index]));
    // The chroma range can raise the chroma by at most C/180 of itself.
    const double displayC = Chroma(anchorColours[index]);
    const double reachC = displayC * (1.0 + kReachableShare * displayC / 180.0);
    TAnchorData d;
    const TVector3 rgb = {double(anchor.colour & 0xFF), double((anchor.colour >> 8) & 0xFF),
                          double((anchor.colour >> 16) & 0xFF)};
    d.jab = units.conversions.MonitorRgbToJab(rgb);
    d.hue = std::atan2(d.jab[2], d.jab[1]);
    const TVector3 lab =
        XyzToLab(Adapt(units.conversions.MonitorRgbToXyz(rgb), displayWhite, kD50White));
    d.labHue = HueDegrees(lab[1], lab[2]);
    d.w = units.Weights(d.hue);
    // The target: the vertex of the largest share of the printer's chroma at its hue whose
    // CIELAB hue stays near the display colour's, with a slight preference for a small turn
    // and a lightness near the display colour's. The next best ones, apart from each other,
    // are kept for the polish below.
    std::vector<TTargetChoice> choices;
    // With the table, the best target by the boundary alone is kept among them too: a record
    // whose other values cannot reach where the table prints best may still reach it.
    TTargetChoice byBoundary;
    byBoundary.score = -1.0;
    for (const TVertex& v : vertices) {
      if (std::fabs(v.jab.J - reach.j0[index]) > reachJ) continue;
      if (std::hypot(v.jab.a, v.jab.b) > reachC) continue;
      double turn = v.hue - d.hue;
      turn -= 2 * kPi * std::round(turn / (2 * kPi));
      const double preference =
          0.0005 * std::fabs(Degrees(turn)) + 0.1 * std::fabs(v.jab.J - d.jab[0]) / 100.0;
      const double boundaryHue = HueDegrees(v.lab[1], v.lab[2]);
      if (table && HueDistance(boundaryHue, d.labHue) <= kMaxHueMove) {
        const double share =
            std::hypot(v.lab[1], v.lab[2]) / std::max(1e-9, hull.ChromaAt(boundaryHue));
        const double score = share + (v.stored ? kStoredBonus : 0.0) - preference;
        if (score > byBoundary.score)
          byBoundary = {{v.jab.J, v.jab.a, v.jab.b}, d.hue + turn, boundaryHue, share, score};
      }
      const double labHue = HueDegrees(v.printed[1], v.printed[2]);
      if (HueDistance(labHue, d.labHue) > kMaxHueMove) continue;
      const double share =
          std::hypot(v.printed[1], v.printed[2]) / std::max(1e-9, hull.ChromaAt(labHue));
      const double score = share + (v.stored && !table ? kStoredBonus : 0.0) - preference;
      choices.push_back({{v.jab.J, v.jab.a, v.jab.b}, d.hue + turn, labHue, share, score});
    }
    // Best first; equal scores keep the order of the vertices (the same on every machine).
    std::stable_sort(
        choices.begin(), choices.end(),
        [](const TTargetChoice& x, const TTargetChoice& y) { return x.score > y.score; });
    std::vector<TTargetChoice> kept;
    for (const TTargetChoice& c : choices) {
      if (kept.size() == kTargetChoices) break;
      bool apart = true;
      for (const TTargetChoice& k : kept)
        apart = apart && Distance(k.target, c.target) > kChoiceApart;
      if (apart) kept.push_back(c);
    }
    bool apart = byBoundary.score >= 0.0;
    for (const TTargetChoice& k : kept)
      apart = apart && Distance(k.target, byBoundary.target) > kChoiceApart;
    if (apart) kept.push_back(byBoundary);
    if (kept.empty())  // nothing near the hue: stay where the colour is
      kept.push_back({d.jab, d.hue, d.labHue, 0.0, 0.0});
    Choose(d, kept.front());
    data.push_back(d);
    alternatives.push_back(std::move(kept));
  }

  TIntentFit fit;
  // GMA_0: vivid.
  TGmaRecord& vivid = fit.Records[0];
  const TVividShape vividShape;
  const auto fitVivid = [&](const std::vector<TAnchorData>& targets) {
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign("Default");
    r.RenderingIntent = 0;
    FitTowardTargets(r, units, targets, vividShape,
                     [&](TGmaRecord& rec, const std::vector<double>& preJ) {
                       FitFocalRange(rec, targets, preJ, vividShape.minSpread);
                       FitChromaBoost(rec, units, targets);
                     });
    return r;
  };
  vivid = fitVivid(data);
  // With the table: the polish. The mapping does not land exactly on a target, and near the
  // solids what the table prints changes fast with the place; so each display primary and
  // secondary in turn tries its other targets, and a record is kept when that colour prints
  // more colourful (through the table, as a job prints it) while the others lose next to
  // nothing. `below` (when given) limits the tries to the colours that print less colourful than
  // through that record (the vivid one) by more than kPolishShortfall.
  const auto printedShares = [&](const TGmaRecord& r, const std::vector<TAnchorData>& targets) {
    std::vector<double> shares(targets.size(), 0.0);
    for (std::size_t i = 1; i < targets.size(); i += 2) {
      const TVector3 lab =
          MediaRelativeLab(printer.Model().Xyz(table->Lookup(units.Map(r, targets[i].jab))), paper);
      const double h = HueDegrees(lab[1], lab[2]);
      if (HueDistance(h, targets[i].labHue) <= kMaxPrintedHueMove)
        shares[i] = std::hypot(lab[1], lab[2]) / std::max(1e-9, hull.ChromaAt(h));
    }
    return shares;
  };
  const auto polish = [&](const std::function<TGmaRecord(const std::vector<TAnchorData>&)>& fitter,
                          TGmaRecord& record, std::vector<TAnchorData>& targets,
                          const std::vector<double>* below) {
    if (!table) return;
    std::vector<double> shares = printedShares(record, targets);
    // The primaries and secondaries first, then (for the vivid record) the colours between
    // them, whose targets hold the curves round a primary's: those are judged by what the
    // primaries and secondaries gain together.
    std::vector<std::size_t> order;
    for (std::size_t i = 1; i < targets.size(); i += 2) order.push_back(i);
    if (!below)
      for (std::size_t i = 0; i < targets.size(); i += 2) order.push_back(i);
    for (const std::size_t i : order) {
      if (below && shares[i] >= (*below)[i] - kPolishShortfall) continue;
      // The other targets, then small turns of the aimed hue round the one kept (near a solid
      // what the table prints changes within a degree or two).
      const std::size_t tries = alternatives[i].size() + std::size(kPolishTurns);
      for (std::size_t c = 1; c < tries; ++c) {
        std::vector<TAnchorData> trial = targets;
        if (c < alternatives[i].size())
          Choose(trial[i], alternatives[i][c]);
        else
          trial[i].targetHue += kPolishTurns[c - alternatives[i].size()] * kPi / 180.0;
        const TGmaRecord r = fitter(trial);
        const std::vector<double> got = printedShares(r, trial);
        // Another colour may lose a tenth of what this one gains (a trace at least).
        double gain = got[i] - shares[i];
        if (i % 2 == 0)
          for (std::size_t j = 1; j < targets.size(); j += 2) gain += got[j] - shares[j];
        bool better = gain > kPolishGain;
        for (std::size_t j = 1; j < targets.size(); j += 2)
          if (j != i && got[j] < shares[j] - std::max(kPolishGain, 0.1 * gain)) better = false;
        if (!better) continue;
        targets = std::move(trial);
        record = r;
        shares = got;
      }
    }
  };
  std::array<std::vector<TAnchorData>, 4> aimed;
  aimed[0] = data;
  polish(fitVivid, vivid, aimed[0], nullptr);
  const std::vector<double> vividShares =
      table ? printedShares(vivid, aimed[0]) : std::vector<double>(data.size(), 0.0);
  aimed[1] = aimed[2] = aimed[3] = aimed[0];

  // GMA_1: accurate. The lightness curve is the identity from the printer black up (contrast
  // 0.4 makes the curve straight, gamma 0 leaves the exponent 1, and the brightness puts the
  // source range's foot on the printer black), chroma unscaled, the editor's focal range.
  TGmaRecord& accurate = fit.Records[1];
  accurate = DefaultGmaRecord();
  PresetFocalRange(accurate, printerGamut, printerBlackJ, kDefaultCuspShare, kDefaultAboveBlack);
  accurate.Desc.assign("Acurate");
  accurate.RenderingIntent = 1;
  accurate.Method = kGmaMethodDefault;
  accurate.Contrast = 0.4;
  accurate.Gamma = 0.0;
  accurate.Saturation = 0.5;
  accurate.Brightness = (units.boundary.SourceBlackJ() + 25.0 - printerBlackJ) / 50.0;
  // The knee at 0.99: a printable colour near the boundary stays where it is (at 0.95 the
  // last twentieth of the way to the boundary was squeezed, which moved the printer's own
  // saturated colours by up to a few ΔE2000 on papers with a small gamut); what lies beyond
  // comes onto the boundary, as a colorimetric clip does.
  accurate.Clipping = 0.99;

  // GMA_2: saturation, in the K Clip method: K point at the target lightness and two thirds of
  // the boundary's chroma there, chroma boosted so colours move out onto the boundary.
  TGmaRecord& saturation = fit.Records[2];
  const auto fitSaturation = [&](const std::vector<TAnchorData>& targets) {
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign("Saturation");
    r.RenderingIntent = 2;
    r.Method = kGmaMethodKClip;
    r.Clipping = 0.95;
    for (THueAnchor& a : r.Anchors) a.HueParams[kCRange] = 0.5;
    FitTowardTargets(
        r, units, targets, vividShape, [&](TGmaRecord& rec, const std::vector<double>& preJ) {
          const auto rows = Rows(targets);
          std::vector<double> target, chroma;
          for (std::size_t i = 0; i < targets.size(); ++i) {
            target.push_back((preJ[i] - 50.0) / 50.0);
            const double c = std::hypot(targets[i].target[1], targets[i].target[2]);
            chroma.push_back((kDefaultKPointAmount * c - 50.0) / 50.0);
          }
          SetParam(
              rec, kTarget,
              FitAnchors(rows, target, {kSmoothOnly}, RowWeights(targets), kMaxFocalCurveStep));
          SetParam(
              rec, kLtarSpread,
              FitAnchors(rows, chroma, {kSmoothOnly}, RowWeights(targets), kMaxFocalCurveStep));
        });
    return r;
  };
  saturation = fitSaturation(aimed[2]);
  polish(fitSaturation, saturation, aimed[2], &vividShares);

  // GMA_3: photo, a gentler vivid. Pictures of people and things hold most of their colours
  // well inside the printer's range (greys, skin, sky), where the vivid record's tone curve and
  // chroma scale move them: the photo record takes the accurate record's chroma scale and its
  // lightness curve from the mid-tones up, with a toe that lifts the shadows off the printer's
  // black (FitShadowCurve), so that muted colours print close to where the accurate record
  // puts them without the accurate record's ink steps in dark greys, and no chroma boost. The
  // per-hue fit toward the vivid targets stays whole, so the display primaries still reach the
  // printer's boundary: half the hue turn, or moving the lightness only part of the way, leaves a
  // light yellow above the printer's cusp, where the boundary has little chroma (measured: yellow's
  // share 0.99 → 0.38 to 0.49). The focal range is wider and the knee a little softer than the
  // accurate record's, so gradations toward the boundary keep more of their steps.
  TGmaRecord& photo = fit.Records[3];
  const TShadowCurve toe = FitShadowCurve(units, accurate, printerBlackJ);
  const TVividShape photoShape{1.0, 1.0, 10.0};
  const auto fitPhoto = [&](const std::vector<TAnchorData>& targets) {
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign("Photo");
    r.RenderingIntent = 3;
    r.Saturation = accurate.Saturation;
    r.Contrast = toe.contrast;
    r.Gamma = toe.gamma;
    r.Brightness = toe.brightness;
    r.Clipping = 0.9;
    FitTowardTargets(r, units, targets, photoShape,
                     [&](TGmaRecord& rec, const std::vector<double>& preJ) {
                       FitFocalRange(rec, targets, preJ, photoShape.minSpread);
                     });
    return r;
  };
  photo = fitPhoto(aimed[3]);
  polish(fitPhoto, photo, aimed[3], &vividShares);

  for (int r = 0; r < 4; ++r) {
    fit.LargestCurveStep[std::size_t(r)] = LargestCurveStep(fit.Records[std::size_t(r)]);
    const std::vector<TAnchorData>& targets = aimed[std::size_t(r)];
    for (std::size_t i = 0; i < targets.size(); ++i) {
      TAnchorFit& a = fit.Anchors[std::size_t(r)][i];
      a.Display = targets[i].jab;
      a.Target = targets[i].target;
      a.DisplayHue = targets[i].labHue;
      a.TargetHue = targets[i].targetLabHue;
      a.TargetShare = targets[i].share;
      a.Mapped = units.Map(fit.Records[std::size_t(r)], targets[i].jab);
    }
  }
  return fit;
}

}  // namespace zezivo
