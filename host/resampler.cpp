#include "host/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/simd.h"

namespace zezivo::host {

namespace {

// Catmull-Rom: sharp, no ringing worth speaking of on photographs, exact on the source grid.
float Cubic(float x) {
  x = std::fabs(x);
  if (x < 1) return 1.5f * x * x * x - 2.5f * x * x + 1;
  if (x < 2) return -0.5f * x * x * x + 2.5f * x * x - 4 * x + 2;
  return 0;
}

// The nearest byte, halves away from zero, as lround would give it. In double the sum of a
// float and one half is exact, so its floor is the rounded value.
inline uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(static_cast<int>(static_cast<double>(v) + 0.5));
}

// Parts the first pixels of a row of three interleaved channels into three planes, 32 and
// then 16 at a time; the number of pixels parted (a multiple of 16, the rest is the
// caller's).
std::size_t PartThreeChannels(const uint8_t* in, std::size_t width, uint8_t* const* planes) {
  std::size_t x = 0;
#if ZZ_SSE2
  // Thirty-two pixels a step: five rounds of interleaving the six blocks' halves pairwise
  // (block k with block k + 3) sort the 96 bytes into channel order, two blocks a channel.
  for (; x + 32 <= width; x += 32) {
    const auto load = [&](std::size_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x + 16 * k));
    };
    __m128i t0 = load(0), t1 = load(1), t2 = load(2), t3 = load(3), t4 = load(4), t5 = load(5);
    const auto round = [&] {
      const __m128i u0 = _mm_unpacklo_epi8(t0, t3), u1 = _mm_unpackhi_epi8(t0, t3);
      const __m128i u2 = _mm_unpacklo_epi8(t1, t4), u3 = _mm_unpackhi_epi8(t1, t4);
      const __m128i u4 = _mm_unpacklo_epi8(t2, t5), u5 = _mm_unpackhi_epi8(t2, t5);
      t0 = u0, t1 = u1, t2 = u2, t3 = u3, t4 = u4, t5 = u5;
    };
    round();
    round();
    round();
    round();
    round();
    const auto store = [&](int c, std::size_t at, __m128i v) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x + at), v);
    };
    store(0, 0, t0), store(0, 16, t1);
    store(1, 0, t2), store(1, 16, t3);
    store(2, 0, t4), store(2, 16, t5);
  }
  // Sixteen: four rounds of interleaving the low halves of the three blocks with the high
  // halves of their neighbours sort the 48 bytes into channel order.
  for (; x + 16 <= width; x += 16) {
    const auto load = [&](std::size_t k) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x + 16 * k));
    };
    __m128i t0 = load(0), t1 = load(1), t2 = load(2);
    for (int round = 0; round < 4; ++round) {
      const __m128i u0 = _mm_unpacklo_epi8(t0, _mm_unpackhi_epi64(t1, t1));
      const __m128i u1 = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t0, t0), t2);
      const __m128i u2 = _mm_unpacklo_epi8(t1, _mm_unpackhi_epi64(t2, t2));
      t0 = u0, t1 = u1, t2 = u2;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[0] + x), t0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[1] + x), t1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[2] + x), t2);
  }
#else
  (void)in, (void)width, (void)planes;
#endif
  return x;
}

#if ZZ_SSE2
// The nearest bytes of four sums (as 32-bit words, clamped to 0..255 by the packing that
// follows), as ToByte gives them: floor(v + 0.5), which is the truncated value plus one where
// the part after the point is at least one half (a float less its truncation is exact). A
// sum below 0 truncates to at most 0 with a negative rest, so it stays at most 0; not a
// number truncates to the most negative word; both pack to 0, as ToByte gives them. Sums
// stay far inside the range of a word (the filter's lobes reach a little past 0 and 255).
inline __m128i RoundedWords(__m128 v) {
  const __m128i whole = _mm_cvttps_epi32(v);
  const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
  return _mm_sub_epi32(whole, _mm_castps_si128(up));
}
#endif

// out[i] := the nearest byte of the sum over the taps of w[k] * rows[k][i], added in tap
// order as the plain loop adds them (it starts from 0, which can only change the sign of a
// zero sum, and a zero of either sign is the byte 0), so the vector path gives the same
// bits. kTaps is the number of taps (1 to 4), 0 for `taps` of them.
template <int kTaps>
void SumRows(const float* const* rows, const float* w, std::size_t taps, std::size_t n,
             uint8_t* out) {
  const std::size_t count = kTaps > 0 ? std::size_t(kTaps) : taps;
  std::size_t i = 0;
#if ZZ_SSE2
  if constexpr (kTaps > 0) {
    // The rows and weights in registers, sixteen samples a step.
    const float* r0 = rows[0];
    const float* r1 = kTaps > 1 ? rows[1] : r0;
    const float* r2 = kTaps > 2 ? rows[2] : r0;
    const float* r3 = kTaps > 3 ? rows[3] : r0;
    const __m128 w0 = _mm_set1_ps(w[0]);
    const __m128 w1 = _mm_set1_ps(kTaps > 1 ? w[1] : 0.0f);
    const __m128 w2 = _mm_set1_ps(kTaps > 2 ? w[2] : 0.0f);
    const __m128 w3 = _mm_set1_ps(kTaps > 3 ? w[3] : 0.0f);
    const auto sum = [&](std::size_t at) {
      __m128 v = _mm_mul_ps(w0, _mm_loadu_ps(r0 + at));
      if constexpr (kTaps > 1) v = _mm_add_ps(v, _mm_mul_ps(w1, _mm_loadu_ps(r1 + at)));
      if constexpr (kTaps > 2) v = _mm_add_ps(v, _mm_mul_ps(w2, _mm_loadu_ps(r2 + at)));
      if constexpr (kTaps > 3) v = _mm_add_ps(v, _mm_mul_ps(w3, _mm_loadu_ps(r3 + at)));
      return RoundedWords(v);
    };
    for (; i + 16 <= n; i += 16) {
      const __m128i low = _mm_packs_epi32(sum(i), sum(i + 4));
      const __m128i high = _mm_packs_epi32(sum(i + 8), sum(i + 12));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
  } else {
    const auto sum = [&](std::size_t at) {
      __m128 v = _mm_mul_ps(_mm_set1_ps(w[0]), _mm_loadu_ps(rows[0] + at));
      for (std::size_t k = 1; k < count; ++k)
        v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(rows[k] + at)));
      return RoundedWords(v);
    };
    for (; i + 8 <= n; i += 8) {
      const __m128i words = _mm_packs_epi32(sum(i), sum(i + 4));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
  }
#endif
  for (; i < n; ++i) {
    float v = w[0] * rows[0][i];
    for (std::size_t k = 1; k < count; ++k) v += w[k] * rows[k][i];
    out[i] = ToByte(v);
  }
}

// out[x] := the sum over the taps of w[x * count + k] * s[first[x] + k], in tap order.
template <int kTaps>
void SumTaps(const float* s, const int* first, const float* w, std::size_t taps, std::size_t n,
             float* out) {
  const std::size_t count = kTaps > 0 ? std::size_t(kTaps) : taps;
  std::size_t x = 0;
#if ZZ_SSE2
  if constexpr (kTaps == 4) {
    // Four samples a step: the four products of each, turned so that each register holds
    // one tap of the four samples, then added tap after tap as the plain loop adds them.
    for (; x + 4 <= n; x += 4) {
      __m128 p0 = _mm_mul_ps(_mm_loadu_ps(w + 4 * x), _mm_loadu_ps(s + first[x]));
      __m128 p1 = _mm_mul_ps(_mm_loadu_ps(w + 4 * x + 4), _mm_loadu_ps(s + first[x + 1]));
      __m128 p2 = _mm_mul_ps(_mm_loadu_ps(w + 4 * x + 8), _mm_loadu_ps(s + first[x + 2]));
      __m128 p3 = _mm_mul_ps(_mm_loadu_ps(w + 4 * x + 12), _mm_loadu_ps(s + first[x + 3]));
      _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
      _mm_storeu_ps(out + x, _mm_add_ps(_mm_add_ps(_mm_add_ps(p0, p1), p2), p3));
    }
  }
#endif
  for (; x < n; ++x) {
    const float* p = s + first[x];
    const float* wx = w + x * count;
    float v = wx[0] * p[0];
    for (std::size_t k = 1; k < count; ++k) v += wx[k] * p[k];
    out[x] = v;
  }
}

}  // namespace

std::vector<TResampler::Taps> TResampler::Plan(int src, int dst) {
  std::vector<Taps> plan(static_cast<std::size_t>(dst));
  const double scale = static_cast<double>(dst) / src;
  const double widen = scale < 1 ? 1 / scale : 1;  // reduction: the filter spans more source
  const double support = 2 * widen;
  for (int i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) / scale - 0.5;
    int first = static_cast<int>(std::floor(centre - support)) + 1;
    int last = static_cast<int>(std::ceil(centre + support)) - 1;
    first = std::max(first, 0);
    last = std::min(last, src - 1);
    Taps& t = plan[static_cast<std::size_t>(i)];
    t.first = first;
    double sum = 0;
    for (int s = first; s <= last; ++s) {
      const float w = Cubic(static_cast<float>((s - centre) / widen));
      t.weights.push_back(w);
      sum += w;
    }
    if (t.weights.empty()) {  // a picture of one pixel
      t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
      t.weights.push_back(1);
      sum = 1;
    }
    for (float& w : t.weights) w = static_cast<float>(w / sum);
    // Zero taps at either end dropped, inner ones kept as zeros (they are rare).
    while (t.weights.size() > 1 && t.weights.back() == 0) t.weights.pop_back();
    while (t.weights.size() > 1 && t.weights.front() == 0) {
      t.weights.erase(t.weights.begin());
      ++t.first;
    }
  }
  return plan;
}

bool TResampler::IsIdentity(const std::vector<Taps>& taps) {
  // Every output sample is its own source sample, with weight one.
  for (std::size_t i = 0; i < taps.size(); ++i)
    if (taps[i].first != static_cast<int>(i) || taps[i].weights.size() != 1 ||
        taps[i].weights[0] != 1.0f)
      return false;
  return true;
}

TResampler::TResampler(int srcWidth, int srcHeight, int channels, int dstWidth, int dstHeight,
                       std::function<void(uint8_t*)> readRow)
    : srcWidth_(srcWidth),
      srcHeight_(srcHeight),
      channels_(channels),
      dstWidth_(dstWidth),
      dstHeight_(dstHeight),
      readRow_(std::move(readRow)),
      // At a scale of one the cubic's taps fall on the neighbours' centres, where it is 0.
      same_(srcWidth == dstWidth && srcHeight == dstHeight),
      raw_(static_cast<std::size_t>(srcWidth) * channels) {
  if (same_) return;
  xTaps_ = Plan(srcWidth, dstWidth);
  yTaps_ = Plan(srcHeight, dstHeight);
  xIdentity_ = IsIdentity(xTaps_);
  yIdentity_ = IsIdentity(yTaps_);
  keepFrom_.resize(yTaps_.size());
  int keep = srcHeight;
  for (std::size_t i = yTaps_.size(); i-- > 0;)
    keepFrom_[i] = keep = std::min(keep, yTaps_[i].first);
  std::size_t count = 1;
  for (const Taps& t : xTaps_) count = std::max(count, t.weights.size());
  xFlat_.count = static_cast<int>(count);
  xFlat_.first.resize(xTaps_.size());
  xFlat_.weights.assign(xTaps_.size() * count, 0.0f);
  for (std::size_t x = 0; x < xTaps_.size(); ++x) {
    xFlat_.first[x] = xTaps_[x].first;
    std::copy(xTaps_[x].weights.begin(), xTaps_[x].weights.end(),
              xFlat_.weights.begin() + static_cast<std::ptrdiff_t>(x * count));
  }
  // The zero taps after a sample's own read that many samples past the row's end.
  sourceStride_ = static_cast<std::size_t>(srcWidth) + count;
  source_.assign(sourceStride_ * static_cast<std::size_t>(channels), 0.0f);
}

void TResampler::PullSourceRow() {
  readRow_(raw_.data());
  ++nextSource_;
  const std::size_t sw = static_cast<std::size_t>(srcWidth_);
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  const std::size_t nc = static_cast<std::size_t>(channels_);
  for (std::size_t c = 0; c < nc; ++c) {
    float* s = source_.data() + c * sourceStride_;
    const uint8_t* in = raw_.data() + c;
    for (std::size_t x = 0; x < sw; ++x) s[x] = in[x * nc];
  }
  std::vector<float> row;
  if (spare_.empty()) {
    row.resize(dw * nc);
  } else {
    row = std::move(spare_.back());
    spare_.pop_back();
  }
  const std::size_t count = static_cast<std::size_t>(xFlat_.count);
  for (std::size_t c = 0; c < nc; ++c) {
    const float* s = source_.data() + c * sourceStride_;
    float* out = row.data() + c * dw;
    if (xIdentity_) {
      std::copy(s, s + sw, out);
      continue;
    }
    const int* first = xFlat_.first.data();
    const float* w = xFlat_.weights.data();
    switch (count) {
      case 1:
        SumTaps<1>(s, first, w, count, dw, out);
        break;
      case 2:
        SumTaps<2>(s, first, w, count, dw, out);
        break;
      case 3:
        SumTaps<3>(s, first, w, count, dw, out);
        break;
      case 4:
        SumTaps<4>(s, first, w, count, dw, out);
        break;
      case 5:
        SumTaps<5>(s, first, w, count, dw, out);
        break;
      default:
        SumTaps<0>(s, first, w, count, dw, out);
        break;
    }
  }
  rows_.push_back(std::move(row));
}

void TResampler::FilterPlanes(uint8_t* const* planes) {
  const std::size_t outRow = static_cast<std::size_t>(nextOut_++);
  const Taps& t = yTaps_[outRow];
  const int last = t.first + static_cast<int>(t.weights.size()) - 1;
  while (nextSource_ <= last) PullSourceRow();
  while (firstRow_ < keepFrom_[outRow]) {
    spare_.push_back(std::move(rows_.front()));
    rows_.pop_front();
    ++firstRow_;
  }
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  const std::size_t base = static_cast<std::size_t>(t.first - firstRow_);
  const std::size_t taps = t.weights.size();
  rowPointers_.resize(std::max(rowPointers_.size(), taps));
  const float** rows = rowPointers_.data();
  const float* w = t.weights.data();
  for (std::size_t c = 0; c < static_cast<std::size_t>(channels_); ++c) {
    for (std::size_t k = 0; k < taps; ++k) rows[k] = rows_[base + k].data() + c * dw;
    uint8_t* out = planes[c];
    switch (taps) {
      case 1:
        SumRows<1>(rows, w, taps, dw, out);
        break;
      case 2:
        SumRows<2>(rows, w, taps, dw, out);
        break;
      case 3:
        SumRows<3>(rows, w, taps, dw, out);
        break;
      case 4:
        SumRows<4>(rows, w, taps, dw, out);
        break;
      default:
        SumRows<0>(rows, w, taps, dw, out);
        break;
    }
  }
}

void TResampler::NextPlanes(uint8_t* const* planes) {
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  if (same_) {
    // At the picture's own size the rows pass through; only the channels are parted.
    readRow_(raw_.data());
    ++nextSource_;
    ++nextOut_;
    const std::size_t nc = static_cast<std::size_t>(channels_);
    std::size_t done = 0;
    if (nc == 3) done = PartThreeChannels(raw_.data(), dw, planes);
    for (std::size_t c = 0; c < nc; ++c) {
      uint8_t* out = planes[c];
      const uint8_t* in = raw_.data() + c;
      for (std::size_t x = done; x < dw; ++x) out[x] = in[x * nc];
    }
    return;
  }
  FilterPlanes(planes);
}

void TResampler::NextRow(uint8_t* out) {
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  const std::size_t nc = static_cast<std::size_t>(channels_);
  std::vector<uint8_t*> planes(nc);
  std::vector<uint8_t> parted(dw * nc);
  for (std::size_t c = 0; c < nc; ++c) planes[c] = parted.data() + c * dw;
  NextPlanes(planes.data());
  for (std::size_t x = 0; x < dw; ++x)
    for (std::size_t c = 0; c < nc; ++c) out[x * nc + c] = parted[c * dw + x];
}

}  // namespace zezivo::host
