/*
 * Runs the GMA editor either interactively through Qt or as a headless playback of steps, and
 * prints the state it ends in. ParseOptions separates the window steps from the command's own
 * options; the colour units then receive the profile, and preview and editor share those units and
 * one picture. The units have to outlive both, which their order of declaration in
 * GmaEditorCommand ensures. Bad steps and options end as std::invalid_argument.
 */
#include "host/tools/gma_editor_command.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gmatools/image_preview.h"
#include "gmatools/umakegma.h"
#include "host/tools/colour_units.h"
#include "platform/core/json.h"
#include "platform/graphics/imagefile.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/window_script.h"

#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo::host {

namespace {

struct Options {
  TWindowSteps steps;
  std::string profile;
  std::string image;
  bool ctrl = false;
  bool json = false;
  bool list = false;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> rest;
  try {
    // Takes out the window steps and the editor's own verbs and leaves the other arguments in
    // rest. Its error type is turned into the std::invalid_argument used for the other usage
    // errors.
    o.steps = ParseWindowSteps(args, kGmaEditorVerbs, rest);
  } catch (const ZWindowStepError& e) {
    throw std::invalid_argument(e.what());
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const std::string& arg = rest[i];
    if (arg == "--profile") {
      if (i + 1 >= rest.size()) throw std::invalid_argument("--profile wants a file");
      o.profile = rest[++i];
    } else if (arg == "--ctrl") {
      // Only noted here and applied once all arguments are read, so --ctrl also reaches drags
      // given before it.
      o.ctrl = true;
    } else if (arg == "--json") {
      o.json = true;
    } else if (arg == "--list") {
      o.list = true;
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::invalid_argument("gma-editor: unknown option " + arg);
    } else if (o.image.empty()) {
      o.image = arg;
    } else {
      throw std::invalid_argument("gma-editor takes one picture, not " + arg + " as well");
    }
  }
  // --ctrl holds Ctrl for every drag.
  if (o.ctrl)
    for (TWindowStep& s : o.steps)
      if (s.Verb == "drag") s.Value += ",ctrl";
  return o;
}

// The profile as a job loads it: gamut, white and black, GMA_0, ink curves and black
// generation (the profile's own curves), the compiled table and the UCR settings that making
// it current gives; then the record activated.
std::string LoadProfile(TColourUnits& units, const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("cannot read profile " + file);
  const std::string path = std::filesystem::absolute(file).string();
  units.profiles.LoadProfile(path, true, 0.0);
  // ApplyProfileInfo fills settings, so it has to run before the UCR settings are passed to the
  // ink curves.
  TProfileSettings settings;
  units.profiles.ApplyProfileInfo(settings, path);
  units.curves.SetUcrSettings(settings.UcrSettings);
  units.transform.ActivateGma();
  return path;
}

// script is null after an interactive session; the list of screenshots is then left out.
void PrintResult(Tfmakegma& editor, const TWindowScript* script, bool json) {
  if (json) {
    std::string out = "{";
    // The values are inserted as they come and must already be JSON text; only the keys are quoted
    // here. A size above 1 means that something follows the opening brace, so a comma is due.
    for (const auto& [key, value] : GmaEditorState(editor))
      out += (out.size() > 1 ? ", " : "") + JsonText(key) + ": " + value;
    if (script) {
      std::string shots = "[";
      for (const std::string& path : script->Screenshots())
        shots += (shots.size() > 1 ? ", " : "") + JsonText(path);
      out += ", \"screenshots\": " + shots + "]";
    }
    std::printf("%s}\n", out.c_str());
    return;
  }
  std::string ini = GmaRecordIniText(editor);
  // Drops the carriage returns, leaving plain line feeds for the terminal.
  for (std::size_t at; (at = ini.find('\r')) != std::string::npos;) ini.erase(at, 1);
  std::printf("%s", ini.c_str());
  if (editor.InspectRan()) {
    std::printf("\n");
    for (const std::string& line : editor.Memo1->Lines()) std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int GmaEditorCommand(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args);
  TColourUnits units;
  ImagePreview preview(units.transform, units.conversions);
  std::string profile;
  if (!o.profile.empty()) profile = LoadProfile(units, o.profile);
  const TBitmap picture = o.image.empty() ? PreviewTestPicture() : LoadImageFile(o.image);
  preview.SetPreviewImage(picture);

  Tfmakegma editor(
      TGmaEditorUnits{units.transform, units.conversions, units.table, units.curves, &preview});
  editor.SetProfilePath(profile);
  editor.SetPicture(picture);

  // Needs the finished editor, since the names come from its controls; a profile or picture that
  // cannot be loaded therefore fails before the list is printed.
  if (o.list) {
    std::printf("%s", ListNamedControls(editor).c_str());
    std::printf(
        "Own steps:\n  --drag ANCHOR=VALUE [--ctrl]  (the curve view)\n"
        "  --pick R,G,B  (a colour of the picture)\n");
    return 0;
  }

#ifdef ZEZIVO_HAVE_QT
  // Steps or --json select the headless path even where a display is available.
  if (o.steps.empty() && !o.json && QtDisplayAvailable()) {
    TQtSession session;
    editor.ShowModal();
    PrintResult(editor, nullptr, false);
    return 0;
  }
#endif

  TWindowScript script(o.steps);
  AddGmaEditorVerbs(script);
#ifdef ZEZIVO_HAVE_QT
  script.SetScreenshotter([](TForm& f, const std::string& path) { RenderFormToPng(f, path); });
#endif
  // The clipboard of the headless renderer is read before it goes.
  const TPlayedModal played =
      PlayModal(editor, script, {.EndWith = mrOk, .WhileHeadless = [&](const TPlayedModal& p) {
                                   if (p.Error.empty()) PrintResult(editor, &script, o.json);
                                 }});
  if (!played.Error.empty()) throw std::invalid_argument(played.Error);
  return 0;
}

}  // namespace zezivo::host
