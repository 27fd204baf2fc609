/*
 * Answers questions about printer profiles from the shell, one action per call. Parse sorts the
 * arguments into action, profile and output and checks the paths; ProfileCommand then branches on
 * the action. Only find and check start the driver module and work from its current settings; the
 * other actions need just the profile file. Find and check also use the exit code as their answer,
 * 1 meaning no match or a problem.
 */
#include "host/tools/profile_command.h"

#include "host/cli.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "gmatools/image_preview.h"
#include "host/plugin_api.h"
#include "host/tools/colour_units.h"
#include "host/tools/profile_report_command.h"
#include "platform/fs/fs.h"
#include "platform/graphics/imagefile.h"
#include "profiles/profile_pictures.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"

namespace zezivo::host {

namespace {

// The driver's current settings, as the module holds them after start-up.
TProfileSettings CurrentSettings(const TModule& module) {
  const TPluginApi api(module);
  api.Initialize_Plugin();
  return ProfileSettingsOf(api.DriverData());
}

struct Args {
  std::string verb, profile, output;
};

// The first argument that is not -o becomes the action, whatever it looks like; ProfileCommand
// tests it against the known ones. Only after that is a bare argument taken as the profile.
Args Parse(const std::vector<std::string>& args) {
  Args a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size())
      a.output = args[++i];
    else if (args[i] == "-o")
      throw UsageError("-o needs a value");
    else if (a.verb.empty())
      a.verb = args[i];
    else if (a.profile.empty() && !args[i].empty() && args[i][0] != '-')
      a.profile = args[i];
    else if (!args[i].empty() && args[i][0] == '-')
      throw UsageError("unknown option '" + args[i] + "' for 'profile'");
    else
      throw UsageError("profile takes one profile, not '" + a.profile + "' and '" + args[i] + "'");
  }
  if (a.verb.empty())
    throw UsageError("profile needs one of info, find, check, preview, curves, report");
  // Paths are the user's: relative to the working folder, checked before anything reads them.
  if (!a.profile.empty()) a.profile = CheckInputFile("profile", a.profile, TFileKind::Profile);
  if (!a.output.empty()) a.output = CheckOutputFile("picture", a.output);
  return a;
}

// Which arguments are required depends on the action, so this runs in the branches of
// ProfileCommand and not in Parse.
void NeedProfile(const Args& a, bool output) {
  if (a.profile.empty()) throw UsageError("profile " + a.verb + " needs a PROFILE");
  if (output && a.output.empty()) throw UsageError("profile " + a.verb + " needs -o OUT.png");
}

}  // namespace

int ProfileCommand(const TModule& module, const std::vector<std::string>& args) {
  // Handed on before Parse, which would refuse the report's own options such as --html.
  if (!args.empty() && args[0] == "report")
    return ProfileReportCommand({args.begin() + 1, args.end()});
  const Args a = Parse(args);
  if (a.verb == "info") {
    NeedProfile(a, false);
    for (const std::string& line : ProfileInfoLines(a.profile)) std::printf("%s\n", line.c_str());
    return 0;
  }
  if (a.verb == "find" || a.verb == "check") {
    TProfileSettings s = CurrentSettings(module);
    TColourUnits units;
    const SystemPaths& paths = units.Paths();
    ProfileInfo& info = units.profiles;
    if (a.verb == "find") {
      const std::string best = info.FindBestProfile(info.MatchTarget(s), s.UcrSettings);
      if (best.empty()) {
        std::printf("No matching profile found in %s\n", paths.GetProfileDir().c_str());
        return 1;
      }
      std::printf("%s\n", best.c_str());
      return 0;
    }
    // A named profile is applied to this command's own settings first, so the check is made with
    // it. Without one the driver's current settings are checked as they are.
    if (!a.profile.empty()) info.ApplyProfileInfo(s, a.profile);
    const TProfileCheck check = CheckCurrentProfile(s);
    // The first line is a single word, "ok" or "problem", that a script can test; the message and
    // the three labels follow, one to a line.
    std::printf("%s\n%s\n%s\n%s\n%s\n", check.Problem ? "problem" : "ok", check.Message.c_str(),
                check.Label8.c_str(), check.Label9.c_str(), check.Label10.c_str());
    return check.Problem ? 1 : 0;
  }
  if (a.verb == "preview") {
    NeedProfile(a, true);
    TColourUnits units;
    ProfileInfo& info = units.profiles;
    // The gamut plot is drawn from the shared colour units and not from the path, so the profile
    // has to be loaded into them before RenderGamutPlot. The plot is a bitmap of its own and is
    // returned after the profile is unloaded.
    std::optional<TBitmap> picture =
        ProfilePreviewBitmap(a.profile, [&](const std::string& path, int width, int height) {
          info.LoadProfile(path, false, 0.0);
          TBitmap plot = RenderGamutPlot(units.boundary, units.conversions, width, height);
          info.UnloadProfile();
          return plot;
        });
    FrameProfileBitmap(clBtnFace, picture);
    SavePngFile(*picture, a.output);
    return 0;
  }
  if (a.verb == "curves") {
    NeedProfile(a, true);
    SavePngFile(InkCurveGraph(a.profile), a.output);
    return 0;
  }
  // Stays empty when Suggest finds no near name, and the message then reads on without it.
  std::string hint;
  if (auto s = Suggest(a.verb, {"info", "find", "check", "preview", "curves", "report"}))
    hint = " (did you mean '" + *s + "'?)";
  throw UsageError("profile: unknown action '" + a.verb + "'" + hint +
                   "; the actions are info, find, check, preview, curves and report");
}

}  // namespace zezivo::host
