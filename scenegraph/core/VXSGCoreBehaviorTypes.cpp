#include "event/VXAbstractBehaviorTypeT.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGTransformNode.h"

// The behaviour-type instances over the interfaces of the composition chain. The node templates and the
// extension base derive from them; every instance reads the attribute map of the nearest interface that
// declares attributes (the composition-tree node's for the resource node, the transform node's for the
// bounded and scene nodes, the behaviour type's own for extensions).
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIObjectGraphNode,
                                                nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cICompositionTreeNode,
                                                nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIResourceNode, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cITransformNode, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIExplicitBoundNode,
                                                nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cISceneNode, nVXEvent::cRefSingleThreaded>;
// Extensions hold cIExtension as a virtual base; the instance hands out its one behaviour-type sub-object.
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cExtensionV, nVXEvent::cRefSingleThreaded>;
