// The renderer without a display: tests script it, the command-line host uses it as is.
//
// - A modal form runs the script a test installed for it (matched by the form's name, or
//   the next script for any form); the script clicks, types, and ends the form by setting
//   ModalResult. Without a script, or when the script leaves the form open, ShowModal ends
//   with mrCancel; a form that refuses to close twice without a script throws ZError.
// - Message boxes, input boxes, file and colour dialogs take their answers from queues and
//   are recorded. A message box without an answer gives its default button (Abort or Cancel
//   where the default is Retry: nobody is there to fix the cause) and prints its text on
//   stderr; the other dialogs without an answer are cancelled.
// - ProcessMessages runs one posted action (so a test can press "Pause" in the middle of a
//   long loop), paints what needs painting (a form's first paint comes at the first
//   message processing after it was shown, or when its modal loop starts), and with a console
//   prints the ConsoleLine of the shown forms as one updating line. The application then fires due
//   timers.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/progress_line.h"

namespace zezivo {

using TModalScript = std::function<void(TForm& form)>;

struct TShownMessage {
  TMessageRequest Request;
  TModalResult Result = mrNone;
  bool Answered = false;  // false: the default button was taken
};

struct TShownInput {
  TInputRequest Request;
  std::optional<std::string> Result;
};

struct TShownFileDialog {
  TFileDialogRequest Request;
  std::optional<std::string> Result;
};

class THeadlessRenderer : public TRenderer {
 public:
  THeadlessRenderer();
  ~THeadlessRenderer() override;

  // --- scripting
  // The script for the next modal form named formName (letter case ignored); an empty name
  // matches any form. Scripts are used once, in the order installed.
  void ScriptModal(std::string formName, TModalScript script);
  // The script for whichever modal form opens next, before the queued ones; one at a time
  // (a new one replaces it), gone once used or cleared.
  void ScriptNextModal(TModalScript script) { nextModal_ = std::move(script); }
  void ClearNextModal() { nextModal_ = nullptr; }
  void AnswerMessage(TModalResult result);
  // An input box answer; nullopt cancels the box.
  void AnswerInput(std::optional<std::string> text);
  void AnswerFileDialog(std::optional<std::string> path);
  void AnswerColor(std::optional<TColor> color);
  // An action for a later ProcessMessages call (one per call, in order).
  void Post(std::function<void()> action);
  // The item a pop-up menu chooses next time it drops down (nullptr: none).
  void AnswerPopup(std::string itemName);
  // An answer in words for whichever dialog opens next, as a person gives it on the command
  // line: a message box takes the name of one of its buttons ("yes", "no", "ok", "cancel",
  // "abort", "retry", "ignore", "all"), an input box the text ("cancel" cancels it), a file
  // dialog the path ("cancel" cancels it), a colour dialog "#RRGGBB" or "R,G,B" ("cancel"
  // cancels it). The typed answers above go first. An answer that does not fit the dialog it
  // reaches leaves the dialog at its default and is kept in AnswerMisfits.
  void AnswerInWords(std::string answer);
  size_t PendingWordAnswers() const { return wordAnswers_.size(); }
  const std::vector<std::string>& AnswerMisfits() const { return misfits_; }

  // --- what was shown
  const std::vector<TShownMessage>& Messages() const { return messages_; }
  const std::vector<TShownInput>& Inputs() const { return inputs_; }
  const std::vector<TShownFileDialog>& FileDialogs() const { return fileDialogs_; }
  // Names of the forms shown modally, in order.
  const std::vector<std::string>& ModalForms() const { return modalForms_; }
  int BeepCount() const { return beeps_; }
  TCursor Cursor() const { return cursor_; }
  bool HostWindowsEnabled() const { return hostEnabled_; }
  int ProcessMessagesCount() const { return processed_; }
  size_t PendingActions() const { return posted_.size(); }
  size_t PendingMessageAnswers() const { return messageAnswers_.size(); }

  // --- console (the command-line host): message texts and console lines go to a stream
  // (stderr by default); nullptr keeps them quiet.
  void SetConsole(std::FILE* stream);
  void SetScreen(TRect screen, TRect workArea);

  // --- TRenderer
  void ShowForm(TForm& form) override;
  void HideForm(TForm& form) override;
  void RunModal(TForm& form) override;
  void Changed(TComponent& component, TChange what) override;
  void Destroyed(TComponent& component) override;
  void Popup(TPopupMenu& menu, int x, int y) override;
  void ProcessMessages() override;
  TModalResult MessageBox(const TMessageRequest& request) override;
  std::optional<std::string> InputBox(const TInputRequest& request) override;
  std::optional<std::string> FileDialog(const TFileDialogRequest& request) override;
  std::optional<TColor> ColorDialog(TColor initial) override;
  void SetClipboardText(const std::string& text) override;
  std::optional<std::string> ClipboardText() override;
  void SetClipboardBitmap(const TBitmap& picture) override;
  std::optional<TBitmap> ClipboardBitmap() override;
  void ClearClipboard() override;
  void Beep() override;
  void CursorChanged(TCursor cursor) override;
  void SetHostWindowsEnabled(bool enabled) override;
  TRect ScreenRect() override { return screen_; }
  TRect WorkArea() override { return workArea_; }

 private:
  void PaintShownForms();
  void UpdateConsoleLine();

  struct Script {
    std::string FormName;
    TModalScript Run;
  };
  std::deque<Script> scripts_;
  TModalScript nextModal_;
  std::deque<TModalResult> messageAnswers_;
  std::deque<std::optional<std::string>> inputAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::deque<std::optional<TColor>> colorAnswers_;
  std::deque<std::function<void()>> posted_;
  std::deque<std::string> popupAnswers_;
  std::deque<std::string> wordAnswers_;
  std::vector<std::string> misfits_;
  std::vector<TShownMessage> messages_;
  std::vector<TShownInput> inputs_;
  std::vector<TShownFileDialog> fileDialogs_;
  std::vector<std::string> modalForms_;
  std::vector<TForm*> shown_;
  std::vector<TForm*> unpainted_;  // shown, first paint still to come
  TForm* scriptless_ = nullptr;    // the modal form last cancelled without a script
  std::optional<std::string> clipText_;
  std::optional<TBitmap> clipBitmap_;
  int beeps_ = 0;
  int processed_ = 0;
  TCursor cursor_ = crDefault;
  bool hostEnabled_ = true;
  std::FILE* console_ = stderr;
  std::unique_ptr<TProgressLine> line_;
  TRect screen_ = Rect(0, 0, 1920, 1080);
  TRect workArea_ = Rect(0, 0, 1920, 1040);
};

// A test clock: starts at a fixed tick and moves only when told.
class TTestClock {
 public:
  explicit TTestClock(uint32_t start = 1000) : now_(start) {}
  uint32_t Now() const { return now_; }
  void Advance(uint32_t ms) { now_ += ms; }

 private:
  uint32_t now_;
};

// Installs a fresh headless renderer (quiet console) and a test clock for its lifetime and
// puts the previous renderer and the real clock back afterwards; a test fixture holds one.
class THeadlessSession {
 public:
  THeadlessSession();
  ~THeadlessSession();
  THeadlessSession(const THeadlessSession&) = delete;
  THeadlessSession& operator=(const THeadlessSession&) = delete;

  THeadlessRenderer& Renderer() { return *renderer_; }
  TTestClock& Clock() { return clock_; }

 private:
  THeadlessRenderer* renderer_;
  std::unique_ptr<TRenderer> previous_;
  TTestClock clock_;
};

}  // namespace zezivo
