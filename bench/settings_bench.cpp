// What a click in the settings dialog costs a person waiting for it: the Dither tab's preview
// (the sample picture screened again after every change of method, noise or angle), the whole
// refresh the print-mode and profile buttons run, and the black-generation graph the GCR tab
// and its editor draw after every change.
#include <benchmark/benchmark.h>

#include <array>

#include "engine/preview_engine.h"
#include "platform/ui/headless/headless_renderer.h"
#include "plugin/module.h"
#include "plugin/ubgeditor.h"
#include "plugin/upluginform.h"
#include "screen/screening.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace zezivo;

TBitmap Sample(int size) {
  TBitmap picture(size, size, pf24bit);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size * 3; ++x)
      picture.ScanLine(y)[x] = static_cast<uint8_t>((x * 5 + y * 3) & 255);
  return picture;
}

// The preview of a 128 × 128 sample, as the dialog shows it, per method.
void BM_DitherPreview(benchmark::State& state) {
  const int method = static_cast<int>(state.range(0));
  const TBitmap picture = Sample(128);
  const std::array<double, kMaxPlanes> angles{45, 15, 75, 90, 15, 45, 55, 75};
  Screening screening;
  for (auto _ : state) {
    screening.LoadScreens(method, "/nonexistent/", 720, 720);
    screening.SetNoise(5);
    benchmark::DoNotOptimize(RenderDitherPreview(screening, picture, method, angles, false));
  }
  state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_DitherPreview)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// RefreshSettingsDialog without a profile: every tab, the profile pictures and the check.
void BM_RefreshSettingsDialog(benchmark::State& state) {
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
  Tfsettings dialog(module);
  dialog.ListPrinters = [] { return std::vector<TSpoolerPrinterInfo>{}; };
  for (auto _ : state) dialog.RefreshSettingsDialog();
}
BENCHMARK(BM_RefreshSettingsDialog)->Unit(benchmark::kMillisecond);

// The GCR tab's graph at its size.
void BM_BlackGenerationGraph(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(BlackGenerationGraph(kDefaultUcrSettings, 340, 290));
}
BENCHMARK(BM_BlackGenerationGraph)->Unit(benchmark::kMillisecond);

}  // namespace
