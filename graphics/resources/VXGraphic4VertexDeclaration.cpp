/*
 * Turns a vertex format into a Direct3D vertex declaration and shares the result among callers.
 * CreateDeclaration looks for a live declaration with the same device and format, and otherwise
 * converts each element through VertexElementToD3D and stores the new object in a numbered slot.
 * The slots hold plain pointers without a reference, so a declaration clears its own slot when it
 * shuts down, which happens at the latest in its destructor. Slot 0 stays null, which lets id 0
 * mean no declaration.
 */
#include "graphics/resources/VXGraphic4VertexDeclaration.h"

#include "graphics/device/KJGraphic4D3DException.h"

namespace nVXGraphic4 {

namespace {

constexpr HRESULT kOutOfMemory = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT kDriverInternalError = static_cast<HRESULT>(0x88760827);

// These results make CreateDeclaration return false, so the caller can carry on without a
// declaration; any other failure code is thrown as an exception.
bool IsCreationShortage(HRESULT result) {
    return result == D3DERR_OUTOFVIDEOMEMORY || result == kOutOfMemory || result == kDriverInternalError;
}

// The Direct3D usage of an element id and what its usage index is moved by.
struct tUsage {
    uint8_t usage;
    uint8_t indexShift;
};

// The shift keeps delta and target streams from colliding with ordinary elements of the same
// usage. For example, kNormalDelta with usage index 1 becomes NORMAL 5, which is what
// kSemanticDefines gives for NORMALDELTA1. Texture coordinates shift by 6, leaving indexes 0 to 5
// for plain ones. A change here needs the same change in that table.
tUsage UsageOf(uint32_t id) {
    using namespace nVertexElementID;
    switch (id) {
    case kPosition: return {D3DDECLUSAGE_POSITION, 0};
    case kWeights: return {D3DDECLUSAGE_BLENDWEIGHT, 0};
    case kBlendIndices: return {D3DDECLUSAGE_BLENDINDICES, 0};
    case kNormal: return {D3DDECLUSAGE_NORMAL, 0};
    case kTexCoord: return {D3DDECLUSAGE_TEXCOORD, 0};
    case kTangent: return {D3DDECLUSAGE_TANGENT, 0};
    case kBinormal: return {D3DDECLUSAGE_BINORMAL, 0};
    case kColor: return {D3DDECLUSAGE_COLOR, 0};
    case kTargetIndex: return {D3DDECLUSAGE_BLENDINDICES, 4};
    case kPositionDelta: return {D3DDECLUSAGE_POSITION, 4};
    case kNormalDelta: return {D3DDECLUSAGE_NORMAL, 4};
    case kColorDelta: return {D3DDECLUSAGE_COLOR, 4};
    case kUVDelta: return {D3DDECLUSAGE_TEXCOORD, 6};
    // An unknown id is not rejected: it is declared as a position with its index unchanged.
    default: return {D3DDECLUSAGE_POSITION, 0};
    }
}

uint8_t TypeOf(cVertexElement::tDataType type) {
    switch (type) {
    case cVertexElement::kFloat1: return D3DDECLTYPE_FLOAT1;
    case cVertexElement::kFloat2: return D3DDECLTYPE_FLOAT2;
    case cVertexElement::kFloat3: return D3DDECLTYPE_FLOAT3;
    case cVertexElement::kFloat4: return D3DDECLTYPE_FLOAT4;
    case cVertexElement::kUByte4: return D3DDECLTYPE_UBYTE4;
    case cVertexElement::kColorARGB: return D3DDECLTYPE_D3DCOLOR;
    // Any other data type maps to the type that also marks the end element, so a new data type
    // needs its own case here.
    default: return D3DDECLTYPE_UNUSED;
    }
}

// The shader-assembly names (lower case, "dcl_" prefix) and the high-level names (upper case) of the
// system's own semantics, mapped onto the usage indexes the element mapping reserves for them.
const tSemanticDefine kSemanticDefines[kNumSemanticDefines + 1] = {
    {"dcl_blendweights", "dcl_blendweight"},
    {"dcl_blendweights0", "dcl_blendweight"},
    {"BLENDWEIGHTS", "BLENDWEIGHT"},
    {"BLENDWEIGHTS0", "BLENDWEIGHT"},
    {"dcl_targetindices", "dcl_blendindices4"},
    {"dcl_targetindices0", "dcl_blendindices4"},
    {"dcl_targetindices1", "dcl_blendindices5"},
    {"TARGETINDICES", "BLENDINDICES4"},
    {"TARGETINDICES0", "BLENDINDICES4"},
    {"TARGETINDICES1", "BLENDINDICES5"},
    {"dcl_positiondelta", "dcl_position4"},
    {"dcl_positiondelta0", "dcl_position4"},
    {"dcl_positiondelta1", "dcl_position5"},
    {"dcl_positiondelta2", "dcl_position6"},
    {"dcl_positiondelta3", "dcl_position7"},
    {"POSITIONDELTA", "POSITION4"},
    {"POSITIONDELTA0", "POSITION4"},
    {"POSITIONDELTA1", "POSITION5"},
    {"POSITIONDELTA2", "POSITION6"},
    {"POSITIONDELTA3", "POSITION7"},
    {"dcl_normaldelta", "dcl_normal4"},
    {"dcl_normaldelta0", "dcl_normal4"},
    {"dcl_normaldelta1", "dcl_normal5"},
    {"dcl_normaldelta2", "dcl_normal6"},
    {"dcl_normaldelta3", "dcl_normal7"},
    {"NORMALDELTA", "NORMAL4"},
    {"NORMALDELTA0", "NORMAL4"},
    {"NORMALDELTA1", "NORMAL5"},
    {"NORMALDELTA2", "NORMAL6"},
    {"NORMALDELTA3", "NORMAL7"},
    {"dcl_colordelta", "dcl_color4"},
    {"dcl_colordelta0", "dcl_color4"},
    {"dcl_colordelta1", "dcl_color5"},
    {"dcl_colordelta2", "dcl_color6"},
    {"dcl_colordelta3", "dcl_color7"},
    {"COLORDELTA", "COLOR4"},
    {"COLORDELTA0", "COLOR4"},
    {"COLORDELTA1", "COLOR5"},
    {"COLORDELTA2", "COLOR6"},
    {"COLORDELTA3", "COLOR7"},
    {"dcl_texcoorddelta", "dcl_texcoord6"},
    {"dcl_texcoorddelta0", "dcl_texcoord6"},
    {"dcl_texcoorddelta1", "dcl_texcoord7"},
    {"dcl_texcoorddelta2", "dcl_texcoord8"},
    {"dcl_texcoorddelta3", "dcl_texcoord9"},
    {"TEXCOORDDELTA", "TEXCOORD6"},
    {"TEXCOORDDELTA0", "TEXCOORD6"},
    {"TEXCOORDDELTA1", "TEXCOORD7"},
    {"TEXCOORDDELTA2", "TEXCOORD8"},
    {"TEXCOORDDELTA3", "TEXCOORD9"},
    {nullptr, nullptr},
};

} // namespace

D3DVERTEXELEMENT9 VertexElementToD3D(const cVertexElement& element, uint32_t stream, uint32_t offset) {
    const tUsage usage = UsageOf(element.id);
    D3DVERTEXELEMENT9 out{};
    // Stream and offset are narrowed to 16 bits, so both must be below 65536 to arrive unchanged.
    out.Stream = static_cast<WORD>(stream);
    out.Offset = static_cast<WORD>(offset);
    out.Type = TypeOf(element.dataType);
    out.Method = D3DDECLMETHOD_DEFAULT;
    out.Usage = usage.usage;
    // The usage index is a byte: the addition wraps in 8 bits.
    out.UsageIndex = static_cast<uint8_t>(element.usageIndex + usage.indexShift);
    return out;
}

// Takes over the caller's reference on the Direct3D declaration and adds its own on the format.
// The device is stored without a reference. The reference count starts at 0, so the creator must
// call AddRef.
cVertexDeclarationDX::cVertexDeclarationDX(uint32_t id, cIDeviceDX* device, IDirect3DVertexDeclaration9* declaration,
                                           const cIVertexFormat* format)
    : mID(id), mDevice(device), mDeclaration(declaration), mFormat(format) {
    if (mFormat != nullptr) {
        const_cast<cIVertexFormat*>(mFormat)->AddRef();
        const int32_t components = mFormat->NumComponents();
        // Sizes are cached per stream; entries past the last component keep their initial 0, which
        // VertexComponentSize then returns.
        for (int32_t c = 0; c < components && c < static_cast<int32_t>(kMaxVertexStreams); ++c) {
            mComponentSizes[c] = mFormat->ComponentDataSize(c);
        }
    }
}

cVertexDeclarationDX::~cVertexDeclarationDX() {
    Shutdown();
    if (mFormat != nullptr) {
        const_cast<cIVertexFormat*>(mFormat)->Release();
        mFormat = nullptr;
    }
    if (mDeclaration != nullptr) {
        mDeclaration->Release();
        mDeclaration = nullptr;
    }
}

// Interface pointers come back with a reference added. On failure, out is left untouched.
bool cVertexDeclarationDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The raw Direct3D pointer is lent: no reference is added, and it is null after Shutdown.
    if (iid == kDirect3DVertexDeclarationIID) {
        *out = mDeclaration;
        return true;
    }
    if (iid == cIVXUnknown::kIID || iid == kDeclarationIID || iid == cIVertexDeclarationDX::kIID) {
        *out = static_cast<cIVertexDeclarationDX*>(this);
        AddRef();
        return true;
    }
    if (iid == cIDeviceResource::kIID) {
        *out = static_cast<cIDeviceResource*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cVertexDeclarationDX::Release() {
    // A count of 0 also deletes, so an object that never had AddRef called can be destroyed by a
    // single Release.
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

// May run before the last reference goes; the object then lives on without a device or Direct3D
// declaration but keeps its format until destruction. A repeated call returns at once.
void cVertexDeclarationDX::Shutdown() {
    if (mDeclaration == nullptr) {
        return;
    }
    // Unregistering needs mDevice, so it comes before the pointer is cleared.
    if (mDevice != nullptr) {
        if (cIDeviceResourceManager* manager = mDevice->AsIDeviceResourceManager()) {
            manager->UnregisterDeviceResource(this);
        }
    }
    mDeclaration->Release();
    mDeclaration = nullptr;
    mDevice = nullptr;
    // The slot is found by mID, so the id is reset only afterwards.
    cVertexDeclarationsManagerDX::Instance().ForgetDeclaration(mID, this);
    mID = 0;
}

uint32_t cVertexDeclarationDX::SystemMemorySizeEstimate() const {
    const uint32_t own = static_cast<uint32_t>(sizeof(*this));
    if (mDeclaration == nullptr) {
        return own;
    }
    UINT count = 0;
    const HRESULT result = mDeclaration->GetDeclaration(nullptr, &count);
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
    // 8 is the byte size of one D3DVERTEXELEMENT9: a count of 4 adds 32 bytes.
    return own + 8 * count;
}

cVertexDeclarationsManagerDX& cVertexDeclarationsManagerDX::Instance() {
    static cVertexDeclarationsManagerDX manager;
    return manager;
}

bool cVertexDeclarationsManagerDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVertexDeclarationsManager::kIID &&
         iid != cIVertexDeclarationsManagerDX::kIID)) {
        return false;
    }
    *out = static_cast<cIVertexDeclarationsManagerDX*>(this);
    return true;
}

cIVertexDeclaration* cVertexDeclarationsManagerDX::DeclarationFromID(uint32_t id) const {
    return id < mDeclarations.size() ? mDeclarations[id] : nullptr;
}

const tSemanticDefine* cVertexDeclarationsManagerDX::DclUsageAndSemanticDefines() const { return kSemanticDefines; }

void cVertexDeclarationsManagerDX::ForgetDeclaration(uint32_t id, const cVertexDeclarationDX* declaration) {
    // The pointer comparison ensures that a declaration can only clear a slot it still occupies,
    // not one holding another object.
    if (id < mDeclarations.size() && mDeclarations[id] == declaration) {
        mDeclarations[id] = nullptr;
    }
}

// Failed preconditions and shortages return false with out unwritten. The slot table and mElements
// are shared by all calls and no lock is taken here, so calls must not overlap.
bool cVertexDeclarationsManagerDX::CreateDeclaration(cIDevice* device, const cIVertexFormat* format,
                                                     cIVertexDeclaration** out) {
    if (device == nullptr || format == nullptr || out == nullptr || !device->IsOperational()) {
        return false;
    }
    // A declaration records at most 16 streams; a larger format cannot be described.
    if (format->NumComponents() > static_cast<int32_t>(kMaxVertexStreams)) {
        return false;
    }
    cKJAutoRefCount<cIDeviceDX> deviceDX;
    if (!device->QueryInterface(cIDeviceDX::kIID, deviceDX.AsPPVoidParam()) || deviceDX == nullptr) {
        return false;
    }

    // Searches for a match and remembers the first free slot in one pass. With slots null, A,
    // null, B and no match, the candidate is 2; with no gap among four slots, it is 4 and the
    // table grows by one.
    uint32_t candidate = 0;
    for (uint32_t id = 1; id < mDeclarations.size(); ++id) {
        cVertexDeclarationDX* declaration = mDeclarations[id];
        if (declaration == nullptr) {
            if (candidate == 0) {
                candidate = id;
            }
            continue;
        }
        // Formats match by address, not content, so two equal formats at different addresses get
        // separate declarations.
        if (declaration->DeviceDX() == deviceDX && declaration->VertexFormat() == format) {
            *out = static_cast<cIVertexDeclarationDX*>(declaration);
            declaration->AddRef();
            return true;
        }
    }
    if (candidate == 0) {
        candidate = static_cast<uint32_t>(mDeclarations.size());
        // If creation fails later, this slot stays null and the next call can reuse it.
        mDeclarations.push_back(nullptr);
    }

    mElements.clear();
    const int32_t components = format->NumComponents();
    for (int32_t c = 0; c < components; ++c) {
        const int32_t elements = format->NumElements(c);
        for (int32_t e = 0; e < elements; ++e) {
            mElements.push_back(VertexElementToD3D(format->Element(c, e), static_cast<uint32_t>(c),
                                                   format->ElementDataOffset(c, e)));
        }
    }
    // Direct3D finds the end of the element list by this marker: stream 0xFF with the unused type.
    D3DVERTEXELEMENT9 end{};
    end.Stream = 0xFF;
    end.Type = D3DDECLTYPE_UNUSED;
    mElements.push_back(end);

    IDirect3DVertexDeclaration9* made = nullptr;
    const HRESULT result = deviceDX->Direct3DDevice()->CreateVertexDeclaration(mElements.data(), &made);
    mElements.clear();
    if (result < 0) {
        if (made != nullptr) {
            made->Release();
        }
        if (IsCreationShortage(result)) {
            return false;
        }
        throw nKJGraphic4::cD3DException(result);
    }

    auto* declaration = new cVertexDeclarationDX(candidate, deviceDX, made, format);
    if (cIDeviceResourceManager* manager = deviceDX->AsIDeviceResourceManager()) {
        manager->RegisterDeviceResource(declaration);
    }
    mDeclarations[candidate] = declaration;
    // Raises the count from its initial 0 for the caller; the slot itself holds no reference.
    declaration->AddRef();
    *out = static_cast<cIVertexDeclarationDX*>(declaration);
    return true;
}

} // namespace nVXGraphic4
