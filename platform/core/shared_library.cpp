#include "platform/core/shared_library.h"

#include <dlfcn.h>

namespace zezivo {

void* OpenSharedLibrary(const std::string& file, std::string& why) {
  why.clear();
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* text = dlerror();
    why = text ? text : "unknown reason";
  }
  return handle;
}

void* TFunctionBinder::Lookup(const char* name) const {
  return dlsym(handle_, name);
}

}  // namespace zezivo
