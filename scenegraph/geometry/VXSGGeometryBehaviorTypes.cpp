/*
 * Explicitly instantiates the behaviour-type template for nine scene graph interfaces, so that its
 * member functions are emitted in this translation unit and can be linked from others.
 */
#include "event/VXAbstractBehaviorTypeT.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNode.h"
#include "scenegraph/geometry/VXSGShape.h"

// The behaviour-type bases of the shapes, lights, geometry nodes, geometry builders, the display list and
// the loose-octree partition.
namespace nVXEvent {

// A program may hold one explicit instantiation definition of each specialisation, so repeating a
// line in another source file breaks the one-definition rule.
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIShape, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIDrawStateLight, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cILinearFogLight, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cITextureLight, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIStandardLight, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIGeometryNode, cRefSingleThreaded>;
// Uses the V interface because cGeometryBuilder derives from the template over exactly that type.
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIGeometryBuilderV, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cIDisplayList, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<nVXSceneGraph::cILooseOctreePartitionNode, cRefSingleThreaded>;

} // namespace nVXEvent
