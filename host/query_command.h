#pragma once

#include "host/module_loader.h"

namespace zezivo::host {

// zezivo query: the printer record the module reports through Query_Printer.
int QueryCommand(const TModule& module);

}  // namespace zezivo::host
