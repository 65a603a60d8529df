#include "event/VXAbstractBehaviorTypeT.h"
#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVCameraGenericController.h"

// The behaviour-type instances of the cameras: the manager derives from the first, and every camera
// controller from the second, shared as a virtual base.
template class nVXEvent::cAbstractBehaviorTypeT<cIQVCameraControllerManager, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<cGenericControllerV, nVXEvent::cRefSingleThreaded>;
