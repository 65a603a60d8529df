/*
 * Builds, copies and draws indexed triangle meshes made of a vertex buffer, an index buffer and an
 * attribute block of raw bytes. D3DXCreateMeshFVF sets a mesh up through Create, the Lock methods
 * give access to its contents, and DrawSubset hands both buffers to the device and draws one
 * range. CloneMeshFVF copies the three parts, and Optimize works on such a copy to give each range
 * its own run of vertices. The block is read here as D3DXATTRIBUTERANGE records, so code that
 * reads them first asks MacRangesInBlock how many fit.
 */
#include "d3demu/D3DXMesh.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DX.h"

// AnswerQueryInterface compares ids in full, so these values must stay equal to the ones callers
// pass.
const IID IID_ID3DXBuffer = {0x8BA5FB08, 0x5195, 0x40E2, {0xAC, 0x58, 0x0D, 0x98, 0x9C, 0x3A, 0x01, 0x02}};
const IID IID_ID3DXBaseMesh = {0x7ED943DD, 0x52E8, 0x40B5, {0xA8, 0xD8, 0x76, 0x68, 0x5C, 0x40, 0x63, 0x30}};
const IID IID_ID3DXMesh = {0x4020E5C2, 0x1403, 0x4929, {0x88, 0x3F, 0xE2, 0xE8, 0x49, 0xFA, 0xC1, 0x95}};

namespace {

// The buffer comes back with one reference that belongs to the caller; null means that Create
// failed.
IDirect3DVertexBuffer_Mac* MakeVertexBuffer(IDirect3DDevice9* device, UINT size, DWORD usage, DWORD fvf,
                                            D3DPOOL pool) {
    auto* buffer = new IDirect3DVertexBuffer_Mac;
    // The reference must come first: Release deletes only when the count is 1. From 0 it would go
    // to -1 and the failed buffer would stay in memory.
    buffer->AddRef();
    // A device of another class comes out of dynamic_cast as null, and Create is given that null.
    if (buffer->Create(dynamic_cast<IDirect3DDevice_Mac*>(device), size, usage, fvf, pool) != D3D_OK) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

// Follows the same ownership rule as MakeVertexBuffer: one reference for the caller, or null.
IDirect3DIndexBuffer_Mac* MakeIndexBuffer(IDirect3DDevice9* device, UINT size, DWORD usage, D3DFORMAT format,
                                          D3DPOOL pool) {
    auto* buffer = new IDirect3DIndexBuffer_Mac;
    buffer->AddRef();
    if (buffer->Create(dynamic_cast<IDirect3DDevice_Mac*>(device), size, usage, format, pool) != D3D_OK) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

} // namespace

HRESULT ID3DXBuffer_Mac::QueryInterface(REFIID riid, void** object) {
    // The template argument makes the output point at the ID3DXBuffer base. The class also has
    // IUnknown_Mac as a base, and through a void pointer the caller could not correct a wrong
    // address.
    return AnswerQueryInterface<ID3DXBuffer>(this, riid, object, {&IID_IUnknown, &IID_ID3DXBuffer});
}

HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* mesh = new ID3DXMesh_Mac;
    mesh->AddRef();
    if (HRESULT result = mesh->Create(faces, vertices, options, fvf, device); result != D3D_OK) {
        // This drops the only reference, so the destructor runs and frees whichever buffer Create
        // had already made.
        mesh->Release();
        return result;
    }
    *out = mesh;
    return D3D_OK;
}

// Fills a new mesh and leaves cleaning up to the caller's Release: on failure, a buffer already
// made stays in its member for the destructor.
HRESULT ID3DXMesh_Mac::Create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device) {
    mFaces = faces;
    mVertices = vertices;
    mFVF = fvf;
    mVertexSize = D3DXGetFVFVertexSize(fvf);
    mDevice = device;
    // Computed in 64 bits so that the limit below sees the true size. 200,000,000 vertices of 32
    // bytes are 6,400,000,000 bytes, which would wrap to 2,105,032,704 in 32 bits and pass.
    const uint64_t vertexBytes = uint64_t{vertices} * mVertexSize;
    const bool wide = (options & D3DXMESH_32BIT) != 0;
    // A triangle takes three indices: 100 faces need 600 bytes with 16-bit indices and 1200 with
    // 32-bit ones.
    const uint64_t indexBytes = uint64_t{faces} * 3 * (wide ? 4 : 2);
    if (vertexBytes > 0x7FFFFFFF || indexBytes > 0x7FFFFFFF)
        return D3DERR_INVALIDCALL;
    mVertexBuffer = MakeVertexBuffer(device, static_cast<UINT>(vertexBytes), 0, fvf, D3DPOOL_DEFAULT);
    mIndexBuffer = MakeIndexBuffer(device, static_cast<UINT>(indexBytes), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                   D3DPOOL_DEFAULT);
    if (!mVertexBuffer || !mIndexBuffer)
        return D3DERR_OUTOFVIDEOMEMORY;
    // The block starts with one 4-byte attribute per face, zeroed by the trailing parentheses, so
    // a new mesh has all its faces in attribute 0.
    mAttributeBytes = size_t{faces} * 4;
    mAttributes.reset(new uint8_t[mAttributeBytes]());
    mAttributeCount = faces;
    return D3D_OK;
}

// Either pointer can be null here, after a Create that stopped early or a clone whose buffer could
// not be made.
ID3DXMesh_Mac::~ID3DXMesh_Mac() {
    if (mVertexBuffer)
        mVertexBuffer->Release();
    if (mIndexBuffer)
        mIndexBuffer->Release();
}

HRESULT ID3DXMesh_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<ID3DXMesh>(this, riid, object, {&IID_IUnknown, &IID_ID3DXBaseMesh, &IID_ID3DXMesh});
}

// The block has 4 bytes per face while a range record takes 20. Twelve faces give 48 bytes and so
// 2 whole ranges; fewer than five faces give none.
DWORD ID3DXMesh_Mac::MacRangesInBlock() const {
    if (!mAttributes)
        return 0;
    return std::min<DWORD>(mAttributeCount, static_cast<DWORD>(mAttributeBytes / sizeof(D3DXATTRIBUTERANGE)));
}

// Does no bounds check: the index must be below MacRangesInBlock.
const D3DXATTRIBUTERANGE* ID3DXMesh_Mac::Range(DWORD index) const {
    return reinterpret_cast<const D3DXATTRIBUTERANGE*>(mAttributes.get()) + index;
}

// Reads one index in either width and widens it to 32 bits. The position counts indices, not
// bytes; the index buffer must exist and the caller must keep the position inside it.
uint32_t ID3DXMesh_Mac::Index(size_t position) const {
    const uint8_t* data = mIndexBuffer->MacData();
    if (mIndexBuffer->MacFormat() == D3DFMT_INDEX32) {
        uint32_t value;
        std::memcpy(&value, data + position * 4, 4);
        return value;
    }
    uint16_t value;
    std::memcpy(&value, data + position * 2, 2);
    return value;
}

// The caller receives a reference to release. A mesh without a device still succeeds, with null as
// the output.
HRESULT ID3DXMesh_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

// Draws one range of the block, or the whole mesh when there is no block. A mesh that lacks a
// buffer or a device draws nothing and reports success.
HRESULT ID3DXMesh_Mac::DrawSubset(DWORD attribute) {
    if (!mVertexBuffer || !mIndexBuffer || !mDevice)
        return D3D_OK;
    DWORD vertexCount = mVertices;
    DWORD faceStart = 0;
    DWORD faceCount = mFaces;
    if (mAttributes) {
        // Only ranges the block holds whole, and only inside the buffers.
        if (attribute >= MacRangesInBlock())
            return D3DERR_INVALIDCALL;
        D3DXATTRIBUTERANGE range;
        std::memcpy(&range, Range(attribute), sizeof range);
        // The sums are made in 64 bits: a FaceStart of 0xFFFFFFFF with a FaceCount of 2 would wrap
        // to 1 and pass the test.
        if (uint64_t{range.FaceStart} + range.FaceCount > mFaces ||
            uint64_t{range.VertexStart} + range.VertexCount > mVertices)
            return D3DERR_INVALIDCALL;
        vertexCount = range.VertexCount;
        faceStart = range.FaceStart;
        faceCount = range.FaceCount;
    }
    // Without a vertex shader the device uses fixed-function processing, with the vertex layout
    // taken from the FVF.
    mDevice->SetVertexShader(nullptr);
    mDevice->SetFVF(mFVF);
    mDevice->SetStreamSource(0, mVertexBuffer, 0, mVertexSize);
    mDevice->SetIndices(mIndexBuffer);
    // The start is given in indices, so FaceStart 10 becomes 30. The base vertex is 0, because the
    // stored indices count from the start of the whole vertex buffer.
    return mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, faceStart * 3, faceCount);
}

HRESULT ID3DXMesh_Mac::GetVertexBuffer(IDirect3DVertexBuffer9** out) {
    if (!mVertexBuffer || !out)
        return D3DERR_INVALIDCALL;
    *out = mVertexBuffer;
    return D3D_OK;
}

HRESULT ID3DXMesh_Mac::GetIndexBuffer(IDirect3DIndexBuffer9** out) {
    if (!mIndexBuffer || !out)
        return D3DERR_INVALIDCALL;
    *out = mIndexBuffer;
    return D3D_OK;
}

// Offset 0 with size 0 asks for the whole buffer, as in Direct3D; the index buffer is locked the
// same way.
HRESULT ID3DXMesh_Mac::LockVertexBuffer(DWORD flags, void** data) {
    return mVertexBuffer ? mVertexBuffer->Lock(0, 0, data, flags) : D3DERR_INVALIDCALL;
}
HRESULT ID3DXMesh_Mac::UnlockVertexBuffer() { return mVertexBuffer ? mVertexBuffer->Unlock() : D3DERR_INVALIDCALL; }
HRESULT ID3DXMesh_Mac::LockIndexBuffer(DWORD flags, void** data) {
    return mIndexBuffer ? mIndexBuffer->Lock(0, 0, data, flags) : D3DERR_INVALIDCALL;
}
HRESULT ID3DXMesh_Mac::UnlockIndexBuffer() { return mIndexBuffer ? mIndexBuffer->Unlock() : D3DERR_INVALIDCALL; }

// Either output may be null, so a caller can ask for the count first and then pass a table with
// room for that many records. The count is only written, not read as a capacity.
HRESULT ID3DXMesh_Mac::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* count) {
    if (!mAttributes)
        return D3DERR_INVALIDCALL;
    const DWORD whole = MacRangesInBlock();
    if (count)
        *count = whole;
    if (table)
        std::memcpy(table, mAttributes.get(), whole * sizeof(D3DXATTRIBUTERANGE));
    return D3D_OK;
}

// Gives out the block itself, not a copy, so writes take effect at once and unlocking has nothing
// left to do.
HRESULT ID3DXMesh_Mac::LockAttributeBuffer(DWORD, DWORD** data) {
    if (!mAttributes || !data)
        return D3DERR_INVALIDCALL;
    *data = reinterpret_cast<DWORD*>(mAttributes.get());
    return D3D_OK;
}

// Makes an independent copy with its own buffers and block on the given device. The caller owns
// the one reference it comes with.
HRESULT ID3DXMesh_Mac::CloneMeshFVF(DWORD, DWORD, IDirect3DDevice9* device, ID3DXMesh** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    auto* clone = new ID3DXMesh_Mac;
    clone->AddRef();
    clone->mFaces = mFaces;
    clone->mVertices = mVertices;
    clone->mFVF = mFVF;
    clone->mVertexSize = mVertexSize;
    clone->mAttributeCount = mAttributeCount;
    clone->mDevice = device;
    if (mIndexBuffer) {
        D3DINDEXBUFFER_DESC desc{};
        mIndexBuffer->GetDesc(&desc);
        clone->mIndexBuffer = MakeIndexBuffer(device, desc.Size, desc.Usage, desc.Format, desc.Pool);
        // MakeIndexBuffer got the source's size, so both buffers hold desc.Size bytes.
        if (clone->mIndexBuffer)
            std::memcpy(clone->mIndexBuffer->MacData(), mIndexBuffer->MacData(), desc.Size);
    }
    if (mVertexBuffer) {
        D3DVERTEXBUFFER_DESC desc{};
        mVertexBuffer->GetDesc(&desc);
        clone->mVertexBuffer = MakeVertexBuffer(device, desc.Size, desc.Usage, desc.FVF, desc.Pool);
        void* to = nullptr;
        void* from = nullptr;
        if (clone->mVertexBuffer && clone->mVertexBuffer->Lock(0, 0, &to, 0) == D3D_OK) {
            // The source is locked only once the copy's lock has succeeded, and each successful
            // lock is paired with an unlock.
            if (mVertexBuffer->Lock(0, 0, &from, D3DLOCK_READONLY) == D3D_OK) {
                std::memcpy(to, from, desc.Size);
                mVertexBuffer->Unlock();
            }
            clone->mVertexBuffer->Unlock();
        }
    }
    if (mAttributes) {
        clone->mAttributeBytes = mAttributeBytes;
        clone->mAttributes.reset(new uint8_t[mAttributeBytes]);
        std::memcpy(clone->mAttributes.get(), mAttributes.get(), mAttributeBytes);
    }
    // A buffer the source never had is not a failure; only one that exists and could not be made
    // again is.
    if ((mIndexBuffer && !clone->mIndexBuffer) || (mVertexBuffer && !clone->mVertexBuffer)) {
        clone->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *out = clone;
    return D3D_OK;
}

// Gives each range its own consecutive vertices in a clone and leaves this mesh as it was. The
// ranges are checked and counted first, then the vertices are copied, then the indices rewritten.
HRESULT ID3DXMesh_Mac::Optimize(DWORD, const DWORD*, DWORD*, DWORD*, ID3DXBuffer** vertexRemap, ID3DXMesh** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    ID3DXMesh* made = nullptr;
    if (HRESULT result = CloneMeshFVF(0, mFVF, mDevice, &made); result != D3D_OK)
        return result;
    auto* clone = static_cast<ID3DXMesh_Mac*>(made);
    // With no whole range, or with a buffer absent when there are several, the plain clone is
    // returned and the vertex remap stays null.
    const DWORD ranges = MacRangesInBlock();
    if (vertexRemap)
        *vertexRemap = nullptr;
    // A single range keeps the vertex order, so the remap is the identity: entry i holds i.
    if (ranges == 1) {
        if (vertexRemap) {
            auto* remap = new ID3DXBuffer_Mac(mVertices * 4);
            remap->AddRef();
            for (DWORD i = 0; i < mVertices; ++i)
                std::memcpy(static_cast<uint8_t*>(remap->GetBufferPointer()) + i * 4, &i, 4);
            *vertexRemap = remap;
        }
    } else if (ranges > 1 && mIndexBuffer && mVertexBuffer) {
        const size_t indexWidth = mIndexBuffer->MacFormat() == D3DFMT_INDEX32 ? 4 : 2;
        const size_t indexCount = mIndexBuffer->MacSize() / indexWidth;
        // The table lies in the clone's block, so the new vertex runs written below do not touch
        // this mesh's ranges.
        auto* table = reinterpret_cast<D3DXATTRIBUTERANGE*>(clone->mAttributes.get());
        // Each range's own vertices, in ascending order; ranges that reach past the buffers are
        // refused.
        std::vector<std::vector<uint32_t>> used(ranges);
        DWORD total = 0;
        DWORD faces = 0;
        for (DWORD r = 0; r < ranges; ++r) {
            D3DXATTRIBUTERANGE range;
            std::memcpy(&range, &table[r], sizeof range);
            // One past the range's last index: FaceStart 2 with FaceCount 3 gives 15, so indices 6
            // to 14 are read.
            const uint64_t end = (uint64_t{range.FaceStart} + range.FaceCount) * 3;
            if (end > indexCount) {
                clone->Release();
                return D3DERR_INVALIDCALL;
            }
            for (size_t i = size_t{range.FaceStart} * 3; i < end; ++i) {
                const uint32_t index = Index(i);
                if (index >= mVertices) {
                    clone->Release();
                    return D3DERR_INVALIDCALL;
                }
                used[r].push_back(index);
            }
            // Sorting first puts duplicates side by side, where unique can drop them: 5, 2, 5, 7
            // becomes 2, 5, 7.
            std::sort(used[r].begin(), used[r].end());
            used[r].erase(std::unique(used[r].begin(), used[r].end()), used[r].end());
            // The runs lie end to end: ranges using 3 and 4 vertices start at 0 and 3. A vertex
            // used by two ranges is counted in both.
            range.VertexStart = total;
            range.VertexCount = static_cast<DWORD>(used[r].size());
            std::memcpy(&table[r], &range, sizeof range);
            total += range.VertexCount;
            // Takes the furthest face end rather than a sum, so gaps between ranges still count.
            faces = std::max(faces, range.FaceStart + range.FaceCount);
        }
        clone->mFaces = faces;
        clone->mVertices = total;
        D3DVERTEXBUFFER_DESC desc{};
        mVertexBuffer->GetDesc(&desc);
        IDirect3DVertexBuffer_Mac* vertices = MakeVertexBuffer(mDevice, total * mVertexSize, desc.Usage, desc.FVF,
                                                               desc.Pool);
        if (!vertices) {
            clone->Release();
            return D3DERR_OUTOFVIDEOMEMORY;
        }
        std::vector<uint32_t> newToOld;
        // One map per range, because a shared vertex gets a new number in each. With ranges using
        // 0, 1, 2 and 2, 3, 4, old vertex 2 becomes 2 in the first and 3 in the second.
        std::vector<std::map<uint32_t, uint32_t>> oldToNew(ranges);
        for (DWORD r = 0; r < ranges; ++r) {
            for (uint32_t old : used[r]) {
                const auto k = static_cast<uint32_t>(newToOld.size());
                std::memcpy(vertices->MacData() + size_t{k} * mVertexSize,
                            clone->mVertexBuffer->MacData() + size_t{old} * mVertexSize, mVertexSize);
                oldToNew[r][old] = k;
                newToOld.push_back(old);
            }
        }
        // The clone's old buffer was the source of the copies above, so it can be released only
        // now.
        clone->mVertexBuffer->Release();
        clone->mVertexBuffer = vertices;
        uint8_t* indices = clone->mIndexBuffer->MacData();
        for (DWORD r = 0; r < ranges; ++r) {
            D3DXATTRIBUTERANGE range;
            std::memcpy(&range, &table[r], sizeof range);
            for (size_t i = size_t{range.FaceStart} * 3; i < (size_t{range.FaceStart} + range.FaceCount) * 3; ++i) {
                // Index reads this mesh's buffer while the results go to the clone's, so an index
                // already rewritten is never mapped a second time.
                const uint32_t k = oldToNew[r][Index(i)];
                if (indexWidth == 4) {
                    std::memcpy(indices + i * 4, &k, 4);
                } else {
                    const auto k16 = static_cast<uint16_t>(k);
                    std::memcpy(indices + i * 2, &k16, 2);
                }
            }
        }
        // Entry k holds the old number of new vertex k; the two ranges in the example above give
        // 0, 1, 2, 2, 3, 4.
        if (vertexRemap) {
            auto* remap = new ID3DXBuffer_Mac(static_cast<DWORD>(newToOld.size() * 4));
            remap->AddRef();
            std::memcpy(remap->GetBufferPointer(), newToOld.data(), newToOld.size() * 4);
            *vertexRemap = remap;
        }
    }
    *out = clone;
    return D3D_OK;
}
