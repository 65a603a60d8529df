// The graphics module from the director's start to its first operational device, and one frame from the
// canvas's paint to the present, each against a bare SDL program doing the same with OpenGL directly. The
// peer makes its SDL window and GL context through the host layer's SDL window factory and context (which
// are SDL_CreateWindow and SDL_GL_CreateContext; SDL's headers stay in host/). Needs a display: run under
// xvfb-run -a.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "framework/VXFrameWorkW32.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "host/VXHostGL.h"
#include "host/VXHostWindow.h"
#include "shell/KRNGameDisplay.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"

using namespace nVXGraphic4;

namespace {

// Shared by the module's canvas and the SDL windows, so both sides fill the same number of pixels;
// the corners in kTriangle lie inside this area.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

using BenchFrameWork = vx::bench::GraphicsFrameWork;

// Creates the SDL host first and the framework second, once per process, and the order of the two
// statics keeps it that way. Neither is deleted, so no destructor of theirs runs at exit.
BenchFrameWork& Framework() {
    static auto* host = new vx::bench::InstalledSDLHost();
    (void)host;
    static auto* framework = new BenchFrameWork();
    return *framework;
}

// The module as the framework starts it: the director adds the services, the canvas starts, then the
// graphic system, and the current device is set up in the window.
struct Module {
    // Both pointers are filled by Start and given back by Stop, which sets them to null again.
    cCanvasW32* canvas = nullptr;
    cGraphicSystemDX* system = nullptr;

    // Returns false at the first step that fails and leaves what was made so far in place, so
    // callers run Stop after a failure as well as after a success.
    bool Start() {
        BenchFrameWork& framework = Framework();
        // Has to come first, since the two services looked up below are added by this call.
        if (!GetVXGraphic4COMDllDirector()->OnStart(&framework.COM())) {
            return false;
        }
        void* out = nullptr;
        framework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out);
        // The untyped pointer must first go back to the interface that was asked for, and only
        // then down to the class. A direct cast to the class would be off if that interface is not
        // at its start.
        canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
        framework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out);
        system = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
        if (canvas == nullptr || system == nullptr || !canvas->Init()) {
            return false;
        }
        canvas->SetClientAreaSize(kWidth, kHeight);
        canvas->Show(cCanvasW32::kStyleCaption);
        if (!system->Init()) {
            return false;
        }
        cDeviceSetupParam param;
        param.backbufferFormat = cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        cDeviceDX* device = system->DeviceDX(system->CurrentDeviceNum());
        // Evaluated from left to right: Setup runs only on a device that exists, and the
        // operational state is asked for only after Setup succeeded.
        return device != nullptr && device->Setup(param) && device->IsOperational();
    }
    // Undoes Start in reverse: the graphic system goes before the canvas, each leaves the
    // framework's services before its release, and the window goes last. The null checks let it
    // run after a Start that failed halfway.
    void Stop() {
        // Read now because the canvas pointer must not be used after its release, while the window
        // is destroyed only at the end.
        HWND window = canvas != nullptr ? canvas->Handle() : nullptr;
        if (system != nullptr) {
            system->Shutdown();
            Framework().RemoveSystemService(system);
            system->Release();
        }
        if (canvas != nullptr) {
            Framework().RemoveSystemService(canvas);
            canvas->Release();
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG msg;
        // Empties the thread's message queue so that messages left over from this window do not
        // reach the next iteration's module. The limit of 1000 ends the loop even if handling
        // messages keeps producing new ones.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
        canvas = nullptr;
        system = nullptr;
    }
};

void BM_DirectorStartToOperationalDevice(benchmark::State& state) {
    for (auto _ : state) {
        Module module;
        const bool started = module.Start();
        // Only Start is measured; the teardown lies between pause and resume, and it runs for a
        // failed start too.
        state.PauseTiming();
        if (!started) {
            state.SkipWithError("the module did not start");
        }
        module.Stop();
        state.ResumeTiming();
        if (!started) {
            break;
        }
    }
}
BENCHMARK(BM_DirectorStartToOperationalDevice)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SDLWindowAndContext(benchmark::State& state) {
    // Called for its side effect: the SDL host has to be installed before the window factory is
    // used.
    Framework();
    auto windows = vx::host::CreateSDLWindowFactory();
    for (auto _ : state) {
        std::unique_ptr<vx::host::Window> window = windows->Create("bench", {0, 0, kWidth, kHeight}, {});
        std::unique_ptr<vx::host::GLContext> context;
        if (window != nullptr) {
            window->Show();
            context = vx::host::CreateWindowGLContext(*window, {});
        }
        state.PauseTiming();
        // Remembered here because the context is already gone when the loop decides whether to
        // stop.
        const bool made = context != nullptr;
        if (!made) {
            state.SkipWithError("no window or GL context");
        }
        // Explicit resets keep the teardown inside the untimed part; left to the destructors it
        // would run after ResumeTiming. The context goes before the window it was made for.
        context.reset();
        window.reset();
        state.ResumeTiming();
        if (!made) {
            break;
        }
    }
}
BENCHMARK(BM_SDLWindowAndContext)->Unit(benchmark::kMillisecond)->Iterations(10);

// The peer with the first frame a fresh context shows (cleared, blitted from a framebuffer object, swapped):
// where llvmpipe compiles its first shaders.
void BM_SDLWindowContextAndFirstFrame(benchmark::State& state) {
    Framework();
    auto windows = vx::host::CreateSDLWindowFactory();
    for (auto _ : state) {
        std::unique_ptr<vx::host::Window> window = windows->Create("bench", {0, 0, kWidth, kHeight}, {});
        std::unique_ptr<vx::host::GLContext> context;
        if (window != nullptr) {
            window->Show();
            context = vx::host::CreateWindowGLContext(*window, {});
        }
        // The drawing below needs the new context to be current, so it is skipped when none was
        // made, and the error is reported further down.
        if (context != nullptr) {
            GLuint framebuffer = 0;
            GLuint color = 0;
            glGenFramebuffers(1, &framebuffer);
            glGenRenderbuffers(1, &color);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
            glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            // Reading and drawing are bound separately: the blit takes its pixels from the
            // renderbuffer and writes them to the window, which is framebuffer 0.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            context->SwapBuffers();
            // Waits until GL has carried out everything issued so far; without it the timer could
            // stop while the first frame is still being worked on.
            glFinish();
        }
        state.PauseTiming();
        const bool made = context != nullptr;
        if (!made) {
            state.SkipWithError("no window or GL context");
        }
        context.reset();
        window.reset();
        state.ResumeTiming();
        if (!made) {
            break;
        }
    }
}
BENCHMARK(BM_SDLWindowContextAndFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The fixed scene: the frame cleared and one screen-space triangle of one colour.
struct Vertex {
    // The layout follows the vertex format set in SceneDrawer: four floats of transformed
    // position, then four colour bytes, 20 bytes in all. Field order and size must not change
    // without that format and the GL pointers in BM_SDLFrame.
    float x, y, z, rhw;
    uint8_t rgba[4];
};
// A right triangle in pixel coordinates with legs of 280 and 200, so it covers about 28,000 of the
// 76,800 pixels. Equal colours at the corners make the fill uniform.
const Vertex kTriangle[3] = {{20, 20, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}},
                             {300, 20, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}},
                             {20, 220, 0.5f, 1, {0x20, 0xC0, 0x40, 0xFF}}};

// Draws the scene when the graphic system announces it and counts how often that happened.
// BM_DevicePaintToPresent creates it, gives it the device and connects it to the render event.
class SceneDrawer
    : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded>;

public:
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        // The base class sees each notification first, including those that are ignored here.
        tBase::HandleNotification(attribute, index, body, sender);
        if (attribute != nEvents::kCurrentDeviceRenderSceneEvent.id) {
            return;
        }
        cDeviceRenderSceneEvent event;
        // The body arrives as a general event header; it is copied into the typed event before the
        // phase can be read.
        event.Assign(body);
        // The event also comes with other phases; acting only on this one keeps clearing, drawing
        // and counting to the point where the scene is open.
        if (event.phase != cDeviceRenderSceneEvent::kInScene) {
            return;
        }
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x000000FF, 1.0f, 0);
        // Declares the layout of Vertex to Direct3D; DrawPrimitiveUP then reads one triangle
        // straight from kTriangle, stepping by sizeof(Vertex).
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, kTriangle, sizeof(Vertex));
        ++frames;
    }
    // Borrowed, with no reference taken. It must be set before the drawer is connected, as the
    // handler uses it without a check, and the drawer must be disconnected before the module
    // stops.
    IDirect3DDevice9* device = nullptr;
    int64_t frames = 0;
};

// Each iteration sends the canvas a paint notification; the graphic system answers with its render
// event, SceneDrawer draws, and the frame is presented. Module start, state setup and teardown
// stay outside the loop.
void BM_DevicePaintToPresent(benchmark::State& state) {
    Module module;
    if (!module.Start()) {
        state.SkipWithError("the module did not start");
        module.Stop();
        return;
    }
    cDeviceDX* device = module.system->DeviceDX(module.system->CurrentDeviceNum());
    auto* drawer = new SceneDrawer();
    // This reference keeps the drawer alive until after it is disconnected, so its frame count can
    // still be read at the end.
    drawer->AddRef();
    drawer->device = device->Direct3DDevice();
    drawer->device->SetRenderState(D3DRS_CULLMODE, 1);
    // Stage 0 passes the diffuse colour through unchanged, so no texture takes part. These states
    // are set once and hold for all frames.
    drawer->device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    drawer->device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    // The id at the receiving end is the one HandleNotification compares with, so the two have to
    // stay the same.
    module.system->ConnectTarget(nEvents::kCurrentDeviceRenderSceneEvent.id, drawer,
                                 nEvents::kCurrentDeviceRenderSceneEvent.id);
    for (auto _ : state) {
        module.canvas->SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(cCanvasEvent::kPaint));
    }
    // Set beside the iteration count, this shows whether the paints really led to drawn frames.
    state.counters["frames"] = static_cast<double>(drawer->frames);
    // Disconnecting comes before the release, so the system holds no connection to a drawer that
    // may be gone.
    module.system->DisconnectTarget(nEvents::kCurrentDeviceRenderSceneEvent.id, drawer,
                                    nEvents::kCurrentDeviceRenderSceneEvent.id);
    drawer->Release();
    module.Stop();
}
BENCHMARK(BM_DevicePaintToPresent)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same frame with OpenGL: drawn into a framebuffer of its own (as the back buffer is), blitted to the
// window and swapped.
void BM_SDLFrame(benchmark::State& state) {
    Framework();
    auto windows = vx::host::CreateSDLWindowFactory();
    // Unlike in the two benchmarks above, window and context live through the whole run, so only
    // the frames are measured.
    std::unique_ptr<vx::host::Window> window = windows->Create("bench", {0, 0, kWidth, kHeight}, {});
    std::unique_ptr<vx::host::GLContext> context;
    if (window != nullptr) {
        window->Show();
        context = vx::host::CreateWindowGLContext(*window, {});
    }
    if (context == nullptr) {
        state.SkipWithError("no window or GL context");
        return;
    }
    auto genFramebuffers = glGenFramebuffers;
    auto bindFramebuffer = glBindFramebuffer;
    auto genRenderbuffers = glGenRenderbuffers;
    auto bindRenderbuffer = glBindRenderbuffer;
    auto storage = glRenderbufferStorage;
    auto attach = glFramebufferRenderbuffer;
    auto blit = glBlitFramebuffer;
    GLuint framebuffer = 0;
    // The first renderbuffer holds colour, the second depth and stencil; both have the size of the
    // window.
    GLuint buffers[2] = {};
    genFramebuffers(1, &framebuffer);
    genRenderbuffers(2, buffers);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    storage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    attach(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    // Viewport and matrices are context state that stays as set, so they are prepared once outside
    // the loop.
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, kWidth, kHeight, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    for (auto _ : state) {
        // Needed in every iteration, because the blit at the end of the last one left the window
        // bound for drawing.
        bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        // Takes x, y and z and skips rhw by way of the stride. No buffer object is bound, so GL
        // reads the vertices from program memory at the draw call.
        glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &kTriangle[0].x);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), kTriangle[0].rgba);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Source and target have the same size, so pixels are copied one to one without filtering,
        // and only colour is transferred.
        blit(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // There is no glFinish after the swap, so an iteration ends when SwapBuffers returns.
        context->SwapBuffers();
    }
}
BENCHMARK(BM_SDLFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace

// Supplies main for the benchmarks registered above, so this must be linked as a program of its
// own.
BENCHMARK_MAIN();
