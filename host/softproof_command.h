// zezivo softproof — the module's soft-proof window on a picture, as the RIP opens it: the
// picture becomes the job's preview and Choose_Plugin_Data opens the window. With a display
// a person tunes the record; without one (or with --no-gui) the steps on the command line are
// played on it. Accept stores the record in the driver state; the command prints the result
// and the record in its INI form.
#pragma once

#include <string>
#include <vector>

#include "host/module_loader.h"

namespace zezivo::host {

// The window's own steps beside the shared ones: a click on the preview and its files.
inline const std::vector<std::string> kSoftProofVerbs = {"pick", "open", "save"};

int SoftProofCommand(const TModule& module, const std::vector<std::string>& args);

}  // namespace zezivo::host
