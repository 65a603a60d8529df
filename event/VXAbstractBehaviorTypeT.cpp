#include "event/VXAbstractBehaviorTypeT.h"

namespace nVXEvent {

// The two instances over the library's own interface; the other subsystems instantiate the template over
// their interfaces.
template class cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefSingleThreaded>;
template class cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefMultiThreaded>;

} // namespace nVXEvent
