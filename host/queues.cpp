#include "host/queues.h"

#include <cups/cups.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/cli.h"

namespace zezivo::host {

namespace {

// Where libcups looks for the scheduler: a socket path or a host name.
std::string SchedulerName() {
  const char* server = cupsServer();
  std::string name = server != nullptr ? server : "localhost";
  // A scheduler on the network is named with its port.
  if (name.empty() || name[0] != '/') name += ":" + std::to_string(ippPort());
  return name;
}

[[noreturn]] void Unreachable(const std::string& detail) {
  throw InputError("the print scheduler (CUPS at " + SchedulerName() + ") cannot be reached: " +
                   detail + "; is cupsd running? (start it with 'service cups start')");
}

std::string StateOf(const cups_dest_t& dest) {
  const char* state = cupsGetOption("printer-state", dest.num_options, dest.options);
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest.num_options, dest.options);
  std::string text = "idle";
  if (state != nullptr && std::strcmp(state, "4") == 0) text = "printing";
  if (state != nullptr && std::strcmp(state, "5") == 0) text = "stopped";
  if (accepting != nullptr &&
      (std::strcmp(accepting, "false") == 0 || std::strcmp(accepting, "0") == 0))
    text += ", not accepting jobs";
  return text;
}

http_t* Connect() {
  return httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                      nullptr);
}

// The system's reason why nothing answers where the scheduler should be: libcups keeps only
// the last of its own calls' errors, which after a failed connection is not the connect's.
std::string WhyUnreachable() {
  const char* configured = cupsServer();
  const std::string server = configured != nullptr ? configured : "localhost";
  if (!server.empty() && server[0] == '/') {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server.c_str(), sizeof address.sun_path - 1);
    const int rc = fd < 0 ? -1 : connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int code = errno;
    if (fd >= 0) close(fd);
    return rc == 0 ? "it does not answer" : std::strerror(code);
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(ippPort());
  if (const int rc = getaddrinfo(server.c_str(), port.c_str(), &hints, &found); rc != 0)
    return gai_strerror(rc);
  std::string reason = "it does not answer";
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    const int code = errno;
    close(fd);
    if (rc != 0) {
      reason = std::strerror(code);
    } else {
      reason = "it does not answer";
      break;
    }
  }
  freeaddrinfo(found);
  return reason;
}

}  // namespace

std::vector<TQueue> ListQueues() {
  http_t* http = Connect();
  if (http == nullptr) Unreachable(WhyUnreachable());
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(http, &dests);
  const ipp_status_t status = cupsLastError();
  std::vector<TQueue> queues;
  // The same list, in the same order, as the spooler's printer index counts: instances of a
  // queue are not printers of their own.
  for (int i = 0; i < count; ++i) {
    if (dests[i].instance != nullptr) continue;
    TQueue q;
    q.Index = static_cast<int32_t>(queues.size());
    q.Name = dests[i].name;
    q.IsDefault = dests[i].is_default != 0;
    q.State = StateOf(dests[i]);
    queues.push_back(q);
  }
  cupsFreeDests(count, dests);
  httpClose(http);
  if (count == 0 && status >= IPP_STATUS_REDIRECTION_OTHER_SITE &&
      status != IPP_STATUS_ERROR_NOT_FOUND)
    Unreachable(cupsLastErrorString());
  return queues;
}

TQueue ResolveQueue(const std::string& queue) {
  if (queue.empty()) throw UsageError("--queue needs a queue number or name");
  const std::vector<TQueue> queues = ListQueues();
  std::vector<std::string> names;
  for (const TQueue& q : queues) names.push_back(q.Name);
  const std::string there = queues.empty() ? "there are no print queues"
                                           : "the queues are " + JoinChoices(names, " and ") +
                                                 " ('zezivo queues' lists them with their numbers)";
  const bool number = queue.find_first_not_of("-0123456789") == std::string::npos;
  if (number) {
    int index = 0;
    try {
      std::size_t used = 0;
      index = std::stoi(queue, &used);
      if (used != queue.size()) throw std::invalid_argument(queue);
    } catch (const std::exception&) {
      throw UsageError("--queue: '" + queue + "' is not a queue number or name");
    }
    if (index == -1) {
      for (const TQueue& q : queues)
        if (q.IsDefault) return q;
      throw InputError("there is no default print queue; " + there);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= queues.size())
      throw InputError("there is no print queue number " + queue + "; " + there);
    return queues[static_cast<std::size_t>(index)];
  }
  for (const TQueue& q : queues)
    if (q.Name == queue) return q;
  std::string hint;
  if (auto s = Suggest(queue, names)) hint = " (did you mean '" + *s + "'?)";
  throw InputError("there is no print queue named '" + queue + "'" + hint + "; " + there);
}

int FindJobId(const std::string& queue, const std::string& title, std::time_t since) {
  http_t* http = Connect();
  if (http == nullptr) return 0;
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(http, &jobs, queue.c_str(), 1, CUPS_WHICHJOBS_ALL);
  int id = 0;
  for (int i = 0; i < count; ++i)
    if (jobs[i].title != nullptr && title == jobs[i].title && jobs[i].creation_time >= since &&
        jobs[i].id > id)
      id = jobs[i].id;
  cupsFreeJobs(count, jobs);
  httpClose(http);
  return id;
}

int QueuesCommand(const std::vector<std::string>& args) {
  if (!args.empty()) throw UsageError("'queues' takes no arguments, not '" + args[0] + "'");
  const std::vector<TQueue> queues = ListQueues();
  if (queues.empty()) {
    std::printf("no print queues\n");
    return kExitOk;
  }
  std::printf("%-6s %-24s %-8s %s\n", "QUEUE", "NAME", "DEFAULT", "STATE");
  std::string fallback;
  for (const TQueue& q : queues) {
    std::printf("%-6d %-24s %-8s %s\n", q.Index, q.Name.c_str(), q.IsDefault ? "*" : "",
                q.State.c_str());
    if (q.IsDefault) fallback = q.Name;
  }
  std::printf("system default destination: %s\n", fallback.empty() ? "none" : fallback.c_str());
  return kExitOk;
}

}  // namespace zezivo::host
