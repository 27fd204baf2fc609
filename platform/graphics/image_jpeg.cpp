// JPEG through libjpeg(-turbo). The library's error exit jumps back into the guard that made
// the call (see image_source.h); the data source is our own, so the end of the file is an
// error ("truncated") instead of the library's silent grey fill.

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs the standard declarations of FILE and size_t before it.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/core/errors.h"
#include "platform/graphics/image_source.h"

namespace zezivo {

namespace {

struct JpegError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegDataSource {
  jpeg_source_mgr pub;
  std::FILE* file;
  bool truncated;
  bool readError;
  JOCTET buffer[16384];
};

struct JpegRead {
  jpeg_decompress_struct cinfo;
  JpegError error;
  JpegDataSource source;
};

void OnJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings and traces (for example extraneous bytes before a marker, which many cameras
// write) are not shown; the picture is decoded as the library sees it.
void OnJpegMessage(j_common_ptr, int) {}
void OnJpegOutput(j_common_ptr) {}

void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr cinfo) {
  auto* s = reinterpret_cast<JpegDataSource*>(cinfo->src);
  const std::size_t n = std::fread(s->buffer, 1, sizeof s->buffer, s->file);
  if (n == 0) {
    if (std::ferror(s->file))
      s->readError = true;
    else
      s->truncated = true;
    cinfo->err->msg_code = JERR_INPUT_EOF;
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
  }
  s->pub.next_input_byte = s->buffer;
  s->pub.bytes_in_buffer = n;
  return TRUE;
}

void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto* s = reinterpret_cast<JpegDataSource*>(cinfo->src);
  if (count <= 0) return;
  while (static_cast<std::size_t>(count) > s->pub.bytes_in_buffer) {
    count -= static_cast<long>(s->pub.bytes_in_buffer);
    SourceFill(cinfo);
  }
  s->pub.next_input_byte += count;
  s->pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

bool GuardReadHeader(JpegRead* r) {
  r->cinfo.err = jpeg_std_error(&r->error.pub);
  r->error.pub.error_exit = OnJpegError;
  r->error.pub.emit_message = OnJpegMessage;
  r->error.pub.output_message = OnJpegOutput;
  if (setjmp(r->error.jump)) return false;
  jpeg_create_decompress(&r->cinfo);
  // The library's whole-picture buffers (progressive and multi-scan files) stay within the
  // budget: beyond it the library would need a backing store, which it refuses.
  r->cinfo.mem->max_memory_to_use = static_cast<long>(kImageMemoryBudget);
  r->source.pub.init_source = SourceInit;
  r->source.pub.fill_input_buffer = SourceFill;
  r->source.pub.skip_input_data = SourceSkip;
  r->source.pub.resync_to_restart = jpeg_resync_to_restart;
  r->source.pub.term_source = SourceTerm;
  r->source.pub.bytes_in_buffer = 0;
  r->source.pub.next_input_byte = nullptr;
  r->cinfo.src = &r->source.pub;
  jpeg_read_header(&r->cinfo, TRUE);
  return true;
}

bool GuardStart(JpegRead* r, J_COLOR_SPACE out) {
  if (setjmp(r->error.jump)) return false;
  r->cinfo.out_color_space = out;
  jpeg_start_decompress(&r->cinfo);
  return true;
}

bool GuardReadRow(JpegRead* r, JSAMPROW row) {
  if (setjmp(r->error.jump)) return false;
  while (jpeg_read_scanlines(&r->cinfo, &row, 1) != 1) {
    // Our source never suspends, so a row always comes; a zero here would loop forever.
    r->cinfo.err->msg_code = JERR_INPUT_EOF;
    (*r->cinfo.err->error_exit)(reinterpret_cast<j_common_ptr>(&r->cinfo));
  }
  return true;
}

// Frees the library's memory however far the set-up got (a zeroed, never created
// decompressor is fine to destroy).
struct JpegReadDeleter {
  void operator()(JpegRead* r) const {
    jpeg_destroy_decompress(&r->cinfo);
    delete r;
  }
};

class JpegDecoder : public TImageSource {
 public:
  JpegDecoder(const std::string& path, TFileHandle file)
      : path_(path), file_(std::move(file)), state_(new JpegRead()) {
    state_->source.file = file_.get();
    if (!GuardReadHeader(state_.get())) Fail();
    jpeg_decompress_struct& c = state_->cinfo;
    CheckImageSize(path_, c.image_width, c.image_height);
    cmyk_ = c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
    if (!GuardStart(state_.get(), cmyk_ ? JCS_CMYK : JCS_RGB)) Fail();
    if (c.output_components != (cmyk_ ? 4 : 3))
      throw ZInputError(path_ + ": unsupported JPEG colour layout");
    // Adobe applications store CMYK inverted (0 = full ink).
    inverted_ = cmyk_ && c.saw_Adobe_marker;
    info.format = TImageFileFormat::JPEG;
    info.width = static_cast<int>(c.output_width);
    info.height = static_cast<int>(c.output_height);
    info.colorSpace = cmyk_ ? TImageColorSpace::CMYK : TImageColorSpace::RGB;
    info.samplesPerPixel = cmyk_ ? 4 : 3;
    if (c.density_unit == 1 || c.density_unit == 2) {
      const double scale = c.density_unit == 2 ? 2.54 : 1.0;
      info.xDpi = c.X_density * scale;
      info.yDpi = c.Y_density * scale;
    }
  }

  void ReadRow(uint8_t* out) override {
    if (!GuardReadRow(state_.get(), out)) Fail();
    if (inverted_) {
      const std::size_t n = static_cast<std::size_t>(info.width) * 4;
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(255 - out[i]);
    }
  }

 private:
  [[noreturn]] void Fail() {
    if (state_->source.readError)
      throw ZSystemError(path_ + ": cannot be read: " + std::strerror(errno));
    if (state_->source.truncated) throw ZInputError(path_ + ": truncated JPEG file");
    if (state_->cinfo.err && state_->cinfo.err->msg_code == JERR_NO_BACKING_STORE) {
      const jpeg_decompress_struct& c = state_->cinfo;
      CheckImageMemory(path_,
                       "a multi-scan picture of " + std::to_string(c.image_width) + " x " +
                           std::to_string(c.image_height),
                       uint64_t{kImageMemoryBudget} + 1);
    }
    throw ZInputError(path_ + ": damaged JPEG file (" + state_->error.message + ")");
  }

  std::string path_;
  TFileHandle file_;
  std::unique_ptr<JpegRead, JpegReadDeleter> state_;
  bool cmyk_ = false;
  bool inverted_ = false;
};

}  // namespace

std::unique_ptr<TImageSource> OpenJpegSource(const std::string& path, TFileHandle file) {
  return std::make_unique<JpegDecoder>(path, std::move(file));
}

}  // namespace zezivo
