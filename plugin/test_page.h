// The settings dialog's test page: a picture that shows at a glance whether every ink
// prints and whether the profile's colours and greys come out smooth.
#pragma once

#include "platform/graphics/bitmap.h"

namespace zezivo {

inline constexpr int kTestPageDpi = 180;

// 8 × 2 inches at kTestPageDpi (24-bit): eight ramps from paper to full colour one above
// the other — grey, cyan, magenta, yellow, red, green, blue and the hues — with a black
// frame and a row of solid patches of the same colours at the right.
TBitmap MakeTestPage();

}  // namespace zezivo
