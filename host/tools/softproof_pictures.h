// The soft proof's windows as the README shows them: the window with each page, the window
// list with three variants, and the colour graph, on a profile of four records and a
// picture with the colours of a photograph.
#pragma once

#include <vector>

#include "host/tools/screenshot_command.h"

namespace zezivo::host {

std::vector<TScreenshotWindow> SoftProofScreenshots();

}  // namespace zezivo::host
