// Print jobs into a real print queue of a private CUPS scheduler: the queue receives exactly
// the bytes the same job writes into a printer file, and a scheduler that dies in the middle
// of a job makes the next row fail with "Print Error Detected!".
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/headless/headless_renderer.h"
#include "plugin/module.h"
#include "plugin/uprintstatusform.h"
#include "tests/support/cups_fixture.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

class CupsJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.ShowMessage = [this](const std::string& text) { shown.push_back(text); };
    module.DriverData().NoiseAmount = 0;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
    ASSERT_TRUE(cupsd.AddRawQueue("ri2")) << cupsd.Failure();
  }

  // Delivers and prints row y of a busy picture; the first non-zero result.
  uint8_t Row(int width, int y) {
    Bytes b(width), g(width), r(width);
    for (int x = 0; x < width; ++x) {
      b[x] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
      g[x] = static_cast<uint8_t>((x / 3 + y * 5) % 256);
      r[x] = static_cast<uint8_t>(255 - (x % 256));
    }
    if (uint8_t rc = module.PrintRow(b.data(), g.data(), r.data(), -1, width, nullptr)) return rc;
    return module.PrintRow(b.data(), g.data(), r.data(), y, width, nullptr);
  }

  // Prepares and opens a job to the queue (index 0) or to `file`, and writes the header.
  void Begin(int width, int height, const std::string& file) {
    module.DriverData().PrinterIndex = file.empty() ? 0 : -1;
    module.SetDatatype(kItemOutputFile, file);
    ASSERT_EQ(module.PreparePrintJob(width, height, width, "cups job", 1, height), 0);
    ASSERT_EQ(module.OpenPrinter(), 0) << (shown.empty() ? "" : shown.back());
    ASSERT_EQ(module.StartDoc("cups job"), 0);
    module.StartPage(1);
  }

  void Job(int width, int height, const std::string& file) {
    Begin(width, height, file);
    for (int y = 0; y < height; ++y) ASSERT_EQ(Row(width, y), 0) << "row " << y;
    module.EndPage();
    EXPECT_EQ(module.EndDoc(), 0);
    EXPECT_EQ(module.ClosePrinter(), 0);
    module.FinalizePrintJob();
  }

  test::IsolatedEnvironment env;
  test::PrivateCupsd cupsd;
  Module module;
  std::vector<std::string> shown;
};

TEST_F(CupsJobTest, QueueReceivesTheBytesOfThePrinterFile) {
  struct Case {
    int32_t method, inkSet;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 4}}) {
    SCOPED_TRACE("method " + std::to_string(c.method) + ", ink set " + std::to_string(c.inkSet));
    module.DriverData().DitherMethod = c.method;
    module.DriverData().InkSet = c.inkSet;
    const std::string file = env.root().file("reference.prn");
    Job(300, 20, file);
    std::ifstream in(file, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(expected.size(), 1000u);

    std::filesystem::remove(cupsd.CaptureFile("ri2"));
    Job(300, 20, "");
    EXPECT_EQ(module.JobSettings().JobDone, 1);
    std::string bytes;
    ASSERT_TRUE(cupsd.WaitForCapture("ri2", bytes)) << cupsd.Failure();
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected);
  }
}

TEST_F(CupsJobTest, QueueButtonOfAJobIntoAFileNamesTheChosenQueue) {
  THeadlessSession session;
  struct Case {
    const char* what;
    int32_t printerIndex;
    bool opens;
    std::vector<std::string> opened;  // the pages asked for
    std::string message;              // empty when none
  };
  const std::vector<Case> cases = {
      {"queue page", 0, true, {"http://localhost:631/printers/ri2"}, ""},
      {"page not available",
       0,
       false,
       {"http://localhost:631/printers/ri2"},
       "Queue for Printer ri2 is not available"},
      {"no such queue", 5, true, {}, "Queue for Printer 5 is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    module.SetDatatype(kItemOutputFile, env.root().file("queue.prn"));
    module.DriverData().PrinterIndex = c.printerIndex;
    ASSERT_EQ(module.PreparePrintJob(32, 1, 32, "queue", 1, 1), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    Tprintstatusform* window = module.Job()->StatusWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> opened;
    window->OpenQueuePage = [&](const std::string& url) {
      opened.push_back(url);
      return c.opens;
    };
    const std::size_t before = session.Renderer().Messages().size();
    ASSERT_TRUE(window->SpeedButton3->UserClick());
    EXPECT_EQ(opened, c.opened);
    const auto& messages = session.Renderer().Messages();
    ASSERT_EQ(messages.size(), before + (c.message.empty() ? 0 : 1));
    if (!c.message.empty()) {
      EXPECT_EQ(messages.back().Request.Text, c.message);
    }
    module.ClosePrinter();
    module.FinalizePrintJob();
  }
}

TEST_F(CupsJobTest, SchedulerDyingMidJobFailsTheNextRows) {
  const int width = 3000;
  Begin(width, 200, "");
  for (int y = 0; y < 3; ++y) ASSERT_EQ(Row(width, y), 0);
  cupsd.Kill();
  // The dead connection shows within a few rows; from then on every row fails.
  uint8_t rc = 0;
  int y = 3;
  for (; y < 200 && rc == 0; ++y) rc = Row(width, y);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(module.JobSettings().StatusText.str(), "Print Error Detected!");
  EXPECT_EQ(Row(width, y), 1);
  module.EndPage();
  module.EndDoc();
  // The queue never got the whole job; the row already said so, the close says it again
  // without a second message.
  const std::size_t messages = shown.size();
  EXPECT_EQ(module.ClosePrinter(), 1);
  EXPECT_EQ(shown.size(), messages);
  module.FinalizePrintJob();
  EXPECT_EQ(module.Status(), 1);
}

}  // namespace
}  // namespace zezivo
