// The controls the settings, soft-proof, editor and wizard windows need beyond the first
// windows: item pictures, owner drawing and columns in lists, the length edit, the track bar,
// the read-only spin edit, the scroll box, inner windows, and the picture editor hand-off.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/imagefile.h"
#include "tests/support/temp_dir.h"
#include "ui_test_support.h"

namespace zezivo {
namespace {

TBitmap Filled(int w, int h, TColor c) {
  TBitmap b(w, h, pf24bit);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect(Rect(0, 0, w, h));
  return b;
}

class TListsForm : public TForm {
 public:
  TListsForm() {
    SetBounds(0, 0, 400, 300);
    Icons->Add(Filled(24, 24, clRed));
    Icons->Add(Filled(24, 24, clBlue));
  }
  TImageList* Icons = AddComponent<TImageList>("Icons");
  TListBox* Papers = Add<TListBox>(this, "Papers", 0, 0, 300, 200);
  TComboBox* Modes = Add<TComboBox>(this, "Modes", 0, 210, 200, 24);
};

using MoreControls = UiTest;

TEST_F(MoreControls, ItemsCarryPicturesFromTheImageList) {
  TListsForm f;
  for (TItemsControl* list : std::vector<TItemsControl*>{f.Papers, f.Modes}) {
    SCOPED_TRACE(list->Name());
    list->SetImages(f.Icons);
    list->SetItems({"A4", "Letter"});
    EXPECT_EQ(list->ItemImageIndex(0), -1);
    list->SetItemImageIndex(1, 1);
    EXPECT_EQ(list->AddItem("Custom", 0), 2);
    EXPECT_EQ(list->ItemImageIndex(2), 0);
    EXPECT_EQ(list->ItemImageIndex(7), -1);
    EXPECT_EQ(list->ShownItemHeight(), 26);  // the pictures are taller than a line
    // The shown item: its picture at the left, then its text; selection on the highlight.
    const TBitmap plain = list->ItemPicture(1, 120, 0);
    EXPECT_EQ(plain.Height(), 26);
    EXPECT_EQ(plain.Pixel(10, 13), clBlue);
    EXPECT_EQ(plain.Pixel(110, 2), ColorToRGB(clWindow));
    EXPECT_EQ(list->ItemPicture(1, 120, odSelected).Pixel(110, 2), ColorToRGB(clHighlight));
    EXPECT_EQ(list->ItemPicture(0, 120, 0).Pixel(20, 2), ColorToRGB(clWindow));  // none
    // New items have no pictures.
    list->SetItems({"x"});
    EXPECT_EQ(list->ItemImageIndex(0), -1);
  }
}

TEST_F(MoreControls, OwnerDrawnItemsAreDrawnByTheirHandler) {
  TListsForm f;
  std::vector<std::string> calls;
  f.Modes->SetItems({"Draft", "Photo"});
  f.Modes->SetOwnerDraw(true);
  f.Modes->SetItemHeight(20);
  f.Modes->OnDrawItem = [&](TComponent* s, int i, TCanvas& c, TRect r, TOwnerDrawState st) {
    calls.push_back(s->Name() + " " + std::to_string(i) + " " + std::to_string(r.Right) + "x" +
                    std::to_string(r.Bottom) + " " + std::to_string(st));
    c.Brush.Color = i == 0 ? clLime : clYellow;
    c.FillRect(r);
  };
  const TBitmap picture = f.Modes->ItemPicture(1, 90, odSelected | odFocused);
  EXPECT_EQ(calls, (std::vector<std::string>{"Modes 1 90x20 3"}));
  EXPECT_EQ(picture.Pixel(45, 10), clYellow);
  EXPECT_EQ(f.Modes->ItemPicture(0, 90, 0).Pixel(1, 1), clLime);
}

TEST_F(MoreControls, ListColumnsLayTheItemsOutRowByRow) {
  TListsForm f;
  f.Papers->SetItemHeight(50);
  f.Papers->SetColumns(6);
  std::vector<std::string> names;
  for (int i = 0; i < 14; ++i) names.push_back("P" + std::to_string(i));
  f.Papers->SetItems(names);
  struct Case {
    int index;
    TRect rect;
  };
  for (const Case& c : {Case{0, Rect(0, 0, 50, 50)}, Case{5, Rect(250, 0, 300, 50)},
                        Case{6, Rect(0, 50, 50, 100)}, Case{13, Rect(50, 100, 100, 150)}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(f.Papers->ItemRect(c.index), c.rect);
    EXPECT_EQ(f.Papers->ItemAtPos(c.rect.Left + 10, c.rect.Top + 10), c.index);
  }
  EXPECT_EQ(f.Papers->ItemAtPos(150, 120), -1);  // past the last item
  // One column: rows of the list's width.
  f.Papers->SetColumns(0);
  EXPECT_EQ(f.Papers->ItemRect(2), Rect(0, 100, 300, 150));
  EXPECT_EQ(f.Papers->ItemAtPos(299, 149), 2);
}

TEST_F(MoreControls, LengthEditKeepsMillimetresWhateverItShows) {
  TForm form;
  auto* width = form.Add<TLengthEdit>(&form, "mmNumEdit1", 0, 0, 100, 21);
  int changes = 0;
  width->OnChange = [&](TComponent*) { ++changes; };
  width->SetDecimals(2);
  width->SetMillimetres(1320.0);
  EXPECT_EQ(width->Text(), "1320.00");
  width->SetUnits(luInches);
  EXPECT_EQ(width->Text(), "51.97");
  EXPECT_STREQ(width->UnitSuffix(), " in");
  // Taking the shown text back leaves the length as it was; switching back shows it exactly.
  EXPECT_TRUE(width->UserSetText("51.97"));
  width->SetUnits(luMillimetres);
  EXPECT_EQ(width->Millimetres(), 1320.0);
  EXPECT_EQ(changes, 1);
  // A person types inches while inches show.
  width->SetUnits(luInches);
  EXPECT_TRUE(width->UserSetText("10"));
  EXPECT_DOUBLE_EQ(width->Millimetres(), 254.0);
  EXPECT_FALSE(width->UserSetText("ten"));
  EXPECT_DOUBLE_EQ(width->Millimetres(), 254.0);
  // The range is in millimetres.
  width->SetRange(100, 1500);
  EXPECT_TRUE(width->UserSetText("100"));  // 2540 mm
  EXPECT_DOUBLE_EQ(width->Millimetres(), 1500.0);
  EXPECT_EQ(changes, 3);
}

TEST_F(MoreControls, TrackBarChangesWhileDraggedAndActsOnRelease) {
  TForm form;
  auto* bar = form.Add<TTrackBar>(&form, "Contrast", 0, 0, 150, 30);
  bar->SetRange(0, 100);
  std::vector<std::string> log;
  bar->OnChange = [&](TComponent*) { log.push_back("change " + std::to_string(bar->Position())); };
  bar->OnRelease = [&](TComponent*) {
    log.push_back("release " + std::to_string(bar->Position()));
  };
  bar->UserSlide(10, false);
  EXPECT_TRUE(bar->Dragging());
  bar->UserSlide(30, false);
  bar->UserRelease();
  EXPECT_FALSE(bar->Dragging());
  bar->UserSlide(130);  // a click beside the thumb: clamped, complete at once
  bar->SetPosition(5);  // code: a change, no release
  EXPECT_EQ(log, (std::vector<std::string>{"change 10", "change 30", "release 30", "change 100",
                                           "release 100", "change 5"}));
  bar->SetEnabled(false);
  EXPECT_FALSE(bar->UserSlide(50));
}

TEST_F(MoreControls, ReadOnlySpinEditTakesValuesFromCodeOnly) {
  TForm form;
  auto* inkset = form.Add<TSpinEdit>(&form, "SpinEdit1", 0, 0, 60, 21);
  int changes = 0;
  inkset->OnChange = [&](TComponent*) { ++changes; };
  inkset->SetReadOnly(true);
  EXPECT_FALSE(inkset->UserSetText("3"));
  EXPECT_FALSE(inkset->UserStep(true));
  EXPECT_EQ(inkset->Value(), 0);
  inkset->SetValue(3);  // chosen through the ink-set list
  EXPECT_EQ(inkset->Text(), "3");
  inkset->SetReadOnly(false);
  EXPECT_TRUE(inkset->UserStep(true));
  EXPECT_EQ(inkset->Value(), 4);
  EXPECT_EQ(changes, 2);
}

TEST_F(MoreControls, ScrollBoxScrollsOverItsChildren) {
  TForm form;
  auto* box = form.Add<TScrollBox>(&form, "ScrollBox1", 0, 0, 200, 100);
  auto* far = form.Add<TPanel>(box, "Far", 350, 20, 50, 200);
  form.Add<TPanel>(box, "Near", 10, 10, 50, 50);
  int scrolls = 0;
  box->OnScroll = [&](TComponent*) { ++scrolls; };
  EXPECT_EQ(box->ContentSize(), (TPoint{400, 220}));
  EXPECT_EQ(box->MaxScrollPos(), (TPoint{200, 120}));
  box->SetScrollPos(500, -4);
  EXPECT_EQ(box->ScrollPos(), (TPoint{200, 0}));
  box->SetScrollPos(0, 0);
  box->ScrollInView(*far);
  EXPECT_EQ(box->ScrollPos(), (TPoint{200, 20}));  // its right edge in view, its top too
  EXPECT_TRUE(box->UserScroll(10, 10));
  EXPECT_EQ(scrolls, 1);
  far->Hide();  // hidden children take no room
  EXPECT_EQ(box->ContentSize(), (TPoint{200, 100}));
}

class TVariantsForm : public TForm {
 public:
  TVariantsForm() {
    SetBounds(0, 0, 600, 400);
    for (auto* w : {A, B, C}) w->SetCaption(w->Name());
    A->OnMoved = [this](TComponent*) { ++moves; };
  }
  int moves = 0;
  TPanel* Area = Add<TPanel>(this, "Area", 0, 0, 600, 400);
  TInnerWindow* A = Add<TInnerWindow>(Area, "A", 10, 10, 100, 80);
  TInnerWindow* B = Add<TInnerWindow>(Area, "B", 300, 200, 100, 80);
  TInnerWindow* C = Add<TInnerWindow>(Area, "C", 450, 50, 100, 80);
};

TEST_F(MoreControls, InnerWindowsAreDraggedByTheirTitleAndSnap) {
  TVariantsForm f;
  // A press below the title does not drag; any press brings the window to the front.
  f.A->MouseDown(mbLeft, ssLeft, 20, 40);
  f.A->MouseMove(ssLeft, 60, 60);
  f.A->MouseUp(mbLeft, 0, 60, 60);
  EXPECT_EQ(f.A->Left(), 10);
  EXPECT_EQ(f.Area->Controls().back(), f.A);
  struct Case {
    const char* what;
    int toX, toY;  // where the pointer takes the grab point, in window coordinates
    TPoint at;
  };
  const Case cases[] = {
      {"a plain move", 100, 60, {100, 60}},
      {"the right edge snaps to B's left edge", 196, 150, {200, 150}},
      {"seven pixels away is too far to snap", 193, 150, {193, 150}},
      {"the top snaps to B's top, the left to B's right", 404, 203, {400, 200}},
      {"never past the top or left of the parent", -50, -30, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.A->SetBounds(10, 10, 100, 80);
    const int moves = f.moves;
    f.A->MouseDown(mbLeft, ssLeft, 5, 5);  // on the title
    EXPECT_TRUE(f.A->Dragging());
    f.A->MouseMove(ssLeft, c.toX - f.A->Left() + 5, c.toY - f.A->Top() + 5);
    f.A->MouseUp(mbLeft, 0, 5, 5);
    EXPECT_EQ((TPoint{f.A->Left(), f.A->Top()}), c.at);
    EXPECT_EQ(f.moves, moves + 1);
  }
}

TEST_F(MoreControls, InnerWindowsTileAndCascade) {
  TVariantsForm f;
  f.B->Hide();  // hidden windows keep their place
  TileInnerWindows(*f.Area);
  EXPECT_EQ(f.A->BoundsRect(), Rect(0, 0, 300, 400));
  EXPECT_EQ(f.C->BoundsRect(), Rect(300, 0, 600, 400));
  EXPECT_EQ(f.B->BoundsRect(), Rect(300, 200, 400, 280));
  f.B->Show();
  TileInnerWindows(*f.Area);  // three: two columns, two rows
  EXPECT_EQ(f.C->BoundsRect(), Rect(0, 200, 300, 400));
  CascadeInnerWindows(*f.Area, 24);
  EXPECT_EQ(f.A->BoundsRect(), Rect(0, 0, 300, 200));
  EXPECT_EQ(f.B->BoundsRect(), Rect(24, 24, 324, 224));
  EXPECT_EQ(f.Area->Controls().back(), f.C);
}

class PictureHandOff : public UiTest {
 protected:
  // The desktop's editor: records the file it was asked to open.
  bool Opened(const std::string& path) {
    opened.push_back(path);
    return opens;
  }
  // The editor saves a picture of that colour into the file.
  void EditorSaves(const std::string& path, TColor colour) {
    SaveBmpFile(Filled(40, 20, colour), path);
  }
  // The watch's next look.
  void NextLook(TPictureEditor& editor) {
    Clock().Advance(editor.Interval());
    ProcessMessages();
  }
  test::TempDir dir;
  std::vector<std::string> opened;
  bool opens = true;
};

TEST_F(PictureHandOff, ThePictureComesBackEachTimeTheEditorSavesIt) {
  TForm form;
  auto* editor = form.AddComponent<TPictureEditor>("OleContainer1");
  editor->Open = [this](const std::string& p) { return Opened(p); };
  int changes = 0;
  editor->OnChange = [&](TComponent*) { ++changes; };
  const std::string path = dir.file("~temp.bmp");
  ASSERT_TRUE(editor->Edit(Filled(40, 20, clRed), path));
  EXPECT_EQ(opened, (std::vector<std::string>{path}));
  EXPECT_EQ(LoadImageFile(path).Pixel(3, 3), clRed);  // handed over as a picture file
  NextLook(*editor);
  EXPECT_EQ(changes, 0);  // nothing saved yet
  EXPECT_FALSE(editor->Modified());

  // Half a file (the editor still writing) is not taken; the finished one is.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "BM\x10";
  NextLook(*editor);
  EXPECT_EQ(changes, 0);
  EditorSaves(path, clBlue);
  NextLook(*editor);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(editor->Modified());
  EXPECT_EQ(editor->Picture().Pixel(3, 3), clBlue);
  EditorSaves(path, clLime);
  EXPECT_TRUE(editor->CheckFile());
  EXPECT_EQ(editor->Picture().Pixel(3, 3), clLime);
  EXPECT_FALSE(editor->CheckFile());  // unchanged since
  // Stopped: later saves are not taken.
  editor->Stop();
  EditorSaves(path, clYellow);
  NextLook(*editor);
  EXPECT_EQ(editor->Picture().Pixel(3, 3), clLime);
  EXPECT_EQ(changes, 2);
}

TEST_F(PictureHandOff, NothingIsWatchedWhenTheFileOrTheEditorFails) {
  TForm form;
  auto* editor = form.AddComponent<TPictureEditor>("OleContainer1");
  editor->Open = [this](const std::string& p) { return Opened(p); };
  EXPECT_FALSE(editor->Edit(Filled(4, 4, clRed), dir.file("missing/folder/x.bmp")));
  EXPECT_TRUE(opened.empty());
  opens = false;
  EXPECT_FALSE(editor->Edit(Filled(4, 4, clRed), dir.file("x.bmp")));
  EXPECT_FALSE(editor->Editing());
}

}  // namespace
}  // namespace zezivo

namespace zezivo {
namespace {

using Marks = UiTest;

int Colours(const TBitmap& b) {
  std::vector<TColor> seen;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (std::find(seen.begin(), seen.end(), b.Pixel(x, y)) == seen.end())
        seen.push_back(b.Pixel(x, y));
  return static_cast<int>(seen.size());
}

TEST_F(Marks, BusyMarkFramesAreDrawnAndMove) {
  const std::vector<TBitmap> frames = BusyMarkFrames(32);
  ASSERT_EQ(frames.size(), 8u);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].Width(), 32);
    EXPECT_GT(Colours(frames[i]), 4);  // drops of several inks, not a blank square
    EXPECT_EQ(frames[i].Pixel(0, 0), ColorToRGB(clBtnFace));
    EXPECT_FALSE(frames[i] == frames[(i + 1) % frames.size()]);  // each frame moves on
  }
}

TEST_F(Marks, ErrorMarkIsARedDiscWithAnExclamationMark) {
  const TBitmap mark = ErrorMark(32);
  EXPECT_EQ(mark.Pixel(0, 0), ColorToRGB(clBtnFace));
  const TColor disc = mark.Pixel(8, 16);
  EXPECT_GT(RedOf(disc), 180);
  EXPECT_LT(GreenOf(disc), 60);
  EXPECT_EQ(mark.Pixel(16, 12), clWhite);  // the bar
  EXPECT_EQ(mark.Pixel(16, 22), clWhite);  // the dot
  EXPECT_NE(mark.Pixel(16, 20), clWhite);  // between them
}

TEST_F(Marks, GaugeShowsItsInkUpToTheProgress) {
  TForm form;
  auto* gauge = form.Add<TGauge>(&form, "Gauge1", 0, 0, 100, 20);
  gauge->SetForeColor(ColorFromRGB(0, 150, 215));
  gauge->SetProgress(40);
  const auto inky = [](TColor c) { return BlueOf(c) > 100 && RedOf(c) < 100; };
  TBitmap bar = gauge->Render();
  EXPECT_TRUE(inky(bar.Pixel(10, 17)));
  EXPECT_TRUE(inky(bar.Pixel(35, 17)));
  EXPECT_EQ(bar.Pixel(80, 17), ColorToRGB(clWindow));
  EXPECT_GT(Colours(bar), 6);  // the gloss across the ink and the text
  // Upright: the ink fills from the bottom.
  gauge->SetBounds(0, 0, 30, 100);
  gauge->SetGaugeKind(gkVerticalBar);
  bar = gauge->Render();
  EXPECT_TRUE(inky(bar.Pixel(25, 90)));
  EXPECT_EQ(bar.Pixel(25, 20), ColorToRGB(clWindow));
  gauge->SetProgress(100);
  EXPECT_TRUE(inky(gauge->Render().Pixel(25, 3)));
}

}  // namespace
}  // namespace zezivo
