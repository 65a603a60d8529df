/*
 * Checks software execution of vertex shaders from the smallest part up to whole draws. The first
 * tests call the element conversions, the opcode table and the acceptance check directly, with no
 * device. The fixture tests then go through the device: Run binds a shader, a source stream and
 * declarations, calls ProcessVertices and hands back the raw destination bytes, which are read
 * with At at byte offsets. Shaders with a known hash take a fast path, and Formulas recomputes
 * their outputs in double precision from the same vertices and the device's constants. Constants
 * and any second stream have to be set before Run, since the vertices are processed inside it.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "d3demu/D3DBuffers.h"
#include "d3demu/D3DShader.h"
#include "d3demu/D3DShaderEmulator.h"
#include "d3demu/tests/D3DShaderTokenSupport.h"
#include "d3demu/tests/D3DTestSupport.h"

using d3dtest::D3DFixture;
using PVE::vec4;

using namespace d3dtest::tokens;

// A round trip for each listed type: bytes to vec4, then back to bytes. Components the type does
// not hold load as 0, except w, which loads as 1, so FLOAT2 {2.5, -1} gives {2.5, -1, 0, 1}.
// D3DCOLOR keeps memory order and divides by 255: byte 51 becomes 0.2.
TEST(D3DShaderEmulatorConversions, LoadsAndStoresEachType) {
    struct Case {
        BYTE type;
        std::vector<uint8_t> bytes;
        vec4 loaded;
    };
    // These two helpers give the raw memory of the values, so the cases can be written as numbers
    // while the loader sees bytes.
    auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    auto shorts = [](std::vector<int16_t> values) {
        std::vector<uint8_t> bytes(values.size() * 2);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    const Case cases[] = {
        {D3DDECLTYPE_FLOAT1, floats({2.5f}), {2.5f, 0, 0, 1}},
        {D3DDECLTYPE_FLOAT2, floats({2.5f, -1}), {2.5f, -1, 0, 1}},
        {D3DDECLTYPE_FLOAT3, floats({2.5f, -1, 3}), {2.5f, -1, 3, 1}},
        {D3DDECLTYPE_FLOAT4, floats({2.5f, -1, 3, 4}), {2.5f, -1, 3, 4}},
        {D3DDECLTYPE_D3DCOLOR, {0, 51, 255, 102}, {0, 0.2f, 1, 0.4f}},
        {D3DDECLTYPE_UBYTE4, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {D3DDECLTYPE_SHORT2, shorts({-7, 300}), {-7, 300, 0, 1}},
        {D3DDECLTYPE_SHORT4, shorts({-7, 300, 1, -2}), {-7, 300, 1, -2}},
        {D3DDECLTYPE_UBYTE4N, {255, 0, 51, 0}, {1, 0, 0.2f, 0}},
        {D3DDECLTYPE_SHORT2N, shorts({32767, -32767}), {1, -1, 0, 1}},
        {D3DDECLTYPE_SHORT4N, shorts({32767, 0, -32767, 0}), {1, 0, -1, 0}},
        {D3DDECLTYPE_USHORT2N, shorts({-1, 0}), {1, 0, 0, 1}},
        {D3DDECLTYPE_USHORT4N, shorts({0, -1, 0, -1}), {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Four filler bytes precede the data and the element's offset is 4. A conversion that
        // ignored the offset would read 0xEE, and a store that touched the filler would break the
        // whole-vector comparison below.
        std::vector<uint8_t> vertex(4, 0xEE);
        vertex.insert(vertex.end(), c.bytes.begin(), c.bytes.end());
        const D3DVERTEXELEMENT9 element = Element(c.type, 4, 0);
        // Starts at 9 so that a component the load fails to write shows up as a mismatch instead
        // of passing as a zero.
        vec4 out{9, 9, 9, 9};
        PVE::LoadVec4(vertex.data(), &element, out);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.loaded[i], 1e-6) << i;
        // Stored back, the loaded value gives the same bytes (UBYTE4 in x-first order).
        std::vector<uint8_t> stored(vertex.size(), 0xEE);
        vec4 value = out;
        // UBYTE4 is the one type here that does not round-trip by itself: the load reverses bytes
        // 1, 2, 3, 4 into {4, 3, 2, 1}, while the store writes x first. The value is therefore
        // replaced by the one that yields the original bytes.
        if (c.type == D3DDECLTYPE_UBYTE4)
            value = {1, 2, 3, 4};
        PVE::StoreVec4(stored.data(), &element, value);
        EXPECT_EQ(stored, vertex);
    }

    // UDEC3 is type 13, which neither direction converts: the load leaves the vec4 alone and the
    // store leaves the bytes alone.
    vec4 kept{1, 2, 3, 4};
    const uint8_t bytes[16] = {};
    const D3DVERTEXELEMENT9 udec3 = Element(D3DDECLTYPE_UDEC3, 0, 0);
    PVE::LoadVec4(bytes, &udec3, kept);
    EXPECT_EQ(kept.w, 4.0f) << "types from 13 up leave the value";
    uint8_t untouched[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    PVE::StoreVec4(untouched, &udec3, kept);
    EXPECT_EQ(untouched[0], 5);
    // Null inputs differ from an unconverted type: a null vertex or a null element clears the
    // value, w included, instead of keeping it. The null vertex is tried with UDEC3, so the
    // clearing has to happen even for a type that is otherwise skipped.
    PVE::LoadVec4(nullptr, &udec3, kept);
    EXPECT_EQ(kept.x, 0.0f);
    kept = {1, 2, 3, 4};
    PVE::LoadVec4(bytes, nullptr, kept);
    EXPECT_EQ(kept.w, 0.0f);

    // Toward zero, and values no integer holds do not trap.
    const D3DVERTEXELEMENT9 short4 = Element(D3DDECLTYPE_SHORT4, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    int16_t out[4];
    // -2.9 must become -2, not -3, which tells truncation from rounding down, and NaN must become
    // 0. The component holding 1e30 has no expected value; it only has to convert without stopping
    // the program.
    PVE::StoreVec4(reinterpret_cast<uint8_t*>(out), &short4, vec4{-2.9f, 2.9f, nan, 1e30f});
    EXPECT_EQ(out[0], -2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0);
    const D3DVERTEXELEMENT9 color = Element(D3DDECLTYPE_D3DCOLOR, 0, 0);
    uint8_t rgba[4];
    // 0.5 * 255 is 127.5, which is cut to 127 and not rounded to 128. As above, the huge and NaN
    // components are passed in but their results are not compared.
    PVE::StoreVec4(rgba, &color, vec4{0.5f, -1e30f, nan, 1.0f});
    EXPECT_EQ(rgba[0], 127);
    EXPECT_EQ(rgba[3], 255);
}

// Entries are called as destination, write mask, sources, with the opcode as the index. In the
// mask bit 0 is x and bit 3 is w, and a masked-off component normally keeps its earlier value,
// which is why d is reset between the checks that depend on it.
TEST(D3DShaderEmulatorOperations, SemanticsOfTheTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vec4 sources[5] = {
        {1, 2, 3, 4}, {5, -6, nan, 8}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 0, 0}, {0, 0, 0, 2}};
    vec4 d{-1, -1, -1, -1};
    // Mask 0x5 is x and z: x is 1 + 5 = 6, z is 3 + NaN, and y keeps the -1 it started with.
    PVE::optable[2](d, 0x5, sources); // add x, z
    EXPECT_EQ(d.x, 6.0f);
    EXPECT_EQ(d.y, -1.0f);
    EXPECT_TRUE(std::isnan(d.z));
    d = {};
    // The result is the first source only if it compares greater, otherwise the second. For z, 3
    // against NaN is false, so the NaN comes through; with the operands tested the other way round
    // it would be 3.
    PVE::optable[11](d, 0xF, sources); // max: NaN compares false, so the second
    EXPECT_EQ(d.x, 5.0f);
    EXPECT_EQ(d.y, 2.0f);
    EXPECT_TRUE(std::isnan(d.z));
    PVE::optable[12](d, 0xF, sources); // slt: unordered is 0
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_EQ(d.z, 0.0f);
    d = {};
    // The sources start at the third entry, so this is {0.5, 0.5, 0.5} dot {1, 0, 0} = 0.5, copied
    // to both masked components. x stays at 0.
    PVE::optable[8](d, 0x6, sources + 2); // dp3 into y and z
    EXPECT_EQ(d.x, 0.0f);
    EXPECT_EQ(d.y, 0.5f);
    EXPECT_EQ(d.z, 0.5f);
    d = {};
    // The vector is {1, 2, 3, 4} and the rows are the four sources after it. The second row gives
    // 0.5 * 10 = 5, the third 1 and the last 4 * 2 = 8. The first row contains NaN, so x is not
    // compared.
    PVE::optable[20](d, 0x1, sources); // m4x4 writes all four whatever the mask
    EXPECT_EQ(d.y, 4.0f * 0.5f * 2.5f);
    EXPECT_EQ(d.z, 1.0f);
    EXPECT_EQ(d.w, 8.0f);
    // mad is fused: 1 + 2^-24 squared less its rounded square keeps the low bits.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    const vec4 madSources[3] = {{a, 0, 0, 0}, {a, 0, 0, 0}, {-(a * a), 0, 0, 0}};
    PVE::optable[4](d, 0x1, madSources);
    EXPECT_EQ(d.x, std::ldexp(1.0f, -24));
    // These opcodes have no routine. A null entry must not be called, so a shader that uses one
    // has to be refused before it reaches the interpreter.
    for (uint32_t opcode : {3u, 6u, 7u, 10u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 25u, 40u, 48u})
        EXPECT_EQ(PVE::optable[opcode], nullptr) << opcode;
}

// The check walks the token stream up to its end token within the given length, and accepts it
// only if the version and every opcode met can be run.
TEST(D3DShaderEmulatorOperations, WhatCanRunInSoftware) {
    const Tokens body = {Op(1, 2), Dst(kOutput, 0), Src(kInput, 0)};
    const Tokens plain = Shader({0}, {0}, body);
    EXPECT_TRUE(CanEmulateSoftwareShader(plain.data(), plain.size()));
    // The upper half of 0x0001FFFE gives a comment of one word, so 0x12345678 is payload and must
    // be stepped over. The five words after the def opcode are likewise its operands, not
    // instructions.
    Tokens withDefinition = Shader({0}, {0}, {0x0001FFFE, 0x12345678, Op(81, 5), Dst(kConst, 3), 0, 0, 0, 0});
    EXPECT_TRUE(CanEmulateSoftwareShader(withDefinition.data(), withDefinition.size()));
    // Only the opcode counts: control bits in an instruction token are accepted.
    const Tokens controlled = Shader({}, {}, {Op(1, 2) | 0x10000000, Dst(kTemp, 0), Src(kTemp, 0)});
    EXPECT_TRUE(CanEmulateSoftwareShader(controlled.data(), controlled.size()));
    Tokens version2 = Shader({0}, {0}, body);
    // The first word is the version token. The body is the one accepted above, so only the change
    // to version 2.0 can cause the refusal.
    version2[0] = 0xFFFE0200;
    EXPECT_FALSE(CanEmulateSoftwareShader(version2.data(), version2.size()));
    struct Case {
        const char* name;
        uint32_t opcode;
    };
    const Case refused[] = {{"sub", 3},     {"rcp", 6},    {"rsq", 7},    {"min", 10},   {"sge", 13},
                            {"exp", 14},    {"log", 15},   {"lit", 16},   {"dst", 17},   {"lrp", 18},
                            {"frc", 19},    {"call", 25},  {"loop", 27},  {"ret", 28},   {"rep", 38},
                            {"if", 40},     {"else", 42},  {"endif", 43}, {"break", 44}, {"setp", 94},
                            {"breakp", 96}, {"label", 30}, {"texldl", 95}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // The opcode stands alone with no operands, since the refusal is expected from the opcode
        // itself.
        const Tokens tokens = Shader({0}, {0}, {Op(c.opcode, 0)});
        EXPECT_FALSE(CanEmulateSoftwareShader(tokens.data(), tokens.size()));
    }
    Tokens unended = Shader({0}, {0}, body);
    // The end token is the last word, so a length one shorter hides it. The words are still in
    // memory, and the check must not read past the length to find them.
    EXPECT_FALSE(CanEmulateSoftwareShader(unended.data(), unended.size() - 1)) << "no end within the stream";
    EXPECT_FALSE(CanEmulateSoftwareShader(nullptr, 4));
}

// Fixture with a 16 by 16 device. Objects made through the helpers are owned by mMade and released
// in TearDown, so tests use the returned pointers without releasing them.
class D3DShaderEmulator : public D3DFixture {
protected:
    void SetUp() override {
        D3DFixture::SetUp();
        ASSERT_TRUE(MakeDevice(16, 16));
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, so the device may be null. The bindings are
        // cleared first, then the objects are released, and the base class comes last so that both
        // steps happen while the device is still there.
        if (mDevice) {
            mDevice->SetVertexShader(nullptr);
            mDevice->SetStreamSource(0, nullptr, 0, 0);
            mDevice->SetStreamSource(1, nullptr, 0, 0);
            mDevice->SetVertexDeclaration(nullptr);
        }
        for (IUnknown* made : mMade)
            made->Release();
        D3DFixture::TearDown();
    }
    // Takes over the caller's reference and returns the same pointer with its own type, so
    // creation and use fit in one expression. Null is passed through and not recorded, so TearDown
    // can release each entry unconditionally.
    template <typename T> T* Keep(T* object) {
        if (object)
            mMade.push_back(object);
        return object;
    }
    IDirect3DVertexBuffer9* Buffer(const void* data, UINT size) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        EXPECT_EQ(mDevice->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* locked = nullptr;
        buffer->Lock(0, 0, &locked, 0);
        std::memcpy(locked, data, size);
        buffer->Unlock();
        return Keep(buffer);
    }
    IDirect3DVertexDeclaration9* Declaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(mDevice->CreateVertexDeclaration(elements.data(), &declaration), D3D_OK);
        return Keep(declaration);
    }
    IDirect3DVertexShader_Mac* Software(const Tokens& tokens) {
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(mDevice->CreateVertexShader(tokens.data(), &shader), D3D_OK);
        auto* own = dynamic_cast<IDirect3DVertexShader_Mac*>(Keep(shader));
        // Makes sure the device chose the software route for these tokens. Without it a test could
        // go on with a shader that ProcessVertices ignores.
        EXPECT_TRUE(own && own->MacSoftware());
        return own;
    }
    // Sets the shader and the source stream 0, runs ProcessVertices over `count` vertices into a
    // destination filled with 0xCD and returns the destination's bytes.
    std::vector<uint8_t> Run(const Tokens& tokens, const std::vector<D3DVERTEXELEMENT9>& inputs,
                             const void* source, UINT sourceBytes, UINT stride,
                             const std::vector<D3DVERTEXELEMENT9>& outputs, UINT count) {
        mDevice->SetVertexShader(Software(tokens));
        mDevice->SetVertexDeclaration(Declaration(inputs));
        mDevice->SetStreamSource(0, Buffer(source, sourceBytes), 0, stride);
        IDirect3DVertexDeclaration9* destinationLayout = Declaration(outputs);
        // The stride is computed from the output declaration, so the destination holds exactly
        // count vertices, with no spare room at its end.
        const UINT destinationStride =
            dynamic_cast<IDirect3DVertexDeclaration_Mac*>(destinationLayout)->CalculateStride();
        // The filler lets a test tell bytes that were written from bytes that were left alone; a
        // zeroed buffer would hide a missing write of zero.
        const std::vector<uint8_t> fill(static_cast<size_t>(count) * destinationStride, 0xCD);
        IDirect3DVertexBuffer9* destination = Buffer(fill.data(), static_cast<UINT>(fill.size()));
        EXPECT_EQ(mDevice->ProcessVertices(0, 0, count, destination, destinationLayout, 0), D3D_OK);
        std::vector<uint8_t> out(fill.size());
        void* locked = nullptr;
        destination->Lock(0, 0, &locked, D3DLOCK_READONLY);
        std::memcpy(out.data(), locked, out.size());
        destination->Unlock();
        return out;
    }
    // The offset is in bytes. Copying avoids any demand on the alignment of the byte vector.
    static vec4 At(const std::vector<uint8_t>& bytes, size_t offset) {
        vec4 v;
        std::memcpy(&v, bytes.data() + offset, sizeof v);
        return v;
    }
    // Passes one register as four consecutive floats starting at x, so it relies on vec4 storing
    // x, y, z and w without gaps.
    void SetConstant(UINT index, vec4 value) { mDevice->SetVertexShaderConstantF(index, &value.x, 1); }

    std::vector<IUnknown*> mMade;
};

// One program puts several instructions in a row, each aimed at its own output or components, so
// that a failure points at one of them. It also covers relative addressing, a def, and reads and
// writes of registers out of range.
TEST_F(D3DShaderEmulator, InterpreterRunsTheInstructions) {
    // A source with bit 13 set is followed by one more token naming the address register. The
    // swizzle bits from 16 up in that token choose the component: 0 is x, 1 is y. This extra word
    // is why those movs have a length of 3.
    const DWORD relativeX = Register(kAddress, 0);              // address token naming a0.x
    const DWORD relativeY = Register(kAddress, 0) | (1u << 16); // a0.y
    const Tokens tokens = Shader({0, 1}, {0, 1, 2, 3, 4, 5, 6},
                                 {Op(81, 5),
                                  Dst(kConst, 10),
                                  Bits(1),
                                  Bits(2),
                                  Bits(3),
                                  Bits(4), // def c10
                                  Op(4, 4),
                                  Dst(kOutput, 0),
                                  Src(kInput, 0),
                                  Src(kConst, 10),
                                  Src(kInput, 1), // mad o0
                                  Op(9, 3),
                                  Dst(kOutput, 1, 0x1),
                                  Src(kInput, 0),
                                  Src(kInput, 1), // dp4 o1.x
                                  Op(12, 3),
                                  Dst(kOutput, 1, 0x2),
                                  Src(kInput, 0),
                                  Src(kInput, 1), // slt o1.y
                                  Op(1, 2),
                                  Dst(kOutput, 1, 0xC),
                                  Neg(Src(kInput, 1, 0x1B)), // mov o1.zw, -v1.wzyx
                                  Op(21, 3),
                                  Dst(kOutput, 2, 0x1),
                                  Src(kInput, 0),
                                  Src(kConst, 20), // m4x3 o2.x
                                  Op(46, 2),
                                  Dst(kAddress, 0, 0x3),
                                  Src(kConst, 11), // mova a0.xy, c11
                                  Op(1, 3),
                                  Dst(kOutput, 3),
                                  Src(kConst, 3) | (1u << 13),
                                  relativeX, // mov o3, c[a0.x + 3]
                                  Op(1, 3),
                                  Dst(kOutput, 5),
                                  Src(kConst, 3) | (1u << 13),
                                  relativeY, // mov o5, c[a0.y + 3]
                                  Op(2, 3),
                                  Dst(kOutput, 4),
                                  Src(kInput, 20),
                                  Src(kConst, 2000), // out-of-range reads
                                  Op(1, 2),
                                  Dst(kTemp, 40),
                                  Src(kInput, 0),
                                  Op(1, 2),
                                  Dst(kOutput, 20),
                                  Src(kInput, 0), // writes nothing
                                  Op(1, 2),
                                  Dst(kOutput, 6),
                                  Src(kInput, 0)}); // no element
    // c3 and c5 are the possible targets of the relative reads, and c11 supplies the addresses.
    // Each target starts with ten times its register number, so the value read names the register.
    SetConstant(3, {30, 31, 32, 33});
    SetConstant(5, {50, 51, 52, 53});
    SetConstant(11, {-5.7f, 2.2f, 0, 0});
    for (UINT row = 0; row < 3; ++row)
        SetConstant(20 + row, {static_cast<float>(row + 1), 0, 0, 1});
    // Each row is one 32-byte vertex, v0 then v1. The second row differs in sign and size, so
    // reusing the first vertex's inputs or outputs would be noticed.
    const float source[2][8] = {{1, 2, 3, 4, 10, 20, 30, 40}, {-1, -2, -3, -4, 0.5f, 0.5f, 0.5f, 0.5f}};
    std::vector<D3DVERTEXELEMENT9> outputs = Float4s(6);
    // A colour element no output is bound to: its bytes stay.
    outputs.insert(outputs.end() - 1,
                   {0, 96, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 5});
    const std::vector<uint8_t> out = Run(tokens, Float4s(2), source, sizeof source, 32, outputs, 2);
    ASSERT_EQ(out.size(), 2u * 100);

    const vec4 o0 = At(out, 0);
    // mad per component: 1 * 1 + 10 = 11, 2 * 2 + 20 = 24, 3 * 3 + 30 = 39, 4 * 4 + 40 = 56.
    EXPECT_EQ(std::vector<float>({o0.x, o0.y, o0.z, o0.w}), (std::vector<float>{11, 24, 39, 56}));
    const vec4 o1 = At(out, 16);
    EXPECT_EQ(o1.x, 10.0f + 40 + 90 + 160);
    EXPECT_EQ(o1.y, 1.0f);
    // Swizzle 0x1B reads w, z, y, x. The destination's z therefore takes the third entry, v1.y =
    // 20, and its w takes v1.x = 10, both negated.
    EXPECT_EQ(o1.z, -20.0f);
    EXPECT_EQ(o1.w, -10.0f);
    const vec4 o2 = At(out, 32);
    // Each row is {n, 0, 0, 1}, so the dot product with {1, 2, 3, 4} is n + 4. The instruction's
    // mask names only x, yet y and z are written too.
    EXPECT_EQ(std::vector<float>({o2.x, o2.y, o2.z}), (std::vector<float>{5, 6, 7})) << "rows c20 to c22";
    // The address is cut to -5, and 3 - 5 would lie before the first constant. A negative address
    // is expected to count as 0, unlike an index that is too large, which reads zero.
    EXPECT_EQ(At(out, 48).x, 30.0f) << "a0.x = -5.7 on c3 reads c3";
    EXPECT_EQ(At(out, 80).x, 50.0f) << "a0.y = 2.2 on c3 reads c5";
    const vec4 o4 = At(out, 64);
    EXPECT_EQ(std::vector<float>({o4.x, o4.y, o4.z, o4.w}), (std::vector<float>{0, 0, 0, 0}));
    for (size_t at = 96; at < 100; ++at)
        EXPECT_EQ(out[at], 0xCD) << "bytes no output is bound to stay";
    // A vertex takes 100 bytes, 96 for the six vectors and 4 for the colour, so this is o0.x of
    // the second one.
    EXPECT_EQ(At(out, 100).x, -1.0f * 1 + 0.5f) << "the second vertex";
    EXPECT_EQ(mDevice->MacVertexConstants()[10][3], 4.0f) << "the definition stays in the device's constants";
}

TEST_F(D3DShaderEmulator, OnlyAsManyInputsAsBindingsAreLoaded) {
    // Inputs v0 and v2: the loop loads v0 and v1 (which has no element), so v2 stays zero.
    const Tokens tokens = Shader({0, 2}, {0, 1},
                                 {Op(1, 2), Dst(kOutput, 0), Src(kInput, 2), Op(2, 3), Dst(kOutput, 1),
                                  Src(kInput, 0), Src(kInput, 1)});
    const float source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<D3DVERTEXELEMENT9> inputs = {Element(D3DDECLTYPE_FLOAT4, 0, 0),
                                                   Element(D3DDECLTYPE_FLOAT4, 16, 2), kEnd};
    const std::vector<uint8_t> out = Run(tokens, inputs, source, sizeof source, 32, Float4s(2), 1);
    // A register that was not loaded is zero in w as well, unlike a short element, whose load sets
    // w to 1. The sum in o1.w checks the same for v1: 4 + 0 = 4.
    EXPECT_EQ(At(out, 0).x, 0.0f);
    EXPECT_EQ(At(out, 0).w, 0.0f);
    EXPECT_EQ(At(out, 16).w, 4.0f);
}

// Three calls that must report success and write nothing: no shader set, a hardware program set,
// and a software shader whose output would not fit. The contents are compared once at the end,
// which covers all three.
TEST_F(D3DShaderEmulator, NothingHappensWithoutASoftwareShader) {
    uint8_t before[16];
    std::memset(before, 0xAB, sizeof before);
    IDirect3DVertexBuffer9* destination = Buffer(before, sizeof before);
    IDirect3DVertexDeclaration9* layout = Declaration(Float4s(1));
    EXPECT_EQ(mDevice->ProcessVertices(0, 0, 1, destination, layout, 0), D3D_OK);
    IDirect3DVertexShader9* hardware = nullptr;
    ASSERT_EQ(mDevice->CreateVertexShader(
                  reinterpret_cast<const DWORD*>(
                      "!!ARBvp1.0\nOUTPUT p = result.position;\nMOV p, vertex.position;\nEND\n"),
                  &hardware),
              D3D_OK);
    Keep(hardware);
    mDevice->SetVertexShader(hardware);
    EXPECT_EQ(mDevice->ProcessVertices(0, 0, 1, destination, layout, 0), D3D_OK);
    // A software shader with a destination range past the buffer writes nothing either.
    mDevice->SetVertexShader(Software(Shader({0}, {0}, {Op(1, 2), Dst(kOutput, 0), Src(kInput, 0)})));
    // The destination holds 16 bytes, one vertex. Starting at index 1 would write bytes 16 to 31,
    // wholly outside it.
    EXPECT_EQ(mDevice->ProcessVertices(0, 1, 1, destination, layout, 0), D3D_OK);
    void* locked = nullptr;
    destination->Lock(0, 0, &locked, D3DLOCK_READONLY);
    EXPECT_EQ(std::memcmp(locked, before, sizeof before), 0);
    destination->Unlock();
}

namespace {

// The thirteen shaders as the table of the fast paths gives them.
struct FastCase {
    // The hash selects the routine. The remaining fields are input register numbers or counts that
    // tell Formulas what that routine computes.
    uint32_t hash;
    uint32_t registers;
    // How many position deltas follow positionDeltas in consecutive registers, and normal deltas
    // likewise. If it is above 0, v0 holds the numbers of the morph weights; otherwise v0 is free
    // for other use, here the normal.
    int morphs;
    int position, positionDeltas;
    int normal, normalDeltas; // -1: none, not morphed
    // With 0 bones neither register is read; with 1 bone only indices is, because the weight is
    // then 1.
    int bones, indices, weights;
    bool positionW1;
    int o1Copy;
    int o2, o2Scale; // -1: a copy
};
// Reading the row of 0xA6105340: 11 registers, 4 morphs numbered by v0, position v1 with deltas v2
// to v5, normal v6 unmorphed, 2 bones with indices in v7 and weights in v8, and o2 made from v9
// scaled by v10. The order matters, as one test picks a row by its position.
const FastCase kFastCases[] = {
    {0xBA2B0A4F, 5, 0, 1, -1, 0, -1, 2, 2, 3, false, -1, 4, -1},
    {0x486DC555, 5, 0, 1, -1, 0, -1, 4, 2, 3, false, -1, 4, -1},
    {0xD19B780A, 6, 0, 1, -1, 0, -1, 2, 2, 3, false, -1, 4, 5},
    {0xEA6877C0, 8, 2, 1, 2, 4, 5, 0, 0, 0, true, -1, 7, -1},
    {0x017EF494, 8, 1, 1, 2, 3, 4, 4, 5, 6, false, -1, 7, -1},
    {0xA6105340, 11, 4, 1, 2, 6, -1, 2, 7, 8, false, -1, 9, 10},
    {0xB4B463FB, 12, 4, 1, 2, 6, 7, 0, 0, 0, false, -1, 11, -1},
    {0xE9BE1623, 12, 3, 1, 2, 5, 6, 3, 9, 10, false, -1, 11, -1},
    {0x44CB41A2, 7, 1, 1, 2, 3, 4, 1, 5, 0, false, -1, 6, -1},
    {0x18B05E45, 9, 4, 1, 2, 6, -1, 1, 7, 0, false, -1, 8, -1},
    {0x2DC2358E, 4, 0, 1, -1, 0, -1, 1, 2, 0, false, -1, 3, -1},
    {0x715F0D0F, 11, 3, 1, 2, 5, 6, 1, 9, 0, false, -1, 10, -1},
    {0xAC956365, 6, 2, 1, 2, -1, -1, 0, 0, 0, true, 4, 5, -1},
};

// check marks the components the formulas define. The others are left out of the comparison, for
// example o0.w unless positionW1 is set.
struct Expected {
    double o[3][4] = {};
    bool check[3][4] = {};
};

double ConstantOf(const float (*c)[4], double index, int component) {
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // counts as outside. It has to come before the cast, since converting NaN or a huge double to
    // int is undefined.
    if (!(index >= 0 && index < 1024))
        return 0;
    return c[static_cast<int>(index)][component];
}

// The outputs the table's formulas give for one vertex, in double precision.
Expected Formulas(const FastCase& s, const vec4* v, const float (*c)[4]) {
    Expected e;
    double weight[4] = {};
    // A morph weight is the w of a constant from c56 on: v0[k] = 3.75 is cut to 3 and reads c59.w.
    for (int k = 0; k < s.morphs; ++k)
        weight[k] = ConstantOf(c, 56 + std::trunc(v[0][k]), 3);
    double position[3];
    double normal[3] = {};
    for (int j = 0; j < 3; ++j) {
        position[j] = v[s.position][j];
        if (s.normal >= 0)
            normal[j] = v[s.normal][j];
        for (int k = 0; k < s.morphs; ++k) {
            position[j] += weight[k] * v[s.positionDeltas + k][j];
            if (s.normalDeltas >= 0)
                normal[j] += weight[k] * v[s.normalDeltas + k][j];
        }
    }
    if (s.bones > 0) {
        double boneWeight[4] = {1, 0, 0, 0};
        if (s.bones >= 2) {
            double rest = v[s.weights].w;
            for (int k = 0; k < s.bones; ++k) {
                // Two bones use their stored weights as they are. From three bones on, the last
                // one gets what the others leave of weights.w: with {0.5, 0.25, ?, 1} and three
                // bones the weights are 0.5, 0.25 and 0.25. The total starts from w, not from a
                // fixed 1.
                boneWeight[k] = s.bones >= 3 && k == s.bones - 1 ? rest : v[s.weights][k];
                rest -= boneWeight[k];
            }
        }
        for (int j = 0; j < 3; ++j) {
            double row[4] = {};
            for (int k = 0; k < s.bones; ++k) {
                // A bone is three consecutive constants from c90, one per matrix row: index 2.5 is
                // cut to 2 and reads c96 to c98. The rows are blended first and then applied. A
                // NaN index stays NaN here and so contributes zero.
                const double index = 90 + 3 * std::trunc(v[s.indices][k]) + j;
                for (int i = 0; i < 4; ++i)
                    row[i] += boneWeight[k] * ConstantOf(c, index, i);
            }
            // The position takes the translation in the row's fourth component; the normal is a
            // direction and does not.
            e.o[0][j] = row[0] * position[0] + row[1] * position[1] + row[2] * position[2] + row[3];
            e.o[1][j] = row[0] * normal[0] + row[1] * normal[1] + row[2] * normal[2];
            e.check[0][j] = true;
            e.check[1][j] = s.normal >= 0;
        }
    } else {
        for (int j = 0; j < 3; ++j) {
            e.o[0][j] = position[j], e.o[1][j] = normal[j];
            e.check[0][j] = true;
            e.check[1][j] = s.normal >= 0;
        }
    }
    if (s.positionW1)
        e.o[0][3] = 1, e.check[0][3] = true;
    // Used by the row that has no normal. It fills o1 after the steps above, which left it
    // unchecked.
    if (s.o1Copy >= 0) {
        for (int i = 0; i < 4; ++i)
            e.o[1][i] = v[s.o1Copy][i], e.check[1][i] = true;
    }
    const vec4& t = v[s.o2];
    if (s.o2Scale < 0) {
        for (int i = 0; i < 4; ++i)
            e.o[2][i] = t[i], e.check[2][i] = true;
    } else {
        const vec4& scale = v[s.o2Scale];
        // The distance of scale.y from 1 is weighted by c11.w below 1 and by c11.z otherwise. With
        // t.x = 1, scale = {2, 0.5}, c11.x = 0.1 and c11.w = 0.4, o2.x is 1 + 2 * (0.1 + 0.5 *
        // 0.4) = 1.6.
        const double side = scale.y < 1 ? c[11][3] : c[11][2];
        e.o[2][0] = t.x + scale.x * (c[11][0] + std::fabs(scale.y - 1.0) * side);
        e.o[2][1] = t.y - scale.x * c[11][1];
        e.check[2][0] = e.check[2][1] = true;
    }
    return e;
}

} // namespace

TEST_F(D3DShaderEmulator, EachFastPathEqualsItsFormulas) {
    // The fixed seed makes a failing vertex come back on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> small(0, 7);
    for (UINT i = 0; i < 1024; ++i)
        SetConstant(i, {value(random), value(random), value(random), value(random)});
    constexpr UINT kVertices = 6;
    for (const FastCase& s : kFastCases) {
        SCOPED_TRACE(testing::Message() << std::hex << s.hash);
        // Without a fast path for the hash the comparison would not exercise the routine it is
        // meant for, so the test stops here.
        ASSERT_NE(PVE::FindFastPath(s.hash), nullptr);
        std::vector<vec4> source(static_cast<size_t>(kVertices) * s.registers);
        for (UINT n = 0; n < kVertices; ++n) {
            vec4* v = &source[static_cast<size_t>(n) * s.registers];
            for (uint32_t k = 0; k < s.registers; ++k)
                v[k] = {value(random), value(random), value(random), value(random)};
            // Morph and bone numbers are small numbers with fractions, cut toward zero; the last
            // vertex names registers outside the constants, which read zero.
            for (int k = 0; k < 4; ++k) {
                // At most 7.75, so valid morph numbers reach c63 and valid bones c113. The
                // fractions catch rounding: 7.75 must select 7, not 8. Rows without morphs simply
                // get a positive normal from this.
                v[0][k] = static_cast<float>(small(random)) + 0.75f;
                if (s.bones > 0)
                    v[s.indices][k] = static_cast<float>(small(random)) + 0.5f;
                if (s.bones > 1)
                    v[s.weights][k] = unit(random);
            }
            if (n == kVertices - 1) {
                v[0].x = 2000.0f;
                // The last of six vertices has n = 5, which is odd, so the bone index is NaN. 400
                // would give constant 90 + 1200 = 1290, and the morph number 2000 gives 2056, both
                // beyond 1023.
                if (s.bones > 0)
                    v[s.indices].x = n % 2 ? std::numeric_limits<float>::quiet_NaN() : 400.0f;
            }
        }
        const UINT stride = 16 * s.registers;
        const std::vector<uint8_t> out =
            Run(HashedShader(s.registers, s.hash), Float4s(s.registers), source.data(), kVertices * stride,
                stride, Float4s(3), kVertices);
        for (UINT n = 0; n < kVertices; ++n) {
            // The constants are taken from the device after the run, so the formulas use the
            // values the device holds and not a copy kept by the test.
            const Expected e =
                Formulas(s, &source[static_cast<size_t>(n) * s.registers], mDevice->MacVertexConstants());
            for (int k = 0; k < 3; ++k) {
                const vec4 got = At(out, n * 48 + 16 * k);
                for (int i = 0; i < 4; ++i) {
                    if (e.check[k][i]) {
                        // The slack is absolute near zero and grows with the result, as the
                        // routine is compared with a double-precision calculation.
                        EXPECT_NEAR(got[i], e.o[k][i], 1e-4 * (1 + std::fabs(e.o[k][i])))
                            << "vertex " << n << " o" << k << "[" << i << "]";
                    }
                }
            }
        }
    }
}

TEST_F(D3DShaderEmulator, OneRoutineReadsTwoRegistersThroughTheStreamOfAnother) {
    // v0 to v8 on stream 0; v9 and v10 declared on stream 1 at offsets 144 and 160, which the routine
    // of 0x715F0D0F reads through stream 0 (the stream of v8).
    const FastCase& shape = kFastCases[11];
    ASSERT_EQ(shape.hash, PVE::kBorrowedStreamHash);
    std::vector<D3DVERTEXELEMENT9> inputs = Float4s(9);
    inputs.insert(inputs.end() - 1,
                  {Element(D3DDECLTYPE_FLOAT4, 144, 9, 1), Element(D3DDECLTYPE_FLOAT4, 160, 10, 1)});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    // 128 registers are enough: the largest bone used below is 5, which reads up to c107, and the
    // morph numbers stay close to c56.
    for (UINT i = 0; i < 128; ++i)
        SetConstant(i, {value(random), value(random), value(random), value(random)});
    vec4 first[11];
    vec4 second[11];
    for (int k = 0; k < 11; ++k) {
        first[k] = {value(random), value(random), value(random), value(random)};
        second[k] = {value(random), value(random), value(random), value(random)};
    }
    first[0] = {1.5f, 2.25f, 0.5f, 0};
    // Bone 3 in one stream and bone 5 in the other select different matrices, c99 to c101 against
    // c105 to c107, so the positions also depend on which stream is read.
    first[9] = {3.5f, 0, 0, 0};
    second[9] = {5.5f, 0, 0, 0};
    // Bound before Run, which sets only stream 0 and leaves this one in place.
    mDevice->SetStreamSource(1, Buffer(second, sizeof second), 0, sizeof second);
    const std::vector<uint8_t> out =
        Run(HashedShader(11, shape.hash), inputs, first, sizeof first, sizeof first, Float4s(3), 1);
    const Expected e = Formulas(shape, first, mDevice->MacVertexConstants());
    for (int k = 0; k < 3; ++k) {
        const vec4 got = At(out, 16 * k);
        for (int i = 0; i < 4; ++i) {
            if (e.check[k][i]) {
                EXPECT_NEAR(got[i], e.o[k][i], 1e-4 * (1 + std::fabs(e.o[k][i])))
                    << "o" << k << "[" << i << "]";
            }
        }
    }
    // Guards the test itself: if both streams gave the same o2.x, the comparison above could not
    // tell which one had been read.
    const Expected other = Formulas(shape, second, mDevice->MacVertexConstants());
    EXPECT_GT(std::fabs(other.o[2][0] - e.o[2][0]), 1e-3) << "the two streams give different results";
}
