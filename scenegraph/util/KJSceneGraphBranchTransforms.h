#pragma once

#include <cstdint>

#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
} // namespace nVXSceneGraph

// Geometric answers about scene-graph branches: transforms between nodes, their comparison within a
// tolerance, and the bounds of a branch's geometry seen from a node. Main thread.
namespace nKJSceneGraph {

// The transform from a's space into b's: a's global transform followed by the inverse of b's.
nVXCompGeom::cOrthogonalTransform NodeToNodeTransform(const nVXSceneGraph::cICompositionTreeNode* a,
                                                      const nVXSceneGraph::cICompositionTreeNode* b);

// True when the translations are less than 0.01 apart (squared distance below 0.0001) and the rotations'
// dot product is within 0.0001 of 1 or -1, so that a quaternion and its negation are equal.
bool AreTransformsApproxEqual(const nVXCompGeom::cOrthogonalTransform* s,
                              const nVXCompGeom::cOrthogonalTransform* t);

// Grows `box` by the bounds, in `reference`'s space, of every shape-reference node of `node`'s branch that
// has geometry and a finite extent. The walk does not enter a child that carries mask bit `stopMaskBit`
// (no child is left out when it is negative).
void GrowBranchGeomBBox(nVXCompGeom::cBoundingBox* box, int32_t stopMaskBit,
                        const nVXSceneGraph::cICompositionTreeNode* reference,
                        const nVXSceneGraph::cICompositionTreeNode* node);

} // namespace nKJSceneGraph
