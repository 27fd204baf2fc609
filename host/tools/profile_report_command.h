#pragma once

#include <string>
#include <vector>

namespace zezivo::host {

// zezivo profile report PROFILE [--ti3 DATA] [-o REPORT.png] [--html REPORT.html]: the profile
// report picture, and the page with its figures.
int ProfileReportCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
