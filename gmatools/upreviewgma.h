// UPREVIEW_GMA — the soft proof: the window in which the gamut-mapping record of a print job
// is chosen and tuned while the job's preview picture shows the result.
//
// The window works on the transform's CurrentGma. Every change (a slider released, a nudge, a
// section of the profile, a variant, a file) ends in ActivateGma, which re-maps the preview's
// palette, and the preview is drawn again from the palette; so a change costs one mapping per
// palette colour, never one per pixel. The host opens it modally through the driver; "Accept"
// (mrOk) leaves CurrentGma for the driver to copy into its data block, "Cancel" discards.
//
// Around it live the window list (uwindowholder.h), which keeps stored variants of the
// record with their thumbnails and `.gmw` files, and the colour graph (ucolorgraph.h). Both
// are owned by the soft proof and go when it goes.
//
// Windows that belong to other parts of the module (the GMA editor, the sample wizard, the
// black-generation editor) are reached through the hooks OnAdvanced, OnSamples and OnUcrGcr;
// until one is set, its button is disabled with kNotAvailableHint.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/gamut_transform.h"
#include "platform/ui/ui.h"

namespace zezivo {

class ColourConversions;
class ImagePreview;
class TFWINDOWHOLDER;
class TFGMAWINDOW;
class TFCOLORGRAPH;

inline constexpr char kSoftProofCaption[] = "Soft Proof Virtual Printout Window V1.0";
inline constexpr char kNotAvailableHint[] = "Not available in this version";
// The window's width with its pages closed and open.
inline constexpr int kProofCollapsedWidth = 445;
inline constexpr int kProofOpenWidth = 766;
// The drop shadow of the preview, right and below.
inline constexpr int kPreviewShadow = 6;
// The sections of a profile the combo box and the quick buttons look at: GMA_0 … GMA_20.
inline constexpr int kProfileGmaSections = 21;
// A variant's description is cut to the record's capacity.
inline constexpr int kVariantDescLength = 40;
// The thumbnail print is 2 inches wide: pixels per inch = width / 1.968503937 (50 mm).
inline constexpr double kThumbnailInches = 1.968503937;

// The intent names of the status bar, by RenderingIntent 0..5; empty outside.
std::string IntentName(int intent);
// "Intent: %d %s".
std::string IntentStatusText(int intent);
// The picked colour's status text: "RGB %d,%d,%d  Hue: %.2f¨ (%s)  L*a*b* %.1f,%.1f,%.1f"
// (the character after the hue is U+00A8).
std::string PickedColourStatusText(int r, int g, int b, double hueDegrees,
                                   const std::string& anchorName, const TVector3& lab);
// The label of the "Gamma" slider: "100 %" at position 0, else 1.5 × position + 25 (whole
// number) followed by " %".
std::string GammaLabel(int position);
// The description of a new variant: `desc` without everything from its first " [", then
// " [" + number + "]", cut to 40 characters.
std::string VariantDescription(const std::string& desc, int number);
// The anchor nearest in hue (radians in [0, 2π)) to `hue`: plain difference of the angles,
// no wrap-around, the lowest index of equals.
int NearestAnchor(const TGmaRecord& record, double hue);
// The hue in [0, 2π) of a, b.
double HueOf(double a, double b);

// The source colours of the mosaic of "How many patches to show": the boundary of the
// source gamut at `hue` (radians), patch k = 0..n²−1 at elevation (k + 0.5)·π/n² − π/2 and
// the boundary radius there (search radius 300, black J 0), as J, a, b.
std::vector<TVector3> MosaicColours(const GamutBoundary& boundary, double hue, int n);

// What the soft proof works on; everything must outlive the window.
struct TSoftProofContext {
  GamutTransform& Transform;
  ColourConversions& Conversions;
  ImagePreview& Preview;
  // The current profile (its file name shows in the status bar, its GMA_ sections fill the
  // combo box) and the window folder: the host folder, where `.gmw` dialogs start and
  // sample files are numbered.
  std::string ProfilePath;
  std::string WindowFolder;
};

// The print callback the driver registers (command, picture, x and y resolution).
using TProofCallback = std::function<void(int32_t command, const TBitmap* picture,
                                          int32_t xResolution, int32_t yResolution)>;

class TFPREVIEWGMA : public TForm {
 public:
  explicit TFPREVIEWGMA(TSoftProofContext context, TComponent* owner = nullptr);
  ~TFPREVIEWGMA() override;

  // ---- What the owner code sets and reads
  // Loads the record as from the driver's data block (Add enabled).
  void LoadRecord(const TGmaRecord& record, bool fromVariant = false);
  // Loads section GMA_n … of the profile (the combo box and the quick buttons).
  void LoadSection(const std::string& section);
  const TGmaRecord& Current() const;
  const TGmaRecord& LoadedCopy() const { return loaded_; }
  TProofCallback PrintCallback;
  // Hooks for the other windows; each button stays disabled (kNotAvailableHint) until its
  // hook is set and RefreshHooks runs (the constructor runs it once).
  std::function<void()> OnAdvanced;
  std::function<void()> OnSamples;
  std::function<void()> OnUcrGcr;
  void RefreshHooks();

  // ---- What the sample wizard uses
  const std::string& WindowFolder() const { return context_.WindowFolder; }
  const std::string& ProfilePath() const { return context_.ProfilePath; }
  ImagePreview& Preview() { return context_.Preview; }
  // The file name "GMW%.4d.GMW" in the window folder with the smallest n ≥ 1 that does not
  // exist.
  std::string NextSampleName() const;
  // The records of the visible variants, in list order.
  std::vector<TGmaRecord> VisibleVariantRecords() const;
  // Writes the visible variants to a `.gmw` file (an existing file is replaced).
  void SaveVariants(const std::string& path) const;
  // Reads a `.gmw` file into the list (after its messages); false when it was refused.
  bool OpenVariants(const std::string& path);
  void SaveGma(const std::string& path);
  bool OpenGma(const std::string& path);
  // The window list and the graph, made on first use.
  TFWINDOWHOLDER& WindowList();
  TFWINDOWHOLDER* WindowListIfAny() const { return holder_; }
  // Makes `list` the window list before one was made (a list its owner code keeps).
  void SetWindowList(TFWINDOWHOLDER* list) { holder_ = list; }
  TFCOLORGRAPH* ColorGraphIfAny() const { return graph_; }

  // ---- State the tests and the command read
  int SelectedAnchor() const { return anchor_; }
  int SelectedHue() const { return hueDegrees_; }
  TColor PickedColour() const { return shapergb->Brush().Color; }
  // The preview as drawn in p (the mapped palette at the stored size), empty without one.
  const TBitmap& PreviewPicture() const { return previewBitmap_; }
  // Where the picture lies in p.
  TRect PreviewRect() const;
  // Picks the colour under a point of p; false when the point is off the picture.
  bool PickAt(int x, int y);
  void PickColour(TColor rgb);
  // Re-activates the record and re-renders the preview (what releasing a slider does).
  void ApplyRecord();
  // The mapped colour of the picked one, as shown.
  TColor MappedPickedColour() const { return pink->Brush().Color; }

  // ---- Handlers
  void FormShow(TComponent* Sender);
  void FormClose(TComponent* Sender, TCloseAction& Action);
  void COMBOGMAChange(TComponent* Sender);
  void COMBOGMADrawItem(TComponent* Sender, int Index, TCanvas& Canvas, TRect Rect,
                        TOwnerDrawState State);
  void QuickClick(TComponent* Sender);
  void PageButtonClick(TComponent* Sender);
  void btnHideClick(TComponent* Sender);
  void btnAddClick(TComponent* Sender);
  void btnOriginalClick(TComponent* Sender);
  void btnListClick(TComponent* Sender);
  void btnPrintClick(TComponent* Sender);
  void pPaint(TComponent* Sender);
  void pMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void pMouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void P3Paint(TComponent* Sender);
  void P4Paint(TComponent* Sender);
  void AnchorStripMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X,
                            int Y);
  void P3MouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void p5Paint(TComponent* Sender);
  void P6Paint(TComponent* Sender);
  void MosaicPaint(TComponent* Sender);
  void P1MouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void P8Paint(TComponent* Sender);
  void HueSliderChange(TComponent* Sender);
  void HueSliderRelease(TComponent* Sender);
  void btnHueStepClick(TComponent* Sender);
  void btnResetHueClick(TComponent* Sender);
  void spinPatchesChange(TComponent* Sender);
  void btnGraphClick(TComponent* Sender);
  void ImageSliderChange(TComponent* Sender);
  void ImageSliderRelease(TComponent* Sender);
  void ResetDefaultClick(TComponent* Sender);
  void NudgeClick(TComponent* Sender);
  void tbNudgeChange(TComponent* Sender);
  void btnOpenGmaClick(TComponent* Sender);
  void btnSaveGmaClick(TComponent* Sender);
  void btnAdvancedClick(TComponent* Sender);
  void btnUcrClick(TComponent* Sender);
  void btnAddAllClick(TComponent* Sender);
  void btnMakeDefaultClick(TComponent* Sender);
  void btnSamplesClick(TComponent* Sender);

  // ---- The preview, the selector and the buttons
  TShape* Shape2 = Add<TShape>(this, "Shape2", 0, 0, 1, 1, {.Visible = false});
  TPaintBox* p = Add<TPaintBox>(this, "p", 8, 8, 330, 330,
                                {.OnPaint = Handler(this, &TFPREVIEWGMA::pPaint),
                                 .OnMouseDown = Handler(this, &TFPREVIEWGMA::pMouseDown),
                                 .OnMouseMove = Handler(this, &TFPREVIEWGMA::pMouseMove)});
  TComboBox* COMBOGMA = Add<TComboBox>(
      this, "COMBOGMA", 346, 8, 90, 22,
      {.Hint = "Select Print Mode...", .OnChange = Handler(this, &TFPREVIEWGMA::COMBOGMAChange)});
  TSpeedButton* sbDefault =
      Add<TSpeedButton>(this, "sbDefault", 346, 36, 90, 22,
                        {.Caption = "Default",
                         .Hint = "Select Default GMA",
                         .ShowHint = true,
                         .Tag = 0,
                         .OnClick = Handler(this, &TFPREVIEWGMA::QuickClick)});
  TSpeedButton* sbAccurate =
      Add<TSpeedButton>(this, "sbAccurate", 346, 60, 90, 22,
                        {.Caption = "Accurate",
                         .Hint = "Select Accurate GMA",
                         .ShowHint = true,
                         .Tag = 1,
                         .OnClick = Handler(this, &TFPREVIEWGMA::QuickClick)});
  TSpeedButton* sbSaturation =
      Add<TSpeedButton>(this, "sbSaturation", 346, 84, 90, 22,
                        {.Caption = "Saturation",
                         .Hint = "Select Saturation GMA",
                         .ShowHint = true,
                         .Tag = 2,
                         .OnClick = Handler(this, &TFPREVIEWGMA::QuickClick)});
  TSpeedButton* sbPhoto = Add<TSpeedButton>(this, "sbPhoto", 346, 108, 90, 22,
                                            {.Caption = "Photo",
                                             .Hint = "Select Photo GMA",
                                             .ShowHint = true,
                                             .Tag = 3,
                                             .OnClick = Handler(this, &TFPREVIEWGMA::QuickClick)});
  TSpeedButton* btnColorTune = Add<TSpeedButton>(
      this, "btnColorTune", 346, 140, 90, 22,
      {.Caption = "ColorTUNE", .Tag = 1, .OnClick = Handler(this, &TFPREVIEWGMA::PageButtonClick)});
  TSpeedButton* btnImage = Add<TSpeedButton>(
      this, "btnImage", 346, 164, 44, 22,
      {.Caption = "Image", .Tag = 2, .OnClick = Handler(this, &TFPREVIEWGMA::PageButtonClick)});
  TSpeedButton* btnNone = Add<TSpeedButton>(
      this, "btnNone", 392, 164, 44, 22,
      {.Caption = "none", .Tag = 2, .OnClick = Handler(this, &TFPREVIEWGMA::PageButtonClick)});
  TSpeedButton* btnOptions = Add<TSpeedButton>(
      this, "btnOptions", 346, 188, 90, 22,
      {.Caption = "Options", .Tag = 3, .OnClick = Handler(this, &TFPREVIEWGMA::PageButtonClick)});
  TSpeedButton* btnHide =
      Add<TSpeedButton>(this, "btnHide", 346, 212, 90, 22,
                        {.Caption = "Hide", .OnClick = Handler(this, &TFPREVIEWGMA::btnHideClick)});
  TButton* btnAdd = Add<TButton>(this, "btnAdd", 346, 244, 40, 24,
                                 {.Caption = "Add",
                                  .Hint = "Add the current settings to the window list",
                                  .ShowHint = true,
                                  .OnClick = Handler(this, &TFPREVIEWGMA::btnAddClick)});
  TButton* btnOriginal = Add<TButton>(
      this, "btnOriginal", 388, 244, 50, 24,
      {.Caption = "Original", .OnClick = Handler(this, &TFPREVIEWGMA::btnOriginalClick)});
  TButton* btnList =
      Add<TButton>(this, "btnList", 346, 272, 44, 24,
                   {.Caption = "List", .OnClick = Handler(this, &TFPREVIEWGMA::btnListClick)});
  TButton* btnPrint = Add<TButton>(
      this, "btnPrint", 392, 272, 44, 24,
      {.Caption = "Print",
       .Hint = "Print Thumbnail Preview:\r\n \r\nThis feature will print out a\r\n2 inch preview "
               "of the current\r\nsettings.",
       .ShowHint = true,
       .OnClick = Handler(this, &TFPREVIEWGMA::btnPrintClick)});
  TButton* btnAccept = Add<TButton>(this, "btnAccept", 346, 304, 44, 24,
                                    {.Caption = "Accept", .ModalResult = mrOk, .Default = true});
  TButton* btnCancel = Add<TButton>(this, "btnCancel", 392, 304, 44, 24,
                                    {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});
  TLabel* labelgmadesc = Add<TLabel>(this, "labelgmadesc", 8, 344, 330, 16);
  TStatusBar* StatusBar1 =
      Add<TStatusBar>(this, "StatusBar1", 0, 386, 766, 20, {.Align = alBottom});

  // ---- The pages
  TPageControl* PageControl1 = Add<TPageControl>(this, "PageControl1", 444, 4, 316, 376);
  TTabSheet* TabColorTune =
      Add<TTabSheet>(PageControl1, "TabColorTune", 4, 24, 308, 348, {.Caption = "ColorTUNE"});
  TTabSheet* TabImage =
      Add<TTabSheet>(PageControl1, "TabImage", 4, 24, 308, 348, {.Caption = "Image Adjustments"});
  TTabSheet* TabOptions =
      Add<TTabSheet>(PageControl1, "TabOptions", 4, 24, 308, 348, {.Caption = "Advanced Options"});

  // Page 1, "ColorTUNE"
  TLabel* Label1 =
      Add<TLabel>(TabColorTune, "Label1", 8, 4, 160, 14, {.Caption = "Click to select a color:"});
  TPaintBox* P3 = Add<TPaintBox>(TabColorTune, "P3", 8, 20, 292, 18,
                                 {.Hint = "Hue",
                                  .ShowHint = true,
                                  .OnPaint = Handler(this, &TFPREVIEWGMA::P3Paint),
                                  .OnMouseDown = Handler(this, &TFPREVIEWGMA::AnchorStripMouseDown),
                                  .OnMouseMove = Handler(this, &TFPREVIEWGMA::P3MouseMove)});
  TPaintBox* P4 =
      Add<TPaintBox>(TabColorTune, "P4", 8, 40, 292, 12,
                     {.OnPaint = Handler(this, &TFPREVIEWGMA::P4Paint),
                      .OnMouseDown = Handler(this, &TFPREVIEWGMA::AnchorStripMouseDown)});
  TShape* shapergb = Add<TShape>(TabColorTune, "shapergb", 8, 58, 30, 30);
  TShape* shapeink = Add<TShape>(TabColorTune, "shapeink", 40, 58, 30, 30);
  TShape* shapehue = Add<TShape>(TabColorTune, "shapehue", 72, 58, 30, 30, {.ShowHint = true});
  TLabel* Label9 = Add<TLabel>(TabColorTune, "Label9", 108, 66, 110, 14);
  TShape* pink = Add<TShape>(TabColorTune, "pink", 270, 58, 30, 30);
  TLabel* labelHue = Add<TLabel>(TabColorTune, "labelHue", 8, 114, 56, 14, {.Caption = "Hue +/-"});
  TLabel* labelHueValue = Add<TLabel>(TabColorTune, "labelHueValue", 250, 94, 50, 14);
  TSpeedButton* btnHueMinus =
      Add<TSpeedButton>(TabColorTune, "btnHueMinus", 64, 110, 20, 22,
                        {.Caption = "<",
                         .Hint = "Hue -5",
                         .Tag = -5,
                         .OnClick = Handler(this, &TFPREVIEWGMA::btnHueStepClick)});
  TTrackBar* tbHue = Add<TTrackBar>(TabColorTune, "tbHue", 86, 110, 192, 22,
                                    {.OnChange = Handler(this, &TFPREVIEWGMA::HueSliderChange)});
  TSpeedButton* btnHuePlus =
      Add<TSpeedButton>(TabColorTune, "btnHuePlus", 280, 110, 20, 22,
                        {.Caption = ">",
                         .Hint = "Hue +5",
                         .Tag = 5,
                         .OnClick = Handler(this, &TFPREVIEWGMA::btnHueStepClick)});
  TPaintBox* P6 = Add<TPaintBox>(TabColorTune, "P6", 86, 134, 192, 14,
                                 {.OnPaint = Handler(this, &TFPREVIEWGMA::P6Paint)});
  TLabel* labelDarkness =
      Add<TLabel>(TabColorTune, "labelDarkness", 8, 172, 56, 14, {.Caption = "Darkness"});
  TLabel* labelDarknessValue = Add<TLabel>(TabColorTune, "labelDarknessValue", 250, 152, 50, 14);
  TTrackBar* tbDarkness =
      Add<TTrackBar>(TabColorTune, "tbDarkness", 86, 168, 192, 22,
                     {.OnChange = Handler(this, &TFPREVIEWGMA::HueSliderChange)});
  TButton* btnResetHue = Add<TButton>(TabColorTune, "btnResetHue", 190, 90, 56, 20,
                                      {.Caption = "Reset",
                                       .Hint = "Reset",
                                       .ShowHint = true,
                                       .OnClick = Handler(this, &TFPREVIEWGMA::btnResetHueClick)});
  TPaintBox* p5 = Add<TPaintBox>(TabColorTune, "p5", 8, 196, 292, 14,
                                 {.OnPaint = Handler(this, &TFPREVIEWGMA::p5Paint)});
  TLabel* labelPatches = Add<TLabel>(TabColorTune, "labelPatches", 8, 222, 160, 14,
                                     {.Caption = "How many patches to show"});
  TSpinEdit* spinPatches =
      Add<TSpinEdit>(TabColorTune, "spinPatches", 172, 218, 50, 22,
                     {.OnChange = Handler(this, &TFPREVIEWGMA::spinPatchesChange)});
  TPaintBox* P1 = Add<TPaintBox>(TabColorTune, "P1", 8, 244, 72, 72,
                                 {.OnPaint = Handler(this, &TFPREVIEWGMA::MosaicPaint),
                                  .OnMouseDown = Handler(this, &TFPREVIEWGMA::P1MouseDown)});
  TPaintBox* p2 = Add<TPaintBox>(TabColorTune, "p2", 84, 244, 72, 72,
                                 {.OnPaint = Handler(this, &TFPREVIEWGMA::MosaicPaint)});
  TButton* btnGraph = Add<TButton>(TabColorTune, "btnGraph", 8, 320, 180, 24,
                                   {.Caption = "Show Graph of current Settings",
                                    .OnClick = Handler(this, &TFPREVIEWGMA::btnGraphClick)});

  // Page 2, "Image Adjustments": five sliders, each with its value label and reset.
  struct TImageSlider {
    TLabel* Caption;
    TTrackBar* Bar;
    TLabel* Value;
    TButton* Reset;
  };
  TImageSlider sClipping = ImageSlider("Clipping", 0);
  TImageSlider sContrast = ImageSlider("Contrast", 1);
  TImageSlider sSaturation = ImageSlider("Saturation", 2);
  TImageSlider sBrightness = ImageSlider("Brightness", 3);
  TImageSlider sGamma = ImageSlider("Gamma", 4);
  TGroupBox* GroupQuick =
      Add<TGroupBox>(TabImage, "GroupQuick", 4, 232, 300, 112, {.Caption = "Quick Adjustment"});
  std::array<TButton*, 8> NudgeButtons = MakeNudgeButtons();
  TLabel* labelNudgeCaption =
      Add<TLabel>(GroupQuick, "labelNudgeCaption", 8, 88, 50, 14, {.Caption = "Nudge %"});
  TTrackBar* tbNudge = Add<TTrackBar>(GroupQuick, "tbNudge", 60, 84, 180, 22,
                                      {.OnChange = Handler(this, &TFPREVIEWGMA::tbNudgeChange)});
  TLabel* labelNudge = Add<TLabel>(GroupQuick, "labelNudge", 246, 88, 48, 14);

  // Page 3, "Advanced Options"
  TLabel* labelNote =
      Add<TLabel>(TabOptions, "labelNote", 8, 4, 292, 28,
                  {.Caption = "Do not alter these settings if you are not sure what they do!"});
  TButton* btnOpenGma = Add<TButton>(
      TabOptions, "btnOpenGma", 8, 36, 92, 24,
      {.Caption = "Open GMA", .OnClick = Handler(this, &TFPREVIEWGMA::btnOpenGmaClick)});
  TButton* btnSaveGma = Add<TButton>(
      TabOptions, "btnSaveGma", 104, 36, 92, 24,
      {.Caption = "Save GMA", .OnClick = Handler(this, &TFPREVIEWGMA::btnSaveGmaClick)});
  TButton* btnAdvanced = Add<TButton>(TabOptions, "btnAdvanced", 200, 36, 100, 24,
                                      {.Caption = "Advanced",
                                       .ShowHint = true,
                                       .OnClick = Handler(this, &TFPREVIEWGMA::btnAdvancedClick)});
  TButton* btnCalibration = Add<TButton>(
      TabOptions, "btnCalibration", 8, 64, 92, 24,
      {.Caption = "Calibration", .Hint = kNotAvailableHint, .ShowHint = true, .Enabled = false});
  TButton* btnUcr = Add<TButton>(TabOptions, "btnUcr", 104, 64, 92, 24,
                                 {.Caption = "UCR / GCR",
                                  .ShowHint = true,
                                  .OnClick = Handler(this, &TFPREVIEWGMA::btnUcrClick)});
  TButton* btnAddAll =
      Add<TButton>(TabOptions, "btnAddAll", 200, 64, 100, 24,
                   {.Caption = "Add All", .OnClick = Handler(this, &TFPREVIEWGMA::btnAddAllClick)});
  TButton* btnMakeDefault = Add<TButton>(
      TabOptions, "btnMakeDefault", 8, 92, 92, 24,
      {.Caption = "Make Default", .OnClick = Handler(this, &TFPREVIEWGMA::btnMakeDefaultClick)});
  TButton* btnSamples = Add<TButton>(TabOptions, "btnSamples", 104, 92, 92, 24,
                                     {.Caption = "Samples",
                                      .ShowHint = true,
                                      .OnClick = Handler(this, &TFPREVIEWGMA::btnSamplesClick)});
  TLabel* labelGamutPreview =
      Add<TLabel>(TabOptions, "labelGamutPreview", 8, 124, 200, 14, {.Caption = "Gamut Preview"});
  TPaintBox* P8 = Add<TPaintBox>(TabOptions, "P8", 8, 140, 292, 180,
                                 {.OnPaint = Handler(this, &TFPREVIEWGMA::P8Paint)});
  TLabel* labelHueAngle = Add<TLabel>(TabOptions, "labelHueAngle", 8, 324, 200, 14);

 private:
  TImageSlider ImageSlider(const char* caption, int row);
  std::array<TButton*, 8> MakeNudgeButtons();
  // The record field a slider of page 2 writes.
  double& SliderField(const TTrackBar* bar);
  void SlidersFromRecord();
  void UpdateImageLabels();
  void UpdateHueLabels();
  void FillCombo();
  void UpdateQuickButtons();
  void RefreshStatus();
  void RenderPreview();
  void RepaintColourViews();
  void OpenPage(int page);
  void Collapse();
  // The "Add" of a variant: its description becomes CurrentGma's.
  TFGMAWINDOW* AddVariant();
  bool ConfirmDifferentProfile(const std::string& stored, const char* message) const;
  std::string ProfileFileName() const;
  // The profile section whose DESC or RI# matches; empty when none.
  std::string SectionWithDesc(const std::string& desc) const;
  std::string SectionWithIntent(int intent) const;

  TSoftProofContext context_;
  TGmaRecord loaded_{};
  TBitmap previewBitmap_;
  TImageList* comboImages_ = nullptr;
  TFWINDOWHOLDER* holder_ = nullptr;
  TFCOLORGRAPH* graph_ = nullptr;
  int anchor_ = 0;
  int hueDegrees_ = 0;
  TVector3 pickedJab_{};
  TVector3 mappedJab_{};
  bool loading_ = false;
};

}  // namespace zezivo
