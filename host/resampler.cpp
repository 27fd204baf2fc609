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

// Parts the first pixels of a row of three interleaved channels into three planes, sixteen
// at a time; the number of pixels parted (a multiple of 16, the rest is the caller's).
// Four rounds of interleaving the low halves of the three blocks with the high halves of
// their neighbours sort the 48 bytes into channel order.
std::size_t PartThreeChannels(const uint8_t* in, std::size_t width, uint8_t* const* planes) {
  std::size_t x = 0;
#if ZZ_SSE2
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
      xTaps_(Plan(srcWidth, dstWidth)),
      yTaps_(Plan(srcHeight, dstHeight)),
      xIdentity_(IsIdentity(xTaps_)),
      yIdentity_(IsIdentity(yTaps_)),
      raw_(static_cast<std::size_t>(srcWidth) * channels),
      source_(static_cast<std::size_t>(srcWidth) * channels),
      planes_(static_cast<std::size_t>(dstWidth) * channels) {
  keepFrom_.resize(yTaps_.size());
  int keep = srcHeight;
  for (std::size_t i = yTaps_.size(); i-- > 0;)
    keepFrom_[i] = keep = std::min(keep, yTaps_[i].first);
}

void TResampler::PullSourceRow() {
  readRow_(raw_.data());
  ++nextSource_;
  const std::size_t sw = static_cast<std::size_t>(srcWidth_);
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  const std::size_t nc = static_cast<std::size_t>(channels_);
  for (std::size_t x = 0; x < sw; ++x)
    for (std::size_t c = 0; c < nc; ++c) source_[c * sw + x] = raw_[x * nc + c];
  std::vector<float> row(dw * nc);
  if (xIdentity_) {
    std::copy(source_.begin(), source_.end(), row.begin());
  } else {
    for (std::size_t c = 0; c < nc; ++c) {
      const float* s = source_.data() + c * sw;
      float* out = row.data() + c * dw;
      for (std::size_t x = 0; x < dw; ++x) {
        const Taps& t = xTaps_[x];
        const float* p = s + t.first;
        float v = 0;
        for (std::size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * p[k];
        out[x] = v;
      }
    }
  }
  rows_.push_back(std::move(row));
}

void TResampler::FilterPlanes() {
  const std::size_t outRow = static_cast<std::size_t>(nextOut_++);
  const Taps& t = yTaps_[outRow];
  const int last = t.first + static_cast<int>(t.weights.size()) - 1;
  while (nextSource_ <= last) PullSourceRow();
  while (firstRow_ < keepFrom_[outRow]) {
    rows_.pop_front();
    ++firstRow_;
  }
  const std::size_t n = planes_.size();
  const std::size_t base = static_cast<std::size_t>(t.first - firstRow_);
  if (yIdentity_) {
    const std::vector<float>& row = rows_[base];
    for (std::size_t i = 0; i < n; ++i) planes_[i] = ToByte(row[i]);
    return;
  }
  // Each sample's sum over the taps in tap order from 0, as a plain loop would add them, so
  // the vector path gives the same bits.
  const std::size_t taps = t.weights.size();
  rowPointers_.resize(std::max(rowPointers_.size(), taps));
  const float** rows = rowPointers_.data();
  for (std::size_t k = 0; k < taps; ++k) rows[k] = rows_[base + k].data();
  const float* w = t.weights.data();
  uint8_t* out = planes_.data();
  std::size_t i = 0;
#if ZZ_SSE2
  const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
  const __m128d half = _mm_set1_pd(0.5);
  for (; i + 8 <= n; i += 8) {
    __m128 lo = zero, hi = zero;
    for (std::size_t k = 0; k < taps; ++k) {
      const __m128 wk = _mm_set1_ps(w[k]);
      lo = _mm_add_ps(lo, _mm_mul_ps(wk, _mm_loadu_ps(rows[k] + i)));
      hi = _mm_add_ps(hi, _mm_mul_ps(wk, _mm_loadu_ps(rows[k] + i + 4)));
    }
    // ToByte: at most 0 (or not a number) gives 0, at least 255 gives 255, otherwise the
    // floor of v + 0.5 in double.
    lo = _mm_min_ps(_mm_max_ps(lo, zero), top);
    hi = _mm_min_ps(_mm_max_ps(hi, zero), top);
    const auto rounded = [&](__m128 v) {
      const __m128i a = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(v), half));
      const __m128i b = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), half));
      return _mm_unpacklo_epi64(a, b);
    };
    const __m128i words = _mm_packs_epi32(rounded(lo), rounded(hi));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < n; ++i) {
    float v = 0;
    for (std::size_t k = 0; k < taps; ++k) v += w[k] * rows[k][i];
    out[i] = ToByte(v);
  }
}

void TResampler::NextPlanes(uint8_t* const* planes) {
  const std::size_t dw = static_cast<std::size_t>(dstWidth_);
  if (xIdentity_ && yIdentity_) {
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
  FilterPlanes();
  for (int c = 0; c < channels_; ++c)
    std::memcpy(planes[c], planes_.data() + static_cast<std::size_t>(c) * dw, dw);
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
