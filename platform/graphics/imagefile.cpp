/*
 * Opens a picture, picks its decoder from the first bytes and hands out rows, singly or gathered
 * into a bitmap. The reader's constructor passes the open file to one decoder, which fills in the
 * picture's details, and the reader keeps a copy of them. Each row request is forwarded to that
 * decoder, and one failure ends the reader's use. Whole-picture loading is built on the same
 * reader, but checks the memory needed before it creates the bitmap. The size and memory checks
 * here also serve the decoders.
 */
#include "platform/graphics/imagefile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/core/errors.h"
#include "platform/graphics/image_source.h"

namespace zezivo {

namespace {

// A dot counts only in the last path component: "scans.v2/page" has no extension. Only ASCII
// letters are lowered, whatever the locale.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// The clearest text for a file whose first bytes match no known kind: what its name promises.
std::string NotAnImage(const std::string& path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".png") return path + ": not a PNG file";
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif")
    return path + ": not a JPEG file";
  if (ext == ".tif" || ext == ".tiff") return path + ": not a TIFF file";
  if (ext == ".bmp" || ext == ".dib") return path + ": not a BMP file";
  return path + ": not an image file of a known kind (PNG, JPEG, TIFF or BMP)";
}

}  // namespace

void CheckImageSize(const std::string& path, int64_t width, int64_t height) {
  // Taking 64-bit values lets a header's unsigned 32-bit sizes arrive without turning negative.
  if (width < 1 || height < 1 || width > MaxBitmapSide || height > INT_MAX)
    throw ZInputError(path + ": unsupported image size " + std::to_string(width) + " x " +
                      std::to_string(height));
}

void CheckImageMemory(const std::string& path, const std::string& what, uint64_t bytes) {
  if (bytes <= kImageMemoryBudget) return;
  constexpr uint64_t kMB = 1 << 20;
  // Rounds the need up, so one byte over the limit reads as 1025 MB and not as 1024.
  throw ZInputError(path + ": " + what + " needs " + std::to_string((bytes + kMB - 1) / kMB) +
                    " MB, more than the " + std::to_string(kImageMemoryBudget / kMB) +
                    " MB a picture may take");
}

TImageReader::TImageReader(const std::string& path) {
  TFileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ZSystemError(path + ": cannot be opened: " + std::strerror(errno));
  unsigned char magic[8] = {};
  const std::size_t n = std::fread(magic, 1, sizeof magic, file.get());
  // Tested before the empty case, since a failed read can also return 0 bytes.
  if (std::ferror(file.get()))
    throw ZSystemError(path + ": cannot be read: " + std::strerror(errno));
  if (n == 0) throw ZInputError(path + ": the file is empty");
  // The decoders expect the file at its start, and the signature bytes have moved it.
  std::rewind(file.get());

  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n == 8 && std::memcmp(magic, kPng, 8) == 0) {
    source_ = OpenPngSource(path, std::move(file));
  } else if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    source_ = OpenJpegSource(path, std::move(file));
  } else if (n >= 4 && ((magic[0] == 'I' && magic[1] == 'I' && magic[3] == 0 &&
                         (magic[2] == 42 || magic[2] == 43)) ||
                        (magic[0] == 'M' && magic[1] == 'M' && magic[2] == 0 &&
                         (magic[3] == 42 || magic[3] == 43)))) {
    // 42 marks classic TIFF and 43 BigTIFF, each in either byte order.
    source_ = OpenTiffSource(path, std::move(file));
  } else if (n >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    source_ = OpenBmpSource(path, std::move(file));
  } else {
    throw ZInputError(NotAnImage(path));
  }
  info_ = source_->info;
}

TImageReader::~TImageReader() = default;

void TImageReader::ReadRow(uint8_t* buffer) {
  ZZ_ASSERT(!failed_);
  ZZ_ASSERT(nextRow_ < info_.height);
  try {
    source_->ReadRow(buffer);
  } catch (...) {
    // After a failure the decoder's position is unknown, so later calls stop at the assertion;
    // nextRow_ still names the row that failed.
    failed_ = true;
    throw;
  }
  ++nextRow_;
}

TBitmap LoadImageFile(const std::string& path, TImageFileInfo* info) {
  TImageReader reader(path);
  const TImageFileInfo& fi = reader.Info();
  // Filled before the memory check, so the caller has the details even when the picture is
  // refused.
  if (info) *info = fi;
  TPixelFormat native;
  const bool nativeRows = reader.source_->NativeBitmapFormat(&native);
  // A 20000 x 20000 RGB picture needs 1,200,000,000 bytes, over the limit of 1,073,741,824, and is
  // refused.
  const uint64_t pixelBytes =
      nativeRows ? (native == pf32bit ? 4 : 3) : (fi.colorSpace == TImageColorSpace::CMYK ? 4 : 3);
  CheckImageMemory(path,
                   "a picture of " + std::to_string(fi.width) + " x " + std::to_string(fi.height),
                   uint64_t(fi.width) * uint64_t(fi.height) * pixelBytes);
  if (nativeRows) {
    TBitmap bitmap(fi.width, fi.height, native);
    // Native rows bypass the reader's own ReadRow, so its row count and failure flag do not move.
    for (int y = 0; y < fi.height; ++y) reader.source_->ReadNativeRow(bitmap.ScanLine(y));
    return bitmap;
  }
  const bool cmyk = fi.colorSpace == TImageColorSpace::CMYK;
  TBitmap bitmap(fi.width, fi.height, cmyk ? pf32bit : pf24bit);
  std::vector<uint8_t> row(reader.RowBytes());
  for (int y = 0; y < fi.height; ++y) {
    reader.ReadRow(row.data());
    uint8_t* dst = bitmap.ScanLine(y);
    if (fi.colorSpace == TImageColorSpace::RGB) {
      // Swaps R, G, B into the bitmap's B, G, R: 10, 20, 30 is stored as 30, 20, 10.
      for (int x = 0; x < fi.width; ++x) {
        dst[3 * x] = row[3 * x + 2];
        dst[3 * x + 1] = row[3 * x + 1];
        dst[3 * x + 2] = row[3 * x];
      }
    } else {
      // Lab and CMYK samples keep their order: byte 0 is L* (or C).
      std::memcpy(dst, row.data(), row.size());
    }
  }
  return bitmap;
}

}  // namespace zezivo
