/*
 * Reads a printer file, reports what its stream holds as text or JSON, and can draw its dots as a
 * PNG. InspectCommand parses the arguments and has the bytes turned into a TPrnFile, which the
 * report and picture functions only read. A file with problems is still reported, and drawn when
 * asked; the exit code tells it from a valid one. The ink table serves both sides, with names for
 * the reports and colours for the picture.
 */
#include "host/tools/printer_file_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "engine/prn_reader.h"
#include "platform/core/json.h"
#include "platform/graphics/imagefile.h"

namespace zezivo::host {

namespace {

// The components run from 0 to 1 and act as factors on the paper's light, 1 letting all of it
// through.
struct Ink {
  const char* name;
  double r, g, b;  // the colour of a full layer of the ink on paper
};

// The printer's colour numbers.
const std::map<int, Ink> kInks = {
    {0, {"black", 0.10, 0.10, 0.12}},      {1, {"magenta", 0.90, 0.10, 0.55}},
    {2, {"cyan", 0.05, 0.65, 0.92}},       {4, {"yellow", 0.98, 0.92, 0.10}},
    {5, {"light cyan", 0.55, 0.85, 0.97}}, {6, {"light magenta", 0.97, 0.60, 0.82}},
};

// Gives a grey "unknown" ink for a number outside the table, so callers need no test of their own.
// The table and the fallback both last as long as the program, so the reference stays valid.
const Ink& InkOf(int colour) {
  static const Ink unknown{"unknown", 0.5, 0.5, 0.5};
  auto it = kInks.find(colour);
  return it == kInks.end() ? unknown : it->second;
}

// The dots as the printer lays them down, each ink filtering the light of the paper,
// averaged over blocks so the picture stays a viewable size.
void RenderPng(const TPrnFile& f, const std::string& path) {
  // At least one dot and one row, so that a file without planes still gives a 1 x 1 picture.
  const int dots = std::max(f.maxDots, 1), rows = std::max(f.rows, 1);
  // The longer side decides the block size, rounded up to stay within 1600 pixels. For 4000 dots
  // by 2000 rows, 4000 / 1600 = 2.5 gives blocks of 3 and a picture of 1334 x 667; the divisions
  // round up so the last partial block keeps a pixel.
  const int factor = std::max(1, static_cast<int>(std::ceil(std::max(dots, rows) / 1600.0)));
  const int w = (dots + factor - 1) / factor, h = (rows + factor - 1) / factor;
  std::map<int, std::vector<float>> coverage;
  // What one dot adds to its block: with a factor of 3, nine dots of 1/9 make a full layer. Planes
  // of one colour add up, so dots laid twice can pass 1, and the sum is capped when the pixels are
  // mixed.
  const float cell = 1.0f / (factor * factor);
  for (const TPrnPlane& p : f.planes) {
    // Colour numbers the printer does not know share one grey layer, so a damaged file
    // cannot ask for a layer per byte value.
    auto& cov = coverage[kInks.count(p.colour) ? p.colour : -1];
    if (cov.empty()) cov.assign(static_cast<std::size_t>(w) * h, 0.0f);
    const int y = p.row / factor;
    if (y >= h) continue;
    // Only the dots the plane's bytes hold (a plane the reader reported may have fewer).
    const int dots = static_cast<int>(
        std::min<std::size_t>(p.bits.size() * 8, static_cast<std::size_t>(std::max(p.dots, 0))));
    // The highest bit of a byte is the leftmost dot: dot 10 is tested in byte 1 with 0x80 >> 2,
    // which is 0x20.
    for (int x = 0; x < dots; ++x)
      if (p.bits[static_cast<std::size_t>(x / 8)] & (0x80 >> (x % 8)))
        cov[static_cast<std::size_t>(y) * w + x / factor] += cell;
  }
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* line = bmp.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      double r = 1, g = 1, b = 1;
      for (const auto& [colour, cov] : coverage) {
        const double c = std::min(1.0f, cov[static_cast<std::size_t>(y) * w + x]);
        const Ink& ink = InkOf(colour);
        // The inks multiply, so their order does not matter. Half a layer of cyan (r = 0.05)
        // leaves 1 - 0.5 * 0.95 = 0.525 of the red light, and a full layer leaves exactly the
        // ink's own colour.
        r *= 1 - c * (1 - ink.r);
        g *= 1 - c * (1 - ink.g);
        b *= 1 - c * (1 - ink.b);
      }
      // The bitmap's three bytes per pixel are in the order blue, green, red.
      line[3 * x] = static_cast<uint8_t>(std::lround(b * 255));
      line[3 * x + 1] = static_cast<uint8_t>(std::lround(g * 255));
      line[3 * x + 2] = static_cast<uint8_t>(std::lround(r * 255));
    }
  }
  SavePngFile(bmp, path);
}

// Strings go through JsonText, so the formats put no quotes around them. Each list prints its
// comma before every element but the first, which leaves none trailing.
void PrintJson(const TPrnFile& f, const std::string& file) {
  std::printf("{\n  \"file\": %s,\n  \"valid\": %s,\n", JsonText(file).c_str(),
              f.ok() ? "true" : "false");
  std::printf("  \"passes\": %d,\n  \"unidirectional\": %s,\n  \"unit\": %d,\n", f.settings.passes,
              f.settings.unidirectional ? "true" : "false", f.settings.unit);
  // Unit 0x0A is 360 dpi and any other value counts as 720. At 720 dpi, 7200 dots make 7200 * 25.4
  // / 720 = 254.0 mm.
  const int dpi = f.settings.unit == 0x0A ? 360 : 720;
  std::printf("  \"dpi\": %d,\n  \"rows\": %d,\n  \"max_dots\": %d,\n  \"commands\": %zu,\n", dpi,
              f.rows, f.maxDots, f.planes.size());
  std::printf("  \"width_mm\": %.1f,\n  \"length_mm\": %.1f,\n", f.maxDots * 25.4 / dpi,
              f.rows * 25.4 / dpi);
  std::printf("  \"colours\": [");
  bool first = true;
  // commandsPerColour must hold every colour that dotsPerColour has, since at() throws on a
  // missing one. PrintText relies on the same.
  for (const auto& [colour, dots] : f.dotsPerColour) {
    std::printf("%s\n    {\"colour\": %d, \"ink\": %s, \"commands\": %d, \"dots\": %llu}",
                first ? "" : ",", colour, JsonText(InkOf(colour).name).c_str(),
                f.commandsPerColour.at(colour), static_cast<unsigned long long>(dots));
    first = false;
  }
  std::printf("\n  ],\n  \"issues\": [");
  first = true;
  for (const TPrnIssue& i : f.issues) {
    std::printf("%s\n    {\"offset\": %zu, \"text\": %s}", first ? "" : ",", i.offset,
                JsonText(i.text).c_str());
    first = false;
  }
  std::printf("\n  ]\n}\n");
}

void PrintText(const TPrnFile& f, const std::string& file) {
  std::printf("%s: %s\n", file.c_str(), f.ok() ? "valid RI2-130 printer file" : "NOT VALID");
  std::printf("  header: %d passes, %s, %d dpi, dot size %d, microweave %s\n", f.settings.passes,
              f.settings.unidirectional ? "unidirectional" : "bidirectional",
              f.settings.unit == 0x0A ? 360 : 720, f.settings.dotSize,
              f.settings.microweave ? "on" : "off");
  std::printf("  rows: %d, widest plane %d dots, %zu raster commands, trailer %s\n", f.rows,
              f.maxDots, f.planes.size(), f.trailer ? "present" : "missing");
  // The stream has one unit for the dots and the row advances.
  const double dpi = f.settings.unit == 0x0A ? 360 : 720;
  std::printf("  printed size: %.1f x %.1f mm\n", f.maxDots * 25.4 / dpi, f.rows * 25.4 / dpi);
  // The number of dot positions in the printed rectangle, kept at 1 or more so the coverage never
  // divides by zero. With 1000 dots by 500 rows, 125000 dots of a colour are 25.00 %.
  const double area = double(std::max(f.maxDots, 1)) * std::max(f.rows, 1);
  for (const auto& [colour, dots] : f.dotsPerColour)
    std::printf("  colour %d (%s): %d commands, %llu dots, %.2f %% coverage\n", colour,
                InkOf(colour).name, f.commandsPerColour.at(colour),
                static_cast<unsigned long long>(dots), 100.0 * dots / area);
  for (const TPrnIssue& i : f.issues)
    std::printf("  problem at offset %zu: %s\n", i.offset, i.text.c_str());
}

}  // namespace

int InspectCommand(const std::vector<std::string>& args) {
  std::string file, png;
  bool json = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A --png with nothing after it fails this test, falls through to the last branch and ends in
    // the usage error.
    if (args[i] == "--png" && i + 1 < args.size())
      png = args[++i];
    else if (args[i] == "--json")
      json = true;
    else if (file.empty() && args[i][0] != '-')
      file = args[i];
    else
      throw std::runtime_error("usage: zezivo inspect FILE.prn [--png OUT.png] [--json]");
  }
  if (file.empty())
    throw std::runtime_error("usage: zezivo inspect FILE.prn [--png OUT.png] [--json]");
  const TPrnFile f = ReadPrnStream(ReadPrnFile(file));
  if (json)
    PrintJson(f, file);
  else
    PrintText(f, file);
  // Drawn after the report, so the report is already printed if the picture cannot be saved.
  if (!png.empty()) RenderPng(f, png);
  return f.ok() ? 0 : 1;
}

}  // namespace zezivo::host
