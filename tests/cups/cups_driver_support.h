// Helpers of the CUPS driver tests: running the build's programs (zezivo, rastertozezivo,
// cupsfilter, lp) with their output collected, CUPS raster files written and read back,
// raster pages turned into the pictures `zezivo print` takes, and printer files checked.
#pragma once

#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/prn_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"

// Runs programs as child processes and makes, reads and converts the files that go in and out of
// them. A child's output goes to files rather than pipes, so a large output can't block the child
// while the test polls for its end. Raster pages share one in-memory form: they are built from a
// callback or read from a stream, then written as a stream or saved as a picture. Test input comes
// from small PNG and PDF writers that need no files from outside.
extern char** environ;

namespace zezivo::test {

// A file that can't be opened gives an empty string, just as an empty file does.
inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string BuildFile(const std::string& name) {
  return std::string(ZZ_BUILD_DIR) + "/" + name;
}

inline TPrnFile ParsePrn(const std::string& bytes) {
  return ReadPrnStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// A program run to its end: exit status (128 + signal when killed), standard output and
// error.
struct TRun {
  // Stays -1 when the program could not be started, a value that neither an exit status nor 128 +
  // signal can take.
  int status = -1;
  std::string out, err;
};

// A started program whose output goes into files; `env` entries ("NAME=value") replace or
// extend the test's environment.
class TProcess {
 public:
  // Starts the program at once; a failed start is reported later, by Wait. errPath_ is built from
  // outPath_, so outPath_ must stay declared before it.
  TProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
           const std::string& folder, const std::string& input = "")
      : outPath_(folder + "/stdout." + std::to_string(counter_++)), errPath_(outPath_ + ".err") {
    std::map<std::string, std::string> all;
    // Each entry is cut at its first '=', so A=b=c gives the name A and the value b=c. Going
    // through a map lets `env` replace an inherited entry instead of adding a second one of the
    // same name.
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string s = *e;
      const auto eq = s.find('=');
      if (eq != std::string::npos) all[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const auto& [k, v] : env) all[k] = v;
    std::vector<std::string> envText;
    for (const auto& [k, v] : all) envText.push_back(k + "=" + v);
    std::vector<char*> envp, args;
    // Pointers are taken only once envText is complete, because growing the vector could move its
    // strings and leave earlier pointers dangling. Both pointer arrays must end in a null pointer.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // posix_spawnp searches PATH when argv[0] has no slash, so "lp" works as well as a full path.
    // After a failure the pid is unspecified, hence the reset.
    if (posix_spawnp(&pid_, argCopy[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TProcess() {
    // A pid that is still positive means Wait has not reaped the child. The kill lets the Wait
    // below end soon, and that Wait keeps the child from staying a zombie.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  pid_t Pid() const { return pid_; }
  std::string Err() const { return ReadText(errPath_); }
  // Waits for the end (at most `limit`, then kills it) and collects the output.
  TRun Wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
    TRun r;
    // Must come before the loop: waitpid with -1 would wait for any child of the test process.
    if (pid_ <= 0) {
      r.err = "cannot start the program";
      return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the deadline is checked about every 5 ms. After
    // the kill, the blocking waitpid fetches the final status: SIGKILL is 9, so a run that timed
    // out reports 128 + 9 = 137.
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The system may give a reaped child's number to another process, so the destructor must no
    // longer signal it.
    pid_ = -1;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(outPath_);
    r.err = ReadText(errPath_);
    return r;
  }

 private:
  // Shared by all objects of this class, so runs in the same folder keep separate files: stdout.0
  // and stdout.0.err, then stdout.1 and so on.
  static inline int counter_ = 0;
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
};

inline TRun RunProgram(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env, const std::string& folder,
                       const std::string& input = "") {
  return TProcess(argv, env, folder, input).Wait();
}

// One page of CUPS raster: 8 bits per colour, chunky, RGB (3) or CMYK (4) samples.
struct TRasterPage {
  int width = 0, height = 0, channels = 3;
  unsigned dpi = 720;
  std::vector<uint8_t> pixels;  // rows from the top, channels interleaved
};

// `px` points at the first of the pixel's samples; samples the callback leaves alone stay 0. At
// width 10 with 3 channels, x = 2, y = 1 starts at byte (10 + 2) * 3 = 36.
inline TRasterPage MakeRasterPage(int width, int height, int channels, unsigned dpi,
                                  const std::function<void(int x, int y, uint8_t* px)>& pixel) {
  TRasterPage p{width, height, channels, dpi, {}};
  p.pixels.resize(static_cast<std::size_t>(width) * height * channels);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixel(x, y, &p.pixels[(static_cast<std::size_t>(y) * width + x) * channels]);
  return p;
}

// Derives the sizes from the page so that header and pixels agree. A 360 x 720 RGB page at 720 dpi
// gets 24 bits per pixel, 1080 bytes per line and a page of 36 x 72 points.
inline cups_page_header2_t RasterHeader(const TRasterPage& p) {
  cups_page_header2_t h{};
  h.HWResolution[0] = h.HWResolution[1] = p.dpi;
  h.cupsWidth = static_cast<unsigned>(p.width);
  h.cupsHeight = static_cast<unsigned>(p.height);
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = 8u * static_cast<unsigned>(p.channels);
  h.cupsBytesPerLine = static_cast<unsigned>(p.width * p.channels);
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = p.channels == 4 ? CUPS_CSPACE_CMYK : CUPS_CSPACE_RGB;
  h.cupsNumColors = static_cast<unsigned>(p.channels);
  h.PageSize[0] = h.cupsPageSize[0] = static_cast<float>(p.width * 72.0 / p.dpi);
  h.PageSize[1] = h.cupsPageSize[1] = static_cast<float>(p.height * 72.0 / p.dpi);
  return h;
}

// Writes the pages as a CUPS raster stream; `header` may change each page's header.
inline void WriteRaster(const std::string& path, const std::vector<TRasterPage>& pages,
                        const std::function<void(cups_page_header2_t&)>& header = {}) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // A failed ASSERT returns from this helper, which is why it is void; the calling test goes on.
  ASSERT_GE(fd, 0);
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
  ASSERT_NE(r, nullptr);
  for (const TRasterPage& p : pages) {
    cups_page_header2_t h = RasterHeader(p);
    // The callback sees the finished header. The pixels are written as the page holds them,
    // whatever it changes.
    if (header) header(h);
    ASSERT_TRUE(cupsRasterWriteHeader2(r, &h));
    // cupsRasterWritePixels takes a non-const pointer, so it gets a copy and the caller's page
    // stays as it is.
    std::vector<uint8_t> pixels = p.pixels;
    ASSERT_EQ(cupsRasterWritePixels(r, pixels.data(), static_cast<unsigned>(pixels.size())),
              pixels.size());
  }
  cupsRasterClose(r);
  close(fd);
}

// Reads every page of a CUPS raster file (8-bit RGB or CMYK, as our PPD asks for).
inline std::vector<TRasterPage> ReadRaster(const std::string& path) {
  std::vector<TRasterPage> pages;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return pages;
  cups_raster_t* r = cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t h;
  // The header read fails at the end of the stream and on a damaged header alike; both end the
  // loop with the pages read so far.
  while (r != nullptr && cupsRasterReadHeader2(r, &h)) {
    TRasterPage p;
    p.width = static_cast<int>(h.cupsWidth);
    p.height = static_cast<int>(h.cupsHeight);
    p.channels = static_cast<int>(h.cupsBitsPerPixel / 8);
    p.dpi = h.HWResolution[0];
    // Sized by the header's bytes per line, while SavePicture steps by width * channels; the two
    // agree for rows without padding.
    p.pixels.resize(static_cast<std::size_t>(h.cupsBytesPerLine) * h.cupsHeight);
    cupsRasterReadPixels(r, p.pixels.data(), static_cast<unsigned>(p.pixels.size()));
    pages.push_back(std::move(p));
  }
  if (r != nullptr) cupsRasterClose(r);
  close(fd);
  return pages;
}

// The page as a picture file that `zezivo print` reads with the same samples: an RGB PNG,
// or a CMYK TIFF (ink amounts), at the page's resolution.
inline std::string SavePicture(const TRasterPage& p, const std::string& stem) {
  // Any channel count other than 3 is treated as CMYK, so such a page must have four samples per
  // pixel.
  if (p.channels == 3) {
    TBitmap bmp(p.width, p.height, pf24bit);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const uint8_t* s = &p.pixels[(static_cast<std::size_t>(y) * p.width + x) * 3];
        uint8_t* d = bmp.ScanLine(y) + x * 3;
        // The bitmap is written blue first while the raster has red first: samples 10, 20, 30
        // become 30, 20, 10.
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    SavePngFile(bmp, stem + ".png", p.dpi);
    return stem + ".png";
  }
  const std::string path = stem + ".tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  // In this ink set 0 is no ink and 255 full ink, as in the CMYK raster, so the samples are copied
  // without inverting.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  // TIFFSetField is variadic and reads the resolution as a double, so the cast is needed.
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(p.dpi));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(p.dpi));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row(static_cast<std::size_t>(p.width) * 4);
  for (int y = 0; y < p.height; ++y) {
    std::copy_n(&p.pixels[static_cast<std::size_t>(y) * p.width * 4], row.size(), row.begin());
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  return path;
}

// A small RGB PNG: colour ramps across and down, a grey bar.
inline void WriteTestPng(const std::string& path, int width, int height) {
  // Width and height must be at least 2, since width - 1 and height - 1 are divisors below.
  TBitmap bmp(width, height, pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = bmp.ScanLine(y) + x * 3;
      // At width 60, blue is 0 at x = 0, 129 at x = 30 and 255 at x = 59.
      p[0] = static_cast<uint8_t>(x * 255 / (width - 1));   // blue
      p[1] = static_cast<uint8_t>(y * 255 / (height - 1));  // green
      p[2] = y < height / 4 ? 128 : static_cast<uint8_t>(255 - p[0]);
    }
  SavePngFile(bmp, path);
}

// A one- or more-page PDF of the given size in points: coloured rectangles, a different
// layout on every page.
inline void WriteTestPdf(const std::string& path, int pages, int width, int height) {
  // PDF object n is objects[n - 1]. Object 2, the page tree, stays empty until the loop has
  // collected the page references.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    // Each page takes two objects, itself and its content: 3 and 4 for the first page, 5 and 6 for
    // the second.
    const int page = 3 + 2 * p;
    kids += std::to_string(page) + " 0 R ";
    std::ostringstream content;
    content << "1 0 0 rg " << 4 + 3 * p << " 4 " << width / 3 << " " << height / 2 << " re f "
            << "0 0 1 rg " << width / 2 << " " << 6 + p << " " << width / 3 << " " << height / 3
            << " re f 0 0.6 0.2 rg 8 " << height / 2 + p << " " << width / 4 << " " << height / 3
            << " re f 0.5 g 2 2 " << width - 4 << " 3 re f";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "] /Contents " + std::to_string(page + 1) +
                      " 0 R >>");
    // The length covers the content alone, without the line break before endstream.
    objects.push_back("<< /Length " + std::to_string(content.str().size()) + " >>\nstream\n" +
                      content.str() + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, so it is the position of the object's first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // The count includes the free entry 0: three pages make 8 objects and 9 entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t o : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, so the space before the line break counts.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  WriteText(path, pdf);
}

}  // namespace zezivo::test
