#include "app/core/JQBrush.h"
#include "app/core/JQScreenFade.h"
#include "event/VXAbstractBehaviorTypeT.h"

// The behaviour-type instances of the application's interfaces; the brushes and the screen fade derive
// from them.
template class nVXEvent::cAbstractBehaviorTypeT<nPendra::cIJQBrush, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<nPendra::cIJQScreenFade, nVXEvent::cRefSingleThreaded>;
