#include "engine/packing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/core/simd.h"

namespace zezivo {

namespace {

// Eight pixels, one byte each, into one byte: a dot for every non-zero level, the first
// pixel in the most significant bit.
inline uint8_t PackEightDots(const uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    // Bit 7 of every byte is set when the byte is not 0; then each byte is 0 or 1.
    const uint64_t dots = ((((w & kLow7) + kLow7) | w) >> 7) & 0x0101010101010101ull;
    // Byte i lands in bit 63 - i of the product, with no carries between the terms.
    return static_cast<uint8_t>((dots * 0x8040201008040201ull) >> 56);
  } else {
    return static_cast<uint8_t>(((p[0] != 0) << 7) | ((p[1] != 0) << 6) | ((p[2] != 0) << 5) |
                                ((p[3] != 0) << 4) | ((p[4] != 0) << 3) | ((p[5] != 0) << 2) |
                                ((p[6] != 0) << 1) | (p[7] != 0));
  }
}

#if ZZ_SSE2
// The bits of every byte in reverse order.
constexpr auto kReversedBits = [] {
  std::array<uint8_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((v >> b) & 1) << (7 - b);
    t[std::size_t(v)] = static_cast<uint8_t>(r);
  }
  return t;
}();
#endif

}  // namespace

int32_t PackPlane(uint8_t* plane, int32_t last, int32_t bitsPerDot, bool trim) {
  if (trim) {
#if ZZ_SSE2
    // Blank row ends (common in the darker inks) are skipped sixteen pixels at a time.
    const __m128i none = _mm_setzero_si128();
    while (last >= 24) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + last - 15));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)) != 0xFFFF) break;
      last -= 16;
    }
#endif
    while (last > 8 && plane[last] == 0) --last;
  }
  if (last < 0) {
    // An empty row: one cleared byte, so the caller never reads stale pixels as dots.
    plane[0] = 0;
    return 0;
  }
  if (bitsPerDot == 2) {
    const int32_t n = last / 4;
    for (int32_t k = 0; k <= n; ++k) {
      const uint8_t* p = plane + 4 * static_cast<std::ptrdiff_t>(k);
      plane[k] = static_cast<uint8_t>(((p[0] & 3) << 6) | ((p[1] & 3) << 4) | ((p[2] & 3) << 2) |
                                      (p[3] & 3));
    }
    plane[n] &= static_cast<uint8_t>(~(0x3F >> (2 * (last % 4))));
    return n;
  }
  const int32_t n = last / 8;
  int32_t k = 0;
#if ZZ_SSE2
  // Sixteen pixels at a time: the mask of the non-zero bytes has pixel i in bit i, so each
  // of its two bytes is reversed into the printer's order (first pixel in bit 7). Bytes are
  // written behind those read, so the packing stays in place.
  const __m128i zero = _mm_setzero_si128();
  for (; k + 1 <= n; k += 2) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + 8 * std::ptrdiff_t(k)));
    const unsigned dots = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    plane[k] = kReversedBits[dots & 0xFF];
    plane[k + 1] = kReversedBits[(dots >> 8) & 0xFF];
  }
#endif
  for (; k <= n; ++k) plane[k] = PackEightDots(plane + 8 * static_cast<std::ptrdiff_t>(k));
  plane[n] &= static_cast<uint8_t>(~(127 >> (last % 8)));
  return n;
}

namespace {

// The first j in from..to-1 where bytes j - 1, j and j + 1 are equal; `to` when there is
// none. Needs 1 <= from and to + 1 <= the source's end (byte `to` is read).
int32_t NextTriple(const uint8_t* s, int32_t from, int32_t to) {
  int32_t j = from;
#if ZZ_SSE2
  for (; j + 16 <= to; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j - 1));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j + 1));
    const int hits = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
    if (hits) return j + std::countr_zero(unsigned(hits));
  }
#endif
  for (; j < to; ++j)
    if (s[j - 1] == s[j] && s[j + 1] == s[j]) return j;
  return to;
}

// How many bytes from `from` (at most `limit`) equal `b`.
int32_t RunLength(const uint8_t* s, int32_t from, int32_t limit, uint8_t b) {
  int32_t n = 0;
#if ZZ_SSE2
  const __m128i v = _mm_set1_epi8(static_cast<char>(b));
  for (; n + 16 <= limit; n += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from + n));
    const unsigned same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(x, v)));
    if (same != 0xFFFF) return n + std::countr_zero(~same);
  }
#endif
  while (n < limit && s[from + n] == b) ++n;
  return n;
}

}  // namespace

// Byte by byte, the coding is: a byte that with the next two forms three equal bytes (the
// third not the last of the source) starts a repeat packet, taking back the byte before it
// from the literal packet; a repeat packet grows to 128 bytes; every other byte goes to a
// literal packet of up to 128 bytes. Here the stretches between run starts are found 16
// bytes at a time and copied whole, and runs are measured the same way; the bytes are
// those of the byte-by-byte coding.
int32_t PackBitsEncode(const uint8_t* source, int32_t last, uint8_t* out) {
  if (last < 0) return 0;
  int32_t pos = 0;
  int32_t countPos = 0;  // the count byte of the packet being built
  out[pos++] = 0;
  out[pos++] = source[0];
  int32_t k = 1;
  while (k <= last) {
    // Literal bytes up to the next run start (a start at j needs j + 1 < last).
    const int32_t start = k + 1 < last ? NextTriple(source, k, last - 1) : k;
    const int32_t literalEnd = start < last - 1 ? start : last + 1;
    while (k < literalEnd) {
      if (out[countPos] == 0x7F) {
        countPos = pos;
        out[pos++] = 0;
        out[pos++] = source[k++];
        continue;
      }
      const int32_t m = std::min<int32_t>(0x7F - out[countPos], literalEnd - k);
      std::memcpy(out + pos, source + k, std::size_t(m));
      pos += m;
      out[countPos] = static_cast<uint8_t>(out[countPos] + m);
      k += m;
    }
    if (k > last) break;
    // A run starts at k: bytes k - 1, k and k + 1 are equal.
    const uint8_t b = source[k - 1];
    if (out[countPos] == 0) {
      out[countPos] = 0xFF;
    } else {
      --out[countPos];
      countPos = pos - 1;
      out[countPos] = 0xFF;
      out[pos++] = b;
    }
    ++k;
    // The run grows while the bytes stay equal, to 128 bytes (count 0x81).
    const int32_t grow = RunLength(source, k, std::min(last + 1 - k, out[countPos] - 0x81), b);
    out[countPos] = static_cast<uint8_t>(out[countPos] - grow);
    k += grow;
    if (k > last) break;
    // The byte that ends the run starts a literal packet.
    countPos = pos;
    out[pos++] = 0;
    out[pos++] = source[k++];
  }
  return pos;
}

namespace {

// Dark plane `from` keeps the darkest levels; `light` receives the lightest.
void SplitTwoWay(TRasterRow& row, int from, int light, int32_t dotBits) {
  uint8_t* dark = row.Planes[from].data();
  uint8_t* lite = row.Planes[light].data();
  for (int32_t x = 0; x < row.Width; ++x) {
    const uint8_t v = dark[x];
    if (dotBits == 2) {
      lite[x] = v < 4 ? v : 0;
      dark[x] = v < 4 ? 0 : static_cast<uint8_t>(v - 3);
    } else {
      lite[x] = v & 1;
      dark[x] = v >> 1;
    }
  }
}

void SplitThreeWay(TRasterRow& row, int from, int medium, int light, int32_t dotBits) {
  uint8_t* dark = row.Planes[from].data();
  uint8_t* med = row.Planes[medium].data();
  uint8_t* lite = row.Planes[light].data();
  for (int32_t x = 0; x < row.Width; ++x) {
    const uint8_t v = dark[x];
    uint8_t d = 0, m = 0, l = 0;
    if (dotBits == 2) {
      if (v < 4) {
        l = v;
      } else if (v < 7) {
        m = static_cast<uint8_t>(v - 3);
      } else {
        d = static_cast<uint8_t>(v - 6);
      }
    } else if (v == 3) {
      d = 1;
    } else {
      l = v & 1;
      m = v >> 1;
    }
    dark[x] = d;
    med[x] = m;
    lite[x] = l;
  }
}

void RequirePlanes(const TRasterRow& row, int count) {
  for (int i = 0; i < count; ++i)
    ZZ_ASSERT(row.Planes[i].size() >= static_cast<std::size_t>(row.Width));
}

}  // namespace

void SplitDotLevels(TRasterRow& row, int32_t inkSet, int32_t dotBits) {
  switch (inkSet) {
    case 2:
      RequirePlanes(row, 6);
      SplitTwoWay(row, 1, 4, dotBits);
      SplitTwoWay(row, 2, 5, dotBits);
      break;
    case 3:
      RequirePlanes(row, 8);
      SplitTwoWay(row, 1, 6, dotBits);
      SplitTwoWay(row, 2, 7, dotBits);
      break;
    case 4:
      RequirePlanes(row, 8);
      SplitThreeWay(row, 1, 4, 6, dotBits);
      SplitThreeWay(row, 2, 5, 7, dotBits);
      break;
    default:
      break;
  }
}

}  // namespace zezivo
