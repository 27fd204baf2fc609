// The mapping of each control kind to its Qt widget, one entry per kind in a table: the
// function that makes the widget (with the signals that carry a person's actions to the
// control) and the one that brings the widget up to date with the control. What every
// control shares (place, visibility, font, hint, cursor, field colour, mouse) is done once
// around them.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "platform/ui/qt/qt_internal.h"

namespace zezivo {

namespace {

// A negative Height is taken as the size in pixels, so -11 gives 11. A positive one is taken as a
// line height of which four fifths are glyph, rounded to the nearest: 16 gives (64 + 2) / 5 = 13.
// Height 0 works out as 0 and is raised to 1, because Qt refuses a pixel size of 0.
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

// Compares count, order and text. The list and combo syncs rebuild their widget when this is
// false, so a changed text at any place is enough to refill the whole widget.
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
  // Counts the characters before pos but skips each '\r' that has a '\n' right after it. In
  // "ab\r\ncd" the memo position 4, before the c, becomes 3. A '\r' standing alone still counts,
  // and a pos beyond the text stops at its end.
  int w = 0;
  for (int i = 0; i < pos && i < static_cast<int>(text.size()); ++i)
    if (!(text[i] == '\r' && i + 1 < static_cast<int>(text.size()) && text[i + 1] == '\n')) ++w;
  return w;
}

// The way back from MemoToWidget: each '\n' before pos adds one for the '\r' the memo counts with
// it. In "ab\ncd" the widget position 3 becomes 4.
int WidgetToMemo(const QString& text, int pos) {
  int m = pos;
  for (int i = 0; i < pos && i < text.size(); ++i)
    if (text[i] == '\n') ++m;
  return m;
}

// Joins the lines with '\n' between them and none after the last, so MemoLinesOf gives the same
// lines back unless the last one is empty.
QString MemoWidgetText(const TMemo& m) {
  QStringList lines;
  for (const std::string& l : m.Lines()) lines << QStr(l);
  return lines.join('\n');
}

// The lines the memo makes of the widget's text: a last line break starts no line, so a
// person who has just pressed Enter sees the cursor stay on the new line.
std::vector<std::string> MemoLinesOf(const QString& text) {
  // "a\n" splits into "a" and "", and the empty last part is dropped, which leaves one line.
  // "a\n\n" keeps "a" and one empty line. Empty text splits into a single empty part and so gives
  // no lines at all.
  QStringList parts = text.split('\n');
  if (!parts.isEmpty() && parts.back().isEmpty()) parts.removeLast();
  std::vector<std::string> lines;
  for (const QString& p : parts) lines.push_back(StdStr(p));
  return lines;
}

// Changes one role and keeps the rest of the widget's palette. An equal colour returns early,
// which spares the palette change and the redraw Qt would do for it on each sync.
void SetPalette(QWidget* w, QPalette::ColorRole role, const QColor& color) {
  QPalette p = w->palette();
  if (p.color(role) == color) return;
  p.setColor(role, color);
  w->setPalette(p);
}

// The widget itself when it is a line edit, else a line edit found inside it: the one in a browse
// edit's box, in a spin box or in an editable combo box. The result is null for a widget without
// one, such as a list box, so callers that may meet such a widget have to check.
QLineEdit* LineEditOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e;
  return w->findChild<QLineEdit*>();
}

// A handler for a widget's signal: runs the person's action on the control unless the
// renderer itself caused the signal or the control is gone, then brings it up to date.
template <class C, class F>
auto Act(TQtRenderer& r, C* c, F action) {
  // The control is held as a bare pointer, so Alive is asked before the action touches it. Syncing
  // comes first because Sync and SyncPages write to widgets under a TQtSyncScope, and those writes
  // raise the same signals as a person's input; without the test a sync would come back as an
  // action. The handler takes whatever arguments the signal carries and hands them on.
  return [&r, c, action](auto... args) {
    if (r.Syncing() || !r.Alive(c)) return;
    action(args...);
    r.AfterAction(c);
  };
}

// clicked comes from the mouse and from the keyboard alike, but not from setChecked. Kinds
// connected here therefore stand as kNoClicks in the table; otherwise a mouse click would reach
// the control twice. The button is also the context of the connection, so the handler goes when
// the button goes.
void ClickOn(TQtRenderer& r, TControl& c, QAbstractButton* button) {
  QObject::connect(button, &QAbstractButton::clicked, button,
                   Act(r, &c, [&c](bool) { c.UserClick(); }));
}

QIcon IconOf(const TBitmap& picture) {
  return picture.Empty() ? QIcon() : QIcon(QPixmap::fromImage(QImageOf(picture)));
}

// ---------------------------------------------------------------- texts, frames, buttons

TQtMade MakeLabel(TQtRenderer&, TControl&, QWidget* parent) {
  // Without the plain format QLabel guesses whether a text is rich, and a caption with tags in it
  // would be shown as markup.
  auto* w = new QLabel(parent);
  w->setTextFormat(Qt::PlainText);
  return {w};
}

void SyncLabel(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& l = static_cast<TLabel&>(c);
  auto* q = static_cast<QLabel*>(w);
  q->setText(PlainCaption(l.Caption()));
  q->setAlignment(QtAlignOf(l.Alignment()));
  q->setWordWrap(l.WordWrap());
  // Qt paints the Window colour behind a label only when the background is filled, so the colour
  // needs setting just for a label that is not transparent.
  q->setAutoFillBackground(!l.Transparent());
  if (!l.Transparent()) SetPalette(q, QPalette::Window, QColorOf(l.Color()));
}

TQtMade MakeButton(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QPushButton(parent);
  // In a dialog Qt makes push buttons auto-default, and the one with the focus would take over
  // Enter. With this off, the control's Default alone decides, through SyncButton.
  w->setAutoDefault(false);
  ClickOn(r, c, w);
  return {w};
}

void SyncButton(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& b = static_cast<TButton&>(c);
  auto* q = static_cast<QPushButton*>(w);
  q->setText(QStr(b.Caption()));
  q->setDefault(b.Default());
}

TQtMade MakeSpeedButton(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QToolButton(parent);
  ClickOn(r, c, w);
  return {w};
}

void SyncSpeedButton(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate& u) {
  auto& b = static_cast<TSpeedButton&>(c);
  auto* q = static_cast<QToolButton*>(w);
  q->setText(QStr(b.Caption()));
  q->setAutoRaise(b.Flat());
  // Checkable has to be set before checked: Qt ignores setChecked(true) on a button that is not
  // checkable. A button with GroupIndex 0 is thus a plain push button, whatever Down says.
  q->setCheckable(b.GroupIndex() != 0);
  q->setChecked(b.Down());
  // The glyph is converted only for updates that can alter a picture. The button style below is
  // chosen on each sync, since a new caption can change it as well.
  if (u.Pictures) {
    q->setIcon(IconOf(b.Glyph()));
    if (!b.Glyph().Empty()) q->setIconSize(QSize(b.Glyph().Width(), b.Glyph().Height()));
  }
  // No glyph shows the text alone, a glyph without a caption shows the icon alone, and with both
  // the text stands beside the icon.
  q->setToolButtonStyle(b.Glyph().Empty()     ? Qt::ToolButtonTextOnly
                        : b.Caption().empty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
}

TQtMade MakeCheckBox(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QCheckBox(parent);
  ClickOn(r, c, w);
  return {w};
}

void SyncCheckBox(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto* q = static_cast<QCheckBox*>(w);
  q->setText(QStr(c.Caption()));
  // setChecked raises toggled, not clicked, so bringing the box up to date does not run the click
  // handler. After a click this also overrides the state Qt gave the box with the one the control
  // settled on.
  q->setChecked(static_cast<TCheckBox&>(c).Checked());
}

TQtMade MakeRadioButton(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QRadioButton(parent);
  w->setAutoExclusive(false);  // the toolkit keeps the group
  ClickOn(r, c, w);
  return {w};
}

void SyncRadioButton(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto* q = static_cast<QRadioButton*>(w);
  q->setText(QStr(c.Caption()));
  q->setChecked(static_cast<TRadioButton&>(c).Checked());
}

TQtMade MakeInnerWindow(TQtRenderer& r, TControl& c, QWidget* parent) {
  return {new TQtPanel(r, c, parent)};
}

TQtMade MakePanel(TQtRenderer& r, TControl& c, QWidget* parent) {
  return {new TQtPanel(r, c, parent)};
}

// Serves InnerWindow as well as Panel in the table, so a control of either kind has to be a TPanel
// for the cast to hold.
void SyncPanel(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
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
  // The frame style and the palette may both be unchanged, in which case Qt would draw nothing
  // anew; this queues a redraw in any case.
  q->update();
}

TQtMade MakeGroupBox(TQtRenderer&, TControl&, QWidget* parent) {
  return {new TQtGroupBox(parent)};
}

void SyncGroupBox(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  static_cast<TQtGroupBox*>(w)->setTitle(QStr(c.Caption()));
}

TQtMade MakeBevel(TQtRenderer&, TControl&, QWidget* parent) {
  auto* w = new QFrame(parent);
  w->setFrameStyle(QFrame::Box | QFrame::Sunken);
  return {w};
}

// A kind without a widget of its own still gets a place, so its children can be shown.
TQtMade MakePlain(TQtRenderer&, TControl&, QWidget* parent) {
  return {new QWidget(parent)};
}

// For kinds that need no more than the shared steps. Sync calls the mapping's function without
// testing it for null, so each entry has to name one.
void SyncNothing(TQtRenderer&, TControl&, QWidget*, const TQtUpdate&) {}

// ---------------------------------------------------------------- edits

void ConnectLine(TQtRenderer& r, TEdit& edit, QLineEdit* line) {
  // textEdited is raised by a person's editing and not by setText, so the setText in SyncEdit does
  // not come back here.
  QObject::connect(line, &QLineEdit::textEdited, line,
                   Act(r, &edit, [&edit](const QString& t) { edit.UserSetText(StdStr(t)); }));
  // The filter is a child of the line edit and is deleted with it.
  line->installEventFilter(new TQtKeyFilter(r, edit, line));
}

TQtMade MakeEdit(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* line = new QLineEdit(parent);
  ConnectLine(r, static_cast<TEdit&>(c), line);
  return {line};
}

// A file or folder edit: the line with a browse button at its right end.
TQtMade MakeBrowseEdit(TQtRenderer& r, TControl& c, QWidget* parent) {
  // The box is the bound widget and has no layout: SyncEdit places the line and the button in it
  // on each sync. It finds the button by its object name, so the name here and the one there must
  // stay equal.
  auto* box = new QWidget(parent);
  auto* line = new QLineEdit(box);
  auto* more = new QToolButton(box);
  more->setText("...");
  more->setObjectName("browse");
  QObject::connect(more, &QToolButton::clicked, more, Act(r, &c, [&c](bool) {
                     if (!c.EffectiveEnabled()) return;
                     // ButtonClick is called through the concrete class. A further kind given to
                     // MakeBrowseEdit needs a branch of its own here, or it would be cast to
                     // TDirectoryEdit.
                     if (c.Kind() == TKind::FilenameEdit)
                       static_cast<TFilenameEdit&>(c).ButtonClick();
                     else
                       static_cast<TDirectoryEdit&>(c).ButtonClick();
                   }));
  ConnectLine(r, static_cast<TEdit&>(c), line);
  return {box};
}

// Brings all three edit kinds up to date: for a plain edit the widget is the line itself, for the
// browse kinds the line is looked up in the box. A MaxLength of 0 or less means no limit, for
// which Qt's default of 32767 is set.
void SyncEdit(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& e = static_cast<TEdit&>(c);
  QLineEdit* line = LineEditOf(w);
  if (c.Kind() != TKind::Edit) {
    // The button is as wide as the control is high, at least 16, but no wider than the control. At
    // 120 by 21 it takes 21 and the line gets 99; at 10 by 21 the button takes all 10 and the line
    // has width 0.
    const int bw = std::min(std::max(c.Height(), 16), std::max(c.Width(), 0));
    line->setGeometry(0, 0, std::max(c.Width() - bw, 0), std::max(c.Height(), 0));
    if (auto* more = w->findChild<QToolButton*>("browse"))
      more->setGeometry(std::max(c.Width() - bw, 0), 0, bw, std::max(c.Height(), 0));
  }
  // setText moves the cursor to the end and clears the undo history, so text that is already
  // shown, as after a keystroke the control accepted as typed, is left alone.
  if (line->text() != QStr(e.Text())) line->setText(QStr(e.Text()));
  line->setReadOnly(e.ReadOnly());
  // Setting the limit resets the text in Qt (the cursor jumps to the end, the selection
  // goes): only a changed limit is set.
  if (const int limit = e.MaxLength() > 0 ? e.MaxLength() : 32767; line->maxLength() != limit)
    line->setMaxLength(limit);
}

// valueChanged comes from typing, from the arrows and from setValue in SyncSpinEdit; Act drops the
// last kind. The C locale shows the digits without group separators, the same form std::to_string
// hands to the control.
TQtMade MakeSpinEdit(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QSpinBox(parent);
  w->setLocale(QLocale::c());
  auto* spin = static_cast<TSpinEdit*>(&c);
  QObject::connect(w, &QSpinBox::valueChanged, w,
                   Act(r, spin, [spin](int v) { spin->UserSetText(std::to_string(v)); }));
  return {w};
}

void SyncSpinEdit(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& s = static_cast<TSpinEdit&>(c);
  auto* q = static_cast<QSpinBox*>(w);
  // Both limits at 0 stand for no limits. The range has to be set before the value, because Qt
  // clamps a value to the range in force: going from 0..10 to 0..100 with value 50, the other
  // order would leave 10.
  if (s.MinValue() == 0 && s.MaxValue() == 0)
    q->setRange(INT_MIN, INT_MAX);
  else
    q->setRange(s.MinValue(), s.MaxValue());
  q->setSingleStep(s.Increment());
  q->setValue(s.Value());
  q->setReadOnly(s.ReadOnly());  // the arrows go dim too
}

// The value goes to the control as text with as many decimals as the box shows: 2.5 with two
// decimals arrives as "2.50". The C locale makes the box use the same decimal point as
// QString::number.
TQtMade MakeNumberEdit(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QDoubleSpinBox(parent);
  w->setLocale(QLocale::c());
  auto* num = static_cast<TNumberEdit*>(&c);
  QObject::connect(w, &QDoubleSpinBox::valueChanged, w, Act(r, num, [num, w](double v) {
                     num->UserSetText(StdStr(QString::number(v, 'f', w->decimals())));
                   }));
  return {w};
}

void SyncNumberEdit(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& n = static_cast<TNumberEdit&>(c);
  auto* q = static_cast<QDoubleSpinBox*>(w);
  // Decimals come first, because Qt rounds the range and the value to the decimals in force: with
  // 0 decimals still set, a maximum of 1.25 would become 1.
  q->setDecimals(n.Decimals());
  if (n.MinValue() == 0 && n.MaxValue() == 0)
    q->setRange(-1e12, 1e12);
  else
    q->setRange(n.MinValue(), n.MaxValue());
  q->setSingleStep(n.Increment());
  q->setValue(n.Value());
}

// Works like MakeNumberEdit. The text handed over is the bare number in the unit on show, without
// the suffix, so UserSetText has to read it in that unit.
TQtMade MakeLengthEdit(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QDoubleSpinBox(parent);
  w->setLocale(QLocale::c());
  auto* len = static_cast<TLengthEdit*>(&c);
  QObject::connect(w, &QDoubleSpinBox::valueChanged, w, Act(r, len, [len, w](double v) {
                     len->UserSetText(StdStr(QString::number(v, 'f', w->decimals())));
                   }));
  return {w};
}

void SyncLengthEdit(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& l = static_cast<TLengthEdit&>(c);
  auto* q = static_cast<QDoubleSpinBox*>(w);
  // The limits and the increment are held in millimetres and scaled to the unit on show: a maximum
  // of 254 becomes 10 in inches. ShownValue is used as it comes, without the scale.
  const double scale = l.Units() == luInches ? 1 / 25.4 : 1.0;
  q->setDecimals(l.Decimals());
  q->setSuffix(QString::fromLatin1(l.UnitSuffix()));
  // Limits of 0 and 0 again mean none. As in the other number boxes the range precedes the value,
  // which Qt would otherwise clamp to the old range.
  if (l.MinValue() == 0 && l.MaxValue() == 0)
    q->setRange(-1e12, 1e12);
  else
    q->setRange(l.MinValue() * scale, l.MaxValue() * scale);
  q->setSingleStep(l.Increment() * scale);
  q->setValue(l.ShownValue());
}

TQtMade MakeMemo(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QPlainTextEdit(parent);
  auto* memo = static_cast<TMemo*>(&c);
  // The caret and the selection of the widget are the memo's selection.
  auto takeSelection = [memo, w] {
    // Both ends are converted to the memo's count before the length is taken, so a line break
    // inside the selection counts as two. With "c" selected in "ab\ncd" the widget has 3 to 4 and
    // the memo gets start 4, length 1; with "b\nc" selected it gets start 1, length 4.
    const QTextCursor cur = w->textCursor();
    const QString text = w->toPlainText();
    const int start = WidgetToMemo(text, cur.selectionStart());
    const int end = WidgetToMemo(text, cur.selectionEnd());
    memo->SetSelection(start, end - start);
  };
  QObject::connect(w, &QPlainTextEdit::textChanged, w, Act(r, memo, [&r, memo, w, takeSelection] {
                     if (memo->ReadOnly()) return;
                     // The text goes in before the selection, since the positions taken next refer
                     // to the new text.
                     memo->SetText(StdStr(w->toPlainText()));
                     // SetText can lead to code that destroys the memo, so it is asked for again
                     // before its selection is written.
                     if (r.Alive(memo)) takeSelection();
                   }));
  // Does not go through Act: a moved caret is noted in the memo and no AfterAction follows. It
  // therefore makes the Syncing and Alive tests itself.
  auto selection = [&r, memo, w, takeSelection] {
    // While a person types, the caret moves before the text is taken.
    if (r.Syncing() || !r.Alive(memo) || MemoLinesOf(w->toPlainText()) != memo->Lines()) return;
    takeSelection();
  };
  QObject::connect(w, &QPlainTextEdit::selectionChanged, w, selection);
  QObject::connect(w, &QPlainTextEdit::cursorPositionChanged, w, selection);
  return {w};
}

void SyncMemo(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate& u) {
  auto& m = static_cast<TMemo&>(c);
  auto* q = static_cast<QPlainTextEdit*>(w);
  // The text is compared only for changes that can touch it; a change of state or font must not
  // replace what a person is typing.
  const bool lines = u.All || u.What == TChange::Items || u.What == TChange::Text;
  // Compared as lines, not as strings, so a line break just typed at the end does not count as a
  // difference. setPlainText would put the caret at the start and drop the undo history.
  if (lines && MemoLinesOf(q->toPlainText()) != m.Lines()) q->setPlainText(MemoWidgetText(m));
  const QString text = q->toPlainText();
  q->setReadOnly(m.ReadOnly());
  q->setLineWrapMode(m.WordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Compared as the memo counts: a caret after a last line break, which the memo cannot
  // hold, stays where the person put it.
  QTextCursor cur = q->textCursor();
  // The cap makes a caret that the memo cannot hold equal to the end of its text. With "ab\n" on
  // show and the caret at 3, the memo count is 4; for a memo text of "ab" it is capped to 2, which
  // matches a SelStart of 2, and the caret is not moved.
  const int size = static_cast<int>(m.Text().size());
  const int shownStart = std::min(WidgetToMemo(text, cur.selectionStart()), size);
  const int shownEnd = std::min(WidgetToMemo(text, cur.selectionEnd()), size);
  const bool selection = u.All || u.What == TChange::State;  // a text change keeps the caret
  if (selection && (shownStart != m.SelStart() || shownEnd - shownStart != m.SelLength())) {
    // Both ends are converted from the memo's text, because the length too counts two for a line
    // break.
    const int start = MemoToWidget(m.Text(), m.SelStart());
    const int end = MemoToWidget(m.Text(), m.SelStart() + m.SelLength());
    // The first call puts anchor and caret at the start; the second, with KeepAnchor, pulls the
    // caret to the end and so selects what lies between. Both are held within the shown text,
    // since Qt refuses a position outside it.
    cur.setPosition(std::min<int>(start, static_cast<int>(text.size())));
    cur.setPosition(std::min<int>(end, static_cast<int>(text.size())), QTextCursor::KeepAnchor);
    q->setTextCursor(cur);
  }
}

// ---------------------------------------------------------------- lists

// The picture of item i of an items control as Qt shows it beside the text.
QIcon ItemIcon(const TItemsControl& items, int i) {
  // Either step may give nothing, a control without an image list or an index without a picture,
  // and the item then gets an empty icon.
  const TBitmap* image = items.Images() ? items.Images()->Image(items.ItemImageIndex(i)) : nullptr;
  return image ? IconOf(*image) : QIcon();
}

// The size of the pictures of the control's image list (the first picture's).
QSize ItemIconSize(const TItemsControl& items) {
  // The first picture stands for the whole list; with no list or no first picture, 16 by 16 is
  // used.
  const TBitmap* first = items.Images() ? items.Images()->Image(0) : nullptr;
  return first ? QSize(first->Width(), first->Height()) : QSize(16, 16);
}

// A fingerprint of how the items look, so unchanged items are not rebuilt.
QString ItemsLook(const TItemsControl& items) {
  // Holds the owner-draw flag, the item height, the address of the image list and the image index
  // of each item. The slashes keep indexes 1 and 12 apart from 11 and 2. The item texts are not
  // part of it; SameItems compares those.
  QString look = QString::number(items.OwnerDraw()) + "/" + QString::number(items.ItemHeight()) +
                 "/" + QString::number(reinterpret_cast<quintptr>(items.Images()));
  for (int i = 0; i < items.Count(); ++i) look += "/" + QString::number(items.ItemImageIndex(i));
  return look;
}

// activated is raised when a person picks an item, also when it is the one already chosen, and not
// by the setCurrentIndex in SyncComboBox.
TQtMade MakeComboBox(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* combo = static_cast<TComboBox*>(&c);
  auto* w = new TQtComboBox(r, *combo, parent);
  QObject::connect(w, &QComboBox::activated, w,
                   Act(r, combo, [combo](int index) { combo->UserSelect(index); }));
  return {w};
}

void SyncComboBox(TQtRenderer& r, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& cb = static_cast<TComboBox&>(c);
  auto* q = static_cast<QComboBox*>(w);
  const bool editable = cb.Style() == csDropDown;
  // Turning editing on creates the inner line edit and turning it off destroys it, so it is done
  // only when the style really changed; otherwise the caret and the typed text would suffer.
  if (q->isEditable() != editable) q->setEditable(editable);
  const QString look = ItemsLook(cb);
  // The look is kept on the widget as a property and is compared with the new one. A rebuild
  // starts with clear(), which also loses the current item; the setCurrentIndex further down
  // restores it.
  if (!SameItems(ComboItems(*q), cb.Items()) || q->property("zzLook").toString() != look) {
    q->clear();
    for (int i = 0; i < cb.Count(); ++i) q->addItem(ItemIcon(cb, i), QStr(cb.Items()[i]));
    q->setProperty("zzLook", look);
    q->setIconSize(ItemIconSize(cb));
    // OwnerDraw is part of the look, so switching it always leads here. The standard delegate is
    // put back only if the drawing one is in place.
    if (cb.OwnerDraw())
      q->setItemDelegate(new TQtItemDelegate(r, cb, q));
    else if (dynamic_cast<TQtItemDelegate*>(q->itemDelegate()))
      q->setItemDelegate(new QStyledItemDelegate(q));
  }
  q->setCurrentIndex(cb.ItemIndex());
  q->update();
  if (!editable) return;
  QLineEdit* line = q->lineEdit();
  // The mark sits on the line edit, not on the combo box. Each time editing is turned on Qt makes
  // a new line edit, which lacks the mark and gets connected; later syncs find the mark and do not
  // connect a second handler.
  if (line && !line->property("zzTyped").toBool()) {
    line->setProperty("zzTyped", true);
    QObject::connect(line, &QLineEdit::textEdited, line,
                     Act(r, &cb, [&cb](const QString& t) { cb.UserSetText(StdStr(t)); }));
  }
  // Has to follow setCurrentIndex, which puts the chosen item's text in the line. The control's
  // own text, perhaps typed and in no item, wins here.
  if (q->currentText() != QStr(cb.Text())) q->setEditText(QStr(cb.Text()));
}

TQtMade MakeListBox(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QListWidget(parent);
  auto* list = static_cast<TListBox*>(&c);
  auto* mouse = new TQtListMouse(r, *list, w);
  // In an item view the viewport gets the mouse events over the rows, so the filter sits there and
  // not on the list itself.
  w->viewport()->installEventFilter(mouse);
  // The keyboard moves the current row; the mouse chooses through its filter.
  QObject::connect(w, &QListWidget::currentRowChanged, w, Act(r, list, [list, mouse](int row) {
                     // Row -1 means that no row is current and chooses nothing. While the mouse is
                     // pressed the choice is left to the filter, so one press does not select
                     // twice.
                     if (row >= 0 && !mouse->Pressed()) list->UserSelect(row);
                   }));
  return {w};
}

void SyncListBox(TQtRenderer& r, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& lb = static_cast<TListBox&>(c);
  auto* q = static_cast<QListWidget*>(w);
  // The number of columns belongs to the look of a list box, so changing it rebuilds the items
  // too.
  const QString look = ItemsLook(lb) + "/" + QString::number(lb.Columns());
  if (!SameItems(ListItems(*q), lb.Items()) || q->property("zzLook").toString() != look) {
    q->clear();
    for (int i = 0; i < lb.Count(); ++i)
      q->addItem(new QListWidgetItem(ItemIcon(lb, i), QStr(lb.Items()[i])));
    q->setProperty("zzLook", look);
    q->setIconSize(ItemIconSize(lb));
    if (lb.OwnerDraw())
      q->setItemDelegate(new TQtItemDelegate(r, lb, q));
    else if (dynamic_cast<TQtItemDelegate*>(q->itemDelegate()))
      q->setItemDelegate(new QStyledItemDelegate(q));
  }
  if (lb.Columns() > 0) {
    // Pictures with their names below, in a grid of that many columns; the vertical bar is
    // always there, so the columns keep their width.
    q->setViewMode(QListView::IconMode);
    // Icon mode by itself lets a person drag items to other places; static movement keeps them in
    // the grid.
    q->setMovement(QListView::Static);
    q->setFlow(QListView::LeftToRight);
    q->setWrapping(true);
    q->setSpacing(0);
    q->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The width left after the frame on both sides and the bar. A list 200 wide with a frame of 1
    // and a bar of 16 leaves 182; three columns then get 181 / 3 = 60 each, and the 180 they fill
    // stays below 182.
    const int inner = std::max(c.Width() - 2 * q->frameWidth() -
                                   q->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, q),
                               lb.Columns());
    // A row that fills the view exactly wraps in Qt: the grid leaves a pixel spare.
    q->setGridSize(QSize((inner - 1) / lb.Columns(), lb.ShownItemHeight()));
  } else if (q->viewMode() != QListView::ListMode) {
    q->setViewMode(QListView::ListMode);
    q->setGridSize(QSize());
    q->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  }
  // Comes after a possible rebuild, because clear() has dropped the current row. An ItemIndex of
  // -1 leaves no row current.
  q->setCurrentRow(lb.ItemIndex());
}

// ---------------------------------------------------------------- ranges and bars

TQtMade MakeScrollBar(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QScrollBar(parent);
  auto* bar = static_cast<TScrollBar*>(&c);
  // The second argument of UserScroll tells whether the move is finished: false while the slider
  // is held, true for arrows, page clicks and the wheel.
  QObject::connect(w, &QScrollBar::valueChanged, w,
                   Act(r, bar, [bar, w](int v) { bar->UserScroll(v, !w->isSliderDown()); }));
  // Letting go of the slider need not change the value, so valueChanged may stay silent. This
  // reports the last position once more, now as finished.
  QObject::connect(w, &QScrollBar::sliderReleased, w,
                   Act(r, bar, [bar, w] { bar->UserScroll(w->value(), true); }));
  return {w};
}

void SyncScrollBar(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& s = static_cast<TScrollBar&>(c);
  auto* q = static_cast<QScrollBar*>(w);
  q->setOrientation(s.ScrollKind() == sbVertical ? Qt::Vertical : Qt::Horizontal);
  // The range precedes the value, which Qt clamps to it. The signals these calls raise find
  // Syncing true and do not reach the control.
  q->setRange(s.Min(), s.Max());
  q->setSingleStep(s.SmallChange());
  q->setPageStep(s.LargeChange());
  q->setValue(s.Position());
}

TQtMade MakeTrackBar(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QSlider(parent);
  auto* bar = static_cast<TTrackBar*>(&c);
  // As for the scroll bar, the flag is false while the slider is held; the end of a drag is told
  // apart by UserRelease, which carries no position.
  QObject::connect(w, &QSlider::valueChanged, w,
                   Act(r, bar, [bar, w](int v) { bar->UserSlide(v, !w->isSliderDown()); }));
  QObject::connect(w, &QSlider::sliderReleased, w, Act(r, bar, [bar] { bar->UserRelease(); }));
  return {w};
}

void SyncTrackBar(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& t = static_cast<TTrackBar&>(c);
  auto* q = static_cast<QSlider*>(w);
  q->setOrientation(t.Orientation() == trVertical ? Qt::Vertical : Qt::Horizontal);
  q->setRange(t.Min(), t.Max());
  q->setTickPosition(QSlider::TicksBelow);
  q->setTickInterval(t.Frequency());
  q->setPageStep(t.PageSize());
  q->setValue(t.Position());
}

TQtMade MakeScrollBox(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* area = new QScrollArea(parent);
  // Made without a parent because setWidget takes ownership. It is returned as the container, so
  // the children lie on it and move with it when the area scrolls.
  auto* content = new QWidget();
  area->setWidget(content);
  area->setWidgetResizable(false);
  auto* box = static_cast<TScrollBox*>(&c);
  // One handler serves both bars and reads both values, so the control gets a complete position
  // whichever bar moved; the signal's own argument is not used.
  auto scrolled = Act(r, box, [box, area](int) {
    box->UserScroll(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
  });
  QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, area, scrolled);
  QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, area, scrolled);
  return {area, nullptr, content};
}

void SyncScrollBox(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& box = static_cast<TScrollBox&>(c);
  auto* q = static_cast<QScrollArea*>(w);
  const TPoint content = box.ContentSize();
  // The content is at least the area the bars leave, so its colour fills the box.
  const QSize view = q->maximumViewportSize();
  // In each direction the larger of the content and the visible area counts: content of 300 by 50
  // in a view of 200 by 100 gives 300 by 100.
  q->widget()->resize(std::max(content.X, std::min(view.width(), c.Width())),
                      std::max(content.Y, std::min(view.height(), c.Height())));
  // The bars take their range from the size of the content, so the resize has to come before the
  // position; against an older, shorter range the value would be cut.
  q->horizontalScrollBar()->setValue(box.ScrollPos().X);
  q->verticalScrollBar()->setValue(box.ScrollPos().Y);
}

TQtMade MakeProgressBar(TQtRenderer&, TControl&, QWidget* parent) {
  auto* w = new QProgressBar(parent);
  w->setTextVisible(false);
  return {w};
}

void SyncProgressBar(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& p = static_cast<TProgressBar&>(c);
  auto* q = static_cast<QProgressBar*>(w);
  // A maximum below the minimum is raised to it, so the bar gets no inverted range.
  q->setRange(p.Min(), std::max(p.Max(), p.Min()));
  q->setValue(p.Position());
}

TQtMade MakeGauge(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new TQtGauge(r, static_cast<TGauge&>(c), parent);
  w->setTextVisible(true);
  w->setAlignment(Qt::AlignCenter);
  return {w};
}

void SyncGauge(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& g = static_cast<TGauge&>(c);
  auto* q = static_cast<QProgressBar*>(w);
  q->setOrientation(g.GaugeKind() == gkVerticalBar ? Qt::Vertical : Qt::Horizontal);
  q->setRange(g.MinValue(), std::max(g.MaxValue(), g.MinValue()));
  q->setValue(g.Progress());
  q->setFormat(QString("%1%").arg(g.PercentDone()));  // the gauge's own rounding
  SetPalette(q, QPalette::Highlight, QColorOf(g.ForeColor()));
  q->update();
}

TQtMade MakeStatusBar(TQtRenderer&, TControl&, QWidget* parent) {
  auto* w = new QStatusBar(parent);
  w->setSizeGripEnabled(false);
  return {w};
}

void SyncStatusBar(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate&) {
  auto& s = static_cast<TStatusBar&>(c);
  auto* q = static_cast<QStatusBar*>(w);
  // The panels are known by their object name among the direct children, so other widgets of the
  // status bar are not taken for panels.
  QList<QLabel*> labels = q->findChildren<QLabel*>("panel", Qt::FindDirectChildrenOnly);
  // A changed number of panels makes all labels anew; with the same number they are kept and just
  // get new texts and widths.
  if (labels.size() != static_cast<qsizetype>(s.Panels().size())) {
    for (QLabel* l : labels) {
      // removeWidget takes the label out of the bar but does not delete it, hence the delete that
      // follows.
      q->removeWidget(l);
      delete l;
    }
    labels.clear();
    for (size_t i = 0; i < s.Panels().size(); ++i) {
      auto* l = new QLabel(q);
      l->setObjectName("panel");
      l->setTextFormat(Qt::PlainText);
      l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      // The last panel alone has a stretch and no fixed width below, so it fills the rest. With
      // widths 100, 50 and 80 the first two are fixed at 100 and 50, and the 80 is not used.
      q->addWidget(l, i + 1 == s.Panels().size() ? 1 : 0);
      labels.push_back(l);
    }
  }
  for (size_t i = 0; i < s.Panels().size(); ++i) {
    QLabel* l = labels[static_cast<qsizetype>(i)];
    l->setText(QStr(s.Panels()[i].Text));
    if (i + 1 < s.Panels().size()) l->setFixedWidth(std::max(s.Panels()[i].Width, 0));
  }
  // Qt hides the labels while a message stands and shows them again when it is cleared, which
  // gives the switch between one simple text and the panels.
  if (s.SimplePanel())
    q->showMessage(QStr(s.SimpleText()));
  else
    q->clearMessage();
}

// ---------------------------------------------------------------- pictures

TQtMade MakePictureLabel(TQtRenderer&, TControl&, QWidget* parent) {
  return {new QLabel(parent)};
}

void SyncShape(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate& u) {
  // Rendering the shape is left out for updates that cannot alter it, such as a hint or
  // visibility. Colour is named here because the Pictures flag does not cover it.
  if (u.Pictures || u.What == TChange::Color)
    static_cast<QLabel*>(w)->setPixmap(
        QPixmap::fromImage(QImageOf(static_cast<TShape&>(c).Render())));
}

void SyncImage(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate& u) {
  auto& im = static_cast<TImage&>(c);
  auto* q = static_cast<QLabel*>(w);
  if (u.Pictures) q->setPixmap(QPixmap::fromImage(QImageOf(im.Picture())));
  q->setScaledContents(im.Stretch());
  q->setAlignment(im.Center() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
}

TQtMade MakeAnimatedImage(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QLabel(parent);
  auto* anim = static_cast<TAnimatedImage*>(&c);
  auto* timer = new QTimer(w);
  // Connected without Act, because a timer's tick is not caused by a sync. The control may still
  // be gone while the widget waits to be deleted, so Alive is asked.
  QObject::connect(timer, &QTimer::timeout, w, [&r, anim] {
    if (!r.Alive(anim)) return;
    anim->Advance();
    r.AfterAction(anim);
  });
  return {w, timer};
}

void SyncAnimatedImage(TQtRenderer&, TControl& c, QWidget* w, const TQtUpdate& u) {
  auto& a = static_cast<TAnimatedImage&>(c);
  auto* q = static_cast<QLabel*>(w);
  const auto& frames = a.Frames();
  const int i = a.FrameIndex();
  // An index outside the frames, or no frames at all, shows an empty picture in place of reading
  // past the end.
  q->setPixmap(i >= 0 && i < static_cast<int>(frames.size())
                   ? QPixmap::fromImage(QImageOf(frames[static_cast<size_t>(i)]))
                   : QPixmap());
  q->setAlignment(Qt::AlignCenter);
  if (QTimer* t = u.Animation) {
    // The timer runs only when there is something to step through: active, at least two frames and
    // a positive interval.
    const bool run = a.Active() && frames.size() > 1 && a.Interval() > 0;
    // start() begins the interval anew, so a timer already running at the right interval is left
    // alone. Restarted by a sync every 50 ms, an interval of 100 ms would never run out.
    if (run && (!t->isActive() || t->interval() != a.Interval()))
      t->start(a.Interval());
    else if (!run)
      t->stop();
  }
}

TQtMade MakePaintBox(TQtRenderer& r, TControl& c, QWidget* parent) {
  return {new TQtPaintBox(r, static_cast<TPaintBox&>(c), parent)};
}

// repaint() draws before it returns, update() queues a draw. While the renderer is painting the
// queued form is used, since Qt forbids a repaint from within painting.
void SyncPaintBox(TQtRenderer& r, TControl& c, QWidget* w, const TQtUpdate& u) {
  // A box that needs painting paints when Qt next draws; a drawn surface (Repaint, a step of
  // a stepped render) is shown at once.
  if (u.What == TChange::Paint && !static_cast<TPaintBox&>(c).NeedsPaint() && w->isVisible() &&
      !r.Painting())
    w->repaint();
  else if (u.What == TChange::Paint || u.What == TChange::Style || u.All)
    w->update();
}

// ---------------------------------------------------------------- pages

TQtMade MakePageControl(TQtRenderer& r, TControl& c, QWidget* parent) {
  auto* w = new QTabWidget(parent);
  auto* pages = static_cast<TPageControl*>(&c);
  QObject::connect(w, &QTabWidget::currentChanged, w, Act(r, pages, [pages](int index) {
                     // Qt reports index -1 when the last tab is removed; that is not a choice of a
                     // page.
                     if (index >= 0) pages->UserSelectPage(index);
                   }));
  return {w};
}

void SyncPageControl(TQtRenderer& r, TControl& c, QWidget*, const TQtUpdate&) {
  r.SyncPages(static_cast<TPageControl&>(c));
}

TQtMade MakeTabSheet(TQtRenderer&, TControl&, QWidget*) {
  // Made without a parent, which is why CreateOne lets a tab sheet pass where other kinds need a
  // realised parent.
  return {new QWidget()};  // the page control takes it as a page
}

void SyncTabSheet(TQtRenderer& r, TControl& c, QWidget*, const TQtUpdate&) {
  // A sheet's caption, visibility and enabled state show on its tab, so a change of the sheet
  // updates the tabs of its page control. A sheet without a page control has none to update.
  if (TPageControl* pc = static_cast<TTabSheet&>(c).PageControl()) r.SyncPages(*pc);
}

// ---------------------------------------------------------------- the table

struct TQtKindMapping {
  TKind Kind;
  TQtMapping Mapping;
};

// Clicks: a left press and release clicks the control (its widget has no click of its own).
// Field: the control's Color is the colour of the field a person types or chooses in.
constexpr bool kClicks = true, kNoClicks = false, kField = true, kNoField = false;

// Each entry gives the make function, the sync function, whether mouse clicks count, whether Color
// is the field colour and, for the scroll box alone, that it follows its children. Form has no
// make function, so CreateOne leaves it alone. A kind should appear once: the lookup keeps the
// first entry of a kind and passes over later ones.
const TQtKindMapping kMappings[] = {
    {TKind::Form, {nullptr, SyncNothing, kClicks, kNoField}},  // TQtRenderer::Realise, SyncForm
    {TKind::Label, {MakeLabel, SyncLabel, kClicks, kNoField}},
    {TKind::Button, {MakeButton, SyncButton, kNoClicks, kNoField}},
    {TKind::SpeedButton, {MakeSpeedButton, SyncSpeedButton, kNoClicks, kNoField}},
    {TKind::CheckBox, {MakeCheckBox, SyncCheckBox, kNoClicks, kNoField}},
    {TKind::RadioButton, {MakeRadioButton, SyncRadioButton, kNoClicks, kNoField}},
    {TKind::Edit, {MakeEdit, SyncEdit, kClicks, kField}},
    {TKind::FilenameEdit, {MakeBrowseEdit, SyncEdit, kClicks, kField}},
    {TKind::DirectoryEdit, {MakeBrowseEdit, SyncEdit, kClicks, kField}},
    {TKind::ComboBox, {MakeComboBox, SyncComboBox, kNoClicks, kField}},
    {TKind::ListBox, {MakeListBox, SyncListBox, kNoClicks, kField}},
    {TKind::SpinEdit, {MakeSpinEdit, SyncSpinEdit, kNoClicks, kField}},
    {TKind::NumberEdit, {MakeNumberEdit, SyncNumberEdit, kNoClicks, kField}},
    {TKind::LengthEdit, {MakeLengthEdit, SyncLengthEdit, kNoClicks, kField}},
    {TKind::ScrollBar, {MakeScrollBar, SyncScrollBar, kNoClicks, kNoField}},
    {TKind::TrackBar, {MakeTrackBar, SyncTrackBar, kNoClicks, kNoField}},
    {TKind::ProgressBar, {MakeProgressBar, SyncProgressBar, kClicks, kNoField}},
    {TKind::Gauge, {MakeGauge, SyncGauge, kClicks, kNoField}},
    {TKind::StatusBar, {MakeStatusBar, SyncStatusBar, kClicks, kNoField}},
    {TKind::Memo, {MakeMemo, SyncMemo, kClicks, kField}},
    {TKind::Shape, {MakePictureLabel, SyncShape, kClicks, kNoField}},
    {TKind::Image, {MakePictureLabel, SyncImage, kClicks, kNoField}},
    {TKind::AnimatedImage, {MakeAnimatedImage, SyncAnimatedImage, kClicks, kNoField}},
    {TKind::PaintBox, {MakePaintBox, SyncPaintBox, kClicks, kNoField}},
    {TKind::PageControl, {MakePageControl, SyncPageControl, kNoClicks, kNoField}},
    {TKind::TabSheet, {MakeTabSheet, SyncTabSheet, kClicks, kNoField}},
    {TKind::Panel, {MakePanel, SyncPanel, kClicks, kNoField}},
    {TKind::InnerWindow, {MakeInnerWindow, SyncPanel, kClicks, kNoField}},
    {TKind::ScrollBox, {MakeScrollBox, SyncScrollBox, kClicks, kNoField, true}},
    {TKind::GroupBox, {MakeGroupBox, SyncGroupBox, kClicks, kNoField}},
    {TKind::Bevel, {MakeBevel, SyncNothing, kClicks, kNoField}},
};

const TQtMapping kPlainMapping = {MakePlain, SyncNothing, kClicks, kNoField};

}  // namespace

const TQtMapping& QtMappingOf(TKind kind) {
  // Built on the first call and kept. It holds pointers into kMappings, which lasts as long as the
  // program, so the returned reference stays good; a kind without an entry gets the plain mapping.
  static const std::unordered_map<TKind, const TQtMapping*> table = [] {
    std::unordered_map<TKind, const TQtMapping*> t;
    for (const TQtKindMapping& m : kMappings) t.emplace(m.Kind, &m.Mapping);
    return t;
  }();
  auto it = table.find(kind);
  return it == table.end() ? kPlainMapping : *it->second;
}

// ---------------------------------------------------------------- creation

void TQtRenderer::CreateOne(TControl& c) {
  // A second call for the same control does nothing, so no second widget is made for it.
  if (bindings_.count(&c)) return;
  QWidget* parent = c.Parent() ? ContainerOf(*c.Parent()) : nullptr;
  // Parents have to be created before their children; a control whose parent has no container yet
  // is passed over and has to be created later.
  if (c.Kind() != TKind::TabSheet && !parent) return;  // its parent is not realised
  const TQtMapping& mapping = QtMappingOf(c.Kind());
  if (!mapping.Make) return;
  const TQtMade made = mapping.Make(*this, c, parent);
  Binding b;
  b.Control = &c;
  b.Widget = made.Widget;
  // Children are placed on the container, which is the widget itself unless the mapping names
  // another, as the scroll box does with its content.
  b.Container = made.Container ? made.Container : made.Widget;
  b.Animation = made.Animation;
  made.Widget->setObjectName(QStr(c.Name()));
  // Every control gets its mouse; a press a control leaves goes no further (a label on a
  // panel is not the panel).
  made.Widget->setAttribute(Qt::WA_NoMousePropagation);
  (new TQtMouseFilter(*this, c, made.Widget, mapping.ClicksOnMouse))->Watch();
  // The binding has to be stored before Sync, which looks the control up and returns at once if it
  // is not there. Attached then makes it a full update.
  bindings_[&c] = b;
  Sync(c, TChange::Attached);
  // Sheet and page control may be created in either order: if the page control is there already it
  // takes the page now, if not, its own first sync collects the sheets that are bound.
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
  // Removing, adding and choosing tabs all raise currentChanged; within the scope the handler of
  // MakePageControl ignores it, so the control's active page is not overwritten midway.
  TQtSyncScope scope(*this);
  std::vector<QWidget*> pages;
  for (int i = 0; i < pc.PageCount(); ++i) {
    auto pit = bindings_.find(pc.Page(i));
    if (pit != bindings_.end() && pit->second.Widget) pages.push_back(pit->second.Widget);
  }
  // The tabs are rebuilt only when a page was added, removed or moved, so a changed caption does
  // not make the pages flicker.
  bool same = tabs->count() == static_cast<int>(pages.size());
  for (int i = 0; same && i < tabs->count(); ++i) same = tabs->widget(i) == pages[i];
  if (!same) {
    while (tabs->count() > 0) tabs->removeTab(0);
    // removeTab does not delete the page's widget, so the same widgets, with all they contain, can
    // be added again in the new order.
    for (QWidget* p : pages) tabs->addTab(p, QString());
  }
  for (int i = 0; i < pc.PageCount() && i < tabs->count(); ++i) {
    TTabSheet* sheet = pc.Page(i);
    tabs->setTabText(i, QStr(sheet->Caption()));
    tabs->setTabVisible(i, sheet->TabVisible());
    tabs->setTabEnabled(i, sheet->Enabled());
    const TBitmap* image = pc.TabImage(*sheet);
    tabs->setTabIcon(i, image ? IconOf(*image) : QIcon());
  }
  // Done last, because removing and adding tabs moves Qt's own current tab; the control's choice
  // is put back here if that tab exists.
  if (pc.ActivePageIndex() >= 0 && pc.ActivePageIndex() < tabs->count())
    tabs->setCurrentIndex(pc.ActivePageIndex());
}

void TQtRenderer::SyncForm(TForm& form, TChange what) {
  auto* win = static_cast<TQtFormWindow*>(WidgetOf(form));
  if (!win) return;
  const bool all = what == TChange::Attached;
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
  // Qt hides a window whose flags are changed, so one that was on show is shown again, and
  // unchanged flags are not set at all.
  if (win->windowFlags() != flags) {
    const bool shown = win->isVisible();
    win->setWindowFlags(flags);
    if (shown) win->show();
  }
  // Only a sizeable or a borderless form is left without a fixed size.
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
  // A paint request for a window on show is drawn at once, except during painting, when Qt forbids
  // a nested repaint.
  if (what == TChange::Paint && win->isVisible() && !Painting()) win->Client()->repaint();
  SetPalette(win->Client(), QPalette::Window, QColorOf(form.Color()));
  win->setEnabled(form.Enabled());
  win->setFont(QFontOf(form.Font()));
  // The bar is looked at as well as the menu, so a form whose menu was taken away still gets its
  // old bar dealt with.
  if (form.Menu() != nullptr || MenuBarOf(form) != nullptr)
    if (what == TChange::Items || all) RebuildMenu(form);
}

void TQtRenderer::Sync(TControl& c, TChange what) {
  auto it = bindings_.find(&c);
  // Changes to a control without a widget are dropped without loss: CreateOne ends with a full
  // sync that reads the state as it then is.
  if (it == bindings_.end() || !it->second.Widget) return;
  QWidget* w = it->second.Widget;
  // Has to be open before the first write to the widget, since even the shared steps below can
  // raise signals.
  TQtSyncScope scope(*this);
  if (c.Kind() == TKind::Form) {
    SyncForm(static_cast<TForm&>(c), what);
    return;
  }
  const bool all = what == TChange::Attached;
  const TQtMapping& mapping = QtMappingOf(c.Kind());

  // The widget lies on its parent's container (a control may change its parent).
  if (c.Kind() != TKind::TabSheet && c.Parent()) {
    QWidget* container = ContainerOf(*c.Parent());
    // Qt hides a widget that gets a new parent; setVisible a few lines on brings it back, so that
    // order matters.
    if (container && w->parentWidget() != container) w->setParent(container);
  }
  // The place and visibility of a page belong to the tab widget; setting them here would show
  // pages that are not chosen.
  if (c.Kind() != TKind::TabSheet) {
    w->setGeometry(c.Left(), c.Top(), std::max(c.Width(), 0), std::max(c.Height(), 0));
    w->setVisible(c.Visible());
  }
  w->setEnabled(c.Enabled());
  w->setToolTip(c.ShowHint() ? QStr(c.Hint()) : QString());
  // Labels, edits and buttons draw their text with different palette roles, so the font's colour
  // goes into all three.
  if (all || what == TChange::Font) {
    w->setFont(QFontOf(c.Font()));
    const QColor text = QColorOf(c.Font().Color);
    SetPalette(w, QPalette::WindowText, text);
    SetPalette(w, QPalette::Text, text);
    SetPalette(w, QPalette::ButtonText, text);
  }
  if ((all || what == TChange::Color) && mapping.FieldColoured) {
    // The designed field colour keeps the desktop's own; any other is shown.
    const QColor field =
        c.Color() == clWindow ? QApplication::palette().color(QPalette::Base) : QColorOf(c.Color());
    SetPalette(w, QPalette::Base, field);
    // A browse edit, a spin box or an editable combo box has its line as a child, which gets the
    // colour itself as well.
    if (QLineEdit* line = LineEditOf(w)) SetPalette(line, QPalette::Base, field);
  }
  // Each sibling is raised in turn, so the last one in Controls ends on top: for A, B, C that is
  // C. Raising only the changed control could not move it back.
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
  // Geometry counts as a picture change because a shape is rendered anew when its size changes.
  const bool pictures = all || what == TChange::Picture || what == TChange::Paint ||
                        what == TChange::Geometry || what == TChange::Style;
  mapping.Sync(*this, c, w, TQtUpdate{what, all, pictures, it->second.Animation.data()});
  // A child that appears, moves or is shown or hidden can change the scroll box's content size, so
  // the parent is synced too. It is synced with Items, which is none of the changes tested here,
  // so the call does not climb further.
  if (c.Parent() && QtMappingOf(c.Parent()->Kind()).FollowsChildren &&
      (all || what == TChange::Geometry || what == TChange::Visible))
    Sync(*c.Parent(), TChange::Items);
}

}  // namespace zezivo
