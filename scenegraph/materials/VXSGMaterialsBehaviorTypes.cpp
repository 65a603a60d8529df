#include "event/VXAbstractBehaviorTypeT.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"

// The behaviour-type bases of the material manager and the texture manager.
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIMaterialManager,
                                                nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cITextureManager,
                                                nVXEvent::cRefSingleThreaded>;
