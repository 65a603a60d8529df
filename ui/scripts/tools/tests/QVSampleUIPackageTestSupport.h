#pragma once

#include "family/common/tools/QVSampleGame.h"
#include "framework/VXCOM.h"

namespace vx::uipackagetest {

// The component object of the test program, as vx_sample_game makes it: the package's directors first,
// then the object, which lives until the program ends. False when it does not start.
inline bool StartComponents() {
    static const bool sStarted = [] {
        nQVSampleGame::AddUIPackageDirectors();
        auto* com = new cVXCOM();
        return com->RealInit();
    }();
    return sStarted;
}

} // namespace vx::uipackagetest
