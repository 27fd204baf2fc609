// The application object and the renderer interface.
//
// A renderer shows forms to a person (or to a test): it realises a form's controls, runs
// modal loops, shows message boxes and dialogs, owns the clipboard, and lets messages run.
// The toolkit decides everything else — events, groups, modal results, timers — so every
// renderer behaves alike and windows are tested headless. A renderer maps each control
// TKind once; it learns about controls through Changed (TChange::Attached when a control is
// complete, then every property change) and Destroyed, and delivers a person's actions
// through the User… operations of the controls.
//
// The application object is the one piece of process-wide state a window toolkit needs:
// the renderer in use, the screen cursor, the running timers, the clock timers read, the
// nesting of disabled host windows and the open forms. Until a host installs another
// renderer the process uses a headless one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/ui_types.h"

namespace zezivo {

class TComponent;
class TForm;
class TPopupMenu;
class TTimer;

class TRenderer {
 public:
  virtual ~TRenderer() = default;

  // --- forms and controls
  // The form becomes visible (realise its controls on first use). Called for modeless and
  // modal forms alike, before OnShow.
  virtual void ShowForm(TForm& form) = 0;
  virtual void HideForm(TForm& form) = 0;
  // Runs a modal loop for a form that is showing; returns once form.ModalResult() is not
  // mrNone. The loop may end the form itself with form.Close() or form.SetModalResult.
  virtual void RunModal(TForm& form) = 0;
  // A property of a component changed.
  virtual void Changed(TComponent& component, TChange what) = 0;
  // The component is being deleted (only its address is still valid).
  virtual void Destroyed(TComponent& component) = 0;
  // Drops a pop-up menu down; the person may choose an item (item->UserClick()).
  virtual void Popup(TPopupMenu& menu, int x, int y) = 0;
  // Lets pending events run (the application fires due timers afterwards).
  virtual void ProcessMessages() = 0;

  // --- dialogs
  // The result of the button chosen, one of request.Buttons.
  virtual TModalResult MessageBox(const TMessageRequest& request) = 0;
  virtual std::optional<std::string> InputBox(const TInputRequest& request) = 0;
  virtual std::optional<std::string> FileDialog(const TFileDialogRequest& request) = 0;
  virtual std::optional<TColor> ColorDialog(TColor initial) = 0;

  // --- desktop
  virtual void SetClipboardText(const std::string& text) = 0;
  virtual std::optional<std::string> ClipboardText() = 0;
  virtual void SetClipboardBitmap(const TBitmap& picture) = 0;
  virtual std::optional<TBitmap> ClipboardBitmap() = 0;
  virtual void ClearClipboard() = 0;
  virtual void Beep() = 0;
  virtual void CursorChanged(TCursor cursor) = 0;
  // The host's other windows are disabled (false) or enabled again (true).
  virtual void SetHostWindowsEnabled(bool enabled) = 0;
  // The screen and the area a maximised window covers (the screen less task bars).
  virtual TRect ScreenRect() = 0;
  virtual TRect WorkArea() = 0;
  // The host named another window of its own as the owner of the module's windows.
  virtual void HostWindowChanged() {}
};

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The renderer in use; a headless one until a host installs another.
  TRenderer& Renderer();
  // Installs a renderer and returns the one it replaces (nullptr when none was made yet);
  // installing nullptr goes back to a headless one.
  std::unique_ptr<TRenderer> InstallRenderer(std::unique_ptr<TRenderer> renderer);

  // The title message boxes of type mtCustom carry.
  const std::string& Title() const { return title_; }
  void SetTitle(std::string t) { title_ = std::move(t); }

  // --- message processing and timers
  // The renderer's messages, then every timer that is due.
  void ProcessMessages();
  // Fires the timers that are due at Now(); the number fired.
  int FireDueTimers();
  // Milliseconds of the clock timers run on (the tick count unless a test sets a clock).
  uint32_t Now() const;
  void SetClock(std::function<uint32_t()> clock);
  // Milliseconds until the next timer is due (0 when one is due), nullopt without timers.
  std::optional<uint32_t> NextTimerDue() const;

  // --- screen state
  // The screen and the area a maximised window covers, from the renderer.
  TRect ScreenRect() { return Renderer().ScreenRect(); }
  TRect WorkArea() { return Renderer().WorkArea(); }
  TCursor ScreenCursor() const { return cursor_; }
  void SetScreenCursor(TCursor c);
  void DisableHostWindows();
  void EnableHostWindows();
  bool HostWindowsEnabled() const { return hostDisabled_ == 0; }
  // The host's own window that owns the module's windows (the window handle the host hands
  // over with its data; 0: none). Where the platform allows it, the windows of forms that
  // have no owner form lie above that window and go with it (an X11 window id on Linux).
  uint32_t HostWindow() const { return hostWindow_; }
  void SetHostWindow(uint32_t handle);

  // The forms that exist, in order of creation.
  const std::vector<TForm*>& Forms() const { return forms_; }

  // --- called by the toolkit itself
  void TimerStarted(TTimer& timer);
  void TimerStopped(TTimer& timer);
  void FormCreated(TForm& form);
  void FormDestroyed(TForm& form);
  // The renderer when one exists, without making the default one (for notifications).
  TRenderer* RendererIfAny() { return renderer_.get(); }

 private:
  std::unique_ptr<TRenderer> renderer_;
  std::string title_ = "Quillmont";
  std::function<uint32_t()> clock_;
  std::vector<TTimer*> timers_;
  std::vector<TForm*> forms_;
  TCursor cursor_ = crDefault;
  int hostDisabled_ = 0;
  uint32_t hostWindow_ = 0;
};

// The application object of the process.
TApplication& Application();

// Makes Application() return `application` from now on. For a library loaded on demand that
// holds its own copy of the toolkit (the Qt renderer beside the module): its forms, timers
// and renderer must be those of the code that loaded it, not a second, empty application.
void AdoptApplication(TApplication& application);

}  // namespace zezivo
