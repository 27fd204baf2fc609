// The colour table's nodes at the gamut surface, fitted so that its interpolation prints the
// surface's own colours.
//
// The driver interpolates the inks of the eight nodes around a colour. A colour on the gamut
// surface lies between nodes inside, each with the inks of its own colour, and nodes beyond,
// each with the inks of the printable colour nearest to it. Near the corners and edges of the
// gamut, where the printer's solids and overprints lie, the inks change abruptly (an ink
// reaches full, the black of the rich-black nodes inside falls to none), and the interpolation
// gives a colour a little inside: the most saturated colours lose one or two per cent of their
// chroma, just where a vivid mapping aims, and an accurate one misses the printer's own
// saturated colours by up to a few ΔE2000.
//
// The fit takes the colours of the faces of the ink range, which hold the surface, and adjusts
// the nodes of every table cell that holds such a colour and reaches beyond the gamut, by
// Gauss–Newton passes on the squared colour error of the interpolated inks (in the table's
// J, a, b) at those colours. Each node inside the gamut is also held to its own colour, every
// node is drawn slightly toward its inks before the fit, an ink that would pass none or full is
// held there, and no ink step between neighbouring nodes inside the gamut grows beyond a tenth
// of an ink or the table's largest step (the profile maker's smoothness figures). The nodes
// move in two interleaved sets (p + q + r even, then odd), each reading only what the other
// left, so the result is the same for any number of threads.
#pragma once

#include "tools/profilemaker/table_builder.h"

namespace zezivo {

struct TSurfaceFitOptions {
  int Passes = 12;
  int SurfaceSteps = 48;  // values per free ink of the face colours
  // A colour on an edge of the ink range (three inks at none or full) counts 1 + EdgeWeight
  // times, on a corner (four) 1 + 2 EdgeWeight times.
  double EdgeWeight = 10.0;
  // Weight of an inside node's own colour against all the surface colours around it.
  double OwnColourWeight = 1.0;
  // Weight of the inks before the fit (keeps the black and the colour inks from trading
  // freely where the colour does not say how), per unit ink against one unit of J, a, b.
  double InkWeight = 4.0;
  double Damping = 0.7;
  // Steps between neighbouring nodes above StepLimit (amounts 0..255) cost StepWeight per
  // unit ink squared, against the colour's error (keeps the steps the limits allow few).
  double StepLimit = 12.0;
  double StepWeight = 30.0;
  int Threads = 0;
};

struct TSurfaceFitReport {
  int SurfaceColours = 0;  // face colours in cells that reach beyond the gamut
  int Nodes = 0;           // nodes adjusted
  // Colour error of the interpolated inks at those colours (J, a, b units), before and after.
  double MeanErrorBefore = 0.0, MeanErrorAfter = 0.0;
  double MaxErrorBefore = 0.0, MaxErrorAfter = 0.0;
};

TSurfaceFitReport FitTableAtSurface(const PrinterAppearance& printer, TInkTable& table,
                                    const TSurfaceFitOptions& options = {});

}  // namespace zezivo
