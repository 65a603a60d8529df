#pragma once

// Names of the event library for headers that only pass its objects on.
namespace nVXEvent {
class cIEventHeader;
class cIAbstractBehaviorType;
struct cAttributeInfo;
struct cConnectionInfo;
class cIConnectionManager;
class cConnectionManager;
class cIEventSystemService;
class cIInputDeviceMap;
} // namespace nVXEvent

class cIVXEventReflector;
