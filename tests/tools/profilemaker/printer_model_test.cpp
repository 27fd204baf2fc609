#include "tools/profilemaker/printer_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "platform/core/errors.h"
#include "tests/tools/profilemaker/synthetic_printer.h"

namespace zezivo {
namespace {

using testing_pm::SyntheticChart;
using testing_pm::SyntheticPrinter;

TEST(DeltaE2000Test, MatchesThePublishedTestPairs) {
  // Pairs 1, 7, 13, 17 and 25 of the test data of Sharma, Wu and Dalal (2005).
  struct TCase {
    TVector3 a, b;
    double de;
  } cases[] = {
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
      {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0011}, 7.2195},
      {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
  };
  for (const TCase& c : cases) {
    EXPECT_NEAR(DeltaE2000(c.a, c.b), c.de, 1e-4);
    EXPECT_NEAR(DeltaE2000(c.b, c.a), c.de, 1e-4);
  }
  EXPECT_EQ(DeltaE2000({40, 10, 10}, {40, 10, 10}), 0.0);
}

TEST(DeltaE2000Test, SummaryTakesNearestRankPercentiles) {
  std::vector<double> e;
  for (int i = 1; i <= 100; ++i) e.push_back(double(101 - i));
  const TErrorStats s = SummariseErrors(e);
  EXPECT_EQ(s.Count, 100);
  EXPECT_DOUBLE_EQ(s.Mean, 50.5);
  EXPECT_DOUBLE_EQ(s.Median, 50.0);
  EXPECT_DOUBLE_EQ(s.P95, 95.0);
  EXPECT_DOUBLE_EQ(s.Max, 100.0);
  EXPECT_EQ(SummariseErrors({}).Count, 0);
}

TEST(PrinterModelTest, FitRecoversAKnownPrinterOnAndOffTheChart) {
  const PrinterModel truth = SyntheticPrinter();
  const std::vector<TPatch> chart = SyntheticChart(truth);
  const PrinterModel fitted = PrinterModel::Fit(chart);
  EXPECT_DOUBLE_EQ(fitted.YuleNielsenN(), 2.0);
  const TErrorStats onChart = SummariseErrors(FitErrors(fitted, chart));
  EXPECT_LT(onChart.Max, 0.02);
  // Inks the chart never printed.
  std::mt19937 rng(7);
  std::vector<TPatch> off;
  for (int i = 0; i < 500; ++i) {
    TPatch p;
    for (double& v : p.Cmyk) v = double(rng()) / 4294967296.0;
    p.Xyz = truth.Xyz(p.Cmyk);
    off.push_back(p);
  }
  EXPECT_LT(SummariseErrors(FitErrors(fitted, off)).Max, 0.05);
  // The dot gain came from the ramps.
  EXPECT_NEAR(fitted.Coverage(0, 0.5), 0.63, 1e-3);
  EXPECT_NEAR(fitted.Coverage(3, 0.25), 0.36, 1e-3);
}

TEST(PrinterModelTest, FitFollowsAPrinterOutsideItsFamily) {
  // Yule–Nielsen n 3.1 (not on the search grid), a smooth dot gain unlike the knots and a mild
  // interaction term: the fit must still come close.
  const PrinterModel base = SyntheticPrinter();
  std::vector<TPatch> chart = SyntheticChart(base);
  for (TPatch& p : chart) {
    TCmyk eff = p.Cmyk;
    for (double& v : eff) v = v + 0.25 * v * (1.0 - v);
    const TVector3 x = base.Xyz(eff);
    const double mix = 1.0 - 0.05 * p.Cmyk[0] * p.Cmyk[1] * (1.0 - p.Cmyk[3]);
    p.Xyz = {x[0] * mix, x[1] * mix, x[2]};
  }
  const PrinterModel fitted = PrinterModel::Fit(chart);
  const TErrorStats s = SummariseErrors(FitErrors(fitted, chart));
  EXPECT_LT(s.Median, 0.5);
  EXPECT_LT(s.P95, 1.5);
}

TEST(PrinterModelTest, RefusesMeasurementsWithoutPaperOrWithTooFewPatches) {
  const PrinterModel truth = SyntheticPrinter();
  std::vector<TPatch> chart = SyntheticChart(truth);
  std::vector<TPatch> noPaper(chart.begin() + 1, chart.end());
  EXPECT_THAT([&] { PrinterModel::Fit(noPaper); },
              ::testing::ThrowsMessage<ZInputError>(::testing::HasSubstr("no paper white")));
  std::vector<TPatch> few(chart.begin(), chart.begin() + 15);
  EXPECT_THAT([&] { PrinterModel::Fit(few); },
              ::testing::ThrowsMessage<ZInputError>(::testing::HasSubstr("at least 16 patches")));
}

TEST(PrinterModelTest, PaperRelativeLabPutsThePaperAtLightness100) {
  const TVector3 paper = {0.85, 0.88, 0.75};
  const TVector3 lab = PaperRelativeLab(paper, paper);
  EXPECT_NEAR(lab[0], 100.0, 1e-9);
  const TVector3 half = PaperRelativeLab({0.85 * 0.18, 0.88 * 0.18, 0.75 * 0.18}, paper);
  EXPECT_NEAR(half[0], 49.5, 0.1);  // 18 % of the paper's luminance
}

// Several ink sets at once must give each set's XYZ bit for bit, however many the run holds
// (within one block, across blocks), for the plain and the fitted model, including no ink, full
// ink and amounts beyond the ink range.
TEST(PrinterModelTest, RunGivesEveryInkSetsXyzBitForBit) {
  const PrinterModel plain = SyntheticPrinter();
  const PrinterModel fitted = PrinterModel::Fit(SyntheticChart(plain));
  std::vector<TCmyk> inks = {{0, 0, 0, 0},   {1, 1, 1, 1},        {1, 0, 0, 0},
                             {0, 0, 0, 1},   {-0.1, 0.5, 1.2, 0}, {0.5, 0.5, 0.5, 0.5},
                             {1e-9, 0, 0, 0}};
  std::mt19937 rng(5);
  while (inks.size() < 40) {
    TCmyk x;
    for (double& v : x) v = double(rng()) / 4294967296.0;
    inks.push_back(x);
  }
  const struct {
    const char* name;
    const PrinterModel& model;
  } models[] = {{"plain", plain}, {"fitted", fitted}};
  for (const auto& m : models) {
    for (const std::size_t count : {std::size_t(1), std::size_t(3), std::size_t(4), std::size_t(5),
                                    std::size_t(9), inks.size()}) {
      SCOPED_TRACE(testing::Message() << m.name << ", " << count << " ink sets");
      std::vector<TVector3> run(count);
      m.model.XyzRun(std::span<const TCmyk>(inks.data(), count), run);
      for (std::size_t i = 0; i < count; ++i) {
        const TVector3 one = m.model.Xyz(inks[i]);
        EXPECT_EQ(std::memcmp(&one, &run[i], sizeof one), 0) << "ink set " << i;
      }
    }
  }
}

}  // namespace
}  // namespace zezivo
