// The print job on a module of the test's own, printed to a file: the host's order gives a
// stream the printer file reader accepts, with the header the settings ask for, one raster
// command per plane that has dots in a row, and the trailer; the same job twice gives the
// same bytes; job steps out of order and bad arguments fail without harm.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "color/ulut.h"
#include "engine/prn_reader.h"
#include "engine/ri2_130.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "plugin/job_threads.h"
#include "plugin/module.h"
#include "profiles/upaths.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// One RGB pixel as the host hands it over.
struct Rgb {
  uint8_t r, g, b;
};

// A picture as a function of the pixel position.
struct Picture {
  int width = 0;
  int height = 0;
  std::function<Rgb(int x, int y)> pixel;
};

// Smooth and colourful: hue across, lightness down, so every ink and the light tones show.
Picture SmoothPicture(int width = 120, int height = 24) {
  return {width, height, [width, height](int x, int y) {
            const int t = x * 255 / (width - 1);
            const int l = y * 255 / (height - 1);
            return Rgb{static_cast<uint8_t>(t), static_cast<uint8_t>((255 - t + l) / 2),
                       static_cast<uint8_t>(l)};
          }};
}

Picture FlatPicture(Rgb colour, int width = 64, int height = 3) {
  return {width, height, [colour](int, int) { return colour; }};
}

const Bytes kTrailer = {0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00, 0x0C};
const Bytes kRowAdvance = {0x0D, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00};

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module.ShowMessage = [this](const std::string& text) { shown.push_back(text); };
    module.DriverData().NoiseAmount = 0;
  }

  std::string Path(const std::string& name) const { return env.root().file(name); }

  uint8_t Prepare(const Picture& pic) {
    return module.PreparePrintJob(pic.width, pic.height, pic.width, "test job", 1, pic.height);
  }

  // Delivers row y of the picture (index < 0), then prints it; the first non-zero result.
  uint8_t Row(const Picture& pic, int y) {
    Bytes b(pic.width), g(pic.width), r(pic.width);
    for (int x = 0; x < pic.width; ++x) {
      const Rgb p = pic.pixel(x, y);
      b[x] = p.b;
      g[x] = p.g;
      r[x] = p.r;
    }
    if (uint8_t rc = module.PrintRow(b.data(), g.data(), r.data(), -1, pic.width, nullptr))
      return rc;
    return module.PrintRow(b.data(), g.data(), r.data(), y, pic.width, nullptr);
  }

  // The whole job in the host's order into `path`; the bytes of the file afterwards.
  Bytes RunJob(const Picture& pic, const std::string& path) {
    module.SetDatatype(kItemOutputFile, path);
    EXPECT_EQ(Prepare(pic), 0);
    EXPECT_EQ(module.OpenPrinter(), 0);
    EXPECT_EQ(module.StartDoc("test job"), 0);
    EXPECT_EQ(module.StartPage(1), 0);
    for (int y = 0; y < pic.height; ++y) EXPECT_EQ(Row(pic, y), 0) << "row " << y;
    module.EndPage();
    EXPECT_EQ(module.EndDoc(), 0);
    EXPECT_EQ(module.ClosePrinter(), 0);
    module.FinalizePrintJob();
    return ReadBytes(path);
  }

  test::IsolatedEnvironment env;
  Module module;
  std::vector<std::string> shown;
};

std::set<int> Colours(const TPrnFile& f) {
  std::set<int> colours;
  for (const auto& [colour, dots] : f.dotsPerColour)
    if (dots > 0) colours.insert(colour);
  return colours;
}

TEST_F(PrintJobTest, HostOrderGivesAValidStreamWithOneCommandPerInkedPlaneAndRow) {
  const Picture pic = SmoothPicture();
  const Bytes bytes = RunJob(pic, Path("job.prn"));
  const TPrnFile f = ReadPrnStream(bytes);
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  EXPECT_EQ(f.rows, pic.height);
  EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), kTrailer);
  EXPECT_EQ(Colours(f), (std::set<int>{0, 1, 2, 4}));
  // Per row, each of the four colours at most once, and never an empty plane.
  std::map<std::pair<int, int>, int> perRowColour;
  for (const TPrnPlane& p : f.planes) {
    ++perRowColour[{p.row, p.colour}];
    EXPECT_GT(std::count_if(p.bits.begin(), p.bits.end(), [](uint8_t v) { return v != 0; }), 0);
    EXPECT_LE(p.dots, (pic.width + 7) / 8 * 8);
  }
  for (const auto& [key, n] : perRowColour) EXPECT_EQ(n, 1) << "row " << key.first;
  EXPECT_EQ(module.JobSettings().CurrentRow, pic.height - 1);
  EXPECT_GT(module.JobSettings().BytesSent, 0);
  EXPECT_LE(static_cast<std::size_t>(module.JobSettings().BytesSent), bytes.size());
}

// The job's lookup tables are cached in "Quillmont" in the system's temporary folder (where
// "Flush Cache" deletes them), not in the folder the system paths call "TempDir".
TEST_F(PrintJobTest, TheTableCacheGoesToTheSystemsTemporaryFolder) {
  const std::string other = Path("paths-temp");
  module.Paths().WritePathValue("TempDir", other);
  ASSERT_EQ(module.Paths().GetTempDir(), other + "/");
  RunJob(FlatPicture({200, 40, 90}), Path("job.prn"));
  EXPECT_EQ(ListFiles(env.root().file("tmp") + "/Quillmont/", "~QM#*.tmp").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(other + "/Quillmont"));
}

TEST_F(PrintJobTest, HeaderHasTheBytesOfTheSettings) {
  struct Case {
    int32_t resolution, passes;
    uint8_t unidirectional;
    Bytes header;
  };
  const std::vector<Case> cases = {
      {720, 8, 0, {0x1B, 0x40, 0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x55, 0x01, 0x1B,
                   0x28, 0x69, 0x01, 0x00, 0x01, 0x4D, 0x50, 0x08, 0x00, 0x01, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x55, 0x01, 0x00, 0x05, 0x1B, 0x28,
                   0x65, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00}},
      {360, 7, 1, {0x1B, 0x40, 0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x55, 0x01, 0x1B,
                   0x28, 0x69, 0x01, 0x00, 0x01, 0x4D, 0x50, 0x04, 0x01, 0x01, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x55, 0x01, 0x00, 0x0A, 0x1B, 0x28,
                   0x65, 0x02, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    module.DriverData().XResolution = c.resolution;
    module.DriverData().YResolution = c.resolution;
    module.DriverData().PassCount = c.passes;
    module.DriverData().Unidirectional = c.unidirectional;
    // A white picture: header, one advance per row, trailer and nothing else.
    const Picture pic = FlatPicture({255, 255, 255}, 40, 2);
    const Bytes bytes = RunJob(pic, Path("header.prn"));
    Bytes expected = c.header;
    for (int y = 0; y < pic.height; ++y)
      expected.insert(expected.end(), kRowAdvance.begin(), kRowAdvance.end());
    expected.insert(expected.end(), kTrailer.begin(), kTrailer.end());
    EXPECT_EQ(bytes, expected);
  }
}

// Plane colour numbers reachable per ink set: planes 0..5 carry 0, 2, 1, 4, 5, 6; planes 6
// and 7 of the eight-plane sets keep colour 0.
const std::map<int, std::set<int>> kInkSetColours = {
    {0, {0, 1, 2, 4}},       {1, {0, 1, 2, 4, 5, 6}}, {2, {0, 1, 2, 4, 5, 6}},
    {3, {0, 1, 2, 4, 5, 6}}, {4, {0, 1, 2, 4, 5, 6}}, {5, {0, 1, 2, 4, 5, 6}},
};

TEST_F(PrintJobTest, EveryMethodAndInkSetRepeatsItsBytesAndUsesItsColours) {
  const Picture pic = SmoothPicture(100, 12);
  for (int method = 0; method <= 5; ++method) {
    for (int inkSet = 0; inkSet <= 5; ++inkSet) {
      SCOPED_TRACE("method " + std::to_string(method) + ", ink set " + std::to_string(inkSet));
      module.DriverData().DitherMethod = method;
      module.DriverData().InkSet = inkSet;
      const Bytes first = RunJob(pic, Path("first.prn"));
      const Bytes second = RunJob(pic, Path("second.prn"));
      ASSERT_FALSE(first.empty());
      EXPECT_EQ(first, second);
      const TPrnFile f = ReadPrnStream(first);
      ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
      EXPECT_EQ(f.rows, pic.height);
      const std::set<int> colours = Colours(f);
      const std::set<int>& allowed = kInkSetColours.at(inkSet);
      for (int c : colours) EXPECT_TRUE(allowed.count(c)) << "colour " << c;
      // The four process inks always print on a colourful picture.
      for (int c : {0, 1, 2, 4}) EXPECT_TRUE(colours.count(c)) << "colour " << c;
      // The light-ink sets move the light dots of cyan and magenta onto planes 4 and 5.
      if (inkSet == 2 || inkSet == 4) {
        for (int c : {5, 6}) EXPECT_TRUE(colours.count(c)) << "light colour " << c;
      }
    }
  }
}

TEST_F(PrintJobTest, FlatColoursPrintOnlyTheirInks) {
  struct Case {
    const char* name;
    Rgb colour;
    std::set<int> colours;
  };
  const std::vector<Case> cases = {
      {"cyan", {0, 255, 255}, {2}}, {"magenta", {255, 0, 255}, {1}}, {"yellow", {255, 255, 0}, {4}},
      {"black", {0, 0, 0}, {0}},    {"white", {255, 255, 255}, {}},
  };
  for (int method : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      module.DriverData().DitherMethod = method;
      const Picture pic = FlatPicture(c.colour, 64, 3);
      const TPrnFile f = ReadPrnStream(RunJob(pic, Path("flat.prn")));
      ASSERT_TRUE(f.ok());
      EXPECT_EQ(f.rows, pic.height);
      EXPECT_EQ(Colours(f), c.colours);
      // Full ink lays every dot of the row: one command per row, all 64 dots set.
      for (const TPrnPlane& p : f.planes) {
        EXPECT_EQ(p.dots, 64);
        EXPECT_EQ(p.bits, Bytes(8, 0xFF));
      }
      EXPECT_EQ(f.planes.size(), c.colours.size() * pic.height);
    }
  }
}

TEST_F(PrintJobTest, DebugPrintModes) {
  const Picture black = FlatPicture({0, 0, 0}, 64, 2);
  struct Case {
    int32_t mode;
    bool converts;
  };
  for (const Case& c : {Case{kDebugPrintReturnAtOnce, false}, Case{kDebugPrintConvertOnly, true}}) {
    SCOPED_TRACE(c.mode);
    module.DebugPrintMode = c.mode;
    const Bytes bytes = RunJob(black, Path("debug.prn"));
    // Neither mode prints a row: header and trailer only.
    const TPrnFile f = ReadPrnStream(bytes);
    EXPECT_TRUE(f.ok());
    EXPECT_EQ(f.rows, 0);
    EXPECT_TRUE(f.planes.empty());
    EXPECT_EQ(module.JobSettings().CurrentRow, 0);
    EXPECT_EQ(module.JobSettings().BytesSent, 0);

    // Inside a job: the conversion reaches the row buffers only in mode 2.
    module.SetDatatype(kItemOutputFile, Path("debug2.prn"));
    ASSERT_EQ(Prepare(black), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    module.StartDoc("x");
    module.StartPage(1);
    EXPECT_EQ(Row(black, 1), 0);
    EXPECT_EQ(module.JobSettings().CurrentRow, 0);
    EXPECT_EQ(module.Job()->RowBuffers()[0][0] != 255, c.converts);
    module.ClosePrinter();
    module.FinalizePrintJob();
  }
}

TEST_F(PrintJobTest, SecondPrepareReplacesTheEngine) {
  const Picture pic = FlatPicture({0, 0, 0}, 64, 2);
  module.SetDatatype(kItemOutputFile, Path("abandoned.prn"));
  ASSERT_EQ(Prepare(pic), 0);
  ASSERT_EQ(module.OpenPrinter(), 0);
  module.StartDoc("first");
  EXPECT_EQ(module.Job()->Engine().IsOpen, 1);
  // The second preparation frees the open engine: its document is cancelled, and the job
  // goes on with a fresh engine that is not open yet.
  module.SetDatatype(kItemOutputFile, Path("second.prn"));
  ASSERT_EQ(Prepare(pic), 0);
  ASSERT_NE(module.Job(), nullptr);
  EXPECT_EQ(module.Job()->Engine().IsOpen, 0);
  EXPECT_FALSE(std::filesystem::exists(Path("abandoned.prn")));
  module.FinalizePrintJob();
  const TPrnFile f = ReadPrnStream(RunJob(pic, Path("second.prn")));
  EXPECT_TRUE(f.ok());
  EXPECT_EQ(f.rows, 2);
}

TEST_F(PrintJobTest, StatusIsZeroUntilThePrinterIsClosed) {
  EXPECT_EQ(module.Status(), 0);
  const Picture pic = FlatPicture({0, 0, 0}, 32, 1);
  module.SetDatatype(kItemOutputFile, Path("status.prn"));
  ASSERT_EQ(Prepare(pic), 0);
  ASSERT_EQ(module.OpenPrinter(), 0);
  EXPECT_EQ(module.Status(), 0);
  module.ClosePrinter();
  EXPECT_EQ(module.Status(), 1);
  module.FinalizePrintJob();
  // The next job starts undone again.
  ASSERT_EQ(Prepare(pic), 0);
  EXPECT_EQ(module.Status(), 0);
  module.FinalizePrintJob();
}

TEST_F(PrintJobTest, BadPrepareArgumentsFailWithoutAnEngine) {
  struct Case {
    int32_t width, height, arg3;
  };
  for (const Case& c : std::vector<Case>{{0, 10, 10},
                                         {-5, 10, 10},
                                         {10, 0, 10},
                                         {10, -1, 10},
                                         {10, 10, -1},
                                         {INT32_MIN, 10, 10}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                 std::to_string(c.arg3));
    EXPECT_EQ(module.PreparePrintJob(c.width, c.height, c.arg3, "bad", 1, 10), 1);
    EXPECT_EQ(module.Job(), nullptr);
  }
}

TEST_F(PrintJobTest, PreparationRefusesWhatThePrinterCannotPrintAndSaysWhy) {
  struct Case {
    const char* what;
    int32_t inkSet, width, rowWidth;
    std::string message;  // what the user is told
  };
  const std::vector<Case> cases = {
      {"ink set below", -1, 64, 64, "ink set -1 is not one of 0..5"},
      {"ink set above", 6, 64, 64, "ink set 6 is not one of 0..5"},
      {"ink set of the name table only", 10, 64, 64, "ink set 10 is not one of 0..5"},
      {"rows one dot wider than a raster row", 0, 65529, 65529, "65528 dots a raster row"},
      {"rows far wider", 0, 2147483647, 2147483647, "65528 dots a raster row"},
      {"buffers beyond the budget", 0, 2147483647, 100, "more than the 64.0 MB a job may use"},
      {"buffers beyond the budget, eight planes", 5, 20000000, 100, "64.0 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    module.DriverData().InkSet = c.inkSet;
    module.SetDatatype(kItemOutputFile, Path("refused.prn"));
    shown.clear();
    EXPECT_EQ(module.PreparePrintJob(c.width, 10, c.rowWidth, "refused", 1, 10), 1);
    EXPECT_EQ(module.Job(), nullptr);
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_NE(shown[0].find(c.message), std::string::npos) << shown[0];
    // The job failed cleanly: its steps fail and nothing is written.
    EXPECT_EQ(module.OpenPrinter(), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("refused.prn")));
  }
}

TEST_F(PrintJobTest, TheWidestRowARasterCommandCarriesPrintsAllItsDots) {
  const Picture pic = FlatPicture({0, 0, 0}, kMaxRowDots, 1);
  const TPrnFile f = ReadPrnStream(RunJob(pic, Path("widest.prn")));
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  ASSERT_EQ(f.planes.size(), 1u);
  EXPECT_EQ(f.planes[0].dots, 65528);
  EXPECT_EQ(f.dotsPerColour.at(0), 65528u);
}

TEST_F(PrintJobTest, RowsWiderThanTheMediaWarnAndARowWidthOfTheMediaClipsThem) {
  // 10 mm at 720 dpi: 283 dots of media.
  module.DriverData().MediaWidth = 10.0f;
  const Picture pic = FlatPicture({0, 0, 0}, 400, 2);
  ASSERT_EQ(MediaWidthDots(module.DriverData().MediaWidth, 720), 283);
  struct Case {
    const char* what;
    int32_t rowWidth;
    std::vector<std::string> shown;
    int dots;  // the printed dots per row
  };
  const std::vector<Case> cases = {
      {"as wide as the image",
       400,
       {"The rows are 400 dots wide, wider than the media (10 mm, 283 dots at 720 dpi)."},
       400},
      {"clipped to the media", 283, {}, 283},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    module.SetDatatype(kItemOutputFile, Path("media.prn"));
    shown.clear();
    ASSERT_EQ(module.PreparePrintJob(pic.width, pic.height, c.rowWidth, "media", 1, pic.height), 0);
    // The table build's own warning comes after.
    std::vector<std::string> warnings(shown.begin(), shown.end() - 1);
    EXPECT_EQ(warnings, c.shown);
    ASSERT_EQ(module.OpenPrinter(), 0);
    module.StartDoc("media");
    module.StartPage(1);
    for (int y = 0; y < pic.height; ++y) EXPECT_EQ(Row(pic, y), 0);
    module.EndPage();
    module.EndDoc();
    EXPECT_EQ(module.ClosePrinter(), 0);
    module.FinalizePrintJob();
    const TPrnFile f = ReadPrnStream(ReadBytes(Path("media.prn")));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.dotsPerColour.at(0), static_cast<uint64_t>(c.dots) * pic.height);
  }
  // The media's width in dots of the host contract: the printer's own media at its two
  // resolutions, and no width where the block holds none.
  EXPECT_EQ(MediaWidthDots(1320.0f, 720), 37417);
  EXPECT_EQ(MediaWidthDots(1320.0f, 360), 18708);
  EXPECT_EQ(MediaWidthDots(0.0f, 720), 0);
  EXPECT_EQ(MediaWidthDots(1320.0f, 0), 0);
}

// A row wider than the picture prints no ink beyond the picture, row after row (the planes
// are screened in place, so their rest must be "no ink" again for every row), on the job's
// thread and on the row threads.
TEST_F(PrintJobTest, RowsWiderThanThePicturePrintNoInkBeyondIt) {
  const Picture pic = FlatPicture({0, 0, 0}, 100, 4);
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    module.Registry().WriteString(kProductKey, kJobThreadsValue, std::to_string(threads));
    module.SetDatatype(kItemOutputFile, Path("wide.prn"));
    ASSERT_EQ(module.PreparePrintJob(pic.width, pic.height, 160, "wide", 1, pic.height), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    module.StartDoc("wide");
    module.StartPage(1);
    for (int y = 0; y < pic.height; ++y) EXPECT_EQ(Row(pic, y), 0);
    module.EndPage();
    module.EndDoc();
    EXPECT_EQ(module.ClosePrinter(), 0);
    module.FinalizePrintJob();
    const TPrnFile f = ReadPrnStream(ReadBytes(Path("wide.prn")));
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f.dotsPerColour.at(0), static_cast<uint64_t>(pic.width) * pic.height);
  }
}

TEST_F(PrintJobTest, StepsOutsideAJobFail) {
  const Bytes row(64, 0);
  const auto steps = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(module.PrintRow(row.data(), row.data(), row.data(), -1, 64, nullptr), 1);
    EXPECT_EQ(module.PrintRow(row.data(), row.data(), row.data(), 0, 64, nullptr), 1);
    EXPECT_EQ(module.OpenPrinter(), 1);
    EXPECT_EQ(module.StartDoc("x"), 1);
    EXPECT_EQ(module.EndDoc(), 1);
    EXPECT_EQ(module.StartPage(1), 0);
    EXPECT_EQ(module.EndPage(), 0);
    module.ClosePrinter();
    module.FinalizePrintJob();
  };
  steps("before any job");
  RunJob(FlatPicture({0, 0, 0}), Path("done.prn"));
  steps("after the job was finalized");
  EXPECT_TRUE(ReadPrnStream(ReadBytes(Path("done.prn"))).ok());
}

TEST_F(PrintJobTest, MissingComponentRowsFail) {
  const Picture pic = FlatPicture({0, 0, 0}, 64, 1);
  module.SetDatatype(kItemOutputFile, Path("null.prn"));
  ASSERT_EQ(Prepare(pic), 0);
  const Bytes row(64, 0);
  const uint8_t* p = row.data();
  struct Case {
    const uint8_t *r1, *r2, *r3;
    int32_t length;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, p, p, 64}, {p, nullptr, p, 64}, {p, p, nullptr, 64}, {p, p, p, -1}})
    EXPECT_EQ(module.PrintRow(c.r1, c.r2, c.r3, -1, c.length, nullptr), 1);
  // The four-component mode needs its fourth row too.
  module.FinalizePrintJob();
  ASSERT_EQ(module.PreparePrintJob(64, 1, 64, "ink", kColourModeInk, 1), 0);
  EXPECT_EQ(module.PrintRow(p, p, p, -1, 64, nullptr), 1);
  EXPECT_EQ(module.PrintRow(p, p, p, -1, 64, p), 0);
  module.FinalizePrintJob();
}

TEST_F(PrintJobTest, UnfinishedJobLeavesNoFileUnderTheOutputName) {
  const Picture pic = SmoothPicture(64, 4);
  const std::string path = Path("unfinished.prn");
  struct Case {
    const char* name;
    bool previous;  // a good file of an earlier job lies there already
  };
  for (const Case& c : {Case{"no file before", false}, Case{"earlier file", true}}) {
    SCOPED_TRACE(c.name);
    Bytes before;
    if (c.previous) before = RunJob(pic, path);
    module.SetDatatype(kItemOutputFile, path);
    ASSERT_EQ(Prepare(pic), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    module.StartDoc("aborted");
    module.StartPage(1);
    EXPECT_EQ(Row(pic, 0), 0);
    // The host gives up: no end of document, no close.
    module.FinalizePrintJob();
    if (c.previous)
      EXPECT_EQ(ReadBytes(path), before);
    else
      EXPECT_FALSE(std::filesystem::exists(path));
    // Nothing is left behind in the folder either, under any name.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(env.root().path()))
      files += entry.is_regular_file();
    EXPECT_EQ(files, c.previous ? 1u : 0u);
  }
}

// A process killed in the middle of a job that prints to a file (as a crash or kill -9 would)
// leaves the earlier job's file under the output name, byte for byte.
TEST_F(PrintJobTest, AProcessKilledWhilePrintingLeavesTheEarlierFile) {
  const std::string path = Path("killed.prn");
  const Bytes before = RunJob(SmoothPicture(64, 4), path);
  ASSERT_FALSE(before.empty());
  const Picture pic = SmoothPicture(400, 100000);
  int progress[2];
  ASSERT_EQ(pipe(progress), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(progress[0]);
    module.SetDatatype(14, path);
    if (Prepare(pic) != 0 || module.OpenPrinter() != 0 || module.StartDoc("killed") != 0 ||
        module.StartPage(1) != 0)
      _exit(2);
    for (int32_t y = 0; y < pic.height; ++y) {
      if (Row(pic, y) != 0) _exit(3);
      if (write(progress[1], &y, sizeof y) != sizeof y) _exit(4);
    }
    _exit(5);
  }
  close(progress[1]);
  int32_t row = -1;
  while (row < 200 && read(progress[0], &row, sizeof row) == sizeof row) {
  }
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(progress[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the job ended by itself, status " << status;
  ASSERT_GE(row, 200);
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(PrintJobTest, OutputThatCannotBeOpenedShowsTheMessage) {
  const Picture pic = FlatPicture({0, 0, 0}, 32, 1);
  module.SetDatatype(kItemOutputFile, Path("no-such-folder/job.prn"));
  ASSERT_EQ(Prepare(pic), 0);
  shown.clear();
  EXPECT_EQ(module.OpenPrinter(), 1);
  // The document that cannot be started first shows the system's error number; then the
  // job says it cannot open the printer, with the system's text.
  ASSERT_FALSE(shown.empty());
  EXPECT_LE(shown.size(), 2u) << ::testing::PrintToString(shown);
  const std::string prefix = kCantOpenPrinter;
  const std::string& last = shown.back();
  EXPECT_EQ(last.substr(0, prefix.size()), "Cant Open Printer!\r\r");
  EXPECT_NE(last.find("no-such-folder"), std::string::npos) << last;
  module.FinalizePrintJob();
  EXPECT_FALSE(std::filesystem::exists(Path("no-such-folder")));
}

TEST_F(PrintJobTest, OutputThatCannotBeCompletedFailsTheClose) {
  const Picture pic = FlatPicture({0, 0, 0}, 32, 2);
  struct Case {
    const char* what;
    std::function<std::string()> output;  // the printer file's name, made ready
    std::function<void()> duringJob;      // what happens to it while the job prints
  };
  const std::string folder = Path("folder.prn");
  const std::string moved = Path("moved");
  const std::vector<Case> cases = {
      {"the name is an existing folder",
       [&] {
         std::filesystem::create_directory(folder);
         return folder;
       },
       [] {}},
      {"the folder went away during the job",
       [&] {
         std::filesystem::create_directory(Path("going"));
         return Path("going/job.prn");
       },
       [&] { std::filesystem::rename(Path("going"), moved); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string output = c.output();
    module.SetDatatype(kItemOutputFile, output);
    ASSERT_EQ(Prepare(pic), 0);
    ASSERT_EQ(module.OpenPrinter(), 0);
    ASSERT_EQ(module.StartDoc("job"), 0);
    module.StartPage(1);
    for (int y = 0; y < pic.height; ++y) ASSERT_EQ(Row(pic, y), 0);
    c.duringJob();
    module.EndPage();
    EXPECT_EQ(module.EndDoc(), 0);
    shown.clear();
    // The printer file takes its name only here, so only the close can tell the host.
    EXPECT_EQ(module.ClosePrinter(), 1);
    EXPECT_EQ(module.Status(), 1);
    EXPECT_EQ(module.JobSettings().StatusText.str(), "Print Error Detected!");
    ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind("Print Error Detected!\r\r", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(output), std::string::npos) << shown[0];
    module.FinalizePrintJob();
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  // A job that completes its file closes with 0 (RunJob checks it); closing without a job
  // has completed nothing.
  EXPECT_TRUE(ReadPrnStream(RunJob(pic, Path("fine.prn"))).ok());
  EXPECT_EQ(module.ClosePrinter(), 1);
}

TEST_F(PrintJobTest, NoProfileWarningOncePerJob) {
  const Picture pic = FlatPicture({0, 0, 0}, 32, 1);
  for (int job = 1; job <= 2; ++job) {
    SCOPED_TRACE(job);
    shown.clear();
    // The second job's tables come from the cache; the warning is shown all the same.
    RunJob(pic, Path("warn.prn"));
    EXPECT_EQ(shown, std::vector<std::string>{
                         "No Profile selected!\rYou will not obtain correct results."});
  }
}

}  // namespace
}  // namespace zezivo
