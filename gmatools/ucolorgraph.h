// UCOLORGRAPH — "Color Specific Parameters": the per-hue settings of the current record as a
// graph over the hue circle. It stays on top of the soft proof, is redrawn whenever the soft
// proof's record changes, and closes with Esc.
#pragma once

#include "color/gamut_transform.h"
#include "platform/ui/ui.h"

namespace zezivo {

class ColourConversions;

inline constexpr char kColorGraphCaption[] = "Color Specific Parameters";
inline constexpr char kColorGraphStatus[] = "Current Hue Settings ( Black=Color, Red=Darkness)";

// The value of hue parameter k at `degrees` (0..360) through the twelve anchors, linear
// between neighbours and continued across 0/360.
double AnchorCurveAt(const TGmaRecord& record, int k, double degrees);

// The graph drawn at width × height: 20 grey grid lines and a grey zero line, HueParams[0]
// in black and HueParams[6] in red for every column (value −1 at the bottom, +1 at the top of
// the graph part), the anchor hues as vertical lines in their display colours (the selected
// one thicker and circled), and below the graph a strip of the colours at elevation 15° and
// radius 100 of each column's hue (the bottom sixth of the picture).
TBitmap RenderColorGraph(const TGmaRecord& record, const ColourConversions& conversions,
                         int selectedAnchor, int width, int height);

class TFCOLORGRAPH : public TForm {
 public:
  TFCOLORGRAPH(TComponent* owner, const GamutTransform& transform,
               const ColourConversions& conversions);
  void SetSelectedAnchor(int anchor);
  int SelectedAnchor() const { return anchor_; }
  void FormKeyDown(TComponent* Sender, uint16_t& Key, TShiftState Shift);
  void GraphPaint(TComponent* Sender);

  TStatusBar* StatusBar1 =
      Add<TStatusBar>(this, "StatusBar1", 0, 280, 480, 20, {.Align = alBottom});
  TPaintBox* Graph =
      Add<TPaintBox>(this, "Graph", 0, 0, 480, 280,
                     {.Align = alClient, .OnPaint = Handler(this, &TFCOLORGRAPH::GraphPaint)});

 private:
  const GamutTransform& transform_;
  const ColourConversions& conversions_;
  int anchor_ = 0;
};

}  // namespace zezivo
