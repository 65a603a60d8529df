/*
 * Tests the vertex-layout conversions, the dirty-range list, and the vertex buffers, index buffers
 * and declarations a device hands out. The layout and range tests call free functions and need no
 * device; the D3DBuffers tests start with MakeDevice and work through the device's interfaces,
 * casting to the _Mac classes where they look at internal state. What reaches GL is checked in two
 * ways: GLCallCounter counts and records calls during a scope, and BufferObjectBytes reads the
 * contents back. The SetVBOEnabled switch decides whether eligible buffers have a buffer object
 * beside their memory copy, so it must be set before the expectations that depend on it. Reference
 * counts are part of what is tested, which is why most objects end with a Release expected to
 * return 0.
 */
#include <cstring>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DX.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3demu::gGL;
using d3dtest::D3DFixture;

namespace {

// Holds the parts of a vertex element that vary between rows. Stream and Method are left out
// because the loop expects 0 and the default method for each element.
struct ExpectedElement {
    WORD offset;
    BYTE type;
    BYTE usage;
    BYTE index;
};

struct LayoutRow {
    const char* name;
    DWORD fvf;
    std::vector<ExpectedElement> elements; // before the end element
    // The whole vertex in bytes, written by hand so that it checks the offsets independently: 12 +
    // 12 + 8 = 32 for the first row.
    UINT size;
};

// The terminator of an element list. It is compared with memcmp, which works because two WORDs and
// four BYTEs fill the structure's eight bytes without padding.
constexpr D3DVERTEXELEMENT9 kEnd = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

// The access a recorded glMapBufferARB call asked for (its second argument).
std::vector<GLenum> MapAccesses(const std::vector<d3demu::RecordedGLCall>& calls, void* mapEntry) {
    std::vector<GLenum> accesses;
    for (const auto& call : calls) {
        // Calls are recognised by the address of the real GL entry point, so callers pass the one
        // kept in the counter's mReal table.
        if (call.real == mapEntry) {
            GLenum access = 0;
            // The recorded arguments lie in eight-byte slots here, so the second one starts at
            // byte 8 although GLenum is four bytes. Copying it avoids any alignment demand on the
            // raw bytes.
            std::memcpy(&access, call.bytes + 8, sizeof access);
            accesses.push_back(access);
        }
    }
    return accesses;
}

// What the buffer object holds, read back through GL.
std::vector<uint8_t> BufferObjectBytes(GLuint name, size_t size) {
    // The buffer object must be unmapped when this is called, because GL refuses to read back a
    // mapped one, and `size` must not exceed its size. The array binding is left at 0 and not put
    // back to what it was.
    std::vector<uint8_t> bytes(size);
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, name);
    gGL.GetBufferSubDataARB(GL_ARRAY_BUFFER_ARB, 0, static_cast<GLsizeiptrARB>(size), bytes.data());
    gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    return bytes;
}

// An index buffer of another implementation.
class ForeignIndices final : public IDirect3DIndexBuffer9 {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The count is a constant and nothing is ever deleted, so the object can live on a test's
    // stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
    HRESULT Lock(UINT, UINT, void**, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(D3DINDEXBUFFER_DESC*) override { return D3DERR_INVALIDCALL; }
};

} // namespace

TEST(D3DVertexLayout, FVFsGiveTheirElementsAndTheVertexSizeAgrees) {
    // Offsets are running sums of the element sizes. With three blends and a UBYTE4 last beta, the
    // betas take bytes 12 to 23: the first two become a FLOAT2 at 12 and the third becomes the
    // indices at 20, giving 24 bytes. In the pretransformed row the sizes are 16 + 4 + 4 + 4 + 16
    // = 44.
    const LayoutRow rows[] = {
        {"xyz normal tex1",
         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}},
         32},
        {"three blends, last beta ubyte4",
         D3DFVF_XYZB3 | D3DFVF_LASTBETA_UBYTE4,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_BLENDWEIGHT, 0},
          {20, D3DDECLTYPE_UBYTE4, D3DDECLUSAGE_BLENDINDICES, 0}},
         24},
        {"the 44-byte vertex",
         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
          {12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
          {24, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0},
          {28, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
          {36, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1}},
         44},
        {"one blend weight",
         D3DFVF_XYZB1,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {12, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_BLENDWEIGHT, 0}},
         16},
        {"two blend weights",
         D3DFVF_XYZB2,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {12, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_BLENDWEIGHT, 0}},
         20},
        {"one blend as colour indices",
         D3DFVF_XYZB1 | D3DFVF_LASTBETA_D3DCOLOR,
         {{0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0}, {12, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_BLENDINDICES, 0}},
         16},
        {"pretransformed, point size, specular, sized sets",
         D3DFVF_XYZRHW | D3DFVF_PSIZE | D3DFVF_SPECULAR | D3DFVF_TEX2 |
             D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT1, 0) | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT4, 1),
         {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0},
          {16, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0},
          {20, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1},
          {24, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 0},
          {28, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TEXCOORD, 1}},
         44},
        {"xyzw, three-float set",
         D3DFVF_XYZW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE(D3DFVF_TEXTUREFORMAT3, 0),
         {{0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0}, {16, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TEXCOORD, 0}},
         28},
        {"no position", D3DFVF_DIFFUSE, {{0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0}}, 4},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<D3DVERTEXELEMENT9> list;
        ASSERT_EQ(ConvertFVFToDeclaration(row.fvf, &list), D3D_OK);
        // The extra entry is the end element. This is an ASSERT because the loop below indexes the
        // list by the expected count.
        ASSERT_EQ(list.size(), row.elements.size() + 1);
        for (size_t i = 0; i < row.elements.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].Stream, 0);
            EXPECT_EQ(list[i].Offset, row.elements[i].offset);
            EXPECT_EQ(list[i].Type, row.elements[i].type);
            EXPECT_EQ(list[i].Method, D3DDECLMETHOD_DEFAULT);
            EXPECT_EQ(list[i].Usage, row.elements[i].usage);
            EXPECT_EQ(list[i].UsageIndex, row.elements[i].index);
        }
        EXPECT_EQ(std::memcmp(&list.back(), &kEnd, sizeof kEnd), 0);
        EXPECT_EQ(D3DXGetFVFVertexSize(row.fvf), row.size);

        // Sized for the longest list, MAXD3DDECLLENGTH elements and the end, since the function
        // takes a bare array and cannot be told its size.
        D3DVERTEXELEMENT9 declarator[MAXD3DDECLLENGTH + 1] = {};
        ASSERT_EQ(D3DXDeclaratorFromFVF(row.fvf, declarator), D3D_OK);
        // Both conversions must agree byte for byte over the used part, the end element included;
        // entries after it are not compared.
        EXPECT_EQ(std::memcmp(declarator, list.data(), list.size() * sizeof(D3DVERTEXELEMENT9)), 0);
    }
}

TEST(D3DVertexLayout, FiveWeightsWithoutALastBetaAreRefused) {
    std::vector<D3DVERTEXELEMENT9> list;
    // The largest float element type holds four values, so five plain weights have no element that
    // could describe them. The size function has no error code to return and answers 0 instead.
    EXPECT_EQ(ConvertFVFToDeclaration(D3DFVF_XYZB5, &list), D3DERR_INVALIDCALL);
    D3DVERTEXELEMENT9 declarator[MAXD3DDECLLENGTH + 1];
    EXPECT_EQ(D3DXDeclaratorFromFVF(D3DFVF_XYZB5, declarator), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZB5), 0u);
    // With a last beta the five become four weights and the indices.
    ASSERT_EQ(ConvertFVFToDeclaration(D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4, &list), D3D_OK);
    // Element 0 is the position, so element 1 is the blend weight.
    EXPECT_EQ(list[1].Type, D3DDECLTYPE_FLOAT4);
    EXPECT_EQ(D3DXGetFVFVertexSize(D3DFVF_XYZB5 | D3DFVF_LASTBETA_UBYTE4), 12u + 16u + 4u);
}

TEST(D3DDirtyRanges, TouchingRangesMergeAndSeparateOnesStay) {
    // Each pair is a begin and an exclusive end, so {4, 8} and {8, 12} share no byte but leave no
    // gap either, and must become one range.
    std::list<std::pair<uint32_t, uint32_t>> ranges;
    MacAddDirtyRange(ranges, 4, 8);
    MacAddDirtyRange(ranges, 8, 12);
    EXPECT_EQ(ranges, (std::list<std::pair<uint32_t, uint32_t>>{{4, 12}}));

    ranges.clear();
    MacAddDirtyRange(ranges, 0, 2);
    MacAddDirtyRange(ranges, 5, 6);
    // The order matters in this comparison: a range that merges with nothing is expected at the
    // front of the list.
    EXPECT_EQ(ranges, (std::list<std::pair<uint32_t, uint32_t>>{{5, 6}, {0, 2}}));
    // A range bridging both takes them in, whatever their order.
    MacAddDirtyRange(ranges, 2, 5);
    EXPECT_EQ(ranges, (std::list<std::pair<uint32_t, uint32_t>>{{0, 6}}));
}

class D3DBuffers : public D3DFixture {
protected:
    void TearDown() override {
        // Tests here leave the switch on, while others expect buffers to start without a buffer
        // object, so it is turned off after each test and before the base class tears down.
        SetVBOEnabled(false);
        D3DFixture::TearDown();
    }
    // The caller owns the single reference of the returned buffer. If creation fails the cast of a
    // null pointer gives null, so callers should check the result. The pool comes before the
    // format here, unlike in CreateVertexBuffer.
    IDirect3DVertexBuffer_Mac* MakeVertexBuffer(UINT size, D3DPOOL pool, DWORD fvf = 0, DWORD usage = 0) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, usage, fvf, pool, &buffer, nullptr), D3D_OK);
        return dynamic_cast<IDirect3DVertexBuffer_Mac*>(buffer);
    }
};

TEST_F(D3DBuffers, DeclarationsKeepTheirElementsAndRefuseAListWithoutAnEnd) {
    ASSERT_TRUE(MakeDevice(64, 64));
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        kEnd,
        {0, 40, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0}, // past the end
    };
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    auto* own = dynamic_cast<IDirect3DVertexDeclaration_Mac*>(declaration);
    ASSERT_TRUE(own);
    // The last used element starts at 16 and takes 8 bytes, hence 24. If the FLOAT4 behind the end
    // element were read, the stride would be 40 + 16 = 56 and the transformed flag checked next
    // would be set.
    EXPECT_EQ(own->CalculateStride(), 24u);
    EXPECT_FALSE(own->MacTransformed());
    UINT count = 0;
    // With no array the call just reports how many elements there are: three and the end element.
    EXPECT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 4u);
    D3DVERTEXELEMENT9 back[4] = {};
    // Starting from zero shows that the count is purely an output; it is not taken as the capacity
    // of `back`, which the caller must make large enough.
    count = 0;
    EXPECT_EQ(declaration->GetDeclaration(back, &count), D3D_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::memcmp(back, elements, sizeof back), 0);
    EXPECT_EQ(declaration->GetDeclaration(nullptr, nullptr), D3DERR_INVALIDCALL);

    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(declaration->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, static_cast<IDirect3DDevice9*>(mDevice));
    // GetDevice hands out a reference, which has to be given back or the device would outlive the
    // test.
    device->Release();
    EXPECT_EQ(declaration->GetDevice(nullptr), D3DERR_INVALIDCALL);

    // Interfaces it is answer with a reference; others are refused with a null output.
    void* out = nullptr;
    EXPECT_EQ(declaration->QueryInterface(IID_IDirect3DVertexDeclaration9, &out), D3D_OK);
    EXPECT_EQ(out, declaration);
    EXPECT_EQ(own->RefCount(), 2);
    declaration->Release();
    // A non-null value is put in first so that the null expected below proves the refused query
    // cleared it.
    out = declaration;
    EXPECT_EQ(declaration->QueryInterface(IID_IDirect3DVertexBuffer9, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(declaration->Release(), 0u);

    // A pretransformed position sets the flag.
    const D3DVERTEXELEMENT9 transformed[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0}, kEnd};
    ASSERT_EQ(mDevice->CreateVertexDeclaration(transformed, &declaration), D3D_OK);
    EXPECT_TRUE(dynamic_cast<IDirect3DVertexDeclaration_Mac*>(declaration)->MacTransformed());
    EXPECT_EQ(declaration->Release(), 0u);

    // 64 elements and the end are accepted; 65 elements without an end are refused.
    std::vector<D3DVERTEXELEMENT9> longList(MAXD3DDECLLENGTH + 2, elements[0]);
    // Index 64 is the 65th entry, the last place where an end element is accepted.
    longList[MAXD3DDECLLENGTH] = kEnd;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(longList.data(), &declaration), D3D_OK);
    EXPECT_EQ(declaration->Release(), 0u);
    longList[MAXD3DDECLLENGTH] = elements[0];
    // The list still ends, but one entry too late: 65 elements come before the end, so the search
    // has to give up before reaching it.
    longList[MAXD3DDECLLENGTH + 1] = kEnd;
    declaration = reinterpret_cast<IDirect3DVertexDeclaration9*>(&longList);
    EXPECT_EQ(mDevice->CreateVertexDeclaration(longList.data(), &declaration), D3DERR_INVALIDCALL);
    EXPECT_EQ(declaration, nullptr);
    EXPECT_EQ(mDevice->CreateVertexDeclaration(nullptr, &declaration), D3DERR_INVALIDCALL);

    // Only the end element: nothing to measure.
    IDirect3DVertexDeclaration_Mac empty;
    ASSERT_EQ(empty.Create(mDevice, &kEnd), D3D_OK);
    EXPECT_EQ(empty.CalculateStride(), 0u);
}

TEST_F(D3DBuffers, LocksMapWholeAndReadOnlyRangesAndFlushPartialWritesAsMergedRanges) {
    ASSERT_TRUE(MakeDevice(64, 64));
    ASSERT_TRUE(mDevice->MacHasBufferObjects());
    // The switch goes on before the buffer is created, so the buffer gets its buffer object at
    // creation.
    SetVBOEnabled(true);
    IDirect3DVertexBuffer_Mac* buffer = MakeVertexBuffer(1000, D3DPOOL_MANAGED);
    ASSERT_TRUE(buffer);
    ASSERT_NE(buffer->MacBufferObject(), 0u);

    {
        // The whole buffer maps read-write and the mapped memory is handed out.
        GLCallCounter counter;
        counter.SetRecording(true);
        void* data = nullptr;
        // A size of 0 means the whole buffer here. As no other lock is open, the buffer object is
        // mapped and `data` points into it, not into the memory copy.
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        EXPECT_TRUE(buffer->MacMapped());
        EXPECT_NE(data, buffer->MacData());
        std::memset(data, 0x5A, 1000);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        EXPECT_FALSE(buffer->MacMapped());
        EXPECT_EQ(counter.Count("glUnmapBufferARB"), 1u);
        // The bytes were written straight into the buffer object, so unmapping is enough and
        // nothing is left to upload.
        EXPECT_EQ(counter.Count("glBufferSubDataARB"), 0u);
        EXPECT_EQ(MapAccesses(counter.TakeRecording(), reinterpret_cast<void*>(counter.mReal.MapBufferARB)),
                  std::vector<GLenum>{GL_READ_WRITE_ARB});
    }
    {
        // Two partial writes inside each other reach GL as one range at the last unlock.
        GLCallCounter counter;
        void* first = nullptr;
        void* second = nullptr;
        // Locks nest: each needs its own Unlock, and the upload waits for the last one. Partial
        // write locks give pointers into the memory copy and note their range as dirty.
        ASSERT_EQ(buffer->Lock(0, 100, &first, 0), D3D_OK);
        ASSERT_EQ(buffer->Lock(100, 100, &second, 0), D3D_OK);
        EXPECT_EQ(first, buffer->MacData());
        EXPECT_EQ(second, buffer->MacData() + 100);
        std::memset(first, 1, 100);
        std::memset(second, 2, 100);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        EXPECT_EQ(counter.Count("glBufferSubDataARB"), 0u);
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        // The ranges {0, 100} and {100, 200} touch and merge into {0, 200}, hence a single upload.
        EXPECT_EQ(counter.Count("glBufferSubDataARB"), 1u);
        EXPECT_EQ(counter.Count("glMapBufferARB"), 0u);
        EXPECT_TRUE(buffer->MacDirtyRanges().empty());
    }
    // Byte 199 is the last of the second partial write and byte 200 the first one outside it. The
    // earlier 0x5A fill went to the mapped object and not to the memory copy, so uploading more
    // than the dirty range would overwrite it.
    const std::vector<uint8_t> bytes = BufferObjectBytes(buffer->MacBufferObject(), 1000);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[199], 2);
    EXPECT_EQ(bytes[200], 0x5A); // the whole write stayed in the buffer object

    {
        // A read-only partial lock maps read-only and records nothing; a whole write lock inside
        // it writes memory and becomes a dirty range.
        GLCallCounter counter;
        counter.SetRecording(true);
        void* readOnly = nullptr;
        ASSERT_EQ(buffer->Lock(100, 50, &readOnly, D3DLOCK_READONLY), D3D_OK);
        EXPECT_TRUE(buffer->MacMapped());
        // The pointer has to include the lock's offset: byte 100 holds 2 from the second partial
        // write, while the start of the buffer holds 1.
        EXPECT_EQ(static_cast<uint8_t*>(readOnly)[0], 2);
        void* whole = nullptr;
        // The buffer is already mapped read-only by the outer lock, so this write lock cannot have
        // a mapping of its own and falls back to the memory copy.
        ASSERT_EQ(buffer->Lock(0, 0, &whole, 0), D3D_OK);
        EXPECT_EQ(whole, buffer->MacData());
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        // The outer lock is still open, so the range stays pending after this unlock. It is the
        // only one, as the read-only lock added none.
        ASSERT_EQ(buffer->MacDirtyRanges().size(), 1u);
        EXPECT_EQ(buffer->MacDirtyRanges().front(), (std::pair<uint32_t, uint32_t>{0, 1000}));
        ASSERT_EQ(buffer->Unlock(), D3D_OK);
        EXPECT_FALSE(buffer->MacMapped());
        EXPECT_EQ(counter.Count("glUnmapBufferARB"), 1u);
        EXPECT_EQ(MapAccesses(counter.TakeRecording(), reinterpret_cast<void*>(counter.mReal.MapBufferARB)),
                  std::vector<GLenum>{GL_READ_ONLY_ARB});
    }

    // Without an open lock, and past the end, locks are refused.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    void* data = nullptr;
    // 900 + 101 = 1001, one byte more than the buffer has.
    EXPECT_EQ(buffer->Lock(900, 101, &data, 0), D3DERR_INVALIDCALL);
    // A size of 0 does not excuse an offset beyond the end.
    EXPECT_EQ(buffer->Lock(1001, 0, &data, 0), D3DERR_INVALIDCALL);
    // In 32 bits this offset and size add up to 0x10, which would look like a valid end, so the
    // range check must not rely on the wrapped sum.
    EXPECT_EQ(buffer->Lock(0xFFFFFFF0u, 0x20, &data, 0), D3DERR_INVALIDCALL);
    // The refused locks above must not have counted as open, or this unlock would succeed.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(D3DBuffers, OnlyEligiblePoolsGetBufferObjectsAndTheSwitchKeepsMappedWrites) {
    ASSERT_TRUE(MakeDevice(64, 64));
    IDirect3DVertexBuffer_Mac* managed = MakeVertexBuffer(64, D3DPOOL_MANAGED, 0, D3DUSAGE_DYNAMIC);
    IDirect3DVertexBuffer_Mac* scratch = MakeVertexBuffer(64, D3DPOOL_SCRATCH);
    IDirect3DVertexBuffer_Mac* standard = MakeVertexBuffer(64, D3DPOOL_DEFAULT);
    IDirect3DVertexBuffer_Mac* system = MakeVertexBuffer(64, D3DPOOL_SYSTEMMEM);
    ASSERT_TRUE(managed && scratch && standard && system);
    EXPECT_EQ(managed->MacBufferObject(), 0u); // the switch is off
    // Written straight into the memory copy, without a lock, to have known contents when the
    // switch goes on.
    std::memset(managed->MacData(), 7, 64);

    // Turning the switch on also gives buffer objects to buffers that already exist, filled from
    // their memory copies, but just for the managed and scratch pools among these four.
    SetVBOEnabled(true);
    EXPECT_NE(managed->MacBufferObject(), 0u);
    EXPECT_NE(scratch->MacBufferObject(), 0u);
    EXPECT_EQ(standard->MacBufferObject(), 0u);
    EXPECT_EQ(system->MacBufferObject(), 0u);
    EXPECT_EQ(BufferObjectBytes(managed->MacBufferObject(), 64), std::vector<uint8_t>(64, 7));

    // Writes through a mapped lock reach the memory copy when the switch goes off.
    void* data = nullptr;
    ASSERT_EQ(managed->Lock(0, 0, &data, 0), D3D_OK);
    ASSERT_NE(data, managed->MacData());
    std::memset(data, 9, 64);
    ASSERT_EQ(managed->Unlock(), D3D_OK);
    // The memory copy is stale at this point: the new bytes exist in the buffer object alone until
    // the switch goes off and they are copied back.
    EXPECT_EQ(managed->MacData()[0], 7);
    SetVBOEnabled(false);
    EXPECT_EQ(managed->MacBufferObject(), 0u);
    EXPECT_EQ(std::vector<uint8_t>(managed->MacData(), managed->MacData() + 64), std::vector<uint8_t>(64, 9));
    SetVBOEnabled(true);
    // The new buffer object is filled from the memory copy, so the 9s have survived the trip
    // through both.
    EXPECT_EQ(BufferObjectBytes(managed->MacBufferObject(), 64), std::vector<uint8_t>(64, 9));

    // A context without buffer objects makes none.
    mDevice->MacSetHasBufferObjects(false);
    // The switch is still on here, so the missing buffer object is due to the context flag alone.
    IDirect3DVertexBuffer_Mac* without = MakeVertexBuffer(64, D3DPOOL_MANAGED);
    EXPECT_EQ(without->MacBufferObject(), 0u);
    mDevice->MacSetHasBufferObjects(true);

    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(managed->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_VERTEXDATA);
    EXPECT_EQ(desc.Type, D3DRTYPE_VERTEXBUFFER);
    EXPECT_EQ(desc.Usage, D3DUSAGE_DYNAMIC);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Size, 64u);
    for (IDirect3DVertexBuffer_Mac* buffer : {managed, scratch, standard, system, without})
        EXPECT_EQ(buffer->Release(), 0u);
}

TEST_F(D3DBuffers, SetDeclReadsTheStreamsElementsOnlyWhenTheyChange) {
    ASSERT_TRUE(MakeDevice(64, 64));
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    IDirect3DVertexBuffer_Mac* buffer = MakeVertexBuffer(240, D3DPOOL_DEFAULT, fvf);
    ASSERT_TRUE(buffer);
    // The layout holds byte offsets within a vertex, with -1 for what the vertex lacks. Here the
    // position takes bytes 0 to 11, the colour 12 to 15 and the two texture floats start at 16.
    EXPECT_EQ(buffer->MacLayout().position, 0);
    EXPECT_EQ(buffer->MacLayout().diffuse, 12);
    EXPECT_EQ(buffer->MacLayout().texCoord[0], 16);
    EXPECT_EQ(buffer->MacLayout().texCoordFloats[0], 2);
    EXPECT_EQ(buffer->MacLayout().normal, -1);
    // The result tells whether the layout was read anew. Creation has already read this FVF, so
    // setting it again changes nothing.
    EXPECT_FALSE(buffer->SetDecl(fvf, nullptr, 0));
    EXPECT_TRUE(buffer->SetDecl(D3DFVF_XYZRHW, nullptr, 0));
    // Plain and pretransformed positions have separate fields, and reading a new layout must reset
    // the one no longer used.
    EXPECT_EQ(buffer->MacLayout().position, -1);
    EXPECT_EQ(buffer->MacLayout().transformedPosition, 0);

    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 1},
        {1, 8, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
        kEnd};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    auto* own = dynamic_cast<IDirect3DVertexDeclaration_Mac*>(declaration);
    // The last argument picks the stream, and elements of other streams are ignored. Offsets count
    // from the start of that stream's vertex, so the colour of stream 1 is at 0.
    EXPECT_TRUE(buffer->SetDecl(0, own, 1));
    EXPECT_EQ(buffer->MacLayout().position, -1); // stream 0's element
    EXPECT_EQ(buffer->MacLayout().diffuse, 0);
    EXPECT_EQ(buffer->MacLayout().specular, 4);
    EXPECT_EQ(buffer->MacLayout().texCoord[2], 8);
    EXPECT_EQ(buffer->MacLayout().texCoordFloats[2], 3);
    // One reference is the test's and the other the buffer's, which keeps the declaration it was
    // last given.
    EXPECT_EQ(own->RefCount(), 2);
    EXPECT_FALSE(buffer->SetDecl(0, own, 1));
    // The same declaration with another stream counts as a change, so the stream number has to be
    // part of the comparison.
    EXPECT_TRUE(buffer->SetDecl(0, own, 0));
    EXPECT_EQ(buffer->MacLayout().position, 0);
    EXPECT_EQ(buffer->MacLayout().diffuse, -1);
    // Setting the held declaration again must not add a second reference.
    EXPECT_EQ(own->RefCount(), 2);
    // The buffer goes first because it still holds the declaration; the release after it can reach
    // 0 only if the buffer let go.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(declaration->Release(), 0u);
}

TEST_F(D3DBuffers, IndexBuffersLockInsideTheirMemory) {
    ASSERT_TRUE(MakeDevice(64, 64));
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    auto* own = dynamic_cast<IDirect3DIndexBuffer_Mac*>(indices);
    ASSERT_TRUE(own);
    // The memory is expected to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(own->MacData()) % 16, 0u);
    void* data = nullptr;
    // A zero size at a non-zero offset is accepted and gives the address at that offset.
    ASSERT_EQ(indices->Lock(8, 0, &data, 0), D3D_OK);
    EXPECT_EQ(data, own->MacData() + 8);
    EXPECT_EQ(indices->Unlock(), D3D_OK);
    // 60 + 8 = 68 goes past the 64 bytes, although the offset alone is inside.
    EXPECT_EQ(indices->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(indices->Lock(65, 0, &data, 0), D3DERR_INVALIDCALL);
    D3DINDEXBUFFER_DESC desc{};
    ASSERT_EQ(indices->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
    EXPECT_EQ(desc.Type, D3DRTYPE_INDEXBUFFER);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(indices->GetType(), D3DRTYPE_INDEXBUFFER);
    void* out = nullptr;
    EXPECT_EQ(indices->QueryInterface(IID_IDirect3DIndexBuffer9, &out), D3D_OK);
    EXPECT_EQ(out, indices);
    indices->Release();
    EXPECT_EQ(indices->QueryInterface(IID_IDirect3DVertexBuffer9, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(indices->Release(), 0u);
}

TEST_F(D3DBuffers, StreamsIndicesAndTheFormatHoldTheirObjects) {
    ASSERT_TRUE(MakeDevice(64, 64));
    IDirect3DVertexBuffer_Mac* buffer = MakeVertexBuffer(96, D3DPOOL_MANAGED);
    // Streams 0 and 1 are used in this test; 2 is refused even with a valid buffer.
    EXPECT_EQ(mDevice->SetStreamSource(2, buffer, 0, 12), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->SetStreamSource(1, buffer, 24, 12), D3D_OK);
    EXPECT_EQ(buffer->RefCount(), 2);
    IDirect3DVertexBuffer9* out = nullptr;
    UINT offset = 0;
    UINT stride = 0;
    // The offset and stride outputs are required, not optional.
    EXPECT_EQ(mDevice->GetStreamSource(1, &out, nullptr, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->GetStreamSource(1, &out, &offset, &stride), D3D_OK);
    EXPECT_EQ(out, static_cast<IDirect3DVertexBuffer9*>(buffer));
    EXPECT_EQ(offset, 24u); // the offset is kept and reported
    EXPECT_EQ(stride, 12u);
    // GetStreamSource returns the buffer with a reference of its own, which the caller gives back.
    out->Release();
    // A stream with nothing set is not an error: the call succeeds and returns a null buffer.
    ASSERT_EQ(mDevice->GetStreamSource(0, &out, &offset, &stride), D3D_OK);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(mDevice->SetStreamSource(1, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(buffer->RefCount(), 1);

    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(mDevice->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    ASSERT_EQ(mDevice->SetIndices(indices), D3D_OK);
    IDirect3DIndexBuffer9* current = nullptr;
    ASSERT_EQ(mDevice->GetIndices(&current), D3D_OK);
    EXPECT_EQ(current, indices);
    current->Release();
    // A foreign object is refused and leaves no index buffer.
    ForeignIndices foreign;
    EXPECT_EQ(mDevice->SetIndices(&foreign), D3DERR_INVALIDCALL);
    ASSERT_EQ(mDevice->GetIndices(&current), D3D_OK);
    EXPECT_EQ(current, nullptr);
    // Reaching 0 shows that the refused SetIndices dropped the device's reference to the earlier
    // index buffer.
    EXPECT_EQ(indices->Release(), 0u);

    // A declaration clears the FVF; a non-zero FVF clears the declaration.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0}, kEnd};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(mDevice->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(mDevice->SetVertexDeclaration(declaration), D3D_OK);
    // Starts at 1 so that the 0 read back must come from GetFVF.
    DWORD fvf = 1;
    ASSERT_EQ(mDevice->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u);
    IDirect3DVertexDeclaration9* got = nullptr;
    ASSERT_EQ(mDevice->GetVertexDeclaration(&got), D3D_OK);
    EXPECT_EQ(got, declaration);
    got->Release();
    ASSERT_EQ(mDevice->SetFVF(D3DFVF_XYZ), D3D_OK);
    ASSERT_EQ(mDevice->GetVertexDeclaration(&got), D3D_OK);
    EXPECT_EQ(got, nullptr);
    ASSERT_EQ(mDevice->SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(mDevice->SetVertexDeclaration(nullptr), D3D_OK);
    ASSERT_EQ(mDevice->GetFVF(&fvf), D3D_OK);
    EXPECT_EQ(fvf, 0u); // null leaves the FVF as it was
    // The device was last given a null declaration, so the test's reference is the last one.
    EXPECT_EQ(declaration->Release(), 0u);

    void* query = nullptr;
    EXPECT_EQ(buffer->QueryInterface(IID_IDirect3DResource9, &query), D3D_OK);
    // The pointers are compared as the vertex buffer interface, which is what a query for the
    // resource base is expected to return.
    EXPECT_EQ(query, static_cast<IDirect3DVertexBuffer9*>(buffer));
    buffer->Release();
    EXPECT_EQ(buffer->QueryInterface(IID_IDirect3DIndexBuffer9, &query), E_NOINTERFACE);
    EXPECT_EQ(buffer->Release(), 0u);
}
