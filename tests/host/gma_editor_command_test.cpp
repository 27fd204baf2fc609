// `zezivo gma-editor` played headless: drags, picks and clicks given on the command line, the
// record and INSPECT listing it prints, and the INSPECT of a colour through a real profile
// against `zezivo colour --profile … --json`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "tests/support/profile_table_file.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Binary mode keeps line breaks as the program wrote them. A file that cannot be opened reads as
// an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The strings of `"key": ["...", ...]` in a JSON line.
std::vector<std::string> JsonStrings(const std::string& json, const std::string& key) {
  std::smatch m;
  // The list is taken up to the first closing bracket and each item up to the next quote, so this
  // suits strings that hold neither. An absent key gives an empty vector.
  if (!std::regex_search(json, m, std::regex("\"" + key + "\": \\[([^\\]]*)\\]"))) return {};
  std::vector<std::string> lines;
  const std::string items = m[1].str();
  const std::regex item(R"re("([^"]*)")re");
  for (auto it = std::sregex_iterator(items.begin(), items.end(), item);
       it != std::sregex_iterator(); ++it)
    lines.push_back((*it)[1].str());
  return lines;
}

// The value text of `"key": value` (a number or a JSON string with its escapes).
std::string JsonValue(const std::string& json, const std::string& key) {
  std::smatch m;
  // A string comes back with its quotes and its escapes undecoded, and callers compare it in that
  // form. A backslash is matched together with the character after it, so an escaped quote does
  // not end the value. An absent key gives an empty string.
  if (std::regex_search(json, m, std::regex("\"" + key + "\": (-?[0-9]+|\"(\\\\.|[^\"\\\\])*\")")))
    return m[1].str();
  return {};
}

// Each test has a fresh environment. Every run overwrites the same two output files in it, so
// Stderr() speaks of the latest run only.
class GmaEditorCommandTest : public ::testing::Test {
 protected:
  int Run(const std::string& command, const std::string& args, std::string* out) {
    const std::string stdoutFile = env.root().file("stdout.txt");
    // The program starts in the host folder, which lets tests name a profile there as plain
    // ramp.icc. The arguments enter the shell line unquoted, so a value with spaces or brackets
    // carries its own quotes, as 'target (f3)' does.
    const std::string line = "cd '" + env.host() + "' && '" + std::string(ZZ_BUILD_DIR) +
                             "/zezivo' " + command + " " + args + " >'" + stdoutFile + "' 2>'" +
                             env.root().file("stderr.txt") + "'";
    const int rc = std::system(line.c_str());
    if (out) *out = ReadText(stdoutFile);
    // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512.
    // A shell that did not exit normally gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string Stderr() const { return ReadText(env.root().file("stderr.txt")); }

  // A ball-shaped printer gamut, a compiled table whose inks grow with the table position,
  // and ink curves that tell the inks apart.
  std::string WriteProfile() {
    GamutBoundary ball;
    ball.ResetGamut(ball.PrinterGamut, 30.0);
    for (TGamutSegment& s : ball.PrinterGamut.segments) s.Hits = 1;
    TGamutHeader header;
    header.BlackJ = 20.0f;
    // The header only points at the gamut, so the ball has to live until SaveGamutToIni has run.
    header.Grid = &ball.PrinterGamut;
    const std::string path = env.host() + "ramp.icc";
    TBigIniFile ini(path);
    SaveGamutToIni(ini, header);
    TGmaRecord record = DefaultGmaRecord();
    record.Anchors[9].HueParams[kHueShift] = -0.3;
    WriteGmaRecord(record, "GMA_0", ini);
    std::string curve;
    // Builds 256 comma-separated values by integer halving: 0 and 1 give 100, 2 gives 101 and 255
    // gives 227.
    for (int v = 0; v <= 255; ++v) curve += (v ? "," : "") + std::to_string(v / 2 + 100);
    ini.WriteString("Curves", "Cyan", curve);
    ini.WriteString("Lookup Tables", "CIECAM97LUT", "ramp.LUT");
    test::WriteProfileTableFile(env.host() + "ramp.LUT", test::RampInks);
    ini.UpdateFile();
    return path;
  }

  test::IsolatedEnvironment env;
};

TEST_F(GmaEditorCommandTest, InspectThroughAProfileIsTheColourCommandsListing) {
  WriteProfile();
  for (const char* rgb : {"90,60,40", "255,0,0", "20,230,60", "128,128,128", "10,20,200"}) {
    SCOPED_TRACE(rgb);
    std::string editor, colour;
    ASSERT_EQ(Run("gma-editor",
                  std::string("--profile ramp.icc --click LUT --pick ") + rgb + " --json", &editor),
              0)
        << Stderr();
    ASSERT_EQ(Run("colour", std::string("--rgb ") + rgb + " --profile ramp.icc --json", &colour), 0)
        << Stderr();
    const std::vector<std::string> lines = JsonStrings(editor, "inspect");
    // Counted before the comparison, since two absent lists would both be empty and compare equal.
    ASSERT_EQ(lines.size(), 12u) << editor;
    EXPECT_EQ(lines, JsonStrings(colour, "Inspect"));
  }
  // Without a JSON request the listing follows the record.
  std::string text;
  ASSERT_EQ(Run("gma-editor", "--profile ramp.icc --pick 90,60,40 --click INSPECT", &text), 0)
      << Stderr();
  EXPECT_NE(text.find("H#9=-0.3000,"), std::string::npos) << text;
  EXPECT_NE(text.find("\nRGB  : 90 , 60 , 40\n"), std::string::npos) << text;
}

// A drag names its anchor by name or number and changes that anchor's H# line: the first field
// when no parameter was clicked, the third after 'target (f3)'. A value beyond the scale stops at
// its end, so 7=5 prints 1.0000.
TEST_F(GmaEditorCommandTest, DragsPicksAndClicksChangeTheRecordItPrints) {
  struct Case {
    const char* args;
    const char* expected;  // a line of the printed record
    const char* absent;    // a line that must not be there
  };
  // The --set values are percentages of the printed ones: gamma=20 becomes 0.2000 in the sixth GMA
  // field, clipping 70 becomes 0.7000 in the second.
  const Case cases[] = {
      {"--drag Cyan=1", "H#7=1.0000,0.0000,", "H#6=1.0000"},
      {"--drag 7=5", "H#7=1.0000,0.0000,", "H#8=1.0000"},
      {"--click 'target (f3)' --drag blue=-1 --ctrl", "H#0=0.0000,0.0000,-1.0000,",
       "H#0=0.0000,0.0000,0.0000"},
      {"--set gamma=20 --set 'clipping %'=70", "GMA=0.0000,0.7000,0.4400,0.5000,0.5000,0.2000,0",
       nullptr},
      {"--answer no --click df", "DESC=Default", nullptr},
      {"--answer many --click ls", "H#0=0.0000,0.0000,0.0000,", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    ASSERT_EQ(Run("gma-editor", c.args, &out), 0) << Stderr();
    // The leading line break ties the expected text to the start of a line, which may go on after
    // it. The absent text is searched for anywhere; null means the case has none.
    EXPECT_NE(out.find(std::string("\n") + c.expected), std::string::npos) << out;
    if (c.absent) {
      EXPECT_EQ(out.find(c.absent), std::string::npos) << out;
    }
  }
}

// The scale works out at 75 pixels for 1.0, so the drag records 37 / 75 = 0.4933. It lands in the
// fourth field because 'l skew (f4)' selects parameter 3, counted from zero.
TEST_F(GmaEditorCommandTest, JsonGivesTheViewsStateAndTheClipboard) {
  std::string out;
  ASSERT_EQ(Run("gma-editor",
                "--click 'l skew (f4)' --drag Jade=0.5 --click 'copy to clipboard' --json", &out),
            0)
      << Stderr();
  EXPECT_EQ(JsonValue(out, "parameter"), "3");
  EXPECT_EQ(JsonValue(out, "anchor"), "6");
  EXPECT_EQ(JsonValue(out, "hue"), "161");
  const std::string clip = JsonValue(out, "clipboard");
  // The 16 characters are the opening quote, the seven of [GMA_0], two escapes of two characters
  // each, and DESC.
  EXPECT_EQ(clip.substr(0, 16), "\"[GMA_0]\\r\\nDESC");
  // A drag moves by whole pixels: 0.5 is 37.5 pixels above the zero line, the drag ends 37 up.
  EXPECT_NE(clip.find("H#6=0.0000,0.0000,0.0000,0.4933,"), std::string::npos) << clip;
}

TEST_F(GmaEditorCommandTest, StepsThatCannotBePlayedEndWithTheUsageCode) {
  struct Case {
    const char* args;
    const char* message;
  };
  for (const Case& c :
       {Case{"--drag Teal=1", "no anchor 'Teal'"}, Case{"--drag Red", "ANCHOR=VALUE"},
        Case{"--drag Red=high", "a number"}, Case{"--pick 1,2", "R,G,B"},
        Case{"--pick 1,2,300", "R,G,B"}, Case{"--click nowhere", "nowhere"}}) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(Run("gma-editor", c.args, &out), 2);
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace zezivo
