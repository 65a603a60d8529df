#include "event/VXAbstractBehaviorTypeT.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

// The behaviour types of the reference nodes: the light-, shape- and viewer-reference nodes and the
// recursive viewer.
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cILightRefNode, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIShapeRefNode, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIViewerRefNode, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIViewerRefNodeRecursive,
                                                nVXEvent::cRefSingleThreaded>;
