/*
 * Fits a synthetic printer's ink table at the gamut surface and compares it with the table it
 * started from, by the colours their inks print. The suite builds one table, fits a copy of it in
 * place and keeps both with the fit's report. Tests that fit again work on their own copies, so
 * the shared pair stays as the set-up left it. The checks cover closer solids, steps and inner
 * nodes that must not suffer, the same result for different thread counts, and input that leaves
 * nothing to fit.
 */
#include "tools/profilemaker/surface_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "color/color_conversions.h"
#include "tests/tools/profilemaker/synthetic_printer.h"

namespace zezivo {
namespace {

// The synthetic printer's table, built once, and the same table fitted at the surface.
class SurfaceFitTest : public ::testing::Test {
 protected:
  // Each object is made from the ones before it, so the order matters: model, appearance, table,
  // then the copy to fit.
  static void SetUpTestSuite() {
    model_ = std::make_unique<PrinterModel>(testing_pm::SyntheticPrinter());
    printer_ =
        std::make_unique<PrinterAppearance>(*model_, testing_pm::PrinterSideViewing(*model_));
    TTableOptions options;
    options.Threads = 4;
    options.RelaxPasses = 10;  // a smooth enough table, built in a quarter of the time
    built_ = std::make_unique<TInkTable>(BuildProfileTable(*printer_, options));
    // The fit changes its argument in place, so it gets a copy and built_ remains the state to
    // compare with.
    fitted_ = std::make_unique<TInkTable>(*built_);
    TSurfaceFitOptions fit;
    fit.Threads = 4;
    report_ = FitTableAtSurface(*printer_, *fitted_, fit);
  }
  // Releases in reverse order of creation, so nothing is destroyed before what was made from it.
  static void TearDownTestSuite() {
    fitted_.reset();
    built_.reset();
    printer_.reset();
    model_.reset();
  }

  // How far what the table's lookup (rounded amounts, as the driver reads it) prints lies
  // from a colour.
  static double LookupError(const TInkTable& table, const TVector3& jab) {
    // Goes there and back: colour to inks by the table, inks to colour by the printer model. The
    // distance therefore holds interpolation and rounding errors as well as those of the nodes.
    const TVector3 printed = printer_->Jab(table.Lookup(jab));
    return std::sqrt((printed[0] - jab[0]) * (printed[0] - jab[0]) +
                     (printed[1] - jab[1]) * (printed[1] - jab[1]) +
                     (printed[2] - jab[2]) * (printed[2] - jab[2]));
  }
  static double Chroma(const TVector3& jab) { return std::hypot(jab[1], jab[2]); }

  // Static because GoogleTest makes a new fixture object for each test, while the tables are to be
  // built only once.
  static std::unique_ptr<PrinterModel> model_;
  static std::unique_ptr<PrinterAppearance> printer_;
  static std::unique_ptr<TInkTable> built_, fitted_;
  static TSurfaceFitReport report_;
};

std::unique_ptr<PrinterModel> SurfaceFitTest::model_;
std::unique_ptr<PrinterAppearance> SurfaceFitTest::printer_;
std::unique_ptr<TInkTable> SurfaceFitTest::built_;
std::unique_ptr<TInkTable> SurfaceFitTest::fitted_;
TSurfaceFitReport SurfaceFitTest::report_;

TEST_F(SurfaceFitTest, TheTablePrintsTheSolidsAndOverprintsCloser) {
  EXPECT_GT(report_.SurfaceColours, 1000);
  EXPECT_GT(report_.Nodes, 100);
  // The mean must fall by more than a fifth (from 5.0 to below 4.0, say), while the maximum only
  // must not rise.
  EXPECT_LT(report_.MeanErrorAfter, 0.8 * report_.MeanErrorBefore);
  EXPECT_LE(report_.MaxErrorAfter, report_.MaxErrorBefore);
  // The corners of the ink range a vivid mapping aims for, through the driver's lookup.
  const struct {
    const char* name;
    TCmyk inks;
  } solids[] = {{"cyan", {1, 0, 0, 0}},        {"magenta", {0, 1, 0, 0}},
                {"yellow", {0, 0, 1, 0}},      {"blue", {1, 1, 0, 0}},
                {"green", {1, 0, 1, 0}},       {"red", {0, 1, 1, 0}},
                {"half cyan", {0.5, 0, 0, 0}}, {"cyan, half yellow", {1, 0, 0.5, 0}}};
  double before = 0.0, after = 0.0;
  for (const auto& s : solids) {
    SCOPED_TRACE(s.name);
    // The target is the colour these very inks print, so an ideal lookup would have error 0.
    const TVector3 jab = printer_->Jab(s.inks);
    const double e0 = LookupError(*built_, jab), e1 = LookupError(*fitted_, jab);
    // None gets much worse, and none loses chroma it had.
    EXPECT_LT(e1, e0 + 0.5);
    EXPECT_GT(Chroma(printer_->Jab(fitted_->Lookup(jab))),
              Chroma(printer_->Jab(built_->Lookup(jab))) - 0.5);
    before += e0;
    after += e1;
  }
  // A single solid may get up to 0.5 worse, but the sum over them must still fall.
  EXPECT_LT(after, before);
}

TEST_F(SurfaceFitTest, NoNeighbourStepGrowsAndNodesFarInsideStay) {
  const TSmoothness b = MeasureSmoothness(*built_), f = MeasureSmoothness(*fitted_);
  EXPECT_LE(f.Step.Max, b.Step.Max);
  // Nodes of cells that do not reach beyond the gamut keep their inks exactly.
  int changed = 0, deep = 0;
  // The outermost nodes are left out so that p, q and r ± 1 stay inside the table.
  for (int p = 1; p + 1 < kTableAxis; ++p)
    for (int q = 1; q + 1 < kTableAxis; ++q)
      for (int r = 1; r + 1 < kTableAxis; ++r) {
        bool surrounded = true;
        for (int dp = -1; dp <= 1 && surrounded; ++dp)
          for (int dq = -1; dq <= 1 && surrounded; ++dq)
            for (int dr = -1; dr <= 1 && surrounded; ++dr)
              surrounded = built_->InGamut[std::size_t(TableNodeIndex(p + dp, q + dq, r + dr))];
        if (!surrounded) continue;
        ++deep;
        const std::size_t at = std::size_t(TableNodeIndex(p, q, r));
        // An exact comparison: a change in the last digit counts.
        changed += built_->Inks[at] != fitted_->Inks[at];
      }
  // Keeps the next check from passing merely because no node was examined.
  EXPECT_GT(deep, 1000);
  EXPECT_EQ(changed, 0);
  // The nodes inside the gamut still print their own colour.
  for (int n = 0; n < kTableNodeCount; ++n) {
    if (!fitted_->InGamut[std::size_t(n)]) continue;
    // Undoes the node index p · axis² + q · axis + r: with 65 nodes an axis, 4358 gives 1, 2, 3.
    const TVector3 jab =
        TableNodeJab(n / (kTableAxis * kTableAxis), (n / kTableAxis) % kTableAxis, n % kTableAxis);
    const TVector3 printed = printer_->Jab(fitted_->Inks[std::size_t(n)]);
    const TVector3 was = printer_->Jab(built_->Inks[std::size_t(n)]);
    const auto dist = [&](const TVector3& x) {
      return std::sqrt((x[0] - jab[0]) * (x[0] - jab[0]) + (x[1] - jab[1]) * (x[1] - jab[1]) +
                       (x[2] - jab[2]) * (x[2] - jab[2]));
    };
    // The bound is relative to the built table's own error at that node, and the test stops at the
    // first node that breaks it.
    ASSERT_LT(dist(printed), dist(was) + 3.0) << "node " << n;
  }
}

TEST_F(SurfaceFitTest, TheFitDoesNotDependOnTheNumberOfThreads) {
  TSurfaceFitOptions options;
  options.Threads = 1;
  // Both runs share this value; only the thread count changes between them.
  options.Passes = 3;
  TInkTable one = *built_;
  const TSurfaceFitReport r1 = FitTableAtSurface(*printer_, one, options);
  options.Threads = 7;
  TInkTable seven = *built_;
  const TSurfaceFitReport r7 = FitTableAtSurface(*printer_, seven, options);
  EXPECT_EQ(r1.Nodes, r7.Nodes);
  // Compared without tolerance, so a sum whose rounding varied with the threads would fail.
  EXPECT_EQ(r1.MeanErrorAfter, r7.MeanErrorAfter);
  EXPECT_EQ(std::memcmp(one.Inks.data(), seven.Inks.data(), one.Inks.size() * sizeof(TCmyk)), 0);
}

TEST_F(SurfaceFitTest, NoPassesOrNoGamutLeavesTheTable) {
  TSurfaceFitOptions options;
  options.Passes = 0;
  TInkTable same = *built_;
  const TSurfaceFitReport r = FitTableAtSurface(*printer_, same, options);
  EXPECT_EQ(r.Nodes, 0);
  EXPECT_EQ(std::memcmp(same.Inks.data(), built_->Inks.data(), same.Inks.size() * sizeof(TCmyk)),
            0);
  // One entry for each node but none marked in gamut, so there is no surface to fit.
  TInkTable empty;
  empty.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
  empty.InGamut.assign(kTableNodeCount, 0);
  EXPECT_EQ(FitTableAtSurface(*printer_, empty, {}).Nodes, 0);
}

}  // namespace
}  // namespace zezivo
