// The entry point of the Qt renderer's own library (qt_library.h): the functions of
// qt_session.h for a module or program that loads the library when it first needs a window.
#include <memory>

#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/qt/qt_library.h"
#include "platform/ui/qt/qt_session.h"

namespace zezivo {

namespace {

void* OpenSession(bool offscreen) {
  return new TQtSession(offscreen);
}

void CloseSession(void* session) {
  delete static_cast<TQtSession*>(session);
}

int RunSession(void* session) {
  return static_cast<TQtSession*>(session)->Run();
}

std::vector<std::string> LayoutFaults(TForm& form) {
  return CheckFormLayout(form);
}

TQtLibrary MakeTable() {
  TQtLibrary table;
  table.ApplicationSize = sizeof(TApplication);
  table.FormSize = sizeof(TForm);
  table.OpenSession = &OpenSession;
  table.CloseSession = &CloseSession;
  table.RunSession = &RunSession;
  table.RenderFormToPng = &RenderFormToPng;
  table.CheckFormLayout = &LayoutFaults;
  return table;
}

}  // namespace

}  // namespace zezivo

// The library's copy of the toolkit works on the loader's application from here on: the
// forms, timers and renderer a window needs are the loader's.
extern "C" __attribute__((visibility("default"))) const zezivo::TQtLibrary* ZezivoQtLibrary(
    zezivo::TApplication* application) {
  if (application) zezivo::AdoptApplication(*application);
  static const zezivo::TQtLibrary table = zezivo::MakeTable();
  return &table;
}
