// The row record through which one raster row at a time travels from the job to the
// screening routines and the command-stream encoder. Both of them read and write it, so it
// sits in a unit of its own below screen/ and engine/ and depends on nothing of ours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zezivo {

inline constexpr int kMaxPlanes = 8;

// ChannelFlags bits: low bits hold the dot bits (1 or 2) of the plane.
inline constexpr int32_t kScreenFirstPass = 8;    // screen this plane in the first pass
inline constexpr int32_t kScreenSecondPass = 16;  // screen this plane in the second pass
inline constexpr int32_t kDotBitsMask = 7;

// Per plane: two position offsets (16.16 fixed point, advanced before every row by the
// plane's sine and cosine so that the screen is sampled along the screen angle), and the
// cosine and sine of the screen angle, both × 65536.
struct TScreenAngle {
  int32_t OffsetX = 0;
  int32_t OffsetY = 0;
  int32_t Cos = 65536;
  int32_t Sin = 0;
};

struct TRasterRow {
  int32_t Width = 0;                              // pixels per row
  int32_t Direction = 1;                          // +1 or -1; the job reverses it before every row
  int32_t RowIndex = 0;                           // index of the row being printed
  int32_t ChannelCount = 0;                       // number of channel planes
  std::array<uint8_t, kMaxPlanes> ColourCodes{};  // printer colour number per plane
  std::array<int32_t, kMaxPlanes> Order{};        // plane index for each output position
  std::array<int32_t, kMaxPlanes> ChannelFlags{};
  // One byte per pixel, Width + 8 bytes each: the ink value before screening (255 = no ink),
  // the dot level (0, 1, ...) after screening.
  std::array<std::vector<uint8_t>, kMaxPlanes> Planes;
  // Error-diffusion buffers, Width + 8 entries each; empty unless requested.
  std::array<std::vector<int32_t>, kMaxPlanes> ErrorRows;
  std::vector<uint8_t> PackBuffer;  // one packed and compressed plane
  std::array<TScreenAngle, kMaxPlanes> ScreenAngles{};
};

}  // namespace zezivo
