// The profile colour table: for every node of the 65 × 65 × 65 grid over (a, b, J) of the
// printer-side appearance space, the inks that print that colour.
//
// Inside the gamut a node gets the inks that reproduce it with a rich black (the driver's UCR
// settings move black back onto the colour inks later). The search runs in stages: for 33 black
// levels the model's colours of a 33-step CMY grid are cut into tetrahedra and every node inside
// one gets its CMY by barycentric interpolation (the highest black level that holds the node
// wins); the black is then refined between that level and the next by bisection, each step a
// Newton solve of the exact model. The most black alone changes abruptly from node to node
// (which ink it leaves out switches, and in the shadows a little less black takes a lot more
// colour ink), so the black is then set to a share of the room between the least and the most
// black a node allows, smoothed over its neighbours, and the inks are smoothed against their
// neighbours': a colour may give way by a trace (in ΔE2000), more where it hardly responds to
// the inks, steps above a few ink percent are borne down on, and the black is pushed back up
// along each colour's own ink direction, never above the most the colour allows. Nodes outside
// the gamut take the inks of the nearest colour inside it, found by a bounded
// Levenberg–Marquardt search that starts from the inks of the nearest in-gamut node. Every stage
// reads only the previous stage's results, so the build uses threads and stays byte-identical for
// any number.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "color/ciecam97.h"
#include "tools/profilemaker/delta_e.h"
#include "tools/profilemaker/printer_model.h"

namespace zezivo {

inline constexpr int kTableAxis = 65;
inline constexpr int kTableNodeCount = kTableAxis * kTableAxis * kTableAxis;  // 274 625

// The model seen in the appearance space of the driver's printer side: XYZ divided by the
// paper's Y (so the paper is white, Y = 1), then the forward appearance model under the viewing
// conditions of the printer side.
class PrinterAppearance {
 public:
  PrinterAppearance(const PrinterModel& model, const TCamViewing& printerSide);
  TVector3 Jab(const TCmyk& cmyk) const;
  // Jab of several ink sets at once (bit for bit Jab of each): their appearance-model steps
  // overlap.
  void JabRun(std::span<const TCmyk> cmyk, std::span<TVector3> jab) const;
  // The model XYZ (as PrinterModel::Xyz) of a J, a, b.
  TVector3 XyzOfJab(const TVector3& jab) const;
  const PrinterModel& Model() const { return model_; }
  const TCamViewing& Viewing() const { return viewing_; }

 private:
  const PrinterModel& model_;
  TCamViewing viewing_;
  double paperY_;
};

// J, a, b of node (p, q, r): a = 180 (p − 32)/32, b = 180 (q − 32)/32, J = 50 + 50 (r − 32)/32.
TVector3 TableNodeJab(int p, int q, int r);
inline int TableNodeIndex(int p, int q, int r) {
  return (p * kTableAxis + q) * kTableAxis + r;
}

struct TInkTable {
  std::vector<TCmyk> Inks;       // per node, file order (a outermost, then b, then J)
  std::vector<uint8_t> InGamut;  // 1 where the node's own colour is printable
  int InGamutCount = 0;
  double MaxInk = 4.0;  // the total ink the inversion allowed (sum of fractions)

  // Six amounts 0..255 of a node: black, cyan, magenta, yellow, 0, 0 (rounded, halves to even).
  std::array<uint8_t, 6> NodeAmounts(int index) const;
  // The driver's lookup: table coordinates of (J, a, b), trilinear interpolation of the eight
  // surrounding nodes' amounts, rounded (halves to even) and clamped; returns the CMYK as
  // fractions of the rounded amounts.
  TCmyk Lookup(const TVector3& jab) const;
};

struct TTableOptions {
  double MaxInk = 4.0;  // total ink limit of the search (sum of the four fractions)
  int Threads = 0;      // 0 = as many as the machine has
  // Black of an in-gamut node: the least black it allows plus this share of the room up to the
  // most (1 = the most black), averaged over the neighbours this many times (kept in the room).
  double BlackShare = 0.85;
  int BlackSmoothing = 20;
  // Smoothing passes of the in-gamut inks (0 = none). Each node weighs its colour error
  // (ΔE2000²) against RelaxWeight · Σ |x − neighbour|² over its in-gamut neighbours (inks as
  // fractions) and StepWeight · Σ (|step| − StepLimit)² for the ink steps above StepLimit
  // (amounts 0..255). A node's colour drifts at most RelaxTolerance (ΔE2000) where one node step
  // takes at most StepLimit of ink, in proportion more where it takes more (the deep shadows,
  // inks near saturation), at most MaxTolerance. BlackReward pushes the black up along the
  // colour's own ink direction (the colour inks trading against the black), never above the
  // most black the colour allows.
  int RelaxPasses = 40;
  double RelaxWeight = 30.0;
  double StepLimit = 12.0;
  double StepWeight = 1000.0;
  double RelaxTolerance = 1.0;
  double MaxTolerance = 3.0;
  double BlackReward = 2.0;
};

// Builds the table; also fills `gamutSamples` (when given) with the J, a, b of every model
// colour the search evaluated within the ink limit, for the gamut boundary.
TInkTable BuildProfileTable(const PrinterAppearance& printer, const TTableOptions& options,
                            std::vector<TVector3>* gamutSamples = nullptr);

// How smoothly the inks change between in-gamut nodes. Along each axis, for every three
// in-gamut nodes in a row: the step is the largest change of one ink amount between the first
// two (the ink gradient, steep where the printer's colour saturates and in the deep shadows),
// the bend the largest second difference of one ink over the three (jumps and kinks).
struct TSmoothness {
  long Triples = 0;
  TErrorStats Step;  // in amounts 0..255
  TErrorStats Bend;
  long StepsAbove10Percent = 0;  // steps of more than 26 amounts
  long BendsAbove5Percent = 0;   // bends of more than 13 amounts
};
TSmoothness MeasureSmoothness(const TInkTable& table);

// The nearest inks (Euclidean, as fractions) within 0..1 each and the ink limit.
void ProjectOntoInkRange(TCmyk& x, double maxInk);
// Solves a x = b for a 4 × 4 system in place (b becomes x) by Gaussian elimination with
// partial pivoting; false when the matrix is singular.
bool Solve4(double a[4][4], double b[4]);

// Runs fn(i) for i = 0..count−1 on `threads` threads (0 = the machine's count); items are
// handed out in increasing order, each to one thread.
void ParallelFor(int count, int threads, const std::function<void(int)>& fn);

}  // namespace zezivo
