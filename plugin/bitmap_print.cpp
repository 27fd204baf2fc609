// Bitmap printing: pictures the host hands over as handles (Plugin_Rip_BMP), the soft proof's
// prints, and pairs of ink-amount pictures, all through the module's own job steps in the
// host's order; and the pictures the host asks for (the gamut plot, the mapped preview).
#include "plugin/bitmap_print.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "plugin/module.h"
#include "plugin/upluginform.h"

namespace zezivo {

int32_t NearestSourcePixel(int32_t x, int32_t source, int32_t output) {
  if (output <= 1) return 0;
  return static_cast<int32_t>(int64_t{source - 1} * x / (output - 1));
}

namespace {

// The printed size of one side: pixels × the printer's dots per inch div the picture's.
int32_t PrintedSize(int32_t pixels, int32_t printerDpi, int32_t pictureDpi) {
  const int64_t n = int64_t{pixels} * printerDpi / pictureDpi;
  if (n < 0 || n > std::numeric_limits<int32_t>::max())
    throw ZInputError("the picture's resolution gives no printable size");
  return static_cast<int32_t>(n);
}

// What every bitmap print does at its end, also when a step throws: the printer closed, the
// job's state freed, the default cursor back.
class TPrintCleanup {
 public:
  explicit TPrintCleanup(TJobSteps& steps) : steps_(steps) {}
  // Closes the printer now; true when the output was completed.
  bool ClosePrinter() {
    closed_ = true;
    return steps_.ClosePrinter() == 0;
  }
  ~TPrintCleanup() {
    try {
      if (!closed_) steps_.ClosePrinter();
    } catch (...) {
    }
    try {
      steps_.FinalizePrintJob();
    } catch (...) {
    }
    try {
      Application().SetScreenCursor(crDefault);
    } catch (...) {
    }
  }
  TPrintCleanup(const TPrintCleanup&) = delete;
  TPrintCleanup& operator=(const TPrintCleanup&) = delete;

 private:
  TJobSteps& steps_;
  bool closed_ = false;
};

// The job's image width: the printed width, and one pixel when the picture is narrower than
// a printed dot. Such a picture prints an empty page: its rows have no dots (the row width is
// 0), but the job still has a row of one pixel to convert into.
int32_t JobImageWidth(int32_t printWidth) {
  return std::max(printWidth, 1);
}

// The job a bitmap print asks for must be one the module can prepare; it is checked before
// the print allocates its own rows of the printed width. False, with the reason shown, when
// it is not.
bool JobFits(const TJobSettings& settings, int32_t ditherMethod, int32_t printWidth,
             const std::function<void(const std::string&)>& showMessage) {
  TJobSettings job = settings;
  job.ImageWidth = JobImageWidth(printWidth);
  job.RowWidth = printWidth;
  try {
    CheckJobRequest(job, ditherMethod == 0);
  } catch (const ZInputError& e) {
    showMessage(e.what());
    return false;
  }
  return true;
}

// The common course of both bitmap prints. `convert(s)` hands source row s to the job
// (index −1) and `print(r)` prints output row r; both give the step's result.
template <typename Convert, typename Print>
uint8_t RunBitmapJob(Module& module, TJobSteps& steps, int32_t printWidth, int32_t height,
                     int32_t printHeight, std::string_view docName, std::string_view jobName,
                     int32_t mode, Convert&& convert, Print&& print) {
  constexpr int32_t pages = 1;
  if (pages < 1) throw ZError("RenderSettings<1");
  TPrintCleanup cleanup(steps);
  bool lastFailed = false;
  // A failed step asks the user; true when the print is to end here.
  const auto endsHere = [&](bool failed) {
    lastFailed = failed;
    return failed && module.ConfirmContinue();
  };
  // The rows reach the job already printWidth pixels wide, so the job's image width is the
  // printed width: every output pixel has a converted pixel of its own.
  if (endsHere(steps.PreparePrintJob(JobImageWidth(printWidth), height, printWidth, jobName, mode,
                                     printHeight) != 0))
    return 1;  // nothing was started: no end of document

  [&] {
    for (;;) {
      lastFailed = steps.OpenPrinter() != 0;
      if (!lastFailed) break;
      if (module.ConfirmContinue()) return;  // Retry opens the printer again
    }
    if (endsHere(steps.StartDoc(docName) != 0)) return;
    for (int32_t page = 1; page <= pages; ++page) {
      if (endsHere(steps.StartPage(page) != 0)) return;
      int32_t previous = -1;
      for (int32_t r = 0; r < printHeight; ++r) {
        const int32_t s = NearestSourcePixel(r, height, printHeight);
        if (s != previous) {
          previous = s;
          if (endsHere(convert(s) != 0)) return;
        }
        if (endsHere(print(r) != 0)) return;
        if (steps.Status() == 1) break;
      }
      if (steps.Status() == 1) return;
      if (endsHere(steps.EndPage() != 0)) return;
    }
  }();
  // A document whose end could not be written, or whose output could not be completed, did
  // not print either.
  const bool endFailed = steps.EndDoc() != 0;
  const bool closeFailed = !cleanup.ClosePrinter();
  return (lastFailed || endFailed || closeFailed) ? 1 : 0;
}

// The byte offset in a source row of every output pixel's source pixel.
std::vector<std::size_t> SourceOffsets(int32_t width, int32_t output, int bytesPerPixel) {
  std::vector<std::size_t> offsets(static_cast<std::size_t>(output));
  for (int32_t x = 0; x < output; ++x)
    offsets[static_cast<std::size_t>(x)] =
        static_cast<std::size_t>(NearestSourcePixel(x, width, output)) *
        static_cast<std::size_t>(bytesPerPixel);
  return offsets;
}

}  // namespace

bool Module::ConfirmContinue() {
  return MessageDlg(kConfirmContinueText, mtConfirmation, mbAbort | mbRetry) != mrRetry;
}

uint8_t Module::PrintBitmap(const TBitmap& bitmap, const int32_t resolution[2], int32_t mode,
                            std::string_view docName, std::string_view jobName, float gamma,
                            TJobSteps* steps) {
  RefreshJobSettings();
  if (resolution[0] == 0 || resolution[1] == 0) return 0;
  if (bitmap.PixelFormat() != pf32bit) throw ZInputError("the picture to print is not 32-bit");
  const int32_t W = bitmap.Width(), H = bitmap.Height();
  const int32_t xdpi = driverData_.XResolution;
  const int32_t printWidth = PrintedSize(W, xdpi, resolution[0]);
  const int32_t printHeight = PrintedSize(H, xdpi, resolution[1]);
  if (!JobFits(jobSettings_, driverData_.DitherMethod, printWidth, ShowMessage)) return 1;
  std::vector<std::vector<uint8_t>> rows(
      4, std::vector<uint8_t>(static_cast<std::size_t>(JobImageWidth(printWidth))));
  const std::vector<std::size_t> source = SourceOffsets(W, printWidth, 4);
  profileInfo_.LoadProfile(driverData_.ProfilePath.str(), false, gamma);
  TJobSteps& s = steps ? *steps : *this;
  return RunBitmapJob(
      *this, s, printWidth, H, printHeight, docName, jobName, mode,
      [&](int32_t y) {
        // Bytes 0, 1, 2, 3 of every pixel into rows 1, 2, 3, 4, at the printed width.
        const uint8_t* scan = bitmap.ScanLine(y);
        uint8_t *r0 = rows[0].data(), *r1 = rows[1].data(), *r2 = rows[2].data(),
                *r3 = rows[3].data();
        if (printWidth == W) {
          // At the printer's own resolution the pixels are taken in order.
          for (std::size_t x = 0; x < source.size(); ++x) {
            r0[x] = scan[4 * x];
            r1[x] = scan[4 * x + 1];
            r2[x] = scan[4 * x + 2];
            r3[x] = scan[4 * x + 3];
          }
        } else {
          for (std::size_t x = 0; x < source.size(); ++x) {
            const uint8_t* p = scan + source[x];
            r0[x] = p[0];
            r1[x] = p[1];
            r2[x] = p[2];
            r3[x] = p[3];
          }
        }
        return s.PrintRow(rows[0].data(), rows[1].data(), rows[2].data(), -1, printWidth,
                          rows[3].data());
      },
      [&](int32_t r) {
        return s.PrintRow(rows[0].data(), rows[1].data(), rows[2].data(), r, printWidth,
                          rows[3].data());
      });
}

uint8_t Module::PrintInkBitmaps(const TBitmap& first, const TBitmap& second,
                                const int32_t resolution[2], std::string_view docName,
                                std::string_view jobName, TJobSteps* steps) {
  RefreshJobSettings();
  if (resolution[0] == 0 || resolution[1] == 0) return 0;
  // Both pictures are read row by row at the same places; pictures of other sizes or depths
  // would be read past their end.
  if (first.PixelFormat() != pf24bit || second.PixelFormat() != pf24bit ||
      first.Width() != second.Width() || first.Height() != second.Height())
    return 1;
  const int32_t W = first.Width(), H = first.Height();
  const int32_t xdpi = driverData_.XResolution;
  const int32_t printWidth = PrintedSize(W, xdpi, resolution[0]);
  const int32_t printHeight = PrintedSize(H, xdpi, resolution[1]);
  if (!JobFits(jobSettings_, driverData_.DitherMethod, printWidth, ShowMessage)) return 1;
  profileInfo_.LoadProfile(driverData_.ProfilePath.str(), false, 0.0);
  // The scaled copies of the two current rows, three ink amounts per pixel.
  std::vector<uint8_t> a(static_cast<std::size_t>(JobImageWidth(printWidth)) * 3);
  std::vector<uint8_t> b(static_cast<std::size_t>(JobImageWidth(printWidth)) * 3);
  const std::vector<std::size_t> source = SourceOffsets(W, printWidth, 3);
  const auto scale = [&](const uint8_t* scan, std::vector<uint8_t>& out) {
    for (std::size_t x = 0; x < source.size(); ++x)
      std::memcpy(out.data() + 3 * x, scan + source[x], 3);
  };
  TJobSteps& s = steps ? *steps : *this;
  return RunBitmapJob(
      *this, s, printWidth, H, printHeight, docName, jobName, kColourModeInk,
      [&](int32_t y) {
        scale(first.ScanLine(y), a);
        scale(second.ScanLine(y), b);
        return s.PrintInkRow(a.data(), b.data(), printWidth, -1);
      },
      [&](int32_t r) { return s.PrintInkRow(a.data(), b.data(), printWidth, r); });
}

uint8_t Module::RipBitmap(const TBitmap& bitmap, int32_t mode, const int32_t resolution[2],
                          std::string_view docName, std::string_view jobName, uint8_t flag,
                          TJobSteps* steps) {
  TBitmap copy = bitmap;
  if (copy.PixelFormat() != pf32bit) copy.SetPixelFormat(pf32bit);
  uint8_t& disabled = driverData_.Gma.Disabled;
  const uint8_t saved = disabled;
  disabled = static_cast<uint8_t>(flag ^ 1);  // flag 1 maps the gamut
  uint8_t result = 1;
  try {
    result = PrintBitmap(copy, resolution, mode, docName, jobName, 0.0f, steps);
  } catch (...) {
    // A print that broke off did not print: the host hears of a failure.
    result = 1;
  }
  disabled = saved;
  return result;
}

void Module::ChoosePluginCallback(int32_t command, const TBitmap* bitmap, int32_t xResolution,
                                  int32_t yResolution) {
  if (command == kCallbackPrintBitmap) {
    if (bitmap != nullptr) {
      const int32_t resolution[2] = {xResolution, yResolution};
      // The soft proof's pictures carry CIELAB.
      RipBitmap(*bitmap, kColourModeLab, resolution, "", "", 0);
    }
  } else if (command == kCallbackSettings) {
    // The profile is reloaded afterwards as after any change of settings.
    OpenSettingsDialog(*this);
  } else {
    return;
  }
  LoadCurrentProfile();
}

void Module::SetPluginPreview(uint32_t handle) {
  imagePreview_.FreePreview();
  if (const TBitmap* picture = bitmaps_.Find(handle)) imagePreview_.SetPreviewImage(*picture);
}

uint32_t Module::GetGmaData(int32_t type, int32_t width, int32_t height, const uint8_t* record) {
  if (type == kGmaDataGamutPlot) {
    if (!profileInfo_.ProfileLoaded() || width <= 0 || height <= 0) return 0;
    return bitmaps_.Add(RenderGamutPlot(gamutBoundary_, conversions_, width, height));
  }
  if (type == kGmaDataMappedPreview) {
    if (record != nullptr) std::memcpy(&gamutTransform_.CurrentGma, record, sizeof(TGmaRecord));
    gamutTransform_.ActivateGma();
    std::optional<TBitmap> picture = imagePreview_.RenderMappedPreview(width, height);
    return picture ? bitmaps_.Add(std::move(*picture)) : 0;
  }
  return 0;
}

}  // namespace zezivo
