// The print job: what each job step does with the engine, the colour tables and the row
// buffers, in the host's order.
#include "plugin/print_job.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>

#include "color/profile_table.h"
#include "color/ulut.h"
#include "platform/core/errors.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui.h"
#include "plugin/uprintstatusform.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"
#include "screen/screening.h"

namespace zezivo {

namespace {

// Shows the table build: its warning through the module's message box, its progress in the
// progress window of long operations.
class JobTableObserver : public TLutBuildObserver {
 public:
  explicit JobTableObserver(const std::function<void(const std::string&)>& showMessage)
      : showMessage_(showMessage) {}
  void Warning(const std::string& text) override { showMessage_(text); }
  void ProgressStart(const std::string& text) override {
    window_ = std::make_unique<TProgressWindow>(text, text);
  }
  void Progress(int percent) override {
    if (window_) window_->SetPercent(percent);
  }
  void ProgressText(const std::string& text) override {
    if (window_) window_->SetText(text);
  }
  void ProgressEnd() override { window_.reset(); }

 private:
  const std::function<void(const std::string&)>& showMessage_;
  std::unique_ptr<TProgressWindow> window_;
};

// The name of the print queue the job would use, for a job that goes into a file and so
// never opened it. When the system has no such queue: false, and how the job chose it.
bool SelectedQueueName(int32_t printerIndex, std::string& name) {
  TSpoolerPrinterInfo printer;
  TSpoolerError error;
  if (SpoolerPrinterByIndex(printerIndex, printer, error)) {
    name = printer.DeviceName;
    return true;
  }
  name = printerIndex >= 0 ? std::to_string(printerIndex) : std::string("default");
  return false;
}

}  // namespace

void MarkJobClosed(TJobSettings& settings) {
  settings.JobDone = 1;
  settings.StatusText.assign(kStatusFinalizing);
}

namespace {

// The status window's preview fits this many pixels across and down.
constexpr int64_t kPreviewWidth = 210;
constexpr int64_t kPreviewHeight = 200;

// The bytes a job allocates for its buffers, in 64 bits: every term is at most a few times
// 2^31, so the sum cannot overflow.
int64_t JobBufferBytes(const TJobSettings& j, int32_t planes, bool withErrorRows) {
  const int64_t channels = std::max(j.ChannelCount, 0);
  const int64_t rowBuffers = channels * (int64_t{j.ImageWidth} + 8);
  const int64_t plane = int64_t{j.RowWidth} + 8;
  const int64_t rowRecord = planes * plane * (withErrorRows ? 5 : 1) + plane / 8 * 2;
  const int64_t preview = channels * (kPreviewWidth * kPreviewHeight + 8);
  return rowBuffers + rowRecord + preview;
}

std::string Megabytes(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace

void CheckJobRequest(const TJobSettings& j, bool withErrorRows) {
  const int32_t planes = InkSetPlanes(j.InkSet);
  if (planes == 0)
    throw ZInputError("ink set " + std::to_string(j.InkSet) + " is not one of 0.." +
                      std::to_string(kMaxInkSet));
  if (j.RowWidth > kMaxRowDots)
    throw ZInputError("rows of " + std::to_string(j.RowWidth) + " dots are wider than the " +
                      std::to_string(kMaxRowDots) + " dots a raster row of the printer can carry");
  const int64_t bytes = JobBufferBytes(j, planes, withErrorRows);
  if (bytes > kJobMemoryBudget)
    throw ZInputError("rows of " + std::to_string(j.ImageWidth) + " pixels need " +
                      Megabytes(bytes) + " of buffers, more than the " +
                      Megabytes(kJobMemoryBudget) + " a job may use");
}

// ---- Preparation

TPrintJob::TPrintJob(const TJobContext& context, int32_t imageWidth, int32_t imageHeight,
                     int32_t rowWidth, std::string_view name, int32_t colourMode,
                     int32_t progressRows)
    : c_(context) {
  const TDriverData& d = c_.DriverData;
  ditherMethod_ = d.DitherMethod;
  noise_ = d.NoiseAmount;
  std::copy(std::begin(d.ScreenAngles), std::end(d.ScreenAngles), screenAngles_.begin());
  printerIndex_ = d.PrinterIndex;
  outputFile_ = d.OutputFile.str();

  TJobSettings& j = c_.Settings;
  j.JobName.assign(name);
  j.ColourMode = colourMode;
  j.ImageWidth = imageWidth;
  j.ImageHeight = imageHeight;
  j.RowWidth = rowWidth;
  j.ProgressRows = progressRows;
  CheckJobRequest(j, ditherMethod_ == 0);
  WarnWiderThanTheMedia();
  try {
    CreateEngine();
    ConfigureEngine();
    AllocateBuffers();
    BuildTables();
  } catch (...) {
    Release();
    throw;
  }
}

TPrintJob::~TPrintJob() {
  Release();
}

void TPrintJob::Release() noexcept {
  // The row threads convert with the job's tables: they stop before the tables go.
  if (engine_) engine_->StopRows();
  // A host that skipped Plugin_ClosePrinter still gets its windows back.
  CloseStatusWindow();
  try {
    c_.Tables.FreeJobTables();
  } catch (...) {
  }
  rowBuffers_.clear();
  previewBuffers_.clear();
  try {
    engine_.reset();
  } catch (...) {
  }
}

void TPrintJob::WarnWiderThanTheMedia() const {
  const TJobSettings& j = c_.Settings;
  const float mediaWidth = c_.DriverData.MediaWidth;
  const int32_t media = MediaWidthDots(mediaWidth, j.XResolution);
  if (media <= 0 || j.RowWidth <= media) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "The rows are %d dots wide, wider than the media (%g mm, %d dots at %d dpi).",
                j.RowWidth, static_cast<double>(mediaWidth), media, j.XResolution);
  c_.ShowMessage(text);
}

void TPrintJob::CreateEngine() {
  const TJobSettings& j = c_.Settings;
  engine_ = c_.EngineClasses.Create(c_.Screens);
  engine_->XResolution = j.XResolution;
  engine_->YResolution = j.YResolution;
  engine_->DotStyle = j.DotStyle;
  engine_->ShowMessage = [this](const std::string& text) { c_.ShowMessage(text); };
}

void TPrintJob::ConfigureEngine() {
  const TJobSettings& j = c_.Settings;
  TPrintEngine_Generic& e = *engine_;
  e.SetInkSet(j.InkSet);
  c_.Screens.LoadScreens(ditherMethod_, c_.Paths.GetDataDir(), j.XResolution, j.YResolution);
  e.SetDitherMode(ditherMethod_);
  c_.Screens.SetNoise(noise_);
  e.PassCount = c_.DriverData.PassCount;
  e.Unidirectional = c_.DriverData.Unidirectional;
  e.AllocRow(e.Channels, e.DotBits, ditherMethod_ == 0, j.RowWidth);
  e.SetupChannels();
  e.SetScreenAngles(screenAngles_);
  e.SetRowThreads(c_.RowThreads);
}

void TPrintJob::AllocateBuffers() {
  const TJobSettings& j = c_.Settings;
  const std::size_t rowSize = static_cast<std::size_t>(j.ImageWidth) + 8;
  rowBuffers_.assign(static_cast<std::size_t>(j.ChannelCount), std::vector<uint8_t>(rowSize, 255));
  conversion_.Tables = &c_.Tables;
  sourceKept_ = false;
  kept_.reset();
  keptSets_.clear();
  nextKeptSet_ = 0;

  // The status window's preview keeps the printed image's proportions: the rows arrive at
  // their printed width, and the preview rows follow the printed rows (ProgressRows). The
  // image height can count source rows instead (a bitmap print converts each source row once
  // and prints it several times), so it serves only when the job has no printed rows.
  const int64_t height = j.ProgressRows > 0 ? j.ProgressRows : j.ImageHeight;
  const int64_t d = int64_t{j.ImageWidth} * kPreviewHeight / height;
  const int64_t s = std::min(d, kPreviewWidth);
  const int64_t rows = d <= kPreviewWidth ? kPreviewHeight : height * kPreviewWidth / j.ImageWidth;
  previewWidth_ = static_cast<int32_t>(s);
  previewHeight_ = static_cast<int32_t>(rows);
  previewBuffers_.assign(static_cast<std::size_t>(j.ChannelCount),
                         std::vector<uint8_t>(static_cast<std::size_t>(rows * s + 8), 255));
  lastPreviewRow_ = -1;
}

void TPrintJob::BuildTables() {
  TDriverData& d = c_.DriverData;
  TLutJob job;
  job.Mode = c_.Settings.ColourMode;
  job.ChannelCount = c_.Settings.ChannelCount;
  job.StoredProfilePath = c_.UseDefaultProfile ? std::string() : d.ProfilePath.str();
  job.ProfilePath = c_.Profiles.CompleteProfilePath(job.StoredProfilePath);
  // "Disable GMA" switches the mapping off in the driver's own record for the job.
  if (c_.DisableGma) d.Gma.Disabled = 1;
  job.Gma = d.Gma;
  job.Ucr = d.UcrSettings;
  job.Profile = &c_.NodeInks;
  job.Threads = c_.RowThreads;
  job.ProfileTableFile = ProfileTableFileName(job.ProfilePath);
  // The build reads the profile's curves and table; afterwards the profile stays loaded
  // without its table, as the rest of the job needs it.
  c_.Profiles.LoadProfile(job.ProfilePath, true, 0.0);
  JobTableObserver observer(c_.ShowMessage);
  try {
    c_.Tables.BuildJobTables(job, LutCacheTempDir(), &observer);
  } catch (...) {
    c_.Profiles.LoadProfile(job.ProfilePath, false, 0.0);
    throw;
  }
  c_.Profiles.LoadProfile(job.ProfilePath, false, 0.0);
}

// ---- The output and the document

int32_t TPrintJob::OpenPrinter() {
  try {
    if (engine_->Open(printerIndex_, c_.Settings.JobName.str(), outputFile_)) {
      // A window that cannot be made leaves the job without one, not without its output.
      try {
        OpenStatusWindow();
      } catch (...) {
        statusWindow_.reset();
      }
      return 0;
    }
    const TSpoolerError& error = engine_->LastError;
    if (error.Code != kSilentOpenError) c_.ShowMessage(kCantOpenPrinter + error.Text);
  } catch (const std::exception& e) {
    c_.ShowMessage(kCantOpenPrinter + std::string(e.what()));
  }
  return 1;
}

uint8_t TPrintJob::StartDoc(std::string_view name) {
  c_.Settings.JobName.assign(name);
  c_.Settings.StatusText.assign(kStatusPrintingHeader);
  pageCounter_ = 0;
  engine_->WriteHeader();
  return engine_->Aborted;
}

int32_t TPrintJob::StartPage(int32_t page) {
  TJobSettings& j = c_.Settings;
  // The status window reads the elapsed time on the application's clock.
  j.StartTicks = Application().Now();
  j.PageNumber = page;
  j.StatusText.assign(kStatusPrinting);
  ++pageCounter_;
  for (auto& buffer : previewBuffers_) std::fill(buffer.begin(), buffer.end(), 255);
  lastPreviewRow_ = -1;
  if (statusWindow_) statusWindow_->ClearPreview();
  engine_->SetScreenAngles(screenAngles_);
  engine_->StartPage();
  return 0;
}

int32_t TPrintJob::PrintVector(int32_t command, double x, double y) {
  engine_->Vector(command, x, y);
  return 0;
}

int32_t TPrintJob::EndPage() {
  return engine_->EndPage();
}

int32_t TPrintJob::StartCut() {
  engine_->StartCut();
  return 0;
}

int32_t TPrintJob::EndCut() {
  engine_->EndCut();
  return 0;
}

int32_t TPrintJob::EndDoc() {
  c_.Settings.StatusText.assign(kStatusPrintingFooter);
  // Rows still with the row threads are written first, so the job's byte count ends where
  // it ends without threads.
  if (engine_->FinishRows()) c_.Settings.BytesSent = engine_->BytesWritten;
  return engine_->WriteTrailer();
}

int32_t TPrintJob::ClosePrinter() {
  MarkJobClosed(c_.Settings);
  // The window goes and the host gets its windows back also when closing the output fails.
  struct CloseWindowAtEnd {
    TPrintJob& job;
    ~CloseWindowAtEnd() { job.CloseStatusWindow(); }
  } closeWindow{*this};
  if (statusWindow_) statusWindow_->RefreshNow();
  RefreshStatusWindow();
  const bool wasOpen = engine_->IsOpen != 0;
  const bool writeFailed = engine_->Aborted != 0;
  if (engine_->Close()) return 0;
  // The document did not reach its end: the printer file could not take its name, or the
  // queue did not accept the job. Printing is over, but nothing was printed.
  if (wasOpen) {
    c_.Settings.StatusText.assign(kStatusPrintError);
    // A write error was reported with its row already; a failure of the end itself is news.
    if (!writeFailed)
      c_.ShowMessage(kStatusPrintError + std::string("\r\r") + engine_->LastError.Text);
  }
  return 1;
}

// ---- Rows

uint8_t TPrintJob::PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                            int32_t length, const uint8_t* r4) {
  // A row that cannot be converted or printed fails the row, as the host expects.
  try {
    return PrintRowOrThrow(r1, r2, r3, index, length, r4);
  } catch (...) {
    return 1;
  }
}

uint8_t TPrintJob::PrintRowOrThrow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                                   int32_t index, int32_t length, const uint8_t* r4) {
  if (!engine_->Row || !c_.Tables.HasTables()) return 1;
  if (index < 0) {
    if (!r1 || !r2 || !r3 || length < 0) return 1;
    const int32_t width = c_.Settings.ImageWidth;
    const int32_t count = std::min(length, width);
    if (CanLeaveConversion(count, r4)) {
      KeepSourceRow(r1, r2, r3, r4, count);
      return 0;
    }
    // A kept row that this one overwrites entirely need not be converted (a row the
    // conversion refuses overwrites nothing).
    if (sourceKept_ && count >= sourceCount_ && (r4 || c_.Tables.Mode() != kLutModeInk))
      sourceKept_ = false;
    ConvertKeptRow();
    std::vector<uint8_t*> buffers;
    for (auto& b : rowBuffers_) buffers.push_back(b.data());
    c_.Tables.ConvertRow(r1, r2, r3, count, r4, buffers, width);
    UpdatePreview();
    return 0;
  }
  if (c_.DebugPrintMode == kDebugPrintConvertOnly) return 0;
  return OutputRow(index);
}

uint8_t TPrintJob::PrintInkRow(const uint8_t* first, const uint8_t* second, int32_t length,
                               int32_t index) {
  try {
    if (!engine_->Row) return 1;
    if (index < 0) {
      if (!first || !second || length < 0) return 1;
      ConvertKeptRow();
      SeparateInkRow(first, second, length);
      UpdatePreview();
      return 0;
    }
    if (c_.DebugPrintMode == kDebugPrintConvertOnly) return 0;
    return OutputRow(index);
  } catch (...) {
    return 1;
  }
}

void TPrintJob::SeparateInkRow(const uint8_t* first, const uint8_t* second, int32_t length) {
  const int32_t n = std::min(length, c_.Settings.ImageWidth);
  const std::size_t channels = rowBuffers_.size();
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    const uint8_t* p = first + 3 * at;
    const uint8_t* q = second + 3 * at;
    // Black, cyan, magenta, yellow and the two further inks, as the profile's nodes give them.
    const std::array<uint8_t, kInkCount> planes =
        c_.Curves.NodePlanes({p[0], p[1], p[2], q[0], q[1], q[2]});
    if (channels == 4 || channels == 6 || channels == 8) {
      for (std::size_t c = 0; c < channels; ++c) rowBuffers_[c][at] = planes[c];
    } else {
      for (std::size_t c = 0; c < channels; ++c) rowBuffers_[c][at] = 255;
    }
  }
}

uint8_t TPrintJob::OutputRow(int32_t index) {
  TJobSettings& j = c_.Settings;
  j.CurrentRow = index;
  TRasterRow& row = *engine_->Row;
  if (sourceKept_) {
    row.Direction = -row.Direction;
    row.RowIndex = index;
    TRowSource source;
    source.Conversion = &conversion_;
    for (std::size_t i = 0; i < kept_->Rows.size(); ++i)
      source.Components[i] = kept_->Rows[i].empty() ? nullptr : kept_->Rows[i].data();
    source.Count = sourceCount_;
    source.Kept = kept_;
    engine_->PrintRow(row, source);
  } else {
    CopyRowIntoPlanes();
    row.Direction = -row.Direction;
    row.RowIndex = index;
    engine_->PrintRow(row);
  }
  j.BytesSent = engine_->BytesWritten;
  if (engine_->Aborted) {
    j.StatusText.assign(kStatusPrintError);
    RefreshStatusWindow();
    return 1;
  }
  RefreshStatusWindow();
  return 0;
}

void TPrintJob::CopyRowIntoPlanes() {
  TRasterRow& row = *engine_->Row;
  const std::size_t rowWidth = static_cast<std::size_t>(std::max(row.Width, 0));
  const std::size_t width = std::min(rowWidth, static_cast<std::size_t>(c_.Settings.ImageWidth));
  const std::size_t planes = std::min<std::size_t>(rowBuffers_.size(), row.ChannelCount);
  // Plane c receives row buffer c: the tables are already in plane order. What no buffer
  // fills is "no ink" (255).
  for (std::size_t c = 0; c < static_cast<std::size_t>(std::max(row.ChannelCount, 0)); ++c) {
    uint8_t* plane = row.Planes[c].data();
    const std::size_t copied = c < planes ? width : 0;
    if (copied > 0) std::memcpy(plane, rowBuffers_[c].data(), copied);
    std::fill(plane + copied, plane + rowWidth, uint8_t{255});
  }
}

bool TPrintJob::CanLeaveConversion(int32_t count, const uint8_t* r4) const {
  const TRasterRow* row = engine_->Row.get();
  if (!row || engine_->RowThreads() <= 1 || c_.DebugPrintMode == kDebugPrintConvertOnly)
    return false;
  // The row buffers' copy into the planes (CopyRowIntoPlanes) is what the workers' fill
  // must give: the same planes over the same width.
  const int channels = c_.Tables.ChannelCount();
  if (count <= 0 || count != std::min(row->Width, c_.Settings.ImageWidth)) return false;
  if (std::size_t(channels) != rowBuffers_.size() || channels > row->ChannelCount) return false;
  // A row the conversion would refuse is refused now, on the job's thread.
  if (c_.Tables.Mode() == kLutModeInk && !r4) return false;
  // The preview samples the row buffers.
  return DuePreviewRow() < 0;
}

void TPrintJob::KeepSourceRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3,
                              const uint8_t* r4, int32_t count) {
  // The set of the row before may be taken again once no one else holds it; a row
  // repeated is handed in again from the same set.
  kept_.reset();
  for (std::size_t tries = 0; tries < keptSets_.size() && !kept_; ++tries) {
    std::shared_ptr<TKeptRows>& set = keptSets_[nextKeptSet_];
    nextKeptSet_ = (nextKeptSet_ + 1) % keptSets_.size();
    if (set.use_count() == 1) kept_ = set;
  }
  if (!kept_) {
    kept_ = keptSets_.emplace_back(std::make_shared<TKeptRows>());
    nextKeptSet_ = 0;
  }
  const uint8_t* rows[TRowSource::kComponents] = {r1, r2, r3, r4};
  for (std::size_t i = 0; i < kept_->Rows.size(); ++i) {
    if (rows[i])
      kept_->Rows[i].assign(rows[i], rows[i] + count);
    else
      kept_->Rows[i].clear();
  }
  sourceCount_ = count;
  sourceKept_ = true;
}

void TPrintJob::ConvertKeptRow() {
  if (!sourceKept_) return;
  sourceKept_ = false;
  std::vector<uint8_t*> buffers;
  for (auto& b : rowBuffers_) buffers.push_back(b.data());
  const auto row = [&](std::size_t i) {
    return kept_->Rows[i].empty() ? nullptr : kept_->Rows[i].data();
  };
  c_.Tables.ConvertRow(row(0), row(1), row(2), sourceCount_, row(3), buffers,
                       c_.Settings.ImageWidth);
}

const std::vector<std::vector<uint8_t>>& TPrintJob::RowBuffers() {
  ConvertKeptRow();
  return rowBuffers_;
}

void TPrintJob::RowConversion::Convert(const uint8_t* const* components, int32_t count,
                                       uint8_t* const* planes) const {
  Tables->ConvertRow(components[0], components[1], components[2], count, components[3],
                     std::span<uint8_t* const>(planes, kMaxPlanes), count);
}

int32_t TPrintJob::DuePreviewRow() const {
  const TJobSettings& j = c_.Settings;
  if (j.ProgressRows <= 0 || previewWidth_ <= 0 || !engine_->Row) return -1;
  const int64_t bufferSize = int64_t{previewWidth_} * previewHeight_ + 8;
  const int64_t p =
      (bufferSize / previewWidth_) * (int64_t{engine_->Row->RowIndex} + 1) / j.ProgressRows;
  if (p == lastPreviewRow_ || p < 0 || p >= previewHeight_) return -1;
  return static_cast<int32_t>(p);
}

void TPrintJob::UpdatePreview() {
  const TJobSettings& j = c_.Settings;
  const int32_t p = DuePreviewRow();
  if (p < 0) return;
  lastPreviewRow_ = p;
  // Each preview pixel samples the row buffers at its place in the image row.
  for (std::size_t c = 0; c < rowBuffers_.size(); ++c) {
    uint8_t* out = previewBuffers_[c].data() + p * previewWidth_;
    for (int32_t i = 0; i < previewWidth_; ++i)
      out[i] = rowBuffers_[c][static_cast<std::size_t>(int64_t{i} * j.ImageWidth / previewWidth_)];
  }
  if (statusWindow_) statusWindow_->DrawPreviewRow(static_cast<int>(p), previewBuffers_);
}

// ---- The status window

void TPrintJob::OpenStatusWindow() {
  statusWindow_.reset();
  std::unique_ptr<Tprintstatusform, StatusWindowDeleter> window(new Tprintstatusform);
  DisableHostWindows();
  if (outputFile_.empty())
    window->QueueName = engine_->DeviceName;
  else
    window->SelectedQueue = [index = printerIndex_](std::string& name) {
      return SelectedQueueName(index, name);
    };
  window->SetPreviewSize(previewWidth_, previewHeight_);
  window->ShowForm();
  statusWindow_ = std::move(window);
  RefreshStatusWindow();
}

void TPrintJob::RefreshStatusWindow() {
  if (statusWindow_)
    statusWindow_->RefreshStatus(c_.Settings, pageCounter_, engine_ && engine_->Aborted);
}

void TPrintJob::CloseStatusWindow() {
  if (!statusWindow_) return;
  statusWindow_->StopAnimation();
  statusWindow_.reset();
}

void TPrintJob::StatusWindowDeleter::operator()(Tprintstatusform* window) const {
  delete window;
  EnableHostWindows();
}

}  // namespace zezivo
