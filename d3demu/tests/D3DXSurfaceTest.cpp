/*
 * Tests loading, resizing, converting, compressing, filtering, saving and copying of surfaces
 * through the D3DX and device calls. The fixture gives a test its own temporary folder, creates
 * system-memory surfaces and locks them for direct pixel access; every test makes its device
 * before it creates anything else. Expected results are literal values, sums worked out in the
 * test, or the output of the d3demu converters called directly. Saved images are compared byte by
 * byte or decoded again with libpng and libjpeg, independently of the code that wrote them.
 */
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "d3demu/D3DPixelFormats.h"
#include "d3demu/D3DTexture.h"
#include "d3demu/D3DX.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3dtest::D3DFixture;

namespace {

// Reads in binary mode so that no byte is translated; a file that cannot be opened gives an empty
// vector.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// RGB rows of a PNG file as libpng reads them.
std::vector<uint8_t> PngRGB(const std::filesystem::path& path, uint32_t& width, uint32_t& height) {
    // libpng's simplified interface needs the structure zeroed and its version set before the
    // first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    // The format has to be chosen before PNG_IMAGE_SIZE, which works out the buffer from it: three
    // bytes per pixel here.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, top row first. On failure width and height
    // keep the caller's values.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    width = image.width;
    height = image.height;
    return pixels;
}

// Decodes a JPEG file into packed RGB rows, top row first. A file that cannot be opened gives an
// empty vector and leaves width and height as they were.
std::vector<uint8_t> JpegRGB(const std::filesystem::path& path, uint32_t& width, uint32_t& height) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return {};
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before the decompressor is created, since creation can
    // already report errors through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Set between the two calls: reading the header chooses a default colour space, and starting
    // the decompression fixes the output format and size.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = info.output_width;
    height = info.output_height;
    std::vector<uint8_t> pixels(size_t{width} * height * 3);
    // jpeg_read_scanlines advances output_scanline itself, so the row's position is taken anew
    // each time round. At a width of 24, row 2 starts at byte 2 * 24 * 3 = 144.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &pixels[size_t{info.output_scanline} * width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return pixels;
}

// A surface over memory of the test's own, of a format the device makes no surfaces of: what D3DX writes
// into it can be read back as it is.
class MemorySurface final : public IDirect3DSurface9 {
public:
    // The unit is the bytes per pixel, and rows carry no padding. mBytes is sized from mPitch, so
    // mPitch has to stay declared before it.
    MemorySurface(D3DFORMAT format, UINT width, UINT height, UINT unit)
        : mFormat(format), mWidth(width), mHeight(height), mPitch(width * unit),
          mBytes(size_t{mPitch} * height) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // References are not counted: the owning test decides the lifetime, and a Release by the code
    // under test destroys nothing.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3DERR_INVALIDCALL; }
    HRESULT FreePrivateData(REFGUID) override { return D3DERR_INVALIDCALL; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetContainer(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
        *desc = {mFormat, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, D3DMULTISAMPLE_NONE, 0, mWidth, mHeight};
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override {
        // The bytes per pixel are recovered from the pitch, so the width must not be zero. Four
        // L16 pixels give a pitch of 8 and a unit of 2; a rectangle starting at (1, 0) then locks
        // at byte 2. No lock state is kept, and the flags are ignored.
        const size_t unit = mPitch / mWidth;
        const size_t at = rect ? size_t(rect->top) * mPitch + size_t(rect->left) * unit : 0;
        *locked = {static_cast<INT>(mPitch), mBytes.data() + at};
        return D3D_OK;
    }
    HRESULT UnlockRect() override { return D3D_OK; }
    HRESULT GetDC(HDC*) override { return D3DERR_INVALIDCALL; }
    HRESULT ReleaseDC(HDC) override { return D3DERR_INVALIDCALL; }

    const uint8_t* Bytes() const { return mBytes.data(); }

private:
    D3DFORMAT mFormat;
    UINT mWidth;
    UINT mHeight;
    UINT mPitch;
    std::vector<uint8_t> mBytes;
};

} // namespace

// Fixture that adds a private folder and surface helpers to the device fixture. The base is set up
// first and torn down last.
class D3DXSurface : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        mFolder = std::filesystem::temp_directory_path() /
                  ("d3dx-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that stopped before TearDown may have left a folder of the same name; its
        // files would upset a test that counts what it saved.
        std::filesystem::remove_all(mFolder);
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        std::filesystem::remove_all(mFolder);
        D3DFixture::TearDown();
    }
    // The caller owns the returned reference and has to release it.
    IDirect3DSurface9* Plain(UINT w, UINT h, D3DFORMAT format) {
        IDirect3DSurface9* surface = nullptr;
        mDevice->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &surface, nullptr);
        return surface;
    }
    // Leaves the surface locked, so unlocking is up to the caller. The pointer is typed for 32-bit
    // pixels whatever the format, and other formats cast it. Several tests go on reading through
    // it after UnlockRect, which relies on the surface keeping its storage in place.
    static uint32_t* Pixels(IDirect3DSurface9* surface, INT* pitch = nullptr) {
        D3DLOCKED_RECT locked{};
        if (surface->LockRect(&locked, nullptr, 0) != D3D_OK)
            return nullptr;
        if (pitch)
            *pitch = locked.Pitch;
        return static_cast<uint32_t*>(locked.pBits);
    }
    std::filesystem::path mFolder;
};

// Loads one 64x64 image into a 32x32 level with three filters in turn and checks that each chooses
// its pixels differently.
TEST_F(D3DXSurface, ResizeFilters) {
    ASSERT_TRUE(MakeDevice(16, 16));
    // Red holds x and green holds y, so every source pixel is unique and a wrongly picked one
    // shows where it came from.
    std::vector<uint32_t> source(64 * 64);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x)
            source[y * 64 + x] = 0xFF000000u | x << 16 | y << 8 | ((x * 7 + y * 3) & 255);
    const RECT rect{0, 0, 64, 64};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);

    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8, 256, nullptr,
                                        &rect, D3DX_FILTER_POINT, 0),
              D3D_OK);
    const uint32_t* out = Pixels(level);
    ASSERT_TRUE(out);
    // Halving by point sampling takes the pixel at the centre of each 2x2 group, rounded up: (0,
    // 0) reads source (1, 1), and (31, 31) reads (63, 63).
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            ASSERT_EQ(out[y * 32 + x], source[(2 * y + 1) * 64 + 2 * x + 1]) << x << "," << y;
    level->UnlockRect();

    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8, 256, nullptr,
                                        &rect, D3DX_FILTER_NONE, 0),
              D3D_OK);
    out = Pixels(level);
    EXPECT_EQ(out[5 * 32 + 7], source[5 * 64 + 7]) << "no filter: the top-left quarter";
    level->UnlockRect();

    ASSERT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, source.data(), D3DFMT_A8R8G8B8, 256, nullptr,
                                        &rect, D3DX_FILTER_TRIANGLE, 0),
              D3D_OK);
    std::vector<uint32_t> filtered(32 * 32);
    // The reference comes from the filter itself, with pitches of 64 * 4 = 256 and 32 * 4 = 128
    // bytes. This checks that the load hands the image to that filter unchanged, not the filter's
    // arithmetic.
    d3demu::TriangleFilter_8888(D3DLOCKED_RECT{256, source.data()}, D3DLOCKED_RECT{128, filtered.data()}, 64,
                                64, 32, 32);
    out = Pixels(level);
    EXPECT_EQ(0, std::memcmp(out, filtered.data(), filtered.size() * 4));
    // Point sampling would have put source (7, 7) at (3, 3), so a difference shows that the
    // triangle filter really ran.
    EXPECT_NE(out[3 * 32 + 3], source[7 * 64 + 7]);
    level->UnlockRect();
    level->Release();
    texture->Release();
}

// Runs a table of loads that must all fail with D3DERR_INVALIDCALL, then a few refused creations
// and a file image that is not one.
TEST_F(D3DXSurface, Refusals) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DSurface9* big = Plain(32, 32, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* four = Plain(32, 32, D3DFMT_A4R4G4B4);
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(mDevice->CreateCubeTexture(16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr), D3D_OK);
    IDirect3DSurface9* face = nullptr;
    // The face is 16x16, the same size as the source in its case, so a size mismatch cannot be the
    // reason for the refusal.
    ASSERT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_X, 0, &face), D3D_OK);
    // Eight bytes per pixel cover the widest format in the table, whose 32-pixel rows take 256
    // bytes.
    std::vector<uint8_t> memory(32 * 32 * 8);
    PALETTEENTRY palette[256] = {};
    const RECT r16{0, 0, 16, 16};
    const RECT r32{0, 0, 32, 32};
    const RECT shifted{1, 0, 16, 16};
    const RECT empty{0, 0, 0, 16};
    const RECT outside{0, 0, 33, 32};
    // One refused call: the arguments that vary between the cases, with a name that is printed
    // when the case fails.
    struct Case {
        const char* name;
        IDirect3DSurface9* dest;
        const RECT* destRect;
        const void* source;
        D3DFORMAT format;
        UINT pitch;
        const PALETTEENTRY* palette;
        const RECT* sourceRect;
    };
    const Case cases[] = {
        {"compressed data is never resized", big, nullptr, memory.data(), D3DFMT_DXT1, 32, nullptr, &r16},
        {"no such conversion", four, nullptr, memory.data(), D3DFMT_R5G6B5, 64, nullptr, &r32},
        {"source not at the origin", big, nullptr, memory.data(), D3DFMT_A8R8G8B8, 128, nullptr, &shifted},
        {"cube faces are not loaded", face, nullptr, memory.data(), D3DFMT_A8R8G8B8, 64, nullptr, &r16},
        {"zero source size", big, nullptr, memory.data(), D3DFMT_A8R8G8B8, 128, nullptr, &empty},
        {"no source rectangle", big, nullptr, memory.data(), D3DFMT_A8R8G8B8, 128, nullptr, nullptr},
        {"no source", big, nullptr, nullptr, D3DFMT_A8R8G8B8, 128, nullptr, &r32},
        {"no destination", nullptr, nullptr, memory.data(), D3DFMT_A8R8G8B8, 128, nullptr, &r32},
        {"unknown format", big, nullptr, memory.data(), D3DFMT_A16B16G16R16, 256, nullptr, &r32},
        {"destination rectangle outside", big, &outside, memory.data(), D3DFMT_A8R8G8B8, 132, nullptr, &r32},
        {"pitch shorter than a row", big, nullptr, memory.data(), D3DFMT_A8R8G8B8, 64, nullptr, &r32},
        {"palette for a direct format", big, nullptr, memory.data(), D3DFMT_R5G6B5, 64, palette, &r32},
        {"paletted without a palette", big, nullptr, memory.data(), D3DFMT_P8, 32, nullptr, &r32},
    };
    // The pitch is large enough for the source row except where the case is about the pitch
    // itself: 32 pixels of four bytes need 128, and that case passes 64. A new case should
    // likewise break one rule at a time, or its name no longer tells why it fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(c.dest, nullptr, c.destRect, c.source, c.format, c.pitch,
                                            c.palette, c.sourceRect, D3DX_FILTER_POINT, 0),
                  D3DERR_INVALIDCALL);
    }
    // Both creations share this pointer, so the single check after them shows that neither stored
    // a surface.
    IDirect3DSurface9* none = nullptr;
    EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(0, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &none, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        mDevice->CreateRenderTarget(4, 0, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &none, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    // Sixteen zero bytes match no image file signature, so there is no format to load them as.
    EXPECT_EQ(
        D3DXLoadSurfaceFromFileInMemory(big, nullptr, nullptr, memory.data(), 16, nullptr, 0, 0, nullptr),
        D3DERR_INVALIDCALL);
    face->Release();
    cube->Release();
    four->Release();
    big->Release();
}

// Checks the exact bits after palette, 16-bit and 32-bit sources are converted, and how a colour
// key acts on them.
TEST_F(D3DXSurface, ConversionsAndTheColourKey) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DSurface9* wide = Plain(2, 1, D3DFMT_X8R8G8B8);
    PALETTEENTRY palette[256] = {};
    // Entry 9 is 0x0A, 0x14, 0x1E with its flags byte as alpha 0xFF, giving 0xFF0A141E. Entry 0 is
    // all zero, so its pixel comes out as 0, alpha included, although the destination is X8R8G8B8.
    palette[9] = {10, 20, 30, 255};
    const uint8_t indices[2] = {9, 0};
    const RECT r2{0, 0, 2, 1};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, indices, D3DFMT_P8, 2, palette, &r2,
                                        D3DX_DEFAULT, 0),
              D3D_OK);
    // This pointer serves for the later loads into the same surface too; they are read without
    // locking again.
    uint32_t* out = Pixels(wide);
    EXPECT_EQ(out[0], 0xFF0A141Eu);
    EXPECT_EQ(out[1], 0u);
    const uint16_t r565[2] = {0xFFFF, 0xF800};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, r565, D3DFMT_R5G6B5, 4, nullptr, &r2,
                                        D3DX_DEFAULT, 0),
              D3D_OK);
    // Narrow channels are shifted up and their low bits stay zero: 31 << 3 is 0xF8 and 63 << 2 is
    // 0xFC, so white does not reach 0xFF.
    EXPECT_EQ(out[0], 0xFFF8FCF8u);
    EXPECT_EQ(out[1], 0xFFF80000u);

    // Pixels equal to the colour key become 0x00000000.
    const uint32_t argb[2] = {0xFF00FF00, 0xFF123456};
    // The key equals the first pixel in all four bytes, alpha included. The other loads pass 0,
    // which switches keying off.
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(wide, nullptr, nullptr, argb, D3DFMT_A8R8G8B8, 8, nullptr, &r2,
                                        D3DX_DEFAULT, 0xFF00FF00),
              D3D_OK);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[1], 0xFF123456u);

    IDirect3DSurface9* narrow = Plain(2, 1, D3DFMT_A1R5G5B5);
    // Alpha keeps just its top bit, so 0x80 gives 1 and 0x7F gives 0. Colours lose their low three
    // bits: 0xFF, 0x80 and 0x40 become 31, 16 and 8.
    const uint32_t half[2] = {0x80FF8040, 0x7FFFFFFF};
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(narrow, nullptr, nullptr, half, D3DFMT_A8R8G8B8, 8, nullptr, &r2,
                                        D3DX_DEFAULT, 0),
              D3D_OK);
    const auto* packed = reinterpret_cast<uint16_t*>(Pixels(narrow));
    EXPECT_EQ(packed[0], 0x8000 | 31 << 10 | 16 << 5 | 8);
    EXPECT_EQ(packed[1], 0x7FFF);
    narrow->Release();
    wide->Release();
}

// Colour becomes luminance by Rec. 601's weights, rounded to the nearest step of 8 or 16 bits; alpha and
// X8R8G8B8's unused byte do not count.
TEST_F(D3DXSurface, ColourLoadsIntoLuminanceByItsWeightedSum) {
    ASSERT_TRUE(MakeDevice(16, 16));
    // The second colour tells rounding from truncation, which would give 254. The third is black
    // with some alpha and the fourth is white with little, so any use of the top byte would change
    // their results.
    const uint32_t colours[4] = {0xFF804020, 0x00FFFFFE, 0x80000000, 0x12FFFFFF};
    const RECT r4{0, 0, 4, 1};
    struct Case {
        const char* name;
        D3DFORMAT source;
        D3DFORMAT dest;
        // For L16 the weighted sum is scaled by 65535 / 255 = 257 before rounding: 79.488 * 257 =
        // 20428.4 gives 20428, and 254.886 * 257 = 65505.7 gives 65506.
        uint32_t expected[4];
    };
    // 0x80, 0x40, 0x20: 79.488; 0xFF, 0xFF, 0xFE: 254.886.
    const Case cases[] = {
        {"A8R8G8B8 to L8", D3DFMT_A8R8G8B8, D3DFMT_L8, {79, 255, 0, 255}},
        {"X8R8G8B8 to L8", D3DFMT_X8R8G8B8, D3DFMT_L8, {79, 255, 0, 255}},
        {"A8R8G8B8 to L16", D3DFMT_A8R8G8B8, D3DFMT_L16, {20428, 65506, 0, 65535}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT unit = c.dest == D3DFMT_L8 ? 1 : 2;
        MemorySurface dest(c.dest, 4, 1, unit);
        ASSERT_EQ(D3DXLoadSurfaceFromMemory(&dest, nullptr, nullptr, colours, c.source, 16, nullptr, &r4,
                                            D3DX_FILTER_POINT, 0),
                  D3D_OK);
        for (size_t i = 0; i < 4; ++i) {
            // Starts from zero because an L8 pixel fills just the low byte; one comparison then
            // serves both sizes.
            uint16_t value = 0;
            std::memcpy(&value, dest.Bytes() + i * unit, unit);
            EXPECT_EQ(value, c.expected[i]) << i;
        }
    }
    // The device's own L8 surfaces load the same way.
    IDirect3DSurface9* plain = Plain(4, 1, D3DFMT_L8);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(D3DXLoadSurfaceFromMemory(plain, nullptr, nullptr, colours, D3DFMT_A8R8G8B8, 16, nullptr, &r4,
                                        D3DX_FILTER_POINT, 0),
              D3D_OK);
    const auto* luminance = reinterpret_cast<const uint8_t*>(Pixels(plain));
    ASSERT_NE(luminance, nullptr);
    EXPECT_EQ(luminance[0], 79);
    EXPECT_EQ(luminance[1], 255);
    plain->UnlockRect();
    plain->Release();
}

// Copies an uncompressed surface into a DXT1 level and compares the blocks with a direct call of
// the compressor, once with the source's alpha in use and once with it ignored.
TEST_F(D3DXSurface, SurfaceToSurfaceCompresses) {
    ASSERT_TRUE(MakeDevice(16, 16));
    for (D3DFORMAT from : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
        SCOPED_TRACE(from);
        IDirect3DSurface9* source = Plain(256, 256, from);
        INT pitch = 0;
        uint32_t* pixels = Pixels(source, &pitch);
        // Red runs with x and green with y, blue is constant, and every seventh pixel has alpha 0,
        // so blocks mix transparent and opaque pixels.
        for (uint32_t i = 0; i < 256 * 256; ++i)
            pixels[i] =
                (i % 7 == 0 ? 0x00000000u : 0xFF000000u) | (i & 255) << 16 | ((i >> 8) & 255) << 8 | 99;
        source->UnlockRect();
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(mDevice->CreateTexture(256, 256, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        ASSERT_EQ(
            D3DXLoadSurfaceFromSurface(level, nullptr, nullptr, source, nullptr, nullptr, D3DX_DEFAULT, 0),
            D3D_OK);
        // 256x256 pixels make 64x64 blocks of 8 bytes, which is also why a block row is 512 bytes
        // long below.
        std::vector<uint8_t> expected(64 * 64 * 8);
        d3demu::Compress8888ToDXTn(D3DFMT_DXT1, pixels, 1024, expected.data(), 512, 256, 256,
                                   from == D3DFMT_A8R8G8B8);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(0, std::memcmp(locked.pBits, expected.data(), expected.size()));
        auto decoded = d3demu::DecompressDXT1_8888(locked.pBits, 256, 256);
        // Pixel 0 is one of those with alpha 0. It must decode as transparent from A8R8G8B8 but as
        // opaque from X8R8G8B8, where that byte carries no meaning.
        EXPECT_EQ(decoded[0] >> 24, from == D3DFMT_A8R8G8B8 ? 0u : 255u);
        level->UnlockRect();
        level->Release();
        texture->Release();
        source->Release();
    }
}

// Fills the top level, has the smaller ones generated and checks one pixel of level 1 against an
// average worked out here.
TEST_F(D3DXSurface, FilterTextureBuildsTheChain) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    auto* top = static_cast<uint32_t*>(locked.pBits);
    // The multiplication scatters the values so that neighbouring pixels differ widely, and the OR
    // keeps every channel above zero.
    for (uint32_t i = 0; i < 256; ++i)
        top[i] = (i * 2654435761u) | 0x01010101u;
    // Copied while the level is still locked, since the locked pointer should not be relied on
    // after UnlockRect.
    std::vector<uint32_t> level0(top, top + 256);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(D3DXFilterTexture(texture, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
    ASSERT_EQ(texture->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pixel (3, 2) of the 8x8 level covers columns 6 and 7 of rows 4 and 5 in the 16x16 level
    // above it.
    const uint32_t got = static_cast<uint32_t*>(locked.pBits)[2 * 8 + 3];
    uint32_t want = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Channels are summed one by one so that no carry spills into the next. The average is cut
        // off, not rounded: 1, 2, 3 and 5 add up to 11 and give 2.
        const uint32_t sum = (level0[4 * 16 + 6] >> shift & 255) + (level0[4 * 16 + 7] >> shift & 255) +
                             (level0[5 * 16 + 6] >> shift & 255) + (level0[5 * 16 + 7] >> shift & 255);
        want |= (sum >> 2) << shift;
    }
    EXPECT_EQ(got, want);
    // Level 4 is the 1x1 end of the chain 16, 8, 4, 2, 1.
    ASSERT_EQ(texture->LockRect(4, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    texture->Release();

    IDirect3DTexture9* blocks = nullptr;
    // A level count of 0 asks for the full chain, so the refusal below comes from the compressed
    // format and not from missing levels.
    ASSERT_EQ(mDevice->CreateTexture(16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &blocks, nullptr), D3D_OK);
    EXPECT_EQ(D3DXFilterTexture(blocks, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    blocks->Release();
}

// Builds the expected files byte by byte, then checks that unsupported pairs of surface and file
// format are refused and leave nothing behind.
TEST_F(D3DXSurface, SavesBMPAndDDSAsTheFormatsDefine) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DSurface9* small = Plain(3, 2, D3DFMT_X8R8G8B8);
    uint32_t* pixels = Pixels(small);
    // The colour bytes count from 0x01 to 0x12 without repeating, so swapped channels, pixels or
    // rows all show up.
    const uint32_t values[6] = {0x00010203, 0x00040506, 0x00070809, 0x000A0B0C, 0x000D0E0F, 0x00101112};
    std::memcpy(pixels, values, sizeof values);
    small->UnlockRect();
    const auto bmp = mFolder / "small.bmp";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(bmp.c_str(), D3DXIFF_BMP, small, nullptr, nullptr), D3D_OK);
    std::vector<uint8_t> expected{'B', 'M'};
    // The headers take 14 + 40 = 54 bytes, which is also the pixel offset written below. Two rows
    // of 9 bytes padded to 12 bring the file to 78.
    Put32(expected, 78);
    Put32(expected, 0);
    Put32(expected, 54);
    Put32(expected, 40);
    Put32(expected, 3);
    Put32(expected, 2);
    // One plane and 24 bits per pixel, as two 16-bit fields.
    expected.insert(expected.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i)
        Put32(expected, 0);
    // Bottom row first: blue, green, red, padded to 12 bytes.
    expected.insert(expected.end(), {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0});
    expected.insert(expected.end(), {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0});
    EXPECT_EQ(ReadAll(bmp), expected);

    IDirect3DSurface9* blocks = Plain(64, 64, D3DFMT_DXT1);
    auto* bytes = reinterpret_cast<uint8_t*>(Pixels(blocks));
    // 64x64 pixels of DXT1 are 16x16 blocks of 8 bytes, 2048 in all and 128 per block row.
    for (int i = 0; i < 2048; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    blocks->UnlockRect();
    const auto dds = mFolder / "blocks.dds";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(dds.c_str(), D3DXIFF_DDS, blocks, nullptr, nullptr), D3D_OK);
    std::vector<uint8_t> header{'D', 'D', 'S', ' '};
    Put32(header, 124);
    Put32(header, 0x1006);
    Put32(header, 64);
    Put32(header, 64);
    // Zero-fills the unused header fields up to byte 76, where the pixel format begins with its
    // own size of 32.
    header.resize(4 + 72, 0);
    Put32(header, 32);
    Put32(header, 4);
    header.insert(header.end(), {'D', 'X', 'T', '1'});
    // Four bytes of magic and the 124-byte header end at 128; the block data follows.
    header.resize(128, 0);
    std::vector<uint8_t> whole = header;
    whole.insert(whole.end(), bytes, bytes + 2048);
    const std::vector<uint8_t> written = ReadAll(dds);
    EXPECT_EQ(written.size(), 2176u);
    EXPECT_EQ(written, whole);

    // A rectangle narrower than the surface is copied block row by block row.
    const RECT narrow{8, 4, 16, 12};
    ASSERT_EQ(D3DXSaveSurfaceToFileA(dds.c_str(), D3DXIFF_DDS, blocks, nullptr, &narrow), D3D_OK);
    const std::vector<uint8_t> part = ReadAll(dds);
    // Columns 8 to 16 and rows 4 to 12 are block columns 2 and 3 of block rows 1 and 2. That makes
    // four blocks, taken as 16 bytes from offset 144 and 16 from offset 272.
    ASSERT_EQ(part.size(), 128u + 4 * 8);
    EXPECT_EQ(0, std::memcmp(&part[128], bytes + 1 * 128 + 2 * 8, 16));
    EXPECT_EQ(0, std::memcmp(&part[144], bytes + 2 * 128 + 2 * 8, 16));

    // Compressed surfaces are refused as BMP and PNG, the X8R8G8B8 one as TGA and DDS, and a path
    // in a folder that does not exist is refused as well.
    EXPECT_EQ(D3DXSaveSurfaceToFileA((mFolder / "x.bmp").c_str(), D3DXIFF_BMP, blocks, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA((mFolder / "x.png").c_str(), D3DXIFF_PNG, blocks, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA((mFolder / "x.tga").c_str(), D3DXIFF_TGA, small, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveSurfaceToFileA((mFolder / "x.dds").c_str(), D3DXIFF_DDS, small, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(
        D3DXSaveSurfaceToFileA((mFolder / "missing" / "x.bmp").c_str(), D3DXIFF_BMP, small, nullptr, nullptr),
        D3DERR_INVALIDCALL);
    // Only the saved files are left: no temporary file, none of the refused ones.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mFolder))
        ++files;
    // They are small.bmp and blocks.dds; the second DDS save replaced the first under the same
    // name.
    EXPECT_EQ(files, 2u);
    blocks->Release();
    small->Release();
}

// Saves one image in both formats and decodes it again: PNG has to match exactly, JPEG only
// closely.
TEST_F(D3DXSurface, SavesPNGAndJPEGThroughTheImageLibrary) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DSurface9* surface = Plain(24, 16, D3DFMT_X8R8G8B8);
    uint32_t* pixels = Pixels(surface);
    // Paints four flat 12x8 quadrants. The lower half sets the top bit of green, turning 0x20 into
    // 0xA0 and 0x40 into 0xC0.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 24; ++x)
            pixels[y * 24 + x] = (x < 12 ? 0xC02010u : 0x1040E0u) | (y < 8 ? 0 : 0x008000u);
    surface->UnlockRect();
    const auto png = mFolder / "s.png";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(png.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr), D3D_OK);
    uint32_t w = 0;
    uint32_t h = 0;
    const auto rgb = PngRGB(png, w, h);
    ASSERT_EQ(w, 24u);
    ASSERT_EQ(h, 16u);
    // The decoded rows have no padding, so pixel i starts at byte i * 3. The top byte of the
    // source is left out because an RGB file has no place for it.
    for (uint32_t i = 0; i < 24 * 16; ++i) {
        const uint32_t p = pixels[i];
        ASSERT_EQ(rgb[i * 3], p >> 16 & 255) << i;
        ASSERT_EQ(rgb[i * 3 + 1], p >> 8 & 255) << i;
        ASSERT_EQ(rgb[i * 3 + 2], p & 255) << i;
    }
    const auto jpg = mFolder / "s.jpg";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(jpg.c_str(), D3DXIFF_JPG, surface, nullptr, nullptr), D3D_OK);
    const auto decoded = JpegRGB(jpg, w, h);
    ASSERT_EQ(w, 24u);
    ASSERT_EQ(h, 16u);
    // Away from the colour edges JPEG keeps the colours closely.
    for (const auto& [x, y] :
         {std::pair{3u, 3u}, std::pair{20u, 3u}, std::pair{3u, 12u}, std::pair{20u, 12u}}) {
        // The four points lie one in each quadrant, at least three pixels from its borders, where
        // the lossy coding bleeds least. A difference of 12 steps per channel is allowed.
        const uint32_t p = pixels[y * 24 + x];
        const uint8_t* q = &decoded[(y * 24 + x) * 3];
        EXPECT_NEAR(q[0], p >> 16 & 255, 12);
        EXPECT_NEAR(q[1], p >> 8 & 255, 12);
        EXPECT_NEAR(q[2], p & 255, 12);
    }
    surface->Release();
}

// Copies part of a surface to an offset in a texture level, then checks two refusals.
TEST_F(D3DXSurface, UpdateSurfaceCopiesTheSameFormat) {
    ASSERT_TRUE(MakeDevice(16, 16));
    IDirect3DSurface9* source = Plain(4, 4, D3DFMT_A8R8G8B8);
    uint32_t* pixels = Pixels(source);
    // The low byte holds the pixel's index, so a copied pixel names its source: index 5 is (1, 1)
    // and index 10 is (2, 2).
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000u | i;
    source->UnlockRect();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(mDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
    std::memset(locked.pBits, 0, 8 * 8 * 4);
    // The end coordinates are exclusive, so this is the 2x2 square from (1, 1) to (2, 2). Placed
    // at (5, 6), its last pixel lands on (6, 7).
    const RECT part{1, 1, 3, 3};
    const POINT at{5, 6};
    {
        // The counter has a block of its own so that it covers this one call and not the locks
        // around it.
        d3demu::GLCallCounter calls;
        ASSERT_EQ(mDevice->UpdateSurface(source, &part, level, &at), D3D_OK);
        EXPECT_EQ(calls.Count("glTexImage2D"), 1u) << "the destination level is uploaded";
    }
    ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* out = static_cast<uint32_t*>(locked.pBits);
    EXPECT_EQ(out[6 * 8 + 5], 0xFF000005u);
    EXPECT_EQ(out[7 * 8 + 6], 0xFF00000Au);
    // The pixel just left of the target keeps the zero written before the copy, so nothing spilled
    // over the edge.
    EXPECT_EQ(out[6 * 8 + 4], 0u);
    // A 2x2 square placed at (7, 7) would end at 9 in a level 8 pixels wide; it is refused rather
    // than clipped.
    const POINT outside{7, 7};
    EXPECT_EQ(mDevice->UpdateSurface(source, &part, level, &outside), D3DERR_INVALIDCALL);
    IDirect3DSurface9* other = Plain(4, 4, D3DFMT_R5G6B5);
    // Both surfaces are 4x4, so the differing format is what gets this refused; UpdateSurface does
    // not convert.
    EXPECT_EQ(mDevice->UpdateSurface(source, nullptr, other, nullptr), D3DERR_INVALIDCALL);
    other->Release();
    level->Release();
    texture->Release();
    source->Release();
}
