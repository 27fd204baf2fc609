// The one place that decides which vector instructions the fast paths of the tree may use.
//
// Every unit with a vector path includes this header and tests the macros below, never the
// compiler's own target macros, so that a build with the CMake option ZEZIVO_SCALAR (which
// defines ZEZIVO_SCALAR) compiles and tests the plain paths instead; both must give the same
// bits. The plain paths are also what a target without SSE2 (the 32-bit Windows module built
// for old processors) runs.
//
//   ZZ_SSE2     1 when the SSE2 intrinsics of <emmintrin.h> may be used (included here)
//   ZZ_VECTORS  1 when the compiler's generic vector types (vector_size) may be used
#pragma once

#if defined(ZEZIVO_SCALAR)
#define ZZ_SSE2 0
#define ZZ_VECTORS 0
#else
#if defined(__SSE2__)
#define ZZ_SSE2 1
#include <emmintrin.h>
#else
#define ZZ_SSE2 0
#endif
#define ZZ_VECTORS 1
#endif
