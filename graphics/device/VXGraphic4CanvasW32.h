#pragma once

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXMessage.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/Win32Monitor.h"
#include "shell/Win32Types.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"

// A window-procedure filter: sees the canvas window's messages before the canvas does. Setting `handled`
// ends the processing with the returned result.
class cIVXWinProcFilterW32 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCAD6CBF0;

    virtual LRESULT WindowProcW32(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    ~cIVXWinProcFilterW32() = default;
};

namespace nVXGraphic4 {

// The canvas on the Win32 window functions: the window, its class and monitor, and the filters.
class cICanvasW32 : public cICanvas {
public:
    static constexpr uint32_t kIID = 0xBB6377FA;

    virtual HWND Handle() const = 0;
    virtual ATOM Class() const = 0;
    // The monitor that holds the greatest part of the window; null when none does.
    virtual HMONITOR ActiveMonitor() const = 0;
    // Adds (with a reference) or removes a filter; false for adding one already listed or removing one
    // that is not. Filters see each message in the order they were added.
    virtual bool AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) = 0;

protected:
    ~cICanvasW32() = default;
};

// The application's one top-level window: the surface the device presents into and the source of the
// window, mouse and key events of the graphics stack (see VXGraphic4CanvasEvents.h), which it sends to
// the listeners connected to its attributes. It also switches the framework's ticking: off while the
// application is minimised, a screen saver runs, the user sizes or moves the window, or device input is
// blocked.
//
// A system service (priority 1500002); Init makes the window, hidden until Show, and fails when the
// window cannot be made. The window stays until the program ends; a canvas that goes away first
// detaches itself from it. Main thread only.
class cCanvasW32 : public nVXEvent::cAbstractBehaviorTypeT<cICanvasW32, nVXEvent::cRefMultiThreaded>,
                   public cIVXSystemService,
                   public cIVXMessageTarget {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<cICanvasW32, nVXEvent::cRefMultiThreaded>;

public:
    static constexpr uint32_t kCLSID = 0xBB637286;
    static constexpr int32_t kPriority = 1500002;
    static constexpr const char* kClassName = "{0xdb637c87}";
    // Posted to the window to send a posted-message event carrying wParam.
    static constexpr UINT kPostedMsgEventMessage = 0x702;

    // Window style flags of Show.
    enum tStyle : uint32_t {
        kStyleResizable = 1,
        kStyleMinimizeBox = 2,
        kStyleMaximizeBox = 4,
        kStyleCaption = 8,
        kStyleKeep = 0xFFFFFFFF,
    };
    // Configuration flags.
    enum tConfig : uint32_t {
        // Width and height change together while the user sizes the window.
        kConfigKeepAspect = 1,
        // Let the screen saver and display sleep run.
        kConfigAllowScreenSaver = 2,
        // Sleep 15 ms in every paint while the window is not active.
        kConfigSleepWhenInactive = 4,
        kConfigRepaintEveryTick = 8,
        kConfigTickWhenMinimized = 16,
    };

    cCanvasW32();
    ~cCanvasW32() override;

    // cIVXUnknown, for every side.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBehavior::AddRef(); }
    uint32_t Release() override { return tBehavior::Release(); }

    // cICanvas.
    void Show(uint32_t style) override;
    void SetCaption(const char* text) override;
    void SetClientAreaSize(int32_t width, int32_t height) override;
    void SetMinimumClientAreaSize(int32_t width, int32_t height) override;
    void CenterClientAreaOnMonitor(const cIDisplayMonitor* monitor) override;
    void SetConfigFlags(uint32_t flags) override;
    void SetActive(bool active) override;
    void LockUpdate() override;
    void UnlockUpdate() override;
    void Update() override;
    bool Clear() override;
    uint32_t Style() const override { return mStyle; }
    void Caption(cIVXString* out) const override;
    cKJRect ScreenSpaceClientRect() const override;
    cKJSize MinimumClientAreaSize() const override { return mMinimumSize; }
    uint32_t ConfigFlags() const override { return mConfigFlags; }
    bool IsActive() const override;
    bool IsMinimized() const override;
    bool IsMaximized() const override;
    bool IsUpdateEnabled() const override { return mUpdateLocks == 0; }
    void SetFullscreen(bool fullscreen) override;
    void BlockDeviceInputEvents(bool block) override;
    bool IsFullscreen() const override { return mFullscreen; }

    // cICanvasW32.
    HWND Handle() const override { return mWindow; }
    ATOM Class() const override { return mClassAtom; }
    HMONITOR ActiveMonitor() const override;
    bool AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) override;

    // cIVXMessageTarget: nothing to do.
    bool DoMessage(cVXMessage& message) override;

    // cIVXSystemService.
    uint32_t GetServiceID() override { return mServiceID; }
    void SetServiceID(uint32_t serviceId) override { mServiceID = serviceId; }
    int32_t GetServicePriority() override { return kPriority; }
    bool IsServiceRunning() override { return mRunning; }
    void SetServiceRunning(bool running) override { mRunning = running; }
    bool Init() override;
    bool Shutdown() override { return true; }
    bool OnTick(uint32_t frame) override;
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return kPriority; }

    // The canvas whose window this is, or null.
    static cCanvasW32* FromHWND(HWND hwnd);
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // The encoding id of the bytes WM_CHAR brings (see OnChar).
    int32_t KeyboardEncoding() const { return mKeyboardEncoding; }
    // Replaces it, as a change of input language does; for tests of keyboards this host does not have.
    void SetKeyboardEncodingForTesting(int32_t encoding) { mKeyboardEncoding = encoding; }

private:
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    void DoSetClientRect();
    void DoTrackClientRect();
    void UpdateFrameworkTickEnableState();
    static int32_t KeyboardEncodingOfLanguage(uint32_t language);

    void SendCanvasEvent(uint32_t kind);
    void SendSizeMoveEvent(const cKJRect& rect, uint32_t flags);
    void SendMouseEvent(uint32_t kind, int32_t x, int32_t y, WPARAM keyFlags, bool doubleClick);
    void SendKeyEvent(uint32_t kind, uint32_t key, int32_t repeatCount, uint32_t keyFlags);

    void OnMove();
    void OnSize(WPARAM state);
    void OnActivate(uint32_t state, bool minimized);
    void OnPaint();
    void OnClose();
    LRESULT OnEraseBackground(HDC context);
    void OnSettingChange(WPARAM code);
    void OnActivateApp(bool active);
    void OnGetMinMaxInfo(LPARAM info);
    void OnChar(uint8_t byte, int32_t repeatCount);
    void OnTimer();
    void OnButtonDown(uint32_t kind, bool doubleClick, int32_t x, int32_t y, WPARAM keyFlags);
    void OnButtonUp(uint32_t kind, int32_t x, int32_t y, WPARAM keyFlags);
    void OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnSizing(WPARAM edge, RECT* proposed);
    void OnEnterSizeMove();
    void OnExitSizeMove();

    uint32_t mStyle = kStyleResizable | kStyleMinimizeBox | kStyleMaximizeBox | kStyleCaption;
    uint32_t mConfigFlags = kConfigAllowScreenSaver | kConfigRepaintEveryTick;
    bool mFullscreen = false;
    bool mInputBlocked = false;
    bool mInSizeMove = false;
    bool mSizedInSizeMove = false;
    bool mMovedInSizeMove = false;
    bool mNeedsRepaint = false;

    cKJString mKeyBytes;
    uint32_t mKeyBytesNeeded = 0;
    cKJString mConverted;
    cKJString mCaption;

    uint32_t mUpdateLocks = 0;
    cKJSize mMinimumSize;
    cKJRect mClientRect;

    ATOM mClassAtom = 0;
    HWND mWindow = nullptr;
    HBRUSH mBackground = nullptr;
    uint32_t mWindowStyle = 0x00C80000;
    uint32_t mWindowExStyle = 0;
    int32_t mKeyboardEncoding = 0;

    // The system mouse settings read at start-up, written back when the pointer leaves.
    struct cMouseSetting {
        UINT getCode;
        UINT setCode;
        uint32_t value = 0;
        bool read = false;
    };
    cMouseSetting mMouseSettings[3] = {{0x101A, 0x101B}, {94, 93}, {0x101C, 0x101D}};

    uint32_t mServiceID = cICanvas::kServiceID;
    bool mRunning = false;

    std::vector<cKJAutoRefCount<cIVXWinProcFilterW32>> mFilters;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecCanvasW32();
uint32_t VXCOM_nVXGraphic4_cCanvasW32CLSID();
