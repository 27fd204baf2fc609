// The progress window of long operations and the console line without windows.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ui/headless/progress_line.h"
#include "tests/platform/ui/ui_test_support.h"

namespace zezivo {
namespace {

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  return text;
}

using ProgressWindow = UiTest;

TEST_F(ProgressWindow, ShowsCaptionTextAndBarOverDisabledHostWindows) {
  const int processedBefore = R().ProcessMessagesCount();
  {
    TProgressWindow progress("Building Lookup Tables...", "Building Lookup Tables...");
    TProgressForm& form = progress.Form();
    EXPECT_TRUE(form.Visible());
    EXPECT_FALSE(R().HostWindowsEnabled());
    EXPECT_EQ(form.Caption(), "Building Lookup Tables...");
    EXPECT_EQ(form.label_text->Caption(), "Building Lookup Tables...");
    struct Step {
      long long done, total;
      int percent;
    };
    const Step steps[] = {{0, 65, 0},    {13, 65, 20}, {64, 65, 98}, {65, 65, 100},
                          {70, 65, 100}, {-1, 65, 0},  {5, 0, 0}};
    for (const Step& s : steps) {
      progress.SetProgress(s.done, s.total);
      EXPECT_EQ(form.ProgressBar1->Position(), s.percent) << s.done << "/" << s.total;
    }
    progress.SetText("Saving Lookup Tables...");
    EXPECT_EQ(form.ProgressText(), "Saving Lookup Tables...");
    EXPECT_GT(R().ProcessMessagesCount(), processedBefore + 7) << "every update lets messages run";
  }
  EXPECT_TRUE(R().HostWindowsEnabled());
}

TEST_F(ProgressWindow, AConsoleShowsItAsOneUpdatingLine) {
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);
  R().SetConsole(console);
  {
    TProgressWindow progress("Building Lookup Tables...");
    progress.SetPercent(50);
    progress.SetPercent(50);  // unchanged: not written again
    progress.SetText("x");
  }
  R().SetConsole(nullptr);
  const std::string a = "Building Lookup Tables... 0%";
  const std::string b = "Building Lookup Tables... 50%";
  const std::string c = "Building Lookup Tables... x 50%";
  EXPECT_EQ(ReadAll(console), "\r" + a + "\r" + b + "\r" + c + "\n");
  std::fclose(console);
}

TEST(ProgressLine, RewritesInPlaceAndBlanksLeftovers) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TProgressLine line(f);
    line.Update("Printing... page 1");
    line.Update("Printing... page 1");
    line.Update("Done\rnow");
    EXPECT_EQ(line.Shown(), "Done now");
    line.Finish();
    line.Finish();
    line.Update("next");
  }  // the destructor ends the open line
  EXPECT_EQ(ReadAll(f), "\rPrinting... page 1\rDone now          \n\rnext\n");
  std::fclose(f);
}

TEST(ProgressLine, ALogGetsWholeLinesAndTheEndStateAndOffGetsNothing) {
  // A log or pipe: the first state at once, updates within the interval not at all, the
  // state it ended in when the line finishes; no carriage returns anywhere.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  {
    TProgressLine line(f, TProgressStyle::Lines);
    line.Update("Printing...  0 %");
    line.Update("Printing...  1 %");
    line.Update("Printing...  2 %");
    EXPECT_EQ(line.Shown(), "Printing...  2 %");
    line.Finish();
    line.Update("Building Lookup Tables... 100%");
  }
  EXPECT_EQ(ReadAll(f),
            "Printing...  0 %\nPrinting...  2 %\nBuilding Lookup Tables... 100%\n");
  std::fclose(f);

  std::FILE* off = std::tmpfile();
  ASSERT_NE(off, nullptr);
  {
    TProgressLine line(off, TProgressStyle::Off);
    line.Update("Printing...");
    line.Finish();
  }
  EXPECT_EQ(ReadAll(off), "");
  std::fclose(off);
}

TEST_F(ProgressWindow, AFormsConsoleLineFollowsItsLabels) {
  // A window that sums itself up in a line, the way the print status window does.
  class TStatus : public TForm {
   public:
    std::string ConsoleLine() const override { return label_stage->Caption(); }
    TLabel* label_stage = Add<TLabel>(this, "label_stage", 0, 0, 100, 13);
  };
  std::FILE* console = std::tmpfile();
  ASSERT_NE(console, nullptr);
  R().SetConsole(console);
  TStatus status;
  status.label_stage->SetCaption("Initializing Printjob...");
  status.Show();
  status.label_stage->SetCaption("Printing...");
  ProcessMessages();
  MessageDlg("Abort Printing?", mtConfirmation, mbYesNo);  // ends the line first
  ProcessMessages();
  status.Hide();
  R().SetConsole(nullptr);
  EXPECT_EQ(ReadAll(console),
            "\rInitializing Printjob...\rPrinting...             \nAbort Printing?\n"
            "\rPrinting...\n");
  std::fclose(console);
}

}  // namespace
}  // namespace zezivo
