// TPrintJob — one print job, from Prepare_PrintJob to Finalize_PrintJob.
//
// Module::PreparePrintJob creates the job; the steps of the host's order run on it
// (OpenPrinter, StartDoc, StartPage, PrintRow …, EndPage, EndDoc, ClosePrinter), and
// Module::FinalizePrintJob destroys it. A job that exists is fully prepared: its engine is
// configured, its row record, row and preview buffers are allocated and its colour tables are
// built, so no step needs to ask whether there is an engine.
//
// The job owns what lives only as long as it does: the engine, the row and preview buffers,
// the status window and its copies of the settings (screening and output), taken from the
// driver state when it is created. The process state it works with (the driver state, the
// job settings record the host reads, the screens, the tables, the profile) belongs to the
// Module, which hands it over as a TJobContext.
//
// Results are those the exports return (0 = fine).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ri2_130.h"
#include "plugin/host_contract.h"

namespace zezivo {

class InkCurves;
class ProfileInfo;
class Screening;
class SystemPaths;
class TProfileNodeInks;
class Tprintstatusform;
class Ulut;

inline constexpr char kStatusPrintingHeader[] = "Printing Header...";
inline constexpr char kStatusPrinting[] = "Printing...";
inline constexpr char kStatusPrintingFooter[] = "Printing Footer...";
inline constexpr char kStatusFinalizing[] = "Finalizing Printjob...";
inline constexpr char kStatusPrintError[] = "Print Error Detected!";
inline constexpr char kCantOpenPrinter[] = "Cant Open Printer!\r\r";
// The spooler's code for a failure it has already reported to the user.
inline constexpr int64_t kSilentOpenError = 0x20000001;

// Row-printing behaviour for testing the host side without a printer (settings dialog,
// "Set Debug Print Mode").
enum TDebugPrintMode : int32_t {
  kDebugPrintNormal = 0,
  kDebugPrintReturnAtOnce = 1,  // every row call returns at once
  kDebugPrintConvertOnly = 2,   // rows are converted but not printed
};

// What the module hands a job: its process state, by reference.
struct TJobContext {
  TJobSettings& Settings;  // the record the host reads while the job runs
  TDriverData& DriverData;
  Screening& Screens;
  Ulut& Tables;
  InkCurves& Curves;
  ProfileInfo& Profiles;
  TProfileNodeInks& NodeInks;
  const TPrintEngineRegistry& EngineClasses;
  SystemPaths& Paths;
  // The module's message box.
  const std::function<void(const std::string&)>& ShowMessage;
  // The process-wide switches of the settings dialog.
  const int32_t& DebugPrintMode;
  bool DisableGma;
  // "Use Default Profile": the job prints as if no profile were chosen.
  bool UseDefaultProfile;
  // Threads for the row step and the table build (1 = none).
  int32_t RowThreads;
};

class TPrintJob {
 public:
  // Prepares the job: the arguments into the job settings record, the engine created and
  // configured, the buffers allocated, the colour tables built. Throws when any of it fails;
  // what was made is freed again.
  TPrintJob(const TJobContext& context, int32_t imageWidth, int32_t imageHeight, int32_t rowWidth,
            std::string_view name, int32_t colourMode, int32_t progressRows);
  // Frees the tables, the buffers and the engine (an open document is cancelled), and closes
  // the status window of a host that skipped Plugin_ClosePrinter.
  ~TPrintJob();
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;

  int32_t OpenPrinter();
  uint8_t StartDoc(std::string_view name);
  int32_t StartPage(int32_t page);
  // index < 0 delivers a row of pixels (converted into the row buffers); index ≥ 0 prints the
  // buffered row as row `index`. 1 when the row failed.
  uint8_t PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                   int32_t length, const uint8_t* r4);
  // The same for a pair of rows of three ink amounts per pixel (the bitmap path).
  uint8_t PrintInkRow(const uint8_t* first, const uint8_t* second, int32_t length, int32_t index);
  int32_t PrintVector(int32_t command, double x, double y);
  int32_t EndPage();
  int32_t StartCut();
  int32_t EndCut();
  int32_t EndDoc();
  // Closes the output: 0 when the document reached its end (the printer file took its name,
  // the queue accepted the job), 1 when it did not.
  int32_t ClosePrinter();

  // Fills the row buffers from a pair of ink rows: the node planes of every pixel.
  void SeparateInkRow(const uint8_t* first, const uint8_t* second, int32_t length);

  TPrintEngine_Generic& Engine() { return *engine_; }
  // The row buffers as the last delivered row left them (a row left to the row threads is
  // converted here first).
  const std::vector<std::vector<uint8_t>>& RowBuffers();
  const std::vector<std::vector<uint8_t>>& PreviewBuffers() const { return previewBuffers_; }
  int32_t PreviewWidth() const { return previewWidth_; }
  int32_t PreviewHeight() const { return previewHeight_; }
  int32_t PageCounter() const { return pageCounter_; }
  // The status window, from Plugin_OpenPrinter to Plugin_ClosePrinter; nullptr otherwise.
  Tprintstatusform* StatusWindow() const { return statusWindow_.get(); }

 private:
  void WarnWiderThanTheMedia() const;
  void CreateEngine();
  void ConfigureEngine();
  void AllocateBuffers();
  void BuildTables();
  void Release() noexcept;
  uint8_t PrintRowOrThrow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                          int32_t length, const uint8_t* r4);
  // Prints the buffered row as row `index`: planes, direction, encoding, status.
  uint8_t OutputRow(int32_t index);
  void CopyRowIntoPlanes();
  // The preview row that the row delivered now would draw; -1 when it draws none.
  int32_t DuePreviewRow() const;
  void UpdatePreview();
  // Whether a row of `count` pixels can go to the row threads unconverted: the job has row
  // threads, and the conversion would fill exactly the planes the row buffers fill.
  bool CanLeaveConversion(int32_t count, const uint8_t* r4) const;
  // Keeps a delivered row for the row threads to convert.
  void KeepSourceRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, const uint8_t* r4,
                     int32_t count);
  // Converts a kept row into the row buffers, before anything reads or changes them.
  void ConvertKeptRow();
  void OpenStatusWindow();
  void RefreshStatusWindow();
  void CloseStatusWindow();

  TJobContext c_;
  // The job's copies of the settings, taken from the driver state when the job starts.
  int32_t ditherMethod_ = 0;
  int32_t noise_ = 5;
  std::array<double, kMaxPlanes> screenAngles_{};
  int32_t printerIndex_ = -1;
  std::string outputFile_;

  std::unique_ptr<TPrintEngine_Generic> engine_;
  std::vector<std::vector<uint8_t>> rowBuffers_;
  // The last delivered row while the row threads are to convert it (rowBuffers_ do not hold
  // it yet): its component rows, kept until the next row arrives.
  struct RowConversion : TRowConversion {
    const Ulut* Tables = nullptr;
    void Convert(const uint8_t* const* components, int32_t count,
                 uint8_t* const* planes) const override;
  };
  RowConversion conversion_;
  // The kept rows live in sets that the row pipeline holds on to while it has rows of them;
  // a new row goes into a set no one else holds (the sets are freed in order, so mostly
  // the one after the last). At most a set per row in the pipeline, and one more.
  std::vector<std::shared_ptr<TKeptRows>> keptSets_;
  std::size_t nextKeptSet_ = 0;
  std::shared_ptr<TKeptRows> kept_;  // the set of the last delivered row
  int32_t sourceCount_ = 0;
  bool sourceKept_ = false;
  std::vector<std::vector<uint8_t>> previewBuffers_;
  int32_t previewWidth_ = 0;
  int32_t previewHeight_ = 0;
  int32_t lastPreviewRow_ = -1;
  int32_t pageCounter_ = 0;
  // Freeing the status window gives the host its windows back.
  struct StatusWindowDeleter {
    void operator()(Tprintstatusform* window) const;
  };
  std::unique_ptr<Tprintstatusform, StatusWindowDeleter> statusWindow_;
};

// What closing the printer does to the job settings record, with or without a job: the job
// is done and the status says so.
void MarkJobClosed(TJobSettings& settings);

// The memory a job's row buffers, row record and preview may take together. The widest row the
// printer takes needs about 3 MB of them; only a host that hands over rows far wider than it
// prints comes near the budget.
inline constexpr int64_t kJobMemoryBudget = int64_t{64} << 20;

// Whether a job of these settings (ink set, channels, image and row width) can be prepared,
// checked before anything is allocated: an ink set the engine has planes for, rows a raster
// command can carry, buffers within the budget. Throws ZInputError that names the limit.
void CheckJobRequest(const TJobSettings& settings, bool withErrorRows);

}  // namespace zezivo
