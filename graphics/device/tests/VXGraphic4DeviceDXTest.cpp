#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventSystemService.h"
#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXFrameWorkW32.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "host/VXProcessLock.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNShellState.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXFakeDirect3D.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWindowTestHost.h"
#include "testing/VXRecordingD3DDevice.h"

using namespace nVXGraphic4;
using vx::testing::MultiAdapterDirect3D;
using vx::testing::RecordingD3DDevice;

namespace {

using vx::testing::SDLHost;

// The framework of these tests: the event system for the wires, the Win32 side for the main window, and
// the order in which services arrive.
class DeviceFrameWork : public vx::testing::EventFrameWorkW32 {
public:
    // The ID is logged before the service is passed on, so the list shows the order of arrival. A
    // null service is logged as 0, which makes it visible to tests that compare or count the list.
    bool AddSystemService(cIVXSystemService* service) override {
        added.push_back(service != nullptr ? service->GetServiceID() : 0);
        return FakeFrameWork::AddSystemService(service);
    }

    std::vector<uint32_t> added;
};

// What a listener heard, in order: the attribute and the body's one member.
struct Heard {
    uint32_t attribute;
    // Stays 0 when the body is neither of the two event types the listener decodes.
    uint32_t value;
    bool operator==(const Heard&) const = default;
};

// Turns each device notification into a Heard entry and can run a hook in the middle of a frame.
// It is reference counted: whoever makes one takes a reference with AddRef and gives it back with
// Release, and does not delete it.
class Listener
    : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded>;

public:
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        tBase::HandleNotification(attribute, index, body, sender);
        // Connection notices go to the base class but are not logged, so the sequences the tests
        // compare hold device events alone.
        if (attribute == nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            return;
        }
        uint32_t value = 0;
        // The type ID is compared before Assign, so the body is read as the type it says it is. A
        // body of another type still gets an entry with value 0, which is enough for tests that
        // only count an attribute.
        if (body.TypeID() == cDeviceEvent::kTypeID) {
            cDeviceEvent member;
            member.Assign(body);
            value = member.kind;
        } else if (body.TypeID() == cDeviceRenderSceneEvent::kTypeID) {
            cDeviceRenderSceneEvent member;
            member.Assign(body);
            value = member.phase;
        }
        heard.push_back({attribute, value});
        // The entry is stored before the hook runs. A hook that throws in phase 1 therefore still
        // leaves that phase in the list, and the listener test below relies on it when it expects
        // {0, 1}.
        if (attribute == nEvents::kCurrentDeviceRenderSceneEvent.id && onPhase) {
            onPhase(value);
        }
    }
    // Picks out the values of one attribute in the order they were heard. How they interleaved
    // with other attributes is lost; the heard list itself still has it.
    std::vector<uint32_t> Values(const nVXEvent::cAttributeInfo& attribute) const {
        std::vector<uint32_t> values;
        for (const Heard& entry : heard) {
            if (entry.attribute == attribute.id) {
                values.push_back(entry.value);
            }
        }
        return values;
    }

    std::vector<Heard> heard;
    // Run for render-scene phases only, and skipped while empty. An exception it throws leaves
    // through HandleNotification into the code that sent the event.
    std::function<void(uint32_t)> onPhase;
};

// The display is part of the lock name, so test processes on different displays do not share a
// lock. With DISPLAY set to ":99" the name is "XInputTest:99"; with it unset the name is just
// "XInputTest".
std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

using Image = vx::testing::BackBufferPicture;
using vx::testing::ReadBack;

// Compares the three low bytes one by one and ignores the top byte, since the shift stops before
// 24. With the default tolerance, 0x424080 matches 0x404080 because the difference is 2, while
// 0x434080 does not. The slack absorbs rounding in the renderer.
bool Near(uint32_t pixel, uint32_t want, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) >
            tolerance) {
            return false;
        }
    }
    return true;
}

// Builds a request with the display mode left at its default, which the tests rely on to mean a
// window. Full-screen tests start from this and fill in displayMode afterwards. The values are
// requests: the device may correct them, as the buffer and multisample tests show.
cDeviceSetupParam Windowed(uint32_t buffers = 1, uint32_t flags = 0, uint32_t multisample = 0) {
    cDeviceSetupParam param;
    // The format the back buffer is read back in.
    param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
    param.backbufferCount = buffers;
    param.multisampleLevel = multisample;
    param.configFlags = flags;
    return param;
}

// The graphics module started by its director over a fake Direct3D object in front of the emulation's,
// with the real canvas on the X server under xvfb-run (these fail without a display).
class DeviceDX : public ::testing::Test {
protected:
    void SetUp() override {
        // The lock comes before any use of the display. A failed assertion here ends SetUp and
        // gtest skips the test body, but TearDown still runs.
        ASSERT_TRUE(mXInput.Acquire());
        ASSERT_TRUE(SDLHost().Ready()) << "no display: run the tests under xvfb-run";
        mPrevious = KJGetFramework();
        KJSetFramework(&Framework());
        // The framework object outlives each test, so the log of added services has to be emptied
        // for the next one.
        Framework().added.clear();
        // These hooks are in place before Start creates the canvas, which needs them to make its
        // window. TearDown sets each of them back to null.
        KRN::SetEventSource(SDLHost().source.get());
        KRN::SetDisplayServices(SDLHost().display.get());
        KRN::SetWindowFactory(SDLHost().windows.get());
        KRN::SetKeyboardLayout(SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        // A static initialiser runs once per process, which suits a framework and a director that
        // live across tests. The comma operator evaluates from left to right, so the director is
        // adopted before RealInit runs, and the final true is the stored value.
        static const bool sAdopted = (KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector()),
                                      Framework().COM().RealInit(), true);
        (void)sAdopted;
        mFake = std::make_unique<MultiAdapterDirect3D>(1);
        ASSERT_TRUE(mFake->Ok());
        // Install and the creation hook both come before Start, because the graphic system asks
        // for its Direct3D object during Init.
        mFake->Install();
        cGraphicSystemDX::SetDirect3DCreate(&MultiAdapterDirect3D::Create);
        mListener = new Listener();
        // This reference belongs to the fixture. It keeps the listener readable however many
        // connections come and go, until TearDown releases it.
        mListener->AddRef();
    }

    // Undoes SetUp and Start in an order that matters: devices first, then the canvas service,
    // then the window, then leftover messages and last the hooks they all used. The null checks
    // cover a Start that stopped at a failed assertion before storing its pointers.
    void TearDown() override {
        if (mSystem != nullptr) {
            // Devices present into the canvas window, so they are shut down while that window
            // still exists.
            mSystem->Shutdown();
            Framework().RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        // Start gave back its own reference to the canvas, so removing the service may end the
        // object. The window handle has to be read before that.
        HWND window = mCanvas != nullptr ? mCanvas->Handle() : nullptr;
        if (mCanvas != nullptr) {
            Framework().RemoveSystemService(mCanvas);
            mCanvas = nullptr;
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG msg;
        // Empties the queue so that messages of this window do not reach the next test. The limit
        // of 1000 keeps a window that goes on posting messages from hanging the run.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
        PurgeMSGQueue(nullptr);
        mListener->Release();
        // The creation hook is cleared before the fake object is destroyed, so no later creation
        // can go through a dead object.
        cGraphicSystemDX::SetDirect3DCreate(nullptr);
        mFake.reset();
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
        GameDisplay::ResetForTesting();
        KJSetFramework(mPrevious);
    }

    static DeviceFrameWork& Framework() {
        // Made once and not deleted, so it also outlives static destruction. The one-time adoption
        // in SetUp is bound to this very instance; a new framework for each test would have no
        // classes to start from.
        static auto* framework = new DeviceFrameWork();
        return *framework;
    }

    // What the framework does at start-up: the director adds the services, which start in priority order.
    void Start(UINT adapters = 1) {
        // Set before Init below, which makes the devices from the adapters it finds.
        mFake->adapterCount = adapters;
        ASSERT_TRUE(GetVXGraphic4COMDllDirector()->OnStart(&Framework().COM()));
        void* out = nullptr;
        ASSERT_TRUE(Framework().GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out));
        // The void pointer holds a cICanvasW32 pointer, so it is cast back to exactly that type
        // first. Going straight to the class could miss the pointer adjustment that a base class
        // may need.
        mCanvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
        // GetSystemService hands out a counted reference, which is given back at once. From here
        // mCanvas is borrowed and is valid as long as the framework keeps the service; the same
        // goes for mSystem.
        mCanvas->Release();
        ASSERT_TRUE(Framework().GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out));
        mSystem = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
        mSystem->Release();
        // Connected before the system is initialised, so that the kDevicesChanged notification
        // sent by Init is heard. The first test counts exactly one.
        for (const nVXEvent::cAttributeInfo* attribute :
             {&nEvents::kCurrentDeviceEvent, &nEvents::kCurrentDeviceRenderSceneEvent, &nEvents::kDevicesChanged}) {
            mSystem->ConnectTarget(attribute->id, mListener, attribute->id);
        }
        // The canvas needs its window, size and style before the graphic system is initialised.
        // The client size of 160 by 120 is what the back-buffer and pixel checks expect later.
        ASSERT_TRUE(mCanvas->Init());
        mCanvas->SetClientAreaSize(160, 120);
        mCanvas->Show(cCanvasW32::kStyleCaption);
        ASSERT_TRUE(mSystem->Init());
    }

    // Looked up afresh on each call, because tests change the current device number and a display
    // change may replace the device objects.
    cDeviceDX* Current() const { return mSystem->DeviceDX(mSystem->CurrentDeviceNum()); }
    // Null when there is no current device or when it holds no Direct3D device. A recorder belongs
    // to one Direct3D device, so after a set-up that creates another one the call has to be made
    // again, and calls logged or results injected on the old recorder do not carry over.
    RecordingD3DDevice* Recorder() const {
        return Current() != nullptr ? dynamic_cast<RecordingD3DDevice*>(Current()->Direct3DDevice()) : nullptr;
    }
    // Forgets what was heard during set-up, so a test sees only the events it causes itself. A
    // failed assertion leaves this helper but not the calling test.
    void SetUpWindowed(const cDeviceSetupParam& param = Windowed()) {
        ASSERT_TRUE(Current()->Setup(param));
        mListener->heard.clear();
    }
    // Sends the event from the canvas itself, without waiting for a window message, so a frame
    // runs at a known point in the test.
    void Paint() { mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kPaint)); }
    void Timer() { mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kTimer)); }

    // Declared first and therefore destroyed last, after the members below it and after TearDown
    // has taken the window down.
    vx::host::ProcessLock mXInput{XInputLockName()};
    cIVXFrameWork* mPrevious = nullptr;
    std::unique_ptr<MultiAdapterDirect3D> mFake;
    // Borrowed pointers, set by Start and reset by TearDown; the framework's services hold the
    // references.
    cCanvasW32* mCanvas = nullptr;
    cGraphicSystemDX* mSystem = nullptr;
    Listener* mListener = nullptr;
};

// Start-up through the director: each listed class can be made, the canvas is added before the
// graphic system, and Init makes a device without setting it up.
TEST_F(DeviceDX, DirectorRegistersItsClassesAndStartsCanvasThenGraphicSystem) {
    cKJCOMDllDirector* director = GetVXGraphic4COMDllDirector();
    EXPECT_EQ(director, GetVXGraphic4COMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0x3B63609Cu);
    for (uint32_t clsid : {0xBB637286u, 0x855227CDu, 0x7B64CE01u, 0xBB782354u, 0x3B75B71Bu, 0x7B75B73Au, 0x5B75B757u,
                           0x4DEE64D7u, 0xBB892198u, 0xE944343Du, 0x3BFFEC52u, 0xBBFFFCE5u, 0x9BFFF0EAu, 0x9C043807u}) {
        // Released at the end of each pass, so the classes are tested one instance at a time.
        cKJAutoRefCount<cIVXUnknown> made;
        EXPECT_TRUE(Framework().COM().GetClassObject(clsid, cIVXUnknown::kIID, made.AsPPVoidParam()))
            << std::hex << clsid;
    }
    Start();
    EXPECT_EQ(Framework().added, (std::vector<uint32_t>{cICanvas::kServiceID, cIGraphicSystem::kServiceID}));
    // The canvas must have the higher priority, since services start in priority order and the
    // graphic system needs the window.
    EXPECT_GT(mCanvas->GetServicePriority(), mSystem->GetServicePriority());
    EXPECT_EQ(mSystem->NumDevices(), 1);
    EXPECT_EQ(mSystem->CurrentDeviceNum(), 0);
    EXPECT_EQ(mListener->Values(nEvents::kDevicesChanged).size(), 1u);
    EXPECT_FALSE(Current()->WasSetup());
}

// OnStart reports success even when nothing can be made or when it is given no COM object. It must
// then add nothing at all: a null service would show up in the log as 0.
TEST_F(DeviceDX, OnStartAddsNoServiceThatCouldNotBeMade) {
    Framework().added.clear();
    // A director of its own and an empty COM object, so the classes adopted in SetUp are not found
    // through it.
    cDllCOMDirector unadopted;
    cVXCOM emptyCOM;
    EXPECT_TRUE(unadopted.OnStart(&emptyCOM));
    EXPECT_TRUE(unadopted.OnStart(nullptr));
    EXPECT_TRUE(Framework().added.empty());
}

TEST_F(DeviceDX, WindowedSetupSendsEventsAndPresentsStartupFrames) {
    Start();
    ASSERT_TRUE(Current()->Setup(Windowed()));
    // A successful set-up announces kinds 0, 1 and 2 in that order. Later tests use the point
    // where this sequence breaks off to tell how far a failed set-up or reset got.
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_NE(Recorder(), nullptr);
    // One back buffer gives two start-up frames, the number of buffers plus one.
    EXPECT_EQ(Recorder()->Count("Present"), 2u);
    for (const RecordingD3DDevice::Call& clear : Recorder()->CallsOf("Clear")) {
        EXPECT_EQ(clear.args[2], D3DCLEAR_TARGET);
        // Clear colours are packed with red in the top byte and alpha in the lowest, so 0x404080FF
        // appears as 0x404080 in the picture read back below.
        EXPECT_EQ(clear.args[3], 0x404080FFu);
    }
    EXPECT_TRUE(Current()->IsOperational());
    EXPECT_FALSE(Current()->IsFullscreen());
    EXPECT_EQ(Current()->NumBackbuffers(), 1u);
    ASSERT_NE(Current()->Backbuffer(0), nullptr);
    EXPECT_EQ(Current()->Backbuffer(0)->Width(), 160);
    EXPECT_EQ(Current()->Backbuffer(0)->Height(), 120);
    // With one buffer, index 0 is the only valid one. The next index and a negative one both give
    // null and do not fail.
    EXPECT_EQ(Current()->Backbuffer(1), nullptr);
    EXPECT_EQ(Current()->Backbuffer(-1), nullptr);
    EXPECT_NE(Current()->BackbufferDepthStencilSurface(), nullptr);
    const Image image = ReadBack(Current()->Direct3DDevice());
    ASSERT_EQ(image.width, 160u);
    EXPECT_TRUE(Near(image.At(0, 0), 0x404080));
    EXPECT_TRUE(Near(image.At(159, 119), 0x404080));
}

// One paint gives phases 0, 1 and 2, with the Direct3D scene open during phase 1 only. The
// listener draws a triangle there, and each pixel is then compared with the triangle's geometry.
TEST_F(DeviceDX, PaintSendsThreePhasesAroundOneSceneAndDrawsTheTriangle) {
    Start();
    SetUpWindowed();
    // A triangle in screen coordinates, drawn in phase 1: (20, 20), (140, 20), (20, 100).
    // Vertex colours are red, green, blue and alpha bytes in memory.
    struct Vertex {
        float x, y, z, rhw;
        uint8_t rgba[4];
    };
    const Vertex triangle[3] = {{20, 20, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}},
                                {140, 20, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}},
                                {20, 100, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}}};
    // Notes for each phase whether the scene was open. The expected {0, 1, 0} puts BeginScene
    // between phases 0 and 1 and EndScene between phases 1 and 2.
    std::vector<uint32_t> scenes;
    mListener->onPhase = [&](uint32_t phase) {
        scenes.push_back(Current()->IsInRenderScene() ? 1 : 0);
        if (phase != cDeviceRenderSceneEvent::kInScene) {
            return;
        }
        IDirect3DDevice9* device = Current()->Direct3DDevice();
        // Opaque black, with alpha in the lowest byte. It replaces whatever background the device
        // cleared to, so pixels outside the triangle have a known colour.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
        // Value 1 turns culling off, so the winding of the three vertices does not matter.
        device->SetRenderState(D3DRS_CULLMODE, 1);
        // The colour stage passes the vertex colour straight through, so the result does not
        // depend on a bound texture.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    };
    // Drops the calls made during set-up, including the start-up Present calls, so the counts
    // below belong to this one frame.
    Recorder()->Clear();
    Paint();
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceRenderSceneEvent), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(scenes, (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(Recorder()->Count("BeginScene"), 1u);
    EXPECT_EQ(Recorder()->Count("EndScene"), 1u);
    EXPECT_EQ(Recorder()->Count("Present"), 1u);
    // The reference: a pixel centre more than 1.5 pixels inside the three edges is green, one more than
    // 1.5 pixels outside is black; the pixels along the edges are not judged.
    const Image image = ReadBack(Current()->Direct3DDevice());
    ASSERT_EQ(image.width, 160u);
    int inside = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            // Signed distances to the edges x = 20, y = 20 and the hypotenuse 80 (x - 20) + 120 (y - 20) = 9600.
            const double hypotenuse = (9600.0 - 80.0 * (px - 20) - 120.0 * (py - 20)) / std::hypot(80.0, 120.0);
            // The smallest of the three distances is positive only inside all three edges. For
            // pixel (40, 40) the centre is (40.5, 40.5): the distances are 20.5, 20.5 and 5500 /
            // 144.2, about 38.1, so the margin is 20.5 and the pixel must be green.
            const double margin = std::min({px - 20, py - 20, hypotenuse});
            if (margin > 1.5) {
                ++inside;
                EXPECT_TRUE(Near(image.At(x, y), 0x20C040)) << x << "," << y << std::hex << " " << image.At(x, y);
            } else if (margin < -1.5) {
                EXPECT_TRUE(Near(image.At(x, y), 0x000000)) << x << "," << y << std::hex << " " << image.At(x, y);
            }
            // Ends the scan at the first failure; otherwise a wrong picture could print a message
            // for each of its 19200 pixels.
            if (HasFailure()) {
                return;
            }
        }
    }
    // Makes sure the scan really judged the triangle. Its area is 120 * 80 / 2 = 4800, and leaving
    // out a strip 1.5 pixels wide along the edges keeps about 4300 pixels.
    EXPECT_GT(inside, 4000);
}

// A Direct3D exception thrown by a listener in phase 1 must not leave the scene open. The device
// closes the scene, skips phase 2 and Present, and does not let the exception out of the paint.
TEST_F(DeviceDX, ListenerThrowingInTheSceneLeavesItClosed) {
    Start();
    SetUpWindowed();
    mListener->onPhase = [](uint32_t phase) {
        if (phase == cDeviceRenderSceneEvent::kInScene) {
            throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
        }
    };
    Recorder()->Clear();
    Paint();
    EXPECT_EQ(Current()->SceneCount(), 0u);
    EXPECT_FALSE(Current()->IsInRenderScene());
    EXPECT_EQ(Recorder()->Count("BeginScene"), 1u);
    // EndScene is still called once. Without it the scene count would stay above zero and the next
    // frame would not open a scene of its own.
    EXPECT_EQ(Recorder()->Count("EndScene"), 1u);
    EXPECT_EQ(Recorder()->Count("Present"), 0u);
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceRenderSceneEvent), (std::vector<uint32_t>{0, 1}));
    // The next frame opens and closes its scene as usual.
    mListener->onPhase = nullptr;
    // The counts are totals for both frames, because the recorder was not cleared in between: two
    // scenes begun and two ended.
    Paint();
    EXPECT_EQ(Recorder()->Count("BeginScene"), 2u);
    EXPECT_EQ(Recorder()->Count("EndScene"), 2u);
    EXPECT_TRUE(Current()->IsOperational());
}

// Begin and end calls are counted. Two begins take the count to 2 but open one Direct3D scene; the
// first end brings it to 1 and calls nothing, and the second brings it to 0 and calls EndScene.
TEST_F(DeviceDX, NestedBeginRenderOpensOneScene) {
    Start();
    SetUpWindowed();
    Recorder()->Clear();
    Current()->BeginRender();
    Current()->BeginRender();
    EXPECT_TRUE(Current()->IsInRenderScene());
    Current()->EndRender();
    EXPECT_EQ(Recorder()->Count("EndScene"), 0u);
    Current()->EndRender();
    EXPECT_EQ(Recorder()->Count("BeginScene"), 1u);
    EXPECT_EQ(Recorder()->Count("EndScene"), 1u);
    EXPECT_FALSE(Current()->IsInRenderScene());
}

// A size event resets the device only when the window is not minimised, is no longer being sized
// and really has another size.
TEST_F(DeviceDX, ResizingResetsToTheNewSizeButAMinimisedWindowNever) {
    Start();
    SetUpWindowed();
    Recorder()->Clear();
    // Minimised: the rectangle is empty and nothing is reset.
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(0, 0, 0, 0, cCanvasSizeMoveEvent::kMinimized | cCanvasSizeMoveEvent::kSized));
    // Still being sized.
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(0, 0, 200, 150, cCanvasSizeMoveEvent::kInSizeMove));
    // The same size.
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(10, 10, 170, 130, cCanvasSizeMoveEvent::kMoved));
    // The last of the three events runs from (10, 10) to (170, 130), which is still 160 by 120.
    // Only the position changed, so there was nothing to reset.
    EXPECT_EQ(Recorder()->Count("Reset"), 0u);
    // The window's own size event resets the device, and a repeated one finds the size already right.
    mCanvas->SetClientAreaSize(200, 150);
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(0, 0, 200, 150, cCanvasSizeMoveEvent::kSized));
    // At least one and not exactly one, because the real window sends size events of its own and
    // their number is not fixed here.
    EXPECT_GE(Recorder()->Count("Reset"), 1u);
    ASSERT_NE(Current()->Backbuffer(0), nullptr);
    EXPECT_EQ(Current()->Backbuffer(0)->Width(), 200);
    EXPECT_EQ(Current()->Backbuffer(0)->Height(), 150);
    EXPECT_EQ(ReadBack(Current()->Direct3DDevice()).width, 200u);
    // A windowed reset presents no start-up frames.
    EXPECT_EQ(Recorder()->Count("Present"), 0u);
    EXPECT_TRUE(Current()->IsOperational());
}

// A Present that reports a lost device puts the device in the lost state, which is announced once
// as kind 4. Timer and paint events then ask whether it can be reset, and a not-reset answer
// starts the recovery.
TEST_F(DeviceDX, LostPresentSendsKindFourOnceAndNotResetRecovers) {
    Start();
    SetUpWindowed();
    Recorder()->Inject("Present", kD3DErrDeviceLost);
    Paint();
    EXPECT_TRUE(Current()->IsLost());
    Recorder()->Inject("TestCooperativeLevel", kD3DErrDeviceLost);
    Paint();
    Timer();
    // The failing Present and the two later checks give a single kind 4: entering the lost state
    // again while already lost is silent.
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{4}));
    // Lost frames are not drawn.
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceRenderSceneEvent), (std::vector<uint32_t>{0, 1, 2}));
    mListener->heard.clear();
    // Not reset means that the device may now be reset. The timer event alone brings it back, with
    // no paint needed, and announces 0, 1 and 2 like a fresh set-up.
    Recorder()->Inject("TestCooperativeLevel", kD3DErrDeviceNotReset);
    Timer();
    EXPECT_FALSE(Current()->IsLost());
    EXPECT_TRUE(Current()->IsOperational());
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{0, 1, 2}));
    Paint();
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceRenderSceneEvent), (std::vector<uint32_t>{0, 1, 2}));
}

// A reset refused as an invalid call is tried once more with fewer back buffers. The first half
// lets the second attempt succeed, the second half refuses both.
TEST_F(DeviceDX, InvalidCallOnResetDropsTheExtraBuffersThenGivesUp) {
    Start();
    // The enumeration offers no multisample level, so the request's level is corrected to none at once
    // and the retries have only the back buffers to drop.
    SetUpWindowed(Windowed(3, 0, 2));
    ASSERT_FALSE(mFake->creations.empty());
    EXPECT_EQ(mFake->creations.back().parameters.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(mFake->creations.back().parameters.BackBufferCount, 3u);
    EXPECT_EQ(Current()->NumBackbuffers(), 3u);
    Recorder()->Clear();
    Recorder()->Inject("Reset", D3DERR_INVALIDCALL, 1);
    Recorder()->Inject("TestCooperativeLevel", kD3DErrDeviceNotReset);
    Timer();
    // The attempt with three buffers is refused and the one with a single buffer goes through, so
    // the device ends with one buffer.
    EXPECT_EQ(Recorder()->Count("Reset"), 2u);
    EXPECT_TRUE(Current()->IsOperational());
    EXPECT_EQ(Current()->NumBackbuffers(), 1u);
    EXPECT_NE(Current()->Backbuffer(0), nullptr);
    EXPECT_EQ(Current()->Backbuffer(1), nullptr);

    ASSERT_TRUE(Current()->Setup(Windowed(3)));
    mListener->heard.clear();
    // Kept in a variable because the device must hold on to this same Direct3D object through the
    // failure; the pointer is compared below.
    RecordingD3DDevice* recorder = Recorder();
    recorder->Clear();
    // Both attempts are refused now, so the device gives up for this round and stays lost.
    recorder->Inject("Reset", D3DERR_INVALIDCALL, 2);
    recorder->Inject("TestCooperativeLevel", kD3DErrDeviceNotReset);
    Timer();
    EXPECT_EQ(recorder->Count("Reset"), 2u);
    EXPECT_TRUE(Current()->IsLost());
    EXPECT_TRUE(Current()->ResetFailed());
    EXPECT_FALSE(Current()->IsOperational());
    EXPECT_TRUE(Current()->WasSetup());
    EXPECT_EQ(Current()->Direct3DDevice(), recorder);
    // Kind 0 announces the start of the reset and kind 4 the lost state it ends in. Kinds 1 and 2
    // are missing because no reset succeeded.
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{0, 4}));
    // The next recovery resets the kept device again.
    recorder->Inject("TestCooperativeLevel", kD3DErrDeviceNotReset);
    // A failed reset is not final: the request and the Direct3D device are both kept, so the next
    // not-reset answer is enough to recover.
    Timer();
    EXPECT_TRUE(Current()->IsOperational());
    EXPECT_EQ(Current()->Direct3DDevice(), recorder);
}

// An internal driver error makes the device try a reset. When the reset gives the same error, the
// device throws and is left lost.
TEST_F(DeviceDX, IncurableInternalErrorThrowsCodeZero) {
    Start();
    SetUpWindowed();
    Recorder()->Inject("TestCooperativeLevel", kD3DErrDriverInternalError);
    Recorder()->Inject("Reset", kD3DErrDriverInternalError);
    try {
        // Called on the device directly and not through Timer(), so the exception comes straight
        // to this handler and does not pass through the event system.
        Current()->HandleCanvasEvent(cCanvasEvent::kTimer);
        ADD_FAILURE() << "no error";
    } catch (const cError& error) {
        EXPECT_EQ(error.Code(), 0);
        EXPECT_STREQ(error.What(), "kInternalDriverError");
    }
    EXPECT_TRUE(Current()->IsLost());
}

// Checks how a request becomes Direct3D presentation parameters: the buffer count is limited, and
// the flags choose the swap effect and the presentation interval.
TEST_F(DeviceDX, BackbufferCountAndSwapEffectFollowTheRequest) {
    Start();
    struct Case {
        uint32_t buffers;
        uint32_t flags;
        uint32_t wantBuffers;
        D3DSWAPEFFECT swap;
        DWORD interval;
    };
    // Five buffers are limited to three. Flag 0x40 selects the copy swap effect, which Direct3D
    // allows with one back buffer only, so five become one. Flag 0x01 gives interval 1, which
    // waits for the vertical retrace, where the others present immediately.
    for (const Case& c : {Case{5, 0, 3, D3DSWAPEFFECT_DISCARD, 0x80000000u}, Case{5, 0x40, 1, D3DSWAPEFFECT_COPY, 0x80000000u},
                          Case{2, 0x01, 2, D3DSWAPEFFECT_DISCARD, 1}}) {
        ASSERT_TRUE(Current()->Setup(Windowed(c.buffers, c.flags))) << c.flags;
        // Refers into the list of creations, so it is taken again after each Setup; a further
        // creation could move the elements.
        const D3DPRESENT_PARAMETERS& made = mFake->creations.back().parameters;
        EXPECT_EQ(made.BackBufferCount, c.wantBuffers) << c.buffers << " " << c.flags;
        EXPECT_EQ(made.SwapEffect, c.swap) << c.flags;
        EXPECT_EQ(made.MultiSampleType, D3DMULTISAMPLE_NONE);
        EXPECT_EQ(made.PresentationInterval, c.interval) << c.flags;
        EXPECT_EQ(made.Windowed, 1);
        // Width 0 lets Direct3D take the size from the client area of the device window, as it
        // does for windowed devices.
        EXPECT_EQ(made.BackBufferWidth, 0u);
        EXPECT_EQ(made.Flags, 4u);
        EXPECT_EQ(made.EnableAutoDepthStencil, 1);
        EXPECT_EQ(made.hDeviceWindow, mCanvas->Handle());
        EXPECT_EQ(Current()->NumBackbuffers(), c.wantBuffers);
        EXPECT_EQ(Current()->Backbuffer(static_cast<int32_t>(c.wantBuffers)), nullptr);
        // Start-up frames: one per back buffer and one more.
        EXPECT_EQ(Recorder()->Count("Present"), c.wantBuffers + 1);
        // Setting up with other flags makes a new Direct3D device.
        Current()->Shutdown();
    }
}

// At most six devices are made, and an adapter whose capabilities cannot be read gets none. The
// same graphic system is shut down and initialised again to cover both.
TEST_F(DeviceDX, SevenAdaptersGiveSixDevicesAndUnreadableAdaptersAreLeftOut) {
    Start(7);
    EXPECT_EQ(mSystem->NumDevices(), 6);
    EXPECT_EQ(mSystem->Device(6), nullptr);
    EXPECT_EQ(mSystem->Device(-1), nullptr);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(mSystem->DeviceDX(i)->Adapter(), static_cast<uint32_t>(i));
    }
    EXPECT_EQ(mSystem->Direct3D(D3DDEVTYPE_HAL), mFake.get());
    EXPECT_EQ(mSystem->Direct3D(D3DDEVTYPE_SW), nullptr);
    EXPECT_FALSE(mSystem->IsSupportedDeviceType(D3DDEVTYPE_SW));
    mSystem->Shutdown();
    EXPECT_EQ(mSystem->NumDevices(), 0);
    EXPECT_EQ(mSystem->CurrentDeviceNum(), -1);
    // Adapter 1 of three is unreadable, so two devices remain. Device numbers stay without gaps:
    // device 1 belongs to adapter 2, and a device number must not be used as an adapter number.
    mFake->failingCaps = {1};
    mFake->adapterCount = 3;
    ASSERT_TRUE(mSystem->Init());
    ASSERT_EQ(mSystem->NumDevices(), 2);
    EXPECT_EQ(mSystem->DeviceDX(1)->Adapter(), 2u);
    mSystem->Shutdown();
    // With each adapter unreadable, Init throws the same error as with no adapters at all.
    mFake->failingCaps = {0, 1, 2};
    try {
        mSystem->Init();
        ADD_FAILURE() << "no error";
    } catch (const cError& error) {
        EXPECT_EQ(error.Code(), cError::kNoAdapters);
    }
}

// The current device follows the window. When a finished move ends on the monitor of another
// adapter, that adapter's device becomes current and takes over the request, and the old device is
// shut down.
TEST_F(DeviceDX, AMoveOntoAnotherAdaptersMonitorMovesTheCurrentDevice) {
    // Adapter 1 drives the window's monitor; adapter 0 another one.
    HMONITOR windowMonitor = mFake->MonitorOf(0);
    // Adapter 0 gets a made-up monitor handle, so only adapter 1 matches the monitor the window is
    // really on.
    mFake->monitors = {{0, reinterpret_cast<HMONITOR>(uintptr_t{0x7E0000AA})}, {1, windowMonitor}};
    Start(2);
    EXPECT_EQ(mSystem->CurrentDeviceNum(), 1);
    EXPECT_EQ(mSystem->DeviceNumFromCanvasClientRect(), 1);
    // Puts the current device on the adapter the window is not on, so that the finished move below
    // has something to correct.
    mSystem->SetCurrentDeviceNum(0);
    // Two buffers and flag 0x20 differ from the defaults of Windowed(), so finding them on device
    // 1 shows that the request was carried over.
    const cDeviceSetupParam param = Windowed(2, 0x20);
    SetUpWindowed(param);
    // Still moving: nothing happens.
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(5, 5, 165, 125, cCanvasSizeMoveEvent::kMoved | cCanvasSizeMoveEvent::kInSizeMove));
    EXPECT_EQ(mSystem->CurrentDeviceNum(), 0);
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(5, 5, 165, 125, cCanvasSizeMoveEvent::kMoved));
    EXPECT_EQ(mSystem->CurrentDeviceNum(), 1);
    EXPECT_FALSE(mSystem->DeviceDX(0)->WasSetup());
    ASSERT_TRUE(mSystem->DeviceDX(1)->IsOperational());
    const cDeviceSetupParam moved = mSystem->DeviceDX(1)->SetupParam();
    EXPECT_EQ(moved.backbufferCount, 2u);
    EXPECT_EQ(moved.configFlags, 0x20u);
    EXPECT_EQ(mFake->creations.back().adapter, 1u);
    // A move within the same monitor changes nothing.
    const size_t creations = mFake->creations.size();
    // Device 1 already matches the monitor, so neither the device number nor the number of
    // creations may change.
    mCanvas->SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                              cCanvasSizeMoveEvent(8, 8, 168, 128, cCanvasSizeMoveEvent::kMoved));
    EXPECT_EQ(mSystem->CurrentDeviceNum(), 1);
    EXPECT_EQ(mFake->creations.size(), creations);
}

// A display change with the same adapters keeps the device objects; with other adapters they are
// all made anew. Either way the set-up itself waits for the next paint.
TEST_F(DeviceDX, NewAdapterIdsOnADisplayChangeRecreateTheDevicesAndDeferTheSetUp) {
    Start(2);
    SetUpWindowed(Windowed(2));
    // Used for the identity check just below and not afterwards, since the second display change
    // replaces the devices and may end this object.
    cDeviceDX* before = Current();
    // The same adapters: the device stays and is set up again on its next paint.
    mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kDisplayModeChanged));
    EXPECT_EQ(Current(), before);
    EXPECT_FALSE(mSystem->PendingSetup());
    EXPECT_TRUE(Current()->IsLost());
    Paint();
    EXPECT_TRUE(Current()->IsOperational());
    // New adapters: new devices, the current one set up on its next paint with the same request.
    mListener->heard.clear();
    // Makes the fake report other adapter identifiers, which is how the graphic system can tell
    // that its devices are out of date.
    mFake->generation = 1;
    mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kDisplayModeChanged));
    EXPECT_EQ(mSystem->NumDevices(), 2);
    EXPECT_EQ(mListener->Values(nEvents::kDevicesChanged).size(), 1u);
    EXPECT_FALSE(mSystem->PendingSetup());
    ASSERT_NE(Current(), nullptr);
    // The request has been handed to the new device but no Direct3D device exists yet, so it
    // counts as set up without being operational.
    EXPECT_TRUE(Current()->WasSetup());
    EXPECT_FALSE(Current()->IsOperational());
    EXPECT_EQ(Current()->Direct3DDevice(), nullptr);
    Paint();
    EXPECT_TRUE(Current()->IsOperational());
    // Two buffers show that the request survived the change of device objects.
    EXPECT_EQ(Current()->NumBackbuffers(), 2u);
}

// The graphic system relays events of the current device only, while kinds 0, 1 and 3 from a
// device also shut down the fragment linkers. The counter is compared with its value after
// start-up.
TEST_F(DeviceDX, CurrentDeviceEventsAreRelayedAndOnlyKindsZeroOneThreeTouchTheLinkers) {
    Start(2);
    const uint32_t linkers = mSystem->FragmentLinkerShutdowns();
    mListener->heard.clear();
    ASSERT_TRUE(Current()->Setup(Windowed()));
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{0, 1, 2}));
    // Set-up sends kinds 0, 1 and 2, of which 0 and 1 count: two shutdowns.
    EXPECT_EQ(mSystem->FragmentLinkerShutdowns(), linkers + 2);
    mListener->heard.clear();
    Current()->EnterLostState();
    // The second call changes nothing, so kind 4 is heard once, and kind 4 leaves the linkers
    // alone.
    Current()->EnterLostState();
    EXPECT_EQ(mSystem->FragmentLinkerShutdowns(), linkers + 2);
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{4}));
    // A device that is not current is not relayed, but still shuts the linkers for kind 0, 1 and 3.
    mListener->heard.clear();
    // With two devices, 1 minus the current number is the other one.
    cDeviceDX* other = mSystem->DeviceDX(1 - mSystem->CurrentDeviceNum());
    other->EnterLostState();
    EXPECT_TRUE(mListener->Values(nEvents::kCurrentDeviceEvent).empty());
    EXPECT_EQ(mSystem->FragmentLinkerShutdowns(), linkers + 2);
    // A lost device that still has its Direct3D device announces its shutdown.
    Current()->Shutdown();
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{3}));
    // Kind 3 is the third shutdown that counts, after kinds 0 and 1 from the set-up.
    EXPECT_EQ(mSystem->FragmentLinkerShutdowns(), linkers + 3);
}

TEST_F(DeviceDX, TheGraphicSystemHandsOutTheResourceManagers) {
    Start(1);
    // Addresses are compared: the graphic system must hand out the shared instances, because
    // resources made through another manager would not be known to them.
    EXPECT_EQ(mSystem->ShaderProgramsManager(), &cShaderProgramsManagerDX::Instance());
    EXPECT_EQ(mSystem->ImageManipulation(), &cImageManipDX::Instance());
    EXPECT_EQ(mSystem->VertexDeclarationsManagerDX(), &cVertexDeclarationsManagerDX::Instance());
}

} // namespace

namespace {

// A full-screen request for a mode the adapter lacks is replaced by a listed one and is not
// refused. Going back to a window then reuses the Direct3D device through a reset.
TEST_F(DeviceDX, AFullScreenModeTheAdapterLacksFallsBackToOneItHas) {
    Start();
    std::vector<cDisplayMode> modes;
    for (tDisplayModeSequence all = Current()->AsIDeviceEnum()->DisplayModes(nullptr); !all.AtEnd(); all.Next()) {
        modes.push_back(all.Current());
    }
    ASSERT_FALSE(modes.empty());
    cDeviceSetupParam param = Windowed(2);
    param.displayMode = modes.front();
    // One by one is a size that stands for a mode the adapter does not have; the refresh rate and
    // format stay those of a real mode.
    param.displayMode.width = 1;
    param.displayMode.height = 1;
    ASSERT_TRUE(Current()->Setup(param));
    const D3DPRESENT_PARAMETERS& made = mFake->creations.back().parameters;
    EXPECT_EQ(made.Windowed, 0);
    // Size and refresh rate must come from the same listed mode, not from a mixture of several.
    const bool listed = std::any_of(modes.begin(), modes.end(), [&](const cDisplayMode& mode) {
        return mode.width == made.BackBufferWidth && mode.height == made.BackBufferHeight &&
               mode.refreshRate == made.FullScreen_RefreshRateInHz;
    });
    EXPECT_TRUE(listed) << made.BackBufferWidth << "x" << made.BackBufferHeight;
    // The request keeps the mode asked for; the device runs full screen and presented its start-up frames.
    EXPECT_EQ(Current()->SetupParam().displayMode.width, 1u);
    EXPECT_TRUE(Current()->IsFullscreen());
    EXPECT_TRUE(mCanvas->IsFullscreen());
    // Two back buffers plus one make three start-up frames.
    EXPECT_EQ(Recorder()->Count("Present"), 3u);
    // Back to a window: the canvas leaves full screen and no start-up frames are presented.
    Recorder()->Clear();
    ASSERT_TRUE(Current()->Setup(Windowed(2)));
    EXPECT_FALSE(Current()->IsFullscreen());
    EXPECT_FALSE(mCanvas->IsFullscreen());
    EXPECT_EQ(Recorder()->Count("Present"), 0u);
    // The recorder was cleared after the full-screen set-up, so this reset belongs to the way back
    // to the window.
    EXPECT_GE(Recorder()->Count("Reset"), 1u);
}

// DXT1 is a compressed texture format and cannot be a back buffer. The device picks a 32-bit ARGB
// format in its place, and the set-up still succeeds.
TEST_F(DeviceDX, ABackbufferFormatTheDisplayCannotCarryIsReplaced) {
    Start();
    cDeviceSetupParam param = Windowed();
    param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_DXT1);
    ASSERT_TRUE(Current()->Setup(param));
    const D3DFORMAT chosen = mFake->creations.back().parameters.BackBufferFormat;
    EXPECT_NE(chosen, D3DFMT_DXT1);
    const cIPixelFormat* format = cPixelFormatsManagerDX::Instance().FromID(chosen);
    EXPECT_EQ(format->TypeIID(), cIPixelFormatARGB::kIID);
    EXPECT_EQ(format->BitsPerPixel(), 32);
}

// Setup on a device that already exists tries a reset first and creates a new Direct3D device only
// when that fails. Configure, by contrast, goes straight to a new creation when the flags change.
TEST_F(DeviceDX, SetupOnADeviceWhoseResetFailsCreatesItAnew) {
    Start();
    SetUpWindowed(Windowed(2));
    RecordingD3DDevice* first = Recorder();
    const size_t creations = mFake->creations.size();
    // Both reset attempts fail; the device is shut down and made again.
    first->Inject("Reset", D3DERR_INVALIDCALL, 2);
    ASSERT_TRUE(Current()->Setup(Windowed(2)));
    // The two refused resets used up the attempts, with two buffers and then with one, and exactly
    // one creation followed.
    EXPECT_EQ(mFake->creations.size(), creations + 1);
    EXPECT_TRUE(Current()->IsOperational());
    EXPECT_FALSE(Current()->IsLost());
    // Other configuration flags always create a new Direct3D device.
    const size_t before = mFake->creations.size();
    ASSERT_TRUE(Current()->Configure(0x20));
    EXPECT_EQ(mFake->creations.size(), before + 1);
    EXPECT_EQ(Current()->SetupParam().configFlags, 0x20u);
    // The flags are already 0x20, so the call succeeds without creating anything.
    EXPECT_TRUE(Current()->Configure(0x20));
    EXPECT_EQ(mFake->creations.size(), before + 1);
    // A lost device keeps its flags.
    Current()->EnterLostState();
    // The call still returns true, but the flags in the request stay at 0x20; a caller cannot tell
    // from the result that nothing was changed.
    EXPECT_TRUE(Current()->Configure(0x01));
    EXPECT_EQ(Current()->SetupParam().configFlags, 0x20u);
}

// Covers the three outcomes when no device can be made: refused twice, lost during a direct
// set-up, and lost during a deferred one.
TEST_F(DeviceDX, AFailingCreationLeavesTheDeviceShutDown) {
    Start();
    // The results are used up one per creation; once the list is empty, creations succeed again.
    mFake->createResults = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL};
    EXPECT_FALSE(Current()->Setup(Windowed(3)));
    // Three buffers, then one; there was no Direct3D device to shut down and try again with.
    ASSERT_EQ(mFake->creations.size(), 2u);
    EXPECT_EQ(mFake->creations[0].parameters.BackBufferCount, 3u);
    EXPECT_EQ(mFake->creations[1].parameters.BackBufferCount, 1u);
    EXPECT_FALSE(Current()->WasSetup());
    EXPECT_FALSE(Current()->IsLost());
    // Kind 0 was sent before the first attempt, and nothing follows it because no device came into
    // being.
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{0}));
    // A lost creation leaves the device lost, to be made on its next paint.
    mListener->heard.clear();
    mFake->createResults = {kD3DErrDeviceLost};
    EXPECT_FALSE(Current()->Setup(Windowed()));
    EXPECT_FALSE(Current()->WasSetup());
    mFake->createResults = {kD3DErrDeviceLost};
    // Stores the request without creating anything. The queued lost result is therefore still
    // waiting for the first paint.
    Current()->DeferredSetup(Windowed());
    EXPECT_TRUE(Current()->WasSetup());
    EXPECT_FALSE(Current()->IsOperational());
    // This paint uses up the lost result and leaves the device lost, though its request is kept.
    // The next paint finds the list empty, and its creation succeeds.
    Paint();
    EXPECT_TRUE(Current()->IsLost());
    Paint();
    EXPECT_TRUE(Current()->IsOperational());
}

} // namespace

namespace {

// Takes the place of the creation function and behaves as if Direct3D were not available.
IDirect3D9* NoDirect3D(UINT) {
    return nullptr;
}

// Init throws when there is no Direct3D object or no adapter, sends no event and leaves no
// devices. It works on a graphic system of its own, outside the framework, because Start expects
// Init to succeed.
TEST_F(DeviceDX, InitFailsWithoutDirect3DOrWithoutAdapters) {
    struct Case {
        bool direct3D;
        UINT adapters;
        int32_t code;
        const char* what;
    };
    for (const Case& c : {Case{false, 1, cError::kDirect3DCreateFailure, "kDirect3DCreateFailure"},
                          Case{true, 0, cError::kNoAdapters, "kNoAdapters"}}) {
        cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXGraphic4_CreatecGraphicSystemDX());
        void* out = nullptr;
        ASSERT_TRUE(made->QueryInterface(cIGraphicSystemDX::kIID, &out));
        cKJAutoRefCount<cGraphicSystemDX> system(static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out)));
        // Gives back the reference that QueryInterface added; the object is still held through
        // made.
        system->Release();
        EXPECT_EQ(system->GetServiceID(), cIGraphicSystem::kServiceID);
        EXPECT_EQ(system->CurrentDeviceNum(), -1);
        // In the palette for alpha-only images the index goes into peFlags, which holds alpha
        // here, and the colour stays black: entry 200 has alpha 200 and red 0.
        EXPECT_EQ(system->A8EmulationPalette()[200].peFlags, 200);
        EXPECT_EQ(system->A8EmulationPalette()[200].peRed, 0);
        // The fixture's listener is connected in Start, which this test does not call, so it
        // brings its own.
        Listener* listener = new Listener();
        listener->AddRef();
        system->ConnectTarget(nEvents::kDevicesChanged.id, listener, nEvents::kDevicesChanged.id);
        cGraphicSystemDX::SetDirect3DCreate(c.direct3D ? &MultiAdapterDirect3D::Create : &NoDirect3D);
        mFake->adapterCount = c.adapters;
        try {
            system->Init();
            ADD_FAILURE() << c.what;
        } catch (const cError& error) {
            EXPECT_EQ(error.Code(), c.code);
            EXPECT_STREQ(error.What(), c.what);
        }
        EXPECT_TRUE(listener->heard.empty()) << c.what;
        EXPECT_EQ(system->NumDevices(), 0);
        // Shutdown must also work after an Init that threw.
        system->Shutdown();
        // The listener is disconnected while the system still exists, before its reference is
        // given back.
        system->DisconnectTarget(nEvents::kDevicesChanged.id, listener, nEvents::kDevicesChanged.id);
        listener->Release();
    }
}

} // namespace

// The current-device helpers over the real graphic system, canvas and devices. The helpers keep the graphic
// system they first find for the rest of the program, and this test program's other tests give them the
// stand-ins: so the helpers run in a fresh copy of the program (a death test in the "threadsafe" style
// re-executes the program for this test alone). The child exits with the number of the first failed check.
namespace {

// Ends the child at once, without destructors or exit handlers, so half-built objects cannot hide
// the failing number. A check must not be numbered 0, because the parent takes that as success,
// and its number should be unique so that it points to one line.
#define VX_CHILD_CHECK(number, condition)                                                                    \
    if (!(condition)) {                                                                                        \
        std::fprintf(stderr, "check %d failed: %s\n", number, #condition);                                    \
        std::_Exit(number);                                                                                    \
    }

// Repeats SetUp and Start by hand, since no fixture exists in the child, then runs the checks in
// sequence. Each step depends on the state left by the one before, so the order cannot be changed
// freely. Objects made here are not released: the process ends through _Exit.
[[noreturn]] void RunHelpersOverTheRealObjects() {
    vx::host::ProcessLock lock{XInputLockName()};
    VX_CHILD_CHECK(1, lock.Acquire() && SDLHost().Ready());
    auto* framework = new DeviceFrameWork();
    KJSetFramework(framework);
    KRN::SetEventSource(SDLHost().source.get());
    KRN::SetDisplayServices(SDLHost().display.get());
    KRN::SetWindowFactory(SDLHost().windows.get());
    KRN::SetKeyboardLayout(SDLHost().layout.get());
    KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
    framework->COM().RealInit();
    auto* fake = new MultiAdapterDirect3D(2);
    VX_CHILD_CHECK(2, fake->Ok());
    fake->Install();
    cGraphicSystemDX::SetDirect3DCreate(&MultiAdapterDirect3D::Create);
    VX_CHILD_CHECK(3, GetVXGraphic4COMDllDirector()->OnStart(&framework->COM()));
    void* out = nullptr;
    framework->GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out);
    auto* canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
    framework->GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out);
    auto* system = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
    VX_CHILD_CHECK(4, canvas != nullptr && system != nullptr && canvas->Init());
    canvas->SetClientAreaSize(160, 120);
    canvas->Show(cCanvasW32::kStyleCaption);
    VX_CHILD_CHECK(5, system->Init());

    // The helpers find the graphic system through the framework, so these checks can run only
    // after the services have been added and initialised.
    VX_CHILD_CHECK(10, nKJGraphic4::CurrentDevice() == system->Device(system->CurrentDeviceNum()));
    VX_CHILD_CHECK(11, nKJGraphic4::CurrentDeviceEnum() == system->Device(system->CurrentDeviceNum())->AsIDeviceEnum());
    VX_CHILD_CHECK(12, nKJGraphic4::PixelFormatsManager() == &cPixelFormatsManagerDX::Instance());
    cIPixelFormat* argb = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
    VX_CHILD_CHECK(13, nKJGraphic4::SetupDeviceAsWindowed(0xFFFFFFFF, argb, nullptr, 1, 0, 0, 0));
    cIDevice* first = nKJGraphic4::CurrentDevice();
    VX_CHILD_CHECK(14, first != nullptr && first->IsOperational() && !first->IsFullscreen());
    const nKJGraphic4::tBackbufferInfo info = nKJGraphic4::CurrentDeviceBackbufferInfo();
    VX_CHILD_CHECK(15, info.width == 160 && info.height == 120 && info.format == argb);
    // With true the bits are added to the current flags and with false they are removed: 0 becomes
    // 0x20 here and goes back to 0 three lines below.
    VX_CHILD_CHECK(16, nKJGraphic4::CurrentDeviceSetConfigFlags(0x20, true));
    VX_CHILD_CHECK(17, first->SetupParam().configFlags == 0x20 && first->IsOperational());
    VX_CHILD_CHECK(18, nKJGraphic4::CurrentDeviceSetConfigFlags(0x20, false));
    VX_CHILD_CHECK(19, first->SetupParam().configFlags == 0);
    // Onto the other adapter: it becomes current and set up, the first one shut down.
    const int32_t other = 1 - system->CurrentDeviceNum();
    VX_CHILD_CHECK(20, nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(other), argb, nullptr, 1, 0, 0, 0));
    VX_CHILD_CHECK(21, system->CurrentDeviceNum() == other && nKJGraphic4::CurrentDevice() == system->Device(other));
    VX_CHILD_CHECK(22, system->Device(other)->IsOperational() && !first->WasSetup());
    // A request nothing can satisfy keeps the previous device set up as before.
    fake->createResults = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL};
    VX_CHILD_CHECK(23, !nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(1 - other), argb, nullptr, 1, 0, 0, 0));
    // A one-buffer request uses one result for each attempted creation, so some of the four
    // refusals may be left over. They must not reach the set-ups that follow.
    fake->createResults.clear();
    VX_CHILD_CHECK(24, system->CurrentDeviceNum() == other);
    // Either state passes: the old device must keep its request, whether or not it could be made
    // again at once.
    VX_CHILD_CHECK(25, system->Device(other)->IsOperational() || system->Device(other)->WasSetup());
    // Back onto the adapter of the window's monitor (only adapter 0's monitor is real), where no move of
    // the window takes the device elsewhere.
    const int32_t home = system->DeviceNumFromCanvasClientRect();
    VX_CHILD_CHECK(26, home >= 0 && nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(home), argb, nullptr, 1, 0, 0, 0));
    cDeviceDX* current = system->DeviceDX(home);
    VX_CHILD_CHECK(27, system->CurrentDeviceNum() == home && current->IsOperational());
    // An adapter past the last changes nothing.
    VX_CHILD_CHECK(30, !nKJGraphic4::SetupDeviceAsWindowed(2, argb, nullptr, 1, 0, 0, 0));
    // The fake has adapters 0 and 1, so 2 is the first number past the end. It is refused before
    // the working device is touched.
    VX_CHILD_CHECK(31, system->CurrentDeviceNum() == home && current->IsOperational());
    VX_CHILD_CHECK(32, !system->Device(1 - home)->WasSetup());
    // Full screen in the smallest listed mode that holds the window, and back.
    VX_CHILD_CHECK(33, nKJGraphic4::CurrentDeviceToggleFullscreen());
    // A copy, so it still holds the full-screen mode for the comparison below after the device has
    // been set up again.
    const cDisplayMode fullscreen = current->SetupParam().displayMode;
    VX_CHILD_CHECK(34, current->IsOperational() && current->IsFullscreen() && canvas->IsFullscreen());
    VX_CHILD_CHECK(35, fullscreen.width >= 160 && fullscreen.height >= 120);
    bool listed = false;
    for (tDisplayModeSequence modes = current->AsIDeviceEnum()->DisplayModes(nullptr); !modes.AtEnd();
         modes.Next()) {
        listed = listed || modes.Current() == fullscreen;
    }
    VX_CHILD_CHECK(37, listed);
    VX_CHILD_CHECK(38, nKJGraphic4::CurrentDeviceToggleFullscreen());
    VX_CHILD_CHECK(39, current->IsOperational() && !current->IsFullscreen() && !canvas->IsFullscreen());
    // The way back restores the windowed mode value in the request itself, not just the state of
    // the window.
    VX_CHILD_CHECK(40, current->SetupParam().displayMode == kWindowedDisplayMode);
    // The new adapter refuses, the old one is set up again as before.
    fake->createResults = {D3DERR_INVALIDCALL};
    VX_CHILD_CHECK(41, !nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(1 - home), argb, nullptr, 1, 0, 0, 0));
    // The empty list shows that the single refusal went to the new adapter; the creation after it,
    // for the old one, was then allowed to succeed.
    VX_CHILD_CHECK(42, fake->createResults.empty() && system->CurrentDeviceNum() == home);
    VX_CHILD_CHECK(43, current->IsOperational() && !current->IsLost() && current->SetupParam().backbufferCount == 1);
    VX_CHILD_CHECK(44, !system->Device(1 - home)->WasSetup());
    // Both refuse: the old device is left lost.
    fake->createResults = {D3DERR_INVALIDCALL, D3DERR_INVALIDCALL};
    VX_CHILD_CHECK(45, !nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(1 - home), argb, nullptr, 1, 0, 0, 0));
    // Both refusals are used up: one by the new adapter and one by the attempt to bring the old
    // device back. The current device number still does not move.
    VX_CHILD_CHECK(46, fake->createResults.empty() && system->CurrentDeviceNum() == home);
    VX_CHILD_CHECK(47, current->IsLost() && !current->IsOperational());
    // Not operational: the back-buffer information is the adapter's current mode.
    D3DDISPLAYMODE adapterMode{};
    VX_CHILD_CHECK(48, fake->GetAdapterDisplayMode(static_cast<UINT>(home), &adapterMode) == D3D_OK);
    const nKJGraphic4::tBackbufferInfo lostInfo = nKJGraphic4::CurrentDeviceBackbufferInfo();
    VX_CHILD_CHECK(49, lostInfo.width == static_cast<int32_t>(adapterMode.Width) &&
                           lostInfo.height == static_cast<int32_t>(adapterMode.Height));
    // A lost device cannot be switched to full screen; the helper reports failure and leaves the
    // state as it was.
    VX_CHILD_CHECK(50, !nKJGraphic4::CurrentDeviceToggleFullscreen() && current->IsLost());
    // _Exit need not flush the C streams, so this is done by hand.
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(DeviceDXHelpers, CurrentDeviceHelpersDriveTheRealGraphicSystem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The function must end through its own exit with code 0. A failed check exits with its own
    // number, and that number or a crash fails the test.
    EXPECT_EXIT(RunHelpersOverTheRealObjects(), ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// Checks that the device's draw calls reach Direct3D with converted primitive types and reordered
// arguments, that a requested texture rebalance runs first, and that a failing draw throws.
TEST_F(DeviceDX, DrawsCommitTheStateAndBalanceTextureMemoryFirst) {
    Start();
    SetUpWindowed();
    IDirect3DDevice9* device = Current()->Direct3DDevice();
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Room for four vertices of 20 bytes: four floats for the position take 16 bytes and the
    // colour takes 4. The same 20 is the stride below.
    ASSERT_EQ(device->CreateVertexBuffer(4 * 20, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, buffer, 0, 20), D3D_OK);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Only sets a request. The draw has to carry it out, which the check of MemoryChange after the
    // scene confirms.
    Current()->ResourceManagerDX()->SetBalanceTextureMemoryReq();
    Recorder()->Clear();
    Current()->BeginRender();
    Current()->DrawPrimitives(static_cast<cIDevice::tPrimType>(3), 1, 0);
    // Answered by the recorder: what is checked is what the device asks for.
    Recorder()->Inject("DrawIndexedPrimitive", D3D_OK);
    Current()->DrawPrimitivesIndexed(static_cast<cIDevice::tPrimType>(4), 2, 0, 0, 4, 0);
    Recorder()->Inject("DrawPrimitive", D3DERR_INVALIDCALL);
    // The refused draw is still recorded, so two DrawPrimitive calls are expected below. The scene
    // stays open after the exception and still needs its EndRender.
    EXPECT_THROW(Current()->DrawPrimitives(static_cast<cIDevice::tPrimType>(3), 1, 0), nKJGraphic4::cD3DException);
    Current()->EndRender();
    // The requested rebalance ran before the first draw.
    EXPECT_NE(Current()->ResourceManagerDX()->MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
    const std::vector<RecordingD3DDevice::Call> draws = Recorder()->CallsOf("DrawPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    // The device's type 3 is Direct3D's triangle list. The device takes the primitive count before
    // the start vertex and Direct3D takes it after, so (3, 1, 0) arrives as list, 0, 1.
    EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLELIST, 0, 1}));
    const std::vector<RecordingD3DDevice::Call> indexed = Recorder()->CallsOf("DrawIndexedPrimitive");
    ASSERT_EQ(indexed.size(), 1u);
    // Type 4 becomes a triangle strip, and the primitive count of 2 moves from second place to
    // last.
    EXPECT_EQ(indexed[0].args, (std::vector<uint64_t>{D3DPT_TRIANGLESTRIP, 0, 0, 4, 0, 2}));
    // Unbound before its release, so the device does not keep a reference to the buffer past the
    // test.
    device->SetStreamSource(0, nullptr, 0, 0);
    buffer->Release();
}

// Flag bits 0x07 ask for colour, depth and stencil. Those the current targets lack are dropped
// before the call to Direct3D, and no call is made when no flag is given.
TEST_F(DeviceDX, ClearClipRectPacksTheColourAndKeepsOnlyFlagsTheTargetsHave) {
    Start();
    struct Case {
        D3DFORMAT depthStencil;
        uint64_t flags;
    };
    // D24S8 has a stencil part and keeps all three flags; D32 has none, so the stencil flag must
    // go.
    for (const Case& c : {Case{D3DFMT_D24S8, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL},
                          Case{D3DFMT_D32, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}}) {
        cDeviceSetupParam param = Windowed();
        param.depthStencilFormat = cPixelFormatsManagerDX::Instance().FromID(c.depthStencil);
        ASSERT_TRUE(Current()->Setup(param));
        EXPECT_EQ(mFake->creations.back().parameters.AutoDepthStencilFormat, c.depthStencil);
        Recorder()->Clear();
        // Each component is rounded from 256 steps and clamped: 1.0 gives 255.
        Current()->ClearClipRect(0x07, cColorARGB{1.0f, 0.25f, 0.5f, 1.0f}, 1.0f, 3);
        const std::vector<RecordingD3DDevice::Call> clears = Recorder()->CallsOf("Clear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].args[2], c.flags) << c.depthStencil;
        // The components are given as alpha, red, green, blue but packed with red on top: 0.25 *
        // 256 = 0x40, 0.5 * 256 = 0x80, and blue and alpha at 1.0 are clamped to 0xFF, which makes
        // 0x4080FFFF.
        EXPECT_EQ(clears[0].args[3], 0x4080FFFFu);
        const Image image = ReadBack(Current()->Direct3DDevice());
        ASSERT_EQ(image.width, 160u);
        EXPECT_TRUE(Near(image.At(80, 60), 0x4080FF)) << std::hex << image.At(80, 60);
        Current()->ClearClipRect(0x00, cColorARGB{}, 1.0f, 0);
        EXPECT_EQ(Recorder()->CallsOf("Clear").size(), 1u);
        // Without this the next pass could reset the existing device, and the last recorded
        // creation would still show the earlier format.
        Current()->Shutdown();
    }
}

} // namespace

namespace {

// Gives 0 for an unknown format and for one that is not a depth-stencil format. The type ID is
// compared before the cast, because only then is the object known to be of that type.
int32_t StencilBitsOf(D3DFORMAT id) {
    const cIPixelFormat* format = cPixelFormatsManagerDX::Instance().FromID(id);
    if (format == nullptr || format->TypeIID() != cIPixelFormatDepthStencil::kIID) {
        return 0;
    }
    return static_cast<const cIPixelFormatDepthStencil*>(format)->StencilBits();
}

// When the adapter lists no full-screen mode, the request fails before any Direct3D creation. A
// device that was running is shut down and sends kind 3; one that was not set up sends nothing.
TEST_F(DeviceDX, AFullScreenRequestNoModeFitsShutsTheDeviceDownWithoutAnEvent) {
    // Set before Start, so the mode list is already empty when the devices are made.
    mFake->noFullscreenModes = true;
    Start();
    ASSERT_TRUE(Current()->AsIDeviceEnum()->DisplayModes(nullptr).AtEnd());
    cDeviceSetupParam param = Windowed();
    param.displayMode = {1024, 768, 0.0f, 60, cPixelFormatsManagerDX::Instance().FromID(D3DFMT_X8R8G8B8)};
    // Never set up: nothing is announced and nothing is created.
    mListener->heard.clear();
    EXPECT_FALSE(Current()->Setup(param));
    EXPECT_TRUE(mListener->heard.empty());
    EXPECT_TRUE(mFake->creations.empty());
    EXPECT_FALSE(Current()->WasSetup());
    // Set up in a window first: the device is shut down (kind 3) and never announces a creation.
    SetUpWindowed();
    // Taken after the windowed set-up, so an unchanged count shows that the failed request made no
    // creation of its own.
    const size_t creations = mFake->creations.size();
    EXPECT_FALSE(Current()->Setup(param));
    EXPECT_EQ(mListener->Values(nEvents::kCurrentDeviceEvent), (std::vector<uint32_t>{3}));
    EXPECT_EQ(mFake->creations.size(), creations);
    EXPECT_FALSE(Current()->WasSetup());
    EXPECT_EQ(Current()->Direct3DDevice(), nullptr);
    EXPECT_FALSE(mCanvas->IsFullscreen());
    // The window still works.
    ASSERT_TRUE(Current()->Setup(Windowed()));
    EXPECT_TRUE(Current()->IsOperational());
}

// A display change while the device is full screen or lost only saves a pending set-up and leaves
// the Direct3D device alone. A second change, once a working window is back, passes the request
// on.
TEST_F(DeviceDX, ADisplayChangeKeepsThePendingSetUpWhileTheDeviceIsFullScreenOrLost) {
    Start();
    std::vector<cDisplayMode> modes;
    for (tDisplayModeSequence all = Current()->AsIDeviceEnum()->DisplayModes(nullptr); !all.AtEnd(); all.Next()) {
        modes.push_back(all.Current());
    }
    ASSERT_FALSE(modes.empty());
    enum class Why { kFullscreen, kLost };
    for (const Why why : {Why::kFullscreen, Why::kLost}) {
        const char* name = why == Why::kFullscreen ? "full screen" : "lost";
        if (why == Why::kFullscreen) {
            cDeviceSetupParam param = Windowed();
            param.displayMode = modes.front();
            ASSERT_TRUE(Current()->Setup(param)) << name;
            ASSERT_TRUE(Current()->IsFullscreen());
        } else {
            ASSERT_TRUE(Current()->Setup(Windowed())) << name;
            Current()->EnterLostState();
        }
        // Compared after the display change to show that the same Direct3D device is still held in
        // both cases.
        IDirect3DDevice9* kept = Current()->Direct3DDevice();
        mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kDisplayModeChanged));
        EXPECT_TRUE(mSystem->PendingSetup()) << name;
        EXPECT_EQ(Current()->Direct3DDevice(), kept) << name;
        EXPECT_EQ(Current()->IsFullscreen(), why == Why::kFullscreen) << name;
        // Back in a working window: the next change hands the saved request to the device.
        if (why == Why::kFullscreen) {
            // The full-screen case returns with a new request for two buffers; the lost case below
            // recovers its old request through a reset.
            ASSERT_TRUE(Current()->Setup(Windowed(2))) << name;
        } else {
            Recorder()->Inject("TestCooperativeLevel", kD3DErrDeviceNotReset);
            Timer();
        }
        ASSERT_TRUE(Current()->IsOperational()) << name;
        ASSERT_FALSE(Current()->IsLost()) << name;
        // Two in the full-screen case and one in the lost case. The device made by the later paint
        // must have the same number.
        const uint32_t buffers = Current()->SetupParam().backbufferCount;
        mCanvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kDisplayModeChanged));
        EXPECT_FALSE(mSystem->PendingSetup()) << name;
        EXPECT_TRUE(Current()->IsLost()) << name;
        // The device has been dropped and waits as lost; the paint that follows creates it again
        // from the request.
        EXPECT_EQ(Current()->Direct3DDevice(), nullptr) << name;
        Paint();
        EXPECT_TRUE(Current()->IsOperational()) << name;
        EXPECT_FALSE(Current()->IsFullscreen()) << name;
        EXPECT_EQ(Current()->NumBackbuffers(), buffers) << name;
    }
}

// A refused depth-stencil format is replaced by one with at least as many stencil bits when the
// adapter has one, and otherwise by one without stencil.
TEST_F(DeviceDX, ADepthStencilFormatWhoseStencilCannotBeMatchedFallsBackToOneWithout) {
    struct Case {
        std::set<D3DFORMAT> refused;
        D3DFORMAT requested;
        bool stencil; // whether the chosen format still has stencil bits
    };
    const std::set<D3DFORMAT> allStencil = {D3DFMT_D15S1, D3DFMT_D24S8, D3DFMT_D24X4S4};
    Start();
    // In the first case each stencil format is refused, so the result has no stencil. In the
    // second only D24X4S4 is refused, and the replacement needs at least its 4 bits: D24S8 with 8
    // would do, D15S1 with 1 would not.
    for (const Case& c : {Case{allStencil, D3DFMT_D24S8, false}, Case{{D3DFMT_D24X4S4}, D3DFMT_D24X4S4, true}}) {
        mFake->refusedDepthStencil = c.refused;
        cDeviceSetupParam param = Windowed();
        param.depthStencilFormat = cPixelFormatsManagerDX::Instance().FromID(c.requested);
        ASSERT_TRUE(Current()->Setup(param)) << c.requested;
        const D3DFORMAT chosen = mFake->creations.back().parameters.AutoDepthStencilFormat;
        EXPECT_EQ(c.refused.count(chosen), 0u) << chosen;
        EXPECT_EQ(StencilBitsOf(chosen) > 0, c.stencil) << c.requested << " gave " << chosen;
        if (c.stencil) {
            EXPECT_GE(StencilBitsOf(chosen), StencilBitsOf(c.requested)) << chosen;
        }
        // The request keeps the format asked for; the replacement shows only in the creation
        // parameters.
        EXPECT_EQ(Current()->SetupParam().depthStencilFormat, param.depthStencilFormat);
        EXPECT_TRUE(Current()->IsOperational());
        Current()->Shutdown();
    }
}

// Each filled target slot gets its own clear of the rectangle, while depth and stencil are cleared
// once together with the first call. Afterwards the device's own render target is bound again.
TEST_F(DeviceDX, ClearRenderTargetClearsTheRectangleOfEachTargetAndDepthOnce) {
    Start();
    cDeviceSetupParam param = Windowed();
    param.depthStencilFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_D24S8);
    SetUpWindowed(param);
    ASSERT_EQ(mFake->creations.back().parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
    cISurface* backbuffer = Current()->Backbuffer(0);
    ASSERT_NE(backbuffer, nullptr);
    // Left, top, right and bottom, with right and bottom outside: pixel (10, 20) is cleared, while
    // columns 9 and 50 and rows 19 and 60 are not.
    const cKJRect rect{10, 20, 50, 60};
    const cColorARGB colour{1.0f, 0.25f, 0.5f, 1.0f};
    struct Case {
        int first; // the first filled slot; a second target follows two slots later
        bool depth;
        uint32_t flags;
        std::vector<uint64_t> clears;
    };
    // With depth and 0x07, the first clear carries all flags and the second colour only. With 0x06
    // a single clear of depth and stencil remains, even though slot 0 is empty. Without a depth
    // surface those flags are dropped, which leaves two colour clears for 0x07 and no call for
    // 0x06.
    for (const Case& c :
         {Case{0, true, 0x07, {D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCLEAR_TARGET}},
          Case{1, true, 0x06, {D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL}},
          Case{0, false, 0x07, {D3DCLEAR_TARGET, D3DCLEAR_TARGET}}, Case{0, false, 0x06, {}}}) {
        // Paints the whole back buffer black first, so the colour left by the previous case cannot
        // pass for this one's result.
        Current()->ClearClipRect(0x01, cColorARGB{1.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        cRenderTargetsState targets;
        targets.targets[c.first] = backbuffer;
        // The same surface fills both slots, so the number of calls depends on the filled slots
        // and not on distinct surfaces.
        targets.targets[c.first + 2] = backbuffer;
        targets.depthStencil = c.depth ? Current()->BackbufferDepthStencilSurface() : nullptr;
        Recorder()->Clear();
        Current()->ClearRenderTarget(targets, rect, c.flags, colour, 0.5f, 7);
        std::vector<uint64_t> flags;
        for (const RecordingD3DDevice::Call& clear : Recorder()->CallsOf("Clear")) {
            flags.push_back(clear.args[2]);
            EXPECT_EQ(clear.args[0], 1u);
            EXPECT_EQ(clear.args[3], 0x4080FFFFu);
            // The recorder stores arguments as integers, so the float depth is compared by its bit
            // pattern.
            EXPECT_EQ(clear.args[4], std::bit_cast<uint32_t>(0.5f));
            EXPECT_EQ(clear.args[5], 7u);
        }
        EXPECT_EQ(flags, c.clears) << c.flags << " depth " << c.depth;
        // The device's own render target is back.
        EXPECT_EQ(Current()->RenderTargetDimensions().cx, 160);
        EXPECT_EQ(Current()->RenderTargetDimensions().cy, 120);
        const Image image = ReadBack(Current()->Direct3DDevice());
        ASSERT_EQ(image.width, 160u);
        const bool coloured = (c.flags & 0x01) != 0;
        EXPECT_TRUE(Near(image.At(30, 40), coloured ? 0x4080FF : 0x000000)) << std::hex << image.At(30, 40);
        EXPECT_TRUE(Near(image.At(10, 20), coloured ? 0x4080FF : 0x000000)) << std::hex << image.At(10, 20);
        for (const auto& [x, y] : {std::pair{9u, 40u}, std::pair{50u, 40u}, std::pair{30u, 19u}, std::pair{30u, 60u}}) {
            EXPECT_TRUE(Near(image.At(x, y), 0x000000)) << x << "," << y << std::hex << " " << image.At(x, y);
        }
    }
}

// Runs the same call once with success and once with an injected error. Both times the temporary
// state must be undone, and the error must still reach the caller with its result code.
TEST_F(DeviceDX, ProcessVerticesRunsInTheTemporaryStateAndRestoresItEvenOnFailure) {
    Start();
    SetUpWindowed();
    for (const HRESULT result : {D3D_OK, D3DERR_INVALIDCALL}) {
        Recorder()->Clear();
        Recorder()->Inject("ProcessVertices", result);
        if (result == D3D_OK) {
            Current()->ProcessVertices(2, 5, 7, nullptr, nullptr);
        } else {
            try {
                Current()->ProcessVertices(2, 5, 7, nullptr, nullptr);
                ADD_FAILURE() << "no error";
            } catch (const nKJGraphic4::cD3DException& error) {
                EXPECT_EQ(error.Result(), D3DERR_INVALIDCALL);
            }
        }
        const std::vector<RecordingD3DDevice::Call>& calls = Recorder()->Calls();
        // The position of the call splits the log in two: what comes before is preparation, what
        // comes after is restoration.
        const auto processed = std::find_if(calls.begin(), calls.end(), [](const RecordingD3DDevice::Call& call) {
            return call.name == "ProcessVertices";
        });
        ASSERT_NE(processed, calls.end());
        EXPECT_EQ(processed->args, (std::vector<uint64_t>{2, 5, 7, 0, 0, 0x1800}));
        // Clipping is switched off around the call and switched back on afterwards.
        auto clipping = [](const RecordingD3DDevice::Call& call, uint64_t value) {
            return call.name == "SetRenderState" && call.args.size() == 2 && call.args[0] == D3DRS_CLIPPING &&
                   call.args[1] == value;
        };
        // Searching the part before the call for the value 0 and the part after it for 1 checks
        // the order as well as the calls themselves.
        EXPECT_TRUE(std::any_of(calls.begin(), processed, [&](const auto& call) { return clipping(call, 0); }));
        EXPECT_TRUE(std::any_of(processed, calls.end(), [&](const auto& call) { return clipping(call, 1); }));
    }
}

// A text stream that keeps what is written to it.
class CaptureStream : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        // Text is appended, so output written in pieces is kept as one string; a null pointer adds
        // nothing.
        text_ += text != nullptr ? text : "";
        return true;
    }
    bool Flush() override { return true; }
    std::string text_;
};

TEST_F(DeviceDX, PrintDeviceInfoWritesTheBannerThenTheEnumerationAndTheState) {
    Start();
    SetUpWindowed();
    cKJAutoRefCount<CaptureStream> stream(new CaptureStream());
    Current()->PrintDeviceInfo(stream);
    const std::string rule(80, '=');
    // The title line is 1 + 32 + 11 + 35 + 1 = 80 characters, as wide as the rule above and below
    // it.
    const std::string banner = rule + "\n=" + std::string(32, ' ') + "Device info" + std::string(35, ' ') + "=\n" +
                               rule + "\n";
    const std::string& text = stream->text_;
    ASSERT_GT(text.size(), banner.size() + 1);
    EXPECT_EQ(text.substr(0, banner.size()), banner);
    EXPECT_EQ(text.back(), '\n');
    // What follows the banner is the enumeration's and the state's own report.
    cKJAutoRefCount<CaptureStream> parts(new CaptureStream());
    // The same report is written to a second stream and compared with what follows the banner, so
    // the test does not depend on the adapter's details.
    Current()->DeviceEnumerationDX()->PrintDeviceInfo(parts);
    EXPECT_EQ(text.substr(banner.size(), parts->text_.size()), parts->text_);
    // The text must go on after the enumeration's report by more than a closing line break, which
    // is the part about the device's state.
    EXPECT_GT(text.size(), banner.size() + parts->text_.size() + 1);
    // Without a stream it writes to the debug output.
    Current()->PrintDeviceInfo(nullptr);
}

} // namespace

namespace {

// The enumeration offers no multisample level, so every request ends with none before the first
// creation: the retries never have multisampling to drop.
TEST_F(DeviceDX, EveryMultisampleRequestIsCorrectedToNoneBeforeTheDeviceIsMade) {
    Start();
    struct Case {
        uint32_t level;
        uint32_t quality;
    };
    // Covers a quality without a level, ordinary levels, and values with the top bit set, which
    // would turn negative if they were handled as signed numbers.
    for (const Case& c : {Case{0, 3}, Case{1, 2}, Case{4, 0}, Case{20, 7}, Case{0xFFFFFFFFu, 5},
                          Case{0x80000000u, 0xFFFFFFFFu}}) {
        // Emptied on each pass, so the first entry belongs to the Setup call below.
        mFake->creations.clear();
        cDeviceSetupParam param = Windowed(2, 0, c.level);
        param.multisampleQuality = c.quality;
        ASSERT_TRUE(Current()->Setup(param)) << c.level;
        ASSERT_FALSE(mFake->creations.empty());
        // The first creation is examined, not the last: the level must already be corrected there,
        // and a later retry that succeeded would not show that.
        const D3DPRESENT_PARAMETERS& made = mFake->creations.front().parameters;
        EXPECT_EQ(made.MultiSampleType, D3DMULTISAMPLE_NONE) << c.level << " " << c.quality;
        EXPECT_EQ(made.MultiSampleQuality, 0u) << c.level << " " << c.quality;
        EXPECT_EQ(made.BackBufferCount, 2u);
        // The request itself is kept.
        EXPECT_EQ(Current()->SetupParam().multisampleLevel, c.level);
        EXPECT_EQ(Current()->SetupParam().multisampleQuality, c.quality);
        // Makes the next pass create a device again, so that there is a new creation to examine.
        Current()->Shutdown();
    }
}

} // namespace
