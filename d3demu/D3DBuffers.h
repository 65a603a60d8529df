#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "d3demu/D3DResource.h"

// Vertex declarations, vertex and index buffers, the switch that mirrors vertex buffers into GL
// buffer objects, and the FVF-to-declaration conversion.

class IDirect3DVertexDeclaration_Mac : public IUnknown_Mac, public IDirect3DVertexDeclaration9 {
public:
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;

    // Copies the elements up to and including the end element (stream 0xFF). A list without an end
    // element within MAXD3DDECLLENGTH + 1 elements is refused.
    HRESULT Create(IDirect3DDevice_Mac* device, const D3DVERTEXELEMENT9* elements);
    // The bytes of one vertex: the last element's offset plus its type's size (0 when only the end
    // element is held).
    UINT CalculateStride() const;
    bool MacTransformed() const { return mTransformed; }
    const std::vector<D3DVERTEXELEMENT9>& MacElements() const { return mElements; }

private:
    IDirect3DDevice_Mac* mDevice = nullptr;
    std::vector<D3DVERTEXELEMENT9> mElements;
    bool mCreated = false;
    bool mTransformed = false;
};

// The bytes of a declaration type (0 for types above D3DDECLTYPE_FLOAT16_4).
UINT MacDeclTypeSize(BYTE type);

// The element list of an FVF, end element included. D3DERR_INVALIDCALL for five blend weights
// without a last beta (no declaration type holds five floats).
HRESULT ConvertFVFToDeclaration(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* out);

// Merges [first, end) into a list of disjoint ranges: ranges it overlaps or touches are taken
// into it; the merged range goes to the front.
void MacAddDirtyRange(std::list<std::pair<uint32_t, uint32_t>>& ranges, uint32_t first, uint32_t end);

// Whether eligible vertex buffers (managed and scratch pools, with buffer objects available) are
// mirrored into GL buffer objects. Off at start. Must not change while a vertex buffer is locked.
bool GetVBOEnabled();
void SetVBOEnabled(bool on);

// The installer's form of the vertex buffers, a process option set once: from then on no device takes
// buffer objects, vertex buffers are not entered in the switch's registry, and ProcessVertices reads and
// writes the buffers' memory without locking them. True when the form is on afterwards; false, with nothing
// changed, once a device has been made in the editor's form. Main thread.
bool UseVertexBuffersInMemoryOnly();
bool VertexBuffersInMemoryOnly();
// The vertex buffers the switch's registry holds.
size_t MacRegisteredVertexBufferCount();

// The layout of one stream's vertices: byte offsets within a vertex, -1 when absent.
struct VertexLayout {
    int32_t position = -1;
    int32_t transformedPosition = -1;
    int32_t normal = -1;
    int32_t diffuse = -1;
    int32_t specular = -1;
    int32_t texCoord[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t texCoordFloats[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

class IDirect3DVertexBuffer_Mac : public IDirect3DResource_Mac, public IDirect3DVertexBuffer9 {
public:
    IDirect3DVertexBuffer_Mac();
    ~IDirect3DVertexBuffer_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IDirect3DResource_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

    // D3DERR_INVALIDCALL for a size above 2^31 - 1, whose aligned memory could not be reckoned.
    HRESULT Create(IDirect3DDevice_Mac* device, UINT size, DWORD usage, DWORD fvf, D3DPOOL pool);
    // Gives a buffer in memory alone (no buffer object, not locked) a new size within the memory it
    // was made with; false when it does not fit. The contents stay as they were.
    bool MacResize(UINT size);
    // Takes the layout of `stream` from the FVF (when not 0) or the declaration; true when it was
    // read again.
    bool SetDecl(DWORD fvf, IDirect3DVertexDeclaration_Mac* declaration, UINT stream);

    const VertexLayout& MacLayout() const { return mLayout; }
    IDirect3DVertexDeclaration_Mac* MacDeclaration() const { return mDeclaration; }
    GLuint MacBufferObject() const { return mBufferObject; }
    uint8_t* MacData() const { return mData; }
    // The memory block MacData lies in (at most 15 bytes into it).
    const uint8_t* MacMemoryBlock() const { return mMemory.get(); }
    UINT MacSize() const { return mSize; }
    bool MacAttribute0() const { return mAttribute0; }
    bool MacMapped() const { return mMapping != nullptr; }
    // Locks taken since the buffer was made.
    UINT MacLockCount() const { return mLockCount; }
    const std::list<std::pair<uint32_t, uint32_t>>& MacDirtyRanges() const { return mDirty; }

    // The switch's work on one buffer.
    void MakeBufferObject(bool fill);
    void TakeBackBufferObject();

private:
    struct LockInfo {
        DWORD flags = 0;
        UINT offset = 0;
        UINT size = 0;
        void* mappedBase = nullptr;
        void* pointer = nullptr;
        bool readOnly = false;
        bool noDirty = false;
    };
    GLenum UsageHint() const;

    std::unique_ptr<uint8_t[]> mMemory;
    uint8_t* mData = nullptr;
    UINT mSize = 0;
    UINT mCapacity = 0;
    DWORD mUsage = 0;
    DWORD mFVF = 0;
    D3DPOOL mPool = D3DPOOL_DEFAULT;
    IDirect3DVertexDeclaration_Mac* mDeclaration = nullptr;
    UINT mStream = 0;
    GLuint mBufferObject = 0;
    bool mAttribute0 = false;
    void* mMapping = nullptr;
    GLenum mMapAccess = 0;
    UINT mMapDepth = 0;
    std::vector<LockInfo> mLocks;
    std::list<std::pair<uint32_t, uint32_t>> mDirty;
    VertexLayout mLayout;
    UINT mLockCount = 0;
    // Entered in the switch's registry (the editor's form when the buffer was made).
    bool mRegistered = false;
};

class IDirect3DIndexBuffer_Mac : public IDirect3DResource_Mac, public IDirect3DIndexBuffer9 {
public:
    ~IDirect3DIndexBuffer_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IDirect3DResource_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

    HRESULT Create(IDirect3DDevice_Mac* device, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // A new size within the memory the buffer was made with; false when it does not fit.
    bool MacResize(UINT size) {
        if (size > mCapacity)
            return false;
        mSize = size;
        return true;
    }

    uint8_t* MacData() const { return mData; }
    UINT MacSize() const { return mSize; }
    D3DFORMAT MacFormat() const { return mFormat; }

private:
    std::unique_ptr<uint8_t[]> mMemory;
    uint8_t* mData = nullptr;
    UINT mSize = 0;
    UINT mCapacity = 0;
    DWORD mUsage = 0;
    D3DFORMAT mFormat = D3DFMT_INDEX16;
    D3DPOOL mPool = D3DPOOL_DEFAULT;
};
