// zezivo — the command-line host. Its RIP commands (print, query, spool, preview, gamut-plot,
// in host/) play the RIP: they load the plug-in module with dlopen and reach it only through
// its entry points, in the host's order. Its offline tools (host/tools/: inspect, colour,
// profile, make-profile, mail, request, screenshot) work on files with the subsystems'
// libraries; where they need the current settings they ask the module as a host does.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "host/module_loader.h"
#include "host/preview_command.h"
#include "host/print_command.h"
#include "host/query_command.h"
#include "host/spool_command.h"
#include "host/tools/colour_command.h"
#include "host/tools/cups_setup_command.h"
#include "host/tools/mail_command.h"
#include "host/tools/make_profile_command.h"
#include "host/tools/printer_file_command.h"
#include "host/tools/profile_command.h"
#include "host/tools/request_command.h"
#include "host/tools/screenshot_command.h"

namespace {

using namespace zezivo::host;

void Usage() {
  std::fputs(
      "usage: zezivo COMMAND [options] [--no-gui]\n"
      "  print [IMAGE] [-o FILE.prn | --queue N|NAME] [--profile P] [--mode DRAFT|NORMAL|HIRES]\n"
      "        [--dither 0-5] [--noise N] [--ink-set N] [--passes N] [--resolution XxY]\n"
      "        [--unidirectional] [--dpi N]\n"
      "                   print an image (or the built-in test picture) through the module\n"
      "  profile info|find|check|preview|curves [PROFILE] [-o OUT.png]\n"
      "                   a profile's text block, the best match for the current settings, the\n"
      "                   check of a profile against them, its framed preview, its ink curves\n"
      "  query            print the printer record the module reports\n"
      "  inspect FILE.prn [--png OUT.png] [--json]\n"
      "                   verify a printer file, report it and render its dots\n"
      "  colour --rgb R,G,B|--xyz X,Y,Z|--lab L,a,b|--jab J,a,b [--instance 0|1|2]\n"
      "         [--profile FILE [--gma SECTION]] [--json]\n"
      "                   run the colour conversions and the gamut mapping on one colour\n"
      "  mail --attach FILE [--body TEXT]\n"
      "                   write the profile data mail and open it in the desktop's mail program\n"
      "  request [--printer TEXT] [--mode TEXT] [--set CONTROL=TEXT]... [--click CONTROL]...\n"
      "          [--screenshots DIR]\n"
      "                   fill in a profile request in its wizard and print the request text\n"
      "  make-profile FILE.ti3 [-o OUT.icc] [--desc TEXT] [--threads N]\n"
      "                   make a profile and its colour table from CMYK measurements\n"
      "  spool FILE [--queue N|NAME]\n"
      "                   send a printer file unchanged to a print queue\n"
      "  preview IMAGE [--profile P] [--intent N] [--size WxH] -o OUT.png\n"
      "  gamut-plot [--profile P] [--size WxH] -o OUT.png\n"
      "                   the picture through the gamut mapping, the gamut plot\n"
      "  cups-setup --queue NAME --device URI [--settings DIR] [--profiles DIR] | --remove NAME\n"
      "                   add (or remove) a CUPS queue that prints through the module\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage();
    return 2;
  }
  const std::string command = argv[1];
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) {
    // Without a display the module and the host's own windows run headless; --no-gui asks for
    // that on a desktop too.
    if (std::string(argv[i]) == "--no-gui") {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("QT_QPA_PLATFORM");
    } else {
      args.emplace_back(argv[i]);
    }
  }
  try {
    if (command == "inspect") return InspectCommand(args);
    if (command == "colour") return ColourCommand(args);
    if (command == "make-profile") return MakeProfileCommand(args);
    if (command == "request") return RequestCommand(args);
    if (command == "screenshot") return ScreenshotCommand(args);
    if (command == "mail") return MailCommand(args);
    if (command == "cups-setup") return CupsSetupCommand(args);
    TModule module(DefaultModulePath());
    if (command == "query") return QueryCommand(module);
    if (command == "spool") return SpoolCommand(module, args);
    if (command == "print") return PrintCommand(module, args);
    if (command == "profile") return ProfileCommand(module, args);
    if (command == "preview") return PreviewCommand(module, args);
    if (command == "gamut-plot") return GamutPlotCommand(module, args);
    Usage();
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zezivo: %s\n", e.what());
    return 1;
  }
}
