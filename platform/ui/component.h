// Components and controls: the object tree every window is made of.
//
// A component has a name and an owner; the owner deletes the components it owns (in reverse
// order of creation) when it is deleted itself, so a window owns all of its controls and
// menus. A control also has a parent, the control it lies on: its Left and Top are relative
// to the parent's client area, as a form designer places them. Radio buttons and grouped
// speed buttons form their groups among the children of one parent.
//
// Every property setter tells the renderer what changed (TChange), so a renderer keeps one
// widget per control up to date without knowing any window. Events are std::function
// members (OnClick …); setting a property never fires an event unless the original platform
// did so (a check box's Checked fires OnClick, an edit's Text fires OnChange; an item index
// or a page set by code fires nothing). The User… operations are what a person does: they
// act only on an enabled, visible control and fire the events a person's action fires.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/types.h"
#include "platform/ui/ui_types.h"

namespace zezivo {

class TControl;
class TForm;

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  virtual TKind Kind() const { return TKind::Component; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name);
  TComponent* Owner() const { return owner_; }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  // The components this one owns, in order of creation.
  const std::vector<TComponent*>& Components() const { return components_; }
  // The owned component of that name (letter case ignored, as on the original platform),
  // searched through the whole ownership tree; nullptr when there is none.
  TComponent* FindComponent(const std::string& name) const;
  template <class T>
  T* Find(const std::string& name) const {
    return dynamic_cast<T*>(FindComponent(name));
  }

  // Tells the renderer that an aspect of this component changed.
  void Changed(TChange what);

 protected:
  // Deletes the owned components now; a window calls it from its destructor so that its
  // controls go while the window is still whole.
  void DestroyComponents();
  // A property setter: stores the value and tells the renderer, unless nothing changes.
  template <class T, class V>
  void SetProperty(T& field, V&& value, TChange what) {
    if (value == field) return;
    field = std::forward<V>(value);
    Changed(what);
  }

 private:
  std::string name_;
  TComponent* owner_ = nullptr;
  int tag_ = 0;
  std::vector<TComponent*> components_;
};

// Creates a component of type T owned by owner (which deletes it), names it and tells the
// renderer it exists.
template <class T>
T* NewComponent(TComponent* owner, std::string name) {
  T* c = new T(owner);
  c->SetName(std::move(name));
  c->Changed(TChange::Attached);
  return c;
}

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Where a control goes when its parent changes size. An aligned control fills a side of the
// parent's client area (alTop, alBottom: the whole width at its height; alLeft, alRight: the
// whole height at its width) in the order of the parent's controls, top and bottom first;
// alClient takes what is left. A control that is not aligned keeps its distance to the
// edges it is anchored to: anchored left and right it stretches, right only it moves.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
using TAnchors = uint8_t;
inline constexpr TAnchors akLeft = 1;
inline constexpr TAnchors akTop = 2;
inline constexpr TAnchors akRight = 4;
inline constexpr TAnchors akBottom = 8;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;

  // --- tree
  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The form this control lies on (itself for a form), nullptr when it is on none.
  TForm* ParentForm() const;

  // --- geometry, relative to the parent's client area
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TRect BoundsRect() const { return Rect(left_, top_, left_ + width_, top_ + height_); }
  void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  int ClientWidth() const { return width_; }
  int ClientHeight() const { return height_; }
  TAlign Align() const { return align_; }
  void SetAlign(TAlign a);
  TAnchors Anchors() const { return anchors_; }
  void SetAnchors(TAnchors a) { anchors_ = a; }
  // Lays the aligned children out again (the toolkit does it when the control's size or an
  // aligned child changes).
  void AlignControls();
  // The position of the control's top-left corner in its form's client area.
  TPoint FormPosition() const;
  // A point of the control in screen coordinates (from the form's ClientOrigin, which counts
  // its window's frame and menu bar where a renderer knows them): where a pop-up menu drops
  // down beside a button.
  TPoint ClientToScreen(TPoint p) const;

  // --- state
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool v);  // a form shows or hides its window
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // Visible itself and on every parent (the form included).
  bool Showing() const;
  // Visible itself and on every parent below its form: what a person could reach once the
  // form is on the screen. The User… operations ask this, so a test can drive a form that
  // it never showed.
  bool VisibleOnForm() const;
  // Enabled itself and on every parent.
  bool EffectiveEnabled() const;

  const std::string& Hint() const { return hint_; }
  void SetHint(std::string hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);

  // Caption and Text are one string, as on the original platform.
  const std::string& Caption() const { return text_; }
  void SetCaption(std::string text) { SetText(std::move(text)); }
  const std::string& Text() const { return text_; }
  virtual void SetText(std::string text);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // Puts the control above its siblings (a form: its window above the other windows and
  // active); SendToBack below them. The order of Controls() is the order from back to front.
  void BringToFront();
  void SendToBack();

  // Asks the renderer to show the control again (a paint box paints at the next message
  // processing); Repaint shows it at once.
  virtual void Invalidate() { Changed(TChange::Paint); }
  virtual void Repaint() { Changed(TChange::Paint); }

  // --- events
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // The control's size changed, by code or by a person (after the new size is stored).
  TNotifyEvent OnResize;

  // What the original platform's Click does: the control's own click behaviour (a check
  // box toggles, a button sets its form's modal result …), then OnClick. Runs whatever the
  // Enabled state; code that clicks a control on purpose calls this.
  virtual void Click();
  // A person clicks the control: nothing happens unless it is visible and enabled. True
  // when the click reached the control.
  bool UserClick();
  bool UserDblClick();

  // Mouse events as a renderer or a test delivers them, in control coordinates. They fire
  // the On… events of an enabled control; a left press and release in the control also
  // clicks it (UserMouseClick).
  // A control that does more with the mouse (an inner window dragged by its title)
  // overrides them and calls these first.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  bool UserMouseClick(TMouseButton button, TShiftState shift, int x, int y);

 protected:
  // A child was put on this control or taken off it.
  virtual void ChildAdded(TControl*) {}
  virtual void ChildRemoved(TControl*) {}
  // Whether a visible child is shown (a page control shows only its active page).
  virtual bool ChildShown(const TControl&) const { return true; }
  // The bounds changed (after storing them): the control moved, changed size, or both.
  virtual void BoundsChanged(bool moved, bool resized);
  // The part of the control its aligned children share (the whole control by default).
  virtual TRect AlignRect() const { return Rect(0, 0, width_, height_); }
  // The text changed (after storing it); TEdit fires OnChange here.
  virtual void TextChanged() {}
  // A control whose click is not a plain OnClick (check boxes, buttons) overrides this;
  // the default fires OnClick.
  void FireClick();

 private:
  void AddChild(TControl* child);
  void RemoveChild(TControl* child);
  // The parent's aligned children go where they belong after a change of this control.
  void RealignParent();
  // Moves and stretches the children that are not aligned by their anchors after this
  // control changed size by dw × dh.
  void AnchorChildren(int dw, int dh);

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  bool showHint_ = false;
  std::string hint_;
  std::string text_;
  TFont font_;
  TColor color_ = clBtnFace;
  TCursor cursor_ = crDefault;
  TAlign align_ = alNone;
  TAnchors anchors_ = akLeft | akTop;
  bool aligning_ = false;
};

// The properties and handlers a window gives a control where it declares it, so that each
// control is one line of the window's class:
//
//   TButton* Button1 = Add<TButton>(this, "Button1", 196, 324, 75, 25,
//       {.Caption = "OK", .Hint = "Update Paths", .ShowHint = true, .Default = true,
//        .OnClick = Handler(this, &Tfpaths::Button1Click)});
//
// The fields are named in this order (a C++ rule for such initialisers); what is left out
// keeps the control's own default (every field has an initialiser, so leaving one out is
// no warning). Giving a control a property or handler it does not have
// (OnChange of a label) is a programming error.
struct TInit {
  std::string Caption{};
  std::string Hint{};
  bool ShowHint = false;
  int Tag = 0;
  TModalResult ModalResult = mrNone;  // buttons
  bool Default = false;               // buttons: Enter clicks it
  bool Cancel = false;                // buttons: Esc clicks it
  std::optional<bool> Visible{};
  std::optional<bool> Enabled{};
  TAlign Align = alNone;
  TAnchors Anchors = akLeft | akTop;
  TNotifyEvent OnClick{};
  TNotifyEvent OnDblClick{};
  TNotifyEvent OnChange{};  // controls with a value or text
  TNotifyEvent OnPaint{};   // paint boxes
  TMouseEvent OnMouseDown{};
  TMouseMoveEvent OnMouseMove{};
  TMouseEvent OnMouseUp{};
  TNotifyEvent OnResize{};
};

// Gives the control what init names (see TInit).
template <class T>
void ApplyInit(T& c, const TInit& init) {
  if (!init.Caption.empty()) c.SetCaption(init.Caption);
  if (!init.Hint.empty()) c.SetHint(init.Hint);
  if (init.ShowHint) c.SetShowHint(true);
  if (init.Tag != 0) c.SetTag(init.Tag);
  if constexpr (requires {
                  c.SetModalResult(mrOk);
                  c.SetDefault(true);
                  c.SetCancel(true);
                }) {
    if (init.ModalResult != mrNone) c.SetModalResult(init.ModalResult);
    if (init.Default) c.SetDefault(true);
    if (init.Cancel) c.SetCancel(true);
  } else {
    ZZ_ASSERT(init.ModalResult == mrNone && !init.Default && !init.Cancel);
  }
  if (init.Visible) c.SetVisible(*init.Visible);
  if (init.Enabled) c.SetEnabled(*init.Enabled);
  if (init.Anchors != (akLeft | akTop)) c.SetAnchors(init.Anchors);
  if (init.Align != alNone) c.SetAlign(init.Align);
  if (init.OnClick) c.OnClick = init.OnClick;
  if (init.OnDblClick) c.OnDblClick = init.OnDblClick;
  if constexpr (requires { c.OnChange = init.OnChange; }) {
    if (init.OnChange) c.OnChange = init.OnChange;
  } else {
    ZZ_ASSERT(!init.OnChange);
  }
  if constexpr (requires { c.OnPaint = init.OnPaint; }) {
    if (init.OnPaint) c.OnPaint = init.OnPaint;
  } else {
    ZZ_ASSERT(!init.OnPaint);
  }
  if (init.OnMouseDown) c.OnMouseDown = init.OnMouseDown;
  if (init.OnMouseMove) c.OnMouseMove = init.OnMouseMove;
  if (init.OnMouseUp) c.OnMouseUp = init.OnMouseUp;
  if (init.OnResize) c.OnResize = init.OnResize;
}

// Creates a control of type T owned by owner, on parent, with its name, geometry and the
// properties of init.
template <class T>
T* NewControl(TComponent* owner, TControl* parent, std::string name, int left, int top, int width,
              int height, const TInit& init = {}) {
  T* c = new T(owner);
  c->SetName(std::move(name));
  c->SetBounds(left, top, width, height);
  c->SetParent(parent);
  ApplyInit(*c, init);
  return c;
}

}  // namespace zezivo
