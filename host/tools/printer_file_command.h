#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

// zezivo inspect FILE.prn [--png OUT.png] [--json]: verifies a printer file and reports it.
int InspectCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
