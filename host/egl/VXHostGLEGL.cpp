/*
 * Makes an OpenGL context without a window through Mesa's surfaceless EGL platform.
 * CreateSurfacelessGLContext takes the shared display, picks a config, creates the context and
 * returns it already current on the calling thread, or null when a step fails. With no surface
 * behind it there is nothing to swap and the drawable size is 0 by 0, so drawing needs a
 * framebuffer object.
 */
#include "host/VXHostGL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace vx::host {

namespace {

// Mesa's display without a window system, initialised once and kept for the process (as the
// video is).
EGLDisplay SurfacelessDisplay() {
    // The first call fills the static, and a failure is kept as well: later calls get
    // EGL_NO_DISPLAY without another try.
    static EGLDisplay display = [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay)
            return EGL_NO_DISPLAY;
        EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0;
        EGLint minor = 0;
        if (made == EGL_NO_DISPLAY || !eglInitialize(made, &major, &minor))
            return EGL_NO_DISPLAY;
        return made;
    }();
    return display;
}

class EGLSurfacelessContext final : public GLContext {
public:
    EGLSurfacelessContext(EGLDisplay display, EGLContext context) : mDisplay(display), mContext(context) {}
    ~EGLSurfacelessContext() override {
        // EGL puts off destroying a context that is still current, so this thread lets go of it
        // first.
        if (eglGetCurrentContext() == mContext)
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(mDisplay, mContext);
    }

    bool MakeCurrent() override {
        // The bound API is state of the calling thread, so it is set again on whichever thread
        // this runs.
        return eglBindAPI(EGL_OPENGL_API) && eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, mContext);
    }
    void DoneCurrent() override {
        // Another context that is current on this thread stays so.
        if (eglGetCurrentContext() == mContext)
            eglMakeCurrent(mDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    void SwapBuffers() override {}
    void DrawableSize(int32_t& width, int32_t& height) const override {
        width = 0;
        height = 0;
    }
    bool OnWindow() const override { return false; }
    void* ProcAddress(const char* name) const override {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }
    uint64_t VideoMemoryBytes() const override { return 0; }

private:
    EGLDisplay mDisplay;
    EGLContext mContext;
};

} // namespace

std::unique_ptr<GLContext> CreateSurfacelessGLContext() {
    EGLDisplay display = SurfacelessDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    // EGL_SURFACE_TYPE defaults to window support; 0 also admits configs that have none.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return nullptr;
    // The fixed-function pipeline the emulation drives lives in the compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    auto result = std::make_unique<EGLSurfacelessContext>(display, context);
    // On failure the unique_ptr already owns the context and destroys it.
    if (!result->MakeCurrent())
        return nullptr;
    return result;
}

} // namespace vx::host
