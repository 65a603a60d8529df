/*
 * Checks the answers of the device enumeration, the validation helpers, the resource manager and
 * the monitor class against a live Direct3D 9 device, using Direct3D's own replies as the expected
 * values where it can and fixed numbers elsewhere. A fixture builds a fresh device for each test
 * and takes a reference to its IDirect3D9, so a test can put the same question to the wrapper and
 * to the raw interface. The fixed numbers, such as the refused multisample levels and the 1024 by
 * 768 monitor, describe this emulated device and need not hold on other hardware.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "d3demu/D3D9Textures.h"
#include "d3demu/D3DObject.h"
#include "graphics/device/KJGraphic4Selection.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/device/VXGraphic4DeviceResourceManagerDX.h"
#include "graphics/device/VXGraphic4DisplayMonitorW32.h"
#include "testing/VXTestDevice.h"

// The enumeration, the selection and validation helpers and the resource manager over the Direct3D
// emulation on Mesa's llvmpipe (a device on SDL's offscreen driver).
using namespace nVXGraphic4;
using namespace nVXGraphic4::nDeviceEnumCaps;

namespace {

// Looks the format up in the shared format manager, so callers get a pointer they neither create
// nor free.
cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

class DeviceEnumOnLlvmpipe : public ::testing::Test {
protected:
    void SetUp() override {
        vx::testing::TestDevice::Options options;
        options.record = false;
        mDevice = std::make_unique<vx::testing::TestDevice>(options);
        ASSERT_TRUE(mDevice->Ok()) << mDevice->Error();
        ASSERT_EQ(mDevice->Real()->GetDirect3D(&mDirect3D), D3D_OK);
    }
    // GoogleTest runs this even when an ASSERT in SetUp failed, so mDirect3D may still be null.
    // The reference that GetDirect3D added is given back before the device goes away.
    void TearDown() override {
        if (mDirect3D != nullptr) {
            mDirect3D->Release();
        }
        mDevice.reset();
    }

    cDeviceEnumDX& Enum() { return mDevice->Enumeration(); }

    std::unique_ptr<vx::testing::TestDevice> mDevice;
    IDirect3D9* mDirect3D = nullptr;
};

TEST_F(DeviceEnumOnLlvmpipe, ModeSetHasEveryUsableModeOnce) {
    Enum().Setup(nullptr, 0);
    std::vector<cDisplayMode> modes;
    for (tDisplayModeSequence walk = Enum().DisplayModes(nullptr); !walk.AtEnd(); walk.Next()) {
        modes.push_back(walk.Current());
    }
    ASSERT_FALSE(modes.empty());
    // The pairwise comparison is needed because is_sorted below accepts equal neighbours and would
    // let a repeated mode through.
    for (size_t i = 0; i < modes.size(); ++i) {
        for (size_t j = i + 1; j < modes.size(); ++j) {
            EXPECT_FALSE(modes[i] == modes[j]) << modes[i].width << " x " << modes[i].height;
        }
    }
    EXPECT_TRUE(std::is_sorted(modes.begin(), modes.end(), cDeviceEnumDX::cLessDisplayMode()));
    // The adapter's own lists, without repeats, are the oracle.
    std::set<std::tuple<UINT, UINT, UINT, D3DFORMAT>> distinct;
    for (D3DFORMAT format :
         {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_R5G6B5}) {
        // A format for which the adapter reports no modes gives a count of 0 and adds nothing.
        for (UINT i = 0; i < mDirect3D->GetAdapterModeCount(0, format); ++i) {
            D3DDISPLAYMODE mode{};
            ASSERT_EQ(mDirect3D->EnumAdapterModes(0, format, i, &mode), D3D_OK);
            // FALSE asks about full-screen use, with the same format for display and back buffer.
            // A mode also needs at least one matching depth-stencil format, and that list comes
            // from the enumeration itself, not from Direct3D.
            if (mDirect3D->CheckDeviceType(0, D3DDEVTYPE_HAL, format, format, FALSE) == D3D_OK &&
                !Enum()
                     .DepthStencilFormats(cIDeviceEnum::kDepthStencilSurface, Format(format), Format(format))
                     .AtEnd()) {
                distinct.insert({mode.Width, mode.Height, mode.RefreshRate, mode.Format});
            }
        }
    }
    // Equal sizes, together with the membership check below and the absence of repeats above, show
    // that the two collections hold the same modes.
    EXPECT_EQ(modes.size(), distinct.size());
    for (const cDisplayMode& mode : modes) {
        EXPECT_EQ(distinct.count({mode.width, mode.height, mode.refreshRate,
                                  static_cast<D3DFORMAT>(mode.format->FormatID())}),
                  1u);
        EXPECT_EQ(mode.aspect, 1.0f);
    }
}

// The enumeration's method returns the level it accepts, or -1 for a refusal. The free helper
// instead rewrites its arguments in place, so a request for level 4 with quality 2 falls back to 0
// and 0.
TEST_F(DeviceEnumOnLlvmpipe, MultisampleLevelsAboveZeroAreRefused) {
    const cIPixelFormat* target = Format(D3DFMT_X8R8G8B8);
    EXPECT_EQ(Enum().ValidateMultisampleLevel(0, target), 0);
    for (int32_t level = 1; level <= 16; ++level) {
        EXPECT_EQ(Enum().ValidateMultisampleLevel(level, target), -1) << level;
    }
    int32_t level = 4;
    int32_t quality = 2;
    nKJGraphic4::ValidateMultisampleLevel(&level, &quality, Enum(), Format(D3DFMT_UNKNOWN), target);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(quality, 0);
}

TEST_F(DeviceEnumOnLlvmpipe, A8ValidatesAsA8) {
    EXPECT_FALSE(Enum().BoolCap(kAlphaPalettes));
    EXPECT_EQ(Enum().ValidateA8FormatForTextures(cIDeviceEnum::kTexture), D3DFMT_A8);
    EXPECT_TRUE(Enum().ValidatePixelFormat(Format(D3DFMT_A8), cIDeviceEnum::kTexture));
    // P8 is turned down as a texture format on this device, which also reports no alpha palettes.
    EXPECT_FALSE(Enum().ValidatePixelFormat(Format(D3DFMT_P8), cIDeviceEnum::kTexture));
    EXPECT_TRUE(Enum().ValidatePixelFormat(Format(D3DFMT_X8R8G8B8), cIDeviceEnum::kBackbuffer));
    EXPECT_TRUE(Enum().ValidateDepthStencilFormat(Format(D3DFMT_D24S8), cIDeviceEnum::kDepthStencilSurface,
                                                  Format(D3DFMT_X8R8G8B8)));
    // D16 is refused with the same usage and target for which D24S8 has just been accepted.
    EXPECT_FALSE(Enum().ValidateDepthStencilFormat(Format(D3DFMT_D16), cIDeviceEnum::kDepthStencilSurface,
                                                   Format(D3DFMT_X8R8G8B8)));
}

TEST_F(DeviceEnumOnLlvmpipe, CapabilitiesOfTheDevice) {
    ASSERT_NE(Enum().Direct3DDeviceCaps(), nullptr);
    // Passing true must yield the same caps pointer as the default argument.
    EXPECT_EQ(Enum().Direct3DDeviceCaps(), Enum().Direct3DDeviceCaps(true));
    EXPECT_TRUE(Enum().BoolCap(kHardwareTnL));
    EXPECT_FALSE(Enum().BoolCap(kSoftwareVertexProcessing)) << "made with hardware vertex processing";
    EXPECT_TRUE(Enum().BoolCap(kCubeTextures));
    EXPECT_EQ(Enum().IntCap(kTextureBlendStages), 8u);
    const uint32_t memory = MacGetD3DAdapterVRAM(mDirect3D, 0);
    // The expected value is the adapter's memory rounded to the nearest multiple of 8 MiB, halves
    // going up: 59 MiB plus 4 is 63, masked down to 56, while 60 MiB plus 4 gives 64.
    EXPECT_EQ(Enum().IntCap(kLocalVideoMemory), (memory + (4u << 20)) & ~((8u << 20) - 1));
    const cDisplayMode current = Enum().CurrentDisplayMode();
    EXPECT_GT(current.width, 0u);
    EXPECT_NE(current.format, nullptr);
}

TEST_F(DeviceEnumOnLlvmpipe, TextureSizesFollowTheDevice) {
    // Sizes are in-out arguments and round up to the next power of two, 300 to 512 and 200 to 256.
    // A mip count of 0, Direct3D's request for a full chain, is left alone.
    int32_t width = 300, height = 200, mips = 0;
    nKJGraphic4::ValidateTextureDimensions(mDevice.get(), Format(D3DFMT_A8R8G8B8), &width, &height, &mips,
                                           false);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    EXPECT_EQ(mips, 0);
    width = 256;
    height = 64;
    mips = 20;
    nKJGraphic4::ValidateTextureDimensions(mDevice.get(), Format(D3DFMT_A8R8G8B8), &width, &height, &mips,
                                           false);
    // The longer edge sets the limit: 256 halves down to 1 in 9 levels, so 20 is cut to 9.
    EXPECT_EQ(mips, 9);
    int32_t edge = 100;
    mips = 0;
    nKJGraphic4::ValidateCubeTextureDimension(mDevice.get(), Format(D3DFMT_A8R8G8B8), &edge, &mips);
    EXPECT_EQ(edge, 100) << "no power-of-two rule for cubes here";
}

TEST_F(DeviceEnumOnLlvmpipe, TexturesAreAskedWhetherTheyFilter) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        mDevice->Real()->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    EXPECT_TRUE(nKJGraphic4::TextureFilteringSupported(texture));
    // Release returns the remaining count, so 0 proves that the test held the last reference.
    EXPECT_EQ(texture->Release(), 0u) << "every reference the check took is given back";
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->Real()->CreateCubeTexture(32, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr),
              D3D_OK);
    EXPECT_TRUE(nKJGraphic4::CubeTextureFilteringSupported(cube));
    EXPECT_EQ(cube->Release(), 0u);
}

TEST_F(DeviceEnumOnLlvmpipe, ManagerMeasuresTheDevicesTextureMemory) {
    cDeviceResourceManagerDX& manager = mDevice->Manager();
    // The measurement must run before the getters, which are then compared with a fresh reading
    // from the device.
    manager.DetermineTextureMemoryAdjustment(0, mDevice->Real(), D3DDEVTYPE_HAL);
    EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), mDevice->Real()->GetAvailableTextureMem());
    EXPECT_EQ(manager.AvailableLocalVideoMemoryEstimate(), mDevice->Real()->GetAvailableTextureMem());
    manager.BalanceTextureMemory();
    EXPECT_EQ(manager.MemoryChange(), 0);
}

TEST_F(DeviceEnumOnLlvmpipe, MonitorOfTheAdapter) {
    cDisplayMonitorW32 monitor;
    monitor.Init(mDirect3D->GetAdapterMonitor(0));
    EXPECT_STREQ(monitor.Name(), "Disp#00000001");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(monitor.PaintableArea(), (cKJRect{0, 0, 1024, 768}));
    EXPECT_EQ(monitor.PhysicalAspect(), 0.0f);
    EXPECT_EQ(monitor.Handle(), mDirect3D->GetAdapterMonitor(0));
}

} // namespace
