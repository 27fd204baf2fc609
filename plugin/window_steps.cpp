// The module's windows driven from the command line: the steps the host hands over are
// played on the next modal window, shown without a display, and what happened is reported
// back as JSON.
#include <memory>
#include <string>

#include "platform/core/json.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/window_script.h"
#include "plugin/module.h"

#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo {

void Module::SetWindowScript(std::string encodedSteps) {
  pendingScript_ = std::move(encodedSteps);
}

TModalResult Module::PlayPendingScript(TForm& form, std::function<void(TWindowScript&)> addVerbs) {
  TWindowScript script(DecodeWindowSteps(pendingScript_));
  pendingScript_.clear();
  windowReport_.clear();
  const bool list = !script.Steps().empty() && script.Steps().front().Verb == "list";
  if (addVerbs) addVerbs(script);
#ifdef ZEZIVO_HAVE_QT
  script.SetScreenshotter([](TForm& f, const std::string& path) { RenderFormToPng(f, path); });
#endif
  // The window is played headless even where a display exists; the renderer of the process
  // comes back afterwards. A process that runs headless already keeps its renderer, and
  // with it what its dialogs showed.
  std::unique_ptr<TRenderer> previous;
  if (!dynamic_cast<THeadlessRenderer*>(&Application().Renderer()))
    previous = Application().InstallRenderer(std::make_unique<THeadlessRenderer>());
  const auto restore = [&] {
    if (previous) Application().InstallRenderer(std::move(previous));
  };
  std::string error;
  auto& headless = static_cast<THeadlessRenderer&>(Application().Renderer());
  headless.ScriptModal(form.Name(), [&](TForm& shown) {
    if (list) {
      windowReport_.emplace_back("controls", JsonText(ListNamedControls(shown)));
      shown.SetModalResult(mrCancel);
      return;
    }
    try {
      script.Play(shown);
    } catch (const ZWindowStepError& e) {
      error = e.what();
      shown.SetModalResult(mrCancel);
    }
  });
  TModalResult result = mrCancel;
  try {
    result = form.ShowModal();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  windowReport_.insert(windowReport_.begin(), {"result", std::to_string(result)});
  if (!error.empty()) windowReport_.emplace_back("error", JsonText(error));
  std::string shots = "[";
  for (const std::string& path : script.Screenshots())
    shots += (shots.size() > 1 ? ", " : "") + JsonText(path);
  windowReport_.emplace_back("screenshots", shots + "]");
  return result;
}

std::string Module::WindowReportJson() const {
  std::string json = "{";
  for (const auto& [key, value] : windowReport_)
    json += (json.size() > 1 ? ", " : "") + JsonText(key) + ": " + value;
  return json + "}";
}

}  // namespace zezivo
