// The forward model of a CMYK printer, fitted to the measured patches.
//
// A Yule–Nielsen modified Neugebauer model extended to second order: every ink's nominal
// amount first passes through its own dot-gain curve (effective coverage, from the single-ink
// ramps of the chart), and XYZ^(1/n) is a tensor-product quadratic Bernstein polynomial of the
// four effective coverages. Its 81 control values per channel generalise the 16 Neugebauer
// primaries (which the model reproduces exactly when the mid controls sit half-way), so mixed
// mid-tones that plain Neugebauer gets wrong are fitted too. The controls come from a least-squares
// fit over all patches, pulled gently toward the plain Neugebauer solution so that combinations
// the chart does not sample stay sensible. The Yule–Nielsen n is chosen by the fit.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "tools/profilemaker/cgats.h"
#include "tools/profilemaker/delta_e.h"

namespace zezivo {

using TCmyk = std::array<double, 4>;  // nominal amounts 0..1: cyan, magenta, yellow, black

class PrinterModel {
 public:
  static constexpr int kBasis = 81;
  static constexpr int kCoverageSteps = 1024;

  PrinterModel();

  // Fits the model to the patches. Needs a paper-white patch (all four inks 0) and at least
  // 16 patches; throws ZInputError otherwise.
  static PrinterModel Fit(const std::vector<TPatch>& patches);

  // XYZ relative to the perfect diffuser (as the patches), D50.
  TVector3 Xyz(const TCmyk& cmyk) const;
  // Xyz of several ink sets (bit for bit Xyz of each), their sums and powers side by side.
  void XyzRun(std::span<const TCmyk> cmyk, std::span<TVector3> xyz) const;
  // Effective coverage of ink i (0..3) at a nominal amount.
  double Coverage(int ink, double amount) const;

  double YuleNielsenN() const { return n_; }
  const TVector3& PaperXyz() const { return paper_; }
  // Knots of the dot-gain curve of ink i: nominal amount → effective coverage.
  const std::vector<std::array<double, 2>>& DotGainKnots(int ink) const { return knots_[ink]; }

  // Builds a model from given parts (the synthetic printers of the tests use it): n, the
  // dot-gain knots per ink (empty = no dot gain) and the 16 Neugebauer primaries in XYZ, index
  // c + 2m + 4y + 8k for the inks present.
  static PrinterModel FromNeugebauer(double n,
                                     const std::array<std::vector<std::array<double, 2>>, 4>& knots,
                                     const std::array<TVector3, 16>& primaries);

 private:
  void SetKnots(int ink, std::vector<std::array<double, 2>> knots);
  void Basis(const TCmyk& cmyk, double* w) const;

  double n_ = 1.0;
  double invN_ = 1.0;
  TVector3 paper_{};
  std::array<std::vector<std::array<double, 2>>, 4> knots_;
  std::array<std::array<float, kCoverageSteps + 1>, 4> coverage_{};
  std::array<std::array<double, kBasis>, 3> coef_{};  // XYZ^(1/n) control values
};

// CIELAB of a patch colour relative to the paper: XYZ / Y_paper against D50 (the form in which
// the driver's CIELAB input meets the printer's colours).
TVector3 PaperRelativeLab(const TVector3& xyz, const TVector3& paper);

// The model's differences to the patches (CIEDE2000 of the paper-relative CIELAB).
std::vector<double> FitErrors(const PrinterModel& model, const std::vector<TPatch>& patches);

}  // namespace zezivo
