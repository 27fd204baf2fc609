// The print job: what each job entry point does with the driver state, the engine, the
// colour tables and the row buffers, in the host's order.
#include <algorithm>
#include <cstring>

#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"
#include "plugin/job_threads.h"
#include "plugin/module.h"
#include "plugin/uprintstatusform.h"
#include "profiles/upaths.h"

namespace zezivo {

namespace {

// Shows the table build's warning through the module's message box.
// Shows the table build: its warning through the module's message box, its progress in the
// progress window of long operations.
class JobTableObserver : public TLutBuildObserver {
 public:
  explicit JobTableObserver(Module& module) : module_(module) {}
  void Warning(const std::string& text) override { module_.ShowMessage(text); }
  void ProgressStart(const std::string& text) override {
    window_ = std::make_unique<TProgressWindow>(text, text);
  }
  void Progress(int percent) override {
    if (window_) window_->SetPercent(percent);
  }
  void ProgressEnd() override { window_.reset(); }

 private:
  Module& module_;
  std::unique_ptr<TProgressWindow> window_;
};

}  // namespace

uint8_t Module::PreparePrintJob(int32_t width, int32_t height, int32_t arg3, std::string_view name,
                                int32_t arg5, int32_t arg6) {
  // Sizes that would make the buffers meaningless fail the job before anything is touched.
  if (width <= 0 || height <= 0 || arg3 < 0) return 1;
  try {
    screening_.LoadScreens(driverData_.DitherMethod, Paths().GetDataDir(), driverData_.XResolution,
                           driverData_.YResolution);
  } catch (...) {
    return 1;
  }
  try {
    RefreshJobSettings();
  } catch (...) {
  }
  FinalizePrintJob();

  TJobSettings& j = jobSettings_;
  j.JobName.assign(name);
  j.JobArg5 = arg5;
  j.ImageWidth = width;
  j.ImageHeight = height;
  j.JobArg3 = arg3;
  j.JobArg6 = arg6;
  try {
    engine_ = engineClasses_.Create(screening_);
    engine_->XResolution = j.XResolution;
    engine_->YResolution = j.YResolution;
    engine_->DotStyle = j.DotStyle;
    engine_->ShowMessage = [this](const std::string& text) { ShowMessage(text); };
    ConfigureEngine();
    AllocateJobBuffers();
    BuildJobTables();
  } catch (const std::exception& e) {
    // The host only learns that the job failed; the user gets the reason.
    ShowMessage(e.what());
    FinalizePrintJob();
    return 1;
  } catch (...) {
    FinalizePrintJob();
    return 1;
  }
  return 0;
}

void Module::ConfigureEngine() {
  TJobSettings& j = jobSettings_;
  TPrintEngine_Generic& e = *engine_;
  e.SetInkSet(j.InkSet);
  screening_.LoadScreens(jobDitherMethod_, Paths().GetDataDir(), j.XResolution, j.YResolution);
  e.SetDitherMode(jobDitherMethod_ == 0 ? 0 : jobDitherMethod_);
  screening_.SetNoise(jobNoise_);
  e.JobArg3 = j.JobArg3;
  e.JobArg6 = j.JobArg6;
  e.PassCount = driverData_.PassCount;
  e.Unidirectional = driverData_.Unidirectional;
  e.AllocRow(e.Channels, e.DotBits, jobDitherMethod_ == 0, j.JobArg3);
  e.SetupChannels();
  e.SetScreenAngles(jobScreenAngles_);
  e.SetRowThreads(JobThreadCount(Registry()));
}

void Module::AllocateJobBuffers() {
  const TJobSettings& j = jobSettings_;
  const std::size_t rowSize = static_cast<std::size_t>(j.ImageWidth) + 8;
  rowBuffers_.assign(static_cast<std::size_t>(j.ChannelCount), std::vector<uint8_t>(rowSize, 255));

  // The status window's preview fits 210 x 200 pixels and keeps the image's proportions.
  const int64_t d = int64_t{j.ImageWidth} * 200 / j.ImageHeight;
  const int64_t s = std::min<int64_t>(d, 210);
  const int64_t rows = d <= 210 ? 200 : int64_t{j.ImageHeight} * 210 / j.ImageWidth;
  previewWidth_ = static_cast<int32_t>(s);
  previewHeight_ = static_cast<int32_t>(rows);
  previewBuffers_.assign(static_cast<std::size_t>(j.ChannelCount),
                         std::vector<uint8_t>(static_cast<std::size_t>(rows * s + 8), 255));
  lastPreviewRow_ = -1;
}

void Module::BuildJobTables() {
  TLutJob job;
  job.Mode = jobSettings_.JobArg5;
  job.ChannelCount = jobSettings_.ChannelCount;
  job.ProfilePath = profileInfo_.CompleteProfilePath(driverData_.ProfilePath.str());
  // "Disable GMA" switches the mapping off in the driver's own record for the job.
  if (DisableGma) driverData_.Gma.Disabled = 1;
  ulut_.DisableGma = DisableGma;
  job.Gma = driverData_.Gma;
  job.Ucr = driverData_.UcrSettings;
  job.Profile = &nodeInks_;
  job.Threads = JobThreadCount(Registry());
  job.ProfileTableFile = ProfileTableFileName(job.ProfilePath);
  // The build reads the profile's curves and table; afterwards the profile stays loaded
  // without its table, as the rest of the job needs it.
  profileInfo_.LoadProfile(job.ProfilePath, true, 0.0);
  JobTableObserver observer(*this);
  try {
    ulut_.BuildJobTables(job, Paths().GetTempDir(), &observer);
  } catch (...) {
    profileInfo_.LoadProfile(job.ProfilePath, false, 0.0);
    throw;
  }
  profileInfo_.LoadProfile(job.ProfilePath, false, 0.0);
}

int32_t Module::OpenPrinter() {
  if (!engine_) return 1;
  try {
    if (engine_->Open(jobPrinterIndex_, jobSettings_.JobName.str(), jobOutputFile_)) {
      // A window that cannot be made leaves the job without one, not without its output.
      try {
        OpenStatusWindow();
      } catch (...) {
        statusWindow_.reset();
      }
      return 0;
    }
    const TSpoolerError& error = engine_->LastError;
    if (error.Code != kSilentOpenError) ShowMessage(kCantOpenPrinter + error.Text);
  } catch (const std::exception& e) {
    ShowMessage(kCantOpenPrinter + std::string(e.what()));
  }
  return 1;
}

uint8_t Module::StartDoc(std::string_view name) {
  if (!engine_) return 1;
  jobSettings_.JobName.assign(name);
  jobSettings_.StatusText.assign(kStatusPrintingHeader);
  pageCounter_ = 0;
  engine_->WriteHeader();
  return engine_->Aborted;
}

int32_t Module::StartPage(int32_t page) {
  if (!engine_) return 0;
  // The status window reads the elapsed time on the application's clock.
  jobSettings_.StartTicks = Application().Now();
  jobSettings_.PageNumber = page;
  jobSettings_.StatusText.assign(kStatusPrinting);
  ++pageCounter_;
  for (auto& buffer : previewBuffers_) std::fill(buffer.begin(), buffer.end(), 255);
  lastPreviewRow_ = -1;
  if (statusWindow_) statusWindow_->ClearPreview();
  engine_->SetScreenAngles(jobScreenAngles_);
  engine_->StartPage();
  return 0;
}

uint8_t Module::PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                         int32_t length, const uint8_t* r4) {
  // A row that cannot be converted or printed fails the row, as the host expects.
  try {
    return PrintRowOrThrow(r1, r2, r3, index, length, r4);
  } catch (...) {
    return 1;
  }
}

uint8_t Module::PrintRowOrThrow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                                int32_t index, int32_t length, const uint8_t* r4) {
  if (DebugPrintMode == kDebugPrintReturnAtOnce) return 0;
  if (!engine_ || !engine_->Row || !ulut_.HasTables()) return 1;
  TJobSettings& j = jobSettings_;
  if (index < 0) {
    if (!r1 || !r2 || !r3 || length < 0) return 1;
    std::vector<uint8_t*> buffers;
    for (auto& b : rowBuffers_) buffers.push_back(b.data());
    ulut_.ConvertRow(r1, r2, r3, std::min(length, j.ImageWidth), r4, buffers, j.ImageWidth);
    UpdatePreview();
    return 0;
  }
  if (DebugPrintMode == kDebugPrintConvertOnly) return 0;
  return OutputRow(index);
}

uint8_t Module::OutputRow(int32_t index) {
  TJobSettings& j = jobSettings_;
  j.CurrentRow = index;
  CopyRowIntoPlanes();
  TRasterRow& row = *engine_->Row;
  row.Direction = -row.Direction;
  row.RowIndex = index;
  engine_->PrintRow(row);
  j.BytesSent = engine_->BytesWritten;
  if (engine_->Aborted) {
    j.StatusText.assign(kStatusPrintError);
    RefreshStatusWindow();
    return 1;
  }
  RefreshStatusWindow();
  return 0;
}

void Module::CopyRowIntoPlanes() {
  TRasterRow& row = *engine_->Row;
  engine_->ClearPlanes();
  const std::size_t width = static_cast<std::size_t>(std::min(row.Width, jobSettings_.ImageWidth));
  const std::size_t planes = std::min<std::size_t>(rowBuffers_.size(), row.ChannelCount);
  // Plane c receives row buffer c: the tables are already in plane order.
  for (std::size_t c = 0; c < planes; ++c)
    std::memcpy(row.Planes[c].data(), rowBuffers_[c].data(), width);
}

void Module::UpdatePreview() {
  const TJobSettings& j = jobSettings_;
  if (j.JobArg6 <= 0 || previewWidth_ <= 0 || !engine_->Row) return;
  const int64_t bufferSize = int64_t{previewWidth_} * previewHeight_ + 8;
  const int64_t p =
      (bufferSize / previewWidth_) * (int64_t{engine_->Row->RowIndex} + 1) / j.JobArg6;
  if (p == lastPreviewRow_ || p < 0 || p >= previewHeight_) return;
  lastPreviewRow_ = static_cast<int32_t>(p);
  // Each preview pixel samples the row buffers at its place in the image row.
  for (std::size_t c = 0; c < rowBuffers_.size(); ++c) {
    uint8_t* out = previewBuffers_[c].data() + p * previewWidth_;
    for (int32_t i = 0; i < previewWidth_; ++i)
      out[i] = rowBuffers_[c][static_cast<std::size_t>(int64_t{i} * j.ImageWidth / previewWidth_)];
  }
  if (statusWindow_) statusWindow_->DrawPreviewRow(static_cast<int>(p), previewBuffers_);
}

int32_t Module::PrintVector(int32_t command, double x, double y) {
  if (engine_) engine_->Vector(command, x, y);
  return 0;
}

int32_t Module::EndPage() {
  return engine_ ? engine_->EndPage() : 0;
}

int32_t Module::StartCut() {
  if (engine_) engine_->StartCut();
  return 0;
}

int32_t Module::EndCut() {
  if (engine_) engine_->EndCut();
  return 0;
}

int32_t Module::EndDoc() {
  if (!engine_) return 1;
  jobSettings_.StatusText.assign(kStatusPrintingFooter);
  // Rows still with the row threads are written first, so the job's byte count ends where
  // it ends without threads.
  if (engine_->FinishRows()) jobSettings_.BytesSent = engine_->BytesWritten;
  return engine_->WriteTrailer();
}

void Module::ClosePrinter() {
  jobSettings_.JobDone = 1;
  jobSettings_.StatusText.assign(kStatusFinalizing);
  // The window goes and the host gets its windows back also when closing the output fails.
  struct CloseWindowAtEnd {
    Module& module;
    ~CloseWindowAtEnd() { module.CloseStatusWindow(); }
  } closeWindow{*this};
  if (statusWindow_) statusWindow_->RefreshNow();
  RefreshStatusWindow();
  if (engine_) engine_->Close();
}

void Module::OpenStatusWindow() {
  statusWindow_.reset();
  std::unique_ptr<Tprintstatusform, StatusWindowDeleter> window(new Tprintstatusform);
  DisableHostWindows();
  window->QueueName = jobOutputFile_.empty() && engine_ ? engine_->DeviceName : std::string();
  window->SetPreviewSize(previewWidth_, previewHeight_);
  window->ShowForm();
  statusWindow_ = std::move(window);
  RefreshStatusWindow();
}

void Module::RefreshStatusWindow() {
  if (statusWindow_)
    statusWindow_->RefreshStatus(jobSettings_, pageCounter_, engine_ && engine_->Aborted);
}

void Module::CloseStatusWindow() {
  if (!statusWindow_) return;
  statusWindow_->StopAnimation();
  statusWindow_.reset();
}

void Module::StatusWindowDeleter::operator()(Tprintstatusform* window) const {
  delete window;
  EnableHostWindows();
}

void Module::FinalizePrintJob() {
  // A host that skipped Plugin_ClosePrinter still gets its windows back.
  CloseStatusWindow();
  try {
    ulut_.FreeJobTables();
  } catch (...) {
  }
  rowBuffers_.clear();
  previewBuffers_.clear();
  try {
    engine_.reset();
  } catch (...) {
  }
}

}  // namespace zezivo
