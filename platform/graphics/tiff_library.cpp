#include "platform/graphics/tiff_library.h"

#include <dlfcn.h>

#include "platform/core/errors.h"

namespace zezivo {

const char* TiffLibraryFile() {
  return ZZ_TIFF_SONAME;
}

// A library once loaded stays loaded, also one that did not serve: unloading a library whose
// start-up allocated would lose that memory.
bool LoadTiffLibrary(const std::string& file, TTiffLibrary& library, std::string& error) {
  error.clear();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error =
        "the TIFF library " + file + " cannot be loaded (" + (why ? why : "unknown reason") + ")";
    return false;
  }
  TTiffLibrary loaded;
  std::string missing;
#define ZZ_TIFF_BIND(name)                                                     \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name)); \
  if (!loaded.name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
  ZZ_TIFF_FUNCTIONS(ZZ_TIFF_BIND)
#undef ZZ_TIFF_BIND
  if (!missing.empty()) {
    error = "the TIFF library " + file + " lacks " + missing;
    return false;
  }
  library = loaded;
  return true;
}

namespace {

const TTiffLibrary* Load() {
  static TTiffLibrary library;
  std::string error;
  if (!LoadTiffLibrary(TiffLibraryFile(), library, error))
    throw ZSystemError("TIFF pictures cannot be read: " + error + ".");
  return &library;
}

}  // namespace

const TTiffLibrary& TiffLibrary() {
  // A load that throws leaves the pointer unset, so the next call tries again.
  static const TTiffLibrary* library = Load();
  return *library;
}

}  // namespace zezivo
