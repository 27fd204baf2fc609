// Choose_Plugin_Data mode 11: the soft-proof window opened by the host on the job's preview,
// with the module's print callback for its thumbnail print and its command-line steps.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "gmatools/image_preview.h"
#include "gmatools/ucolorgraph.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uwindowholder.h"
#include "platform/core/json.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/ui/window_script.h"
#include "plugin/module.h"
#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo {

namespace {

// The record as the profile and `.gma` files hold it.
std::string RecordIniText(const TGmaRecord& record) {
  TBigIniFile ini = TBigIniFile::FromText("");
  WriteGmaRecord(record, "GMA_0", ini);
  return ini.Text();
}

std::string JsonArray(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& t : texts) out += (out.size() > 1 ? ", " : "") + JsonText(t);
  return out + "]";
}

// The window's own steps: a click on the preview and the files.
void AddSoftProofVerbs(TWindowScript& script, TFPREVIEWGMA& proof) {
  script.AddVerb("pick", [&proof](TForm&, const std::string& value) {
    int x = 0, y = 0;
    char tail = 0;
    if (std::sscanf(value.c_str(), "%d,%d%c", &x, &y, &tail) != 2)
      throw ZWindowStepError("--pick: '" + value + "' is not X,Y (a pixel of the preview)");
    const TRect r = proof.PreviewRect();
    if (!proof.PickAt(r.Left + x, r.Top + y))
      throw ZWindowStepError("--pick: " + value + " lies off the preview of " +
                             std::to_string(r.Right - r.Left) + " x " +
                             std::to_string(r.Bottom - r.Top) + " pixels");
  });
  auto isGmw = [](const std::string& path) {
    std::string ext = ExtractFileExt(path);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".gmw") return true;
    if (ext == ".gma") return false;
    throw ZWindowStepError("'" + path + "' is neither a .gmw nor a .gma file");
  };
  script.AddVerb("open", [&proof, isGmw](TForm&, const std::string& path) {
    try {
      if (isGmw(path))
        proof.OpenVariants(path);
      else
        proof.OpenGma(path);
    } catch (const ZWindowStepError&) {
      throw;
    } catch (const ZError& e) {
      throw ZWindowStepError("--open " + path + ": " + e.what());
    }
  });
  script.AddVerb("save", [&proof, isGmw](TForm&, const std::string& path) {
    try {
      if (isGmw(path))
        proof.SaveVariants(path);
      else
        proof.SaveGma(path);
    } catch (const ZWindowStepError&) {
      throw;
    } catch (const ZError& e) {
      throw ZWindowStepError("--save " + path + ": " + e.what());
    }
  });
}

// What the command prints at the end: the record, the picked colour, the status texts and
// the list's captions.
void ReportSoftProof(std::vector<std::pair<std::string, std::string>>& report,
                     const TFPREVIEWGMA& proof) {
  const TColor c = proof.PickedColour();
  const TColor m = proof.MappedPickedColour();
  char picked[96];
  std::snprintf(picked, sizeof picked, "{\"rgb\": [%d, %d, %d], \"shown\": [%d, %d, %d]}", RedOf(c),
                GreenOf(c), BlueOf(c), RedOf(m), GreenOf(m), BlueOf(m));
  report.emplace_back("record", JsonText(RecordIniText(proof.Current())));
  report.emplace_back("picked", picked);
  std::vector<std::string> status;
  for (int i = 0; i < static_cast<int>(proof.StatusBar1->Panels().size()); ++i)
    status.push_back(proof.StatusBar1->PanelText(i));
  report.emplace_back("status", JsonArray(status));
  std::vector<std::string> captions;
  if (const TFWINDOWHOLDER* list = proof.WindowListIfAny())
    for (const TFGMAWINDOW* w : list->Variants()) captions.push_back(w->Caption());
  report.emplace_back("list", JsonArray(captions));
}

// "--screenshots DIR" draws the soft proof page by page; its list and graph, when they were
// opened, go beside it.
std::vector<std::string> ShootSatellites(const TWindowSteps& steps, TFPREVIEWGMA& proof) {
  std::vector<std::string> written;
#ifdef ZEZIVO_HAVE_QT
  for (const TWindowStep& step : steps) {
    if (step.Verb != "screenshots") continue;
    TForm* forms[] = {proof.WindowListIfAny(), proof.ColorGraphIfAny()};
    for (TForm* f : forms) {
      if (!f) continue;
      const std::string path =
          (std::filesystem::path(step.Value) / (PictureSlug(f->Name()) + ".png")).string();
      RenderFormToPng(*f, path);
      written.push_back(path);
    }
  }
#else
  (void)steps;
  (void)proof;
#endif
  return written;
}

}  // namespace

int32_t Module::ChooseSoftProof() {
  const TDriverData& d = driverData_;
  SetParameter(kParameterProofMediaSize, static_cast<int32_t>(std::lround(d.MediaWidth * 1000.0)),
               static_cast<int32_t>(std::lround(d.MediaLength * 1000.0)));
  LoadCurrentProfile();  // without the lookup tables
  const TUcrSettings backup = driverData_.UcrSettings;
  UcrWorking = backup;
  if (!imagePreview_.HasPreview()) imagePreview_.SetTestPicture();

  TFPREVIEWGMA proof(TSoftProofContext{gamutTransform_, conversions_, imagePreview_,
                                       driverData_.ProfilePath.str(), HostDir()});
  proof.PrintCallback = [this](int32_t command, const TBitmap* picture, int32_t x, int32_t y) {
    // The callback reloads the profile, which puts the data block's record back into the
    // transform; the window's tuned record must survive a thumbnail print.
    const TGmaRecord tuned = gamutTransform_.CurrentGma;
    ChoosePluginCallback(command, picture, x, y);
    gamutTransform_.CurrentGma = tuned;
    gamutTransform_.ActivateGma();
  };
  ConnectSoftProofWindows(proof);
  if (SoftProofHooks) SoftProofHooks(proof);
  proof.RefreshHooks();
  proof.LoadRecord(driverData_.Gma);

  TModalResult result;
  if (HasPendingScript()) {
    const TWindowSteps steps = DecodeWindowSteps(pendingScript_);
    result = PlayPendingScript(proof, [&](TWindowScript& s) { AddSoftProofVerbs(s, proof); });
    ReportSoftProof(windowReport_, proof);
    windowReport_.emplace_back("window_screenshots", JsonArray(ShootSatellites(steps, proof)));
  } else {
    result = proof.ShowModal();
  }
  if (result == mrOk) {
    driverData_.Gma = gamutTransform_.CurrentGma;
    driverData_.UcrSettings = UcrWorking;
    return 1;
  }
  driverData_.UcrSettings = backup;
  gamutTransform_.CurrentGma = driverData_.Gma;
  gamutTransform_.ActivateGma();
  return 0;
}

}  // namespace zezivo
