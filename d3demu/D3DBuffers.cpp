/*
 * Implements vertex declarations, vertex buffers and index buffers on top of aligned system memory
 * and, for some vertex buffers, OpenGL buffer objects. An FVF code is expanded into a declaration,
 * and SetDecl boils a declaration down to the byte offsets of one stream. A vertex buffer with a
 * buffer object serves a lock either from the mapped object or from its memory, whose changed
 * ranges are uploaded when the last lock ends. File-wide flags and a registry of live buffers let
 * SetVBOEnabled move eligible buffers between the two forms; memory-only mode has to be chosen
 * before a device is noted.
 */
#include "d3demu/D3DBuffers.h"

#include <cstring>
#include <map>
#include <new>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DX.h"
#include "d3demu/internal/D3DBufferForm.h"
#include "shell/KRNSystemVersion.h"

using d3demu::gGL;

namespace {

constexpr WORD kEndStream = 0xFF;

// Buffer entry points that a context may lack: a missing one does nothing.
void BindArrayBuffer(GLuint name) {
    if (gGL.BindBufferARB)
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
}

bool gVBOEnabled = false;
// Once set, this stays set: buffers constructed from then on are not entered in the registry.
bool gMemoryOnly = false;
bool gDeviceMade = false;

// Sizes above this are refused before the 15 bytes of alignment slack are added.
constexpr UINT kLargestBuffer = 0x7FFFFFFF;

// Every live vertex buffer, and whether it may own a buffer object.
std::map<IDirect3DVertexBuffer_Mac*, bool>& Registry() {
    static std::map<IDirect3DVertexBuffer_Mac*, bool> registry;
    return registry;
}

// The stream is fixed at 0, because an FVF describes a single interleaved stream.
D3DVERTEXELEMENT9 Element(WORD offset, BYTE type, BYTE usage, BYTE index = 0) {
    return D3DVERTEXELEMENT9{0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

} // namespace

// Vertex declarations.

HRESULT IDirect3DVertexDeclaration_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DVertexDeclaration9>(
        this, riid, object, {&IID_IUnknown, &IID_IDirect3DVertexDeclaration9});
}

HRESULT IDirect3DVertexDeclaration_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    // The reference added here belongs to the caller, who must release it. A declaration without a
    // device answers D3D_OK with a null pointer.
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DVertexDeclaration_Mac::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!mCreated)
        return D3DERR_INVALIDCALL;
    const UINT n = static_cast<UINT>(mElements.size());
    // With a null array only the count is reported, so a caller can ask for the size first. The
    // count includes the end element, and its incoming value is not taken as a capacity: the array
    // must have room for everything.
    if (elements) {
        std::memcpy(elements, mElements.data(), n * sizeof(D3DVERTEXELEMENT9));
        if (count)
            *count = n;
        return D3D_OK;
    }
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = n;
    return D3D_OK;
}

HRESULT IDirect3DVertexDeclaration_Mac::Create(IDirect3DDevice_Mac* device,
                                               const D3DVERTEXELEMENT9* elements) {
    if (!elements)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> copy;
    bool transformed = false;
    for (UINT i = 0;; ++i) {
        // The check precedes the read, so at most MAXD3DDECLLENGTH + 1 elements are touched, the
        // last of which must be the end element.
        if (i > MAXD3DDECLLENGTH)
            return D3DERR_INVALIDCALL; // no end element where one must be
        copy.push_back(elements[i]);
        if (elements[i].Stream == kEndStream)
            break;
        if (elements[i].Usage == D3DDECLUSAGE_POSITIONT)
            transformed = true;
    }
    // Members change only after the whole list has been accepted, so a refused list leaves the
    // declaration as it was. The device is stored without an AddRef, unlike in the buffers'
    // Create.
    mDevice = device;
    mElements = std::move(copy);
    mTransformed = transformed;
    mCreated = true;
    return D3D_OK;
}

UINT MacDeclTypeSize(BYTE type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    default:
        // The remaining types up to FLOAT16_4, such as D3DCOLOR, UBYTE4 and SHORT2, take 4 bytes;
        // UNUSED lies above them and takes none.
        return type <= D3DDECLTYPE_FLOAT16_4 ? 4 : 0;
    }
}

// The stride is the end of the last element before the end marker, so elements must be listed in
// offset order. FLOAT3 at 0 followed by D3DCOLOR at 12 gives 12 + 4 = 16.
UINT IDirect3DVertexDeclaration_Mac::CalculateStride() const {
    if (mElements.size() < 2)
        return 0;
    const D3DVERTEXELEMENT9& last = mElements[mElements.size() - 2];
    return last.Offset + MacDeclTypeSize(last.Type);
}

// FVF conversion.

HRESULT ConvertFVFToDeclaration(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    WORD offset = 0;
    // Each element starts where the previous one ended, so the order of the calls below is the
    // vertex layout. XYZ, NORMAL and one two-float texture set land at 0, 12 and 24, making 32
    // bytes.
    auto add = [&](BYTE type, BYTE usage, BYTE index = 0) {
        list.push_back(Element(offset, type, usage, index));
        offset = static_cast<WORD>(offset + MacDeclTypeSize(type));
    };
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
    } else if (position == D3DFVF_XYZRHW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT);
    } else if (position == D3DFVF_XYZW) {
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION);
    } else if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5) {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION);
        // The XYZB codes are spaced 2 apart and follow XYZRHW (4): XYZB1 is 6 and gives 1, XYZB5
        // is 14 and gives 5.
        const int blends = static_cast<int>((position - D3DFVF_XYZRHW) / 2);
        const bool ubyte4 = (fvf & D3DFVF_LASTBETA_UBYTE4) != 0;
        const bool color = (fvf & D3DFVF_LASTBETA_D3DCOLOR) != 0;
        // The last blend value holds packed indices here, leaving blends - 1 float weights. XYZB4
        // with UBYTE4 yields a FLOAT3 of weights at 12 and the indices at 24; XYZB1 has indices
        // only.
        if (ubyte4 || color) {
            if (blends >= 2)
                add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + blends - 2), D3DDECLUSAGE_BLENDWEIGHT);
            add(ubyte4 ? D3DDECLTYPE_UBYTE4 : D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES);
        } else {
            // FLOAT4 is the widest float type; a fifth weight would run on into D3DCOLOR, the next
            // type value.
            if (blends > 4)
                return D3DERR_INVALIDCALL;
            add(static_cast<BYTE>(D3DDECLTYPE_FLOAT1 + blends - 1), D3DDECLUSAGE_BLENDWEIGHT);
        }
    }
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const DWORD sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (DWORD i = 0; i < sets; ++i) {
        // Indexed by the two size bits of a set, whose order is not by size: 0 means two floats, 1
        // three, 2 four and 3 one. Set 1 keeps its bits at 18 and 19.
        static constexpr BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4,
                                           D3DDECLTYPE_FLOAT1};
        // Sets beyond the eighth have no size bits of their own.
        const DWORD code = i < 8 ? (fvf >> (16 + 2 * i)) & 3 : 0;
        add(kTypes[code], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
    }
    list.push_back(D3DVERTEXELEMENT9{kEndStream, 0, D3DDECLTYPE_UNUSED, 0, 0, 0});
    *out = std::move(list);
    return D3D_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    // The size of the declaration the FVF stands for, so that the two never disagree.
    std::vector<D3DVERTEXELEMENT9> list;
    if (ConvertFVFToDeclaration(fvf, &list) != D3D_OK || list.size() < 2)
        return 0;
    // The end marker is last in the list, so the final real element is one before it; an FVF that
    // yields only the marker has already returned 0.
    const D3DVERTEXELEMENT9& last = list[list.size() - 2];
    return last.Offset + MacDeclTypeSize(last.Type);
}

HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9* elements) {
    if (!elements)
        return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    if (HRESULT result = ConvertFVFToDeclaration(fvf, &list); result != D3D_OK)
        return result;
    if (list.size() > MAXD3DDECLLENGTH + 1)
        return D3DXERR_INVALIDMESH;
    // Only the elements in use are written, end marker included; the rest of the caller's array
    // keeps its old contents.
    std::memcpy(elements, list.data(), list.size() * sizeof(D3DVERTEXELEMENT9));
    return D3D_OK;
}

// Ranges are half-open, and ones that merely touch are joined too: adding 4 to 10 to a list of 0
// to 4 and 10 to 20 leaves the single range 0 to 20. Passes repeat until one absorbs nothing,
// because a range that has grown may reach entries it skipped earlier.
void MacAddDirtyRange(std::list<std::pair<uint32_t, uint32_t>>& ranges, uint32_t first, uint32_t end) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (auto it = ranges.begin(); it != ranges.end();) {
            if (it->second >= first && it->first <= end) {
                first = std::min(first, it->first);
                end = std::max(end, it->second);
                it = ranges.erase(it);
                merged = true;
            } else {
                ++it;
            }
        }
    }
    ranges.emplace_front(first, end);
}

// The switch.

bool GetVBOEnabled() {
    return gVBOEnabled;
}

void SetVBOEnabled(bool on) {
    // Without this return, switching on twice would generate a second object for each eligible
    // buffer and lose the name of the first.
    if (on == gVBOEnabled)
        return;
    gVBOEnabled = on;
    for (auto& [buffer, eligible] : Registry()) {
        if (!eligible)
            continue;
        if (on)
            buffer->MakeBufferObject(true);
        else
            buffer->TakeBackBufferObject();
    }
}

bool UseVertexBuffersInMemoryOnly() {
    // Too late once a device has been noted, unless the mode is already on, in which case asking
    // again still succeeds.
    if (!gMemoryOnly && gDeviceMade)
        return false;
    gMemoryOnly = true;
    return true;
}

bool VertexBuffersInMemoryOnly() {
    return gMemoryOnly;
}

size_t MacRegisteredVertexBufferCount() {
    return Registry().size();
}

void MacNoteDeviceMade() {
    gDeviceMade = true;
}

// Vertex buffers.

IDirect3DVertexBuffer_Mac::IDirect3DVertexBuffer_Mac() {
    mResourceType = D3DRTYPE_VERTEXBUFFER;
    if (gMemoryOnly)
        return;
    // Entered as not eligible; Create raises the flag once the device and pool are known, and
    // until then SetVBOEnabled passes the buffer by.
    Registry()[this] = false;
    mRegistered = true;
}

IDirect3DVertexBuffer_Mac::~IDirect3DVertexBuffer_Mac() {
    if (mDeclaration)
        mDeclaration->Release();
    if (mBufferObject) {
        BindArrayBuffer(0);
        if (gGL.DeleteBuffersARB)
            gGL.DeleteBuffersARB(1, &mBufferObject);
    }
    // The buffer's own flag decides, not gMemoryOnly, which may have been turned on after this
    // buffer was registered.
    if (mRegistered)
        Registry().erase(this);
    // Released last, after the buffer object is deleted, since this may be the final reference to
    // the device.
    if (mDevice)
        mDevice->Release();
}

HRESULT IDirect3DVertexBuffer_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DVertexBuffer9>(
        this, riid, object, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DVertexBuffer9});
}

HRESULT IDirect3DVertexBuffer_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer_Mac::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DVERTEXBUFFER_DESC{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, mUsage, mPool, mSize, mFVF};
    return D3D_OK;
}

GLenum IDirect3DVertexBuffer_Mac::UsageHint() const {
    return (mUsage & D3DUSAGE_DYNAMIC) ? GL_STREAM_DRAW_ARB : GL_DYNAMIC_DRAW_ARB;
}

HRESULT IDirect3DVertexBuffer_Mac::Create(IDirect3DDevice_Mac* device, UINT size, DWORD usage, DWORD fvf,
                                          D3DPOOL pool) {
    if (size > kLargestBuffer)
        return D3DERR_INVALIDCALL;
    mDevice = device;
    if (mDevice)
        mDevice->AddRef();
    mSize = size;
    mUsage = usage;
    mPool = pool;
    SetDecl(fvf, nullptr, 0);
    mMemory.reset(new (std::nothrow) uint8_t[size + 15]);
    if (!mMemory)
        return D3DERR_OUTOFVIDEOMEMORY;
    // Rounds up to a multiple of 16 within the 15 spare bytes: 0x1004 becomes 0x1013, then 0x1010.
    // mMemory keeps the original pointer for freeing.
    mData = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mMemory.get()) + 15) & ~uintptr_t{15});
    mCapacity = size;
    // Buffers in the DEFAULT and SYSTEMMEM pools, and those without a capable device, live in
    // memory for good.
    const bool eligible =
        mDevice && mDevice->MacHasBufferObjects() && pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM;
    if (!eligible)
        return D3D_OK;
    if (!mRegistered) {
        // The installer's form: the device's flag alone decides, and its devices never set it.
        MakeBufferObject(false);
        return D3D_OK;
    }
    // Recorded even while the switch is off, so that a later SetVBOEnabled(true) finds this buffer
    // and uploads it.
    Registry()[this] = true;
    if (!gVBOEnabled)
        return D3D_OK;
    MakeBufferObject(false);
    return D3D_OK;
}

bool IDirect3DVertexBuffer_Mac::MacResize(UINT size) {
    // The size moves only within the memory allocated by Create. It is refused while a buffer
    // object exists, whose storage was sized from mSize, and while locks hold ranges checked
    // against the old size.
    if (mBufferObject || !mLocks.empty() || size > mCapacity)
        return false;
    mSize = size;
    return true;
}

void IDirect3DVertexBuffer_Mac::MakeBufferObject(bool fill) {
    mAttribute0 = mDevice && mDevice->MacRendererKind() == kRendererNVIDIA && KRN::mGestaltOSVersion < 0x1040;
    // Without these entry points mBufferObject stays 0, and the buffer carries on from memory.
    if (!gGL.GenBuffersARB || !gGL.BufferDataARB)
        return;
    gGL.GenBuffersARB(1, &mBufferObject);
    BindArrayBuffer(mBufferObject);
    // With fill, the current memory contents are uploaded; a null source only reserves storage,
    // which suits a buffer that has just been created.
    gGL.BufferDataARB(GL_ARRAY_BUFFER_ARB, mSize, fill ? mData : nullptr, UsageHint());
    if (fill)
        BindArrayBuffer(0);
}

void IDirect3DVertexBuffer_Mac::TakeBackBufferObject() {
    if (!mBufferObject)
        return;
    BindArrayBuffer(mBufferObject);
    // Mapped locks write to the object and not to mData, so the contents must be read back before
    // the object is deleted.
    if (gGL.GetBufferSubDataARB)
        gGL.GetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, mSize, mData);
    BindArrayBuffer(0);
    if (gGL.DeleteBuffersARB)
        gGL.DeleteBuffersARB(1, &mBufferObject);
    mBufferObject = 0;
}

HRESULT IDirect3DVertexBuffer_Mac::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    ++mLockCount;
    if (!data)
        return D3DERR_INVALIDCALL;
    // Offset and size both 0 mean the whole buffer. A zero size at any other offset stays an empty
    // range.
    if (offset == 0 && size == 0)
        size = mSize;
    // A range past the end would hand out memory the buffer does not have.
    if (offset > mSize || size > mSize - offset)
        return D3DERR_INVALIDCALL;
    LockInfo lock{flags, offset, size, nullptr, nullptr, false, false};
    if (mBufferObject) {
        lock.readOnly = (flags & D3DLOCK_READONLY) != 0;
        lock.noDirty = lock.readOnly || (flags & D3DLOCK_NO_DIRTY_UPDATE) != 0;
        // Mapping serves locks that need no upload or cover the whole buffer. A partial write goes
        // through mData instead, so that Unlock can send just the range it covers.
        if (lock.noDirty || (offset == 0 && size == mSize)) {
            if (!mMapping && gGL.MapBufferARB) {
                BindArrayBuffer(mBufferObject);
                mMapAccess = lock.readOnly ? GL_READ_ONLY_ARB : GL_READ_WRITE_ARB;
                mMapping = gGL.MapBufferARB(GL_ARRAY_BUFFER_ARB, mMapAccess);
                // The number of locks held before this one. Unlock ends the mapping when the stack
                // shrinks back to that depth, so nested locks can share it.
                mMapDepth = static_cast<UINT>(mLocks.size());
            }
            // A writable lock nested inside a read-only mapping cannot use it and falls back to
            // mData.
            if (mMapping && (lock.readOnly || mMapAccess == GL_READ_WRITE_ARB)) {
                lock.mappedBase = mMapping;
                lock.noDirty = true;
                lock.pointer = static_cast<uint8_t*>(mMapping) + offset;
            }
        }
    }
    if (!lock.pointer)
        lock.pointer = mData + offset;
    *data = lock.pointer;
    mLocks.push_back(lock);
    return D3D_OK;
}

HRESULT IDirect3DVertexBuffer_Mac::Unlock() {
    if (mLocks.empty())
        return D3DERR_INVALIDCALL;
    // Unlock is not told which lock it ends, so locks are undone in reverse order, newest first.
    const LockInfo lock = mLocks.back();
    mLocks.pop_back();
    if (!mBufferObject)
        return D3D_OK;
    if (lock.mappedBase) {
        if (mMapping && mLocks.size() == mMapDepth) {
            BindArrayBuffer(mBufferObject);
            if (gGL.UnmapBufferARB)
                gGL.UnmapBufferARB(GL_ARRAY_BUFFER_ARB);
            mMapping = nullptr;
        }
    } else if (!lock.noDirty) {
        MacAddDirtyRange(mDirty, lock.offset, lock.offset + lock.size);
    }
    // Uploads wait for the last unlock, when any mapping has ended; OpenGL refuses BufferSubData
    // on a mapped object. Locks of 0 to 16 and 16 to 32 go out as one upload of 32 bytes.
    if (mLocks.empty() && !mDirty.empty()) {
        BindArrayBuffer(mBufferObject);
        for (const auto& [start, end] : mDirty) {
            if (gGL.BufferSubDataARB && end > start)
                gGL.BufferSubDataARB(GL_ARRAY_BUFFER_ARB, start, end - start, mData + start);
        }
        mDirty.clear();
    }
    return D3D_OK;
}

// Returns true only when the layout was rebuilt. A nonzero FVF takes precedence over the
// declaration passed in, and the same FVF as before returns at once.
bool IDirect3DVertexBuffer_Mac::SetDecl(DWORD fvf, IDirect3DVertexDeclaration_Mac* declaration, UINT stream) {
    bool fromFVF = false;
    if (fvf != 0) {
        if (fvf == mFVF)
            return false;
        mFVF = fvf;
        D3DVERTEXELEMENT9 elements[MAXD3DDECLLENGTH + 1];
        if (D3DXDeclaratorFromFVF(fvf, elements) != D3D_OK)
            return false;
        auto* made = new IDirect3DVertexDeclaration_Mac;
        // This is the buffer's own reference to the declaration it made; one passed in gets its
        // reference further down.
        made->AddRef();
        made->Create(mDevice, elements);
        declaration = made;
        fromFVF = true;
    }
    if (!declaration)
        return false;
    if (declaration == mDeclaration && stream == mStream)
        return false;
    if (!fromFVF) {
        // Clearing the FVF keeps a later call with the old code from being taken for no change.
        // The AddRef comes before the Release below because both may concern the same declaration
        // when only the stream differs.
        mFVF = 0;
        declaration->AddRef();
    }
    if (mDeclaration)
        mDeclaration->Release();
    mDeclaration = declaration;
    mStream = stream;
    // An offset of -1 marks a component the stream lacks. The float counts are not reset, so
    // texCoordFloats means something only where texCoord is not -1.
    mLayout.position = mLayout.transformedPosition = mLayout.normal = mLayout.diffuse = mLayout.specular = -1;
    for (int32_t& offset : mLayout.texCoord)
        offset = -1;
    for (const D3DVERTEXELEMENT9& e : declaration->MacElements()) {
        if (e.Stream == kEndStream)
            break;
        if (e.Stream != stream)
            continue;
        // Only a FLOAT3 position counts as untransformed; the FLOAT4 position made from XYZW
        // matches neither branch and leaves both offsets at -1.
        if (e.Usage == D3DDECLUSAGE_POSITION && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT3)
            mLayout.position = e.Offset;
        else if (e.Usage == D3DDECLUSAGE_POSITIONT && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT4)
            mLayout.transformedPosition = e.Offset;
        else if (e.Usage == D3DDECLUSAGE_NORMAL)
            mLayout.normal = e.Offset;
        else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0)
            mLayout.diffuse = e.Offset;
        else if (e.Usage == D3DDECLUSAGE_COLOR)
            mLayout.specular = e.Offset;
        else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex < 8) {
            mLayout.texCoord[e.UsageIndex] = e.Offset;
            // FLOAT1 to FLOAT4 are numbered 0 to 3, so the type plus one is the float count:
            // FLOAT2 is 1 and gives 2.
            mLayout.texCoordFloats[e.UsageIndex] = e.Type + 1;
        }
    }
    return true;
}

// Index buffers.

IDirect3DIndexBuffer_Mac::~IDirect3DIndexBuffer_Mac() {
    if (mDevice)
        mDevice->Release();
}

HRESULT IDirect3DIndexBuffer_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DIndexBuffer9>(
        this, riid, object, {&IID_IUnknown, &IID_IDirect3DResource9, &IID_IDirect3DIndexBuffer9});
}

HRESULT IDirect3DIndexBuffer_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer_Mac::Create(IDirect3DDevice_Mac* device, UINT size, DWORD usage,
                                         D3DFORMAT format, D3DPOOL pool) {
    if (size > kLargestBuffer)
        return D3DERR_INVALIDCALL;
    mResourceType = D3DRTYPE_INDEXBUFFER;
    mDevice = device;
    // Taken before the allocation can fail; the destructor gives it back, on a failed Create as
    // well.
    if (mDevice)
        mDevice->AddRef();
    mSize = size;
    mUsage = usage;
    mFormat = format;
    mPool = pool;
    mMemory.reset(new (std::nothrow) uint8_t[size + 15]);
    if (!mMemory)
        return D3DERR_OUTOFVIDEOMEMORY;
    mData = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mMemory.get()) + 15) & ~uintptr_t{15});
    mCapacity = size;
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer_Mac::Lock(UINT offset, UINT size, void** data, DWORD) {
    if (!data)
        return D3DERR_INVALIDCALL;
    // Subtracting avoids the overflow that offset + size could have: with 100 bytes, offset 60 and
    // size 50 fail because 50 exceeds 40. Unlike the vertex Lock, no lock is recorded, and 0 with
    // 0 simply yields the start of the memory.
    if (offset > mSize || size > mSize - offset)
        return D3DERR_INVALIDCALL;
    *data = mData + offset;
    return D3D_OK;
}

HRESULT IDirect3DIndexBuffer_Mac::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = D3DINDEXBUFFER_DESC{mFormat, D3DRTYPE_INDEXBUFFER, mUsage, mPool, mSize};
    return D3D_OK;
}
