// Shaders through the emulation against the same work done directly on the same context: 10,000
// draws with a translated vertex program, a fragment program and constants that change every
// draw, against their GL calls made directly; 1,000 vertex shaders created from tokens against
// glProgramStringARB of the texts they translate to, and creation from a text already loaded;
// four-bone skinning of 100,000 vertices by the software fast path against Mesa running the
// skinned built-in program on them. Runs on SDL's offscreen driver (Mesa llvmpipe) unless
// SDL_VIDEODRIVER names another.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "d3demu/D3DBuffers.h"
#include "bench/VXBenchD3DHost.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "d3demu/D3DShader.h"
#include "d3demu/D3DShaderText.h"
#include "host/VXHostGL.h"

namespace {

using d3demu::gGL;
using Tokens = std::vector<DWORD>;

// One frame of either draw benchmark makes this many draws, and the same number scales items
// processed, so the reported rate is draws per second and not frames.
constexpr int kDraws = 10000;
constexpr int kShaders = 1000;
constexpr UINT kSkinnedVertices = 100000;

// Bit 31 marks a parameter token, and the register type goes in bits 28 to 30. Only three type
// bits are kept, enough for the types 0 to 6 used here. Register(2, 95), constant c95, gives
// 0xA000005F.
DWORD Register(uint32_t type, uint32_t number) { return 0x80000000u | ((type & 7) << 28) | number; }
// The 0xF sets all four write mask bits, so the whole register is written.
DWORD Dst(uint32_t type, uint32_t number) { return Register(type, number) | (0xFu << 16); }
// 0xE4 is the unchanged swizzle: read two bits at a time from the low end it is 0, 1, 2, 3,
// meaning x, y, z, w.
DWORD Src(uint32_t type, uint32_t number) { return Register(type, number) | (0xE4u << 16); }
// The second token of a dcl instruction, with the usage in the low bits and its index from bit 16:
// Usage(5, 2), the third texture coordinate, is 0x80020005.
DWORD Usage(uint32_t usage, uint32_t index = 0) { return 0x80000000u | usage | (index << 16); }
// Copies the bit pattern and does not convert the number, since def takes raw floats: 1.0f becomes
// 0x3F800000.
DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// vs_1_1: position by c0 to c3, colour plus c4; with `salt`, a definition that makes the text unique.
Tokens DrawShader(int salt = -1) {
    // def c95 with the salt as its x component. The body does not read c95, so the salt changes
    // the text and not the result. Floats hold whole numbers exactly up to 16,777,216, so the
    // salts used here stay distinct.
    const Tokens definition = {0x00000051, Dst(2, 95), Bits(static_cast<float>(salt)), 0, 0, 0};
    // In order: dcl_position v0, dcl_color v1, m4x4 oPos from v0 and c0 to c3, mul r0 = v1 * c5,
    // add oD0 = r0 + c4, dp3 r1 = v0 . c6, mad oT0 = v0 * c7 + r1, end. Instruction tokens of
    // version 1.1 carry no length.
    const Tokens body = {0x0000001F, Usage(0),  Dst(1, 0),  0x0000001F, Usage(10), Dst(1, 1),  0x00000014,
                         Dst(4, 0),  Src(1, 0), Src(2, 0),  0x00000005, Dst(0, 0), Src(1, 1), Src(2, 5),
                         0x00000002, Dst(5, 0), Src(0, 0),  Src(2, 4),  0x00000008, Dst(0, 1), Src(1, 0),
                         Src(2, 6),  0x00000004, Dst(6, 0), Src(1, 0),  Src(2, 7),  Src(0, 1), 0x0000FFFF};
    Tokens tokens = {0xFFFE0101};
    // The definition has to stand between the version token and the instructions. The default salt
    // of -1 leaves it out, which gives the one text that the rig and the cache hit benchmark
    // share.
    if (salt >= 0) {
        for (DWORD token : definition)
            tokens.push_back(token);
    }
    for (DWORD token : body)
        tokens.push_back(token);
    return tokens;
}

// Each step mixes one token into the running value. HashedShader relies on exactly this formula to
// work backwards to a wanted result, so the two have to change together.
uint32_t Hash(const Tokens& tokens) {
    uint32_t h = 1315423911u;
    for (DWORD t : tokens)
        h ^= (h << 5) + t + (h >> 2);
    return h;
}

// Declarations (v0 to v4 as normal, position, indices, weights, texture) and outputs, with a
// comment word that gives the stream `target` as hash.
Tokens HashedShader(uint32_t version, uint32_t target, bool declarations) {
    Tokens tokens = {version};
    if (declarations) {
        // The order matches kSkinElements, so v0 to v4 line up with the fields of SkinVertex. The
        // 2 in the top byte of 0x0200001F is the instruction length, which shader versions from
        // 2.0 on carry.
        const uint32_t usages[5] = {3, 0, 2, 1, 5};
        for (uint32_t k = 0; k < 5; ++k)
            tokens.insert(tokens.end(), {0x0200001F, Usage(usages[k]), Dst(1, k)});
        // Outputs o0 to o2 are declared as texture coordinates 0 to 2, the same usages that
        // kSkinnedOutput lists for the destination buffer.
        for (uint32_t k = 0; k < 3; ++k)
            tokens.insert(tokens.end(), {0x0200001F, Usage(5, k), Dst(6, k)});
    }
    // A comment token announcing one data word, so the arbitrary value pushed next is skipped as a
    // comment and not read as an instruction.
    tokens.push_back(0x0001FFFE);
    const uint32_t h = Hash(tokens);
    // Solves the last hash step for its token: target = h ^ ((h << 5) + t + (h >> 2)) gives t =
    // (target ^ h) - (h << 5) - (h >> 2), modulo 2^32. The hash has to be taken after the comment
    // token is in place. The end token that follows is not part of the hashed stream.
    tokens.push_back((target ^ h) - (h << 5) - (h >> 2));
    tokens.push_back(0x0000FFFF);
    return tokens;
}

// The colour is scaled by environment parameter 0, which DirectFrame writes itself and Frame sets
// as pixel constant 0. The text is handed to CreatePixelShader in place of tokens.
const char kFragmentProgram[] = "!!ARBfp1.0\nPARAM c0 = program.env[0];\nMUL result.color, fragment.color, c0;\nEND\n";

// The layout is fixed by kColorElements and by the byte offset 12 in DirectFrame: three floats,
// then four colour bytes, 16 bytes in all.
struct ColorVertex {
    float x, y, z;
    uint8_t rgba[4];
};
// With the identity matrix the quad is 0.2 wide in a clip range of 2, a tenth of the viewport each
// way, so pixel work stays small next to the cost of issuing the draw.
const ColorVertex kQuad[4] = {{-0.1f, -0.1f, 0.5f, {255, 0, 0, 255}},
                              {0.1f, -0.1f, 0.5f, {0, 255, 0, 255}},
                              {0.1f, 0.1f, 0.5f, {0, 0, 255, 255}},
                              {-0.1f, 0.1f, 0.5f, {255, 255, 0, 255}}};
// Two triangles sharing the edge from corner 0 to corner 2. Frame draws from a copy in an index
// buffer, DirectFrame passes this array itself.
const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
const D3DVERTEXELEMENT9 kColorElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// The skinned vertex: normal, position, four bone numbers, three weights, texture coordinates.
struct SkinVertex {
    // The fields add up to 12 + 12 + 4 + 12 + 8 = 48 bytes without padding, and their offsets 0,
    // 12, 24, 28 and 40 are repeated in kSkinElements. Changing a field means changing that table
    // too.
    float normal[3];
    float position[3];
    uint8_t indices[4];
    float weights[3];
    float tex[2];
};
const D3DVERTEXELEMENT9 kSkinElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 24, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 28, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 40, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};
// Two float3 and one float2 make 32 bytes per vertex, the size that Skin uses for its destination
// buffer.
const D3DVERTEXELEMENT9 kSkinnedOutput[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 2},
    {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0}};

// The pointers stay null when there is no device or a creation fails, which is what VX_NEED_DEVICE
// tests before a benchmark touches them.
struct Rig : vxbench::BenchD3DHost {
    IDirect3DVertexBuffer9* quad = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DVertexDeclaration9* colorLayout = nullptr;
    IDirect3DVertexShader9* vertexShader = nullptr;
    IDirect3DPixelShader9* pixelShader = nullptr;

    Rig() : BenchD3DHost("D3DShaderBench", 256, 256, true) {
        if (!device)
            return;
        // Set before the buffers are created, because DirectFrame needs the quad to have a GL
        // buffer object to bind.
        SetVBOEnabled(true);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        // The quad's triangles wind counter-clockwise, the side that D3D9 culls by default.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // All draws of a frame lie at the same depth, so a depth test could reject the later ones
        // and make them cheaper than the first.
        device->SetRenderState(D3DRS_ZENABLE, 0);
        device->CreateVertexBuffer(sizeof kQuad, 0, 0, D3DPOOL_MANAGED, &quad, nullptr);
        void* data = nullptr;
        quad->Lock(0, 0, &data, 0);
        std::memcpy(data, kQuad, sizeof kQuad);
        quad->Unlock();
        device->CreateIndexBuffer(sizeof kIndices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr);
        indices->Lock(0, 0, &data, 0);
        std::memcpy(data, kIndices, sizeof kIndices);
        indices->Unlock();
        device->CreateVertexDeclaration(kColorElements, &colorLayout);
        const Tokens tokens = DrawShader();
        device->CreateVertexShader(tokens.data(), &vertexShader);
        device->CreatePixelShader(reinterpret_cast<const DWORD*>(kFragmentProgram), &pixelShader);
    }

    // Releases a device of MakeDevice and makes the rig's context current again.
    void DropDevice(IDirect3DDevice_Mac* other) const {
        other->Release();
        // GL calls go to whichever context is current, so without this step the rig's next calls
        // would not reach its own context.
        device->MacContext()->MakeCurrent();
    }

    // Shared by both frames so that they send the same values. Neighbouring draws always differ,
    // even where the cycle of 256 wraps from 1 back to 0. For i = 51, f is 0.2, the vertex
    // constant {0.2, 0.5, 0.8, 0} and the pixel constant {1, 0.2, 0.5, 1}.
    static void Constant(int i, float* vertex, float* pixel) {
        const float f = static_cast<float>(i % 256) / 255.0f;
        vertex[0] = f, vertex[1] = 0.5f, vertex[2] = 1 - f, vertex[3] = 0;
        pixel[0] = 1, pixel[1] = f, pixel[2] = 0.5f, pixel[3] = 1;
    }

    void Frame() {
        // All bindings are set again in each frame, since Reset clears most of them between
        // benchmarks.
        device->SetVertexDeclaration(colorLayout);
        device->SetStreamSource(0, quad, 0, sizeof(ColorVertex));
        device->SetIndices(indices);
        device->SetVertexShader(vertexShader);
        device->SetPixelShader(pixelShader);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        device->SetVertexShaderConstantF(0, identity, 4);
        for (int i = 0; i < kDraws; ++i) {
            float vertex[4];
            float pixel[4];
            Constant(i, vertex, pixel);
            device->SetVertexShaderConstantF(4, vertex, 1);
            device->SetPixelShaderConstantF(0, pixel, 1);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        // Waits until GL has finished, so the measured time covers the rendering and not just the
        // queueing of commands.
        gGL.Finish();
    }

    // What the frame asks of GL, called directly: programs and arrays once, then per draw the two
    // constants and the draw.
    void DirectFrame() {
        // The casts reach the emulation's own classes, which give out the GL names of the program
        // and the buffer. Both frames thus run the same GL objects.
        auto* shader = dynamic_cast<IDirect3DVertexShader_Mac*>(vertexShader);
        auto* buffer = dynamic_cast<IDirect3DVertexBuffer_Mac*>(quad);
        gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, shader->MacProgram());
        gGL.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, dynamic_cast<IDirect3DPixelShader_Mac*>(pixelShader)->MacProgram());
        // An attribute pointer takes the buffer bound at the time of the call, so the bind comes
        // first. The pointers below are then byte offsets into it: 0 for the position, 12 for the
        // colour.
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer->MacBufferObject());
        gGL.VertexAttribPointerARB(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex), nullptr);
        // GL_TRUE scales the bytes to 0 to 1, so 255 arrives in the program as 1.0.
        gGL.VertexAttribPointerARB(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ColorVertex),
                                   reinterpret_cast<const void*>(12));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (GLuint i = 0; i < 4; ++i)
            gGL.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, i, identity + 4 * i);
        for (int i = 0; i < kDraws; ++i) {
            float vertex[4];
            float pixel[4];
            Constant(i, vertex, pixel);
            gGL.ProgramEnvParameter4fvARB(GL_VERTEX_PROGRAM_ARB, 4, vertex);
            gGL.ProgramEnvParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, 0, pixel);
            // Six indices are the two triangles that Frame asks for as two primitives.
            gGL.DrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
        }
        gGL.Finish();
    }

    // The benchmarks share one device, so each that binds shaders or streams ends with this,
    // leaving none of them bound for the next one.
    void Reset() {
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetVertexDeclaration(nullptr);
    }
};

Rig& TheRig() {
    // Built on first use, inside the first benchmark that runs, and never deleted, so no GL
    // teardown happens during static destruction at exit.
    static Rig* rig = new Rig();
    return *rig;
}

// A macro because it has to return from the calling benchmark. It expects a variable named state
// there and brings its own braces, so no semicolon follows it.
#define VX_NEED_DEVICE(rig)                                                                                   \
    if (!(rig).device || !(rig).vertexShader || !(rig).pixelShader) {                                         \
        state.SkipWithError("no GL device with ARB programs (SDL video or GL missing)");                      \
        return;                                                                                               \
    }

void BM_ShaderDrawFrame(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    for (auto _ : state)
        rig.Frame();
    state.SetItemsProcessed(state.iterations() * kDraws);
    rig.Reset();
}

void BM_ShaderDrawFrameDirectGL(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    rig.Frame(); // leaves the programs enabled and the attribute arrays on
    for (auto _ : state)
        rig.DirectFrame();
    state.SetItemsProcessed(state.iterations() * kDraws);
    rig.Reset();
}

// A thousand shader token streams whose texts all differ.
std::vector<Tokens> UniqueShaders(int round) {
    std::vector<Tokens> shaders;
    // Round 1 gives salts 1000 to 1999, round 2 gives 2000 to 2999, so no text comes back in a
    // later round of the same benchmark.
    for (int i = 0; i < kShaders; ++i)
        shaders.push_back(DrawShader(round * kShaders + i));
    return shaders;
}

// One round of each: a new device (whose program cache starts empty, and a context like the
// other's), 1,000 creations or loads timed, the device dropped. A first round runs untimed, so that
// neither side meets the heap and the driver cold.
void CreateRound(Rig& rig, benchmark::State* state, int round) {
    // The tokens and the device are prepared before the timer starts. With a state, the caller
    // must have paused the timer already; it is paused again on return. A null state means an
    // untimed round.
    const std::vector<Tokens> shaders = UniqueShaders(round);
    std::vector<IDirect3DVertexShader9*> made(kShaders, nullptr);
    IDirect3DDevice_Mac* device = rig.MakeDevice();
    if (state)
        state->ResumeTiming();
    for (int i = 0; i < kShaders; ++i)
        device->CreateVertexShader(shaders[static_cast<size_t>(i)].data(), &made[static_cast<size_t>(i)]);
    if (state)
        state->PauseTiming();
    // The shaders are released while their device still exists, and outside the timed part.
    // Entries stay null where a creation failed.
    for (IDirect3DVertexShader9* shader : made) {
        if (shader)
            shader->Release();
    }
    rig.DropDevice(device);
}

void LoadRound(Rig& rig, benchmark::State* state, int round) {
    std::vector<std::string> texts;
    for (const Tokens& tokens : UniqueShaders(round)) {
        // Translation happens before the timer runs, so this side measures only the loading of
        // texts. The returned text is copied into the string and then freed with std::free.
        char* text = D3DShader_CompileToARB(tokens.data(), tokens.size());
        texts.emplace_back(text);
        std::free(text);
    }
    std::vector<GLuint> programs(kShaders, 0);
    IDirect3DDevice_Mac* device = rig.MakeDevice();
    if (state)
        state->ResumeTiming();
    for (int i = 0; i < kShaders; ++i) {
        const std::string& text = texts[static_cast<size_t>(i)];
        gGL.GenProgramsARB(1, &programs[static_cast<size_t>(i)]);
        gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, programs[static_cast<size_t>(i)]);
        gGL.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                             text.data());
        GLint position = 0;
        // The load is followed by a query whose answer has to come back from the driver: -1 when
        // the program was accepted, otherwise the position of the error.
        gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        benchmark::DoNotOptimize(position);
    }
    if (state)
        state->PauseTiming();
    rig.DropDevice(device);
}

void BM_CreateVertexShadersFromTokens(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    static int round = 1;
    CreateRound(rig, nullptr, round++);
    for (auto _ : state) {
        // The timer is paused for the whole loop body except for the stretch that CreateRound
        // opens. It must be running again at the end of the body, as the library expects.
        state.PauseTiming();
        CreateRound(rig, &state, round++);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShaders);
}

void BM_ProgramStringOfTheSameTexts(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    static int round = 50;
    LoadRound(rig, nullptr, round++);
    for (auto _ : state) {
        state.PauseTiming();
        LoadRound(rig, &state, round++);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kShaders);
}

void BM_CreateVertexShaderCacheHit(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    const Tokens tokens = DrawShader();
    for (auto _ : state) {
        IDirect3DVertexShader9* shader = nullptr;
        rig.device->CreateVertexShader(tokens.data(), &shader);
        shader->Release();
    }
}

void BM_CreateVertexShaderLoad(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    static int salt = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        const Tokens tokens = DrawShader(salt++);
        state.ResumeTiming();
        IDirect3DVertexShader9* shader = nullptr;
        rig.device->CreateVertexShader(tokens.data(), &shader);
        shader->Release();
    }
}

// The skinned vertices, their bones (c90 on for the fast path, c56 on for the built-in program)
// and the streams of both.
struct Skin {
    IDirect3DVertexBuffer9* source = nullptr;
    IDirect3DVertexBuffer9* destination = nullptr;
    IDirect3DVertexDeclaration9* layout = nullptr;
    IDirect3DVertexDeclaration9* output = nullptr;
    IDirect3DVertexShader9* fast = nullptr;
    IDirect3DVertexShader9* program = nullptr;

    explicit Skin(IDirect3DDevice_Mac* device) {
        // The fixed seed gives both skinning benchmarks identical vertices and constants, although
        // each builds its own Skin.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        std::uniform_int_distribution<int> bone(0, 11);
        std::vector<SkinVertex> vertices(kSkinnedVertices);
        for (SkinVertex& v : vertices) {
            v = SkinVertex{{value(random), value(random), value(random)},
                           {value(random), value(random), value(random)},
                           {static_cast<uint8_t>(bone(random)), static_cast<uint8_t>(bone(random)),
                            static_cast<uint8_t>(bone(random)), static_cast<uint8_t>(bone(random))},
                           {0.4f, 0.3f, 0.2f},
                           {value(random), value(random)}};
        }
        const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(SkinVertex));
        device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &source, nullptr);
        void* data = nullptr;
        source->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), bytes);
        source->Unlock();
        device->CreateVertexBuffer(kSkinnedVertices * 32, 0, 0, D3DPOOL_SYSTEMMEM, &destination, nullptr);
        device->CreateVertexDeclaration(kSkinElements, &layout);
        device->CreateVertexDeclaration(kSkinnedOutput, &output);
        // The shaders are recognised by their hash: these streams hold no arithmetic instructions,
        // only the comment word that produces the wanted value.
        const Tokens fastTokens = HashedShader(0xFFFE0300, 0x486DC555, true);
        device->CreateVertexShader(fastTokens.data(), &fast);
        const Tokens programTokens = HashedShader(0xFFFE0200, 0x88D497D4, false);
        device->CreateVertexShader(programTokens.data(), &program);
        // Filling all 256 registers gives both shaders bone values wherever their bones start.
        float constants[256 * 4];
        for (float& c : constants)
            c = value(random);
        // The output position lands outside the view, so that Mesa shades and clips but draws nothing.
        const float farAway[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // Replaces c0 to c3. Read as rows, c0 yields x + 10w, so a point at x = 0.5 with w = 1
        // lands at 10.5, well outside -1 to 1. The constants are loaded only here, and Frame
        // writes c0 to c4 too, so a draw benchmark run in between would replace them.
        std::memcpy(constants, farAway, sizeof farAway);
        device->SetVertexShaderConstantF(0, constants, 256);
    }
};

void BM_SkinFastPath(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    static Skin* skin = new Skin(rig.device);
    rig.device->SetVertexDeclaration(skin->layout);
    rig.device->SetStreamSource(0, skin->source, 0, sizeof(SkinVertex));
    rig.device->SetVertexShader(skin->fast);
    for (auto _ : state)
        rig.device->ProcessVertices(0, 0, kSkinnedVertices, skin->destination, skin->output, 0);
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
    rig.Reset();
}

void BM_SkinMesaProgram(benchmark::State& state) {
    Rig& rig = TheRig();
    VX_NEED_DEVICE(rig)
    static Skin* skin = new Skin(rig.device);
    rig.device->SetVertexDeclaration(skin->layout);
    rig.device->SetStreamSource(0, skin->source, 0, sizeof(SkinVertex));
    rig.device->SetVertexShader(skin->program);
    rig.device->DrawPrimitive(D3DPT_POINTLIST, 0, kSkinnedVertices); // sets the arrays and constants
    // Completes the setup draw, so that its work does not run into the first timed iteration.
    gGL.Finish();
    for (auto _ : state) {
        // Repeats the draw with the arrays, program and constants left by the device call, which
        // keeps the emulation's own cost out of the loop.
        gGL.DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(kSkinnedVertices));
        gGL.Finish();
    }
    state.SetItemsProcessed(state.iterations() * kSkinnedVertices);
    rig.Reset();
}

BENCHMARK(BM_ShaderDrawFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShaderDrawFrameDirectGL)->Unit(benchmark::kMillisecond);
// The iteration count is fixed because most of a round is untimed setup; left to itself, the
// library would add rounds until the timed part alone was long enough.
BENCHMARK(BM_CreateVertexShadersFromTokens)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ProgramStringOfTheSameTexts)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_CreateVertexShaderCacheHit)->Unit(benchmark::kMicrosecond);
// Each iteration loads another new program, so the fixed count also bounds how many texts the
// rig's device gets to see.
BENCHMARK(BM_CreateVertexShaderLoad)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_SkinFastPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkinMesaProgram)->Unit(benchmark::kMillisecond);

} // namespace

// Expands to main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
