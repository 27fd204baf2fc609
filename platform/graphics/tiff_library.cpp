/*
 * Loads libtiff at run time and fills a table of its functions. The first request for the table
 * triggers the load, and later ones return the same table.
 */
#include "platform/graphics/tiff_library.h"

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"

namespace zezivo {

const char* TiffLibraryFile() {
  return ZZ_TIFF_SONAME;
}

bool LoadTiffLibrary(const std::string& file, TTiffLibrary& library, std::string& error) {
  error.clear();
  std::string why;
  void* handle = OpenSharedLibrary(file, why);
  if (!handle) {
    error = "the TIFF library " + file + " cannot be loaded (" + why + ")";
    return false;
  }
  // Bound into a local table first, so a library lacking a function leaves the caller's table
  // untouched.
  TTiffLibrary loaded;
  TFunctionBinder binder(handle);
#define ZZ_TIFF_BIND(name) binder.Bind(loaded.name, #name);
  ZZ_TIFF_FUNCTIONS(ZZ_TIFF_BIND)
#undef ZZ_TIFF_BIND
  if (!binder.Missing.empty()) {
    error = "the TIFF library " + file + " lacks " + binder.Missing;
    return false;
  }
  library = loaded;
  return true;
}

namespace {

const TTiffLibrary* Load() {
  // Static because the returned pointer must outlive this call; a retry fills the same table.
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
