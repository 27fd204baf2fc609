// The module's windows played from the command line: the steps a host hands over, the
// report it reads back, and the renderer of the process afterwards.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/errors.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/window_script.h"
#include "plugin/module.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// A small dialog of the module: a noise spin edit and OK.
class TNoiseForm : public TForm {
 public:
  TNoiseForm() {
    SetName("fnoise");
    SetCaption("Noise");
    SetBounds(0, 0, 200, 100);
  }
  TLabel* NoiseLabel = Add<TLabel>(this, "Label1", 8, 10, 50, 13, {.Caption = "Noise:"});
  TSpinEdit* Noise = Add<TSpinEdit>(this, "spinnoise", 70, 8, 60, 21, {});
  TButton* Ok =
      Add<TButton>(this, "Button5", 8, 60, 75, 25, {.Caption = "OK", .ModalResult = mrOk});
};

class WindowSteps : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env;
  THeadlessSession session;
};

TEST_F(WindowSteps, TheStepsArePlayedOnceAndReported) {
  Module module;
  TRenderer* before = &Application().Renderer();
  TNoiseForm form;
  module.SetWindowScript(EncodeWindowSteps({{"set", "noise=12"}, {"click", "OK"}}));
  ASSERT_TRUE(module.HasPendingScript());
  EXPECT_EQ(module.PlayPendingScript(form), mrOk);
  EXPECT_EQ(form.Noise->Value(), 12);
  EXPECT_FALSE(module.HasPendingScript());
  module.WindowReport().emplace_back("noise", std::to_string(form.Noise->Value()));
  EXPECT_EQ(module.WindowReportJson(), R"({"result": 1, "screenshots": [], "noise": 12})");
  // The process's renderer is the one it had.
  EXPECT_EQ(&Application().Renderer(), before);
}

TEST_F(WindowSteps, AStepThatCannotBePlayedCancelsTheWindowAndIsReported) {
  Module module;
  TNoiseForm form;
  module.SetWindowScript(EncodeWindowSteps({{"set", "noise=3"}, {"click", "Apply \"now\""}}));
  EXPECT_EQ(module.PlayPendingScript(form), mrCancel);
  const std::string report = module.WindowReportJson();
  EXPECT_NE(report.find(R"("result": 2)"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("error": "the window \"Noise\" has no control 'Apply \"now\"')"),
            std::string::npos)
      << report;
}

TEST_F(WindowSteps, ListNamesTheControlsAndCancels) {
  Module module;
  TNoiseForm form;
  module.SetWindowScript(EncodeWindowSteps({{"list", ""}}));
  EXPECT_EQ(module.PlayPendingScript(form), mrCancel);
  const std::string report = module.WindowReportJson();
  EXPECT_NE(report.find("--set 'noise=VALUE'  (spinnoise)"), std::string::npos) << report;
}

}  // namespace
}  // namespace zezivo
