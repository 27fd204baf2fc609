// Controls that hold other controls beyond a plain panel: a scroll box whose children may
// reach past its edges, and inner windows — panels that behave as small windows inside
// another control (dragged by their title, snapped to each other, tiled and cascaded).
#pragma once

#include "platform/ui/controls.h"

namespace zezivo {

// A box whose children may lie beyond its edges; bars scroll over them. Children keep their
// positions in the box's content (scrolling moves the view, not the children). The content
// reaches to the right and bottom edges of the visible children.
class TScrollBox : public TControl {
 public:
  explicit TScrollBox(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::ScrollBox; }
  // Width and height of the content: the children's extent, at least the box's size.
  TPoint ContentSize() const;
  // The content point at the box's top-left corner.
  TPoint ScrollPos() const { return scroll_; }
  // Clamped to 0 .. content size − box size; fires nothing.
  void SetScrollPos(int x, int y);
  TPoint MaxScrollPos() const;
  // Scrolls the least that shows the whole child (its top-left corner when it is larger).
  void ScrollInView(const TControl& child);
  // A person moves the bars: the new position, then OnScroll.
  bool UserScroll(int x, int y);
  TNotifyEvent OnScroll;

 protected:
  void ChildAdded(TControl* child) override;
  void ChildRemoved(TControl* child) override;

 private:
  TPoint scroll_{0, 0};
};

// A panel that behaves as a small window inside its parent: a title bar of TitleHeight
// pixels shows its caption. Pressing the left button on the title and moving drags it; it
// never leaves its parent past the top or left edge, and while it moves its edges snap to
// the edges of its visible sibling inner windows that come within SnapDistance pixels. Any
// press brings it to the front. OnMoved fires once a drag has moved it. Its children lie
// below the title (their Top counts from the window's top edge, title included).
class TInnerWindow : public TPanel {
 public:
  explicit TInnerWindow(TComponent* owner = nullptr);
  TKind Kind() const override { return TKind::InnerWindow; }
  int TitleHeight() const { return titleHeight_; }
  void SetTitleHeight(int h);
  int SnapDistance() const { return snap_; }
  void SetSnapDistance(int d) { snap_ = std::max(d, 0); }
  bool Dragging() const { return dragging_; }
  // Where a drag to (left, top) puts the window: kept from the parent's top and left edges,
  // snapped to the siblings.
  TPoint DragTarget(int left, int top) const;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  TNotifyEvent OnMoved;

 private:
  int titleHeight_ = 18;
  int snap_ = 6;
  bool dragging_ = false;
  bool moved_ = false;
  TPoint grab_{0, 0};
};

// The visible inner windows on parent, in the order of its controls.
std::vector<TInnerWindow*> InnerWindowsOf(const TControl& parent);
// Arranges the visible inner windows of parent in a grid that fills its client area
// (columns = the smallest whole number whose square holds them all), row by row.
void TileInnerWindows(TControl& parent);
// Places them from the top-left corner, each step pixels right of and below the one before,
// at their sizes; the last is in front.
void CascadeInnerWindows(TControl& parent, int step = 24);

}  // namespace zezivo
