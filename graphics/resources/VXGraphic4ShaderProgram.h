/*
 * Wraps Direct3D 9 vertex and pixel shaders in reference-counted objects, defines the key by which
 * the manager sorts and shares them, and lists a program's constants and samplers. One template
 * carries the device, shader, program buffer, fragment names and info record; two small final
 * classes add the typed accessor. To look a program up, the manager fills a key record and lets
 * the comparator weigh it against listed programs. Fragment names and buffer belong to that key,
 * so changing them on a listed program disturbs the order of the list.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "d3demu/D3D9.h"
#include "d3demu/D3DXShader.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "text/KJString.h"

// Vertex and pixel programs on a device, the ordering under which the shader programs manager shares
// identical ones, and the named inputs of a compiled or linked program.
namespace nVXGraphic4 {

// The program information record, laid out over cShaderProgramInfo: kind (0 vertex, 1 pixel), the
// shader model's major and minor version (minor 255: a software profile), software processing asked
// for, and hardware processing (the byte the device state reads).
struct tShaderProgramInfoFields {
    uint32_t kind = 0;
    uint8_t major = 0;
    uint8_t minor = 0;
    bool software = false;
    bool hardware = false;
};
// The fields take 4 + 1 + 1 + 1 + 1 = 8 bytes without padding, so adding one here stops the build
// until the packed record has grown as well.
static_assert(sizeof(tShaderProgramInfoFields) == sizeof(cShaderProgramInfo));

// The kind goes through memcpy because the header is a plain byte array. A vs_2_0 program in
// hardware gives kind 0 in bytes 0 to 3, then 2, 0 and 0 in bytes 4 to 6, and 1 in the hardware
// byte.
inline cShaderProgramInfo PackProgramInfo(const tShaderProgramInfoFields& fields) {
    cShaderProgramInfo info;
    std::memcpy(info.header, &fields.kind, 4);
    info.header[4] = fields.major;
    info.header[5] = fields.minor;
    info.header[6] = fields.software ? 1 : 0;
    info.hardwareVertexProcessing = fields.hardware ? 1 : 0;
    return info;
}
// Exact inverse of PackProgramInfo; a flag byte other than 0 reads as true, although packing
// writes just 0 or 1.
inline tShaderProgramInfoFields UnpackProgramInfo(const cShaderProgramInfo& info) {
    tShaderProgramInfoFields fields;
    std::memcpy(&fields.kind, info.header, 4);
    fields.major = info.header[4];
    fields.minor = info.header[5];
    fields.software = info.header[6] != 0;
    fields.hardware = info.hardwareVertexProcessing != 0;
    return fields;
}

inline constexpr uint32_t kShaderProgramIID = 0x5B82DB15;
inline constexpr uint32_t kShaderProgramDXIID = 0xCCC09644;

class cIShaderProgramDX : public cIShaderProgram {
public:
    virtual cIDeviceDX* DeviceDX() = 0;
    virtual const void* ShaderProgram() const = 0;
    virtual uint32_t ShaderProgramByteLength() const = 0;

protected:
    // Protected and not virtual: nobody can delete a program through an interface pointer, so its
    // lifetime has to go through Release.
    ~cIShaderProgramDX() = default;
};

class cIVertexShaderDX : public cIShaderProgramDX {
public:
    static constexpr uint32_t kIID = 0x5B840091;
    virtual IDirect3DVertexShader9* Direct3DVertexShader() const = 0;

protected:
    ~cIVertexShaderDX() = default;
};

class cIPixelShaderDX : public cIShaderProgramDX {
public:
    static constexpr uint32_t kIID = 0xCC433302;
    virtual IDirect3DPixelShader9* Direct3DPixelShader() const = 0;

protected:
    ~cIPixelShaderDX() = default;
};

using tFragmentNames = std::vector<cKJAutoRefCount<cKJString>>;

// A vertex or pixel program; only the shader programs manager makes them.
template <class I, class D3D, uint32_t kKind> class cShaderDX : public I {
public:
    // Allocation and release are a pair over malloc and free and must be changed together. Since
    // malloc reports failure with null, the throw keeps the usual promise of operator new.
    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            throw std::bad_alloc();
        }
        return memory;
    }
    static void operator delete(void* memory) { std::free(memory); }

    cShaderDX(cIDeviceDX* device, D3D* program, ID3DXBuffer* buffer, const tFragmentNames& names,
              const tShaderProgramInfoFields& info);
    virtual ~cShaderDX();
    cShaderDX(const cShaderDX&) = delete;
    cShaderDX& operator=(const cShaderDX&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    void Shutdown() override;
    cIDevice* Device() override { return mDevice; }
    bool IsInitialized() const override { return mProgram != nullptr; }
    const cIDevice* Device() const override { return mDevice; }
    uint32_t SystemMemorySizeEstimate() const override;
    bool SurvivesDeviceSetup() const override { return false; }
    bool ValidateResource() const override { return false; }
    const cShaderProgramInfo& Info() const override { return mInfo; }
    cIDeviceDX* DeviceDX() override { return mDevice; }
    // The pointer is borrowed from the buffer and lasts no longer than the buffer does. Without a
    // buffer this gives null and the length below gives 0, so callers can read the two together.
    const void* ShaderProgram() const override { return mBuffer != nullptr ? mBuffer->GetBufferPointer() : nullptr; }
    uint32_t ShaderProgramByteLength() const override { return mBuffer != nullptr ? mBuffer->GetBufferSize() : 0; }

    D3D* Direct3DProgram() const { return mProgram; }
    ID3DXBuffer* Buffer() const { return mBuffer; }
    const tFragmentNames& FragmentNames() const { return mFragmentNames; }
    // Called by the manager as the program leaves its list.
    void DropBufferAndNames();
    // The names are part of the sorting key, so whoever calls this on a listed program must sort
    // the list again before the next search.
    void ClearFragmentNames() { mFragmentNames.clear(); }

protected:
    // Starts at 0, not 1: the creator must call AddRef before handing the object out, as
    // ObtainShaderInstance does.
    uint32_t mRefCount = 0;
    cIDeviceDX* mDevice;
    D3D* mProgram;
    ID3DXBuffer* mBuffer;
    // Empty for a program that was assembled or compiled; a linked one keeps its names in link
    // order until they are cleared.
    tFragmentNames mFragmentNames;
    cShaderProgramInfo mInfo;
};

using cVertexShaderDXBase = cShaderDX<cIVertexShaderDX, IDirect3DVertexShader9, 0>;
using cPixelShaderDXBase = cShaderDX<cIPixelShaderDX, IDirect3DPixelShader9, 1>;

class cVertexShaderDX final : public cVertexShaderDXBase {
public:
    using cVertexShaderDXBase::cVertexShaderDXBase;
    IDirect3DVertexShader9* Direct3DVertexShader() const override { return mProgram; }
};

class cPixelShaderDX final : public cPixelShaderDXBase {
public:
    using cPixelShaderDXBase::cPixelShaderDXBase;
    IDirect3DPixelShader9* Direct3DPixelShader() const override { return mProgram; }
};

// The ordering key of a program.
struct cLessShaderProgramInfo {
    // The key borrows its pointers and is meant for the length of one search or comparison. In
    // KeyOf the first flag is software processing asked for and the second is hardware processing.
    const void* device = nullptr;
    uint32_t fragmentCount = 0;
    // Null when the count is 0.
    const cKJAutoRefCount<cKJString>* fragmentNames = nullptr;
    // Null when a search goes by fragment names alone, before anything has been linked.
    ID3DXBuffer* programBuffer = nullptr;
    uint8_t firstFlag = 0;
    uint8_t secondFlag = 0;
};

cLessShaderProgramInfo ShaderProgramKey(const cVertexShaderDX* program);
cLessShaderProgramInfo ShaderProgramKey(const cPixelShaderDX* program);

// Programs on the same device with the same flags and the same fragment list or byte-identical
// program buffers are equivalent.
struct cLessShaderProgram {
    // Must stay a strict weak ordering, since equal_range and stable_sort in the manager rely on
    // it.
    bool operator()(const cLessShaderProgramInfo& a, const cLessShaderProgramInfo& b) const;
    template <class P> bool operator()(const P* a, const P* b) const {
        return (*this)(ShaderProgramKey(a), ShaderProgramKey(b));
    }
    // equal_range compares both element with key and key with element, so both mixed forms are
    // needed; they let the manager search without first making a program.
    template <class P> bool operator()(const P* a, const cLessShaderProgramInfo& b) const {
        return (*this)(ShaderProgramKey(a), b);
    }
    template <class P> bool operator()(const cLessShaderProgramInfo& a, const P* b) const {
        return (*this)(a, ShaderProgramKey(b));
    }
};

// A constants input: what a program takes in its constant registers.
struct cConstantsInput {
    // Null in the all-zero record, which tells a failed search by name from a hit.
    const char* name = nullptr;
    uint32_t registerSet = 0;
    // The input covers registerCount registers from this one on: first 4 and count 3 mean 4, 5 and
    // 6.
    uint32_t firstRegister = 0;
    uint32_t registerCount = 0;
    uint32_t parameterType = 0;
    uint32_t shape = 0;
    uint32_t vectorSize = 0;
    uint32_t matrixRows = 0;
    uint32_t matrixColumns = 0;
    uint32_t structureMembers = 0;
    uint32_t arrayElements = 0;
};

struct cSamplerInput {
    const char* name = nullptr;
    uint32_t stageCount = 0;
    // Points to stageCount entries that the record does not own.
    const uint32_t* stages = nullptr;
};

class cIShaderProgramInputs : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C38F4B6;
    virtual uint32_t NumConstantsInputs() const = 0;
    // By position in name order; the index is not checked.
    virtual cConstantsInput ConstantsInput(uint32_t index) const = 0;
    // The input of exactly that name (case-sensitive), or the all-zero record.
    virtual cConstantsInput ConstantsInput(const char* name) const = 0;
    virtual uint32_t NumSamplerInputs() const = 0;
    virtual cSamplerInput SamplerInput(uint32_t index) const = 0;
    virtual cSamplerInput SamplerInput(const char* name) const = 0;

protected:
    ~cIShaderProgramInputs() = default;
};

class cShaderProgramInputsDX final : public cIShaderProgramInputs {
public:
    // Reads the program's constant table; a failure throws nKJGraphic4::cD3DException.
    explicit cShaderProgramInputsDX(const DWORD* tokens);
    virtual ~cShaderProgramInputsDX() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    uint32_t NumConstantsInputs() const override { return static_cast<uint32_t>(mConstants.size()); }
    cConstantsInput ConstantsInput(uint32_t index) const override;
    cConstantsInput ConstantsInput(const char* name) const override;
    uint32_t NumSamplerInputs() const override { return static_cast<uint32_t>(mSamplers.size()); }
    cSamplerInput SamplerInput(uint32_t index) const override;
    cSamplerInput SamplerInput(const char* name) const override;

private:
    // The handed-out record holds just a bare name pointer, so the string beside it gives the
    // element storage of its own. Moving or copying an element can leave earlier pointers into
    // that storage stale.
    struct cConstantsInputEx {
        cConstantsInput input;
        std::string name;
    };
    struct cSamplerInputEx {
        cSamplerInput input;
        std::string name;
        // Room for 16 stages, the number of pixel samplers in Direct3D 9.
        uint32_t stages[16] = {};
    };

    // Starts at 0; the compile and link calls add the caller's reference before returning the
    // object.
    uint32_t mRefCount = 0;
    std::vector<cConstantsInputEx> mConstants;
    std::vector<cSamplerInputEx> mSamplers;
};

} // namespace nVXGraphic4
