// The soft proof, its window list and colour graph, driven headless as a person would: a real
// profile file with GMA sections, the real transform and preview, scripted answers to the
// message boxes.
#include "gmatools/upreviewgma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolorgraph.h"
#include "gmatools/uwindowholder.h"
#include "platform/ini/bigini.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Starts from the defaults and sets just the description and the intent, so two records made here
// differ in nothing but those two fields.
TGmaRecord Record(const std::string& desc, int intent) {
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign(desc);
  r.RenderingIntent = intent;
  return r;
}

// Googletest builds a new fixture object for each test, so the log of messages and dialogs, the
// beep count, the temporary folder and transform.CurrentGma do not carry over from one test to the
// next.
class SoftProofTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so transform and preview were constructed while
  // gb was still unfilled. The gamut and the printer limits are therefore set before
  // SetTestPicture gives the preview something to map.
  SoftProofTest() {
    conv.SetPrinterPoints(kDefaultPrintWhite, {0.01, 0.01, 0.01});
    gb.BuildRgbGamut(conv);
    gb.ResetGamut(gb.PrinterGamut, 35);
    gb.PrinterBlackJ = 15;
    transform.LcMapEnabled = true;  // as after a profile's GMA section is read
    preview.SetTestPicture();
  }

  // A profile holding the given records as GMA_<n> sections.
  std::string WriteProfile(const std::string& name,
                           const std::vector<std::pair<int, TGmaRecord>>& sections) {
    TBigIniFile ini(dir.file(name));
    // The number in the pair becomes the section suffix, so a profile can have gaps: {0, …} and
    // {2, …} write GMA_0 and GMA_2 and no GMA_1.
    for (const auto& [n, r] : sections) WriteGmaRecord(r, "GMA_" + std::to_string(n), ini);
    // The path is handed to other TBigIniFile objects, which read from disk, so the sections have
    // to be written out before the function returns.
    ini.UpdateFile();
    return dir.file(name);
  }

  std::unique_ptr<TFPREVIEWGMA> Open(const std::string& profile) {
    // The form works on the fixture's own transform and preview. That is why a test can read the
    // accepted record from transform.CurrentGma after the dialog ends.
    auto form = std::make_unique<TFPREVIEWGMA>(
        TSoftProofContext{transform, conv, preview, profile, dir.dir()});
    // Loading a record is a separate step from constructing the form. The test of the combo's
    // prompt builds its form by hand because this call would already have replaced the prompt.
    form->LoadRecord(transform.CurrentGma);
    return form;
  }

  // Sections 0 and 2 leave out 1 on purpose. In the combo the two records stand at items 1 and 2,
  // after the entry for the loaded record, so "Default Look" shows that an item's index is not its
  // section number.
  std::string TwoRecordProfile() {
    return WriteProfile("glossy.icc", {{0, Record("Default Look", 0)}, {2, Record("Vivid", 2)}});
  }

  // Keeps the order of Variants(), so comparing the result with a literal vector checks the order
  // of the variants as well as their names.
  std::vector<std::string> Captions(const TFWINDOWHOLDER& list) {
    std::vector<std::string> out;
    for (const TFGMAWINDOW* w : list.Variants()) out.push_back(w->Caption());
    return out;
  }

  // Members are constructed in the order of declaration, and several take earlier ones: ui comes
  // from session, conv from cam, transform from gb and conv, preview from transform and conv.
  // Moving one above what it uses would hand over an object whose lifetime has not begun. Forms
  // are locals of the tests, so they are destroyed before these members.
  THeadlessSession session;
  THeadlessRenderer& ui = session.Renderer();
  test::TempDir dir;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
};

// ---------------------------------------------------------------- plain rules

TEST(SoftProofTexts, IntentStatusNamesTheSixIntentsAndOnlyNumbersOthers) {
  // The prefix "Intent: n " is there even for a number without a name, which is why the last three
  // texts end in a space.
  const std::pair<int, const char*> cases[] = {
      {0, "Intent: 0 Default"}, {1, "Intent: 1 Accurate"}, {2, "Intent: 2 Saturation"},
      {3, "Intent: 3 Photo"},   {4, "Intent: 4 Pleasant"}, {5, "Intent: 5 Logo"},
      {6, "Intent: 6 "},        {-1, "Intent: -1 "},       {99, "Intent: 99 "}};
  for (const auto& [intent, text] : cases) {
    SCOPED_TRACE(intent);
    EXPECT_EQ(IntentStatusText(intent), text);
  }
}

TEST(SoftProofTexts, GammaLabelAtTheEndsAndBetween) {
  // From position 1 up the texts fit 25 + 1.5 × position with the fraction cut off: 1 gives 26.5
  // and shows 26, 50 gives 100, 99 gives 173.5 and shows 173. Position 0 breaks the rule: it shows
  // 100 % and not 25 %.
  const std::pair<int, const char*> cases[] = {{0, "100 %"},  {1, "26 %"},   {2, "28 %"},
                                               {50, "100 %"}, {99, "173 %"}, {100, "175 %"}};
  for (const auto& [pos, text] : cases) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(GammaLabel(pos), text);
  }
}

TEST(SoftProofTexts, VariantDescriptionDropsAnOldNumberAndKeepsFortyCharacters) {
  const std::string longDesc(45, 'x');
  // The description is cut at its first bracket, whatever stands inside it, so "Photo [x] [2]"
  // loses both groups. Then the new number is appended and the whole is limited to 40 characters:
  // 36 letters plus " [10]" make 41, so the closing bracket is lost, and 45 letters leave no room
  // for the number at all.
  const struct {
    std::string desc;
    int number;
    std::string want;
  } cases[] = {
      {"Vivid", 0, "Vivid [0]"},
      {"Vivid [0]", 1, "Vivid [1]"},
      {"Vivid [12] copy", 3, "Vivid [3]"},
      {"Photo [x] [2]", 5, "Photo [5]"},
      {"", 2, " [2]"},
      {longDesc, 7, std::string(40, 'x')},
      {std::string(36, 'y'), 10, std::string(36, 'y') + " [10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_EQ(VariantDescription(c.desc, c.number), c.want);
  }
}

TEST(SoftProofTexts, PickedColourStatusUsesTheDiaeresisAfterTheHue) {
  // 31.25 is exact in binary, so one decimal is a true tie, and the expected 31.2 rules out
  // rounding halves up. The mark after the hue is U+00A8, not the degree sign U+00B0, and the
  // comparison is exact.
  EXPECT_EQ(PickedColourStatusText(85, 0, 170, 287.456, "Violet", {31.25, 40.04, -55.55}),
            "RGB 85,0,170  Hue: 287.46\u00A8 (Violet)  L*a*b* 31.2,40.0,-55.5");
}

TEST(SoftProofTexts, NearestAnchorHasNoWrapAroundAndTheLowestIndexWinsTies) {
  TGmaRecord r = DefaultGmaRecord();
  // Hues that binary fractions hold exactly, so that a tie is a tie: 0.25, 0.75 … 5.75.
  for (int i = 0; i < kGmaAnchorCount; ++i) r.Anchors[i].hue = 0.25 + 0.5 * i;
  // Hues are in radians, and the distance is the plain difference of the two numbers. 0.0 lies
  // below the first anchor and still belongs to it.
  const std::pair<double, int> cases[] = {
      {0.25, 0},
      {0.0, 0},
      {0.5, 0} /* as near to both: the lower index */,
      {0.51, 1},
      {3.0, 5} /* 2.75 and 3.25 */,
      {3.01, 6},
      {6.2, 11} /* 0.45 from 5.75; across 2π it would be 0.33 from 0.25 */};
  for (const auto& [hue, want] : cases) {
    SCOPED_TRACE(hue);
    EXPECT_EQ(NearestAnchor(r, hue), want);
  }
}

TEST(SoftProofTexts, MosaicRunsUpTheSourceBoundaryFromBlackToWhite) {
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  gb.BuildRgbGamut(conv);
  // The count is per side, so these give 4, 16 and 225 patches.
  for (int n : {2, 4, 15}) {
    SCOPED_TRACE(n);
    const std::vector<TVector3> patches = MosaicColours(gb, 1.0, n);
    // Has to stop the test on failure, because the loops below compare neighbouring patches and
    // would say nothing useful about a list of the wrong length.
    ASSERT_EQ(patches.size(), static_cast<std::size_t>(n * n));
    // Component 0 is the lightness. It must rise strictly, so two equal neighbours fail as well.
    for (std::size_t k = 1; k < patches.size(); ++k) EXPECT_GT(patches[k][0], patches[k - 1][0]);
    // Every patch lies on the boundary in its own direction.
    for (std::size_t k = 0; k < patches.size(); ++k) {
      // The half circle from -90 to +90 degrees is split into n × n equal bands, and patch k sits
      // in the middle of its band. For n = 2 the bands are 45 degrees wide and the patches lie at
      // -67.5, -22.5, 22.5 and 67.5. The middles keep clear of the two poles, where a direction
      // has no hue.
      const double e = (k + 0.5) * std::numbers::pi / (n * n) - std::numbers::pi / 2;
      // Converting the patch back to a sphere lets direction and distance be checked apart: the
      // elevation against the band's middle, the radius against the boundary in that direction.
      const TSphere s = JabToSphere(patches[k][0], patches[k][1], patches[k][2]);
      EXPECT_NEAR(s.elevation, e, 1e-9);
      EXPECT_NEAR(s.radius, gb.BoundaryRadiusAt(gb.SourceGamut(), 1.0, e, 300, 0), 1e-9);
    }
  }
}

TEST(SoftProofTexts, AnchorCurvePassesThroughTheAnchorsAndAcrossTheEnds) {
  TGmaRecord r = DefaultGmaRecord();
  const double deg = std::numbers::pi / 180.0;
  for (int i = 0; i < kGmaAnchorCount; ++i) {
    // The record holds hues in radians while AnchorCurveAt is asked in degrees, so the anchors are
    // converted here.
    r.Anchors[i].hue = (15 + 30 * i) * deg;  // 15 .. 345
    // The values rise by 0.1 per anchor, from 0.0 to 1.1, so a result tells which anchors it was
    // made from.
    r.Anchors[i].HueParams[kHueShift] = i / 10.0;
  }
  EXPECT_NEAR(AnchorCurveAt(r, kHueShift, 15), 0.0, 1e-9);
  EXPECT_NEAR(AnchorCurveAt(r, kHueShift, 45), 0.1, 1e-9);
  // 30 lies midway between the anchors at 15 and 45, so the value is the mean of 0.0 and 0.1.
  EXPECT_NEAR(AnchorCurveAt(r, kHueShift, 30), 0.05, 1e-9);
  // Between 345 (1.1) and 375 = 15 (0.0): 0 and 360 are both halfway.
  EXPECT_NEAR(AnchorCurveAt(r, kHueShift, 0), 0.55, 1e-9);
  // (1.1 + 0.0) / 2 = 0.55. Both ends of the scale must give it, or the curve would have a step
  // where the circle closes.
  EXPECT_NEAR(AnchorCurveAt(r, kHueShift, 360), 0.55, 1e-9);
}

// ---------------------------------------------------------------- the profile's records

TEST_F(SoftProofTest, TwoRecordProfileListsBothAndEnablesTheirQuickButtons) {
  auto form = Open(TwoRecordProfile());
  // Item 0 stands for the record loaded by Open, which has the default description. The profile's
  // records follow in the order of their sections.
  EXPECT_EQ(form->COMBOGMA->Items(),
            (std::vector<std::string>{"UNTITLED", "Default Look", "Vivid"}));
  // A quick button is enabled when the profile has a record for it. This profile offers the
  // intents 0 and 2, so the buttons for 1 and 3 stay grey.
  EXPECT_TRUE(form->sbDefault->Enabled());
  EXPECT_FALSE(form->sbAccurate->Enabled());
  EXPECT_TRUE(form->sbSaturation->Enabled());
  EXPECT_FALSE(form->sbPhoto->Enabled());
  // The form was given a full path, and the panel shows the file name without its folder.
  EXPECT_EQ(form->StatusBar1->PanelText(1), "Profile: glossy.icc");

  ASSERT_TRUE(form->COMBOGMA->UserSelect(2));
  EXPECT_EQ(form->Current().Desc.str(), "Vivid");
  EXPECT_EQ(form->StatusBar1->PanelText(0), "Intent: 2 Saturation");
  EXPECT_EQ(form->labelgmadesc->Caption(), "Vivid");

  // The quick button and the combo are two ways to the same choice, so the click must also move
  // the combo to item 1.
  ASSERT_TRUE(form->sbDefault->UserClick());
  EXPECT_EQ(form->Current().Desc.str(), "Default Look");
  EXPECT_EQ(form->COMBOGMA->ItemIndex(), 1);
  ASSERT_TRUE(form->sbSaturation->UserClick());
  EXPECT_EQ(form->Current().RenderingIntent, 2);
  // UserClick acts as a person's click and reports false on a disabled button.
  EXPECT_FALSE(form->sbPhoto->UserClick());
}

TEST_F(SoftProofTest, ComboFirstItemIsThePromptUntilARecordIsLoaded) {
  // Built without Open, which would load a record and turn item 0 into "UNTITLED".
  TSoftProofContext ctx{transform, conv, preview, TwoRecordProfile(), dir.dir()};
  TFPREVIEWGMA form(ctx);
  EXPECT_EQ(form.COMBOGMA->Items()[0], "Select Print Mode...");
  EXPECT_TRUE(form.COMBOGMA->OwnerDraw());
  // Item 2 is drawn with the icon of its intent.
  EXPECT_EQ(form.COMBOGMA->ItemImageIndex(2), 2);
}

TEST_F(SoftProofTest, MakeDefaultWritesTheCurrentRecordAsTheProfilesFirstSection) {
  const std::string profile = TwoRecordProfile();
  auto form = Open(profile);
  ASSERT_TRUE(form->COMBOGMA->UserSelect(2));
  // The reply has to be scripted before the click, because the message box is answered while Click
  // is still running.
  ui.AnswerMessage(mrNo);
  form->btnMakeDefault->Click();
  TGmaRecord read = DefaultGmaRecord();
  // A new TBigIniFile reads the profile from disk, so this shows that "No" left the file as it
  // was, not merely the form's own state.
  ReadGmaRecord(read, "GMA_0", TBigIniFile(profile));
  EXPECT_EQ(read.Desc.str(), "Default Look");

  ui.AnswerMessage(mrYes);
  form->btnMakeDefault->Click();
  // The question breaks its line with a bare \r, and the text is compared as it was passed to the
  // message box.
  ASSERT_EQ(ui.Messages().back().Request.Text,
            "Do you want to replace the profile\rdefault GMA with the current one?");
  ReadGmaRecord(read, "GMA_0", TBigIniFile(profile));
  EXPECT_EQ(read.Desc.str(), "Vivid");
  // The whole record moves, not just its name: GMA_0 now carries intent 2, although it held intent
  // 0 before.
  EXPECT_EQ(read.RenderingIntent, 2);
}

// ---------------------------------------------------------------- sliders and nudges

TEST_F(SoftProofTest, GammaSliderLabelAndARecordWithGammaZero) {
  auto form = Open("");
  // The slider is moved as a person would move it, so its page is opened first.
  form->btnImage->Click();
  TTrackBar* gamma = form->sGamma.Bar;
  const std::pair<int, const char*> cases[] = {{0, "100 %"}, {1, "26 %"}, {100, "175 %"}};
  for (const auto& [pos, text] : cases) {
    SCOPED_TRACE(pos);
    ASSERT_TRUE(gamma->UserSlide(pos));
    EXPECT_EQ(form->sGamma.Value->Caption(), text);
    // The record keeps position / 100, not the percentage of the label: position 1 stores 0.01
    // while the label reads 26 %.
    EXPECT_DOUBLE_EQ(form->Current().Gamma, pos / 100.0);
  }
  TGmaRecord r = DefaultGmaRecord();
  // Gamma 0 and position 50 both read as 100 %, so a record with 0 is shown in the middle of the
  // slider.
  r.Gamma = 0;
  form->LoadRecord(r);
  EXPECT_EQ(gamma->Position(), 50);
  // Loading must not write the slider's position back, or the 0 would turn into 0.5 without the
  // user touching anything.
  EXPECT_EQ(form->Current().Gamma, 0.0);
}

TEST_F(SoftProofTest, NudgesMoveBySteppingAmountAndBeepAtTheEnds) {
  auto form = Open("");
  form->btnImage->Click();
  // tbNudge sets how far one press of a nudge button moves a slider, here 4 positions.
  form->tbNudge->UserSlide(4);
  EXPECT_EQ(form->labelNudge->Caption(), "4 %");
  TButton* less = form->Find<TButton>("btnLessContrast");
  TButton* more = form->Find<TButton>("btnMoreContrast");
  ASSERT_TRUE(less && more);

  // 2 - 4 would be -2, so the slider stops at 0 and the press beeps. The record follows the
  // limited position.
  form->sContrast.Bar->UserSlide(2);
  less->Click();
  EXPECT_EQ(form->sContrast.Bar->Position(), 0);
  EXPECT_EQ(form->Current().Contrast, 0.0);
  EXPECT_EQ(ui.BeepCount(), 1);

  form->sContrast.Bar->UserSlide(50);
  more->Click();
  EXPECT_EQ(form->sContrast.Bar->Position(), 54);
  EXPECT_DOUBLE_EQ(form->Current().Contrast, 0.54);
  // BeepCount runs on through the test. Still 1 means that the move from 50 to 54, well inside the
  // range, made no sound.
  EXPECT_EQ(ui.BeepCount(), 1);
  EXPECT_EQ(form->sContrast.Value->Caption(), "54 %");

  form->tbNudge->UserSlide(10);
  // 95 + 10 passes the upper end, so the position is limited to 100 and the second beep sounds.
  form->sGamma.Bar->UserSlide(95);
  form->Find<TButton>("btnMoreGamma")->Click();
  EXPECT_EQ(form->sGamma.Bar->Position(), 100);
  EXPECT_EQ(ui.BeepCount(), 2);
}

TEST_F(SoftProofTest, ResetToDefaultRestoresTheLoadedCopy) {
  auto form = Open("");
  TGmaRecord r = DefaultGmaRecord();
  // The value is loaded through the record, so the reset has to bring back 31 from the loaded
  // copy. Moving the slider to 80 changes the current record and must leave that copy alone.
  r.Saturation = 0.31;
  form->LoadRecord(r);
  form->btnImage->Click();
  form->sSaturation.Bar->UserSlide(80);
  EXPECT_DOUBLE_EQ(form->Current().Saturation, 0.8);
  form->sSaturation.Reset->Click();
  EXPECT_EQ(form->sSaturation.Bar->Position(), 31);
  EXPECT_DOUBLE_EQ(form->Current().Saturation, 0.31);
}

TEST_F(SoftProofTest, ReleasingASliderRemapsThePreview) {
  auto form = Open("");
  form->btnImage->Click();
  // Kept as a value of its own, because the form goes on changing its picture and the later
  // comparisons need the old pixels.
  const TBitmap before = form->PreviewPicture();
  ASSERT_FALSE(before.Empty());
  // The second argument leaves the slider held down, so the position changes without the release
  // that triggers the mapping.
  form->sSaturation.Bar->UserSlide(100, false);
  EXPECT_EQ(form->PreviewPicture(), before);  // still dragging
  form->sSaturation.Bar->UserRelease();
  EXPECT_FALSE(form->PreviewPicture() == before);
}

TEST_F(SoftProofTest, HueSliderWritesTheSelectedAnchorAndShowsItsScale) {
  auto form = Open("");
  form->btnColorTune->Click();
  form->PickColour(ColorFromRGB(0, 0, 255));
  // Tuning applies to the anchor nearest the picked hue, so the index is kept to look up the same
  // anchor in the record afterwards.
  const int a = form->SelectedAnchor();
  ASSERT_TRUE(form->tbHue->UserSlide(30));
  EXPECT_DOUBLE_EQ(form->Current().Anchors[a].HueParams[kHueShift], 0.3);
  EXPECT_EQ(form->labelHueValue->Caption(), "0.30");
  EXPECT_EQ(form->P6->Hint(), "15 Deg.");
  // The plus button moves by 5: 30 becomes 35. Near the end it is limited, so 98 + 5 gives 100.
  form->btnHuePlus->Click();
  EXPECT_EQ(form->tbHue->Position(), 35);
  form->tbHue->UserSlide(98);
  form->btnHuePlus->Click();
  EXPECT_EQ(form->tbHue->Position(), 100);
  // This slider goes below zero as well. Its value is stored in the same anchor's entry under
  // kPolarBlend, again divided by 100.
  form->tbDarkness->UserSlide(-40);
  EXPECT_DOUBLE_EQ(form->Current().Anchors[a].HueParams[kPolarBlend], -0.4);
  // One reset clears both values of the selected anchor, not just the one tbHue shows.
  form->btnResetHue->Click();
  EXPECT_EQ(form->tbHue->Position(), 0);
  EXPECT_EQ(form->Current().Anchors[a].HueParams[kHueShift], 0.0);
  EXPECT_EQ(form->Current().Anchors[a].HueParams[kPolarBlend], 0.0);
}

// ---------------------------------------------------------------- picking

TEST_F(SoftProofTest, ClickOnThePreviewPicksThePatchesColour) {
  auto form = Open("");
  // The picture does not have to start at the control's corner, so click positions are offset by
  // this rectangle.
  const TRect r = form->PreviewRect();
  // Patch (i, j, k) = (2, 1, 3): x 40..59, y 80 + 60 .. 99 + 60.
  ASSERT_TRUE(form->p->UserMouseClick(mbLeft, 0, r.Left + 50, r.Top + 150));
  // A step of the patch index is worth 85, since 255 / 3 = 85: the indices 2, 1 and 3 give 170, 85
  // and 255.
  EXPECT_EQ(form->PickedColour(), ColorFromRGB(170, 85, 255));
  const std::string status = form->StatusBar1->PanelText(2);
  // rfind with position 0 can match only at the start, so this is a test for a prefix.
  EXPECT_EQ(status.rfind("RGB 170,85,255  Hue: ", 0), 0u) << status;
  EXPECT_NE(status.find("\u00A8 (" + form->Label9->Caption() + ")  L*a*b* "), std::string::npos);
  EXPECT_EQ(form->shapehue->Hint(), "\rCurrent Hue: " + form->Label9->Caption());
  // One pixel left of the picture belongs to no patch, so the pick is refused.
  EXPECT_FALSE(form->PickAt(r.Left - 1, r.Top));
  EXPECT_EQ(form->p->Cursor(), crHandPoint);
}

TEST_F(SoftProofTest, PickingSelectsTheAnchorNearestInHue) {
  auto form = Open("");
  const std::pair<TColor, const char*> cases[] = {{ColorFromRGB(255, 0, 0), "red"},
                                                  {ColorFromRGB(0, 200, 0), "green"},
                                                  {ColorFromRGB(0, 0, 255), "blue"}};
  for (const auto& [colour, what] : cases) {
    SCOPED_TRACE(what);
    form->PickColour(colour);
    // Takes the route from monitor RGB through Jab to a hue again, outside the form, so the form's
    // anchor and angle are compared with an independent result.
    const TVector3 jab = conv.MonitorRgbToJab(
        {double(RedOf(colour)), double(GreenOf(colour)), double(BlueOf(colour))});
    const double hue = HueOf(jab[1], jab[2]);
    EXPECT_EQ(form->SelectedAnchor(), NearestAnchor(form->Current(), hue));
    // The angle is cut to whole degrees, not rounded: 287.9 would show as 287.
    EXPECT_EQ(form->SelectedHue(), static_cast<int>(hue * 180 / std::numbers::pi) % 360);
    EXPECT_EQ(form->labelHueAngle->Caption(),
              "Hue Angle: " + std::to_string(form->SelectedHue()) + " Deg.");
  }
  // A click on the anchor strip picks the anchor's own colour.
  form->btnColorTune->Click();
  // The strip is divided into 12 equal cells, so anchor 7 begins at 7/12 of the width. Two pixels
  // more put the point inside that cell whichever way the division rounds.
  form->P3->UserMouseClick(mbLeft, 0, form->P3->Width() * 7 / 12 + 2, 4);
  EXPECT_EQ(form->PickedColour(), form->Current().Anchors[7].colour);
  form->P3->MouseMove(0, form->P3->Width() * 7 / 12 + 2, 4);
  EXPECT_EQ(form->P3->Hint().rfind("Hue: " + form->Current().Anchors[7].name.str() + " (", 0), 0u);
}

TEST_F(SoftProofTest, MosaicShowsTheBoundaryAtThePickedHueAndPicksFromIt) {
  auto form = Open("");
  form->btnColorTune->Click();
  form->PickColour(ColorFromRGB(0, 0, 255));
  const int hue = form->SelectedHue();
  // Three per side make nine patches, with index 0 at the bottom left and 8 at the top right.
  form->spinPatches->SetValue(3);
  // The test reads pixels from the controls' surfaces, so both must be painted with the new hue
  // and patch count first.
  form->P1->Repaint();
  form->p2->Repaint();
  const std::vector<TVector3> patches = MosaicColours(gb, hue * std::numbers::pi / 180, 3);
  // The top-right patch of P1 is the last (lightest) patch through the printer simulation.
  const TVector3 shown = conv.PrinterSimulation(patches[8]);
  const TColor topRight = form->P1->Surface().Pixel(form->P1->Width() - 2, 1);
  // Pixel channels are whole numbers, so rounding alone can shift a value by up to 0.5. The extra
  // 0.01 covers floating-point error.
  EXPECT_NEAR(RedOf(topRight), shown[0], 0.51);
  EXPECT_NEAR(GreenOf(topRight), shown[1], 0.51);
  EXPECT_NEAR(BlueOf(topRight), shown[2], 0.51);
  // The mapped mosaic differs where the printer cannot reach.
  EXPECT_NE(form->p2->Surface().Pixel(form->p2->Width() / 2, form->p2->Height() / 2),
            form->P1->Surface().Pixel(form->P1->Width() / 2, form->P1->Height() / 2));
  // A click on the bottom-left patch picks the darkest boundary colour of that hue.
  ASSERT_TRUE(form->P1->UserMouseClick(mbLeft, 0, 2, form->P1->Height() - 2));
  // The pick is compared with the boundary colour converted for the monitor, not with the printer
  // simulation that P1 displays.
  const TVector3 rgb = conv.JabToMonitorRgb(patches[0]);
  EXPECT_NEAR(RedOf(form->PickedColour()), rgb[0], 0.51);
  EXPECT_NEAR(BlueOf(form->PickedColour()), rgb[2], 0.51);
}

// ---------------------------------------------------------------- pages

TEST_F(SoftProofTest, PageButtonsOpenAndHideTheTuningPages) {
  auto form = Open("");
  EXPECT_EQ(form->Width(), kProofCollapsedWidth);
  form->btnImage->Click();
  EXPECT_EQ(form->Width(), kProofOpenWidth);
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabImage);
  form->btnOptions->Click();
  EXPECT_EQ(form->PageControl1->ActivePage(), form->TabOptions);
  form->btnHide->Click();
  EXPECT_EQ(form->Width(), kProofCollapsedWidth);

  // Opens a page again, so that loading a record without a mapping method has something to close.
  form->btnColorTune->Click();
  TGmaRecord none = DefaultGmaRecord();
  // Without a method there is nothing to tune: the page buttons are disabled and the window
  // shrinks, though the user did not press Hide.
  none.Method = kGmaMethodNone;
  form->LoadRecord(none);
  EXPECT_FALSE(form->btnColorTune->Enabled());
  EXPECT_FALSE(form->btnImage->Enabled());
  EXPECT_EQ(form->Width(), kProofCollapsedWidth);
  form->LoadRecord(DefaultGmaRecord());
  EXPECT_TRUE(form->btnColorTune->Enabled());
}

TEST_F(SoftProofTest, OtherWindowsWaitForTheirHooks) {
  auto form = Open("");
  for (TButton* b : {form->btnAdvanced, form->btnSamples, form->btnUcr, form->btnCalibration}) {
    SCOPED_TRACE(b->Caption());
    EXPECT_FALSE(b->Enabled());
    EXPECT_EQ(b->Hint(), kNotAvailableHint);
  }
  int advanced = 0, ucr = 0;
  form->OnAdvanced = [&] { ++advanced; };
  form->OnUcrGcr = [&] { ++ucr; };
  // Assigning a hook does not by itself tell the form, so RefreshHooks has to follow before the
  // buttons reflect it.
  form->RefreshHooks();
  form->btnOptions->Click();
  EXPECT_TRUE(form->btnAdvanced->UserClick());
  EXPECT_TRUE(form->btnUcr->UserClick());
  // Hooks count one by one: two are set by now, and the buttons of the other two still refuse the
  // click.
  EXPECT_FALSE(form->btnSamples->UserClick());
  EXPECT_FALSE(form->btnCalibration->UserClick());
  EXPECT_EQ(advanced, 1);
  EXPECT_EQ(ucr, 1);
  // The list's "Print Samples" is the soft proof's "Samples".
  TFWINDOWHOLDER& list = form->WindowList();
  EXPECT_FALSE(list.mnuPrintSamples->Enabled());
  int samples = 0;
  form->OnSamples = [&] { ++samples; };
  form->RefreshHooks();
  EXPECT_TRUE(list.mnuPrintSamples->Enabled());
  list.mnuPrintSamples->Click();
  EXPECT_EQ(samples, 1);
}

TEST_F(SoftProofTest, AcceptEndsWithOkAndTheTunedRecord) {
  auto form = Open("");
  // ShowModal does not return until the dialog is closed, so the steps are registered beforehand
  // under the form's name and run while it is open.
  ui.ScriptModal("FPREVIEWGMA", [](TForm& f) {
    auto& proof = static_cast<TFPREVIEWGMA&>(f);
    proof.btnImage->UserClick();
    proof.sBrightness.Bar->UserSlide(70);
    proof.btnAccept->UserClick();
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  // Accepting hands the tuned record back through the transform, where 70 arrives as 0.7.
  EXPECT_DOUBLE_EQ(transform.CurrentGma.Brightness, 0.7);
}

// ---------------------------------------------------------------- variants

TEST_F(SoftProofTest, ThreeAddsNumberTheVariantsFromTheListsCount) {
  auto form = Open("");
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign("Vivid");
  form->LoadRecord(r);
  form->btnImage->Click();
  for (int i = 0; i < 3; ++i) {
    // The number is the list's count before the add: 0, 1, 2. The add also renames the current
    // record, so the second one starts from "Vivid [0]" and must replace the old number instead of
    // adding to it.
    ASSERT_TRUE(form->btnAdd->UserClick()) << i;
    EXPECT_FALSE(form->btnAdd->Enabled());
    // The slide comes after the add, so it shapes the next variant: the 40 of the first round ends
    // up in variant 1, and the 42 of the last round stays in the current record alone.
    form->sContrast.Bar->UserSlide(40 + i);  // a change enables Add again
  }
  TFWINDOWHOLDER& list = form->WindowList();
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Vivid [0]", "Vivid [1]", "Vivid [2]"}));
  EXPECT_EQ(list.Variants()[1]->Record().Desc.str(), "Vivid [1]");
  EXPECT_EQ(list.StatusBar1->SimpleText(), "Items: 3");
  EXPECT_EQ(form->Current().Desc.str(), "Vivid [2]");
  // Each variant keeps the record it was added with.
  EXPECT_DOUBLE_EQ(list.Variants()[1]->Record().Contrast, 0.40);
}

TEST_F(SoftProofTest, VariantPictureLoadsItsRecordButTheOriginalDoesNot) {
  auto form = Open("");
  TGmaRecord r = DefaultGmaRecord();
  r.Desc.assign("Soft");
  r.Saturation = 0.2;
  form->LoadRecord(r);
  form->btnImage->Click();
  form->btnAdd->Click();
  form->btnOriginal->Click();
  TFWINDOWHOLDER& list = form->WindowList();
  ASSERT_EQ(list.Count(), 2);
  TFGMAWINDOW* original = list.Variants()[1];
  EXPECT_EQ(original->Caption(), "Original");
  EXPECT_TRUE(original->IsOriginal());
  EXPECT_FALSE(original->btnEdit->Enabled());
  // The original shows the picture unmapped, the variant mapped.
  EXPECT_FALSE(original->Thumbnail() == list.Variants()[0]->Thumbnail());

  // Moves the current record away from both variants, so a click that loads something can be told
  // from one that does not.
  form->sSaturation.Bar->UserSlide(90);
  original->Picture->Click();
  EXPECT_DOUBLE_EQ(form->Current().Saturation, 0.9);

  // Clicking the variant brings back its 0.2. The current record then equals a variant already in
  // the list, so Add is disabled again.
  list.Variants()[0]->Picture->Click();
  EXPECT_DOUBLE_EQ(form->Current().Saturation, 0.2);
  EXPECT_EQ(list.StatusBar1->SimpleText(), "Soft [0]");
  EXPECT_FALSE(form->btnAdd->Enabled());

  TFGMAWINDOW* v = list.Variants()[0];
  const int small = v->Picture->Picture().Width();
  // A variant starts with a picture half as wide as the preview, and its size button switches to
  // the full size.
  EXPECT_EQ(small, preview.Width() / 2);
  v->btnSize->Click();
  EXPECT_EQ(v->Picture->Picture().Width(), preview.Width());
  EXPECT_EQ(v->Picture->Picture().Height(), preview.Height());
}

TEST_F(SoftProofTest, AddAllMakesOneVariantPerProfileRecordAfterAskingToClear) {
  auto form = Open(TwoRecordProfile());
  // The list is still empty, so this first run asks nothing and no answer is scripted for it.
  form->btnAddAll->Click();
  TFWINDOWHOLDER& list = form->WindowList();
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Default Look [0]", "Vivid [1]"}));
  EXPECT_EQ(list.Variants()[1]->Record().RenderingIntent, 2);

  // "Yes" empties the list before adding, so the numbers start at 0 again and the captions come
  // out the same as before.
  ui.AnswerMessage(mrYes);
  list.mnuAddAll->Click();
  EXPECT_EQ(ui.Messages().back().Request.Text, "Clear current Windows first?");
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"Default Look [0]", "Vivid [1]"}));
  // "No" keeps the two variants and adds two more, which makes 4.
  ui.AnswerMessage(mrNo);
  form->btnAddAll->Click();
  EXPECT_EQ(list.Count(), 4);
}

TEST_F(SoftProofTest, SavedListSkipsInvisibleVariantsWithoutAGap) {
  auto form = Open(TwoRecordProfile());
  for (const char* d : {"One", "Two", "Three"}) {
    TGmaRecord r = DefaultGmaRecord();
    r.Desc.assign(d);
    form->LoadRecord(r);
    // Add works here without touching a slider, because loading a different record enables it as
    // well.
    form->btnAdd->Click();
  }
  form->WindowList().Variants()[1]->SetVisible(false);
  EXPECT_EQ(form->VisibleVariantRecords().size(), 2u);
  const std::string path = dir.file("list.gmw");
  // The file starts with a leftover GMW_2, so the test can tell whether saving clears old
  // sections. The temporary stream closes at the end of the statement, before SaveVariants opens
  // the path.
  std::ofstream(path) << "[GMW_2]\r\nDESC=stale\r\n";
  form->SaveVariants(path);
  const TBigIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("GMA WINDOWS", "COUNT", -1), 2);
  EXPECT_EQ(ini.ReadString("GMA WINDOWS", "PROFILENAME", ""), "glossy.icc");
  EXPECT_EQ(ini.ReadString("GMW_0", "DESC", ""), "One [0]");
  // Sections are numbered anew without the hidden variant, while descriptions stay as they are:
  // section 1 holds "Three [2]".
  EXPECT_EQ(ini.ReadString("GMW_1", "DESC", ""), "Three [2]");
  EXPECT_FALSE(ini.SectionExists("GMW_2"));

  // Read back into a list: the two in order, tiled.
  ASSERT_TRUE(form->OpenVariants(path));
  // Opening replaces the list, hidden variant included; otherwise the old entries would still
  // stand in front.
  EXPECT_EQ(Captions(form->WindowList()), (std::vector<std::string>{"One [0]", "Three [2]"}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SoftProofTest, TheOriginalStaysTheOriginalThroughAFile) {
  auto form = Open(TwoRecordProfile());
  form->btnOriginal->Click();
  const std::string path = dir.file("original.gmw");
  form->SaveVariants(path);
  // The original is told from the other variants in the file by -1 under "M#". Reading that value
  // back restores its caption and the disabled Edit button.
  EXPECT_EQ(TBigIniFile(path).ReadString("GMW_0", "M#", ""), "-1");
  ASSERT_TRUE(form->OpenVariants(path));
  // at() throws on an empty list, which fails the test instead of reading past the end.
  TFGMAWINDOW* v = form->WindowList().Variants().at(0);
  EXPECT_TRUE(v->IsOriginal());
  EXPECT_FALSE(v->btnEdit->Enabled());
  EXPECT_EQ(v->Caption(), "Original");
}

TEST_F(SoftProofTest, ListOfAnotherProfileLoadsAfterItsMessage) {
  const std::string path = dir.file("other.gmw");
  {
    // The block ends the writer's life before the form opens the same path.
    TBigIniFile ini(path);
    ini.WriteString("GMA WINDOWS", "PROFILENAME", "matte.icc");
    ini.WriteInteger("GMA WINDOWS", "COUNT", 2);
    WriteGmaRecord(Record("A", 0), "GMW_0", ini);
    WriteGmaRecord(Record("B", 3), "GMW_1", ini);
    ini.UpdateFile();
  }
  auto form = Open(TwoRecordProfile());
  // Kept to show that opening a list fills the list alone and leaves the record being tuned as it
  // was.
  const TGmaRecord before = form->Current();
  ASSERT_TRUE(form->OpenVariants(path));
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].Request.Text,
            "These GMA Windows where created for a different profile!\r\rmatte.icc\rglossy.icc");
  // Opening takes the descriptions as stored. It is adding a variant that appends a number.
  EXPECT_EQ(Captions(form->WindowList()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(form->Current().Desc.str(), before.Desc.str());
  // The same name in other letters is the same profile.
  TBigIniFile ini(path);
  ini.WriteString("GMA WINDOWS", "PROFILENAME", "GLOSSY.ICC");
  ini.UpdateFile();
  ASSERT_TRUE(form->OpenVariants(path));
  // The count is still the 1 from the first load, so the second load showed no message.
  EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(SoftProofTest, FilesWithoutRecordsAreRefusedWithTheirWarning) {
  auto form = Open(TwoRecordProfile());
  // One variant is in the list beforehand, so the count of 1 checked below shows that a refused
  // file neither clears the list nor adds to it.
  form->btnAdd->Click();
  // A count of zero, a negative count and a missing section are treated alike. The last case does
  // contain a GMW_0 section, but COUNT says 0, and the count decides.
  const struct {
    const char* text;
    bool gma;
    const char* message;
  } cases[] = {
      {"[GMA WINDOWS]\r\nPROFILENAME=glossy.icc\r\nCOUNT=0\r\n", false,
       "This file does not contain any GMA Windows"},
      {"[GMA WINDOWS]\r\nCOUNT=-3\r\n", false, "This file does not contain any GMA Windows"},
      {"[Other]\r\nA=1\r\n", false, "This file does not contain any GMA Windows"},
      {"[GMA WINDOWS]\r\nCOUNT=0\r\n[GMW_0]\r\nDESC=X\r\n", true,
       "This file does not contain any GMA Data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The first three cases share one file name, so the file is truncated before it is written
    // again.
    const std::string path = dir.file(c.gma ? "empty.gma" : "empty.gmw");
    std::ofstream(path, std::ios::trunc) << c.text;
    const std::size_t shown = ui.Messages().size();
    EXPECT_FALSE(c.gma ? form->OpenGma(path) : form->OpenVariants(path));
    ASSERT_EQ(ui.Messages().size(), shown + 1);
    EXPECT_EQ(ui.Messages().back().Request.Text, c.message);
    EXPECT_EQ(ui.Messages().back().Request.Type, mtWarning);
    EXPECT_EQ(form->WindowList().Count(), 1);
  }
}

TEST_F(SoftProofTest, GmaFileRoundTripNamesTheRecordAfterTheFile) {
  auto form = Open(TwoRecordProfile());
  form->btnImage->Click();
  ASSERT_TRUE(form->sClipping.Bar->UserSlide(63));
  const std::string path = dir.file("punchy.gma");
  // Saving renames the current record to the file's name, extension included, and the same name
  // goes into the file.
  form->SaveGma(path);
  EXPECT_EQ(form->Current().Desc.str(), "punchy.gma");
  const TBigIniFile ini(path);
  // A .gma file has the same layout as a list of windows, with exactly one record in it.
  EXPECT_EQ(ini.ReadInteger("GMA WINDOWS", "COUNT", 0), 1);
  EXPECT_EQ(ini.ReadString("GMW_0", "DESC", ""), "punchy.gma");

  // Loads the defaults first, so the 0.63 can come only from the file.
  form->LoadRecord(DefaultGmaRecord());
  ASSERT_TRUE(form->OpenGma(path));
  EXPECT_DOUBLE_EQ(form->Current().Clipping, 0.63);
  EXPECT_EQ(form->sClipping.Bar->Position(), 63);
  EXPECT_TRUE(ui.Messages().empty());

  // Through the buttons: the dialogs start in the window folder; a cancel does nothing.
  ui.AnswerFileDialog(std::nullopt);
  form->btnSaveGmaClick(nullptr);
  ASSERT_EQ(ui.FileDialogs().size(), 1u);
  EXPECT_EQ(ui.FileDialogs()[0].Request.Title, "Save GMA Settings");
  EXPECT_EQ(ui.FileDialogs()[0].Request.InitialDir, dir.dir());
  ui.AnswerFileDialog(path);
  form->btnOpenGmaClick(nullptr);
  EXPECT_EQ(ui.FileDialogs()[1].Request.Title, "Open GMA Settings");
  EXPECT_EQ(ui.FileDialogs()[1].Request.Filter, "GMA Settings (*.gma)|*.gma");
  EXPECT_EQ(form->Current().Desc.str(), "punchy.gma");
}

TEST_F(SoftProofTest, ThumbnailPrintHandsTheSimulationToTheCallbackAndClipboard) {
  auto form = Open("");
  struct Call {
    int32_t command, x, y, width;
  };
  std::vector<Call> calls;
  // Notes down the width during the call, so the test does not use the picture pointer after the
  // callback has returned.
  form->PrintCallback = [&](int32_t command, const TBitmap* picture, int32_t x, int32_t y) {
    calls.push_back({command, x, y, picture->Width()});
  };
  // Declining the question must keep the callback from being called at all.
  ui.AnswerMessage(mrNo);
  form->btnPrint->Click();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ui.Messages().back().Request.Text, "Print Preview Thumbnail?");
  ui.AnswerMessage(mrYes);
  form->btnPrint->Click();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, 2);
  EXPECT_EQ(calls[0].width, preview.Width());
  EXPECT_EQ(calls[0].x, std::lround(preview.Width() / 1.968503937));
  EXPECT_EQ(calls[0].y, calls[0].x);
  EXPECT_TRUE(Clipboard().HasBitmap());
}

TEST_F(SoftProofTest, NextSampleNameIsTheFirstFreeNumber) {
  auto form = Open("");
  // The folder string already ends in a separator, since the name is appended directly.
  EXPECT_EQ(form->NextSampleName(), dir.dir() + "GMW0001.GMW");
  std::ofstream(dir.file("GMW0001.GMW")) << "x";
  // Leaves a gap at 2. The search must return that gap, not one past the highest number, which
  // would be 4.
  std::ofstream(dir.file("GMW0003.GMW")) << "x";
  EXPECT_EQ(form->NextSampleName(), dir.dir() + "GMW0002.GMW");
}

// ---------------------------------------------------------------- the list's commands

TEST_F(SoftProofTest, CloseAllAsksAndOpenSaveNeedVariants) {
  auto form = Open("");
  TFWINDOWHOLDER& list = form->WindowList();
  // With nothing in the list there is no question to answer, just a notice, so no reply is
  // scripted.
  list.mnuCloseAll->Click();
  EXPECT_EQ(ui.Messages().back().Request.Text, "No Windows to Close!");
  EXPECT_FALSE(list.mnuOpen->Enabled());
  EXPECT_FALSE(list.mnuSave->Enabled());
  form->btnAdd->Click();
  form->btnOriginal->Click();
  EXPECT_TRUE(list.mnuSave->Enabled());
  ui.AnswerMessage(mrNo);
  // sbClear asks the same question as the Close All command, and "No" must keep both variants.
  list.sbClear->Click();
  EXPECT_EQ(ui.Messages().back().Request.Text, "Are you sure you want to close current windows?");
  EXPECT_EQ(list.Count(), 2);
  ui.AnswerMessage(mrYes);
  list.mnuCloseAll->Click();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.StatusBar1->SimpleText(), "Items: 0");
}

TEST_F(SoftProofTest, ListFilesGoThroughDialogsThatStartInTheWindowFolder) {
  auto form = Open(TwoRecordProfile());
  form->btnAdd->Click();
  TFWINDOWHOLDER& list = form->WindowList();
  const std::string path = dir.file("through-dialog.gmw");
  // The cancelled save comes first, so the file's absence afterwards proves that the cancel wrote
  // nothing.
  ui.AnswerFileDialog(std::nullopt);
  list.mnuSave->Click();
  EXPECT_FALSE(std::filesystem::exists(path));
  ui.AnswerFileDialog(path);
  list.mnuSave->Click();
  ASSERT_EQ(ui.FileDialogs().size(), 2u);
  // Entry 1 is the second save, because the log counts the cancelled dialog too.
  const TFileDialogRequest& r = ui.FileDialogs()[1].Request;
  EXPECT_EQ(r.DialogKind, TFileDialogKind::Save);
  EXPECT_EQ(r.Filter, "Gamut Mapping Windows (*.gmw)|*.gmw");
  EXPECT_EQ(r.DefaultExt, "gmw");
  EXPECT_EQ(r.InitialDir, dir.dir());
  EXPECT_EQ(TBigIniFile(path).ReadInteger("GMA WINDOWS", "COUNT", 0), 1);

  ui.AnswerFileDialog(path);
  list.mnuOpen->Click();
  EXPECT_EQ(ui.FileDialogs()[2].Request.DialogKind, TFileDialogKind::Open);
  // Still one variant after opening the saved list, so the file's content replaced the list and
  // was not appended.
  EXPECT_EQ(Captions(list), (std::vector<std::string>{"UNTITLED [0]"}));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(SoftProofTest, EditLoadsTheVariantAndTheListFollowsItsArea) {
  auto form = Open("");
  form->btnImage->Click();
  form->sGamma.Bar->UserSlide(20);
  form->btnAdd->Click();
  // Moves gamma on after the add, so the 0.2 read after Edit must come from the variant's own
  // record.
  form->sGamma.Bar->UserSlide(70);
  TFWINDOWHOLDER& list = form->WindowList();
  TFGMAWINDOW* v = list.Variants()[0];
  ASSERT_TRUE(v->btnEdit->UserClick());
  EXPECT_DOUBLE_EQ(form->Current().Gamma, 0.2);
  EXPECT_EQ(form->sGamma.Bar->Position(), 20);
  // A new size of the list tiles its variants again.
  form->btnOriginal->Click();
  // Resizing the list also resizes the area its variants lie in. Two variants share it side by
  // side, each half as wide, so the second begins at the middle.
  list.SetBounds(0, 0, 800, 500);
  EXPECT_EQ(list.Variants()[1]->Left(), list.Area->Width() / 2);
  EXPECT_EQ(list.Variants()[0]->Width(), list.Area->Width() / 2);
}

TEST_F(SoftProofTest, TileAndCascadeArrangeTheVariants) {
  auto form = Open("");
  TFWINDOWHOLDER& list = form->WindowList();
  form->btnImage->Click();
  for (int i = 0; i < 3; ++i) {
    form->btnAdd->Click();
    form->sContrast.Bar->UserSlide(10 + i);
  }
  // A copy of the pointers, which stays good for the rest of the test because no variant is closed
  // in it.
  const std::vector<TFGMAWINDOW*> v = list.Variants();
  // Before any command is given the variants are cascaded, so the second sits one step in.
  EXPECT_EQ(v[1]->Left(), kCascadeStep);
  list.mnuTile->Click();
  // Three in a 2 × 2 grid over the area.
  EXPECT_EQ(v[0]->Left(), 0);
  EXPECT_EQ(v[1]->Left(), list.Area->Width() / 2);
  EXPECT_EQ(v[2]->Top(), list.Area->Height() / 2);
  list.mnuCascade->Click();
  // The offset grows with the position in the list: variant 2 lies two steps from the left and two
  // from the top.
  EXPECT_EQ(v[2]->Left(), 2 * kCascadeStep);
  EXPECT_EQ(v[2]->Top(), 2 * kCascadeStep);
  list.mnuLarge->Click();
  EXPECT_TRUE(v[0]->BigPreview());
  list.mnuSmall->Click();
  EXPECT_FALSE(v[0]->BigPreview());
}

TEST_F(SoftProofTest, ColourGraphStaysOnTopAndEscClosesIt) {
  auto form = Open("");
  form->btnGraph->Click();
  TFCOLORGRAPH* graph = form->ColorGraphIfAny();
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->Caption(), "Color Specific Parameters");
  EXPECT_EQ(graph->FormStyle(), fsStayOnTop);
  EXPECT_EQ(graph->StatusBar1->SimpleText(), kColorGraphStatus);
  EXPECT_TRUE(graph->Visible());
  // A pick in the soft proof must reach the open graph, so that both point at the same anchor.
  form->PickColour(ColorFromRGB(0, 0, 255));
  EXPECT_EQ(graph->SelectedAnchor(), form->SelectedAnchor());
  EXPECT_TRUE(graph->UserKeyDown(VK_ESCAPE, 0));
  // Escape hides the graph without destroying it; the pointer is still used here to ask whether it
  // shows.
  EXPECT_FALSE(graph->Visible());
}

TEST(ColorGraphPicture, CurvesFollowTheAnchors) {
  Ciecam97s cam;
  ColourConversions conv{cam};
  TGmaRecord r = DefaultGmaRecord();
  // With the same value on all anchors the interpolated curve is a level line, and 1.0 puts it in
  // the top pixel row.
  for (auto& a : r.Anchors) a.HueParams[kHueShift] = 1.0;  // black line along the top
  const TBitmap flat = RenderColorGraph(r, conv, 0, 360, 240);
  // The colour strip takes the lowest sixth of the picture: 240 / 6 = 40 rows, so it begins at row
  // 200.
  const int stripTop = 240 - 240 / 6;
  int blackTop = 0;
  for (int x = 0; x < 360; ++x) blackTop += flat.Pixel(x, 0) == clBlack;
  // Asks for more than 300 of the 360 columns, which leaves room for pixels where something else
  // covers the line.
  EXPECT_GT(blackTop, 300);
  // The strip below the graph holds colours, not the paper.
  EXPECT_NE(flat.Pixel(10, stripTop + 5), clWhite);
}

}  // namespace
}  // namespace zezivo
