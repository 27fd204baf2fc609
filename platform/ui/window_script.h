// What a person does on a window, given on the command line and played on a form that is
// shown without a display.
//
// The commands that open windows (`zezivo settings`, `zezivo softproof`, …) take the same
// steps the same way, in the order given: --tab NAME, --click CONTROL, --set CONTROL=VALUE,
// --menu "ITEM", --answer yes|no|ok|cancel|TEXT, --screenshots DIR, and verbs of a window's
// own (a click on a picture, a drag in a graph). Controls are named as a person sees them:
// by the caption on or beside them, or by their name.
//
// The steps cross the module boundary as text (EncodeWindowSteps), because the windows of
// the plug-in are opened through its exports.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace zezivo {

class TControl;
class TForm;
class TMenuItem;
class THeadlessRenderer;

struct TWindowStep {
  std::string Verb;   // "tab", "click", "set", "menu", "answer", "screenshots", or a window's own
  std::string Value;  // as given: "OK", "spinnoise=9", "yes" …
  bool operator==(const TWindowStep&) const = default;
};
using TWindowSteps = std::vector<TWindowStep>;

// A step that cannot be played (an unknown control, tab or menu item, a value the control
// does not take); the message names what exists. Commands end with exit 2 on it.
class ZWindowStepError : public ZError {
 public:
  using ZError::ZError;
};

// Reads the common options from args in order, and "--VERB VALUE" for each of extraVerbs;
// every other argument goes to `rest`, in order, for the command's own options. An option
// without its value throws ZWindowStepError.
TWindowSteps ParseWindowSteps(const std::vector<std::string>& args,
                              const std::vector<std::string>& extraVerbs,
                              std::vector<std::string>& rest);

// One step per line, verb and value separated by a tab; tabs, line breaks and backslashes
// in values are escaped, so any value comes back as it was.
std::string EncodeWindowSteps(const TWindowSteps& steps);
TWindowSteps DecodeWindowSteps(std::string_view text);

// A caption as a person says it: without the accelerator mark '&', in lower case, without a
// closing ':' '.' or '>' and a leading '<' ("< &Back" → "back", "Next >" → "next").
std::string SpokenCaption(const std::string& caption);

// A name for a picture file: letters and digits in lower case, other runs as one '-'.
std::string PictureSlug(const std::string& text);

// What a person can fill in or click, with the name they see: (caption, control). A field is
// named by the label on its left, on its row.
std::vector<std::pair<std::string, TControl*>> NamedControls(TForm& form);

// The index of the page the control lies on in its nearest page control, -1 when on none.
int PageIndexOf(const TControl& control);

// The control a person names: by its name (letter case ignored), or by the caption they see
// on it or beside it; "Page/Caption" picks among controls of the same caption on several
// pages. Clickable controls are preferred for a click, fields for a value. nullptr if none.
TControl* FindNamedControl(TForm& form, const std::string& name, bool forClick = true);

// What --list prints: page by page, the names --click and --set take, with the control's
// own name in brackets; then the menu items --menu takes.
std::string ListNamedControls(TForm& form);

class TWindowScript {
 public:
  explicit TWindowScript(TWindowSteps steps);

  // A window's own verb: called with the form and the step's value.
  void AddVerb(std::string verb, std::function<void(TForm&, const std::string&)> play);
  // How "--screenshots DIR" draws the form (code that sees the Qt renderer passes its
  // picture function); without one the step throws ZWindowStepError.
  void SetScreenshotter(std::function<void(TForm&, const std::string& path)> shoot);

  // Plays every step on the form, which is showing headless. Answers are queued on the
  // headless renderer when their step comes, so they go to the next message, input, file or
  // colour dialog that opens after it. A step that opens another modal window (a wizard
  // from a button) hands the steps after it to that window until it closes; the rest go
  // back to the window that opened it. Throws ZWindowStepError on the first step that
  // cannot be played, and when an answer was left over or did not fit its dialog.
  void Play(TForm& form);

  // The pictures "--screenshots" wrote: DIR/<form name>.png, or one per page
  // DIR/<form name>-<page name>.png, in page order.
  const std::vector<std::string>& Screenshots() const { return screenshots_; }
  const TWindowSteps& Steps() const { return steps_; }

 private:
  void PlayOn(TForm& form, bool opened);
  void PlayStep(TForm& form, const TWindowStep& step);
  void Click(TForm& form, const std::string& value);
  void Set(TForm& form, const std::string& value);
  void Tab(TForm& form, const std::string& value);
  void Menu(TForm& form, const std::string& value);
  void Shoot(TForm& form, const std::string& dir);

  TWindowSteps steps_;
  std::vector<std::pair<std::string, std::function<void(TForm&, const std::string&)>>> verbs_;
  std::function<void(TForm&, const std::string&)> shoot_;
  std::vector<std::string> screenshots_;
  std::size_t next_ = 0;  // the step to play next, across the windows the steps open
};

// How PlayModal shows a window.
struct TPlayModalOptions {
  // Names the controls into `Controls` (ListNamedControls) instead of playing, and cancels.
  bool List = false;
  // The result the window ends with when the steps leave it open (mrNone: cancelled).
  int EndWith = 0;
  // Runs once the window has closed, while the headless renderer is still the process's
  // (what its dialogs showed, its clipboard), with what PlayModal returns.
  std::function<void(const struct TPlayedModal&)> WhileHeadless = nullptr;
};

struct TPlayedModal {
  int Result = 0;        // the window's modal result
  std::string Error;     // the step that could not be played, and why; empty when all were
  std::string Controls;  // with List
};

// Shows the form modally without a display and plays the script on it as it shows. A
// process that runs headless already keeps its renderer; otherwise a headless one stands in
// while the form is shown and the process's own comes back afterwards.
TPlayedModal PlayModal(TForm& form, TWindowScript& script, const TPlayModalOptions& options = {});

// The menu item a person names: by component name, by caption, or by "Parent/Item" captions,
// in the form's main and pop-up menus; nullptr if none.
TMenuItem* FindNamedMenuItem(TForm& form, const std::string& name);

}  // namespace zezivo
