// Base64 (the gamut stream's text form in a profile, and mail attachments): the strict decoder
// either refuses a text or decodes it to bytes that encode back to a text that decodes to the
// same bytes; the line form decodes like the joined lines; encoding any bytes in lines of any
// allowed length decodes back to them.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/base64/base64.h"

using namespace zezivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(fuzz::AsText(data, size));
  std::vector<uint8_t> bytes;
  const bool decoded = fuzz::Refusable([&] { bytes = DecodeBase64(text); });
  if (decoded) {
    fuzz::Expect(
        bytes.size() == text.size() / 4 * 3 - (text.size() - text.find_last_not_of('=') - 1),
        "a decoded text has the wrong length");
    const std::string again = EncodeBase64(bytes);
    fuzz::Expect(DecodeBase64(again) == bytes, "encoded bytes do not decode back");
  }

  // The same text cut into lines at every line break.
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<uint8_t> fromLines;
  const bool linesDecoded = fuzz::Refusable([&] { fromLines = DecodeBase64Lines(lines); });
  std::string joined;
  for (const std::string& l : lines) joined += l;
  std::vector<uint8_t> fromJoined;
  const bool joinedDecoded = fuzz::Refusable([&] { fromJoined = DecodeBase64(joined); });
  fuzz::Expect(linesDecoded == joinedDecoded, "lines and their join decode differently");
  if (linesDecoded) fuzz::Expect(fromLines == fromJoined, "lines decode to other bytes");

  // Any bytes, in lines of 3 x (1 + first byte % 32) input bytes.
  const std::size_t perLine = 3 * (1 + (size > 0 ? data[0] % 32 : 0));
  const std::vector<std::string> encoded = EncodeBase64Lines(data, size, perLine);
  fuzz::Expect(DecodeBase64Lines(encoded) == std::vector<uint8_t>(data, data + size),
               "encoded lines do not decode back");
  return 0;
}
