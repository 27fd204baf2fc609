// The soft proof's costs as a person meets them, on the benchmark's own transform and preview
// (a 640 × 480 photo-like picture, reduced to 320 × 240 and 1000 colours).
//
// - ActivateAndRender: ActivateGma + RenderMappedPreview alone, the floor of a slider.
// - SliderRelease: the whole handler of a released slider (record, activation, preview,
//   picked colour, status), target ≤ 8 ms; ...AndPaint adds the paints that follow it at the
//   next message processing (preview, anchor strips, hue strip, mosaics, gamut cut).
// - AddAll: "Add All" of a profile with four records into an empty list, target ≤ 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uwindowholder.h"
#include "platform/ini/bigini.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/pictures.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// The soft proof on a profile of four records, its printer gamut a ball of radius 45.
struct Proof {
  Proof() {
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 45);
    for (auto& seg : gb.PrinterGamut.segments) seg.Hits = 1;
    transform.LcMapEnabled = true;
    TBigIniFile ini(env.host() + "four.icc");
    const char* names[] = {"Default", "Accurate", "Saturation", "Photo"};
    for (int n = 0; n < 4; ++n) {
      TGmaRecord r = DefaultGmaRecord();
      r.Desc.assign(names[n]);
      r.RenderingIntent = n;
      r.Saturation = 0.4 + 0.1 * n;
      WriteGmaRecord(r, "GMA_" + std::to_string(n), ini);
    }
    ini.UpdateFile();
    preview.SetPreviewImage(test::PhotoLike(640, 480));
    form = std::make_unique<TFPREVIEWGMA>(
        TSoftProofContext{transform, conv, preview, env.host() + "four.icc", env.host()});
    form->LoadRecord(DefaultGmaRecord());
    form->btnImage->Click();
  }
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
  std::unique_ptr<TFPREVIEWGMA> form;
};

void BM_ActivateAndRender(benchmark::State& state) {
  Proof p;
  int pos = 50;
  for (auto _ : state) {
    pos = pos >= 90 ? 50 : pos + 1;
    p.transform.CurrentGma.Saturation = pos / 100.0;
    p.transform.ActivateGma();
    auto picture = p.preview.RenderMappedPreview();
    benchmark::DoNotOptimize(picture->Bits());
  }
  state.counters["colours"] = double(p.preview.List().size());
}
BENCHMARK(BM_ActivateAndRender)->Unit(benchmark::kMillisecond);

void SliderRelease(benchmark::State& state, bool paint) {
  Proof p;
  if (paint) p.form->ShowForm();
  int pos = 50;
  for (auto _ : state) {
    pos = pos >= 90 ? 50 : pos + 1;
    p.form->sSaturation.Bar->UserSlide(pos, true);
    if (paint) ProcessMessages();
    benchmark::DoNotOptimize(p.form->PreviewPicture().Bits());
  }
  if (p.form->Current().Saturation != pos / 100.0) state.SkipWithError("the slider did not move");
}
void BM_SliderRelease(benchmark::State& state) {
  SliderRelease(state, false);
}
void BM_SliderReleaseAndPaint(benchmark::State& state) {
  SliderRelease(state, true);
}
BENCHMARK(BM_SliderRelease)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SliderReleaseAndPaint)->Unit(benchmark::kMillisecond);

void BM_AddAllFourRecords(benchmark::State& state) {
  Proof p;
  for (auto _ : state) {
    p.form->WindowList().FreeAll();
    p.form->btnAddAllClick(nullptr);
    if (p.form->WindowList().Count() != 4) state.SkipWithError("Add All made no four variants");
  }
}
BENCHMARK(BM_AddAllFourRecords)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zezivo
