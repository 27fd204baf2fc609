// The controls added for the settings, soft-proof, editor and wizard windows, through Qt:
// item pictures, owner drawing and columns, the length edit, the track bar, the read-only
// spin edit, the scroll box, inner windows dragged with the mouse, and the picture editor's
// watch running from Qt's event loop.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <string>
#include <vector>

#include "platform/graphics/imagefile.h"
#include "qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Checks controls against their Qt widgets in both directions: properties set in code must show in
// the widget, and mouse, key and slider input must reach the control and its handlers. The
// QtMoreControls fixture builds and shows a new TNewControls for each test, so no test sees
// changes made by another. Filled makes bitmaps of a single colour, for the icons and the picture
// editor, so that one sampled pixel tells which picture is there.
TBitmap Filled(int w, int h, TColor c) {
  TBitmap b(w, h, pf24bit);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

class TNewControls : public TForm {
 public:
  // The controls below already exist when this body runs, because member initialisers come first.
  TNewControls() {
    SetBounds(0, 0, 640, 420);
    Icons->Add(Filled(32, 24, clRed));
    Icons->Add(Filled(32, 24, clBlue));
    Papers->SetImages(Icons);
    Papers->SetColumns(6);
    Papers->SetItemHeight(44);
    // Even items get picture 0, red, and odd ones picture 1, blue. Fourteen items in six columns
    // give rows of 6, 6 and 2.
    for (int i = 0; i < 14; ++i) Papers->AddItem("P" + std::to_string(i), i % 2);
    Modes->SetStyle(csDropDownList);
    Modes->SetItems({"Draft", "Photo"});
    Modes->SetOwnerDraw(true);
    Modes->SetItemHeight(20);
    // The colour depends on the index alone and fills the whole rectangle, so any pixel inside
    // identifies the item drawn.
    Modes->OnDrawItem = [](TComponent*, int i, TCanvas& c, TRect r, TOwnerDrawState) {
      c.Brush.Color = i == 0 ? clLime : clYellow;
      c.FillRect(r);
    };
    Modes->SetItemIndex(1);
  }
  TImageList* Icons = AddComponent<TImageList>("Icons");
  TListBox* Papers = Add<TListBox>(this, "ListBox1", 8, 8, 400, 160);
  TComboBox* Modes = Add<TComboBox>(this, "COMBOGMA", 420, 8, 200, 24);
  TLengthEdit* Width1 = Add<TLengthEdit>(this, "mmNumEdit1", 420, 40, 120, 22);
  TTrackBar* Contrast = Add<TTrackBar>(this, "Contrast", 420, 70, 200, 30);
  TSpinEdit* InkSet = Add<TSpinEdit>(this, "SpinEdit1", 420, 110, 60, 22);
  // Must stay above Far, and Area above A and B: members are initialised in the order of
  // declaration, and these are passed on as parents.
  TScrollBox* Box = Add<TScrollBox>(this, "ScrollBox1", 8, 180, 200, 120);
  // Lies outside the 200 by 120 box on purpose, so that there is something to scroll.
  TPanel* Far = Add<TPanel>(Box, "Far", 300, 200, 60, 60);
  TPanel* Area = Add<TPanel>(this, "Area", 220, 180, 410, 230);
  TInnerWindow* A = Add<TInnerWindow>(Area, "A", 10, 10, 100, 80);
  TInnerWindow* B = Add<TInnerWindow>(Area, "B", 250, 100, 100, 80);
};

class QtMoreControls : public QtTest {
 protected:
  // Events are processed once after showing, so the tests start with a window that has been laid
  // out.
  QtMoreControls() {
    form = std::make_unique<TNewControls>();
    form->ShowForm();
    QCoreApplication::processEvents();
  }
  ~QtMoreControls() override {
    // Destroys the form ahead of Flush; left to the member's own destructor it would go only
    // afterwards.
    form.reset();
    Flush();
  }
  std::unique_ptr<TNewControls> form;
};

TEST_F(QtMoreControls, ListItemsShowTheirPicturesInColumns) {
  auto* list = As<QListWidget>(*form->Papers);
  ASSERT_EQ(list->count(), 14);
  EXPECT_FALSE(list->item(1)->icon().isNull());
  // Item 1 is odd, so it carries the blue picture.
  const QImage icon = list->item(1)->icon().pixmap(32, 24).toImage();
  EXPECT_EQ(icon.pixelColor(10, 10), QColor(0, 0, 255));
  // Six to a row: the seventh starts the second row under the first.
  const QRect first = list->visualItemRect(list->item(0));
  const QRect second = list->visualItemRect(list->item(1));
  const QRect seventh = list->visualItemRect(list->item(6));
  EXPECT_EQ(seventh.left(), first.left());
  EXPECT_GE(seventh.top(), first.bottom());
  EXPECT_EQ(second.top(), first.top());
  EXPECT_GT(second.left(), first.left());
  // The sixth item is still in the first row, so the row breaks after exactly six.
  EXPECT_EQ(list->visualItemRect(list->item(5)).top(), first.top());
  // Choosing a picture selects it.
  int clicks = 0;
  form->Papers->OnClick = [&](TComponent*) { ++clicks; };
  // Item rectangles are in the viewport's coordinates, so the click goes there and not to the list
  // widget itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, seventh.center());
  EXPECT_EQ(form->Papers->ItemIndex(), 6);
  EXPECT_EQ(clicks, 1);
}

TEST_F(QtMoreControls, OwnerDrawnItemsShowWhatTheHandlerDrew) {
  auto* combo = As<QComboBox>(*form->Modes);
  // The closed box shows the chosen item as drawn (yellow for "Photo").
  const QImage closed = combo->grab().toImage();
  // Sampled near the left edge, away from the drop-down arrow.
  EXPECT_EQ(closed.pixelColor(12, combo->height() / 2), QColor(255, 255, 0));
  form->Modes->SetItemIndex(0);
  EXPECT_EQ(combo->grab().toImage().pixelColor(12, combo->height() / 2), QColor(0, 255, 0));
  // The drop-down list draws every item through the handler at the item's height.
  EXPECT_EQ(
      combo->itemDelegate()->sizeHint(QStyleOptionViewItem(), combo->model()->index(1, 0)).height(),
      20);
}

TEST_F(QtMoreControls, LengthEditShowsTheUnitAndKeepsMillimetres) {
  auto* spin = As<QDoubleSpinBox>(*form->Width1);
  form->Width1->SetDecimals(2);
  form->Width1->SetMillimetres(1320);
  // 1320 mm / 25.4 = 51.9685 inches, shown as 51.97 with two decimals.
  form->Width1->SetUnits(luInches);
  EXPECT_EQ(spin->suffix(), " in");
  EXPECT_DOUBLE_EQ(spin->value(), 51.97);
  spin->setFocus();
  // Selects the old number so that the typing replaces it; 10 inches then give 10 * 25.4 = 254 mm.
  spin->selectAll();
  QTest::keyClicks(spin, "10");
  EXPECT_DOUBLE_EQ(form->Width1->Millimetres(), 254.0);
  form->Width1->SetUnits(luMillimetres);
  EXPECT_EQ(spin->suffix(), " mm");
  EXPECT_DOUBLE_EQ(spin->value(), 254.0);
}

// Dragging reports every step but only one release, at the end, while a key step is a change and a
// release together.
TEST_F(QtMoreControls, TrackBarReleasesOnceTheThumbIsLetGo) {
  auto* slider = As<QSlider>(*form->Contrast);
  form->Contrast->SetRange(0, 100);
  std::vector<std::string> log;
  form->Contrast->OnChange = [&](TComponent*) {
    log.push_back("change " + std::to_string(form->Contrast->Position()));
  };
  form->Contrast->OnRelease = [&](TComponent*) { log.push_back("release"); };
  // Stands for the mouse button held on the thumb; positions set until it is let go belong to one
  // drag.
  slider->setSliderDown(true);
  slider->setSliderPosition(20);
  slider->setSliderPosition(35);
  EXPECT_TRUE(form->Contrast->Dragging());
  slider->setSliderDown(false);  // let go
  slider->setFocus();
  QTest::keyClick(slider, Qt::Key_Right);  // a key step is complete at once
  EXPECT_EQ(
      log, (std::vector<std::string>{"change 20", "change 35", "release", "change 36", "release"}));
  // Set from code this time, to check the way from the control to the slider.
  form->Contrast->SetPosition(80);
  EXPECT_EQ(slider->value(), 80);
}

TEST_F(QtMoreControls, ReadOnlySpinEditIgnoresThePerson) {
  auto* spin = As<QSpinBox>(*form->InkSet);
  form->InkSet->SetReadOnly(true);
  EXPECT_TRUE(spin->isReadOnly());
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  QTest::keyClicks(spin, "7");
  EXPECT_EQ(form->InkSet->Value(), 0);
  // Read-only stops the person, not the program: a value set in code still reaches the widget.
  form->InkSet->SetValue(3);
  EXPECT_EQ(spin->value(), 3);
}

TEST_F(QtMoreControls, ScrollBoxContentFollowsItsChildren) {
  auto* area = As<QScrollArea>(*form->Box);
  ASSERT_NE(area, nullptr);
  // The content reaches to Far's right and bottom edges: 300 + 60 = 360 and 200 + 60 = 260.
  EXPECT_EQ(area->widget()->size(), QSize(360, 260));
  EXPECT_EQ(W(*form->Far)->parentWidget(), area->widget());
  form->Far->SetLeft(500);  // the content grows with the child
  // 500 + 60 = 560, recomputed when the child moves.
  EXPECT_EQ(area->widget()->width(), 560);
  area->horizontalScrollBar()->setValue(40);
  // Scrolling the Qt bar must be reflected in the control's own position.
  EXPECT_EQ(form->Box->ScrollPos().X, 40);
  form->Box->ScrollInView(*form->Far);
  EXPECT_EQ(area->horizontalScrollBar()->value(), form->Box->ScrollPos().X);
  EXPECT_EQ(area->verticalScrollBar()->value(), form->Box->ScrollPos().Y);
  // Far starts at y = 200, below the 120 high box, so showing it needs vertical scrolling as well.
  EXPECT_GT(form->Box->ScrollPos().Y, 0);
}

TEST_F(QtMoreControls, InnerWindowIsDraggedByItsTitleWithTheMouse) {
  QWidget* a = W(*form->A);
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(20, 5));
  // Mouse points are relative to the window where it stands now: from 20,5 to 60,45 is 40 each
  // way, which takes A from 10,10 to 50,50.
  QTest::mouseMove(a, QPoint(60, 45));  // 40 right, 40 down
  EXPECT_EQ(form->A->Left(), 50);
  EXPECT_EQ(form->A->Top(), 50);
  EXPECT_EQ(a->pos(), QPoint(50, 50));
  // Close to B's left edge the right edge snaps onto it.
  QTest::mouseMove(a, QPoint(20 + 95, 5));  // left would be 145, right 245: 5 from B
  // The snap takes the right edge from 245 to 250, so A's left ends at 150 rather than 145.
  EXPECT_EQ(form->A->Left() + form->A->Width(), form->B->Left());
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(20, 5));
  EXPECT_FALSE(form->A->Dragging());
  // A press in it brings it to the front.
  form->B->BringToFront();
  // At y = 50 the click is in the window's body, so raising it does not depend on hitting the
  // title.
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(form->Area->Controls().back(), form->A);
  // Qt draws later siblings over earlier ones, so the widget in front is the last child.
  EXPECT_EQ(a->parentWidget()->children().back(), a);
}

TEST_F(QtMoreControls, PictureEditorWatchRunsFromTheEventLoop) {
  test::TempDir dir;
  auto* editor = form->AddComponent<TPictureEditor>("OleContainer1");
  std::string opened;
  // Takes the place of starting a real editor: it notes the path and reports success.
  editor->Open = [&](const std::string& path) {
    opened = path;
    return true;
  };
  editor->SetInterval(5);
  QEventLoop loop;
  // Set before Edit, so that a change found by the watch ends the loop.
  editor->OnChange = [&](TComponent*) { loop.quit(); };
  const std::string path = dir.file("~temp.bmp");
  ASSERT_TRUE(editor->Edit(Filled(20, 10, clRed), path));
  EXPECT_EQ(opened, path);
  // The desktop's editor saves a new picture a little later.
  QTimer::singleShot(20, qApp, [&] { SaveBmpFile(Filled(20, 10, clBlue), path); });
  QTimer::singleShot(10000, &loop, [&] { loop.quit(); });  // fails rather than hangs
  loop.exec();
  EXPECT_TRUE(editor->Modified());
  // Blue proves that the saved file was read back in; the picture handed to Edit was red.
  EXPECT_EQ(editor->Picture().Pixel(2, 2), clBlue);
}

}  // namespace
}  // namespace zezivo

namespace zezivo {
namespace {

// Compares the widget with the gauge's own Render instead of fixed colours, so the test holds
// whatever the gauge draws.
TEST_F(QtMoreControls, GaugeWidgetShowsTheGaugesOwnPicture) {
  TForm form;
  auto* gauge = form.Add<TGauge>(&form, "Gauge1", 10, 10, 60, 120);
  gauge->SetGaugeKind(gkVerticalBar);
  gauge->SetForeColor(ColorFromRGB(0, 150, 215));
  gauge->SetProgress(30);
  form.ShowForm();
  const QImage shown = W(*gauge)->grab().toImage();
  const TBitmap drawn = gauge->Render();
  for (const QPoint p : {QPoint(30, 110), QPoint(30, 20), QPoint(5, 100)}) {
    // The three points differ in y, which is enough to name the failing one.
    SCOPED_TRACE(p.y());
    EXPECT_EQ(TColorOf(shown.pixelColor(p)), drawn.Pixel(p.x(), p.y()));
  }
  // The text is kept up to date on the progress bar even though the picture comes from the gauge.
  EXPECT_EQ(As<QProgressBar>(*gauge)->text(), "30%");
}

}  // namespace
}  // namespace zezivo
