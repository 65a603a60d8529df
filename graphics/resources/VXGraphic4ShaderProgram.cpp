/*
 * Wraps Direct3D 9 vertex and pixel shaders, orders them for look-up, and reads a shader's named
 * inputs. A shader object holds the Direct3D program, its byte code or fragment names, and a
 * device pointer; Shutdown gives up the program and device and tells the programs manager, and the
 * destructor runs it as well. ShaderProgramKey turns a program into a key that cLessShaderProgram
 * sorts. The inputs object copies the constant table into two lists sorted by name, which its
 * look-ups then search.
 */
#include "graphics/resources/VXGraphic4ShaderProgram.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"

namespace nVXGraphic4 {

namespace {

constexpr uint32_t kVertexDirect3DIID = 0x09B1B574;
constexpr uint32_t kPixelDirect3DIID = 0xCC433307;

void Check(HRESULT result) {
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
}

// The table's constants are released with the table.
class cTableHolder {
public:
    // Runs on a throw too, so a failed Check in the inputs constructor does not leak the table.
    ~cTableHolder() {
        if (table != nullptr) {
            table->Release();
        }
    }
    ID3DXConstantTable* table = nullptr;
};

} // namespace

template <class I, class D3D, uint32_t kKind>
cShaderDX<I, D3D, kKind>::cShaderDX(cIDeviceDX* device, D3D* program, ID3DXBuffer* buffer,
                                    const tFragmentNames& names, const tShaderProgramInfoFields& info)
    : mDevice(device), mProgram(program), mBuffer(buffer), mFragmentNames(names), mInfo(PackProgramInfo(info)) {
    // The buffer gets a reference of its own, while the program is taken over with the caller's
    // reference, which Shutdown releases.
    if (mBuffer != nullptr) {
        mBuffer->AddRef();
    }
}

template <class I, class D3D, uint32_t kKind> cShaderDX<I, D3D, kKind>::~cShaderDX() {
    // Comes first so that the buffer and fragment names, which ShaderProgramKey reads, still exist
    // when the manager is told to remove this program.
    Shutdown();
    DropBufferAndNames();
    if (mProgram != nullptr) {
        mProgram->Release();
        mProgram = nullptr;
    }
}

template <class I, class D3D, uint32_t kKind> bool cShaderDX<I, D3D, kKind>::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The raw Direct3D pointer is lent without a reference, unlike the interfaces below, so the
    // caller must not release it. After Shutdown it is null.
    if (iid == (kKind == 0 ? kVertexDirect3DIID : kPixelDirect3DIID)) {
        *out = mProgram;
        return true;
    }
    if (iid == cIVXUnknown::kIID || iid == kShaderProgramIID || iid == I::kIID || iid == kShaderProgramDXIID ||
        iid == cIDeviceResource::kIID) {
        *out = static_cast<I*>(this);
        AddRef();
        return true;
    }
    return false;
}

template <class I, class D3D, uint32_t kKind> uint32_t cShaderDX<I, D3D, kKind>::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

template <class I, class D3D, uint32_t kKind> void cShaderDX<I, D3D, kKind>::DropBufferAndNames() {
    if (mBuffer != nullptr) {
        mBuffer->Release();
        mBuffer = nullptr;
    }
    mFragmentNames.clear();
}

template <class I, class D3D, uint32_t kKind> void cShaderDX<I, D3D, kKind>::Shutdown() {
    // A null program marks a shader that is already shut down, so a second call, including the
    // destructor's, does nothing.
    if (mProgram == nullptr) {
        return;
    }
    if (mDevice != nullptr) {
        if (cIDeviceResourceManager* manager = mDevice->AsIDeviceResourceManager()) {
            manager->UnregisterDeviceResource(this);
        }
    }
    mDevice = nullptr;
    mProgram->Release();
    mProgram = nullptr;
    cShaderProgramsManagerDX::Instance().RemoveShaderInstance(this);
}

template <class I, class D3D, uint32_t kKind> uint32_t cShaderDX<I, D3D, kKind>::SystemMemorySizeEstimate() const {
    // After Shutdown a vertex shader still reports its own size, but a pixel shader reports 0.
    // Before that, a 400-byte program adds 800 bytes to the object's size.
    if (mProgram == nullptr) {
        return kKind == 0 ? static_cast<uint32_t>(sizeof(*this)) : 0;
    }
    return static_cast<uint32_t>(sizeof(*this)) + 2 * ShaderProgramByteLength();
}

// The template bodies above are instantiated here, so another shader kind needs its own line. The
// last argument, 0 for vertex and 1 for pixel, drives the kKind tests.
template class cShaderDX<cIVertexShaderDX, IDirect3DVertexShader9, 0>;
template class cShaderDX<cIPixelShaderDX, IDirect3DPixelShader9, 1>;

cLessShaderProgramInfo ShaderProgramKey(const cVertexShaderDX* program) {
    const tShaderProgramInfoFields info = UnpackProgramInfo(program->Info());
    cLessShaderProgramInfo key;
    key.device = const_cast<cVertexShaderDX*>(program)->DeviceDX();
    key.fragmentCount = static_cast<uint32_t>(program->FragmentNames().size());
    // The key borrows the name array and the buffer, so it is valid only until the program drops
    // them.
    key.fragmentNames = key.fragmentCount != 0 ? program->FragmentNames().data() : nullptr;
    key.programBuffer = program->Buffer();
    key.firstFlag = info.software ? 1 : 0;
    key.secondFlag = info.hardware ? 1 : 0;
    return key;
}

cLessShaderProgramInfo ShaderProgramKey(const cPixelShaderDX* program) {
    cLessShaderProgramInfo key;
    key.device = const_cast<cPixelShaderDX*>(program)->DeviceDX();
    key.fragmentCount = static_cast<uint32_t>(program->FragmentNames().size());
    key.fragmentNames = key.fragmentCount != 0 ? program->FragmentNames().data() : nullptr;
    key.programBuffer = program->Buffer();
    // Both flags are fixed, so they never decide the order between two pixel programs.
    key.firstFlag = 0;
    key.secondFlag = 1;
    return key;
}

bool cLessShaderProgram::operator()(const cLessShaderProgramInfo& a, const cLessShaderProgramInfo& b) const {
    const auto da = reinterpret_cast<uintptr_t>(a.device);
    const auto db = reinterpret_cast<uintptr_t>(b.device);
    if (da != db) {
        return da < db;
    }
    // Settling the counts early lets the name loop below use one bound for both arrays, and keeps
    // programs with and without fragments apart.
    if (a.fragmentCount != b.fragmentCount) {
        return a.fragmentCount < b.fragmentCount;
    }
    if (a.firstFlag != b.firstFlag) {
        return a.firstFlag < b.firstFlag;
    }
    if (a.secondFlag != b.secondFlag) {
        return a.secondFlag < b.secondFlag;
    }
    if (a.fragmentCount != 0) {
        for (uint32_t i = 0; i < a.fragmentCount; ++i) {
            // Names compare by string address, not by text, so equal text at two addresses counts
            // as different. Their order matters too: A, B and B, A are two programs.
            const auto na = reinterpret_cast<uintptr_t>(static_cast<cKJString*>(a.fragmentNames[i]));
            const auto nb = reinterpret_cast<uintptr_t>(static_cast<cKJString*>(b.fragmentNames[i]));
            if (na != nb) {
                return na < nb;
            }
        }
        return false;
    }
    // Unlinked programs compare by their bytes; a missing buffer sorts as empty.
    const uint32_t la = a.programBuffer != nullptr ? a.programBuffer->GetBufferSize() : 0;
    const uint32_t lb = b.programBuffer != nullptr ? b.programBuffer->GetBufferSize() : 0;
    // Length decides first, so 100 bytes sort before 200 whatever they hold, and memcmp below
    // stays inside both buffers.
    if (la != lb) {
        return la < lb;
    }
    // Two empty programs are equivalent; leaving here also avoids a call through a null buffer.
    if (la == 0) {
        return false;
    }
    return std::memcmp(a.programBuffer->GetBufferPointer(), b.programBuffer->GetBufferPointer(), la) < 0;
}

cShaderProgramInputsDX::cShaderProgramInputsDX(const DWORD* tokens) {
    cTableHolder holder;
    Check(D3DXGetShaderConstantTable(tokens, &holder.table));
    if (holder.table == nullptr) {
        throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
    }
    D3DXCONSTANTTABLE_DESC description{};
    Check(holder.table->GetDesc(&description));
    for (UINT index = 0; index < description.Constants; ++index) {
        D3DXHANDLE handle = holder.table->GetConstant(nullptr, index);
        D3DXCONSTANT_DESC constant{};
        UINT count = 1;
        Check(holder.table->GetConstantDesc(handle, &constant, &count));
        // The string belongs to the table, which is released when the constructor ends, so the
        // records must keep their own copy.
        const char* name = constant.Name != nullptr ? constant.Name : "";
        if (constant.RegisterSet == D3DXRS_SAMPLER) {
            // Types 10 to 14 are the D3DX sampler types; a sampler-register constant of another
            // type is skipped.
            if (constant.Type >= 10 && constant.Type <= 14 && constant.Class == D3DXPC_OBJECT) {
                cSamplerInputEx sampler;
                sampler.name = name;
                sampler.input.stageCount = count;
                D3DXCONSTANT_DESC all[16] = {};
                // The second call has room for 16 descriptions; the loop stops there even if the
                // returned count is higher.
                UINT wanted = 16;
                Check(holder.table->GetConstantDesc(handle, all, &wanted));
                for (UINT i = 0; i < wanted && i < 16; ++i) {
                    sampler.stages[i] = all[i].RegisterIndex;
                }
                mSamplers.push_back(std::move(sampler));
            }
            continue;
        }
        // Leaves void, bool, int and float; void has to pass because structures carry that type.
        if (constant.RegisterSet > D3DXRS_FLOAT4 || constant.Type > D3DXPT_FLOAT) {
            continue;
        }
        cConstantsInputEx input;
        switch (constant.Class) {
        case D3DXPC_SCALAR: input.input.shape = 0; break;
        case D3DXPC_VECTOR:
            input.input.shape = 1;
            input.input.vectorSize = constant.Columns;
            break;
        case D3DXPC_MATRIX_COLUMNS:
            input.input.shape = 2;
            input.input.matrixRows = constant.Rows;
            input.input.matrixColumns = constant.Columns;
            break;
        case D3DXPC_STRUCT: input.input.shape = 3; break;
        // Row-major matrices and objects end here; continue moves on to the next constant, not
        // just out of the switch.
        default: continue;
        }
        input.name = name;
        input.input.registerSet = constant.RegisterSet;
        input.input.firstRegister = constant.RegisterIndex;
        input.input.registerCount = constant.RegisterCount;
        input.input.parameterType = constant.Type;
        input.input.structureMembers = constant.StructMembers;
        input.input.arrayElements = constant.Elements;
        mConstants.push_back(std::move(input));
    }
    // The name look-ups use lower_bound with the same strcmp order, so this sort is required.
    // Indexes therefore follow the names, not the table's order.
    std::sort(mConstants.begin(), mConstants.end(),
              [](const cConstantsInputEx& a, const cConstantsInputEx& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    std::sort(mSamplers.begin(), mSamplers.end(),
              [](const cSamplerInputEx& a, const cSamplerInputEx& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
}

bool cShaderProgramInputsDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIShaderProgramInputs::kIID)) {
        return false;
    }
    *out = static_cast<cIShaderProgramInputs*>(this);
    AddRef();
    return true;
}

uint32_t cShaderProgramInputsDX::Release() {
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Positions past the counts give the all-zero record.
cConstantsInput cShaderProgramInputsDX::ConstantsInput(uint32_t index) const {
    if (index >= mConstants.size()) {
        return {};
    }
    cConstantsInput out = mConstants[index].input;
    // The name points into this object, so the returned record must not outlive it.
    out.name = mConstants[index].name.c_str();
    return out;
}

cConstantsInput cShaderProgramInputsDX::ConstantsInput(const char* name) const {
    if (name == nullptr) {
        return {};
    }
    auto found = std::lower_bound(mConstants.begin(), mConstants.end(), name, [](const cConstantsInputEx& a, const char* b) {
        return std::strcmp(a.name.c_str(), b) < 0;
    });
    // lower_bound gives the first name not less than the wanted one, which may be a different
    // name.
    if (found == mConstants.end() || found->name != name) {
        return {};
    }
    return ConstantsInput(static_cast<uint32_t>(found - mConstants.begin()));
}

cSamplerInput cShaderProgramInputsDX::SamplerInput(uint32_t index) const {
    if (index >= mSamplers.size()) {
        return {};
    }
    cSamplerInput out = mSamplers[index].input;
    out.name = mSamplers[index].name.c_str();
    // Like the name, the stages array is lent from this object.
    out.stages = mSamplers[index].stages;
    return out;
}

cSamplerInput cShaderProgramInputsDX::SamplerInput(const char* name) const {
    if (name == nullptr) {
        return {};
    }
    auto found = std::lower_bound(mSamplers.begin(), mSamplers.end(), name, [](const cSamplerInputEx& a, const char* b) {
        return std::strcmp(a.name.c_str(), b) < 0;
    });
    if (found == mSamplers.end() || found->name != name) {
        return {};
    }
    // Goes through the index version, which fills in the name and stages pointers that the
    // constructor did not set.
    return SamplerInput(static_cast<uint32_t>(found - mSamplers.begin()));
}

} // namespace nVXGraphic4
