// The engine classes: construction through the class reference, ink sets and channels, the
// row record, screen angles, the command stream written into a printer file, and the file's
// life (it takes its name only when the job closes cleanly).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "engine/ri2_130.h"
#include "platform/core/errors.h"
#include "screen/screening.h"
#include "tests/engine/engine_fixture.h"

namespace zezivo {
namespace {

using test::Bytes;
using test::Cat;
using test::FillRow;
using test::kNextLine;
using test::kTrailer;
using test::MakeEngine;
using test::RasterCommand;
using test::ReadBytes;
using test::TJobSetup;

const Bytes kHeader720Pass8 = {
    0x1B, 0x40, 0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x55, 0x01, 0x1B, 0x28, 0x69, 0x01, 0x00,
    0x01, 0x4D, 0x50, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x55, 0x01,
    0x00, 0x05, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x01, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00};
const Bytes kHeader360Pass7Uni = {
    0x1B, 0x40, 0x1B, 0x28, 0x47, 0x01, 0x00, 0x01, 0x1B, 0x55, 0x01, 0x1B, 0x28, 0x69, 0x01, 0x00,
    0x01, 0x4D, 0x50, 0x04, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x55, 0x01,
    0x00, 0x0A, 0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00, 0x1B, 0x28, 0x76, 0x02, 0x00, 0x00, 0x00};

TEST(PrintEngineClassTest, RegisteredClassCreatesTheRi2Engine) {
  Screening screening;
  TPrintEngineRegistry registry;
  EXPECT_FALSE(registry.HasClass());
  EXPECT_THROW(registry.Create(screening), ZError);
  RegisterPrinterUnit(registry);
  ASSERT_TRUE(registry.HasClass());
  std::unique_ptr<TPrintEngine_Generic> engine = registry.Create(screening);
  ASSERT_NE(dynamic_cast<TPrintEngine_Multi*>(engine.get()), nullptr);
  EXPECT_EQ(engine->IsOpen, 0);
  EXPECT_EQ(engine->Aborted, 0);
  EXPECT_EQ(engine->BytesWritten, 0);
  EXPECT_EQ(engine->Row, nullptr);
  EXPECT_EQ(engine->DitherMode, 1);
  EXPECT_EQ(engine->InkSet, 0);
  EXPECT_EQ(engine->Channels, 4);
  EXPECT_EQ(engine->DotBits, 1);
  EXPECT_EQ(engine->XResolution, 720);
  EXPECT_EQ(engine->YResolution, 720);
  EXPECT_TRUE(static_cast<bool>(engine->ShowMessage));
}

struct InkSetCase {
  int32_t inkSet;
  int32_t dotStyle;
  int32_t channels;
  int32_t dotBits;
  std::array<int32_t, kMaxPlanes> flags;
  int32_t firstLevels, secondLevels;  // screen levels prepared for the two passes
};

TEST(PrintEngineChannelsTest, InkSetsGiveChannelsFlagsAndLevels) {
  const std::vector<InkSetCase> cases = {
      {0, 0, 4, 1, {9, 9, 9, 9, 0, 0, 0, 0}, 1, 1},
      {1, 0, 6, 1, {9, 9, 9, 9, 9, 9, 0, 0}, 1, 1},
      {2, 0, 6, 1, {9, 17, 17, 9, 33, 33, 0, 0}, 1, 2},
      {3, 0, 8, 1, {9, 17, 17, 9, 9, 9, 33, 33}, 1, 2},
      {4, 0, 8, 1, {9, 17, 17, 9, 33, 33, 33, 33}, 1, 3},
      {5, 0, 8, 1, {9, 9, 9, 9, 9, 9, 9, 9}, 1, 1},
      {0, 3, 4, 2, {10, 10, 10, 10, 0, 0, 0, 0}, 3, 3},
      {2, 4, 6, 2, {10, 18, 18, 10, 34, 34, 0, 0}, 3, 6},
      {4, 5, 8, 2, {10, 18, 18, 10, 34, 34, 34, 34}, 3, 9},
      {5, 2, 8, 1, {9, 9, 9, 9, 9, 9, 9, 9}, 1, 1},
      {7, 0, 4, 1, {0, 0, 0, 0, 0, 0, 0, 0}, 1, 1},  // unknown: nothing set
  };
  for (const InkSetCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink set " << c.inkSet << ", dot style " << c.dotStyle);
    Screening screening;
    auto engine = MakeEngine(screening, {.InkSet = c.inkSet, .DotStyle = c.dotStyle});
    EXPECT_EQ(engine->Channels, c.channels);
    EXPECT_EQ(engine->DotBits, c.dotBits);
    EXPECT_EQ(engine->Row->ChannelFlags, c.flags);
    EXPECT_EQ(engine->Row->ChannelCount, c.channels);
    EXPECT_EQ(engine->Row->ColourCodes, (std::array<uint8_t, 8>{0, 2, 1, 4, 5, 6, 0, 0}));
    EXPECT_EQ(engine->Row->Order, (std::array<int32_t, 8>{3, 2, 1, 0, 4, 5, 6, 7}));
    // Full ink (0) stands for the highest level of each pass.
    EXPECT_EQ(screening.Quantizer(TScreenPass::First).LevelOf[0], c.firstLevels);
    EXPECT_EQ(screening.Quantizer(TScreenPass::Second).LevelOf[0], c.secondLevels);
  }
}

TEST(PrintEngineChannelsTest, SetupChannelsWithoutRowRecordIsAnError) {
  Screening screening;
  TPrintEngineRegistry registry;
  RegisterPrinterUnit(registry);
  auto engine = registry.Create(screening);
  EXPECT_THROW(engine->SetupChannels(), ZAssertError);
  EXPECT_THROW(engine->SetScreenAngles({}), ZAssertError);
}

struct AllocCase {
  int32_t channels, dotBits;
  bool errorRows;
  int32_t width;
  std::size_t packBuffer;
};

TEST(PrintEngineRowTest, AllocRowSizes) {
  const std::vector<AllocCase> cases = {
      {4, 1, false, 1000, 126},  // 125 × 128 div 127 + 1
      {4, 2, false, 1000, 252},  // 250 × 128 div 127 + 1
      {8, 1, true, 7200, 908},   // 900 × 128 div 127 + 1
      {1, 1, true, 7, 2},       {6, 2, false, 1, 2}, {4, 1, false, 0, 1},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.channels << " planes, " << c.dotBits << " bits, width " << c.width);
    Screening screening;
    TPrintEngine_Multi engine(screening);
    uint8_t* pack = engine.AllocRow(c.channels, c.dotBits, c.errorRows, c.width);
    ASSERT_NE(engine.Row, nullptr);
    const TRasterRow& row = *engine.Row;
    EXPECT_EQ(pack, row.PackBuffer.data());
    EXPECT_EQ(row.PackBuffer.size(), c.packBuffer);
    EXPECT_EQ(row.Width, c.width);
    EXPECT_EQ(row.ChannelCount, c.channels);
    EXPECT_EQ(row.Direction, 1);
    for (int i = 0; i < kMaxPlanes; ++i) {
      const bool used = i < c.channels;
      const std::size_t size = used ? static_cast<std::size_t>(c.width) + 8 : 0;
      EXPECT_EQ(row.Planes[i].size(), size) << "plane " << i;
      EXPECT_EQ(row.ErrorRows[i].size(), c.errorRows ? size : 0) << "plane " << i;
      if (used) {
        EXPECT_EQ(row.Order[i], i);
        EXPECT_EQ(row.ScreenAngles[i].Cos, 65536);
        EXPECT_EQ(row.ChannelFlags[i], 0);
      }
    }
  }
}

TEST(PrintEngineRowTest, BadRowRecordRequestsAreRefused) {
  Screening screening;
  TPrintEngine_Multi engine(screening);
  EXPECT_THROW(engine.AllocRow(0, 1, false, 100), ZInputError);
  EXPECT_THROW(engine.AllocRow(9, 1, false, 100), ZInputError);
  EXPECT_THROW(engine.AllocRow(4, 1, false, -1), ZInputError);
}

TEST(PrintEngineRowTest, ClearPlanesRestoresNoInk) {
  Screening screening;
  auto engine = MakeEngine(screening, {.InkSet = 1, .Width = 20});
  for (auto& plane : engine->Row->Planes) std::fill(plane.begin(), plane.end(), uint8_t{3});
  engine->ClearPlanes();
  for (int i = 0; i < 6; ++i) {
    const std::vector<uint8_t>& plane = engine->Row->Planes[i];
    EXPECT_EQ(std::vector<uint8_t>(plane.begin(), plane.begin() + 20),
              std::vector<uint8_t>(20, 255));
  }
}

struct AngleCase {
  double degrees;
  int32_t cos, sin;
};

TEST(PrintEngineRowTest, ScreenAnglesAreLimitedAndRounded) {
  const std::vector<AngleCase> cases = {
      {-5, 65536, 0},
      {120, 0, 65536},
      {0, 65536, 0},
      {90, 0, 65536},
      {45, 46341, 46341},
      {30, 56756, 32768},
      {15, 63303, 16962},
      {22.5, 60547, 25080},
      {std::numeric_limits<double>::quiet_NaN(), 65536, 0},
      {std::numeric_limits<double>::infinity(), 0, 65536},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(c.degrees);
    Screening screening;
    auto engine = MakeEngine(screening, {.InkSet = 5});
    for (TScreenAngle& a : engine->Row->ScreenAngles) a.OffsetX = a.OffsetY = 12345;
    std::array<double, kMaxPlanes> degrees{};
    degrees.fill(c.degrees);
    engine->SetScreenAngles(degrees);
    for (const TScreenAngle& a : engine->Row->ScreenAngles) {
      EXPECT_EQ(a.OffsetX, 0);
      EXPECT_EQ(a.OffsetY, 0);
      EXPECT_EQ(a.Cos, c.cos);
      EXPECT_EQ(a.Sin, c.sin);
    }
  }
}

// A job written into a printer file: the header, the given rows, the trailer.
class PrintEngineFileTest : public ::testing::Test {
 protected:
  Bytes RunJob(const TJobSetup& setup, const std::function<void(TPrintEngine_Generic&)>& rows) {
    Screening screening;
    auto engine = MakeEngine(screening, setup);
    const std::string path = folder_.Path("job" + std::to_string(++jobs_) + ".prn");
    EXPECT_TRUE(engine->Open(-1, "job", path)) << engine->LastError.Text;
    engine->WriteHeader();
    rows(*engine);
    EXPECT_EQ(engine->WriteTrailer(), 0);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the file appeared before the job closed";
    EXPECT_TRUE(engine->Close()) << engine->LastError.Text;
    Bytes bytes = ReadBytes(path);
    EXPECT_EQ(engine->BytesWritten, static_cast<int32_t>(bytes.size()));
    return bytes;
  }
  void PrintRow(TPrintEngine_Generic& engine, std::initializer_list<test::TInk> inks) {
    FillRow(engine, inks);
    engine.Row->Direction = -engine.Row->Direction;
    engine.PrintRow(*engine.Row);
  }
  test::ScratchFolder folder_;
  int jobs_ = 0;
};

TEST_F(PrintEngineFileTest, HeaderBytes) {
  struct Case {
    int32_t xres, passes, unidirectional;
    Bytes header;
  };
  for (const Case& c : {Case{720, 8, 0, kHeader720Pass8}, Case{360, 7, 1, kHeader360Pass7Uni}}) {
    SCOPED_TRACE(c.xres);
    Bytes file =
        RunJob({.XResolution = c.xres, .PassCount = c.passes, .Unidirectional = c.unidirectional},
               [](TPrintEngine_Generic&) {});
    EXPECT_EQ(file, Cat({c.header, kTrailer}));
  }
}

TEST_F(PrintEngineFileTest, PassByteTakesOnlyTheDevicePassCounts) {
  for (int32_t passes : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16}) {
    SCOPED_TRACE(passes);
    const bool sent = passes == 2 || passes == 3 || passes == 4 || passes == 5 || passes == 6 ||
                      passes == 8 || passes == 10;
    Bytes file = RunJob({.PassCount = passes}, [](TPrintEngine_Generic&) {});
    ASSERT_GT(file.size(), 20u);
    EXPECT_EQ(file[19], sent ? passes : 4);
    EXPECT_EQ(file[20], 0);
  }
}

// Ink set 0, every dither method: full ink always prints, no ink never does, so the bytes
// are exact. Planes go out yellow, magenta, cyan, black; a plane whose dots all lie in
// pixels 0 … 15 is not sent.
TEST_F(PrintEngineFileTest, RasterRowsAreExactForEveryDitherMethod) {
  for (int32_t mode : {0, 1, 2, 3, 4, 5}) {
    for (int32_t xres : {720, 360}) {
      SCOPED_TRACE(testing::Message() << "dither " << mode << ", " << xres << " dpi");
      const uint8_t unit = xres == 360 ? 0x0A : 0x05;
      Bytes file = RunJob({.DitherMode = mode, .XResolution = xres, .Width = 40},
                          [&](TPrintEngine_Generic& e) {
                            PrintRow(e, {{0, 0, 39}, {2, 5, 5}, {3, 16, 16}});
                            PrintRow(e, {{1, 0, 15}, {2, 8, 23}});
                            PrintRow(e, {});
                          });
      Bytes expected = Cat({
          // row 1: yellow with one dot at pixel 16 (24 dots), black full (40 dots)
          RasterCommand(4, unit, 3, {0x02, 0x00, 0x00, 0x80}),
          RasterCommand(0, unit, 5, {0xFC, 0xFF}),
          kNextLine,
          // row 2: magenta 8 … 23; cyan lies in pixels 0 … 15 only
          RasterCommand(1, unit, 3, {0x02, 0x00, 0xFF, 0xFF}),
          kNextLine,
          // row 3: nothing
          kNextLine,
          kTrailer,
      });
      ASSERT_GT(file.size(), 48u);
      EXPECT_EQ(Bytes(file.begin() + 48, file.end()), expected);
    }
  }
}

// Variable dots: the levels of two-bit screening still go out as one bit per dot.
TEST_F(PrintEngineFileTest, TwoBitDotsPrintAsDots) {
  Bytes file = RunJob({.DotStyle = 3, .Width = 40}, [&](TPrintEngine_Generic& e) {
    PrintRow(e, {{0, 0, 39}});
  });
  EXPECT_EQ(Bytes(file.begin() + 48, file.end()),
            Cat({RasterCommand(0, 0x05, 5, {0xFC, 0xFF}), kNextLine, kTrailer}));
}

// Ink set 2: cyan is screened in the second pass with two levels; full ink becomes a dark
// cyan dot, half ink (128) a light cyan dot on plane 4 (colour 5).
TEST_F(PrintEngineFileTest, LightInkPlanesReceiveTheLightLevels) {
  Bytes file = RunJob({.InkSet = 2, .Width = 32}, [&](TPrintEngine_Generic& e) {
    PrintRow(e, {{1, 16, 23, 0}, {1, 24, 31, 128}});
  });
  EXPECT_EQ(Bytes(file.begin() + 48, file.end()),
            Cat({RasterCommand(2, 0x05, 3, {0x02, 0x00, 0x00, 0xFF}),
                 RasterCommand(5, 0x05, 4, {0xFE, 0x00, 0x00, 0xFF}), kNextLine, kTrailer}));
}

TEST_F(PrintEngineFileTest, SameJobGivesTheSameBytes) {
  auto job = [&](TPrintEngine_Generic& e) {
    for (int r = 0; r < 12; ++r) {
      FillRow(e, {});
      for (int p = 0; p < 4; ++p)
        for (int x = 0; x < 200; ++x)
          e.Row->Planes[p][x] = static_cast<uint8_t>((x * 7 + r * 13 + p * 50) % 256);
      e.Row->Direction = -e.Row->Direction;
      e.PrintRow(*e.Row);
    }
  };
  for (int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    TJobSetup setup{.DitherMode = mode, .Width = 200};
    Bytes first = RunJob(setup, job);
    Bytes second = RunJob(setup, job);
    EXPECT_GT(first.size(), 48u + 12 * kNextLine.size());
    EXPECT_EQ(first, second);
  }
}

TEST_F(PrintEngineFileTest, AbortedOrCancelledJobLeavesNoFile) {
  const std::string path = folder_.Path("job.prn");
  enum How { kWriteFailed, kCancel, kDestroyed };
  for (How how : {kWriteFailed, kCancel, kDestroyed}) {
    SCOPED_TRACE(how);
    Screening screening;
    auto engine = MakeEngine(screening, {});
    ASSERT_TRUE(engine->Open(-1, "job", path));
    engine->WriteHeader();
    if (how == kWriteFailed) {
      engine->Aborted = 1;  // the state a failed write leaves
      EXPECT_FALSE(engine->Close());
      EXPECT_EQ(engine->IsOpen, 0);
    } else if (how == kCancel) {
      engine->Cancel();
      EXPECT_EQ(engine->IsOpen, 0);
    } else {
      engine.reset();
    }
    EXPECT_TRUE(folder_.Names().empty());
  }
}

TEST_F(PrintEngineFileTest, FileThatCannotBeCreatedFailsWithTheCodeShown) {
  Screening screening;
  auto engine = MakeEngine(screening, {});
  std::vector<std::string> shown;
  engine->ShowMessage = [&](const std::string& text) { shown.push_back(text); };
  EXPECT_FALSE(engine->Open(-1, "job", folder_.Path("missing/job.prn")));
  EXPECT_EQ(engine->IsOpen, 0);
  EXPECT_EQ(engine->Aborted, 1);
  EXPECT_NE(engine->LastError.Code, 0);
  EXPECT_FALSE(engine->LastError.Text.empty());
  EXPECT_EQ(shown, std::vector<std::string>{std::to_string(engine->LastError.Code)});
  // Nothing is open, so writing fails and keeps the job aborted.
  EXPECT_FALSE(engine->Write("x", 1));
  EXPECT_EQ(engine->Aborted, 1);
  EXPECT_EQ(engine->BytesWritten, 0);
  EXPECT_FALSE(engine->Close());
}

TEST_F(PrintEngineFileTest, ReopeningStartsAFreshCount) {
  Screening screening;
  auto engine = MakeEngine(screening, {});
  ASSERT_TRUE(engine->Open(-1, "first", folder_.Path("a.prn")));
  engine->WriteHeader();
  ASSERT_TRUE(engine->Close());
  ASSERT_TRUE(engine->Open(-1, "second", folder_.Path("b.prn")));
  EXPECT_EQ(engine->BytesWritten, 0);
  EXPECT_EQ(engine->DocInfo.DocName, "second");
  EXPECT_EQ(engine->DocInfo.DataType, "RAW");
  EXPECT_EQ(engine->WriteTrailer(), 0);
  ASSERT_TRUE(engine->Close());
  EXPECT_EQ(ReadBytes(folder_.Path("a.prn")).size(), kHeader720Pass8.size());
  EXPECT_EQ(ReadBytes(folder_.Path("b.prn")), kTrailer);
}

}  // namespace
}  // namespace zezivo
