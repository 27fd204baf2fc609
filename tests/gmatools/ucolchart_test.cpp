// The colour chart: its patches' colours and places, the list of the printed colours, the
// fallback chroma when the gamut gives no answer, the hue strip and the standard colours, the
// chart names a spot colour list may take, and the dialog driven headless from the hue to the
// printed chart and the written list.
#include "gmatools/ucolchart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>

#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/uprintwiz.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Checks the colour chart first through its free functions and then through the dialog that calls
// them. Expected patches, list entries and strip pixels are worked out again here from hue,
// lightness and chroma by the same conversion object, and then compared with the built chart. The
// dialog tests inherit those gamuts and add a headless session, an isolated host folder and a
// print callback that only records what it was given. Answers to prompts must be queued in the
// renderer before the click, because that one click runs through the name, print and save
// questions.
constexpr double kDeg = std::numbers::pi / 180.0;

class ColourChartTest : public ::testing::Test {
 protected:
  ColourChartTest() {
    gb.BuildRgbGamut(conv);
    // A printer gamut that is a ball of radius 45 about J = 50: its largest chroma at every
    // hue is 45 at the equator's band.
    gb.ResetGamut(gb.PrinterGamut, 45);
  }

  // Gives the screen colour expected for a Jab value. The clamp has to come before the cast, since
  // converting a double outside 0 to 255 to uint8_t is undefined; a channel of -3 becomes 0 and
  // one of 254.6 becomes 255.
  TColor Display(const TVector3& jab) {
    const TVector3 rgb = conv.JabToMonitorRgb(jab);
    auto ch = [](double v) {
      return static_cast<uint8_t>(std::nearbyint(std::clamp(v, 0.0, 255.0)));
    };
    return ColorFromRGB(ch(rgb[0]), ch(rgb[1]), ch(rgb[2]));
  }

  // The declaration order matters: conv keeps working through cam, so cam has to be constructed
  // before it and destroyed after it.
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
};

TEST_F(ColourChartTest, ListHolds320ColoursRowByRowAfterItsHeader) {
  const double hue = 136.7 * kDeg;
  const TColourChart chart = BuildColourChart(810, 1035, "Lime chart", true, true, hue, gb, conv);
  // Three header lines and 20 rows of 16 patches: 3 + 320 = 323.
  ASSERT_EQ(chart.List.size(), 323u);
  EXPECT_EQ(chart.List[0], "[ColorChart Info]");
  EXPECT_EQ(chart.List[1], "ChartName=Lime chart");
  EXPECT_EQ(chart.List[2], "[Colors]");
  for (int r = 0; r < 20; ++r) {
    for (int i = 0; i < 16; ++i) {
      SCOPED_TRACE(ChartPatchName(r, i));
      // Patches follow row by row behind the header, so row 1, column 0 is entry 3 + 16 = 19 and
      // carries the name B1.
      const std::string& line = chart.List[3 + 16 * r + i];
      const std::string name = std::string(1, char('A' + r)) + std::to_string(i + 1);
      // The equals sign belongs to the comparison; without it, a line for A10 would also pass as
      // A1.
      ASSERT_EQ(line.substr(0, name.size() + 1), name + "=");
      double L, a, b;
      ASSERT_EQ(std::sscanf(line.c_str() + name.size() + 1, "%lf,%lf,%lf", &L, &a, &b), 3);
      // Rows take the middle of their lightness step, from J = 2.5 in row A to 97.5 in row T.
      // Columns step chroma by a fifteenth of the maximum, starting half a step from grey: with a
      // maximum of 45 the first column has 1.5 and the sixteenth 46.5.
      const double J = (r + 0.5) * 5, C = (i + 0.5) * chart.MaxChroma / 15;
      const TVector3 lab = conv.JabToLab({J, C * std::cos(hue), C * std::sin(hue)});
      // Half a unit of the second decimal is what rounding to two places may cost, so the
      // tolerance accepts that rounding and nothing coarser.
      EXPECT_NEAR(L, lab[0], 0.005);
      EXPECT_NEAR(a, lab[1], 0.005);
      EXPECT_NEAR(b, lab[2], 0.005);
    }
  }
  EXPECT_EQ(chart.List[3].substr(0, 3), "A1=");
  EXPECT_EQ(chart.List[322].substr(0, 4), "T16=");
  // Without a list none is made.
  EXPECT_TRUE(BuildColourChart(810, 1035, "x", true, false, hue, gb, conv).List.empty());
}

TEST_F(ColourChartTest, MaximumChromaComesFromTheGamutOr100WhenItFails) {
  // The grid holds a limited number of boundary points and only approximates the ball, hence the
  // tolerance of one unit. The hue argument is in radians.
  EXPECT_NEAR(ChartMaxChroma(gb, 1.0), 45, 1.0);
  EXPECT_NEAR(BuildColourChart(170, 220, "", false, false, 1.0, gb, conv).MaxChroma, 45, 1.0);
  // A gamut whose points are not numbers gives no chroma at any hue.
  GamutBoundary broken;
  broken.ResetGamut(broken.PrinterGamut, 45);
  // Only the coordinates are spoilt. The grid was reset first, so its other fields keep the values
  // of an ordinary ball, and the failure comes from J, a and b alone.
  for (auto& seg : broken.PrinterGamut.segments)
    seg.a = seg.b = seg.J = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ChartMaxChroma(broken, 1.0), 100.0);
  const TColourChart chart = BuildColourChart(170, 220, "", false, true, 1.0, broken, conv);
  EXPECT_EQ(chart.MaxChroma, 100.0);
  // The last column's chroma is 15.5/15 of the maximum.
  const TVector3 jab = ChartPatchJab(0, 15, chart.MaxChroma, 1.0);
  // The hypotenuse of a and b gives the chroma back whatever the hue, here 103.33, so the last
  // column lies slightly beyond the maximum.
  EXPECT_NEAR(std::hypot(jab[1], jab[2]), 100.0 * 15.5 / 15, 1e-9);
}

TEST_F(ColourChartTest, PatchesSitOnTheGridInTheirColours) {
  const double hue = 27.1 * kDeg;
  // Screen and printed charts share one layout and differ in how a pixel stores its colour, so
  // both go through the same position checks.
  for (const bool forPrint : {false, true}) {
    SCOPED_TRACE(forPrint ? "printed" : "screen");
    const TColourChart chart = BuildColourChart(810, 1035, "Red", forPrint, false, hue, gb, conv);
    ASSERT_EQ(chart.Picture.Width(), 810);
    ASSERT_EQ(chart.Picture.Height(), 1035);
    const int b = 810 / 17, patch = b * 7 / 8;  // 47 and 41
    const TColor paper = forPrint ? kEncodedWhite : clWhite;
    // The last patch starts at x = 47 + 47 × 15 = 752 and y = 94 + 47 × 19 = 987 and is 41 pixels
    // wide and high. It ends before x = 793 and y = 1028, which leaves the bottom right corner as
    // paper.
    EXPECT_EQ(chart.Picture.Pixel(809, 1034), paper);
    for (const auto& [r, i] : {std::pair{0, 0}, {0, 15}, {19, 0}, {19, 15}, {7, 9}}) {
      SCOPED_TRACE(ChartPatchName(r, i));
      const TVector3 jab = ChartPatchJab(r, i, chart.MaxChroma, hue);
      // A printed chart keeps the Lab value itself encoded in the pixel, while the screen chart
      // goes through the monitor conversion. Comparing one with the other's expectation would fail
      // even for a correct patch.
      const TColor colour = forPrint ? EncodedLabColour(conv.JabToLab(jab)) : Display(jab);
      const int x = b + b * i, y = 2 * b + b * r;
      EXPECT_EQ(chart.Picture.Pixel(x, y), colour);
      // The first and last pixel inside the patch together with the first pixel beyond its right
      // and lower edges pin its size to exactly 41 pixels.
      EXPECT_EQ(chart.Picture.Pixel(x + patch - 1, y + patch - 1), colour);
      EXPECT_EQ(chart.Picture.Pixel(x + patch, y + patch / 2), paper);
      EXPECT_EQ(chart.Picture.Pixel(x + patch / 2, y + patch), paper);
    }
    // The title, the column numbers and the row letters are drawn in the ink colour.
    auto darkest = [&](int x1, int y1, int x2, int y2) {
      // Starts from the lightest possible value, so an area that holds only paper returns 255. The
      // right and lower bounds are excluded.
      int d = 255;
      for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
          const TColor c = chart.Picture.Pixel(x, y);
          // The channel depends on the kind of chart because paper must read 255 in it, as the
          // last of the four checks below requires.
          d = std::min<int>(d, forPrint ? BlueOf(c) : GreenOf(c));
        }
      return d;
    };
    // With b = 47 the four areas stay left of x = 47 or above y = 94, where the patches begin. A
    // dark value found there can therefore come only from lettering.
    EXPECT_LT(darkest(b, b / 2, 600, 2 * b - 20), 80);        // title
    EXPECT_LT(darkest(b, 2 * b - 30, b + patch, 2 * b), 80);  // "1"
    EXPECT_LT(darkest(0, 2 * b, b, 2 * b + patch), 80);       // "A"
    EXPECT_EQ(darkest(700, 0, 810, b / 2), 255);              // right of the title: paper
  }
}

TEST_F(ColourChartTest, HueStripAndStandardColours) {
  // At 360 pixels wide, one column stands for one degree, so x serves directly as the hue.
  const TBitmap strip = HueStripPicture(360, 4, conv);
  for (const int x : {0, 90, 197, 359}) {
    SCOPED_TRACE(x);
    const double h = x * kDeg;
    // A chroma of 150 can lie outside what the display shows, so the expected value relies on the
    // clamp in Display.
    EXPECT_EQ(strip.Pixel(x, 3), Display({65, 150 * std::cos(h), 150 * std::sin(h)}));
  }
  const std::vector<TChartAnchor>& anchors = ChartAnchors();
  ASSERT_EQ(anchors.size(), 12u);
  EXPECT_EQ(anchors.front().Name, "Maroon");
  EXPECT_DOUBLE_EQ(anchors.front().HueDegrees, 6.97);
  EXPECT_EQ(anchors.back().Name, "Magenta");
  EXPECT_DOUBLE_EQ(anchors.back().HueDegrees, 336.81);
  EXPECT_DOUBLE_EQ(anchors[7].HueDegrees, 197.87);
  struct Case {
    double hue;
    const char* name;
  } cases[] = {{0, "Maroon"},   {359, "Maroon"}, {340, "Magenta"}, {200, "Cyan"},
               {102, "Yellow"}, {142, "Green"},  {141.9, "Lime"},  {300, "Purple"}};
  // Distance is measured around the circle: 359 is 7.97 degrees from Maroon at 6.97 but 22.19 from
  // Magenta at 336.81. The pair 141.9 and 142 encloses the point where the nearest name changes
  // from Lime to Green.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hue);
    EXPECT_EQ(anchors[NearestChartAnchor(c.hue)].Name, c.name);
  }
}

TEST(ChartNames, NamesThatWouldLeaveTheChartFolderAreRefused) {
  const char* refused[] = {"../escape", "a/b",     "a\\b",      "/etc/passwd", "..",
                           ".",         "C:chart", "tab\tname", "line\nbreak", ""};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    // A result that holds a message means refusal; an empty result means the name may be used.
    EXPECT_TRUE(ChartNameProblem(name));
  }
  // Dots are refused only when they make up the whole name or come with a separator. The accented
  // letters are bytes above 127, which are negative where char is signed, so a plain "less than
  // space" test would wrongly take them for control characters.
  const char* kept[] = {"glossy_Maroon_(7)", "a..b", "Ünïcode chart", " spaced ", "..hidden"};
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(ChartNameProblem(name));
  }
  EXPECT_NE(ChartNameProblem("a/b")->find("separator"), std::string::npos);
  EXPECT_NE(ChartNameProblem("x\x01")->find("control character"), std::string::npos);
}

TEST(ChartNames, TheListIsWrittenWholeUnderItsNameOrNotAtAll) {
  test::TempDir host;
  // The spaces around the name are deliberate: they must survive both in the text and in the file
  // name, without trimming.
  const std::vector<std::string> lines = {"[ColorChart Info]", "ChartName= spaced ", "[Colors]",
                                          "A1=2.50,0.00,0.00"};
  const std::string path = SaveSpotColourList(host.dir(), " spaced ", lines);
  EXPECT_EQ(path, host.dir() + "Profiles/ColorCharts/ spaced .ini");
  // Lines end in CR LF, the last one included.
  EXPECT_EQ(ReadFileBytes(path),
            "[ColorChart Info]\r\nChartName= spaced \r\n[Colors]\r\nA1=2.50,0.00,0.00\r\n");
  // Written again: replaced whole, no temporary file left beside it.
  SaveSpotColourList(host.dir(), " spaced ", {"[ColorChart Info]"});
  // The second list is shorter than the first, so leftover text would show up if the file were
  // overwritten in place without being cut.
  EXPECT_EQ(ReadFileBytes(path), "[ColorChart Info]\r\n");
  EXPECT_EQ(ListFiles(host.dir() + "Profiles/ColorCharts/", "*"),
            std::vector<std::string>{" spaced .ini"});

  // Two steps up from Profiles/ColorCharts is the host folder itself, so the file is looked for
  // there and also one folder higher.
  EXPECT_THROW(SaveSpotColourList(host.dir(), "../../outside", lines), ZInputError);
  EXPECT_FALSE(std::filesystem::exists(host.path() / "outside.ini"));
  EXPECT_FALSE(std::filesystem::exists(host.path().parent_path() / "outside.ini"));

  // A host folder where the chart folder cannot be made.
  test::TempDir other;
  std::ofstream(other.file("Profiles")) << "a file, not a folder";
  // A refused name and a failing file system raise different error types, which lets a caller tell
  // them apart.
  EXPECT_THROW(SaveSpotColourList(other.dir(), "chart", lines), ZSystemError);
}

// Adds what the dialog needs on top of the gamuts. The dialogs are locals of the tests, so the
// fixture members they point to outlive them.
class ColourChartDialogTest : public ColourChartTest {
 protected:
  THeadlessRenderer& R() { return session.Renderer(); }
  // The callback stores sizes and resolutions in printed instead of printing, so a test can
  // compare whole print calls as values.
  TColourChartContext Context() {
    return {&gb, &conv, "/profiles/glossy.icc", env.host(),
            [this](int command, const TBitmap& sheet, int x, int y) {
              printed.push_back({command, sheet.Width(), sheet.Height(), x, y});
            }};
  }
  struct Printed {
    int command, width, height, xdpi, ydpi;
    bool operator==(const Printed&) const = default;
  };
  test::IsolatedEnvironment env;
  THeadlessSession session;
  std::vector<Printed> printed;
};

TEST_F(ColourChartDialogTest, HueComboStripAndStatusFollowEachOther) {
  Tfcolchart dlg(Context());
  EXPECT_EQ(dlg.Caption(), "Custom Color Charts");
  EXPECT_EQ(dlg.ComboBox1->Text(), "Maroon");
  EXPECT_DOUBLE_EQ(dlg.Hue(), 6.97);
  // The status text is built from the same cusp search the chart uses; 6.97 degrees appears
  // rounded as 7.
  const double cusp = ChartMaxChroma(gb, 6.97 * kDeg);
  char expected[64];
  std::snprintf(expected, sizeof expected, "Maroon (7)  Cusp C*=%.0f", cusp);
  EXPECT_EQ(dlg.StatusBar1->SimpleText(), expected);

  // Entry 7 of the standard colours is Cyan at 197.87. The combo takes over that exact hue, while
  // the status shows it rounded to 198.
  ASSERT_TRUE(dlg.ComboBox1->UserSelect(7));
  EXPECT_DOUBLE_EQ(dlg.Hue(), 197.87);
  EXPECT_EQ(dlg.StatusBar1->SimpleText().substr(0, 11), "Cyan (198) ");

  // A typed hue has no entry of its own, so the combo moves to the nearest standard colour.
  ASSERT_TRUE(dlg.rxhue->UserSetText("100"));
  EXPECT_EQ(dlg.ComboBox1->Text(), "Yellow");

  // Dragging on the strip sets whole degrees.
  dlg.HueStrip->MouseDown(mbLeft, ssLeft, 270, 5);
  EXPECT_DOUBLE_EQ(dlg.Hue(), 270);
  EXPECT_EQ(dlg.ComboBox1->Text(), "Blue");
  // Position 500 lies beyond the strip and is held at its last degree, 359, rather than wrapped
  // round to 140.
  dlg.HueStrip->MouseMove(ssLeft, 500, 5);
  EXPECT_DOUBLE_EQ(dlg.Hue(), 359);
  dlg.HueStrip->MouseMove(0, 10, 5);  // no button: no change
  EXPECT_DOUBLE_EQ(dlg.Hue(), 359);
  // The preview is the screen chart at the preview's size.
  const TColourChart screen =
      BuildColourChart(dlg.ChartPreview->Width(), dlg.ChartPreview->Height(), "", false, false,
                       359 * kDeg, gb, conv);
  EXPECT_EQ(dlg.ChartPreview->Picture(), screen.Picture);
  // The strip marks the hue with an inverted line.
  dlg.HueStrip->Paint();
  const TColor under = HueStripPicture(360, 32, conv).Pixel(359, 1);
  // The exclusive or with 0xFFFFFF turns each channel c into 255 - c, so the mark differs from the
  // strip colour beneath it.
  EXPECT_EQ(dlg.HueStrip->Surface().Pixel(359, 1), ColorToRGB(under) ^ 0xFFFFFF);
}

TEST_F(ColourChartDialogTest, PrintAsksNamePrintsAndSavesTheList) {
  Tfcolchart dlg(Context());
  dlg.ComboBox1->UserSelect(1);  // Red, 27.1
  // The three answers are taken in the order of the questions: name, print, save.
  R().AnswerInput("My Red Chart");
  R().AnswerMessage(mrYes);  // print
  R().AnswerMessage(mrYes);  // save
  dlg.btnPrint->UserClick();
  ASSERT_EQ(R().Inputs().size(), 1u);
  EXPECT_EQ(R().Inputs()[0].Request.Caption, "Specify Color Chart Name");
  EXPECT_EQ(R().Inputs()[0].Request.Prompt,
            "Please enter a unique name to identify this chart.\r\rNote: The name should be a "
            "valid DOS filename.");
  // The proposed name joins the profile's file name without folder and extension, the standard
  // colour and the rounded hue.
  EXPECT_EQ(R().Inputs()[0].Request.Value, "glossy_Red_(27)");
  ASSERT_EQ(R().Messages().size(), 2u);
  EXPECT_EQ(R().Messages()[0].Request.Text, "Print this Color Chart?");
  EXPECT_EQ(R().Messages()[1].Request.Text, "Save Colors as Spot Color List?");
  // One call is expected. At 100 dots per inch the 810 by 1035 sheet measures 8.10 by 10.35
  // inches.
  EXPECT_EQ(printed, (std::vector<Printed>{{2, 810, 1035, 100, 100}}));
  const std::string path = env.host() + "Profiles/ColorCharts/My Red Chart.ini";
  EXPECT_EQ(dlg.LastListPath(), path);
  std::string expected;
  // The expected file is put together from the list the dialog keeps, which ties the written text
  // to the chart just made.
  for (const std::string& line : dlg.LastChart().List) expected += line + "\r\n";
  EXPECT_EQ(ReadFileBytes(path), expected);
  // The name typed by the user goes into the list, not the proposed one.
  EXPECT_EQ(dlg.LastChart().List[1], "ChartName=My Red Chart");
  EXPECT_EQ(dlg.LastChart().Picture.Pixel(0, 0), kEncodedWhite);
  EXPECT_EQ(R().ClipboardBitmap(), dlg.LastChart().Picture);
}

TEST_F(ColourChartDialogTest, AnswersStopPrintOrSaveEachOnTheirOwn) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    TModalResult print, save;
    size_t printedCount;
    bool written;
  } cases[] = {
      {"cancelled name", std::nullopt, mrNone, mrNone, 0, false},
      {"empty name", std::string(), mrNone, mrNone, 0, false},
      {"print only", std::string("only print"), mrYes, mrNo, 1, false},
      {"save only", std::string("only save"), mrNo, mrYes, 0, true},
  };
  // The renderer and the host folder are shared by the four cases, so each case uses a fresh
  // dialog, an emptied print record and its own file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printed.clear();
    Tfcolchart dlg(Context());
    R().AnswerInput(c.name);
    // An answer is queued only where its question will be asked; a leftover one would be taken by
    // the next case.
    if (c.print != mrNone) R().AnswerMessage(c.print);
    if (c.save != mrNone) R().AnswerMessage(c.save);
    const size_t before = R().Messages().size();
    dlg.btnPrint->UserClick();
    EXPECT_EQ(printed.size(), c.printedCount);
    // Without a name neither question appears. With one, both appear even if printing is declined,
    // since saving does not depend on printing.
    EXPECT_EQ(R().Messages().size() - before, c.print == mrNone ? 0u : 2u);
    EXPECT_EQ(FileExists(env.host() + "Profiles/ColorCharts/" + c.name.value_or("-") + ".ini"),
              c.written);
  }
}

TEST_F(ColourChartDialogTest, RefusedOrUnwritableListSaysWhyAndWritesNothing) {
  {
    Tfcolchart dlg(Context());
    R().AnswerInput("../../stolen");
    R().AnswerMessage(mrNo);
    R().AnswerMessage(mrYes);
    dlg.btnPrint->UserClick();
    // The third message is the error, after the print and save questions.
    ASSERT_EQ(R().Messages().size(), 3u);
    const std::string& text = R().Messages()[2].Request.Text;
    // A search that may match only at position 0 tests for a prefix; the reason follows the path
    // in the text.
    EXPECT_EQ(text.rfind("Unable to Save File!\r\r" + env.host() + "Profiles/ColorCharts/", 0), 0u)
        << text;
    EXPECT_NE(text.find("separator"), std::string::npos) << text;
    EXPECT_TRUE(dlg.LastListPath().empty());
    EXPECT_FALSE(std::filesystem::exists(env.root().path() / "stolen.ini"));
    // The name is refused before the chart folder is made, so not even an empty folder remains.
    EXPECT_FALSE(std::filesystem::exists(env.host() + "Profiles/ColorCharts"));
  }
  {
    // The chart folder cannot be made: the message names the file.
    std::ofstream(env.host() + "Profiles") << "a file, not a folder";
    Tfcolchart dlg(Context());
    R().AnswerInput("chart");
    R().AnswerMessage(mrNo);
    R().AnswerMessage(mrYes);
    dlg.btnPrint->UserClick();
    // The renderer keeps the messages of the first block, so this dialog's error is the sixth, at
    // index 5.
    ASSERT_EQ(R().Messages().size(), 6u);
    EXPECT_EQ(R().Messages()[5].Request.Text,
              "Unable to Save File!\r\r" + env.host() + "Profiles/ColorCharts/chart.ini");
  }
}

TEST_F(ColourChartDialogTest, WithoutACallbackNothingPrints) {
  TColourChartContext context = Context();
  // Calling an empty std::function throws, so the dialog has to test the callback before using it.
  context.Print = {};
  Tfcolchart dlg(context);
  R().AnswerInput("x");
  R().AnswerMessage(mrYes);
  R().AnswerMessage(mrNo);
  dlg.btnPrint->UserClick();
  EXPECT_TRUE(printed.empty());
  // The print chart is still built and copied to the clipboard; only the handing over to the
  // printer is left out.
  EXPECT_EQ(dlg.LastChart().Picture.Width(), 810);
  EXPECT_EQ(R().ClipboardBitmap(), dlg.LastChart().Picture);
}

}  // namespace
}  // namespace zezivo
