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

// Controls whose widget has no click of its own: a left press and release clicks them.
bool ClicksOnMouse(TKind kind) {
  switch (kind) {
    case TKind::Button:
    case TKind::SpeedButton:
    case TKind::CheckBox:
    case TKind::RadioButton:
    case TKind::ComboBox:
    case TKind::ListBox:
    case TKind::SpinEdit:
    case TKind::NumberEdit:
    case TKind::ScrollBar:
    case TKind::PageControl:
      return false;
    default:
      return true;
  }
}

// Controls that show their Color as the colour of the field a person types or chooses in.
bool FieldColoured(TKind kind) {
  switch (kind) {
    case TKind::Edit:
    case TKind::FilenameEdit:
    case TKind::DirectoryEdit:
    case TKind::ComboBox:
    case TKind::ListBox:
    case TKind::SpinEdit:
    case TKind::NumberEdit:
    case TKind::Memo:
      return true;
    default:
      return false;
  }
}

QFont QFontOf(const TFont& f) {
  QFont q(QStr(f.Name));
  const int px = f.Height < 0 ? -f.Height : (f.Height * 4 + 2) / 5;
  q.setPixelSize(std::max(px, 1));
  q.setBold(f.Style & fsBold);
  q.setItalic(f.Style & fsItalic);
  q.setStyleStrategy(f.Quality == fqNonAntialiased ? QFont::NoAntialias : QFont::PreferDefault);
  return q;
}

Qt::CursorShape QtCursorOf(TCursor c) {
  switch (c) {
    case crCross:
      return Qt::CrossCursor;
    case crIBeam:
      return Qt::IBeamCursor;
    case crHourGlass:
      return Qt::WaitCursor;
    case crHandPoint:
      return Qt::PointingHandCursor;
    case crSizeAll:
      return Qt::SizeAllCursor;
    case crSizeWE:
      return Qt::SizeHorCursor;
    case crSizeNS:
      return Qt::SizeVerCursor;
    case crNo:
      return Qt::ForbiddenCursor;
    default:
      return Qt::ArrowCursor;
  }
}

Qt::Alignment QtAlignOf(TAlignment a) {
  switch (a) {
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignTop;
    case taCenter:
      return Qt::AlignHCenter | Qt::AlignTop;
    default:
      return Qt::AlignLeft | Qt::AlignTop;
  }
}

bool SameItems(const QStringList& shown, const std::vector<std::string>& items) {
  if (shown.size() != static_cast<qsizetype>(items.size())) return false;
  for (size_t i = 0; i < items.size(); ++i)
    if (shown[static_cast<qsizetype>(i)] != QStr(items[i])) return false;
  return true;
}

QStringList ComboItems(const QComboBox& c) {
  QStringList l;
  for (int i = 0; i < c.count(); ++i) l << c.itemText(i);
  return l;
}

QStringList ListItems(const QListWidget& c) {
  QStringList l;
  for (int i = 0; i < c.count(); ++i) l << c.item(i)->text();
  return l;
}

// Memo text positions: the control counts "\r\n" between lines, the widget "\n".
int MemoToWidget(const std::string& text, int pos) {
  int w = 0;
  for (int i = 0; i < pos && i < static_cast<int>(text.size()); ++i)
    if (!(text[i] == '\r' && i + 1 < static_cast<int>(text.size()) && text[i + 1] == '\n')) ++w;
  return w;
}

int WidgetToMemo(const QString& text, int pos) {
  int m = pos;
  for (int i = 0; i < pos && i < text.size(); ++i)
    if (text[i] == '\n') ++m;
  return m;
}

QString MemoWidgetText(const TMemo& m) {
  QStringList lines;
  for (const std::string& l : m.Lines()) lines << QStr(l);
  return lines.join('\n');
}

// The lines the memo makes of the widget's text: a last line break starts no line, so a
// person who has just pressed Enter sees the cursor stay on the new line.
std::vector<std::string> MemoLinesOf(const QString& text) {
  QStringList parts = text.split('\n');
  if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  std::vector<std::string> lines;
  for (const QString& p : parts) lines.push_back(StdStr(p));
  return lines;
}

void SetPalette(QWidget* w, QPalette::ColorRole role, const QColor& color) {
  QPalette p = w->palette();
  if (p.color(role) == color) return;
  p.setColor(role, color);
  w->setPalette(p);
}

QLineEdit* LineEditOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return w->findChild<QLineEdit*>();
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
  if (r_.Syncing() || !r_.Alive(form_)) return;
  const int h = std::max(height() - mh, 0);
  if (form_->Width() != width() || form_->Height() != h)
    form_->SetBounds(form_->Left(), form_->Top(), width(), h);
}

void TQtFormWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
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
  setAutoFillBackground(true);
}

int TQtGroupBox::TitleHeight() const {
  return fontMetrics().height();
}

void TQtGroupBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // An etched frame (a dark line with a light one inside it) whose top runs through the
  // middle of the title. The styles' own group-box frames start below the title.
  const QRect frame(0, FrameTop(), std::max(width() - 1, 0),
                    std::max(height() - FrameTop() - 1, 0));
  p.setPen(palette().color(QPalette::Mid));
  p.drawRect(frame.adjusted(0, 0, -1, -1));
  p.setPen(palette().color(QPalette::Light));
  p.drawRect(frame.adjusted(1, 1, 0, 0));
  const QString text = title();
  if (text.isEmpty()) return;
  // The title interrupts the top line, on the box's own colour.
  const int w = std::min(fontMetrics().size(Qt::TextShowMnemonic, text).width() + 6,
                         std::max(width() - 12, 0));
  const QRect band(6, 0, w, TitleHeight());
  p.fillRect(band, palette().window());
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(band, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
}

TQtPanel::TQtPanel(TQtRenderer& r, TControl& panel, QWidget* parent)
    : QFrame(parent), r_(r), panel_(&panel) {
  setAutoFillBackground(true);
}

void TQtPanel::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!r_.Alive(panel_) || panel_->Caption().empty()) return;
  QPainter p(this);
  p.drawText(contentsRect(), Qt::AlignCenter, PlainCaption(panel_->Caption()));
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

// ---------------------------------------------------------------- creation

void TQtRenderer::CreateOne(TControl& c) {
  if (bindings_.count(&c)) return;
  QWidget* parent = c.Parent() ? ContainerOf(*c.Parent()) : nullptr;
  if (c.Kind() != TKind::TabSheet && !parent) return;  // its parent is not realised
  TControl* ctl = &c;
  Binding b;
  b.Control = ctl;
  auto clickOn = [this, ctl](QAbstractButton* button) {
    QObject::connect(button, &QAbstractButton::clicked, button, [this, ctl] {
      if (Syncing() || !Alive(ctl)) return;
      ctl->UserClick();
      AfterAction(ctl);
    });
  };

  switch (c.Kind()) {
    case TKind::Label: {
      auto* w = new QLabel(parent);
      w->setTextFormat(Qt::PlainText);
      b.Widget = w;
      break;
    }
    case TKind::Button: {
      auto* w = new QPushButton(parent);
      w->setAutoDefault(false);
      clickOn(w);
      b.Widget = w;
      break;
    }
    case TKind::SpeedButton: {
      auto* w = new QToolButton(parent);
      clickOn(w);
      b.Widget = w;
      break;
    }
    case TKind::CheckBox: {
      auto* w = new QCheckBox(parent);
      clickOn(w);
      b.Widget = w;
      break;
    }
    case TKind::RadioButton: {
      auto* w = new QRadioButton(parent);
      w->setAutoExclusive(false);  // the toolkit keeps the group
      clickOn(w);
      b.Widget = w;
      break;
    }
    case TKind::Edit:
    case TKind::FilenameEdit:
    case TKind::DirectoryEdit: {
      auto* edit = static_cast<TEdit*>(ctl);
      QLineEdit* line = nullptr;
      if (c.Kind() == TKind::Edit) {
        line = new QLineEdit(parent);
        b.Widget = line;
      } else {
        auto* box = new QWidget(parent);
        line = new QLineEdit(box);
        auto* more = new QToolButton(box);
        more->setText("...");
        more->setObjectName("browse");
        QObject::connect(more, &QToolButton::clicked, more, [this, ctl] {
          if (Syncing() || !Alive(ctl) || !ctl->EffectiveEnabled()) return;
          if (ctl->Kind() == TKind::FilenameEdit)
            static_cast<TFilenameEdit*>(ctl)->ButtonClick();
          else
            static_cast<TDirectoryEdit*>(ctl)->ButtonClick();
          AfterAction(ctl);
        });
        b.Widget = box;
      }
      QObject::connect(line, &QLineEdit::textEdited, line, [this, edit](const QString& text) {
        if (Syncing() || !Alive(edit)) return;
        edit->UserSetText(StdStr(text));
        AfterAction(edit);
      });
      line->installEventFilter(new TQtKeyFilter(*this, *edit, line));
      break;
    }
    case TKind::ComboBox: {
      auto* w = new QComboBox(parent);
      auto* combo = static_cast<TComboBox*>(ctl);
      QObject::connect(w, &QComboBox::activated, w, [this, combo](int index) {
        if (Syncing() || !Alive(combo)) return;
        combo->UserSelect(index);
        AfterAction(combo);
      });
      b.Widget = w;
      break;
    }
    case TKind::ListBox: {
      auto* w = new QListWidget(parent);
      auto* list = static_cast<TListBox*>(ctl);
      auto* mouse = new TQtListMouse(*this, *list, w);
      w->viewport()->installEventFilter(mouse);
      // The keyboard moves the current row; the mouse chooses through its filter.
      QObject::connect(w, &QListWidget::currentRowChanged, w, [this, list, mouse](int row) {
        if (Syncing() || !Alive(list) || row < 0 || mouse->Pressed()) return;
        list->UserSelect(row);
        AfterAction(list);
      });
      b.Widget = w;
      break;
    }
    case TKind::SpinEdit: {
      auto* w = new QSpinBox(parent);
      w->setLocale(QLocale::c());
      auto* spin = static_cast<TSpinEdit*>(ctl);
      QObject::connect(w, &QSpinBox::valueChanged, w, [this, spin](int v) {
        if (Syncing() || !Alive(spin)) return;
        spin->UserSetText(std::to_string(v));
        AfterAction(spin);
      });
      b.Widget = w;
      break;
    }
    case TKind::NumberEdit: {
      auto* w = new QDoubleSpinBox(parent);
      w->setLocale(QLocale::c());
      auto* num = static_cast<TNumberEdit*>(ctl);
      QObject::connect(w, &QDoubleSpinBox::valueChanged, w, [this, num, w](double v) {
        if (Syncing() || !Alive(num)) return;
        num->UserSetText(StdStr(QString::number(v, 'f', w->decimals())));
        AfterAction(num);
      });
      b.Widget = w;
      break;
    }
    case TKind::ScrollBar: {
      auto* w = new QScrollBar(parent);
      auto* bar = static_cast<TScrollBar*>(ctl);
      QObject::connect(w, &QScrollBar::valueChanged, w, [this, bar, w](int v) {
        if (Syncing() || !Alive(bar)) return;
        bar->UserScroll(v, !w->isSliderDown());
        AfterAction(bar);
      });
      QObject::connect(w, &QScrollBar::sliderReleased, w, [this, bar, w] {
        if (Syncing() || !Alive(bar)) return;
        bar->UserScroll(w->value(), true);
        AfterAction(bar);
      });
      b.Widget = w;
      break;
    }
    case TKind::ProgressBar:
    case TKind::Gauge: {
      auto* w = new QProgressBar(parent);
      w->setTextVisible(c.Kind() == TKind::Gauge);
      w->setAlignment(Qt::AlignCenter);
      b.Widget = w;
      break;
    }
    case TKind::StatusBar: {
      auto* w = new QStatusBar(parent);
      w->setSizeGripEnabled(false);
      b.Widget = w;
      break;
    }
    case TKind::Memo: {
      auto* w = new QPlainTextEdit(parent);
      auto* memo = static_cast<TMemo*>(ctl);
      // The caret and the selection of the widget are the memo's selection.
      auto takeSelection = [memo, w] {
        const QTextCursor cur = w->textCursor();
        const QString text = w->toPlainText();
        const int start = WidgetToMemo(text, cur.selectionStart());
        const int end = WidgetToMemo(text, cur.selectionEnd());
        memo->SetSelection(start, end - start);
      };
      QObject::connect(w, &QPlainTextEdit::textChanged, w, [this, memo, w, takeSelection] {
        if (Syncing() || !Alive(memo) || memo->ReadOnly()) return;
        memo->SetText(StdStr(w->toPlainText()));
        if (Alive(memo)) takeSelection();
        AfterAction(memo);
      });
      auto selection = [this, memo, w, takeSelection] {
        // While a person types, the caret moves before the text is taken.
        if (Syncing() || !Alive(memo) || MemoLinesOf(w->toPlainText()) != memo->Lines()) return;
        takeSelection();
      };
      QObject::connect(w, &QPlainTextEdit::selectionChanged, w, selection);
      QObject::connect(w, &QPlainTextEdit::cursorPositionChanged, w, selection);
      b.Widget = w;
      break;
    }
    case TKind::Shape:
    case TKind::Image:
    case TKind::AnimatedImage: {
      auto* w = new QLabel(parent);
      b.Widget = w;
      if (c.Kind() == TKind::AnimatedImage) {
        auto* anim = static_cast<TAnimatedImage*>(ctl);
        b.Animation = new QTimer(w);
        QObject::connect(b.Animation, &QTimer::timeout, w, [this, anim] {
          if (!Alive(anim)) return;
          anim->Advance();
          AfterAction(anim);
        });
      }
      break;
    }
    case TKind::PaintBox: {
      auto* w = new TQtPaintBox(*this, *static_cast<TPaintBox*>(ctl), parent);
      b.Widget = w;
      break;
    }
    case TKind::PageControl: {
      auto* w = new QTabWidget(parent);
      auto* pages = static_cast<TPageControl*>(ctl);
      QObject::connect(w, &QTabWidget::currentChanged, w, [this, pages](int index) {
        if (Syncing() || !Alive(pages) || index < 0) return;
        pages->UserSelectPage(index);
        AfterAction(pages);
      });
      b.Widget = w;
      break;
    }
    case TKind::TabSheet: {
      auto* w = new QWidget();  // the page control takes it as a page
      b.Widget = w;
      break;
    }
    case TKind::Panel: {
      auto* w = new TQtPanel(*this, c, parent);
      b.Widget = w;
      break;
    }
    case TKind::GroupBox: {
      auto* w = new TQtGroupBox(parent);
      b.Widget = w;
      break;
    }
    case TKind::Bevel: {
      auto* w = new QFrame(parent);
      w->setFrameStyle(QFrame::Box | QFrame::Sunken);
      b.Widget = w;
      break;
    }
    default: {
      // A kind without a mapping still gets a place, so its children can be shown.
      auto* w = new QWidget(parent);
      b.Widget = w;
      break;
    }
  }
  b.Widget->setObjectName(QStr(c.Name()));
  // Every control gets its mouse; a press a control leaves goes no further (a label on a
  // panel is not the panel).
  b.Widget->setAttribute(Qt::WA_NoMousePropagation);
  (new TQtMouseFilter(*this, c, b.Widget, ClicksOnMouse(c.Kind())))->Watch();
  b.Container = b.Widget;
  bindings_[&c] = b;
  Sync(c, TChange::Attached);
  if (c.Kind() == TKind::TabSheet)
    if (TPageControl* pc = static_cast<TTabSheet&>(c).PageControl(); pc && bindings_.count(pc))
      SyncPages(*pc);
}

// ---------------------------------------------------------------- bringing widgets up to date

void TQtRenderer::SyncPages(TPageControl& pc) {
  auto it = bindings_.find(&pc);
  if (it == bindings_.end()) return;
  auto* tabs = qobject_cast<QTabWidget*>(it->second.Widget.data());
  if (!tabs) return;
  TQtSyncScope scope(*this);
  std::vector<QWidget*> pages;
  for (int i = 0; i < pc.PageCount(); ++i) {
    auto pit = bindings_.find(pc.Page(i));
    if (pit != bindings_.end() && pit->second.Widget) pages.push_back(pit->second.Widget);
  }
  bool same = tabs->count() == static_cast<int>(pages.size());
  for (int i = 0; same && i < tabs->count(); ++i) same = tabs->widget(i) == pages[i];
  if (!same) {
    while (tabs->count() > 0) tabs->removeTab(0);
    for (QWidget* p : pages) tabs->addTab(p, QString());
  }
  for (int i = 0; i < pc.PageCount() && i < tabs->count(); ++i) {
    TTabSheet* sheet = pc.Page(i);
    tabs->setTabText(i, QStr(sheet->Caption()));
    tabs->setTabVisible(i, sheet->TabVisible());
    tabs->setTabEnabled(i, sheet->Enabled());
    const TBitmap* image = pc.TabImage(*sheet);
    tabs->setTabIcon(i, image ? QIcon(QPixmap::fromImage(QImageOf(*image))) : QIcon());
  }
  if (pc.ActivePageIndex() >= 0 && pc.ActivePageIndex() < tabs->count())
    tabs->setCurrentIndex(pc.ActivePageIndex());
}

void TQtRenderer::Sync(TControl& c, TChange what) {
  auto it = bindings_.find(&c);
  if (it == bindings_.end() || !it->second.Widget) return;
  QWidget* w = it->second.Widget;
  TQtSyncScope scope(*this);
  const bool all = what == TChange::Attached;
  const bool pictures = all || what == TChange::Picture || what == TChange::Paint ||
                        what == TChange::Geometry || what == TChange::Style;

  if (c.Kind() == TKind::Form) {
    auto& form = static_cast<TForm&>(c);
    auto* win = static_cast<TQtFormWindow*>(w);
    win->setWindowTitle(QStr(form.Caption()));
    Qt::WindowFlags flags = Qt::Window;
    switch (form.BorderStyle()) {
      case bsDialog:
        flags = Qt::Dialog;
        break;
      case bsToolWindow:
        flags = Qt::Tool;
        break;
      case bsNone:
        flags = Qt::Window | Qt::FramelessWindowHint;
        break;
      default:
        break;
    }
    if (form.FormStyle() == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (win->windowFlags() != flags) {
      const bool shown = win->isVisible();
      win->setWindowFlags(flags);
      if (shown) win->show();
    }
    const bool fixed = form.BorderStyle() != bsSizeable && form.BorderStyle() != bsNone;
    win->SetClientSize(form.Width(), form.Height(), fixed);
    // A shown window follows its form's position (a handler may move it, as "Details.." does);
    // before it shows, ShowForm places it by the form's Position rule.
    if (win->isVisible() && win->pos() != QPoint(form.Left(), form.Top()))
      win->move(form.Left(), form.Top());
    if (what == TChange::ZOrder && win->isVisible()) {
      win->raise();
      win->activateWindow();
    }
    if (what == TChange::Paint && win->isVisible() && !painting_) win->Client()->repaint();
    SetPalette(win->Client(), QPalette::Window, QColorOf(form.Color()));
    win->setEnabled(form.Enabled());
    win->setFont(QFontOf(form.Font()));
    if (form.Menu() != nullptr || MenuBarOf(form) != nullptr)
      if (what == TChange::Items || all) RebuildMenu(form);
    return;
  }

  // The widget lies on its parent's container (a control may change its parent).
  if (c.Kind() != TKind::TabSheet && c.Parent()) {
    QWidget* container = ContainerOf(*c.Parent());
    if (container && w->parentWidget() != container) w->setParent(container);
  }
  if (c.Kind() != TKind::TabSheet) {
    w->setGeometry(c.Left(), c.Top(), std::max(c.Width(), 0), std::max(c.Height(), 0));
    w->setVisible(c.Visible());
  }
  w->setEnabled(c.Enabled());
  w->setToolTip(c.ShowHint() ? QStr(c.Hint()) : QString());
  if (all || what == TChange::Font) {
    w->setFont(QFontOf(c.Font()));
    const QColor text = QColorOf(c.Font().Color);
    SetPalette(w, QPalette::WindowText, text);
    SetPalette(w, QPalette::Text, text);
    SetPalette(w, QPalette::ButtonText, text);
  }
  if ((all || what == TChange::Color) && FieldColoured(c.Kind())) {
    // The designed field colour keeps the desktop's own; any other is shown.
    const QColor field =
        c.Color() == clWindow ? QApplication::palette().color(QPalette::Base) : QColorOf(c.Color());
    SetPalette(w, QPalette::Base, field);
    if (QLineEdit* line = LineEditOf(w)) SetPalette(line, QPalette::Base, field);
  }
  if (what == TChange::ZOrder && c.Parent())
    // The widgets stack as the controls are ordered, back to front.
    for (TControl* sibling : c.Parent()->Controls())
      if (QWidget* sw = WidgetOf(*sibling); sw && sibling->Kind() != TKind::TabSheet) sw->raise();
  if (all || what == TChange::Cursor) {
    if (c.Cursor() == crDefault)
      w->unsetCursor();
    else
      w->setCursor(QtCursorOf(c.Cursor()));
  }

  switch (c.Kind()) {
    case TKind::Label: {
      auto& l = static_cast<TLabel&>(c);
      auto* q = static_cast<QLabel*>(w);
      q->setText(PlainCaption(l.Caption()));
      q->setAlignment(QtAlignOf(l.Alignment()));
      q->setWordWrap(l.WordWrap());
      q->setAutoFillBackground(!l.Transparent());
      if (!l.Transparent()) SetPalette(q, QPalette::Window, QColorOf(l.Color()));
      break;
    }
    case TKind::Button: {
      auto& b = static_cast<TButton&>(c);
      auto* q = static_cast<QPushButton*>(w);
      q->setText(QStr(b.Caption()));
      q->setDefault(b.Default());
      break;
    }
    case TKind::SpeedButton: {
      auto& b = static_cast<TSpeedButton&>(c);
      auto* q = static_cast<QToolButton*>(w);
      q->setText(QStr(b.Caption()));
      q->setAutoRaise(b.Flat());
      q->setCheckable(b.GroupIndex() != 0);
      q->setChecked(b.Down());
      if (pictures) {
        q->setIcon(b.Glyph().Empty() ? QIcon() : QIcon(QPixmap::fromImage(QImageOf(b.Glyph()))));
        if (!b.Glyph().Empty()) q->setIconSize(QSize(b.Glyph().Width(), b.Glyph().Height()));
      }
      q->setToolButtonStyle(b.Glyph().Empty()     ? Qt::ToolButtonTextOnly
                            : b.Caption().empty() ? Qt::ToolButtonIconOnly
                                                  : Qt::ToolButtonTextBesideIcon);
      break;
    }
    case TKind::CheckBox: {
      auto& b = static_cast<TCheckBox&>(c);
      auto* q = static_cast<QCheckBox*>(w);
      q->setText(QStr(b.Caption()));
      q->setChecked(b.Checked());
      break;
    }
    case TKind::RadioButton: {
      auto& b = static_cast<TRadioButton&>(c);
      auto* q = static_cast<QRadioButton*>(w);
      q->setText(QStr(b.Caption()));
      q->setChecked(b.Checked());
      break;
    }
    case TKind::Edit:
    case TKind::FilenameEdit:
    case TKind::DirectoryEdit: {
      auto& e = static_cast<TEdit&>(c);
      QLineEdit* line = LineEditOf(w);
      if (c.Kind() != TKind::Edit) {
        const int bw = std::min(std::max(c.Height(), 16), std::max(c.Width(), 0));
        line->setGeometry(0, 0, std::max(c.Width() - bw, 0), std::max(c.Height(), 0));
        if (auto* more = w->findChild<QToolButton*>("browse"))
          more->setGeometry(std::max(c.Width() - bw, 0), 0, bw, std::max(c.Height(), 0));
      }
      if (line->text() != QStr(e.Text())) line->setText(QStr(e.Text()));
      line->setReadOnly(e.ReadOnly());
      // Setting the limit resets the text in Qt (the cursor jumps to the end, the selection
      // goes): only a changed limit is set.
      if (const int limit = e.MaxLength() > 0 ? e.MaxLength() : 32767; line->maxLength() != limit)
        line->setMaxLength(limit);
      break;
    }
    case TKind::ComboBox: {
      auto& cb = static_cast<TComboBox&>(c);
      auto* q = static_cast<QComboBox*>(w);
      const bool editable = cb.Style() == csDropDown;
      if (q->isEditable() != editable) q->setEditable(editable);
      if (!SameItems(ComboItems(*q), cb.Items())) {
        q->clear();
        for (const std::string& s : cb.Items()) q->addItem(QStr(s));
      }
      q->setCurrentIndex(cb.ItemIndex());
      if (editable) {
        QLineEdit* line = q->lineEdit();
        if (line && !line->property("zzTyped").toBool()) {
          line->setProperty("zzTyped", true);
          QObject::connect(line, &QLineEdit::textEdited, line, [this, ctl = &cb](const QString& t) {
            if (Syncing() || !Alive(ctl)) return;
            ctl->UserSetText(StdStr(t));
            AfterAction(ctl);
          });
        }
        if (q->currentText() != QStr(cb.Text())) q->setEditText(QStr(cb.Text()));
      }
      break;
    }
    case TKind::ListBox: {
      auto& lb = static_cast<TListBox&>(c);
      auto* q = static_cast<QListWidget*>(w);
      if (!SameItems(ListItems(*q), lb.Items())) {
        q->clear();
        for (const std::string& s : lb.Items()) q->addItem(QStr(s));
      }
      q->setCurrentRow(lb.ItemIndex());
      break;
    }
    case TKind::SpinEdit: {
      auto& s = static_cast<TSpinEdit&>(c);
      auto* q = static_cast<QSpinBox*>(w);
      if (s.MinValue() == 0 && s.MaxValue() == 0)
        q->setRange(INT_MIN, INT_MAX);
      else
        q->setRange(s.MinValue(), s.MaxValue());
      q->setSingleStep(s.Increment());
      q->setValue(s.Value());
      break;
    }
    case TKind::NumberEdit: {
      auto& n = static_cast<TNumberEdit&>(c);
      auto* q = static_cast<QDoubleSpinBox*>(w);
      q->setDecimals(n.Decimals());
      if (n.MinValue() == 0 && n.MaxValue() == 0)
        q->setRange(-1e12, 1e12);
      else
        q->setRange(n.MinValue(), n.MaxValue());
      q->setSingleStep(n.Increment());
      q->setValue(n.Value());
      break;
    }
    case TKind::ScrollBar: {
      auto& s = static_cast<TScrollBar&>(c);
      auto* q = static_cast<QScrollBar*>(w);
      q->setOrientation(s.ScrollKind() == sbVertical ? Qt::Vertical : Qt::Horizontal);
      q->setRange(s.Min(), s.Max());
      q->setSingleStep(s.SmallChange());
      q->setPageStep(s.LargeChange());
      q->setValue(s.Position());
      break;
    }
    case TKind::ProgressBar: {
      auto& p = static_cast<TProgressBar&>(c);
      auto* q = static_cast<QProgressBar*>(w);
      q->setRange(p.Min(), std::max(p.Max(), p.Min()));
      q->setValue(p.Position());
      break;
    }
    case TKind::Gauge: {
      auto& g = static_cast<TGauge&>(c);
      auto* q = static_cast<QProgressBar*>(w);
      q->setOrientation(g.GaugeKind() == gkVerticalBar ? Qt::Vertical : Qt::Horizontal);
      q->setRange(g.MinValue(), std::max(g.MaxValue(), g.MinValue()));
      q->setValue(g.Progress());
      q->setFormat(QString("%1%").arg(g.PercentDone()));  // the gauge's own rounding
      SetPalette(q, QPalette::Highlight, QColorOf(g.ForeColor()));
      break;
    }
    case TKind::StatusBar: {
      auto& s = static_cast<TStatusBar&>(c);
      auto* q = static_cast<QStatusBar*>(w);
      QList<QLabel*> labels = q->findChildren<QLabel*>("panel", Qt::FindDirectChildrenOnly);
      if (labels.size() != static_cast<qsizetype>(s.Panels().size())) {
        for (QLabel* l : labels) {
          q->removeWidget(l);
          delete l;
        }
        labels.clear();
        for (size_t i = 0; i < s.Panels().size(); ++i) {
          auto* l = new QLabel(q);
          l->setObjectName("panel");
          l->setTextFormat(Qt::PlainText);
          l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
          q->addWidget(l, i + 1 == s.Panels().size() ? 1 : 0);
          labels.push_back(l);
        }
      }
      for (size_t i = 0; i < s.Panels().size(); ++i) {
        QLabel* l = labels[static_cast<qsizetype>(i)];
        l->setText(QStr(s.Panels()[i].Text));
        if (i + 1 < s.Panels().size()) l->setFixedWidth(std::max(s.Panels()[i].Width, 0));
      }
      if (s.SimplePanel())
        q->showMessage(QStr(s.SimpleText()));
      else
        q->clearMessage();
      break;
    }
    case TKind::Memo: {
      auto& m = static_cast<TMemo&>(c);
      auto* q = static_cast<QPlainTextEdit*>(w);
      const bool lines = all || what == TChange::Items || what == TChange::Text;
      if (lines && MemoLinesOf(q->toPlainText()) != m.Lines()) q->setPlainText(MemoWidgetText(m));
      const QString text = q->toPlainText();
      q->setReadOnly(m.ReadOnly());
      q->setLineWrapMode(m.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      // Compared as the memo counts: a caret after a last line break, which the memo cannot
      // hold, stays where the person put it.
      QTextCursor cur = q->textCursor();
      const int size = static_cast<int>(m.Text().size());
      const int shownStart = std::min(WidgetToMemo(text, cur.selectionStart()), size);
      const int shownEnd = std::min(WidgetToMemo(text, cur.selectionEnd()), size);
      const bool selection = all || what == TChange::State;  // a text change keeps the caret
      if (selection && (shownStart != m.SelStart() || shownEnd - shownStart != m.SelLength())) {
        const int start = MemoToWidget(m.Text(), m.SelStart());
        const int end = MemoToWidget(m.Text(), m.SelStart() + m.SelLength());
        cur.setPosition(std::min<int>(start, static_cast<int>(text.size())));
        cur.setPosition(std::min<int>(end, static_cast<int>(text.size())), QTextCursor::KeepAnchor);
        q->setTextCursor(cur);
      }
      break;
    }
    case TKind::Shape: {
      if (pictures || what == TChange::Color)
        static_cast<QLabel*>(w)->setPixmap(
            QPixmap::fromImage(QImageOf(static_cast<TShape&>(c).Render())));
      break;
    }
    case TKind::Image: {
      auto& im = static_cast<TImage&>(c);
      auto* q = static_cast<QLabel*>(w);
      if (pictures) q->setPixmap(QPixmap::fromImage(QImageOf(im.Picture())));
      q->setScaledContents(im.Stretch());
      q->setAlignment(im.Center() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
      break;
    }
    case TKind::AnimatedImage: {
      auto& a = static_cast<TAnimatedImage&>(c);
      auto* q = static_cast<QLabel*>(w);
      const auto& frames = a.Frames();
      const int i = a.FrameIndex();
      q->setPixmap(i >= 0 && i < static_cast<int>(frames.size())
                       ? QPixmap::fromImage(QImageOf(frames[static_cast<size_t>(i)]))
                       : QPixmap());
      q->setAlignment(Qt::AlignCenter);
      if (QTimer* t = it->second.Animation) {
        const bool run = a.Active() && frames.size() > 1 && a.Interval() > 0;
        if (run && (!t->isActive() || t->interval() != a.Interval()))
          t->start(a.Interval());
        else if (!run)
          t->stop();
      }
      break;
    }
    case TKind::PaintBox:
      // A box that needs painting paints when Qt next draws; a drawn surface (Repaint, a step
      // of a stepped render) is shown at once.
      if (what == TChange::Paint && !static_cast<TPaintBox&>(c).NeedsPaint() && w->isVisible() &&
          !painting_)
        w->repaint();
      else if (what == TChange::Paint || what == TChange::Style || all)
        w->update();
      break;
    case TKind::PageControl:
      SyncPages(static_cast<TPageControl&>(c));
      break;
    case TKind::TabSheet:
      if (TPageControl* pc = static_cast<TTabSheet&>(c).PageControl()) SyncPages(*pc);
      break;
    case TKind::Panel: {
      auto& p = static_cast<TPanel&>(c);
      auto* q = static_cast<QFrame*>(w);
      switch (p.BevelOuter()) {
        case bvNone:
          q->setFrameStyle(QFrame::NoFrame);
          break;
        case bvLowered:
          q->setFrameStyle(QFrame::Panel | QFrame::Sunken);
          break;
        case bvRaised:
          q->setFrameStyle(QFrame::Panel | QFrame::Raised);
          break;
      }
      SetPalette(q, QPalette::Window, QColorOf(p.Color()));
      q->update();
      break;
    }
    case TKind::GroupBox:
      static_cast<TQtGroupBox*>(w)->setTitle(QStr(c.Caption()));
      break;
    default:
      break;
  }
}

}  // namespace zezivo
