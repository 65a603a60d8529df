// The installer's form of the vertex buffers is a set-once process option: each test that needs it runs
// itself again in a new program (testing/VXChildProcess.h) and compares there, or hands its results back
// to the first program, which computes the editor's form beside them.

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/tests/D3DShaderTokenSupport.h"
#include "d3demu/tests/D3DTestSupport.h"
#include "shell/KRNStartup.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

using d3demu::gGL;
using namespace d3dtest::tokens;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr D3DPOOL kManaged = D3DPOOL_MANAGED;
constexpr D3DPOOL kScratch = D3DPOOL_SCRATCH;

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsMemoryOnlyChild() {
    const char* form = vx::testing::ChildSetting("form");
    return form != nullptr && std::string(form) == "memory";
}

D3DVERTEXELEMENT9 Declared(BYTE type, WORD offset, BYTE usage) {
    return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, 0};
}

// One ProcessVertices case: the current stream's declaration and the shader's tokens, the destination's
// declaration.
struct ProcessCase {
    const char* name;
    std::vector<D3DVERTEXELEMENT9> inputs;
    UINT sourceStride;
    Tokens tokens;
    std::vector<D3DVERTEXELEMENT9> outputs;
};

// vs_3_0 with inputs and outputs declared by usage, register k for entry k.
Tokens UsageShader(const std::vector<uint32_t>& inputs, const std::vector<uint32_t>& outputs,
                   const Tokens& body) {
    Tokens tokens = {0xFFFE0300};
    // Each declaration is three tokens, and the second argument of Op is the number of tokens that
    // follow it; the shader bodies below keep the same rule.
    for (uint32_t k = 0; k < inputs.size(); ++k)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(inputs[k]), Dst(kInput, k)});
    for (uint32_t k = 0; k < outputs.size(); ++k)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(outputs[k]), Dst(kOutput, k)});
    tokens.insert(tokens.end(), body.begin(), body.end());
    tokens.push_back(0x0000FFFF);
    return tokens;
}

// The cases run in this order, and the bounds test picks entry 1 by its index and relies on its
// strides: 12 + 12 + 8 = 32 bytes in, 16 + 12 + 8 = 36 out. New cases belong after it.
std::vector<ProcessCase> ProcessCases() {
    // The same numbers go into the vertex declarations and into the shader's usage tokens, which
    // is how an input element finds its register.
    enum : uint32_t { kPosition = 0, kNormal = 3, kTexCoord = 5, kPositionT = 9, kColor = 10 };
    return {
        {"position only",
         {Declared(D3DDECLTYPE_FLOAT3, 0, kPosition), kEnd},
         12,
         UsageShader({kPosition}, {kPosition}, {Op(5, 3), Dst(kOutput, 0), Src(kInput, 0), Src(kConst, 0)}),
         {Declared(D3DDECLTYPE_FLOAT4, 0, kPosition), kEnd}},
        {"position, normal, texture coordinate",
         {Declared(D3DDECLTYPE_FLOAT3, 0, kPosition), Declared(D3DDECLTYPE_FLOAT3, 12, kNormal),
          Declared(D3DDECLTYPE_FLOAT2, 24, kTexCoord), kEnd},
         32,
         UsageShader({kPosition, kNormal, kTexCoord}, {kPosition, kNormal, kTexCoord},
                     {Op(5, 3), Dst(kOutput, 0), Src(kInput, 0), Src(kConst, 0), Op(1, 2), Dst(kOutput, 1),
                      Src(kInput, 1), Op(2, 3), Dst(kOutput, 2), Src(kInput, 2), Src(kConst, 1)}),
         {Declared(D3DDECLTYPE_FLOAT4, 0, kPosition), Declared(D3DDECLTYPE_FLOAT3, 16, kNormal),
          Declared(D3DDECLTYPE_FLOAT2, 28, kTexCoord), kEnd}},
        {"transformed destination",
         {Declared(D3DDECLTYPE_FLOAT3, 0, kPosition), Declared(D3DDECLTYPE_D3DCOLOR, 12, kColor), kEnd},
         16,
         UsageShader({kPosition, kColor}, {kPositionT, kColor},
                     {Op(4, 4), Dst(kOutput, 0), Src(kInput, 0), Src(kConst, 0), Src(kConst, 1), Op(1, 2),
                      Dst(kOutput, 1), Src(kInput, 1)}),
         {Declared(D3DDECLTYPE_FLOAT4, 0, kPositionT), Declared(D3DDECLTYPE_D3DCOLOR, 16, kColor), kEnd}},
        // A token hash with a straight-line routine: the interpreter is not used.
        {"straight-line routine", Float4s(4), 64, HashedShader(4, 0x2DC2358E), Float4s(3)},
    };
}

// Fixture for both forms: it makes buffers, declarations and scenes on the device and holds a
// reference to each object passed to Keep until TearDown. ProcessAll and DrawScene return plain
// bytes, so a result from one process can be compared with that of another.
class InstallerFormVertexBuffers : public d3dtest::D3DFixture {
protected:
    void TearDown() override {
        for (IUnknown* made : mMade)
            made->Release();
        mMade.clear();
        d3dtest::D3DFixture::TearDown();
    }
    // Takes over the caller's reference, so the caller must not release the object, and the
    // pointer stays usable until TearDown. The object must not be null.
    template <typename T> T* Keep(T* object) {
        mMade.push_back(object);
        return object;
    }
    // Creates a buffer and, if data is given, fills it through Lock; data must then hold at least
    // size bytes. The fill itself takes a lock, which ProcessAll has to leave out of its count.
    // The result is owned by the fixture, and is null if creation failed.
    IDirect3DVertexBuffer_Mac* Buffer(UINT size, D3DPOOL pool, DWORD fvf = 0, const void* data = nullptr) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, 0, fvf, pool, &buffer, nullptr), D3D_OK);
        if (!buffer)
            return nullptr;
        if (data) {
            void* locked = nullptr;
            EXPECT_EQ(buffer->Lock(0, 0, &locked, 0), D3D_OK);
            std::memcpy(locked, data, size);
            EXPECT_EQ(buffer->Unlock(), D3D_OK);
        }
        return dynamic_cast<IDirect3DVertexBuffer_Mac*>(Keep(buffer));
    }
    IDirect3DVertexDeclaration9* Declaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(mDevice->CreateVertexDeclaration(elements.data(), &declaration), D3D_OK);
        return Keep(declaration);
    }

    // Every case for source starts 0 and 7 and destination indexes 0 and 3, the destination buffers'
    // whole bytes one after another. `locksTaken` counts the locks ProcessVertices took.
    Bytes ProcessAll(UINT& locksTaken) {
        constexpr UINT kCount = 5;
        locksTaken = 0;
        // Each register gets its own x and w, so a read of the wrong constant changes the result:
        // register 10 holds 0.6, -0.25, 1.5 and 1.97.
        for (UINT i = 0; i < 256; ++i) {
            const float row[4] = {0.5f + 0.01f * i, -0.25f, 1.5f, 2.0f - 0.003f * i};
            mDevice->SetVertexShaderConstantF(i, row, 1);
        }
        Bytes all;
        for (const ProcessCase& c : ProcessCases()) {
            IDirect3DVertexShader9* shader = nullptr;
            EXPECT_EQ(mDevice->CreateVertexShader(c.tokens.data(), &shader), D3D_OK) << c.name;
            if (!shader)
                continue;
            Keep(shader);
            mDevice->SetVertexShader(shader);
            mDevice->SetVertexDeclaration(Declaration(c.inputs));
            IDirect3DVertexDeclaration9* destinationLayout = Declaration(c.outputs);
            const UINT stride =
                dynamic_cast<IDirect3DVertexDeclaration_Mac*>(destinationLayout)->CalculateStride();
            for (UINT start : {0u, 7u}) {
                for (UINT index : {0u, 3u}) {
                    SCOPED_TRACE(testing::Message() << c.name << ", start " << start << ", index " << index);
                    // The source ends right after the last vertex used, so the range is met
                    // exactly at its limit: start 7 with 5 vertices of 12 bytes makes 144 bytes,
                    // or 36 floats.
                    std::vector<float> source((start + kCount) * c.sourceStride / 4);
                    for (size_t f = 0; f < source.size(); ++f)
                        source[f] = std::sin(0.7f * static_cast<float>(f)) * 1.75f;
                    const UINT sourceBytes = static_cast<UINT>(source.size() * 4);
                    IDirect3DVertexBuffer_Mac* stream = Buffer(sourceBytes, kManaged, 0, source.data());
                    // The buffer keeps this pattern wherever nothing is written, so index 3 leaves
                    // three vertices of it in front, and a stray write by one form would show in
                    // the comparison.
                    const Bytes fill((index + kCount) * stride, 0xCD);
                    IDirect3DVertexBuffer_Mac* destination =
                        Buffer(static_cast<UINT>(fill.size()), kManaged, 0, fill.data());
                    mDevice->SetStreamSource(0, stream, 0, c.sourceStride);
                    // Filling the two buffers has already locked them, so only the rise from here
                    // on belongs to ProcessVertices.
                    const UINT before = stream->MacLockCount() + destination->MacLockCount();
                    EXPECT_EQ(
                        mDevice->ProcessVertices(start, index, kCount, destination, destinationLayout, 0),
                        D3D_OK);
                    locksTaken += stream->MacLockCount() + destination->MacLockCount() - before;
                    const Bytes written(destination->MacData(),
                                        destination->MacData() + destination->MacSize());
                    EXPECT_NE(written, fill) << "the case wrote something";
                    all.insert(all.end(), written.begin(), written.end());
                    mDevice->SetStreamSource(0, nullptr, 0, 0);
                }
            }
        }
        mDevice->SetVertexShader(nullptr);
        return all;
    }

    // A fan and an indexed triangle list from managed buffers; the back buffer's bytes.
    Bytes DrawScene() {
        mDevice->SetRenderState(D3DRS_LIGHTING, 0);
        mDevice->SetRenderState(D3DRS_ZENABLE, 0);
        mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATRIX identity{};
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            mDevice->SetTransform(type, &identity);
        struct Vertex {
            float x, y, z;
            uint8_t rgba[4];
        };
        std::vector<Vertex> ring;
        // Vertex 0 is the centre and 1 to 8 lie on a circle, 45 degrees apart, with 8 at the full
        // turn. The colour values stay within a byte: at i = 8 red is 200 and green 90.
        for (UINT i = 0; i < 9; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / 8.0f;
            const float radius = i == 0 ? 0.0f : 0.8f;
            ring.push_back({radius * std::cos(angle),
                            radius * std::sin(angle),
                            0.5f,
                            {static_cast<uint8_t>(25 * i), static_cast<uint8_t>(250 - 20 * i), 90, 255}});
        }
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
        IDirect3DVertexBuffer_Mac* fan =
            Buffer(static_cast<UINT>(ring.size() * sizeof(Vertex)), kManaged, fvf, ring.data());
        // Two triangles that join the centre to ring points two steps apart: 0, 2, 4 and 0, 6, 8.
        // Six 16-bit indices make the 12 bytes used below.
        const std::vector<uint16_t> indices = {0, 2, 4, 0, 6, 8};
        IDirect3DIndexBuffer9* indexBuffer = nullptr;
        EXPECT_EQ(mDevice->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, kManaged, &indexBuffer, nullptr), D3D_OK);
        Keep(indexBuffer);
        void* locked = nullptr;
        EXPECT_EQ(indexBuffer->Lock(0, 0, &locked, 0), D3D_OK);
        std::memcpy(locked, indices.data(), 12);
        indexBuffer->Unlock();
        mDevice->SetFVF(fvf);
        mDevice->SetStreamSource(0, fan, 0, sizeof(Vertex));
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00102030, 1.0f, 0);
        // Starts at vertex 1, so that ring point is the hub and the centre is left out; 6
        // triangles need 6 + 2 = 8 vertices, which reaches vertex 8, the last one.
        EXPECT_EQ(mDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 6), D3D_OK);
        mDevice->SetIndices(indexBuffer);
        EXPECT_EQ(mDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 9, 0, 2), D3D_OK);
        mDevice->SetStreamSource(0, nullptr, 0, 0);
        mDevice->SetIndices(nullptr);
        return d3dtest::ReadBackBuffer(mDevice).rgba;
    }

    std::vector<IUnknown*> mMade;
};

// The key press for Command-Shift-V, which flips the vertex buffer switch once one has been handed
// to KRN; without a switch the handler reports it as not handled.
vx::host::Event VertexBufferKey() {
    vx::host::Event key;
    key.kind = vx::host::EventKind::kKeyDown;
    key.keyCode = KRN::kKeyCodeV;
    key.modifiers = vx::host::kModifierCommand | vx::host::kModifierShift;
    return key;
}

} // namespace

TEST_F(InstallerFormVertexBuffers, DevicesAndBuffersStayInMemory) {
    // The first process only starts the test again and expects 0 back; the checks after the return
    // run in the new process, where this test has made no device yet.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // Has to come before MakeDevice: once a device exists the call is refused, as the next test
    // shows.
    ASSERT_TRUE(UseVertexBuffersInMemoryOnly());
    ASSERT_TRUE(MakeDevice(64, 64));
    // Without this check, the missing buffer objects below could be due to the context and would
    // prove nothing about the option.
    const char* extensions = reinterpret_cast<const char*>(gGL.GetString(GL_EXTENSIONS));
    ASSERT_NE(std::strstr(extensions ? extensions : "", "GL_ARB_vertex_buffer_object"), nullptr)
        << "the context offers buffer objects";
    EXPECT_FALSE(mDevice->MacHasBufferObjects());
    EXPECT_TRUE(UseVertexBuffersInMemoryOnly()) << "asking again keeps the form";

    // No switch was handed to the shell: the key is not handled and changes nothing.
    EXPECT_FALSE(KRN::MacEventHandler(VertexBufferKey(), nullptr));
    EXPECT_FALSE(GetVBOEnabled());

    // Even with the switch on, buffers of either pool must get no buffer object.
    SetVBOEnabled(true);
    for (D3DPOOL pool : {kManaged, kScratch}) {
        SCOPED_TRACE(pool);
        IDirect3DVertexBuffer_Mac* buffer = Buffer(64, pool, D3DFVF_XYZ);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->MacBufferObject(), 0u);
    }
    for (UINT length : {1u, 15u, 16u, 17u, 4096u}) {
        SCOPED_TRACE(length);
        IDirect3DVertexBuffer_Mac* buffer = Buffer(length, kManaged);
        ASSERT_NE(buffer, nullptr);
        // The data starts at the first 16-byte boundary at or after the block's start: a block at
        // address 40 would put it at 48, 8 bytes in. MacSize still reports the length asked for,
        // without that gap.
        const uintptr_t data = reinterpret_cast<uintptr_t>(buffer->MacData());
        const uintptr_t block = reinterpret_cast<uintptr_t>(buffer->MacMemoryBlock());
        EXPECT_EQ(data % 16, 0u);
        EXPECT_GE(data, block);
        EXPECT_LT(data - block, 16u);
        EXPECT_EQ(buffer->MacSize(), length);
    }
    // The buffers made above are still alive, held by mMade, so zero means this form registers
    // none; in the next test a single buffer counts as 1.
    EXPECT_EQ(MacRegisteredVertexBufferCount(), 0u);
    SetVBOEnabled(false);
}

TEST_F(InstallerFormVertexBuffers, TheEditorsFormIsFixedOnceADeviceExists) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    ASSERT_TRUE(MakeDevice(64, 64));
    EXPECT_TRUE(mDevice->MacHasBufferObjects());
    EXPECT_FALSE(UseVertexBuffersInMemoryOnly());
    EXPECT_FALSE(VertexBuffersInMemoryOnly());
    IDirect3DVertexBuffer_Mac* buffer = Buffer(64, kManaged, D3DFVF_XYZ);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(MacRegisteredVertexBufferCount(), 1u);

    // The editor hands its switch over, and the key flips it (and with it the buffer).
    KRN::SetVertexBufferSwitch(&GetVBOEnabled, &SetVBOEnabled);
    // The buffer was made while the switch was off, so the press has to give an object to a buffer
    // that already exists, and the second press has to take it away again.
    EXPECT_TRUE(KRN::MacEventHandler(VertexBufferKey(), nullptr));
    EXPECT_TRUE(GetVBOEnabled());
    EXPECT_NE(buffer->MacBufferObject(), 0u);
    EXPECT_TRUE(KRN::MacEventHandler(VertexBufferKey(), nullptr));
    EXPECT_FALSE(GetVBOEnabled());
    EXPECT_EQ(buffer->MacBufferObject(), 0u);
    KRN::SetVertexBufferSwitch(nullptr, nullptr);
}

TEST_F(InstallerFormVertexBuffers, ASceneReadsBackAsInTheEditorWithBufferObjects) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        vx::testing::TempDir folder;
        const std::string memory = folder / "memory.rgba";
        const std::string objects = folder / "objects.rgba";
        // One child per form, because a process can take only one; each writes its pixels to the
        // file named in its settings, and the files are read after both have ended with 0.
        ASSERT_EQ(vx::testing::RunCurrentTestInNewProcess({{"form", "memory"}, {"output", memory}}), 0);
        ASSERT_EQ(vx::testing::RunCurrentTestInNewProcess({{"form", "objects"}, {"output", objects}}), 0);
        const Bytes fromMemory = ReadBytes(memory);
        // 64 * 64 pixels of 4 bytes are 16384 bytes. The size is checked first, since two empty
        // files would compare equal.
        ASSERT_EQ(fromMemory.size(), 64u * 64 * 4);
        EXPECT_TRUE(fromMemory == ReadBytes(objects)) << "the two forms draw the same pixels";
        // The scene covers the clear colour in the middle.
        const size_t centre = (32 * 64 + 32) * 4;
        EXPECT_NE(fromMemory[centre + 1], 0x20);
        return;
    }
    const bool memoryOnly = IsMemoryOnlyChild();
    if (memoryOnly) {
        ASSERT_TRUE(UseVertexBuffersInMemoryOnly());
    }
    ASSERT_TRUE(MakeDevice(64, 64));
    // Both children turn the switch on, so the option alone decides whether objects are used; the
    // probe confirms it, with an object in one form and none in the other.
    SetVBOEnabled(true);
    IDirect3DVertexBuffer_Mac* probe = Buffer(16, kManaged, D3DFVF_XYZ);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->MacBufferObject() != 0, !memoryOnly);
    WriteBytes(vx::testing::ChildSetting("output"), DrawScene());
    SetVBOEnabled(false);
}

TEST_F(InstallerFormVertexBuffers, ProcessVerticesWritesAsTheLockedFormWithoutLocks) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        vx::testing::TempDir folder;
        const std::string memory = folder / "memory.bytes";
        // This branch does not ask for the memory form, so it can compute the locked result itself
        // after the child has written its own.
        ASSERT_EQ(vx::testing::RunCurrentTestInNewProcess({{"form", "memory"}, {"output", memory}}), 0);
        // The editor's form, here: the locks are taken.
        ASSERT_TRUE(MakeDevice(16, 16));
        UINT locks = 0;
        const Bytes locked = ProcessAll(locks);
        EXPECT_GT(locks, 0u);
        EXPECT_TRUE(ReadBytes(memory) == locked) << "destination bytes of both forms";
        return;
    }
    ASSERT_TRUE(UseVertexBuffersInMemoryOnly());
    ASSERT_TRUE(MakeDevice(16, 16));
    UINT locks = 0;
    WriteBytes(vx::testing::ChildSetting("output"), ProcessAll(locks));
    EXPECT_EQ(locks, 0u);

    // Direct access keeps the bounds the locks checked: ranges past either buffer write nothing.
    const ProcessCase c = ProcessCases()[1];
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(mDevice->CreateVertexShader(c.tokens.data(), &shader), D3D_OK);
    Keep(shader);
    mDevice->SetVertexShader(shader);
    mDevice->SetVertexDeclaration(Declaration(c.inputs));
    IDirect3DVertexDeclaration9* layout = Declaration(c.outputs);
    const std::vector<float> source(4 * c.sourceStride / 4, 0.5f);
    IDirect3DVertexBuffer_Mac* stream = Buffer(4 * c.sourceStride, kManaged, 0, source.data());
    const Bytes fill(4 * 36, 0xCD);
    IDirect3DVertexBuffer_Mac* destination = Buffer(static_cast<UINT>(fill.size()), kManaged, 0, fill.data());
    mDevice->SetStreamSource(0, stream, 0, c.sourceStride);
    struct Bound {
        const char* name;
        UINT start, index, count;
        HRESULT result;
    };
    // Starting at source vertex 1 needs 5 * 32 = 160 bytes of 128, and destination index 1 needs 5
    // * 36 = 180 of 144. The far start tests the arithmetic: 0x40000000 * 32 is a multiple of
    // 2^32, so a 32-bit product would wrap to 0 and seem in range.
    const Bound bounds[] = {
        {"whole buffers", 0, 0, 4, D3D_OK},
        {"source one vertex past its end", 1, 0, 4, D3DERR_INVALIDCALL},
        {"destination one vertex past its end", 0, 1, 4, D3DERR_INVALIDCALL},
        {"a start far past the end", 0x40000000, 0, 2, D3DERR_INVALIDCALL},
    };
    for (const Bound& b : bounds) {
        SCOPED_TRACE(b.name);
        // Refilled for each row, as the first one succeeds and overwrites the pattern.
        std::memcpy(destination->MacData(), fill.data(), fill.size());
        EXPECT_EQ(mDevice->ProcessVertices(b.start, b.index, b.count, destination, layout, 0), b.result);
        const Bytes after(destination->MacData(), destination->MacData() + fill.size());
        // The pattern must survive exactly when the call is refused, so a partial write before the
        // refusal fails too.
        EXPECT_EQ(after == fill, b.result != D3D_OK);
    }
    mDevice->SetStreamSource(0, nullptr, 0, 0);
    mDevice->SetVertexShader(nullptr);
}

// Works on the buffer classes directly, with a null device and no option set, so it needs no new
// process. Each length is above 0x7FFFFFFF, and the two largest would also wrap if 16 bytes were
// added in 32 bits: 0xFFFFFFF8 + 16 gives 8. A refused Create must leave no memory behind, hence
// the null MacData.
TEST(InstallerFormBufferSizes, LengthsAboveTheSignedRangeAreRefusedBeforeAllocating) {
    for (UINT size : {0x80000000u, 0xFFFFFFF8u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        auto* vertices = new IDirect3DVertexBuffer_Mac;
        vertices->AddRef();
        EXPECT_EQ(vertices->Create(nullptr, size, 0, 0, D3DPOOL_SYSTEMMEM), D3DERR_INVALIDCALL);
        EXPECT_EQ(vertices->MacData(), nullptr);
        vertices->Release();
        auto* indices = new IDirect3DIndexBuffer_Mac;
        indices->AddRef();
        EXPECT_EQ(indices->Create(nullptr, size, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM), D3DERR_INVALIDCALL);
        EXPECT_EQ(indices->MacData(), nullptr);
        indices->Release();
    }
}
