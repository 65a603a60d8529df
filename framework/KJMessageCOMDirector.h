#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The message module's director. It registers the second-generation server, the queue manager and the two
// message classes; a parent director adopts it as a child and starts it.
class cKJMessageCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x252EBA2E;

    cKJMessageCOMDirector();

    // Makes a second-generation server through the COM object and adds it to the framework as a system
    // service. True in every case, also when there is no framework or no server came.
    bool OnStart(cIVXCOM* com) override;
    uint32_t GetDirectorID() override;
};

// The module's director: one instance, made on the first call (any thread) and never destroyed.
cKJMessageCOMDirector* GetKJMessageCOMDirector();
