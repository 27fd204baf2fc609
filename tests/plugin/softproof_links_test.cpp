// The soft proof's ways into the other windows, with the real windows: the black-generation
// editor on the UCR working set, the GMA editor behind its warning, the sample wizard, and
// the settings dialog's "Edit GMA Window". Played as a person at the command line would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/window_script.h"
#include "plugin/module.h"
#include "plugin/upluginform.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class SoftProofLinksTest : public ::testing::Test {
 protected:
  SoftProofLinksTest() { module.Initialize(); }
  // Opens the soft proof with the steps; its result.
  int32_t SoftProof(const TWindowSteps& steps) {
    module.SetWindowScript(EncodeWindowSteps(steps));
    return module.ChooseSoftProof();
  }
  std::string Report() const { return module.WindowReportJson(); }
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
};

TEST_F(SoftProofLinksTest, UcrGcrEditsTheWorkingSetThatAcceptKeepsAndCancelDrops) {
  const TUcrSettings before = module.DriverData().UcrSettings;
  struct Case {
    const char* closing;
    int32_t result;
    int32_t maxInk;
  };
  const Case cases[] = {{"Accept", 1, 900}, {"Cancel", 0, before.MaxInk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closing);
    module.DriverData().UcrSettings = before;
    // The editor takes the steps after the click that opened it, until its OK.
    EXPECT_EQ(SoftProof({{"click", "Options"},
                         {"click", "UCR / GCR"},
                         {"set", "Ink limit=900"},
                         {"click", "OK"},
                         {"click", c.closing}}),
              c.result)
        << Report();
    EXPECT_EQ(Report().find("\"error\""), std::string::npos) << Report();
    EXPECT_EQ(module.DriverData().UcrSettings.MaxInk, c.maxInk);
  }
}

TEST_F(SoftProofLinksTest, AdvancedWarnsFirstAndOpensTheGmaEditorUnlessCancelled) {
  struct Case {
    const char* answer;
    bool editorShown;
  };
  const Case cases[] = {{"yes", false}, {"no", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const std::size_t before = session.Renderer().Messages().size();
    SoftProof({{"click", "Options"},
               {"answer", c.answer},
               {"click", "Advanced"},
               {"set", "Desc=Edited in the editor"},
               {"click", "Close"},
               {"click", "Cancel"}});
    ASSERT_GT(session.Renderer().Messages().size(), before);
    EXPECT_NE(session.Renderer().Messages()[before].Request.Text.find(
                  "This feature is an advanced configuration option for factory settings."),
              std::string::npos);
    // Without the editor the steps meant for it fail on the soft proof.
    EXPECT_EQ(Report().find("\"error\"") == std::string::npos, c.editorShown) << Report();
  }
}

TEST_F(SoftProofLinksTest, SamplesOpensTheWizardOnTheNextSampleName) {
  SoftProof({{"click", "Options"}, {"click", "Samples"}, {"click", "Cancel"}, {"click", "Cancel"}});
  EXPECT_EQ(Report().find("\"error\""), std::string::npos) << Report();
  // The wizard, shown inside the soft proof, is captioned with the window folder's first
  // free sample name (the step that is not there names the window it was tried on).
  SoftProof({{"click", "Options"}, {"click", "Samples"}, {"click", "Nothing there"}});
  EXPECT_NE(Report().find(R"(\"Print GMA Samples (GMW0001.GMW)\" has no control)"), std::string::npos)
      << Report();
}

TEST_F(SoftProofLinksTest, EditGmaWindowOfTheSettingsDialogOpensTheSoftProof) {
  module.SetWindowScript(
      EncodeWindowSteps({{"menu", "System/Edit GMA Window"}, {"click", "Nothing there"}}));
  OpenSettingsDialog(module, "");
  EXPECT_NE(Report().find(R"(\"Soft Proof Virtual Printout Window V1.0\" has no control)"),
            std::string::npos)
      << Report();
}

}  // namespace
}  // namespace zezivo
