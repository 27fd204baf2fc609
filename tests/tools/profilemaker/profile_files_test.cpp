#include "tools/profilemaker/profile_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/errors.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

uint32_t U32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + std::size_t(i)]);
  return v;
}
float F32(const std::string& b, std::size_t at) {
  const uint32_t u = U32(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(ProfileTableFileTest, HeaderAndNodesLieWhereTheDriverReadsThem) {
  TInkTable t;
  t.Inks.assign(kTableNodeCount, TCmyk{0, 0, 0, 0});
  t.InGamut.assign(kTableNodeCount, 0);
  struct TNode {
    int p, q, r;
    TCmyk inks;  // C, M, Y, K fractions
    bool inGamut;
    std::array<uint8_t, 7> bytes;  // K, C, M, Y, ink 4, ink 5, flag
  } nodes[] = {
      {0, 0, 0, {1.0, 0.0, 0.0, 0.0}, false, {0, 255, 0, 0, 0, 0, 0}},
      {64, 64, 64, {0.0, 0.0, 0.0, 1.0}, true, {255, 0, 0, 0, 0, 0, 1}},
      {1, 2, 3, {10 / 255.0, 20 / 255.0, 30 / 255.0, 40 / 255.0}, true, {40, 10, 20, 30, 0, 0, 1}},
      // Amounts round half to even: 0.5 → 0, 1.5 → 2, 2.5 → 2; beyond the range clamped.
      {32, 32, 32, {0.5 / 255, 1.5 / 255, 2.5 / 255, 1.2}, false, {255, 0, 2, 2, 0, 0, 0}},
  };
  int inGamut = 0;
  for (const TNode& n : nodes) {
    const int i = TableNodeIndex(n.p, n.q, n.r);
    t.Inks[std::size_t(i)] = n.inks;
    t.InGamut[std::size_t(i)] = n.inGamut;
    inGamut += n.inGamut;
  }
  t.InGamutCount = inGamut;
  TTableHeaderInfo info;
  info.PaperWhite = {0.96, 1.0, 0.85};
  info.BlackPoint = {0.011, 0.0099, 0.0123};
  info.MaxInkPercent = 330.0;
  info.PatchCount = 1617;
  info.Fit = {1617, 0.17, 0.14, 0.35, 0.91};
  info.YuleNielsenN = 1.75;
  const std::string b = ProfileTableFileBytes(t, info);

  ASSERT_EQ(b.size(), 2197104u);
  EXPECT_EQ(U32(b, 0), 567u);
  EXPECT_EQ(b.substr(4, 4), "ZZPM");
  EXPECT_EQ(U32(b, 8), 1u);
  EXPECT_EQ(U32(b, 12), 65u);
  EXPECT_EQ(U32(b, 16), 8u);
  EXPECT_EQ(U32(b, 20), 6u);
  EXPECT_EQ(F32(b, 24), 180.0f);
  EXPECT_EQ(F32(b, 28), 50.0f);
  EXPECT_EQ(F32(b, 32), 50.0f);
  EXPECT_EQ(F32(b, 36), 0.96f);
  EXPECT_EQ(F32(b, 44), 0.85f);
  EXPECT_EQ(F32(b, 52), 0.0099f);
  EXPECT_EQ(F32(b, 56), 0.0123f);
  EXPECT_EQ(F32(b, 60), 330.0f);
  EXPECT_EQ(U32(b, 64), 2u);
  EXPECT_EQ(U32(b, 68), 1617u);
  EXPECT_EQ(F32(b, 76), 0.14f);
  EXPECT_EQ(F32(b, 88), 1.75f);
  for (std::size_t i = 92; i < 104; ++i) EXPECT_EQ(b[i], 0) << i;
  for (const TNode& n : nodes) {
    const std::size_t at = 104 + std::size_t(n.p * 4225 + n.q * 65 + n.r) * 8;
    for (int k = 0; k < 7; ++k)
      EXPECT_EQ(uint8_t(b[at + std::size_t(k)]), n.bytes[std::size_t(k)])
          << n.p << "," << n.q << "," << n.r << " byte " << k;
    EXPECT_EQ(b[at + 7], 0);
  }
}

// Paper and single-ink ramps whose reflectance falls linearly with the amount, to a known
// floor in the channel the ink absorbs.
std::vector<TPatch> Ramps(bool withYellow, bool noisy) {
  const TVector3 paper = {0.84, 0.88, 0.75};
  // Relative reflectance at full ink per channel, for C, M, Y, K.
  const TVector3 full[4] = {
      {0.20, 0.45, 0.85}, {0.60, 0.25, 0.50}, {0.90, 0.85, 0.10}, {0.10, 0.10, 0.10}};
  std::vector<TPatch> out;
  TPatch white;
  white.Xyz = paper;
  out.push_back(white);
  for (int ink = 0; ink < 4; ++ink) {
    if (ink == 2 && !withYellow) continue;
    for (int step = 1; step <= 10; ++step) {
      const double d = step / 10.0;
      TPatch p;
      p.Cmyk[std::size_t(ink)] = d;
      for (int c = 0; c < 3; ++c) {
        double rel = 1.0 - d * (1.0 - full[ink][c]);
        if (noisy && step == 6) rel += 0.03;  // a lighter patch after a darker one
        p.Xyz[std::size_t(c)] = paper[std::size_t(c)] * rel;
      }
      out.push_back(p);
    }
  }
  return out;
}

TEST(BlackGenerationTest, LightnessOfEachInkInTheChannelItAbsorbs) {
  const TBlackGeneration bg = MakeBlackGeneration(Ramps(true, false));
  const struct {
    int slot;  // 0 K, 1 C, 2 M, 3 Y
    int channel;
    double floor;
  } cases[] = {{0, 1, 0.10}, {1, 0, 0.20}, {2, 1, 0.25}, {3, 2, 0.10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_TRUE(bg.FromRamp[std::size_t(c.slot)]);
    EXPECT_EQ(bg.Channel[std::size_t(c.slot)], c.channel);
    const auto& toL = bg.Tables[std::size_t(2 * c.slot)];
    const auto& fromL = bg.Tables[std::size_t(2 * c.slot + 1)];
    EXPECT_EQ(toL[255], 255);  // no ink: the paper
    EXPECT_NEAR(toL[0], 255 * c.floor, 0.51);
    for (int v = 0; v < 256; ++v) {
      const double amount = (255.0 - v) / 255.0;
      EXPECT_NEAR(toL[std::size_t(v)], 255.0 * (1.0 - amount * (1.0 - c.floor)), 0.51) << v;
      if (v > 0) {
        EXPECT_GE(toL[std::size_t(v)], toL[std::size_t(v - 1)]);
      }
      // Back and forth within rounding where the ink can reach the lightness.
      EXPECT_NEAR(fromL[toL[std::size_t(v)]], v, 1.0 / (1.0 - c.floor) + 0.5) << v;
    }
    // Lightnesses darker than the full ink need all of it.
    EXPECT_EQ(fromL[0], 0);
    EXPECT_EQ(fromL[255], 255);
  }
}

TEST(BlackGenerationTest, MissingRampKeepsTheIdentityAndNoiseCannotMakeATableRise) {
  const TBlackGeneration bg = MakeBlackGeneration(Ramps(false, true));
  EXPECT_FALSE(bg.FromRamp[3]);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(bg.Tables[6][std::size_t(v)], v);
    EXPECT_EQ(bg.Tables[7][std::size_t(v)], v);
  }
  for (int t = 0; t < 6; ++t)
    for (int v = 1; v < 256; ++v)
      EXPECT_GE(bg.Tables[std::size_t(t)][std::size_t(v)],
                bg.Tables[std::size_t(t)][std::size_t(v - 1)])
          << t << " " << v;
  EXPECT_EQ(JoinTable(bg.Tables[6]).substr(0, 8), "0,1,2,3,");
}

// ---- The commit of a profile and its table --------------------------------------------------

class ProfileCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(icc_, "old profile");
    Put(lut_, "old table");
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The files of the folder other than the pair (temporary files of the commit).
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      if (e.path() != icc_ && e.path() != lut_) names.push_back(e.path().filename().string());
    return names;
  }
  void ExpectOldPair() const {
    EXPECT_EQ(Get(icc_), "old profile");
    EXPECT_EQ(Get(lut_), "old table");
  }

  test::TempDir dir_;
  const std::string icc_ = dir_.file("P.icc"), lut_ = dir_.file("P.LUT");
};

TEST_F(ProfileCommitTest, ReplacesBothFiles) {
  CommitProfileFiles(icc_, "new profile", lut_, "new table");
  EXPECT_EQ(Get(icc_), "new profile");
  EXPECT_EQ(Get(lut_), "new table");
  EXPECT_TRUE(Others().empty());
}

// A profile that cannot be replaced (here a folder stands in its place) fails the commit before
// the table is touched: the table used to be replaced first, leaving the old profile over a new
// table. No temporary file is left.
TEST_F(ProfileCommitTest, AFailingProfileLeavesTheOldTableAndNoTemporaryFile) {
  std::filesystem::remove(icc_);
  std::filesystem::create_directories(icc_ + "/inside");
  EXPECT_THROW(CommitProfileFiles(icc_, "new profile", lut_, "new table"), ZSystemError);
  EXPECT_EQ(Get(lut_), "old table");
  EXPECT_TRUE(std::filesystem::is_directory(icc_ + "/inside"));
  EXPECT_TRUE(Others().empty());
}

// A process killed while the pair is written (the maker's commit) leaves the previous profile
// and table; only temporary files of the killed process remain beside them.
TEST_F(ProfileCommitTest, AProcessKilledWhileWritingLeavesTheOldPair) {
  for (const TProfileCommitStep at :
       {TProfileCommitStep::TableWritten, TProfileCommitStep::ProfileWritten,
        TProfileCommitStep::BothFlushed}) {
    SCOPED_TRACE(static_cast<int>(at));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      CommitProfileFiles(icc_, "new profile", lut_, "new table", [&](TProfileCommitStep s) {
        if (s == at) raise(SIGKILL);
      });
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ExpectOldPair();
    for (const std::string& name : Others()) {
      EXPECT_EQ(name.front(), '.') << name;
      std::filesystem::remove(dir_.file(name));
    }
  }
}

}  // namespace
}  // namespace zezivo
