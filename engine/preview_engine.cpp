/*
 * Turns a 24-bit picture into a dither preview by running it through a one-row print engine.
 * RenderDitherPreview loads ink values into the planes, ScreenRow replaces them with dots in
 * place, and the same pointers are then read back to fill the output row. One engine serves the
 * whole picture, so the row direction flips between consecutive rows.
 */
#include "engine/preview_engine.h"

#include "platform/core/errors.h"
#include "screen/screening.h"

namespace zezivo {

TRasterPreviewEngine::TRasterPreviewEngine(Screening& screening, int32_t channels, int32_t width,
                                           int32_t method,
                                           const std::array<double, kMaxPlanes>& angles)
    : TPrintEngine(screening) {
  AllocRow(channels, 1, method == 0, width);
  SetDitherMode(method);
  SetScreenAngles(angles);
  // Comes last because it asserts that the row exists, writes the row's channel flags and reads
  // the dither mode.
  SetupChannels();
}

void TRasterPreviewEngine::SetupChannels() {
  ZZ_ASSERT(Row != nullptr);
  screening_.PrepareQuantizers(DitherMode == 0, 1, 1);
  for (int32_t i = 0; i < Row->ChannelCount; ++i) Row->ChannelFlags[i] = kScreenFirstPass | 1;
}

void TRasterPreviewEngine::PrintRow(TRasterRow& row) {
  screening_.ScreenPass(row, TScreenPass::First, DitherMode);
  row.Direction = -row.Direction;
}

TBitmap RenderDitherPreview(Screening& screening, const TBitmap& picture, int32_t method,
                            const std::array<double, kMaxPlanes>& angles, bool singleChannel) {
  ZZ_ASSERT(picture.PixelFormat() == pf24bit);
  const int w = picture.Width();
  const int h = picture.Height();
  TBitmap preview(w, h, pf24bit);
  if (w == 0 || h == 0) return preview;
  TRasterPreviewEngine engine(screening, 4, w, method, angles);
  const auto shown = [](uint8_t dot) -> uint8_t { return dot ? 0 : 255; };
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = picture.ScanLine(y);
    uint8_t* c0 = engine.Plane(0);
    uint8_t* c1 = engine.Plane(1);
    uint8_t* c2 = engine.Plane(2);
    uint8_t* c3 = engine.Plane(3);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = src + 3 * x;  // B, G, R
      // Every plane is refilled for each row, since screening left the previous row's dots in it.
      // Planes that carry no picture data get 255, which is no ink.
      if (singleChannel) {
        c0[x] = p[0];
        c1[x] = c2[x] = c3[x] = 255;
      } else {
        c0[x] = 255;
        c1[x] = p[2];
        c2[x] = p[1];
        c3[x] = p[0];
      }
    }
    engine.ScreenRow();
    uint8_t* dst = preview.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      uint8_t* q = dst + 3 * x;
      if (singleChannel) {
        q[0] = q[1] = q[2] = shown(c0[x]);
      } else {
        q[2] = shown(c1[x]);
        q[1] = shown(c2[x]);
        q[0] = shown(c3[x]);
      }
    }
  }
  return preview;
}

}  // namespace zezivo
