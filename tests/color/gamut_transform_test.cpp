/*
 * Pins down how colours are mapped from a source gamut to a printer gamut, from the stored
 * parameter record through to the mapped Jab value. The record is checked first as raw bytes and
 * as INI text, then its hue parameters, then the pre-mapping of lightness and chroma, then the
 * compression. Spherical gamuts make the expected distances computable by hand, while a display
 * and printer pair built from one colour model checks general properties over many colours.
 * Source, printer and mapped source grids live in a GamutBoundary that the GamutTransform works
 * on. Where pre-mapping matters, PrepareMapping has to run after a change to the record or to
 * LcMapEnabled and before colours are mapped.
 */
#include "color/gamut_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "platform/core/errors.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
// The sphere around J 50 is divided into 21 hue sectors over the full circle and 21 elevation
// bands over half a circle, so a sector spans about 17.14 degrees and a band about 8.57.
constexpr double kSector = 2 * kPi / 21;
constexpr double kBand = kPi / 21;

double CentreHue(int s) {
  return (s + 0.5) * kSector;
}
// Elevation runs from -pi/2 to pi/2. Band 10 is the middle one: 10.5 * pi / 21 - pi / 2 = 0, so
// its centre lies level with J 50, which several tests below rely on.
double CentreElevation(int t) {
  return (t + 0.5) * kBand - kPi / 2;
}

// Giving all anchors the same value makes the interpolated parameter independent of hue, so a test
// can expect one number whatever hue its colour has.
void SetAll(TGmaRecord& r, int k, double v) {
  for (auto& anchor : r.Anchors) anchor.HueParams[k] = v;
}

void MakeSphere(GamutBoundary& gb, TGamutGrid& grid, double R) {
  gb.ResetGamut(grid, R);
  for (auto& seg : grid.segments) seg.Hits = 1;
}

// Copies the bytes out instead of casting the pointer, so that neither alignment nor aliasing
// rules matter at an arbitrary offset. The caller must keep offset + sizeof(T) within the record.
template <typename T>
T Read(const TGmaRecord& r, std::size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&r) + offset, sizeof v);
  return v;
}

// ---- The record ----------------------------------------------------------------------------

TEST(GmaRecord, BytesLieAtTheirFixedOffsets) {
  TGmaRecord r = DefaultGmaRecord();
  r.RenderingIntent = 3;
  r.Method = 1;
  r.Reserved = 7.5;
  r.Disabled = 1;
  r.Anchors[5].HueParams[9] = -0.25;
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  // The description is a length byte followed by its characters. With room for 40 characters it
  // fills bytes 0 to 40, three bytes of padding follow, and the first integer starts at 44.
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 1), 8), "UNTITLED");
  EXPECT_EQ(Read<int32_t>(r, 44), 3);
  EXPECT_EQ(Read<int32_t>(r, 48), 1);
  // Stored order is Reserved, Clipping, Contrast, Saturation, Brightness, Gamma: six doubles from
  // 56 to 103. The anchors then start at 104, and twelve of 120 bytes each end at 1544, where
  // Disabled lies.
  const double globals[] = {7.5, 0.85, 0.44, 0.5, 0.5, 0.38};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Read<double>(r, 56 + 8 * i), globals[i]) << i;
  // Anchor 3 ("Yellow", 255,255,0 -> 0x00BBGGRR) at 104 + 3 * 120.
  const std::size_t yellow = 104 + 3 * 120;
  EXPECT_DOUBLE_EQ(Read<double>(r, yellow), 102.64 * kDeg);
  EXPECT_EQ(Read<uint32_t>(r, yellow + 8), 0x0000FFFFu);
  EXPECT_EQ(bytes[yellow + 12], 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + yellow + 13), 6), "Yellow");
  // Inside an anchor the hue is at 0, the colour at 8, the name at 12 and the ten parameters at
  // 40, so parameter 9 of anchor 5 is at 104 + 600 + 40 + 72 = 816.
  EXPECT_EQ(Read<double>(r, 104 + 5 * 120 + 40 + 9 * 8), -0.25);
  EXPECT_EQ(Read<uint32_t>(r, 104 + 9 * 120 + 8), 0x00FF0000u);  // "Blue"
  EXPECT_EQ(bytes[1544], 1);
  // Padding is zero, so the 1552 bytes of equal records are equal (the table cache hashes
  // them).
  for (std::size_t off : {41u, 42u, 43u, 52u, 53u, 54u, 55u, 1545u, 1551u}) {
    EXPECT_EQ(bytes[off], 0) << off;
  }
}

TEST(GmaRecord, ResetGivesTheDefaultsAndKeepsReservedAndDisabled) {
  TGmaRecord r;
  // Filling the record with a junk pattern makes a field that the reset forgets show up. Reserved
  // and Disabled get known values afterwards, because InitGmaRecord must leave those two alone.
  std::memset(&r, 0xAB, sizeof r);
  r.Reserved = 3.25;
  r.Disabled = 1;
  InitGmaRecord(r);
  EXPECT_EQ(r.Desc.str(), "UNTITLED");
  EXPECT_EQ(r.RenderingIntent, 0);
  EXPECT_EQ(r.Method, 0);
  EXPECT_EQ(r.Reserved, 3.25);
  EXPECT_EQ(r.Disabled, 1);
  EXPECT_EQ(r.Clipping, 0.85);
  EXPECT_EQ(r.Contrast, 0.44);
  EXPECT_EQ(r.Saturation, 0.5);
  EXPECT_EQ(r.Brightness, 0.5);
  EXPECT_EQ(r.Gamma, 0.38);
  const char* names[] = {"Maroon", "Red",  "Orange", "Yellow", "Lime",   "Green",
                         "Jade",   "Cyan", "Aqua",   "Blue",   "Purple", "Magenta"};
  const double hues[] = {6.97,   27.1,   47.78,  102.64, 136.7,  147.19,
                         160.76, 197.87, 244.56, 263.37, 295.47, 336.81};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(r.Anchors[k].name.str(), names[k]);
    EXPECT_DOUBLE_EQ(r.Anchors[k].hue, hues[k] * kDeg);
    for (double p : r.Anchors[k].HueParams) EXPECT_EQ(p, 0.0);
    // Hues have to rise strictly from anchor to anchor. The one interval that wraps, from 336.81
    // back to 6.97 degrees, is covered by the ring interpolation test.
    if (k > 0) {
      EXPECT_LT(r.Anchors[k - 1].hue, r.Anchors[k].hue);
    }
  }
  EXPECT_EQ(r.Anchors[0].colour, 0x008000FFu);  // 255,0,128
  // InitGmaRecord preserves Reserved and Disabled, so a fresh record depends on DefaultGmaRecord
  // to give these two a defined zero.
  const TGmaRecord start = DefaultGmaRecord();
  EXPECT_EQ(start.Reserved, 0.0);
  EXPECT_EQ(start.Disabled, 0);
}

// ---- INI form ------------------------------------------------------------------------------

TEST(GmaIni, DefaultRecordIsWrittenInTheStoredNumberFormat) {
  TBigIniFile ini = TBigIniFile::FromText("");
  TGmaRecord r = DefaultGmaRecord();
  r.Disabled = 1;
  WriteGmaRecord(r, "GMA_0", ini);
  // Each H# line carries the ten parameters with four decimals and then a bare 0 as an eleventh
  // item. The GMA line ends in the same way after its six values.
  std::string zeros;
  for (int i = 0; i < 10; ++i) zeros += "0.0000,";
  zeros += "0";
  std::string want =
      "[GMA_0]\r\nDESC=UNTITLED\r\nRI#=0\r\nM#=0\r\n"
      "GMA=0.0000,0.8500,0.4400,0.5000,0.5000,0.3800,0\r\n";
  for (int k = 0; k < 12; ++k) want += "H#" + std::to_string(k) + "=" + zeros + "\r\n";
  EXPECT_EQ(ini.Text(), want);  // DISSABLED is never written
}

TEST(GmaIni, NumbersAreFixedWithFourDecimals) {
  struct Case {
    double v;
    const char* text;
  };
  // A value that rounds to zero loses its minus sign, and the decimal ties 0.12345 and -0.99995 go
  // away from zero. Large values lose precision before the decimal point is reached: 12345678.9
  // comes out as 12345679.0000, with eight significant digits and zeros after them.
  const Case cases[] = {
      {0.85, "0.8500"},
      {-0.5, "-0.5000"},
      {1, "1.0000"},
      {0.00004, "0.0000"},
      {-0.00004, "0.0000"},
      {0.12345, "0.1235"},
      {123.456789, "123.4568"},
      {-0.99995, "-1.0000"},
      {12345678.9, "12345679.0000"},
      {1234.56789012, "1234.5679"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGmaNumber(c.v), c.text) << c.v;
}

TEST(GmaIni, WriteThenReadReproducesTheRecordToFourDecimals) {
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign("Photo Matte 720");
  r.RenderingIntent = 3;
  r.Method = 1;
  r.Reserved = 0.1234;
  r.Clipping = 0.93;
  r.Contrast = 0.123456;
  r.Saturation = 0.61;
  r.Brightness = 0.47;
  r.Gamma = 0.371;
  for (int k = 0; k < 12; ++k) {
    // The sine gives the slots differing values within -0.99 to 0.99, so parameters written to the
    // wrong anchor or position would not compare equal on reading.
    for (int i = 0; i < 10; ++i) r.Anchors[k].HueParams[i] = std::sin(k * 10.0 + i) * 0.99;
  }
  r.Disabled = 1;
  TBigIniFile ini = TBigIniFile::FromText("");
  WriteGmaRecord(r, "GMA_4", ini);
  const TBigIniFile back = TBigIniFile::FromText(ini.Text());

  // Disabled was 1 in the written record but is not part of the text, so reading must leave
  // whatever the receiving record held. Running with both 0 and 1 tells "kept" apart from "set to
  // a fixed value". The lower-case section name also shows that lookup ignores case.
  for (uint8_t disabled : {0, 1}) {
    TGmaRecord got = DefaultGmaRecord();
    got.Disabled = disabled;  // survives only in the record
    ReadGmaRecord(got, "gma_4", back);
    EXPECT_EQ(got.Disabled, disabled);
    EXPECT_EQ(got.Desc.str(), "Photo Matte 720");
    EXPECT_EQ(got.RenderingIntent, 3);
    EXPECT_EQ(got.Method, 1);
    // Half a unit of the fourth decimal, 0.00005, is the largest error that rounding on writing
    // can cause.
    EXPECT_NEAR(got.Reserved, r.Reserved, 5e-5);
    EXPECT_NEAR(got.Clipping, r.Clipping, 5e-5);
    EXPECT_NEAR(got.Contrast, r.Contrast, 5e-5);
    EXPECT_NEAR(got.Saturation, r.Saturation, 5e-5);
    EXPECT_NEAR(got.Brightness, r.Brightness, 5e-5);
    EXPECT_NEAR(got.Gamma, r.Gamma, 5e-5);
    for (int k = 0; k < 12; ++k) {
      EXPECT_DOUBLE_EQ(got.Anchors[k].hue, r.Anchors[k].hue);  // hues never come from the INI
      for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(got.Anchors[k].HueParams[i], r.Anchors[k].HueParams[i], 5e-5) << k << "," << i;
      }
    }
  }
}

// A record from a damaged driver block: values that are not finite numbers. What is written
// reads back (the reader refuses "NAN" and "INF"), with the defaults in place of them.
TEST(GmaIni, ARecordOfNonNumbersWritesTheDefaultsAndReadsBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TGmaRecord r = DefaultGmaRecord();
  r.Reserved = nan;
  r.Clipping = inf;
  // Finite values placed among the bad ones, here and in kLSkew of the same anchor, must come
  // through untouched: the replacement works value by value and does not reset the whole line.
  r.Contrast = 0.25;
  r.Gamma = -inf;
  r.Anchors[3].HueParams[kTarget] = nan;
  r.Anchors[3].HueParams[kLSkew] = 0.5;
  TBigIniFile ini = TBigIniFile::FromText("");
  WriteGmaRecord(r, "GMA_1", ini);
  TGmaRecord back = DefaultGmaRecord();
  ASSERT_NO_THROW(ReadGmaRecord(back, "GMA_1", TBigIniFile::FromText(ini.Text())));
  const TGmaRecord d = DefaultGmaRecord();
  EXPECT_EQ(back.Reserved, d.Reserved);
  EXPECT_EQ(back.Clipping, d.Clipping);
  EXPECT_EQ(back.Contrast, 0.25);
  EXPECT_EQ(back.Gamma, d.Gamma);
  EXPECT_EQ(back.Anchors[3].HueParams[kTarget], d.Anchors[3].HueParams[kTarget]);
  EXPECT_EQ(back.Anchors[3].HueParams[kLSkew], 0.5);
}

// Descriptions the INI form would change on reading (found by fuzzing profiles): each reads
// back as it was, apart from line breaks, and a second write gives the same text.
TEST(GmaIni, DescriptionsReadBackAsTheyAre) {
  struct Case {
    const char* desc;
    const char* back;
  };
  const Case cases[] = {
      {"Photo Matte", "Photo Matte"},
      {" leading blank", " leading blank"},
      {"trailing tabs\t\t", "trailing tabs\t\t"},
      {"\"quoted\"", "\"quoted\""},
      {"'single'", "'single'"},
      {"two\r\nlines", "two  lines"},
      {"\"", "\""},
      {"=", "="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign(c.desc);
    TBigIniFile ini = TBigIniFile::FromText("");
    WriteGmaRecord(r, "GAM_0", ini);
    TGmaRecord back = DefaultGmaRecord();
    ReadGmaRecord(back, "GAM_0", TBigIniFile::FromText(ini.Text()));
    EXPECT_EQ(back.Desc.str(), c.back);
    // Writing the record that was read must reproduce the same text. Otherwise a description would
    // drift a little further with each load and save.
    TBigIniFile again = TBigIniFile::FromText("");
    WriteGmaRecord(back, "GAM_0", again);
    EXPECT_EQ(again.Text(), ini.Text());
  }
}

TEST(GmaIni, ReadingToleratesWhatTheFormAllows) {
  struct Case {
    const char* name;
    const char* text;
    const char* desc;
    int intent;
    double clipping, gamma;
    double h3[3];  // first three parameters of anchor 3
    uint8_t disabled;
  };
  // The GMA line is taken as a whole or not at all: five items leave all globals at their
  // defaults, while six are accepted without the trailing 0. Hue items are judged singly, with a
  // missing or unreadable one giving 0. A 46-character description is cut to the 40 that fit.
  // DISSABLED is read when present even though it is never written.
  const Case cases[] = {
      {"missing section", "[OTHER]\r\nDESC=x\r\n", "UNTITLED", 0, 0.85, 0.38, {0, 0, 0}, 0},
      {"long description is cut",
       "[GMA_1]\r\nDESC=0123456789012345678901234567890123456789ABCDEF\r\n",
       "0123456789012345678901234567890123456789",
       0,
       0.85,
       0.38,
       {0, 0, 0},
       0},
      {"five GMA items keep the defaults",
       "[GMA_1]\r\nGMA=1,2,3,4,5\r\nRI#=2\r\n",
       "UNTITLED",
       2,
       0.85,
       0.38,
       {0, 0, 0},
       0},
      {"six items are enough",
       "[GMA_1]\r\nGMA=0,0.7,0.4,0.5,0.5,0.2\r\n",
       "UNTITLED",
       0,
       0.7,
       0.2,
       {0, 0, 0},
       0},
      {"hue items missing or not numbers read 0",
       "[GMA_1]\r\nH#3=0.5,abc,\r\n",
       "UNTITLED",
       0,
       0.85,
       0.38,
       {0.5, 0, 0},
       0},
      {"hue items with blanks",
       "[GMA_1]\r\nH#3= -0.25 , 1e-1,0.3\r\n",
       "UNTITLED",
       0,
       0.85,
       0.38,
       {-0.25, 0.1, 0.3},
       0},
      {"intent that is not a number",
       "[GMA_1]\r\nRI#=two\r\nDISSABLED=1\r\n",
       "UNTITLED",
       0,
       0.85,
       0.38,
       {0, 0, 0},
       1},
  };
  for (const Case& c : cases) {
    TGmaRecord r = DefaultGmaRecord();
    // The record starts out dirty on purpose. Expecting "UNTITLED" and 0 where the text has no
    // value proves that reading resets the record first and does not merge into what was there.
    r.Desc.assign("previous");
    r.Anchors[3].HueParams[1] = 0.9;
    ReadGmaRecord(r, "GMA_1", TBigIniFile::FromText(c.text));
    EXPECT_EQ(r.Desc.str(), c.desc) << c.name;
    EXPECT_EQ(r.RenderingIntent, c.intent) << c.name;
    EXPECT_EQ(r.Clipping, c.clipping) << c.name;
    EXPECT_EQ(r.Gamma, c.gamma) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(r.Anchors[3].HueParams[i], c.h3[i]) << c.name;
    EXPECT_EQ(r.Disabled, c.disabled) << c.name;
  }
}

TEST(GmaIni, AGlobalValueThatIsNotANumberStopsTheRead) {
  TGmaRecord r = DefaultGmaRecord();
  // The fourth GMA item belongs to Saturation, so the read stops after Reserved, Clipping and
  // Contrast. Unlike a bad hue item, which reads as 0, a bad global throws. A caller that catches
  // the error is left with a partly filled record, and the H# lines have not been applied.
  const TBigIniFile ini =
      TBigIniFile::FromText("[GMA_0]\r\nDESC=Half\r\nGMA=1,0.6,0.3,x,0.1,0.1,0\r\nH#0=0.5\r\n");
  EXPECT_THROW(ReadGmaRecord(r, "GMA_0", ini), ZInputError);
  // What was read before the bad item keeps its new value; the rest stays reset.
  EXPECT_EQ(r.Desc.str(), "Half");
  EXPECT_EQ(r.Reserved, 1.0);
  EXPECT_EQ(r.Clipping, 0.6);
  EXPECT_EQ(r.Contrast, 0.3);
  EXPECT_EQ(r.Saturation, 0.5);
  EXPECT_EQ(r.Anchors[0].HueParams[0], 0.0);
}

// ---- Hue parameters ------------------------------------------------------------------------

TEST(GmaHueParam, ConstantAnchorsGiveTheConstantEverywhere) {
  GamutBoundary gb;
  GamutTransform gt(gb);
  SetAll(gt.CurrentGma, 4, 0.37);
  // Hues outside 0 to 360 degrees must be accepted, since callers may pass negative angles or ones
  // past a full turn. 3 and 350 fall in the wrapping interval, and 6.97 and 336.81 lie exactly on
  // its two ends.
  for (double deg : {0.0, 3.0, 6.97, 100.0, 336.81, 350.0, 359.99, 360.0, -10.0, -179.0, 366.0}) {
    EXPECT_DOUBLE_EQ(gt.HueParam(4, deg * kDeg), 0.37) << deg;
  }
}

TEST(GmaHueParam, InterpolatesLinearlyAroundTheRing) {
  GamutBoundary gb;
  GamutTransform gt(gb);
  // With its own index as value, each anchor makes the result readable as a position on the ring.
  // Across the wrap the value falls from 11 to 0 within 6.97 + 360 - 336.81 = 30.16 degrees, so
  // 350 degrees gives 11 - 11 * 13.19 / 30.16, about 6.19.
  for (int k = 0; k < 12; ++k) gt.CurrentGma.Anchors[k].HueParams[2] = k;
  const double h2 = 47.78, h3 = 102.64, h11 = 336.81, h0 = 6.97;
  struct Case {
    double deg, want;
  };
  const Case cases[] = {
      {h2, 2},
      {(h2 + h3) / 2, 2.5},
      {h2 + 0.25 * (h3 - h2), 2.25},
      {350, 11 + (0 - 11) * (350 - h11) / (h0 + 360 - h11)},  // between Magenta and Maroon
      {3, 11 + (0 - 11) * (3 + 360 - h11) / (h0 + 360 - h11)},
      {-10, 11 + (0 - 11) * (350 - h11) / (h0 + 360 - h11)},
  };
  for (const Case& c : cases) EXPECT_NEAR(gt.HueParam(2, c.deg * kDeg), c.want, 1e-12) << c.deg;
}

// ---- Pre-mapping ---------------------------------------------------------------------------

class PreMapTest : public ::testing::Test {
 protected:
  PreMapTest() {
    // Neutral settings from which each test moves only what it examines. Black at 10 and white at
    // 100 give the middle 55 and the range 90 that recur in the expected values.
    gb.SourceBlackJ() = 0;
    gb.PrinterBlackJ = 10;
    gt.LcMapEnabled = true;
    gt.CurrentGma.Gamma = 0;
    gt.CurrentGma.Contrast = 0;
    gt.CurrentGma.Brightness = 0.5;  // j0 = 0
    gt.CurrentGma.Saturation = 0.5;  // chroma kept
  }
  // The transform works on this boundary object by reference, so gb must be declared first:
  // members are constructed in declaration order and destroyed in reverse.
  GamutBoundary gb;
  GamutTransform gt{gb};
};

TEST_F(PreMapTest, OffMeansUnchanged) {
  gt.LcMapEnabled = false;
  double J = 37, C = 44;
  gt.PreMap(J, C, 1.0);
  EXPECT_EQ(J, 37);
  EXPECT_EQ(C, 44);
}

TEST_F(PreMapTest, NeutralLightnessFollowsGammaAndContrast) {
  // Contrast 0: straight line 0.1..0.9 onto the printer range; printer black 10 -> R = 90,
  // J' = 55 + (0.8 x - 0.4) * 90 with x = J / 100 (j0 = 0).
  const auto line = [](double x) { return 55 + (0.8 * x - 0.4) * 90; };
  struct Case {
    double gammaSlider, contrast, J, want;
  };
  // Contrast 0.44 gives q = 0.44 / 4 = 0.11. Inputs 0 to q go to 0 to 0.1, the middle stretch to
  // 0.1 to 0.9 and the last q to 0.9 to 1. J 40 lies in the middle: 0.1 + 0.29 * 0.8 / 0.78 =
  // 0.397, hence 55 - 0.1026 * 90, about 45.8. With q = 0 the same rule reduces to the straight
  // line above.
  const Case cases[] = {
      {0, 0, 0, line(0)},  // Gamma 0 is exponent 1, not 0.25
      {0, 0, 25, line(0.25)},
      {0, 0, 50, line(0.5)},
      {0, 0, 100, line(1)},
      {1, 0, 25, line(std::pow(0.25, 1.75))},  // 1.5 * 1 + 0.25
      {0.5, 0, 25, line(0.25)},                // 1.5 * 0.5 + 0.25 = 1
      {0.38, 0, 64, line(std::pow(0.64, 0.82))},
      {0, 0.44, 5, 55 + (0.1 * 0.05 / 0.11 - 0.5) * 90},  // toe of the curve (q = 0.11)
      {0, 0.44, 95, 55 + (0.9 + (0.95 - 0.89) * 0.1 / 0.11 - 0.5) * 90},
      {0, 0.44, 40, 55 + (0.1 + (0.4 - 0.11) * 0.8 / 0.78 - 0.5) * 90},
  };
  for (const Case& c : cases) {
    gt.CurrentGma.Gamma = c.gammaSlider;
    gt.CurrentGma.Contrast = c.contrast;
    double J = c.J, C = 0;
    gt.PreMap(J, C, 0.3);
    EXPECT_NEAR(J, c.want, 1e-9) << c.gammaSlider << " " << c.contrast << " " << c.J;
    EXPECT_NEAR(C, 0, 1e-9);
  }
}

TEST_F(PreMapTest, ChromaScaleSkewAndBoost) {
  const double J0 = 50, C0 = 60;
  // Each call sets all four controls, so the order of the calls does not matter. At J 50 the tone
  // curve gives exactly the mid-range 55, which isolates the chroma effects: a skew of 0.4 adds
  // 0.25 * 60 * 0.4 = 6 to J, and a boost of 0.3 multiplies chroma by 1.1 to give 66.
  const auto run = [&](double sat, double skew, double boost, double lrange) {
    gt.CurrentGma.Saturation = sat;
    SetAll(gt.CurrentGma, 3, skew);
    SetAll(gt.CurrentGma, 5, boost);
    SetAll(gt.CurrentGma, 4, lrange);
    double J = J0, C = C0;
    gt.PreMap(J, C, 2.0);
    return std::pair<double, double>(J, C);
  };
  const auto [Jb, Cb] = run(0.5, 0, 0, 0);
  EXPECT_NEAR(Cb, 60, 1e-9);
  EXPECT_NEAR(Jb, 55 + (0.8 * 0.5 - 0.4) * 90, 1e-9);
  EXPECT_NEAR(run(0.75, 0, 0, 0).second, 90, 1e-9);                          // 2 * 0.75 * 60
  EXPECT_NEAR(run(0.5, 0.4, 0, 0).first, Jb + 0.25 * 60 * 0.4, 1e-9);        // L skew
  EXPECT_NEAR(run(0.5, 0, 0.3, 0).second, 60 * (1 + 0.3 * 60 / 180), 1e-9);  // C range
  // L range scales the lightness offset from mid-range with chroma: s * (1 + v * C / 50).
  double J = 80, C = 60;
  SetAll(gt.CurrentGma, 4, 0.5);
  SetAll(gt.CurrentGma, 3, 0);
  SetAll(gt.CurrentGma, 5, 0);
  gt.PreMap(J, C, 2.0);
  EXPECT_NEAR(J, 55 + (0.8 * 0.8 - 0.4) * (1 + 0.5 * 60.0 / 50) * 90, 1e-9);
}

TEST_F(PreMapTest, PolarBlendBendsSaturatedColoursOnly) {
  // The same colour with and without the bend, everything else equal: a positive parameter
  // raises the elevation of saturated colours (less chroma, more lightness) and leaves
  // near-neutral colours where they were.
  const auto premap = [&](double v, double J, double C) {
    SetAll(gt.CurrentGma, 6, v);
    gt.PreMap(J, C, 1.0);
    return std::pair<double, double>(J, C);
  };
  const auto [J0, C0] = premap(0, 60, 150);
  const auto [J1, C1] = premap(0.5, 60, 150);
  EXPECT_LT(C1, C0 - 1);
  EXPECT_GT(J1, J0);
  const auto [Jn0, Cn0] = premap(0, 60, 1);
  const auto [Jn1, Cn1] = premap(0.5, 60, 1);
  EXPECT_NEAR(Cn1, Cn0, 1e-3);
  EXPECT_NEAR(Jn1, Jn0, 1e-3);
}

// ---- Compression on spherical gamuts -------------------------------------------------------

// Printer gamut: sphere of radius 20 (black at J 30); mapped source: sphere of radius 40.
class CompressTest : public ::testing::Test {
 protected:
  // The black points are the lowest points of the two spheres, 50 - 20 = 30 and 50 - 40 = 10.
  // Pre-mapping is off and PrepareMapping is not called, since it would rebuild the mapped source
  // grid from the source gamut and replace the sphere set here.
  CompressTest() {
    MakeSphere(gb, gb.MappedSourceGamut, 40);
    MakeSphere(gb, gb.PrinterGamut, 20);
    gb.PrinterBlackJ = 30;
    gb.MappedSourceBlackJ = 10;
    gt.LcMapEnabled = false;
  }
  // The colour at distance d from the centre in the centre direction of segment (s, t).
  static TJab At(int s, int t, double d) {
    return SphereToJab(CentreHue(s), CentreElevation(t), d);
  }
  TJab Map(TJab c) const {
    gt.MapColour(c.J, c.a, c.b);
    return c;
  }
  GamutBoundary gb;
  GamutTransform gt{gb};
};

TEST_F(CompressTest, DefaultKneeKeepsTheInnerPartAndSqueezesTheRest) {
  struct Case {
    double clipping, d, want;
  };
  // The knee lies at 0.85 * 20 = 17, which is 17 / 40 = 0.425 of the source radius. Beyond it the
  // remaining 0.575 of the source is squeezed into the last 0.15 of the printer radius. Distance
  // 30 is 0.75 of the source, giving 0.85 + 0.325 * 0.15 / 0.575 = 0.935, or about 18.7. Clipping
  // 1 cuts hard at 20, and clipping 0 scales everything by 20 / 40.
  const double m30 = 0.85 + (0.75 - 0.425) * 0.15 / 0.575;
  const Case cases[] = {
      {0.85, 10, 10}, {0.85, 17, 17},    {0.85, 30, 20 * m30},
      {0.85, 40, 20}, {0.85, 60, 20},  // beyond the source boundary: onto it
      {1.0, 10, 10},  {1.0, 19.5, 19.5}, {1.0, 30, 20},
      {0.0, 10, 5},   {0.0, 40, 20},
  };
  for (const Case& c : cases) {
    gt.CurrentGma.Clipping = c.clipping;
    // One direction level with the centre, one below it and one above it, in different hue
    // sectors.
    for (auto [s, t] : {std::pair{3, 10}, std::pair{12, 6}, std::pair{19, 15}}) {
      const TJab out = Map(At(s, t, c.d));
      const TJab want = At(s, t, c.want);
      EXPECT_NEAR(out.J, want.J, 2e-4) << c.clipping << " " << c.d << " at " << s << "," << t;
      EXPECT_NEAR(out.a, want.a, 2e-4) << c.clipping << " " << c.d << " at " << s << "," << t;
      EXPECT_NEAR(out.b, want.b, 2e-4) << c.clipping << " " << c.d << " at " << s << "," << t;
    }
  }
}

TEST_F(CompressTest, EqualBoundariesKeepTheDistanceButTurnTheHue) {
  MakeSphere(gb, gb.MappedSourceGamut, 20);
  // A shift of exactly one sector lands on the next vertex, where the boundary is equal too.
  SetAll(gt.CurrentGma, 0, (360.0 / 21) / 50);
  const TJab out = Map(At(4, 8, 15));
  const TJab want = At(5, 8, 15);
  EXPECT_NEAR(out.J, want.J, 2e-4);
  EXPECT_NEAR(out.a, want.a, 2e-4);
  EXPECT_NEAR(out.b, want.b, 2e-4);
}

TEST_F(CompressTest, FocalRangeDecidesTheDirectionOfCompression) {
  // Focal range [55, 65]: a colour far outside is moved toward its clamped focal point and
  // lands on the printer boundary.
  SetAll(gt.CurrentGma, 2, 0.2);
  SetAll(gt.CurrentGma, 1, 0.1);
  gt.CurrentGma.Clipping = 1.0;
  for (double J : {40.0, 60.0, 80.0}) {
    // Sector 7 is centred at about 128.6 degrees. Staying below 180 lets the result of atan2 be
    // compared directly, without unwrapping a negative angle.
    const double h = CentreHue(7);
    TJab c{J, 80 * std::cos(h), 80 * std::sin(h)};
    const TJab out = Map(c);
    const double F = std::clamp(J, 55.0, 65.0);
    // Collinear with the focal point and the input, in the input's hue.
    const double cross = (c.J - F) * std::hypot(out.a, out.b) - (out.J - F) * 80;
    EXPECT_NEAR(cross, 0, 1e-6) << J;
    EXPECT_NEAR(std::atan2(out.b, out.a), h, 1e-9) << J;
    const TSphere sp = JabToSphere(out.J, out.a, out.b);
    // Off the segment centres the interpolated boundary need not be exactly 20 away, so the result
    // is compared with the boundary in its own direction.
    EXPECT_NEAR(gb.BoundaryRadiusAt(gb.PrinterGamut, sp.hue, sp.elevation, sp.radius, 30),
                sp.radius, 1e-3)
        << J;
  }
}

TEST_F(CompressTest, KClipRegions) {
  gt.CurrentGma.Method = kGmaMethodKClip;
  // K point at J 50, chroma 50 (all parameters 0); printer black 30.
  {
    const TJab grey{30, 0.5, 0.3};  // chroma below 1: unchanged
    const TJab out = Map(grey);
    EXPECT_NEAR(out.J, grey.J, 1e-12);
    EXPECT_NEAR(out.a, grey.a, 1e-12);
    EXPECT_NEAR(out.b, grey.b, 1e-12);
  }
  {
    // Middle region: inside stays, outside is clipped onto the boundary toward J 50.
    const TJab inside = At(2, 10, 10), outside = At(2, 10, 35);
    const TJab in = Map(inside), out = Map(outside);
    EXPECT_NEAR(in.J, inside.J, 1e-9);
    EXPECT_NEAR(in.a, inside.a, 1e-9);
    const TJab want = At(2, 10, 20);
    EXPECT_NEAR(out.J, want.J, 2e-4);
    EXPECT_NEAR(out.a, want.a, 2e-4);
    EXPECT_NEAR(out.b, want.b, 2e-4);
  }
  {
    // Above the white-to-K line only: compressed toward the printer black and placed on the
    // boundary (the boundary lies closer than the protected distance).
    const double h = CentreHue(9);
    // With white at J 100 the line to K has reached J 80 at chroma 20, and the line from black is
    // at 38, so J 90 is above the first and not below the second.
    const TJab c{90, 20 * std::cos(h), 20 * std::sin(h)};
    const TJab out = Map(c);
    const double cross = (c.J - 30) * std::hypot(out.a, out.b) - (out.J - 30) * 20;
    EXPECT_NEAR(cross, 0, 1e-6);
    const TSphere sp = JabToSphere(out.J, out.a, out.b);
    EXPECT_NEAR(gb.BoundaryRadiusAt(gb.PrinterGamut, sp.hue, sp.elevation, sp.radius, 30),
                sp.radius, 1e-3);
  }
  {
    // Below the black-to-K line only, with J above 98: the colour becomes neutral, J kept.
    SetAll(gt.CurrentGma, 2, 0.99);  // K point J 99.5
    SetAll(gt.CurrentGma, 1, -0.5);  // K point chroma 25
    gb.PrinterBlackJ = 10;
    const TJab out = Map(TJab{99, 30, 0});
    EXPECT_EQ(out.J, 99);
    EXPECT_EQ(out.a, 0);
    EXPECT_EQ(out.b, 0);
  }
}

// ---- A realistic pair of gamuts ------------------------------------------------------------

// The display gamut as source; a smaller, darker-black "printer" built from the same model.
class MappingTest : public ::testing::Test {
 protected:
  MappingTest() : conv(cam), gt(gb, &conv) {
    // The printer model is first built into the source grid and copied out, because the second
    // build fills that same grid with the display gamut. PrepareMapping comes last, since it
    // derives the mapped source from the finished boundaries.
    gb.BuildRgbGamut([this](int r, int g, int b) { return PrinterModel(r, g, b); });
    gb.PrinterGamut = gb.SourceGamut();
    const float printerBlack = 12 + 0.85f * gb.SourceBlackJ();
    gb.BuildRgbGamut(conv);
    gb.PrinterBlackJ = printerBlack;
    gt.PrepareMapping();
  }

  TJab PrinterModel(int r, int g, int b) const {
    const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
    return TJab{12 + 0.85 * c[0], 0.6 * c[1], 0.55 * c[2]};
  }

  // Colours of the printer model pulled 30 % toward the centre: well inside its gamut.
  std::vector<TJab> InsideColours() const {
    std::vector<TJab> colours;
    for (int r = 0; r <= 255; r += 51)
      for (int g = 0; g <= 255; g += 51)
        for (int b = 0; b <= 255; b += 51) {
          const TJab c = PrinterModel(r, g, b);
          // Pulled toward J 50 on the neutral axis, the centre from which the boundary distances
          // are measured. A J of 97, which is where the model puts a display J of 100, becomes
          // 82.9.
          colours.push_back({50 + 0.7 * (c.J - 50), 0.7 * c.a, 0.7 * c.b});
        }
    return colours;
  }

  // 216 colours of an RGB grid that the display can show, plus 7 * 7 * 7 = 343 points of a Jab
  // grid, many far outside it, so that inputs beyond the source boundary are tested too: 559 in
  // all.
  std::vector<TJab> Sweep() const {
    std::vector<TJab> colours;
    for (int r = 0; r <= 255; r += 51)
      for (int g = 0; g <= 255; g += 51)
        for (int b = 0; b <= 255; b += 51) {
          const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
          colours.push_back({c[0], c[1], c[2]});
        }
    for (double J = 5; J <= 95; J += 15)
      for (double a = -120; a <= 120; a += 40)
        for (double b = -120; b <= 120; b += 40) colours.push_back({J, a, b});
    return colours;
  }

  // How far a colour lies outside the printer boundary (negative inside).
  double Outside(const TJab& c) const {
    const TSphere sp = JabToSphere(c.J, c.a, c.b);
    return sp.radius -
           gb.BoundaryRadiusAt(gb.PrinterGamut, sp.hue, sp.elevation, sp.radius, gb.PrinterBlackJ);
  }

  // Declaration order matters: conv is built from cam, and gt from gb and the address of conv, so
  // each must follow what it uses.
  Ciecam97s cam;
  ColourConversions conv;
  GamutBoundary gb;
  GamutTransform gt;
};

TEST_F(MappingTest, MappedColoursLieOnOrInsideThePrinterBoundary) {
  struct Case {
    const char* name;
    int method;
    bool lcMap;
    double clipping;
  };
  const Case cases[] = {
      {"Default", kGmaMethodDefault, false, 0.85},
      {"Default with pre-mapping", kGmaMethodDefault, true, 0.85},
      {"Default clipping", kGmaMethodDefault, false, 1.0},
      {"K Clip", kGmaMethodKClip, false, 0.85},
      {"K Clip with pre-mapping", kGmaMethodKClip, true, 0.85},
  };
  for (const Case& c : cases) {
    gt.CurrentGma.Method = c.method;
    gt.CurrentGma.Clipping = c.clipping;
    gt.LcMapEnabled = c.lcMap;
    // Runs again for each case because the mapped source depends on LcMapEnabled. Without it the
    // colours would be compressed against the grid of the previous case.
    gt.PrepareMapping();
    int n = 0;
    for (TJab col : Sweep()) {
      const TJab in = col;
      gt.MapColour(col.J, col.a, col.b);
      ASSERT_TRUE(std::isfinite(col.J) && std::isfinite(col.a) && std::isfinite(col.b)) << c.name;
      // K Clip leaves colours of chroma below 1 as they are, even below the printer black.
      if (c.method == kGmaMethodKClip && !c.lcMap && std::hypot(in.a, in.b) < 1) continue;
      // The ray walk takes a boundary vertex within 0.1 of the ray as the crossing, so a
      // mapped colour may lie up to about that much beyond the interpolated boundary.
      EXPECT_LT(Outside(col), 0.15) << c.name << ": " << in.J << "," << in.a << "," << in.b
                                    << " -> " << col.J << "," << col.a << "," << col.b;
      ++n;
    }
    // Guards against a pass with nothing checked, as K Clip skips near-neutral inputs above.
    EXPECT_GT(n, 300);
  }
}

TEST_F(MappingTest, ClippingOneKeepsColoursInsideTheDestination) {
  gt.CurrentGma.Clipping = 1.0;
  gt.LcMapEnabled = false;
  gt.PrepareMapping();
  int inside = 0;
  for (TJab col : InsideColours()) {
    // The margin of 0.2 keeps inputs clear of the 0.1 tolerance of the ray walk. This close to the
    // boundary a colour might be treated as outside, and the strict 1e-9 comparison would fail.
    ASSERT_LT(Outside(col), -0.2);
    ++inside;
    const TJab in = col;
    gt.MapColour(col.J, col.a, col.b);
    EXPECT_NEAR(col.J, in.J, 1e-9);
    EXPECT_NEAR(col.a, in.a, 1e-9);
    EXPECT_NEAR(col.b, in.b, 1e-9);
  }
  EXPECT_EQ(inside, 216);
}

TEST_F(MappingTest, PrepareMappingMirrorsTheSourceThroughThePreMapping) {
  gt.LcMapEnabled = false;
  gt.PrepareMapping();
  EXPECT_EQ(gb.MappedSourceBlackJ, gb.SourceBlackJ());
  for (std::size_t i = 0; i < gb.SourceGamut().segments.size(); ++i) {
    const auto &s = gb.SourceGamut().segments[i], &m = gb.MappedSourceGamut.segments[i];
    ASSERT_NEAR(m.J, s.J, 1e-4);
    ASSERT_NEAR(m.a, s.a, 1e-4);
    ASSERT_NEAR(m.b, s.b, 1e-4);
  }
  gt.LcMapEnabled = true;
  gt.PrepareMapping();
  // The mapped source black must be the source black sent through the same pre-mapping as a
  // neutral colour, and then stored as a float.
  double J = gb.SourceBlackJ(), C = 0;
  gt.PreMap(J, C, 0);
  EXPECT_FLOAT_EQ(gb.MappedSourceBlackJ, static_cast<float>(J));
  const auto &s = gb.SourceGamut().at(6, 13), &m = gb.MappedSourceGamut.at(6, 13);
  const TSphere sp = JabToSphere(s.J, s.a, s.b);
  // PreMap works on lightness and chroma, so the segment's point is split into J and radius *
  // cos(elevation) before the call.
  double j = s.J, c = sp.radius * std::cos(sp.elevation);
  gt.PreMap(j, c, sp.hue);
  EXPECT_NEAR(m.J, j, 1e-4);
  EXPECT_NEAR(std::hypot(m.a, m.b), c, 1e-4);
  // A mapped segment keeps the direction of its source segment although its point has moved, while
  // the radius is recalculated from the moved point around J 50.
  EXPECT_EQ(m.hue, s.hue);
  EXPECT_EQ(m.elevation, s.elevation);
  EXPECT_NEAR(m.radius, std::sqrt((j - 50) * (j - 50) + c * c), 1e-4);
}

TEST_F(MappingTest, SameInputGivesTheSameBits) {
  GamutBoundary gb2;
  gb2.PrinterGamut = gb.PrinterGamut;
  gb2.BuildRgbGamut(conv);
  gb2.PrinterBlackJ = gb.PrinterBlackJ;
  // Built without colour conversions, unlike gt: mapping Jab colours must give the same result
  // with or without them, and must not depend on what an instance has computed before.
  GamutTransform gt2(gb2);
  for (GamutTransform* t : {&gt, &gt2}) {
    t->LcMapEnabled = true;
    t->CurrentGma.Method = kGmaMethodKClip;
    t->PrepareMapping();
  }
  for (TJab col : Sweep()) {
    TJab x = col, y = col;
    gt.MapColour(x.J, x.a, x.b);
    gt2.MapColour(y.J, y.a, y.b);
    // Comparing bytes is stricter than comparing values, as it also tells 0.0 from -0.0.
    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0);
  }
}

// A run of colours mapped at once comes out bit for bit as each mapped alone, for both methods,
// also when a grid was changed in place between runs.
TEST_F(MappingTest, MapColoursIsMapColourOfEach) {
  std::vector<TVector3> colours;
  for (const TJab& c : Sweep()) colours.push_back({c.J, c.a, c.b});
  const auto expectSame = [&](const char* name) {
    std::vector<TVector3> run = colours;
    gt.MapColours(run);
    for (std::size_t n = 0; n < colours.size(); ++n) {
      TVector3 one = colours[n];
      gt.MapColour(one[0], one[1], one[2]);
      ASSERT_EQ(std::memcmp(&one, &run[n], sizeof one), 0) << name << ", colour " << n;
    }
  };
  gt.LcMapEnabled = true;
  // The second method starts from what the first left behind: Saturation stays at 0.7 and the
  // printer gamut is squeezed again, to 0.64 in a and 0.49 in b. That does no harm, because the
  // two ways of mapping are compared only with each other.
  for (int method : {kGmaMethodDefault, kGmaMethodKClip}) {
    gt.CurrentGma.Method = method;
    gt.PrepareMapping();
    expectSame(method == kGmaMethodKClip ? "K Clip" : "Default");
    // The printer gamut squeezed in place (the mapping must see it), then the mapped source
    // refreshed for another record.
    for (TGamutSegment& seg : gb.PrinterGamut.segments) {
      seg.a *= 0.8f;
      seg.b *= 0.7f;
    }
    expectSame("printer gamut changed");
    gt.CurrentGma.Saturation = 0.7;
    gt.PrepareMapping();
    expectSame("another record");
  }
}

// ---- Profiles ------------------------------------------------------------------------------

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest() : conv(cam), gt(gb, &conv) {}

  // The extra sections go in first and the gamut is added to them, so the profile is complete when
  // UpdateFile writes it. The header only points to the grid, so src has to stay alive until
  // SaveGamutToIni has returned.
  std::string WriteProfile(const std::string& extra) {
    const std::string path = dir.file("paper.icc");
    GamutBoundary src;
    MakeSphere(src, src.PrinterGamut, 33);
    TGamutHeader header;
    header.BlackJ = 14.5f;
    header.Grid = &src.PrinterGamut;
    TBigIniFile ini = TBigIniFile::FromText(extra);
    SaveGamutToIni(ini, header);
    ini.SetFileName(path);
    ini.UpdateFile();
    return path;
  }

  test::TempDir dir;
  Ciecam97s cam;
  ColourConversions conv;
  GamutBoundary gb;
  GamutTransform gt;
};

TEST_F(ProfileTest, LoadProfileGamutReadsGridPointsAndTheFirstRecord) {
  const std::string path = WriteProfile(
      "[WhitePoint]\r\nXn=0.45\r\nYn=0.5\r\nZn=0.4\r\n"
      "[BlackPoint]\r\nXn=0.01\r\nYn=0.012\r\nZn=0.009\r\n"
      "[GMA_0]\r\nDESC=Glossy\r\nM#=1\r\nGMA=0,0.9,0.4,0.5,0.5,0.3,0\r\n");
  gt.LoadProfileGamut(path);
  EXPECT_EQ(gt.ProfilePath, path);
  EXPECT_EQ(gb.PrinterBlackJ, 14.5f);
  EXPECT_NEAR(JabToSphere(gb.PrinterGamut.at(4, 4).J, gb.PrinterGamut.at(4, 4).a,
                          gb.PrinterGamut.at(4, 4).b)
                  .radius,
              33, 1e-4);
  // White is divided by its own Yn, 0.45 / 0.5 = 0.9 and 0.4 / 0.5 = 0.8, so that Y becomes 1.
  // Black keeps its values as stored.
  EXPECT_DOUBLE_EQ(gt.PrinterWhite.X, 0.9);
  EXPECT_DOUBLE_EQ(gt.PrinterWhite.Y, 1.0);
  EXPECT_DOUBLE_EQ(gt.PrinterWhite.Z, 0.8);
  EXPECT_DOUBLE_EQ(gt.PrinterBlack.Y, 0.012);
  EXPECT_DOUBLE_EQ(conv.PrintWhite()[0], 0.9);  // handed to the printer-side set-up
  EXPECT_DOUBLE_EQ(conv.PrintBlack()[2], 0.009);
  EXPECT_EQ(gt.CurrentGma.Desc.str(), "Glossy");
  EXPECT_EQ(gt.CurrentGma.Method, 1);
  EXPECT_EQ(gt.CurrentGma.Clipping, 0.9);
  EXPECT_TRUE(gt.LcMapEnabled);
}

TEST_F(ProfileTest, MissingProfileOrPartsGiveTheDefaults) {
  struct Case {
    const char* name;
    bool exists;
    const char* text;
    double whiteX;
  };
  // A white point with Yn = 0 cannot be scaled to Y = 1, so the default white replaces it as a
  // whole and the given Xn of 0.9 is dropped.
  const Case cases[] = {
      {"no file", false, "", 0.968},
      {"no sections", true, "", 0.968},
      {"white without luminance", true, "[WhitePoint]\r\nXn=0.9\r\nYn=0\r\n", 0.968},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("none.icc");
    std::filesystem::remove(path);
    if (c.exists) {
      TBigIniFile ini = TBigIniFile::FromText(c.text);
      ini.SetFileName(path);
      ini.UpdateFile();
    }
    // A value other than the default, so that the check for 0 below shows that loading resets the
    // record even when there is no profile to read.
    gt.CurrentGma.Method = 1;
    gt.LoadProfileGamut(path);
    EXPECT_EQ(gb.PrinterBlackJ, 50.0f) << c.name;
    EXPECT_EQ(gb.PrinterGamut.at(10, 10).radius, 5.0f) << c.name;
    EXPECT_DOUBLE_EQ(gt.PrinterWhite.X, c.whiteX) << c.name;
    EXPECT_DOUBLE_EQ(gt.PrinterWhite.Z, 0.8867) << c.name;
    EXPECT_EQ(gt.CurrentGma.Method, 0) << c.name;
    EXPECT_EQ(gt.CurrentGma.Desc.str(), "UNTITLED") << c.name;
  }
}

TEST_F(ProfileTest, SelectGmaForIntentPicksTheFirstMatchingSection) {
  const std::string path = WriteProfile(
      "[GMA_0]\r\nDESC=Default\r\nRI#=0\r\n"
      "[GMA_1]\r\nDESC=Photo A\r\nRI#=3\r\n"
      "[GMA_2]\r\nDESC=Photo B\r\nRI#=3\r\n"
      "[GMA_5]\r\nDESC=Saturation\r\nRI#=2\r\n"
      "[GMA_20]\r\nDESC=Logo\r\nRI#=5\r\n"
      "[GMA_21]\r\nDESC=Beyond\r\nRI#=4\r\n");
  gt.LoadProfileGamut(path);
  struct Case {
    int intent;
    const char* desc;
  };
  // Intent 3 takes GMA_1 and not GMA_2, which has the same intent. The missing sections 3 and 4 do
  // not end the search, since GMA_5 is still found. GMA_20 is the last section looked at, so
  // intent 4 in GMA_21 is not seen and, like intent 1, falls back to GMA_0.
  const Case cases[] = {{3, "Photo A"}, {2, "Saturation"}, {5, "Logo"},
                        {4, "Default"}, {0, "Default"},    {1, "Default"}};
  int activations = 0;
  // The hook must run once for each selection, also when the selection falls back. It holds a
  // reference to a local variable while gt outlives the test body, so nothing may trigger it after
  // this test returns.
  gt.SetActivateHook([&activations] { ++activations; });
  for (const Case& c : cases) {
    TGmaRecord r = DefaultGmaRecord();
    gt.LcMapEnabled = false;
    gt.SelectGmaForIntent(r, c.intent);
    EXPECT_EQ(r.Desc.str(), c.desc) << c.intent;
    EXPECT_TRUE(gt.LcMapEnabled);
  }
  EXPECT_EQ(activations, 6);

  // Without a profile the defaults are read.
  gt.ProfilePath.clear();
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign("old");
  gt.SelectGmaForIntent(r, 3);
  EXPECT_EQ(r.Desc.str(), "UNTITLED");
}

TEST_F(ProfileTest, WriteGmaSectionKeepsTheRestOfTheProfile) {
  const std::string path = WriteProfile("[Info]\r\nName=Paper\r\n[GMA_3]\r\nDISSABLED=1\r\n");
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign("Written");
  r.Gamma = 0.25;
  gt.WriteGmaSection(r, "GMA_3", path);
  // Opened afresh from disk, so the checks see what was really saved: the unrelated section and
  // the gamut data must both survive the writing of one section.
  const TBigIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Info", "Name", ""), "Paper");
  EXPECT_EQ(ini.ReadInteger("GBD", "COUNT", 0), 119);
  TGmaRecord back = DefaultGmaRecord();
  gt.ReadGmaSection(back, "GMA_3", path);
  EXPECT_EQ(back.Desc.str(), "Written");
  // 0.25 fits in four decimals exactly, so equality can be expected here where other values need a
  // tolerance.
  EXPECT_EQ(back.Gamma, 0.25);
  EXPECT_EQ(back.Disabled, 1);  // the old key is still there and read
}

}  // namespace
}  // namespace zezivo
