/*
 * Pins down the life of a surface: created empty, initialised into a pool, registered with the
 * device, locked, and emptied again by a shutdown or a device set-up. Expected sizes are written
 * as the object's own size plus the pixel bytes, so they show which side of memory is charged for
 * a pool. Failures are provoked by switching the device to non-operational or by injecting a
 * result into a named Direct3D call. State changed on the device has to be put back before later
 * steps create surfaces.
 */
#include <gtest/gtest.h>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/tests/SurfaceTestSupport.h"

// Image surfaces, render targets and depth-stencil surfaces on the llvmpipe device: the contract, pools,
// estimates, registration and locks.
namespace surfacetest {
namespace {

using Surfaces = DeviceFixture;

// The implicit conversion selects the cIDeviceResource base, whose address may differ from that of
// the surface pointer. The register is searched for that base pointer.
cIDeviceResource* AsResource(cISurface* surface) {
    return surface;
}

TEST_F(Surfaces, ClassIdsAndANewSurface) {
    EXPECT_EQ(VXCOM_nVXGraphic4_cImageSurfaceDXCLSID(), 0x3B75B71Bu);
    EXPECT_EQ(VXCOM_nVXGraphic4_cLockableRenderTargetDXCLSID(), 0x4DEE64D7u);
    EXPECT_EQ(VXCOM_nVXGraphic4_cRenderTargetDXCLSID(), 0x5B75B757u);
    EXPECT_EQ(VXCOM_nVXGraphic4_cDepthStencilSurfaceDXCLSID(), 0x7B75B73Au);

    cKJAutoRefCount<cIVXUnknown> made;
    *made.AsPPTypeParam() = VXCOM_nVXGraphic4_CreatecImageSurfaceDX();
    made->AddRef();
    void* out = nullptr;
    ASSERT_TRUE(made->QueryInterface(cIImageSurface::kIID, &out));
    auto* surface = static_cast<cIImageSurface*>(out);
    EXPECT_EQ(surface->Width(), 0);
    EXPECT_EQ(surface->Height(), 0);
    EXPECT_FALSE(surface->IsInitialized());
    EXPECT_EQ(surface->Device(), nullptr);
    EXPECT_EQ(surface->SystemMemorySizeEstimate(), sizeof(cImageSurfaceDX));
    // Starts out as a non-null marker, so that finding null afterwards proves the query wrote its
    // result. The query succeeds even though there is no Direct3D surface yet.
    void* direct3D = &out;
    EXPECT_TRUE(surface->QueryInterface(0x4A5A7223, &direct3D));
    EXPECT_EQ(direct3D, nullptr) << "the Direct3D surface, none yet";
    // The same marker used the other way round: an unknown id must return false and leave the
    // caller's pointer alone.
    void* untouched = &out;
    EXPECT_FALSE(surface->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
    EXPECT_FALSE(surface->QueryInterface(cIImageSurface::kIID, nullptr));
    EXPECT_EQ(surface->Release(), 1u);

    // Each class answers its own interface, the surface family's ids and the lockable id when lockable.
    struct Case {
        cIVXUnknown* (*create)();
        uint32_t iid;
        bool lockable;
        uint32_t type;
    };
    const Case cases[] = {
        {VXCOM_nVXGraphic4_CreatecImageSurfaceDX, cIImageSurface::kIID, true, 1},
        {VXCOM_nVXGraphic4_CreatecLockableRenderTargetDX, cILockableRenderTarget::kIID, true, 5},
        {VXCOM_nVXGraphic4_CreatecRenderTargetDX, cIRenderTarget::kIID, false, 4},
        {VXCOM_nVXGraphic4_CreatecDepthStencilSurfaceDX, cIDepthStencilSurface::kIID, false, 2}};
    for (const Case& c : cases) {
        cIVXUnknown* object = c.create();
        object->AddRef();
        // A successful query adds a reference, which is given back at once. One left over would
        // make the last Release return something other than 0.
        for (uint32_t iid : {c.iid, 1u, 0x0973E60Fu, 0xDA02E09Fu, 0x9B71BF9Du, 0x5B71B5CEu}) {
            void* got = nullptr;
            ASSERT_TRUE(object->QueryInterface(iid, &got)) << std::hex << iid;
            static_cast<cIVXUnknown*>(got)->Release();
        }
        // Stays null if the class isn't lockable, and the release below depends on that.
        void* got = nullptr;
        EXPECT_EQ(object->QueryInterface(0xDB75B6E9, &got), c.lockable);
        if (got != nullptr) {
            static_cast<cIVXUnknown*>(got)->Release();
        }
        void* asSurface = nullptr;
        ASSERT_TRUE(object->QueryInterface(cISurface::kIID, &asSurface));
        EXPECT_EQ(static_cast<cISurface*>(asSurface)->SurfaceType(), c.type);
        static_cast<cISurface*>(asSurface)->Release();
        EXPECT_EQ(object->Release(), 0u);
    }
}

TEST_F(Surfaces, PoolsByAllocationKindAndTheirEstimates) {
    struct Case {
        cIImageSurface::tAllocType kind;
        uint32_t pool;
    };
    // The emulation's enumeration takes no format for plain surfaces: kind 3 falls back to scratch.
    const bool plain =
        Device().Enumeration().ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kPlainSurface);
    // Pairs the requested kind with the pool that AllocationType() reports. Only the last kind
    // depends on the device: it ends in pool 2 if plain surfaces of the format are accepted and in
    // pool 3 otherwise.
    for (const Case& c :
         {Case{cIImageSurface::kDefault, 0}, Case{cIImageSurface::kSystemMemory, 2},
          Case{cIImageSurface::kScratch, 3}, Case{cIImageSurface::kSystemMemoryOrScratch, plain ? 2u : 3u}}) {
        SCOPED_TRACE(c.kind);
        auto surface = Image(256, 256, D3DFMT_A8R8G8B8, c.kind);
        EXPECT_EQ(surface->AllocationType(), c.pool);
        // Pool 0 is device memory, whose contents are lost when the device is reset. The other
        // pools survive.
        EXPECT_EQ(surface->SurvivesDeviceSetup(), c.pool != 0);
        EXPECT_EQ(surface->Width(), 256);
        EXPECT_EQ(surface->Format(), Format(D3DFMT_A8R8G8B8));
        if (c.pool == 0) {
            EXPECT_EQ(surface->SystemMemorySizeEstimate(), sizeof(cImageSurfaceDX));
            // 256 x 256 x 4 bytes = 262144. In pool 0 they count as video memory, otherwise they
            // are added to the size of the object.
            EXPECT_EQ(surface->LocalVideoMemorySizeEstimate(), 262144u);
        } else {
            EXPECT_EQ(surface->SystemMemorySizeEstimate(), sizeof(cImageSurfaceDX) + 262144u);
            EXPECT_EQ(surface->LocalVideoMemorySizeEstimate(), 0u);
            // A scratch surface validates regardless of the device, while a system-memory one does
            // so only if the device accepts its format.
            EXPECT_EQ(surface->ValidateResource(), c.pool == 3 || plain);
        }
        EXPECT_TRUE(Registered(Device(), AsResource(surface)));
        // Shutdown takes the surface out of the register and resets its size, though the object
        // itself lives on in its holder.
        surface->Shutdown();
        EXPECT_FALSE(Registered(Device(), AsResource(surface)));
        EXPECT_EQ(surface->Width(), 0);
        EXPECT_FALSE(surface->IsInitialized());
    }
    // Render targets and depth-stencil surfaces live in device memory and never validate after a set-up.
    auto target = Target(64, 32);
    EXPECT_EQ(target->AllocationType(), 0u);
    EXPECT_EQ(target->LocalVideoMemorySizeEstimate(), 64u * 32 * 4);
    EXPECT_FALSE(target->ValidateResource());
    auto depth = Make<cDepthStencilSurfaceDX>();
    ASSERT_TRUE(depth->Init(&Device(), 64, 64, Format(D3DFMT_D24S8), 0, 0));
    EXPECT_EQ(depth->AllocationType(), 0u);
    // D24S8 takes 32 bits a pixel, so the estimate is 16384 bytes.
    EXPECT_EQ(depth->LocalVideoMemorySizeEstimate(), 64u * 64 * 4);

    // A device that cannot create refuses every Init without a Direct3D call.
    Device().operational = false;
    Recorder().Clear();
    auto refused = Make<cImageSurfaceDX>();
    EXPECT_FALSE(refused->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), cIImageSurface::kScratch));
    EXPECT_FALSE(Make<cRenderTargetDX>()->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), 0, 0));
    EXPECT_TRUE(Recorder().Calls().empty());
    // Must be switched back before the huge image below, whose Init would otherwise be refused as
    // well.
    Device().operational = true;

    // Estimates are worked out in 64 bits: bits x width x height of this surface passes 2^32.
    auto huge =
        Image(8192, 8192, static_cast<D3DFORMAT>(116), cIImageSurface::kSystemMemory); // A32B32G32R32F
    // 8192 x 8192 x 128 bits is 2^33, which would wrap to 0 in 32 bits. Divided by 8 it gives 2^30
    // bytes, the number expected here.
    EXPECT_EQ(huge->SystemMemorySizeEstimate(), sizeof(cImageSurfaceDX) + 1073741824u);
}

TEST_F(Surfaces, ClippedLocksAndUnlocks) {
    auto surface = Image(64, 64, D3DFMT_A8R8G8B8, cIImageSurface::kScratch);
    {
        cSurfaceLock lock;
        // The area is given as position and size: -10 + 20 puts its right and bottom edges at 10.
        // The part at negative coordinates is cut, leaving 10 rows of 10 x 4 = 40 bytes.
        ASSERT_TRUE(surface->Lock(lock, -10, -10, 20, 20, false));
        EXPECT_EQ(lock.rect.left, 0);
        EXPECT_EQ(lock.rect.top, 0);
        EXPECT_EQ(lock.rect.right, 10);
        EXPECT_EQ(lock.rect.bottom, 10);
        EXPECT_EQ(lock.bytesPerRow, 40u);
        EXPECT_EQ(lock.memoryRows, 10u);
        EXPECT_EQ(surface->Locks(), 1);

        // A lock this surface did not fill is not unlocked, and the count stays.
        cSurfaceLock other;
        // An empty lock names no surface, so it must not use up the count that belongs to the lock
        // still held.
        surface->Unlock(other);
        EXPECT_EQ(surface->Locks(), 1);

        // Right and bottom are cut at the edge.
        cSurfaceLock edge;
        // 60 + 10 and 50 + 20 both reach 70 and are cut to 64, which leaves 4 columns and 14 rows.
        // The count rises to 2 because the first lock is still open.
        ASSERT_TRUE(surface->Lock(edge, 60, 50, 10, 20, true));
        EXPECT_EQ(edge.rect.right, 64);
        EXPECT_EQ(edge.rect.bottom, 64);
        EXPECT_EQ(edge.memoryRows, 14u);
        EXPECT_EQ(surface->Locks(), 2);
        surface->Unlock(edge);
        EXPECT_EQ(edge.surface, nullptr);
        EXPECT_EQ(edge.pixels, nullptr);
        EXPECT_EQ(surface->Locks(), 1);
        // The lock dropped while held unlocks.
    }
    EXPECT_EQ(surface->Locks(), 0);

    // Wholly outside: an empty lock, no count, no lock on the Direct3D surface.
    cSurfaceLock outside;
    // Column 64 is the first one past the edge, since valid columns end at 63.
    EXPECT_FALSE(surface->Lock(outside, 64, 0, 10, 10, false));
    EXPECT_EQ(outside.surface, nullptr);
    EXPECT_EQ(outside.pixels, nullptr);
    EXPECT_EQ(surface->Locks(), 0);
    // The area ends at -20 + 10 = -10, still left of the surface. A refused lock must leave the
    // count alone, or the surface would seem locked for good.
    EXPECT_FALSE(surface->Lock(outside, -20, 0, 10, 10, false));
    EXPECT_EQ(surface->Locks(), 0);

    // Block-compressed: memory rows are rows of 4 x 4 blocks.
    auto dxt = Image(64, 64, D3DFMT_DXT1, cIImageSurface::kScratch);
    cSurfaceLock blocks;
    ASSERT_TRUE(dxt->Lock(blocks, false));
    EXPECT_EQ(blocks.memoryRows, 16u);
    // 16 blocks of 8 bytes make 128 bytes a row. The rectangle, in contrast, stays in pixels.
    EXPECT_EQ(blocks.bytesPerRow, 128u);
    EXPECT_EQ(blocks.rect.right, 64);
    dxt->Unlock(blocks);
    EXPECT_EQ(dxt->Locks(), 0);
}

TEST_F(Surfaces, ALockKeepsItsSurfaceAliveUntilItIsDropped) {
    // Declared outside the inner block so that it outlives the surface's holder.
    cSurfaceLock lock;
    {
        auto surface = Image(8, 8, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
        ASSERT_TRUE(surface->Lock(lock, false));
        std::memset(lock.pixels, 0x5A, 4);
    }
    ASSERT_NE(lock.surface, nullptr);
    // The holder is gone, so the reference inside the lock is all that keeps the surface and its
    // memory alive.
    EXPECT_EQ(lock.surface->Locks(), 1);
    EXPECT_EQ(lock.pixels[0], 0x5A);
    // Dropping the lock unlocks and releases the last reference; ASan sees a use after the free.
}

TEST_F(Surfaces, AFailingCreationWithAnInvalidCallThrowsOtherFailuresReturnFalse) {
    Recorder().Inject("CreateOffscreenPlainSurface", D3DERR_INVALIDCALL);
    auto surface = Make<cImageSurfaceDX>();
    // The same object is initialised again below, so an Init that throws must leave it fit for
    // another attempt.
    EXPECT_THROW(surface->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), cIImageSurface::kSystemMemory),
                 nKJGraphic4::cD3DException);
    Recorder().Inject("CreateOffscreenPlainSurface", D3DERR_OUTOFVIDEOMEMORY);
    // Running out of video memory is an ordinary outcome that callers handle through the return
    // value, and the surface must then stay uninitialised.
    EXPECT_FALSE(surface->Init(&Device(), 8, 8, Format(D3DFMT_A8R8G8B8), cIImageSurface::kSystemMemory));
    EXPECT_FALSE(surface->IsInitialized());
    // Limits the count that follows to the creation of the target.
    Recorder().Clear();
    auto target = Target(8, 8);
    EXPECT_EQ(Recorder().Count("CreateRenderTarget"), 1u);
}

TEST_F(Surfaces, AroundADeviceSetupDefaultPoolSurfacesShutDownAndScratchOnesStay) {
    auto scratch = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kScratch);
    auto system = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    auto direct = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kDefault);
    auto target = Target(16, 16);
    auto lockable = Make<cLockableRenderTargetDX>();
    ASSERT_TRUE(lockable->Init(&Device(), 16, 16, Format(D3DFMT_A8R8G8B8)));
    // Runs the set-up with all five surfaces held here, so a surface that shuts down is emptied
    // but not destroyed and can still be queried.
    Device().SetupState();
    EXPECT_TRUE(scratch->IsInitialized());
    EXPECT_EQ(scratch->Width(), 16);
    const bool plain =
        Device().Enumeration().ValidatePixelFormat(Format(D3DFMT_A8R8G8B8), cIDeviceEnum::kPlainSurface);
    EXPECT_EQ(system->IsInitialized(), plain) << "system memory stays while the device takes the format";
    for (cISurface* gone : {static_cast<cISurface*>(direct), static_cast<cISurface*>(target),
                            static_cast<cISurface*>(lockable)}) {
        EXPECT_FALSE(gone->IsInitialized());
        EXPECT_EQ(gone->Width(), 0);
        // A surface that was shut down must also leave the register, or the manager would keep a
        // pointer that outlives the object once its holder lets go.
        EXPECT_FALSE(Registered(Device(), gone));
    }
    // The holder initialises it again.
    EXPECT_TRUE(target->Init(&Device(), 16, 16, Format(D3DFMT_A8R8G8B8), 0, 0));
    EXPECT_TRUE(Registered(Device(), AsResource(target)));
}

} // namespace
} // namespace surfacetest
