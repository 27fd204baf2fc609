// qt_session.h for the module and the host: the Qt renderer is a library of its own
// (qt_library.h), loaded from the folder of the program or module that holds this code the
// first time a window is shown or drawn through Qt. Loading the module, starting it and
// printing never load Qt. The module and the host each load a library file of their own
// (ZZ_QT_LIBRARY_FILE), since the library's toolkit adopts one application.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/core/errors.h"
#include "platform/core/shared_library.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/qt/qt_library.h"
#include "platform/ui/qt/qt_session.h"

namespace zezivo {

namespace {

// The file this code was loaded from, links resolved: the mapping of the code in
// /proc/self/maps (a program started through a link, a module opened by a relative path
// while the working folder has changed since), else the path the loader was given.
std::string OwnFile() {
  const void* here = reinterpret_cast<const void*>(&OwnFile);
  std::ifstream maps("/proc/self/maps");
  const auto address = reinterpret_cast<uintptr_t>(here);
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long low = 0, high = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &low, &high) != 2) continue;
    if (address < low || address >= high) continue;
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) return line.substr(slash);
    break;
  }
  Dl_info info{};
  if (dladdr(here, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/') return info.dli_fname;
  throw ZSystemError("The folder of the program cannot be found.");
}

std::string LibraryPath() {
  const std::string own = OwnFile();
  return own.substr(0, own.rfind('/') + 1) + ZZ_QT_LIBRARY_FILE;
}

const TQtLibrary* Load() {
  const std::string path = LibraryPath();
  // Never unloaded: Qt cannot be started twice in a process.
  std::string why;
  void* handle = OpenSharedLibrary(path, why);
  if (!handle)
    throw ZSystemError("The windows cannot be shown: the Qt renderer " + path +
                       " cannot be loaded (" + why + ").");
  // The table is checked first; only a library of this build gets the application.
  TQtLibraryEntry entry = nullptr;
  TFunctionBinder(handle).Bind(entry, kQtLibraryEntry);
  const TQtLibrary* table = entry ? entry(nullptr) : nullptr;
  if (!table || table->TableSize != sizeof(TQtLibrary) ||
      table->ApplicationSize != sizeof(TApplication) || table->FormSize != sizeof(TForm) ||
      table->StringSize != sizeof(std::string))
    throw ZSystemError("The windows cannot be shown: the Qt renderer " + path +
                       " comes from another build.");
  return entry(&Application());
}

// The library's table, loaded on first use; a failed load is tried again on the next use.
const TQtLibrary& Library() {
  static std::mutex mutex;
  static const TQtLibrary* table = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  if (!table) table = Load();
  return *table;
}

}  // namespace

struct TQtSession::Impl {
  void* session = nullptr;
};

TQtSession::TQtSession(bool offscreen) : impl_(std::make_unique<Impl>()) {
  impl_->session = Library().OpenSession(offscreen);
}

TQtSession::~TQtSession() {
  if (impl_->session) Library().CloseSession(impl_->session);
}

int TQtSession::Run() {
  return Library().RunSession(impl_->session);
}

void RenderFormToPng(TForm& form, const std::string& path) {
  Library().RenderFormToPng(form, path);
}

std::vector<std::string> CheckFormLayout(TForm& form) {
  return Library().CheckFormLayout(form);
}

}  // namespace zezivo
