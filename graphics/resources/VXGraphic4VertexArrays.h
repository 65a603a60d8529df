#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/device/VXGraphic4Interfaces.h"

// Vertex component arrays (one stream of a vertex format) and 16-bit index arrays over Direct3D buffers,
// each static (filled once, drawn many times) or dynamic (refilled every frame through a reserve-and-lock
// ring that never waits for the device).
namespace nVXGraphic4 {

// The operations every vertex or index array adds to the device-resource contract.
class cIVertexBufferAccess : public cIVertexBuffer {
public:
    static constexpr uint32_t kIID = 0xFB7A964E;
    // Static arrays: 0 locks for reading, any other value for writing. Dynamic arrays ignore it.
    using tLockFlags = uint32_t;

    // The data of the locked range, or null when nothing can be locked. Size 0 is the whole buffer
    // (static) or the reserved range (dynamic).
    virtual void* Lock(tLockFlags flags, uint32_t offset, uint32_t size) = 0;
    virtual void Unlock() = 0;
    virtual uint32_t CreateFlags() const = 0;
    virtual uint32_t Size() const = 0;
    virtual uint32_t Locks() const = 0;

protected:
    ~cIVertexBufferAccess() = default;
};

class cIDynamicVertexBuffer : public cIVertexBufferAccess {
public:
    static constexpr uint32_t kIID = 0x7C0503F9;
    // Returned by Reserve when nothing could be reserved.
    static constexpr uint32_t kNoReservation = 0xFFFFFFFF;

    // Reserves `count` items of `stride` bytes; the number of the first reserved item.
    virtual uint32_t Reserve(uint32_t stride, uint32_t count) = 0;
    virtual uint32_t MaxReserve() const = 0;
    virtual uint32_t RangeStart() const = 0;

protected:
    ~cIDynamicVertexBuffer() = default;
};

// Create flags: bit 0 a buffer for hardware vertex processing, bit 1 one for software processing.
inline constexpr uint32_t kArrayHardwareProcessing = 1;
inline constexpr uint32_t kArraySoftwareProcessing = 2;

#define VX_ARRAY_INTERFACE(Name, Base, IID)                                                                   \
    class Name : public Base {                                                                                \
    public:                                                                                                   \
        static constexpr uint32_t kIID = IID;                                                                 \
        virtual bool Init(cIDevice* device, uint32_t length, uint32_t createFlags) = 0;                      \
                                                                                                              \
    protected:                                                                                                \
        ~Name() = default;                                                                                    \
    };
VX_ARRAY_INTERFACE(cIStaticVertexComponentArray, cIVertexBufferAccess, 0xFBFFEC42)
VX_ARRAY_INTERFACE(cIDynamicVertexComponentArray, cIDynamicVertexBuffer, 0xFBFFFCD7)
VX_ARRAY_INTERFACE(cIStaticVertexIndexArray, cIVertexBufferAccess, 0xDBFFF0DE)
VX_ARRAY_INTERFACE(cIDynamicVertexIndexArray, cIDynamicVertexBuffer, 0x3C0437F9)
#undef VX_ARRAY_INTERFACE

// The Direct3D views of the arrays.
class cIVertexComponentArrayDX : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5B7A96C6;
    virtual cIVertexBufferAccess* AsIVertexBuffer() = 0;
    virtual cIDeviceDX* DeviceDX() = 0;
    virtual const cIVertexBufferAccess* AsIVertexBuffer() const = 0;
    // Borrowed.
    virtual IDirect3DVertexBuffer9* Direct3DVertexBuffer() const = 0;

protected:
    ~cIVertexComponentArrayDX() = default;
};

class cIVertexIndexArrayDX : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xBB813FED;
    virtual cIVertexBufferAccess* AsIVertexBuffer() = 0;
    virtual cIDeviceDX* DeviceDX() = 0;
    virtual const cIVertexBufferAccess* AsIVertexBuffer() const = 0;
    // Borrowed.
    virtual IDirect3DIndexBuffer9* Direct3DIndexBuffer() const = 0;

protected:
    ~cIVertexIndexArrayDX() = default;
};

// The Direct3D usage and pool of an array's create flags, given what the device can process.
struct tUsageAndPool {
    uint32_t usage;
    D3DPOOL pool;
    friend bool operator==(const tUsageAndPool&, const tUsageAndPool&) = default;
};
tUsageAndPool StaticUsageAndPool(uint32_t createFlags, bool hardware, bool software);
tUsageAndPool DynamicUsageAndPool(uint32_t createFlags, bool hardware, bool software);

// The class ids.
inline constexpr uint32_t kStaticVertexComponentArrayCLSID = 0x3BFFEC52;
inline constexpr uint32_t kDynamicVertexComponentArrayCLSID = 0xBBFFFCE5;
inline constexpr uint32_t kStaticVertexIndexArrayCLSID = 0x9BFFF0EA;
inline constexpr uint32_t kDynamicVertexIndexArrayCLSID = 0x9C043807;

namespace nArrayKind {
// What distinguishes vertex from index buffers.
struct tVertex {
    using tBuffer = IDirect3DVertexBuffer9;
    using tDesc = D3DVERTEXBUFFER_DESC;
    using tView = cIVertexComponentArrayDX;
    static constexpr bool kIndex = false;
    static constexpr uint32_t kBufferIID = 0x0998D7E9;
};
struct tIndex {
    using tBuffer = IDirect3DIndexBuffer9;
    using tDesc = D3DINDEXBUFFER_DESC;
    using tView = cIVertexIndexArrayDX;
    static constexpr bool kIndex = true;
    static constexpr uint32_t kBufferIID = 0x4998D917;
};
} // namespace nArrayKind

// The shared part of the four arrays; `I` is the static or dynamic interface, `Kind` the buffer kind.
template <class I, class Kind, bool Dynamic> class cVertexArrayDX : public I, public Kind::tView {
public:
    using tBuffer = typename Kind::tBuffer;

    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    static void operator delete(void* memory) { std::free(memory); }

    cVertexArrayDX() = default;
    virtual ~cVertexArrayDX();
    cVertexArrayDX(const cVertexArrayDX&) = delete;
    cVertexArrayDX& operator=(const cVertexArrayDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    void Shutdown() override;
    cIDevice* Device() override { return mDevice; }
    bool IsInitialized() const override { return mBuffer != nullptr; }
    const cIDevice* Device() const override { return mDevice; }
    uint32_t SystemMemorySizeEstimate() const override;
    bool SurvivesDeviceSetup() const override;
    bool ValidateResource() const override;

    void SetPriority(uint32_t priority) override;
    void Warm() override;
    uint32_t AllocationType() const override;
    uint32_t LocalVideoMemorySizeEstimate() const override;
    uint32_t Priority() const override;

    void* Lock(cIVertexBufferAccess::tLockFlags flags, uint32_t offset, uint32_t size) override;
    void Unlock() override;
    uint32_t CreateFlags() const override { return mCreateFlags; }
    uint32_t Size() const override;
    uint32_t Locks() const override { return mLockCount; }

    bool Init(cIDevice* device, uint32_t length, uint32_t createFlags) override;

    cIVertexBufferAccess* AsIVertexBuffer() override { return this; }
    cIDeviceDX* DeviceDX() override { return mDevice; }
    const cIVertexBufferAccess* AsIVertexBuffer() const override { return this; }

    // The dynamic arrays' ring.
    uint32_t ReserveRange(uint32_t stride, uint32_t count);

    tBuffer* Buffer() const { return mBuffer; }

protected:
    typename Kind::tDesc Description() const;

    uint32_t mCreateFlags = 0;
    uint32_t mLockCount = 0;
    cIDeviceDX* mDevice = nullptr;
    tBuffer* mBuffer = nullptr;
    uint32_t mRefCount = 0;
    // Dynamic arrays only.
    uint32_t mRangeStart = 0;
    uint32_t mReservedSize = 0;
    uint32_t mMaxReserve = 0;
    // The last Reserve could not reserve anything: Lock gives null until the next one that can.
    bool mNoReservation = false;
};

template <class I> using cVertexComponentArrayDX = cVertexArrayDX<I, nArrayKind::tVertex, false>;

class cStaticVertexComponentArrayDX final
    : public cVertexArrayDX<cIStaticVertexComponentArray, nArrayKind::tVertex, false> {
public:
    IDirect3DVertexBuffer9* Direct3DVertexBuffer() const override { return mBuffer; }
};

class cDynamicVertexComponentArrayDX final
    : public cVertexArrayDX<cIDynamicVertexComponentArray, nArrayKind::tVertex, true> {
public:
    uint32_t Reserve(uint32_t stride, uint32_t count) override { return ReserveRange(stride, count); }
    uint32_t MaxReserve() const override { return mMaxReserve; }
    uint32_t RangeStart() const override { return mRangeStart; }
    IDirect3DVertexBuffer9* Direct3DVertexBuffer() const override { return mBuffer; }
};

class cStaticVertexIndexArrayDX final : public cVertexArrayDX<cIStaticVertexIndexArray, nArrayKind::tIndex, false> {
public:
    IDirect3DIndexBuffer9* Direct3DIndexBuffer() const override { return mBuffer; }
};

class cDynamicVertexIndexArrayDX final
    : public cVertexArrayDX<cIDynamicVertexIndexArray, nArrayKind::tIndex, true> {
public:
    uint32_t Reserve(uint32_t stride, uint32_t count) override { return ReserveRange(stride, count); }
    uint32_t MaxReserve() const override { return mMaxReserve; }
    uint32_t RangeStart() const override { return mRangeStart; }
    IDirect3DIndexBuffer9* Direct3DIndexBuffer() const override { return mBuffer; }
};

cIVXUnknown* VXCOM_nVXGraphic4_CreatecStaticVertexComponentArrayDX();
uint32_t VXCOM_nVXGraphic4_cStaticVertexComponentArrayDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX();
uint32_t VXCOM_nVXGraphic4_cDynamicVertexComponentArrayDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecStaticVertexIndexArrayDX();
uint32_t VXCOM_nVXGraphic4_cStaticVertexIndexArrayDXCLSID();
cIVXUnknown* VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX();
uint32_t VXCOM_nVXGraphic4_cDynamicVertexIndexArrayDXCLSID();

} // namespace nVXGraphic4
