// ColorQuantization — the octree colour quantizer of the image preview.
//
// The preview shows a job's picture through the current gamut mapping many times a second
// while a slider moves, so the picture is reduced once to a small palette: every pixel's
// colour walks down an octree (one level per bit of each channel) and, whenever the tree has
// more leaves than the palette may hold, the deepest inner node that was created last folds
// its children into itself. The palette is the mean colour of every leaf.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/types.h"

namespace zezivo {

// Largest width or height the quantizer reads.
inline constexpr int kQuantizerMaxSide = 1048575;

class TOctreeNode {
 public:
  bool IsLeaf = false;
  int64_t PixelCount = 0;
  int64_t RedSum = 0;
  int64_t GreenSum = 0;
  int64_t BlueSum = 0;
  // The next node of the same level that can still be folded (newest first).
  TOctreeNode* Next = nullptr;
  std::array<std::unique_ptr<TOctreeNode>, 8> Child;
};

class TColorQuantizer {
 public:
  // `maxColours` leaves at most; `colourBits` levels below the root (1..8; the preview
  // uses 6). Out-of-range values throw ZInputError.
  TColorQuantizer(int maxColours, int colourBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of the picture, row by row. A 24-bit picture gives its colours; a
  // 32-bit picture gives none (its fourth byte has no defined meaning). False, and nothing
  // added, when a side exceeds kQuantizerMaxSide.
  bool ProcessImage(const TBitmap& picture);
  // One colour, then the folding that keeps the leaf count within the maximum.
  void AddPixel(uint8_t r, uint8_t g, uint8_t b);

  int LeafCount() const { return leafCount_; }
  int MaxColours() const { return maxColours_; }
  int ColourBits() const { return colourBits_; }
  const TOctreeNode* Root() const { return root_.get(); }
  // Head of the list of nodes of `level` (0..7) that can still be folded.
  const TOctreeNode* Reducible(int level) const { return reducible_[level]; }

  // The palette: a depth-first walk over children 0..7; each leaf gives its channel sums
  // divided by its pixel count.
  std::vector<TColor> GetColorTable() const;

 private:
  // Makes the missing node of `level` in `slot`: a leaf at the colour bits, otherwise the
  // newest of its level's reducible list.
  TOctreeNode* MakeNode(std::unique_ptr<TOctreeNode>& slot, int level);
  // Folds the newest inner node of the deepest level that has one; false when none is left.
  bool ReduceTree();

  int maxColours_;
  int colourBits_;
  std::unique_ptr<TOctreeNode> root_;
  int leafCount_ = 0;
  std::array<TOctreeNode*, 8> reducible_{};

  // The nodes of the last walk by level, from the root (path_[0]) down to its leaf at
  // pathEnd_, and the colour it took: the next walk starts below the levels whose bits that
  // colour shares. A fold frees nodes and ends the path (pathEnd_ = −1).
  std::array<TOctreeNode*, 9> path_{};
  int pathEnd_ = -1;
  uint8_t lastR_ = 0, lastG_ = 0, lastB_ = 0;
};

}  // namespace zezivo
