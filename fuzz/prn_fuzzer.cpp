// Printer files as `zezivo inspect` reads them (the RI2-130 command stream): any bytes are
// parsed, every plane keeps the bytes its dots need or is reported, the report and the rendered
// picture come out of any file without reading outside a plane, and the reader's figures agree
// with its planes.
#include <bit>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/tools/printer_file_command.h"
#include "engine/prn_reader.h"

using namespace zezivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const bool silenced = (fuzz::SilenceStdout(), true);
  (void)silenced;
  const std::vector<uint8_t> bytes(data, data + size);
  const TPrnFile f = ReadPrnStream(bytes);
  std::map<int, uint64_t> dots;
  for (const TPrnPlane& p : f.planes) {
    fuzz::Expect(p.dots >= 0 && p.dots <= f.maxDots, "a plane wider than the widest");
    uint64_t& count = dots[p.colour];
    for (uint8_t b : p.bits) count += static_cast<uint64_t>(std::popcount(b));
  }
  fuzz::Expect(dots == f.dotsPerColour, "dot counts differ from the planes");

  // The whole command, with the rendered picture.
  const std::string prn = fuzz::WriteScratchFile("job.prn", fuzz::AsText(data, size));
  const std::string png = fuzz::ScratchDir() + "job.png";
  std::vector<std::string> args = {prn, "--png", png};
  if (size % 2) args.push_back("--json");
  try {
    host::InspectCommand(args);
  } catch (const ZAssertError&) {
    fuzz::Fail("internal check failed on a printer file");
  } catch (const ZError&) {
  } catch (const std::runtime_error&) {
  }
  return 0;
}
