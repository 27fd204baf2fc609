// `zezivo profile report`: the picture and the page it writes for a profile written by the test,
// and the refusal of malformed arguments.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "platform/graphics/imagefile.h"
#include "platform/ini/bigini.h"
#include "tests/support/temp_dir.h"
#include "tools/profilemaker/profile_report.h"

namespace zezivo {
namespace {

// A file that cannot be opened reads as an empty string, so a missing page or capture shows up as
// a failed search for its text. Binary mode keeps the bytes as they were written.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// SetUp writes the profile to disk, Report runs the built program on it through the shell, and the
// tests judge the exit code, the two captured streams and the files left behind.
class ProfileReportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A printer gamut of radius 30 about J = 50 and two mapping records.
    profile_ = env.root().file("small.icc");
    GamutBoundary b;
    b.ResetGamut(b.PrinterGamut, 30.0);
    for (TGamutSegment& s : b.PrinterGamut.segments) s.Hits = 1;
    TGamutHeader header;
    // Grid points into b, so b has to stay alive until SaveGamutToIni has run.
    header.Grid = &b.PrinterGamut;
    header.BlackJ = 20.0f;
    TBigIniFile ini(profile_);
    SaveGamutToIni(ini, header);
    // The angle brackets are deliberate: the page test expects them in the title as &lt; and &gt;.
    ini.WriteString("Profile Info", "Profile_Desc", "Small <test> profile");
    WriteGmaRecord(DefaultGmaRecord(), "GMA_0", ini);
    WriteGmaRecord(DefaultGmaRecord(), "GMA_1", ini);
    // The command is a separate process and sees only what is on disk, so the profile must be
    // written before the first Report call.
    ini.UpdateFile();
  }
  // Runs `zezivo profile report` with `args`; its exit code, standard output in `out`.
  int Report(const std::string& args, std::string* out = nullptr) {
    const std::string stdoutFile = env.root().file("stdout.txt");
    // args reaches the shell unchanged, so callers put their own quotes round paths.
    const std::string command = std::string("'") + ZZ_BUILD_DIR + "/zezivo' profile report " +
                                args + " >'" + stdoutFile + "' 2>'" +
                                env.root().file("stderr.txt") + "'";
    const int rc = std::system(command.c_str());
    if (out) *out = ReadText(stdoutFile);
    // std::system returns a wait status, not the exit code: on Linux an exit with 2 arrives as
    // 512, and WEXITSTATUS turns it back into 2. A call that fails gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // Each run overwrites the capture, so this is the text of the latest Report call only.
  std::string Stderr() const { return ReadText(env.root().file("stderr.txt")); }

  test::IsolatedEnvironment env;
  std::string profile_;
};

TEST_F(ProfileReportCommandTest, WritesThePictureAndThePage) {
  const std::string png = env.root().file("report.png"), html = env.root().file("report.html");
  std::string out;
  ASSERT_EQ(Report("'" + profile_ + "' -o '" + png + "' --html '" + html + "'", &out), 0)
      << Stderr();
  // The page is named before the picture, although -o comes first on the command line.
  EXPECT_EQ(out, html + "\n" + png + "\n");
  const TBitmap picture = LoadImageFile(png);
  EXPECT_EQ(picture.Width(), kReportWidth);
  EXPECT_EQ(picture.Height(), kReportHeight);
  const std::string page = ReadText(html);
  EXPECT_NE(page.find("<title>Profile report: Small &lt;test&gt; profile</title>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2>GMA_1 UNTITLED</h2>"), std::string::npos);
  // SetUp writes GMA_0 and GMA_1 only; a third record there would break this check.
  EXPECT_EQ(page.find("<h2>GMA_2"), std::string::npos);
  // The page alone: the picture passes through a file beside it that does not stay.
  const std::string alone = env.root().file("alone.html");
  ASSERT_EQ(Report("'" + profile_ + "' --html '" + alone + "'", &out), 0) << Stderr();
  EXPECT_EQ(out, alone + "\n");
  EXPECT_NE(ReadText(alone).find("data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(alone + ".png"));
}

TEST_F(ProfileReportCommandTest, RefusesMalformedArgumentsAndNamesTheUsage) {
  std::string out;
  EXPECT_EQ(Report("--help", &out), 0);
  EXPECT_NE(out.find("report PROFILE [--ti3 DATA]"), std::string::npos) << out;
  const std::string png = env.root().file("x.png");
  const struct {
    std::string args, message;
  } cases[] = {
      {"'" + profile_ + "'", "At least one of -o and --html"},
      {"-o '" + png + "'", "usage: zezivo profile report"},
      {"'" + profile_ + "' -o '" + png + "' --bogus", "unknown option --bogus"},
      {"'" + profile_ + "' -o", "-o wants a value"},
      {"'" + profile_ + "' -o '" + png + "' --threads 0", "--threads wants a number 1..256"},
      {"'" + env.root().file("none.icc") + "' -o '" + png + "'", "no profile file"},
      {"'" + profile_ + "' --ti3 '" + env.root().file("none.ti3") + "' -o '" + png + "'",
       "none.ti3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_NE(Report(c.args), 0);
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
  }
  // The cases that name an output file share this path, so one check after the loop covers them
  // together.
  EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace
}  // namespace zezivo
