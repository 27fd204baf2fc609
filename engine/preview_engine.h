// The generic raster engine of previews: a print engine without a device. It takes rows of a few
// channel planes, screens each plane with the method's row routine (error diffusion for
// method 0, the threshold screen of the loaded screens for every other method) along the
// plane's screen angle, and leaves the dots in the planes instead of sending them anywhere.
//
// The settings dialog's dither preview runs a picture through it to show what a method,
// a noise amount and a set of screen angles do to an image; the device engine of the
// printer (TPrintEngine_Multi) screens its rows with the same routines; this one has none
// of its ink sets, light-ink splitting or row threads.
#pragma once

#include <array>
#include <cstdint>

#include "engine/uprinterbaseclass.h"
#include "platform/graphics/bitmap.h"

namespace zezivo {

class TRasterPreviewEngine : public TPrintEngine {
 public:
  // `screening` holds the method's tables (LoadScreens and SetNoise are the caller's); one
  // dot level per plane: a dot or none.
  TRasterPreviewEngine(Screening& screening, int32_t channels, int32_t width, int32_t method,
                       const std::array<double, kMaxPlanes>& angles);

  void SetInkSet(int32_t) override {}
  void SetupChannels() override;
  void WriteHeader() override {}
  // Screens every plane of the row in place (1 = a dot, 0 = none), then reverses the
  // direction for the next row as a job does.
  void PrintRow(TRasterRow& row) override;
  int32_t WriteTrailer() override { return 0; }

  // Plane i of the row record (Width + 8 bytes): the ink values to screen, 255 = no ink.
  uint8_t* Plane(int i) { return Row->Planes[static_cast<std::size_t>(i)].data(); }
  void ScreenRow() { PrintRow(*Row); }
};

// The dither preview of the settings dialog. `picture` (24-bit) is screened with `method`
// through a generic engine of four channels of its width with the eight `angles`; the caller
// has set up the noise and the method's screens in `screening`. Normally channel 0 is white
// and channels 1, 2, 3 carry the red, green and blue bytes, which come back screened as the
// preview's red, green and blue; with `singleChannel` channel 0 carries the blue byte and
// comes back as grey. Every screened pixel is 0 (a dot) or 255 (paper).
TBitmap RenderDitherPreview(Screening& screening, const TBitmap& picture, int32_t method,
                            const std::array<double, kMaxPlanes>& angles, bool singleChannel);

}  // namespace zezivo
