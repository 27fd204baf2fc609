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

// ZZ_WIDE_CLONES: on a routine that streams through rows with plain or generic-vector code,
// builds it twice — for AVX2 and for the baseline — and picks the version once, when the
// program loads, by the processor it runs on. Integer code only, so both give the same bits.
#if ZZ_VECTORS && defined(__x86_64__) && defined(__linux__) && defined(__GNUC__) && \
    !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define ZZ_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZZ_WIDE_CLONES
#endif
