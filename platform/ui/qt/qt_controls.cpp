// The mapping of each control kind to its Qt widget: creation, the signals that carry a
// person's actions to the control, and bringing the widget up to date with the control.
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/ui/qt/qt_internal.h"

namespace zezivo {

// ---------------------------------------------------------------- conversions

QString QStr(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string StdStr(const QString& s) {
  return s.toUtf8().toStdString();
}

QString PlainCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return QStr(out);
}

QColor QColorOf(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

TColor TColorOf(const QColor& color) {
  return ColorFromRGB(static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                      static_cast<uint8_t>(color.blue()));
}

QImage QImageOf(const TBitmap& picture) {
  if (picture.Empty()) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB888);
  const int bpp = picture.BytesPerPixel();
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* src = picture.ScanLine(y);
    uchar* dst = image.scanLine(y);
    for (int x = 0; x < picture.Width(); ++x) {
      dst[3 * x] = src[bpp * x + 2];
      dst[3 * x + 1] = src[bpp * x + 1];
      dst[3 * x + 2] = src[bpp * x];
    }
  }
  return image;
}

TBitmap BitmapOf(const QImage& image) {
  if (image.isNull()) return {};
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  TBitmap picture(rgb.width(), rgb.height(), pf24bit);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* src = rgb.constScanLine(y);
    uint8_t* dst = picture.ScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return picture;
}

namespace {

struct KeyPair {
  uint16_t Vk;
  int Qt;
};
constexpr KeyPair kKeys[] = {
    {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_RETURN, Qt::Key_Return},
    {VK_ESCAPE, Qt::Key_Escape},  {VK_SPACE, Qt::Key_Space},   {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete},
};

}  // namespace

uint16_t VirtualKeyOf(int qtKey) {
  if (qtKey == Qt::Key_Enter) return VK_RETURN;
  for (const KeyPair& k : kKeys)
    if (k.Qt == qtKey) return k.Vk;
  if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
    return static_cast<uint16_t>(qtKey);  // the same codes as the virtual keys
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
    return static_cast<uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
  return 0;
}

int QtKeyOf(uint16_t vk) {
  for (const KeyPair& k : kKeys)
    if (k.Vk == vk) return k.Qt;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
  if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
  return 0;
}

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {

bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = mbLeft;
      return true;
    case Qt::RightButton:
      out = mbRight;
      return true;
    case Qt::MiddleButton:
      out = mbMiddle;
      return true;
    default:
      return false;
  }
}

// A mouse event of a widget delivered to its control at p (control coordinates); true when
// the event was one. With clicks, a left press and release inside the control clicks it, as
// a person's click does.
bool DeliverMouse(TQtRenderer& r, TControl* c, QEvent* e, QPoint p, bool clicks,
                  bool& leftPressed) {
  const QEvent::Type t = e->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
      t != QEvent::MouseButtonDblClick && t != QEvent::MouseMove)
    return false;
  if (!r.Alive(c)) return false;
  auto* me = static_cast<QMouseEvent*>(e);
  TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
  TMouseButton button = mbLeft;
  if (t == QEvent::MouseMove) {
    c->MouseMove(shift, p.x(), p.y());
  } else if (!ButtonOf(me->button(), button)) {
    return false;
  } else if (t == QEvent::MouseButtonPress) {
    leftPressed = button == mbLeft;
    c->MouseDown(button, shift, p.x(), p.y());
  } else if (t == QEvent::MouseButtonDblClick) {
    c->UserDblClick();
    if (r.Alive(c)) c->MouseDown(button, shift | ssDouble, p.x(), p.y());
  } else {
    const bool click = clicks && button == mbLeft && leftPressed;
    leftPressed = false;
    c->MouseUp(button, shift, p.x(), p.y());
    const bool inside = p.x() >= 0 && p.y() >= 0 && p.x() < c->Width() && p.y() < c->Height();
    if (click && inside && r.Alive(c) && c->VisibleOnForm() && c->EffectiveEnabled()) c->Click();
  }
  r.AfterAction(c);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- own widgets

TQtClientArea::TQtClientArea(TQtRenderer& r, TForm& form, QWidget* parent)
    : QWidget(parent), r_(r), form_(&form) {
  setAutoFillBackground(true);
}

void TQtClientArea::paintEvent(QPaintEvent* e) {
  QWidget::paintEvent(e);
  TQtPaintScope scope(r_);
  if (r_.Alive(form_)) form_->Paint();
}

TQtFormWindow::TQtFormWindow(TQtRenderer& r, TForm& form, QWidget* ownerWindow)
    : QWidget(ownerWindow, Qt::Window),
      r_(r),
      form_(&form),
      client_(new TQtClientArea(r, form, this)) {
  setObjectName(QStr(form.Name()));
}

void TQtFormWindow::SetMenuBar(QMenuBar* bar) {
  menuBar_ = bar;
}

int TQtFormWindow::MenuHeight() const {
  return menuBar_ ? menuBar_->sizeHint().height() : 0;
}

void TQtFormWindow::SetClientSize(int width, int height, bool fixed) {
  const int mh = MenuHeight();
  if (menuBar_) menuBar_->setGeometry(0, 0, width, mh);
  client_->setGeometry(0, mh, width, height);
  TellClientOrigin();
  if (fixed) {
    setFixedSize(width, height + mh);
  } else {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(width, height + mh);
  }
}

void TQtFormWindow::closeEvent(QCloseEvent* e) {
  // The form decides whether and how it closes; it hides this window itself.
  e->ignore();
  if (!r_.Alive(form_)) return;
  form_->UserClose();
  r_.AfterAction(form_);
}

void TQtFormWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int mh = MenuHeight();
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), mh);
  client_->setGeometry(0, mh, width(), std::max(height() - mh, 0));
  TellClientOrigin();
  if (r_.Syncing() || !r_.Alive(form_)) return;
  const int h = std::max(height() - mh, 0);
  if (form_->Width() != width() || form_->Height() != h)
    form_->SetBounds(form_->Left(), form_->Top(), width(), h);
}

void TQtFormWindow::TellClientOrigin() {
  if (!r_.Alive(form_)) return;
  const QPoint origin = client_->mapToGlobal(QPoint(0, 0));
  form_->SetClientOrigin(TPoint{origin.x(), origin.y()});
}

void TQtFormWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  TellClientOrigin();
}

void TQtFormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  TellClientOrigin();
  if (r_.Syncing() || !r_.Alive(form_) || !isVisible()) return;
  const QPoint at = pos();
  if (form_->Left() != at.x() || form_->Top() != at.y())
    form_->SetBounds(at.x(), at.y(), form_->Width(), form_->Height());
}

void TQtFormWindow::keyPressEvent(QKeyEvent* e) {
  const uint16_t vk = VirtualKeyOf(e->key());
  if (vk == 0 || !r_.Alive(form_)) {
    QWidget::keyPressEvent(e);
    return;
  }
  const bool used = form_->UserKeyDown(vk, ShiftOf(e->modifiers()));
  r_.AfterAction(form_);
  if (!used) QWidget::keyPressEvent(e);
}

TQtPaintBox::TQtPaintBox(TQtRenderer& r, TPaintBox& box, QWidget* parent)
    : QWidget(parent), r_(r), box_(&box) {
  setMouseTracking(true);
}

void TQtPaintBox::paintEvent(QPaintEvent*) {
  if (!r_.Alive(box_) || painting_) return;
  TQtPaintScope scope(r_);
  if (box_->NeedsPaint()) {
    painting_ = true;
    box_->Paint();
    painting_ = false;
    if (!r_.Alive(box_)) return;
  }
  QImage image = QImageOf(box_->Surface());
  if (box_->TransparentColor() != clNone && !image.isNull()) {
    // The colour becomes see-through: what lies below the box (a picture) shows.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = QColorOf(box_->TransparentColor()).rgb() | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x)
        if (row[x] == key) row[x] = 0;
    }
  }
  QPainter p(this);
  p.drawImage(0, 0, image);
}

TQtGroupBox::TQtGroupBox(QWidget* parent) : QGroupBox(parent) {
  // What lies below shows through (a group box on a tab page keeps the page's colour).
  setAutoFillBackground(false);
}

int TQtGroupBox::TitleHeight() const {
  return fontMetrics().height();
}

void TQtGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QString text = title();
  // The title's band on the top line, which the line leaves out.
  const int titleWidth = text.isEmpty()
                             ? 0
                             : std::min(fontMetrics().size(Qt::TextShowMnemonic, text).width() + 6,
                                        std::max(width() - 12, 0));
  const int gapFrom = 6, gapTo = 6 + titleWidth;
  // An etched frame (a dark line with a light one inside it) whose top runs through the
  // middle of the title. The styles' own group-box frames start below the title.
  const int top = FrameTop(), right = width() - 1, bottom = height() - 1;
  auto frame = [&](int inset, const QColor& colour) {
    p.setPen(colour);
    const int l = inset, t = top + inset, r = right - 1 + inset, b = bottom - 1 + inset;
    if (titleWidth > 0) {
      p.drawLine(l, t, gapFrom, t);
      p.drawLine(gapTo, t, r, t);
    } else {
      p.drawLine(l, t, r, t);
    }
    p.drawLine(l, t, l, b);
    p.drawLine(l, b, r, b);
    p.drawLine(r, t, r, b);
  };
  frame(0, palette().color(QPalette::Mid));
  frame(1, palette().color(QPalette::Light));
  if (text.isEmpty()) return;
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(QRect(gapFrom, 0, titleWidth, TitleHeight()),
             Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

TQtPanel::TQtPanel(TQtRenderer& r, TControl& panel, QWidget* parent)
    : QFrame(parent), r_(r), panel_(&panel) {
  setAutoFillBackground(true);
}

void TQtPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!r_.Alive(panel_)) return;
  QPainter p(this);
  if (panel_->Kind() == TKind::InnerWindow) {
    // A small window's title bar, its caption at the left.
    const int h = static_cast<TInnerWindow*>(panel_)->TitleHeight();
    const QRect bar =
        QRect(0, 0, width(), h).adjusted(frameWidth(), frameWidth(), -frameWidth(), 0);
    p.fillRect(bar, palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(bar.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
               PlainCaption(panel_->Caption()));
    return;
  }
  if (panel_->Caption().empty()) return;
  p.drawText(contentsRect(), Qt::AlignCenter, PlainCaption(panel_->Caption()));
}

TQtItemDelegate::TQtItemDelegate(TQtRenderer& r, TItemsControl& items, QObject* parent)
    : QStyledItemDelegate(parent), r_(r), items_(&items) {}

void TQtItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  if (!r_.Alive(items_)) return;
  TOwnerDrawState state = 0;
  if (option.state & QStyle::State_Selected) state |= odSelected;
  if (option.state & QStyle::State_HasFocus) state |= odFocused;
  if (!(option.state & QStyle::State_Enabled)) state |= odDisabled;
  painter->drawImage(option.rect.topLeft(),
                     QImageOf(items_->ItemPicture(index.row(), option.rect.width(), state)));
}

QSize TQtItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), r_.Alive(items_) ? items_->ShownItemHeight() : 16);
}

TQtGauge::TQtGauge(TQtRenderer& r, TGauge& gauge, QWidget* parent)
    : QProgressBar(parent), r_(r), gauge_(&gauge) {}

void TQtGauge::paintEvent(QPaintEvent* e) {
  if (!r_.Alive(gauge_)) {
    QProgressBar::paintEvent(e);
    return;
  }
  QPainter p(this);
  p.drawImage(0, 0, QImageOf(gauge_->Render()));
}

TQtComboBox::TQtComboBox(TQtRenderer& r, TComboBox& combo, QWidget* parent)
    : QComboBox(parent), r_(r), combo_(&combo) {}

void TQtComboBox::paintEvent(QPaintEvent* e) {
  if (!r_.Alive(combo_) || !combo_->OwnerDraw() || isEditable()) {
    QComboBox::paintEvent(e);
    return;
  }
  // The closed box shows the chosen item as the window draws it.
  QPainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  opt.currentText.clear();
  opt.currentIcon = QIcon();
  style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &p, this);
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  const TBitmap item = combo_->ItemPicture(combo_->ItemIndex(), field.width(), 0);
  p.setClipRect(field);
  p.drawImage(field.left(), field.top() + (field.height() - item.Height()) / 2, QImageOf(item));
}

TQtMouseFilter::TQtMouseFilter(TQtRenderer& r, TControl& control, QWidget* widget, bool clicks)
    : QObject(widget), r_(r), control_(&control), widget_(widget), clicks_(clicks) {}

void TQtMouseFilter::Watch() {
  if (!widget_) return;
  widget_->installEventFilter(this);
  for (QWidget* part : widget_->findChildren<QWidget*>()) part->installEventFilter(this);
}

bool TQtMouseFilter::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type t = e->type();
  if (t == QEvent::ChildPolished && watched == widget_) {
    // A part made later (the line of a combo box that became editable) is watched too, once
    // it is complete; the widgets of child controls have their own filters and keep their
    // mouse.
    if (auto* part = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
        part && !r_.IsControlWidget(part)) {
      part->installEventFilter(this);
      for (QWidget* sub : part->findChildren<QWidget*>()) sub->installEventFilter(this);
    }
    return false;
  }
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
      t != QEvent::MouseButtonDblClick && t != QEvent::MouseMove)
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  // A part that leaves the event passes it on to the widget as a copy: the same event again.
  const Seen seen{t, me->timestamp(), me->globalPosition().toPoint(), me->button()};
  if (seen == last_) return false;
  last_ = seen;
  auto* from = qobject_cast<QWidget*>(watched);
  if (!from || !widget_) return false;
  QPoint p = me->position().toPoint();
  if (from != widget_) p = from->mapTo(widget_, p);
  DeliverMouse(r_, control_, e, p, clicks_, leftPressed_);
  return false;
}

TQtKeyFilter::TQtKeyFilter(TQtRenderer& r, TEdit& edit, QObject* parent)
    : QObject(parent), r_(r), edit_(&edit) {}

bool TQtKeyFilter::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::KeyPress || !r_.Alive(edit_) || !edit_->EffectiveEnabled()) return false;
  auto* ke = static_cast<QKeyEvent*>(e);
  bool swallow = false;
  if (edit_->OnKeyDown) {
    uint16_t vk = VirtualKeyOf(ke->key());
    if (vk != 0) {
      edit_->OnKeyDown(edit_, vk, ShiftOf(ke->modifiers()));
      swallow = vk == 0;
    }
  }
  if (!swallow && r_.Alive(edit_) && edit_->OnKeyPress) {
    const QByteArray text = ke->text().toLatin1();
    if (text.size() == 1) {
      char ch = text[0];
      edit_->OnKeyPress(edit_, ch);
      swallow = ch == 0;
    }
  }
  r_.AfterAction(edit_);
  return swallow;
}

TQtListMouse::TQtListMouse(TQtRenderer& r, TListBox& list, QObject* parent)
    : QObject(parent), r_(r), list_(&list) {}

bool TQtListMouse::eventFilter(QObject*, QEvent* e) {
  if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
    return false;
  auto* me = static_cast<QMouseEvent*>(e);
  if (me->button() != Qt::LeftButton) return true;
  if (e->type() == QEvent::MouseButtonPress) {
    pressed_ = true;
    return false;
  }
  const bool wasPressed = pressed_;
  pressed_ = false;
  auto* view = qobject_cast<QListWidget*>(parent());
  if (!wasPressed || !view || !r_.Alive(list_)) return false;
  const QModelIndex index = view->indexAt(me->position().toPoint());
  if (!index.isValid()) return false;
  list_->UserSelect(index.row());
  r_.AfterAction(list_);
  return false;
}

}  // namespace zezivo
