// zezivo samples and zezivo chart: the sample sheet and the colour chart of the soft proof's
// tools, made without a display and printed as the tools print them: the CIELAB-encoded sheet
// handed to the module's Plugin_Rip_BMP in CIELAB mode, so it becomes a job of the current
// settings (a printer file or a queue).
#pragma once

#include <string>
#include <vector>

#include "host/module_loader.h"

namespace zezivo::host {

// zezivo samples IMAGE --profile P [--gmw FILE.gmw] [--tile small|medium|large|MM] [--gap MM]
//   [--page letter|roll|MM] [--header PICTURE] [--mode M] (-o OUT.prn | --queue Q)
//   [--sheet OUT.png]
int SamplesCommand(const TModule& module, const std::vector<std::string>& args);

// zezivo chart --profile P (--hue DEG | --anchor NAME) [--name NAME] [--mode M]
//   [-o OUT.prn | --queue Q] [--list] [--sheet OUT.png]
int ChartCommand(const TModule& module, const std::vector<std::string>& args);

}  // namespace zezivo::host
