/*
 * Implements static and dynamic vertex and index buffers over Direct3D 9 with one class template.
 * Init chooses usage and memory pool from the creation flags and the device's abilities, creates
 * the buffer and registers the object with the device's resource manager; Shutdown undoes this. A
 * static array is locked at plain byte offsets. A dynamic array works as a ring: ReserveRange
 * claims the next stretch, and Lock then addresses bytes relative to it. Direct3D failures surface
 * as exceptions, apart from the memory and driver errors that make Init return false.
 */
#include "graphics/resources/VXGraphic4VertexArrays.h"

#include "graphics/device/KJGraphic4D3DException.h"

namespace nVXGraphic4 {

namespace {

// Together with D3DERR_OUTOFVIDEOMEMORY, these two results make Init return false instead of
// throwing.
constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT kDriverInternalError = static_cast<HRESULT>(0x88760827);
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageSoftwareProcessing = 0x10;

// Failure codes have the top bit set and so are negative; success codes other than zero pass.
void Check(HRESULT result) {
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
}

// Whether the device can do hardware and software vertex processing.
void ProcessingOf(cIDevice* device, bool& hardware, bool& software) {
    // With no device or no enumeration both answers are false, and the static choice then falls
    // back to plain system memory.
    const cIDeviceEnum* enumeration = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    hardware = enumeration != nullptr && (enumeration->BoolCap(0) || enumeration->BoolCap(2));
    software = enumeration != nullptr && (enumeration->BoolCap(1) || enumeration->BoolCap(3));
}

// The type of the out pointer selects between the two overloads, so Init can use one call for
// vertices and indices. The 0 after the usage means that no fixed vertex format is tied to the
// buffer.
HRESULT CreateBuffer(IDirect3DDevice9* device, uint32_t length, tUsageAndPool usage, IDirect3DVertexBuffer9** out) {
    return device->CreateVertexBuffer(length, usage.usage, 0, usage.pool, out, nullptr);
}

// Indices are always 16 bits wide; ReserveRange depends on this when it divides a byte position by
// 2.
HRESULT CreateBuffer(IDirect3DDevice9* device, uint32_t length, tUsageAndPool usage, IDirect3DIndexBuffer9** out) {
    return device->CreateIndexBuffer(length, usage.usage, D3DFMT_INDEX16, usage.pool, out, nullptr);
}

} // namespace

// Drops each requested kind of processing that the device lacks, then maps what remains. Asking
// for both on a device without software processing leaves the hardware bit, which gives the
// managed pool with no extra usage.
tUsageAndPool StaticUsageAndPool(uint32_t createFlags, bool hardware, bool software) {
    uint32_t flags = createFlags & 3;
    if (!hardware) {
        flags &= ~kArrayHardwareProcessing;
    }
    if (!software) {
        flags &= ~kArraySoftwareProcessing;
    }
    // The mask above leaves values 0 to 3, so the default case is reached only when no processing
    // is left.
    switch (flags) {
    case 1: return {0, D3DPOOL_MANAGED};
    case 2: return {kUsageSoftwareProcessing, D3DPOOL_SYSTEMMEM};
    case 3: return {kUsageSoftwareProcessing, D3DPOOL_MANAGED};
    default: return {0, D3DPOOL_SYSTEMMEM};
    }
}

// Unlike the static choice, this swaps an unsupported single request for the other kind instead of
// dropping it. The comparison is with the whole value, so a combination of flags is never swapped
// and ends up in system memory without the software usage. The else keeps a swapped request from
// being swapped straight back on a device with neither ability.
tUsageAndPool DynamicUsageAndPool(uint32_t createFlags, bool hardware, bool software) {
    uint32_t flags = createFlags;
    if (flags == kArrayHardwareProcessing && !hardware) {
        flags = kArraySoftwareProcessing;
    } else if (flags == kArraySoftwareProcessing && !software) {
        flags = kArrayHardwareProcessing;
    }
    // Direct3D does not allow dynamic buffers in the managed pool, which leaves the default pool
    // and system memory.
    tUsageAndPool result{D3DUSAGE_DYNAMIC | kUsageWriteOnly, flags == kArrayHardwareProcessing ? D3DPOOL_DEFAULT
                                                                                               : D3DPOOL_SYSTEMMEM};
    if (flags == kArraySoftwareProcessing) {
        result.usage |= kUsageSoftwareProcessing;
    }
    return result;
}

template <class I, class Kind, bool Dynamic> cVertexArrayDX<I, Kind, Dynamic>::~cVertexArrayDX() {
    Shutdown();
    if (mBuffer != nullptr) {
        mBuffer->Release();
        mBuffer = nullptr;
    }
}

template <class I, class Kind, bool Dynamic>
bool cVertexArrayDX<I, Kind, Dynamic>::QueryInterface(uint32_t iid, void** out) {
    // These ids hand out the Direct3D buffer without adding a reference, so the caller must not
    // release it. The answer is true even when no buffer is held, so the pointer itself needs a
    // null test.
    if (iid == Kind::kBufferIID || iid == 0xCB60E61D) {
        if (out == nullptr) {
            return false;
        }
        *out = mBuffer;
        return true;
    }
    if (out == nullptr) {
        return false;
    }
    if (iid == Kind::tView::kIID) {
        *out = static_cast<typename Kind::tView*>(this);
        AddRef();
        return true;
    }
    bool own = iid == cIVXUnknown::kIID || iid == cIAllocDeviceResource::kIID || iid == cIDeviceResource::kIID ||
               iid == cIVertexBufferAccess::kIID || iid == I::kIID;
    if constexpr (Dynamic) {
        own = own || iid == cIDynamicVertexBuffer::kIID;
    }
    if (!own) {
        return false;
    }
    *out = static_cast<I*>(this);
    AddRef();
    return true;
}

// A count of 0 is treated like 1, so releasing an object that nobody referenced destroys it
// instead of counting below zero. After a return of 0 the pointer is dead.
template <class I, class Kind, bool Dynamic> uint32_t cVertexArrayDX<I, Kind, Dynamic>::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Returns at once without a buffer, so repeated calls do no harm. The object leaves the manager
// while mDevice is still set, since the manager is reached through it. The range fields are
// cleared too, so a later Init starts from an empty ring.
template <class I, class Kind, bool Dynamic> void cVertexArrayDX<I, Kind, Dynamic>::Shutdown() {
    if (mBuffer == nullptr) {
        return;
    }
    if (mDevice != nullptr) {
        if (cIDeviceResourceManager* manager = mDevice->AsIDeviceResourceManager()) {
            manager->UnregisterAllocDeviceResource(this);
        }
    }
    mBuffer->Release();
    mBuffer = nullptr;
    mCreateFlags = 0;
    mLockCount = 0;
    mDevice = nullptr;
    mRangeStart = 0;
    mReservedSize = 0;
    mMaxReserve = 0;
    mNoReservation = false;
}

// Needs a buffer and does not test for one; each caller here checks mBuffer first.
template <class I, class Kind, bool Dynamic>
typename Kind::tDesc cVertexArrayDX<I, Kind, Dynamic>::Description() const {
    typename Kind::tDesc description{};
    Check(mBuffer->GetDesc(&description));
    return description;
}

template <class I, class Kind, bool Dynamic>
uint32_t cVertexArrayDX<I, Kind, Dynamic>::SystemMemorySizeEstimate() const {
    const uint32_t own = static_cast<uint32_t>(sizeof(*this));
    if (mBuffer == nullptr) {
        return own;
    }
    const auto description = Description();
    // A managed buffer has a system copy as well as a video one, so its size counts both here and
    // in LocalVideoMemorySizeEstimate.
    return description.Pool != D3DPOOL_DEFAULT ? own + description.Size : own;
}

// Direct3D requires default-pool resources to be released before a device reset; those in other
// pools remain.
template <class I, class Kind, bool Dynamic> bool cVertexArrayDX<I, Kind, Dynamic>::SurvivesDeviceSetup() const {
    return mBuffer != nullptr && Description().Pool != D3DPOOL_DEFAULT;
}

template <class I, class Kind, bool Dynamic> bool cVertexArrayDX<I, Kind, Dynamic>::ValidateResource() const {
    if constexpr (Dynamic) {
        return false;
    } else {
        if (mBuffer == nullptr || mDevice == nullptr) {
            return false;
        }
        // Repeats the choice made by Init with the device's present abilities and compares it with
        // what the buffer reports. A difference means that the buffer no longer suits the device.
        bool hardware = false;
        bool software = false;
        ProcessingOf(mDevice, hardware, software);
        const auto description = Description();
        return StaticUsageAndPool(mCreateFlags, hardware, software) ==
               tUsageAndPool{description.Usage, description.Pool};
    }
}

template <class I, class Kind, bool Dynamic> void cVertexArrayDX<I, Kind, Dynamic>::SetPriority(uint32_t priority) {
    if (mBuffer != nullptr) {
        mBuffer->SetPriority(priority);
    }
}

template <class I, class Kind, bool Dynamic> void cVertexArrayDX<I, Kind, Dynamic>::Warm() {
    if (mBuffer != nullptr) {
        mBuffer->PreLoad();
    }
}

template <class I, class Kind, bool Dynamic> uint32_t cVertexArrayDX<I, Kind, Dynamic>::Priority() const {
    return mBuffer != nullptr ? mBuffer->GetPriority() : 0;
}

// D3DPOOL_DEFAULT is itself 0, so a result of 0 does not tell a default-pool buffer from a missing
// one.
template <class I, class Kind, bool Dynamic> uint32_t cVertexArrayDX<I, Kind, Dynamic>::AllocationType() const {
    return mBuffer != nullptr ? static_cast<uint32_t>(Description().Pool) : 0;
}

template <class I, class Kind, bool Dynamic>
uint32_t cVertexArrayDX<I, Kind, Dynamic>::LocalVideoMemorySizeEstimate() const {
    if (mBuffer == nullptr) {
        return 0;
    }
    const auto description = Description();
    return description.Pool == D3DPOOL_DEFAULT || description.Pool == D3DPOOL_MANAGED ? description.Size : 0;
}

template <class I, class Kind, bool Dynamic> uint32_t cVertexArrayDX<I, Kind, Dynamic>::Size() const {
    // For a dynamic array this is the current reservation in bytes, not the capacity of the
    // buffer.
    if constexpr (Dynamic) {
        return mReservedSize;
    } else {
        return mBuffer != nullptr ? Description().Size : 0;
    }
}

template <class I, class Kind, bool Dynamic>
void* cVertexArrayDX<I, Kind, Dynamic>::Lock(cIVertexBufferAccess::tLockFlags flags, uint32_t offset, uint32_t size) {
    if (mBuffer == nullptr) {
        return nullptr;
    }
    uint32_t start = offset;
    uint32_t lockFlags = D3DLOCK_NOSYSLOCK;
    if constexpr (Dynamic) {
        // Nothing was reserved: there is no range that may be written.
        if (mNoReservation) {
            return nullptr;
        }
        // Direct3D takes size 0 at offset 0 as the whole buffer, so a request for everything is
        // turned into the reserved byte count.
        if (size == 0) {
            size = mReservedSize;
        }
        // The offset counts from the reservation: with a range starting at 240, offset 24 locks
        // byte 264. Not overwriting is a promise to Direct3D that data in use by earlier draws is
        // left alone, so callers must stay inside their range.
        start = mRangeStart + offset;
        lockFlags |= D3DLOCK_NOOVERWRITE;
    } else if (flags == 0) {
        lockFlags |= D3DLOCK_READONLY;
    }
    // Counted before the call and taken back on failure, so a lock that threw needs no Unlock.
    ++mLockCount;
    void* data = nullptr;
    const HRESULT result = mBuffer->Lock(start, size, &data, lockFlags);
    if (result < 0) {
        --mLockCount;
        throw nKJGraphic4::cD3DException(result);
    }
    return data;
}

template <class I, class Kind, bool Dynamic> void cVertexArrayDX<I, Kind, Dynamic>::Unlock() {
    if (mBuffer == nullptr) {
        return;
    }
    // The test keeps an unmatched Unlock from taking the count below zero.
    if (mLockCount > 0) {
        --mLockCount;
    }
    Check(mBuffer->Unlock());
}

template <class I, class Kind, bool Dynamic>
uint32_t cVertexArrayDX<I, Kind, Dynamic>::ReserveRange(uint32_t stride, uint32_t count) {
    // Multiplied in 64 bits, because 65536 * 65536 would wrap to 0 in 32 bits and pass the size
    // test.
    const uint64_t bytes = static_cast<uint64_t>(stride) * count;
    // A stride of 0 has no first vertex, and a reservation larger than the buffer can never fit.
    if (mBuffer == nullptr || stride == 0 || bytes > mMaxReserve) {
        // Makes Lock return null until a later reservation succeeds.
        mNoReservation = true;
        mReservedSize = 0;
        return cIDynamicVertexBuffer::kNoReservation;
    }
    mNoReservation = false;
    uint64_t first = 0;
    uint64_t start = 0;
    if constexpr (Kind::kIndex) {
        start = static_cast<uint64_t>(mRangeStart) + mReservedSize;
    } else {
        // Rounds up to a whole vertex, since draws address vertices by number. If 100 bytes are
        // taken and the stride is 32, first is 131 / 32 = 4 and the range starts at byte 128.
        first = (static_cast<uint64_t>(mRangeStart) + mReservedSize + stride - 1) / stride;
        start = first * stride;
    }
    // A range never straddles the end. With a capacity of 1000, 64 bytes at 960 would reach 1024,
    // so the range restarts at 0.
    if (start + bytes > mMaxReserve) {
        start = 0;
        first = 0;
        // Hand the buffer back to the device so that it gives out fresh memory: what is still being drawn
        // stays untouched.
        void* data = nullptr;
        Check(mBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK));
        Check(mBuffer->Unlock());
    }
    // Both values fit in 32 bits, because the range now ends at or before mMaxReserve.
    mRangeStart = static_cast<uint32_t>(start);
    mReservedSize = static_cast<uint32_t>(bytes);
    if constexpr (Kind::kIndex) {
        // The result is an element number, not a byte offset: byte 240 is index 120.
        return mRangeStart / 2;
    } else {
        return static_cast<uint32_t>(first);
    }
}

// The new buffer is made before the old one is dropped, so a failed call leaves the array as it
// was.
template <class I, class Kind, bool Dynamic>
bool cVertexArrayDX<I, Kind, Dynamic>::Init(cIDevice* device, uint32_t length, uint32_t createFlags) {
    if (device == nullptr || !device->IsOperational()) {
        return false;
    }
    cKJAutoRefCount<cIDeviceDX> deviceDX;
    if (!device->QueryInterface(cIDeviceDX::kIID, deviceDX.AsPPVoidParam()) || deviceDX == nullptr) {
        return false;
    }
    bool hardware = false;
    bool software = false;
    ProcessingOf(device, hardware, software);
    const tUsageAndPool usage = Dynamic ? DynamicUsageAndPool(createFlags, hardware, software)
                                        : StaticUsageAndPool(createFlags, hardware, software);
    cIDeviceResourceManager* manager = deviceDX->AsIDeviceResourceManager();
    // Managed resources are asked to give up device memory first, so that the default-pool buffer
    // has a better chance of fitting.
    if (usage.pool == D3DPOOL_DEFAULT && manager != nullptr) {
        manager->FreeDeviceMemoryForManagedResources();
    }
    tBuffer* made = nullptr;
    const HRESULT result = CreateBuffer(deviceDX->Direct3DDevice(), length, usage, &made);
    if (result < 0) {
        if (made != nullptr) {
            made->Release();
        }
        if (result == D3DERR_OUTOFVIDEOMEMORY || result == kOutOfMemory || result == kDriverInternalError) {
            return false;
        }
        throw nKJGraphic4::cD3DException(result);
    }
    // A buffer held from before is let go (its registration with it).
    Shutdown();
    // These must be set after Shutdown, which clears the same fields when it drops an old buffer.
    mCreateFlags = createFlags;
    mLockCount = 0;
    mDevice = deviceDX;
    mBuffer = made;
    if constexpr (Dynamic) {
        mMaxReserve = length;
        mRangeStart = 0;
        mReservedSize = 0;
        mNoReservation = false;
    }
    // Registration comes last, when the device and buffer that the object's methods rely on are in
    // place.
    if (manager != nullptr) {
        manager->RegisterAllocDeviceResource(this);
    }
    return true;
}

// The member bodies are in a source file, so other sources can link only against the combinations
// instantiated here.
template class cVertexArrayDX<cIStaticVertexComponentArray, nArrayKind::tVertex, false>;
template class cVertexArrayDX<cIDynamicVertexComponentArray, nArrayKind::tVertex, true>;
template class cVertexArrayDX<cIStaticVertexIndexArray, nArrayKind::tIndex, false>;
template class cVertexArrayDX<cIDynamicVertexIndexArray, nArrayKind::tIndex, true>;

// Converts through the same interface that QueryInterface uses to answer the id of cIVXUnknown.
// The array is unusable until Init succeeds.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX() {
    return static_cast<cIStaticVertexComponentArray*>(new cStaticVertexComponentArrayDX());
}
uint32_t VXCOM_nVXGraphic4_cStaticVertexComponentArrayDXCLSID() { return kStaticVertexComponentArrayCLSID; }
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX() {
    return static_cast<cIDynamicVertexComponentArray*>(new cDynamicVertexComponentArrayDX());
}
uint32_t VXCOM_nVXGraphic4_cDynamicVertexComponentArrayDXCLSID() { return kDynamicVertexComponentArrayCLSID; }
cIVXUnknown* VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX() {
    return static_cast<cIStaticVertexIndexArray*>(new cStaticVertexIndexArrayDX());
}
uint32_t VXCOM_nVXGraphic4_cStaticVertexIndexArrayDXCLSID() { return kStaticVertexIndexArrayCLSID; }
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX() {
    return static_cast<cIDynamicVertexIndexArray*>(new cDynamicVertexIndexArrayDX());
}
uint32_t VXCOM_nVXGraphic4_cDynamicVertexIndexArrayDXCLSID() { return kDynamicVertexIndexArrayCLSID; }

} // namespace nVXGraphic4
