// `make install` of the build into a folder of its own: the tree holds every part where the
// packaging puts it, and works from there — the installed zezivo sets a queue up on a
// private scheduler with the installed PPD and filter, and a job printed with lp arrives as
// a valid printer file made by the installed module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cups/cups_driver_support.h"
#include "tests/support/cups_fixture.h"

namespace zezivo {
namespace {

TEST(InstallTest, InstalledTreeSetsUpAQueueThatPrints) {
  test::PrivateCupsd cupsd;
  cupsd.UseOwnFilterFolder();
  ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
  // Inside the scheduler's folder, which the user lp that runs the filter can read.
  const std::string prefix = cupsd.Root() + "/stage";
  const std::string work = cupsd.Root() + "/work";
  std::filesystem::create_directories(work);
  test::TRun r =
      test::RunProgram({ZZ_CMAKE_COMMAND, "--install", ZZ_BUILD_DIR, "--prefix", prefix}, {}, work);
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  for (const char* file :
       {"lib/zezivo/zezivo", "lib/zezivo/Zezivo_DE2_130.dev", "lib/cups/filter/rastertozezivo",
        "share/ppd/zezivo/ri2-130.ppd", "share/doc/zezivo/README.md",
        "share/doc/zezivo/pictures/window-status.png"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/" + file));
  }
  for (const char* folder : {"lib/zezivo/Profiles", "lib/zezivo/Data"})
    EXPECT_TRUE(std::filesystem::is_directory(prefix + "/" + folder)) << folder;
  EXPECT_EQ(std::filesystem::read_symlink(prefix + "/bin/zezivo"), "../lib/zezivo/zezivo");

  const std::map<std::string, std::string> env = {{"CUPS_SERVER", cupsd.Socket()},
                                                  {"CUPS_SERVERBIN", cupsd.ServerBin()}};
  r = test::RunProgram(
      {prefix + "/bin/zezivo", "cups-setup", "--queue", "ri2", "--device",
       "capture:" + cupsd.CaptureFile("ri2"), "--settings", cupsd.Root() + "/queues/ri2"},
      env, work);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The queue names the installed module and host folder, and got the installed filter.
  const std::string ppd = test::ReadText(cupsd.Root() + "/conf/ppd/ri2.ppd");
  EXPECT_NE(ppd.find("*ZZModule: \"" + prefix + "/lib/zezivo/Zezivo_DE2_130.dev\""),
            std::string::npos);
  EXPECT_NE(ppd.find("*ZZHostFolder: \"" + prefix + "/lib/zezivo/\""), std::string::npos);
  EXPECT_TRUE(test::ReadText(cupsd.ServerBin() + "/filter/rastertozezivo") ==
              test::ReadText(prefix + "/lib/cups/filter/rastertozezivo"));

  const std::string png = work + "/picture.png";
  test::WriteTestPng(png, 30, 20);
  r = test::RunProgram({"lp", "-d", "ri2", "-o", "PageSize=Custom.20x15mm", png}, env, work);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string bytes;
  ASSERT_TRUE(cupsd.WaitForCapture("ri2", bytes)) << cupsd.Failure();
  const TPrnFile prn = test::ParsePrn(bytes);
  EXPECT_TRUE(prn.ok()) << (prn.issues.empty() ? "" : prn.issues[0].text);
  EXPECT_GT(prn.rows, 0);
}

}  // namespace
}  // namespace zezivo
