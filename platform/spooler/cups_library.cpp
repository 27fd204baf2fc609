#include "platform/spooler/cups_library.h"

#include <dlfcn.h>

#include <mutex>

namespace zezivo {

namespace {

TSpoolerError Unavailable(const std::string& text) {
  return {static_cast<int32_t>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE), text};
}

}  // namespace

// A library once loaded stays loaded, also one that did not serve: unloading a library whose
// start-up allocated would lose that memory.
bool LoadCupsLibrary(const std::string& file, TCupsLibrary& library, TSpoolerError& error) {
  error = {};
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = Unavailable("The print system library " + file + " cannot be loaded (" +
                        (why ? why : "unknown reason") + ").");
    return false;
  }
  TCupsLibrary loaded;
  std::string missing;
#define ZZ_CUPS_BIND(name)                                                     \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name)); \
  if (!loaded.name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
  ZZ_CUPS_FUNCTIONS(ZZ_CUPS_BIND)
#undef ZZ_CUPS_BIND
  if (!missing.empty()) {
    error = Unavailable("The print system library " + file + " lacks " + missing + ".");
    return false;
  }
  library = loaded;
  return true;
}

const TCupsLibrary* CupsLibrary(TSpoolerError& error) {
  static std::mutex mutex;
  static TCupsLibrary library;
  static bool loaded = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded) loaded = LoadCupsLibrary(kCupsLibraryFile, library, error);
  return loaded ? &library : nullptr;
}

}  // namespace zezivo
