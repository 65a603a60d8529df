/*
 * Lists the creatable classes of the core scene-graph library in one constant table, pairing a row
 * number and class id with the function that makes an object and a mark for storage in records.
 * Nothing is created or registered here: the table holds function addresses, and CoreClasses lends
 * it to whoever walks the rows.
 */
#include "scenegraph/core/VXSGClassTable.h"

#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/core/VXSGPrintCompositionTree.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTagExtension.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace nVXSceneGraph {

namespace {

constexpr bool kNotPersisted = false;
constexpr bool kPersisted = true;

// Row numbers are written out because they have gaps and do not follow from the position: the
// first entry is row 2, the fourteenth row 73. Keep them ascending, since the header promises row
// order.
const tClassEntry kCoreClasses[] = {
    {2, cSceneGraphFactory::kCLSID, VXCOM_nVXSceneGraph_CreatecSceneGraphFactory, kNotPersisted},
    {3, cSceneNode::kCLSID, VXCOM_nVXSceneGraph_CreatecSceneNode, kPersisted},
    {4, cResourceNode::kCLSID, VXCOM_nVXSceneGraph_CreatecResourceNode, kPersisted},
    {5, cCompositionTreeNode::kCLSID, VXCOM_nVXSceneGraph_CreatecCompositionTreeNode, kPersisted},
    {6, cTransformNode::kCLSID, VXCOM_nVXSceneGraph_CreatecTransformNode, kPersisted},
    {7, cExplicitBoundNode::kCLSID, VXCOM_nVXSceneGraph_CreatecExplicitBoundNode, kPersisted},
    // Built with scenegraph/util/ (one link group with this library), which sees the geometry interfaces.
    {24, 0xBBF93BBE, VXCOM_nVXSceneGraph_CreatecPrintCompositionTree, kNotPersisted},
    {32, cFindBonesTraversal::kCLSID, VXCOM_nVXSceneGraph_CreatecFindBonesTraversal, kNotPersisted},
    {33, cFindAttributeNodesTraversal::kCLSID, VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal,
     kNotPersisted},
    {34, cTagExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecTagExtension, kPersisted},
    {35, cSkinExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecSkinExtension, kPersisted},
    {36, cBoneDataExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecBoneDataExtension, kPersisted},
    {37, cDataListExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecDataListExtension, kPersisted},
    {73, cDataListItem::kCLSID, VXCOM_nVXSceneGraph_CreatecDataListItem, kPersisted},
};

} // namespace

std::span<const tClassEntry> CoreClasses() {
    // The span takes its length from the static array, so it stays valid after the call and a new
    // entry needs no change here.
    return kCoreClasses;
}

} // namespace nVXSceneGraph
