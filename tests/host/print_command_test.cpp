// `zezivo print` of picture files written by the test (RGB PNG, CIELAB TIFF, CMYK TIFF),
// checked with `zezivo inspect --json`; printing twice gives the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"
#include "tests/platform/graphics/image_writers.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A TIFF of `samples` bytes per pixel, 72 dpi, filled by `pixel`.
void WriteTiff(const std::string& path, int width, int height, uint16_t photometric,
               uint16_t samples, uint16_t sampleFormat,
               const std::function<void(int x, int y, uint8_t* px)>& pixel) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, sampleFormat);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 72.0);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  Bytes row(static_cast<std::size_t>(width) * samples);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixel(x, y, &row[static_cast<std::size_t>(x) * samples]);
    ASSERT_EQ(TIFFWriteScanline(t, row.data(), y, 0), 1);
  }
  TIFFClose(t);
}

class PrintCommandTest : public ::testing::Test {
 protected:
  // Runs the host with `args` (and ZEZIVO_THREADS when `threads` is given); its exit code,
  // standard output in `out`.
  int Zezivo(const std::string& args, std::string* out = nullptr, const char* threads = nullptr) {
    const std::string stdoutFile = env.root().file("stdout.txt");
    const std::string command = std::string(threads ? "ZEZIVO_THREADS=" : "") +
                                (threads ? threads : "") + " '" + ZZ_BUILD_DIR + "/zezivo' " +
                                args + " >'" + stdoutFile + "' 2>'" +
                                env.root().file("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    if (out) *out = ReadText(stdoutFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Stderr() const { return ReadText(env.root().file("stderr.txt")); }
  std::string Path(const std::string& name) const { return env.root().file(name); }

  test::IsolatedEnvironment env;
};

TEST_F(PrintCommandTest, PicturesPrintToValidRepeatableFiles) {
  const int w = 48, h = 20;
  // RGB: a colour ramp.
  TBitmap rgb(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = rgb.ScanLine(y) + x * 3;
      p[0] = static_cast<uint8_t>(x * 255 / (w - 1));  // blue
      p[1] = static_cast<uint8_t>(y * 255 / (h - 1));  // green
      p[2] = static_cast<uint8_t>(255 - p[0]);         // red
    }
  SavePngFile(rgb, Path("ramp.png"), 72);
  // CIELAB: lightness across, a* and b* (signed) down.
  WriteTiff(Path("lab.tif"), w, h, PHOTOMETRIC_CIELAB, 3, SAMPLEFORMAT_INT,
            [&](int x, int y, uint8_t* p) {
              p[0] = static_cast<uint8_t>(40 + x * 200 / (w - 1));
              p[1] = static_cast<uint8_t>(static_cast<int8_t>(y * 4 - 40));
              p[2] = static_cast<uint8_t>(static_cast<int8_t>(40 - y * 4));
            });
  // CMYK: each ink in its own band.
  WriteTiff(Path("cmyk.tif"), w, h, PHOTOMETRIC_SEPARATED, 4, SAMPLEFORMAT_UINT,
            [&](int x, int, uint8_t* p) {
              for (int c = 0; c < 4; ++c) p[c] = x / 12 == c ? 255 : 0;
            });

  struct Case {
    const char* picture;
    std::vector<std::string> colours;  // printer colour numbers that must carry dots
  };
  const std::vector<Case> cases = {
      {"ramp.png", {}},
      {"lab.tif", {}},
      {"cmyk.tif", {"\"colour\": 0", "\"colour\": 1", "\"colour\": 2", "\"colour\": 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const std::string image = "'" + Path(c.picture) + "'";
    ASSERT_EQ(Zezivo("print " + image + " -o '" + Path("a.prn") + "' --noise 0"), 0) << Stderr();
    ASSERT_EQ(Zezivo("print " + image + " -o '" + Path("b.prn") + "' --noise 0"), 0) << Stderr();
    const std::string a = ReadText(Path("a.prn"));
    EXPECT_GT(a.size(), 100u);
    EXPECT_TRUE(a == ReadText(Path("b.prn"))) << "two prints of the same picture differ";
    std::string json;
    ASSERT_EQ(Zezivo("inspect '" + Path("a.prn") + "' --json", &json), 0) << json << Stderr();
    EXPECT_NE(json.find("\"valid\": true"), std::string::npos) << json;
    // 20 rows at 72 dpi become 200 printer rows at 720 dpi.
    EXPECT_NE(json.find("\"rows\": 200,"), std::string::npos) << json;
    // ... and print 200 / 720 inch long.
    EXPECT_NE(json.find("\"length_mm\": 7.1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"issues\": [\n  ]"), std::string::npos) << json;
    for (const std::string& colour : c.colours)
      EXPECT_NE(json.find(colour), std::string::npos) << colour << "\n" << json;
  }
}

TEST_F(PrintCommandTest, MissingPictureFailsWithAMessage) {
  EXPECT_NE(Zezivo("print '" + Path("none.png") + "' -o '" + Path("x.prn") + "'"), 0);
  EXPECT_FALSE(Stderr().empty());
  EXPECT_FALSE(std::filesystem::exists(Path("x.prn")));
}

// The module refuses an ink set without planes at preparation; the host already refuses it
// with the values the printer has.
TEST_F(PrintCommandTest, InkSetWithoutPlanesIsRefusedWithTheValidValues) {
  EXPECT_EQ(Zezivo("print -o '" + Path("ink.prn") + "' --ink-set 7 --no-gui"), 2);
  EXPECT_NE(Stderr().find("--ink-set: '7' is not one of 0, 1, 2, 3, 4 or 5"), std::string::npos)
      << Stderr();
  EXPECT_FALSE(std::filesystem::exists(Path("ink.prn")));
}

// An output that names an existing folder could never take the printer file's name (the
// module's close would fail); the host refuses it before the job with the reason.
TEST_F(PrintCommandTest, PrinterFileThatIsAFolderIsRefusedWithTheReason) {
  const std::string folder = Path("out.prn");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(Zezivo("print -o '" + folder + "' --no-gui"), 1);
  const std::string err = Stderr();
  EXPECT_EQ(err.find("printed"), std::string::npos) << err;
  EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A small JPEG declaring 65 500 x 65 500 pixels once drove `preview` to 24 GB: it is refused
// with the size and the limit before the picture is allocated.
TEST_F(PrintCommandTest, PreviewOfAPictureBeyondTheMemoryBudgetFailsWithTheLimit) {
  const std::string jpg = Path("huge.jpg");
  ASSERT_TRUE(test::WriteJpeg(jpg, 16, 16, 3, [](int x, int y, int s) {
    return static_cast<uint8_t>(x * 9 + y * 5 + s * 60);
  }));
  std::string bytes = ReadText(jpg);
  const std::size_t sof = bytes.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  for (std::size_t at : {sof + 5, sof + 7}) {
    bytes[at] = static_cast<char>(0xFF);
    bytes[at + 1] = static_cast<char>(0xDC);
  }
  std::ofstream(jpg, std::ios::binary | std::ios::trunc) << bytes;
  EXPECT_EQ(Zezivo("preview '" + jpg + "' -o '" + Path("p.png") + "' --no-gui"), 1);
  EXPECT_NE(Stderr().find("a picture of 65500 x 65500 needs 12275 MB, more than the 1024 MB"),
            std::string::npos)
      << Stderr();
  EXPECT_FALSE(std::filesystem::exists(Path("p.png")));
}

// The demo's job (the built-in test picture on the default settings) on 1, 2 and 16 row
// threads: the same printer file.
TEST_F(PrintCommandTest, TestPictureGivesTheSameFileForEveryThreadCount) {
  std::string first;
  for (const char* threads : {"1", "2", "16"}) {
    SCOPED_TRACE(threads);
    const std::string file = Path(std::string("t") + threads + ".prn");
    ASSERT_EQ(Zezivo(std::string("print -o '") + file + "'", nullptr, threads), 0) << Stderr();
    const std::string bytes = ReadText(file);
    EXPECT_GT(bytes.size(), 100000u);
    if (first.empty())
      first = bytes;
    else
      EXPECT_TRUE(bytes == first) << "the printer files differ";
  }
}

// A print killed while its row threads work leaves no printer file behind.
TEST_F(PrintCommandTest, KilledPrintLeavesNoPrinterFile) {
  const std::string file = Path("killed.prn");
  const std::string err = Path("killed.err");
  // The test picture at 45 dpi: sixteen times enlarged, long enough to be killed mid-way.
  const std::string host = std::string(ZZ_BUILD_DIR) + "/zezivo";
  std::vector<std::string> args = {host, "print",       "-o",       file, "--dpi",
                                   "45", "--force-dpi", "--dither", "0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv("ZEZIVO_THREADS", "4", 1);
  // The status line as it changes (a log file gets a line only every few seconds).
  setenv("QUILLMONT_PROGRESS", "line", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), ::environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  unsetenv("ZEZIVO_THREADS");
  unsetenv("QUILLMONT_PROGRESS");
  // Killed once the rows have begun.
  bool printing = false;
  for (int i = 0; i < 600 && !printing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    printing = ReadText(err).find("Printing...") != std::string::npos;
  }
  EXPECT_TRUE(printing) << ReadText(err);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the print ended before it was killed";
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace zezivo
