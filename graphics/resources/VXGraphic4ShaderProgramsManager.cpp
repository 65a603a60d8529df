/*
 * Turns shader source or named fragments into Direct3D 9 programs and shares identical ones
 * through two sorted lists. Assembling, compiling and linking each produce a program buffer and
 * pass it to ObtainShaderInstance, which checks the device's limits, searches the list and creates
 * a shader on a miss. Linking takes a sequence: AddFragments, BeginLinkFragments,
 * AddFragmentForLink for each name, then LinkFragments. The link list is shared state that also
 * enters the search key, so assembling, compiling or adding fragments empties it and must not come
 * in the middle of that sequence.
 */
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "files/KJTextODSStream.h"
#include "files/VXStream.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"

namespace nVXGraphic4 {

namespace {

constexpr uint32_t kD3DXShaderDebug = 1;
constexpr uint32_t kD3DXPackMatrixRowMajor = 8;
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005);

struct tProfile {
    const char* name;
    uint32_t version;
};
// The high word of a version is 0xFFFE for vertex and 0xFFFF for pixel programs; the low word
// holds major and minor. The _x profiles use minor 1 and the _sw profiles minor 255, so vs_2_sw is
// 0xFFFE02FF.
const tProfile kVertexProfiles[] = {{"vs_1_1", 0xFFFE0101}, {"vs_2_0", 0xFFFE0200}, {"vs_2_x", 0xFFFE0201},
                                    {"vs_2_sw", 0xFFFE02FF}, {"vs_3_0", 0xFFFE0300}, {"vs_3_sw", 0xFFFE03FF}};
const tProfile kPixelProfiles[] = {{"ps_1_1", 0xFFFF0101}, {"ps_1_2", 0xFFFF0102}, {"ps_1_3", 0xFFFF0103},
                                   {"ps_1_4", 0xFFFF0104}, {"ps_2_0", 0xFFFF0200}, {"ps_2_x", 0xFFFF0201},
                                   {"ps_2_sw", 0xFFFF02FF}, {"ps_3_0", 0xFFFF0300}, {"ps_3_sw", 0xFFFF03FF}};

// The compiler flags of the program creation flags.
uint32_t CompilerFlags(uint32_t flags) {
    uint32_t out = 0;
    // Row-major packing is the default and the caller's flag switches it off. Flags of 0 give 8,
    // debug alone gives 9, and debug with kept packing gives 1.
    if ((flags & kShaderKeepMatrixPacking) == 0) {
        out |= kD3DXPackMatrixRowMajor;
    }
    if ((flags & kShaderDebug) != 0) {
        out |= kD3DXShaderDebug;
    }
    return out;
}

void SetError(cIVXString* errors, const char* text) {
    if (errors != nullptr) {
        errors->FromChar(text);
    }
}

// The assembler's, compiler's or linker's text, when there is some.
void CopyErrorText(cIVXString* errors, ID3DXBuffer* buffer) {
    if (errors == nullptr || buffer == nullptr || buffer->GetBufferSize() == 0) {
        return;
    }
    const char* text = static_cast<const char*>(buffer->GetBufferPointer());
    // strnlen stops at the terminator or at the end of the buffer, whichever comes first, so text
    // without a terminator is not read past its end.
    errors->FromChar(text, static_cast<uint32_t>(strnlen(text, buffer->GetBufferSize())));
}

// Searches by length because the program data need not end in a zero byte. With text shorter than
// the pattern the loop does not run and the result is null.
const char* Find(const char* text, uint32_t length, const char* what) {
    const size_t n = std::strlen(what);
    for (uint32_t i = 0; i + n <= length; ++i) {
        if (std::memcmp(text + i, what, n) == 0) {
            return text + i;
        }
    }
    return nullptr;
}

// Compares just the profile's own length, so text may follow the name directly. No name in either
// table is a prefix of another, hence the order of the entries does not matter.
uint32_t ProfileAt(const char* at, const char* end, const tProfile* profiles, size_t count, uint32_t unknown) {
    for (size_t i = 0; i < count; ++i) {
        const size_t n = std::strlen(profiles[i].name);
        if (static_cast<size_t>(end - at) >= n && std::memcmp(at, profiles[i].name, n) == 0) {
            return profiles[i].version;
        }
    }
    return unknown;
}

// Gives an empty pointer for a null device, which the callers test for before they go on.
cKJAutoRefCount<cIDeviceDX> DeviceDXOf(cIDevice* device) {
    cKJAutoRefCount<cIDeviceDX> deviceDX;
    if (device != nullptr) {
        device->QueryInterface(cIDeviceDX::kIID, deviceDX.AsPPVoidParam());
    }
    return deviceDX;
}

// Fills the key for a program that may not exist yet. The comparator sets it against
// ShaderProgramKey of listed programs, so both must treat the fields alike or searches miss. The
// key points into the names vector, which must not change while the key is in use.
template <class P> cLessShaderProgramInfo KeyOf(cIDeviceDX* device, const tFragmentNames& names, ID3DXBuffer* buffer,
                                                bool first, bool second) {
    cLessShaderProgramInfo key;
    key.device = device;
    key.fragmentCount = static_cast<uint32_t>(names.size());
    key.fragmentNames = names.empty() ? nullptr : names.data();
    key.programBuffer = buffer;
    key.firstFlag = first ? 1 : 0;
    key.secondFlag = second ? 1 : 0;
    return key;
}

} // namespace

// Needs the exact, case-sensitive name: "vs_2_0" gives 0xFFFE0200. Null or an unknown name gives
// 0, which no table entry uses.
uint32_t ShaderProfileVersion(const char* profile) {
    if (profile == nullptr) {
        return 0;
    }
    for (const tProfile& p : kVertexProfiles) {
        if (std::strcmp(p.name, profile) == 0) {
            return p.version;
        }
    }
    for (const tProfile& p : kPixelProfiles) {
        if (std::strcmp(p.name, profile) == 0) {
            return p.version;
        }
    }
    return 0;
}

// Tries three forms in turn: ARB program text, a compiled program that starts with its version
// token, and source text that mentions a profile. Data that fits none counts as a pixel program of
// version 0.0.
uint32_t ShaderProgramVersion(const void* data, uint32_t length) {
    const char* text = static_cast<const char*>(data);
    if (length >= 5 && std::memcmp(text, "!!ARB", 5) == 0) {
        // ARB text has no Direct3D version, so it is treated as model 1.1 of its kind; what is not
        // marked as vertex counts as pixel.
        return length >= 7 && std::memcmp(text, "!!ARBvp", 7) == 0 ? 0xFFFE0101 : 0xFFFF0101;
    }
    if (length >= 4) {
        uint32_t token = 0;
        // Copied out instead of read through a cast pointer, as the data may not be aligned for a
        // 32-bit read.
        std::memcpy(&token, text, 4);
        if ((token >> 16) == 0xFFFE || (token >> 16) == 0xFFFF) {
            return token;
        }
    }
    const char* end = text + length;
    // The first "vs_" decides, and it is looked for before "ps_", so text containing both counts
    // as vertex. An unlisted profile such as "vs_9_9" keeps its kind but gets version 0.0.
    if (const char* at = Find(text, length, "vs_")) {
        return ProfileAt(at, end, kVertexProfiles, std::size(kVertexProfiles), 0xFFFE0000);
    }
    if (const char* at = Find(text, length, "ps_")) {
        return ProfileAt(at, end, kPixelProfiles, std::size(kPixelProfiles), 0xFFFF0000);
    }
    return 0xFFFF0000;
}

cShaderProgramsManagerDX::cShaderProgramsManagerDX() {
    mVertexPrograms.reserve(16);
    mPixelPrograms.reserve(16);
    mLinkList.reserve(16);
}

// Built on the first call and kept until the program exits; all callers share its lists and its
// link state.
cShaderProgramsManagerDX& cShaderProgramsManagerDX::Instance() {
    static cShaderProgramsManagerDX manager;
    return manager;
}

bool cShaderProgramsManagerDX::QueryInterface(uint32_t iid, void** out) {
    // For an unknown id the caller's pointer is left untouched. On success no reference is added
    // here.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIShaderProgramsManager::kIID)) {
        return false;
    }
    *out = static_cast<cIShaderProgramsManager*>(this);
    return true;
}

// Orders by length first and by bytes second, so "zz" comes before "abc". The order is not
// alphabetical, but it is cheap, and memcmp runs just on strings of equal length. Both pointers
// must be non-null.
bool cShaderProgramsManagerDX::cLessFragmentName::operator()(const cKJAutoRefCount<cKJString>& a,
                                                             const cKJAutoRefCount<cKJString>& b) const {
    if (a->size() != b->size()) {
        return a->size() < b->size();
    }
    return std::memcmp(a->data(), b->data(), a->size()) < 0;
}

const D3DXMACRO* cShaderProgramsManagerDX::Defines() const {
    // The cast reads the semantic table as D3DX macros. The assertion compares just the sizes, so
    // the order of the members has to be kept equal by hand. D3DX reads the table up to an entry
    // with null members.
    static_assert(sizeof(tSemanticDefine) == sizeof(D3DXMACRO));
    return reinterpret_cast<const D3DXMACRO*>(cVertexDeclarationsManagerDX::Instance().DclUsageAndSemanticDefines());
}

int32_t cShaderProgramsManagerDX::AssembleFromSource(cIDevice* device, const char* source, uint32_t length,
                                                     cIShaderProgram** out, cIVXString* errors, uint32_t flags) {
    // ObtainShaderInstance takes the link list into its key and into new programs. Names left from
    // an unfinished link would otherwise be attached to this assembled program.
    mLinkList.clear();
    mInLink = false;
    if (out != nullptr) {
        *out = nullptr;
    }
    if (device == nullptr || !device->IsOperational()) {
        return kShaderNoProgram;
    }
    cKJAutoRefCount<ID3DXBuffer> program;
    cKJAutoRefCount<ID3DXBuffer> errorText;
    const HRESULT result =
        D3DXAssembleShader(source, length, Defines(), nullptr, (flags & kShaderDebug) != 0 ? kD3DXShaderDebug : 0,
                           program.AsPPTypeParam(), errors != nullptr ? errorText.AsPPTypeParam() : nullptr);
    // An invalid call counts as a programming error and throws. Other failures come from the
    // source text, so they return kShaderRejected along with the assembler's message.
    if (result == D3DERR_INVALIDCALL) {
        throw nKJGraphic4::cD3DException(result);
    }
    if (result < 0 || program == nullptr) {
        CopyErrorText(errors, errorText);
        return kShaderRejected;
    }
    return ObtainShaderInstance(device, program, (flags & kShaderSoftware) != 0, errors, out) ? kShaderOk
                                                                                               : kShaderNoProgram;
}

int32_t cShaderProgramsManagerDX::CompileFromSource(cIDevice* device, const char* functionName, const char* profile,
                                                    const char* source, uint32_t length, cIShaderProgram** out,
                                                    cIShaderProgramInputs** inputs, cIVXString* errors,
                                                    uint32_t flags) {
    // Emptied for the same reason as when assembling: a compiled program must not carry fragment
    // names.
    mLinkList.clear();
    mInLink = false;
    if (out != nullptr) {
        *out = nullptr;
    }
    if (inputs != nullptr) {
        *inputs = nullptr;
    }
    if (device == nullptr || !device->IsOperational()) {
        return kShaderNoProgram;
    }
    cKJAutoRefCount<ID3DXBuffer> program;
    cKJAutoRefCount<ID3DXBuffer> errorText;
    const HRESULT result = D3DXCompileShader(source, length, Defines(), nullptr, functionName, profile,
                                             CompilerFlags(flags), program.AsPPTypeParam(),
                                             errors != nullptr ? errorText.AsPPTypeParam() : nullptr, nullptr);
    if (result == D3DERR_INVALIDCALL) {
        throw nKJGraphic4::cD3DException(result);
    }
    if (result < 0 || program == nullptr) {
        CopyErrorText(errors, errorText);
        return kShaderRejected;
    }
    // The source was good at this point; a failure now concerns the device, hence the different
    // result code.
    if (!ObtainShaderInstance(device, program, (flags & kShaderSoftware) != 0, errors, out)) {
        return kShaderNoProgram;
    }
    if (inputs != nullptr) {
        // Read from the buffer just compiled, so each call makes a new inputs object even when the
        // program itself was shared. The caller receives one reference.
        auto* made = new cShaderProgramInputsDX(static_cast<const DWORD*>(program->GetBufferPointer()));
        made->AddRef();
        *inputs = made;
    }
    return kShaderOk;
}

// Common end of the three ways to make a program. It works out kind and model from the buffer,
// decides on hardware or software processing, then returns the matching listed program or creates
// one. The caller receives a reference of its own in either case. Its key uses the current link
// list, which must therefore be empty or hold the names that produced this buffer.
bool cShaderProgramsManagerDX::ObtainShaderInstance(cIDevice* device, ID3DXBuffer* program, bool software,
                                                    cIVXString* errors, cIShaderProgram** out) {
    if (device == nullptr || program == nullptr || !device->IsOperational()) {
        return false;
    }
    cKJAutoRefCount<cIDeviceDX> deviceDX = DeviceDXOf(device);
    if (deviceDX == nullptr) {
        return false;
    }
    const uint32_t version = ShaderProgramVersion(program->GetBufferPointer(), program->GetBufferSize());
    const cIDeviceEnum* enumeration = device->AsIDeviceEnum();
    // Without an enumeration each cap reads as 0 or false, so a pixel program of model 1.1 or
    // higher is refused.
    auto intCap = [&](uint32_t index) { return enumeration != nullptr ? enumeration->IntCap(index) : 0u; };
    auto boolCap = [&](uint32_t index) { return enumeration != nullptr && enumeration->BoolCap(index); };
    const uint32_t model = version & 0xFFFF;
    tShaderProgramInfoFields info;
    info.major = static_cast<uint8_t>(model >> 8);
    info.minor = static_cast<uint8_t>(model);
    const bool vertex = (version >> 16) == 0xFFFE;
    if (!vertex) {
        if (software) {
            SetError(errors, "Software processing not supported for pixel programs");
            return false;
        }
        // Model and caps are both packed as major * 256 + minor, so one comparison orders them. A
        // ps_2_0 program is 512; caps of 1 and 4 give 260 and refuse it, caps of 3 and 0 give 768
        // and accept it.
        if (model > ((intCap(8) << 8) | intCap(9))) {
            SetError(errors, "Pixel shader program version not supported");
            return false;
        }
        info.kind = 1;
        info.software = false;
        info.hardware = true;
    } else {
        // Hardware needs three things: software was not asked for, the profile is not an _sw one,
        // and the caps reach the model. Failing any of them, the device must support software
        // vertex processing.
        const bool hardware = !software && info.minor != 255 && ((intCap(4) << 8) | intCap(5)) >= model;
        if (!hardware && !boolCap(3)) {
            SetError(errors, "Software vertex processing not supported by device");
            return false;
        }
        info.kind = 0;
        // Records the request, not the outcome. When the caps are too low, both flags end up
        // false, a third combination that LinkFragments has to search for separately.
        info.software = software;
        info.hardware = hardware;
    }

    const cLessShaderProgramInfo key =
        KeyOf<void>(deviceDX, mLinkList, program, vertex ? info.software : false, vertex ? info.hardware : true);
    const cLessShaderProgram less;
    IDirect3DDevice9* d3d = deviceDX->Direct3DDevice();
    const DWORD* tokens = static_cast<const DWORD*>(program->GetBufferPointer());
    if (vertex) {
        // An empty range still gives the position where the key belongs, and the insertion below
        // uses it to keep the list sorted.
        auto range = std::equal_range(mVertexPrograms.begin(), mVertexPrograms.end(), key, less);
        if (range.first != range.second) {
            (*range.first)->AddRef();
            *out = *range.first;
            return true;
        }
        IDirect3DVertexShader9* made = nullptr;
        if (d3d->CreateVertexShader(tokens, &made) != D3D_OK || made == nullptr) {
            if (made != nullptr) {
                made->Release();
            }
            SetError(errors, "Failed CreateVertexShader");
            return false;
        }
        auto* shader = new cVertexShaderDX(deviceDX, made, program, mLinkList, info);
        if (cIDeviceResourceManager* manager = deviceDX->AsIDeviceResourceManager()) {
            manager->RegisterDeviceResource(shader);
        }
        mVertexPrograms.insert(range.first, shader);
        shader->AddRef();
        *out = shader;
        return true;
    }
    // Same steps as for vertex programs, on the pixel list.
    auto range = std::equal_range(mPixelPrograms.begin(), mPixelPrograms.end(), key, less);
    if (range.first != range.second) {
        (*range.first)->AddRef();
        *out = *range.first;
        return true;
    }
    IDirect3DPixelShader9* made = nullptr;
    if (d3d->CreatePixelShader(tokens, &made) != D3D_OK || made == nullptr) {
        if (made != nullptr) {
            made->Release();
        }
        SetError(errors, "Failed CreatePixelShader");
        return false;
    }
    auto* shader = new cPixelShaderDX(deviceDX, made, program, mLinkList, info);
    if (cIDeviceResourceManager* manager = deviceDX->AsIDeviceResourceManager()) {
        manager->RegisterDeviceResource(shader);
    }
    mPixelPrograms.insert(range.first, shader);
    shader->AddRef();
    *out = shader;
    return true;
}

void cShaderProgramsManagerDX::RemoveShaderInstance(cVertexShaderDXBase* program) {
    program->DropBufferAndNames();
    // Searches by address, not by key: the buffer and names that make up the key have just been
    // dropped, so a binary search could miss. No sorted search may run between the drop and the
    // erase. A program that is not listed is simply passed over.
    auto found = std::find(mVertexPrograms.begin(), mVertexPrograms.end(), program);
    if (found != mVertexPrograms.end()) {
        mVertexPrograms.erase(found);
    }
}

// Pixel counterpart, with the same need to search by address.
void cShaderProgramsManagerDX::RemoveShaderInstance(cPixelShaderDXBase* program) {
    program->DropBufferAndNames();
    auto found = std::find(mPixelPrograms.begin(), mPixelPrograms.end(), program);
    if (found != mPixelPrograms.end()) {
        mPixelPrograms.erase(found);
    }
}

void cShaderProgramsManagerDX::ShutdownFragmentLinker(uint32_t adapter) {
    // Adapters beyond the slots are ignored. An emptied slot is refilled by the next LinkFragments
    // on that adapter.
    if (adapter < kLinkerSlots) {
        mLinkers[adapter] = nullptr;
    }
}

// Compiles the source to a fragment buffer and keeps it; nothing is linked yet. Returns 0 on
// success and 1 when the source is rejected, in which case buffers and linkers stay as they were.
int32_t cShaderProgramsManagerDX::AddFragments(const char* source, uint32_t length, cIVXString* errors,
                                               uint32_t flags) {
    mLinkList.clear();
    mInLink = false;
    cKJAutoRefCount<ID3DXBuffer> fragments;
    cKJAutoRefCount<ID3DXBuffer> errorText;
    const HRESULT result = D3DXGatherFragments(source, length, Defines(), nullptr, CompilerFlags(flags),
                                               fragments.AsPPTypeParam(),
                                               errors != nullptr ? errorText.AsPPTypeParam() : nullptr);
    if (result == D3DERR_INVALIDCALL) {
        throw nKJGraphic4::cD3DException(result);
    }
    if (result < 0 || fragments == nullptr) {
        CopyErrorText(errors, errorText);
        return 1;
    }
    mFragmentBuffers.push_back(fragments);
    // Existing linkers do not know the new fragments. Dropping them makes the next link build a
    // linker from the complete set of buffers.
    for (uint32_t slot = 0; slot < kLinkerSlots; ++slot) {
        ShutdownFragmentLinker(slot);
    }
    return 0;
}

void cShaderProgramsManagerDX::BeginLinkFragments() {
    mLinkList.clear();
    mInLink = true;
}

// Equal names share one string object through the name set, while the link list keeps the order of
// the calls and any repeats. Whether a fragment of that name exists is checked later, in
// LinkFragments.
void cShaderProgramsManagerDX::AddFragmentForLink(const char* name) {
    cKJAutoRefCount<cKJString> key = new cKJString(name);
    auto found = mFragmentNames.find(key);
    if (found == mFragmentNames.end()) {
        found = mFragmentNames.insert(key).first;
    }
    mLinkList.push_back(*found);
}

cIShaderProgram* cShaderProgramsManagerDX::FindLinked(cIDeviceDX* device, bool vertex, bool software,
                                                      bool hardware) const {
    // The buffer is null since nothing has been linked yet, so the match rests on device, flags
    // and fragment names. No reference is added for the caller.
    const cLessShaderProgramInfo key = KeyOf<void>(device, mLinkList, nullptr, software, hardware);
    const cLessShaderProgram less;
    if (vertex) {
        auto range = std::equal_range(mVertexPrograms.begin(), mVertexPrograms.end(), key, less);
        return range.first != range.second ? *range.first : nullptr;
    }
    auto range = std::equal_range(mPixelPrograms.begin(), mPixelPrograms.end(), key, less);
    return range.first != range.second ? *range.first : nullptr;
}

int32_t cShaderProgramsManagerDX::LinkFragments(cIDevice* device, cIShaderProgram** out,
                                                cIShaderProgramInputs** inputs, cIVXString* errors, uint32_t flags) {
    if (out != nullptr) {
        *out = nullptr;
    }
    if (inputs != nullptr) {
        *inputs = nullptr;
    }
    mInLink = false;
    if (device == nullptr || !device->IsOperational()) {
        return kShaderNoProgram;
    }
    // Later steps depend on this check, as the first handle is used without another test.
    if (mLinkList.empty()) {
        SetError(errors, "No fragments added");
        return kShaderRejected;
    }
    cKJAutoRefCount<cIDeviceDX> deviceDX = DeviceDXOf(device);
    if (deviceDX == nullptr) {
        return kShaderNoProgram;
    }
    const bool software = (flags & kShaderSoftware) != 0;
    cIShaderProgram* existing = nullptr;
    if (software) {
        existing = FindLinked(deviceDX, true, true, false);
    } else {
        // The names alone do not tell whether the result is a vertex or a pixel program. So three
        // flag sets are tried: pixel, vertex in hardware, and vertex that fell back to software
        // without being asked to. These are the combinations ObtainShaderInstance records when
        // software was not requested.
        existing = FindLinked(deviceDX, false, false, true);
        if (existing == nullptr) {
            existing = FindLinked(deviceDX, true, false, true);
        }
        if (existing == nullptr) {
            existing = FindLinked(deviceDX, true, false, false);
        }
    }
    if (existing != nullptr) {
        mLinkList.clear();
        // FindLinked returns a bare pointer, so the caller's reference is added here.
        existing->AddRef();
        if (out != nullptr) {
            *out = existing;
        }
        return kShaderOk;
    }

    IDirect3DDevice9* d3d = deviceDX->Direct3DDevice();
    D3DDEVICE_CREATION_PARAMETERS parameters{};
    const HRESULT creation = d3d->GetCreationParameters(&parameters);
    if (creation < 0) {
        throw nKJGraphic4::cD3DException(creation);
    }
    // Linkers are kept per adapter, and the ordinal is used as an array index, so it must be
    // checked against the number of slots first.
    const uint32_t adapter = parameters.AdapterOrdinal;
    if (adapter >= kLinkerSlots) {
        throw nKJGraphic4::cD3DException(D3DERR_INVALIDCALL);
    }
    if (mLinkers[adapter] == nullptr) {
        cKJAutoRefCount<ID3DXFragmentLinker> linker;
        const HRESULT made = D3DXCreateFragmentLinker(d3d, 0, linker.AsPPTypeParam());
        if (made < 0 || linker == nullptr) {
            throw nKJGraphic4::cD3DException(made < 0 ? made : kFail);
        }
        mLinkers[adapter] = linker;
        // A new linker knows no fragments, so the buffers gathered so far are all loaded into it.
        // Later links on this adapter skip this work until a linker shutdown empties the slot.
        for (const auto& buffer : mFragmentBuffers) {
            const HRESULT added = linker->AddFragments(static_cast<const DWORD*>(buffer->GetBufferPointer()));
            if (added == D3DERR_INVALIDCALL || added == kFail) {
                throw nKJGraphic4::cD3DException(added);
            }
            if (added == D3DXERR_DUPLICATENAMEDFRAGMENT) {
                SetError(errors, "Duplicate named fragment");
                return kShaderRejected;
            }
            if (added < 0) {
                SetError(errors, "Unknown error");
                return kShaderRejected;
            }
        }
    }
    ID3DXFragmentLinker* linker = mLinkers[adapter];
    std::vector<D3DXHANDLE> handles;
    for (const auto& name : mLinkList) {
        // A name that was never gathered shows up here, and the message includes it.
        D3DXHANDLE handle = linker->GetFragmentHandleByName(name->ToChar());
        if (handle == nullptr) {
            if (errors != nullptr) {
                errors->FromChar("Unknown fragment: ");
                errors->Append(name->ToChar(), static_cast<uint32_t>(name->size()));
            }
            return kShaderRejected;
        }
        handles.push_back(handle);
    }
    D3DXFRAGMENT_DESC description{};
    // The first fragment alone sets the target profile for the whole link.
    const HRESULT described = linker->GetFragmentDesc(handles[0], &description);
    if (described < 0) {
        throw nKJGraphic4::cD3DException(described);
    }
    // Turns the target version back into a profile name, the reverse of the tables above.
    // 0xFFFE0201 becomes "vs_2_x", 0xFFFF0300 "ps_3_0" and 0xFFFE03FF "vs_3_sw".
    const char* kind = (description.Target >> 16) < 0xFFFF ? "vs" : "ps";
    const uint32_t major = (description.Target >> 8) & 0xFF;
    const uint32_t minor = description.Target & 0xFF;
    char profile[32];
    if (minor == 255) {
        std::snprintf(profile, sizeof(profile), "%s_%u_sw", kind, major);
    } else if (major == 2 && minor == 1) {
        std::snprintf(profile, sizeof(profile), "%s_2_x", kind);
    } else {
        std::snprintf(profile, sizeof(profile), "%s_%u_%u", kind, major, minor);
    }
    cKJAutoRefCount<ID3DXBuffer> program;
    cKJAutoRefCount<ID3DXBuffer> errorText;
    const HRESULT linked = linker->LinkShader(profile, CompilerFlags(flags), handles.data(),
                                              static_cast<UINT>(handles.size()), program.AsPPTypeParam(),
                                              errorText.AsPPTypeParam());
    if (linked < 0 || program == nullptr) {
        CopyErrorText(errors, errorText);
        return kShaderRejected;
    }
    if (!ObtainShaderInstance(device, program, software, errors, out)) {
        return kShaderNoProgram;
    }
    // Must come after ObtainShaderInstance, which stores the names with a new program. Cleared
    // earlier, the next link of the same list would not find it by name.
    mLinkList.clear();
    if (inputs != nullptr) {
        auto* made = new cShaderProgramInputsDX(static_cast<const DWORD*>(program->GetBufferPointer()));
        made->AddRef();
        *inputs = made;
    }
    return kShaderOk;
}

// Forgets fragments, linkers and names, but keeps the programs already made; they stay listed and
// can still be shared by their buffers.
void cShaderProgramsManagerDX::FlushFragments() {
    mLinkList.clear();
    mInLink = false;
    for (uint32_t slot = 0; slot < kLinkerSlots; ++slot) {
        ShutdownFragmentLinker(slot);
    }
    mFragmentBuffers.clear();
    for (cVertexShaderDX* program : mVertexPrograms) {
        program->ClearFragmentNames();
    }
    for (cPixelShaderDX* program : mPixelPrograms) {
        program->ClearFragmentNames();
    }
    mFragmentNames.clear();
    const cLessShaderProgram less;
    // Clearing the names changed the sorting keys, so both lists must be put in order again before
    // the next equal_range. The stable sort leaves programs that now compare equal in their former
    // order.
    std::stable_sort(mVertexPrograms.begin(), mVertexPrograms.end(),
                     [&](const cVertexShaderDX* a, const cVertexShaderDX* b) { return less(a, b); });
    std::stable_sort(mPixelPrograms.begin(), mPixelPrograms.end(),
                     [&](const cPixelShaderDX* a, const cPixelShaderDX* b) { return less(a, b); });
}

bool cShaderProgramsManagerDX::Disassemble(cIVXString* text, const cIShaderProgram*) const {
    if (text != nullptr) {
        text->Erase(0, static_cast<uint32_t>(-1));
    }
    return false;
}

void cShaderProgramsManagerDX::PrintInfo(cIVXOStream* stream) const {
    // Keeps the stream alive during the report, including the debug output stream made when the
    // caller passes null.
    cKJAutoRefCount<cIVXOStream> holder = stream;
    if (holder == nullptr) {
        holder = new cKJTextODSStream();
    }
    cIVXOStream* out = holder;
    const char* rule = "================================================================================\n";
    out->SetKJCharStr(rule);
    out->SetKJCharStr("=                            Shader programs manager                           =\n");
    out->SetKJCharStr(rule);
    auto sizes = [&](const char* label, uint32_t count, float total) {
        char line[160];
        // Dividing by at least 1 avoids a division by zero for an empty list. Three programs of
        // 3072 bytes in total print as 3.0KB with an average of 1024.0 bytes.
        const float average = total / static_cast<float>(count != 0 ? count : 1);
        std::snprintf(line, sizeof(line), "%s alloc size: %.1fKB, avg: %.1fbytes\n", label,
                      static_cast<double>(total / 1024.0f), static_cast<double>(average));
        out->SetKJCharStr(line);
    };
    float total = 0.0f;
    for (const auto& buffer : mFragmentBuffers) {
        total += static_cast<float>(buffer->GetBufferSize());
    }
    out->SetKJCharStr("Fragment buffers count: ");
    out->SetUint32(static_cast<uint32_t>(mFragmentBuffers.size()));
    out->SetKJCharStr("\n");
    sizes("Fragment buffers", static_cast<uint32_t>(mFragmentBuffers.size()), total);

    total = 0.0f;
    uint32_t hardware = 0;
    for (const cVertexShaderDX* program : mVertexPrograms) {
        total += static_cast<float>(program->ShaderProgramByteLength());
        // Counted for vertex programs alone, because ObtainShaderInstance marks each pixel program
        // as hardware.
        hardware += UnpackProgramInfo(program->Info()).hardware ? 1 : 0;
    }
    out->SetKJCharStr("Vertex program count: ");
    out->SetUint32(static_cast<uint32_t>(mVertexPrograms.size()));
    out->SetKJCharStr(", HW processing: ");
    out->SetUint32(hardware);
    out->SetKJCharStr("\n");
    sizes("Vertex program", static_cast<uint32_t>(mVertexPrograms.size()), total);

    total = 0.0f;
    for (const cPixelShaderDX* program : mPixelPrograms) {
        // A program without a buffer adds 0 bytes but still counts towards the average.
        total += static_cast<float>(program->ShaderProgramByteLength());
    }
    out->SetKJCharStr("Pixel program count: ");
    out->SetUint32(static_cast<uint32_t>(mPixelPrograms.size()));
    out->SetKJCharStr("\n");
    sizes("Pixel program", static_cast<uint32_t>(mPixelPrograms.size()), total);
}

} // namespace nVXGraphic4
