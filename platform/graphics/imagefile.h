// Image files: PNG, JPEG, TIFF and BMP in, PNG and BMP out.
//
// The kind of a file is recognised from its first bytes, not from its name. Every file is
// read as one of three colour spaces, with 8 bits per sample, in the samples' natural order:
//
//   RGB   3 samples R, G, B. Grey files are widened to three equal samples; a transparent
//         PNG or an RGB TIFF with alpha is shown over white paper.
//   Lab   3 samples L*, a*, b* encoded as L* × 255 / 100, a* + 128, b* + 128 — the CIELAB
//         encoding of the module's sheets (TIFF with CIELAB or ICC Lab data).
//   CMYK  4 samples C, M, Y, K, 0 = no ink, 255 = full ink (separated TIFF with the CMYK
//         ink set, CMYK JPEG; Adobe's inverted CMYK JPEGs are turned the right way up).
//
// TImageReader delivers the picture row by row from the top, so a page much larger than the
// memory can be printed; LoadImageFile reads the whole picture into a bitmap. Sample values
// are passed on as stored: no gamma or embedded colour profile is applied.
//
// A file that is not an image of a known kind, is truncated, damaged or of an unsupported
// variant throws ZInputError naming the file ("<file>: not a PNG file", "<file>: truncated
// JPEG file"); a file that cannot be opened or read throws ZSystemError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"

namespace zezivo {

// The most memory one picture may take while it is read: a whole bitmap, an interlaced PNG
// (held whole), a TIFF strip or band, a progressive JPEG's coefficients. A header that asks for
// more is refused before anything is allocated (ZInputError naming the size and the limit), so
// a small file declaring a huge picture cannot exhaust the machine. 1 GiB holds an RGB picture
// of 18 900 x 18 900 pixels.
inline constexpr std::size_t kImageMemoryBudget = std::size_t{1} << 30;

enum class TImageFileFormat { PNG, JPEG, TIFF, BMP };
enum class TImageColorSpace { RGB, Lab, CMYK };

struct TImageFileInfo {
  TImageFileFormat format = TImageFileFormat::PNG;
  int width = 0;
  int height = 0;
  TImageColorSpace colorSpace = TImageColorSpace::RGB;
  int samplesPerPixel = 3;  // 3, or 4 for CMYK
  double xDpi = 0;          // resolution stored in the file, 0 when it has none
  double yDpi = 0;
};

class TImageSource;

class TImageReader {
 public:
  explicit TImageReader(const std::string& path);  // reads the header
  ~TImageReader();
  TImageReader(const TImageReader&) = delete;
  TImageReader& operator=(const TImageReader&) = delete;

  const TImageFileInfo& Info() const { return info_; }
  int Width() const { return info_.width; }
  int Height() const { return info_.height; }
  TImageColorSpace ColorSpace() const { return info_.colorSpace; }
  int SamplesPerPixel() const { return info_.samplesPerPixel; }
  double XDpi() const { return info_.xDpi; }
  double YDpi() const { return info_.yDpi; }
  std::size_t RowBytes() const {
    return static_cast<std::size_t>(info_.width) * info_.samplesPerPixel;
  }

  // The index of the row the next ReadRow delivers (0 = top).
  int NextRow() const { return nextRow_; }
  // Fills RowBytes() bytes with the next row. Reading past the last row is a programming
  // error (ZAssertError); a damaged or truncated file throws ZInputError, after which the
  // reader cannot go on.
  void ReadRow(uint8_t* buffer);

 private:
  friend TBitmap LoadImageFile(const std::string& path, TImageFileInfo* info);

  std::unique_ptr<TImageSource> source_;
  TImageFileInfo info_;
  int nextRow_ = 0;
  bool failed_ = false;
};

// The whole picture as a bitmap (refused when it would pass kImageMemoryBudget):
//  - RGB → pf24bit in the bitmap's own B, G, R byte order;
//  - Lab → pf24bit whose bytes 0, 1, 2 are L*, a* + 128, b* + 128 (a CIELAB-encoded sheet);
//  - CMYK → pf32bit whose bytes 0..3 are C, M, Y, K;
//  - a 32-bit BMP → pf32bit with its fourth bytes kept.
// `info`, when given, receives what the file says about itself.
TBitmap LoadImageFile(const std::string& path, TImageFileInfo* info = nullptr);

// PNG: 8-bit RGB (the fourth byte of a 32-bit bitmap is not stored), with the resolution
// when dpi > 0. BMP: 24 or 32 bits as the bitmap, bottom-up, uncompressed, resolution when
// dpi > 0. Both are written under a temporary name and renamed into place.
void SavePngFile(const TBitmap& bitmap, const std::string& path, double dpi = 0);
void SaveBmpFile(const TBitmap& bitmap, const std::string& path, double dpi = 0);

}  // namespace zezivo
