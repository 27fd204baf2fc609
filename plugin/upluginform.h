// The driver data block as the module keeps it in the registry of the current user.
#pragma once

#include "plugin/driver_data.h"

namespace zezivo {

class TRegistry;

// The registry value holding the last saved driver data block, under the product key.
inline constexpr char kDriverStateValue[] = "VU2_130";

// Reads the stored block; true when exactly 2240 bytes of a usable block were stored (the
// block is then replaced). A value of another length or with damaged fields
// (DriverDataUsable), or none, leaves the block as it was.
bool LoadDriverState(const TRegistry& registry, TDriverData& data);
void SaveDriverState(TRegistry& registry, const TDriverData& data);

}  // namespace zezivo
