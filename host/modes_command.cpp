#include "host/modes_command.h"

#include <cstdio>

#include "host/cli.h"
#include "plugin/host_contract.h"

namespace zezivo::host {

namespace {

template <std::size_t N>
void Named(const char* title, const char* option, const TNamedSetting (&table)[N]) {
  std::printf("%s (%s):\n", title, option);
  for (const TNamedSetting& s : table) std::printf("  %d  %s\n", s.Value, s.Name);
}

template <std::size_t N>
std::string List(const int32_t (&values)[N]) {
  std::vector<std::string> text;
  for (int32_t v : values) text.push_back(std::to_string(v));
  return JoinChoices(text, ", ");
}

}  // namespace

int ModesCommand(const std::vector<std::string>& args) {
  if (!args.empty()) throw UsageError("'modes' takes no arguments, not '" + args[0] + "'");
  std::printf("Print modes (--mode):\n");
  for (const TPrintMode& m : kPrintModes)
    std::printf("  %-7s %d x %d dpi, %d passes, dot style %d\n", m.Name, m.Resolution, m.Resolution,
                m.Passes, m.DotStyle);
  Named("Ink sets", "--ink-set", kInkSets);
  Named("Dot styles", "--dot-style", kDotStyles);
  Named("Dither methods", "--dither", kDitherMethods);
  std::printf("Resolutions (--resolution XxY), each of: %s dpi\n", List(kResolutions).c_str());
  std::printf("Passes (--passes): %s\n", List(kPassCounts).c_str());
  std::printf("Random noise (--noise): 0..%d\n", kMaxNoiseAmount);
  return kExitOk;
}

}  // namespace zezivo::host
