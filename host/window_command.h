// The module's windows opened from the command line: through Choose_Plugin_Data, with the
// steps a person gave played on the window without a display.
#pragma once

#include <cstdint>
#include <string>

#include "host/module_loader.h"
#include "platform/ui/window_script.h"
#include "plugin/host_contract.h"

namespace zezivo::host {

// The module's exports that drive its windows from the command line.
struct TWindowApi {
  explicit TWindowApi(const TModule& m);
  TSetWindowScriptFn* SetWindowScript;
  TWindowScriptReportFn* WindowScriptReport;
  // The report of the steps last played, as the module wrote it (one JSON object).
  std::string Report() const;
};

// Opens the window of `mode` with the steps played on it; reportJson receives the module's
// report. Returns Choose_Plugin_Data's result. Throws ZWindowStepError when a step could not
// be played (the report says which and why).
int32_t RunModuleWindow(const TModule& module, int32_t mode, const TWindowSteps& steps,
                        std::string& reportJson);

// The text of a string member of a flat JSON object (the module's report); empty when the
// key is missing or its value is no string.
std::string JsonStringMember(const std::string& json, const std::string& key);

}  // namespace zezivo::host
