// Declaring a control in one line with its properties and handlers, and where aligned and
// anchored controls go when their parent changes size.
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace zezivo {
namespace {

using Declaration = UiTest;

class TCompactForm : public TForm {
 public:
  TCompactForm() { SetBounds(0, 0, 300, 200); }
  void OkClick(TComponent*) { log.push_back("ok"); }
  std::vector<std::string> log;
  TButton* Ok = Add<TButton>(this, "Ok", 130, 160, 75, 25,
                             {.Caption = "OK",
                              .Hint = "Update Paths",
                              .ShowHint = true,
                              .Tag = 7,
                              .ModalResult = mrOk,
                              .Default = true,
                              .OnClick = Handler(this, &TCompactForm::OkClick)});
  TButton* Cancel = Add<TButton>(this, "Cancel", 215, 160, 75, 25,
                                 {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});
  TEdit* Name =
      Add<TEdit>(this, "Name", 8, 8, 200, 21, {.Enabled = false, .OnChange = [this](TComponent*) {
                                                 log.push_back("name " + Name->Text());
                                               }});
  TLabel* Hidden = Add<TLabel>(this, "Hidden", 8, 40, 100, 13, {.Caption = "x", .Visible = false});
  TPaintBox* Box = Add<TPaintBox>(this, "Box", 220, 8, 70, 70,
                                  {.OnPaint = [this](TComponent*) { log.push_back("paint"); }});
};

TEST_F(Declaration, OneLineGivesTheControlItsPropertiesAndHandlers) {
  TCompactForm f;
  EXPECT_EQ(f.Ok->Caption(), "OK");
  EXPECT_EQ(f.Ok->Hint(), "Update Paths");
  EXPECT_TRUE(f.Ok->ShowHint());
  EXPECT_EQ(f.Ok->Tag(), 7);
  EXPECT_EQ(f.Ok->ModalResult(), mrOk);
  EXPECT_TRUE(f.Ok->Default());
  EXPECT_TRUE(f.Cancel->Cancel());
  EXPECT_FALSE(f.Cancel->Default());
  EXPECT_FALSE(f.Name->Enabled());
  EXPECT_FALSE(f.Hidden->Visible());
  EXPECT_TRUE(f.Ok->Visible());
  // The handlers are the form's own.
  f.Ok->Click();
  f.Name->SetText("abc");
  f.Box->Paint();
  EXPECT_EQ(f.log, (std::vector<std::string>{"ok", "name abc", "paint"}));
  EXPECT_EQ(f.ModalResult(), mrOk);
  // Enter and Esc find the buttons the declaration made default and cancel.
  f.SetModalResult(mrNone);
  EXPECT_TRUE(f.UserKeyDown(VK_ESCAPE, 0));
  EXPECT_EQ(f.ModalResult(), mrCancel);
}

TEST_F(Declaration, APropertyTheControlDoesNotHaveIsAProgrammingError) {
  TForm form;
  EXPECT_THROW(form.Add<TLabel>(&form, "L", 0, 0, 10, 10, {.ModalResult = mrOk}), ZAssertError);
  EXPECT_THROW(form.Add<TLabel>(&form, "L2", 0, 0, 10, 10, {.OnChange = [](TComponent*) {}}),
               ZAssertError);
  EXPECT_THROW(form.Add<TButton>(&form, "B", 0, 0, 10, 10, {.OnPaint = [](TComponent*) {}}),
               ZAssertError);
}

class TAlignedForm : public TForm {
 public:
  TAlignedForm() { SetBounds(0, 0, 400, 300); }
  TPanel* Tools = Add<TPanel>(this, "Tools", 0, 0, 10, 30, {.Align = alTop});
  TStatusBar* Status = Add<TStatusBar>(this, "Status", 0, 0, 10, 20, {.Align = alBottom});
  TListBox* List = Add<TListBox>(this, "List", 0, 0, 100, 10, {.Align = alLeft});
  TPanel* Side = Add<TPanel>(this, "Side", 0, 0, 50, 10, {.Align = alRight});
  TMemo* Text = Add<TMemo>(this, "Text", 0, 0, 10, 10, {.Align = alClient});
};

TEST_F(Declaration, AlignedControlsShareTheParentAsItChangesSize) {
  TAlignedForm f;
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{400, 300}, Case{640, 480}, Case{300, 120}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    f.SetBounds(0, 0, c.width, c.height);
    EXPECT_EQ(f.Tools->BoundsRect(), Rect(0, 0, c.width, 30));
    EXPECT_EQ(f.Status->BoundsRect(), Rect(0, c.height - 20, c.width, c.height));
    EXPECT_EQ(f.List->BoundsRect(), Rect(0, 30, 100, c.height - 20));
    EXPECT_EQ(f.Side->BoundsRect(), Rect(c.width - 50, 30, c.width, c.height - 20));
    EXPECT_EQ(f.Text->BoundsRect(), Rect(100, 30, c.width - 50, c.height - 20));
  }
  // A taller tool bar, or a hidden one, moves the rest.
  f.Tools->SetHeight(40);
  EXPECT_EQ(f.Text->Top(), 40);
  f.Tools->Hide();
  EXPECT_EQ(f.Text->Top(), 0);
  EXPECT_EQ(f.List->BoundsRect(), Rect(0, 0, 100, 100));
  // A control aligned later takes its side at once.
  f.Tools->Show();
  f.Side->SetAlign(alNone);
  EXPECT_EQ(f.Text->BoundsRect(), Rect(100, 40, 300, 100));
}

TEST_F(Declaration, AnchoredControlsKeepTheirDistanceToTheirEdges) {
  TForm form;
  form.SetBounds(0, 0, 400, 300);
  auto* ok = form.Add<TButton>(&form, "Ok", 310, 265, 80, 25, {.Anchors = akRight | akBottom});
  auto* edit =
      form.Add<TEdit>(&form, "Edit", 10, 10, 380, 21, {.Anchors = akLeft | akTop | akRight});
  auto* memo = form.Add<TMemo>(&form, "Memo", 10, 40, 380, 200,
                               {.Anchors = akLeft | akTop | akRight | akBottom});
  auto* fixed = form.Add<TLabel>(&form, "Fixed", 10, 250, 80, 13);
  auto* middle = form.Add<TLabel>(&form, "Middle", 160, 140, 80, 13, {.Anchors = 0});
  form.SetBounds(0, 0, 500, 340);
  EXPECT_EQ(ok->BoundsRect(), Rect(410, 305, 490, 330));
  EXPECT_EQ(edit->BoundsRect(), Rect(10, 10, 490, 31));
  EXPECT_EQ(memo->BoundsRect(), Rect(10, 40, 490, 280));
  EXPECT_EQ(fixed->BoundsRect(), Rect(10, 250, 90, 263));
  EXPECT_EQ(middle->BoundsRect(), Rect(210, 160, 290, 173));
  // Back to the designed size: back to the designed places.
  form.SetBounds(0, 0, 400, 300);
  EXPECT_EQ(ok->BoundsRect(), Rect(310, 265, 390, 290));
  EXPECT_EQ(memo->BoundsRect(), Rect(10, 40, 390, 240));
}

TEST_F(Declaration, AlignedChildrenOfAGroupBoxStayInsideItsFrame) {
  TForm form;
  auto* group = form.Add<TGroupBox>(&form, "Group", 0, 0, 200, 100);
  auto* inside = form.Add<TMemo>(group, "Inside", 0, 0, 10, 10, {.Align = alClient});
  EXPECT_EQ(inside->BoundsRect(), Rect(2, 16, 198, 98));
}

}  // namespace
}  // namespace zezivo
