#include "host/tools/softproof_pictures.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolorgraph.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uwindowholder.h"
#include "platform/ini/bigini.h"

namespace zezivo::host {

namespace {

namespace fs = std::filesystem;

uint8_t Channel(double t) {
  return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
}

// A sunset over water: a warm sky, a dark shore, a blue sea with light on it.
TBitmap Scene() {
  constexpr int w = 320, h = 220;
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r, g, bl;
      if (v < 0.5) {
        const double sun = std::exp(-((u - 0.62) * (u - 0.62) + (v - 0.42) * (v - 0.42)) * 60);
        r = 0.55 + 0.45 * v * 2 + sun;
        g = 0.25 + 0.5 * v + 0.8 * sun;
        bl = 0.45 - 0.5 * v + 0.3 * sun;
      } else if (v < 0.58 + 0.04 * std::sin(u * 9)) {
        r = 0.12, g = 0.14 + 0.1 * u, bl = 0.08;
      } else {
        const double glint =
            std::exp(-(u - 0.62) * (u - 0.62) * 40) * (0.5 + 0.5 * std::sin(y * 1.7));
        r = 0.05 + 0.6 * glint, g = 0.25 + 0.3 * v + 0.5 * glint, bl = 0.45 + 0.3 * v + 0.3 * glint;
      }
      b.SetPixel(x, y, ColorFromRGB(Channel(r), Channel(g), Channel(bl)));
    }
  return b;
}

// What the soft proof works on, made for the pictures and removed with them: a folder with
// a profile of four records, the transform with a printer gamut smaller than the display's,
// and the preview.
struct TProofState {
  TProofState() {
    std::error_code ec;
    fs::create_directories(root, ec);
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 38);
    for (auto& seg : gb.PrinterGamut.segments) seg.Hits = 1;
    gb.PrinterBlackJ = 12;
    transform.LcMapEnabled = true;
    TBigIniFile ini(profile);
    const char* names[] = {"Default", "Accurate", "Saturation", "Photo"};
    for (int n = 0; n < 4; ++n) {
      TGmaRecord r = DefaultGmaRecord();
      r.Desc.assign(names[n]);
      r.RenderingIntent = n;
      r.Saturation = 0.42 + 0.08 * n;
      r.Contrast = 0.40 + 0.03 * n;
      WriteGmaRecord(r, "GMA_" + std::to_string(n), ini);
    }
    ini.UpdateFile();
    preview.SetPreviewImage(Scene());
  }
  ~TProofState() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  TSoftProofContext Context() { return {transform, conv, preview, profile, root.string() + "/"}; }

  fs::path root = fs::temp_directory_path() / ("zezivo-softproof-" + std::to_string(::getpid()));
  std::string profile = (root / "SemiGloss.icc").string();
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
};

// The soft proof on its state, with the sky's colour picked and the "Photo" record loaded.
struct TProofPicture : TProofState, TFPREVIEWGMA {
  TProofPicture() : TFPREVIEWGMA(Context()) {
    // In the driver these open the GMA editor, the sample wizard and the UCR editor; a
    // picture only shows them ready.
    OnAdvanced = OnSamples = OnUcrGcr = [] {};
    RefreshHooks();
    LoadSection("GMA_3");
    const TRect r = PreviewRect();
    PickAt(r.Left + 200, r.Top + 60);
  }
  ~TProofPicture() override { DestroyComponents(); }
};

std::unique_ptr<TForm> ProofPage(int page) {
  auto form = std::make_unique<TProofPicture>();
  TSpeedButton* buttons[] = {form->btnColorTune, form->btnImage, form->btnOptions};
  if (page > 0) buttons[page - 1]->Click();
  return form;
}

// Keeps the soft proof beside a window it owns, and deletes both.
template <class F>
struct TSatellite : F {
  template <class... A>
  explicit TSatellite(std::unique_ptr<TProofPicture> p, A&&... a)
      : F(std::forward<A>(a)...), proof(std::move(p)) {}
  ~TSatellite() override { this->DestroyComponents(); }
  std::unique_ptr<TProofPicture> proof;
};

}  // namespace

std::vector<TScreenshotWindow> SoftProofScreenshots() {
  return {
      {"softproof", "the soft proof, its pages closed", [] { return ProofPage(0); },
       "window-softproof.png"},
      {"softproof-colortune", "the soft proof on its page \"ColorTUNE\"",
       [] { return ProofPage(1); }, "window-softproof-colortune.png"},
      {"softproof-image", "the soft proof on its page \"Image Adjustments\"",
       [] { return ProofPage(2); }, "window-softproof-image.png"},
      {"softproof-options", "the soft proof on its page \"Advanced Options\"",
       [] { return ProofPage(3); }, "window-softproof-options.png"},
      {"softproof-list", "the GMA window list with three variants",
       []() -> std::unique_ptr<TForm> {
         auto proof = std::make_unique<TProofPicture>();
         TProofPicture& p = *proof;
         auto list = std::make_unique<TSatellite<TFWINDOWHOLDER>>(std::move(proof), p, false);
         p.SetWindowList(list.get());
         for (const char* section : {"GMA_0", "GMA_2", "GMA_3"}) {
           p.LoadSection(section);
           p.btnAdd->Click();
         }
         list->SetBounds(0, 0, 560, 330);
         TileInnerWindows(*list->Area);
         return list;
       },
       "window-softproof-list.png"},
      {"softproof-graph", "the colour graph of the per-hue settings",
       []() -> std::unique_ptr<TForm> {
         auto proof = std::make_unique<TProofPicture>();
         proof->transform.CurrentGma.Anchors[1].HueParams[kHueShift] = 0.3;
         proof->transform.CurrentGma.Anchors[7].HueParams[kHueShift] = -0.25;
         proof->transform.CurrentGma.Anchors[4].HueParams[kPolarBlend] = 0.4;
         const GamutTransform& t = proof->transform;
         const ColourConversions& c = proof->conv;
         auto graph = std::make_unique<TSatellite<TFCOLORGRAPH>>(std::move(proof), nullptr, t, c);
         graph->SetSelectedAnchor(1);
         return graph;
       },
       "window-softproof-graph.png"},
  };
}

}  // namespace zezivo::host
