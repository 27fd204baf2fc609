// The driver data block, the job settings record and the datatype items, on a module object
// of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/registry/registry.h"
#include "plugin/driver_data.h"
#include "platform/ui/application.h"
#include "plugin/module.h"
#include "plugin/upluginform.h"
#include "profiles/upaths.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Copying with memcpy means the offset needs no alignment. Nothing checks the bounds: offset plus
// sizeof(T) must stay within the buffer.
template <typename T>
T At(const uint8_t* p, std::size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// Takes a snapshot of the whole block, so comparing two of them also catches a change in a byte
// that no assertion names.
std::vector<uint8_t> Bytes(const Module& m) {
  std::vector<uint8_t> b(kDriverDataSize);
  m.GetPluginData(b.data());
  return b;
}

// gtest builds a new fixture for each test, so changes to the module do not carry over. env is
// declared before module because members are constructed in order: the isolated folders exist
// before the module and outlive it.
class DriverStateTest : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env;
  Module module;
};

TEST_F(DriverStateTest, DefaultBlockHasTheDocumentedBytes) {
  const auto b = Bytes(module);
  EXPECT_EQ(At<int32_t>(b.data(), 0), 2240);
  EXPECT_EQ(b[4], 7);
  EXPECT_EQ(std::memcmp(&b[5], "VU2_130", 7), 0);
  EXPECT_EQ(b[25], 0);  // bidirectional
  EXPECT_EQ(b[26], 1);  // roll media
  EXPECT_EQ(b[27], 0);
  EXPECT_EQ(b[28], 0);  // no profile
  EXPECT_DOUBLE_EQ(At<double>(b.data(), 288), 0.4);
  EXPECT_DOUBLE_EQ(At<double>(b.data(), 296), 0.5);
  EXPECT_DOUBLE_EQ(At<double>(b.data(), 304), 0.7);
  EXPECT_DOUBLE_EQ(At<double>(b.data(), 312), 1.0);
  EXPECT_EQ(At<int32_t>(b.data(), 320), 1020);
  EXPECT_EQ(At<int32_t>(b.data(), 324), 1);
  EXPECT_EQ(b[1872], 0);  // mapping enabled
  EXPECT_EQ(At<int32_t>(b.data(), 1880), 0);
  EXPECT_EQ(At<int32_t>(b.data(), 1884), 5);
  EXPECT_EQ(At<int32_t>(b.data(), 1952), 720);
  EXPECT_EQ(At<int32_t>(b.data(), 1956), 720);
  EXPECT_EQ(At<int32_t>(b.data(), 1960), 0);
  EXPECT_EQ(At<int32_t>(b.data(), 1968), 4);
  EXPECT_EQ(At<int32_t>(b.data(), 1972), -1);
  EXPECT_EQ(b[1976], 0);
  EXPECT_FLOAT_EQ(At<float>(b.data(), 2232), 1320.0f);
  EXPECT_FLOAT_EQ(At<float>(b.data(), 2236), 0.0f);
}

TEST_F(DriverStateTest, GetPluginDataWithoutDestinationOnlyReportsTheSize) {
  EXPECT_EQ(module.GetPluginData(nullptr), 2240);
}

TEST_F(DriverStateTest, SetPluginDataRules) {
  const auto before = Bytes(module);

  std::vector<uint8_t> tooLong(2241, 0x11);
  module.SetPluginData(tooLong.data(), 2241);
  EXPECT_EQ(Bytes(module), before);

  // Ten bytes: the size field and a length-7 model spelling the device.
  uint8_t ten[10] = {0x44, 0x33, 0x22, 0x11, 7, 'V', 'U', '2', '_', '1'};
  // Short data overwrites only as many bytes as it has. The five letters agree with the start of
  // "VU2_130", and bytes 10 and 11 keep the old "30". The size field is taken as sent, although it
  // is not 2240.
  module.SetPluginData(ten, 10);
  auto after = Bytes(module);
  EXPECT_EQ(std::memcmp(after.data(), ten, 10), 0);
  EXPECT_TRUE(std::equal(after.begin() + 10, after.end(), before.begin() + 10));

  // A block of another device never replaces the state.
  auto foreign = before;
  // One wrong letter makes the name foreign. Byte 1880 is changed as well, so a block accepted by
  // mistake would show. The comparison is with `after` because the ten bytes of the step before
  // are still in force.
  foreign[5] = 'X';
  foreign[1880] = 3;
  module.SetPluginData(foreign.data(), kDriverDataSize);
  EXPECT_EQ(Bytes(module), after);

  // A whole block of this device does.
  auto own = before;
  own[1880] = 3;
  module.SetPluginData(own.data(), kDriverDataSize);
  EXPECT_EQ(Bytes(module), own);
}

// Items 10, 14, 15 and 17 to 20 give their value back, the last two rounded to whole numbers. The
// others read as an empty text: some ignore the write, 23 takes it but does not give it back, and
// 9 and 24 lie on either side of the items from 10 to 23.
TEST_F(DriverStateTest, DatatypeItems) {
  struct Case {
    int item;
    const char* set;
    const char* get;
  } cases[] = {
      {10, "C:/profiles/x.icc", "C:/profiles/x.icc"},
      {14, "/tmp/out.prn", "/tmp/out.prn"},
      {15, "3", "3"},
      {17, "1440", "1440"},
      {18, "360", "360"},
      {19, "1320.6", "1321"},
      {20, "99.4", "99"},
      {11, "ignored", ""},
      {12, "ignored", ""},
      {13, "ignored", ""},
      {16, "ignored", ""},
      {22, "ignored", ""},
      {23, "77", ""},
      {9, "x", ""},
      {24, "x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    module.SetDatatype(c.item, c.set);
    EXPECT_EQ(module.GetDatatype(c.item), c.get);
  }
  // 1320.6 is rounded when it is stored, not when it is turned into text: the field itself holds
  // 1321.
  EXPECT_FLOAT_EQ(module.DriverData().MediaWidth, 1321.0f);
  EXPECT_EQ(module.OwnerWindow(), 77);
  // The host's window is the toolkit's owner of the module's windows.
  EXPECT_EQ(Application().HostWindow(), 77u);
  // The application object lives outside the fixture, so without this later tests in the process
  // could find 77 in it.
  Application().SetHostWindow(0);
}

TEST_F(DriverStateTest, ANonNumberLeavesTheItemUnchanged) {
  // 360 differs from the default of 720, so the check below tells "unchanged" from "reset to the
  // default".
  module.SetDatatype(kItemXResolution, "360");
  // The whole text has to be a plain integer in range: "12x" only starts as one, "1e3" is
  // floating-point notation, and 99999999999 exceeds the 2147483647 that a 32-bit integer can
  // hold.
  for (const char* bad : {"", "abc", "12x", "1e3", "99999999999"})
    EXPECT_ANY_THROW(module.SetDatatype(kItemXResolution, bad)) << bad;
  EXPECT_EQ(module.DriverData().XResolution, 360);
  EXPECT_ANY_THROW(module.SetDatatype(kItemMediaWidth, "wide"));
  // A standard parser such as strtod accepts "nan", so turning it down takes more than a
  // successful conversion.
  EXPECT_ANY_THROW(module.SetDatatype(kItemMediaWidth, "nan"));
  EXPECT_FLOAT_EQ(module.DriverData().MediaWidth, 1320.0f);
}

TEST_F(DriverStateTest, PrinterQueryWritesOnlyItsBytes) {
  // The buffer is longer than the 580-byte record and filled with a pattern, so a write past the
  // end shows up.
  std::vector<uint8_t> record(700, 0xAA);
  FillPrinterQuery(record.data(), module.DriverData());
  EXPECT_EQ(At<int32_t>(record.data(), 0), 100);
  EXPECT_EQ(record[4], 19);
  EXPECT_EQ(std::memcmp(&record[5], "Dezezu ZI130 Vorevo", 19), 0);
  EXPECT_EQ(record[5 + 19], 0xAA);  // the rest of the field is the host's
  EXPECT_EQ(record[260], 25);
  EXPECT_EQ(std::memcmp(&record[261], "Zarovo VU-130 Driver V2.0", 25), 0);
  EXPECT_EQ(record[516], 7);
  EXPECT_EQ(record[532], 7);
  EXPECT_EQ(At<int16_t>(record.data(), 548), 5);
  EXPECT_EQ(At<int16_t>(record.data(), 550), 215);
  EXPECT_DOUBLE_EQ(At<double>(record.data(), 552), 1320.0);
  EXPECT_DOUBLE_EQ(At<double>(record.data(), 560), 0.0);
  EXPECT_EQ(At<int32_t>(record.data(), 568), 720);
  EXPECT_EQ(At<int32_t>(record.data(), 572), 720);
  EXPECT_EQ(At<int32_t>(record.data(), 576), 2240);
  for (std::size_t i = 580; i < record.size(); ++i) ASSERT_EQ(record[i], 0xAA) << i;
}

TEST_F(DriverStateTest, PrinterQueryReportsTheSheetSizeOnlyForSheetMedia) {
  std::vector<uint8_t> record(580, 0);
  // The sheet size is set while the roll flag still has its default of 1, so the first query must
  // ignore it and report 1320.
  module.DriverData().MediaWidth = 1000.0f;
  module.DriverData().MediaLength = 700.0f;
  FillPrinterQuery(record.data(), module.DriverData());
  EXPECT_DOUBLE_EQ(At<double>(record.data(), 552), 1320.0);
  module.DriverData().RollMedia = 0;
  FillPrinterQuery(record.data(), module.DriverData());
  EXPECT_DOUBLE_EQ(At<double>(record.data(), 552), 1000.0);
  EXPECT_DOUBLE_EQ(At<double>(record.data(), 560), 700.0);
}

TEST_F(DriverStateTest, JobSettingsFollowTheDriverState) {
  struct Case {
    int inkSet, dotStyle, channels, dotSizeMode;
  } cases[] = {{0, 0, 4, 1}, {1, 3, 6, 2}, {2, 5, 4, 2}, {3, 6, 6, 1}, {4, 4, 4, 2}};
  // Ink sets 1 and 3 give six channels, and 0, 2 and 4 give four. Dot styles 3 to 5 give size mode
  // 2, while 0 and 6 give mode 1.
  for (const auto& c : cases) {
    module.DriverData().InkSet = c.inkSet;
    module.DriverData().DotStyle = c.dotStyle;
    module.DriverData().XResolution = 1440;
    // The fields above are written straight into the driver block, so the job record has to be
    // derived again before it is read.
    module.RefreshJobSettings();
    const TJobSettings& j = module.JobSettings();
    EXPECT_EQ(j.ChannelCount, c.channels) << c.inkSet;
    EXPECT_EQ(j.DotSizeMode, c.dotSizeMode) << c.dotStyle;
    // The page is the resolution times 210 across and 297 along. Only the resolution across was
    // changed, so 1440 and the default 720 give 302400 by 213840.
    EXPECT_EQ(j.PageWidth, 1440 * 210);
    EXPECT_EQ(j.PageHeight, 720 * 297);
    EXPECT_EQ(j.StatusText.str(), "Initializing Printjob...");
    EXPECT_EQ(j.DotLevels, 4);
    EXPECT_EQ(j.ColourMode, kColourModeRgb);
    EXPECT_EQ(j.FixedFlagOne, 1);
  }
}

class InitializeTest : public DriverStateTest {
 protected:
  // Opens the database file apart from the module, so it sees what was really written. A missing
  // value becomes an empty vector, which fails a comparison with a 2240-byte block instead of
  // throwing.
  std::vector<uint8_t> Stored() {
    TRegistry reg(env.home() + "registry.db");
    return reg.ReadBinary(kProductKey, kDriverStateValue).value_or(std::vector<uint8_t>{});
  }
};

TEST_F(InitializeTest, EmptyRegistryStoresTheDefaults) {
  module.DriverData().DitherMethod = 4;  // not what a fresh state holds
  module.Initialize();
  EXPECT_EQ(module.DriverData().DitherMethod, 0);
  EXPECT_EQ(Stored(), Bytes(module));
}

TEST_F(InitializeTest, StoredBlockIsLoadedAndABareProfileNameGetsTheProfileFolder) {
  TDriverData stored;
  ResetDriverData(stored);
  stored.DitherMethod = 2;
  stored.ProfilePath.assign("shop.icc");
  {
    TRegistry reg(env.home() + "registry.db");
    SaveDriverState(reg, stored);
  }
  module.Initialize();
  EXPECT_EQ(module.DriverData().DitherMethod, 2);
  EXPECT_EQ(module.DriverData().ProfilePath.str(), env.host() + "Profiles/shop.icc");
}

TEST_F(InitializeTest, StoredBlockOfAnotherLengthResetsAndStoresTheDefaults) {
  // 2239 and 2241 miss the right length by one byte on either side, so only an exact match will
  // do.
  for (std::size_t size : {std::size_t{100}, std::size_t{2239}, std::size_t{2241}}) {
    SCOPED_TRACE(size);
    {
      TRegistry reg(env.home() + "registry.db");
      std::vector<uint8_t> odd(size, 0x5A);
      reg.WriteBinary(kProductKey, kDriverStateValue, odd.data(), odd.size());
    }
    Module fresh;
    fresh.Initialize();
    EXPECT_EQ(fresh.DriverData().NoiseAmount, 5);
    EXPECT_EQ(Stored(), Bytes(fresh));
  }
}

TEST_F(InitializeTest, StoredBlockWithDamagedFieldsResetsAndStoresTheDefaults) {
  TDriverData defaults;
  ResetDriverData(defaults);
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<void(TDriverData&)> damage;
  };
  // Apart from the first two, each entry spoils a single field of a valid block, so a check
  // missing from DriverDataUsable fails the entry that names the field.
  const std::vector<Case> cases = {
      {"zero bytes", [](TDriverData& d) { std::memset(&d, 0, sizeof d); }},
      {"random bytes",
       [](TDriverData& d) {
         // The seed is fixed and the C++ standard defines the sequence of mt19937, so each run
         // tests the same bytes.
         std::mt19937 random(2240);
         auto* p = reinterpret_cast<uint8_t*>(&d);
         for (std::size_t i = 0; i < sizeof d; ++i) p[i] = static_cast<uint8_t>(random());
       }},
      {"block size", [](TDriverData& d) { d.BlockSize = 2241; }},
      {"model", [](TDriverData& d) { d.Model.assign("VU2_131"); }},
      {"roll flag", [](TDriverData& d) { d.RollMedia = 7; }},
      {"profile path with a NUL",
       [](TDriverData& d) {
         // The length stays 5 while the second character becomes zero, so the NUL lies inside the
         // counted text.
         d.ProfilePath.assign("a.icc");
         d.ProfilePath.text[1] = 0;
       }},
      {"UCR curve not a number", [nan](TDriverData& d) { d.UcrSettings.Y2 = nan; }},
      {"GMA gamma infinite", [](TDriverData& d) { d.Gma.Gamma = HUGE_VAL; }},
      {"GMA description too long", [](TDriverData& d) { d.Gma.Desc.len = 41; }},
      {"GMA anchor not a number", [nan](TDriverData& d) { d.Gma.Anchors[3].HueParams[2] = nan; }},
      {"GMA switch", [](TDriverData& d) { d.Gma.Disabled = 2; }},
      {"dither method", [](TDriverData& d) { d.DitherMethod = 6; }},
      {"noise", [](TDriverData& d) { d.NoiseAmount = -1; }},
      {"screen angle", [nan](TDriverData& d) { d.ScreenAngles[5] = nan; }},
      {"no resolution across", [](TDriverData& d) { d.XResolution = 0; }},
      {"resolution along beyond a row per inch", [](TDriverData& d) { d.YResolution = 65529; }},
      {"ink set", [](TDriverData& d) { d.InkSet = 11; }},
      {"dot style", [](TDriverData& d) { d.DotStyle = -1; }},
      {"printer index", [](TDriverData& d) { d.PrinterIndex = -2; }},
      {"media width", [](TDriverData& d) { d.MediaWidth = 0.0f; }},
      {"media length", [nan](TDriverData& d) { d.MediaLength = static_cast<float>(nan); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDriverData stored = defaults;
    stored.DitherMethod = 3;  // not the default: a block taken as it is would keep it
    c.damage(stored);
    // The check is called directly first and then through Initialize, which has to act on it. That
    // second step needs SaveDriverState to store the damaged block as it is.
    EXPECT_FALSE(DriverDataUsable(stored));
    {
      TRegistry reg(env.home() + "registry.db");
      SaveDriverState(reg, stored);
    }
    Module fresh;
    fresh.Initialize();
    EXPECT_EQ(fresh.DriverData().DitherMethod, 0);
    EXPECT_EQ(fresh.DriverData().XResolution, 720);
    EXPECT_EQ(Stored(), Bytes(fresh));
  }
}

TEST_F(InitializeTest, StoredBlockWithEveryFieldAtTheEndOfItsRangeIsKept) {
  TDriverData stored;
  ResetDriverData(stored);
  stored.Unidirectional = 1;
  stored.RollMedia = 0;
  stored.Wide42 = 1;
  // Several values here are one step from a value the damage test refuses: dither 5 against 6,
  // noise 0 against -1, resolution along 65528 against 65529, ink set 10 against 11, printer index
  // -1 against -2.
  stored.DitherMethod = 5;
  stored.NoiseAmount = 0;
  stored.XResolution = 1;  // what an empty profile path makes current
  stored.YResolution = 65528;
  stored.InkSet = 10;  // "MONO": a name, although the printer has no planes for it
  stored.DotStyle = 5;
  stored.PassCount = 0;  // the passes are free: the job header sends its own default
  stored.PrinterIndex = -1;
  stored.MediaLength = 0.0f;
  stored.Gma.Disabled = 1;
  ASSERT_TRUE(DriverDataUsable(stored));
  {
    TRegistry reg(env.home() + "registry.db");
    SaveDriverState(reg, stored);
  }
  module.Initialize();
  // Compares the raw bytes of the whole structure, so a field that Initialize corrected or reset
  // would show. The empty profile path must stay empty, with no folder put before it.
  EXPECT_EQ(std::memcmp(&module.DriverData(), &stored, sizeof stored), 0);
}

TEST_F(InitializeTest, PublishesTheProfileLoaderAddress) {
  module.Initialize();
  TBigIniFile log(env.home() + "QUILLMONTLOG.INI");
  const std::string address = log.ReadString("ADDRESS", "@GMA_LOAD_PROFILE", "");
  ASSERT_GE(address.size(), 8u);
  for (char c : address) EXPECT_TRUE(std::isxdigit(c) && !std::islower(c)) << address;
}

TEST_F(InitializeTest, ASettingsDatabaseThatCannotBeUsedIsNamedWithTheReason) {
  // Not a database at all, and a folder in its place: the module says which file and why,
  // and runs on its embedded defaults.
  const std::string db = env.home() + "registry.db";
  const struct {
    const char* what;
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"damaged", [&] { std::ofstream(db, std::ios::binary) << std::string(8192, '\x5A'); },
       "file is not a database"},
      {"a folder", [&] { std::filesystem::create_directory(db); }, "cannot open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case leaves a file where the second needs a folder, so the place is emptied first.
    // remove_all copes with a file, a folder or nothing.
    std::filesystem::remove_all(db);
    c.spoil();
    std::vector<std::string> messages;
    Module fresh;
    // The handler has to be in place before Initialize, which reports through it; one broken
    // database must give exactly one message.
    fresh.ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    fresh.DriverData().DitherMethod = 4;
    fresh.Initialize();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Settings database \"" + db + "\""), std::string::npos)
        << messages[0];
    EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
    EXPECT_EQ(fresh.DriverData().NoiseAmount, 5);
  }
}

}  // namespace
}  // namespace zezivo
