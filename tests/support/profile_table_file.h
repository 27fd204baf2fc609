// A compiled profile table file written by tests: the inks of every node from a function.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "color/color_conversions.h"
#include "color/profile_table.h"
#include "platform/fs/fs.h"

namespace zezivo::test {

// Writes the table file at `path` with node (p, q, r) holding inks(p, q, r).
inline void WriteProfileTableFile(const std::string& path,
                                  const std::function<TInkAmounts(int p, int q, int r)>& inks) {
  std::vector<uint8_t> bytes(kProfileTableFileSize, 0);
  const int32_t format = kProfileTableFormat;
  std::memcpy(bytes.data(), &format, 4);
  for (int p = 0; p < kTableNodes; ++p)
    for (int q = 0; q < kTableNodes; ++q)
      for (int r = 0; r < kTableNodes; ++r) {
        const TInkAmounts a = inks(p, q, r);
        std::memcpy(
            bytes.data() + kProfileTableHeaderSize +
                std::size_t((p * kTableNodes + q) * kTableNodes + r) * kProfileTableNodeSize,
            a.data(), a.size());
      }
  WriteFileAtomic(path,
                  std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The inks grow with the table position; the other three are fixed, so every node differs.
inline TInkAmounts RampInks(int p, int q, int r) {
  return {uint8_t(3 * p), uint8_t(3 * q), uint8_t(3 * r), 60, 200, 10};
}

}  // namespace zezivo::test
