// The standard controls of the windows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/ui/component.h"

namespace zezivo {

// ---------------------------------------------------------------- static texts and frames

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Label; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);

 private:
  TAlignment alignment_ = taLeftJustify;
  bool wordWrap_ = false;
  bool transparent_ = true;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Panel; }
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);

 private:
  TBevelCut bevelOuter_ = bvRaised;
};

class TGroupBox : public TControl {
 public:
  explicit TGroupBox(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::GroupBox; }

 protected:
  // Inside the frame, below the title.
  TRect AlignRect() const override { return Rect(2, 16, Width() - 2, Height() - 2); }
};

class TBevel : public TControl {
 public:
  explicit TBevel(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Bevel; }
};

// ---------------------------------------------------------------- image lists

// Pictures of one size, addressed by index (tab images, glyphs, animation frames).
class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner = nullptr) : TComponent(owner) {}
  TKind Kind() const override { return TKind::ImageList; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Index of the added picture.
  int Add(const TBitmap& picture);
  // The picture at index, nullptr outside the list.
  const TBitmap* Image(int index) const;
  void Clear();

 private:
  std::vector<TBitmap> images_;
};

// ---------------------------------------------------------------- buttons

class TButton : public TControl {
 public:
  explicit TButton(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Button; }
  // A button with a modal result sets its form's ModalResult before OnClick runs, so the
  // handler may put mrNone back to keep a modal form open.
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  // Enter clicks the default button of a form, Esc its cancel button.
  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  void Click() override;

 private:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

// A flat tool button. With GroupIndex 0 it never stays down; buttons of one parent that
// share a non-zero GroupIndex are exclusive (pressing one releases the others), and with
// AllowAllUp the down button of a group can also be released, so a single button with its
// own group index and AllowAllUp is a toggle.
class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::SpeedButton; }
  bool Down() const { return down_; }
  // Setting Down follows the group rules and fires no event.
  void SetDown(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int g);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  const TBitmap& Glyph() const { return glyph_; }
  void SetGlyph(const TBitmap& glyph);
  // Presses the button: a grouped button goes down (or up with AllowAllUp), then OnClick.
  void Click() override;

 private:
  void ReleaseGroup();
  bool down_ = false;
  int groupIndex_ = 0;
  bool allowAllUp_ = false;
  bool flat_ = false;
  TBitmap glyph_;
};

// A check box. Changing Checked, by code or by a click, fires OnClick.
class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::CheckBox; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  void Click() override;  // toggles Checked

 private:
  bool checked_ = false;
};

// A radio button; the radio buttons with the same parent are one group. Checking one
// unchecks the others and fires its OnClick; unchecking fires nothing, nor does a click on
// a button that is already checked.
class TRadioButton : public TControl {
 public:
  explicit TRadioButton(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::RadioButton; }
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  void Click() override;  // checks the button

 private:
  bool checked_ = false;
};

// ---------------------------------------------------------------- edits

// A one-line edit. Any change of Text fires OnChange.
class TEdit : public TControl {
 public:
  explicit TEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Edit; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  int MaxLength() const { return maxLength_; }  // 0: no limit
  void SetMaxLength(int n);
  // A person types: the text is cut to MaxLength; nothing happens when read-only.
  bool UserSetText(std::string text);
  TNotifyEvent OnChange;
  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

 protected:
  void TextChanged() override;

 private:
  bool readOnly_ = false;
  int maxLength_ = 0;
};

// An edit with a button that opens a file dialog; the chosen name becomes the text.
class TFilenameEdit : public TEdit {
 public:
  explicit TFilenameEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::FilenameEdit; }
  const std::string& FileName() const { return Text(); }
  void SetFileName(std::string name) { SetText(std::move(name)); }
  std::string Filter;  // "Description|*.ext|…"
  std::string DefaultExt;
  std::string InitialDir;
  std::string DialogTitle;
  bool SaveDialog = false;  // asks for a name to write rather than an existing file
  // The button next to the edit: runs the dialog; true when a name was chosen.
  bool ButtonClick();
};

// An edit with a button that opens a folder browser.
class TDirectoryEdit : public TEdit {
 public:
  explicit TDirectoryEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::DirectoryEdit; }
  std::string DialogTitle;
  bool ButtonClick();
};

// Whole-number spin edit. Value is kept in MinValue .. MaxValue unless both are 0; a change
// of Value fires OnChange.
class TSpinEdit : public TControl {
 public:
  explicit TSpinEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::SpinEdit; }
  int Value() const { return value_; }
  void SetValue(int v);
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int min, int max);
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  // The arrows: Value ± Increment.
  void StepUp() { SetValue(value_ + increment_); }
  void StepDown() { SetValue(value_ - increment_); }
  // A read-only spin edit shows a value that code sets (a number chosen elsewhere); a person
  // can neither type nor step it.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // A person types a text: a whole number sets the value, anything else is ignored.
  bool UserSetText(const std::string& text);
  // A person presses an arrow.
  bool UserStep(bool up);
  // Text set by code: the same rule.
  void SetText(std::string text) override;
  TNotifyEvent OnChange;

 private:
  int Clamp(int v) const;
  bool readOnly_ = false;
  int value_ = 0;
  int min_ = 0;
  int max_ = 0;
  int increment_ = 1;
};

// Real-number edit with a spin button.
class TNumberEdit : public TControl {
 public:
  explicit TNumberEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::NumberEdit; }
  double Value() const { return value_; }
  void SetValue(double v);
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  void SetRange(double min, double max);
  double Increment() const { return increment_; }
  void SetIncrement(double v) { increment_ = v; }
  int Decimals() const { return decimals_; }
  void SetDecimals(int d);
  void StepUp() { SetValue(value_ + increment_); }
  void StepDown() { SetValue(value_ - increment_); }
  // The value as the edit shows it, with Decimals places.
  std::string DisplayText() const;
  bool UserSetText(const std::string& text);
  void SetText(std::string text) override;  // a number sets the value, anything else is ignored
  TNotifyEvent OnChange;

 private:
  double Clamp(double v) const;
  double value_ = 0;
  double min_ = 0;
  double max_ = 0;
  double increment_ = 1;
  int decimals_ = 2;
};

enum TLengthUnit { luMillimetres, luInches };

// A length shown in millimetres or inches and always kept in millimetres: switching the unit
// changes only what is shown, so a stored 1320 mm stays 1320 mm whatever the unit was in
// between. The range and the increment are in millimetres; a person types in the unit shown.
// A change of the length fires OnChange.
class TLengthEdit : public TControl {
 public:
  explicit TLengthEdit(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::LengthEdit; }
  double Millimetres() const { return mm_; }
  void SetMillimetres(double mm);
  TLengthUnit Units() const { return units_; }
  void SetUnits(TLengthUnit u);
  // The length in the unit shown, and as text with Decimals places.
  double ShownValue() const;
  std::string DisplayText() const;
  // " mm" or " in".
  const char* UnitSuffix() const;
  int Decimals() const { return decimals_; }
  void SetDecimals(int d);
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  void SetRange(double minMm, double maxMm);  // both 0: no range
  double Increment() const { return increment_; }
  void SetIncrement(double mm) { increment_ = mm; }
  bool UserSetText(const std::string& text);  // a number in the unit shown
  void SetText(std::string text) override;    // the same rule, by code
  TNotifyEvent OnChange;

 private:
  double Clamp(double mm) const;
  double mm_ = 0;
  TLengthUnit units_ = luMillimetres;
  int decimals_ = 1;
  double min_ = 0;
  double max_ = 0;
  double increment_ = 1;
};

// Several lines of text. Text joins the lines with "\r\n".
class TMemo : public TControl {
 public:
  explicit TMemo(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Memo; }
  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines);
  void AddLine(std::string line);
  void Clear();
  void SetText(std::string text) override;  // split at "\r\n", "\n" or "\r"
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // Selection in characters of Text.
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  void SetSelection(int start, int length);
  void SelectAll();
  std::string SelText() const;
  // Puts the selected text on the clipboard.
  void CopyToClipboard();
  TNotifyEvent OnChange;

 private:
  void Rejoin();
  std::vector<std::string> lines_;
  bool readOnly_ = false;
  bool wordWrap_ = true;
  int selStart_ = 0;
  int selLength_ = 0;
};

// ---------------------------------------------------------------- lists

// How an item is to be drawn (OnDrawItem).
using TOwnerDrawState = uint8_t;
inline constexpr TOwnerDrawState odSelected = 1;
inline constexpr TOwnerDrawState odFocused = 2;
inline constexpr TOwnerDrawState odDisabled = 4;
using TDrawItemEvent = std::function<void(TComponent* Sender, int Index, TCanvas& Canvas,
                                          TRect Rect, TOwnerDrawState State)>;

// What list and combo boxes share: the items, a picture for each item from an image list,
// and owner drawing. An item is shown as its picture (if it has one) and its text; an
// owner-drawn control draws every item itself in OnDrawItem, on a canvas of the item's size.
class TItemsControl : public TControl {
 public:
  explicit TItemsControl(TComponent* owner = nullptr) : TControl(owner) {}
  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  // New items: none is selected; their pictures are none (-1).
  virtual void SetItems(std::vector<std::string> items);
  // The index of the added item.
  int AddItem(std::string item, int imageIndex = -1);
  void ClearItems() { SetItems({}); }
  int ItemIndex() const { return itemIndex_; }
  virtual void SetItemIndex(int index) = 0;  // -1 or outside the list: no selection
  int IndexOf(const std::string& item) const;

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  // The index in Images of item i's picture, -1 for none (also outside the list).
  int ItemImageIndex(int i) const;
  void SetItemImageIndex(int i, int imageIndex);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool v);
  // The height of an item in pixels; 0: one line of text (or the picture's height if taller).
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int h);
  TDrawItemEvent OnDrawItem;
  // Item i as it is shown at width × the item's height: OnDrawItem's drawing when owner-drawn,
  // else the picture and the text on the field (or highlight) colour.
  TBitmap ItemPicture(int index, int width, TOwnerDrawState state) const;
  // The item's height as shown: ItemHeight, or one line (16) or its picture if taller.
  int ShownItemHeight() const;

 protected:
  std::vector<std::string> items_;
  int itemIndex_ = -1;

 private:
  std::vector<int> itemImages_;
  TImageList* images_ = nullptr;
  bool ownerDraw_ = false;
  int itemHeight_ = 0;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

// A combo box. ItemIndex set by code fires nothing; a person's choice fires OnChange and
// OnClick. With csDropDown the text can also be typed.
class TComboBox : public TItemsControl {
 public:
  explicit TComboBox(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::ComboBox; }
  void SetItems(std::vector<std::string> items) override;  // ItemIndex becomes -1
  void SetItemIndex(int index) override;
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);
  bool UserSelect(int index);
  bool UserSetText(std::string text);  // csDropDown only
  // Text set by code selects the item with that text (-1 when none); a drop-down list
  // takes only the text of an item. Fires nothing.
  void SetText(std::string text) override;
  TNotifyEvent OnChange;

 private:
  TComboBoxStyle style_ = csDropDown;
};

// A list box. With Columns above 0 the items lie in that many columns, row by row, each
// item's picture above its name (a list of paper sizes shown as pictures).
class TListBox : public TItemsControl {
 public:
  explicit TListBox(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::ListBox; }
  void SetItemIndex(int index) override;
  int Columns() const { return columns_; }
  void SetColumns(int n);
  // Where item i lies in the list (before scrolling), and the item at a point (-1: none).
  TRect ItemRect(int index) const;
  int ItemAtPos(int x, int y) const;
  // A person selects an entry: OnClick.
  bool UserSelect(int index);

 private:
  int columns_ = 0;
};

// ---------------------------------------------------------------- ranges

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using TScrollEvent = std::function<void(TComponent* Sender, TScrollCode Code, int& ScrollPos)>;

// Position stays in Min .. Max; a change of Position fires OnChange.
class TScrollBar : public TControl {
 public:
  explicit TScrollBar(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::ScrollBar; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int p);
  TScrollBarKind ScrollKind() const { return kind_; }
  void SetScrollKind(TScrollBarKind k);
  int SmallChange() const { return smallChange_; }
  void SetSmallChange(int v) { smallChange_ = v; }
  int LargeChange() const { return largeChange_; }
  void SetLargeChange(int v) { largeChange_ = v; }
  // A person moves the thumb: OnScroll (which may change the target) with scTrack, the
  // new position (OnChange), then OnScroll with scEndScroll when the thumb is released.
  bool UserScroll(int position, bool release = true);
  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
  TScrollBarKind kind_ = sbHorizontal;
  int smallChange_ = 1;
  int largeChange_ = 1;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

// A slider. Position stays in Min .. Max. Every change of Position fires OnChange, also
// while a person drags the thumb; OnRelease fires when a person's change is complete (the
// thumb released, a click beside it, an arrow key), so costly work can wait for it.
class TTrackBar : public TControl {
 public:
  explicit TTrackBar(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::TrackBar; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int p);
  TTrackBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TTrackBarOrientation o);
  int Frequency() const { return frequency_; }  // a tick every that many positions
  void SetFrequency(int f);
  int PageSize() const { return pageSize_; }
  void SetPageSize(int p) { pageSize_ = std::max(p, 1); }
  // A person moves the thumb to position; release says whether the move is complete.
  bool UserSlide(int position, bool release = true);
  // A person releases the thumb where it is.
  bool UserRelease();
  bool Dragging() const { return dragging_; }
  TNotifyEvent OnChange;
  TNotifyEvent OnRelease;

 private:
  int min_ = 0;
  int max_ = 10;
  int position_ = 0;
  TTrackBarOrientation orientation_ = trHorizontal;
  int frequency_ = 1;
  int pageSize_ = 2;
  bool dragging_ = false;
};

class TProgressBar : public TControl {
 public:
  explicit TProgressBar(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::ProgressBar; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  void SetRange(int min, int max);
  int Position() const { return position_; }
  void SetPosition(int p);  // kept in Min .. Max

 private:
  int min_ = 0;
  int max_ = 100;
  int position_ = 0;
};

enum TGaugeKind { gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle, gkText };

class TGauge : public TControl {
 public:
  explicit TGauge(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Gauge; }
  int MinValue() const { return min_; }
  int MaxValue() const { return max_; }
  void SetRange(int min, int max);
  int Progress() const { return progress_; }
  void SetProgress(int p);  // kept in MinValue .. MaxValue
  // Whole percent of the range, as the gauge prints it.
  int PercentDone() const;
  TGaugeKind GaugeKind() const { return kind_; }
  void SetGaugeKind(TGaugeKind k);
  TColor ForeColor() const { return foreColor_; }
  void SetForeColor(TColor c);
  // The gauge drawn at its size as every renderer shows it: a sunken field holding the ink of
  // ForeColor up to the progress (from the left, or from the bottom for a vertical bar) with
  // a gloss along it, and the percentage in the middle. gkText shows the percentage only;
  // the pie and the needle are drawn as a horizontal bar.
  TBitmap Render() const;

 private:
  int min_ = 0;
  int max_ = 100;
  int progress_ = 0;
  TGaugeKind kind_ = gkHorizontalBar;
  TColor foreColor_ = clBlack;
};

// ---------------------------------------------------------------- status bar

struct TStatusPanel {
  std::string Text;
  int Width = 50;
};

class TStatusBar : public TControl {
 public:
  explicit TStatusBar(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::StatusBar; }
  const std::vector<TStatusPanel>& Panels() const { return panels_; }
  void SetPanels(std::vector<TStatusPanel> panels);
  void AddPanel(std::string text, int width);
  // The text of panel i; writing a panel that does not exist is a programming error.
  const std::string& PanelText(int i) const;
  void SetPanelText(int i, std::string text);
  // With SimplePanel the bar shows SimpleText instead of its panels.
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(std::string text);

 private:
  std::vector<TStatusPanel> panels_;
  bool simplePanel_ = false;
  std::string simpleText_;
};

// ---------------------------------------------------------------- pictures

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TControl {
 public:
  explicit TShape(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Shape; }
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  const TBrush& Brush() const { return brush_; }
  void SetBrush(const TBrush& b);
  void SetBrushColor(TColor c);
  const TPen& Pen() const { return pen_; }
  void SetPen(const TPen& p);
  // The shape drawn at its size (what every renderer shows).
  TBitmap Render() const;

 private:
  TShapeType shape_ = stRectangle;
  TBrush brush_;
  TPen pen_;
};

// Shows a picture. The picture can be drawn on directly (Picture().Canvas()); call
// Invalidate afterwards so the renderer shows the new pixels.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::Image; }
  TBitmap& Picture() { return picture_; }
  const TBitmap& Picture() const { return picture_; }
  void SetPicture(const TBitmap& picture);
  void SetPicture(TBitmap&& picture);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  bool Center() const { return center_; }
  void SetCenter(bool v);

 private:
  TBitmap picture_;
  bool stretch_ = false;
  bool center_ = false;
};

// An image that cycles through frames while Active (busy marks, error marks). The frame
// changes when the renderer asks (Advance), so headless runs stay repeatable.
class TAnimatedImage : public TControl {
 public:
  explicit TAnimatedImage(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::AnimatedImage; }
  bool Active() const { return active_; }
  void SetActive(bool v);
  const std::vector<TBitmap>& Frames() const { return frames_; }
  void SetFrames(std::vector<TBitmap> frames);
  int FrameIndex() const { return frame_; }
  void SetFrameIndex(int i);
  int Interval() const { return interval_; }  // milliseconds per frame
  void SetInterval(int ms);
  void Advance();  // next frame (wrapping) when active

 private:
  bool active_ = false;
  std::vector<TBitmap> frames_;
  int frame_ = 0;
  int interval_ = 100;
};

// One step of a long drawing: draws a part on the canvas, true while more is to come.
using TRenderStep = std::function<bool(TCanvas& canvas)>;

// A surface the window draws itself. It keeps a bitmap of its size; OnPaint draws on Canvas()
// when the control needs painting (Paint), and a renderer only shows the bitmap otherwise.
// Drawing on the canvas outside OnPaint also stays until the next paint. Invalidate asks for
// a paint at the next message processing; Repaint paints once, at once, and shows it.
class TPaintBox : public TControl {
 public:
  explicit TPaintBox(TComponent* owner = nullptr);
  ~TPaintBox() override;
  TKind Kind() const override { return TKind::PaintBox; }
  TCanvas& Canvas();
  const TBitmap& Surface() const { return surface_; }
  TNotifyEvent OnPaint;
  // Runs OnPaint on the surface (the surface follows the control's size); the renderer calls
  // it before it shows a paint box that NeedsPaint.
  void Paint();
  void Invalidate() override;
  // Paints at once and shows the result.
  void Repaint() override;
  bool NeedsPaint() const { return needsPaint_; }
  // Tells the renderer that the surface was drawn on outside OnPaint.
  void SurfaceChanged() { Changed(TChange::Paint); }
  // Pixels of this colour let what lies below show through (an overlay on an image);
  // clNone (the default): the surface is opaque.
  TColor TransparentColor() const { return transparentColor_; }
  void SetTransparentColor(TColor c);

  // A drawing too long for one paint (a preview an editor builds): runs step on the surface
  // until it returns false; after each step the surface is shown and messages run, so the
  // window stays usable. Esc pressed in the form, CancelRender or the box leaving the screen
  // stops it after the step that runs; so does a new render of the box started meanwhile.
  // OnPaint does not run while it renders. True when the drawing ran to its end.
  bool RenderStepped(const TRenderStep& step);
  bool Rendering() const { return rendering_; }
  void CancelRender() { cancelRender_ = true; }

 protected:
  void BoundsChanged(bool moved, bool resized) override;

 private:
  void FitSurface();
  TBitmap surface_;
  TColor transparentColor_ = clNone;
  bool needsPaint_ = true;
  bool rendering_ = false;
  bool cancelRender_ = false;
  uint32_t renderGeneration_ = 0;
};

// ---------------------------------------------------------------- pages

class TPageControl;

// A page of a page control; its parent is the page control.
class TTabSheet : public TControl {
 public:
  explicit TTabSheet(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::TabSheet; }
  TPageControl* PageControl() const;
  int PageIndex() const;  // among the pages of its page control, -1 when on none
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);  // -1: no image
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);

 private:
  int imageIndex_ = -1;
  bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(TComponent* Sender, bool& AllowChange)>;

// Pages are the tab sheets whose parent is the page control, in the order they were put on
// it; the first becomes the active page. ActivePage set by code fires nothing; a person's
// choice of a tab asks OnChanging and then fires OnChange.
class TPageControl : public TControl {
 public:
  explicit TPageControl(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::PageControl; }
  int PageCount() const;
  TTabSheet* Page(int index) const;  // nullptr outside the pages
  TTabSheet* ActivePage() const { return active_; }
  void SetActivePage(TTabSheet* page);  // a page of another control is ignored
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  // The image of a page's tab, nullptr without one.
  const TBitmap* TabImage(const TTabSheet& page) const;
  bool UserSelectPage(int index);
  TTabChangingEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  void ChildAdded(TControl* child) override;
  void ChildRemoved(TControl* child) override;
  bool ChildShown(const TControl& child) const override;

 private:
  TTabSheet* active_ = nullptr;
  TImageList* images_ = nullptr;
};

// ---------------------------------------------------------------- timers

// Fires OnTimer every Interval milliseconds while Enabled (the default) and OnTimer is set,
// from message processing; a timer never interrupts running code. Starting, stopping and
// restarting report TChange::State, so a renderer can wake up when the next timer is due.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;
  TKind Kind() const override { return TKind::Timer; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  uint32_t Interval() const { return interval_; }
  void SetInterval(uint32_t ms);
  void SetOnTimer(TNotifyEvent handler);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  // True while the timer is counting (enabled, interval above 0, with a handler).
  bool Running() const;
  // Tick count at which it fires next.
  uint32_t DueAt() const { return dueAt_; }
  // Fires the timer if it is due at tick now; true when it fired.
  bool FireIfDue(uint32_t now);

 private:
  void Restart();
  bool enabled_ = true;
  uint32_t interval_ = 1000;
  uint32_t dueAt_ = 0;
  TNotifyEvent onTimer_;
};

}  // namespace zezivo
