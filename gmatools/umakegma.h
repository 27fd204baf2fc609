// UMAKEGMA — the GMA editor: the expert window in which gamut-mapping records are designed
// against a profile's printer gamut and written into the profile as sections GMA_0 … GMA_9,
// and in which the printer gamut boundary itself can be smoothed and saved back (GBD).
//
// The editor works directly on the transform's CurrentGma and the boundary's three grids; it
// keeps no private copy of the record except two memory slots and one backup. Two views show
// the record: the curve view P1 (one hue parameter over the hue circle, its twelve anchors
// dragged with the mouse) and the hue-plane view P2 (the printer and mapped source boundaries
// at the selected hue, the focal band or K point, the pre-mapped grid). Colours picked from
// the preview picture, the colour bars or the INSPECT swatch are followed through the mapping,
// and INSPECT lists how the swatch colour reaches the printer's inks.
//
// The soft proof opens the editor through EditGmaRecord after its warning; the command-line
// host drives it as `zezivo gma-editor`.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "color/gamut_transform.h"
#include "platform/ui/ui.h"

namespace zezivo {

class ColourConversions;
class ImagePreview;
class InkCurves;
class TProfileTable;
class TWindowScript;

// The units the editor works on; all belong to the caller and outlive the window.
struct TGmaEditorUnits {
  GamutTransform& Transform;  // CurrentGma, the printer white and black; its boundary's grids
  ColourConversions& Conversions;
  TProfileTable& Table;             // the compiled table INSPECT reads ("Load" fills it)
  InkCurves& Curves;                // black generation, ink limit and curves of INSPECT
  ImagePreview* Preview = nullptr;  // the soft proof's palette preview ("Quick map"), if any
};

// The sizes of the two views.
inline constexpr int kCurveViewWidth = 360;
inline constexpr int kCurveViewHeight = 150;
inline constexpr int kHuePlaneWidth = 400;
inline constexpr int kHuePlaneHeight = 200;
// Smoothing that runs longer than this is stopped.
inline constexpr uint32_t kSmoothingTimeLimitMs = 60000;
// The file "Create RGB64 BMP" writes into the temporary folder.
inline constexpr const char* kRgb64FileName = "rgb64.dat";

// The text "Copy to Clipboard" puts on the clipboard: "[GMA_0]", DESC, RI#, GMA and the
// twelve H# lines, joined with "\r\n" (no M# line; the header is always GMA_0).
std::string GmaClipboardText(const TGmaRecord& record);

// The hue (whole degrees, 0..359) of largest boundary chroma over bands 1..19 of a grid
// among the whole degrees first..last (the first maximum wins), and that chroma at a hue.
double GridMaxChromaAtHue(const TGamutGrid& grid, double hueRadians);
int HueOfLargestChroma(const TGamutGrid& grid, int firstDegree, int lastDegree);

class Tfmakegma : public TForm {
 public:
  explicit Tfmakegma(TGmaEditorUnits units, TComponent* owner = nullptr);
  ~Tfmakegma() override;

  // ---- what the views and the command line read back
  int SelectedHue() const { return ScrollBar1->Position(); }
  int SelectedParam() const { return param_; }
  int HotAnchor() const { return hot_; }
  int SelectedAnchor() const { return selected_; }
  double Tolerance() const { return toleranceDeg_; }
  const std::string& ProfilePath() const { return profilePath_; }
  const std::string& Section() const { return COMBOSECTION->Text(); }
  // Sets the profile the editor reads and writes (the soft proof's current profile) and shows
  // it on the profile label; nothing is loaded.
  void SetProfilePath(const std::string& path);
  // Loads the picture into Image1 and sizes the overlay to it.
  void SetPicture(const TBitmap& picture);
  // Picks a display colour as a click on the picture does.
  void PickColour(TColor colour);
  // Whether INSPECT has run since the window opened.
  bool InspectRan() const { return inspectRan_; }
  TGmaRecord& Record() { return units_.Transform.CurrentGma; }
  const TGmaEditorUnits& units() const { return units_; }
  const TGmaRecord& Slot(int i) const { return slots_[static_cast<std::size_t>(i)]; }
  const TGmaRecord& BackupSlot() const { return backup_; }
  // Where an anchor's point lies in the curve view for the selected parameter.
  TPoint AnchorPoint(int anchor) const;

  // ---- controls, top to bottom as the window shows them
  TMainMenu* MainMenu1 = AddComponent<TMainMenu>("MainMenu1");
  TLabel* lblProfile = Add<TLabel>(
      this, "lblProfile", 8, 6, 560, 16,
      {.Caption = "Click to Load Profile", .OnClick = Handler(this, &Tfmakegma::lblProfileClick)});

  // The curve view and its hue.
  TPaintBox* P1 = Add<TPaintBox>(this, "P1", 8, 28, kCurveViewWidth, kCurveViewHeight,
                                 {.OnPaint = Handler(this, &Tfmakegma::P1Paint),
                                  .OnMouseDown = Handler(this, &Tfmakegma::P1MouseDown),
                                  .OnMouseMove = Handler(this, &Tfmakegma::P1MouseMove),
                                  .OnMouseUp = Handler(this, &Tfmakegma::P1MouseUp)});
  TScrollBar* ScrollBar1 =
      Add<TScrollBar>(this, "ScrollBar1", 8, 182, 360, 16,
                      {.OnChange = Handler(this, &Tfmakegma::ScrollBar1Change)});
  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 202, 60, 16, {.Caption = "0"});
  TSpeedButton* btnStepDown =
      Add<TSpeedButton>(this, "btnStepDown", 250, 200, 22, 20,
                        {.Caption = "<",
                         .Hint = "Lower the selected anchor by 0.01",
                         .OnClick = Handler(this, &Tfmakegma::btnStepDownClick)});
  TSpeedButton* btnStepUp =
      Add<TSpeedButton>(this, "btnStepUp", 274, 200, 22, 20,
                        {.Caption = ">",
                         .Hint = "Raise the selected anchor by 0.01",
                         .OnClick = Handler(this, &Tfmakegma::btnStepUpClick)});
  TButton* btnCLR =
      Add<TButton>(this, "btnCLR", 308, 200, 60, 22,
                   {.Caption = "CLR", .OnClick = Handler(this, &Tfmakegma::btnCLRClick)});

  // The hue parameter shown in the curve view.
  TGroupBox* GroupParams =
      Add<TGroupBox>(this, "GroupParams", 376, 28, 140, 170, {.Caption = "Parameter"});
  TRadioButton* RadioButton1 = Add<TRadioButton>(
      GroupParams, "RadioButton1", 8, 18, 126, 18,
      {.Caption = "HUE SHIFT (F1)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton2 = Add<TRadioButton>(
      GroupParams, "RadioButton2", 8, 38, 126, 18,
      {.Caption = "LTAR SPRD (F2)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton3 = Add<TRadioButton>(
      GroupParams, "RadioButton3", 8, 58, 126, 18,
      {.Caption = "TARGET (F3)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton4 = Add<TRadioButton>(
      GroupParams, "RadioButton4", 8, 78, 126, 18,
      {.Caption = "L SKEW (F4)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton5 = Add<TRadioButton>(
      GroupParams, "RadioButton5", 8, 98, 126, 18,
      {.Caption = "L RANGE (F5)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton6 = Add<TRadioButton>(
      GroupParams, "RadioButton6", 8, 118, 126, 18,
      {.Caption = "C RANGE (F6)", .OnClick = Handler(this, &Tfmakegma::ParamClick)});
  TRadioButton* RadioButton7 = Add<TRadioButton>(
      GroupParams, "RadioButton7", 8, 138, 126, 18,
      {.Caption = "POLAR BLND", .OnClick = Handler(this, &Tfmakegma::ParamClick)});

  // Presets and quick intents.
  TGroupBox* GroupPresets =
      Add<TGroupBox>(this, "GroupPresets", 524, 28, 180, 110, {.Caption = "Presets"});
  TButton* btnLT = Add<TButton>(GroupPresets, "btnLT", 8, 20, 50, 22,
                                {.Caption = "LT",
                                 .Hint = "Target to the cusp lightness",
                                 .OnClick = Handler(this, &Tfmakegma::btnLTClick)});
  TButton* btnLS = Add<TButton>(GroupPresets, "btnLS", 64, 20, 50, 22,
                                {.Caption = "LS",
                                 .Hint = "K-point chroma",
                                 .OnClick = Handler(this, &Tfmakegma::btnLSClick)});
  TButton* btnFocal = Add<TButton>(
      GroupPresets, "btnFocal", 120, 20, 50, 22,
      {.Caption = "?", .Hint = "Focal range", .OnClick = Handler(this, &Tfmakegma::btnFocalClick)});
  TButton* btnHue = Add<TButton>(GroupPresets, "btnHue", 8, 46, 50, 22,
                                 {.Caption = "Hue",
                                  .Hint = "Set HueShift",
                                  .OnClick = Handler(this, &Tfmakegma::btnHueClick)});
  TButton* btnH = Add<TButton>(GroupPresets, "btnH", 64, 46, 50, 22,
                               {.Caption = "H",
                                .Hint = "Hue shift to the most saturated printer hue",
                                .OnClick = Handler(this, &Tfmakegma::btnHClick)});
  TButton* btnH1 = Add<TButton>(GroupPresets, "btnH1", 120, 46, 50, 22,
                                {.Caption = "H1",
                                 .Hint = "Plot the largest chroma per hue",
                                 .OnClick = Handler(this, &Tfmakegma::btnH1Click)});
  TButton* btnDf = Add<TButton>(GroupPresets, "btnDf", 8, 78, 38, 22,
                                {.Caption = "Df",
                                 .Hint = "Default (right click: read GMA_0)",
                                 .OnClick = Handler(this, &Tfmakegma::QuickIntentClick),
                                 .OnMouseDown = Handler(this, &Tfmakegma::QuickIntentMouseDown)});
  TButton* btnAc = Add<TButton>(GroupPresets, "btnAc", 50, 78, 38, 22,
                                {.Caption = "Ac",
                                 .Hint = "Accurate (right click: read GMA_1)",
                                 .Tag = 1,
                                 .OnClick = Handler(this, &Tfmakegma::QuickIntentClick),
                                 .OnMouseDown = Handler(this, &Tfmakegma::QuickIntentMouseDown)});
  TButton* btnSt = Add<TButton>(GroupPresets, "btnSt", 92, 78, 38, 22,
                                {.Caption = "St",
                                 .Hint = "Saturation (right click: read GMA_2)",
                                 .Tag = 2,
                                 .OnClick = Handler(this, &Tfmakegma::QuickIntentClick),
                                 .OnMouseDown = Handler(this, &Tfmakegma::QuickIntentMouseDown)});
  TButton* btnPh = Add<TButton>(GroupPresets, "btnPh", 134, 78, 38, 22,
                                {.Caption = "Ph",
                                 .Hint = "Photo (right click: read GMA_3)",
                                 .Tag = 3,
                                 .OnClick = Handler(this, &Tfmakegma::QuickIntentClick),
                                 .OnMouseDown = Handler(this, &Tfmakegma::QuickIntentMouseDown)});

  // The record: description, intent, method, section and the commands on it.
  TGroupBox* GroupRecord =
      Add<TGroupBox>(this, "GroupRecord", 524, 140, 370, 140, {.Caption = "Record"});
  TLabel* LabelDesc = Add<TLabel>(GroupRecord, "LabelDesc", 8, 22, 60, 16, {.Caption = "Desc"});
  TEdit* EDITDESC = Add<TEdit>(GroupRecord, "EDITDESC", 70, 18, 150, 21,
                               {.OnChange = Handler(this, &Tfmakegma::EDITDESCChange)});
  TComboBox* COMBOSECTION = Add<TComboBox>(GroupRecord, "COMBOSECTION", 228, 18, 134, 21);
  TLabel* LabelIntent =
      Add<TLabel>(GroupRecord, "LabelIntent", 8, 48, 60, 16, {.Caption = "Intent"});
  TComboBox* COMBOINTENT =
      Add<TComboBox>(GroupRecord, "COMBOINTENT", 70, 44, 150, 21,
                     {.OnChange = Handler(this, &Tfmakegma::COMBOINTENTChange)});
  TComboBox* COMBOMETHOD =
      Add<TComboBox>(GroupRecord, "COMBOMETHOD", 228, 44, 134, 21,
                     {.OnChange = Handler(this, &Tfmakegma::COMBOMETHODChange)});
  TButton* btnReset = Add<TButton>(GroupRecord, "btnReset", 8, 74, 82, 24,
                                   {.Caption = "Reset",
                                    .Hint = "Default record",
                                    .OnClick = Handler(this, &Tfmakegma::btnResetClick)});
  TButton* btnRead = Add<TButton>(
      GroupRecord, "btnRead", 94, 74, 130, 24,
      {.Caption = "Read from Profile", .OnClick = Handler(this, &Tfmakegma::btnReadClick)});
  TButton* btnWrite = Add<TButton>(
      GroupRecord, "btnWrite", 228, 74, 134, 24,
      {.Caption = "Write to Profile", .OnClick = Handler(this, &Tfmakegma::btnWriteClick)});
  TButton* btnCopy = Add<TButton>(
      GroupRecord, "btnCopy", 8, 104, 130, 24,
      {.Caption = "Copy to Clipboard", .OnClick = Handler(this, &Tfmakegma::btnCopyClick)});
  TButton* btnSlot1 = Add<TButton>(GroupRecord, "btnSlot1", 142, 104, 26, 24,
                                   {.Caption = "1",
                                    .Hint = "Right click stores, click recalls",
                                    .Tag = 0,
                                    .OnClick = Handler(this, &Tfmakegma::SlotClick),
                                    .OnMouseDown = Handler(this, &Tfmakegma::SlotMouseDown)});
  TButton* btnSlot2 = Add<TButton>(GroupRecord, "btnSlot2", 172, 104, 26, 24,
                                   {.Caption = "2",
                                    .Hint = "Right click stores, click recalls",
                                    .Tag = 1,
                                    .OnClick = Handler(this, &Tfmakegma::SlotClick),
                                    .OnMouseDown = Handler(this, &Tfmakegma::SlotMouseDown)});
  TButton* btnBackup =
      Add<TButton>(GroupRecord, "btnBackup", 212, 104, 72, 24,
                   {.Caption = "Backup", .OnClick = Handler(this, &Tfmakegma::btnBackupClick)});
  TButton* btnRestore =
      Add<TButton>(GroupRecord, "btnRestore", 290, 104, 72, 24,
                   {.Caption = "Restore", .OnClick = Handler(this, &Tfmakegma::btnRestoreClick)});

  // The global sliders.
  TGroupBox* GroupSliders =
      Add<TGroupBox>(this, "GroupSliders", 8, 228, 360, 150, {.Caption = "Global"});
  TLabel* LabelClip =
      Add<TLabel>(GroupSliders, "LabelClip", 8, 20, 80, 16, {.Caption = "Clipping %"});
  TScrollBar* ScrollBar2 = Add<TScrollBar>(GroupSliders, "ScrollBar2", 92, 20, 220, 16);
  TLabel* LabelClipValue =
      Add<TLabel>(GroupSliders, "LabelClipValue", 318, 20, 36, 16, {.Caption = "85"});
  TLabel* LabelContrast =
      Add<TLabel>(GroupSliders, "LabelContrast", 8, 44, 80, 16, {.Caption = "Contrast"});
  TScrollBar* ScrollBar3 = Add<TScrollBar>(GroupSliders, "ScrollBar3", 92, 44, 220, 16);
  TLabel* LabelContrastValue =
      Add<TLabel>(GroupSliders, "LabelContrastValue", 318, 44, 36, 16, {.Caption = "40"});
  TLabel* LabelSaturation =
      Add<TLabel>(GroupSliders, "LabelSaturation", 8, 68, 80, 16, {.Caption = "Saturation"});
  TScrollBar* ScrollBar4 = Add<TScrollBar>(GroupSliders, "ScrollBar4", 92, 68, 220, 16);
  TLabel* LabelSaturationValue =
      Add<TLabel>(GroupSliders, "LabelSaturationValue", 318, 68, 36, 16, {.Caption = "50"});
  TLabel* LabelBrightness =
      Add<TLabel>(GroupSliders, "LabelBrightness", 8, 92, 80, 16, {.Caption = "Brightness"});
  TScrollBar* ScrollBar5 = Add<TScrollBar>(GroupSliders, "ScrollBar5", 92, 92, 220, 16);
  TLabel* LabelBrightnessValue =
      Add<TLabel>(GroupSliders, "LabelBrightnessValue", 318, 92, 36, 16, {.Caption = "50"});
  TLabel* LabelGamma =
      Add<TLabel>(GroupSliders, "LabelGamma", 8, 116, 80, 16, {.Caption = "Gamma"});
  TScrollBar* ScrollBar6 = Add<TScrollBar>(GroupSliders, "ScrollBar6", 92, 116, 220, 16);
  TLabel* LabelGammaValue =
      Add<TLabel>(GroupSliders, "LabelGammaValue", 318, 116, 36, 16, {.Caption = "38"});

  // The hue-plane view, its colour bars and the gamut commands.
  TPaintBox* P2 = Add<TPaintBox>(this, "P2", 8, 386, kHuePlaneWidth, kHuePlaneHeight,
                                 {.OnPaint = Handler(this, &Tfmakegma::P2Paint),
                                  .OnMouseMove = Handler(this, &Tfmakegma::P2MouseMove)});
  TPaintBox* P4 = Add<TPaintBox>(this, "P4", 8, 592, 200, 20,
                                 {.OnPaint = Handler(this, &Tfmakegma::P4Paint),
                                  .OnMouseDown = Handler(this, &Tfmakegma::P4MouseDown)});
  TPaintBox* P5 = Add<TPaintBox>(this, "P5", 212, 592, 196, 20,
                                 {.OnPaint = Handler(this, &Tfmakegma::P5Paint)});
  TLabel* LabelBars = Add<TLabel>(this, "LabelBars", 8, 618, 40, 16, {.Caption = "Bars"});
  TSpinEdit* SpinEdit1 = Add<TSpinEdit>(this, "SpinEdit1", 50, 616, 50, 21,
                                        {.OnChange = Handler(this, &Tfmakegma::SpinEdit1Change)});
  TButton* btnDrawRGB =
      Add<TButton>(this, "btnDrawRGB", 108, 616, 70, 22,
                   {.Caption = "DrawRGB", .OnClick = Handler(this, &Tfmakegma::btnDrawRGBClick)});
  TSpeedButton* btnMappedView =
      Add<TSpeedButton>(this, "btnMappedView", 182, 616, 60, 22,
                        {.Caption = "Mapped", .Hint = "DrawRGB shows the mapped colours"});
  TCheckBox* chkLcMap =
      Add<TCheckBox>(this, "chkLcMap", 250, 618, 70, 18,
                     {.Caption = "LC Map", .OnClick = Handler(this, &Tfmakegma::chkLcMapClick)});

  TGroupBox* GroupGamut =
      Add<TGroupBox>(this, "GroupGamut", 414, 386, 126, 252, {.Caption = "Gamut"});
  TButton* btnCRT = Add<TButton>(GroupGamut, "btnCRT", 5, 20, 116, 24,
                                 {.Caption = "CRT",
                                  .Hint = "Rebuild the display gamut",
                                  .OnClick = Handler(this, &Tfmakegma::btnCRTClick)});
  TButton* btnSaveGBD =
      Add<TButton>(GroupGamut, "btnSaveGBD", 5, 48, 116, 24,
                   {.Caption = "Save GBD", .OnClick = Handler(this, &Tfmakegma::SaveGBDClick)});
  TButton* btnSmoothInk = Add<TButton>(
      GroupGamut, "btnSmoothInk", 5, 76, 116, 24,
      {.Caption = "Smooth Ink", .OnClick = Handler(this, &Tfmakegma::btnSmoothInkClick)});
  TButton* btnMakeGamut = Add<TButton>(GroupGamut, "btnMakeGamut", 5, 104, 116, 24,
                                       {.Caption = "Make Gamut",
                                        .Enabled = false,
                                        .OnClick = Handler(this, &Tfmakegma::MakeGamutClick)});
  TButton* btnRgb64 = Add<TButton>(
      GroupGamut, "btnRgb64", 5, 132, 116, 24,
      {.Caption = "Create RGB64 BMP", .OnClick = Handler(this, &Tfmakegma::CreateRgb64Click)});

  // The picture with its overlay and the preview options.
  TImage* Image1 = Add<TImage>(this, "Image1", 544, 290, 320, 240);
  TPaintBox* p = Add<TPaintBox>(this, "p", 544, 290, 320, 240,
                                {.OnPaint = Handler(this, &Tfmakegma::pPaint),
                                 .OnMouseDown = Handler(this, &Tfmakegma::pMouseDown)});
  TCheckBox* chkDrawPreview = Add<TCheckBox>(
      this, "chkDrawPreview", 544, 536, 100, 18,
      {.Caption = "DrawPreview", .OnClick = Handler(this, &Tfmakegma::PreviewOptionClick)});
  TCheckBox* chkGM =
      Add<TCheckBox>(this, "chkGM", 650, 536, 50, 18,
                     {.Caption = "GM", .OnClick = Handler(this, &Tfmakegma::PreviewOptionClick)});
  TCheckBox* chkMon =
      Add<TCheckBox>(this, "chkMon", 704, 536, 50, 18,
                     {.Caption = "Mon", .OnClick = Handler(this, &Tfmakegma::PreviewOptionClick)});
  TCheckBox* chkQuickMap = Add<TCheckBox>(
      this, "chkQuickMap", 760, 536, 100, 18,
      {.Caption = "Quick map", .OnClick = Handler(this, &Tfmakegma::PreviewOptionClick)});
  TButton* btnSetPreview = Add<TButton>(
      this, "btnSetPreview", 544, 558, 100, 24,
      {.Caption = "Set Preview", .OnClick = Handler(this, &Tfmakegma::btnSetPreviewClick)});
  TButton* btnGetPreview = Add<TButton>(
      this, "btnGetPreview", 650, 558, 110, 24,
      {.Caption = "Get Preview BM", .OnClick = Handler(this, &Tfmakegma::btnGetPreviewClick)});

  // The swatches, INSPECT and the ink bars.
  TLabel* LabelSwatches = Add<TLabel>(this, "LabelSwatches", 712, 6, 180, 16,
                                      {.Caption = "Mouse  Picked  Mapped  LUT"});
  TShape* Shape5 = Add<TShape>(this, "Shape5", 712, 28, 40, 40);
  TShape* Shape1 = Add<TShape>(this, "Shape1", 756, 28, 40, 40);
  TShape* Shape2 = Add<TShape>(this, "Shape2", 800, 28, 40, 40);
  TShape* shapelut = Add<TShape>(this, "shapelut", 844, 28, 40, 40,
                                 {.Hint = "Click to choose the colour to inspect",
                                  .OnClick = Handler(this, &Tfmakegma::shapelutClick)});
  TButton* btnInspect =
      Add<TButton>(this, "btnInspect", 712, 74, 70, 24,
                   {.Caption = "INSPECT", .OnClick = Handler(this, &Tfmakegma::DSHOWLUT)});
  TButton* btnLoad = Add<TButton>(this, "btnLoad", 786, 74, 50, 24,
                                  {.Caption = "Load",
                                   .Hint = "Load the profile's colour table",
                                   .OnClick = Handler(this, &Tfmakegma::btnLoadClick)});
  TCheckBox* chkLUT =
      Add<TCheckBox>(this, "chkLUT", 842, 78, 50, 18,
                     {.Caption = "LUT", .OnClick = Handler(this, &Tfmakegma::chkLUTClick)});
  TMemo* Memo1 = Add<TMemo>(this, "Memo1", 872, 290, 300, 240);
  TLabel* LabelBlack = Add<TLabel>(this, "LabelBlack", 940, 6, 60, 14, {.Caption = "Black"});
  TShape* Shape6 = Add<TShape>(this, "Shape6", 1004, 8, 0, 10);
  TLabel* LabelCyan = Add<TLabel>(this, "LabelCyan", 940, 24, 60, 14, {.Caption = "Cyan"});
  TShape* Shape7 = Add<TShape>(this, "Shape7", 1004, 26, 0, 10);
  TLabel* LabelMagenta = Add<TLabel>(this, "LabelMagenta", 940, 42, 60, 14, {.Caption = "Magenta"});
  TShape* Shape8 = Add<TShape>(this, "Shape8", 1004, 44, 0, 10);
  TLabel* LabelYellow = Add<TLabel>(this, "LabelYellow", 940, 60, 60, 14, {.Caption = "Yellow"});
  TShape* Shape9 = Add<TShape>(this, "Shape9", 1004, 62, 0, 10);
  TLabel* LabelOrange = Add<TLabel>(this, "LabelOrange", 940, 78, 60, 14, {.Caption = "Orange"});
  TShape* Shape10 = Add<TShape>(this, "Shape10", 1004, 80, 0, 10);
  TLabel* LabelGreen = Add<TLabel>(this, "LabelGreen", 940, 96, 60, 14, {.Caption = "Green"});
  TShape* Shape11 = Add<TShape>(this, "Shape11", 1004, 98, 0, 10);

  TButton* btnClose = Add<TButton>(this, "btnClose", 1180, 612, 80, 26,
                                   {.Caption = "Close", .ModalResult = mrOk, .Cancel = true});

  // ---- handlers
  void FormShow(TComponent* Sender);
  void lblProfileClick(TComponent* Sender);
  void P1Paint(TComponent* Sender);
  void P1MouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void P1MouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void P1MouseUp(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ScrollBar1Change(TComponent* Sender);
  void btnStepDownClick(TComponent* Sender);
  void btnStepUpClick(TComponent* Sender);
  void btnCLRClick(TComponent* Sender);
  void ParamClick(TComponent* Sender);
  void ParamMenuClick(TComponent* Sender);
  void btnLTClick(TComponent* Sender);
  void btnLSClick(TComponent* Sender);
  void btnFocalClick(TComponent* Sender);
  void btnHueClick(TComponent* Sender);
  void btnHClick(TComponent* Sender);
  void btnH1Click(TComponent* Sender);
  void QuickIntentClick(TComponent* Sender);
  void QuickIntentMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X,
                            int Y);
  void EDITDESCChange(TComponent* Sender);
  void COMBOINTENTChange(TComponent* Sender);
  void COMBOMETHODChange(TComponent* Sender);
  void SliderChange(TComponent* Sender);
  void SliderScroll(TComponent* Sender, TScrollCode Code, int& ScrollPos);
  void btnResetClick(TComponent* Sender);
  void btnReadClick(TComponent* Sender);
  void btnWriteClick(TComponent* Sender);
  void btnCopyClick(TComponent* Sender);
  void SlotClick(TComponent* Sender);
  void SlotMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void btnBackupClick(TComponent* Sender);
  void btnRestoreClick(TComponent* Sender);
  void P2Paint(TComponent* Sender);
  void P2MouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void P4Paint(TComponent* Sender);
  void P5Paint(TComponent* Sender);
  void P4MouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SpinEdit1Change(TComponent* Sender);
  void btnDrawRGBClick(TComponent* Sender);
  void chkLcMapClick(TComponent* Sender);
  void btnCRTClick(TComponent* Sender);
  void SaveGBDClick(TComponent* Sender);
  void SmoothHaClick(TComponent* Sender);
  void SmoothLaClick(TComponent* Sender);
  void btnSmoothInkClick(TComponent* Sender);
  void SetMinAngleClick(TComponent* Sender);
  void RecalcPolarClick(TComponent* Sender);
  void MakeGamutClick(TComponent* Sender);
  void EditCurrentClick(TComponent* Sender);
  void SetBPcrtClick(TComponent* Sender);
  void ClearBlackLocusClick(TComponent* Sender);
  void SetViewClick(TComponent* Sender);
  void CreateRgb64Click(TComponent* Sender);
  void pPaint(TComponent* Sender);
  void pMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PreviewOptionClick(TComponent* Sender);
  void btnSetPreviewClick(TComponent* Sender);
  void btnGetPreviewClick(TComponent* Sender);
  void shapelutClick(TComponent* Sender);
  void DSHOWLUT(TComponent* Sender);
  void btnLoadClick(TComponent* Sender);
  void chkLUTClick(TComponent* Sender);

  // ---- the commands as functions (the menu items and buttons call them)
  // Repaints the curve view, the hue-plane view (with PrepareMapping and the bars) and the
  // preview.
  void RepaintAll();
  // Loads the controls from CurrentGma without repainting in between.
  void LoadControls();
  // Runs SmoothRing (rings) or SmoothColumn over all 21 bands or sectors, each until it
  // changes nothing, for at most kSmoothingTimeLimitMs; false when it was stopped.
  bool Smooth(bool rings);
  // The full stepped preview render into the overlay; false when Esc stopped it.
  bool RenderPreview();
  // RenderPreview when "DrawPreview" is ticked (and the controls are not being loaded), else
  // the overlay shows the picture through.
  void RefreshPreview();
  // Writes the 64-level RGB cube through the mapping; the path written.
  std::string CreateRgb64();

 private:
  void BuildMenus();
  void SelectParam(int param);
  void SetHueQuietly(int degrees);
  void CurveText(int anchor);
  void StepSelected(double delta);
  bool ReadNumber(const std::string& caption, const std::string& prompt,
                  const std::string& defaultValue, double& value);
  void ApplyIntent(int intent);
  void ReadSectionFromProfile();
  void WriteToProfile();
  void LoadSlot(const TGmaRecord& slot);
  double HueRadians() const;
  TColor JabToColour(const TVector3& jab, bool* clipped = nullptr) const;
  TVector3 BarColour(int i, int n) const;
  void DrawBars(TPaintBox& box, bool mapped);
  void DrawPickedPoint(TCanvas& canvas);
  void Compress(double& J, double& a, double& b) const;
  void UpdateInkBars(const std::array<int, 6>& inks);

  TGmaEditorUnits units_;
  std::string profilePath_;
  int param_ = 0;
  int hot_ = -1;
  int selected_ = -1;
  bool dragging_ = false;
  double toleranceDeg_ = 0;
  std::array<TGmaRecord, 2> slots_;
  TGmaRecord backup_;
  bool updating_ = false;
  bool quietHue_ = false;
  bool inspectRan_ = false;
  std::optional<TColor> picked_;
  TColor lutColour_ = clWhite;
  std::vector<TMenuItem*> paramItems_;
  std::array<TShape*, 6> inkBars_{};
};

// ---- The editor driven by command-line steps (`zezivo gma-editor`, the module's script)

// The editor's own verbs of the shared window script: "drag" with ANCHOR=VALUE (the anchor's
// name or number 0..11, the value the drag sets, the view clamping it to -1..1; a trailing
// ",ctrl" holds Ctrl so every anchor takes it) and "pick" with R,G,B (a click on a picture
// pixel of that colour). A value they cannot play throws ZWindowStepError.
void AddGmaEditorVerbs(TWindowScript& script);
inline const std::vector<std::string> kGmaEditorVerbs = {"drag", "pick"};
// Drags an anchor of the curve view to the value as the mouse does (Ctrl: all anchors).
void DragAnchor(Tfmakegma& editor, int anchor, double value, bool ctrl);
// The anchor a person names: its number 0..11 or its name (letter case ignored); -1 if none.
int FindAnchor(const TGmaRecord& record, const std::string& name);
// The current record in its INI form, under the section the editor has chosen.
std::string GmaRecordIniText(const Tfmakegma& editor);
// The editor's state for a report, as (key, JSON text): "hue", "parameter", "anchor",
// "section", "record" (the INI form), "clipboard" and, when INSPECT ran, "inspect" (its
// lines).
std::vector<std::pair<std::string, std::string>> GmaEditorState(Tfmakegma& editor);

// Opens the editor modally on the record as the soft proof's "Advanced" button does (after its
// warning): the record becomes CurrentGma, the editor shows the profile and the preview
// picture, and afterwards the profile's gamut data are loaded again (LoadProfileGamut, which
// reads GMA_0 into CurrentGma) and activated. The record then holds CurrentGma; true when it
// differs from what it held before. `show` shows the form modally (ShowModal when empty; the
// module passes its script player).
bool EditGmaRecord(TGmaRecord& record, TGmaEditorUnits units, const std::string& profilePath,
                   const TBitmap* picture, const std::function<TModalResult(TForm&)>& show = {});

}  // namespace zezivo
