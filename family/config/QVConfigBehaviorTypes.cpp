#include "event/VXAbstractBehaviorTypeT.h"
#include "family/config/QVConfigDeviceSettings.h"
#include "family/config/QVConfigurationChangeManager.h"

// The behaviour-type instances of the configuration: the device settings and the change manager derive
// from them.
template class nVXEvent::cAbstractBehaviorTypeT<cIQVConfigDeviceSettings, nVXEvent::cRefSingleThreaded>;
template class nVXEvent::cAbstractBehaviorTypeT<cIQVConfigurationChangeManager, nVXEvent::cRefSingleThreaded>;
