/*
 * Checks how large a mesh's buffers come out, which subset draws are refused, and how Optimize
 * splits vertices between attribute ranges. The tests build a mesh with Make, load it with Fill,
 * then read results back through the locks and the Mac accessors. Ranges are stored in the
 * attribute block, which has four bytes per face, so the face count also decides how many 20-byte
 * ranges fit. MakeDevice has to come before Make, because creation goes through mDevice.
 */
#include <cstring>
#include <vector>

#include "d3demu/D3DXMesh.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3dtest::D3DFixture;

class D3DXMeshes : public D3DFixture {
protected:
    // EXPECT_EQ is used because ASSERT_EQ can only return from a void function; a failed creation
    // is recorded and the pointer is returned anyway. The caller ends the mesh with Release.
    ID3DXMesh_Mac* Make(DWORD faces, DWORD vertices, DWORD options, DWORD fvf) {
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateMeshFVF(faces, vertices, options, fvf, mDevice, &mesh), D3D_OK);
        return static_cast<ID3DXMesh_Mac*>(mesh);
    }
    // Index must match the mesh's index width, uint16_t unless it was made with D3DXMESH_32BIT,
    // since the bytes are copied unconverted. The caller keeps the indices within three per face
    // and the ranges within the attribute block.
    template <typename Index>
    static void Fill(ID3DXMesh* mesh, const std::vector<Index>& indices, const std::vector<D3DXATTRIBUTERANGE>& ranges) {
        void* data = nullptr;
        ASSERT_EQ(mesh->LockIndexBuffer(0, &data), D3D_OK);
        // An empty list keeps the indices already in the buffer, so a test can replace the ranges
        // alone.
        if (!indices.empty())
            std::memcpy(data, indices.data(), indices.size() * sizeof(Index));
        ASSERT_EQ(mesh->UnlockIndexBuffer(), D3D_OK);
        DWORD* block = nullptr;
        ASSERT_EQ(mesh->LockAttributeBuffer(0, &block), D3D_OK);
        std::memcpy(block, ranges.data(), ranges.size() * sizeof(D3DXATTRIBUTERANGE));
        ASSERT_EQ(mesh->UnlockAttributeBuffer(), D3D_OK);
        float* vertices = nullptr;
        ASSERT_EQ(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)), D3D_OK);
        // Each float of vertex v is set to v, so a vertex copied elsewhere still tells its old
        // number.
        for (DWORD v = 0; v < mesh->GetNumVertices(); ++v)
            for (DWORD f = 0; f < mesh->GetNumBytesPerVertex() / 4; ++f)
                vertices[v * (mesh->GetNumBytesPerVertex() / 4) + f] = static_cast<float>(v);
        ASSERT_EQ(mesh->UnlockVertexBuffer(), D3D_OK);
    }
    static std::vector<DWORD> Words(ID3DXBuffer* buffer) {
        std::vector<DWORD> words(buffer->GetBufferSize() / 4);
        std::memcpy(words.data(), buffer->GetBufferPointer(), words.size() * 4);
        return words;
    }
};

TEST_F(D3DXMeshes, CreationSizesItsBuffersAndHandsThemOut) {
    ASSERT_TRUE(MakeDevice(64, 64));
    ID3DXMesh_Mac* mesh = Make(12, 24, 0, D3DFVF_XYZ | D3DFVF_NORMAL);
    ASSERT_TRUE(mesh);
    // 24 vertices of 24 bytes, six floats for position and normal, make 576; 12 faces of three
    // 2-byte indices make 72.
    EXPECT_EQ(mesh->MacVertexBuffer()->MacSize(), 576u);
    EXPECT_EQ(mesh->MacIndexBuffer()->MacSize(), 72u);
    EXPECT_EQ(mesh->MacIndexBuffer()->MacFormat(), D3DFMT_INDEX16);
    EXPECT_EQ(mesh->MacAttributeBytes(), 12u * 4);
    EXPECT_EQ(mesh->MacAttributeCount(), 12u);
    EXPECT_EQ(mesh->GetNumBytesPerVertex(), 24u);
    EXPECT_EQ(mesh->GetNumFaces(), 12u);
    EXPECT_EQ(mesh->GetNumVertices(), 24u);
    EXPECT_EQ(mesh->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL);
    // The table holds only the ranges that fit the block: 48 bytes hold two.
    DWORD count = 0;
    ASSERT_EQ(mesh->GetAttributeTable(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 2u);

    IDirect3DVertexBuffer9* vertices = nullptr;
    // Both buffer getters leave the count at 1, so their pointers are not released here. GetDevice
    // below does add a reference.
    ASSERT_EQ(mesh->GetVertexBuffer(&vertices), D3D_OK);
    EXPECT_EQ(vertices, static_cast<IDirect3DVertexBuffer9*>(mesh->MacVertexBuffer()));
    EXPECT_EQ(mesh->MacVertexBuffer()->RefCount(), 1);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(mesh->GetIndexBuffer(&indices), D3D_OK);
    EXPECT_EQ(mesh->MacIndexBuffer()->RefCount(), 1);
    const int32_t deviceRefs = mDevice->RefCount();
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(mesh->GetDevice(&device), D3D_OK);
    EXPECT_EQ(mDevice->RefCount(), deviceRefs + 1);
    device->Release();

    void* out = nullptr;
    // A successful query adds a reference, which the Release below gives back.
    EXPECT_EQ(mesh->QueryInterface(IID_ID3DXMesh, &out), D3D_OK);
    EXPECT_EQ(out, static_cast<ID3DXMesh*>(mesh));
    mesh->Release();
    EXPECT_EQ(mesh->QueryInterface(IID_IDirect3DVertexBuffer9, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    ID3DXMesh* wide = Make(2, 4, D3DXMESH_32BIT, D3DFVF_XYZ);
    EXPECT_EQ(static_cast<ID3DXMesh_Mac*>(wide)->MacIndexBuffer()->MacFormat(), D3DFMT_INDEX32);
    EXPECT_EQ(static_cast<ID3DXMesh_Mac*>(wide)->MacIndexBuffer()->MacSize(), 24u);
    EXPECT_EQ(wide->Release(), 0u);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3DXMeshes, SubsetsDrawOnlyRangesInsideTheBlockAndTheBuffers) {
    ASSERT_TRUE(MakeDevice(64, 64));
    ID3DXMesh_Mac empty;
    EXPECT_EQ(empty.DrawSubset(0), D3D_OK); // no buffers: nothing drawn

    // Ten faces are asked for although four are indexed: the block is then 40 bytes, exactly two
    // ranges of 20.
    ID3DXMesh_Mac* mesh = Make(10, 8, 0, D3DFVF_XYZ);
    Fill<uint16_t>(mesh, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}, {{0, 0, 2, 0, 4}, {1, 2, 2, 4, 4}});
    {
        GLCallCounter counter;
        EXPECT_EQ(mesh->DrawSubset(0), D3D_OK);
        EXPECT_EQ(counter.Count("glDrawElements"), 1u);
        EXPECT_EQ(mesh->DrawSubset(2), D3DERR_INVALIDCALL); // 40 bytes hold two ranges
        EXPECT_EQ(counter.Count("glDrawElements"), 1u);
    }
    // This range starts at face 9 and has two, so it ends at 11 of 10. The next one starts at
    // vertex 6 with four and ends at 10 of 8.
    Fill<uint16_t>(mesh, {0, 1, 2}, {{0, 9, 2, 0, 4}});
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL); // faces past the mesh
    Fill<uint16_t>(mesh, {0, 1, 2}, {{0, 0, 1, 6, 4}});
    EXPECT_EQ(mesh->DrawSubset(0), D3DERR_INVALIDCALL); // vertices past the mesh
    ASSERT_EQ(mDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    ASSERT_EQ(mDevice->SetIndices(nullptr), D3D_OK);
    EXPECT_EQ(mesh->Release(), 0u);
}

TEST_F(D3DXMeshes, OptimizeGivesEachRangeItsOwnVerticesAndReportsTheRemap) {
    ASSERT_TRUE(MakeDevice(64, 64));
    for (DWORD options : {DWORD{0}, D3DXMESH_32BIT}) {
        SCOPED_TRACE(options ? "32-bit indices" : "16-bit indices");
        ID3DXMesh_Mac* mesh = Make(10, 6, options, D3DFVF_XYZ);
        // The vertex starts and counts go in as zero; Optimize works them out from the indices.
        const std::vector<D3DXATTRIBUTERANGE> ranges = {{0, 0, 2, 0, 0}, {1, 2, 2, 0, 0}};
        // Both ranges use vertex 0.
        const std::vector<uint32_t> indices = {0, 1, 2, 0, 2, 1, 3, 0, 4, 4, 0, 5};
        if (options)
            Fill<uint32_t>(mesh, indices, ranges);
        else
            Fill<uint16_t>(mesh, std::vector<uint16_t>(indices.begin(), indices.end()), ranges);
        ID3DXMesh* optimized = nullptr;
        ID3DXBuffer* remap = nullptr;
        ASSERT_EQ(mesh->Optimize(0, nullptr, nullptr, nullptr, &remap, &optimized), D3D_OK);
        ASSERT_TRUE(optimized && remap);
        EXPECT_EQ(optimized->GetNumVertices(), 7u);
        EXPECT_EQ(optimized->GetNumFaces(), 4u);
        // The remap gives the old vertex for each new one. Range 0 uses 0, 1, 2 and range 1 uses
        // 0, 3, 4, 5, ascending and not by first use, so old 0 appears twice and six vertices
        // become seven.
        EXPECT_EQ(Words(remap), (std::vector<DWORD>{0, 1, 2, 0, 3, 4, 5}));
        D3DXATTRIBUTERANGE table[2] = {};
        ASSERT_EQ(optimized->GetAttributeTable(table, nullptr), D3D_OK);
        EXPECT_EQ(table[0].VertexStart, 0u);
        EXPECT_EQ(table[0].VertexCount, 3u);
        EXPECT_EQ(table[1].VertexStart, 3u);
        EXPECT_EQ(table[1].VertexCount, 4u);
        // Indices point at each range's copies; the vertices are the old ones.
        void* data = nullptr;
        ASSERT_EQ(optimized->LockIndexBuffer(D3DLOCK_READONLY, &data), D3D_OK);
        std::vector<uint32_t> rewritten;
        for (size_t i = 0; i < 12; ++i)
            rewritten.push_back(options ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i]);
        optimized->UnlockIndexBuffer();
        // Range 1's copies begin at 3, so its old 3, 0, 4 becomes 4, 3, 5 and its 4, 0, 5 becomes
        // 5, 3, 6.
        EXPECT_EQ(rewritten, (std::vector<uint32_t>{0, 1, 2, 0, 2, 1, 4, 3, 5, 5, 3, 6}));
        float* vertices = nullptr;
        ASSERT_EQ(optimized->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&vertices)), D3D_OK);
        EXPECT_EQ(vertices[3 * 3], 0.0f);
        EXPECT_EQ(vertices[6 * 3], 5.0f);
        optimized->UnlockVertexBuffer();
        EXPECT_EQ(remap->Release(), 0u);
        EXPECT_EQ(optimized->Release(), 0u);

        // A range naming faces past the index buffer is refused.
        Fill<uint16_t>(mesh, {}, {{0, 0, 2, 0, 0}, {1, 9, 2, 0, 0}});
        // Nine plus two passes the mesh's ten faces. With no indices to copy, the uint16_t fill
        // also works on the 32-bit mesh.
        EXPECT_EQ(mesh->Optimize(0, nullptr, nullptr, nullptr, &remap, &optimized), D3DERR_INVALIDCALL);
        EXPECT_EQ(mesh->Release(), 0u);
    }

    // One range: the identity remap over the vertices.
    ID3DXMesh_Mac* single = Make(5, 4, 0, D3DFVF_XYZ);
    Fill<uint16_t>(single, {0, 1, 2}, {{0, 0, 1, 0, 3}});
    ID3DXMesh* optimized = nullptr;
    ID3DXBuffer* remap = nullptr;
    ASSERT_EQ(single->Optimize(0, nullptr, nullptr, nullptr, &remap, &optimized), D3D_OK);
    // No face uses vertex 3, yet it stays: a lone range is not compacted.
    EXPECT_EQ(Words(remap), (std::vector<DWORD>{0, 1, 2, 3}));
    EXPECT_EQ(optimized->GetNumVertices(), 4u);
    EXPECT_EQ(remap->Release(), 0u);
    EXPECT_EQ(optimized->Release(), 0u);
    EXPECT_EQ(single->Release(), 0u);
}
