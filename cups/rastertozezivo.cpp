// rastertozezivo — the CUPS filter of the Rezevu RI2-130: CUPS raster in, the RI2-130's
// command stream out, made by the plug-in module as the RIP host would have it made.
//
//   rastertozezivo job-id user title copies options [file]
//
// The raster (8-bit RGB or 8-bit CMYK, chunky, any number of pages) comes from the file or
// standard input; the printer data goes to standard output for the queue's backend;
// progress and errors go to standard error as "INFO:", "PAGE:" and "ERROR:" lines. The
// module is loaded with dlopen and reached only through its entry points, in the host's
// order: one document per job, one page per raster page. The job's PPD options become the
// driver state through the datatype items and the driver data block; everything else comes
// from the queue's own settings folder (QUILLMONT_HOME), named by the queue's PPD.
//
// A cancelled job (SIGTERM from the scheduler) stops at the next row and ends the document
// cleanly, so the printer is left at the end of a job, not in the middle of a raster command.
#include <cups/raster.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cups/job_options.h"
#include "cups/ppd_names.h"
#include "host/module_loader.h"
#include "host/plugin_api.h"

#ifndef ZEZIVO_INSTALLED_MODULE
#define ZEZIVO_INSTALLED_MODULE "/usr/lib/zezivo/Zezivo_DE2_130.dev"
#endif
#ifndef ZEZIVO_FILTER_TO_HOST_DIR
#define ZEZIVO_FILTER_TO_HOST_DIR "../../zezivo"
#endif

namespace zezivo::cupsdriver {

namespace {

using host::TModule;
using host::TPascal;
using host::TPluginApi;

volatile std::sig_atomic_t gCancelled = 0;

extern "C" void OnCancel(int) {
  gCancelled = 1;
}

// The scheduler cancels a job with SIGTERM. The handler only raises a flag that the row
// loop checks; reads and writes are restarted, so no half row reaches the module.
void InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnCancel;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  // A backend that goes away turns into a failed write (and the module's abort flag), not
  // into a silent death of the filter.
  signal(SIGPIPE, SIG_IGN);
}

struct TFilterArgs {
  std::string title;
  std::string options;
  std::string file;  // empty: standard input
};

TFilterArgs ParseArgs(int argc, char** argv) {
  if (argc < 6 || argc > 7)
    throw std::runtime_error(std::string("usage: ") + kFilterName +
                             " job-id user title copies options [file]");
  TFilterArgs a;
  a.title = argv[3];
  a.options = argv[5];
  if (argc == 7) a.file = argv[6];
  return a;
}

// What a raster page carries, checked against what the module takes.
struct TPageFormat {
  int width = 0;
  int height = 0;
  int channels = 3;
  int32_t colourMode = kColourModeRgb;
  unsigned xDpi = 0;
  unsigned yDpi = 0;
  double widthMm = 0;
  double lengthMm = 0;
};

TPageFormat CheckPage(const cups_page_header2_t& h, int page) {
  const std::string where = "page " + std::to_string(page) + ": ";
  TPageFormat f;
  switch (h.cupsColorSpace) {
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
      f.channels = 3;
      f.colourMode = kColourModeRgb;
      break;
    case CUPS_CSPACE_CMYK:
      f.channels = 4;
      f.colourMode = kColourModeInk;
      break;
    default:
      throw std::runtime_error(where + "colour space " + std::to_string(h.cupsColorSpace) +
                               " is not printable; the printer takes RGB or CMYK raster");
  }
  if (h.cupsBitsPerColor != 8 || h.cupsColorOrder != CUPS_ORDER_CHUNKED ||
      h.cupsBitsPerPixel != 8u * static_cast<unsigned>(f.channels))
    throw std::runtime_error(where + "the raster is not 8 bits per colour, chunky (" +
                             std::to_string(h.cupsBitsPerColor) + " bits, order " +
                             std::to_string(h.cupsColorOrder) + ")");
  if (h.cupsWidth == 0 || h.cupsHeight == 0 || h.cupsWidth > 1000000 || h.cupsHeight > 10000000 ||
      h.cupsBytesPerLine != h.cupsWidth * static_cast<unsigned>(f.channels))
    throw std::runtime_error(where + "the raster size " + std::to_string(h.cupsWidth) + " x " +
                             std::to_string(h.cupsHeight) + " is not usable");
  if (h.HWResolution[0] == 0 || h.HWResolution[1] == 0)
    throw std::runtime_error(where + "the raster has no resolution");
  f.width = static_cast<int>(h.cupsWidth);
  f.height = static_cast<int>(h.cupsHeight);
  f.xDpi = h.HWResolution[0];
  f.yDpi = h.HWResolution[1];
  f.widthMm = h.cupsPageSize[0] * 25.4 / 72;
  f.lengthMm = h.cupsPageSize[1] * 25.4 / 72;
  return f;
}

class TRasterInput {
 public:
  explicit TRasterInput(const std::string& file) {
    fd_ = file.empty() ? 0 : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("cannot open " + file + ": " + std::strerror(errno));
    raster_ = cupsRasterOpen(fd_, CUPS_RASTER_READ);
    if (raster_ == nullptr) throw std::runtime_error("the input is not CUPS raster");
  }
  ~TRasterInput() {
    if (raster_) cupsRasterClose(raster_);
    if (fd_ > 0) close(fd_);
  }
  TRasterInput(const TRasterInput&) = delete;
  TRasterInput& operator=(const TRasterInput&) = delete;

  bool NextPage(cups_page_header2_t& header) {
    return cupsRasterReadHeader2(raster_, &header) != 0;
  }
  bool ReadRow(uint8_t* row, unsigned bytes) {
    return cupsRasterReadPixels(raster_, row, bytes) == bytes;
  }

 private:
  int fd_ = -1;
  cups_raster_t* raster_ = nullptr;
};

// The module finds its settings, host folder and temporary folder through the environment;
// without a display its windows stay headless.
void PrepareEnvironment(const TQueueFiles& files) {
  std::error_code ec;
  std::filesystem::create_directories(files.settingsFolder, ec);
  if (!std::filesystem::is_directory(files.settingsFolder))
    throw std::runtime_error("the queue's settings folder " + files.settingsFolder +
                             " cannot be created" + (ec ? ": " + ec.message() : ""));
  if (access(files.settingsFolder.c_str(), W_OK) != 0)
    throw std::runtime_error("the queue's settings folder " + files.settingsFolder +
                             " is not writable by this filter (user " + std::to_string(geteuid()) +
                             ")");
  setenv("QUILLMONT_HOME", files.settingsFolder.c_str(), 1);
  setenv("QUILLMONT_HOST_DIR", files.hostFolder.c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
}

// The module beside the filter (the build tree) or named by ZEZIVO_MODULE, else the one of
// the installed tree the filter belongs to, else the one installed where it was built for;
// a queue's ZZModule keyword comes before all of them.
std::string DefaultModule() {
  const std::string beside = host::DefaultModulePath();
  const std::string filterDir = beside.substr(0, beside.rfind('/') + 1);
  std::error_code ec;
  for (const std::string& m :
       {beside, filterDir + ZEZIVO_FILTER_TO_HOST_DIR + "/Zezivo_DE2_130.dev"})
    if (std::filesystem::exists(m, ec)) return std::filesystem::weakly_canonical(m, ec).string();
  return ZEZIVO_INSTALLED_MODULE;
}

class TFilterJob {
 public:
  TFilterJob(const TPluginApi& api, const TJobOptions& options, std::string title)
      : api_(api), options_(options), title_(std::move(title)) {}

  // Applies the settings and prepares the job for the first page's format.
  void Start(const TPageFormat& first) {
    format_ = first;
    ApplySettings(first);
    const TPascal name(title_);
    if (api_.Prepare_PrintJob(first.width, first.height, first.width, name.data(), first.colourMode,
                              first.height) != 0)
      Fail("preparing the job");
    if (api_.Plugin_OpenPrinter() != 0) {
      api_.Finalize_PrintJob();
      Fail("opening the printer data");
    }
    open_ = true;
    if (api_.Plugin_StartDoc(name.data()) != 0) Fail("writing the job header");
    for (auto& c : components_) c.assign(static_cast<std::size_t>(first.width), 0);
  }

  // One raster page as one page of the document. False when the job was cancelled.
  bool PrintPage(TRasterInput& input, const TPageFormat& page, int number) {
    if (page.colourMode != format_.colourMode || page.xDpi != format_.xDpi ||
        page.yDpi != format_.yDpi)
      throw std::runtime_error("page " + std::to_string(number) +
                               " changes the colour space or resolution of the job");
    if (page.width > format_.width)
      std::fprintf(stderr, "WARNING: page %d is wider than the first page; cut to %d pixels\n",
                   number, format_.width);
    std::fprintf(stderr, "PAGE: %d 1\nINFO: Printing page %d\n", number, number);
    api_.Plugin_StartPage(number);
    std::vector<uint8_t> raster(static_cast<std::size_t>(page.width) * page.channels);
    int lastPercent = 0;
    for (int y = 0; y < page.height; ++y) {
      if (gCancelled) break;
      if (!input.ReadRow(raster.data(), static_cast<unsigned>(raster.size())))
        throw std::runtime_error("page " + std::to_string(number) + " ends after " +
                                 std::to_string(y) + " of " + std::to_string(page.height) +
                                 " rows");
      SplitRow(raster, page.width);
      const uint8_t* r4 = format_.channels > 3 ? components_[3].data() : nullptr;
      // RGB rows go as blue, green, red; inks as C, M, Y with K fourth.
      const uint8_t* r1 =
          format_.colourMode == kColourModeRgb ? components_[2].data() : components_[0].data();
      const uint8_t* r3 =
          format_.colourMode == kColourModeRgb ? components_[0].data() : components_[2].data();
      if (api_.Plugin_PrintRow(r1, components_[1].data(), r3, -1, 0, format_.width, r4) != 0 ||
          api_.Plugin_PrintRow(r1, components_[1].data(), r3, y, 0, format_.width, r4) != 0) {
        api_.Plugin_EndPage();
        Fail("printing row " + std::to_string(y) + " of page " + std::to_string(number));
      }
      if (api_.Plugin_Status() != 0) {
        gCancelled = 1;
        break;
      }
      const int percent = static_cast<int>(100LL * (y + 1) / page.height);
      if (percent >= lastPercent + 10) {
        lastPercent = percent - percent % 10;
        std::fprintf(stderr, "INFO: Printing page %d, %d%%\n", number, lastPercent);
      }
    }
    api_.Plugin_EndPage();
    return !gCancelled;
  }

  // Ends the document: the job trailer, the output closed, the job state freed.
  void Finish() {
    if (!open_) return;
    open_ = false;
    const bool trailerFailed = api_.Plugin_EndDoc() != 0;
    const TJobSettings end = api_.JobSettings();
    api_.Plugin_ClosePrinter();
    api_.Finalize_PrintJob();
    if (trailerFailed)
      throw std::runtime_error("writing the job trailer failed (" + end.StatusText.str() + ")");
    std::fprintf(stderr, "DEBUG: %d bytes of printer data\n", end.BytesSent);
  }

  // A job that failed half way still ends its document, so the printer is left at the end
  // of a job; the failure is reported all the same.
  ~TFilterJob() {
    if (open_) {
      api_.Plugin_EndDoc();
      api_.Plugin_ClosePrinter();
      api_.Finalize_PrintJob();
    }
  }

 private:
  void ApplySettings(const TPageFormat& page) {
    api_.SetItem(kItemProfilePath, options_.profilePath);
    api_.SetItem(kItemOutputFile, "/dev/stdout");
    api_.SetItem(kItemXResolution, std::to_string(page.xDpi));
    api_.SetItem(kItemYResolution, std::to_string(page.yDpi));
    api_.SetItem(kItemMediaWidth, std::to_string(page.widthMm));
    api_.SetItem(kItemMediaLength, std::to_string(page.lengthMm));
    TDriverData d = api_.DriverData();
    ApplyToDriverData(options_, d);
    api_.SetDriverData(d);
  }

  void SplitRow(const std::vector<uint8_t>& raster, int width) {
    const int n = std::min(width, format_.width);
    const int channels = format_.channels;
    for (int x = 0; x < n; ++x)
      for (int c = 0; c < channels; ++c)
        components_[static_cast<std::size_t>(c)][static_cast<std::size_t>(x)] =
            raster[static_cast<std::size_t>(x) * channels + c];
    // A narrower page is blank on the right: white for RGB, no ink for CMYK.
    const uint8_t blank = format_.colourMode == kColourModeRgb ? 255 : 0;
    for (int c = 0; c < channels; ++c)
      std::fill(components_[static_cast<std::size_t>(c)].begin() + n,
                components_[static_cast<std::size_t>(c)].end(), blank);
  }

  [[noreturn]] void Fail(const std::string& step) const {
    const TJobSettings j = api_.JobSettings();
    throw std::runtime_error(step + " failed (" + j.StatusText.str() + ")");
  }

  const TPluginApi& api_;
  TJobOptions options_;
  std::string title_;
  TPageFormat format_;
  bool open_ = false;
  std::vector<uint8_t> components_[4];
};

int RunFilter(int argc, char** argv) {
  InstallSignalHandlers();
  const TFilterArgs args = ParseArgs(argc, argv);
  const char* ppdPath = std::getenv("PPD");
  if (ppdPath == nullptr || *ppdPath == '\0')
    throw std::runtime_error("no PPD: the scheduler names the queue's PPD in $PPD");
  const TJobPpd ppd(ppdPath, args.options);
  const TJobOptions options = ppd.Options();
  const char* queue = std::getenv("PRINTER");
  const TQueueFiles files = ppd.QueueFiles(queue ? queue : "", DefaultModule());
  PrepareEnvironment(files);
  std::fprintf(stderr, "DEBUG: module %s, settings folder %s, host folder %s\n",
               files.module.c_str(), files.settingsFolder.c_str(), files.hostFolder.c_str());

  TRasterInput input(args.file);
  cups_page_header2_t header;
  if (!input.NextPage(header)) {
    if (gCancelled) return 0;
    throw std::runtime_error("no pages found");
  }
  TPageFormat page = CheckPage(header, 1);

  const TModule module(files.module);
  const TPluginApi api(module);
  api.Initialize_Plugin();
  int printed = 0;
  {
    TFilterJob job(api, options, args.title);
    job.Start(page);
    for (int number = 1;; ++number) {
      if (!job.PrintPage(input, page, number)) break;
      ++printed;
      if (!input.NextPage(header)) break;
      page = CheckPage(header, number + 1);
    }
    job.Finish();
  }
  api.Finalize_Plugin();
  if (gCancelled) {
    std::fputs("INFO: Job cancelled; the document was ended after the last printed row\n", stderr);
    return 0;
  }
  std::fprintf(stderr, "INFO: Printed %d page%s\n", printed, printed == 1 ? "" : "s");
  return 0;
}

}  // namespace

}  // namespace zezivo::cupsdriver

int main(int argc, char** argv) {
  try {
    return zezivo::cupsdriver::RunFilter(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: %s\n", e.what());
    return 1;
  }
}
