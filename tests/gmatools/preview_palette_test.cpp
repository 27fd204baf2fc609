// The job's preview picture: its stored size, the area averaging, the palette list and the
// error-diffused index map, the re-mapping of the palette on every activation, and the
// renderings through the display and printer colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"

namespace zezivo {
namespace {

TBitmap Filled(int w, int h, TColor c) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c);
  return b;
}

std::array<uint8_t, 3> Rgb(TColor c) {
  return {RedOf(c), GreenOf(c), BlueOf(c)};
}

TColor DisplayColour(const TPreviewEntry& e) {
  return ColorFromRGB(e.Display[0], e.Display[1], e.Display[2]);
}

class PreviewTest : public ::testing::Test {
 protected:
  PreviewTest() {
    gb.BuildRgbGamut(conv);
    // A small printer: a ball of radius 25 about J = 50, so saturated colours must move.
    gb.ResetGamut(gb.PrinterGamut, 25);
    for (auto& seg : gb.PrinterGamut.segments) seg.Hits = 1;
    transform.CurrentGma = DefaultGmaRecord();
    transform.PrepareMapping();
  }

  TColor Simulated(const TVector3& jab) const {
    const TVector3 rgb = conv.PrinterSimulation(jab);
    return ColorFromRGB(static_cast<uint8_t>(std::nearbyint(rgb[0])),
                        static_cast<uint8_t>(std::nearbyint(rgb[1])),
                        static_cast<uint8_t>(std::nearbyint(rgb[2])));
  }

  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
};

TEST(PreviewSizeTest, LargePicturesShrinkIntoTheSquareAndSmallOnesStay) {
  struct Case {
    int w, h, fw, fh;
  };
  for (const Case& c : std::vector<Case>{{640, 480, 320, 240},
                                         {100, 100, 100, 100},
                                         {320, 320, 320, 320},
                                         {1000, 2000, 160, 320},
                                         {321, 10, 320, 10},
                                         {2000, 3, 320, 0}}) {
    const TSize s = PreviewFitSize(c.w, c.h);
    EXPECT_EQ(s.cx, c.fw) << c.w << " x " << c.h;
    EXPECT_EQ(s.cy, c.fh) << c.w << " x " << c.h;
  }
}

TEST(PreviewSizeTest, AreaAveragingWeighsEveryOverlapAndStartsFromWhite) {
  // A 2 × 2 checker of black and white onto one pixel: each quarter weighs 128 × 128, and the
  // white start weighs 1: 255 · (1 + 2 · 16384) div (1 + 4 · 16384) = 127.
  TBitmap checker = Filled(4, 2, clWhite);
  checker.SetPixel(0, 0, clBlack);
  checker.SetPixel(1, 1, clBlack);
  checker.SetPixel(2, 0, clBlack);
  checker.SetPixel(3, 1, clBlack);
  const TBitmap half = AreaAverageDownscale(checker, 2, 1);
  EXPECT_EQ(half.Pixel(0, 0), ColorFromRGB(127, 127, 127));
  EXPECT_EQ(half.Pixel(1, 0), ColorFromRGB(127, 127, 127));

  // Three pixels onto two: source pixel 1 covers [170, 341) in 1/256, 86 in the first target
  // pixel and 85 in the second. Red 0, 255, 0 in one row: first (255 + 255·86·256) div
  // (1 + 170·256 + 86·256) = 85, second (255 + 255·85·256) div (1 + 85·256 + 171·256) = 84.
  TBitmap three = Filled(3, 1, clBlack);
  three.SetPixel(1, 0, ColorFromRGB(255, 0, 0));
  const TBitmap two = AreaAverageDownscale(three, 2, 1);
  EXPECT_EQ(two.Pixel(0, 0), ColorFromRGB(85, 0, 0));
  EXPECT_EQ(two.Pixel(1, 0), ColorFromRGB(84, 0, 0));

  // At its own size every pixel keeps its colour exactly.
  TBitmap noisy(37, 23, pf24bit);
  uint32_t seed = 12345;
  for (int y = 0; y < noisy.Height(); ++y)
    for (int x = 0; x < noisy.Width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      noisy.SetPixel(x, y, seed >> 8 & 0xFFFFFF);
    }
  EXPECT_EQ(AreaAverageDownscale(noisy, 37, 23), noisy);
}

// The reduction pixel by pixel: every source pixel's overlap with the target pixel, in 1/256
// of a target pixel per direction, weighs its colour; white of weight 1 to start with.
TBitmap PlainAreaAverage(const TBitmap& picture, int tw, int th) {
  const int sw = picture.Width(), sh = picture.Height();
  // Source pixel i of n covers [i·t·256 div n, (i + 1)·t·256 div n) of t target pixels.
  const auto overlap = [](int i, int n, int t, int k) {
    const int64_t a = int64_t{i} * t * 256 / n, b = int64_t{i + 1} * t * 256 / n;
    return std::max<int64_t>(0,
                             std::min<int64_t>(b, 256 * (k + 1)) - std::max<int64_t>(a, 256 * k));
  };
  TBitmap out(tw, th, pf24bit);
  for (int ty = 0; ty < th; ++ty)
    for (int tx = 0; tx < tw; ++tx) {
      int64_t sum[3] = {255, 255, 255}, weight = 1;
      const int x0 = std::max(0, tx * sw / tw - 1), x1 = std::min(sw, (tx + 1) * sw / tw + 2);
      const int y0 = std::max(0, ty * sh / th - 1), y1 = std::min(sh, (ty + 1) * sh / th + 2);
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const int64_t w = overlap(x, sw, tw, tx) * overlap(y, sh, th, ty);
          const TColor c = picture.Pixel(x, y);
          sum[0] += RedOf(c) * w;
          sum[1] += GreenOf(c) * w;
          sum[2] += BlueOf(c) * w;
          weight += w;
        }
      out.SetPixel(
          tx, ty,
          ColorFromRGB(static_cast<uint8_t>(sum[0] / weight), static_cast<uint8_t>(sum[1] / weight),
                       static_cast<uint8_t>(sum[2] / weight)));
    }
  return out;
}

TEST(PreviewSizeTest, AreaAveragingIsTheOverlapSumOfEverySourcePixel) {
  struct Case {
    int sw, sh;
    TPixelFormat format;
    int tw, th;
  };
  const Case cases[] = {
      {640, 480, pf24bit, 320, 240},  // the host's usual picture
      {101, 37, pf24bit, 50, 20},     // overlaps of every width
      {333, 334, pf32bit, 100, 77},   // four bytes a pixel
      {1000, 3, pf24bit, 320, 1},     // one target row
      {3, 1000, pf32bit, 1, 320},     // one target column
      {7, 5, pf24bit, 6, 5},          // barely smaller
      {37, 23, pf24bit, 37, 23},      // its own size
  };
  uint32_t seed = 2024;
  for (const Case& c : cases) {
    TBitmap picture(c.sw, c.sh, c.format);
    for (int y = 0; y < c.sh; ++y)
      for (int x = 0; x < c.sw; ++x) {
        seed = seed * 1103515245u + 12345u;
        // Noise over bright and dark areas, so that sums reach both ends.
        const TColor noise = (seed >> 8) & 0xFFFFFF;
        picture.SetPixel(
            x, y, (x / 9 + y / 7) % 3 == 0 ? clWhite : ((x + y) % 11 == 0 ? clBlack : noise));
      }
    const TBitmap reduced = AreaAverageDownscale(picture, c.tw, c.th);
    ASSERT_EQ(reduced.PixelFormat(), pf24bit);
    ASSERT_EQ(reduced, PlainAreaAverage(picture, c.tw, c.th))
        << c.sw << " x " << c.sh << " to " << c.tw << " x " << c.th;
  }
}

TEST_F(PreviewTest, StoredSizeOfTheHostsPicture) {
  preview.SetPreviewImage(Filled(640, 480, ColorFromRGB(20, 150, 90)));
  EXPECT_EQ(preview.Width(), 320);
  EXPECT_EQ(preview.Height(), 240);
  EXPECT_EQ(preview.IndexMap().size(), 320u * 240u);
  preview.SetPreviewImage(Filled(100, 100, ColorFromRGB(20, 150, 90)));
  EXPECT_EQ(preview.Width(), 100);
  EXPECT_EQ(preview.Height(), 100);
  EXPECT_EQ(preview.IndexMap().size(), 100u * 100u);
}

TEST_F(PreviewTest, ThreeColoursGiveFiveEntriesAndAMapOfThem) {
  const TColor colours[3] = {ColorFromRGB(200, 200, 200), ColorFromRGB(30, 120, 220),
                             ColorFromRGB(240, 232, 20)};
  TBitmap picture(30, 20, pf24bit);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) picture.SetPixel(x, y, colours[(x / 10 + y / 5) % 3]);
  preview.SetPreviewImage(picture);
  const auto& list = preview.List();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].Source, Rgb(clRed));
  EXPECT_EQ(list[1].Source, Rgb(clBlack));
  std::set<std::array<uint8_t, 3>> palette;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].Index, static_cast<int32_t>(i));
    const TVector3 jab = conv.MonitorRgbToJab(
        {double(list[i].Source[0]), double(list[i].Source[1]), double(list[i].Source[2])});
    EXPECT_EQ(list[i].SourceJab, jab);
    if (i >= 2) palette.insert(list[i].Source);
  }
  EXPECT_EQ(palette,
            (std::set<std::array<uint8_t, 3>>{Rgb(colours[0]), Rgb(colours[1]), Rgb(colours[2])}));
  // Palette colours that are the picture's own carry no error: every pixel its own entry.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const int32_t e = preview.IndexMap()[static_cast<std::size_t>(y * 30 + x)];
      ASSERT_GE(e, 2);
      EXPECT_EQ(list[static_cast<std::size_t>(e)].Source, Rgb(picture.Pixel(x, y)));
    }
}

TEST_F(PreviewTest, IndexMapDiffusesTheErrorOfTheChosenEntry) {
  // One palette colour, grey 80 (the mean of the picture), beside the reserved red and
  // black. Grey 40 lies as far from black as from grey 80: black wins the tie, and its error
  // of 40 makes the next pixel (640 + 7·40 + 8) div 16 = 58, nearer to grey 80; its error −22
  // makes the third (640 − 154 + 8) div 16 = 30, black again.
  TBitmap picture = Filled(40, 20, ColorFromRGB(40, 40, 40));
  for (int y = 10; y < 20; ++y)
    for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, ColorFromRGB(120, 120, 120));
  preview.ReducePreview(picture, 1);
  const auto& list = preview.List();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].Source, Rgb(ColorFromRGB(80, 80, 80)));
  const auto& map = preview.IndexMap();
  EXPECT_EQ(std::vector<int32_t>(map.begin(), map.begin() + 4), (std::vector<int32_t>{1, 2, 1, 2}));
  // Over the dark half the chosen colours average the picture's grey.
  double sum = 0;
  for (int i = 0; i < 40 * 10; ++i) sum += list[static_cast<std::size_t>(map[i])].Source[0];
  EXPECT_NEAR(sum / 400, 40.0, 2.0);
  // Nothing darker than grey 80 is left for the light half: its error is clamped and never
  // reaches for red.
  for (int i = 40 * 11; i < 40 * 20; ++i) EXPECT_EQ(map[static_cast<std::size_t>(i)], 2) << i;
}

TEST_F(PreviewTest, SearchGridKeepsTheNearestCandidateOfEveryCell) {
  // A coarse palette spread over the cube: for every value of a fine sampling, the entry the
  // grid finds is as near as the nearest of the whole list.
  std::vector<TPreviewEntry> list;
  for (int r = 0; r < 256; r += 85)
    for (int g = 0; g < 256; g += 51)
      for (int b = 0; b < 256; b += 64) {
        TPreviewEntry e;
        e.Source = {uint8_t(r), uint8_t(g), uint8_t(b)};
        e.Index = static_cast<int32_t>(list.size());
        list.push_back(e);
      }
  TPreviewSearchGrid grid;
  grid.Build(list);
  const auto d2 = [](const TPreviewEntry& e, int r, int g, int b) {
    return (e.Source[0] - r) * (e.Source[0] - r) + (e.Source[1] - g) * (e.Source[1] - g) +
           (e.Source[2] - b) * (e.Source[2] - b);
  };
  int worse = 0;
  for (int r = 0; r < 256; r += 7)
    for (int g = 0; g < 256; g += 11)
      for (int b = 0; b < 256; b += 13) {
        int best = 1 << 30;
        for (const auto& e : list) best = std::min(best, d2(e, r, g, b));
        const int found = d2(list[static_cast<std::size_t>(grid.Nearest(r, g, b))], r, g, b);
        EXPECT_GE(found, best);
        if (found > best) ++worse;
      }
  EXPECT_EQ(worse, 0);
  // Every cell has candidates, and the farther pass never drops the first entry found.
  for (int c = 0; c < kPreviewGridCells; ++c) EXPECT_FALSE(grid.Candidates(c, c, c).empty());
}

TEST_F(PreviewTest, SearchGridAnswersAsTheCellsCandidatesInIndexOrder) {
  // A dense palette clustered like a photograph's, with repeated colours so that equal
  // distances occur: the answer is the first nearest of the cell's candidates in index order.
  std::vector<TPreviewEntry> list;
  uint32_t seed = 99;
  const auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int i = 0; i < 600; ++i) {
    TPreviewEntry e;
    if (i % 7 == 6) {
      e.Source = list[static_cast<std::size_t>(next(i))].Source;  // a repeat
    } else {
      e.Source = {uint8_t(60 + next(120)), uint8_t(40 + next(140)), uint8_t(80 + next(100))};
    }
    e.Index = i;
    list.push_back(e);
  }
  TPreviewSearchGrid grid;
  grid.Build(list);
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 7) {
        const auto& cell = grid.Candidates((r * 10) >> 8, (g * 10) >> 8, (b * 10) >> 8);
        ASSERT_FALSE(cell.empty());
        int32_t expected = cell.front();
        int best = 1 << 30;
        for (int32_t i : cell) {
          const auto& c = list[static_cast<std::size_t>(i)].Source;
          const int d = (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
          if (d < best) {
            best = d;
            expected = i;
          }
        }
        ASSERT_EQ(grid.Nearest(r, g, b), expected) << r << "," << g << "," << b;
      }
  // Candidates are kept in index order.
  const auto& some = grid.Candidates(4, 4, 5);
  EXPECT_TRUE(std::is_sorted(some.begin(), some.end()));
}

TEST_F(PreviewTest, MappedPreviewRepeatsMapPixelsInBlocks) {
  EXPECT_FALSE(preview.RenderMappedPreview(10, 10).has_value());  // no preview yet
  TBitmap picture(13, 7, pf24bit);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      picture.SetPixel(x, y, ColorFromRGB(uint8_t(x * 19), uint8_t(y * 36), uint8_t(128)));
  preview.SetPreviewImage(picture);
  const auto& list = preview.List();
  const auto mapColour = [&](int x, int y) {
    return DisplayColour(list[static_cast<std::size_t>(preview.IndexMap()[y * 13 + x])]);
  };
  const std::optional<TBitmap> same = preview.RenderMappedPreview(0, 0);
  ASSERT_TRUE(same.has_value());
  ASSERT_EQ(same->Width(), 13);
  ASSERT_EQ(same->Height(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) EXPECT_EQ(same->Pixel(x, y), mapColour(x, y)) << x << "," << y;

  const std::optional<TBitmap> twice = preview.RenderMappedPreview(26, 14);
  ASSERT_TRUE(twice.has_value());
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 26; ++x)
      EXPECT_EQ(twice->Pixel(x, y), mapColour(x / 2, y / 2)) << x << "," << y;
  EXPECT_FALSE(preview.RenderMappedPreview(-1, 5).has_value());
}

TEST_F(PreviewTest, ActivationRemapsThePaletteAndDisabledShowsTheSource) {
  TBitmap picture = Filled(8, 8, ColorFromRGB(255, 0, 255));
  for (int x = 0; x < 8; ++x) picture.SetPixel(x, 7, ColorFromRGB(128, 128, 128));
  preview.SetPreviewImage(picture);
  const auto& list = preview.List();
  std::size_t magenta = 0;
  for (std::size_t i = 2; i < list.size(); ++i)
    if (list[i].Source == Rgb(ColorFromRGB(255, 0, 255))) magenta = i;
  ASSERT_NE(magenta, 0u);
  // Mapped into the small printer: the saturated magenta loses most of its chroma.
  const TPreviewEntry& m = list[magenta];
  EXPECT_LT(std::hypot(m.MappedJab[1], m.MappedJab[2]), 30.0);
  EXPECT_GT(std::hypot(m.SourceJab[1], m.SourceJab[2]), 60.0);
  for (const TPreviewEntry& e : list) {
    TVector3 jab = e.SourceJab;
    transform.MapColour(jab[0], jab[1], jab[2]);
    EXPECT_EQ(e.MappedJab, jab);
    EXPECT_EQ(DisplayColour(e), Simulated(e.MappedJab));
  }

  struct Case {
    const char* what;
    uint8_t disabled;
    int32_t method;
  };
  for (const Case& c :
       {Case{"disabled", 1, kGmaMethodDefault}, Case{"method none", 0, kGmaMethodNone}}) {
    transform.CurrentGma.Disabled = c.disabled;
    transform.CurrentGma.Method = c.method;
    transform.ActivateGma();
    for (const TPreviewEntry& e : list) {
      EXPECT_EQ(e.MappedJab, e.SourceJab) << c.what;
      EXPECT_EQ(DisplayColour(e), Simulated(e.SourceJab)) << c.what;
    }
  }
  transform.CurrentGma = DefaultGmaRecord();
  transform.ActivateGma();
  EXPECT_NE(list[magenta].MappedJab, list[magenta].SourceJab);
  preview.RenderUnmappedList();
  EXPECT_EQ(list[magenta].MappedJab, list[magenta].SourceJab);
  EXPECT_EQ(DisplayColour(list[magenta]), Simulated(list[magenta].SourceJab));
}

TEST_F(PreviewTest, ActivationMapsEveryEntryOfALargePaletteAsOneColourAlone) {
  // A thousand colours all over the cube: many leave the small printer, some stay inside.
  TBitmap noise(120, 90, pf24bit);
  uint32_t seed = 31;
  for (int y = 0; y < noise.Height(); ++y)
    for (int x = 0; x < noise.Width(); ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.SetPixel(x, y, (seed >> 8) & 0xFFFFFF);
    }
  struct Case {
    const char* what;
    int32_t method;
  };
  for (const Case& c :
       {Case{"default method", kGmaMethodDefault}, Case{"k-clip", kGmaMethodKClip}}) {
    transform.CurrentGma = DefaultGmaRecord();
    transform.CurrentGma.Method = c.method;
    preview.SetPreviewImage(noise);
    ASSERT_EQ(preview.List().size(), 1002u) << c.what;
    int moved = 0;
    for (const TPreviewEntry& e : preview.List()) {
      TVector3 jab = e.SourceJab;
      transform.MapColour(jab[0], jab[1], jab[2]);
      ASSERT_EQ(e.MappedJab, jab) << c.what << " entry " << e.Index;
      ASSERT_EQ(DisplayColour(e), Simulated(e.MappedJab)) << c.what << " entry " << e.Index;
      if (e.MappedJab != e.SourceJab) ++moved;
    }
    EXPECT_GT(moved, 500) << c.what;
  }
}

TEST_F(PreviewTest, PrinterSimulationIsCielabOfTheMappedColoursOnThePaper) {
  TGmaRecord record = DefaultGmaRecord();
  EXPECT_FALSE(preview.RenderPrinterSimulation(record).has_value());
  conv.SetPrinterPoints({0.9, 1.0, 0.7}, {0.0, 0.0, 0.0});
  TBitmap picture = Filled(6, 4, ColorFromRGB(40, 200, 90));
  picture.SetPixel(0, 0, ColorFromRGB(250, 250, 250));
  preview.SetPreviewImage(picture);
  record.Clipping = 0.6;
  const std::optional<TBitmap> lab = preview.RenderPrinterSimulation(record);
  ASSERT_TRUE(lab.has_value());
  EXPECT_EQ(transform.CurrentGma.Clipping, 0.6);
  EXPECT_EQ(conv.ReferenceWhite(), kD50White);  // put back afterwards
  ASSERT_EQ(lab->Width(), 6);
  ASSERT_EQ(lab->Height(), 4);

  conv.SetReferenceWhite({0.9, 1.0, 0.7});
  const auto& list = preview.List();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const TPreviewEntry& e = list[static_cast<std::size_t>(preview.IndexMap()[y * 6 + x])];
      const TVector3 v = conv.JabToLab(e.MappedJab);
      const uint8_t* p = lab->ScanLine(y) + 3 * x;
      EXPECT_EQ(p[0], std::clamp<int>(static_cast<int>(std::nearbyint(v[0] * 2.55)), 0, 255));
      EXPECT_EQ(p[1], std::clamp<int>(static_cast<int>(std::nearbyint(v[1] + 128)), 0, 255));
      EXPECT_EQ(p[2], std::clamp<int>(static_cast<int>(std::nearbyint(v[2] + 128)), 0, 255));
    }
  // The near-white pixel prints as the paper: neutral relative to the paper's own white.
  const uint8_t* white = lab->ScanLine(0);
  EXPECT_NEAR(white[1], 128, 3);
  EXPECT_NEAR(white[2], 128, 3);
  conv.SetReferenceWhite(kD50White);
}

TEST_F(PreviewTest, PicturesWithoutColoursKeepOnlyTheReservedEntries) {
  TBitmap wide = Filled(10, 10, ColorFromRGB(90, 90, 90));
  wide.SetPixelFormat(pf32bit);
  preview.SetPreviewImage(wide);  // the area averaging gives a 24-bit picture
  EXPECT_EQ(preview.List().size(), 3u);
  preview.ReducePreview(wide, 1000);  // a 32-bit picture itself adds no colours
  ASSERT_EQ(preview.List().size(), 2u);
  for (int32_t e : preview.IndexMap()) EXPECT_TRUE(e == 0 || e == 1);
  preview.FreePreview();
  EXPECT_FALSE(preview.HasPreview());
  EXPECT_FALSE(preview.RenderMappedPreview().has_value());
}

TEST_F(PreviewTest, TestPictureHasItsSixtyFourPatches) {
  const TBitmap t = PreviewTestPicture();
  ASSERT_EQ(t.Width(), 80);
  ASSERT_EQ(t.Height(), 320);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        const TColor c = ColorFromRGB(uint8_t(85 * i), uint8_t(85 * j), uint8_t(85 * k));
        EXPECT_EQ(t.Pixel(20 * i, 80 * j + 20 * k), c);
        EXPECT_EQ(t.Pixel(20 * i + 19, 80 * j + 20 * k + 19), c);
      }
  preview.SetTestPicture();
  EXPECT_EQ(preview.Width(), 80);
  EXPECT_EQ(preview.Height(), 320);
  EXPECT_EQ(preview.List().size(), 2u + 64u);
}

}  // namespace
}  // namespace zezivo
