#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The UI-script library's director: the service (cVXUIScriptService::kCLSID), the control set, the
// legacy control and the custom window. Its OnStart adds the service to the framework's system services.
class cVXUIScriptCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x9A3559B0;

    cVXUIScriptCOMDirector();

    uint32_t GetDirectorID() override;
    bool OnStart(cIVXCOM* com) override;
};

// One instance, made on the first call and destroyed at program exit.
cVXUIScriptCOMDirector* GetVXUIScriptCOMDirector();
