/*
 * Checks how requested texture sizes, mip counts and filter states are changed to fit what a
 * device reports. The fixture joins a fake enumeration to a fake device, and the tests write
 * capability bits into the enumeration before they call a validator, which edits its arguments in
 * place. The filter tests add a texture object that answers the Direct3D level queries, so a call
 * also involves the level description, the device that made the texture and a format check on the
 * Direct3D object. The last test needs no device: it checks the direction computed for a texel of
 * a cube map face.
 */
#include <gtest/gtest.h>

#include "DeviceEnumTestSupport.h"
#include "d3demu/D3D9Textures.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/resources/VXGraphic4TextureBase.h"

using namespace nVXGraphic4;
using nKJGraphic4::ValidateCubeTextureDimension;
using nKJGraphic4::ValidateCubeTextureFilterStates;
using nKJGraphic4::ValidateTextureDimensions;
using nKJGraphic4::ValidateTextureFilterStates;
using vx::testing::FakeDeviceEnum;
using vx::testing::FakeDirect3D;
using vx::testing::FakeDirect3DDevice;
using vx::testing::FakeEnumDevice;

namespace {

// These are bits of the Direct3D 9 TextureCaps word. They are combined freely below, so one case
// can switch on a single restriction while the others stay off.
constexpr DWORD kPow2 = 0x2;
constexpr DWORD kSquareOnly = 0x20;
constexpr DWORD kNonPow2Conditional = 0x100;
constexpr DWORD kMipMap = 0x4000;
constexpr DWORD kMipCubeMap = 0x10000;
constexpr DWORD kCubeMapPow2 = 0x20000;

cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// The level queries of a Direct3D texture of one format and usage, on a device.
template <class Interface> class LevelTexture : public Interface {
public:
    // Refusing other interfaces and keeping a constant reference count is enough here: the object
    // is a plain member of DeviceTexture, so a release must not delete it.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Follows the COM rule that a returned pointer carries a reference the caller must release.
    // That is what lets the filter tests see a leaked device reference in refCount. Without a
    // device the call fails and leaves the output untouched.
    HRESULT GetDevice(IDirect3DDevice9** out) override {
        if (device == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    // The description is written even when levelResult is a failure, so a caller has to go by the
    // result and not by the contents of the structure.
    HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* out) override {
        *out = desc;
        return levelResult;
    }

    // Not owned. It stays null until a fixture or test sets it, and until then GetDevice fails.
    IDirect3DDevice9* device = nullptr;
    // The usage is 0, so a usage seen later in a format check shows exactly what the validator
    // added. The 64 x 64 size here is separate from the width and height that DeviceTexture
    // reports.
    D3DSURFACE_DESC desc{
        D3DFMT_A8R8G8B8, D3DRTYPE_TEXTURE, 0, D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, 0, 64, 64};
    HRESULT levelResult = D3D_OK;
};

class Plain2D : public LevelTexture<IDirect3DTexture9> {
public:
    // Surfaces and locks fail, because validation is expected to need nothing beyond the level
    // description and the device.
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9**) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class PlainCube : public LevelTexture<IDirect3DCubeTexture9> {
public:
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES, UINT, IDirect3DSurface9**) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES, UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override {
        return D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES, UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

// A device texture answering the Direct3D texture queries with the object above.
class DeviceTexture : public cITextureBase {
public:
    // The owner is kept as a bare pointer and must outlive the texture. The Direct3D objects
    // inside get their own device pointer separately, so a new texture needs plain.device or
    // cube.device set before it is validated.
    DeviceTexture(const cIDevice* owner, int32_t width, int32_t height)
        : mDevice(owner), mWidth(width), mHeight(height) {}
    // Answers both texture kinds from one object, so the same texture serves the 2D and the cube
    // tests. The casts matter because the result leaves as a void pointer: it has to be the
    // address of the interface itself. No reference is counted, and an unknown identifier leaves
    // the output unset.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cITextureBase::kD3DTextureIID) {
            *out = static_cast<IDirect3DTexture9*>(&plain);
            return true;
        }
        if (iid == cITextureBase::kD3DCubeTextureIID) {
            *out = static_cast<IDirect3DCubeTexture9*>(&cube);
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void Shutdown() override {}
    // The base class asks for a mutable accessor too, while the owner was handed in as const; the
    // cast bridges the two.
    cIDevice* Device() override { return const_cast<cIDevice*>(mDevice); }
    bool IsInitialized() const override { return true; }
    const cIDevice* Device() const override { return mDevice; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 1; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    uint32_t NumLevels() const override { return 1; }
    int32_t Width(uint32_t) const override { return mWidth; }
    int32_t Height(uint32_t) const override { return mHeight; }
    float RelativeResolution() const override { return 1.0f; }
    virtual ~DeviceTexture() = default;

    Plain2D plain;
    PlainCube cube;

private:
    const cIDevice* mDevice;
    int32_t mWidth;
    int32_t mHeight;
};

class TextureValidation : public ::testing::Test {
protected:
    // Starts from a permissive device: mipmaps, sizes up to 2048, no aspect limit (0) and no
    // power-of-two rule. Tests then tighten the caps they are about, and since gtest builds a new
    // fixture for each test, such changes don't carry over.
    TextureValidation() : direct3DDevice(&direct3D) {
        device.enumeration = &deviceEnum;
        deviceEnum.caps.TextureCaps = kMipMap;
        deviceEnum.caps.MaxTextureWidth = 2048;
        deviceEnum.caps.MaxTextureHeight = 2048;
        deviceEnum.caps.MaxTextureAspectRatio = 0;
    }

    FakeDirect3D direct3D;
    FakeDirect3DDevice direct3DDevice;
    FakeDeviceEnum deviceEnum;
    FakeEnumDevice device;
};

// Directions of rounding differ by use. An ordinary 300 x 200 texture grows to 512 x 256, while a
// render target of that size shrinks to 256 x 128. A 20 x 600 target still grows, to 32 x 1024, so
// being a target does not alone decide the direction.
TEST_F(TextureValidation, TextureDimensions) {
    struct Case {
        const char* name;
        DWORD textureCaps;
        DWORD aspect;
        D3DFORMAT format;
        bool renderTarget;
        // A mip count of 0 asks for the whole chain and stays 0 where the device can mipmap;
        // without that capability it becomes 1. A negative count is treated as 0.
        int32_t width, height, mips;
        int32_t expectedWidth, expectedHeight, expectedMips;
    };
    // Some expected values worked out: DXT1 rounds 6 up to 8, the next multiple of its 4-texel
    // block. YUV rounds just the width, 7 to 8, and leaves a height of 3. An aspect limit of 8
    // raises the short side of 1024 x 16 to 1024 / 8 = 128. A 256 x 64 chain has nine levels, 256
    // down to 1, so 20 is cut to 9. A width of 3000 stops at the device's 2048, and sizes of 0 or
    // less become 1.
    const Case cases[] = {
        {"powers of two", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, false, 300, 200, 0, 512, 256, 0},
        {"conditional target", kPow2 | kNonPow2Conditional | kMipMap, 0, D3DFMT_A8R8G8B8, true, 300, 200, 5,
         300, 200, 1},
        {"conditional does not cover textures", kPow2 | kNonPow2Conditional | kMipMap, 0, D3DFMT_A8R8G8B8,
         false, 300, 200, 1, 512, 256, 1},
        {"conditional does not cover DXT", kPow2 | kNonPow2Conditional | kMipMap, 0, D3DFMT_DXT1, true, 300,
         200, 0, 256, 128, 0},
        {"target rounded down", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, true, 300, 200, 1, 256, 128, 1},
        {"narrow target rounded up", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, true, 20, 600, 1, 32, 1024, 1},
        {"DXT blocks", kMipMap, 0, D3DFMT_DXT1, false, 6, 6, 1, 8, 8, 1},
        {"YUV pairs", kMipMap, 0, static_cast<D3DFORMAT>(0x59565955), false, 7, 3, 1, 8, 3, 1},
        {"aspect limit", kMipMap, 8, D3DFMT_A8R8G8B8, false, 1024, 16, 1, 1024, 128, 1},
        {"aspect limit, tall", kMipMap, 8, D3DFMT_A8R8G8B8, false, 16, 1024, 1, 128, 1024, 1},
        {"square only", kPow2 | kSquareOnly | kMipMap, 0, D3DFMT_A8R8G8B8, false, 256, 64, 0, 256, 256, 0},
        {"whole chain", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, false, 256, 64, 0, 256, 64, 0},
        {"chain clamped", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, false, 256, 64, 20, 256, 64, 9},
        {"negative mip count", kMipMap, 0, D3DFMT_A8R8G8B8, false, 16, 16, -3, 16, 16, 0},
        {"no mipmaps", kPow2, 0, D3DFMT_A8R8G8B8, false, 256, 64, 0, 256, 64, 1},
        {"largest size", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, false, 3000, 10, 1, 2048, 16, 1},
        {"empty", kPow2 | kMipMap, 0, D3DFMT_A8R8G8B8, false, 0, -4, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both caps are replaced on every pass, so no case inherits a restriction from the one
        // before it.
        deviceEnum.caps.TextureCaps = c.textureCaps;
        deviceEnum.caps.MaxTextureAspectRatio = c.aspect;
        // The validator writes through pointers, so it gets copies and the table stays constant.
        int32_t width = c.width;
        int32_t height = c.height;
        int32_t mips = c.mips;
        ValidateTextureDimensions(&device, Format(c.format), &width, &height, &mips, c.renderTarget);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
        EXPECT_EQ(mips, c.expectedMips);
    }
}

// Cube maps have their own capability bits: the power-of-two rule and mipmapping are read from the
// cube flags, so kMipMap alone still leaves a cube with one level. A free edge of 100 has seven
// levels (100, 50, 25, 12, 6, 3, 1), which is where a request for 20 ends.
TEST_F(TextureValidation, CubeTextureDimension) {
    struct Case {
        const char* name;
        DWORD textureCaps;
        D3DFORMAT format;
        int32_t edge, mips;
        int32_t expectedEdge, expectedMips;
    };
    const Case cases[] = {
        {"powers of two", kCubeMapPow2 | kMipCubeMap, D3DFMT_A8R8G8B8, 100, 0, 128, 0},
        {"any edge", kMipCubeMap, D3DFMT_A8R8G8B8, 100, 20, 100, 7},
        {"no mipmapped cubes", kCubeMapPow2 | kMipMap, D3DFMT_A8R8G8B8, 64, 0, 64, 1},
        {"DXT blocks", kMipCubeMap, D3DFMT_DXT5, 6, 1, 8, 1},
        {"largest edge", kMipCubeMap, D3DFMT_A8R8G8B8, 5000, 1, 1024, 1},
    };
    // The width limit stays at 2048, so the edge of 5000 coming out as 1024 shows that the smaller
    // of the two limits counts.
    deviceEnum.caps.MaxTextureHeight = 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceEnum.caps.TextureCaps = c.textureCaps;
        int32_t edge = c.edge;
        int32_t mips = c.mips;
        ValidateCubeTextureDimension(&device, Format(c.format), &edge, &mips);
        EXPECT_EQ(edge, c.expectedEdge);
        EXPECT_EQ(mips, c.expectedMips);
    }
}

// A device without caps must leave the request alone. The mip count is the telling value: with the
// fixture's caps, 20 would be cut to the nine levels of a 300 x 200 texture.
TEST_F(TextureValidation, WithoutCapsNothingChanges) {
    deviceEnum.hasCaps = false;
    int32_t width = 300, height = 200, mips = 20;
    ValidateTextureDimensions(&device, Format(D3DFMT_A8R8G8B8), &width, &height, &mips, false);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(mips, 20);
}

// Prepares a state that asks for more than the device offers. As the expectations below show, for
// magnification and minification 0 is point, 1 linear and 2 anisotropic; for the mip filter 0 is
// none, 1 point and 2 linear.
class FilterValidation : public TextureValidation {
protected:
    FilterValidation() : texture(&device, 64, 64) {
        // Both Direct3D objects need the device, because the validators reach the format check
        // through the texture and not through a device argument.
        texture.plain.device = &direct3DDevice;
        texture.cube.device = &direct3DDevice;
        direct3DDevice.creation.AdapterOrdinal = 0;
        direct3DDevice.displayMode.Format = D3DFMT_X8R8G8B8;
        deviceEnum.caps.TextureCaps = kPow2 | kMipMap | kMipCubeMap;
        // In Direct3D's filter caps these bits are point and linear minification, point mip
        // filtering, and point and linear magnification. Anisotropic filtering and linear mip
        // filtering are left out, so a request of 2 has to drop.
        deviceEnum.caps.TextureFilterCaps = 0x100 | 0x200 | 0x10000 | 0x1000000 | 0x2000000;
        // Cubes get point minification and magnification with no mip filter bit, which makes their
        // results differ from those of 2D textures in the same fixture.
        deviceEnum.caps.CubeTextureFilterCaps = 0x100 | 0x1000000;
        deviceEnum.caps.RasterCaps = D3DPRASTERCAPS_MIPMAPLODBIAS;
        deviceEnum.caps.MaxAnisotropy = 4;
        filter.magnification = 2;
        filter.minification = 2;
        filter.maxAnisotropy = 16;
        mipFilter.filter = 2;
        mipFilter.lodBias = -0.5f;
    }

    DeviceTexture texture;
    cTextureFilterState filter;
    cTextureMipFilterState mipFilter;
};

// Three rounds run on the same state objects, so each round starts from what the last one left,
// apart from the fields set again in between.
TEST_F(FilterValidation, FiltersAreLoweredToWhatTheDeviceDoes) {
    ValidateTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(filter.magnification, 1) << "anisotropic becomes linear";
    EXPECT_EQ(filter.minification, 1);
    EXPECT_EQ(filter.maxAnisotropy, 4u);
    EXPECT_EQ(mipFilter.filter, 1) << "linear mip filtering becomes point";
    EXPECT_EQ(mipFilter.lodBias, -0.5f);
    // The filtering question is asked for the level's format and use with the filter query added.
    ASSERT_FALSE(direct3D.formatChecks.empty());
    // The level's own usage is 0, so the recorded 0x20000 is the filter query and nothing else.
    EXPECT_EQ(direct3D.formatChecks.back().usage, 0x20000u);
    EXPECT_EQ(direct3D.formatChecks.back().type, D3DRTYPE_TEXTURE);
    EXPECT_EQ(direct3D.formatChecks.back().format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(direct3DDevice.refCount, 0u) << "the device's reference is given back";
    EXPECT_EQ(direct3D.refCount, 0u);

    // An anisotropy of 0 is raised to 1, the lowest valid value, while a mip filter that is
    // already off must stay off.
    filter.maxAnisotropy = 0;
    mipFilter.filter = 0;
    ValidateTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(filter.maxAnisotropy, 1u);
    EXPECT_EQ(mipFilter.filter, 0);

    // Point filtering the device lacks becomes linear; a bias without the capability goes.
    deviceEnum.caps.TextureFilterCaps = 0x200 | 0x2000000;
    // With point filtering gone, the fallback goes upwards from 0 to 1. The mip filter cannot do
    // the same because no mip bit is left, so it ends at 0.
    deviceEnum.caps.RasterCaps = 0;
    filter.magnification = 0;
    filter.minification = 0;
    mipFilter.filter = 1;
    ValidateTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(filter.magnification, 1);
    EXPECT_EQ(filter.minification, 1);
    EXPECT_EQ(mipFilter.filter, 0) << "no point mip filtering: none";
    EXPECT_EQ(mipFilter.lodBias, 0.0f);
}

TEST_F(FilterValidation, NonPowerOfTwoTexturesOnAPowerOfTwoDevice) {
    // Only the reported width of 48 differs from the fixture's texture; the level description
    // still says 64 x 64. The power-of-two decision therefore has to come from the texture's Width
    // and Height.
    DeviceTexture odd(&device, 48, 64);
    odd.plain.device = &direct3DDevice;
    ValidateTextureFilterStates(&filter, &mipFilter, &odd);
    EXPECT_EQ(filter.maxAnisotropy, 1u);
    EXPECT_EQ(mipFilter.filter, 0);
    EXPECT_EQ(mipFilter.lodBias, 0.0f);
    EXPECT_EQ(filter.magnification, 1) << "the filters themselves stay";
}

TEST_F(FilterValidation, UnfilterableFormatsArePointSampled) {
    // The order matters: the format is refused first and then accepted for usage 0, which leaves a
    // format that is valid in itself but fails once the filter query is added.
    direct3D.Refuse(D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8);
    direct3D.Accept(D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, 0);
    ValidateTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(filter.magnification, 0);
    EXPECT_EQ(filter.minification, 0);
    EXPECT_EQ(filter.maxAnisotropy, 1u);
    EXPECT_EQ(mipFilter.filter, 0);
    EXPECT_EQ(mipFilter.lodBias, 0.0f);
}

TEST_F(FilterValidation, CubeTexturesUseTheirOwnCaps) {
    // The mip filter ends at 0 since the cube caps hold no mip bit, yet the bias of -0.5 survives.
    // Losing the mip filter does not by itself clear the bias.
    ValidateCubeTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(direct3D.formatChecks.back().type, D3DRTYPE_CUBETEXTURE);
    EXPECT_EQ(filter.magnification, 0) << "only point filtering for cubes";
    EXPECT_EQ(filter.minification, 0);
    EXPECT_EQ(mipFilter.filter, 0);
    EXPECT_EQ(mipFilter.lodBias, -0.5f);
    deviceEnum.caps.TextureCaps = kPow2 | kMipMap;
    // Point mip filtering is now offered, so the missing cube mipmap bit is the one reason left
    // for the mip filter to be switched off.
    deviceEnum.caps.CubeTextureFilterCaps = 0x100 | 0x10000 | 0x1000000;
    mipFilter.filter = 1;
    ValidateCubeTextureFilterStates(&filter, &mipFilter, &texture);
    EXPECT_EQ(mipFilter.filter, 0) << "no mipmapped cubes";
}

TEST_F(FilterValidation, FailingQueriesThrow) {
    texture.plain.levelResult = D3DERR_INVALIDCALL;
    EXPECT_THROW(ValidateTextureFilterStates(&filter, &mipFilter, &texture), nKJGraphic4::cD3DException);
    EXPECT_EQ(direct3DDevice.refCount, 0u) << "released on the way out";
    // The level query has to work again, or the second throw would come from it and not from the
    // format check.
    texture.plain.levelResult = D3D_OK;
    direct3D.checkFormatResult = D3DERR_INVALIDCALL;
    EXPECT_THROW(ValidateTextureFilterStates(&filter, &mipFilter, &texture), nKJGraphic4::cD3DException);
    // A null texture counts as not filterable and does not throw.
    EXPECT_FALSE(nKJGraphic4::TextureFilteringSupported(nullptr));
}

// With an edge of 256 a texel index maps to (i - 128) / 128, so 0 gives -1, 64 gives -0.5, 128
// gives 0 and 255 gives 0.9921875. The face fixes one axis at 1 or -1: x for 0 and 1, y for 2 and
// 3, z for 4 and 5. On face 0 the texel's x becomes the third component. A face outside 0 to 5
// gives the zero vector.
TEST(CubeMapSurfaceCoordinate, Faces) {
    struct Case {
        int32_t face, x, y;
        float expected[3];
    };
    const Case cases[] = {
        {0, 255, 128, {1.0f, 0.0f, 0.9921875f}}, {1, 0, 0, {-1.0f, -1.0f, -1.0f}},
        {2, 64, 192, {-0.5f, 1.0f, 0.5f}},       {3, 128, 0, {0.0f, -1.0f, -1.0f}},
        {4, 0, 0, {-1.0f, -1.0f, 1.0f}},         {5, 192, 64, {0.5f, -0.5f, -1.0f}},
        {7, 10, 10, {0.0f, 0.0f, 0.0f}},         {-1, 10, 10, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const nVXNumerics::cVector3f v = nKJGraphic4::GenerateCubeMapSurfaceCoordinate(c.face, c.x, c.y, 256);
        EXPECT_FLOAT_EQ(v[0], c.expected[0]);
        EXPECT_FLOAT_EQ(v[1], c.expected[1]);
        EXPECT_FLOAT_EQ(v[2], c.expected[2]);
    }
    // Half of an edge of 1 is 0 in whole numbers, so this size needs its own answer instead of a
    // division.
    const nVXNumerics::cVector3f single = nKJGraphic4::GenerateCubeMapSurfaceCoordinate(0, 0, 0, 1);
    EXPECT_EQ(single[0], 0.0f) << "an edge of one texel has no centre to divide by";
}

} // namespace
