#include "tools/profilemaker/printer_gamut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "color/color_conversions.h"
#include "tests/tools/profilemaker/synthetic_printer.h"

namespace zezivo {
namespace {

// The synthetic printer on the driver's printer side, and the boundary the maker builds for it
// (from its surface and the fine grids alone: no table search), built once.
class PrinterGamutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = std::make_unique<PrinterModel>(testing_pm::SyntheticPrinter());
    printer_ =
        std::make_unique<PrinterAppearance>(*model_, testing_pm::PrinterSideViewing(*model_));
    blackJ_ = printer_->Jab({1, 1, 1, 1})[0];
    grid_ = std::make_unique<TGamutGrid>(BuildPrinterGamut(*printer_, {}, 4.0, blackJ_, 4));
  }
  static void TearDownTestSuite() {
    grid_.reset();
    printer_.reset();
    model_.reset();
  }

  static std::unique_ptr<PrinterModel> model_;
  static std::unique_ptr<PrinterAppearance> printer_;
  static std::unique_ptr<TGamutGrid> grid_;
  static double blackJ_;
};

std::unique_ptr<PrinterModel> PrinterGamutTest::model_;
std::unique_ptr<PrinterAppearance> PrinterGamutTest::printer_;
std::unique_ptr<TGamutGrid> PrinterGamutTest::grid_;
double PrinterGamutTest::blackJ_ = 0.0;

TEST_F(PrinterGamutTest, SurfaceSamplesCoverTheFacesWithinTheInkLimit) {
  // Without a limit: 24 faces of (steps + 1)² colours, among them the solids and overprints.
  const std::vector<TVector3> all = GamutSurfaceSamples(*printer_, 4.0, 8, 2);
  EXPECT_EQ(all.size(), 24u * 81u);
  const TVector3 red = printer_->Jab({0, 1, 1, 0});
  bool hasRed = false;
  for (const TVector3& c : all) hasRed = hasRed || (c == red);
  EXPECT_TRUE(hasRed);
  // Under a limit of 250 % no colour needs more ink, and the faces of the limit are there:
  // colours with exactly 250 % that no face of the ink range holds.
  const double limit = 2.5;
  const std::vector<TVector3> limited = GamutSurfaceSamples(*printer_, limit, 8, 2);
  EXPECT_LT(limited.size(), all.size() + 24u * 81u);
  const TVector3 onLimit = printer_->Jab({1.0, 0.75, 0.0, 0.75});
  bool hasOnLimit = false;
  for (const TVector3& c : limited) hasOnLimit = hasOnLimit || (c == onLimit);
  EXPECT_TRUE(hasOnLimit);
  EXPECT_EQ(GamutSurfaceSamples(*printer_, limit, 8, 1), limited);  // whatever the threads
}

TEST_F(PrinterGamutTest, BoundaryLiesOnTheModelsSurface) {
  const TGamutCheck check = CheckPrinterGamut(*grid_, *printer_, 4.0, 32, 4);
  EXPECT_EQ(check.Segments, kGamutSegments);
  // A segment may keep a colour of the fine grids a little inside where the faces' steps do not
  // reach its farthest corner.
  EXPECT_LE(check.Inside, 2) << "worst at sector " << check.MaxSector << " band " << check.MaxBand;
  EXPECT_LT(check.MaxInside, 1.0);
  EXPECT_LT(check.MeanInside, 0.05);
  EXPECT_LT(check.MaxOutside, 0.05);  // stored colours are printable colours
  // The solids are the farthest colours of their segments.
  for (const TCmyk& solid : {TCmyk{1, 0, 0, 0}, TCmyk{0, 1, 1, 0}, TCmyk{0, 0, 1, 0}}) {
    const TVector3 jab = printer_->Jab(solid);
    const TSphere p = JabToSphere(jab[0], jab[1], jab[2]);
    int s = 0, t = 0;
    SegmentIndex(p.hue, p.elevation, s, t);
    const TGamutSegment& g = grid_->at(s, t);
    SCOPED_TRACE(testing::Message() << solid[0] << solid[1] << solid[2] << solid[3]);
    EXPECT_NEAR(JabToSphere(g.J, g.a, g.b).radius, p.radius, 1e-3);
  }
}

TEST_F(PrinterGamutTest, FacesBringTheBoundaryOutToTheSurface) {
  // The colours of a coarse raster of the whole ink range, as the table search gives them: on
  // their own their farthest colours lie well inside the surface in places; with the faces
  // added they do not.
  std::vector<TVector3> raster;
  for (int i = 0; i < 9 * 9 * 9 * 9; ++i)
    raster.push_back(
        printer_->Jab({(i % 9) / 8.0, (i / 9 % 9) / 8.0, (i / 81 % 9) / 8.0, (i / 729) / 8.0}));
  GamutBoundary boundary;
  TGamutGrid coarse = boundary.PrinterGamut;
  boundary.ResetGamut(coarse, 5.0);
  for (const TVector3& c : raster) AddGamutSample(coarse, float(c[0]), float(c[1]), float(c[2]));
  for (int s = 0; s <= kGamutLast; ++s) FillGapsInColumn(s, coarse, 100.0, blackJ_);
  for (int t = 0; t <= kGamutLast; ++t) FillGapsInRing(t, coarse);
  const TGamutCheck before = CheckPrinterGamut(coarse, *printer_, 4.0, 32, 4);
  const TGamutCheck after = CheckPrinterGamut(BuildPrinterGamut(*printer_, raster, 4.0, blackJ_, 4),
                                              *printer_, 4.0, 32, 4);
  EXPECT_GT(before.MaxInside, 2.0);
  EXPECT_GT(before.Inside, 20);
  EXPECT_LT(after.MaxInside, 1.0);
  EXPECT_LE(after.Inside, 2);
}

TEST_F(PrinterGamutTest, CheckFindsABoundaryThatLiesInside) {
  // Every segment drawn 10 % toward the centre: the check sees each one inside by a tenth of
  // the surface's radius in its direction.
  TGamutGrid shrunk = *grid_;
  double largest = 0.0;
  for (TGamutSegment& g : shrunk.segments) {
    const double r = JabToSphere(g.J, g.a, g.b).radius;
    largest = std::max(largest, 0.1 * r);
    g.J = float(50.0 + 0.9 * (g.J - 50.0));
    g.a = float(0.9 * g.a);
    g.b = float(0.9 * g.b);
  }
  const TGamutCheck check = CheckPrinterGamut(shrunk, *printer_, 4.0, 32, 4);
  EXPECT_EQ(
      check.Inside, check.Segments - [&] {
        int small = 0;  // segments too near the centre to be 0.5 inside
        for (const TGamutSegment& g : grid_->segments)
          small += JabToSphere(g.J, g.a, g.b).radius <= 5.0;
        return small;
      }());
  EXPECT_NEAR(check.MaxInside, largest, 0.5);
  EXPECT_GT(check.MeanInside, 3.0);
  EXPECT_EQ(check.MaxOutside, 0.0);
}

}  // namespace
}  // namespace zezivo
