// Choose_Plugin_Data's window modes as a host sees them: the module loaded with dlopen, the
// settings dialog (modes 1 and 22) and the black-generation editor (mode 12) opened through
// the export, driven by the steps the command-line host hands over, and only the bytes of the
// driver data block compared.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/window_script.h"
#include "plugin/host_contract.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class SettingsModesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No display: a window without steps is cancelled at once instead of waiting for a person.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
    setenv("QUILLMONT_PROGRESS", "off", 1);
    env_ = new test::IsolatedEnvironment();
    const std::string path = std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) Call<TInitializePluginFn>("Initialize_Plugin")();
  }
  static void TearDownTestSuite() {
    delete env_;
    env_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(handle_, nullptr) << dlerror(); }

  template <typename F>
  static F* Call(const char* name) {
    void* symbol = dlsym(handle_, name);
    if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F*>(symbol);
  }

  static TDriverData Block() {
    TDriverData d;
    Call<TGetPluginDataFn>("Get_Plugin_Data")(reinterpret_cast<uint8_t*>(&d));
    return d;
  }
  static void PutBlock(const TDriverData& d) {
    Call<TSetPluginDataFn>("Set_Plugin_Data")(reinterpret_cast<const uint8_t*>(&d),
                                              kDriverDataSize);
  }
  // Opens the window of `mode` with the steps; the report in `report`.
  static int32_t Open(int32_t mode, const TWindowSteps& steps, std::string* report = nullptr) {
    Call<TSetWindowScriptFn>("Zezivo_SetWindowScript")(EncodeWindowSteps(steps).c_str());
    const int32_t result = Call<TChoosePluginDataFn>("Choose_Plugin_Data")(mode);
    Call<TSetWindowScriptFn>("Zezivo_SetWindowScript")("");
    if (report) {
      auto* get = Call<TWindowScriptReportFn>("Zezivo_WindowScriptReport");
      std::vector<char> buffer(static_cast<std::size_t>(get(nullptr, 0)) + 1);
      get(buffer.data(), static_cast<int32_t>(buffer.size()));
      *report = buffer.data();
    }
    return result;
  }

  static test::IsolatedEnvironment* env_;
  static void* handle_;
};

test::IsolatedEnvironment* SettingsModesTest::env_ = nullptr;
void* SettingsModesTest::handle_ = nullptr;

TEST_F(SettingsModesTest, SettingsDialogOkCancelAndItsSteps) {
  TDriverData d = Block();
  d.DitherMethod = 0;
  d.NoiseAmount = 5;
  PutBlock(d);
  struct Case {
    const char* what;
    int32_t mode;
    TWindowSteps steps;
    int32_t result;
    int32_t method, noise;
  } cases[] = {
      // The missing profile makes OK ask; yes goes on.
      {"ok",
       kChooseSettings,
       {{"tab", "Dither"},
        {"click", "rcluster"},
        {"set", "spinnoise=11"},
        {"answer", "yes"},
        {"click", "OK"}},
       1,
       3,
       11},
      // Cancel keeps what the controls wrote, and reports 0.
      {"cancel",
       kChooseSettings,
       {{"tab", "Dither"}, {"click", "rbayer"}, {"click", "Cancel"}},
       0,
       1,
       11},
      // No to the question keeps the dialog open; it ends cancelled.
      {"no", kChooseSettings, {{"answer", "no"}, {"click", "OK"}}, 0, 1, 11},
      // Mode 22 is the same dialog.
      {"page size", kChooseSettingsPageSize, {{"answer", "yes"}, {"click", "OK"}}, 1, 1, 11},
      // Without steps and without a display the dialog is cancelled.
      {"no steps", kChooseSettings, {}, 0, 1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string report;
    EXPECT_EQ(Open(c.mode, c.steps, &report), c.result) << report;
    const TDriverData now = Block();
    EXPECT_EQ(now.DitherMethod, c.method);
    EXPECT_EQ(now.NoiseAmount, c.noise);
    if (!c.steps.empty()) {
      EXPECT_NE(report.find("\"flags\": {"), std::string::npos) << report;
    }
  }
}

TEST_F(SettingsModesTest, AStepThatCannotBePlayedIsReported) {
  std::string report;
  EXPECT_EQ(Open(kChooseSettings, {{"click", "No Such Button"}}, &report), 0);
  EXPECT_NE(report.find("\"error\""), std::string::npos) << report;
  EXPECT_NE(report.find("No Such Button"), std::string::npos) << report;
}

TEST_F(SettingsModesTest, TheLayoutCheckStepReportsEachWindowsFaults) {
  for (int32_t mode : {kChooseSettings, kChooseBlackGeneration}) {
    SCOPED_TRACE(mode);
    std::string report;
    EXPECT_EQ(Open(mode, {{"check-layout", ""}, {"click", "Cancel"}}, &report), 0);
    EXPECT_NE(report.find("\"layout\": []"), std::string::npos) << report;
  }
}

TEST_F(SettingsModesTest, BlackGenerationEditorOnOkTakesTheWorkingSet) {
  TDriverData d = Block();
  d.UcrSettings = kDefaultUcrSettings;
  PutBlock(d);
  EXPECT_EQ(Open(kChooseBlackGeneration,
                 {{"set", "editX1=0.3"}, {"set", "spinLimit=800"}, {"click", "Cancel"}}),
            0);
  EXPECT_EQ(Block().UcrSettings.X1, 0.4);
  EXPECT_EQ(Block().UcrSettings.MaxInk, 1020);
  EXPECT_EQ(Open(kChooseBlackGeneration,
                 {{"set", "editX1=0.3"}, {"set", "spinLimit=800"}, {"click", "OK"}}),
            1);
  EXPECT_EQ(Block().UcrSettings.X1, 0.3);
  EXPECT_EQ(Block().UcrSettings.MaxInk, 800);
  EXPECT_EQ(Block().UcrSettings.X2, 0.7);
  // The editor's OK changes nothing else of the block.
  TDriverData expected = d;
  expected.UcrSettings.X1 = 0.3;
  expected.UcrSettings.MaxInk = 800;
  const TDriverData now = Block();
  EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0);
}

}  // namespace
}  // namespace zezivo
