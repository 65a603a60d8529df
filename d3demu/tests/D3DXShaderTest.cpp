/*
 * Exercises shader assembly, loading of precompiled shaders, constant table reading and fragment
 * linking, largely by comparing token streams. Input bytes are built in memory by Precompiled,
 * ConstantTable and Collection; tests that load from disk write them into a temporary resources
 * folder, and the compile tests pick the file through the material name hint. Output buffers are
 * copied into Tokens before they are compared. Out pointers often start as null or as the fake
 * address 0x1, which tells a cleared pointer from an untouched one. Shortened and damaged inputs
 * check that counts and offsets stay bounded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "d3demu/D3DXShader.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/tests/D3DXShaderTestSupport.h"
#include "shell/KRNFirstRun.h"
#include "shell/KRNStringFile.h"

namespace {

using namespace d3dxshadertest;
using Tokens = std::vector<DWORD>;

// The words are copied out, so the result can be read after the buffer is released. Bytes beyond
// the last whole word are dropped.
Tokens TokensOf(ID3DXBuffer* buffer) {
    Tokens tokens(buffer->GetBufferSize() / 4);
    std::memcpy(tokens.data(), buffer->GetBufferPointer(), tokens.size() * 4);
    return tokens;
}

Tokens TokensOf(const Bytes& bytes) {
    Tokens tokens(bytes.size() / 4);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

// index counts floats, not bytes. The copy avoids reading through a float pointer, which the
// data's alignment might not allow.
float FloatAt(const void* data, size_t index) {
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(data) + 4 * index, sizeof value);
    return value;
}

// The program's resources folder in a temporary "App/Resources"; files written into it by name.
class D3DXShaderFiles : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process reuse the path, so TearDown has to remove it for the next one to
    // start empty.
    void SetUp() override {
        mRoot = std::filesystem::temp_directory_path() / ("d3dxshader-" + std::to_string(getpid()));
        std::filesystem::create_directories(Resources());
        mPreviousResources = KRN::ResourcesFolder();
        KRN::SetResourcesFolder(Resources().string());
    }
    // The resources folder and the hint outlive the fixture, so both are set again here, not just
    // the files removed.
    void TearDown() override {
        KRN::SetResourcesFolder(mPreviousResources);
        Kivos2::MacSetMaterialNameHint("");
        std::filesystem::remove_all(mRoot);
    }
    std::filesystem::path Resources() const { return mRoot / "App" / "Resources"; }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the code under test opens it.
    void Write(const std::filesystem::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path mRoot;
    std::string mPreviousResources;
};

TEST(D3DXShader, AssembleHandsBackProgramTextWithANul) {
    const char text[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n";
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(0x1);
    ASSERT_EQ(
        D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &shader, &errors),
        D3D_OK);
    ASSERT_EQ(shader->GetBufferSize(), std::strlen(text) + 1);
    EXPECT_STREQ(static_cast<const char*>(shader->GetBufferPointer()), text);
    EXPECT_EQ(static_cast<const char*>(shader->GetBufferPointer())[std::strlen(text)], '\0');
    // On this path the errors pointer is left as it was, while D3DXCompileShader sets it to null
    // on success.
    EXPECT_EQ(errors, reinterpret_cast<ID3DXBuffer*>(0x1));
    shader->Release();

    // Other text is assembled, only as far as `length` reaches.
    const char assembly[] = "vs_1_1\nmov oPos, v0\nmov oD0, v1\n";
    // 19 characters end right after the first mov, before its newline, so the second mov stays out
    // of the result: version, one instruction with its two operands, end token.
    ASSERT_EQ(D3DXAssembleShader(assembly, 19, nullptr, nullptr, 0, &shader, nullptr), D3D_OK);
    EXPECT_EQ(TokensOf(shader), (Tokens{0xFFFE0101, 0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF}));
    shader->Release();

    shader = nullptr;
    EXPECT_EQ(D3DXAssembleShader("ps_1_1\n", 7, nullptr, nullptr, 0, &shader, nullptr), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(shader, nullptr);
}

// A vs_1_1 shader with a float4 constant that has a default and a second one sharing its type info
// and default-less, as the shader tools write them.
const std::vector<uint32_t> kCode = {0x00000009, 0xC0010000, 0x90E40000, 0xA0E40004,
                                     0x00000001, 0xD00F0000, 0xA0E40005};
// World and Tint take registers 4 and 5, the constants kCode reads. The last value picks the type
// info: -1 writes a new one, 0 reuses that of entry 0.
std::vector<Entry> Entries() {
    Entry world{"World",
                2,
                4,
                1,
                0,
                {1, 3, 1, 4, 1, 0},
                {FloatBits(1.0f), FloatBits(-2.5f), FloatBits(0.25f), FloatBits(8.0f)},
                -1};
    Entry tint{"Tint", 2, 5, 1, 0, {1, 3, 1, 4, 1, 0}, {}, 0};
    return {world, tint};
}

TEST_F(D3DXShaderFiles, CompileLoadsTheHintedFileWithItsConstantTable) {
    const Bytes block = ConstantTable(Entries(), 0xFFFE0101, "test compiler");
    const Bytes file = Precompiled(0xFFFE0101, block, kCode);
    Write(Resources() / "skin_wet.bin", file);
    // The hint alone selects the file, skin_wet.bin. Source text, entry point and profile play no
    // part, as the later calls with null in their place show.
    Kivos2::MacSetMaterialNameHint("skin_wet");

    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(0x1);
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(
        D3DXCompileShader("ignored", 7, nullptr, nullptr, "main", "vs_1_1", 0, &shader, &errors, &table),
        D3D_OK);
    EXPECT_EQ(errors, nullptr);
    EXPECT_EQ(TokensOf(shader), TokensOf(file));

    D3DXCONSTANTTABLE_DESC desc{};
    ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
    EXPECT_STREQ(desc.Creator, "test compiler");
    EXPECT_EQ(desc.Version, 0xFFFE0101u);
    EXPECT_EQ(desc.Constants, 2u);

    D3DXHANDLE world = table->GetConstant(nullptr, 0);
    D3DXHANDLE tint = table->GetConstant(nullptr, 1);
    ASSERT_NE(world, nullptr);
    // A handle points at an entry inside the table, and entries are 20 bytes, so neighbouring
    // constants lie 20 apart.
    EXPECT_EQ(tint, world + 20);
    EXPECT_EQ(table->GetConstant(nullptr, 2), nullptr);
    EXPECT_EQ(table->GetConstant(world, 0), nullptr);

    D3DXCONSTANT_DESC constant{};
    // count goes in as the room available, 5, and comes back as the number filled in, 1.
    UINT count = 5;
    ASSERT_EQ(table->GetConstantDesc(world, &constant, &count), D3D_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_STREQ(constant.Name, "World");
    EXPECT_EQ(constant.RegisterSet, D3DXRS_FLOAT4);
    EXPECT_EQ(constant.RegisterIndex, 4u);
    EXPECT_EQ(constant.RegisterCount, 1u);
    EXPECT_EQ(constant.Class, D3DXPC_VECTOR);
    EXPECT_EQ(constant.Type, D3DXPT_FLOAT);
    EXPECT_EQ(constant.Rows, 1u);
    EXPECT_EQ(constant.Columns, 4u);
    EXPECT_EQ(constant.Elements, 1u);
    EXPECT_EQ(constant.StructMembers, 0u);
    EXPECT_EQ(constant.Bytes, 16u);
    ASSERT_NE(constant.DefaultValue, nullptr);
    EXPECT_EQ(FloatAt(constant.DefaultValue, 0), 1.0f);
    EXPECT_EQ(FloatAt(constant.DefaultValue, 1), -2.5f);
    EXPECT_EQ(FloatAt(constant.DefaultValue, 2), 0.25f);
    EXPECT_EQ(FloatAt(constant.DefaultValue, 3), 8.0f);

    ASSERT_EQ(table->GetConstantDesc(tint, &constant, &count), D3D_OK);
    EXPECT_STREQ(constant.Name, "Tint");
    EXPECT_EQ(constant.RegisterIndex, 5u);
    EXPECT_EQ(constant.Columns, 4u);
    EXPECT_EQ(constant.DefaultValue, nullptr);

    // Handles inside an entry, past the entries, and a count of 0 are refused.
    count = 1;
    // Adding 4 lands inside World, adding 40 just past the two 20-byte entries, and subtracting 20
    // before the first, so a handle is checked for range and for lying on an entry's start.
    EXPECT_EQ(table->GetConstantDesc(world + 4, &constant, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->GetConstantDesc(world + 40, &constant, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->GetConstantDesc(world - 20, &constant, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->GetConstantDesc(world, &constant, nullptr), D3DERR_INVALIDCALL);
    count = 0;
    EXPECT_EQ(table->GetConstantDesc(world, &constant, &count), D3DERR_INVALIDCALL);
    EXPECT_EQ(table->GetConstantByName(nullptr, "World"), nullptr);
    EXPECT_EQ(table->SetFloat(nullptr, world, 1.0f), D3D_OK);
    EXPECT_EQ(table->GetBufferPointer(), nullptr);
    EXPECT_EQ(table->Release(), 0u);
    EXPECT_EQ(shader->Release(), 0u);

    // Without a table pointer nothing but the shader comes back; without a shader pointer the
    // buffer is released after the table is read.
    ASSERT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, &shader, nullptr, nullptr),
              D3D_OK);
    shader->Release();
    ASSERT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &table),
              D3D_OK);
    // The table still answers although no shader buffer was handed out, so it must keep the data
    // it needs by itself.
    ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
    EXPECT_STREQ(desc.Creator, "test compiler");
    table->Release();
}

TEST_F(D3DXShaderFiles, CompileRefusesHintsThatAreNotPlainFileNames) {
    // A file outside the resources folder that a path in the hint would reach.
    Write(mRoot / "App" / "secret.bin", Precompiled(0xFFFE0101, {}, kCode));
    std::filesystem::create_directories(Resources() / "sub");
    Write(Resources() / "sub" / "inner.bin", Precompiled(0xFFFE0101, {}, kCode));
    // ../secret and sub/inner lead to files that exist, so their refusal has to come from the
    // name; missing is a plain name without a file and gives the same error. The literal with the
    // control character is split because b is a hex digit and would otherwise join the escape.
    const char* hints[] = {"../secret",
                           "sub/inner",
                           "sub\\inner",
                           "..",
                           ".",
                           "",
                           "a\x01"
                           "b",
                           "missing",
                           "x..y"};
    for (const char* hint : hints) {
        SCOPED_TRACE(hint);
        Kivos2::MacSetMaterialNameHint(hint);
        ID3DXBuffer* shader = nullptr;
        EXPECT_EQ(
            D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, &shader, nullptr, nullptr),
            D3DXERR_INVALIDDATA);
        EXPECT_EQ(shader, nullptr);
    }
    // These are all plain letters, but 300 of them exceed the 255 bytes that common file systems
    // allow in a name. With null out pointers the call must also fail without writing a result.
    Kivos2::MacSetMaterialNameHint(std::string(300, 'a').c_str());
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr),
              D3DXERR_INVALIDDATA);
}

TEST_F(D3DXShaderFiles, CompileReportsFilesWithoutTableOrEndToken) {
    Write(Resources() / "plain.bin", Precompiled(0xFFFE0101, {}, kCode));
    Kivos2::MacSetMaterialNameHint("plain");
    ID3DXBuffer* shader = nullptr;
    ID3DXConstantTable* table = nullptr;
    // The absent table is reported as an error, yet the shader is handed out all the same and the
    // caller has to release it.
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, &shader, nullptr, &table),
              D3DERR_NOTFOUND);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(table, nullptr);
    shader->Release();

    Bytes unended = Precompiled(0xFFFE0101, ConstantTable(Entries(), 0xFFFE0101, "c"), kCode);
    // Removes the last word, the end token. The rest stays intact, so the refusal comes from that
    // alone.
    unended.resize(unended.size() - 4);
    Write(Resources() / "unended.bin", unended);
    Kivos2::MacSetMaterialNameHint("unended");
    shader = nullptr;
    EXPECT_EQ(D3DXCompileShader(nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, &shader, nullptr, nullptr),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(shader, nullptr);
}

TEST(D3DXShader, ConstantTableNeedsAVersionAndACommentBeforeTheEnd) {
    const Bytes block = ConstantTable(Entries(), 0xFFFE0101, "t");
    const Tokens good = TokensOf(Precompiled(0xFFFE0101, block, kCode));
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTableSized(good.data(), good.size(), &table), D3D_OK);
    table->Release();

    struct Case {
        const char* name;
        Tokens tokens;
    };
    // Each variant changes good in one way: the version word is replaced; a complete program with
    // its own end token is put before the table comment, so the search has to stop at that end; or
    // the stream stops after 8 words, inside a comment whose token claims more.
    Tokens noVersion = good;
    noVersion[0] = 0x00000001;
    Tokens endFirst = TokensOf(Precompiled(0xFFFE0101, {}, kCode));
    endFirst.insert(endFirst.end(), good.begin() + 1, good.end());
    const Tokens cut(good.begin(), good.begin() + 8);
    const Case cases[] = {
        {"no version", noVersion}, {"end before the table", endFirst}, {"comment cut", cut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake address must survive, which shows that a failed call does not write to table.
        table = reinterpret_cast<ID3DXConstantTable*>(0x1);
        EXPECT_EQ(D3DXGetShaderConstantTableSized(c.tokens.data(), c.tokens.size(), &table), D3DERR_NOTFOUND);
        EXPECT_EQ(table, reinterpret_cast<ID3DXConstantTable*>(0x1));
    }

    // Offsets that leave the block: the entries still count only where they lie whole, and an
    // entry whose name leaves the block is refused.
    Bytes broken = block;
    // Byte 28 starts the first entry's name offset and byte 12 is the low byte of the entry count,
    // so the block now claims 200 entries instead of 2 and a name far outside it.
    Set32(broken, 28, 0x7FFFFFFF);
    broken[12] = 200;
    const Tokens brokenTokens = TokensOf(Precompiled(0xFFFE0101, broken, kCode));
    ASSERT_EQ(D3DXGetShaderConstantTableSized(brokenTokens.data(), brokenTokens.size(), &table), D3D_OK);
    D3DXCONSTANTTABLE_DESC desc{};
    ASSERT_EQ(table->GetDesc(&desc), D3D_OK);
    EXPECT_LT(desc.Constants, 200u);
    D3DXCONSTANT_DESC constant{};
    UINT count = 1;
    EXPECT_EQ(table->GetConstantDesc(table->GetConstant(nullptr, 0), &constant, &count), D3DERR_INVALIDCALL);
    table->Release();
}

TEST(D3DXShader, ObjectsAnswerOnlyTheirOwnInterfaces) {
    const Tokens tokens = TokensOf(Precompiled(0xFFFE0101, ConstantTable(Entries(), 0xFFFE0101, "t"), kCode));
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTable(tokens.data(), &table), D3D_OK);
    ID3DXFragmentLinker* linker = nullptr;
    ASSERT_EQ(D3DXCreateFragmentLinker(nullptr, 0, &linker), D3D_OK);
    ID3DXBuffer* buffer = nullptr;
    ASSERT_EQ(D3DXAssembleShader("!x", 2, nullptr, nullptr, 0, &buffer, nullptr), D3D_OK);

    struct Case {
        const char* name;
        IUnknown* object;
        const IID* own;
        const IID* foreign;
    };
    const Case cases[] = {
        {"constant table", table, &IID_ID3DXConstantTable, &IID_ID3DXBuffer},
        {"fragment linker", linker, &IID_ID3DXFragmentLinker, &IID_ID3DXConstantTable},
        {"buffer", buffer, &IID_ID3DXBuffer, &IID_ID3DXFragmentLinker},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused query clears out. Each granted one adds a reference that is released at once,
        // so the final Release returns 0 only if none is left over.
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(c.object->QueryInterface(*c.foreign, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(c.object->QueryInterface(IID_IDirect3DDevice9, &out), E_NOINTERFACE);
        for (const IID* id : {&IID_IUnknown, c.own}) {
            out = nullptr;
            EXPECT_EQ(c.object->QueryInterface(*id, &out), S_OK);
            ASSERT_NE(out, nullptr);
            static_cast<IUnknown*>(out)->Release();
        }
        EXPECT_EQ(c.object->Release(), 0u);
    }
}

// Two fragments sharing the temporary "r_shared": A writes it from the texture coordinate and adds
// the constant c_World; B multiplies it into its own temporary.
std::vector<FragmentSpec> LinkFragments() {
    // r_shared has register 5 here and 3 in B, so linking has to match temporaries by name. In
    // c_World, 6 << 2 is the value that comes back as register index 6 in the linked table; the 4
    // before it is the register A's code uses.
    FragmentSpec a{"A", 0xFFFE0101, {}, {}};
    a.entries = {Entry{"r_shared", 0, 5, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1},
                 Entry{"v_TEXCOORD1", 0, 0, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1},
                 Entry{"c_World",
                       2,
                       4,
                       1,
                       6 << 2,
                       {1, 3, 1, 4, 1, 0},
                       {FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), FloatBits(4.0f)},
                       -1}};
    a.code = {0x00000001, 0x800F0005, 0x90E40000, 0x00000002, 0x800F0005, 0x80E40005, 0xA0E40004};
    FragmentSpec b{"B", 0xFFFE0101, {}, {}};
    b.entries = {Entry{"r_shared", 0, 3, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1},
                 Entry{"r_b", 0, 2, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1}};
    b.code = {0x00000005, 0x800F0002, 0x80E40003, 0x80E40003};
    return {a, b};
}

TEST(D3DXShaderLinker, NumbersSharedAndNewRegistersAndWritesTheirTable) {
    const Bytes collection = Collection(LinkFragments());
    ID3DXFragmentLinker* linker = nullptr;
    ASSERT_EQ(D3DXCreateFragmentLinker(nullptr, 0, &linker), D3D_OK);
    auto* mac = static_cast<IDirect3DFragmentLinker_Mac*>(linker);
    mac->MacAddFragments(collection.data(), collection.size());
    ASSERT_EQ(linker->GetNumberOfFragments(), 2u);
    // Handles are the index plus one, which leaves null free to mean not found: index 1 gives 2,
    // and with two fragments 3 is the first handle out of range.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(linker->GetFragmentHandleByIndex(1)), 2u);
    EXPECT_EQ(linker->GetFragmentHandleByIndex(2), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(linker->GetFragmentHandleByName("B")), 2u);
    EXPECT_EQ(linker->GetFragmentHandleByName("C"), nullptr);
    D3DXFRAGMENT_DESC desc{};
    ASSERT_EQ(linker->GetFragmentDesc(linker->GetFragmentHandleByName("A"), &desc), D3D_OK);
    EXPECT_STREQ(desc.Name, "A");
    EXPECT_EQ(desc.Target, 0xFFFE0101u);
    EXPECT_EQ(linker->GetFragmentDesc(nullptr, &desc), D3DERR_INVALIDCALL);
    EXPECT_EQ(linker->GetFragmentDesc(reinterpret_cast<D3DXHANDLE>(3), &desc), D3DERR_INVALIDCALL);

    const D3DXHANDLE handles[] = {linker->GetFragmentHandleByName("A"), linker->GetFragmentHandleByName("B")};
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(0x1);
    ASSERT_EQ(linker->LinkShader("vs_1_1", 0, handles, 2, &shader, &errors), D3D_OK);
    EXPECT_EQ(errors, nullptr);
    const Tokens tokens = TokensOf(shader);

    // The constant table: c_World alone, at its linked index 6, with its type info and default.
    ID3DXConstantTable* table = nullptr;
    ASSERT_EQ(D3DXGetShaderConstantTableSized(tokens.data(), tokens.size(), &table), D3D_OK);
    D3DXCONSTANTTABLE_DESC tableDesc{};
    ASSERT_EQ(table->GetDesc(&tableDesc), D3D_OK);
    EXPECT_STREQ(tableDesc.Creator, "KRN");
    EXPECT_EQ(tableDesc.Version, 0xFFFE0101u);
    EXPECT_EQ(tableDesc.Constants, 1u);
    D3DXCONSTANT_DESC constant{};
    UINT count = 1;
    ASSERT_EQ(table->GetConstantDesc(table->GetConstant(nullptr, 0), &constant, &count), D3D_OK);
    EXPECT_STREQ(constant.Name, "c_World");
    EXPECT_EQ(constant.RegisterIndex, 6u);
    EXPECT_EQ(constant.Columns, 4u);
    ASSERT_NE(constant.DefaultValue, nullptr);
    EXPECT_EQ(FloatAt(constant.DefaultValue, 3), 4.0f);
    table->Release();

    // The block: 20-byte header, one entry, one type info, the default, "c_World" in 8 bytes and
    // "KRN": 84 bytes, so the comment holds 22 words.
    ASSERT_GE(tokens.size(), 24u);
    EXPECT_EQ(tokens[0], 0xFFFE0101u);
    // The upper half is the comment's length, 0x16 or 22 words: a 4-byte tag and the 84 bytes of
    // the table make 88. With the version and this token that is 24 words, where the instructions
    // begin.
    EXPECT_EQ(tokens[1], 0x0016FFFEu);
    const Tokens rest(tokens.begin() + 24, tokens.end());
    // Declarations come first: the name v_TEXCOORD1 gives the usage and its index 1, and the
    // default of c_World becomes the constant definition. The fragments follow in the order of the
    // handles with their temporaries renumbered: r_shared is r0 in both, and r_b, the next new
    // name, is r1. A single end token closes the whole.
    const Tokens expected = {
        0x0200001F,      0x80010005, 0x90000000, // dcl_texcoord1 v0
        0x05000051,      0xA0000004, FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f),
        FloatBits(4.0f), 0x00000001, 0x800F0000,      0x90E40000,      0x00000002,
        0x800F0000,      0x80E40000, 0xA0E40004,                  // A: r5 is r0
        0x00000005,      0x800F0001, 0x80E40000,      0x80E40000, // B: r2 is r1, r3 is r0
        0x0000FFFF};
    EXPECT_EQ(rest, expected);
    shader->Release();

    // Handles 0 and above the count are refused and nothing is handed out.
    for (uintptr_t bad : {uintptr_t{0}, uintptr_t{3}}) {
        // The first handle is valid, so one bad handle in the list is enough to fail the whole
        // link.
        const D3DXHANDLE wrong[] = {handles[0], reinterpret_cast<D3DXHANDLE>(bad)};
        shader = nullptr;
        EXPECT_EQ(linker->LinkShader(nullptr, 0, wrong, 2, &shader, nullptr), D3DERR_INVALIDCALL);
        EXPECT_EQ(shader, nullptr);
    }
    EXPECT_EQ(linker->LinkShader(nullptr, 0, handles, 0, &shader, nullptr), D3DERR_INVALIDCALL);

    // A name added again is a second fragment; the name finds the first.
    mac->MacAddFragments(collection.data(), collection.size());
    EXPECT_EQ(linker->GetNumberOfFragments(), 4u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(linker->GetFragmentHandleByName("B")), 2u);
    linker->Release();
}

TEST(D3DXShaderLinker, TwoNewTemporariesCountFromZeroInOrderOfAppearance) {
    FragmentSpec only{"only", 0xFFFE0101, {}, {}};
    // r_second has the higher register but comes first, in the entries and in the code, so it
    // becomes r0 and r_first becomes r1.
    only.entries = {Entry{"r_second", 0, 7, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1},
                    Entry{"r_first", 0, 3, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1},
                    Entry{"o_FOG", 0, 1, 1, 0, {0, 3, 1, 4, 1, 0}, {}, -1}};
    only.code = {0x00000001, 0x800F0007, 0x80E40003};
    const Bytes collection = Collection({only});
    IDirect3DFragmentLinker_Mac linker;
    linker.MacAddFragments(collection.data(), collection.size());
    const D3DXHANDLE handle = linker.GetFragmentHandleByIndex(0);
    ID3DXBuffer* shader = nullptr;
    ASSERT_EQ(linker.LinkShader(nullptr, 0, &handle, 1, &shader, nullptr), D3D_OK);
    const Tokens tokens = TokensOf(shader);
    shader->Release();
    // No constants: the table is the header, "KRN": 6 words, comment length 7.
    ASSERT_EQ(tokens[1], 0x0007FFFEu);
    // The 9 words skipped are the version, the comment token and the 7 words it covers. o_FOG is
    // declared though no instruction touches it, and moves from register 1 to output 0.
    const Tokens rest(tokens.begin() + 9, tokens.end());
    EXPECT_EQ(rest,
              (Tokens{0x0200001F, 0x8000000B, 0xE0000000, 0x00000001, 0x800F0000, 0x80E40001, 0x0000FFFF}));
}

TEST(D3DXShaderLinker, CollectionsAreReadWithinTheirSize) {
    const Bytes collection = Collection(LinkFragments());
    IDirect3DFragmentLinker_Mac whole;
    whole.MacAddFragments(collection.data(), collection.size());
    ASSERT_EQ(whole.GetNumberOfFragments(), 2u);
    // Every shorter length: only fragments that lie whole are kept (ASan checks the reads).
    for (size_t size = 0; size < collection.size(); ++size) {
        SCOPED_TRACE(size);
        // The prefix gets a vector of its own, so a read past the cut also leaves the allocation,
        // where ASan can see it. A smaller size passed with the full buffer would hide such a
        // read.
        const Bytes cut(collection.begin(), collection.begin() + static_cast<std::ptrdiff_t>(size));
        IDirect3DFragmentLinker_Mac linker;
        linker.MacAddFragments(cut.data(), cut.size());
        ASSERT_LE(linker.GetNumberOfFragments(), 2u);
        for (size_t i = 0; i < linker.GetNumberOfFragments(); ++i) {
            // A kept fragment must equal its counterpart from the full collection, so one that was
            // cut short cannot pass.
            EXPECT_EQ(linker.MacFragments()[i].code, whole.MacFragments()[i].code);
            EXPECT_EQ(linker.MacFragments()[i].name, whole.MacFragments()[i].name);
        }
    }
    // Huge counts, offsets and lengths.
    struct Case {
        const char* name;
        // Only the first two cases use this, as a byte offset from the start of the collection;
        // the entry cases find their place from the table base.
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {{"name offset", 12, 0xFFFFFFF0},
                          {"code offset", 16, 0x7FFFFFFF},
                          {"entry count", 0, 0xFFFFFFFF},
                          {"entry name", 1, 0x80000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes broken = collection;
        // The first fragment's table base is at its code offset + 12 from its base (offset 12).
        const size_t base = 12;
        // Worked out before anything is changed, since the code offset case overwrites byte 16.
        // Reading a single byte is enough while that offset is below 256.
        const size_t tableBase = base + broken[16] + 12;
        if (std::strcmp(c.name, "entry count") == 0)
            Set32(broken, tableBase + 12, c.value);
        else if (std::strcmp(c.name, "entry name") == 0)
            Set32(broken, tableBase + 28, c.value);
        else
            Set32(broken, c.at, c.value);
        IDirect3DFragmentLinker_Mac linker;
        linker.MacAddFragments(broken.data(), broken.size());
        // The second fragment is intact, yet none is kept: reading stops at the first bad one.
        EXPECT_EQ(linker.GetNumberOfFragments(), 0u);
    }
}

TEST_F(D3DXShaderFiles, GatheredFragmentsAreAddedWithinTheirBuffer) {
    const Bytes collection = Collection(LinkFragments());
    // The second fragment loses its end: only the first is added from the gathered buffer.
    const Bytes cut(collection.begin(), collection.end() - 8);
    Write(Resources() / "gatherfragments.bin", cut);
    ID3DXBuffer* fragments = nullptr;
    ID3DXBuffer* errors = reinterpret_cast<ID3DXBuffer*>(0x1);
    ASSERT_EQ(D3DXGatherFragments(nullptr, 0, nullptr, nullptr, 0, &fragments, &errors), D3D_OK);
    EXPECT_EQ(errors, nullptr);
    ASSERT_EQ(fragments->GetBufferSize(), cut.size());
    EXPECT_EQ(std::memcmp(fragments->GetBufferPointer(), cut.data(), cut.size()), 0);
    ID3DXFragmentLinker* linker = nullptr;
    ASSERT_EQ(D3DXCreateFragmentLinker(nullptr, 0, &linker), D3D_OK);
    // AddFragments gets no size, so the cut can only be noticed if the extent of the gathered
    // buffer is known from its pointer. The call therefore passes the buffer's own pointer and
    // comes before the buffer's Release.
    EXPECT_EQ(linker->AddFragments(static_cast<const DWORD*>(fragments->GetBufferPointer())), D3D_OK);
    EXPECT_EQ(linker->GetNumberOfFragments(), 1u);
    fragments->Release();
    linker->Release();

    std::filesystem::remove(Resources() / "gatherfragments.bin");
    // Reset so that the last check shows the failed call handing nothing out, and not the old,
    // released pointer.
    fragments = nullptr;
    EXPECT_EQ(D3DXGatherFragments(nullptr, 0, nullptr, nullptr, 0, &fragments, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(fragments, nullptr);
}

} // namespace
