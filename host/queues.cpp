#include "host/queues.h"

#include <stdexcept>
#include <vector>

#include "platform/spooler/spooler.h"

namespace zezivo::host {

int32_t QueueIndex(const std::string& queue) {
  if (!queue.empty() && queue.find_first_not_of("-0123456789") == std::string::npos) {
    try {
      std::size_t used = 0;
      const int v = std::stoi(queue, &used);
      if (used == queue.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("bad queue number: " + queue);
  }
  TSpoolerError error;
  const std::vector<TSpoolerPrinterInfo> printers = SpoolerPrinters(error);
  for (std::size_t i = 0; i < printers.size(); ++i)
    if (printers[i].DeviceName == queue) return static_cast<int32_t>(i);
  throw std::invalid_argument("no print queue named '" + queue + "'" +
                              (error.Text.empty() ? std::string() : " (" + error.Text + ")"));
}

}  // namespace zezivo::host
