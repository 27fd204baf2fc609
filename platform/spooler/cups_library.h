// The print system's client library (libcups), bound when a queue is first listed, opened or
// printed to instead of when the module loads: starting the driver and writing printer files
// never load it. Every function the spooler calls is looked up once and checked; a library
// that is missing or lacks one of them is an error with its name, never a call through null.
#pragma once

#include <cups/cups.h>

#include <string>

#include "platform/spooler/spooler.h"

namespace zezivo {

// The file the library is loaded from (its shared-object name, found the way the system
// finds the libraries a program links).
inline constexpr char kCupsLibraryFile[] = "libcups.so.2";

// The functions of the library that the spooler calls, with the types its header gives them.
#define ZZ_CUPS_FUNCTIONS(X) \
  X(cupsLastError)           \
  X(cupsLastErrorString)     \
  X(ippErrorString)          \
  X(httpConnect2)            \
  X(httpClose)               \
  X(cupsServer)              \
  X(ippPort)                 \
  X(cupsEncryption)          \
  X(cupsGetOption)           \
  X(cupsGetDests2)           \
  X(cupsGetNamedDest)        \
  X(cupsFreeDests)           \
  X(cupsCreateJob)           \
  X(cupsStartDocument)       \
  X(cupsWriteRequestData)    \
  X(cupsFinishDocument)      \
  X(cupsCancelJob2)

struct TCupsLibrary {
#define ZZ_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  ZZ_CUPS_FUNCTIONS(ZZ_CUPS_MEMBER)
#undef ZZ_CUPS_MEMBER
};

// The library of the process, loaded on first use and kept; null with `error` set (the
// scheduler is unavailable, the text names the library and the reason) when it cannot be
// loaded. A failed load is tried again on the next call.
const TCupsLibrary* CupsLibrary(TSpoolerError& error);

// Loads the functions from the library file `file`; false with `error` set when the file
// cannot be loaded or lacks one of them (the text names it). A library loaded stays loaded,
// whether it serves or not.
bool LoadCupsLibrary(const std::string& file, TCupsLibrary& library, TSpoolerError& error);

}  // namespace zezivo
