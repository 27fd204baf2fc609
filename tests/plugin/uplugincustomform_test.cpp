// The custom print mode pages: refresh and store against the driver data block, the reset
// of the print part when a control cannot be read, the media buttons, roll/sheet colouring,
// orientation swap, mm/inch display, the paper list and the ink-set picture, and the pages
// moving into the settings dialog.
#include "plugin/uplugincustomform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "plugin/driver_data.h"
#include "tests/plugin/settings_link_form.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class CustomFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDriverData(data);
    dialog = std::make_unique<test::TSettingsStandIn>(data, registry);
  }
  Tfcustomform& Form() { return *dialog->custom; }
  // Clicks a paper size of the list by its name, as a person does.
  void ClickPaper(const std::string& name) {
    TListBox* list = Form().ListBox1;
    for (int i = 0; i < list->Count(); ++i)
      if (list->Items()[i].rfind(name + "\t", 0) == 0 || list->Items()[i] == name) {
        ASSERT_TRUE(list->UserSelect(i));
        return;
      }
    FAIL() << "no paper " << name;
  }
  void ShowPage(const char* name) { dialog->PageControl1->SetActivePage(dialog->Page(name)); }

  test::IsolatedEnvironment env;
  THeadlessSession session;
  TRegistry registry{env.home() + "registry.db"};
  TDriverData data;
  std::unique_ptr<test::TSettingsStandIn> dialog;
};

TEST_F(CustomFormTest, ThePagesMoveIntoTheSettingsDialogAndCanBeReached) {
  TPageControl* pages = dialog->PageControl1;
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->Page(1)->Caption(), "Properties");
  EXPECT_EQ(pages->Page(2)->Caption(), "Page Size");
  EXPECT_EQ(pages->Page(2)->Name(), "TabSize");  // the page the choose mode 22 opens
  EXPECT_EQ(Form().PageControl1->PageCount(), 0);
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages->Page(i)->BoundsRect(), pages->Page(0)->BoundsRect());
  }
  EXPECT_FALSE(Form().ris42->UserClick());  // on a page that is not showing
  ASSERT_TRUE(pages->UserSelectPage(2));
  EXPECT_TRUE(Form().ris42->UserClick());
  EXPECT_EQ(Form().ComboBox2->Items(),
            (std::vector<std::string>{"0.   4 Color CMYK", "1.   6 Color CMYK+Or+Gr",
                                      "2.   6 Color CMYK+Lc+Lm", "3.   8 Color CMYK+Or+Gr+Lc+Lm",
                                      "4.   8 Color CMYK+Lc+Lm+Mc+mM"}));
  EXPECT_EQ(Form().ComboBox3->Items(),
            (std::vector<std::string>{"0.  N", "1.  K4", "2.  K5", "3.  V1", "4.  V2", "5.  V3"}));
  EXPECT_EQ(Form().ListBox1->Count(), 42);
  EXPECT_EQ(Form().ListBox1->Items().back(), "Custom");
  EXPECT_EQ(Form().ListBox1->Columns(), 6);
}

TEST_F(CustomFormTest, RefreshShowsTheBlock) {
  struct Case {
    const char* what;
    uint8_t wide42, roll, unidirectional;
    int32_t inkSet, dotStyle;
    int comboInk, comboDot;  // what the combos then select
  };
  const Case cases[] = {
      {"defaults", 0, 1, 0, 0, 0, 0, 0},
      {"42 inch sheet, last ink set and dot style", 1, 0, 1, 4, 5, 4, 5},
      {"ink set beyond the list", 0, 1, 0, 7, 1, -1, 1},
      {"dot style beyond the list", 1, 1, 0, 2, 6, 2, 0},
      {"negative numbers", 0, 0, 0, -1, -3, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.Wide42 = c.wide42;
    data.RollMedia = c.roll;
    data.Unidirectional = c.unidirectional;
    data.InkSet = c.inkSet;
    data.DotStyle = c.dotStyle;
    data.PassCount = 6;
    data.XResolution = 1440;
    data.YResolution = 360;
    data.MediaWidth = 914.5f;
    data.MediaLength = 1200.25f;
    // The width buttons must not act during a refresh (they would set the width).
    Form().RefreshCustomForm();
    EXPECT_EQ(Form().ris42->Checked(), c.wide42 == 1);
    EXPECT_EQ(Form().ris52->Checked(), c.wide42 == 0);
    EXPECT_EQ(Form().rroll->Checked(), c.roll == 1);
    EXPECT_EQ(Form().rsheet->Checked(), c.roll == 0);
    EXPECT_EQ(Form().CheckBox1->Checked(), c.unidirectional == 1);
    EXPECT_EQ(Form().ComboBox2->ItemIndex(), c.comboInk);
    EXPECT_EQ(Form().SpinEdit1->Value(), c.inkSet);
    EXPECT_EQ(Form().ComboBox3->ItemIndex(), c.comboDot);
    EXPECT_EQ(Form().SpinEdit2->Value(), 6);
    EXPECT_EQ(Form().SpinEdit3->Value(), 1440);
    EXPECT_EQ(Form().SpinEdit4->Value(), 360);
    EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), 914.5);
    EXPECT_DOUBLE_EQ(Form().mmNumEdit2->Millimetres(), 1200.25);
    EXPECT_FALSE(dialog->Refreshing);  // the flag is put back
  }
}

TEST_F(CustomFormTest, StoreWritesEveryFieldOfTheControls) {
  Tfcustomform& f = Form();
  f.ris42->SetChecked(true);
  f.rsheet->SetChecked(true);
  f.CheckBox1->SetChecked(true);
  f.ComboBox3->SetItemIndex(3);
  f.SpinEdit1->SetValue(2);
  dialog->Refreshing = true;  // the spin edits' own store would run first otherwise
  f.SpinEdit2->SetValue(8);
  f.SpinEdit3->SetValue(360);
  f.SpinEdit4->SetValue(1440);
  dialog->Refreshing = false;
  f.mmNumEdit1->SetMillimetres(609.6);
  f.mmNumEdit2->SetMillimetres(914.4);
  f.StoreCustomForm();
  EXPECT_EQ(data.Wide42, 1);
  EXPECT_EQ(data.RollMedia, 0);
  EXPECT_EQ(data.Unidirectional, 1);
  EXPECT_EQ(data.DotStyle, 3);
  EXPECT_EQ(data.InkSet, 2);
  EXPECT_EQ(data.PassCount, 8);
  EXPECT_EQ(data.XResolution, 360);
  EXPECT_EQ(data.YResolution, 1440);
  EXPECT_FLOAT_EQ(data.MediaWidth, 609.6f);
  EXPECT_FLOAT_EQ(data.MediaLength, 914.4f);

  f.ComboBox3->SetItemIndex(-1);  // no dot style chosen: 0
  f.StoreCustomForm();
  EXPECT_EQ(data.DotStyle, 0);
}

TEST_F(CustomFormTest, TheSpinEditsHaveNoBounds) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(1));
  for (const char* typed : {"-3", "0", "100000", "2147483647"}) {
    SCOPED_TRACE(typed);
    ASSERT_TRUE(Form().SpinEdit2->UserSetText(typed));
    EXPECT_EQ(data.PassCount, std::stoi(typed));  // stored at once, however odd
  }
  EXPECT_FALSE(Form().SpinEdit1->UserSetText("3"));  // read-only: chosen through the combo
}

TEST_F(CustomFormTest, AControlThatCannotBeReadResetsThePrintPart) {
  struct Case {
    const char* what;
    int page;  // the page that holds the control
    std::function<void(Tfcustomform&)> spoil;
  };
  const Case cases[] = {
      {"a width beyond a 4-byte real", 2,
       [](Tfcustomform& f) { ASSERT_TRUE(f.mmNumEdit1->UserSetText("1e39")); }},
      {"an endless height", 2,
       [](Tfcustomform& f) { ASSERT_TRUE(f.mmNumEdit2->UserSetText("inf")); }},
      {"a width that is no number", 2,
       [](Tfcustomform& f) { ASSERT_TRUE(f.mmNumEdit1->UserSetText("nan")); }},
      // The toolkit keeps a spin edit's text a number; a damaged text is put in below it.
      {"a spin edit showing no number", 1,
       [](Tfcustomform& f) { f.SpinEdit3->TControl::SetText("72O"); }},
      {"a spin edit beyond 32 bits", 1,
       [](Tfcustomform& f) { f.SpinEdit4->TControl::SetText("4294967296"); }},
      // The module refuses a block without a resolution at its next start: stored, every
      // setting would be lost then.
      {"no resolution", 1, [](Tfcustomform& f) { ASSERT_TRUE(f.SpinEdit3->UserSetText("0")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetDriverData(data);
    data.Wide42 = 1;
    data.RollMedia = 0;
    data.Unidirectional = 1;
    data.InkSet = 3;
    data.DotStyle = 4;
    data.PassCount = 8;
    data.XResolution = data.YResolution = 360;
    data.MediaWidth = 500.0f;
    data.MediaLength = 700.0f;
    data.PrinterIndex = 3;
    data.OutputFile.assign("/tmp/out.prn");
    data.ProfilePath.assign("/profiles/p.icc");
    data.DitherMethod = 3;
    Form().RefreshCustomForm();
    ASSERT_TRUE(dialog->PageControl1->UserSelectPage(c.page));
    c.spoil(Form());
    Form().StoreCustomForm();
    // The listed defaults of the print part.
    EXPECT_EQ(data.Wide42, 0);
    EXPECT_EQ(data.RollMedia, 1);
    EXPECT_EQ(data.InkSet, 0);
    EXPECT_EQ(data.DotStyle, 0);
    EXPECT_EQ(data.PassCount, 4);
    EXPECT_EQ(data.XResolution, 720);
    EXPECT_EQ(data.YResolution, 720);
    EXPECT_EQ(data.MediaWidth, 1320.0f);
    EXPECT_EQ(data.MediaLength, 0.0f);
    EXPECT_EQ(data.PrinterIndex, -1);
    EXPECT_EQ(data.OutputFile.str(), "");
    EXPECT_EQ(data.BlockSize, 2240);
    EXPECT_EQ(data.Model.str(), "VU2_130");
    // Not part of the reset.
    EXPECT_EQ(data.Unidirectional, 1);
    EXPECT_EQ(data.ProfilePath.str(), "/profiles/p.icc");
    EXPECT_EQ(data.DitherMethod, 3);
    EXPECT_TRUE(DriverDataUsable(data));
  }
}

TEST_F(CustomFormTest, PaperSizesFollowTheOrientation) {
  struct Case {
    const char* paper;
    bool landscape;
    double width, height;
  };
  const Case cases[] = {
      {"ISO A4", true, 297, 210},     {"ISO A4", false, 210, 297},  {"ANSI A", false, 215.9, 279.4},
      {"ANSI A", true, 279.4, 215.9}, {"GA 10", false, 1016, 1270}, {"2A", true, 1682, 1189},
      {"COREL", false, 762, 762},
  };
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.paper) + (c.landscape ? " landscape" : " portrait"));
    // The orientation buttons swap what is there; set them on a known page first.
    (c.landscape ? Form().rlandscape : Form().rportriat)->SetChecked(true);
    ClickPaper(c.paper);
    EXPECT_NEAR(Form().mmNumEdit1->Millimetres(), c.width, 1e-9);
    EXPECT_NEAR(Form().mmNumEdit2->Millimetres(), c.height, 1e-9);
    Form().StoreCustomForm();
    EXPECT_FLOAT_EQ(data.MediaWidth, static_cast<float>(c.width));
    EXPECT_FLOAT_EQ(data.MediaLength, static_cast<float>(c.height));
  }
  // "Custom" keeps the size.
  ClickPaper("Custom");
  EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), 762);
}

TEST_F(CustomFormTest, OrientationSwapsWidthAndHeight) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(2));
  Form().rportriat->SetChecked(true);
  ClickPaper("ISO A3");
  ASSERT_TRUE(Form().rlandscape->UserClick());
  EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), 420);
  EXPECT_DOUBLE_EQ(Form().mmNumEdit2->Millimetres(), 297);
  ASSERT_TRUE(Form().rlandscape->UserClick());  // already checked: no second swap
  EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), 420);
  ASSERT_TRUE(Form().rportriat->UserClick());
  EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), 297);
  EXPECT_DOUBLE_EQ(Form().mmNumEdit2->Millimetres(), 420);
}

TEST_F(CustomFormTest, MediaButtonsSetTheirWidthOnEndlessRoll) {
  struct Case {
    const char* button;
    double width;
  };
  const Case cases[] = {{"ris42", 1066}, {"ris52", 1350}};
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // From a sheet with a height, the other button checked.
    data.Wide42 = std::string(c.button) == "ris42" ? 0 : 1;
    data.RollMedia = 0;
    data.MediaWidth = 420;
    data.MediaLength = 594;
    Form().RefreshCustomForm();
    ASSERT_TRUE(Form().Find<TRadioButton>(c.button)->UserClick());
    EXPECT_TRUE(Form().rroll->Checked());
    EXPECT_DOUBLE_EQ(Form().mmNumEdit1->Millimetres(), c.width);
    EXPECT_DOUBLE_EQ(Form().mmNumEdit2->Millimetres(), 0);
    Form().StoreCustomForm();
    EXPECT_EQ(data.Wide42, std::string(c.button) == "ris42" ? 1 : 0);
    EXPECT_EQ(data.RollMedia, 1);
    EXPECT_EQ(data.MediaWidth, static_cast<float>(c.width));
    EXPECT_EQ(data.MediaLength, 0.0f);
  }
}

TEST_F(CustomFormTest, TheHeightIsGreyedOnRollMedia) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(2));
  ASSERT_TRUE(Form().rsheet->UserClick());
  EXPECT_EQ(Form().mmNumEdit2->Color(), clWindow);
  ASSERT_TRUE(Form().rroll->UserClick());
  EXPECT_EQ(Form().mmNumEdit2->Color(), clBtnFace);
  // A refresh from a sheet block colours it too.
  data.RollMedia = 0;
  Form().RefreshCustomForm();
  EXPECT_EQ(Form().mmNumEdit2->Color(), clWindow);
}

TEST_F(CustomFormTest, InchesAreShownWhileMillimetresAreStored) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(2));
  Form().RefreshCustomForm();
  EXPECT_EQ(Form().mmNumEdit1->Text(), "1320.0");
  ASSERT_TRUE(Form().dinch->UserClick());
  EXPECT_TRUE(Form().dinch->Down());
  EXPECT_FALSE(Form().dmm->Down());
  EXPECT_EQ(Form().mmNumEdit1->Text(), "51.97");
  EXPECT_EQ(Form().mmNumEdit2->Text(), "0.00");
  // Typed in the unit shown, kept in millimetres.
  ASSERT_TRUE(Form().mmNumEdit2->UserSetText("36"));
  EXPECT_DOUBLE_EQ(Form().mmNumEdit2->Millimetres(), 914.4);
  Form().StoreCustomForm();
  EXPECT_EQ(data.MediaWidth, 1320.0f);
  EXPECT_FLOAT_EQ(data.MediaLength, 914.4f);
  ASSERT_TRUE(Form().dmm->UserClick());
  EXPECT_EQ(Form().mmNumEdit2->Text(), "914.4");
}

TEST_F(CustomFormTest, PresetModeButtonsSetTheModeWithoutLookingForAProfile) {
  struct Case {
    const char* button;
    int32_t resolution, passes;
  };
  const Case cases[] = {{"Draft", 360, 4}, {"Normal", 720, 4}, {"Hi-Res", 720, 8}};
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    data.XResolution = 1440;
    data.YResolution = 2880;
    data.PassCount = 3;
    data.DotStyle = 5;
    data.ProfilePath.assign("/profiles/kept.icc");
    const int beeps = session.Renderer().BeepCount();
    const int refreshes = dialog->Refreshes;
    TSpeedButton* button = nullptr;
    for (TSpeedButton* b : {Form().SpeedButton2, Form().SpeedButton3, Form().SpeedButton4})
      if (b->Caption() == c.button) button = b;
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->UserClick());
    EXPECT_EQ(data.XResolution, c.resolution);
    EXPECT_EQ(data.YResolution, c.resolution);
    EXPECT_EQ(data.PassCount, c.passes);
    EXPECT_EQ(data.DotStyle, 0);
    EXPECT_EQ(data.ProfilePath.str(), "/profiles/kept.icc");
    EXPECT_EQ(session.Renderer().BeepCount(), beeps + 1);
    EXPECT_EQ(dialog->Refreshes, refreshes + 1);
    EXPECT_EQ(Form().SpinEdit3->Value(), c.resolution);  // the dialog shows it
  }
}

TEST_F(CustomFormTest, ChangesStoreAndRefreshTheDialogUnlessItIsRefreshing) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(1));
  int stores = dialog->Stores;
  ASSERT_TRUE(Form().SpinEdit3->UserSetText("1440"));
  EXPECT_EQ(dialog->Stores, stores + 1);
  EXPECT_EQ(data.XResolution, 1440);
  // A refresh that changes the spin edits stores nothing.
  stores = dialog->Stores;
  data.PassCount = 8;
  data.XResolution = 360;
  dialog->Refresh();
  EXPECT_EQ(dialog->Stores, stores);
  EXPECT_EQ(Form().SpinEdit2->Value(), 8);
  // "Update" stores, then refreshes.
  Form().CheckBox1->SetChecked(true);
  const int refreshes = dialog->Refreshes;
  ASSERT_TRUE(Form().SpeedButton1->UserClick());
  EXPECT_EQ(data.Unidirectional, 1);
  EXPECT_EQ(dialog->Stores, stores + 1);
  EXPECT_EQ(dialog->Refreshes, refreshes + 1);
}

TEST_F(CustomFormTest, TheInkSetComboSetsTheNumberAndItsPicture) {
  ASSERT_TRUE(dialog->PageControl1->UserSelectPage(1));
  std::vector<TBitmap> shown;
  for (int set = 0; set < 5; ++set) {
    SCOPED_TRACE(set);
    ASSERT_TRUE(Form().ComboBox2->UserSelect(set));
    EXPECT_EQ(Form().SpinEdit1->Value(), set);
    EXPECT_EQ(data.InkSet, set);
    EXPECT_TRUE(Form().PaintBox1->NeedsPaint());
    Form().PaintBox1->Paint();
    const TBitmap& surface = Form().PaintBox1->Surface();
    const TBitmap* picture = Form().ImageList1->Image(set);
    ASSERT_NE(picture, nullptr);
    // The surface shows the set's picture.
    for (int y = 0; y < surface.Height(); y += 3)
      for (int x = 0; x < surface.Width(); x += 3)
        ASSERT_EQ(surface.Pixel(x, y), picture->Pixel(x, y)) << x << "," << y;
    for (const TBitmap& before : shown) {
      bool differs = false;
      for (int y = 0; y < surface.Height() && !differs; ++y)
        for (int x = 0; x < surface.Width() && !differs; ++x)
          differs = surface.Pixel(x, y) != before.Pixel(x, y);
      EXPECT_TRUE(differs);
    }
    shown.push_back(surface);
  }
  // An ink set without a picture leaves the box empty.
  data.InkSet = 7;
  Form().RefreshCustomForm();
  Form().PaintBox1->Paint();
  const TBitmap& empty = Form().PaintBox1->Surface();
  for (int x = 0; x < empty.Width(); x += 5) ASSERT_EQ(empty.Pixel(x, 10), empty.Pixel(0, 0));
}

TEST_F(CustomFormTest, InkSetPicturesHaveOneSwatchPerInk) {
  // Swatches are separated by background: count the runs of swatch colour along a row
  // through their middle.
  const int inks[] = {4, 6, 6, 8, 8};
  for (int set = 0; set < 5; ++set) {
    SCOPED_TRACE(set);
    const TBitmap picture = InkSetPicture(set, 608, 64);
    const TColor background = picture.Pixel(picture.Width() - 1, 0);
    int runs = 0;
    bool inRun = false;
    for (int x = 0; x < picture.Width(); ++x) {
      const bool swatch = picture.Pixel(x, 16) != background;
      runs += swatch && !inRun;
      inRun = swatch;
    }
    EXPECT_EQ(runs, inks[set]);
  }
}

TEST_F(CustomFormTest, ThePaperListDrawsAPictureWithTheNameBelow) {
  TListBox* list = Form().ListBox1;
  const TRect cell = list->ItemRect(0);
  const int width = cell.Right - cell.Left;
  // Portrait outlines in proportion: a tall page is narrower than a square one.
  auto outlineWidth = [&](int index) {
    const TBitmap p = list->ItemPicture(index, width, 0);
    int left = -1, right = -1;
    const TColor field = p.Pixel(0, 0);
    for (int x = 0; x < p.Width(); ++x)
      if (p.Pixel(x, p.Height() / 3) != field) {
        if (left < 0) left = x;
        right = x;
      }
    return right - left + 1;
  };
  const int a4 = outlineWidth(list->IndexOf(kPaperSizes[5]));
  const int corel = outlineWidth(list->IndexOf(kPaperSizes[40]));
  EXPECT_GT(corel, a4);
  EXPECT_NEAR(static_cast<double>(a4) / corel, 210.0 / 297.0, 0.08);
  // The name lies below the picture: its pixels appear only in the bottom band.
  const TBitmap named = list->ItemPicture(0, width, 0);
  bool textBelow = false;
  for (int y = named.Height() - 14; y < named.Height(); ++y)
    for (int x = 0; x < width; ++x) textBelow |= named.Pixel(x, y) != named.Pixel(0, 0);
  EXPECT_TRUE(textBelow);
}

}  // namespace
}  // namespace zezivo
