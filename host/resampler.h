// Streams a picture to another size with a separable cubic (Catmull-Rom) filter, widened for
// reduction, holding only the source rows the filter needs: memory stays flat in the height
// of the picture. A picture kept at its size passes through unfiltered.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace zezivo::host {

class TResampler {
 public:
  // `readRow(buffer)` fills the next source row, `channels` interleaved bytes per pixel.
  // The weights of every output sample sum to one, so offset encodings (CIELAB a* + 128)
  // filter correctly.
  TResampler(int srcWidth, int srcHeight, int channels, int dstWidth, int dstHeight,
             std::function<void(uint8_t*)> readRow);

  int Width() const { return dstWidth_; }
  int Height() const { return dstHeight_; }
  // The next output row, channels interleaved.
  void NextRow(uint8_t* out);
  // The next output row, one plane per channel (planes[c] holds Width() bytes): the rows
  // the module takes, without a pass that splits the channels.
  void NextPlanes(uint8_t* const* planes);

 private:
  // The source samples and weights of one output sample, taps of weight 0 left out (they add
  // nothing to the sum, so the result is the same to the bit).
  struct Taps {
    int first = 0;  // source index of weights[0]
    std::vector<float> weights;
  };
  // The horizontal taps laid out flat for the row loop: every output sample gets `count`
  // weights, its own followed by zeros (a zero weight adds +0 after the last real tap, which
  // leaves the sum as it is).
  struct FlatTaps {
    int count = 0;
    std::vector<int> first;
    std::vector<float> weights;  // count per output sample
  };
  static std::vector<Taps> Plan(int src, int dst);
  static bool IsIdentity(const std::vector<Taps>& taps);
  void PullSourceRow();
  void FilterPlanes(uint8_t* const* planes);  // the next output row, one plane per channel

  int srcWidth_, srcHeight_, channels_, dstWidth_, dstHeight_;
  std::function<void(uint8_t*)> readRow_;
  // At the picture's own size no filter is planned: every sample is its own source sample.
  bool same_ = false;
  std::vector<Taps> xTaps_, yTaps_;
  FlatTaps xFlat_;
  // Per output row, the first source row it or any later output row still reads: dropping
  // the zero taps makes a row's first tap move past the next row's (where an enlarged row
  // falls exactly on a source row), so rows are freed only below this.
  std::vector<int> keepFrom_;
  bool xIdentity_ = false, yIdentity_ = false;
  std::vector<uint8_t> raw_;
  // One source row, one channel after the other, each followed by room for the zero taps.
  std::vector<float> source_;
  std::size_t sourceStride_ = 0;
  // Horizontally filtered source rows, each one channel after the other; rows no longer
  // needed are kept for reuse.
  std::deque<std::vector<float>> rows_;
  std::vector<std::vector<float>> spare_;
  std::vector<const float*> rowPointers_;  // the source rows of one output row
  int firstRow_ = 0;                       // source index of rows_.front()
  int nextSource_ = 0;
  int nextOut_ = 0;
};

}  // namespace zezivo::host
