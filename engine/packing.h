// Turning screened planes into the bytes of a raster command: bit packing, the run-length
// coding of compression mode 01, and the splitting of dot levels onto light-ink planes.
#pragma once

#include <cstdint>

#include "raster/printer_declarations.h"

namespace zezivo {

// Packs the dot levels of a plane in place, the first pixel in the most significant bits,
// and returns the index of the last packed byte. `last` is the index of the last pixel to
// pack. With `trim` on, trailing empty pixels are dropped first (never below pixel 8).
// One bit per dot: every non-zero level is a dot. Two bits per dot: levels 0..3, four
// pixels a byte. The bits of pixels after the last one are cleared. The plane needs room
// for whole bytes after `last` (the planes carry 8 spare bytes).
int32_t PackPlane(uint8_t* plane, int32_t last, int32_t bitsPerDot, bool trim);

// Compresses source bytes 0 … `last` with PackBits (count byte 0..7F: that many + 1 literal
// bytes follow; FF..81: the next byte 2..128 times). Returns the number of bytes written to
// `out`, which needs room for (last + 1) + (last + 1 + 127) / 128 bytes.
int32_t PackBitsEncode(const uint8_t* source, int32_t last, uint8_t* out);

// Moves the lighter dot levels of the cyan and magenta planes (1 and 2) onto the light-ink
// planes of the ink set, for every pixel of the row. Ink sets without light inks are left
// alone.
void SplitDotLevels(TRasterRow& row, int32_t inkSet, int32_t dotBits);

}  // namespace zezivo
