/*
 * Tracks the resources registered on a device in a set ordered by pointer, shuts them down around
 * device set-ups, and lowers the detail of managed textures when their estimated size exceeds the
 * memory budget. Registering and unregistering sized resources adds up a memory change;
 * BalanceTextureMemory acts once that change or the resolution change passes the threshold, or
 * once a rebalance was requested, then zeroes both. A measured memory of 0 means "not measured"
 * and makes the next balancing evict and measure first. Iterators share the set with the manager,
 * so they see later registrations and removals.
 */
#include "graphics/device/VXGraphic4DeviceResourceManagerDX.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "graphics/resources/VXGraphic4TextureBase.h"
#include "system/KJStd.h"
#include "text/VXAny.h"

namespace nVXGraphic4 {
namespace {

// Compares the pointer's value and does not dereference it, so `position` may already be removed
// or destroyed.
cIDeviceResource* FirstAfter(const tDeviceResourceSet& set, cIDeviceResource* position) {
    auto after = set.upper_bound(position);
    return after == set.end() ? nullptr : *after;
}

// Adds without leaving the signed 32-bit range and without reaching the rebalance mark.
int32_t SaturatingAdd(int32_t value, int64_t delta) {
    // The 64-bit sum cannot overflow. The upper clamp keeps an accumulated change from being
    // mistaken for a request: 0x7FFFFFF0 + 0x20 gives 0x7FFFFFFE, one below the mark.
    const int64_t sum = static_cast<int64_t>(value) + delta;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min() + 1,
                                                    cDeviceResourceManagerDX::kRebalanceRequested - 1));
}

} // namespace

// --- iterator -------------------------------------------------------------------------------------------

cDeviceResourceIterator::cDeviceResourceIterator(std::shared_ptr<tDeviceResourceSet> set,
                                                 cIDeviceResource* position)
    : mSet(std::move(set)), mPosition(position) {}

bool cDeviceResourceIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

// The count starts at 0, so a new object belongs to nobody until its first AddRef.
uint32_t cDeviceResourceIterator::AddRef() {
    return ++mRefCount;
}

// Deletes at a count of 1 and also at 0, so a Release without an earlier AddRef destroys the
// object.
uint32_t cDeviceResourceIterator::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// The copy shares the set and starts with a count of 0; the caller has to take the first
// reference.
cDeviceResourceIterator* cDeviceResourceIterator::Clone() const {
    return new cDeviceResourceIterator(mSet, mPosition);
}

// Compares positions and not sets, so two end iterators are equal even when they come from
// different managers.
bool cDeviceResourceIterator::Equal(const cIVXIterator<cIDeviceResource*>* other) const {
    const auto* same = dynamic_cast<const cDeviceResourceIterator*>(other);
    return same != nullptr && same->mPosition == mPosition;
}

cIDeviceResource* cDeviceResourceIterator::Current() const {
    return mPosition;
}

void cDeviceResourceIterator::Next() {
    if (mPosition != nullptr) {
        mPosition = FirstAfter(*mSet, mPosition);
    }
}

// Steps back from the end to the last resource, and stays put on the first. If the resource at the
// position was removed, lower_bound finds its successor and the step goes to the nearest smaller
// pointer: with B gone from A, B, C it finds C and moves to A.
void cDeviceResourceIterator::Prev() {
    if (mSet->empty()) {
        mPosition = nullptr;
        return;
    }
    if (mPosition == nullptr) {
        mPosition = *mSet->rbegin();
        return;
    }
    auto at = mSet->lower_bound(mPosition);
    if (at != mSet->begin()) {
        mPosition = *std::prev(at);
    }
}

// Pairs with the operator delete below, which uses free; change both together.
void* cDeviceResourceIterator::operator new(std::size_t size) {
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

void cDeviceResourceIterator::operator delete(void* pointer) {
    std::free(pointer);
}

// --- manager --------------------------------------------------------------------------------------------

cDeviceResourceManagerDX::cDeviceResourceManagerDX(cIDeviceDX* device)
    : mDevice(device), mResources(std::make_shared<tDeviceResourceSet>()) {}

// Shuts no resource down; Shutdown has to run before this. The set itself lives on while an
// iterator still holds it.
cDeviceResourceManagerDX::~cDeviceResourceManagerDX() = default;

bool cDeviceResourceManagerDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIDeviceResourceManager::kIID)) {
        return false;
    }
    *out = static_cast<cIDeviceResourceManager*>(this);
    AddRef();
    return true;
}

uint32_t cDeviceResourceManagerDX::AddRef() {
    return ++mRefCount;
}

uint32_t cDeviceResourceManagerDX::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIDevice* cDeviceResourceManagerDX::AsIDevice() {
    return mDevice;
}
const cIDevice* cDeviceResourceManagerDX::AsIDevice() const {
    return mDevice;
}

IDirect3DDevice9* cDeviceResourceManagerDX::Direct3DDevice() const {
    return mDevice != nullptr ? mDevice->Direct3DDevice() : nullptr;
}

// Null is ignored and a repeated registration changes nothing. No memory is accounted for here.
void cDeviceResourceManagerDX::RegisterDeviceResource(cIDeviceResource* resource) {
    if (resource != nullptr) {
        mResources->insert(resource);
    }
}

void cDeviceResourceManagerDX::RegisterAllocDeviceResource(cIAllocDeviceResource* resource) {
    // A resource already in the set leaves here, so its estimate is not counted twice.
    if (resource == nullptr || !mResources->insert(resource).second) {
        return;
    }
    // A pending request is kept as it is, since adding to the mark would lose it.
    if (mMemoryChange != kRebalanceRequested) {
        mMemoryChange = SaturatingAdd(mMemoryChange, resource->LocalVideoMemorySizeEstimate());
    }
    // Drops the measurement, so the next balancing measures again.
    if (resource->AllocationType() == 0) {
        mAvailableTextureMemory = 0;
    }
}

void cDeviceResourceManagerDX::UnregisterDeviceResource(cIDeviceResource* resource) {
    mResources->erase(resource);
}

void cDeviceResourceManagerDX::UnregisterAllocDeviceResource(cIAllocDeviceResource* resource) {
    // The estimate is subtracted only for a resource that was really registered, which keeps it
    // paired with the addition made on registration.
    if (resource == nullptr || mResources->erase(resource) == 0) {
        return;
    }
    if (mDevice == nullptr) {
        mAvailableTextureMemory = 0;
        return;
    }
    mDevice->FlushDriverCommandQueue();
    if (mDevice->IsOperational()) {
        if (mMemoryChange != kRebalanceRequested) {
            mMemoryChange =
                SaturatingAdd(mMemoryChange, -static_cast<int64_t>(resource->LocalVideoMemorySizeEstimate()));
        }
        if (resource->AllocationType() == 0) {
            mAvailableTextureMemory = 0;
        }
    } else {
        // On a device that is not operational the memory change stays as it was, and only the
        // measurement is dropped.
        mAvailableTextureMemory = 0;
    }
}

// Both ends refer to the live set. A resource registered during the walk is visited if its pointer
// lies after the current position.
tDeviceResourceSequence cDeviceResourceManagerDX::RegisteredDeviceResources() {
    cIDeviceResource* first = mResources->empty() ? nullptr : *mResources->begin();
    cKJAutoRefCount<cIDeviceResourceIterator> begin(new cDeviceResourceIterator(mResources, first));
    cKJAutoRefCount<cIDeviceResourceIterator> end(new cDeviceResourceIterator(mResources, nullptr));
    return tDeviceResourceSequence(begin, end);
}

// Stores the settings and requests a rebalance, so they take effect at the next
// BalanceTextureMemory however small the memory change is. `percent` counts out of 100.
void cDeviceResourceManagerDX::SetBalanceManagedTexturesMemory(bool enable, float percent,
                                                               uint32_t threshold) {
    mBalancingEnabled = enable;
    mPercent = percent;
    mThreshold = threshold;
    SetBalanceTextureMemoryReq();
}

void cDeviceResourceManagerDX::SetBalanceTextureMemoryReq() {
    // The mark gets past the threshold test in BalanceTextureMemory, and the zero below forces a
    // new measurement there.
    mMemoryChange = kRebalanceRequested;
    mAvailableTextureMemory = 0;
}

void cDeviceResourceManagerDX::EvictAndMeasure() {
    IDirect3DDevice9* device = Direct3DDevice();
    if (device == nullptr) {
        return;
    }
    mDevice->FlushDriverCommandQueue();
    // Evicting first makes the memory held by managed textures count as available in the
    // measurement.
    const HRESULT result = device->EvictManagedResources();
    // A negative HRESULT is a failure; throwing here leaves the previous measurement in place.
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
    mAvailableTextureMemory = device->GetAvailableTextureMem();
}

bool cDeviceResourceManagerDX::cLessBalanceTextureInfo::operator()(const cBalanceTextureInfo& a,
                                                                   const cBalanceTextureInfo& b) const {
    // The weight is the estimated size times the inverse of the relative resolution: 1 MB at
    // resolution 0.5 has scale 2 and weighs as much as 2 MB at full resolution.
    return static_cast<float>(a.estimate) * a.scale < static_cast<float>(b.estimate) * b.scale;
}

// Collects the managed textures at full detail, works out a budget, then drops mip levels from the
// heaviest texture until the total fits or nothing more can be dropped.
void cDeviceResourceManagerDX::BalanceTextureMemory() {
    const bool requested = mMemoryChange == kRebalanceRequested;
    // Shrinking counts like growing. With the default threshold a change of exactly 0x200000 still
    // returns below; one more goes on.
    const int64_t memoryChange = std::abs(static_cast<int64_t>(mMemoryChange));
    if (!requested && memoryChange <= mThreshold && static_cast<int64_t>(mResolutionChange) <= mThreshold) {
        return;
    }
    // 1.
    uint64_t total = 0;
    mWork.clear();
    for (cIDeviceResource* resource : *mResources) {
        void* out = nullptr;
        if (!resource->QueryInterface(cITextureBaseDX::kIID, &out) || out == nullptr) {
            continue;
        }
        auto* texture = static_cast<cITextureBaseDX*>(out);
        // The reference is given back at once and the work list holds bare pointers, so no
        // collected texture may be destroyed before the list is cleared.
        texture->Release();
        if (texture->AllocationType() != 1) {
            continue;
        }
        // Starts again from full detail, so a texture lowered by an earlier balancing can regain
        // its levels when memory allows.
        if (IDirect3DBaseTexture9* direct3D = texture->Direct3DBaseTexture()) {
            direct3D->SetLOD(0);
        }
        const uint32_t estimate = texture->LocalVideoMemorySizeEstimate();
        total += estimate;
        // A relative resolution of zero or less would give an unusable scale, so it counts as 1.
        const float resolution = texture->RelativeResolution();
        mWork.push_back({texture, 0, estimate, resolution > 0.0f ? 1.0f / resolution : 1.0f});
    }
    // 2. and 3.
    if (mAvailableTextureMemory == 0) {
        // Without a Direct3D device the value stays 0, the budget becomes 0, and an enabled
        // balancing takes the textures down to their size limit.
        EvictAndMeasure();
    }
    // The comparison keeps the unsigned subtraction from wrapping. At 95 percent, 200,000,000
    // usable bytes give a budget of 190,000,000.
    const uint32_t usable = mAvailableTextureMemory > mAdjustment ? mAvailableTextureMemory - mAdjustment : 0;
    const auto budget = static_cast<uint64_t>(static_cast<double>(usable) * mPercent / 100.0);
    // 4.
    uint32_t smallest = 64;
    if (mDevice != nullptr && mDevice->AsIDeviceEnumDX() != nullptr) {
        smallest = mDevice->AsIDeviceEnumDX()->IntConfigFlag(nDeviceEnumCaps::kMinTextureDimensionForBalance);
    }
    // 5.
    auto setLevel = [](const cBalanceTextureInfo& entry) {
        if (IDirect3DBaseTexture9* direct3D = entry.texture->Direct3DBaseTexture()) {
            // Entries still at level 0 were set to it during collection, so they cause no second
            // SetLOD.
            if (direct3D->GetLOD() != entry.level) {
                direct3D->SetLOD(entry.level);
            }
        }
    };
    // When balancing is off, the entries keep level 0 and the textures stay at full detail.
    if (mBalancingEnabled) {
        bool modulate = true;
        if (mDevice != nullptr && mDevice->AsIDeviceEnum() != nullptr) {
            if (cIVXPropertySet* properties = mDevice->AsIDeviceEnum()->DevicePropertySet()) {
                AnyBoolean value(true);
                properties->Value(ibasic_string<char>("modulateClampedTextureDim"), &value);
                modulate = value.Get();
            }
        }
        const cLessBalanceTextureInfo less;
        std::make_heap(mWork.begin(), mWork.end(), less);
        // Each turn raises one entry's level, bounded by its level count, or removes an entry, so
        // the loop ends. With total 100 and budget 90, dropping a top level of size 30 leaves 70
        // and stops it.
        while (budget < total && !mWork.empty()) {
            std::pop_heap(mWork.begin(), mWork.end(), less);
            cBalanceTextureInfo& entry = mWork.back();
            const uint32_t next = entry.level + 1;
            // With modulation the size test uses the scaled dimension: a next level 32 wide at
            // scale 2 counts as 64 and passes a limit of 64; without modulation it fails.
            const float scale = modulate ? entry.scale : 1.0f;
            const float limit = static_cast<float>(smallest);
            if (next < entry.texture->NumLevels() &&
                scale * static_cast<float>(entry.texture->Width(next)) >= limit &&
                scale * static_cast<float>(entry.texture->Height(next)) >= limit) {
                // The memory freed is that of the level being left, so it must be read before the
                // level advances.
                const uint32_t freed =
                    entry.texture->LocalVideoMemoryDataSizeEstimateForMipLevel(entry.level);
                // Estimates are approximate; the minimum keeps the unsigned values from wrapping
                // below zero.
                entry.estimate -= std::min(freed, entry.estimate);
                entry.level = next;
                total -= std::min<uint64_t>(freed, total);
                // The entry now weighs less, so it goes back into the heap at its new place.
                std::push_heap(mWork.begin(), mWork.end(), less);
            } else {
                // This texture can go no lower. Its level is applied now because the final loop
                // sees only entries still in the list.
                setLevel(entry);
                mWork.pop_back();
            }
        }
    }
    // 6. and 7.
    for (const cBalanceTextureInfo& entry : mWork) {
        setLevel(entry);
    }
    mWork.clear();
    // Clearing the mark here, at the end, leaves the request pending if the eviction above throws.
    mMemoryChange = 0;
    mResolutionChange = 0;
}

void cDeviceResourceManagerDX::FreeDeviceMemoryForManagedResources() {
    if (mDevice != nullptr && mDevice->IsOperational()) {
        EvictAndMeasure();
    } else {
        mAvailableTextureMemory = 0;
    }
}

// Adds up magnitudes, so opposite changes do not cancel: -5 and then 3 add 8. Returns this call's
// magnitude, not the sum. The smallest int32 has no positive counterpart and becomes the largest.
int32_t cDeviceResourceManagerDX::RelativeResolutionChangeDelta(int32_t delta) {
    const int32_t magnitude =
        delta == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : std::abs(delta);
    mResolutionChange = static_cast<int32_t>(std::min<int64_t>(
        static_cast<int64_t>(mResolutionChange) + magnitude, std::numeric_limits<int32_t>::max()));
    return magnitude;
}

cBalanceManagedTexturesMemoryInfo cDeviceResourceManagerDX::BalanceManagedTexturesMemoryInfo() const {
    return cBalanceManagedTexturesMemoryInfo{mBalancingEnabled, mPercent, mThreshold};
}

// Asks the device afresh without evicting and leaves the stored measurement alone.
uint32_t cDeviceResourceManagerDX::AvailableLocalVideoMemoryEstimate() const {
    IDirect3DDevice9* device = Direct3DDevice();
    if (mDevice == nullptr || !mDevice->IsOperational() || device == nullptr) {
        return 0;
    }
    const uint32_t available = device->GetAvailableTextureMem();
    return available > mAdjustment ? available - mAdjustment : 0;
}

float cDeviceResourceManagerDX::AvailableTextureMemoryPercent() const {
    return mPercent;
}

// The position moves strictly upward in pointer order, so the walk ends; a resource registered
// meanwhile at a lower pointer is not visited.
template <class F> void cDeviceResourceManagerDX::ShutDownWhere(F condition) {
    cIDeviceResource* current = mResources->empty() ? nullptr : *mResources->begin();
    while (current != nullptr) {
        if (condition(current)) {
            current->Shutdown();
        }
        // Found again from the position's value: the shut-down may have removed any resources.
        current = FirstAfter(*mResources, current);
    }
}

// Has to run before the reset, because Direct3D 9 refuses to reset while default-pool resources
// still exist.
void cDeviceResourceManagerDX::PreSetup() {
    SetBalanceTextureMemoryReq();
    ShutDownWhere([](cIDeviceResource* resource) { return !resource->SurvivesDeviceSetup(); });
}

void cDeviceResourceManagerDX::Setup(IDirect3DDevice9*, bool) {
    ShutDownWhere([](cIDeviceResource* resource) { return !resource->ValidateResource(); });
}

void cDeviceResourceManagerDX::Shutdown() {
    // Starts from the first resource each time, because one Shutdown may unregister others too.
    while (!mResources->empty()) {
        cIDeviceResource* first = *mResources->begin();
        first->Shutdown();
        if (!mResources->empty() && *mResources->begin() == first) {
            // A resource that stays registered after its Shutdown would keep this loop going for ever.
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .VSprintf("Device resource %p did not unregister in its Shutdown; removed\n",
                          static_cast<void*>(first));
            mResources->erase(mResources->begin());
        }
    }
}

void cDeviceResourceManagerDX::DetermineTextureMemoryAdjustment(uint32_t, IDirect3DDevice9* device,
                                                                D3DDEVTYPE type) {
    // Works on the device passed in, which need not be the owner's current one; null falls back to
    // the owner's.
    if (device == nullptr) {
        device = Direct3DDevice();
    }
    auto evict = [&] {
        if (mDevice != nullptr) {
            mDevice->FlushDriverCommandQueue();
        }
        const HRESULT result = device->EvictManagedResources();
        if (result < 0) {
            throw nKJGraphic4::cD3DException(result);
        }
    };
    if (device != nullptr) {
        evict();
    }
    // Must come before the measurement below, since the request resets the stored memory to 0.
    SetBalanceTextureMemoryReq();
    mAdjustment = 0;
    const bool adjust =
        mDevice == nullptr || mDevice->AsIDeviceEnumDX() == nullptr ||
        !mDevice->AsIDeviceEnumDX()->BoolConfigFlag(nDeviceEnumCaps::kDisableTexMemEstimateAdjustment);
    // For reference and software devices the measurement stays 0 and is left to the next
    // balancing.
    if (device != nullptr && type != D3DDEVTYPE_REF && type != D3DDEVTYPE_SW && adjust) {
        evict();
        mAvailableTextureMemory = device->GetAvailableTextureMem();
    }
}

} // namespace nVXGraphic4
