// Module — the one object that owns the process-wide state of the plug-in.
//
// The exports use the single instance of the process; tests build their own, so no test
// leaks state into another.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/ulut.h"
#include "color/usegment.h"
#include "engine/ri2_130.h"
#include "gmatools/image_preview.h"
#include "platform/ui/ui_types.h"
#include "plugin/bitmap_handles.h"
#include "plugin/bitmap_print.h"
#include "plugin/driver_data.h"
#include "plugin/print_job.h"
#include "profiles/uprofile_info.h"
#include "screen/screening.h"

namespace zezivo {

class TRegistry;
class SystemPaths;
class TQtSession;
class TFPREVIEWGMA;
class TForm;
class TWindowScript;

// The module is the job steps of the host's order: the exports run them, and a bitmap print
// drives them itself (TJobSteps). Each step of a job runs on the current TPrintJob; without a
// job (none prepared, or its preparation failed) a step gives its failure result.
class Module : public TJobSteps {
 public:
  Module();
  ~Module() override;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  static Module& Instance();

  TDriverData& DriverData() { return driverData_; }
  const TDriverData& DriverData() const { return driverData_; }
  TJobSettings& JobSettings() { return jobSettings_; }

  // Start-up: the profile loader's address for other modules, then the stored driver state
  // (reset to the defaults and stored again when the stored block is missing or unusable).
  void Initialize();
  // The registry of the current user, opened on first use.
  TRegistry& Registry();

  // Copies at most 2240 bytes over the start of the block; a block of another device is
  // refused and the driver state stays as it was.
  void SetPluginData(const uint8_t* data, int32_t size);
  // Copies the block when `destination` is not null; returns its size.
  int32_t GetPluginData(uint8_t* destination) const;

  // Single settings as decimal text; items outside 10..23 are ignored.
  void SetDatatype(int32_t item, std::string_view text);
  std::string GetDatatype(int32_t item) const;

  // Rebuilds the job settings record from the driver state.
  void RefreshJobSettings();

  // The owner window of every plug-in window (parameter routine, code 100) and the media
  // size handed to the soft-proof window (code 1).
  void SetParameter(int32_t code, int32_t value1, int32_t value2);
  int32_t OwnerWindow() const { return ownerWindow_; }

  // Profiles: the exports' profile work and the host's choose modes.
  void LoadCurrentProfile();          // Plugin_Load_Profile
  void FreeProfile();                 // Plugin_Free_Profile
  void FinalizePlugin();              // Finalize_Plugin: the profile and the lookup tables
  void SelectIntent(int32_t intent);  // datatype item 21
  int32_t ChooseBestProfile();        // Choose_Plugin_Data mode 24
  int32_t SaveGmaToProfile();         // Choose_Plugin_Data mode 25
  void InsertSpotColor(int32_t R, int32_t G, int32_t B, int32_t ink1, int32_t ink2, int32_t ink3,
                       int32_t radius);
  ProfileInfo& Profiles() { return profileInfo_; }
  GamutTransform& Gamut() { return gamutTransform_; }

  // "Disable GMA" of the settings dialog: jobs print with the mapping switched off.
  bool DisableGma = false;
  // "Set Debug Print Mode" of the settings dialog.
  int32_t DebugPrintMode = kDebugPrintNormal;
  // "Use Default Profile" of the settings dialog: jobs print as if no profile were chosen.
  bool UseDefaultProfile = false;
  // The UCR working set that the black-generation editor and the settings dialog's GCR tab
  // edit before it goes into the driver data block.
  TUcrSettings UcrWorking = kDefaultUcrSettings;
  // The ink curves, black generation and ink limit of the loaded profile.
  InkCurves& Curves() { return inkCurves_; }
  // The gamut plot of the profile at `path`: loaded without tables, drawn, unloaded again.
  TBitmap ProfileGamutPlot(const std::string& path, int width, int height);
  // The module's message box; writes to stderr until a window toolkit takes it over.
  std::function<void(const std::string&)> ShowMessage;

  // Shows one of the module's own windows modally (the settings dialog, the black-generation
  // editor) and returns its modal result; with pending steps the window plays them without
  // a display (PlayPendingScript).
  int ShowModuleWindow(TForm& form, std::function<void(TWindowScript&)> addVerbs = nullptr);

  // ---- The print job, in the host's order. Results are those the exports return.
  // Prepare_PrintJob: a new job replaces the one before (arguments in host_contract.h).
  uint8_t PreparePrintJob(int32_t imageWidth, int32_t imageHeight, int32_t rowWidth,
                          std::string_view name, int32_t colourMode, int32_t progressRows) override;
  int32_t OpenPrinter() override;
  uint8_t StartDoc(std::string_view name) override;
  int32_t StartPage(int32_t page) override;
  uint8_t PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                   int32_t length, const uint8_t* r4) override;
  uint8_t PrintInkRow(const uint8_t* first, const uint8_t* second, int32_t length,
                      int32_t index) override;
  int32_t PrintVector(int32_t command, double x, double y);
  int32_t EndPage() override;
  int32_t StartCut();
  int32_t EndCut();
  int32_t EndDoc() override;
  // Plugin_ClosePrinter: 0 when the output was completed, 1 when it was not (also without a
  // job).
  int32_t ClosePrinter() override;
  void FinalizePrintJob() override;
  int32_t Status() override { return jobSettings_.JobDone; }
  // The running job, from Prepare_PrintJob to Finalize_PrintJob; nullptr otherwise.
  TPrintJob* Job() { return job_.get(); }
  const TPrintJob* Job() const { return job_.get(); }

  Screening& Screens() { return screening_; }
  Ulut& Tables() { return ulut_; }
  SystemPaths& Paths();

  // ---- Bitmaps: the host's handles, the image preview and bitmap printing
  TBitmapHandles& Bitmaps() { return bitmaps_; }
  ImagePreview& Preview() { return imagePreview_; }
  // Set_Plugin_Preview: frees the preview, then makes the picture of the handle the new one
  // (an unknown handle leaves no preview).
  void SetPluginPreview(uint32_t handle);
  // Get_GMA_Data: type 1 the gamut plot (0 until a profile has been loaded), type 2 the
  // record (when given, 1552 bytes) activated and the mapped preview (0 without a preview);
  // the handle of a new picture the host frees, 0 for other types.
  uint32_t GetGmaData(int32_t type, int32_t width, int32_t height, const uint8_t* record);
  // Plugin_Rip_BMP: prints a copy of the picture (in 32 bits per pixel) with the gamut
  // mapping on when `flag` is 1; `resolution` is dots per inch across and along. 1 when the
  // print ended on a failed step.
  uint8_t RipBitmap(const TBitmap& bitmap, int32_t mode, const int32_t resolution[2],
                    std::string_view docName, std::string_view jobName, uint8_t flag,
                    TJobSteps* steps = nullptr);
  // The soft-proof window's print and settings commands.
  void ChoosePluginCallback(int32_t command, const TBitmap* bitmap, int32_t xResolution,
                            int32_t yResolution);
  // Prints a 32-bit picture through the job steps (the module's own unless `steps` is given).
  uint8_t PrintBitmap(const TBitmap& bitmap, const int32_t resolution[2], int32_t mode,
                      std::string_view docName, std::string_view jobName, float gamma,
                      TJobSteps* steps = nullptr);
  // Prints two 24-bit pictures of the same size whose bytes are ink amounts.
  uint8_t PrintInkBitmaps(const TBitmap& first, const TBitmap& second, const int32_t resolution[2],
                          std::string_view docName, std::string_view jobName,
                          TJobSteps* steps = nullptr);
  // "Test Page" of the settings dialog: the test page printed on the current settings with
  // the gamut mapping on; 1 when the print ended on a failed step.
  uint8_t PrintTestPage();
  // Asks whether to give up after a failed step: true unless the user chooses Retry.
  bool ConfirmContinue();

  // ---- Windows driven from the command line (Zezivo_SetWindowScript)
  // The steps the next modal window plays instead of waiting for a person; empty: none.
  void SetWindowScript(std::string encodedSteps);
  bool HasPendingScript() const { return !pendingScript_.empty(); }
  // Shows the form modally without a display, plays the pending steps on it (the step
  // "list" reports the names the steps take and cancels the form), and returns the modal
  // result. The report keeps the result, the error of a step that could not be played and
  // the pictures written; the steps are used once.
  TModalResult PlayPendingScript(TForm& form,
                                 std::function<void(TWindowScript&)> addVerbs = nullptr);
  // ---- The soft proof (Choose_Plugin_Data mode 11, softproof_mode.cpp)
  // Opens the soft-proof window on the driver's record and the job's preview (the test
  // picture when the host set none); on Accept the record goes into the data block and the
  // UCR settings are refreshed from the working set. 1 for Accept, else 0.
  int32_t ChooseSoftProof();
  // The soft proof's buttons to the other windows: "Advanced" the GMA editor (after its
  // warning), "Samples" the sample print wizard, "UCR / GCR" the black-generation editor on
  // the UCR working set (softproof_links.cpp).
  void ConnectSoftProofWindows(TFPREVIEWGMA& proof);
  // Replaces those connections before the window is shown (tests).
  std::function<void(TFPREVIEWGMA&)> SoftProofHooks;
  ColourConversions& Conversions() { return conversions_; }
  GamutBoundary& Boundary() { return gamutBoundary_; }

  // Keys a window adds to the report after its steps (a key and its JSON text).
  std::vector<std::pair<std::string, std::string>>& WindowReport() { return windowReport_; }
  std::string WindowReportJson() const;

 private:
  TJobContext JobContext();

  // Unit state, wired at construction (the module's start-up).
  Screening screening_;
  InkCurves inkCurves_;
  Ulut ulut_{inkCurves_};
  // The appearance instances with the display and paper viewing conditions, the display's
  // RGB gamut as the source boundary, and the transform whose printer side follows the
  // profile's white and black.
  Ciecam97s cam_;
  ColourConversions conversions_{cam_};
  GamutBoundary gamutBoundary_;
  GamutTransform gamutTransform_{gamutBoundary_, &conversions_};
  // The profile's compiled table, loaded with the profile when a job needs it, and the node
  // inks a job with a profile takes from it.
  TProfileTable profileTable_;
  TProfileNodeInks nodeInks_{profileTable_, gamutTransform_, conversions_};
  TProfileTableLoader tableLoader_{profileTable_};
  ProfileInfo profileInfo_{[this]() -> const SystemPaths& { return Paths(); }, gamutTransform_,
                           inkCurves_, &tableLoader_};
  TPrintEngineRegistry engineClasses_;
  std::unique_ptr<SystemPaths> paths_;
  // Pictures the host and the module exchange, and the job's preview picture, which re-maps
  // its palette whenever the transform is activated.
  TBitmapHandles bitmaps_;
  ImagePreview imagePreview_{gamutTransform_, conversions_};

  TDriverData driverData_;
  TJobSettings jobSettings_;
  std::unique_ptr<TRegistry> registry_;
  // The module's windows show through Qt when the process has a display.
  std::unique_ptr<TQtSession> qtSession_;
  int32_t ownerWindow_ = 0;
  int32_t proofMediaWidth_ = 0;
  int32_t proofMediaLength_ = 0;

  // The job state, from Prepare_PrintJob to Finalize_PrintJob.
  std::unique_ptr<TPrintJob> job_;

  std::string pendingScript_;
  std::vector<std::pair<std::string, std::string>> windowReport_;
};

}  // namespace zezivo
