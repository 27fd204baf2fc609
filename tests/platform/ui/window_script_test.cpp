// Steps a person gives on the command line, played on a window shown headless.
#include "platform/ui/window_script.h"

#include <filesystem>
#include <string>
#include <vector>

#include "ui_test_support.h"

namespace zezivo {
namespace {

using WindowScript = UiTest;

// A settings-like dialog: two tabs, a labelled spin edit, a method group, a combo, a
// button that asks a question and one that asks for a name, an expert menu.
class TStepsForm : public TForm {
 public:
  TStepsForm() {
    SetName("fsteps");
    SetCaption("Steps");
    SetBounds(0, 0, 400, 300);
    Combo->SetItems({"0. Black", "1. Cyan", "2. Magenta"});
    Combo->SetStyle(csDropDownList);
    auto* system = new TMenuItem(this);
    system->SetName("System1");
    system->SetCaption("System");
    Popup->Items().Add(system);
    auto* flush = new TMenuItem(this);
    flush->SetName("FlushCache1");
    flush->SetCaption("Flush Cache");
    flush->OnClick = [this](TComponent*) { log.push_back("flush"); };
    system->Add(flush);
    auto* off = new TMenuItem(this);
    off->SetName("Off1");
    off->SetCaption("Disabled Item");
    off->SetEnabled(false);
    system->Add(off);
  }
  std::vector<std::string> log;
  TPageControl* Pages = Add<TPageControl>(this, "Pages", 0, 0, 400, 250, {});
  TTabSheet* TabGeneral = Add<TTabSheet>(Pages, "TabGeneral", 0, 0, 0, 0, {.Caption = "General"});
  TTabSheet* TabDither = Add<TTabSheet>(Pages, "TabDither", 0, 0, 0, 0, {.Caption = "&Dither"});
  TButton* Ask = Add<TButton>(
      TabGeneral, "Button8", 8, 8, 100, 25,
      {.Caption = "Reset Default", .OnClick = [this](TComponent*) {
         log.push_back(MessageDlg("Reset?", mtConfirmation, mbYesNo) == mrYes ? "reset yes"
                                                                              : "reset no");
       }});
  TButton* Name =
      Add<TButton>(TabGeneral, "SpeedButton1", 8, 40, 100, 25,
                   {.Caption = "Store", .OnClick = [this](TComponent*) {
                      std::string n;
                      log.push_back(InputQuery("Remember", "Name", n) ? "name " + n : "no name");
                    }});
  TButton* Hidden =
      Add<TButton>(TabGeneral, "Hidden", 8, 72, 100, 25, {.Caption = "Hidden", .Visible = false});
  TLabel* NoiseLabel = Add<TLabel>(TabDither, "Label3", 8, 10, 60, 13, {.Caption = "Noise:"});
  TSpinEdit* Noise = Add<TSpinEdit>(TabDither, "spinnoise", 80, 8, 60, 21, {});
  TRadioButton* Ed =
      Add<TRadioButton>(TabDither, "rfsdither", 8, 40, 150, 17, {.Caption = "Error Diffusion"});
  TRadioButton* Ordered = Add<TRadioButton>(TabDither, "rbayerdither", 8, 60, 150, 17,
                                            {.Caption = "Bayer Ordered Dither "});
  TButton* Ucr = Add<TButton>(TabDither, "btnUcr", 200, 40, 80, 25, {.Caption = "UCR / GCR"});
  TComboBox* Combo = Add<TComboBox>(TabDither, "ComboBox1", 8, 90, 150, 21, {});
  TTrackBar* Slider = Add<TTrackBar>(TabDither, "Slider", 8, 120, 150, 21, {});
  TPopupMenu* Popup = new TPopupMenu(this);
};

TEST_F(WindowScript, StepsTravelAsTextAndComeBackAsTheyWere) {
  const TWindowSteps steps = {
      {"click", "OK"}, {"set", "Edit1=a\tb\\c\nd"}, {"answer", "Banner 720"}, {"pick", ""}};
  EXPECT_EQ(DecodeWindowSteps(EncodeWindowSteps(steps)), steps);

  std::vector<std::string> rest;
  const TWindowSteps parsed = ParseWindowSteps(
      {"--tab", "Dither", "--profile", "p.icc", "--set", "spinnoise=9", "--pick", "3,4", "--json"},
      {"pick"}, rest);
  EXPECT_EQ(parsed, (TWindowSteps{{"tab", "Dither"}, {"set", "spinnoise=9"}, {"pick", "3,4"}}));
  EXPECT_EQ(rest, (std::vector<std::string>{"--profile", "p.icc", "--json"}));
  EXPECT_THROW(ParseWindowSteps({"--click"}, {}, rest), ZWindowStepError);
  EXPECT_THROW(ParseWindowSteps({"--set", "noequals"}, {}, rest), ZWindowStepError);
}

TEST_F(WindowScript, ControlsAreFoundByNameCaptionOrTheirLabel) {
  TStepsForm f;
  f.Noise->SetValue(5);
  struct Case {
    const char* name;
    bool forClick;
    TControl* expected;
  };
  const Case cases[] = {
      {"spinnoise", false, f.Noise},  // the control's name, in any case
      {"SPINNOISE", false, f.Noise},
      {"noise", false, f.Noise},  // the label beside it
      {"Noise:", false, f.Noise},
      {"error diffusion", true, f.Ed},  // the caption on it
      {"Bayer Ordered Dither", true, f.Ordered},
      {"Dither/Bayer Ordered Dither", true, f.Ordered},  // with its page
      {"General/Bayer Ordered Dither", true, nullptr},   // not on that page
      {"ucr / gcr", true, f.Ucr},                        // a slash of the caption itself
      {"Dither/UCR / GCR", true, f.Ucr},
      {"nothing here", true, nullptr},
      {"5", false, nullptr},  // a spin edit's value is not its name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindNamedControl(f, c.name, c.forClick), c.expected);
  }
  const std::string list = ListNamedControls(f);
  EXPECT_NE(list.find("--tab 'dither'  (TabDither)"), std::string::npos) << list;
  EXPECT_NE(list.find("--set 'noise=VALUE'  (spinnoise)"), std::string::npos) << list;
  EXPECT_NE(list.find("--click 'reset default'  (Button8)"), std::string::npos) << list;
  EXPECT_NE(list.find("--menu 'system/flush cache'  (FlushCache1)"), std::string::npos) << list;
}

TEST_F(WindowScript, StepsAreTakenInOrderWithAnswersForTheDialogsTheyOpen) {
  TStepsForm f;
  f.ShowForm();
  TWindowScript script({{"answer", "no"},
                        {"click", "Reset Default"},
                        {"answer", "Banner 720"},
                        {"click", "Store"},
                        {"answer", "cancel"},
                        {"click", "SpeedButton1"},
                        {"set", "Noise=9"},
                        {"set", "ComboBox1=2. Magenta"},
                        {"click", "Bayer Ordered Dither"},
                        {"set", "Slider=7"},
                        {"menu", "System/Flush Cache"},
                        {"tab", "general"}});
  script.Play(f);
  EXPECT_EQ(f.log, (std::vector<std::string>{"reset no", "name Banner 720", "no name", "flush"}));
  EXPECT_EQ(f.Noise->Value(), 9);
  EXPECT_EQ(f.Combo->ItemIndex(), 2);
  EXPECT_TRUE(f.Ordered->Checked());
  EXPECT_EQ(f.Slider->Position(), 7);
  EXPECT_EQ(f.Pages->ActivePage(), f.TabGeneral);
}

TEST_F(WindowScript, AStepThatCannotBePlayedNamesWhatExists) {
  struct Case {
    TWindowStep step;
    const char* says;
  };
  const Case cases[] = {
      {{"click", "Nonexistent"}, "has no control 'Nonexistent' (--list names them)"},
      {{"tab", "Colour"}, "'General' (TabGeneral), '&Dither' (TabDither)"},
      {{"menu", "System/Nothing"}, "has no menu item 'System/Nothing'"},
      {{"menu", "Disabled Item"}, "cannot be chosen now: it is disabled"},
      {{"click", "Hidden"}, "cannot be clicked now: it is hidden or disabled"},
      {{"set", "ComboBox1=9. Orange"}, "'0. Black', '1. Cyan', '2. Magenta'"},
      {{"set", "spinnoise=many"}, "takes a whole number, not 'many'"},
      {{"set", "Reset Default=1"}, "takes no value; click it"},
      {{"zoom", "2"}, "takes no --zoom"},
      {{"screenshots", "/tmp/x"}, "needs the Qt renderer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step.Verb + " " + c.step.Value);
    TStepsForm f;
    f.ShowForm();
    TWindowScript script({c.step});
    try {
      script.Play(f);
      ADD_FAILURE() << "played";
    } catch (const ZWindowStepError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST_F(WindowScript, AnAnswerThatFitsNoDialogIsAnError) {
  {
    TStepsForm f;
    f.ShowForm();
    // "maybe" is no button of a Yes/No question; the question takes its default.
    TWindowScript script({{"answer", "maybe"}, {"click", "Reset Default"}});
    EXPECT_THROW(script.Play(f), ZWindowStepError);
    EXPECT_EQ(f.log, std::vector<std::string>{"reset yes"});
  }
  {
    TStepsForm f;
    f.ShowForm();
    TWindowScript script({{"answer", "yes"}, {"set", "Noise=3"}});  // nothing asked
    EXPECT_THROW(script.Play(f), ZWindowStepError);
  }
}

// A small window another one opens modally: a name field and OK.
class TNestedForm : public TForm {
 public:
  TNestedForm() {
    SetName("fnested");
    SetCaption("Nested");
    SetBounds(0, 0, 200, 100);
  }
  TLabel* NameLabel = Add<TLabel>(this, "Label1", 8, 10, 50, 13, {.Caption = "Name:"});
  TEdit* NameEdit = Add<TEdit>(this, "Edit1", 70, 8, 100, 21, {});
  TButton* Ok =
      Add<TButton>(this, "Button1", 8, 60, 75, 25, {.Caption = "OK", .ModalResult = mrOk});
};

TEST_F(WindowScript, StepsAfterAClickThatOpensAWindowGoToItUntilItCloses) {
  TStepsForm f;
  std::string named;
  TModalResult nestedResult = mrNone;
  auto* open = f.Add<TButton>(f.TabGeneral, "Open", 8, 100, 100, 25,
                              {.Caption = "Open...", .OnClick = [&](TComponent*) {
                                 TNestedForm nested;
                                 nestedResult = nested.ShowModal();
                                 named = nested.NameEdit->Text();
                               }});
  (void)open;
  f.ShowForm();
  // Into the opened window and out again with its OK; then on the first window.
  TWindowScript script({{"click", "Open"},
                        {"set", "Name=Banner"},
                        {"click", "OK"},
                        {"set", "Dither/Noise=4"},
                        // Opened again with steps only to its end: it is cancelled.
                        {"click", "Open"},
                        {"set", "Name=Proof"}});
  script.Play(f);
  EXPECT_EQ(named, "Proof");
  EXPECT_EQ(nestedResult, mrCancel);
  EXPECT_EQ(f.Noise->Value(), 4);
  // A step the opened window does not have is the error, named with that window.
  TWindowScript wrong({{"click", "Open"}, {"click", "Reset Default"}});
  try {
    wrong.Play(f);
    ADD_FAILURE() << "played";
  } catch (const ZWindowStepError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Nested\" has no control 'Reset Default'"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(WindowScript, WindowVerbsAndScreenshotsOfEveryPage) {
  TStepsForm f;
  f.ShowForm();
  std::vector<std::string> shot;
  std::string picked;
  TWindowScript script({{"pick", "10,20"}, {"screenshots", "shots"}});
  script.AddVerb("pick", [&](TForm&, const std::string& v) { picked = v; });
  script.SetScreenshotter([&](TForm& form, const std::string& path) {
    shot.push_back(path + " " + static_cast<TStepsForm&>(form).Pages->ActivePage()->Name());
  });
  script.Play(f);
  EXPECT_EQ(picked, "10,20");
  const std::string dir = (std::filesystem::path("shots") / "fsteps").string();
  EXPECT_EQ(shot, (std::vector<std::string>{dir + "-tabgeneral.png TabGeneral",
                                            dir + "-tabdither.png TabDither"}));
  EXPECT_EQ(script.Screenshots().size(), 2u);
  std::filesystem::remove_all("shots");
}

}  // namespace
}  // namespace zezivo
