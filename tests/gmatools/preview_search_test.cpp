// The preview's nearest-colour search and its error-diffused index map, held against the plain
// rules worked out here the slow way: the candidates of a cell by the shrinking limit, the
// answer as the first nearest candidate in index order, and the diffusion step by step. Every
// answer and every map entry must be the same, for palettes with many colours, with equal
// distances, and with long runs of equal colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "gmatools/image_preview.h"
#include "tests/support/pictures.h"

namespace zezivo {
namespace {

using Rgb = std::array<uint8_t, 3>;

// ---- Pictures ---------------------------------------------------------------------------------

TBitmap Noise(int w, int h, uint32_t seed) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      b.SetPixel(x, y, (seed >> 8) & 0xFFFFFF);
    }
  return b;
}

// Patches of a few greys 40 apart (and black): the diffused values fall exactly half-way
// between two of them again and again.
TBitmap FewGreys(int w, int h) {
  const uint8_t greys[] = {40, 80, 120, 0, 200};
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t g = greys[(x / 6 + y / 4) % 5];
      b.SetPixel(x, y, ColorFromRGB(g, g, g));
    }
  return b;
}

// ---- Palettes ---------------------------------------------------------------------------------

std::vector<TPreviewEntry> ListOf(const std::vector<Rgb>& colours) {
  std::vector<TPreviewEntry> list(colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    list[i].Source = colours[i];
    list[i].Index = static_cast<int32_t>(i);
  }
  return list;
}

// ---- The plain rules --------------------------------------------------------------------------

int Squared(const Rgb& c, int r, int g, int b) {
  return (c[0] - r) * (c[0] - r) + (c[1] - g) * (c[1] - g) + (c[2] - b) * (c[2] - b);
}

// A cell's candidates: every entry, in index order, whose squared distance to the cell's box
// [i·256 div 10, (i·256 + 256) div 10] is below the limit; the limit starts at 1875 and shrinks
// to the farthest-corner distance of each entry taken; without any entry, again with no limit.
std::vector<int32_t> PlainCandidates(const std::vector<TPreviewEntry>& list, int cr, int cg,
                                     int cb) {
  const int cell[3] = {cr, cg, cb};
  std::vector<int32_t> found;
  for (int pass = 0; pass < 2 && found.empty(); ++pass) {
    int64_t limit = pass == 0 ? 1875 : std::numeric_limits<int64_t>::max();
    for (std::size_t i = 0; i < list.size(); ++i) {
      int64_t nearest = 0, farthest = 0;
      for (int c = 0; c < 3; ++c) {
        const int low = cell[c] * 256 / 10, high = (cell[c] * 256 + 256) / 10;
        const int v = list[i].Source[static_cast<std::size_t>(c)];
        const int n = v < low ? low - v : (v > high ? v - high : 0);
        const int f = std::max(std::abs(v - low), std::abs(v - high));
        nearest += n * n;
        farthest += f * f;
      }
      if (nearest >= limit) continue;
      found.push_back(static_cast<int32_t>(i));
      limit = std::min(limit, farthest);
    }
  }
  return found;
}

// The candidates of every cell, worked out once per palette.
class PlainSearch {
 public:
  explicit PlainSearch(const std::vector<TPreviewEntry>& list) : list_(list) {}
  const std::vector<int32_t>& Candidates(int cr, int cg, int cb) {
    const int key = (cr * 10 + cg) * 10 + cb;
    auto it = cells_.find(key);
    if (it == cells_.end()) it = cells_.emplace(key, PlainCandidates(list_, cr, cg, cb)).first;
    return it->second;
  }
  int32_t Nearest(int r, int g, int b) {
    const auto& cell = Candidates((r * 10) >> 8, (g * 10) >> 8, (b * 10) >> 8);
    int32_t best = cell.front();
    int bestD = std::numeric_limits<int>::max();
    for (int32_t i : cell) {
      const int d = Squared(list_[static_cast<std::size_t>(i)].Source, r, g, b);
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return best;
  }

 private:
  const std::vector<TPreviewEntry>& list_;
  std::map<int, std::vector<int32_t>> cells_;
};

// The index map the slow way: errors in sixteenths for this row and the next, each pixel's
// value with its error, the first nearest candidate, and the clamped error passed on 7, 3, 5, 1
// (none from the reserved red).
std::vector<int32_t> PlainIndexMap(const TBitmap& picture, const std::vector<TPreviewEntry>& list) {
  PlainSearch search(list);
  const int w = picture.Width(), h = picture.Height();
  std::vector<int32_t> map;
  std::vector<std::array<int, 3>> current(static_cast<std::size_t>(w) + 2),
      next(static_cast<std::size_t>(w) + 2);
  for (int y = 0; y < h; ++y) {
    std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
    for (int x = 0; x < w; ++x) {
      const TColor pixel = picture.Pixel(x, y);
      const int value[3] = {RedOf(pixel), GreenOf(pixel), BlueOf(pixel)};
      const std::size_t at = static_cast<std::size_t>(x) + 1;
      int v[3];
      for (int c = 0; c < 3; ++c) {
        const int sum = value[c] * 16 + current[at][static_cast<std::size_t>(c)] + 8;
        v[c] = std::clamp(static_cast<int>(std::floor(sum / 16.0)), 0, 255);
      }
      const int32_t index = search.Nearest(v[0], v[1], v[2]);
      map.push_back(index);
      if (index == 0) continue;
      for (int c = 0; c < 3; ++c) {
        const std::size_t k = static_cast<std::size_t>(c);
        const int err =
            std::clamp(v[c] - list[static_cast<std::size_t>(index)].Source[k], -128, 128);
        current[at + 1][k] += 7 * err;
        next[at - 1][k] += 3 * err;
        next[at][k] += 5 * err;
        next[at + 1][k] += err;
      }
    }
    std::swap(current, next);
  }
  return map;
}

// ---- Fixture ----------------------------------------------------------------------------------

class PreviewSearchTest : public ::testing::Test {
 protected:
  PreviewSearchTest() { transform.CurrentGma = DefaultGmaRecord(); }

  // The palette list the preview makes of a picture.
  std::vector<TPreviewEntry> PaletteOf(const TBitmap& picture, int colours) {
    preview.ReducePreview(picture, colours);
    return preview.List();
  }

  Ciecam97s cam;
  ColourConversions conv{cam};
  GamutBoundary gb;
  GamutTransform transform{gb, &conv};
  ImagePreview preview{transform, conv};
};

// The values of one channel that the lookup sends to cell i.
std::vector<int> ValuesOfCell(int i) {
  std::vector<int> values;
  for (int v = 0; v < 256; ++v)
    if (((v * 10) >> 8) == i) values.push_back(v);
  return values;
}

TEST_F(PreviewSearchTest, GridAnswersEveryValueAsThePlainScanOfItsCellsCandidates) {
  struct Case {
    std::string what;
    std::vector<TPreviewEntry> list;
    // Cells whose every value is asked for (besides those with the longest candidate lists
    // when `longest` is set), and the step of the sampling of the whole cube.
    std::vector<std::array<int, 3>> cells = {{0, 0, 0}, {9, 9, 9}, {4, 4, 4}, {3, 6, 1}};
    bool longest = true;
    int step = 1;
  };
  std::vector<Case> cases;
  cases.push_back({"a photograph's 1000 colours", PaletteOf(test::PhotoLike(160, 120), 1000)});
  cases.push_back({"noise quantized to 1000 colours", PaletteOf(Noise(120, 90, 5), 1000)});
  {
    // A lattice 64 apart with greys 16 apart: half-way values, equal distances everywhere.
    std::vector<Rgb> colours = {{255, 0, 0}, {0, 0, 0}};
    for (int r = 0; r < 256; r += 64)
      for (int g = 0; g < 256; g += 64)
        for (int b = 0; b < 256; b += 64) colours.push_back({uint8_t(r), uint8_t(g), uint8_t(b)});
    for (int v = 0; v < 256; v += 16) colours.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
    for (int i = 0; i < 40; ++i) colours.push_back(colours[static_cast<std::size_t>(7 * i % 60)]);
    cases.push_back({"a lattice with equal distances and repeats", ListOf(colours)});
  }
  {
    // Thousands of equal colours: the first of them always wins, also where a box keeps more
    // candidates than the keyed search takes.
    std::vector<Rgb> colours = {{255, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < 1030; ++i) colours.push_back({100, 100, 100});
    for (int i = 0; i < 1030; ++i) colours.push_back({104, 100, 96});
    colours.push_back({102, 100, 98});
    // Every candidate list holds all of them: the cells about the greys, and a coarse sampling.
    cases.push_back(
        {"long runs of equal colours", ListOf(colours), {{3, 3, 3}, {4, 3, 3}}, false, 4});
  }
  cases.push_back({"a single colour", ListOf({{30, 200, 90}})});
  // Far from most cells: the first pass finds nothing there and the second takes the rest.
  cases.push_back({"only two far corners", ListOf({{0, 0, 0}, {255, 255, 255}, {255, 255, 254}})});

  for (const Case& c : cases) {
    TPreviewSearchGrid grid;
    grid.Build(c.list);
    PlainSearch plain(c.list);
    // Every value of a few cells (every box edge inside them) and a sampling of the whole
    // cube; every cell's candidates.
    std::vector<std::array<int, 3>> cells = c.cells;
    std::array<int, 3> longest{}, second{};
    std::size_t longestSize = 0, secondSize = 0;
    for (int cr = 0; cr < 10; ++cr)
      for (int cg = 0; cg < 10; ++cg)
        for (int cb = 0; cb < 10; ++cb) {
          const auto& expected = plain.Candidates(cr, cg, cb);
          ASSERT_EQ(grid.Candidates(cr, cg, cb), expected) << c.what << " cell " << cr << cg << cb;
          if (expected.size() > longestSize) {
            second = longest;
            secondSize = longestSize;
            longest = {cr, cg, cb};
            longestSize = expected.size();
          } else if (expected.size() > secondSize) {
            second = {cr, cg, cb};
            secondSize = expected.size();
          }
        }
    if (c.longest) {
      cells.push_back(longest);
      cells.push_back(second);
    }
    for (const auto& cell : cells)
      for (int r : ValuesOfCell(cell[0]))
        for (int g : ValuesOfCell(cell[1]))
          for (int b : ValuesOfCell(cell[2]))
            ASSERT_EQ(grid.Nearest(r, g, b), plain.Nearest(r, g, b))
                << c.what << " at " << r << "," << g << "," << b;
    for (int r = 0; r < 256; r += 9 * c.step)
      for (int g = 1; g < 256; g += 7 * c.step)
        for (int b = 2; b < 256; b += 5 * c.step)
          ASSERT_EQ(grid.Nearest(r, g, b), plain.Nearest(r, g, b))
              << c.what << " at " << r << "," << g << "," << b;
  }
}

TEST_F(PreviewSearchTest, LongRunsOfEqualColoursAnswerTheirFirstEntry) {
  std::vector<Rgb> colours = {{255, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < 3000; ++i) colours.push_back({100, 100, 100});
  colours.push_back({160, 100, 100});
  TPreviewSearchGrid grid;
  grid.Build(ListOf(colours));
  struct Probe {
    int r, g, b;
    int32_t expected;
  };
  // (130, 100, 100) lies as far from the 3000 greys as from the red one: the first grey wins.
  for (const Probe& p :
       {Probe{100, 100, 100, 2}, Probe{110, 95, 100, 2}, Probe{129, 100, 100, 2},
        Probe{130, 100, 100, 2}, Probe{131, 100, 100, 3002}, Probe{150, 110, 100, 3002}}) {
    EXPECT_EQ(grid.Nearest(p.r, p.g, p.b), p.expected) << p.r << "," << p.g << "," << p.b;
  }
}

TEST_F(PreviewSearchTest, IndexMapIsThePlainErrorDiffusionBitForBit) {
  struct Case {
    const char* what;
    TBitmap picture;
    int colours;
  };
  const Case cases[] = {
      {"photograph", test::PhotoLike(160, 120), 1000},
      {"noise", Noise(90, 70, 11), 1000},
      {"noise in few colours", Noise(64, 48, 3), 12},
      {"few greys with equal distances", FewGreys(60, 40), 1000},
      {"few greys folded together", FewGreys(60, 40), 3},
  };
  for (const Case& c : cases) {
    preview.ReducePreview(c.picture, c.colours);
    ASSERT_EQ(preview.Width(), c.picture.Width()) << c.what;
    ASSERT_EQ(preview.Height(), c.picture.Height()) << c.what;
    const std::vector<int32_t> expected = PlainIndexMap(c.picture, preview.List());
    const std::vector<int32_t>& map = preview.IndexMap();
    ASSERT_EQ(map.size(), expected.size()) << c.what;
    for (std::size_t i = 0; i < map.size(); ++i)
      ASSERT_EQ(map[i], expected[i]) << c.what << " at pixel " << i;
  }
}

}  // namespace
}  // namespace zezivo
