// The sample print wizard: one sheet of thumbnails of the job's preview picture, each
// rendered with another GMA variant as the printer would print it, so that a customer can
// choose the mapping from paper rather than from the screen.
//
// The wizard is opened by the soft proof's "Samples" with the records of the visible variant
// windows. Five pages set the tile size and gap, an optional company header picture and the
// page width; the layout (`dcalc`) is worked out again at every change and shown as a
// drawing. "  Print" builds the sheet, hands it to the host's print callback (command 2, its
// resolution from the tile size) and puts it on the clipboard; the variants are then saved
// under the run's numbered `.gmw` name so the printed samples can be found again.
//
// Every sheet handed to the host is CIELAB-encoded: 24 bits per pixel, bytes 0, 1, 2 of each
// pixel L* × 255/100, a* + 128, b* + 128 (rounded, clamped), so the host rips it as CIELAB
// with the current settings. Pictures made in display RGB (the header, the texts) are encoded
// through the monitor model's RGB → CIELAB conversion with the monitor white.
//
// The layout, the encoding and the sheet are plain functions of their inputs (tested without a
// window, used by the command line); `Tfprintwiz` only edits the settings and calls them.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/gamut_transform.h"
#include "gmatools/ucolchart.h"
#include "gmatools/uolepic.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/ui.h"

namespace zezivo {

class ColourConversions;
class GamutTransform;
class ImagePreview;

// ---------------------------------------------------------------- CIELAB encoding

// The paper of every sheet: L* 100, a* = b* = 0 encoded (R 128, G 128, B 255 as a colour).
inline constexpr TColor kEncodedWhite = ColorFromRGB(128, 128, 255);

// Bytes 0, 1, 2 of an encoded pixel: L* × 2.55, a* + 128, b* + 128, rounded, clamped.
std::array<uint8_t, 3> EncodeLab(const TVector3& lab);
// The same as a colour for the canvas (red = b* + 128, green = a* + 128, blue = L* × 2.55).
TColor EncodedLabColour(const TVector3& lab);
// A display RGB picture (24 or 32 bits) encoded through the monitor model's RGB → CIELAB; 24-bit.
TBitmap EncodeRgbPicture(const TBitmap& picture, const ColourConversions& conversions);
// An encoded picture back to display RGB for looking at (CIELAB → XYZ with the monitor white
// → monitor RGB); 24-bit.
TBitmap DecodeLabPicture(const TBitmap& encoded, const ColourConversions& conversions);

// ---------------------------------------------------------------- layout

// Tile sizes of the three buttons, the default gap and the "Letter" page width, in mm.
inline constexpr double kSmallTileMm = 25.4;
inline constexpr double kMediumTileMm = 50.8;
inline constexpr double kLargeTileMm = 76.2;
inline constexpr double kDefaultGapMm = 12.7;
inline constexpr double kLetterPageMm = 200.0;
// The roll width when the host reports a media width of 0, in mm.
inline constexpr double kUnknownRollMm = 1200.0;
// A tile is at least this wide; every tile has a caption row below its thumbnail, the sheet a
// title row above the tiles, both this high; a header picture is this big.
inline constexpr int kMinTileWidth = 240;
inline constexpr int kCaptionHeight = 40;
inline constexpr int kHeaderWidth = 240;
inline constexpr int kHeaderHeight = 120;

// The roll width in mm from the media width the host reports in µm.
double RollWidthMm(int32_t mediaWidthUm);

struct TSampleLayoutInput {
  int PreviewWidth = 0;  // the preview picture, pixels
  int PreviewHeight = 0;
  int Count = 0;  // tiles
  double TileMm = kSmallTileMm;
  double GapMm = kDefaultGapMm;
  double PageMm = kLetterPageMm;
  bool Header = false;
};

struct TSampleLayout {
  int TileWidth = 0;        // w = max(preview width, 240)
  int TileHeight = 0;       // h = preview height + 40 (+ 120 with the header)
  double MmPerPixel = 1;    // s = tile size / 240; 1 when the tile size is 0
  int Gap = 0;              // g = round(gap / s)
  int Page = 0;             // P = round(page width / s)
  int PitchX = 0;           // w + g
  int PitchY = 0;           // h + g
  int SheetWidth = 0;       // the right edge of the rightmost tile
  int SheetHeight = 0;      // the bottom edge of the lowest tile
  int Columns = 0;          // (g + sheet width) div (g + w)
  int Rows = 0;             // (g + sheet height) div (g + h)
  double TotalWidthMm = 0;  // sheet size × s
  double TotalHeightMm = 0;
};

// The tiles left to right from offset 0 on a row that starts 40 pixels down; a tile that
// would end beyond P after the gap starts a new row (offset 0, down by g + h).
TSampleLayout ComputeSampleLayout(const TSampleLayoutInput& in);
// The sheet's resolution: round(w / (tile size / 25.4)) dots per inch; nullopt for a tile
// size of 0 (the sheet is then not printed).
std::optional<int> SampleSheetDpi(const TSampleLayout& layout, double tileMm);

// ---------------------------------------------------------------- the sheet

// The window folder's next sample file: folder + "GMW" + four digits + ".GMW" with the
// smallest number from 1 whose file does not exist.
std::string NextSampleFileName(const std::string& folder);
// "[" + the file name without folder and extension + "]  " + the date and time.
std::string SampleTitleText(const std::string& gmwFileName, std::time_t when);
// The time the title shows: now, or SOURCE_DATE_EPOCH when the environment sets it (so that
// a sheet made twice from the same input is the same).
std::time_t SampleSheetTime();
// A 240 × 40 white picture with the text in Arial 10 at (5, 15), CIELAB-encoded.
TBitmap SampleCaptionPicture(const std::string& text, const ColourConversions& conversions);
// A picture stretched to the header's 240 × 120 pixels, 24-bit.
TBitmap StretchToHeader(const TBitmap& picture);

struct TSampleSheetInput {
  TSampleLayout Layout;
  int PreviewWidth = 0;
  int PreviewHeight = 0;
  // The tiles' CIELAB-encoded thumbnails (preview size) and their captions, in order.
  std::function<std::optional<TBitmap>(int k)> Thumbnail;
  std::vector<std::string> Descriptions;
  // The header picture in display colours (240 × 120), drawn above every thumbnail.
  std::optional<TBitmap> Header;
  std::string Title;
  // Called before tile k (0-based) of n is drawn.
  std::function<void(int k, int n)> Progress;
};

// The sheet at the layout's size filled with the encoded white, the title picture at
// (0, −10), then for every tile k in row-major order at x = c·pitch x, y = r·pitch y + 40: the
// encoded header, the thumbnail centred in the tile's width below it and the caption
// "[" + description + "]  " below that. nullopt when the sheet cannot be made (no tiles, too
// large for memory).
std::optional<TBitmap> BuildSampleSheet(const TSampleSheetInput& in,
                                        const ColourConversions& conversions);

// ---------------------------------------------------------------- the wizard

inline constexpr char kSamplesPrintedMessage[] =
    "Samples Printed.\rYou can retrieve the sample windows by\rloading the GMW file into the "
    "window list.";
inline constexpr char kSheetFailedMessage[] = "Unable to generate preview!";
inline constexpr char kPasteFailedMessage[] = "Clipboard does not contain a valid graphic!";
inline constexpr char kLoadFailedMessage[] = "Unable to load graphic!";
inline constexpr char kHeaderDialogTitle[] = "Select Header Bitmap (240 x 120 pixels)";

// What the wizard takes from the soft-proof window that opens it.
struct TSampleWizardLink {
  // The GMA records of the visible variant windows, in list order.
  std::function<std::vector<TGmaRecord>()> VisibleRecords;
  // The soft proof's "Add All" (run when there are no visible variants).
  std::function<void()> AddAll;
  // Saves the visible variants under a `.gmw` name; false when it could not.
  std::function<bool(const std::string& gmwPath)> SaveVariants;
  // The window folder, where sample files are numbered.
  std::string WindowFolder;
  // The next sample file name; empty: NextSampleFileName(WindowFolder).
  std::function<std::string()> NextSampleName;
  // The host's print callback; empty when none is registered.
  TSheetPrinter Print;
  // The preview picture the thumbnails are rendered from, and the transform whose current
  // record the rendering borrows (given back afterwards when set).
  ImagePreview* Preview = nullptr;
  GamutTransform* Transform = nullptr;
  const ColourConversions* Conversions = nullptr;
  // The media width the host reported, µm (the roll width).
  int32_t MediaWidthUm = 200000;
  // What the wizard's "Color Charts" opens.
  TColourChartContext Chart;
  // Shows a form modally; empty: TForm::ShowModal (a script player can stand in).
  std::function<TModalResult(TForm&)> ShowModal;
};

class Tfprintwiz : public TForm {
 public:
  explicit Tfprintwiz(TSampleWizardLink link, TComponent* owner = nullptr);
  ~Tfprintwiz() override;

  // The run's records and `.gmw` name; the caption gets the file name. Computes the layout.
  void Start(std::vector<TGmaRecord> records, const std::string& gmwFileName);
  const std::vector<TGmaRecord>& Records() const { return records_; }
  const std::string& GmwFileName() const { return gmw_; }
  const TSampleLayout& Layout() const { return layout_; }
  const TBitmap& HeaderPicture() const { return imgHeader->Picture(); }
  // The sheet of the last print (empty before); the clipboard has it too.
  const TBitmap& LastSheet() const { return sheet_; }
  // The time the title shows; SampleSheetTime unless set.
  std::function<std::time_t()> Clock = SampleSheetTime;

  // The layout of the current settings, shown on the layout page; beeps.
  void dcalc();
  // Builds the sheet and prints it; false when the sheet could not be made.
  bool print();

  // --- handlers
  void btnNextClick(TComponent* Sender);
  void btnBackClick(TComponent* Sender);
  void btnColorChartsClick(TComponent* Sender);
  void SizeButtonClick(TComponent* Sender);
  void SettingChange(TComponent* Sender);
  void PageButtonClick(TComponent* Sender);
  void btnEditClick(TComponent* Sender);
  void btnPasteClick(TComponent* Sender);
  void btnLoadClick(TComponent* Sender);
  void btnCopyClick(TComponent* Sender);
  void pPaint(TComponent* Sender);
  void btnPrintClick(TComponent* Sender);

  // --- pages
  TPageControl* PageControl1 = Add<TPageControl>(this, "PageControl1", 8, 8, 456, 300);
  TTabSheet* TabIntro =
      Add<TTabSheet>(PageControl1, "TabIntro", 4, 24, 448, 272, {.Caption = "Introduction"});
  TTabSheet* TabTiles =
      Add<TTabSheet>(PageControl1, "TabTiles", 4, 24, 448, 272, {.Caption = "Tile Size"});
  TTabSheet* TabHeader =
      Add<TTabSheet>(PageControl1, "TabHeader", 4, 24, 448, 272, {.Caption = "Header"});
  TTabSheet* TabLayout =
      Add<TTabSheet>(PageControl1, "TabLayout", 4, 24, 448, 272, {.Caption = "Layout"});
  TTabSheet* TabFinish =
      Add<TTabSheet>(PageControl1, "TabFinish", 4, 24, 448, 272, {.Caption = "Finished"});

  // 1. Introduction
  TLabel* lblIntroTitle = Add<TLabel>(TabIntro, "lblIntroTitle", 16, 12, 416, 24,
                                      {.Caption = "Print Gamut Mapping Sample"});
  TLabel* lblIntroText = Add<TLabel>(TabIntro, "lblIntroText", 16, 48, 416, 110);
  TLabel* lblIntroNext = Add<TLabel>(TabIntro, "lblIntroNext", 16, 172, 300, 16,
                                     {.Caption = "Click Next to continue."});
  TButton* btnColorCharts = Add<TButton>(
      TabIntro, "btnColorCharts", 16, 220, 110, 25,
      {.Caption = "Color Charts", .OnClick = Handler(this, &Tfprintwiz::btnColorChartsClick)});

  // 2. Tile size
  TLabel* lblTilesTitle = Add<TLabel>(TabTiles, "lblTilesTitle", 16, 12, 416, 24,
                                      {.Caption = "Select the size of each preview tile."});
  TLabel* lblTileSize =
      Add<TLabel>(TabTiles, "lblTileSize", 16, 56, 80, 16, {.Caption = "Tile Size:"});
  TLengthEdit* mmtilesize =
      Add<TLengthEdit>(TabTiles, "mmtilesize", 104, 52, 100, 21,
                       {.OnChange = Handler(this, &Tfprintwiz::SettingChange)});
  TLabel* lblGapSize =
      Add<TLabel>(TabTiles, "lblGapSize", 16, 88, 80, 16, {.Caption = "Gap Size:"});
  TLengthEdit* mmgapsize =
      Add<TLengthEdit>(TabTiles, "mmgapsize", 104, 84, 100, 21,
                       {.OnChange = Handler(this, &Tfprintwiz::SettingChange)});
  TLabel* lblUnits = Add<TLabel>(TabTiles, "lblUnits", 216, 88, 220, 16,
                                 {.Caption = "(Enter mm or in to change units)"});
  TRadioButton* rbSmall = Add<TRadioButton>(
      TabTiles, "rbSmall", 104, 128, 200, 17,
      {.Caption = "Small Tiles (1 inch)", .OnClick = Handler(this, &Tfprintwiz::SizeButtonClick)});
  TRadioButton* rbMedium = Add<TRadioButton>(
      TabTiles, "rbMedium", 104, 152, 200, 17,
      {.Caption = "Medium tiles (2 inch)", .OnClick = Handler(this, &Tfprintwiz::SizeButtonClick)});
  TRadioButton* rbLarge = Add<TRadioButton>(
      TabTiles, "rbLarge", 104, 176, 200, 17,
      {.Caption = "Large Tiles (3 inch)", .OnClick = Handler(this, &Tfprintwiz::SizeButtonClick)});

  // 3. Company information
  TLabel* lblHeaderTitle =
      Add<TLabel>(TabHeader, "lblHeaderTitle", 16, 12, 416, 24, {.Caption = "Company Information"});
  TLabel* lblHeaderText =
      Add<TLabel>(TabHeader, "lblHeaderText", 16, 40, 416, 16,
                  {.Caption = "Select a custom header to appear above each sample printout. "});
  TImage* imgHeader = Add<TImage>(TabHeader, "imgHeader", 16, 68, kHeaderWidth, kHeaderHeight);
  TButton* btnEdit =
      Add<TButton>(TabHeader, "btnEdit", 272, 68, 150, 25,
                   {.Caption = "Edit", .OnClick = Handler(this, &Tfprintwiz::btnEditClick)});
  TButton* btnPaste = Add<TButton>(
      TabHeader, "btnPaste", 272, 100, 150, 25,
      {.Caption = "Paste from Clipboard", .OnClick = Handler(this, &Tfprintwiz::btnPasteClick)});
  TButton* btnLoad = Add<TButton>(
      TabHeader, "btnLoad", 272, 132, 150, 25,
      {.Caption = "Load from File...", .OnClick = Handler(this, &Tfprintwiz::btnLoadClick)});
  TButton* btnCopy = Add<TButton>(
      TabHeader, "btnCopy", 272, 164, 150, 25,
      {.Caption = "Copy to Clipboard", .OnClick = Handler(this, &Tfprintwiz::btnCopyClick)});
  TCheckBox* cbHeader = Add<TCheckBox>(
      TabHeader, "cbHeader", 16, 204, 200, 17,
      {.Caption = "Include Header", .OnClick = Handler(this, &Tfprintwiz::SettingChange)});

  // 4. Printer layout
  TLabel* lblLayoutTitle =
      Add<TLabel>(TabLayout, "lblLayoutTitle", 16, 12, 416, 24, {.Caption = "Printer Layout"});
  TLabel* lblLayoutText = Add<TLabel>(TabLayout, "lblLayoutText", 16, 40, 416, 16,
                                      {.Caption = "Select the desired layout for the tiles. "});
  TRadioButton* rbLetter = Add<TRadioButton>(
      TabLayout, "rbLetter", 16, 68, 90, 17,
      {.Caption = "Letter", .OnClick = Handler(this, &Tfprintwiz::PageButtonClick)});
  TRadioButton* rbRoll = Add<TRadioButton>(
      TabLayout, "rbRoll", 16, 92, 90, 17,
      {.Caption = "Roll", .OnClick = Handler(this, &Tfprintwiz::PageButtonClick)});
  TLabel* lblPageWidth =
      Add<TLabel>(TabLayout, "lblPageWidth", 16, 124, 90, 16, {.Caption = "Page Width:"});
  TLengthEdit* mmpagewidth =
      Add<TLengthEdit>(TabLayout, "mmpagewidth", 108, 120, 100, 21,
                       {.OnChange = Handler(this, &Tfprintwiz::SettingChange)});
  TLabel* lblTotalWidthName =
      Add<TLabel>(TabLayout, "lblTotalWidthName", 16, 156, 90, 16, {.Caption = "Total Width:"});
  TLabel* lblTotalWidth = Add<TLabel>(TabLayout, "lblTotalWidth", 108, 156, 100, 16);
  TLabel* lblTotalHeightName =
      Add<TLabel>(TabLayout, "lblTotalHeightName", 16, 180, 90, 16, {.Caption = "Total Height:"});
  TLabel* lblTotalHeight = Add<TLabel>(TabLayout, "lblTotalHeight", 108, 180, 100, 16);
  TLabel* lblArrangement = Add<TLabel>(TabLayout, "lblArrangement", 16, 212, 192, 16);
  TPaintBox* p = Add<TPaintBox>(TabLayout, "p", 224, 68, 208, 192,
                                {.OnPaint = Handler(this, &Tfprintwiz::pPaint)});

  // 5. Finished
  TLabel* lblFinishTitle =
      Add<TLabel>(TabFinish, "lblFinishTitle", 16, 12, 416, 24, {.Caption = "Finished."});
  TLabel* lblFinishText = Add<TLabel>(TabFinish, "lblFinishText", 16, 48, 416, 48);
  TButton* btnPrint =
      Add<TButton>(TabFinish, "btnPrint", 16, 112, 100, 25,
                   {.Caption = "  Print", .OnClick = Handler(this, &Tfprintwiz::btnPrintClick)});
  TProgressBar* ProgressBar1 = Add<TProgressBar>(TabFinish, "ProgressBar1", 16, 160, 416, 17);
  TLabel* lblGenerating =
      Add<TLabel>(TabFinish, "lblGenerating", 16, 184, 300, 16, {.Caption = "Generating: "});

  // --- buttons
  TButton* btnBack =
      Add<TButton>(this, "btnBack", 224, 316, 75, 25,
                   {.Caption = "< &Back", .OnClick = Handler(this, &Tfprintwiz::btnBackClick)});
  TButton* btnNext = Add<TButton>(
      this, "btnNext", 304, 316, 75, 25,
      {.Caption = "Next >", .Default = true, .OnClick = Handler(this, &Tfprintwiz::btnNextClick)});
  TButton* btnCancel = Add<TButton>(this, "btnCancel", 389, 316, 75, 25,
                                    {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});

 private:
  void PageChanged();
  TModalResult ShowModalForm(TForm& form);
  TSampleLayoutInput LayoutInput() const;
  void SetHeader(const TBitmap& picture);

  TSampleWizardLink link_;
  std::vector<TGmaRecord> records_;
  std::string gmw_;
  std::string baseCaption_;
  TSampleLayout layout_;
  TBitmap sheet_;
  bool loading_ = true;
};

// The soft proof's "Samples": the run's `.gmw` name, the visible variants' records (after
// "Add All" when there are none), the layout, the wizard shown modally; after OK the variants
// are saved under the `.gmw` name. The wizard's result.
TModalResult RunSampleWizard(TSampleWizardLink& link);

}  // namespace zezivo
