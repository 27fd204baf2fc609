#include "color/ulut.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

constexpr TUcrSettings kNone{1.0, 0.5, 1.0, 0.0, 1020, 1};
constexpr TUcrSettings kStandard{0.4, 0.5, 0.7, 1.0, 1020, 1};
constexpr int kBlack = 0, kCyan = 1, kMagenta = 2, kYellow = 3;

int Node(int i, int j, int k) {
  return i * 4225 + j * 65 + k;
}

std::string Values(const std::function<int(int)>& f) {
  std::string s;
  for (int i = 0; i < 256; ++i) s += (i ? "," : "") + std::to_string(f(i));
  return s;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string Tables(const Ulut& lut) {
  return std::string(reinterpret_cast<const char*>(lut.ChannelTable(0)),
                     std::size_t(lut.ChannelCount()) * kLutTableSize);
}

// Node inks that show which node they belong to: cyan, magenta and yellow carry the node's
// three input values, so a converted pixel tells which node it was read from.
class ProbeSource : public TNodeInkSource {
 public:
  std::array<uint8_t, 6> NodeAmounts(bool lab, int v1, int v2, int v3) const override {
    if (lab) return {0, uint8_t(v1), uint8_t((v2 + 128) / 4), uint8_t((v3 + 128) / 4), 0, 0};
    return {0, uint8_t(v1), uint8_t(v2), uint8_t(v3), 0, 0};
  }
};

class ConstantSource : public TNodeInkSource {
 public:
  std::array<uint8_t, 6> NodeAmounts(bool, int, int, int) const override {
    return {40, 50, 60, 70, 80, 90};
  }
};

class FailingSource : public TNodeInkSource {
 public:
  std::array<uint8_t, 6> NodeAmounts(bool, int v1, int, int) const override {
    if (v1 >= 100) throw std::runtime_error("colour table read failed");
    return {};
  }
};

class RecordingObserver : public TLutBuildObserver {
 public:
  std::vector<std::string> warnings;
  std::vector<std::string> starts;
  std::vector<int> progress;
  std::vector<std::pair<std::size_t, std::string>> texts;  // after which Progress call
  int ends = 0;
  void Warning(const std::string& text) override { warnings.push_back(text); }
  void ProgressStart(const std::string& text) override { starts.push_back(text); }
  void Progress(int percent) override { progress.push_back(percent); }
  void ProgressText(const std::string& text) override { texts.emplace_back(progress.size(), text); }
  void ProgressEnd() override { ++ends; }
};

class UlutTest : public ::testing::Test {
 protected:
  UlutTest() {
    // A job without a profile loads the curves of its (missing) profile file: identities.
    curves.LoadInkCurves(TBigIniFile::FromText(""), 0);
    WriteAll(tmp.file("probe.icc"), "[Profile Info]\r\n");
    // Jobs store full profile paths, as the driver keeps them after start-up.
  }

  TLutJob Job(int channels = 4, int mode = 1, TUcrSettings ucr = kNone) {
    TLutJob job;
    job.ChannelCount = channels;
    job.Mode = mode;
    job.ProfilePath = job.StoredProfilePath = "/nonexistent/zezivo/none.icc";
    job.Ucr = ucr;
    return job;
  }
  // A job with an existing profile whose node inks come from the probe, with no black
  // generation and no ink limit, so the tables hold plane value 255 - input value.
  TLutJob ProbeJob(int channels = 4, int mode = 1) {
    TLutJob job = Job(channels, mode, {1.0, 0.5, 1.0, 0.0, 4000, 1});
    job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
    job.Profile = &probe;
    return job;
  }
  void LoadCurves(const std::string& ini) { curves.LoadInkCurves(TBigIniFile::FromText(ini), 0); }
  std::string TempDir() const { return tmp.file("tmp"); }

  test::TempDir tmp;
  InkCurves curves;
  ProbeSource probe;
};

// ---- the uncalibrated separation -------------------------------------------------------

TEST_F(UlutTest, UncalibratedSeparationOfPrimariesAndGreys) {
  struct Case {
    const char* name;
    TUcrSettings ucr;
    int i, j, k;
    int K, C, M, Y;  // plane values, 255 = no ink
  } cases[] = {
      {"red", kNone, 64, 0, 0, 255, 255, 0, 0},
      {"green", kNone, 0, 64, 0, 255, 0, 255, 0},
      {"blue", kNone, 0, 0, 64, 255, 0, 0, 255},
      {"cyan", kNone, 0, 64, 64, 255, 0, 255, 255},
      {"black", kNone, 0, 0, 0, 0, 255, 255, 255},
      {"mid grey is black only", kNone, 32, 32, 32, 128, 255, 255, 255},
      {"dark red", kNone, 32, 0, 0, 128, 255, 0, 0},
      // R 64, G 128, B 255: m = 255, cyan (191) and magenta (127) relative to the brightest.
      {"mixed colour", kNone, 16, 32, 64, 255, 64, 128, 255},
      {"node 63 stands for 252", kNone, 63, 0, 0, 252, 255, 0, 0},
      // Standard: a light grey's black (63) goes wholly onto cyan, magenta and yellow.
      {"light grey under Standard", kStandard, 48, 48, 48, 255, 192, 192, 192},
      {"dark grey under Standard keeps its black", kStandard, 16, 16, 16, 64, 255, 255, 255},
      // Ink limit 300: red's 510 units are scaled to 150 + 150.
      {"ink limit on red", {1.0, 0.5, 1.0, 0.0, 300, 1}, 64, 0, 0, 255, 255, 105, 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ulut lut(curves);
    lut.BuildJobTables(Job(4, 1, c.ucr), TempDir());
    const int n = Node(c.i, c.j, c.k);
    EXPECT_EQ(lut.ChannelTable(kBlack)[n], c.K);
    EXPECT_EQ(lut.ChannelTable(kCyan)[n], c.C);
    EXPECT_EQ(lut.ChannelTable(kMagenta)[n], c.M);
    EXPECT_EQ(lut.ChannelTable(kYellow)[n], c.Y);
  }
}

TEST_F(UlutTest, NodesWithinOneStepOfWhitePrintNoInk) {
  Ulut lut(curves);
  lut.BuildJobTables(Job(4), TempDir());
  for (int i = 63; i <= 64; ++i)
    for (int j = 63; j <= 64; ++j)
      for (int k = 63; k <= 64; ++k)
        for (int c = 0; c < 4; ++c)
          EXPECT_EQ(lut.ChannelTable(c)[Node(i, j, k)], 255) << i << j << k;
  // Two steps away the separation shows again: R 248 against 255 gives a little cyan.
  EXPECT_EQ(lut.ChannelTable(kCyan)[Node(62, 64, 64)], 248);
  EXPECT_EQ(lut.ChannelTable(kMagenta)[Node(64, 62, 64)], 248);
}

TEST_F(UlutTest, CielabWhiteNodeIsTheNeutralOne) {
  ConstantSource constant;
  TLutJob job = Job(4, kLutModeLab);
  job.Profile = &constant;
  Ulut lut(curves);
  lut.BuildJobTables(job, TempDir());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(lut.ChannelTable(c)[Node(64, 32, 32)], 255);
  // Every other node carries the source's inks, the RGB white nodes included.
  EXPECT_EQ(lut.ChannelTable(kBlack)[Node(64, 64, 64)], 255 - 40);
  EXPECT_EQ(lut.ChannelTable(kCyan)[Node(64, 32, 33)], 255 - 50);
  EXPECT_EQ(lut.ChannelTable(kYellow)[Node(63, 32, 32)], 255 - 70);
}

// Curve n is the constant 10 (n + 1): each channel shows which ink's curve it went through.
TEST_F(UlutTest, ChannelsAreInPlaneOrderAndTakeTheirOwnCurves) {
  const char* keys[] = {"Black", "Cyan", "Magenta", "Yellow", "Orange", "Green", "Red", "Blue"};
  std::string ini = "[Curves]\n";
  for (int n = 0; n < 8; ++n)
    ini += std::string(keys[n]) + "=" + Values([n](int) { return 10 * (n + 1); }) + "\n";
  LoadCurves(ini);
  struct Case {
    int channels;
    bool profile;  // the node inks of a profile, or the uncalibrated separation
  } cases[] = {{4, false}, {6, false}, {8, false}, {6, true}, {8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels, profile " << c.profile);
    ConstantSource constant;
    TLutJob job = Job(c.channels);
    if (c.profile) {
      job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
      job.Profile = &constant;
    }
    Ulut lut(curves);
    lut.BuildJobTables(job, TempDir());
    ASSERT_EQ(lut.ChannelCount(), c.channels);
    for (int n : {Node(0, 0, 0), Node(20, 40, 60), Node(62, 64, 64)}) {
      for (int ch = 0; ch < std::min(c.channels, 6); ++ch)
        EXPECT_EQ(lut.ChannelTable(ch)[n], 10 * (ch + 1)) << "channel " << ch;
      // The two last channels of eight carry no ink, except at the white nodes, which take
      // them through the curves as well.
      for (int ch = 6; ch < c.channels; ++ch) EXPECT_EQ(lut.ChannelTable(ch)[n], 255);
    }
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_EQ(lut.ChannelTable(ch)[Node(64, 64, 63)], 10 * (ch + 1)) << "white, channel " << ch;
  }
}

TEST_F(UlutTest, FurtherInksOfAProfileGoThroughGenerationLimitAndCurves) {
  ConstantSource constant;  // K 40, C 50, M 60, Y 70, ink 4 80, ink 5 90
  TLutJob job = Job(6, 1, {1.0, 0.5, 1.0, 0.0, 300, 1});
  job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
  job.Profile = &constant;
  Ulut lut(curves);
  lut.BuildJobTables(job, TempDir());
  // Limit 300 - 40 = 260 over a total of 350: each colour ink times 260 div 350.
  const int n = Node(5, 6, 7);
  EXPECT_EQ(lut.ChannelTable(0)[n], 255 - 40);
  EXPECT_EQ(lut.ChannelTable(1)[n], 255 - 50 * 260 / 350);
  EXPECT_EQ(lut.ChannelTable(2)[n], 255 - 60 * 260 / 350);
  EXPECT_EQ(lut.ChannelTable(3)[n], 255 - 70 * 260 / 350);
  EXPECT_EQ(lut.ChannelTable(4)[n], 255 - 80 * 260 / 350);
  EXPECT_EQ(lut.ChannelTable(5)[n], 255 - 90 * 260 / 350);
}

// ---- job flags and what the user sees ----------------------------------------------------

TEST_F(UlutTest, ProfileChoiceAndWarning) {
  struct Case {
    const char* name;
    bool profileExists;
    int32_t method;
    int mode;
    bool noProfile;
    bool warned;
  } cases[] = {
      {"missing profile, RGB", false, kGmaMethodDefault, 1, true, true},
      {"missing profile, mode 0", false, kGmaMethodDefault, 0, true, true},
      {"missing profile, CIELAB", false, kGmaMethodKClip, kLutModeLab, true, true},
      {"missing profile, ink rows", false, kGmaMethodDefault, kLutModeInk, true, false},
      {"GMA method none asks for no colour management", true, kGmaMethodNone, 1, true, false},
      {"GMA method none without a profile", false, kGmaMethodNone, 1, true, false},
      {"profile present", true, kGmaMethodDefault, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLutJob job = Job(4, c.mode);
    if (c.profileExists) job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
    job.Gma.Method = c.method;
    RecordingObserver observer;
    Ulut lut(curves);
    lut.DisableCachedLut = true;
    const TLutBuildInfo info = lut.BuildJobTables(job, TempDir(), &observer);
    EXPECT_EQ(info.NoProfile, c.noProfile);
    ASSERT_EQ(observer.warnings.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(observer.warnings[0], "No Profile selected!\rYou will not obtain correct results.");
    }
    // Uncalibrated black at node 0, or no ink at all from a profile without its colour table.
    if (c.mode != kLutModeLab) {
      EXPECT_EQ(lut.ChannelTable(kBlack)[0], c.noProfile ? 0 : 255);
    }
  }
}

TEST_F(UlutTest, ProgressIsShownWhileBuildingOnly) {
  RecordingObserver first;
  Ulut lut(curves);
  lut.BuildJobTables(Job(), TempDir(), &first);
  EXPECT_EQ(first.starts, std::vector<std::string>{"Building Lookup Tables..."});
  ASSERT_EQ(first.progress.size(), 65u);
  EXPECT_EQ(first.progress.front(), 0);
  EXPECT_EQ(first.progress[32], 50);
  EXPECT_EQ(first.progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(first.progress.begin(), first.progress.end()));
  EXPECT_EQ(first.ends, 1);
  // The text is set again after every 4291 nodes: 64 times, the n-th within red node
  // 4291 n div 4225 (whose Progress call came before it).
  ASSERT_EQ(first.texts.size(), 64u);
  for (std::size_t n = 1; n <= first.texts.size(); ++n) {
    EXPECT_EQ(first.texts[n - 1].first, 4291 * n / 4225 + 1) << n;
    EXPECT_EQ(first.texts[n - 1].second, "Building Lookup Tables...") << n;
  }

  RecordingObserver second;  // the same job again comes from the cache
  lut.BuildJobTables(Job(), TempDir(), &second);
  EXPECT_TRUE(second.starts.empty());
  EXPECT_TRUE(second.progress.empty());
  EXPECT_TRUE(second.texts.empty());
}

TEST_F(UlutTest, FailedBuildLeavesNoTablesAndNoCache) {
  FailingSource failing;
  TLutJob job = Job();
  job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
  job.Profile = &failing;
  RecordingObserver observer;
  Ulut lut(curves);
  lut.BuildJobTables(Job(), TempDir());
  ASSERT_TRUE(lut.HasTables());
  EXPECT_THROW(lut.BuildJobTables(job, TempDir(), &observer), std::runtime_error);
  EXPECT_FALSE(lut.HasTables());
  EXPECT_EQ(observer.ends, 1);  // the progress window is closed
  EXPECT_FALSE(fs::exists(LutCacheFileName(TempDir(), LutCacheKey(job))));
  uint8_t buffer[8];
  uint8_t* rows[] = {buffer, buffer, buffer, buffer};
  EXPECT_THROW(lut.ConvertRow(buffer, buffer, buffer, 1, nullptr, rows, 8), ZError);
}

TEST_F(UlutTest, UnsupportedChannelCountsAreRefused) {
  for (int channels : {0, -1, 9}) {
    Ulut lut(curves);
    EXPECT_THROW(lut.BuildJobTables(Job(channels), TempDir()), ZInputError) << channels;
    EXPECT_FALSE(lut.HasTables());
  }
}

// ---- row conversion -----------------------------------------------------------------------

class ConvertRowTest : public UlutTest {
 protected:
  static constexpr uint8_t kUntouched = 0x5A;

  // Converts one row into fresh buffers of `width` + 8 bytes that start as kUntouched.
  std::vector<std::vector<uint8_t>> Convert(const Ulut& lut, const std::vector<uint8_t>& r1,
                                            const std::vector<uint8_t>& r2,
                                            const std::vector<uint8_t>& r3, int width = -1,
                                            const std::vector<uint8_t>* r4 = nullptr) {
    const int length = int(r1.size());
    if (width < 0) width = length;
    std::vector<std::vector<uint8_t>> out(lut.ChannelCount(),
                                          std::vector<uint8_t>(width + 8, kUntouched));
    std::vector<uint8_t*> rows;
    for (auto& row : out) rows.push_back(row.data());
    lut.ConvertRow(r1.data(), r2.data(), r3.data(), length, r4 ? r4->data() : nullptr, rows, width);
    return out;
  }
  // The node a probe-table pixel was read from, per component (i, j, k).
  static int ProbeNode(uint8_t plane) {
    const int value = 255 - plane;
    return value == 255 ? 64 : value / 4;
  }
  static std::vector<int> Nodes(const std::vector<uint8_t>& row, int count) {
    std::vector<int> nodes;
    for (int x = 0; x < count; ++x) nodes.push_back(ProbeNode(row[x]));
    return nodes;
  }
};

// The red component (the third row) carries a remainder of the node step from pixel to pixel.
TEST_F(ConvertRowTest, CarryOfTheNodeStep) {
  struct Case {
    const char* name;
    std::vector<uint8_t> red;
    std::vector<int> nodes;
  } cases[] = {
      {"constant 2 alternates nodes 0 and 1", {2, 2, 2, 2, 2, 2}, {0, 1, 0, 1, 0, 1}},
      {"constant 1 reaches node 1 every fourth pixel",
       {1, 1, 1, 1, 1, 1, 1, 1},
       {0, 0, 0, 1, 0, 0, 0, 1}},
      {"multiples of 4 select their node", {0, 4, 128, 252}, {0, 1, 32, 63}},
      {"255 selects the last node", {255, 255, 255}, {64, 64, 64}},
      {"254 plus a carry reaches the last node and drops the carry",
       {254, 254, 254, 254},
       {63, 64, 63, 64}},
      {"253 carries into 254 and 255", {253, 253, 253, 253}, {63, 63, 64, 63}},
      {"a carry after 255 starts again at 0", {255, 2, 2}, {64, 0, 1}},
  };
  Ulut lut(curves);
  lut.BuildJobTables(ProbeJob(), TempDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> zero(c.red.size(), 0);
    auto out = Convert(lut, zero, zero, c.red);
    EXPECT_EQ(Nodes(out[kCyan], int(c.red.size())), c.nodes);  // cyan carries red
    EXPECT_EQ(Nodes(out[kYellow], int(c.red.size())), std::vector<int>(c.red.size(), 0));
  }
}

TEST_F(ConvertRowTest, ComponentOrderOfRgbAndCielabRows) {
  const std::vector<uint8_t> r1{8, 8}, r2{40, 40}, r3{200, 200};
  {
    Ulut lut(curves);
    lut.BuildJobTables(ProbeJob(), TempDir());
    auto out = Convert(lut, r1, r2, r3);
    // RGB rows come as blue, green, red: red (r3) is the outer node.
    EXPECT_EQ(ProbeNode(out[kCyan][0]), 50);
    EXPECT_EQ(ProbeNode(out[kMagenta][0]), 10);
    EXPECT_EQ(ProbeNode(out[kYellow][0]), 2);
  }
  {
    Ulut lut(curves);
    lut.BuildJobTables(ProbeJob(4, kLutModeLab), TempDir());
    auto out = Convert(lut, r1, r2, r3);
    // CIELAB rows come as L, a, b; the probe's cyan is L = i * 100 div 64, magenta j, yellow k.
    EXPECT_EQ(255 - out[kCyan][0], 2 * 100 / 64);
    EXPECT_EQ(255 - out[kMagenta][0], 10);
    EXPECT_EQ(255 - out[kYellow][0], 50);
  }
}

TEST_F(ConvertRowTest, CielabRowsTruncateWithoutCarry) {
  Ulut lut(curves);
  lut.BuildJobTables(ProbeJob(4, kLutModeLab), TempDir());
  const std::vector<uint8_t> two(6, 2), zero(6, 0), high{254, 255, 3, 7, 8, 255};
  auto out = Convert(lut, zero, two, high);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(255 - out[kMagenta][x], 0) << x;
  const std::vector<int> expected{63, 64, 0, 1, 2, 64};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(255 - out[kYellow][x], expected[x]) << x;
}

// Each call is one row: the carry starts at 0 again, whatever the last call left over.
TEST_F(ConvertRowTest, EveryCallStartsItsRowWithoutCarry) {
  Ulut lut(curves);
  lut.BuildJobTables(ProbeJob(), TempDir());
  const std::vector<uint8_t> zero(3, 0), two(3, 2);
  auto first = Convert(lut, zero, zero, two);
  auto second = Convert(lut, zero, zero, two);
  EXPECT_EQ(Nodes(first[kCyan], 3), (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(Nodes(second[kCyan], 3), (std::vector<int>{0, 1, 0}));
  // A row split across two calls is two rows: the second half does not continue the carry.
  const std::vector<uint8_t> zero2(2, 0), two2(2, 2), one(1, 2), zero1(1, 0);
  auto head = Convert(lut, zero1, zero1, one);
  auto tail = Convert(lut, zero2, zero2, two2);
  EXPECT_EQ(Nodes(head[kCyan], 1), std::vector<int>{0});
  EXPECT_EQ(Nodes(tail[kCyan], 2), (std::vector<int>{0, 1}));
}

TEST_F(ConvertRowTest, LengthIsLimitedToTheRowWidth) {
  Ulut lut(curves);
  lut.BuildJobTables(Job(), TempDir());
  const std::vector<uint8_t> px(10, 0);  // black
  auto out = Convert(lut, px, px, px, 6);
  for (int x = 0; x < 14; ++x) EXPECT_EQ(out[kBlack][x], x < 6 ? 0 : kUntouched) << x;
  auto none = Convert(lut, std::vector<uint8_t>{}, {}, {}, 6);
  for (int x = 0; x < 14; ++x) EXPECT_EQ(none[kBlack][x], kUntouched);
}

// Node inks that differ in every channel from node to node.
class VaryingSource : public TNodeInkSource {
 public:
  std::array<uint8_t, 6> NodeAmounts(bool lab, int v1, int v2, int v3) const override {
    if (lab) {
      v2 += 128;
      v3 += 128;
    }
    std::array<uint8_t, 6> a;
    for (int n = 0; n < 6; ++n) a[n] = uint8_t((v1 * (n + 1) + v2 * 3 + v3 * (7 - n)) & 0xFF);
    return a;
  }
};

// The row loop reads packed node words; it must give exactly the channel tables' bytes, in
// every channel (the last two of eight differ only at the white nodes, here through curves
// that invert).
TEST_F(ConvertRowTest, RowsMatchTheChannelTablesForEveryChannelCount) {
  LoadCurves("[Curves]\nRed=" + Values([](int i) { return 255 - i; }) +
             "\nBlue=" + Values([](int i) { return 255 - i; }) + "\n");
  VaryingSource varying;
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> noise(-6, 6), any(0, 255);
  for (int channels : {1, 3, 4, 5, 6, 7, 8}) {
    for (int mode : {1, kLutModeLab}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, mode " << mode);
      const bool lab = mode == kLutModeLab;
      TLutJob job = Job(channels, mode, kStandard);
      job.ProfilePath = job.StoredProfilePath = tmp.file("probe.icc");
      job.Profile = &varying;
      Ulut lut(curves);
      lut.DisableCachedLut = true;
      lut.BuildJobTables(job, TempDir());
      const int n = 3000;
      std::vector<uint8_t> r[3];
      for (int p = 0; p < 3; ++p) {
        for (int x = 0; x < n; ++x) {
          int v = x < 100 ? any(rng) : std::clamp(x * (p + 1) / 40 % 256 + noise(rng), 0, 255);
          if (x < 5) v = (lab && p > 0) ? 128 : 255;     // the white node
          if (x >= 1000 && x < 1040) v = 255;            // a run of paper white
          if (x >= 2000 && x < 2040) v = 254 - (x % 3);  // bright values that reach 255
          if (x >= 2500 && x < 2540) v = 251;            // the brightest value with a carry
          r[p].push_back(uint8_t(v));
        }
      }
      auto out = Convert(lut, r[0], r[1], r[2]);
      const std::vector<uint8_t>* order[3] = {lab ? &r[0] : &r[2], &r[1], lab ? &r[2] : &r[0]};
      int carry[3] = {0, 0, 0};
      for (int x = 0; x < n; ++x) {
        int node[3];
        for (int p = 0; p < 3; ++p) {
          const int v = (*order[p])[x] + carry[p];
          node[p] = v < 255 ? v / 4 : 64;
          carry[p] = (v < 255 && !lab) ? v % 4 : 0;
        }
        for (int c = 0; c < channels; ++c)
          ASSERT_EQ(out[c][x], lut.ChannelTable(c)[Node(node[0], node[1], node[2])])
              << "pixel " << x << " channel " << c;
      }
      for (int c = 0; c < channels; ++c) EXPECT_EQ(out[c][n], kUntouched);
      if (channels == 8) {
        EXPECT_EQ(out[7][0], 0);  // the white node's inverted Blue curve
      }
    }
  }
}

// A node written after the build (a spot colour) is what the next rows read.
TEST_F(ConvertRowTest, NodeWrittenAfterTheBuildReachesTheRows) {
  for (int channels : {4, 6}) {
    SCOPED_TRACE(channels);
    Ulut lut(curves);
    lut.BuildJobTables(Job(channels), TempDir());
    lut.WriteNodeInks(50, 10, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(lut.ChannelTable(kYellow)[Node(50, 10, 2)], 255 - 4);
    const std::vector<uint8_t> blue(32, 8), green(32, 40), red(32, 200);
    auto out = Convert(lut, blue, green, red);
    for (int x : {0, 20}) {  // in a block of sixteen and in the tail
      EXPECT_EQ(out[kBlack][x], 255 - 1);
      EXPECT_EQ(out[kCyan][x], 255 - 2);
      EXPECT_EQ(out[kYellow][x], 255 - 4);
      if (channels == 6) {
        EXPECT_EQ(out[5][x], 255 - 6);
      }
    }
  }
  Ulut empty(curves);
  EXPECT_THROW(empty.WriteWhiteNode(0, 0, 0), ZAssertError);
  Ulut lut(curves);
  lut.BuildJobTables(Job(), TempDir());
  EXPECT_THROW(lut.UncalibratedSeparation(65, 0, 0, 255, 0, 0), ZAssertError);
}

TEST_F(ConvertRowTest, FourComponentRowsBypassTheTables) {
  LoadCurves("[Curves]\nCyan=" + Values([](int i) { return i / 2; }) +
             "\nOrange=" + Values([](int i) { return i == 255 ? 250 : i; }) + "\n");
  Ulut lut(curves);
  lut.BuildJobTables(Job(6, kLutModeInk, kStandard), TempDir());
  const std::vector<uint8_t> c{0, 255, 100}, m{10, 0, 0}, y{20, 0, 255}, k{255, 0, 50};
  auto out = Convert(lut, c, m, y, -1, &k);
  for (int x = 0; x < 3; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(out[kBlack][x], 255 - k[x]);  // no black generation on a finished separation
    EXPECT_EQ(out[kCyan][x], (255 - c[x]) / 2);
    EXPECT_EQ(out[kMagenta][x], 255 - m[x]);
    EXPECT_EQ(out[kYellow][x], 255 - y[x]);
    EXPECT_EQ(out[4][x], 250);  // no further ink, through its curve
    EXPECT_EQ(out[5][x], 255);
  }
  uint8_t buffer[16];
  uint8_t* rows[6] = {buffer, buffer, buffer, buffer, buffer, buffer};
  EXPECT_THROW(lut.ConvertRow(c.data(), m.data(), y.data(), 3, nullptr, rows, 8), ZInputError);
}

TEST_F(ConvertRowTest, RefusesRowsItCannotFill) {
  Ulut lut(curves);
  std::vector<uint8_t> px(4, 0), row(16, 0);
  uint8_t* rows[4] = {row.data(), row.data(), row.data(), row.data()};
  EXPECT_THROW(lut.ConvertRow(px.data(), px.data(), px.data(), 4, nullptr, rows, 8), ZError);
  lut.BuildJobTables(Job(), TempDir());
  EXPECT_THROW(lut.ConvertRow(px.data(), px.data(), px.data(), 4, nullptr,
                              std::span<uint8_t* const>(rows, 3), 8),
               ZInputError);
  uint8_t* withGap[4] = {row.data(), nullptr, row.data(), row.data()};
  EXPECT_THROW(lut.ConvertRow(px.data(), px.data(), px.data(), 4, nullptr, withGap, 8),
               ZInputError);
  EXPECT_THROW(lut.ConvertRow(px.data(), nullptr, px.data(), 4, nullptr, rows, 8), ZInputError);
  lut.FreeJobTables();
  EXPECT_THROW(lut.ConvertRow(px.data(), px.data(), px.data(), 4, nullptr, rows, 8), ZError);
}

// ---- the disk cache -------------------------------------------------------------------------

// The key's own arithmetic, written as a polynomial: all-zero records multiply the start
// value by 131 once per byte.
uint32_t Times131(uint32_t key, int bytes) {
  for (int n = 0; n < bytes; ++n) key *= 131u;
  return key;
}

TEST(LutCacheKey, FollowsTheRecordBytesInOrder) {
  TLutJob job;
  job.ProfilePath.clear();
  job.Gma = TGmaRecord{};
  std::memset(&job.Ucr, 0, sizeof job.Ucr);
  job.ChannelCount = 4;
  job.Mode = 1;
  EXPECT_EQ(LutCacheKey(job), Times131(41, 1552 + 40));  // 0 + 4 * 10 + 1
  job.Mode = kLutModeLab;
  job.ChannelCount = 6;
  EXPECT_EQ(LutCacheKey(job), Times131(63, 1552 + 40));  // 1 + 6 * 10 + 2
  // The profile path as stored, not the completed path the job opens.
  job.StoredProfilePath = "AB";
  job.ProfilePath = "/host/Profiles/AB";
  EXPECT_EQ(LutCacheKey(job), Times131((63u * 131u + 'A') * 131u + 'B', 1552 + 40));
  // The last byte of the UCR record enters last, with no factor after it.
  job.StoredProfilePath.clear();
  job.Ucr.Mode = 0x01000000;  // the high byte of the last field
  EXPECT_EQ(LutCacheKey(job), Times131(63, 1552 + 40) + 1u);
  // Bytes count as unsigned.
  job.Ucr.Mode = int32_t(0xFF000000u);
  EXPECT_EQ(LutCacheKey(job), Times131(63, 1552 + 40) + 255u);
}

TEST(LutCacheKey, FileNameInTheQuillmontFolder) {
  EXPECT_EQ(LutCacheFileName("/tmp", 0x00ABCDEFu), "/tmp/Quillmont/~QM#00ABCDEF.tmp");
  EXPECT_EQ(LutCacheFileName("/var/tmp/", 0xFEDCBA98u), "/var/tmp/Quillmont/~QM#FEDCBA98.tmp");
  EXPECT_EQ(LutCacheFolder("/x/"), "/x/Quillmont/");
}

// The cache lives in the system's temporary folder ($TMPDIR here), whatever "TempDir" the
// system paths hold.
TEST(LutCacheKey, TheCacheFolderIsInTheSystemsTemporaryFolder) {
  test::IsolatedEnvironment env;
  EXPECT_EQ(LutCacheTempDir(), env.root().file("tmp") + "/");
  EXPECT_EQ(LutCacheFolder(LutCacheTempDir()), env.root().file("tmp") + "/Quillmont/");
}

// "Flush Cache" deletes the cached tables and nothing else of the folder.
TEST(LutCacheKey, FlushCacheDeletesTheCachedTablesOnly) {
  test::TempDir tmp;
  EXPECT_EQ(FlushLutCache(tmp.dir()), -1);  // no cache folder: nothing to say
  const std::string folder = LutCacheFolder(tmp.dir());
  fs::create_directories(folder);
  EXPECT_EQ(FlushLutCache(tmp.dir()), 0);
  for (uint32_t key : {1u, 0xABCDEF01u, 7u}) WriteAll(LutCacheFileName(tmp.dir(), key), "x");
  WriteAll(folder + "other.tmp", "keep");
  WriteAll(folder + "~QM#1.txt", "keep");
  EXPECT_EQ(FlushLutCache(tmp.dir()), 3);
  EXPECT_FALSE(fs::exists(LutCacheFileName(tmp.dir(), 1u)));
  EXPECT_TRUE(fs::exists(folder + "other.tmp"));
  EXPECT_TRUE(fs::exists(folder + "~QM#1.txt"));
}

TEST_F(UlutTest, EverySettingThatShapesTheTablesChangesTheKey) {
  const TLutJob base = Job();
  struct Case {
    const char* name;
    std::function<void(TLutJob&)> change;
  } cases[] = {
      {"one byte of the GMA description", [](TLutJob& j) { j.Gma.Desc.text[3] ^= 1; }},
      {"GMA switched off", [](TLutJob& j) { j.Gma.Disabled = 1; }},
      {"an anchor parameter", [](TLutJob& j) { j.Gma.Anchors[11].HueParams[9] = 0.25; }},
      {"GMA method", [](TLutJob& j) { j.Gma.Method = kGmaMethodKClip; }},
      {"UCR curve point", [](TLutJob& j) { j.Ucr.X1 = 0.41; }},
      {"ink limit", [](TLutJob& j) { j.Ucr.MaxInk = 1000; }},
      {"UCR mode", [](TLutJob& j) { j.Ucr.Mode = 0; }},
      {"stored profile path", [](TLutJob& j) { j.StoredProfilePath += "x"; }},
      {"channel count", [](TLutJob& j) { j.ChannelCount = 6; }},
      {"mode", [](TLutJob& j) { j.Mode = 0; }},
      {"CIELAB input", [](TLutJob& j) { j.Mode = kLutModeLab; }},
  };
  for (const Case& c : cases) {
    TLutJob changed = base;
    c.change(changed);
    EXPECT_NE(LutCacheKey(changed), LutCacheKey(base)) << c.name;
    EXPECT_NE(LutCacheFileName(TempDir(), LutCacheKey(changed)),
              LutCacheFileName(TempDir(), LutCacheKey(base)))
        << c.name;
  }
  EXPECT_EQ(LutCacheKey(Job()), LutCacheKey(base));
}

TEST_F(UlutTest, SecondJobWithTheSameSettingsLoadsTheCache) {
  const TLutJob job = Job(4, 1, kStandard);
  Ulut first(curves);
  const TLutBuildInfo built = first.BuildJobTables(job, TempDir());
  EXPECT_FALSE(built.FromCache);
  EXPECT_TRUE(built.CacheWritten);
  EXPECT_EQ(built.CacheKey, LutCacheKey(job));
  EXPECT_EQ(built.CacheFile, LutCacheFileName(TempDir(), built.CacheKey));
  EXPECT_TRUE(std::regex_match(fs::path(built.CacheFile).filename().string(),
                               std::regex("~QM#[0-9A-F]{8}\\.tmp")));
  EXPECT_EQ(fs::path(built.CacheFile).parent_path(), fs::path(TempDir()) / "Quillmont");
  EXPECT_EQ(ReadAll(built.CacheFile), Tables(first));

  // Mark a node in the file: the next job's tables show the mark, so they came from the file.
  std::string bytes = ReadAll(built.CacheFile);
  const std::size_t marked = 2 * std::size_t(kLutTableSize) + Node(10, 20, 30);
  bytes[marked] = char(uint8_t(bytes[marked]) ^ 0xFF);
  WriteAll(built.CacheFile, bytes);

  Ulut second(curves);
  const TLutBuildInfo loaded = second.BuildJobTables(job, TempDir());
  EXPECT_TRUE(loaded.FromCache);
  EXPECT_FALSE(loaded.CacheWritten);  // the file already holds these tables
  EXPECT_EQ(Tables(second), bytes);
  EXPECT_EQ(ReadAll(built.CacheFile), bytes);

  // Another job (one GMA byte changed) does not read that file.
  TLutJob other = job;
  other.Gma.Desc.text[0] = 'Z';
  Ulut third(curves);
  const TLutBuildInfo otherInfo = third.BuildJobTables(other, TempDir());
  EXPECT_FALSE(otherInfo.FromCache);
  EXPECT_NE(otherInfo.CacheFile, built.CacheFile);
  EXPECT_EQ(Tables(third), Tables(first));  // same tables, built afresh
}

TEST_F(UlutTest, CacheFileOfTheWrongSizeIsRebuilt) {
  const TLutJob job = Job(4);
  Ulut reference(curves);
  reference.DisableCachedLut = true;
  reference.BuildJobTables(job, TempDir());
  const std::string file = LutCacheFileName(TempDir(), LutCacheKey(job));
  for (std::size_t size : {std::size_t(0), std::size_t(1000), std::size_t(4 * kLutTableSize - 1),
                           std::size_t(4 * kLutTableSize + 1), std::size_t(6 * kLutTableSize)}) {
    SCOPED_TRACE(size);
    fs::create_directories(fs::path(file).parent_path());
    WriteAll(file, std::string(size, '\0'));
    Ulut lut(curves);
    const TLutBuildInfo info = lut.BuildJobTables(job, TempDir());
    EXPECT_FALSE(info.FromCache);
    EXPECT_TRUE(info.CacheWritten);
    EXPECT_EQ(Tables(lut), Tables(reference));
    EXPECT_EQ(ReadAll(file), Tables(reference));
  }
}

TEST_F(UlutTest, DisabledCacheIsNeitherReadNorWritten) {
  const TLutJob job = Job(4);
  const std::string file = LutCacheFileName(TempDir(), LutCacheKey(job));
  {
    Ulut lut(curves);
    lut.DisableCachedLut = true;
    const TLutBuildInfo info = lut.BuildJobTables(job, TempDir());
    EXPECT_FALSE(info.CacheWritten);
    EXPECT_TRUE(info.CacheFile.empty());
    EXPECT_FALSE(fs::exists(fs::path(TempDir()) / "Quillmont"));
  }
  // A valid cache file with a marked node is ignored and left as it is.
  Ulut writer(curves);
  writer.BuildJobTables(job, TempDir());
  std::string bytes = ReadAll(file);
  bytes[Node(1, 2, 3)] = char(uint8_t(bytes[Node(1, 2, 3)]) ^ 0xFF);
  WriteAll(file, bytes);
  Ulut lut(curves);
  lut.DisableCachedLut = true;
  const TLutBuildInfo info = lut.BuildJobTables(job, TempDir());
  EXPECT_FALSE(info.FromCache);
  EXPECT_FALSE(info.CacheWritten);
  EXPECT_EQ(Tables(lut), Tables(writer));
  EXPECT_EQ(ReadAll(file), bytes);
}

TEST_F(UlutTest, NoCacheWhenTheTemporaryDriveIsShortOfSpace) {
  struct Case {
    int64_t freeBytes;
    bool written;
  } cases[] = {
      {-1, false}, {0, false}, {524288000, false}, {524288001, true}, {int64_t(1) << 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeBytes);
    test::TempDir drive;
    std::vector<std::string> asked;
    Ulut lut(curves);
    lut.SetFreeSpaceQuery([&](const std::string& folder) {
      asked.push_back(folder);
      return c.freeBytes;
    });
    const TLutBuildInfo info = lut.BuildJobTables(Job(), drive.file("tmp"));
    EXPECT_EQ(info.CacheWritten, c.written);
    EXPECT_EQ(fs::exists(info.CacheFile), c.written);
    EXPECT_EQ(asked, std::vector<std::string>{drive.file("tmp")});
    EXPECT_TRUE(lut.HasTables());  // the job's tables are used all the same
    EXPECT_EQ(lut.ChannelTable(kBlack)[0], 0);
  }
}

// A process killed while it writes the cache file (the kill is sent the moment the build asks
// for the free space, just before the write) leaves either no cache file or a whole one with
// the job's tables, never a cut one that a later job would load. Several kills land at slightly
// different points of the write.
TEST_F(UlutTest, AProcessKilledWhileWritingTheCacheLeavesNoCutFile) {
  const TLutJob job = Job(8, 1, kStandard);
  Ulut reference(curves);
  const TLutBuildInfo built = reference.BuildJobTables(job, TempDir());
  const std::string expected = Tables(reference);
  const std::string file = built.CacheFile;
  for (int delayMicroseconds : {0, 50, 200, 800}) {
    SCOPED_TRACE(delayMicroseconds);
    fs::remove(file);
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(toParent[0]);
      Ulut lut(curves);
      lut.SetFreeSpaceQuery([&](const std::string&) -> int64_t {
        const char ready = 'w';
        if (write(toParent[1], &ready, 1) != 1) _exit(3);
        return int64_t(1) << 40;
      });
      lut.BuildJobTables(job, TempDir());
      // Written before the kill arrived: wait for it.
      for (;;) pause();
    }
    close(toParent[1]);
    char ready = 0;
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    usleep(static_cast<useconds_t>(delayMicroseconds));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(toParent[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (fs::exists(file)) {
      EXPECT_EQ(ReadAll(file), expected);
    }
    // A later job gets the right tables whatever the kill left.
    Ulut later(curves);
    later.BuildJobTables(job, TempDir());
    EXPECT_EQ(Tables(later), expected);
  }
}

TEST_F(UlutTest, CacheThatCannotBeWrittenLeavesTheJobItsTables) {
  const TLutJob job = Job();
  // The cache folder's name is taken by a file: no cache at all.
  fs::create_directories(TempDir());
  WriteAll(TempDir() + "/Quillmont", "not a folder");
  Ulut blocked(curves);
  const TLutBuildInfo none = blocked.BuildJobTables(job, TempDir());
  EXPECT_FALSE(none.CacheWritten);
  EXPECT_TRUE(blocked.HasTables());
  fs::remove(TempDir() + "/Quillmont");

  // The cache file's name is taken by a folder: the write fails, the job goes on.
  fs::create_directories(LutCacheFileName(TempDir(), LutCacheKey(job)));
  Ulut lut(curves);
  const TLutBuildInfo info = lut.BuildJobTables(job, TempDir());
  EXPECT_FALSE(info.FromCache);
  EXPECT_FALSE(info.CacheWritten);
  EXPECT_EQ(lut.ChannelTable(kBlack)[0], 0);
}

// The white nodes follow the current ink curves even when the rest comes from the cache; the
// file is then brought up to date.
TEST_F(UlutTest, CachedTablesGetTheCurrentWhiteNodes) {
  const TLutJob job = Job(4);
  Ulut first(curves);
  first.BuildJobTables(job, TempDir());
  LoadCurves("[Curves]\nBlack=" + Values([](int i) { return i == 255 ? 250 : i; }) + "\n");
  Ulut second(curves);
  const TLutBuildInfo info = second.BuildJobTables(job, TempDir());
  EXPECT_TRUE(info.FromCache);
  EXPECT_TRUE(info.CacheWritten);
  EXPECT_EQ(second.ChannelTable(kBlack)[Node(64, 64, 64)], 250);
  EXPECT_EQ(second.ChannelTable(kBlack)[Node(32, 64, 64)], 255);  // from the cache, as built
  EXPECT_EQ(ReadAll(info.CacheFile), Tables(second));
}

// ---- determinism ------------------------------------------------------------------------

TEST_F(UlutTest, SameJobGivesTheSameBytes) {
  for (int mode : {1, kLutModeLab, kLutModeInk}) {
    SCOPED_TRACE(mode);
    test::TempDir a, b;
    const TLutJob job = Job(6, mode, kStandard);
    Ulut first(curves), second(curves);
    const TLutBuildInfo ia = first.BuildJobTables(job, a.file("tmp"));
    const TLutBuildInfo ib = second.BuildJobTables(job, b.file("tmp"));
    ASSERT_FALSE(ia.FromCache);
    ASSERT_FALSE(ib.FromCache);
    EXPECT_EQ(Tables(first), Tables(second));
    EXPECT_EQ(ReadAll(ia.CacheFile), ReadAll(ib.CacheFile));
    EXPECT_EQ(fs::path(ia.CacheFile).filename(), fs::path(ib.CacheFile).filename());
    std::vector<uint8_t> r1(500), r2(500), r3(500);
    for (int x = 0; x < 500; ++x) {
      r1[x] = uint8_t(x * 7);
      r2[x] = uint8_t(x * 3 + 1);
      r3[x] = uint8_t(x / 2);
    }
    std::vector<std::vector<uint8_t>> outA(6, std::vector<uint8_t>(500)), outB = outA;
    std::vector<uint8_t*> rowsA, rowsB;
    for (int c = 0; c < 6; ++c) {
      rowsA.push_back(outA[c].data());
      rowsB.push_back(outB[c].data());
    }
    first.ConvertRow(r1.data(), r2.data(), r3.data(), 500, r1.data(), rowsA, 500);
    second.ConvertRow(r1.data(), r2.data(), r3.data(), 500, r1.data(), rowsB, 500);
    EXPECT_EQ(outA, outB);
  }
}

}  // namespace
}  // namespace zezivo
