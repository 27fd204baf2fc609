// Whether windows can be shown here: plain environment checks, without loading Qt.
#include <cstdlib>

#include "platform/ui/qt/qt_library.h"
#include "platform/ui/qt/qt_session.h"

namespace zezivo {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool QtDisplayAvailable() {
  return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY") ||
         (EnvSet("QT_QPA_PLATFORM") && !EnvSet(kOwnOffscreenVariable));
}

}  // namespace zezivo
