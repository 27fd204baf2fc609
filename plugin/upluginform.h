// The printer settings dialog (Tfsettings) and the driver data block as the module keeps it
// in the registry of the current user.
//
// The dialog holds no settings of its own: every control edits a field of the driver data
// block or a process-wide flag of the module, most of them at once; "OK" stores the block in
// the registry. RefreshSettingsDialog copies the state into the controls with the process-wide
// refreshing flag set, and the handlers that would change the state do nothing meanwhile, so
// a refresh never feeds back into the block.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "platform/ui/ui.h"
#include "plugin/driver_data.h"

namespace zezivo {

class TRegistry;
class Module;
class Screening;
class TWindowScript;

// The registry value holding the last saved driver data block, under the product key.
inline constexpr char kDriverStateValue[] = "VU2_130";

// Reads the stored block; true when exactly 2240 bytes of a usable block were stored (the
// block is then replaced). A value of another length or with damaged fields
// (DriverDataUsable), or none, leaves the block as it was.
bool LoadDriverState(const TRegistry& registry, TDriverData& data);
void SaveDriverState(TRegistry& registry, const TDriverData& data);

// The process-wide refreshing flag: set while the settings dialog copies the state into its
// controls. The preset and custom-mode pages read and set it too.
bool& SettingsRefreshing();

// The help-text file of the driver's dialogs: "Rezevu_RI2_130.ini" in `dataDir`, else in
// `hostDir` (both end in the delimiter). The file need not exist.
inline constexpr char kHelpFileName[] = "Rezevu_RI2_130.ini";
inline constexpr char kDefaultHelpFileName[] = "helpfile.ini";
std::string HelpFilePath(const std::string& dataDir, const std::string& hostDir);
// The text of a topic: the lines "Line1", "Line2", … of its section, joined by "\r\n"; empty
// when the file or the section is missing.
std::string HelpTopicText(const std::string& helpFile, const std::string& topic);

// The help popup: a small window beside the button that opened it with the topic's text.
class Tfhelppopup : public TForm {
 public:
  explicit Tfhelppopup(TComponent* owner = nullptr);
  ~Tfhelppopup() override;
  TLabel* labelTopic = Add<TLabel>(this, "labelTopic", 8, 6, 300, 18);
  TMemo* memoHelp = Add<TMemo>(this, "memoHelp", 8, 28, 300, 150);
  TButton* ButtonClose = Add<TButton>(this, "ButtonClose", 233, 186, 75, 25,
                                      {.Caption = "Close", .ModalResult = mrOk, .Cancel = true});
  // Fills the popup with the topic's text and puts it beside `beside` (right of it, kept on
  // the screen).
  void ShowTopic(const std::string& topic, const std::string& text, const TControl& beside);
};

// The dither methods by tag: caption of the radio button, name and description shown.
struct TDitherMethodText {
  const char* Button;
  const char* Caption;
  const char* Name;
  const char* Description;
};
extern const TDitherMethodText kDitherMethodTexts[6];
// The screen-angle channels of ComboBox1, by angle slot.
extern const char* const kScreenAngleChannels[8];
inline constexpr std::array<double, 8> kDefaultScreenAngles{45, 15, 75, 90, 15, 45, 55, 75};

// The "More Info..." buttons and their topics.
struct THelpButton {
  const char* Button;
  const char* Topic;
};
inline constexpr THelpButton kHelpButtons[] = {
    {"SpeedButton49", "Printer Info"},  {"SpeedButton15", "Printer mode"},
    {"SpeedButton17", "Printer Que"},   {"SpeedButton16", "RIP to File"},
    {"SpeedButton18", "Profiles"},      {"SpeedButton19", "Dither"},
    {"SpeedButton110", "UCR Settings"},
};

// The hint of the controls whose work this version does not do.
inline constexpr char kNotAvailableHint[] = "Not available in this version";

// The text a print queue has in the printer list ("name on device"), and back: the queue
// name is the text up to the first " on ".
std::string PrinterListText(const TSpoolerPrinterInfo& printer);
std::string PrinterNameOfListText(const std::string& text);
// The CUPS web pages of a queue: its own page and its default options page.
std::string QueueOptionsPageUrl(const std::string& queueName);
inline constexpr char kAddPrinterUrl[] = "http://localhost:631/admin?op=add-printer";
// The desktop's printer tool, used for "Add" where it is installed.
inline constexpr char kPrinterTool[] = "system-config-printer";

// "Calc Ink Mixture": the text the message shows for an ink code and the separation's eight
// plane values (C, M, Y, K, O, G, R, B; 255 = no ink), each shown as its amount.
std::string InkMixtureText(int ix, int iy, int iz, int im, const std::array<int, 8>& planes);

// The checksum "GCR ID" of a UCR record: the sum of its 40 bytes.
int UcrChecksum(const TUcrSettings& ucr);

class Tfsettings : public TForm {
 public:
  explicit Tfsettings(Module& module, TComponent* owner = nullptr);
  ~Tfsettings() override;

  // ---- hooks (the defaults do the real thing; tests replace the ones that leave the process)
  std::function<std::vector<TSpoolerPrinterInfo>()> ListPrinters;
  std::function<bool(const std::string& target)> OpenDocument;  // the shell's default action
  std::function<bool(const std::string& program, const std::vector<std::string>& args)> RunProgram;
  std::function<bool(const std::string& program)> ProgramInstalled;
  // The profile manager: the chosen profile path, nullopt when it was cancelled.
  std::function<std::optional<std::string>(const std::string& current)> ChooseProfile;
  std::function<bool()> EditPaths;
  std::function<bool()> EditBlackGenerationHook;
  // "Edit GMA Window": the soft-proof window (mode 11); empty until it is built.
  std::function<int32_t()> EditGmaWindow;
  // "Test Page": prints the test picture on the current settings.
  std::function<void()> PrintTestPage;
  // The presets and custom-mode pages (set by their owner; empty hooks do nothing).
  std::function<void()> OnPresetStore, OnPresetDelete, OnPresetChoose;
  std::function<void()> RefreshCustomTabs, StoreCustomTabs;

  // The custom print mode: its "Properties" and "Page Size" pages lie in PageControl1.
  class Tfcustomform* customForm = nullptr;

  // A page of another form moves into PageControl1 at `index` (the custom mode's pages).
  void AdoptPage(TTabSheet* page, int index);
  // The page of that name ("TabSize" for mode 22), nullptr when there is none.
  TTabSheet* PageNamed(const std::string& name) const;

  // ---- the driver state into the controls and back
  void RefreshSettingsDialog();
  void StoreSettingsDialog();
  void RefreshDitherTab();
  void RefreshGcrTab();
  void FillPrinterList();
  // The preview of the Dither tab drawn again from Image3.
  void RenderPreview();

  // ---- the controls -------------------------------------------------------------------
  TImageList* ImageList1 = AddComponent<TImageList>("ImageList1");
  TPageControl* PageControl1 = Add<TPageControl>(this, "PageControl1", 8, 8, 664, 420);

  // General
  TTabSheet* TabGeneral =
      Add<TTabSheet>(PageControl1, "TabGeneral", 0, 0, 576, 370, {.Caption = "General"});
  TLabel* label_printername = Add<TLabel>(TabGeneral, "label_printername", 12, 10, 300, 18);
  TLabel* label_d1 = Add<TLabel>(TabGeneral, "label_d1", 12, 30, 300, 16);
  TSpeedButton* SpeedButton49 =
      Add<TSpeedButton>(TabGeneral, "SpeedButton49", 470, 10, 94, 22, {.Caption = "More Info..."});
  TPaintBox* PaintBox1 = Add<TPaintBox>(TabGeneral, "PaintBox1", 330, 10, 32, 32,
                                        {.OnPaint = Handler(this, &Tfsettings::PaintBox1Paint)});
  TAnimatedImage* RxGIFAnimator1 =
      Add<TAnimatedImage>(TabGeneral, "RxGIFAnimator1", 370, 10, 32, 32);
  TGroupBox* GroupBoxMode =
      Add<TGroupBox>(TabGeneral, "GroupBoxMode", 12, 54, 440, 56, {.Caption = "Print Mode"});
  TRadioButton* RadioDraft = Add<TRadioButton>(
      GroupBoxMode, "RadioDraft", 12, 24, 100, 20,
      {.Caption = "Draft", .Hint = "Set appropriate settings for preset mode.", .ShowHint = true});
  TRadioButton* RadioNormal = Add<TRadioButton>(
      GroupBoxMode, "RadioNormal", 120, 24, 100, 20,
      {.Caption = "Normal", .Hint = "Set appropriate settings for preset mode.", .ShowHint = true});
  TRadioButton* RadioHires = Add<TRadioButton>(
      GroupBoxMode, "RadioHires", 228, 24, 100, 20,
      {.Caption = "Hi-Res", .Hint = "Set appropriate settings for preset mode.", .ShowHint = true});
  TRadioButton* RadioCustom =
      Add<TRadioButton>(GroupBoxMode, "RadioCustom", 336, 24, 100, 20,
                        {.Caption = "Custom Mode",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::RadioCustomClick)});
  TSpeedButton* SpeedButton15 =
      Add<TSpeedButton>(TabGeneral, "SpeedButton15", 470, 64, 94, 22, {.Caption = "More Info..."});
  TGroupBox* GroupBoxPreset =
      Add<TGroupBox>(TabGeneral, "GroupBoxPreset", 12, 118, 440, 56, {.Caption = "Presets"});
  TComboBox* comboPreset =
      Add<TComboBox>(GroupBoxPreset, "comboPreset", 12, 24, 280, 22,
                     {.OnClick = Handler(this, &Tfsettings::comboPresetClick)});
  TSpeedButton* SpeedButton1 =
      Add<TSpeedButton>(GroupBoxPreset, "SpeedButton1", 300, 24, 60, 22,
                        {.Caption = "Store",
                         .Hint = "Store Current Settings",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton1Click)});
  TSpeedButton* SpeedButton9 =
      Add<TSpeedButton>(GroupBoxPreset, "SpeedButton9", 366, 24, 64, 22,
                        {.Caption = "Remove",
                         .Hint = "Remove Current Settings from list.",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton9Click)});
  TLabel* Label1 = Add<TLabel>(TabGeneral, "Label1", 12, 186, 100, 16, {.Caption = "Profile:"});
  TEdit* Edit1 = Add<TEdit>(TabGeneral, "Edit1", 12, 204, 440, 22);
  TShape* Shape1 = Add<TShape>(TabGeneral, "Shape1", 8, 236, 6, 92, {.Visible = false});
  TAnimatedImage* rxerror =
      Add<TAnimatedImage>(TabGeneral, "rxerror", 20, 242, 32, 32, {.Visible = false});
  TImage* imageError =
      Add<TImage>(TabGeneral, "imageError", 428, 178, 24, 24, {.ShowHint = true, .Visible = false});
  TLabel* label_errordesc = Add<TLabel>(TabGeneral, "label_errordesc", 60, 242, 392, 80);
  TCheckBox* checkbox_error =
      Add<TCheckBox>(TabGeneral, "checkbox_error", 12, 338, 120, 20,
                     {.Caption = "Problem",
                      .Visible = false,
                      .OnClick = Handler(this, &Tfsettings::checkbox_errorClick)});
  TSpeedButton* SpeedButton117 =
      Add<TSpeedButton>(TabGeneral, "SpeedButton117", 470, 336, 94, 22,
                        {.Caption = "Manual",
                         .Hint = "Help",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton117Click)});

  // Output
  TTabSheet* TabOutput =
      Add<TTabSheet>(PageControl1, "TabOutput", 0, 0, 576, 370, {.Caption = "Output"});
  TLabel* Label2 = Add<TLabel>(TabOutput, "Label2", 12, 12, 200, 16, {.Caption = "Print Queue:"});
  TComboBox* comboPrinterlist =
      Add<TComboBox>(TabOutput, "comboPrinterlist", 12, 32, 340, 22,
                     {.OnChange = Handler(this, &Tfsettings::comboPrinterlistChange)});
  TSpeedButton* SpeedButton11 =
      Add<TSpeedButton>(TabOutput, "SpeedButton11", 360, 32, 60, 22,
                        {.Caption = "Queue",
                         .Hint = "Activate Print Queue",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton11Click)});
  TSpeedButton* SpeedButton10 =
      Add<TSpeedButton>(TabOutput, "SpeedButton10", 424, 32, 80, 22,
                        {.Caption = "Properties",
                         .Hint = "Edit Print Queue Printer Properties",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton10Click)});
  TSpeedButton* SpeedButton12 =
      Add<TSpeedButton>(TabOutput, "SpeedButton12", 508, 32, 56, 22,
                        {.Caption = "Add",
                         .Hint = "How to install a Printer",
                         .ShowHint = true,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton12Click)});
  TSpeedButton* SpeedButton17 =
      Add<TSpeedButton>(TabOutput, "SpeedButton17", 470, 62, 94, 22, {.Caption = "More Info..."});
  TCheckBox* checktofile = Add<TCheckBox>(
      TabOutput, "checktofile", 12, 100, 200, 20,
      {.Caption = "Rip to file", .OnClick = Handler(this, &Tfsettings::checktofileClick)});
  TFilenameEdit* FilenameEdit1 = Add<TFilenameEdit>(TabOutput, "FilenameEdit1", 12, 124, 440, 22);
  TSpeedButton* SpeedButton16 =
      Add<TSpeedButton>(TabOutput, "SpeedButton16", 470, 124, 94, 22, {.Caption = "More Info..."});
  TButton* Button9 = Add<TButton>(
      TabOutput, "Button9", 12, 180, 110, 25,
      {.Caption = "Set Paths...", .OnClick = Handler(this, &Tfsettings::Button9Click)});
  TButton* Button1 =
      Add<TButton>(TabOutput, "Button1", 130, 180, 110, 25,
                   {.Caption = "Test Page", .OnClick = Handler(this, &Tfsettings::Button1Click)});
  TButton* Button4 =
      Add<TButton>(TabOutput, "Button4", 248, 180, 110, 25,
                   {.Caption = "Send File", .OnClick = Handler(this, &Tfsettings::Button4Click)});

  // Profiles
  TTabSheet* TabProfiles =
      Add<TTabSheet>(PageControl1, "TabProfiles", 0, 0, 576, 370, {.Caption = "Profiles"});
  TImage* Image1 = Add<TImage>(TabProfiles, "Image1", 12, 12, 150, 150);
  TImage* Image6 = Add<TImage>(TabProfiles, "Image6", 170, 12, 150, 150);
  TMemo* Memo4 = Add<TMemo>(TabProfiles, "Memo4", 328, 12, 236, 150);
  TLabel* Label8 = Add<TLabel>(TabProfiles, "Label8", 12, 172, 300, 16);
  TLabel* Label9 = Add<TLabel>(TabProfiles, "Label9", 12, 192, 300, 16);
  TLabel* Label10 = Add<TLabel>(TabProfiles, "Label10", 12, 212, 300, 16);
  TButton* Button19 = Add<TButton>(
      TabProfiles, "Button19", 12, 240, 110, 25,
      {.Caption = "Select Profile", .OnClick = Handler(this, &Tfsettings::Button19Click)});
  TButton* Button2 = Add<TButton>(
      TabProfiles, "Button2", 130, 240, 110, 25,
      {.Caption = "Find Closest..", .OnClick = Handler(this, &Tfsettings::Button2Click)});
  TButton* Button15 = Add<TButton>(
      TabProfiles, "Button15", 248, 240, 110, 25,
      {.Caption = "Print Profile", .Hint = kNotAvailableHint, .ShowHint = true, .Enabled = false});
  TSpeedButton* RxSpeedButton1 = Add<TSpeedButton>(
      TabProfiles, "RxSpeedButton1", 366, 240, 100, 25,
      {.Caption = "Advanced", .OnClick = Handler(this, &Tfsettings::RxSpeedButton1Click)});
  TSpeedButton* SpeedButton18 = Add<TSpeedButton>(TabProfiles, "SpeedButton18", 470, 240, 94, 25,
                                                  {.Caption = "More Info..."});
  TLabel* LabelCreate = Add<TLabel>(TabProfiles, "LabelCreate", 12, 280, 552, 64);

  // Dither
  TTabSheet* TabDither =
      Add<TTabSheet>(PageControl1, "TabDither", 0, 0, 576, 370, {.Caption = "Dither"});
  TGroupBox* GroupBoxDither =
      Add<TGroupBox>(TabDither, "GroupBoxDither", 12, 8, 270, 170, {.Caption = "Method"});
  TRadioButton* rfsdither =
      Add<TRadioButton>(GroupBoxDither, "rfsdither", 10, 22, 252, 20, {.Tag = 0});
  TRadioButton* rbayer = Add<TRadioButton>(GroupBoxDither, "rbayer", 10, 46, 252, 20, {.Tag = 1});
  TRadioButton* rfinescreen =
      Add<TRadioButton>(GroupBoxDither, "rfinescreen", 10, 70, 252, 20, {.Tag = 2});
  TRadioButton* rcluster =
      Add<TRadioButton>(GroupBoxDither, "rcluster", 10, 94, 252, 20, {.Tag = 3});
  TRadioButton* rcustom =
      Add<TRadioButton>(GroupBoxDither, "rcustom", 10, 118, 252, 20, {.Tag = 4});
  TRadioButton* rcustommulti =
      Add<TRadioButton>(GroupBoxDither, "rcustommulti", 10, 142, 252, 20, {.Tag = 5});
  TLabel* label_dithername = Add<TLabel>(TabDither, "label_dithername", 292, 10, 170, 16);
  TSpeedButton* SpeedButton19 =
      Add<TSpeedButton>(TabDither, "SpeedButton19", 470, 8, 94, 22, {.Caption = "More Info..."});
  TLabel* label_ditherdesc = Add<TLabel>(TabDither, "label_ditherdesc", 292, 34, 272, 110);
  TLabel* Label3 = Add<TLabel>(TabDither, "Label3", 292, 152, 50, 16, {.Caption = "Noise:"});
  TSpinEdit* spinnoise = Add<TSpinEdit>(TabDither, "spinnoise", 346, 148, 70, 22,
                                        {.OnChange = Handler(this, &Tfsettings::spinnoiseChange)});
  TLabel* label_noisedesc = Add<TLabel>(TabDither, "label_noisedesc", 12, 186, 270, 64);
  TPanel* panelscreen = Add<TPanel>(TabDither, "panelscreen", 12, 186, 270, 90);
  TLabel* Label4 = Add<TLabel>(panelscreen, "Label4", 8, 10, 70, 16, {.Caption = "Channel:"});
  TComboBox* ComboBox1 = Add<TComboBox>(panelscreen, "ComboBox1", 80, 6, 180, 22,
                                        {.OnChange = Handler(this, &Tfsettings::ComboBox1Change)});
  TLabel* Label5 = Add<TLabel>(panelscreen, "Label5", 8, 36, 70, 16, {.Caption = "Angle:"});
  TNumberEdit* rxscreenangle =
      Add<TNumberEdit>(panelscreen, "rxscreenangle", 80, 32, 90, 22,
                       {.OnChange = Handler(this, &Tfsettings::rxscreenangleChange)});
  TButton* Button16 = Add<TButton>(
      panelscreen, "Button16", 8, 60, 150, 24,
      {.Caption = "Default (45,15,75,90)", .OnClick = Handler(this, &Tfsettings::Button16Click)});
  TButton* Button17 = Add<TButton>(
      panelscreen, "Button17", 164, 60, 98, 24,
      {.Caption = "Reset Angles", .OnClick = Handler(this, &Tfsettings::Button17Click)});
  TImage* Image3 = Add<TImage>(TabDither, "Image3", 292, 180, 128, 128);
  TImage* Image4 = Add<TImage>(TabDither, "Image4", 436, 180, 128, 128);
  TCheckBox* cblackwhite =
      Add<TCheckBox>(TabDither, "cblackwhite", 12, 316, 220, 20,
                     {.Caption = "Show Single Channel Only.",
                      .OnClick = Handler(this, &Tfsettings::cblackwhiteClick)});
  TSpeedButton* SpeedButton13 = Add<TSpeedButton>(
      TabDither, "SpeedButton13", 292, 316, 70, 22,
      {.Caption = "Solid", .OnClick = Handler(this, &Tfsettings::SpeedButton13Click)});
  TSpeedButton* SpeedButton14 = Add<TSpeedButton>(
      TabDither, "SpeedButton14", 366, 316, 70, 22,
      {.Caption = "Gradient", .OnClick = Handler(this, &Tfsettings::SpeedButton14Click)});

  // GCR
  TTabSheet* TabGCR = Add<TTabSheet>(PageControl1, "TabGCR", 0, 0, 576, 370, {.Caption = "GCR"});
  TGroupBox* GroupBoxUcr =
      Add<TGroupBox>(TabGCR, "GroupBoxUcr", 12, 8, 200, 128, {.Caption = "Black Generation"});
  TRadioButton* rnoucr =
      Add<TRadioButton>(GroupBoxUcr, "rnoucr", 10, 22, 180, 20, {.Caption = "None"});
  TRadioButton* rNormalUCR =
      Add<TRadioButton>(GroupBoxUcr, "rNormalUCR", 10, 46, 180, 20, {.Caption = "Standard"});
  TRadioButton* rLightUCR =
      Add<TRadioButton>(GroupBoxUcr, "rLightUCR", 10, 70, 180, 20, {.Caption = "Light"});
  TRadioButton* rHeavyUCR =
      Add<TRadioButton>(GroupBoxUcr, "rHeavyUCR", 10, 94, 180, 20, {.Caption = "Total"});
  TGroupBox* GroupBoxUcrMode =
      Add<TGroupBox>(TabGCR, "GroupBoxUcrMode", 12, 142, 200, 80, {.Caption = "Mode"});
  TRadioButton* RMode0 = Add<TRadioButton>(GroupBoxUcrMode, "RMode0", 10, 22, 180, 20,
                                           {.Caption = "Under Color Removal",
                                            .Enabled = false,
                                            .OnClick = Handler(this, &Tfsettings::UcrModeClick)});
  TRadioButton* rMode1 = Add<TRadioButton>(GroupBoxUcrMode, "rMode1", 10, 46, 180, 20,
                                           {.Caption = "Black Generation",
                                            .Enabled = false,
                                            .OnClick = Handler(this, &Tfsettings::UcrModeClick)});
  TButton* Button12 = Add<TButton>(
      TabGCR, "Button12", 12, 232, 96, 25,
      {.Caption = "Default GCR", .OnClick = Handler(this, &Tfsettings::Button12Click)});
  TButton* buttonsetUCR = Add<TButton>(
      TabGCR, "buttonsetUCR", 116, 232, 96, 25,
      {.Caption = "Custom GCR", .OnClick = Handler(this, &Tfsettings::buttonsetUCRClick)});
  TButton* Button13 = Add<TButton>(TabGCR, "Button13", 12, 264, 96, 25,
                                   {.Caption = "Test Print",
                                    .Enabled = false,
                                    .OnClick = Handler(this, &Tfsettings::Button13Click)});
  TLabel* Label24 = Add<TLabel>(TabGCR, "Label24", 116, 268, 96, 16, {.Visible = false});
  TPaintBox* paintboxUCR =
      Add<TPaintBox>(TabGCR, "paintboxUCR", 224, 8, 340, 290,
                     {.ShowHint = true, .OnPaint = Handler(this, &Tfsettings::paintboxUCRPaint)});
  TSpeedButton* SpeedButton110 =
      Add<TSpeedButton>(TabGCR, "SpeedButton110", 470, 306, 94, 22, {.Caption = "More Info..."});

  // The foot of the dialog
  TButton* Button8 = Add<TButton>(
      this, "Button8", 8, 436, 110, 25,
      {.Caption = "Reset Default", .OnClick = Handler(this, &Tfsettings::Button8Click)});
  TButton* Button7 =
      Add<TButton>(this, "Button7", 416, 436, 80, 25,
                   {.Caption = "Help", .OnClick = Handler(this, &Tfsettings::Button7Click)});
  TButton* Button5 = Add<TButton>(
      this, "Button5", 504, 436, 80, 25,
      {.Caption = "OK", .Default = true, .OnClick = Handler(this, &Tfsettings::Button5Click)});
  TButton* Button6 = Add<TButton>(this, "Button6", 592, 436, 80, 25,
                                  {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});

  // Developer aids, out of a person's reach.
  TSpeedButton* SpeedButton2 =
      Add<TSpeedButton>(this, "SpeedButton2", 8, 472, 70, 20,
                        {.Caption = "load reg",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton2Click)});
  TSpeedButton* SpeedButton3 =
      Add<TSpeedButton>(this, "SpeedButton3", 80, 472, 70, 20,
                        {.Caption = "save reg",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton3Click)});
  TSpeedButton* SpeedButton4 =
      Add<TSpeedButton>(this, "SpeedButton4", 152, 472, 70, 20,
                        {.Caption = "reset",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton4Click)});
  TSpeedButton* SpeedButton5 =
      Add<TSpeedButton>(this, "SpeedButton5", 224, 472, 70, 20,
                        {.Caption = "data -> sc",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton5Click)});
  TSpeedButton* SpeedButton6 =
      Add<TSpeedButton>(this, "SpeedButton6", 296, 472, 70, 20,
                        {.Caption = "src->data",
                         .Visible = false,
                         .OnClick = Handler(this, &Tfsettings::SpeedButton6Click)});

  // The expert menu ("Advanced")
  TPopupMenu* PopupMenu1 = AddComponent<TPopupMenu>("PopupMenu1");
  TMenuItem* DefaultProfile1 = nullptr;
  TMenuItem* CustomProfile1 = nullptr;
  TMenuItem* CustomProfile11 = nullptr;
  TMenuItem* PrintSwatches1 = nullptr;
  TMenuItem* ColorPatches1 = nullptr;
  TMenuItem* ColorPatches2 = nullptr;
  TMenuItem* PrimaryCombinations1 = nullptr;
  TMenuItem* CMYK1 = nullptr;
  TMenuItem* CMYKOrGr1 = nullptr;
  TMenuItem* CMYKOrGrRdBl1 = nullptr;
  TMenuItem* TestPrint1 = nullptr;
  TMenuItem* LinearCurveTest1 = nullptr;
  TMenuItem* SingleRamp1 = nullptr;
  TMenuItem* ColorPatches3 = nullptr;
  TMenuItem* System1 = nullptr;
  TMenuItem* CalcInkMixture1 = nullptr;
  TMenuItem* DissableGMA1 = nullptr;
  TMenuItem* DissableCachedLUT1 = nullptr;
  TMenuItem* WriteGMAtoProfile1 = nullptr;
  TMenuItem* PrintSavedPatches1 = nullptr;
  TMenuItem* EditGMA1 = nullptr;
  TMenuItem* SetDPM1 = nullptr;
  TMenuItem* FlushCache1 = nullptr;

  // The help popup of the "More Info..." buttons, made on first use.
  Tfhelppopup* HelpPopup() const { return helpPopup_; }
  const std::string& HelpFile() const { return helpFile_; }

  // ---- handlers
  void Button5Click(TComponent* Sender);  // OK
  void Button7Click(TComponent* Sender);  // Help
  void Button8Click(TComponent* Sender);  // Reset Default
  void PrintModeClick(TComponent* Sender);
  void RadioCustomClick(TComponent* Sender);
  void checkbox_errorClick(TComponent* Sender);
  void comboPresetClick(TComponent* Sender);
  void SpeedButton1Click(TComponent* Sender);
  void SpeedButton9Click(TComponent* Sender);
  void PaintBox1Paint(TComponent* Sender);
  void MoreInfoClick(TComponent* Sender);
  void SpeedButton117Click(TComponent* Sender);
  void comboPrinterlistChange(TComponent* Sender);
  void SpeedButton11Click(TComponent* Sender);
  void SpeedButton10Click(TComponent* Sender);
  void SpeedButton12Click(TComponent* Sender);
  void checktofileClick(TComponent* Sender);
  void Button9Click(TComponent* Sender);
  void Button1Click(TComponent* Sender);
  void Button4Click(TComponent* Sender);
  void Button19Click(TComponent* Sender);
  void Button2Click(TComponent* Sender);
  void RxSpeedButton1Click(TComponent* Sender);
  void DitherClick(TComponent* Sender);
  void spinnoiseChange(TComponent* Sender);
  void ComboBox1Change(TComponent* Sender);
  void rxscreenangleChange(TComponent* Sender);
  void Button16Click(TComponent* Sender);
  void Button17Click(TComponent* Sender);
  void cblackwhiteClick(TComponent* Sender);
  void SpeedButton13Click(TComponent* Sender);
  void SpeedButton14Click(TComponent* Sender);
  void UcrPresetClick(TComponent* Sender);
  void Button12Click(TComponent* Sender);
  void buttonsetUCRClick(TComponent* Sender);
  void Button13Click(TComponent* Sender);
  void UcrModeClick(TComponent* Sender);
  void paintboxUCRPaint(TComponent* Sender);
  void SpeedButton2Click(TComponent* Sender);
  void SpeedButton3Click(TComponent* Sender);
  void SpeedButton4Click(TComponent* Sender);
  void SpeedButton5Click(TComponent* Sender);
  void SpeedButton6Click(TComponent* Sender);
  void DefaultProfile1Click(TComponent* Sender);
  void DissableGMA1Click(TComponent* Sender);
  void DissableCachedLUT1Click(TComponent* Sender);
  void CalcInkMixture1Click(TComponent* Sender);
  void WriteGMAtoProfile1Click(TComponent* Sender);
  void EditGMA1Click(TComponent* Sender);
  void SetDPM1Click(TComponent* Sender);
  void FlushCache1Click(TComponent* Sender);

 private:
  void BuildMenu();
  void ApplyProfileCheck();
  void RefreshProfileTab();
  // Runs `body`; a failure is shown in a message box instead of leaving the handler.
  template <typename F>
  void Guard(F&& body);
  TRadioButton* DitherButton(int method) const;

  Module& module_;
  std::unique_ptr<Screening> previewScreens_;
  Tfhelppopup* helpPopup_ = nullptr;
  std::string helpFile_;
  std::vector<TSpoolerPrinterInfo> printers_;
};

// Choose_Plugin_Data modes 1 and 22: creates the dialog, refreshes it, shows it modally (on
// the page named `page` when there is one) and returns 1 when it closed with OK.
int32_t OpenSettingsDialog(Module& module, const std::string& page = {});
// The process-wide switches of the expert menu as one JSON object: UseDefaultProfile,
// DisableGma, DisableCachedLut (true/false) and DebugPrintMode (a number).
std::string SettingsFlagsJson(Module& module);
// The steps of the module's own windows know "--check-layout": the layout check of every page
// through Qt offscreen, its faults (one text each) in the report as "layout".
void AddLayoutCheckVerb(Module& module, TWindowScript& script);
// The page mode 22 opens on.
inline constexpr const char* kPageSizeTab = kPageSizeTabName;

}  // namespace zezivo
