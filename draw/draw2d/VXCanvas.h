#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "draw/draw2d/VXCanvasMessages.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/Win32Types.h"

class cIVXMessageServer2;
class cIVXString;
class cIVXVariant;

// The application window as the rest of the program sees it.
class cIVXCanvas : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x66B217A1;
    static constexpr uint32_t kServiceID = 0xA3460DEB;

    virtual bool Init(const cKJRect& area) = 0;
    virtual bool Init(uint32_t width, uint32_t height, uint32_t depth) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool Shutdown() = 0;
    virtual bool Uninitialize() = 0;
    virtual bool Restore() = 0;
    // Moves and sizes the window; the area's right and bottom are exclusive.
    virtual bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // The client area in screen coordinates.
    virtual cKJRect GetArea() = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void SetCaption(const cIVXString& text) = 0;
    virtual void Paint() = 0;
    virtual void ForceFullSystemRedraw() = 0;
    // The position of the last mouse event, in client coordinates.
    virtual int32_t LastCursorPositionX() = 0;
    virtual int32_t LastCursorPositionY() = 0;
    virtual bool FlushInputMessageQueue() = 0;
    // Posts a window message to the canvas window: the variant is an array of at least three unsigned
    // 32-bit numbers, the message, wParam and lParam.
    virtual bool PostSystemMessage(cIVXVariant* message) = 0;
    // The address of a program-wide variable holding the canvas window's handle.
    virtual HWND* GetSystemCanvasIdentifier() = 0;

protected:
    ~cIVXCanvas() = default;
};

// The canvas on the Win32 window functions.
class cIVXCanvasW32 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xE46397DB;

    virtual cIVXCanvas* AsIVXCanvas() = 0;
    virtual HWND Handle() = 0;
    virtual ATOM Class() = 0;
    // Adds or removes a filter that sees the window's messages first (see cICanvasW32).
    virtual bool AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) = 0;

protected:
    ~cIVXCanvasW32() = default;
};

// Where the canvas's messages go: targets register on this server for the canvas, mouse and key message
// types.
class cIVXCanvasMessaging : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AC7A210;

    // The server, without a reference.
    virtual cIVXMessageServer2* MessageServer() = 0;

protected:
    ~cIVXCanvasMessaging() = default;
};

namespace nVXGraphic4 {

// The canvas service (priority 1499998). It stands in front of the graphics device's window canvas,
// forwards the window operations to it and turns the device canvas's window, mouse and key events and the
// current device's set-up and scene events into canvas, mouse and key messages, sent synchronously
// through the framework's message server. Every operation that needs the device canvas reports false,
// 0 or an empty answer before a successful Init. Main thread only.
class cVXCanvas : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefMultiThreaded>,
                  public cIVXCanvas,
                  public cIVXCanvasW32,
                  public cIVXCanvasMessaging,
                  public cIVXSystemService {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefMultiThreaded>;

public:
    static constexpr uint32_t kCLSID = 0x445FABBB;
    static constexpr int32_t kPriority = 1499998;

    // The events it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nEvents::Received(nEvents::kCurrentDeviceEvent));
        VX_EVENT_ATTRIBUTE(CurrentDeviceRenderSceneEvent,
                           nEvents::Received(nEvents::kCurrentDeviceRenderSceneEvent));
        VX_EVENT_ATTRIBUTE(CanvasEvent, nEvents::Received(nEvents::kCanvasEvent));
        VX_EVENT_ATTRIBUTE(MouseEvent, nEvents::Received(nEvents::kMouseEvent));
        VX_EVENT_ATTRIBUTE(KeyEvent, nEvents::Received(nEvents::kKeyEvent));
    };

    cVXCanvas() = default;
    ~cVXCanvas() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBehavior::AddRef(); }
    uint32_t Release() override { return tBehavior::Release(); }

    // The behaviour type.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;

    // cIVXSystemService.
    uint32_t GetServiceID() override { return mServiceID; }
    void SetServiceID(uint32_t serviceId) override { mServiceID = serviceId; }
    int32_t GetServicePriority() override { return kPriority; }
    bool IsServiceRunning() override { return mRunning; }
    void SetServiceRunning(bool running) override { mRunning = running; }
    // Finds the message server, the device canvas and the device graphic system and connects to their
    // events; false when one is missing.
    bool Init() override;
    // Breaks every connection and lets go of the services. True.
    bool Shutdown() override;
    bool OnIdle(uint32_t) override { return true; }
    bool OnTick(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return kPriority; }

    // cIVXCanvas.
    bool Init(const cKJRect&) override { return true; }
    bool Init(uint32_t, uint32_t, uint32_t) override { return true; }
    bool IsInitialized() override { return mInitialized; }
    bool Uninitialize() override { return true; }
    bool Restore() override { return true; }
    bool SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    cKJRect GetArea() override;
    void ShowWindow() override;
    void HideWindow() override {}
    void SetCaption(const cIVXString& text) override;
    void Paint() override {}
    void ForceFullSystemRedraw() override {}
    int32_t LastCursorPositionX() override { return mLastCursorX; }
    int32_t LastCursorPositionY() override { return mLastCursorY; }
    bool FlushInputMessageQueue() override { return false; }
    bool PostSystemMessage(cIVXVariant* message) override;
    HWND* GetSystemCanvasIdentifier() override;

    // cIVXCanvasW32.
    cIVXCanvas* AsIVXCanvas() override { return this; }
    HWND Handle() override;
    ATOM Class() override;
    bool AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) override;

    // cIVXCanvasMessaging.
    cIVXMessageServer2* MessageServer() override { return mMessageServer; }

private:
    nVXEvent::cIAbstractBehaviorType* Self() { return static_cast<nVXEvent::cIAbstractBehaviorType*>(this); }
    // The device canvas's Win32 side, without a reference; null before Init.
    cICanvasW32* DeviceCanvasW32() const;
    void ReleaseServices();
    void SendCanvasMessage(cIVXCanvasMessage::CanvasEvent eventType);
    void SendMouseMessage(const cMouseEvent& event);
    void SendKeyMessage(const cKeyEvent& event);

    uint32_t mServiceID = cIVXCanvas::kServiceID;
    bool mRunning = false;
    bool mInitialized = false;
    int32_t mLastCursorX = 0;
    int32_t mLastCursorY = 0;
    cICanvas* mDeviceCanvas = nullptr;
    cIVXMessageServer2* mMessageServer = nullptr;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecVXCanvas();
uint32_t VXCOM_nVXGraphic4_cVXCanvasCLSID();
