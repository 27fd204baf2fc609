/*
 * Builds a report on one colour profile, as a picture and as a web page, from the profile, its
 * table and, when given, the measurements. The constructor does the loading: it reads the gamut
 * boundary, ink curves and table, maps the anchor colours through the intent records it finds, and
 * with measurements fits the printer model again and sends the patches through the table. The
 * drawing methods are const and work from these stored results. Draw lays the panels out at fixed
 * places, and the graphs turn values into pixels with the TAxes that DrawAxes returns. Html does
 * not draw: its caller hands it the encoded picture.
 */
#include "tools/profilemaker/profile_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base64/base64.h"
#include "platform/core/errors.h"
#include "platform/fs/fs.h"
#include "platform/graphics/canvas.h"
#include "platform/ini/bigini.h"
#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr TColor kPanelBack = ColorFromRGB(236, 236, 236);
constexpr TColor kGridColour = ColorFromRGB(200, 200, 200);
constexpr TColor kTextColour = ColorFromRGB(30, 30, 30);
constexpr int kHistogramBins = 20;  // 0.25 wide, the last takes everything from 4.75 on
constexpr double kHistogramBin = 0.25;

// The arguments arrive as doubles, so a format must use floating conversions; counts are printed
// with "%.0f". Arguments the format does not name are ignored. A result longer than 255 characters
// is cut, so names of any length are joined to the result outside this function.
std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c, d);
  return buf;
}

// Rounds first and clamps after, so a simulated colour slightly outside 0 to 255 ends at the
// limit; without the clamp, converting it to a byte could not hold the value.
TColor RgbColour(const TVector3& rgb) {
  const auto byte = [](double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  return ColorFromRGB(byte(rgb[0]), byte(rgb[1]), byte(rgb[2]));
}

// Also leaves the brush clear, so code that fills a shape after this call has to set bsSolid
// again.
void SetFont(TCanvas& c, int points, bool bold = false, TColor colour = kTextColour) {
  c.Font.Name = "Arial";
  c.Font.SetSize(points);
  c.Font.Style = bold ? fsBold : 0;
  c.Font.Color = colour;
  c.Brush.Style = bsClear;
}

// The shapes leave a solid brush behind; clearing it here keeps the text from being drawn on a
// filled box over the graph.
void Text(TCanvas& c, int x, int y, const std::string& text) {
  c.Brush.Style = bsClear;
  c.TextOut(x, y, text);
}
void CentredText(TCanvas& c, int x, int y, const std::string& text) {
  Text(c, x - c.TextWidth(text) / 2, y, text);
}

void Line(TCanvas& c, int x0, int y0, int x1, int y1, TColor colour, int width = 1) {
  c.Pen.Color = colour;
  c.Pen.Width = width;
  c.Pen.Style = psSolid;
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// A graph frame with a grid, numbered axes and their names; maps values to pixels.
struct TAxes {
  TRect plot;
  double x0, x1, y0, y1;
  // The value range must not be empty, because its width is the divisor. With x0 = -110 and x1 =
  // 110, the value 55 lies at 165 / 220 = 0.75 of the plot's width.
  int X(double v) const {
    return plot.Left + int(std::lround((v - x0) / (x1 - x0) * plot.Width()));
  }
  // Measured up from the bottom edge, since pixel rows count downwards while the axis values grow
  // upwards.
  int Y(double v) const {
    return plot.Bottom - int(std::lround((v - y0) / (y1 - y0) * plot.Height()));
  }
};

// `legendLines` lines of room are left between the title and the plot (LegendY gives them).
int LegendY(const TRect& box, int line) {
  return box.Top + 24 + 16 * line;
}

// Clears the box, then draws title, grid, labels and frame, and returns the mapping the caller
// plots with. It has to come first in a panel, as its white fill covers whatever was there.
TAxes DrawAxes(TCanvas& c, const TRect& box, const std::string& title, const std::string& xName,
               const std::string& yName, double x0, double x1, double y0, double y1, double xStep,
               double yStep, int legendLines = 0) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.FillRect(box);
  SetFont(c, 12, true);
  CentredText(c, (box.Left + box.Right) / 2, box.Top + 4, title);
  // The margins hold the value labels on the left, the title, legend and y name above, and the x
  // labels and x name below. A slice box of 344 by 380 pixels leaves a plot of 268 by 278.
  TAxes a{Rect(box.Left + 62, box.Top + 52 + legendLines * 16, box.Right - 14, box.Bottom - 50), x0,
          x1, y0, y1};
  SetFont(c, 9);
  // The small allowance keeps the last grid line when adding up a fractional step ends a rounding
  // error above x1.
  for (double v = x0; v <= x1 + 1e-9; v += xStep) {
    Line(c, a.X(v), a.plot.Top, a.X(v), a.plot.Bottom, kGridColour);
    CentredText(c, a.X(v), a.plot.Bottom + 4, Format("%g", v));
  }
  for (double v = y0; v <= y1 + 1e-9; v += yStep) {
    Line(c, a.plot.Left, a.Y(v), a.plot.Right, a.Y(v), kGridColour);
    const std::string label = Format("%g", v);
    Text(c, a.plot.Left - 6 - c.TextWidth(label), a.Y(v) - 7, label);
  }
  // The frame comes after the grid, so the grid lines that fall on the edges do not show over it.
  // The clear brush keeps the rectangle from filling the plot.
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
  c.Brush.Style = bsClear;
  c.Rectangle(a.plot.Left, a.plot.Top, a.plot.Right + 1, a.plot.Bottom + 1);
  SetFont(c, 10);
  CentredText(c, (a.plot.Left + a.plot.Right) / 2, a.plot.Bottom + 22, xName);
  Text(c, box.Left + 4, a.plot.Top - 20, yName);
  return a;
}

}  // namespace

// Throws ZInputError when the profile does not exist or has no GBD section. An empty measurement
// path is allowed and leaves measurements_ unset, which the histogram, the figures and the page
// test for.
ProfileReport::ProfileReport(const std::string& profilePath, const std::string& measurementPath,
                             int threads)
    : profilePath_(profilePath) {
  if (!FileExists(profilePath)) throw ZInputError("no profile file " + profilePath);
  const TBigIniFile ini(profilePath);
  if (!ini.SectionExists("GBD"))
    throw ZInputError(profilePath + " has no gamut boundary (section GBD): not a colour profile");
  description_ = ini.ReadString("Profile Info", "Profile_Desc", ExtractFileName(profilePath));
  // The display's gamut first: building it leaves the printer black at 45.
  boundary_.BuildRgbGamut(conversions_);
  transform_.LoadProfileGamut(profilePath);
  curves_.LoadInkCurves(ini, 0.0);
  // Each key missing from the profile keeps its default, because the current value is passed as
  // the fallback. MaxInk is on the scale of 255 per ink: a profile made with an ink limit of 3.0
  // stores 765.
  TUcrSettings ucr = kDefaultUcrSettings;
  ucr.X1 = ini.ReadFloat("PrintedSettings", "UCR_X1", ucr.X1);
  ucr.Y1 = ini.ReadFloat("PrintedSettings", "UCR_Y1", ucr.Y1);
  ucr.X2 = ini.ReadFloat("PrintedSettings", "UCR_X2", ucr.X2);
  ucr.Y2 = ini.ReadFloat("PrintedSettings", "UCR_Y2", ucr.Y2);
  ucr.MaxInk = ini.ReadInteger("PrintedSettings", "UCR_MaxInk", ucr.MaxInk);
  curves_.SetUcrSettings(ucr);
  std::string lut = ini.ReadString("Lookup Tables", "CIECAM97LUT", "");
  // A bare table name is looked for beside the profile, not in the working folder: "out/a.icc"
  // naming "a.LUT" loads "out/a.LUT". A name with a folder is used as it stands, and a profile
  // that names no table falls back to its own path with the extension ".LUT".
  if (!lut.empty() && ExtractFilePath(lut).empty()) lut = ExtractFilePath(profilePath) + lut;
  if (lut.empty()) lut = ChangeFileExt(profilePath, ".LUT");
  table_.Load(lut);

  for (int r = 0; r < 4; ++r) {
    const std::string section = "GMA_" + std::to_string(r);
    // A record the profile lacks gets no entry, so an index into records_ need not be the number
    // of the section.
    if (!ini.SectionExists(section)) continue;
    ReadGmaRecord(transform_.CurrentGma, section, ini);
    // Each read replaces the one CurrentGma, so the mapping has to be prepared again before
    // MapColour is used for this record.
    transform_.PrepareMapping();
    std::array<TReportAnchor, kGmaAnchorCount> anchors;
    for (int k = 0; k < kGmaAnchorCount; ++k) {
      const THueAnchor& h = transform_.CurrentGma.Anchors[k];
      TReportAnchor& a = anchors[std::size_t(k)];
      a.Name = h.name.str();
      // The colour keeps red in its lowest byte: 0x0000FF gives 255, 0, 0 and 0xFF0000 gives 0, 0,
      // 255.
      a.Rgb = {int(h.colour & 0xFF), int((h.colour >> 8) & 0xFF), int((h.colour >> 16) & 0xFF)};
      a.Display =
          conversions_.MonitorRgbToJab({double(a.Rgb[0]), double(a.Rgb[1]), double(a.Rgb[2])});
      // MapColour changes its arguments in place, so it works on a copy and the display colour
      // stays available for the start of the arrow.
      a.Mapped = a.Display;
      transform_.MapColour(a.Mapped[0], a.Mapped[1], a.Mapped[2]);
    }
    records_.emplace_back(section + " " + transform_.CurrentGma.Desc.str(), anchors);
  }
  // The loop leaves the last record it read in the transform; this puts the first one back.
  ReadGmaRecord(transform_.CurrentGma, "GMA_0", ini);
  transform_.PrepareMapping();

  if (measurementPath.empty()) return;
  const TMeasurementSet set = ReadCgatsFile(measurementPath);
  const PrinterModel model = PrinterModel::Fit(set.Patches);
  const PrinterAppearance printer(model, cam_.Viewing(kCamLab));
  TReportMeasurements m;
  m.Path = measurementPath;
  m.FitStats = SummariseErrors(FitErrors(model, set.Patches));
  const TVector3 paper = model.PaperXyz();
  // The largest ink sum of any patch, with 1.0 for one full ink: a patch of 1, 1, 0.5, 0 counts
  // 2.5. It becomes the ink limit for the gamut check below.
  double maxInk = 0.0;
  for (const TPatch& p : set.Patches) {
    maxInk = std::max(maxInk, p.Cmyk[0] + p.Cmyk[1] + p.Cmyk[2] + p.Cmyk[3]);
    // All three values are divided by the paper's Y alone, which puts them on the scale where the
    // paper has Y = 1 and keeps the paper's own tint in X and Z.
    const TVector3 rel = {p.Xyz[0] / paper[1], p.Xyz[1] / paper[1], p.Xyz[2] / paper[1]};
    const TVector3 jab = CamForward(printer.Viewing(), rel);
    const TInkAmounts a = table_.TableLookup(jab[0], jab[1], jab[2]);
    // The table's amounts have black first while TCmyk has it last, hence the shifted indices.
    // Bytes become fractions, so 51 turns into 0.2.
    const TCmyk inks = {a[1] / 255.0, a[2] / 255.0, a[3] / 255.0, a[0] / 255.0};
    // Compares the measured colour with the model's colour for the table's inks, so the figure
    // contains the model's own misfit as well as the table's error.
    m.RoundTrip.push_back(
        DeltaE2000(PaperRelativeLab(p.Xyz, paper), PaperRelativeLab(model.Xyz(inks), paper)));
  }
  m.RoundTripStats = SummariseErrors(m.RoundTrip);
  m.GamutCheck = CheckPrinterGamut(boundary_.PrinterGamut, printer, maxInk, 64, threads);
  measurements_ = std::move(m);
}

// The hue is in radians. The chroma of 10 only places a point at this J and hue, from which the
// elevation and radius of the ray are taken. A negative distance becomes 0, meaning that nothing
// is printable there.
double ProfileReport::PrinterChroma(double J, double hue) const {
  const TSphere p = JabToSphere(J, 10.0 * std::cos(hue), 10.0 * std::sin(hue));
  return std::max(0.0, BoundaryDistanceOnRay(boundary_.PrinterGamut, hue, p.elevation, p.radius, J,
                                             boundary_.PrinterBlackJ));
}

// The same ray as in PrinterChroma, but against the display's boundary and with the display's
// black, so the two results for one J and hue can be compared directly.
double ProfileReport::DisplayChroma(double J, double hue) const {
  const TSphere p = JabToSphere(J, 10.0 * std::cos(hue), 10.0 * std::sin(hue));
  return std::max(0.0, BoundaryDistanceOnRay(boundary_.SourceGamut(), hue, p.elevation, p.radius, J,
                                             boundary_.SourceBlackJ()));
}

void ProfileReport::DrawSlice(TCanvas& c, const TRect& box, double J) const {
  constexpr double kRange = 110.0;  // a and b from −110 to 110
  TAxes a = DrawAxes(c, box, Format("J = %.0f", J), "a", "b", -kRange, kRange, -kRange, kRange,
                     55.0, 55.0);
  // The printer's part of the slice in the colours it prints, one hue step at a time.
  TBitmap& bmp = c.Bitmap();
  // Both limits are worked out once for each half degree of hue. The pixel loop then needs only a
  // table entry: 1440 boundary searches serve about 74 000 pixels.
  std::array<double, 720> printer{}, display{};
  for (int i = 0; i < 720; ++i) {
    const double h = i * kPi / 360.0;
    printer[std::size_t(i)] = PrinterChroma(J, h);
    display[std::size_t(i)] = DisplayChroma(J, h);
  }
  for (int y = a.plot.Top + 1; y < a.plot.Bottom; ++y)
    for (int x = a.plot.Left + 1; x < a.plot.Right; ++x) {
      // The inverse of TAxes::X and TAxes::Y; a change to that mapping must be made here too, or
      // the colours no longer fit the outline.
      const double av = a.x0 + (x - a.plot.Left) * (a.x1 - a.x0) / a.plot.Width();
      const double bv = a.y0 + (a.plot.Bottom - y) * (a.y1 - a.y0) / a.plot.Height();
      double h = std::atan2(bv, av);
      // atan2 gives negative angles for the lower half, which a full turn makes positive: -90.2
      // degrees becomes 269.8 and takes entry 539. The limit of 719 catches a tiny negative angle
      // that rounds to exactly a full turn.
      if (h < 0) h += 2 * kPi;
      const int i = std::min(719, int(h * 360.0 / kPi));
      if (std::hypot(av, bv) <= printer[std::size_t(i)])
        bmp.SetPixel(x, y, RgbColour(conversions_.PrinterSimulation({J, av, bv})));
    }
  // The display's outline over it.
  std::vector<TPoint> outline;
  // One step more than the table has entries: the remainder brings the last point back to the
  // first and closes the outline.
  for (int i = 0; i <= 720; ++i) {
    const double h = (i % 720) * kPi / 360.0, r = display[std::size_t(i % 720)];
    outline.push_back(Point(a.X(r * std::cos(h)), a.Y(r * std::sin(h))));
  }
  c.Pen.Color = clBlack;
  c.Pen.Width = 2;
  c.Polyline(outline);
  c.Pen.Width = 1;
}

void ProfileReport::DrawAnchors(TCanvas& c, const TRect& box) const {
  constexpr double kRange = 130.0;
  TAxes a = DrawAxes(c, box, "GMA_0: the anchor colours from the display to the print", "a", "b",
                     -kRange, kRange, -kRange, kRange, 65.0, 65.0, 2);
  // The largest chroma of each gamut at every hue: printer filled, display outlined.
  std::vector<TPoint> printer, display;
  for (int i = 0; i <= 360; ++i) {
    const double h = (i % 360) * kPi / 180.0;
    double cp = 0.0, cd = 0.0;
    // Keeps the widest chroma over the rows searched, whatever its J. The two shapes are therefore
    // projections onto the a, b plane, and a colour inside one of them can still be outside that
    // gamut at its own lightness.
    for (int t = 1; t < kGamutLast; ++t) {
      const TJab p = BoundaryPointAtRow(t, boundary_.PrinterGamut, h);
      const TJab d = BoundaryPointAtRow(t, boundary_.SourceGamut(), h);
      cp = std::max(cp, std::hypot(p.a, p.b));
      cd = std::max(cd, std::hypot(d.a, d.b));
    }
    printer.push_back(Point(a.X(cp * std::cos(h)), a.Y(cp * std::sin(h))));
    display.push_back(Point(a.X(cd * std::cos(h)), a.Y(cd * std::sin(h))));
  }
  c.Pen.Color = ColorFromRGB(150, 150, 150);
  c.Brush.Style = bsSolid;
  c.Brush.Color = ColorFromRGB(215, 215, 215);
  c.Polygon(printer);
  c.Pen.Color = clBlack;
  c.Pen.Width = 2;
  c.Polyline(display);
  c.Pen.Width = 1;
  if (records_.empty()) return;
  SetFont(c, 9);
  for (const TReportAnchor& an : records_.front().second) {
    const int x0 = a.X(an.Display[1]), y0 = a.Y(an.Display[2]);
    const int x1 = a.X(an.Mapped[1]), y1 = a.Y(an.Mapped[2]);
    const TColor colour = ColorFromRGB(uint8_t(an.Rgb[0]), uint8_t(an.Rgb[1]), uint8_t(an.Rgb[2]));
    // The wide black line under the narrow coloured one gives it a dark edge, so that pale anchors
    // stay visible on the grey area.
    Line(c, x0, y0, x1, y1, clBlack, 3);
    Line(c, x0, y0, x1, y1, colour, 1);
    // The arrow head at the printed colour.
    const double ang = std::atan2(double(y1 - y0), double(x1 - x0));
    // Two strokes of 12 pixels run back from the tip, 0.45 radians (about 26 degrees) to either
    // side of the shaft.
    for (double side : {-0.45, 0.45})
      Line(c, x1, y1, x1 - int(12 * std::cos(ang + side)), y1 - int(12 * std::sin(ang + side)),
           clBlack, 2);
    c.Pen.Color = clBlack;
    // Drawn after the line so that the markers cover its ends. The brush has to be made solid
    // again, since the label of the previous anchor left it clear.
    c.Brush.Style = bsSolid;
    c.Brush.Color = colour;
    c.Ellipse(x0 - 6, y0 - 6, x0 + 7, y0 + 7);
    const TVector3 printed = conversions_.PrinterSimulation(an.Mapped);
    c.Brush.Color = RgbColour(printed);
    c.Rectangle(x1 - 5, y1 - 5, x1 + 6, y1 + 6);
    // Moves the label 9 chroma units outwards along the display colour's hue: a colour at (60, 80)
    // has chroma 100, so its label is centred near (65.4, 87.2).
    const double out = std::hypot(an.Display[1], an.Display[2]);
    const int lx = a.X(an.Display[1] * (out + 9) / out), ly = a.Y(an.Display[2] * (out + 9) / out);
    SetFont(c, 9);
    Text(c, lx - c.TextWidth(an.Name) / 2, ly - 8, an.Name);
  }
  SetFont(c, 9);
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 0),
              "grey: the printer's largest chroma at each hue; black line: the display's");
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 1),
              "circle: display colour; square: printed colour (shown as printed)");
}

void ProfileReport::DrawInkCurves(TCanvas& c, const TRect& box) const {
  TAxes a = DrawAxes(c, box, "Ink output curves", "ink sent by the table (%)", "ink printed (%)", 0,
                     100, 0, 100, 20, 20, 1);
  const TColor colours[4] = {clBlack, ColorFromRGB(0, 160, 220), ColorFromRGB(220, 0, 140),
                             ColorFromRGB(220, 190, 0)};
  const int inks[4] = {kInkBlack, kInkCyan, kInkMagenta, kInkYellow};
  // Runs backwards so that black is drawn last and stays on top where curves coincide.
  for (int i = 3; i >= 0; --i) {
    std::vector<TPoint> pts;
    const TByteTable& curve = curves_.InkCurve(inks[i]);
    for (int amount = 0; amount <= 255; ++amount) {
      // The curves work on plane values (255 = no ink).
      const int out = 255 - curve[std::size_t(255 - amount)];
      // With an unchanged plane, amount 51 reads entry 204, finds 204 and gives 51 again: the
      // point (20 %, 20 %) on the diagonal.
      pts.push_back(Point(a.X(amount * 100.0 / 255.0), a.Y(out * 100.0 / 255.0)));
    }
    c.Pen.Color = colours[i];
    c.Pen.Width = 2;
    c.Polyline(pts);
  }
  c.Pen.Width = 1;
  SetFont(c, 9);
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 0), "black, cyan, magenta, yellow");
}

void ProfileReport::DrawBlackGeneration(TCanvas& c, const TRect& box) const {
  TAxes a = DrawAxes(c, box, "Black generation", "ink amount (%)", "layer lightness (%)", 0, 100, 0,
                     100, 20, 20, 2);
  const TColor colours[4] = {clBlack, ColorFromRGB(0, 160, 220), ColorFromRGB(220, 0, 140),
                             ColorFromRGB(220, 190, 0)};
  const int tables[4] = {kKR_TO_L, kCR_TO_L, kMR_TO_L, kYR_TO_L};
  for (int i = 3; i >= 0; --i) {
    std::vector<TPoint> pts;
    // These tables are also indexed by plane value, so amount 0 reads entry 255 and full ink reads
    // entry 0. The entry itself is a lightness from 0 to 255, plotted as a percentage without
    // being turned round.
    const TByteTable& t = curves_.BlackGenerationTable(tables[i]);
    for (int amount = 0; amount <= 255; ++amount)
      pts.push_back(
          Point(a.X(amount * 100.0 / 255.0), a.Y(t[std::size_t(255 - amount)] * 100.0 / 255.0)));
    c.Pen.Color = colours[i];
    c.Pen.Width = 2;
    c.Polyline(pts);
  }
  // The UCR curve: the share of the black the colour inks take over, by the black's amount.
  std::vector<TPoint> ucr;
  // BlackCurve takes the lightness side of the black, not its amount: 30 % black is asked for as
  // 0.7.
  for (int amount = 0; amount <= 100; ++amount)
    ucr.push_back(Point(a.X(amount), a.Y(100.0 * curves_.BlackCurve(1.0 - amount / 100.0))));
  c.Pen.Color = ColorFromRGB(90, 90, 90);
  c.Pen.Width = 1;
  c.Pen.Style = psDash;
  c.Polyline(ucr);
  c.Pen.Style = psSolid;
  const TUcrSettings& u = curves_.UcrSettings();
  SetFont(c, 9);
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 0),
              "lines: the lightness of each ink's layer (K, C, M, Y)");
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 1),
              Format("dashed: share of the black moved to C, M, Y (UCR %.2f, %.2f, %.2f, %.2f)",
                     u.X1, u.Y1, u.X2, u.Y2));
}

void ProfileReport::DrawHistogram(TCanvas& c, const TRect& box) const {
  if (!measurements_) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = clWhite;
    c.FillRect(box);
    SetFont(c, 12, true);
    CentredText(c, (box.Left + box.Right) / 2, box.Top + 4, "Round trip");
    SetFont(c, 10);
    CentredText(c, (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2,
                "give the measurements with --ti3 for the round trip");
    return;
  }
  const TReportMeasurements& m = *measurements_;
  std::array<int, kHistogramBins> bins{};
  for (double e : m.RoundTrip)
    ++bins[std::size_t(std::min(kHistogramBins - 1, int(e / kHistogramBin)))];
  const int most = *std::max_element(bins.begin(), bins.end());
  // The scale ends at the next multiple of 50: a tallest bar of 120 gives 150, with grid lines
  // every 30. Without any patch the floor of 10 keeps the range above zero, which TAxes::Y divides
  // by.
  const double top = std::max(10.0, std::ceil(most / 50.0) * 50.0);
  TAxes a = DrawAxes(c, box, "Round trip through the table", "CIEDE2000 (last bar: 4.75 and more)",
                     "patches", 0, 5, 0, top, 1, top / 5, 1);
  c.Pen.Color = ColorFromRGB(40, 70, 120);
  c.Brush.Style = bsSolid;
  c.Brush.Color = ColorFromRGB(90, 130, 200);
  // Empty bins are skipped, as a rectangle without height would still leave an outline on the
  // axis.
  for (int i = 0; i < kHistogramBins; ++i)
    if (bins[std::size_t(i)] > 0)
      c.Rectangle(a.X(i * kHistogramBin) + 1, a.Y(bins[std::size_t(i)]),
                  a.X((i + 1) * kHistogramBin), a.plot.Bottom + 1);
  SetFont(c, 9);
  CentredText(c, (box.Left + box.Right) / 2, LegendY(box, 0),
              Format("%.0f patches: median %.2f, 95 %% %.2f, largest %.2f", m.RoundTripStats.Count,
                     m.RoundTripStats.Median, m.RoundTripStats.P95, m.RoundTripStats.Max));
}

void ProfileReport::DrawFigures(TCanvas& c, const TRect& box) const {
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.FillRect(box);
  SetFont(c, 12, true);
  Text(c, box.Left + 12, box.Top + 6, "Figures");
  SetFont(c, 10);
  int y = box.Top + 30;
  // Each call moves y down by 18 pixels, so the order of the calls is the order on the page.
  const auto line = [&](const std::string& s) {
    Text(c, box.Left + 12, y, s);
    y += 18;
  };
  line(Format("Printer black J %.2f; paper white X/Y %.4f, Z/Y %.4f", boundary_.PrinterBlackJ,
              transform_.PrinterWhite.X, transform_.PrinterWhite.Z));
  for (const auto& [name, anchors] : records_) {
    std::string shares;
    // Takes every second anchor from index 1. The colour names in the sentence below follow this
    // order and are not read from the anchors, so the two must be kept in step.
    for (int k = 1; k < kGmaAnchorCount; k += 2) {
      const TVector3& m = anchors[std::size_t(k)].Mapped;
      // The limit is taken at the hue of the mapped colour, not of the display colour, since the
      // mapping may turn the hue. A printed chroma of 45 where the gamut reaches 60 gives 0.75; a
      // hue with no chroma at all gives 0 instead of a division by zero.
      const double most = boundary_.MaxChromaAtHue(std::atan2(m[2], m[1]));
      shares += Format(" %.2f", most > 0 ? std::hypot(m[1], m[2]) / most : 0.0);
    }
    line(name + ": red, yellow, green, cyan, blue, magenta at" + shares +
         " of the printer's largest chroma at their printed hue");
  }
  if (measurements_) {
    const TReportMeasurements& m = *measurements_;
    line("Measurements: " + ExtractFileName(m.Path) +
         Format(" (%.0f patches); model against them: median %.2f, 95 %% %.2f", m.FitStats.Count,
                m.FitStats.Median, m.FitStats.P95));
    const TGamutCheck& g = m.GamutCheck;
    line(
        Format("Gamut boundary against the model: %.0f of %.0f segments more than 0.5 inside the"
               " surface, at most %.2f inside, %.2f on average",
               g.Inside, g.Segments, g.MaxInside, g.MeanInside));
  } else {
    line("No measurements given: no round trip, no check of the gamut boundary.");
  }
}

// The background is filled before any panel, and each panel then paints its own box. The boxes are
// fixed pixel positions, so a change to one has to be matched in its neighbours and in the
// report's width and height.
TBitmap ProfileReport::Draw() const {
  TBitmap bmp(kReportWidth, kReportHeight);
  TCanvas c(bmp);
  c.Brush.Style = bsSolid;
  c.Brush.Color = kPanelBack;
  c.FillRect(Rect(0, 0, kReportWidth, kReportHeight));
  SetFont(c, 18, true);
  Text(c, 20, 12, "Profile report: " + description_);
  SetFont(c, 10);
  Text(c, 20, 44,
       ExtractFileName(profilePath_) +
           "   -   the printer's gamut in the colours it prints, the display's outlined in black, "
           "in the driver's J, a, b");
  for (std::size_t i = 0; i < kReportSliceJ.size(); ++i) {
    // Panels are 344 wide with a gap of 10. A fifth one starts at 1436 and ends at 1780, level
    // with the right edge of the panels below; a sixth would pass it.
    const int x = 20 + int(i) * 354;
    DrawSlice(c, Rect(x, 72, x + 344, 72 + 380), kReportSliceJ[i]);
  }
  DrawAnchors(c, Rect(20, 466, 620, 1066));
  DrawInkCurves(c, Rect(634, 466, 1014, 766));
  DrawBlackGeneration(c, Rect(1028, 466, 1408, 766));
  DrawHistogram(c, Rect(1422, 466, 1780, 766));
  DrawFigures(c, Rect(634, 780, 1780, 1066));
  SetFont(c, 9);
  Text(c, 20, 1080, "Made by zezivo profile report.");
  return bmp;
}

// pngBytes is the content of a finished PNG file. It is embedded as base64 text, so the page needs
// no picture file beside it.
std::string ProfileReport::Html(const std::string& pngBytes) const {
  // Works in one pass over the source text, so the ampersands it writes are not escaped a second
  // time. Text from the profile or from file names has to go through it before it joins the
  // markup.
  const auto escape = [](const std::string& s) {
    std::string out;
    for (char ch : s) {
      if (ch == '<')
        out += "&lt;";
      else if (ch == '>')
        out += "&gt;";
      else if (ch == '&')
        out += "&amp;";
      else if (ch == '"')
        out += "&quot;";
      else
        out += ch;
    }
    return out;
  };
  std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Profile report: " +
                  escape(description_) +
                  "</title>\n<style>body{font-family:sans-serif;margin:2em}"
                  "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:2px 8px;"
                  "text-align:right}th{background:#eee}</style></head><body>\n";
  h += "<h1>Profile report: " + escape(description_) + "</h1>\n<p>" +
       escape(ExtractFileName(profilePath_)) + "</p>\n";
  h += "<img alt=\"profile report\" src=\"data:image/png;base64," +
       EncodeBase64(reinterpret_cast<const uint8_t*>(pngBytes.data()), pngBytes.size()) + "\">\n";
  for (const auto& [name, anchors] : records_) {
    h += "<h2>" + escape(name) +
         "</h2>\n<table><tr><th>anchor</th><th>R, G, B</th>"
         "<th>display J</th><th>a</th><th>b</th><th>printed J</th><th>a</th><th>b</th></tr>\n";
    // The six values of a row are split over two Format calls because Format takes at most four
    // numbers.
    for (const TReportAnchor& a : anchors)
      h += "<tr><td>" + escape(a.Name) + "</td><td>" + std::to_string(a.Rgb[0]) + ", " +
           std::to_string(a.Rgb[1]) + ", " + std::to_string(a.Rgb[2]) + "</td>" +
           Format("<td>%.1f</td><td>%.1f</td><td>%.1f</td>", a.Display[0], a.Display[1],
                  a.Display[2]) +
           Format("<td>%.1f</td><td>%.1f</td><td>%.1f</td></tr>\n", a.Mapped[0], a.Mapped[1],
                  a.Mapped[2]);
    h += "</table>\n";
  }
  if (measurements_) {
    const TReportMeasurements& m = *measurements_;
    h += "<h2>Measurements</h2>\n<table>\n";
    // Adds straight to h, so it must be called between the opening and closing table tags. The
    // label goes in unescaped and has to be plain text or ready markup.
    const auto row = [&](const std::string& what, const TErrorStats& s) {
      h += "<tr><th>" + what + "</th>" +
           Format("<td>median %.2f</td><td>95 %% %.2f</td><td>largest %.2f</td></tr>\n", s.Median,
                  s.P95, s.Max);
    };
    row("model against the patches", m.FitStats);
    row("round trip through the table", m.RoundTripStats);
    h += "</table>\n<p>" +
         Format(
             "Gamut boundary against the model: %.0f of %.0f segments more than 0.5 inside "
             "the surface, at most %.2f, on average %.2f.",
             m.GamutCheck.Inside, m.GamutCheck.Segments, m.GamutCheck.MaxInside,
             m.GamutCheck.MeanInside) +
         "</p>\n";
  }
  h += "</body></html>\n";
  return h;
}

}  // namespace zezivo
