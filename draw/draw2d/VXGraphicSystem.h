#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"

class cIVXString;
class cIVXFontSys;
class cIVXCanvas;

// The screen's size and colour depth; only the first three fields are read here.
struct cVXDisplayMetrics {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t reserved[4] = {};
};

// The screen's timing; this system produces none.
struct cVXDisplayTiming {
    uint32_t words[4] = {};
};

namespace nVXGraphic4 {

// The graphic system service (priority 1499998) over the graphics device's own graphic system. At Init
// it installs the draw font renderer as the font system's default and, when a game resolution was set
// beforehand, shows the device canvas and sets the device up windowed or full screen. It follows the
// current device: after every set-up it points its back-buffer view at back buffer 0 and keeps a screen
// draw context that draws into it. Operations that need the font system, the device graphic system or the
// device canvas report false, 0 or nothing when it is missing. Main thread only.
class cVXGraphicSystem
    : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefMultiThreaded>,
      public cIVXGraphicSystem,
      public cIVXSystemService {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefMultiThreaded>;

public:
    static constexpr uint32_t kCLSID = 0x20732180;
    static constexpr int32_t kPriority = 1499998;

    enum eVideoMemoryType : int32_t { kVideoMemoryAny = 0 };

    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nEvents::Received(nEvents::kCurrentDeviceEvent));
    };

    cVXGraphicSystem();
    ~cVXGraphicSystem() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBehavior::AddRef(); }
    uint32_t Release() override { return tBehavior::Release(); }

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
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t) override { return true; }
    bool OnIdle(uint32_t) override { return true; }
    int32_t GetServiceTickPriority() override { return kPriority; }

    // The graphic system's operations.
    bool CreateBuffer(uint32_t iid, void** out) override;
    bool CreateBuffer(cIVXBuffer** out) override;
    virtual bool IsForceSystemRAMSurfaces() { return false; }
    virtual void SetForceSystemRAMSurfaces(bool) {}
    virtual cIVXBuffer* ScreenBuffer() { return nullptr; }
    // The screen draw context's buffer once the device was set up, before that the back-buffer view.
    cIVXBuffer* ActiveDrawBuffer() override;
    cVXBufferColorType GetScreenColorType() override;
    virtual cVXDisplayMetrics GetScreenMetrics();
    virtual cVXDisplayMetrics GetGameMetrics() { return {}; }
    virtual bool IsFullScreenMode();
    virtual bool IsScreenPaletted() { return false; }
    // The canvas service's interface `iid` with a reference; false when there is none.
    virtual bool GetCanvas(uint32_t iid, void** out);
    // The canvas service without a reference, or null.
    virtual cIVXCanvas* GetCanvas();
    virtual cKJRect CanvasRect() { return {}; }
    virtual bool Draw() { return false; }
    virtual bool PauseDraw();
    // True while drawing is still paused (nested pauses).
    virtual bool UnpauseDraw();
    virtual bool IsDrawPaused();
    virtual int32_t MessageBoxA(const cIVXString& text, const cIVXString& caption);
    virtual uint32_t VideoMemoryFree(eVideoMemoryType) { return 0; }
    virtual uint32_t VideoMemoryTotal(eVideoMemoryType) { return 0; }
    virtual uint32_t VideoMemory(eVideoMemoryType, bool) { return 0; }
    virtual void TraceDriverInformation() {}
    virtual bool GetVideoDriverVersionInformation(uint32_t& major, uint32_t& minor);
    virtual uint32_t GetVideoDriverInfoCount() { return 0; }
    virtual bool GetVideoDriverInfo(cIVXString&, cIVXString&, uint32_t) { return true; }
    virtual bool GetVideoDriverInfoCurrent(cIVXString&, cIVXString&) { return true; }
    bool ShowCursor(bool) override { return false; }
    void SetCursorBuffer(cIVXBuffer*, int32_t, int32_t) override {}
    bool DoesSystemHaveCursorSupport() override { return true; }
    virtual bool GetCursorPosition(int32_t& x, int32_t& y);
    virtual bool ConvertRGBValueToNative(uint32_t& out, uint8_t red, uint8_t green, uint8_t blue);
    uint32_t ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) override;
    bool ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) override;
    // The colour-space conversions do nothing here: the outputs keep what the caller passed in.
    virtual void RGBToHSB(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void RGBToHSB(uint8_t, uint8_t, uint8_t, float&, float&, float&) {}
    virtual void HSBToRGB(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void HSBToRGB(float, float, float, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void RGBToHLS(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void RGBToHLS(uint8_t, uint8_t, uint8_t, float&, float&, float&) {}
    virtual void HLSToRGB(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void HLSToRGB(float, float, float, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void RGBToCYM(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void CYMToRGB(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void RGBToCYMK(uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void CYMKToRGB(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t&, uint8_t&, uint8_t&) {}
    virtual void GetScreenTiming(cVXDisplayTiming&) {}
    virtual void GetRefreshRate(float& rate) { rate = 60.0f; }
    virtual void GetRefreshRateAvg(float& rate) { rate = 60.0f; }
    virtual void GetRefreshRateAvgLong(float& rate) { rate = 60.0f; }
    virtual void PreInitSetDesiredGameResolution(const cVXDisplayMetrics& metrics) { mGameResolution = metrics; }
    virtual void PreInitSetHardware3DAccellerationUse(bool) {}
    virtual void PreInitSetWindowedMode(bool windowed) { mWindowed = windowed; }
    virtual void PreInitSetDesiredVRAMForTextures(uint32_t) {}
    virtual void PreInitSetDesiredVideoDriverIdentifier(uint8_t*) {}
    virtual uint32_t GetTotalSurfaceMemory() { return 0; }
    virtual uint32_t GetTotalSystemSurfaceMemory() { return 0; }
    virtual uint32_t GetTotalVideoSurfaceMemory() { return 0; }
    virtual void IncrementTotalSystemSurfaceMemory(uint32_t) {}
    virtual void DecrementTotalSystemSurfaceMemory(uint32_t) {}
    virtual void IncrementTotalVideoSurfaceMemory(uint32_t) {}
    virtual void DecrementTotalVideoSurfaceMemory(uint32_t) {}
    virtual void MakeMemoryUsageString(cIVXString&) {}
    virtual void OnCanvasInit() {}
    virtual void OnCanvasShutdown() {}
    virtual void OnCanvasReInit() {}

    // The back-buffer view, for the screen context's owner and tests.
    cBackbufferAsVXBuffer* BackbufferView() const { return mBackbuffer; }

private:
    nVXEvent::cIAbstractBehaviorType* Self() { return static_cast<nVXEvent::cIAbstractBehaviorType*>(this); }
    bool SetUpDevice();
    void OnDeviceSetUp();

    uint32_t mServiceID = cIVXGraphicSystem::kServiceID;
    bool mRunning = false;
    cBackbufferAsVXBuffer* mBackbuffer = nullptr;
    cIVXDrawContextAsBuffer* mScreenContext = nullptr;
    cVXDisplayMetrics mGameResolution;
    bool mWindowed = false;
};

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecVXGraphicSystem();
uint32_t VXCOM_nVXGraphic4_cVXGraphicSystemCLSID();
