#include "platform/graphics/cairo_library.h"

#include <dlfcn.h>

#include "platform/core/errors.h"

namespace zezivo {

const char* CairoLibraryFile() {
  return ZZ_CAIRO_SONAME;
}
const char* FontconfigLibraryFile() {
  return ZZ_FONTCONFIG_SONAME;
}

namespace {

void* Open(const std::string& file, std::string& error) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "the drawing library " + file + " cannot be loaded (" + (why ? why : "unknown reason") +
            ")";
  }
  return handle;
}

}  // namespace

// A library once loaded stays loaded, also one that did not serve: unloading a library whose
// start-up allocated would lose that memory.
bool LoadCairoLibrary(const std::string& cairoFile, const std::string& fontconfigFile,
                      TCairoLibrary& library, std::string& error) {
  error.clear();
  void* cairo = Open(cairoFile, error);
  if (!cairo) return false;
  void* fontconfig = Open(fontconfigFile, error);
  if (!fontconfig) return false;
  TCairoLibrary loaded;
  std::string missing;
#define ZZ_DRAWING_BIND(handle, name)                                          \
  loaded.name = reinterpret_cast<decltype(loaded.name)>(dlsym(handle, #name)); \
  if (!loaded.name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
#define ZZ_CAIRO_BIND(name) ZZ_DRAWING_BIND(cairo, name)
#define ZZ_FONTCONFIG_BIND(name) ZZ_DRAWING_BIND(fontconfig, name)
  ZZ_CAIRO_FUNCTIONS(ZZ_CAIRO_BIND)
  ZZ_FONTCONFIG_FUNCTIONS(ZZ_FONTCONFIG_BIND)
#undef ZZ_FONTCONFIG_BIND
#undef ZZ_CAIRO_BIND
#undef ZZ_DRAWING_BIND
  if (!missing.empty()) {
    error = "the drawing libraries " + cairoFile + " and " + fontconfigFile + " lack " + missing;
    return false;
  }
  library = loaded;
  return true;
}

namespace {

const TCairoLibrary* Load() {
  static TCairoLibrary library;
  std::string error;
  if (!LoadCairoLibrary(CairoLibraryFile(), FontconfigLibraryFile(), library, error))
    throw ZSystemError("Text and lines cannot be drawn: " + error + ".");
  return &library;
}

}  // namespace

const TCairoLibrary& CairoLibrary() {
  // A load that throws leaves the pointer unset, so the next call tries again.
  static const TCairoLibrary* library = Load();
  return *library;
}

}  // namespace zezivo
