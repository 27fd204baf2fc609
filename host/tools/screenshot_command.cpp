#include "host/tools/screenshot_command.h"

#include <cstdio>

#include <algorithm>

#include "engine/uspoolfile.h"
#include "host/test_picture.h"
#include "platform/core/errors.h"
#include "platform/registry/registry.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif
#include "platform/ui/ui.h"
#include "plugin/host_contract.h"
#include "plugin/uprintstatusform.h"
#include "profiles/upaths.h"
#include "profiles/upaths_dialog.h"

namespace zezivo::host {

namespace {

// The status window in the middle of a job: page 1, two fifths of the test picture printed,
// its preview drawn row by row from the job's separations, the details shown.
std::unique_ptr<TForm> StatusWindowMidJob() {
  auto form = std::make_unique<Tprintstatusform>();
  uint32_t now = 100000;
  form->Clock = [&now] { return now; };
  TJobSettings job{};
  job.JobName.assign("Test picture");
  job.StatusText.assign("Printing...");
  job.PageNumber = 1;
  job.StartTicks = now - 83000;
  job.XResolution = job.YResolution = 720;
  job.ImageWidth = 5760;
  job.ProgressRows = 2880;
  job.CurrentRow = 1152;
  job.BytesSent = 1288490;

  // The preview of the picture's separations: plane values, 255 = no ink.
  const TBitmap picture = MakeTestPicture();
  const int pw = 210, ph = 105;
  form->SetPreviewSize(pw, ph);
  std::vector<std::vector<uint8_t>> planes(4, std::vector<uint8_t>(pw * ph + 8, 255));
  for (int y = 0; y < ph * 2 / 5; ++y) {
    const uint8_t* row = picture.ScanLine(y * picture.Height() / ph);
    for (int x = 0; x < pw; ++x) {
      const uint8_t* p = row + 3 * (x * picture.Width() / pw);
      const uint8_t k = std::max({p[0], p[1], p[2]});
      planes[0][y * pw + x] = k;                                       // black
      planes[1][y * pw + x] = static_cast<uint8_t>(255 - (k - p[2]));  // cyan
      planes[2][y * pw + x] = static_cast<uint8_t>(255 - (k - p[1]));  // magenta
      planes[3][y * pw + x] = static_cast<uint8_t>(255 - (k - p[0]));  // yellow
    }
  }
  for (int y = 0; y < ph * 2 / 5; ++y) form->DrawPreviewRow(y, planes);
  form->SpeedButton2->SetDown(true);
  form->SpeedButton2Click(form->SpeedButton2);
  form->RefreshNow();
  form->RefreshStatus(job, 1, false);
  return form;
}

// The spool-file sender part-way through a file.
std::unique_ptr<TForm> SpoolWindow() {
  auto form = std::make_unique<Tfspoolfile>();
  form->OnPaint = nullptr;  // the copy would start with the first paint
  form->dabort->SetVisible(true);
  form->ProgressBar1->SetPosition(40);
  form->labelQueue->SetCaption("RI2-130");
  form->labelFile->SetCaption("photo.prn");
  form->labelSize->SetCaption("24.31 Mb");
  form->labelSent->SetCaption("9.75 Mb");
  return form;
}

// The system path editor on the folders of a fresh settings folder.
std::unique_ptr<TForm> PathsWindow() {
  struct Owned : Tfpaths {
    Owned(std::unique_ptr<TRegistry> r, std::unique_ptr<SystemPaths> p)
        : Tfpaths(*p), registry(std::move(r)), paths(std::move(p)) {}
    std::unique_ptr<TRegistry> registry;
    std::unique_ptr<SystemPaths> paths;
  };
  auto registry = std::make_unique<TRegistry>();
  auto paths = std::make_unique<SystemPaths>(*registry);
  auto form = std::make_unique<Owned>(std::move(registry), std::move(paths));
  form->FormActivate(form.get());
  return form;
}

}  // namespace

const std::vector<TScreenshotWindow>& ScreenshotWindows() {
  static const std::vector<TScreenshotWindow> windows = {
      {"status", "the print status window in the middle of a job", StatusWindowMidJob},
      {"spool", "the spool-file sender", SpoolWindow},
      {"paths", "the system path editor", PathsWindow},
  };
  return windows;
}

int ScreenshotCommand(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "--list") {
    for (const TScreenshotWindow& w : ScreenshotWindows())
      std::printf("%-16s %s\n", w.Name.c_str(), w.Description.c_str());
    return 0;
  }
  std::string window, output;
  for (size_t i = 0; i < args.size(); ++i) {
    if ((args[i] == "-o" || args[i] == "--output") && i + 1 < args.size())
      output = args[++i];
    else if (window.empty() && !args[i].empty() && args[i][0] != '-')
      window = args[i];
    else {
      std::fprintf(stderr, "screenshot: unexpected argument %s\n", args[i].c_str());
      return 2;
    }
  }
  if (window.empty() || output.empty()) {
    std::fprintf(stderr, "usage: zezivo screenshot WINDOW -o FILE.png | --list\n");
    return 2;
  }
  for (const TScreenshotWindow& w : ScreenshotWindows()) {
    if (w.Name != window) continue;
    try {
#ifdef ZEZIVO_HAVE_QT
      std::unique_ptr<TForm> form = w.Make();
      RenderFormToPng(*form, output);
#else
      throw ZError("pictures of windows need the Qt renderer, which this build does not have");
#endif
    } catch (const ZError& e) {
      std::fprintf(stderr, "screenshot: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "screenshot: no window named %s (see zezivo screenshot --list)\n",
               window.c_str());
  return 2;
}

}  // namespace zezivo::host
