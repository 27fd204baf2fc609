#include "host/query_command.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/plugin_api.h"

namespace zezivo::host {

int QueryCommand(const TModule& module) {
  // The host's record is larger than what the module fills; the rest stays zero.
  std::vector<uint8_t> record(1024, 0);
  module.Get<TQueryPrinterFn>("Query_Printer")(record.data());
  TPrinterQuery q;
  std::memcpy(&q, record.data(), sizeof q);
  std::printf("Record version:  %d\n", q.RecordVersion);
  std::printf("Printer:         %s\n", q.PrinterName.str().c_str());
  std::printf("Driver:          %s\n", q.DriverName.str().c_str());
  std::printf("Device:          %s\n", q.Device.str().c_str());
  std::printf("Device model:    %s\n", q.DeviceModel.str().c_str());
  std::printf("Host values:     %d %d\n", q.HostValues[0], q.HostValues[1]);
  std::printf("Media:           %.1f x %.1f mm\n", q.MediaWidth, q.MediaLength);
  std::printf("Resolution:      %d x %d dpi\n", q.XResolution, q.YResolution);
  std::printf("Driver data:     %d bytes\n", q.DriverDataSize);
  return 0;
}

}  // namespace zezivo::host
