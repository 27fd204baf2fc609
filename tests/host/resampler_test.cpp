// The streaming resampler: sizes kept, flat colours exact, ramps stay ramps, and the bytes of
// the plain filter (every tap, libm rounding) whatever the size, in rows and in planes.
#include "host/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zezivo::host {
namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::function<uint8_t(int x, int y, int c)>;

// Resamples a picture given by `pixel` and returns the output rows, channels interleaved.
std::vector<Bytes> Resample(int sw, int sh, int channels, int dw, int dh, const Pixel& pixel) {
  int y = 0;
  TResampler r(sw, sh, channels, dw, dh, [&](uint8_t* row) {
    EXPECT_LT(y, sh) << "more source rows read than the picture has";
    for (int x = 0; x < sw; ++x)
      for (int c = 0; c < channels; ++c) row[x * channels + c] = pixel(x, y, c);
    ++y;
  });
  EXPECT_EQ(r.Width(), dw);
  EXPECT_EQ(r.Height(), dh);
  std::vector<Bytes> rows(dh, Bytes(static_cast<std::size_t>(dw) * channels));
  for (Bytes& row : rows) r.NextRow(row.data());
  return rows;
}

struct Size {
  int sw, sh, dw, dh;
};
const std::vector<Size> kSizes = {
    {16, 12, 16, 12}, {16, 12, 32, 24}, {32, 24, 16, 12},
    {10, 7, 37, 3},   {1, 1, 5, 3},     {40, 1, 9, 4},
};

std::string Name(const Size& s) {
  return std::to_string(s.sw) + "x" + std::to_string(s.sh) + " -> " + std::to_string(s.dw) + "x" +
         std::to_string(s.dh);
}

TEST(ResamplerTest, FlatColourStaysExact) {
  const uint8_t colour[4] = {0, 17, 128, 255};
  for (const Size& s : kSizes) {
    SCOPED_TRACE(Name(s));
    const auto rows =
        Resample(s.sw, s.sh, 4, s.dw, s.dh, [&](int, int, int c) { return colour[c]; });
    for (const Bytes& row : rows)
      for (int x = 0; x < s.dw; ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(row[x * 4 + c], colour[c]) << "x " << x;
  }
}

// At the picture's own size every pixel passes, in rows and parted into planes (sixteen
// pixels at a time for three channels, widths with and without a rest).
TEST(ResamplerTest, IdentitySizeKeepsEveryPixel) {
  const Pixel busy = [](int x, int y, int c) {
    return static_cast<uint8_t>((x * 37 + y * 91 + c * 50 + (x * x) / 7) % 256);
  };
  for (int channels : {3, 4, 1}) {
    for (int width : {13, 16, 17, 31, 48, 50, 161}) {
      SCOPED_TRACE(std::to_string(channels) + " channels, width " + std::to_string(width));
      const auto rows = Resample(width, 9, channels, width, 9, busy);
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < width; ++x)
          for (int c = 0; c < channels; ++c)
            ASSERT_EQ(rows[y][x * channels + c], busy(x, y, c)) << x << "," << y;
    }
  }
}

TEST(ResamplerTest, RampsStayMonotonic) {
  for (const Size& s : kSizes) {
    SCOPED_TRACE(Name(s));
    // Channel 0 rises across, channel 1 falls down the picture.
    const auto rows = Resample(s.sw, s.sh, 2, s.dw, s.dh, [&](int x, int y, int c) {
      if (c == 0) return static_cast<uint8_t>(s.sw > 1 ? x * 255 / (s.sw - 1) : 128);
      return static_cast<uint8_t>(s.sh > 1 ? 255 - y * 255 / (s.sh - 1) : 128);
    });
    for (int y = 0; y < s.dh; ++y) {
      for (int x = 0; x < s.dw; ++x) {
        if (x > 0) {
          ASSERT_GE(rows[y][x * 2], rows[y][(x - 1) * 2]) << x << "," << y;
        }
        if (y > 0) {
          ASSERT_LE(rows[y][x * 2 + 1], rows[y - 1][x * 2 + 1]) << x << "," << y;
        }
      }
    }
  }
}

// The filter written out plainly: Catmull-Rom weights over every source sample in the
// support, float sums in source order, the nearest byte by lround.
float PlainCubic(float x) {
  x = std::fabs(x);
  if (x < 1) return 1.5f * x * x * x - 2.5f * x * x + 1;
  if (x < 2) return -0.5f * x * x * x + 2.5f * x * x - 4 * x + 2;
  return 0;
}

struct PlainTaps {
  int first = 0;
  std::vector<float> weights;
};

std::vector<PlainTaps> PlainPlan(int src, int dst) {
  std::vector<PlainTaps> plan(static_cast<std::size_t>(dst));
  const double scale = static_cast<double>(dst) / src;
  const double widen = scale < 1 ? 1 / scale : 1;
  for (int i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    const int first = std::max(static_cast<int>(std::floor(centre - 2 * widen)) + 1, 0);
    const int last = std::min(static_cast<int>(std::ceil(centre + 2 * widen)) - 1, src - 1);
    PlainTaps& t = plan[static_cast<std::size_t>(i)];
    t.first = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      t.weights.push_back(PlainCubic(static_cast<float>((s - centre) / widen)));
      sum += t.weights.back();
    }
    if (t.weights.empty()) {
      t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
      t.weights.push_back(1);
      sum = 1;
    }
    for (float& w : t.weights) w = static_cast<float>(w / sum);
  }
  return plan;
}

std::vector<Bytes> PlainResample(int sw, int sh, int nc, int dw, int dh, const Pixel& pixel) {
  const auto xp = PlainPlan(sw, dw), yp = PlainPlan(sh, dh);
  std::vector<std::vector<float>> filtered(static_cast<std::size_t>(sh));
  for (int y = 0; y < sh; ++y) {
    filtered[y].resize(static_cast<std::size_t>(dw) * nc);
    for (int x = 0; x < dw; ++x)
      for (int c = 0; c < nc; ++c) {
        float v = 0;
        for (std::size_t k = 0; k < xp[x].weights.size(); ++k)
          v += xp[x].weights[k] * pixel(xp[x].first + static_cast<int>(k), y, c);
        filtered[y][static_cast<std::size_t>(x) * nc + c] = v;
      }
  }
  std::vector<Bytes> rows(static_cast<std::size_t>(dh), Bytes(static_cast<std::size_t>(dw) * nc));
  for (int y = 0; y < dh; ++y)
    for (std::size_t i = 0; i < rows[y].size(); ++i) {
      float v = 0;
      for (std::size_t k = 0; k < yp[y].weights.size(); ++k)
        v += yp[y].weights[k] * filtered[static_cast<std::size_t>(yp[y].first) + k][i];
      rows[y][i] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    }
  return rows;
}

TEST(ResamplerTest, SameBytesAsThePlainFilterInRowsAndPlanes) {
  // Busy enough to reach past 0 and 255 through the filter's negative lobes.
  const Pixel busy = [](int x, int y, int c) {
    return static_cast<uint8_t>((x * x * 37 + y * 91 + c * 50 + (x ^ y) * 13) % 256);
  };
  std::vector<Size> sizes = kSizes;
  sizes.insert(sizes.end(), {{45, 18, 180, 72},  // 4 times, as the test picture at 720 dpi
                             {50, 30, 50, 77},   // one direction only
                             {60, 21, 25, 21},
                             {33, 33, 100, 10},
                             {50, 40, 45, 36},  // a little smaller: five taps across
                             {20, 9, 170, 9},   // across only
                             {7, 5, 7, 5},
                             // 5 times: every fifth row falls on a source row, its zero taps
                             // dropped, so its first tap lies past the next row's
                             {30, 20, 150, 100}});
  for (const Size& s : sizes) {
    SCOPED_TRACE(Name(s));
    const int nc = 3;
    const auto plain = PlainResample(s.sw, s.sh, nc, s.dw, s.dh, busy);
    EXPECT_EQ(Resample(s.sw, s.sh, nc, s.dw, s.dh, busy), plain);
    int y = 0;
    TResampler r(s.sw, s.sh, nc, s.dw, s.dh, [&](uint8_t* row) {
      for (int x = 0; x < s.sw; ++x)
        for (int c = 0; c < nc; ++c) row[x * nc + c] = busy(x, y, c);
      ++y;
    });
    std::vector<Bytes> planes(nc, Bytes(static_cast<std::size_t>(s.dw)));
    uint8_t* out[] = {planes[0].data(), planes[1].data(), planes[2].data()};
    for (int oy = 0; oy < s.dh; ++oy) {
      r.NextPlanes(out);
      for (int x = 0; x < s.dw; ++x)
        for (int c = 0; c < nc; ++c)
          ASSERT_EQ(planes[c][x], plain[oy][static_cast<std::size_t>(x) * nc + c])
              << x << "," << oy << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace zezivo::host
