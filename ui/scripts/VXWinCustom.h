#pragma once

#include <cstdint>

#include "ui/core/VXWin.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The plain window a tag gets when its class cannot be made: it paints its fill colour over its area and
// passes every message to its parent (mouse points moved into the parent's coordinates) and its keys to
// its notification target.
class cVXWinCustom : public cVXWin, public cIVXWinCustom {
public:
    static constexpr uint32_t kCLSID = 0x478D1E6F;

    cVXWinCustom() = default;

    // The component framework's creator: a new window as its cIVXWinCustom, count 0.
    static cIVXUnknown* Create();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override;

    bool DoMessage(cVXMessage& message) override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
};
