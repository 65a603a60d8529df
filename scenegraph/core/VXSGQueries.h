#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomShape.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"

namespace nVXSceneGraph {

class cIBoundedNode;
class cIViewerRefNodeBase;
class cRenderQueryContext;

// Collects the results of an intersection query: the scene and its partitions hand it every node the
// shape may meet, and it tests the node itself. A DoQueryNode answer of 1 stops the query.
class cIIntersectionQueryStrategy : public cIVXUnknown {
public:
    virtual uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) = 0;
    virtual uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                                 const nVXCompGeom::cAffineTransform& transform) = 0;
    virtual void Reset() = 0;
    virtual bool StatusAndReset() = 0;
    virtual bool Status() const = 0;

protected:
    ~cIIntersectionQueryStrategy() = default;
};

// Finds the nearest node a line meets: for a hit on the node before *distance it lowers *distance to the
// hit and stores the node in *nearest.
class cINearerIntersectionQueryStrategy : public cIVXUnknown {
public:
    virtual void DoQueryNode(cIBoundedNode** nearest, float* distance, cIBoundedNode* node,
                             const nVXCompGeom::cILinear3& linear) = 0;

protected:
    ~cINearerIntersectionQueryStrategy() = default;
};

// The viewer's filter of the nodes a visibility query found: false keeps the node out of the view.
class cIVisibilityQueryFilter : public cIVXUnknown {
public:
    virtual bool Test(cIBoundedNode* node, const cRenderQueryContext& context) = 0;

protected:
    ~cIVisibilityQueryFilter() = default;
};

// The per-view record the display list fills when a view begins and passes to the scene's visibility
// query and on to every node that adds itself to the display list. The display list's own record extends
// it with the targets, the device and the gathered lists. Default construction sets the transforms and
// matrices to the identity and clears the other fields; copying takes no references.
class cRenderQueryContext {
public:
    cRenderQueryContext()
        : cameraToClip(nVXNumerics::cSqMatrixCreate<4>::Identity()), globalToClip(nVXNumerics::cSqMatrixCreate<4>::Identity()),
          clipToViewTarget(nVXNumerics::cSqMatrixCreate<4>::Identity()),
          cameraToViewTarget(nVXNumerics::cSqMatrixCreate<4>::Identity()),
          globalToViewTarget(nVXNumerics::cSqMatrixCreate<4>::Identity()) {}

    cIViewerRefNodeBase* viewer = nullptr;
    uint32_t renderType = 0;
    uint32_t renderGroupBits = 0;
    uint32_t renderGroupID = 0;
    uint8_t renderGroupIDCompareMode = 0;
    // Null when the viewer has none.
    cIVisibilityQueryFilter* visibilityQueryFilter = nullptr;
    // Six planes in camera space, from the camera-to-clip matrix.
    nVXNumerics::cVector4f frustum[6];
    nVXNumerics::cVector2f viewportMinimum;
    nVXNumerics::cVector2f viewportMaximum;
    nVXNumerics::cVector2f depthRange;
    nVXCompGeom::cAffineTransform cameraToGlobal;
    nVXCompGeom::cAffineTransform globalToCamera;
    nVXNumerics::cSqMatrix4f cameraToClip;
    nVXNumerics::cSqMatrix4f globalToClip;
    nVXNumerics::cSqMatrix4f clipToViewTarget;
    nVXNumerics::cSqMatrix4f cameraToViewTarget;
    nVXNumerics::cSqMatrix4f globalToViewTarget;
};

} // namespace nVXSceneGraph
