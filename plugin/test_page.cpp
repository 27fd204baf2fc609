#include "plugin/test_page.h"

#include <algorithm>

#include "platform/graphics/canvas.h"
#include "plugin/module.h"

namespace zezivo {

namespace {

struct TRamp {
  uint8_t R, G, B;  // the full colour at the ramp's end (paper at its start)
};
constexpr TRamp kRamps[] = {
    {0, 0, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
};

void Hue(int x, int width, uint8_t& r, uint8_t& g, uint8_t& b) {
  const int h = x * 6 * 256 / std::max(width, 1);
  const int f = h % 256;
  int rr = 0, gg = 0, bb = 0;
  switch (h / 256) {
    case 0:
      rr = 255, gg = f;
      break;
    case 1:
      rr = 255 - f, gg = 255;
      break;
    case 2:
      gg = 255, bb = f;
      break;
    case 3:
      gg = 255 - f, bb = 255;
      break;
    case 4:
      rr = f, bb = 255;
      break;
    default:
      rr = 255, bb = 255 - f;
      break;
  }
  r = static_cast<uint8_t>(rr), g = static_cast<uint8_t>(gg), b = static_cast<uint8_t>(bb);
}

}  // namespace

TBitmap MakeTestPage() {
  const int width = 8 * kTestPageDpi, height = 2 * kTestPageDpi;
  const int bands = static_cast<int>(std::size(kRamps)) + 1;
  const int bandHeight = height / bands;
  const int rampWidth = width - kTestPageDpi / 2;
  TBitmap page(width, height, pf24bit);
  for (int y = 0; y < height; ++y) {
    const int band = std::min(y / bandHeight, bands - 1);
    uint8_t* row = page.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      uint8_t r, g, b;
      if (band == bands - 1) {
        Hue(x, width, r, g, b);
      } else {
        const TRamp& ramp = kRamps[band];
        // Paper to full colour along the ramp; the patch at the right is the full colour.
        const int t = x >= rampWidth ? 255 : x * 255 / std::max(rampWidth - 1, 1);
        r = static_cast<uint8_t>(255 - (255 - ramp.R) * t / 255);
        g = static_cast<uint8_t>(255 - (255 - ramp.G) * t / 255);
        b = static_cast<uint8_t>(255 - (255 - ramp.B) * t / 255);
      }
      row[3 * x] = b;
      row[3 * x + 1] = g;
      row[3 * x + 2] = r;
    }
  }
  TCanvas canvas(page);
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(0, 0, width, height);
  return page;
}

uint8_t Module::PrintTestPage() {
  const int32_t resolution[2] = {kTestPageDpi, kTestPageDpi};
  return RipBitmap(MakeTestPage(), kColourModeRgb, resolution, "Test Page", "Test Page", 1);
}

}  // namespace zezivo
