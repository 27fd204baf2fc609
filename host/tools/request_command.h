#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zezivo {
class TRegistry;
}

namespace zezivo::host {

// Exit code when the wizard was closed without OK (cancelled, or the required fields were
// missing when the entries came from the command line).
inline constexpr int kRequestCancelled = 1;
// Exit code when there is no display to show the wizard on and no entries to fill it with.
inline constexpr int kRequestNoDisplay = 1;

// zezivo request [--printer TEXT] [--printer-type TEXT] [--mode TEXT] [--ink-type TEXT]
//                [--ink-set TEXT] [--media-type TEXT]
//                [--set CONTROL=TEXT]... [--click CONTROL]... [--screenshots DIR]
//
// Opens the profile request wizard on a request pre-filled with the printer, printer type,
// print mode ("NORMAL" unless given), ink type, ink set and media type, as a profile sheet
// print does, and prints the finished request text (one line per field) when it closes with
// OK. The user's details come back from the last accepted request (kept in the registry).
//
// With --set and --click the wizard is filled in without a window: each entry goes to the
// control named by its name or by the caption a person sees on or beside it (--list names
// them, page by page) (on its page) in the order given, then the wizard goes to its last page and
// accepts the request when it can. Without them the wizard is shown through Qt when a display
// exists; without a display the command says so and ends with kRequestNoDisplay.
// --screenshots DIR writes a picture of every page (after the entries) into DIR, prints the
// file names and accepts nothing. Bad arguments and unknown controls throw
// std::invalid_argument.
int RequestCommand(const std::vector<std::string>& args);
int RequestCommand(const std::vector<std::string>& args, TRegistry& registry, bool displayAvailable,
                   std::ostream& out, std::ostream& err);

}  // namespace zezivo::host
