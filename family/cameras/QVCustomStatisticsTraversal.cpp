/*
 * Walks a scene-graph branch and totals the shapes, geometry and lights it refers to. Gather
 * clears the totals and starts the walk; the two overrides add each shape or light reference they
 * are given, then pass the node to the base class so that its own handling still runs. The totals
 * stay readable until the next Gather.
 */
#include "family/cameras/QVCustomStatisticsTraversal.h"

#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

namespace nQVCommon {

using tBase = nVXSceneGraph::cCompositionTreeReadOnlyTraversalT<cICustomStatisticsTraversal>;

bool cCustomStatisticsTraversal::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cICustomStatisticsTraversal::kIID) {
        *out = static_cast<cICustomStatisticsTraversal*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

void cCustomStatisticsTraversal::Gather(const nVXSceneGraph::cICompositionTreeNode* root) {
    mShapeRefNodes = 0;
    mInstancedShapes = 0;
    mInstancedLODs = 0;
    mInstancedGeomParts = 0;
    mLightRefNodes = 0;
    mInstancedLights = 0;
    mVertices = 0;
    TraverseOver(root);
}

void cCustomStatisticsTraversal::TraverseShapeRef(const nVXSceneGraph::cIShapeRefNode* node) {
    ++mShapeRefNodes;
    // This takes the node's own count, so a null shape, skipped in the loop below, is still
    // included.
    mInstancedShapes += static_cast<int32_t>(node->NumShapes());
    for (auto shapes = node->Shapes(); !shapes.AtEnd();) {
        const nVXSceneGraph::cIShape* shape = shapes.ReadNext();
        if (shape == nullptr) {
            continue;
        }
        // Levels of detail are added before the geometry is looked up, so a shape without
        // renderable geometry counts here but adds no parts or vertices.
        mInstancedLODs += static_cast<int32_t>(shape->Info().numLODs);
        const nVXSceneGraph::cIGeometryNode* geometry = shape->GeometryRepresentationForHighestLOD();
        const nVXSceneGraph::cIGeometryRender* render =
            geometry != nullptr ? geometry->AsIGeometryRender() : nullptr;
        const nVXSceneGraph::cGeomInfo* info = render != nullptr ? render->Info() : nullptr;
        if (info == nullptr) {
            continue;
        }
        mInstancedGeomParts += static_cast<int32_t>(info->numParts);
        // A part without information adds no vertices, though numParts has already counted it.
        for (uint32_t part = 0; part < info->numParts; ++part) {
            const nVXSceneGraph::cGeomPartInfo* partInfo = render->PartInfo(part);
            mVertices += partInfo != nullptr ? static_cast<int32_t>(partInfo->numVertices) : 0;
        }
    }
    tBase::TraverseShapeRef(node);
}

void cCustomStatisticsTraversal::TraverseLightRef(const nVXSceneGraph::cILightRefNode* node) {
    ++mLightRefNodes;
    // A reference node without a light raises only the node count, so the two light totals can
    // differ.
    if (node->Light() != nullptr) {
        ++mInstancedLights;
    }
    tBase::TraverseLightRef(node);
}

} // namespace nQVCommon

cIVXUnknown* VXCOM_nQVCommon_CreatecCustomStatisticsTraversal() {
    return static_cast<nQVCommon::cICustomStatisticsTraversal*>(new nQVCommon::cCustomStatisticsTraversal());
}

uint32_t VXCOM_nQVCommon_cCustomStatisticsTraversalCLSID() {
    return nQVCommon::cCustomStatisticsTraversal::kCLSID;
}
