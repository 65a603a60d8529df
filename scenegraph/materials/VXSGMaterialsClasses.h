#pragma once

#include <span>

#include "scenegraph/core/VXSGClassTable.h"

namespace nVXSceneGraph {

// The creatable classes of this library, in row order.
std::span<const tClassEntry> MaterialsClasses();

} // namespace nVXSceneGraph
