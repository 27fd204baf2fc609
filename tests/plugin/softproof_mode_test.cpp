// Choose_Plugin_Data mode 11: the soft proof opened by the host, through a module object and
// through the exports of the real module, with the thumbnail print reaching a printer file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "color/profile_table.h"
#include "engine/prn_reader.h"
#include "gmatools/upreviewgma.h"
#include "gmatools/uwindowholder.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/window_script.h"
#include "plugin/host_contract.h"
#include "plugin/module.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class SoftProofModeTest : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env;
  THeadlessSession session;
};

TEST_F(SoftProofModeTest, AcceptStoresTheRecordAndTheUcrWorkingSet) {
  Module module;
  module.Initialize();
  const TUcrSettings before = module.DriverData().UcrSettings;
  module.SoftProofHooks = [&](TFPREVIEWGMA& proof) {
    proof.OnUcrGcr = [&] { module.UcrWorking.MaxInk = before.MaxInk - 10; };
  };
  struct Case {
    const char* button;
    int32_t result;
  };
  for (const Case c : {Case{"Cancel", 0}, Case{"Accept", 1}}) {
    SCOPED_TRACE(c.button);
    module.SetWindowScript(
        EncodeWindowSteps({{"click", "Image"},
                           {"set", "tbContrast=12"},
                           {"click", "Options"},
                           {"click", "btnUcr"},  // a caption with "/" reads as Page/Caption
                           {"click", c.button}}));
    EXPECT_EQ(module.ChooseSoftProof(), c.result);
    const std::string report = module.WindowReportJson();
    EXPECT_EQ(report.find("\"error\""), std::string::npos) << report;
    const bool accepted = c.result == 1;
    EXPECT_EQ(module.DriverData().Gma.Contrast == 0.12, accepted);
    EXPECT_EQ(module.DriverData().UcrSettings.MaxInk, accepted ? before.MaxInk - 10 : before.MaxInk)
        << report;
    // A cancelled window leaves the transform on the data block's record.
    EXPECT_EQ(module.Gamut().CurrentGma.Contrast, module.DriverData().Gma.Contrast);
  }
}

TEST_F(SoftProofModeTest, ReportCarriesTheRecordStatusAndList) {
  Module module;
  module.Initialize();
  module.SetWindowScript(EncodeWindowSteps(
      {{"pick", "25,105"}, {"click", "Add"}, {"click", "Original"}, {"click", "Cancel"}}));
  EXPECT_EQ(module.ChooseSoftProof(), 0);
  const std::string report = module.WindowReportJson();
  // The test picture's patch (1, 1, 1) at x 20..39, y 80 + 20.
  EXPECT_NE(report.find(R"("rgb": [85, 85, 85])"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("list": ["UNTITLED [0]", "Original"])"), std::string::npos) << report;
  EXPECT_NE(report.find(R"("Intent: 0 Default")"), std::string::npos) << report;
  EXPECT_NE(report.find(R"(DESC=UNTITLED [0])"), std::string::npos) << report;
}

TEST_F(SoftProofModeTest, StepsOfTheWindowReportWhatCannotBePlayed) {
  Module module;
  module.Initialize();
  const std::pair<TWindowStep, const char*> cases[] = {
      {{"pick", "9000,1"}, "lies off the preview"},
      {{"pick", "x"}, "is not X,Y"},
      {{"open", env.tmp() + "missing.txt"}, "neither a .gmw nor a .gma"},
  };
  for (const auto& [step, message] : cases) {
    SCOPED_TRACE(step.Value);
    module.SetWindowScript(EncodeWindowSteps({step, {"click", "Accept"}}));
    EXPECT_EQ(module.ChooseSoftProof(), 0);
    const std::string report = module.WindowReportJson();
    EXPECT_NE(report.find(message), std::string::npos) << report;
  }
}

TEST_F(SoftProofModeTest, ThumbnailPrintKeepsTheTunedRecord) {
  Module module;
  module.Initialize();
  const std::string prn = env.tmp() + "thumb.prn";
  module.SetDatatype(kItemOutputFile, prn);
  module.SetWindowScript(EncodeWindowSteps({{"click", "Image"},
                                            {"set", "tbSaturation=91"},
                                            {"answer", "yes"},
                                            {"click", "Print"},
                                            {"click", "Accept"}}));
  EXPECT_EQ(module.ChooseSoftProof(), 1);
  EXPECT_TRUE(std::filesystem::exists(prn));
  // The print reloaded the profile; the window's record went on and was accepted.
  EXPECT_DOUBLE_EQ(module.DriverData().Gma.Saturation, 0.91);
}

// ---------------------------------------------------------------- the real module

class RealModule {
 public:
  RealModule() {
    const std::string path = std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
  }
  ~RealModule() { dlclose(handle_); }
  template <class F>
  F* Get(const char* name) const {
    void* s = dlsym(handle_, name);
    if (!s) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F*>(s);
  }

 private:
  void* handle_;
};

// A profile of this driver whose table asks for the same inks at every node, so that every
// pixel of a print puts ink down.
std::string WriteInkProfile(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::vector<uint8_t> bytes(kProfileTableFileSize, 0);
  const int32_t format = kProfileTableFormat;
  std::memcpy(bytes.data(), &format, 4);
  const TInkAmounts amounts = {60, 40, 20, 80, 0, 0};
  for (std::size_t n = 0; n < std::size_t(kLutTableSize); ++n)
    std::memcpy(bytes.data() + kProfileTableHeaderSize + n * kProfileTableNodeSize, amounts.data(),
                amounts.size());
  WriteFileAtomic(folder + "ink.LUT",
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  TBigIniFile ini(folder + "ink.icc");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteInteger("PrintedSettings", "XResolution", 720);
  ini.WriteString("Lookup Tables", "CIECAM97LUT", "ink.LUT");
  WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
  ini.UpdateFile();
  return folder + "ink.icc";
}

void SetItem(const RealModule& m, int32_t item, const std::string& text) {
  uint8_t value[256] = {static_cast<uint8_t>(text.size())};
  std::memcpy(value + 1, text.data(), text.size());
  m.Get<TSetPluginDatatypeFn>("Set_Plugin_Datatype")(item, value);
}

TEST(SoftProofExports, AcceptThroughTheExportsPrintsTheThumbnailToAPrinterFile) {
  test::IsolatedEnvironment env;
  THeadlessSession session;
  RealModule m;
  m.Get<TInitializePluginFn>("Initialize_Plugin")();
  const std::string prn = env.tmp() + "thumbnail.prn";
  SetItem(m, kItemOutputFile, prn);
  SetItem(m, kItemProfilePath, WriteInkProfile(env.host() + "Profiles/"));
  m.Get<TSetWindowScriptFn>("Zezivo_SetWindowScript")(EncodeWindowSteps({{"click", "Image"},
                                                                         {"set", "tbBrightness=33"},
                                                                         {"answer", "yes"},
                                                                         {"click", "Print"},
                                                                         {"click", "Accept"}})
                                                          .c_str());
  EXPECT_EQ(m.Get<TChoosePluginDataFn>("Choose_Plugin_Data")(kChooseSoftProof), 1);
  char report[4096] = {};
  m.Get<TWindowScriptReportFn>("Zezivo_WindowScriptReport")(report, sizeof report);
  EXPECT_EQ(std::string(report).find("\"error\""), std::string::npos) << report;
  EXPECT_NE(std::string(report).find("Profile: ink.icc"), std::string::npos) << report;

  TDriverData d{};
  m.Get<TGetPluginDataFn>("Get_Plugin_Data")(reinterpret_cast<uint8_t*>(&d));
  EXPECT_DOUBLE_EQ(d.Gma.Brightness, 0.33);

  const TPrnFile file = ReadPrnStream(ReadPrnFile(prn));
  EXPECT_TRUE(file.ok());
  EXPECT_GT(file.rows, 0);
  // 80 pixels at 41 dots per inch printed at 720: about 1400 dots across.
  EXPECT_NEAR(file.maxDots, 80 * 720 / 41, 8);

  // Cancel: 0, and the block keeps what was accepted.
  m.Get<TSetWindowScriptFn>("Zezivo_SetWindowScript")(
      EncodeWindowSteps({{"click", "Image"}, {"set", "tbBrightness=90"}, {"click", "Cancel"}})
          .c_str());
  EXPECT_EQ(m.Get<TChoosePluginDataFn>("Choose_Plugin_Data")(kChooseSoftProof), 0);
  m.Get<TGetPluginDataFn>("Get_Plugin_Data")(reinterpret_cast<uint8_t*>(&d));
  EXPECT_DOUBLE_EQ(d.Gma.Brightness, 0.33);
}

}  // namespace
}  // namespace zezivo
