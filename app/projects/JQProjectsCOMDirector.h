#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nPendra {

// The projects library's director: registers the plain project and the project system and, when the
// framework starts the directors, adds the project system service. The application's director adopts
// it as a child.
class cJQProjectsCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xECA398A0;

    cJQProjectsCOMDirector();
    ~cJQProjectsCOMDirector() override = default;

    uint32_t GetDirectorID() override;
    // Creates the project system and adds it to the framework when both exist. True.
    bool OnStart(cIVXCOM* com) override;
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetJQProjectsCOMDirector();

} // namespace nPendra
