/*
 * Checks how a pixel rectangle becomes an address, a row length and a row count, through the
 * engine's own lock and through the Direct3D object obtained with QueryInterface. Expected
 * pointers are computed by hand from the test's own buffers. Locks are counted, so each successful
 * one is matched by an unlock or by the lock object going out of scope before the count is checked
 * or the surface is shut down.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/device/VXGraphic4NullDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

// Surfaces and textures over memory the test owns: clipped locks, block offsets, the Direct3D objects
// over the same memory, and the levels of a memory-block texture.
namespace {

using namespace nVXGraphic4;
using nKJGraphic4::cMemBlockAsSurface;
using nKJGraphic4::cMemBlockAsTexture;

cIPixelFormat* Format(D3DFORMAT id) {
    // The manager gives the same object for the same id, which lets the tests compare formats by
    // pointer.
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// Owns the bytes that a surface or texture points into. It is declared before them, so it is
// destroyed after them, and it is not resized, which would move the bytes.
struct Block {
    explicit Block(size_t bytes) : memory(bytes) {}
    std::vector<uint8_t> memory;
    uint8_t* data() { return memory.data(); }
};

TEST(MemBlockSurface, ClippedLocksPointIntoTheCallersMemory) {
    Block block(64 * 64 * 4);
    cKJAutoRefCount<cMemBlockAsSurface> surface(
        new cMemBlockAsSurface(block.data(), Format(D3DFMT_A8R8G8B8), 64, 64, 256));
    EXPECT_EQ(surface->Width(), 64);
    EXPECT_EQ(surface->AllocationType(), 3u);
    EXPECT_EQ(surface->SurfaceType(), 1u);
    EXPECT_TRUE(surface->SurvivesDeviceSetup());
    EXPECT_FALSE(surface->CopyPixelsFrom(surface));
    {
        cSurfaceLock lock;
        // The arguments are left, top, width and height. Columns -10 to 20 are cut to 0 to 20,
        // giving 20 * 4 = 80 bytes per row, and rows 5 to 105 are cut to 5 to 64, giving 59 rows.
        ASSERT_TRUE(surface->Lock(lock, -10, 5, 30, 100, false));
        EXPECT_EQ(lock.rect.left, 0);
        EXPECT_EQ(lock.rect.top, 5);
        EXPECT_EQ(lock.rect.right, 20);
        EXPECT_EQ(lock.rect.bottom, 64);
        EXPECT_EQ(lock.pixels, block.data() + 5 * 256);
        EXPECT_EQ(lock.pitch, 256);
        EXPECT_EQ(lock.bytesPerRow, 80u);
        EXPECT_EQ(lock.memoryRows, 59u);
        EXPECT_EQ(surface->Locks(), 1);
    }
    EXPECT_EQ(surface->Locks(), 0) << "a lock dropped while held unlocks";

    cSurfaceLock outside;
    // Column 64 is one past the last, so nothing is left after clipping. The lock fails, leaves
    // the lock object empty and does not raise the count.
    EXPECT_FALSE(surface->Lock(outside, 64, 0, 4, 4, false));
    EXPECT_EQ(outside.surface, nullptr);
    EXPECT_EQ(outside.pixels, nullptr);
    EXPECT_EQ(surface->Locks(), 0);

    // The Direct3D surface over the same memory.
    IDirect3DSurface9* direct3D = nullptr;
    ASSERT_TRUE(surface->QueryInterface(0x4A5A7223, reinterpret_cast<void**>(&direct3D)));
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(direct3D->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Pool, D3DPOOL_SCRATCH);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(direct3D->UnlockRect(), D3DERR_INVALIDCALL) << "no lock to match";
    D3DLOCKED_RECT locked{};
    // A RECT holds edges, not a size: this is the single pixel at column 3, row 2, which starts 2
    // * 256 + 3 * 4 bytes in.
    const RECT at{3, 2, 4, 3};
    ASSERT_EQ(direct3D->LockRect(&locked, &at, 0), D3D_OK);
    ASSERT_EQ(direct3D->LockRect(&locked, &at, 0), D3D_OK);
    EXPECT_EQ(locked.pBits, block.data() + 2 * 256 + 12);
    EXPECT_EQ(direct3D->UnlockRect(), D3D_OK);
    EXPECT_EQ(direct3D->UnlockRect(), D3D_OK) << "two locks need two unlocks";
    EXPECT_EQ(direct3D->UnlockRect(), D3DERR_INVALIDCALL);
    const RECT past{64, 0, 65, 1};
    EXPECT_EQ(direct3D->LockRect(&locked, &past, 0), D3DERR_INVALIDCALL);

    // Its device is the null device, and it has no container.
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, cNullDevice::Instance());
    // Starts as a non-null pointer, so the check below proves that the failing call clears it.
    void* container = &device;
    EXPECT_EQ(direct3D->GetContainer(IID_IDirect3DBaseTexture9, &container), D3DERR_INVALIDCALL);
    EXPECT_EQ(container, nullptr);

    // Unlocking a lock it did not fill does nothing.
    cSurfaceLock held;
    ASSERT_TRUE(surface->Lock(held, false));
    cSurfaceLock other;
    surface->Unlock(other);
    EXPECT_EQ(surface->Locks(), 1);
    surface->Unlock(held);
    EXPECT_EQ(surface->Locks(), 0);

    surface->Shutdown();
    // After Shutdown the surface no longer gives out its Direct3D object.
    EXPECT_FALSE(surface->IsInitialized());
    EXPECT_FALSE(surface->QueryInterface(0x4A5A7223, reinterpret_cast<void**>(&direct3D)));
}

TEST(MemBlockSurface, BlockFormatsOffsetByBlocks) {
    // DXT1 64 x 64: 16 rows of 16 blocks of 8 bytes.
    Block block(16 * 128);
    cKJAutoRefCount<cMemBlockAsSurface> surface(
        new cMemBlockAsSurface(block.data(), Format(D3DFMT_DXT1), 64, 64, 128));
    cSurfaceLock lock;
    // DXT1 blocks cover 4 x 4 pixels, so column 8 is block 2 and row 4 is block row 1. The width
    // of 16 is 4 blocks of 8 bytes, or 32 bytes, and the height of 8 is 2 block rows.
    ASSERT_TRUE(surface->Lock(lock, 8, 4, 16, 8, true));
    EXPECT_EQ(lock.pixels, block.data() + 2 * 8 + 128) << "2 blocks and one pitch in";
    EXPECT_EQ(lock.bytesPerRow, 32u);
    EXPECT_EQ(lock.memoryRows, 2u);
    surface->Unlock(lock);
    // Without a rectangle the whole surface is locked: memoryRows counts 64 / 4 = 16 rows of
    // blocks, not 64 rows of pixels.
    ASSERT_TRUE(surface->Lock(lock, false));
    EXPECT_EQ(lock.memoryRows, 16u);
    EXPECT_EQ(lock.bytesPerRow, 128u);
    surface->Unlock(lock);
}

TEST(MemBlockTexture, LevelsReportTheirOwnSizesAndStopAtTheCount) {
    Block level0(32 * 32 * 4), level1(16 * 16 * 4), level2(8 * 8 * 4);
    cKJAutoRefCount<cMemBlockAsTexture> texture(new cMemBlockAsTexture());
    EXPECT_FALSE(texture->IsInitialized());
    EXPECT_EQ(texture->NumLevels(), 0u);
    // Initialize supplies level 0 and the format. It comes before AddMipSurfaceData, which appends
    // the next level and takes no format because the levels share the texture's.
    texture->Initialize(level0.data(), Format(D3DFMT_A8R8G8B8), 32, 32, 128);
    texture->AddMipSurfaceData(level1.data(), 16, 16, 64);
    texture->AddMipSurfaceData(level2.data(), 8, 8, 32);
    EXPECT_TRUE(texture->IsInitialized());
    ASSERT_EQ(texture->NumLevels(), 3u);
    EXPECT_EQ(texture->Width(0), 32);
    EXPECT_EQ(texture->Width(2), 8) << "each level its own size";
    EXPECT_EQ(texture->Height(1), 16);
    // Asking for a level past the count gives a width of 0 or a null surface.
    EXPECT_EQ(texture->Width(3), 0);
    EXPECT_EQ(texture->Format(), Format(D3DFMT_A8R8G8B8));
    // This texture gets its memory through Initialize; the general Init call is refused.
    EXPECT_FALSE(texture->Init(nullptr, 4, 4, Format(D3DFMT_A8R8G8B8), 1, 1.0f, 2));
    EXPECT_EQ(texture->MipSurface(3), nullptr);
    EXPECT_EQ(texture->MipSurface(-1), nullptr);
    ASSERT_NE(texture->LockableMipSurface(2), nullptr);
    // A level of a texture reports a different surface type from the stand-alone surface, which
    // reports 1.
    EXPECT_EQ(texture->MipSurface(2)->SurfaceType(), 9u);
    EXPECT_EQ(texture->MipSurface(2)->Format(), Format(D3DFMT_A8R8G8B8));
    cSurfaceLock lock;
    ASSERT_TRUE(texture->LockableMipSurface(1)->Lock(lock, false));
    // Each level points at its own buffer; the three need not be adjacent in memory.
    EXPECT_EQ(lock.pixels, level1.data());
    texture->LockableMipSurface(1)->Unlock(lock);

    // The Direct3D texture, without a reference, reaches the same levels and refuses the others.
    IDirect3DTexture9* direct3D = nullptr;
    ASSERT_TRUE(texture->QueryInterface(0x8B54DA90, reinterpret_cast<void**>(&direct3D)));
    const ULONG count = direct3D->AddRef();
    EXPECT_EQ(direct3D->Release(), count - 1) << "the query added no reference";
    EXPECT_EQ(direct3D->GetLevelCount(), 3u);
    EXPECT_EQ(direct3D->GetType(), D3DRTYPE_TEXTURE);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(direct3D->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(direct3D->GetLevelDesc(3, &desc), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(direct3D->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(direct3D->UnlockRect(5), D3DERR_INVALIDCALL);
    ASSERT_EQ(direct3D->LockRect(2, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.pBits, level2.data());
    EXPECT_EQ(direct3D->UnlockRect(2), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(direct3D->GetSurfaceLevel(3, &surface), D3DERR_INVALIDCALL);
    ASSERT_EQ(direct3D->GetSurfaceLevel(1, &surface), D3D_OK);
    ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    // GetSurfaceLevel, as is usual in Direct3D, returns a counted reference, so it is given back
    // here.
    surface->Release();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(direct3D->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, cNullDevice::Instance());

    texture->Shutdown();
    // Shutdown drops the levels, while the bytes remain with the blocks declared at the top.
    EXPECT_EQ(texture->NumLevels(), 0u);
    EXPECT_EQ(texture->MipSurface(0), nullptr);
}

} // namespace
