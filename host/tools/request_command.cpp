#include "host/tools/request_command.h"

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "calibration/uprofilewiz.h"
#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/ui.h"

#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo::host {

namespace {

// What a person does on the wizard, from the command line.
struct Entry {
  bool click = false;
  std::string control;
  std::string text;
};

struct Options {
  TProfileRequest request{};
  std::vector<Entry> entries;
  std::optional<std::string> screenshots;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  o.request.Set(9, "Rezevu RI2-130");
  o.request.Set(10, kModeNormal);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " wants a value");
      return args[++i];
    };
    if (arg == "--printer") {
      o.request.Set(8, value());
    } else if (arg == "--printer-type") {
      o.request.Set(9, value());
    } else if (arg == "--mode") {
      o.request.Set(10, value());
    } else if (arg == "--ink-type") {
      o.request.Set(11, value());
    } else if (arg == "--ink-set") {
      o.request.Set(12, value());
    } else if (arg == "--media-type") {
      o.request.Set(13, value());
    } else if (arg == "--set") {
      const std::string& v = value();
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--set wants CONTROL=TEXT, not " + v);
      o.entries.push_back({false, v.substr(0, eq), v.substr(eq + 1)});
    } else if (arg == "--click") {
      o.entries.push_back({true, value(), {}});
    } else if (arg == "--screenshots") {
      o.screenshots = value();
    } else {
      throw std::invalid_argument("request does not know " + arg);
    }
  }
  return o;
}

// Moves with the navigation buttons to the page of index `page`.
void GoToPage(Tfprofilewiz& wiz, int page) {
  while (wiz.PageControl1->ActivePageIndex() < page && wiz.btnNext->UserClick()) {
  }
  while (wiz.PageControl1->ActivePageIndex() > page && wiz.btnBack->UserClick()) {
  }
}

int PageOf(const TControl& control) {
  for (const TControl* c = &control; c; c = c->Parent())
    if (c->Kind() == TKind::TabSheet) return static_cast<const TTabSheet*>(c)->PageIndex();
  return -1;
}

// Does what the entries say on the wizard; the first entry that cannot be done is the error.
std::optional<std::string> ApplyEntries(Tfprofilewiz& wiz, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    TControl* c = wiz.Find<TControl>(e.control);
    if (!c) return "the wizard has no control " + e.control;
    const int page = PageOf(*c);
    if (page >= 0) GoToPage(wiz, page);
    bool done = false;
    if (e.click) {
      done = c->UserClick();
    } else if (auto* edit = dynamic_cast<TEdit*>(c)) {
      done = edit->UserSetText(e.text);
    } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      done = combo->UserSetText(e.text);
    } else {
      return e.control + " takes no typed text";
    }
    if (!done) return e.control + " cannot be " + (e.click ? "clicked" : "typed into") + " now";
  }
  return std::nullopt;
}

std::string PictureName(int page, const std::string& caption) {
  std::string slug;
  for (char ch : caption) {
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalnum(u)) {
      slug += static_cast<char>(std::tolower(u));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return "profilewiz-" + std::to_string(page + 1) + "-" + slug + ".png";
}

int Screenshots(const Options& o, TRegistry& registry, std::ostream& out) {
#ifdef ZEZIVO_HAVE_QT
  Tfprofilewiz wiz;
  wiz.RestoreFormStorage(registry);
  wiz.LoadRequest(o.request);
  if (auto error = ApplyEntries(wiz, o.entries)) throw std::invalid_argument(*error);
  std::filesystem::create_directories(*o.screenshots);
  for (int page = 0; page < wiz.PageControl1->PageCount(); ++page) {
    GoToPage(wiz, page);
    const std::string path = (std::filesystem::path(*o.screenshots) /
                              PictureName(page, wiz.PageControl1->Page(page)->Caption()))
                                 .string();
    RenderFormToPng(wiz, path);
    out << path << '\n';
  }
  return 0;
#else
  (void)o;
  (void)registry;
  (void)out;
  throw std::invalid_argument("--screenshots needs the Qt renderer, which this build lacks");
#endif
}

void PrintRequest(const TProfileRequest& request, std::ostream& out) {
  for (const std::string& line : ProfileRequestLines(request)) out << line << '\n';
}

}  // namespace

int RequestCommand(const std::vector<std::string>& args, TRegistry& registry, bool displayAvailable,
                   std::ostream& out, std::ostream& err) {
  Options o = ParseOptions(args);
  if (o.screenshots) return Screenshots(o, registry, out);

  TProfileRequest request = o.request;
  bool accepted = false;
  if (!o.entries.empty()) {
    auto* headless = dynamic_cast<THeadlessRenderer*>(&Application().Renderer());
    if (!headless) throw std::logic_error("entries are given to the wizard without a window");
    std::optional<std::string> error;
    std::string shown;
    headless->ScriptModal("fprofilewiz", [&](TForm& form) {
      auto& wiz = dynamic_cast<Tfprofilewiz&>(form);
      error = ApplyEntries(wiz, o.entries);
      if (error) return;
      GoToPage(wiz, wiz.PageControl1->PageCount() - 1);
      if (!wiz.btnOK->UserClick()) shown = wiz.Memo1->Text();
    });
    accepted = EditProfileRequest(request, registry);
    if (error) throw std::invalid_argument(*error);
    if (!shown.empty()) err << "zezivo: " << shown << '\n';
#ifdef ZEZIVO_HAVE_QT
  } else if (displayAvailable) {
    TQtSession session;
    accepted = EditProfileRequest(request, registry);
#endif
  } else {
    (void)displayAvailable;
    err << "zezivo: there is no display to show the profile request wizard on (set DISPLAY, "
           "WAYLAND_DISPLAY or QT_QPA_PLATFORM); fill it in with --set CONTROL=TEXT and "
           "--click CONTROL instead\n";
    return kRequestNoDisplay;
  }
  if (!accepted) {
    err << "zezivo: the profile request was not completed\n";
    return kRequestCancelled;
  }
  PrintRequest(request, out);
  return 0;
}

int RequestCommand(const std::vector<std::string>& args) {
  TRegistry registry;
#ifdef ZEZIVO_HAVE_QT
  const bool display = QtDisplayAvailable();
#else
  const bool display = false;
#endif
  return RequestCommand(args, registry, display, std::cout, std::cerr);
}

}  // namespace zezivo::host
