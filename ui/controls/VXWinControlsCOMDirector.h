#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The window controls' director: registers the control factory and the controls of this library by class
// id. The window library's director chains it as a child; it starts no service itself.
class cVXWinControlsCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA41740D3;

    cVXWinControlsCOMDirector();
    ~cVXWinControlsCOMDirector() override = default;

    uint32_t GetDirectorID() override;
};

// The library's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXWinControlsCOMDllDirector();
