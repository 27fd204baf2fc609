// The GMA editor's drawing, on colour units of the benchmark's own.
//
// - A repaint of the hue-plane view P2: PrepareMapping of the mapped source gamut, the two
//   colour bars, the focal band, the pre-mapped grid and both boundaries (target <= 16 ms).
// - The full stepped preview render of a 640 x 480 photo-like picture with "GM" ticked: every
//   pixel through the monitor model, the mapping and back (target <= 0.25 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/umakegma.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/pictures.h"

namespace {

using namespace zezivo;

// The editor on a printer gamut that is a ball of radius 45 about J = 50, with the record's
// pre-mapping on, showing headless.
struct Editor {
  Editor() {
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 45.0);
    for (TGamutSegment& s : gb.PrinterGamut.segments) s.Hits = 1;
    gb.PrinterBlackJ = 12.0f;
    tr.LcMapEnabled = true;
    editor.ShowForm();
  }
  ~Editor() { editor.HideForm(); }

  THeadlessSession session;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform tr{gb, &conv};
  InkCurves curves;
  TProfileTable table;
  Tfmakegma editor{TGmaEditorUnits{tr, conv, table, curves}};
};

void BM_HuePlaneRepaint(benchmark::State& state) {
  Editor e;
  int hue = 0;
  for (auto _ : state) {
    e.editor.ScrollBar1->SetPosition(hue);  // repaints both views
    hue = (hue + 37) % 360;
    benchmark::DoNotOptimize(e.editor.P2->Surface().Bits());
  }
}
BENCHMARK(BM_HuePlaneRepaint)->Unit(benchmark::kMillisecond);

void BM_HuePlaneOnly(benchmark::State& state) {
  Editor e;
  for (auto _ : state) {
    e.editor.P2->Repaint();
    benchmark::DoNotOptimize(e.editor.P2->Surface().Bits());
  }
}
BENCHMARK(BM_HuePlaneOnly)->Unit(benchmark::kMillisecond);

void BM_PreviewRender640x480(benchmark::State& state) {
  Editor e;
  e.editor.SetPicture(test::PhotoLike(640, 480));
  e.editor.chkGM->SetChecked(true);
  for (auto _ : state) {
    const bool done = e.editor.RenderPreview();
    benchmark::DoNotOptimize(done);
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PreviewRender640x480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
