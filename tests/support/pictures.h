// Pictures the tests and benchmarks share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/graphics/bitmap.h"

namespace zezivo::test {

inline uint8_t PictureChannel(double t) {
  return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
}

// Smooth gradients with soft light and shade and a little grain: many colours, as a photograph
// has. The same picture for the same size, every time.
inline TBitmap PhotoLike(int w, int h, TPixelFormat format = pf24bit) {
  TBitmap b(w, h, format);
  const int bpp = b.BytesPerPixel();
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += bpp) {
      const double u = double(x) / w, v = double(y) / h;
      const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v) * std::cos(3.0 * v - 2.0 * u);
      seed = seed * 1103515245u + 12345u;
      const double grain = ((seed >> 16) & 15) / 255.0;
      p[2] = PictureChannel(0.2 + 0.7 * shade * (1 - u * 0.5) + grain);
      p[1] = PictureChannel(0.15 + 0.6 * shade + 0.2 * v + grain);
      p[0] = PictureChannel(0.1 + 0.5 * (1 - shade) + 0.3 * u + grain);
    }
  }
  return b;
}

}  // namespace zezivo::test
