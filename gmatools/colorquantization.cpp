#include "gmatools/colorquantization.h"

#include <algorithm>
#include <bit>

#include "platform/core/errors.h"

namespace zezivo {

TColorQuantizer::TColorQuantizer(int maxColours, int colourBits)
    : maxColours_(maxColours), colourBits_(colourBits) {
  if (colourBits < 1 || colourBits > 8)
    throw ZInputError("colour bits must be 1..8, not " + std::to_string(colourBits));
  if (maxColours < 1) throw ZInputError("a palette needs at least one colour");
}

TColorQuantizer::~TColorQuantizer() = default;

bool TColorQuantizer::ProcessImage(const TBitmap& picture) {
  if (picture.Width() > kQuantizerMaxSide || picture.Height() > kQuantizerMaxSide) return false;
  if (picture.PixelFormat() != pf24bit) return true;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3) AddPixel(p[2], p[1], p[0]);
  }
  return true;
}

void TColorQuantizer::AddPixel(uint8_t r, uint8_t g, uint8_t b) {
  // The node of level L depends on the first L bits of the three channels only, so the walk
  // can start at the deepest node of the last walk whose bits this colour shares. The nodes
  // are made in the same order as by a walk from the root.
  int level = 0;
  TOctreeNode* n = nullptr;
  if (pathEnd_ >= 0) {
    const int same =
        std::countl_zero(static_cast<uint8_t>((r ^ lastR_) | (g ^ lastG_) | (b ^ lastB_)));
    level = std::min(same, pathEnd_);
    n = path_[static_cast<std::size_t>(level)];
  } else {
    n = root_ ? root_.get() : MakeNode(root_, 0);
  }
  for (;;) {
    path_[static_cast<std::size_t>(level)] = n;
    if (n->IsLeaf) {
      ++n->PixelCount;
      n->RedSum += r;
      n->GreenSum += g;
      n->BlueSum += b;
      break;
    }
    const int m = 0x80 >> level;
    const int s = 7 - level;
    const int index = (((r & m) >> s) << 2) | (((g & m) >> s) << 1) | ((b & m) >> s);
    std::unique_ptr<TOctreeNode>& child = n->Child[static_cast<std::size_t>(index)];
    ++level;
    n = child ? child.get() : MakeNode(child, level);
  }
  pathEnd_ = level;
  lastR_ = r;
  lastG_ = g;
  lastB_ = b;
  while (leafCount_ > maxColours_) {
    if (!ReduceTree()) break;
    pathEnd_ = -1;
  }
}

TOctreeNode* TColorQuantizer::MakeNode(std::unique_ptr<TOctreeNode>& slot, int level) {
  slot = std::make_unique<TOctreeNode>();
  TOctreeNode& made = *slot;
  if (level == colourBits_) {
    made.IsLeaf = true;
    ++leafCount_;
  } else {
    made.Next = reducible_[static_cast<std::size_t>(level)];
    reducible_[static_cast<std::size_t>(level)] = &made;
  }
  return &made;
}

bool TColorQuantizer::ReduceTree() {
  int level = colourBits_ - 1;
  while (level > 0 && reducible_[level] == nullptr) --level;
  TOctreeNode* node = reducible_[level];
  if (node == nullptr) return false;  // only a root leaf is left: nothing more can fold
  reducible_[level] = node->Next;
  node->Next = nullptr;
  int children = 0;
  for (auto& child : node->Child) {
    if (!child) continue;
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->IsLeaf = true;
  leafCount_ -= children - 1;
  return true;
}

namespace {

void Collect(const TOctreeNode* node, std::vector<TColor>& table) {
  if (node == nullptr) return;
  if (node->IsLeaf) {
    // A leaf always holds at least one pixel; the guard keeps a hand-built tree harmless.
    const int64_t n = node->PixelCount > 0 ? node->PixelCount : 1;
    table.push_back(ColorFromRGB(static_cast<uint8_t>(node->RedSum / n),
                                 static_cast<uint8_t>(node->GreenSum / n),
                                 static_cast<uint8_t>(node->BlueSum / n)));
    return;
  }
  for (const auto& child : node->Child) Collect(child.get(), table);
}

}  // namespace

std::vector<TColor> TColorQuantizer::GetColorTable() const {
  std::vector<TColor> table;
  table.reserve(static_cast<std::size_t>(leafCount_));
  Collect(root_.get(), table);
  return table;
}

}  // namespace zezivo
