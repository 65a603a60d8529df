/*
 * Checks the texture layer of the scene graph against a real device of the Direct3D emulation: the
 * choice of a pixel format, uploads of image data, render targets, textures painted by a strategy,
 * and the manager that gives out handles by name. The first two tests need no device, while the
 * fixtures go through Host(), which opens one window and one device on first use and keeps them
 * for the whole program. SGTexture puts a fresh package and resource manager behind that shared
 * framework for each test, and SGTextureManager adds a texture manager of its own. Results are
 * read back by locking device textures or copying the back buffer, and the host environment takes
 * everything down after the last test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "files/KJSerializableStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "host/VXProcessLock.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/internal/VXSGTextureFormat.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/util/KJSceneGraphMissingTexture.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXTempHome.h"
#include "testing/VXWindowTestHost.h"

namespace {

using namespace nVXSceneGraph;
using nVXGraphic4::cColorARGB;
using nVXGraphic4::cIPixelFormat;

// ---------------------------------------------------------------------------------------------------------
// The format choice over an enumeration whose answer to "is this format usable" the test sets, with the
// searches recorded.

struct Search {
    // Colour bits leave out alpha: a 32-bit ARGB source searched as it is appears as {24, 8}, not
    // {32, 8}.
    int32_t colorBits;
    int32_t alphaBits;
    // Lets EXPECT_EQ compare whole lists of searches, their order included.
    bool operator==(const Search&) const = default;
};

// RecordingFind is handed over as a plain function and has no state of its own, so its record
// lives in a static here. It outlives a test and has to be cleared before each call that is
// checked.
std::vector<Search>& Searches() {
    static std::vector<Search> searches;
    return searches;
}

// Returned by reference so that a test can switch it. The value stays for later tests, so whoever
// sets it to false sets it back to true.
bool& SearchFinds() {
    static bool finds = true;
    return finds;
}

// Records the request before deciding on the answer, so failed searches are listed too. A
// successful one goes to the real search, which lets a test compare the result with a direct call.
cIPixelFormat* RecordingFind(nVXGraphic4::tPixelFormatSequence formats, int32_t colorBits, int32_t alphaBits) {
    Searches().push_back({colorBits, alphaBits});
    return SearchFinds() ? nKJGraphic4::FindPixelFormatARGB(formats, colorBits, alphaBits) : nullptr;
}

// Gives one answer for all formats, ignoring which one is asked about, so a case can make its
// source format unusable without knowing how the device would judge it.
class ValidatingEnum : public vx::testing::StandInDeviceEnum {
public:
    bool ValidatePixelFormat(const cIPixelFormat*, tPxf) const override { return usable; }
    bool usable = true;
};

// Formats are compared by pointer in these tests, which relies on this single instance giving the
// same object for the same layout.
nVXGraphic4::cIPixelFormatsManager& Formats() {
    return nVXGraphic4::cPixelFormatsManagerDX::Instance();
}

// In the rows bit 1 of the quality (value 2) keeps a compressed source as it is, and bit 0 (value
// 1) keeps full colour depth. DXT5 with quality 1 is therefore searched as {24, 8}, with quality 0
// as {12, 8}, and 32-bit colour with quality 2 as {16, 8}.
TEST(SGTextureFormat, QualityFlagsKeepTheSourceOrChooseTheSearch) {
    cIPixelFormat* argb8888 = Formats().PixelFormatARGB(32, 8, 8, 8, 8);
    cIPixelFormat* argb4444 = Formats().PixelFormatARGB(16, 4, 4, 4, 4);
    cIPixelFormat* dxt1 = Formats().PixelFormatDXT(1);
    cIPixelFormat* dxt5 = Formats().PixelFormatDXT(5);
    cIPixelFormat* l8 = ImagePixelFormat(cIImageData::kFormatL8);
    cIPixelFormat* rgb888 = Formats().PixelFormatARGB(24, 0, 8, 8, 8);
    struct Case {
        const char* name;
        cIPixelFormat* source;
        bool heightMap;
        uint32_t quality;
        bool usable;
        // Null: the search's answer.
        cIPixelFormat* kept;
        // The searches expected, in order. A row whose kept format is null needs at least one
        // entry, because the check below reads the first.
        std::vector<Search> searches;
    };
    // Height maps never stay L8 here: with quality 3 they become 24-bit RGB without a search, and
    // with quality 2 they are searched with 0 alpha bits, since a normal needs three channels and
    // no alpha.
    const Case cases[] = {
        {"32-bit kept with quality 3", argb8888, false, 3, true, argb8888, {}},
        {"32-bit searched at 16 bits with quality 2", argb8888, false, 2, true, nullptr, {{16, 8}}},
        {"16-bit kept without quality bits", argb4444, false, 0, true, argb4444, {}},
        {"unusable 32-bit searched as it is", argb8888, false, 3, false, nullptr, {{24, 8}}},
        {"DXT1 kept with quality 2", dxt1, false, 2, true, dxt1, {}},
        {"DXT1 expanded with quality 1", dxt1, false, 1, true, nullptr, {{24, 1}}},
        {"DXT5 expanded with quality 1", dxt5, false, 1, true, nullptr, {{24, 8}}},
        {"DXT5 expanded small without quality bits", dxt5, false, 0, true, nullptr, {{12, 8}}},
        {"height map as 24-bit RGB with quality 3", l8, true, 3, true, rgb888, {}},
        {"height map searched at 16 bits with quality 2", l8, true, 2, true, nullptr, {{16, 0}}},
    };
    ValidatingEnum deviceEnum;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceEnum.usable = c.usable;
        // The record is static and would otherwise still hold the searches of the previous row.
        Searches().clear();
        SearchFinds() = true;
        cIPixelFormat* chosen = ChooseTextureFormat(deviceEnum, 4, c.source, c.heightMap, c.quality, RecordingFind);
        EXPECT_EQ(Searches(), c.searches);
        if (c.kept != nullptr) {
            EXPECT_EQ(chosen, c.kept);
        } else {
            // The expected format comes from the real search called directly, past RecordingFind,
            // so the test names no format of its own and adds nothing to the record.
            EXPECT_EQ(chosen, nKJGraphic4::FindPixelFormatARGB(deviceEnum.PixelFormats(nVXGraphic4::cIDeviceEnum::kTexture,
                                                                                       nVXGraphic4::cIPixelFormatARGB::kIID),
                                                               c.searches[0].colorBits, c.searches[0].alphaBits));
        }
    }
    // A search that finds nothing is repeated with half the bits, then gives up.
    deviceEnum.usable = false;
    // The record still holds the last row's search, so it is emptied before the failing run.
    Searches().clear();
    SearchFinds() = false;
    EXPECT_EQ(ChooseTextureFormat(deviceEnum, 4, argb8888, false, 2, RecordingFind), nullptr);
    // Quality 2 starts at {16, 8}. Both numbers are halved once to {8, 4}, and the second failure
    // ends in null instead of a third attempt.
    EXPECT_EQ(Searches(), (std::vector<Search>{{16, 8}, {8, 4}}));
    // The switch is static, so it goes back to true for whichever test runs next.
    SearchFinds() = true;
}

// A null name and an empty one give the same text, so the placeholder has something to show in
// both cases. Digits and underscores pass through the upper-casing unchanged.
TEST(SGTextureFormat, TheMissingTextureStrategyShowsTheNameInUpperCase) {
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"Bricks_01", "BRICKS_01"}, Case{"", "(empty)"}, Case{nullptr, "(empty)"}}) {
        SCOPED_TRACE(c.text);
        cKJAutoRefCount<cMissingTextureUpdateStrategy> strategy(new cMissingTextureUpdateStrategy(c.name));
        EXPECT_STREQ(strategy->Text().ToChar(), c.text);
    }
}

// ---------------------------------------------------------------------------------------------------------
// The real graphics module on the X server of xvfb-run, started once for the program (the current-device
// helpers keep the first graphic system they find): a 1024 x 768 window with a windowed device of the
// emulation, current in its graphic system.

using cHostFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::EventFrameWorkW32>;

// The display is part of the name, so programs on the same X display ask for the same lock while
// those on different ones do not meet. With DISPLAY set to ":99" the name is "XInputTest:99", and
// without the variable it is just "XInputTest".
std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display != nullptr ? display : "");
}

// Used for the first set-up and for every repeated one, so a device that is set up again comes
// back with the same back buffer format and count.
nVXGraphic4::cDeviceSetupParam Windowed() {
    nVXGraphic4::cDeviceSetupParam param;
    param.backbufferFormat = Formats().FromID(D3DFMT_A8R8G8B8);
    param.backbufferCount = 1;
    return param;
}

// The members are filled in the order in which Host() gets through its steps. A start that stops
// early leaves the later pointers null and ready false, so ready has to be checked before anything
// else is used.
struct GraphicsHost {
    // Held as long as the host object, which is not deleted, so other programs asking for the same
    // lock stay out until this process ends.
    std::unique_ptr<vx::host::ProcessLock> lock;
    cHostFramework* framework = nullptr;
    // Neither this pointer nor the system below holds a reference. They stay valid because the
    // framework keeps the services registered until the environment removes them.
    nVXGraphic4::cCanvasW32* canvas = nullptr;
    nVXGraphic4::cGraphicSystemDX* system = nullptr;
    bool ready = false;

    // Looks the device up on each call instead of storing it, so the answer follows the graphic
    // system's current device. The system must be set, and the result can be null before the
    // system is initialised.
    nVXGraphic4::cDeviceDX* Device() const { return system->DeviceDX(system->CurrentDeviceNum()); }
};

// Tells the environment whether Host() has run without calling it, since that call would itself
// open a window and a device.
bool& HostStarted() {
    static bool started = false;
    return started;
}

// The lambda runs once, on the first call. A failed step returns the half-filled host, and later
// calls get the same object with ready still false, so a failed start is not tried again.
GraphicsHost& Host() {
    static GraphicsHost* host = [] {
        // Set before the first step that can fail, so that a start which breaks off halfway is
        // still taken down.
        HostStarted() = true;
        auto* made = new GraphicsHost();
        made->lock = std::make_unique<vx::host::ProcessLock>(XInputLockName());
        // Leaving here keeps the framework null, which the environment reads as nothing to take
        // down.
        if (!made->lock->Acquire() || !vx::testing::SDLHost().Ready()) {
            return made;
        }
        made->framework = new cHostFramework();
        KJSetFramework(made->framework);
        // The event source, display, window factory and keyboard layout have to be in place before
        // the canvas is initialised further down and works with them.
        KRN::SetEventSource(vx::testing::SDLHost().source.get());
        KRN::SetDisplayServices(vx::testing::SDLHost().display.get());
        KRN::SetWindowFactory(vx::testing::SDLHost().windows.get());
        KRN::SetKeyboardLayout(vx::testing::SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        // Static because the director list is given its address and goes on using it after this
        // lambda has returned.
        static nVXSGMaterialsTest::cMaterialsTestDirector sDirector(0x7E5C0D21);
        KJGetCOMDllDirector()->AddDirector(GetVXGraphic4COMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        if (!made->framework->COM().RealInit() || !GetVXGraphic4COMDllDirector()->OnStart(&made->framework->COM())) {
            return made;
        }
        void* out = nullptr;
        if (!made->framework->GetSystemService(nVXGraphic4::cICanvas::kServiceID, nVXGraphic4::cICanvasW32::kIID,
                                               &out)) {
            return made;
        }
        // The void pointer stands for the interface that was asked for, so it is cast back to
        // exactly that type first and then down to the class. Casting it straight to the class
        // would skip the adjustment between base and derived addresses.
        made->canvas = static_cast<nVXGraphic4::cCanvasW32*>(static_cast<nVXGraphic4::cICanvasW32*>(out));
        // Gives back the reference that came with the service. The framework's own registration
        // keeps the canvas alive, and the host stores a plain pointer.
        made->canvas->Release();
        if (!made->framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                               nVXGraphic4::cIGraphicSystemDX::kIID, &out)) {
            return made;
        }
        made->system = static_cast<nVXGraphic4::cGraphicSystemDX*>(static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
        made->system->Release();
        if (!made->canvas->Init()) {
            return made;
        }
        // The size comes before the device is set up, because the back buffer is expected to be
        // 1024 x 768 and the ratio test computes its numbers from that.
        made->canvas->SetClientAreaSize(1024, 768);
        made->canvas->Show(nVXGraphic4::cCanvasW32::kStyleCaption);
        // The order of the conditions matters: the device is asked for only after the system is
        // initialised, and set up only if there is one. The last condition makes sure that the
        // current-device helpers find this device and not another.
        made->ready = made->system->Init() && made->Device() != nullptr && made->Device()->Setup(Windowed()) &&
                      nKJGraphic4::CurrentDevice() == made->Device();
        return made;
    }();
    return *host;
}

// Takes the module down at the end of the run, as the framework does at shutdown.
class cHostEnvironment : public ::testing::Environment {
public:
    void TearDown() override {
        // HostStarted() is asked first so that a run of the first two tests alone does not open a
        // window just to close it.
        if (!HostStarted() || Host().framework == nullptr) {
            return;
        }
        GraphicsHost& host = Host();
        // Each test puts back the framework it found, so the host's own is installed again for the
        // shutdown steps that look it up.
        KJSetFramework(host.framework);
        // The texture manager goes before the graphic system, because its textures belong to the
        // device which that shutdown takes away.
        cTextureManager::Instance()->Shutdown();
        if (host.system != nullptr) {
            host.system->Shutdown();
            host.framework->RemoveSystemService(host.system);
            host.system = nullptr;
        }
        // The handle is read while the canvas is still registered. Once the service is removed the
        // canvas may be gone, but its window still has to be destroyed.
        HWND window = host.canvas != nullptr ? host.canvas->Handle() : nullptr;
        if (host.canvas != nullptr) {
            host.framework->RemoveSystemService(host.canvas);
            host.canvas = nullptr;
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        tagMSG msg;
        // Delivers the messages that destroying the window left behind. The limit of 1000 keeps a
        // source that never runs dry from hanging the end of the run.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
        PurgeMSGQueue(nullptr);
    }
};

// The initialiser registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so it must not be deleted here.
const ::testing::Environment* const kHostEnvironment = ::testing::AddGlobalTestEnvironment(new cHostEnvironment());

using Image = vx::testing::BackBufferPicture;
using vx::testing::ReadBack;

// Gives null for a missing texture or one without the Direct3D interface. The void pointer does
// not tell its kind, so cube has to match the real one: the cast goes through the derived
// interface before it becomes the base.
IDirect3DBaseTexture9* Direct3DTextureOf(nVXGraphic4::cITextureBase* texture, bool cube) {
    void* out = nullptr;
    if (texture == nullptr || !texture->QueryInterface(nVXGraphic4::cITextureBase::kD3DBaseTextureIID, &out)) {
        return nullptr;
    }
    if (cube) {
        return static_cast<IDirect3DCubeTexture9*>(out);
    }
    return static_cast<IDirect3DTexture9*>(out);
}

// Draws the 2D texture 1:1 at the top left of the back buffer with point sampling and no blending.
void DrawOneToOne(IDirect3DDevice9* device, IDirect3DBaseTexture9* texture, float width, float height) {
    struct Vertex {
        // Positions are already in screen space, so no transform applies. The order of the members
        // has to match the vertex format set below: four floats of position, then two of texture
        // coordinates.
        float x, y, z, rhw, u, v;
    };
    // Direct3D 9 puts pixel centres at whole coordinates but texel centres at halves, so the quad
    // is moved by half a pixel. With a width of 64 it runs from -0.5 to 63.5, and pixel 0 samples
    // u = 0.5 / 64, the middle of texel 0. Without the shift, samples would fall on texel borders.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
                            {width - 0.5f, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
                            {-0.5f, height - 0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
                            {width - 0.5f, height - 0.5f, 0.0f, 1.0f, 1.0f, 1.0f}};
    // Clears of render targets through the device leave Direct3D's target to the device state, which
    // commits it only when it draws.
    IDirect3DSurface9* backbuffer = nullptr;
    // GetBackBuffer adds a reference to the surface, which is given back as soon as the device has
    // it as its target.
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backbuffer) == D3D_OK) {
        device->SetRenderTarget(0, backbuffer);
        backbuffer->Release();
    }
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, texture);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    // The first argument is taken as it is, so the texel reaches the back buffer without being
    // multiplied by a vertex colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Lighting, depth test, culling and blending could each change or drop pixels, while the
    // caller compares the result value by value.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // Four vertices in a strip make the two triangles of the quad, which is why the order is top
    // left, top right, bottom left, bottom right.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    // Direct3D keeps a reference to a bound texture, so it is unbound here to let the caller's
    // texture go away when the test drops it.
    device->SetTexture(0, nullptr);
    device->EndScene();
}

// The bytes of level 0 (or a cube face's), row by row without padding.
std::vector<uint8_t> LockedBytes(nVXGraphic4::cILockableSurface* surface) {
    std::vector<uint8_t> bytes;
    nVXGraphic4::cSurfaceLock lock;
    // A missing surface or a failed lock gives an empty list. Two such failures would compare
    // equal, so a test that compares two locked surfaces first asserts that one list is not empty.
    if (surface == nullptr || !surface->Lock(lock, true)) {
        return bytes;
    }
    for (uint32_t row = 0; row < lock.memoryRows; ++row) {
        // Rows lie pitch bytes apart but only bytesPerRow of them hold pixels. Copying just those
        // makes surfaces with different padding comparable.
        const uint8_t* from = lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch;
        bytes.insert(bytes.end(), from, from + lock.bytesPerRow);
    }
    return bytes;
}

// Gives null both for a null texture and for one that is not 2D, such as a cube.
nVXGraphic4::cITexture* As2D(nVXGraphic4::cITextureBase* texture) {
    return dynamic_cast<nVXGraphic4::cITexture*>(texture);
}

// A 32-bit image of distinct opaque colours.
cKJAutoRefCount<cImageData> PatternImage(uint32_t width, uint32_t height, uint32_t seed = 1,
                                         uint32_t subImages = 1) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    image->Init(width, height, 1, cIImageData::kFormatARGB8888, 1.0f, subImages);
    for (uint32_t sub = 0; sub < subImages; ++sub) {
        // PixelData refers to the selected sub-image, so the selection has to come before the
        // pointer is fetched.
        image->SelectSubImage(sub);
        auto* pixels = reinterpret_cast<uint32_t*>(image->PixelData(0));
        for (uint32_t i = 0; i < width * height; ++i) {
            // The multiplier is odd, so the low 24 bits differ for every index below 2^24, and the
            // seed and sub-image only shift the sequence. Pixel 0 with seed 1 in sub-image 0 is
            // 40503, or 0xFF009E37 with the opaque alpha.
            pixels[i] = 0xFF000000u | ((i * 2654435761u + seed * 40503u + sub * 977u) & 0x00FFFFFFu);
        }
    }
    // Left on the first sub-image, because Level0Bytes and the tests read whichever one is
    // selected.
    image->SelectSubImage(0);
    return image;
}

// Copies level 0 of the sub-image selected at the moment, so a test that wants another one selects
// it first. The result is laid out like LockedBytes as long as the image rows have no padding.
std::vector<uint8_t> Level0Bytes(cIImageData* image) {
    const uint8_t* bytes = image->PixelData(0);
    return std::vector<uint8_t>(bytes, bytes + image->LevelDataSize(0));
}

// A texture image of the kind over the image data.
cKJAutoRefCount<cTextureImage> Upload(cIImageData* image, uint32_t kind = kEnum2DTexture) {
    cKJAutoRefCount<cTextureImage> texture(new cTextureImage(kind));
    // The device textures are made within this call. A failure is not reported here, which is why
    // the tests ask AreDeviceTexturesInitialized() afterwards.
    texture->SetSourceImageData(image, 0);
    return texture;
}

// A package segment behind the real resource manager, the process's string pool, and the texture
// manager's quality parameters back at their defaults afterwards.
class SGTexture : public ::testing::Test {
protected:
    // Brings the services up in the order in which they depend on each other: framework, COM,
    // string pool, package, resource manager, and last the registration of the package with that
    // manager.
    void SetUp() override {
        ASSERT_TRUE(Host().ready) << "no display or device: run the tests under xvfb-run";
        mPrevious = KJGetFramework();
        KJSetFramework(Host().framework);
        // The framework is shared by all tests, so its COM part is shut down and started again to
        // give each test a freshly initialised one.
        Host().framework->COM().RealShutdown();
        ASSERT_TRUE(Host().framework->COM().RealInit());
        nVXSGBlockTest::UseProcessStringPool();
        mSegment = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString((mDir / "textures.package").c_str())));
        ASSERT_TRUE(mSegment->Open(true, true));
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(Host().framework->AddSystemService(mManager));
        // Service getters keep what they found earlier, possibly from a previous test. After the
        // reset they ask the framework again and find the manager just added.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        mFactory = cSceneGraphFactory::Instance();
        // Stored images are rebuilt from the package by class ID, so the factory has to answer for
        // the image and for its level class.
        mFactory->RegisterAsObjectFactory(cImageData::kCLSID);
        mFactory->RegisterAsObjectFactory(cLevelInfo::kCLSID);
        // The log belongs to the shared framework and keeps growing, so Log() starts from this
        // position and shows only what the current test wrote.
        mLogStart = Host().framework->LogText().size();
        ASSERT_TRUE(Device()->IsOperational());
    }
    void TearDown() override {
        // Uploads take their quality from this process-wide manager, not from one a test creates.
        // A value left behind would change the formats that the next test gets.
        cTextureManager::Instance()->SetTextureQualityParameters(3, cITextureManager::kFilterHintAnisotropic, -0.2f);
        mFactory = nullptr;
        // The package is taken out of the manager while both are still working, then the manager
        // goes, and only then is the package closed.
        mManager->UnregisterDBSegment(mSegment);
        mManager->Shutdown();
        Host().framework->RemoveSystemService(mManager);
        mManager = nullptr;
        mSegment->Close();
        mSegment->Shutdown();
        mSegment = nullptr;
        // Drops the cached pointer to the resource manager that has just been removed, before
        // other code asks for the service again.
        KJ::ResetServiceCaches();
        KJSetFramework(mPrevious);
    }

    // Valid only after SetUp has found the host ready, since the lookup goes through the graphic
    // system without a check.
    static nVXGraphic4::cDeviceDX* Device() { return Host().Device(); }
    static IDirect3DDevice9* D3D() { return Device()->Direct3DDevice(); }
    std::string Log() const { return Host().framework->LogText().substr(mLogStart); }
    // The search resumes one character after each hit, so overlapping matches count separately:
    // "aa" is found twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    }
    // Saving and checking go through the same conversion from name to key, so
    // KeyOf("pattern_txtr") is the key of the image stored under that name.
    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }
    // Saves the image under the name into the package and drops it from the cache.
    void Store(cImageData* image, const char* name) {
        // A failed ASSERT leaves only this function and the test goes on, so a package entry that
        // was not written shows up again in the load that follows.
        ASSERT_TRUE(image->SetNameAndSegment(name, mSegment));
        image->SetDirty(true);
        ASSERT_TRUE(image->Serialize());
        // Without this a later request could be answered by the object still registered, and the
        // test would not show that the package holds the image.
        mManager->UnregisterResource(KeyOf(name));
    }
    // The default kind is the number the format choice test passes as well. Only formats with the
    // ARGB interface are listed, so compressed ones are not among the candidates.
    static nVXGraphic4::tPixelFormatSequence TextureFormats(uint32_t kind = 4) {
        return Device()->AsIDeviceEnum()->PixelFormats(static_cast<nVXGraphic4::cIDeviceEnum::tPxfEnumType>(kind),
                                                       nVXGraphic4::cIPixelFormatARGB::kIID);
    }

    cIVXFrameWork* mPrevious = nullptr;
    // Declared before the package, so it is destroyed after it: members go in reverse order of
    // declaration.
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mSegment;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<cSceneGraphFactory> mFactory;
    size_t mLogStart = 0;
};

// Repeats some of the format choices with the real enumeration and a real upload, to show that the
// device texture ends up in the format chosen.
TEST_F(SGTexture, TheRealDeviceTakesTheChosenFormat) {
    struct Case {
        const char* name;
        cIImageData::tFormat format;
        uint32_t quality;
        // Null: the source format kept.
        Search search;
    };
    const Case cases[] = {
        {"32-bit kept", cIImageData::kFormatARGB8888, 3, {0, 0}},
        {"32-bit at 16 bits", cIImageData::kFormatARGB8888, 2, {16, 8}},
        {"DXT1 expanded", cIImageData::kFormatDXT1, 1, {24, 1}},
        {"DXT5 expanded", cIImageData::kFormatDXT5, 1, {24, 8}},
        {"height map at 16 bits", cIImageData::kFormatL8, 2, {16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cImageData> image(new cImageData());
        ASSERT_TRUE(image->Init(32, 32, 1, c.format, 1.0f, 1));
        // Only the format is checked, so any content will do; the fill just gives the upload
        // defined bytes.
        std::memset(image->PixelData(0), 0x40, image->LevelDataSize(0));
        // The quality has to be set before the upload, because the format is chosen while the
        // device texture is made.
        cTextureManager::Instance()->SetTextureQualityParameters(c.quality, cITextureManager::kFilterHintPoint, 0.0f);
        cKJAutoRefCount<cTextureImage> texture = Upload(image);
        ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
        // Zero colour bits mark a row that keeps the source format. The others ask the same search
        // over the device's own list, so the test does not name a format that this device may
        // lack.
        cIPixelFormat* want = c.search.colorBits == 0 ? image->PixelFormat()
                                                      : nKJGraphic4::FindPixelFormatARGB(TextureFormats(),
                                                                                         c.search.colorBits,
                                                                                         c.search.alphaBits);
        // Makes sure that the comparison below is made with a real format and not with an empty
        // search result.
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(texture->DeviceTexture(0)->Format(), want) << texture->DeviceTexture(0)->Format()->DisplayName();
    }
}

TEST_F(SGTexture, AHeightMapUploadsAsItsNormalMap) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    ASSERT_TRUE(image->Init(32, 32, 1, cIImageData::kFormatL8, 1.0f, 1));
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // Heights vary in both directions and wrap within a byte, so slopes change across the
            // image: (1, 2) gives 7 + 12 = 19, and (5, 10) gives 335, kept as 79. Rows are stepped
            // by the pitch, which need not be 32.
            image->PixelData(0)[y * image->Pitch(0) + x] = static_cast<uint8_t>((x * 7 + y * y * 3) & 0xFF);
        }
    }
    // Set before the upload, since the scale goes into the conversion. The same 4.5 is passed to
    // the conversion by hand below.
    image->SetBumpScale(4.5f);
    cKJAutoRefCount<cTextureImage> texture = Upload(image);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    nVXGraphic4::cITexture* uploaded = As2D(texture->DeviceTexture(0));
    ASSERT_NE(uploaded, nullptr);

    // The same conversion into a texture of the same format, by hand.
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> source(new nKJGraphic4::cMemBlockAsTexture());
    source->Initialize(image->PixelData(0), image->PixelFormat(), 32, 32, static_cast<int32_t>(image->Pitch(0)));
    cKJAutoRefCount<nVXGraphic4::cITexture> expected(new nVXGraphic4::cTextureDX());
    // Size and format are taken from the uploaded texture, as the device may have changed what was
    // asked for. Otherwise the bytes of the two could not be compared.
    ASSERT_TRUE(expected->Init(Device(), uploaded->Width(0), uploaded->Height(0), uploaded->Format(), 1, 1.0f,
                               nVXGraphic4::cITexture::kManaged));
    ASSERT_TRUE(nVXGraphic4::cImageManipDX::Instance().ConvertHeightMapToNormalMap(source, expected, 4.5f, false));
    const std::vector<uint8_t> got = LockedBytes(uploaded->LockableMipSurface(0));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got, LockedBytes(expected->LockableMipSurface(0)));
    // Not a plain copy of the heights.
    EXPECT_NE(got[0], got[4 * 5 + 1]);
}

TEST_F(SGTexture, AnImageDrawnOneToOneReadsBackEqual) {
    cKJAutoRefCount<cImageData> image = PatternImage(64, 64);
    cKJAutoRefCount<cTextureImage> texture = Upload(image);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    DrawOneToOne(D3D(), Direct3DTextureOf(texture->DeviceTexture(0), false), 64, 64);
    const Image back = ReadBack(D3D());
    // Guards the pixel reads below against a failed or too small read-back.
    ASSERT_GE(back.width, 64u);
    const auto* pixels = reinterpret_cast<const uint32_t*>(image->PixelData(0));
    int wrong = 0;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            // Only red, green and blue are compared. Differences are counted instead of checked
            // one by one, so a broken upload gives one message and not up to 4096.
            wrong += (back.At(x, y) & 0xFFFFFF) != (pixels[y * 64 + x] & 0xFFFFFF) ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SGTexture, ACubeFromOneSubImageShowsItOnEveryFace) {
    cKJAutoRefCount<cImageData> image = PatternImage(32, 32, 7);
    cKJAutoRefCount<cTextureImage> texture = Upload(image, kEnumCubeTexture);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    auto* cube = dynamic_cast<nVXGraphic4::cICubeTexture*>(texture->DeviceTexture(0));
    ASSERT_NE(cube, nullptr);
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // Nothing has selected another sub-image since PatternImage, so the same bytes are
        // expected on all six faces.
        EXPECT_EQ(LockedBytes(cube->LockableMipSurface(face, 0)), Level0Bytes(image));
    }

    // Six sub-images: face i from sub-image i.
    cKJAutoRefCount<cImageData> six = PatternImage(16, 16, 3, 6);
    cKJAutoRefCount<cTextureImage> sixFaces = Upload(six, kEnumCubeTexture);
    cube = dynamic_cast<nVXGraphic4::cICubeTexture*>(sixFaces->DeviceTexture(0));
    ASSERT_NE(cube, nullptr);
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        // The selection here only decides what Level0Bytes reads. The faces were already filled by
        // the upload.
        six->SelectSubImage(face);
        EXPECT_EQ(LockedBytes(cube->LockableMipSurface(face, 0)), Level0Bytes(six));
    }

    // A 256 x 128 image asks for a 192 x 192 cube.
    cKJAutoRefCount<cImageData> wide = PatternImage(256, 128);
    cKJAutoRefCount<cTextureImage> wideCube = Upload(wide, kEnumCubeTexture);
    ASSERT_TRUE(wideCube->AreDeviceTexturesInitialized());
    // The edge asked for is the mean of the two sides, (256 + 128) / 2 = 192. The device may not
    // support that size, so the test runs it through the same validation and expects whatever
    // comes out.
    int32_t edge = 192;
    int32_t levels = 0;
    nKJGraphic4::ValidateCubeTextureDimension(Device(), wideCube->DeviceTexture(0)->Format(), &edge, &levels);
    EXPECT_EQ(wideCube->DeviceTexture(0)->Width(0), edge);
    EXPECT_EQ(wideCube->DeviceTexture(0)->Height(0), edge);
}

TEST_F(SGTexture, AfterANamedUploadOnlyTheKeyIsKeptAndAResetFetchesItAgain) {
    cKJAutoRefCount<cImageData> stored = PatternImage(64, 64, 11);
    // The bytes are copied before the image is stored and released, because from then on the
    // package is the only other source to compare with.
    const std::vector<uint8_t> pixels = Level0Bytes(stored);
    Store(stored, "pattern_txtr");
    // Drops the test's own reference, so the pixels found later must have come from the package.
    stored = nullptr;
    cKJAutoRefCount<cTextureManager> manager(new cTextureManager());
    manager->Init();
    // The manager is asked for "pattern" while the package holds "pattern_txtr": it adds the
    // ending itself, as the source key below confirms.
    const uint32_t handle = manager->HandleForTexture("pattern");
    auto* texture = dynamic_cast<cTextureImage*>(manager->TextureFromHandle(handle));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->DeviceEnumType(), kEnum2DTexture);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    // A named image can be fetched again, so the texture lets go of it once it is uploaded. The
    // next checks show that it remembers the key and that the image is not left in the resource
    // manager either.
    EXPECT_FALSE(texture->HoldsImageData());
    EXPECT_EQ(texture->SourceKey(), KeyOf("pattern_txtr"));
    EXPECT_FALSE(mManager->HasRegisteredResource(KeyOf("pattern_txtr")));
    EXPECT_EQ(Log().find("Cannot load"), std::string::npos);

    // The device is set up again; its textures are rebuilt from the package.
    ASSERT_TRUE(Device()->Setup(Windowed()));
    // Shut down by hand, so that the following call has to build the texture from nothing whatever
    // the set-up did to it.
    texture->ShutdownDeviceTextures();
    ASSERT_FALSE(texture->AreDeviceTexturesInitialized());
    ASSERT_TRUE(texture->InitDeviceTextures());
    EXPECT_FALSE(texture->HoldsImageData());
    EXPECT_FALSE(mManager->HasRegisteredResource(KeyOf("pattern_txtr")));
    EXPECT_EQ(LockedBytes(As2D(texture->DeviceTexture(0))->LockableMipSurface(0)), pixels);

    // A key whose group no longer has the image falls back to the default group.
    cKJAutoRefCount<cIImageData> moved;
    ASSERT_TRUE(mManager->GetResource(KeyOf("pattern_txtr"), cIImageData::kIID, moved.AsPPVoidParam(), 0, nullptr));
    const cVXPersistResourceKey defaultKey = KeyOf("pattern_txtr");
    // Only the object in memory moves to the other group. The package still has the image under
    // its old key, so the new key leads nowhere when the texture is rebuilt.
    ASSERT_TRUE(moved->AsISGResource()->SetGroupAndInstanceID(0x7F00C0DE, defaultKey.instance));
    cKJAutoRefCount<cTextureImage> regrouped(new cTextureImage(kEnum2DTexture));
    regrouped->SetSourceImageData(moved, 0);
    // The last reference held by the test goes, so the texture cannot be rebuilt from the moved
    // object and has to look in the package.
    moved = nullptr;
    ASSERT_TRUE(regrouped->AreDeviceTexturesInitialized());
    EXPECT_EQ(regrouped->SourceKey().group, 0x7F00C0DEu);
    regrouped->ShutdownDeviceTextures();
    ASSERT_TRUE(regrouped->InitDeviceTextures());
    // Equal pixels show that the image was found under the same instance in the default group.
    EXPECT_EQ(LockedBytes(As2D(regrouped->DeviceTexture(0))->LockableMipSurface(0)), pixels);
    manager->Shutdown();
}

// An unnamed image has no key to fetch it by after a reset, so the texture must keep the object
// itself. It has to be the very same object, not a copy.
TEST_F(SGTexture, ADirtyOrUnnamedImageStaysHeld) {
    cKJAutoRefCount<cImageData> unnamed = PatternImage(8, 8);
    cKJAutoRefCount<cTextureImage> texture = Upload(unnamed);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    EXPECT_TRUE(texture->HoldsImageData());
    EXPECT_EQ(texture->SourceImageData(), static_cast<cIImageData*>(unnamed));
}

// ---------------------------------------------------------------------------------------------------------
// Render targets.

const cColorARGB kRed{1.0f, 1.0f, 0.0f, 0.0f};
// The members run alpha, red, green, blue, so this is opaque green and reads back as 0x00FF00.
const cColorARGB kGreen{1.0f, 0.0f, 1.0f, 0.0f};

TEST_F(SGTexture, ABackbufferRatioTargetAsksForItsShareOfTheBackbuffer) {
    // The numbers below follow from the client area set in Host(): half of 1024 x 768 is 512 x
    // 384.
    const nKJGraphic4::tBackbufferInfo backbuffer = nKJGraphic4::CurrentDeviceBackbufferInfo();
    ASSERT_EQ(backbuffer.width, 1024);
    ASSERT_EQ(backbuffer.height, 768);
    struct Case {
        const char* name;
        uint32_t flags;
    };
    for (const Case& c : {Case{"aspect corrected", 2}, Case{"aspect kept", 0}}) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
        ASSERT_TRUE(target->InitializeAsBackbufferRatio(0.5f, 0.5f, 24, 8, 0, 1, kRed, c.flags));
        EXPECT_EQ(target->LastRequest().width, 512);
        EXPECT_EQ(target->LastRequest().height, 384);
        EXPECT_NE(target->Flags() & cIRenderTargetTexture::kFlagBackbufferRatio, 0u);
        nVXGraphic4::cISurface* surface = target->RenderTargetSurface(0);
        ASSERT_NE(surface, nullptr);
        int32_t width = 512;
        int32_t height = 384;
        int32_t levels = 1;
        // The device may not support 512 x 384. The test lets the same validation adjust the size
        // and compares the surface with the result instead of fixed numbers.
        nKJGraphic4::ValidateTextureDimensions(Device(), surface->Format(), &width, &height, &levels, true);
        EXPECT_EQ(surface->Width(), width);
        EXPECT_EQ(surface->Height(), height);
        // The correction is the requested aspect divided by the real one. If 512 x 384 became 512
        // x 512, it would be 1.333 / 1 = 1.333; if the size is kept, it is 1 for both flags.
        const float correction = c.flags == 2 ? (512.0f / 384.0f) / (static_cast<float>(width) / height) : 1.0f;
        EXPECT_FLOAT_EQ(target->PixelAspect(), backbuffer.aspect * correction);
        // Re-creating after a reset does not correct twice.
        target->ShutdownDeviceTextures();
        ASSERT_TRUE(target->InitDeviceTextures());
        EXPECT_FLOAT_EQ(target->PixelAspect(), backbuffer.aspect * correction);
    }
}

TEST_F(SGTexture, ATwoTextureTargetNamesTwoSurfaces) {
    cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
    ASSERT_TRUE(target->InitializeWithFixedDimensions(64, 32, 24, 8, 0, 2, kRed, 1));
    // Two textures make 0 and 1 the valid indices. Larger ones give null, both the next one and
    // one well past the end.
    EXPECT_EQ(target->NumDeviceTextures(), 2u);
    EXPECT_NE(target->DeviceTexture(1), nullptr);
    EXPECT_EQ(target->DeviceTexture(2), nullptr);
    EXPECT_EQ(target->DeviceTexture(4), nullptr);
    EXPECT_EQ(target->RenderTargetSurface(2), nullptr);
    ASSERT_NE(target->DepthStencilSurface(), nullptr);

    auto* state = dynamic_cast<nVXGraphic4::cDeviceStateDX*>(Device()->AsIDeviceState());
    ASSERT_NE(state, nullptr);
    // The device state stores plain Direct3D surfaces, so the wrappers are unpacked for the
    // comparison. A null or foreign surface becomes null.
    const auto D3DSurface = [](nVXGraphic4::cISurface* surface) {
        auto* dx = dynamic_cast<nVXGraphic4::cISurfaceDX*>(surface);
        return dx != nullptr ? dx->Direct3DSurface() : nullptr;
    };
    // With -1 all textures are bound at once, surface 0 in slot 0 and surface 1 in slot 1, and the
    // slots after them are emptied.
    target->SelectTarget(state, -1);
    EXPECT_EQ(state->Current().renderTargets[0], D3DSurface(target->RenderTargetSurface(0)));
    EXPECT_EQ(state->Current().renderTargets[1], D3DSurface(target->RenderTargetSurface(1)));
    EXPECT_EQ(state->Current().renderTargets[2], nullptr);
    EXPECT_EQ(state->Current().depthStencil, D3DSurface(target->DepthStencilSurface()));
    // A single index puts that surface into slot 0, whatever its own number, and empties slot 1,
    // so nothing of the previous selection remains there.
    target->SelectTarget(state, 1);
    EXPECT_EQ(state->Current().renderTargets[0], D3DSurface(target->RenderTargetSurface(1)));
    EXPECT_EQ(state->Current().renderTargets[1], nullptr);
    // An index past the count sets nothing.
    target->SelectTarget(state, 2);
    EXPECT_EQ(state->Current().renderTargets[0], D3DSurface(target->RenderTargetSurface(1)));
    // The back buffer again.
    nVXGraphic4::cRenderTargetsState back;
    back.targets[0] = Device()->Backbuffer(0);
    back.depthStencil = Device()->BackbufferDepthStencilSurface();
    // The device state outlives this test while the target does not, so its surfaces must not stay
    // bound.
    state->SetStateObject(back);
}

TEST_F(SGTexture, EveryInitialisationWithADepthSurfaceAsksFor24DepthBits) {
    cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
    // The same object is initialised three times, so a depth request altered by one round would
    // show up in the next.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(target->InitializeWithFixedDimensions(32, 32, 24, 0, 0, 1, kRed, 1));
        EXPECT_EQ(target->LastRequest().depthBits, 24u);
        ASSERT_NE(target->DepthStencilSurface(), nullptr);
        // The device may pick a format with more depth bits than asked for, so 24 is checked as a
        // lower limit.
        EXPECT_GE(nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatDepthStencil>(
                      target->DepthStencilSurface()->Format())
                      ->MinDepthBits(),
                  24);
    }
}

TEST_F(SGTexture, CountsAndSizesOutOfRangeLeaveTheTargetUnusable) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
        float ratio;
        uint32_t count;
    };
    const Case cases[] = {
        {"no texture", 32, 32, 0.0f, 0}, {"five textures", 32, 32, 0.0f, 5}, {"zero width", 0, 32, 0.0f, 1},
        {"zero height", 32, 0, 0.0f, 1}, {"a ratio below one pixel", 0, 0, 0.0001f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
        // A ratio above zero selects the back buffer variant, and the other rows use their fixed
        // size. The ratio 0.0001 of 1024 pixels is about 0.1, which leaves no whole pixel.
        const bool made = c.ratio > 0.0f
                              ? target->InitializeAsBackbufferRatio(c.ratio, c.ratio, 24, 8, 0, c.count, kRed, 0)
                              : target->InitializeWithFixedDimensions(c.width, c.height, 24, 8, 0, c.count, kRed, 0);
        EXPECT_FALSE(made);
        EXPECT_FALSE(target->AreDeviceTexturesInitialized());
        EXPECT_EQ(target->DeviceTexture(4), nullptr);
        // These two calls carry no expectation of their own. The point is that a target without
        // textures lets them pass and does nothing.
        target->SelectTarget(Device()->AsIDeviceState(), -1);
        target->ClearRect(nullptr, kGreen, 1.0f, 0);
    }
}

TEST_F(SGTexture, AFilledAndClearedTargetReadsBackTheClearColour) {
    cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
    ASSERT_TRUE(target->InitializeWithFixedDimensions(64, 64, 24, 8, 0, 1, kRed, 0));
    auto* surface = dynamic_cast<nVXGraphic4::cISurfaceDX*>(target->RenderTargetSurface(0));
    ASSERT_NE(surface, nullptr);
    // The target copied to the top left of the back buffer (no render-target binding changes).
    const auto Show = [&] {
        IDirect3DSurface9* backbuffer = nullptr;
        EXPECT_EQ(D3D()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backbuffer), D3D_OK);
        const RECT corner{0, 0, 64, 64};
        // Source and destination are both 64 x 64, so nothing is scaled and each pixel can be
        // checked at its own position.
        EXPECT_EQ(D3D()->StretchRect(surface->Direct3DSurface(), nullptr, backbuffer, &corner, D3DTEXF_POINT), D3D_OK);
        backbuffer->Release();
        return ReadBack(D3D());
    };
    // Made and cleared with its clear colour.
    Image back = Show();
    ASSERT_GE(back.width, 64u);
    EXPECT_EQ(back.At(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back.At(63, 63) & 0xFFFFFF, 0xFF0000u);

    // Filled with something else, then cleared whole.
    target->ClearRectColor(nullptr, cColorARGB{1.0f, 0.0f, 0.0f, 1.0f});
    // Blue differs from both the creation colour and the green that follows, so each step is seen
    // to have taken effect.
    EXPECT_EQ(Show().At(10, 10) & 0xFFFFFF, 0x0000FFu);
    target->ClearRect(nullptr, kGreen, 1.0f, 0);
    back = Show();
    EXPECT_EQ(back.At(0, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(back.At(63, 63) & 0xFFFFFF, 0x00FF00u);
    // A rectangle of it.
    const cKJRect corner{0, 0, 16, 16};
    target->ClearRectColor(&corner, kRed);
    back = Show();
    // (8, 8) lies inside the 16 x 16 rectangle and turns red, while (32, 32) lies outside and
    // keeps the green of the full clear.
    EXPECT_EQ(back.At(8, 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(back.At(32, 32) & 0xFFFFFF, 0x00FF00u);
}

// ---------------------------------------------------------------------------------------------------------
// Procedural textures.

// A strategy that records its calls, paints a solid colour and can change the requested size.
class cRecordingStrategy : public nKJSceneGraph::cTextureUpdateStrategy {
public:
    bool OnPreTextureCreate(uint32_t& width, uint32_t& height, uint32_t& levels, float& relativeResolution) override {
        calls.push_back("pre");
        // Zero stands for leaving the requested size alone, in which case the return value says
        // that nothing was changed.
        if (newSize != 0) {
            width = newSize;
            height = newSize;
        }
        (void)levels;
        (void)relativeResolution;
        return newSize != 0;
    }
    void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face, bool created) override {
        // The entry holds the face and whether the texture has just been created, as in "paint
        // created 3" or "paint 0". It is written before the lock, so a call that could not paint
        // is recorded too.
        calls.push_back(std::string(created ? "paint created " : "paint ") + std::to_string(face));
        nVXGraphic4::cSurfaceLock lock;
        if (surface != nullptr && surface->Lock(lock, false)) {
            for (uint32_t row = 0; row < lock.memoryRows; ++row) {
                auto* pixels = reinterpret_cast<uint32_t*>(lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch);
                // The rows are filled as 32-bit pixels, so the strategy fits only textures with
                // four bytes per pixel.
                for (uint32_t x = 0; x < lock.bytesPerRow / 4; ++x) {
                    pixels[x] = color;
                }
            }
        }
    }
    void OnPostTextureCreate() override { calls.push_back("post"); }

    std::vector<std::string> calls;
    uint32_t newSize = 0;
    uint32_t color = 0xFF102030;
};

TEST_F(SGTexture, AStrategyThatChangesTheSizeGetsTexturesOfThatSize) {
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    strategy->newSize = 64;
    cKJAutoRefCount<cProceduralTexture> texture(new cProceduralTexture());
    EXPECT_EQ(texture->DeviceEnumType(), kEnumUninitialized);
    // Initialisation just stores the request. The strategy is not called before
    // InitDeviceTextures(), as the recorded calls show, so a test can still change the strategy in
    // between.
    ASSERT_TRUE(texture->InitAs2DTexture(strategy, 128, 128, 1, 24, 8, 1.0f));
    EXPECT_EQ(texture->DeviceEnumType(), kEnum2DTexture);
    EXPECT_EQ(texture->UpdateStrategy(), static_cast<cITextureUpdateStrategy*>(strategy));
    ASSERT_TRUE(texture->InitDeviceTextures());
    // 128 x 128 was asked for, but the strategy wrote 64 before creation, and both the texture and
    // its device texture report the new size.
    EXPECT_EQ(texture->Width(), 64u);
    EXPECT_EQ(texture->Height(), 64u);
    EXPECT_EQ(texture->DeviceTexture(0)->Width(0), 64);
    EXPECT_EQ(strategy->calls, (std::vector<std::string>{"pre", "paint created 0", "post"}));
    // Usable textures are left alone.
    ASSERT_TRUE(texture->InitDeviceTextures());
    // Still the three calls of the first creation, so the second call neither asked the strategy
    // nor painted again.
    EXPECT_EQ(strategy->calls.size(), 3u);

    cKJAutoRefCount<cRecordingStrategy> cubeStrategy(new cRecordingStrategy());
    cKJAutoRefCount<cProceduralTexture> cube(new cProceduralTexture());
    ASSERT_TRUE(cube->InitAsCubeTexture(cubeStrategy, 16, 1, 24, 8, 1.0f));
    ASSERT_TRUE(cube->InitDeviceTextures());
    EXPECT_EQ(cube->DeviceEnumType(), kEnumCubeTexture);
    // The six faces are painted in order between a single call before creation and a single one
    // after it.
    EXPECT_EQ(cubeStrategy->calls,
              (std::vector<std::string>{"pre", "paint created 0", "paint created 1", "paint created 2",
                                        "paint created 3", "paint created 4", "paint created 5", "post"}));
}

TEST_F(SGTexture, UpdateRepaintsAndRegeneratesTheMipLevels) {
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    cKJAutoRefCount<cProceduralTexture> texture(new cProceduralTexture());
    // The format is given explicitly because the colour is later compared as one 32-bit value.
    // Zero levels leave the number to the texture, and the check below makes sure that level 2
    // exists.
    ASSERT_TRUE(texture->InitAs2DTexture(strategy, 16, 16, 0, Formats().PixelFormatARGB(32, 8, 8, 8, 8), 1.0f));
    ASSERT_TRUE(texture->InitDeviceTextures());
    nVXGraphic4::cITexture* device = As2D(texture->DeviceTexture(0));
    ASSERT_NE(device, nullptr);
    ASSERT_GT(device->NumLevels(), 2u);
    // Reads one pixel of level 2, which the strategy never paints. A solid colour stays the same
    // when it is averaged down, so this pixel must equal the colour of the top level.
    const auto Level2 = [&] {
        const std::vector<uint8_t> bytes = LockedBytes(device->LockableMipSurface(2));
        uint32_t first = 0;
        std::memcpy(&first, bytes.data(), 4);
        return first;
    };
    EXPECT_EQ(Level2(), 0xFF102030u);
    strategy->color = 0xFF80C040;
    texture->Update();
    // The entry lacks "created", which is how a strategy tells a repaint from the first painting.
    EXPECT_EQ(strategy->calls.back(), "paint 0");
    EXPECT_EQ(Level2(), 0xFF80C040u);
}

// A size of 0 x 0 makes the creation fail before anything is painted. The closing call still
// comes, so a strategy that prepares something beforehand gets the chance to put it away.
TEST_F(SGTexture, PostCreationRunsAlsoAfterAFailedCreation) {
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    cKJAutoRefCount<cProceduralTexture> texture(new cProceduralTexture());
    ASSERT_TRUE(texture->InitAs2DTexture(strategy, 0, 0, 1, 24, 8, 1.0f));
    EXPECT_FALSE(texture->InitDeviceTextures());
    EXPECT_FALSE(texture->AreDeviceTexturesInitialized());
    EXPECT_EQ(strategy->calls, (std::vector<std::string>{"pre", "post"}));
}

// ---------------------------------------------------------------------------------------------------------
// The manager.

class SGTextureManager : public SGTexture {
protected:
    // The base goes first, because the manager needs the framework and the current device when it
    // is initialised. This manager is separate from the process-wide instance that uploads
    // consult.
    void SetUp() override {
        SGTexture::SetUp();
        mTextures = new cTextureManager();
        mTextures->Init();
    }
    void TearDown() override {
        // Shut down before the base removes the resource manager and the framework that its
        // textures may still use.
        mTextures->Shutdown();
        mTextures = nullptr;
        SGTexture::TearDown();
    }
    // A render target usable at once, registered under the name.
    uint32_t RegisterTarget(const char* name, uint32_t flags) {
        cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(target->InitializeWithFixedDimensions(16, 16, 24, 8, 0, 1, kRed, 0));
        return mTextures->RegisterTexture(target, name, flags);
    }

    cKJAutoRefCount<cTextureManager> mTextures;
};

TEST_F(SGTextureManager, AMissingNameGetsOneHandleAndAPlaceholderShowingIt) {
    // The spelling asked for first goes into the log, while the registry compares names without
    // regard to case and keeps them in lower case.
    const uint32_t handle = mTextures->HandleForTexture("Bricks");
    EXPECT_EQ(mTextures->HandleForTexture("bricks"), handle);
    EXPECT_EQ(Count(Log(), "Cannot load texture 'Bricks'\n"), 1u);
    // Counting the shorter text as well shows that the second lookup, spelled "bricks", logged
    // nothing under its own spelling.
    EXPECT_EQ(Count(Log(), "Cannot load texture"), 1u);
    // Looking up a handle does not count as a reference. Only DuplicateHandle adds one.
    EXPECT_EQ(mTextures->TextureInfoFromHandle(handle).referenceCount, 0u);
    EXPECT_STREQ(mTextures->TextureInfoFromHandle(handle).name, "bricks");
    auto* texture = dynamic_cast<cProceduralTexture*>(mTextures->TextureFromHandle(handle));
    ASSERT_NE(texture, nullptr);
    auto* strategy = dynamic_cast<cMissingTextureUpdateStrategy*>(texture->UpdateStrategy());
    ASSERT_NE(strategy, nullptr);
    EXPECT_STREQ(strategy->Text().ToChar(), "BRICKS");

    // Made when its filters are first filled: 128 x 128, the missing-texture picture of the name.
    nVXGraphic4::cTextureFilterState filter;
    nVXGraphic4::cTextureMipFilterState mip;
    // Filling the filter states is what creates the device texture here; the test makes no
    // InitDeviceTextures() call.
    mTextures->TextureFilterInfo(&filter, &mip, texture);
    ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
    nVXGraphic4::cITexture* device = As2D(texture->DeviceTexture(0));
    EXPECT_EQ(device->Width(0), 128);
    EXPECT_EQ(device->Height(0), 128);
    nVXGraphic4::cIPixelFormat* format = device->Format();
    std::vector<uint8_t> painted(static_cast<size_t>(format->ComputeBytesPerRow(128)) * 128);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> expected(new nKJGraphic4::cMemBlockAsSurface());
    // The pitch equals the bytes of a row, so the buffer has no padding and can be compared
    // directly with LockedBytes.
    expected->Initialize(painted.data(), format, 128, 128, static_cast<int32_t>(format->ComputeBytesPerRow(128)));
    nKJSceneGraph::CopyMissingTextureNameToSurface(expected, cKJString("BRICKS"));
    EXPECT_EQ(LockedBytes(device->LockableMipSurface(0)), painted);

    const uint32_t empty = mTextures->HandleForTexture("");
    auto* emptyTexture = dynamic_cast<cProceduralTexture*>(mTextures->TextureFromHandle(empty));
    ASSERT_NE(emptyTexture, nullptr);
    EXPECT_STREQ(dynamic_cast<cMissingTextureUpdateStrategy*>(emptyTexture->UpdateStrategy())->Text().ToChar(),
                 "(empty)");
}

TEST_F(SGTextureManager, ReleasedHandlesAreReusedLastReleasedFirst) {
    // Handle 0 is the default white texture.
    ASSERT_TRUE(mTextures->HasRegisteredTextureByName("DefaultWhiteA1Texture"));
    std::vector<uint32_t> handles;
    for (const char* name : {"t1", "t2", "t3", "t4", "t5"}) {
        handles.push_back(RegisterTarget(name, cITextureManager::kTextureRemoveOnRelease));
    }
    // Handle 0 is taken by the white texture, so the five targets get the numbers from 1 on.
    EXPECT_EQ(handles, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    for (uint32_t handle : {3u, 5u}) {
        // A new entry starts at count 0. One reference is added so that the release below is the
        // last one and frees the handle.
        mTextures->DuplicateHandle(handle);
        EXPECT_EQ(mTextures->TextureInfoFromHandle(handle).referenceCount, 1u);
    }
    mTextures->ReleaseHandle(3);
    mTextures->ReleaseHandle(5);
    EXPECT_FALSE(mTextures->HasRegisteredTextureByName("t3"));
    EXPECT_FALSE(mTextures->HasRegisteredTextureByName("T5"));
    EXPECT_EQ(mTextures->TextureFromHandle(3), nullptr);
    std::vector<uint32_t> walked;
    for (cITextureManager::tHandleSequence all = mTextures->AllocatedHandles(); !all.AtEnd(); all.Next()) {
        walked.push_back(all.Current());
    }
    // The walk skips the released slots 3 and 5 and goes up in order of handle.
    EXPECT_EQ(walked, (std::vector<uint32_t>{0, 1, 2, 4}));
    // 5 was released after 3, so it is handed out first, then 3. With no free slot left, the third
    // name gets 6, a new one at the end of the table.
    EXPECT_EQ(RegisterTarget("n0", 1), 5u);
    EXPECT_EQ(RegisterTarget("n1", 1), 3u);
    EXPECT_EQ(RegisterTarget("n2", 1), 6u);
    // Registering a name again keeps its handle and count.
    mTextures->DuplicateHandle(1);
    EXPECT_EQ(RegisterTarget("t1", 0), 1u);
    EXPECT_EQ(mTextures->TextureInfoFromHandle(1).referenceCount, 1u);
}

TEST_F(SGTextureManager, TheLastReleaseErasesOnlyWithFlag1) {
    struct Case {
        uint32_t flags;
        bool erased;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.flags);
        const std::string name = "target" + std::to_string(c.flags);
        const uint32_t handle = RegisterTarget(name.c_str(), c.flags);
        cITexture* texture = mTextures->TextureFromHandle(handle);
        ASSERT_TRUE(texture->AreDeviceTexturesInitialized());
        mTextures->DuplicateHandle(handle);
        mTextures->DuplicateHandle(handle);
        // Two references were added, so this release leaves one, and neither the entry nor its
        // device textures may change yet.
        mTextures->ReleaseHandle(handle);
        EXPECT_TRUE(mTextures->HasRegisteredTextureByName(name.c_str()));
        EXPECT_TRUE(texture->AreDeviceTexturesInitialized());
        mTextures->ReleaseHandle(handle);
        EXPECT_EQ(mTextures->HasRegisteredTextureByName(name.c_str()), !c.erased);
        // Only kept entries are examined further, because after an erasure the plain pointer may
        // refer to a destroyed texture. A kept one stays the same object but loses its device
        // textures.
        if (!c.erased) {
            EXPECT_EQ(mTextures->TextureFromHandle(handle), texture);
            EXPECT_FALSE(texture->AreDeviceTexturesInitialized());
        }
    }
}

TEST_F(SGTextureManager, HandlesOutsideTheTableOrReleasedDoNothing) {
    const uint32_t kept = RegisterTarget("kept", 0);
    const uint32_t gone = RegisterTarget("gone", 1);
    mTextures->DuplicateHandle(gone);
    mTextures->ReleaseHandle(gone);
    // Three kinds of unusable handle: a slot already released, a number past the end of the table,
    // and the null handle. Each must be ignored by every call.
    for (uint32_t handle : {gone, 99u, cITextureManager::kNullHandle}) {
        SCOPED_TRACE(handle);
        mTextures->DuplicateHandle(handle);
        mTextures->ReleaseHandle(handle);
        EXPECT_EQ(mTextures->TextureFromHandle(handle), nullptr);
        EXPECT_EQ(mTextures->TextureInfoFromHandle(handle).name, nullptr);
        EXPECT_EQ(mTextures->TextureInfoFromHandle(handle).referenceCount, 0u);
    }
    // A release at count 0 does not wrap the count.
    mTextures->ReleaseHandle(kept);
    EXPECT_EQ(mTextures->TextureInfoFromHandle(kept).referenceCount, 0u);
    mTextures->DuplicateHandle(kept);
    // The count goes from 0 to 1, so the surplus release left no debt that would swallow this
    // reference.
    EXPECT_EQ(mTextures->TextureInfoFromHandle(kept).referenceCount, 1u);
    // Before Init reference changes and the info do nothing.
    cKJAutoRefCount<cTextureManager> idle(new cTextureManager());
    // Registering already works before Init, and the handle stays valid afterwards. The count of 0
    // after Init shows that the DuplicateHandle made in between had no effect.
    const uint32_t handle = idle->RegisterTexture(mTextures->TextureFromHandle(kept), "kept", 0);
    idle->DuplicateHandle(handle);
    EXPECT_EQ(idle->TextureInfoFromHandle(handle).name, nullptr);
    idle->Init();
    EXPECT_EQ(idle->TextureInfoFromHandle(handle).referenceCount, 0u);
    idle->Shutdown();
}

// A texture of a kind that is not validated, over a real usable device texture, so that the filter states
// show what the manager set before any device lowered them.
class cUnvalidatedTexture : public cTextureBaseT<cITexture> {
public:
    explicit cUnvalidatedTexture(nVXGraphic4::cITextureBase* texture) : mTexture(texture) {}
    bool InitDeviceTextures() override { return true; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return 5; }
    bool AreDeviceTexturesInitialized() const override { return true; }
    uint32_t NumDeviceTextures() const override { return 1; }
    // Gives the same texture for any index, and the member's reference keeps it alive for as long
    // as this object.
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t) const override { return mTexture; }

private:
    cKJAutoRefCount<nVXGraphic4::cITextureBase> mTexture;
};

TEST_F(SGTextureManager, FilterHintsFillTheSamplerStatesByTheTable) {
    cKJAutoRefCount<cImageData> image = PatternImage(16, 16);
    cKJAutoRefCount<cTextureImage> real = Upload(image);
    ASSERT_TRUE(real->AreDeviceTexturesInitialized());
    cKJAutoRefCount<cUnvalidatedTexture> texture(new cUnvalidatedTexture(real->DeviceTexture(0)));
    struct Case {
        uint32_t hint;
        uint8_t filter;
        uint32_t maxAnisotropy;
        uint8_t mip;
    };
    // The columns are hint, expected filter, anisotropy and mip filter. The last row is a hint
    // outside the table: it must leave the preset 9, 77 and 9 as they were.
    const Case cases[] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {2, 1, 1, 2}, {3, 2, 999, 2}, {7, 9, 77, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        mTextures->SetTextureQualityParameters(3, static_cast<cITextureManager::tTextureFilterHint>(c.hint), -0.2f);
        nVXGraphic4::cTextureFilterState filter(2);
        // Values that no known hint produces, so a field that the manager did not write stands
        // out.
        filter.minification = 9;
        filter.magnification = 9;
        filter.maxAnisotropy = 77;
        nVXGraphic4::cTextureMipFilterState mip(2);
        mip.filter = 9;
        mip.lodBias = 5.0f;
        mTextures->TextureFilterInfo(&filter, &mip, texture);
        EXPECT_EQ(filter.minification, c.filter);
        EXPECT_EQ(filter.magnification, c.filter);
        EXPECT_EQ(filter.maxAnisotropy, c.maxAnisotropy);
        EXPECT_EQ(mip.filter, c.mip);
        // The bias is written for every hint, even for the unknown one that leaves the filters
        // alone.
        EXPECT_FLOAT_EQ(mip.lodBias, -0.2f);
    }

    // The device lowers what it cannot do.
    mTextures->SetTextureQualityParameters(3, cITextureManager::kFilterHintAnisotropic, -0.2f);
    nVXGraphic4::cTextureFilterState filter;
    nVXGraphic4::cTextureMipFilterState mip;
    mTextures->TextureFilterInfo(&filter, &mip, real);
    // The table asks for 999, so a smaller value shows that the validation for a 2D texture has
    // stepped in. The exact limit depends on the device.
    EXPECT_LT(filter.maxAnisotropy, 999u);
    EXPECT_GE(filter.maxAnisotropy, 1u);

    // A texture that cannot be made gets fresh point states of sampler 0.
    cKJAutoRefCount<cRenderTargetTexture> unusable(new cRenderTargetTexture());
    // Zero textures make the initialisation fail on purpose, so its result is not looked at.
    unusable->InitializeWithFixedDimensions(16, 16, 24, 8, 0, 0, kRed, 0);
    filter = nVXGraphic4::cTextureFilterState(3);
    filter.minification = 2;
    filter.maxAnisotropy = 8;
    mip = nVXGraphic4::cTextureMipFilterState(3);
    mip.filter = 2;
    mip.lodBias = 1.0f;
    mTextures->TextureFilterInfo(&filter, &mip, unusable);
    EXPECT_EQ(filter.minification, 0);
    EXPECT_EQ(filter.magnification, 0);
    EXPECT_EQ(filter.maxAnisotropy, 1u);
    EXPECT_EQ(mip.filter, 0);
    EXPECT_FLOAT_EQ(mip.lodBias, 0.0f);
    // The states came in for sampler 3, so a 0 here shows that they were replaced as a whole and
    // not just set field by field.
    EXPECT_EQ(filter.sampler, 0u);
    EXPECT_EQ(mip.sampler, 0u);
}

TEST_F(SGTextureManager, ADeviceSetUpRecreatesOnlyAutomaticTextures) {
    // Flags 5 are 4 + 1 and flags 1 lack the 4, which is the bit that decides whether a texture is
    // made again after a set-up.
    const uint32_t automatic = RegisterTarget("automatic", 5);
    const uint32_t manual = RegisterTarget("manual", 1);
    // Both are shut down first, so a texture that is usable afterwards must have been made again
    // by the manager.
    mTextures->TextureFromHandle(automatic)->ShutdownDeviceTextures();
    mTextures->TextureFromHandle(manual)->ShutdownDeviceTextures();
    // Set up again: the graphic system sends CurrentDeviceEvent kinds 0, 1 and 2.
    ASSERT_TRUE(Device()->Setup(Windowed()));
    EXPECT_TRUE(mTextures->TextureFromHandle(automatic)->AreDeviceTexturesInitialized());
    EXPECT_FALSE(mTextures->TextureFromHandle(manual)->AreDeviceTexturesInitialized());
    // Other kinds do nothing.
    mTextures->TextureFromHandle(automatic)->ShutdownDeviceTextures();
    // Sent directly to the manager, without a device set-up. Of the kinds tried, only 1 rebuilds,
    // which the call after this loop shows.
    for (uint32_t kind : {0u, 2u, 3u, 4u}) {
        mTextures->HandleNotification(cITextureManager::cAttributes::CurrentDeviceEvent().id, 0,
                                      nVXGraphic4::cDeviceEvent(kind), nullptr);
    }
    EXPECT_FALSE(mTextures->TextureFromHandle(automatic)->AreDeviceTexturesInitialized());
    mTextures->HandleNotification(cITextureManager::cAttributes::CurrentDeviceEvent().id, 0,
                                  nVXGraphic4::cDeviceEvent(1), nullptr);
    EXPECT_TRUE(mTextures->TextureFromHandle(automatic)->AreDeviceTexturesInitialized());
    EXPECT_FALSE(mTextures->TextureFromHandle(manual)->AreDeviceTexturesInitialized());
}

TEST_F(SGTextureManager, ShutdownReportsReferencedTexturesAndEmptiesTheRegistry) {
    for (const char* name : {"held0", "held1", "free"}) {
        const uint32_t handle = RegisterTarget(name, 1);
        // Only the two names that begin with "held" get a reference. "free" stays at count 0 and
        // must not be reported.
        if (std::strncmp(name, "held", 4) == 0) {
            mTextures->DuplicateHandle(handle);
        }
    }
    // TearDown calls Shutdown on the same manager again, so a second call has to be harmless.
    mTextures->Shutdown();
    EXPECT_EQ(Count(Log(), "was not released before texture manager shutdown\n"), 2u);
    EXPECT_EQ(Count(Log(), "Texture 'held0' was not released"), 1u);
    EXPECT_EQ(mTextures->NumRegisteredTextures(), 0u);
    EXPECT_TRUE(mTextures->AllocatedHandles().AtEnd());
    EXPECT_FALSE(mTextures->HasRegisteredTextureByName("free"));
}

TEST_F(SGTextureManager, TheDefaultWhiteTextureExistsWhenADeviceWasCurrent) {
    const uint32_t handle = mTextures->HandleForTexture("DefaultWhiteA1Texture");
    EXPECT_EQ(Log().find("Cannot load"), std::string::npos);
    auto* texture = dynamic_cast<cProceduralTexture*>(mTextures->TextureFromHandle(handle));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(texture->InitDeviceTextures());
    nVXGraphic4::cIPixelFormat* format = texture->DeviceTexture(0)->Format();
    // The channel widths are up to the device, so only a lower limit of four alpha bits is
    // required.
    EXPECT_GE(nVXGraphic4::PixelFormatAs<nVXGraphic4::cIPixelFormatARGB>(format)->NumAlphaBits(), 4);
    const std::vector<uint8_t> bytes = LockedBytes(As2D(texture->DeviceTexture(0))->LockableMipSurface(0));
    ASSERT_FALSE(bytes.empty());
    // Opaque white has every bit set in each channel, so all bytes are 0xFF whatever the channel
    // widths and their order.
    for (uint8_t byte : bytes) {
        EXPECT_EQ(byte, 0xFF);
    }
    // Flags 2: the last release keeps it.
    mTextures->DuplicateHandle(handle);
    mTextures->ReleaseHandle(handle);
    EXPECT_TRUE(mTextures->HasRegisteredTextureByName("defaultwhitea1texture"));
}

} // namespace
