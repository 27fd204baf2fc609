#include "host/settings_command.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/plugin_api.h"
#include "host/window_command.h"
#include "platform/core/json.h"
#include "platform/ui/window_script.h"

namespace zezivo::host {

namespace {

std::string Number(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}

std::string Number(int64_t v) {
  return std::to_string(v);
}

// Builds a JSON object member by member.
class TJsonObject {
 public:
  TJsonObject& Add(const char* key, const std::string& json) {
    text_ += (text_.size() > 1 ? ", " : "") + JsonText(key) + ": " + json;
    return *this;
  }
  TJsonObject& Text(const char* key, const std::string& s) { return Add(key, JsonText(s)); }
  TJsonObject& Int(const char* key, int64_t v) { return Add(key, Number(v)); }
  TJsonObject& Real(const char* key, double v) { return Add(key, Number(v)); }
  std::string str() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

std::string GmaJson(const TGmaRecord& g) {
  std::string anchors = "[";
  for (int i = 0; i < kGmaAnchorCount; ++i) {
    const THueAnchor& a = g.Anchors[i];
    std::string params = "[";
    for (int p = 0; p < kHueParamCount; ++p) params += (p ? ", " : "") + Number(a.HueParams[p]);
    anchors += (i ? ", " : "") + TJsonObject()
                                     .Real("hue", a.hue)
                                     .Int("colour", a.colour)
                                     .Text("name", a.name.str())
                                     .Add("HueParams", params + "]")
                                     .str();
  }
  return TJsonObject()
      .Text("Desc", g.Desc.str())
      .Int("RenderingIntent", g.RenderingIntent)
      .Int("Method", g.Method)
      .Real("Reserved", g.Reserved)
      .Real("Clipping", g.Clipping)
      .Real("Contrast", g.Contrast)
      .Real("Saturation", g.Saturation)
      .Real("Brightness", g.Brightness)
      .Real("Gamma", g.Gamma)
      .Add("Anchors", anchors + "]")
      .Int("Disabled", g.Disabled)
      .str();
}

bool SameWord(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::string DriverDataJson(const TDriverData& d) {
  const TUcrSettings& u = d.UcrSettings;
  std::string angles = "[";
  for (int i = 0; i < 8; ++i) angles += (i ? ", " : "") + Number(d.ScreenAngles[i]);
  return TJsonObject()
      .Int("BlockSize", d.BlockSize)
      .Text("Model", d.Model.str())
      .Int("Unidirectional", d.Unidirectional)
      .Int("RollMedia", d.RollMedia)
      .Int("Wide42", d.Wide42)
      .Text("ProfilePath", d.ProfilePath.str())
      .Add("UcrSettings", TJsonObject()
                              .Real("X1", u.X1)
                              .Real("Y1", u.Y1)
                              .Real("X2", u.X2)
                              .Real("Y2", u.Y2)
                              .Int("MaxInk", u.MaxInk)
                              .Int("Mode", u.Mode)
                              .str())
      .Add("Gma", GmaJson(d.Gma))
      .Int("DitherMethod", d.DitherMethod)
      .Int("NoiseAmount", d.NoiseAmount)
      .Add("ScreenAngles", angles + "]")
      .Int("XResolution", d.XResolution)
      .Int("YResolution", d.YResolution)
      .Int("InkSet", d.InkSet)
      .Int("DotStyle", d.DotStyle)
      .Int("PassCount", d.PassCount)
      .Int("PrinterIndex", d.PrinterIndex)
      .Text("OutputFile", d.OutputFile.str())
      .Real("MediaWidth", d.MediaWidth)
      .Real("MediaLength", d.MediaLength)
      .str();
}

int SettingsCommand(const TModule& module, const std::vector<std::string>& args) {
  std::vector<std::string> rest;
  TWindowSteps steps;
  try {
    steps = ParseWindowSteps(args, {}, rest);
  } catch (const ZWindowStepError& e) {
    throw std::invalid_argument(e.what());
  }
  bool json = false;
  bool list = false;
  bool presets = false;
  for (const std::string& a : rest) {
    if (a == "--json")
      json = true;
    else if (a == "--list")
      list = true;
    else if (a == "--presets")
      presets = true;
    else
      throw std::invalid_argument("unknown option '" + a + "' for 'settings'");
  }
  // The page size tab is the page the host's mode 22 opens the dialog on.
  int32_t mode = kChooseSettings;
  for (auto it = steps.begin(); it != steps.end(); ++it)
    if (it->Verb == "tab" && SameWord(it->Value, kPageSizeTabName)) {
      mode = kChooseSettingsPageSize;
      steps.erase(it);
      break;
    }
  if (list) steps.insert(steps.begin(), {"list", ""});

  const TPluginApi api(module);
  api.Initialize_Plugin();
  std::string report;
  int32_t result = 0;
  try {
    result = RunModuleWindow(module, mode, steps, report);
  } catch (const ZWindowStepError& e) {
    std::fprintf(stderr, "zezivo: settings: %s\n", e.what());
    return 2;
  }
  if (list) {
    std::printf("%s", JsonStringMember(report, "controls").c_str());
    return 0;
  }
  if (presets) {
    // The names the preset list holds after the steps, one a line.
    for (const std::string& name : JsonStringArrayMember(report, "presets"))
      std::printf("%s\n", name.c_str());
    return 0;
  }
  // The pictures --screenshots wrote, as the report lists them.
  std::string shots = "[]";
  if (const auto at = report.find("\"screenshots\": ["); at != std::string::npos)
    shots = report.substr(at + 15, report.find(']', at) - at - 14);
  if (!json) {
    for (std::size_t at = shots.find('"'); at != std::string::npos;) {
      const std::size_t end = shots.find('"', at + 1);
      std::printf("%s\n", shots.substr(at + 1, end - at - 1).c_str());
      at = shots.find('"', end + 1);
    }
    std::printf("%s\n", result == 1 ? "OK" : "Cancel");
    return 0;
  }
  TDriverData data;
  api.Get_Plugin_Data(reinterpret_cast<uint8_t*>(&data));
  std::string flags = "null";
  if (const auto at = report.find("\"flags\": {"); at != std::string::npos) {
    const auto end = report.find('}', at);
    flags = report.substr(at + 9, end - at - 8);
  }
  std::printf("%s\n", TJsonObject()
                          .Text("result", result == 1 ? "OK" : "Cancel")
                          .Add("data", DriverDataJson(data))
                          .Add("flags", flags)
                          .Add("screenshots", shots)
                          .str()
                          .c_str());
  return 0;
}

}  // namespace zezivo::host
