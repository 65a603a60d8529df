/*
 * Declares the D3DX mesh and memory buffer as abstract interfaces, with the classes that implement
 * them. Each _Mac class joins its interface to IUnknown_Mac, and VX_D3D_FORWARD_UNKNOWN sends the
 * interface's AddRef and Release to that one count. A mesh is created with a count of 0,
 * referenced by its creator and then filled by Create or by CloneMeshFVF. From then on it holds
 * its two buffers and the attribute block until the last Release.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "d3demu/D3DBuffers.h"

// The D3DX mesh (vertex buffer, index buffer, attribute block) and the D3DX memory buffer.

struct D3DXATTRIBUTERANGE {
    // The fields count faces and vertices, not bytes. Together they take 20 bytes, the stride at
    // which the attribute block is read, so a new field would change how many ranges fit.
    DWORD AttribId;
    // Counted in triangles: the range's first index is at three times this value.
    DWORD FaceStart;
    DWORD FaceCount;
    // Optimize sets this and the count so that the ranges' vertex runs follow one another without
    // gaps.
    DWORD VertexStart;
    DWORD VertexCount;
};

// Asks Create for 4-byte indices. The 2-byte ones used otherwise can name no vertex above 65535.
constexpr DWORD D3DXMESH_32BIT = 0x001;

class ID3DXBuffer : public IUnknown {
public:
    virtual void* GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};

class ID3DXMesh;

// Calls go through the virtual table, so after adding or moving a method all code that uses the
// interface has to be rebuilt together.
class ID3DXBaseMesh : public IUnknown {
public:
    virtual HRESULT DrawSubset(DWORD attribute) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* declaration) = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** out) = 0;
    virtual HRESULT CloneMesh(DWORD options, const D3DVERTEXELEMENT9* declaration, IDirect3DDevice9* device,
                              ID3DXMesh** out) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** out) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** out) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, void** data) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
    virtual HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* count) = 0;
    virtual HRESULT ConvertPointRepsToAdjacency(const DWORD* pointReps, DWORD* adjacency) = 0;
    virtual HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* pointReps) = 0;
    virtual HRESULT GenerateAdjacency(float epsilon, DWORD* adjacency) = 0;
    virtual HRESULT UpdateSemantics(D3DVERTEXELEMENT9* declaration) = 0;
};

// Adds access to the attribute block and the reordering that works on its ranges.
class ID3DXMesh : public ID3DXBaseMesh {
public:
    virtual HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) = 0;
    virtual HRESULT UnlockAttributeBuffer() = 0;
    virtual HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                             ID3DXBuffer** vertexRemap, ID3DXMesh** out) = 0;
    virtual HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                                    ID3DXBuffer** vertexRemap) = 0;
    virtual HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE* table, DWORD count) = 0;
};

extern const IID IID_ID3DXBuffer;
extern const IID IID_ID3DXBaseMesh;
extern const IID IID_ID3DXMesh;

// IUnknown is a base twice here, through IUnknown_Mac and through ID3DXBuffer, so a conversion to
// IUnknown has to name one of the two paths.
class ID3DXBuffer_Mac : public IUnknown_Mac, public ID3DXBuffer {
public:
    // The bytes start at zero. The reference count does too, so the creator must call AddRef
    // before handing the buffer out.
    explicit ID3DXBuffer_Mac(DWORD size) : mData(new uint8_t[size]()), mSize(size) {}
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    void* GetBufferPointer() override { return mData.get(); }
    DWORD GetBufferSize() override { return mData ? mSize : 0; }

private:
    // Freed with the object, so a pointer from GetBufferPointer is valid only until the last
    // Release.
    std::unique_ptr<uint8_t[]> mData;
    DWORD mSize = 0;
};

// Holds one reference to each of its buffers and owns the attribute block. The destructor releases
// the buffers, and the block frees itself.
class ID3DXMesh_Mac : public IUnknown_Mac, public ID3DXMesh {
public:
    ~ID3DXMesh_Mac() override;
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT DrawSubset(DWORD attribute) override;
    DWORD GetNumFaces() override { return mFaces; }
    DWORD GetNumVertices() override { return mVertices; }
    DWORD GetFVF() override { return mFVF; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9*) override { return D3D_OK; }
    DWORD GetNumBytesPerVertex() override { return mVertexSize; }
    DWORD GetOptions() override { return 0; }
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** out) override;
    HRESULT CloneMesh(DWORD, const D3DVERTEXELEMENT9*, IDirect3DDevice9*, ID3DXMesh**) override { return D3D_OK; }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** out) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** out) override;
    HRESULT LockVertexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockVertexBuffer() override;
    HRESULT LockIndexBuffer(DWORD flags, void** data) override;
    HRESULT UnlockIndexBuffer() override;
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* count) override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD*, DWORD*) override { return D3D_OK; }
    HRESULT ConvertAdjacencyToPointReps(const DWORD*, DWORD*) override { return D3D_OK; }
    HRESULT GenerateAdjacency(float, DWORD*) override { return D3D_OK; }
    HRESULT UpdateSemantics(D3DVERTEXELEMENT9*) override { return D3D_OK; }
    HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
    HRESULT UnlockAttributeBuffer() override { return D3D_OK; }
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     ID3DXBuffer** vertexRemap, ID3DXMesh** out) override;
    HRESULT OptimizeInplace(DWORD, const DWORD*, DWORD*, DWORD*, ID3DXBuffer**) override { return D3D_OK; }
    HRESULT SetAttributeTable(const D3DXATTRIBUTERANGE*, DWORD) override { return D3D_OK; }

    // Meant for a newly made mesh: it overwrites the buffer pointers without releasing what they
    // held.
    HRESULT Create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device);
    // This accessor and the next add no reference, so the pointers are good only while the mesh
    // keeps its buffers.
    IDirect3DVertexBuffer_Mac* MacVertexBuffer() const { return mVertexBuffer; }
    IDirect3DIndexBuffer_Mac* MacIndexBuffer() const { return mIndexBuffer; }
    // The block's bytes and the ranges it holds whole (never more than the attribute count).
    size_t MacAttributeBytes() const { return mAttributeBytes; }
    // The face count the block was made for, not a number of ranges; MacRangesInBlock gives that.
    DWORD MacAttributeCount() const { return mAttributeCount; }
    DWORD MacRangesInBlock() const;

private:
    const D3DXATTRIBUTERANGE* Range(DWORD index) const;
    uint32_t Index(size_t position) const;

    // In a mesh made by Optimize from several ranges, this and the vertex count come from the
    // ranges.
    DWORD mFaces = 0;
    DWORD mVertices = 0;
    DWORD mFVF = 0;
    // Bytes from one vertex to the next. DrawSubset passes it as the stream's stride, and Optimize
    // copies vertices in steps of it.
    DWORD mVertexSize = 0;
    // Stored without taking a reference, so the device has to outlive the mesh.
    IDirect3DDevice9* mDevice = nullptr;
    IDirect3DIndexBuffer_Mac* mIndexBuffer = nullptr;
    IDirect3DVertexBuffer_Mac* mVertexBuffer = nullptr;
    // Set to the number of faces by Create and copied by a clone. Optimize leaves it alone even
    // where it changes the clone's face count.
    DWORD mAttributeCount = 0;
    // Null until Create or a clone allocates it. The same bytes are seen as one DWORD per face or
    // as range records, depending on which method reads them.
    std::unique_ptr<uint8_t[]> mAttributes;
    // Size of the block in bytes, four per face; it limits how many whole ranges may be read.
    size_t mAttributeBytes = 0;
};

// On success the new mesh carries one reference owned by the caller. On failure a non-null output
// is set to null.
HRESULT D3DXCreateMeshFVF(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice9* device,
                          ID3DXMesh** out);
