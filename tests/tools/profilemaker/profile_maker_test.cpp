#include "tools/profilemaker/profile_maker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "profiles/uprofile_info.h"
#include "tests/tools/profilemaker/synthetic_printer.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

class ProfileMakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zz_pm_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  TProfileReport Make(const TMeasurementSet& set, const std::string& name, int threads,
                      int samples = 2000) {
    TMakeProfileOptions o;
    o.OutputPath = dir_ + name;
    o.SourceName = "/somewhere/synthetic.ti3";
    o.Threads = threads;
    o.RoundTripSamples = samples;
    return MakeProfile(set, o);
  }

  // The driver's own reading of a profile: the catalogue check for 720 dpi CMYK, the table
  // file, the gamut boundary; then a round trip of printable colours of `truth` through the
  // driver's table lookup.
  void CheckAsTheDriverReadsIt(const TProfileReport& r, const PrinterModel& truth,
                               double medianLimit, double p95Limit) {
    TProfileSettings settings;
    settings.ProfilePath.assign(r.IccPath);
    const TProfileCheck check = CheckCurrentProfile(settings);
    EXPECT_FALSE(check.Problem) << check.Message;
    EXPECT_EQ(check.Message, "Generic Profile");
    EXPECT_TRUE(check.RadioNormal);

    GamutBoundary gb;
    TGamutHeader header;
    header.Grid = &gb.PrinterGamut;
    const TBigIniFile ini(r.IccPath);
    EXPECT_EQ(ini.ReadInteger("GBD", "COUNT", 0), 119);
    gb.LoadGamutFromIni(ini, header);
    EXPECT_FLOAT_EQ(header.BlackJ, float(r.BlackJ));
    EXPECT_GT(gb.MaxChromaAtHue(0.5), 30.0);
    // The top and bottom bands reach the paper and the black at every hue (sparse samples
    // there once let the top sag, and the mapping darkened light tints of some hues).
    for (int deg = 0; deg < 360; deg += 5) {
      const double h = deg * 3.14159265358979323846 / 180.0;
      EXPECT_GT(BoundaryPointAtRow(kGamutLast, gb.PrinterGamut, h).J, 97.0) << deg;
      EXPECT_LT(BoundaryPointAtRow(0, gb.PrinterGamut, h).J, r.BlackJ + 2.0) << deg;
    }

    TProfileTable table;
    ASSERT_TRUE(table.Load(r.LutPath));
    Ciecam97s cam;
    ColourConversions conversions(cam);
    conversions.SetPrinterPoints(
        {ini.ReadFloat("WhitePoint", "Xn", 0), ini.ReadFloat("WhitePoint", "Yn", 0),
         ini.ReadFloat("WhitePoint", "Zn", 0)},
        {ini.ReadFloat("BlackPoint", "Xn", 0), ini.ReadFloat("BlackPoint", "Yn", 0),
         ini.ReadFloat("BlackPoint", "Zn", 0)});
    const PrinterAppearance printer(truth, cam.Viewing(kCamLab));
    const TVector3 paper = truth.PaperXyz();
    std::mt19937 rng(5);
    std::vector<double> errors;
    for (int i = 0; i < 3000; ++i) {
      TCmyk x;
      for (double& v : x) v = double(rng()) / 4294967296.0;
      const TVector3 jab = printer.Jab(x);
      const TInkAmounts a = table.TableLookup(jab[0], jab[1], jab[2]);
      const TCmyk printed = {a[1] / 255.0, a[2] / 255.0, a[3] / 255.0, a[0] / 255.0};
      errors.push_back(DeltaE2000(PaperRelativeLab(truth.Xyz(x), paper),
                                  PaperRelativeLab(truth.Xyz(printed), paper)));
    }
    const TErrorStats s = SummariseErrors(errors);
    EXPECT_LE(s.Median, medianLimit);
    EXPECT_LE(s.P95, p95Limit);
  }

  std::string dir_;
};

TEST_F(ProfileMakerTest, ProfileHoldsEverySectionTheDriverReads) {
  const PrinterModel truth = testing_pm::SyntheticPrinter();
  const TMeasurementSet set = testing_pm::SyntheticSet(truth);
  const TProfileReport r = Make(set, "Synth.icc", 8);
  EXPECT_EQ(r.LutPath, dir_ + "Synth.LUT");
  EXPECT_EQ(FileSize(r.LutPath), 2197104);
  EXPECT_LT(r.Fit.Max, 0.02);
  EXPECT_DOUBLE_EQ(r.MaxInkPercent, 400.0);

  const TBigIniFile ini(r.IccPath);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } texts[] = {
      {"Search Info", "Profile_Catagory", "CLR"},
      {"Search Info", "PRN_Catagory", "VU2_130"},
      {"Search Info", "INK_Set", "CMYK"},
      {"Search Info", "Output_Catagory", "NORMAL"},
      {"Search Info", "Generic_Profile", "1"},
      {"Search Info", "MEDIA_Catagory", "Synthetic"},
      {"PrintedSettings", "XResolution", "720"},
      {"PrintedSettings", "UCR_MaxInk", "1020"},
      {"PrintedSettings", "Inkset", "0"},
      {"PrintedSettings", "UCR_X2", "1.0000"},
      {"PrintedSettings", "UCR_Y2", "0.0000"},
      {"Profile Info", "Profile_Desc", "Synthetic"},
      {"Profile Info", "Ink_Set", "CMYK"},
      {"Profile Info", "Media_Name", "synthetic.ti3"},
      {"Lookup Tables", "CIECAM97LUT", "Synth.LUT"},
      {"WhitePoint", "Yn", "1.000000"},
      {"GMA_0", "DESC", "Default"},
      {"GMA_1", "DESC", "Acurate"},
      {"GMA_2", "M#", "1"},
      {"GMA_3", "RI#", "3"},
      {"Profile Maker", "Source", "synthetic.ti3"},
  };
  for (const auto& t : texts)
    EXPECT_EQ(ini.ReadString(t.section, t.key, "<missing>"), t.value) << t.section << "/" << t.key;
  // Paper white and darkest patch on the paper's scale.
  const TVector3 paper = truth.PaperXyz();
  const TVector3 black = truth.Xyz({1, 1, 1, 1});
  EXPECT_NEAR(ini.ReadFloat("WhitePoint", "Xn", 0), paper[0] / paper[1], 1e-6);
  EXPECT_NEAR(ini.ReadFloat("WhitePoint", "Zn", 0), paper[2] / paper[1], 1e-6);
  EXPECT_NEAR(ini.ReadFloat("BlackPoint", "Yn", 0), black[1] / paper[1], 1e-6);
  // The GMA records as the driver reads them.
  for (int i = 0; i < 4; ++i) {
    TGmaRecord g = DefaultGmaRecord();
    ReadGmaRecord(g, "GMA_" + std::to_string(i), ini);
    EXPECT_EQ(g.RenderingIntent, i);
    EXPECT_EQ(g.Method, i == 2 ? 1 : 0);
  }
  // The black generation tables as the driver reads them.
  InkCurves curves;
  curves.LoadInkCurves(ini, 0.0);
  ASSERT_TRUE(curves.BlackGenerationLoaded());
  for (int t = 0; t < kBlackGenerationTableCount; ++t)
    EXPECT_EQ(curves.BlackGenerationTable(t), r.BlackGeneration.Tables[std::size_t(t)]) << t;
  EXPECT_EQ(curves.BlackGenerationTable(kKR_TO_L)[0],
            std::nearbyint(255.0 * truth.Xyz({0, 0, 0, 1})[1] / paper[1]));

  CheckAsTheDriverReadsIt(r, truth, 1.0, 3.0);
}

TEST_F(ProfileMakerTest, SameInputGivesTheSameBytesWhateverTheThreads) {
  const PrinterModel truth = testing_pm::SyntheticPrinter();
  const TMeasurementSet set = testing_pm::SyntheticSet(truth);
  fs::create_directory(dir_ + "a");
  fs::create_directory(dir_ + "b");
  const TProfileReport a = Make(set, "a/P.icc", 6);
  const TProfileReport b = Make(set, "b/P.icc", 15);
  EXPECT_EQ(ReadFileBytes(a.IccPath), ReadFileBytes(b.IccPath));
  EXPECT_TRUE(ReadFileBytes(a.LutPath) == ReadFileBytes(b.LutPath));
  // Making it again over the old files changes nothing either.
  const TProfileReport again = Make(set, "a/P.icc", 10);
  EXPECT_EQ(ReadFileBytes(again.IccPath), ReadFileBytes(b.IccPath));
}

TEST_F(ProfileMakerTest, UnusableMeasurementsWriteNothing) {
  const PrinterModel truth = testing_pm::SyntheticPrinter();
  TMeasurementSet set = testing_pm::SyntheticSet(truth);
  set.Patches.erase(set.Patches.begin());  // the paper
  EXPECT_THROW(Make(set, "X.icc", 2), ZInputError);
  EXPECT_FALSE(FileExists(dir_ + "X.icc"));
  EXPECT_FALSE(FileExists(dir_ + "X.LUT"));
}

// Data that cannot make a profile is refused with the reason before the long work, and no
// file is written (such data once gave "0 of 274625 nodes printable" and blank prints).
TEST_F(ProfileMakerTest, DegenerateMeasurementsAreRefusedWithTheReason) {
  const PrinterModel truth = testing_pm::SyntheticPrinter();
  const TMeasurementSet good = testing_pm::SyntheticSet(truth);
  const TVector3 paper = truth.PaperXyz();
  struct Case {
    const char* name;
    std::function<void(TMeasurementSet&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"16 patches of one colour",
       [](TMeasurementSet& s) {
         s.Patches.resize(16);
         for (TPatch& p : s.Patches) p.Xyz = s.Patches.front().Xyz;
       },
       "span only 0.0 L*"},
      {"lightness inverted",
       [&](TMeasurementSet& s) {
         for (TPatch& p : s.Patches)
           for (int i = 0; i < 3; ++i) p.Xyz[i] = paper[i] * 1.02 - p.Xyz[i];
       },
       "full cyan, is not darker than the paper"},
      {"too few patches", [](TMeasurementSet& s) { s.Patches.resize(12); },
       "only 12 patches, a profile needs 16"},
      {"a paper that measures black",
       [](TMeasurementSet& s) {
         s.Patches.front().Xyz = {0, 0, 0};
       },
       "the paper-white patch measures black"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMeasurementSet set = good;
    c.damage(set);
    try {
      Make(set, "X.icc", 2);
      ADD_FAILURE() << "accepted";
    } catch (const ZInputError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("cannot make a profile"));
    }
    EXPECT_FALSE(FileExists(dir_ + "X.icc"));
    EXPECT_FALSE(FileExists(dir_ + "X.LUT"));
  }
  EXPECT_NO_THROW(CheckMeasurementSet(good));
}

// Texts the profile cannot store are refused before the computation, and nothing is written
// (a description with a line break used to fail at the end, after the table was replaced).
TEST_F(ProfileMakerTest, TextsWithLineBreaksAreRefusedBeforeAnythingIsWritten) {
  const PrinterModel truth = testing_pm::SyntheticPrinter();
  TMeasurementSet set = testing_pm::SyntheticSet(truth);
  TMakeProfileOptions o;
  o.OutputPath = dir_ + "X.icc";
  o.SourceName = "synthetic.ti3";
  for (const char* desc : {"two\nlines", "carriage\rreturn"}) {
    SCOPED_TRACE(desc);
    o.Description = desc;
    try {
      MakeProfile(set, o);
      ADD_FAILURE() << "accepted";
    } catch (const ZInputError& e) {
      EXPECT_STREQ(e.what(), "the description holds a line break, which a profile cannot store");
    }
    EXPECT_FALSE(FileExists(dir_ + "X.icc"));
    EXPECT_FALSE(FileExists(dir_ + "X.LUT"));
  }
}

TEST_F(ProfileMakerTest, RealMeasurementsOfOffsetPrinting) {
  const std::string path = "/usr/share/color/icc/FOGRA39L.ti3";
  if (!FileExists(path))
    FAIL() << path << " is missing: the set-up installs the Debian package icc-profiles-free";
  const TMeasurementSet set = ReadCgatsFile(path);
  ASSERT_EQ(set.Patches.size(), 1617u);
  const TProfileReport r = Make(set, "FOGRA39L.icc", 0, 20000);
  RecordProperty("fit_median", std::to_string(r.Fit.Median));
  RecordProperty("roundtrip_median", std::to_string(r.RoundTripModel.Median));
  EXPECT_LE(r.Fit.Median, 0.5);
  EXPECT_LE(r.Fit.P95, 1.0);
  EXPECT_LE(r.RoundTripPatches.Median, 1.0);
  EXPECT_LE(r.RoundTripPatches.P95, 3.0);
  EXPECT_LE(r.RoundTripModel.Median, 1.0);
  EXPECT_LE(r.RoundTripModel.P95, 3.0);
  // Ink steps between neighbouring in-gamut nodes: a node step is 5.6 units of chroma or 1.6
  // of lightness, so steps of several percent are the printer's own gradient; kinks stay rare.
  // The largest steps are the printer's own gradient where an ink saturates (yellow beside
  // full magenta) and where the black must give way at the edge of the blues.
  EXPECT_LE(r.Smoothness.Step.Median, 12.0);
  EXPECT_LE(r.Smoothness.Step.P95, 20.0);
  EXPECT_LE(r.Smoothness.Step.Max, 30.0);  // 12 % of an ink
  EXPECT_LE(r.Smoothness.StepsAbove10Percent, r.Smoothness.Triples / 1000);
  EXPECT_LE(r.Smoothness.BendsAbove5Percent, r.Smoothness.Triples / 20);
  EXPECT_NEAR(r.PaperWhite[0], 84.48 / 87.62, 1e-4);
  EXPECT_GT(r.BlackJ, 5.0);
  EXPECT_LT(r.BlackJ, 20.0);
  const PrinterModel model = PrinterModel::Fit(set.Patches);
  CheckAsTheDriverReadsIt(r, model, 1.0, 3.0);
}

}  // namespace
}  // namespace zezivo
