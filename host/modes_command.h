#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

// zezivo modes: the print settings the printer and the module accept (ink sets, dot styles,
// dither methods, resolutions, pass counts, noise and the preset modes), by number and name,
// from the host contract's tables that `print` checks its options against.
int ModesCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
