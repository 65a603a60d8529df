#include "scenegraph/core/VXSGClassTable.h"

#include "scenegraph/core/VXSGSceneGraphFactory.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kNotPersisted = false;

const tClassEntry kCoreClasses[] = {
    {2, cSceneGraphFactory::kCLSID, VXCOM_nVXSceneGraph_CreatecSceneGraphFactory, kNotPersisted},
};

} // namespace

std::span<const tClassEntry> CoreClasses() {
    return kCoreClasses;
}

} // namespace nVXSceneGraph
