#include "platform/graphics/cairo_library.h"

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"

namespace zezivo {

const char* CairoLibraryFile() {
  return ZZ_CAIRO_SONAME;
}
const char* FontconfigLibraryFile() {
  return ZZ_FONTCONFIG_SONAME;
}

namespace {

void* Open(const std::string& file, std::string& error) {
  std::string why;
  void* handle = OpenSharedLibrary(file, why);
  if (!handle) error = "the drawing library " + file + " cannot be loaded (" + why + ")";
  return handle;
}

}  // namespace

bool LoadCairoLibrary(const std::string& cairoFile, const std::string& fontconfigFile,
                      TCairoLibrary& library, std::string& error) {
  error.clear();
  void* cairo = Open(cairoFile, error);
  if (!cairo) return false;
  void* fontconfig = Open(fontconfigFile, error);
  if (!fontconfig) return false;
  TCairoLibrary loaded;
  TFunctionBinder cairoBinder(cairo), fontconfigBinder(fontconfig);
#define ZZ_CAIRO_BIND(name) cairoBinder.Bind(loaded.name, #name);
#define ZZ_FONTCONFIG_BIND(name) fontconfigBinder.Bind(loaded.name, #name);
  ZZ_CAIRO_FUNCTIONS(ZZ_CAIRO_BIND)
  ZZ_FONTCONFIG_FUNCTIONS(ZZ_FONTCONFIG_BIND)
#undef ZZ_FONTCONFIG_BIND
#undef ZZ_CAIRO_BIND
  std::string missing = cairoBinder.Missing;
  if (!fontconfigBinder.Missing.empty())
    missing += (missing.empty() ? "" : ", ") + fontconfigBinder.Missing;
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
