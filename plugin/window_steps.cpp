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
  // The window is played headless even where a display exists.
  const TPlayedModal played = PlayModal(form, script, {.List = list});
  const TModalResult result = played.Result;
  if (list) windowReport_.emplace_back("controls", JsonText(played.Controls));
  const std::string& error = played.Error;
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
