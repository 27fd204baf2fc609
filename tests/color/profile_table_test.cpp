#include "color/profile_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/ulut.h"
#include "color/usegment.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

using TNodeFunction = std::function<TInkAmounts(int p, int q, int r)>;

int Node(int i, int j, int k) {
  return i * 4225 + j * 65 + k;
}

// A table file as the profile compiler writes it, byte by byte: format number, 100 header
// bytes, then the nodes (a outermost, then b, then J) of eight bytes, six amounts and two
// unused ones.
std::string TableBytes(const TNodeFunction& f, int32_t format = 567) {
  std::string bytes(2197104, '\0');
  for (int n = 0; n < 4; ++n) bytes[n] = char((uint32_t(format) >> (8 * n)) & 0xFF);
  for (int n = 4; n < 104; ++n) bytes[n] = char(0xA5);  // header bytes nobody reads
  for (int p = 0; p < 65; ++p)
    for (int q = 0; q < 65; ++q)
      for (int r = 0; r < 65; ++r) {
        const TInkAmounts a = f(p, q, r);
        char* node = bytes.data() + 104 + (std::size_t(p) * 4225 + q * 65 + r) * 8;
        for (int c = 0; c < 6; ++c) node[c] = char(a[c]);
        node[6] = char(0xFF);
        node[7] = char(0x77);
      }
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Amounts that are multilinear in the node position, each axis with its own slope, so the
// trilinear lookup must reproduce them exactly between the nodes.
TInkAmounts Multilinear(int p, int q, int r) {
  return {uint8_t(r),         uint8_t(3 * p + 1),       uint8_t(3 * q + 2),
          uint8_t(3 * r + 3), uint8_t(255 - 2 * p - q), uint8_t(q + 2 * r)};
}
double MultilinearAt(int c, double P, double Q, double R) {
  switch (c) {
    case 0:
      return R;
    case 1:
      return 3 * P + 1;
    case 2:
      return 3 * Q + 2;
    case 3:
      return 3 * R + 3;
    case 4:
      return 255 - 2 * P - Q;
    default:
      return Q + 2 * R;
  }
}

// Seeded amounts without structure, all over 0..255.
TInkAmounts Scattered(int p, int q, int r) {
  uint32_t h = uint32_t(p) * 73856093u ^ uint32_t(q) * 19349663u ^ uint32_t(r) * 83492791u;
  TInkAmounts a;
  for (int c = 0; c < 6; ++c) {
    h = h * 1664525u + 1013904223u;
    a[c] = uint8_t(h >> 24);
  }
  return a;
}

// The table position of a colour: u = a/180, v = b/180, w = (J - 50)/50, clamped, on 0..64.
std::array<double, 3> Position(double J, double a, double b) {
  const auto axis = [](double x) { return std::clamp(x, -1.0, 1.0) * 32 + 32; };
  return {axis(a / 180), axis(b / 180), axis((J - 50) / 50)};
}

// The trilinear lookup written out as the weighted sum of the eight surrounding nodes.
TInkAmounts ExpectedLookup(const TNodeFunction& f, double J, double a, double b) {
  const std::array<double, 3> x = Position(J, a, b);
  int lo[3], hi[3];
  double t[3];
  for (int d = 0; d < 3; ++d) {
    lo[d] = int(std::floor(x[d]));
    hi[d] = std::min(lo[d] + 1, 64);
    t[d] = x[d] - lo[d];
  }
  double sum[6] = {};
  for (int corner = 0; corner < 8; ++corner) {
    const int p = corner & 4 ? hi[0] : lo[0];
    const int q = corner & 2 ? hi[1] : lo[1];
    const int r = corner & 1 ? hi[2] : lo[2];
    const double w = (corner & 4 ? t[0] : 1 - t[0]) * (corner & 2 ? t[1] : 1 - t[1]) *
                     (corner & 1 ? t[2] : 1 - t[2]);
    const TInkAmounts v = f(p, q, r);
    for (int c = 0; c < 6; ++c) sum[c] += w * v[c];
  }
  TInkAmounts out;
  for (int c = 0; c < 6; ++c) out[c] = uint8_t(std::clamp(std::nearbyint(sum[c]), 0.0, 255.0));
  return out;
}

std::string Values(const std::function<int(int)>& f) {
  std::string s;
  for (int i = 0; i < 256; ++i) s += (i ? "," : "") + std::to_string(f(i));
  return s;
}

// ---- the table file ----------------------------------------------------------------------

TEST(ProfileTableFile, LoadsOnlyWholeTablesOfItsFormat) {
  test::TempDir tmp;
  const std::string good = TableBytes(Scattered);
  struct Case {
    const char* name;
    std::string bytes;
    bool exists;
    bool valid;
  } cases[] = {
      {"the table as written", good, true, true},
      {"a longer file: the tail is not read", good + std::string(5000, '\x11'), true, true},
      {"one byte short", good.substr(0, good.size() - 1), true, false},
      {"the header only", good.substr(0, 104), true, false},
      {"empty", "", true, false},
      {"format 566", TableBytes(Scattered, 566), true, false},
      {"format 567 in big-endian order", "\0\0\x02\x37" + good.substr(4), true, false},
      {"missing", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tmp.file("t.LUT");
    fs::remove(path);
    if (c.exists) WriteAll(path, c.bytes);
    TProfileTable table;
    EXPECT_EQ(table.Load(path), c.valid);
    EXPECT_EQ(table.Valid(), c.valid);
    EXPECT_EQ(table.FileName(), path);
    for (auto n : {std::array<int, 3>{0, 0, 0}, {64, 64, 64}, {3, 40, 17}, {64, 0, 63}}) {
      const TInkAmounts expected = c.valid ? Scattered(n[0], n[1], n[2]) : TInkAmounts{};
      EXPECT_EQ(table.Node(n[0], n[1], n[2]), expected) << n[0] << " " << n[1] << " " << n[2];
    }
    const TInkAmounts zero{};
    if (!c.valid) {
      EXPECT_EQ(table.TableLookup(50, 0, 0), zero);
      EXPECT_EQ(table.TableLookup(0, -300, 300), zero);
    }
  }
  // A table that loaded, then a damaged one: the old nodes are gone.
  const std::string path = tmp.file("t.LUT");
  WriteAll(path, good);
  TProfileTable table;
  ASSERT_TRUE(table.Load(path));
  WriteAll(path, good.substr(0, 2000000));
  EXPECT_FALSE(table.Load(path));
  EXPECT_EQ(table.Node(10, 10, 10), TInkAmounts{});
  ASSERT_TRUE(table.Load(tmp.file("t2.LUT")) == false);
  WriteAll(path, good);
  ASSERT_TRUE(table.Load(path));
  table.Clear();
  EXPECT_FALSE(table.Valid());
  EXPECT_EQ(table.TableLookup(70, 10, -10), TInkAmounts{});
}

// ---- the trilinear lookup -------------------------------------------------------------------

class TableLookupTest : public ::testing::Test {
 protected:
  TProfileTable Load(const TNodeFunction& f) {
    WriteAll(tmp.file("t.LUT"), TableBytes(f));
    TProfileTable table;
    EXPECT_TRUE(table.Load(tmp.file("t.LUT")));
    return table;
  }
  test::TempDir tmp;
};

TEST_F(TableLookupTest, AxesAreAThenBThenJWithHalvesToEven) {
  const TProfileTable table = Load(Multilinear);
  struct Case {
    const char* name;
    double J, a, b;
    TInkAmounts expected;  // black, cyan, magenta, yellow, ink 4, ink 5
  } cases[] = {
      // The centre node (32, 32, 32).
      {"grey J 50", 50, 0, 0, {32, 97, 98, 99, 159, 96}},
      // R = 32.5: black 32.5 and yellow 100.5 both round to the even neighbour.
      {"half a node up in J", 50.78125, 0, 0, {32, 97, 98, 100, 159, 97}},
      // a = 90 is P = 48, b = -45 is Q = 24.
      {"a and b on nodes", 50, 90, -45, {32, 145, 74, 99, 135, 88}},
      // Beyond the grid every axis holds at its end: P = 64, Q = 0, R = 0.
      {"clamped", -20, 500, -500, {0, 193, 2, 3, 127, 0}},
      {"clamped high", 180, -181, 181, {64, 1, 194, 195, 191, 192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table.TableLookup(c.J, c.a, c.b), c.expected);
  }
  // Between the nodes the multilinear amounts come back as they are, rounded.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> J(-10, 110), ab(-200, 200);
  for (int n = 0; n < 2000; ++n) {
    const double j = J(rng), a = ab(rng), b = ab(rng);
    const std::array<double, 3> x = Position(j, a, b);
    const TInkAmounts got = table.TableLookup(j, a, b);
    for (int c = 0; c < 6; ++c)
      ASSERT_EQ(got[c], std::nearbyint(MultilinearAt(c, x[0], x[1], x[2])))
          << "J " << j << " a " << a << " b " << b << " amount " << c;
  }
}

TEST_F(TableLookupTest, EightNodesWeighedTrilinearly) {
  const TProfileTable table = Load(Scattered);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> J(0, 100), ab(-180, 180);
  for (int n = 0; n < 5000; ++n) {
    const double j = J(rng), a = ab(rng), b = ab(rng);
    ASSERT_EQ(table.TableLookup(j, a, b), ExpectedLookup(Scattered, j, a, b))
        << "J " << j << " a " << a << " b " << b;
  }
}

// ---- jobs through a profile ----------------------------------------------------------------

// The module's colour state with a test profile: its INI (paper white, ink curves, black
// generation, and a printer gamut with a GMA_0 record) and its table file, which the tests
// write themselves so the expected inks are known.
class ProfileJobTest : public ::testing::Test {
 protected:
  ProfileJobTest() {
    gb->BuildRgbGamut(conv);
    WriteProfile();
    WriteAll(tablePath, TableBytes(Scattered));
    LoadProfile();
  }

  void WriteProfile() {
    auto printer = std::make_unique<GamutBoundary>();
    printer->BuildRgbGamut([this](int r, int g, int b) {
      const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
      return TJab{15 + 0.8 * c[0], 0.6 * c[1], 0.5 * c[2]};
    });
    TGamutHeader header;
    header.BlackJ = 15 + 0.8f * printer->SourceBlackJ();
    header.Grid = &printer->SourceGamut();
    TBigIniFile ini = TBigIniFile::FromText(
        "[WhitePoint]\nXn=0.95\nYn=1.0\nZn=0.86\n"
        "[GMA_0]\nDESC=Test\nRI#=0\nM#=0\nGMA=0.0000,0.8000,0.4400,0.6000,0.5000,0.3800,0\n"
        "H#2=0.1,0.2,0.1,0.1,0.1,0.1,0.1,0,0,0,0\n"
        "[Curves]\nBlack=" +
        Values([](int i) { return i * i / 255; }) +
        "\nCyan=" + Values([](int i) { return 255 - (255 - i) * 4 / 5; }) +
        "\nOrange=" + Values([](int i) { return i / 2 + 100; }) +
        "\nGreen=" + Values([](int i) { return 255 - i; }) +
        "\n[Black Generation]\nCR_TO_L=" + Values([](int i) { return i * 9 / 10 + 25; }) +
        "\nL_TO_MR=" + Values([](int i) { return std::min(255, i + 12); }) + "\n");
    SaveGamutToIni(ini, header);
    ini.SetFileName(profilePath);
    ini.UpdateFile();
  }

  // What loading the profile with its table does for the tables' build.
  void LoadProfile() {
    gt.LoadProfileGamut(profilePath);
    curves.LoadInkCurves(profilePath, 0);
    table.Load(tablePath);
  }

  TLutJob Job(int channels, int mode) {
    TLutJob job;
    job.Mode = mode;
    job.ChannelCount = channels;
    job.ProfilePath = profilePath;
    job.ProfileTableFile = tablePath;
    job.Gma = gt.CurrentGma;
    job.Ucr = {0.3, 0.6, 0.8, 0.9, 500, 1};  // black generation and an ink limit that bite
    job.Profile = &source;
    return job;
  }

  // The tables of a job computed node by node as the colour pipeline defines them, with the
  // table file's amounts from `f`.
  std::vector<std::vector<uint8_t>> Expected(const TLutJob& job, bool map, const TNodeFunction& f) {
    const bool lab = job.Mode == kLutModeLab;
    gt.CurrentGma = job.Gma;
    gt.ActivateGma();
    std::vector<std::vector<uint8_t>> t(job.ChannelCount, std::vector<uint8_t>(274625));
    auto store = [&](int n, std::array<uint8_t, 8> planes, bool white) {
      curves.ApplyInkCurves(planes);
      for (int c = 0; c < job.ChannelCount; ++c) t[c][n] = c < 6 || white ? planes[c] : 255;
    };
    for (int i = 0; i < 65; ++i)
      for (int j = 0; j < 65; ++j)
        for (int k = 0; k < 65; ++k) {
          TVector3 jab;
          if (lab)
            jab = cam.XyzToJab(kCamLab,
                               LabToXyz({double(i * 100 / 64), 4.0 * j - 128, 4.0 * k - 128}));
          else
            jab = conv.MonitorRgbToJab({double(std::min(4 * i, 255)), double(std::min(4 * j, 255)),
                                        double(std::min(4 * k, 255))});
          if (map) gt.MapColour(jab[0], jab[1], jab[2]);
          const TInkAmounts a = ExpectedLookup(f, jab[0], jab[1], jab[2]);
          int K = a[0], C = a[1], M = a[2], Y = a[3], ink4 = a[4], ink5 = a[5];
          curves.GenerateBlack(C, M, Y, K);
          curves.LimitInk(C, M, Y, ink5, ink4, K);
          store(Node(i, j, k),
                {uint8_t(255 - K), uint8_t(255 - C), uint8_t(255 - M), uint8_t(255 - Y),
                 uint8_t(255 - ink4), uint8_t(255 - ink5), 255, 255},
                false);
        }
    // The nodes next to white print no ink.
    int K = 0, C = 0, M = 0, Y = 0, l1 = 0, l2 = 0;
    curves.GenerateBlack(C, M, Y, K);
    curves.LimitInk(C, M, Y, l1, l2, K);
    const std::array<uint8_t, 8> white = {
        uint8_t(255 - K), uint8_t(255 - C), uint8_t(255 - M), uint8_t(255 - Y), 255, 255, 255, 255};
    if (lab)
      store(Node(64, 32, 32), white, true);
    else
      for (int i : {63, 64})
        for (int j : {63, 64})
          for (int k : {63, 64}) store(Node(i, j, k), white, true);
    return t;
  }

  static void ExpectTables(const Ulut& lut, const std::vector<std::vector<uint8_t>>& expected) {
    ASSERT_EQ(lut.ChannelCount(), int(expected.size()));
    for (int c = 0; c < lut.ChannelCount(); ++c)
      for (int n = 0; n < 274625; ++n)
        ASSERT_EQ(lut.ChannelTable(c)[n], expected[c][n])
            << "channel " << c << " node " << n / 4225 << " " << n / 65 % 65 << " " << n % 65;
  }

  std::string TempDir() const { return tmp.file("tmp"); }

  test::TempDir tmp;
  const std::string profilePath = tmp.file("printer.icc");
  const std::string tablePath = tmp.file("printer.LUT");
  Ciecam97s cam;
  ColourConversions conv{cam};
  std::unique_ptr<GamutBoundary> gb = std::make_unique<GamutBoundary>();
  GamutTransform gt{*gb, &conv};
  InkCurves curves;
  TProfileTable table;
  TProfileNodeInks source{table, gt, conv};
};

TEST_F(ProfileJobTest, UnmappedTablesAreMonitorModelLookupBlackLimitAndCurves) {
  struct Case {
    const char* name;
    int channels, mode;
  } cases[] = {
      {"RGB, four inks", 4, 1},
      {"RGB, six inks", 6, 0},
      {"CIELAB, eight inks", 8, kLutModeLab},
      {"CIELAB, six inks", 6, kLutModeLab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLutJob job = Job(c.channels, c.mode);
    job.Gma.Disabled = 1;
    Ulut lut(curves);
    lut.DisableCachedLut = true;
    lut.BuildJobTables(job, TempDir());
    EXPECT_EQ(gt.CurrentGma.Disabled, 1);  // the job's record is the current one
    TLutJob unmapped = job;
    unmapped.Gma.Disabled = 1;
    ExpectTables(lut, Expected(unmapped, false, Scattered));
  }
}

// The build prepares the node colours once per display set-up; the tables stay those of the
// node-by-node computation, also for a later job after the monitor model changed.
TEST_F(ProfileJobTest, MappedTablesFollowTheRecordAndTheDisplaySetUp) {
  TLutJob job = Job(4, 1);
  Ulut lut(curves);
  lut.DisableCachedLut = true;
  lut.BuildJobTables(job, TempDir());
  const auto mapped = Expected(job, true, Scattered);
  ExpectTables(lut, mapped);
  TLutJob off = job;
  off.Gma.Disabled = 1;
  EXPECT_NE(mapped, Expected(off, false, Scattered)) << "the mapping changed no node";

  TMonitorModel monitor;
  monitor.Gamma = {1.8, 2.0, 2.4};
  monitor.Black = {0.01, 0.012, 0.015};
  conv.SetMonitorModel(monitor);
  lut.BuildJobTables(job, TempDir());
  ExpectTables(lut, Expected(job, true, Scattered));

  // CIELAB, then the same job with the paper white of another profile.
  TLutJob labJob = Job(6, kLutModeLab);
  lut.BuildJobTables(labJob, TempDir());
  ExpectTables(lut, Expected(labJob, true, Scattered));
  conv.SetPrinterPoints({0.9, 1.0, 0.8}, {0.02, 0.02, 0.02});
  lut.BuildJobTables(labJob, TempDir());
  ExpectTables(lut, Expected(labJob, true, Scattered));
}

TEST_F(ProfileJobTest, DamagedTableGivesNoInkAtEveryNode) {
  for (const char* damage : {"short", "foreign"}) {
    SCOPED_TRACE(damage);
    const std::string good = TableBytes(Scattered);
    WriteAll(tablePath,
             damage == std::string("short") ? good.substr(0, 2197103) : TableBytes(Scattered, 568));
    LoadProfile();
    ASSERT_FALSE(table.Valid());
    Ulut lut(curves);
    lut.DisableCachedLut = true;
    lut.BuildJobTables(Job(4, 1), TempDir());
    ExpectTables(lut, Expected(Job(4, 1), true, [](int, int, int) { return TInkAmounts{}; }));
  }
}

TEST_F(ProfileJobTest, NodeWrittenFromAColourIsTheBuildsNode) {
  Ulut lut(curves);
  lut.DisableCachedLut = true;
  lut.BuildJobTables(Job(6, 1), TempDir());
  const int n = Node(20, 40, 9);
  std::array<uint8_t, 6> built;
  for (int c = 0; c < 6; ++c) built[c] = lut.ChannelTable(c)[n];
  lut.WriteNodeInks(20, 40, 9, {9, 9, 9, 9, 9, 9});  // overwrite with something else
  lut.WriteNodeInks(20, 40, 9, false, 80, 160, 36);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(lut.ChannelTable(c)[n], built[c]) << c;
}

// ---- the cache with a profile ----------------------------------------------------------------

void SetModTime(const std::string& path, fs::file_time_type t) {
  fs::last_write_time(path, t);
}

TEST_F(ProfileJobTest, CacheIsRebuiltWhenTheProfileOrItsTableIsNewer) {
  struct Case {
    const char* name;
    bool touchProfile;  // else the table file
    int seconds;        // relative to the cache file
    bool stale;
  } cases[] = {
      {"profile newer", true, 5, true},
      {"table newer", false, 5, true},
      {"table written at the same time", false, 0, true},
      {"profile older", true, -5, false},
      {"table older", false, -5, false},
  };
  TLutJob job = Job(4, 1);
  job.Gma.Disabled = 1;  // quicker builds; the mapping is not what is tested here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(tablePath, TableBytes(Scattered));
    LoadProfile();
    Ulut lut(curves);
    const TLutBuildInfo first = lut.BuildJobTables(job, TempDir());
    ASSERT_TRUE(first.CacheWritten);
    const std::string cached = ReadAll(first.CacheFile);
    // All times lie in the past, so a cache file rewritten now is newer than both files.
    const fs::file_time_type written =
        fs::last_write_time(first.CacheFile) - std::chrono::seconds(100);
    SetModTime(first.CacheFile, written);
    for (const std::string& f : {profilePath, tablePath})
      SetModTime(f, written - std::chrono::seconds(60));

    // The profile is compiled anew with other inks (or only touched).
    WriteAll(tablePath, TableBytes(Multilinear));
    SetModTime(tablePath, written - std::chrono::seconds(60));
    SetModTime(c.touchProfile ? profilePath : tablePath, written + std::chrono::seconds(c.seconds));
    LoadProfile();
    const TLutBuildInfo second = lut.BuildJobTables(job, TempDir());
    EXPECT_EQ(second.CacheFile, first.CacheFile);  // same name, same key
    EXPECT_EQ(second.CacheStale, c.stale);
    EXPECT_EQ(second.FromCache, !c.stale);
    const auto expected = Expected(job, false, c.stale ? Multilinear : Scattered);
    ExpectTables(lut, expected);
    std::string tables;
    for (const auto& t : expected) tables.append(t.begin(), t.end());
    EXPECT_EQ(ReadAll(first.CacheFile), c.stale ? tables : cached);
    // The rebuilt cache serves the next job.
    const TLutBuildInfo third = lut.BuildJobTables(job, TempDir());
    EXPECT_TRUE(third.FromCache);
  }
}

TEST_F(ProfileJobTest, DisableCachedLutNeitherReadsNorWrites) {
  TLutJob job = Job(4, 1);
  job.Gma.Disabled = 1;
  Ulut lut(curves);
  lut.DisableCachedLut = true;
  EXPECT_TRUE(lut.BuildJobTables(job, TempDir()).CacheFile.empty());
  EXPECT_FALSE(fs::exists(LutCacheFolder(TempDir()))) << "nothing is written";

  // A cache file of the right size with other tables in it is not read.
  const std::string file = LutCacheFileName(TempDir(), LutCacheKey(job));
  fs::create_directories(LutCacheFolder(TempDir()));
  const std::string foreign(4 * 274625, '\x42');
  WriteAll(file, foreign);
  const TLutBuildInfo info = lut.BuildJobTables(job, TempDir());
  EXPECT_FALSE(info.FromCache);
  EXPECT_FALSE(info.CacheWritten);
  ExpectTables(lut, Expected(job, false, Scattered));
  EXPECT_EQ(ReadAll(file), foreign);

  // Switched on again, the same job reads that file (it is newer than the profile).
  lut.DisableCachedLut = false;
  SetModTime(profilePath, fs::last_write_time(file) - std::chrono::seconds(10));
  SetModTime(tablePath, fs::last_write_time(file) - std::chrono::seconds(10));
  EXPECT_TRUE(lut.BuildJobTables(job, TempDir()).FromCache);
  EXPECT_EQ(lut.ChannelTable(2)[1000], 0x42);
}

TEST_F(ProfileJobTest, DisabledRecordHasItsOwnCacheFile) {
  TLutJob job = Job(4, 1);
  Ulut lut(curves);
  job.Gma.Disabled = 1;
  const TLutBuildInfo off = lut.BuildJobTables(job, TempDir());
  EXPECT_EQ(off.CacheKey, LutCacheKey(job));
  job.Gma.Disabled = 0;
  const TLutBuildInfo on = lut.BuildJobTables(job, TempDir());
  EXPECT_NE(on.CacheFile, off.CacheFile);
  EXPECT_FALSE(on.FromCache);
  EXPECT_EQ(gt.CurrentGma.Disabled, 0);
}

// ---- the build on several threads --------------------------------------------------------------

class ProgressRecorder : public TLutBuildObserver {
 public:
  std::vector<int> progress;
  void Progress(int percent) override { progress.push_back(percent); }
};

// The slices of a build on 2 and 16 threads give the tables of the node-by-node computation,
// with the progress of one thread; also when the node colours are prepared anew (a new
// monitor model) and without a profile.
TEST_F(ProfileJobTest, BuildOnThreadsGivesTheSameTablesAndProgress) {
  struct Case {
    const char* name;
    int channels, mode;
    bool newMonitor;
    bool noProfile;
  } cases[] = {
      {"RGB, four inks", 4, 1, false, false},
      {"CIELAB, six inks", 6, kLutModeLab, false, false},
      {"RGB, eight inks, new monitor", 8, 1, true, false},
      {"RGB without a profile", 4, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLutJob job = Job(c.channels, c.mode);
    if (c.noProfile) job.ProfilePath = tmp.file("none.icc");
    std::vector<std::vector<uint8_t>> first;
    std::vector<int> firstProgress;
    for (int threads : {1, 2, 16}) {
      SCOPED_TRACE(threads);
      if (c.newMonitor) {
        // The node colours are left prepared for another display, so that this build
        // prepares them again, on its threads.
        TMonitorModel monitor;
        monitor.Gamma = {1.5 + 0.1 * threads, 2.0, 2.4};
        conv.SetMonitorModel(monitor);
        source.BeginNodes(false);
        monitor.Gamma = {1.9, 2.0, 2.4};
        conv.SetMonitorModel(monitor);
      }
      job.Threads = threads;
      Ulut lut(curves);
      lut.DisableCachedLut = true;
      ProgressRecorder observer;
      lut.BuildJobTables(job, TempDir(), &observer);
      std::vector<std::vector<uint8_t>> tables;
      for (int ch = 0; ch < lut.ChannelCount(); ++ch)
        tables.emplace_back(lut.ChannelTable(ch), lut.ChannelTable(ch) + 274625);
      if (threads == 1) {
        if (!c.noProfile) ExpectTables(lut, Expected(job, true, Scattered));
        first = tables;
        firstProgress = observer.progress;
        ASSERT_EQ(firstProgress.size(), 65u);
      } else {
        EXPECT_TRUE(tables == first) << "the tables differ";
        EXPECT_EQ(observer.progress, firstProgress);
      }
    }
  }
}

// ---- the missing-profile warning -------------------------------------------------------------

class RecordingObserver : public TLutBuildObserver {
 public:
  std::vector<std::string> warnings;
  void Warning(const std::string& text) override { warnings.push_back(text); }
};

TEST_F(ProfileJobTest, MissingProfileWarnsOncePerJob) {
  struct Case {
    const char* name;
    bool profileExists;
    int mode;
    int32_t method;
    int warnings;  // per job
  } cases[] = {
      {"missing profile, RGB", false, 1, kGmaMethodDefault, 1},
      {"missing profile, CIELAB", false, kLutModeLab, kGmaMethodKClip, 1},
      {"missing profile, mode 0", false, 0, kGmaMethodDefault, 1},
      {"missing profile, four-component rows", false, kLutModeInk, kGmaMethodDefault, 0},
      {"GMA method 2", true, 1, kGmaMethodNone, 0},
      {"GMA method 2 and no profile", false, 1, kGmaMethodNone, 0},
      {"profile", true, 1, kGmaMethodDefault, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLutJob job = Job(4, c.mode);
    job.Gma.Disabled = 1;
    job.Gma.Method = c.method;
    if (!c.profileExists) {
      job.ProfilePath = tmp.file("gone.icc");
      job.Profile = nullptr;
    }
    Ulut lut(curves);
    RecordingObserver observer;
    // The second job loads its tables from the cache, the third builds them again.
    lut.BuildJobTables(job, TempDir(), &observer);
    EXPECT_EQ(int(observer.warnings.size()), c.warnings);
    EXPECT_TRUE(lut.BuildJobTables(job, TempDir(), &observer).FromCache);
    EXPECT_EQ(int(observer.warnings.size()), 2 * c.warnings);
    lut.DisableCachedLut = true;
    lut.BuildJobTables(job, TempDir(), &observer);
    EXPECT_EQ(int(observer.warnings.size()), 3 * c.warnings);
    for (const std::string& w : observer.warnings)
      EXPECT_EQ(w, "No Profile selected!\rYou will not obtain correct results.");
    fs::remove_all(TempDir());
  }
}

}  // namespace
}  // namespace zezivo
