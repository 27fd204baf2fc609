// The filter rastertozezivo run the way the scheduler runs it (PPD and PRINTER in the
// environment, the job's options in its fifth argument), on CUPS raster the test writes:
// its printer data equal `zezivo print` of the same picture at the same settings, pages
// follow each other in one document, unprintable raster is an error, a cancelled job ends
// cleanly, and what the PPD does not carry comes from the queue's settings folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "cups/queue_ppd.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "plugin/host_contract.h"
#include "profiles/upaths.h"
#include "tests/cups/cups_driver_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using test::TRasterPage;
using test::TRun;

// A picture with something for every ink: hue ramps across, lightness down.
TRasterPage RgbPage(int width, int height, unsigned dpi) {
  return test::MakeRasterPage(width, height, 3, dpi, [&](int x, int y, uint8_t* p) {
    p[0] = static_cast<uint8_t>(x * 255 / (width - 1));
    p[1] = static_cast<uint8_t>(y * 255 / (height - 1));
    p[2] = static_cast<uint8_t>((x + y) % 256);
  });
}

TRasterPage CmykPage(int width, int height, unsigned dpi) {
  return test::MakeRasterPage(width, height, 4, dpi, [&](int x, int y, uint8_t* p) {
    for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(x / (width / 4) == c ? 60 + y : 0);
  });
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);
    settings_ = dir_.file("queue") + "/";
    cupsdriver::TQueueFiles files;
    files.module = test::BuildFile("Zezivo_DE2_130.dev");
    files.hostFolder = std::string(ZZ_BUILD_DIR) + "/";
    files.settingsFolder = settings_;
    ppd_ = dir_.file("queue.ppd");
    test::WriteText(
        ppd_, cupsdriver::MakeQueuePpd(test::ReadText(test::BuildFile("ri2-130.ppd")), files, {}));
  }

  std::map<std::string, std::string> FilterEnv() const {
    return {{"PPD", ppd_}, {"PRINTER", "ri2"}, {"TMPDIR", dir_.path().string()}};
  }
  // The filter on a raster file, as the scheduler starts it.
  TRun Filter(const std::string& raster, const std::string& options) const {
    return test::RunProgram(
        {test::BuildFile("rastertozezivo"), "7", "someone", "poster", "1", options, raster},
        FilterEnv(), dir_.path().string());
  }
  // `zezivo print` of a picture on fresh settings of its own.
  std::string ZezivoPrint(const std::string& picture, unsigned dpi,
                          const std::vector<std::string>& options, const std::string& home) {
    const std::string out = dir_.file("expected.prn");
    std::filesystem::remove(out);
    std::vector<std::string> argv = {
        test::BuildFile("zezivo"), "print", picture, "-o", out, "--dpi", std::to_string(dpi)};
    argv.insert(argv.end(), options.begin(), options.end());
    const TRun r = test::RunProgram(argv,
                                    {{"QUILLMONT_HOME", home},
                                     {"QUILLMONT_HOST_DIR", ZZ_BUILD_DIR},
                                     {"TMPDIR", dir_.path().string()}},
                                    dir_.path().string());
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ReadText(out);
  }
  std::string FreshHome() {
    const std::string home = dir_.file("home" + std::to_string(homes_++));
    std::filesystem::create_directories(home);
    return home;
  }

  test::TempDir dir_;
  std::string settings_, ppd_;
  int homes_ = 0;
};

TEST_F(FilterTest, PagesPrintLikeZezivoPrintAtTheSameSettings) {
  struct Case {
    const char* name;
    TRasterPage page;
    std::string options;                    // the job's PPD options
    std::vector<std::string> printOptions;  // the matching `zezivo print` options
  };
  const std::vector<Case> cases = {
      {"RGB, defaults", RgbPage(300, 90, 720), "", {}},
      {"CMYK inks", CmykPage(240, 60, 720), "", {}},
      {"dither and noise",
       RgbPage(200, 50, 720),
       "ZZDither=OrderedDither ZZNoise=0",
       {"--dither", "1", "--noise", "0"}},
      {"ink set, passes, direction",
       RgbPage(200, 50, 720),
       "ZZInkSet=CMYK_LCLM_MCMM ZZPasses=6 ZZUnidirectional=True",
       {"--ink-set", "4", "--passes", "6", "--unidirectional"}},
      {"Hi-Res", RgbPage(200, 50, 720), "ZZPrintMode=HIRES", {"--mode", "HIRES"}},
      {"Draft at 360 dpi", RgbPage(150, 40, 360), "ZZPrintMode=DRAFT", {"--mode", "DRAFT"}},
      {"360 dpi", RgbPage(150, 40, 360), "Resolution=360x360dpi", {"--resolution", "360x360"}},
  };
  std::vector<std::string> streams;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string raster = dir_.file("page.ras");
    test::WriteRaster(raster, {c.page});
    const TRun r = Filter(raster, c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ERROR:"), std::string::npos) << r.err;
    const TPrnFile prn = test::ParsePrn(r.out);
    EXPECT_TRUE(prn.ok()) << (prn.issues.empty() ? "" : prn.issues[0].text);
    EXPECT_EQ(prn.rows, c.page.height);
    const std::string picture = test::SavePicture(c.page, dir_.file("page"));
    EXPECT_TRUE(r.out == ZezivoPrint(picture, c.page.dpi, c.printOptions, FreshHome()))
        << "the filter's printer data differ from zezivo print's";
    streams.push_back(r.out);
  }
  // The options do change the stream (against the defaults of the same picture).
  for (std::size_t i : {2u, 3u, 4u}) EXPECT_FALSE(streams[i] == streams[0]) << cases[i].name;
}

TEST_F(FilterTest, PagesOfAJobFollowEachOtherInOneDocument) {
  const std::vector<TRasterPage> pages = {RgbPage(200, 40, 720), RgbPage(120, 30, 720),
                                          RgbPage(200, 25, 720)};
  const std::string raster = dir_.file("pages.ras");
  test::WriteRaster(raster, pages);
  const TRun r = Filter(raster, "");
  ASSERT_EQ(r.status, 0) << r.err;
  const TPrnFile prn = test::ParsePrn(r.out);
  EXPECT_TRUE(prn.ok());
  EXPECT_EQ(prn.rows, 40 + 30 + 25);
  for (const char* line : {"PAGE: 1 1\n", "PAGE: 2 1\n", "PAGE: 3 1\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
  EXPECT_EQ(r.err.find("PAGE: 4"), std::string::npos);

  // A page wider than the first is cut to the job's width, and says so.
  test::WriteRaster(raster, {RgbPage(100, 10, 720), RgbPage(160, 10, 720)});
  const TRun wide = Filter(raster, "");
  ASSERT_EQ(wide.status, 0) << wide.err;
  EXPECT_NE(wide.err.find("WARNING: page 2 is wider"), std::string::npos) << wide.err;
  EXPECT_TRUE(test::ParsePrn(wide.out).ok());
}

TEST_F(FilterTest, UnprintableRasterIsAnErrorWithoutPrinterData) {
  struct Case {
    const char* name;
    std::function<void(cups_page_header2_t&)> header;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"16 bits per colour",
       [](cups_page_header2_t& h) {
         h.cupsBitsPerColor = 16;
         h.cupsBitsPerPixel = 48;
         h.cupsBytesPerLine *= 2;
       },
       "not 8 bits per colour"},
      {"grey",
       [](cups_page_header2_t& h) {
         h.cupsColorSpace = CUPS_CSPACE_K;
         h.cupsBitsPerPixel = 8;
         h.cupsBytesPerLine /= 3;
       },
       "colour space"},
      {"banded", [](cups_page_header2_t& h) { h.cupsColorOrder = CUPS_ORDER_BANDED; },
       "not 8 bits per colour, chunky"},
      {"no resolution", [](cups_page_header2_t& h) { h.HWResolution[0] = 0; }, "no resolution"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string raster = dir_.file("bad.ras");
    test::WriteRaster(raster, {RgbPage(30, 4, 720)}, c.header);
    const TRun r = Filter(raster, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("ERROR: page 1: ")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // No pages at all, and input that is not raster.
  const std::string empty = dir_.file("empty.ras");
  test::WriteRaster(empty, {});
  TRun r = Filter(empty, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: no pages found"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
  test::WriteText(empty, "%PDF-1.4 not raster");
  r = Filter(empty, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR:"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty());
}

TEST_F(FilterTest, RasterThatEndsInsideAPageFailsAndStillEndsTheDocument) {
  const std::string raster = dir_.file("cut.ras");
  test::WriteRaster(raster, {RgbPage(200, 60, 720)});
  const std::string whole = test::ReadText(raster);
  test::WriteText(raster, whole.substr(0, whole.size() - 200 * 3 * 20));  // 20 rows short
  const TRun r = Filter(raster, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR: page 1 ends after 40 of 60 rows"), std::string::npos) << r.err;
  // The printer is left at the end of a job, not inside a raster command.
  const TPrnFile prn = test::ParsePrn(r.out);
  EXPECT_TRUE(prn.ok());
  EXPECT_EQ(prn.rows, 40);
}

// The scheduler cancels a job with SIGTERM: the filter stops at the next row, ends the
// document (trailer) and exits without an error.
TEST_F(FilterTest, CancelledJobStopsAtTheNextRowAndEndsTheDocument) {
  const std::string fifo = dir_.file("raster.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const TRasterPage page = RgbPage(400, 200, 720);
  const int pages = 200;  // far more than the filter prints before the signal
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    cups_raster_t* w = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
    std::vector<uint8_t> pixels = page.pixels;
    for (int p = 0; p < pages && !stop; ++p) {
      cups_page_header2_t h = test::RasterHeader(page);
      if (!cupsRasterWriteHeader2(w, &h)) break;
      if (cupsRasterWritePixels(w, pixels.data(), static_cast<unsigned>(pixels.size())) !=
          pixels.size())
        break;  // the filter stopped reading
    }
    cupsRasterClose(w);
    close(fd);
  });
  test::TProcess filter({test::BuildFile("rastertozezivo"), "8", "someone", "long", "1", ""},
                        FilterEnv(), dir_.path().string(), fifo);
  // Signal once the second page is under way: the job is in the middle of its document.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (filter.Err().find("PAGE: 2 1") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_NE(filter.Err().find("PAGE: 2 1"), std::string::npos) << filter.Err();
  kill(filter.Pid(), SIGTERM);
  const TRun r = filter.Wait(std::chrono::seconds(60));
  stop = true;
  feeder.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INFO: Job cancelled"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("ERROR:"), std::string::npos) << r.err;
  const TPrnFile prn = test::ParsePrn(r.out);
  EXPECT_TRUE(prn.ok()) << (prn.issues.empty() ? "" : prn.issues[0].text);
  EXPECT_GE(prn.rows, page.height);
  EXPECT_LT(prn.rows, pages * page.height);
}

// Settings that the PPD does not carry (here the screen angles of the ordered dither) come
// from the queue's settings folder, as they would for `zezivo print` on that folder.
TEST_F(FilterTest, SettingsBeyondThePpdComeFromTheQueuesSettingsFolder) {
  const TRasterPage page = RgbPage(240, 60, 720);
  const std::string raster = dir_.file("page.ras");
  test::WriteRaster(raster, {page});
  const std::string options = "ZZDither=OrderedDither";
  const TRun fresh = Filter(raster, options);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  ASSERT_TRUE(FileExists(settings_ + "registry.db"));

  // Turn every screen by 30 degrees in the queue's stored driver state.
  {
    TRegistry registry(settings_ + "registry.db");
    auto block = registry.ReadBinary(kProductKey, kDeviceModel);
    ASSERT_TRUE(block && block->size() == sizeof(TDriverData));
    TDriverData d;
    std::memcpy(&d, block->data(), sizeof d);
    for (double& angle : d.ScreenAngles) angle = 30;
    registry.WriteBinary(kProductKey, kDeviceModel, &d, sizeof d);
  }
  const TRun turned = Filter(raster, options);
  ASSERT_EQ(turned.status, 0) << turned.err;
  EXPECT_FALSE(turned.out == fresh.out) << "the stored screen angles were not used";

  // zezivo print on a copy of the queue's settings prints the same.
  const std::string home = dir_.file("copy");
  std::filesystem::copy(settings_, home, std::filesystem::copy_options::recursive);
  const std::string picture = test::SavePicture(page, dir_.file("page"));
  EXPECT_TRUE(turned.out == ZezivoPrint(picture, 720, {"--dither", "1"}, home));
}

}  // namespace
}  // namespace zezivo
