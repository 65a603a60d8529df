#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

// The window views' director: registers the views of this library by class id. The window library's
// director chains it as a child beside the controls' director; it starts no service itself.
class cVXWinViewsCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA41740D5;

    cVXWinViewsCOMDirector();
    ~cVXWinViewsCOMDirector() override = default;

    uint32_t GetDirectorID() override;
};

// The library's one director, made on the first call and destroyed at program exit.
cKJCOMDllDirector* GetVXWinViewsCOMDllDirector();
