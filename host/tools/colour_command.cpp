#include "host/tools/colour_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gmatools/colour_listing.h"
#include "host/tools/colour_units.h"
#include "platform/ini/bigini.h"

namespace zezivo::host {

namespace {

struct Options {
  std::optional<std::pair<std::string, TVector3>> input;  // option name and its triple
  int instance = kCamLab;
  std::string profile;
  std::string gma;
  bool json = false;
};

// One result: the operation's name, its three numbers and what they mean.
struct Result {
  const char* name;
  TVector3 value;
  const char* axes;
};

// "A,B,C" with three finite numbers and nothing else.
std::optional<TVector3> ParseTriple(const std::string& text) {
  TVector3 v{};
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    v[static_cast<std::size_t>(i)] = std::strtod(p, &end);
    if (end == p || !std::isfinite(v[static_cast<std::size_t>(i)])) return std::nullopt;
    p = end;
    if (i < 2) {
      if (*p != ',') return std::nullopt;
      ++p;
    }
  }
  if (*p != '\0') return std::nullopt;
  return v;
}

Options ParseOptions(const std::vector<std::string>& args) {
  static const std::vector<std::pair<std::string, std::string>> kInputs = {
      {"--rgb", "R,G,B"}, {"--xyz", "X,Y,Z"}, {"--lab", "L,a,b"}, {"--jab", "J,a,b"}};
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(arg + " wants a value");
      return args[++i];
    };
    bool isInput = false;
    for (const auto& [name, form] : kInputs) {
      if (arg != name) continue;
      isInput = true;
      if (o.input) throw std::invalid_argument("colour takes one colour, not " + arg + " as well");
      std::optional<TVector3> v = i + 1 < args.size() ? ParseTriple(args[i + 1]) : std::nullopt;
      if (!v) throw std::invalid_argument(name + " wants " + form);
      ++i;
      if (name == "--rgb")
        for (double c : *v)
          if (c < 0.0 || c > 255.0) throw std::invalid_argument("--rgb wants R,G,B, each 0..255");
      o.input = std::make_pair(name, *v);
    }
    if (isInput) continue;
    if (arg == "--instance") {
      const std::string& v = value();
      if (v != "0" && v != "1" && v != "2") throw std::invalid_argument("--instance wants 0|1|2");
      o.instance = v[0] - '0';
    } else if (arg == "--profile") {
      o.profile = value();
    } else if (arg == "--gma") {
      o.gma = value();
    } else if (arg == "--json") {
      o.json = true;
    } else {
      throw std::invalid_argument("colour: unknown option " + arg);
    }
  }
  if (!o.input) throw std::invalid_argument("colour wants one of --rgb, --xyz, --lab, --jab");
  if (!o.gma.empty() && o.profile.empty()) throw std::invalid_argument("--gma wants --profile");
  if (o.input->first == "--rgb" && !o.profile.empty())
    for (double c : o.input->second)
      if (c != std::floor(c))
        throw std::invalid_argument("--rgb with --profile wants whole R,G,B (a swatch colour)");
  return o;
}

template <typename Values>
std::string JsonIntegers(const char* name, const Values& values) {
  std::string s = std::string(", \"") + name + "\": [";
  for (std::size_t i = 0; i < values.size(); ++i)
    s += (i ? ", " : "") + std::to_string(int(values[i]));
  return s + "]";
}

std::string JsonText(const std::string& text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// The results, then (for a display colour with a profile) the inks of its table node and the
// INSPECT listing.
void Print(const std::vector<Result>& results, const std::optional<TInspectResult>& inspect,
           bool json) {
  if (json) {
    std::string out = "{";
    for (std::size_t i = 0; i < results.size(); ++i) {
      char buf[160];
      const TVector3& v = results[i].value;
      std::snprintf(buf, sizeof buf, "%s\"%s\": [%.6f, %.6f, %.6f]", i ? ", " : "", results[i].name,
                    v[0], v[1], v[2]);
      out += buf;
    }
    if (inspect) {
      out += JsonIntegers("TableLookup", inspect->Inks);
      out += JsonIntegers("GenerateBlack", inspect->BlackGenerated);
      out += JsonIntegers("LimitInk", inspect->Limited);
      out += JsonIntegers("ApplyInkCurves", inspect->Planes);
      out += ", \"Inspect\": [";
      const std::vector<std::string> lines = InspectListing(*inspect);
      for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ", " : "") + JsonText(lines[i]);
      out += "]";
    }
    std::printf("%s}\n", out.c_str());
    return;
  }
  for (const Result& r : results)
    std::printf("%-18s %12.6f %12.6f %12.6f   (%s)\n", r.name, r.value[0], r.value[1], r.value[2],
                r.axes);
  if (inspect) {
    std::printf("\n");
    for (const std::string& line : InspectListing(*inspect)) std::printf("%s\n", line.c_str());
  }
}

}  // namespace

int ColourCommand(const std::vector<std::string>& args) {
  const Options o = ParseOptions(args);

  // The profile is loaded as a job loads it: gamut, white and black, GMA_0, the ink curves and
  // black generation (gamma 0, so the profile's own curves) and its compiled table. The UCR
  // settings are those that making the profile current gives: its own, else the built-in set.
  TColourUnits units;
  Ciecam97s& cam = units.cam;
  ColourConversions& conversions = units.conversions;
  GamutTransform& transform = units.transform;
  InkCurves& inkCurves = units.curves;
  ProfileInfo& profiles = units.profiles;
  if (!o.profile.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(o.profile, ec))
      throw std::runtime_error("cannot read profile " + o.profile);
    // A name without a folder means the file in the current folder here, not one of the
    // profile folder.
    const std::string path = std::filesystem::absolute(o.profile).string();
    profiles.LoadProfile(path, true, 0.0);
    TProfileSettings settings;
    profiles.ApplyProfileInfo(settings, path);
    inkCurves.SetUcrSettings(settings.UcrSettings);
    if (!o.gma.empty()) {
      // A mistyped section would silently map with the default record.
      if (!TBigIniFile(path).SectionExists(o.gma))
        throw std::runtime_error("profile " + o.profile + " has no section " + o.gma);
      transform.ReadGmaSection(transform.CurrentGma, o.gma, path);
    }
    transform.ActivateGma();
  }

  const auto& [kind, value] = *o.input;
  std::vector<Result> results;
  TVector3 jab{};
  if (kind == "--rgb") {
    jab = conversions.MonitorRgbToJab(value);
    results.push_back({"MonitorRgbToJab", jab, "J, a, b"});
  } else if (kind == "--xyz") {
    jab = cam.XyzToJab(o.instance, value);
    results.push_back({"XyzToJab", jab, "J, a, b"});
    results.push_back({"XyzToLab", XyzToLab(value), "L*, a*, b*"});
  } else if (kind == "--lab") {
    const TVector3 xyz = LabToXyz(value);
    results.push_back({"LabToXyz", xyz, "X, Y, Z"});
    jab = cam.XyzToJab(o.instance, xyz);
    results.push_back({"XyzToJab", jab, "J, a, b"});
  } else {
    jab = value;
    const TVector3 xyz = cam.JabToXyz(o.instance, jab);
    results.push_back({"JabToXyz", xyz, "X, Y, Z"});
    results.push_back({"XyzToLab", XyzToLab(xyz), "L*, a*, b*"});
  }

  if (!o.profile.empty()) {
    transform.MapColour(jab[0], jab[1], jab[2]);
    results.push_back({"MapColour", jab, "J, a, b"});
  }
  results.push_back({"JabToMonitorRgb", conversions.JabToMonitorRgb(jab), "R, G, B"});
  results.push_back({"PrinterSimulation", conversions.PrinterSimulation(jab), "R, G, B"});
  results.push_back({"JabToLab", conversions.JabToLab(jab), "L*, a*, b*"});
  std::optional<TInspectResult> inspect;
  if (kind == "--rgb" && !o.profile.empty())
    inspect = InspectColour(int(value[0]), int(value[1]), int(value[2]), conversions, transform,
                            units.table, inkCurves);
  Print(results, inspect, o.json);
  return 0;
}

}  // namespace zezivo::host
