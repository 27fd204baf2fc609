// `zezivo colour --rgb R,G,B --profile P`: the inks of the colour's table node and the INSPECT
// listing it prints, against direct calls of the colour units on a profile whose compiled
// table, curves and UCR settings the test writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/colour_listing.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "profiles/uprofile_info.h"
#include "tests/support/profile_table_file.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The integers of `"name": [a, b, ...]` in a `--json` line; empty when the key is missing.
std::vector<int> JsonIntegers(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": \\[([-0-9, ]*)\\]"))) return {};
  std::vector<int> values;
  std::stringstream items(m[1].str());
  for (std::string item; std::getline(items, item, ',');) values.push_back(std::stoi(item));
  return values;
}

// The strings of `"Inspect": ["...", ...]`.
std::vector<std::string> JsonLines(const std::string& json) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex(R"re("Inspect": \[(.*)\])re"))) return {};
  std::vector<std::string> lines;
  const std::string items = m[1].str();
  const std::regex item(R"re("([^"]*)")re");
  for (auto it = std::sregex_iterator(items.begin(), items.end(), item);
       it != std::sregex_iterator(); ++it)
    lines.push_back((*it)[1].str());
  return lines;
}

template <typename Values>
std::vector<int> Ints(const Values& values, std::size_t count) {
  return std::vector<int>(values.begin(), values.begin() + count);
}

class ColourInspectTest : public ::testing::Test {
 protected:
  // Runs `zezivo colour` with `args` in `folder`; its exit code, standard output in `out`.
  int Colour(const std::string& args, std::string* out, const std::string& folder = ".") {
    const std::string stdoutFile = env.root().file("stdout.txt");
    const std::string command = "cd '" + folder + "' && '" + std::string(ZZ_BUILD_DIR) +
                                "/zezivo' colour " + args + " >'" + stdoutFile + "' 2>'" +
                                env.root().file("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    if (out) *out = ReadText(stdoutFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Stderr() const { return ReadText(env.root().file("stderr.txt")); }

  // A printer gamut of radius 30 about J = 50, inks that grow with the table position (black
  // with a, cyan with b, magenta with J) beside fixed yellow, ink 4 and ink 5, curves that
  // tell the inks apart, and the "Light" black generation with a low ink limit of its own.
  std::string WriteProfile(bool withTable) {
    GamutBoundary ball;
    ball.ResetGamut(ball.PrinterGamut, 30.0);
    for (TGamutSegment& s : ball.PrinterGamut.segments) s.Hits = 1;
    TGamutHeader header;
    header.BlackJ = 20.0f;
    header.Grid = &ball.PrinterGamut;
    const std::string path = env.host() + (withTable ? "ramp.icc" : "bare.icc");
    TBigIniFile ini(path);
    SaveGamutToIni(ini, header);
    WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
    const auto curve = [](int num, int den, int add) {
      std::string s;
      for (int v = 0; v <= 255; ++v) s += (v ? "," : "") + std::to_string(v * num / den + add);
      return s;
    };
    ini.WriteString("Curves", "Cyan", curve(1, 2, 100));
    ini.WriteString("Curves", "Orange", curve(1, 2, 0));
    ini.WriteString("Curves", "Green", curve(1, 3, 0));
    ini.WriteString("PrintedSettings", "UCR_X1", "0.6");
    ini.WriteString("PrintedSettings", "UCR_Y1", "0.5");
    ini.WriteString("PrintedSettings", "UCR_X2", "0.8");
    ini.WriteString("PrintedSettings", "UCR_Y2", "0.6");
    ini.WriteInteger("PrintedSettings", "UCR_MaxInk", 420);
    if (withTable) {
      ini.WriteString("Lookup Tables", "CIECAM97LUT", "ramp.LUT");
      test::WriteProfileTableFile(env.host() + "ramp.LUT", test::RampInks);
    }
    ini.UpdateFile();
    return path;
  }

  test::IsolatedEnvironment env;
};

TEST_F(ColourInspectTest, InksAndListingAreThoseOfTheUnitsOnTheProfile) {
  const std::string profile = WriteProfile(true);

  // The units as a job with this profile current has them.
  Ciecam97s cam;
  ColourConversions conv(cam);
  GamutBoundary boundary;
  boundary.BuildRgbGamut(conv);
  GamutTransform transform(boundary, &conv);
  transform.LoadProfileGamut(profile);
  transform.ActivateGma();
  TProfileTable table;
  ASSERT_TRUE(table.Load(env.host() + "ramp.LUT"));
  InkCurves curves;
  curves.LoadInkCurves(profile, 0.0);
  const TProfileSearchInfo made = ReadProfileSearchInfo(profile, kDefaultUcrSettings);
  curves.SetUcrSettings({made.UcrX1, made.UcrY1, made.UcrX2, made.UcrY2, made.UcrMaxInk, 0});
  InkCurves builtIn = curves;
  builtIn.SetUcrSettings(kDefaultUcrSettings);

  bool ucrMatters = false, limitMatters = false;
  for (const std::array<int, 3>& rgb : std::vector<std::array<int, 3>>{
           {128, 128, 128}, {90, 60, 40}, {255, 0, 0}, {20, 230, 60}, {0, 0, 0}, {200, 40, 10}}) {
    const std::string arg =
        std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," + std::to_string(rgb[2]);
    SCOPED_TRACE(arg);
    std::string json, text;
    ASSERT_EQ(Colour("--rgb " + arg + " --profile '" + profile + "' --json", &json), 0) << Stderr();

    TVector3 jab = conv.MonitorRgbToJab({double(rgb[0]), double(rgb[1]), double(rgb[2])});
    transform.MapColour(jab[0], jab[1], jab[2]);
    const TInkAmounts inks = table.TableLookup(jab[0], jab[1], jab[2]);
    EXPECT_EQ(JsonIntegers(json, "TableLookup"), Ints(inks, 6));
    int K = inks[0], C = inks[1], M = inks[2], Y = inks[3], ink4 = inks[4], ink5 = inks[5];
    curves.GenerateBlack(C, M, Y, K);
    EXPECT_EQ(JsonIntegers(json, "GenerateBlack"), (std::vector<int>{K, C, M, Y}));
    curves.LimitInk(C, M, Y, ink5, ink4, K);
    EXPECT_EQ(JsonIntegers(json, "LimitInk"), (std::vector<int>{K, C, M, Y, ink4, ink5}));
    std::array<uint8_t, kInkCount> planes{uint8_t(255 - K),
                                          uint8_t(255 - C),
                                          uint8_t(255 - M),
                                          uint8_t(255 - Y),
                                          uint8_t(255 - ink4),
                                          uint8_t(255 - ink5),
                                          255,
                                          255};
    curves.ApplyInkCurves(planes);
    EXPECT_EQ(JsonIntegers(json, "ApplyInkCurves"), Ints(planes, 8));

    // The listing, in both forms, is the one the editor shows for these units.
    const std::vector<std::string> listing =
        InspectListing(InspectColour(rgb[0], rgb[1], rgb[2], conv, transform, table, curves));
    EXPECT_EQ(JsonLines(json), listing);
    ASSERT_EQ(Colour("--rgb " + arg + " --profile '" + profile + "'", &text), 0) << Stderr();
    std::string block;
    for (const std::string& line : listing) block += line + "\n";
    EXPECT_TRUE(text.ends_with("\n\n" + block)) << text;

    // Whether these colours show the profile's UCR settings and limit at work.
    int bK = inks[0], bC = inks[1], bM = inks[2], bY = inks[3];
    builtIn.GenerateBlack(bC, bM, bY, bK);
    ucrMatters |= std::vector<int>{bK, bC, bM, bY} != JsonIntegers(json, "GenerateBlack");
    limitMatters |= JsonIntegers(json, "LimitInk")[1] != JsonIntegers(json, "GenerateBlack")[1];
  }
  EXPECT_TRUE(ucrMatters) << "no colour tells the profile's black generation from the default";
  EXPECT_TRUE(limitMatters) << "no colour reaches the profile's ink limit";

  // A name without a folder is the file in the current folder.
  std::string here, full;
  ASSERT_EQ(Colour("--rgb 90,60,40 --profile ramp.icc --json", &here, env.host()), 0) << Stderr();
  ASSERT_EQ(Colour("--rgb 90,60,40 --profile '" + profile + "' --json", &full), 0);
  EXPECT_EQ(here, full);
}

TEST_F(ColourInspectTest, ListingOnlyForWholeDisplayColoursAndZeroInksWithoutATable) {
  const std::string bare = WriteProfile(false);
  std::string json;
  ASSERT_EQ(Colour("--rgb 90,60,40 --profile '" + bare + "' --json", &json), 0) << Stderr();
  EXPECT_EQ(JsonIntegers(json, "TableLookup"), std::vector<int>(6, 0));
  EXPECT_EQ(JsonIntegers(json, "LimitInk"), std::vector<int>(6, 0));
  // No ink: each channel's curve at plane value 255.
  EXPECT_EQ(JsonIntegers(json, "ApplyInkCurves"),
            (std::vector<int>{255, 227, 255, 255, 127, 85, 255, 255}));
  ASSERT_EQ(JsonLines(json).size(), 12u);
  EXPECT_EQ(JsonLines(json)[5], "INK     : 0 , 0 , 0 , 0 , 0 , 0");

  // Other inputs, and display colours without a profile, have no table node to show.
  for (const std::string& args :
       {"--lab 50,10,10 --profile '" + bare + "'", "--jab 50,10,10 --profile '" + bare + "'",
        std::string("--rgb 90,60,40")}) {
    SCOPED_TRACE(args);
    std::string out, text;
    ASSERT_EQ(Colour(args + " --json", &out), 0) << Stderr();
    EXPECT_EQ(out.find("TableLookup"), std::string::npos) << out;
    EXPECT_EQ(out.find("Inspect"), std::string::npos) << out;
    ASSERT_EQ(Colour(args, &text), 0);
    EXPECT_EQ(text.find("INK"), std::string::npos) << text;
  }

  // The listing is of a swatch colour: a fractional one is refused rather than rounded.
  std::string out;
  EXPECT_NE(Colour("--rgb 90.5,60,40 --profile '" + bare + "' --json", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_NE(Stderr().find("--rgb with --profile wants whole R,G,B"), std::string::npos) << Stderr();
}

}  // namespace
}  // namespace zezivo
