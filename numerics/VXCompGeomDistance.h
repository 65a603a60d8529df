#pragma once

#include "numerics/VXCompGeomPrimitives.h"

// Squared Euclidean distances from a point. The line form needs a non-zero direction; the box form takes
// the point in the box's own frame and answers 0 inside.
namespace nVXCompGeom {

float SquaredDistance(const cPoint& p, const cLine& line);
float SquaredDistance(const cPoint& p, const cRay& ray);
float SquaredDistance(const cPoint& p, const cSegment& segment);
float SquaredDistance(const cCuboid& cuboid, const cPoint& p);

} // namespace nVXCompGeom
