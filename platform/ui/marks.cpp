#include "platform/ui/marks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/canvas.h"

namespace zezivo {

namespace {

// Of two colours, a part t (0..1) of the second.
TColor Mix(TColor a, TColor b, double t) {
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  auto ch = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::lround(x + (y - x) * t));
  };
  return ColorFromRGB(ch(RedOf(a), RedOf(b)), ch(GreenOf(a), GreenOf(b)), ch(BlueOf(a), BlueOf(b)));
}

TBitmap Blank(int size, TColor background) {
  TBitmap picture(size, size, pf24bit);
  TCanvas& c = picture.Canvas();
  c.Brush.Color = background;
  c.Brush.Style = bsSolid;
  c.FillRect(Rect(0, 0, size, size));
  return picture;
}

}  // namespace

std::vector<TBitmap> BusyMarkFrames(int size, int frames, TColor background) {
  size = std::max(size, 8);
  frames = std::max(frames, 1);
  // The inks of the printer, around the ring.
  const TColor inks[] = {ColorFromRGB(0, 160, 220), ColorFromRGB(220, 0, 130),
                         ColorFromRGB(245, 210, 0), ColorFromRGB(40, 40, 45)};
  const double centre = (size - 1) / 2.0;
  const double radius = size * 0.34;
  const int drop = std::max(size / 6, 2);
  std::vector<TBitmap> result;
  for (int f = 0; f < frames; ++f) {
    TBitmap picture = Blank(size, background);
    TCanvas& c = picture.Canvas();
    for (int i = 0; i < frames; ++i) {
      // The drop of this frame is full ink; the ones before it fade out behind it.
      const int age = (f - i + frames) % frames;
      const double strength = 1.0 - static_cast<double>(age) / frames;
      const TColor ink = inks[static_cast<size_t>(i) % std::size(inks)];
      const double a = 2 * std::numbers::pi * i / frames - std::numbers::pi / 2;
      const int x = static_cast<int>(std::lround(centre + radius * std::cos(a)));
      const int y = static_cast<int>(std::lround(centre + radius * std::sin(a)));
      const int r = age == 0 ? drop : drop - 1;
      c.Pen.Color = c.Brush.Color = Mix(background, ink, 0.15 + 0.85 * strength);
      c.Ellipse(x - r, y - r, x + r + 1, y + r + 1);
    }
    result.push_back(std::move(picture));
  }
  return result;
}

TBitmap ErrorMark(int size, TColor background) {
  size = std::max(size, 8);
  TBitmap picture = Blank(size, background);
  TCanvas& c = picture.Canvas();
  c.Pen.Color = ColorFromRGB(150, 0, 0);
  c.Brush.Color = ColorFromRGB(215, 25, 25);
  c.Ellipse(1, 1, size - 1, size - 1);
  // The exclamation mark: a bar and a dot.
  const int w = std::max(size / 8, 2);
  const int x = (size - w) / 2;
  c.Brush.Color = clWhite;
  c.FillRect(Rect(x, size / 5, x + w, size * 3 / 5));
  c.FillRect(Rect(x, size * 2 / 3, x + w, size * 2 / 3 + w));
  return picture;
}

}  // namespace zezivo
