// Bitmap printing on a module of the test's own: the printed size and the rows each output
// row comes from, every failed step and the user's answer to it, the ink-amount pictures,
// the pictures the host asks for, and the bitmap handles (also through the real module).
#include "plugin/bitmap_print.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/prn_reader.h"
#include "platform/core/errors.h"
#include "platform/ui/headless/headless_renderer.h"
#include "plugin/bitmap_handles.h"
#include "plugin/module.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the raw bytes through stream buffer iterators, which skip no whitespace. A file that
// cannot be opened gives an empty vector instead of an error, so callers rely on the checks they
// make on the parsed result.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A 32-bit picture whose bytes 0..3 tell the pixel apart: x, y, a mix of both, and 0.
TBitmap Numbered(int w, int h) {
  TBitmap b(w, h, pf32bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 4) {
      // The coordinates are cut to eight bits, so a byte names its column or row only below 256.
      // The 300-wide preview picture goes past that, but its test looks at sizes and not at
      // pixels. Pixel (3, 2) gets 3, 2, 21 + 6 = 27 and 0.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
      p[3] = 0;
    }
  }
  return b;
}

// The module's own steps, watched; a step can be made to fail (or throw) the way a printer
// or a spooler can, without calling through.
class WatchedSteps : public TJobSteps {
 public:
  // Both references are bound to the same object: `module` gives access to the driver data and the
  // job, `real` to the steps that are passed on.
  explicit WatchedSteps(Module& m) : module(m), real(m) {}

  Module& module;
  TJobSteps& real;                  // the module's own steps
  std::vector<std::string> calls;   // every step, "Convert" and "Row" included
  std::vector<Bytes> converted;     // r1 (or the first ink row) of every conversion
  std::vector<int32_t> printed;     // output row indexes
  std::map<std::string, int> fail;  // step → how many times it fails
  std::string throwAt;
  int32_t failRow = -1;         // output row that fails (once)
  int32_t statusAfterRow = -1;  // Status reports 1 once this row has printed
  struct PrepareArgs {
    int32_t width, height, rowWidth, colourMode, progressRows;
    std::string name;
    uint8_t disabled;
  } prepared{};
  // The start value of -1 is no possible size, so a job that was not prepared cannot match an
  // expected preview by chance.
  int32_t previewWidth = -1, previewHeight = -1;  // of the status window, once prepared

  // The step is logged before it can fail or throw, so failed attempts show up in the outline as
  // well. The counter goes down with each failure: with fail["Open"] = 2 the first two calls fail,
  // the third goes through, and "Open" is logged three times.
  bool Faulty(const std::string& step) {
    calls.push_back(step);
    if (step == throwAt) throw ZError("injected failure at " + step);
    auto it = fail.find(step);
    if (it == fail.end() || it->second == 0) return false;
    --it->second;
    return true;
  }

  // The calls without the row calls.
  std::vector<std::string> Outline() const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c != "Convert" && c != "Row") out.push_back(c);
    return out;
  }

  uint8_t PreparePrintJob(int32_t w, int32_t h, int32_t rowWidth, std::string_view n,
                          int32_t colourMode, int32_t progressRows) override {
    // Recorded before the step can fail and while the print is running. This is how a test sees
    // the Disabled value in force during the print, even if the caller puts the old one back
    // afterwards.
    prepared = {
        w, h, rowWidth, colourMode, progressRows, std::string(n), module.DriverData().Gma.Disabled};
    if (Faulty("Prepare")) return 1;
    const uint8_t result = real.PreparePrintJob(w, h, rowWidth, n, colourMode, progressRows);
    // A refused preparation may leave no job, and the preview sizes then stay at -1.
    if (const TPrintJob* job = module.Job()) {
      previewWidth = job->PreviewWidth();
      previewHeight = job->PreviewHeight();
    }
    return result;
  }
  int32_t OpenPrinter() override { return Faulty("Open") ? 1 : real.OpenPrinter(); }
  uint8_t StartDoc(std::string_view n) override {
    return Faulty("StartDoc") ? 1 : real.StartDoc(n);
  }
  int32_t StartPage(int32_t p) override { return Faulty("StartPage") ? 1 : real.StartPage(p); }
  uint8_t PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                   int32_t length, const uint8_t* r4) override {
    // A negative index asks for the conversion of a source row, an index from 0 up for the
    // printing of an output row. The row is copied here because the caller's buffer is only known
    // to be valid during the call.
    if (index < 0) {
      converted.emplace_back(r1, r1 + length);
      return Faulty("Convert") ? 1 : real.PrintRow(r1, r2, r3, index, length, r4);
    }
    // The index is stored before the fault is decided, so a failed row counts as printed: a
    // failure at row 2 followed by an abort leaves three entries.
    printed.push_back(index);
    if (Faulty("Row")) return 1;
    // Clearing failRow makes the fault happen once, so a print that carries on after a retry is
    // not stopped again by it.
    if (index == failRow) {
      failRow = -1;
      return 1;
    }
    return real.PrintRow(r1, r2, r3, index, length, r4);
  }
  uint8_t PrintInkRow(const uint8_t* a, const uint8_t* b, int32_t length, int32_t index) override {
    if (index < 0) {
      // The length counts pixels and an ink row has three bytes for each of them, so 80 pixels are
      // 240 bytes. Ink rows are logged directly and not through Faulty, so faults set for
      // "Convert" or "Row" do not touch them.
      converted.emplace_back(a, a + 3 * length);
      calls.push_back("Convert");
    } else {
      printed.push_back(index);
      calls.push_back("Row");
    }
    return real.PrintInkRow(a, b, length, index);
  }
  int32_t EndPage() override { return Faulty("EndPage") ? 1 : real.EndPage(); }
  int32_t EndDoc() override { return Faulty("EndDoc") ? 1 : real.EndDoc(); }
  int32_t ClosePrinter() override {
    // Closing and finalizing are logged without a chance to fail, so entries for them in `fail` or
    // `throwAt` have no effect.
    calls.push_back("Close");
    return real.ClosePrinter();
  }
  void FinalizePrintJob() override {
    calls.push_back("Finalize");
    real.FinalizePrintJob();
  }
  int32_t Status() override {
    // Reports a finished job from the chosen row on, and before that whatever the module itself
    // says. The call is not logged, so polling between rows does not disturb the outlines that the
    // tests compare.
    if (statusAfterRow >= 0 && !printed.empty() && printed.back() >= statusAfterRow) return 1;
    return real.Status();
  }
};

class BitmapPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.ShowMessage = [this](const std::string& text) { shown.push_back(text); };
    module.DriverData().NoiseAmount = 0;
    // Sends the output into a file below the test's own folder, which the tests read back. Tests
    // that need another destination set this item again before they print.
    module.SetDatatype(kItemOutputFile, Path("bitmap.prn"));
  }

  std::string Path(const std::string& name) const { return env.root().file(name); }
  const std::vector<TShownMessage>& Messages() { return session.Renderer().Messages(); }

  // Members are built in the order of declaration and destroyed in reverse, so the environment is
  // in place before the session and the module are made and outlives both.
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
  std::vector<std::string> shown;
};

// The steps of a print that runs to its end, in order. An aborted print leaves out steps from the
// middle but still closes and finalizes.
const std::vector<std::string> kFullJob = {"Prepare", "Open",   "StartDoc", "StartPage",
                                           "EndPage", "EndDoc", "Close",    "Finalize"};

TEST_F(BitmapPrintTest, HundredRowsAt360DpiPrintTwoHundredRowsEachConvertedOnce) {
  // Sizes scale by 720 over the resolution: 40 · 720 div 360 = 80 dots across and 100 · 720 div
  // 360 = 200 rows. The job is prepared with the source height of 100, while its progress counts
  // the 200 output rows.
  const TBitmap picture = Numbered(40, 100);
  WatchedSteps steps(module);
  const int32_t resolution[2] = {360, 360};
  ASSERT_EQ(module.PrintBitmap(picture, resolution, 1, "doc", "bitmap job", 0.0f, &steps), 0);
  EXPECT_EQ(steps.Outline(), kFullJob);
  EXPECT_EQ(steps.prepared.width, 80);
  EXPECT_EQ(steps.prepared.height, 100);
  EXPECT_EQ(steps.prepared.rowWidth, 80);
  EXPECT_EQ(steps.prepared.colourMode, 1);
  EXPECT_EQ(steps.prepared.progressRows, 200);
  EXPECT_EQ(steps.prepared.name, "bitmap job");
  // Every source row once, in order, before the two output rows it gives.
  ASSERT_EQ(steps.converted.size(), 100u);
  ASSERT_EQ(steps.printed.size(), 200u);
  for (int32_t r = 0; r < 200; ++r) EXPECT_EQ(steps.printed[static_cast<std::size_t>(r)], r);
  // Byte 0 of a numbered pixel is its column, so the converted row can be compared directly with
  // the source column computed for each output dot.
  for (std::size_t s = 0; s < 100; ++s) {
    const Bytes& row = steps.converted[s];
    ASSERT_EQ(row.size(), 80u);
    for (int x = 0; x < 80; ++x)
      EXPECT_EQ(row[static_cast<std::size_t>(x)], NearestSourcePixel(x, 40, 80)) << s;
  }
  int convertsSoFar = 0;
  for (const auto& c : steps.calls) {
    if (c == "Convert") ++convertsSoFar;
    if (c == "Row") {
      EXPECT_GE(convertsSoFar, 1);
    }
  }
  const TPrnFile f = ReadPrnStream(ReadBytes(Path("bitmap.prn")));
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  EXPECT_EQ(f.rows, 200);
  EXPECT_LE(f.maxDots, 80);
  EXPECT_GT(f.maxDots, 72);  // the picture's right half printed too: the rows are 80 wide
}

TEST_F(BitmapPrintTest, RowsAndColumnsComeFromTheNearestSourcePixel) {
  struct Case {
    int w, h;
    int32_t across, along;
    std::vector<int> columns;  // source column of every output pixel
    // The source height times 720 div the resolution along the page; for the last case 3 · 720 div
    // 360 = 6.
    int outputRows;
    std::vector<int> sourceRows;  // in the order they are converted
  };
  const std::vector<Case> cases = {
      {3, 1, 360, 720, {0, 0, 0, 1, 1, 2}, 1, {0}},  // (3 − 1) · x' div 5
      {8, 2, 1440, 720, {0, 2, 4, 7}, 2, {0, 1}},    // 7 · x' div 3
      {4, 3, 2880, 2160, {0}, 1, {0}},               // one pixel and one row: source 0
      {5, 3, 720, 360, {0, 1, 2, 3, 4}, 6, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    TBitmap picture = Numbered(c.w, c.h);
    WatchedSteps steps(module);
    const int32_t resolution[2] = {c.across, c.along};
    ASSERT_EQ(module.PrintBitmap(picture, resolution, 1, "doc", "job", 0.0f, &steps), 0) << c.w;
    ASSERT_EQ(steps.printed.size(), static_cast<std::size_t>(c.outputRows)) << c.w;
    // The number of conversions follows the source rows used and not the rows printed. In the last
    // case six output rows come from three conversions, so a source row that serves two output
    // rows is not converted twice.
    ASSERT_EQ(steps.converted.size(), c.sourceRows.size()) << c.w;
    for (std::size_t i = 0; i < c.sourceRows.size(); ++i) {
      ASSERT_EQ(steps.converted[i].size(), c.columns.size()) << c.w;
      for (std::size_t x = 0; x < c.columns.size(); ++x)
        EXPECT_EQ(steps.converted[i][x], c.columns[x]) << c.w << " row " << i;
    }
  }
  // The source row of each output row, when there are several to choose from.
  EXPECT_EQ(NearestSourcePixel(0, 100, 200), 0);
  // The formula is (source − 1) · x div (output − 1), rounded down. The last row gives 99 · 199
  // div 199 = 99, exactly the last source row; row 100 gives 99 · 100 div 199 = 9900 div 199 = 49.
  EXPECT_EQ(NearestSourcePixel(199, 100, 200), 99);
  EXPECT_EQ(NearestSourcePixel(100, 100, 200), 49);
}

TEST_F(BitmapPrintTest, ThePreviewKeepsThePrintedProportions) {
  // The expected sizes follow the printed dots and not the source pixels. A print of 300 x 100
  // would need a width of 600 to be 200 high, so the width of 210 decides and the height becomes
  // 210 · 100 div 300 = 70.
  struct Case {
    int w, h;
    int32_t across, along;
    int32_t previewWidth, previewHeight;
  };
  const std::vector<Case> cases = {
      {100, 100, 360, 360, 200, 200},  // printed 200 x 200 from 100 source rows
      {40, 100, 360, 360, 80, 200},    // printed 80 x 200
      {300, 100, 720, 720, 210, 70},   // printed 300 x 100: as wide as the preview allows
      {100, 50, 720, 360, 200, 200},   // printed 100 x 100 from 50 source rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " at " +
                 std::to_string(c.across) + " x " + std::to_string(c.along));
    WatchedSteps steps(module);
    const int32_t resolution[2] = {c.across, c.along};
    ASSERT_EQ(module.PrintBitmap(Numbered(c.w, c.h), resolution, 1, "d", "j", 0.0f, &steps), 0);
    EXPECT_EQ(steps.previewWidth, c.previewWidth);
    EXPECT_EQ(steps.previewHeight, c.previewHeight);
  }
}

TEST_F(BitmapPrintTest, APictureNarrowerThanADotPrintsAnEmptyPage) {
  struct Case {
    const char* what;
    int32_t across, along;
    int rows;
  };
  // 720 x 1 div 1000 = 0 dots across; 4 x 720 div 720 = 4 rows, or 4 x 720 div 1000 = 2.
  const std::vector<Case> cases = {
      {"no dots across", 1000, 720, 4},
      {"no dots across, fewer rows", 1000, 1000, 2},
      {"no rows either", 1000, 100000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WatchedSteps steps(module);
    const int32_t resolution[2] = {c.across, c.along};
    EXPECT_EQ(module.PrintBitmap(Numbered(1, 4), resolution, 1, "d", "j", 0.0f, &steps), 0);
    // Having no dots, or even no rows, is no failure: every step still runs, so the output is a
    // complete file that the reader accepts.
    EXPECT_EQ(steps.Outline(), kFullJob);
    EXPECT_EQ(steps.prepared.rowWidth, 0);
    const TPrnFile f = ReadPrnStream(ReadBytes(Path("bitmap.prn")));
    ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
    EXPECT_EQ(f.rows, c.rows);
    EXPECT_TRUE(f.planes.empty());
    // Two ink pictures of the same size print the same empty page.
    TBitmap ink(1, 4, pf24bit);
    // No steps are passed, so the module uses its own. The print goes to the same file name, and
    // the row count read next therefore belongs to the ink print and not to the one before it.
    EXPECT_EQ(module.PrintInkBitmaps(ink, ink, resolution, "d", "j"), 0);
    EXPECT_EQ(ReadPrnStream(ReadBytes(Path("bitmap.prn"))).rows, c.rows);
  }
}

TEST_F(BitmapPrintTest, APrintWiderThanARasterRowIsRefusedBeforeItsRowsAreMade) {
  // 100 pixels at 1 dpi are 72 000 dots at 720 dpi.
  const int32_t resolution[2] = {1, 720};
  // One watcher serves both prints, so its empty call list shows that neither of them got as far
  // as preparing a job. The refusal arrives as plain message text, once for each print, and not as
  // a question with buttons.
  WatchedSteps steps(module);
  EXPECT_EQ(module.PrintBitmap(Numbered(100, 2), resolution, 1, "d", "j", 0.0f, &steps), 1);
  EXPECT_EQ(module.PrintInkBitmaps(TBitmap(100, 2), TBitmap(100, 2), resolution, "d", "j", &steps),
            1);
  EXPECT_TRUE(steps.calls.empty());
  EXPECT_EQ(shown, std::vector<std::string>(
                       2,
                       "rows of 72000 dots are wider than the 65528 dots a raster row of the "
                       "printer can carry"));
  EXPECT_FALSE(std::filesystem::exists(Path("bitmap.prn")));
}

TEST_F(BitmapPrintTest, ResolutionZeroPrintsNothing) {
  for (const auto& res : std::vector<std::array<int32_t, 2>>{{0, 360}, {360, 0}, {0, 0}}) {
    WatchedSteps steps(module);
    // A zero in either direction counts as success with nothing to do, unlike the print that is
    // too wide, which returns 1. No step runs, so no file appears either.
    EXPECT_EQ(module.PrintBitmap(Numbered(10, 10), res.data(), 1, "d", "j", 0.0f, &steps), 0);
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(module.PrintInkBitmaps(TBitmap(4, 4), TBitmap(4, 4), res.data(), "d", "j", &steps),
              0);
    EXPECT_TRUE(steps.calls.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(Path("bitmap.prn")));
}

TEST_F(BitmapPrintTest, EveryFailedStepAsksAndAbortOrRetryDecides) {
  // The cases fix which steps follow a failure. An abort after a failed Prepare goes straight to
  // Close, while an abort from Open onwards still ends the document first. An abort before the end
  // of the page leaves out EndPage. A retry repeats Open, but after StartDoc or a row the print
  // carries on with the next step.
  struct Case {
    const char* what;
    std::string failing;
    int times;
    int32_t failRow;
    std::vector<TModalResult> answers;
    uint8_t result;
    std::vector<std::string> outline;
    // Includes the row that failed. The row retry case expects 4 and not 5, because the failed row
    // is not sent a second time.
    std::size_t rowsPrinted;
  };
  const std::vector<Case> cases = {
      {"prepare, abort", "Prepare", 1, -1, {mrAbort}, 1, {"Prepare", "Close", "Finalize"}, 0},
      {"open, abort: the document still ends",
       "Open",
       1,
       -1,
       {mrAbort},
       1,
       {"Prepare", "Open", "EndDoc", "Close", "Finalize"},
       0},
      {"open, retry opens again",
       "Open",
       2,
       -1,
       {mrRetry, mrRetry},
       0,
       {"Prepare", "Open", "Open", "Open", "StartDoc", "StartPage", "EndPage", "EndDoc", "Close",
        "Finalize"},
       4},
      {"start of document, abort",
       "StartDoc",
       1,
       -1,
       {mrAbort},
       1,
       {"Prepare", "Open", "StartDoc", "EndDoc", "Close", "Finalize"},
       0},
      {"start of document, retry carries on", "StartDoc", 1, -1, {mrRetry}, 0, kFullJob, 4},
      {"start of page, abort",
       "StartPage",
       1,
       -1,
       {mrAbort},
       1,
       {"Prepare", "Open", "StartDoc", "StartPage", "EndDoc", "Close", "Finalize"},
       0},
      {"conversion, abort",
       "Convert",
       1,
       -1,
       {mrAbort},
       1,
       {"Prepare", "Open", "StartDoc", "StartPage", "EndDoc", "Close", "Finalize"},
       0},
      {"row, abort",
       "",
       0,
       2,
       {mrAbort},
       1,
       {"Prepare", "Open", "StartDoc", "StartPage", "EndDoc", "Close", "Finalize"},
       3},
      {"row, retry carries on", "", 0, 2, {mrRetry}, 0, kFullJob, 4},
      {"end of page, abort", "EndPage", 1, -1, {mrAbort}, 1, kFullJob, 4},
      {"end of document: the print failed", "EndDoc", 1, -1, {}, 1, kFullJob, 4},
      {"no answer: the default button gives up",
       "StartPage",
       1,
       -1,
       {},
       1,
       {"Prepare", "Open", "StartDoc", "StartPage", "EndDoc", "Close", "Finalize"},
       0},
  };
  for (const Case& c : cases) {
    // Each case has its own session, so answers left in the queue and messages already shown
    // cannot leak into the next case.
    THeadlessSession local;
    // Answers are queued before the print starts and used in order. A question that finds the
    // queue empty takes its default button, which here is Abort.
    for (TModalResult a : c.answers) local.Renderer().AnswerMessage(a);
    WatchedSteps steps(module);
    // The row cases leave this name empty and use failRow, because a fault on "Row" would hit the
    // first row and not a chosen one.
    if (!c.failing.empty()) steps.fail[c.failing] = c.times;
    steps.failRow = c.failRow;
    const int32_t resolution[2] = {720, 720};
    EXPECT_EQ(module.PrintBitmap(Numbered(8, 4), resolution, 1, "d", "j", 0.0f, &steps), c.result)
        << c.what;
    EXPECT_EQ(steps.Outline(), c.outline) << c.what;
    EXPECT_EQ(steps.printed.size(), c.rowsPrinted) << c.what;
    // One question is expected for each failure. Two failed openings with two retries give 2, and
    // the case without an answer still asks once, hence the minimum of 1. A failed EndDoc asks
    // nothing and just makes the result 1.
    const std::size_t asked =
        c.failing == "EndDoc" ? 0 : std::max<std::size_t>(1, c.answers.size());
    ASSERT_EQ(local.Renderer().Messages().size(), asked) << c.what;
    for (const TShownMessage& m : local.Renderer().Messages()) {
      EXPECT_EQ(m.Request.Text, kConfirmContinueText);
      EXPECT_EQ(m.Request.Buttons, mbAbort | mbRetry);
    }
    EXPECT_EQ(module.Job(), nullptr) << c.what;  // the job is always finalized
  }
}

TEST_F(BitmapPrintTest, PrinterThatCannotOpenStillEndsTheDocumentBeforeClosing) {
  // The fault is a real one here: the folder does not exist, so the module's own opening of the
  // file fails without any injected error.
  module.SetDatatype(kItemOutputFile, Path("missing-folder/out.prn"));
  WatchedSteps steps(module);
  const int32_t resolution[2] = {720, 720};
  EXPECT_EQ(module.PrintBitmap(Numbered(8, 4), resolution, 1, "d", "j", 0.0f, &steps), 1);
  EXPECT_EQ(steps.Outline(),
            (std::vector<std::string>{"Prepare", "Open", "EndDoc", "Close", "Finalize"}));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_FALSE(Messages()[0].Answered);  // the default button: Abort
  // The print must put the mouse cursor back on the failure path too.
  EXPECT_EQ(session.Renderer().Cursor(), crDefault);
}

TEST_F(BitmapPrintTest, OutputThatCannotBeCompletedFailsThePrint) {
  // Every step succeeds, but the printer file cannot take its name: a folder is in the way.
  const std::string folder = Path("folder.prn");
  std::filesystem::create_directory(folder);
  module.SetDatatype(kItemOutputFile, folder);
  WatchedSteps steps(module);
  const int32_t resolution[2] = {720, 720};
  EXPECT_EQ(module.PrintBitmap(Numbered(8, 4), resolution, 1, "d", "j", 0.0f, &steps), 1);
  EXPECT_EQ(steps.Outline(), kFullJob);
  // Nothing may be left behind inside the folder that blocked the name.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // The reason comes after the table build's warning.
  ASSERT_FALSE(shown.empty());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // next check wants the blocked path in the same message, so that the user can see which output
  // failed.
  EXPECT_EQ(shown.back().rfind("Print Error Detected!\r\r", 0), 0u) << shown.back();
  EXPECT_NE(shown.back().find(folder), std::string::npos) << shown.back();
  // Through the export the same print is a failure too.
  module.SetDatatype(kItemOutputFile, folder);
  EXPECT_EQ(module.RipBitmap(Numbered(8, 4), 1, resolution, "d", "j", 1), 1);
}

TEST_F(BitmapPrintTest, StatusOfADoneJobLeavesTheRowsAndEndsTheDocument) {
  WatchedSteps steps(module);
  // The job reports itself done after row 1, so rows 2 to 5 are not sent. This is no failure: the
  // result is 0 and no question is asked. EndPage is left out, while the document is still ended,
  // closed and finalized.
  steps.statusAfterRow = 1;
  const int32_t resolution[2] = {720, 720};
  EXPECT_EQ(module.PrintBitmap(Numbered(8, 6), resolution, 1, "d", "j", 0.0f, &steps), 0);
  EXPECT_EQ(steps.printed, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(steps.Outline(), (std::vector<std::string>{"Prepare", "Open", "StartDoc", "StartPage",
                                                       "EndDoc", "Close", "Finalize"}));
}

TEST_F(BitmapPrintTest, RipBitmapMapsByTheFlagAndReportsABrokenPrint) {
  TBitmap rgb(6, 3, pf24bit);
  rgb.SetPixel(2, 1, ColorFromRGB(10, 20, 30));
  const int32_t resolution[2] = {720, 720};
  // Starts from 0, so that flag 0 has to change the setting for the print (0 ^ 1 = 1) and the
  // check after the call shows that the old value came back.
  module.DriverData().Gma.Disabled = 0;
  for (uint8_t flag : {uint8_t{0}, uint8_t{1}}) {
    WatchedSteps steps(module);
    EXPECT_EQ(module.RipBitmap(rgb, 1, resolution, "doc", "job", flag, &steps), 0);
    EXPECT_EQ(steps.prepared.disabled, flag ^ 1) << int(flag);
    EXPECT_EQ(module.DriverData().Gma.Disabled, 0);
    // The 24-bit picture was printed as a 32-bit copy: byte 0 of pixel (2, 1) is its blue.
    ASSERT_EQ(steps.converted.size(), 3u);
    EXPECT_EQ(steps.converted[1][2], 30);
  }
  // Starts from 1 while flag 1 prints with 0, so the value seen afterwards proves that the setting
  // is restored even when the print ends in an exception.
  module.DriverData().Gma.Disabled = 1;
  WatchedSteps broken(module);
  // An exception takes another way out than a step that returns a failure: no question is asked
  // and EndDoc is skipped, but Close and Finalize still run. RipBitmap turns the exception into
  // the result 1 instead of passing it on.
  broken.throwAt = "StartPage";
  EXPECT_EQ(module.RipBitmap(rgb, 1, resolution, "doc", "job", 1, &broken), 1);
  EXPECT_EQ(module.DriverData().Gma.Disabled, 1);
  EXPECT_EQ(broken.Outline(), (std::vector<std::string>{"Prepare", "Open", "StartDoc", "StartPage",
                                                        "Close", "Finalize"}));
  EXPECT_EQ(module.Job(), nullptr);
}

TEST_F(BitmapPrintTest, InkBitmapsSeparateTheirAmountsAndPrint) {
  // Cyan at pixel 30 of every row; rows wide enough for the printer to send their planes.
  TBitmap first(40, 40, pf24bit), second(40, 40, pf24bit);
  for (int y = 0; y < 40; ++y) {
    // The bytes are ink amounts and not colours, so zero means no ink. Pixel 30 then gets its cyan
    // in byte 3 · 30 + 1 = 91, as the first picture holds black, cyan and magenta in that order.
    std::memset(first.ScanLine(y), 0, first.Stride());
    std::memset(second.ScanLine(y), 0, second.Stride());
    first.ScanLine(y)[3 * 30 + 1] = 255;
  }
  WatchedSteps steps(module);
  const int32_t resolution[2] = {360, 720};
  EXPECT_EQ(module.PrintInkBitmaps(first, second, resolution, "doc", "ink job", &steps), 0);
  EXPECT_EQ(steps.prepared.width, 80);
  EXPECT_EQ(steps.prepared.colourMode, kColourModeInk);
  EXPECT_EQ(steps.prepared.progressRows, 40);
  ASSERT_EQ(steps.printed.size(), 40u);
  ASSERT_EQ(steps.converted.size(), 40u);
  // Output pixels 61 and 62 are source pixel 30 (39 · x' div 79), their neighbours are not.
  ASSERT_EQ(steps.converted[0].size(), 3u * 80u);
  // The neighbours mark the edges: output 60 gives 39 · 60 div 79 = 29 and output 63 gives 39 · 63
  // div 79 = 31, so the cyan is exactly two dots wide.
  for (int x = 0; x < 80; ++x)
    EXPECT_EQ(steps.converted[0][static_cast<std::size_t>(3 * x + 1)], x == 61 || x == 62 ? 255 : 0)
        << x;
  const TPrnFile f = ReadPrnStream(ReadBytes(Path("bitmap.prn")));
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  EXPECT_EQ(f.rows, 40);
  // Cyan only: one colour of the file has dots.
  int inked = 0;
  for (const auto& [colour, dots] : f.dotsPerColour) inked += dots > 0 ? 1 : 0;
  EXPECT_EQ(inked, 1);

  WatchedSteps refused(module);
  // The two pictures must agree in size, and the second must have 24 bits per pixel like the
  // first. Both refusals come before any step, so no job has to be cleaned up.
  EXPECT_EQ(module.PrintInkBitmaps(first, TBitmap(40, 39, pf24bit), resolution, "d", "j", &refused),
            1);
  EXPECT_EQ(module.PrintInkBitmaps(first, TBitmap(40, 40, pf32bit), resolution, "d", "j", &refused),
            1);
  EXPECT_TRUE(refused.calls.empty());
}

TEST_F(BitmapPrintTest, SeparatedInkRowsFollowBlackGenerationLimitAndCurves) {
  struct Case {
    const char* what;
    int32_t maxInk;
    std::array<uint8_t, 3> first, second;  // black, cyan, magenta | yellow, ink 4, ink 5
    std::array<uint8_t, 4> planes;         // black, cyan, magenta, yellow
  };
  const std::vector<Case> cases = {
      {"no ink", 1020, {0, 0, 0}, {0, 0, 0}, {255, 255, 255, 255}},
      {"cyan", 1020, {0, 255, 0}, {0, 0, 0}, {255, 0, 255, 255}},
      {"yellow, the further inks not on four channels",
       1020,
       {0, 0, 0},
       {255, 200, 200},
       {255, 255, 255, 0}},
      {"full black stays black", 1020, {255, 0, 0}, {0, 0, 0}, {0, 255, 255, 255}},
      // 765 of ink over a limit of 510: each colour ink 255 · 510 div 765 = 170.
      {"ink limit", 510, {0, 255, 255}, {255, 0, 0}, {255, 85, 85, 85}},
  };
  for (const Case& c : cases) {
    // The limit is set before the job is prepared, and each case prepares and finalizes a job of
    // its own.
    module.DriverData().UcrSettings.MaxInk = c.maxInk;
    ASSERT_EQ(module.PreparePrintJob(4, 1, 4, "ink", kColourModeInk, 1), 0);
    // Four pixels of three bytes each. The amounts go to offset 3, which is pixel 1, so pixel 0
    // stays without ink as a reference in the same row.
    Bytes a(12, 0), b(12, 0);
    std::copy(c.first.begin(), c.first.end(), a.begin() + 3);
    std::copy(c.second.begin(), c.second.end(), b.begin() + 3);
    module.Job()->SeparateInkRow(a.data(), b.data(), 4);
    const auto& rows = module.Job()->RowBuffers();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t ch = 0; ch < 4; ++ch) {
      // The planes are inverted: 255 is no ink and 0 is full ink. In the limited case 170 of ink
      // becomes 255 − 170 = 85. The buffers belong to the job, so they are read before it is
      // finalized.
      EXPECT_EQ(rows[ch][1], c.planes[ch]) << c.what << " channel " << ch;
      EXPECT_EQ(rows[ch][0], 255) << c.what;  // pixel 0 carries no ink
    }
    module.FinalizePrintJob();
  }
}

// ---- Pictures for the host and the handles ----

TEST_F(BitmapPrintTest, HandlesAreCheckedOnEveryUse) {
  TBitmapHandles h;
  // Two rows of two 24-bit pixels: six bytes of colour and two of padding make the stride of 8.
  // Reading them back with a stride of 6 must drop the padding.
  const uint8_t pixels[2 * 8] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  const uint32_t a = h.Create(2, 2, 24, pixels, 8);
  ASSERT_NE(a, 0u);
  int32_t w = 0, ht = 0, bpp = 0, stride = 0;
  ASSERT_TRUE(h.Info(a, &w, &ht, &bpp, &stride));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(ht, 2);
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(stride, 8);
  uint8_t back[12] = {};
  ASSERT_TRUE(h.Pixels(a, back, 6, 12));  // tightly packed
  EXPECT_EQ(Bytes(back, back + 12), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Two rows of six bytes need a stride of at least 6 and 12 bytes in total; one less of either is
  // refused.
  EXPECT_FALSE(h.Pixels(a, back, 5, 12));  // a stride shorter than a row
  EXPECT_FALSE(h.Pixels(a, back, 6, 11));  // a buffer too small
  EXPECT_FALSE(h.Pixels(a, nullptr, 6, 12));
  const uint32_t b = h.Create(3, 1, 32, nullptr, 0);  // white
  EXPECT_NE(b, a);
  EXPECT_EQ(h.Find(b)->Pixel(2, 0), clWhite);

  ASSERT_TRUE(h.Free(a));
  // A freed handle, the null handle and one that was not given out must all fail in the same way,
  // by a null pointer or false and not by an exception.
  for (uint32_t bad : {a, 0u, 987654u}) {
    EXPECT_EQ(h.Find(bad), nullptr) << bad;
    EXPECT_FALSE(h.Info(bad, &w, &ht, &bpp, &stride)) << bad;
    EXPECT_FALSE(h.Pixels(bad, back, 6, 12)) << bad;
    EXPECT_FALSE(h.Free(bad)) << bad;
  }
  EXPECT_NE(h.Create(1, 1, 24, nullptr, 0), a);  // a freed handle is not given out again
  struct Bad {
    int32_t w, h, bpp, stride;
  };
  // In turn: an unsupported depth, no width, a negative height, a stride below the 4 · 3 = 12
  // bytes of a row, and a negative stride. Creating throws, unlike the lookups, which just report
  // failure.
  for (const Bad& c : std::vector<Bad>{
           {2, 2, 16, 0}, {0, 2, 24, 0}, {2, -1, 24, 0}, {4, 1, 24, 11}, {2, 2, 32, -8}})
    EXPECT_THROW(h.Create(c.w, c.h, c.bpp, pixels, c.stride), ZInputError) << c.w << " " << c.bpp;
}

TEST_F(BitmapPrintTest, HostGetsThePlotAndTheMappedPreviewAsHandles) {
  // Zero is the answer when there is no picture to give. Kind 1 needs a loaded profile and kind 2
  // a preview, so the order of the calls in this test matters.
  EXPECT_EQ(module.GetGmaData(1, 200, 100, nullptr), 0u);  // no profile loaded yet
  EXPECT_EQ(module.GetGmaData(2, 64, 48, nullptr), 0u);    // no preview yet
  const uint32_t picture = module.Bitmaps().Create(640, 480, 24, nullptr, 0);
  module.SetPluginPreview(picture);
  EXPECT_EQ(module.Preview().Width(), 320);
  EXPECT_EQ(module.Preview().Height(), 240);

  TGmaRecord record = module.DriverData().Gma;
  record.Disabled = 1;
  // The record is passed as raw bytes, and its settings become the current ones of the module, as
  // the next check shows. The other calls pass null.
  const uint32_t preview = module.GetGmaData(2, 64, 48, reinterpret_cast<const uint8_t*>(&record));
  ASSERT_NE(preview, 0u);
  EXPECT_EQ(module.Gamut().CurrentGma.Disabled, 1);
  const TBitmap* p = module.Bitmaps().Find(preview);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Width(), 64);
  EXPECT_EQ(p->Height(), 48);
  // A requested size of 0 x 0 gives the preview at its stored size, 320 wide, and not the 640 of
  // the picture it was made from.
  const uint32_t stored = module.GetGmaData(2, 0, 0, nullptr);
  ASSERT_NE(module.Bitmaps().Find(stored), nullptr);
  EXPECT_EQ(module.Bitmaps().Find(stored)->Width(), 320);

  module.LoadCurrentProfile();
  const uint32_t plot = module.GetGmaData(1, 200, 100, nullptr);
  ASSERT_NE(module.Bitmaps().Find(plot), nullptr);
  EXPECT_EQ(module.Bitmaps().Find(plot)->Width(), 200);
  EXPECT_EQ(module.GetGmaData(3, 200, 100, nullptr), 0u);

  // A handle that names no picture leaves no preview.
  ASSERT_TRUE(module.Bitmaps().Free(picture));
  // Setting a preview from a freed handle also removes the one that was there, so an older picture
  // cannot be shown by mistake.
  module.SetPluginPreview(picture);
  EXPECT_FALSE(module.Preview().HasPreview());
  EXPECT_EQ(module.GetGmaData(2, 64, 48, nullptr), 0u);
}

TEST_F(BitmapPrintTest, SoftProofPrintCommandPrintsThroughTheRip) {
  const TBitmap picture = Numbered(8, 4);
  module.ChoosePluginCallback(2, &picture, 720, 720);
  const TPrnFile f = ReadPrnStream(ReadBytes(Path("bitmap.prn")));
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  EXPECT_EQ(f.rows, 4);
  // The first file has to go, or its leftovers would look like output of the second command.
  std::filesystem::remove(Path("bitmap.prn"));
  module.ChoosePluginCallback(7, &picture, 720, 720);  // other commands do nothing
  EXPECT_FALSE(std::filesystem::exists(Path("bitmap.prn")));
}

// The exports of the real module, as a host on this platform uses them.
TEST(BitmapExportsTest, RealModuleCreatesReturnsAndRefusesHandles) {
  test::IsolatedEnvironment env;
  const std::string path = std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
  // Resolving all symbols at once makes an incomplete module fail here and not at some later call.
  // Local visibility keeps its symbols from being used to resolve those of libraries loaded
  // afterwards.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  const auto sym = [module](const char* name) {
    void* s = dlsym(module, name);
    // Throwing stops the test at a missing name; a null pointer would crash at the first call
    // through it.
    if (!s) throw std::runtime_error(std::string("missing export ") + name);
    return s;
  };
  // The loader hands out untyped addresses, so the signatures written here must be kept in step
  // with the exports by hand; the compiler cannot notice a difference.
  auto create = reinterpret_cast<uint32_t (*)(int32_t, int32_t, int32_t, const uint8_t*, int32_t)>(
      sym("Zezivo_CreateBitmap"));
  auto info = reinterpret_cast<int32_t (*)(uint32_t, int32_t*, int32_t*, int32_t*, int32_t*)>(
      sym("Zezivo_BitmapInfo"));
  auto pixels = reinterpret_cast<int32_t (*)(uint32_t, uint8_t*, int32_t, int32_t)>(
      sym("Zezivo_BitmapPixels"));
  auto release = reinterpret_cast<int32_t (*)(uint32_t)>(sym("Zezivo_FreeBitmap"));
  auto setPreview = reinterpret_cast<void (*)(uint32_t)>(sym("Set_Plugin_Preview"));
  auto gmaData =
      reinterpret_cast<int32_t (*)(int32_t, int32_t, int32_t, const uint8_t*)>(sym("Get_GMA_Data"));
  auto rip = reinterpret_cast<uint8_t (*)(uint32_t, int32_t, const int32_t*, const uint8_t*,
                                          const uint8_t*, uint8_t)>(sym("Plugin_Rip_BMP"));

  std::vector<uint8_t> bgr(100 * 80 * 3);
  for (std::size_t i = 0; i < bgr.size(); ++i) bgr[i] = static_cast<uint8_t>(i * 31);
  // The stride is 100 · 3 = 300, so the rows are packed without padding.
  const uint32_t picture = create(100, 80, 24, bgr.data(), 300);
  ASSERT_NE(picture, 0u);
  setPreview(picture);
  // This export returns its handle as a signed number while the others take an unsigned one, hence
  // the casts in the calls that follow.
  const int32_t preview = gmaData(2, 50, 40, nullptr);
  ASSERT_NE(preview, 0);
  int32_t w = 0, h = 0, bpp = 0, stride = 0;
  ASSERT_EQ(info(static_cast<uint32_t>(preview), &w, &h, &bpp, &stride), 1);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 40);
  // The buffer is sized from the stride that was reported and not from 50 · 3, so any padding in
  // the rows fits as well.
  std::vector<uint8_t> out(static_cast<std::size_t>(stride) * 40);
  EXPECT_EQ(
      pixels(static_cast<uint32_t>(preview), out.data(), stride, static_cast<int32_t>(out.size())),
      1);
  EXPECT_EQ(release(static_cast<uint32_t>(preview)), 1);
  // Freed, never made, or the null handle: refused everywhere.
  const int32_t resolution[2] = {720, 720};
  const uint8_t empty[1] = {0};
  for (uint32_t bad : {static_cast<uint32_t>(preview), 0u, 0x7FFFFFF1u}) {
    EXPECT_EQ(info(bad, &w, &h, &bpp, &stride), 0) << bad;
    EXPECT_EQ(pixels(bad, out.data(), stride, static_cast<int32_t>(out.size())), 0) << bad;
    EXPECT_EQ(release(bad), 0) << bad;
    // The print export counts the other way round: 1 is its failure, while the handle exports
    // return 0 when they refuse.
    EXPECT_EQ(rip(bad, 1, resolution, empty, empty, 1), 1) << bad;
  }
  // A depth that makes the handle class throw comes out of the export as handle 0, so the host
  // sees a value and no exception.
  EXPECT_EQ(create(10, 10, 8, nullptr, 0), 0u);
  EXPECT_EQ(gmaData(9, 10, 10, nullptr), 0);
  // The null handle clears the preview, and asking for it then gives 0. The picture it was made
  // from is still a valid handle, which the last check frees.
  setPreview(0);
  EXPECT_EQ(gmaData(2, 50, 40, nullptr), 0);
  EXPECT_EQ(release(picture), 1);
}

}  // namespace
}  // namespace zezivo
