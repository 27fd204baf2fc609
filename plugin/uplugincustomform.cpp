/*
 * Edits the print part of the driver data block: printer width, media, ink set, dot style, passes,
 * resolution and media size. RefreshCustomForm copies the block into the controls and
 * StoreCustomForm copies them back, falling back to the print defaults when a value cannot be
 * used. Handlers that commit a change store first and refresh afterwards, while others only alter
 * controls until the next store. A flag marks a running refresh so that the events it raises do
 * not count as user input. ConnectCustomMode places the form's pages in another window, whose link
 * callbacks then replace the form's own store and refresh.
 */
#include "plugin/uplugincustomform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "profiles/uprofile_info.h"

namespace zezivo {

// Tab-separated fields: name, width, height, and "i" for inches or "m" for millimetres.
// PaperSizeOf reads the sizes and ListBox1DrawItem shows the text before the first tab.
// kPaperSizeCount must equal the number of entries: a larger count leaves null pointers, which
// cannot become list strings.
const std::array<const char*, kPaperSizeCount> kPaperSizes = {
    "ANSI A\t8.5\t11\ti",   "ANSI B\t11\t17\ti",    "ANSI C\t17\t22\ti",
    "ANSI D\t22\t34\ti",    "ANSI E\t34\t44\ti",    "ISO A4\t210\t297\tm",
    "ISO A3\t297\t420\tm",  "ISO A2\t420\t594\tm",  "ISO A1\t594\t840\tm",
    "ISO A0\t841\t1189\tm", "Arch A\t9\t12\ti",     "Arch B\t12\t18\ti",
    "Arch C\t18\t24\ti",    "Arch D\t24\t36\ti",    "Arch E\t36\t48\ti",
    "DIN A0\t881\t1229\tm", "DIN A1\t634\t881\tm",  "DIN A2\t460\t634\tm",
    "DIN A3\t337\t460\tm",  "DIN A4\t250\t337\tm",  "ISO B3\t353\t500\tm",
    "ISO B2\t500\t707\tm",  "ISO B1\t707\t1000\tm", "ISO B0\t1000\t1414\tm",
    "E1\t30\t42\ti",        "E2\t27\t39\ti",        "E3\t26\t38\ti",
    "GA 1\t19\t25\ti",      "GA 2\t23\t35\ti",      "GA 3\t24\t29\ti",
    "GA 4\t25\t38\ti",      "GA 5\t35\t45\ti",      "GA 6\t20\t28\ti",
    "GA 7\t22\t26\ti",      "GA 8\t32\t44\ti",      "GA 9\t36\t45\ti",
    "GA 10\t40\t50\ti",     "RA0\t860\t1220\tm",    "RA1\t610\t860\tm",
    "2A\t1189\t1682\tm",    "COREL\t30\t30\ti",     "Custom",
};

// The position is the InkSet number stored in the block, so the order must agree with
// InkSetSwatches.
const std::array<const char*, 5> kCustomInkSets = {
    "0.   4 Color CMYK",
    "1.   6 Color CMYK+Or+Gr",
    "2.   6 Color CMYK+Lc+Lm",
    "3.   8 Color CMYK+Or+Gr+Lc+Lm",
    "4.   8 Color CMYK+Lc+Lm+Mc+mM",
};

// The position is the DotStyle number stored in the block; reordering changes what stored blocks
// mean.
const std::array<const char*, 6> kCustomDotStyles = {
    "0.  N", "1.  K4", "2.  K5", "3.  V1", "4.  V2", "5.  V3",
};

namespace {

constexpr double kMmPerInch = 25.4;
// Millimetres show with one decimal, inches with two (41.97 in is not 42.0 in).
constexpr int kMmDecimals = 1;
constexpr int kInchDecimals = 2;
// The cells of the paper list: a picture with the name below it.
constexpr int kPaperColumns = 6;
constexpr int kPaperItemHeight = 72;
constexpr int kPaperNameHeight = 16;

// A control whose value does not fit the block's field.
class ZUnreadableControl : public ZError {
  using ZError::ZError;
};

// A number as the control shows it (a decimal number, point as separator); nullopt for
// anything else.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  T v{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be used up: "12a" gives nothing, and neither does "12.5" when a whole
  // number is wanted.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// The whole number a spin edit shows, as a 32-bit field holds it.
int32_t ReadSpin(const TSpinEdit& spin) {
  // Parsed from the text in 64 bits and then checked against the field: 3000000000 is read but
  // refused instead of wrapping to a negative number.
  const std::optional<long long> v = ParseNumber<long long>(spin.Text());
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())
    throw ZUnreadableControl(spin.Name() + ": not a whole number: " + spin.Text());
  return static_cast<int32_t>(*v);
}

// The length of a number edit as the block's 4-byte real holds it.
float ReadLength(const TLengthEdit& edit) {
  const double mm = edit.Millimetres();
  // Checked before the cast, because converting a double beyond the float range is undefined. NaN
  // needs the isfinite test, as it passes the comparison.
  if (!std::isfinite(mm) || std::fabs(mm) > std::numeric_limits<float>::max())
    throw ZUnreadableControl(edit.Name() + ": not a length: " + edit.Text());
  return static_cast<float>(mm);
}

// Temporarily sets a flag (the refreshing flag), putting the old value back afterwards.
class TFlagSet {
 public:
  // Keeping the old value lets refreshes nest: an inner one puts back true, and only the outermost
  // clears the flag. The destructor does so on an exception too.
  explicit TFlagSet(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
  ~TFlagSet() { flag_ = old_; }
  TFlagSet(const TFlagSet&) = delete;
  TFlagSet& operator=(const TFlagSet&) = delete;

 private:
  bool& flag_;
  bool old_;
};

// The inks of each ink set: the letters under the swatch and its colour.
struct TInkSwatch {
  const char* Letters;
  TColor Color;
};
// Built once, on the first call. The outer index is the ink set number, so 1 gives C, M, Y, K, Or,
// Gr.
const std::vector<std::vector<TInkSwatch>>& InkSetSwatches() {
  static const TInkSwatch C{"C", ColorFromRGB(0, 174, 239)}, M{"M", ColorFromRGB(236, 0, 140)},
      Y{"Y", ColorFromRGB(255, 236, 0)}, K{"K", ColorFromRGB(24, 24, 24)},
      Or{"Or", ColorFromRGB(255, 128, 0)}, Gr{"Gr", ColorFromRGB(0, 166, 80)},
      Lc{"Lc", ColorFromRGB(140, 214, 247)}, Lm{"Lm", ColorFromRGB(246, 150, 205)},
      Mc{"Mc", ColorFromRGB(60, 150, 210)}, mM{"mM", ColorFromRGB(200, 70, 160)};
  static const std::vector<std::vector<TInkSwatch>> sets = {
      {C, M, Y, K},
      {C, M, Y, K, Or, Gr},
      {C, M, Y, K, Lc, Lm},
      {C, M, Y, K, Or, Gr, Lc, Lm},
      {C, M, Y, K, Lc, Lm, Mc, mM},
  };
  return sets;
}

// Width and height of a paper item in millimetres; nullopt for "Custom" or an item whose
// sizes are not numbers.
struct TPaperSize {
  double Width, Height;
};
// "ANSI A" with 8.5, 11 and "i" gives 215.9 × 279.4 mm; "ISO A4" with "m" stays 210 × 297. The
// parts are views into the item's text and are used only inside this call.
std::optional<TPaperSize> PaperSizeOf(const std::string& item) {
  const std::size_t tab = item.find('\t');
  if (tab == std::string::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  std::string_view rest(item);
  rest.remove_prefix(tab + 1);
  for (;;) {
    const std::size_t next = rest.find('\t');
    // On the last field next is npos, and substr then takes all that is left.
    parts.push_back(rest.substr(0, next));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  if (parts.size() < 3) return std::nullopt;
  // Any unit other than "i" counts as millimetres.
  const double factor = parts[2] == "i" ? kMmPerInch : 1.0;
  const std::optional<double> w = ParseNumber<double>(parts[0]);
  const std::optional<double> h = ParseNumber<double>(parts[1]);
  if (!w || !h) return std::nullopt;
  return TPaperSize{*w * factor, *h * factor};
}

}  // namespace

// Fields not set here keep their values, Unidirectional among them, so the constructor clears its
// block before calling this. StoreCustomForm calls it on a block in use, where the settings
// outside the print part have to survive.
void ResetPrintPart(TDriverData& d) {
  d.BlockSize = kDriverDataSize;
  d.Model.assign(kDeviceModel);
  d.Wide42 = 0;
  d.RollMedia = 1;
  d.InkSet = 0;
  d.DotStyle = 0;
  d.PassCount = 4;
  d.XResolution = 720;
  d.YResolution = 720;
  d.MediaWidth = 1320.0f;
  d.MediaLength = 0.0f;
  d.PrinterIndex = -1;
  d.OutputFile.assign("");
}

TBitmap InkSetPicture(int inkSet, int width, int height) {
  TBitmap picture(std::max(width, 1), std::max(height, 1), pf24bit);
  TCanvas& canvas = picture.Canvas();
  canvas.Brush.Color = clBtnFace;
  canvas.FillRect(Rect(0, 0, picture.Width(), picture.Height()));
  const auto& sets = InkSetSwatches();
  // An ink set without swatches gives a picture of plain background.
  if (inkSet < 0 || inkSet >= static_cast<int>(sets.size())) return picture;
  const int letterHeight = 16;
  // The square leaves room for the letters and stays between 8 and 40 pixels: height 60 gives 40,
  // height 30 gives 10, height 20 gives 8.
  const int side = std::max(std::min(height - letterHeight - 4, 40), 8);
  const int step = side + 12;
  int x = 4;
  for (const TInkSwatch& ink : sets[static_cast<std::size_t>(inkSet)]) {
    canvas.Pen.Color = clGray;
    canvas.Brush.Color = ink.Color;
    // Set for each swatch, because the letters of the one before left the brush clear and the
    // square would stay unfilled.
    canvas.Brush.Style = bsSolid;
    canvas.Rectangle(x, 2, x + side, 2 + side);
    canvas.Brush.Style = bsClear;
    canvas.Font.Color = clBlack;
    const int tw = canvas.TextWidth(ink.Letters);
    canvas.TextOut(x + (side - tw) / 2, side + 4, ink.Letters);
    x += step;
  }
  return picture;
}

Tfcustomform::Tfcustomform(TComponent* owner) : TForm(owner) {
  SetName("fcustomform");
  SetCaption("Custom Print Mode");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 680, 436);
  // On its own the form edits a block of the print defaults.
  std::memset(&ownData_, 0, sizeof ownData_);
  ResetPrintPart(ownData_);

  ComboBox2->SetStyle(csDropDownList);
  ComboBox2->SetItems({kCustomInkSets.begin(), kCustomInkSets.end()});
  ComboBox3->SetStyle(csDropDownList);
  ComboBox3->SetItems({kCustomDotStyles.begin(), kCustomDotStyles.end()});
  // The ink set number is chosen through the combo; its spin edit only shows it.
  SpinEdit1->SetReadOnly(true);
  // Added in ink set order, so PaintBox1Paint can use the ink set number as the image index.
  for (int i = 0; i < static_cast<int>(kCustomInkSets.size()); ++i)
    ImageList1->Add(InkSetPicture(i, PaintBox1->Width(), PaintBox1->Height()));

  rportriat->SetChecked(true);
  for (TSpeedButton* unit : {dmm, dinch}) {
    unit->SetGroupIndex(1);
    unit->SetFlat(false);
  }
  dmm->SetDown(true);
  for (TLengthEdit* edit : {mmNumEdit1, mmNumEdit2}) {
    edit->SetDecimals(kMmDecimals);
    edit->SetIncrement(1.0);
  }

  ListBox1->SetColumns(kPaperColumns);
  ListBox1->SetItemHeight(kPaperItemHeight);
  ListBox1->SetOwnerDraw(true);
  ListBox1->OnDrawItem = Handler(this, &Tfcustomform::ListBox1DrawItem);
  ListBox1->SetItems({kPaperSizes.begin(), kPaperSizes.end()});

  // Runs after the lists are filled, since it selects items by index.
  RefreshCustomForm();
}

Tfcustomform::~Tfcustomform() {
  DestroyComponents();
}

void Tfcustomform::RefreshCustomForm() {
  // Setting the controls may raise their events. With the flag up, SpinChange does not store a
  // half-filled form, and the printer width buttons do not put in their own roll width.
  TFlagSet refreshingNow(*refreshing());
  const TDriverData& d = Data();
  (d.Wide42 ? ris42 : ris52)->SetChecked(true);
  (d.RollMedia ? rroll : rsheet)->SetChecked(true);
  CheckBox1->SetChecked(d.Unidirectional != 0);
  // An unknown ink set leaves the combo empty, but SpinEdit1 keeps the number and StoreCustomForm
  // writes it back unchanged. An unknown dot style differs: it shows as the first entry and is
  // stored as 0.
  ComboBox2->SetItemIndex(d.InkSet >= 0 && d.InkSet < ComboBox2->Count() ? d.InkSet : -1);
  SpinEdit1->SetValue(d.InkSet);
  ComboBox3->SetItemIndex(d.DotStyle >= 0 && d.DotStyle < ComboBox3->Count() ? d.DotStyle : 0);
  SpinEdit2->SetValue(d.PassCount);
  SpinEdit3->SetValue(d.XResolution);
  SpinEdit4->SetValue(d.YResolution);
  mmNumEdit1->SetMillimetres(d.MediaWidth);
  mmNumEdit2->SetMillimetres(d.MediaLength);
}

void Tfcustomform::StoreCustomForm() {
  TDriverData& d = Data();
  // Work goes on in a copy, so the block is never left half updated. The copy starts from the
  // block because fields without a control here must keep their values.
  TDriverData read = d;
  try {
    read.Wide42 = ris42->Checked() ? 1 : 0;
    read.RollMedia = rroll->Checked() ? 1 : 0;
    read.Unidirectional = CheckBox1->Checked() ? 1 : 0;
    read.DotStyle = std::max(ComboBox3->ItemIndex(), 0);
    // Taken from the spin edit, not the combo, which has no selection for an unknown ink set.
    read.InkSet = ReadSpin(*SpinEdit1);
    read.PassCount = ReadSpin(*SpinEdit2);
    read.XResolution = ReadSpin(*SpinEdit3);
    read.YResolution = ReadSpin(*SpinEdit4);
    read.MediaWidth = ReadLength(*mmNumEdit1);
    read.MediaLength = ReadLength(*mmNumEdit2);
    // A block the module would refuse at its next start must not be stored either: that
    // would reset every setting then, not only the print part now.
    if (Link.BlockUsable && !Link.BlockUsable(read))
      throw ZUnreadableControl("the print settings are not usable");
  } catch (const ZUnreadableControl&) {
    // One unusable value resets the whole print part: with an unreadable media width, a readable
    // resolution also goes back to 720. The values read so far are dropped with the copy.
    ResetPrintPart(d);
    return;
  }
  d = read;
}

void Tfcustomform::StoreSettings() {
  // With a callback set, storing is left to it; otherwise only this form's controls are stored.
  if (Link.StoreSettings)
    Link.StoreSettings();
  else
    StoreCustomForm();
}

void Tfcustomform::RefreshSettings() {
  if (Link.RefreshSettings)
    Link.RefreshSettings();
  else
    RefreshCustomForm();
}

void Tfcustomform::SpeedButton1Click(TComponent*) {
  StoreSettings();
  // Refreshing after the store shows what the block now holds, including the defaults if a value
  // was refused.
  RefreshSettings();
}

void Tfcustomform::ModeClick(TComponent* Sender) {
  // Any sender other than the two named buttons selects NORMAL.
  const char* mode = Sender == SpeedButton2 ? "DRAFT" : Sender == SpeedButton4 ? "HIRES" : "NORMAL";
  // The mode is applied to the stored block by way of a profile settings copy; the controls are
  // not read first, and the refresh then shows the result.
  TProfileSettings settings = ProfileSettingsOf(Data());
  SetPrintModeByName(settings, mode);
  StoreProfileSettings(settings, Data());
  RefreshSettings();
  Beep();
}

void Tfcustomform::ComboBox2Click(TComponent*) {
  // Must come before the store, which reads the ink set from this spin edit.
  SpinEdit1->SetValue(ComboBox2->ItemIndex());
  StoreSettings();
  RefreshSettings();
}

void Tfcustomform::SpinEdit1Change(TComponent*) {
  // The swatches are drawn from the spin edit's value, so each change of it needs a repaint.
  PaintBox1->Invalidate();
}

void Tfcustomform::SpinChange(TComponent*) {
  // Without this test the refresh below could change a spin edit, come back here and store and
  // refresh again without end.
  if (Refreshing()) return;
  StoreSettings();
  RefreshSettings();
}

// Changes the controls only; the block gets the new size at the next store. Length 0 matches the
// roll default in ResetPrintPart.
void Tfcustomform::SetRollWidth(double widthMm) {
  rroll->SetChecked(true);
  mmNumEdit1->SetMillimetres(widthMm);
  mmNumEdit2->SetMillimetres(0.0);
}

void Tfcustomform::ris42Click(TComponent*) {
  // During a refresh the button is set from the block, and the media width has to come from the
  // block as well.
  if (!Refreshing()) SetRollWidth(k42InchWidthMm);
}

void Tfcustomform::ris52Click(TComponent*) {
  if (!Refreshing()) SetRollWidth(k60InchWidthMm);
}

// Only the colour changes here: StoreCustomForm reads the height for a roll as well.
void Tfcustomform::MediaKindClick(TComponent*) {
  // The height counts only for sheets: on a roll it shows greyed.
  mmNumEdit2->SetColor(rsheet->Checked() ? clWindow : clBtnFace);
}

// Swaps whatever the edits hold: 210 × 297 becomes 297 × 210, and a second call turns it back.
void Tfcustomform::OrientationClick(TComponent*) {
  const double width = mmNumEdit1->Millimetres();
  mmNumEdit1->SetMillimetres(mmNumEdit2->Millimetres());
  mmNumEdit2->SetMillimetres(width);
}

// Only the display changes: 297 mm shows as 11.69 in. Storing asks for millimetres in either case,
// so the block does not depend on the chosen unit.
void Tfcustomform::UnitClick(TComponent*) {
  const bool inches = dinch->Down();
  for (TLengthEdit* edit : {mmNumEdit1, mmNumEdit2}) {
    edit->SetUnits(inches ? luInches : luMillimetres);
    edit->SetDecimals(inches ? kInchDecimals : kMmDecimals);
  }
}

void Tfcustomform::ListBox1Click(TComponent*) {
  const int index = ListBox1->ItemIndex();
  if (index < 0) return;
  const std::optional<TPaperSize> size = PaperSizeOf(ListBox1->Items()[index]);
  // "Custom" has no size and leaves the typed lengths alone.
  if (!size) return;
  const bool portrait = rportriat->Checked();
  // The list gives the short side first, so landscape swaps the two: ISO A4 becomes 297 × 210.
  mmNumEdit1->SetMillimetres(portrait ? size->Width : size->Height);
  mmNumEdit2->SetMillimetres(portrait ? size->Height : size->Width);
}

void Tfcustomform::PaintBox1Paint(TComponent*) {
  TCanvas& canvas = PaintBox1->Canvas();
  canvas.Brush.Color = clBtnFace;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(Rect(0, 0, PaintBox1->Width(), PaintBox1->Height()));
  const int inkSet = SpinEdit1->Value();
  // A number without a picture leaves the plain background just painted.
  if (inkSet >= 0 && inkSet < ImageList1->Count()) canvas.Draw(0, 0, *ImageList1->Image(inkSet));
}

void Tfcustomform::ListBox1DrawItem(TComponent*, int Index, TCanvas& Canvas, TRect Rect,
                                    TOwnerDrawState State) {
  const std::string& item = ListBox1->Items()[static_cast<std::size_t>(Index)];
  // Without a tab, find gives npos and the whole item is the name, as for "Custom".
  const std::string name = item.substr(0, item.find('\t'));
  const bool selected = (State & odSelected) != 0;
  Canvas.Brush.Style = bsSolid;
  Canvas.Brush.Color = selected ? clHighlight : clWindow;
  Canvas.FillRect(Rect);
  // The page outline in its proportions, portrait, as tall as the cell allows.
  const int areaTop = Rect.Top + 4;
  // In a cell 72 pixels high this leaves 72 - 16 - 6 = 50 for the outline.
  const int areaHeight = Rect.Bottom - Rect.Top - kPaperNameHeight - 6;
  const int cx = (Rect.Left + Rect.Right) / 2;
  Canvas.Pen.Color = selected ? clHighlightText : clWindowText;
  Canvas.Pen.Width = 1;
  if (const std::optional<TPaperSize> size = PaperSizeOf(item)) {
    const double shortSide = std::min(size->Width, size->Height);
    const double longSide = std::max(size->Width, size->Height);
    const int h = areaHeight;
    // For ISO A4 at height 50 this is 50 * 210 / 297, rounded to 35. The minimum of 4 keeps a very
    // narrow page visible.
    const int w = std::max(static_cast<int>(std::lround(h * shortSide / longSide)), 4);
    Canvas.Pen.Style = psSolid;
    Canvas.Brush.Color = clWhite;
    Canvas.Rectangle(cx - w / 2, areaTop, cx - w / 2 + w, areaTop + h);
  } else {
    // "Custom": a page of any size, drawn dashed.
    const int w = areaHeight * 3 / 4;
    Canvas.Pen.Style = psDash;
    Canvas.Brush.Style = bsClear;
    Canvas.Rectangle(cx - w / 2, areaTop, cx - w / 2 + w, areaTop + areaHeight);
    Canvas.Pen.Style = psSolid;
  }
  // The outline may have left a white brush, which would put a white box behind the name in a
  // selected cell.
  Canvas.Brush.Style = bsClear;
  Canvas.Font = ListBox1->Font();
  // Set after the font, because assigning the font replaces its colour too.
  Canvas.Font.Color = selected ? clHighlightText : clWindowText;
  const int tw = Canvas.TextWidth(name);
  Canvas.TextOut(cx - tw / 2, Rect.Bottom - kPaperNameHeight - 1, name);
}

void ConnectCustomMode(Tfcustomform& form, TSettingsLink link) {
  // The link is moved into the form, so the lines below read form.Link and not the parameter.
  form.Link = std::move(link);
  if (TPageControl* pages = form.Link.Pages) {
    // Taken before the form's pages are added, so the size comes from a page already there; if
    // there is none, they keep their own bounds.
    const TTabSheet* first = pages->Page(0);
    for (TTabSheet* page : {form.TabProperties, form.TabSize}) {
      page->SetParent(pages);
      if (first) page->SetBounds(first->Left(), first->Top(), first->Width(), first->Height());
    }
  }
  if (form.Link.comboPreset && form.Link.Registry) LoadPresetList(form.Link);
  // The constructor filled the controls before there was a link, so they are filled again.
  form.RefreshCustomForm();
}

}  // namespace zezivo
