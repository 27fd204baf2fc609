// Print queues as the host names them: by their index in the spooler's list or by name,
// resolved against the scheduler before any work starts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace zezivo::host {

struct TQueue {
  int32_t Index = 0;  // the printer index of the driver state
  std::string Name;
  bool IsDefault = false;
  std::string State;  // "idle", "printing", "stopped", with "not accepting jobs" when so
};

// The destinations in index order. An InputError when the scheduler cannot be reached,
// saying so in words (and where the scheduler was looked for).
std::vector<TQueue> ListQueues();

// A queue given by number (its index; -1 = the default destination) or by name, checked
// against the scheduler's list. An InputError naming the queue and the queues there are
// otherwise.
TQueue ResolveQueue(const std::string& queue);

// The scheduler's id of the newest job of this user on `queue` titled `title` and created
// at or after `since`; 0 when there is none (or the scheduler cannot be asked).
int FindJobId(const std::string& queue, const std::string& title, std::time_t since);

// zezivo queues: the destinations like `lpstat -p -d` (index, name, default mark, state).
int QueuesCommand(const std::vector<std::string>& args);

}  // namespace zezivo::host
