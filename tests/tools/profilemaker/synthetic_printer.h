// A synthetic CMYK printer whose model is known exactly, and the chart "measured" on it.
#pragma once

#include <string>
#include <vector>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/printer_model.h"

namespace zezivo::testing_pm {

// Plain Yule–Nielsen Neugebauer (n = 2) with multiplicative primaries and a dot gain whose
// knots lie on the chart's steps, so the fitted model family holds it exactly. `black` is the
// black ink's transmittance (a larger one gives a paler black, as on uncoated paper).
inline PrinterModel SyntheticPrinter(double black = 0.03) {
  const TVector3 paper = {0.85, 0.88, 0.75};
  const TVector3 trans[4] = {{0.22, 0.40, 0.80},              // cyan absorbs most in X
                             {0.55, 0.20, 0.45},              // magenta in Y
                             {0.86, 0.84, 0.08},              // yellow in Z
                             {black, black, black * 7 / 6}};  // black everywhere
  std::array<TVector3, 16> primaries{};
  for (int s = 0; s < 16; ++s)
    for (int c = 0; c < 3; ++c) {
      double v = paper[c];
      for (int i = 0; i < 4; ++i)
        if ((s >> i) & 1) v *= trans[i][c];
      primaries[std::size_t(s)][std::size_t(c)] = v;
    }
  std::array<std::vector<std::array<double, 2>>, 4> knots;
  for (int i = 0; i < 4; ++i)
    knots[std::size_t(i)] = {{0.0, 0.0}, {0.25, 0.36}, {0.5, 0.63}, {0.75, 0.86}, {1.0, 1.0}};
  return PrinterModel::FromNeugebauer(2.0, knots, primaries);
}

// Every combination of 0, 25, 50, 75 and 100 % of the four inks (625 patches), measured on
// the synthetic printer without noise.
inline std::vector<TPatch> SyntheticChart(const PrinterModel& printer) {
  std::vector<TPatch> out;
  for (int k = 0; k <= 4; ++k)
    for (int y = 0; y <= 4; ++y)
      for (int m = 0; m <= 4; ++m)
        for (int c = 0; c <= 4; ++c) {
          TPatch p;
          p.Id = std::to_string(out.size() + 1);
          p.Cmyk = {c / 4.0, m / 4.0, y / 4.0, k / 4.0};
          p.Xyz = printer.Xyz(p.Cmyk);
          out.push_back(p);
        }
  return out;
}

// The viewing conditions of the driver's printer side for a printer: the paper white from the
// model, no black known.
inline TCamViewing PrinterSideViewing(const PrinterModel& printer) {
  Ciecam97s cam;
  ColourConversions conversions(cam);
  const TVector3 paper = printer.PaperXyz();
  conversions.SetPrinterPoints({paper[0] / paper[1], 1.0, paper[2] / paper[1]}, {0, 0, 0});
  return cam.Viewing(kCamLab);
}

inline TMeasurementSet SyntheticSet(const PrinterModel& printer) {
  TMeasurementSet set;
  set.FileIdentifier = "CTI3";
  set.Descriptor = "Synthetic";
  set.Patches = SyntheticChart(printer);
  return set;
}

}  // namespace zezivo::testing_pm
