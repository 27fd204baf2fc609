// `zezivo samples` and `zezivo chart` from the command line: real printer files made through
// the module, checked with `zezivo inspect` (their size, and their dots where the layout puts
// the thumbnails, titles and patches), the sheet saved for looking at, the spot colour list,
// the same bytes for the same input, and the refused command lines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/profile_table.h"
#include "color/ulut.h"
#include "color/usegment.h"
#include "platform/fs/fs.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A number after "key": in the inspect report.
double JsonNumber(const std::string& json, const std::string& key) {
  const std::size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return std::stod(json.substr(at + key.size() + 3));
}

// Whether a rectangle of a picture holds ink (a pixel clearly darker than the paper).
bool Inked(const TBitmap& b, double x1, double y1, double x2, double y2) {
  for (int y = int(y1); y < int(y2) && y < b.Height(); ++y)
    for (int x = int(x1); x < int(x2) && x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      if (RedOf(c) + GreenOf(c) + BlueOf(c) < 600) return true;
    }
  return false;
}

class SamplesCommandTest : public ::testing::Test {
 protected:
  SamplesCommandTest() {
    setenv("SOURCE_DATE_EPOCH", "1798192800", 1);
    WriteProfile();
    // A 40 × 30 picture of strong colours.
    TBitmap picture(40, 30, pf24bit);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, ColorFromRGB(6 * x, 255 - 8 * y, 90));
    SavePngFile(picture, Path("photo.png"));
  }
  ~SamplesCommandTest() override { unsetenv("SOURCE_DATE_EPOCH"); }

  // A profile whose gamut is a ball about J = 50 with three described GMA records.
  void WriteProfile() {
    GamutBoundary ball;
    ball.ResetGamut(ball.PrinterGamut, 40);
    for (auto& seg : ball.PrinterGamut.segments) seg.Hits = 1;
    TGamutHeader header;
    header.BlackJ = 10.0f;
    header.Grid = &ball.PrinterGamut;
    TBigIniFile ini = TBigIniFile::FromText("");
    ini.WriteString("Search Info", "Profile_Catagory", "CLR");
    ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
    ini.WriteString("Search Info", "INK_Set", "CMYK");
    ini.WriteString("Search Info", "Output_Catagory", "NORMAL");
    ini.WriteInteger("PrintedSettings", "XResolution", 720);
    ini.WriteString("Lookup Tables", "CIECAM97LUT", "ball.LUT");
    SaveGamutToIni(ini, header);
    const char* names[] = {"Default", "Vivid", "Soft"};
    for (int n = 0; n < 3; ++n) {
      TGmaRecord r = DefaultGmaRecord();
      r.Desc.assign(names[n]);
      r.Saturation = 0.3 + 0.2 * n;
      WriteGmaRecord(r, "GMA_" + std::to_string(n), ini);
    }
    ini.SetFileName(Path("ball.icc"));
    ini.UpdateFile();
    // Its colour table inks what is darker than J 87.5, more the darker, and leaves the paper.
    std::vector<uint8_t> bytes(kProfileTableFileSize, 0);
    const int32_t format = kProfileTableFormat;
    std::memcpy(bytes.data(), &format, 4);
    for (std::size_t n = 0; n < std::size_t(kLutTableSize); ++n) {
      const int j = static_cast<int>(n % kTableNodes);
      const uint8_t amount = static_cast<uint8_t>(std::max(0, 56 - j) * 4);
      for (std::size_t c = 0; c < 4; ++c)
        bytes[kProfileTableHeaderSize + n * kProfileTableNodeSize + c] = amount;
    }
    WriteFileAtomic(Path("ball.LUT"),
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  int Zezivo(const std::string& args, std::string* out = nullptr) {
    const std::string command = "QUILLMONT_HOME='" + env.home() + "' QUILLMONT_HOST_DIR='" +
                                env.host() + "' '" + ZZ_BUILD_DIR + "/zezivo' " + args + " >'" +
                                Path("stdout.txt") + "' 2>'" + Path("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    if (out) *out = ReadText(Path("stdout.txt"));
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Stderr() const { return ReadText(Path("stderr.txt")); }
  std::string Path(const std::string& name) const { return env.root().file(name); }

  test::IsolatedEnvironment env;
};

TEST_F(SamplesCommandTest, SampleSheetIsAPrinterFileWithTheTilesWhereTheLayoutPutsThem) {
  ASSERT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") + "' -o '" +
                   Path("s.prn") + "' --sheet '" + Path("s.png") + "'"),
            0)
      << Stderr();
  // Three small tiles of a 40 × 30 preview: 240 × 70 each, 120 apart, below the title row:
  // a 960 × 110 sheet at 240 dpi, three printer rows per sheet row at 720 dpi.
  const TBitmap sheet = LoadImageFile(Path("s.png"));
  ASSERT_EQ(sheet.Width(), 960);
  ASSERT_EQ(sheet.Height(), 110);
  std::string json;
  ASSERT_EQ(
      Zezivo("inspect '" + Path("s.prn") + "' --json --png '" + Path("dots.png") + "'", &json), 0)
      << Stderr();
  EXPECT_NE(json.find("\"valid\": true"), std::string::npos) << json;
  EXPECT_EQ(JsonNumber(json, "rows"), 330);
  EXPECT_NEAR(JsonNumber(json, "length_mm"), 110 * 25.4 / 240, 0.06);

  // The dots: the title at the top left, each thumbnail centred in its tile with its caption
  // below, paper in the gaps.
  const TBitmap dots = LoadImageFile(Path("dots.png"));
  const double s = dots.Height() / 110.0;  // picture pixels per sheet pixel
  EXPECT_TRUE(Inked(dots, 5 * s, 0, 150 * s, 28 * s));
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double x = k * 360;
    EXPECT_TRUE(Inked(dots, (x + 100) * s + 1, 40 * s + 1, (x + 140) * s - 1, 70 * s - 1));
    EXPECT_FALSE(Inked(dots, (x + 141) * s + 1, 40 * s + 1, (x + 240) * s - 1, 70 * s - 1));
    EXPECT_TRUE(Inked(dots, x * s, 70 * s, (x + 120) * s, 110 * s));
    if (k < 2) {
      EXPECT_FALSE(Inked(dots, (x + 240) * s + 1, 0, (x + 360) * s - 1, dots.Height()));
    }
  }
  // The thumbnails differ: each tile shows its own record.
  EXPECT_NE(sheet.Pixel(110, 50), sheet.Pixel(360 + 110, 50));
}

TEST_F(SamplesCommandTest, SameInputGivesTheSameBytes) {
  const std::string args = "samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                           "' --tile medium --header '" + Path("photo.png") + "' -o ";
  ASSERT_EQ(Zezivo(args + "'" + Path("a.prn") + "'"), 0) << Stderr();
  ASSERT_EQ(Zezivo(args + "'" + Path("b.prn") + "'"), 0) << Stderr();
  EXPECT_EQ(ReadText(Path("a.prn")), ReadText(Path("b.prn")));
  std::string json;
  ASSERT_EQ(Zezivo("inspect '" + Path("a.prn") + "' --json", &json), 0);
  // Medium tiles with a header: h = 30 + 40 + 120 at 120 dpi.
  EXPECT_EQ(JsonNumber(json, "rows"), (40 + 190) * 6);
}

TEST_F(SamplesCommandTest, GmwFileChoosesTheVariants) {
  TBigIniFile gmw = TBigIniFile::FromText("[GMA WINDOWS]\r\nPROFILENAME=ball.icc\r\nCOUNT=2\r\n");
  for (int n = 0; n < 2; ++n) {
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign(n == 0 ? "Mine" : "Theirs");
    WriteGmaRecord(r, "GMW_" + std::to_string(n), gmw);
  }
  gmw.SetFileName(Path("GMW0001.GMW"));
  gmw.UpdateFile();
  ASSERT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                   "' --gmw '" + Path("GMW0001.GMW") + "' --sheet '" + Path("g.png") + "'"),
            0)
      << Stderr();
  EXPECT_EQ(LoadImageFile(Path("g.png")).Width(), 600);
}

TEST_F(SamplesCommandTest, ChartIsAPrinterFileAndItsSpotColourList) {
  ASSERT_EQ(Zezivo("chart --profile '" + Path("ball.icc") + "' --anchor Cyan --list -o '" +
                   Path("c.prn") + "'"),
            0)
      << Stderr();
  std::string json;
  ASSERT_EQ(Zezivo("inspect '" + Path("c.prn") + "' --json --png '" + Path("c.png") + "'", &json),
            0);
  EXPECT_EQ(JsonNumber(json, "rows"), 1035 * 720 / 100);
  const std::string list = env.host() + "Profiles/ColorCharts/ball_Cyan_(198).ini";
  const std::string text = ReadText(list);
  std::istringstream lines(text);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) ++count;
  EXPECT_EQ(count, 323);
  EXPECT_EQ(text.rfind("[ColorChart Info]\r\nChartName=ball_Cyan_(198)\r\n[Colors]\r\nA1=", 0), 0u);
  // Patches on the 47-pixel grid of the 810-pixel chart, inked where the table inks them.
  const TBitmap dots = LoadImageFile(Path("c.png"));
  const double s = dots.Height() / 1035.0;
  for (const auto& [r, i] : {std::pair{0, 0}, {12, 15}, {10, 7}}) {
    SCOPED_TRACE(r * 16 + i);
    const double x = 47 + 47 * i, y = 94 + 47 * r;
    EXPECT_TRUE(Inked(dots, x * s + 2, y * s + 2, (x + 41) * s - 2, (y + 41) * s - 2));
  }
}

TEST_F(SamplesCommandTest, RefusedCommandLinesAndInputs) {
  struct Case {
    const char* what;
    std::string args;
    int rc;
  } cases[] = {
      {"no image", "samples --profile '" + Path("ball.icc") + "' -o x.prn", 2},
      {"no destination", "samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") + "'",
       2},
      {"bad tile",
       "samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") + "' --tile huge -o '" +
           Path("x.prn") + "'",
       2},
      {"no hue", "chart --profile '" + Path("ball.icc") + "' --list", 2},
      {"unknown anchor", "chart --profile '" + Path("ball.icc") + "' --anchor Teal --list", 2},
      {"name leaving the folder",
       "chart --profile '" + Path("ball.icc") + "' --hue 10 --name ../../escape --list", 2},
      {"missing profile", "chart --profile '" + Path("none.icc") + "' --hue 10 --list", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Zezivo(c.args), c.rc) << Stderr();
  }
  EXPECT_FALSE(std::filesystem::exists(env.root().path() / "escape.ini"));
  EXPECT_FALSE(std::filesystem::exists(env.host() + "Profiles/ColorCharts"));
}

TEST_F(SamplesCommandTest, WizardAndChartDialogPlayTheWindowSteps) {
  // The wizard walked to its last page with medium tiles and printed; its variants are saved
  // as the host folder's first sample file.
  ASSERT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                   "' --wizard --tab 'tile size' --click 'medium tiles (2 inch)' --tab finished "
                   "--answer ok --click print -o '" +
                   Path("w.prn") + "'"),
            0)
      << Stderr();
  std::string json;
  ASSERT_EQ(Zezivo("inspect '" + Path("w.prn") + "' --json", &json), 0);
  EXPECT_EQ(JsonNumber(json, "rows"), 110 * 6);  // 120 dpi
  const TBigIniFile gmw(env.host() + "GMW0001.GMW");
  EXPECT_EQ(gmw.ReadInteger("GMA WINDOWS", "COUNT", 0), 3);
  EXPECT_EQ(gmw.ReadString("GMW_1", "DESC", ""), "Vivid");
  // A header picture given on the command line reaches the wizard: every tile grows by its
  // 120 pixels.
  ASSERT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                   "' --header '" + Path("photo.png") +
                   "' --wizard --tab 'tile size' --click 'medium tiles (2 inch)' --tab finished "
                   "--answer ok --click print -o '" +
                   Path("h.prn") + "'"),
            0)
      << Stderr();
  ASSERT_EQ(Zezivo("inspect '" + Path("h.prn") + "' --json", &json), 0);
  EXPECT_EQ(JsonNumber(json, "rows"), (110 + 120) * 6);
  // Cancelled: nothing printed, nothing saved.
  EXPECT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                   "' --wizard --click cancel -o '" + Path("c.prn") + "'"),
            1);
  EXPECT_FALSE(FileExists(Path("c.prn")));
  EXPECT_FALSE(FileExists(env.host() + "GMW0003.GMW"));
  // A control the wizard does not have is a wrong command line.
  EXPECT_EQ(Zezivo("samples '" + Path("photo.png") + "' --profile '" + Path("ball.icc") +
                   "' --wizard --click nonsense"),
            2);
  EXPECT_NE(Stderr().find("nonsense"), std::string::npos);

  // The chart dialog: named, printed and saved through its questions.
  ASSERT_EQ(Zezivo("chart --profile '" + Path("ball.icc") +
                   "' --dialog --anchor Jade --answer 'jade one' --answer no --answer yes "
                   "--click print"),
            0)
      << Stderr();
  EXPECT_EQ(ReadText(env.host() + "Profiles/ColorCharts/jade one.ini").substr(0, 39),
            "[ColorChart Info]\r\nChartName=jade one\r\n");
}

}  // namespace
}  // namespace zezivo
