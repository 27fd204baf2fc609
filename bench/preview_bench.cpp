// The image preview and bitmap printing on a module of the benchmark's own.
//
// - SetPreviewImage of a 640 × 480 photo-like picture: fit, area averaging, quantizing to 1000
//   colours, the search grid, the error-diffused map and the first mapping (target ≤ 15 ms).
// - ActivateGma plus RenderMappedPreview at 320 × 240: what a slider of the soft proof costs
//   per redraw (target ≤ 8 ms).
// - PrintBitmap of a 7200 × 400 picture into a printer file, job set-up included (the tables
//   come from the cache after the first job); items_per_second is printed pixels per second,
//   to hold against bench_pipeline's row pipeline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "color/usegment.h"
#include "plugin/module.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace {

// A module whose printer gamut is a ball of radius 45 about J = 50: every colour is mapped.
struct PreviewModule {
  PreviewModule() {
    zezivo::GamutBoundary& gb = module.Gamut().Boundary();
    gb.ResetGamut(gb.PrinterGamut, 45);
    for (auto& seg : gb.PrinterGamut.segments) seg.Hits = 1;
    module.Gamut().CurrentGma = zezivo::DefaultGmaRecord();
    module.Gamut().ActivateGma();
  }
  zezivo::test::IsolatedEnvironment env;
  zezivo::Module module;
};

void BM_SetPreviewImage640x480(benchmark::State& state) {
  PreviewModule m;
  const zezivo::TBitmap picture = zezivo::test::PhotoLike(640, 480, zezivo::pf24bit);
  for (auto _ : state) {
    m.module.Preview().SetPreviewImage(picture);
    benchmark::DoNotOptimize(m.module.Preview().IndexMap().data());
  }
  state.counters["colours"] = double(m.module.Preview().List().size());
}
BENCHMARK(BM_SetPreviewImage640x480)->Unit(benchmark::kMillisecond);

void BM_ActivateAndRender320x240(benchmark::State& state) {
  PreviewModule m;
  m.module.Preview().SetPreviewImage(zezivo::test::PhotoLike(640, 480, zezivo::pf24bit));
  double clipping = 0.5;
  for (auto _ : state) {
    // A slider step: a changed record, activated, and the preview drawn again.
    clipping = clipping > 0.9 ? 0.5 : clipping + 0.01;
    m.module.Gamut().CurrentGma.Clipping = clipping;
    m.module.Gamut().ActivateGma();
    auto picture = m.module.Preview().RenderMappedPreview(320, 240);
    benchmark::DoNotOptimize(picture->Bits());
  }
  state.counters["colours"] = double(m.module.Preview().List().size());
}
BENCHMARK(BM_ActivateAndRender320x240)->Unit(benchmark::kMillisecond);

void BM_PrintBitmap(benchmark::State& state) {
  constexpr int kW = 7200, kH = 400;
  zezivo::test::IsolatedEnvironment env;
  zezivo::Module module;
  module.ShowMessage = [](const std::string&) {};
  module.DriverData().DitherMethod = static_cast<int32_t>(state.range(0));
  module.SetDatatype(zezivo::kItemOutputFile, env.root().file("bench.prn"));
  const zezivo::TBitmap picture = zezivo::test::PhotoLike(kW, kH, zezivo::pf32bit);
  const int32_t resolution[2] = {720, 720};
  for (auto _ : state) {
    if (module.PrintBitmap(picture, resolution, 1, "bench", "bench", 0.0f) != 0) {
      state.SkipWithError("the print failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kW} * kH);
  state.counters["Mpx/s"] =
      benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintBitmap)->Arg(0)->Arg(1)->ArgName("dither")->Unit(benchmark::kMillisecond);

}  // namespace
