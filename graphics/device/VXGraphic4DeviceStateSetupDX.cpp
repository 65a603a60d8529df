/*
 * Brings a Direct3D device and the stored copies of its state into agreement, and keeps them so
 * through temporary changes. Setup builds the defaults once, reads what depends on the device,
 * sends everything without comparing, and then lets ResetToDefaultState bring mCurrent to the same
 * values. The temporary setters change the device but not mCurrent, which is where the matching
 * restore methods, to be called afterwards, find the values to bring back. ValidState commits what
 * is pending before it checks, so it judges the state a draw would use. Setup has to come first,
 * since mDevice is used without a null test.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "d3demu/D3D9Textures.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "graphics/device/VXGraphic4StateBlockDX.h"
#include "system/KJStd.h"

// The device state's life cycle: set-up on a new or reset Direct3D device, reset of categories to the
// defaults, the temporary states of the device's clears and software vertex processing, and validation.
namespace nVXGraphic4 {

namespace {

constexpr uint32_t kCreateSoftware = 0x20;
constexpr uint32_t kCreateMixed = 0x80;
constexpr uint32_t kUsageSoftwareProcessing = 0x10;
constexpr uint32_t kTextureCapsCubeMap = 0x800;
constexpr uint32_t kTextureCapsVolumeMap = 0x2000;
constexpr uint32_t kDevCaps2StreamOffset = 0x1;

// Enumeration indices.
constexpr uint32_t kBoolCapHardwareTnL = 0;
constexpr uint32_t kBoolCapAlphaPalette = 8;
constexpr uint32_t kIntCapRenderTargets = 1;
constexpr uint32_t kIntCapVertexShaderMajor = 4;
constexpr uint32_t kIntCapStreams = 10;        // + 1 for software
constexpr uint32_t kIntCapVertexFloats = 16;   // + 1 for software
constexpr uint32_t kIntCapVertexInts = 18;     // + 1 for software
constexpr uint32_t kIntCapVertexBools = 20;    // + 1 for software
constexpr uint32_t kIntCapPixelFloats = 22;
constexpr uint32_t kIntCapPixelInts = 23;
constexpr uint32_t kIntCapPixelBools = 24;
constexpr uint32_t kIntCapLights = 25;         // + 1 for software
constexpr uint32_t kConfigSkipValidateDevice = 1;

constexpr uint32_t kGraphicSystemServiceID = 0x85522803;

D3DMATRIX Identity() {
    // Value initialisation zeroes all 16 elements, so only the diagonal has to be written.
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// Compares bytes, not numbers. 0.0f and -0.0f therefore count as different, which costs one
// needless send, while a NaN with the same bits counts as equal and is not sent over and over.
template <class T> bool CopyAndCheckForDiff(T& destination, const T& source) {
    if (std::memcmp(&destination, &source, sizeof(T)) == 0) {
        return false;
    }
    destination = source;
    return true;
}

// A macro and not a function, so that __LINE__ gives the line of the failed check.
#define VX_VALIDATION_MESSAGE(...)                                                                             \
    cKJStd(cKJStd::kLogMessageType, "VXGraphic4DeviceStateDX", __LINE__).LogSprintf("Shader validation", 4, __VA_ARGS__)

} // namespace

// Serves both a new device and one that was reset. On a later call mCurrent may still hold values
// from before. That does no harm: an entry equal to its default was sent in the unconditional
// pass, and one that differs is sent by the reset at the end.
void cDeviceStateDX::Setup(IDirect3DDevice9* device) {
    mDevice = device;
    mHardwareTnL = mEnum->BoolCap(kBoolCapHardwareTnL);
    // A reported 0 becomes 1 and a reported 8 becomes 4, so slot 0 is always usable and the count
    // stays within 4.
    mNumRenderTargets = static_cast<uint8_t>(std::clamp<uint32_t>(mEnum->IntCap(kIntCapRenderTargets), 1, 4));

    D3DDEVICE_CREATION_PARAMETERS creation{};
    Check(mDevice->GetCreationParameters(&creation));
    // A mixed device counts as a software one here. It stays in software mode while the state
    // below is sent, so the stream and light counts are the software ones.
    const bool softwareDevice = (creation.BehaviorFlags & (kCreateSoftware | kCreateMixed)) != 0;
    Check(mDevice->SetSoftwareVertexProcessing(softwareDevice ? TRUE : FALSE));
    const bool hardware = !softwareDevice;

    // The defaults are built in mCurrent because the default functions work on this object. The
    // tables have to be copied before those functions run, or they would overwrite their results.
    if (!mDefaultsInitialised) {
        std::copy(std::begin(kRenderStateDefaults), std::end(kRenderStateDefaults), mCurrent.renderStates);
        for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
            std::copy(std::begin(kTextureStageStateDefaults), std::end(kTextureStageStateDefaults),
                      mCurrent.stageStates[stage]);
            // Stage n reads coordinate set n, so stage 3 gets 3; a single table row cannot express
            // that.
            mCurrent.stageStates[stage][kTSSTexCoordIndex] = stage;
        }
        // Stage 0 differs from the table row, as it does in Direct3D's own defaults: colour is
        // modulated and alpha comes from the first argument.
        mCurrent.stageStates[0][kTSSColorOp] = D3DTOP_MODULATE;
        mCurrent.stageStates[0][kTSSAlphaOp] = D3DTOP_SELECTARG1;
        for (auto& sampler : mCurrent.samplerStates) {
            std::copy(std::begin(kSamplerStateDefaults), std::end(kSamplerStateDefaults), sampler);
        }
        // The lookup may give null. The default functions take a reference, so they then get
        // zeroed caps, which report no abilities.
        const D3DCAPS9* caps = mEnum->Direct3DDeviceCaps(hardware);
        const D3DCAPS9 none{};
        for (uint32_t kind = 0; kind < kNumStateKinds; ++kind) {
            kStateApplyDefaultFunctions[kind](this, caps != nullptr ? *caps : none);
        }
        // Copies only the part both types share and leaves out the program constants, for which
        // the defaults have no room.
        static_cast<cDefaultDevStateStruct&>(mDefault) = static_cast<const cDefaultDevStateStruct&>(mCurrent);
        mDefaultsInitialised = true;
    }

    // From here on, the work is repeated at each call, because a reset can change it. Only the
    // pure software flag counts: a mixed device gets 0 and so runs in hardware mode by default.
    mDefault.softwareVertexProcessing = (creation.BehaviorFlags & kCreateSoftware) != 0 ? 1 : 0;

    IDirect3DSwapChain9* chain = nullptr;
    Check(mDevice->GetSwapChain(0, &chain));
    D3DPRESENT_PARAMETERS present{};
    const HRESULT presentResult = chain->GetPresentParameters(&present);
    // GetPresentParameters' result is checked only after the Release, so a failure cannot leak the
    // swap chain reference.
    chain->Release();
    Check(presentResult);
    // Depth testing is on by default only if the device was created with a depth buffer of its
    // own, which is also Direct3D's rule for this state.
    mDefault.renderStates[kRSZEnable] = present.EnableAutoDepthStencil ? 1 : 0;

    IDirect3DSurface9* backBuffer = nullptr;
    // A reset replaces the back buffer, so its pointer and size have to be fetched again.
    Check(mDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    D3DSURFACE_DESC description{};
    const HRESULT descResult = backBuffer->GetDesc(&description);
    IDirect3DSurface9* depthStencil = nullptr;
    const HRESULT depthResult = mDevice->GetDepthStencilSurface(&depthStencil);
    // The default state keeps the pointers without references; the device holds them.
    backBuffer->Release();
    if (depthStencil != nullptr) {
        depthStencil->Release();
    }
    Check(descResult);
    // A device without a depth buffer answers D3DERR_NOTFOUND. That is a normal case and leaves
    // depthStencil null; other failures go to Check.
    if (depthResult < 0 && depthResult != D3DERR_NOTFOUND) {
        Check(depthResult);
    }
    std::fill(std::begin(mDefault.renderTargets), std::end(mDefault.renderTargets), nullptr);
    mDefault.renderTargets[0] = backBuffer;
    mDefault.targetWidth = description.Width;
    mDefault.targetHeight = description.Height;
    mDefault.depthStencil = depthStencil;

    // Nothing is pending now, because mShadow is filled below with what a new or reset device has:
    // the back buffer as target and a viewport that covers it.
    mRenderTargetsPending = mViewportPending = mScissorPending = false;
    std::fill(std::begin(mConstantEnds), std::end(mConstantEnds), 0u);
    // Start beyond end marks an empty span. Taking the minimum with a first start of 5 and the
    // maximum with an end of 8 gives exactly 5 to 8.
    std::fill(std::begin(mConstantStarts), std::end(mConstantStarts), 0x7FFFFFFFu);
    mShadow = cShadowedDevStateStruct{};
    mShadow.renderTargets[0] = backBuffer;
    mShadow.depthStencil = depthStencil;
    mShadow.viewport = D3DVIEWPORT9{0, 0, description.Width, description.Height, 0.0f, 1.0f};
    // A RECT holds edges, not sizes. For an 800 by 600 back buffer, right is 800 and bottom is
    // 600, the same numbers as the viewport's width and height only because both begin at 0.
    mShadow.scissor = RECT{0, 0, static_cast<LONG>(description.Width), static_cast<LONG>(description.Height)};
    mShadow.scissorEnable = 0;

    // The whole default state, sent without comparing.
    for (uint32_t state = 0; state < kNumRenderStates; ++state) {
        // After a reset, the device no longer has the values recorded in mCurrent, so a comparison
        // with them would wrongly skip states.
        SendRenderState(kRenderStateMap[state], mDefault.renderStates[state]);
    }
    // Pairs of Direct3D state number and value. Render states travel as 32-bit integers, so a
    // float goes out as its bit pattern: 1.0f is sent as 0x3F800000, not as 1.
    static constexpr uint32_t kUnmodelled[][2] = {
        {26, 0},                                  // DITHERENABLE
        {151, 0},                                 // VERTEXBLEND
        {154, std::bit_cast<uint32_t>(1.0f)},     // POINTSIZE
        {157, 0},                                 // POINTSCALEENABLE
        {158, std::bit_cast<uint32_t>(1.0f)},     // POINTSCALE_A
        {159, 0},                                 // POINTSCALE_B
        {160, 0},                                 // POINTSCALE_C
        {167, 0},                                 // INDEXEDVERTEXBLENDENABLE
        {170, 0},                                 // TWEENFACTOR
        {176, 0},                                 // ANTIALIASEDLINEENABLE
    };
    for (const auto& pair : kUnmodelled) {
        SendRenderState(pair[0], pair[1]);
    }
    // Clipping and ambient have fields of their own, outside the renderStates array, so the loop
    // above does not reach them.
    SendRenderState(D3DRS_CLIPPING, mDefault.clipping);
    SendRenderState(D3DRS_AMBIENT, mDefault.ambient);
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        for (uint32_t state = 0; state < kNumTextureStageStates; ++state) {
            Check(mDevice->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(kTextureStageStateMap[state]),
                                                mDefault.stageStates[stage][state]));
        }
    }
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        for (uint32_t state = 0; state < kNumSamplerStates; ++state) {
            Check(mDevice->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(kSamplerStateMap[state]),
                                           mDefault.samplerStates[sampler][state]));
        }
    }
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        Check(mDevice->SetTexture(sampler, mDefault.textures[sampler]));
    }
    // These samplers are numbered apart from the others: the displacement map sampler is 256 and
    // the four vertex texture samplers are 257 to 260. The textures array has no entries for them,
    // so they are cleared by hand.
    for (uint32_t sampler = D3DDMAPSAMPLER; sampler <= D3DVERTEXTEXTURESAMPLER0 + 3; ++sampler) {
        Check(mDevice->SetTexture(sampler, nullptr));
    }
    Check(mDevice->SetNPatchMode(0.0f));
    Check(mDevice->SetVertexShader(mDefault.vertexShader));
    Check(mDevice->SetPixelShader(mDefault.pixelShader));
    Check(mDevice->SetMaterial(&mDefault.material));
    Check(mDevice->SetVertexDeclaration(mDefault.declaration));
    // The limit depends on the processing mode chosen above, and the array size caps it.
    const uint32_t streams = std::min(mEnum->IntCap(hardware ? kIntCapStreams : kIntCapStreams + 1), kNumStreams);
    // Stream frequencies need vertex shader model 3. A frequency of 1 is plain drawing without
    // instancing.
    const bool frequencies = mEnum->IntCap(kIntCapVertexShaderMajor) >= 3;
    for (uint32_t stream = 0; stream < streams; ++stream) {
        const cD3DStream& source = mDefault.streams[stream];
        Check(mDevice->SetStreamSource(stream, source.buffer, source.offset, source.stride));
        if (frequencies) {
            Check(mDevice->SetStreamSourceFreq(stream, 1));
        }
    }
    Check(mDevice->SetIndices(mDefault.indices));
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        Check(mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                    &mDefault.textureTransforms[stage]));
    }
    const D3DMATRIX identity = Identity();
    // The state structs keep a projection and a model matrix but no view matrix. With identity
    // here, those two make up the whole transform.
    Check(mDevice->SetTransform(D3DTS_VIEW, &identity));
    Check(mDevice->SetTransform(D3DTS_PROJECTION, &identity));
    Check(mDevice->SetTransform(D3DTS_WORLD, &identity));
    const uint32_t lights = std::min(mEnum->IntCap(hardware ? kIntCapLights : kIntCapLights + 1), kNumLights);
    for (uint32_t light = 0; light < lights; ++light) {
        Check(mDevice->SetLight(light, &mDefault.lights[light]));
        // SetLight only stores the properties; a light takes part in drawing once it is enabled,
        // and the default is none.
        Check(mDevice->LightEnable(light, FALSE));
    }

    // The current state becomes the default one, through the interface as a caller would.
    static_cast<cIDeviceState*>(this)->ResetToDefaultState(kCategoryAll);
    // The reset merely marks render targets, viewport and scissor as pending, so it takes a commit
    // to finish them.
    CommitState(kCategoryAll);

    // Only devices with alpha palettes need this. The palette comes from the graphic system
    // service, and the upload is skipped if there is no framework, service or palette.
    if (mEnum->BoolCap(kBoolCapAlphaPalette)) {
        cIVXFrameWork* framework = KJGetFramework();
        void* found = nullptr;
        if (framework != nullptr &&
            framework->GetSystemService(kGraphicSystemServiceID, cIGraphicSystemDX::kIID, &found)) {
            auto* system = static_cast<cIGraphicSystemDX*>(found);
            const PALETTEENTRY* palette = system->A8EmulationPalette();
            const HRESULT result = palette != nullptr ? mDevice->SetPaletteEntries(0, palette) : D3D_OK;
            // GetSystemService handed over a reference. It is returned before Check looks at the
            // result, so a failure does not keep it.
            system->Release();
            Check(result);
        }
        Check(mDevice->SetCurrentTexturePalette(0));
    }
}

// Sends nothing to the device. mDefault and mDefaultsInitialised stay as they are, so the next
// Setup continues with the same defaults.
void cDeviceStateDX::Shutdown() {
    if (mMaterialBlock != nullptr) {
        mMaterialBlock->Release();
        mMaterialBlock = nullptr;
    }
    if (mGeometryBlock != nullptr) {
        mGeometryBlock->Release();
        mGeometryBlock = nullptr;
    }
    mDevice = nullptr;
}

// Sends only what differs from the defaults, so a reset of an already clean state makes almost no
// Direct3D calls. Needs a device from Setup and leaves the processing mode of the device to
// ResetToDefaultState.
void cDeviceStateDX::ResetMaterial() {
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        if (mCurrent.textures[sampler] != nullptr) {
            Check(mDevice->SetTexture(sampler, nullptr));
            mCurrent.textures[sampler] = nullptr;
        }
    }
    // Only recorded here. ResetToDefaultState reads it at its end and switches the device then,
    // after the other categories have been reset in the creation mode.
    mCurrent.softwareVertexProcessing = mDefault.softwareVertexProcessing;
    if (mCurrent.vertexShader != nullptr) {
        Check(mDevice->SetVertexShader(nullptr));
        mCurrent.vertexShader = nullptr;
    }
    if (mCurrent.pixelShader != nullptr) {
        Check(mDevice->SetPixelShader(nullptr));
        mCurrent.pixelShader = nullptr;
    }
    for (uint32_t state = 0; state < kNumRenderStates; ++state) {
        if (mCurrent.renderStates[state] != mDefault.renderStates[state]) {
            SendRenderState(kRenderStateMap[state], mDefault.renderStates[state]);
            mCurrent.renderStates[state] = mDefault.renderStates[state];
        }
    }
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        for (uint32_t state = 0; state < kNumTextureStageStates; ++state) {
            if (mCurrent.stageStates[stage][state] != mDefault.stageStates[stage][state]) {
                Check(mDevice->SetTextureStageState(stage,
                                                    static_cast<D3DTEXTURESTAGESTATETYPE>(kTextureStageStateMap[state]),
                                                    mDefault.stageStates[stage][state]));
                mCurrent.stageStates[stage][state] = mDefault.stageStates[stage][state];
            }
        }
    }
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        for (uint32_t state = 0; state < kNumSamplerStates; ++state) {
            if (mCurrent.samplerStates[sampler][state] != mDefault.samplerStates[sampler][state]) {
                Check(mDevice->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(kSamplerStateMap[state]),
                                               mDefault.samplerStates[sampler][state]));
                mCurrent.samplerStates[sampler][state] = mDefault.samplerStates[sampler][state];
            }
        }
    }
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        // The helper has already copied the default into mCurrent when it returns true, so
        // mCurrent is what goes out.
        if (CopyAndCheckForDiff(mCurrent.textureTransforms[stage], mDefault.textureTransforms[stage])) {
            Check(mDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage),
                                        &mCurrent.textureTransforms[stage]));
        }
    }
    if (CopyAndCheckForDiff(mCurrent.material, mDefault.material)) {
        Check(mDevice->SetMaterial(&mCurrent.material));
    }
    // The state no longer stems from a block, so the reference goes back.
    if (mMaterialBlock != nullptr) {
        mMaterialBlock->Release();
        mMaterialBlock = nullptr;
    }
    // With no block and all values at their defaults, there is no change left to undo.
    mNonSBMaterial = tMaterialStateMask{};
}

// Clears the streams below streamCount only, because the device rejects stream numbers beyond its
// limit.
void cDeviceStateDX::ResetGeometry(uint32_t streamCount) {
    if (mCurrent.declaration != nullptr) {
        Check(mDevice->SetVertexDeclaration(nullptr));
        mCurrent.declaration = nullptr;
    }
    for (uint32_t stream = 0; stream < streamCount; ++stream) {
        cD3DStream& source = mCurrent.streams[stream];
        if (source.buffer != nullptr || source.stride != 0 || source.offset != 0) {
            source = cD3DStream{};
            Check(mDevice->SetStreamSource(stream, nullptr, 0, 0));
        }
    }
    if (mCurrent.indices != nullptr) {
        Check(mDevice->SetIndices(nullptr));
        mCurrent.indices = nullptr;
    }
    if (mGeometryBlock != nullptr) {
        mGeometryBlock->Release();
        mGeometryBlock = nullptr;
    }
    // Matches the release above: a stale bit would later make the undo work on a stream or
    // declaration that is already at its default.
    mNonSBGeometry = tGeometryStateMask{};
}

// Resets the named categories in turn. Vertex limits differ between hardware and software
// processing, so the device may be switched to its creation mode for the work and has to be
// brought to the right mode at the end. Most values are sent at once; targets, viewport, scissor
// and constants wait for a commit.
void cDeviceStateDX::ResetToDefaultState(uint32_t categories) {
    const bool before = mDevice->GetSoftwareVertexProcessing() != FALSE;
    bool mode = before;
    // These categories have counts that depend on the mode. On a mixed device in hardware mode,
    // before is false but mode becomes true, so the software ranges are covered as well.
    if ((categories & (kCategoryGeometry | kCategoryProgramConstants | kCategoryFFLights)) != 0) {
        D3DDEVICE_CREATION_PARAMETERS creation{};
        Check(mDevice->GetCreationParameters(&creation));
        mode = (creation.BehaviorFlags & (kCreateSoftware | kCreateMixed)) != 0;
        Check(mDevice->SetSoftwareVertexProcessing(mode ? TRUE : FALSE));
    }
    // Serves as an offset into the enumeration, where the software limit follows the hardware one:
    // streams are at 10, so software mode reads 11.
    const uint32_t soft = mode ? 1 : 0;

    if ((categories & kCategoryMaterial) != 0) {
        ResetMaterial();
    }
    if ((categories & kCategoryGeometry) != 0) {
        ResetGeometry(std::min(mEnum->IntCap(kIntCapStreams + soft), kNumStreams));
    }
    if ((categories & kCategoryProgramConstants) != 0) {
        // The limits keep the memset calls below inside their arrays. A device that reports 8192
        // vertex float registers gets 1024 cleared. The pixel limits are the same in both modes
        // and so take no offset.
        const uint32_t counts[6] = {
            std::min(mEnum->IntCap(kIntCapVertexFloats + soft), kNumVertexFloatConstants),
            std::min(mEnum->IntCap(kIntCapVertexInts + soft), kNumVertexIntConstants),
            std::min(mEnum->IntCap(kIntCapVertexBools + soft), kNumVertexBoolConstants),
            std::min(mEnum->IntCap(kIntCapPixelFloats), kNumPixelFloatConstants),
            std::min(mEnum->IntCap(kIntCapPixelInts), kNumPixelIntConstants),
            std::min(mEnum->IntCap(kIntCapPixelBools), kNumPixelBoolConstants),
        };
        // The size of one element is a whole register: 16 bytes for float and int registers, 4 for
        // bools.
        std::memset(mCurrent.vertexFloats, 0, counts[0] * sizeof(mCurrent.vertexFloats[0]));
        std::memset(mCurrent.vertexInts, 0, counts[1] * sizeof(mCurrent.vertexInts[0]));
        std::memset(mCurrent.vertexBools, 0, counts[2] * sizeof(mCurrent.vertexBools[0]));
        std::memset(mCurrent.pixelFloats, 0, counts[3] * sizeof(mCurrent.pixelFloats[0]));
        std::memset(mCurrent.pixelInts, 0, counts[4] * sizeof(mCurrent.pixelInts[0]));
        std::memset(mCurrent.pixelBools, 0, counts[5] * sizeof(mCurrent.pixelBools[0]));
        if (counts[0] != 0) {
            MarkConstantsPending(kVertexFloat, 0, counts[0]);
        }
        if (counts[3] != 0) {
            MarkConstantsPending(kPixelFloat, 0, counts[3]);
        }
        if (counts[4] != 0) {
            MarkConstantsPending(kPixelInt, 0, counts[4]);
        }
        if (counts[5] != 0) {
            MarkConstantsPending(kPixelBool, 0, counts[5]);
        }
    }
    if ((categories & kCategoryRenderTargets) != 0) {
        std::copy(std::begin(mDefault.renderTargets), std::end(mDefault.renderTargets), mCurrent.renderTargets);
        mCurrent.depthStencil = mDefault.depthStencil;
        mCurrent.targetWidth = mDefault.targetWidth;
        mCurrent.targetHeight = mDefault.targetHeight;
        // Targets are only marked, so several changes before a draw lead to one commit.
        mRenderTargetsPending = true;
        // The scissor belongs to the render target category, not to the viewport one.
        std::copy(std::begin(mDefault.scissor), std::end(mDefault.scissor), mCurrent.scissor);
        mCurrent.scissorEnable = mDefault.scissorEnable;
        mScissorPending = true;
    }
    if ((categories & kCategoryViewport) != 0) {
        std::copy(std::begin(mDefault.viewport), std::end(mDefault.viewport), mCurrent.viewport);
        // Direct3D keeps the depth range inside the viewport structure, so one pending flag covers
        // both.
        mCurrent.minZ = mDefault.minZ;
        mCurrent.maxZ = mDefault.maxZ;
        mViewportPending = true;
        // Clipping is an ordinary render state in Direct3D and can go out at once.
        if (mCurrent.clipping != mDefault.clipping) {
            mCurrent.clipping = mDefault.clipping;
            SendRenderState(D3DRS_CLIPPING, mCurrent.clipping);
        }
    }
    if ((categories & kCategoryFFTransforms) != 0) {
        mCurrent.projection = mDefault.projection;
        Check(mDevice->SetTransform(D3DTS_PROJECTION, &mCurrent.projection));
        if (CopyAndCheckForDiff(mCurrent.model, mDefault.model)) {
            Check(mDevice->SetTransform(D3DTS_WORLD, &mCurrent.model));
        }
    }
    if ((categories & kCategoryFFLights) != 0) {
        mCurrent.numEnabledLights = 0;
        if (mCurrent.ambient != mDefault.ambient) {
            mCurrent.ambient = mDefault.ambient;
            SendRenderState(D3DRS_AMBIENT, mCurrent.ambient);
        }
        const uint32_t lights = std::min(mEnum->IntCap(kIntCapLights + soft), kNumLights);
        for (uint32_t light = 0; light < lights; ++light) {
            // The properties are compared with the default, light by light.
            if (CopyAndCheckForDiff(mCurrent.lights[light], mDefault.lights[light])) {
                Check(mDevice->SetLight(light, &mCurrent.lights[light]));
            }
            // The model has a count of enabled lights but no flag for each, so there is nothing to
            // compare and the switch-off is unconditional.
            Check(mDevice->LightEnable(light, FALSE));
        }
    }
    // The processing mode is part of the material category. If that was reset, the default mode
    // applies; otherwise the device returns to the mode it had on entry.
    const bool wanted = (categories & kCategoryMaterial) != 0 ? mCurrent.softwareVertexProcessing != 0 : before;
    if (wanted != mode) {
        // Must happen before the switch: values set for the software limits may lie beyond what
        // hardware mode accepts. On a mixed device with default 0, mode is 1 and wanted is 0, so
        // pending constants go out first.
        if (mode && AnyPending()) {
            CommitState(kCategoryMaterial | kCategoryGeometry | kCategoryProgramConstants | kCategoryFFLights);
        }
        Check(mDevice->SetSoftwareVertexProcessing(wanted ? TRUE : FALSE));
    }
    CountChange();
}

// Binds a target at once, for instance for a clear, and records it in mShadow only. Width and
// height must be the size of the target. mCurrent keeps the caller's targets, so mShadow and
// mCurrent disagree until RestoreRenderTargetState and the next commit.
void cDeviceStateDX::SetTempRenderTargetState(IDirect3DSurface9* target, IDirect3DSurface9* depthStencil,
                                              uint32_t width, uint32_t height) {
    mShadow.viewport.X = 0;
    mShadow.viewport.Y = 0;
    mShadow.viewport.Width = width;
    mShadow.viewport.Height = height;
    mShadow.scissor = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // SetRenderTarget makes Direct3D reset viewport and scissor to the full target. If the target
    // stays the same, that call is left out, and both have to be set explicitly.
    if (target == mShadow.renderTargets[0]) {
        Check(mDevice->SetViewport(&mShadow.viewport));
        Check(mDevice->SetScissorRect(&mShadow.scissor));
    } else {
        mShadow.renderTargets[0] = target;
        Check(mDevice->SetRenderTarget(0, target));
    }
    // Further targets left bound would receive the output too. Slot 0 is not part of this, since
    // Direct3D does not allow it to be null.
    for (uint32_t i = 1; i < mNumRenderTargets && i < kNumRenderTargets; ++i) {
        if (mShadow.renderTargets[i] != nullptr) {
            mShadow.renderTargets[i] = nullptr;
            Check(mDevice->SetRenderTarget(i, nullptr));
        }
    }
    if (depthStencil != mShadow.depthStencil) {
        mShadow.depthStencil = depthStencil;
        Check(mDevice->SetDepthStencilSurface(depthStencil));
    }
}

// Sends nothing itself. The flags make the next commit look at mCurrent again, which still has the
// targets, viewport and scissor from before.
void cDeviceStateDX::RestoreRenderTargetState() {
    mRenderTargetsPending = true;
    mViewportPending = true;
    mScissorPending = true;
}

// Prepares the device for software processing of vertices into a buffer. Each stage passes its own
// coordinate set through without a transform, and clipping is off. mCurrent is not updated, so it
// no longer matches the device until RestoreFromProcessVerticesState has run.
void cDeviceStateDX::SetTempProcessVerticesState() {
    // The processing uses shaders, streams and constants from the device, so deferred values have
    // to arrive first.
    if (AnyPending()) {
        CommitState(kCategoryMaterial | kCategoryGeometry | kCategoryProgramConstants);
    }
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        // Only deviating stages are touched. If stage 2 reads set 0, a 2 is sent here and the 0
        // comes back in the restore.
        if (mCurrent.stageStates[stage][kTSSTexCoordIndex] != stage) {
            Check(mDevice->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage));
        }
        if (mCurrent.stageStates[stage][kTSSTextureTransformFlags] != 0) {
            Check(mDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0));
        }
    }
    if (mCurrent.clipping != 0) {
        SendRenderState(D3DRS_CLIPPING, 0);
    }
}

// Tests the same conditions as SetTempProcessVerticesState and so sends back exactly the values
// overridden there, as long as mCurrent has not changed in between.
void cDeviceStateDX::RestoreFromProcessVerticesState() {
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        if (mCurrent.stageStates[stage][kTSSTexCoordIndex] != stage) {
            Check(mDevice->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX,
                                                mCurrent.stageStates[stage][kTSSTexCoordIndex]));
        }
        if (mCurrent.stageStates[stage][kTSSTextureTransformFlags] != 0) {
            Check(mDevice->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS,
                                                mCurrent.stageStates[stage][kTSSTextureTransformFlags]));
        }
    }
    if (mCurrent.clipping != 0) {
        SendRenderState(D3DRS_CLIPPING, mCurrent.clipping);
    }
}

bool cDeviceStateDX::ValidProcessVerticesState(cIVertexDeclaration*, bool) {
    return true;
}

// Goes on after a failed check, so that one call can report several problems. Only an unknown
// texture type ends it early.
bool cDeviceStateDX::ValidState(bool report) {
    // The checks read mCurrent while ValidateDevice looks at the device, so the two have to agree
    // first.
    CommitState(kCategoryAll);
    const D3DCAPS9* found = mEnum->Direct3DDeviceCaps();
    const D3DCAPS9 none{};
    const D3DCAPS9& caps = found != nullptr ? *found : none;
    bool valid = true;
    for (uint32_t kind = 0; kind < kNumStateKinds; ++kind) {
        // The compound operator does not short-circuit, so each kind's check runs and can report
        // even after an earlier one failed.
        valid &= kStateValidateDependentFunctions[kind](this, caps, report);
    }
    uint32_t textures = 0;
    for (IDirect3DBaseTexture9* texture : mCurrent.textures) {
        if (texture == nullptr) {
            continue;
        }
        ++textures;
        switch (texture->GetType()) {
        case D3DRTYPE_VOLUMETEXTURE:
            if ((caps.TextureCaps & kTextureCapsVolumeMap) == 0) {
                valid = false;
                if (report) {
                    VX_VALIDATION_MESSAGE("Volume textures are not supported\n");
                }
            }
            break;
        case D3DRTYPE_CUBETEXTURE:
            if ((caps.TextureCaps & kTextureCapsCubeMap) == 0) {
                valid = false;
                if (report) {
                    VX_VALIDATION_MESSAGE("Cube textures are not supported\n");
                }
            }
            break;
        case D3DRTYPE_TEXTURE: break;
        default: return false;
        }
    }
    // This limit concerns the fixed-function stages, so it is tested only without a pixel shader.
    // With a limit of 2, a third bound texture fails.
    if (mCurrent.pixelShader == nullptr && textures > caps.MaxSimultaneousTextures) {
        valid = false;
        if (report) {
            VX_VALIDATION_MESSAGE("Too many textures\n");
        }
    }
    const bool software = mDevice->GetSoftwareVertexProcessing() != FALSE;
    uint32_t buffers = 0;
    uint32_t largestStride = 0;
    bool offsets = false;
    for (uint32_t stream = 0; stream < kNumStreams; ++stream) {
        const cD3DStream& source = mCurrent.streams[stream];
        if (source.buffer == nullptr) {
            continue;
        }
        ++buffers;
        largestStride = std::max(largestStride, source.stride);
        offsets |= source.offset != 0;
        // Software processing reads the buffers with the CPU, and Direct3D wants them created with
        // the matching usage flag for that.
        if (software) {
            D3DVERTEXBUFFER_DESC description{};
            Check(source.buffer->GetDesc(&description));
            if ((description.Usage & kUsageSoftwareProcessing) == 0) {
                valid = false;
                if (report) {
                    VX_VALIDATION_MESSAGE("Vertex buffer at stream %d does not support sw vp\n", static_cast<int>(stream));
                }
            }
        }
    }
    // A reported 0 is read as one stream, so a single bound buffer still passes.
    const uint32_t maxStreams = caps.MaxStreams == 0 ? 1 : caps.MaxStreams;
    // Compares the number of bound buffers with the limit, along with the largest stride found.
    // Offsets other than zero need a capability bit of their own.
    if (buffers > maxStreams || largestStride > caps.MaxStreamStride ||
        (offsets && (caps.DevCaps2 & kDevCaps2StreamOffset) == 0)) {
        valid = false;
        if (report) {
            VX_VALIDATION_MESSAGE("Too many vertex streams, stream stride too large or stream offset not supported\n");
        }
    }
    if (software && mCurrent.indices != nullptr) {
        D3DINDEXBUFFER_DESC description{};
        Check(mCurrent.indices->GetDesc(&description));
        if ((description.Usage & kUsageSoftwareProcessing) == 0) {
            valid = false;
            if (report) {
                VX_VALIDATION_MESSAGE("Index buffer does not support sw vp\n");
            }
        }
    }
    // The driver is asked last, and only if the checks so far passed and the configuration does
    // not rule it out. The number of passes it returns is not used.
    if (valid && !mEnum->BoolConfigFlag(kConfigSkipValidateDevice)) {
        DWORD passes = 0;
        const HRESULT result = mDevice->ValidateDevice(&passes);
        // Any result other than D3D_OK counts as a failure, including success codes with another
        // value.
        if (result != D3D_OK) {
            valid = false;
            if (report) {
                VX_VALIDATION_MESSAGE("ValidateDevice() failed with %s\n", nKJGraphic4::D3DErrorToString(result).c_str());
            }
        }
    }
    return valid;
}

// Checks a single state object against the caps of the requested mode. It neither reads the
// current state nor touches the device, so it can judge an object before it is set.
bool cDeviceStateDX::ValidStateObject(const cStateHeader& state, bool hardwareVertexProcessing, bool report) const {
    const D3DCAPS9* caps = mEnum->Direct3DDeviceCaps(hardwareVertexProcessing);
    // Unlike ValidState, which goes on with zeroed caps, this treats unavailable caps as a
    // failure: the requested mode cannot be judged.
    if (caps == nullptr) {
        if (report) {
            VX_VALIDATION_MESSAGE("Could not get device caps for the requested %s vertex processing mode",
                                  hardwareVertexProcessing ? "hardware" : "software");
        }
        return false;
    }
    // Keeps the index within the table. An id past the end has no check function and is accepted.
    if (state.KindID() >= kNumStateKinds) {
        return true;
    }
    return kStateValidateFunctions[state.KindID()](state, *caps, report);
}

} // namespace nVXGraphic4
