#pragma once

#include <cstdint>
#include <vector>

#include "graphics/device/VXGraphic4DeviceStateDX.h"

// A state block: the packed record of how the device state differs from its defaults in the material
// category, the geometry category or both. Equal captures are one object (the device state interns them),
// so renderers compare blocks by pointer. The data lives in memory only and is never written to a file;
// the Direct3D pointers in it are host-sized and each carries one reference.
//
// Data: a header (total size 16-bit, categories, change count, offsets of the material and geometry
// sections, 0xFFFF when absent), then the material section (its 84-byte mask; textures; vertex
// processing; pixel shader; render states; texture stages; samplers; texture transforms; material) and the
// geometry section (its 4-byte mask; declaration; streams; index buffer), each list led by its count.
namespace nVXGraphic4 {

class cStateBlockDX : public cIStateBlock {
public:
    static constexpr uint32_t kHeaderSize = 8;
    static constexpr uint16_t kNoSection = 0xFFFF;

    // Built from a filled work area; not yet initialised (no device state, not registered).
    explicit cStateBlockDX(const cCapturedDifferentialState& capture);
    ~cStateBlockDX() override;
    cStateBlockDX(const cStateBlockDX&) = delete;
    cStateBlockDX& operator=(const cStateBlockDX&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    void Shutdown() override;
    cIDevice* Device() override;
    bool IsInitialized() const override { return mDeviceState != nullptr; }
    const cIDevice* Device() const override;
    uint32_t SystemMemorySizeEstimate() const override { return static_cast<uint32_t>(mData.size()) + 24; }
    bool SurvivesDeviceSetup() const override { return false; }
    bool ValidateResource() const override { return false; }
    uint32_t Categories() const override { return mData.size() > 2 ? mData[2] : 0; }

    void Initialize(cDeviceStateDX* deviceState);
    const std::vector<uint8_t>& Data() const { return mData; }
    uint16_t MaterialOffset() const;
    uint16_t GeometryOffset() const;
    uint32_t NumChanges() const { return mData.size() > 3 ? mData[3] : 0; }
    const tMaterialStateMask* MaterialMask() const;
    const tGeometryStateMask* GeometryMask() const;

private:
    uint32_t mRefCount = 0;
    cDeviceStateDX* mDeviceState = nullptr;
    std::vector<uint8_t> mData;
};

// Orders blocks by data size, then data bytes as unsigned bytes.
struct cLessStateBlockDX {
    bool operator()(const cStateBlockDX* a, const cStateBlockDX* b) const;
};
// Orders blocks by data size alone.
struct cLessStateBlockDXSize {
    bool operator()(const cStateBlockDX* a, const cStateBlockDX* b) const {
        return a->Data().size() < b->Data().size();
    }
};

} // namespace nVXGraphic4
