// The colour units the offline tools work with, set up as the module sets up its own: the
// appearance instances with the display and paper viewing conditions, the display's RGB gamut
// as the source boundary, the transform whose printer side follows the loaded profile's white
// and black, the ink curves, and the profile loader with the profile's compiled table. The
// registry and the system paths are opened only when a folder is first asked for.
#pragma once

#include <memory>

#include "color/ciecam97.h"
#include "color/color_conversions.h"
#include "color/gamut_transform.h"
#include "color/ink_curves.h"
#include "color/profile_table.h"
#include "color/usegment.h"
#include "platform/registry/registry.h"
#include "profiles/upaths.h"
#include "profiles/uprofile_info.h"

namespace zezivo::host {

struct TColourUnits {
  TColourUnits();
  TColourUnits(const TColourUnits&) = delete;
  TColourUnits& operator=(const TColourUnits&) = delete;

  // The system paths of the current user.
  const SystemPaths& Paths();

  Ciecam97s cam;
  ColourConversions conversions{cam};
  GamutBoundary boundary;
  GamutTransform transform{boundary, &conversions};
  InkCurves curves;
  TProfileTable table;
  TProfileTableLoader tableLoader{table};
  ProfileInfo profiles{[this]() -> const SystemPaths& { return Paths(); }, transform, curves,
                       &tableLoader};

 private:
  std::unique_ptr<TRegistry> registry_;
  std::unique_ptr<SystemPaths> paths_;
};

}  // namespace zezivo::host
