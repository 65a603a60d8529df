#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The game family's UI-common director: makes the web transfer dialog (0x4CBC9FC0) creatable by class id.
// The application's director chains it (AddDirector).
class cQVUICommonCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xCDE2EEFC;

    cQVUICommonCOMDirector();
    ~cQVUICommonCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Adds nothing; true.
    bool OnStart(cIVXCOM* com) override;
};

// The process's one UI-common director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVUICommonCOMDirector();
