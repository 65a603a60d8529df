/*
 * Checks the host's GL contexts by drawing with them: one on an SDL window, a headless one with a
 * hidden drawable, and a surfaceless one that needs a framebuffer made by the test. Each is
 * expected to be current as soon as it is created, for the tests call GL without making it current
 * first. GL functions are fetched by name through Proc, and ExpectDrawable clears to a colour and
 * reads one pixel back. A window that SDL does not back must get no context at all.
 */
#include "host/VXHostGL.h"

#include <cstring>
#include <memory>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include "host/VXHostWindow.h"

namespace {

using GetStringFn = const GLubyte* (*)(GLenum);
using ClearColorFn = void (*)(GLfloat, GLfloat, GLfloat, GLfloat);
using ClearFn = void (*)(GLbitfield);
using ReadPixelsFn = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

// The cast checks nothing: Fn must match the real signature of the named function.
template <typename Fn>
Fn Proc(const vx::host::GLContext& context, const char* name) {
    return reinterpret_cast<Fn>(context.ProcAddress(name));
}

// Clears the drawable to a colour and reads a pixel back through entry points found by name.
void ExpectDrawable(const vx::host::GLContext& context, int x, int y) {
    auto clearColor = Proc<ClearColorFn>(context, "glClearColor");
    auto clear = Proc<ClearFn>(context, "glClear");
    auto readPixels = Proc<ReadPixelsFn>(context, "glReadPixels");
    // In a helper, ASSERT leaves only the helper; the calling test carries on with its next line.
    ASSERT_TRUE(clearColor && clear && readPixels);
    // Magenta differs from both black and white, so neither the zeroed pixel array nor a white
    // surface passes the three checks.
    clearColor(1.0f, 0.0f, 1.0f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

} // namespace

// Real contexts of the host's GL (Mesa under xvfb-run or SDL's offscreen driver): without a display
// or GL these fail.
TEST(VXHostGL, AContextOnAnSDLWindowDrawsIntoIt) {
    std::unique_ptr<vx::host::WindowFactory> factory = vx::host::CreateSDLWindowFactory();
    ASSERT_TRUE(factory) << "no display: run the tests under xvfb-run";
    std::unique_ptr<vx::host::Window> window = factory->Create("GL", {10, 10, 64, 48}, {});
    ASSERT_TRUE(window);
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateWindowGLContext(*window, {});
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->OnWindow());
    int32_t width = 0;
    int32_t height = 0;
    context->DrawableSize(width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    auto getString = Proc<GetStringFn>(*context, "glGetString");
    ASSERT_NE(getString, nullptr);
    const char* version = reinterpret_cast<const char*>(getString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // Mesa names the profile in its version string. A core profile would lack the old
    // fixed-function calls such as glBegin.
    EXPECT_NE(std::strstr(version, "Compatibility"), nullptr) << version;
    // GL counts from the bottom left, so this is the far corner of the 64 x 48 drawable; the clear
    // has to reach all the way there.
    ExpectDrawable(*context, 63, 47);
    context->SwapBuffers();
    // Releasing the context must not spoil it: it has to become current again.
    context->DoneCurrent();
    EXPECT_TRUE(context->MakeCurrent());
    // Reset on its own line, as a plain assignment would create the second context before
    // destroying the first.
    context.reset();
    // A second context on the same window after the first is gone.
    context = vx::host::CreateWindowGLContext(*window, {});
    EXPECT_TRUE(context);
}

TEST(VXHostGL, AHeadlessContextHasASmallHiddenDrawable) {
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateHeadlessGLContext({});
    ASSERT_TRUE(context) << "no display: run the tests under xvfb-run";
    EXPECT_FALSE(context->OnWindow());
    int32_t width = 0;
    int32_t height = 0;
    context->DrawableSize(width, height);
    // The size is fixed at 16 x 16, as no window dictates one.
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    ExpectDrawable(*context, 8, 8);
}

TEST(VXHostGL, WindowsThatLiveOnlyInMemoryGetNoContext) {
    vx::host::NullWindowFactory factory;
    std::unique_ptr<vx::host::Window> window = factory.Create("memory", {0, 0, 32, 32}, {});
    ASSERT_TRUE(window);
    // The window itself is valid, so the null result comes from its kind and not from a failed
    // creation.
    EXPECT_EQ(vx::host::CreateWindowGLContext(*window, {}), nullptr);
}

TEST(VXHostGL, ASurfacelessContextDrawsIntoFramebuffersOfItsOwn) {
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateSurfacelessGLContext();
    ASSERT_TRUE(context) << "Mesa's EGL (libegl-mesa0) is missing";
    EXPECT_FALSE(context->OnWindow());
    // Starts at -1, so that the zeros expected below must have been written by DrawableSize.
    int32_t width = -1;
    int32_t height = -1;
    context->DrawableSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    auto getString = Proc<GetStringFn>(*context, "glGetString");
    ASSERT_NE(getString, nullptr);
    const char* version = reinterpret_cast<const char*>(getString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::strstr(version, "Compatibility"), nullptr) << version;
    using GenFn = void (*)(GLsizei, GLuint*);
    using BindFn = void (*)(GLenum, GLuint);
    using StorageFn = void (*)(GLenum, GLenum, GLsizei, GLsizei);
    using AttachFn = void (*)(GLenum, GLenum, GLenum, GLuint);
    GLuint framebuffer = 0;
    GLuint renderbuffer = 0;
    Proc<GenFn>(*context, "glGenFramebuffers")(1, &framebuffer);
    Proc<GenFn>(*context, "glGenRenderbuffers")(1, &renderbuffer);
    // With a drawable of 0 x 0 there is nothing to clear until this framebuffer is bound and the
    // renderbuffer attached to it as its colour buffer.
    Proc<BindFn>(*context, "glBindFramebuffer")(0x8D40 /* GL_FRAMEBUFFER */, framebuffer);
    Proc<BindFn>(*context, "glBindRenderbuffer")(0x8D41 /* GL_RENDERBUFFER */, renderbuffer);
    Proc<StorageFn>(*context, "glRenderbufferStorage")(0x8D41, GL_RGBA8, 8, 8);
    Proc<AttachFn>(*context, "glFramebufferRenderbuffer")(0x8D40, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x8D41,
                                                          renderbuffer);
    // The last pixel of the 8 x 8 renderbuffer.
    ExpectDrawable(*context, 7, 7);
    context->DoneCurrent();
    // Must succeed although there is no surface to bind the context to.
    EXPECT_TRUE(context->MakeCurrent());
}
