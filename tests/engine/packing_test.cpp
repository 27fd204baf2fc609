// Bit packing, run-length coding and dot-level splitting against hand-worked bytes.
#include "engine/packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/core/errors.h"

namespace zezivo {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& source) {
  Bytes out(source.size() + source.size() / 128 + 2, 0xEE);
  int32_t m = PackBitsEncode(source.data(), static_cast<int32_t>(source.size()) - 1, out.data());
  out.resize(static_cast<std::size_t>(m));
  return out;
}

// What the printer does with compression mode 01.
Bytes Decode(const Bytes& packed) {
  Bytes out;
  for (std::size_t i = 0; i < packed.size();) {
    int count = static_cast<int8_t>(packed[i++]);
    if (count >= 0) {
      for (int k = 0; k <= count; ++k) out.push_back(packed.at(i++));
    } else {
      for (int k = 0; k < 1 - count; ++k) out.push_back(packed.at(i));
      ++i;
    }
  }
  return out;
}

Bytes Repeat(std::size_t n, uint8_t b) {
  return Bytes(n, b);
}
Bytes Counting(int from, int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<uint8_t>(from + i));
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct PackBitsCase {
  const char* name;
  Bytes source;
  Bytes expected;
};

TEST(PackBitsEncodeTest, HandWorkedSequences) {
  const std::vector<PackBitsCase> cases = {
      {"single byte", {0x41}, {0x00, 0x41}},
      {"two equal", {0x41, 0x41}, {0x01, 0x41, 0x41}},
      {"three equal at the end stay literal", {0x41, 0x41, 0x41}, {0x02, 0x41, 0x41, 0x41}},
      {"run then literal", {0x41, 0x41, 0x41, 0x42}, {0xFE, 0x41, 0x00, 0x42}},
      {"run ending the source stays literal",
       {0x41, 0x42, 0x42, 0x42},
       {0x03, 0x41, 0x42, 0x42, 0x42}},
      {"literal, run, literal",
       {0x41, 0x42, 0x42, 0x42, 0x43},
       {0x00, 0x41, 0xFE, 0x42, 0x00, 0x43}},
      {"five equal", Repeat(5, 0x41), {0xFC, 0x41}},
      {"128 equal: one full repeat packet", Repeat(128, 0x33), {0x81, 0x33}},
      {"130 equal: full repeat and a literal pair",
       Repeat(130, 0x33),
       {0x81, 0x33, 0x01, 0x33, 0x33}},
      {"131 equal", Repeat(131, 0x33), {0x81, 0x33, 0x02, 0x33, 0x33, 0x33}},
      {"132 equal: a second run", Repeat(132, 0x33), {0x81, 0x33, 0xFD, 0x33}},
      {"128 literal bytes", Counting(0, 128), Cat({{0x7F}, Counting(0, 128)})},
      {"129 literal bytes", Counting(0, 129), Cat({{0x7F}, Counting(0, 128), {0x00, 0x80}})},
      {"run right after a full literal packet", Cat({Counting(0, 128), {0xC8, 0xC8, 0xC8, 0xC9}}),
       Cat({{0x7F}, Counting(0, 128), {0xFE, 0xC8, 0x00, 0xC9}})},
      {"run taking the last byte of a full literal packet",
       Cat({Counting(0, 127), {0xC8, 0xC8, 0xC8, 0xC9}}),
       Cat({{0x7E}, Counting(0, 127), {0xFE, 0xC8, 0x00, 0xC9}})},
      {"two runs back to back",
       {0x01, 0x01, 0x01, 0x02, 0x02, 0x02, 0x03},
       {0xFE, 0x01, 0xFE, 0x02, 0x00, 0x03}},
  };
  for (const PackBitsCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.source), c.expected);
    EXPECT_EQ(Decode(c.expected), c.source);
  }
}

// The row's pack buffer holds bytes * 128 / 127 + 1; the coding must never need more, and
// every output must decode to exactly its source.
TEST(PackBitsEncodeTest, RandomRowsDecodeExactlyAndFitThePackBuffer) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 400; ++trial) {
    const std::size_t size = 1 + random() % 1200;
    const int alphabet = 1 + static_cast<int>(random() % 4);  // small alphabets give runs
    Bytes source;
    while (source.size() < size) {
      const uint8_t b = static_cast<uint8_t>(random() % alphabet);
      const std::size_t run = 1 + random() % (trial % 3 == 0 ? 2 : 200);
      for (std::size_t k = 0; k < run && source.size() < size; ++k) source.push_back(b);
    }
    const Bytes packed = Encode(source);
    ASSERT_EQ(Decode(packed), source) << "trial " << trial;
    ASSERT_LE(packed.size(), size * 128 / 127 + 1) << "trial " << trial;
  }
}

// The coding byte by byte, as the printer's documentation walks it through.
Bytes EncodeByteByByte(const Bytes& source) {
  Bytes out{0, source[0]};
  std::size_t countPos = 0;
  bool repeat = false;
  const std::size_t last = source.size() - 1;
  for (std::size_t k = 1; k <= last; ++k) {
    const uint8_t b = source[k - 1], c = source[k];
    if (!repeat) {
      if (c == b && k + 1 < last && source[k + 1] == b) {
        if (out[countPos] == 0) {
          out[countPos] = 0xFF;
        } else {
          --out[countPos];
          countPos = out.size() - 1;
          out[countPos] = 0xFF;
          out.push_back(b);
        }
        repeat = true;
      } else if (out[countPos] == 0x7F) {
        countPos = out.size();
        out.insert(out.end(), {0, c});
      } else {
        ++out[countPos];
        out.push_back(c);
      }
    } else if (c == b && out[countPos] > 0x81) {
      --out[countPos];
    } else {
      countPos = out.size();
      out.insert(out.end(), {0, c});
      repeat = false;
    }
  }
  return out;
}

// Rows of every kind a screened plane gives (noise, dots on white, runs of every length
// around the packet limits, triples at the row's end and at the 16-byte steps of the
// search) code to the same bytes as the byte-by-byte coding.
TEST(PackBitsEncodeTest, SameBytesAsTheByteByByteCoding) {
  std::mt19937 random(77);
  struct Case {
    const char* name;
    int runMax;    // longest run drawn
    int alphabet;  // distinct byte values drawn
  };
  for (const Case& c : {Case{"noise", 1, 256}, Case{"pairs", 2, 3}, Case{"short runs", 4, 2},
                        Case{"runs about a packet long", 140, 3}, Case{"long runs", 400, 2}}) {
    SCOPED_TRACE(c.name);
    for (int trial = 0; trial < 300; ++trial) {
      const std::size_t size = 1 + random() % 700;
      Bytes source;
      while (source.size() < size) {
        const uint8_t b = static_cast<uint8_t>(random() % c.alphabet);
        const std::size_t run = 1 + random() % c.runMax;
        for (std::size_t k = 0; k < run && source.size() < size; ++k) source.push_back(b);
      }
      ASSERT_EQ(Encode(source), EncodeByteByByte(source)) << "trial " << trial;
    }
  }
  // A triple at each place of the first blocks, in rows of each length near them.
  for (std::size_t size = 1; size <= 40; ++size) {
    for (std::size_t at = 0; at + 3 <= size; ++at) {
      SCOPED_TRACE(std::to_string(size) + " bytes, triple at " + std::to_string(at));
      Bytes source = Counting(1, int(size));
      source[at + 1] = source[at + 2] = source[at];
      ASSERT_EQ(Encode(source), EncodeByteByByte(source));
    }
  }
}

TEST(PackBitsEncodeTest, WorstCaseGrowthIsOneCountBytePer128) {
  for (std::size_t size : {1u, 127u, 128u, 129u, 900u, 4500u}) {
    SCOPED_TRACE(size);
    Bytes source;
    for (std::size_t i = 0; i < size; ++i) source.push_back(i % 2 ? 0xAA : 0x55);
    const Bytes packed = Encode(source);
    EXPECT_EQ(packed.size(), size + (size + 127) / 128);
    EXPECT_LE(packed.size(), size * 128 / 127 + 1);
  }
}

struct PackPlaneCase {
  const char* name;
  int32_t bitsPerDot;
  int32_t width;
  bool trim;
  std::vector<std::pair<int, uint8_t>> levels;  // pixel, level; all others 0
  int32_t expectedLast;
  Bytes expected;
};

TEST(PackPlaneTest, BitLayouts) {
  const std::vector<PackPlaneCase> cases = {
      {"first pixel in the top bit",
       1,
       24,
       false,
       {{0, 1}, {7, 1}, {8, 1}, {23, 1}},
       2,
       {0x81, 0x80, 0x01}},
      {"any level is a dot", 1, 16, false, {{1, 2}, {2, 3}}, 1, {0x60, 0x00}},
      {"levels with the top bit set",
       1,
       16,
       false,
       {{0, 0x80}, {9, 0xFF}, {15, 0x7F}},
       1,
       {0x80, 0x41}},
      {"trimming to the last dot", 1, 100, true, {{16, 1}}, 2, {0x00, 0x00, 0x80}},
      {"trimming stops at pixel 8", 1, 100, true, {{3, 1}}, 1, {0x10, 0x00}},
      {"empty plane trims to pixel 8", 1, 100, true, {}, 1, {0x00, 0x00}},
      {"no trimming keeps the width", 1, 40, false, {{3, 1}}, 4, {0x10, 0, 0, 0, 0}},
      {"one pixel", 1, 1, false, {{0, 1}}, 0, {0x80}},
      {"two bits: four pixels a byte",
       2,
       9,
       false,
       {{0, 3}, {1, 2}, {2, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 2}},
       2,
       {0xE4, 0x55, 0x80}},
      {"two bits trimmed", 2, 40, true, {{12, 3}}, 3, {0x00, 0x00, 0x00, 0xC0}},
  };
  for (const PackPlaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes plane(static_cast<std::size_t>(c.width) + 8, 0);
    for (auto [x, level] : c.levels) plane[static_cast<std::size_t>(x)] = level;
    // The spare bytes after the row hold leftovers; they must never show as dots.
    for (int x = c.width; x < c.width + 8; ++x) plane[static_cast<std::size_t>(x)] = 1;
    int32_t last = PackPlane(plane.data(), c.width - 1, c.bitsPerDot, c.trim);
    EXPECT_EQ(last, c.expectedLast);
    EXPECT_EQ(Bytes(plane.begin(), plane.begin() + (last + 1)), c.expected);
  }
}

// Against a pixel-by-pixel packing of random levels, for every width up to a few bytes.
TEST(PackPlaneTest, MatchesPixelByPixelPacking) {
  std::mt19937 random(77);
  for (int32_t width = 1; width <= 70; ++width) {
    for (int trial = 0; trial < 20; ++trial) {
      Bytes plane(static_cast<std::size_t>(width) + 8);
      for (uint8_t& b : plane) b = random() % 3 == 0 ? static_cast<uint8_t>(random()) : 0;
      Bytes expected((static_cast<std::size_t>(width) + 7) / 8, 0);
      for (int32_t x = 0; x < width; ++x)
        if (plane[static_cast<std::size_t>(x)] != 0)
          expected[static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      int32_t last = PackPlane(plane.data(), width - 1, 1, false);
      ASSERT_EQ(last, (width - 1) / 8);
      ASSERT_EQ(Bytes(plane.begin(), plane.begin() + last + 1), expected) << "width " << width;
    }
  }
}

// Trimming finds the last dot wherever it lies, however many blank pixels follow it (the
// blank stretch is skipped in blocks), and never trims below pixel 8.
TEST(PackPlaneTest, TrimmingFindsTheLastDotAtAnyDistance) {
  std::mt19937 random(78);
  for (int32_t width = 1; width <= 90; ++width) {
    for (int32_t dot = -1; dot < width; ++dot) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", last dot " << dot);
      Bytes plane(static_cast<std::size_t>(width) + 8, 0);
      for (int32_t x = 0; x < dot; ++x)
        plane[static_cast<std::size_t>(x)] = random() % 2 ? static_cast<uint8_t>(random()) : 0;
      if (dot >= 0) plane[static_cast<std::size_t>(dot)] = 1;
      for (int x = width; x < width + 8; ++x) plane[static_cast<std::size_t>(x)] = 1;
      const int32_t lastPixel = width - 1 > 8 ? std::max(dot, 8) : width - 1;
      Bytes expected(static_cast<std::size_t>(lastPixel / 8 + 1), 0);
      for (int32_t x = 0; x <= lastPixel; ++x)
        if (plane[static_cast<std::size_t>(x)] != 0)
          expected[static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      const int32_t last = PackPlane(plane.data(), width - 1, 1, true);
      ASSERT_EQ(last, lastPixel / 8);
      ASSERT_EQ(Bytes(plane.begin(), plane.begin() + last + 1), expected);
    }
  }
}

TEST(PackPlaneTest, PixelsAfterTheLastAreCleared) {
  for (int32_t width = 1; width <= 16; ++width) {
    SCOPED_TRACE(width);
    Bytes plane(static_cast<std::size_t>(width) + 8, 1);  // every pixel and spare byte a dot
    int32_t last = PackPlane(plane.data(), width - 1, 1, false);
    ASSERT_EQ(last, (width - 1) / 8);
    int dots = 0;
    for (int32_t k = 0; k <= last; ++k)
      dots += __builtin_popcount(plane[static_cast<std::size_t>(k)]);
    EXPECT_EQ(dots, width);
  }
  Bytes empty(8, 1);
  EXPECT_EQ(PackPlane(empty.data(), -1, 1, true), 0);
  EXPECT_EQ(empty[0], 0);
}

// Dot levels of the dark plane before the split → dark, medium (-1: none) and light after.
struct SplitCase {
  int32_t inkSet;
  int32_t dotBits;
  uint8_t level;
  int dark, medium, light;
};

TEST(SplitDotLevelsTest, MovesLightLevelsOntoTheLightPlanes) {
  const std::vector<SplitCase> cases = {
      // two-way, one bit
      {2, 1, 0, 0, -1, 0},
      {2, 1, 1, 0, -1, 1},
      {2, 1, 2, 1, -1, 0},
      {3, 1, 1, 0, -1, 1},
      {3, 1, 2, 1, -1, 0},
      // two-way, two bits
      {2, 2, 3, 0, -1, 3},
      {2, 2, 4, 1, -1, 0},
      {2, 2, 6, 3, -1, 0},
      {3, 2, 2, 0, -1, 2},
      {3, 2, 5, 2, -1, 0},
      // three-way, one bit
      {4, 1, 0, 0, 0, 0},
      {4, 1, 1, 0, 0, 1},
      {4, 1, 2, 0, 1, 0},
      {4, 1, 3, 1, 0, 0},
      // three-way, two bits
      {4, 2, 3, 0, 0, 3},
      {4, 2, 4, 0, 1, 0},
      {4, 2, 6, 0, 3, 0},
      {4, 2, 7, 1, 0, 0},
      {4, 2, 9, 3, 0, 0},
  };
  // Light planes of cyan (plane 1) and magenta (plane 2) per ink set: medium, light.
  auto targets = [](int32_t inkSet, int dark) -> std::pair<int, int> {
    if (inkSet == 2) return {-1, dark == 1 ? 4 : 5};
    if (inkSet == 3) return {-1, dark == 1 ? 6 : 7};
    return {dark == 1 ? 4 : 5, dark == 1 ? 6 : 7};
  };
  for (const SplitCase& c : cases) {
    for (int darkPlane : {1, 2}) {
      SCOPED_TRACE(testing::Message()
                   << "ink set " << c.inkSet << ", " << c.dotBits << " bits, level " << int(c.level)
                   << ", plane " << darkPlane);
      TRasterRow row;
      row.Width = 3;
      row.ChannelCount = 8;
      for (auto& p : row.Planes) p.assign(11, 9);
      for (int x = 0; x < 3; ++x) row.Planes[static_cast<std::size_t>(darkPlane)][x] = c.level;
      SplitDotLevels(row, c.inkSet, c.dotBits);
      auto [medium, light] = targets(c.inkSet, darkPlane);
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(row.Planes[static_cast<std::size_t>(darkPlane)][x], c.dark);
        EXPECT_EQ(row.Planes[static_cast<std::size_t>(light)][x], c.light);
        if (medium >= 0) {
          EXPECT_EQ(row.Planes[static_cast<std::size_t>(medium)][x], c.medium);
        }
      }
      EXPECT_EQ(row.Planes[0][0], 9);  // black and yellow are never split
      EXPECT_EQ(row.Planes[3][0], 9);
      EXPECT_EQ(row.Planes[static_cast<std::size_t>(darkPlane)][3], 9);  // only Width pixels
    }
  }
}

TEST(SplitDotLevelsTest, InkSetsWithoutLightInksAreUntouched) {
  for (int32_t inkSet : {0, 1, 5, 9}) {
    SCOPED_TRACE(inkSet);
    TRasterRow row;
    row.Width = 4;
    row.ChannelCount = 8;
    for (auto& p : row.Planes) p.assign(12, 2);
    SplitDotLevels(row, inkSet, 1);
    for (const auto& p : row.Planes) EXPECT_EQ(p, Bytes(12, 2));
  }
}

TEST(SplitDotLevelsTest, MissingLightPlaneIsAnErrorNotACrash) {
  TRasterRow row;
  row.Width = 16;
  row.ChannelCount = 4;
  for (int i = 0; i < 4; ++i) row.Planes[static_cast<std::size_t>(i)].assign(24, 1);
  EXPECT_THROW(SplitDotLevels(row, 2, 1), ZAssertError);
}

}  // namespace
}  // namespace zezivo
