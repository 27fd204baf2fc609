#include "plugin/upluginform.h"

#include <cstring>

#include "platform/registry/registry.h"
#include "profiles/upaths.h"

namespace zezivo {

bool LoadDriverState(const TRegistry& registry, TDriverData& data) {
  const auto stored = registry.ReadBinary(kProductKey, kDriverStateValue);
  if (!stored || stored->size() != sizeof(TDriverData)) return false;
  TDriverData block;
  std::memcpy(&block, stored->data(), sizeof block);
  if (!DriverDataUsable(block)) return false;
  data = block;
  return true;
}

void SaveDriverState(TRegistry& registry, const TDriverData& data) {
  registry.WriteBinary(kProductKey, kDriverStateValue, &data, sizeof data);
}

}  // namespace zezivo
