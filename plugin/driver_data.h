// What the module does with the records of the host contract: the defaults of the driver
// data block and the printer query it answers. The records themselves are in
// plugin/host_contract.h.
#pragma once

#include <cstdint>

#include "plugin/host_contract.h"

namespace zezivo {

inline constexpr char kInitialStatusText[] = "Initializing Printjob...";

// The defaults every fresh or unusable driver state starts from.
void ResetDriverData(TDriverData& data);

// Writes the fields of TPrinterQuery into the host's record (at least kPrinterQueryMinSize
// bytes); every other byte of the record stays as the host left it.
void FillPrinterQuery(uint8_t* record, const TDriverData& data);

}  // namespace zezivo
