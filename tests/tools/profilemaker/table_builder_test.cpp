#include "tools/profilemaker/table_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "color/color_conversions.h"
#include "tests/tools/profilemaker/synthetic_printer.h"

namespace zezivo {
namespace {

// The synthetic printer, its appearance on the driver's printer side and its table, built once.
class TableBuilderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = std::make_unique<PrinterModel>(testing_pm::SyntheticPrinter());
    cam_ = std::make_unique<Ciecam97s>();
    ColourConversions conversions(*cam_);
    const TVector3 paper = model_->PaperXyz();
    conversions.SetPrinterPoints({paper[0] / paper[1], 1.0, paper[2] / paper[1]}, {0, 0, 0});
    printer_ = std::make_unique<PrinterAppearance>(*model_, cam_->Viewing(kCamLab));
    TTableOptions options;
    options.Threads = 4;
    table_ = std::make_unique<TInkTable>(BuildProfileTable(*printer_, options));
    options.BlackShare = 1.0;
    options.RelaxPasses = 0;
    maxBlack_ = std::make_unique<TInkTable>(BuildProfileTable(*printer_, options));
  }
  static void TearDownTestSuite() {
    table_.reset();
    maxBlack_.reset();
    printer_.reset();
    cam_.reset();
    model_.reset();
  }

  static double DeltaE(const TCmyk& a, const TCmyk& b) {
    const TVector3 paper = model_->PaperXyz();
    return DeltaE2000(PaperRelativeLab(model_->Xyz(a), paper),
                      PaperRelativeLab(model_->Xyz(b), paper));
  }
  static double JabDistance(const TVector3& a, const TVector3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
  }

  static std::unique_ptr<PrinterModel> model_;
  static std::unique_ptr<Ciecam97s> cam_;
  static std::unique_ptr<PrinterAppearance> printer_;
  static std::unique_ptr<TInkTable> table_;
  static std::unique_ptr<TInkTable> maxBlack_;  // most black at every node, not relaxed
};

std::unique_ptr<PrinterModel> TableBuilderTest::model_;
std::unique_ptr<Ciecam97s> TableBuilderTest::cam_;
std::unique_ptr<PrinterAppearance> TableBuilderTest::printer_;
std::unique_ptr<TInkTable> TableBuilderTest::table_;
std::unique_ptr<TInkTable> TableBuilderTest::maxBlack_;

TEST_F(TableBuilderTest, NodeCoordinatesFollowTheDriversLookup) {
  const struct {
    int p, q, r;
    TVector3 jab;
  } cases[] = {{0, 0, 0, {0.0, -180.0, -180.0}},
               {32, 32, 32, {50.0, 0.0, 0.0}},
               {64, 64, 64, {100.0, 180.0, 180.0}},
               {40, 16, 48, {75.0, 45.0, -90.0}}};
  for (const auto& c : cases) {
    const TVector3 jab = TableNodeJab(c.p, c.q, c.r);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(jab[i], c.jab[i]);
    const TVector3 g = JabToTableGrid(jab);
    EXPECT_DOUBLE_EQ(g[0], c.p);
    EXPECT_DOUBLE_EQ(g[1], c.q);
    EXPECT_DOUBLE_EQ(g[2], c.r);
  }
  EXPECT_EQ(TableNodeIndex(1, 2, 3), 4225 + 2 * 65 + 3);
}

TEST_F(TableBuilderTest, WithoutRelaxationInGamutNodesGetTheirColourWithAsMuchBlackAsPossible) {
  ASSERT_GT(maxBlack_->InGamutCount, 2000);
  int checked = 0, notMaxBlack = 0, inexact = 0;
  double worst = 0.0;
  for (int n = 0; n < kTableNodeCount; ++n) {
    if (!maxBlack_->InGamut[std::size_t(n)]) continue;
    const TCmyk& x = maxBlack_->Inks[std::size_t(n)];
    const int p = n / 4225, q = (n / 65) % 65, r = n % 65;
    worst = std::max(worst, JabDistance(printer_->Jab(x), TableNodeJab(p, q, r)));
    if (JabDistance(printer_->Jab(x), TableNodeJab(p, q, r)) > 0.05) ++inexact;
    // More black is possible while all three colour inks are still in use and the ink limit
    // is not reached.
    const double minCmy = std::min({x[0], x[1], x[2]});
    if (x[3] < 0.999 && minCmy > 0.01) ++notMaxBlack;
    ++checked;
  }
  // Exact but for nodes on the very edge, where the search grid's straight edges put a node
  // inside that the model leaves just outside.
  EXPECT_LE(inexact, checked / 200);
  EXPECT_LT(worst, 0.3);
  EXPECT_LE(notMaxBlack, checked / 200) << notMaxBlack << " of " << checked;
}

TEST_F(TableBuilderTest, SmoothedNodesStayCloseToTheirColourAndKeepARichBlack) {
  ASSERT_EQ(table_->InGamut, maxBlack_->InGamut);
  const TTableOptions options;
  const TVector3 paper = model_->PaperXyz();
  std::vector<double> errors, blackGiven;
  int moreBlack = 0;
  for (int n = 0; n < kTableNodeCount; ++n) {
    if (!table_->InGamut[std::size_t(n)]) continue;
    const TCmyk& x = table_->Inks[std::size_t(n)];
    const TVector3 node = TableNodeJab(n / 4225, (n / 65) % 65, n % 65);
    errors.push_back(DeltaE2000(PaperRelativeLab(printer_->XyzOfJab(node), paper),
                                PaperRelativeLab(model_->Xyz(x), paper)));
    const double most = maxBlack_->Inks[std::size_t(n)][3];
    blackGiven.push_back(most - x[3]);
    if (x[3] > most + 1e-9) ++moreBlack;
  }
  const TErrorStats e = SummariseErrors(errors);
  // A node gives up at most the largest tolerance of its colour for smoothness (ΔE2000), and
  // most nodes next to nothing.
  EXPECT_LE(e.Max, options.MaxTolerance + 1e-6);
  EXPECT_LE(e.Median, 0.2);
  // The black stays near the most the node allows, and never rises above it (that black could
  // only be bought with colour).
  const TErrorStats k = SummariseErrors(blackGiven);
  EXPECT_LE(k.Median, 0.1);
  EXPECT_EQ(moreBlack, 0);
}

TEST_F(TableBuilderTest, PaperAndBlackEnds) {
  // J 100, a = b = 0. The paper itself sits there but for the slight tint the appearance
  // model leaves on its own white (a, b ≈ 1): the node gets the paper or next to no ink.
  const int white = TableNodeIndex(32, 32, 64);
  const auto w = table_->NodeAmounts(white);
  for (int i = 0; i < 4; ++i) EXPECT_LE(w[std::size_t(i)], 3) << i;
  const TVector3 paper = printer_->Jab({0, 0, 0, 0});
  EXPECT_NEAR(paper[0], 100.0, 1e-6);
  EXPECT_LT(JabDistance(printer_->Jab(table_->Inks[std::size_t(white)]), TableNodeJab(32, 32, 64)),
            JabDistance(paper, TableNodeJab(32, 32, 64)) + 0.1);
  const int below = TableNodeIndex(32, 32, 0);  // J 0: darker than the printer's black
  EXPECT_FALSE(table_->InGamut[std::size_t(below)]);
  const TCmyk& k = table_->Inks[std::size_t(below)];
  EXPECT_GT(k[3], 0.99);
  const TVector3 node = TableNodeJab(32, 32, 0);
  EXPECT_LE(JabDistance(printer_->Jab(k), node), JabDistance(printer_->Jab({1, 1, 1, 1}), node));
}

TEST_F(TableBuilderTest, RoundTripOfPrintableColoursThroughTheTable) {
  std::mt19937 rng(11);
  std::vector<double> errors;
  for (int i = 0; i < 5000; ++i) {
    TCmyk x;
    for (double& v : x) v = double(rng()) / 4294967296.0;
    errors.push_back(DeltaE(x, table_->Lookup(printer_->Jab(x))));
  }
  const TErrorStats s = SummariseErrors(errors);
  EXPECT_LE(s.Median, 1.0);
  EXPECT_LE(s.P95, 3.0);
  RecordProperty("median", std::to_string(s.Median));
  RecordProperty("p95", std::to_string(s.P95));
}

TEST_F(TableBuilderTest, OutOfGamutNodesGetTheNearestPrintableColour) {
  // A dense cloud of printable colours gives an upper bound for the nearest distance.
  std::vector<TVector3> cloud;
  const int steps = 13;
  for (int c = 0; c < steps; ++c)
    for (int m = 0; m < steps; ++m)
      for (int y = 0; y < steps; ++y)
        for (int k = 0; k < steps; ++k)
          cloud.push_back(printer_->Jab(
              {c / (steps - 1.0), m / (steps - 1.0), y / (steps - 1.0), k / (steps - 1.0)}));
  int checked = 0, worse = 0;
  for (int n = 0; n < kTableNodeCount; n += 37) {
    if (table_->InGamut[std::size_t(n)]) continue;
    const TVector3 node = TableNodeJab(n / 4225, (n / 65) % 65, n % 65);
    double nearest = 1e300;
    for (const TVector3& c : cloud) nearest = std::min(nearest, JabDistance(node, c));
    if (nearest > 40.0) continue;  // far nodes: the cloud bound says little
    const double got = JabDistance(node, printer_->Jab(table_->Inks[std::size_t(n)]));
    if (got > nearest + 0.25) ++worse;
    ++checked;
  }
  ASSERT_GT(checked, 200);
  EXPECT_LE(worse, checked / 100) << worse << " of " << checked;
}

TEST_F(TableBuilderTest, InGamutNodesChangeSmoothly) {
  const TSmoothness s = MeasureSmoothness(*table_);
  ASSERT_GT(s.Triples, 10000);
  EXPECT_LE(s.Step.Median, 12.0);
  EXPECT_LE(s.Step.P95, 20.0);
  // Kinks are where the most black changes which colour ink it leaves out (the neutral axis,
  // the cusp lines); they stay few and moderate, and no node breaks away from its neighbours.
  EXPECT_LE(s.BendsAbove5Percent, s.Triples / 20) << s.BendsAbove5Percent << " of " << s.Triples;
  EXPECT_LE(s.Bend.Max, 100.0);
  // No jumps: the largest step between in-gamut neighbours stays near the printer's own
  // gradient where an ink saturates, where the most black alone leaps by nearly half the ink
  // range in the shadows; steps above 10 % of an ink are all but gone.
  EXPECT_LE(s.Step.Max, 28.0);  // 11 % of an ink
  EXPECT_LE(s.StepsAbove10Percent, s.Triples / 10000)
      << s.StepsAbove10Percent << " of " << s.Triples;
  const TSmoothness most = MeasureSmoothness(*maxBlack_);
  EXPECT_LT(s.Step.Max, most.Step.Max / 3);
}

TEST(SmoothnessTest, FindsANodeThatBreaksAway) {
  TInkTable t;
  t.Inks.assign(kTableNodeCount, TCmyk{0.2, 0.2, 0.2, 0.2});
  t.InGamut.assign(kTableNodeCount, 0);
  for (int r = 10; r < 20; ++r) t.InGamut[std::size_t(TableNodeIndex(5, 5, r))] = 1;
  TSmoothness even = MeasureSmoothness(t);
  EXPECT_EQ(even.Triples, 8);  // ten nodes in a row along J
  EXPECT_EQ(even.Step.Max, 0.0);
  t.Inks[std::size_t(TableNodeIndex(5, 5, 15))][3] = 0.6;  // black 51 → 153
  const TSmoothness odd = MeasureSmoothness(t);
  EXPECT_EQ(odd.Step.Max, 102.0);
  EXPECT_EQ(odd.Bend.Max, 204.0);
  EXPECT_EQ(odd.BendsAbove5Percent, 3);
  EXPECT_EQ(odd.StepsAbove10Percent, 2);
}

TEST_F(TableBuilderTest, TheBuildDoesNotDependOnTheNumberOfThreads) {
  TTableOptions options;
  options.Threads = 7;
  const TInkTable other = BuildProfileTable(*printer_, options);
  EXPECT_EQ(other.InGamut, table_->InGamut);
  EXPECT_TRUE(other.Inks == table_->Inks);
}

TEST(TableLookupTest, InterpolatesRoundedAmountsLikeTheDriver) {
  TInkTable t;
  t.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
  t.InGamut.assign(kTableNodeCount, 0);
  // Node (32, 32, 32) and its J neighbour: cyan 100 and 101 amounts, black 10 and 20.
  t.Inks[std::size_t(TableNodeIndex(32, 32, 32))] = {100 / 255.0, 0, 0, 10 / 255.0};
  t.Inks[std::size_t(TableNodeIndex(32, 32, 33))] = {101 / 255.0, 0, 0, 20 / 255.0};
  const auto at = [&](double J) { return t.Lookup({J, 0.0, 0.0}); };
  EXPECT_DOUBLE_EQ(at(50.0)[0], 100 / 255.0);
  EXPECT_DOUBLE_EQ(at(50.0)[3], 10 / 255.0);
  // Half-way: 100.5 rounds to even (100), 15 stays 15.
  const TCmyk mid = at(50.0 + 50.0 / 64.0);
  EXPECT_DOUBLE_EQ(mid[0], 100 / 255.0);
  EXPECT_DOUBLE_EQ(mid[3], 15 / 255.0);
  // Beyond the table the coordinates clamp.
  EXPECT_DOUBLE_EQ(t.Lookup({50.0, 400.0, 0.0})[0], 0.0);
  const auto amounts = t.NodeAmounts(TableNodeIndex(32, 32, 33));
  EXPECT_EQ(amounts[0], 20);  // black first
  EXPECT_EQ(amounts[1], 101);
}

// The appearance of several ink sets at once is each set's Jab bit for bit, in runs shorter and
// longer than the block the run works in.
TEST(PrinterAppearanceTest, RunGivesEveryInkSetsJabBitForBit) {
  const PrinterModel model = testing_pm::SyntheticPrinter();
  Ciecam97s cam;
  const PrinterAppearance printer(model, cam.Viewing(kCamLab));
  std::vector<TCmyk> inks = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0, 1, 0, 0}, {-0.05, 0.2, 1.1, 0.3}};
  std::mt19937 rng(3);
  while (inks.size() < 40) {
    TCmyk x;
    for (double& v : x) v = double(rng()) / 4294967296.0;
    inks.push_back(x);
  }
  for (const std::size_t count : {std::size_t(1), std::size_t(4), std::size_t(17), inks.size()}) {
    SCOPED_TRACE(count);
    std::vector<TVector3> run(count);
    printer.JabRun(std::span<const TCmyk>(inks.data(), count), run);
    for (std::size_t i = 0; i < count; ++i) {
      const TVector3 one = printer.Jab(inks[i]);
      EXPECT_EQ(std::memcmp(&one, &run[i], sizeof one), 0) << "ink set " << i;
    }
  }
}

}  // namespace
}  // namespace zezivo
