// Libraries bound by name when first needed (dlopen) instead of when the program or the
// module loads, and their functions looked up into a table of the caller's own, so that a
// missing library or function is an error with its name, never a call through null.
#pragma once

#include <string>

namespace zezivo {

// Opens the shared library `file` (a path, or a name the system's loader looks up); nullptr
// with `why` set to the loader's reason when it cannot. A library once opened stays loaded,
// also one that does not serve: unloading a library whose start-up allocated would lose that
// memory, and some (Qt) cannot be started twice in a process.
void* OpenSharedLibrary(const std::string& file, std::string& why);

// Looks up functions of an open library into the members of a table; the names not found
// are gathered in Missing ("a, b, c"), for one error that names all of them.
class TFunctionBinder {
 public:
  explicit TFunctionBinder(void* handle) : handle_(handle) {}
  template <class F>
  void Bind(F& slot, const char* name) {
    slot = reinterpret_cast<F>(Lookup(name));
    if (!slot) Missing += (Missing.empty() ? "" : ", ") + std::string(name);
  }
  std::string Missing;

 private:
  void* Lookup(const char* name) const;
  void* handle_;
};

}  // namespace zezivo
