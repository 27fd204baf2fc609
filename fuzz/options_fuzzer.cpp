// The host's option parsers. Most commands of `zezivo` parse their options in a function of
// their own file that only the command reaches, and the commands that play the host need the
// loaded module first (print, profile, preview, gamut-plot); those parsers are not reachable
// here. The commands whose parsing runs without the module are driven whole: colour, inspect
// and mail (with a mail program that is never started). An option list either runs or is
// refused with a usage error; nothing else escapes.
//
// The input is the argument list, one argument per line. Arguments never name a file outside
// the scratch folder the target works in: a list with a '/' in it is skipped.
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/tools/colour_command.h"
#include "host/tools/mail_command.h"
#include "host/tools/printer_file_command.h"

using namespace zezivo;

namespace {

std::vector<std::string> Arguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      args.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return args;
}

template <typename F>
void Run(F&& command) {
  try {
    command();
  } catch (const ZAssertError& e) {
    std::fprintf(stderr, "internal check failed on an option list: %s\n", e.what());
    std::abort();
  } catch (const ZError&) {
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    fuzz::SilenceStdout();
    const std::string cwd = fuzz::ScratchDir() + "cwd";
    std::filesystem::create_directories(cwd);
    return chdir(cwd.c_str()) == 0;
  }();
  fuzz::Expect(ready, "no working folder");
  const std::string_view text = fuzz::AsText(data, size);
  if (text.find('/') != std::string_view::npos || text.size() > 512) return 0;
  std::vector<std::string> args = Arguments(text);
  if (args.empty()) return 0;
  const std::string command = args.front();
  args.erase(args.begin());
  std::ostringstream out, err;
  if (command == "inspect") {
    Run([&] { host::InspectCommand(args); });
  } else if (command == "mail") {
    Run([&] {
      host::MailCommand(
          args, [](const std::string&) { return true; }, out, err);
    });
  } else {
    Run([&] { host::ColourCommand(args); });
  }
  return 0;
}
