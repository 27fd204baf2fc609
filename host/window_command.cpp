#include "host/window_command.h"

#include <vector>

#include "host/plugin_api.h"
#include "platform/core/json.h"

namespace zezivo::host {

TWindowApi::TWindowApi(const TModule& m)
    : SetWindowScript(m.Get<TSetWindowScriptFn>("Zezivo_SetWindowScript")),
      WindowScriptReport(m.Get<TWindowScriptReportFn>("Zezivo_WindowScriptReport")) {}

std::string TWindowApi::Report() const {
  const int32_t length = WindowScriptReport(nullptr, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  WindowScriptReport(buffer.data(), static_cast<int32_t>(buffer.size()));
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

int32_t RunModuleWindow(const TModule& module, int32_t mode, const TWindowSteps& steps,
                        std::string& reportJson) {
  const TPluginApi api(module);
  const TWindowApi windows(module);
  windows.SetWindowScript(EncodeWindowSteps(steps).c_str());
  const int32_t result = api.Choose_Plugin_Data(mode);
  // A mode that opened no window leaves the steps waiting; they are not for the next one.
  windows.SetWindowScript("");
  reportJson = windows.Report();
  if (const std::string error = JsonStringMember(reportJson, "error"); !error.empty())
    throw ZWindowStepError(error);
  return result;
}

std::string JsonStringMember(const std::string& json, const std::string& key) {
  const std::string quoted = JsonText(key) + ": \"";
  const std::size_t at = json.find(quoted);
  if (at == std::string::npos) return {};
  std::string out;
  for (std::size_t i = at + quoted.size(); i < json.size(); ++i) {
    const char c = json[i];
    if (c == '"') return out;
    if (c != '\\' || i + 1 >= json.size()) {
      out += c;
      continue;
    }
    const char n = json[++i];
    if (n == 'n') {
      out += '\n';
    } else if (n == 'r') {
      out += '\r';
    } else if (n == 't') {
      out += '\t';
    } else if (n == 'u' && i + 4 < json.size()) {
      out += static_cast<char>(std::stoi(json.substr(i + 1, 4), nullptr, 16));
      i += 4;
    } else {
      out += n;
    }
  }
  return {};
}

}  // namespace zezivo::host
