#include "host/VXHostGL.h"

#include <algorithm>
#include <cstring>

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include "host/VXHostWindow.h"
#include "host/sdl/VXSDLWindowList.h"

namespace vx::host {

namespace {

constexpr GLenum kDedicatedVideoMemoryNVX = 0x9047; // GL_NVX_gpu_memory_info, kilobytes
constexpr GLenum kTextureFreeMemoryATI = 0x87FC;     // GL_ATI_meminfo, kilobytes
constexpr int kRendererVideoMemoryMESA = 0x8187;     // GLX_MESA_query_renderer, megabytes

void ApplyAttributes(const GLContextAttributes& attributes) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, attributes.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, attributes.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attributes.samples);
    // The fixed-function pipeline the emulation drives lives in the compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

class SDLGLContext final : public GLContext {
public:
    SDLGLContext(SDL_Window* window, SDL_GLContext context, bool ownWindow)
        : mWindow(window), mContext(context), mOwnWindow(ownWindow) {}

    ~SDLGLContext() override {
        if (SDL_GL_GetCurrentContext() == mContext)
            SDL_GL_MakeCurrent(mWindow, nullptr);
        SDL_GL_DeleteContext(mContext);
        if (mOwnWindow)
            SDL_DestroyWindow(mWindow);
        sdl::ReleaseVideo();
    }

    bool MakeCurrent() override { return SDL_GL_MakeCurrent(mWindow, mContext) == 0; }
    void DoneCurrent() override {
        if (SDL_GL_GetCurrentContext() == mContext)
            SDL_GL_MakeCurrent(mWindow, nullptr);
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(mWindow); }
    void DrawableSize(int32_t& width, int32_t& height) const override {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(mWindow, &w, &h);
        width = w;
        height = h;
    }
    bool OnWindow() const override { return !mOwnWindow; }
    void* ProcAddress(const char* name) const override { return SDL_GL_GetProcAddress(name); }

    uint64_t VideoMemoryBytes() const override {
        using GetString = const GLubyte* (*)(GLenum);
        using GetIntegerv = void (*)(GLenum, GLint*);
        auto getString = reinterpret_cast<GetString>(ProcAddress("glGetString"));
        auto getIntegerv = reinterpret_cast<GetIntegerv>(ProcAddress("glGetIntegerv"));
        if (getString && getIntegerv) {
            const char* extensions = reinterpret_cast<const char*>(getString(GL_EXTENSIONS));
            if (extensions && std::strstr(extensions, "GL_NVX_gpu_memory_info")) {
                GLint kilobytes = 0;
                getIntegerv(kDedicatedVideoMemoryNVX, &kilobytes);
                if (kilobytes > 0)
                    return static_cast<uint64_t>(kilobytes) * 1024;
            }
            if (extensions && std::strstr(extensions, "GL_ATI_meminfo")) {
                GLint free[4] = {};
                getIntegerv(kTextureFreeMemoryATI, free);
                if (free[0] > 0)
                    return static_cast<uint64_t>(free[0]) * 1024;
            }
        }
        // Mesa answers through GLX on X11; other drivers have no such entry point.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && std::strcmp(driver, "x11") == 0) {
            using Query = int (*)(int, unsigned int*);
            auto query = reinterpret_cast<Query>(ProcAddress("glXQueryCurrentRendererIntegerMESA"));
            unsigned int megabytes = 0;
            if (query && query(kRendererVideoMemoryMESA, &megabytes) && megabytes > 0)
                return static_cast<uint64_t>(megabytes) * 1024 * 1024;
        }
        return 0;
    }

private:
    SDL_Window* mWindow;
    SDL_GLContext mContext;
    bool mOwnWindow;
};

// SDL unloads the GL library with the last GL window and loads it again with the next, which also
// unloads the GL driver each time: the library is loaded once and kept, as the video is.
bool KeepGLLibrary() {
    static bool loaded = SDL_GL_LoadLibrary(nullptr) == 0;
    return loaded;
}

std::unique_ptr<GLContext> MakeContext(SDL_Window* window, bool ownWindow) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        if (ownWindow)
            SDL_DestroyWindow(window);
        sdl::ReleaseVideo();
        return nullptr;
    }
    auto result = std::make_unique<SDLGLContext>(window, context, ownWindow);
    if (!result->MakeCurrent())
        return nullptr;
    return result;
}

} // namespace

std::unique_ptr<GLContext> CreateWindowGLContext(Window& window, const GLContextAttributes& attributes) {
    if (!sdl::AcquireVideo())
        return nullptr;
    if (!KeepGLLibrary()) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    SDL_Window* sdlWindow = SDL_GetWindowFromID(window.Id());
    const auto& live = sdl::LiveWindows();
    if (!sdlWindow || std::find(live.begin(), live.end(), sdlWindow) == live.end() ||
        !(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL)) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    ApplyAttributes(attributes);
    return MakeContext(sdlWindow, false);
}

std::unique_ptr<GLContext> CreateHeadlessGLContext(const GLContextAttributes& attributes) {
    if (!sdl::AcquireVideo())
        return CreateSurfacelessGLContext();
    if (!sdl::HasWindowSystem() || !KeepGLLibrary()) {
        sdl::ReleaseVideo();
        return CreateSurfacelessGLContext();
    }
    ApplyAttributes(attributes);
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        sdl::ReleaseVideo();
        return nullptr;
    }
    return MakeContext(window, true);
}

} // namespace vx::host

// Mesa's llvmpipe brings in LLVM, a library loaded after start-up whose thread-locals live in blocks
// the dynamic linker allocates for each thread on first use. The leak checker of the sanitized builds
// follows those allocations by intercepting __tls_get_addr, and takes a block that starts 16 bytes
// into a page for one with the header of an old dynamic linker: it reads the block's bounds from the
// allocator's chunk header instead, and its check at exit dies scanning that range. Which block lands
// there depends on everything allocated before, the number of llvmpipe's threads among it. Without
// the interception the checker holds the dynamic linker's allocations reachable, which covers these
// blocks. Weak, so that a program with options of its own keeps them.
extern "C" __attribute__((weak, visibility("default"))) const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
