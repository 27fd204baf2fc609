// PNG through libpng: every call that can fail runs inside a guard (see image_source.h).

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/graphics/image_source.h"

namespace zezivo {

namespace {

struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::FILE* file = nullptr;
  bool truncated = false;
  bool readError = false;
  char message[256] = {};

  PngRead() = default;
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;
  ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

void OnPngError(png_structp png, png_const_charp text) {
  auto* s = static_cast<PngRead*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", text ? text : "");
  png_longjmp(png, 1);
}

// Warnings (bad ancillary chunks and the like) do not stop the picture.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep data, std::size_t length) {
  auto* s = static_cast<PngRead*>(png_get_io_ptr(png));
  if (std::fread(data, 1, length, s->file) != length) {
    if (std::ferror(s->file))
      s->readError = true;
    else
      s->truncated = true;
    png_error(png, "unexpected end of file");
  }
}

bool GuardReadHeader(PngRead* s, int* passes) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_read_fn(s->png, s, OnPngRead);
  png_read_info(s->png, s->info);
  png_set_expand(s->png);  // palette → RGB, grey below 8 bits → 8, transparency → alpha
  png_set_scale_16(s->png);
  png_set_gray_to_rgb(s->png);
  *passes = png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  return true;
}

bool GuardReadRow(PngRead* s, png_bytep row) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_read_row(s->png, row, nullptr);
  return true;
}

bool GuardReadInterlaced(PngRead* s, png_bytep pixels, std::size_t rowBytes, png_uint_32 height,
                         int passes) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(s->png, pixels + rowBytes * y, nullptr);
  return true;
}

class PngSource : public TImageSource {
 public:
  PngSource(const std::string& path, TFileHandle file) : path_(path), file_(std::move(file)) {
    state_.file = file_.get();
    state_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state_, OnPngError, OnPngWarning);
    if (state_.png) state_.info = png_create_info_struct(state_.png);
    if (!state_.png || !state_.info) throw ZSystemError(path_ + ": not enough memory to read it");
    int passes = 1;
    if (!GuardReadHeader(&state_, &passes)) Fail();
    passes_ = passes;
    const png_uint_32 width = png_get_image_width(state_.png, state_.info);
    const png_uint_32 height = png_get_image_height(state_.png, state_.info);
    CheckImageSize(path_, width, height);
    channels_ = png_get_channels(state_.png, state_.info);
    if (png_get_bit_depth(state_.png, state_.info) != 8 || (channels_ != 3 && channels_ != 4))
      throw ZInputError(path_ + ": unsupported PNG layout");
    info.format = TImageFileFormat::PNG;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.colorSpace = TImageColorSpace::RGB;
    info.samplesPerPixel = 3;
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(state_.png, state_.info, &xppm, &yppm, &unit) &&
        unit == PNG_RESOLUTION_METER) {
      info.xDpi = xppm * 0.0254;
      info.yDpi = yppm * 0.0254;
    }
    row_.resize(static_cast<std::size_t>(width) * channels_);
    if (passes_ > 1)
      CheckImageMemory(
          path_,
          "an interlaced picture of " + std::to_string(width) + " x " + std::to_string(height),
          uint64_t(row_.size()) * height);
  }

  void ReadRow(uint8_t* out) override {
    const std::size_t rowBytes = row_.size();
    const uint8_t* src;
    if (passes_ > 1) {
      // Interlaced pictures arrive in passes over the whole image, so they are held whole.
      if (whole_.empty()) {
        whole_.resize(rowBytes * info.height);
        if (!GuardReadInterlaced(&state_, whole_.data(), rowBytes,
                                 static_cast<png_uint_32>(info.height), passes_))
          Fail();
      }
      src = whole_.data() + rowBytes * row_index_;
    } else {
      if (!GuardReadRow(&state_, row_.data())) Fail();
      src = row_.data();
    }
    ++row_index_;
    if (channels_ == 3) {
      std::memcpy(out, src, rowBytes);
      return;
    }
    for (int x = 0; x < info.width; ++x) {
      const uint8_t* p = src + 4 * x;
      for (int i = 0; i < 3; ++i) out[3 * x + i] = OverWhite(p[i], p[3]);
    }
  }

 private:
  [[noreturn]] void Fail() {
    if (state_.readError) throw ZSystemError(path_ + ": cannot be read: " + std::strerror(errno));
    if (state_.truncated) throw ZInputError(path_ + ": truncated PNG file");
    throw ZInputError(path_ + ": damaged PNG file (" + state_.message + ")");
  }

  std::string path_;
  TFileHandle file_;
  PngRead state_;
  int passes_ = 1;
  int channels_ = 3;
  std::size_t row_index_ = 0;
  std::vector<uint8_t> row_;
  std::vector<uint8_t> whole_;
};

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::vector<uint8_t>* out = nullptr;
  char message[256] = {};
};

void OnPngWriteError(png_structp png, png_const_charp text) {
  auto* s = static_cast<PngWrite*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", text ? text : "");
  png_longjmp(png, 1);
}

void OnPngWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* s = static_cast<PngWrite*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    s->out->insert(s->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "not enough memory");
}

void OnPngFlush(png_structp) {}

bool GuardWrite(PngWrite* s, const uint8_t* bits, std::size_t stride, int bpp, png_uint_32 width,
                png_uint_32 height, png_uint_32 ppm, png_bytep row) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_set_write_fn(s->png, s, OnPngWrite, OnPngFlush);
  png_set_IHDR(s->png, s->info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (ppm > 0) png_set_pHYs(s->png, s->info, ppm, ppm, PNG_RESOLUTION_METER);
  png_write_info(s->png, s->info);
  for (png_uint_32 y = 0; y < height; ++y) {
    const uint8_t* src = bits + stride * y;
    for (png_uint_32 x = 0; x < width; ++x) {
      row[3 * x] = src[bpp * x + 2];
      row[3 * x + 1] = src[bpp * x + 1];
      row[3 * x + 2] = src[bpp * x];
    }
    png_write_row(s->png, row);
  }
  png_write_end(s->png, s->info);
  return true;
}

}  // namespace

std::unique_ptr<TImageSource> OpenPngSource(const std::string& path, TFileHandle file) {
  return std::make_unique<PngSource>(path, std::move(file));
}

void SavePngFile(const TBitmap& bitmap, const std::string& path, double dpi) {
  if (bitmap.Empty()) throw ZInputError(path + ": an empty bitmap cannot be saved as PNG");
  std::vector<uint8_t> encoded;
  std::vector<uint8_t> row(static_cast<std::size_t>(bitmap.Width()) * 3);
  PngWrite state;
  state.out = &encoded;
  state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngWriteError, OnPngWarning);
  if (state.png) state.info = png_create_info_struct(state.png);
  const png_uint_32 ppm = dpi > 0 ? static_cast<png_uint_32>(std::lround(dpi / 0.0254)) : 0;
  const bool ok = state.png && state.info &&
                  GuardWrite(&state, bitmap.Bits(), bitmap.Stride(), bitmap.BytesPerPixel(),
                             static_cast<png_uint_32>(bitmap.Width()),
                             static_cast<png_uint_32>(bitmap.Height()), ppm, row.data());
  png_destroy_write_struct(&state.png, &state.info);
  if (!ok) throw ZSystemError(path + ": cannot be written as PNG (" + state.message + ")");
  TAtomicFile file(path);
  file.Write(encoded.data(), encoded.size());
  file.Commit();
}

}  // namespace zezivo
