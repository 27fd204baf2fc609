// The layout check on every window of the driver through Qt offscreen, and on the faults it
// is there to find.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calibration/uprofilewiz.h"
#include "engine/uspoolfile.h"
#include "platform/registry/registry.h"
#include "plugin/uprintstatusform.h"
#include "profiles/upaths.h"
#include "profiles/upaths_dialog.h"
#include "qt_test_support.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class LayoutCheck : public QtTest {
 protected:
  test::IsolatedEnvironment env;
  TRegistry registry{env.home() + "registry.db"};
  SystemPaths paths{registry, env.host()};
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST_F(LayoutCheck, EveryWindowIsLaidOutSoundly) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TForm>()> make;
  };
  const Case cases[] = {
      {"status window", [] { return std::make_unique<Tprintstatusform>(); }},
      {"status window with details",
       [] {
         auto form = std::make_unique<Tprintstatusform>();
         form->SpeedButton2->Click();
         return form;
       }},
      {"spool window",
       [] {
         auto form = std::make_unique<Tfspoolfile>();
         form->OnPaint = nullptr;
         return form;
       }},
      {"path editor", [&] { return std::make_unique<Tfpaths>(paths); }},
      {"profile request wizard", [] { return std::make_unique<Tfprofilewiz>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TForm> form = c.make();
    EXPECT_EQ(Joined(CheckFormLayout(*form)), "");
    form.reset();
    Flush();
  }
}

// A window with one fault of each kind the check knows.
class TFaultyForm : public TForm {
 public:
  TFaultyForm() { SetBounds(0, 0, 300, 200); }
  TGroupBox* Group = Add<TGroupBox>(this, "Group", 8, 8, 140, 90, {.Caption = "Details"});
  TLabel* OnLine = Add<TLabel>(Group, "OnLine", 8, 2, 60, 13, {.Caption = "Page:"});
  TLabel* Narrow = Add<TLabel>(this, "Narrow", 160, 8, 30, 13, {.Caption = "Throughput:"});
  TButton* Outside = Add<TButton>(this, "Outside", 250, 180, 75, 25, {.Caption = "OK"});
  TEdit* First = Add<TEdit>(this, "First", 160, 40, 100, 21);
  TEdit* Second = Add<TEdit>(this, "Second", 200, 50, 90, 21);
};

TEST_F(LayoutCheck, FindsEachFaultOfAWindow) {
  TFaultyForm form;
  const std::vector<std::string> faults = CheckFormLayout(form);
  const std::string all = Joined(faults);
  EXPECT_EQ(faults.size(), 4u) << all;
  for (const char* expected :
       {"OnLine: lies on the frame line or title of Group", "Narrow: text \"Throughput:\" needs",
        "Outside: lies outside", "Second: overlaps First"}) {
    SCOPED_TRACE(expected);
    EXPECT_NE(all.find(expected), std::string::npos) << all;
  }
  // Hidden controls and see-through overlays are no faults.
  form.Second->Hide();
  form.Outside->Hide();
  form.OnLine->SetTop(20);
  form.Narrow->SetWidth(120);
  EXPECT_EQ(Joined(CheckFormLayout(form)), "");
}

TEST_F(LayoutCheck, ALabelMadeTooNarrowInARealWindowIsFound) {
  Tfpaths dialog(paths);
  dialog.Label8->SetWidth(40);  // "Ripped Files:"
  const std::vector<std::string> faults = CheckFormLayout(dialog);
  ASSERT_EQ(faults.size(), 1u) << Joined(faults);
  EXPECT_NE(faults[0].find("fpaths.Label8: text \"Ripped Files:\""), std::string::npos);
}

TEST_F(LayoutCheck, EveryPageOfAPageControlIsChecked) {
  Tfprofilewiz wizard;
  ASSERT_EQ(wizard.PageControl1->ActivePage(), wizard.TabInformation);
  wizard.Label21->SetWidth(10);  // "Code:" on the "Media" page, not the active one
  const std::string all = Joined(CheckFormLayout(wizard));
  EXPECT_NE(all.find("fprofilewiz.Label21"), std::string::npos) << all;
}

}  // namespace
}  // namespace zezivo

namespace zezivo {
namespace {

// The wizard keeps its place for the next time: where a person moved its window, not where
// it was first shown.
TEST_F(LayoutCheck, TheWizardStoresWhereThePersonMovedIt) {
  {
    Tfprofilewiz wizard;
    wizard.ShowForm();
    W(wizard)->move(150, 90);
    QCoreApplication::processEvents();
    wizard.SaveFormStorage(registry);
    wizard.HideForm();
  }
  Flush();
  Tfprofilewiz again;
  again.RestoreFormStorage(registry);
  again.ShowForm();
  EXPECT_EQ(W(again)->pos(), QPoint(150, 90));
  EXPECT_EQ(again.Left(), 150);
}

}  // namespace
}  // namespace zezivo
