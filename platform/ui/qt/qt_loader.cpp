// qt_session.h for the module: the Qt renderer is a library of its own (qt_library.h), loaded
// from the module's own folder the first time a window is shown or drawn through Qt. Loading
// the module, starting it and printing never load Qt.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/core/errors.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/qt/qt_library.h"
#include "platform/ui/qt/qt_session.h"

namespace zezivo {

namespace {

// The file this code was loaded from: the path the loader was given when it is absolute,
// otherwise the mapping of the code in /proc/self/maps (the working folder may have changed
// since a relative path was opened).
std::string OwnFile() {
  const void* here = reinterpret_cast<const void*>(&OwnFile);
  Dl_info info{};
  if (dladdr(here, &info) != 0 && info.dli_fname && info.dli_fname[0] == '/') return info.dli_fname;
  std::ifstream maps("/proc/self/maps");
  const auto address = reinterpret_cast<uintptr_t>(here);
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long low = 0, high = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &low, &high) != 2) continue;
    if (address < low || address >= high) continue;
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) return line.substr(slash);
  }
  throw ZSystemError("The folder of the printer module cannot be found.");
}

std::string LibraryPath() {
  const std::string own = OwnFile();
  return own.substr(0, own.rfind('/') + 1) + kQtLibraryFile;
}

const TQtLibrary* Load() {
  const std::string path = LibraryPath();
  // Never unloaded: Qt cannot be started twice in a process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw ZSystemError("The windows cannot be shown: the Qt renderer " + path +
                       " cannot be loaded (" + (why ? why : "unknown reason") + ").");
  }
  auto entry = reinterpret_cast<TQtLibraryEntry>(dlsym(handle, kQtLibraryEntry));
  const TQtLibrary* table = entry ? entry(&Application()) : nullptr;
  if (!table || table->TableSize != sizeof(TQtLibrary) ||
      table->ApplicationSize != sizeof(TApplication) || table->FormSize != sizeof(TForm) ||
      table->StringSize != sizeof(std::string))
    throw ZSystemError("The windows cannot be shown: the Qt renderer " + path +
                       " does not belong to this printer module.");
  return table;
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
