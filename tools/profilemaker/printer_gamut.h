// The printer's gamut boundary (GBD) as the profile maker writes it, and its check against the
// printer model.
//
// The boundary keeps, in each of the 21 × 21 directions about the centre, the printable colour
// farthest from it. The farthest colours lie on the surface of the printable range, which is
// the picture of the faces of the ink range: two inks free while the others are at none or at
// full (and, under an ink limit, the faces of the limit). The table search's grid reaches those
// faces only at its own steps, so the maker adds the faces sampled finely, besides finer grids
// near the paper and the black, where the boundary's top and bottom bands hold very little
// chroma. The check compares every stored segment with the farthest colour of a finer sampling
// of the same faces in the segment's own direction: how far inside the surface it lies.
#pragma once

#include <array>
#include <vector>

#include "color/usegment.h"
#include "tools/profilemaker/table_builder.h"

namespace zezivo {

// Inks on the faces of the ink range, `steps` + 1 values per free ink, within the ink limit (sum
// of the four fractions); the same arguments give the same inks in the same order.
std::vector<TCmyk> GamutSurfaceInks(double maxInk, int steps);

// J, a, b of model colours on the faces of the ink range (the colours of GamutSurfaceInks), `steps`
// + 1 values per free ink, within the ink limit (sum of the four fractions). Same arguments, same
// colours in the same order.
std::vector<TVector3> GamutSurfaceSamples(const PrinterAppearance& printer, double maxInk,
                                          int steps, int threads = 0);

// Steps per free ink of the surface samples the maker adds to the boundary.
inline constexpr int kGamutSurfaceSteps = 48;

// The boundary of the printable colours: `searchSamples` (the colours the table search
// evaluated), the surface samples, fine grids near the paper and the black, then the gaps of
// every column and ring filled. `blackJ` is the black point's lightness.
TGamutGrid BuildPrinterGamut(const PrinterAppearance& printer,
                             const std::vector<TVector3>& searchSamples, double maxInk,
                             double blackJ, int threads = 0);

// How the stored boundary lies against the model's surface. For every segment the ray from the
// centre through its point is followed to where it leaves the model's printable range (Newton
// on every face of the ink range, started from the nearest of a raster of `steps` + 1 values
// per ink); the distance from the point to there, positive where the point lies inside.
struct TGamutCheck {
  int Segments = 0;         // segments whose ray meets the surface
  int Inside = 0;           // of them, more than 0.5 inside
  double MeanInside = 0.0;  // mean of the inside distances (outside counts as 0)
  double MaxInside = 0.0;   // largest inside distance
  double MaxOutside = 0.0;  // largest distance of a point beyond the surface
  int MaxSector = 0, MaxBand = 0;
  int OutsideSector = 0, OutsideBand = 0;
  std::array<double, kGamutSteps> MaxInsideByBand{};  // largest inside distance per band
};
TGamutCheck CheckPrinterGamut(const TGamutGrid& grid, const PrinterAppearance& printer,
                              double maxInk, int steps = 64, int threads = 0);

}  // namespace zezivo
