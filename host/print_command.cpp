#include "host/print_command.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "host/cli.h"
#include "host/plugin_api.h"
#include "host/queues.h"
#include "host/resampler.h"
#include "host/test_picture.h"
#include "platform/graphics/imagefile.h"

namespace zezivo::host {

namespace {

struct Options {
  std::string image;  // absolute; empty = the built-in test picture
  std::optional<std::string> output, queue, profile, mode;
  std::optional<int> dither, noise, inkSet, dotStyle, passes, xres, yres;
  bool unidirectional = false;
  double dpi = 0;
  bool forceDpi = false;
  // Size: at most one of these; the picture keeps its proportions.
  std::optional<double> widthMm, heightMm, scalePercent;
  bool fit = false, crop = false;
};

template <typename T, std::size_t N>
std::vector<int> Values(const T (&table)[N]) {
  std::vector<int> v;
  for (const T& e : table) {
    if constexpr (std::is_same_v<T, int32_t>)
      v.push_back(e);
    else
      v.push_back(e.Value);
  }
  return v;
}

std::vector<std::string> ModeNames() {
  std::vector<std::string> names;
  for (const TPrintMode& m : kPrintModes) names.push_back(m.Name);
  return names;
}

Options Parse(const std::vector<std::string>& argv) {
  Options o;
  TArgs args("print", argv);
  int sizeOptions = 0;
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "-o" || a == "--output") {
      o.output = args.Value(a);
    } else if (a == "--queue") {
      o.queue = args.Value(a);
    } else if (a == "--profile") {
      o.profile = args.Value(a);
    } else if (a == "--mode") {
      const std::vector<std::string> names = ModeNames();
      o.mode = args.Value(a);
      if (std::find(names.begin(), names.end(), *o.mode) == names.end())
        throw UsageError("--mode: '" + *o.mode + "' is not one of " + JoinChoices(names));
    } else if (a == "--dither") {
      o.dither = ChoiceOption(a, args.Value(a), Values(kDitherMethods));
    } else if (a == "--noise") {
      o.noise = IntOption(a, args.Value(a), 0, kMaxNoiseAmount);
    } else if (a == "--ink-set") {
      o.inkSet = ChoiceOption(a, args.Value(a), Values(kInkSets));
    } else if (a == "--dot-style") {
      o.dotStyle = ChoiceOption(a, args.Value(a), Values(kDotStyles));
    } else if (a == "--passes") {
      o.passes = ChoiceOption(a, args.Value(a), Values(kPassCounts));
    } else if (a == "--unidirectional") {
      o.unidirectional = true;
    } else if (a == "--dpi") {
      o.dpi = RealOption(a, args.Value(a), 1, 100000);
    } else if (a == "--force-dpi") {
      o.forceDpi = true;
    } else if (a == "--width") {
      o.widthMm = RealOption(a, args.Value(a), 0.1, 1e6);
      ++sizeOptions;
    } else if (a == "--height") {
      o.heightMm = RealOption(a, args.Value(a), 0.1, 1e6);
      ++sizeOptions;
    } else if (a == "--scale") {
      o.scalePercent = RealOption(a, args.Value(a), 0.1, 100000);
      ++sizeOptions;
    } else if (a == "--fit") {
      o.fit = true;
      ++sizeOptions;
    } else if (a == "--crop") {
      o.crop = true;
    } else if (a == "--resolution") {
      const std::string v = args.Value(a);
      const auto x = v.find_first_of("xX");
      if (x == std::string::npos)
        throw UsageError("--resolution: '" + v + "' is not XxY (as 720x720)");
      o.xres = ChoiceOption(a + " (across)", v.substr(0, x), Values(kResolutions));
      o.yres = ChoiceOption(a + " (down)", v.substr(x + 1), Values(kResolutions));
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      args.Unknown(a);
    } else if (o.image.empty()) {
      o.image = a;
    } else {
      throw UsageError("print takes one image, not '" + o.image + "' and '" + a + "'");
    }
  }
  if (o.output && o.queue)
    throw UsageError("-o and --queue: a job goes either into a printer file or to a queue");
  if (sizeOptions > 1)
    throw UsageError(
        "--width, --height, --fit and --scale: give one (the picture keeps its "
        "proportions)");
  if (o.forceDpi && o.dpi <= 0) throw UsageError("--force-dpi needs --dpi N");
  // Paths are the user's: checked and made absolute here, before the module sees them.
  if (!o.image.empty()) o.image = CheckInputFile("image", o.image, TFileKind::Image);
  if (o.profile) o.profile = CheckInputFile("profile", *o.profile, TFileKind::Profile);
  if (o.output) o.output = CheckOutputFile("printer file", *o.output);
  return o;
}

// Applies the options the way a host does: single settings through the datatype items,
// the rest through the driver data block.
void ApplyOptions(const TPluginApi& api, const Options& o, const std::optional<TQueue>& queue) {
  // A host that names a profile sets the job's rendering intent too, which reads the profile's
  // record for it (Default) into the data block; without it the job maps with a reset record.
  if (o.profile) {
    api.SetItem(kItemProfilePath, *o.profile);
    api.SetItem(kItemIntent, "0");
  }
  if (o.output) {
    api.SetItem(kItemOutputFile, *o.output);
  } else if (queue) {
    api.SetItem(kItemOutputFile, "");
    api.SetItem(kItemPrinterIndex, std::to_string(queue->Index));
  }
  TDriverData d = api.DriverData();
  if (o.mode) {
    if (const TPrintMode* m = FindPrintMode(*o.mode)) {
      d.XResolution = d.YResolution = m->Resolution;
      d.PassCount = m->Passes;
      d.DotStyle = m->DotStyle;
    }
  }
  if (o.xres) d.XResolution = *o.xres;
  if (o.yres) d.YResolution = *o.yres;
  if (o.dither) d.DitherMethod = *o.dither;
  if (o.noise) d.NoiseAmount = *o.noise;
  if (o.inkSet) d.InkSet = *o.inkSet;
  if (o.dotStyle) d.DotStyle = *o.dotStyle;
  if (o.passes) d.PassCount = *o.passes;
  if (o.unidirectional) d.Unidirectional = 1;
  api.SetDriverData(d);
}

// The picture to print, row by row from the top, channels interleaved.
struct Picture {
  int width = 0, height = 0, channels = 3;
  double xDpi = 0, yDpi = 0;
  int32_t mode = kColourModeRgb;
  std::function<void(uint8_t*)> readRow;
  std::shared_ptr<void> keep;  // what readRow reads from
};

// Set by SIGINT/SIGTERM, or when the picture cannot be read on: the row loop stops at the
// next row and the job ends through the module's abort path.
volatile std::sig_atomic_t stopJob = 0;
volatile std::sig_atomic_t stopSignal = 0;
std::string readError;

void OnStopSignal(int signal) {
  stopJob = 1;
  stopSignal = signal;
  // A second interrupt ends the process at once (a table build does not stop between rows).
  std::signal(signal, SIG_DFL);
}

// A picture resolution read from a metric file (pixels per metre) is a whole dpi number
// that lost its last digits: 3780 px/m is 96 dpi, not 96.012.
double WholeDpi(double dpi) {
  const double whole = std::round(dpi);
  return std::fabs(dpi - whole) < 0.05 ? whole : dpi;
}

Picture OpenPicture(const Options& o) {
  Picture p;
  if (o.image.empty()) {
    auto bmp = std::make_shared<TBitmap>(MakeTestPicture());
    p.width = bmp->Width();
    p.height = bmp->Height();
    p.xDpi = p.yDpi = kTestPictureDpi;
    auto row = std::make_shared<int>(0);
    p.readRow = [bmp, row](uint8_t* out) {
      const uint8_t* s = bmp->ScanLine((*row)++);
      for (int x = 0; x < bmp->Width(); ++x) {  // B, G, R in memory → R, G, B samples
        out[3 * x] = s[3 * x + 2];
        out[3 * x + 1] = s[3 * x + 1];
        out[3 * x + 2] = s[3 * x];
      }
    };
    p.keep = bmp;
    return p;
  }
  std::shared_ptr<TImageReader> reader;
  try {
    reader = std::make_shared<TImageReader>(o.image);
  } catch (const std::exception& e) {
    throw InputError("image '" + o.image + "': " + e.what());
  }
  p.width = reader->Width();
  p.height = reader->Height();
  p.channels = reader->SamplesPerPixel();
  p.xDpi = WholeDpi(reader->XDpi());
  p.yDpi = WholeDpi(reader->YDpi());
  p.mode = reader->ColorSpace() == TImageColorSpace::Lab    ? kColourModeLab
           : reader->ColorSpace() == TImageColorSpace::CMYK ? kColourModeInk
                                                            : kColourModeRgb;
  const std::string name = o.image;
  const int bytes = p.width * p.channels;
  p.readRow = [reader, name, bytes](uint8_t* out) {
    if (stopJob) return;
    try {
      reader->ReadRow(out);
    } catch (const std::exception& e) {
      // A picture damaged further down: white from here, and the job stops at the next row.
      readError = "image '" + name + "': " + e.what();
      std::memset(out, 0, static_cast<std::size_t>(bytes));
      stopJob = 1;
    }
  };
  p.keep = reader;
  return p;
}

std::string Size(double bytes) {
  char buf[32];
  if (bytes <= 1048576)
    std::snprintf(buf, sizeof buf, "%.2f Kb", bytes / 1024);
  else
    std::snprintf(buf, sizeof buf, "%.2f Mb", bytes / 1048576);
  return buf;
}

std::string Mm(double mm) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", mm);
  return buf;
}

// The job's progress is the module's own: its status window, or the status line it keeps on
// the console without a display. The host only times the job for its summary.
class Stopwatch {
 public:
  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The printed size: dots across and down, and how much of the picture's width they show.
struct TLayout {
  int sourceWidth = 0;  // the picture resampled to this many dots across
  int width = 0;        // dots across sent to the printer (less when cropped)
  int height = 0;
};

TLayout Layout(const Options& o, const Picture& pic, double xDpi, double yDpi, int xres, int yres,
               double mediaWidthMm, double mediaLengthMm, const std::string& name) {
  // Millimetres of the picture at its own (or the given) resolution.
  double widthMm = pic.width / xDpi * 25.4;
  double heightMm = pic.height / yDpi * 25.4;
  double factor = 1;
  if (o.widthMm) factor = *o.widthMm / widthMm;
  if (o.heightMm) factor = *o.heightMm / heightMm;
  if (o.scalePercent) factor = *o.scalePercent / 100;
  if (o.fit) {
    if (mediaWidthMm <= 0) throw InputError("--fit: the media width is not set");
    factor = mediaWidthMm / widthMm;
  }
  widthMm *= factor;
  heightMm *= factor;
  // Exact dot counts: 600 pixels at 96 dpi are 4500 dots at 720 dpi, not 4499.
  const double across = pic.width * factor * xres / xDpi;
  const double down = pic.height * factor * yres / yDpi;
  constexpr double kMaxDots = 1e9;
  if (!(across < kMaxDots && down < kMaxDots))
    throw InputError(name + " would print " + Mm(widthMm) + " x " + Mm(heightMm) +
                     " mm, far larger than any media");
  TLayout l;
  l.sourceWidth = std::max(1, static_cast<int>(std::lround(across)));
  l.width = l.sourceWidth;
  l.height = std::max(1, static_cast<int>(std::lround(down)));
  const std::string how = "use --fit, --width MM, --height MM or --scale PERCENT";
  if (mediaWidthMm > 0 && widthMm > mediaWidthMm + 0.05) {
    if (!o.crop)
      throw InputError(name + " would print " + Mm(widthMm) + " mm wide, wider than the " +
                       Mm(mediaWidthMm) + " mm media; " + how + ", or --crop to print what fits");
    l.width = std::max(1, static_cast<int>(std::floor(mediaWidthMm / 25.4 * xres + 1e-9)));
  }
  if (mediaLengthMm > 0 && heightMm > mediaLengthMm + 0.05)
    throw InputError(name + " would print " + Mm(heightMm) + " mm long, longer than the " +
                     Mm(mediaLengthMm) + " mm sheet; " + how);
  return l;
}

// Why the output failed, in the system's words where the host can find them.
std::string OutputReason(const Options& o, const std::optional<TQueue>& queue) {
  if (o.output) {
    try {
      CheckOutputFile("printer file", *o.output);
    } catch (const std::exception& e) {
      return e.what();
    }
    const std::string folder = std::filesystem::path(*o.output).parent_path().string();
    struct statvfs fs {};
    if (statvfs(folder.c_str(), &fs) == 0 &&
        static_cast<double>(fs.f_bavail) * static_cast<double>(fs.f_frsize) < 1048576.0)
      return "printer file '" + *o.output + "': " + std::strerror(ENOSPC);
    return "printer file '" + *o.output + "'";
  }
  if (queue) {
    try {
      const TQueue now = ResolveQueue(queue->Name);
      return "print queue '" + now.Name + "' (" + now.State + ")";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  return "the printer";
}

// A step of the job failed: the module's own status text, then what the host knows.
[[noreturn]] void Fail(const TPluginApi& api, const std::string& step, const std::string& reason) {
  const TJobSettings j = api.JobSettings();
  throw PrintError(step + " failed (" + j.StatusText.str() + "): " + reason);
}

}  // namespace

int PrintCommand(const TModule& module, const std::vector<std::string>& args) {
  const Options o = Parse(args);
  // The queue is resolved (and the scheduler asked) before any work starts.
  std::optional<TQueue> queue;
  if (o.queue) queue = ResolveQueue(*o.queue);
  Picture pic = OpenPicture(o);
  const std::string name = o.image.empty() ? "Test picture" : o.image;
  if (o.dpi > 0 && pic.xDpi > 0 && !o.forceDpi && !o.image.empty())
    Note(
        "zezivo: %s carries its own resolution (%g x %g dpi); --dpi %g is for pictures "
        "without one (--force-dpi uses it anyway)\n",
        name.c_str(), pic.xDpi, pic.yDpi, o.dpi);
  const bool ownDpi = pic.xDpi > 0 && !o.forceDpi;
  const double xDpi = ownDpi ? pic.xDpi : (o.dpi > 0 ? o.dpi : 72);
  const double yDpi = ownDpi ? (pic.yDpi > 0 ? pic.yDpi : pic.xDpi) : xDpi;

  const TPluginApi api(module);
  api.Initialize_Plugin();
  ApplyOptions(api, o, queue);
  if (!o.output && !queue) {
    // The stored destination: a printer file, or a queue that must exist.
    const std::string stored = api.GetItem(kItemOutputFile);
    if (stored.empty())
      queue = ResolveQueue(api.GetItem(kItemPrinterIndex));
    else
      CheckOutputFile("printer file (of the stored settings)", stored);
  }
  const auto number = [&](TDatatypeItem item) {
    try {
      return std::stod(api.GetItem(item));
    } catch (...) {
      return 0.0;
    }
  };
  const int xres = static_cast<int>(number(kItemXResolution));
  const int yres = static_cast<int>(number(kItemYResolution));
  if (xres <= 0 || yres <= 0)
    throw InputError("the printer resolution is not set; give --mode or --resolution");
  const TLayout layout = Layout(o, pic, xDpi, yDpi, xres, yres, number(kItemMediaWidth),
                                number(kItemMediaLength), name);
  const int width = layout.width, height = layout.height;
  TResampler resampler(pic.width, pic.height, pic.channels, layout.sourceWidth, height,
                       pic.readRow);

  const std::string title = std::filesystem::path(name).filename().string();
  const TPascal jobName(title);
  const std::string where = o.output ? " into " + *o.output
                            : queue  ? " to queue " + queue->Name
                                     : std::string();
  Note("zezivo: %s: %d x %d dots at %d x %d dpi, %s x %s mm%s%s\n", name.c_str(), width, height,
       xres, yres, Mm(width * 25.4 / xres).c_str(), Mm(height * 25.4 / yres).c_str(),
       layout.width < layout.sourceWidth ? " (cropped to the media width)" : "", where.c_str());

  stopJob = 0;
  stopSignal = 0;
  readError.clear();
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  const std::time_t started = std::time(nullptr);
  // The rows reach the module at the printed width, which is also the engine's row width; the
  // progress counts the printed rows.
  if (api.Prepare_PrintJob(width, height, width, jobName.data(), pic.mode, height) != 0) {
    api.Finalize_Plugin();
    Fail(api, "preparing the job", "the module's message above says why");
  }
  if (api.Plugin_OpenPrinter() != 0) {
    api.Finalize_PrintJob();
    api.Finalize_Plugin();
    Fail(api, "opening the printer", OutputReason(o, queue));
  }
  std::string failure;
  if (api.Plugin_StartDoc(jobName.data()) != 0)
    failure = "writing the job header failed: " + OutputReason(o, queue);
  api.Plugin_StartPage(1);

  // The resampler writes the component rows the module takes, one plane per channel, at the
  // resampled width (wider than the job's rows when the print is cropped to the media).
  std::vector<std::vector<uint8_t>> comp(
      static_cast<std::size_t>(pic.channels),
      std::vector<uint8_t>(static_cast<std::size_t>(layout.sourceWidth)));
  std::vector<uint8_t*> planes;
  for (auto& c : comp) planes.push_back(c.data());
  const Stopwatch stopwatch;
  bool stoppedByModule = false;
  for (int y = 0; y < height && failure.empty() && !stopJob; ++y) {
    resampler.NextPlanes(planes.data());
    // RGB rows go as blue, green, red; CIELAB as L, a, b; inks as C, M, Y with K fourth.
    const uint8_t* r1 = pic.mode == kColourModeRgb ? comp[2].data() : comp[0].data();
    const uint8_t* r3 = pic.mode == kColourModeRgb ? comp[0].data() : comp[2].data();
    const uint8_t* r4 = pic.channels > 3 ? comp[3].data() : nullptr;
    if (api.Plugin_PrintRow(r1, comp[1].data(), r3, -1, 0, width, r4) != 0 ||
        api.Plugin_PrintRow(r1, comp[1].data(), r3, y, 0, width, r4) != 0) {
      // The reason while the job's output is still there (a full disk frees up again once
      // the module has removed the unfinished file).
      failure = "printing row " + std::to_string(y) + " failed (" +
                api.JobSettings().StatusText.str() + "): " + OutputReason(o, queue);
      break;
    }
    if (api.Plugin_Status() != 0) {
      stoppedByModule = true;
      break;
    }
  }
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (stopJob || stoppedByModule) {
    // The abort path: the job is finalized without closing the printer, so the module
    // abandons the document: the queued job is cancelled, the temporary printer file removed.
    api.Finalize_PrintJob();
    api.Finalize_Plugin();
    const std::string what = o.output ? "nothing was written to " + *o.output
                             : queue  ? "the job on " + queue->Name + " was cancelled"
                                      : "nothing was printed";
    if (!readError.empty()) throw InputError(readError + "; " + what);
    if (stopSignal != 0)
      throw PrintError(std::string("interrupted (") +
                       (stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + "); " + what);
    throw PrintError("the job was stopped in the status window; " + what);
  }
  api.Plugin_EndPage();
  if (api.Plugin_EndDoc() != 0 && failure.empty())
    failure = "writing the job trailer failed: " + OutputReason(o, queue);
  const TJobSettings end = api.JobSettings();
  // The printer file takes its name, and the queue gets the job, only when the printer closes.
  if (api.Plugin_ClosePrinter() != 0 && failure.empty())
    failure = "closing the printer failed (" + api.JobSettings().StatusText.str() +
              "): " + OutputReason(o, queue);
  api.Finalize_PrintJob();
  api.Finalize_Plugin();
  if (!failure.empty()) throw PrintError(failure);
  const double e = stopwatch.Elapsed();
  Note("zezivo: printed %d rows, %s%s in %.2f s (%.1f Mpx/s)\n", height,
       Size(end.BytesSent).c_str(), where.c_str(), e,
       e > 0 ? double(width) * height / e / 1e6 : 0.0);
  if (queue) {
    if (const int id = FindJobId(queue->Name, title, started - 1); id > 0)
      std::printf("request id is %s-%d\n", queue->Name.c_str(), id);
  }
  return kExitOk;
}

}  // namespace zezivo::host
