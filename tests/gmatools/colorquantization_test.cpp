// The octree quantizer: where a colour's leaf lies, which node folds when the palette is full,
// and what the palette walk gives back.
#include "gmatools/colorquantization.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/errors.h"

namespace zezivo {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

std::vector<TColor> Quantize(int maxColours, int bits, const std::vector<Rgb>& pixels) {
  TColorQuantizer q(maxColours, bits);
  for (const Rgb& p : pixels) q.AddPixel(p.r, p.g, p.b);
  EXPECT_EQ(q.LeafCount(), static_cast<int>(q.GetColorTable().size()));
  return q.GetColorTable();
}

TEST(ColorQuantizerTest, PaletteFollowsTheTreeWalkAndTheFoldingRule) {
  struct Case {
    const char* what;
    int maxColours, bits;
    std::vector<Rgb> pixels;
    std::vector<TColor> palette;
  };
  const std::vector<Case> cases = {
      // Child index (r bit << 2) | (g bit << 1) | b bit: blue is child 1, green 2, red 4.
      {"children in index order",
       10,
       6,
       {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
       {ColorFromRGB(0, 0, 255), ColorFromRGB(0, 255, 0), ColorFromRGB(255, 0, 0)}},
      // With six bits the two lowest bits of every channel share a leaf: the mean, truncated.
      {"leaf at the colour bits",
       10,
       6,
       {{0, 4, 8}, {3, 7, 11}, {3, 7, 11}},
       {ColorFromRGB(2, 6, 10)}},
      {"eight bits keep every value apart",
       10,
       8,
       {{0, 4, 8}, {1, 4, 8}},
       {ColorFromRGB(0, 4, 8), ColorFromRGB(1, 4, 8)}},
      // A third leaf folds the deepest node with children: the pair that differs in bit 1.
      {"deepest level folds first",
       2,
       8,
       {{0, 0, 0}, {2, 0, 0}, {255, 255, 255}},
       {ColorFromRGB(1, 0, 0), ColorFromRGB(255, 255, 255)}},
      // Two level-1 nodes with two leaves each: the one made last folds.
      {"newest node of the level folds first",
       3,
       2,
       {{0, 0, 0}, {64, 0, 0}, {128, 128, 128}, {192, 128, 128}},
       {ColorFromRGB(0, 0, 0), ColorFromRGB(64, 0, 0), ColorFromRGB(160, 128, 128)}},
      // Pixel counts weigh the means of a fold.
      {"fold weighs by pixel count",
       1,
       6,
       {{40, 40, 40}, {40, 40, 40}, {40, 40, 40}, {200, 200, 200}},
       {ColorFromRGB(80, 80, 80)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Quantize(c.maxColours, c.bits, c.pixels), c.palette) << c.what;
}

TEST(ColorQuantizerTest, TreeKeepsReducibleListsAndLeafCount) {
  TColorQuantizer q(1000, 6);
  q.AddPixel(10, 20, 30);
  // One chain from the root to a leaf at level 6: one reducible node per inner level.
  for (int level = 0; level < 6; ++level) {
    ASSERT_NE(q.Reducible(level), nullptr) << level;
    EXPECT_EQ(q.Reducible(level)->Next, nullptr);
    EXPECT_FALSE(q.Reducible(level)->IsLeaf);
  }
  EXPECT_EQ(q.Reducible(6), nullptr);
  q.AddPixel(200, 20, 30);  // differs in the top bit: a new node on every level below the root
  EXPECT_EQ(q.LeafCount(), 2);
  EXPECT_EQ(q.Reducible(0)->Next, nullptr);
  ASSERT_NE(q.Reducible(1)->Next, nullptr);  // newest first, the older one behind it
  EXPECT_EQ(q.Reducible(1)->Next->Next, nullptr);
  const TOctreeNode* root = q.Root();
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->Child[0], nullptr);
  EXPECT_NE(root->Child[4], nullptr);
}

TEST(ColorQuantizerTest, PicturesGiveColoursByDepthAndSize) {
  TBitmap rgb(4, 2, pf24bit);
  rgb.SetPixel(0, 0, ColorFromRGB(0, 0, 255));
  rgb.SetPixel(3, 1, ColorFromRGB(255, 0, 0));
  TColorQuantizer q24(100, 6);
  ASSERT_TRUE(q24.ProcessImage(rgb));
  EXPECT_EQ(q24.GetColorTable(),
            (std::vector<TColor>{ColorFromRGB(0, 0, 255), ColorFromRGB(255, 0, 0),
                                 ColorFromRGB(255, 255, 255)}));

  TBitmap wide = rgb;
  wide.SetPixelFormat(pf32bit);
  TColorQuantizer q32(100, 6);
  EXPECT_TRUE(q32.ProcessImage(wide));
  EXPECT_EQ(q32.LeafCount(), 0);
  EXPECT_TRUE(q32.GetColorTable().empty());

  TBitmap tooWide(kQuantizerMaxSide + 1, 1, pf24bit);
  TColorQuantizer big(100, 6);
  EXPECT_FALSE(big.ProcessImage(tooWide));
  EXPECT_EQ(big.LeafCount(), 0);

  EXPECT_THROW(TColorQuantizer(100, 9), ZInputError);
  EXPECT_THROW(TColorQuantizer(100, 0), ZInputError);
  EXPECT_THROW(TColorQuantizer(0, 6), ZInputError);
}

// The octree the plain way: every colour walks down from the root, a missing node is made on
// the way (a leaf at the colour bits, else the newest of its level's reducible list), and
// after each colour the newest reducible node of the deepest level folds while there are too
// many leaves.
class PlainOctree {
 public:
  PlainOctree(int maxColours, int bits) : max_(maxColours), bits_(bits) {}
  void Add(uint8_t r, uint8_t g, uint8_t b) {
    if (root_ == kNone) root_ = Make(0);
    std::size_t at = root_;
    for (int level = 0;; ++level) {
      if (nodes_[at].leaf) {
        nodes_[at].count += 1;
        nodes_[at].sum[0] += r;
        nodes_[at].sum[1] += g;
        nodes_[at].sum[2] += b;
        break;
      }
      const int bit = 7 - level;
      const std::size_t k = static_cast<std::size_t>(((r >> bit) & 1) << 2 | ((g >> bit) & 1) << 1 |
                                                     ((b >> bit) & 1));
      if (nodes_[at].child[k] == kNone) {
        const std::size_t made = Make(level + 1);
        nodes_[at].child[k] = made;
      }
      at = nodes_[at].child[k];
    }
    while (leaves_ > max_) {
      int level = bits_ - 1;
      while (level > 0 && reducible_[static_cast<std::size_t>(level)].empty()) --level;
      auto& list = reducible_[static_cast<std::size_t>(level)];
      if (list.empty()) break;
      const std::size_t folded = list.back();
      list.pop_back();
      int children = 0;
      for (std::size_t& c : nodes_[folded].child) {
        if (c == kNone) continue;
        nodes_[folded].count += nodes_[c].count;
        for (int k = 0; k < 3; ++k) nodes_[folded].sum[k] += nodes_[c].sum[k];
        c = kNone;
        ++children;
      }
      nodes_[folded].leaf = true;
      leaves_ -= children - 1;
    }
  }
  std::vector<TColor> Palette() const {
    std::vector<TColor> palette;
    Collect(root_, palette);
    return palette;
  }
  int Leaves() const { return leaves_; }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  struct Node {
    bool leaf = false;
    int64_t count = 0;
    int64_t sum[3] = {0, 0, 0};
    std::size_t child[8] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  };
  std::size_t Make(int level) {
    nodes_.push_back({});
    const std::size_t made = nodes_.size() - 1;
    if (level == bits_) {
      nodes_[made].leaf = true;
      ++leaves_;
    } else {
      reducible_[static_cast<std::size_t>(level)].push_back(made);
    }
    return made;
  }
  void Collect(std::size_t at, std::vector<TColor>& palette) const {
    if (at == kNone) return;
    const Node& n = nodes_[at];
    if (n.leaf) {
      palette.push_back(ColorFromRGB(static_cast<uint8_t>(n.sum[0] / n.count),
                                     static_cast<uint8_t>(n.sum[1] / n.count),
                                     static_cast<uint8_t>(n.sum[2] / n.count)));
      return;
    }
    for (std::size_t c : n.child) Collect(c, palette);
  }
  int max_, bits_;
  std::size_t root_ = kNone;
  std::vector<Node> nodes_;  // folded children stay behind unused
  int leaves_ = 0;
  // Newest at the back.
  std::array<std::vector<std::size_t>, 8> reducible_;
};

TEST(ColorQuantizerTest, PictureGivesThePaletteOfThePlainWalkFromTheRoot) {
  struct Case {
    const char* what;
    int maxColours, bits;
    int w, h;
    // The colour of pixel (x, y) from a running number.
    TColor (*pixel)(int x, int y, uint32_t random);
  };
  const Case cases[] = {
      {"smooth shades with grain, 1000 colours", 1000, 6, 160, 120,
       [](int x, int y, uint32_t random) {
         const int grain = static_cast<int>(random >> 28);
         return ColorFromRGB(static_cast<uint8_t>(40 + x + grain),
                             static_cast<uint8_t>(30 + y + grain),
                             static_cast<uint8_t>(200 - x / 2 - y / 3 + grain));
       }},
      {"noise folded hard", 256, 6, 100, 80,
       [](int, int, uint32_t random) { return TColor(random >> 8 & 0xFFFFFF); }},
      {"noise at full depth", 500, 8, 90, 70,
       [](int, int, uint32_t random) { return TColor(random >> 8 & 0xFFFFFF); }},
      {"a few colours again and again", 10, 5, 64, 64,
       [](int x, int y, uint32_t) {
         const TColor colours[] = {ColorFromRGB(10, 200, 30), ColorFromRGB(11, 201, 31),
                                   ColorFromRGB(250, 0, 128), ColorFromRGB(0, 0, 0)};
         return colours[(x / 3 + y) % 4];
       }},
      {"one colour left", 1, 6, 40, 30,
       [](int x, int y, uint32_t random) {
         return (x + y) % 5 == 0 ? TColor(random >> 8 & 0xFFFFFF) : ColorFromRGB(90, 90, 90);
       }},
  };
  for (const Case& c : cases) {
    TBitmap picture(c.w, c.h, pf24bit);
    uint32_t random = 77;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        random = random * 1664525u + 1013904223u;
        picture.SetPixel(x, y, c.pixel(x, y, random));
      }
    PlainOctree plain(c.maxColours, c.bits);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const TColor p = picture.Pixel(x, y);
        plain.Add(RedOf(p), GreenOf(p), BlueOf(p));
      }
    TColorQuantizer q(c.maxColours, c.bits);
    ASSERT_TRUE(q.ProcessImage(picture)) << c.what;
    EXPECT_EQ(q.LeafCount(), plain.Leaves()) << c.what;
    EXPECT_EQ(q.GetColorTable(), plain.Palette()) << c.what;
  }
}

}  // namespace
}  // namespace zezivo
