/*
 * Relates composition-tree nodes through their global transforms and gathers the bounds of a
 * branch. GrowBranchGeomBBox inverts the reference node's global transform once and hands it to
 * the recursive GrowByShapeRefs, which grows the box by each shape reference that has geometry and
 * a finite extent. The box is only grown, so whatever it held on entry stays in it.
 */
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"

#include <cmath>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

namespace nKJSceneGraph {

using nVXCompGeom::cOrthogonalTransform;
using nVXSceneGraph::cICompositionTreeNode;

namespace {

// Bounds a squared distance as well as a rotation difference, so translations pass when less than
// about 0.01 apart.
constexpr float kTolerance = 9.99999975e-05f;

void GrowByShapeRefs(nVXCompGeom::cBoundingBox* box, int32_t stopMaskBit,
                     const nVXCompGeom::cAffineTransform& toReference, const cICompositionTreeNode* node) {
    if (node->TestMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit)) {
        // Asking for an interface changes nothing the caller can see.
        cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> shapeRef;
        if (const_cast<cICompositionTreeNode*>(node)->QueryInterface(nVXSceneGraph::cIShapeRefNode::kIID,
                                                                     shapeRef.AsPPVoidParam()) &&
            !shapeRef->InfiniteSpatialExtent() && shapeRef->HasGeometries()) {
            box->Grow(shapeRef->NodeBoundingBox(toReference));
        }
    }
    for (auto children = node->Children(); !children.AtEnd(); children.Next()) {
        const cICompositionTreeNode* child = children.Current();
        // A negative bit turns stopping off. A stopped child takes its whole subtree with it, but
        // the starting node is never tested.
        if (stopMaskBit < 0 || !child->TestMaskBit(static_cast<uint32_t>(stopMaskBit))) {
            GrowByShapeRefs(box, stopMaskBit, toReference, child);
        }
    }
}

} // namespace

cOrthogonalTransform NodeToNodeTransform(const cICompositionTreeNode* a, const cICompositionTreeNode* b) {
    cOrthogonalTransform result = a->GlobalTransform();
    result *= cOrthogonalTransform::Inverse(b->GlobalTransform());
    return result;
}

bool AreTransformsApproxEqual(const cOrthogonalTransform* s, const cOrthogonalTransform* t) {
    const nVXNumerics::cVector3f& p = s->Translation();
    const nVXNumerics::cVector3f& q = t->Translation();
    const float dx = p[0] - q[0];
    const float dy = p[1] - q[1];
    const float dz = p[2] - q[2];
    const float squared = dy * dy + dx * dx + dz * dz;
    // Written as a negation so that a NaN distance counts as different.
    if (!(squared < kTolerance)) {
        return false;
    }
    const auto& r = s->Rotation();
    const auto& u = t->Rotation();
    // Opposite quaternions describe the same rotation, so a dot product of -1 must pass like 1;
    // this relies on unit quaternions.
    const float dot = r[0] * u[0] + r[1] * u[1] + r[2] * u[2] + r[3] * u[3];
    return std::fabs(std::fabs(dot) - 1.0f) < kTolerance;
}

void GrowBranchGeomBBox(nVXCompGeom::cBoundingBox* box, int32_t stopMaskBit,
                        const cICompositionTreeNode* reference, const cICompositionTreeNode* node) {
    const cOrthogonalTransform inverse = cOrthogonalTransform::Inverse(reference->GlobalTransform());
    nVXCompGeom::cAffineTransform toReference;
    toReference.SetTranslation(inverse.Translation());
    toReference.SetRotation(inverse.Rotation());
    GrowByShapeRefs(box, stopMaskBit, toReference, node);
}

} // namespace nKJSceneGraph
