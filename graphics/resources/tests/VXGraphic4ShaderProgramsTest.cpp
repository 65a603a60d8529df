/*
 * Exercises the manager that turns shader text, token buffers and linked fragments into vertex and
 * pixel programs. Source becomes tokens, the version in them is checked against what the device
 * can run, and an ordering over device, flags and content decides whether an existing program is
 * shared or a new one made. Programs leave the manager's counts when their last reference goes or
 * the device is set up again. The manager is one object for all tests, so programs must be
 * released and fragments flushed before a test ends. Later tests read precompiled files from a
 * temporary resources folder.
 */
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/tests/ArraysTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace nVXGraphic4;
using vx::testing::ArraysDeviceTest;

cShaderProgramsManagerDX& Manager() { return cShaderProgramsManagerDX::Instance(); }

// The two vertex programs pass position and colour through. The pixel program ignores the incoming
// colour and writes a constant, so a drawn image shows whether it really ran.
const char kVertexText[] = "vs_1_1\ndcl_position v0\ndcl_color v1\nmov oPos, v0\nmov oD0, v1\n";
const char kVertexARB[] = "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, vertex.color;\nEND\n";
const char kPixelARB[] = "!!ARBfp1.0\nPARAM c = {0.25, 0.5, 0.75, 1.0};\nMOV result.color, c;\nEND\n";

// The terminating zero is not counted; the manager is given the text by pointer and length.
uint32_t Length(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }

// A new buffer, without references: the holder it goes into takes the first.
ID3DXBuffer* BufferOf(const std::vector<uint32_t>& words) {
    auto* buffer = new ID3DXBuffer_Mac(static_cast<DWORD>(words.size() * 4));
    std::memcpy(buffer->GetBufferPointer(), words.data(), words.size() * 4);
    return buffer;
}

// A version word has the kind in its upper half, 0xFFFE for vertex and 0xFFFF for pixel, then one
// byte each for major and minor. The suffix _x gives minor 1 and _sw gives minor 0xFF, so vs_2_sw
// becomes 0xFFFE02FF.
TEST(ShaderProgramVersion, FromTextTokensAndProfiles) {
    struct Case {
        std::string text;
        uint32_t version;
    };
    // The edge cases matter most: an unknown vertex version keeps its kind but gets version 0,
    // text without a mark counts as pixel with version 0, and a vertex mark wins even when a pixel
    // mark comes before it.
    const Case cases[] = {
        {"!!ARBvp1.0\nEND", 0xFFFE0101}, {"!!ARBfp1.0\nEND", 0xFFFF0101}, {"// vs_2_sw program", 0xFFFE02FF},
        {"x vs_3_0", 0xFFFE0300},        {"vs_9_9", 0xFFFE0000},          {"ps_1_4 y", 0xFFFF0104},
        {"ps_2_x", 0xFFFF0201},          {"nothing", 0xFFFF0000},         {"ps_2_0 then vs_1_1", 0xFFFE0101},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShaderProgramVersion(c.text.data(), static_cast<uint32_t>(c.text.size())), c.version) << c.text;
    }
    // For binary input the first word already is the version, and it is returned as it stands.
    const uint32_t tokens[2] = {0xFFFE0200, 0x0000FFFF};
    EXPECT_EQ(ShaderProgramVersion(tokens, 8), 0xFFFE0200u);
    const uint32_t pixel[2] = {0xFFFF0104, 0x0000FFFF};
    EXPECT_EQ(ShaderProgramVersion(pixel, 8), 0xFFFF0104u);
    // The search stays within the byte length.
    EXPECT_EQ(ShaderProgramVersion("vs_1_1", 5), 0xFFFE0000u);
    // Profile names have no fallback kind: an unrecognised one, such as the upper-case spelling
    // below, gives 0 instead of a pixel version.
    EXPECT_EQ(ShaderProfileVersion("vs_2_x"), 0xFFFE0201u);
    EXPECT_EQ(ShaderProfileVersion("ps_3_sw"), 0xFFFF03FFu);
    EXPECT_EQ(ShaderProfileVersion("VS_1_1"), 0u);
}

// Without fragments the keys compare by device, first flag, second flag, buffer size and then
// content. Each early check gives the later fields the opposite order, so it passes only if the
// earlier field decides. For example, two words of 9 sort before 1, 2, 3 because the buffer is
// shorter.
TEST(ShaderProgramOrdering, FirstDifferenceDecides) {
    cKJAutoRefCount<ID3DXBuffer> a = BufferOf({1, 2, 3});
    cKJAutoRefCount<ID3DXBuffer> b = BufferOf({1, 2, 4});
    cKJAutoRefCount<ID3DXBuffer> shortB = BufferOf({9, 9});
    const cLessShaderProgram less;
    int deviceA = 0, deviceB = 0;
    // The placement of two locals in memory is not fixed, so which one is low is settled at run
    // time.
    const void* low = &deviceA < &deviceB ? static_cast<const void*>(&deviceA) : &deviceB;
    const void* high = low == &deviceA ? static_cast<const void*>(&deviceB) : &deviceA;
    auto key = [](const void* device, ID3DXBuffer* buffer, uint8_t first, uint8_t second) {
        cLessShaderProgramInfo info;
        info.device = device;
        info.programBuffer = buffer;
        info.firstFlag = first;
        info.secondFlag = second;
        return info;
    };
    EXPECT_TRUE(less(key(low, b, 1, 1), key(high, a, 0, 0)));
    EXPECT_TRUE(less(key(low, b, 0, 1), key(low, a, 1, 0)));
    EXPECT_TRUE(less(key(low, b, 0, 0), key(low, a, 0, 1)));
    EXPECT_TRUE(less(key(low, shortB, 0, 0), key(low, a, 0, 0)));
    EXPECT_TRUE(less(key(low, a, 0, 0), key(low, b, 0, 0)));
    EXPECT_FALSE(less(key(low, b, 0, 0), key(low, a, 0, 0)));
    // Byte-identical buffers are equivalent.
    cKJAutoRefCount<ID3DXBuffer> copy = BufferOf({1, 2, 3});
    EXPECT_FALSE(less(key(low, a, 0, 0), key(low, copy, 0, 0)));
    EXPECT_FALSE(less(key(low, copy, 0, 0), key(low, a, 0, 0)));
    // With fragments the name pointers decide and the buffers do not count.
    cKJAutoRefCount<cKJString> n1 = new cKJString("f");
    cKJAutoRefCount<cKJString> n2 = new cKJString("f");
    const cKJAutoRefCount<cKJString>* lowName = n1.operator->() < n2.operator->() ? &n1 : &n2;
    const cKJAutoRefCount<cKJString>* highName = lowName == &n1 ? &n2 : &n1;
    cLessShaderProgramInfo x = key(low, a, 0, 0);
    // The fragment count is compared before the flags: the last check of this test puts a key with
    // flags 1, 1 and no fragments ahead of x, whose flags are 0, 0.
    x.fragmentCount = 1;
    x.fragmentNames = lowName;
    cLessShaderProgramInfo y = key(low, b, 0, 0);
    y.fragmentCount = 1;
    y.fragmentNames = highName;
    EXPECT_TRUE(less(x, y));
    y.fragmentNames = lowName;
    // Both keys now have the same name pointer but still different buffers, and neither sorts
    // first, so they count as one program.
    EXPECT_FALSE(less(x, y));
    EXPECT_FALSE(less(y, x));
    // More fragments sort after fewer.
    EXPECT_TRUE(less(key(low, b, 1, 1), x));
}

// Captures what is written to a text stream.
class CaptureStream final : public cKJTextOStream {
public:
    // Text is appended because a report may arrive in several pieces, and the tests compare or
    // search the whole of it.
    bool SetKJCharStr(const char* text) override {
        text_ += text;
        return true;
    }
    bool Flush() override { return true; }
    std::string text_;
};

TEST(ShaderProgramsManager, InterfacesDisassembleAndPrintInfo) {
    void* out = nullptr;
    EXPECT_TRUE(Manager().QueryInterface(0xCBA41A4A, &out));
    EXPECT_TRUE(Manager().QueryInterface(1, &out));
    EXPECT_FALSE(Manager().QueryInterface(2, &out));
    cKJString text("something");
    // A null program fails and also empties the text, so the caller cannot mistake earlier content
    // for a disassembly.
    EXPECT_FALSE(Manager().Disassemble(&text, nullptr));
    EXPECT_STREQ(text.ToChar(), "");

    cKJAutoRefCount<CaptureStream> stream = new CaptureStream();
    Manager().PrintInfo(stream);
    const std::string rule(80, '=');
    // The zeros hold only while no program or fragment buffer is left over from another test. They
    // also show that an average over no programs prints as 0.0.
    EXPECT_EQ(stream->text_, rule + "\n=                            Shader programs manager                           =\n" + rule +
                                 "\nFragment buffers count: 0\nFragment buffers alloc size: 0.0KB, avg: 0.0bytes\n"
                                 "Vertex program count: 0, HW processing: 0\n"
                                 "Vertex program alloc size: 0.0KB, avg: 0.0bytes\n"
                                 "Pixel program count: 0\nPixel program alloc size: 0.0KB, avg: 0.0bytes\n");
    // No stream: it goes to the debug output.
    Manager().PrintInfo(nullptr);
}

using ShaderProgramsTest = ArraysDeviceTest;

TEST_F(ShaderProgramsTest, AssembledTwiceIsOneProgram) {
    // These are plain pointers, not holders, so that the test can follow the reference counts by
    // hand.
    cIShaderProgram* first = nullptr;
    cIShaderProgram* second = nullptr;
    cKJString errors;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexText, Length(kVertexText), &first, &errors, 0), 0)
        << errors.ToChar();
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexText, Length(kVertexText), &second, &errors, 0), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Manager().NumVertexPrograms(), 1u);
    // The two assemblies returned one object with a reference each, so a further AddRef makes
    // three.
    EXPECT_EQ(first->AddRef(), 3u);
    first->Release();
    const tShaderProgramInfoFields info = UnpackProgramInfo(first->Info());
    EXPECT_EQ(info.kind, 0u);
    EXPECT_EQ(info.major, 1);
    EXPECT_EQ(info.minor, 1);
    EXPECT_TRUE(info.hardware);
    EXPECT_FALSE(info.software);
    // The first cast goes down to the vertex interface and the second to the class. Neither is
    // checked at run time, so the program must be known to be a vertex program.
    auto* dx = static_cast<cVertexShaderDX*>(static_cast<cIVertexShaderDX*>(first));
    // The estimate counts the token bytes twice on top of the object itself.
    EXPECT_EQ(dx->SystemMemorySizeEstimate(), sizeof(cVertexShaderDX) + 2 * dx->ShaderProgramByteLength());
    void* d3d = nullptr;
    // This identifier yields the Direct3D shader and not an interface of the program. It adds
    // nothing to the program's own count, as the final Release reaching 0 shows, whereas the
    // interfaces in the loop below are counted and given back one by one.
    ASSERT_TRUE(first->QueryInterface(0x09B1B574, &d3d));
    EXPECT_EQ(d3d, dx->Direct3DVertexShader());
    for (uint32_t iid : {1u, 0x5B82DB15u, 0x5B840091u, 0xCCC09644u, 0xDA02E09Fu}) {
        void* again = nullptr;
        ASSERT_TRUE(first->QueryInterface(iid, &again)) << std::hex << iid;
        static_cast<cIVXUnknown*>(again)->Release();
    }
    EXPECT_FALSE(first->QueryInterface(0xCC433307, &d3d));
    // With the software flag it is another program.
    cIShaderProgram* software = nullptr;
    Device().enumeration = &Device().StateEnumeration();
    // Capability 3 states that the device can process vertices in software; without it the
    // software request would be refused, as a later test shows.
    Device().StateEnumeration().boolCaps[3] = true;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexText, Length(kVertexText), &software, &errors,
                                           kShaderSoftware),
              0)
        << errors.ToChar();
    // The processing flag is part of the comparison, so the same text gives a second object.
    EXPECT_NE(software, first);
    EXPECT_EQ(Manager().NumVertexPrograms(), 2u);
    // The only reference goes here, and the program takes itself out of the manager, which the
    // count on the next line confirms.
    EXPECT_EQ(software->Release(), 0u);
    EXPECT_EQ(Manager().NumVertexPrograms(), 1u);
    first->Release();
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(Manager().NumVertexPrograms(), 0u);
}

TEST_F(ShaderProgramsTest, ARBTextVersionsAndPixelRules) {
    cKJString errors;
    cKJAutoRefCount<cIShaderProgram> vertex;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexARB, Length(kVertexARB), vertex.AsPPTypeParam(), &errors,
                                           0),
              0)
        << errors.ToChar();
    tShaderProgramInfoFields info = UnpackProgramInfo(vertex->Info());
    EXPECT_EQ(info.kind, 0u);
    // The header says 1.0, but ARB text is mapped to version word 0xFFFE0101, hence 1.1.
    EXPECT_EQ(info.major, 1);
    EXPECT_EQ(info.minor, 1);
    cKJAutoRefCount<cIShaderProgram> pixel;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kPixelARB, Length(kPixelARB), pixel.AsPPTypeParam(), &errors, 0),
              0)
        << errors.ToChar();
    info = UnpackProgramInfo(pixel->Info());
    EXPECT_EQ(info.kind, 1u);
    EXPECT_EQ(info.major, 1);
    EXPECT_EQ(info.minor, 1);
    EXPECT_TRUE(info.hardware);
    EXPECT_EQ(Manager().NumPixelPrograms(), 1u);

    // An arbitrary non-null value shows that a failing call writes null to its output and does not
    // leave it alone.
    cIShaderProgram* none = reinterpret_cast<cIShaderProgram*>(0x1);
    errors.FromChar("before");
    // Result 2 means the request cannot be served, here for pixel programs in software and further
    // down for a device that is not operational. Rejected source gives 1 instead.
    EXPECT_EQ(Manager().AssembleFromSource(&Device(), kPixelARB, Length(kPixelARB), &none, &errors, kShaderSoftware), 2);
    EXPECT_STREQ(errors.ToChar(), "Software processing not supported for pixel programs");
    EXPECT_EQ(none, nullptr);

    // A pixel program above what the device runs.
    Device().enumeration = &Device().StateEnumeration();
    // Capabilities 8 and 9 hold the highest pixel version as major and minor, here 1.4, so the 2.0
    // program below is too new.
    Device().StateEnumeration().intCaps = {{8, 1}, {9, 4}};
    cKJAutoRefCount<ID3DXBuffer> ps20 = BufferOf({0xFFFF0200, 0x0000FFFF});
    cIShaderProgram* out = nullptr;
    EXPECT_FALSE(Manager().ObtainShaderInstance(&Device(), ps20, false, &errors, &out));
    EXPECT_STREQ(errors.ToChar(), "Pixel shader program version not supported");
    EXPECT_EQ(out, nullptr);

    // A software profile needs software vertex programs on the device.
    Device().StateEnumeration().boolCaps = {{3, false}};
    // Assigning replaces the whole table: the pixel entries are gone, and 4 and 5 now give the
    // hardware vertex version as 2.0.
    Device().StateEnumeration().intCaps = {{4, 2}, {5, 0}};
    // Minor 0xFF marks a software profile. The call passes false for software processing, yet the
    // version alone is enough to require it.
    cKJAutoRefCount<ID3DXBuffer> vs2sw = BufferOf({0xFFFE02FF, 0x0000FFFF});
    EXPECT_FALSE(Manager().ObtainShaderInstance(&Device(), vs2sw, false, &errors, &out));
    EXPECT_STREQ(errors.ToChar(), "Software vertex processing not supported by device");
    // A vertex program above the hardware version without software programs.
    cKJAutoRefCount<ID3DXBuffer> vs30 = BufferOf({0xFFFE0300, 0x0000FFFF});
    // A null error string is accepted; the failure is then known just from the result.
    EXPECT_FALSE(Manager().ObtainShaderInstance(&Device(), vs30, false, nullptr, &out));

    Device().operational = false;
    // The same text assembled at the start of this test, so the result 2 comes from the state of
    // the device and not from the source.
    EXPECT_EQ(Manager().AssembleFromSource(&Device(), kVertexARB, Length(kVertexARB), &none, &errors, 0), 2);
    Device().operational = true;
}

TEST_F(ShaderProgramsTest, RejectedSourceAndLinkErrors) {
    cKJString errors("untouched");
    cIShaderProgram* out = nullptr;
    // Pixel assembly is not translated by this Direct3D layer: the source is rejected.
    EXPECT_EQ(Manager().AssembleFromSource(&Device(), "ps_1_1\n", 7, &out, &errors, 0), 1);
    EXPECT_EQ(out, nullptr);

    Manager().BeginLinkFragments();
    EXPECT_TRUE(Manager().InLinkFragments());
    cIShaderProgramInputs* inputs = reinterpret_cast<cIShaderProgramInputs*>(0x1);
    // Linking with an empty list fails, but it still ends the link state and sets the inputs to
    // null.
    EXPECT_EQ(Manager().LinkFragments(&Device(), &out, &inputs, &errors, 0), 1);
    EXPECT_STREQ(errors.ToChar(), "No fragments added");
    EXPECT_FALSE(Manager().InLinkFragments());
    EXPECT_EQ(inputs, nullptr);

    Manager().BeginLinkFragments();
    // Adding a name does not check it; an unknown fragment comes to light only when the link is
    // made.
    Manager().AddFragmentForLink("ThereIsNoSuchFragment");
    EXPECT_EQ(Manager().LinkFragments(&Device(), &out, &inputs, &errors, 0), 1);
    EXPECT_STREQ(errors.ToChar(), "Unknown fragment: ThereIsNoSuchFragment");
    // A failed link keeps its list: the same error again.
    errors.FromChar("");
    EXPECT_EQ(Manager().LinkFragments(&Device(), &out, &inputs, &errors, 0), 1);
    EXPECT_STREQ(errors.ToChar(), "Unknown fragment: ThereIsNoSuchFragment");
    // Flushing drops both the pending names and the link state, so the next link reports an empty
    // list and not the unknown name.
    Manager().FlushFragments();
    EXPECT_FALSE(Manager().InLinkFragments());
    EXPECT_EQ(Manager().LinkFragments(&Device(), &out, &inputs, &errors, 0), 1);
    EXPECT_STREQ(errors.ToChar(), "No fragments added");
}

TEST_F(ShaderProgramsTest, DeviceSetupShutsProgramsDown) {
    cKJAutoRefCount<cIShaderProgram> vertex;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexText, Length(kVertexText), vertex.AsPPTypeParam(),
                                           nullptr, 0),
              0);
    cKJAutoRefCount<cIShaderProgram> pixel;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kPixelARB, Length(kPixelARB), pixel.AsPPTypeParam(), nullptr, 0),
              0);
    // Setting up the device shuts its programs down while the holders still own them. The objects
    // stay valid to call, but they are uninitialised and no longer counted, so code that keeps a
    // program across a setup must check IsInitialized before drawing.
    Device().SetupState();
    EXPECT_FALSE(vertex->IsInitialized());
    EXPECT_FALSE(pixel->IsInitialized());
    EXPECT_EQ(Manager().NumVertexPrograms(), 0u);
    EXPECT_EQ(Manager().NumPixelPrograms(), 0u);
    // With the tokens gone only the object's own size remains for a vertex program, while a pixel
    // program reports 0.
    EXPECT_EQ(vertex->SystemMemorySizeEstimate(), sizeof(cVertexShaderDX));
    EXPECT_EQ(pixel->SystemMemorySizeEstimate(), 0u);
    // The information record keeps its values.
    EXPECT_EQ(UnpackProgramInfo(pixel->Info()).kind, 1u);
}

// A vs_1_1 program and an ARB fragment program draw a quad in the fragment program's colour.
TEST_F(ShaderProgramsTest, ProgramsDrawTheirReference) {
    cKJAutoRefCount<cIShaderProgram> vertex;
    cKJString errors;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kVertexText, Length(kVertexText), vertex.AsPPTypeParam(),
                                           &errors, 0),
              0)
        << errors.ToChar();
    cKJAutoRefCount<cIShaderProgram> pixel;
    ASSERT_EQ(Manager().AssembleFromSource(&Device(), kPixelARB, Length(kPixelARB), pixel.AsPPTypeParam(), &errors, 0),
              0)
        << errors.ToChar();
    // Drawing goes straight to the Direct3D device, so the test sets each state it depends on
    // itself.
    IDirect3DDevice9* d3d = Device().Real();
    // The offsets must match the Vertex structure below: three floats fill bytes 0 to 11, so the
    // colour starts at 12 and a vertex takes 16 bytes.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(d3d->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    struct Vertex {
        float x, y, z;
        uint32_t color;
    };
    // The strip covers the whole of clip space. Its colours are white, so a white result would
    // mean that the pixel program was not used.
    const Vertex quad[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF},
                            {1, -1, 0.5f, 0xFFFFFFFF}};
    // Cleared to opaque black, so that pixels the quad failed to cover differ from the expected
    // colour.
    ASSERT_EQ(d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(d3d->BeginScene(), D3D_OK);
    // Without culling, the winding of the strip cannot hide the quad.
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetVertexDeclaration(declaration);
    ASSERT_EQ(d3d->SetVertexShader(static_cast<cVertexShaderDX*>(static_cast<cIVertexShaderDX*>(vertex.operator->()))
                                       ->Direct3DVertexShader()),
              D3D_OK);
    ASSERT_EQ(d3d->SetPixelShader(static_cast<cPixelShaderDX*>(static_cast<cIPixelShaderDX*>(pixel.operator->()))
                                      ->Direct3DPixelShader()),
              D3D_OK);
    ASSERT_EQ(d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(d3d->EndScene(), D3D_OK);
    // The programs are unbound so that the device does not keep them as its current state once the
    // test is over.
    d3d->SetVertexShader(nullptr);
    d3d->SetPixelShader(nullptr);
    declaration->Release();
    const vx::testing::TestImage image = Device().ReadBack();
    ASSERT_GT(image.width, 0);
    for (auto [x, y] : {std::pair{4, 4}, std::pair{32, 32}, std::pair{60, 60}}) {
        const uint8_t* pixelBytes = image.At(x, y);
        // Red 0.25 and blue 0.75 in whichever order the read-back gives them.
        const int red = pixelBytes[0] < pixelBytes[2] ? pixelBytes[0] : pixelBytes[2];
        const int blue = pixelBytes[0] < pixelBytes[2] ? pixelBytes[2] : pixelBytes[0];
        // The constants scale to 0.25 * 255 = 63.75, 0.5 * 255 = 127.5 and 0.75 * 255 = 191.25, so
        // 64, 128 and 191 are expected, with 2 either way for rounding.
        EXPECT_NEAR(red, 64, 2) << x << "," << y;
        EXPECT_NEAR(pixelBytes[1], 128, 2) << x << "," << y;
        EXPECT_NEAR(blue, 191, 2) << x << "," << y;
    }
}

} // namespace

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "d3demu/tests/D3DXShaderTestSupport.h"
#include "shell/KRNFirstRun.h"
#include "shell/KRNStringFile.h"

namespace {

using namespace nVXGraphic4;
using namespace d3dxshadertest;

std::vector<DWORD> TokensOf(const Bytes& bytes) {
    // The division drops up to three trailing bytes that do not fill a token.
    std::vector<DWORD> tokens(bytes.size() / 4);
    std::memcpy(tokens.data(), bytes.data(), tokens.size() * 4);
    return tokens;
}

TEST(ShaderProgramInputs, SortedByNameWithShapesAndSamplers) {
    // After the name come the register set, first register and register count. The inner braces
    // hold class, type, rows, columns, array elements and structure members. Color thus sits in
    // set 2 at register 4 and is a vector of four floats.
    const Bytes table = ConstantTable(
        {
            Entry{"World", 2, 0, 4, 0, {3, 3, 4, 4, 1, 0}, {}, -1},   // column-major float4x4
            Entry{"Color", 2, 4, 1, 0, {1, 3, 1, 4, 1, 0}, {}, -1},   // float4
            Entry{"Base", 3, 2, 1, 0, {4, 12, 1, 1, 1, 0}, {}, -1},   // 2D sampler at stage 2
            Entry{"RowMajor", 2, 5, 4, 0, {2, 3, 4, 4, 1, 0}, {}, -1}, // skipped
            Entry{"Texture", 3, 0, 1, 0, {4, 7, 1, 1, 1, 0}, {}, -1},  // an object, not a sampler
            Entry{"flag", 0, 1, 1, 0, {0, 1, 1, 1, 1, 0}, {}, -1},     // bool scalar
            Entry{"Light", 2, 9, 2, 0, {5, 0, 1, 1, 3, 2}, {}, -1},     // structure
        },
        0xFFFE0101, "test");
    // The inputs object reads the constant table from within the program tokens, so a program
    // without instructions is enough here.
    const std::vector<DWORD> tokens = TokensOf(Precompiled(0xFFFE0101, table, {}));
    cKJAutoRefCount<cShaderProgramInputsDX> inputs = new cShaderProgramInputsDX(tokens.data());
    ASSERT_EQ(inputs->NumConstantsInputs(), 4u);
    // Upper case before lower case: the comparison is byte-wise.
    const char* names[] = {"Color", "Light", "World", "flag"};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(inputs->ConstantsInput(i).name, names[i]);
    }
    const cConstantsInput color = inputs->ConstantsInput("Color");
    // Shape is a numbering of its own: 0 for a scalar, 1 for a vector, 2 for a matrix and 3 for a
    // structure. It differs from the class in the table, where World has 3 and becomes shape 2.
    EXPECT_EQ(color.shape, 1u);
    EXPECT_EQ(color.vectorSize, 4u);
    EXPECT_EQ(color.registerSet, 2u);
    EXPECT_EQ(color.firstRegister, 4u);
    EXPECT_EQ(color.parameterType, 3u);
    const cConstantsInput world = inputs->ConstantsInput("World");
    EXPECT_EQ(world.shape, 2u);
    EXPECT_EQ(world.matrixRows, 4u);
    EXPECT_EQ(world.matrixColumns, 4u);
    EXPECT_EQ(world.registerCount, 4u);
    EXPECT_EQ(world.vectorSize, 0u);
    EXPECT_EQ(inputs->ConstantsInput("flag").shape, 0u);
    EXPECT_EQ(inputs->ConstantsInput("flag").registerSet, 0u);
    EXPECT_EQ(inputs->ConstantsInput("Light").shape, 3u);
    EXPECT_EQ(inputs->ConstantsInput("Light").structureMembers, 2u);
    EXPECT_EQ(inputs->ConstantsInput("Light").arrayElements, 3u);

    // Names are case-sensitive. A miss returns an empty record and not an error, so callers must
    // test the name for null; a skipped entry and an index out of range look the same.
    const cConstantsInput missing = inputs->ConstantsInput("color");
    EXPECT_EQ(missing.name, nullptr);
    EXPECT_EQ(missing.registerCount, 0u);
    EXPECT_EQ(inputs->ConstantsInput("RowMajor").name, nullptr);
    EXPECT_EQ(inputs->ConstantsInput(99u).name, nullptr);

    ASSERT_EQ(inputs->NumSamplerInputs(), 1u);
    const cSamplerInput base = inputs->SamplerInput("Base");
    EXPECT_STREQ(base.name, "Base");
    EXPECT_EQ(base.stageCount, 1u);
    ASSERT_NE(base.stages, nullptr);
    // The stage is the first register of the table entry. A missing sampler has null stages, so
    // the list may be read only after a successful look-up.
    EXPECT_EQ(base.stages[0], 2u);
    EXPECT_EQ(inputs->SamplerInput("Texture").name, nullptr);
    EXPECT_EQ(inputs->SamplerInput("Texture").stages, nullptr);
    EXPECT_EQ(inputs->SamplerInput(5u).stages, nullptr);

    void* out = nullptr;
    EXPECT_TRUE(inputs->QueryInterface(0x2C38F4B6, &out));
    // The query took a reference of its own, which is given back here; the holder keeps the object
    // alive.
    static_cast<cIVXUnknown*>(out)->Release();
}

// Fragments gathered from "gatherfragments.bin" in a temporary resources folder.
class ShaderFragmentsTest : public vx::testing::ArraysDeviceTest {
protected:
    void SetUp() override {
        ArraysDeviceTest::SetUp();
        // The process identifier keeps test runs that overlap from sharing a folder.
        mRoot = std::filesystem::temp_directory_path() / ("arrays-fragments-" + std::to_string(getpid()));
        std::filesystem::create_directories(mRoot);
        mPrevious = KRN::ResourcesFolder();
        KRN::SetResourcesFolder(mRoot.string());
        std::vector<FragmentSpec> fragments(2);
        fragments[0].name = "Position";
        fragments[0].code = {0x00000001, 0xC00F0000, 0x90E40000};  // mov oPos, v0
        fragments[1].name = "Colour";
        fragments[1].code = {0x00000001, 0xD00F0000, 0x90E40001};  // mov oD0, v1
        const Bytes bytes = Collection(fragments);
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement, before a test reads it.
        std::ofstream(mRoot / "gatherfragments.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        // The manager outlives the test, so the gathered fragments are dropped here. The previous
        // resources folder is set again before this one is deleted, so the setting does not point
        // to a missing folder.
        Manager().FlushFragments();
        KRN::SetResourcesFolder(mPrevious);
        std::filesystem::remove_all(mRoot);
        ArraysDeviceTest::TearDown();
    }

    std::filesystem::path mRoot;
    std::string mPrevious;
};

TEST_F(ShaderFragmentsTest, LinkedTwiceIsOneProgramAndFlushKeepsItShared) {
    cKJString errors;
    ASSERT_EQ(Manager().AddFragments("", 0, &errors, 0), 0) << errors.ToChar();
    // A link runs as begin, add the names in order, then link. Success ends the link state, so the
    // whole sequence is repeated for each program.
    Manager().BeginLinkFragments();
    Manager().AddFragmentForLink("Position");
    Manager().AddFragmentForLink("Colour");
    cKJAutoRefCount<cIShaderProgram> linked;
    cKJAutoRefCount<cIShaderProgramInputs> inputs;
    ASSERT_EQ(Manager().LinkFragments(&Device(), linked.AsPPTypeParam(), inputs.AsPPTypeParam(), &errors, 0), 0)
        << errors.ToChar();
    ASSERT_NE(linked.operator->(), nullptr);
    EXPECT_NE(inputs.operator->(), nullptr);
    EXPECT_FALSE(Manager().InLinkFragments());
    const tShaderProgramInfoFields info = UnpackProgramInfo(linked->Info());
    EXPECT_EQ(info.kind, 0u);
    EXPECT_EQ(info.major, 1);

    Manager().BeginLinkFragments();
    Manager().AddFragmentForLink("Position");
    Manager().AddFragmentForLink("Colour");
    cKJAutoRefCount<cIShaderProgram> again;
    cIShaderProgramInputs* none = reinterpret_cast<cIShaderProgramInputs*>(0x1);
    ASSERT_EQ(Manager().LinkFragments(&Device(), again.AsPPTypeParam(), &none, &errors, 0), 0);
    EXPECT_EQ(again.operator->(), linked.operator->());
    // When a link finds an existing program, no inputs object comes with it and the output is set
    // to null. The caller has to keep the inputs from the first link.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Manager().NumVertexPrograms(), 1u);

    // The other order is another program.
    Manager().BeginLinkFragments();
    Manager().AddFragmentForLink("Colour");
    Manager().AddFragmentForLink("Position");
    cKJAutoRefCount<cIShaderProgram> swapped;
    // A null pointer for the inputs is accepted when the caller does not want them.
    ASSERT_EQ(Manager().LinkFragments(&Device(), swapped.AsPPTypeParam(), nullptr, &errors, 0), 0) << errors.ToChar();
    EXPECT_NE(swapped.operator->(), linked.operator->());
    EXPECT_EQ(Manager().NumVertexPrograms(), 2u);

    // After the flush linked programs compare by their tokens: the same tokens give the same program.
    auto* dx = static_cast<cVertexShaderDX*>(static_cast<cIVertexShaderDX*>(linked.operator->()));
    // The tokens are copied so that a separate buffer can be built from them; a match must then
    // come from equal content and not from the same buffer.
    std::vector<uint32_t> words(dx->ShaderProgramByteLength() / 4);
    std::memcpy(words.data(), dx->ShaderProgram(), words.size() * 4);
    Manager().FlushFragments();
    cKJAutoRefCount<ID3DXBuffer> buffer = [&] {
        auto* made = new ID3DXBuffer_Mac(static_cast<DWORD>(words.size() * 4));
        std::memcpy(made->GetBufferPointer(), words.data(), words.size() * 4);
        return made;
    }();
    cIShaderProgram* same = nullptr;
    ASSERT_TRUE(Manager().ObtainShaderInstance(&Device(), buffer, false, &errors, &same));
    EXPECT_EQ(same, linked.operator->());
    // A found program is returned with a reference for the caller, given back here because the
    // holder has its own.
    same->Release();

    cKJAutoRefCount<CaptureStream> stream = new CaptureStream();
    Manager().PrintInfo(stream);
    // The flush removed the fragment buffers but left the programs. The two counted below are the
    // two link orders, since the look-up by tokens added none.
    EXPECT_NE(stream->text_.find("Fragment buffers count: 0\n"), std::string::npos) << stream->text_;
    EXPECT_NE(stream->text_.find("Vertex program count: 2, HW processing: 2\n"), std::string::npos) << stream->text_;
}

TEST_F(ShaderFragmentsTest, CompiledProgramsComeWithTheirInputs) {
    // Tint is a constant at register 3 and Base a sampler at stage 1, the values checked after
    // compiling.
    const Bytes table = ConstantTable({Entry{"Tint", 2, 3, 1, 0, {1, 3, 1, 4, 1, 0}, {}, -1},
                                       Entry{"Base", 3, 1, 1, 0, {4, 12, 1, 1, 1, 0}, {}, -1}},
                                      0xFFFE0101, "test");
    const Bytes program = Precompiled(0xFFFE0101, table, {0x00000001, 0xC00F0000, 0x90E40000});
    std::ofstream(mRoot / "tinted.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
    // The hint selects the precompiled file by name, so "tinted" leads to tinted.bin in the
    // resources folder. It must be set before the compile call.
    Kivos2::MacSetMaterialNameHint("tinted");
    cKJString errors;
    cKJAutoRefCount<cIShaderProgram> first;
    cKJAutoRefCount<cIShaderProgramInputs> inputs;
    ASSERT_EQ(Manager().CompileFromSource(&Device(), "main", "vs_1_1", "", 0, first.AsPPTypeParam(),
                                          inputs.AsPPTypeParam(), &errors, 0),
              0)
        << errors.ToChar();
    ASSERT_NE(inputs.operator->(), nullptr);
    EXPECT_EQ(inputs->NumConstantsInputs(), 1u);
    EXPECT_EQ(inputs->ConstantsInput("Tint").firstRegister, 3u);
    EXPECT_EQ(inputs->SamplerInput("Base").stages[0], 1u);
    // The same program again is shared, and still comes with an inputs object.
    cKJAutoRefCount<cIShaderProgram> second;
    cKJAutoRefCount<cIShaderProgramInputs> again;
    ASSERT_EQ(Manager().CompileFromSource(&Device(), "main", "vs_1_1", "", 0, second.AsPPTypeParam(),
                                          again.AsPPTypeParam(), &errors, 0),
              0);
    EXPECT_EQ(second.operator->(), first.operator->());
    // This differs from linking fragments, where a shared program comes without inputs.
    EXPECT_NE(again.operator->(), nullptr);
    // No precompiled file: the source is rejected.
    Kivos2::MacSetMaterialNameHint("missing");
    cIShaderProgram* none = reinterpret_cast<cIShaderProgram*>(0x1);
    cIShaderProgramInputs* noInputs = reinterpret_cast<cIShaderProgramInputs*>(0x1);
    // Both outputs start as non-null markers, so the checks below prove that a rejected compile
    // sets them to null.
    EXPECT_EQ(Manager().CompileFromSource(&Device(), "main", "vs_1_1", "", 0, &none, &noInputs, &errors, 0), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(noInputs, nullptr);
    // The hint is not tied to the fixture and would carry over, so the test does not leave its own
    // name in place.
    Kivos2::MacSetMaterialNameHint("");
}

TEST_F(ShaderFragmentsTest, GatherFailureKeepsTheErrorText) {
    cKJString errors("kept");
    std::filesystem::remove(mRoot / "gatherfragments.bin");
    // A failed gather returns 1 without writing a message, unlike a failed link. The caller must
    // go by the result, since the string may still hold older text.
    EXPECT_EQ(Manager().AddFragments("", 0, &errors, 0), 1);
    EXPECT_STREQ(errors.ToChar(), "kept");
}

} // namespace
