// The windows behave under Qt as on the desktop they were made for: positions and sizes
// written back, owned windows usable beside a modal owner, the mouse on every control, one
// paint per repaint, stepped renders that keep messages flowing, see-through paint boxes,
// coloured edits, group-box titles on the frame line, stacking and stay-on-top.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "qt_test_support.h"

namespace zezivo {
namespace {

using QtFidelity = QtTest;

// A person's click at the middle of the widget, delivered through its window as the window
// system delivers it (so a window held by a modal one does not get it).
void ClickThroughWindow(QWidget* w) {
  QWidget* window = w->window();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    w->mapTo(window, w->rect().center()));
}

// A pixel of the widget as it shows now.
QColor PixelOf(QWidget* w, int x, int y) {
  return w->grab().toImage().pixelColor(x, y);
}

TEST_F(QtFidelity, TheFormKnowsWhereItsWindowIsAndHowBig) {
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  form.SetPosition(poScreenCenter);
  std::vector<std::string> resized;
  form.OnResize = [&](TComponent*) {
    resized.push_back(std::to_string(form.Width()) + "x" + std::to_string(form.Height()));
  };
  auto* label = form.Add<TLabel>(&form, "Label1", 10, 20, 80, 16);
  form.ShowForm();
  QWidget* w = W(form);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Centred by the window system's rule, and the form says so.
  EXPECT_EQ(QPoint(form.Left(), form.Top()), w->pos());
  EXPECT_EQ(form.Left(), area.x() + (area.width() - 300) / 2);
  EXPECT_NE(form.Top(), 0);
  EXPECT_EQ(label->ClientToScreen(TPoint{0, 0}).X, form.Left() + 10);
  EXPECT_EQ(label->ClientToScreen(TPoint{0, 0}).Y, form.Top() + 20);
  // A person moves and sizes the window.
  w->move(123, 77);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Left(), 123);
  EXPECT_EQ(form.Top(), 77);
  w->resize(340, 210);
  QCoreApplication::processEvents();
  EXPECT_EQ(form.Width(), 340);
  EXPECT_EQ(form.Height(), 210);
  EXPECT_EQ(resized, (std::vector<std::string>{"340x210"}));
  // Code moves it back.
  form.SetBounds(40, 30, 340, 210);
  EXPECT_EQ(w->pos(), QPoint(40, 30));
  // With a menu bar the client area, where the controls are, lies below it on the screen.
  auto* menu = form.AddComponent<TMainMenu>("MainMenu1");
  NewMenuItem(&form, menu->Items(), "File1", "&File");
  form.SetMenu(menu);
  QCoreApplication::processEvents();
  const int bar = R().MenuBarOf(form)->height();
  ASSERT_GT(bar, 0);
  EXPECT_GE(label->ClientToScreen(TPoint{3, 4}).Y, form.Top() + bar + 20 + 4);
  EXPECT_EQ(QPoint(label->ClientToScreen(TPoint{3, 4}).X, label->ClientToScreen(TPoint{3, 4}).Y),
            W(*label)->mapToGlobal(QPoint(3, 4)));
}

class TButtonForm : public TForm {
 public:
  explicit TButtonForm(TComponent* owner = nullptr) : TForm(owner) {
    SetBounds(0, 0, 200, 80);
    Button1->SetCaption("Press");
    Button1->OnClick = [this](TComponent*) { ++clicks; };
  }
  int clicks = 0;
  TButton* Button1 = Add<TButton>(this, "Button1", 10, 10, 90, 25);
};

TEST_F(QtFidelity, OwnedWindowsStayUsableWhileTheirOwnerIsModal) {
  TButtonForm owner;
  owner.SetName("fowner");
  auto* list = new TButtonForm(&owner);  // the owner's window list
  list->SetName("flist");
  TButtonForm stranger;  // a window of the process the owner does not own
  stranger.SetName("fstranger");
  WhenModal([&] {
    list->ShowForm();
    stranger.ShowForm();
    QCoreApplication::processEvents();
    // The owned window lies on its owner's window.
    EXPECT_EQ(W(*list)->parentWidget(), W(owner));
    EXPECT_EQ(W(*list)->windowHandle()->transientParent(), W(owner)->windowHandle());
    ClickThroughWindow(W(*list->Button1));
    ClickThroughWindow(W(*stranger.Button1));
    ClickThroughWindow(W(*owner.Button1));
    owner.SetModalResult(mrOk);
  });
  EXPECT_EQ(owner.ShowModal(), mrOk);
  EXPECT_EQ(list->clicks, 1);
  EXPECT_EQ(stranger.clicks, 0);  // held by the modal owner
  EXPECT_EQ(owner.clicks, 1);
}

// One control of each kind that has a widget of its own, and what its mouse handlers saw.
class TMouseForm : public TForm {
 public:
  TMouseForm() {
    SetBounds(0, 0, 520, 300);
    ComboBox1->SetItems({"one", "two"});
    ListBox1->SetItems({"one", "two", "three"});
    GroupBox1->SetCaption("Group");
    for (TControl* c : All()) {
      c->OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState, int x, int y) {
        log.push_back(s->Name() + " down " + std::to_string(b) + " " + std::to_string(x) + "," +
                      std::to_string(y));
      };
      c->OnMouseUp = [this](TComponent* s, TMouseButton b, TShiftState, int, int) {
        log.push_back(s->Name() + " up " + std::to_string(b));
      };
      c->OnClick = [this](TComponent* s) { log.push_back(s->Name() + " click"); };
    }
  }
  std::vector<TControl*> All() const {
    return {Button1, Speed1,   Check1, Radio1, Edit1,  ComboBox1, ListBox1, SpinEdit1,
            Memo1,   Progress, Gauge1, Label1, Panel1, GroupBox1, Image1,   StatusBar1};
  }
  std::vector<std::string> log;
  TButton* Button1 = Add<TButton>(this, "Button1", 8, 8, 75, 25);
  TSpeedButton* Speed1 = Add<TSpeedButton>(this, "Speed1", 90, 8, 60, 24);
  TCheckBox* Check1 = Add<TCheckBox>(this, "Check1", 160, 8, 90, 17);
  TRadioButton* Radio1 = Add<TRadioButton>(this, "Radio1", 260, 8, 90, 17);
  TEdit* Edit1 = Add<TEdit>(this, "Edit1", 8, 40, 120, 21);
  TComboBox* ComboBox1 = Add<TComboBox>(this, "ComboBox1", 140, 40, 120, 21);
  TListBox* ListBox1 = Add<TListBox>(this, "ListBox1", 270, 40, 120, 60);
  TSpinEdit* SpinEdit1 = Add<TSpinEdit>(this, "SpinEdit1", 8, 70, 80, 21);
  TMemo* Memo1 = Add<TMemo>(this, "Memo1", 8, 100, 150, 60);
  TProgressBar* Progress = Add<TProgressBar>(this, "Progress", 170, 110, 120, 18);
  TGauge* Gauge1 = Add<TGauge>(this, "Gauge1", 300, 110, 120, 18);
  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 170, 100, 16);
  TPanel* Panel1 = Add<TPanel>(this, "Panel1", 120, 170, 100, 50);
  TGroupBox* GroupBox1 = Add<TGroupBox>(this, "GroupBox1", 230, 170, 120, 60);
  TImage* Image1 = Add<TImage>(this, "Image1", 360, 170, 40, 40);
  TStatusBar* StatusBar1 = Add<TStatusBar>(this, "StatusBar1", 0, 276, 520, 24);
};

// Presses and releases at the middle of the control, on the part of its widget lying there.
void PressAt(QWidget* w, Qt::MouseButton button) {
  const QPoint middle(w->width() / 2, w->height() / 2);
  QWidget* part = w->childAt(middle);
  if (!part) part = w;
  const QPoint at = part->mapFrom(w, middle);
  QTest::mousePress(part, button, {}, at);
  QTest::mouseRelease(part, button, {}, at);
}

TEST_F(QtFidelity, EveryControlGetsEveryMouseButton) {
  TMouseForm form;
  form.ShowForm();
  for (TControl* c : form.All()) {
    for (const auto& [button, code] :
         {std::pair{Qt::RightButton, mbRight}, std::pair{Qt::MiddleButton, mbMiddle}}) {
      SCOPED_TRACE(c->Name() + " button " + std::to_string(code));
      form.log.clear();
      PressAt(W(*c), button);
      const std::string middle =
          std::to_string(c->Width() / 2) + "," + std::to_string(c->Height() / 2);
      EXPECT_EQ(form.log, (std::vector<std::string>{
                              c->Name() + " down " + std::to_string(code) + " " + middle,
                              c->Name() + " up " + std::to_string(code)}));
    }
  }
}

TEST_F(QtFidelity, ALeftClickOnASpeedButtonIsOneClickBetweenDownAndUp) {
  TMouseForm form;
  form.ShowForm();
  for (TControl* c : {static_cast<TControl*>(form.Speed1), static_cast<TControl*>(form.Button1),
                      static_cast<TControl*>(form.Label1)}) {
    SCOPED_TRACE(c->Name());
    form.log.clear();
    PressAt(W(*c), Qt::LeftButton);
    ASSERT_EQ(form.log.size(), 3u);
    EXPECT_EQ(form.log[0].substr(0, c->Name().size() + 7), c->Name() + " down 0");
    EXPECT_EQ(std::count(form.log.begin(), form.log.end(), c->Name() + " click"), 1);
    EXPECT_EQ(std::count(form.log.begin(), form.log.end(), c->Name() + " up 0"), 1);
  }
}

class TPaintForm : public TForm {
 public:
  TPaintForm() {
    SetBounds(0, 0, 240, 140);
    Picture->SetPicture([] {
      TBitmap red(100, 100, pf24bit);
      red.Canvas().Brush.Color = clRed;
      red.Canvas().FillRect(Rect(0, 0, 100, 100));
      return red;
    }());
    Box->OnPaint = [this](TComponent*) {
      ++paints;
      TCanvas& c = Box->Canvas();
      c.Brush.Color = clWhite;
      c.FillRect(Rect(0, 0, 100, 100));
      c.Brush.Color = fill;
      c.FillRect(Rect(40, 40, 60, 60));
    };
  }
  int paints = 0;
  TColor fill = clBlue;
  TImage* Picture = Add<TImage>(this, "Picture", 10, 10, 100, 100);
  TPaintBox* Box = Add<TPaintBox>(this, "Box", 10, 10, 100, 100);  // over the picture
  TButton* Button1 = Add<TButton>(this, "Button1", 130, 10, 90, 25);
};

TEST_F(QtFidelity, RepaintRunsOnPaintOnceAndShowsItAtOnce) {
  TPaintForm form;
  form.ShowForm();
  QCoreApplication::processEvents();
  const int shown = form.paints;
  EXPECT_GE(shown, 1);
  form.fill = clLime;
  form.Box->Repaint();
  EXPECT_EQ(form.paints, shown + 1);
  // Qt drawing the window again shows the same picture without painting it again.
  EXPECT_EQ(PixelOf(W(*form.Box), 50, 50), QColor(0, 255, 0));
  W(form)->repaint();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.paints, shown + 1);
  form.fill = clBlue;
  form.Box->Invalidate();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.paints, shown + 2);
  EXPECT_EQ(PixelOf(W(*form.Box), 50, 50), QColor(0, 0, 255));
}

TEST_F(QtFidelity, TransparentColourLetsThePictureBelowShow) {
  for (const bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    TPaintForm form;
    if (transparent) form.Box->SetTransparentColor(clWhite);
    form.ShowForm();
    const QImage window = W(form)->grab().toImage();
    const QPoint origin = W(form)->mapFromGlobal(W(*form.Box)->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(window.pixelColor(origin + QPoint(5, 5)),
              transparent ? QColor(255, 0, 0) : QColor(255, 255, 255));
    EXPECT_EQ(window.pixelColor(origin + QPoint(50, 50)), QColor(0, 0, 255));
    Flush();
  }
}

TEST_F(QtFidelity, SteppedRenderKeepsTheWindowUsableAndEscStopsIt) {
  TPaintForm form;
  form.ShowForm();
  QCoreApplication::processEvents();
  const int paints = form.paints;
  int steps = 0;
  bool clickedDuringRender = false;
  form.Button1->OnClick = [&](TComponent*) { clickedDuringRender = form.Box->Rendering(); };
  const bool finished = form.Box->RenderStepped([&](TCanvas& canvas) {
    canvas.Pen.Color = clBlack;
    canvas.MoveTo(0, steps);
    canvas.LineTo(100, steps);
    ++steps;
    // A person clicks while it draws, then presses Esc.
    if (steps == 2)
      QTimer::singleShot(0, qApp, [&] { QTest::mouseClick(W(*form.Button1), Qt::LeftButton); });
    if (steps == 4) QTimer::singleShot(0, qApp, [&] { QTest::keyClick(W(form), Qt::Key_Escape); });
    return steps < 100000;
  });
  EXPECT_FALSE(finished);
  EXPECT_TRUE(clickedDuringRender);
  EXPECT_EQ(steps, 4);             // Esc stopped it after the step it came in
  EXPECT_EQ(form.paints, paints);  // the steps drew it, OnPaint did not run over them
  // What the steps drew is on the screen.
  EXPECT_EQ(PixelOf(W(*form.Box), 50, 1), QColor(0, 0, 0));
}

TEST_F(QtFidelity, EditsShowTheirColour) {
  TForm form;
  form.SetBounds(0, 0, 300, 200);
  auto* edit = form.Add<TEdit>(&form, "Edit1", 8, 8, 120, 21);
  auto* memo = form.Add<TMemo>(&form, "Memo1", 8, 40, 120, 60);
  auto* list = form.Add<TListBox>(&form, "List1", 140, 8, 120, 60);
  auto* spin = form.Add<TSpinEdit>(&form, "Spin1", 140, 80, 80, 21);
  form.ShowForm();
  for (TControl* c : std::vector<TControl*>{edit, memo, list, spin}) {
    SCOPED_TRACE(c->Name());
    const QColor before = PixelOf(W(*c), 4, c->Height() / 2);
    c->SetColor(ColorFromRGB(255, 255, 160));
    EXPECT_EQ(PixelOf(W(*c), 4, c->Height() / 2), QColor(255, 255, 160));
    c->SetColor(clWindow);
    EXPECT_EQ(PixelOf(W(*c), 4, c->Height() / 2), before);
  }
}

TEST_F(QtFidelity, GroupBoxTitleLiesOnTheFrameLine) {
  TForm form;
  form.SetBounds(0, 0, 200, 120);
  auto* group = form.Add<TGroupBox>(&form, "GroupBox1", 8, 8, 180, 100);
  group->SetCaption("Details");
  auto* first = form.Add<TLabel>(group, "Label1", 8, 18, 80, 13);  // the designer's first row
  form.ShowForm();
  const QImage image = W(*group)->grab().toImage();
  const QColor face = image.pixelColor(group->Width() / 2, group->Height() / 2);
  // The top line of the frame, seen right of the title.
  int line = -1;
  for (int y = 0; y < group->Height() && line < 0; ++y)
    if (image.pixelColor(group->Width() - 20, y) != face) line = y;
  ASSERT_GE(line, 0);
  const int textHeight = W(*group)->fontMetrics().height();
  EXPECT_LE(line, textHeight / 2 + 1);
  EXPECT_LT(line, first->Top());
  // The title is drawn across the line: text pixels above and below it, left of the line's end.
  bool above = false, below = false;
  for (int y = 0; y < textHeight; ++y)
    for (int x = 8; x < 40; ++x)
      if (image.pixelColor(x, y).lightness() < 100) (y < line ? above : below) = true;
  EXPECT_TRUE(above) << line;
  EXPECT_TRUE(below) << line;
}

TEST_F(QtFidelity, StackingOrderAndStayOnTop) {
  TForm form;
  form.SetBounds(0, 0, 200, 100);
  auto* back = form.Add<TPanel>(&form, "Back", 10, 10, 80, 60);
  auto* front = form.Add<TPanel>(&form, "Front", 40, 20, 80, 60);
  form.ShowForm();
  const QPoint overlap(60, 40);
  EXPECT_EQ(W(form)->childAt(W(form)->mapFromGlobal(W(*front)->mapToGlobal(QPoint(20, 20)))),
            W(*front));
  back->BringToFront();
  EXPECT_EQ(W(*front)->parentWidget()->childAt(overlap), W(*back));
  back->SendToBack();
  EXPECT_EQ(W(*front)->parentWidget()->childAt(overlap), W(*front));

  EXPECT_FALSE(W(form)->windowFlags() & Qt::WindowStaysOnTopHint);
  form.SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(W(form)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(W(form)->isVisible());
  TForm other;
  other.ShowForm();
  QCoreApplication::processEvents();
  form.BringToFront();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), W(form));
}

TEST_F(QtFidelity, AHostWindowThePlatformCannotOwnByIsLeftAlone) {
  // Offscreen windows cannot be owned by another program's window: the forms show as before.
  const uint32_t before = Application().HostWindow();
  Application().SetHostWindow(0x3a00007);
  TButtonForm form;
  form.ShowForm();
  EXPECT_EQ(R().HostWindow(), nullptr);
  EXPECT_TRUE(W(form)->isVisible());
  EXPECT_EQ(W(form)->windowHandle()->transientParent(), nullptr);
  QTest::mouseClick(W(*form.Button1), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 1);
  Application().SetHostWindow(before);
}

}  // namespace
}  // namespace zezivo

namespace zezivo {
namespace {

TEST_F(QtFidelity, AlignedAndAnchoredControlsFollowAResizedWindowAsHeadless) {
  TForm form;
  form.SetBounds(0, 0, 400, 300);
  auto* status = form.Add<TStatusBar>(&form, "Status", 0, 0, 10, 20, {.Align = alBottom});
  auto* list = form.Add<TListBox>(&form, "List", 0, 0, 120, 10, {.Align = alLeft});
  auto* ok = form.Add<TButton>(&form, "Ok", 310, 240, 80, 25, {.Anchors = akRight | akBottom});
  auto* memo = form.Add<TMemo>(&form, "Memo", 130, 10, 260, 220,
                               {.Anchors = akLeft | akTop | akRight | akBottom});
  form.ShowForm();
  W(form)->resize(520, 360);  // a person makes the window larger
  QCoreApplication::processEvents();
  ASSERT_EQ(form.Width(), 520);
  ASSERT_EQ(form.Height(), 360);
  for (TControl* c : std::vector<TControl*>{status, list, ok, memo}) {
    SCOPED_TRACE(c->Name());
    EXPECT_EQ(W(*c)->geometry(), QRect(c->Left(), c->Top(), c->Width(), c->Height()));
  }
  EXPECT_EQ(W(*status)->geometry(), QRect(0, 340, 520, 20));
  EXPECT_EQ(W(*list)->geometry(), QRect(0, 0, 120, 340));
  EXPECT_EQ(W(*ok)->geometry(), QRect(430, 300, 80, 25));
  EXPECT_EQ(W(*memo)->geometry(), QRect(130, 10, 380, 280));
}

}  // namespace
}  // namespace zezivo
