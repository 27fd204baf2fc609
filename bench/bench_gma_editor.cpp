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

namespace {

using namespace zezivo;

uint8_t Channel(double t) {
  return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
}

// Smooth gradients with soft light and shade and a little grain: many colours, as a photograph
// has.
TBitmap PhotoLike(int w, int h) {
  TBitmap b(w, h);
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const double u = double(x) / w, v = double(y) / h;
      const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v) * std::cos(3.0 * v - 2.0 * u);
      seed = seed * 1103515245u + 12345u;
      const double grain = ((seed >> 16) & 15) / 255.0;
      p[2] = Channel(0.2 + 0.7 * shade * (1 - u * 0.5) + grain);
      p[1] = Channel(0.15 + 0.6 * shade + 0.2 * v + grain);
      p[0] = Channel(0.1 + 0.5 * (1 - shade) + 0.3 * u + grain);
    }
  }
  return b;
}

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
  e.editor.SetPicture(PhotoLike(640, 480));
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
