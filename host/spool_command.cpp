#include "host/spool_command.h"

#include <cstdio>
#include <stdexcept>

#include "host/plugin_api.h"
#include "host/queues.h"

namespace zezivo::host {

int SpoolCommand(const TModule& module, const std::vector<std::string>& args) {
  std::string file;
  int32_t index = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--queue") {
      if (i + 1 >= args.size()) throw std::invalid_argument("--queue needs a number or a name");
      index = QueueIndex(args[++i]);
    } else if (file.empty() && !args[i].starts_with("--")) {
      file = args[i];
    } else {
      throw std::invalid_argument("unexpected argument: " + args[i]);
    }
  }
  if (file.empty()) throw std::invalid_argument("spool needs a printer file");
  const TPluginApi api(module);
  api.Initialize_Plugin();
  api.SetItem(kItemPrinterIndex, std::to_string(index));
  const TPascal name(file);
  const int32_t result = api.Plugin_SpoolPrintJob(name.data());
  std::fprintf(stderr, "\n");
  return result == 1 ? 0 : 1;
}

}  // namespace zezivo::host
