// Gamut mapping of a job: MapColour as the table build calls it for every node, the refresh
// of the mapped source gamut when a GMA record is made current, and the source-gamut build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "platform/ini/bigini.h"

namespace zezivo {
namespace {

// A profile INI in a private temporary folder, removed when the program ends. Its GBD holds
// a printer-like gamut: the display cube with less chroma and a lifted black, stored and
// loaded exactly as a profile's description is.
class BenchProfile {
 public:
  BenchProfile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zezivo-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern;
    path_ = (dir_ / "printer.icc").string();

    Ciecam97s cam;
    ColourConversions conv(cam);
    GamutBoundary gb;
    gb.BuildRgbGamut([&conv](int r, int g, int b) {
      const TVector3 c = conv.MonitorRgbToJab({double(r), double(g), double(b)});
      return TJab{12 + 0.85 * c[0], 0.6 * c[1], 0.55 * c[2]};
    });
    TGamutHeader header;
    header.BlackJ = 12 + 0.85f * gb.SourceBlackJ();
    header.Grid = &gb.SourceGamut();
    TBigIniFile ini = TBigIniFile::FromText(
        "[GMA_0]\r\nDESC=Bench\r\nRI#=0\r\nM#=0\r\n"
        "GMA=0.0000,0.8500,0.4400,0.5000,0.5000,0.3800,0\r\n"
        "H#3=0.1,0.2,0.1,0.1,0.1,0.1,0.1,0,0,0,0\r\n"
        "H#9=-0.1,0.1,-0.1,0.05,0.2,0.1,0.1,0,0,0,0\r\n");
    SaveGamutToIni(ini, header);
    ini.SetFileName(path_);
    ini.UpdateFile();
  }
  ~BenchProfile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

const BenchProfile& Profile() {
  static const BenchProfile profile;
  return profile;
}

// The module's colour state with the bench profile loaded and its first record current.
struct ColourState {
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform gt{gb, &conv};

  explicit ColourState(int method) {
    gb.BuildRgbGamut(conv);
    gt.LoadProfileGamut(Profile().path());
    gt.CurrentGma.Method = method;
    gt.ActivateGma();
  }
};

// The RGB table nodes of a job (every fourth node of the 65-node grid), as J, a, b.
std::vector<TVector3> NodeColours(const ColourConversions& conv) {
  std::vector<TVector3> nodes;
  for (int i = 0; i <= 64; i += 4)
    for (int j = 0; j <= 64; j += 4)
      for (int k = 0; k <= 64; k += 4) {
        nodes.push_back(
            conv.MonitorRgbToJab({double(std::min(4 * i, 255)), double(std::min(4 * j, 255)),
                                  double(std::min(4 * k, 255))}));
      }
  return nodes;
}

void BM_MapColour(benchmark::State& state) {
  const auto s = std::make_unique<ColourState>(static_cast<int>(state.range(0)));
  const std::vector<TVector3> nodes = NodeColours(s->conv);
  for (auto _ : state) {
    for (const TVector3& n : nodes) {
      double J = n[0], a = n[1], b = n[2];
      s->gt.MapColour(J, a, b);
      benchmark::DoNotOptimize(J);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes.size()));
  state.SetLabel(state.range(0) == kGmaMethodKClip ? "K Clip" : "Default");
}
BENCHMARK(BM_MapColour)->Arg(kGmaMethodDefault)->Arg(kGmaMethodKClip);

// The mapping half of one table build: 274 625 nodes, mapped a slice of 65 x 65 at a time as
// the build does.
void BM_MapColourTableBuild(benchmark::State& state) {
  const auto s = std::make_unique<ColourState>(static_cast<int>(state.range(0)));
  std::vector<TVector3> nodes;
  nodes.reserve(274625);
  for (int i = 0; i <= 64; ++i)
    for (int j = 0; j <= 64; ++j)
      for (int k = 0; k <= 64; ++k)
        nodes.push_back(
            s->conv.MonitorRgbToJab({double(std::min(4 * i, 255)), double(std::min(4 * j, 255)),
                                     double(std::min(4 * k, 255))}));
  std::vector<TVector3> slice;
  for (auto _ : state) {
    for (std::size_t first = 0; first < nodes.size(); first += 4225) {
      slice.assign(nodes.begin() + std::ptrdiff_t(first),
                   nodes.begin() + std::ptrdiff_t(first + 4225));
      s->gt.MapColours(slice);
      benchmark::DoNotOptimize(slice.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * nodes.size()));
  state.SetLabel(state.range(0) == kGmaMethodKClip ? "K Clip" : "Default");
}
BENCHMARK(BM_MapColourTableBuild)
    ->Arg(kGmaMethodDefault)
    ->Arg(kGmaMethodKClip)
    ->Unit(benchmark::kMillisecond);

void BM_PrepareMapping(benchmark::State& state) {
  const auto s = std::make_unique<ColourState>(kGmaMethodDefault);
  for (auto _ : state) {
    s->gt.PrepareMapping();
    benchmark::DoNotOptimize(s->gb.MappedSourceGamut);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kGamutSegments));
}
BENCHMARK(BM_PrepareMapping)->Unit(benchmark::kMicrosecond);

// The display's gamut at start-up, its samples on 1, 2, 4 and 8 threads.
void BM_BuildRgbGamut(benchmark::State& state) {
  const auto s = std::make_unique<ColourState>(kGmaMethodDefault);
  for (auto _ : state) {
    s->gb.BuildRgbGamut(s->conv, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(s->gb.SourceGamut());
  }
}
BENCHMARK(BM_BuildRgbGamut)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadProfileGamut(benchmark::State& state) {
  const auto s = std::make_unique<ColourState>(kGmaMethodDefault);
  for (auto _ : state) {
    s->gt.LoadProfileGamut(Profile().path());
    benchmark::DoNotOptimize(s->gb.PrinterGamut);
  }
}
BENCHMARK(BM_LoadProfileGamut)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zezivo
