/*
 * Holds the state and behaviour of the standard controls, from labels and buttons to lists,
 * gauges, pages and timers. Setters store a value and report the kind of change through Changed or
 * SetProperty, while the User methods stand for a person's action: they first check that the
 * control can be reached, then go through the same state. Numeric controls clamp before they
 * compare, and write their shown text with the base class's SetText, because their own SetText
 * parses its argument. Item pictures, gauges and shapes are drawn into bitmaps, and a paint box
 * keeps a surface that can also be filled step by step while messages run.
 */
#include "platform/ui/controls.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "platform/core/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace zezivo {

namespace {

// A whole number, blanks around it allowed; nullopt for anything else.
std::optional<long long> ParseWhole(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  // from_chars takes a minus sign but no plus, so a leading plus is skipped here.
  if (*first == '+') ++first;
  long long v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  // The number must reach the last non-blank character: " +42 " gives 42, while "12 3" and a value
  // too large for 64 bits give nullopt.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

// Follows the same rules as ParseWhole for a real number. from_chars ignores the locale, so the
// decimal sign is a point: "2.5" and "1e3" are read, while "2,5" stops at the comma and is
// refused.
std::optional<double> ParseReal(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  size_t e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  if (*first == '+') ++first;
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

// The common gate of the User methods: a control that is hidden or disabled takes no input from a
// person, though code can still set it.
bool Reachable(const TControl& c) {
  return c.VisibleOnForm() && c.EffectiveEnabled();
}

int ClampInt(int v, int lo, int hi) {
  return std::min(std::max(v, lo), hi);
}

}  // namespace

// ---------------------------------------------------------------- static texts and frames

TLabel::TLabel(TComponent* owner) : TControl(owner) {}

void TLabel::SetAlignment(TAlignment a) {
  SetProperty(alignment_, a, TChange::Style);
}

void TLabel::SetWordWrap(bool v) {
  SetProperty(wordWrap_, v, TChange::Style);
}

void TLabel::SetTransparent(bool v) {
  SetProperty(transparent_, v, TChange::Style);
}

TPanel::TPanel(TComponent* owner) : TControl(owner) {}

void TPanel::SetBevelOuter(TBevelCut b) {
  SetProperty(bevelOuter_, b, TChange::Style);
}

TGroupBox::TGroupBox(TComponent* owner) : TControl(owner) {}
TBevel::TBevel(TComponent* owner) : TControl(owner) {}

// ---------------------------------------------------------------- image lists

int TImageList::Add(const TBitmap& picture) {
  images_.push_back(picture);
  Changed(TChange::Items);
  return Count() - 1;
}

const TBitmap* TImageList::Image(int index) const {
  // Callers count on null for a bad index: an item or tab without a picture passes -1 and simply
  // gets no image.
  if (index < 0 || index >= Count()) return nullptr;
  // The pointer leads into the vector's storage, so a later Add or Clear can leave it dangling.
  return &images_[static_cast<size_t>(index)];
}

void TImageList::Clear() {
  images_.clear();
  Changed(TChange::Items);
}

// ---------------------------------------------------------------- buttons

TButton::TButton(TComponent* owner) : TControl(owner) {}

void TButton::SetDefault(bool v) {
  SetProperty(default_, v, TChange::Style);
}

void TButton::Click() {
  // The form gets its modal result before the click fires, so code run by the click can still
  // replace it.
  if (modalResult_ != mrNone)
    if (TForm* form = ParentForm()) form->SetModalResult(modalResult_);
  FireClick();
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {}

// Raises the other down buttons of this group on the same parent. It writes down_ directly because
// SetDown would refuse to raise a button whose group does not allow all buttons up.
void TSpeedButton::ReleaseGroup() {
  if (!Parent()) return;
  for (TControl* c : Parent()->Controls()) {
    if (c == this || c->Kind() != TKind::SpeedButton) continue;
    auto* other = static_cast<TSpeedButton*>(c);
    if (other->groupIndex_ == groupIndex_ && other->down_) {
      other->down_ = false;
      other->Changed(TChange::State);
    }
  }
}

void TSpeedButton::SetDown(bool v) {
  // Group 0 means no group, and such a button cannot stay down.
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // The down button of a group stays down unless the group allows all buttons up.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  // The rest of the group is raised only when this button goes down, which keeps at most one of
  // them pressed.
  if (down_) ReleaseGroup();
  Changed(TChange::State);
}

void TSpeedButton::SetGroupIndex(int g) {
  if (g == groupIndex_) return;
  groupIndex_ = g;
  // A down button that leaves for group 0 comes up; one that joins another group stays down and
  // raises that group's pressed button instead.
  if (groupIndex_ == 0 && down_) {
    down_ = false;
    Changed(TChange::State);
  } else if (down_) {
    ReleaseGroup();
  }
  Changed(TChange::Style);
}

void TSpeedButton::SetAllowAllUp(bool v) {
  allowAllUp_ = v;
  // The whole group shares the setting, as the buttons of one group behave as one.
  if (groupIndex_ != 0 && Parent())
    for (TControl* c : Parent()->Controls())
      if (c->Kind() == TKind::SpeedButton) {
        auto* other = static_cast<TSpeedButton*>(c);
        if (other->groupIndex_ == groupIndex_) other->allowAllUp_ = v;
      }
  Changed(TChange::Style);
}

void TSpeedButton::SetFlat(bool v) {
  SetProperty(flat_, v, TChange::Style);
}

void TSpeedButton::SetGlyph(const TBitmap& glyph) {
  glyph_ = glyph;
  Changed(TChange::Picture);
}

void TSpeedButton::Click() {
  // The state changes before the click fires, so a handler reads the new one. The click also fires
  // when SetDown refused to raise the button.
  if (groupIndex_ != 0) SetDown(!down_);
  FireClick();
}

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner) {}

void TCheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed(TChange::State);
  // The click comes from the setter, so a change made by code fires it too. Click itself only
  // toggles, which keeps it to one event for each change.
  FireClick();
}

void TCheckBox::Click() {
  SetChecked(!checked_);
}

TRadioButton::TRadioButton(TComponent* owner) : TControl(owner) {}

void TRadioButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Changed(TChange::State);
  // Unchecking ends here: it neither touches the siblings nor fires a click. Only the button that
  // becomes checked does both.
  if (!checked_) return;
  if (Parent())
    for (TControl* c : Parent()->Controls()) {
      // The group is made of the radio buttons on the same parent, so two independent groups need
      // two parents.
      if (c == this || c->Kind() != TKind::RadioButton) continue;
      auto* other = static_cast<TRadioButton*>(c);
      if (other->checked_) {
        other->checked_ = false;
        other->Changed(TChange::State);
      }
    }
  FireClick();
}

void TRadioButton::Click() {
  // Clicking a button that is already checked changes nothing and fires nothing, as SetChecked
  // returns early.
  SetChecked(true);
}

// ---------------------------------------------------------------- edits

TEdit::TEdit(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
}

void TEdit::SetReadOnly(bool v) {
  SetProperty(readOnly_, v, TChange::Style);
}

void TEdit::SetMaxLength(int n) {
  // 0 means no limit, and a negative length counts as 0. Text already in the edit is not
  // shortened.
  maxLength_ = std::max(n, 0);
  Changed(TChange::Style);
}

bool TEdit::UserSetText(std::string text) {
  if (!Reachable(*this) || readOnly_) return false;
  // The limit is counted in bytes of the string and applied to what a person enters; longer input
  // is cut, not refused.
  if (maxLength_ > 0 && text.size() > static_cast<size_t>(maxLength_))
    text.resize(static_cast<size_t>(maxLength_));
  SetText(std::move(text));
  return true;
}

void TEdit::TextChanged() {
  if (OnChange) OnChange(this);
}

TFilenameEdit::TFilenameEdit(TComponent* owner) : TEdit(owner) {}

bool TFilenameEdit::ButtonClick() {
  if (!Reachable(*this)) return false;
  TFileDialogRequest request;
  request.DialogKind = SaveDialog ? TFileDialogKind::Save : TFileDialogKind::Open;
  request.Title = DialogTitle;
  request.Filter = Filter;
  request.DefaultExt = DefaultExt;
  request.InitialDir = InitialDir;
  // The current text is offered as the file name, and it stays as it was when the dialog yields no
  // choice.
  request.FileName = Text();
  std::optional<std::string> chosen = RunFileDialog(request);
  if (!chosen) return false;
  SetText(*chosen);
  return true;
}

TDirectoryEdit::TDirectoryEdit(TComponent* owner) : TEdit(owner) {}

bool TDirectoryEdit::ButtonClick() {
  if (!Reachable(*this)) return false;
  // A local copy carries the current folder into the dialog and the chosen one back, so a
  // cancelled dialog leaves Text untouched.
  std::string folder = Text();
  if (!SelectDirectory(DialogTitle, folder)) return false;
  SetText(folder);
  return true;
}

TSpinEdit::TSpinEdit(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  // Writes the shown text directly. The spin edit's own SetText would go through SetValue, which
  // does nothing for a value already held.
  TControl::SetText("0");
}

int TSpinEdit::Clamp(int v) const {
  // Equal limits (both 0 by default) mean no range, as on the original platform.
  if (max_ != min_) v = ClampInt(v, min_, max_);
  return v;
}

void TSpinEdit::SetValue(int v) {
  v = Clamp(v);
  // The comparison uses the clamped value: with the maximum 10 already reached, a request for 15
  // becomes 10 and fires nothing.
  if (v == value_) return;
  value_ = v;
  TControl::SetText(std::to_string(v));
  Changed(TChange::State);
  // Fires last, when value and text already agree, so a handler can read either.
  if (OnChange) OnChange(this);
}

void TSpinEdit::SetRange(int min, int max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  // Passing the old value again pulls it into the new limits. OnChange fires only if that moves
  // it: 50 becomes 20 for the range 0 to 20, while 10 stays silently.
  SetValue(value_);
}

void TSpinEdit::SetReadOnly(bool v) {
  SetProperty(readOnly_, v, TChange::Style);
}

bool TSpinEdit::UserStep(bool up) {
  if (!Reachable(*this) || readOnly_) return false;
  if (up)
    StepUp();
  else
    StepDown();
  return true;
}

bool TSpinEdit::UserSetText(const std::string& text) {
  if (!Reachable(*this) || readOnly_) return false;
  std::optional<long long> v = ParseWhole(text);
  // The number is read as 64 bits and checked before it is narrowed, so 3000000000 is refused
  // instead of wrapping to a negative value. A number that fits an int but lies outside the range
  // is clamped by SetValue.
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return false;
  SetValue(static_cast<int>(*v));
  return true;
}

// Text that is no whole number, or does not fit an int, is dropped silently, and both value and
// shown text stay.
void TSpinEdit::SetText(std::string text) {
  std::optional<long long> v = ParseWhole(text);
  if (v && *v >= INT32_MIN && *v <= INT32_MAX) SetValue(static_cast<int>(*v));
}

TNumberEdit::TNumberEdit(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  TControl::SetText(DisplayText());
}

// As in the spin edit, equal limits mean no range.
double TNumberEdit::Clamp(double v) const {
  if (max_ != min_) v = std::min(std::max(v, min_), max_);
  return v;
}

void TNumberEdit::SetValue(double v) {
  v = Clamp(v);
  if (v == value_) return;
  value_ = v;
  TControl::SetText(DisplayText());
  Changed(TChange::State);
  if (OnChange) OnChange(this);
}

void TNumberEdit::SetRange(double min, double max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  SetValue(value_);
}

void TNumberEdit::SetDecimals(int d) {
  decimals_ = ClampInt(d, 0, 15);
  // Only the text is rounded. The stored value keeps its full precision, so 2.36 shown as 2.4 with
  // one decimal comes back as 2.36 when the decimals are raised to two.
  TControl::SetText(DisplayText());
  Changed(TChange::Style);
}

std::string TNumberEdit::DisplayText() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals_, value_);
  return buf;
}

bool TNumberEdit::UserSetText(const std::string& text) {
  if (!Reachable(*this)) return false;
  std::optional<double> v = ParseReal(text);
  // On a failed parse the value and the shown text stay as they were, and false tells the caller
  // that the input was not taken.
  if (!v) return false;
  SetValue(*v);
  return true;
}

void TNumberEdit::SetText(std::string text) {
  if (std::optional<double> v = ParseReal(text)) SetValue(*v);
}

TLengthEdit::TLengthEdit(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
  TControl::SetText(DisplayText());
}

namespace {
constexpr double kMmPerInch = 25.4;
}

// The limits are in millimetres like the stored length, so a change of the shown unit leaves them
// valid.
double TLengthEdit::Clamp(double mm) const {
  if (max_ != min_) mm = std::min(std::max(mm, min_), max_);
  return mm;
}

void TLengthEdit::SetMillimetres(double mm) {
  mm = Clamp(mm);
  if (mm == mm_) return;
  mm_ = mm;
  TControl::SetText(DisplayText());
  Changed(TChange::State);
  if (OnChange) OnChange(this);
}

// Changes only how the length is shown: 50.8 mm reads as 2 inches, mm_ is untouched and OnChange
// does not fire here.
void TLengthEdit::SetUnits(TLengthUnit u) {
  if (u == units_) return;
  units_ = u;
  TControl::SetText(DisplayText());
  Changed(TChange::Style);
}

double TLengthEdit::ShownValue() const {
  return units_ == luInches ? mm_ / kMmPerInch : mm_;
}

std::string TLengthEdit::DisplayText() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals_, ShownValue());
  return buf;
}

const char* TLengthEdit::UnitSuffix() const {
  return units_ == luInches ? " in" : " mm";
}

void TLengthEdit::SetDecimals(int d) {
  decimals_ = ClampInt(d, 0, 15);
  TControl::SetText(DisplayText());
  Changed(TChange::Style);
}

void TLengthEdit::SetRange(double minMm, double maxMm) {
  ZZ_ASSERT(minMm <= maxMm);
  min_ = minMm;
  max_ = maxMm;
  Changed(TChange::Style);
  SetMillimetres(mm_);
}

bool TLengthEdit::UserSetText(const std::string& text) {
  if (!Reachable(*this)) return false;
  std::optional<double> v = ParseReal(text);
  if (!v) return false;
  // What the person sees again is what they typed: an unchanged shown text keeps the
  // stored length exactly (no round trip through the unit).
  if (text == DisplayText()) return true;
  // Shows why unchanged text returns above: 10 mm reads as 0.4 inches with one decimal, and
  // converting 0.4 back would store 10.16 mm.
  SetMillimetres(units_ == luInches ? *v * kMmPerInch : *v);
  return true;
}

// The number is taken in the unit now shown, so "2" means 2 mm or 50.8 mm. Text that does not
// parse is ignored.
void TLengthEdit::SetText(std::string text) {
  if (std::optional<double> v = ParseReal(text))
    SetMillimetres(units_ == luInches ? *v * kMmPerInch : *v);
}

TMemo::TMemo(TComponent* owner) : TControl(owner) {
  SetColor(clWindow);
}

// Derives the text from lines_, with CR LF between lines and none after the last. It must call the
// base SetText: the memo's own one splits the text and ends in Rejoin again, which would recurse
// without end.
void TMemo::Rejoin() {
  std::string joined;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) joined += "\r\n";
    joined += lines_[i];
  }
  Changed(TChange::Items);
  TControl::SetText(std::move(joined));
}

void TMemo::SetLines(std::vector<std::string> lines) {
  lines_ = std::move(lines);
  Rejoin();
}

void TMemo::AddLine(std::string line) {
  lines_.push_back(std::move(line));
  Rejoin();
}

void TMemo::Clear() {
  lines_.clear();
  selStart_ = selLength_ = 0;
  Rejoin();
}

// Splits at CR, LF or CR LF and hands the pieces to SetLines, so the stored text ends up with CR
// LF throughout. A break at the very end adds no empty line, but one in the middle does:
// "a\n\nb\n" gives "a", an empty line and "b".
void TMemo::SetText(std::string text) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(std::move(line));
      // A moved-from string has an unspecified content, so it is emptied before the next line is
      // gathered.
      line.clear();
      pending = false;
      // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += ch;
      pending = true;
    }
  }
  // Set only when characters followed the last break, so an unfinished last line is kept and empty
  // text gives no lines.
  if (pending) lines.push_back(std::move(line));
  SetLines(std::move(lines));
}

void TMemo::SetReadOnly(bool v) {
  SetProperty(readOnly_, v, TChange::Style);
}

void TMemo::SetWordWrap(bool v) {
  SetProperty(wordWrap_, v, TChange::Style);
}

// Start and length are byte offsets into Text, where each line break counts as two. The start is
// clamped first and the length then limited to what remains: with 10 bytes, start 8 and length 5
// select 2.
void TMemo::SetSelection(int start, int length) {
  const int size = static_cast<int>(Text().size());
  selStart_ = ClampInt(start, 0, size);
  selLength_ = ClampInt(length, 0, size - selStart_);
  Changed(TChange::State);
}

void TMemo::SelectAll() {
  SetSelection(0, static_cast<int>(Text().size()));
}

std::string TMemo::SelText() const {
  const int size = static_cast<int>(Text().size());
  // The text may have become shorter since the selection was set, so both values are clamped
  // again; substr throws when the start lies past the end.
  const int start = ClampInt(selStart_, 0, size);
  const int length = ClampInt(selLength_, 0, size - start);
  return Text().substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TMemo::CopyToClipboard() {
  const std::string text = SelText();
  // An empty selection leaves the clipboard's present content alone.
  if (!text.empty()) Clipboard().SetAsText(text);
}

// ---------------------------------------------------------------- lists

void TItemsControl::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  // itemImages_ runs parallel to items_, with -1 for an item without a picture. The selection is
  // dropped too, since an old index could name a different item.
  itemImages_.assign(items_.size(), -1);
  itemIndex_ = -1;
  Changed(TChange::Items);
}

int TItemsControl::AddItem(std::string item, int imageIndex) {
  items_.push_back(std::move(item));
  itemImages_.resize(items_.size(), -1);
  itemImages_.back() = std::max(imageIndex, -1);
  Changed(TChange::Items);
  return Count() - 1;
}

// The match is exact, including case, and the first of several equal items is returned.
int TItemsControl::IndexOf(const std::string& item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TItemsControl::SetImages(TImageList* images) {
  // Only the pointer is kept, so the image list must stay alive for as long as it is set here.
  images_ = images;
  Changed(TChange::Items);
}

int TItemsControl::ItemImageIndex(int i) const {
  if (i < 0 || i >= static_cast<int>(itemImages_.size())) return -1;
  return itemImages_[static_cast<size_t>(i)];
}

void TItemsControl::SetItemImageIndex(int i, int imageIndex) {
  ZZ_ASSERT(i >= 0 && i < Count());
  itemImages_.resize(items_.size(), -1);
  SetProperty(itemImages_[static_cast<size_t>(i)], std::max(imageIndex, -1), TChange::Items);
}

void TItemsControl::SetOwnerDraw(bool v) {
  SetProperty(ownerDraw_, v, TChange::Items);
}

void TItemsControl::SetItemHeight(int h) {
  // 0 stands for an automatic height, which ShownItemHeight then works out.
  SetProperty(itemHeight_, std::max(h, 0), TChange::Items);
}

// A height set by hand wins. Otherwise it is 16, or two more than the tallest picture: one of 24
// pixels gives 26. The result is above zero in both cases, which lets ItemAtPos divide by it.
int TItemsControl::ShownItemHeight() const {
  if (itemHeight_ > 0) return itemHeight_;
  int h = 16;
  if (images_)
    for (int i = 0; i < images_->Count(); ++i) h = std::max(h, images_->Image(i)->Height() + 2);
  return h;
}

TBitmap TItemsControl::ItemPicture(int index, int width, TOwnerDrawState state) const {
  const int w = std::max(width, 1);
  const int h = ShownItemHeight();
  TBitmap picture(w, h, pf24bit);
  TCanvas& canvas = picture.Canvas();
  canvas.Font = Font();
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = state & odSelected ? clHighlight : Color();
  canvas.FillRect(Rect(0, 0, w, h));
  // An index outside the list yields the bare background, in the selected colour if the state asks
  // for it.
  if (index < 0 || index >= Count()) return picture;
  // Owner drawing replaces the standard picture and text completely: without a handler the item
  // stays blank.
  if (ownerDraw_) {
    if (OnDrawItem)
      OnDrawItem(const_cast<TItemsControl*>(this), index, canvas, Rect(0, 0, w, h), state);
    return picture;
  }
  int x = 2;
  if (const TBitmap* image = images_ ? images_->Image(ItemImageIndex(index)) : nullptr) {
    canvas.Draw(x, (h - image->Height()) / 2, *image);
    // Without a picture the text starts at 2; a picture 16 wide moves it to 22.
    x += image->Width() + 4;
  }
  canvas.Font.Color = state & odSelected ? clHighlightText : Font().Color;
  canvas.Brush.Style = bsClear;
  const std::string& text = items_[static_cast<size_t>(index)];
  canvas.TextOut(x, (h - canvas.TextHeight(text)) / 2, text);
  return picture;
}

TComboBox::TComboBox(TComponent* owner) : TItemsControl(owner) {
  SetColor(clWindow);
}

void TComboBox::SetItems(std::vector<std::string> items) {
  TItemsControl::SetItems(std::move(items));
  // In this style the text is one of the items or empty, so it goes with the old items. The other
  // styles keep what was typed.
  if (style_ == csDropDownList) TControl::SetText({});
}

void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  // The base SetText is used because the combo's own one looks the text up again: with two equal
  // items, choosing the second would then select the first.
  TControl::SetText(index < 0 ? std::string() : items_[static_cast<size_t>(index)]);
  Changed(TChange::State);
}

void TComboBox::SetStyle(TComboBoxStyle s) {
  SetProperty(style_, s, TChange::Style);
}

void TComboBox::SetText(std::string text) {
  const int index = IndexOf(text);
  // A pure list refuses text that is not among its items, while empty text passes as a way to
  // clear the selection. Other styles keep unknown text with index -1.
  if (style_ == csDropDownList && index < 0 && !text.empty()) return;
  if (index != itemIndex_) {
    itemIndex_ = index;
    Changed(TChange::State);
  }
  TControl::SetText(std::move(text));
}

bool TComboBox::UserSelect(int index) {
  if (!Reachable(*this) || index < 0 || index >= Count()) return false;
  SetItemIndex(index);
  // Both events fire even when the chosen item was already selected, first OnClick and then
  // OnChange.
  if (OnClick) OnClick(this);
  if (OnChange) OnChange(this);
  return true;
}

bool TComboBox::UserSetText(std::string text) {
  if (!Reachable(*this) || style_ != csDropDown) return false;
  const int index = IndexOf(text);
  // Typed text that equals an item selects it, and any other text drops the selection. The index
  // is set before the text, so the two agree when OnChange fires.
  if (index != itemIndex_) {
    itemIndex_ = index;
    Changed(TChange::State);
  }
  TControl::SetText(std::move(text));
  if (OnChange) OnChange(this);
  return true;
}

TListBox::TListBox(TComponent* owner) : TItemsControl(owner) {
  SetColor(clWindow);
}

void TListBox::SetItemIndex(int index) {
  // An index out of range counts as no selection and raises no error.
  if (index < 0 || index >= Count()) index = -1;
  SetProperty(itemIndex_, index, TChange::State);
}

void TListBox::SetColumns(int n) {
  SetProperty(columns_, std::max(n, 0), TChange::Items);
}

// With columns the items run row by row: at 3 columns, width 300 and height 16, item 4 lies in
// column 1 of row 1, at (100, 16, 200, 32). The index itself is not checked.
TRect TListBox::ItemRect(int index) const {
  const int h = ShownItemHeight();
  if (columns_ <= 0) return Rect(0, index * h, Width(), (index + 1) * h);
  const int w = Width() / columns_;
  const int col = index % columns_;
  const int row = index / columns_;
  return Rect(col * w, row * h, (col + 1) * w, (row + 1) * h);
}

int TListBox::ItemAtPos(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width()) return -1;
  const int h = ShownItemHeight();
  int index = y / h;
  if (columns_ > 0) {
    // At least 1, as a list narrower than its number of columns would otherwise cause a division
    // by zero.
    const int w = std::max(Width() / columns_, 1);
    // Rounding down can leave a strip at the right that belongs to no column: width 100 with 3
    // columns gives 33 each, so x = 99 falls in a fourth and hits nothing.
    if (x / w >= columns_) return -1;
    index = index * columns_ + x / w;
  }
  return index < Count() ? index : -1;
}

bool TListBox::UserSelect(int index) {
  if (!Reachable(*this) || index < 0 || index >= Count()) return false;
  SetItemIndex(index);
  if (OnClick) OnClick(this);
  return true;
}

// ---------------------------------------------------------------- ranges

TScrollBar::TScrollBar(TComponent* owner) : TControl(owner) {}

void TScrollBar::SetRange(int min, int max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  // Brings the old position into the new limits, which fires OnChange only if it has to move.
  SetPosition(position_);
}

void TScrollBar::SetPosition(int p) {
  p = ClampInt(p, min_, max_);
  if (p == position_) return;
  position_ = p;
  Changed(TChange::State);
  if (OnChange) OnChange(this);
}

void TScrollBar::SetScrollKind(TScrollBarKind k) {
  SetProperty(kind_, k, TChange::Style);
}

bool TScrollBar::UserScroll(int position, bool release) {
  if (!Reachable(*this)) return false;
  int p = ClampInt(position, min_, max_);
  // The tracking event comes before the position is stored, so a handler that asks the bar still
  // reads the old one. SetPosition clamps p once more afterwards.
  if (OnScroll) OnScroll(this, scTrack, p);
  SetPosition(p);
  if (release && OnScroll) {
    // The end event gets a local copy, so the stored position cannot be altered through the
    // argument.
    int q = position_;
    OnScroll(this, scEndScroll, q);
  }
  return true;
}

TTrackBar::TTrackBar(TComponent* owner) : TControl(owner) {}

void TTrackBar::SetRange(int min, int max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  SetPosition(position_);
}

void TTrackBar::SetPosition(int p) {
  p = ClampInt(p, min_, max_);
  if (p == position_) return;
  position_ = p;
  Changed(TChange::State);
  if (OnChange) OnChange(this);
}

void TTrackBar::SetOrientation(TTrackBarOrientation o) {
  SetProperty(orientation_, o, TChange::Style);
}

void TTrackBar::SetFrequency(int f) {
  // The tick spacing is kept at 1 or more.
  SetProperty(frequency_, std::max(f, 1), TChange::Style);
}

bool TTrackBar::UserSlide(int position, bool release) {
  if (!Reachable(*this)) return false;
  // Set before the position changes, so an OnChange handler can tell a drag in progress from the
  // final value.
  dragging_ = !release;
  SetPosition(position);
  if (release && OnRelease) OnRelease(this);
  return true;
}

// Ends a drag without giving a new position, and OnRelease fires whether or not a drag was
// running.
bool TTrackBar::UserRelease() {
  if (!Reachable(*this)) return false;
  dragging_ = false;
  if (OnRelease) OnRelease(this);
  return true;
}

TProgressBar::TProgressBar(TComponent* owner) : TControl(owner) {}

void TProgressBar::SetRange(int min, int max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  SetPosition(position_);
}

void TProgressBar::SetPosition(int p) {
  p = ClampInt(p, min_, max_);
  SetProperty(position_, p, TChange::State);
}

TGauge::TGauge(TComponent* owner) : TControl(owner) {}

void TGauge::SetRange(int min, int max) {
  ZZ_ASSERT(min <= max);
  min_ = min;
  max_ = max;
  Changed(TChange::Style);
  SetProgress(progress_);
}

void TGauge::SetProgress(int p) {
  p = ClampInt(p, min_, max_);
  SetProperty(progress_, p, TChange::State);
}

int TGauge::PercentDone() const {
  // An empty range would divide by zero, so it counts as 0 percent.
  if (max_ == min_) return 0;
  // Multiplying as long long avoids an int overflow once the progress passes about 21 million. The
  // result is rounded down, so 2 of 3 gives 66 and 100 appears only at the maximum.
  return static_cast<int>((static_cast<long long>(progress_ - min_) * 100) / (max_ - min_));
}

void TGauge::SetGaugeKind(TGaugeKind k) {
  SetProperty(kind_, k, TChange::Style);
}

void TGauge::SetForeColor(TColor c) {
  SetProperty(foreColor_, c, TChange::Color);
}

namespace {

// Of two colours, a part t (0..1) of the second.
TColor MixColors(TColor a, TColor b, double t) {
  // System colours must be resolved to real RGB values before their channels can be read.
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  // The bytes are promoted to int, so the difference may be negative, and the 0.5 rounds to the
  // nearest value: half way from 200 to 100 is 150.
  auto ch = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
  return ColorFromRGB(ch(RedOf(a), RedOf(b)), ch(GreenOf(a), GreenOf(b)), ch(BlueOf(a), BlueOf(b)));
}

}  // namespace

TBitmap TGauge::Render() const {
  // Four pixels leave at least two inside the one-pixel edges.
  const int w = std::max(Width(), 4);
  const int h = std::max(Height(), 4);
  TBitmap picture(w, h, pf24bit);
  TCanvas& c = picture.Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWindow;
  c.FillRect(Rect(0, 0, w, h));
  // The sunken edge of the field.
  c.Brush.Color = clBtnShadow;
  c.FillRect(Rect(0, 0, w, 1));
  c.FillRect(Rect(0, 0, 1, h));
  // Drawn after the shadow, so the bottom-left and top-right corners, which both colours cover,
  // end up light.
  c.Brush.Color = clBtnHighlight;
  c.FillRect(Rect(0, h - 1, w, h));
  c.FillRect(Rect(w - 1, 0, w, h));
  const int percent = PercentDone();
  if (kind_ != gkText) {
    const bool vertical = kind_ == gkVerticalBar;
    const int inner = vertical ? h - 2 : w - 2;
    // The fill is measured without the two edge pixels: width 152 leaves 150, and 33 percent of
    // that is 49.
    const int filled = inner * percent / 100;
    const int across = vertical ? w - 2 : h - 2;
    // Across the bar the ink is lit from above left: lighter a third of the way, darker at
    // the far edge, as ink seen through a window of a tank.
    for (int i = 0; i < across; ++i) {
      // Runs from 0 at the first line across the bar to 1 at the last.
      const double t = static_cast<double>(i) / std::max(across - 1, 1);
      // White is mixed in from none at t = 0 up to 0.35 at t = 0.2, then less and less until the
      // highlight stops at 0.33.
      const double light = t < 0.33 ? 0.35 * (1 - std::abs(t - 0.2) / 0.2) : 0.0;
      // Black sets in at t = 0.6 and grows to a quarter at the far edge.
      const double dark = t > 0.6 ? 0.25 * (t - 0.6) / 0.4 : 0.0;
      TColor ink = MixColors(foreColor_, clWhite, std::max(light, 0.0));
      ink = MixColors(ink, clBlack, dark);
      c.Brush.Color = ink;
      if (vertical)
        c.FillRect(Rect(1 + i, h - 1 - filled, 2 + i, h - 1));
      else
        c.FillRect(Rect(1, 1 + i, 1 + filled, 2 + i));
    }
    // The surface of the ink, a lighter line.
    if (filled > 1) {
      // The line replaces the last row or column of the fill, so a fill of a single pixel goes
      // without it.
      c.Brush.Color = MixColors(foreColor_, clWhite, 0.45);
      if (vertical)
        c.FillRect(Rect(1, h - 1 - filled, w - 1, h - filled));
      else
        c.FillRect(Rect(filled, 1, filled + 1, h - 1));
    }
  }
  const std::string text = std::to_string(percent) + "%";
  c.Font = Font();
  c.Brush.Style = bsClear;
  const int tw = c.TextWidth(text), th = c.TextHeight(text);
  const int tx = (w - tw) / 2, ty = (h - th) / 2;
  // The text stands out from what lies under its middle.
  const TColor under =
      ColorToRGB(picture.Pixel(std::clamp(w / 2, 0, w - 1), std::clamp(h / 2, 0, h - 1)));
  // Weighs red, green and blue 3 : 6 : 1, roughly as the eye does. Pure blue gives 25 and gets
  // white text, pure green gives 153 and gets black. The pixel is read before the text is drawn
  // over it.
  const int lum = (RedOf(under) * 3 + GreenOf(under) * 6 + BlueOf(under)) / 10;
  c.Font.Color = lum < 128 ? clWhite : clBlack;
  c.TextOut(tx, ty, text);
  return picture;
}

// ---------------------------------------------------------------- status bar

TStatusBar::TStatusBar(TComponent* owner) : TControl(owner) {}

void TStatusBar::SetPanels(std::vector<TStatusPanel> panels) {
  panels_ = std::move(panels);
  Changed(TChange::Items);
}

void TStatusBar::AddPanel(std::string text, int width) {
  panels_.push_back({std::move(text), width});
  Changed(TChange::Items);
}

// The index must name an existing panel. The reference leads into panels_, so adding or replacing
// panels can leave it dangling.
const std::string& TStatusBar::PanelText(int i) const {
  ZZ_ASSERT(i >= 0 && i < static_cast<int>(panels_.size()));
  return panels_[static_cast<size_t>(i)].Text;
}

void TStatusBar::SetPanelText(int i, std::string text) {
  ZZ_ASSERT(i >= 0 && i < static_cast<int>(panels_.size()));
  auto& panel = panels_[static_cast<size_t>(i)];
  // Setting the same text again reports no change, which keeps frequent status updates cheap.
  if (panel.Text == text) return;
  panel.Text = std::move(text);
  Changed(TChange::Items);
}

void TStatusBar::SetSimplePanel(bool v) {
  SetProperty(simplePanel_, v, TChange::Style);
}

void TStatusBar::SetSimpleText(std::string text) {
  if (text == simpleText_) return;
  simpleText_ = std::move(text);
  Changed(TChange::Text);
}

// ---------------------------------------------------------------- pictures

TShape::TShape(TComponent* owner) : TControl(owner) {}

void TShape::SetShape(TShapeType s) {
  SetProperty(shape_, s, TChange::Style);
}

void TShape::SetBrush(const TBrush& b) {
  brush_ = b;
  Changed(TChange::Color);
}

void TShape::SetBrushColor(TColor c) {
  if (c == brush_.Color) return;
  brush_.Color = c;
  Changed(TChange::Color);
}

void TShape::SetPen(const TPen& p) {
  pen_ = p;
  Changed(TChange::Color);
}

TBitmap TShape::Render() const {
  const int w = std::max(Width(), 1);
  const int h = std::max(Height(), 1);
  TBitmap picture(w, h);
  TCanvas& canvas = picture.Canvas();
  // What lies behind the shape: the colour of its parent.
  canvas.Brush.Color = Parent() ? Parent()->Color() : clBtnFace;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(Rect(0, 0, w, h));
  canvas.Pen = pen_;
  // Set only after the background is filled, because that fill uses the canvas brush as well.
  canvas.Brush = brush_;
  int x = 0, y = 0, sw = w, sh = h;
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    // The equal-sided shapes take the shorter side and are centred: in 100 by 60 the side is 60, x
    // is 20 and y is 0.
    const int side = std::min(w, h);
    x = (w - side) / 2;
    y = (h - side) / 2;
    sw = sh = side;
  }
  // Rounded corners are drawn square: the canvas has no rounded rectangle.
  if (shape_ == stEllipse || shape_ == stCircle)
    canvas.Ellipse(x, y, x + sw, y + sh);
  else
    canvas.Rectangle(x, y, x + sw, y + sh);
  return picture;
}

TImage::TImage(TComponent* owner) : TControl(owner) {}

void TImage::SetPicture(const TBitmap& picture) {
  picture_ = picture;
  Changed(TChange::Picture);
}

void TImage::SetPicture(TBitmap&& picture) {
  picture_ = std::move(picture);
  Changed(TChange::Picture);
}

void TImage::SetStretch(bool v) {
  SetProperty(stretch_, v, TChange::Style);
}

void TImage::SetCenter(bool v) {
  SetProperty(center_, v, TChange::Style);
}

TAnimatedImage::TAnimatedImage(TComponent* owner) : TControl(owner) {}

void TAnimatedImage::SetActive(bool v) {
  SetProperty(active_, v, TChange::State);
}

void TAnimatedImage::SetFrames(std::vector<TBitmap> frames) {
  frames_ = std::move(frames);
  // The old index could lie past the end of the new frames, so the animation starts again at the
  // first.
  frame_ = 0;
  Changed(TChange::Picture);
}

void TAnimatedImage::SetFrameIndex(int i) {
  // Without frames there is no valid index, and the upper limit below would be -1.
  if (frames_.empty()) return;
  i = ClampInt(i, 0, static_cast<int>(frames_.size()) - 1);
  SetProperty(frame_, i, TChange::Picture);
}

void TAnimatedImage::SetInterval(int ms) {
  interval_ = std::max(ms, 1);
  Changed(TChange::Style);
}

void TAnimatedImage::Advance() {
  if (!active_ || frames_.empty()) return;
  // Wraps to the first frame after the last: with 3 frames, 2 is followed by 0. The interval is
  // not consulted here, so the caller sets the pace.
  frame_ = (frame_ + 1) % static_cast<int>(frames_.size());
  Changed(TChange::Picture);
}

TPaintBox::TPaintBox(TComponent* owner) : TControl(owner) {}

// The form holds a plain pointer to the box whose stepped render runs, and it must not outlive the
// box.
TPaintBox::~TPaintBox() {
  if (TForm* form = ParentForm(); form && form->steppedRender_ == this)
    form->steppedRender_ = nullptr;
}

// A resize during a stepped render raises no flag, because the next step fits the surface itself.
void TPaintBox::BoundsChanged(bool moved, bool resized) {
  // A new size needs a new picture; a move shows the same one elsewhere.
  if (resized && !rendering_) needsPaint_ = true;
  TControl::BoundsChanged(moved, resized);
}

// Calls step until it returns false, and shows the surface and handles messages after each turn so
// that the program keeps responding. Those messages may cancel the render, hide the box or start
// another render, and each of these ends the loop. The result is true only when step itself
// reported the end.
bool TPaintBox::RenderStepped(const TRenderStep& step) {
  // A render started while this one runs (from a handler its messages ran) replaces it.
  const uint32_t generation = ++renderGeneration_;
  TForm* form = ParentForm();
  rendering_ = true;
  cancelRender_ = false;
  needsPaint_ = false;
  if (form) form->steppedRender_ = this;
  // Only the newest render may clear the shared state. If a nested render has replaced this one,
  // its number no longer matches, and resetting here could switch off a render still in progress.
  auto end = [&] {
    if (generation != renderGeneration_) return;
    rendering_ = false;
    if (form && form->steppedRender_ == this) form->steppedRender_ = nullptr;
  };
  bool more = true;
  try {
    while (more && !cancelRender_ && generation == renderGeneration_) {
      // Repeated on each turn, since the messages handled in between may have resized the box.
      FitSurface();
      more = step(surface_.Canvas());
      SurfaceChanged();
      // Leaves before messages run, so a finished render cannot be cancelled or replaced at the
      // last moment.
      if (!more) break;
      ProcessMessages();
      if (!Showing()) break;
    }
  } catch (...) {
    // Without this an exception would leave rendering_ set, and Paint would return early from then
    // on.
    end();
    throw;
  }
  end();
  return !more;
}

void TPaintBox::FitSurface() {
  const int w = std::max(Width(), 1);
  const int h = std::max(Height(), 1);
  if (surface_.Width() != w || surface_.Height() != h) surface_.SetSize(w, h);
}

TCanvas& TPaintBox::Canvas() {
  FitSurface();
  return surface_.Canvas();
}

void TPaintBox::Paint() {
  if (rendering_) return;  // the render in progress owns the surface
  FitSurface();
  // Cleared before the handler runs, so an Invalidate made inside OnPaint is not lost.
  needsPaint_ = false;
  if (OnPaint) OnPaint(this);
}

// Only marks the picture as outdated and reports it; Repaint runs OnPaint at once instead.
void TPaintBox::Invalidate() {
  needsPaint_ = true;
  Changed(TChange::Paint);
}

void TPaintBox::SetTransparentColor(TColor c) {
  SetProperty(transparentColor_, c, TChange::Style);
}

void TPaintBox::Repaint() {
  Paint();
  Changed(TChange::Paint);
}

// ---------------------------------------------------------------- pages

TTabSheet::TTabSheet(TComponent* owner) : TControl(owner) {}

TPageControl* TTabSheet::PageControl() const {
  return Parent() && Parent()->Kind() == TKind::PageControl ? static_cast<TPageControl*>(Parent())
                                                            : nullptr;
}

// Counts tab sheets only, in the order of the page control's children, and gives -1 for a sheet
// that is not on one.
int TTabSheet::PageIndex() const {
  TPageControl* pc = PageControl();
  if (!pc) return -1;
  for (int i = 0; i < pc->PageCount(); ++i)
    if (pc->Page(i) == this) return i;
  return -1;
}

void TTabSheet::SetImageIndex(int i) {
  if (i < -1) i = -1;
  SetProperty(imageIndex_, i, TChange::Picture);
}

void TTabSheet::SetTabVisible(bool v) {
  SetProperty(tabVisible_, v, TChange::Visible);
}

TPageControl::TPageControl(TComponent* owner) : TControl(owner) {}

int TPageControl::PageCount() const {
  int n = 0;
  for (TControl* c : Controls())
    if (c->Kind() == TKind::TabSheet) ++n;
  return n;
}

// The counter moves only for tab sheets, as the kind is tested first: among a button, sheet A and
// sheet B, Page(1) is B. A negative or too large index gives null.
TTabSheet* TPageControl::Page(int index) const {
  int n = 0;
  for (TControl* c : Controls())
    if (c->Kind() == TKind::TabSheet && n++ == index) return static_cast<TTabSheet*>(c);
  return nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another parent is ignored, but null is accepted and means no active page. No
  // OnChanging or OnChange fires on this path, unlike in UserSelectPage.
  if (page && page->Parent() != this) return;
  SetProperty(active_, page, TChange::State);
}

int TPageControl::ActivePageIndex() const {
  return active_ ? active_->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int index) {
  // An index without a page gives null and so clears the active page.
  SetActivePage(Page(index));
}

void TPageControl::SetImages(TImageList* images) {
  images_ = images;
  Changed(TChange::Picture);
}

const TBitmap* TPageControl::TabImage(const TTabSheet& page) const {
  if (!images_ || page.Parent() != this) return nullptr;
  return images_->Image(page.ImageIndex());
}

bool TPageControl::UserSelectPage(int index) {
  TTabSheet* page = Page(index);
  // The null test must stand before the calls on page.
  if (!Reachable(*this) || !page || !page->TabVisible() || !page->Enabled()) return false;
  if (page == active_) return true;
  bool allow = true;
  // Asked while the old page is still active. A handler that refuses through allow keeps that
  // page, and OnChange does not fire.
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  SetActivePage(page);
  if (OnChange) OnChange(this);
  return true;
}

void TPageControl::ChildAdded(TControl* child) {
  // The first sheet added to a control without an active page becomes the active one.
  if (!active_ && child->Kind() == TKind::TabSheet) SetActivePage(static_cast<TTabSheet*>(child));
}

void TPageControl::ChildRemoved(TControl* child) {
  // The child may be half destroyed: compare addresses only.
  if (child == active_) {
    active_ = Page(0);
    Changed(TChange::State);
  }
}

bool TPageControl::ChildShown(const TControl& child) const {
  // Hides each sheet but the active one; children of other kinds are not affected by the page
  // choice.
  return child.Kind() != TKind::TabSheet || &child == active_;
}

// ---------------------------------------------------------------- timers

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  // The application was given this timer's address by TimerStarted, so it has to be told before
  // the object goes.
  Application().TimerStopped(*this);
}

bool TTimer::Running() const {
  // All three are needed: enabled, an interval above 0 and a handler. Restart registers or
  // withdraws the timer by this test.
  return enabled_ && interval_ > 0 && static_cast<bool>(onTimer_);
}

void TTimer::Restart() {
  if (Running()) {
    // Counts a full interval from now, so a change to the interval or the handler also discards
    // the time already waited.
    dueAt_ = Application().Now() + interval_;
    Application().TimerStarted(*this);
  } else {
    Application().TimerStopped(*this);
  }
  Changed(TChange::State);
}

void TTimer::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Restart();
}

void TTimer::SetInterval(uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Restart();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  // Handlers are not compared, so setting even the same one again starts the wait anew.
  Restart();
}

// The signed difference orders the two ticks across the wrap: due at 0xFFFFFFF0 and called at
// 0x10, it is 32 and the timer fires. This holds while they lie less than 2^31 ms apart.
bool TTimer::FireIfDue(uint32_t now) {
  // Wrap-safe: the tick count wraps after 49.7 days.
  if (!Running() || static_cast<int32_t>(now - dueAt_) < 0) return false;
  // Counted from now and not from the missed time, so a late call fires once without catching up:
  // due at 1000 with interval 100 and called at 1250, the next is 1350. It is set before the
  // handler runs, so a Restart from there is not overwritten.
  dueAt_ = now + interval_;
  TNotifyEvent handler = onTimer_;  // the handler may replace itself
  handler(this);
  return true;
}

}  // namespace zezivo
