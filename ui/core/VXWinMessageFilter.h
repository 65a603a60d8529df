#pragma once

#include <cstdint>

#include "framework/VXMessage.h"
#include "framework/VXUnknown.h"

class cIVXWin;

// A message filter: offered a window's messages before the window dispatches them (window filters), or
// every key message before any window (the window manager's key filters, where `window` is null). True
// stops the message: nobody after the filter sees it. Main thread.
class cIVXWinMessageFilter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC6AE7085;

    virtual bool DoMessage(cIVXWin* window, cVXMessage& message) = 0;

protected:
    ~cIVXWinMessageFilter() = default;
};
