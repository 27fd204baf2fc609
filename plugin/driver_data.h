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

// Whether a stored block is one the module can have written: its size and model, flags of 0
// or 1, methods, ink sets and dot styles of their tables, positive resolutions no wider per
// inch than a raster row, a printer index of -1 or more, finite reals, strings within their
// capacity without NUL bytes. Values the settings leave free (passes, the ink limit, the UCR
// mode) are not judged. Damaged or random bytes fail it, so they never become the driver state.
bool DriverDataUsable(const TDriverData& data);

// Writes the fields of TPrinterQuery into the host's record (at least kPrinterQueryMinSize
// bytes); every other byte of the record stays as the host left it.
void FillPrinterQuery(uint8_t* record, const TDriverData& data);

}  // namespace zezivo
