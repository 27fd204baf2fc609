#include "tools/profilemaker/intent_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "color/color_conversions.h"
#include "tests/tools/profilemaker/synthetic_printer.h"
#include "tools/profilemaker/printer_gamut.h"

namespace zezivo {
namespace {

double Chroma(const TVector3& jab) {
  return std::hypot(jab[1], jab[2]);
}
double Distance(const TVector3& a, const TVector3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}
double HueDistance(double h1, double h2) {
  const double d = std::fabs(h1 - h2);
  return d > 180.0 ? 360.0 - d : d;
}

// The synthetic printer, its boundary as the driver reads it back from a profile, and the four
// records fitted to it, made once.
class IntentFitTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = std::make_unique<PrinterModel>(testing_pm::SyntheticPrinter());
    printer_ =
        std::make_unique<PrinterAppearance>(*model_, testing_pm::PrinterSideViewing(*model_));
    blackJ_ = printer_->Jab({1, 1, 1, 1})[0];
    TGamutGrid built = BuildPrinterGamut(*printer_, {}, 4.0, blackJ_, 4);
    TGamutHeader header;
    header.BlackJ = float(blackJ_);
    header.Grid = &built;
    std::vector<uint8_t> stream;
    WriteGamutStream(header, stream);
    grid_ = std::make_unique<TGamutGrid>();
    TGamutHeader stored;
    stored.Grid = grid_.get();
    ReadGamutStream(stored, stream);
    fit_ = std::make_unique<TIntentFit>(FitIntentRecords(*grid_, blackJ_, *printer_, 4.0));
  }
  static void TearDownTestSuite() {
    fit_.reset();
    grid_.reset();
    printer_.reset();
    model_.reset();
  }

  // The colour units as the driver sets them up with this boundary and a record.
  struct Units {
    Ciecam97s cam;
    ColourConversions conversions{cam};
    GamutBoundary boundary;
    GamutTransform transform{boundary};
    explicit Units(const TGmaRecord& record) {
      boundary.BuildRgbGamut(conversions);
      boundary.PrinterGamut = *grid_;
      boundary.PrinterBlackJ = float(blackJ_);
      transform.LcMapEnabled = true;
      transform.CurrentGma = record;
      transform.PrepareMapping();
    }
    TVector3 Map(TVector3 jab) const {
      transform.MapColour(jab[0], jab[1], jab[2]);
      return jab;
    }
  };

  static std::unique_ptr<PrinterModel> model_;
  static std::unique_ptr<PrinterAppearance> printer_;
  static std::unique_ptr<TGamutGrid> grid_;
  static std::unique_ptr<TIntentFit> fit_;
  static double blackJ_;
};

std::unique_ptr<PrinterModel> IntentFitTest::model_;
std::unique_ptr<PrinterAppearance> IntentFitTest::printer_;
std::unique_ptr<TGamutGrid> IntentFitTest::grid_;
std::unique_ptr<TIntentFit> IntentFitTest::fit_;
double IntentFitTest::blackJ_ = 0.0;

TEST_F(IntentFitTest, RecordsFillTheQuickIntentsSectionsWithinTheEditorsRange) {
  const struct {
    const char* desc;
    int intent, method;
  } expected[4] = {{"Default", 0, kGmaMethodDefault},
                   {"Acurate", 1, kGmaMethodDefault},
                   {"Saturation", 2, kGmaMethodKClip},
                   {"Photo", 3, kGmaMethodDefault}};
  for (int r = 0; r < 4; ++r) {
    const TGmaRecord& g = fit_->Records[std::size_t(r)];
    SCOPED_TRACE(g.Desc.str());
    EXPECT_EQ(g.Desc.str(), expected[r].desc);
    EXPECT_EQ(g.RenderingIntent, expected[r].intent);
    EXPECT_EQ(g.Method, expected[r].method);
    for (const THueAnchor& a : g.Anchors)
      for (double v : a.HueParams) {
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
      }
    EXPECT_EQ(fit_->LargestCurveStep[std::size_t(r)], LargestCurveStep(g));
  }
  // The same printer gives the same records, byte for byte.
  const TIntentFit again = FitIntentRecords(*grid_, blackJ_, *printer_, 4.0);
  for (int r = 0; r < 4; ++r)
    EXPECT_EQ(std::memcmp(&again.Records[std::size_t(r)], &fit_->Records[std::size_t(r)],
                          sizeof(TGmaRecord)),
              0);
}

TEST_F(IntentFitTest, VividRecordTakesTheDisplayPrimariesOntoThePrintersBoundary) {
  TGmaRecord plain = DefaultGmaRecord();  // the quick intent "Df": every hue parameter 0
  const Units before(plain);
  const auto labChroma = [](const TVector3& jab) {
    const TVector3 lab = MediaRelativeLab(printer_->XyzOfJab(jab), model_->PaperXyz());
    return std::hypot(lab[1], lab[2]);
  };
  double vivid = 0.0, untouched = 0.0;
  for (int k = 1; k < kGmaAnchorCount; k += 2) {
    const TAnchorFit& a = fit_->Anchors[0][std::size_t(k)];
    SCOPED_TRACE(fit_->Records[0].Anchors[k].name.str());
    EXPECT_LE(HueDistance(a.TargetHue, a.DisplayHue), kMaxHueMove);
    // Where the display colour is the more colourful, the target is about the most the printer
    // has at its hue; where the printer has more, the chroma range reaches only so far.
    if (Chroma(a.Display) > Chroma(a.Target)) {
      EXPECT_GE(a.TargetShare, 0.9);
    }
    EXPECT_LT(Distance(a.Mapped, a.Target), 4.0);
    EXPECT_GT(Chroma(a.Mapped), 0.93 * Chroma(a.Target));
    // Never much less colourful than with every parameter 0, and more so overall.
    const double c = labChroma(a.Mapped), c0 = labChroma(before.Map(a.Display));
    EXPECT_GT(c, 0.9 * c0);
    vivid += c;
    untouched += c0;
  }
  EXPECT_GT(vivid, 1.1 * untouched);
}

TEST_F(IntentFitTest, AccurateRecordKeepsPrintableColoursWhereTheyAre) {
  const Units units(fit_->Records[1]);
  // Colours well inside the printer's boundary, and those close to it: the printer's own
  // saturated colours stay where they are too (only the last hundredth of the way to the
  // boundary may be squeezed).
  const struct {
    double margin;  // the boundary's radius at the colour at least this many times its own
    int step;       // of the RGB grid
    int least;      // colours that must be checked
  } cases[] = {{1.15, 32, 40}, {1.03, 16, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "margin " << c.margin);
    int inside = 0;
    for (int r = 0; r < 256; r += c.step)
      for (int g = 0; g < 256; g += c.step)
        for (int b = 0; b < 256; b += c.step) {
          const TVector3 jab = units.conversions.MonitorRgbToJab({double(r), double(g), double(b)});
          const TSphere p = JabToSphere(jab[0], jab[1], jab[2]);
          // Inside the printer's boundary by the margin and above its black.
          if (jab[0] < blackJ_ + 3.0) continue;
          const double radius =
              units.boundary.BoundaryRadiusAt(*grid_, p.hue, p.elevation, p.radius, blackJ_);
          if (radius < c.margin * p.radius) continue;
          ++inside;
          SCOPED_TRACE(testing::Message() << r << "," << g << "," << b);
          EXPECT_LT(Distance(units.Map(jab), jab), 0.5);
        }
    EXPECT_GT(inside, c.least);
  }
}

// The photo record is a gentler vivid: colours the printer can print move much less than through
// the vivid record (closer to the accurate record), while the display primaries keep most of the
// vivid record's chroma, clearly more than the accurate record gives them.
TEST_F(IntentFitTest, PhotoRecordIsAGentlerVivid) {
  const Units vivid(fit_->Records[0]), accurate(fit_->Records[1]), photo(fit_->Records[3]);
  const Units* records[3] = {&vivid, &accurate, &photo};
  // How far printable colours move: the mean distance over the RGB grid's colours well inside
  // the boundary, and over the muted ones among them (greys, skin, sky), which a picture holds
  // most of.
  std::array<double, 3> moved{}, mutedMoved{};
  int inside = 0, muted = 0;
  for (int r = 0; r < 256; r += 16)
    for (int g = 0; g < 256; g += 16)
      for (int b = 0; b < 256; b += 16) {
        const TVector3 jab = vivid.conversions.MonitorRgbToJab({double(r), double(g), double(b)});
        const TSphere p = JabToSphere(jab[0], jab[1], jab[2]);
        if (jab[0] < blackJ_ + 3.0) continue;
        if (vivid.boundary.BoundaryRadiusAt(*grid_, p.hue, p.elevation, p.radius, blackJ_) <
            1.15 * p.radius)
          continue;
        ++inside;
        const bool isMuted = Chroma(jab) < 20.0;
        muted += isMuted;
        for (int i = 0; i < 3; ++i) {
          const double d = Distance(records[i]->Map(jab), jab);
          moved[std::size_t(i)] += d;
          if (isMuted) mutedMoved[std::size_t(i)] += d;
        }
      }
  ASSERT_GT(inside, 200);
  ASSERT_GT(muted, 20);
  for (double& m : moved) m /= inside;
  for (double& m : mutedMoved) m /= muted;
  SCOPED_TRACE(testing::Message() << "vivid " << moved[0] << " / " << mutedMoved[0] << ", accurate "
                                  << moved[1] << " / " << mutedMoved[1] << ", photo " << moved[2]
                                  << " / " << mutedMoved[2]);
  EXPECT_LT(moved[1], moved[0]);
  EXPECT_LT(moved[2], 0.9 * moved[0]);
  EXPECT_LT(mutedMoved[2], 0.65 * mutedMoved[0]);
  // The reach of the display primaries and secondaries, in CIELAB chroma.
  const auto labChroma = [](const TVector3& jab) {
    const TVector3 lab = MediaRelativeLab(printer_->XyzOfJab(jab), model_->PaperXyz());
    return std::hypot(lab[1], lab[2]);
  };
  std::array<double, 3> reach{};
  for (int k = 1; k < kGmaAnchorCount; k += 2) {
    const TVector3& display = fit_->Anchors[0][std::size_t(k)].Display;
    SCOPED_TRACE(fit_->Records[0].Anchors[k].name.str());
    std::array<double, 3> c{};
    for (int i = 0; i < 3; ++i) c[std::size_t(i)] = labChroma(records[i]->Map(display));
    EXPECT_GT(c[2], 0.85 * c[0]);
    for (int i = 0; i < 3; ++i) reach[std::size_t(i)] += c[std::size_t(i)];
  }
  EXPECT_GT(reach[2], 0.95 * reach[0]);
  EXPECT_GT(reach[2], 1.03 * reach[1]) << "accurate " << reach[1] << ", photo " << reach[2];
}

// Given the colour table, a target is judged by what the table's interpolated inks print there,
// not by the boundary alone: with a table that prints the colour of the plain fit's target only
// round another point of the boundary at the same hue, some way darker or lighter (and paper
// everywhere else), the red,
// green and blue of the vivid record aim at that point, and the job's lookup of the mapped
// colour prints mostly that colour.
TEST_F(IntentFitTest, WithTheTableTargetsAreWhereTheTablePrintsMostColour) {
  const std::vector<TCmyk> surface = GamutSurfaceInks(4.0, 16);
  TInkTable table;
  table.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
  table.InGamut.assign(kTableNodeCount, 0);
  const int anchors[] = {1, 5, 9};
  std::array<TVector3, 3> places{};
  std::array<TCmyk, 3> inks{};
  for (int n = 0; n < 3; ++n) {
    const TAnchorFit& plain = fit_->Anchors[0][std::size_t(anchors[n])];
    // The inks on the surface nearest the plain target.
    double nearest = 1e9;
    for (const TCmyk& x : surface) {
      const double d = Distance(printer_->Jab(x), plain.Target);
      if (d < nearest) nearest = d, inks[std::size_t(n)] = x;
    }
    // A boundary point at the target's hue, some way darker or lighter.
    const double hue = std::atan2(plain.Target[2], plain.Target[1]);
    double farthest = 0.0;
    for (int t = 1; t < kGamutLast; ++t) {
      const TJab p = BoundaryPointAtRow(t, *grid_, hue);
      const double dJ = std::fabs(p.J - plain.Target[0]);
      if (dJ > farthest && dJ < 16.0) farthest = dJ, places[std::size_t(n)] = {p.J, p.a, p.b};
    }
    ASSERT_GT(farthest, 8.0);
    const TVector3 g = JabToTableGrid(places[std::size_t(n)]);
    for (int p = 0; p < kTableAxis; ++p)
      for (int q = 0; q < kTableAxis; ++q)
        for (int r = 0; r < kTableAxis; ++r)
          if (std::fabs(p - g[0]) <= 1.5 && std::fabs(q - g[1]) <= 1.5 &&
              std::fabs(r - g[2]) <= 1.5)
            table.Inks[std::size_t(TableNodeIndex(p, q, r))] = inks[std::size_t(n)];
  }
  const TIntentFit judged = FitIntentRecords(*grid_, blackJ_, *printer_, 4.0, &table);
  const Units vivid(judged.Records[0]), plain(fit_->Records[0]);
  for (int n = 0; n < 3; ++n) {
    const TAnchorFit& a = judged.Anchors[0][std::size_t(anchors[n])];
    SCOPED_TRACE(judged.Records[0].Anchors[anchors[n]].name.str());
    const TVector3 g = JabToTableGrid(a.Target), want = JabToTableGrid(places[std::size_t(n)]);
    for (int d = 0; d < 3; ++d)
      EXPECT_LE(std::fabs(g[std::size_t(d)] - want[std::size_t(d)]), d < 2 ? 3.5 : 4.0);
    EXPECT_GE(a.TargetShare, 0.8);
    // The job prints (mostly) that colour; through the plain fit's record, paper.
    const TVector3 printed = printer_->Jab(table.Lookup(vivid.Map(a.Display)));
    EXPECT_GT(Chroma(printed), 0.5 * Chroma(printer_->Jab(inks[std::size_t(n)])));
    EXPECT_LT(Chroma(printer_->Jab(table.Lookup(plain.Map(a.Display)))), 5.0);
  }
}

// The photo record lifts the display's shadows off the printer's black: on a printer with a
// pale black, dark greys keep apart in lightness all the way down (the accurate record puts
// them all on the black, where the printer's colour hardly changes with the inks and
// neighbouring dark colours get very different inks), while in the mid-tones the lightness
// stays nearer the accurate record's than the vivid record's (less than half as far away).
TEST(PhotoShadowsTest, PhotoRecordLiftsTheShadowsOffAPaleBlack) {
  // A pale black and an ink limit of 200 %.
  const PrinterModel model = testing_pm::SyntheticPrinter(0.3);
  const PrinterAppearance printer(model, testing_pm::PrinterSideViewing(model));
  double blackJ = 100.0;
  for (const TVector3& jab : GamutSurfaceSamples(printer, 2.0, 8))
    blackJ = std::min(blackJ, jab[0]);
  TGamutGrid built = BuildPrinterGamut(printer, {}, 2.0, blackJ, 4);
  TGamutHeader header;
  header.BlackJ = float(blackJ);
  header.Grid = &built;
  std::vector<uint8_t> stream;
  WriteGamutStream(header, stream);
  TGamutGrid grid;
  TGamutHeader stored;
  stored.Grid = &grid;
  ReadGamutStream(stored, stream);
  const TIntentFit fit = FitIntentRecords(grid, blackJ, printer, 2.0);
  Ciecam97s cam;
  ColourConversions conversions(cam);
  GamutBoundary boundary;
  boundary.BuildRgbGamut(conversions);
  boundary.PrinterGamut = grid;
  boundary.PrinterBlackJ = float(blackJ);
  ASSERT_GT(blackJ, boundary.SourceBlackJ() + 10.0) << "the accurate record crushes the shadows";
  GamutTransform transform(boundary);
  transform.LcMapEnabled = true;
  const auto mappedJ = [&](int record, int grey) {
    TVector3 jab = conversions.MonitorRgbToJab({double(grey), double(grey), double(grey)});
    transform.CurrentGma = fit.Records[std::size_t(record)];
    transform.PrepareMapping();
    transform.MapColour(jab[0], jab[1], jab[2]);
    return jab[0];
  };
  for (int v = 30; v <= 60; v += 15) {
    SCOPED_TRACE(testing::Message() << "grey " << v);
    EXPECT_GT(mappedJ(3, v), mappedJ(3, v - 15) + 1.0);
  }
  for (int v = 120; v <= 165; v += 45) {
    SCOPED_TRACE(testing::Message() << "grey " << v);
    EXPECT_LT(std::fabs(mappedJ(3, v) - mappedJ(1, v)),
              0.5 * std::fabs(mappedJ(0, v) - mappedJ(1, v)));
  }
}

TEST_F(IntentFitTest, LargestCurveStepLooksRoundTheHueCircle) {
  const struct {
    int anchor, param;
    double value, step;
  } cases[] = {
      {3, kTarget, 0.4, 0.4},      // one raised anchor: the steps up and down
      {11, kCRange, -0.25, 0.25},  // the last anchor's neighbour is the first
      {0, kPolarBlend, 0.7, 0.7},  // every used parameter counts
      {5, 8, 0.9, 0.0},            // parameters 7..9 are not used
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchor << "/" << c.param);
    TGmaRecord r = DefaultGmaRecord();
    r.Anchors[c.anchor].HueParams[c.param] = c.value;
    EXPECT_DOUBLE_EQ(LargestCurveStep(r), c.step);
  }
}

TEST(MediaRelativeLabTest, PaperIsWhiteAndHuesFollowIt) {
  const TVector3 paper = {0.8448, 0.8762, 0.7457};  // a slightly blue paper
  const TVector3 white = MediaRelativeLab(paper, paper);
  EXPECT_NEAR(white[0], 100.0, 1e-9);
  EXPECT_NEAR(white[1], 0.0, 1e-9);
  EXPECT_NEAR(white[2], 0.0, 1e-9);
  // A grey of the paper's own tint is neutral; against D50 it would be bluish.
  const TVector3 grey = MediaRelativeLab({paper[0] * 0.2, paper[1] * 0.2, paper[2] * 0.2}, paper);
  EXPECT_NEAR(grey[1], 0.0, 1e-9);
  EXPECT_NEAR(grey[2], 0.0, 1e-9);
  EXPECT_LT(XyzToLab({paper[0] * 0.2, paper[1] * 0.2, paper[2] * 0.2})[2], -1.0);
}

}  // namespace
}  // namespace zezivo
