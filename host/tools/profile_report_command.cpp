/*
 * Makes the report of one profile as a PNG picture, an HTML page or both. Parse settles the
 * options, ProfileReport is built from the profile, the optional measurements and the thread
 * count, and its drawing is saved first. The page is then made from the bytes of that saved
 * picture, so a PNG is written even when only the page was asked for.
 */
#include "host/tools/profile_report_command.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/fs/fs.h"
#include "platform/graphics/imagefile.h"
#include "tools/profilemaker/profile_report.h"

namespace zezivo::host {
namespace {

constexpr char kUsage[] =
    "usage: zezivo profile report PROFILE [--ti3 MEASUREMENTS] [-o REPORT.png] "
    "[--html REPORT.html] [--threads N]\n"
    "  The printer gamut against the display gamut in a*b* slices, the GMA_0 mapping of the\n"
    "  twelve anchor colours, the ink curves and black generation, and with the measurements\n"
    "  the profile was made from the round-trip histogram and the gamut boundary check.\n"
    "  At least one of -o and --html.";

struct Args {
  std::string profile, ti3, png, html;
  // 0 stands for no --threads given and is passed to ProfileReport as it is; the option itself
  // accepts only 1 to 256.
  int threads = 0;
  bool help = false;
};

Args Parse(const std::vector<std::string>& args) {
  Args a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " wants a value\n" + kUsage);
      return args[++i];
    };
    if (arg == "--help") {
      a.help = true;
    } else if (arg == "-o") {
      a.png = value();
    } else if (arg == "--html") {
      a.html = value();
    } else if (arg == "--ti3") {
      a.ti3 = value();
    } else if (arg == "--threads") {
      const std::string& v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != '\0' || n < 1 || n > 256)
        throw std::invalid_argument("--threads wants a number 1..256");
      a.threads = int(n);
    } else if (!arg.empty() && arg[0] == '-') {
      throw std::invalid_argument("profile report: unknown option " + arg + "\n" + kUsage);
    } else if (a.profile.empty()) {
      a.profile = arg;
    } else {
      throw std::invalid_argument(std::string("profile report takes one profile\n") + kUsage);
    }
  }
  // --help lifts the need for a profile and an output. The loop has still read all the arguments
  // by then, so an unknown option beside --help is an error.
  if (!a.help && (a.profile.empty() || (a.png.empty() && a.html.empty())))
    throw std::invalid_argument(kUsage);
  return a;
}

}  // namespace

int ProfileReportCommand(const std::vector<std::string>& args) {
  const Args a = Parse(args);
  if (a.help) {
    std::printf("%s\n", kUsage);
    return 0;
  }
  const ProfileReport report(a.profile, a.ti3, a.threads);
  const TBitmap picture = report.Draw();
  // The page embeds the picture's PNG bytes; without -o they pass through a file beside it.
  const std::string png = !a.png.empty() ? a.png : a.html + ".png";
  SavePngFile(picture, png);
  if (!a.html.empty()) {
    const std::string bytes = ReadFileBytes(png);
    // The bytes are in memory by now. Removing the file before the page is made means that a
    // failure in writing the page leaves no stray picture behind.
    if (a.png.empty()) std::filesystem::remove(png);
    WriteFileAtomic(a.html, report.Html(bytes));
    std::printf("%s\n", a.html.c_str());
  }
  // Only files that stay are printed, the page before the picture; the passing PNG is not named.
  if (!a.png.empty()) std::printf("%s\n", a.png.c_str());
  return 0;
}

}  // namespace zezivo::host
