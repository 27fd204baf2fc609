/*
 * The scroll box works out its content size afresh from its visible children on each call and
 * clamps the scroll position against it, so no stored size has to be kept in step. An inner window
 * turns mouse events into a drag: a left press on the title stores the grab point, each move sends
 * the wanted position through DragTarget for snapping and clamping, and the release reports the
 * move once. Tiling and cascading work on the list that InnerWindowsOf collects, so hidden windows
 * neither take a place nor attract an edge.
 */
#include "platform/ui/containers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zezivo {

// ---------------------------------------------------------------- scroll box

TScrollBox::TScrollBox(TComponent* owner) : TControl(owner) {}

TPoint TScrollBox::ContentSize() const {
  TPoint size{Width(), Height()};
  for (const TControl* c : Controls()) {
    if (!c->Visible()) continue;
    size.X = std::max(size.X, c->Left() + c->Width());
    size.Y = std::max(size.Y, c->Top() + c->Height());
  }
  return size;
}

TPoint TScrollBox::MaxScrollPos() const {
  const TPoint content = ContentSize();
  return {std::max(content.X - Width(), 0), std::max(content.Y - Height(), 0)};
}

void TScrollBox::SetScrollPos(int x, int y) {
  const TPoint most = MaxScrollPos();
  // std::clamp needs its upper limit to be no less than 0, which MaxScrollPos ensures when the
  // content is no larger than the box.
  const TPoint p{std::clamp(x, 0, most.X), std::clamp(y, 0, most.Y)};
  if (p.X == scroll_.X && p.Y == scroll_.Y) return;
  scroll_ = p;
  Changed(TChange::State);
}

void TScrollBox::ScrollInView(const TControl& child) {
  int x = scroll_.X, y = scroll_.Y;
  // The far edge is tested before the near one, so the near edge wins for a child larger than the
  // box. With width 100 and scroll 0, a child at 150 that is 200 wide first gives 250, then 150.
  if (child.Left() + child.Width() > x + Width()) x = child.Left() + child.Width() - Width();
  if (child.Left() < x) x = child.Left();
  if (child.Top() + child.Height() > y + Height()) y = child.Top() + child.Height() - Height();
  if (child.Top() < y) y = child.Top();
  SetScrollPos(x, y);
}

bool TScrollBox::UserScroll(int x, int y) {
  if (!VisibleOnForm() || !EffectiveEnabled()) return false;
  SetScrollPos(x, y);
  // Fires even when clamping left the position where it was.
  if (OnScroll) OnScroll(this);
  return true;
}

void TScrollBox::ChildAdded(TControl*) {
  Changed(TChange::Items);
}

void TScrollBox::ChildRemoved(TControl*) {
  // The child may be half destroyed; the renderer recounts the content.
  Changed(TChange::Items);
}

// ---------------------------------------------------------------- inner windows

TInnerWindow::TInnerWindow(TComponent* owner) : TPanel(owner) {
  SetBevelOuter(bvRaised);
}

void TInnerWindow::SetTitleHeight(int h) {
  if (h == titleHeight_) return;
  titleHeight_ = std::max(h, 0);
  Changed(TChange::Style);
}

std::vector<TInnerWindow*> InnerWindowsOf(const TControl& parent) {
  std::vector<TInnerWindow*> windows;
  for (TControl* c : parent.Controls())
    if (c->Kind() == TKind::InnerWindow && c->Visible())
      windows.push_back(static_cast<TInnerWindow*>(c));
  return windows;
}

namespace {

// The edge of ours (at `edge`, our size `size` along the axis) that comes nearest to one of
// the other edges within `snap`: the position that puts it there, or `pos` unchanged.
int Snap(int pos, int size, const std::vector<int>& edges, int snap) {
  // Starting one past the range lets a distance of exactly snap qualify. With pos 97, size 100, an
  // edge at 200 and snap 6, the candidates are 200 and 100, and 100 wins at distance 3. On a tie
  // the earlier candidate stays.
  int best = pos, bestDistance = snap + 1;
  for (int e : edges)
    for (int candidate : {e, e - size}) {  // our near edge on it, or our far edge on it
      const int d = std::abs(candidate - pos);
      if (d <= snap && d < bestDistance) {
        best = candidate;
        bestDistance = d;
      }
    }
  return best;
}

}  // namespace

TPoint TInnerWindow::DragTarget(int left, int top) const {
  std::vector<int> xs, ys;
  if (Parent())
    for (const TInnerWindow* w : InnerWindowsOf(*Parent())) {
      if (w == this) continue;
      xs.insert(xs.end(), {w->Left(), w->Left() + w->Width()});
      ys.insert(ys.end(), {w->Top(), w->Top() + w->Height()});
    }
  // Snapping comes first and the limit at 0 last, so a sibling's edge cannot pull the window past
  // the parent's top or left.
  left = Snap(left, Width(), xs, snap_);
  top = Snap(top, Height(), ys, snap_);
  return {std::max(left, 0), std::max(top, 0)};
}

void TInnerWindow::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!EffectiveEnabled()) return;
  BringToFront();
  TPanel::MouseDown(button, shift, x, y);
  if (button == mbLeft && y >= 0 && y < titleHeight_) {
    dragging_ = true;
    moved_ = false;
    grab_ = {x, y};
  }
}

void TInnerWindow::MouseMove(TShiftState shift, int x, int y) {
  TPanel::MouseMove(shift, x, y);
  if (!dragging_) return;
  // x, y are relative to where the window is now, which the drag keeps under the pointer.
  const TPoint to = DragTarget(Left() + x - grab_.X, Top() + y - grab_.Y);
  if (to.X == Left() && to.Y == Top()) return;
  moved_ = true;
  SetBounds(to.X, to.Y, Width(), Height());
}

void TInnerWindow::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPanel::MouseUp(button, shift, x, y);
  if (button != mbLeft || !dragging_) return;
  dragging_ = false;
  if (moved_ && OnMoved) OnMoved(this);
}

void TileInnerWindows(TControl& parent) {
  const std::vector<TInnerWindow*> windows = InnerWindowsOf(parent);
  if (windows.empty()) return;
  const int n = static_cast<int>(windows.size());
  // Five windows give 3 columns and 2 rows, with one cell left empty. The divisions round down, so
  // a few pixels may stay free at the right and bottom.
  int columns = 1;
  while (columns * columns < n) ++columns;
  const int rows = (n + columns - 1) / columns;
  const int w = parent.ClientWidth() / columns;
  const int h = parent.ClientHeight() / rows;
  for (int i = 0; i < n; ++i)
    windows[static_cast<size_t>(i)]->SetBounds((i % columns) * w, (i / columns) * h, w, h);
}

void CascadeInnerWindows(TControl& parent, int step) {
  // This list is a copy, so BringToFront inside the loop cannot disturb the iteration, whatever it
  // does to the parent's order.
  const std::vector<TInnerWindow*> windows = InnerWindowsOf(parent);
  for (size_t i = 0; i < windows.size(); ++i) {
    TInnerWindow* w = windows[i];
    const int at = static_cast<int>(i) * step;
    w->SetBounds(at, at, w->Width(), w->Height());
    w->BringToFront();
  }
}

}  // namespace zezivo
