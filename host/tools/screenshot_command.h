#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zezivo {
class TForm;
}

namespace zezivo::host {

// A window that `zezivo screenshot` can draw: its name on the command line and a function
// that makes it in a representative state (for the status window: in the middle of a job,
// with its preview).
struct TScreenshotWindow {
  std::string Name;
  std::string Description;
  std::function<std::unique_ptr<TForm>()> Make;
};

// The windows known to the command, in the order `zezivo screenshot --list` prints them.
const std::vector<TScreenshotWindow>& ScreenshotWindows();

// zezivo screenshot WINDOW -o FILE.png | --list: draws the window through Qt offscreen and
// writes it as a PNG picture (the form's client size, plus its menu bar when it has one).
int ScreenshotCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
