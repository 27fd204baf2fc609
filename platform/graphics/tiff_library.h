// The TIFF library (libtiff), bound the first time a TIFF picture is read instead of when
// the program or the module loads: most jobs never read one, and the library with what it
// brings (its codecs' libraries) is the largest part of loading the module. Every function
// the reader calls is looked up once and checked; a library that is missing or lacks one of
// them is an error with its name, never a call through null.
#pragma once

#include <tiffio.h>

#include <string>

namespace zezivo {

// The functions of the library that the TIFF reader calls, with the types its header gives.
#define ZZ_TIFF_FUNCTIONS(X)              \
  X(TIFFClose)                            \
  X(TIFFComputeStrip)                     \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFGetStrileByteCount)               \
  X(TIFFGetStrileOffset)                  \
  X(TIFFIsTiled)                          \
  X(TIFFNumberOfStrips)                   \
  X(TIFFNumberOfTiles)                    \
  X(TIFFOpenExt)                          \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFReadEncodedStrip)                 \
  X(TIFFReadScanline)                     \
  X(TIFFReadTile)                         \
  X(TIFFScanlineSize64)                   \
  X(TIFFSetField)                         \
  X(TIFFTileSize)                         \
  X(TIFFTileSize64)

struct TTiffLibrary {
#define ZZ_TIFF_MEMBER(name) decltype(&::name) name = nullptr;
  ZZ_TIFF_FUNCTIONS(ZZ_TIFF_MEMBER)
#undef ZZ_TIFF_MEMBER
};

// The file the library is loaded from: the shared-object name of the library the build
// found, looked up the way the system finds the libraries a program links.
const char* TiffLibraryFile();

// The library of the process, loaded on first use and kept. Throws ZSystemError (naming the
// library and the reason) when it cannot be loaded; the next call tries again.
const TTiffLibrary& TiffLibrary();

// Loads the functions from the library file `file`; false with `error` set when the file
// cannot be loaded or lacks one of them (the text names it). A library loaded stays loaded,
// whether it serves or not.
bool LoadTiffLibrary(const std::string& file, TTiffLibrary& library, std::string& error);

}  // namespace zezivo
