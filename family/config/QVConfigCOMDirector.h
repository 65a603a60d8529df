#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The configuration library's director: registers its creatable classes (the cheat console, the cheat system,
// the configuration manager and the configuration change manager). The common
// director's start adds the cheat system to the framework as a service once some director registers its
// class, so a program adopts this director beside the common one.
class cQVConfigCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xC93EF22C;

    cQVConfigCOMDirector();
    ~cQVConfigCOMDirector() override = default;

    uint32_t GetDirectorID() override;
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVConfigCOMDirector();
