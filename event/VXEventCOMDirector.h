#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXEvent {

// The event library's director: it registers the event system service, the input device map and the event
// reflector, and on start adds the event system service to the framework. The application's director adopts
// it as a child and starts it.
class cEventCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x3B1E8612;

    cEventCOMDirector();

    uint32_t GetDirectorID() override;
    // Makes the event system service through `com` and hands it to the framework; true in every case.
    bool OnStart(cIVXCOM* com) override;
};

} // namespace nVXEvent

// The library's director: one instance, made on the first call and destroyed at program exit.
nVXEvent::cEventCOMDirector* GetEventCOMDirector();
