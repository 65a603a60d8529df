/*
 * Checks that an image file loaded as a texture on the current graphics device holds the file's
 * pixels, and that a path naming no file loads nothing. Host() starts the framework, canvas and
 * device on first use and hands the same record to later callers, started or not. The test goes on
 * only if `ready` is set, then makes the host's framework current while it loads, locks and
 * compares. At the end of the run the registered environment takes down whatever part of the host
 * was started.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/projects/support/JQImageFiles.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "host/VXProcessLock.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXWindowTestHost.h"

namespace {

// The real graphics module on the X server of xvfb-run, started once for the program: a window with a
// windowed device of the Direct3D emulation, current in its graphic system (as the texture tests of the
// materials library start it).
std::string XInputLockName() {
    // The display is part of the name, so only runs on the same display contend: ":99" gives
    // "XInputTest:99", no DISPLAY gives plain "XInputTest".
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display != nullptr ? display : "");
}

struct GraphicsHost {
    std::unique_ptr<vx::host::ProcessLock> lock;
    vx::testing::EventFrameWorkW32* framework = nullptr;
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    bool ready = false;

    // Needs `system` to be set; it is null until the start has found the graphic system and again
    // after TearDown.
    nVXGraphic4::cDeviceDX* Device() const { return system->DeviceDX(system->CurrentDeviceNum()); }
};

bool& HostStarted() {
    // Kept apart from Host(), so that asking whether the host was started does not start it.
    static bool started = false;
    return started;
}

GraphicsHost& Host() {
    static GraphicsHost* host = [] {
        HostStarted() = true;
        auto* made = new GraphicsHost();
        made->lock = std::make_unique<vx::host::ProcessLock>(XInputLockName());
        // Each early return leaves `ready` false and the later pointers null. The static keeps
        // that record, so a failed start is not tried again.
        if (!made->lock->Acquire() || !vx::testing::SDLHost().Ready()) {
            return made;
        }
        made->framework = new vx::testing::EventFrameWorkW32();
        KJSetFramework(made->framework);
        KRN::SetEventSource(vx::testing::SDLHost().source.get());
        KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
        KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
        KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        if (!made->framework->COM().RealInit() ||
            !GetVXGraphic4COMDllDirector()->OnStart(&made->framework->COM())) {
            return made;
        }
        void* out = nullptr;
        if (!made->framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                               nVXGraphic4::cICanvasW32::kIID, &out)) {
            return made;
        }
        // The void pointer holds the requested interface, so it is cast to that type first; going
        // straight to the class would skip any pointer adjustment.
        made->canvas = static_cast<nVXGraphic4::cCanvasW32*>(static_cast<nVXGraphic4::cICanvasW32*>(out));
        // Gives back the reference from the lookup. The raw pointer then relies on the framework's
        // registration, and TearDown clears it after removing the service.
        made->canvas->Release();
        if (!made->framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                               nVXGraphic4::cIGraphicSystemDX::kIID, &out)) {
            return made;
        }
        made->system =
            static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
        made->system->Release();
        if (!made->canvas->Init()) {
            return made;
        }
        made->canvas->SetClientAreaSize(320, 240);
        made->canvas->Show(nVXGraphic4::cCanvasW32::kStyleCaption);
        nVXGraphic4::cDeviceSetupParam windowed;
        windowed.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        windowed.backbufferCount = 1;
        // The order matters: the device is asked for only after Init, and must be set up before it
        // can be expected to be the current one.
        made->ready = made->system->Init() && made->Device() != nullptr && made->Device()->Setup(windowed) &&
                      nKJGraphic4::CurrentDevice() == made->Device();
        return made;
    }();
    return *host;
}

// Takes the module down at the end of the run, as the framework does at shutdown.
class cHostEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // The flag is tested first because Host() would otherwise start the module just to end it.
        // A null framework means the start stopped at the lock or display.
        if (!HostStarted() || Host().framework == nullptr) {
            return;
        }
        GraphicsHost& host = Host();
        KJSetFramework(host.framework);
        if (host.system != nullptr) {
            host.system->Shutdown();
            host.framework->RemoveSystemService(host.system);
            host.system = nullptr;
        }
        // The handle is read before the canvas is removed, as the canvas is not touched
        // afterwards.
        HWND window = host.canvas != nullptr ? host.canvas->Handle() : nullptr;
        if (host.canvas != nullptr) {
            host.framework->RemoveSystemService(host.canvas);
            host.canvas = nullptr;
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG msg;
        // The bound ends the loop even if handling messages keeps posting new ones.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
        PurgeMSGQueue(nullptr);
    }
};

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// object.
const ::testing::Environment* const kHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new cHostEnvironment());

TEST(JQLoadImageFile, TextureOnTheCurrentDeviceHoldsTheFilesPixels) {
    ASSERT_TRUE(Host().ready) << "no display or device: run the tests under xvfb-run";
    cIVXFrameWork* previous = KJGetFramework();
    KJSetFramework(Host().framework);
    vx::pixovtest::TempFolder folder;
    // Pixel (x, y): red 200, green y * 40, blue x * 40.
    const std::string path = folder.Path("shown.bmp");
    vx::pixovtest::WriteFileBytes(path, vx::pixovtest::MakeBmp24(5, 3));
    cKJAutoRefCount<nVXGraphic4::cITexture> texture;
    ASSERT_TRUE(nPendra::LoadImageFile(path.c_str(), texture.AsPPTypeParam()));
    ASSERT_NE(texture, nullptr);
    nVXGraphic4::cILockableSurface* surface = texture->LockableMipSurface(0);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 5);
    EXPECT_EQ(surface->Height(), 3);
    {
        nVXGraphic4::cSurfaceLock lock;
        ASSERT_TRUE(surface->Lock(lock, true));
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                uint32_t word = 0;
                // Rows are found by the surface's pitch, which may exceed 5 * 4 bytes.
                std::memcpy(&word, lock.pixels + int64_t{lock.pitch} * y + x * 4, 4);
                // Pixel (2, 1) has green 40 and blue 80, so its word is 0xFFC82850; the 24-bit
                // file has no alpha, and opaque is expected.
                EXPECT_EQ(word, 0xFF000000u | 200u << 16 | (y * 40) << 8 | x * 40) << x << ", " << y;
            }
        }
    }
    // Lets the texture go while the host's framework is still current.
    texture = nullptr;
    // The path is taken as given: no extension is added.
    nVXGraphic4::cITexture* none = nullptr;
    // shown.bmp is still in the folder, so a loader that tried adding ".bmp" would succeed here.
    EXPECT_FALSE(nPendra::LoadImageFile(folder.Path("shown").c_str(), &none));
    EXPECT_EQ(none, nullptr);
    KJSetFramework(previous);
}

} // namespace
