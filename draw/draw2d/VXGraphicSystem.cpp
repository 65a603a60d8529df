/*
 * Brings up the display and links the program's drawing interfaces to the graphics device. Init
 * installs the default font renderer, subscribes to device events and, if a resolution was given
 * beforehand, opens the device windowed or full screen. From then on the events drive the object:
 * the back-buffer view is shut down before a reset or shutdown and pointed at the back buffer
 * again once the device is up, when the screen context is made or resized. Colour conversions go
 * through the buffer ActiveDrawBuffer gives, while canvas calls look their service up each time
 * and hold it for that call.
 */
#include "draw/draw2d/VXGraphicSystem.h"

#include <new>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawFontRenderer.h"
#include "draw/VXFontRenderer.h"
#include "draw/VXFontSys.h"
#include "draw/draw2d/VXCanvas.h"
#include "event/VXConnectionManager.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32GDI.h"
#include "shell/Win32MessageBox.h"
#include "shell/Win32Monitor.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"

namespace nVXGraphic4 {

namespace {

constexpr const char* kCaption = "VXGraphic4 App";
constexpr uint32_t kShowStyle = 15;

// A service's interface with one reference, or null.
template <class I> I* LookUp(uint32_t serviceId, uint32_t iid) {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr || !framework->GetSystemService(serviceId, iid, &out)) {
        return nullptr;
    }
    return static_cast<I*>(out);
}

// Holds a looked-up service for the length of a call.
template <class I> class cService {
public:
    cService(uint32_t serviceId, uint32_t iid) : mService(LookUp<I>(serviceId, iid)) {}
    ~cService() {
        if (mService != nullptr) {
            mService->Release();
        }
    }
    // Two copies would each release the single reference that the lookup took.
    cService(const cService&) = delete;
    cService& operator=(const cService&) = delete;
    I* operator->() const { return mService; }
    explicit operator bool() const { return mService != nullptr; }
    I* Get() const { return mService; }

private:
    // Null when the lookup failed. The arrow operator does not check, so users test the holder
    // first.
    I* mService;
};

// Works although copying is deleted: since C++17 the returned temporary is built directly in the
// caller's variable.
cService<cICanvas> DeviceCanvas() { return cService<cICanvas>(cICanvas::kServiceID, cICanvas::kIID); }

// An object of the class through the component registry, else from its own factory; one reference.
template <class I> I* Create(uint32_t clsid, cIVXUnknown* (*factory)()) {
    void* out = nullptr;
    if (cIVXCOM* com = VXCOM(); com != nullptr && com->GetClassObject(clsid, I::kIID, &out)) {
        return static_cast<I*>(out);
    }
    // Without a registry, or when it cannot supply the class, the factory makes the object, and
    // the successful QueryInterface adds the reference that the caller later releases.
    cIVXUnknown* object = factory != nullptr ? factory() : nullptr;
    if (object == nullptr || !object->QueryInterface(I::kIID, &out)) {
        return nullptr;
    }
    return static_cast<I*>(out);
}

// The handle is a plain value, so the interface can be released before it is returned. Null for a
// null canvas or one without the Win32 interface.
HWND CanvasWindow(cICanvas* canvas) {
    void* out = nullptr;
    if (canvas == nullptr || !canvas->QueryInterface(cICanvasW32::kIID, &out)) {
        return nullptr;
    }
    auto* canvasW32 = static_cast<cICanvasW32*>(out);
    const HWND window = canvasW32->Handle();
    canvasW32->Release();
    return window;
}

} // namespace

// A failed allocation leaves the view null instead of throwing, which is why the other methods
// test mBackbuffer before using it.
cVXGraphicSystem::cVXGraphicSystem() : mBackbuffer(new (std::nothrow) cBackbufferAsVXBuffer()) {
    if (mBackbuffer != nullptr) {
        mBackbuffer->AddRef();
    }
}

// The screen context goes first because it draws into the back-buffer view.
cVXGraphicSystem::~cVXGraphicSystem() {
    if (mScreenContext != nullptr) {
        mScreenContext->Release();
    }
    if (mBackbuffer != nullptr) {
        mBackbuffer->Release();
    }
}

bool cVXGraphicSystem::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
    } else if (iid == cIVXGraphicSystem::kIID) {
        *out = static_cast<cIVXGraphicSystem*>(this);
    } else {
        // Other interfaces, cIVXUnknown among them, are left to the behaviour base, whose
        // reference count this class also uses.
        return tBehavior::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cVXGraphicSystem::NumAttributes() const { return static_cast<uint32_t>(cAttributes::Map().size()); }

nVXEvent::tAttributeIDSequence cVXGraphicSystem::AttributeIDs() const {
    // Collects the keys of the attribute map in a new reference-counted vector for the returned
    // sequence to run over.
    cKJAutoRefCount<nVXEvent::cAttributeIDIterator::tIDVector> ids(new nVXEvent::cAttributeIDIterator::tIDVector());
    for (const auto& entry : cAttributes::Map()) {
        ids->push_back(entry.first);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

nVXEvent::cAttributeInfo cVXGraphicSystem::AttributeInfo(uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cAttributes::Map();
    auto found = map.find(attribute);
    // An unknown id gives a default-constructed description, not an error.
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}

bool cVXGraphicSystem::Init() {
    cService<cIVXFontSys> fonts(cIVXFontSys::kServiceID, cIVXFontSys::kIID);
    if (!fonts) {
        return false;
    }
    cIVXFontRenderer* renderer =
        Create<cIVXFontRenderer>(cVXDrawFontRenderer::kCLSID, &VXCOM_CreatecVXDrawFontRenderer);
    if (renderer == nullptr) {
        return false;
    }
    // Init keeps no reference of its own past the next line; from here the renderer's life rests
    // with the font system.
    fonts->SetDefaultFontRenderer(renderer);
    renderer->Release();

    cService<cIGraphicSystem> deviceSystem(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID);
    if (!deviceSystem) {
        return false;
    }
    // The same id names the event at the source and at this object, so HandleNotification can
    // compare against it. The connection has to precede SetUpDevice, or the kCreatedOrReset event
    // that builds the screen context would be missed.
    const uint32_t event = cAttributes::CurrentDeviceEvent().id;
    deviceSystem->ConnectTarget(event, Self(), event);

    // Width 0 means that no resolution was set before Init. That still counts as success, and a
    // device set up later is followed through the events.
    if (mGameResolution.width != 0) {
        return SetUpDevice();
    }
    return true;
}

// Prepares and shows the window, then sets the device up on it. Fails before touching the window
// if the canvas, the device, the enumeration or the format manager is missing.
bool cVXGraphicSystem::SetUpDevice() {
    cService<cICanvas> canvas = DeviceCanvas();
    cIDevice* device = nKJGraphic4::CurrentDevice();
    cIDeviceEnum* enumeration = nKJGraphic4::CurrentDeviceEnum();
    cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    if (!canvas || device == nullptr || enumeration == nullptr || formats == nullptr) {
        return false;
    }
    const auto width = static_cast<int32_t>(mGameResolution.width);
    const auto height = static_cast<int32_t>(mGameResolution.height);
    const auto depth = static_cast<int32_t>(mGameResolution.bitsPerPixel);
    canvas->SetCaption(kCaption);
    // Sizes the client area, not the outer window, so a resolution of 800 by 600 gives a drawing
    // area of exactly that size with the borders outside it. Centring comes after, since it
    // depends on the size.
    canvas->SetClientAreaSize(width, height);
    canvas->CenterClientAreaOnMonitor(device->DisplayMonitor());
    canvas->Show(kShowStyle);

    // Windowed mode is a preference: if no format fits or the set-up fails, control falls through
    // to the full-screen path.
    if (mWindowed) {
        // The unknown format takes the place of a display format here; the full-screen path asks
        // for back-buffer formats that go with the display format it picked.
        cIPixelFormat* format = nKJGraphic4::FindPixelFormatARGB(
            enumeration->PixelFormats(cIDeviceEnum::kBackbuffer, formats->PixelFormatUnknown(), 0), depth, 0);
        if (format != nullptr && nKJGraphic4::SetupDeviceAsWindowed(0xFFFFFFFF, format, nullptr, 1, 0, 0, 0)) {
            return true;
        }
    }
    // Each choice narrows the next: first a display format of the wanted depth, then a back-buffer
    // format that goes with it, then a mode of the wanted size among that format's modes. Finding
    // none at any step ends the set-up with false.
    cIPixelFormat* displayFormat = nKJGraphic4::FindPixelFormatARGB(enumeration->DisplayModeFormats(), depth, 0);
    if (displayFormat == nullptr) {
        return false;
    }
    cIPixelFormat* backbufferFormat = nKJGraphic4::FindPixelFormatARGB(
        enumeration->PixelFormats(cIDeviceEnum::kBackbuffer, displayFormat, 0), depth, 0);
    if (backbufferFormat == nullptr) {
        return false;
    }
    cDisplayMode mode;
    if (!nKJGraphic4::FindDisplayMode(&mode, enumeration->DisplayModes(displayFormat), width, height, 16, 32, 0,
                                      1000)) {
        return false;
    }
    // The mode carries the display format; the back-buffer format goes in its own place and the device picks
    // the depth-stencil format.
    return nKJGraphic4::SetupDeviceAsFullscreen(0xFFFFFFFF, mode, backbufferFormat, nullptr, 1, 0, 0, 0);
}

// Undoes what Init and the device events built up. The view object itself stays until the
// destructor, so a later Init can use it again.
bool cVXGraphicSystem::Shutdown() {
    if (mBackbuffer != nullptr) {
        mBackbuffer->Shutdown();
    }
    if (mScreenContext != nullptr) {
        mScreenContext->Release();
        mScreenContext = nullptr;
    }
    cService<cIVXFontSys> fonts(cIVXFontSys::kServiceID, cIVXFontSys::kIID);
    if (fonts) {
        fonts->SetDefaultFontRenderer(nullptr);
    }
    if (nVXEvent::cIConnectionManager* manager = ConnectionManager()) {
        // Afterwards device events no longer reach HandleNotification, which would otherwise point
        // the view at a back buffer again.
        manager->BreakConnections(Self());
    }
    return true;
}

void cVXGraphicSystem::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                          nVXEvent::cIAbstractBehaviorType* sender) {
    tBehavior::HandleNotification(attribute, index, body, sender);
    // The type check is what makes the static_cast below valid; the attribute id alone says
    // nothing about the class of the body.
    if (attribute != cAttributes::CurrentDeviceEvent().id || body.TypeID() != cDeviceEvent::kTypeID) {
        return;
    }
    switch (static_cast<const cDeviceEvent&>(body).kind) {
    case cDeviceEvent::kAboutToCreateOrReset:
    case cDeviceEvent::kAboutToShutdown:
        // The view must let go of the old back buffer before the device replaces or destroys it.
        // The screen context is kept, and kCreatedOrReset makes the view usable again.
        if (mBackbuffer != nullptr) {
            mBackbuffer->Shutdown();
        }
        break;
    case cDeviceEvent::kCreatedOrReset:
        OnDeviceSetUp();
        break;
    default:
        break;
    }
}

void cVXGraphicSystem::OnDeviceSetUp() {
    cIDevice* device = nKJGraphic4::CurrentDevice();
    if (mBackbuffer == nullptr || device == nullptr) {
        return;
    }
    mBackbuffer->InitForBackBuffer(device->Backbuffer(0));
    // After a reset the existing context still draws into the same view object, so just its size
    // is brought up to date. That has to follow InitForBackBuffer, which gives the view its new
    // buffer.
    if (mScreenContext != nullptr) {
        mScreenContext->ResetSize();
        return;
    }
    cIVXDrawContextAsBuffer* screen =
        Create<cIVXDrawContextAsBuffer>(cVXDrawContextAsBuffer::kCLSID, &VXCOM_CreatecVXDrawContextAsBuffer);
    cIVXDrawContext* context = Create<cIVXDrawContext>(cVXDrawContext::kCLSID, &VXCOM_CreatecVXDrawContext);
    // Both objects are needed. If either is missing, the other is released below and
    // mScreenContext stays null, so the next device set-up tries again.
    if (screen != nullptr && context != nullptr) {
        context->SetTarget(mBackbuffer);
        context->SetBltModulate(true);
        context->SetAlphaBlend(1);
        screen->Init(context, mBackbuffer);
        mScreenContext = screen;
        // The reference now belongs to mScreenContext; clearing the local keeps the release at the
        // end from taking it away.
        screen = nullptr;
    }
    if (context != nullptr) {
        context->Release();
    }
    if (screen != nullptr) {
        screen->Release();
    }
}

bool cVXGraphicSystem::CreateBuffer(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // On success the registry has already written the interface to out; otherwise the built-in
    // factory is tried.
    if (cIVXCOM* com = VXCOM(); com != nullptr && com->GetClassObject(cVXBuffer::kCLSID, iid, out)) {
        return true;
    }
    cIVXUnknown* buffer = VXCOM_CreatecVXBuffer();
    if (buffer == nullptr) {
        return false;
    }
    if (!buffer->QueryInterface(iid, out)) {
        // Its count is still 0: the first reference and its release destroy it.
        buffer->AddRef();
        buffer->Release();
        return false;
    }
    return true;
}

bool cVXGraphicSystem::CreateBuffer(cIVXBuffer** out) {
    // The cast holds because kIID asks for exactly the interface that out points to. A null out is
    // caught by the other overload.
    return CreateBuffer(cIVXBuffer::kIID, reinterpret_cast<void**>(out));
}

// Callers here use the result without releasing it and test it for null, since the view may never
// have been allocated.
cIVXBuffer* cVXGraphicSystem::ActiveDrawBuffer() {
    if (mScreenContext != nullptr) {
        return mScreenContext->AsIVXBuffer();
    }
    return mBackbuffer;
}

cVXBufferColorType cVXGraphicSystem::GetScreenColorType() {
    cIVXBuffer* buffer = ActiveDrawBuffer();
    return buffer != nullptr ? buffer->GetColorType() : cVXBufferColorType{};
}

// Reports a missing buffer separately and leaves out untouched, whereas the overload below returns
// 0, which may also be a real colour value.
bool cVXGraphicSystem::ConvertRGBValueToNative(uint32_t& out, uint8_t red, uint8_t green, uint8_t blue) {
    cIVXBuffer* buffer = ActiveDrawBuffer();
    if (buffer == nullptr) {
        return false;
    }
    out = buffer->ConvertRGBValueToNative(red, green, blue);
    return true;
}

uint32_t cVXGraphicSystem::ConvertRGBValueToNative(uint8_t red, uint8_t green, uint8_t blue) {
    cIVXBuffer* buffer = ActiveDrawBuffer();
    return buffer != nullptr ? buffer->ConvertRGBValueToNative(red, green, blue) : 0;
}

bool cVXGraphicSystem::ConvertNativeValueToRGB(uint32_t value, uint8_t& red, uint8_t& green, uint8_t& blue) {
    cIVXBuffer* buffer = ActiveDrawBuffer();
    return buffer != nullptr && buffer->ConvertNativeValueToRGB(value, red, green, blue);
}

cVXDisplayMetrics cVXGraphicSystem::GetScreenMetrics() {
    cVXDisplayMetrics metrics;
    cService<cIGraphicSystem> deviceSystem(cIGraphicSystem::kServiceID, cIGraphicSystem::kIID);
    // Once a device exists its current display mode is the source. If the enumeration is missing
    // even so, the metrics stay all zero and the desktop is not asked.
    if (deviceSystem && deviceSystem->NumDevices() > 0) {
        if (cIDeviceEnum* enumeration = nKJGraphic4::CurrentDeviceEnum()) {
            const cDisplayMode mode = enumeration->CurrentDisplayMode();
            metrics.width = mode.width;
            metrics.height = mode.height;
            metrics.bitsPerPixel = mode.format != nullptr ? static_cast<uint32_t>(mode.format->BitsPerPixel()) : 0;
        }
        return metrics;
    }
    metrics.width = static_cast<uint32_t>(GetSystemMetrics(0));
    metrics.height = static_cast<uint32_t>(GetSystemMetrics(1));
    // A null window gives the device context of the whole screen, which must be handed back with
    // ReleaseDC. If there is none, the depth stays 0.
    if (HDC screen = GetDC(nullptr)) {
        metrics.bitsPerPixel = static_cast<uint32_t>(GetDeviceCaps(screen, 12) * GetDeviceCaps(screen, 14));
        ReleaseDC(nullptr, screen);
    }
    return metrics;
}

// Asks the device and not mWindowed, so the answer is also right when a windowed set-up fell back
// to full screen.
bool cVXGraphicSystem::IsFullScreenMode() {
    cIDevice* device = nKJGraphic4::CurrentDevice();
    return device != nullptr && device->IsFullscreen();
}

bool cVXGraphicSystem::GetCanvas(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Whichever interface iid names, cIVXUnknown is enough here, as the code just counts
    // references on it. The holder gives its own reference back on return, so the caller gets a
    // separate one.
    cService<cIVXUnknown> canvas(cIVXCanvas::kServiceID, iid);
    if (!canvas) {
        return false;
    }
    // The caller's reference.
    canvas->AddRef();
    *out = canvas.Get();
    return true;
}

cIVXCanvas* cVXGraphicSystem::GetCanvas() {
    cService<cIVXCanvas> canvas(cIVXCanvas::kServiceID, cIVXCanvas::kIID);
    // The holder's reference is released as this returns, so the pointer is borrowed and good just
    // as long as something else keeps the canvas alive.
    return canvas.Get();
}

// Each successful pause needs its own UnpauseDraw, because locks nest.
bool cVXGraphicSystem::PauseDraw() {
    cService<cICanvas> canvas = DeviceCanvas();
    if (!canvas) {
        return false;
    }
    canvas->LockUpdate();
    return true;
}

bool cVXGraphicSystem::UnpauseDraw() {
    cService<cICanvas> canvas = DeviceCanvas();
    if (!canvas) {
        return false;
    }
    canvas->UnlockUpdate();
    // After two pauses the first unpause returns true and the second false. False therefore means
    // that drawing runs again, or that there is no canvas.
    return !canvas->IsUpdateEnabled();
}

bool cVXGraphicSystem::IsDrawPaused() {
    cService<cICanvas> canvas = DeviceCanvas();
    return canvas && !canvas->IsUpdateEnabled();
}

int32_t cVXGraphicSystem::MessageBoxA(const cIVXString& text, const cIVXString& caption) {
    cService<cICanvas> canvas = DeviceCanvas();
    if (!canvas) {
        return 0;
    }
    // Updates stay locked while the modal box is open. Thanks to nesting, a pause the caller had
    // already made is still in force afterwards.
    PauseDraw();
    // The leading colons pick the Win32 function; without them the name would mean this method.
    const int32_t result = ::MessageBoxA(CanvasWindow(canvas.Get()), text.ToChar(), caption.ToChar(), 0);
    UnpauseDraw();
    return result;
}

// Reports a fixed 1.1 without asking a driver.
bool cVXGraphicSystem::GetVideoDriverVersionInformation(uint32_t& major, uint32_t& minor) {
    major = 1;
    minor = 1;
    return true;
}

bool cVXGraphicSystem::GetCursorPosition(int32_t& x, int32_t& y) {
    cService<cICanvas> canvas = DeviceCanvas();
    POINT point{};
    if (!canvas || !GetCursorPos(&point)) {
        return false;
    }
    // Turns screen coordinates into client ones: with the client area's corner at (100, 50), a
    // cursor at (130, 45) gives (30, -5). Values can thus be negative or exceed the client size
    // when the cursor is outside. On failure x and y stay as they were.
    ScreenToClient(CanvasWindow(canvas.Get()), &point);
    x = point.x;
    y = point.y;
    return true;
}

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecVXGraphicSystem() {
    // Two bases lead to cIVXUnknown, so the cast names the one to go through.
    return static_cast<cIVXGraphicSystem*>(new nVXGraphic4::cVXGraphicSystem());
}
uint32_t VXCOM_nVXGraphic4_cVXGraphicSystemCLSID() { return nVXGraphic4::cVXGraphicSystem::kCLSID; }
