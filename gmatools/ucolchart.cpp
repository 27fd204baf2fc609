/*
 * Turns one hue into a grid of colour patches and runs the dialog that picks the hue, previews the
 * chart, prints it and saves its colours as a text list. The hue lives in the rxhue control in
 * degrees and is multiplied by kDegree before it reaches the drawing functions, which take
 * radians. Edits, combo choices and strip drags all change that control, and Refresh then redraws
 * from it. Preview and print share BuildColourChart, so they differ in size, title, colour
 * encoding and the optional list, not in layout. Saving writes the list built together with the
 * picture, so the two describe the same patches.
 */
#include "gmatools/ucolchart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "gmatools/uprintwiz.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"

namespace zezivo {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// Clamps before the cast, because converting an out-of-range double to uint8_t is undefined. The
// negated test also sends NaN to 0, which a plain v <= 0 would let through. Colours outside the
// monitor's range are thus cut off channel by channel.
uint8_t Channel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::nearbyint(v));
}

TColor DisplayColour(const ColourConversions& conversions, const TVector3& jab) {
  const TVector3 rgb = conversions.JabToMonitorRgb(jab);
  return ColorFromRGB(Channel(rgb[0]), Channel(rgb[1]), Channel(rgb[2]));
}

std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string Capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

// ---------------------------------------------------------------- the chart

const std::vector<TChartAnchor>& ChartAnchors() {
  // Built once, on first use, from the reset record and not from the current one, so edited
  // anchors in a job do not move these hues. The order of the record is kept, and combo indexes
  // rely on it.
  static const std::vector<TChartAnchor> anchors = [] {
    const TGmaRecord reset = DefaultGmaRecord();
    std::vector<TChartAnchor> a;
    for (const THueAnchor& anchor : reset.Anchors) {
      // The record keeps radians; the dialog shows the degrees to two places.
      const double degrees = std::nearbyint(anchor.hue / kDegree * 100.0) / 100.0;
      a.push_back({anchor.name.str(), degrees});
    }
    return a;
  }();
  return anchors;
}

// The distance runs the short way round the circle. For hue 350 and an anchor at 20, fmod gives
// 330, which is over 180 and becomes 30. The strict comparison keeps the earlier anchor on a tie,
// and a NaN hue matches nothing and returns 0.
int NearestChartAnchor(double hueDegrees) {
  const std::vector<TChartAnchor>& anchors = ChartAnchors();
  int best = 0;
  double bestDistance = 1e9;
  for (int i = 0; i < static_cast<int>(anchors.size()); ++i) {
    double d =
        std::fabs(std::fmod(hueDegrees - anchors[static_cast<std::size_t>(i)].HueDegrees, 360.0));
    if (d > 180.0) d = 360.0 - d;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// Exceptions from the gamut query are swallowed on purpose: the chart is then drawn over the
// fallback range instead of the failure reaching the dialog's event handlers.
double ChartMaxChroma(const GamutBoundary& boundary, double hue) {
  try {
    const double c = boundary.MaxChromaAtHue(hue);
    // A gamut that holds no colour at the hue (or none that is a number) gives no range.
    if (std::isfinite(c) && c > 0) return c;
  } catch (const std::exception&) {
  }
  return kChartFallbackChroma;
}

// The half steps put each patch at the middle of its lightness band: row 0 has J = 2.5 and row 19
// has J = 97.5. With maxChroma 90 the columns start at chroma 3 and advance by 6, so even the
// first column keeps a slight tint of the hue.
TVector3 ChartPatchJab(int row, int column, double maxChroma, double hue) {
  const double j = (row + 0.5) * 100.0 / kChartRows;
  const double c = (column + 0.5) * maxChroma / (kChartColumns - 1);
  return {j, c * std::cos(hue), c * std::sin(hue)};
}

// Rows must stay within 0..25 to give a letter; the chart's 20 rows end at T. The same names key
// the lines of the saved list, while the printed row letters are formed separately in
// BuildColourChart and must match.
std::string ChartPatchName(int row, int column) {
  return std::string(1, static_cast<char>('A' + row)) + std::to_string(column + 1);
}

TColourChart BuildColourChart(int width, int height, const std::string& name, bool forPrint,
                              bool withList, double hue, const GamutBoundary& boundary,
                              const ColourConversions& conversions) {
  TColourChart chart;
  if (withList) {
    chart.List.push_back("[ColorChart Info]");
    chart.List.push_back("ChartName=" + name);
    chart.List.push_back("[Colors]");
  }
  // Kept in the result so that Refresh can show the value without querying the gamut a second
  // time.
  chart.MaxChroma = ChartMaxChroma(boundary, hue);
  chart.Picture = TBitmap(width, height, pf24bit);
  // Integer division fixes the whole layout from the width alone. At 810 pixels the pitch b is 47
  // and a patch is 41, leaving gaps of 6; the last patch ends at x = 793 and y = 1028, inside 810
  // × 1035. The height takes no part, so a new size must leave at least 21·b + patch rows.
  const int b = width / kChartPitchDivisor;
  const int patch = b * 7 / 8;
  TCanvas& canvas = chart.Picture.Canvas();
  // Paper and ink need the encoding too when printing, since the host reads every pixel as a
  // CIELAB value and a plain display white would stand for some other colour.
  const TColor paper = forPrint ? kEncodedWhite : clWhite;
  const TColor ink = forPrint ? EncodedLabColour({0, 0, 0}) : clBlack;
  canvas.Brush = {paper, bsSolid};
  canvas.FillRect(Rect(0, 0, width, height));
  canvas.Font.Name = "Arial";
  // A very narrow chart can make the patch 0 or 1 pixel wide, which would round the font height
  // down to 0.
  canvas.Font.Height = std::max(1, patch * 2 / 3);
  canvas.Font.Color = ink;
  canvas.TextOut(b, b / 2, "Quillmont ColorChart: " + name);
  for (int i = 0; i < kChartColumns; ++i) {
    const std::string number = std::to_string(i + 1);
    const TSize extent = canvas.TextExtent(number);
    // Centres the number over its patch and ends it one pixel above the first row, which starts at
    // 2·b.
    canvas.TextOut(b + b * i + (patch - extent.cx) / 2, 2 * b - extent.cy - 1, number);
  }
  for (int r = 0; r < kChartRows; ++r) {
    const std::string letter(1, static_cast<char>('A' + r));
    const TSize extent = canvas.TextExtent(letter);
    canvas.TextOut((b - extent.cx) / 2, 2 * b + b * r + (patch - extent.cy) / 2, letter);
  }
  for (int r = 0; r < kChartRows; ++r) {
    for (int i = 0; i < kChartColumns; ++i) {
      const TVector3 jab = ChartPatchJab(r, i, chart.MaxChroma, hue);
      // Computed once per patch and used for both the list line and the printed pixel, so the two
      // cannot drift apart. The screen picture goes from J, a, b through the monitor model
      // instead.
      const TVector3 lab = conversions.JabToLab(jab);
      if (withList) {
        char line[96];
        std::snprintf(line, sizeof line, "%s=%.2f,%.2f,%.2f", ChartPatchName(r, i).c_str(), lab[0],
                      lab[1], lab[2]);
        chart.List.push_back(line);
      }
      canvas.Brush = {forPrint ? EncodedLabColour(lab) : DisplayColour(conversions, jab), bsSolid};
      const int x = b + b * i, y = 2 * b + b * r;
      canvas.FillRect(Rect(x, y, x + patch, y + patch));
    }
  }
  return chart;
}

// The loop runs over the clamped bitmap width, so a zero or negative width never reaches the
// division by width. The column-to-hue scale must agree with the one in HueStripPaint and
// HueStripMouseMove, or the mark would sit on the wrong colour.
TBitmap HueStripPicture(int width, int height, const ColourConversions& conversions) {
  TBitmap strip(std::max(width, 0), std::max(height, 0), pf24bit);
  for (int x = 0; x < strip.Width(); ++x) {
    const double h = x * 360.0 / width * kDegree;
    const TColor c = DisplayColour(
        conversions, {kHueStripJ, kHueStripChroma * std::cos(h), kHueStripChroma * std::sin(h)});
    for (int y = 0; y < strip.Height(); ++y) strip.SetPixel(x, y, c);
  }
  return strip;
}

// ---------------------------------------------------------------- the spot colour list

std::string SpotColourFolder(const std::string& hostFolder) {
  // The result ends in a delimiter, which callers rely on when they append the file name directly.
  return IncludeTrailingPathDelimiter(hostFolder) + "Profiles" + PathDelim + "ColorCharts" +
         PathDelim;
}

std::optional<std::string> ChartNameProblem(const std::string& name) {
  if (name.empty()) return "the chart name is empty";
  // Read as unsigned char so that bytes from 0x80 up, as in accented names, do not turn negative
  // and count as control characters.
  for (unsigned char ch : name) {
    if (ch < 0x20 || ch == 0x7F) return "the chart name contains a control character";
    if (ch == '/' || ch == '\\')
      return "the chart name contains a folder separator ('/' or '\\'); it names a file in the "
             "chart folder, not a path";
  }
  if (name == "." || name == "..") return "the chart name \"" + name + "\" names a folder";
  // A name such as "C:list" holds no separator and passes the loop above, yet the prefix would
  // point it at another drive.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "the chart name starts with a drive (\"" + name.substr(0, 2) +
           "\"); it names a file in the chart folder, not a path";
  return std::nullopt;
}

std::string SaveSpotColourList(const std::string& hostFolder, const std::string& name,
                               const std::vector<std::string>& lines) {
  const std::string folder = SpotColourFolder(hostFolder);
  const std::string path = folder + name + ".ini";
  // Checked before ForceDirectories, so a refused name does not even leave a new folder behind.
  if (const std::optional<std::string> problem = ChartNameProblem(name))
    throw ZInputError(*problem);
  if (!ForceDirectories(folder)) throw ZSystemError("cannot create the folder " + folder);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFileAtomic(path, text);
  return path;
}

// ---------------------------------------------------------------- the dialog

Tfcolchart::Tfcolchart(TColourChartContext context, TComponent* owner)
    : TForm(owner), context_(std::move(context)) {
  // The form stores just these two pointers, so the gamut and the conversions must outlive it. The
  // test reads context_ because the parameter has already been moved from.
  ZZ_ASSERT(context_.Boundary != nullptr && context_.Conversions != nullptr);
  SetName("fcolchart");
  SetCaption("Custom Color Charts");
  SetBounds(0, 0, 662, 381);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  rxhue->SetRange(0, 360);
  // Two decimals match the rounding in ChartAnchors, so a standard hue fits the field exactly.
  rxhue->SetDecimals(2);
  rxhue->SetIncrement(1);
  std::vector<std::string> names;
  for (const TChartAnchor& a : ChartAnchors()) names.push_back(a.Name);
  ComboBox1->SetStyle(csDropDownList);
  ComboBox1->SetItems(names);
  ChartPreview->SetStretch(false);
  StatusBar1->SetSimplePanel(true);
  // Rendered once, since the strip does not depend on the chosen hue; painting just copies it and
  // adds the mark.
  strip_ = HueStripPicture(HueStrip->Width(), HueStrip->Height(), *context_.Conversions);
  // The first standard colour, shown as if chosen.
  ComboBox1->SetItemIndex(0);
  rxhue->SetValue(ChartAnchors()[0].HueDegrees);
  Refresh();
}

Tfcolchart::~Tfcolchart() {
  // Removes the controls while strip_, last_ and the other members their handlers use still exist;
  // the base class destructor runs after those are gone.
  DestroyComponents();
}

// For a profile file "Glossy.icm", combo text "Red" and hue 25.4 the name is "Glossy_Red_(25)".
std::string Tfcolchart::DefaultChartName() const {
  const std::string profile = ChangeFileExt(ExtractFileName(context_.ProfilePath), "");
  char hue[32];
  std::snprintf(hue, sizeof hue, "%.0f", Hue());
  return profile + "_" + ComboBox1->Text() + "_(" + hue + ")";
}

void Tfcolchart::Refresh() {
  const double hue = Hue() * kDegree;
  // The preview has an empty name and no list, so a hue change costs one small picture and no text
  // lines.
  TColourChart preview = BuildColourChart(ChartPreview->Width(), ChartPreview->Height(), "", false,
                                          false, hue, *context_.Boundary, *context_.Conversions);
  ChartPreview->SetPicture(std::move(preview.Picture));
  char line[160];
  std::snprintf(line, sizeof line, "%s (%.0f)", ComboBox1->Text().c_str(), Hue());
  StatusBar1->SetSimpleText(std::string(line) + "  Cusp C*=" + Format("%.0f", preview.MaxChroma));
  HueStrip->Invalidate();
}

void Tfcolchart::rxhueChange(TComponent*) {
  // While ComboBox1Change sets the hue, the combo is left alone; otherwise the nearest-anchor
  // search could replace the user's choice with an earlier entry of equal hue.
  if (!settingHue_) {
    // The standard colour follows the hue; choosing one by code fires nothing.
    ComboBox1->SetItemIndex(NearestChartAnchor(Hue()));
  }
  Refresh();
}

void Tfcolchart::ComboBox1Change(TComponent*) {
  const int i = ComboBox1->ItemIndex();
  // An index of -1 means nothing is selected and would become a huge subscript in the cast below.
  if (i < 0) return;
  settingHue_ = true;
  rxhue->SetValue(ChartAnchors()[static_cast<std::size_t>(i)].HueDegrees);
  settingHue_ = false;
  Refresh();
}

void Tfcolchart::HueStripPaint(TComponent*) {
  TCanvas& canvas = HueStrip->Canvas();
  canvas.Draw(0, 0, strip_);
  // The hue's mark, inverted so it shows on every colour.
  const int w = HueStrip->Width(), h = HueStrip->Height();
  const int x = static_cast<int>(std::nearbyint(Hue() * w / 360.0));
  canvas.Pen = {clBlack, 1, psSolid, pmNot};
  canvas.MoveTo(x, 0);
  canvas.LineTo(x, h);
  // A clear brush leaves the strip visible inside the circle. Pen and brush style are put back at
  // the end so that later drawing on this canvas is not inverted or hollow.
  canvas.Brush.Style = bsClear;
  const int r = std::min(6, h / 3);
  canvas.Ellipse(x - r, h / 2 - r, x + r + 1, h / 2 + r + 1);
  canvas.Brush.Style = bsSolid;
  canvas.Pen = TPen{};
}

void Tfcolchart::HueStripMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift,
                                   int X, int Y) {
  // Adds the left-button flag that HueStripMouseMove tests for, so a single click sets the hue
  // just as a drag does.
  if (Button == mbLeft) HueStripMouseMove(Sender, Shift | ssLeft, X, Y);
}

void Tfcolchart::HueStripMouseMove(TComponent*, TShiftState Shift, int X, int) {
  if ((Shift & ssLeft) == 0) return;
  const int w = std::max(HueStrip->Width(), 1);
  // The clamp covers positions beyond the strip's ends. On a strip 360 wide, X = 180 gives 180 and
  // X = 400 gives 359. Setting the value is enough, as rxhueChange updates the rest.
  const int hue = std::clamp(X * 360 / w, 0, 359);
  rxhue->SetValue(hue);
}

void Tfcolchart::btnPrintClick(TComponent*) {
  std::string name = DefaultChartName();
  if (!InputQuery(kChartNameCaption, kChartNamePrompt, name) || name.empty()) return;
  // Replaced as soon as a name is given, before either question, so LastChart holds this chart
  // even if printing is declined. Saving is offered in that case too and uses this list.
  last_ = BuildColourChart(kChartPrintWidth, kChartPrintHeight, name, true, true, Hue() * kDegree,
                           *context_.Boundary, *context_.Conversions);
  if (MessageDlg(kChartPrintQuestion, mtConfirmation, mbYesNo) == mrYes) {
    // Like every sheet of the tools it also goes to the clipboard, printed or not.
    if (context_.Print)
      context_.Print(kSheetPrintCommand, last_.Picture, kChartPrintDpi, kChartPrintDpi);
    Clipboard().SetBitmap(last_.Picture);
  }
  if (MessageDlg(kChartSaveQuestion, mtConfirmation, mbYesNo) != mrYes) return;
  // Used just for the messages; SaveSpotColourList builds its own path, so both must change
  // together.
  const std::string path = SpotColourFolder(context_.HostFolder) + name + ".ini";
  if (const std::optional<std::string> problem = ChartNameProblem(name)) {
    // A name that would put the list outside the chart folder: nothing is written.
    ShowMessage(kChartSaveFailed + path + "\r\r" + Capitalised(*problem) + ".");
    return;
  }
  try {
    // If saving throws, the assignment does not happen and the path of the previous list stays.
    lastListPath_ = SaveSpotColourList(context_.HostFolder, name, last_.List);
  } catch (const ZError&) {
    ShowMessage(kChartSaveFailed + path);
  }
}

}  // namespace zezivo
