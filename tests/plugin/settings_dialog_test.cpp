// The settings dialog, driven headless on a module of the test's own: what a refresh shows,
// what each handler writes into the driver data block, the refreshing flag, the error mark,
// the foot buttons, the expert menu and their failure handling.
#include "plugin/upluginform.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "color/ulut.h"
#include "engine/preview_engine.h"
#include "platform/fs/fs.h"
#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "plugin/module.h"
#include "plugin/ubgeditor.h"
#include "plugin/uplugincustomform.h"
#include "profiles/upaths.h"
#include "screen/screening.h"
#include "tests/support/cups_fixture.h"
#include "tests/support/temp_dir.h"

namespace zezivo {
namespace {

namespace fs = std::filesystem;

// Replaces the file if there is one. Binary mode writes the line ends as given, and the stream
// closes on return, so the text can be read back at once. The folder must exist already.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A colour profile of this driver for `mode` at `dpi`, with a non-default ink limit.
std::string ProfileText(const std::string& mode, int dpi, int maxInk = 900) {
  // The mode and the resolution are what the searches match on. The ink limit is a parameter so
  // that a test can tell a value read from the profile from one that was in the block before.
  return "[Search Info]\nProfile_Catagory=CLR\nGeneric_Profile=1\nPRN_Catagory=VU2_130\n"
         "INK_Set=CMYK\nINK_Catagory=Pigment\nMEDIA_Catagory=Satin\nOutput_Catagory=" +
         mode + "\n[PrintedSettings]\nXResolution=" + std::to_string(dpi) +
         "\nUCR_X1=0.4\nUCR_Y1=0.5\nUCR_X2=0.7\nUCR_Y2=1.0\nUCR_MaxInk=" + std::to_string(maxInk) +
         "\nUCR_MODE=1\nInkset=0\n[Profile Info]\nProfile_Desc=Satin " + mode + "\n";
}

// Each test gets its own folders, registry and module. The hooks stand in for the printer list,
// opened documents and started programs, so nothing outside the test is touched and the tests can
// read what was asked for.
class SettingsDialogTest : public ::testing::Test {
 protected:
  SettingsDialogTest() {
    // No scheduler: the printer list comes from the test.
    setenv("CUPS_SERVER", env.root().file("no-cups.sock").c_str(), 1);
    // The variable alone may come too late, because libcups keeps the server name once it has read
    // it; so it is set in the library as well.
    cupsSetServer(env.root().file("no-cups.sock").c_str());
    fs::create_directories(env.host() + "Profiles");
    fs::create_directories(env.host() + "Data");
    dialog = std::make_unique<Tfsettings>(module);
    // The dialog fills its list when it is made, which is before this hook is set. A test that
    // sets printers therefore calls FillPrinterList itself.
    dialog->ListPrinters = [this] { return printers; };
    dialog->OpenDocument = [this](const std::string& target) {
      opened.push_back(target);
      return openWorks;
    };
    // Programs and documents go into one list; the "run " in front tells a started program from an
    // opened page.
    dialog->RunProgram = [this](const std::string& program, const std::vector<std::string>&) {
      opened.push_back("run " + program);
      return true;
    };
    dialog->ProgramInstalled = [this](const std::string&) { return printerToolInstalled; };
  }
  ~SettingsDialogTest() override {
    // The dialog goes first: its hooks use printers, opened and the flags, which are declared
    // after it and would otherwise be destroyed before it.
    dialog.reset();
    unsetenv("CUPS_SERVER");
    // Null gives libcups back its default server, so later tests in this process do not inherit
    // this socket.
    cupsSetServer(nullptr);
  }

  THeadlessRenderer& R() { return session.Renderer(); }
  TDriverData& D() { return module.DriverData(); }
  std::string Profile(const std::string& name) const { return env.host() + "Profiles/" + name; }
  // Looks into the registry itself rather than at the block in memory, so it tells whether OK
  // really stored something.
  bool StateStored() {
    return module.Registry().ReadBinary(kProductKey, kDriverStateValue).has_value();
  }

  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
  std::unique_ptr<Tfsettings> dialog;
  std::vector<TSpoolerPrinterInfo> printers;
  std::vector<std::string> opened;
  bool openWorks = true;
  bool printerToolInstalled = false;
};

// The first half has no profile, the second a fitting one. Checking both on one dialog shows that
// a refresh also takes the error marks away again.
TEST_F(SettingsDialogTest, RefreshShowsTheBlockAndTheProfileCheck) {
  D().OutputFile.assign("/tmp/out.prn");
  dialog->RefreshSettingsDialog();
  EXPECT_EQ(dialog->label_printername->Caption(), "Zazazo DA2 130 Rurodu Z2.1");
  EXPECT_EQ(dialog->label_d1->Caption(), "VU2_130 Size: 2240");
  // The box has no field of its own in the block: it is ticked because the output file's name is
  // not empty.
  EXPECT_TRUE(dialog->checktofile->Checked());
  EXPECT_EQ(dialog->FilenameEdit1->FileName(), "/tmp/out.prn");
  // Without a profile the check reports the missing profile and shows the error mark.
  EXPECT_TRUE(dialog->checkbox_error->Checked());
  EXPECT_EQ(dialog->label_errordesc->Caption(), "Incorrect/Missing Profile");
  EXPECT_EQ(dialog->imageError->Hint(), "Incorrect/Missing Profile");
  EXPECT_TRUE(dialog->Shape1->Visible());
  EXPECT_TRUE(dialog->rxerror->Visible());
  EXPECT_EQ(dialog->TabGeneral->ImageIndex(), 0);
  EXPECT_EQ(dialog->Memo4->Lines().size(), 12u);
  EXPECT_EQ(dialog->Image1->Picture().Width(), 150);
  EXPECT_EQ(dialog->Image6->Picture().Width(), 150);
  // The refreshing flag must be down again, or the click handlers would go on ignoring the user.
  EXPECT_FALSE(SettingsRefreshing());

  // A fitting profile clears the mark and checks its print mode's button.
  WriteText(Profile("normal.icc"), ProfileText("NORMAL", 720));
  // The path goes straight into the block; the dialog learns of it only through the refresh that
  // follows.
  D().ProfilePath.assign(Profile("normal.icc"));
  dialog->RefreshSettingsDialog();
  EXPECT_FALSE(dialog->checkbox_error->Checked());
  EXPECT_FALSE(dialog->Shape1->Visible());
  EXPECT_EQ(dialog->TabGeneral->ImageIndex(), -1);
  EXPECT_TRUE(dialog->RadioNormal->Checked());
  EXPECT_EQ(dialog->Label9->Caption(), "Current 720 x 720 dpi.");
}

TEST_F(SettingsDialogTest, StoreTakesProfilePrinterAndTheFileOnlyWhenChecked) {
  printers = {{"ri2", "", "", false}, {"proof", "", "usb://x", true}};
  dialog->FillPrinterList();
  // The refresh comes before the choices below, because it shows the block's own values and would
  // overwrite them.
  dialog->RefreshSettingsDialog();
  dialog->comboPrinterlist->SetItemIndex(1);
  dialog->FilenameEdit1->SetFileName("/tmp/job.prn");
  dialog->checktofile->SetChecked(false);
  dialog->StoreSettingsDialog();
  EXPECT_EQ(D().PrinterIndex, 1);
  // Unticked, the box stores an empty name, although the edit still holds one.
  EXPECT_EQ(D().OutputFile.str(), "");
  EXPECT_FALSE(dialog->FilenameEdit1->Enabled());
  dialog->checktofile->SetChecked(true);
  EXPECT_TRUE(dialog->FilenameEdit1->Enabled());
  dialog->StoreSettingsDialog();
  // The name in the edit outlived the unticked state, so ticking the box again brings it back
  // without typing.
  EXPECT_EQ(D().OutputFile.str(), "/tmp/job.prn");
  // The list text is the queue's name followed by its port, which is why the code that needs the
  // name has to take the text apart.
  EXPECT_EQ(dialog->comboPrinterlist->Items()[1], "proof on usb://x");
}

TEST(SettingsDialogCupsTest, TheListIsTheSchedulersQueuesWithTheDefaultSelected) {
  test::IsolatedEnvironment env;
  THeadlessSession session;
  // A scheduler of the test's own, so the queues are known and the machine's printers play no
  // part.
  test::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Start()) << cupsd.Failure();
  for (const char* q : {"alpha", "beta", "gamma"})
    ASSERT_TRUE(cupsd.AddRawQueue(q)) << cupsd.Failure();
  ASSERT_TRUE(cupsd.SetDefault("beta")) << cupsd.Failure();
  // The module and dialog are made only now, because the dialog reads the queues in its
  // constructor.
  Module module;
  Tfsettings dialog(module);
  TSpoolerError error;
  // Asked a second time, independently of the dialog, to compare names and order entry by entry.
  const std::vector<TSpoolerPrinterInfo> queues = SpoolerPrinters(error);
  ASSERT_EQ(queues.size(), 3u);
  ASSERT_EQ(dialog.comboPrinterlist->Count(), 3);
  int expected = -1;
  for (int i = 0; i < 3; ++i) {
    // Takes the name back out of the list text, which may carry the port as well.
    EXPECT_EQ(PrinterNameOfListText(dialog.comboPrinterlist->Items()[i]), queues[i].DeviceName);
    if (queues[i].IsDefault) expected = i;
  }
  // Without a default among the queues the next comparison would say nothing.
  ASSERT_NE(expected, -1);
  EXPECT_EQ(dialog.comboPrinterlist->ItemIndex(), expected);
  // The refresh then shows the block's own choice (none).
  dialog.RefreshSettingsDialog();
  EXPECT_EQ(dialog.comboPrinterlist->ItemIndex(), -1);
  // A person's choice is stored at once.
  ASSERT_TRUE(dialog.PageControl1->UserSelectPage(1));
  ASSERT_TRUE(dialog.comboPrinterlist->UserSelect(2));
  EXPECT_EQ(module.DriverData().PrinterIndex, 2);
}

// The two profiles differ in mode and resolution. Finding the right file by name therefore shows
// that the button set the mode first and searched with it.
TEST_F(SettingsDialogTest, PrintModeButtonsSetTheModeAndFindTheProfile) {
  WriteText(Profile("draft.icc"), ProfileText("DRAFT", 360));
  WriteText(Profile("hires.icc"), ProfileText("HIRES", 720));
  dialog->RefreshSettingsDialog();
  struct Case {
    TRadioButton* button;
    int dpi, passes;
    const char* profile;
  } cases[] = {{dialog->RadioDraft, 360, 4, "draft.icc"},
               {dialog->RadioHires, 720, 8, "hires.icc"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    // Beeps add up over the cases, so each case checks for exactly one more.
    const int beeps = R().BeepCount();
    dialog->PrintModeClick(c.button);
    EXPECT_EQ(R().BeepCount(), beeps + 1);
    EXPECT_EQ(D().XResolution, c.dpi);
    EXPECT_EQ(D().PassCount, c.passes);
    EXPECT_EQ(ExtractFileName(D().ProfilePath.str()), c.profile);
    EXPECT_EQ(dialog->Edit1->Text(), D().ProfilePath.str());
  }
}

// Setting a radio button in code fires its click, just as a person's click does. The flag is what
// keeps a refresh from writing back into the block it is reading.
TEST_F(SettingsDialogTest, APrintModeClickDuringARefreshDoesNothing) {
  // The whole block is copied and later compared byte by byte, so a change to any field is found.
  const TDriverData before = D();
  SettingsRefreshing() = true;
  dialog->RadioDraft->SetChecked(true);  // fires the click, as a refresh does
  dialog->PrintModeClick(dialog->RadioHires);
  dialog->RadioCustomClick(dialog->RadioCustom);
  // The flag is not a member of the dialog, so left up it could silence the handlers of other
  // dialogs too.
  SettingsRefreshing() = false;
  EXPECT_EQ(std::memcmp(&before, &D(), sizeof before), 0);
  EXPECT_EQ(R().BeepCount(), 0);
  // Outside a refresh the hidden custom button only beeps.
  dialog->RadioCustomClick(dialog->RadioCustom);
  EXPECT_EQ(R().BeepCount(), 1);
  EXPECT_EQ(std::memcmp(&before, &D(), sizeof before), 0);
}

TEST_F(SettingsDialogTest, AUcrPresetKeepsTheInkLimitAndStaysCheckedAfterRefresh) {
  // A limit unlike the presets' surroundings, so that a preset that wrote the ink limit would be
  // noticed.
  D().UcrSettings.MaxInk = 700;
  dialog->RefreshSettingsDialog();
  for (const TUcrPreset& p : kUcrPresets) {
    SCOPED_TRACE(p.Caption);
    auto* button = dialog->Find<TRadioButton>(p.Button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), p.Caption);
    // Unchecked first, so the click has something to change even where a refresh has already
    // checked this button.
    button->SetChecked(false);
    button->Click();
    const TUcrSettings& u = D().UcrSettings;
    EXPECT_EQ(u.X1, p.X1);
    EXPECT_EQ(u.Y1, p.Y1);
    EXPECT_EQ(u.X2, p.X2);
    EXPECT_EQ(u.Y2, p.Y2);
    EXPECT_EQ(u.Mode, 1);
    EXPECT_EQ(u.MaxInk, 700);
    // No preset number is stored. The refresh has to find the button again by comparing the
    // curve's values with the table, and exactly one may match.
    dialog->RefreshSettingsDialog();
    EXPECT_TRUE(button->Checked());
    for (const TUcrPreset& other : kUcrPresets)
      if (&other != &p) {
        EXPECT_FALSE(dialog->Find<TRadioButton>(other.Button)->Checked());
      }
    EXPECT_EQ(dialog->Label24->Caption(), "GCR ID: " + std::to_string(UcrChecksum(u)));
  }
  // "Default GCR" applies "Standard".
  dialog->Button12->Click();
  // 0.4 is the first value of "Standard"; the ink limit is kept here as well.
  EXPECT_EQ(D().UcrSettings.X1, 0.4);
  EXPECT_EQ(D().UcrSettings.MaxInk, 700);
  // Values that are no preset check none.
  D().UcrSettings.X1 = 0.33;
  // 0.33 is in no preset, so a button left checked from before would be wrong.
  dialog->RefreshGcrTab();
  for (const TUcrPreset& p : kUcrPresets)
    EXPECT_FALSE(dialog->Find<TRadioButton>(p.Button)->Checked());
}

TEST_F(SettingsDialogTest, TheCurveHintAndTheModeButtons) {
  // The order is X1, Y1, X2, Y2, ink limit, mode, as the hint further down spells out.
  D().UcrSettings = {0.6, 0.5, 0.8, 0.6, 840, 1};
  dialog->RefreshSettingsDialog();
  EXPECT_TRUE(dialog->rMode1->Checked());
  // The hint is written while the curve is painted, so it is out of date until a repaint.
  dialog->paintboxUCR->Repaint();
  EXPECT_EQ(dialog->paintboxUCR->Hint(), "Data: 0.60 , 0.50 , 0.80 ,0.60 Limit: 840 Mode: 1");
  dialog->RMode0->Click();
  EXPECT_EQ(D().UcrSettings.Mode, 0);
  EXPECT_EQ(D().UcrSettings.MaxInk, 840);
  dialog->RefreshGcrTab();
  EXPECT_TRUE(dialog->RMode0->Checked());
  // A refresh never feeds the mode buttons' clicks back into the block.
  D().UcrSettings.Mode = 7;
  // Mode 7 has no button of its own and is shown as mode 0. If checking that button fed its click
  // back, the block would change from 7 to 0.
  dialog->RefreshGcrTab();
  EXPECT_EQ(D().UcrSettings.Mode, 7);
  EXPECT_TRUE(dialog->RMode0->Checked());
}

// The combo box chooses the channel and the spin edits that channel's angle, so changing one must
// move the other without touching the other channels.
TEST_F(SettingsDialogTest, ScreenAngleButtonsAndTheAngleSpin) {
  D().DitherMethod = 2;
  dialog->RefreshSettingsDialog();
  dialog->Button16->Click();
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(D().ScreenAngles[i], kDefaultScreenAngles[static_cast<std::size_t>(i)]);
  }
  // The last two channels are checked against fixed numbers as well, since the loop compares only
  // with the table.
  EXPECT_EQ(D().ScreenAngles[6], 55.0);
  EXPECT_EQ(D().ScreenAngles[7], 75.0);
  // The spin edits the chosen channel only.
  dialog->ComboBox1->SetItemIndex(3);
  // The index was set in code, so the handler is called by hand. It loads channel 3's angle, 90,
  // into the spin.
  dialog->ComboBox1Change(dialog->ComboBox1);
  EXPECT_EQ(dialog->rxscreenangle->Value(), 90.0);
  dialog->rxscreenangle->SetValue(22.5);
  EXPECT_EQ(D().ScreenAngles[3], 22.5);
  // The neighbouring channel still has its default, 75.
  EXPECT_EQ(D().ScreenAngles[2], 75.0);
  // Without a channel the spin is disabled and edits nothing.
  dialog->ComboBox1->SetItemIndex(-1);
  dialog->RefreshDitherTab();
  EXPECT_FALSE(dialog->rxscreenangle->Enabled());
  // Sets all eight angles to 0, although no channel is chosen.
  dialog->Button17->Click();
  for (double a : D().ScreenAngles) EXPECT_EQ(a, 0.0);
}

// The button's tag is the method's number and also its place in the text table, so a new method
// has to fit both. Method 0 shows the text about noise; the others show the angle panel in its
// place.
TEST_F(SettingsDialogTest, NoiseTextAndAnglePanelFollowTheMethod) {
  dialog->RefreshSettingsDialog();
  for (int m = 0; m < 6; ++m) {
    SCOPED_TRACE(m);
    TRadioButton* button = dialog->Find<TRadioButton>(kDitherMethodTexts[m].Button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), kDitherMethodTexts[m].Caption);
    button->Click();
    EXPECT_EQ(D().DitherMethod, m);
    EXPECT_EQ(button->Tag(), m);
    EXPECT_TRUE(button->Checked());
    EXPECT_EQ(dialog->label_dithername->Caption(), kDitherMethodTexts[m].Name);
    EXPECT_EQ(dialog->label_ditherdesc->Caption(), kDitherMethodTexts[m].Description);
    EXPECT_EQ(dialog->label_noisedesc->Visible(), m == 0);
    EXPECT_EQ(dialog->panelscreen->Visible(), m != 0);
  }
  dialog->spinnoise->SetValue(12);
  EXPECT_EQ(D().NoiseAmount, 12);
  dialog->spinnoise->SetValue(500);
  // 500 is cut to the upper limit of 128 before it is stored.
  EXPECT_EQ(D().NoiseAmount, 128);
}

// Image3 holds the sample picture and Image4 its dithered preview. Plain white asks for no dots,
// so the preview has to stay white all over.
TEST_F(SettingsDialogTest, SolidAndGradientFillTheSamplePicture) {
  dialog->RefreshSettingsDialog();
  // The colour dialog's answer is queued before the click that opens it.
  R().AnswerColor(ColorFromRGB(255, 255, 255));
  dialog->SpeedButton13->Click();
  const TBitmap& preview = dialog->Image4->Picture();
  for (int y = 0; y < preview.Height(); y += 7)
    for (int x = 0; x < preview.Width(); x += 5) EXPECT_EQ(preview.Pixel(x, y), clWhite);
  dialog->SpeedButton14->Click();
  const TBitmap& picture = dialog->Image3->Picture();
  const int h = picture.Height();
  for (int a : {0, 1, h / 2, h - 1}) {
    SCOPED_TRACE(a);
    // Whole-number division: row 0 is 0, and the last row stays below 255. For a height of 100,
    // row 50 would be 50 x 255 / 100 = 127 and row 99 would be 252.
    EXPECT_EQ(picture.ScanLine(a)[0], a * 255 / h);
    // The last byte of the last pixel equals the first byte of the row, so the gradient runs
    // downwards and is even across the width.
    EXPECT_EQ(picture.ScanLine(a)[3 * (picture.Width() - 1) + 2], a * 255 / h);
  }
  // The single channel view is grey.
  dialog->cblackwhite->SetChecked(true);
  const TBitmap& grey = dialog->Image4->Picture();
  // Grey means that the three bytes of a pixel are equal; each third row is looked at.
  for (int y = 0; y < grey.Height(); y += 3) {
    const uint8_t* p = grey.ScanLine(y);
    for (int x = 0; x < grey.Width(); ++x)
      ASSERT_TRUE(p[3 * x] == p[3 * x + 1] && p[3 * x] == p[3 * x + 2]);
  }
}

// The fields are set away from their defaults first, so that a kept value and a reset value can be
// told apart.
TEST_F(SettingsDialogTest, ResetDefaultKeepsPrinterAndProfile) {
  WriteText(Profile("normal.icc"), ProfileText("NORMAL", 720));
  D().ProfilePath.assign(Profile("normal.icc"));
  D().PrinterIndex = 3;
  D().DitherMethod = 4;
  D().XResolution = 360;
  D().OutputFile.assign("/tmp/a.prn");
  dialog->RefreshSettingsDialog();

  R().AnswerMessage(mrNo);
  dialog->Button8->Click();
  // After No the block is as it was.
  EXPECT_EQ(D().DitherMethod, 4);

  R().AnswerMessage(mrYes);
  dialog->Button8->Click();
  ASSERT_GE(R().Messages().size(), 2u);
  EXPECT_EQ(R().Messages().back().Request.Text, "Reset Settings to Default Values?");
  EXPECT_EQ(R().Messages().back().Request.Type, mtConfirmation);
  // Printer and profile are what the reset carries over; the method goes back to 0 and the output
  // file is emptied.
  EXPECT_EQ(D().PrinterIndex, 3);
  EXPECT_EQ(D().ProfilePath.str(), Profile("normal.icc"));
  EXPECT_EQ(D().DitherMethod, 0);
  EXPECT_EQ(D().XResolution, 720);
  EXPECT_EQ(D().OutputFile.str(), "");
  // The box follows the emptied file name, so the dialog was refreshed after the reset.
  EXPECT_FALSE(dialog->checktofile->Checked());
}

TEST_F(SettingsDialogTest, OkWithAProblemAsksAndNoKeepsTheDialogOpenWithNothingStored) {
  // No profile: the check reports a problem.
  R().ScriptModal("fsettings", [this](TForm& form) {
    // The answer must be waiting before the click, because the question is asked inside the OK
    // handler.
    R().AnswerMessage(mrNo);
    EXPECT_TRUE(dialog->Button5->UserClick());
    // With mrNone the modal loop goes on, so the same script can press OK a second time.
    EXPECT_EQ(form.ModalResult(), mrNone);
    EXPECT_FALSE(StateStored());
    R().AnswerMessage(mrYes);
    EXPECT_TRUE(dialog->Button5->UserClick());
  });
  // The refresh runs the settings check whose result the OK button asks about.
  dialog->RefreshSettingsDialog();
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  ASSERT_EQ(R().Messages().size(), 2u);
  EXPECT_EQ(R().Messages()[0].Request.Text,
            "There is a problem with the current settings, do you wish to continue "
            "anyway?\r\rIncorrect/Missing Profile");
  EXPECT_EQ(R().Messages()[0].Request.Type, mtWarning);
  EXPECT_TRUE(StateStored());
  // Loaded into a separate block and compared byte by byte, so the stored state is the complete
  // current one.
  TDriverData stored;
  ASSERT_TRUE(LoadDriverState(module.Registry(), stored));
  EXPECT_EQ(std::memcmp(&stored, &D(), sizeof stored), 0);
}

TEST_F(SettingsDialogTest, OkWithoutAProblemStoresAtOnceAndCancelStoresNothing) {
  WriteText(Profile("normal.icc"), ProfileText("NORMAL", 720));
  D().ProfilePath.assign(Profile("normal.icc"));
  // Cancel is tried first, since once OK has stored the state its absence could no longer be
  // checked.
  R().ScriptModal("fsettings", [this](TForm&) { dialog->Button6->UserClick(); });
  dialog->RefreshSettingsDialog();
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  EXPECT_FALSE(StateStored());
  R().ScriptModal("fsettings", [this](TForm&) { dialog->Button5->UserClick(); });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  // A fitting profile leaves no problem to ask about, so OK closes the dialog without a question.
  EXPECT_TRUE(R().Messages().empty());
  EXPECT_TRUE(StateStored());
}

// The cases build on each other: after "2", a bad or empty input has to leave 2 in place. Spaces
// around a number are accepted, so " 1 " gives 1; "1.5" is no whole number and a cancelled input
// has no value, so both keep that 1.
TEST_F(SettingsDialogTest, DebugModeInputIgnoresBadInput) {
  struct Case {
    std::optional<std::string> answer;
    int32_t expected;
  } cases[] = {{"2", 2}, {"abc", 2}, {"", 2}, {" 1 ", 1}, {"1.5", 1}, {std::nullopt, 1}, {"0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancelled)"));
    // The input box must offer the present value, so it is noted before the click changes it.
    const std::string before = std::to_string(module.DebugPrintMode);
    R().AnswerInput(c.answer);
    dialog->SetDPM1->Click();
    EXPECT_EQ(module.DebugPrintMode, c.expected);
    EXPECT_EQ(R().Inputs().back().Request.Caption, "Set Debug Print Mode");
    EXPECT_EQ(R().Inputs().back().Request.Prompt, "Default =0");
    EXPECT_EQ(R().Inputs().back().Request.Value, before);
  }
}

TEST_F(SettingsDialogTest, FlushCacheCountsAndDeletesOnlyCachedTables) {
  // No cache folder: nothing is shown.
  dialog->FlushCache1->Click();
  // A missing folder is not an error and not a count of 0 either: no message appears at all.
  EXPECT_TRUE(R().Messages().empty());

  const std::string folder = LutCacheFolder(LutCacheTempDir());
  ASSERT_EQ(folder, env.tmp() + "Quillmont/");
  fs::create_directories(folder);
  // A cached table starts with "~QM#" and ends in ".tmp", whatever stands between, so the first
  // three match. The others each miss one end: no tilde, a further ending, another name, another
  // ending.
  for (const char* name : {"~QM#00000001.tmp", "~QM#ABCDEF01.tmp", "~QM#x.tmp", "QM#1.tmp",
                           "~QM#1.tmp.bak", "other.tmp", "~QM#2.lut"})
    WriteText(folder + name, "x");
  dialog->FlushCache1->Click();
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, "3 cached LUT files where deleted.");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
  // The order of a directory listing is not defined, so the names are sorted. In byte order
  // capitals come first and the tilde last.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{"QM#1.tmp", "other.tmp", "~QM#1.tmp.bak", "~QM#2.lut"}));
}

// Each flag is read through a function, because the three do not live in one place: two belong to
// the module and the third to its tables.
TEST_F(SettingsDialogTest, MenuFlagsToggleWithTheirTicks) {
  struct Case {
    TMenuItem* item;
    std::function<bool()> flag;
  } cases[] = {
      {dialog->DefaultProfile1, [this] { return module.UseDefaultProfile; }},
      {dialog->DissableGMA1, [this] { return module.DisableGma; }},
      {dialog->DissableCachedLUT1, [this] { return module.Tables().DisableCachedLut; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item->Caption());
    EXPECT_FALSE(c.item->Checked());
    // The first click goes the way a person's does and the second calls the item directly; both
    // have to turn tick and flag together.
    EXPECT_TRUE(c.item->UserClick());
    EXPECT_TRUE(c.item->Checked());
    EXPECT_TRUE(c.flag());
    c.item->Click();
    EXPECT_FALSE(c.item->Checked());
    EXPECT_FALSE(c.flag());
  }
  // Items whose work this version does not do are there, disabled, with the hint.
  for (TMenuItem* i : {dialog->CustomProfile1, dialog->CustomProfile11, dialog->PrintSwatches1,
                       dialog->ColorPatches1, dialog->ColorPatches2, dialog->CMYK1,
                       dialog->CMYKOrGr1, dialog->CMYKOrGrRdBl1, dialog->LinearCurveTest1,
                       dialog->SingleRamp1, dialog->ColorPatches3, dialog->PrintSavedPatches1}) {
    SCOPED_TRACE(i->Caption());
    EXPECT_FALSE(i->Enabled());
    EXPECT_EQ(i->Hint(), kNotAvailableHint);
  }
  EXPECT_FALSE(dialog->Button15->Enabled());
  EXPECT_EQ(dialog->Button15->Hint(), kNotAvailableHint);
}

TEST_F(SettingsDialogTest, CalcInkMixtureShowsTheSeparationAndCopiesIt) {
  // Without a profile the curves are the identity; without black generation the inks come
  // back as given.
  D().UcrSettings = ApplyPreset(D().UcrSettings, kUcrPresets[0]);
  // The numbers are cyan, magenta, yellow, black and gamma, so the text shows the first three and
  // the black in brackets.
  R().AnswerInput("10 20 30 40 0");
  dialog->CalcInkMixture1->Click();
  ASSERT_EQ(R().Messages().size(), 1u);
  // One text for both checks, since the clipboard must get exactly what the message shows.
  const std::string expected =
      "10,20,30 [40] \r\rC: 10\rM: 20\rY: 30\rK: 40\r\rO: 0\rG: 0\rR: 0\rB: 0";
  EXPECT_EQ(R().Messages()[0].Request.Text, expected);
  EXPECT_EQ(Clipboard().AsText(), expected);
  EXPECT_EQ(R().Inputs()[0].Request.Caption, "Calculate Ink Separation");
  EXPECT_EQ(R().Inputs()[0].Request.Prompt, "Enter the Ink Code [ix iy iz [im]  Gamma]");
  EXPECT_EQ(R().Inputs()[0].Request.Value, "");

  // Commas separate too; a missing black and gamma come from the appended zeros; the ink
  // limit holds the colour inks.
  D().UcrSettings = kDefaultUcrSettings;
  // Three inks at 200 add up to 600. Held to 300 they come out at 100 each.
  D().UcrSettings.MaxInk = 300;
  R().AnswerInput("200,200,200");
  dialog->CalcInkMixture1->Click();
  ASSERT_EQ(R().Messages().size(), 2u);
  EXPECT_EQ(R().Messages()[1].Request.Text,
            "200,200,200 [0] \r\rC: 100\rM: 100\rY: 100\rK: 0\r\rO: 0\rG: 0\rR: 0\rB: 0");

  // Empty input does nothing; an item that is no number ends with the conversion error.
  R().AnswerInput("");
  dialog->CalcInkMixture1->Click();
  // Still two messages, so the empty input was dropped without a word.
  EXPECT_EQ(R().Messages().size(), 2u);
  R().AnswerInput("1 2 x 4");
  dialog->CalcInkMixture1->Click();
  ASSERT_EQ(R().Messages().size(), 3u);
  // Only the item that failed is looked for, not the full wording of the conversion error.
  EXPECT_NE(R().Messages()[2].Request.Text.find("'x'"), std::string::npos);
  EXPECT_EQ(R().Messages()[2].Request.Type, mtError);
}

// Three stages in turn: no profile gives an error and no question, No leaves the file alone, and
// Yes writes the section.
TEST_F(SettingsDialogTest, WriteGmaToProfileNeedsAProfileAndAsks) {
  dialog->WriteGMAtoProfile1->Click();
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, "No Profile Selected!");
  EXPECT_EQ(R().Messages()[0].Request.Type, mtError);

  WriteText(Profile("normal.icc"), ProfileText("NORMAL", 720));
  D().ProfilePath.assign(Profile("normal.icc"));
  R().AnswerMessage(mrNo);
  dialog->WriteGMAtoProfile1->Click();
  // The file is read again from disk, because the block in memory could not show whether it was
  // written.
  EXPECT_EQ(ReadFileBytes(Profile("normal.icc")).find("[GAM_0]"), std::string::npos);
  R().AnswerMessage(mrYes);
  dialog->WriteGMAtoProfile1->Click();
  EXPECT_EQ(R().Messages().back().Request.Text,
            "Do you want to overwrite the existing Default GMA with the current one?\r\rYou "
            "should save the old one before you proceed.");
  // The section is written under the name GAM_0, and that spelling is what has to be searched for.
  EXPECT_NE(ReadFileBytes(Profile("normal.icc")).find("[GAM_0]"), std::string::npos);
  // Nothing else of the profile is lost.
  EXPECT_NE(ReadFileBytes(Profile("normal.icc")).find("Output_Catagory=NORMAL"), std::string::npos);
}

TEST_F(SettingsDialogTest, FindClosestAndSelectProfile) {
  dialog->RefreshSettingsDialog();
  // The profile folder is still empty, so the search has to fail with a warning.
  dialog->Button2->Click();
  EXPECT_EQ(R().BeepCount(), 1);
  ASSERT_EQ(R().Messages().size(), 1u);
  EXPECT_EQ(R().Messages()[0].Request.Text, "No matching profile found!");
  EXPECT_EQ(R().Messages()[0].Request.Type, mtWarning);

  // 880 differs from the 900 the helper writes by default, so finding it in the block below shows
  // that the profile's own limit was taken over.
  WriteText(Profile("hires.icc"), ProfileText("HIRES", 720, 880));
  dialog->Button2->Click();
  EXPECT_EQ(D().ProfilePath.str(), Profile("hires.icc"));
  EXPECT_EQ(D().PassCount, 8);
  EXPECT_EQ(D().UcrSettings.MaxInk, 880);
  // The second search adds no message to the warning of the first.
  EXPECT_EQ(R().Messages().size(), 1u);
  EXPECT_TRUE(dialog->RadioHires->Checked());

  // "Select Profile": the manager's choice becomes current; a cancelled manager changes
  // nothing.
  WriteText(Profile("draft.icc"), ProfileText("DRAFT", 360));
  std::string asked;
  // The manager is replaced by a function that gets the current path and returns the chosen one,
  // or nothing when cancelled.
  dialog->ChooseProfile = [&](const std::string& current) -> std::optional<std::string> {
    asked = current;
    return std::nullopt;
  };
  dialog->Button19->Click();
  EXPECT_EQ(asked, Profile("hires.icc"));
  EXPECT_EQ(D().ProfilePath.str(), Profile("hires.icc"));
  dialog->ChooseProfile = [&](const std::string&) -> std::optional<std::string> {
    return Profile("draft.icc");
  };
  dialog->Button19->Click();
  EXPECT_EQ(D().ProfilePath.str(), Profile("draft.icc"));
  // The chosen profile brings its resolution with it, as the found one did.
  EXPECT_EQ(D().XResolution, 360);
  EXPECT_EQ(dialog->Edit1->Text(), Profile("draft.icc"));
  EXPECT_TRUE(dialog->RadioDraft->Checked());
}

// SpeedButton11 opens the queue's page and SpeedButton10 its options page; each has its own
// message for a page that does not open. With no printer chosen nothing is opened, and the name in
// the message is empty.
TEST_F(SettingsDialogTest, QueueButtonsOpenTheQueuePagesOrSayTheyAreNotAvailable) {
  printers = {{"ri2", "", "", false}, {"Proof Room", "", "ipp://host/x", false}};
  dialog->FillPrinterList();
  struct Case {
    int index;
    bool opens;
    TSpeedButton* button;
    std::string url, message;
  } cases[] = {
      {0, true, dialog->SpeedButton11, "http://localhost:631/printers/ri2", ""},
      {1, true, dialog->SpeedButton10,
       "http://localhost:631/admin?op=set-printer-options&printer_name=Proof%20Room", ""},
      {0, false, dialog->SpeedButton11, "http://localhost:631/printers/ri2",
       "Queue for Printer ri2 is not available"},
      {1, false, dialog->SpeedButton10,
       "http://localhost:631/admin?op=set-printer-options&printer_name=Proof%20Room",
       "\"Printer Properties\" for Proof Room are not available"},
      {-1, true, dialog->SpeedButton11, "", "Queue for Printer  is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + c.message);
    // The list of opened pages is emptied for each case, while messages add up and are counted
    // from the value noted next.
    opened.clear();
    const std::size_t messages = R().Messages().size();
    openWorks = c.opens;
    dialog->comboPrinterlist->SetItemIndex(c.index);
    c.button->Click();
    EXPECT_EQ(opened, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url});
    if (c.message.empty()) {
      EXPECT_EQ(R().Messages().size(), messages);
    } else {
      ASSERT_EQ(R().Messages().size(), messages + 1);
      EXPECT_EQ(R().Messages().back().Request.Text, c.message);
    }
  }
  // A queue that is gone since the list was filled is not available either.
  printers.erase(printers.begin());
  opened.clear();
  // The combo box still lists the queue, because it was not filled again. The click has to ask for
  // the printers anew to notice that it is gone.
  dialog->comboPrinterlist->SetItemIndex(0);
  dialog->SpeedButton11->Click();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(R().Messages().back().Request.Text, "Queue for Printer ri2 is not available");
}

TEST_F(SettingsDialogTest, AddAsksOpensThePrinterToolAndSelectsTheNewQueue) {
  printers = {{"ri2", "", "", false}};
  dialog->FillPrinterList();
  R().AnswerMessage(mrNo);
  dialog->SpeedButton12->Click();
  // After No neither a page nor a program is opened.
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(R().Messages()[0].Request.Type, mtInformation);
  // The first 50 characters are the first sentence of 48, the line break and the T that begins the
  // next one.
  EXPECT_EQ(R().Messages()[0].Request.Text.substr(0, 50),
            "You need to select an installed Windows Printer.\rT");

  // The scheduler's page; two queues appear meanwhile, the last one stays selected.
  dialog->OpenDocument = [this](const std::string& target) {
    // The queues appear while the page is being opened, so the dialog has to read its list again
    // after the call returns.
    opened.push_back(target);
    printers.push_back({"new1", "", "", false});
    printers.push_back({"new2", "", "", false});
    return true;
  };
  R().AnswerMessage(mrYes);
  dialog->SpeedButton12->Click();
  EXPECT_EQ(opened, std::vector<std::string>{kAddPrinterUrl});
  EXPECT_EQ(dialog->comboPrinterlist->Count(), 3);
  // One queue was there and two came, so the last has index 2. It is selected and stored in the
  // block without a further step.
  EXPECT_EQ(dialog->comboPrinterlist->ItemIndex(), 2);
  EXPECT_EQ(D().PrinterIndex, 2);
  // With the desktop's printer tool installed, the tool.
  printerToolInstalled = true;
  opened.clear();
  R().AnswerMessage(mrYes);
  dialog->SpeedButton12->Click();
  // The page hook still set here would have added its own address, so the single "run" entry shows
  // that the tool was used instead of it.
  EXPECT_EQ(opened, std::vector<std::string>{std::string("run ") + kPrinterTool});
}

TEST_F(SettingsDialogTest, MoreInfoShowsTheTopicFromTheHelpFile) {
  WriteText(env.host() + "Data/" + kHelpFileName,
            "[Dither]\nLine1=Screens turn colours into dots.\nLine2=Use noise 4 to 16.\n"
            "[Printer Info]\nLine1=The RI2-130.\n");
  // The fixture's dialog was made before the file existed and looked for it then, so a second one
  // is needed.
  Tfsettings fixed(module);  // fixes the help file when it is made
  EXPECT_EQ(fixed.HelpFile(), env.host() + "Data/" + kHelpFileName);
  // The test's file has only two of the topics, but the popup must appear with its title for each
  // button.
  for (const THelpButton& b : kHelpButtons) {
    SCOPED_TRACE(b.Topic);
    auto* button = fixed.Find<TSpeedButton>(b.Button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Caption(), "More Info...");
    button->Click();
    ASSERT_NE(fixed.HelpPopup(), nullptr);
    EXPECT_EQ(fixed.HelpPopup()->labelTopic->Caption(), b.Topic);
    EXPECT_TRUE(fixed.HelpPopup()->Visible());
  }
  fixed.SpeedButton19->Click();
  // The numbered lines of the section are joined with a carriage return and a line feed, with none
  // after the last.
  EXPECT_EQ(fixed.HelpPopup()->memoHelp->Text(),
            "Screens turn colours into dots.\r\nUse noise 4 to 16.");
  // Beside its button.
  EXPECT_GT(fixed.HelpPopup()->Left(), fixed.SpeedButton19->ClientToScreen({0, 0}).X);
}

TEST_F(SettingsDialogTest, TheHelpFileForThisDriverHasEveryTopic) {
  std::string root = ZZ_TEST_DATA_DIR;
  // Cuts the tail off the test data folder to reach the root of the source tree, so the defined
  // path must end in exactly these characters.
  root.erase(root.size() - std::strlen("/tests/data"));
  const std::string shipped = root + "/plugin/data/" + kHelpFileName;
  ASSERT_TRUE(FileExists(shipped)) << shipped;
  for (const THelpButton& b : kHelpButtons) {
    SCOPED_TRACE(b.Topic);
    // More than 80 characters, so a topic with just a heading or a few words fails.
    EXPECT_GT(HelpTopicText(shipped, b.Topic).size(), 80u);
  }
  // Without the file in the data folder the host folder's is used.
  EXPECT_EQ(HelpFilePath(env.host() + "Data/", env.host()), env.host() + kHelpFileName);
}

TEST_F(SettingsDialogTest, ManualButtonNamesAMissingManual) {
  dialog->SpeedButton117->Click();
  ASSERT_EQ(R().Messages().size(), 1u);
  // The message has to name the full path, so that the user knows where the manual is expected.
  EXPECT_NE(R().Messages()[0].Request.Text.find(env.host() + "Quillmont.pdf"), std::string::npos);
  EXPECT_TRUE(opened.empty());
  WriteText(env.host() + "Quillmont.pdf", "%PDF-1.4\n");
  dialog->SpeedButton117->Click();
  // The file is looked for at each click, so the manual added in the meantime is found by the same
  // dialog.
  EXPECT_EQ(opened, std::vector<std::string>{env.host() + "Quillmont.pdf"});
  EXPECT_EQ(R().Messages().size(), 1u);
}

TEST_F(SettingsDialogTest, OutputButtonsPathsSendFileAndTestPage) {
  dialog->RefreshSettingsDialog();
  // "Set Paths...": the system path editor.
  R().ScriptModal("fpaths", [](TForm& form) { form.SetModalResult(mrCancel); });
  dialog->Button9->Click();
  // The name of the form is noted when it is shown, which proves that the button opened the path
  // editor and not another dialog.
  EXPECT_EQ(R().ModalForms(), std::vector<std::string>{"fpaths"});

  // "Send File": the open dialog starts at the output file; a cancelled dialog sends nothing.
  dialog->FilenameEdit1->SetFileName("/tmp/last.prn");
  R().AnswerFileDialog(std::nullopt);
  dialog->Button4->Click();
  ASSERT_EQ(R().FileDialogs().size(), 1u);
  // The request is kept even though the dialog was cancelled, so its title, filter and starting
  // name can still be checked.
  const TFileDialogRequest& open = R().FileDialogs()[0].Request;
  EXPECT_EQ(open.Title, "Spool PrintJob");
  EXPECT_EQ(open.Filter, "Print File (*.prn;*.plt)|*.prn;*.plt|All Files (*.*)|*.*");
  EXPECT_EQ(open.FileName, "/tmp/last.prn");

  // "Test Page": the test page through the module into the output file of the dialog.
  const std::string out = env.root().file("test-page.prn");
  // The box and the name are set in the dialog only; the test page has to bring them into the
  // block before it prints.
  dialog->checktofile->SetChecked(true);
  dialog->FilenameEdit1->SetFileName(out);
  module.DriverData().XResolution = module.DriverData().YResolution = 360;
  module.DriverData().DitherMethod = 1;
  dialog->Button1->Click();
  EXPECT_EQ(D().OutputFile.str(), out);
  ASSERT_TRUE(FileExists(out));
  // More than 1000 bytes, so the file holds more than an empty job.
  EXPECT_GT(FileSize(out), 1000);
}

// The paint box serves as a trigger: its first painting starts the animation and hides the box, so
// it does not fire a second time.
TEST_F(SettingsDialogTest, TheFirstPaintStartsTheStatusAnimation) {
  EXPECT_TRUE(dialog->PaintBox1->Visible());
  EXPECT_FALSE(dialog->RxGIFAnimator1->Active());
  dialog->PaintBox1->Repaint();
  EXPECT_FALSE(dialog->PaintBox1->Visible());
  EXPECT_TRUE(dialog->RxGIFAnimator1->Active());
}

TEST_F(SettingsDialogTest, DeveloperAidsLoadSaveResetAndCopy) {
  // UserClick refuses a control that a person cannot reach, while Click, used below, runs the
  // handler all the same.
  for (TSpeedButton* b : {dialog->SpeedButton2, dialog->SpeedButton3, dialog->SpeedButton4,
                          dialog->SpeedButton5, dialog->SpeedButton6})
    EXPECT_FALSE(b->UserClick()) << b->Name();  // out of a person's reach
  D().DitherMethod = 3;
  dialog->SpeedButton3->Click();  // save reg
  D().DitherMethod = 1;
  dialog->SpeedButton2->Click();  // load reg
  // The 3 was stored before the block was changed to 1, so getting it back shows that the value
  // came from the registry.
  EXPECT_EQ(D().DitherMethod, 3);
  dialog->RefreshSettingsDialog();
  EXPECT_EQ(R().BeepCount(), 1);
  dialog->SpeedButton4->Click();  // reset
  EXPECT_EQ(D().DitherMethod, 0);
  // The reset changes the block only, so the dialog still shows method 3 from the last refresh
  // until the next button brings the two together.
  EXPECT_TRUE(dialog->rcluster->Checked());  // not refreshed
  dialog->SpeedButton5->Click();             // data -> sc
  EXPECT_TRUE(dialog->rfsdither->Checked());
  dialog->Edit1->SetText("x.icc");
  // The other direction: what stands in the dialog goes into the block.
  dialog->SpeedButton6->Click();  // src -> data
  EXPECT_EQ(D().ProfilePath.str(), "x.icc");
}

TEST_F(SettingsDialogTest, PresetControlsAndCustomTabsUseTheirHooks) {
  std::vector<std::string> calls;
  dialog->OnPresetStore = [&] { calls.push_back("store"); };
  dialog->OnPresetDelete = [&] { calls.push_back("delete"); };
  dialog->OnPresetChoose = [&] { calls.push_back("choose"); };
  // Records whether the refreshing flag is up at the moment of the call. The pages' own handlers
  // depend on it while their controls are being filled.
  dialog->RefreshCustomTabs = [&] { calls.push_back(SettingsRefreshing() ? "refresh" : "?"); };
  dialog->StoreCustomTabs = [&] { calls.push_back("tabs"); };
  EXPECT_EQ(dialog->SpeedButton1->Hint(), "Store Current Settings");
  EXPECT_EQ(dialog->SpeedButton9->Hint(), "Remove Current Settings from list.");
  dialog->SpeedButton1->Click();
  dialog->SpeedButton9->Click();
  dialog->comboPreset->SetItems({"a"});
  dialog->comboPreset->UserSelect(0);
  dialog->RefreshSettingsDialog();
  dialog->StoreSettingsDialog();
  // One entry for each action, in order. A "?" instead of "refresh" would mean that the hook ran
  // outside the refreshing flag.
  EXPECT_EQ(calls, (std::vector<std::string>{"store", "delete", "choose", "refresh", "tabs"}));
}

TEST_F(SettingsDialogTest, PagesComeInOrderAndAdoptedPagesGoWhereTheyAreMeant) {
  std::vector<std::string> captions;
  for (int i = 0; i < dialog->PageControl1->PageCount(); ++i)
    captions.push_back(dialog->PageControl1->Page(i)->Caption());
  // The custom print mode's pages come last.
  EXPECT_EQ(captions, (std::vector<std::string>{"General", "Output", "Profiles", "Dither", "GCR",
                                                "Properties", "Page Size"}));
  EXPECT_EQ(dialog->PageNamed(kPageSizeTab), dialog->customForm->TabSize);
  // A form of its own, so the pages it owns are adopted by a dialog that did not make them.
  TForm other;
  auto* props = NewControl<TTabSheet>(&other, nullptr, "TabProperties", 0, 0, 10, 10,
                                      {.Caption = "Properties"});
  auto* size =
      NewControl<TTabSheet>(&other, nullptr, "TabSize", 0, 0, 10, 10, {.Caption = "Page Size"});
  // Both pages go in at index 1, the later one in front: "Page Size" is put there first and is
  // then pushed to index 2 by "Properties".
  dialog->AdoptPage(size, 1);
  dialog->AdoptPage(props, 1);
  captions.clear();
  for (int i = 0; i < dialog->PageControl1->PageCount(); ++i)
    captions.push_back(dialog->PageControl1->Page(i)->Caption());
  EXPECT_EQ(captions,
            (std::vector<std::string>{"General", "Properties", "Page Size", "Output", "Profiles",
                                      "Dither", "GCR", "Properties", "Page Size"}));
  // Pages put in behind the first one must not change which page is shown.
  EXPECT_EQ(dialog->PageControl1->ActivePage(), dialog->TabGeneral);
  // Done by hand because the other form is a local and would otherwise be destroyed while the
  // dialog still shows its pages.
  dialog.reset();  // the pages go with their own form
}

TEST_F(SettingsDialogTest, OpeningRefreshesAndReportsOk) {
  D().DitherMethod = 2;
  bool sawRefresh = false;
  R().ScriptModal("fsettings", [&](TForm& form) {
    auto& d = static_cast<Tfsettings&>(form);
    // Method 2 was set in the block only, so the checked button proves that opening refreshed the
    // dialog before it was shown.
    sawRefresh = d.rfinescreen->Checked() && d.PageControl1->ActivePage() == d.TabGeneral;
    d.Button5->UserClick();
    R().AnswerMessage(mrYes);  // the missing profile's question
  });
  // Queued before the dialog opens, so the answer is waiting when the script presses OK and the
  // missing profile is asked about.
  R().AnswerMessage(mrYes);
  EXPECT_EQ(OpenSettingsDialog(module), 1);
  EXPECT_TRUE(sawRefresh);
  R().ScriptModal("fsettings",
                  [&](TForm& form) { static_cast<Tfsettings&>(form).Button6->UserClick(); });
  // OK returned 1 above and Cancel returns 0, also when the dialog is opened on a named page.
  EXPECT_EQ(OpenSettingsDialog(module, kPageSizeTab), 0);
}

TEST_F(SettingsDialogTest, CallbackCommandThreeOpensTheDialogAndReloadsTheProfile) {
  WriteText(Profile("normal.icc"), ProfileText("NORMAL", 720));
  D().ProfilePath.assign(Profile("normal.icc"));
  bool shown = false;
  R().ScriptModal("fsettings", [&](TForm& form) {
    auto& d = static_cast<Tfsettings&>(form);
    shown = d.Edit1->Text() == Profile("normal.icc");
    d.Button6->UserClick();
  });
  module.ChoosePluginCallback(kCallbackSettings, nullptr, 720, 720);
  EXPECT_TRUE(shown);
  EXPECT_EQ(R().ModalForms(), std::vector<std::string>{"fsettings"});
  // The profile is loaded again after the dialog closes, even though it was cancelled.
  EXPECT_TRUE(module.Profiles().ProfileLoaded());
  // Other commands open nothing.
  module.ChoosePluginCallback(7, nullptr, 720, 720);
  // Still the one dialog from before, so command 7 opened nothing.
  EXPECT_EQ(R().ModalForms().size(), 1u);
}

TEST_F(SettingsDialogTest, CustomGcrOpensTheEditorAndRefreshesTheTab) {
  dialog->RefreshSettingsDialog();
  // Stands in for the editor: it changes the block and returns true, as after OK. The checked
  // button then shows that the tab was refreshed afterwards.
  dialog->EditBlackGenerationHook = [this] {
    D().UcrSettings = ApplyPreset(D().UcrSettings, kUcrPresets[3]);
    return true;
  };
  dialog->buttonsetUCR->Click();
  EXPECT_TRUE(dialog->rHeavyUCR->Checked());
}

// ---- The black-generation graph and editor

TEST(BlackGenerationTest, TheSplitFollowsThePresetsAndTheInkLimit) {
  // The colour value is the amount of each of the three colour inks, not their sum. At a limit of
  // 300, three inks at 200 would need 600 and are cut to 100 each. The limit of 1020 is 4 x 255
  // and so holds nothing back.
  struct Case {
    const char* name;
    TUcrSettings ucr;
    int grey, black, colour;
  } cases[] = {
      // No black generation: all black, no colour.
      {"none", ApplyPreset({0, 0, 0, 0, 1020, 0}, kUcrPresets[0]), 200, 200, 0},
      // Total: the colour inks take all of it.
      {"total", ApplyPreset({0, 0, 0, 0, 1020, 0}, kUcrPresets[3]), 200, 0, 200},
      // The ink limit holds three colour inks at 300 to 100 each.
      {"total, limit 300", ApplyPreset({0, 0, 0, 0, 300, 0}, kUcrPresets[3]), 200, 0, 100},
      {"standard, paper", kDefaultUcrSettings, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkCurves curves;
    curves.SetUcrSettings(c.ucr);
    const TBlackSplit s = BlackSplitAt(curves, c.grey);
    EXPECT_EQ(s.Black, c.black);
    EXPECT_EQ(s.Colour, c.colour);
  }
  // The standard curve lays light greys onto the colour inks and keeps dark ones black.
  InkCurves standard;
  // At 60 the colour inks carry the whole grey and at 250 black does. In between, at 128, both
  // must take part, so the curve has no sudden change from one to the other there.
  EXPECT_EQ(BlackSplitAt(standard, 60).Colour, 60);
  EXPECT_EQ(BlackSplitAt(standard, 60).Black, 0);
  EXPECT_EQ(BlackSplitAt(standard, 250).Colour, 0);
  EXPECT_EQ(BlackSplitAt(standard, 250).Black, 250);
  const TBlackSplit middle = BlackSplitAt(standard, 128);
  EXPECT_GT(middle.Colour, 0);
  EXPECT_GT(middle.Black, 0);
}

TEST(BlackGenerationTest, TheGraphDrawsBothTracesAndItsAxes) {
  const TBitmap none =
      BlackGenerationGraph(ApplyPreset(kDefaultUcrSettings, kUcrPresets[0]), 200, 160);
  const TBitmap total =
      BlackGenerationGraph(ApplyPreset(kDefaultUcrSettings, kUcrPresets[3]), 200, 160);
  EXPECT_EQ(none.Width(), 200);
  EXPECT_EQ(none.Height(), 160);
  // The first and the fourth preset are opposite ends, all black and all colour, so their graphs
  // cannot be alike.
  EXPECT_FALSE(none == total);
  // Counts the pixels of exactly one colour, which tells whether a trace was drawn without fixing
  // its shape.
  auto count = [](const TBitmap& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
    return n;
  };
  // A trace at zero still has to be drawn, so it must show even where no colour ink is used.
  EXPECT_GT(count(none, kColourTraceColour), 100);  // along the bottom
  EXPECT_GT(count(total, kColourTraceColour), 100);
  // A very small graph must still come back in the size asked for.
  EXPECT_EQ(BlackGenerationGraph(kDefaultUcrSettings, 30, 30).Width(), 30);
}

// The editor is opened on the module directly, without the settings dialog around it.
class BlackGenerationEditorTest : public ::testing::Test {
 protected:
  test::IsolatedEnvironment env;
  THeadlessSession session;
  Module module;
};

TEST_F(BlackGenerationEditorTest, OkTakesTheWorkingSetAndCancelPutsTheCopyBack) {
  // These are the values of "Standard", so the editor has to recognize them and select the second
  // entry of its list.
  module.DriverData().UcrSettings = {0.4, 0.5, 0.7, 1.0, 900, 1};
  session.Renderer().ScriptModal("fbgeditor", [](TForm& form) {
    auto& e = static_cast<Tfbgeditor&>(form);
    EXPECT_EQ(e.comboPreset->ItemIndex(), 1);  // "Standard Mode"
    EXPECT_EQ(e.spinLimit->Value(), 900);
    e.editX1->UserSetText("0.25");
    // One changed value no longer fits a preset, so the list shows none.
    EXPECT_EQ(e.comboPreset->ItemIndex(), -1);
    e.spinLimit->UserSetText("800");
    e.ButtonOK->UserClick();
  });
  EXPECT_TRUE(EditBlackGeneration(module));
  EXPECT_EQ(module.DriverData().UcrSettings.X1, 0.25);
  EXPECT_EQ(module.DriverData().UcrSettings.MaxInk, 800);
  EXPECT_FALSE(module.Profiles().ProfileLoaded());

  session.Renderer().ScriptModal("fbgeditor", [](TForm& form) {
    auto& e = static_cast<Tfbgeditor&>(form);
    e.comboPreset->UserSelect(3);
    // The preset has filled the fields, so there is a real change for Cancel to undo.
    EXPECT_EQ(e.editX2->Value(), 0.0);
    EXPECT_EQ(e.spinLimit->Value(), 800);  // a preset keeps the ink limit
    e.ButtonCancel->UserClick();
  });
  EXPECT_FALSE(EditBlackGeneration(module));
  // Cancel goes back to the values accepted in the first round, 0.25 and 0.7, not to the ones the
  // test began with.
  EXPECT_EQ(module.DriverData().UcrSettings.X1, 0.25);
  EXPECT_EQ(module.DriverData().UcrSettings.X2, 0.7);
}

// ---- The dither preview's engine

TEST(DitherPreviewTest, WhiteStaysWhiteAndGreyDithersToAboutItsShare) {
  for (int method : {0, 1, 2, 3}) {
    SCOPED_TRACE(method);
    Screening screening;
    // The folder does not exist, so no screen file can be read from it; each method still has to
    // give usable dots.
    screening.LoadScreens(method, "/nonexistent/", 720, 720);
    // Without noise, so the shares below depend on the screen alone.
    screening.SetNoise(0);
    TBitmap white(40, 40, pf24bit);
    const TBitmap shown = RenderDitherPreview(screening, white, method, {}, false);
    EXPECT_TRUE(shown == white);
    TBitmap grey(64, 64, pf24bit);
    for (int y = 0; y < 64; ++y) std::memset(grey.ScanLine(y), 128, 64 * 3);
    const TBitmap dots = RenderDitherPreview(screening, grey, method, {}, false);
    int dark = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64 * 3; ++x) {
        // Bytes are counted, one for each channel of a pixel, and each must be fully on or off.
        const uint8_t v = dots.ScanLine(y)[x];
        ASSERT_TRUE(v == 0 || v == 255);
        dark += v == 0;
      }
    // Grey 128 should leave 127 / 255 = 0.498 of the 12288 bytes dark. The tolerance lets the
    // share lie between 0.42 and 0.58.
    EXPECT_NEAR(dark / double(64 * 64 * 3), 0.5, 0.08);
  }
}

TEST(DitherPreviewTest, SameInputSameDots) {
  TBitmap picture(50, 30, pf24bit);
  // A pattern that differs from byte to byte, 150 bytes to a row of 50 pixels, so a shifted or
  // changed dot is likely to show.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 150; ++x)
      picture.ScanLine(y)[x] = static_cast<uint8_t>((x * 7 + y * 13) & 255);
  const std::array<double, kMaxPlanes> angles{45, 15, 75, 90, 15, 45, 55, 75};
  auto run = [&](int method) {
    // A new object for each run, so nothing left over from the first can make the second differ or
    // agree.
    Screening screening;
    screening.LoadScreens(method, "/nonexistent/", 720, 720);
    // With noise on, equal results mean that the noise repeats as well.
    screening.SetNoise(8);
    return RenderDitherPreview(screening, picture, method, angles, true);
  };
  for (int method : {0, 2}) EXPECT_TRUE(run(method) == run(method));
}

}  // namespace
}  // namespace zezivo
