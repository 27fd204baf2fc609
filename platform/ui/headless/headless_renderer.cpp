/*
 * Plays the part of a screen and a person for the forms and dialogs. RunModal paints first, then
 * ends the form with nextModal_, the first matching entry of scripts_, or a plain cancel. Dialogs
 * take the front of their own typed queue, then a word from wordAnswers_, and otherwise fall back
 * to a default or to no answer. ProcessMessages runs one posted action, paints and refreshes the
 * console line. The shown_ and unpainted_ lists hold plain pointers, so HideForm and Destroyed
 * must remove a form before it is gone.
 */
#include "platform/ui/headless/headless_renderer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/core/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"

namespace zezivo {

namespace {

bool SameName(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts matter because std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

void PaintBoxes(TControl& control) {
  for (TControl* child : control.Controls()) {
    if (child->Kind() == TKind::PaintBox) {
      auto* box = static_cast<TPaintBox*>(child);
      if (box->NeedsPaint() && box->Showing()) box->Paint();
    }
    PaintBoxes(*child);
  }
}

// An item is tested before its submenu, and the submenu before the next item, so the first of
// several equal names wins.
TMenuItem* FindItem(TMenuItem& parent, const std::string& name) {
  for (TMenuItem* item : parent.Items()) {
    if (SameName(item->Name(), name)) return item;
    if (TMenuItem* found = FindItem(*item, name)) return found;
  }
  return nullptr;
}

// The button a box without a person gives: its default one. Nobody can ever fix what a
// Retry is asked for, so repeating it would hold the run for ever: Abort (or Cancel) instead.
TModalResult UnattendedResult(const TMessageRequest& request) {
  // A DefaultButton of 0 leaves the choice to DefaultButtonOf. With Abort, Retry and Ignore on
  // offer and Retry as the default, the result is mrAbort; with Retry and Cancel it is mrCancel;
  // with Retry alone it stays the result of Retry.
  const TMsgDlgButtons button =
      request.DefaultButton ? request.DefaultButton : DefaultButtonOf(request.Buttons);
  if (button == mbRetry) {
    if (request.Buttons & mbAbort) return mrAbort;
    if (request.Buttons & mbCancel) return mrCancel;
  }
  return ButtonResult(button);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ButtonWord(TMsgDlgButtons b) {
  switch (b) {
    case mbYes:
      return "yes";
    case mbNo:
      return "no";
    case mbOK:
      return "ok";
    case mbCancel:
      return "cancel";
    case mbAbort:
      return "abort";
    case mbRetry:
      return "retry";
    case mbIgnore:
      return "ignore";
    case mbAll:
      return "all";
    default:
      return "";
  }
}

std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// "#RRGGBB" or "R,G,B" (each 0..255).
std::optional<TColor> ParseColorWords(const std::string& word) {
  // The final %c catches anything after the third number: "1,2,3" converts three fields and
  // passes, "1,2,3x" converts four and is refused. "#FF8000" gives 255, 128, 0, and "1,2,256"
  // fails the range test.
  unsigned r = 0, g = 0, b = 0;
  char tail = 0;
  if (word.size() == 7 && word[0] == '#' &&
      std::sscanf(word.c_str() + 1, "%2x%2x%2x%c", &r, &g, &b, &tail) == 3)
    return ColorFromRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  if (std::sscanf(word.c_str(), "%u,%u,%u%c", &r, &g, &b, &tail) == 3 && r < 256 && g < 256 &&
      b < 256)
    return ColorFromRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  return std::nullopt;
}

}  // namespace

THeadlessRenderer::THeadlessRenderer() = default;
THeadlessRenderer::~THeadlessRenderer() = default;

// ---------------------------------------------------------------- scripting

void THeadlessRenderer::ScriptModal(std::string formName, TModalScript script) {
  scripts_.push_back({std::move(formName), std::move(script)});
}

void THeadlessRenderer::AnswerMessage(TModalResult result) {
  messageAnswers_.push_back(result);
}

void THeadlessRenderer::AnswerInput(std::optional<std::string> text) {
  inputAnswers_.push_back(std::move(text));
}

void THeadlessRenderer::AnswerFileDialog(std::optional<std::string> path) {
  fileAnswers_.push_back(std::move(path));
}

void THeadlessRenderer::AnswerColor(std::optional<TColor> color) {
  colorAnswers_.push_back(color);
}

void THeadlessRenderer::Post(std::function<void()> action) {
  posted_.push_back(std::move(action));
}

void THeadlessRenderer::AnswerPopup(std::string itemName) {
  popupAnswers_.push_back(std::move(itemName));
}

void THeadlessRenderer::AnswerInWords(std::string answer) {
  wordAnswers_.push_back(std::move(answer));
}

void THeadlessRenderer::SetConsole(std::FILE* stream) {
  // The open line is ended on the old stream first. Dropping line_ then makes UpdateConsoleLine
  // build a new one for the new stream, as a TProgressLine keeps the stream it was made with.
  if (line_) line_->Finish();
  line_.reset();
  console_ = stream;
}

void THeadlessRenderer::SetScreen(TRect screen, TRect workArea) {
  screen_ = screen;
  workArea_ = workArea;
}

// ---------------------------------------------------------------- forms

void THeadlessRenderer::PaintShownForms() {
  // Paint handlers can show, hide or destroy forms, so the loop runs over a copy and looks each
  // pointer up in shown_ before using it. A form shown during the pass waits for the next one.
  const std::vector<TForm*> forms = shown_;
  for (TForm* form : forms) {
    if (std::find(shown_.begin(), shown_.end(), form) == shown_.end()) continue;
    // A window gets its first paint when messages run after it was shown.
    if (std::find(unpainted_.begin(), unpainted_.end(), form) != unpainted_.end()) {
      // Removed before painting, so an OnPaint that processes messages itself does not start the
      // first paint again.
      std::erase(unpainted_, form);
      form->Paint();
    }
    // Looked up again because the form's own OnPaint may have hidden it.
    if (std::find(shown_.begin(), shown_.end(), form) != shown_.end()) PaintBoxes(*form);
  }
}

void THeadlessRenderer::ShowForm(TForm& form) {
  if (std::find(shown_.begin(), shown_.end(), &form) == shown_.end()) shown_.push_back(&form);
  if (form.Modal()) modalForms_.push_back(form.Name());
  if (std::find(unpainted_.begin(), unpainted_.end(), &form) == unpainted_.end())
    unpainted_.push_back(&form);
  UpdateConsoleLine();
}

void THeadlessRenderer::HideForm(TForm& form) {
  std::erase(shown_, &form);
  std::erase(unpainted_, &form);
  // Forgetting the form here lets it be cancelled without a script again the next time it is
  // shown.
  if (scriptless_ == &form) scriptless_ = nullptr;
  UpdateConsoleLine();
}

void THeadlessRenderer::RunModal(TForm& form) {
  // The modal loop paints the form before anything else happens in it.
  PaintShownForms();
  // A paint handler may already have set a result; the scripts then stay queued for a later form.
  if (form.ModalResult() != mrNone) return;
  if (nextModal_) {
    TModalScript script = std::move(nextModal_);
    // The slot is emptied before the script runs, so a modal form opened inside the script does
    // not run it again, and the script can install a new one. A moved-from std::function is not
    // guaranteed to be empty.
    nextModal_ = nullptr;
    scriptless_ = nullptr;
    script(form);
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
    return;
  }
  // The oldest fitting entry wins and the ones passed over stay. With scripts for "A" and then for
  // any form, a form "B" takes the second and leaves the first for "A".
  auto it = std::find_if(scripts_.begin(), scripts_.end(), [&](const Script& s) {
    return s.FormName.empty() || SameName(s.FormName, form.Name());
  });
  if (it != scripts_.end()) {
    TModalScript script = std::move(it->Run);
    // Erased before the run, because a script that calls ScriptModal would invalidate the
    // iterator.
    scripts_.erase(it);
    scriptless_ = nullptr;
    script(form);
    if (form.ModalResult() == mrNone) form.SetModalResult(mrCancel);
    return;
  }
  // Without a script the form is cancelled; a form that refuses that twice would hold a
  // run without a display for ever.
  if (scriptless_ == &form)
    throw ZError("The modal window \"" + form.Name() + "\" does not close and has no script");
  // The first round without a script ends here. If the form refuses to close, its modal loop calls
  // RunModal again, the test above finds the same form, and the exception leaves through
  // ShowModal, which hides the form.
  scriptless_ = &form;
  form.SetModalResult(mrCancel);
}

void THeadlessRenderer::Changed(TComponent&, TChange) {}

void THeadlessRenderer::Destroyed(TComponent& component) {
  // The pointer is only compared with the stored ones, not followed, so a component that is in no
  // list changes nothing.
  std::erase(shown_, reinterpret_cast<TForm*>(&component));
  std::erase(unpainted_, reinterpret_cast<TForm*>(&component));
  if (scriptless_ == reinterpret_cast<TForm*>(&component)) scriptless_ = nullptr;
}

void THeadlessRenderer::Popup(TPopupMenu& menu, int, int) {
  if (popupAnswers_.empty()) return;
  const std::string name = popupAnswers_.front();
  // The answer is used up even when no item has that name, and before the click, so a menu opened
  // by the click takes the next one.
  popupAnswers_.pop_front();
  if (TMenuItem* item = FindItem(menu.Items(), name)) item->UserClick();
}

void THeadlessRenderer::ProcessMessages() {
  ++processed_;
  if (!posted_.empty()) {
    // Moved out and removed before it runs, since the action may call Post or ProcessMessages
    // itself; a nested call then takes the next action.
    std::function<void()> action = std::move(posted_.front());
    posted_.pop_front();
    action();
  }
  PaintShownForms();
  UpdateConsoleLine();
}

void THeadlessRenderer::UpdateConsoleLine() {
  if (!console_) return;
  std::string text;
  // Searched from the most recently added form back, so the newest one with a non-empty
  // ConsoleLine is displayed.
  for (auto it = shown_.rbegin(); it != shown_.rend() && text.empty(); ++it)
    text = (*it)->ConsoleLine();
  if (text.empty()) {
    if (line_) line_->Finish();
    return;
  }
  // The process's own console follows its kind (and QUILLMONT_PROGRESS); a console a test
  // or host hands over is rewritten in place.
  if (!line_)
    line_ = std::make_unique<TProgressLine>(
        console_, console_ == stderr ? ConsoleProgressStyle() : TProgressStyle::InPlace);
  line_->Update(text);
}

// ---------------------------------------------------------------- dialogs

TModalResult THeadlessRenderer::MessageBox(const TMessageRequest& request) {
  TShownMessage shown;
  shown.Request = request;
  std::optional<TModalResult> worded;
  // A word is taken only when no typed answer waits. One that fits no button is used up too: it is
  // noted in misfits_ and the message gets its unattended result with Answered left false.
  if (messageAnswers_.empty() && !wordAnswers_.empty()) {
    const std::string word = Lower(wordAnswers_.front());
    wordAnswers_.pop_front();
    for (TMsgDlgButtons b : ButtonsOf(request.Buttons))
      if (ButtonWord(b) == word) worded = ButtonResult(b);
    if (!worded) {
      std::string offered;
      for (TMsgDlgButtons b : ButtonsOf(request.Buttons))
        offered += (offered.empty() ? "" : ", ") + ButtonWord(b);
      misfits_.push_back("the answer '" + word + "' fits no button of the message \"" +
                         OneLine(request.Text) + "\" (it offers " + offered + ")");
    }
  }
  if (!messageAnswers_.empty()) {
    shown.Result = messageAnswers_.front();
    shown.Answered = true;
    messageAnswers_.pop_front();
  } else if (worded) {
    shown.Result = *worded;
    shown.Answered = true;
  } else {
    shown.Result = UnattendedResult(request);
    if (console_) {
      // Ends the progress line first, so the message does not start in the middle of it.
      if (line_) line_->Finish();
      std::string text = request.Text;
      for (char& c : text)
        if (c == '\r') c = '\n';
      std::fprintf(console_, "%s\n", text.c_str());
      std::fflush(console_);
    }
  }
  messages_.push_back(shown);
  return shown.Result;
}

std::optional<std::string> THeadlessRenderer::InputBox(const TInputRequest& request) {
  std::optional<std::string> answer;
  // A queued nullopt is a real answer, a cancel, and uses up its place. Only an empty queue lets
  // the words have their turn.
  if (!inputAnswers_.empty()) {
    answer = std::move(inputAnswers_.front());
    inputAnswers_.pop_front();
  } else if (!wordAnswers_.empty()) {
    if (Lower(wordAnswers_.front()) != "cancel") answer = wordAnswers_.front();
    wordAnswers_.pop_front();
  }
  inputs_.push_back({request, answer});
  return answer;
}

std::optional<std::string> THeadlessRenderer::FileDialog(const TFileDialogRequest& request) {
  std::optional<std::string> answer;
  if (!fileAnswers_.empty()) {
    answer = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
  } else if (!wordAnswers_.empty()) {
    // The case is ignored only for the word "cancel"; a path is returned exactly as given.
    if (Lower(wordAnswers_.front()) != "cancel") answer = wordAnswers_.front();
    wordAnswers_.pop_front();
  }
  fileDialogs_.push_back({request, answer});
  return answer;
}

std::optional<TColor> THeadlessRenderer::ColorDialog(TColor) {
  std::optional<TColor> answer;
  if (!colorAnswers_.empty()) {
    answer = colorAnswers_.front();
    colorAnswers_.pop_front();
  } else if (!wordAnswers_.empty()) {
    const std::string word = wordAnswers_.front();
    wordAnswers_.pop_front();
    if (Lower(word) != "cancel") {
      // A word that is no colour returns nullopt, the same as a cancel, and only misfits_ tells
      // the two apart.
      answer = ParseColorWords(word);
      if (!answer) misfits_.push_back("the answer '" + word + "' is no colour (#RRGGBB or R,G,B)");
    }
  }
  return answer;
}

// ---------------------------------------------------------------- desktop

void THeadlessRenderer::SetClipboardText(const std::string& text) {
  clipText_ = text;
  // The clipboard holds either text or a picture, so setting one drops the other.
  clipBitmap_.reset();
}

std::optional<std::string> THeadlessRenderer::ClipboardText() {
  return clipText_;
}

void THeadlessRenderer::SetClipboardBitmap(const TBitmap& picture) {
  clipBitmap_ = picture;
  clipText_.reset();
}

std::optional<TBitmap> THeadlessRenderer::ClipboardBitmap() {
  return clipBitmap_;
}

void THeadlessRenderer::ClearClipboard() {
  clipText_.reset();
  clipBitmap_.reset();
}

void THeadlessRenderer::Beep() {
  ++beeps_;
}

void THeadlessRenderer::CursorChanged(TCursor cursor) {
  cursor_ = cursor;
}

void THeadlessRenderer::SetHostWindowsEnabled(bool enabled) {
  hostEnabled_ = enabled;
}

// ---------------------------------------------------------------- session

THeadlessSession::THeadlessSession() {
  auto renderer = std::make_unique<THeadlessRenderer>();
  renderer->SetConsole(nullptr);
  // The plain pointer is taken before the move below, which leaves the local unique_ptr empty.
  renderer_ = renderer.get();
  previous_ = Application().InstallRenderer(std::move(renderer));
  Application().SetClock([this] { return clock_.Now(); });
}

THeadlessSession::~THeadlessSession() {
  // The clock function captures this session, so it must be gone before clock_ is destroyed.
  Application().SetClock({});
  Application().InstallRenderer(std::move(previous_));
}

}  // namespace zezivo
