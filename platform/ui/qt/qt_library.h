// The Qt renderer as a library of its own, loaded by the module the first time a window is
// shown or drawn through Qt, so that a print job or a query never loads the toolkit.
//
// The library (kModuleQtLibraryFile, installed beside the module) holds its own copy of the form
// toolkit and of the renderer; its one entry point takes the module's application, which the
// library's copy adopts, and returns the table below. Both sides come from the same build: the
// table carries the sizes of the records they share, and a library of another build is refused.
// Names no Qt type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zezivo {

class TApplication;
class TForm;

// The file names of the library, looked for only in the folder of the module or program
// that loads it: one for the module and one for the host, since each has its own
// application (the same code, built twice).
inline constexpr char kModuleQtLibraryFile[] = "Zezivo_DE2_130_qt.so";
inline constexpr char kHostQtLibraryFile[] = "zezivo_qt.so";
// Its entry point: `const TQtLibrary* ZezivoQtLibrary(TApplication*)`.
inline constexpr char kQtLibraryEntry[] = "ZezivoQtLibrary";

// Set in the environment when the process itself chose the offscreen platform for pictures
// of its windows: that is no display a person could see windows on. The environment, not a
// variable, because the module, the host and the library may each hold a copy of this code.
inline constexpr char kOwnOffscreenVariable[] = "ZEZIVO_OWN_OFFSCREEN";

// What the library offers: the functions of qt_session.h. Exceptions pass through as thrown.
struct TQtLibrary {
  uint32_t TableSize = sizeof(TQtLibrary);
  uint32_t ApplicationSize = 0;  // sizeof(TApplication) in the library's build
  uint32_t FormSize = 0;         // sizeof(TForm)
  uint32_t StringSize = sizeof(std::string);
  void* (*OpenSession)(bool offscreen) = nullptr;
  void (*CloseSession)(void* session) = nullptr;
  int (*RunSession)(void* session) = nullptr;
  void (*RenderFormToPng)(TForm& form, const std::string& path) = nullptr;
  std::vector<std::string> (*CheckFormLayout)(TForm& form) = nullptr;
};

// The table; with an application, the library's toolkit adopts it from then on (null: the
// table only, for the loader's check).
using TQtLibraryEntry = const TQtLibrary* (*)(TApplication* application);

}  // namespace zezivo
