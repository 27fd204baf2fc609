// CGATS measurement files (the profile maker's input): any text parses or is refused with an
// input error naming the line; every patch of a parsed set has device values 0..1 and a finite
// colour; a small set goes on through the printer model's fit and the check that refuses data
// that cannot make a profile, as make-profile runs them.
#include <cmath>
#include <string>

#include "fuzz/fuzz_support.h"
#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/printer_model.h"
#include "tools/profilemaker/profile_maker.h"

using namespace zezivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMeasurementSet set;
  if (!fuzz::Refusable([&] { set = ParseCgats(fuzz::AsText(data, size), "fuzz.ti3"); })) return 0;
  for (const TPatch& p : set.Patches) {
    for (double c : p.Cmyk) fuzz::Expect(c >= 0.0 && c <= 1.0, "a device value outside 0..100 %");
    for (double v : p.Xyz) fuzz::Expect(std::isfinite(v), "a colour that is not a number");
  }
  if (!fuzz::Refusable([&] { CheckMeasurementSet(set); })) return 0;
  if (set.Patches.size() <= 48) {
    fuzz::Refusable([&] {
      const PrinterModel model = PrinterModel::Fit(set.Patches);
      for (const TVector3& v :
           {model.Xyz({0, 0, 0, 0}), model.Xyz({1, 1, 1, 1}), model.Xyz({0.5, 0.2, 0.9, 0.1})})
        (void)v;
      FitErrors(model, set.Patches);
    });
  }
  return 0;
}
