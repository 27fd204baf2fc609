#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zezivo::host {

// zezivo cups-setup --queue NAME --device URI [--ppd FILE] [--settings DIR] [--profiles DIR]
//                   [--filter-dir DIR]
// zezivo cups-setup --remove NAME
//
// Adds a CUPS queue for the RI2-130 to the scheduler the user talks to (CUPS_SERVER is
// honoured): installs the filter rastertozezivo into that scheduler's filter folder
// (--filter-dir, else $CUPS_SERVERBIN/filter, else the system's), makes the queue's settings
// folder (default /var/lib/zezivo/queues/NAME, given to the user lp that runs filters), and
// hands lpadmin the queue's PPD: ours, with the profiles of the queue's profile folder and
// the queue's files named in it. --remove deletes the queue and keeps its settings folder.
int CupsSetupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int CupsSetupCommand(const std::vector<std::string>& args);  // on std::cout and std::cerr

}  // namespace zezivo::host
