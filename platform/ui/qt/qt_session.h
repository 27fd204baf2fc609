// Showing the windows through Qt 6 Widgets, for code that does not include Qt itself (the
// command-line host): opening the Qt application, installing the Qt renderer, and pictures
// of forms for review.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zezivo {

class TForm;
class TRenderer;

// True when Qt can open windows here: a display (DISPLAY or WAYLAND_DISPLAY) or a platform
// named in QT_QPA_PLATFORM.
bool QtDisplayAvailable();

// Opens the Qt application of the process (when none exists yet) and installs the Qt
// renderer for its lifetime; the previous renderer is put back afterwards. With offscreen the
// windows are drawn in memory only (QT_QPA_PLATFORM=offscreen unless it is already set).
class TQtSession {
 public:
  explicit TQtSession(bool offscreen = false);
  ~TQtSession();
  TQtSession(const TQtSession&) = delete;
  TQtSession& operator=(const TQtSession&) = delete;

  // Runs the Qt event loop until no window of the toolkit is showing; the loop's exit code.
  int Run();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Draws the form through Qt without putting it on a screen and writes the picture as a PNG
// file: the form's client size (plus its menu bar, when it has one). Opens an offscreen Qt
// application when the process has none and uses the Qt renderer in use, or a temporary one.
// Throws ZSystemError when the file cannot be written.
void RenderFormToPng(TForm& form, const std::string& path);

// Checks the form's layout as Qt shows it offscreen, on every page of its page controls: a
// control's text that its width (or a wrapped label's height) cuts, a control that lies
// outside its parent (a scroll box's children may), siblings that overlap (inner windows and
// see-through paint boxes may), a control on a group box's frame line or title. One line per
// fault, "form.control: what"; none for a sound layout. Opens Qt like RenderFormToPng.
std::vector<std::string> CheckFormLayout(TForm& form);

}  // namespace zezivo
