// TIFF through libtiff. Its errors and warnings go to handlers of this file only (never to
// the process's error output); a failing call returns a code and the first error text is
// kept for the exception.

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/errors.h"
#include "platform/graphics/image_source.h"
#include "platform/graphics/tiff_library.h"

namespace zezivo {

namespace {

// An empty first byte means no failure has been reported yet; OnTiffError and Fail both test for
// that.
struct TiffMessages {
  char error[512] = {};
};

// Returning 1 tells libtiff the message is dealt with, so it does not go on to the process-wide
// handler, which would print it.
int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* m = static_cast<TiffMessages*>(user);
  if (m->error[0]) return 1;  // the first error names the cause; later ones follow from it
  // Both buffers are bounded, so an overlong message is cut short rather than written past the
  // end.
  char text[400];
  std::vsnprintf(text, sizeof text, format, args);
  if (module && *module)
    std::snprintf(m->error, sizeof m->error, "%s: %s", module, text);
  else
    std::snprintf(m->error, sizeof m->error, "%s", text);
  return 1;
}

// Warnings are dropped: the picture can still be read, and returning 1 keeps libtiff from printing
// them.
int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* t) const { TiffLibrary().TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TiffLibrary().TIFFOpenOptionsFree(o); }
};

// How the samples of one stored pixel become the reader's samples.
enum class Layout { Rgb, Grey, GreyInverted, CieLab, IccLab, Cmyk };

// Reads one picture from the top down. The constructor checks the header, opens the file through
// libtiff, and settles the layout and the buffers; ReadRow then takes one of three ways. A plain
// row goes straight to the caller, another interleaved strip row passes through scanline_, and
// tiled or plane-separated data is gathered into band_ first. The last two end in ConvertRow. Rows
// can only be read in order, since row_ moves by one per call.
class TiffDecoder : public TImageSource {
 public:
  // The open handle serves only for the size and header checks; libtiff then opens the path
  // itself. The options may be freed when the constructor ends, because libtiff copies the
  // handlers into the TIFF handle.
  TiffDecoder(const std::string& path, TFileHandle file) : path_(path) {
    const int64_t fileSize = SizeOf(file.get());
    CheckHeaderOffset(file.get(), fileSize);
    file.reset();

    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TiffLibrary().TIFFOpenOptionsAlloc());
    if (!options) throw ZSystemError(path_ + ": not enough memory to read it");
    TiffLibrary().TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnTiffError, messages_.get());
    TiffLibrary().TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnTiffWarning, nullptr);
    // "m": plain reads instead of a memory map, so a file that shrinks while it is read
    // gives an error rather than a bus error.
    tif_.reset(TiffLibrary().TIFFOpenExt(path_.c_str(), "rm", options.get()));
    if (!tif_) Fail("truncated or damaged TIFF file");
    // The layout must come first: the check after it uses tiled_ to choose between counting tiles
    // and counting strips.
    ReadLayout();
    CheckStrilesInFile(fileSize);
  }

  void ReadRow(uint8_t* out) override {
    // The size must match exactly because libtiff writes a whole scanline into the caller's
    // buffer, which holds only width × samples bytes. A 100-pixel RGB row must be 300 bytes; any
    // other size goes through scanline_.
    if (!tiled_ && !separate_ && Plain() &&
        scanline_.size() == static_cast<std::size_t>(info.width) * spp_) {
      // A plain row is what the reader delivers: libtiff writes it where it goes.
      if (TiffLibrary().TIFFReadScanline(tif_.get(), out, static_cast<uint32_t>(row_), 0) < 0)
        Fail("damaged TIFF file");
      ++row_;
      return;
    }
    const uint8_t* raw = tiled_ || separate_ ? BandRow() : ScanlineRow();
    ConvertRow(raw, out);
    ++row_;
  }

 private:
  // Gives -1 when the size cannot be found, and the checks that take it are then skipped. The
  // rewind lets the header be read from byte 0.
  static int64_t SizeOf(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
  }

  // A classic TIFF file names the offset of its first directory in bytes 4..7; a file cut
  // short before it is plainly truncated.
  void CheckHeaderOffset(std::FILE* f, int64_t fileSize) {
    unsigned char h[8] = {};
    if (std::fread(h, 1, 8, f) != 8) throw ZInputError(path_ + ": truncated TIFF file");
    std::rewind(f);
    const bool little = h[0] == 'I';
    if ((little ? h[2] : h[3]) != 42) return;  // BigTIFF: libtiff checks it
    // Bytes 4..7 of 08 00 00 00 in an "II" file give 8; an "MM" file stores the same offset as 00
    // 00 00 08. The top byte is widened to unsigned first, so shifting it by 24 cannot reach the
    // sign bit of an int.
    const uint32_t offset = little ? (h[4] | h[5] << 8 | h[6] << 16 | uint32_t{h[7]} << 24)
                                   : (uint32_t{h[4]} << 24 | h[5] << 16 | h[6] << 8 | h[7]);
    // The 2 is the entry count that starts a directory. With the offset at 8, a 9-byte file is
    // refused because 10 > 9. The sum is made in 64 bits, so an offset near 4 GiB does not wrap.
    if (fileSize >= 0 && int64_t{offset} + 2 > fileSize)
      throw ZInputError(path_ + ": truncated TIFF file (the directory at byte " +
                        std::to_string(offset) + " lies beyond the end)");
  }

  // Turns the tags into layout_, alpha_, spp_ and info, refuses what ConvertRow cannot handle, and
  // then sizes the buffers. The size check comes early because the later casts to int and the
  // clamp to height rely on it.
  void ReadLayout() {
    TIFF* t = tif_.get();
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK, compression = 1;
    // Width and height stay 0 when their tags are absent, and CheckImageSize then refuses the
    // file.
    TiffLibrary().TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TiffLibrary().TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inkSet);
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // The colour type has no default to fall back on, so a file without it cannot be interpreted.
    if (!TiffLibrary().TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
      throw ZInputError(path_ + ": damaged TIFF file (no colour type)");
    CheckImageSize(path_, width, height);
    if (bits != 8)
      throw ZInputError(path_ + ": unsupported TIFF file (" + std::to_string(bits) +
                        " bits per sample; 8 are supported)");
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    // The array of types belongs to the TIFF handle, so it is read here and not freed.
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    const bool firstExtraIsAlpha =
        extraCount > 0 && extraTypes &&
        (extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA);
    associated_ = firstExtraIsAlpha && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;

    // The number of colour samples the layout uses; samples beyond it are alpha or extras.
    int needed = 3;
    info.colorSpace = TImageColorSpace::RGB;
    switch (photometric) {
      case PHOTOMETRIC_YCBCR:
        // JPEG-compressed YCbCr is converted to RGB by the codec.
        if (compression != COMPRESSION_JPEG) Unsupported("YCbCr");
        // This has to be set before tile and scanline sizes are asked for below, since it changes
        // how many bytes libtiff delivers per row.
        TiffLibrary().TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        layout_ = Layout::Rgb;
        break;
      case PHOTOMETRIC_RGB:
        layout_ = Layout::Rgb;
        break;
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_MINISWHITE:
        layout_ = photometric == PHOTOMETRIC_MINISBLACK ? Layout::Grey : Layout::GreyInverted;
        needed = 1;
        break;
      case PHOTOMETRIC_CIELAB:
      case PHOTOMETRIC_ICCLAB:
        layout_ = photometric == PHOTOMETRIC_CIELAB ? Layout::CieLab : Layout::IccLab;
        info.colorSpace = TImageColorSpace::Lab;
        break;
      case PHOTOMETRIC_SEPARATED:
        if (inkSet != INKSET_CMYK) Unsupported("separated inks other than CMYK");
        layout_ = Layout::Cmyk;
        info.colorSpace = TImageColorSpace::CMYK;
        needed = 4;
        break;
      default:
        Unsupported("colour type " + std::to_string(photometric));
    }
    // ConvertRow reads this many samples of each pixel without checking, so an RGB file with 2
    // samples per pixel must stop here.
    if (spp < needed)
      throw ZInputError(path_ + ": damaged TIFF file (" + std::to_string(spp) +
                        " samples per pixel for its colour type)");
    // Signed samples are accepted for CIELAB alone, whose a* and b* are signed by nature.
    const bool labSigned = layout_ == Layout::CieLab && sampleFormat == SAMPLEFORMAT_INT;
    if (sampleFormat != SAMPLEFORMAT_UINT && !labSigned) Unsupported("sample format");
    // Alpha directly follows the colour samples, so its index equals their count: 3 for RGB, 1 for
    // grey. For Lab and CMYK it stays -1 and the extra sample is ignored.
    alpha_ =
        (layout_ == Layout::Rgb || layout_ == Layout::Grey || layout_ == Layout::GreyInverted) &&
                firstExtraIsAlpha && spp > needed
            ? needed
            : -1;

    spp_ = spp;
    // With a single sample per pixel both planar settings store the same bytes, so such a file
    // takes the simpler scanline way.
    separate_ = planar == PLANARCONFIG_SEPARATE && spp > 1;
    tiled_ = TiffLibrary().TIFFIsTiled(t) != 0;
    info.format = TImageFileFormat::TIFF;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    // This counts delivered samples, while spp_ counts stored ones: a grey file has spp_ 1 but
    // delivers 3.
    info.samplesPerPixel = layout_ == Layout::Cmyk ? 4 : 3;

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both resolutions must be present, otherwise info keeps 0 for both.
    if (unit != RESUNIT_NONE && TiffLibrary().TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres) &&
        TiffLibrary().TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres)) {
      // Dots per centimetre become dots per inch: 118.11 × 2.54 is about 300.
      const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
      info.xDpi = xres * scale;
      info.yDpi = yres * scale;
    }

    if (tiled_) {
      uint32_t tw = 0, th = 0;
      TiffLibrary().TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
      TiffLibrary().TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
      if (tw == 0 || th == 0) throw ZInputError(path_ + ": damaged TIFF file (tile size)");
      tileWidth_ = tw;
      bandHeight_ = th;
    } else if (separate_) {
      uint32_t rps = height;
      TiffLibrary().TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rps);
      // A file without the tag reports a huge default meaning one strip for the whole picture; for
      // 100 rows the clamp makes it 100. A stored 0 becomes 1, so a band always has a row.
      bandHeight_ = std::clamp<uint32_t>(rps, 1, height);
    }
    if (tiled_ || separate_) {
      // A band of pixel-interleaved rows and the tile or strip it is read from.
      const uint64_t chunk =
          tiled_ ? static_cast<uint64_t>(std::max<int64_t>(TiffLibrary().TIFFTileSize64(t), 0))
                 : uint64_t{width} * bandHeight_;
      // Counts both buffers LoadBand will hold. Three separate planes, 10000 pixels wide in strips
      // of 100 rows, take 3,000,000 bytes for the band and 1,000,000 for one strip.
      CheckImageMemory(path_,
                       "a band of " + std::to_string(width) + " x " + std::to_string(bandHeight_),
                       uint64_t{width} * spp * bandHeight_ + chunk);
    } else {
      CheckImageMemory(path_, "a row of " + std::to_string(width) + " pixels",
                       static_cast<uint64_t>(TiffLibrary().TIFFScanlineSize64(t)));
      scanline_.resize(static_cast<std::size_t>(TiffLibrary().TIFFScanlineSize64(t)));
      // ConvertRow reads width × spp bytes from this buffer, so a shorter scanline would take it
      // past the end.
      if (scanline_.size() < static_cast<std::size_t>(width) * spp)
        throw ZInputError(path_ + ": damaged TIFF file (row size)");
    }
  }

  // Every strip or tile must lie inside the file; a file cut short says so at once instead
  // of failing somewhere down the page.
  void CheckStrilesInFile(int64_t fileSize) {
    // Without a known file size there is nothing to compare with; damage then shows only when the
    // data is read.
    if (fileSize < 0) return;
    TIFF* t = tif_.get();
    // For plane-separated files libtiff's count covers the strips or tiles of every plane.
    const uint32_t count =
        tiled_ ? TiffLibrary().TIFFNumberOfTiles(t) : TiffLibrary().TIFFNumberOfStrips(t);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t end =
          TiffLibrary().TIFFGetStrileOffset(t, i) + TiffLibrary().TIFFGetStrileByteCount(t, i);
      if (end > static_cast<uint64_t>(fileSize))
        throw ZInputError(path_ + ": truncated TIFF file (" + (tiled_ ? "tile " : "strip ") +
                          std::to_string(i) + " ends at byte " + std::to_string(end) +
                          ", the file has " + std::to_string(fileSize) + ")");
    }
  }

  // The returned pointer refers to scanline_, which the next call overwrites.
  const uint8_t* ScanlineRow() {
    if (TiffLibrary().TIFFReadScanline(tif_.get(), scanline_.data(), static_cast<uint32_t>(row_),
                                       0) < 0)
      Fail("damaged TIFF file");
    return scanline_.data();
  }

  // Tiled or plane-by-plane files are read one band (a row of tiles, or one strip of every
  // plane) at a time into pixel-interleaved rows.
  const uint8_t* BandRow() {
    const std::size_t rowBytes = static_cast<std::size_t>(info.width) * spp_;
    // bandRows_ starts at 0, so the first row always loads a band. With 64-row tiles, rows 0..63
    // use the first band and row 64 loads the next. Since rows come in order, each load starts on
    // a tile or strip boundary.
    if (row_ >= bandStart_ + bandRows_) LoadBand(row_);
    return band_.data() + rowBytes * (row_ - bandStart_);
  }

  void LoadBand(int start) {
    TIFF* t = tif_.get();
    // The last band may be shorter: 100 rows in 64-row tiles leave 36.
    const int rows = std::min<int>(static_cast<int>(bandHeight_), info.height - start);
    const std::size_t width = static_cast<std::size_t>(info.width);
    band_.assign(width * spp_ * rows, 0);
    // Interleaved tiles are read once with all samples; separate planes are read once per sample,
    // with one sample per stored pixel.
    const int planes = separate_ ? spp_ : 1;
    const int perPlane = separate_ ? 1 : spp_;  // samples per stored pixel
    if (tiled_) {
      const tmsize_t tileSize = TiffLibrary().TIFFTileSize(t);
      if (tileSize <= 0) Fail("damaged TIFF file");
      chunk_.resize(static_cast<std::size_t>(tileSize));
      const std::size_t tw = tileWidth_;
      for (uint32_t x0 = 0; x0 < width; x0 += tileWidth_) {
        // Trims the rightmost tile: at width 100 with 64-pixel tiles, the second gives 36 columns.
        const std::size_t cols = std::min(tw, width - x0);
        for (int s = 0; s < planes; ++s) {
          if (TiffLibrary().TIFFReadTile(t, chunk_.data(), x0, static_cast<uint32_t>(start), 0,
                                         static_cast<uint16_t>(s)) < 0)
            Fail("damaged TIFF file");
          // Tiles are stored at full size even at the edges, so source rows are a whole tile width
          // apart, not cols apart.
          for (int r = 0; r < rows; ++r)
            Scatter(chunk_.data() + tw * perPlane * r, band_.data() + (width * r + x0) * spp_, cols,
                    s, perPlane);
        }
      }
    } else {
      for (int s = 0; s < planes; ++s) {
        const uint32_t strip = TiffLibrary().TIFFComputeStrip(t, static_cast<uint32_t>(start),
                                                              static_cast<uint16_t>(s));
        // The last strip is asked only for the rows the picture has left.
        chunk_.resize(width * rows);
        const tmsize_t got = TiffLibrary().TIFFReadEncodedStrip(
            t, strip, chunk_.data(), static_cast<tmsize_t>(chunk_.size()));
        // A strip that decodes to fewer bytes would leave old data in chunk_, so it counts as
        // damage.
        if (got < static_cast<tmsize_t>(chunk_.size())) Fail("damaged TIFF file");
        for (int r = 0; r < rows; ++r)
          Scatter(chunk_.data() + width * r, band_.data() + width * spp_ * r, width, s, 1);
      }
    }
    // Recorded only after every read has succeeded, so a failed load never passes for a loaded
    // band.
    bandStart_ = start;
    bandRows_ = rows;
  }

  // Copies `cols` stored pixels of `perPlane` samples into interleaved pixels of spp_
  // samples, starting at sample `plane` when the file keeps one sample per plane.
  void Scatter(const uint8_t* src, uint8_t* dst, std::size_t cols, int plane, int perPlane) {
    if (perPlane == spp_) {
      std::memcpy(dst, src, cols * spp_);
      return;
    }
    // Plane 2 of an RGB file fills bytes 2, 5, 8 and so on; the other planes fill the gaps.
    for (std::size_t x = 0; x < cols; ++x) dst[x * spp_ + plane] = src[x];
  }

  // Plain RGB and CMYK rows are already what the reader delivers.
  bool Plain() const {
    return (layout_ == Layout::Rgb && alpha_ < 0 && spp_ == 3) ||
           (layout_ == Layout::Cmyk && spp_ == 4);
  }

  // Steps through raw by spp_ samples and through out by 3 or 4, which is how unused extra samples
  // drop out.
  void ConvertRow(const uint8_t* raw, uint8_t* out) const {
    const int w = info.width;
    if (Plain()) {
      std::memcpy(out, raw, static_cast<std::size_t>(w) * spp_);
      return;
    }
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = raw + static_cast<std::size_t>(x) * spp_;
      switch (layout_) {
        case Layout::Rgb:
        case Layout::Grey:
        case Layout::GreyInverted: {
          uint8_t c[3];
          if (layout_ == Layout::Rgb) {
            c[0] = p[0], c[1] = p[1], c[2] = p[2];
          } else {
            // In inverted grey 0 means white, so a stored 0 becomes 255.
            const uint8_t v = layout_ == Layout::Grey ? p[0] : static_cast<uint8_t>(255 - p[0]);
            c[0] = c[1] = c[2] = v;
          }
          // Colour 100 at alpha 128 gives 100 + 255 − 128 = 227 when already multiplied, and 177
          // through OverWhite when not. The min guards against a stored colour larger than its
          // alpha, such as 200 at alpha 100, which would reach 355.
          for (int i = 0; i < 3; ++i) {
            if (alpha_ < 0)
              out[3 * x + i] = c[i];
            else if (associated_)  // colour already multiplied by alpha: add the paper
              out[3 * x + i] = static_cast<uint8_t>(std::min(255, c[i] + 255 - p[alpha_]));
            else
              out[3 * x + i] = OverWhite(c[i], p[alpha_]);
          }
          break;
        }
        case Layout::CieLab:
          // a* and b* are stored as signed bytes; the reader's encoding adds 128.
          out[3 * x] = p[0];
          // Flipping the top bit equals adding 128: −3 is stored as 0xFD and becomes 0x7D, which
          // is 125.
          out[3 * x + 1] = static_cast<uint8_t>(p[1] ^ 0x80);
          out[3 * x + 2] = static_cast<uint8_t>(p[2] ^ 0x80);
          break;
        // ICC Lab already stores a* and b* with 128 added, so the bytes pass unchanged.
        case Layout::IccLab:
          out[3 * x] = p[0];
          out[3 * x + 1] = p[1];
          out[3 * x + 2] = p[2];
          break;
        // Reached only with more than four samples, as four-sample rows are plain; the extras are
        // left out.
        case Layout::Cmyk:
          std::memcpy(out + 4 * x, p, 4);
          break;
      }
    }
  }

  [[noreturn]] void Unsupported(const std::string& what) {
    throw ZInputError(path_ + ": unsupported TIFF file (" + what + ")");
  }

  // Appends libtiff's first message, when there is one, in brackets after the decoder's own text.
  [[noreturn]] void Fail(const std::string& what) {
    std::string text = path_ + ": " + what;
    if (messages_->error[0]) text += std::string(" (") + messages_->error + ")";
    throw ZInputError(text);
  }

  std::string path_;
  // Heap-held so the handler's pointer stays valid for the life of the TIFF handle.
  std::unique_ptr<TiffMessages> messages_ = std::make_unique<TiffMessages>();
  // Declared after messages_ and so destroyed before it: an error reported while closing still has
  // a place to go.
  std::unique_ptr<TIFF, TiffCloser> tif_;
  Layout layout_ = Layout::Rgb;
  // Samples stored per pixel, extras included; every step through raw data uses it.
  int spp_ = 3;
  int alpha_ = -1;  // index of the alpha sample, -1 when none is used
  bool associated_ = false;
  bool separate_ = false;
  bool tiled_ = false;
  uint32_t tileWidth_ = 0;
  // Rows in a full tile or strip; stays 0 for files read by scanline.
  uint32_t bandHeight_ = 0;
  int row_ = 0;
  // band_ holds rows bandStart_ up to, but not including, bandStart_ + bandRows_.
  int bandStart_ = 0;
  int bandRows_ = 0;
  std::vector<uint8_t> scanline_;
  std::vector<uint8_t> band_;
  // One tile or strip as libtiff decodes it, reused from read to read.
  std::vector<uint8_t> chunk_;
};

}  // namespace

std::unique_ptr<TImageSource> OpenTiffSource(const std::string& path, TFileHandle file) {
  return std::make_unique<TiffDecoder>(path, std::move(file));
}

}  // namespace zezivo
