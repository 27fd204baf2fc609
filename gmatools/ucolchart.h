// The colour chart dialog: a chart of 16 × 20 colours of one hue across the printer's
// lightness and chroma range, printed through the host's print callback and saved, on
// request, as a spot colour list the RIP reads back.
//
// The chart is a pure picture of (size, name, hue): rows step the lightness J from dark to
// light, columns the chroma from grey to the largest chroma the printer gamut reaches at the
// hue. On the screen the patches show their display colours; printed, every pixel carries its
// CIELAB value in the encoding of the sample sheets (gmatools/uprintwiz.h), so the host rips
// the chart with the current settings and the list names exactly the colours printed.
//
// The dialog (`Tfcolchart`) takes what it works on from its opener: the printer gamut, the
// colour conversions, the profile path (for the chart's default name), the host folder (where
// the lists go) and the print callback (empty when the host registered none).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "platform/graphics/bitmap.h"
#include "platform/ui/ui.h"

namespace zezivo {

class ColourConversions;
class GamutBoundary;

// The host's print callback: (command, sheet, horizontal dpi, vertical dpi); empty = none
// registered.
// The callback's command that prints a sheet.
inline constexpr int kSheetPrintCommand = 2;
using TSheetPrinter = std::function<void(int command, const TBitmap& sheet, int xdpi, int ydpi)>;

// Rows and columns of a chart; the cell pitch is the chart's width over one more column.
inline constexpr int kChartRows = 20;
inline constexpr int kChartColumns = 16;
inline constexpr int kChartPitchDivisor = kChartColumns + 1;
// The printed chart and its resolution.
inline constexpr int kChartPrintWidth = 810;
inline constexpr int kChartPrintHeight = 1035;
inline constexpr int kChartPrintDpi = 100;
// The chroma a chart spans when the printer gamut gives no answer at its hue.
inline constexpr double kChartFallbackChroma = 100.0;
// The hue strip: every column the display colour of this lightness and chroma.
inline constexpr double kHueStripJ = 65.0;
inline constexpr double kHueStripChroma = 150.0;

// The texts of the dialog.
inline constexpr char kChartNameCaption[] = "Specify Color Chart Name";
inline constexpr char kChartNamePrompt[] =
    "Please enter a unique name to identify this chart.\r\rNote: The name should be a valid DOS "
    "filename.";
inline constexpr char kChartPrintQuestion[] = "Print this Color Chart?";
inline constexpr char kChartSaveQuestion[] = "Save Colors as Spot Color List?";
inline constexpr char kChartSaveFailed[] = "Unable to Save File!\r\r";

// The twelve standard colours of the combo box with their default hues in degrees (the hue
// anchors of a reset GMA record).
struct TChartAnchor {
  std::string Name;
  double HueDegrees;
};
const std::vector<TChartAnchor>& ChartAnchors();
// The anchor whose default hue is nearest to hue (degrees, circular distance; the first of
// equals).
int NearestChartAnchor(double hueDegrees);

// The largest chroma of the printer gamut at the hue (radians); kChartFallbackChroma when the
// query fails (throws, or gives no positive finite chroma).
double ChartMaxChroma(const GamutBoundary& boundary, double hue);

// Patch r, i (row 0..19, column 0..15): J = (r + 0.5)·100/20, C = (i + 0.5)·Cmax/15, a = C cos h,
// b = C sin h.
TVector3 ChartPatchJab(int row, int column, double maxChroma, double hue);
// "A1" … "T16".
std::string ChartPatchName(int row, int column);

struct TColourChart {
  TBitmap Picture;
  double MaxChroma = 0;
  // With a list: "[ColorChart Info]", "ChartName=" + name, "[Colors]", then one line per
  // patch "A1=L,a,b" row by row (two decimals).
  std::vector<std::string> List;
};

// The chart at width × height for the hue (radians): white paper (the encoded white when for
// print), the title "Quillmont ColorChart: " + name at (b, b/2), column numbers above and row
// letters left of the patches, patch (r, i) of b·7/8 pixels at (b + b·i, 2b + b·r) with
// b = width div 17; patches and texts in display colours, or CIELAB-encoded for print.
TColourChart BuildColourChart(int width, int height, const std::string& name, bool forPrint,
                              bool withList, double hue, const GamutBoundary& boundary,
                              const ColourConversions& conversions);

// The hue strip at width × height: column x in the display colour of J 65, chroma 150 at hue
// x·360/width degrees.
TBitmap HueStripPicture(int width, int height, const ColourConversions& conversions);

// Where the spot colour lists go: host folder + "Profiles/ColorCharts/".
std::string SpotColourFolder(const std::string& hostFolder);
// Why a chart name cannot name a list inside that folder (a separator, "." or "..", a drive
// prefix, a control character, empty); nullopt for a name that can, which is used exactly.
std::optional<std::string> ChartNameProblem(const std::string& name);
// Writes the list (lines joined and ended by "\r\n") to folder + name + ".ini", whole under a
// temporary name and then renamed, creating the folder when missing. Throws ZInputError for a
// refused name (nothing is written) and ZSystemError when the file cannot be written.
std::string SaveSpotColourList(const std::string& hostFolder, const std::string& name,
                               const std::vector<std::string>& lines);

// What the dialog works on, from its opener.
struct TColourChartContext {
  const GamutBoundary* Boundary = nullptr;
  const ColourConversions* Conversions = nullptr;
  std::string ProfilePath;
  std::string HostFolder;
  TSheetPrinter Print;
};

class Tfcolchart : public TForm {
 public:
  explicit Tfcolchart(TColourChartContext context, TComponent* owner = nullptr);
  ~Tfcolchart() override;

  // The hue shown, in degrees.
  double Hue() const { return rxhue->Value(); }
  void SetHue(double degrees) { rxhue->SetValue(degrees); }
  // The chart's default name: profile file name without extension, combo text, hue.
  std::string DefaultChartName() const;
  // The last chart printed (for print, with its list); empty before.
  const TColourChart& LastChart() const { return last_; }
  // The list file written last, empty when none.
  const std::string& LastListPath() const { return lastListPath_; }

  // --- handlers
  void rxhueChange(TComponent* Sender);
  void ComboBox1Change(TComponent* Sender);
  void HueStripPaint(TComponent* Sender);
  void HueStripMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void HueStripMouseMove(TComponent* Sender, TShiftState Shift, int X, int Y);
  void btnPrintClick(TComponent* Sender);

  // --- controls
  TLabel* Label1 = Add<TLabel>(this, "Label1", 8, 12, 90, 13, {.Caption = "Hue Angle:"});
  TNumberEdit* rxhue = Add<TNumberEdit>(this, "rxhue", 104, 8, 90, 21,
                                        {.OnChange = Handler(this, &Tfcolchart::rxhueChange)});
  TLabel* Label2 = Add<TLabel>(this, "Label2", 8, 42, 90, 13, {.Caption = "Standard Color:"});
  TComboBox* ComboBox1 = Add<TComboBox>(this, "ComboBox1", 104, 38, 150, 21,
                                        {.OnChange = Handler(this, &Tfcolchart::ComboBox1Change)});
  TLabel* Label3 = Add<TLabel>(this, "Label3", 8, 72, 300, 13,
                               {.Caption = "Drag on the strip to choose a hue:"});
  TPaintBox* HueStrip =
      Add<TPaintBox>(this, "HueStrip", 8, 90, 360, 32,
                     {.OnPaint = Handler(this, &Tfcolchart::HueStripPaint),
                      .OnMouseDown = Handler(this, &Tfcolchart::HueStripMouseDown),
                      .OnMouseMove = Handler(this, &Tfcolchart::HueStripMouseMove)});
  TImage* ChartPreview = Add<TImage>(this, "ChartPreview", 384, 8, 270, 345);
  TButton* btnPrint = Add<TButton>(
      this, "btnPrint", 8, 328, 75, 25,
      {.Caption = "Print", .Default = true, .OnClick = Handler(this, &Tfcolchart::btnPrintClick)});
  TButton* btnCancel = Add<TButton>(this, "btnCancel", 92, 328, 75, 25,
                                    {.Caption = "Cancel", .ModalResult = mrCancel, .Cancel = true});
  TStatusBar* StatusBar1 =
      Add<TStatusBar>(this, "StatusBar1", 0, 362, 662, 19, {.Align = alBottom});

 private:
  // The chart preview, the status line and the strip's mark follow the hue.
  void Refresh();

  TColourChartContext context_;
  TBitmap strip_;
  TColourChart last_;
  std::string lastListPath_;
  bool settingHue_ = false;
};

}  // namespace zezivo
