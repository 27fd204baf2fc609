// The layout check of a window, done on the widgets Qt shows (offscreen): the fonts and
// frames are the desktop's, so a label that fits in one renderer's font but not in Qt's is
// found.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <algorithm>

#include "platform/ui/qt/qt_internal.h"
#include "platform/ui/qt/qt_session.h"

namespace zezivo {

namespace {

std::string Num(int v) {
  return std::to_string(v);
}

std::string RectText(const QRect& r) {
  return "(" + Num(r.x()) + "," + Num(r.y()) + " " + Num(r.width()) + "x" + Num(r.height()) + ")";
}

// The width the control's text needs in its widget's font, beside what the widget draws
// around it; 0 for controls whose text may be cut (edits, lists) or that have none.
int TextWidthNeeded(const TControl& c, QWidget* w) {
  const QString text = PlainCaption(c.Caption());
  if (text.isEmpty()) return 0;
  const QFontMetrics fm(w->font());
  const int advance = fm.horizontalAdvance(text);
  QStyle* style = w->style();
  switch (c.Kind()) {
    case TKind::Label:
      return static_cast<const TLabel&>(c).WordWrap() ? 0 : advance;
    case TKind::Button:
    case TKind::SpeedButton:
      return advance + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) / 2 + 4;
    case TKind::CheckBox:
      return advance + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) +
             style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    case TKind::RadioButton:
      return advance + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w) +
             style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
    case TKind::GroupBox:
      return advance + 18;  // the title, with the frame's corners beside it
    default:
      return 0;
  }
}

// The height a word-wrapped label needs for its text at its width.
int WrappedHeightNeeded(const TControl& c, QWidget* w) {
  if (c.Kind() != TKind::Label || !static_cast<const TLabel&>(c).WordWrap()) return 0;
  const QFontMetrics fm(w->font());
  return fm
      .boundingRect(QRect(0, 0, std::max(c.Width(), 1), 100000), Qt::TextWordWrap | Qt::AlignLeft,
                    PlainCaption(c.Caption()))
      .height();
}

// The row of a group box's top frame line, as drawn without its children; -1 when none.
int FrameLineRow(QWidget* box) {
  QImage image(box->size(), QImage::Format_RGB32);
  image.fill(box->palette().color(QPalette::Window));
  {
    QPainter p(&image);
    box->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground);
  }
  const QRgb face = box->palette().color(QPalette::Window).rgb();
  const int x = std::max(box->width() - 8, 0);
  for (int y = 0; y < image.height(); ++y)
    if (image.pixel(x, y) != face) return y;
  return -1;
}

struct TChecker {
  TQtRenderer& r;
  const TForm& form;
  std::vector<std::string> faults;

  void Fault(const TControl& c, const std::string& what) {
    faults.push_back(form.Name() + "." + c.Name() + ": " + what);
  }

  // Visible on its form, whichever page of a page control it is on.
  static bool Shown(const TControl& c) {
    for (const TControl* p = &c; p && p->Kind() != TKind::Form; p = p->Parent())
      if (!p->Visible()) return false;
    return true;
  }

  void Check(const TControl& parent) {
    QWidget* container = r.ContainerOf(parent);
    if (!container) return;
    std::vector<std::pair<const TControl*, QRect>> shown;
    for (const TControl* c : parent.Controls()) {
      QWidget* w = r.WidgetOf(*c);
      if (!w || !Shown(*c)) continue;
      if (c->Kind() != TKind::TabSheet) {
        const QRect rect = w->geometry();
        shown.emplace_back(c, rect);
        CheckOne(*c, w, rect, parent, container);
      }
      Check(*c);
    }
    // Siblings that overlap, but for windows in a window and see-through overlays.
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const auto& [a, ra] = shown[i];
        const auto& [b, rb] = shown[j];
        if (!ra.intersects(rb) || MayOverlap(*a) || MayOverlap(*b)) continue;
        Fault(*b, "overlaps " + a->Name() + " " + RectText(ra.intersected(rb)));
      }
  }

  static bool MayOverlap(const TControl& c) {
    if (c.Kind() == TKind::InnerWindow) return true;
    return c.Kind() == TKind::PaintBox &&
           static_cast<const TPaintBox&>(c).TransparentColor() != clNone;
  }

  void CheckOne(const TControl& c, QWidget* w, const QRect& rect, const TControl& parent,
                QWidget* container) {
    if (parent.Kind() != TKind::ScrollBox && !container->rect().contains(rect))
      Fault(c, "lies outside " + parent.Name() + " " + RectText(rect) + " in " +
                   RectText(container->rect()));
    if (const int need = TextWidthNeeded(c, w); need > rect.width())
      Fault(c, "text \"" + StdStr(PlainCaption(c.Caption())) + "\" needs " + Num(need) +
                   " px, has " + Num(rect.width()));
    const int lineHeight = QFontMetrics(w->font()).height();
    if (c.Kind() == TKind::Label && !c.Caption().empty() && rect.height() < lineHeight - 3)
      Fault(c, "text needs " + Num(lineHeight) + " px of height, has " + Num(rect.height()));
    if (const int need = WrappedHeightNeeded(c, w); need > rect.height())
      Fault(c, "wrapped text needs " + Num(need) + " px of height, has " + Num(rect.height()));
    if (c.Kind() == TKind::GroupBox) CheckGroupBox(c, w);
  }

  // The controls of a group box lie below its frame line and its title.
  void CheckGroupBox(const TControl& box, QWidget* w) {
    const int line = FrameLineRow(w);
    const int title = box.Caption().empty() ? 0 : QFontMetrics(w->font()).height();
    const int top = std::max(line + 1, title);
    for (const TControl* c : box.Controls())
      if (Shown(*c) && r.WidgetOf(*c) && r.WidgetOf(*c)->geometry().top() < top)
        Fault(*c, "lies on the frame line or title of " + box.Name() + " (top " +
                      Num(r.WidgetOf(*c)->geometry().top()) + ", frame and title end at " +
                      Num(top) + ")");
  }
};

}  // namespace

std::vector<std::string> TQtRenderer::CheckLayout(TForm& form) {
  QWidget* win = Realise(form);
  Sync(form, TChange::Attached);
  // Laid out as shown (fonts polished, tab pages sized), without a screen.
  const bool shown = win->isVisible();
  if (!shown) {
    win->setAttribute(Qt::WA_DontShowOnScreen, true);
    win->show();
  }
  QCoreApplication::processEvents();
  for (auto& [component, b] : bindings_)
    if (auto* tabs = qobject_cast<QTabWidget*>(b.Widget.data()))
      for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->resize(tabs->currentWidget()->size());
  TChecker checker{*this, form, {}};
  checker.Check(form);
  if (!shown) {
    win->hide();
    win->setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  return checker.faults;
}

std::vector<std::string> CheckFormLayout(TForm& form) {
  std::vector<std::string> faults;
  WithQtRenderer([&](TQtRenderer& r) { faults = r.CheckLayout(form); });
  return faults;
}

}  // namespace zezivo
