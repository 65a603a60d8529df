#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "ui/core/VXWinMgrBase.h"

class cIVXMessageServer2;

// The concrete window manager (class 0x84174448): connects the manager to the host through the canvas.
// It takes the canvas's canvas, mouse and key messages into the tree, puts synthetic input into the host
// queue, runs modal loops over the host queue, moves the host cursor and keeps the main window the size of
// the canvas. Without a graphic system or a canvas it works without host input. Main thread.
class cVXWinMgrW32 : public cVXWinMgrBase {
public:
    static constexpr uint32_t kCLSID = 0x84174448;
    // The window system's private end-modal message in the host queue: wParam the window, lParam the code.
    static constexpr uint32_t kHostEndModal = 0x0700;

    cVXWinMgrW32();
    ~cVXWinMgrW32() override;

    bool SetMainWin(cIVXWin* window) override;
    // End requests travel whole (the window pointer as wParam) straight to the canvas's host window; the
    // rest go through the canvas's PostSystemMessage.
    bool VXWinMsgPost(uint32_t type, uintptr_t word1, uintptr_t word2) override;
    bool FlushInputMessageQueue() override;
    cIVXCanvas* GetCanvas() override;
    bool VXShowCursor(bool show) override;
    bool SetCursorPosition(int32_t x, int32_t y) override;
    bool Init() override;
    bool Shutdown() override;
    int32_t ModalMessageLoop(cIVXWin* window, cIVXFrameWork* framework, int32_t defaultResult,
                             int32_t quitResult) override;

    // Holds `canvas` before Init, in place of the graphic system's (a host without the graphics service).
    void UseCanvas(cIVXCanvas* canvas);

    // The host message number of a window message type (0 for none), and the host's mouse flags of the key
    // flags.
    static uint32_t HostMessageOf(uint32_t type);
    static uint32_t HostMouseFlags(uint32_t keyFlags);

private:
    // The three canvas message targets, members of the manager: not counted.
    class cTarget : public cIVXMessageTarget2 {
    public:
        cTarget(cVXWinMgrW32* owner, int kind) : mOwner(owner), mKind(kind) {}
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        bool DoMessage(cIVXMessage2* message) override;

    protected:
        cVXWinMgrW32* mOwner;
        int mKind;
    };
    class cCanvasMessageTarget : public cTarget {
    public:
        explicit cCanvasMessageTarget(cVXWinMgrW32* owner) : cTarget(owner, 0) {}
    };
    class cMouseMessageTarget : public cTarget {
    public:
        explicit cMouseMessageTarget(cVXWinMgrW32* owner) : cTarget(owner, 1) {}
    };
    class cKeyMessageTarget : public cTarget {
    public:
        explicit cKeyMessageTarget(cVXWinMgrW32* owner) : cTarget(owner, 2) {}
    };
    bool OnCanvasMessage(cIVXMessage2* message);
    bool OnMouseMessage(cIVXMessage2* message);
    bool OnKeyMessage(cIVXMessage2* message);
    // Sizes `window` to the canvas's area.
    void FitToCanvas(cIVXWin* window);

    cCanvasMessageTarget mCanvasTarget{this};
    cMouseMessageTarget mMouseTarget{this};
    cKeyMessageTarget mKeyTarget{this};
    cKJAutoRefCount<cIVXCanvas> mCanvas;
    cKJAutoRefCount<cIVXMessageServer2> mCanvasServer;
};
