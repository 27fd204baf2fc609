/*
 * Lets the user edit one gamut mapping record with sliders, presets and a draggable curve over the
 * hue circle, and shows the effect on a hue plane, on colour bars and on a picture. The record is
 * the shared transform's CurrentGma, so a handler changes it in place and then repaints the views
 * that depend on it. Two flags, updating_ and quietHue_, keep changes made by the code from being
 * taken for the user's. Painting the hue plane prepares the mapping before it repaints the bars,
 * so that order matters. The functions at the end drive the same window from scripted steps and
 * open it for a caller's record.
 */
#include "gmatools/umakegma.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <unordered_map>

#include "color/color_conversions.h"
#include "color/gma_intents.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "gmatools/colour_listing.h"
#include "gmatools/image_preview.h"
#include "platform/core/errors.h"
#include "platform/core/json.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"
#include "platform/shell/shell.h"
#include "platform/ui/window_script.h"
#include "profiles/uprofile_info.h"

namespace zezivo {

namespace {

constexpr double kPi = std::numbers::pi;
// Radians in one degree: multiply by it to get radians, divide by it to get degrees.
constexpr double kDeg = kPi / 180.0;
// The curve view's zero line and scale: y = 75 − 75 × value.
constexpr int kCurveZero = kCurveViewHeight / 2;
// A hot anchor lies within this many pixels of the mouse in x and y.
constexpr int kHotDistance = 5;
// A step button moves a value by this much.
constexpr double kStep = 0.01;

// The position in this list is the RenderingIntent number stored in the record, so reordering the
// entries would change the meaning of saved records.
const std::vector<std::string> kIntents = {"0 Default", "1 Accurate", "2 Saturation",
                                           "3 Photo",   "4 Pleasant", "5 Logo"};
// COMBOMETHODChange stores the list position as the method, so the entries must stay in step with
// kGmaMethodDefault and kGmaMethodKClip.
const std::vector<std::string> kMethods = {"0. Default", "1. K Clip"};

// The slider defaults as the window is designed; loading a record replaces them at once.
constexpr int kClippingDefault = 85;
constexpr int kContrastDefault = 40;
constexpr int kSaturationDefault = 50;
constexpr int kBrightnessDefault = 50;

// A number typed into a prompt: the whole text (blanks around it allowed) must be one
// finite number.
std::optional<double> ParseNumber(const std::string& text) {
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const std::string t = text.substr(b, e - b + 1);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // std::from_chars stops at the first character it cannot use, so "0.5x" is caught by the pointer
  // test. It also accepts "inf" and "nan", which is why the value must be finite as well.
  if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Works as ParseNumber does but for whole numbers: "12.5" stops at the point and is refused, and a
// number too large for an int gives an error code instead of a wrapped value.
std::optional<int> ParseWhole(const std::string& text) {
  std::size_t b = text.find_first_not_of(' ');
  std::size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const std::string t = text.substr(b, e - b + 1);
  int v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  return v;
}

// std::nearbyint follows the current rounding mode, by default halves to even: 2.5 becomes 2 and
// 37.5 becomes 38.
int Round(double v) {
  return static_cast<int>(std::nearbyint(v));
}

uint8_t Byte(double v) {
  return static_cast<uint8_t>(std::clamp(Round(v), 0, 255));
}

// The hue is not wrapped here; the curve view adds or subtracts 360 itself for the anchors it
// repeats beyond its ends.
double AnchorDegrees(const THueAnchor& a) {
  return a.hue / kDeg;
}

// Hue-plane coordinates: x = 2 × chroma, y = 200 − 2 × J.
TPoint PlanePoint(double C, double J) {
  // Screen y grows downwards, so a lighter colour gets a smaller y: chroma 50 at J 60 lands on
  // (100, 80). P2MouseMove holds the inverse of this formula.
  return {Round(2.0 * C), Round(kHuePlaneHeight - 2.0 * J)};
}

}  // namespace

// Builds the record as ini text with CRLF between lines and none after the last. Each number list
// writes a comma after each value and closes with a literal 0. The record's Method is not part of
// this text.
std::string GmaClipboardText(const TGmaRecord& r) {
  std::string s = "[GMA_0]\r\nDESC=" + r.Desc.str() +
                  "\r\nRI#=" + std::to_string(r.RenderingIntent) + "\r\nGMA=";
  for (double v : {r.Reserved, r.Clipping, r.Contrast, r.Saturation, r.Brightness, r.Gamma})
    s += FormatGmaNumber(v) + ",";
  s += "0";
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    s += "\r\nH#" + std::to_string(k) + "=";
    for (double v : r.Anchors[k].HueParams) s += FormatGmaNumber(v) + ",";
    s += "0";
  }
  return s;
}

// Samples the boundary at one hue row by row, leaving out the first and last rows, and keeps the
// largest chroma, sqrt(a² + b²). A grid with no chroma at this hue gives 0.
double GridMaxChromaAtHue(const TGamutGrid& grid, double hue) {
  double best = 0;
  for (int t = 1; t < kGamutLast; ++t) {
    const TJab p = BoundaryPointAtRow(t, grid, hue);
    best = std::max(best, std::sqrt(p.a * p.a + p.b * p.b));
  }
  return best;
}

// Tries whole degrees with both ends included. The strict comparison lets the lowest degree win a
// tie, and starting from −1 makes the first degree count even when its chroma is 0. An empty range
// returns firstDegree.
int HueOfLargestChroma(const TGamutGrid& grid, int firstDegree, int lastDegree) {
  int bestHue = firstDegree;
  double best = -1;
  for (int d = firstDegree; d <= lastDegree; ++d) {
    const double c = GridMaxChromaAtHue(grid, d * kDeg);
    if (c > best) {
      best = c;
      bestHue = d;
    }
  }
  return bestHue;
}

// ---------------------------------------------------------------- the window

Tfmakegma::Tfmakegma(TGmaEditorUnits units, TComponent* owner) : TForm(owner), units_(units) {
  SetName("fmakegma");
  SetCaption("Gamut Mapping Editor V1.0");
  SetBounds(0, 0, 1270, 650);
  SetKeyPreview(true);
  OnShow = Handler(this, &Tfmakegma::FormShow);

  // The positions are whole degrees and serve directly as x coordinates in the curve view, where
  // one pixel is one degree.
  ScrollBar1->SetRange(0, 360);
  COMBOINTENT->SetStyle(csDropDownList);
  COMBOINTENT->SetItems(kIntents);
  COMBOMETHOD->SetStyle(csDropDownList);
  COMBOMETHOD->SetItems(kMethods);
  std::vector<std::string> sections;
  for (int i = 0; i <= 9; ++i) sections.push_back("GMA_" + std::to_string(i));
  COMBOSECTION->SetItems(sections);
  COMBOSECTION->SetItemIndex(0);

  struct Slider {
    TScrollBar* bar;
    int position;
  };
  for (const Slider& s :
       {Slider{ScrollBar2, kClippingDefault}, Slider{ScrollBar3, kContrastDefault},
        Slider{ScrollBar4, kSaturationDefault}, Slider{ScrollBar5, kBrightnessDefault},
        Slider{ScrollBar6, 38}}) {
    // The range comes before the position so that the position is valid, and the handlers are
    // attached last so that these design values are not written into the record.
    s.bar->SetRange(0, 100);
    s.bar->SetPosition(s.position);
    s.bar->OnChange = Handler(this, &Tfmakegma::SliderChange);
    s.bar->OnScroll = Handler(this, &Tfmakegma::SliderScroll);
  }
  SpinEdit1->SetRange(1, 50);
  SpinEdit1->SetValue(5);
  btnMappedView->SetGroupIndex(1);
  btnMappedView->SetAllowAllUp(true);
  RadioButton1->SetChecked(true);
  chkLcMap->SetChecked(units_.Transform.LcMapEnabled);
  // White pixels of the overlay let Image1 show through. pPaint relies on this to clear a preview,
  // and RenderPreview has to keep real white from vanishing.
  p->SetTransparentColor(clWhite);
  Memo1->SetReadOnly(true);
  // The order must match the ink order of the Limited values passed to UpdateInkBars, since bars
  // and inks are paired by index.
  inkBars_ = {Shape6, Shape7, Shape8, Shape9, Shape10, Shape11};
  const std::array<TColor, 6> inkColours = {clBlack,
                                            ColorFromRGB(0, 255, 255),
                                            ColorFromRGB(255, 0, 255),
                                            ColorFromRGB(255, 255, 0),
                                            ColorFromRGB(255, 128, 0),
                                            ColorFromRGB(0, 160, 0)};
  for (std::size_t i = 0; i < inkBars_.size(); ++i) inkBars_[i]->SetBrushColor(inkColours[i]);
  for (TShape* s : {Shape5, Shape1, Shape2, shapelut}) s->SetBrushColor(clWhite);
  // Slots and backup start as default records, so recalling one before anything was stored loads
  // the defaults.
  slots_ = {DefaultGmaRecord(), DefaultGmaRecord()};
  backup_ = DefaultGmaRecord();
  BuildMenus();
  // Comes last because it needs the lists, ranges and handlers set above: it brings the controls
  // and the slider captions into line with the record.
  LoadControls();
}

Tfmakegma::~Tfmakegma() {
  // Runs while this object's members still exist. A base destructor would run after they are gone,
  // when handlers bound to this window could no longer use them.
  DestroyComponents();
}

void Tfmakegma::BuildMenus() {
  SetMenu(MainMenu1);
  TMenuItem& root = MainMenu1->Items();
  TMenuItem* file = NewMenuItem(this, root, "mnuFile", "File");
  NewMenuItem(this, *file, "mnuOpenProfile", "Open Profile",
              Handler(this, &Tfmakegma::lblProfileClick));
  NewMenuItem(this, *file, "mnuSaveGBD", "Save GBD in Profile",
              Handler(this, &Tfmakegma::SaveGBDClick));
  NewMenuItem(this, *file, "mnuEditCurrent", "Edit Current",
              Handler(this, &Tfmakegma::EditCurrentClick));
  TMenuItem* edit = NewMenuItem(this, root, "mnuEdit", "Edit");
  const char* names[] = {"Hue Shift", "Spread", "Target", "L Skew", "L Range", "C Range"};
  // Items exist for the first six parameters only; the seventh is reached by its radio button. The
  // tag carries the parameter index to ParamMenuClick, and F1 to F6 follow from the consecutive
  // key codes.
  for (int i = 0; i < 6; ++i) {
    TMenuItem* item = NewMenuItem(this, *edit, "mnuParam" + std::to_string(i + 1), names[i],
                                  Handler(this, &Tfmakegma::ParamMenuClick));
    item->SetTag(i);
    item->SetShortCut(static_cast<TShortCut>(VK_F1 + i));
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    paramItems_.push_back(item);
  }
  paramItems_[0]->SetChecked(true);
  TMenuItem* gamut = NewMenuItem(this, root, "mnuGamut", "Gamut");
  NewMenuItem(this, *gamut, "mnuSmoothHa", "Smooth Ha", Handler(this, &Tfmakegma::SmoothHaClick));
  NewMenuItem(this, *gamut, "mnuSmoothLa", "Smooth La", Handler(this, &Tfmakegma::SmoothLaClick));
  NewMenuItem(this, *gamut, "mnuSetMinAngle", "Set Min Angle",
              Handler(this, &Tfmakegma::SetMinAngleClick));
  NewMenuItem(this, *gamut, "mnuRecalcPolar", "Recalc Polar",
              Handler(this, &Tfmakegma::RecalcPolarClick));
  NewMenuItem(this, *gamut, "mnuCreateGBD", "Create GBD",
              Handler(this, &Tfmakegma::MakeGamutClick));
  NewMenuItem(this, *gamut, "mnuSep1", "-");
  NewMenuItem(this, *gamut, "mnuSetBPcrt", "Set BP crt", Handler(this, &Tfmakegma::SetBPcrtClick));
  NewMenuItem(this, *gamut, "mnuClearBlackLocus", "Clear Black Locus",
              Handler(this, &Tfmakegma::ClearBlackLocusClick));
  NewMenuItem(this, *gamut, "mnuSetView", "Set View", Handler(this, &Tfmakegma::SetViewClick));
}

void Tfmakegma::FormShow(TComponent*) {
  // The overlay p must cover Image1 exactly, since both previews and mouse positions on it are
  // taken as picture coordinates.
  p->SetBounds(Image1->Left(), Image1->Top(), Image1->Width(), Image1->Height());
}

void Tfmakegma::SetProfilePath(const std::string& path) {
  profilePath_ = path;
  lblProfile->SetCaption(path.empty() ? "Click to Load Profile" : path);
  btnMakeGamut->SetEnabled(!path.empty());
}

void Tfmakegma::SetPicture(const TBitmap& picture) {
  // Works on a copy, so the caller's bitmap keeps its own pixel format while the shown one becomes
  // 24-bit, with three bytes a pixel in the order B, G, R.
  TBitmap copy = picture;
  copy.SetPixelFormat(pf24bit);
  // The image takes the picture's own size, so one screen pixel is one picture pixel and a click
  // on the overlay can be looked up without scaling.
  Image1->SetBounds(Image1->Left(), Image1->Top(), copy.Width(), copy.Height());
  Image1->SetPicture(std::move(copy));
  p->SetBounds(Image1->Left(), Image1->Top(), Image1->Width(), Image1->Height());
  p->Invalidate();
}

// ---------------------------------------------------------------- record and controls

void Tfmakegma::LoadControls() {
  // Setting a control can fire its change handler. Without this flag the handlers would write
  // rounded slider values back: a Clipping of 0.666 shows as 67 and would return as 0.67.
  updating_ = true;
  const TGmaRecord& r = Record();
  EDITDESC->SetText(r.Desc.str());
  // An intent outside the list is shown as no selection. COMBOINTENTChange ignores index −1, so
  // the unknown number stays in the record until the user chooses another.
  COMBOINTENT->SetItemIndex(
      r.RenderingIntent >= 0 && r.RenderingIntent < int(kIntents.size()) ? r.RenderingIntent : -1);
  COMBOMETHOD->SetItemIndex(r.Method == kGmaMethodKClip ? 1
                                                        : (r.Method == kGmaMethodDefault ? 0 : -1));
  ScrollBar2->SetPosition(Round(r.Clipping * 100));
  ScrollBar3->SetPosition(Round(r.Contrast * 100));
  ScrollBar4->SetPosition(Round(r.Saturation * 100));
  ScrollBar5->SetPosition(Round(r.Brightness * 100));
  ScrollBar6->SetPosition(Round(r.Gamma * 100));
  updating_ = false;
}

void Tfmakegma::EDITDESCChange(TComponent*) {
  if (!updating_) Record().Desc.assign(EDITDESC->Text());
}

void Tfmakegma::COMBOINTENTChange(TComponent*) {
  if (!updating_ && COMBOINTENT->ItemIndex() >= 0)
    Record().RenderingIntent = COMBOINTENT->ItemIndex();
}

void Tfmakegma::COMBOMETHODChange(TComponent*) {
  if (updating_ || COMBOMETHOD->ItemIndex() < 0) return;
  Record().Method = COMBOMETHOD->ItemIndex();
  P2->Repaint();
}

// Serves five sliders: the table finds the record field and caption that belong to the sender. A
// position is a percentage, so 85 is stored as 0.85.
void Tfmakegma::SliderChange(TComponent* Sender) {
  auto* bar = static_cast<TScrollBar*>(Sender);
  const int pos = bar->Position();
  TGmaRecord& r = Record();
  struct Binding {
    TScrollBar* bar;
    double TGmaRecord::*field;
    TLabel* label;
  };
  for (const Binding& b : {Binding{ScrollBar2, &TGmaRecord::Clipping, LabelClipValue},
                           Binding{ScrollBar3, &TGmaRecord::Contrast, LabelContrastValue},
                           Binding{ScrollBar4, &TGmaRecord::Saturation, LabelSaturationValue},
                           Binding{ScrollBar5, &TGmaRecord::Brightness, LabelBrightnessValue},
                           Binding{ScrollBar6, &TGmaRecord::Gamma, LabelGammaValue}}) {
    if (b.bar != bar) continue;
    b.label->SetCaption(std::to_string(pos));
    // The caption is already updated at this point, so loading a record refreshes the numbers but
    // leaves the fields alone.
    if (updating_) return;
    r.*b.field = pos / 100.0;
  }
  // Gamma redraws the hue plane at each change; the other four sliders wait for the end of the
  // scroll in SliderScroll.
  if (bar == ScrollBar6 && !updating_) P2->Repaint();
}

void Tfmakegma::SliderScroll(TComponent* Sender, TScrollCode Code, int&) {
  // Redrawing may include the full picture preview, so it happens once when the slider is released
  // and not for each position passed on the way.
  if (Code == scEndScroll && Sender != ScrollBar6 && !updating_) RepaintAll();
}

// The bars P4 and P5 need no call here, because painting P2 repaints them after preparing the
// mapping.
void Tfmakegma::RepaintAll() {
  P1->Repaint();
  P2->Repaint();
  RefreshPreview();
}

void Tfmakegma::btnResetClick(TComponent*) {
  InitGmaRecord(Record());
  LoadControls();
  RepaintAll();
}

void Tfmakegma::ReadSectionFromProfile() {
  units_.Transform.ReadGmaSection(Record(), COMBOSECTION->Text(), profilePath_);
  // LcMapEnabled belongs to the transform and not to the record, so LoadControls does not show it
  // and the box is set separately after the read.
  chkLcMap->SetChecked(units_.Transform.LcMapEnabled);
  LoadControls();
  RepaintAll();
}

void Tfmakegma::btnReadClick(TComponent*) {
  ReadSectionFromProfile();
}

// Asks first, then writes the record under the section named in COMBOSECTION. Callers that want
// another section must set that box beforehand, as ApplyIntent does.
void Tfmakegma::WriteToProfile() {
  if (MessageDlg("Write GMA to Profile?", mtConfirmation, mbYesNo) != mrYes) return;
  if (profilePath_.empty()) {
    // Nowhere to write: a record "written" to no file would be lost without a word.
    ShowMessage("No profile is loaded: Click to Load Profile first.");
    return;
  }
  TGmaRecord& r = Record();
  // The description is taken from the edit box again and cut to its first 40 bytes.
  r.Desc.assign(EDITDESC->Text().substr(0, 40));
  if (COMBOINTENT->ItemIndex() >= 0) r.RenderingIntent = COMBOINTENT->ItemIndex();
  units_.Transform.WriteGmaSection(r, COMBOSECTION->Text(), profilePath_);
  Beep();
}

void Tfmakegma::btnWriteClick(TComponent*) {
  WriteToProfile();
}

void Tfmakegma::btnCopyClick(TComponent*) {
  Clipboard().SetAsText(GmaClipboardText(Record()));
}

// Copies the slot into the record, so later edits do not reach the slot unless it is stored again.
void Tfmakegma::LoadSlot(const TGmaRecord& slot) {
  Record() = slot;
  LoadControls();
  Beep();
  RepaintAll();
}

void Tfmakegma::SlotClick(TComponent* Sender) {
  // The control's tag is the index into slots_, which holds two records, so the tag has to be 0 or
  // 1.
  LoadSlot(slots_[static_cast<std::size_t>(static_cast<TControl*>(Sender)->Tag())]);
}

void Tfmakegma::SlotMouseDown(TComponent* Sender, TMouseButton Button, TShiftState, int, int) {
  if (Button != mbRight) return;
  TGmaRecord& slot = slots_[static_cast<std::size_t>(static_cast<TControl*>(Sender)->Tag())];
  // A right click stores the current record in the slot. Loading it straight back changes no value
  // but gives the same beep and redraw as a recall.
  slot = Record();
  LoadSlot(slot);
}

void Tfmakegma::btnBackupClick(TComponent*) {
  backup_ = Record();
  Beep();
}

void Tfmakegma::btnRestoreClick(TComponent*) {
  Record() = backup_;
  LoadControls();
  Beep();
  RepaintAll();
}

// ---------------------------------------------------------------- hue and parameter

double Tfmakegma::HueRadians() const {
  return ScrollBar1->Position() * kDeg;
}

void Tfmakegma::ScrollBar1Change(TComponent*) {
  // The caption follows the hue even in a quiet change; only the repaints are left to the caller.
  Label1->SetCaption(std::to_string(ScrollBar1->Position()));
  if (quietHue_) return;
  P1->Repaint();
  P2->Repaint();
}

void Tfmakegma::SetHueQuietly(int degrees) {
  quietHue_ = true;
  // The % operator keeps the sign of its left side, so 360 is added before the second one: −30
  // gives 330, while 360 gives 0. The flag stops ScrollBar1Change from repainting, since the
  // callers do that once they have finished.
  ScrollBar1->SetPosition(((degrees % 360) + 360) % 360);
  quietHue_ = false;
}

void Tfmakegma::SelectParam(int param) {
  // Set before the radio button is checked: if that fires ParamClick, the parameter already
  // matches and the call does not come back here.
  param_ = param;
  TRadioButton* radios[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4,
                            RadioButton5, RadioButton6, RadioButton7};
  if (!radios[param]->Checked()) radios[param]->SetChecked(true);
  // With the seventh parameter, index 6, no item matches and the whole menu group ends up
  // unchecked.
  for (std::size_t i = 0; i < paramItems_.size(); ++i) paramItems_[i]->SetChecked(int(i) == param);
  P1->Repaint();
}

void Tfmakegma::ParamClick(TComponent* Sender) {
  TRadioButton* radios[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4,
                            RadioButton5, RadioButton6, RadioButton7};
  for (int i = 0; i < 7; ++i)
    if (radios[i] == Sender && param_ != i) SelectParam(i);
}

void Tfmakegma::ParamMenuClick(TComponent* Sender) {
  SelectParam(static_cast<TMenuItem*>(Sender)->Tag());
}

// ---------------------------------------------------------------- the curve view

TPoint Tfmakegma::AnchorPoint(int anchor) const {
  const THueAnchor& a = units_.Transform.CurrentGma.Anchors[anchor];
  // One pixel per degree in x. With the zero line at 75, a value of 0.4 lies at y = 75 − 30 = 45,
  // and the range +1..−1 fills the view from top to bottom.
  return {Round(AnchorDegrees(a)), Round(kCurveZero - kCurveZero * a.HueParams[param_])};
}

void Tfmakegma::P1Paint(TComponent*) {
  TCanvas& c = P1->Canvas();
  const TGmaRecord& r = Record();
  c.Brush = {clWhite, bsSolid};
  c.FillRect(Rect(0, 0, kCurveViewWidth, kCurveViewHeight));
  c.Pen = {clSilver, 1, psSolid, pmCopy};
  c.MoveTo(0, kCurveZero);
  c.LineTo(kCurveViewWidth, kCurveZero);
  for (const THueAnchor& a : r.Anchors) {
    c.Pen.Color = a.colour;
    c.MoveTo(Round(AnchorDegrees(a)), 0);
    c.LineTo(Round(AnchorDegrees(a)), kCurveViewHeight);
  }
  // The selected hue: a tick at the bottom with its number.
  const int hue = ScrollBar1->Position();
  c.Pen.Color = clBlack;
  c.MoveTo(hue, kCurveViewHeight - 10);
  c.LineTo(hue, kCurveViewHeight);
  c.Brush.Style = bsClear;
  c.Font.Height = -9;
  // Near 360° the number is held 20 pixels from the right edge, so it is not cut off.
  c.TextOut(std::min(hue + 2, kCurveViewWidth - 20), kCurveViewHeight - 22, std::to_string(hue));
  // The periodic curve through the anchors, one anchor beyond each end.
  std::vector<TPoint> curve;
  const THueAnchor& last = r.Anchors[kGmaAnchorCount - 1];
  const THueAnchor& first = r.Anchors[0];
  curve.push_back(
      {Round(AnchorDegrees(last) - 360), Round(kCurveZero - kCurveZero * last.HueParams[param_])});
  // The points are joined in record order without sorting, so the line runs from left to right
  // only while the anchor hues ascend.
  for (int k = 0; k < kGmaAnchorCount; ++k) curve.push_back(AnchorPoint(k));
  curve.push_back({Round(AnchorDegrees(first) + 360),
                   Round(kCurveZero - kCurveZero * first.HueParams[param_])});
  c.Pen = {clBlack, 1, psSolid, pmCopy};
  c.MoveTo(curve[0].X, curve[0].Y);
  for (std::size_t i = 1; i < curve.size(); ++i) c.LineTo(curve[i].X, curve[i].Y);
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    const TPoint a = AnchorPoint(k);
    c.Pen.Color = k == selected_ ? clRed : clBlack;
    c.Ellipse(a.X - 3, a.Y - 3, a.X + 4, a.Y + 4);
  }
}

// Writes the anchor's name and value straight onto the canvas. It must follow P1->Repaint(), which
// would paint over the text.
void Tfmakegma::CurveText(int anchor) {
  const THueAnchor& a = Record().Anchors[anchor];
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s  %.3f", a.name.str().c_str(), a.HueParams[param_]);
  TCanvas& c = P1->Canvas();
  c.Brush = {clWhite, bsSolid};
  c.Font.Height = -11;
  c.Font.Color = clBlack;
  c.TextOut(2, 2, buf);
  P1->SurfaceChanged();
}

void Tfmakegma::P1MouseDown(TComponent*, TMouseButton Button, TShiftState, int, int) {
  // The click position is not used: hot_ was found by the last mouse move, so a press without a
  // move before it starts no new drag on its own account.
  if (Button != mbLeft || hot_ < 0) return;
  dragging_ = true;
  selected_ = hot_;
}

void Tfmakegma::P1MouseMove(TComponent*, TShiftState Shift, int X, int Y) {
  TGmaRecord& r = Record();
  if (!dragging_) {
    hot_ = -1;
    for (int k = 0; k < kGmaAnchorCount; ++k) {
      const TPoint a = AnchorPoint(k);
      // The first anchor within reach in index order wins when several lie close together.
      if (std::abs(a.X - X) <= kHotDistance && std::abs(a.Y - Y) <= kHotDistance) {
        hot_ = k;
        break;
      }
    }
    P1->SetCursor(hot_ >= 0 ? crCross : crDefault);
    // Repainting first removes the marker left by the previous mouse position, since that was
    // drawn on the canvas outside P1Paint.
    P1->Repaint();
    // The interpolated value at the mouse hue.
    const double v = units_.Transform.HueParam(param_, std::clamp(X, 0, 360) * kDeg);
    TCanvas& c = P1->Canvas();
    c.Pen = {clBlue, 1, psSolid, pmCopy};
    c.Brush.Style = bsClear;
    const int y = Round(kCurveZero - kCurveZero * v);
    c.Ellipse(X - 2, y - 2, X + 3, y + 3);
    P1->SurfaceChanged();
    return;
  }
  const int y = std::clamp(Y, 0, kCurveViewHeight);
  // Inverse of AnchorPoint: y = 45 gives (75 − 45) / 75 = 0.4. The clamp above holds the result
  // within −1..1 when the mouse leaves the view.
  const double value = double(kCurveZero - y) / kCurveZero;
  if (Shift & ssCtrl) {
    // With Ctrl held, the dragged value goes to this parameter of all the anchors, which flattens
    // the curve.
    for (THueAnchor& a : r.Anchors) a.HueParams[param_] = value;
  } else {
    r.Anchors[selected_].HueParams[param_] = value;
  }
  // The hue follows the dragged anchor, so the hue plane shows the hue where the change acts most
  // directly. It is set quietly because both views are repainted below.
  SetHueQuietly(Round(AnchorDegrees(r.Anchors[selected_])));
  P1->Repaint();
  CurveText(selected_);
  P2->Repaint();
}

void Tfmakegma::P1MouseUp(TComponent*, TMouseButton, TShiftState, int, int) {
  if (!dragging_) return;
  dragging_ = false;
  // During the drag only the curve and the hue plane are redrawn; the picture preview, which can
  // take long, waits until the button is released.
  RepaintAll();
}

void Tfmakegma::StepSelected(double delta) {
  // A negative index means that no anchor has been selected yet.
  if (selected_ < 0) return;
  double& v = Record().Anchors[selected_].HueParams[param_];
  if ((delta < 0 && v > -1) || (delta > 0 && v < 1)) v += delta;
  P1->Repaint();
  CurveText(selected_);
  P2->Repaint();
  // Runs the colour inspection again, so that the listing and the ink bars reflect the changed
  // value.
  DSHOWLUT(nullptr);
}

void Tfmakegma::btnStepDownClick(TComponent*) {
  StepSelected(-kStep);
}

void Tfmakegma::btnStepUpClick(TComponent*) {
  StepSelected(kStep);
}

void Tfmakegma::btnCLRClick(TComponent*) {
  // Clears the shown parameter at each anchor and leaves the other parameters as they are.
  for (THueAnchor& a : Record().Anchors) a.HueParams[param_] = 0;
  RepaintAll();
}

// ---------------------------------------------------------------- presets and intents

bool Tfmakegma::ReadNumber(const std::string& caption, const std::string& prompt,
                           const std::string& defaultValue, double& value) {
  // Returns false both when the prompt is cancelled and when the text is no number. The caller's
  // value is left untouched in either case, so callers can simply stop.
  std::string text = defaultValue;
  if (!InputQuery(caption, prompt, text)) return false;
  const std::optional<double> v = ParseNumber(text);
  if (!v) return false;
  value = *v;
  return true;
}

void Tfmakegma::btnLTClick(TComponent*) {
  PresetTargetToCusp(Record(), units_.Transform.Boundary().PrinterGamut);
  P1->Repaint();
}

void Tfmakegma::btnLSClick(TComponent*) {
  double amount = 0;
  if (!ReadNumber("Set KPOINT", "Enter the amount of CUSP Chroma 0-1.0", "0.66", amount)) return;
  PresetKPointChroma(Record(), units_.Transform.Boundary().PrinterGamut, amount);
  P1->Repaint();
}

void Tfmakegma::btnFocalClick(TComponent*) {
  double share = 0, above = 0;
  // Both answers are collected before the record is touched, so cancelling the second prompt
  // leaves no half-applied preset.
  if (!ReadNumber("Set KPOINT", "Enter the amount 0..1.0 % of Cusp L*", "0.80", share)) return;
  if (!ReadNumber("Set KPOINT", "Enter the amount 0..100 +above BP L*", "8", above)) return;
  const GamutBoundary& gb = units_.Transform.Boundary();
  PresetFocalRange(Record(), gb.PrinterGamut, gb.PrinterBlackJ, share, above);
  P1->Repaint();
}

void Tfmakegma::btnHueClick(TComponent*) {
  double amount = 0;
  if (!ReadNumber("Set HueShift", "Enter the amount of Hue Shift 0-1.0", "1.0", amount)) return;
  // An amount of 0 leaves the existing shifts alone instead of setting them to zero.
  if (amount == 0) return;
  // The odd anchors sit at the printer's primary and secondary ink hues (red, yellow, green,
  // cyan, blue, magenta): each points at the printer's most saturated hue near it, as "H"
  // finds it, scaled by the amount; each even anchor between two of them takes their mean.
  TGmaRecord& r = Record();
  const TGamutGrid& gamut = units_.Transform.Boundary().PrinterGamut;
  // Shifts are gathered here first because the even anchors need the finished values of both
  // neighbours before anything is written to the record.
  std::array<double, kGmaAnchorCount> shift{};
  for (int k = 1; k < kGmaAnchorCount; k += 2) {
    const double from = AnchorDegrees(r.Anchors[k - 1]);
    // The last anchor has no following one in the record, so its search ends at 360°.
    const double to = k == kGmaAnchorCount - 1 ? 360.0 : AnchorDegrees(r.Anchors[k + 1]);
    const int hue = HueOfLargestChroma(gamut, int(std::ceil(from)), int(std::floor(to)));
    // A HueShift of 1 stands for 50°: an anchor at 30° whose most saturated hue is 40° gets 10 /
    // 50 = 0.2, times the amount.
    shift[std::size_t(k)] = amount * (hue - AnchorDegrees(r.Anchors[k])) / 50.0;
  }
  for (int k = 0; k < kGmaAnchorCount; k += 2) {
    // Adding the count before the remainder wraps the index: anchor 0 takes anchor 11 as its left
    // neighbour and anchor 1 as its right.
    const int before = (k + kGmaAnchorCount - 1) % kGmaAnchorCount;
    shift[std::size_t(k)] = (shift[std::size_t(before)] + shift[std::size_t(k + 1)]) / 2.0;
  }
  for (int k = 0; k < kGmaAnchorCount; ++k) {
    const double v = shift[std::size_t(k)];
    // A shift of 50° or more is dropped to 0 and not cut to the limit.
    r.Anchors[k].HueParams[kHueShift] = std::abs(v) >= 1.0 ? 0.0 : v;
  }
  P1->Repaint();
}

// Does the same search as btnHueClick but writes the odd anchors alone, unscaled and without the
// limit; the even anchors keep their shifts.
void Tfmakegma::btnHClick(TComponent*) {
  TGmaRecord& r = Record();
  const TGamutGrid& gamut = units_.Transform.Boundary().PrinterGamut;
  for (int k = 1; k < kGmaAnchorCount; k += 2) {
    const double from = AnchorDegrees(r.Anchors[k - 1]);
    const double to = k == kGmaAnchorCount - 1 ? 360.0 : AnchorDegrees(r.Anchors[k + 1]);
    const int hue = HueOfLargestChroma(gamut, int(std::ceil(from)), int(std::floor(to)));
    r.Anchors[k].HueParams[kHueShift] = (hue - AnchorDegrees(r.Anchors[k])) / 50.0;
  }
  P1->Repaint();
}

// Plots the largest chroma per degree over the curve view, black for the printer gamut and blue
// for the source. Chroma is used directly as y, so larger values lie lower. The plot lasts until
// P1 is next repainted.
void Tfmakegma::btnH1Click(TComponent*) {
  const GamutBoundary& gb = units_.Transform.Boundary();
  TCanvas& c = P1->Canvas();
  for (int d = 0; d < 360; ++d) {
    c.SetPixel(d, Round(GridMaxChromaAtHue(gb.PrinterGamut, d * kDeg)), clBlack);
    c.SetPixel(d, Round(GridMaxChromaAtHue(gb.SourceGamut(), d * kDeg)), clBlue);
  }
  P1->SurfaceChanged();
}

void Tfmakegma::ApplyIntent(int intent) {
  const GamutBoundary& gb = units_.Transform.Boundary();
  const auto quick = static_cast<TQuickIntent>(intent);
  ApplyQuickIntent(Record(), quick, gb.PrinterGamut, gb.PrinterBlackJ);
  // The section is chosen before WriteToProfile reads it. Answering No there skips the write, but
  // the intent stays applied to the record in the editor.
  COMBOSECTION->SetText(QuickIntentSection(quick));
  LoadControls();
  Beep();
  RepaintAll();
  WriteToProfile();
}

void Tfmakegma::QuickIntentClick(TComponent* Sender) {
  ApplyIntent(static_cast<TControl*>(Sender)->Tag());
}

void Tfmakegma::QuickIntentMouseDown(TComponent* Sender, TMouseButton Button, TShiftState, int,
                                     int) {
  // Left presses are left to the click handler, which applies the intent; another button loads the
  // intent's section from the profile instead.
  if (Button == mbLeft) return;
  COMBOSECTION->SetText(
      QuickIntentSection(static_cast<TQuickIntent>(static_cast<TControl*>(Sender)->Tag())));
  ReadSectionFromProfile();
}

// ---------------------------------------------------------------- the hue-plane view

TColor Tfmakegma::JabToColour(const TVector3& jab, bool* clipped) const {
  // The conversion always reports clipping here, and the result is passed on only when the caller
  // gave a pointer for it.
  bool clip = false;
  const TVector3 rgb = units_.Conversions.JabToMonitorRgb(jab, clip);
  if (clipped) *clipped = clip;
  return ColorFromRGB(Byte(rgb[0]), Byte(rgb[1]), Byte(rgb[2]));
}

// Replaces J, a and b in place. A method other than K clip is treated as the default one.
void Tfmakegma::Compress(double& J, double& a, double& b) const {
  if (units_.Transform.CurrentGma.Method == kGmaMethodKClip)
    units_.Transform.CompressKClip(J, a, b);
  else
    units_.Transform.CompressDefault(J, a, b);
}

void Tfmakegma::P2Paint(TComponent*) {
  GamutTransform& tr = units_.Transform;
  const GamutBoundary& gb = tr.Boundary();
  // Must run before the bars are repainted and the boundaries drawn, because these use the mapping
  // and the mapped source gamut for the current record.
  tr.PrepareMapping();
  P4->Repaint();
  P5->Repaint();
  const double h = HueRadians();
  const bool kclip = Record().Method == kGmaMethodKClip;
  TCanvas& c = P2->Canvas();
  c.Brush = {clWhite, bsSolid};
  c.FillRect(Rect(0, 0, kHuePlaneWidth, kHuePlaneHeight));
  // Turns the parameter range −1..1 into a J of 0..100, with 0 at J = 50.
  const double jt = 50.0 + 50.0 * tr.HueParam(kTarget, h);
  if (!kclip) {
    const double w = 50.0 * tr.HueParam(kLtarSpread, h);
    // The band of allowed focal points, kept within J 1..99. A target of 50 with a spread value of
    // 0.4 gives w = 20 and a band from 30 to 70; a negative spread leaves hi below lo and draws no
    // band.
    const double lo = std::max(1.0, jt - w), hi = std::min(99.0, jt + w);
    if (hi >= lo) {
      c.Brush.Color = ColorFromRGB(255, 255, 160);
      c.FillRect(Rect(0, PlanePoint(0, hi).Y, kHuePlaneWidth, PlanePoint(0, lo).Y + 1));
    }
  }
  // The pre-mapped grid: the lines J = 0, 10 … 100 and C = 0, 10 … 200 under PreMap.
  c.Pen = {ColorFromRGB(210, 210, 210), 1, psSolid, pmCopy};
  // J and C are the lambda's own copies, which PreMap changes in place, so the loops can pass
  // their counters without having them altered.
  auto premapped = [&](double J, double C) {
    tr.PreMap(J, C, h);
    return PlanePoint(C, J);
  };
  for (int j = 0; j <= 100; j += 10) {
    std::vector<TPoint> line;
    for (int C = 0; C <= 200; C += 5) line.push_back(premapped(j, C));
    c.Polyline(line);
  }
  for (int C = 0; C <= 200; C += 10) {
    std::vector<TPoint> line;
    for (int j = 0; j <= 100; j += 5) line.push_back(premapped(j, C));
    c.Polyline(line);
  }
  c.Brush.Style = bsClear;
  c.Pen = {clBlack, 1, psSolid, pmCopy};
  const TPoint t = PlanePoint(0, jt);
  c.Ellipse(t.X - 4, t.Y - 4, t.X + 5, t.Y + 5);
  const double B = gb.PrinterBlackJ;
  if (kclip) {
    // Under K clip the spread parameter gives the chroma of the knee point, where 0 means 50. The
    // minimum of 1 also keeps the slope below from dividing by zero.
    const double ck = std::max(1.0, 50.0 + 50.0 * tr.HueParam(kLtarSpread, h));
    const TPoint k = PlanePoint(ck, jt);
    c.Ellipse(k.X - 3, k.Y - 3, k.X + 4, k.Y + 4);
    for (double from : {B, 100.0}) {
      // Draws the lines from printer black and from white through the knee point, extended to
      // chroma 200. With black at 10 and the knee at chroma 50, J 50, the slope is 40 / 50 = 0.8.
      const double slope = (jt - from) / ck;
      const TPoint a = PlanePoint(0, from), e = PlanePoint(200, from + slope * 200);
      c.MoveTo(a.X, a.Y);
      c.LineTo(e.X, e.Y);
    }
  }
  // The printer boundary at the shifted hue and the mapped source boundary at the hue.
  const double shifted = h + 50.0 * kDeg * tr.HueParam(kHueShift, h);
  auto boundary = [&](const TGamutGrid& grid, double hue, double blackJ, TColor colour) {
    // The outline starts on the J axis at the black and ends there at J = 100, so the boundary
    // rows are closed at both ends.
    std::vector<TPoint> line{PlanePoint(0, blackJ)};
    for (int row = 0; row <= kGamutLast; ++row) {
      const TJab q = BoundaryPointAtRow(row, grid, hue);
      line.push_back(PlanePoint(std::sqrt(q.a * q.a + q.b * q.b), q.J));
    }
    line.push_back(PlanePoint(0, 100));
    c.Pen = {colour, 1, psSolid, pmCopy};
    c.MoveTo(line[0].X, line[0].Y);
    for (std::size_t i = 1; i < line.size(); ++i) c.LineTo(line[i].X, line[i].Y);
  };
  boundary(gb.PrinterGamut, shifted, B, clBlue);
  boundary(gb.MappedSourceGamut, h, gb.MappedSourceBlackJ, ColorFromRGB(0, 160, 0));
  // From the mapped source cusp: to its focal point (dotted) and across to the J axis.
  const TCusp cusp = CuspAtHue(gb.MappedSourceGamut, h);
  // A cusp without chroma lies on the J axis itself, which leaves no lines to draw.
  if (cusp.C > 0) {
    const double w = 50.0 * tr.HueParam(kLtarSpread, h);
    const double focal = std::clamp(cusp.J, std::max(1.0, jt - w), std::min(99.0, jt + w));
    const TPoint q = PlanePoint(cusp.C, cusp.J);
    c.Pen = {clBlue, 1, psDot, pmCopy};
    c.MoveTo(q.X, q.Y);
    const TPoint f = PlanePoint(0, focal);
    c.LineTo(f.X, f.Y);
    c.Pen = {clNavy, 1, psSolid, pmCopy};
    c.MoveTo(q.X, q.Y);
    c.LineTo(0, q.Y);
  }
  // Comes last so that the picked colour's marks lie on top of the grid and the boundaries.
  DrawPickedPoint(c);
}

void Tfmakegma::DrawPickedPoint(TCanvas& c) {
  if (!picked_) return;
  const TVector3 jab = units_.Conversions.MonitorRgbToJab(
      {double(RedOf(*picked_)), double(GreenOf(*picked_)), double(BlueOf(*picked_))});
  const TSphere s = JabToSphere(jab[0], jab[1], jab[2]);
  // The chroma is the part of the sphere radius that lies in the a-b plane, hence the cosine of
  // the elevation.
  double J = jab[0], C = s.radius * std::cos(s.elevation);
  units_.Transform.PreMap(J, C, s.hue);
  // PreMap has already changed J and C, so the black circle marks the pre-mapped colour.
  // Compression works on a copy of it, and the red line runs to the compressed result.
  double a = C * std::cos(s.hue), b = C * std::sin(s.hue), J2 = J;
  Compress(J2, a, b);
  const TPoint from = PlanePoint(C, J), to = PlanePoint(std::sqrt(a * a + b * b), J2);
  c.Brush.Style = bsClear;
  c.Pen = {clBlack, 1, psSolid, pmCopy};
  c.Ellipse(from.X - 5, from.Y - 5, from.X + 6, from.Y + 6);
  c.Pen.Color = clRed;
  c.MoveTo(from.X, from.Y);
  c.LineTo(to.X, to.Y);
  c.Ellipse(to.X - 2, to.Y - 2, to.X + 3, to.Y + 3);
}

void Tfmakegma::P2MouseMove(TComponent*, TShiftState Shift, int X, int Y) {
  const double C = X / 2.0, h = HueRadians();
  // Undoes PlanePoint: the mouse at (100, 80) means chroma 50 and J 60 at the current hue. With
  // Ctrl held, the swatch shows that colour after compression.
  double J = (kHuePlaneHeight - Y) / 2.0, a = C * std::cos(h), b = C * std::sin(h);
  if (Shift & ssCtrl) Compress(J, a, b);
  Shape5->SetBrushColor(JabToColour({J, a, b}));
}

TVector3 Tfmakegma::BarColour(int i, int n) const {
  const GamutBoundary& gb = units_.Transform.Boundary();
  const double h = HueRadians();
  // Splits the elevations from −90° to 90° into n equal steps and takes the middle of each: with n
  // = 5 the bars lie at −72°, −36°, 0°, 36° and 72°.
  const double e = (i + 0.5) * kPi / n - kPi / 2;
  const double r = gb.BoundaryRadiusAt(gb.SourceGamut(), h, e, 300.0, 0.0);
  const TJab q = SphereToJab(h, e, r);
  return {q.J, q.a, q.b};
}

void Tfmakegma::DrawBars(TPaintBox& box, bool mapped) {
  TCanvas& c = box.Canvas();
  const int n = std::max(1, SpinEdit1->Value());
  for (int i = 0; i < n; ++i) {
    TVector3 jab = BarColour(i, n);
    if (mapped) units_.Transform.MapColour(jab[0], jab[1], jab[2]);
    c.Brush = {JabToColour(jab), bsSolid};
    // One bar's right edge is computed as the next one's left edge, so rounding leaves neither
    // gaps nor overlaps.
    c.FillRect(Rect(box.Width() * i / n, 0, box.Width() * (i + 1) / n, box.Height()));
  }
}

void Tfmakegma::P4Paint(TComponent*) {
  DrawBars(*P4, false);
}

void Tfmakegma::P5Paint(TComponent*) {
  DrawBars(*P5, true);
}

void Tfmakegma::P4MouseDown(TComponent*, TMouseButton, TShiftState, int X, int) {
  const int n = std::max(1, SpinEdit1->Value());
  // Reverses the division in DrawBars to find the bar under the mouse; the clamp covers positions
  // outside the box.
  const int i = std::clamp(X * n / std::max(1, P4->Width()), 0, n - 1);
  PickColour(JabToColour(BarColour(i, n)));
}

void Tfmakegma::SpinEdit1Change(TComponent*) {
  P4->Repaint();
  P5->Repaint();
}

void Tfmakegma::btnDrawRGBClick(TComponent*) {
  const double h = HueRadians();
  TCanvas& c = P2->Canvas();
  for (int C = 0; C < kHuePlaneWidth / 2; ++C) {
    for (int J = 0; J < kHuePlaneHeight / 2; ++J) {
      TVector3 jab{double(J), C * std::cos(h), C * std::sin(h)};
      bool clipped = false;
      // The clipping test uses the unmapped colour, so the coloured area is what the monitor can
      // show, whether or not the mapped view is on. The rest is painted white.
      units_.Conversions.JabToMonitorRgb(jab, clipped);
      TColor colour = clWhite;
      if (!clipped) {
        if (btnMappedView->Down()) units_.Transform.MapColour(jab[0], jab[1], jab[2]);
        colour = JabToColour(jab);
      }
      c.Brush = {colour, bsSolid};
      // One unit of chroma and of J fills a square of 2 × 2 pixels, in line with the scale of
      // PlanePoint.
      c.FillRect(Rect(2 * C, kHuePlaneHeight - 2 * J - 2, 2 * C + 2, kHuePlaneHeight - 2 * J));
    }
  }
  P2->SurfaceChanged();
}

void Tfmakegma::chkLcMapClick(TComponent*) {
  units_.Transform.LcMapEnabled = chkLcMap->Checked();
}

// ---------------------------------------------------------------- profile and gamut

void Tfmakegma::lblProfileClick(TComponent*) {
  TFileDialogRequest request;
  request.Filter = "*.ICC|*.ICC|*.INI|*.INI";
  request.InitialDir = ExtractFilePath(profilePath_);
  request.FileName = profilePath_;
  const std::optional<std::string> chosen = RunFileDialog(request);
  if (!chosen) return;
  SetProfilePath(*chosen);
  // The gamut, white and black of the profile; the record being edited stays as it is.
  GamutTransform& tr = units_.Transform;
  // Loading a profile can replace the record and the LC map switch as well, so both are kept aside
  // and put back whether the load succeeds or throws.
  const TGmaRecord record = tr.CurrentGma;
  const bool lcMap = tr.LcMapEnabled;
  try {
    tr.LoadProfileGamut(*chosen);
  } catch (const ZError& e) {
    tr.CurrentGma = record;
    tr.LcMapEnabled = lcMap;
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  tr.CurrentGma = record;
  tr.LcMapEnabled = lcMap;
  P2->Repaint();
}

void Tfmakegma::btnCRTClick(TComponent*) {
  {
    // The block ends the busy cursor before the hue plane is repainted.
    TBusyCursor busy;
    GamutBoundary& gb = units_.Transform.Boundary();
    const float printerBlack = gb.PrinterBlackJ;
    gb.BuildRgbGamut(units_.Conversions);
    // Rebuilding resets a grid, and a reset moves the printer black to 45 whichever grid it
    // is; the printer gamut itself is untouched, so its black stays with it (else mapping and
    // "Save GBD" afterwards would use and store a black the profile never had).
    gb.PrinterBlackJ = printerBlack;
  }
  P2->Repaint();
}

void Tfmakegma::SaveGBDClick(TComponent*) {
  if (profilePath_.empty()) {
    ShowMessage("No profile is loaded: Click to Load Profile first.");
    return;
  }
  GamutBoundary& gb = units_.Transform.Boundary();
  TGamutHeader header;
  header.BlackJ = gb.PrinterBlackJ;
  // The header only points to the live grid and holds no copy, so the grid has to stay in place
  // until the save returns.
  header.Grid = &gb.PrinterGamut;
  SaveGamutToIni(profilePath_, header);
}

// Smooths the printer gamut one ring or column at a time, repeating each until a pass moves
// nothing. Returns false only if the time limit stopped it, in which case the changes made so far
// remain.
bool Tfmakegma::Smooth(bool rings) {
  GamutBoundary& gb = units_.Transform.Boundary();
  const double tolerance = toleranceDeg_ * kDeg;
  const uint32_t start = Application().Now();
  bool changed = false, finished = true;
  for (int i = 0; i <= kGamutLast && finished; ++i) {
    for (;;) {
      const bool moved = rings ? SmoothRing(i, gb.PrinterGamut, tolerance)
                               : gb.SmoothColumn(i, gb.PrinterGamut, tolerance);
      changed = changed || moved;
      // Keeps the window responding during a long run. Other handlers can therefore run between
      // two passes.
      ProcessMessages();
      if (!moved) break;
      // The limit covers the whole run and not a single band. The unsigned subtraction stays right
      // even if the clock value wraps past zero in between.
      if (Application().Now() - start > kSmoothingTimeLimitMs) {
        finished = false;
        break;
      }
    }
  }
  P2->Repaint();
  if (!finished) {
    MessageDlg(
        "Smoothing took longer than 60 seconds and was stopped; the bands smoothed so far "
        "keep their changes.",
        mtError, mbOK);
    return false;
  }
  if (changed) Beep();
  return true;
}

void Tfmakegma::SmoothHaClick(TComponent*) {
  Smooth(true);
}

void Tfmakegma::SmoothLaClick(TComponent*) {
  Smooth(false);
}

void Tfmakegma::btnSmoothInkClick(TComponent*) {
  // The rings follow only when the columns were finished within the time limit.
  if (Smooth(false)) Smooth(true);
}

void Tfmakegma::SetMinAngleClick(TComponent*) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", toleranceDeg_);
  std::string text = buf;
  if (!InputQuery("Set Min Angle", "Enter Minimum Angle Tolerance ", text)) return;
  // Only a whole number is accepted; "2.5" or a word leaves the tolerance as it was.
  if (const std::optional<int> v = ParseWhole(text)) toleranceDeg_ = *v;
}

void Tfmakegma::RecalcPolarClick(TComponent*) {
  TGamutGrid& grid = units_.Transform.Boundary().PrinterGamut;
  for (int s = 0; s <= kGamutLast; ++s) {
    for (int t = 0; t <= kGamutLast; ++t) {
      // The segment is constrained first, because the polar values below are derived from its J, a
      // and b and would otherwise describe the old position.
      ConstrainSegment(s, t, grid);
      TGamutSegment& seg = grid.at(s, t);
      const TSphere sp = JabToSphere(seg.J, seg.a, seg.b);
      seg.hue = float(sp.hue);
      seg.elevation = float(sp.elevation);
      seg.radius = float(sp.radius);
    }
  }
  P2->Repaint();
}

void Tfmakegma::MakeGamutClick(TComponent*) {
  // "Make Gamut" and "Create GBD" are kept in the window and do nothing.
}

void Tfmakegma::EditCurrentClick(TComponent*) {
  if (profilePath_.empty()) return;
  // VISUAL is tried before EDITOR, and a variable that is unset or empty is passed over. With
  // neither set, the system's own handler opens the profile.
  for (const char* var : {"VISUAL", "EDITOR"}) {
    const char* editor = std::getenv(var);
    if (editor && *editor) {
      StartProgram(editor, {profilePath_});
      return;
    }
  }
  ShellOpen(profilePath_);
}

void Tfmakegma::SetBPcrtClick(TComponent*) {
  GamutBoundary& gb = units_.Transform.Boundary();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(gb.SourceBlackJ()));
  std::string text = buf;
  if (!InputQuery("BLACKPOINT CRT", "ENTER BLACKPOINT RGB", text)) return;
  const std::optional<double> v = ParseNumber(text);
  if (!v) return;
  // SourceBlackJ() returns a reference, so this assignment changes the boundary itself. The
  // mapping is then prepared again with the new black.
  gb.SourceBlackJ() = float(*v);
  units_.Transform.PrepareMapping();
  P2->Repaint();
}

void Tfmakegma::ClearBlackLocusClick(TComponent*) {
  GamutTransform& tr = units_.Transform;
  tr.PrinterBlack = {0, 0, 0};
  // The conversions hold their own copy of the printer's white and black points, so they are told
  // of the cleared black too, with the white unchanged.
  units_.Conversions.SetPrinterPoints({tr.PrinterWhite.X, tr.PrinterWhite.Y, tr.PrinterWhite.Z},
                                      {0, 0, 0});
  RefreshPreview();
}

void Tfmakegma::SetViewClick(TComponent*) {
  units_.Conversions.ApplyViewingSetup();
  RepaintAll();
}

// Maps a 64 × 64 × 64 grid of monitor colours and writes three bytes for each, 786432 in total.
// Blue varies fastest and red slowest, and a reader of the file depends on that order.
std::string Tfmakegma::CreateRgb64() {
  std::vector<TVector3> colours;
  colours.reserve(64 * 64 * 64);
  for (int r = 0; r < 64; ++r)
    for (int g = 0; g < 64; ++g)
      for (int b = 0; b < 64; ++b)
        colours.push_back(units_.Conversions.MonitorRgbToJab(
            {double(r * 255 / 63), double(g * 255 / 63), double(b * 255 / 63)}));
  units_.Transform.MapColours(colours);
  std::string bytes;
  bytes.reserve(colours.size() * 3);
  for (const TVector3& jab : colours) {
    const TVector3 rgb = units_.Conversions.JabToMonitorRgb(jab);
    for (double v : rgb) bytes += char(Byte(v));
  }
  // The original wrote to a drive root; here the temporary folder holds the file.
  const std::string path = IncludeTrailingPathDelimiter(TempDir()) + kRgb64FileName;
  // The bytes are complete before the file is written, so an error during the mapping leaves no
  // partial file.
  WriteFileAtomic(path, bytes);
  return path;
}

void Tfmakegma::CreateRgb64Click(TComponent*) {
  TBusyCursor busy;
  const std::string path = CreateRgb64();
  ShowMessage("Written: " + path);
}

// ---------------------------------------------------------------- picture and preview

void Tfmakegma::PickColour(TColor colour) {
  picked_ = colour;
  lutColour_ = colour;
  const TVector3 jab = units_.Conversions.MonitorRgbToJab(
      {double(RedOf(colour)), double(GreenOf(colour)), double(BlueOf(colour))});
  // std::atan2 gives −180°..180°, and SetHueQuietly wraps the negative half, so −30° selects hue
  // 330.
  const double hue = std::atan2(jab[2], jab[1]) / kDeg;
  SetHueQuietly(Round(hue));
  P1->Repaint();
  P2->Repaint();
  // Mapping changes its arguments in place; the copy lets the first swatch show the picked colour
  // and the second its mapped form.
  TVector3 mapped = jab;
  units_.Transform.MapColour(mapped[0], mapped[1], mapped[2]);
  Shape1->SetBrushColor(colour);
  Shape2->SetBrushColor(JabToColour(mapped));
  shapelut->SetBrushColor(colour);
  if (chkLUT->Checked()) DSHOWLUT(nullptr);
}

void Tfmakegma::pMouseDown(TComponent*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbLeft) {
    const TColor c = Image1->Picture().Pixel(X, Y);
    // 0xFFFFFFFF is taken to mean that there is no pixel at this position, and nothing is picked.
    if (c != 0xFFFFFFFF) PickColour(c);
    return;
  }
  if (Button != mbRight) return;
  std::optional<TBitmap> pasted = Clipboard().GetBitmap();
  if (!pasted) return;
  SetPicture(*pasted);
  // The quick preview works from a reduced picture, which has to be rebuilt for the pasted one,
  // here with 2000 colours.
  if (units_.Preview) units_.Preview->ReducePreview(Image1->Picture(), 2000);
}

void Tfmakegma::PreviewOptionClick(TComponent*) {
  RefreshPreview();
}

void Tfmakegma::pPaint(TComponent*) {
  // The overlay lets the picture show through until a preview is drawn on it.
  TCanvas& c = p->Canvas();
  c.Brush = {clWhite, bsSolid};
  c.FillRect(Rect(0, 0, p->Width(), p->Height()));
}

void Tfmakegma::RefreshPreview() {
  if (chkDrawPreview->Checked() && !updating_)
    RenderPreview();
  else
    p->Invalidate();
}

bool Tfmakegma::RenderPreview() {
  const TBitmap& picture = Image1->Picture();
  // With no picture there is nothing to interrupt, so this counts as finished.
  if (picture.Empty()) return true;
  const int width = std::min(p->Width(), picture.Width());
  const int height = std::min(p->Height(), picture.Height());
  // The reduced preview is shown first as a fast approximation, and the exact rendering below then
  // replaces it row by row.
  if (chkQuickMap->Checked() && units_.Preview) {
    units_.Transform.ActivateGma();
    if (std::optional<TBitmap> quick = units_.Preview->RenderMappedPreview(width, height)) {
      p->Canvas().Draw(0, 0, *quick);
      p->SurfaceChanged();
    }
  }
  const bool gm = chkGM->Checked(), mon = chkMon->Checked();
  // Pictures repeat colours: each distinct colour is mapped once per render, and the new
  // colours of a step are mapped in one run (MapColours maps each as MapColour does).
  std::unordered_map<TColor, TColor> done;
  done.reserve(std::size_t(width) * std::size_t(height) / 2 + 16);
  std::vector<TColor> fresh;
  std::vector<TVector3> jabs;
  int y = 0;
  // The callback handles up to three rows per call and returns whether rows remain. y lives
  // outside it and carries the progress from one call to the next.
  const bool finished = p->RenderStepped([&](TCanvas& c) {
    const int last = std::min(y + 3, height);
    fresh.clear();
    jabs.clear();
    for (int row = y; row < last; ++row) {
      const uint8_t* in = picture.ScanLine(row);
      for (int x = 0; x < width; ++x, in += picture.BytesPerPixel()) {
        const TColor source = ColorFromRGB(in[2], in[1], in[0]);
        // emplace reports true only for a colour not met before. The clNone entry is a placeholder
        // that the loop over fresh fills before the pixels of these rows are written.
        if (done.emplace(source, clNone).second) {
          fresh.push_back(source);
          jabs.push_back(units_.Conversions.MonitorRgbToJab(
              {double(RedOf(source)), double(GreenOf(source)), double(BlueOf(source))}));
        }
      }
    }
    // Maps in place, so jabs[i] still belongs to fresh[i] afterwards.
    if (gm) units_.Transform.MapColours(jabs);
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      const TVector3 rgb = mon ? units_.Conversions.PrinterSimulation(jabs[i])
                               : units_.Conversions.JabToMonitorRgb(jabs[i]);
      TColor shown = ColorFromRGB(Byte(rgb[0]), Byte(rgb[1]), Byte(rgb[2]));
      // White is the overlay's see-through colour; the nearest other white stays visible.
      if (shown == clWhite) shown = ColorFromRGB(254, 255, 255);
      done[fresh[i]] = shown;
    }
    for (; y < last; ++y) {
      c.Pen = {clBlack, 1, psSolid, pmCopy};
      c.MoveTo(0, y);
      c.LineTo(width, y);
      // The pixels in the bitmap's own order, B, G, R.
      const uint8_t* in = picture.ScanLine(y);
      uint8_t* out = c.Bitmap().ScanLine(y);
      const int inStep = picture.BytesPerPixel(), outStep = c.Bitmap().BytesPerPixel();
      for (int x = 0; x < width; ++x, in += inStep, out += outStep) {
        // The lookup cannot fail: the first loop of this step entered each colour of these rows in
        // the map.
        const TColor shown = done.find(ColorFromRGB(in[2], in[1], in[0]))->second;
        out[0] = BlueOf(shown);
        out[1] = GreenOf(shown);
        out[2] = RedOf(shown);
      }
    }
    return y < height;
  });
  if (!finished) Beep();
  return finished;
}

void Tfmakegma::btnSetPreviewClick(TComponent*) {
  std::string colours = "2000", dither = "0";
  if (!InputQuery("Set Preview", "Colors=", colours)) return;
  if (!InputQuery("Set Preview", "Dither Level=", dither)) return;
  // Both texts must be whole numbers; a bad entry, a negative colour count or an empty picture
  // leaves the existing preview as it is.
  const std::optional<int> n = ParseWhole(colours), d = ParseWhole(dither);
  if (!n || !d || *n < 0 || !units_.Preview || Image1->Picture().Empty()) return;
  units_.Preview->ReducePreview(Image1->Picture(), *n, *d);
  p->Invalidate();
}

void Tfmakegma::btnGetPreviewClick(TComponent*) {
  if (!units_.Preview) return;
  // The record's current values are activated first, so the quick preview shows the latest edits.
  units_.Transform.ActivateGma();
  if (std::optional<TBitmap> quick = units_.Preview->RenderMappedPreview(p->Width(), p->Height())) {
    p->Canvas().Draw(0, 0, *quick);
    p->SurfaceChanged();
  }
}

// ---------------------------------------------------------------- INSPECT

void Tfmakegma::shapelutClick(TComponent*) {
  TColorDialog dialog;
  dialog.Color = lutColour_;
  // The dialog starts from the last picked colour, and cancelling it changes nothing.
  if (dialog.Execute()) PickColour(dialog.Color);
}

// An ink amount is used directly as the bar's width in pixels; position and height stay as
// designed.
void Tfmakegma::UpdateInkBars(const std::array<int, 6>& inks) {
  for (std::size_t i = 0; i < inkBars_.size(); ++i)
    inkBars_[i]->SetBounds(inkBars_[i]->Left(), inkBars_[i]->Top(), inks[i], inkBars_[i]->Height());
}

void Tfmakegma::DSHOWLUT(TComponent*) {
  Memo1->Clear();
  const TInspectResult r =
      InspectColour(RedOf(lutColour_), GreenOf(lutColour_), BlueOf(lutColour_), units_.Conversions,
                    units_.Transform, units_.Table, units_.Curves);
  Memo1->SetLines(InspectListing(r));
  UpdateInkBars(r.Limited);
  // Copying goes through the memo's selection, so an inspection replaces what was on the
  // clipboard. The selection is cleared afterwards to leave the listing unmarked.
  Memo1->SelectAll();
  Memo1->CopyToClipboard();
  Memo1->SetSelection(0, 0);
  // From now on GmaEditorState includes the listing in its output.
  inspectRan_ = true;
}

void Tfmakegma::btnLoadClick(TComponent*) {
  if (profilePath_.empty()) return;
  units_.Table.Load(ProfileTableFileName(profilePath_));
}

void Tfmakegma::chkLUTClick(TComponent*) {
  // Ticking the box loads the profile's table at once; PickColour then runs the inspection for
  // each colour picked while it stays ticked.
  if (chkLUT->Checked()) btnLoadClick(nullptr);
}

// ---------------------------------------------------------------- command-line steps

int FindAnchor(const TGmaRecord& record, const std::string& name) {
  // Text that parses as a whole number is taken as an index and not tried as a name, so "12" gives
  // −1 just as an unknown name does.
  if (const std::optional<int> k = ParseWhole(name))
    return *k >= 0 && *k < kGmaAnchorCount ? *k : -1;
  for (int k = 0; k < kGmaAnchorCount; ++k)
    if (SpokenCaption(record.Anchors[k].name.str()) == SpokenCaption(name)) return k;
  return -1;
}

// Replays a drag through the mouse handlers, so it behaves as a user's would. The first move is
// needed to make the anchor hot before the press. The value passes through whole pixels: 0.5 gives
// y = 38 and is stored as 37 / 75, about 0.493.
void DragAnchor(Tfmakegma& editor, int anchor, double value, bool ctrl) {
  const TPoint a = editor.AnchorPoint(anchor);
  const int y = Round(kCurveZero - kCurveZero * value);
  editor.P1->MouseMove(0, a.X, a.Y);
  editor.P1->MouseDown(mbLeft, ssLeft, a.X, a.Y);
  editor.P1->MouseMove(TShiftState(ssLeft | (ctrl ? ssCtrl : 0)), a.X, y);
  editor.P1->MouseUp(mbLeft, TShiftState(ctrl ? ssCtrl : 0), a.X, y);
}

void AddGmaEditorVerbs(TWindowScript& script) {
  script.AddVerb("drag", [](TForm& form, const std::string& value) {
    // The cast to a reference throws std::bad_cast if the script runs on another kind of window.
    auto& editor = dynamic_cast<Tfmakegma&>(form);
    std::string v = value;
    bool ctrl = false;
    // Looks at the text after the last comma only, so "3=0.5,ctrl" drags anchor 3 with Ctrl held,
    // while another ending stays part of the value and fails as a number.
    if (const auto comma = v.rfind(',');
        comma != std::string::npos && SpokenCaption(v.substr(comma + 1)) == "ctrl") {
      ctrl = true;
      v.erase(comma);
    }
    const auto eq = v.find('=');
    std::string anchorNames;
    for (const THueAnchor& a : editor.Record().Anchors)
      anchorNames += (anchorNames.empty() ? "" : ", ") + a.name.str();
    if (eq == std::string::npos) throw ZWindowStepError("--drag wants ANCHOR=VALUE, not " + value);
    const int anchor = FindAnchor(editor.Record(), v.substr(0, eq));
    if (anchor < 0)
      throw ZWindowStepError("--drag: no anchor '" + v.substr(0, eq) +
                             "'; the anchors are 0..11 or " + anchorNames);
    const std::optional<double> to = ParseNumber(v.substr(eq + 1));
    if (!to) throw ZWindowStepError("--drag wants a number after '=', not " + v.substr(eq + 1));
    DragAnchor(editor, anchor, *to, ctrl);
  });
  script.AddVerb("pick", [](TForm& form, const std::string& value) {
    auto& editor = dynamic_cast<Tfmakegma&>(form);
    int rgb[3];
    const char* p = value.c_str();
    for (int i = 0; i < 3; ++i) {
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      // Rejects a missing number, one outside 0..255 and a wrong separator: a comma must follow
      // the first two numbers and the end of the text the third.
      if (end == p || v < 0 || v > 255 || (i < 2 && *end != ',') || (i == 2 && *end != '\0'))
        throw ZWindowStepError("--pick wants R,G,B, each 0..255, not " + value);
      rgb[i] = int(v);
      p = end + 1;
    }
    editor.PickColour(ColorFromRGB(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])));
  });
}

// Uses the same record writer on an ini held in memory, so a caller gets the section's text
// without touching the profile.
std::string GmaRecordIniText(const Tfmakegma& editor) {
  TBigIniFile ini = TBigIniFile::FromText("");
  WriteGmaRecord(editor.units().Transform.CurrentGma, editor.Section(), ini);
  return ini.Text();
}

std::vector<std::pair<std::string, std::string>> GmaEditorState(Tfmakegma& editor) {
  std::vector<std::pair<std::string, std::string>> state = {
      {"hue", std::to_string(editor.SelectedHue())},
      {"parameter", std::to_string(editor.SelectedParam())},
      {"anchor", std::to_string(editor.SelectedAnchor())},
      {"section", JsonText(editor.Section())},
      {"record", JsonText(GmaRecordIniText(editor))},
      {"clipboard", JsonText(Clipboard().AsText())},
  };
  // The listing is reported only after an inspection has run, which lets a reader tell an empty
  // listing from none.
  if (editor.InspectRan()) {
    std::string lines = "[";
    for (const std::string& line : editor.Memo1->Lines())
      lines += (lines.size() > 1 ? ", " : "") + JsonText(line);
    state.emplace_back("inspect", lines + "]");
  }
  return state;
}

// ---------------------------------------------------------------- the soft proof's entry

bool EditGmaRecord(TGmaRecord& record, TGmaEditorUnits units, const std::string& profilePath,
                   const TBitmap* picture, const std::function<TModalResult(TForm&)>& show) {
  const TGmaRecord before = record;
  GamutTransform& tr = units.Transform;
  // The window edits the shared transform's record, so the caller's record has to be placed there
  // before the editor is built and loads its controls.
  tr.CurrentGma = record;
  {
    // The inner block destroys the editor, which holds references to the shared units, before the
    // transform is worked on further.
    Tfmakegma editor(units);
    editor.SetProfilePath(profilePath);
    if (picture) editor.SetPicture(*picture);
    // A caller can supply its own way to run the window, such as scripted steps; otherwise it is
    // shown as a modal dialog.
    if (show)
      show(editor);
    else
      editor.ShowModal();
  }
  if (!profilePath.empty()) tr.LoadProfileGamut(profilePath);
  tr.ActivateGma();
  record = tr.CurrentGma;
  return std::memcmp(&before, &record, sizeof record) != 0;
}

}  // namespace zezivo
