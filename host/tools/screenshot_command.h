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
  std::string File;  // the picture's file name in the README's docs/ folder
};

// The windows known to the command, in the order `zezivo screenshot --list` prints them.
const std::vector<TScreenshotWindow>& ScreenshotWindows();

// zezivo screenshot WINDOW -o FILE.png | --all DIR | --check [WINDOW] | --list
//
// Draws the window through Qt offscreen and writes it as a PNG picture (the form's client
// size, plus its menu bar when it has one). Every window is listed, and each page of a
// window with pages is a window of its own (the request wizard's six pages). --all writes
// every picture into DIR under its README file name (the README's pictures are made with
// `zezivo screenshot --all docs`) and prints the paths. --check runs the layout check on the
// window, or on every window, and prints its faults; exit 1 when there is one.
int ScreenshotCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
