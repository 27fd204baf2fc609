/*
 * Turns a measurement file into a printer profile from the command line and prints how well the
 * profile turned out. The arguments are parsed first, then both paths are settled and checked,
 * then the measurements are read and handed to MakeProfile, whose report goes to standard output.
 * Progress lines go through Note while the work runs. Bad arguments leave as UsageError and
 * exceptions pass through to the caller, so 0 is the only value returned.
 */
#include "host/tools/make_profile_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/cli.h"
#include "platform/fs/fs.h"
#include "tools/profilemaker/profile_maker.h"

namespace zezivo::host {
namespace {

// Pads the label to 34 columns so that the figures of successive rows line up; a longer label
// would push its row to the right rather than be cut.
void PrintStats(const char* what, const TErrorStats& s) {
  std::printf("%-34s mean %.3f  median %.3f  95%% %.3f  max %.3f  (%d colours)\n", what, s.Mean,
              s.Median, s.P95, s.Max, s.Count);
}

}  // namespace

int MakeProfileCommand(const std::vector<std::string>& args) {
  std::string input, output;
  TMakeProfileOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the option's value so the loop does not meet it again as an argument. The value
    // is taken as it stands, even when it starts with a dash.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "-o") {
      output = value();
    } else if (a == "--desc") {
      options.Description = value();
    } else if (a == "--threads") {
      const std::string& v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // strtol stops at the first character it cannot use, so "8x" leaves end on the x and is
      // refused. A number too large for long comes back as the largest long and fails the upper
      // limit.
      if (v.empty() || *end != '\0' || n < 1 || n > 256)
        throw UsageError("--threads needs a number 1..256");
      options.Threads = int(n);
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError("unknown option '" + a + "' for 'make-profile'");
    } else if (input.empty()) {
      input = a;
    } else {
      throw UsageError("one measurement file only");
    }
  }
  if (input.empty()) throw UsageError("make-profile needs a measurement file");
  if (output.empty()) {
    // The name comes from the input as typed: "data/chart.ti3" gives "chart.icc" in the Profiles
    // folder beside the host.
    const std::string folder = HostDir() + "Profiles" + PathDelim;
    ForceDirectories(folder);
    output = folder + ChangeFileExt(ExtractFileName(input), ".icc");
  }
  // Paths are the user's: the measurements checked before the long work, both absolute.
  input = CheckInputFile("measurement file", input, TFileKind::Measurements);
  output = CheckOutputFile("profile", output);
  const auto start = std::chrono::steady_clock::now();
  Note("make-profile: reading %s\n", input.c_str());
  const TMeasurementSet set = ReadCgatsFile(input);
  options.OutputPath = output;
  options.SourceName = input;
  // Runs inside MakeProfile and reads start by reference. The seconds count from before the file
  // was read, not from the previous stage.
  options.Stage = [&](const char* stage) {
    Note("make-profile: %s (%.1f s)\n", stage,
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  const TProfileReport r = MakeProfile(set, options);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("Profile:     %s\n", r.IccPath.c_str());
  std::printf("Table:       %s\n", r.LutPath.c_str());
  std::printf("Patches:     %d (ink limit %.1f %%)\n", r.Patches, r.MaxInkPercent);
  std::printf(
      "Model:       Yule-Nielsen n %.2f, quadratic cellular Neugebauer, dot gain from "
      "the ramps\n",
      r.YuleNielsenN);
  PrintStats("Fit (model vs patches), dE2000:", r.Fit);
  PrintStats("Round trip, patches, dE2000:", r.RoundTripPatches);
  PrintStats("Round trip, model gamut, dE2000:", r.RoundTripModel);
  std::printf("Gamut:       %d of 274625 nodes printable; black point J %.2f\n", r.InGamutNodes,
              r.BlackJ);
  std::printf(
      "Surface:     %d colours of the ink range's faces, %d nodes fitted; the table prints them "
      "off by mean %.2f, max %.2f (J, a, b), before the fit %.2f, %.2f\n",
      r.Surface.SurfaceColours, r.Surface.Nodes, r.Surface.MeanErrorAfter, r.Surface.MaxErrorAfter,
      r.Surface.MeanErrorBefore, r.Surface.MaxErrorBefore);
  // Triples is the divisor of both shares below. When it is 0 they print as 0.00 instead of
  // dividing by zero; 5 steps out of 200 triples print as 2.50 %.
  const TSmoothness& sm = r.Smoothness;
  std::printf(
      "Smoothness:  neighbouring in-gamut nodes differ by median %.0f, 95%% %.0f, max %.0f "
      "ink amounts (of 255); %.2f %% of the steps exceed 10 %% of an ink\n",
      sm.Step.Median, sm.Step.P95, sm.Step.Max,
      sm.Triples ? 100.0 * double(sm.StepsAbove10Percent) / double(sm.Triples) : 0.0);
  std::printf(
      "             second differences: 95%% %.0f, max %.0f; %.2f %% above 5 %% of an ink\n",
      sm.Bend.P95, sm.Bend.Max,
      sm.Triples ? 100.0 * double(sm.BendsAbove5Percent) / double(sm.Triples) : 0.0);
  std::printf("Time:        %.1f s\n", seconds);
  return 0;
}

}  // namespace zezivo::host
