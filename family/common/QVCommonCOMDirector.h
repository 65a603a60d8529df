#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The common library's director: registers the library's creatable classes and the window procedure
// manager (0x77AA34E6) and, when the framework starts the directors, adds the common services (the common
// system, the cheat system, the pattern catalog and the content registry) whose classes are registered.
// The classes of the common table that live in the libraries above (the common system, the cameras and
// the configuration classes) are registered by their own directors, which
// nQVCommonSystem::AddCommonDirectors (family/common/system/) adopts beside this one.
class cQVCommonCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xC93EF224;

    cQVCommonCOMDirector();
    ~cQVCommonCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Creates each service class that some director registers and adds it to the framework; a class that
    // cannot be created is skipped. True.
    bool OnStart(cIVXCOM* com) override;
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVCommonCOMDirector();
