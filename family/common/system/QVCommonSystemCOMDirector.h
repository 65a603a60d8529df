#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The director of the common system's library: registers the common system (0x4AF76D96). It sits above
// the cameras and the configuration libraries, so the common director below them cannot register it.
class cQVCommonSystemCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xC93EF230;

    cQVCommonSystemCOMDirector();
    ~cQVCommonSystemCOMDirector() override = default;

    uint32_t GetDirectorID() override;
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVCommonSystemCOMDirector();

namespace nQVCommonSystem {

// Adopts the game family's common directors into `root` in this order: the common system's, the
// cameras', the configuration's and the common one. Together they make every class of the common library's
// table creatable; only the common director's OnStart starts services. The program's director calls it
// once.
void AddCommonDirectors(cKJCOMDllDirector* root);

} // namespace nQVCommonSystem
