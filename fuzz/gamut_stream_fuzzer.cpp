// The gamut stream (ReadGamutStream, the binary form of a profile's gamut boundary): a stream is
// either refused with "GAMUT NVAL WRONG SIZE" and leaves the grid as it was, or read; a grid read
// from any stream can be measured along rays, mapped through and drawn as the gamut plot without
// undefined behaviour.
//
// A short input is also tried padded with a sphere of the stream's own making, so that the
// fuzzer reaches the values without writing all 5 312 bytes.
#include <cmath>
#include <cstring>
#include <vector>

#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/usegment.h"
#include "fuzz/fuzz_support.h"
#include "gmatools/image_preview.h"

using namespace zezivo;

namespace {

struct TState {
  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  std::vector<uint8_t> sphere;  // the stream of a radius-40 sphere
  TState() {
    boundary.BuildRgbGamut(conversions);
    boundary.ResetGamut(boundary.PrinterGamut, 40.0);
    TGamutHeader header;
    header.Grid = &boundary.PrinterGamut;
    WriteGamutStream(header, sphere);
    transform.CurrentGma = DefaultGmaRecord();
    transform.ActivateGma();
  }
};

void UseGrid(TState& st) {
  GamutBoundary& gb = st.boundary;
  for (double hue : {0.0, 1.0, 3.14159, -2.0, 6.3}) {
    gb.MaxChromaAtHue(hue);
    BoundaryDistanceOnRay(gb.PrinterGamut, hue, 0.3, 30.0, 50.0, gb.PrinterBlackJ);
    BoundaryDistanceOnRay(gb.PrinterGamut, MakeHuePlane(hue), 80.0, 20.0, 40.0, gb.PrinterBlackJ);
  }
  // The whole mapping into the grid read, as a job's table build does it (the mapped source
  // gamut, prepared once, does not depend on the printer's grid).
  for (const TVector3& c : {TVector3{50, 0, 0}, TVector3{90, 80, -60}, TVector3{5, -120, 100},
                            TVector3{100, 0, 0}, TVector3{0, 0, 0}}) {
    double J = c[0], a = c[1], b = c[2];
    st.transform.MapColour(J, a, b);
  }
  RenderGamutPlot(gb, st.conversions, 19, 15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TState st;
  std::vector<uint8_t> stream(data, data + size);
  if (stream.size() < st.sphere.size()) {
    std::vector<uint8_t> padded = st.sphere;
    if (!stream.empty()) std::memcpy(padded.data(), stream.data(), stream.size());
    for (std::vector<uint8_t>* s : {&stream, &padded}) {
      const TGamutGrid before = st.boundary.PrinterGamut;
      TGamutHeader header;
      header.Grid = &st.boundary.PrinterGamut;
      const bool read = fuzz::Refusable([&] { ReadGamutStream(header, *s); });
      if (!read) {
        fuzz::Expect(std::memcmp(&before, &st.boundary.PrinterGamut, sizeof before) == 0,
                     "a refused stream changed the grid");
        continue;
      }
      st.boundary.PrinterBlackJ = header.BlackJ;
      UseGrid(st);
    }
    return 0;
  }
  TGamutHeader header;
  header.Grid = &st.boundary.PrinterGamut;
  if (fuzz::Refusable([&] { ReadGamutStream(header, stream); })) {
    st.boundary.PrinterBlackJ = header.BlackJ;
    UseGrid(st);
  }
  return 0;
}
