// One decoder per file kind behind TImageReader.
//
// The C libraries report errors by long jumps (libpng, libjpeg) or return codes (libtiff).
// Every call into libpng or libjpeg is made from a small guard function that sets the jump
// point and has no C++ objects of its own, so a jump never skips a destructor; the decoder
// turns the failure into an exception only after the guard has returned.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"

namespace zezivo {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFileHandle = std::unique_ptr<std::FILE, FileCloser>;

class TImageSource {
 public:
  virtual ~TImageSource() = default;

  // Filled by the decoder when the header has been read.
  TImageFileInfo info;

  // The next row in the reader's sample layout (see imagefile.h).
  virtual void ReadRow(uint8_t* out) = 0;

  // Decoders whose rows are already in a bitmap's byte order say so and deliver them as
  // stored (BMP keeps the fourth byte of its 32-bit pixels this way).
  virtual bool NativeBitmapFormat(TPixelFormat* /*format*/) const { return false; }
  virtual void ReadNativeRow(uint8_t* /*scanline*/) {}
};

// Each takes the open file positioned at its start.
std::unique_ptr<TImageSource> OpenPngSource(const std::string& path, TFileHandle file);
std::unique_ptr<TImageSource> OpenJpegSource(const std::string& path, TFileHandle file);
std::unique_ptr<TImageSource> OpenTiffSource(const std::string& path, TFileHandle file);
std::unique_ptr<TImageSource> OpenBmpSource(const std::string& path, TFileHandle file);

// Pixels over white paper: c × a + 255 × (255 − a), rounded, for unassociated alpha.
inline uint8_t OverWhite(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// Checks the size a header gives: positive and within what a bitmap can hold.
void CheckImageSize(const std::string& path, int64_t width, int64_t height);
// Checks that `bytes` (computed without overflow by the caller, as a product of 64-bit
// factors) fit kImageMemoryBudget; ZInputError "<file>: <what> needs N MB, more than the
// 1024 MB a picture may take" otherwise.
void CheckImageMemory(const std::string& path, const std::string& what, uint64_t bytes);

}  // namespace zezivo
