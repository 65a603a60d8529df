// The window manager of the window benchmarks: the manager base without a host, so nothing is posted to a
// host queue and no modal loop runs.
#pragma once

#include <cstdint>

#include "ui/core/VXWinMgrBase.h"

namespace vx::bench {

class cBenchWinMgr : public cVXWinMgrBase {
public:
    bool SetMainWin(cIVXWin*) override { return false; }
    bool VXWinMsgPost(uint32_t, uintptr_t, uintptr_t) override { return true; }
    bool FlushInputMessageQueue() override { return true; }
    cIVXCanvas* GetCanvas() override { return nullptr; }
    int32_t ModalMessageLoop(cIVXWin*, cIVXFrameWork*, int32_t defaultResult, int32_t) override {
        return defaultResult;
    }
};

} // namespace vx::bench
