// What a window does beside its controls: owners, stacking order, resize events, the
// stay-on-top style, the host's window, and long drawings done in steps that Esc stops.
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace zezivo {
namespace {

using WindowState = UiTest;

TEST_F(WindowState, OwnedFormsKnowTheirOwnerForm) {
  TSampleForm owner;
  auto* owned = new TForm(&owner);  // deleted by its owner
  auto* component = owner.AddComponent<TComponent>("Holder");
  auto* deep = new TForm(component);  // owned through a component that is no form
  TForm alone;
  EXPECT_EQ(owned->OwnerForm(), &owner);
  EXPECT_EQ(deep->OwnerForm(), &owner);
  EXPECT_EQ(alone.OwnerForm(), nullptr);
  EXPECT_EQ(owner.OwnerForm(), nullptr);
}

TEST_F(WindowState, OnResizeFiresForSizeChangesOnly) {
  TSampleForm form;
  std::vector<std::string> log;
  form.OnResize = [&](TComponent*) {
    log.push_back(std::to_string(form.Width()) + "x" + std::to_string(form.Height()));
  };
  form.Edit1->OnResize = [&](TComponent*) {
    log.push_back("edit " + std::to_string(form.Edit1->Width()));
  };
  form.SetLeft(300);                  // a move is no resize
  form.SetBounds(300, 50, 400, 300);  // nothing changes
  form.SetWidth(500);
  form.SetClientSize(520, 310);
  form.Edit1->SetWidth(90);
  EXPECT_EQ(log, (std::vector<std::string>{"500x300", "520x310", "edit 90"}));
}

TEST_F(WindowState, BringToFrontAndSendToBackOrderTheSiblings) {
  TSampleForm form;
  auto names = [&](const TControl& parent) {
    std::vector<std::string> n;
    for (TControl* c : parent.Controls()) n.push_back(c->Name());
    return n;
  };
  const std::vector<std::string> radios = {"RadioDraft", "RadioNormal", "RadioHires"};
  ASSERT_EQ(names(*form.GroupBox1), radios);
  form.RadioDraft->BringToFront();
  EXPECT_EQ(names(*form.GroupBox1),
            (std::vector<std::string>{"RadioNormal", "RadioHires", "RadioDraft"}));
  form.RadioHires->SendToBack();
  EXPECT_EQ(names(*form.GroupBox1),
            (std::vector<std::string>{"RadioHires", "RadioNormal", "RadioDraft"}));
  // The group rules do not depend on the order.
  form.RadioHires->SetChecked(true);
  form.RadioDraft->SetChecked(true);
  EXPECT_FALSE(form.RadioHires->Checked());
  // A form has no siblings; bringing it to the front keeps the order of its controls.
  const std::vector<std::string> before = names(form);
  form.BringToFront();
  EXPECT_EQ(names(form), before);
}

TEST_F(WindowState, FormStyleAndHostWindowAreKept) {
  TSampleForm form;
  EXPECT_EQ(form.FormStyle(), fsNormal);
  form.SetFormStyle(fsStayOnTop);
  EXPECT_EQ(form.FormStyle(), fsStayOnTop);
  const uint32_t before = Application().HostWindow();
  Application().SetHostWindow(0x3a00007);
  EXPECT_EQ(Application().HostWindow(), 0x3a00007u);
  Application().SetHostWindow(before);
}

// A paint box that counts its paints and draws the rows of its picture one step at a time.
class TRenderForm : public TForm {
 public:
  TRenderForm() {
    SetName("frender");
    SetBounds(0, 0, 200, 120);
    Box->OnPaint = [this](TComponent*) { ++paints; };
    Stop->SetCancel(true);
    Stop->SetModalResult(mrCancel);
  }
  // Draws row `rows` of the box black per step, `total` rows in all.
  TRenderStep Rows(int total) {
    return [this, total](TCanvas& canvas) {
      canvas.Pen.Color = clBlack;
      canvas.MoveTo(0, rows);
      canvas.LineTo(Box->Width(), rows);
      return ++rows < total;
    };
  }
  int paints = 0;
  int rows = 0;
  TPaintBox* Box = Add<TPaintBox>(this, "Box", 0, 0, 100, 100);
  TButton* Stop = Add<TButton>(this, "Stop", 110, 90, 75, 25);
};

TEST_F(WindowState, RepaintPaintsOnceAndAtOnce) {
  TRenderForm form;
  form.ShowForm();
  ProcessMessages();
  const int first = form.paints;
  EXPECT_EQ(first, 1);
  form.Box->Repaint();
  EXPECT_EQ(form.paints, first + 1);
  ProcessMessages();  // nothing left to paint
  EXPECT_EQ(form.paints, first + 1);
  form.Box->Invalidate();
  EXPECT_EQ(form.paints, first + 1);
  ProcessMessages();
  EXPECT_EQ(form.paints, first + 2);
  // A new size needs a new picture.
  form.Box->SetWidth(120);
  ProcessMessages();
  EXPECT_EQ(form.paints, first + 3);
}

TEST_F(WindowState, SteppedRenderRunsMessagesBetweenStepsAndEscStopsIt) {
  struct Case {
    const char* what;
    std::function<void(TRenderForm&)> interrupt;  // posted for the third step's messages
    bool finished;
  };
  const std::vector<Case> cases = {
      {"runs to its end", [](TRenderForm&) {}, true},
      {"Esc in the form", [](TRenderForm& f) { f.UserKeyDown(VK_ESCAPE, 0); }, false},
      {"cancelled by code", [](TRenderForm& f) { f.Box->CancelRender(); }, false},
      {"the box is hidden", [](TRenderForm& f) { f.Box->Hide(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRenderForm form;
    form.ShowForm();
    ProcessMessages();
    const int paints = form.paints;
    R().Post([] {});
    R().Post([] {});
    R().Post([&] { c.interrupt(form); });
    EXPECT_EQ(form.Box->RenderStepped(form.Rows(50)), c.finished);
    EXPECT_EQ(form.rows, c.finished ? 50 : 3);
    EXPECT_FALSE(form.Box->Rendering());
    // The steps drew the surface; OnPaint never ran over them.
    EXPECT_EQ(form.paints, paints);
    EXPECT_EQ(form.Box->Surface().Pixel(50, 2), clBlack);
    EXPECT_EQ(form.Box->Surface().Pixel(50, 3), c.finished ? clBlack : clWhite);
    while (R().PendingActions() > 0) ProcessMessages();
  }
}

TEST_F(WindowState, EscWithoutARenderStillPressesTheCancelButton) {
  TRenderForm form;
  form.ShowForm();
  R().Post([&] { form.UserKeyDown(VK_ESCAPE, 0); });  // stops the render only
  form.Box->RenderStepped(form.Rows(10));
  EXPECT_EQ(form.ModalResult(), mrNone);
  EXPECT_TRUE(form.UserKeyDown(VK_ESCAPE, 0));  // now the cancel button
  EXPECT_EQ(form.ModalResult(), mrCancel);
}

TEST_F(WindowState, ANewRenderReplacesTheRunningOne) {
  TRenderForm form;
  form.ShowForm();
  bool inner = false;
  R().Post([&] {
    form.rows = 0;
    inner = form.Box->RenderStepped(form.Rows(5));
  });
  EXPECT_FALSE(form.Box->RenderStepped(form.Rows(1000)));
  EXPECT_TRUE(inner);
  EXPECT_EQ(form.rows, 5);
  EXPECT_FALSE(form.Box->Rendering());
}

}  // namespace
}  // namespace zezivo
