/*
 * Tests textures from the inside and from the outside: texels go in through the locks of level
 * surfaces, and come back either through Direct3D itself or through a draw whose image is compared
 * with a formula or a second decoder. Memory estimates are compared with sums over the level
 * chain, and the texture manager's figures with the changes the textures report to it. Level
 * surfaces belong to their texture yet can be held separately, so several tests keep one across a
 * shutdown or a new Init to see that it is emptied and reused. The fixture's helpers only create
 * and initialise; filling is left to the tests.
 */
#include <gtest/gtest.h>

#include <squish.h>

#include <cstdlib>

#include "graphics/resources/tests/SurfaceTestSupport.h"
#include "testing/VXGraphicsStandIns.h"

// 2D and cube textures on the llvmpipe device: filled through their level surfaces, drawn and read back;
// their estimates, relative resolution, level surfaces and life around device set-ups.
namespace surfacetest {
namespace {

class Textures : public DeviceFixture {
protected:
    // A level count of 0 asks for the full chain. The check uses EXPECT because the ASSERT macros
    // can't be used in a function that returns a value, so a texture that failed to initialise is
    // still returned.
    cKJAutoRefCount<cTextureDX> Texture(int32_t width, int32_t height, D3DFORMAT format, int32_t levels,
                                        uint32_t kind = cITexture::kManaged) {
        auto texture = Make<cTextureDX>();
        EXPECT_TRUE(texture->Init(&Device(), width, height, Format(format), levels, 1.0f, kind));
        return texture;
    }
    cKJAutoRefCount<cCubeTextureDX> Cube(int32_t edge, D3DFORMAT format, int32_t levels,
                                         uint32_t kind = cITexture::kManaged) {
        auto cube = Make<cCubeTextureDX>();
        EXPECT_TRUE(cube->Init(&Device(), edge, Format(format), levels, 1.0f, kind));
        return cube;
    }
    // Fills the visible bytes of the memory rows, not the padding up to the pitch. The fixed seed
    // gives the same bytes on every run with the same C library, which keeps a failure repeatable.
    static void Bytes(cILockableSurface* surface, uint32_t seed) {
        cSurfaceLock lock;
        ASSERT_TRUE(surface->Lock(lock, false));
        std::srand(seed);
        for (uint32_t row = 0; row < lock.memoryRows; ++row) {
            for (uint32_t i = 0; i < lock.bytesPerRow; ++i) {
                lock.pixels[row * lock.pitch + i] = static_cast<uint8_t>(std::rand());
            }
        }
        surface->Unlock(lock);
    }
};

// The enumeration of a device that takes A8 as it is told to.
class A8Enumeration : public vx::testing::StandInDeviceEnum {
public:
    explicit A8Enumeration(D3DFORMAT answer) : mAnswer(answer) {}
    // Ignores the format asked about and returns the preset answer, where D3DFMT_UNKNOWN stands
    // for a refusal.
    D3DFORMAT ValidateA8FormatForTextures(tPxf) const override { return mAnswer; }

private:
    D3DFORMAT mAnswer;
};

TEST_F(Textures, NewTexturesAndTheirInterfaces) {
    EXPECT_EQ(VXCOM_nVXGraphic4_cTextureDXCLSID(), 0xBB892198u);
    EXPECT_EQ(VXCOM_nVXGraphic4_cCubeTextureDXCLSID(), 0xE944343Du);
    auto texture = Make<cTextureDX>();
    EXPECT_EQ(texture->NumLevels(), 0u);
    EXPECT_EQ(texture->SystemMemorySizeEstimate(), sizeof(cTextureDX));
    EXPECT_EQ(texture->RelativeResolution(), 1.0f);
    // Before Init there are no levels, so even level 0 gives null.
    EXPECT_EQ(texture->MipSurface(0), nullptr);
    auto cube = Make<cCubeTextureDX>();
    EXPECT_EQ(cube->NumLevels(), 0u);
    EXPECT_EQ(cube->SystemMemorySizeEstimate(), sizeof(cCubeTextureDX));

    texture = Texture(64, 64, D3DFMT_A8R8G8B8, 0);
    // The chain halves from 64 down to 1: 64, 32, 16, 8, 4, 2, 1 are 7 levels.
    EXPECT_EQ(texture->NumLevels(), 7u) << "levels 0 asks for the whole chain";
    for (uint32_t iid : {1u, 0x0973E60Fu, 0x5B891E1Eu, 0x694312A3u, 0xDA02E09Fu, 0x1B891E38u}) {
        void* out = nullptr;
        ASSERT_TRUE(texture->QueryInterface(iid, &out)) << std::hex << iid;
        static_cast<cIVXUnknown*>(out)->Release();
    }
    for (uint32_t iid : {0x0998DBD2u, 0x8B54DA90u, 0xCB60E61Du}) {
        void* out = nullptr;
        ASSERT_TRUE(texture->QueryInterface(iid, &out));
        // These ids answer with the Direct3D texture itself, not with an interface of the wrapper,
        // hence the comparison of plain pointers.
        EXPECT_EQ(out, static_cast<void*>(texture->Direct3DBaseTexture()));
    }
    void* out = nullptr;
    EXPECT_FALSE(texture->QueryInterface(0xE9443438, &out));
    EXPECT_EQ(texture->MipSurface(6)->Width(), 1);
    EXPECT_EQ(texture->MipSurface(7), nullptr);
    // A level outside 0 to 6 gives null on either side.
    EXPECT_EQ(texture->MipSurface(-1), nullptr);
    EXPECT_EQ(texture->MipSurface(2)->SurfaceType(), 9u);
    // For a managed texture both accessors return the same object, so locking through one is
    // visible through the other.
    EXPECT_EQ(texture->LockableMipSurface(2), texture->MipSurface(2));

    cube = Cube(16, D3DFMT_A8R8G8B8, 3);
    ASSERT_TRUE(cube->QueryInterface(0xAB54DAB1, &out));
    EXPECT_EQ(out, static_cast<void*>(cube->Direct3DBaseTexture()));
    // A cube refuses the id under which a 2D texture hands out its Direct3D pointer, so a caller
    // can't take one kind for the other.
    EXPECT_FALSE(cube->QueryInterface(0x8B54DA90, &out));
    // Face 3 (negative y), level 2, is the slot at 3 x 16 + 2: it locks the memory of that face level.
    auto* negativeY = cube->LockableMipSurface(3, 2);
    ASSERT_NE(negativeY, nullptr);
    // Level 2 of a 16-texel edge is 16 / 4 = 4 texels wide.
    EXPECT_EQ(negativeY->Width(), 4);
    {
        // The lock ends with this block. It has to, because Direct3D refuses a second lock on a
        // face level that is still locked.
        cSurfaceLock lock;
        ASSERT_TRUE(negativeY->Lock(lock, false));
        lock.pixels[0] = 0xA5;
    }
    auto* direct3D = static_cast<IDirect3DCubeTexture9*>(cube->Direct3DBaseTexture());
    D3DLOCKED_RECT locked{};
    // Reads the byte through Direct3D directly, so a wrapper that mixed up faces or levels would
    // be caught.
    ASSERT_EQ(direct3D->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 2, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(static_cast<uint8_t*>(locked.pBits)[0], 0xA5);
    direct3D->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 2);
    // Faces run from 0 to 5 and the levels of this cube from 0 to 2, so both calls are one past
    // the end.
    EXPECT_EQ(cube->MipSurface(6, 0), nullptr);
    EXPECT_EQ(cube->MipSurface(0, 3), nullptr);
}

TEST_F(Textures, AManagedTextureFilledThroughItsLockDrawsBackExactly) {
    auto texture = Texture(64, 64, D3DFMT_A8R8G8B8, 1);
    cSurfaceLock lock;
    ASSERT_TRUE(texture->LockableMipSurface(0)->Lock(lock, false));
    for (int32_t y = 0; y < 64; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
        for (int32_t x = 0; x < 64; ++x) {
            // Each channel follows its own formula, so swapped axes or channels would show. Texel
            // (10, 3) gets red 40, green 12 and blue (10 ^ 3) x 4 = 36, which is 0xFF280C24. The
            // largest value is 63 x 4 = 252, so no channel spills into its neighbour.
            row[x] = 0xFF000000u | static_cast<uint32_t>((x * 4) << 16 | (y * 4) << 8 | ((x ^ y) * 4 & 0xFF));
        }
    }
    // The unlock must come before the draw, since the written texels are only handed to Direct3D
    // by it.
    texture->LockableMipSurface(0)->Unlock(lock);
    const vx::testing::TestImage image = Draw(texture->Direct3DBaseTexture());
    ASSERT_EQ(image.width, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* p = image.At(x, y);
            // The image is as wide as the texture, so one pixel shows one texel and the comparison
            // can be exact.
            ASSERT_EQ(p[0], x * 4) << x << "," << y;
            ASSERT_EQ(p[1], y * 4) << x << "," << y;
            ASSERT_EQ(p[2], (x ^ y) * 4 & 0xFF) << x << "," << y;
        }
    }
}

TEST_F(Textures, EachCubeFaceIsSampledOnItsAxis) {
    auto cube = Cube(8, D3DFMT_A8R8G8B8, 1);
    // Six different colours, so a face that lands on the wrong axis can't pass by chance.
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    for (uint32_t face = 0; face < 6; ++face) {
        cSurfaceLock lock;
        ASSERT_TRUE(cube->LockableMipSurface(face, 0)->Lock(lock, false));
        for (uint32_t y = 0; y < lock.memoryRows; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
            std::fill(row, row + 8, colours[face]);
        }
        cube->LockableMipSurface(face, 0)->Unlock(lock);
    }
    // Listed in Direct3D's face order: +x, -x, +y, -y, +z, -z. The index of an axis is thus the
    // index of the face it must hit.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const vx::testing::TestImage image = Draw(cube->Direct3DBaseTexture(), axes[face]);
        // The face has a single colour, so one pixel is enough and filtering inside the face can't
        // change it.
        const uint8_t* p = image.At(32, 32);
        EXPECT_EQ(p[0], (colours[face] >> 16) & 0xFF);
        EXPECT_EQ(p[1], (colours[face] >> 8) & 0xFF);
        EXPECT_EQ(p[2], colours[face] & 0xFF);
    }
}

TEST_F(Textures, DxtBlocksDrawAsTheReferenceDecoderDecodesThem) {
    struct Case {
        D3DFORMAT format;
        int flags;
        uint32_t blockSize;
    };
    for (const Case& c : {Case{D3DFMT_DXT1, squish::kDxt1, 8}, Case{D3DFMT_DXT5, squish::kDxt5, 16}}) {
        SCOPED_TRACE(c.flags);
        auto texture = Texture(64, 64, c.format, 1);
        // The seed depends on the block size, 15 for DXT1 and 23 for DXT5, so the two formats get
        // different data.
        Bytes(texture->LockableMipSurface(0), 7u + c.blockSize);
        std::vector<uint8_t> blocks;
        {
            cSurfaceLock lock;
            ASSERT_TRUE(texture->LockableMipSurface(0)->Lock(lock, true));
            // 64 texels are 16 blocks across: 128 bytes for DXT1 and 256 for DXT5.
            ASSERT_EQ(lock.bytesPerRow, 16 * c.blockSize);
            for (uint32_t row = 0; row < lock.memoryRows; ++row) {
                // Packs the block rows without the pitch padding, so that a block can be found
                // below as (by x 16 + bx) x blockSize.
                blocks.insert(blocks.end(), lock.pixels + row * lock.pitch,
                              lock.pixels + row * lock.pitch + lock.bytesPerRow);
            }
        }
        const vx::testing::TestImage image = Draw(texture->Direct3DBaseTexture());
        for (int by = 0; by < 16; ++by) {
            for (int bx = 0; bx < 16; ++bx) {
                uint8_t rgba[64];
                // Decodes one block into 16 texels of 4 bytes. Block (3, 2) of the DXT1 texture
                // starts at byte (2 x 16 + 3) x 8 = 280.
                squish::Decompress(rgba, &blocks[(by * 16 + bx) * c.blockSize], c.flags);
                for (int i = 0; i < 16; ++i) {
                    // Texel i lies in column i % 4 and row i / 4 of its block. Texel 6 of block
                    // (3, 2) is therefore pixel (14, 9).
                    const uint8_t* p = image.At(bx * 4 + i % 4, by * 4 + i / 4);
                    for (int k = 0; k < 3; ++k) {
                        // Decoders may round the blended colours differently, so a difference of 1
                        // is allowed. Alpha is not compared.
                        ASSERT_LE(std::abs(p[k] - rgba[i * 4 + k]), 1) << bx << "," << by << " texel " << i;
                    }
                }
            }
        }
    }
}

TEST_F(Textures, EstimatesFollowTheLevelsRendered) {
    auto texture = Texture(256, 256, D3DFMT_A8R8G8B8, 9);
    ASSERT_EQ(texture->NumLevels(), 9u);
    // 256 x 256 x 4 = 262144 bytes for the top level, then a quarter for each next one down to 4
    // bytes, 349524 in total. A managed texture has a copy on both sides, so the sum appears in
    // both estimates.
    EXPECT_EQ(texture->SystemMemorySizeEstimate(), sizeof(cTextureDX) + 349524u);
    EXPECT_EQ(texture->LocalVideoMemorySizeEstimate(), 349524u);
    EXPECT_EQ(texture->LocalVideoMemoryDataSizeEstimateForMipLevel(1), 65536u);
    texture->Direct3DBaseTexture()->SetLOD(1);
    EXPECT_EQ(texture->MaxRenderedMipLevel(), 1u);
    // Without the top level, 349524 - 262144 = 87380 bytes remain on the device. The system-memory
    // copy keeps all levels, so its estimate below doesn't move.
    EXPECT_EQ(texture->LocalVideoMemorySizeEstimate(), 87380u);
    EXPECT_EQ(texture->SystemMemorySizeEstimate(), sizeof(cTextureDX) + 349524u);

    auto system = Texture(256, 256, D3DFMT_A8R8G8B8, 9, cITexture::kSystemMemory);
    EXPECT_EQ(system->LocalVideoMemorySizeEstimate(), 0u);
    EXPECT_EQ(system->AllocationType(), 2u);
    auto direct = Texture(256, 256, D3DFMT_A8R8G8B8, 9, cITexture::kDefault);
    // In the default pool there is no system-memory copy, which leaves just the size of the
    // object.
    EXPECT_EQ(direct->SystemMemorySizeEstimate(), sizeof(cTextureDX));
    EXPECT_EQ(direct->LocalVideoMemorySizeEstimate(), 349524u);
    EXPECT_EQ(direct->MipSurface(0)->SurfaceType(), 8u);

    auto cube = Cube(64, D3DFMT_A8R8G8B8, 1);
    // Six faces of 64 x 64 x 4 = 16384 bytes make 98304.
    EXPECT_EQ(cube->SystemMemorySizeEstimate(), sizeof(cCubeTextureDX) + 98304u);
    EXPECT_EQ(cube->LocalVideoMemorySizeEstimate(), 98304u);
    EXPECT_EQ(cube->LocalVideoMemoryDataSizeEstimateForMipLevel(0), 98304u);

    auto dxt = Texture(64, 64, D3DFMT_DXT1, 1);
    EXPECT_EQ(dxt->LocalVideoMemorySizeEstimate(), 2048u) << "4 bits a texel";
}

TEST_F(Textures, RelativeResolutionReportsItsChangeToTheManager) {
    auto texture = Texture(64, 64, D3DFMT_A8R8G8B8, 1);
    auto cube = Cube(16, D3DFMT_A8R8G8B8, 1);
    auto system = Texture(64, 64, D3DFMT_A8R8G8B8, 1, cITexture::kSystemMemory);
    auto& manager = Device().Manager();
    // The checks below build on each other: the manager's figure is a running sum, so they all
    // compare with this starting value.
    const int32_t before = manager.ResolutionChange();
    texture->SetRelativeResolution(1.0f);
    EXPECT_EQ(manager.ResolutionChange(), before) << "the stored value reports nothing";
    texture->SetRelativeResolution(0.5f);
    // 64 x 64 x 4 = 16384 bytes, the whole resident size and not just the half by which the
    // resolution fell.
    EXPECT_EQ(manager.ResolutionChange(), before + 16384) << "lowering reports the resident size";
    EXPECT_EQ(texture->RelativeResolution(), 0.5f);
    texture->SetRelativeResolution(0.75f);
    EXPECT_EQ(manager.ResolutionChange(), before + 16384) << "raising at full residency reports 0";
    cube->SetRelativeResolution(0.5f);
    // A face has 16 x 16 x 4 = 1024 bytes, so the cube adds 6144 to the 16384 already reported.
    EXPECT_EQ(manager.ResolutionChange(), before + 16384 + 6 * 1024) << "a cube counts six faces";
    system->SetRelativeResolution(0.5f);
    EXPECT_EQ(manager.ResolutionChange(), before + 16384 + 6 * 1024) << "only managed textures report";
    // The new value is stored even though nothing was reported for it.
    EXPECT_EQ(system->RelativeResolution(), 0.5f);
}

TEST_F(Textures, A8TexturesGoThroughTheDevicesA8Check) {
    struct Case {
        D3DFORMAT answer;
        bool made;
    };
    for (const Case& c : {Case{D3DFMT_A8, true}, Case{D3DFMT_P8, true}, Case{D3DFMT_UNKNOWN, false}}) {
        SCOPED_TRACE(c.answer);
        // Declared before the texture, so it still exists while Init asks it about the format.
        A8Enumeration enumeration(c.answer);
        enumeration.device = &Device();
        Device().enumeration = &enumeration;
        auto texture = Make<cTextureDX>();
        const bool made = texture->Init(&Device(), 16, 16, Format(D3DFMT_A8), 1, 1.0f, cITexture::kManaged);
        Device().enumeration = &Device().Enumeration();
        ASSERT_EQ(made, c.made);
        if (made) {
            // The Direct3D texture has the format the device answered with, while the wrapper and
            // its level surface go on reporting A8. With the answer P8 the two differ, which is
            // what this case is for.
            EXPECT_EQ(texture->Direct3DFormatID(), static_cast<uint32_t>(c.answer));
            EXPECT_EQ(texture->Format(), Format(D3DFMT_A8));
            EXPECT_EQ(texture->MipSurface(0)->Format(), Format(D3DFMT_A8));
        }
    }
}

TEST_F(Textures, AroundADeviceSetupOnlyManagedTexturesSurvive) {
    auto managed = Texture(32, 32, D3DFMT_A8R8G8B8, 0);
    auto direct = Texture(32, 32, D3DFMT_A8R8G8B8, 0, cITexture::kDefault);
    auto target = Make<cTextureDX>();
    ASSERT_TRUE(target->InitForRenderTarget(&Device(), 32, 32, Format(D3DFMT_A8R8G8B8), 1));
    EXPECT_EQ(target->MipSurface(0)->SurfaceType(), 12u);
    auto cubeTarget = Make<cCubeTextureDX>();
    ASSERT_TRUE(cubeTarget->InitForRenderTarget(&Device(), 16, Format(D3DFMT_A8R8G8B8), 1));
    // These take references of their own on level surfaces. One covers the 2D target and the other
    // the last face of the cube, so both kinds of texture are tested for emptying levels that are
    // still in use elsewhere.
    cKJAutoRefCount<cISurface> held(target->MipSurface(0));
    cKJAutoRefCount<cISurface> heldFace(cubeTarget->MipSurface(5, 0));
    auto scratch = Make<cImageSurfaceDX>();
    ASSERT_TRUE(scratch->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), cIImageSurface::kScratch));

    Device().SetupState();
    EXPECT_TRUE(managed->IsInitialized());
    // The full chain of 32 texels has 6 levels: 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(managed->NumLevels(), 6u);
    EXPECT_FALSE(direct->IsInitialized());
    EXPECT_FALSE(target->IsInitialized());
    EXPECT_FALSE(cubeTarget->IsInitialized());
    EXPECT_EQ(held->Width(), 0) << "a level surface held elsewhere outlives the shutdown, empty";
    EXPECT_EQ(held->Height(), 0);
    EXPECT_EQ(heldFace->Width(), 0);
    EXPECT_TRUE(scratch->IsInitialized());
    // Initialised again, the held level serves the new texture.
    ASSERT_TRUE(target->InitForRenderTarget(&Device(), 32, 32, Format(D3DFMT_A8R8G8B8), 1));
    // The texture reuses its level surface object on the new Init, so the old pointer is valid and
    // shows the new size without being fetched again.
    EXPECT_EQ(held->Width(), 32);
}

TEST_F(Textures, InitialisingWithFewerLevelsEmptiesTheSurplusLevelSurfaces) {
    auto texture = Texture(64, 64, D3DFMT_A8R8G8B8, 0);
    cKJAutoRefCount<cISurface> fifth(texture->MipSurface(5));
    // Level 5 of 64 texels is 64 / 32 = 2 wide. The new chain of 8, 4, 2, 1 has no such level.
    ASSERT_EQ(fifth->Width(), 2);
    // Initialises a texture that is already in use, with no Shutdown in between, so Init has to
    // release the old levels itself.
    ASSERT_TRUE(texture->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), 0, 1.0f, cITexture::kManaged));
    EXPECT_EQ(texture->NumLevels(), 4u);
    EXPECT_FALSE(fifth->IsInitialized()) << "no level of the released texture stays behind";
    EXPECT_EQ(fifth->Width(), 0);
    EXPECT_EQ(texture->MipSurface(5), nullptr);
    EXPECT_EQ(texture->MipSurface(3)->Width(), 1);
    // This texture is the one resource in the test, so a count of 2 would mean that the second
    // Init had registered it again.
    EXPECT_EQ(Device().Manager().NumRegistered(), 1u) << "registered once";
}

TEST_F(Textures, BalancingLowersTheLevelOfDetailOfRealManagedTextures) {
    auto& manager = Device().Manager();
    auto full = Texture(256, 256, D3DFMT_A8R8G8B8, 0);
    auto half = Texture(256, 256, D3DFMT_A8R8G8B8, 0);
    // Gives the balancing a reason to choose: the two managed textures are otherwise alike.
    half->SetRelativeResolution(0.5f);
    auto direct = Texture(256, 256, D3DFMT_A8R8G8B8, 0, cITexture::kDefault);
    manager.FreeDeviceMemoryForManagedResources();
    const uint32_t available = manager.MeasuredAvailableTextureMemory();
    // The measured amount is the divisor of the percentage below, so it must not be 0.
    ASSERT_GT(available, 0u);
    const uint32_t one = full->LocalVideoMemorySizeEstimate();
    // The two managed chains do not fit; dropping one top level is enough.
    const double budget = 2.0 * one - 200000.0;
    manager.SetBalanceManagedTexturesMemory(true, static_cast<float>(budget * 100.0 / available), 0x200000);
    manager.BalanceTextureMemory();
    EXPECT_EQ(half->MaxRenderedMipLevel(), 1u) << "the lower resolution goes first";
    EXPECT_EQ(full->MaxRenderedMipLevel(), 0u);
    EXPECT_EQ(half->LocalVideoMemorySizeEstimate(), one - 262144u);
    // A default-pool texture isn't subject to the balancing and keeps its top level.
    EXPECT_EQ(direct->MaxRenderedMipLevel(), 0u);
}

} // namespace
} // namespace surfacetest
