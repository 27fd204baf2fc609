// The yardstick for the table build: how long Little CMS takes to precalculate a 65-node device
// link, against MapColour called for all 274 625 nodes of the same grid and against the whole
// table build of a job with a profile, in the same run. The table build must not take more
// than twice the Little CMS time.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/ulut.h"
#include "color/usegment.h"
#include "platform/ini/bigini.h"

namespace zezivo {
namespace {

constexpr int kNodes = 65;  // nodes per axis of the job's table

// A CMYK printer profile with lookup tables, as a job's output profile would be; the
// ghostscript default CMYK profile is the usual one on Debian.
constexpr const char* kCmykProfiles[] = {
    "/usr/share/color/icc/ghostscript/default_cmyk.icc",
    "/usr/share/color/icc/ghostscript/ps_cmyk.icc",
};

const char* FindCmykProfile() {
  for (const char* path : kCmykProfiles) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) return path;
  }
  return nullptr;
}

// Little CMS precalculating a 65-node table: sRGB (built in) to the CMYK printer profile,
// perceptual intent. cmsCreateTransform samples the whole pipeline at 65^3 nodes here.
void BM_LcmsPrecalcRgbToCmyk(benchmark::State& state) {
  const char* cmykPath = FindCmykProfile();
  if (cmykPath == nullptr) {
    state.SkipWithError("no CMYK profile with lookup tables installed");
    return;
  }
  cmsHPROFILE rgb = cmsCreate_sRGBProfile();
  cmsHPROFILE cmyk = cmsOpenProfileFromFile(cmykPath, "r");
  if (rgb == nullptr || cmyk == nullptr) {
    state.SkipWithError("profiles could not be opened");
    return;
  }
  for (auto _ : state) {
    cmsHTRANSFORM xform =
        cmsCreateTransform(rgb, TYPE_RGB_16, cmyk, TYPE_CMYK_16, INTENT_PERCEPTUAL,
                           cmsFLAGS_GRIDPOINTS(kNodes) | cmsFLAGS_NOCACHE);
    benchmark::DoNotOptimize(xform);
    if (xform == nullptr) {
      state.SkipWithError("transform could not be created");
      break;
    }
    cmsDeleteTransform(xform);
  }
  cmsCloseProfile(cmyk);
  cmsCloseProfile(rgb);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes * kNodes * kNodes);
}
BENCHMARK(BM_LcmsPrecalcRgbToCmyk)->Unit(benchmark::kMillisecond);

// The same table size to CIELAB (matrix-shaper input, no lookup tables in the pipeline): the
// cheapest precalculation Little CMS does for an RGB table.
void BM_LcmsPrecalcRgbToLab(benchmark::State& state) {
  cmsHPROFILE rgb = cmsCreate_sRGBProfile();
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  for (auto _ : state) {
    cmsHTRANSFORM xform = cmsCreateTransform(rgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL,
                                             cmsFLAGS_GRIDPOINTS(kNodes) | cmsFLAGS_NOCACHE);
    benchmark::DoNotOptimize(xform);
    if (xform == nullptr) {
      state.SkipWithError("transform could not be created");
      break;
    }
    cmsDeleteTransform(xform);
  }
  cmsCloseProfile(lab);
  cmsCloseProfile(rgb);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes * kNodes * kNodes);
}
BENCHMARK(BM_LcmsPrecalcRgbToLab)->Unit(benchmark::kMillisecond);

// MapColour for every node of the 65-node RGB grid (the display cube through the monitor
// model, mapped into a printer-like gamut: the display gamut with less chroma and a lifted
// black).
void BM_MapColour65Nodes(benchmark::State& state) {
  Ciecam97s cam;
  ColourConversions conv(cam);
  auto gb = std::make_unique<GamutBoundary>();
  GamutTransform gt(*gb, &conv);
  gb->BuildRgbGamut(conv);
  // The printer gamut: built from the display cube, squeezed, then stored and read back as a
  // profile's GBD is.
  {
    auto printer = std::make_unique<GamutBoundary>();
    printer->BuildRgbGamut([&conv](int r, int g, int b) {
      const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
      return TJab{12 + 0.85 * c[0], 0.6 * c[1], 0.55 * c[2]};
    });
    TGamutHeader out;
    out.BlackJ = 12 + 0.85f * printer->SourceBlackJ();
    out.Grid = &printer->SourceGamut();
    std::vector<uint8_t> stream;
    WriteGamutStream(out, stream);
    TGamutHeader in;
    in.Grid = &gb->PrinterGamut;
    ReadGamutStream(in, stream);
    gb->PrinterBlackJ = in.BlackJ;
  }
  gt.LcMapEnabled = true;
  gt.CurrentGma.Method = static_cast<int32_t>(state.range(0));
  gt.ActivateGma();

  std::vector<TVector3> nodes;
  nodes.reserve(kNodes * kNodes * kNodes);
  for (int i = 0; i < kNodes; ++i)
    for (int j = 0; j < kNodes; ++j)
      for (int k = 0; k < kNodes; ++k)
        nodes.push_back(
            conv.MonitorRgbToJab({double(std::min(4 * i, 255)), double(std::min(4 * j, 255)),
                                  double(std::min(4 * k, 255))}));
  for (auto _ : state) {
    for (const TVector3& n : nodes) {
      double J = n[0], a = n[1], b = n[2];
      gt.MapColour(J, a, b);
      benchmark::DoNotOptimize(J);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes.size()));
  state.SetLabel(state.range(0) == kGmaMethodKClip ? "K Clip" : "Default");
}
BENCHMARK(BM_MapColour65Nodes)
    ->Arg(kGmaMethodDefault)
    ->Arg(kGmaMethodKClip)
    ->Unit(benchmark::kMillisecond);

// ---- The whole table build of a job with a profile ------------------------------------------
//
// A printer profile as a job uses it, in a private folder: its INI with a printer-like GBD (the
// display gamut with less chroma and a lifted black) and a GMA_0 record with hue anchors, its
// ink curves and black generation, and its compiled colour table (a smooth separation of the
// grid's J, a, b into black, cyan, magenta and yellow).
class BenchPrinterProfile {
 public:
  BenchPrinterProfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zezivo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    path_ = (dir_ / "printer.icc").string();
    table_ = (dir_ / "printer.LUT").string();

    Ciecam97s cam;
    ColourConversions conv(cam);
    auto gb = std::make_unique<GamutBoundary>();
    gb->BuildRgbGamut([&conv](int r, int g, int b) {
      const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
      return TJab{12 + 0.85 * c[0], 0.6 * c[1], 0.55 * c[2]};
    });
    TGamutHeader header;
    header.BlackJ = 12 + 0.85f * gb->SourceBlackJ();
    header.Grid = &gb->SourceGamut();
    std::string curve;
    for (int i = 0; i < 256; ++i)
      curve += (i ? "," : "") + std::to_string(int(std::lround(255 * std::pow(i / 255.0, 0.9))));
    TBigIniFile ini = TBigIniFile::FromText(
        "[GMA_0]\r\nDESC=Bench\r\nRI#=0\r\nM#=0\r\n"
        "GMA=0.0000,0.8500,0.4400,0.5000,0.5000,0.3800,0\r\n"
        "H#3=0.1,0.2,0.1,0.1,0.1,0.1,0.1,0,0,0,0\r\n"
        "H#9=-0.1,0.1,-0.1,0.05,0.2,0.1,0.1,0,0,0,0\r\n"
        "[Curves]\r\nBlack=" +
        curve + "\r\nCyan=" + curve + "\r\nMagenta=" + curve + "\r\nYellow=" + curve +
        "\r\n[Black Generation]\r\nCR_TO_L=" + curve + "\r\nMR_TO_L=" + curve +
        "\r\nYR_TO_L=" + curve + "\r\n");
    SaveGamutToIni(ini, header);
    ini.SetFileName(path_);
    ini.UpdateFile();

    std::string bytes(kProfileTableFileSize, '\0');
    bytes[0] = char(kProfileTableFormat & 0xFF);
    bytes[1] = char(kProfileTableFormat >> 8);
    for (int p = 0; p < kNodes; ++p)
      for (int q = 0; q < kNodes; ++q)
        for (int r = 0; r < kNodes; ++r) {
          const double a = (p - 32) / 32.0, b = (q - 32) / 32.0, light = r / 64.0;
          const auto amount = [](double v) { return char(std::clamp(int(v * 255), 0, 255)); };
          char* node = bytes.data() + kProfileTableHeaderSize +
                       (std::size_t(p) * 4225 + q * 65 + r) * kProfileTableNodeSize;
          node[0] = amount(0.9 - light);
          node[1] = amount(1.0 - light - 0.6 * a + 0.2 * b);
          node[2] = amount(1.0 - light + 0.7 * a + 0.1 * b);
          node[3] = amount(1.0 - light + 0.8 * b);
        }
    std::FILE* f = std::fopen(table_.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
  }
  ~BenchPrinterProfile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }
  const std::string& table() const { return table_; }
  std::string tempDir() const { return (dir_ / "tmp").string() + "/"; }

 private:
  std::filesystem::path dir_;
  std::string path_, table_;
};

const BenchPrinterProfile& PrinterProfile() {
  static const BenchPrinterProfile profile;
  return profile;
}

// The colour state of the module with the bench profile loaded with its table, as job
// preparation has it.
struct ProfileJobState {
  Ciecam97s cam;
  ColourConversions conv{cam};
  std::unique_ptr<GamutBoundary> gb = std::make_unique<GamutBoundary>();
  GamutTransform gt{*gb, &conv};
  InkCurves curves;
  Ulut lut{curves};
  TProfileTable table;
  TLutJob job;

  ProfileJobState() : ProfileJobState(PrinterProfile().path(), PrinterProfile().table()) {}
  ProfileJobState(const std::string& profilePath, const std::string& tablePath) {
    gb->BuildRgbGamut(conv);
    gt.LoadProfileGamut(profilePath);
    curves.LoadInkCurves(profilePath, 0);
    table.Load(tablePath);
    job.Mode = 1;
    job.ChannelCount = 4;
    job.ProfilePath = profilePath;
    job.ProfileTableFile = tablePath;
    job.Gma = gt.CurrentGma;  // the profile's GMA_0
    job.Ucr = kDefaultUcrSettings;
  }
};

// The whole build of a job's tables through the profile: every node through the monitor model
// (or, for CIELAB rows, the printer-side viewing conditions), the gamut mapping, the table
// lookup, black generation, ink limit and curves. Arg 0: the first job of the process (nothing
// prepared); arg 1: a later job with the same viewing set-up (the node colours' J, a, b kept
// from the first). Arg 2: the job mode (1 RGB, 2 CIELAB).
// Builds the job's tables on every iteration: as the first job of the process (the node colours
// computed too, from a fresh node source) or as a later one (the node colours kept from a first
// build before timing starts). Labels the result `name` and the kind of job.
void RunTableBuilds(benchmark::State& state, ProfileJobState& s, bool later,
                    const std::string& name) {
  s.lut.DisableCachedLut = true;
  if (!s.table.Valid()) {
    state.SkipWithError("the profile's table did not load");
    return;
  }
  auto source = std::make_unique<TProfileNodeInks>(s.table, s.gt, s.conv);
  if (later) {
    TLutJob first = s.job;
    first.Profile = source.get();
    s.lut.BuildJobTables(first, std::string());
  }
  for (auto _ : state) {
    if (!later) {
      state.PauseTiming();
      source = std::make_unique<TProfileNodeInks>(s.table, s.gt, s.conv);
      state.ResumeTiming();
    }
    TLutJob job = s.job;
    job.Profile = source.get();
    s.lut.BuildJobTables(job, std::string());
    benchmark::DoNotOptimize(s.lut.ChannelTable(0));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes * kNodes * kNodes);
  state.SetLabel(name + (later ? "later job" : "first job") +
                 (s.job.Mode == kLutModeLab ? ", CIELAB" : ", RGB"));
}

void BM_ProfileTableBuild(benchmark::State& state) {
  const auto s = std::make_unique<ProfileJobState>();
  s->job.Mode = static_cast<int32_t>(state.range(1));
  RunTableBuilds(state, *s, state.range(0) != 0, "");
}
BENCHMARK(BM_ProfileTableBuild)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, kLutModeLab})
    ->Args({1, kLutModeLab})
    ->Unit(benchmark::kMillisecond);

// The same first-job build through a profile the profile maker made from real measurements:
// the one named by ZEZIVO_BENCH_PROFILE, else the demo's (build/profiles/FOGRA39L.icc from the
// source folder), with the table its "Lookup Tables" section names beside it.
void BM_MadeProfileTableBuild(benchmark::State& state) {
  const char* named = std::getenv("ZEZIVO_BENCH_PROFILE");
  const std::string path = named != nullptr ? named : "build/profiles/FOGRA39L.icc";
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    state.SkipWithError("no made profile (make demo makes build/profiles/FOGRA39L.icc)");
    return;
  }
  const std::string tableName = TBigIniFile(path).ReadString("Lookup Tables", "CIECAM97LUT", "");
  const std::string table = (std::filesystem::path(path).parent_path() / tableName).string();
  const auto s = std::make_unique<ProfileJobState>(path, table);
  s->job.Mode = static_cast<int32_t>(state.range(0));
  // The second argument: the build's threads (0 = every core).
  s->job.Threads = state.range(1) > 0 ? static_cast<int32_t>(state.range(1))
                                      : static_cast<int32_t>(std::thread::hardware_concurrency());
  RunTableBuilds(state, *s, false,
                 std::filesystem::path(path).filename().string() + ", " +
                     std::to_string(s->job.Threads) + " threads, ");
}
BENCHMARK(BM_MadeProfileTableBuild)
    ->ArgsProduct({{1, kLutModeLab}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A repeat job with the same settings: its tables from the disk cache.
void BM_ProfileTablesFromCache(benchmark::State& state) {
  const auto s = std::make_unique<ProfileJobState>();
  TProfileNodeInks source(s->table, s->gt, s->conv);
  TLutJob job = s->job;
  job.Profile = &source;
  const std::string temp = PrinterProfile().tempDir();
  s->lut.BuildJobTables(job, temp);  // writes the cache file
  for (auto _ : state) {
    const TLutBuildInfo info = s->lut.BuildJobTables(job, temp);
    if (!info.FromCache) {
      state.SkipWithError("the tables did not come from the cache");
      break;
    }
    benchmark::DoNotOptimize(s->lut.ChannelTable(0));
  }
}
BENCHMARK(BM_ProfileTablesFromCache)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zezivo
