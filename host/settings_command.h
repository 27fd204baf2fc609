// `zezivo settings`: the module's settings dialog, shown through Qt on a desktop or played
// headless from the command line with the shared window steps.
#pragma once

#include <string>
#include <vector>

#include "host/module_loader.h"
#include "plugin/host_contract.h"

namespace zezivo::host {

// The driver data block as one JSON object, field by field under the names of the host
// contract (the UCR settings and the GMA record as objects of their own).
std::string DriverDataJson(const TDriverData& data);

int SettingsCommand(const TModule& module, const std::vector<std::string>& args);

}  // namespace zezivo::host
