// The widgets the Qt renderer makes itself: a form's window and client area, a paint box, a
// panel with its caption, and the filters that hand a person's mouse and keys to controls.
#pragma once

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/containers.h"
#include "platform/ui/qt/qt_renderer.h"

namespace zezivo {

// Marks the renderer as writing widgets, so that the signals this causes are not taken for
// a person's actions.
class TQtSyncScope {
 public:
  explicit TQtSyncScope(TQtRenderer& r) : r_(r) { ++r_.syncing_; }
  ~TQtSyncScope() { --r_.syncing_; }
  TQtSyncScope(const TQtSyncScope&) = delete;
  TQtSyncScope& operator=(const TQtSyncScope&) = delete;

 private:
  TQtRenderer& r_;
};

// Marks the renderer as inside a paint of Qt, where a widget must not be repainted at once.
class TQtPaintScope {
 public:
  explicit TQtPaintScope(TQtRenderer& r) : r_(r) { ++r_.painting_; }
  ~TQtPaintScope() { --r_.painting_; }
  TQtPaintScope(const TQtPaintScope&) = delete;
  TQtPaintScope& operator=(const TQtPaintScope&) = delete;

 private:
  TQtRenderer& r_;
};

// The client area of a form: the controls lie on it; its paint runs the form's OnPaint.
class TQtClientArea : public QWidget {
 public:
  TQtClientArea(TQtRenderer& r, TForm& form, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TQtRenderer& r_;
  TForm* form_;
};

// A form's top-level window: its menu bar on top, the client area of the form's size below.
// The window of an owned form has its owner's window as parent, so it lies above it and
// stays usable while the owner is modal.
class TQtFormWindow : public QWidget {
 public:
  TQtFormWindow(TQtRenderer& r, TForm& form, QWidget* ownerWindow);
  QWidget* Client() const { return client_; }
  void SetMenuBar(QMenuBar* bar);
  QMenuBar* MenuBar() const { return menuBar_; }
  int MenuHeight() const;
  // Places menu bar and client area for a client of width × height.
  void SetClientSize(int width, int height, bool fixed);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // A person (or the window system) resizing or moving the window gives the form its new
  // client size and position.
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Tells the form where its client area is on the screen.
  void TellClientOrigin();

  TQtRenderer& r_;
  TForm* form_;
  TQtClientArea* client_;
  QMenuBar* menuBar_ = nullptr;
};

// A paint box: a paint of the widget runs the control's OnPaint on its surface only when the
// control needs painting, and otherwise shows the surface as it is (a Repaint paints once; a
// stepped render draws the surface while messages run). Pixels of the TransparentColor let
// what lies below show through.
class TQtPaintBox : public QWidget {
 public:
  TQtPaintBox(TQtRenderer& r, TPaintBox& box, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TQtRenderer& r_;
  TPaintBox* box_;
  bool painting_ = false;
};

// A group box drawn as the desktop draws it: the frame's top line runs through the middle of
// the title, so controls placed below the title lie inside the frame.
class TQtGroupBox : public QGroupBox {
 public:
  explicit TQtGroupBox(QWidget* parent);
  // The height of the title band and the row of the frame's top line.
  int TitleHeight() const;
  int FrameTop() const { return TitleHeight() / 2; }

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The items of an owner-drawn list or combo box, drawn as the control draws them
// (TItemsControl::ItemPicture).
class TQtItemDelegate : public QStyledItemDelegate {
 public:
  TQtItemDelegate(TQtRenderer& r, TItemsControl& items, QObject* parent);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  TQtRenderer& r_;
  TItemsControl* items_;
};

// A gauge shows the picture the toolkit draws of it (TGauge::Render); the progress bar
// underneath keeps the value and the text for what reads them.
class TQtGauge : public QProgressBar {
 public:
  TQtGauge(TQtRenderer& r, TGauge& gauge, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TQtRenderer& r_;
  TGauge* gauge_;
};

// A combo box whose closed box shows an owner-drawn item as the control draws it.
class TQtComboBox : public QComboBox {
 public:
  TQtComboBox(TQtRenderer& r, TComboBox& combo, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TQtRenderer& r_;
  TComboBox* combo_;
};

// A panel: a frame with its caption in the middle; an inner window: its title bar on top.
class TQtPanel : public QFrame {
 public:
  TQtPanel(TQtRenderer& r, TControl& panel, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TQtRenderer& r_;
  TControl* panel_;
};

// Hands the mouse events of a control's widget and of the widget's own parts (the line of a
// spin edit, the list of a list box) to the control, in the control's coordinates; the
// widget keeps its own handling. With clicks, a left press and release inside the control
// also clicks it (controls whose widget has no click of its own: labels, images, panels).
class TQtMouseFilter : public QObject {
 public:
  TQtMouseFilter(TQtRenderer& r, TControl& control, QWidget* widget, bool clicks);
  bool eventFilter(QObject* watched, QEvent* e) override;
  // Watches the widget and its parts.
  void Watch();

 private:
  TQtRenderer& r_;
  TControl* control_;
  QPointer<QWidget> widget_;
  bool clicks_;
  bool leftPressed_ = false;
  // The event last delivered: an event a part leaves goes on to the widget, once is enough.
  struct Seen {
    QEvent::Type Type = QEvent::None;
    quint64 Stamp = 0;
    QPoint Global;
    Qt::MouseButton Button = Qt::NoButton;
    bool operator==(const Seen&) const = default;
  };
  Seen last_;
};

// Hands key presses of an edit to its OnKeyDown and OnKeyPress; a handler that clears the
// key swallows it.
class TQtKeyFilter : public QObject {
 public:
  TQtKeyFilter(TQtRenderer& r, TEdit& edit, QObject* parent);
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  TQtRenderer& r_;
  TEdit* edit_;
};

// A list box's mouse: a left click on an entry selects it and fires OnClick every time (also
// on the entry already selected); while the button is down the list's own change of its
// current row is not taken for a choice.
class TQtListMouse : public QObject {
 public:
  TQtListMouse(TQtRenderer& r, TListBox& list, QObject* parent);
  // Right and middle presses reach the list's mouse handlers only: they select nothing.
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool Pressed() const { return pressed_; }

 private:
  TQtRenderer& r_;
  TListBox* list_;
  bool pressed_ = false;
};

// ---------------------------------------------------------------- the mapping of control kinds

// What the making of a control's widget gives: the widget that shows it, the widget its
// children lie on (the widget itself when nullptr), and the timer of an animation.
struct TQtMade {
  QWidget* Widget = nullptr;
  QTimer* Animation = nullptr;
  QWidget* Container = nullptr;
};

// What changed, for the function that brings a widget up to date.
struct TQtUpdate {
  TChange What;
  bool All;       // the control was just attached: everything
  bool Pictures;  // a picture may have changed (pictures are costly to convert, so only then)
  QTimer* Animation;
};

// The mapping of one control kind: Make creates the widget on its parent's container and
// connects the signals that carry a person's actions; Sync shows the control's own state
// (the renderer has already placed the widget and set what all controls share).
struct TQtMapping {
  TQtMade (*Make)(TQtRenderer& r, TControl& control, QWidget* parent);
  void (*Sync)(TQtRenderer& r, TControl& control, QWidget* widget, const TQtUpdate& update);
  bool ClicksOnMouse;  // a left press and release clicks it (no click of its widget's own)
  bool FieldColoured;  // Color is the colour of the field a person types or chooses in
  // Its widget's size follows its children (a scroll box's content): a child's change of
  // place or visibility brings it up to date too.
  bool FollowsChildren = false;
};

// The mapping of the kind; a kind without one gets a plain widget, so its children show.
const TQtMapping& QtMappingOf(TKind kind);

// Runs use with the Qt renderer in use, or with a temporary one (the process keeps its own
// renderer afterwards); opens an offscreen Qt application when the process has none.
void WithQtRenderer(const std::function<void(TQtRenderer&)>& use);

QString QStr(const std::string& s);
std::string StdStr(const QString& s);
// A caption without its mnemonic marks ("&Name" → "Name", "&&" → "&"), for widgets that show
// them literally.
QString PlainCaption(const std::string& caption);

}  // namespace zezivo
