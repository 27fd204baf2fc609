// The GMA editor driven headless: drags in the curve view, the presets and quick intents, the
// record commands, the prompts, smoothing with its time limit, and the profile and gamut
// commands, on real colour units and real profile files.
#include "gmatools/umakegma.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/gma_intents.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/ui/headless/headless_renderer.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

// Drives one editor form through simulated mouse, keyboard and dialog input and checks the record,
// gamut grids, files and pixels that result. The form works on the fixture's transform and
// boundary by reference, so a test may change the record directly and then let a button act on it,
// or do the reverse. Expected values come from the same conversion and mapping objects the form
// uses, or from small formulas on a ball-shaped printer gamut with known answers. Prompts and
// message boxes take their answers from a queue that has to be filled before the click that opens
// them.
constexpr double kDeg = std::numbers::pi / 180.0;

// Splits text at line feeds and drops the carriage return before them, so "a\r\nb\r\n" gives the
// two entries a and b. A line break at the end adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Compares the whole memory of two records, so it notices a change in a field no test names. It is
// stricter than comparing numbers: 0.0 and -0.0 differ here.
bool SameBytes(const TGmaRecord& a, const TGmaRecord& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class GmaEditorTest : public ::testing::Test {
 protected:
  // The record is set before the form is shown, so the controls start from the defaults. The
  // printer black is set after Ball, which would otherwise carry over the earlier value.
  GmaEditorTest() {
    gb.BuildRgbGamut(conv);
    Ball(30.0);
    gb.PrinterBlackJ = 10.0f;
    tr.CurrentGma = DefaultGmaRecord();
    editor.ShowForm();
  }
  ~GmaEditorTest() override { editor.HideForm(); }

  // A printer gamut that is a ball about J = 50, every segment filled.
  void Ball(double radius) {
    // The black level is kept across the reset, so a test can change the ball's size without also
    // changing the presets that depend on black.
    const float black = gb.PrinterBlackJ;
    gb.ResetGamut(gb.PrinterGamut, radius);
    for (TGamutSegment& s : gb.PrinterGamut.segments) s.Hits = 1;
    gb.PrinterBlackJ = black;
  }

  // A profile file with the ball as its boundary and the given extra text.
  std::string WriteProfile(const std::string& extra = "") {
    TBigIniFile ini = TBigIniFile::FromText(extra);
    TGamutHeader header;
    // Differs from the 10 set in the constructor, so a test can tell whether the black level was
    // really loaded from the file.
    header.BlackJ = 12.5f;
    // The header only points at the grid. Whatever the printer gamut holds at the time of this
    // call is what goes into the file.
    header.Grid = &gb.PrinterGamut;
    SaveGamutToIni(ini, header);
    const std::string path = env.host() + "test.icc";
    ini.SetFileName(path);
    ini.UpdateFile();
    return path;
  }

  THeadlessRenderer& ui() { return session.Renderer(); }
  // A reference to the live record: writing through it changes what the editor works on, but the
  // controls do not follow until they are loaded.
  TGmaRecord& rec() { return tr.CurrentGma; }

  // Drags anchor k of the curve view to y, with or without Ctrl.
  void Drag(int k, int y, bool ctrl) {
    // The move without a button comes first because it makes the anchor hot, and a press takes
    // hold only of a hot anchor. The x position stays the same throughout, so only the height
    // decides the value.
    const TPoint a = editor.AnchorPoint(k);
    editor.P1->MouseMove(0, a.X, a.Y);
    editor.P1->MouseDown(mbLeft, ssLeft, a.X, a.Y);
    editor.P1->MouseMove(TShiftState(ssLeft | (ctrl ? ssCtrl : 0)), a.X, y);
    editor.P1->MouseUp(mbLeft, 0, a.X, y);
  }

  // Later members refer to earlier ones: conv to cam, tr to gb and conv, and the editor to tr,
  // conv, table and curves. The editor stands last so that it is destroyed first, while the units
  // it uses still exist.
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform tr{gb, &conv};
  InkCurves curves;
  TProfileTable table;
  Tfmakegma editor{TGmaEditorUnits{tr, conv, table, curves}};
};

TEST_F(GmaEditorTest, ShowsItsCaptionAndStartsOnSectionZeroAndTheDefaultSliders) {
  EXPECT_EQ(editor.Caption(), "Gamut Mapping Editor V1.0");
  EXPECT_EQ(editor.COMBOSECTION->Text(), "GMA_0");
  EXPECT_EQ(editor.lblProfile->Caption(), "Click to Load Profile");
  EXPECT_EQ(editor.ScrollBar2->Position(), 85);
  EXPECT_EQ(editor.ScrollBar6->Position(), 38);
  EXPECT_EQ(editor.SpinEdit1->Value(), 5);
  EXPECT_EQ(editor.COMBOMETHOD->Items(), (std::vector<std::string>{"0. Default", "1. K Clip"}));
  EXPECT_EQ(editor.COMBOINTENT->Items().size(), 6u);
}

TEST_F(GmaEditorTest, DraggingToTheEdgesGivesExactlyOneAndMinusOneAndCtrlMovesAllAnchors) {
  struct Case {
    const char* name;
    int param;
    int y;
    bool ctrl;
    double value;
  };
  // The view is 150 pixels high with zero in the middle, so the value is (75 - y) / 75, held
  // between -1 and 1. A height of 60 gives 15 / 75 = 0.2, and one of 400 gives -1.
  const Case cases[] = {
      {"top edge", 0, 0, false, 1.0},       {"above the view", 2, -40, false, 1.0},
      {"bottom edge", 1, 150, false, -1.0}, {"below the view", 5, 400, false, -1.0},
      {"middle", 3, 75, false, 0.0},        {"ctrl top", 0, -5, true, 1.0},
      {"ctrl bottom", 6, 170, true, -1.0},  {"ctrl quarter", 4, 75 - 15, true, 0.2},
  };
  // The position in this array is the parameter number, so radios[c.param] selects the column the
  // drag will write.
  TRadioButton* radios[] = {editor.RadioButton1, editor.RadioButton2, editor.RadioButton3,
                            editor.RadioButton4, editor.RadioButton5, editor.RadioButton6,
                            editor.RadioButton7};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from a clean record; otherwise the value of an earlier drag would fail the
    // zero checks on the other parameters.
    rec() = DefaultGmaRecord();
    radios[c.param]->UserClick();
    ASSERT_EQ(editor.SelectedParam(), c.param);
    const int k = 4;
    Drag(k, c.y, c.ctrl);
    EXPECT_EQ(editor.SelectedAnchor(), k);
    for (int i = 0; i < kGmaAnchorCount; ++i) {
      // With Ctrl the anchors all take the same value, not the same offset. Without it only anchor
      // 4 moves.
      const double expected = (c.ctrl || i == k) ? c.value : 0.0;
      EXPECT_DOUBLE_EQ(rec().Anchors[i].HueParams[c.param], expected) << "anchor " << i;
      for (int q = 0; q < kHueParamCount; ++q) {
        if (q != c.param) {
          EXPECT_EQ(rec().Anchors[i].HueParams[q], 0.0);
        }
      }
    }
    // The hue slider follows the dragged anchor.
    EXPECT_EQ(editor.SelectedHue(), int(std::nearbyint(rec().Anchors[k].hue / kDeg)));
  }
}

TEST_F(GmaEditorTest, AnAnchorIsHotOnlyWithinFivePixels) {
  const TPoint a = editor.AnchorPoint(7);
  struct Case {
    int dx, dy, hot;
  };
  // The reach is a square, not a circle: (5, -5) is about 7.07 pixels away and still hot, while 6
  // pixels along one axis is not. The value -1 stands for no hot anchor.
  for (const Case& c : {Case{0, 0, 7}, Case{5, -5, 7}, Case{6, 0, -1}, Case{0, 6, -1}}) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    editor.P1->MouseMove(0, a.X + c.dx, a.Y + c.dy);
    EXPECT_EQ(editor.HotAnchor(), c.hot);
    EXPECT_EQ(editor.P1->Cursor(), c.hot >= 0 ? crCross : crDefault);
  }
  // A press away from every anchor starts no drag.
  editor.P1->MouseMove(0, a.X, a.Y + 30);
  editor.P1->MouseDown(mbLeft, ssLeft, a.X, a.Y + 30);
  editor.P1->MouseMove(ssLeft, a.X, 0);
  // The move to the top edge would have written 1.0 if the press had started a drag.
  EXPECT_EQ(rec().Anchors[7].HueParams[0], 0.0);
}

TEST_F(GmaEditorTest, StepButtonsMoveTheSelectedAnchorWithinTheRangeAndClrClearsTheParameter) {
  Drag(2, 75, false);  // selects anchor 2 at 0
  struct Case {
    double start;
    bool up;
    double expected;
  };
  // One step is 0.01. At 1.0 or -1.0 no further step is taken outwards, but a value still inside
  // the range gets its whole step, so 0.995 ends at 1.005.
  for (const Case& c : {Case{0.0, true, 0.01}, Case{0.0, false, -0.01}, Case{1.0, true, 1.0},
                        Case{-1.0, false, -1.0}, Case{0.995, true, 1.005}}) {
    SCOPED_TRACE(testing::Message() << c.start << (c.up ? " up" : " down"));
    rec().Anchors[2].HueParams[0] = c.start;
    (c.up ? editor.btnStepUp : editor.btnStepDown)->UserClick();
    EXPECT_NEAR(rec().Anchors[2].HueParams[0], c.expected, 1e-12);
    EXPECT_EQ(editor.Memo1->Lines().size(), 12u);  // INSPECT ran
  }
  // The neighbouring parameter is filled as well, to show that clearing touches only the selected
  // one.
  for (THueAnchor& a : rec().Anchors) a.HueParams[0] = 0.3, a.HueParams[1] = 0.4;
  editor.btnCLR->UserClick();
  for (const THueAnchor& a : rec().Anchors) {
    EXPECT_EQ(a.HueParams[0], 0.0);
    EXPECT_EQ(a.HueParams[1], 0.4);
  }
}

TEST_F(GmaEditorTest, TheFunctionKeysTickTheParameterAndItsMenuItem) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // F1 to F6 select parameters 0 to 5, whereas the menu items count from 1. The seventh
    // parameter is reached through its radio button below.
    editor.UserKeyDown(uint16_t(VK_F1 + i), 0);
    EXPECT_EQ(editor.SelectedParam(), i);
    EXPECT_TRUE(editor.Find<TMenuItem>("mnuParam" + std::to_string(i + 1))->Checked());
  }
  editor.RadioButton7->UserClick();
  EXPECT_EQ(editor.SelectedParam(), 6);
}

TEST_F(GmaEditorTest, ControlsAreBoundToTheirRecordFields) {
  // Sliders hold whole hundredths of the record's fraction, so position 70 is stored as 0.70.
  editor.ScrollBar2->UserScroll(70);
  EXPECT_DOUBLE_EQ(rec().Clipping, 0.70);
  EXPECT_EQ(editor.LabelClipValue->Caption(), "70");
  editor.ScrollBar3->UserScroll(12);
  EXPECT_DOUBLE_EQ(rec().Contrast, 0.12);
  editor.ScrollBar4->UserScroll(61);
  EXPECT_DOUBLE_EQ(rec().Saturation, 0.61);
  editor.ScrollBar5->UserScroll(33);
  EXPECT_DOUBLE_EQ(rec().Brightness, 0.33);
  editor.ScrollBar6->UserScroll(0);
  EXPECT_DOUBLE_EQ(rec().Gamma, 0.0);
  editor.COMBOMETHOD->UserSelect(1);
  EXPECT_EQ(rec().Method, 1);
  editor.COMBOINTENT->UserSelect(3);
  EXPECT_EQ(rec().RenderingIntent, 3);
  editor.EDITDESC->UserSetText("Poster");
  EXPECT_EQ(rec().Desc.str(), "Poster");
  editor.chkLcMap->UserClick();
  // Compares the flag with the box instead of a fixed value, so the check holds whichever state
  // the box started in.
  EXPECT_EQ(tr.LcMapEnabled, editor.chkLcMap->Checked());

  // Reset loads the controls from the reset record.
  editor.btnReset->UserClick();
  EXPECT_EQ(editor.ScrollBar2->Position(), 85);
  EXPECT_EQ(editor.ScrollBar3->Position(), 44);
  EXPECT_EQ(editor.COMBOMETHOD->ItemIndex(), 0);
  EXPECT_EQ(editor.EDITDESC->Text(), "UNTITLED");
  // The byte comparison also covers fields that have no control among those tried above.
  EXPECT_TRUE(SameBytes(rec(), DefaultGmaRecord()));
}

TEST_F(GmaEditorTest, DfChangesOnlyDescriptionIntentAndSectionThenAsksToWrite) {
  // These fields are given unusual values because they must survive the button; a full reset would
  // return them to their defaults.
  rec().Method = 1;
  rec().Gamma = 0.2;
  rec().Anchors[3].HueParams[4] = 0.7;
  rec().RenderingIntent = 4;
  editor.LoadControls();
  editor.COMBOSECTION->SetText("GMA_5");
  // Copied after the controls are loaded, so a change made by the loading itself cannot be
  // mistaken for one made by the button.
  TGmaRecord expected = rec();
  expected.Desc.assign("Default");
  expected.RenderingIntent = 0;
  ui().AnswerMessage(mrNo);
  editor.btnDf->UserClick();
  EXPECT_TRUE(SameBytes(rec(), expected));
  EXPECT_EQ(editor.COMBOSECTION->Text(), "GMA_0");
  ASSERT_EQ(ui().Messages().size(), 1u);
  EXPECT_EQ(ui().Messages()[0].Request.Text, "Write GMA to Profile?");
  // The beep comes even though writing was declined.
  EXPECT_EQ(ui().BeepCount(), 1);
}

TEST_F(GmaEditorTest, QuickIntentsSetTheirRecordAndWriteItsSectionWhenAllowed) {
  const std::string path = WriteProfile();
  editor.SetProfilePath(path);
  struct Case {
    TButton* button;
    const char* desc;
    int intent;
    int method;
    const char* section;
  };
  // The intent number, the section number and the value cast to TQuickIntent below are the same
  // for these three buttons. Saturation is the one that switches to method 1.
  for (const Case& c : {Case{editor.btnAc, "Acurate", 1, 0, "GMA_1"},
                        Case{editor.btnSt, "Saturation", 2, 1, "GMA_2"},
                        Case{editor.btnPh, "Photo", 3, 0, "GMA_3"}}) {
    SCOPED_TRACE(c.desc);
    // A value the presets do not use, so the 0.37 expected afterwards proves that the button set
    // it.
    rec().Gamma = 0.9;
    ui().AnswerMessage(mrYes);
    c.button->UserClick();
    EXPECT_EQ(rec().Desc.str(), c.desc);
    EXPECT_EQ(rec().RenderingIntent, c.intent);
    EXPECT_EQ(rec().Method, c.method);
    EXPECT_DOUBLE_EQ(rec().Gamma, 0.37);
    EXPECT_DOUBLE_EQ(rec().Contrast, 0.45);
    EXPECT_EQ(editor.ScrollBar6->Position(), 37);
    EXPECT_EQ(editor.COMBOSECTION->Text(), c.section);
    // The profile maker's intents are the same ones.
    TGmaRecord shared = DefaultGmaRecord();
    // Starts from the defaults and uses the same printer gamut and black. Byte equality then shows
    // that the button leaves nothing behind from the record it found.
    ApplyQuickIntent(shared, TQuickIntent(c.intent), gb.PrinterGamut, gb.PrinterBlackJ);
    EXPECT_TRUE(SameBytes(rec(), shared));
    // What was written reads back.
    TGmaRecord back = DefaultGmaRecord();
    // Opens the file anew, so the values come from the disk and not from an object the editor may
    // hold.
    ReadGmaRecord(back, c.section, TBigIniFile(path));
    EXPECT_EQ(back.Desc.str(), c.desc);
    EXPECT_EQ(back.Method, c.method);
  }
}

TEST_F(GmaEditorTest, RightOrMiddleClickOnAQuickIntentReadsItsSection) {
  const std::string path = WriteProfile(
      "[GMA_2]\r\nDESC=Kept\r\nRI#=2\r\nM#=1\r\nGMA=0,0.5,0.3,0.4,0.5,0.2,0\r\n"
      "[GMA_3]\r\nDESC=Photo kept\r\nRI#=3\r\n");
  editor.SetProfilePath(path);
  struct Case {
    TButton* button;
    TMouseButton mouse;
    const char* desc;
    const char* section;
  };
  // The last case reads a section the file does not contain, which yields the default record with
  // the description UNTITLED.
  for (const Case& c : {Case{editor.btnSt, mbRight, "Kept", "GMA_2"},
                        Case{editor.btnPh, mbMiddle, "Photo kept", "GMA_3"},
                        Case{editor.btnAc, mbRight, "UNTITLED", "GMA_1"}}) {
    SCOPED_TRACE(c.desc);
    // The press alone is enough here; a left click on the same buttons would apply the intent
    // instead.
    c.button->MouseDown(c.mouse, 0, 5, 5);
    EXPECT_EQ(rec().Desc.str(), c.desc);
    EXPECT_EQ(editor.COMBOSECTION->Text(), c.section);
    EXPECT_EQ(editor.EDITDESC->Text(), c.desc);
  }
  // GMA_2 had set method 1. It must not linger after the absent section is read.
  EXPECT_EQ(rec().Method, 0);
  EXPECT_TRUE(ui().Messages().empty());  // reading asks nothing
}

TEST_F(GmaEditorTest, CopyToClipboardOfTheDefaultRecordGivesItsSixteenLines) {
  editor.btnCopy->UserClick();
  const std::vector<std::string> lines = Lines(Clipboard().AsText());
  // Four lines for header, description, intent and general values, then one for each of the 12
  // anchors.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "[GMA_0]");
  EXPECT_EQ(lines[1], "DESC=UNTITLED");
  EXPECT_EQ(lines[2], "RI#=0");
  EXPECT_EQ(lines[3], "GMA=0.0000,0.8500,0.4400,0.5000,0.5000,0.3800,0");
  std::string zeros;
  for (int i = 0; i < kHueParamCount; ++i) zeros += "0.0000,";
  for (int k = 0; k < kGmaAnchorCount; ++k)
    EXPECT_EQ(lines[std::size_t(4 + k)], "H#" + std::to_string(k) + "=" + zeros + "0");
  // The header stays GMA_0 whatever section is chosen.
  editor.COMBOSECTION->SetText("GMA_7");
  rec().Anchors[11].HueParams[9] = -0.25;
  editor.btnCopy->UserClick();
  const std::vector<std::string> again = Lines(Clipboard().AsText());
  EXPECT_EQ(again[0], "[GMA_0]");
  // The last nine characters are the tenth hue parameter with its four decimals, followed by the
  // closing ",0". This also fixes the order of the parameters within the line.
  EXPECT_EQ(again[15].substr(again[15].size() - 9), "-0.2500,0");
}

TEST_F(GmaEditorTest, MemorySlotsAndBackupHoldWholeRecords) {
  rec().Gamma = 0.11;
  // A right press stores into the slot, while an ordinary click recalls from it. Mixing them up
  // would overwrite the stored record.
  editor.btnSlot1->MouseDown(mbRight, 0, 3, 3);  // stores
  rec().Gamma = 0.22;
  editor.btnSlot2->MouseDown(mbRight, 0, 3, 3);
  editor.btnBackup->UserClick();
  rec().Gamma = 0.33;
  editor.btnSlot1->UserClick();
  EXPECT_DOUBLE_EQ(rec().Gamma, 0.11);
  // A recall reloads the controls too: 0.11 puts the slider at 11.
  EXPECT_EQ(editor.ScrollBar6->Position(), 11);
  editor.btnSlot2->UserClick();
  EXPECT_DOUBLE_EQ(rec().Gamma, 0.22);
  rec().Gamma = 0.5;
  editor.btnRestore->UserClick();
  EXPECT_DOUBLE_EQ(rec().Gamma, 0.22);
  EXPECT_EQ(ui().BeepCount(), 6);  // two stores, backup, two recalls, restore
}

TEST_F(GmaEditorTest, WriteToProfileAsksAndWritesTheSectionFromTheControls) {
  const std::string path = WriteProfile();
  editor.SetProfilePath(path);
  editor.COMBOSECTION->SetText("GMA_6");
  // Longer than the description field holds; the part beyond 40 characters is cut off, as the
  // check after reading shows.
  editor.EDITDESC->UserSetText("A description longer than forty characters in all");
  editor.COMBOINTENT->UserSelect(5);
  ui().AnswerMessage(mrNo);
  editor.btnWrite->UserClick();
  // Declining leaves the file without the section, and the beep is kept for an actual write.
  EXPECT_FALSE(TBigIniFile(path).SectionExists("GMA_6"));
  EXPECT_EQ(ui().BeepCount(), 0);
  ui().AnswerMessage(mrYes);
  editor.btnWrite->UserClick();
  TGmaRecord back = DefaultGmaRecord();
  ReadGmaRecord(back, "GMA_6", TBigIniFile(path));
  EXPECT_EQ(back.Desc.str(),
            std::string("A description longer than forty characters in all").substr(0, 40));
  EXPECT_EQ(back.RenderingIntent, 5);
  EXPECT_EQ(ui().BeepCount(), 1);
  // Reading the section back into the editor.
  rec() = DefaultGmaRecord();
  // Reads the section still chosen in the combo, GMA_6, which brings intent 5 back after the
  // record was set to its defaults.
  editor.btnRead->UserClick();
  EXPECT_EQ(rec().RenderingIntent, 5);
  EXPECT_EQ(editor.COMBOINTENT->ItemIndex(), 5);
}

TEST_F(GmaEditorTest, CancelledEmptyOrNonNumericPromptsChangeNothing) {
  struct Case {
    const char* name;
    TControl* button;  // or the menu item below
    const char* menu;
    // Holds one entry per question expected. An entry without a value stands for Cancel, which
    // differs from confirming an empty text.
    std::vector<std::optional<std::string>> answers;
  };
  const Case cases[] = {
      {"LS cancelled", editor.btnLS, nullptr, {std::nullopt}},
      {"LS empty", editor.btnLS, nullptr, {""}},
      {"LS letters", editor.btnLS, nullptr, {"lots"}},
      {"? first cancelled", editor.btnFocal, nullptr, {std::nullopt}},
      {"? second cancelled", editor.btnFocal, nullptr, {"0.5", std::nullopt}},
      {"? second not a number", editor.btnFocal, nullptr, {"0.5", "8x"}},
      {"Hue cancelled", editor.btnHue, nullptr, {std::nullopt}},
      {"Hue letters", editor.btnHue, nullptr, {"one"}},
      {"Hue zero", editor.btnHue, nullptr, {"0"}},
      {"Set Min Angle letters", nullptr, "mnuSetMinAngle", {"ten"}},
      {"Set Min Angle empty", nullptr, "mnuSetMinAngle", {""}},
      {"Set Min Angle real", nullptr, "mnuSetMinAngle", {"2.5"}},
      {"Set BP crt cancelled", nullptr, "mnuSetBPcrt", {std::nullopt}},
      {"Set BP crt empty", nullptr, "mnuSetBPcrt", {""}},
      {"Set BP crt letters", nullptr, "mnuSetBPcrt", {"dark"}},
  };
  // The values are not zero, so a preset that ran in spite of the refused input would change them
  // and be noticed.
  rec().Anchors[5].HueParams[1] = 0.25;
  rec().Anchors[5].HueParams[2] = -0.5;
  rec().Anchors[3].HueParams[0] = 0.125;
  const TGmaRecord before = rec();
  const float sourceBlack = gb.SourceBlackJ();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t asked = ui().Inputs().size();
    for (const auto& a : c.answers) ui().AnswerInput(a);
    if (c.button) {
      c.button->UserClick();
    } else {
      editor.Find<TMenuItem>(c.menu)->UserClick();
    }
    // Counts the questions really asked: after a cancelled or invalid answer there is neither a
    // second question nor a repetition of the first.
    EXPECT_EQ(ui().Inputs().size(), asked + c.answers.size());
    EXPECT_TRUE(SameBytes(rec(), before));
    // The tolerance accepts whole numbers, so 2.5 is refused and leaves it at 0, while 7 is
    // accepted below.
    EXPECT_EQ(editor.Tolerance(), 0.0);
    EXPECT_EQ(gb.SourceBlackJ(), sourceBlack);
  }
  // The prompts as they are asked.
  ui().AnswerInput("7");
  editor.Find<TMenuItem>("mnuSetMinAngle")->UserClick();
  EXPECT_EQ(editor.Tolerance(), 7.0);
  EXPECT_EQ(ui().Inputs().back().Request.Prompt, "Enter Minimum Angle Tolerance ");
  // The number proposed is the tolerance in force when the question is asked, not the one just
  // entered.
  EXPECT_EQ(ui().Inputs().back().Request.Value, "0");
  ui().AnswerInput(std::nullopt);
  editor.btnLS->UserClick();
  EXPECT_EQ(ui().Inputs().back().Request.Caption, "Set KPOINT");
  EXPECT_EQ(ui().Inputs().back().Request.Prompt, "Enter the amount of CUSP Chroma 0-1.0");
  EXPECT_EQ(ui().Inputs().back().Request.Value, "0.66");
}

TEST_F(GmaEditorTest, PresetsDeriveTheirParametersFromThePrinterGamut) {
  // On a ball of radius 30 about J = 50 the cusp is at J 50, chroma about 30.
  editor.btnLT->UserClick();
  // Parameters hold a lightness as (J - 50) / 50, so a cusp at J = 50 gives 0.
  for (const THueAnchor& a : rec().Anchors) EXPECT_NEAR(a.HueParams[kTarget], 0.0, 1e-6);
  ui().AnswerInput("0.5");
  editor.btnLS->UserClick();
  for (const THueAnchor& a : rec().Anchors) {
    const double cusp = CuspAtHue(gb.PrinterGamut, a.hue).C;
    EXPECT_GT(cusp, 28.0);
    // With a cusp chroma near 30, half of it is 15, and (15 - 50) / 50 gives about -0.7.
    EXPECT_NEAR(a.HueParams[kLtarSpread], (0.5 * cusp - 50) / 50, 1e-12);
  }
  // "?": the focal range becomes [B + 8, B + (50 − B) × 0.8] with B = 10.
  ui().AnswerInput("0.80");
  ui().AnswerInput("8");
  editor.btnFocal->UserClick();
  // The range runs from 18 to 42. Its middle, 30, gives a target of (30 - 50) / 50 = -0.4, and its
  // width of 24 gives a spread of 0.24.
  const double lo = 18.0, hi = 10.0 + 40.0 * 0.8;
  for (const THueAnchor& a : rec().Anchors) {
    EXPECT_NEAR(a.HueParams[kTarget], ((lo + hi) / 2 - 50) / 50, 1e-6);
    EXPECT_NEAR(a.HueParams[kLtarSpread], (hi - lo) * 0.01, 1e-6);
  }
}

TEST_F(GmaEditorTest, HPointsTheOddAnchorsAtTheMostSaturatedPrinterHue) {
  // Sector 2 (centre hue 42.86 degrees) sticks out: the red anchor (27.1) searches 7..47.
  for (int t = 1; t < kGamutLast; ++t) {
    TGamutSegment& s = gb.PrinterGamut.at(2, t);
    // Keeps the direction of the point and moves it out from radius 30 to 40, so the sector's hue
    // stays as it was. The loop leaves out the first and last band.
    const TJab q = SphereToJab(s.hue, s.elevation, 40.0);
    s.J = float(q.J), s.a = float(q.a), s.b = float(q.b);
  }
  editor.btnH->UserClick();
  // A shift of 1 stands for 50 degrees. Reaching 43 from 27.1 takes 15.9 degrees, stored as 0.318.
  EXPECT_NEAR(rec().Anchors[1].HueParams[kHueShift] * 50 + 27.1, 43.0, 1e-9);
  for (int k = 0; k < kGmaAnchorCount; k += 2)
    EXPECT_EQ(rec().Anchors[k].HueParams[kHueShift], 0.0);
  // Every odd anchor points at a whole degree between its neighbours.
  for (int k = 3; k < kGmaAnchorCount; k += 2) {
    SCOPED_TRACE(k);
    const double target = rec().Anchors[k].HueParams[kHueShift] * 50 + rec().Anchors[k].hue / kDeg;
    EXPECT_NEAR(target, std::nearbyint(target), 1e-9);
    EXPECT_GT(target, rec().Anchors[k - 1].hue / kDeg);
    // The last odd anchor has no right neighbour in the array, so its search ends at the full
    // circle.
    EXPECT_LE(target, k == 11 ? 360.0 : rec().Anchors[k + 1].hue / kDeg);
  }
  EXPECT_EQ(HueOfLargestChroma(gb.PrinterGamut, 7, 47), 43);
}

TEST_F(GmaEditorTest, SetHueShiftChangesOnlyHueShiftsAndKeepsThemBelowOne) {
  for (int t = 1; t < kGamutLast; ++t) {
    TGamutSegment& s = gb.PrinterGamut.at(2, t);
    const TJab q = SphereToJab(s.hue, s.elevation, 40.0);
    s.J = float(q.J), s.a = float(q.a), s.b = float(q.b);
  }
  // Fills the even anchors too, so the check below can show that they are set anew, and gives
  // parameter 3 a value that has to stay.
  for (THueAnchor& a : rec().Anchors) a.HueParams[kHueShift] = 0.9, a.HueParams[3] = 0.5;
  TGmaRecord before = rec();
  ui().AnswerInput("1.0");
  editor.btnHue->UserClick();
  EXPECT_NEAR(rec().Anchors[1].HueParams[kHueShift] * 50 + 27.1, 43.0, 1e-9);
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    SCOPED_TRACE(k);
    // A shift of 1 would be 50 degrees, and the results have to stay short of that in both
    // directions.
    EXPECT_LT(std::abs(rec().Anchors[k].HueParams[kHueShift]), 1.0);
    EXPECT_NE(rec().Anchors[k].HueParams[kHueShift], 0.9);
    // Takes the new shifts over into the old record; the byte comparison after the loop then
    // covers only what must not have changed.
    before.Anchors[k].HueParams[kHueShift] = rec().Anchors[k].HueParams[kHueShift];
  }
  EXPECT_TRUE(SameBytes(rec(), before));
}

TEST_F(GmaEditorTest, SmoothHaWithToleranceZeroFlattensOnlyDents) {
  // A full copy, not a reference: smoothing works directly on the printer grid.
  const TGamutGrid ball = gb.PrinterGamut;
  editor.Find<TMenuItem>("mnuSmoothHa")->UserClick();
  for (int s = 0; s <= kGamutLast; ++s)
    for (int t = 0; t <= kGamutLast; ++t) {
      const TGamutSegment& a = gb.PrinterGamut.at(s, t);
      const TGamutSegment& b = ball.at(s, t);
      EXPECT_NEAR(a.J, b.J, 1e-4) << s << "," << t;
      EXPECT_NEAR(a.a, b.a, 1e-4) << s << "," << t;
      EXPECT_NEAR(a.b, b.b, 1e-4) << s << "," << t;
    }
  // A ball has no dents, so nothing is moved, and the beep that reports a change stays away.
  EXPECT_EQ(ui().BeepCount(), 0);

  // One point of band 10 pushed in: it moves out onto its neighbours' chord, the rest stays.
  TGamutSegment& dent = gb.PrinterGamut.at(6, 10);
  // Pulls one point inwards along its own direction, from radius 30 to 20.
  const TJab in = SphereToJab(dent.hue, dent.elevation, 20.0);
  dent.J = float(in.J), dent.a = float(in.a), dent.b = float(in.b);
  const TGamutGrid dented = gb.PrinterGamut;
  editor.Find<TMenuItem>("mnuSmoothHa")->UserClick();
  EXPECT_EQ(ui().BeepCount(), 1);
  for (int s = 0; s <= kGamutLast; ++s)
    for (int t = 0; t <= kGamutLast; ++t) {
      if (s == 6 && t == 10) continue;
      const TGamutSegment& a = gb.PrinterGamut.at(s, t);
      const TGamutSegment& b = dented.at(s, t);
      // Compared exactly, unlike the ball above: points that are no dent must not even be
      // converted and written back.
      EXPECT_TRUE(a.J == b.J && a.a == b.a && a.b == b.b) << s << "," << t;
    }
  const TGamutSegment& moved = gb.PrinterGamut.at(6, 10);
  // Distance from the lightness axis, the measure in which the dent was visible.
  const double C = std::hypot(moved.a, moved.b);
  EXPECT_GT(C, 28.0);  // near the chord between its neighbours, about 29.7 from the axis
  EXPECT_LT(C, 30.0);
}

TEST_F(GmaEditorTest, SmoothingAbortedAfterSixtySecondsKeepsWhatItChanged) {
  // With a tolerance of 180 degrees every point counts as a dent, so band 0 never settles.
  ui().AnswerInput("180");
  editor.Find<TMenuItem>("mnuSetMinAngle")->UserClick();
  TGamutSegment& seg = gb.PrinterGamut.at(3, 0);
  const TJab in = SphereToJab(seg.hue, seg.elevation, 10.0);
  seg.J = float(in.J), seg.a = float(in.a), seg.b = float(in.b);
  // Taken after the point is pushed in, so only changes made by the smoothing count.
  const TGamutGrid before = gb.PrinterGamut;
  // Each action advances the simulated clock by 20 seconds when it runs, so the time limit is
  // reached without real waiting.
  for (int i = 0; i < 20; ++i) ui().Post([this] { session.Clock().Advance(20000); });
  editor.Find<TMenuItem>("mnuSmoothHa")->UserClick();
  ASSERT_EQ(ui().Messages().size(), 1u);
  EXPECT_EQ(ui().Messages()[0].Request.Type, mtError);
  EXPECT_NE(ui().Messages()[0].Request.Text.find("60 seconds"), std::string::npos);
  // Three actions bring the clock to exactly 60 seconds, which is not yet over the limit. The
  // fourth makes it 80 and stops the work, leaving 16 of 20.
  EXPECT_EQ(ui().PendingActions(), 16u);  // stopped on the first pass after 60 s
  bool band0Changed = false;
  for (int s = 0; s <= kGamutLast; ++s) {
    const TGamutSegment& a = gb.PrinterGamut.at(s, 0);
    const TGamutSegment& b = before.at(s, 0);
    band0Changed = band0Changed || a.J != b.J || a.a != b.a || a.b != b.b;
    for (int t = 1; t <= kGamutLast; ++t) {
      const TGamutSegment& x = gb.PrinterGamut.at(s, t);
      const TGamutSegment& y = before.at(s, t);
      // Bands are handled in order, and band 0 never finishes, so the later ones must be exactly
      // as before.
      EXPECT_TRUE(x.J == y.J && x.a == y.a && x.b == y.b) << s << "," << t;
    }
  }
  EXPECT_TRUE(band0Changed);
  // "Smooth Ink" stops after the columns when they run out of time, before the rings.
  ui().Post([this] { session.Clock().Advance(70000); });
  editor.btnSmoothInk->UserClick();
  EXPECT_EQ(ui().Messages().size(), 2u);
}

TEST_F(GmaEditorTest, CrtRebuildsTheDisplayGamutAndKeepsThePrinterBlack) {
  const TGamutGrid printer = gb.PrinterGamut;
  // Flattens the display grid to a single grey point, so it can match a fresh one only if the
  // button really rebuilds it.
  for (TGamutSegment& s : gb.SourceGamut().segments) s.J = 50, s.a = 0, s.b = 0, s.Hits = 0;
  editor.btnCRT->UserClick();
  GamutBoundary fresh;
  fresh.BuildRgbGamut(conv);
  // The same calculation on the same conversions gives identical bytes, so no tolerance is needed.
  EXPECT_EQ(std::memcmp(&fresh.SourceGamut(), &gb.SourceGamut(), sizeof fresh.SourceGamut()), 0);
  EXPECT_EQ(gb.SourceBlackJ(), fresh.SourceBlackJ());
  EXPECT_EQ(gb.PrinterBlackJ, 10.0f);
  EXPECT_EQ(std::memcmp(&printer, &gb.PrinterGamut, sizeof printer), 0);
  // The pointer has to be back to normal once the work is done.
  EXPECT_EQ(ui().Cursor(), crDefault);
}

TEST_F(GmaEditorTest, DrawRgbFillsTheHuePlaneWithItsColoursAndWhiteOutsideTheDisplay) {
  editor.ScrollBar1->SetPosition(30);
  editor.btnDrawRGB->UserClick();
  const TBitmap& plane = editor.P2->Surface();
  struct Case {
    int C, J;
    bool inside;
  };
  // The first two points can be shown on the display at hue 30, the other two cannot. The clip
  // flag from the conversion confirms this before the pixels are examined.
  for (const Case& c :
       {Case{0, 50, true}, Case{10, 60, true}, Case{190, 5, false}, Case{150, 95, false}}) {
    SCOPED_TRACE(testing::Message() << c.C << "," << c.J);
    const double h = 30 * kDeg;
    const TVector3 jab{double(c.J), c.C * std::cos(h), c.C * std::sin(h)};
    bool clipped = false;
    const TVector3 rgb = conv.JabToMonitorRgb(jab, clipped);
    EXPECT_EQ(!clipped, c.inside);
    // One unit covers 2 by 2 pixels, with lightness growing upwards from the bottom. For C = 10
    // and J = 60 the two opposite corners of the block are (20, 79) and (21, 78).
    for (const TPoint at :
         {TPoint{2 * c.C, 200 - 2 * c.J - 1}, TPoint{2 * c.C + 1, 200 - 2 * c.J - 2}}) {
      const TColor got = plane.Pixel(at.X, at.Y);
      if (!c.inside) {
        EXPECT_EQ(got, clWhite);
      } else {
        // Rounding to a whole level costs at most 0.5; the remainder allows for floating point
        // noise.
        EXPECT_NEAR(RedOf(got), rgb[0], 0.51);
        EXPECT_NEAR(GreenOf(got), rgb[1], 0.51);
        EXPECT_NEAR(BlueOf(got), rgb[2], 0.51);
      }
    }
  }
  // With the mapped view the colours are those after the mapping.
  tr.LcMapEnabled = true;
  // Moves the saturation away from its default before the mapped colours are drawn and compared.
  rec().Saturation = 0.2;
  editor.btnMappedView->UserClick();
  editor.btnDrawRGB->UserClick();
  TVector3 jab{60.0, 10 * std::cos(30 * kDeg), 10 * std::sin(30 * kDeg)};
  // Changes the three values in place, so jab holds the mapped colour from here on.
  tr.MapColour(jab[0], jab[1], jab[2]);
  const TVector3 rgb = conv.JabToMonitorRgb(jab);
  const TColor got = editor.P2->Surface().Pixel(20, 200 - 120 - 1);
  EXPECT_NEAR(RedOf(got), rgb[0], 0.51);
  EXPECT_NEAR(GreenOf(got), rgb[1], 0.51);
  EXPECT_NEAR(BlueOf(got), rgb[2], 0.51);
}

TEST_F(GmaEditorTest, EditCurrentOpensTheProfileInTheEditorOfTheEnvironment) {
  const std::string path = WriteProfile();
  editor.SetProfilePath(path);
  const std::string seen = env.tmp() + "seen.txt";
  const std::string script = env.tmp() + "editor.sh";
  WriteFileAtomic(script, "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen + "'\n");
  ASSERT_EQ(std::system(("chmod +x '" + script + "'").c_str()), 0);
  const char* visual = std::getenv("VISUAL");
  // Copied into a string because a later setenv may invalidate the pointer returned by getenv.
  const std::string savedVisual = visual ? visual : "";
  setenv("VISUAL", script.c_str(), 1);
  editor.Find<TMenuItem>("mnuEditCurrent")->UserClick();
  // The editor runs as a process of its own, so its result is awaited, for at most about two
  // seconds.
  for (int i = 0; i < 200 && !FileExists(seen); ++i) usleep(10000);
  if (visual) {
    // Puts the variable back as it was, so that later tests in the same process do not start the
    // script.
    setenv("VISUAL", savedVisual.c_str(), 1);
  } else {
    unsetenv("VISUAL");
  }
  // The shell creates the file before printf fills it, so its existence alone does not mean that
  // the path is complete.
  for (int i = 0; i < 50 && ReadFileBytes(seen) != path; ++i) usleep(10000);
  EXPECT_EQ(ReadFileBytes(seen), path);
}

TEST_F(GmaEditorTest, RecalcPolarRecomputesThePolarFieldsOfConstrainedSegments) {
  // Plants wrong polar values while J, a and b stay untouched; the command has to derive the polar
  // fields from those three.
  for (TGamutSegment& s : gb.PrinterGamut.segments) s.hue = 9.0f, s.radius = -1.0f;
  editor.Find<TMenuItem>("mnuRecalcPolar")->UserClick();
  for (const TGamutSegment& s : gb.PrinterGamut.segments) {
    const TSphere sp = JabToSphere(s.J, s.a, s.b);
    EXPECT_FLOAT_EQ(s.hue, float(sp.hue));
    EXPECT_FLOAT_EQ(s.elevation, float(sp.elevation));
    EXPECT_FLOAT_EQ(s.radius, float(sp.radius));
  }
}

TEST_F(GmaEditorTest, LoadingAProfileReadsItsGamutButNotItsRecordAndSaveGbdWritesItBack) {
  const std::string path = WriteProfile("[GMA_0]\r\nDESC=From file\r\n[BlackPoint]\r\nYn=0.01\r\n");
  // Replaces the ball of radius 30 that went into the file, so finding 30 again proves that the
  // grid was loaded.
  Ball(22.0);
  rec().Desc.assign("Editing");
  ui().AnswerFileDialog(path);
  editor.lblProfile->UserClick();
  EXPECT_EQ(ui().FileDialogs().back().Request.Filter, "*.ICC|*.ICC|*.INI|*.INI");
  EXPECT_EQ(editor.lblProfile->Caption(), path);
  EXPECT_TRUE(editor.btnMakeGamut->Enabled());
  EXPECT_EQ(gb.PrinterBlackJ, 12.5f);
  EXPECT_NEAR(gb.PrinterGamut.at(4, 10).radius, 30.0, 1e-4);
  // The file has a GMA_0 section with another description, but picking a profile must not
  // overwrite the record being edited.
  EXPECT_EQ(rec().Desc.str(), "Editing");
  // The luminance in the BlackPoint section arrives in the transform, not in the gamut boundary.
  EXPECT_DOUBLE_EQ(tr.PrinterBlack.Y, 0.01);

  // "Clear Black Locus" puts the printer black back to none.
  editor.Find<TMenuItem>("mnuClearBlackLocus")->UserClick();
  EXPECT_EQ(tr.PrinterBlack.Y, 0.0);

  Ball(25.0);
  gb.PrinterBlackJ = 7.0f;
  editor.btnSaveGBD->UserClick();
  EXPECT_EQ(TBigIniFile(path).ReadInteger("GBD", "COUNT", 0), 119);
  GamutBoundary other;
  TGamutHeader header;
  // Directs the loading into a separate boundary, so the values checked come from the file and not
  // from the grid just saved.
  header.Grid = &other.PrinterGamut;
  other.LoadGamutFromIni(path, header);
  EXPECT_EQ(header.BlackJ, 7.0f);
  EXPECT_NEAR(other.PrinterGamut.at(4, 10).radius, 25.0, 1e-4);
  // The rest of the profile is kept.
  EXPECT_EQ(TBigIniFile(path).ReadString("GMA_0", "DESC", ""), "From file");
}

TEST_F(GmaEditorTest, PickingAColourSelectsItsHueAndFillsTheSwatches) {
  for (TColor c :
       {ColorFromRGB(200, 30, 40), ColorFromRGB(20, 90, 220), ColorFromRGB(250, 240, 20)}) {
    SCOPED_TRACE(c);
    editor.PickColour(c);
    const TVector3 jab =
        conv.MonitorRgbToJab({double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))});
    const int hue = int(std::nearbyint(std::atan2(jab[2], jab[1]) / kDeg));
    // atan2 gives angles from -180 to 180, and the slider counts from 0 to 359: -30 becomes 330.
    // Adding 360 before the second remainder is needed because % keeps the sign in C++.
    EXPECT_EQ(editor.SelectedHue(), (hue % 360 + 360) % 360);
    EXPECT_EQ(editor.Shape1->Brush().Color, c);
    EXPECT_EQ(editor.shapelut->Brush().Color, c);
    // Without the "LUT" box a pick sets the hue and the swatches but does not start the listing.
    EXPECT_FALSE(editor.InspectRan());
  }
  // With "LUT" ticked a pick runs INSPECT; the listing goes to the clipboard as well.
  editor.chkLUT->UserClick();
  editor.PickColour(ColorFromRGB(10, 200, 10));
  EXPECT_TRUE(editor.InspectRan());
  ASSERT_EQ(editor.Memo1->Lines().size(), 12u);
  EXPECT_EQ(editor.Memo1->Lines()[0], "RGB  : 10 , 200 , 10");
  // The second line holds the levels divided by 4 as whole numbers, so 10 becomes 2 and 200
  // becomes 50.
  EXPECT_EQ(editor.Memo1->Lines()[1], "RGB/4: 2 , 50 , 2");
  EXPECT_EQ(Lines(Clipboard().AsText()), editor.Memo1->Lines());
}

TEST_F(GmaEditorTest, ClickingThePictureAndTheBarsPicksTheirColours) {
  // Red and blue encode the position, 6 per column and 8 per row, so the picked colour tells which
  // pixel was read. The largest values, 234 and 232, still fit into a byte.
  TBitmap picture(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      picture.SetPixel(x, y, ColorFromRGB(uint8_t(x * 6), 90, uint8_t(y * 8)));
  editor.SetPicture(picture);
  EXPECT_EQ(editor.p->Width(), 40);
  editor.p->MouseDown(mbLeft, ssLeft, 12, 7);
  // Column 12 gives red 72 and row 7 gives blue 56.
  EXPECT_EQ(editor.Shape1->Brush().Color, ColorFromRGB(72, 90, 56));
  // The colour bars: the darkest bar is at the left.
  editor.SpinEdit1->SetValue(4);
  editor.P4->MouseDown(mbLeft, ssLeft, 2, 5);
  const TColor dark = editor.Shape1->Brush().Color;
  editor.P4->MouseDown(mbLeft, ssLeft, editor.P4->Width() - 2, 5);
  const TColor light = editor.Shape1->Brush().Color;
  // The sum of the channels serves as a simple measure of lightness, enough to order the two outer
  // bars.
  EXPECT_LT(RedOf(dark) + GreenOf(dark) + BlueOf(dark),
            RedOf(light) + GreenOf(light) + BlueOf(light));
  // A right click pastes the clipboard's picture.
  Clipboard().SetBitmap(TBitmap(64, 48));
  editor.p->MouseDown(mbRight, ssRight, 1, 1);
  // Both the stored picture and the box that shows it take the size of the pasted one.
  EXPECT_EQ(editor.Image1->Picture().Width(), 64);
  EXPECT_EQ(editor.p->Height(), 48);
}

TEST_F(GmaEditorTest, ThePreviewRenderMapsEveryPixelAndEscStopsIt) {
  TBitmap picture(30, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x)
      picture.SetPixel(x, y, ColorFromRGB(uint8_t(8 * x), uint8_t(20 * y), 128));
  editor.SetPicture(picture);
  editor.chkGM->SetChecked(true);
  // Returns true only for a render that ran to its end; the Esc case below returns false.
  EXPECT_TRUE(editor.RenderPreview());
  const TBitmap& shown = editor.p->Surface();
  for (int y : {0, 5, 11})
    for (int x : {0, 13, 29}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const TColor c = picture.Pixel(x, y);
      TVector3 jab =
          conv.MonitorRgbToJab({double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))});
      // Repeats the path of one pixel by hand: to Jab, through the mapping, and back to the
      // monitor.
      tr.MapColour(jab[0], jab[1], jab[2]);
      const TVector3 rgb = conv.JabToMonitorRgb(jab);
      const TColor got = shown.Pixel(x, y);
      EXPECT_NEAR(RedOf(got), rgb[0], 0.51);
      EXPECT_NEAR(GreenOf(got), rgb[1], 1.01);  // white is nudged off the overlay's see-through
      EXPECT_NEAR(BlueOf(got), rgb[2], 0.51);
    }
  // Esc during the render stops it with a beep.
  ui().Post([this] { editor.UserKeyDown(VK_ESCAPE, 0); });
  // The posted key press is handled while the render is under way, so the loop has to process
  // pending input between its steps.
  EXPECT_FALSE(editor.RenderPreview());
  EXPECT_EQ(ui().BeepCount(), 1);
}

TEST_F(GmaEditorTest, MonitorQuickMapAndSetPreviewUseThePrinterSimulationAndThePalette) {
  // Declared before the second editor, which holds a pointer to it, and therefore destroyed after
  // it.
  ImagePreview preview(tr, conv);
  Tfmakegma proof(TGmaEditorUnits{tr, conv, table, curves, &preview});
  proof.ShowForm();
  TBitmap picture(24, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      picture.SetPixel(x, y, ColorFromRGB(uint8_t(10 * x), uint8_t(15 * y), 60));
  proof.SetPicture(picture);
  // The preview keeps its own picture, so the form and the preview both have to be given the same
  // one.
  preview.SetPreviewImage(picture);

  // "Set Preview": the palette of the picture at the number of colours asked for.
  ui().AnswerInput("12");
  ui().AnswerInput("0");
  proof.btnSetPreview->UserClick();
  EXPECT_EQ(ui().Inputs()[0].Request.Prompt, "Colors=");
  EXPECT_EQ(ui().Inputs()[0].Request.Value, "2000");
  EXPECT_EQ(ui().Inputs()[1].Request.Prompt, "Dither Level=");
  // The palette may exceed the 12 colours asked for by up to two entries.
  EXPECT_LE(preview.List().size(), 14u);
  EXPECT_GT(preview.List().size(), 2u);

  // "Get Preview BM": the palette preview through the current record.
  proof.btnGetPreview->UserClick();
  // Rendered at the size of the form's picture box, so the two images can be compared pixel by
  // pixel without scaling.
  const std::optional<TBitmap> quick =
      preview.RenderMappedPreview(proof.p->Width(), proof.p->Height());
  ASSERT_TRUE(quick);
  for (const TPoint at : {TPoint{0, 0}, TPoint{11, 7}, TPoint{23, 15}})
    EXPECT_EQ(proof.p->Surface().Pixel(at.X, at.Y), quick->Pixel(at.X, at.Y));

  // "Mon": every pixel as the printer shows it.
  proof.chkGM->SetChecked(true);
  proof.chkMon->SetChecked(true);
  ASSERT_TRUE(proof.RenderPreview());
  for (const TPoint at : {TPoint{3, 2}, TPoint{20, 12}}) {
    const TColor c = picture.Pixel(at.X, at.Y);
    TVector3 jab = conv.MonitorRgbToJab({double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))});
    tr.MapColour(jab[0], jab[1], jab[2]);
    // The mapping is the same as in the ordinary preview; only the last conversion differs, going
    // through the printer instead of straight to the monitor.
    const TVector3 rgb = conv.PrinterSimulation(jab);
    const TColor got = proof.p->Surface().Pixel(at.X, at.Y);
    EXPECT_NEAR(RedOf(got), rgb[0], 0.51);
    EXPECT_NEAR(GreenOf(got), rgb[1], 0.51);
    EXPECT_NEAR(BlueOf(got), rgb[2], 0.51);
  }
  proof.HideForm();
}

TEST_F(GmaEditorTest, CreateRgb64WritesTheMappedCubeIntoTheTemporaryFolder) {
  editor.btnRgb64->UserClick();
  const std::string path = env.tmp() + "rgb64.dat";
  // 64 × 64 × 64 entries of 3 bytes make 786432.
  ASSERT_EQ(FileSize(path), 786432);
  ASSERT_EQ(ui().Messages().size(), 1u);
  EXPECT_NE(ui().Messages()[0].Request.Text.find(path), std::string::npos);
  // Entry (r, g, b) lies at ((r × 64) + g) × 64 + b: the mapped colour of level r × 255 div 63.
  const std::string bytes = ReadFileBytes(path);
  for (int r : {0, 21, 63}) {
    SCOPED_TRACE(r);
    // The three levels differ from one another, so swapped channels would be noticed. Level 40
    // stands for 40 × 255 / 63 = 161 in whole numbers, and level 5 for 20.
    const int g = 40, b = 5;
    TVector3 jab =
        conv.MonitorRgbToJab({double(r * 255 / 63), double(g * 255 / 63), double(b * 255 / 63)});
    tr.MapColour(jab[0], jab[1], jab[2]);
    const TVector3 rgb = conv.JabToMonitorRgb(jab);
    // For r = 21 the entry number is (21 × 64 + 40) × 64 + 5 = 88581, which puts its first byte at
    // 265743.
    const std::size_t at = std::size_t(((r * 64) + g) * 64 + b) * 3;
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(uint8_t(bytes[at + std::size_t(i)]), rgb[std::size_t(i)], 0.51);
  }
}

TEST_F(GmaEditorTest, EditGmaRecordEditsTheRecordAndReloadsTheProfileAfterwards) {
  const std::string path = WriteProfile("[GMA_0]\r\nDESC=Profile record\r\nRI#=0\r\n");
  TGmaRecord record = DefaultGmaRecord();
  record.Desc.assign("Job record");
  // Set inside the callback. Without it, the expectations in there would pass unnoticed if the
  // callback never ran.
  bool shown = false;
  // The last argument takes the place of the user while the form is open: it examines the form and
  // closes it with OK.
  const bool changed = EditGmaRecord(record, TGmaEditorUnits{tr, conv, table, curves}, path,
                                     nullptr, [&](TForm& form) {
                                       auto& e = static_cast<Tfmakegma&>(form);
                                       shown = true;
                                       EXPECT_EQ(e.lblProfile->Caption(), path);
                                       // While the form is open it shows the record handed in,
                                       // although the profile with its own GMA_0 is already named
                                       // in the label.
                                       EXPECT_EQ(e.EDITDESC->Text(), "Job record");
                                       return mrOk;
                                     });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(changed);
  // After the form closes, the caller's record holds the profile's GMA_0, not the one shown during
  // editing.
  EXPECT_EQ(record.Desc.str(), "Profile record");
  EXPECT_EQ(gb.PrinterBlackJ, 12.5f);
}

}  // namespace
}  // namespace zezivo
