#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DeviceEnumTestSupport.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceResourceManagerDX.h"
#include "graphics/resources/VXGraphic4TextureBase.h"
#include "text/VXAny.h"

using namespace nVXGraphic4;
using vx::testing::FakeDeviceEnum;
using vx::testing::FakeDirect3DDevice;
using vx::testing::FakeEnumDevice;

namespace {

// A Direct3D texture that only keeps its level of detail.
class LODTexture : public IDirect3DBaseTexture9 {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    // Fixed counts: the object is a member of its StandInManagedTexture, so releasing it must not
    // end its life.
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD value) override {
        const DWORD previous = lod;
        lod = value;
        // Counted even when the value stays the same, so a test can see that a balance ran though
        // the level of detail did not move.
        ++setCalls;
        return previous;
    }
    DWORD GetLOD() override { return lod; }
    DWORD GetLevelCount() override { return 1; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    virtual ~LODTexture() = default;

    DWORD lod = 0;
    int setCalls = 0;
};

// A device resource that unregisters in its Shutdown and may take others down with it.
class StandInResource : public cIAllocDeviceResource {
public:
    // The pool follows Direct3D's numbering: 1 is the managed pool, 0 the default pool. The
    // estimate is what the manager counts as video memory.
    StandInResource(cDeviceResourceManagerDX& manager, std::string resourceName, uint32_t estimate = 0,
                    uint32_t pool = 1)
        : name(std::move(resourceName)), mManager(manager), mEstimate(estimate), mPool(pool) {}

    // Refuses the texture interface ids, so the manager cannot obtain a texture to balance from
    // this resource. On refusal the out pointer is left as it was.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIDeviceResource::kIID &&
                               iid != cIAllocDeviceResource::kIID)) {
            return false;
        }
        *out = static_cast<cIAllocDeviceResource*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override { return refCount == 0 ? 0 : --refCount; }
    // Logs before anything else, so the request is seen even when the resource is set to stay
    // registered.
    void Shutdown() override {
        shutdowns.push_back(name);
        if (unregisters) {
            mManager.UnregisterAllocDeviceResource(this);
        }
        if (alsoShutDown != nullptr) {
            StandInResource* other = alsoShutDown;
            // Cleared before the nested call, so two resources that name each other cannot recurse
            // forever, and a later Shutdown does not take the other one down again.
            alsoShutDown = nullptr;
            other->Shutdown();
        }
    }
    cIDevice* Device() override { return mManager.AsIDevice(); }
    bool IsInitialized() const override { return true; }
    const cIDevice* Device() const override { return mManager.AsIDevice(); }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return survives; }
    bool ValidateResource() const override { return valid; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return mPool; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return mEstimate; }
    uint32_t Priority() const override { return 0; }
    virtual ~StandInResource() = default;

    // Shared by all instances to keep the order of shut-downs across resources. The fixture's
    // constructor empties it, as a static would otherwise carry over from test to test.
    static std::vector<std::string> shutdowns;
    std::string name;
    bool survives = true;
    bool valid = true;
    bool unregisters = true;
    StandInResource* alsoShutDown = nullptr;
    uint32_t refCount = 0;

protected:
    cDeviceResourceManagerDX& mManager;
    uint32_t mEstimate;
    uint32_t mPool;
};

std::vector<std::string> StandInResource::shutdowns;

// A managed texture of 32-bit texels with a full mip chain, standing in for the device textures.
class StandInManagedTexture : public cITextureBaseDX {
public:
    StandInManagedTexture(int32_t width, int32_t height, float resolution, uint32_t pool = 1)
        : mWidth(width), mHeight(height), mResolution(resolution), mPool(pool) {
        // Counts levels down to 1x1, holding the shorter side at 1: 256x128 goes to 128x64 and on
        // through 2x1 to 1x1, which makes 9 levels. The loop head has no condition; the break ends
        // it, after at least one level.
        for (int32_t w = width, h = height;; w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            ++mLevels;
            if (w == 1 && h == 1) {
                break;
            }
        }
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIVXUnknown::kIID || iid == cIDeviceResource::kIID || iid == cIAllocDeviceResource::kIID ||
            iid == cITextureBase::kIID || iid == cITextureBaseDX::kIID) {
            *out = static_cast<cITextureBaseDX*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return ++refCount; }
    uint32_t Release() override { return refCount == 0 ? 0 : --refCount; }
    void Shutdown() override {}
    cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return true; }
    const cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return mPool; }
    // Sums the chain at 4 bytes a texel. For 256x256 that is 262144 + 65536 + 16384 and so on down
    // to 4, 349524 bytes in total. The top level is about three quarters of it, which is why
    // dropping one level frees so much.
    uint32_t LocalVideoMemorySizeEstimate() const override {
        uint32_t total = 0;
        for (uint32_t level = 0; level < mLevels; ++level) {
            total += LocalVideoMemoryDataSizeEstimateForMipLevel(level);
        }
        return total;
    }
    uint32_t Priority() const override { return 0; }
    uint32_t NumLevels() const override { return mLevels; }
    // The shift gives the mip size, and the floor of 1 matters for non-square textures: at level 8
    // of 256x128 the height is 128 >> 8 = 0, raised to 1.
    int32_t Width(uint32_t level) const override { return std::max(1, mWidth >> level); }
    int32_t Height(uint32_t level) const override { return std::max(1, mHeight >> level); }
    float RelativeResolution() const override { return mResolution; }
    IDirect3DBaseTexture9* Direct3DBaseTexture() const override { return &direct3D; }
    uint32_t LocalVideoMemoryDataSizeEstimateForMipLevel(uint32_t level) const override {
        return static_cast<uint32_t>(Width(level) * Height(level) * 4);
    }
    virtual ~StandInManagedTexture() = default;

    mutable LODTexture direct3D;
    uint32_t refCount = 0;

private:
    int32_t mWidth;
    int32_t mHeight;
    float mResolution;
    uint32_t mPool;
    uint32_t mLevels = 0;
};

class DeviceResourceManager : public ::testing::Test {
protected:
    // The manager receives the device before the body connects the enumeration and the Direct3D
    // device to it. It is declared last and so destroyed first, while the fakes it points to still
    // exist.
    DeviceResourceManager() : manager(&device) {
        device.enumeration = &deviceEnum;
        device.direct3DDevice = &direct3DDevice;
        direct3DDevice.availableTextureMemory = 1000000;
        StandInResource::shutdowns.clear();
    }

    std::vector<cIDeviceResource*> Walk() {
        std::vector<cIDeviceResource*> out;
        for (tDeviceResourceSequence resources = manager.RegisteredDeviceResources(); !resources.AtEnd();
             resources.Next()) {
            out.push_back(resources.Current());
        }
        return out;
    }

    // Balances with a budget of `budget` bytes of the fake device's 1,000,000.
    void BalanceWithin(uint32_t budget, bool enabled = true) {
        // One percent of 1,000,000 bytes is 10,000, hence the division: 499048 becomes 49.9048
        // percent. Changing the settings also requests a rebalance, so the balance does not depend
        // on the 0x200000 threshold being reached.
        manager.SetBalanceManagedTexturesMemory(enabled, static_cast<float>(budget) / 10000.0f, 0x200000);
        manager.BalanceTextureMemory();
    }

    FakeDeviceEnum deviceEnum;
    FakeDirect3DDevice direct3DDevice;
    FakeEnumDevice device;
    cDeviceResourceManagerDX manager;
};

TEST_F(DeviceResourceManager, InterfacesAndSettings) {
    void* out = nullptr;
    ASSERT_TRUE(manager.QueryInterface(cIDeviceResourceManager::kIID, &out));
    EXPECT_EQ(out, static_cast<cIDeviceResourceManager*>(&manager));
    ASSERT_TRUE(manager.QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_FALSE(manager.QueryInterface(cIDeviceEnum::kIID, &out));
    EXPECT_EQ(manager.AsIDevice(), &device);
    const cBalanceManagedTexturesMemoryInfo defaults = manager.BalanceManagedTexturesMemoryInfo();
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ(defaults.percent, 95.0f);
    EXPECT_EQ(defaults.threshold, 0x200000u);
    manager.SetBalanceManagedTexturesMemory(false, 50.0f, 1000);
    const cBalanceManagedTexturesMemoryInfo changed = manager.BalanceManagedTexturesMemoryInfo();
    EXPECT_FALSE(changed.enabled);
    EXPECT_EQ(manager.AvailableTextureMemoryPercent(), 50.0f);
    EXPECT_EQ(changed.threshold, 1000u);
    // New settings leave a rebalance request behind, marked by a special value in the memory
    // counter rather than by a byte count.
    EXPECT_EQ(manager.MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
}

TEST_F(DeviceResourceManager, RegistrationCountsMemoryChanges) {
    StandInResource managed(manager, "managed", 1000, 1);
    StandInResource direct(manager, "default pool", 300, 0);
    manager.FreeDeviceMemoryForManagedResources();
    EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), 1000000u);
    manager.RegisterAllocDeviceResource(&managed);
    manager.RegisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.NumRegistered(), 1u);
    EXPECT_EQ(manager.MemoryChange(), 1000) << "a second registration changes nothing";
    EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), 1000000u) << "managed memory leaves the figure";
    manager.RegisterAllocDeviceResource(&direct);
    EXPECT_EQ(manager.MemoryChange(), 1300);
    EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), 0u) << "default-pool memory makes it stale";
    EXPECT_EQ(managed.refCount, 0u) << "the manager holds no references";

    const int flushes = device.flushes;
    // Unregistering takes the resource's 1000 bytes back off the count instead of adding to it:
    // 1300 - 1000 = 300.
    manager.UnregisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.MemoryChange(), 300);
    EXPECT_EQ(device.flushes, flushes + 1) << "the driver queue is flushed before the memory is counted";
    manager.UnregisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.MemoryChange(), 300) << "unregistering what is not registered does nothing";

    // A device that is not operational counts nothing and forgets the figure.
    manager.RegisterAllocDeviceResource(&managed);
    // Measured again first, so that the zero below is owed to the device not being operational and
    // not to the default-pool registration above.
    manager.FreeDeviceMemoryForManagedResources();
    device.operational = false;
    manager.UnregisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.MemoryChange(), 1300);
    EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), 0u);
    EXPECT_EQ(manager.AvailableLocalVideoMemoryEstimate(), 0u);
    device.operational = true;
    EXPECT_EQ(manager.AvailableLocalVideoMemoryEstimate(), 1000000u);

    // A requested rebalance is never added to.
    manager.SetBalanceTextureMemoryReq();
    // Adding 1000 here would turn the marker into an ordinary byte count and lose the request.
    manager.RegisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
    manager.UnregisterAllocDeviceResource(&managed);
    EXPECT_EQ(manager.MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
}

TEST_F(DeviceResourceManager, ResolutionChangesAddUpAsMagnitudes) {
    EXPECT_EQ(manager.RelativeResolutionChangeDelta(-5), 5);
    EXPECT_EQ(manager.RelativeResolutionChangeDelta(7), 7);
    EXPECT_EQ(manager.ResolutionChange(), 12);
    // The magnitude of -2147483648 does not fit in 32 signed bits, so it is clamped to 2147483647.
    // The total, already 12, must clamp as well instead of wrapping to a negative number.
    EXPECT_EQ(manager.RelativeResolutionChangeDelta(std::numeric_limits<int32_t>::min()),
              std::numeric_limits<int32_t>::max());
    EXPECT_EQ(manager.ResolutionChange(), std::numeric_limits<int32_t>::max()) << "kept within range";
}

TEST_F(DeviceResourceManager, WalksSurviveRemovalDuringTheWalk) {
    std::vector<std::unique_ptr<StandInResource>> resources;
    for (int i = 0; i < 5; ++i) {
        resources.push_back(std::make_unique<StandInResource>(manager, "r" + std::to_string(i)));
        manager.RegisterDeviceResource(resources.back().get());
    }
    const std::vector<cIDeviceResource*> all = Walk();
    ASSERT_EQ(all.size(), 5u);
    // Walk order is by address, not by registration, so all[2] need not be "r2", and the indices
    // below refer to this snapshot. std::less gives a total order where a plain < on unrelated
    // pointers need not.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), std::less<cIDeviceResource*>()));
    // Shutting down the resource under the cursor and the one after it.
    int visited = 0;
    // The second stop is all[1], which is removed together with its successor all[2]. The cursor
    // must then go on to all[3], making the stops 0, 1, 3 and 4.
    for (tDeviceResourceSequence walk = manager.RegisteredDeviceResources(); !walk.AtEnd(); walk.Next()) {
        ++visited;
        if (visited == 2) {
            manager.UnregisterDeviceResource(walk.Current());
            manager.UnregisterDeviceResource(all[2]);
        }
    }
    EXPECT_EQ(visited, 4) << "the walk goes on past both removed resources";
    EXPECT_EQ(Walk(), (std::vector<cIDeviceResource*>{all[0], all[3], all[4]}));
    // Walking back from the end.
    tDeviceResourceSequence back = manager.RegisteredDeviceResources();
    // Works on a clone, so that stepping back does not move the sequence's own end iterator. Prev
    // from the end position lands on the last resource.
    cKJAutoRefCount<cIDeviceResourceIterator> cursor(back.EndIterator()->Clone());
    cursor->Prev();
    EXPECT_EQ(cursor->Current(), all[4]);
    cursor->Prev();
    EXPECT_EQ(cursor->Current(), all[3]);
}

TEST_F(DeviceResourceManager, PreSetupShutsDownOnlyWhatCannotSurvive) {
    StandInResource texture(manager, "managed texture");
    StandInResource target(manager, "render target");
    StandInResource block(manager, "state block");
    StandInResource buffer(manager, "vertex buffer");
    target.survives = false;
    block.survives = false;
    // The target takes the block down with it, whichever the walk meets first.
    target.alsoShutDown = &block;
    // Addresses decide the order of the walk. If the block comes first, it is shut down once by
    // the walk and again by the target, so the test counts the target's shut-downs but does not
    // count the block's.
    for (StandInResource* resource : {&texture, &target, &block, &buffer}) {
        manager.RegisterAllocDeviceResource(resource);
    }
    manager.PreSetup();
    EXPECT_EQ(manager.MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
    EXPECT_EQ(manager.NumRegistered(), 2u);
    const std::vector<cIDeviceResource*> left = Walk();
    EXPECT_EQ(std::count(left.begin(), left.end(), &texture), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), &buffer), 1);
    EXPECT_EQ(
        std::count(StandInResource::shutdowns.begin(), StandInResource::shutdowns.end(), "managed texture"),
        0);
    EXPECT_EQ(
        std::count(StandInResource::shutdowns.begin(), StandInResource::shutdowns.end(), "vertex buffer"), 0);
    EXPECT_EQ(
        std::count(StandInResource::shutdowns.begin(), StandInResource::shutdowns.end(), "render target"), 1);
}

TEST_F(DeviceResourceManager, SetupShutsDownWhatNoLongerValidatesAndShutdownEverything) {
    StandInResource good(manager, "good");
    StandInResource stale(manager, "stale");
    StandInResource stubborn(manager, "stubborn");
    stale.valid = false;
    // Stays in the list after Shutdown, so a manager that simply looped until the list was empty
    // would never finish.
    stubborn.unregisters = false;
    for (StandInResource* resource : {&good, &stale, &stubborn}) {
        manager.RegisterDeviceResource(resource);
    }
    // The stale resource still claims to survive a device setup, so here the answer of
    // ValidateResource alone decides.
    manager.Setup(&direct3DDevice, false);
    EXPECT_EQ(StandInResource::shutdowns, std::vector<std::string>{"stale"});
    EXPECT_EQ(manager.NumRegistered(), 2u);
    DebugMessages messages;
    manager.Shutdown();
    EXPECT_EQ(manager.NumRegistered(), 0u) << "a resource that stays registered does not stop the shut-down";
    EXPECT_EQ(std::count(StandInResource::shutdowns.begin(), StandInResource::shutdowns.end(), "stubborn"),
              1);
    EXPECT_NE(messages.Text().find("did not unregister"), std::string::npos);
}

TEST_F(DeviceResourceManager, TextureMemoryAdjustmentByDeviceType) {
    struct Case {
        const char* name;
        D3DDEVTYPE type;
        bool disabled;
        int evictions;
        uint32_t measured;
    };
    const Case cases[] = {
        {"hardware", D3DDEVTYPE_HAL, false, 2, 1000000},
        {"reference", D3DDEVTYPE_REF, false, 1, 0},
        {"software", D3DDEVTYPE_SW, false, 1, 0},
        {"adjustment switched off", D3DDEVTYPE_HAL, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deviceEnum.boolConfig[nDeviceEnumCaps::kDisableTexMemEstimateAdjustment] = c.disabled;
        direct3DDevice.evictions = 0;
        manager.DetermineTextureMemoryAdjustment(0, &direct3DDevice, c.type);
        EXPECT_EQ(direct3DDevice.evictions, c.evictions);
        // The hardware row leaves a figure of 1000000 behind and the later rows expect 0, so the
        // call must drop an old figure even where it takes no new one.
        EXPECT_EQ(manager.MeasuredAvailableTextureMemory(), c.measured);
        EXPECT_EQ(manager.MemoryChange(), cDeviceResourceManagerDX::kRebalanceRequested);
    }
    // Stays set for the rest of the test, which is what makes the last check telling: with a
    // device that is not operational the failing eviction is not reached, so nothing throws.
    direct3DDevice.evictResult = D3DERR_OUTOFVIDEOMEMORY;
    EXPECT_THROW(manager.DetermineTextureMemoryAdjustment(0, &direct3DDevice, D3DDEVTYPE_HAL),
                 nKJGraphic4::cD3DException);
    EXPECT_THROW(manager.FreeDeviceMemoryForManagedResources(), nKJGraphic4::cD3DException);
    device.operational = false;
    EXPECT_NO_THROW(manager.FreeDeviceMemoryForManagedResources()) << "nothing is evicted from a lost device";
}

TEST_F(DeviceResourceManager, BalancingDropsTheLowerResolutionFirst) {
    StandInManagedTexture full(256, 256, 1.0f);
    StandInManagedTexture half(256, 256, 0.5f);
    StandInManagedTexture unmanaged(256, 256, 0.5f, 0);
    for (cIAllocDeviceResource* texture :
         {static_cast<cIAllocDeviceResource*>(&full), static_cast<cIAllocDeviceResource*>(&half),
          static_cast<cIAllocDeviceResource*>(&unmanaged)}) {
        manager.RegisterAllocDeviceResource(texture);
    }
    // Preset to a nonzero level, so that a balance resetting the unmanaged texture to 0 would
    // show.
    unmanaged.direct3D.lod = 3;
    // One chain is 349524 bytes, so two need 699048 against a budget of 499048. Dropping the
    // 262144 bytes of one top level leaves 436904, which fits.
    const uint32_t one = full.LocalVideoMemorySizeEstimate();
    // Two full chains do not fit; dropping one top level is enough.
    BalanceWithin(2 * one - 200000);
    EXPECT_EQ(half.direct3D.lod, 1u) << "twice the weight of an equal texture at full resolution";
    EXPECT_EQ(full.direct3D.lod, 0u);
    EXPECT_EQ(unmanaged.direct3D.lod, 3u) << "only managed textures are balanced";
    EXPECT_EQ(manager.MemoryChange(), 0);
    EXPECT_EQ(manager.ResolutionChange(), 0);
    EXPECT_EQ(direct3DDevice.evictions, 1) << "the figure was measured for the balance";

    // A smaller texture at 0.4 outweighs a larger one at full resolution.
    cDeviceResourceManagerDX second(&device);
    StandInManagedTexture large(256, 256, 1.0f);
    // The chains take 349524 and 174764 bytes. Weighing size over resolution fits the expected
    // outcome: 174764 / 0.4 = 436910 outranks 349524 / 1.0.
    StandInManagedTexture small(256, 128, 0.4f);
    second.RegisterAllocDeviceResource(&large);
    second.RegisterAllocDeviceResource(&small);
    const uint32_t total = large.LocalVideoMemorySizeEstimate() + small.LocalVideoMemorySizeEstimate();
    // The budget is 524288 - 100000 = 424288 bytes. Losing the small texture's top level of 131072
    // leaves 393216, so one step is enough and the large texture stays whole.
    second.SetBalanceManagedTexturesMemory(true, static_cast<float>(total - 100000) / 10000.0f, 0x200000);
    second.BalanceTextureMemory();
    EXPECT_EQ(small.direct3D.lod, 1u);
    EXPECT_EQ(large.direct3D.lod, 0u);
}

TEST_F(DeviceResourceManager, BalancingStopsAtTheSmallestDimension) {
    struct Case {
        const char* name;
        float resolution;
        bool modulate;
        uint32_t smallest;
        // Expected steps down from 256: 256 >> 2 = 64 meets a limit of 64. At half resolution with
        // modulation the limit works out as 64 * 0.5 = 32, so 256 >> 3 = 32 is still allowed.
        DWORD lod;
    };
    const Case cases[] = {
        {"full resolution keeps 64 texels", 1.0f, true, 64, 2},
        {"half resolution counts double", 0.5f, true, 64, 3},
        {"half resolution, not modulated", 0.5f, false, 64, 2},
        {"a smaller limit", 1.0f, true, 16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cDeviceResourceManagerDX fresh(&device);
        StandInManagedTexture texture(256, 256, c.resolution);
        fresh.RegisterAllocDeviceResource(&texture);
        deviceEnum.minTextureDimension = c.smallest;
        deviceEnum.properties.SetValue("modulateClampedTextureDim", AnyBoolean(c.modulate));
        // Zero percent leaves no budget, so the texture cannot fit and the dimension limit alone
        // ends the lowering.
        fresh.SetBalanceManagedTexturesMemory(true, 0.0f, 0x200000);
        fresh.BalanceTextureMemory();
        EXPECT_EQ(texture.direct3D.lod, c.lod);
    }
}

TEST_F(DeviceResourceManager, DisabledBalancingResetsEveryTextureToFullResolution) {
    StandInManagedTexture a(512, 512, 1.0f);
    StandInManagedTexture b(128, 64, 0.5f);
    manager.RegisterAllocDeviceResource(&a);
    manager.RegisterAllocDeviceResource(&b);
    // Set as if an earlier balance had lowered both textures, so the reset to 0 is visible.
    a.direct3D.lod = 2;
    b.direct3D.lod = 1;
    manager.RelativeResolutionChangeDelta(-3);
    BalanceWithin(0, false);
    EXPECT_EQ(a.direct3D.lod, 0u);
    EXPECT_EQ(b.direct3D.lod, 0u);
    EXPECT_EQ(manager.MemoryChange(), 0);
    EXPECT_EQ(manager.ResolutionChange(), 0);
}

TEST_F(DeviceResourceManager, BalancingWaitsForTheThreshold) {
    StandInManagedTexture texture(64, 64, 1.0f);
    // Needed because the 21844 bytes of the 64x64 chain would stay far below the default threshold
    // of 0x200000 (2097152) and start no balance.
    manager.SetBalanceTextureMemoryReq();
    manager.RegisterAllocDeviceResource(&texture);
    manager.BalanceTextureMemory();
    // Calls are counted, not levels: the chain fits the default budget of 950000 bytes, so its
    // level of detail alone would not show that a balance ran.
    const int afterFirst = texture.direct3D.setCalls;
    EXPECT_GE(afterFirst, 1) << "the first balance follows a requested one";
    StandInResource small(manager, "small", 0x1000);
    manager.RegisterAllocDeviceResource(&small);
    manager.BalanceTextureMemory();
    EXPECT_EQ(texture.direct3D.setCalls, afterFirst) << "4 KiB of change is below the threshold";
    // 0x300000 alone exceeds the threshold of 0x200000, whether or not the earlier 4096 bytes
    // still count.
    StandInResource large(manager, "large", 0x300000);
    manager.RegisterAllocDeviceResource(&large);
    manager.BalanceTextureMemory();
    EXPECT_GT(texture.direct3D.setCalls, afterFirst);
    EXPECT_EQ(manager.MemoryChange(), 0);
    // One above the threshold, with the memory count at 0 from the balance just before, so the
    // resolution change alone triggers the next one.
    manager.RelativeResolutionChangeDelta(0x200001);
    const int beforeResolution = texture.direct3D.setCalls;
    manager.BalanceTextureMemory();
    EXPECT_GT(texture.direct3D.setCalls, beforeResolution) << "resolution changes count too";
}

} // namespace
