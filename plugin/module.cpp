#include "plugin/module.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif
#include "plugin/job_threads.h"
#include "plugin/upluginform.h"
#include "profiles/upaths.h"

namespace zezivo {

namespace {

// The profile loader other modules of the host may call; its address is published at every
// start-up.
void LoadProfileEntry() {
  try {
    Module::Instance().LoadCurrentProfile();
  } catch (...) {
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

int32_t ParseInteger(std::string_view text) {
  text = Trim(text);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty())
    throw ZInputError("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

double ParseReal(std::string_view text) {
  text = Trim(text);
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v))
    throw ZInputError("'" + std::string(text) + "' is not a valid floating point value");
  return v;
}

std::string FormatReal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

Module::Module() {
  // Start-up of the units: the engine class, and the source gamut of the display. The
  // gamut (25 000 colour-model samples, on up to eight cores) is built when the mapping,
  // a soft proof or a table build first needs it: a query or a job without a profile never
  // does. The display model it samples never changes in the module.
  RegisterPrinterUnit(engineClasses_);
  gamutBoundary_.BuildRgbGamutOnFirstUse(
      conversions_, static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
  // The module's messages are the toolkit's message boxes (on the console without a display).
  ShowMessage = [](const std::string& text) { MessageDlg(text, mtWarning, mbOK); };
  ResetDriverData(driverData_);
  std::memset(&jobSettings_, 0, sizeof jobSettings_);
  jobSettings_.JobArg5 = 1;
}

Module::~Module() = default;

Module& Module::Instance() {
  static Module module;
  return module;
}

TRegistry& Module::Registry() {
  if (!registry_) registry_ = std::make_unique<TRegistry>();
  return *registry_;
}

SystemPaths& Module::Paths() {
  if (!paths_) paths_ = std::make_unique<SystemPaths>(Registry());
  return *paths_;
}

void Module::Initialize() {
#ifdef ZEZIVO_HAVE_QT
  // Without its renderer the module still prints: the windows fall back to the console.
  try {
    if (!qtSession_ && QtDisplayAvailable()) qtSession_ = std::make_unique<TQtSession>(false);
  } catch (const std::exception& e) {
    ShowMessage(e.what());
  }
#endif
  // Other modules of the host find the profile loader through this entry. Addresses on this
  // platform may need more than the original eight digits; the value is written in full.
  char address[32];
  std::snprintf(address, sizeof address, "%08llX",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&LoadProfileEntry)));
  WritePrivateProfileString(WindowsDir() + "QUILLMONTLOG.INI", "ADDRESS", "@GMA_LOAD_PROFILE",
                            address);

  // A settings database that cannot be opened, read or written (damaged, locked by another
  // program, read-only) is named to the user with the reason; the module then runs on the
  // settings it holds, the embedded defaults at first.
  try {
    TRegistry& registry = Registry();
    if (LoadDriverState(registry, driverData_)) {
      const std::string profile = driverData_.ProfilePath.str();
      if (!profile.empty() && ExtractFilePath(profile).empty())
        driverData_.ProfilePath.assign(HostDir() + "Profiles" + PathDelim + profile);
      return;
    }
    ResetDriverData(driverData_);
    SaveDriverState(registry, driverData_);
  } catch (const std::exception& e) {
    ShowMessage(std::string(e.what()) + "\rThe stored settings are not used.");
  }
}

void Module::SetPluginData(const uint8_t* data, int32_t size) {
  if (!data || size < 0 || size > kDriverDataSize) return;
  const TDriverData saved = driverData_;
  std::memcpy(&driverData_, data, static_cast<std::size_t>(size));
  TDriverData expected;
  ResetDriverData(expected);
  // The model is compared byte for byte, length byte included: a block written for another
  // device never replaces the driver state.
  if (std::memcmp(&driverData_.Model, &expected.Model, 1 + expected.Model.len) != 0)
    driverData_ = saved;
}

int32_t Module::GetPluginData(uint8_t* destination) const {
  if (destination) std::memcpy(destination, &driverData_, sizeof driverData_);
  return kDriverDataSize;
}

void Module::SetDatatype(int32_t item, std::string_view text) {
  TDriverData& d = driverData_;
  switch (item) {
    case kItemProfilePath:
      d.ProfilePath.assign(text);
      break;
    case kItemOutputFile:
      d.OutputFile.assign(text);
      break;
    case kItemPrinterIndex:
      d.PrinterIndex = ParseInteger(text);
      break;
    case kItemXResolution:
      d.XResolution = ParseInteger(text);
      break;
    case kItemYResolution:
      d.YResolution = ParseInteger(text);
      break;
    case kItemMediaWidth:
      d.MediaWidth = static_cast<float>(std::nearbyint(ParseReal(text)));
      break;
    case kItemMediaLength:
      d.MediaLength = static_cast<float>(std::nearbyint(ParseReal(text)));
      break;
    case kItemIntent:
      SelectIntent(ParseInteger(text));
      break;
    case kItemHostWindow:
      SetParameter(kParameterOwnerWindow, ParseInteger(text), 0);
      break;
    default:
      break;  // the other items are ignored
  }
}

std::string Module::GetDatatype(int32_t item) const {
  const TDriverData& d = driverData_;
  switch (item) {
    case kItemProfilePath:
      return d.ProfilePath.str();
    case kItemOutputFile:
      return d.OutputFile.str();
    case kItemPrinterIndex:
      return std::to_string(d.PrinterIndex);
    case kItemXResolution:
      return std::to_string(d.XResolution);
    case kItemYResolution:
      return std::to_string(d.YResolution);
    case kItemMediaWidth:
      return FormatReal(d.MediaWidth);
    case kItemMediaLength:
      return FormatReal(d.MediaLength);
    default:
      return std::string();
  }
}

void Module::RefreshJobSettings() {
  TJobSettings& j = jobSettings_;
  const TDriverData& d = driverData_;
  j.JobDone = 0;
  j.StartTicks = TickCount();
  j.PageNumber = 0;
  j.BytesSent = 0;
  j.CurrentRow = 0;
  j.StatusText.assign(kInitialStatusText);
  j.XResolution = d.XResolution;
  j.YResolution = d.YResolution;
  // Resolutions come from the host; the page size wraps like the original's 32-bit product.
  j.PageWidth = static_cast<int32_t>(int64_t{d.XResolution} * 210);
  j.PageHeight = static_cast<int32_t>(int64_t{d.YResolution} * 297);
  j.ImageWidth = j.ImageHeight = j.RowWidth = j.ProgressRows = j.Reserved = 0;
  j.FixedFlagOne = 1;
  j.FixedFlagZero = 0;
  j.InkSet = d.InkSet;
  j.ChannelCount = (d.InkSet == 1 || d.InkSet == 3) ? 6 : 4;
  j.ColourMode = kColourModeRgb;
  j.DotStyle = d.DotStyle;
  j.DotLevels = 4;
  j.DotSizeMode = (d.DotStyle >= 3 && d.DotStyle <= 5) ? 2 : 1;
}

void Module::SetParameter(int32_t code, int32_t value1, int32_t value2) {
  if (code == kParameterProofMediaSize) {
    proofMediaWidth_ = value1;
    proofMediaLength_ = value2;
  } else if (code == kParameterOwnerWindow) {
    ownerWindow_ = value1;
    // The host's window becomes the transient parent of the module's windows where the
    // desktop allows it.
    Application().SetHostWindow(static_cast<uint32_t>(value1));
  }
}

// ---- Profiles: the exports' profile work and the host's choose modes

void Module::LoadCurrentProfile() {
  profileInfo_.LoadProfile(driverData_.ProfilePath.str(), false, 0.0);
  gamutTransform_.CurrentGma = driverData_.Gma;
  gamutTransform_.ActivateGma();
}

TBitmap Module::ProfileGamutPlot(const std::string& path, int width, int height) {
  profileInfo_.LoadProfile(path, false, 0.0);
  TBitmap plot = RenderGamutPlot(gamutBoundary_, conversions_, width, height);
  profileInfo_.UnloadProfile();
  return plot;
}

int Module::ShowModuleWindow(TForm& form, std::function<void(TWindowScript&)> addVerbs) {
  // Steps handed over from the command line are played on the window without a display.
  if (HasPendingScript()) return PlayPendingScript(form, std::move(addVerbs));
  return form.ShowModal();
}

void Module::FreeProfile() {
  profileInfo_.UnloadProfile();
}

void Module::FinalizePlugin() {
  FinalizePrintJob();
  profileInfo_.UnloadProfile();
  // The windows' toolkit closes with the plug-in, while the host is still running.
  qtSession_.reset();
}

void Module::SelectIntent(int32_t intent) {
  // The intent's record comes from the current profile, which must be the one loaded.
  profileInfo_.LoadProfile(driverData_.ProfilePath.str(), false, 0.0);
  gamutTransform_.SelectGmaForIntent(driverData_.Gma, intent);
}

int32_t Module::ChooseBestProfile() {
  TProfileSettings s = ProfileSettingsOf(driverData_);
  const std::string best = profileInfo_.FindBestProfile(profileInfo_.MatchTarget(s), s.UcrSettings);
  if (best.empty()) return 0;
  profileInfo_.MakeProfileCurrent(s, best);
  StoreProfileSettings(s, driverData_);
  return 1;
}

int32_t Module::SaveGmaToProfile() {
  profileInfo_.SaveDriverGma(driverData_.ProfilePath.str(), driverData_.Gma);
  return 1;
}

void Module::InsertSpotColor(int32_t R, int32_t G, int32_t B, int32_t ink1, int32_t ink2,
                             int32_t ink3, int32_t radius) {
  if (!ulut_.HasTables() || radius < 0) return;
  const std::string path = driverData_.ProfilePath.str();
  profileInfo_.LoadProfile(path, true, 0.0);
  const uint8_t disabled = driverData_.Gma.Disabled;
  // The spot colour's inks are those of its own colour, without the job's mapping.
  driverData_.Gma.Disabled = 1;
  gamutTransform_.CurrentGma = driverData_.Gma;
  gamutTransform_.ActivateGma();
  const auto lo = [radius](int32_t c) { return std::max(0, c - radius); };
  const auto hi = [radius](int32_t c) { return std::min(255, c + radius); };
  for (int32_t r = lo(R); r <= hi(R); ++r)
    for (int32_t g = lo(G); g <= hi(G); ++g)
      for (int32_t b = lo(B); b <= hi(B); ++b)
        ulut_.WriteNodeInks((r + 2) / 4, (g + 2) / 4, (b + 2) / 4, false, ink1, ink2, ink3);
  driverData_.Gma.Disabled = disabled;
  gamutTransform_.CurrentGma = driverData_.Gma;
  gamutTransform_.ActivateGma();
  profileInfo_.LoadProfile(path, false, 0.0);
}

// ---- The print job: each step runs on the current job; without one it fails.

TJobContext Module::JobContext() {
  return TJobContext{.Settings = jobSettings_,
                     .DriverData = driverData_,
                     .Screens = screening_,
                     .Tables = ulut_,
                     .Curves = inkCurves_,
                     .Profiles = profileInfo_,
                     .NodeInks = nodeInks_,
                     .EngineClasses = engineClasses_,
                     .Paths = Paths(),
                     .ShowMessage = ShowMessage,
                     .DebugPrintMode = DebugPrintMode,
                     .DisableGma = DisableGma,
                     .UseDefaultProfile = UseDefaultProfile,
                     .RowThreads = JobThreadCount(Registry())};
}

uint8_t Module::PreparePrintJob(int32_t imageWidth, int32_t imageHeight, int32_t rowWidth,
                                std::string_view name, int32_t colourMode, int32_t progressRows) {
  // Sizes that would make the buffers meaningless fail the job before anything is touched.
  if (imageWidth <= 0 || imageHeight <= 0 || rowWidth < 0) return 1;
  try {
    RefreshJobSettings();
  } catch (...) {
  }
  FinalizePrintJob();
  try {
    job_ = std::make_unique<TPrintJob>(JobContext(), imageWidth, imageHeight, rowWidth, name,
                                       colourMode, progressRows);
  } catch (const std::exception& e) {
    // The host only learns that the job failed; the user gets the reason.
    ShowMessage(e.what());
    return 1;
  } catch (...) {
    return 1;
  }
  return 0;
}

int32_t Module::OpenPrinter() {
  return job_ ? job_->OpenPrinter() : 1;
}

uint8_t Module::StartDoc(std::string_view name) {
  return job_ ? job_->StartDoc(name) : 1;
}

int32_t Module::StartPage(int32_t page) {
  return job_ ? job_->StartPage(page) : 0;
}

uint8_t Module::PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                         int32_t length, const uint8_t* r4) {
  if (DebugPrintMode == kDebugPrintReturnAtOnce) return 0;
  return job_ ? job_->PrintRow(r1, r2, r3, index, length, r4) : 1;
}

uint8_t Module::PrintInkRow(const uint8_t* first, const uint8_t* second, int32_t length,
                            int32_t index) {
  if (DebugPrintMode == kDebugPrintReturnAtOnce) return 0;
  return job_ ? job_->PrintInkRow(first, second, length, index) : 1;
}

int32_t Module::PrintVector(int32_t command, double x, double y) {
  return job_ ? job_->PrintVector(command, x, y) : 0;
}

int32_t Module::EndPage() {
  return job_ ? job_->EndPage() : 0;
}

int32_t Module::StartCut() {
  return job_ ? job_->StartCut() : 0;
}

int32_t Module::EndCut() {
  return job_ ? job_->EndCut() : 0;
}

int32_t Module::EndDoc() {
  return job_ ? job_->EndDoc() : 1;
}

int32_t Module::ClosePrinter() {
  if (job_) return job_->ClosePrinter();
  MarkJobClosed(jobSettings_);
  return 1;
}

void Module::FinalizePrintJob() {
  job_.reset();
}

}  // namespace zezivo
