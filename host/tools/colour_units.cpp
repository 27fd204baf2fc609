/*
 * Construction computes the display gamut at once; the registry and paths open on first request
 * and are then reused.
 */
#include "host/tools/colour_units.h"

namespace zezivo::host {

TColourUnits::TColourUnits() {
  boundary.BuildRgbGamut(conversions);
}

const SystemPaths& TColourUnits::Paths() {
  if (!paths_) {
    registry_ = std::make_unique<TRegistry>();
    paths_ = std::make_unique<SystemPaths>(*registry_);
  }
  return *paths_;
}

}  // namespace zezivo::host
