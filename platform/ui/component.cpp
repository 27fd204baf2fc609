/*
 * Keeps two trees in step: owners, which delete what they own, and parents, which place and order
 * the controls lying on them. Setters store the new value first and then report it through
 * Changed, so the renderer and handlers read the new state. A size change runs through SetBounds,
 * which moves the anchored children, lays out the aligned ones and lets the parent put an aligned
 * control back in its place. These calls nest, and the aligning_ flag together with the early
 * return for equal bounds ends the recursion. The User… operations check visibility and enabling
 * along the parent chain before they fire anything.
 */
#include "platform/ui/component.h"

#include <algorithm>
#include <cctype>

#include "platform/core/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

namespace zezivo {

namespace {

// The size test must come first, because std::equal reads as many characters of b as a has. The
// casts are needed since tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// ---------------------------------------------------------------- TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) std::erase(owner_->components_, this);
  if (TRenderer* r = Application().RendererIfAny()) r->Destroyed(*this);
}

void TComponent::DestroyComponents() {
  // Newest first: a control made after its parent goes before it.
  while (!components_.empty()) {
    // Taken off the list and cut loose before the delete, so that the child's destructor does not
    // search this list again and the loop sees a shorter list each time.
    TComponent* c = components_.back();
    components_.pop_back();
    c->owner_ = nullptr;
    delete c;
  }
}

void TComponent::SetName(std::string name) {
  name_ = std::move(name);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  // Direct children are tried before any deeper level, so a near match wins over a nested one;
  // among direct children with equal names the one created first is found.
  for (TComponent* c : components_)
    if (SameName(c->name_, name)) return c;
  for (TComponent* c : components_)
    if (TComponent* found = c->FindComponent(name)) return found;
  return nullptr;
}

void TComponent::Changed(TChange what) {
  // Asking for a renderer only if one exists keeps a mere property change from creating the
  // headless default.
  if (TRenderer* r = Application().RendererIfAny()) r->Changed(*this, what);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // Children are owned elsewhere and may live on; without this their destructors would call
  // RemoveChild on a deleted parent.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  if (parent_) parent_->RemoveChild(this);
}

void TControl::AddChild(TControl* child) {
  controls_.push_back(child);
  ChildAdded(child);
  if (child->align_ != alNone) AlignControls();
}

void TControl::RemoveChild(TControl* child) {
  std::erase(controls_, child);
  ChildRemoved(child);
  // The child may be half destroyed: its own fields are not read.
  for (TControl* c : controls_)
    if (c->align_ != alNone) {
      // One call lays out all aligned children, so finding a single one is enough.
      AlignControls();
      break;
    }
}

void TControl::SetAlign(TAlign a) {
  if (a == align_) return;
  align_ = a;
  // Also runs on a change to alNone: the siblings take over the freed space while this control
  // keeps its last bounds.
  RealignParent();
}

void TControl::RealignParent() {
  if (parent_ && !parent_->aligning_) parent_->AlignControls();
}

void TControl::AlignControls() {
  if (aligning_) return;
  aligning_ = true;
  // r is the space still free, and each placed child cuts its strip off. In a 200 × 100 area a top
  // child 20 high gets 200 × 20, a left child 50 wide then gets 50 × 80 at (50 less, so 0, 20),
  // and the client child gets 150 × 80 at (50, 20).
  TRect r = AlignRect();
  auto place = [](TControl* c, int l, int t, int w, int h) { c->SetBounds(l, t, w, h); };
  for (TAlign side : {alTop, alBottom, alLeft, alRight, alClient})
    for (TControl* c : std::vector<TControl*>(controls_)) {
      if (c->align_ != side || !c->visible_) continue;
      const int w = r.Right - r.Left, h = r.Bottom - r.Top;
      switch (side) {
        case alTop:
          place(c, r.Left, r.Top, w, c->height_);
          // The limit keeps r from turning inside out when a child is higher than the space left;
          // the child itself keeps its full height.
          r.Top = std::min(r.Top + c->height_, r.Bottom);
          break;
        case alBottom:
          place(c, r.Left, r.Bottom - c->height_, w, c->height_);
          r.Bottom = std::max(r.Bottom - c->height_, r.Top);
          break;
        case alLeft:
          place(c, r.Left, r.Top, c->width_, h);
          r.Left = std::min(r.Left + c->width_, r.Right);
          break;
        case alRight:
          place(c, r.Right - c->width_, r.Top, c->width_, h);
          r.Right = std::max(r.Right - c->width_, r.Left);
          break;
        default:
          // r is not reduced here, so several alClient children all get the same rectangle.
          place(c, r.Left, r.Top, w, h);
          break;
      }
    }
  aligning_ = false;
}

void TControl::AnchorChildren(int dw, int dh) {
  for (TControl* c : std::vector<TControl*>(controls_)) {
    if (c->align_ != alNone) continue;
    const TAnchors a = c->anchors_;
    int l = c->left_, t = c->top_, w = c->width_, h = c->height_;
    // With dw = 30, a control anchored left and right grows by 30, one anchored right only moves
    // by 30, and one anchored to neither side moves by 15.
    if (a & akRight) {
      if (a & akLeft)
        w += dw;
      else
        l += dw;
    } else if (!(a & akLeft)) {
      l += dw / 2;  // anchored to neither side: keeps its place in the middle
    }
    if (a & akBottom) {
      if (a & akTop)
        h += dh;
      else
        t += dh;
    } else if (!(a & akTop)) {
      t += dh / 2;
    }
    c->SetBounds(l, t, w, h);
  }
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_) return;
  for (TControl* p = parent; p; p = p->parent_)
    ZZ_ASSERT(p != this);  // a control cannot lie on itself
  if (parent_) parent_->RemoveChild(this);
  parent_ = parent;
  // parent_ is already set here, so ChildAdded and the layout it may start see the new parent.
  if (parent_) parent_->AddChild(this);
  Changed(TChange::Attached);
}

TForm* TControl::ParentForm() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (c->Kind() == TKind::Form) return const_cast<TForm*>(static_cast<const TForm*>(c));
  return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  const bool moved = left != left_ || top != top_;
  const bool resized = width != width_ || height != height_;
  const int dw = width - width_, dh = height - height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Changed(TChange::Geometry);
  if (resized) {
    AnchorChildren(dw, dh);
    AlignControls();
  }
  // An aligned control cannot keep bounds that its parent's layout contradicts: a visible alTop
  // child set to width 50 in a parent 200 wide is set back to 200 by a nested SetBounds, whose
  // BoundsChanged runs before the one below.
  if (align_ != alNone) RealignParent();
  BoundsChanged(moved, resized);
}

void TControl::BoundsChanged(bool, bool resized) {
  if (resized && OnResize) OnResize(this);
}

void TControl::BringToFront() {
  if (parent_) {
    std::erase(parent_->controls_, this);
    parent_->controls_.push_back(this);
  }
  Changed(TChange::ZOrder);
}

void TControl::SendToBack() {
  if (parent_) {
    std::erase(parent_->controls_, this);
    parent_->controls_.insert(parent_->controls_.begin(), this);
  }
  Changed(TChange::ZOrder);
}

TPoint TControl::FormPosition() const {
  TPoint p{0, 0};
  // Stops below the form, whose own position is not part of the sum: a button at (10, 5) on a
  // panel at (100, 40) gives (110, 45).
  for (const TControl* c = this; c && c->Kind() != TKind::Form; c = c->parent_) {
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

TPoint TControl::ClientToScreen(TPoint p) const {
  const TPoint origin = FormPosition();
  p.X += origin.X;
  p.Y += origin.Y;
  if (const TForm* form = ParentForm()) {
    const TPoint client = form->ClientOrigin();
    p.X += client.X;
    p.Y += client.Y;
  }
  return p;
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Changed(TChange::Visible);
  // The layout skips hidden controls, so hiding one gives its strip to the siblings and showing it
  // claims the strip again.
  if (align_ != alNone) RealignParent();
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Changed(TChange::Enabled);
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_ || (c->parent_ && !c->parent_->ChildShown(*c))) return false;
  return true;
}

bool TControl::VisibleOnForm() const {
  for (const TControl* c = this; c && c->Kind() != TKind::Form; c = c->parent_)
    if (!c->visible_ || (c->parent_ && !c->parent_->ChildShown(*c))) return false;
  return true;
}

bool TControl::EffectiveEnabled() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->enabled_) return false;
  return true;
}

void TControl::SetHint(std::string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  Changed(TChange::Hint);
}

void TControl::SetShowHint(bool v) {
  if (v == showHint_) return;
  showHint_ = v;
  Changed(TChange::Hint);
}

void TControl::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  Changed(TChange::Text);
  TextChanged();
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  Changed(TChange::Font);
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed(TChange::Color);
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Changed(TChange::Cursor);
}

void TControl::FireClick() {
  if (OnClick) OnClick(this);
}

void TControl::Click() {
  FireClick();
}

bool TControl::UserClick() {
  if (!VisibleOnForm() || !EffectiveEnabled()) return false;
  Click();
  return true;
}

bool TControl::UserDblClick() {
  if (!VisibleOnForm() || !EffectiveEnabled()) return false;
  if (OnDblClick) OnDblClick(this);
  return true;
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!EffectiveEnabled()) return;
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (!EffectiveEnabled()) return;
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (!EffectiveEnabled()) return;
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

bool TControl::UserMouseClick(TMouseButton button, TShiftState shift, int x, int y) {
  if (!VisibleOnForm() || !EffectiveEnabled()) return false;
  // The press carries the flag of its own button, the release does not; a button that is neither
  // left nor right counts as the middle one.
  const TShiftState held = button == mbLeft ? ssLeft : button == mbRight ? ssRight : ssMiddle;
  MouseDown(button, shift | held, x, y);
  MouseUp(button, shift, x, y);
  // The control may have been hidden or disabled by its handlers.
  if (button == mbLeft && VisibleOnForm() && EffectiveEnabled()) Click();
  // True means the mouse events were delivered, even when a handler hid the control and Click was
  // left out.
  return true;
}

}  // namespace zezivo
