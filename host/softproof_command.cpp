#include "host/softproof_command.h"

#include <cstdio>
#include <string>

#include "color/gamut_transform.h"
#include "host/cli.h"
#include "host/plugin_api.h"
#include "host/window_command.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "platform/ui/window_script.h"

namespace zezivo::host {

namespace {

struct TOptions {
  std::string image, profile, output;
  bool noGui = false, json = false, list = false;
  TWindowSteps steps;
};

TOptions Parse(const std::vector<std::string>& argv) {
  TOptions o;
  std::vector<std::string> rest;
  try {
    o.steps = ParseWindowSteps(argv, kSoftProofVerbs, rest);
  } catch (const ZWindowStepError& e) {
    throw UsageError(e.what());
  }
  TArgs args("softproof", rest);
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--profile") {
      o.profile = args.Value(a);
    } else if (a == "-o") {
      o.output = args.Value(a);
    } else if (a == "--no-gui") {
      o.noGui = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--list") {
      o.list = true;
    } else if (!a.empty() && a[0] == '-') {
      args.Unknown(a);
    } else if (o.image.empty()) {
      o.image = a;
    } else {
      throw UsageError("softproof: unexpected argument '" + a + "'");
    }
  }
  if (o.image.empty()) throw UsageError("softproof needs an IMAGE");
  o.image = CheckInputFile("image", o.image, TFileKind::Image);
  if (!o.profile.empty()) o.profile = CheckInputFile("profile", o.profile, TFileKind::Profile);
  if (!o.output.empty()) o.output = CheckOutputFile("printer file", o.output);
  return o;
}

// The picture becomes the job's preview, as the RIP hands it over.
void SetPreview(const TPluginApi& api, const TPictureApi& pictures, const std::string& file) {
  TImageFileInfo info;
  TBitmap picture;
  try {
    picture = LoadImageFile(file, &info);
  } catch (const std::exception& e) {
    throw InputError("image '" + file + "': " + e.what());
  }
  if (info.colorSpace != TImageColorSpace::RGB)
    throw InputError("image '" + file + "': the soft proof shows RGB pictures only");
  const uint32_t handle =
      pictures.CreateBitmap(picture.Width(), picture.Height(), picture.BytesPerPixel() * 8,
                            picture.Bits(), static_cast<int32_t>(picture.Stride()));
  if (handle == 0) throw std::runtime_error("the module refused the picture");
  api.Set_Plugin_Preview(handle);
  pictures.FreeBitmap(handle);
}

std::string RecordText(const TGmaRecord& record) {
  TBigIniFile ini = TBigIniFile::FromText("");
  WriteGmaRecord(record, "GMA_0", ini);
  // Lines as a terminal shows them.
  std::string text;
  for (char c : ini.Text())
    if (c != '\r') text += c;
  return text;
}

}  // namespace

int SoftProofCommand(const TModule& module, const std::vector<std::string>& args) {
  const TOptions o = Parse(args);
  const TPluginApi api(module);
  const TPictureApi pictures(module);
  api.Initialize_Plugin();
  if (!o.profile.empty()) api.SetItem(kItemProfilePath, o.profile);
  // Where the thumbnail print goes ("Print"); the queue of the settings without it.
  if (!o.output.empty()) api.SetItem(kItemOutputFile, o.output);
  SetPreview(api, pictures, o.image);

  std::string report;
  int32_t result = 0;
  try {
    if (o.list) {
      RunModuleWindow(module, kChooseSoftProof, {{"list", ""}}, report);
      std::fputs(JsonStringMember(report, "controls").c_str(), stdout);
      return 0;
    }
    if (o.noGui || !o.steps.empty()) {
      result = RunModuleWindow(module, kChooseSoftProof, o.steps, report);
    } else {
      // A person at the display; without one the window closes as cancelled.
      result = api.Choose_Plugin_Data(kChooseSoftProof);
    }
  } catch (const ZWindowStepError& e) {
    throw UsageError(e.what());
  }
  if (o.json && !report.empty()) {
    std::printf("%s\n", report.c_str());
    return 0;
  }
  std::printf("result: %s\n", result == 1 ? "accepted" : "cancelled");
  std::fputs(RecordText(api.DriverData().Gma).c_str(), stdout);
  return 0;
}

}  // namespace zezivo::host
