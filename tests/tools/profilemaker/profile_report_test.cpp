/*
 * Tests the report built from a profile on disk, both with and without a measurement file. The
 * suite set-up writes a small profile, its table and a chart into a temporary folder, then builds
 * one report from the profile alone and one from the profile with the chart. The tests share these
 * two reports, and compare their anchors, statistics, picture and HTML page with the model and
 * chart the files came from. The shared objects are built once, so a test that changed them would
 * affect the others.
 */
#include "tools/profilemaker/profile_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "color/gma_intents.h"
#include "platform/base64/base64.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "tests/tools/profilemaker/synthetic_printer.h"
#include "tools/profilemaker/intent_fit.h"
#include "tools/profilemaker/profile_files.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

// A profile of the synthetic printer written as the maker writes one, but with a table that
// prints every colour as the paper (so the round trip of every patch is its difference to the
// paper), and the synthetic chart as a measurement file; made once.
class ProfileReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zz_report_XXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. The slash added afterwards lets file names be appended directly to dir_.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
    model_ = std::make_unique<PrinterModel>(testing_pm::SyntheticPrinter());
    const TVector3 paper = model_->PaperXyz();
    // Dividing by the paper's Y puts the white on a scale where Y is 1: a paper of X 0.84, Y 0.88,
    // Z 0.75 gives 0.954545, 1 and 0.852273.
    const TVector3 white = {paper[0] / paper[1], 1.0, paper[2] / paper[1]};
    const PrinterAppearance printer(*model_, testing_pm::PrinterSideViewing(*model_));
    const double blackJ = printer.Jab({1, 1, 1, 1})[0];
    // The lightness of all four inks at full strength. The gamut grid, the header and the intent
    // fit all take this one value, so they agree on where black lies.
    TGamutGrid grid = BuildPrinterGamut(printer, {}, 4.0, blackJ, 4);

    TBigIniFile ini = TBigIniFile::FromText("");
    ini.SetFileName(dir_ + "Synth.icc");
    ini.WriteString("Profile Info", "Profile_Desc", "Synthetic printer");
    ini.WriteString("Lookup Tables", "CIECAM97LUT", "Synth.LUT");
    const char* keys[3] = {"Xn", "Yn", "Zn"};
    for (int i = 0; i < 3; ++i) ini.WriteString("WhitePoint", keys[i], std::to_string(white[i]));
    TGamutHeader header;
    header.BlackJ = float(blackJ);
    // The header only points at the local grid, which must stay alive until SaveGamutToIni has
    // run.
    header.Grid = &grid;
    SaveGamutToIni(ini, header);
    const TIntentFit fit = FitIntentRecords(grid, blackJ, printer, 4.0);
    // Record r goes to the section of intent r, and the anchor test relies on this order when it
    // indexes Records().
    for (int r = 0; r < 4; ++r)
      WriteGmaRecord(fit.Records[std::size_t(r)], QuickIntentSection(TQuickIntent(r)), ini);
    ini.UpdateFile();
    // Zero ink at every node makes any lookup print bare paper, which gives the round trip a
    // result that can be computed without the table.
    TInkTable paperOnly;
    paperOnly.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
    paperOnly.InGamut.assign(kTableNodeCount, 0);
    WriteFileAtomic(dir_ + "Synth.LUT", ProfileTableFileBytes(paperOnly, {}));

    // The eight fields are the id, four inks and three XYZ values; the format string that prints
    // each patch must keep this count and order.
    std::string ti3 =
        "CTI3\nDESCRIPTOR \"Synthetic\"\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\n"
        "SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X XYZ_Y XYZ_Z\nEND_DATA_FORMAT\n";
    chart_ = testing_pm::SyntheticChart(*model_);
    ti3 += "NUMBER_OF_SETS " + std::to_string(chart_.size()) + "\nBEGIN_DATA\n";
    for (const TPatch& p : chart_) {
      char line[200];
      // Inks and XYZ are fractions in memory and percentages in the file, so an ink of 0.4 is
      // written as 40.00.
      std::snprintf(line, sizeof line, "%s %.2f %.2f %.2f %.2f %.6f %.6f %.6f\n", p.Id.c_str(),
                    100 * p.Cmyk[0], 100 * p.Cmyk[1], 100 * p.Cmyk[2], 100 * p.Cmyk[3],
                    100 * p.Xyz[0], 100 * p.Xyz[1], 100 * p.Xyz[2]);
      ti3 += line;
    }
    ti3 += "END_DATA\n";
    WriteFileAtomic(dir_ + "Synth.ti3", ti3);
    // Both reports read their files by path, so they can be built only after the profile, the
    // table and the chart have been written.
    plain_ = std::make_unique<ProfileReport>(dir_ + "Synth.icc");
    measured_ = std::make_unique<ProfileReport>(dir_ + "Synth.icc", dir_ + "Synth.ti3", 4);
  }
  static void TearDownTestSuite() {
    plain_.reset();
    measured_.reset();
    model_.reset();
    fs::remove_all(dir_);
  }

  // Counts exact matches only; a pixel blended with its neighbour's colour would not be counted.
  static int CountColour(const TBitmap& bmp, TColor colour) {
    int n = 0;
    for (int y = 0; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) n += bmp.Pixel(x, y) == colour;
    return n;
  }

  static std::string dir_;
  static std::unique_ptr<PrinterModel> model_;
  static std::vector<TPatch> chart_;
  static std::unique_ptr<ProfileReport> plain_, measured_;
};

std::string ProfileReportTest::dir_;
std::unique_ptr<PrinterModel> ProfileReportTest::model_;
std::vector<TPatch> ProfileReportTest::chart_;
std::unique_ptr<ProfileReport> ProfileReportTest::plain_, ProfileReportTest::measured_;

TEST_F(ProfileReportTest, AnchorsOfEveryRecordLandInsideThePrintersBoundary) {
  ASSERT_EQ(plain_->Records().size(), 4u);
  EXPECT_EQ(plain_->Description(), "Synthetic printer");
  // These are compared letter for letter with the section name and the stored description, so the
  // spelling "Acurate" has to stay.
  const char* names[4] = {"GMA_0 Default", "GMA_1 Acurate", "GMA_2 Saturation", "GMA_3 Photo"};
  for (std::size_t r = 0; r < 4; ++r) {
    const auto& [name, anchors] = plain_->Records()[r];
    EXPECT_EQ(name, names[r]);
    for (const TReportAnchor& a : anchors) {
      SCOPED_TRACE(name + " " + a.Name);
      const double h = std::atan2(a.Mapped[2], a.Mapped[1]);
      // The limit is the printer's chroma at the anchor's own mapped lightness and hue, with one
      // unit of tolerance: where the boundary lies at 60, a mapped chroma up to 61 passes.
      EXPECT_LE(std::hypot(a.Mapped[1], a.Mapped[2]), plain_->PrinterChroma(a.Mapped[0], h) + 1.0);
      // The anchor colours are edges of the display's RGB cube: on its boundary or, where the
      // boundary's chords cut the corners, beyond it.
      EXPECT_GE(std::hypot(a.Display[1], a.Display[2]),
                plain_->DisplayChroma(a.Display[0], std::atan2(a.Display[2], a.Display[1])) - 1.0);
    }
  }
  // The vivid record takes the display primaries and secondaries onto the boundary.
  for (int k = 1; k < kGmaAnchorCount; k += 2) {
    const TReportAnchor& a = plain_->Records()[0].second[std::size_t(k)];
    SCOPED_TRACE(a.Name);
    const double h = std::atan2(a.Mapped[2], a.Mapped[1]);
    // Together with the upper limit above, this confines the anchor to a narrow band: for a
    // boundary chroma of 60 it must land above 54 and at no more than 61.
    EXPECT_GT(std::hypot(a.Mapped[1], a.Mapped[2]), 0.9 * plain_->PrinterChroma(a.Mapped[0], h));
  }
}

TEST_F(ProfileReportTest, MeasurementsGiveTheRoundTripAndTheBoundaryCheck) {
  EXPECT_FALSE(plain_->Measurements().has_value());
  ASSERT_TRUE(measured_->Measurements().has_value());
  const TReportMeasurements& m = *measured_->Measurements();
  // Stops the test on a size mismatch, because the loop below pairs RoundTrip[i] with chart_[i].
  ASSERT_EQ(m.RoundTrip.size(), chart_.size());
  // The table prints everything as the paper: each patch's round trip is its distance to it.
  const TVector3 paper = model_->PaperXyz();
  // Samples patches 0, 37, 74 and so on, rather than the whole chart.
  for (std::size_t i = 0; i < chart_.size(); i += 37) {
    SCOPED_TRACE(chart_[i].Id);
    EXPECT_NEAR(m.RoundTrip[i],
                DeltaE2000(PaperRelativeLab(chart_[i].Xyz, paper), PaperRelativeLab(paper, paper)),
                0.05);
  }
  EXPECT_EQ(m.RoundTripStats.Count, int(chart_.size()));
  EXPECT_LT(m.FitStats.Max, 0.05);  // the model family holds the synthetic printer
  // Requiring the full segment count keeps a check that covered only part of the boundary from
  // passing on a small MaxInside.
  EXPECT_EQ(m.GamutCheck.Segments, kGamutSegments);
  EXPECT_LT(m.GamutCheck.MaxInside, 1.0);
}

TEST_F(ProfileReportTest, PictureShowsThePrintersColoursAndTheHistogramOnlyWithMeasurements) {
  const TBitmap a = plain_->Draw(), b = measured_->Draw();
  EXPECT_EQ(a.Width(), kReportWidth);
  EXPECT_EQ(a.Height(), kReportHeight);
  std::set<TColor> colours;
  // Looks at every second pixel in both directions, about a quarter of the picture, which is
  // enough to tell coloured slices from a few flat fills.
  for (int y = 0; y < a.Height(); y += 2)
    for (int x = 0; x < a.Width(); x += 2) colours.insert(a.Pixel(x, y));
  EXPECT_GT(colours.size(), 2000u);  // the slices in the colours the printer prints
  const TColor bar = ColorFromRGB(90, 130, 200);
  // Has to equal the histogram's bar colour exactly. The plain picture must contain none of it, so
  // the count in the measured one can come only from the histogram.
  EXPECT_EQ(CountColour(a, bar), 0);
  EXPECT_GT(CountColour(b, bar), 1000);
}

TEST_F(ProfileReportTest, PageHoldsTheTablesAndThePicture) {
  // Not a decodable image: the page only has to embed the given bytes as base64. The hex escape
  // ends at the P, which is not a hex digit.
  const std::string png = "\x89PNG picture bytes";
  const std::string page = measured_->Html(png);
  const std::string picture =
      "src=\"data:image/png;base64," +
      EncodeBase64(reinterpret_cast<const uint8_t*>(png.data()), png.size()) + "\"";
  for (const std::string& part :
       {std::string("<h2>GMA_0 Default</h2>"), std::string("<h2>GMA_3 Photo</h2>"),
        std::string("<h2>Measurements</h2>"), std::string("round trip through the table"), picture})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  std::size_t rows = 0;
  // Matches only rows whose first cell is a td directly after the tr, so header rows built with th
  // are not counted. The measurements section must not add such rows either, or the total below
  // would no longer be four records times the anchor count.
  for (std::size_t at = page.find("<tr><td>"); at != std::string::npos;
       at = page.find("<tr><td>", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4u * kGmaAnchorCount);
  EXPECT_EQ(plain_->Html(png).find("<h2>Measurements</h2>"), std::string::npos);
}

TEST_F(ProfileReportTest, RefusesWhatIsNotAColourProfile) {
  EXPECT_THROW(ProfileReport(dir_ + "missing.icc"), ZInputError);
  // This file exists and parses as ini text, but has none of the gamut, white point or table
  // entries, so the refusal here comes from its content and not from a failed open.
  WriteFileAtomic(dir_ + "Other.icc", "[Search Info]\nProfile_Catagory=CLR\n");
  EXPECT_THROW(ProfileReport(dir_ + "Other.icc"), ZInputError);
}

}  // namespace
}  // namespace zezivo
