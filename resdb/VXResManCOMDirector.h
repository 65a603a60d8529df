#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

class cIVXCOM;

// The resource database's director: it makes the resource manager, the segment kinds, the record-as-file
// adapter, the resource factories, the object-graph reader and writers, the fast compressor, the
// directory watcher and the binary resource creatable by class id, and OnStart starts the resource
// manager as a system service that receives idle calls.
class cVXResManCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xC3CAEC3B;

    cVXResManCOMDirector();

    // Creates the resource manager and hands it to the framework with AddSystemService (whose result is
    // not looked at: a manager already registered under the id stays) and AddToOnIdle. True whether or
    // not the manager could be made.
    bool OnStart(cIVXCOM* com) override;
    uint32_t GetDirectorID() override;
};

// The one director, made on the first call (its classes registered then) and destroyed at program exit.
cVXResManCOMDirector* GetVXResManCOMDirector();
