// Jobs and exports with a profile: a profile whose colour table the test writes itself (every
// node one known ink), found by the catalogue, loaded for the job, its GMA records chosen by
// intent and written back, and spot colours written into a job's tables.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/profile_table.h"
#include "engine/prn_reader.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "plugin/module.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// A table file whose every node asks for the same six ink amounts.
void WriteTable(const std::string& path, const TInkAmounts& amounts) {
  std::vector<uint8_t> bytes(kProfileTableFileSize, 0);
  const int32_t format = kProfileTableFormat;
  std::memcpy(bytes.data(), &format, 4);
  for (std::size_t n = 0; n < std::size_t(kLutTableSize); ++n)
    std::memcpy(bytes.data() + kProfileTableHeaderSize + n * kProfileTableNodeSize, amounts.data(),
                amounts.size());
  WriteFileAtomic(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A profile of this driver for ink set 0 at the given resolution, with two GMA records that
// tell the intents apart by their description.
void WriteProfile(const std::string& path, const std::string& table, int dpi) {
  TBigIniFile ini(path);
  ini.WriteString("Search Info", "Profile_Catagory", "CLR");
  ini.WriteString("Search Info", "PRN_Catagory", "VU2_130");
  ini.WriteString("Search Info", "INK_Set", "CMYK");
  ini.WriteString("Search Info", "Output_Catagory", "NORMAL");
  ini.WriteInteger("PrintedSettings", "XResolution", dpi);
  ini.WriteString("Lookup Tables", "CIECAM97LUT", table);
  TGmaRecord accurate = DefaultGmaRecord();
  accurate.Desc.assign("ACCURATE");
  accurate.RenderingIntent = 1;
  WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
  WriteGmaRecord(accurate, "GMA_1", ini);
  ini.UpdateFile();
}

class ProfileJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profiles = env.host() + "Profiles/";
    std::filesystem::create_directories(profiles);
    module.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
  }

  // A flat grey job printed through the module into a file.
  TPrnFile PrintGrey(uint8_t level) {
    const std::string out = env.root().file("job.prn");
    module.SetDatatype(kItemOutputFile, out);
    const int w = 48, h = 2;
    std::vector<uint8_t> row(w, level);
    uint8_t name[] = {3, 'j', 'o', 'b'};
    EXPECT_EQ(module.PreparePrintJob(w, h, w, std::string_view("job"), 1, h), 0);
    EXPECT_EQ(module.OpenPrinter(), 0);
    module.StartDoc("job");
    module.StartPage(1);
    for (int y = 0; y < h; ++y) {
      EXPECT_EQ(module.PrintRow(row.data(), row.data(), row.data(), -1, w, nullptr), 0);
      EXPECT_EQ(module.PrintRow(row.data(), row.data(), row.data(), y, w, nullptr), 0);
    }
    module.EndPage();
    module.EndDoc();
    module.ClosePrinter();
    module.FinalizePrintJob();
    (void)name;
    const std::string bytes = ReadFileBytes(out);
    return ReadPrnStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }

  test::IsolatedEnvironment env;
  Module module;
  std::string profiles;
  std::vector<std::string> messages;
};

TEST_F(ProfileJobTest, AJobThroughTheProfilePrintsTheTablesInks) {
  WriteTable(profiles + "cyan.LUT", {0, 255, 0, 0, 0, 0});
  WriteProfile(profiles + "cyan.icc", "cyan.LUT", 720);
  module.SetDatatype(kItemProfilePath, profiles + "cyan.icc");
  module.DisableGma = true;

  const TPrnFile withProfile = PrintGrey(128);
  ASSERT_TRUE(withProfile.ok());
  // Every colour asks for full cyan and nothing else: only cyan (colour 2) is printed.
  ASSERT_EQ(withProfile.dotsPerColour.size(), 1u);
  EXPECT_EQ(withProfile.dotsPerColour.begin()->first, 2);
  for (const std::string& m : messages)
    EXPECT_EQ(m.find("No Profile selected!"), std::string::npos);

  module.SetDatatype(kItemProfilePath, profiles + "missing.icc");
  const TPrnFile without = PrintGrey(128);
  EXPECT_GT(without.dotsPerColour.size(), 1u);  // the uncalibrated separation of a grey
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "No Profile selected!\rYou will not obtain correct results.");
}

TEST_F(ProfileJobTest, UseDefaultProfilePrintsAsIfNoProfileWereChosen) {
  WriteTable(profiles + "cyan.LUT", {0, 255, 0, 0, 0, 0});
  WriteProfile(profiles + "cyan.icc", "cyan.LUT", 720);
  module.SetDatatype(kItemProfilePath, profiles + "cyan.icc");
  module.DisableGma = true;
  module.UseDefaultProfile = true;
  const TPrnFile plain = PrintGrey(128);
  ASSERT_TRUE(plain.ok());
  EXPECT_GT(plain.dotsPerColour.size(), 1u);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "No Profile selected!\rYou will not obtain correct results.");
  // The chosen profile itself is kept, and used again once the switch is off.
  EXPECT_EQ(module.DriverData().ProfilePath.str(), profiles + "cyan.icc");
  module.UseDefaultProfile = false;
  const TPrnFile cyan = PrintGrey(128);
  ASSERT_EQ(cyan.dotsPerColour.size(), 1u);
  EXPECT_EQ(cyan.dotsPerColour.begin()->first, 2);
}

TEST_F(ProfileJobTest, ADamagedTableFilePrintsNoInkInsteadOfGarbage) {
  WriteFileAtomic(profiles + "short.LUT", std::string(1000, '\x7f'));
  WriteProfile(profiles + "short.icc", "short.LUT", 720);
  module.SetDatatype(kItemProfilePath, profiles + "short.icc");
  module.DisableGma = true;
  const TPrnFile f = PrintGrey(0);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f.dotsPerColour.empty());
}

TEST_F(ProfileJobTest, BestMatchModeMakesTheClosestProfileCurrent) {
  WriteTable(profiles + "t.LUT", {0, 0, 0, 0, 0, 0});
  WriteProfile(profiles + "a-far.icc", "t.LUT", 360);
  WriteProfile(profiles + "b-close.icc", "t.LUT", 720);
  EXPECT_EQ(module.ChooseBestProfile(), 1);
  EXPECT_EQ(module.DriverData().ProfilePath.str(), profiles + "b-close.icc");
  EXPECT_EQ(module.DriverData().XResolution, 720);
}

TEST_F(ProfileJobTest, BestMatchModeWithoutProfilesChangesNothing) {
  const TDriverData before = module.DriverData();
  EXPECT_EQ(module.ChooseBestProfile(), 0);
  EXPECT_EQ(std::memcmp(&before, &module.DriverData(), sizeof before), 0);
}

TEST_F(ProfileJobTest, IntentItemSelectsTheProfilesRecordAndModeTwentyFiveStoresIt) {
  WriteTable(profiles + "t.LUT", {0, 0, 0, 0, 0, 0});
  WriteProfile(profiles + "p.icc", "t.LUT", 720);
  module.SetDatatype(kItemProfilePath, profiles + "p.icc");
  module.SetDatatype(kItemIntent, "1");
  EXPECT_EQ(module.DriverData().Gma.Desc.str(), "ACCURATE");
  module.SetDatatype(kItemIntent, "0");
  EXPECT_NE(module.DriverData().Gma.Desc.str(), "ACCURATE");

  module.DriverData().Gma.Desc.assign("SHOP");
  EXPECT_EQ(module.SaveGmaToProfile(), 1);
  TBigIniFile ini(profiles + "p.icc");
  EXPECT_EQ(ini.ReadString("GAM_0", "DESC", ""), "SHOP");
  EXPECT_TRUE(ini.SectionExists("GMA_1"));  // the rest of the profile is kept
}

TEST_F(ProfileJobTest, SpotColourWritesTheInksOfItsColourIntoTheCellsAroundIt) {
  // The profile gives full black for every colour; a spot colour around pure red takes the inks
  // of the colour it names (through the same table, so black too) — the test looks at the table
  // cells, which must change only inside the radius.
  WriteTable(profiles + "k.LUT", {255, 0, 0, 0, 0, 0});
  WriteProfile(profiles + "k.icc", "k.LUT", 720);
  module.SetDatatype(kItemProfilePath,
                     env.root().file("none.icc"));  // the job's tables: no profile
  module.SetDatatype(kItemOutputFile, env.root().file("spot.prn"));
  ASSERT_EQ(module.PreparePrintJob(8, 1, 8, std::string_view("spot"), 1, 1), 0);
  const Ulut& tables = module.Tables();
  const auto cell = [&](int c, int i, int j, int k) {
    return tables.ChannelTable(c)[i * 4225 + j * 65 + k];
  };
  const uint8_t redBlack = cell(0, 64, 0, 0), farBlack = cell(0, 0, 64, 64);
  module.SetDatatype(kItemProfilePath, profiles + "k.icc");
  module.InsertSpotColor(255, 0, 0, 10, 20, 30, 4);
  EXPECT_EQ(cell(0, 64, 0, 0), 0);  // full black (plane value 0) inside the radius
  EXPECT_NE(redBlack, 0);
  EXPECT_EQ(cell(0, 0, 64, 64), farBlack);         // untouched outside
  EXPECT_EQ(module.DriverData().Gma.Disabled, 0);  // restored
  module.FinalizePrintJob();
}

}  // namespace
}  // namespace zezivo
