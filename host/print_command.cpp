#include "host/print_command.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "host/plugin_api.h"
#include "host/resampler.h"
#include "host/test_picture.h"
#include "platform/graphics/imagefile.h"
#include "platform/spooler/spooler.h"

namespace zezivo::host {

namespace {

// Offsets of the driver data block that the host sets directly.
constexpr std::size_t kUnidirectional = 25;
constexpr std::size_t kDitherMethod = 1880;
constexpr std::size_t kNoiseAmount = 1884;
constexpr std::size_t kXResolution = 1952;
constexpr std::size_t kYResolution = 1956;
constexpr std::size_t kInkSet = 1960;
constexpr std::size_t kDotStyle = 1964;
constexpr std::size_t kPassCount = 1968;

// Job modes: the rows' colour space.
constexpr int32_t kModeRgb = 1;
constexpr int32_t kModeLab = 2;
constexpr int32_t kModeInk = 5;

struct Options {
  std::string image;
  std::optional<std::string> output, queue, profile, mode;
  std::optional<int> dither, noise, inkSet, passes, xres, yres;
  bool unidirectional = false;
  double dpi = 0;
};

int ToInt(const std::string& option, const std::string& text) {
  std::size_t used = 0;
  int v = 0;
  try {
    v = std::stoi(text, &used);
  } catch (...) {
    used = 0;
  }
  if (used != text.size() || text.empty())
    throw std::runtime_error(option + ": '" + text + "' is not a number");
  return v;
}

Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
      return args[++i];
    };
    if (a == "-o" || a == "--output")
      o.output = value();
    else if (a == "--queue")
      o.queue = value();
    else if (a == "--profile")
      o.profile = value();
    else if (a == "--mode")
      o.mode = value();
    else if (a == "--dither")
      o.dither = ToInt(a, value());
    else if (a == "--noise")
      o.noise = ToInt(a, value());
    else if (a == "--ink-set")
      o.inkSet = ToInt(a, value());
    else if (a == "--passes")
      o.passes = ToInt(a, value());
    else if (a == "--unidirectional")
      o.unidirectional = true;
    else if (a == "--dpi")
      o.dpi = ToInt(a, value());
    else if (a == "--resolution") {
      const std::string v = value();
      const auto x = v.find_first_of("xX");
      if (x == std::string::npos) throw std::runtime_error("--resolution wants XxY, as 720x720");
      o.xres = ToInt(a, v.substr(0, x));
      o.yres = ToInt(a, v.substr(x + 1));
    } else if (!a.empty() && a[0] == '-') {
      throw std::runtime_error("unknown option " + a);
    } else if (o.image.empty()) {
      o.image = a;
    } else {
      throw std::runtime_error("more than one image: " + a);
    }
  }
  if (o.dither && (*o.dither < 0 || *o.dither > 5)) throw std::runtime_error("--dither wants 0..5");
  if (o.mode && *o.mode != "DRAFT" && *o.mode != "NORMAL" && *o.mode != "HIRES")
    throw std::runtime_error("--mode wants DRAFT, NORMAL or HIRES");
  return o;
}

void Put(std::vector<uint8_t>& block, std::size_t offset, int32_t v) {
  std::memcpy(block.data() + offset, &v, sizeof v);
}

int QueueIndex(const std::string& queue) {
  if (!queue.empty() && queue.find_first_not_of("-0123456789") == std::string::npos)
    return ToInt("--queue", queue);
  TSpoolerError error;
  const auto printers = SpoolerPrinters(error);
  for (std::size_t i = 0; i < printers.size(); ++i)
    if (printers[i].DeviceName == queue) return static_cast<int>(i);
  throw std::runtime_error("no print queue named '" + queue + "'" +
                           (error.Text.empty() ? "" : " (" + error.Text + ")"));
}

// Applies the options the way a host does: single settings through the datatype items,
// the rest through the driver data block.
void ApplyOptions(const TPluginApi& api, const Options& o) {
  if (o.profile) api.SetItem(10, *o.profile);
  if (o.output) {
    api.SetItem(14, std::filesystem::absolute(*o.output).string());
  } else if (o.queue) {
    api.SetItem(14, "");
    api.SetItem(15, std::to_string(QueueIndex(*o.queue)));
  }
  std::vector<uint8_t> block(static_cast<std::size_t>(api.Get_Plugin_Data(nullptr)));
  api.Get_Plugin_Data(block.data());
  if (o.mode) {
    const bool draft = *o.mode == "DRAFT", hires = *o.mode == "HIRES";
    Put(block, kXResolution, draft ? 360 : 720);
    Put(block, kYResolution, draft ? 360 : 720);
    Put(block, kPassCount, hires ? 8 : 4);
    Put(block, kDotStyle, 0);
  }
  if (o.xres) Put(block, kXResolution, *o.xres);
  if (o.yres) Put(block, kYResolution, *o.yres);
  if (o.dither) Put(block, kDitherMethod, *o.dither);
  if (o.noise) Put(block, kNoiseAmount, *o.noise);
  if (o.inkSet) Put(block, kInkSet, *o.inkSet);
  if (o.passes) Put(block, kPassCount, *o.passes);
  if (o.unidirectional) block[kUnidirectional] = 1;
  api.Set_Plugin_Data(block.data(), static_cast<int32_t>(block.size()));
}

// The picture to print, row by row from the top, channels interleaved.
struct Picture {
  int width = 0, height = 0, channels = 3;
  double xDpi = 0, yDpi = 0;
  int32_t mode = kModeRgb;
  std::function<void(uint8_t*)> readRow;
  std::shared_ptr<void> keep;  // what readRow reads from
};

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
  auto reader = std::make_shared<TImageReader>(o.image);
  p.width = reader->Width();
  p.height = reader->Height();
  p.channels = reader->SamplesPerPixel();
  p.xDpi = reader->XDpi();
  p.yDpi = reader->YDpi();
  p.mode = reader->ColorSpace() == TImageColorSpace::Lab    ? kModeLab
           : reader->ColorSpace() == TImageColorSpace::CMYK ? kModeInk
                                                            : kModeRgb;
  p.readRow = [reader](uint8_t* out) { reader->ReadRow(out); };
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

struct JobSettingsView {
  std::string status;
  int32_t bytesSent = 0;
};

JobSettingsView ReadSettings(const TPluginApi& api) {
  uint8_t record[944] = {};
  api.Get_Plugin_Settings(record);
  JobSettingsView v;
  v.status.assign(reinterpret_cast<const char*>(record + 277), record[276]);
  std::memcpy(&v.bytesSent, record + 268, 4);
  return v;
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

int Fail(const TPluginApi& api, const std::string& step) {
  const JobSettingsView v = ReadSettings(api);
  std::fprintf(stderr, "zezivo: %s failed (%s)\n", step.c_str(), v.status.c_str());
  return 1;
}

}  // namespace

int PrintCommand(const TModule& module, const std::vector<std::string>& args) {
  const Options o = Parse(args);
  const TPluginApi api(module);
  api.Initialize_Plugin();
  ApplyOptions(api, o);

  Picture pic = OpenPicture(o);
  const double fallbackDpi = o.dpi > 0 ? o.dpi : 72;
  const double xDpi = o.dpi > 0 ? o.dpi : (pic.xDpi > 0 ? pic.xDpi : fallbackDpi);
  const double yDpi = o.dpi > 0 ? o.dpi : (pic.yDpi > 0 ? pic.yDpi : xDpi);
  const int xres = ToInt("resolution", api.GetItem(17));
  const int yres = ToInt("resolution", api.GetItem(18));
  if (xres <= 0 || yres <= 0) throw std::runtime_error("the printer resolution is not set");
  const int width = std::max(1, static_cast<int>(std::lround(pic.width * xres / xDpi)));
  const int height = std::max(1, static_cast<int>(std::lround(pic.height * yres / yDpi)));
  TResampler resampler(pic.width, pic.height, pic.channels, width, height, pic.readRow);

  const std::string name = o.image.empty() ? "Test picture" : o.image;
  const TPascal jobName(std::filesystem::path(name).filename().string());
  std::fprintf(stderr, "zezivo: %s, %d x %d pixels at %d x %d dpi\n", name.c_str(), width, height,
               xres, yres);
  if (api.Prepare_PrintJob(width, height, width, jobName.data(), pic.mode, height) != 0)
    return Fail(api, "preparing the job");
  if (api.Plugin_OpenPrinter() != 0) {
    api.Finalize_PrintJob();
    return Fail(api, "opening the printer");
  }
  int result = 0;
  if (api.Plugin_StartDoc(jobName.data()) != 0) result = Fail(api, "writing the job header");
  api.Plugin_StartPage(1);

  // The resampler writes the component rows the module takes, one plane per channel.
  std::vector<std::vector<uint8_t>> comp(static_cast<std::size_t>(pic.channels),
                                         std::vector<uint8_t>(static_cast<std::size_t>(width)));
  std::vector<uint8_t*> planes;
  for (auto& c : comp) planes.push_back(c.data());
  const Stopwatch stopwatch;
  for (int y = 0; y < height && result == 0; ++y) {
    resampler.NextPlanes(planes.data());
    // RGB rows go as blue, green, red; CIELAB as L, a, b; inks as C, M, Y with K fourth.
    const uint8_t* r1 = pic.mode == kModeRgb ? comp[2].data() : comp[0].data();
    const uint8_t* r3 = pic.mode == kModeRgb ? comp[0].data() : comp[2].data();
    const uint8_t* r4 = pic.channels > 3 ? comp[3].data() : nullptr;
    if (api.Plugin_PrintRow(r1, comp[1].data(), r3, -1, 0, width, r4) != 0 ||
        api.Plugin_PrintRow(r1, comp[1].data(), r3, y, 0, width, r4) != 0) {
      result = Fail(api, "printing row " + std::to_string(y));
      break;
    }
    if (api.Plugin_Status() != 0) {
      std::fprintf(stderr, "zezivo: the job was stopped\n");
      result = 1;
      break;
    }
  }
  api.Plugin_EndPage();
  if (api.Plugin_EndDoc() != 0 && result == 0) result = Fail(api, "writing the job trailer");
  const JobSettingsView end = ReadSettings(api);
  api.Plugin_ClosePrinter();
  api.Finalize_PrintJob();
  api.Finalize_Plugin();
  const double e = stopwatch.Elapsed();
  if (result == 0)
    std::fprintf(stderr, "zezivo: printed %d rows, %s%s%s in %.2f s (%.1f Mpx/s)\n", height,
                 Size(end.bytesSent).c_str(), o.output ? " to " : "",
                 o.output ? o.output->c_str() : "", e,
                 e > 0 ? double(width) * height / e / 1e6 : 0.0);
  return result;
}

}  // namespace zezivo::host
