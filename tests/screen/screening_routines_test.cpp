// The two screening routines: error diffusion and threshold screening, on the row record
// and on raw rows, against known results, against a step-by-step transcription, and for
// the screen position that moves with every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/core/errors.h"
#include "screen/screening.h"
#include "tests/screen/screen_test_support.h"

namespace zezivo {
namespace {

using testing::AngleOf;
using testing::MakeRow;
using testing::ReferenceDiffuse;
using testing::ReferenceScreen;
using testing::TempFolder;
using testing::UniformScreen;

// ---------------------------------------------------------------------------------------
// Error diffusion, known results (one level, no noise)

struct DiffusionCase {
  const char* what;
  std::vector<uint8_t> plane;
  int direction;
  std::vector<uint8_t> dots;
  std::vector<int32_t> errors;  // the first width + 2 entries afterwards
};

TEST(DiffuseRow, GivesTheKnownDotsAndErrors) {
  const DiffusionCase cases[] = {
      {"flat 128 left to right",
       {128, 128, 128, 128},
       1,
       {0, 1, 0, 1},
       {-381, -416, -47, -141, 340, 0}},
      {"flat 128 right to left",
       {128, 128, 128, 128},
       -1,
       {1, 0, 1, 0},
       {0, 340, -141, -47, -416, -381}},
      // Pixel 2 lands exactly on paper white (error 0): the errors pending from pixels 0 and
      // 1 still reach the error row (5 x 73 - 127 = 238, then 73).
      {"zero error passes the pending ones on",
       {128, 128, 255},
       1,
       {0, 1, 0},
       {-381, -416, 238, 73, 0}},
  };
  for (const auto& c : cases) {
    Screening s;
    s.PrepareQuantizers(true, 1, 1);
    const int w = int(c.plane.size());
    std::vector<uint8_t> plane = c.plane;
    std::vector<int32_t> errors(w + 8, 0);
    s.DiffuseRow(plane.data(), plane.data(), errors.data(), w, c.direction);
    EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + w), c.dots) << c.what;
    EXPECT_EQ(std::vector<int32_t>(errors.begin(), errors.begin() + w + 2), c.errors) << c.what;
  }
}

TEST(DiffuseRow, FlatMidGreyPrintsHalfThePixels) {
  Screening s;
  s.PrepareQuantizers(true, 1, 1);
  constexpr int kWidth = 1000, kRows = 60;
  TRasterRow row = MakeRow(1, kWidth, true);
  long printed = 0;
  for (int r = 0; r < kRows; ++r) {
    std::fill(row.Planes[0].begin(), row.Planes[0].begin() + kWidth, 128);
    row.Direction = r % 2 ? -1 : 1;
    s.ScreenPass(row, TScreenPass::First, 0);
    for (int x = 0; x < kWidth; ++x) {
      ASSERT_LE(row.Planes[0][x], 1);
      printed += row.Planes[0][x];
    }
    // Dots alternate: never long runs of the same level.
    int run = 1, longest = 1;
    for (int x = 1; x < kWidth; ++x) {
      run = row.Planes[0][x] == row.Planes[0][x - 1] ? run + 1 : 1;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 3) << r;
  }
  EXPECT_NEAR(double(printed) / (kWidth * kRows), 0.5, 0.01);
}

TEST(DiffuseRow, WithoutAnErrorRowLeavesThePlaneAndDrawsNothing) {
  Screening a, b;
  a.SetNoise(8);
  b.SetNoise(8);
  std::vector<uint8_t> plane(64, 100), before = plane;
  a.DiffuseRow(plane.data(), plane.data(), nullptr, 64, 1);
  EXPECT_EQ(plane, before);
  // The random start of the next routine is the same as if the call had not happened.
  std::vector<uint8_t> pa(64, 120), pb(64, 120);
  a.ScreenRow(pa.data(), pa.data(), 64, 65536, 0, 0, 0);
  b.ScreenRow(pb.data(), pb.data(), 64, 65536, 0, 0, 0);
  EXPECT_EQ(pa, pb);

  TRasterRow row = MakeRow(2, 32, false);
  std::fill(row.Planes[0].begin(), row.Planes[0].end(), 100);
  const auto unchanged = row.Planes[0];
  a.ScreenPass(row, TScreenPass::First, 0);
  EXPECT_EQ(row.Planes[0], unchanged);
}

// ---------------------------------------------------------------------------------------
// Both routines against the step-by-step transcription

struct JobCase {
  int32_t method;  // 0 = error diffusion
  int32_t levels;
  int32_t noise;
  int width;
  double angle;
  int planes = 4;
  int flat = -1;  // every pixel this value; -1: mostly mid tones, some paper and solid ink
};

// Runs `rows` rows of random ink through ScreenPass and through the transcription with a
// generator that mirrors the module's draws, and compares every dot (and error entry).
void CompareWithTranscription(const JobCase& c, const TScreen* custom, const std::string& dir) {
  constexpr uint64_t kSeed = 777;
  constexpr int kRows = 24;
  const int kPlanes = c.planes;
  Screening s;
  s.SetSeed(kSeed);
  s.LoadScreens(c.method, dir, 720, 720);
  s.SetNoise(c.noise);
  s.PrepareQuantizers(c.method == 0, c.levels, c.levels);
  TScreenRandom mirror(kSeed);
  if (s.NoiseAmount() > 0)
    for (int i = 0; i < 256; ++i) mirror.Below(uint32_t(2 * s.NoiseAmount() + 1));

  TRasterRow row = MakeRow(kPlanes, c.width, c.method == 0);
  std::array<std::vector<uint8_t>, kMaxPlanes> expected;
  std::array<std::vector<int32_t>, kMaxPlanes> errors;
  std::array<uint32_t, kMaxPlanes> X{}, Y{};
  for (int i = 0; i < kPlanes; ++i) {
    row.ScreenAngles[i] = AngleOf(c.angle + 15 * i);
    // Start near the top of the position range so the positions wrap during the job.
    row.ScreenAngles[i].OffsetX = X[i] = uint32_t(-3 * 65536 - 7);
    row.ScreenAngles[i].OffsetY = Y[i] = uint32_t(-5 * 65536);
    errors[i] = row.ErrorRows[i];
  }
  TScreenRandom ink(c.width * 31 + c.levels);
  for (int r = 0; r < kRows; ++r) {
    row.Direction = r % 2 ? -1 : 1;
    for (int i = 0; i < kPlanes; ++i) {
      for (int x = 0; x < c.width; ++x) {
        // Mostly mid tones, some paper and solid ink.
        const uint32_t roll = ink.Below(10);
        row.Planes[i][x] = c.flat >= 0 ? uint8_t(c.flat)
                           : roll == 0 ? 255
                           : roll == 1 ? 0
                                       : uint8_t(ink.Below(256));
      }
      expected[i] = row.Planes[i];
    }
    s.ScreenPass(row, TScreenPass::First, c.method);
    for (int i = 0; i < kPlanes; ++i) {
      X[i] += uint32_t(row.ScreenAngles[i].Sin);
      Y[i] += uint32_t(row.ScreenAngles[i].Cos);
      const uint32_t k = mirror.Below(256);
      if (c.method == 0) {
        ReferenceDiffuse(s, TScreenPass::First, k, expected[i], errors[i], c.width, row.Direction);
        ASSERT_EQ(row.ErrorRows[i], errors[i]) << "row " << r << " plane " << i;
      } else {
        const TScreen& screen = custom ? *custom : s.CurrentScreen();
        ReferenceScreen(s, TScreenPass::First, screen, k, expected[i], c.width,
                        row.ScreenAngles[i].Cos, row.ScreenAngles[i].Sin, X[i], Y[i]);
      }
      ASSERT_EQ(row.Planes[i], expected[i]) << "row " << r << " plane " << i;
      ASSERT_EQ(uint32_t(row.ScreenAngles[i].OffsetX), X[i]);
      ASSERT_EQ(uint32_t(row.ScreenAngles[i].OffsetY), Y[i]);
    }
  }
}

TEST(ScreeningRoutines, MatchTheStepByStepDefinition) {
  const JobCase cases[] = {
      {0, 1, 0, 1, 0},
      {0, 1, 0, 7, 0},
      {0, 1, 8, 1000, 0},
      {0, 3, 16, 333, 0},
      {0, 9, 4, 200, 0},
      {0, 0, 8, 100, 0},
      {0, 1, 256, 50, 0},
      {1, 1, 0, 100, 0},
      {1, 1, 8, 257, 45},
      {2, 1, 16, 300, 15},
      {2, 3, 4, 129, 75},
      {3, 1, 8, 64, 90},
      {3, 6, 0, 100, 30},
      {2, 9, 12, 500, 5},
      {1, 2, 256, 40, 60},
      {2, 1, 8, 200, 0},
      // Rows long enough for the one-level screens at 0 and 90 degrees to repeat their counts
      // (and cross the wrap of the screen position): the Bayer, 8 x 8, 128 x 128 and
      // 120 x 120 screens, with and without noise.
      {1, 1, 8, 1000, 0},
      {3, 1, 0, 700, 90},
      {2, 1, 12, 3000, 0},
      {4, 1, 6, 5000, 0},
      {4, 1, 0, 900, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "method " << c.method << " levels " << c.levels << " noise " << c.noise
                 << " width " << c.width << " angle " << c.angle);
    CompareWithTranscription(c, nullptr, "");
  }
}

// Long rows of one or two planes: the diffusion runs each row in segments side by side and
// mends the segments whose guessed start was wrong. Flat tints without noise are where a
// wrong start is slowest to be forgotten.
TEST(ScreeningRoutines, LongRowsOfOneOrTwoPlanesMatchTheStepByStepDefinition) {
  const JobCase cases[] = {
      {0, 1, 0, 1024, 0, 1},      {0, 1, 8, 1025, 0, 1},      {0, 1, 0, 1031, 0, 2},
      {0, 3, 16, 4099, 0, 1},     {0, 3, 0, 7200, 0, 2},      {0, 0, 8, 2048, 0, 1},
      {0, 6, 256, 3000, 0, 2},    {0, 9, 4, 2500, 0, 1},      {0, 1, 0, 2049, 0, 1, 128},
      {0, 1, 0, 3001, 0, 2, 85},  {0, 3, 0, 2047, 0, 1, 200}, {0, 1, 0, 1500, 0, 1, 1},
      {0, 1, 8, 2000, 0, 2, 128}, {0, 1, 0, 1200, 0, 1, 254}, {0, 1, 0, 1100, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "levels " << c.levels << " noise " << c.noise << " width "
                                      << c.width << " planes " << c.planes << " flat " << c.flat);
    CompareWithTranscription(c, nullptr, "");
  }
}

TEST(ScreeningRoutines, MatchTheDefinitionOnAnOddSizedCustomScreen) {
  TempFolder folder;
  TScreen screen;
  screen.Name = "Odd";
  screen.Rows = 37;
  screen.Columns = 23;
  TScreenRandom r(3);
  for (int y = 0; y < 37; ++y)
    for (int x = 0; x < 23; ++x) screen.At(y, x) = uint8_t(r.Below(256));
  folder.Write("CustomScreen.dmx", MakeScreenRecord(screen));
  for (double angle : {0.0, 22.5, 45.0, 90.0})
    for (int32_t noise : {0, 10}) {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " noise " << noise);
      CompareWithTranscription({4, 1, noise, 150, angle}, &screen, folder.Dir());
    }
}

TEST(ScreeningRoutines, RowRecordAndRawRowsAgree) {
  // ScreenPass runs the diffusion of all planes side by side; one plane at a time through
  // DiffusePlane, or through the raw routine, must give the same dots and errors.
  for (int32_t noise : {0, 8}) {
    Screening a, b, c;
    for (Screening* s : {&a, &b, &c}) {
      s->SetNoise(noise);
      s->PrepareQuantizers(true, 3, 3);
    }
    constexpr int kWidth = 517;
    TRasterRow ra = MakeRow(6, kWidth, true), rb = ra, rc = ra;
    TScreenRandom ink(11);
    for (int row = 0; row < 6; ++row) {
      const int dir = row % 2 ? -1 : 1;
      for (int i = 0; i < 6; ++i)
        for (int x = 0; x < kWidth; ++x) ra.Planes[i][x] = uint8_t(ink.Below(256));
      rb.Planes = rc.Planes = ra.Planes;
      ra.Direction = rb.Direction = rc.Direction = dir;
      a.ScreenPass(ra, TScreenPass::First, 0);
      for (int i = 0; i < 6; ++i) {
        b.DiffusePlane(rb, i);
        c.DiffuseRow(rc.Planes[i].data(), rc.Planes[i].data(), rc.ErrorRows[i].data(), kWidth, dir);
      }
      ASSERT_EQ(ra.Planes, rb.Planes) << row;
      ASSERT_EQ(ra.ErrorRows, rb.ErrorRows) << row;
      ASSERT_EQ(rb.Planes, rc.Planes) << row;
      ASSERT_EQ(rb.ErrorRows, rc.ErrorRows) << row;
    }
  }
}

TEST(ScreeningRoutines, RefuseRowsShorterThanTheirWidth) {
  Screening s;
  TRasterRow row = MakeRow(1, 100, true);
  row.ErrorRows[0].resize(101);  // needs width + 2
  EXPECT_THROW(s.DiffusePlane(row, 0), ZAssertError);
  row = MakeRow(1, 100, false);
  row.Planes[0].resize(99);
  EXPECT_THROW(s.ScreenPlane(row, 0), ZAssertError);
  EXPECT_THROW(s.ScreenPlane(row, 8), ZAssertError);
}

// ---------------------------------------------------------------------------------------
// Threshold screens: known results, paper white, tone

TEST(ScreenRow, BayerRowsGiveTheKnownDots) {
  // Value 192 prints where the threshold is at least 191. The walk runs from the right end
  // of the screen row to the left: pixel i reads column 15 - i.
  Screening s;  // ordered dither, one level
  TRasterRow row = MakeRow(1, 16, false);
  row.ScreenAngles[0].OffsetY = -65536;  // the first row lands on screen row 0
  const std::vector<uint8_t> expected[] = {
      // screen row 0: 255 63 207 15 243 51 195 3 252 60 204 12 240 48 192 0
      {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},
      // screen row 1: 127 191 79 143 115 179 67 131 124 188 76 140 112 176 64 128
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0},
  };
  for (const auto& dots : expected) {
    std::fill(row.Planes[0].begin(), row.Planes[0].begin() + 16, 192);
    s.ScreenPass(row, TScreenPass::First, 1);
    EXPECT_EQ(std::vector<uint8_t>(row.Planes[0].begin(), row.Planes[0].begin() + 16), dots);
  }
}

TEST(ScreenRow, PaperWhiteNeverPrints) {
  TempFolder folder;
  folder.Write("CustomScreen.dmx", MakeScreenRecord(UniformScreen("Ink", 4, 4, 255)));
  for (int32_t method : {1, 2, 3, 4, 5})
    for (int32_t levels : {1, 2, 3, 9}) {
      Screening s;
      s.LoadScreens(method, folder.Dir(), 720, 720);
      s.SetNoise(16);
      s.PrepareQuantizers(false, levels, levels);
      TRasterRow row = MakeRow(2, 300, false);
      row.ScreenAngles[1] = AngleOf(45);
      for (int r = 0; r < 20; ++r) {
        std::fill(row.Planes[0].begin(), row.Planes[0].end(), 255);
        std::fill(row.Planes[1].begin(), row.Planes[1].end(), 254);
        s.ScreenPass(row, TScreenPass::First, method);
        for (int i = 0; i < 2; ++i)
          for (int x = 0; x < 300; ++x)
            ASSERT_EQ(row.Planes[i][x], 0) << method << " " << levels << " plane " << i;
      }
    }
}

// The mean dot level over a whole tile of FINEDITHER falls steadily from full ink (v = 0)
// to paper (v >= 254). In particular no dark value is blanked: with three levels the
// fraction of v = 85 rounds to 254, which must still print.
TEST(ScreenRow, ToneFallsSteadilyFromSolidToPaper) {
  for (int32_t levels : {1, 2, 3, 6, 9}) {
    Screening s;
    s.LoadScreens(2, "", 720, 720);
    s.PrepareQuantizers(false, levels, levels);
    double previous = 1e9;
    for (int v = 0; v < 256; ++v) {
      TRasterRow row = MakeRow(1, 128, false);
      long sum = 0;
      for (int r = 0; r < 128; ++r) {
        std::fill(row.Planes[0].begin(), row.Planes[0].end(), uint8_t(v));
        s.ScreenPass(row, TScreenPass::First, 2);
        for (int x = 0; x < 128; ++x) sum += row.Planes[0][x];
      }
      const double mean = sum / (128.0 * 128.0);
      if (v == 0) {
        EXPECT_EQ(mean, levels);
      }
      if (v >= 254) {
        EXPECT_EQ(mean, 0) << levels << " " << v;
      } else {
        EXPECT_GT(mean, 0) << levels << " " << v;
      }
      EXPECT_LE(mean, previous) << levels << " " << v;
      previous = mean;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Screen position: each plane walks its screen row by row along its angle

// A screen of 5 rows x 7 columns that prints only at one marked cell (value 128 prints
// where the threshold is at least 128).
struct MarkedScreen {
  static constexpr int kRows = 5, kColumns = 7, kMarkRow = 3, kMarkColumn = 2;
  TempFolder folder;
  MarkedScreen() {
    TScreen s = UniformScreen("Mark", kRows, kColumns, 0);
    s.At(kMarkRow, kMarkColumn) = 255;
    folder.Write("CustomScreen.dmx", MakeScreenRecord(s));
  }
};

std::vector<std::vector<uint8_t>> ScreenFlatRows(Screening& s, const TScreenAngle& angle, int rows,
                                                 int width, uint8_t value, int32_t method) {
  TRasterRow row = MakeRow(1, width, false);
  row.ScreenAngles[0] = angle;
  std::vector<std::vector<uint8_t>> out;
  for (int r = 0; r < rows; ++r) {
    std::fill(row.Planes[0].begin(), row.Planes[0].end(), value);
    s.ScreenPass(row, TScreenPass::First, method);
    out.emplace_back(row.Planes[0].begin(), row.Planes[0].begin() + width);
  }
  return out;
}

TEST(ScreenPosition, FollowsTheAngleFromRowToRow) {
  MarkedScreen mark;
  constexpr int kRows = 21, kWidth = 30;
  const struct {
    double angle;
    // Does row r (counted from 1, the first advance) print at pixel i?
    bool (*prints)(int r, int i);
  } cases[] = {
      // 0 degrees: row r reads screen row r, pixel i column (width - 1 - i).
      {0,
       [](int r, int i) {
         return r % MarkedScreen::kRows == MarkedScreen::kMarkRow &&
                (kWidth - 1 - i) % MarkedScreen::kColumns == MarkedScreen::kMarkColumn;
       }},
      // 90 degrees: the screen turned: row r reads screen column r, pixel i screen row i + 1.
      {90,
       [](int r, int i) {
         return r % MarkedScreen::kColumns == MarkedScreen::kMarkColumn &&
                (i + 1) % MarkedScreen::kRows == MarkedScreen::kMarkRow;
       }},
  };
  for (const auto& c : cases) {
    Screening s;
    s.LoadScreens(4, mark.folder.Dir(), 720, 720);
    const auto rows = ScreenFlatRows(s, AngleOf(c.angle), kRows, kWidth, 128, 4);
    for (int r = 0; r < kRows; ++r)
      for (int i = 0; i < kWidth; ++i)
        ASSERT_EQ(rows[r][i], c.prints(r + 1, i) ? 1 : 0)
            << "angle " << c.angle << " row " << r << " pixel " << i;
  }
}

TEST(ScreenPosition, FortyFiveDegreesTurnsThePatternAndKeepsTheTone) {
  MarkedScreen mark;
  constexpr int kRows = 140, kWidth = 140;
  Screening s;
  s.LoadScreens(4, mark.folder.Dir(), 720, 720);
  const auto straight = ScreenFlatRows(s, AngleOf(0), kRows, kWidth, 128, 4);
  const auto turned = ScreenFlatRows(s, AngleOf(45), kRows, kWidth, 128, 4);
  EXPECT_NE(straight, turned);
  long dots = 0;
  for (int r = 0; r < kRows; ++r)
    for (int i = 0; i < kWidth; ++i)
      if (turned[r][i]) ++dots;
  // The marked cell is one of 35: the tone is kept whatever the angle.
  EXPECT_NEAR(double(dots) / (kRows * kWidth), 1.0 / 35, 0.006);
  // At 0 degrees marks repeat exactly every 5 rows; turned, row r and r + 5 differ.
  int same = 0;
  for (int r = 0; r + 5 < kRows; ++r) same += turned[r] == turned[r + 5];
  EXPECT_LT(same, (kRows - 5) / 2);
  for (int r = 0; r + 5 < kRows; ++r) ASSERT_EQ(straight[r], straight[r + 5]);
}

TEST(ScreenPosition, ConsecutiveRowsUseDifferentScreenRows) {
  // A flat quarter tone through FINEDITHER, 128 rows at 0 degrees: every column prints in
  // some rows and not in others (a screen read at the same row every time would print a
  // column always or never: streaks).
  Screening s;
  s.LoadScreens(2, "", 720, 720);
  const auto rows = ScreenFlatRows(s, AngleOf(0), 128, 128, 192, 2);
  std::set<std::vector<uint8_t>> distinct(rows.begin(), rows.end());
  EXPECT_GT(distinct.size(), 120u);
  for (int x = 0; x < 128; ++x) {
    int printed = 0;
    for (const auto& r : rows) printed += r[x];
    EXPECT_GT(printed, 128 / 8) << x;
    EXPECT_LT(printed, 128 / 2) << x;
  }
}

TEST(ScreenPosition, StartsAgainWhenReset) {
  Screening s;
  TRasterRow row = MakeRow(3, 10, false);
  for (int i = 0; i < 3; ++i) row.ScreenAngles[i] = AngleOf(30 * i);
  s.ScreenPass(row, TScreenPass::First, 1);
  s.ScreenPass(row, TScreenPass::First, 1);
  EXPECT_EQ(row.ScreenAngles[1].OffsetX, 2 * AngleOf(30).Sin);
  EXPECT_EQ(row.ScreenAngles[1].OffsetY, 2 * AngleOf(30).Cos);
  ResetScreenPositions(row);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(row.ScreenAngles[i].OffsetX, 0);
    EXPECT_EQ(row.ScreenAngles[i].OffsetY, 0);
    EXPECT_EQ(row.ScreenAngles[i].Cos, AngleOf(30 * i).Cos);
  }
}

// ---------------------------------------------------------------------------------------
// Passes and per-plane screens

TEST(ScreenPass, ScreensOnlyThePlanesOfItsPassWithThatPassLevels) {
  Screening s;
  s.PrepareQuantizers(false, 1, 3);
  TRasterRow row = MakeRow(3, 20, false);
  row.ChannelFlags = {kScreenFirstPass | 1, kScreenSecondPass | 1, 32 | 1};
  for (int i = 0; i < 2; ++i) std::fill(row.Planes[i].begin(), row.Planes[i].end(), 0);
  std::fill(row.Planes[2].begin(), row.Planes[2].end(), 77);
  s.ScreenPass(row, TScreenPass::First, 1);
  EXPECT_EQ(row.Planes[0][5], 1);  // solid ink, one level
  EXPECT_EQ(row.Planes[1][5], 0);  // untouched so far
  EXPECT_EQ(row.ScreenAngles[1].OffsetY, 0);
  s.ScreenPass(row, TScreenPass::Second, 1);
  EXPECT_EQ(row.Planes[0][5], 1);
  EXPECT_EQ(row.Planes[1][5], 3);   // solid ink, three levels
  EXPECT_EQ(row.Planes[2][5], 77);  // never screened
  EXPECT_EQ(row.ScreenAngles[1].OffsetY, 65536);
  EXPECT_EQ(row.ScreenAngles[2].OffsetY, 0);
}

TEST(ScreenPass, MultiScreenSwitchesToEachPlanesScreen) {
  TempFolder folder;
  folder.Write("VU2_130_0.dmx", MakeScreenRecord(UniformScreen("Ink", 3, 3, 255)));
  folder.Write("MultiScreen_1.dmx", MakeScreenRecord(UniformScreen("Paper", 2, 5, 0)));
  Screening s;
  s.LoadScreens(5, folder.Dir(), 720, 720);
  TRasterRow row = MakeRow(3, 50, false);
  for (int i = 0; i < 3; ++i) std::fill(row.Planes[i].begin(), row.Planes[i].end(), 128);
  s.ScreenPass(row, TScreenPass::First, 5);
  for (int x = 0; x < 50; ++x) {
    ASSERT_EQ(row.Planes[0][x], 1);  // all thresholds 255: every pixel prints
    ASSERT_EQ(row.Planes[1][x], 0);  // all thresholds 0: none prints
  }
  int printed = 0;  // plane 2 falls back to the clustered stochastic screen
  for (int x = 0; x < 50; ++x) printed += row.Planes[2][x];
  EXPECT_GT(printed, 0);
  EXPECT_LT(printed, 50);
  EXPECT_EQ(s.CurrentScreen().Name, "Clustered Stoch. Dot");  // the last plane's
  // Any other mode keeps the current screen for every plane.
  s.SelectPlaneScreen(0);
  for (int i = 0; i < 3; ++i) std::fill(row.Planes[i].begin(), row.Planes[i].end(), 128);
  s.ScreenPass(row, TScreenPass::First, 4);
  for (int i = 0; i < 3; ++i)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(row.Planes[i][x], 1) << i;
}

// ---------------------------------------------------------------------------------------
// Determinism

std::vector<uint8_t> RunJob(Screening& s, int32_t method, int32_t noise) {
  s.LoadScreens(method, "", 720, 720);
  s.SetNoise(noise);
  s.PrepareQuantizers(method == 0, 1, 1);
  TRasterRow row = MakeRow(4, 300, method == 0);
  for (int i = 0; i < 4; ++i) row.ScreenAngles[i] = AngleOf(15.0 * i);
  std::vector<uint8_t> all;
  for (int r = 0; r < 30; ++r) {
    row.Direction = r % 2 ? -1 : 1;
    for (int i = 0; i < 4; ++i)
      for (int x = 0; x < 300; ++x) row.Planes[i][x] = uint8_t((x * 7 + r * 3 + i * 50) % 256);
    s.ScreenPass(row, TScreenPass::First, method);
    for (int i = 0; i < 4; ++i) all.insert(all.end(), row.Planes[i].begin(), row.Planes[i].end());
  }
  return all;
}

TEST(Determinism, SameSeedSameDotsInEveryJob) {
  for (int32_t method : {0, 1, 2, 4}) {
    Screening a, b;
    a.SetSeed(42);
    b.SetSeed(42);
    const auto first = RunJob(a, method, 12);
    EXPECT_EQ(first, RunJob(b, method, 12)) << method;
    EXPECT_EQ(first, RunJob(a, method, 12)) << method;  // a second job of the same process
    Screening c;
    c.SetSeed(43);
    EXPECT_NE(first, RunJob(c, method, 12)) << method;
    Screening d, e;  // the default seed is fixed too
    EXPECT_EQ(RunJob(d, method, 12), RunJob(e, method, 12)) << method;
  }
}

}  // namespace
}  // namespace zezivo
