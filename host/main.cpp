// zezivo — the command-line host. Its RIP commands (print, query, spool, preview, gamut-plot,
// in host/) play the RIP: they load the plug-in module with dlopen and reach it only through
// its entry points, in the host's order. Its offline tools (host/tools/: inspect, colour,
// profile, make-profile, mail, request, screenshot) work on files with the subsystems'
// libraries; where they need the current settings they ask the module as a host does.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/cli.h"
#include "host/modes_command.h"
#include "host/module_loader.h"
#include "host/preview_command.h"
#include "host/print_command.h"
#include "host/query_command.h"
#include "host/queues.h"
#include "host/settings_command.h"
#include "host/softproof_command.h"
#include "host/spool_command.h"
#include "host/tools/colour_command.h"
#include "host/tools/cups_setup_command.h"
#include "host/tools/gma_editor_command.h"
#include "host/tools/mail_command.h"
#include "host/tools/make_profile_command.h"
#include "host/tools/printer_file_command.h"
#include "host/tools/profile_command.h"
#include "host/tools/request_command.h"
#include "host/tools/samples_command.h"
#include "host/tools/screenshot_command.h"

namespace {

using namespace zezivo::host;

constexpr char kVersion[] = "zezivo 1.0 (Zezivo DE2-130 driver for the Rezevu RI2-130)";

struct TCommand {
  const char* name;
  const char* usage;    // the synopsis, after "zezivo "
  const char* summary;  // what it does
  bool needsModule;
  std::function<int(const TModule*, const std::vector<std::string>&)> run;
};

const std::vector<TCommand>& Commands() {
  static const std::vector<TCommand> commands = {
      {"print",
       "print [IMAGE] [-o FILE.prn | --queue N|NAME] [--profile P]\n"
       "        [--mode DRAFT|NORMAL|HIRES] [--dither N] [--noise N] [--ink-set N]\n"
       "        [--dot-style N] [--passes N] [--resolution XxY] [--unidirectional]\n"
       "        [--dpi N [--force-dpi]] [--width MM | --height MM | --fit | --scale PERCENT]\n"
       "        [--crop] [--list-modes]",
       "print an image (or the built-in test picture) through the module; the size comes\n"
       "from the picture's own resolution (or --dpi, 72 without one) unless --width,\n"
       "--height, --fit (to the media width) or --scale say otherwise; a print wider than\n"
       "the media is refused unless --crop. 'zezivo modes' lists the valid values.",
       true,
       [](const TModule* m, const std::vector<std::string>& a) {
         for (const std::string& arg : a)
           if (arg == "--list-modes") return ModesCommand({});
         return PrintCommand(*m, a);
       }},
      {"modes", "modes", "the ink sets, dot styles, dither methods, resolutions, passes and modes",
       false, [](const TModule*, const std::vector<std::string>& a) { return ModesCommand(a); }},
      {"queues", "queues", "the print queues with their numbers, the default and their state",
       false, [](const TModule*, const std::vector<std::string>& a) { return QueuesCommand(a); }},
      {"spool", "spool FILE.prn [--queue N|NAME] [--raw]",
       "send a printer file unchanged to a print queue (--raw: any file)", true,
       [](const TModule* m, const std::vector<std::string>& a) { return SpoolCommand(*m, a); }},
      {"query", "query", "print the printer record the module reports", true,
       [](const TModule* m, const std::vector<std::string>& a) {
         if (!a.empty()) throw UsageError("'query' takes no arguments, not '" + a[0] + "'");
         return QueryCommand(*m);
       }},
      {"inspect", "inspect FILE.prn [--png OUT.png] [--json]",
       "verify a printer file, report it and render its dots", false,
       [](const TModule*, const std::vector<std::string>& a) { return InspectCommand(a); }},
      {"preview", "preview IMAGE [--profile P] [--intent 0-3] [--size WxH] -o OUT.png",
       "the picture through the gamut mapping, as the soft proof shows it", true,
       [](const TModule* m, const std::vector<std::string>& a) { return PreviewCommand(*m, a); }},
      {"gamut-plot", "gamut-plot [--profile P] [--size WxH] -o OUT.png",
       "the printer gamut over the display's", true,
       [](const TModule* m, const std::vector<std::string>& a) { return GamutPlotCommand(*m, a); }},
      {"softproof",
       "softproof IMAGE [--profile P] [-o FILE.prn] [--no-gui] [--list] [--json]\n"
       "        [--tab NAME] [--click CONTROL] [--set CONTROL=VALUE] [--menu ITEM]\n"
       "        [--answer yes|no|ok|cancel|TEXT] [--pick X,Y] [--open FILE.gmw|FILE.gma]\n"
       "        [--save FILE.gmw|FILE.gma] [--screenshots DIR]",
       "the soft-proof window on IMAGE as the job's preview; Accept stores the record in\n"
       "the driver state; its thumbnail print goes to -o FILE.prn (else the queue of the\n"
       "settings). Without a display (or with --no-gui) the steps are played in order\n"
       "and the result and the record are printed (--json: the whole report).",
       true,
       [](const TModule* m, const std::vector<std::string>& a) { return SoftProofCommand(*m, a); }},
      {"profile",
       "profile info|find|check|preview|curves [PROFILE] [-o OUT.png]\n"
       "        | report PROFILE [--ti3 DATA] [-o REPORT.png] [--html REPORT.html]",
       "a profile's text block, the best match for the current settings, the check of a\n"
       "profile against them, its framed preview, its ink curves, its report",
       true,
       [](const TModule* m, const std::vector<std::string>& a) { return ProfileCommand(*m, a); }},
      {"make-profile", "make-profile FILE.ti3 [-o OUT.icc] [--desc TEXT] [--threads N]",
       "make a profile and its colour table from CMYK measurements", false,
       [](const TModule*, const std::vector<std::string>& a) { return MakeProfileCommand(a); }},
      {"colour",
       "colour --rgb R,G,B|--xyz X,Y,Z|--lab L,a,b|--jab J,a,b [--instance 0|1|2]\n"
       "        [--profile FILE [--gma SECTION]] [--json]",
       "run the colour conversions and the gamut mapping on one colour", false,
       [](const TModule*, const std::vector<std::string>& a) { return ColourCommand(a); }},
      {"mail", "mail --attach FILE [--body TEXT]",
       "write the profile data mail and open it in the desktop's mail program", false,
       [](const TModule*, const std::vector<std::string>& a) { return MailCommand(a); }},
      {"settings",
       "settings [--tab NAME] [--click CONTROL] [--set CONTROL=VALUE] [--menu ITEM]\n"
       "        [--answer yes|no|ok|cancel|TEXT] [--screenshots DIR] [--list] [--json]",
       "open the module's settings dialog (through Qt on a desktop); with steps it is played\n"
       "without a display in the order given. Prints the result (OK or Cancel), with --json\n"
       "the driver data block by field name and the expert menu's switches; --list names\n"
       "the controls and menu items. '--tab TabSize' opens the page size tab (mode 22).",
       true,
       [](const TModule* m, const std::vector<std::string>& a) { return SettingsCommand(*m, a); }},
      {"request",
       "request [--printer TEXT] [--mode TEXT] [--set FIELD=TEXT]... [--click BUTTON]...\n"
       "        [--screenshots DIR] | --list",
       "fill in a profile request in its wizard and print the request text; fields and\n"
       "buttons by the caption shown on or beside them, or the control's name (--list)",
       false, [](const TModule*, const std::vector<std::string>& a) { return RequestCommand(a); }},
      {"gma-editor",
       "gma-editor [--profile P] [IMAGE] [--click C] [--set C=V] [--menu ITEM]\n"
       "        [--answer A] [--drag ANCHOR=VALUE [--ctrl]] [--pick R,G,B]\n"
       "        [--screenshots DIR] [--json] | --list",
       "open the GMA editor (through Qt with a display and no steps, else played headless)\n"
       "and print the record, the INSPECT listing and with --json the views' state",
       false,
       [](const TModule*, const std::vector<std::string>& a) { return GmaEditorCommand(a); }},
      {"samples",
       "samples IMAGE --profile P [--gmw FILE.gmw] [--tile small|medium|large|MM]\n"
       "        [--gap MM] [--page letter|roll|MM] [--header PICTURE] [--mode M]\n"
       "        (-o OUT.prn | --queue N|NAME) [--sheet OUT.png]\n"
       "        [--wizard [--click C] [--set C=V] [--answer A] [--screenshots DIR] | --controls]",
       "print a sheet of thumbnails of the image, one per GMA variant of FILE.gmw (or per\n"
       "GMA record of the profile), as the sample print wizard does; --sheet also saves\n"
       "the sheet for looking at; --wizard plays the steps on the wizard itself (its print\n"
       "goes to -o or --queue), --controls names what they take",
       true,
       [](const TModule* m, const std::vector<std::string>& a) { return SamplesCommand(*m, a); }},
      {"chart",
       "chart --profile P (--hue DEG | --anchor NAME) [--name NAME] [--mode M]\n"
       "        [-o OUT.prn | --queue N|NAME] [--list] [--sheet OUT.png]\n"
       "        [--dialog [--click C] [--set C=V] [--answer A] [--screenshots DIR] | --controls]",
       "print a colour chart of one hue across the printer's lightness and chroma; --list\n"
       "saves its colours as a spot colour list under Profiles/ColorCharts of the host folder;\n"
       "--dialog plays the steps on the chart dialog itself",
       true,
       [](const TModule* m, const std::vector<std::string>& a) { return ChartCommand(*m, a); }},
      {"screenshot", "screenshot WINDOW -o FILE.png | --list | --all DIR | --check",
       "draw one of the module's windows through Qt offscreen", false,
       [](const TModule*, const std::vector<std::string>& a) { return ScreenshotCommand(a); }},
      {"cups-setup",
       "cups-setup --queue NAME --device URI [--settings DIR] [--profiles DIR] | --remove NAME",
       "add (or remove) a CUPS queue that prints through the module", false,
       [](const TModule*, const std::vector<std::string>& a) { return CupsSetupCommand(a); }},
  };
  return commands;
}

void Indented(std::FILE* out, const char* text, const char* indent) {
  std::string line;
  for (const char* p = text;; ++p) {
    if (*p == '\n' || *p == '\0') {
      std::fprintf(out, "%s%s\n", indent, line.c_str());
      line.clear();
      if (*p == '\0') break;
    } else {
      line += *p;
    }
  }
}

void Usage(std::FILE* out) {
  std::fputs("usage: zezivo COMMAND [options] [--quiet] [--no-gui]\n", out);
  std::fputs("       zezivo COMMAND --help | zezivo --version\n\ncommands:\n", out);
  for (const TCommand& c : Commands()) {
    std::fprintf(out, "  %s\n", c.usage);
    Indented(out, c.summary, "      ");
  }
  std::fputs(
      "\n--quiet leaves only errors on the console; --no-gui keeps the windows off a desktop.\n"
      "Exit codes: 0 done, 1 a file, picture or queue that cannot be used, 2 a wrong command\n"
      "line, 3 the job failed or was interrupted.\n",
      out);
}

void CommandUsage(const TCommand& c) {
  std::printf("usage: zezivo %s\n", c.usage);
  Indented(stdout, c.summary, "  ");
}

const TCommand* FindCommand(const std::string& name) {
  for (const TCommand& c : Commands())
    if (name == c.name) return &c;
  return nullptr;
}

int Error(const std::string& command, const char* text, int code) {
  std::fprintf(stderr, "zezivo: %s\n", text);
  if (code == kExitUsage)
    std::fprintf(stderr, "Try 'zezivo %s--help'.\n",
                 command.empty() ? "" : (command + " ").c_str());
  return code;
}

// The options every command takes, before or after the command's name.
bool GlobalOption(const std::string& a) {
  // Without a display the module and the host's own windows run headless; --no-gui asks for
  // that on a desktop too.
  if (a == "--no-gui") {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    return true;
  }
  if (a == "--quiet" || a == "-q") {
    // The module's windows keep their progress off the console too; messages stay.
    SetQuiet(true);
    setenv("QUILLMONT_PROGRESS", "off", 1);
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  while (first < argc && GlobalOption(argv[first])) ++first;
  if (first >= argc) {
    Usage(stderr);
    return kExitUsage;
  }
  const std::string command = argv[first];
  if (command == "--help" || command == "-h" || command == "help") {
    if (argc > first + 1) {
      if (const TCommand* c = FindCommand(argv[first + 1])) {
        CommandUsage(*c);
        return kExitOk;
      }
    }
    Usage(stdout);
    return kExitOk;
  }
  if (command == "--version" || command == "-V") {
    std::printf("%s\n", kVersion);
    return kExitOk;
  }
  const TCommand* c = FindCommand(command);
  if (c == nullptr) {
    std::vector<std::string> names;
    for (const TCommand& each : Commands()) names.emplace_back(each.name);
    std::string text = "unknown command '" + command + "'";
    if (!command.empty() && command[0] == '-') text = "unknown option '" + command + "'";
    if (auto s = Suggest(command, names)) text += " (did you mean '" + *s + "'?)";
    return Error("", text.c_str(), kExitUsage);
  }
  std::vector<std::string> args;
  for (int i = first + 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      CommandUsage(*c);
      return kExitOk;
    }
    if (!GlobalOption(a)) args.push_back(a);
  }
  try {
    std::unique_ptr<TModule> module;
    if (c->needsModule) module = std::make_unique<TModule>(DefaultModulePath());
    return c->run(module.get(), args);
  } catch (const UsageError& e) {
    return Error(command, e.what(), kExitUsage);
  } catch (const std::invalid_argument& e) {
    return Error(command, e.what(), kExitUsage);
  } catch (const PrintError& e) {
    return Error(command, e.what(), kExitPrinting);
  } catch (const std::exception& e) {
    return Error(command, e.what(), kExitInput);
  }
}
