// The module as a host written by someone else sees it: loaded from the build folder with
// dlopen, every entry point resolved by its name and called with this platform's C calling
// convention, and only the bytes of the records compared.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/prn_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every entry point of the module.
const char* const kExports[] = {
    "Query_Printer",       "Initialize_Plugin",   "Finalize_Plugin",     "Plugin_Load_Profile",
    "Plugin_Free_Profile", "Set_Plugin_Preview",  "Set_Plugin_Data",     "Get_Plugin_Data",
    "Choose_Plugin_Data",  "Set_Plugin_Datatype", "Get_Plugin_Datatype", "Get_GMA_Data",
    "Get_GMA_Desc",        "Get_Plugin_Settings", "Plugin_Rip_BMP",      "Prepare_PrintJob",
    "Finalize_PrintJob",   "Insert_SpotColor",    "Force_InkColor",      "Plugin_SpoolPrintJob",
    "Plugin_OpenPrinter",  "Plugin_StartDoc",     "Plugin_StartPage",    "Plugin_PrintRow",
    "Plugin_PrintVector",  "Plugin_EndPage",      "Plugin_StartCut",     "Plugin_EndCut",
    "Plugin_EndDoc",       "Plugin_ClosePrinter", "Plugin_Status",       "Plugin_CustomEvent",
};

// A length-prefixed string as the host passes it.
struct Pascal {
  // The text may have at most 255 bytes: its length goes into one byte, and the buffer has 255
  // places after it.
  explicit Pascal(const std::string& s) {
    bytes[0] = static_cast<uint8_t>(s.size());
    std::memcpy(bytes + 1, s.data(), s.size());
  }
  std::string str() const {
    return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
  }
  uint8_t bytes[256] = {};
};

template <typename T>
T At(const uint8_t* p, std::size_t offset) {
  T v;
  std::memcpy(&v, p + offset, sizeof v);
  return v;
}

// The offset is that of the length byte. Only the counted characters are copied, so whatever
// follows them in the field does not matter.
std::string PascalAt(const uint8_t* p, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(p + offset + 1), p[offset]);
}

// The module is process-wide: its settings folders are fixed before its first call and
// kept for the life of the test program.
class HostContractTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    env_ = new zezivo::test::IsolatedEnvironment();
    const std::string path = std::string(ZZ_BUILD_DIR) + "/Zezivo_DE2_130.dev";
    // RTLD_NOW resolves the module's symbols here, so an undefined function fails the load and not
    // a call in the middle of a test. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // later. If loading fails, handle_ stays null and SetUp fails each test.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_) Call<void()>("Initialize_Plugin")();
  }
  static void TearDownTestSuite() {
    // The module stays loaded: a host never unloads it while the process runs.
    delete env_;
    env_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(handle_, nullptr) << dlerror(); }

  // F is a function type such as int32_t(uint8_t*), and the result is a pointer that the caller
  // can call at once. Nothing checks F against the export: a wrong parameter list still compiles
  // and then misbehaves when called. A missing name throws, which gtest reports as a failure, so
  // no null pointer is called.
  template <typename F>
  static F* Call(const char* name) {
    void* symbol = dlsym(handle_, name);
    if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F*>(symbol);
  }

  static Bytes Block() {
    Bytes block(2240);
    Call<int32_t(uint8_t*)>("Get_Plugin_Data")(block.data());
    return block;
  }
  static void SetBlock(const Bytes& block) {
    Call<void(const uint8_t*, int32_t)>("Set_Plugin_Data")(block.data(),
                                                           static_cast<int32_t>(block.size()));
  }
  static void SetItem(int32_t item, const std::string& value) {
    Pascal text(value);
    Call<void(int32_t, const uint8_t*)>("Set_Plugin_Datatype")(item, text.bytes);
  }
  static std::string GetItem(int32_t item) {
    // The buffer starts with text in it, so an empty result proves that the module wrote a zero
    // length and did not merely leave the buffer alone.
    Pascal buffer("left over");
    Call<void(int32_t, uint8_t*)>("Get_Plugin_Datatype")(item, buffer.bytes);
    return buffer.str();
  }

  // A small job through the exports in the host's order; the printer file's bytes.
  static Bytes PrintJob(const std::string& path, int width, int height) {
    SetItem(14, path);
    const Pascal name("contract job");
    auto prepare = Call<uint8_t(int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t)>(
        "Prepare_PrintJob");
    auto printRow = Call<uint8_t(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                                 int32_t, const uint8_t*)>("Plugin_PrintRow");
    EXPECT_EQ(prepare(width, height, width, name.bytes, 1, height), 0);
    EXPECT_EQ(Call<int32_t()>("Plugin_OpenPrinter")(), 0);
    EXPECT_EQ(Call<uint8_t(const uint8_t*)>("Plugin_StartDoc")(name.bytes), 0);
    EXPECT_EQ(Call<int32_t(int32_t)>("Plugin_StartPage")(1), 0);
    Bytes b(width), g(width), r(width);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Width and height must be at least 2, as the gradients divide by width - 1 and height -
        // 1. With a width of 90, b is 0 at x = 0, 128 at x = 45 and 255 at x = 89, while r runs
        // the other way.
        b[x] = static_cast<uint8_t>(x * 255 / (width - 1));
        g[x] = static_cast<uint8_t>(y * 255 / (height - 1));
        r[x] = static_cast<uint8_t>(255 - b[x]);
      }
      // Each row takes two calls: index -1 delivers it to the module, and the call with the row's
      // own index prints it.
      EXPECT_EQ(printRow(b.data(), g.data(), r.data(), -1, 0, width, nullptr), 0);
      EXPECT_EQ(printRow(b.data(), g.data(), r.data(), y, 0, width, nullptr), 0);
      EXPECT_EQ(Call<int32_t()>("Plugin_Status")(), 0);
    }
    Call<int32_t()>("Plugin_EndPage")();
    EXPECT_EQ(Call<int32_t()>("Plugin_EndDoc")(), 0);
    Call<void()>("Plugin_ClosePrinter")();
    // The status is 0 while rows are printed and 1 once the printer is closed.
    EXPECT_EQ(Call<int32_t()>("Plugin_Status")(), 1);
    Call<void()>("Finalize_PrintJob")();
    // The file is read only after the printer is closed and the job finalised. One that cannot be
    // opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  static zezivo::test::IsolatedEnvironment* env_;
  static void* handle_;
};
zezivo::test::IsolatedEnvironment* HostContractTest::env_ = nullptr;
void* HostContractTest::handle_ = nullptr;

TEST_F(HostContractTest, EveryEntryPointResolvesByName) {
  for (const char* name : kExports) EXPECT_NE(dlsym(handle_, name), nullptr) << name;
}

TEST_F(HostContractTest, QueryPrinterWritesTheRecordAndNothingBeyondIt) {
  uint8_t record[640];
  // The buffer has 60 bytes more than the 580 of the record, and the pattern in them shows a write
  // beyond its end.
  std::memset(record, 0xA5, sizeof record);
  Call<void(uint8_t*)>("Query_Printer")(record);
  EXPECT_EQ(At<int32_t>(record, 0), 100);
  EXPECT_EQ(PascalAt(record, 4), "Dezezu ZI130 Vorevo");
  EXPECT_EQ(PascalAt(record, 260), "Zarovo VU-130 Driver V2.0");
  EXPECT_EQ(PascalAt(record, 516), "VU2_130");
  EXPECT_EQ(PascalAt(record, 532), "VU2_130");
  EXPECT_EQ(At<int16_t>(record, 548), 5);
  EXPECT_EQ(At<int16_t>(record, 550), 215);
  EXPECT_EQ(At<double>(record, 552), 1320.0);
  EXPECT_EQ(At<double>(record, 560), 0.0);
  EXPECT_EQ(At<int32_t>(record, 568), 720);
  EXPECT_EQ(At<int32_t>(record, 572), 720);
  EXPECT_EQ(At<int32_t>(record, 576), 2240);
  for (std::size_t i = 580; i < sizeof record; ++i) ASSERT_EQ(record[i], 0xA5) << "byte " << i;
}

TEST_F(HostContractTest, DriverBlockAndItsReplacementRules) {
  EXPECT_EQ(Call<int32_t(uint8_t*)>("Get_Plugin_Data")(nullptr), 2240);
  const Bytes original = Block();
  EXPECT_EQ(At<int32_t>(original.data(), 0), 2240);
  EXPECT_EQ(PascalAt(original.data(), 4), "VU2_130");

  struct Case {
    const char* name;
    Bytes data;
    bool replaces;
  };
  Bytes foreign = original;
  // Eight bytes are copied: the length 7 and the seven letters. Only the last letter differs from
  // this device's name, so the module cannot get by with comparing the first few.
  std::memcpy(&foreign[4], "\x07VU2_131", 8);
  foreign[1960] = 3;
  Bytes tooLong = original;
  // This block is valid in everything but its length of 2241 bytes, so the length alone must cause
  // the refusal.
  tooLong.push_back(0);
  tooLong[1960] = 4;
  Bytes changed = original;
  changed[1960] = 5;  // ink set
  const std::vector<Case> cases = {
      {"another device", foreign, false},
      {"more than the block", tooLong, false},
      {"a block of this device", changed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBlock(original);
    SetBlock(c.data);
    Bytes expected = c.replaces ? c.data : original;
    EXPECT_EQ(Block(), expected);
  }
  // Ten bytes: size field, model length and the first five letters; only they are replaced.
  SetBlock(original);
  const Bytes ten = {0x44, 0x33, 0x22, 0x11, 7, 'V', 'U', '2', '_', '1'};
  SetBlock(ten);
  Bytes expected = original;
  std::copy(ten.begin(), ten.end(), expected.begin());
  EXPECT_EQ(Block(), expected);
  // The tests of this class share one loaded module, so the original block is put back for the
  // next one. It must be accepted even though the module's size field holds the odd value from the
  // ten bytes.
  SetBlock(original);
  EXPECT_EQ(Block(), original);
}

TEST_F(HostContractTest, DatatypeItemsRoundTrip) {
  const Bytes original = Block();
  struct Case {
    int32_t item;
    std::string set, get;
  };
  const std::vector<Case> cases = {
      {14, "/tmp/out.prn", "/tmp/out.prn"},
      {15, "2", "2"},
      {17, "360", "360"},
      {18, "1440", "1440"},
      {17, "not a number", "360"},  // left unchanged
      {11, "ignored", ""},
      {9, "outside", ""},
  };
  // The order of the cases counts: item 17 is set to 360 first, so the later "not a number" has a
  // known value to leave alone. Module::SetDatatype throws on such text, but here the call has to
  // return normally or the test fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    SetItem(c.item, c.set);
    EXPECT_EQ(GetItem(c.item), c.get);
  }
  // The media width is stored whole, as the block shows.
  SetItem(19, "1320.6");
  EXPECT_EQ(At<float>(Block().data(), 2232), 1321.0f);
  SetBlock(original);
}

TEST_F(HostContractTest, SmallJobThroughTheExports) {
  const Bytes original = Block();
  Bytes block = original;
  std::memset(&block[1884], 0, 4);  // noise 0
  SetBlock(block);
  const std::string path = env_->root().file("contract.prn");
  const Bytes first = PrintJob(path, 90, 10);
  const zezivo::TPrnFile f = zezivo::ReadPrnStream(first);
  ASSERT_TRUE(f.ok()) << (f.issues.empty() ? "" : f.issues[0].text);
  EXPECT_EQ(f.rows, 10);
  EXPECT_EQ(f.settings.passes, 4);
  EXPECT_EQ(f.settings.unit, 5);
  EXPECT_FALSE(f.planes.empty());
  // The job settings record tells the host how the job went.
  uint8_t settings[944] = {};
  // PrintJob has already finalised the job at this point, so the values in the record must outlive
  // it.
  Call<void*(uint8_t*)>("Get_Plugin_Settings")(settings);
  EXPECT_EQ(At<int32_t>(settings, 532), 720);
  EXPECT_EQ(At<int32_t>(settings, 576), 4);
  // The second run writes to the same path and must give the same bytes, so nothing left from the
  // first job may influence it.
  EXPECT_EQ(PrintJob(path, 90, 10), first);
  SetBlock(original);
}

TEST_F(HostContractTest, AbsurdJobSizesAreRefusedBeforeAnythingIsAllocated) {
  auto prepare = Call<uint8_t(int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t)>(
      "Prepare_PrintJob");
  const Pascal name("absurd job");
  struct Case {
    int32_t width, height, rowWidth;
  };
  // 2147483647 is the largest int32_t, so a product with it overflows 32 bits. It appears in all
  // three sizes, then in the width alone and in the row length alone. The last case covers a small
  // area, 65529 by 1, and is still refused.
  for (const Case& c : {Case{2147483647, 2147483647, 2147483647}, Case{2147483647, 10, 100},
                        Case{100, 10, 2147483647}, Case{65529, 1, 65529}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", row " +
                 std::to_string(c.rowWidth));
    EXPECT_EQ(prepare(c.width, c.height, c.rowWidth, name.bytes, 1, c.height), 1);
    // Opening the printer after a refused job fails too. Finalize_PrintJob is called all the same,
    // before the next case prepares its own job.
    EXPECT_EQ(Call<int32_t()>("Plugin_OpenPrinter")(), 1);
    Call<void()>("Finalize_PrintJob")();
  }
  // The module goes on printing ordinary jobs.
  EXPECT_TRUE(zezivo::ReadPrnStream(PrintJob(env_->root().file("after.prn"), 40, 3)).ok());
}

TEST_F(HostContractTest, ClosingTellsTheHostWhetherThePrinterFileWasCompleted) {
  struct Case {
    const char* what;
    bool folderInTheWay;
    int32_t closed;
  };
  for (const Case& c : {Case{"a file", false, 0}, Case{"a folder in the way", true, 1}}) {
    SCOPED_TRACE(c.what);
    const std::string path =
        env_->root().file(std::string("closing-") + (c.folderInTheWay ? "dir" : "file"));
    // A folder with the printer file's name stands where the file has to go. Opening the printer,
    // printing the rows and ending the document still return 0; the failure shows only in the 1
    // from Plugin_ClosePrinter, so a host has to look at that result.
    if (c.folderInTheWay) std::filesystem::create_directory(path);
    SetItem(14, path);
    const Pascal name("closing job");
    const uint8_t row[16] = {};
    ASSERT_EQ(Call<uint8_t(int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t)>(
                  "Prepare_PrintJob")(16, 1, 16, name.bytes, 1, 1),
              0);
    ASSERT_EQ(Call<int32_t()>("Plugin_OpenPrinter")(), 0);
    EXPECT_EQ(Call<uint8_t(const uint8_t*)>("Plugin_StartDoc")(name.bytes), 0);
    Call<int32_t(int32_t)>("Plugin_StartPage")(1);
    auto printRow = Call<uint8_t(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                                 int32_t, const uint8_t*)>("Plugin_PrintRow");
    EXPECT_EQ(printRow(row, row, row, -1, 0, 16, nullptr), 0);
    EXPECT_EQ(printRow(row, row, row, 0, 0, 16, nullptr), 0);
    Call<int32_t()>("Plugin_EndPage")();
    EXPECT_EQ(Call<int32_t()>("Plugin_EndDoc")(), 0);
    EXPECT_EQ(Call<int32_t()>("Plugin_ClosePrinter")(), c.closed);
    // The status is 1 whether or not the file was completed, so it cannot stand in for the result
    // of closing.
    EXPECT_EQ(Call<int32_t()>("Plugin_Status")(), 1);
    Call<void()>("Finalize_PrintJob")();
    EXPECT_EQ(std::filesystem::is_regular_file(path), !c.folderInTheWay);
  }
}

}  // namespace
