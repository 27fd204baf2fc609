/*
 * Draws how black and colour ink share a grey, and runs the modal dialog that changes the UCR
 * values behind that picture. A change in a control goes through ValueChange or comboPresetChange
 * into ucr_, a reference to the caller's settings; ShowValues then writes ucr_ back to the
 * controls and repaints the graph from it. The showing_ flag separates the two directions.
 * EditUcrWorking runs the dialog on the module's working set, and EditBlackGeneration wraps that
 * call to copy the driver's settings in and out.
 */
#include "plugin/ubgeditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plugin/module.h"
#include "plugin/upluginform.h"

namespace zezivo {

// Grey is clamped first, so 300 counts as 255. The three colour inks start from the same amount
// and go through the limit together with the remaining black, with both light inks at 0; C then
// stands for all three.
TBlackSplit BlackSplitAt(const InkCurves& curves, int grey) {
  const int K = std::clamp(grey, 0, 255);
  int C = curves.BlackTakenOver(K), M = C, Y = C, L1 = 0, L2 = 0;
  const int k = curves.BlackRemaining(K);
  curves.LimitInk(C, M, Y, L1, L2, k);
  return {k, C};
}

namespace {

constexpr int kMarginLeft = 30;
constexpr int kMarginRight = 10;
constexpr int kMarginTop = 22;
constexpr int kMarginBottom = 30;

}  // namespace

TBitmap BlackGenerationGraph(const TUcrSettings& ucr, int width, int height) {
  TBitmap graph(std::max(width, 0), std::max(height, 0), pf24bit);
  // The margins take 40 pixels across, so a narrower picture has no room for a plot.
  if (width < 40 || height < 40) return graph;
  InkCurves curves;
  curves.SetUcrSettings(ucr);
  TCanvas canvas(graph);
  canvas.Font.Quality = fqNonAntialiased;
  const int x0 = kMarginLeft, x1 = width - kMarginRight;
  const int y0 = height - kMarginBottom, y1 = kMarginTop;
  // Level to pixel in integer arithmetic. At width 300 the plot runs from 30 to 290, so level 127
  // lands at 30 + 260 * 127 / 255 = 159. py subtracts because y grows downwards.
  const auto px = [&](int v) { return x0 + (x1 - x0) * v / 255; };
  const auto py = [&](int v) { return y0 - (y0 - y1) * v / 255; };

  canvas.Pen.Color = ColorFromRGB(220, 220, 220);
  // Quarter lines at levels 63, 127 and 191, as i * 255 / 4 rounds down.
  for (int i = 1; i < 4; ++i) {
    canvas.MoveTo(px(i * 255 / 4), y1);
    canvas.LineTo(px(i * 255 / 4), y0);
    canvas.MoveTo(x0, py(i * 255 / 4));
    canvas.LineTo(x1, py(i * 255 / 4));
  }
  canvas.Pen.Color = clBlack;
  canvas.MoveTo(x0, y1);
  canvas.LineTo(x0, y0);
  canvas.LineTo(x1, y0);

  canvas.Font.Color = clBlack;
  const int th = canvas.TextHeight("0");
  canvas.TextOut(x0 - canvas.TextWidth("0") - 3, y0 - th / 2, "0");
  // Held at the left edge when "255" is wider than the margin.
  canvas.TextOut(x0 - canvas.TextWidth("255") - 3 < 0 ? 0 : x0 - canvas.TextWidth("255") - 3,
                 y1 - th / 2, "255");
  canvas.TextOut(x1 - canvas.TextWidth("255"), y0 + 2, "255");
  canvas.TextOut((x0 + x1 - canvas.TextWidth("Grey")) / 2, y0 + 2 + th / 2, "Grey");
  canvas.TextOut(2, 2, "Ink");
  // A mode other than 0 or 1 has no entry in kUcrModeNames and is shown by its number.
  const std::string mode =
      ucr.Mode == 0 || ucr.Mode == 1 ? kUcrModeNames[ucr.Mode] : "Mode " + std::to_string(ucr.Mode);
  canvas.TextOut(x1 - canvas.TextWidth(mode), 2, mode);

  std::vector<TPoint> black, colour;
  for (int g = 0; g <= 255; ++g) {
    const TBlackSplit s = BlackSplitAt(curves, g);
    black.push_back({px(g), py(s.Black)});
    colour.push_back({px(g), py(s.Colour)});
  }
  canvas.Pen.Width = 2;
  canvas.Pen.Color = kColourTraceColour;
  // Colour goes first so that the black trace stays visible where the two overlap.
  canvas.Polyline(colour);
  canvas.Pen.Color = kBlackTraceColour;
  canvas.Polyline(black);
  canvas.Pen.Width = 1;

  // Legend, top left of the plot.
  const int lx = x0 + 8;
  const int ly = y1 + 4;
  canvas.Pen.Color = kBlackTraceColour;
  canvas.MoveTo(lx, ly + th / 2);
  canvas.LineTo(lx + 14, ly + th / 2);
  canvas.TextOut(lx + 18, ly, "K");
  canvas.Pen.Color = kColourTraceColour;
  canvas.MoveTo(lx, ly + th + th / 2 + 2);
  canvas.LineTo(lx + 14, ly + th + th / 2 + 2);
  canvas.TextOut(lx + 18, ly + th + 2, "C, M, Y");
  // With a filled brush the frame would cover the finished graph.
  canvas.Brush.Style = bsClear;
  canvas.Pen.Color = clBlack;
  canvas.Rectangle(0, 0, width, height);
  return graph;
}

// The comparison is exact: changing X1 from 0.4 to 0.41 ends the match, and so does mode 0 with
// any curve.
bool MatchesPreset(const TUcrSettings& ucr, const TUcrPreset& preset) {
  return ucr.X1 == preset.X1 && ucr.Y1 == preset.Y1 && ucr.X2 == preset.X2 && ucr.Y2 == preset.Y2 &&
         ucr.Mode == kUcrPresetMode;
}

TUcrSettings ApplyPreset(const TUcrSettings& ucr, const TUcrPreset& preset) {
  // The values are given by position, so this line depends on the field order of TUcrSettings.
  return TUcrSettings{preset.X1, preset.Y1, preset.X2, preset.Y2, ucr.MaxInk, kUcrPresetMode};
}

// ---- The editor

Tfbgeditor::Tfbgeditor(TUcrSettings& ucr, TComponent* owner) : TForm(owner), ucr_(ucr) {
  SetName("fbgeditor");
  SetCaption("Black Generation");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 596, 282);
  std::vector<std::string> presets;
  for (const TUcrPreset& p : kUcrPresets) presets.push_back(p.EditorName);
  comboPreset->SetItems(presets);
  comboPreset->SetStyle(csDropDownList);
  comboPreset->OnChange = Handler(this, &Tfbgeditor::comboPresetChange);
  comboMode->SetItems({kUcrModeNames[0], kUcrModeNames[1]});
  comboMode->SetStyle(csDropDownList);
  for (TNumberEdit* e : {editX1, editY1, editX2, editY2}) {
    e->SetRange(0.0, 1.0);
    e->SetIncrement(0.05);
    e->SetDecimals(2);
    e->OnChange = Handler(this, &Tfbgeditor::ValueChange);
  }
  // Four full inks at most on the colour planes and black together.
  spinLimit->SetRange(0, 1020);
  spinLimit->SetIncrement(10);
  spinLimit->OnChange = Handler(this, &Tfbgeditor::ValueChange);
  comboMode->OnChange = Handler(this, &Tfbgeditor::ValueChange);
  paintGraph->OnPaint = Handler(this, &Tfbgeditor::paintGraphPaint);
  // Comes last because an item index needs its list and a value its range.
  ShowValues();
}

Tfbgeditor::~Tfbgeditor() {
  DestroyComponents();
}

void Tfbgeditor::ShowValues() {
  // Setting a control may raise its change event. Without the flag, ValueChange would read a mix
  // of new and old controls and write the old ones back into ucr_.
  showing_ = true;
  editX1->SetValue(ucr_.X1);
  editY1->SetValue(ucr_.Y1);
  editX2->SetValue(ucr_.X2);
  editY2->SetValue(ucr_.Y2);
  spinLimit->SetValue(ucr_.MaxInk);
  comboMode->SetItemIndex(ucr_.Mode == 0 || ucr_.Mode == 1 ? ucr_.Mode : -1);
  // The presets differ from one another, so at most one matches; -1 leaves the list without a
  // selection.
  int preset = -1;
  for (int i = 0; i < static_cast<int>(std::size(kUcrPresets)); ++i)
    if (MatchesPreset(ucr_, kUcrPresets[i])) preset = i;
  comboPreset->SetItemIndex(preset);
  showing_ = false;
  paintGraph->Invalidate();
}

void Tfbgeditor::ValueChange(TComponent*) {
  if (showing_) return;
  ucr_.X1 = editX1->Value();
  ucr_.Y1 = editY1->Value();
  ucr_.X2 = editX2->Value();
  ucr_.Y2 = editY2->Value();
  ucr_.MaxInk = spinLimit->Value();
  // An unknown mode shows as no selection and is kept: a mode of 5 survives a change of X1.
  if (comboMode->ItemIndex() >= 0) ucr_.Mode = comboMode->ItemIndex();
  // The preset shown follows the values.
  ShowValues();
}

void Tfbgeditor::comboPresetChange(TComponent*) {
  if (showing_) return;
  const int i = comboPreset->ItemIndex();
  if (i < 0 || i >= static_cast<int>(std::size(kUcrPresets))) return;
  ucr_ = ApplyPreset(ucr_, kUcrPresets[i]);
  ShowValues();
}

void Tfbgeditor::paintGraphPaint(TComponent*) {
  // Drawn anew from ucr_ on each paint, so invalidating the box is enough to show a change.
  paintGraph->Canvas().Draw(0, 0,
                            BlackGenerationGraph(ucr_, paintGraph->Width(), paintGraph->Height()));
}

bool EditUcrWorking(Module& module) {
  Tfbgeditor editor(module.UcrWorking);
  return module.ShowModuleWindow(
             editor, [&module](TWindowScript& s) { AddLayoutCheckVerb(module, s); }) == mrOk;
}

bool EditBlackGeneration(Module& module) {
  TDriverData& data = module.DriverData();
  module.Profiles().LoadProfile(data.ProfilePath.str(), false, 0.0);
  const TUcrSettings backup = data.UcrSettings;
  // The editor writes to the working set while it is open, so the driver's settings change only
  // after it closes. After Cancel the edits stay in the working set until this line overwrites
  // them on the next call.
  module.UcrWorking = data.UcrSettings;
  const bool ok = EditUcrWorking(module);
  data.UcrSettings = ok ? module.UcrWorking : backup;
  module.FreeProfile();
  return ok;
}

}  // namespace zezivo
