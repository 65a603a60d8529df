#pragma once

#include "draw/VXDrawSystem.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::fonttest {

// The font and draw directors chained under the module director, once per test program.
inline void ChainFontAndDrawDirectors() {
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetFontComDirector()),
                                  KJGetCOMDllDirector()->AddDirector(GetVXDrawCOMDllDirector()), true);
    (void)sChained;
}

// A stand-in framework whose COM object creates the font and draw libraries' classes.
struct FontFramework {
    vx::testing::FakeFrameWork framework;
    FontFramework() {
        ChainFontAndDrawDirectors();
        framework.COM().RealInit();
    }
};

} // namespace vx::fonttest
