// Forms: the windows of the system.
//
// A window is a class deriving from TForm that creates its controls in its constructor:
//
//   class Tfpaths : public TForm {
//    public:
//     Tfpaths() {
//       SetCaption("System Path Editor");
//       SetBounds(0, 0, 400, 300);
//       Button1->SetCaption("OK");
//       Button1->OnClick = Handler(this, &Tfpaths::Button1Click);
//     }
//     TGroupBox* GroupBox1 = Add<TGroupBox>(this, "GroupBox1", 8, 8, 380, 120);
//     TButton* Button1 = Add<TButton>(this, "Button1", 150, 260, 75, 25);
//     void Button1Click(TComponent* Sender);
//   };
//
// The form owns every control it adds. ShowModal shows it until ModalResult becomes
// non-zero (a button with a modal result, a handler, Close); Show shows it beside the
// others. The renderer in use decides how it is shown (on a screen, or scripted in tests).
#pragma once

#include <optional>
#include <string>

#include "platform/ui/component.h"
#include "platform/ui/controls.h"
#include "platform/ui/menus.h"

namespace zezivo {

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseQueryEvent = std::function<void(TComponent* Sender, bool& CanClose)>;
using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

enum TFormPosition { poDesigned, poScreenCenter, poOwnerFormCenter };
enum TFormBorderStyle { bsSizeable, bsDialog, bsSingle, bsToolWindow, bsNone };
// fsStayOnTop keeps the window above the other windows of the desktop.
enum TFormStyle { fsNormal, fsStayOnTop };

class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner = nullptr);
  ~TForm() override;
  TKind Kind() const override { return TKind::Form; }

  // Adds a control owned by this form, with the properties and handlers of init (TInit).
  template <class T>
  T* Add(TControl* parent, std::string name, int left, int top, int width, int height,
         const TInit& init = {}) {
    return NewControl<T>(this, parent, std::move(name), left, top, width, height, init);
  }
  template <class T>
  T* AddComponent(std::string name) {
    return NewComponent<T>(this, std::move(name));
  }

  // The form that owns this one (the nearest form among its owners), nullptr for none. An
  // owned window lies above its owner and stays usable while the owner is modal (a soft
  // proof's window list beside the modal soft proof).
  TForm* OwnerForm() const;

  // --- window state. A form starts hidden.
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  // Setting a non-zero result ends ShowModal.
  void SetModalResult(TModalResult r);
  // Shows the form modally and returns its ModalResult (the host's other windows are
  // disabled meanwhile). A non-zero ModalResult ends the form once OnCloseQuery agrees and
  // OnClose does not answer caNone; otherwise the form stays and ModalResult is mrNone again.
  // A form that is already showing throws ZAssertError.
  TModalResult ShowModal();
  // Shows the form beside the others (modeless); OnShow and OnActivate run.
  void ShowForm();
  void HideForm();
  void SetVisible(bool v) override;  // Show and Hide show and hide the window
  // A modal form: ends with mrCancel once OnCloseQuery and OnClose let it (ShowModal asks
  // them for every result, however it was set). A modeless form: asks OnCloseQuery, OnClose
  // decides the action (caHide by default; caFree also only hides, the owner deletes the
  // form), and hides the form. True when it closed or, for a modal form, was asked to.
  bool Close();
  // A person closes the window (its close box): the same as Close, for an enabled form.
  bool UserClose();
  // A person presses a key while the form is active: Esc stops a stepped render of a paint
  // box first; then the menu short-cuts of the form, OnKeyDown (with KeyPreview), then Enter
  // and Esc for the default and cancel buttons.
  bool UserKeyDown(uint16_t key, TShiftState shift);

  // Where the client area's top-left corner is on the screen: the window's frame and menu bar
  // lie before it. The renderer that shows the window says so; otherwise it is (Left, Top).
  TPoint ClientOrigin() const;
  void SetClientOrigin(TPoint screen) { clientOrigin_ = screen; }

  // --- appearance
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  TFormPosition Position() const { return position_; }
  void SetPosition(TFormPosition p);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle s);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle s);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  void SetClientSize(int width, int height) { SetBounds(Left(), Top(), width, height); }
  // Runs OnPaint (the renderer calls it when the form's window paints; the first paint
  // comes right after the form is shown).
  void Paint();
  int PaintCount() const { return paintCount_; }

  // A one-line summary of the form for a console without windows (a print-status window
  // gives stage, page, times and bytes); empty when the form has none.
  virtual std::string ConsoleLine() const { return {}; }

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnPaint;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;

 private:
  friend class TPaintBox;  // registers its stepped render, which Esc stops
  bool CloseQuery();
  void RunModalLoop();

  TPaintBox* steppedRender_ = nullptr;
  std::optional<TPoint> clientOrigin_;
  TFormStyle formStyle_ = fsNormal;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  TMainMenu* menu_ = nullptr;
  TFormPosition position_ = poDesigned;
  TFormBorderStyle borderStyle_ = bsSizeable;
  bool keyPreview_ = false;
  int paintCount_ = 0;
};

}  // namespace zezivo
