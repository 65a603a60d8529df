#include "scenegraph/geometry/VXSGGeometryClasses.h"

#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kPersisted = true;

const tClassEntry kGeometryClasses[] = {
    {23, cGeometryDataContainer::kCLSID, VXCOM_nVXSceneGraph_CreatecGeometryDataContainer, kPersisted},
};

} // namespace

std::span<const tClassEntry> GeometryClasses() {
    return kGeometryClasses;
}

} // namespace nVXSceneGraph
