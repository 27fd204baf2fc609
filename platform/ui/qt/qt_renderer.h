// The Qt 6 Widgets renderer: one widget per control, mapped once per control kind.
//
// Flow of a person's action: a Qt signal or event of a widget calls the control's User…
// operation (UserClick, UserSetText, UserSelect …), so the same handlers run as in the
// headless tests. Flow of a change: every property setter of the toolkit reports through
// Changed, and the control's widget is brought up to date at once; after each action the
// acted-on control is brought up to date again, because a widget may already show a state
// the toolkit refused (a radio button clicked while checked, a tab a handler did not allow).
// A modal form processes Qt events until the form has a modal result; the toolkit's timers
// run from one QTimer set to the next timer that is due.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"

class QAction;
class QMenu;
class QMenuBar;

namespace zezivo {

class TQtRenderer : public TRenderer {
 public:
  // A QApplication must exist.
  TQtRenderer();
  ~TQtRenderer() override;

  // The widget that shows a control (a form's top-level window for a form); nullptr while the
  // control is not realised.
  QWidget* WidgetOf(const TComponent& control) const;
  // The action of a menu item of a realised form's main menu; nullptr otherwise.
  QAction* ActionOf(const TMenuItem& item) const;
  QMenuBar* MenuBarOf(const TForm& form) const;
  // Creates the widgets of the form and of all its controls, once; the form's window.
  QWidget* Realise(TForm& form);
  // Draws the realised form without showing it on a screen.
  QImage Grab(TForm& form);
  // The faults of the form's layout as Qt shows it (CheckFormLayout).
  std::vector<std::string> CheckLayout(TForm& form);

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
  TRect ScreenRect() override;
  TRect WorkArea() override;
  void HostWindowChanged() override;
  // The host's window as Qt knows it (Application().HostWindow()), nullptr when there is none
  // or the platform cannot own windows by another program's window (offscreen).
  QWindow* HostWindow();

  // --- used by the control mapping (qt_controls.cpp)
  // True while the control exists and has a widget.
  bool Alive(const TComponent* component) const;
  // After a person's action on a control or menu item: bring it up to date and set the
  // timer for the next due toolkit timer.
  void AfterAction(const TComponent* component);
  // The widget a child control of this control lies on.
  QWidget* ContainerOf(const TControl& control) const;
  // True when the widget shows a control (and is not only a part of a control's widget).
  bool IsControlWidget(const QWidget* widget) const;
  // True while the renderer itself writes a widget (its signals are not a person's action).
  bool Syncing() const { return syncing_ > 0; }
  // True inside a paint of Qt, where no widget may be repainted at once.
  bool Painting() const { return painting_ > 0; }
  // Brings the tabs of a page control up to date with its pages.
  void SyncPages(TPageControl& pages);

 private:
  struct Binding {
    TControl* Control = nullptr;
    QPointer<QWidget> Widget;     // what shows the control
    QPointer<QWidget> Container;  // where its children lie
    QPointer<QTimer> Animation;   // animated images
  };

  void CreateTree(TControl& control);
  void CreateOne(TControl& control);
  void Sync(TControl& control, TChange what);
  void SyncForm(TForm& form, TChange what);
  void RebuildMenu(TForm& form);
  void AddMenuItems(TMenuItem& parent, QMenu* into, QMenuBar* bar, bool shortCuts);
  void SyncAction(TMenuItem& item, bool shortCuts);
  void ScheduleTimers();
  TForm* FormOfMenu(const TComponent& menuOrItem) const;

  std::unordered_map<const TComponent*, Binding> bindings_;
  std::unordered_map<const TComponent*, QPointer<QAction>> actions_;
  std::unordered_map<const TComponent*, QPointer<QMenuBar>> menuBars_;  // by form
  std::vector<QPointer<QWidget>> disabledHostWindows_;
  QTimer ticker_;
  int syncing_ = 0;
  int painting_ = 0;
  bool overrideCursor_ = false;
  QPointer<QWindow> hostWindow_;  // the host's own window, when the platform can own by it
  uint32_t hostWindowId_ = 0;

  friend class TQtSyncScope;
  friend class TQtPaintScope;
};

// Qt key codes and the toolkit's virtual keys.
uint16_t VirtualKeyOf(int qtKey);
int QtKeyOf(uint16_t virtualKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton);
QColor QColorOf(TColor color);
TColor TColorOf(const QColor& color);
// The picture as a Qt image (colours only; the fourth byte of 32-bit pixels is not alpha).
QImage QImageOf(const TBitmap& picture);
TBitmap BitmapOf(const QImage& image);

}  // namespace zezivo
