// `zezivo print` end to end against Gutenprint, the free driver, in the same program: the
// same picture file (decoded by the same reader) to a printer file. Gutenprint drives an Epson
// Stylus Pro 9000 (escp2-9000) at 720 x 720 dpi with microweave and four inks, EvenTone and
// Floyd against our error diffusion, Ordered against our ordered dither.
//
// Pictures (uncompressed TIFF, as RIP input often is, so that both programs spend their time
// printing): a smooth photo-like RGB picture of 7200 x 1440 pixels at 720 dpi (printed at its
// size: no resampling), and the same picture of 720 x 144 pixels at 72 dpi (enlarged ten
// times by both); and the first as a PNG, whose decoding (the same for both) takes about as
// long as our whole print. items_per_second is printed pixels per second; the ratio of the
// two programs' figures is what counts, the machine being shared.
//
// Our print runs in this process through the host's print command and the module it loads
// (the one beside the host, or $ZEZIVO_MODULE); the threads argument is ZEZIVO_THREADS
// (0 = every core). The profile case uses the demo's profile (build/profiles/FOGRA39L.icc,
// made by `make demo`) or the one named by ZEZIVO_BENCH_PROFILE; its tables come from the
// disk cache after the first job, as in a shop.
#include <benchmark/benchmark.h>
#include <gutenprint/gutenprint.h>
#include <stdlib.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/print_command.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 7200;
constexpr int kHeight = 1440;

// Slow colour gradients with soft highlights and shadows, as a photograph has.
zezivo::TBitmap PhotoLike(int width, int height) {
  zezivo::TBitmap bmp(width, height, zezivo::pf24bit);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double shade = 0.5 + 0.5 * std::sin(6.0 * u + 2.0 * v) * std::cos(3.0 * v - 2.0 * u);
      auto px = [](double t) {
        return static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255));
      };
      row[3 * x + 2] = px(0.2 + 0.7 * shade * (1 - u * 0.5));
      row[3 * x + 1] = px(0.15 + 0.6 * shade + 0.2 * v);
      row[3 * x] = px(0.1 + 0.5 * (1 - shade) + 0.3 * u);
    }
  }
  return bmp;
}

// An uncompressed RGB TIFF of the bitmap at `dpi`.
void SaveTiff(const zezivo::TBitmap& bmp, const std::string& path, double dpi) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (t == nullptr) throw std::runtime_error("cannot write " + path);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, bmp.Width());
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, bmp.Height());
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row(std::size_t(bmp.Width()) * 3);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* s = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {  // B, G, R in memory
      row[3 * x] = s[3 * x + 2];
      row[3 * x + 1] = s[3 * x + 1];
      row[3 * x + 2] = s[3 * x];
    }
    TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
  }
  TIFFClose(t);
}

// The picture files and a folder for the printer files, made once.
struct Files {
  Files() {
    char pattern[] = "/tmp/zz-ripbench-XXXXXX";
    dir = mkdtemp(pattern);
    full = dir + "/photo720.tif";
    small = dir + "/photo72.tif";
    png = dir + "/photo720.png";
    const zezivo::TBitmap photo = PhotoLike(kWidth, kHeight);
    SaveTiff(photo, full, 720);
    SaveTiff(PhotoLike(kWidth / 10, kHeight / 10), small, 72);
    zezivo::SavePngFile(photo, png, 720);
    setenv("QUILLMONT_HOME", (dir + "/home").c_str(), 1);
    setenv("ZEZIVO_MODULE", ZZ_BUILD_DIR "/Zezivo_DE2_130.dev", 0);
    fs::create_directories(dir + "/home");
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  const std::string& Picture(int64_t which) const {
    return which == 0 ? full : which == 1 ? small : png;
  }
  std::string dir, full, small, png;
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

std::string BenchProfile() {
  const char* named = std::getenv("ZEZIVO_BENCH_PROFILE");
  return named != nullptr ? named : "build/profiles/FOGRA39L.icc";
}

// Arguments: dither method (0 error diffusion, 1 ordered), picture (0 TIFF at 720 dpi, 1 TIFF
// at 72 dpi, 2 PNG at 720 dpi), profile (0 none, 1 the bench profile), threads (0 = every
// core).
void BM_ZezivoPrint(benchmark::State& state) {
  const Files& files = TheFiles();
  const std::string threads = std::to_string(state.range(3));
  if (state.range(3) > 0)
    setenv("ZEZIVO_THREADS", threads.c_str(), 1);
  else
    unsetenv("ZEZIVO_THREADS");
  std::vector<std::string> args = {files.Picture(state.range(1)),
                                   "-o",
                                   files.dir + "/our.prn",
                                   "--dither",
                                   std::to_string(state.range(0)),
                                   "--noise",
                                   "0"};
  if (state.range(2) != 0) {
    if (!fs::exists(BenchProfile())) {
      state.SkipWithError("no bench profile (make demo makes build/profiles/FOGRA39L.icc)");
      return;
    }
    args.insert(args.end(), {"--profile", fs::absolute(BenchProfile()).string()});
  }
  static zezivo::host::TModule module(zezivo::host::DefaultModulePath());
  // The first job builds and caches the tables; the timed ones load them.
  if (zezivo::host::PrintCommand(module, args) != 0) {
    state.SkipWithError("zezivo print failed");
    return;
  }
  for (auto _ : state)
    if (zezivo::host::PrintCommand(module, args) != 0) state.SkipWithError("zezivo print failed");
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["MB"] = double(fs::file_size(files.dir + "/our.prn")) / 1e6;
}
BENCHMARK(BM_ZezivoPrint)
    ->ArgNames({"dither", "picture", "profile", "threads"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {0}, {1}})
    ->ArgsProduct({{0, 1}, {0}, {1}, {1}})
    ->ArgsProduct({{0, 1}, {0}, {0}, {2, 4, 8, 16, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Gutenprint: the picture rows from the same reader, the output counted into a file.
struct GutenprintJob {
  zezivo::TImageReader* reader = nullptr;
  std::vector<uint8_t> row;
  int rowRead = -1;
  FILE* out = nullptr;
  int width = 0, height = 0;
};

GutenprintJob* JobOf(stp_image_t* image) {
  return static_cast<GutenprintJob*>(image->rep);
}

void GpInit(stp_image_t*) {}
void GpReset(stp_image_t*) {}
int GpWidth(stp_image_t* image) {
  return JobOf(image)->width;
}
int GpHeight(stp_image_t* image) {
  return JobOf(image)->height;
}
stp_image_status_t GpGetRow(stp_image_t* image, unsigned char* data, size_t limit, int row) {
  GutenprintJob* job = JobOf(image);
  // Rows come in order, an enlarged picture's rows several times over.
  while (job->rowRead < row) {
    job->reader->ReadRow(job->row.data());
    ++job->rowRead;
  }
  std::copy_n(job->row.data(), std::min(limit, job->row.size()), data);
  return STP_IMAGE_STATUS_OK;
}
const char* GpAppName(stp_image_t*) {
  return "zezivo bench";
}
void GpConclude(stp_image_t*) {}
void GpWrite(void* file, const char* buffer, size_t bytes) {
  std::fwrite(buffer, 1, bytes, static_cast<FILE*>(file));
}
void GpError(void*, const char* text, size_t bytes) {
  if (std::getenv("ZEZIVO_BENCH_VERBOSE")) std::fwrite(text, 1, bytes, stderr);
}

// Arguments: algorithm (0 EvenTone, 1 Floyd, 2 Ordered), picture (as above).
void BM_GutenprintPrint(benchmark::State& state) {
  static const char* const kAlgorithms[] = {"EvenTone", "Floyd", "Ordered"};
  const Files& files = TheFiles();
  static const bool ready = [] {
    stp_init();
    return true;
  }();
  (void)ready;
  const stp_printer_t* printer = stp_get_printer_by_driver("escp2-9000");
  if (printer == nullptr) {
    state.SkipWithError("Gutenprint has no escp2-9000");
    return;
  }
  const std::string outPath = files.dir + "/gutenprint.prn";
  for (auto _ : state) {
    zezivo::TImageReader reader(files.Picture(state.range(1)));
    GutenprintJob job;
    job.reader = &reader;
    job.width = reader.Width();
    job.height = reader.Height();
    job.row.resize(std::size_t(job.width) * 3);
    job.out = std::fopen(outPath.c_str(), "wb");
    stp_vars_t* v = stp_vars_create();
    stp_set_driver(v, "escp2-9000");
    stp_set_printer_defaults(v, printer);  // every setting the driver has, at its default
    stp_set_outfunc(v, GpWrite);
    stp_set_outdata(v, job.out);
    stp_set_errfunc(v, GpError);
    stp_set_errdata(v, nullptr);
    stp_set_string_parameter(v, "PageSize", "A3");
    stp_set_string_parameter(v, "Resolution", "720mw");
    stp_set_string_parameter(v, "InkType", "CMYK");
    stp_set_string_parameter(v, "PrintingMode", "Color");
    stp_set_string_parameter(v, "InputImageType", "RGB");
    stp_set_string_parameter(v, "ChannelBitDepth", "8");
    stp_set_string_parameter(v, "DitherAlgorithm", kAlgorithms[state.range(0)]);
    stp_dimension_t left = 0, right = 0, bottom = 0, top = 0;
    stp_get_imageable_area(v, &left, &right, &bottom, &top);
    // 10 x 2 inches, in points.
    stp_set_left(v, left);
    stp_set_top(v, top);
    stp_set_width(v, 720);
    stp_set_height(v, 144);
    stp_image_t image = {GpInit, GpReset, GpWidth, GpHeight, GpGetRow, GpAppName, GpConclude, &job};
    bool ok = stp_verify(v) && stp_start_job(v, &image) && stp_print(v, &image);
    ok = stp_end_job(v, &image) && ok;
    stp_vars_destroy(v);
    std::fclose(job.out);
    if (!ok) {
      state.SkipWithError("Gutenprint refused the job");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
  state.counters["MB"] = double(fs::file_size(outPath)) / 1e6;
}
BENCHMARK(BM_GutenprintPrint)
    ->ArgNames({"algorithm", "picture"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
