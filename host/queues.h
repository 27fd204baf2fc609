// Print queues as the host names them: by their index in the spooler's list or by name.
#pragma once

#include <cstdint>
#include <string>

namespace zezivo::host {

// A queue given by number is an index of the printer list (-1 = the default destination);
// anything else is a queue name. Throws std::invalid_argument naming what is wrong.
int32_t QueueIndex(const std::string& queue);

}  // namespace zezivo::host
