#include "scenegraph/core/VXSGClassTable.h"

#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGTagExtension.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kNotPersisted = false;
constexpr bool kPersisted = true;

const tClassEntry kCoreClasses[] = {
    {2, cSceneGraphFactory::kCLSID, VXCOM_nVXSceneGraph_CreatecSceneGraphFactory, kNotPersisted},
    {5, cCompositionTreeNode::kCLSID, VXCOM_nVXSceneGraph_CreatecCompositionTreeNode, kPersisted},
    {34, cTagExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecTagExtension, kPersisted},
    {36, cBoneDataExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecBoneDataExtension, kPersisted},
    {37, cDataListExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecDataListExtension, kPersisted},
    {73, cDataListItem::kCLSID, VXCOM_nVXSceneGraph_CreatecDataListItem, kPersisted},
};

} // namespace

std::span<const tClassEntry> CoreClasses() {
    return kCoreClasses;
}

} // namespace nVXSceneGraph
