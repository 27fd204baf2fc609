#pragma once

#include <string>
#include <vector>

#include "host/module_loader.h"

namespace zezivo::host {

// zezivo spool FILE [--queue N|NAME]: sends a printer file unchanged to a print queue (by its
// index in the system's printer list or by its name; the default queue without --queue)
// through the module's Plugin_SpoolPrintJob and its spool-file window. Exit code 0 when the file
// was sent (or the user aborted after the document had started), 1 when the document did not start.
// Bad arguments and an unknown queue name throw std::invalid_argument.
int SpoolCommand(const TModule& module, const std::vector<std::string>& args);

}  // namespace zezivo::host
