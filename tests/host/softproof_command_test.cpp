// zezivo softproof through the built binary: the window steps on a picture, the record
// printed, the list's files, and the steps that cannot be played.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

class SoftProofCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work = env.root().file("work");
    std::filesystem::create_directories(work);
    TBitmap bmp(60, 40, pf24bit);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x)
        bmp.SetPixel(x, y,
                     ColorFromRGB(static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 6), 90));
    SavePngFile(bmp, work + "/pic.png", 72);
  }

  int Zezivo(const std::string& args) {
    const std::string command = "cd '" + work + "' && '" + ZZ_BUILD_DIR + "/zezivo' softproof " +
                                args + " >'" + env.root().file("stdout.txt") + "' 2>'" +
                                env.root().file("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string Out() const { return Read(env.root().file("stdout.txt")); }
  std::string Err() const { return Read(env.root().file("stderr.txt")); }

  test::IsolatedEnvironment env;
  std::string work;
};

TEST_F(SoftProofCommandTest, AcceptPrintsTheTunedRecord) {
  ASSERT_EQ(Zezivo("pic.png --no-gui --click Image --set Contrast=30 --set tbGamma=70 "
                   "--click Accept"),
            0)
      << Err();
  const std::string out = Out();
  EXPECT_EQ(out.rfind("result: accepted\n[GMA_0]\n", 0), 0u) << out;
  EXPECT_NE(out.find("GMA=0.0000,0.8500,0.3000,0.5000,0.5000,0.7000,0\n"), std::string::npos)
      << out;
  ASSERT_EQ(Zezivo("pic.png --no-gui --set Contrast=30 --click Cancel"), 2);
  // The slider lies on a page that is not open.
  EXPECT_NE(Err().find("'Contrast' (tbContrast) cannot be changed now"), std::string::npos)
      << Err();
  ASSERT_EQ(Zezivo("pic.png --no-gui --click Image --set Contrast=30 --click Cancel"), 0);
  EXPECT_EQ(Out().rfind("result: cancelled\n", 0), 0u) << Out();
}

TEST_F(SoftProofCommandTest, ListFilesCarryTheVariantsFromOneRunToTheNext) {
  ASSERT_EQ(Zezivo("pic.png --pick 5,5 --click Add --click Image --set Saturation=80 --click Add "
                   "--save kept.gmw --click Cancel --json"),
            0)
      << Err();
  EXPECT_NE(Out().find(R"("list": ["UNTITLED [0]", "UNTITLED [1]"])"), std::string::npos) << Out();
  const TBigIniFile ini(work + "/kept.gmw");
  EXPECT_EQ(ini.ReadInteger("GMA WINDOWS", "COUNT", 0), 2);

  ASSERT_EQ(Zezivo("pic.png --open kept.gmw --click Cancel --json"), 0) << Err();
  const std::string out = Out();
  EXPECT_NE(out.find(R"("list": ["UNTITLED [0]", "UNTITLED [1]"])"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("status": ["Intent: 0 Default", "Profile: ")"), std::string::npos) << out;
  EXPECT_NE(out.find(R"("picked": {"rgb": [)"), std::string::npos) << out;
}

TEST_F(SoftProofCommandTest, ThumbnailPrintWritesAPrinterFileThatInspectAccepts) {
  ASSERT_EQ(Zezivo("pic.png -o thumb.prn --answer no --click Print --click Accept"), 0) << Err();
  EXPECT_FALSE(std::filesystem::exists(work + "/thumb.prn"));
  ASSERT_EQ(Zezivo("pic.png -o thumb.prn --answer yes --click Print --click Accept"), 0) << Err();
  ASSERT_TRUE(std::filesystem::exists(work + "/thumb.prn"));
  const std::string inspect = "cd '" + work + "' && '" + ZZ_BUILD_DIR +
                              "/zezivo' inspect thumb.prn >'" + env.root().file("inspect.txt") +
                              "' 2>&1";
  const int rc = std::system(inspect.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0) << Read(env.root().file("inspect.txt"));
}

TEST_F(SoftProofCommandTest, SamplesPrintASheetOfTheVariantsAndKeepTheirList) {
  // Two variants, then the sample wizard from the soft proof, driven to its print: the steps
  // after "Samples" go to the wizard until it closes, the last one back to the soft proof.
  ASSERT_EQ(Zezivo("pic.png -o sheet.prn --click Add --click Image --set Saturation=80 "
                   "--click Add --click Options --click Samples --click 'Next >' "
                   "--click 'Next >' --click 'Next >' --click 'Next >' --click Print "
                   "--click Cancel"),
            0)
      << Err();
  EXPECT_NE(Err().find("Samples Printed."), std::string::npos) << Err();  // the closing message
  // The sheet is a printer file, and the variants were saved under the first sample name.
  ASSERT_TRUE(std::filesystem::exists(work + "/sheet.prn"));
  const TBigIniFile ini(env.host() + "GMW0001.GMW");
  EXPECT_EQ(ini.ReadInteger("GMA WINDOWS", "COUNT", 0), 2);
  const std::string inspect = "cd '" + work + "' && '" + ZZ_BUILD_DIR +
                              "/zezivo' inspect sheet.prn >'" + env.root().file("inspect.txt") +
                              "' 2>&1";
  const int rc = std::system(inspect.c_str());
  ASSERT_TRUE(WIFEXITED(rc));
  EXPECT_EQ(WEXITSTATUS(rc), 0) << Read(env.root().file("inspect.txt"));
}

TEST_F(SoftProofCommandTest, StepsThatCannotBePlayedEndWithUsage) {
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--no-gui", "softproof needs an IMAGE"},
      {"pic.png --pick 500,5", "lies off the preview"},
      {"pic.png --pick here", "is not X,Y"},
      {"pic.png --open notes.txt", "neither a .gmw nor a .gma file"},
      {"pic.png --click Nothing", "no control 'Nothing'"},
      {"pic.png --pick", "--pick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Zezivo(c.args), 2);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
  }
}

}  // namespace
}  // namespace zezivo
