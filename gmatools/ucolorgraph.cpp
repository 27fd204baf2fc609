// The colour graph of the per-hue settings.
#include "gmatools/ucolorgraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "color/color_conversions.h"
#include "color/usegment.h"

namespace zezivo {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kGridLines = 20;
// The hue strip below the graph: colours at elevation 15° and radius 100.
constexpr double kStripElevation = 15.0 * kPi / 180.0;
constexpr double kStripRadius = 100.0;

// std::fmod keeps the sign of its argument, so a negative hue needs the 360 added: −π/6 becomes
// −30 and then 330.
double Degrees(double radians) {
  double d = radians * 180.0 / kPi;
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// Clamps before the cast, because converting a double outside 0..255 to uint8_t is undefined:
// 254.6 gives 255 and −3 gives 0.
uint8_t Channel(double v) {
  return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

}  // namespace

double AnchorCurveAt(const TGmaRecord& record, int k, double degrees) {
  // The anchors by hue, with the first repeated 360° on and the last 360° back, so the
  // curve runs on across the ends.
  struct P {
    double h, v;
  };
  std::array<P, kGmaAnchorCount> pts{};
  for (int i = 0; i < kGmaAnchorCount; ++i)
    pts[static_cast<std::size_t>(i)] = {Degrees(record.Anchors[i].hue),
                                        record.Anchors[i].HueParams[k]};
  // The record's anchor order is not relied on: Degrees may have wrapped a hue to the other end,
  // and the search below needs ascending hues.
  std::sort(pts.begin(), pts.end(), [](const P& a, const P& b) { return a.h < b.h; });
  const P before{pts.back().h - 360.0, pts.back().v};
  const P after{pts.front().h + 360.0, pts.front().v};
  // These stand when no anchor lies on that side of the hue. With the first anchor at 20° and the
  // last at 350°, a query at 5° runs from −10° to 20° and takes the mean of the two values.
  P lo = before, hi = after;
  for (const P& p : pts) {
    if (p.h <= degrees) lo = p;
    if (p.h >= degrees) {
      hi = p;
      break;
    }
  }
  // An anchor exactly at the asked hue becomes both lo and hi; returning its value here avoids a
  // division by zero.
  if (hi.h == lo.h) return lo.v;
  return lo.v + (hi.v - lo.v) * (degrees - lo.h) / (hi.h - lo.h);
}

TBitmap RenderColorGraph(const TGmaRecord& record, const ColourConversions& conversions,
                         int selectedAnchor, int width, int height) {
  // An empty paint box still yields a bitmap of at least one pixel, so the scaling below has a
  // column and a row to work with.
  TBitmap bmp(std::max(width, 1), std::max(height, 1));
  TCanvas& c = bmp.Canvas();
  const int w = bmp.Width(), h = bmp.Height();
  // At a height of 280 the strip takes 280 / 6 = 46 rows, so it starts at row 234 and the graph
  // scales over 233 rows.
  const int stripTop = h - h / 6;
  const int graphH = std::max(stripTop - 1, 1);
  c.Brush.Color = clWhite;
  c.FillRect(Rect(0, 0, w, stripTop));
  auto X = [&](double degrees) {
    return static_cast<int>(std::nearbyint(degrees * (w - 1) / 360.0));
  };
  // Value +1 lands on row 0 and −1 on row graphH − 1; the clamp keeps larger values on the graph's
  // edge instead of in the strip.
  auto Y = [&](double v) {
    return static_cast<int>(std::nearbyint((1.0 - std::clamp(v, -1.0, 1.0)) * (graphH - 1) / 2.0));
  };
  c.Pen.Color = ColorFromRGB(220, 220, 220);
  for (int i = 0; i < kGridLines; ++i) {
    const int y = i * (graphH - 1) / (kGridLines - 1);
    c.MoveTo(0, y);
    c.LineTo(w, y);
  }
  c.Pen.Color = clGray;
  c.MoveTo(0, Y(0));
  c.LineTo(w, Y(0));
  // The anchors in their display colours; the selected one thicker and circled.
  for (int i = 0; i < kGmaAnchorCount; ++i) {
    const int x = X(Degrees(record.Anchors[i].hue));
    c.Pen.Color = record.Anchors[i].colour;
    c.Pen.Width = i == selectedAnchor ? 3 : 1;
    c.MoveTo(x, 0);
    c.LineTo(x, graphH);
    c.Pen.Width = 1;
    if (i == selectedAnchor) {
      const int y = Y(record.Anchors[i].HueParams[kHueShift]);
      c.Brush.Style = bsClear;
      c.Pen.Color = clBlack;
      c.Ellipse(x - 6, y - 6, x + 7, y + 7);
      c.Brush.Style = bsSolid;
    }
  }
  for (const auto& [k, colour] : {std::pair{kHueShift, clBlack}, std::pair{kPolarBlend, clRed}}) {
    c.Pen.Color = colour;
    for (int x = 0; x < w; ++x) {
      // Inverse of X, so curve, anchors and strip agree on the hue of a column; a picture one
      // column wide would otherwise divide by zero.
      const double d = w > 1 ? 360.0 * x / (w - 1) : 0.0;
      const int y = Y(AnchorCurveAt(record, k, d));
      if (x == 0)
        c.MoveTo(x, y);
      else
        c.LineTo(x, y);
    }
  }
  for (int x = 0; x < w; ++x) {
    const double hue = (w > 1 ? 2 * kPi * x / (w - 1) : 0.0);
    const TJab jab = SphereToJab(hue, kStripElevation, kStripRadius);
    const TVector3 rgb = conversions.JabToMonitorRgb({jab.J, jab.a, jab.b});
    c.Pen.Color = ColorFromRGB(Channel(rgb[0]), Channel(rgb[1]), Channel(rgb[2]));
    c.MoveTo(x, stripTop);
    c.LineTo(x, h);
  }
  return bmp;
}

TFCOLORGRAPH::TFCOLORGRAPH(TComponent* owner, const GamutTransform& transform,
                           const ColourConversions& conversions)
    : TForm(owner), transform_(transform), conversions_(conversions) {
  SetName("FCOLORGRAPH");
  SetCaption(kColorGraphCaption);
  SetBounds(120, 120, 480, 300);
  SetFormStyle(fsStayOnTop);
  SetBorderStyle(bsToolWindow);
  // With key preview the form sees a key before the focused control does, which is what lets Esc
  // close the window from wherever the focus is.
  SetKeyPreview(true);
  OnKeyDown = Handler(this, &TFCOLORGRAPH::FormKeyDown);
  StatusBar1->SetSimplePanel(true);
  StatusBar1->SetSimpleText(kColorGraphStatus);
}

void TFCOLORGRAPH::SetSelectedAnchor(int anchor) {
  // An unchanged anchor causes no redraw. The number is not checked: one that matches no anchor,
  // such as −1, leaves the graph without a highlighted line.
  if (anchor == anchor_) return;
  anchor_ = anchor;
  Graph->Invalidate();
}

void TFCOLORGRAPH::FormKeyDown(TComponent*, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_ESCAPE && Shift == 0) {
    Key = 0;
    Close();
  }
}

void TFCOLORGRAPH::GraphPaint(TComponent*) {
  // The picture is built afresh from CurrentGma at each paint, so invalidating the paint box is
  // enough to show a changed record.
  Graph->Canvas().Draw(0, 0,
                       RenderColorGraph(transform_.CurrentGma, conversions_, anchor_,
                                        Graph->Width(), Graph->Height()));
}

}  // namespace zezivo
