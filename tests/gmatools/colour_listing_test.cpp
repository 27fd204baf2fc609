// INSPECT of the GMA editor: the exact text of its twelve lines, and the values a swatch colour
// gets through a profile whose colour table, curves and UCR settings the tests choose, so that
// every ink of every step is known.
#include "gmatools/colour_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"
#include "tests/support/profile_table_file.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

using Lines = std::vector<std::string>;
using NodeInks = std::function<TInkAmounts(int p, int q, int r)>;

TEST(InspectListingText, EachLineHasItsLabelSeparatorsAndDigits) {
  struct Case {
    const char* what;
    TInspectResult result;
    Lines expected;
  };
  TInspectResult mixed;
  mixed.Rgb = {255, 130, 3};
  mixed.Jab = {61.2345, -0.004, 12.3456};
  mixed.MappedJab = {-3.14159, 100.0, -45.678};
  mixed.TableCoords = {1.0, -0.0049, 0.25};
  mixed.Inks = {255, 7, 0, 128, 16, 1};
  mixed.BlackGenerated = {200, 7, 13, 128};
  mixed.Limited = {255, 10, 0, 171, 16, 1};
  mixed.Xyz = {0.123, 0.98765, 1.005};
  mixed.Lab = {99.999, -128.5051, 0.0};
  mixed.ColourValue = 229887;
  mixed.Planes = {0, 245, 255, 84, 239, 254, 7, 9};
  TInspectResult black;  // everything zero
  const std::vector<Case> cases = {
      {"mixed values",
       mixed,
       {"RGB  : 255 , 130 , 3", "RGB/4: 63 , 32 , 0", "JAB  : 61.23 , 0.00 , 12.35",
        "JAB<-: -3.14 , 100.00 , -45.68", "CXYZ : 1.00 , 0.00 , 0.25",
        "INK     : 255 , 7 , 0 , 128 , 16 , 1", "INK-BG: 200 , 7 , 13 , 128",
        "INK-LM: 255 , 10 , 0 , 171 , 16 , 1", "XYZ  : 0.12 , 0.99 , 1.00",
        "LAB  : 100.00 , -128.51 , 0.00", "FF,0A,00,AB,10,01,C,0,0,0,229887",
        "INK-RW: 0 , 245 , 255 , 84 , 239 , 254"}},
      {"all zero",
       black,
       {"RGB  : 0 , 0 , 0", "RGB/4: 0 , 0 , 0", "JAB  : 0.00 , 0.00 , 0.00",
        "JAB<-: 0.00 , 0.00 , 0.00", "CXYZ : 0.00 , 0.00 , 0.00", "INK     : 0 , 0 , 0 , 0 , 0 , 0",
        "INK-BG: 0 , 0 , 0 , 0", "INK-LM: 0 , 0 , 0 , 0 , 0 , 0", "XYZ  : 0.00 , 0.00 , 0.00",
        "LAB  : 0.00 , 0.00 , 0.00", "00,00,00,00,00,00,C,0,0,0,0",
        "INK-RW: 0 , 0 , 0 , 0 , 0 , 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InspectListing(c.result), c.expected);
  }
}

// Where loading a profile with its tables puts the compiled table, as the module wires it.
class TableStore : public TProfileTableStore {
 public:
  explicit TableStore(TProfileTable& table) : table_(table) {}
  void ClearProfileTable() override { table_.Clear(); }
  void LoadProfileTable(const std::string& fileName) override { table_.Load(fileName); }

 private:
  TProfileTable& table_;
};

// A curve text of 256 items.
std::string Curve(const std::function<int(int)>& f) {
  std::string s;
  for (int v = 0; v <= 255; ++v) s += (v ? "," : "") + std::to_string(f(v));
  return s;
}

class InspectColourTest : public ::testing::Test {
 protected:
  InspectColourTest() { gb.BuildRgbGamut(conv); }

  // A profile whose printer gamut is a ball of radius 25 about J = 50 (so saturated display
  // colours have to move), with curves that tell the inks apart — cyan v/2 + 100, orange v/2,
  // green v/3, the others the identity — and, when given, a compiled table of these node inks.
  std::string WriteProfile(const std::string& name, const NodeInks& inks) {
    GamutBoundary ball;
    ball.ResetGamut(ball.PrinterGamut, 25.0);
    for (TGamutSegment& s : ball.PrinterGamut.segments) s.Hits = 1;
    TGamutHeader header;
    header.BlackJ = 25.0f;
    header.Grid = &ball.PrinterGamut;
    TBigIniFile ini = TBigIniFile::FromText("");
    SaveGamutToIni(ini, header);
    WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
    ini.WriteString("Curves", "Cyan", Curve([](int v) { return v / 2 + 100; }));
    ini.WriteString("Curves", "Orange", Curve([](int v) { return v / 2; }));
    ini.WriteString("Curves", "Green", Curve([](int v) { return v / 3; }));
    if (inks) {
      ini.WriteString("Lookup Tables", "CIECAM97LUT", name + ".LUT");
      test::WriteProfileTableFile(env.host() + name + ".LUT", inks);
    }
    const std::string path = env.host() + name + ".icc";
    ini.SetFileName(path);
    ini.UpdateFile();
    return path;
  }

  // Loads the profile as a job does and sets the UCR settings.
  void Load(const std::string& path, const TUcrSettings& ucr) {
    info.LoadProfile(path, true, 0.0);
    inkCurves.SetUcrSettings(ucr);
  }

  TInspectResult Inspect(int R, int G, int B) {
    return InspectColour(R, G, B, conv, transform, table, inkCurves);
  }

  test::IsolatedEnvironment env;
  TRegistry registry{env.home() + "registry.db"};
  SystemPaths paths{registry, env.host()};
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  InkCurves inkCurves;
  TProfileTable table;
  TableStore store{table};
  ProfileInfo info{paths, transform, inkCurves, &store};
};

constexpr TUcrSettings kNone{1.0, 0.5, 1.0, 0.0, 1020, 0};
constexpr TUcrSettings kTotal{0.0, 0.5, 0.0, 1.0, 1020, 0};

// Tables of one ink set everywhere, so that every step's inks can be worked out by hand.
TEST_F(InspectColourTest, InksOfEveryStepFollowTheTableBlackGenerationLimitAndCurves) {
  struct Case {
    const char* what;
    TInkAmounts node;  // every node of the table
    TUcrSettings ucr;
    std::array<int, 4> blackGenerated;
    std::array<int, 6> limited;
    const char* hex;
    std::array<uint8_t, 6> planes;
  };
  const std::vector<Case> cases = {
      // No black, nothing to limit: only the cyan curve moves cyan's plane value 0 to 100;
      // no ink 4 / ink 5 shows the orange and green curves at 255.
      {"full cyan",
       {0, 255, 0, 0, 0, 0},
       kDefaultUcrSettings,
       {0, 255, 0, 0},
       {0, 255, 0, 0, 0, 0},
       "00,FF,00,00,00,00",
       {255, 100, 255, 255, 127, 85}},
      // Limit 1020 − 255 = 765 against a total of 1275: every ink but black to 153.
      {"every ink full",
       {255, 255, 255, 255, 255, 255},
       kNone,
       {255, 255, 255, 255},
       {255, 153, 153, 153, 153, 153},
       "FF,99,99,99,99,99",
       {0, 151, 102, 102, 51, 34}},
      // "Total" lays all the black onto the colour inks.
      {"black only, all of it moved",
       {255, 0, 0, 0, 0, 0},
       kTotal,
       {0, 255, 255, 255},
       {0, 255, 255, 255, 0, 0},
       "00,FF,FF,FF,00,00",
       {255, 100, 0, 0, 127, 85}},
      // Limit 400 − 100 = 300 against a total of 520; ink 4 and ink 5 keep their own places.
      {"six different inks over a low limit",
       {100, 200, 150, 50, 30, 90},
       TUcrSettings{1.0, 0.5, 1.0, 0.0, 400, 0},
       {100, 200, 150, 50},
       {100, 115, 86, 28, 17, 51},
       "64,73,56,1C,11,33",
       {155, 170, 169, 227, 119, 68}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        WriteProfile("p" + std::to_string(n++), [&](int, int, int) { return c.node; });
    Load(path, c.ucr);
    ASSERT_TRUE(table.Valid());
    for (const std::array<int, 3>& rgb : {std::array<int, 3>{0, 0, 0}, {250, 20, 140}}) {
      const TInspectResult r = Inspect(rgb[0], rgb[1], rgb[2]);
      EXPECT_EQ(r.Inks, c.node);
      EXPECT_EQ(r.BlackGenerated, c.blackGenerated);
      EXPECT_EQ(r.Limited, c.limited);
      EXPECT_EQ(std::vector<uint8_t>(r.Planes.begin(), r.Planes.begin() + 6),
                std::vector<uint8_t>(c.planes.begin(), c.planes.end()));
      // The two channels a six-ink node leaves unused carry no ink through the curves.
      EXPECT_EQ(r.Planes[6], 255);
      EXPECT_EQ(r.Planes[7], 255);

      const Lines lines = InspectListing(r);
      ASSERT_EQ(lines.size(), 12u);
      const auto six = [](const char* label, const auto& v) {
        std::string s = label;
        for (int i = 0; i < 6; ++i) s += (i ? " , " : "") + std::to_string(int(v[i]));
        return s;
      };
      EXPECT_EQ(lines[5], six("INK     : ", c.node));
      EXPECT_EQ(lines[7], six("INK-LM: ", c.limited));
      EXPECT_EQ(lines[10], std::string(c.hex) + ",C,0,0,0," +
                               std::to_string(rgb[0] + 256 * rgb[1] + 65536 * rgb[2]));
      EXPECT_EQ(lines[11], six("INK-RW: ", c.planes));
    }
  }
}

// A table whose inks grow with the grid position — black 3 per step of a, cyan 3 per step of
// b, magenta 3 per step of J — tells where the table was read: at the mapped colour.
TEST_F(InspectColourTest, TableIsReadAtTheMappedColoursCoordinates) {
  Load(WriteProfile("ramp",
                    [](int p, int q, int r) {
                      return TInkAmounts{
                          uint8_t(3 * p), uint8_t(3 * q), uint8_t(3 * r), 60, 200, 10};
                    }),
       kNone);
  ASSERT_TRUE(table.Valid());
  const auto clamp1 = [](double x) { return std::clamp(x, -1.0, 1.0); };
  const std::vector<std::array<int, 3>> colours = {{255, 0, 0},     {0, 0, 255},     {20, 230, 60},
                                                   {128, 128, 128}, {255, 255, 255}, {0, 0, 0}};
  for (const auto& [R, G, B] : colours) {
    SCOPED_TRACE(std::to_string(R) + "," + std::to_string(G) + "," + std::to_string(B));
    const TInspectResult r = Inspect(R, G, B);
    EXPECT_EQ(r.Jab, conv.MonitorRgbToJab({double(R), double(G), double(B)}));
    TVector3 mapped = r.Jab;
    transform.MapColour(mapped[0], mapped[1], mapped[2]);
    EXPECT_EQ(r.MappedJab, mapped);
    const TVector3 uvw = {clamp1(mapped[1] / 180), clamp1(mapped[2] / 180),
                          clamp1((mapped[0] - 50) / 50)};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.TableCoords[i], uvw[i], 1e-12) << i;
    const auto ramp = [](double x) { return int(std::nearbyint(3 * (32 * x + 32))); };
    EXPECT_EQ(r.Inks[0], ramp(uvw[0]));
    EXPECT_EQ(r.Inks[1], ramp(uvw[1]));
    EXPECT_EQ(r.Inks[2], ramp(uvw[2]));
    // No black generation with "None" and no limit reached: the inks stay as read.
    EXPECT_EQ(r.BlackGenerated, (std::array<int, 4>{r.Inks[0], r.Inks[1], r.Inks[2], 60}));
    EXPECT_EQ(r.Limited, (std::array<int, 6>{r.Inks[0], r.Inks[1], r.Inks[2], 60, 200, 10}));
    // The XYZ line is the printer-side colour at those coordinates: inside the table's range
    // it leads back to the mapped colour, and the LAB line is that colour's CIELAB.
    const TVector3 back = cam.XyzToJab(kCamLab, r.Xyz);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], mapped[i], 1e-6) << i;
    const TVector3 lab = conv.JabToLab(mapped);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.Lab[i], lab[i], 1e-9) << i;
  }
  // Saturated red has to move into the small gamut, and the table shows where it went.
  const TInspectResult red = Inspect(255, 0, 0);
  EXPECT_GT(std::hypot(red.Jab[1] - red.MappedJab[1], red.Jab[2] - red.MappedJab[2]), 10.0);
  EXPECT_NE(red.Inks[0],
            int(std::nearbyint(3 * (32 * std::clamp(red.Jab[1] / 180, -1.0, 1.0) + 32))));
}

TEST_F(InspectColourTest, WithoutATableEveryInkIsZeroAndTheSwatchIsHeldInRange) {
  Load(WriteProfile("notable", nullptr), kDefaultUcrSettings);
  ASSERT_FALSE(table.Valid());
  const TInspectResult r = Inspect(300, -5, 128);
  EXPECT_EQ(r.Rgb, (std::array<int, 3>{255, 0, 128}));
  EXPECT_EQ(r.ColourValue, 255u + 128u * 65536u);
  EXPECT_EQ(r.Jab, conv.MonitorRgbToJab({255, 0, 128}));
  EXPECT_EQ(r.Inks, TInkAmounts{});
  EXPECT_EQ(r.Limited, (std::array<int, 6>{}));
  // No ink anywhere: the curves at plane value 255.
  EXPECT_EQ(std::vector<uint8_t>(r.Planes.begin(), r.Planes.begin() + 6),
            (std::vector<uint8_t>{255, 227, 255, 255, 127, 85}));
  const Lines lines = InspectListing(r);
  EXPECT_EQ(lines[0], "RGB  : 255 , 0 , 128");
  EXPECT_EQ(lines[1], "RGB/4: 63 , 0 , 32");
  EXPECT_EQ(lines[10], "00,00,00,00,00,00,C,0,0,0,8388863");
}

}  // namespace
}  // namespace zezivo
