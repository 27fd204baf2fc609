#include "platform/spooler/cups_library.h"

#include <mutex>

#include "platform/core/shared_library.h"

namespace zezivo {

namespace {

TSpoolerError Unavailable(const std::string& text) {
  return {static_cast<int32_t>(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE), text};
}

}  // namespace

bool LoadCupsLibrary(const std::string& file, TCupsLibrary& library, TSpoolerError& error) {
  error = {};
  std::string why;
  void* handle = OpenSharedLibrary(file, why);
  if (!handle) {
    error = Unavailable("The print system library " + file + " cannot be loaded (" + why + ").");
    return false;
  }
  TCupsLibrary loaded;
  TFunctionBinder binder(handle);
#define ZZ_CUPS_BIND(name) binder.Bind(loaded.name, #name);
  ZZ_CUPS_FUNCTIONS(ZZ_CUPS_BIND)
#undef ZZ_CUPS_BIND
  if (!binder.Missing.empty()) {
    error = Unavailable("The print system library " + file + " lacks " + binder.Missing + ".");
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
