#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXSceneDBAnim {

// The animation namespace's director: it registers the factory pair of every creatable class of the
// animation resources (channel types and strategies, channel data, the cubic-key channel). The
// application's director adopts it as a child, which makes the classes creatable through VXCOM and, once
// registered with the persist reader, from records.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x5B0A7E10;

    cDllCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXSceneDBAnim

// One instance, made on the first call and destroyed at program exit.
nVXSceneDBAnim::cDllCOMDirector* GetVXSceneDBAnimCOMDllDirector();
