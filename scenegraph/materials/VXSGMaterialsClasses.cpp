#include "scenegraph/materials/VXSGMaterialsClasses.h"

#include "scenegraph/materials/VXSGImageData.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kPersisted = true;

const tClassEntry kMaterialsClasses[] = {
    {46, cImageData::kCLSID, VXCOM_nVXSceneGraph_CreatecImageData, kPersisted},
    {47, cLevelInfo::kCLSID, VXCOM_nVXSceneGraph_CreatecLevelInfo, kPersisted},
};

} // namespace

std::span<const tClassEntry> MaterialsClasses() {
    return kMaterialsClasses;
}

} // namespace nVXSceneGraph
