// The print status window: its texts and marks from the job record, the 250 ms throttle, the
// preview rows, its buttons, and how it holds and stops a job printed through the module.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/headless/headless_renderer.h"
#include "plugin/module.h"
#include "plugin/uprintstatusform.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// The status window of the module's running job, if any.
Tprintstatusform* StatusWindowOf(Module& module) {
  // Null has two causes here, no job at all or a job that holds no window, so a null result alone
  // does not tell whether the job is gone.
  return module.Job() ? module.Job()->StatusWindow() : nullptr;
}

// Drives the form directly with a hand-made job record and no module, so a test sets exactly the
// fields a refresh reads. The clock moves only when a test advances it, which makes elapsed times
// exact.
class PrintStatusTest : public ::testing::Test {
 protected:
  PrintStatusTest() {
    job.StatusText.assign("Printing...");
    job.JobName.assign("poster");
    job.PageNumber = 1;
    job.XResolution = 720;
    job.YResolution = 720;
  }

  // A job record that started `elapsedMs` ago on the session's clock.
  void Started(uint32_t elapsedMs) { job.StartTicks = session.Clock().Now() - elapsedMs; }
  // RefreshStatus gets the fixture's own record and may write to it, as it does with JobDone after
  // an abort. Two calls at the same clock time need a RefreshNow between them, or the second is
  // throttled.
  void Refresh(int32_t pageCounter = 1, bool aborted = false) {
    form.RefreshStatus(job, pageCounter, aborted);
  }

  // The session is declared before the form, so it is set up before the window is made and is
  // destroyed after it.
  THeadlessSession session;
  TJobSettings job{};
  Tprintstatusform form;
};

// The switch comes strictly above 1048576 bytes: exactly one megabyte still reads 1024.00 Kb, and
// one byte more reads 1.00 Mb. Further up, 5767168 / 1048576 = 5.5.
TEST_F(PrintStatusTest, SizesSwitchFromKbToMbAboveOneMegabyte) {
  struct Case {
    int32_t bytes;
    const char* sent;
  };
  const Case cases[] = {
      {0, "0.00 Kb"},          {1536, "1.50 Kb"},    {1048575, "1024.00 Kb"},
      {1048576, "1024.00 Kb"}, {1048577, "1.00 Mb"}, {5767168, "5.50 Mb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    job.BytesSent = c.bytes;
    // The clock stands still in this loop, so without lifting the throttle the second and later
    // cases would still show the first case's text.
    form.RefreshNow();
    Refresh();
    EXPECT_EQ(form.label_sent->Caption(), c.sent);
  }
}

TEST_F(PrintStatusTest, MidJobShowsTimesSizesLinesAndProgress) {
  // A quarter of a 1000-row page after 125 s.
  job.ProgressRows = 1000;
  job.CurrentRow = 250;
  job.BytesSent = 262144;
  Started(125000);
  Refresh();
  EXPECT_EQ(form.label_stage->Caption(), "Printing...");
  EXPECT_EQ(form.label_jobname->Caption(), "poster");
  EXPECT_EQ(form.label_pageno->Caption(), "1");
  // Elapsed time keeps its exact seconds, 125 s = 2:05, while the two estimates below are cut to
  // tens.
  EXPECT_EQ(form.label_elapsed->Caption(), "2:05");
  // T = round(125 / 0.251) = 498 s; shown with the seconds cut to tens.
  EXPECT_EQ(form.label_totaltime->Caption(), "8:10");
  // R = 498 - round(124.5) = 374 (a half rounds to even): 6 min, 14 s cut to 10, + 5.
  EXPECT_EQ(form.label_remaining->Caption(), "6:15");
  // Bytes sent so far, 262144 / 1024 = 256; the total size further down is an estimate from the
  // same number and the fraction done.
  EXPECT_EQ(form.label_sent->Caption(), "256.00 Kb");
  // round(262144 / 0.251) = 1044398 bytes.
  EXPECT_EQ(form.label_totalsize->Caption(), "1019.92 Kb");
  EXPECT_EQ(form.label_scanline->Caption(), "250 / 1000");
  // 250 rows at 720 dpi are 0.347 inch. Over 125 s that is 0.0028 in/sec, which prints as 0.00,
  // and times 3600 x 0.0254 it is 0.254 m/hr.
  EXPECT_EQ(form.label_throughput->Caption(), "0.00 in/sec. 0.25 m/hr.");
  EXPECT_EQ(form.label_speed->Caption(), "0.00 sq.in/sec. 0.01 sq.m/hr.");
  // The status bar repeats the elapsed and remaining texts of the labels, but its file size is the
  // estimated total, not the 256.00 Kb sent so far.
  EXPECT_EQ(form.StatusBar1->PanelText(0),
            "Status:  Page 1   Time: 2:05   Remaining: 6:15   File Size: 1019.92 Kb");
  // 250 of 1000 rows is 25 percent, and the progress bar and both gauges have to agree on it.
  EXPECT_EQ(form.ProgressBar1->Position(), 25);
  EXPECT_EQ(form.Gauge1->Progress(), 25);
  EXPECT_EQ(form.Gauge2->Progress(), 25);
  EXPECT_TRUE(form.gifani->Active());
  EXPECT_FALSE(form.imageError->Visible());
  // A refresh writes the done flag only to pass on an abort by the user; without one the record
  // keeps its 0.
  EXPECT_EQ(job.JobDone, 0);
}

// Remaining time is T minus round(T x fraction), cut to tens of seconds, plus 5. With fraction 0
// and T = 10000 s that is 166:40 + 5 = 166:45; with fraction 1 and T = 10 s nothing is left and
// the text is 0:05. The done flag alone makes the fraction 1, even with no rows per page.
TEST_F(PrintStatusTest, FractionFollowsRowsPagesAndTheEndOfTheJob) {
  struct Case {
    const char* what;
    int32_t rowsPerPage, row, pageCounter;
    uint8_t done;
    const char *total, *remaining;
    int percent;
  };
  // Always 10 s elapsed.
  const Case cases[] = {
      // No rows per page: the fraction is 0, T = 10 / 0.001 = 10000 s, nothing divides by 0.
      {"no rows per page", 0, 5, 1, 0, "166:40", "166:45", 0},
      {"job done", 0, 5, 1, 1, "0:10", "0:05", 100},
      // Second page: the rows of the first page count as done, 1.5 pages over a page count
      // of 1, which the fraction stops at 1: T = round(10 / 1.001) = 10, R = 0.
      {"second page", 100, 50, 2, 0, "0:10", "0:05", 100},
      {"third page", 100, 0, 3, 0, "0:10", "0:05", 100},
      {"first row", 100, 0, 1, 0, "166:40", "166:45", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job.ProgressRows = c.rowsPerPage;
    job.CurrentRow = c.row;
    job.JobDone = c.done;
    Started(10000);
    // Each case has to be shown at the same clock time, so the throttle is lifted before the
    // refresh.
    form.RefreshNow();
    Refresh(c.pageCounter);
    EXPECT_EQ(form.label_elapsed->Caption(), "0:10");
    EXPECT_EQ(form.label_totaltime->Caption(), c.total);
    EXPECT_EQ(form.label_remaining->Caption(), c.remaining);
    EXPECT_EQ(form.Gauge1->Progress(), std::min(c.percent, 100));
    EXPECT_EQ(form.ProgressBar1->Position(), std::min(c.percent, 100));
  }
}

// Both resolutions are divisors, so a zero in either one empties both texts. The good case comes
// first on purpose of the check: the labels are filled by then, and the empty texts show that the
// old values are cleared. In that case 2 inches in 20 s is 0.10 in/sec, and 0.1 x 3600 x 0.0254 =
// 9.14 m/hr.
TEST_F(PrintStatusTest, ThroughputNeedsBothResolutions) {
  struct Case {
    int32_t x, y;
    const char *throughput, *speed;
  };
  // 1440 rows in 20 s: 2 inches at 720 dpi, 2 x 1440 / 720 = 4 square inches.
  const Case cases[] = {
      {720, 720, "0.10 in/sec. 9.14 m/hr.", "0.20 sq.in/sec. 0.46 sq.m/hr."},
      {0, 720, "", ""},
      {720, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "x" + std::to_string(c.y));
    job.ProgressRows = 1440;
    job.CurrentRow = 1440;
    job.XResolution = c.x;
    job.YResolution = c.y;
    Started(20000);
    form.RefreshNow();
    Refresh();
    EXPECT_EQ(form.label_throughput->Caption(), c.throughput);
    EXPECT_EQ(form.label_speed->Caption(), c.speed);
  }
}

// The 250 ms count from the last refresh that ran, not from the last call. After the first refresh
// the calls come at 100, 249 and 250 ms: the first two are dropped, and the third, at exactly 250,
// gets through. From there 249 ms is dropped again, and 249 + 251 = 500 passes.
TEST_F(PrintStatusTest, ARefreshWithin250MsChangesNothing) {
  job.ProgressRows = 100;
  job.CurrentRow = 10;
  Started(0);
  Refresh();
  ASSERT_EQ(form.label_scanline->Caption(), "10 / 100");
  // The first refresh has already let messages run, so the count is taken from here.
  const int processed = session.Renderer().ProcessMessagesCount();
  struct Step {
    uint32_t advance;
    int32_t row;
    const char* shown;
  };
  const Step steps[] = {{100, 20, "10 / 100"},
                        {149, 30, "10 / 100"},
                        {1, 40, "40 / 100"},
                        {249, 50, "40 / 100"},
                        {251, 60, "60 / 100"}};
  int refreshes = 0;
  for (const Step& s : steps) {
    session.Clock().Advance(s.advance);
    job.CurrentRow = s.row;
    Refresh();
    EXPECT_EQ(form.label_scanline->Caption(), s.shown) << "row " << s.row;
    // A step counts as a refresh when the text shows its own row. That holds for rows 40 and 60,
    // so the message count must have grown by exactly 2.
    if (std::string(s.shown) == std::to_string(s.row) + " / 100") ++refreshes;
  }
  // Throttled calls do not even let messages run.
  EXPECT_EQ(session.Renderer().ProcessMessagesCount() - processed, refreshes);
  // RefreshNow (closing the printer) works at once.
  job.CurrentRow = 99;
  // RefreshNow takes no record and draws nothing new by itself here; it lets the RefreshStatus
  // that follows pass, although no time has gone by since the last one.
  form.RefreshNow();
  Refresh();
  EXPECT_EQ(form.label_scanline->Caption(), "99 / 100");
}

// The two ways to end differ: a finished job only stops the animation, while an engine abort also
// shows the error mark, done or not. The third case follows an aborted one, so it also checks that
// the mark is taken away again.
TEST_F(PrintStatusTest, EngineAbortShowsTheErrorMarkAndStopsTheAnimation) {
  struct Case {
    bool engineAborted;
    uint8_t jobDone;
    bool errorMark, animating;
  };
  const Case cases[] = {{false, 0, false, true},
                        {true, 0, true, false},
                        {false, 1, false, false},
                        {true, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.engineAborted) + "/" + std::to_string(c.jobDone));
    job.JobDone = c.jobDone;
    form.RefreshNow();
    Refresh(1, c.engineAborted);
    EXPECT_EQ(form.imageError->Visible(), c.errorMark);
    EXPECT_EQ(form.gifani->Active(), c.animating);
    // The engine's abort reaches the window as an argument and is not copied into the record.
    EXPECT_EQ(job.JobDone, c.jobDone);
  }
}

TEST_F(PrintStatusTest, AbortAsksAndTheNextRefreshEndsTheJob) {
  struct Case {
    TModalResult answer;
    uint8_t jobDone;
  };
  for (const Case& c : {Case{mrYes, 1}, Case{mrNo, 0}}) {
    SCOPED_TRACE(c.answer);
    // Each answer gets its own window and record, so the abort accepted in the first case cannot
    // reach the second.
    Tprintstatusform window;
    TJobSettings record{};
    window.dpause->UserClick();
    ASSERT_TRUE(window.dpause->Down());
    // The answer is queued before the click, because the question is asked and answered inside the
    // click handler.
    session.Renderer().AnswerMessage(c.answer);
    ASSERT_TRUE(window.dabort->UserClick());
    const TShownMessage& asked = session.Renderer().Messages().back();
    EXPECT_EQ(asked.Request.Text, "Abort Printing?");
    EXPECT_EQ(asked.Request.Buttons, mbYesNo);
    // Yes releases the pause, so a held job can end.
    EXPECT_EQ(window.dpause->Down(), c.answer != mrYes);
    // The click only notes the abort in the window. The record changes in the next RefreshStatus,
    // which is where the job learns of it.
    EXPECT_EQ(record.JobDone, 0);
    // After a refused abort the pause is still down. A refresh would then hold until the button is
    // released, and nothing is queued here that would release it.
    if (c.answer != mrYes) window.dpause->UserClick();
    window.RefreshStatus(record, 1, false);
    EXPECT_EQ(record.JobDone, c.jobDone);
    // The refresh that copies the abort still runs the mark; the ones after stop it.
    EXPECT_TRUE(window.gifani->Active());
    // No time passes between the two refreshes, so the second one needs the throttle lifted.
    window.RefreshNow();
    window.RefreshStatus(record, 1, false);
    EXPECT_EQ(record.JobDone, c.jobDone);
    EXPECT_EQ(window.gifani->Active(), c.jobDone == 0);
  }
}

// The window hangs on the right edge and 8 pixels above the bottom of the work area, so a change
// of height has to move its top: 852 - 530 = 322 when open and 852 - 131 = 721 when closed.
TEST_F(PrintStatusTest, DetailsToggleTheHeightAndKeepTheWindowAtTheScreensRightEdge) {
  // The work area is 40 pixels lower in height than the screen. With different values the test can
  // tell which of the two the window is placed by.
  session.Renderer().SetScreen(Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 860));
  struct Step {
    int height;
  };
  for (const Step s : {Step{530}, Step{131}, Step{530}}) {
    ASSERT_TRUE(form.SpeedButton2->UserClick());
    EXPECT_EQ(form.Height(), s.height);
    EXPECT_EQ(form.Left() + form.Width(), 1600);
    EXPECT_EQ(form.Top() + form.Height(), 860 - 8);
  }
}

TEST_F(PrintStatusTest, QueueButtonOpensTheQueuesWebPageOrSaysItIsNotAvailable) {
  struct Case {
    std::string queue;
    bool opens;
    std::string url;      // expected page, empty when none is asked for
    std::string message;  // expected message, empty when none
  };
  // A space becomes %20 and a slash %2F, so a slash in a queue's name does not split the path.
  // With an empty name no page is asked for, and the message then has two spaces where the name
  // would stand.
  const Case cases[] = {
      {"ri2", true, "http://localhost:631/printers/ri2", ""},
      {"Rezevu RI2/130", true, "http://localhost:631/printers/Rezevu%20RI2%2F130", ""},
      {"ri2", false, "http://localhost:631/printers/ri2", "Queue for Printer ri2 is not available"},
      {"", true, "", "Queue for Printer  is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    std::vector<std::string> opened;
    form.QueueName = c.queue;
    // The hook holds references to this pass's locals. It is replaced at the start of the next
    // pass and must not be called once they are gone.
    form.OpenQueuePage = [&](const std::string& url) {
      opened.push_back(url);
      return c.opens;
    };
    // The renderer keeps the messages of earlier cases, so each case counts from here.
    const std::size_t before = session.Renderer().Messages().size();
    ASSERT_TRUE(form.SpeedButton3->UserClick());
    EXPECT_EQ(opened, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
    const auto& messages = session.Renderer().Messages();
    if (c.message.empty()) {
      EXPECT_EQ(messages.size(), before);
    } else {
      ASSERT_EQ(messages.size(), before + 1);
      EXPECT_EQ(messages.back().Request.Text, c.message);
    }
  }
}

// With n = 255 - k, each colour comes out as v + round((255 - v) x n / 255) - n. Without black, n
// = 0 leaves v as it is; full black, n = 255, gives 0 whatever v is. For k = 155 a plane value of
// 0 gives 0 + 100 - 100 = 0, and 255 gives 255 + 0 - 100 = 155.
TEST_F(PrintStatusTest, PreviewRowsMixTheInksIntoTheTwentyFourBitPicture) {
  struct Case {
    uint8_t k, c, m, y;  // plane values, 255 = no ink
    uint8_t r, g, b;
  };
  const std::vector<Case> cases = {
      {255, 255, 255, 255, 255, 255, 255},  // paper
      {0, 255, 255, 255, 0, 0, 0},          // full black
      {0, 10, 100, 200, 0, 0, 0},
      {255, 0, 128, 255, 0, 128, 255},      // no black: the plane values
      {155, 128, 0, 255, 78, 0, 155},       // n = 100: 128 + MulDiv(127, 100, 255) - 100
      {127, 254, 254, 254, 127, 127, 127},  // MulDiv(1, 128, 255) = 0.502 rounds up to 1
      {128, 1, 2, 3, 1, 1, 2},              // MulDiv(254, 127, 255) = 126.5 rounds up
  };
  const int width = static_cast<int>(cases.size());
  // Three rows, so that the drawn row 1 has a neighbour on each side that must stay white.
  form.SetPreviewSize(width, 3);
  std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(width * 3 + 8, 255));
  for (int i = 0; i < width; ++i) {
    // The buffers come in the order k, c, m, y, and row 1 starts one width into each of them. Rows
    // 0 and 2 of the buffers stay at 255, no ink.
    buffers[0][width + i] = cases[i].k;
    buffers[1][width + i] = cases[i].c;
    buffers[2][width + i] = cases[i].m;
    buffers[3][width + i] = cases[i].y;
  }
  form.DrawPreviewRow(1, buffers);
  const TBitmap& picture = form.imagePreview->Picture();
  // The byte offsets below, 3 per pixel, hold only for this format, so the loop must not run with
  // another one.
  ASSERT_EQ(picture.PixelFormat(), pf24bit);
  for (int i = 0; i < width; ++i) {
    SCOPED_TRACE(i);
    const uint8_t* px = picture.ScanLine(1) + 3 * i;
    // A pixel is stored as blue, green, red, hence red at offset 2.
    EXPECT_EQ(px[2], cases[i].r);
    EXPECT_EQ(px[1], cases[i].g);
    EXPECT_EQ(px[0], cases[i].b);
    // The other rows stay white.
    EXPECT_EQ(picture.Pixel(i, 0), TColor(0xFFFFFF));
    EXPECT_EQ(picture.Pixel(i, 2), TColor(0xFFFFFF));
  }
  // Rows outside the picture are ignored, and too few buffers draw nothing.
  const TBitmap before = picture;
  // Zero in all planes is full black, so a row drawn by one of the next three calls would show
  // against the copy.
  for (std::vector<uint8_t>& b : buffers) std::fill(b.begin(), b.end(), 0);
  form.DrawPreviewRow(-1, buffers);
  form.DrawPreviewRow(3, buffers);
  form.DrawPreviewRow(0, std::vector<std::vector<uint8_t>>(3, buffers[0]));
  // Compares whole rows with their padding, so a write past the last pixel of a row would be seen
  // as well.
  EXPECT_EQ(std::vector<uint8_t>(picture.Bits(), picture.Bits() + picture.Stride() * 3),
            std::vector<uint8_t>(before.Bits(), before.Bits() + before.Stride() * 3));
  form.ClearPreview();
  EXPECT_EQ(picture.Pixel(0, 1), TColor(0xFFFFFF));
}

// ---------------------------------------------------------------- the window in a job

class StatusJobTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 60;
  static constexpr int kRows = 8;

  void SetUp() override {
    // Messages of the module are collected here instead of being shown.
    module.ShowMessage = [this](const std::string& text) { shown.push_back(text); };
    module.DriverData().NoiseAmount = 0;
    module.SetDatatype(kItemOutputFile, env.root().file("job.prn"));
  }

  // Prepares, opens and starts the job; the status window is up afterwards.
  void Start() {
    // The order is fixed: prepare, open, document, page. Each returns 0 on success. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(module.PreparePrintJob(kWidth, kRows, kWidth, "status job", 1, kRows), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    ASSERT_EQ(module.StartDoc("status job"), 0);
    ASSERT_EQ(module.StartPage(1), 0);
  }

  // Delivers and prints row y of a colourful picture.
  uint8_t Row(int y) {
    std::vector<uint8_t> b(kWidth), g(kWidth), r(kWidth);
    for (int x = 0; x < kWidth; ++x) {
      // The values stay within a byte: 59 x 4 = 236 here, and 7 x 30 = 210 for the last row below.
      r[x] = static_cast<uint8_t>(x * 4);
      g[x] = static_cast<uint8_t>(255 - y * 30);
      b[x] = static_cast<uint8_t>(y * 30);
    }
    // The call with -1 hands over the row's data and the second call prints it as row y. A
    // non-zero code from the first is passed on at once, and the row is then not printed.
    if (uint8_t rc = module.PrintRow(b.data(), g.data(), r.data(), -1, kWidth, nullptr)) return rc;
    return module.PrintRow(b.data(), g.data(), r.data(), y, kWidth, nullptr);
  }

  // Ends the job in the reverse order of Start. ClosePrinter takes the status window away, so
  // window references of a test end here.
  void Finish() {
    module.EndPage();
    module.EndDoc();
    module.ClosePrinter();
    module.FinalizePrintJob();
  }

  // The environment comes first, so its folder is there before the module is made and outlives it.
  // The session likewise outlives the module, whose job owns the window.
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
  std::vector<std::string> shown;
};

TEST_F(StatusJobTest, OpenShowsTheWindowWithHostWindowsDisabledAndCloseFreesIt) {
  EXPECT_EQ(StatusWindowOf(module), nullptr);
  Start();
  Tprintstatusform* window = StatusWindowOf(module);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible());
  // The application's flag and the renderer's state are both checked, since the one could change
  // without the other.
  EXPECT_FALSE(Application().HostWindowsEnabled());
  EXPECT_FALSE(session.Renderer().HostWindowsEnabled());
  EXPECT_EQ(window->QueueName, "");  // the job goes into a file
  EXPECT_EQ(window->imagePreview->Picture().Width(), module.Job()->PreviewWidth());
  EXPECT_EQ(window->imagePreview->Picture().Height(), module.Job()->PreviewHeight());
  for (int y = 0; y < kRows; ++y) {
    // Exactly the throttle's interval, so each row gets its refresh and the label shows that very
    // row.
    session.Clock().Advance(250);
    ASSERT_EQ(Row(y), 0);
    EXPECT_EQ(window->label_scanline->Caption(), std::to_string(y) + " / " + std::to_string(kRows));
    EXPECT_EQ(window->label_stage->Caption(), "Printing...");
  }
  // The preview was drawn from the job's rows: not white any more.
  const TBitmap& preview = window->imagePreview->Picture();
  int inked = 0;
  for (int y = 0; y < preview.Height(); ++y)
    for (int x = 0; x < preview.Width(); ++x) inked += preview.Pixel(x, y) != TColor(0xFFFFFF);
  EXPECT_GT(inked, 0);
  module.EndPage();
  module.EndDoc();
  module.ClosePrinter();
  // The window is gone, so the window pointer and the preview reference above must not be used
  // from here on.
  EXPECT_EQ(StatusWindowOf(module), nullptr);
  EXPECT_TRUE(Application().HostWindowsEnabled());
  // The status is 0 while a job runs and 1 once it is closed, also after a job that nobody
  // aborted.
  EXPECT_EQ(module.Status(), 1);
  // The host's windows were given back by ClosePrinter already; finalizing afterwards must leave
  // them enabled.
  module.FinalizePrintJob();
  EXPECT_TRUE(Application().HostWindowsEnabled());
}

TEST_F(StatusJobTest, AFinalizeWithoutCloseStillGivesTheHostItsWindows) {
  Start();
  ASSERT_NE(StatusWindowOf(module), nullptr);
  // ClosePrinter is left out, so finalizing has to take the window away and enable the host's
  // windows by itself.
  module.FinalizePrintJob();
  EXPECT_EQ(StatusWindowOf(module), nullptr);
  EXPECT_TRUE(Application().HostWindowsEnabled());
}

// Posted actions run when a refresh processes messages. While the pause is down the refresh keeps
// processing them, which is how actions posted here can look at the module in the middle of
// PrintRow.
TEST_F(StatusJobTest, PauseHoldsTheJobInsideTheRowUntilReleased) {
  Start();
  Tprintstatusform& window = *StatusWindowOf(module);
  bool rowReturned = false;
  int heldAtRow = -1;
  int heldChecks = 0;
  ASSERT_EQ(Row(0), 0);
  // Pressed during the refresh after row 1; row 2's refresh holds until the release.
  session.Renderer().Post([&] { window.dpause->UserClick(); });
  session.Clock().Advance(250);
  ASSERT_EQ(Row(1), 0);
  ASSERT_TRUE(window.dpause->Down());
  EXPECT_FALSE(window.gifani->Active());
  for (int i = 0; i < 3; ++i)
    session.Renderer().Post([&] {
      heldAtRow = module.JobSettings().CurrentRow;
      // The flag is set only after Row(2) has come back, so a count of 3 proves that all three
      // checks ran while the row was held.
      heldChecks += rowReturned ? 0 : 1;
    });
  // Posted last, so the checks run first. Without it nothing would release the held row.
  session.Renderer().Post([&] { window.dpause->UserClick(); });
  session.Clock().Advance(250);
  ASSERT_EQ(Row(2), 0);
  rowReturned = true;
  EXPECT_EQ(heldAtRow, 2);
  EXPECT_EQ(heldChecks, 3);
  EXPECT_FALSE(window.dpause->Down());
  // The three checks and the release were all used up inside row 2.
  EXPECT_EQ(session.Renderer().PendingActions(), 0u);
  for (int y = 3; y < kRows; ++y) ASSERT_EQ(Row(y), 0);
  EXPECT_EQ(module.Status(), 0);
  Finish();
}

TEST_F(StatusJobTest, AbortEndsTheJobThroughItsStatus) {
  struct Case {
    const char* what;
    bool paused;
    TModalResult answer;
    int32_t status;
  };
  const Case cases[] = {{"abort", false, mrYes, 1},
                        {"abort refused", false, mrNo, 0},
                        {"abort while paused", true, mrYes, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    Tprintstatusform& window = *StatusWindowOf(module);
    ASSERT_EQ(Row(0), 0);
    // Posted before the abort click, so the pause is pressed in row 1's refresh and the abort
    // meets a row that is already held in row 2's.
    if (c.paused) session.Renderer().Post([&] { window.dpause->UserClick(); });
    session.Renderer().AnswerMessage(c.answer);
    session.Renderer().Post([&] { window.dabort->UserClick(); });
    session.Clock().Advance(250);
    ASSERT_EQ(Row(1), 0);  // a pause is pressed here; the abort comes in the next refresh
    if (!c.paused) {
      EXPECT_EQ(module.Status(), 0);  // the tag is copied by the next refresh
    }
    session.Clock().Advance(250);
    ASSERT_EQ(Row(2), 0);
    if (c.paused) {
      // The held row was released by the abort; its refresh ran on.
      EXPECT_FALSE(window.dpause->Down());
      // The refresh of row 2 began before the abort, so one more is needed to copy it into the
      // record.
      session.Clock().Advance(250);
      ASSERT_EQ(Row(3), 0);
    }
    EXPECT_EQ(module.Status(), c.status);
    EXPECT_EQ(session.Renderer().Messages().back().Request.Text, "Abort Printing?");
    Finish();
    EXPECT_EQ(module.Status(), 1);
    // The same module runs the next case, so the done flag of this job is cleared first.
    module.JobSettings().JobDone = 0;
  }
}

}  // namespace
}  // namespace zezivo
