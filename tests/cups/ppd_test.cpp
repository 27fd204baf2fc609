// The RI2-130's PPD as ppdc compiled it and as cups-setup makes a queue's copy of it:
// cupstestppd passes, the page sizes are those of the custom print mode, every choice of
// every option means something to the filter, profile choices are made from file names, and
// the queue keywords are read back.
#include <cups/cups.h>
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "cups/job_options.h"
#include "cups/queue_ppd.h"
#include "tests/cups/cups_driver_support.h"
#include "tests/support/temp_dir.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace zezivo {
namespace {

using namespace cupsdriver;

// Reads the compiled PPD from the build tree on each call, so a test may edit the returned text
// without changing what another test sees.
std::string BasePpd() {
  return test::ReadText(test::BuildFile("ri2-130.ppd"));
}

// The values go in by position: module, host folder, settings folder. Both folders end in a slash,
// and the read-back test expects exactly these strings again.
TQueueFiles SomeQueueFiles() {
  return {"/opt/zz/Zezivo_DE2_130.dev", "/opt/zz/", "/var/lib/zezivo/queues/ri2/"};
}

// Each test works in a temporary folder of its own. PPD texts are written there first, because
// cupstestppd, ppdOpenFile and TJobPpd all take a path and not the text itself.
class PpdTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_.file(name);
    test::WriteText(path, text);
    return path;
  }
  test::TRun Cupstestppd(const std::string& path) {
    // The filter check looks in the system's filter folder, where a build does not install.
    return test::RunProgram({"cupstestppd", "-I", "filters", path}, {}, dir_.path().string());
  }
  test::TempDir dir_;
};

TEST_F(PpdTest, CompiledAndQueuePpdsPassCupstestppd) {
  // The second name has spaces and parentheses, so the queue's copy also shows that a cleaned-up
  // profile keyword passes the check. The null pointer means that nobody asks for the list of
  // skipped files.
  const auto profiles = ProfileChoices({"/p/FOGRA39L.icc", "/p/Glossy paper (v2).icc"}, nullptr);
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"compiled", BasePpd()},
           {"queue", MakeQueuePpd(BasePpd(), SomeQueueFiles(), profiles)}}) {
    SCOPED_TRACE(name);
    const test::TRun r = Cupstestppd(Write(name + ".ppd", text));
    // Both the exit status and the printed verdict are checked, and the program's output is shown
    // when either is wrong.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(": PASS"), std::string::npos) << r.out;
  }
}

TEST_F(PpdTest, PageSizesAreTheRollWidthsAndThePaperSizesOfTheCustomPrintMode) {
  // The option, choice and size pointers found below point into this PPD, so ppdClose has to come
  // after their last use.
  ppd_file_t* ppd = ppdOpenFile(test::BuildFile("ri2-130.ppd").c_str());
  ASSERT_NE(ppd, nullptr);
  struct Size {
    const char* text;  // what dialogs show
    double width, height;
    char unit;  // i = inches, m = millimetres
  };
  // Sizes stand in the unit they are named in and become points only when compared. The text must
  // equal the PPD's choice text exactly, as it is the key of the search below.
  const std::vector<Size> sizes = {
      {"Roll 1320 mm", 1320, 1000, 'm'},
      {"Roll 1066 mm (42 inch)", 1066, 1000, 'm'},
      {"Roll 1350 mm (60 inch)", 1350, 1000, 'm'},
      {"ANSI A", 8.5, 11, 'i'},
      {"ANSI B", 11, 17, 'i'},
      {"ANSI C", 17, 22, 'i'},
      {"ANSI D", 22, 34, 'i'},
      {"ANSI E", 34, 44, 'i'},
      {"ISO A4", 210, 297, 'm'},
      {"ISO A3", 297, 420, 'm'},
      {"ISO A2", 420, 594, 'm'},
      {"ISO A1", 594, 840, 'm'},
      {"ISO A0", 841, 1189, 'm'},
      {"Arch A", 9, 12, 'i'},
      {"Arch B", 12, 18, 'i'},
      {"Arch C", 18, 24, 'i'},
      {"Arch D", 24, 36, 'i'},
      {"Arch E", 36, 48, 'i'},
      {"DIN A0", 881, 1229, 'm'},
      {"DIN A1", 634, 881, 'm'},
      {"DIN A2", 460, 634, 'm'},
      {"DIN A3", 337, 460, 'm'},
      {"DIN A4", 250, 337, 'm'},
      {"ISO B3", 353, 500, 'm'},
      {"ISO B2", 500, 707, 'm'},
      {"ISO B1", 707, 1000, 'm'},
      {"ISO B0", 1000, 1414, 'm'},
      {"E1", 30, 42, 'i'},
      {"E2", 27, 39, 'i'},
      {"E3", 26, 38, 'i'},
      {"GA 1", 19, 25, 'i'},
      {"GA 2", 23, 35, 'i'},
      {"GA 3", 24, 29, 'i'},
      {"GA 4", 25, 38, 'i'},
      {"GA 5", 35, 45, 'i'},
      {"GA 6", 20, 28, 'i'},
      {"GA 7", 22, 26, 'i'},
      {"GA 8", 32, 44, 'i'},
      {"GA 9", 36, 45, 'i'},
      {"GA 10", 40, 50, 'i'},
      {"RA0", 860, 1220, 'm'},
      {"RA1", 610, 860, 'm'},
      {"2A", 1189, 1682, 'm'},
      {"COREL", 30, 30, 'i'},
  };
  const ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
  ASSERT_NE(pageSize, nullptr);
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.text);
    const ppd_choice_t* choice = nullptr;
    // The table knows only the text that dialogs show. The search finds the choice by that text,
    // and its keyword then leads to the size through ppdPageSize.
    for (int i = 0; i < pageSize->num_choices; ++i)
      if (std::string(pageSize->choices[i].text) == s.text) choice = &pageSize->choices[i];
    ASSERT_NE(choice, nullptr);
    const ppd_size_t* size = ppdPageSize(ppd, choice->choice);
    ASSERT_NE(size, nullptr);
    // A point is 1/72 inch, so ISO A4 is 210 * 72 / 25.4 = 595.28 points wide. The tolerance of
    // 0.5 leaves room for a PPD that holds whole points, here 595.
    const double points = s.unit == 'i' ? 72 : 72 / 25.4;
    EXPECT_NEAR(size->width, s.width * points, 0.5);
    EXPECT_NEAR(size->length, s.height * points, 0.5);
    EXPECT_EQ(size->left, 0);  // the whole sheet is printable
    EXPECT_NEAR(size->right, size->width, 0.01);
  }
  // The named sizes and the custom size ("Custom" of the paper list), nothing else.
  EXPECT_EQ(pageSize->num_choices, static_cast<int>(sizes.size()) + 1);
  EXPECT_TRUE(ppd->variable_sizes);
  // The custom width ends at the widest roll of the table: 1350 mm is about 3826.8 points.
  EXPECT_NEAR(ppd->custom_max[0], 1350 * 72 / 25.4, 0.5);
  // The default is given as the choice's keyword, not as the text "Roll 1320 mm" used in the table
  // above.
  EXPECT_STREQ(ppdFindOption(ppd, "PageSize")->defchoice, "Roll1320");
  ppdClose(ppd);
}

TEST_F(PpdTest, EveryChoiceOfEveryOptionMeansSomethingToTheFilter) {
  // One profile is passed in so that the profile option has a choice with a file besides "None".
  const std::string path = Write("queue.ppd", MakeQueuePpd(BasePpd(), SomeQueueFiles(),
                                                           ProfileChoices({"/p/a.icc"}, nullptr)));
  ppd_file_t* ppd = ppdOpenFile(path.c_str());
  ASSERT_NE(ppd, nullptr);
  struct Option {
    const char* name;
    std::vector<std::string> choices;  // in PPD order
    // Turns the one field that the option sets into text, so that numbers, flags and paths fit in
    // the same table. The entries of choices and expected belong together by index.
    std::function<std::string(const TJobOptions&)> value;
    std::vector<std::string> expected;  // value() per choice
  };
  auto number = [](int32_t v) { return std::to_string(v); };
  // Passes and noise use the number itself as the choice, while ink set, dot style and dither are
  // numbered by their place in the list: CMYK_LCLM is third and gives 2. A new choice in the
  // middle of such a list would shift the numbers after it.
  const std::vector<Option> options = {
      {kOptionPrintMode,
       {"Manual", "DRAFT", "NORMAL", "HIRES"},
       [](const TJobOptions& o) { return o.printMode; },
       {"Manual", "DRAFT", "NORMAL", "HIRES"}},
      {kOptionInkSet,
       {"CMYK", "CMYK_OrGr", "CMYK_LCLM", "CMYK_OrGr_LCLM", "CMYK_LCLM_MCMM"},
       [&](const TJobOptions& o) { return number(o.inkSet); },
       {"0", "1", "2", "3", "4"}},
      {kOptionDotStyle,
       {"N", "K4", "K5", "V1", "V2", "V3"},
       [&](const TJobOptions& o) { return number(o.dotStyle); },
       {"0", "1", "2", "3", "4", "5"}},
      {kOptionPasses,
       {"2", "3", "4", "5", "6", "8", "10"},
       [&](const TJobOptions& o) { return number(o.passes); },
       {"2", "3", "4", "5", "6", "8", "10"}},
      {kOptionUnidirectional,
       {"False", "True"},
       [](const TJobOptions& o) { return std::string(o.unidirectional ? "1" : "0"); },
       {"0", "1"}},
      {kOptionDither,
       {"ErrorDiffusion", "OrderedDither", "FineDispersedDot", "ClusteredDot", "CustomScreen",
        "MultiCustomScreen"},
       [&](const TJobOptions& o) { return number(o.dither); },
       {"0", "1", "2", "3", "4", "5"}},
      {kOptionNoise,
       {"0", "2", "4", "5", "8", "12", "16", "24", "32", "64", "128"},
       [&](const TJobOptions& o) { return number(o.noise); },
       {"0", "2", "4", "5", "8", "12", "16", "24", "32", "64", "128"}},
      {kOptionProfile,
       {"None", "a"},
       [](const TJobOptions& o) { return o.profilePath; },
       {"", "/p/a.icc"}},
  };
  for (const Option& option : options) {
    SCOPED_TRACE(option.name);
    const ppd_option_t* o = ppdFindOption(ppd, option.name);
    ASSERT_NE(o, nullptr);
    std::vector<std::string> choices;
    for (int i = 0; i < o->num_choices; ++i) choices.push_back(o->choices[i].choice);
    // The order counts as well as the names. The loop below runs over the table's own list, so its
    // indexes stay valid even when this comparison fails.
    EXPECT_EQ(choices, option.choices);
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
      SCOPED_TRACE(option.choices[i]);
      // Each choice is parsed as a job of its own, with a single name=choice pair as its options,
      // so no earlier choice can influence the result.
      const TJobPpd job(path, std::string(option.name) + "=" + option.choices[i]);
      EXPECT_EQ(option.value(job.Options()), option.expected[i]);
    }
  }
  // The defaults are the module's own factory settings.
  const TJobOptions defaults = TJobPpd(path, "").Options();
  // These values come from a job with an empty option string, so they are the defaults marked in
  // the PPD.
  EXPECT_EQ(defaults.printMode, kPrintModeManual);
  EXPECT_EQ(defaults.inkSet, 0);
  EXPECT_EQ(defaults.dotStyle, 0);
  EXPECT_EQ(defaults.passes, 4);
  EXPECT_FALSE(defaults.unidirectional);
  EXPECT_EQ(defaults.dither, 0);
  EXPECT_EQ(defaults.noise, 5);
  // This is the keyword of the chosen profile. The table above checks profilePath instead, which
  // is empty for "None".
  EXPECT_EQ(defaults.profile, kProfileNone);
  EXPECT_EQ(std::string(ppdFindOption(ppd, "Resolution")->defchoice), "720x720dpi");
  EXPECT_EQ(std::string(ppdFindOption(ppd, "ColorModel")->defchoice), "RGB");
  ppdClose(ppd);
}

// The added choices are put inside their option's own block, so the PPD itself offers them. What
// must fail is giving them a meaning: an unknown dither has no number, and a profile choice
// without a path has no file to load.
TEST_F(PpdTest, ChoicesThePpdOfAnotherVersionHasAreErrorsNotGuesses) {
  std::string text = BasePpd();
  const std::string at = "*ZZDither ErrorDiffusion/Error Diffusion: \"\"\n";
  // Without this check a changed PPD line would make find return npos, and the insert below would
  // throw out_of_range instead of failing with a clear message.
  ASSERT_NE(text.find(at), std::string::npos);
  text.insert(text.find(at), "*ZZDither Blue/Blue Noise: \"\"\n");
  const std::string path = Write("other.ppd", text);
  EXPECT_THROW(TJobPpd(path, "ZZDither=Blue").Options(), std::runtime_error);
  // A profile choice without its file.
  text.insert(text.find("*CloseUI: *ZZProfile"), "*ZZProfile lost/lost.icc: \"\"\n");
  const std::string lost = Write("lost.ppd", text);
  EXPECT_THROW(TJobPpd(lost, "ZZProfile=lost").Options(), std::runtime_error);
  // Here the constructor alone must throw, as Options() is not called.
  EXPECT_THROW(TJobPpd(dir_.file("missing.ppd"), ""), std::runtime_error);
}

// Eight paths go in, six choices come out and two are skipped. The choices keep the order of the
// paths.
TEST_F(PpdTest, ProfileChoicesAreMadeFromFileNames) {
  // Too long for a PPD keyword: the expected keyword is cut short, while the text shown to the
  // user keeps all 60 letters.
  const std::string longName(60, 'x');
  std::vector<std::string> skipped;
  const auto choices =
      ProfileChoices({"/p/FOGRA39L.icc", "/p/Glossy paper (v2).icc", "/q/FOGRA39L.icc",
                      "/p/none.icc", "/p/" + longName + ".icc", "/p/with\"quote.icc",
                      "/p/" + std::string(240, 'd') + "/a.icc", "/p/Ünïcode.icc"},
                     &skipped);
  struct Expected {
    const char* keyword;
    const char* text;
  };
  // In keywords each character outside the plain set becomes an underscore, so " (" gives two. Ü
  // and ï are two bytes each in UTF-8 and give two underscores each, in the text as well. "none"
  // gets a prefix because it differs from "None" only in case.
  const std::vector<Expected> expected = {
      {"FOGRA39L", "FOGRA39L.icc"},
      {"Glossy_paper__v2_", "Glossy paper (v2).icc"},
      {"FOGRA39L_2", "FOGRA39L.icc"},  // same name in another folder
      {"Profile_none", "none.icc"},    // "None" is the uncalibrated choice
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.icc"},
      {"__n__code", "__n__code.icc"},
  };
  ASSERT_EQ(choices.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].keyword);
    EXPECT_EQ(choices[i].keyword, expected[i].keyword);
    EXPECT_EQ(choices[i].text, expected[i].text);
  }
  // The keyword with _2 must lead to the second file. The two choices show the same text, so only
  // the path tells them apart.
  EXPECT_EQ(choices[2].path, "/q/FOGRA39L.icc");
  // The other skipped path is the one in the folder of 240 letters, 249 characters in all. The
  // quote is refused because it would end the quoted PPD value early.
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0], "/p/with\"quote.icc");
}

TEST_F(PpdTest, QueueKeywordsAreReadBackAndDefaultWithoutThem) {
  const std::string queue = Write("queue.ppd", MakeQueuePpd(BasePpd(), SomeQueueFiles(), {}));
  // The module passed here differs from the one in the PPD, which shows that the keywords win over
  // the arguments.
  const TQueueFiles files = TJobPpd(queue, "").QueueFiles("ri2", "/elsewhere/m.dev");
  EXPECT_EQ(files.module, "/opt/zz/Zezivo_DE2_130.dev");
  EXPECT_EQ(files.hostFolder, "/opt/zz/");
  EXPECT_EQ(files.settingsFolder, "/var/lib/zezivo/queues/ri2/");

  const std::string plain = Write("plain.ppd", BasePpd());
  // Without keywords the module is the one passed in, the host folder is that module's folder with
  // its slash, and the settings folder is the common root plus the queue name.
  const TQueueFiles defaults = TJobPpd(plain, "").QueueFiles("RI2-130", "/usr/lib/zezivo/m.dev");
  EXPECT_EQ(defaults.module, "/usr/lib/zezivo/m.dev");
  EXPECT_EQ(defaults.hostFolder, "/usr/lib/zezivo/");
  EXPECT_EQ(defaults.settingsFolder, std::string(kQueueSettingsRoot) + "RI2-130/");
  // A queue name from the scheduler becomes a folder name only when it is one.
  for (const char* bad : {"", ".", "..", "a/../../etc"}) {
    SCOPED_TRACE(bad);
    // Appended to the settings root, such a name would give the root itself or a folder outside
    // it, so the call must throw before a path is made.
    EXPECT_THROW(TJobPpd(plain, "").QueueFiles(bad, "/m.dev"), std::runtime_error);
  }
  // Folders that a PPD cannot hold are refused, not written half.
  TQueueFiles quote = SomeQueueFiles();
  quote.settingsFolder = "/var/\"x\"/";
  EXPECT_THROW(MakeQueuePpd(BasePpd(), quote, {}), std::runtime_error);
  // A text that holds nothing but the version line must be refused too, not returned as a queue's
  // PPD.
  EXPECT_THROW(MakeQueuePpd("*PPD-Adobe: \"4.3\"\n", SomeQueueFiles(), {}), std::runtime_error);
}

TEST(JobOptionsTest, PresetModesSetPassesAndDotStyleLikeTheModulesPrintModes) {
  struct Case {
    const char* mode;
    int32_t passes, dotStyle;  // chosen one by one
    int32_t wantPasses, wantDotStyle;
  };
  // All cases start from 6 passes and dot style 3, values that no preset uses. Manual keeps them,
  // while HIRES replaces them with 8 and 0.
  const std::vector<Case> cases = {
      {"Manual", 6, 3, 6, 3},
      {"DRAFT", 6, 3, 4, 0},
      {"NORMAL", 6, 3, 4, 0},
      {"HIRES", 6, 3, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TJobOptions o;
    o.printMode = c.mode;
    o.passes = c.passes;
    o.dotStyle = c.dotStyle;
    // Presets do not touch these four settings, so they must arrive unchanged in every mode.
    o.inkSet = 2;
    o.dither = 3;
    o.noise = 12;
    o.unidirectional = true;
    TDriverData d{};
    ApplyToDriverData(o, d);
    EXPECT_EQ(d.PassCount, c.wantPasses);
    EXPECT_EQ(d.DotStyle, c.wantDotStyle);
    EXPECT_EQ(d.InkSet, 2);
    EXPECT_EQ(d.DitherMethod, 3);
    EXPECT_EQ(d.NoiseAmount, 12);
    EXPECT_EQ(d.Unidirectional, 1);
  }
}

}  // namespace
}  // namespace zezivo
