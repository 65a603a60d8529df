#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The cameras' director: registers the camera controller manager (0x6AFA13BE), the camera parser state
// (0xCB12BAC8), the smooth, mouse, orbit and animated camera controllers (0x0AF75334, 0x8AF06940, 0xAAFC73D2,
// 0xCD374E0F), the
// pool water (0x4C181525), the scene statistics traversal (0x2BA6A6FC), the visual-effects extension
// (0xABB263DA), the render-target texture manager (0xED0E4590) and the texture recipe image data (0x6AEDE879,
// also made readable from records). The game family's common library sits below this one, so the program's
// director chains it beside the common director.
class cQVCameraCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xC93EF23A;

    cQVCameraCOMDirector();
    ~cQVCameraCOMDirector() override = default;

    uint32_t GetDirectorID() override;
};

// The process-wide director, made on the first call and destroyed at process exit.
cKJCOMDllDirector* GetQVCameraCOMDirector();
