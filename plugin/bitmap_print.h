// Printing whole bitmaps: the module drives its own job entry points in the host's order.
#pragma once

#include <cstdint>
#include <string_view>

namespace zezivo {

inline constexpr char kConfirmContinueText[] =
    "There was a problem with the current print job.\rDo you wish to continue?";

// The job steps a bitmap print goes through, in the host's order. The module is one (its
// own steps do the work); a caller may wrap it (to watch the order, or to make a step fail
// the way a printer can). Arguments and results are those of the exports.
class TJobSteps {
 public:
  virtual ~TJobSteps() = default;
  virtual uint8_t PreparePrintJob(int32_t imageWidth, int32_t imageHeight, int32_t rowWidth,
                                  std::string_view name, int32_t colourMode,
                                  int32_t progressRows) = 0;
  virtual int32_t OpenPrinter() = 0;
  virtual uint8_t StartDoc(std::string_view name) = 0;
  virtual int32_t StartPage(int32_t page) = 0;
  virtual uint8_t PrintRow(const uint8_t* r1, const uint8_t* r2, const uint8_t* r3, int32_t index,
                           int32_t length, const uint8_t* r4) = 0;
  // A pair of rows of three ink amounts per pixel, `length` pixels.
  virtual uint8_t PrintInkRow(const uint8_t* first, const uint8_t* second, int32_t length,
                              int32_t index) = 0;
  virtual int32_t EndPage() = 0;
  virtual int32_t EndDoc() = 0;
  // 0 when the output was completed, 1 when it was not.
  virtual int32_t ClosePrinter() = 0;
  virtual void FinalizePrintJob() = 0;
  virtual int32_t Status() = 0;
};

// Source pixel of output pixel x' when a row of `source` pixels prints `output` pixels wide:
// (source − 1) × x' div (output − 1), pixel 0 when the output is one pixel wide. Rows are
// chosen by the same rule.
int32_t NearestSourcePixel(int32_t x, int32_t source, int32_t output);

}  // namespace zezivo
