// The small pictures the job windows show: the busy mark (frames of an animation: a ring of
// ink drops, one after the other dark, in the printer's inks) and the error mark (a red disc
// with a white exclamation mark). Drawn by our canvas, so every renderer shows the same
// pixels.
#pragma once

#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"

namespace zezivo {

// `frames` pictures of size × size on the background colour.
std::vector<TBitmap> BusyMarkFrames(int size = 32, int frames = 8, TColor background = clBtnFace);
TBitmap ErrorMark(int size = 32, TColor background = clBtnFace);

}  // namespace zezivo
