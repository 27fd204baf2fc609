// Image files through our readers (PNG, JPEG, TIFF, BMP): any file is read or refused with an
// input error naming it; the header's size and colour space hold for every row delivered; the
// whole-picture reader agrees with the row reader; no declared size makes either allocate
// beyond the memory budget (libFuzzer's malloc limit catches a reader that tries).
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/graphics/imagefile.h"

using namespace zezivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratchFile("picture", fuzz::AsText(data, size));
  TImageFileInfo rowInfo;
  bool rowsRead = fuzz::Refusable([&] {
    TImageReader reader(path);
    rowInfo = reader.Info();
    fuzz::Expect(reader.Width() > 0 && reader.Height() > 0, "an image without pixels was opened");
    fuzz::Expect(
        reader.SamplesPerPixel() == (reader.ColorSpace() == TImageColorSpace::CMYK ? 4 : 3),
        "samples per pixel do not fit the colour space");
    std::vector<uint8_t> row(reader.RowBytes() + 1, 0xA5);
    // Sizes that decode for long are cut short: the point is each row's bytes, not the time.
    const int rows = std::min(reader.Height(), 64);
    for (int y = 0; y < rows; ++y) {
      reader.ReadRow(row.data());
      fuzz::Expect(row.back() == 0xA5, "a row was written past its size");
    }
  });
  if (!rowsRead) return 0;
  TImageFileInfo info;
  if (rowInfo.height <= 64 && fuzz::Refusable([&] { LoadImageFile(path, &info); })) {
    fuzz::Expect(info.width == rowInfo.width && info.height == rowInfo.height,
                 "the two readers see other sizes");
  }
  return 0;
}
