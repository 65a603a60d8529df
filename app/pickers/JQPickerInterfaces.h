#pragma once

#include <cstdint>

#include "app/core/JQAgeGenderCallback.h"
#include "framework/VXUnknown.h"

class cIVXWin;

namespace nPendra {

// The full-face picker as the UI controller sees it (UI modes 18 to 22).
class cIJQUISelectFullFacePrjItem : public cIJQAgeGenderCallback {
public:
    static constexpr uint32_t kIID = 0x8D2CADA1;

    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUISelectFullFacePrjItem() = default;
};

// The genetics menu (UI mode 13): a screen that lists nothing and only switches modes.
class cIJQUISelectGeneticPrjItem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4D18DFE7;

    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUISelectGeneticPrjItem() = default;
};

} // namespace nPendra
