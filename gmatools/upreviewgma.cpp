// The soft-proof window: the record's controls, the preview and colour picking, the pages,
// the variants and the files.
#include "gmatools/upreviewgma.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

#include "color/color_conversions.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "gmatools/ucolorgraph.h"
#include "gmatools/uwindowholder.h"
#include "platform/fs/fs.h"
#include "platform/ini/bigini.h"

namespace zezivo {

namespace {

constexpr double kPi = std::numbers::pi;
// The colour picked before the user has clicked anything; the constructor puts it in shapergb,
// from where ApplyRecord picks it again.
constexpr TColor kDesignPickedColour = ColorFromRGB(200, 40, 40);
// Patches per side of the mosaic, so 15 means 225 colours, which the mapped mosaic maps again at
// each paint.
constexpr int kPatchesMin = 2, kPatchesMax = 15, kPatchesDefault = 4;
constexpr int kNudgeMin = 1, kNudgeMax = 10, kNudgeDefault = 4;
constexpr int kSliderMin = 0, kSliderMax = 100;
// Slider positions are hundredths of the hue parameters, so -100 to 100 stands for -1 to +1.
constexpr int kHueSliderRange = 100;
constexpr int kHueStep = 5;
// The slider position that a record with Gamma 0 shows.
constexpr int kGammaZeroPosition = 50;
// The Gamut Preview's chroma range on each side of the neutral axis.
constexpr double kCutChromaRange = 150.0;

constexpr const char* kIntentNames[] = {"Default", "Accurate", "Saturation",
                                        "Photo",   "Pleasant", "Logo"};

// The result is cut to 255 characters; snprintf ends the text within the buffer even when the
// arguments are longer.
std::string Printf(const char* format, auto... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

uint8_t Channel(double v) {
  // Clamping comes before the cast, since converted colours can lie outside the monitor's range:
  // -3.2 becomes 0 and 260 becomes 255 instead of an undefined conversion.
  return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
}

TColor RgbColour(const TVector3& rgb) {
  return ColorFromRGB(Channel(rgb[0]), Channel(rgb[1]), Channel(rgb[2]));
}

// The components stay on the 0 to 255 scale; they are not normalised to 1.
TVector3 ColourRgb(TColor c) {
  return {double(RedOf(c)), double(GreenOf(c)), double(BlueOf(c))};
}

int SliderPos(double value) {
  // Rounded, not truncated: 0.29 * 100 is slightly below 29 in floating point and would otherwise
  // land on position 28.
  return static_cast<int>(std::nearbyint(value * 100.0));
}

bool SameFileName(const std::string& a, const std::string& b) {
  // Upper and lower case count as equal, so a profile whose file name differs in case alone is
  // still taken as the same one.
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Names the sections inside a profile. Number 0 is the one btnMakeDefaultClick overwrites; the
// files this window saves use "GMW_" sections instead.
std::string GmaSectionName(int n) {
  return "GMA_" + std::to_string(n);
}

constexpr char kWindowsSection[] = "GMA WINDOWS";
constexpr char kGmwFilter[] = "Gamut Mapping Windows (*.gmw)|*.gmw";
constexpr char kGmaFilter[] = "GMA Settings (*.gma)|*.gma";

}  // namespace

// ---------------------------------------------------------------- plain helpers

std::string IntentName(int intent) {
  // The bounds are those of kIntentNames. An intent outside them, as a damaged record may hold,
  // gives an empty name and not a read past the table.
  if (intent < 0 || intent > 5) return {};
  return kIntentNames[intent];
}

std::string IntentStatusText(int intent) {
  return Printf("Intent: %d %s", intent, IntentName(intent).c_str());
}

std::string PickedColourStatusText(int r, int g, int b, double hueDegrees,
                                   const std::string& anchorName, const TVector3& lab) {
  return Printf("RGB %d,%d,%d  Hue: %.2f\u00A8 (%s)  L*a*b* %.1f,%.1f,%.1f", r, g, b, hueDegrees,
                anchorName.c_str(), lab[0], lab[1], lab[2]);
}

std::string GammaLabel(int position) {
  // Position 0 stores Gamma 0, which SlidersFromRecord shows at position 50. Both positions
  // therefore have to read 100 %, and the formula gives that for 50: 1.5 * 50 + 25 = 100. The far
  // end, 100, reads 175 %.
  if (position == 0) return "100 %";
  return std::to_string(static_cast<int>(1.5 * position + 25)) + " %";
}

std::string VariantDescription(const std::string& desc, int number) {
  // An earlier number is cut off first so that numbers do not pile up: "Photo [2]" with number 3
  // becomes "Photo [3]". Without " [" in the text, find returns npos and substr keeps the whole
  // description.
  std::string base = desc.substr(0, desc.find(" ["));
  std::string out = base + " [" + std::to_string(number) + "]";
  // The limit applies to the finished text, so with a long description it is the number at the end
  // that gets cut.
  if (out.size() > kVariantDescLength) out.resize(kVariantDescLength);
  return out;
}

double HueOf(double a, double b) {
  // atan2 answers from -pi to pi; negative angles are moved up one turn. For a = 0, b = -1 the
  // result is 3/2 pi, not -pi/2.
  double h = std::atan2(b, a);
  if (h < 0) h += 2 * kPi;
  return h;
}

int NearestAnchor(const TGmaRecord& record, double hue) {
  int best = 0;
  double bestDiff = std::fabs(hue - record.Anchors[0].hue);
  for (int i = 1; i < kGmaAnchorCount; ++i) {
    const double d = std::fabs(hue - record.Anchors[i].hue);
    // A strict comparison, so of two anchors equally far away the one with the lower index stays.
    if (d < bestDiff) {
      bestDiff = d;
      best = i;
    }
  }
  return best;
}

std::vector<TVector3> MosaicColours(const GamutBoundary& boundary, double hue, int n) {
  std::vector<TVector3> out;
  const int count = n * n;
  out.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // The elevations run from just above -pi/2 to just below pi/2. The half step puts each sample
    // in the middle of its band and keeps it off the two poles: with n = 2 the four elevations are
    // -67.5, -22.5, 22.5 and 67.5 degrees.
    const double elevation = (k + 0.5) * kPi / count - kPi / 2;
    // Takes the point on the source gamut's surface in this direction, so the colours are the
    // outermost ones of the hue and not samples from the inside.
    const double r = boundary.BoundaryRadiusAt(boundary.SourceGamut(), hue, elevation, 300, 0);
    const TJab jab = SphereToJab(hue, elevation, r);
    out.push_back({jab.J, jab.a, jab.b});
  }
  return out;
}

// ---------------------------------------------------------------- the window

TFPREVIEWGMA::TFPREVIEWGMA(TSoftProofContext context, TComponent* owner)
    : TForm(owner), context_(std::move(context)) {
  SetName("FPREVIEWGMA");
  SetCaption(kSoftProofCaption);
  SetBounds(0, 0, kProofCollapsedWidth, 430);
  SetPosition(poScreenCenter);
  SetBorderStyle(bsSingle);
  OnShow = Handler(this, &TFPREVIEWGMA::FormShow);
  OnClose = Handler(this, &TFPREVIEWGMA::FormClose);
  Shape2->SetBrushColor(clGray);
  PageControl1->SetVisible(false);

  COMBOGMA->SetStyle(csDropDownList);
  COMBOGMA->SetOwnerDraw(true);
  COMBOGMA->SetItemHeight(18);
  COMBOGMA->OnDrawItem = Handler(this, &TFPREVIEWGMA::COMBOGMADrawItem);
  comboImages_ = AddComponent<TImageList>("GmaImages");
  // One small mark per intent: the icons of the combo box.
  for (int intent = 0; intent < 6; ++intent) {
    TBitmap icon(14, 14);
    TCanvas& c = icon.Canvas();
    c.Brush.Color = clWhite;
    c.FillRect(Rect(0, 0, 14, 14));
    static constexpr TColor kMarks[] = {clGray, ColorFromRGB(0, 128, 0),   clRed,
                                        clBlue, ColorFromRGB(200, 120, 0), clPurple};
    c.Brush.Color = kMarks[intent];
    c.Pen.Color = clBlack;
    c.Ellipse(2, 2, 12, 12);
    // The position in the image list equals the intent number. FillCombo and LoadRecord use
    // RenderingIntent directly as the image index, so the marks must stay in the order of
    // kIntentNames.
    comboImages_->Add(icon);
  }
  COMBOGMA->SetImages(comboImages_);

  for (TTrackBar* bar : {tbHue, tbDarkness}) {
    bar->SetRange(-kHueSliderRange, kHueSliderRange);
    bar->SetFrequency(25);
    // Rendering waits for the release of the slider; while it moves, HueSliderChange just stores
    // the value and updates the labels.
    bar->OnRelease = Handler(this, &TFPREVIEWGMA::HueSliderRelease);
  }
  spinPatches->SetRange(kPatchesMin, kPatchesMax);
  spinPatches->SetValue(kPatchesDefault);
  tbNudge->SetRange(kNudgeMin, kNudgeMax);
  tbNudge->SetPosition(kNudgeDefault);
  tbNudgeChange(tbNudge);
  // The brush of shapergb is more than decoration: it holds the picked colour, and ApplyRecord
  // reads it back to repeat the pick under a changed record.
  shapergb->SetBrushColor(kDesignPickedColour);

  // loaded_ is the untouched copy that the "Reset to Default" buttons return to. LoadSection and
  // LoadRecord replace it; the sliders never do.
  loaded_ = Current();
  FillCombo();
  SlidersFromRecord();
  RefreshHooks();
  RefreshStatus();
}

TFPREVIEWGMA::~TFPREVIEWGMA() {
  // Runs in the destructor's body, while the members of this class still exist; they are destroyed
  // after it.
  DestroyComponents();
}

// The row doubles as the Tag of the bar and of the reset button. SliderField turns it into a
// record field and ResetDefaultClick into an array index, so the order 0 Clipping, 1 Contrast, 2
// Saturation, 3 Brightness, 4 Gamma must be the same in these places.
TFPREVIEWGMA::TImageSlider TFPREVIEWGMA::ImageSlider(const char* caption, int row) {
  // One row per slider: its caption on the left (which names it), the bar, the value; the
  // reset below the value.
  const int top = 8 + row * 44;
  const std::string name = caption;
  TImageSlider s;
  s.Caption = Add<TLabel>(TabImage, "label" + name, 8, top + 4, 66, 14, {.Caption = caption});
  s.Bar = Add<TTrackBar>(TabImage, "tb" + name, 76, top, 170, 22,
                         {.Tag = row, .OnChange = Handler(this, &TFPREVIEWGMA::ImageSliderChange)});
  s.Value = Add<TLabel>(TabImage, "label" + name + "Value", 250, top + 4, 50, 14);
  s.Reset = Add<TButton>(TabImage, "btnReset" + name, 196, top + 22, 104, 20,
                         {.Caption = "Reset to Default",
                          .Tag = row,
                          .OnClick = Handler(this, &TFPREVIEWGMA::ResetDefaultClick)});
  s.Bar->SetRange(kSliderMin, kSliderMax);
  s.Bar->SetFrequency(10);
  s.Bar->OnRelease = Handler(this, &TFPREVIEWGMA::ImageSliderRelease);
  return s;
}

std::array<TButton*, 8> TFPREVIEWGMA::MakeNudgeButtons() {
  // Rows: Contrast, Saturation, Brightness, Gamma (key); tag = slider row × 2 + (1 for More).
  static constexpr const char* kRows[] = {"Contrast", "Saturation", "Brightness", "Gamma (key)"};
  // Rows start at 1 because Clipping, row 0, has no nudge buttons. The tag packs row and
  // direction: More for Gamma is 4 * 2 + 1 = 9, which NudgeClick splits again into 9 / 2 = 4 and 9
  // % 2 = 1.
  static constexpr int kSliderRows[] = {1, 2, 3, 4};
  std::array<TButton*, 8> out{};
  for (int i = 0; i < 4; ++i) {
    // Two groups per line and two lines: i = 3 gives left 152 and top 50.
    const int left = 6 + (i % 2) * 146, top = 18 + (i / 2) * 32;
    // Only the first word goes into component names, since "Gamma (key)" holds a space and
    // brackets; its buttons become btnLessGamma and btnMoreGamma.
    const std::string key = std::string(kRows[i]).substr(0, std::string(kRows[i]).find(' '));
    Add<TLabel>(GroupQuick, "labelQuick" + key, left, top + 4, 68, 14, {.Caption = kRows[i]});
    for (int more = 0; more < 2; ++more) {
      out[static_cast<std::size_t>(i * 2 + more)] = Add<TButton>(
          GroupQuick, (more ? "btnMore" : "btnLess") + key, left + 70 + more * 38, top, 38, 22,
          {.Caption = more ? "More" : "Less",
           .Tag = kSliderRows[i] * 2 + more,
           .OnClick = Handler(this, &TFPREVIEWGMA::NudgeClick)});
    }
  }
  return out;
}

// A reference to the transform's live record, not a copy. What it returns changes with the next
// slider move or load, so code that needs the old state has to copy it first.
const TGmaRecord& TFPREVIEWGMA::Current() const {
  return context_.Transform.CurrentGma;
}

// A button is usable only while its callback is set, and otherwise its hint says why. The table
// points to the callbacks themselves, so each call sees their present state.
void TFPREVIEWGMA::RefreshHooks() {
  const std::pair<TButton*, const std::function<void()>*> hooks[] = {
      {btnAdvanced, &OnAdvanced}, {btnSamples, &OnSamples}, {btnUcr, &OnUcrGcr}};
  for (auto [button, hook] : hooks) {
    button->SetEnabled(static_cast<bool>(*hook));
    button->SetHint(*hook ? "" : kNotAvailableHint);
  }
  if (holder_) holder_->UpdateCommands();
}

std::string TFPREVIEWGMA::ProfileFileName() const {
  return ExtractFileName(context_.ProfilePath);
}

// ---------------------------------------------------------------- the profile's sections

void TFPREVIEWGMA::FillCombo() {
  // Entry 0 belongs to no section of the profile, and COMBOGMAChange ignores it. The images list
  // runs parallel to items, with -1 for no icon, so both must grow together.
  std::vector<std::string> items = {"Select Print Mode..."};
  std::vector<int> images = {-1};
  if (!context_.ProfilePath.empty() && FileExists(context_.ProfilePath)) {
    const TBigIniFile ini(context_.ProfilePath);
    for (int n = 0; n < kProfileGmaSections; ++n) {
      const std::string section = GmaSectionName(n);
      // A missing number is skipped and does not end the search, because the sections of a profile
      // may have gaps.
      if (!ini.SectionExists(section)) continue;
      TGmaRecord record = DefaultGmaRecord();
      try {
        ReadGmaRecord(record, section, ini);
      } catch (const ZError&) {
        // A section with a broken number still lists its description.
      }
      const std::string desc = record.Desc.str();
      // An entry is later found again by its description, so a section without one could not be
      // loaded from the list.
      if (desc.empty()) continue;
      items.push_back(desc);
      const int intent = record.RenderingIntent;
      images.push_back(intent >= 0 && intent < comboImages_->Count() ? intent : -1);
    }
  }
  COMBOGMA->SetItems(items);
  // Icons are assigned by item index and therefore after the items are in place.
  for (std::size_t i = 0; i < images.size(); ++i)
    COMBOGMA->SetItemImageIndex(static_cast<int>(i), images[i]);
  COMBOGMA->SetItemIndex(0);
  // The quick buttons depend on the same sections, so they are brought up to date whenever the
  // list is rebuilt.
  UpdateQuickButtons();
}

// Finds the section by reading the profile again, so no section numbers have to be kept beside the
// combo box. The first match wins: of two sections with the same description, the one with the
// lower number is loaded. An empty result means no profile or no match.
std::string TFPREVIEWGMA::SectionWithDesc(const std::string& desc) const {
  if (context_.ProfilePath.empty() || !FileExists(context_.ProfilePath)) return {};
  const TBigIniFile ini(context_.ProfilePath);
  for (int n = 0; n < kProfileGmaSections; ++n) {
    const std::string section = GmaSectionName(n);
    if (!ini.SectionExists(section)) continue;
    TGmaRecord record = DefaultGmaRecord();
    try {
      ReadGmaRecord(record, section, ini);
    } catch (const ZError&) {
    }
    // The text is compared after passing through the record, as FillCombo did, so both sides have
    // the same stored form.
    if (record.Desc.str() == desc) return section;
  }
  return {};
}

std::string TFPREVIEWGMA::SectionWithIntent(int intent) const {
  if (context_.ProfilePath.empty() || !FileExists(context_.ProfilePath)) return {};
  const TBigIniFile ini(context_.ProfilePath);
  for (int n = 0; n < kProfileGmaSections; ++n) {
    const std::string section = GmaSectionName(n);
    // Reads the one key instead of the whole record. A section without the key yields -1, which
    // matches none of the six intents.
    if (ini.SectionExists(section) && ini.ReadInteger(section, "RI#", -1) == intent) return section;
  }
  return {};
}

void TFPREVIEWGMA::UpdateQuickButtons() {
  // The Tag of each quick button is the intent it loads; without a section for that intent the
  // button would do nothing.
  for (TSpeedButton* b : {sbAccurate, sbSaturation, sbPhoto})
    b->SetEnabled(!SectionWithIntent(b->Tag()).empty());
}

void TFPREVIEWGMA::COMBOGMAChange(TComponent*) {
  const int i = COMBOGMA->ItemIndex();
  // Covers both the top entry and -1 for no selection.
  if (i <= 0) return;
  const std::string section = SectionWithDesc(COMBOGMA->Items()[static_cast<std::size_t>(i)]);
  if (!section.empty()) LoadSection(section);
}

void TFPREVIEWGMA::COMBOGMADrawItem(TComponent*, int Index, TCanvas& Canvas, TRect Rect,
                                    TOwnerDrawState State) {
  Canvas.Brush.Color = (State & odSelected) ? ColorFromRGB(0, 0, 128) : clWhite;
  Canvas.FillRect(Rect);
  int x = Rect.Left + 2;
  // An entry without an icon gives a null image and is drawn as text alone; x moves on by 18 in
  // either case so that the descriptions stay aligned.
  if (const TBitmap* icon = comboImages_->Image(COMBOGMA->ItemImageIndex(Index))) {
    Canvas.Draw(x, Rect.Top + (Rect.Bottom - Rect.Top - icon->Height()) / 2, *icon);
  }
  x += 18;
  Canvas.Font.Color = (State & odSelected) ? clWhite : clBlack;
  // Text is written without a background of its own, so the selection bar behind it stays whole.
  // The solid brush is put back afterwards for whatever is painted next on this canvas.
  Canvas.Brush.Style = bsClear;
  Canvas.TextOut(x, Rect.Top + 2, COMBOGMA->Items()[static_cast<std::size_t>(Index)]);
  Canvas.Brush.Style = bsSolid;
}

void TFPREVIEWGMA::QuickClick(TComponent* Sender) {
  const auto* b = static_cast<TSpeedButton*>(Sender);
  std::string section = SectionWithIntent(b->Tag());
  // Tag 0 is the default intent. If no section carries it, section 0 is used, the place where the
  // profile's default is written.
  if (section.empty() && b->Tag() == 0) section = GmaSectionName(0);
  if (!section.empty()) LoadSection(section);
}

void TFPREVIEWGMA::LoadSection(const std::string& section) {
  GamutTransform& t = context_.Transform;
  // Reads straight into the live record, then copies it as the new reset point. The sliders follow
  // before ApplyRecord, which renders with the record and picks the colour again.
  t.ReadGmaSection(t.CurrentGma, section, context_.ProfilePath);
  loaded_ = t.CurrentGma;
  // The selector shows the record chosen (by a quick button too).
  const int item = COMBOGMA->IndexOf(Current().Desc.str());
  // Entry 0 is left out because LoadRecord may have put another record's description there, and an
  // unknown description must not move the selection.
  if (item > 0) COMBOGMA->SetItemIndex(item);
  labelgmadesc->SetCaption(Current().Desc.str());
  btnAdd->SetEnabled(true);
  SlidersFromRecord();
  ApplyRecord();
}

// Takes over a record that does not come from a section of the profile. As no entry of the list
// stands for it, its description replaces entry 0, which COMBOGMAChange never loads from.
void TFPREVIEWGMA::LoadRecord(const TGmaRecord& record, bool fromVariant) {
  context_.Transform.CurrentGma = record;
  loaded_ = record;
  std::vector<std::string> items = COMBOGMA->Items();
  if (!items.empty() && !record.Desc.str().empty()) {
    std::vector<int> images;
    // The icons are collected before SetItems and assigned again after it, so that replacing the
    // texts does not lose them.
    for (int i = 0; i < COMBOGMA->Count(); ++i) images.push_back(COMBOGMA->ItemImageIndex(i));
    items[0] = record.Desc.str();
    COMBOGMA->SetItems(items);
    for (std::size_t i = 0; i < images.size(); ++i)
      COMBOGMA->SetItemImageIndex(static_cast<int>(i), images[i]);
    COMBOGMA->SetItemImageIndex(
        0, record.RenderingIntent >= 0 && record.RenderingIntent < comboImages_->Count()
               ? record.RenderingIntent
               : -1);
  }
  COMBOGMA->SetItemIndex(0);
  labelgmadesc->SetCaption(record.Desc.str());
  // A record taken from a variant is already in the window list, so adding it again makes no sense
  // until a slider or nudge button changes it; those handlers enable the button.
  btnAdd->SetEnabled(!fromVariant);
  SlidersFromRecord();
  ApplyRecord();
}

// ---------------------------------------------------------------- activation and views

void TFPREVIEWGMA::ApplyRecord() {
  // Every way of changing the record ends here or repeats these steps in part. Activation comes
  // first because both the preview and the pick go through the transform.
  context_.Transform.ActivateGma();
  RenderPreview();
  // Picks the same source colour again, which brings the mapped swatch, the hue sliders and the
  // colour views in line with the new record.
  PickColour(shapergb->Brush().Color);
  RefreshStatus();
  // "none" leaves nothing to tune: the tuning pages close.
  const bool none = Current().Method == kGmaMethodNone;
  for (TSpeedButton* b : {btnColorTune, btnImage, btnNone}) b->SetEnabled(!none);
  if (none) Collapse();
  if (graph_) graph_->Graph->Invalidate();
}

void TFPREVIEWGMA::RenderPreview() {
  std::optional<TBitmap> picture = context_.Preview.RenderMappedPreview();
  // When nothing can be rendered, the bitmap becomes empty; pPaint and PickAt test for that, so no
  // old picture stays on screen or can be clicked.
  previewBitmap_ = picture ? std::move(*picture) : TBitmap();
  // The list holds reserved entries besides the picture's own colours. The hand cursor appears
  // from two real colours on, as with just one there is no choice to make.
  const int colours = static_cast<int>(context_.Preview.List().size()) - kPreviewReservedEntries;
  p->SetCursor(colours >= 2 ? crHandPoint : crDefault);
  p->Invalidate();
}

// Centres the picture together with its shadow: 100 pixels in a 200 pixel box with a 6 pixel
// shadow start at (200 - 6 - 100) / 2 = 47. Painting, picking and the cursor share this rectangle,
// so a click meets the pixel that was drawn.
TRect TFPREVIEWGMA::PreviewRect() const {
  const int w = previewBitmap_.Width(), h = previewBitmap_.Height();
  const int left = (p->Width() - kPreviewShadow - w) / 2;
  const int top = (p->Height() - kPreviewShadow - h) / 2;
  return Rect(left, top, left + w, top + h);
}

void TFPREVIEWGMA::pPaint(TComponent*) {
  TCanvas& c = p->Canvas();
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, p->Width(), p->Height()));
  if (previewBitmap_.Empty()) return;
  const TRect r = PreviewRect();
  // The shadow is a full rectangle moved right and down; the picture drawn next covers it except
  // for the strip at the right and bottom edges.
  c.Brush.Color = Shape2->Brush().Color;
  c.FillRect(Rect(r.Left + kPreviewShadow, r.Top + kPreviewShadow, r.Right + kPreviewShadow,
                  r.Bottom + kPreviewShadow));
  c.Draw(r.Left, r.Top, previewBitmap_);
}

// Picks the source colour under a point, not the one displayed there, which has already been
// mapped. The result tells whether the point was inside the picture.
bool TFPREVIEWGMA::PickAt(int x, int y) {
  const ImagePreview& preview = context_.Preview;
  if (!preview.HasPreview() || previewBitmap_.Empty()) return false;
  const TRect r = PreviewRect();
  const int px = x - r.Left, py = y - r.Top;
  // Guards the lookup below, which is not range checked: points beside the picture end here.
  if (px < 0 || py < 0 || px >= preview.Width() || py >= preview.Height()) return false;
  // The index map is stored row by row: in a picture 100 pixels wide, the point x = 3, y = 2 is
  // element 203.
  const int32_t index = preview.IndexMap()[static_cast<std::size_t>(py * preview.Width() + px)];
  const TPreviewEntry& entry = preview.List()[static_cast<std::size_t>(index)];
  PickColour(ColorFromRGB(entry.Source[0], entry.Source[1], entry.Source[2]));
  return true;
}

void TFPREVIEWGMA::pMouseDown(TComponent*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == mbLeft) PickAt(X, Y);
}

void TFPREVIEWGMA::pMouseMove(TComponent*, TShiftState, int X, int Y) {
  const TRect r = PreviewRect();
  const bool over = X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
  const int colours = static_cast<int>(context_.Preview.List().size()) - kPreviewReservedEntries;
  p->SetCursor(over && colours >= 2 ? crHandPoint : crDefault);
}

// Central step for colour picking, reached from the preview, the anchor strips, the mosaic and
// ApplyRecord. It converts the monitor colour to Jab, maps it, simulates the print, finds the
// nearest anchor and then sets the sliders, labels and views to that anchor.
void TFPREVIEWGMA::PickColour(TColor rgb) {
  const ColourConversions& conv = context_.Conversions;
  const GamutTransform& t = context_.Transform;
  shapergb->SetBrushColor(rgb);
  pickedJab_ = conv.MonitorRgbToJab(ColourRgb(rgb));
  const double hue = HueOf(pickedJab_[1], pickedJab_[2]);
  const double degrees = hue * 180.0 / kPi;
  // Whole degrees, cut and not rounded: 359.9 gives 359. The remainder turns 360 into 0, which
  // HueOf can produce when a tiny negative angle is raised by a full turn.
  hueDegrees_ = static_cast<int>(degrees) % 360;
  // MapColour changes its arguments in place, so it works on a copy; P8Paint needs the colour both
  // before and after the mapping.
  mappedJab_ = pickedJab_;
  t.MapColour(mappedJab_[0], mappedJab_[1], mappedJab_[2]);
  const TColor shown = RgbColour(conv.PrinterSimulation(mappedJab_));
  shapeink->SetBrushColor(shown);
  pink->SetBrushColor(shown);
  anchor_ = NearestAnchor(Current(), hue);
  const THueAnchor& a = Current().Anchors[anchor_];
  Label9->SetCaption(a.name.str());
  shapehue->SetBrushColor(a.colour);
  shapehue->SetHint("\rCurrent Hue: " + a.name.str());
  // Keeps HueSliderChange from writing the rounded positions back into the record: a hue shift of
  // 0.123 is shown at position 12 and would come back as 0.12. It would also enable "Add" although
  // nobody changed anything.
  loading_ = true;
  tbHue->SetPosition(SliderPos(a.HueParams[kHueShift]));
  tbDarkness->SetPosition(SliderPos(a.HueParams[kPolarBlend]));
  loading_ = false;
  UpdateHueLabels();
  // The text mixes both ends of the mapping: RGB and hue are those of the picked colour, L*a*b* is
  // that of the mapped one.
  StatusBar1->SetPanelText(2, PickedColourStatusText(RedOf(rgb), GreenOf(rgb), BlueOf(rgb), degrees,
                                                     a.name.str(), conv.JabToLab(mappedJab_)));
  labelHueAngle->SetCaption("Hue Angle: " + std::to_string(hueDegrees_) + " Deg.");
  if (graph_) graph_->SetSelectedAnchor(anchor_);
  RepaintColourViews();
}

void TFPREVIEWGMA::RepaintColourViews() {
  for (TPaintBox* box : {p5, P3, P4, P8, P1, p2}) box->Invalidate();
}

void TFPREVIEWGMA::RefreshStatus() {
  // The panels are created once; a later call must not replace them, or the picked colour's text
  // in panel 2 would be lost. The constructor calls this, so PickColour can rely on that panel.
  if (StatusBar1->Panels().size() < 3) {
    StatusBar1->SetPanels({{"", 120}, {"", 200}, {"", 440}});
  }
  StatusBar1->SetPanelText(0, IntentStatusText(Current().RenderingIntent));
  StatusBar1->SetPanelText(1, "Profile: " + ProfileFileName());
}

// ---------------------------------------------------------------- page 1: the anchors

void TFPREVIEWGMA::P3Paint(TComponent*) {
  TCanvas& c = P3->Canvas();
  const int w = P3->Width(), h = P3->Height();
  for (int i = 0; i < kGmaAnchorCount; ++i) {
    // Each right edge is computed by the same division as the next left edge, so the fields meet
    // without gaps or overlap even if the width does not divide evenly.
    const int x0 = i * w / kGmaAnchorCount, x1 = (i + 1) * w / kGmaAnchorCount;
    c.Brush.Color = Current().Anchors[i].colour;
    c.FillRect(Rect(x0, 0, x1, h));
  }
  const int x0 = anchor_ * w / kGmaAnchorCount, x1 = (anchor_ + 1) * w / kGmaAnchorCount;
  // A black frame with a white one inside it, so the mark of the current anchor shows on light and
  // dark colours alike.
  c.Brush.Color = clBlack;
  c.FrameRect(Rect(x0, 0, x1, h));
  c.Brush.Color = clWhite;
  c.FrameRect(Rect(x0 + 1, 1, x1 - 1, h - 1));
}

void TFPREVIEWGMA::P4Paint(TComponent*) {
  TCanvas& c = P4->Canvas();
  const int w = P4->Width(), h = P4->Height();
  const ColourConversions& conv = context_.Conversions;
  for (int i = 0; i < kGmaAnchorCount; ++i) {
    // The same chain as in PickColour, run for each anchor, with the field edges of P3Paint; each
    // printed colour therefore takes the same share of the strip as its source.
    TVector3 jab = conv.MonitorRgbToJab(ColourRgb(Current().Anchors[i].colour));
    context_.Transform.MapColour(jab[0], jab[1], jab[2]);
    c.Brush.Color = RgbColour(conv.PrinterSimulation(jab));
    c.FillRect(Rect(i * w / kGmaAnchorCount, 0, (i + 1) * w / kGmaAnchorCount, h));
  }
}

void TFPREVIEWGMA::AnchorStripMouseDown(TComponent* Sender, TMouseButton Button, TShiftState, int X,
                                        int) {
  const auto* box = static_cast<TPaintBox*>(Sender);
  if (Button != mbLeft || box->Width() <= 0) return;
  // Reverses the division used for painting. The clamp keeps positions outside the box on the
  // first or last field.
  const int i = std::clamp(X * kGmaAnchorCount / box->Width(), 0, kGmaAnchorCount - 1);
  // The colour is passed on, not the index; PickColour finds the anchor again from that colour's
  // hue.
  PickColour(Current().Anchors[i].colour);
}

void TFPREVIEWGMA::P3MouseMove(TComponent*, TShiftState, int X, int) {
  if (P3->Width() <= 0) return;
  const int i = std::clamp(X * kGmaAnchorCount / P3->Width(), 0, kGmaAnchorCount - 1);
  const THueAnchor& a = Current().Anchors[i];
  // Anchor hues are stored in radians and shown in whole degrees.
  P3->SetHint(Printf("Hue: %s (%d Deg)", a.name.str().c_str(),
                     static_cast<int>(std::nearbyint(a.hue * 180.0 / kPi))));
}

void TFPREVIEWGMA::p5Paint(TComponent*) {
  // The anchor colour mapped with its hue shift running from −1 to +1 across the strip; the
  // record is changed for the drawing only and put back.
  TCanvas& c = p5->Canvas();
  const int w = p5->Width(), h = p5->Height();
  GamutTransform& t = context_.Transform;
  const ColourConversions& conv = context_.Conversions;
  // The source colour is the same for the whole strip, so it is converted once, outside the loop.
  const TVector3 source = conv.MonitorRgbToJab(ColourRgb(Current().Anchors[anchor_].colour));
  // A reference into the live record, because MapColour takes the hue shift from there.
  double& shift = t.CurrentGma.Anchors[anchor_].HueParams[kHueShift];
  const double saved = shift;
  for (int x = 0; x < w; ++x) {
    // In a strip 201 pixels wide, x = 0 gives -1, x = 100 gives 0 and x = 200 gives +1. A single
    // pixel would divide by zero and shows no shift instead.
    shift = w > 1 ? -1.0 + 2.0 * x / (w - 1) : 0.0;
    TVector3 jab = source;
    t.MapColour(jab[0], jab[1], jab[2]);
    c.Pen.Color = RgbColour(conv.PrinterSimulation(jab));
    c.MoveTo(x, 0);
    c.LineTo(x, h);
  }
  // Without this the record would keep +1, the value of the last column.
  shift = saved;
  c.Pen.Color = clBlack;
  // Marks the middle of the strip, where the shift is zero.
  c.MoveTo(w / 2, 0);
  c.LineTo(w / 2, h);
}

void TFPREVIEWGMA::P6Paint(TComponent*) {
  TCanvas& c = P6->Canvas();
  const int w = P6->Width(), h = P6->Height();
  c.Brush.Color = Color();
  c.FillRect(Rect(0, 0, w, h));
  c.Pen.Color = clGray;
  // Nine ticks divide the range into eighths; those at both ends and in the middle are longer.
  for (int i = 0; i <= 8; ++i) {
    c.MoveTo(i * (w - 1) / 8, 0);
    c.LineTo(i * (w - 1) / 8, i % 4 == 0 ? 5 : 3);
  }
  // Maps -100..100 to 0..w - 1: position 0 in a box 201 pixels wide gives 100 * 200 / 200 = 100.
  const int x = (tbHue->Position() + kHueSliderRange) * (w - 1) / (2 * kHueSliderRange);
  c.Pen.Color = clRed;
  c.MoveTo(x, 0);
  c.LineTo(x, 6);
  c.Brush.Style = bsClear;
  // Keeps the text inside the box near the ends. The inner max matters in a very narrow box, since
  // clamp needs an upper limit that is not below the lower one.
  c.TextOut(std::clamp(x - 14, 0, std::max(0, w - 40)), 2,
            Printf("%g Deg.", tbHue->Position() / 2.0));
  c.Brush.Style = bsSolid;
}

// Shows one position on two scales: position 30 is 0.30 as a parameter and 15 degrees in the hint
// and in P6.
void TFPREVIEWGMA::UpdateHueLabels() {
  labelHueValue->SetCaption(Printf("%.2f", tbHue->Position() / 100.0));
  labelDarknessValue->SetCaption(Printf("%.2f", tbDarkness->Position() / 100.0));
  P6->SetHint(Printf("%g Deg.", tbHue->Position() / 2.0));
  P6->Invalidate();
}

void TFPREVIEWGMA::HueSliderChange(TComponent* Sender) {
  UpdateHueLabels();
  // The labels follow even while the program moves the sliders, but the record is written just for
  // changes by the user.
  if (loading_) return;
  const auto* bar = static_cast<TTrackBar*>(Sender);
  const int k = bar == tbHue ? kHueShift : kPolarBlend;
  context_.Transform.CurrentGma.Anchors[anchor_].HueParams[k] = bar->Position() / 100.0;
  btnAdd->SetEnabled(true);
}

void TFPREVIEWGMA::HueSliderRelease(TComponent*) {
  ApplyRecord();
}

void TFPREVIEWGMA::btnHueStepClick(TComponent* Sender) {
  const int step = static_cast<TSpeedButton*>(Sender)->Tag() > 0 ? kHueStep : -kHueStep;
  // This handler does not write the record itself, so it depends on the new position reaching
  // HueSliderChange before ApplyRecord. Stepping up from 98 stops at 100.
  tbHue->SetPosition(std::clamp(tbHue->Position() + step, -kHueSliderRange, kHueSliderRange));
  ApplyRecord();
}

// Sets both parameters of the current anchor to zero, not to the loaded values as
// ResetDefaultClick does for the image sliders. The other anchors are not touched.
void TFPREVIEWGMA::btnResetHueClick(TComponent*) {
  tbHue->SetPosition(0);
  tbDarkness->SetPosition(0);
  THueAnchor& a = context_.Transform.CurrentGma.Anchors[anchor_];
  a.HueParams[kHueShift] = 0;
  a.HueParams[kPolarBlend] = 0;
  ApplyRecord();
}

void TFPREVIEWGMA::spinPatchesChange(TComponent*) {
  P1->Invalidate();
  p2->Invalidate();
}

void TFPREVIEWGMA::MosaicPaint(TComponent* Sender) {
  auto* box = static_cast<TPaintBox*>(Sender);
  // Both mosaics are built from the same list of colours; p2 maps them before the print simulation
  // and P1 does not, so equal places can be compared.
  const bool mapped = box == p2;
  TCanvas& c = box->Canvas();
  const int n = spinPatches->Value();
  const int w = box->Width(), h = box->Height();
  const ColourConversions& conv = context_.Conversions;
  const double hue = hueDegrees_ * kPi / 180.0;
  const std::vector<TVector3> colours = MosaicColours(context_.Transform.Boundary(), hue, n);
  for (int k = 0; k < n * n; ++k) {
    TVector3 jab = colours[static_cast<std::size_t>(k)];
    if (mapped) context_.Transform.MapColour(jab[0], jab[1], jab[2]);
    c.Brush.Color = RgbColour(conv.PrinterSimulation(jab));
    // Rows are counted from the bottom. With n = 4 and a height of 100, patch 5 is column 1, row 1
    // and fills the heights from 50 to 75.
    const int col = k % n, row = k / n;
    // Patch 0 (the darkest) at the bottom.
    c.FillRect(Rect(col * w / n, h - (row + 1) * h / n, (col + 1) * w / n, h - row * h / n));
  }
}

void TFPREVIEWGMA::P1MouseDown(TComponent*, TMouseButton Button, TShiftState, int X, int Y) {
  const int n = spinPatches->Value();
  // A box without width or height would make the divisions below fail.
  if (Button != mbLeft || P1->Width() <= 0 || P1->Height() <= 0) return;
  const int col = std::clamp(X * n / P1->Width(), 0, n - 1);
  // Turns the height around as the painting does: at height 100 with n = 4, Y = 60 gives (99 - 60)
  // * 4 / 100 = 1, the row drawn from 50 to 75.
  const int row = std::clamp((P1->Height() - 1 - Y) * n / P1->Height(), 0, n - 1);
  const std::vector<TVector3> colours =
      MosaicColours(context_.Transform.Boundary(), hueDegrees_ * kPi / 180.0, n);
  // The patches are Jab colours while PickColour expects a monitor colour; RgbColour limits what
  // the monitor cannot show.
  const TVector3 rgb =
      context_.Conversions.JabToMonitorRgb(colours[static_cast<std::size_t>(row * n + col)]);
  PickColour(RgbColour(rgb));
}

void TFPREVIEWGMA::btnGraphClick(TComponent*) {
  // Created on first use and kept. Until then graph_ is null, which is why ApplyRecord, PickColour
  // and FormClose test it.
  if (!graph_) graph_ = new TFCOLORGRAPH(this, context_.Transform, context_.Conversions);
  graph_->SetSelectedAnchor(anchor_);
  graph_->ShowForm();
  graph_->BringToFront();
}

// ---------------------------------------------------------------- page 2: image sliders

double& TFPREVIEWGMA::SliderField(const TTrackBar* bar) {
  TGmaRecord& r = context_.Transform.CurrentGma;
  switch (bar->Tag()) {
    case 0:
      return r.Clipping;
    case 1:
      return r.Contrast;
    case 2:
      return r.Saturation;
    case 3:
      return r.Brightness;
    default:
      return r.Gamma;
  }
}

void TFPREVIEWGMA::SlidersFromRecord() {
  // Setting the bars must not write rounded positions back into the record just read.
  loading_ = true;
  for (const TImageSlider* s : {&sClipping, &sContrast, &sSaturation, &sBrightness, &sGamma}) {
    const double v = SliderField(s->Bar);
    int pos = SliderPos(v);
    // Gamma 0 is shown at 50, which GammaLabel reads as 100 %. Only the bar is moved; the record
    // keeps its 0.
    if (s == &sGamma && v == 0.0) pos = kGammaZeroPosition;
    s->Bar->SetPosition(pos);
  }
  const THueAnchor& a = Current().Anchors[anchor_];
  tbHue->SetPosition(SliderPos(a.HueParams[kHueShift]));
  tbDarkness->SetPosition(SliderPos(a.HueParams[kPolarBlend]));
  loading_ = false;
  // Brings the labels in line with the final positions, whether or not a bar has moved.
  UpdateImageLabels();
  UpdateHueLabels();
}

void TFPREVIEWGMA::UpdateImageLabels() {
  for (const TImageSlider* s : {&sClipping, &sContrast, &sSaturation, &sBrightness})
    s->Value->SetCaption(std::to_string(s->Bar->Position()) + " %");
  sGamma.Value->SetCaption(GammaLabel(sGamma.Bar->Position()));
}

void TFPREVIEWGMA::ImageSliderChange(TComponent* Sender) {
  UpdateImageLabels();
  if (loading_) return;
  const auto* bar = static_cast<TTrackBar*>(Sender);
  // Stores hundredths, the reverse of SliderPos: position 35 becomes 0.35. The preview waits for
  // the release of the slider.
  SliderField(bar) = bar->Position() / 100.0;
  btnAdd->SetEnabled(true);
}

void TFPREVIEWGMA::ImageSliderRelease(TComponent*) {
  ApplyRecord();
}

void TFPREVIEWGMA::ResetDefaultClick(TComponent* Sender) {
  const int row = static_cast<TButton*>(Sender)->Tag();
  const TImageSlider* sliders[] = {&sClipping, &sContrast, &sSaturation, &sBrightness, &sGamma};
  const TImageSlider& s = *sliders[row];
  // The loaded copy's value itself, also where the slider cannot show it.
  const TGmaRecord saved = context_.Transform.CurrentGma;
  // SliderField reads from the live record, so the loaded copy is put there for one read and the
  // edited record then comes back. The edits to the other fields survive that way.
  context_.Transform.CurrentGma = loaded_;
  const double value = SliderField(s.Bar);
  context_.Transform.CurrentGma = saved;
  loading_ = true;
  s.Bar->SetPosition(row == 4 && value == 0.0 ? kGammaZeroPosition : SliderPos(value));
  loading_ = false;
  // Written after the bar is set and from the exact value: a loaded 0.123 shows at 12 and is still
  // stored as 0.123.
  SliderField(s.Bar) = value;
  UpdateImageLabels();
  ApplyRecord();
}

void TFPREVIEWGMA::NudgeClick(TComponent* Sender) {
  const int tag = static_cast<TButton*>(Sender)->Tag();
  const TImageSlider* sliders[] = {&sClipping, &sContrast, &sSaturation, &sBrightness, &sGamma};
  // Tag 7, for example, is slider 3 (Brightness) with remainder 1, so its value goes up by the
  // amount set in tbNudge.
  TTrackBar* bar = sliders[tag / 2]->Bar;
  const int wanted = bar->Position() + (tag % 2 ? tbNudge->Position() : -tbNudge->Position());
  const int pos = std::clamp(wanted, kSliderMin, kSliderMax);
  // The sound tells that an end is reached or passed: 98 plus 4 sounds and stops at 100.
  if (wanted <= kSliderMin || wanted >= kSliderMax) Beep();
  bar->SetPosition(pos);
  // Stored here as well, so the record is right even if the bar did not move and raised no change.
  SliderField(bar) = pos / 100.0;
  UpdateImageLabels();
  btnAdd->SetEnabled(true);
  ApplyRecord();
}

void TFPREVIEWGMA::tbNudgeChange(TComponent*) {
  labelNudge->SetCaption(std::to_string(tbNudge->Position()) + " %");
}

// ---------------------------------------------------------------- pages and buttons

void TFPREVIEWGMA::OpenPage(int page) {
  PageControl1->SetVisible(true);
  // Pages are numbered from 1 in the button tags and from 0 in the control.
  PageControl1->SetActivePageIndex(page - 1);
  SetWidth(kProofOpenWidth);
  if (page == 3) P8->Invalidate();
}

// Hides the pages without touching the record; changes made on them stay in force.
void TFPREVIEWGMA::Collapse() {
  PageControl1->SetVisible(false);
  SetWidth(kProofCollapsedWidth);
}

void TFPREVIEWGMA::PageButtonClick(TComponent* Sender) {
  OpenPage(static_cast<TSpeedButton*>(Sender)->Tag());
}

void TFPREVIEWGMA::btnHideClick(TComponent*) {
  Collapse();
}

void TFPREVIEWGMA::FormShow(TComponent*) {
  // The callbacks may be assigned after construction, so their buttons are checked again at each
  // showing. The constructor does not render the preview; that first happens here.
  RefreshHooks();
  RenderPreview();
}

void TFPREVIEWGMA::FormClose(TComponent*, TCloseAction&) {
  // Both windows are hidden and not destroyed, so holder_ and graph_ stay valid for the next
  // showing.
  if (holder_) holder_->HideForm();
  if (graph_) graph_->HideForm();
}

TFWINDOWHOLDER& TFPREVIEWGMA::WindowList() {
  // Creates the list on first use. Code that merely wants to know of existing variants tests
  // holder_ instead, so that asking does not create the window.
  if (!holder_) holder_ = new TFWINDOWHOLDER(*this);
  return *holder_;
}

void TFPREVIEWGMA::btnListClick(TComponent*) {
  WindowList().ShowForm();
  WindowList().BringToFront();
}

// Adds the current record and its rendered picture to the list as a variant and returns the new
// window.
TFGMAWINDOW* TFPREVIEWGMA::AddVariant() {
  TFWINDOWHOLDER& list = WindowList();
  list.ShowForm();
  std::optional<TBitmap> picture = context_.Preview.RenderMappedPreview();
  TGmaRecord& r = context_.Transform.CurrentGma;
  // Renames the live record too, not just the variant. The next call strips this number again, so
  // with three windows "Photo [2]" turns into "Photo [3]".
  r.Desc.assign(VariantDescription(r.Desc.str(), list.Count()));
  labelgmadesc->SetCaption(r.Desc.str());
  TFGMAWINDOW* w = list.AddVariant(r, picture ? *picture : TBitmap(), r.Desc.str());
  // The same settings should not be added twice; changing or loading a record enables the button
  // again.
  btnAdd->SetEnabled(false);
  return w;
}

void TFPREVIEWGMA::btnAddClick(TComponent*) {
  AddVariant();
}

void TFPREVIEWGMA::btnOriginalClick(TComponent*) {
  TFWINDOWHOLDER& list = WindowList();
  list.ShowForm();
  // The unmapped list has to be in place when the picture is rendered; afterwards the transform is
  // activated again so that the preview does not stay unmapped.
  context_.Preview.RenderUnmappedList();
  std::optional<TBitmap> picture = context_.Preview.RenderMappedPreview();
  // The palette follows the record again.
  context_.Transform.ActivateGma();
  // Method and description are changed on a copy, so unlike AddVariant this leaves the live record
  // as it was.
  TGmaRecord record = Current();
  record.Method = kOriginalMethod;
  record.Desc.assign(kOriginalCaption);
  list.AddVariant(record, picture ? *picture : TBitmap(), kOriginalCaption);
}

void TFPREVIEWGMA::btnAddAllClick(TComponent*) {
  TFWINDOWHOLDER& list = WindowList();
  // Answering "No" keeps the existing windows and adds the new ones to them.
  if (list.Count() > 0 &&
      MessageDlg("Clear current Windows first?", mtConfirmation, mbYesNo) == mrYes)
    list.FreeAll();
  list.ShowForm();
  const std::vector<std::string> items = COMBOGMA->Items();
  // Starts at 1 because entry 0 is the placeholder or a record that is not from the profile.
  for (std::size_t i = 1; i < items.size(); ++i) {
    const std::string section = SectionWithDesc(items[i]);
    if (section.empty()) continue;
    COMBOGMA->SetItemIndex(static_cast<int>(i));
    // Loads each section as if the user had chosen it, since AddVariant works on the live record;
    // after the loop the last one loaded stays current.
    LoadSection(section);
    ProcessMessages();
    AddVariant();
    CascadeInnerWindows(*list.Area, kCascadeStep);
  }
}

void TFPREVIEWGMA::btnMakeDefaultClick(TComponent*) {
  if (MessageDlg("Do you want to replace the profile\rdefault GMA with the current one?",
                 mtConfirmation, mbYesNo) != mrYes)
    return;
  try {
    context_.Transform.WriteGmaSection(Current(), GmaSectionName(0), context_.ProfilePath);
  } catch (const ZError& e) {
    MessageDlg(e.what(), mtError, mbOK);
    return;
  }
  // FillCombo goes back to entry 0, so the selection is remembered before it and set again after
  // it, if the new list is long enough.
  const int index = COMBOGMA->ItemIndex();
  FillCombo();
  COMBOGMA->SetItemIndex(index < COMBOGMA->Count() ? index : 0);
}

void TFPREVIEWGMA::btnAdvancedClick(TComponent*) {
  // Calling an empty std::function would throw, so the three handlers test their callback even
  // though its button is normally disabled without one.
  if (OnAdvanced) OnAdvanced();
}

void TFPREVIEWGMA::btnUcrClick(TComponent*) {
  if (OnUcrGcr) OnUcrGcr();
}

void TFPREVIEWGMA::btnSamplesClick(TComponent*) {
  if (OnSamples) OnSamples();
}

void TFPREVIEWGMA::btnPrintClick(TComponent*) {
  if (MessageDlg("Print Preview Thumbnail?", mtConfirmation, mbYesNo) != mrYes) return;
  std::optional<TBitmap> picture = context_.Preview.RenderPrinterSimulation(Current());
  if (!picture) return;
  // Chooses the resolution that makes the picture kThumbnailInches wide: 600 pixels on 2 inches
  // would give 300 dpi.
  const auto dpi = static_cast<int32_t>(std::nearbyint(picture->Width() / kThumbnailInches));
  // The callback gets a pointer to a local picture that is gone once this handler returns.
  if (PrintCallback) PrintCallback(2, &*picture, dpi, dpi);
  // The clipboard receives the picture even when no print callback is set.
  Clipboard().SetBitmap(*picture);
}

std::string TFPREVIEWGMA::NextSampleName() const {
  const std::string folder = IncludeTrailingPathDelimiter(context_.WindowFolder);
  // Takes the first free number, beginning with GMW0001.GMW, so gaps left by deleted files are
  // filled. If all 9999 names exist, the last one is returned although its file is there.
  for (int n = 1; n <= 9999; ++n) {
    const std::string name = folder + Printf("GMW%.4d.GMW", n);
    if (!FileExists(name)) return name;
  }
  return folder + "GMW9999.GMW";
}

// ---------------------------------------------------------------- files

std::vector<TGmaRecord> TFPREVIEWGMA::VisibleVariantRecords() const {
  std::vector<TGmaRecord> out;
  // Without a window list there are no variants, and asking for them does not create the list.
  if (holder_)
    for (const TFGMAWINDOW* w : holder_->VisibleVariants()) out.push_back(w->Record());
  return out;
}

void TFPREVIEWGMA::SaveVariants(const std::string& path) const {
  // A new file in place of an old one: nothing of the old sections stays, and the old file
  // is only replaced once the new one is complete.
  TBigIniFile ini = TBigIniFile::FromText("");
  ini.SetFileName(path);
  // Only visible windows are saved. They are numbered by their place in this vector, so the
  // sections run from GMW_0 without gaps, which OpenVariants relies on when it counts up to COUNT.
  const std::vector<TGmaRecord> records = VisibleVariantRecords();
  for (std::size_t i = 0; i < records.size(); ++i)
    WriteGmaRecord(records[i], "GMW_" + std::to_string(i), ini);
  ini.WriteString(kWindowsSection, "PROFILENAME", ProfileFileName());
  ini.WriteInteger(kWindowsSection, "COUNT", static_cast<int>(records.size()));
  ini.UpdateFile();
}

// Reports a file of another profile; loading goes on after the message.
bool TFPREVIEWGMA::ConfirmDifferentProfile(const std::string& stored, const char* message) const {
  // Returns true when the profiles differ. A file without a stored name passes an empty text and
  // is reported as well if a profile is set.
  if (SameFileName(stored, ProfileFileName())) return false;
  MessageDlg(std::string(message) + "\r\r" + stored + "\r" + ProfileFileName(), mtError, mbOK);
  return true;
}

bool TFPREVIEWGMA::OpenVariants(const std::string& path) {
  const TBigIniFile ini(path);
  const int count = ini.ReadInteger(kWindowsSection, "COUNT", 0);
  // Tested before the list is cleared, so choosing a wrong file does not cost the user the open
  // windows.
  if (count <= 0) {
    MessageDlg("This file does not contain any GMA Windows", mtWarning, mbOK);
    return false;
  }
  ConfirmDifferentProfile(ini.ReadString(kWindowsSection, "PROFILENAME", ""),
                          "These GMA Windows where created for a different profile!");
  TFWINDOWHOLDER& list = WindowList();
  list.FreeAll();
  list.ShowForm();
  GamutTransform& t = context_.Transform;
  // Each section is read into the live record because the preview is rendered from it; the user's
  // own record is kept here and comes back on both ways out.
  const TGmaRecord saved = t.CurrentGma;
  try {
    for (int n = 0; n < count; ++n) {
      t.ReadGmaSection(t.CurrentGma, "GMW_" + std::to_string(n), path);
      t.ActivateGma();
      std::optional<TBitmap> picture = context_.Preview.RenderMappedPreview();
      list.AddVariant(t.CurrentGma, picture ? *picture : TBitmap(), t.CurrentGma.Desc.str());
    }
  } catch (...) {
    // If a section fails, the record is restored before the error goes on to the caller. Windows
    // added up to then stay, while the earlier ones are already gone.
    t.CurrentGma = saved;
    t.ActivateGma();
    throw;
  }
  t.CurrentGma = saved;
  t.ActivateGma();
  TileInnerWindows(*list.Area);
  return true;
}

void TFPREVIEWGMA::SaveGma(const std::string& path) {
  TGmaRecord& r = context_.Transform.CurrentGma;
  // The record takes the file's name as its description, extension included, and this has to
  // happen before it is written.
  r.Desc.assign(ExtractFileName(path).substr(0, kVariantDescLength));
  labelgmadesc->SetCaption(r.Desc.str());
  TBigIniFile ini = TBigIniFile::FromText("");
  ini.SetFileName(path);
  ini.WriteString(kWindowsSection, "PROFILENAME", ProfileFileName());
  // The same layout as a file of variants with a single entry, so OpenVariants could read it too.
  ini.WriteInteger(kWindowsSection, "COUNT", 1);
  WriteGmaRecord(r, "GMW_0", ini);
  ini.UpdateFile();
}

bool TFPREVIEWGMA::OpenGma(const std::string& path) {
  const TBigIniFile ini(path);
  if (ini.ReadInteger(kWindowsSection, "COUNT", 0) <= 0) {
    MessageDlg("This file does not contain any GMA Data", mtWarning, mbOK);
    return false;
  }
  ConfirmDifferentProfile(ini.ReadString(kWindowsSection, "PROFILENAME", ""),
                          "This GMA file was created for a different profile!");
  // Read into a separate record: if reading fails, the current settings are untouched, and
  // LoadRecord runs just for a complete one.
  TGmaRecord record = DefaultGmaRecord();
  context_.Transform.ReadGmaSection(record, "GMW_0", path);
  LoadRecord(record);
  return true;
}

namespace {

// Runs a file command; a file that cannot be read or written is reported, not thrown into
// the window's message loop.
template <class F>
void Reported(F&& f) {
  // Catches ZError alone; other exceptions pass through.
  try {
    f();
  } catch (const ZError& e) {
    MessageDlg(e.what(), mtError, mbOK);
  }
}

}  // namespace

void TFPREVIEWGMA::btnOpenGmaClick(TComponent*) {
  TOpenDialog dialog;
  dialog.Title = "Open GMA Settings";
  dialog.Filter = kGmaFilter;
  dialog.DefaultExt = "gma";
  dialog.InitialDir = context_.WindowFolder;
  // Cancelling the dialog leaves everything as it was.
  if (!dialog.Execute()) return;
  Reported([&] { OpenGma(dialog.FileName); });
}

void TFPREVIEWGMA::btnSaveGmaClick(TComponent*) {
  TSaveDialog dialog;
  dialog.Title = "Save GMA Settings";
  dialog.Filter = kGmaFilter;
  dialog.DefaultExt = "gma";
  dialog.InitialDir = context_.WindowFolder;
  if (!dialog.Execute()) return;
  Reported([&] { SaveGma(dialog.FileName); });
}

// The window list's Open and Save run these dialogs.
bool RunGmwDialog(bool save, const std::string& folder, std::string& path) {
  std::unique_ptr<TOpenDialog> dialog =
      save ? std::make_unique<TSaveDialog>() : std::make_unique<TOpenDialog>();
  dialog->Filter = kGmwFilter;
  dialog->DefaultExt = "gmw";
  dialog->InitialDir = folder;
  // On cancel, path keeps the caller's value; it is written only when a file was chosen.
  if (!dialog->Execute()) return false;
  path = dialog->FileName;
  return true;
}

// ---------------------------------------------------------------- page 3: the gamut cut

void TFPREVIEWGMA::P8Paint(TComponent*) {
  TCanvas& c = P8->Canvas();
  const int w = P8->Width(), h = P8->Height();
  c.Brush.Color = clWhite;
  c.FillRect(Rect(0, 0, w, h));
  // The cut is made at the whole-degree hue of the last pick, the same one the mosaics use.
  const double hue = hueDegrees_ * kPi / 180.0;
  // Chroma 0 lies in the middle and 150 at the right edge: at w = 300, a chroma of 75 falls on x =
  // 225.
  auto X = [&](double C) {
    return static_cast<int>(std::nearbyint(w / 2.0 + C * (w / 2.0) / kCutChromaRange));
  };
  // Lightness grows upwards: J = 100 is the top line, J = 0 the bottom one.
  auto Y = [&](double J) { return static_cast<int>(std::nearbyint(h - 1 - J * (h - 1) / 100.0)); };
  c.Pen.Color = ColorFromRGB(210, 210, 210);
  for (int j = 0; j <= 100; j += 10) {
    c.MoveTo(0, Y(j));
    c.LineTo(w, Y(j));
  }
  for (int C = -150; C <= 150; C += 25) {
    c.MoveTo(X(C), 0);
    c.LineTo(X(C), h);
  }
  // The cut of a grid: the selected hue to the right, the opposite hue to the left.
  auto Outline = [&](const TGamutGrid& grid) {
    std::vector<TPoint> pts;
    for (int side = 0; side < 2; ++side) {
      const double hh = side == 0 ? hue : hue + kPi;
      const double ch = std::cos(hh), sh = std::sin(hh);
      for (int k = 0; k < kGamutSteps; ++k) {
        // The second side runs through the rows backwards, so the points go once around the shape.
        // In the same order on both sides the outline would cross itself.
        const int t = side == 0 ? k : kGamutLast - k;
        const TJab pt = BoundaryPointAtRow(t, grid, hh);
        // The chroma of the point along the hue direction. Negative values become 0, so neither
        // half reaches across the neutral axis.
        const double C = std::max(0.0, pt.a * ch + pt.b * sh);
        pts.push_back({X(side == 0 ? C : -C), Y(pt.J)});
      }
    }
    return pts;
  };
  const GamutBoundary& gb = context_.Transform.Boundary();
  const std::vector<TPoint> source = Outline(gb.SourceGamut());
  const std::vector<TPoint> printer = Outline(gb.PrinterGamut);
  // The source gamut is painted first and the printer's over it, so the blue that stays visible is
  // the part the printer cannot reach.
  c.Brush.Color = ColorFromRGB(200, 215, 255);
  c.Pen.Color = clNavy;
  c.Polygon(source);
  c.Brush.Color = ColorFromRGB(255, 215, 215);
  c.Pen.Color = clRed;
  c.Pen.Width = 2;
  c.Polygon(printer);
  c.Pen.Width = 1;
  // The picked colour and where the mapping puts it.
  const double ch = std::cos(hue), sh = std::sin(hue);
  // Both colours are projected onto the plane of the cut. If the mapping also turned the hue, the
  // square shows just the share of the chroma that lies in this plane.
  const TPoint from{X(pickedJab_[1] * ch + pickedJab_[2] * sh), Y(pickedJab_[0])};
  const TPoint to{X(mappedJab_[1] * ch + mappedJab_[2] * sh), Y(mappedJab_[0])};
  c.Pen.Color = clBlack;
  c.MoveTo(from.X, from.Y);
  c.LineTo(to.X, to.Y);
  c.Brush.Style = bsSolid;
  c.Brush.Color = shapergb->Brush().Color;
  // The circle is the picked colour and the square, drawn later and so on top, is its printed
  // result.
  c.Ellipse(from.X - 4, from.Y - 4, from.X + 5, from.Y + 5);
  c.Brush.Color = pink->Brush().Color;
  c.Rectangle(to.X - 3, to.Y - 3, to.X + 4, to.Y + 4);
  // The captions are written without a background so that they do not cover the grid and the
  // outlines.
  c.Brush.Style = bsClear;
  c.Font.Color = clNavy;
  c.TextOut(4, 2, "sRGB Gamut (CRT)");
  c.Font.Color = clRed;
  c.TextOut(4, 16, "Printer Gamut");
  c.Brush.Style = bsSolid;
}

}  // namespace zezivo
