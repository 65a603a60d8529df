/*
 * Keeps a copy of the Direct3D 9 device state, so that a setter given an unchanged value can
 * usually return without a device call. Most setters compare with mCurrent, store the new value
 * and send it at once. Render targets, viewport, scissor, depth range and shader constants are
 * only stored and marked pending, and CommitState sends them before a draw. For targets, viewport
 * and scissor, mShadow holds what the device last received, while mCurrent holds what is wanted.
 * Failed device calls leave as exceptions through Check, and out-of-range indices are logged and
 * dropped.
 */
#include "graphics/device/VXGraphic4DeviceStateDX.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4StateBlockDX.h"
#include "system/KJStd.h"

// The state model: tables, structures, the immediate setters and the commit of the deferred items.
namespace nVXGraphic4 {

namespace {

// Direct3D takes every render state as a 32-bit integer, so float states travel as their bit
// pattern: 1.0f becomes 0x3F800000, not 1.
constexpr uint32_t FloatBits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Yields null both for a null resource and for one that does not offer the interface, so the
// setters bind null in either case. The cast from void* is unchecked, so T must be the type that
// belongs to iid.
template <class T> T* Direct3DObject(cIVXUnknown* resource, uint32_t iid) {
    void* object = nullptr;
    if (resource != nullptr && resource->QueryInterface(iid, &object)) {
        return static_cast<T*>(object);
    }
    return nullptr;
}

// Logs and returns normally. The caller has to leave the setter itself, and nothing is thrown for
// a bad index.
void Refuse(const char* what, uint32_t index) {
    cKJStd(3, __FILE__, __LINE__).VSprintf("cDeviceStateDX: %s %u is outside the state; ignored\n", what, index);
}

// Copies a structure word by word and says whether any word differed.
template <class T> bool CopyAndCheckForDiff(T& destination, const T& source) {
    // The loop below compares whole 32-bit words, so a size that is not a multiple of four would
    // leave its last bytes uncompared.
    static_assert(sizeof(T) % 4 == 0);
    uint32_t to[sizeof(T) / 4];
    uint32_t from[sizeof(T) / 4];
    // Comparing bits rather than floats means 0.0f and -0.0f count as different, while a NaN with
    // the same bits counts as equal and is not sent again and again. Going through memcpy keeps
    // this within the aliasing rules.
    std::memcpy(to, &destination, sizeof(T));
    std::memcpy(from, &source, sizeof(T));
    bool differed = false;
    for (size_t i = 0; i < sizeof(T) / 4; ++i) {
        differed |= to[i] != from[i];
    }
    if (differed) {
        // Built-in arrays, such as the four floats of a viewport, cannot be assigned, so they are
        // copied element by element.
        if constexpr (std::is_array_v<T>) {
            std::copy(std::begin(source), std::end(source), std::begin(destination));
        } else {
            destination = source;
        }
    }
    return differed;
}

D3DMATRIX Identity() {
    // The empty braces zero all sixteen elements, so only the diagonal has to be written.
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// The numerics library's matrices and Direct3D's both map row vectors (v x M, the translation in row 3),
// so element (r, c) stays element (r, c); only the storage differs, column after column against row after
// row.
D3DMATRIX DirectXLayout(const tMatrix4f& matrix) {
    D3DMATRIX m;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            m.m[row][column] = matrix(row, column);
        }
    }
    return m;
}

} // namespace

// Translates a tRenderState index into the number Direct3D uses: index 0 is sent as 16, index 1 as
// 128. The order of entries must match the tRenderState values, because SetRenderState looks up by
// position alone.
const uint16_t kRenderStateMap[kNumRenderStates] = {
    16,                                          // LASTPIXEL
    128, 129, 130, 131, 132, 133, 134, 135,      // WRAP0-7
    198, 199, 200, 201, 202, 203, 204, 205,      // WRAP8-15
    152,                                         // CLIPPLANEENABLE
    168, 190, 191, 192,                          // COLORWRITEENABLE, 1-3
    194,                                         // SRGBWRITEENABLE
    137, 142, 143, 29, 141,                      // LIGHTING, LOCALVIEWER, NORMALIZENORMALS, SPECULARENABLE, COLORVERTEX
    147, 145, 146, 148,                          // AMBIENT, DIFFUSE, SPECULAR, EMISSIVE MATERIALSOURCE
    161, 162,                                    // MULTISAMPLEANTIALIAS, MULTISAMPLEMASK
    28, 34, 35, 140, 36, 37, 38, 48,             // FOG ENABLE, COLOR, TABLEMODE, VERTEXMODE, START, END, DENSITY, RANGE
    8, 9, 22,                                    // FILLMODE, SHADEMODE, CULLMODE
    7, 14, 23,                                   // ZENABLE, ZWRITEENABLE, ZFUNC
    15, 24, 25,                                  // ALPHATESTENABLE, ALPHAREF, ALPHAFUNC
    27, 206, 193, 171, 209, 19, 207, 20, 208,    // blending
    60,                                          // TEXTUREFACTOR
    52, 185, 59, 57, 58,                         // STENCILENABLE, TWOSIDED, WRITEMASK, REF, MASK
    53, 186, 54, 187, 55, 188, 56, 189,          // stencil operations and functions, front and back
    195, 175,                                    // DEPTHBIAS, SLOPESCALEDEPTHBIAS
    155, 166, 156,                               // POINTSIZE_MIN, POINTSIZE_MAX, POINTSPRITEENABLE
    163, 172, 173, 178, 179, 184,                // patches and tessellation
    180, 181, 182, 183,                          // ADAPTIVETESS_X-W
};

// Runs parallel to kRenderStateMap: entry i is the default of the state at entry i there. Index
// 17, for example, pairs Direct3D state 152 with default 0. An entry inserted or moved in one
// table must be inserted or moved in the other.
const uint32_t kRenderStateDefaults[kNumRenderStates] = {
    1,
    0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0,
    0,
    0xF, 0xF, 0xF, 0xF,
    0,
    1, 1, 0, 0, 1,
    0, 1, 2, 0,
    1, 0xFFFFFFFF,
    0, 0, 0, 0, FloatBits(0.0f), FloatBits(1.0f), FloatBits(1.0f), 0,
    3, 2, 3,
    0, 1, 4,
    0, 0, 8,
    0, 0, 0xFFFFFFFF, 1, 1, 2, 2, 1, 1,
    0xFFFFFFFF,
    0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF,
    1, 1, 1, 1, 1, 1, 8, 8,
    0, 0,
    FloatBits(1.0f), FloatBits(1.0f), 0,
    0, 3, 1, FloatBits(1.0f), FloatBits(1.0f), 0,
    FloatBits(0.0f), FloatBits(0.0f), FloatBits(1.0f), FloatBits(0.0f),
};

// Same scheme for texture stages: index 1 is sent as 26, and its default is the second entry of
// the table below. One row of defaults is given, with no distinction between stages.
const uint8_t kTextureStageStateMap[kNumTextureStageStates] = {1, 26, 2, 3, 4, 27, 5, 6, 28, 32, 11, 24, 7, 8, 9, 10, 22, 23};
const uint32_t kTextureStageStateDefaults[kNumTextureStageStates] = {1, 1, 2, 1, 1, 1, 2, 1, 1, 0xFFFFFFFF,
                                                                     0, 0, 0, 0, 0, 0, 0, 0};
// The index here is one less than the Direct3D number, so index 0 is sent as 1 and index 12 as 13.
const uint8_t kSamplerStateMap[kNumSamplerStates] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
const uint32_t kSamplerStateDefaults[kNumSamplerStates] = {1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 256};

cStateBlockDevStateStruct::cStateBlockDevStateStruct() {
    // Clears the whole object bytewise, which is only valid while the struct has no virtual
    // functions and no members with constructors of their own that must survive.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // An all-zero matrix would collapse every texture coordinate to zero, so the transforms need
    // the identity as their neutral start.
    for (D3DMATRIX& m : textureTransforms) {
        m = Identity();
    }
}

cDefaultDevStateStruct::cDefaultDevStateStruct() {
    std::fill(std::begin(renderTargets), std::end(renderTargets), nullptr);
    depthStencil = nullptr;
    targetWidth = 0;
    targetHeight = 0;
    // Scissor and viewport are fractions of the target, ordered left, top, right, bottom. The
    // values 0, 0, 1, 1 therefore cover the whole target whatever its size.
    scissor[0] = scissor[1] = 0.0f;
    scissor[2] = scissor[3] = 1.0f;
    scissorEnable = 0;
    viewport[0] = viewport[1] = 0.0f;
    viewport[2] = viewport[3] = 1.0f;
    minZ = 0.0f;
    maxZ = 1.0f;
    clipping = 1;
    projection = Identity();
    model = Identity();
    ambient = 0;
    numEnabledLights = 0;
    for (D3DLIGHT9& light : lights) {
        // Zero is not a valid light type in Direct3D, so the type and a non-zero direction are
        // filled in after the clear.
        std::memset(&light, 0, sizeof(light));
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Direction = {0.0f, 0.0f, 1.0f};
    }
}

cDeviceStateDX::cDeviceStateDX(cIDeviceDX* device, cIDeviceEnumDX* deviceEnum) : mOwner(device), mEnum(deviceEnum) {
    // This start value marks an empty range: std::min with any real start replaces it. An end of 0
    // is what says that nothing is pending.
    std::fill(std::begin(mConstantStarts), std::end(mConstantStarts), 0x7FFFFFFFu);
}

cDeviceStateDX::~cDeviceStateDX() {
    Shutdown();
}

// On success the caller receives a reference and must release it. On failure, with a null out or
// an unknown id, *out is left unwritten.
bool cDeviceStateDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIDeviceState*>(this);
    AddRef();
    return true;
}

uint32_t cDeviceStateDX::Release() {
    // A count already at zero also deletes, so an object on which nobody took a reference can
    // still be disposed of with one Release. Testing for zero first also keeps the decrement from
    // wrapping.
    if (mRefCount == 0 || --mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

cIDevice* cDeviceStateDX::AsIDevice() { return mOwner; }
cIDeviceEnum* cDeviceStateDX::AsIDeviceEnum() { return mEnum; }
cIDeviceResourceManager* cDeviceStateDX::AsIDeviceResourceManager() {
    return mOwner != nullptr ? mOwner->AsIDeviceResourceManager() : nullptr;
}
const cIDevice* cDeviceStateDX::AsIDevice() const { return mOwner; }
const cIDeviceEnum* cDeviceStateDX::AsIDeviceEnum() const { return mEnum; }
const cIDeviceResourceManager* cDeviceStateDX::AsIDeviceResourceManager() const {
    // mOwner is a pointer to a non-const device even inside a const method, so the cast is what
    // selects the const overload.
    return mOwner != nullptr ? static_cast<const cIDeviceDX*>(mOwner)->AsIDeviceResourceManager() : nullptr;
}

void cDeviceStateDX::Check(HRESULT result) const {
    // Only negative results are failures. Success codes other than D3D_OK pass without an
    // exception.
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
}

int32_t cDeviceStateDX::RoundHalfDown(float x) {
    const float whole = std::floor(x);
    return static_cast<int32_t>(x - whole > 0.5f ? whole + 1.0f : whole);
}

// Tells whether CommitState has any work in any category. A pending constant range has an end of
// at least 1, so testing the ends against 0 is enough and the starts need no look.
bool cDeviceStateDX::AnyPending() const {
    if (mRenderTargetsPending || mViewportPending || mScissorPending) {
        return true;
    }
    for (uint32_t end : mConstantEnds) {
        if (end != 0) {
            return true;
        }
    }
    return false;
}

// Takes the Direct3D number itself, not a tRenderState, and touches neither mCurrent nor the
// change masks. A caller that wants the stored state to stay true must update it separately.
void cDeviceStateDX::SendRenderState(uint32_t d3dState, uint32_t value) {
    Check(mDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(d3dState), value));
}

// The immediate setters. A failed Direct3D call puts the old value back before the exception leaves, so
// the state still tells what Direct3D holds and the next call with the same value is sent again.

void cDeviceStateDX::SetRenderState(tRenderState state, uint32_t value) {
    if (state >= kNumRenderStates) {
        Refuse("render state", state);
        return;
    }
    // A reference into mCurrent, so the assignments below, including the one that restores the old
    // value, act directly on the stored state.
    uint32_t& stored = mCurrent.renderStates[state];
    if (stored == value) {
        return;
    }
    const uint32_t old = stored;
    stored = value;
    if (HRESULT result = mDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(kRenderStateMap[state]), value);
        result < 0) {
        stored = old;
        Check(result);
    }
    // Reached only after the device accepted the value. The mask has one bit per state, 32 to a
    // word: state 37 sets bit 5 of word 1.
    mNonSBMaterial.renderStates[state / 32] |= 1u << (state % 32);
    CountChange();
}

// Applies the pairs in order. If one throws, the earlier ones stay applied, and a refused state
// does not stop those after it.
void cDeviceStateDX::SetRenderStates(uint32_t count, const tRenderState* states, const uint32_t* values) {
    for (uint32_t i = 0; i < count; ++i) {
        SetRenderState(states[i], values[i]);
    }
}

void cDeviceStateDX::SetTextureStageState(uint32_t stage, tTextureStageState state, uint32_t value) {
    if (stage >= kNumTextureStages) {
        Refuse("texture stage", stage);
        return;
    }
    if (state >= kNumTextureStageStates) {
        Refuse("texture-stage state", state);
        return;
    }
    uint32_t& stored = mCurrent.stageStates[stage][state];
    if (stored == value) {
        return;
    }
    const uint32_t old = stored;
    stored = value;
    if (HRESULT result = mDevice->SetTextureStageState(
            stage, static_cast<D3DTEXTURESTAGESTATETYPE>(kTextureStageStateMap[state]), value);
        result < 0) {
        stored = old;
        Check(result);
    }
    // Two levels of marks: one bit for the stage, then one bit per state within it. A reader can
    // skip untouched stages without looking at perStage.
    mNonSBMaterial.stages |= static_cast<uint16_t>(1u << stage);
    mNonSBMaterial.perStage[stage] |= 1u << state;
    CountChange();
}

void cDeviceStateDX::SetTextureStageStates(uint32_t stage, uint32_t count, const tTextureStageState* states,
                                           const uint32_t* values) {
    for (uint32_t i = 0; i < count; ++i) {
        SetTextureStageState(stage, states[i], values[i]);
    }
}

void cDeviceStateDX::SetSamplerStates(uint32_t sampler, uint32_t count, const tSamplerState* states,
                                      const uint32_t* values) {
    // A bad sampler index drops the whole call, whereas a bad state inside the loop drops only
    // that pair and the rest still apply.
    if (sampler >= kNumSamplers) {
        Refuse("sampler", sampler);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const tSamplerState state = states[i];
        if (state >= kNumSamplerStates) {
            Refuse("sampler state", state);
            continue;
        }
        uint32_t& stored = mCurrent.samplerStates[sampler][state];
        if (stored == values[i]) {
            continue;
        }
        const uint32_t old = stored;
        stored = values[i];
        if (HRESULT result = mDevice->SetSamplerState(
                sampler, static_cast<D3DSAMPLERSTATETYPE>(kSamplerStateMap[state]), values[i]);
            result < 0) {
            stored = old;
            Check(result);
        }
        mNonSBMaterial.samplers |= static_cast<uint16_t>(1u << sampler);
        mNonSBMaterial.perSampler[sampler] |= static_cast<uint16_t>(1u << state);
        CountChange();
    }
}

void cDeviceStateDX::SetTextureTransformState(uint32_t stage, const tMatrix4f& matrix) {
    if (stage >= kNumTextureStages) {
        Refuse("texture stage", stage);
        return;
    }
    const D3DMATRIX m = DirectXLayout(matrix);
    D3DMATRIX& stored = mCurrent.textureTransforms[stage];
    // The old matrix must be saved before the comparison, because CopyAndCheckForDiff overwrites
    // stored as soon as it finds a difference.
    const D3DMATRIX old = stored;
    if (!CopyAndCheckForDiff(stored, m)) {
        return;
    }
    // Direct3D numbers the texture transforms consecutively from D3DTS_TEXTURE0, so adding the
    // stage gives the right one.
    if (HRESULT result = mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &stored);
        result < 0) {
        stored = old;
        Check(result);
    }
    mNonSBMaterial.transforms |= static_cast<uint8_t>(1u << stage);
    CountChange();
}

void cDeviceStateDX::SetMaterialState(const D3DMATERIAL9& material) {
    const D3DMATERIAL9 old = mCurrent.material;
    if (!CopyAndCheckForDiff(mCurrent.material, material)) {
        return;
    }
    if (HRESULT result = mDevice->SetMaterial(&mCurrent.material); result < 0) {
        mCurrent.material = old;
        Check(result);
    }
    mNonSBMaterial.programAndMaterial |= kMaskMaterial;
    CountChange();
}

void cDeviceStateDX::SetTexture(uint32_t sampler, cITextureBase* texture) {
    if (sampler >= kNumSamplers) {
        Refuse("sampler", sampler);
        return;
    }
    // Comparison is by Direct3D object rather than by wrapper, so two wrappers that yield the same
    // texture cause no second call. A null texture unbinds the sampler.
    auto* d3d = Direct3DObject<IDirect3DBaseTexture9>(texture, kDirect3DBaseTextureIID);
    IDirect3DBaseTexture9*& stored = mCurrent.textures[sampler];
    if (stored == d3d) {
        return;
    }
    IDirect3DBaseTexture9* old = stored;
    stored = d3d;
    if (HRESULT result = mDevice->SetTexture(sampler, d3d); result < 0) {
        stored = old;
        Check(result);
    }
    mNonSBMaterial.textures |= static_cast<uint16_t>(1u << sampler);
    CountChange();
}

// Sends without comparing; SetVertexProgram does the comparison before calling. It also leaves the
// change mark and the count to its caller.
void cDeviceStateDX::SetSoftwareVertexProcessingFlag(uint32_t software) {
    const uint32_t old = mCurrent.softwareVertexProcessing;
    mCurrent.softwareVertexProcessing = software;
    if (HRESULT result = mDevice->SetSoftwareVertexProcessing(software ? TRUE : FALSE); result < 0) {
        mCurrent.softwareVertexProcessing = old;
        Check(result);
    }
}

void cDeviceStateDX::SetVertexProgram(cIShaderProgram* program) {
    // The program decides between hardware and software vertex processing. With no program the
    // fixed-function pipeline runs, and then mHardwareTnL decides.
    const uint32_t software =
        program != nullptr ? (program->Info().hardwareVertexProcessing == 0 ? 1u : 0u) : (mHardwareTnL ? 0u : 1u);
    if (software != mCurrent.softwareVertexProcessing) {
        // On the way from software to hardware processing, waiting constants are sent while the
        // device is still in software mode. Of the categories passed, CommitState acts on the
        // program constants, so pending targets, viewport and scissor stay pending.
        if (software == 0 && AnyPending()) {
            CommitState(kCategoryMaterial | kCategoryGeometry | kCategoryProgramConstants | kCategoryFFLights);
        }
        SetSoftwareVertexProcessingFlag(software);
        mNonSBMaterial.programAndMaterial |= kMaskSoftwareVP;
        CountChange();
    }
    auto* shader = Direct3DObject<IDirect3DVertexShader9>(program, kDirect3DVertexShaderIID);
    // Checked separately from the processing mode, since two programs may share a mode. If this
    // step throws, the mode switch above stays in force and mCurrent already records it.
    if (shader != mCurrent.vertexShader) {
        IDirect3DVertexShader9* old = mCurrent.vertexShader;
        mCurrent.vertexShader = shader;
        if (HRESULT result = mDevice->SetVertexShader(shader); result < 0) {
            mCurrent.vertexShader = old;
            Check(result);
        }
        mNonSBMaterial.programAndMaterial |= kMaskVertexShader;
        CountChange();
    }
}

void cDeviceStateDX::SetPixelProgram(cIShaderProgram* program) {
    auto* shader = Direct3DObject<IDirect3DPixelShader9>(program, kDirect3DPixelShaderIID);
    if (shader == mCurrent.pixelShader) {
        return;
    }
    IDirect3DPixelShader9* old = mCurrent.pixelShader;
    mCurrent.pixelShader = shader;
    if (HRESULT result = mDevice->SetPixelShader(shader); result < 0) {
        mCurrent.pixelShader = old;
        Check(result);
    }
    mNonSBMaterial.programAndMaterial |= kMaskPixelShader;
    CountChange();
}

void cDeviceStateDX::SetVertexDeclaration(cIVertexDeclaration* declaration) {
    auto* d3d = Direct3DObject<IDirect3DVertexDeclaration9>(declaration, kDirect3DVertexDeclarationIID);
    if (d3d == mCurrent.declaration) {
        return;
    }
    IDirect3DVertexDeclaration9* old = mCurrent.declaration;
    mCurrent.declaration = d3d;
    if (HRESULT result = mDevice->SetVertexDeclaration(d3d); result < 0) {
        mCurrent.declaration = old;
        Check(result);
    }
    mNonSBGeometry.declaration = 1;
    CountChange();
}

void cDeviceStateDX::SetVertexComponentArray(uint32_t stream, cIVertexBuffer* buffer, uint32_t stride,
                                             uint32_t offset) {
    if (stream >= kNumStreams) {
        Refuse("vertex stream", stream);
        return;
    }
    // The braces follow cD3DStream's order, stride before offset, while SetStreamSource below
    // takes offset before stride. Both are plain integers, so a swap would compile without
    // complaint.
    const cD3DStream wanted{Direct3DObject<IDirect3DVertexBuffer9>(buffer, kDirect3DVertexBufferIID), stride, offset};
    cD3DStream& stored = mCurrent.streams[stream];
    // The same buffer with another stride or offset is a different binding and has to be sent.
    if (stored.buffer == wanted.buffer && stored.stride == wanted.stride && stored.offset == wanted.offset) {
        return;
    }
    const cD3DStream old = stored;
    stored = wanted;
    if (HRESULT result = mDevice->SetStreamSource(stream, wanted.buffer, offset, stride); result < 0) {
        stored = old;
        Check(result);
    }
    mNonSBGeometry.streams |= static_cast<uint16_t>(1u << stream);
    CountChange();
}

void cDeviceStateDX::SetVertexIndexArray(cIVertexBuffer* buffer) {
    auto* d3d = Direct3DObject<IDirect3DIndexBuffer9>(buffer, kDirect3DIndexBufferIID);
    if (d3d == mCurrent.indices) {
        return;
    }
    IDirect3DIndexBuffer9* old = mCurrent.indices;
    mCurrent.indices = d3d;
    if (HRESULT result = mDevice->SetIndices(d3d); result < 0) {
        mCurrent.indices = old;
        Check(result);
    }
    mNonSBGeometry.indices = 1;
    CountChange();
}

// Widens the single pending range of an array to cover [start, end), end excluded. Marking 4 to 6
// and then 10 to 12 leaves 4 to 12, so constants 6 to 9 are sent again with their stored values.
void cDeviceStateDX::MarkConstantsPending(tConstantArray array, uint32_t start, uint32_t end) {
    mConstantStarts[array] = std::min(mConstantStarts[array], start);
    mConstantEnds[array] = std::max(mConstantEnds[array], end);
}

// Returns a pointer into mCurrent for the caller to fill, and marks the range before the data is
// there. The caller must therefore write all of it before the next commit, and must expect null
// when the range was refused.
void* cDeviceStateDX::ReserveConstants(tConstantArray array, uint32_t start, uint32_t count) {
    // Indexed by tConstantArray, so the order of sizes must follow the order of that enumeration.
    static constexpr uint32_t kSizes[kNumArrays] = {kNumVertexFloatConstants, kNumVertexIntConstants,
                                                    kNumVertexBoolConstants,  kNumPixelFloatConstants,
                                                    kNumPixelIntConstants,    kNumPixelBoolConstants};
    // The first test guarantees start is below the size, so the subtraction cannot wrap. Testing
    // start + count instead could overflow for a huge count. With a size of 256 and start 250, a
    // count of 6 passes and 7 is refused.
    if (start >= kSizes[array] || count > kSizes[array] - start) {
        Refuse("constant range starting at", start);
        return nullptr;
    }
    // An empty range must not be marked: with start 0 its end would be 0, which means nothing
    // pending, and with a larger start it would cause a send of no constants.
    if (count != 0) {
        MarkConstantsPending(array, start, start + count);
    }
    CountChange();
    switch (array) {
    case kVertexFloat: return mCurrent.vertexFloats[start];
    case kVertexInt: return mCurrent.vertexInts[start];
    case kVertexBool: return &mCurrent.vertexBools[start];
    case kPixelFloat: return mCurrent.pixelFloats[start];
    case kPixelInt: return mCurrent.pixelInts[start];
    case kPixelBool: return &mCurrent.pixelBools[start];
    case kNumArrays: break;
    }
    return nullptr;
}

float* cDeviceStateDX::SetVertexProgramFloatConstants(uint32_t start, uint32_t count) {
    return static_cast<float*>(ReserveConstants(kVertexFloat, start, count));
}
int32_t* cDeviceStateDX::SetVertexProgramIntConstants(uint32_t start, uint32_t count) {
    return static_cast<int32_t*>(ReserveConstants(kVertexInt, start, count));
}
uint32_t* cDeviceStateDX::SetVertexProgramBoolConstants(uint32_t start, uint32_t count) {
    return static_cast<uint32_t*>(ReserveConstants(kVertexBool, start, count));
}
float* cDeviceStateDX::SetPixelProgramFloatConstants(uint32_t start, uint32_t count) {
    return static_cast<float*>(ReserveConstants(kPixelFloat, start, count));
}
int32_t* cDeviceStateDX::SetPixelProgramIntConstants(uint32_t start, uint32_t count) {
    return static_cast<int32_t*>(ReserveConstants(kPixelInt, start, count));
}
uint32_t* cDeviceStateDX::SetPixelProgramBoolConstants(uint32_t start, uint32_t count) {
    return static_cast<uint32_t*>(ReserveConstants(kPixelBool, start, count));
}

void cDeviceStateDX::SetFFProjectionMatrix(const tMatrix4f& matrix) {
    const D3DMATRIX old = mCurrent.projection;
    // Unlike the other matrix setters, this one sends the projection even when it is unchanged.
    // The comparison only decides whether the change is counted.
    const bool changed = CopyAndCheckForDiff(mCurrent.projection, DirectXLayout(matrix));
    if (HRESULT result = mDevice->SetTransform(D3DTS_PROJECTION, &mCurrent.projection); result < 0) {
        mCurrent.projection = old;
        Check(result);
    }
    if (changed) {
        CountChange();
    }
}

void cDeviceStateDX::SetFFModelTransform(const nVXCompGeom::cAffineTransform& transform) {
    D3DMATRIX m = Identity();
    // The basis fills the upper 3x3 part and the translation goes into row 3, as row vectors
    // require. The last column keeps 0, 0, 0, 1 from the identity.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m.m[row][column] = transform.Basis()(row, column);
        }
        m.m[3][row] = transform.Translation()[row];
    }
    const D3DMATRIX old = mCurrent.model;
    if (!CopyAndCheckForDiff(mCurrent.model, m)) {
        return;
    }
    if (HRESULT result = mDevice->SetTransform(D3DTS_WORLD, &mCurrent.model); result < 0) {
        mCurrent.model = old;
        Check(result);
    }
    CountChange();
}

void cDeviceStateDX::SetClippingEnableState(uint32_t enable) {
    if (mCurrent.clipping == enable) {
        return;
    }
    const uint32_t old = mCurrent.clipping;
    mCurrent.clipping = enable;
    if (HRESULT result = mDevice->SetRenderState(D3DRS_CLIPPING, enable); result < 0) {
        mCurrent.clipping = old;
        Check(result);
    }
    CountChange();
}

void cDeviceStateDX::SetNumEnabledLightsState(uint32_t count, uint32_t ambient) {
    // A count equal to kNumLights is allowed, since it is a number of lights and not an index. A
    // refused count also leaves the ambient colour unapplied.
    if (count > kNumLights) {
        Refuse("enabled light count", count);
        return;
    }
    // Lights 0 to enabled - 1 are on. Going from 2 to 4 switches on lights 2 and 3; going back
    // switches off 3 and then 2, so the enabled lights always form an unbroken run from 0.
    uint32_t& enabled = mCurrent.numEnabledLights;
    if (count != enabled) {
        // Each light's switch is recorded as it goes, so a failure leaves the count Direct3D holds.
        while (enabled < count) {
            Check(mDevice->LightEnable(enabled, TRUE));
            ++enabled;
        }
        while (enabled > count) {
            Check(mDevice->LightEnable(enabled - 1, FALSE));
            --enabled;
        }
        CountChange();
    }
    if (mCurrent.ambient != ambient) {
        const uint32_t old = mCurrent.ambient;
        mCurrent.ambient = ambient;
        if (HRESULT result = mDevice->SetRenderState(D3DRS_AMBIENT, ambient); result < 0) {
            mCurrent.ambient = old;
            Check(result);
        }
        CountChange();
    }
}

// Stores and sends the light's description only. Whether the light is switched on is decided by
// SetNumEnabledLightsState.
void cDeviceStateDX::SetLightState(uint32_t index, const D3DLIGHT9& light) {
    if (index >= kNumLights) {
        Refuse("light", index);
        return;
    }
    const D3DLIGHT9 old = mCurrent.lights[index];
    if (!CopyAndCheckForDiff(mCurrent.lights[index], light)) {
        return;
    }
    if (HRESULT result = mDevice->SetLight(index, &mCurrent.lights[index]); result < 0) {
        mCurrent.lights[index] = old;
        Check(result);
    }
    CountChange();
}

// The deferred items: stored and marked pending; the commit sends them.

void cDeviceStateDX::SetRenderTargetState(cISurface* const* targets, cISurface* depthStencil) {
    // targets must point to kNumRenderTargets entries, since all of them are read. Single entries
    // may be null.
    auto* first = Direct3DObject<IDirect3DSurface9>(targets[0], kDirect3DSurfaceIID);
    if (first != mCurrent.renderTargets[0]) {
        mCurrent.renderTargets[0] = first;
        // The size of target 0 alone is what viewport and scissor fractions are later scaled by.
        // With no target 0 it becomes 0 by 0.
        mCurrent.targetWidth = targets[0] != nullptr ? static_cast<uint32_t>(targets[0]->Width()) : 0;
        mCurrent.targetHeight = targets[0] != nullptr ? static_cast<uint32_t>(targets[0]->Height()) : 0;
        mRenderTargetsPending = true;
        CountChange();
    }
    for (uint32_t i = 1; i < kNumRenderTargets; ++i) {
        auto* target = Direct3DObject<IDirect3DSurface9>(targets[i], kDirect3DSurfaceIID);
        if (target != mCurrent.renderTargets[i]) {
            mCurrent.renderTargets[i] = target;
            mRenderTargetsPending = true;
            CountChange();
        }
    }
    auto* depth = Direct3DObject<IDirect3DSurface9>(depthStencil, kDirect3DSurfaceIID);
    if (depth != mCurrent.depthStencil) {
        mCurrent.depthStencil = depth;
        mRenderTargetsPending = true;
        CountChange();
    }
}

void cDeviceStateDX::SetViewportRectState(float left, float top, float right, float bottom) {
    // Kept as fractions and turned into pixels at commit, so a render target set after this call
    // but before the commit still gives the right size.
    const float wanted[4] = {left, top, right, bottom};
    if (CopyAndCheckForDiff(mCurrent.viewport, wanted)) {
        mViewportPending = true;
        CountChange();
    }
}

void cDeviceStateDX::SetScissorState(float left, float top, float right, float bottom, bool enable) {
    const float wanted[4] = {left, top, right, bottom};
    bool changed = CopyAndCheckForDiff(mCurrent.scissor, wanted);
    // Any non-zero stored value would not do here: the flag is normalised to 0 or 1 so that it
    // compares reliably.
    if (mCurrent.scissorEnable != (enable ? 1u : 0u)) {
        mCurrent.scissorEnable = enable ? 1 : 0;
        changed = true;
    }
    if (changed) {
        mScissorPending = true;
        CountChange();
    }
}

void cDeviceStateDX::SetDepthRangeState(float minZ, float maxZ) {
    const float wanted[2] = {minZ, maxZ};
    // The two depths are separate fields, so they are gathered into an array for one bitwise
    // comparison and written back by hand.
    float stored[2] = {mCurrent.minZ, mCurrent.maxZ};
    if (CopyAndCheckForDiff(stored, wanted)) {
        mCurrent.minZ = minZ;
        mCurrent.maxZ = maxZ;
        // Direct3D keeps the depth range inside the viewport structure, so a change here has to
        // send the viewport again.
        mViewportPending = true;
        CountChange();
    }
}

void cDeviceStateDX::CommitState(uint32_t categories) {
    // The device commits before every draw; most draws find nothing deferred.
    if (!AnyPending()) {
        return;
    }
    // These are the wanted target's dimensions, already updated by SetRenderTargetState even if
    // the target itself has not yet been sent.
    const uint32_t width = mCurrent.targetWidth;
    const uint32_t height = mCurrent.targetHeight;
    // Targets come first because changing one marks viewport and scissor pending for the blocks
    // below. Sending those earlier would let the target change overwrite them.
    if ((categories & kCategoryRenderTargets) != 0 && mRenderTargetsPending) {
        mRenderTargetsPending = false;
        // At most mNumRenderTargets targets are sent. Comparing with mShadow means that a switch
        // from A to B and back to A between two commits costs no device call.
        for (uint32_t i = 0; i < mNumRenderTargets && i < kNumRenderTargets; ++i) {
            if (mShadow.renderTargets[i] == mCurrent.renderTargets[i]) {
                continue;
            }
            IDirect3DSurface9* old = mShadow.renderTargets[i];
            mShadow.renderTargets[i] = mCurrent.renderTargets[i];
            if (HRESULT result = mDevice->SetRenderTarget(i, mCurrent.renderTargets[i]); result < 0) {
                // Targets already sent in this loop keep their shadow entries, so the next commit
                // resumes at the one that failed.
                mShadow.renderTargets[i] = old;
                mRenderTargetsPending = true;
                Check(result);
            }
            // Direct3D resets viewport and scissor to the whole target when a target changes.
            mShadow.viewport.X = 0;
            mShadow.viewport.Y = 0;
            mShadow.viewport.Width = width;
            mShadow.viewport.Height = height;
            mShadow.scissor = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
            // The shadow now holds the full-target rectangle, so the blocks below send only if the
            // wanted rectangle differs from it.
            mViewportPending = true;
            mScissorPending = true;
        }
        if (mShadow.depthStencil != mCurrent.depthStencil) {
            IDirect3DSurface9* old = mShadow.depthStencil;
            mShadow.depthStencil = mCurrent.depthStencil;
            if (HRESULT result = mDevice->SetDepthStencilSurface(mCurrent.depthStencil); result < 0) {
                mShadow.depthStencil = old;
                mRenderTargetsPending = true;
                Check(result);
            }
        }
    }
    if ((categories & kCategoryRenderTargets) != 0 && mScissorPending) {
        mScissorPending = false;
        // On a target 1280 wide, fractions 0.25 and 0.75 give the edges 320 and 960. RECT holds
        // right and bottom edges, not width and height.
        const RECT wanted{RoundHalfDown(static_cast<float>(width) * mCurrent.scissor[0]),
                          RoundHalfDown(static_cast<float>(height) * mCurrent.scissor[1]),
                          RoundHalfDown(static_cast<float>(width) * mCurrent.scissor[2]),
                          RoundHalfDown(static_cast<float>(height) * mCurrent.scissor[3])};
        const RECT old = mShadow.scissor;
        if (CopyAndCheckForDiff(mShadow.scissor, wanted)) {
            if (HRESULT result = mDevice->SetScissorRect(&mShadow.scissor); result < 0) {
                mShadow.scissor = old;
                mScissorPending = true;
                Check(result);
            }
        }
        // The rectangle and its switch are compared separately, so turning the test on or off with
        // the same rectangle sends only the render state.
        if (mShadow.scissorEnable != mCurrent.scissorEnable) {
            const uint32_t oldEnable = mShadow.scissorEnable;
            mShadow.scissorEnable = mCurrent.scissorEnable;
            if (HRESULT result = mDevice->SetRenderState(D3DRS_SCISSORTESTENABLE, mCurrent.scissorEnable);
                result < 0) {
                mShadow.scissorEnable = oldEnable;
                mScissorPending = true;
                Check(result);
            }
        }
    }
    if ((categories & kCategoryViewport) != 0 && mViewportPending) {
        mViewportPending = false;
        // Each edge is rounded by itself and the size is taken from the difference, so
        // neighbouring viewports meet without a gap. A target 5 wide split at 0.5 has its middle
        // edge at 2, giving widths 2 and 3.
        int32_t x0 = RoundHalfDown(static_cast<float>(width) * mCurrent.viewport[0]);
        int32_t y0 = RoundHalfDown(static_cast<float>(height) * mCurrent.viewport[1]);
        int32_t x1 = RoundHalfDown(static_cast<float>(width) * mCurrent.viewport[2]);
        int32_t y1 = RoundHalfDown(static_cast<float>(height) * mCurrent.viewport[3]);
        // An empty area, which also results when there is no target 0, is replaced by one pixel at
        // the origin so that the viewport never has zero width or height.
        if (x0 == x1 || y0 == y1) {
            x0 = y0 = 0;
            x1 = y1 = 1;
        }
        const D3DVIEWPORT9 wanted{static_cast<DWORD>(x0),      static_cast<DWORD>(y0),
                                  static_cast<DWORD>(x1 - x0), static_cast<DWORD>(y1 - y0),
                                  mCurrent.minZ,               mCurrent.maxZ};
        const D3DVIEWPORT9 old = mShadow.viewport;
        if (CopyAndCheckForDiff(mShadow.viewport, wanted)) {
            if (HRESULT result = mDevice->SetViewport(&mShadow.viewport); result < 0) {
                mShadow.viewport = old;
                mViewportPending = true;
                Check(result);
            }
        }
    }
    if ((categories & kCategoryProgramConstants) != 0) {
        for (int array = 0; array < kNumArrays; ++array) {
            if (mConstantEnds[array] == 0) {
                continue;
            }
            // The range is copied and reset before the send. On failure MarkConstantsPending
            // restores it, and arrays later in the loop keep their own ranges because the
            // exception leaves before they are reached.
            const uint32_t start = mConstantStarts[array];
            const uint32_t end = mConstantEnds[array];
            mConstantStarts[array] = 0x7FFFFFFF;
            mConstantEnds[array] = 0;
            HRESULT result = D3D_OK;
            switch (array) {
            case kVertexFloat:
                // The last argument counts constants, not single floats; each float or integer
                // constant has four components.
                result = mDevice->SetVertexShaderConstantF(start, mCurrent.vertexFloats[start], end - start);
                break;
            case kVertexInt:
                result = mDevice->SetVertexShaderConstantI(start, mCurrent.vertexInts[start], end - start);
                break;
            case kVertexBool:
                // Each boolean occupies a full 32-bit word in mCurrent, the same size as BOOL, so
                // the array can be passed on without conversion.
                result = mDevice->SetVertexShaderConstantB(start, reinterpret_cast<const BOOL*>(&mCurrent.vertexBools[start]),
                                                           end - start);
                break;
            case kPixelFloat:
                result = mDevice->SetPixelShaderConstantF(start, mCurrent.pixelFloats[start], end - start);
                break;
            case kPixelInt:
                result = mDevice->SetPixelShaderConstantI(start, mCurrent.pixelInts[start], end - start);
                break;
            case kPixelBool:
                result = mDevice->SetPixelShaderConstantB(start, reinterpret_cast<const BOOL*>(&mCurrent.pixelBools[start]),
                                                          end - start);
                break;
            default: break;
            }
            if (result < 0) {
                MarkConstantsPending(static_cast<tConstantArray>(array), start, end);
                Check(result);
            }
        }
    }
}

void cDeviceStateDX::SetStateObject(const cStateHeader& state) {
    // The kind indexes the table of apply functions, so the check guards the table access. An
    // unknown kind is ignored without a log entry.
    if (state.KindID() < kNumStateKinds) {
        kStateApplyFunctions[state.KindID()](state, this);
    }
}

} // namespace nVXGraphic4
