#pragma once

#include <string>
#include <vector>

#include "host/module_loader.h"

namespace zezivo::host {

// zezivo profile info|find|check|preview|curves …: what the settings dialog shows of profiles,
// from the shell.
int ProfileCommand(const TModule& module, const std::vector<std::string>& args);

}  // namespace zezivo::host
