/*
 * Runs the profile request wizard for the command line and prints the finished request.
 * ParseOptions gathers the request's fields and an ordered list of entries; RequestCommand then
 * lists the control names, saves pictures of the pages, fills in the wizard without a window, or
 * shows it through Qt. Pictures and windowless filling share ApplyEntries, which finds each
 * control and works it through the calls that stand for a user's action, so a control can refuse.
 * The short overload supplies the registry, the display test and the standard streams.
 */
#include "host/tools/request_command.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "calibration/uprofilewiz.h"
#include "platform/registry/registry.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/ui.h"
#include "platform/ui/window_script.h"

#ifdef ZEZIVO_HAVE_QT
#include "platform/ui/qt/qt_session.h"
#endif

namespace zezivo::host {

namespace {

// What a person does on the wizard, from the command line.
struct Entry {
  // True for --click, where text stays empty, and false for --set. Both kinds share one list so
  // that they are carried out in the order typed.
  bool click = false;
  std::string control;
  std::string text;
};

struct Options {
  TProfileRequest request{};
  std::vector<Entry> entries;
  // Holds the folder when pictures are wanted; having no value is what says they are not.
  std::optional<std::string> screenshots;
  bool list = false;
};

Options ParseOptions(const std::vector<std::string>& args) {
  Options o;
  // Defaults, set before the loop so that --printer-type and --mode can replace them. The field
  // numbers are the ones the options below fill, from 8 for the printer to 13 for the media type.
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
      // Only the first '=' splits, so "Notes=a=b" types "a=b" into Notes, and "Notes=" types an
      // empty text. Without a control name in front it is an error.
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0)
        throw std::invalid_argument("--set wants CONTROL=TEXT, not " + v);
      o.entries.push_back({false, v.substr(0, eq), v.substr(eq + 1)});
    } else if (arg == "--click") {
      o.entries.push_back({true, value(), {}});
    } else if (arg == "--screenshots") {
      o.screenshots = value();
    } else if (arg == "--list") {
      o.list = true;
    } else {
      throw std::invalid_argument("unknown option '" + arg + "' for 'request'");
    }
  }
  return o;
}

// Moves with the navigation buttons to the page of index `page`.
void GoToPage(Tfprofilewiz& wiz, int page) {
  // Each loop also ends when its button refuses the click, so a page that cannot be left does not
  // hang the command. Nothing is returned, so a caller that must know where the wizard stopped has
  // to ask for the page index.
  while (wiz.PageControl1->ActivePageIndex() < page && wiz.btnNext->UserClick()) {
  }
  while (wiz.PageControl1->ActivePageIndex() > page && wiz.btnBack->UserClick()) {
  }
}

// Keep these kinds in step with ApplyEntries, which can type into a TEdit and a TComboBox only.
bool Typable(const TControl& c) {
  return c.Kind() == TKind::Edit || c.Kind() == TKind::ComboBox;
}

bool Clickable(const TControl& c) {
  return c.Kind() == TKind::Button || c.Kind() == TKind::RadioButton ||
         c.Kind() == TKind::CheckBox || c.Kind() == TKind::SpeedButton;
}

// What a person can fill in or click on the wizard, with the names they see.
std::vector<std::pair<std::string, TControl*>> NamedControls(Tfprofilewiz& wiz) {
  std::vector<std::pair<std::string, TControl*>> named;
  // The qualified name picks the general function; this filter has the same name and would be
  // found by a bare call.
  for (const auto& n : zezivo::NamedControls(wiz))
    if (Typable(*n.second) || Clickable(*n.second)) named.push_back(n);
  return named;
}

// The control by its name or by the caption a person sees on or beside it; a caption that
// two pages share takes the page's caption in front ("Media/Brand Name").
TControl* FindControl(Tfprofilewiz& wiz, const std::string& name, bool click) {
  // The control's own name wins over captions and is not tested for its kind here; ApplyEntries
  // finds out whether it can be clicked or typed into.
  if (TControl* c = wiz.Find<TControl>(name)) return c;
  std::string page, caption = name;
  if (const auto slash = name.rfind('/'); slash != std::string::npos) {
    page = SpokenCaption(name.substr(0, slash));
    caption = name.substr(slash + 1);
  }
  for (const auto& [shown, control] : NamedControls(wiz)) {
    // Both sides go through SpokenCaption, so the captions --list prints are matched the same way.
    // The kind has to fit as well, which keeps a button and a field with one caption apart.
    if (SpokenCaption(shown) != SpokenCaption(caption) ||
        (click ? !Clickable(*control) : !Typable(*control)))
      continue;
    // An index below 0 means the control is on no page, so it matches only when no page was asked
    // for. Without a page the first fitting control is taken.
    const int at = PageIndexOf(*control);
    if (page.empty() || (at >= 0 && SpokenCaption(wiz.PageControl1->Page(at)->Caption()) == page))
      return control;
  }
  return nullptr;
}

// Does what the entries say on the wizard; the first entry that cannot be done is the error.
std::optional<std::string> ApplyEntries(Tfprofilewiz& wiz, const std::vector<Entry>& entries) {
  // Each control is looked up only when its turn comes, after the earlier entries have acted on
  // the wizard. Entries done before a failing one are not undone.
  for (const Entry& e : entries) {
    TControl* c = FindControl(wiz, e.control, e.click);
    if (!c)
      return "the wizard has no " + std::string(e.click ? "button" : "field") + " '" + e.control +
             "' ('zezivo request --list' names them)";
    const int page = PageIndexOf(*c);
    // Goes to the control's page as a user would before touching it. Controls on no page, listed
    // under "Buttons", are used from whichever page is showing.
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

// Pages count from 1 in the file name, so the page of index 0 starts with "profilewiz-1-".
std::string PictureName(int page, const std::string& caption) {
  return "profilewiz-" + std::to_string(page + 1) + "-" + PictureSlug(caption) + ".png";
}

int Screenshots(const Options& o, TRegistry& registry, std::ostream& out) {
#ifdef ZEZIVO_HAVE_QT
  Tfprofilewiz wiz;
  // The order decides which value stands: the request from the command line is loaded over the
  // restored form, and the entries then work on top of both.
  wiz.RestoreFormStorage(registry);
  wiz.LoadRequest(o.request);
  // Comes before the folder is made, so an entry that fails leaves neither folder nor pictures.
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
  if (o.list) {
    // Page by page, the names --set and --click take: the caption a person sees (with its
    // page where two pages share it), then the control's own name.
    Tfprofilewiz wiz;
    const auto named = NamedControls(wiz);
    // Compares captions as FindControl does, so a caption that occurs twice is listed with its
    // page in front, in the form --set and --click accept.
    const auto shared = [&](const std::string& caption) {
      return std::count_if(named.begin(), named.end(), [&](const auto& n) {
               return SpokenCaption(n.first) == SpokenCaption(caption);
             }) > 1;
    };
    const auto show = [&](const std::string& prefix, const std::string& caption,
                          const TControl& control) {
      const bool click = Clickable(control);
      out << "  " << (click ? "--click '" : "--set '") << prefix << SpokenCaption(caption)
          << (click ? "'" : "=TEXT'") << "  (" << control.Name() << ")\n";
    };
    for (int page = 0; page < wiz.PageControl1->PageCount(); ++page) {
      const std::string title = wiz.PageControl1->Page(page)->Caption();
      out << title << ":\n";
      for (const auto& [caption, control] : named)
        if (PageIndexOf(*control) == page)
          show(shared(caption) ? SpokenCaption(title) + "/" : "", caption, *control);
    }
    out << "Buttons:\n";
    for (const auto& [caption, control] : named)
      if (PageIndexOf(*control) < 0) show("", caption, *control);
    return 0;
  }
  if (o.screenshots) return Screenshots(o, registry, out);

  TProfileRequest request = o.request;
  bool accepted = false;
  // Entries come before the display test: with any given, no window is opened even where a display
  // exists.
  if (!o.entries.empty()) {
    // Only the headless renderer can script a modal form, so another renderer in place here is a
    // programming error and not a user's mistake.
    auto* headless = dynamic_cast<THeadlessRenderer*>(&Application().Renderer());
    if (!headless) throw std::logic_error("entries are given to the wizard without a window");
    std::optional<std::string> error;
    std::string shown;
    // Only sets up what happens when the form opens, so it has to come before EditProfileRequest,
    // which opens it. The outcome is carried out through error and shown, read once the wizard has
    // closed.
    headless->ScriptModal("fprofilewiz", [&](TForm& form) {
      auto& wiz = dynamic_cast<Tfprofilewiz&>(form);
      error = ApplyEntries(wiz, o.entries);
      // Leaves without pressing OK, so a request with a failed entry is not accepted.
      if (error) return;
      GoToPage(wiz, wiz.PageControl1->PageCount() - 1);
      // When OK refuses, the text in the wizard's memo is kept and printed to standard error as
      // the reason.
      if (!wiz.btnOK->UserClick()) shown = wiz.Memo1->Text();
    });
    accepted = EditProfileRequest(request, registry);
    // Tested before accepted, so a failed entry is reported by name and not as a request that was
    // not completed.
    if (error) throw std::invalid_argument(*error);
    if (!shown.empty()) err << "zezivo: " << shown << '\n';
#ifdef ZEZIVO_HAVE_QT
  } else if (displayAvailable) {
    // Has to exist while the wizard is shown, and ends with this block.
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
  // Without Qt there is no window to show, so the wizard can be completed only through --set and
  // --click.
  const bool display = false;
#endif
  return RequestCommand(args, registry, display, std::cout, std::cerr);
}

}  // namespace zezivo::host
