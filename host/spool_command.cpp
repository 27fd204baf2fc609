#include "host/spool_command.h"

#include <cstdio>

#include "host/cli.h"
#include "host/plugin_api.h"
#include "host/queues.h"

namespace zezivo::host {

int SpoolCommand(const TModule& module, const std::vector<std::string>& argv) {
  std::string file, queueName = "-1";
  bool raw = false;
  TArgs args("spool", argv);
  while (!args.Done()) {
    const std::string a = args.Next();
    if (a == "--queue") {
      queueName = args.Value(a);
    } else if (a == "--raw") {
      raw = true;
    } else if (!a.empty() && a[0] == '-') {
      args.Unknown(a);
    } else if (file.empty()) {
      file = a;
    } else {
      throw UsageError("spool takes one printer file, not '" + file + "' and '" + a + "'");
    }
  }
  if (file.empty()) throw UsageError("spool needs a printer file");
  // Only a job of this printer goes to it unless the user says otherwise: a picture sent raw
  // would come out as pages of garbage.
  file = CheckInputFile("printer file", file, raw ? TFileKind::Any : TFileKind::PrinterFile);
  const TQueue queue = ResolveQueue(queueName);
  const TPluginApi api(module);
  api.Initialize_Plugin();
  api.SetItem(kItemPrinterIndex, std::to_string(queue.Index));
  const TPascal name(file);
  const std::time_t started = std::time(nullptr);
  const int32_t result = api.Plugin_SpoolPrintJob(name.data());
  std::fprintf(stderr, "\n");
  if (result != 1) throw PrintError("sending " + file + " to queue " + queue.Name + " failed");
  if (const int id = FindJobId(queue.Name, "Quillmont", started - 1); id > 0)
    std::printf("request id is %s-%d\n", queue.Name.c_str(), id);
  return kExitOk;
}

}  // namespace zezivo::host
