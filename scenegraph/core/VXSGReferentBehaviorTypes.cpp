#include "event/VXAbstractBehaviorTypeT.h"
#include "scenegraph/core/VXSGDataListItem.h"

// The behaviour type of the data-list items. Its behaviour-type base is virtual, so the template hands out
// the one behaviour-type sub-object wherever it hands out the item.
template class nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIDataListItem, nVXEvent::cRefSingleThreaded>;
