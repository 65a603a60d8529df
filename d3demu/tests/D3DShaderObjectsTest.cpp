/*
 * Checks how shader objects come out of ARB program text or Direct3D tokens: which GL program,
 * hash, tokens and attribute bindings they end up with, and which sources are refused. Small
 * builders put together hand-made token streams, which go either straight to the binding parser or
 * through the device's create calls. The device tests share a fixture that keeps a reference to
 * the shaders it made and drops them before the base fixture is torn down. Some tests count GL
 * calls, so the order of creating, resetting and releasing inside them matters.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3demu/D3DShader.h"
#include "d3demu/D3DShaderEmulator.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3demu::GLCallCounter;
using d3dtest::D3DFixture;

namespace {

using Tokens = std::vector<DWORD>;

// Token pieces: a register parameter of a type (five bits) and number, as destination (write mask)
// or source (swizzle).
DWORD Register(uint32_t type, uint32_t number) {
    // The type is split: its low three bits go to bits 28 to 30, its upper two to bits 11 and 12.
    // Type 6 with number 3 gives 0xE0000003, and type 10 with number 0 gives 0xA0000800. The
    // number is not masked, so it must stay below 2048 or it runs into the type bits.
    return 0x80000000u | ((type & 7) << 28) | (((type >> 3) & 3) << 11) | number;
}
// The default mask 0xF writes x, y, z and w, so Dst(1, 0) is 0x900F0000.
DWORD Dst(uint32_t type, uint32_t number, uint32_t mask = 0xF) { return Register(type, number) | (mask << 16); }
// A swizzle has two bits per component, x lowest. 0xE4 is 11 10 01 00 in binary, which reads x, y,
// z, w in order.
DWORD Src(uint32_t type, uint32_t number, uint32_t swizzle = 0xE4) { return Register(type, number) | (swizzle << 16); }
// The usage sits in the low bits and its index from bit 16 up: Usage(5, 2) is 0x80020005.
DWORD Usage(uint32_t usage, uint32_t index = 0) { return 0x80000000u | usage | (index << 16); }

// The hash as the shader objects define it, written out here on its own.
uint32_t Hash(const Tokens& tokens) {
    uint32_t h = 1315423911u;
    // The end token is not hashed, so a stream gives the same value with or without it. ForceHash
    // relies on this when it hashes before the end is appended.
    for (DWORD t : tokens) {
        if (t == 0x0000FFFF)
            break;
        h ^= (h << 5) + t + (h >> 2);
    }
    return h;
}

// Appends a one-word comment whose word gives the whole stream `target` as its hash, then the end.
void ForceHash(Tokens& tokens, uint32_t target) {
    // The upper half of a comment token is its length in words, here 1, so a reader steps over the
    // next word whatever it holds.
    tokens.push_back(0x0001FFFE);
    const uint32_t h = Hash(tokens);
    // Solves the last hash step, target = h ^ ((h << 5) + t + (h >> 2)), for the word t. With h =
    // 4 and target 0 this is 4 - 128 - 1 = -125, and the step then adds 128 - 125 + 1 = 4, which
    // cancels h. Unsigned wrap-around gives a word for each target.
    tokens.push_back((target ^ h) - (h << 5) - (h >> 2));
    tokens.push_back(0x0000FFFF);
    // Catches the one word that would not work: 0x0000FFFF would be taken for the end token and
    // left out of the hash.
    ASSERT_EQ(Hash(tokens), target);
}

// vs_1_1: dcl_position v0, dcl_color v1, m4x4 oPos, v0, c0, mov oD0, v1.
Tokens TransformColorShader() {
    // Version 1.1 instructions carry no length, so a reader must know the operand count of each
    // opcode: two for 0x1F, three for 0x14 and two for 0x01.
    return {0xFFFE0101, 0x0000001F, Usage(0), Dst(1, 0), 0x0000001F, Usage(10), Dst(1, 1),
            0x00000014, Dst(4, 0),  Src(1, 0), Src(2, 0), 0x00000001, Dst(5, 0), Src(1, 1), 0x0000FFFF};
}

// vs_3_0 with an input and an output declared and one move: runs on the software path.
Tokens SoftwareShader() {
    // In version 3.0 the parameter count stands in the opcode token from bit 24, hence 0x02000001
    // for a move with two operands. The output has usage index 2 but register 3, so a mix-up of
    // the two would show.
    return {0xFFFE0300, 0x0200001F, Usage(0), Dst(1, 0), 0x0200001F, Usage(5, 2), Dst(6, 3),
            0x02000001, Dst(6, 3),  Src(1, 0), 0x0000FFFF};
}

constexpr char kProgramText[] = "!!ARBvp1.0\n"
                                "#pragma dcl_position0 0\n"
                                "ATTRIB v0 = vertex.attrib[0];\n"
                                "OUTPUT oPos = result.position;\n"
                                "MOV oPos, v0;\n"
                                "END\n";

// Copies in the set's own iteration order, so comparing two lists checks the order as well as the
// content.
std::vector<ShaderAttribBinding> List(const ShaderAttribBindings& set) { return {set.begin(), set.end()}; }

} // namespace

// Stands outside the unnamed namespace because std::vector's comparison finds it by
// argument-dependent lookup, which does not follow the implicit using-directive of an unnamed
// namespace.
static bool operator==(const ShaderAttribBinding& a, const ShaderAttribBinding& b) {
    return a.usage == b.usage && a.usageIndex == b.usageIndex && a.attribute == b.attribute;
}

TEST(D3DShaderBindings, DeclarationLinesOfProgramText) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<ShaderAttribBinding> expected;
    };
    // Expected triples are usage, usage index and attribute, so "dcl_color1 4" becomes {10, 1, 4}.
    // The last case names usages 2, 1 and 3 in that order and expects them back as 1, 2, 3.
    const Case cases[] = {
        {"colour one to attribute four", "!!ARBvp1.0\n#pragma dcl_color1 4\nEND\n", {{10, 1, 4}}},
        {"names are case-sensitive", "#pragma dcl_Color1 4\n", {}},
        {"the first of two stays", "#pragma dcl_position0 1\n#pragma dcl_position0 5\n", {{0, 0, 1}}},
        {"a run of blanks and no index", "#pragma dcl_texcoord \t 7\n", {{5, 0, 7}}},
        {"only at the start of a line", "MOV r0, v0; #pragma dcl_normal0 3\n", {}},
        {"unknown usage names bind nothing", "#pragma dcl_colour0 2\n#pragma dcl_fog0 2\n", {{11, 0, 2}}},
        {"attribute 15 is the last one", "#pragma dcl_texcoord2 15\n#pragma dcl_texcoord3 16\n", {{5, 2, 15}}},
        {"a last line without newline", "#pragma dcl_sample3 9", {{13, 3, 9}}},
        {"all usages sorted", "#pragma dcl_blendindices0 2\n#pragma dcl_blendweight0 3\n#pragma dcl_normal0 0\n",
         {{1, 0, 3}, {2, 0, 2}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShaderAttribBindings inputs;
        MacParseShaderBindings(c.text, inputs);
        EXPECT_EQ(List(inputs), c.expected);
    }
}

TEST(D3DShaderBindings, DeclarationTokensAndTheStreamLength) {
    ShaderAttribBindings inputs;
    ShaderAttribBindings outputs;
    // The first word inside the inserted comment is itself a declaration opcode, so a parser that
    // did not skip the comment by its length would read a false declaration there.
    Tokens tokens = SoftwareShader();
    // A comment and an instruction with parameters are stepped over; a temporary's declaration
    // binds nothing; an input at register 16 and above is beyond the attributes.
    tokens.insert(tokens.begin() + 1, {0x0002FFFE, 0x0200001F, 0x12345678, 0x0200001F, Usage(3), Dst(0, 2),
                                       0x0200001F, Usage(6), Dst(1, 16)});
    const size_t length = MacParseShaderBindings(tokens.data(), inputs, outputs, tokens.size());
    // The length is in bytes and includes the end token: 11 tokens plus the 9 inserted ones make
    // 80.
    EXPECT_EQ(length, tokens.size() * 4);
    EXPECT_EQ(List(inputs), (std::vector<ShaderAttribBinding>{{0, 0, 0}}));
    EXPECT_EQ(List(outputs), (std::vector<ShaderAttribBinding>{{5, 2, 3}}));

    const Tokens pixel = {0xFFFF0300, 0x0000FFFF};
    // A pixel shader version yields 4, the size of the version token alone, although the stream is
    // 8 bytes long.
    EXPECT_EQ(MacParseShaderBindings(pixel.data(), inputs, outputs, pixel.size()), 4u);
    tokens.pop_back();
    EXPECT_EQ(MacParseShaderBindings(tokens.data(), inputs, outputs, tokens.size()), 0u)
        << "no end token within the stream";
}

TEST(D3DShaderBindings, BuiltInProgramsByHash) {
    EXPECT_EQ(HardcodedTranslationToARB(0x12345678), nullptr);
    const char* unskinned = HardcodedTranslationToARB(0x0EFC024E);
    ASSERT_NE(unskinned, nullptr);
    EXPECT_EQ(std::string(unskinned).substr(0, 33), "!!ARBvp1.0\n#pragma dcl_normal0 0\n");
    // The position is transformed by c[4] to c[7] while the array starts at program.env[0], so the
    // matrix is expected in constants 4 to 7.
    const std::string text(unskinned);
    EXPECT_NE(text.find("PARAM c[8] = { program.env[0..7] };\nTEMP r0, r1;\nMOV r0, v1;\nMOV r1, v0;\n"
                        "DP4 oPos.x, v1, c[4];\nDP4 oPos.y, v1, c[5];\nDP4 oPos.z, v1, c[6];\n"
                        "DP4 oPos.w, v1, c[7];\nMOV oD0, v2;\nEND\n"),
              std::string::npos);
    ShaderAttribBindings inputs;
    MacParseShaderBindings(HardcodedTranslationToARB(0x88D497D4), inputs);
    EXPECT_EQ(List(inputs), (std::vector<ShaderAttribBinding>{{0, 0, 1}, {1, 0, 3}, {2, 0, 2}, {3, 0, 0}, {10, 0, 4}}));
}

// Creates a device for each test and owns one reference to each shader recorded in mMade. A test
// that releases such a shader itself must also take it out of the list, or TearDown releases it a
// second time.
class D3DShaderObjects : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        ASSERT_TRUE(MakeDevice(32, 32));
    }
    // Takes text as well as tokens, since CreateVertexShader receives both through the same
    // pointer. When creation fails and leaves the pointer null, nothing is recorded and the cast
    // returns null.
    IDirect3DVertexShader_Mac* Vertex(const void* source, HRESULT expected = D3D_OK) {
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreateVertexShader(static_cast<const DWORD*>(source), &shader), expected);
        if (shader)
            mMade.push_back(shader);
        return dynamic_cast<IDirect3DVertexShader_Mac*>(shader);
    }
    // The shaders go first, while the device that made them is still held by the base fixture.
    void TearDown() override {
        for (IUnknown* made : mMade)
            made->Release();
        D3DFixture::TearDown();
    }
    std::vector<IUnknown*> mMade;
};

TEST_F(D3DShaderObjects, ArbTextBecomesTheProgramWithItsBindings) {
    IDirect3DVertexShader_Mac* shader = Vertex(kProgramText);
    ASSERT_TRUE(shader);
    EXPECT_NE(shader->MacProgram(), 0u);
    EXPECT_FALSE(shader->MacSoftware());
    // Hash and tokens stay empty for a shader made from text, unlike on the software path, where
    // both are kept.
    EXPECT_EQ(shader->MacHash(), 0u);
    EXPECT_EQ(List(shader->MacInputs()), (std::vector<ShaderAttribBinding>{{0, 0, 0}}));
    EXPECT_EQ(shader->MacTokens(), nullptr);
    EXPECT_EQ(shader->RefCount(), 1);
}

TEST_F(D3DShaderObjects, IdenticalTextsShareOneProgram) {
    GLCallCounter calls;
    IDirect3DVertexShader_Mac* first = Vertex(kProgramText);
    // The copy has the same characters at another address, so sharing must come from the content,
    // not from the pointer.
    const std::string copy = kProgramText;
    IDirect3DVertexShader_Mac* second = Vertex(copy.c_str());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->MacProgram(), second->MacProgram());
    EXPECT_EQ(calls.Count("glProgramStringARB"), 1u);
    EXPECT_EQ(calls.Count("glGenProgramsARB"), 1u);

    // Tokens whose translation is already cached share its program too.
    const Tokens tokens = TransformColorShader();
    char* translated = D3DShader_CompileToARB(tokens.data(), tokens.size());
    ASSERT_NE(translated, nullptr);
    IDirect3DVertexShader_Mac* fromText = Vertex(translated);
    std::free(translated);
    // Resetting here limits the next counts to the shader made from tokens; the load for fromText
    // has already been counted.
    calls.Reset();
    IDirect3DVertexShader_Mac* fromTokens = Vertex(tokens.data());
    ASSERT_TRUE(fromText && fromTokens);
    EXPECT_EQ(fromTokens->MacProgram(), fromText->MacProgram());
    EXPECT_EQ(calls.Count("glProgramStringARB"), 0u);
    EXPECT_EQ(List(fromTokens->MacInputs()), (std::vector<ShaderAttribBinding>{{0, 0, 0}, {10, 0, 1}}));
    // Two entries: kProgramText, and the translated text shared by fromText and fromTokens.
    EXPECT_EQ(mDevice->MacProgramCacheSize(), 2u);

    // A released shader leaves its program in the cache for the next one.
    fromTokens->Release();
    // fromTokens was the last shader recorded, so this removes exactly the entry just released.
    mMade.pop_back();
    IDirect3DVertexShader_Mac* again = Vertex(tokens.data());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->MacProgram(), fromText->MacProgram());
    EXPECT_EQ(calls.Count("glProgramStringARB"), 0u);
}

TEST_F(D3DShaderObjects, SoftwarePathKeepsHashTokensAndBindings) {
    const Tokens tokens = SoftwareShader();
    GLCallCounter calls;
    IDirect3DVertexShader_Mac* shader = Vertex(tokens.data());
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->MacSoftware());
    EXPECT_EQ(shader->MacProgram(), 0u);
    EXPECT_EQ(shader->MacHash(), Hash(tokens));
    // The device gets no length and the direct call does, yet both must arrive at the same hash.
    EXPECT_EQ(MacShaderTokenHash(tokens.data(), tokens.size()), Hash(tokens));
    // The kept copy includes the end token: 11 tokens make 44 bytes.
    ASSERT_EQ(shader->MacTokenBytes(), tokens.size() * 4);
    EXPECT_EQ(std::memcmp(shader->MacTokens(), tokens.data(), tokens.size() * 4), 0);
    EXPECT_EQ(List(shader->MacInputs()), (std::vector<ShaderAttribBinding>{{0, 0, 0}}));
    EXPECT_EQ(List(shader->MacOutputs()), (std::vector<ShaderAttribBinding>{{5, 2, 3}}));
    EXPECT_EQ(calls.Count("glGenProgramsARB"), 0u);
    EXPECT_EQ(mDevice->MacProgramCacheSize(), 0u);
}

TEST_F(D3DShaderObjects, UntranslatableTokensFallBackToTheBuiltInProgramsByHash) {
    // vs_2_0 is neither translated nor emulated.
    Tokens tokens = {0xFFFE0200, 0x02000001, Dst(6, 0), Src(1, 0)};
    ForceHash(tokens, 0x0EFC024E);
    ASSERT_FALSE(CanEmulateSoftwareShader(tokens.data(), tokens.size()));
    IDirect3DVertexShader_Mac* unskinned = Vertex(tokens.data());
    ASSERT_TRUE(unskinned);
    EXPECT_NE(unskinned->MacProgram(), 0u);
    EXPECT_FALSE(unskinned->MacSoftware());
    EXPECT_EQ(unskinned->MacHash(), 0u);
    EXPECT_EQ(List(unskinned->MacInputs()), (std::vector<ShaderAttribBinding>{{0, 0, 1}, {3, 0, 0}, {10, 0, 2}}));

    // This stream holds only a version, a comment and an end, so the hash alone must select the
    // program.
    Tokens skinnedTokens = {0xFFFE0200};
    ForceHash(skinnedTokens, 0x88D497D4);
    IDirect3DVertexShader_Mac* skinned = Vertex(skinnedTokens.data());
    ASSERT_TRUE(skinned) << "the skinned program loads";
    EXPECT_NE(skinned->MacProgram(), unskinned->MacProgram());

    Tokens other = {0xFFFE0200};
    // Differs from the known hash in the lowest bit only; with no built-in program to fall back
    // on, creation fails.
    ForceHash(other, 0x0EFC024F);
    Vertex(other.data(), D3DERR_INVALIDCALL);
}

TEST_F(D3DShaderObjects, RefusedSources) {
    const size_t cached = mDevice->MacProgramCacheSize();
    Vertex(nullptr, D3DERR_INVALIDCALL);
    Vertex("vs_1_1\nmov oPos, v0\n", D3DERR_INVALIDCALL);
    const Tokens notVersion = {0x12340000, 0x0000FFFF};
    Vertex(notVersion.data(), D3DERR_INVALIDCALL);
    Vertex("!!ARBvp1.0\nMOV oPos, nothing;\nEND\n", D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->MacProgramCacheSize(), cached) << "a program GL refused is not cached";
    // No end token within the words a bare pointer may reach.
    Tokens endless(kShaderBareTokenLimit + 8, 0);
    endless[0] = 0xFFFE0300;
    Vertex(endless.data(), D3DERR_INVALIDCALL);

    IDirect3DVertexShader9* out = reinterpret_cast<IDirect3DVertexShader9*>(this);
    EXPECT_EQ(mDevice->CreateVertexShader(nullptr, &out), D3DERR_INVALIDCALL);
    EXPECT_EQ(mDevice->CreateVertexShader(notVersion.data(), nullptr), D3DERR_INVALIDCALL);
    IDirect3DPixelShader9* pixel = nullptr;
    EXPECT_EQ(mDevice->CreatePixelShader(reinterpret_cast<const DWORD*>("!!ARBfp1.0\nMOV result.color, x;\nEND\n"),
                                         &pixel),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pixel, nullptr);
    EXPECT_EQ(mDevice->CreatePixelShader(nullptr, &pixel), D3DERR_INVALIDCALL);
}

TEST_F(D3DShaderObjects, InterfacesOfTheShaders) {
    IDirect3DVertexShader_Mac* vertex = Vertex(kProgramText);
    IDirect3DPixelShader9* pixel = nullptr;
    ASSERT_EQ(mDevice->CreatePixelShader(
                  reinterpret_cast<const DWORD*>("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n"), &pixel),
              D3D_OK);
    mMade.push_back(pixel);
    ASSERT_TRUE(vertex && pixel);
    EXPECT_NE(dynamic_cast<IDirect3DPixelShader_Mac*>(pixel)->MacProgram(), 0u);

    void* out = nullptr;
    EXPECT_EQ(vertex->QueryInterface(IID_IDirect3DVertexShader9, &out), D3D_OK);
    // A void pointer carries the address of the interface itself, so the comparison needs the cast
    // to that base class.
    EXPECT_EQ(out, static_cast<IDirect3DVertexShader9*>(vertex));
    EXPECT_EQ(vertex->RefCount(), 2);
    // Gives back the reference QueryInterface added; the fixture's own reference remains.
    vertex->Release();
    EXPECT_EQ(vertex->QueryInterface(IID_IUnknown, &out), D3D_OK);
    vertex->Release();
    // A non-null start value makes it visible that a failed query clears the pointer.
    out = this;
    EXPECT_EQ(vertex->QueryInterface(IID_IDirect3DPixelShader9, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(pixel->QueryInterface(IID_IDirect3DPixelShader9, &out), D3D_OK);
    pixel->Release();
    EXPECT_EQ(pixel->QueryInterface(IID_IDirect3DVertexShader9, &out), E_NOINTERFACE);
    EXPECT_EQ(pixel->QueryInterface(IID_IDirect3DDevice9, &out), E_NOINTERFACE);

    // GetFunction reports success but writes neither argument, so both start values must survive.
    UINT size = 77;
    int data = 5;
    EXPECT_EQ(vertex->GetFunction(&data, &size), D3D_OK);
    EXPECT_EQ(pixel->GetFunction(&data, &size), D3D_OK);
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(data, 5);

    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(vertex->GetDevice(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(vertex->GetDevice(&device), D3D_OK);
    EXPECT_EQ(device, static_cast<IDirect3DDevice9*>(mDevice));
    // GetDevice adds a reference to the device, which the caller has to release.
    device->Release();
    EXPECT_EQ(pixel->GetDevice(&device), D3D_OK);
    device->Release();
}
