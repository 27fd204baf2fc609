#include "gmatools/image_preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/usegment.h"
#include "platform/core/errors.h"
#include "platform/graphics/imagefile.h"

namespace zezivo {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr TColor kGrey = ColorFromRGB(160, 160, 160);

double CentreHue(int s) {
  return (s + 0.5) * 2 * kPi / 21;
}

// Every band of sector s at (a, b); the bands' J are left alone (the plot does not use them).
void SetSector(TGamutGrid& grid, int s, double a, double b) {
  for (int t = 0; t <= kGamutLast; ++t) {
    grid.at(s, t).a = static_cast<float>(a);
    grid.at(s, t).b = static_cast<float>(b);
  }
}

// A flat disc of radius R in every band: each sector's boundary point lies at its centre hue.
void MakeDisc(TGamutGrid& grid, double R) {
  for (int s = 0; s <= kGamutLast; ++s)
    SetSector(grid, s, R * std::cos(CentreHue(s)), R * std::sin(CentreHue(s)));
}

TColor Rounded(const TVector3& rgb, bool lightened) {
  int c[3];
  for (int i = 0; i < 3; ++i) {
    c[i] = static_cast<int>(std::nearbyint(rgb[i]));
    if (lightened) c[i] = (2 * c[i] + 255) / 3;
  }
  return ColorFromRGB(static_cast<uint8_t>(c[0]), static_cast<uint8_t>(c[1]),
                      static_cast<uint8_t>(c[2]));
}

class GamutPlotTest : public ::testing::Test {
 protected:
  GamutPlotTest() : conv(cam) {}

  // a, b of a pixel's position in a W × H plot.
  static double PixelA(int x, int W) { return (x - W / 2) * 350.0 / W; }
  static double PixelB(int y, int H) { return (H / 2 - y) * 350.0 / H; }

  // The colour of the display gamut's area at a pixel, and of the printer-only area.
  TColor SourceColour(int x, int y, int W, int H) const {
    return Rounded(conv.JabToMonitorRgb({65, PixelA(x, W), PixelB(y, H)}), false);
  }
  TColor PrinterOnlyColour(int x, int y, int W, int H) const {
    return Rounded(conv.JabToMonitorRgb({60, PixelA(x, W), PixelB(y, H)}), true);
  }

  Ciecam97s cam;
  ColourConversions conv;
  GamutBoundary gb;
};

// ---- Outline ----------------------------------------------------------------------------------

TEST_F(GamutPlotTest, OutlineTakesEachSectorsFarthestBandAndPlacesItOnThePlot) {
  MakeDisc(gb.PrinterGamut, 70);
  // 150 × 150: 70 units are 30 pixels.
  const auto points = GamutPlotOutline(gb.PrinterGamut, 150, 150);
  for (int s = 0; s <= kGamutLast; ++s) {
    const double h = CentreHue(s);
    EXPECT_EQ(points[s], Point(75 + static_cast<int>(std::nearbyint(30 * std::cos(h))),
                               75 - static_cast<int>(std::nearbyint(30 * std::sin(h)))))
        << s;
  }
  // A real grid: the ball's equator band (10) reaches out farthest in every sector.
  gb.ResetGamut(gb.SourceGamut(), 35);
  const auto ball = GamutPlotOutline(gb.SourceGamut(), 1000, 500);
  for (int s = 0; s <= kGamutLast; ++s) {
    const TGamutSegment& equator = gb.SourceGamut().at(s, 10);
    EXPECT_EQ(ball[s], Point(500 + static_cast<int>(std::nearbyint(1000 * equator.a / 350)),
                             250 - static_cast<int>(std::nearbyint(500 * equator.b / 350))))
        << s;
  }
}

TEST_F(GamutPlotTest, OutlinePicksBandsByChromaAboveOne) {
  struct Case {
    const char* what;
    // Bands set in sector 4 (the others stay at 0, 0).
    std::vector<std::pair<int, TJab>> bands;
    TPoint expected;  // in a 3500 × 3500 plot: one unit is 10 pixels
  };
  const Case cases[] = {
      {"nothing beyond chroma 1: the neutral axis", {{3, {50, 0.6f, 0.7f}}}, {1750, 1750}},
      {"chroma exactly 1 does not count", {{3, {50, 1, 0}}}, {1750, 1750}},
      {"just above 1 counts", {{3, {50, 1.1f, 0}}}, {1761, 1750}},
      {"the farthest band wins",
       {{2, {50, 20, 5}}, {12, {50, -30, -40}}, {17, {50, 0, 45}}},
       {1450, 2150}},
      {"of equal chromas the first band wins",
       {{5, {50, 30, 40}}, {6, {50, 40, 30}}, {7, {50, 0, 50}}},
       {2050, 1350}},
      {"a, b pulled in from above (b up)", {{0, {50, -12.5f, 25}}}, {1625, 1500}},
  };
  for (const Case& c : cases) {
    TGamutGrid grid{};
    for (const auto& [t, jab] : c.bands) {
      grid.at(4, t).a = static_cast<float>(jab.a);
      grid.at(4, t).b = static_cast<float>(jab.b);
    }
    const auto points = GamutPlotOutline(grid, 3500, 3500);
    EXPECT_EQ(points[4], c.expected) << c.what;
    EXPECT_EQ(points[3], Point(1750, 1750)) << c.what;
  }
}

// A gamut of extreme or damaged values (a profile made from a*, b* near +-200, or a grid filled
// past what a stream may hold) places its points at most four sizes from the centre, so the
// integer positions never overflow; the plot draws without undefined behaviour.
TEST_F(GamutPlotTest, ExtremeBoundaryPointsAreHeldNearThePicture) {
  struct Case {
    const char* what;
    float a, b;
    TPoint expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"a* and b* of +-199.9 lie within the picture", 199.9f, -199.9f, {161, 161}},
      {"far out along +a", 1.35e34f, 0, {75 + 600, 75}},
      {"far out along -b", 0, -3e38f, {75, 75 + 600}},
      {"infinite", -inf, inf, {75 - 600, 75 - 600}},
  };
  for (const Case& c : cases) {
    TGamutGrid grid{};
    grid.at(7, 10).a = c.a;
    grid.at(7, 10).b = c.b;
    const auto points = GamutPlotOutline(grid, 150, 150);
    EXPECT_EQ(points[7], c.expected) << c.what;
    gb.PrinterGamut = grid;
    const TBitmap plot = RenderGamutPlot(gb, conv, 150, 150);
    EXPECT_EQ(plot.Pixel(75, 75), clBlack) << c.what;  // the axes cross at the centre
  }
}

// The area colour of a lightness and place the display cannot show is held within the
// channels' range instead of wrapping around.
TEST_F(GamutPlotTest, AreaColoursOutsideTheDisplayAreHeldToItsRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double j : {60.0, 150.0, -40.0, 1e30, nan}) {
    SCOPED_TRACE(j);
    const TColor c = GamutPlotAreaColour(conv, j, 149, 0, 150, 150, false);
    const TVector3 rgb = conv.JabToMonitorRgb({j, (149 - 75) * 350.0 / 150, 75 * 350.0 / 150});
    for (int i = 0; i < 3; ++i) {
      const int channel = (c >> (8 * i)) & 0xFF;
      if (!(rgb[i] >= 0.0))
        EXPECT_EQ(channel, 0) << i;
      else if (rgb[i] > 255.0)
        EXPECT_EQ(channel, 255) << i;
      else
        EXPECT_EQ(channel, std::nearbyint(rgb[i])) << i;
    }
  }
}

// ---- The picture ------------------------------------------------------------------------------

TEST_F(GamutPlotTest, SizesFormatAndEmptyPlot) {
  struct Case {
    int W, H;
  };
  for (const Case c : {Case{150, 150}, Case{200, 100}, Case{151, 37}, Case{1, 1}}) {
    const TBitmap plot = RenderGamutPlot(gb, conv, c.W, c.H);
    ASSERT_EQ(plot.Width(), c.W);
    ASSERT_EQ(plot.Height(), c.H);
    EXPECT_EQ(plot.PixelFormat(), pf24bit);
    // Without any gamut (the grids of a new boundary lie on the centre) the plot is the paper,
    // its grid and the axes.
    for (int y = 0; y < c.H; ++y) {
      for (int x = 0; x < c.W; ++x) {
        // A grid line sits at W·i/10 (integer division), which is not every multiple of W/10
        // when W is not a multiple of 10.
        bool onGrid = false;
        for (int i = 0; i <= 20; ++i)
          if (x == c.W * i / 10 || y == c.H * i / 10) onGrid = true;
        const TColor expected =
            (x == c.W / 2 || y == c.H / 2) ? clBlack : (onGrid ? kGrey : clWhite);
        ASSERT_EQ(plot.Pixel(x, y), expected) << c.W << "x" << c.H << " at " << x << "," << y;
      }
    }
  }
  EXPECT_TRUE(RenderGamutPlot(gb, conv, 0, 0).Empty());
  EXPECT_THROW(RenderGamutPlot(gb, conv, -1, 150), ZInputError);
}

// A printer disc of radius 60 around a display disc of radius 30: a ring of printer-only
// colour, the display's colours inside it, paper outside; outlines and axes on top.
TEST_F(GamutPlotTest, PrinterRingAroundTheDisplayDisc) {
  MakeDisc(gb.PrinterGamut, 60);
  MakeDisc(gb.SourceGamut(), 30);
  const int W = 150, H = 150;
  const TBitmap plot = RenderGamutPlot(gb, conv, W, H);
  SavePngFile(plot, std::string(ZZ_BUILD_DIR) + "/gamut_plot_rings.png");

  // The 21-gon of radius R holds every point nearer than R·cos(π/21); two pixels (4.7 units)
  // of margin keep the outlines out of the classification.
  const double margin = 2 * 350.0 / W;
  const double inner = std::cos(kPi / 21);
  int source = 0, ring = 0, paper = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (x == W / 2 || y == H / 2) {
        ASSERT_EQ(plot.Pixel(x, y), clBlack) << x << "," << y;
        continue;
      }
      const double d = std::hypot(PixelA(x, W), PixelB(y, H));
      if (d < 30 * inner - margin) {
        ASSERT_EQ(plot.Pixel(x, y), SourceColour(x, y, W, H)) << x << "," << y;
        ++source;
      } else if (d > 30 + margin && d < 60 * inner - margin) {
        ASSERT_EQ(plot.Pixel(x, y), PrinterOnlyColour(x, y, W, H)) << x << "," << y;
        ++ring;
      } else if (d > 60 + margin) {
        const bool grid = x % 15 == 0 || y % 15 == 0;
        ASSERT_EQ(plot.Pixel(x, y), grid ? kGrey : clWhite) << x << "," << y;
        ++paper;
      }
    }
  }
  // Each area was really looked at.
  EXPECT_GT(source, 300);
  EXPECT_GT(ring, 1000);
  EXPECT_GT(paper, 10000);

  // The printer outline is black at its vertices, the display outline navy at its own (those
  // off the axes).
  const auto printer = GamutPlotOutline(gb.PrinterGamut, W, H);
  const auto display = GamutPlotOutline(gb.SourceGamut(), W, H);
  for (int s = 0; s <= kGamutLast; ++s) {
    EXPECT_EQ(plot.Pixel(printer[s].X, printer[s].Y), clBlack) << s;
    if (display[s].X != W / 2 && display[s].Y != H / 2) {
      EXPECT_EQ(plot.Pixel(display[s].X, display[s].Y), clNavy) << s;
    }
  }
  // The area colours are not the markers they replace, and the two areas differ.
  EXPECT_NE(PrinterOnlyColour(100, 60, W, H), SourceColour(100, 60, W, H));
}

// The usual case: the printer's gamut lies inside the display's. No printer-only colour is
// left; the printer outline is drawn in black over the display area.
TEST_F(GamutPlotTest, PrinterInsideTheDisplayShowsOnlyItsOutline) {
  MakeDisc(gb.PrinterGamut, 30);
  MakeDisc(gb.SourceGamut(), 60);
  const int W = 150, H = 150;
  const TBitmap plot = RenderGamutPlot(gb, conv, W, H);
  const auto printer = GamutPlotOutline(gb.PrinterGamut, W, H);
  for (int s = 0; s <= kGamutLast; ++s)
    EXPECT_EQ(plot.Pixel(printer[s].X, printer[s].Y), clBlack) << s;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (x == W / 2 || y == H / 2) continue;
      const double d = std::hypot(PixelA(x, W), PixelB(y, H));
      if (d < 60 * std::cos(kPi / 21) - 4.7 && std::abs(d - 30) > 4.7) {
        ASSERT_EQ(plot.Pixel(x, y), SourceColour(x, y, W, H)) << x << "," << y;
      }
    }
  }
}

// One printer hue reaching past the display: only that spike is printer-only colour, and it
// lies on the side of the plot its hue points to.
TEST_F(GamutPlotTest, APrinterSpikeBeyondTheDisplayLiesInItsHueDirection) {
  MakeDisc(gb.PrinterGamut, 20);
  MakeDisc(gb.SourceGamut(), 40);
  // Sector 5 points up and slightly left (hue 94 degrees).
  SetSector(gb.PrinterGamut, 5, 150 * std::cos(CentreHue(5)), 150 * std::sin(CentreHue(5)));
  const int W = 300, H = 300;
  const TBitmap plot = RenderGamutPlot(gb, conv, W, H);
  SavePngFile(plot, std::string(ZZ_BUILD_DIR) + "/gamut_plot_spike.png");
  int spike = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (plot.Pixel(x, y) != PrinterOnlyColour(x, y, W, H)) continue;
      if (plot.Pixel(x, y) == SourceColour(x, y, W, H)) continue;
      ++spike;
      EXPECT_LT(y, H / 2 - 40 * H / 350) << x << "," << y;  // above the display disc
      EXPECT_GT(x, W / 2 - 40) << x << "," << y;
      EXPECT_LT(x, W / 2 + 40) << x << "," << y;
    }
  }
  EXPECT_GT(spike, 100);
  EXPECT_EQ(plot.Pixel(W / 2 + 10, H / 2 + 10), SourceColour(W / 2 + 10, H / 2 + 10, W, H));
}

// The display's own gamut from the monitor model and a smaller printer: the plot a user sees.
TEST_F(GamutPlotTest, RealDisplayGamutIsDeterministic) {
  gb.BuildRgbGamut(conv);
  gb.PrinterGamut = gb.SourceGamut();
  for (auto& seg : gb.PrinterGamut.segments) {
    seg.a *= 0.7f;
    seg.b *= 0.8f;
  }
  const TBitmap plot = RenderGamutPlot(gb, conv, 150, 150);
  SavePngFile(plot, std::string(ZZ_BUILD_DIR) + "/gamut_plot_display.png");
  EXPECT_EQ(plot, RenderGamutPlot(gb, conv, 150, 150));

  Ciecam97s cam2;
  ColourConversions conv2(cam2);
  GamutBoundary gb2;
  gb2.BuildRgbGamut(conv2);
  gb2.PrinterGamut = gb.PrinterGamut;
  EXPECT_EQ(plot, RenderGamutPlot(gb2, conv2, 150, 150));

  // Near the centre the display colours are close to neutral grey of lightness 65.
  const TColor centre = plot.Pixel(77, 73);
  EXPECT_EQ(centre, SourceColour(77, 73, 150, 150));
  EXPECT_NEAR(RedOf(centre), GreenOf(centre), 12);
  EXPECT_NEAR(BlueOf(centre), GreenOf(centre), 12);
}

}  // namespace
}  // namespace zezivo
