#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4Interfaces.h"

namespace nVXGraphic4 {

class cITextureBaseDX;

using tDeviceResourceSet = std::set<cIDeviceResource*>;

// An iterator over the registered resources. It keeps the resource at its position rather than a place
// in the set, so removing resources (the one under it included) during a walk never leaves it on freed
// memory: Next goes to the first resource registered after the position's. Null at the end.
class cDeviceResourceIterator final : public cIDeviceResourceIterator {
public:
    cDeviceResourceIterator(std::shared_ptr<tDeviceResourceSet> set, cIDeviceResource* position);
    cDeviceResourceIterator(const cDeviceResourceIterator&) = delete;
    cDeviceResourceIterator& operator=(const cDeviceResourceIterator&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cDeviceResourceIterator* Clone() const override;
    bool Equal(const cIVXIterator<cIDeviceResource*>* other) const override;
    cIDeviceResource* Current() const override;
    void Next() override;
    void Prev() override;
    virtual ~cDeviceResourceIterator() = default;

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

private:
    uint32_t mRefCount = 0;
    std::shared_ptr<tDeviceResourceSet> mSet;
    cIDeviceResource* mPosition;
};

// The resources living on one device, carried through its set-ups and shut down with it, and the
// balancing of managed-texture memory. Owned by the device; main thread only.
class cDeviceResourceManagerDX final : public cIDeviceResourceManager {
public:
    // The memory change that marks a requested rebalance.
    static constexpr int32_t kRebalanceRequested = 0x7FFFFFFF;

    explicit cDeviceResourceManagerDX(cIDeviceDX* device);
    cDeviceResourceManagerDX(const cDeviceResourceManagerDX&) = delete;
    cDeviceResourceManagerDX& operator=(const cDeviceResourceManagerDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIDevice* AsIDevice() override;
    void RegisterDeviceResource(cIDeviceResource* resource) override;
    void RegisterAllocDeviceResource(cIAllocDeviceResource* resource) override;
    void UnregisterDeviceResource(cIDeviceResource* resource) override;
    void UnregisterAllocDeviceResource(cIAllocDeviceResource* resource) override;
    tDeviceResourceSequence RegisteredDeviceResources() override;
    void SetBalanceManagedTexturesMemory(bool enable, float percent, uint32_t threshold) override;
    void SetBalanceTextureMemoryReq() override;
    // Throws nKJGraphic4::cD3DException when evicting managed resources fails.
    void BalanceTextureMemory() override;
    void FreeDeviceMemoryForManagedResources() override;
    int32_t RelativeResolutionChangeDelta(int32_t delta) override;
    const cIDevice* AsIDevice() const override;
    cBalanceManagedTexturesMemoryInfo BalanceManagedTexturesMemoryInfo() const override;
    uint32_t AvailableLocalVideoMemoryEstimate() const override;
    float AvailableTextureMemoryPercent() const override;
    virtual ~cDeviceResourceManagerDX();

    // Before a creation or reset: requests a rebalance and shuts down what cannot survive it.
    void PreSetup();
    // After it: shuts down what no longer validates.
    void Setup(IDirect3DDevice9* device, bool unused);
    // Shuts down every resource.
    void Shutdown();
    // Throws nKJGraphic4::cD3DException when evicting managed resources fails.
    void DetermineTextureMemoryAdjustment(uint32_t adapter, IDirect3DDevice9* device, D3DDEVTYPE type);

    int32_t MemoryChange() const { return mMemoryChange; }
    int32_t ResolutionChange() const { return mResolutionChange; }
    uint32_t MeasuredAvailableTextureMemory() const { return mAvailableTextureMemory; }
    size_t NumRegistered() const { return mResources->size(); }

private:
    struct cBalanceTextureInfo {
        cITextureBaseDX* texture;
        uint32_t level;
        uint32_t estimate;
        float scale;
    };
    // a before b when a weighs less.
    struct cLessBalanceTextureInfo {
        bool operator()(const cBalanceTextureInfo& a, const cBalanceTextureInfo& b) const;
    };

    IDirect3DDevice9* Direct3DDevice() const;
    // Flushes, evicts (throwing on failure) and measures the available texture memory.
    void EvictAndMeasure();
    // Shuts down every registered resource for which `condition` holds, walking past each before it goes.
    template <class F> void ShutDownWhere(F condition);

    uint32_t mRefCount = 0;
    cIDeviceDX* mDevice;
    int32_t mMemoryChange = 0;
    int32_t mResolutionChange = 0;
    bool mBalancingEnabled = true;
    float mPercent = 95.0f;
    uint32_t mThreshold = 0x200000;
    uint32_t mAdjustment = 0;
    uint32_t mAvailableTextureMemory = 0;
    std::vector<cBalanceTextureInfo> mWork;
    std::shared_ptr<tDeviceResourceSet> mResources;
};

} // namespace nVXGraphic4
