/*
 * Gives the Direct3D tests one fake desktop and a way to look at what was drawn. SetUp hands the
 * process-wide Host to KRN and GameDisplay before it creates the Direct3D object, and TearDown
 * takes it back in reverse: device, Direct3D object, windows, then the KRN pointers. A test calls
 * MakeDevice, draws through the device or straight through gGL, and reads the result with
 * ReadBackBuffer. Host outlives the fixtures, while preferences, windows and device belong to one
 * test.
 */
#include "d3demu/tests/D3DTestSupport.h"

#include <cstdlib>
#include <filesystem>

#include <png.h>

#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNSystemVersion.h"
#include "shell/Win32Window.h"

using d3demu::gGL;

namespace d3dtest {

namespace {

// The tests draw on SDL's offscreen driver unless the environment names another.
const bool kOffscreen = [] {
    // The final 0 keeps a value already in the environment. This has to run before TheHost()
    // builds the window factory, because SDL reads the variable when its video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return true;
}();

// Answers 0 to every message, so the test windows do no work of their own.
LRESULT QuietProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Rows go out in stored order, top first, as 8-bit RGBA. A file that can't be opened is skipped
// silently, so a failed write doesn't hide the test failure being recorded.
void WritePNG(const std::string& path, const Image& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value. The writing is then
    // skipped, and the cleanup below still frees the structures and closes the file.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

} // namespace

Host& TheHost() {
    // Built on first use and never deleted, so the window factory stays valid for every fixture of
    // the run.
    static Host* host = [] {
        auto* made = new Host();
        made->windows = vx::host::CreateSDLWindowFactory();
        return made;
    }();
    return *host;
}

void D3DFixture::SetUp() {
    ASSERT_TRUE(kOffscreen);
    ASSERT_TRUE(TheHost().windows) << "no SDL video: the GL tests need SDL's offscreen driver or a display";
    // Laid out afresh for each test, so a test that changes the displays doesn't affect the next
    // one.
    TheHost().displays.SetDisplays({vx::host::NullDisplayServices::NullDisplay{
        1, {0, 0, 1024, 768}, {{640, 480, 32, 0}, {800, 600, 32, 0}, {1024, 768, 32, 0}}, {1024, 768, 32, 0}}});
    KRN::SetDisplayServices(&TheHost().displays);
    KRN::SetWindowFactory(TheHost().windows.get());
    // Preferences in memory only: nothing is saved.
    mPreferences = std::make_unique<vx::host::Preferences>("D3DEmulationTests");
    KRN::SetPreferencesStore(mPreferences.get());
    GameDisplay::ResetForTesting();
    GameDisplay::GameDisplayInfo window{GameDisplay::kModeWindow, 0, 640, 480, 32, 0,
                                        POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet}, 3, 0};
    GameDisplay::SetPreferences(window);
    KRN::mGestaltOSVersion = 0x1039;
    // Window classes last for the whole process and a name registers only once, so later tests
    // skip this. After a failed attempt the flag stays false and the next test tries again.
    static bool registered = false;
    if (!registered) {
        tagWNDCLASSEXA windowClass{};
        windowClass.lpfnWndProc = &QuietProcedure;
        windowClass.lpszClassName = "D3DTestWindow";
        registered = RegisterClassExA(&windowClass) != 0;
    }
    ASSERT_TRUE(registered);
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mD3D, nullptr);
}

// The Release checks use EXPECT, not ASSERT, so the rest of the cleanup runs even when a test has
// left a reference behind. Such a leak is reported here as a count other than 0.
void D3DFixture::TearDown() {
    if (mDevice) {
        EXPECT_EQ(mDevice->Release(), 0u);
    }
    mDevice = nullptr;
    if (mD3D) {
        EXPECT_EQ(mD3D->Release(), 0u);
    }
    mD3D = nullptr;
    // The windows go after the device, which was created on one of them.
    for (HWND hwnd : mWindows)
        DestroyWindow(hwnd);
    mWindows.clear();
    GameDisplay::ResetForTesting();
    KRN::SetWindowFactory(nullptr);
    KRN::SetDisplayServices(nullptr);
    // The store is owned by mPreferences and dies with the fixture, so KRN must drop its pointer
    // first.
    KRN::SetPreferencesStore(nullptr);
}

// Successful windows are recorded for TearDown to destroy; the caller doesn't own the handle.
HWND D3DFixture::MakeWindow(int width, int height) {
    HWND hwnd = CreateWindowExA(0, "D3DTestWindow", "Direct3D test", 0, 0, 0, width, height, nullptr, nullptr,
                                nullptr, nullptr);
    if (hwnd)
        mWindows.push_back(hwnd);
    return hwnd;
}

// Returns null when the window or the device can't be made. The new device's reference stays in
// mDevice for TearDown to release, so callers must not release it themselves.
IDirect3DDevice_Mac* D3DFixture::MakeDevice(int windowWidth, int windowHeight, UINT width, UINT height,
                                            D3DFORMAT depth) {
    HWND hwnd = MakeWindow(windowWidth, windowHeight);
    if (!hwnd)
        return nullptr;
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = hwnd;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = depth;
    IDirect3DDevice9* device = nullptr;
    if (mD3D->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device) !=
        D3D_OK)
        return nullptr;
    mDevice = dynamic_cast<IDirect3DDevice_Mac*>(device);
    return mDevice;
}

Image ReadBackBuffer(IDirect3DDevice_Mac* device) {
    Image image;
    image.width = static_cast<int>(device->MacPresentParameters().BackBufferWidth);
    image.height = static_cast<int>(device->MacPresentParameters().BackBufferHeight);
    std::vector<uint8_t> rows(static_cast<size_t>(image.width) * image.height * 4);
    // The read framebuffer stays bound to the back buffer on return.
    gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, device->MacBackBufferFramebuffer());
    // Makes GL pack rows without padding. With an alignment of 8, a 3-pixel row of 12 bytes would
    // take 16, and ReadPixels would write past the end of `rows`.
    gGL.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gGL.ReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    image.rgba.resize(rows.size());
    const size_t stride = static_cast<size_t>(image.width) * 4;
    // GL delivers the bottom row first, so the rows are turned over: at height 16, output row 0
    // comes from row 15.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&rows[(image.height - 1 - y) * stride], stride, &image.rgba[y * stride]);
    return image;
}

std::string KeepDiff(const std::string& name, const Image& actual, const Image& expected) {
    const std::string folder = "d3demu-failures";
    std::filesystem::create_directories(folder);
    WritePNG(folder + "/" + name + ".png", actual);
    Image diff = actual;
    // Stops at the shorter image. The bytes widen to int before the subtraction, so 10 against 250
    // gives 240 instead of wrapping. Alpha is forced to 255 because equal alphas would give 0 and
    // make the difference picture invisible.
    for (size_t i = 0; i < diff.rgba.size() && i < expected.rgba.size(); ++i)
        diff.rgba[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(std::abs(actual.rgba[i] - expected.rgba[i]));
    WritePNG(folder + "/" + name + "-diff.png", diff);
    return folder;
}

// With identity matrices the corners at -1 and 1 are the viewport's edges. Texture row 0 lands at
// the bottom here.
void DrawQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    gGL.MatrixMode(GL_PROJECTION);
    gGL.LoadIdentity();
    gGL.MatrixMode(GL_MODELVIEW);
    gGL.LoadIdentity();
    gGL.Begin(GL_QUADS);
    gGL.Color4ub(r, g, b, a);
    gGL.TexCoord2f(0, 0);
    gGL.Vertex2f(-1, -1);
    gGL.TexCoord2f(1, 0);
    gGL.Vertex2f(1, -1);
    gGL.TexCoord2f(1, 1);
    gGL.Vertex2f(1, 1);
    gGL.TexCoord2f(0, 1);
    gGL.Vertex2f(-1, 1);
    gGL.End();
}

TestTexture::TestTexture(IDirect3DDevice_Mac* device, uint32_t rgba, uint32_t levels, GLenum target) {
    mDevice = device;
    mResourceType = D3DRTYPE_TEXTURE;
    mTarget = target;
    mWidth = mHeight = 1;
    mLevelCount = levels;
    mFormat = D3DFMT_A8R8G8B8;
    gGL.GenTextures(1, &mTextureName);
    // The upload binds past the device, so the old binding is saved and put back; what the device
    // remembers about its bindings stays true.
    GLint previous = 0;
    gGL.GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    gGL.BindTexture(GL_TEXTURE_2D, mTextureName);
    // Red is the top byte and alpha the lowest: 0x11223344 uploads as 11 22 33 44.
    const uint8_t bytes[4] = {static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                              static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
    gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    // The GL defaults the device's cache starts from.
    gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    gGL.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// The GL entry point is tested too, because it is null when no GL functions are loaded.
TestTexture::~TestTexture() {
    if (mDevice && d3demu::gGL.DeleteTextures)
        mDevice->MacDeleteTexture(mTextureName);
}

HRESULT TestTexture::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DBaseTexture9>(this, riid, object, {&IID_IUnknown, &IID_IDirect3DBaseTexture9});
}

// Binds through the device, unlike the constructor's direct call.
void TestTexture::Bind() { mDevice->MacBindTexture(mTarget, mTextureName, false); }

} // namespace d3dtest
