/*
 * Exercises the Direct3D object and its device through the public calls and compares the answers
 * with fixed tables, with values read straight from GL, or with displays and files set up by the
 * test. Tests on D3DFixture start with the object in mD3D. Where a test needs other displays or
 * preferences, it releases that object, changes the shared host or preference state, and then
 * makes a new one with Direct3DCreate9, in that order. The adapter identity is instead steered
 * through source paths shared by the whole class, which its test sets and puts back. Two plain
 * tests need no fixture: one for refused SDK versions and one for the free lookup functions.
 */
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "d3demu/tests/D3DTestSupport.h"
#include "host/VXHostGL.h"
#include "shell/KRNGameDisplay.h"
#include "shell/Win32Monitor.h"
#include "testing/VXTempHome.h"

using d3dtest::D3DFixture;

namespace {

// RefCount, GetMacAdapterIndex and MacGetAdapterVRAM are called on the concrete class, hence the
// cast. It yields null if the interface belongs to another implementation, and the callers here
// use the result without testing it.
IDirect3D_Mac* Object(IDirect3D9* d3d) { return dynamic_cast<IDirect3D_Mac*>(d3d); }

} // namespace

// A refused version yields null, so there is nothing to release. Because 30 and 32 are both
// refused, a check such as "at least 30" would fail here. The accepted value, D3D_SDK_VERSION, is
// used by the tests below that make their own object.
TEST(D3DObjectCreate, OnlyTheSdkVersionMakesAnObjectHoldingOneReference) {
    for (UINT version : {0u, 30u, 32u, 0xFFFFFFFFu})
        EXPECT_EQ(Direct3DCreate9(version), nullptr) << version;
}

TEST_F(D3DFixture, TheObjectHoldsOneReferenceAndAnswersItsOwnInterfaces) {
    ASSERT_EQ(Object(mD3D)->RefCount(), 1);
    // Two ids the object answers to and two that belong to other objects, which must give
    // E_NOINTERFACE.
    struct Case {
        const IID* id;
        HRESULT result;
    } cases[] = {{&IID_IUnknown, D3D_OK}, {&IID_IDirect3D9, D3D_OK}, {&IID_IDirect3DDevice9, E_NOINTERFACE},
                 {&IID_IDirect3DSurface9, E_NOINTERFACE}};
    for (const Case& c : cases) {
        // The pointer starts out non-null, so the failing cases prove that QueryInterface writes
        // null itself and does not just leave the caller's value alone.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(mD3D->QueryInterface(*c.id, &out), c.result);
        if (c.result == D3D_OK) {
            // Both accepted ids must give back the very address held in mD3D, not a separate
            // object.
            EXPECT_EQ(out, static_cast<void*>(mD3D));
            // A successful query takes the count from 1 to 2, and Release returns what is left, 1.
            // Giving the reference back inside the loop is what lets the final check expect 1
            // again.
            EXPECT_EQ(mD3D->Release(), 1u);
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_EQ(Object(mD3D)->RefCount(), 1);
}

// Two displays with ids 7 and 9 must become adapters 0 and 1 in list order. The displays are
// replaced between the Release and the new Direct3DCreate9, so the new object is made with both of
// them in place.
TEST_F(D3DFixture, OneAdapterPerDisplayWhoseMonitorIsTheDisplay) {
    mD3D->Release();
    // A display here is its id, its rectangle as left, top, width and height, its list of modes,
    // and its current mode. The second display's current mode, 800 x 600 at 16 bits, is
    // deliberately absent from its own list.
    d3dtest::TheHost().displays.SetDisplays(
        {{7, {0, 0, 1024, 768}, {{1024, 768, 32, 60}}, {1024, 768, 32, 60}},
         {9, {1024, 0, 800, 600}, {{800, 600, 32, 60}, {640, 480, 16, 60}}, {800, 600, 16, 60}}});
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_EQ(mD3D->GetAdapterCount(), 2u);
    // The monitor handle is the display's id cast to a pointer, so display 7 gives handle 7. An
    // adapter number equal to the count gives null.
    EXPECT_EQ(mD3D->GetAdapterMonitor(0), reinterpret_cast<HMONITOR>(uintptr_t{7}));
    EXPECT_EQ(mD3D->GetAdapterMonitor(1), reinterpret_cast<HMONITOR>(uintptr_t{9}));
    EXPECT_EQ(mD3D->GetAdapterMonitor(2), nullptr);
    MONITORINFO info{};
    // GetMonitorInfoA expects the caller to fill in cbSize first, since the size tells it which
    // structure it was given.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoA(mD3D->GetAdapterMonitor(1), &info));
    EXPECT_EQ(info.rcMonitor.left, 1024);
    // The right edge is left plus width: 1024 + 800 = 1824.
    EXPECT_EQ(info.rcMonitor.right, 1824);

    // The answer comes from the display's current mode and not from its mode list. Depth picks the
    // format: 32 bits gives A8R8G8B8, 16 bits gives A1R5G5B5.
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(mD3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);
    EXPECT_EQ(mode.Format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(mD3D->GetAdapterDisplayMode(1, &mode), D3D_OK);
    EXPECT_EQ(mode.Height, 600u);
    EXPECT_EQ(mode.Format, D3DFMT_A1R5G5B5);
    EXPECT_EQ(mD3D->GetAdapterDisplayMode(2, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetAdapterDisplayMode(0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3DFixture, ThePreferredDisplayAloneGivesTheAdapter) {
    mD3D->Release();
    d3dtest::TheHost().displays.SetDisplays({{7, {0, 0, 1024, 768}, {}, {1024, 768, 32, 0}},
                                             {9, {1024, 0, 800, 600}, {}, {800, 600, 32, 0}}});
    // The stored preferences are read first so that changing one field and writing the structure
    // back leaves the others as they were.
    GameDisplay::GameDisplayInfo preferences;
    GameDisplay::GetPreferences(&preferences, nullptr);
    preferences.display = 9;
    GameDisplay::SetPreferences(preferences);
    mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    // The preference goes back to 0 before the first ASSERT, because a failed ASSERT leaves the
    // test at once and would skip the reset. It also shows that the choice was made at creation:
    // the object still reports display 9 afterwards.
    preferences.display = 0;
    GameDisplay::SetPreferences(preferences);
    ASSERT_EQ(mD3D->GetAdapterCount(), 1u);
    EXPECT_EQ(mD3D->GetAdapterMonitor(0), reinterpret_cast<HMONITOR>(uintptr_t{9}));
}

// The mode list depends on the format asked for: X8R8G8B8 and A8R8G8B8 both have three modes,
// while the 16-bit formats have none. A count has no room for an error code, so a bad adapter also
// gives 0.
TEST_F(D3DFixture, AWindowModeDisplayOf1024By768HasTheThreeBuiltInSizes) {
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 3u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_A8R8G8B8), 3u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_A4R4G4B4), 0u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    EXPECT_EQ(mD3D->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
    const UINT sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
    // Modes are numbered from the smallest size up, with a refresh rate of 0, and they carry the
    // format that was asked for.
    for (UINT n = 0; n < 3; ++n) {
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, n, &mode), D3D_OK);
        EXPECT_EQ(mode.Width, sizes[n][0]);
        EXPECT_EQ(mode.Height, sizes[n][1]);
        EXPECT_EQ(mode.RefreshRate, 0u);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    }
    D3DDISPLAYMODE mode{};
    // With three modes the valid indices are 0 to 2, so 3 is the first to fail. A format without
    // modes fails even at index 0.
    EXPECT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 3, &mode), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_R5G6B5, 0, &mode), D3DERR_INVALIDCALL);
    // One signed result carries either an index or an error. D3DERR_INVALIDCALL is negative as an
    // HRESULT, so it can't be mistaken for an index.
    EXPECT_EQ(Object(mD3D)->GetMacAdapterIndex(0), 0);
    EXPECT_EQ(Object(mD3D)->GetMacAdapterIndex(1), D3DERR_INVALIDCALL);
}

// A stored mode 0 is set up full screen as mode 1 is, so it lists the display's modes too, not the window's.
TEST_F(D3DFixture, FullScreenModesAreTheDisplaysOwn32BitModesWithTheirRates) {
    for (const int32_t stored : {int32_t(GameDisplay::kModeFullScreen), int32_t(GameDisplay::kModeNone)}) {
        SCOPED_TRACE(stored);
        // Lets go of the object from the previous pass, or the fixture's own on the first pass, so
        // that the one made below starts from the new mode and displays.
        mD3D->Release();
        GameDisplay::GameDisplayInfo preferences;
        GameDisplay::GetPreferences(&preferences, nullptr);
        preferences.mode = stored;
        GameDisplay::SetPreferences(preferences);
        d3dtest::TheHost().displays.SetDisplays(
            {{1,
              {0, 0, 1280, 1024},
              {{640, 480, 16, 60}, {1280, 1024, 32, 75}, {800, 600, 32, 0}},
              {1280, 1024, 32, 75}}});
        mD3D = Direct3DCreate9(D3D_SDK_VERSION);
        // Of the three modes, 640 x 480 is dropped for its 16 bits, which leaves two. They keep
        // the display's order and are not sorted by size: index 0 is 1280 x 1024 at 75 Hz, ahead
        // of 800 x 600.
        ASSERT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 2u);
        EXPECT_EQ(mD3D->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(mD3D->EnumAdapterModes(0, D3DFMT_A8R8G8B8, 0, &mode), D3D_OK);
        EXPECT_EQ(mode.Width, 1280u);
        EXPECT_EQ(mode.RefreshRate, 75u);
        EXPECT_EQ(mode.Format, D3DFMT_A8R8G8B8);
    }
}

// Some answers differ in ways that are easy to flatten by mistake. A4R4G4B4 is accepted as a
// target surface but not as a target texture. The REF device type gives NOTAVAILABLE in the type
// and sample checks, yet INVALIDCALL in the depth match. The conversion check accepts even adapter
// 5 with REF.
TEST_F(D3DFixture, DeviceAndFormatChecksAnswerAsTheirTables) {
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT want;
    };
    IDirect3D9* d = mD3D;
    // Starts at 7, a value the checks don't expect back, so the test at the end can tell that the
    // variable was written.
    DWORD quality = 7;
    // The calls run while this array is being filled, and a braced list is evaluated from left to
    // right, so they happen in row order. Two rows share quality, the windowed one first and the
    // full-screen one second; moving them changes which writes last.
    const Case cases[] = {
        {"type HAL", d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK},
        {"type REF", d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_NOTAVAILABLE},
        {"type bad adapter", d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE),
         D3DERR_INVALIDCALL},
        {"target A4R4G4B4",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A4R4G4B4),
         D3D_OK},
        {"target with 0x80000",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET | 0x80000, D3DRTYPE_SURFACE,
                              D3DFMT_A8R8G8B8),
         D3D_OK},
        {"target A8", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_A8),
         D3DERR_NOTAVAILABLE},
        {"depth D15S1",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1),
         D3D_OK},
        {"depth D24X8",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8),
         D3DERR_NOTAVAILABLE},
        {"DXT5 texture", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5), D3D_OK},
        // Render-target textures come in the formats a depth-stencil format matches.
        {"target texture R5G6B5",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5),
         D3D_OK},
        {"target cube A8R8G8B8",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_CUBETEXTURE,
                              D3DFMT_A8R8G8B8),
         D3D_OK},
        {"target texture A4R4G4B4",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4),
         D3DERR_NOTAVAILABLE},
        {"target texture A8",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8),
         D3DERR_NOTAVAILABLE},
        {"target texture DXT1",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
         D3DERR_NOTAVAILABLE},
        {"DXT5 cube", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_A1R5G5B5, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_DXT5),
         D3D_OK},
        {"L8 texture", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_L8),
         D3DERR_NOTAVAILABLE},
        {"texture on R5G6B5", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
         D3DERR_NOTAVAILABLE},
        {"volume", d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8),
         D3DERR_NOTAVAILABLE},
        {"vertex buffer",
         d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_VERTEXBUFFER, D3DFMT_A8R8G8B8),
         D3DERR_NOTAVAILABLE},
        {"format bad adapter", d->CheckDeviceFormat(3, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5),
         D3DERR_INVALIDCALL},
        {"samples none", d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, nullptr),
         D3D_OK},
        {"samples REF", d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, nullptr),
         D3DERR_NOTAVAILABLE},
        {"samples windowed",
         d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, TRUE, D3DMULTISAMPLE_4_SAMPLES, &quality),
         D3DERR_NOTAVAILABLE},
        {"samples 4 not ATI",
         d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE, D3DMULTISAMPLE_4_SAMPLES, &quality),
         D3DERR_NOTAVAILABLE},
        {"samples bad adapter",
         d->CheckDeviceMultiSampleType(1, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE, D3DMULTISAMPLE_NONE, nullptr),
         D3DERR_INVALIDCALL},
        {"match 32/D24S8", d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8), D3D_OK},
        {"match 32/D16", d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_D16),
         D3DERR_NOTAVAILABLE},
        {"match 16/D15S1", d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D15S1), D3D_OK},
        {"match target A4R4G4B4",
         d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_D16), D3DERR_INVALIDCALL},
        {"match REF", d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
         D3DERR_INVALIDCALL},
        {"conversion", d->CheckDeviceFormatConversion(5, D3DDEVTYPE_REF, D3DFMT_A8, D3DFMT_L8), D3D_OK},
        {"software device", d->RegisterSoftwareDevice(nullptr), D3D_OK},
    };
    // By now the calls have been made. The loop just compares the stored results, so one wrong
    // answer does not hide the rest.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(quality, 1u) << "a full-screen 4-sample check on another renderer still reports quality 1";
}

// The test has two stages: the caps as the object reports them before a device exists, then the
// same record after MakeDevice. The order matters, because creating the device changes what the
// object reports from then on.
TEST_F(D3DFixture, CapsAreTheTableWithTheGLLimitsAndCreationAddsLODBiasAndProjection) {
    D3DCAPS9 caps{};
    ASSERT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_EQ(caps.Caps2, D3DCAPS2_FULLSCREENGAMMA);
    EXPECT_EQ(caps.PresentationIntervals, D3DPRESENT_INTERVAL_ONE);
    // These masks are matched exactly, so adding or removing a capability bit in the table means
    // changing the number here too.
    EXPECT_EQ(caps.DevCaps, 0x0019A600u);
    EXPECT_EQ(caps.PrimitiveMiscCaps, 0x70u);
    EXPECT_EQ(caps.RasterCaps, 0x01000080u);
    EXPECT_EQ(caps.ZCmpCaps, 0xFFu);
    EXPECT_EQ(caps.AlphaCmpCaps, 0xFFu);
    EXPECT_EQ(caps.SrcBlendCaps, 0x7FFu);
    EXPECT_EQ(caps.DestBlendCaps, 0x7FFu);
    EXPECT_EQ(caps.ShadeCaps, 0x4208u);
    EXPECT_EQ(caps.TextureCaps, 0x0001E807u);
    EXPECT_EQ(caps.TextureFilterCaps, 0x03030300u);
    EXPECT_EQ(caps.CubeTextureFilterCaps, 0x03030300u);
    EXPECT_EQ(caps.TextureAddressCaps, 0x1Fu);
    EXPECT_EQ(caps.VolumeTextureAddressCaps, 0x1Fu);
    EXPECT_EQ(caps.StencilCaps, 0xFFu);
    EXPECT_EQ(caps.FVFCaps, 2u);
    EXPECT_EQ(caps.TextureOpCaps, 0x0180B9FFu);
    // A lower bound and not an exact figure, so a renderer that yields more than 8 stages passes
    // as well.
    EXPECT_GE(caps.MaxTextureBlendStages, 8u);
    EXPECT_EQ(caps.VertexProcessingCaps, 0x39u);
    EXPECT_EQ(caps.MaxActiveLights, 8u);
    EXPECT_EQ(caps.MaxPointSize, 1.0f);
    EXPECT_EQ(caps.MaxPrimitiveCount, 0x8000u);
    EXPECT_EQ(caps.MaxVertexIndex, 0xFFFFu);
    EXPECT_EQ(caps.MaxStreams, 2u);
    EXPECT_EQ(caps.MaxStreamStride, 255u);
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0101u) << "llvmpipe has GL_ARB_vertex_program";
    EXPECT_GT(caps.MaxVertexShaderConst, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0101u);
    // Compared as bits so that no rounding can blur the check. 0x4F7FFF01 is the float 4294902016,
    // which is 0xFFFF01 times 256.
    EXPECT_EQ(std::bit_cast<uint32_t>(caps.PixelShader1xMaxValue), 0x4F7FFF01u);
    EXPECT_EQ(caps.DevCaps2, D3DDEVCAPS2_STREAMOFFSET);
    EXPECT_EQ(caps.NumSimultaneousRTs, 1u) << "the one colour target there is";
    // Zero at this stage; the device's record further down holds the figure GL gives.
    EXPECT_EQ(caps.MaxAnisotropy, 0u);

    // A valid adapter with an unsupported device type is "not available", while a bad adapter or a
    // null record is an invalid call.
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(mD3D->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr), D3DERR_INVALIDCALL);

    IDirect3DDevice_Mac* device = MakeDevice(64, 64);
    ASSERT_NE(device, nullptr);
    GLint size = 0;
    GLint units = 0;
    // The limits are asked of GL directly, so the test holds on any renderer. Such queries need a
    // current GL context, which is why they come once the device exists.
    d3demu::gGL.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    d3demu::gGL.GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    D3DCAPS9 after{};
    ASSERT_EQ(device->GetDeviceCaps(&after), D3D_OK);
    // Creation adds one flag to each of these two masks and leaves the other bits as they were in
    // the first stage.
    EXPECT_EQ(after.RasterCaps, 0x01000080u | D3DPRASTERCAPS_MIPMAPLODBIAS);
    EXPECT_EQ(after.TextureCaps, 0x0001E807u | D3DPTEXTURECAPS_PROJECTED);
    EXPECT_EQ(after.MaxTextureWidth, static_cast<DWORD>(size));
    EXPECT_EQ(after.MaxTextureHeight, static_cast<DWORD>(size));
    EXPECT_EQ(after.MaxSimultaneousTextures, static_cast<DWORD>(units));
    GLfloat anisotropy = 0;
    d3demu::gGL.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
    // GL reports anisotropy as a float; the cast drops any fraction before comparing.
    EXPECT_EQ(after.MaxAnisotropy, static_cast<DWORD>(anisotropy));
    ASSERT_EQ(mD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    // The byte comparison also covers fields not checked one by one above, so the object and the
    // device must agree on the whole record.
    EXPECT_EQ(std::memcmp(&caps, &after, sizeof caps), 0) << "the adapter's record is adjusted in place";
}

// AdapterMemoryFigure turns the host's 64-bit figure into a 32-bit one. Zero becomes 256 MiB, and
// 0x7F800000 (2040 MiB) is the ceiling: that value is kept, and one byte more is cut back to it.
// For 8 GiB the low 32 bits are zero, so the clamp has to come before the narrowing.
TEST_F(D3DFixture, MemoryFiguresAreClampedAndTheVRAMCallsAnswerForOwnObjectsOnly) {
    struct Case {
        uint64_t host;
        uint32_t kept;
    } cases[] = {{0, 256u * 1024 * 1024},
                 {512ull << 20, 512u << 20},
                 {0x7F800000ull, 0x7F800000u},
                 {0x7F800001ull, 0x7F800000u},
                 {8ull << 30, 0x7F800000u}};
    for (const Case& c : cases)
        EXPECT_EQ(AdapterMemoryFigure(c.host), c.kept) << c.host;
    const uint32_t vram = MacGetD3DAdapterVRAM(mD3D, 0);
    EXPECT_GT(vram, 0u);
    EXPECT_LE(vram, 0x7F800000u);
    // The free function must agree with the method on the object. It has no error code to return,
    // so a null object or an adapter that does not exist gives 0.
    EXPECT_EQ(vram, Object(mD3D)->MacGetAdapterVRAM(0));
    EXPECT_EQ(MacGetD3DAdapterVRAM(nullptr, 0), 0u);
    EXPECT_EQ(MacGetD3DAdapterVRAM(mD3D, 4), 0u);
}

TEST(D3DObjectTables, RendererIdsFormatSizesAndErrorText) {
    // The last row has Mesa in its renderer text and still is not a software renderer, so that
    // word alone must not decide the id.
    struct Renderer {
        const char* vendor;
        const char* renderer;
        uint32_t id;
    } renderers[] = {{"Mesa/X.org", "llvmpipe (LLVM 15.0.6, 256 bits)", kRendererSoftware},
                     {"Mesa", "softpipe", kRendererSoftware},
                     {"AMD", "AMD Radeon RX 580", kRendererATI},
                     {"NVIDIA Corporation", "GeForce GTX 1060", kRendererNVIDIA},
                     {"Intel", "Mesa Intel(R) UHD Graphics 620", kRendererOther}};
    for (const Renderer& r : renderers)
        EXPECT_EQ(RendererIdFor(r.vendor, r.renderer), r.id) << r.renderer;

    // Sizes are whole bytes per pixel. DXT1 stores blocks of pixels and has no such size, so it
    // gives 0, and D24S8 gives 0 as well. Code that multiplies or divides by the result has to
    // allow for that.
    struct Size {
        D3DFORMAT format;
        uint32_t bytes;
    } sizes[] = {{D3DFMT_R8G8B8, 3},   {D3DFMT_A8R8G8B8, 4}, {D3DFMT_A2R10G10B10, 4}, {D3DFMT_G16R16, 4},
                 {D3DFMT_R5G6B5, 2},   {D3DFMT_A8P8, 2},     {D3DFMT_A8L8, 2},        {D3DFMT_A4L4, 1},
                 {D3DFMT_P8, 1},       {D3DFMT_A16B16G16R16, 8}, {D3DFMT_DXT1, 0},    {D3DFMT_D24S8, 0}};
    for (const Size& s : sizes)
        EXPECT_EQ(MacGetD3DFORMATBytes(s.format), s.bytes) << s.format;
    EXPECT_EQ(MacFormatBitDepth(D3DFMT_X8R8G8B8), 32);
    EXPECT_EQ(MacFormatBitDepth(D3DFMT_X1R5G5B5), 16);
    // A4R4G4B4 takes 16 bits per pixel but gives 0 here, so this function is not a general way to
    // get a format's size.
    EXPECT_EQ(MacFormatBitDepth(D3DFMT_A4R4G4B4), 0);
    EXPECT_EQ(MacGetRenderTargetHint(), 0u);
    // The code is printed as a signed decimal: 0x8876086C becomes -2005530516. The newline is part
    // of the text.
    EXPECT_STREQ(DXGetErrorString9A(D3DERR_INVALIDCALL), "DirectX9 error: -2005530516\n");
    // The pointer from the first call is kept across the second on purpose. It then reads 2, so a
    // caller that wants to keep the text must copy it.
    const char* first = DXGetErrorString9A(1);
    DXGetErrorString9A(2);
    EXPECT_STREQ(first, "DirectX9 error: 2\n") << "one buffer, overwritten by each call";
}

namespace {

// Makes the missing parent directories, then replaces whatever the file held. The stream is a
// temporary that closes at the end of its statement, so the text is on disk when the function
// returns.
void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// Builds one card the way Linux sysfs lays it out: small text files under card/device, with hex
// values and a trailing newline. Without extras the revision and subsystem files do not exist at
// all, which is different from their holding zero.
void MakeCard(const std::string& root, const std::string& card, const char* cls, const char* vendor,
              const char* device, bool extras) {
    const std::string dir = root + "/" + card + "/device/";
    WriteFile(dir + "class", cls);
    WriteFile(dir + "vendor", vendor);
    WriteFile(dir + "device", device);
    if (extras) {
        WriteFile(dir + "revision", "0xa1\n");
        WriteFile(dir + "subsystem_vendor", "0x1043\n");
        WriteFile(dir + "subsystem_device", "0x8674\n");
    }
}

} // namespace

// A made-up card directory and id list stand in for the system's. The first half expects the
// identity of the display controller; the second takes its name out of the list and expects the
// renderer's entry.
TEST_F(D3DFixture, TheIdentityComesFromAPCIDisplayControllerElseTheRendererTable) {
    vx::testing::TempDir dir;
    const std::string drm = dir / "drm";
    // This card comes first and the id list names its device, so its class is what must rule it
    // out: 0x02 is a network controller, 0x03 a display controller.
    MakeCard(drm, "card0", "0x020000\n", "0x8086\n", "0x1533\n", false); // a network controller
    MakeCard(drm, "card1", "0x030000\n", "0x10de\n", "0x1c03\n", true);
    // A connector's directory also begins with "card" but has no device files. It must not count
    // as a second controller, as the size check at the end confirms.
    WriteFile(drm + "/card1-HDMI-A-1/status", "connected\n");
    // In this format a vendor starts in the first column, its devices are indented by one tab and
    // their subsystems by two. The neighbouring 1c02 makes sure the whole device id is matched.
    WriteFile(dir / "pci.ids", "# ids\n8086  Intel Corporation\n\t1533  I210 Gigabit Network Connection\n"
                               "10de  NVIDIA Corporation\n\t1c02  GP106 [GeForce GTX 1060 3GB]\n"
                               "\t1c03  GP106 [GeForce GTX 1060 6GB]\n\t\t1043 8674  Strix\n1002  AMD\n");
    IDirect3D_Mac::SetIdentitySources(drm, dir / "pci.ids");
    D3DADAPTER_IDENTIFIER9 id;
    // Fills the record with a visible pattern, so a field or string ending that the call fails to
    // write shows up in the checks below.
    std::memset(&id, 0x5A, sizeof id);
    ASSERT_EQ(mD3D->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "GP106 [GeForce GTX 1060 6GB]");
    EXPECT_STREQ(id.Driver, id.Description);
    EXPECT_EQ(id.VendorId, 0x10DEu);
    EXPECT_EQ(id.DeviceId, 0x1C03u);
    EXPECT_EQ(id.Revision, 0xA1u);
    // The subsystem's device goes in the upper 16 bits and its vendor in the lower: 0x8674 << 16 |
    // 0x1043.
    EXPECT_EQ(id.SubSysId, 0x86741043u);
    EXPECT_EQ(id.DriverVersion, 5212);
    EXPECT_EQ(id.DeviceIdentifier.Data1, 1u);
    // The vendor and device ids are repeated in the GUID's second and third parts, while the first
    // part is 1 here and in the renderer case below.
    EXPECT_EQ(id.DeviceIdentifier.Data2, 0x10DE);
    EXPECT_EQ(id.DeviceIdentifier.Data3, 0x1C03);
    EXPECT_STREQ(id.DeviceName, "\\\\.\\DISPLAY0");
    EXPECT_EQ(id.WHQLLevel, 1u);

    // The id list does not name the controller: the renderer table answers (llvmpipe here).
    WriteFile(dir / "pci.ids", "10de  NVIDIA Corporation\n\t1c02  GP106\n");
    // The same path now holds other text and no new sources were set, so the answer can change
    // only if the list is read again. The record is reused too: the old 0xA1 revision has to be
    // overwritten with 0.
    ASSERT_EQ(mD3D->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "Software Renderer");
    EXPECT_STREQ(id.Driver, "Software Renderer");
    EXPECT_EQ(id.VendorId, 0u);
    EXPECT_EQ(id.Revision, 0u);
    EXPECT_EQ(id.DriverVersion, 0);
    EXPECT_EQ(id.DeviceIdentifier.Data1, 1u);

    EXPECT_EQ(mD3D->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);
    EXPECT_EQ(mD3D->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
    // The sources are static and outlive this object, so they are put back before the temporary
    // directory goes away.
    IDirect3D_Mac::SetIdentitySources("/sys/class/drm", "/usr/share/misc/pci.ids");

    // With no id list to read, the controller is still found by its class; it just has no model
    // name.
    const auto controllers = vx::host::ListPCIDisplayControllers(drm, dir / "none");
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].card, "card1");
    EXPECT_TRUE(controllers[0].model.empty());
}
