#pragma once

#include "numerics/VXVector.h"

namespace nKJSceneDBAnim {

// Copies `rotation` (angles about x, y and z in radians) into `clamped`, each angle outside the joint
// limits (x −51° … 36°, y ±70°, z ±40°) replaced by the limit it crossed; true when any was replaced. A
// NaN angle is left as it is. The running look-at keeps its look within these limits.
bool ClampToJointLimits(const nVXNumerics::cVector3f& rotation, nVXNumerics::cVector3f* clamped);

} // namespace nKJSceneDBAnim
