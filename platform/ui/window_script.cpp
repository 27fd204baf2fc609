/*
 * Turns a list of verb and value steps into actions on a form, so that a window can be driven
 * without a person. Steps come from command-line words or from an escaped text, and TWindowScript
 * plays them in order on the headless renderer, finding controls, tabs and menu items by component
 * name or by a caption reduced with SpokenCaption. Nested PlayOn calls share the position next_,
 * so a window opened by one step uses up the steps after it until it has a modal result. A step
 * that cannot be done throws ZWindowStepError; PlayModal catches it, keeps its text in the result
 * and cancels the window. Added verbs and the screenshot function must be set before Play reaches
 * a step that needs them.
 */
#include "platform/ui/window_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <sstream>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/forms.h"
#include "platform/ui/headless/headless_renderer.h"
#include "platform/ui/menus.h"

#include <memory>

namespace zezivo {

namespace {

// The common verbs and the options that carry them.
constexpr const char* kCommonVerbs[] = {"tab", "click", "set", "menu", "answer", "screenshots"};

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for a negative char, which bytes above
  // 127 are where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Kinds that Set can give a value. FindByCaption prefers these when the lookup is not for a click,
// so a new case in Set needs its kind here too.
bool Typable(const TControl& c) {
  switch (c.Kind()) {
    case TKind::Edit:
    case TKind::FilenameEdit:
    case TKind::DirectoryEdit:
    case TKind::ComboBox:
    case TKind::ListBox:
    case TKind::SpinEdit:
    case TKind::NumberEdit:
    case TKind::LengthEdit:
    case TKind::ScrollBar:
    case TKind::TrackBar:
    case TKind::Memo:
    case TKind::CheckBox:
    case TKind::RadioButton:
      return true;
    default:
      return false;
  }
}

// Kinds preferred when a caption is looked up for a click. Check boxes, radio buttons and list
// boxes are in both lists, because they can be clicked as well as given a value.
bool Clickable(const TControl& c) {
  switch (c.Kind()) {
    case TKind::Button:
    case TKind::SpeedButton:
    case TKind::CheckBox:
    case TKind::RadioButton:
    case TKind::Image:
    case TKind::PaintBox:
    case TKind::Shape:
    case TKind::Panel:
    case TKind::ListBox:
      return true;
    default:
      return false;
  }
}

// Controls whose text is a caption a person reads on them.
bool Captioned(const TControl& c) {
  return c.Kind() == TKind::Button || c.Kind() == TKind::SpeedButton ||
         c.Kind() == TKind::CheckBox || c.Kind() == TKind::RadioButton;
}

// Controls a label can name: fields and the things one types or picks in.
bool Field(const TControl& c) {
  return Typable(c) && c.Kind() != TKind::CheckBox && c.Kind() != TKind::RadioButton;
}

// The field a label names: the nearest field right of it, on its row.
TControl* FieldOf(const TControl& label) {
  if (!label.Parent()) return nullptr;
  TControl* best = nullptr;
  // Of the fields under the same parent, the smallest Left beyond the label's wins, if the tops
  // differ by 8 at most. For a label at Left 10, Top 100, fields at (80, 96) and (140, 96) give
  // the one at 80; a field at Top 109 is not considered.
  for (TControl* c : label.Parent()->Controls())
    if (Field(*c) && c->Left() > label.Left() && std::abs(c->Top() - label.Top()) <= 8 &&
        (!best || c->Left() < best->Left()))
      best = c;
  return best;
}

// Visits parents before their children and siblings in the order of Controls(); the starting
// control itself is not visited. Lookups that take the first match depend on this order.
void Walk(TControl& parent, const std::function<void(TControl&)>& visit) {
  for (TControl* c : parent.Controls()) {
    visit(*c);
    Walk(*c, visit);
  }
}

// Climbs from the control itself, so a tab sheet passed in counts as its own page, and with nested
// page controls the innermost page is found. When no page is met the result is null and *sheet is
// left as it was.
TPageControl* PageControlOf(const TControl& control, TTabSheet** sheet) {
  for (const TControl* c = &control; c; c = c->Parent())
    if (c->Kind() == TKind::TabSheet) {
      auto* page = const_cast<TTabSheet*>(static_cast<const TTabSheet*>(c));
      if (sheet) *sheet = page;
      return page->PageControl();
    }
  return nullptr;
}

// Makes every page the control lies on the active one, as a person would click the tabs.
void BringToView(TControl& control) {
  std::vector<TTabSheet*> sheets;
  for (TControl* c = &control; c; c = c->Parent())
    if (c->Kind() == TKind::TabSheet) sheets.push_back(static_cast<TTabSheet*>(c));
  // The climb collected the sheets from the inside out, so they are selected in reverse. A control
  // on sheet B, itself inside sheet A, gives the list B, A and selects A first, then B. Pages
  // already active are skipped, so they get no second selection.
  for (auto it = sheets.rbegin(); it != sheets.rend(); ++it)
    if (TPageControl* pages = (*it)->PageControl(); pages && pages->ActivePage() != *it)
      pages->UserSelectPage((*it)->PageIndex());
}

std::vector<TPageControl*> PageControls(TForm& form) {
  std::vector<TPageControl*> found;
  Walk(form, [&](TControl& c) {
    if (c.Kind() == TKind::PageControl) found.push_back(static_cast<TPageControl*>(&c));
  });
  return found;
}

// Follows ownership through Components(), not the parent chain that Walk uses, since menus are not
// controls. Menus owned by nested components are found too, each after its owner.
std::vector<TMenu*> Menus(const TComponent& owner) {
  std::vector<TMenu*> menus;
  for (TComponent* c : owner.Components()) {
    if (c->Kind() == TKind::MainMenu || c->Kind() == TKind::PopupMenu)
      menus.push_back(static_cast<TMenu*>(c));
    for (TMenu* m : Menus(*c)) menus.push_back(m);
  }
  return menus;
}

void WalkItems(TMenuItem& parent, const std::string& path,
               const std::function<void(TMenuItem&, const std::string&)>& visit) {
  for (TMenuItem* item : parent.Items()) {
    if (item->IsSeparator()) continue;
    const std::string spoken = SpokenCaption(item->Caption());
    // Paths are built from reduced captions: "&File" holding "&Open..." gives "file/open".
    // FindNamedMenuItem compares with this form and ListNamedControls prints it, so the two must
    // stay in step.
    const std::string full = path.empty() ? spoken : path + "/" + spoken;
    visit(*item, full);
    WalkItems(*item, full, visit);
  }
}

// Returns whether the word was understood; the meaning goes into truth, which stays unchanged for
// an unknown word.
bool TruthWord(const std::string& value, bool& truth) {
  const std::string v = Lower(value);
  if (v == "yes" || v == "1" || v == "on" || v == "true" || v == "checked") {
    truth = true;
    return true;
  }
  if (v == "no" || v == "0" || v == "off" || v == "false" || v == "unchecked") {
    truth = false;
    return true;
  }
  return false;
}

bool WholeNumber(const std::string& text, int& value) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text has to be used up: "12mm" stops at the m and fails. The range test matters
  // where long is wider than int, as 2147483648 would otherwise be cut by the cast. On failure
  // value is untouched, which Click and Set rely on to keep a negative index.
  if (errno || *end || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// Removes raw tabs and line ends from a field, because the encoded text uses a tab between verb
// and value and a line end between steps. The backslash is doubled so that Unescape can tell it
// from the start of an escape.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char n = s[++i];
    // A character other than t, n or r stands for itself after a backslash, which is also how a
    // doubled backslash becomes one.
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

// Throws the step error, not a cast error, so that a caller handling failed steps also handles a
// window shown by another renderer.
THeadlessRenderer& Headless() {
  auto* headless = dynamic_cast<THeadlessRenderer*>(&Application().Renderer());
  if (!headless) throw ZWindowStepError("window steps are played only on a window shown headless");
  return *headless;
}

}  // namespace

// ---------------------------------------------------------------- steps as text

TWindowSteps ParseWindowSteps(const std::vector<std::string>& args,
                              const std::vector<std::string>& extraVerbs,
                              std::vector<std::string>& rest) {
  TWindowSteps steps;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string verb;
    if (arg.rfind("--", 0) == 0) {
      const std::string name = arg.substr(2);
      const bool common = std::find(std::begin(kCommonVerbs), std::end(kCommonVerbs), name) !=
                          std::end(kCommonVerbs);
      if (common || std::find(extraVerbs.begin(), extraVerbs.end(), name) != extraVerbs.end())
        verb = name;
    }
    // Words that are not a known verb, unknown options included, are appended to rest in their
    // order for the caller to interpret.
    if (verb.empty()) {
      rest.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) throw ZWindowStepError(arg + " wants a value");
    // The next word is taken as the value whatever it looks like, even if it starts with "--", and
    // the loop moves past it.
    const std::string& value = args[++i];
    // "Edit1=" passes and means an empty text, while "=5" is refused because it names no control.
    // The find test comes first, so front() is not reached for an empty value.
    if (verb == "set" && (value.find('=') == std::string::npos || value.front() == '='))
      throw ZWindowStepError("--set wants CONTROL=VALUE, not '" + value + "'");
    steps.push_back({verb, value});
  }
  return steps;
}

std::string EncodeWindowSteps(const TWindowSteps& steps) {
  std::string text;
  for (const TWindowStep& s : steps) text += Escape(s.Verb) + '\t' + Escape(s.Value) + '\n';
  return text;
}

TWindowSteps DecodeWindowSteps(std::string_view text) {
  TWindowSteps steps;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack its line end. Then at becomes one more than the size and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    // A line without a tab is a verb with an empty value. Splitting at the first tab is enough,
    // since Escape leaves none inside a field.
    if (tab == std::string_view::npos) {
      steps.push_back({Unescape(line), {}});
    } else {
      steps.push_back({Unescape(line.substr(0, tab)), Unescape(line.substr(tab + 1))});
    }
  }
  return steps;
}

// ---------------------------------------------------------------- named controls

std::string PictureSlug(const std::string& text) {
  // Each run of other characters becomes one dash, with none at either end: "UCR / GCR" gives
  // "ucr-gcr". Text without a letter or digit gives an empty slug.
  std::string slug;
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (std::isalnum(u)) {
      slug += static_cast<char>(std::tolower(u));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// Both sides of a caption comparison go through this, so "&Width:" matches "width", "< Back"
// matches "back" and "Next >" matches "next". Ampersands go everywhere, the other marks just at
// the ends.
std::string SpokenCaption(const std::string& caption) {
  std::string s;
  for (char ch : caption)
    if (ch != '&') s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  while (!s.empty() && (s.back() == ':' || s.back() == ' ' || s.back() == '>' || s.back() == '.'))
    s.pop_back();
  while (!s.empty() && (s.front() == ' ' || s.front() == '<')) s.erase(s.begin());
  return s;
}

// Pairs a caption with the control it stands for: a label with its field, a button or check box
// with itself. Controls come in Walk order, and a field can occur twice when two labels point to
// it.
std::vector<std::pair<std::string, TControl*>> NamedControls(TForm& form) {
  std::vector<std::pair<std::string, TControl*>> named;
  Walk(form, [&](TControl& c) {
    if (c.Kind() == TKind::Label) {
      if (TControl* field = FieldOf(c); field && !SpokenCaption(c.Caption()).empty())
        named.emplace_back(c.Caption(), field);
    } else if (Captioned(c) && !SpokenCaption(c.Caption()).empty()) {
      // Other controls' text is what was typed or chosen in them, not a name.
      named.emplace_back(c.Caption(), &c);
    }
  });
  return named;
}

// Gives the index on the innermost page control, or -1 for a control that lies on no page.
int PageIndexOf(const TControl& control) {
  TTabSheet* sheet = nullptr;
  return PageControlOf(control, &sheet) ? sheet->PageIndex() : -1;
}

namespace {

// The control of that caption (on the page of that caption, when one is given).
TControl* FindByCaption(TForm& form, const std::string& page, const std::string& caption,
                        bool forClick) {
  // The first match of an unsuitable kind is remembered, so that the caller can report what is
  // wrong with that control instead of saying that it does not exist.
  TControl* fallback = nullptr;
  for (const auto& [shown, control] : NamedControls(form)) {
    if (SpokenCaption(shown) != SpokenCaption(caption)) continue;
    if (!page.empty()) {
      TTabSheet* sheet = nullptr;
      // The page arrives already reduced by SpokenCaption, so just the sheet's caption is
      // converted here.
      if (!PageControlOf(*control, &sheet) || SpokenCaption(sheet->Caption()) != page) continue;
    }
    if (forClick ? Clickable(*control) : Typable(*control)) return control;
    if (!fallback) fallback = control;
  }
  return fallback;
}

}  // namespace

// A component name wins over captions and is returned whatever its kind; Click and Set then deal
// with a control that does not suit them.
TControl* FindNamedControl(TForm& form, const std::string& name, bool forClick) {
  if (auto* c = dynamic_cast<TControl*>(form.FindComponent(name))) return c;
  // A caption may hold a slash itself ("UCR / GCR"); else "Page/Caption".
  if (TControl* c = FindByCaption(form, "", name, forClick)) return c;
  // Each slash is tried in turn as the border between page and caption. "A/B/C" is looked up as
  // "B/C" on page "A", then as "C" on page "A/B", so slashes within either part still work.
  for (auto slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
    if (TControl* c = FindByCaption(form, SpokenCaption(name.substr(0, slash)),
                                    name.substr(slash + 1), forClick))
      return c;
  return nullptr;
}

std::string ListNamedControls(TForm& form) {
  std::ostringstream out;
  const auto named = NamedControls(form);
  const auto show = [&](const std::string& caption, const TControl& control) {
    // Check boxes and radio buttons are not fields, so they are listed with --click although --set
    // takes them too.
    const bool field = Field(control);
    out << "  " << (field ? "--set '" : "--click '") << SpokenCaption(caption)
        << (field ? "=VALUE'" : "'") << "  (" << control.Name() << ")\n";
  };
  std::vector<const TControl*> listed;
  for (TPageControl* pages : PageControls(form)) {
    for (int p = 0; p < pages->PageCount(); ++p) {
      TTabSheet* sheet = pages->Page(p);
      out << "--tab '" << SpokenCaption(sheet->Caption()) << "'  (" << sheet->Name() << "):\n";
      for (const auto& [caption, control] : named) {
        TTabSheet* on = nullptr;
        // PageControlOf gives the innermost page, so a control on nested pages is listed under
        // that one and not again under the outer page.
        if (PageControlOf(*control, &on) == pages && on == sheet) {
          show(caption, *control);
          listed.push_back(control);
        }
      }
    }
  }
  out << "On the window:\n";
  for (const auto& [caption, control] : named)
    if (PageIndexOf(*control) < 0) show(caption, *control);
  // Controls without a caption of their own are still reachable by name.
  std::vector<std::string> unnamed;
  Walk(form, [&](TControl& c) {
    // What remains are controls that can be used but have no caption leading to them. Those
    // without a component name are dropped, as a step could not address them.
    if (c.Name().empty() || !(Clickable(c) || Typable(c))) return;
    if (std::none_of(named.begin(), named.end(), [&](const auto& n) { return n.second == &c; }))
      unnamed.push_back(c.Name());
  });
  if (!unnamed.empty()) {
    out << "By name only:\n ";
    for (const std::string& n : unnamed) out << ' ' << n;
    out << '\n';
  }
  bool menuHeader = false;
  for (TMenu* menu : Menus(form))
    WalkItems(menu->Items(), "", [&](TMenuItem& item, const std::string& path) {
      // An item with entries below it is just a heading; its caption already shows in the paths of
      // those entries.
      if (!item.Items().empty()) return;
      if (!menuHeader) out << "Menu items:\n";
      menuHeader = true;
      out << "  --menu '" << path << "'  (" << item.Name() << ")\n";
    });
  return out.str();
}

TMenuItem* FindNamedMenuItem(TForm& form, const std::string& name) {
  if (auto* item = dynamic_cast<TMenuItem*>(form.FindComponent(name))) return item;
  const std::string wanted = SpokenCaption(name);
  TMenuItem* byPath = nullptr;
  TMenuItem* byCaption = nullptr;
  for (TMenu* menu : Menus(form))
    WalkItems(menu->Items(), "", [&](TMenuItem& item, const std::string& path) {
      // A match of the full path beats a match of the caption alone, even when the caption is met
      // first or in another menu. The path test ignores case but strips nothing, so "File/Open"
      // fits where "File/Open..." does not.
      if (!byPath && Lower(path) == Lower(name)) byPath = &item;
      if (!byCaption && SpokenCaption(item.Caption()) == wanted) byCaption = &item;
    });
  return byPath ? byPath : byCaption;
}

// ---------------------------------------------------------------- the player

TWindowScript::TWindowScript(TWindowSteps steps) : steps_(std::move(steps)) {}

// Added verbs are searched after the built-in ones and in the order added, so one named "click"
// would not be reached, and of two equal names the first is played.
void TWindowScript::AddVerb(std::string verb,
                            std::function<void(TForm&, const std::string&)> play) {
  verbs_.emplace_back(std::move(verb), std::move(play));
}

void TWindowScript::SetScreenshotter(std::function<void(TForm&, const std::string& path)> shoot) {
  shoot_ = std::move(shoot);
}

void TWindowScript::Play(TForm& form) {
  THeadlessRenderer& headless = Headless();
  // Starting from the first step again lets the same script be played more than once.
  next_ = 0;
  PlayOn(form, false);
  // An answer is given before the step that asks for it, so one left over at the end means that an
  // expected dialog never appeared.
  if (headless.PendingWordAnswers() > 0)
    throw ZWindowStepError("no message, input or file dialog asked for the answer given last (" +
                           std::to_string(headless.PendingWordAnswers()) + " left over)");
}

void TWindowScript::PlayOn(TForm& form, bool opened) {
  // This reference is used again after each step. A custom verb or screenshot function that
  // installs another renderer must put this same object back before it returns.
  THeadlessRenderer& headless = Headless();
  // Misfits are counted from here, so those recorded before this window's steps are not blamed on
  // them.
  const std::size_t misfitsBefore = headless.AnswerMisfits().size();
  while (next_ < steps_.size()) {
    // A window a step opened takes the steps until it closes.
    if (opened && form.ModalResult() != mrNone) return;
    // The position moves on before the step is played. With steps "click A", "set B=1", "click
    // OK", if the first opens a window, the nested call starts at "set B=1"; when OK gives that
    // window a result, the outer loop goes on after it.
    const TWindowStep& step = steps_[next_++];
    // Set before each step because it cannot be known in advance whether the step opens a window.
    headless.ScriptNextModal([this](TForm& window) { PlayOn(window, true); });
    try {
      PlayStep(form, step);
    } catch (...) {
      headless.ClearNextModal();
      throw;
    }
    // If the step opened no window, the handler must not stay behind and take over a window shown
    // later.
    headless.ClearNextModal();
    // An answer that did not fit its dialog does not throw at that moment, so it is looked for
    // once the step is over.
    if (headless.AnswerMisfits().size() > misfitsBefore)
      throw ZWindowStepError(headless.AnswerMisfits().back());
  }
}

void TWindowScript::PlayStep(TForm& form, const TWindowStep& step) {
  if (step.Verb == "answer") {
    Headless().AnswerInWords(step.Value);
  } else if (step.Verb == "click") {
    Click(form, step.Value);
  } else if (step.Verb == "set") {
    Set(form, step.Value);
  } else if (step.Verb == "tab") {
    Tab(form, step.Value);
  } else if (step.Verb == "menu") {
    Menu(form, step.Value);
  } else if (step.Verb == "screenshots") {
    Shoot(form, step.Value);
  } else {
    for (const auto& [verb, play] : verbs_)
      if (verb == step.Verb) {
        play(form, step.Value);
        return;
      }
    throw ZWindowStepError("the window \"" + form.Caption() + "\" takes no --" + step.Verb);
  }
}

void TWindowScript::Click(TForm& form, const std::string& value) {
  // "ListBox1=ISO A4": an item of a list, by its text (or its index).
  if (const auto eq = value.find('='); eq != std::string::npos) {
    auto* list = dynamic_cast<TListBox*>(FindNamedControl(form, value.substr(0, eq), false));
    if (!list) throw ZWindowStepError("'" + value.substr(0, eq) + "' is no list on the window");
    const std::string item = value.substr(eq + 1);
    int index = list->IndexOf(item);
    if (index < 0) {
      // Without an exact match, case is ignored and just the part before the first tab is
      // compared: "iso a4" finds an item "ISO A4" followed by a tab and more columns.
      for (int i = 0; i < list->Count() && index < 0; ++i)
        if (Lower(list->Items()[i].substr(0, list->Items()[i].find('\t'))) == Lower(item))
          index = i;
    }
    // Last, the text is read as an index counted from 0. Item texts come first, so "2" picks an
    // item that reads "2" before it picks the third one.
    if (index < 0 && !WholeNumber(item, index)) index = -1;
    if (index < 0 || index >= list->Count())
      throw ZWindowStepError("the list " + list->Name() + " has no item '" + item + "'");
    BringToView(*list);
    if (!list->UserSelect(index))
      throw ZWindowStepError(list->Name() + " cannot be chosen from now");
    return;
  }
  TControl* c = FindNamedControl(form, value, true);
  // Tabs are tried after controls, so a button with the same caption as a tab wins.
  if (!c) {
    // A tab caption is clicked like a tab.
    for (TPageControl* pages : PageControls(form))
      for (int p = 0; p < pages->PageCount(); ++p)
        if (SpokenCaption(pages->Page(p)->Caption()) == SpokenCaption(value) ||
            Lower(pages->Page(p)->Name()) == Lower(value)) {
          Tab(form, value);
          return;
        }
    throw ZWindowStepError("the window \"" + form.Caption() + "\" has no control '" + value +
                           "' (--list names them)");
  }
  BringToView(*c);
  if (!c->UserClick())
    throw ZWindowStepError("'" + value + "' (" + c->Name() +
                           ") cannot be clicked now: it is hidden or disabled");
}

void TWindowScript::Set(TForm& form, const std::string& value) {
  const auto eq = value.find('=');
  const std::string name = value.substr(0, eq);
  // The first equals sign divides name and text, so "Edit1=a=b" enters "a=b". Without one the text
  // is empty.
  const std::string text = eq == std::string::npos ? std::string() : value.substr(eq + 1);
  TControl* c = FindNamedControl(form, name, false);
  if (!c)
    throw ZWindowStepError("the window \"" + form.Caption() + "\" has no control '" + name +
                           "' (--list names them)");
  BringToView(*c);
  bool done = false;
  bool truth = false;
  int number = 0;
  const auto needNumber = [&] {
    if (!WholeNumber(text, number))
      throw ZWindowStepError(c->Name() + " takes a whole number, not '" + text + "'");
  };
  switch (c->Kind()) {
    case TKind::Edit:
    case TKind::FilenameEdit:
    case TKind::DirectoryEdit:
      done = static_cast<TEdit*>(c)->UserSetText(text);
      break;
    case TKind::Memo: {
      auto* memo = static_cast<TMemo*>(c);
      // SetText is not a user action, so whether a person could type here is tested first.
      done = c->VisibleOnForm() && c->EffectiveEnabled() && !memo->ReadOnly();
      if (done) memo->SetText(text);
      break;
    }
    case TKind::ComboBox: {
      auto* combo = static_cast<TComboBox*>(c);
      // The order is exact text, text without regard to case, then free text or an index,
      // depending on the style. With items "10" and "20", "20" picks the second by its text; "1"
      // also picks the second, by index, unless the style is csDropDown.
      int index = combo->IndexOf(text);
      for (int i = 0; i < combo->Count() && index < 0; ++i)
        if (Lower(combo->Items()[i]) == Lower(text)) index = i;
      // A box of this style takes typed text, so a number that matches no item is entered as text
      // and not used as an index.
      if (index < 0 && combo->Style() == csDropDown) {
        done = combo->UserSetText(text);
        break;
      }
      // WholeNumber writes into index, so the range is tested right after it, before UserSelect
      // receives the value.
      if (index < 0 && (!WholeNumber(text, index) || index < 0 || index >= combo->Count())) {
        std::string items;
        for (const std::string& it : combo->Items())
          items += (items.empty() ? "'" : ", '") + it + "'";
        throw ZWindowStepError(c->Name() + " has no item '" + text + "' (it has " + items + ")");
      }
      done = combo->UserSelect(index);
      break;
    }
    case TKind::ListBox: {
      // The component name is passed on, not the caption, so that Click finds this very list
      // again.
      Click(form, c->Name() + "=" + text);
      return;
    }
    case TKind::SpinEdit:
      // Checked here to give a clear message; the control still receives the text itself, unlike
      // the track bar and scroll bar, which receive the number.
      needNumber();
      done = static_cast<TSpinEdit*>(c)->UserSetText(text);
      break;
    case TKind::NumberEdit:
      done = static_cast<TNumberEdit*>(c)->UserSetText(text);
      break;
    case TKind::LengthEdit:
      done = static_cast<TLengthEdit*>(c)->UserSetText(text);
      break;
    case TKind::TrackBar:
      needNumber();
      done = static_cast<TTrackBar*>(c)->UserSlide(number, true);
      break;
    case TKind::ScrollBar:
      needNumber();
      done = static_cast<TScrollBar*>(c)->UserScroll(number, true);
      break;
    case TKind::CheckBox:
    case TKind::RadioButton: {
      if (!TruthWord(text, truth))
        throw ZWindowStepError(c->Name() + " takes yes or no, not '" + text + "'");
      const bool checked = c->Kind() == TKind::CheckBox ? static_cast<TCheckBox*>(c)->Checked()
                                                        : static_cast<TRadioButton*>(c)->Checked();
      // Already in the wanted state counts as done. A click here would turn a check box the other
      // way.
      if (checked == truth) return;
      if (c->Kind() == TKind::RadioButton && !truth)
        throw ZWindowStepError(c->Name() + " is unchecked by checking another button of its group");
      done = c->UserClick();
      break;
    }
    default:
      throw ZWindowStepError("'" + name + "' (" + c->Name() + ") takes no value; click it");
  }
  // The control's own refusal ends up here, so the message names the usual reasons and not the
  // exact one.
  if (!done)
    throw ZWindowStepError("'" + name + "' (" + c->Name() +
                           ") cannot be changed now: it is hidden, disabled or read-only");
}

void TWindowScript::Tab(TForm& form, const std::string& value) {
  std::string names;
  for (TPageControl* pages : PageControls(form))
    for (int p = 0; p < pages->PageCount(); ++p) {
      TTabSheet* sheet = pages->Page(p);
      if (SpokenCaption(sheet->Caption()) == SpokenCaption(value) ||
          Lower(sheet->Name()) == Lower(value)) {
        BringToView(*sheet);
        // BringToView ignores a refused selection, so the result is checked here; a page that
        // still is not active gets one more try, whose failure is reported.
        if (pages->ActivePage() != sheet && !pages->UserSelectPage(p))
          throw ZWindowStepError("the tab '" + value + "' cannot be chosen now");
        return;
      }
      // Visible tabs passed on the way are collected for the error message. The match above also
      // accepts a hidden tab, which can then fail to be selected.
      if (sheet->TabVisible())
        names += (names.empty() ? "'" : ", '") + sheet->Caption() + "' (" + sheet->Name() + ")";
    }
  throw ZWindowStepError(
      "the window \"" + form.Caption() + "\" has no tab '" + value + "'" +
      (names.empty() ? std::string(" (it has no tabs)") : " (it has " + names + ")"));
}

void TWindowScript::Menu(TForm& form, const std::string& value) {
  TMenuItem* item = FindNamedMenuItem(form, value);
  if (!item)
    throw ZWindowStepError("the window \"" + form.Caption() + "\" has no menu item '" + value +
                           "' (--list names them)");
  if (!item->UserClick())
    throw ZWindowStepError("the menu item '" + value + "' cannot be chosen now: it is disabled");
}

void TWindowScript::Shoot(TForm& form, const std::string& dir) {
  if (!shoot_)
    throw ZWindowStepError("--screenshots needs the Qt renderer, which this build lacks");
  // A picture that cannot be drawn or written ends the steps with its reason, like any step
  // that cannot be done; it must not pass for a window closed as cancelled.
  const auto shoot = [this](TForm& f, const std::string& path) {
    try {
      shoot_(f, path);
    } catch (const ZWindowStepError&) {
      // Passed on unchanged. Other exceptions are turned into the step error below, the type that
      // PlayModal catches and reports.
      throw;
    } catch (const std::exception& e) {
      throw ZWindowStepError(e.what());
    }
  };
  std::error_code ec;
  // A folder that already exists is no error. Missing parent folders are made too.
  std::filesystem::create_directories(dir, ec);
  if (ec) throw ZWindowStepError("cannot make the folder " + dir + ": " + ec.message());
  // For a form "MainForm" and the folder "out" the picture is "out/mainform.png", or
  // "out/mainform-tabsheet1.png" for a page named "TabSheet1".
  const std::string base = (std::filesystem::path(dir) / PictureSlug(form.Name())).string();
  const std::vector<TPageControl*> all = PageControls(form);
  if (all.empty()) {
    shoot(form, base + ".png");
    // Recorded after the shot, so the list holds just the pictures whose drawing did not throw.
    screenshots_.push_back(base + ".png");
    return;
  }
  // The pages of the outermost page control, each as a person sees it; the page shown
  // before is shown again afterwards.
  TPageControl* pages = all.front();
  TTabSheet* before = pages->ActivePage();
  for (int p = 0; p < pages->PageCount(); ++p) {
    TTabSheet* sheet = pages->Page(p);
    if (!sheet->TabVisible()) continue;
    pages->SetActivePage(sheet);
    const std::string path = base + "-" + PictureSlug(sheet->Name()) + ".png";
    shoot(form, path);
    screenshots_.push_back(path);
  }
  pages->SetActivePage(before);
}

// ---------------------------------------------------------------- a window played headless

TPlayedModal PlayModal(TForm& form, TWindowScript& script, const TPlayModalOptions& options) {
  std::unique_ptr<TRenderer> previous;
  // A headless renderer already in use is kept, along with its state; otherwise one is installed
  // and previous holds the old one until restore.
  if (!dynamic_cast<THeadlessRenderer*>(&Application().Renderer()))
    previous = Application().InstallRenderer(std::make_unique<THeadlessRenderer>());
  const auto restore = [&] {
    if (previous) Application().InstallRenderer(std::move(previous));
  };
  TPlayedModal played;
  auto& headless = static_cast<THeadlessRenderer&>(Application().Renderer());
  // The handler is registered before ShowModal, which runs it with the shown window. It must leave
  // a modal result for the window to end, so listing and failure both set mrCancel.
  headless.ScriptModal(form.Name(), [&](TForm& shown) {
    if (options.List) {
      played.Controls = ListNamedControls(shown);
      shown.SetModalResult(mrCancel);
      return;
    }
    try {
      script.Play(shown);
    } catch (const ZWindowStepError& e) {
      // The failure goes into the result instead of out of ShowModal, so a caller has to look at
      // Error, since mrCancel alone could also be a normal ending.
      played.Error = e.what();
      shown.SetModalResult(mrCancel);
      return;
    }
    // EndWith applies when the steps left the window without a result; a result they set
    // themselves is kept.
    if (shown.ModalResult() == mrNone && options.EndWith != mrNone)
      shown.SetModalResult(options.EndWith);
  });
  try {
    played.Result = form.ShowModal();
    // Runs before restore, so the callback still finds the headless renderer installed.
    if (options.WhileHeadless) options.WhileHeadless(played);
  } catch (...) {
    // Both ways out put the old renderer back; without this one, an exception would leave the
    // process on the headless renderer.
    restore();
    throw;
  }
  restore();
  return played;
}

}  // namespace zezivo
