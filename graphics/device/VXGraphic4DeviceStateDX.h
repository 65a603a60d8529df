/*
 * Holds the state of a device in several copies and declares the methods that move values between
 * them. What callers ask for goes into mCurrent; where sending is put off, a pending flag or
 * register range is set and CommitState later brings the device up to date, with mShadow as the
 * record of what was sent. mDefault is the copy that resets return to. The state structs build on
 * each other by inheritance, so the blocks, the defaults and the current state share one layout
 * for their common part. State kinds reach the setters through function tables indexed by kind id.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "d3demu/D3D9.h"
#include "graphics/device/VXGraphic4DeviceState.h"

class cIVXOStream;

// The render-state model of one graphics device: a copy of everything last sent to Direct3D, so that only
// changed values go out; render targets, viewport, scissor and program constants deferred to the commit
// before a draw; the default state against which state blocks are captured; and the undo of state set
// outside state blocks when a block is applied.
namespace nVXGraphic4 {

class cStateBlockDX;
class cDeviceStateDX;

// The Direct3D values of the three state enumerations, and their defaults.
extern const uint16_t kRenderStateMap[kNumRenderStates];
// The tables are indexed by the engine's own state enumerations, so the order of entries must
// follow them. Setup and ResetMaterial count through the indices and look up the Direct3D number
// here just before sending.
extern const uint8_t kTextureStageStateMap[kNumTextureStageStates];
extern const uint8_t kSamplerStateMap[kNumSamplerStates];
extern const uint32_t kRenderStateDefaults[kNumRenderStates];
// One row serves all stages. Setup copies it to each stage and then corrects the entries that
// depend on the stage, such as the texture coordinate index.
extern const uint32_t kTextureStageStateDefaults[kNumTextureStageStates];
extern const uint32_t kSamplerStateDefaults[kNumSamplerStates];

// ResetGeometry treats a stream as cleared only when all three fields are zero, since a null
// buffer may still stand beside an old stride or offset.
struct cD3DStream {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t stride = 0;
    uint32_t offset = 0;
};

// What state blocks capture.
struct cStateBlockDevStateStruct {
    // The members have no initialisers, so the constructor has to give them their values. Setup
    // counts on that for whatever its tables and the default functions do not write.
    cStateBlockDevStateStruct();

    // ResetMaterial overwrites these pointers with null and calls no Release, so an entry must not
    // carry a reference of its own.
    IDirect3DBaseTexture9* textures[kNumSamplers];
    uint32_t softwareVertexProcessing;
    IDirect3DVertexShader9* vertexShader;
    IDirect3DPixelShader9* pixelShader;
    uint32_t renderStates[kNumRenderStates];
    uint32_t stageStates[kNumTextureStages][kNumTextureStageStates];
    uint32_t samplerStates[kNumSamplers][kNumSamplerStates];
    D3DMATRIX textureTransforms[kNumTextureStages];
    D3DMATERIAL9 material;
    IDirect3DVertexDeclaration9* declaration;
    cD3DStream streams[kNumStreams];
    IDirect3DIndexBuffer9* indices;
};

// Adds what state blocks do not capture.
struct cDefaultDevStateStruct : cStateBlockDevStateStruct {
    cDefaultDevStateStruct();

    IDirect3DSurface9* renderTargets[kNumRenderTargets];
    IDirect3DSurface9* depthStencil;
    // Setup reads the size again from the back buffer each time, while viewport and scissor below
    // stay fractions and so hold for a new size too.
    uint32_t targetWidth;
    uint32_t targetHeight;
    float scissor[4]; // left, top, right, bottom as fractions of the target
    uint32_t scissorEnable;
    float viewport[4]; // left, top, right, bottom as fractions of the target
    float minZ;
    float maxZ;
    uint32_t clipping;
    D3DMATRIX projection;
    D3DMATRIX model;
    uint32_t ambient;
    uint32_t numEnabledLights;
    D3DLIGHT9 lights[kNumLights];
};

// Capacities of the arrays in cCurrentDevStateStruct. A device may report more registers, so
// ResetToDefaultState takes the smaller number before it clears: 1024 float registers of 16 bytes
// make 16384 bytes.
inline constexpr uint32_t kNumVertexFloatConstants = 1024;
inline constexpr uint32_t kNumVertexIntConstants = 256;
inline constexpr uint32_t kNumVertexBoolConstants = 256;
inline constexpr uint32_t kNumPixelFloatConstants = 224;
inline constexpr uint32_t kNumPixelIntConstants = 16;
inline constexpr uint32_t kNumPixelBoolConstants = 16;

// Only the current state has program constants. The defaults need none, because a reset writes
// zeros, and Setup copies just the base part of this struct into mDefault.
struct cCurrentDevStateStruct : cDefaultDevStateStruct {
    float vertexFloats[kNumVertexFloatConstants][4] = {};
    int32_t vertexInts[kNumVertexIntConstants][4] = {};
    uint32_t vertexBools[kNumVertexBoolConstants] = {};
    float pixelFloats[kNumPixelFloatConstants][4] = {};
    int32_t pixelInts[kNumPixelIntConstants][4] = {};
    uint32_t pixelBools[kNumPixelBoolConstants] = {};
};

// What was last sent to Direct3D for the deferred items.
struct cShadowedDevStateStruct {
    IDirect3DSurface9* renderTargets[kNumRenderTargets] = {};
    IDirect3DSurface9* depthStencil = nullptr;
    // In pixels, as Direct3D takes them, unlike the fractions in cDefaultDevStateStruct.
    D3DVIEWPORT9 viewport{};
    RECT scissor{};
    uint32_t scissorEnable = 0;
};

// The material state changed since a block was applied (the layout of a block's mask section).
#pragma pack(push, 1)
struct tMaterialStateMask {
    // With one bit for each render state, the three words have room for 96 of them.
    uint32_t renderStates[3];
    uint16_t stages;
    uint16_t samplers;
    uint16_t textures;
    uint8_t transforms;
    uint8_t programAndMaterial; // 0x01 material, 0x02 software vertex processing, 0x04 vertex, 0x08 pixel
    uint32_t perStage[kNumTextureStages];
    uint16_t perSampler[kNumSamplers];
};
struct tGeometryStateMask {
    uint16_t streams;
    uint8_t declaration;
    uint8_t indices;
};
#pragma pack(pop)
// The fields before the two arrays take 12 + 6 + 2 = 20 bytes; 8 stages of 4 bytes and 16 samplers
// of 2 bytes add 32 each, which makes 84.
static_assert(sizeof(tMaterialStateMask) == 84);
static_assert(sizeof(tGeometryStateMask) == 4);

inline constexpr uint8_t kMaskMaterial = 0x01;
inline constexpr uint8_t kMaskSoftwareVP = 0x02;
inline constexpr uint8_t kMaskVertexShader = 0x04;
inline constexpr uint8_t kMaskPixelShader = 0x08;

// The capture work area: the differences of a state from the defaults, item by item.
struct cCapturedDifferentialState {
    struct Value {
        uint32_t state;
        uint32_t value;
    };
    void Clear();

    uint32_t categories = 0;
    uint32_t changes = 0;
    // Count and mask describe the same set in two ways: how many leading entries of the list are
    // in use, and which samplers they name. The lists have room for the case where every item
    // differs, so they need no allocation.
    uint32_t textureCount = 0;
    uint32_t textureMask = 0;
    struct {
        uint32_t sampler;
        IDirect3DBaseTexture9* texture;
    } textures[kNumSamplers] = {};
    uint8_t softwareVertexProcessing = 0;
    uint8_t vertexProcessingChanged = 0;
    IDirect3DVertexShader9* vertexShader = nullptr;
    // Null is a possible captured value, so a separate flag has to tell a change to null from no
    // change. The same goes for the declaration and the indices below.
    uint8_t pixelShaderChanged = 0;
    IDirect3DPixelShader9* pixelShader = nullptr;
    uint32_t renderStateCount = 0;
    uint32_t renderStateBits[3] = {};
    Value renderStates[kNumRenderStates] = {};
    uint32_t stageMask = 0;
    uint32_t stageCounts[kNumTextureStages] = {};
    uint32_t stageMasks[kNumTextureStages] = {};
    Value stageStates[kNumTextureStages][kNumTextureStageStates] = {};
    uint32_t samplerMask = 0;
    uint32_t samplerCounts[kNumSamplers] = {};
    uint32_t samplerMasks[kNumSamplers] = {};
    Value samplerStates[kNumSamplers][kNumSamplerStates] = {};
    uint32_t transformCount = 0;
    uint32_t transformMask = 0;
    struct {
        uint32_t stage;
        D3DMATRIX matrix;
    } transforms[kNumTextureStages] = {};
    uint8_t materialChanged = 0;
    D3DMATERIAL9 material{};
    uint8_t declarationChanged = 0;
    IDirect3DVertexDeclaration9* declaration = nullptr;
    uint32_t streamCount = 0;
    uint32_t streamMask = 0;
    struct {
        uint32_t stream;
        cD3DStream source;
    } streams[kNumStreams] = {};
    uint8_t indicesChanged = 0;
    IDirect3DIndexBuffer9* indices = nullptr;

    // The parameter types limit the comparison to what state blocks capture; render targets,
    // lights and program constants cannot get in.
    void ComputeDifferential(uint32_t categories, const cStateBlockDevStateStruct& defaults,
                             const cStateBlockDevStateStruct& current);
    // Writes the block data; with a null buffer only measures it. With a buffer every Direct3D pointer
    // written gets one reference.
    uint32_t WriteToMemoryBuffer(uint8_t* buffer) const;
};

// Setup attaches the Direct3D device and Shutdown detaches it. The methods that send state use
// mDevice without a null test, so they may be called only between those two.
class cDeviceStateDX : public cIDeviceState {
public:
    explicit cDeviceStateDX(cIDeviceDX* device, cIDeviceEnumDX* deviceEnum);
    ~cDeviceStateDX() override;
    cDeviceStateDX(const cDeviceStateDX&) = delete;
    cDeviceStateDX& operator=(const cDeviceStateDX&) = delete;

    // cIVXUnknown
    bool QueryInterface(uint32_t iid, void** out) override;
    // The count starts at 0, so whoever creates the object has to take the first reference.
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    // cIDeviceState
    cIDevice* AsIDevice() override;
    cIDeviceEnum* AsIDeviceEnum() override;
    cIDeviceResourceManager* AsIDeviceResourceManager() override;
    // The argument is a set of category bits, and the state values of categories not named are
    // kept.
    void ResetToDefaultState(uint32_t categories) override;
    void CaptureState(uint32_t categories, cIStateBlock** out) override;
    void SetStateBlock(cIStateBlock* block) override;
    void SetStateObject(const cStateHeader& state) override;
    void SetTexture(uint32_t sampler, cITextureBase* texture) override;
    void SetVertexProgram(cIShaderProgram* program) override;
    void SetPixelProgram(cIShaderProgram* program) override;
    void SetVertexDeclaration(cIVertexDeclaration* declaration) override;
    void SetVertexComponentArray(uint32_t stream, cIVertexBuffer* buffer, uint32_t stride, uint32_t offset) override;
    void SetVertexIndexArray(cIVertexBuffer* buffer) override;
    // The constant setters return a pointer instead of taking data. The caller fills in the
    // registers through it: four components for a float or int register, one for a bool.
    float* SetVertexProgramFloatConstants(uint32_t start, uint32_t count) override;
    int32_t* SetVertexProgramIntConstants(uint32_t start, uint32_t count) override;
    uint32_t* SetVertexProgramBoolConstants(uint32_t start, uint32_t count) override;
    float* SetPixelProgramFloatConstants(uint32_t start, uint32_t count) override;
    int32_t* SetPixelProgramIntConstants(uint32_t start, uint32_t count) override;
    uint32_t* SetPixelProgramBoolConstants(uint32_t start, uint32_t count) override;
    void SetFFProjectionMatrix(const tMatrix4f& matrix) override;
    void SetFFModelTransform(const nVXCompGeom::cAffineTransform& transform) override;
    bool ValidProcessVerticesState(cIVertexDeclaration* declaration, bool report) override;
    bool ValidState(bool report) override;
    const cIDevice* AsIDevice() const override;
    const cIDeviceEnum* AsIDeviceEnum() const override;
    const cIDeviceResourceManager* AsIDeviceResourceManager() const override;
    bool ValidStateObject(const cStateHeader& state, bool hardwareVertexProcessing, bool report) const override;
    uint32_t ChangeCounter() const override { return mChangeCounter; }

    // The setters of the state kinds' apply functions.
    void SetRenderState(tRenderState state, uint32_t value);
    // The two arrays run in parallel. A state here is an index into kRenderStateMap, whereas
    // SendRenderState takes the Direct3D number.
    void SetRenderStates(uint32_t count, const tRenderState* states, const uint32_t* values);
    void SetTextureStageState(uint32_t stage, tTextureStageState state, uint32_t value);
    void SetTextureStageStates(uint32_t stage, uint32_t count, const tTextureStageState* states,
                               const uint32_t* values);
    void SetSamplerStates(uint32_t sampler, uint32_t count, const tSamplerState* states, const uint32_t* values);
    void SetTextureTransformState(uint32_t stage, const tMatrix4f& matrix);
    void SetMaterialState(const D3DMATERIAL9& material);
    void SetRenderTargetState(cISurface* const* targets, cISurface* depthStencil);
    void SetViewportRectState(float left, float top, float right, float bottom);
    void SetScissorState(float left, float top, float right, float bottom, bool enable);
    void SetDepthRangeState(float minZ, float maxZ);
    void SetClippingEnableState(uint32_t enable);
    void SetNumEnabledLightsState(uint32_t count, uint32_t ambient);
    void SetLightState(uint32_t index, const D3DLIGHT9& light);
    void CommitState(uint32_t categories);

    // Life cycle.
    void Setup(IDirect3DDevice9* device);
    // Gives back the references to the applied blocks and forgets the device, but keeps the
    // defaults for a later Setup.
    void Shutdown();
    // Leaves mCurrent alone, so RestoreRenderTargetState finds the wanted targets there and
    // nothing has to be saved.
    void SetTempRenderTargetState(IDirect3DSurface9* target, IDirect3DSurface9* depthStencil, uint32_t width,
                                  uint32_t height);
    void RestoreRenderTargetState();
    // Also leaves mCurrent alone; RestoreFromProcessVerticesState reads from it what to send
    // again.
    void SetTempProcessVerticesState();
    void RestoreFromProcessVerticesState();

    // State blocks.
    void RemoveStateBlock(cStateBlockDX* block);
    void PrintDeviceInfo(cIVXOStream* stream) const;
    size_t NumRegisteredStateBlocks() const { return mBlocks.size(); }

    // Reading the state (validation, tests).
    const cCurrentDevStateStruct& Current() const { return mCurrent; }
    const cDefaultDevStateStruct& Defaults() const { return mDefault; }
    const cShadowedDevStateStruct& Shadow() const { return mShadow; }
    const tMaterialStateMask& NonStateBlockMaterialMask() const { return mNonSBMaterial; }
    const tGeometryStateMask& NonStateBlockGeometryMask() const { return mNonSBGeometry; }
    IDirect3DDevice9* Direct3DDevice() const { return mDevice; }
    const cIDeviceEnumDX* DeviceEnum() const { return mEnum; }
    bool AnyPending() const;

    // R(x): the nearest integer in single precision, exact halves rounded down.
    static int32_t RoundHalfDown(float x);

private:
    // The six constant arrays, in commit order.
    enum tConstantArray { kVertexFloat, kVertexInt, kVertexBool, kPixelFloat, kPixelInt, kPixelBool, kNumArrays };

    void Check(HRESULT result) const;
    void CountChange() { ++mChangeCounter; }
    void* ReserveConstants(tConstantArray array, uint32_t start, uint32_t count);
    // The range includes start but not end: a reset of the first 32 registers passes 0 and 32.
    void MarkConstantsPending(tConstantArray array, uint32_t start, uint32_t end);
    void SetSoftwareVertexProcessingFlag(uint32_t software);
    // Callers store the value in mCurrent themselves. SetTempProcessVerticesState leaves that step
    // out, so that the clipping value can be restored.
    void SendRenderState(uint32_t d3dState, uint32_t value);

    // State blocks.
    void SetMaterialStateBlock();
    void SetGeometryStateBlock();
    void UndoNonSBMaterialState();
    void UndoNonSBGeometryState();
    void ResetMaterial();
    // The argument is the stream count of the vertex processing mode in force and must not exceed
    // kNumStreams.
    void ResetGeometry(uint32_t streamCount);

    uint32_t mRefCount = 0;
    cIDeviceDX* mOwner;
    cIDeviceEnumDX* mEnum;
    IDirect3DDevice9* mDevice = nullptr;

    // Set by the first Setup. Later calls keep the defaults and refresh only the entries that
    // depend on the device.
    bool mDefaultsInitialised = false;
    bool mHardwareTnL = false;
    uint8_t mNumRenderTargets = 1;
    // Goes up once for each ResetToDefaultState call, even if nothing differed.
    uint32_t mChangeCounter = 0;

    // Each mask is relative to the block applied last, so it is cleared at the same time as that
    // block is released.
    tMaterialStateMask mNonSBMaterial{};
    tGeometryStateMask mNonSBGeometry{};

    bool mRenderTargetsPending = false;
    bool mViewportPending = false;
    bool mScissorPending = false;
    // One start and one end for each array, so the pending registers form a single span, which may
    // take in untouched registers between two writes. Setup marks a span as empty with start
    // 0x7FFFFFFF and end 0.
    uint32_t mConstantEnds[kNumArrays] = {};
    uint32_t mConstantStarts[kNumArrays];

    // An applied block is held with a reference, which the resets and Shutdown release before they
    // clear the pointer.
    cStateBlockDX* mMaterialBlock = nullptr;
    cStateBlockDX* mGeometryBlock = nullptr;

    cCurrentDevStateStruct mCurrent;
    cShadowedDevStateStruct mShadow;
    cDefaultDevStateStruct mDefault;

    // There is a single work area, so one capture has to be finished before the next begins.
    cCapturedDifferentialState mCapture;
    std::vector<cStateBlockDX*> mBlocks;

    friend class cStateBlockDX;
};

// The 33 kinds by kind id: X(name, class).
#define VX_GRAPHIC4_STATE_KINDS(X)                                                                             \
    X(RenderTargets, cRenderTargetsState) X(Viewport, cViewportState) X(DepthRange, cDepthRangeState)          \
    X(Clipping, cClippingState) X(CullMode, cCullModeState) X(FillMode, cFillModeState)                        \
    X(Shading, cShadingState) X(ColorWriteEnable, cColorWriteEnableState) X(Fog, cFogState)                    \
    X(FFLighting, cFFLightingState) X(FFLight, cFFLight) X(FFEnabledLights, cFFEnabledLights)                  \
    X(FFMaterial, cFFMaterial) X(FFPerVertexColor, cFFPerVertexColorState)                                     \
    X(FFTextureCoordsSource, cFFTextureCoordsSourceState) X(FFTextureMatrix, cFFTextureMatrixState)            \
    X(FFTextureTransformType, cFFTextureTransformTypeState) X(AlphaBlend, cAlphaBlendState)                    \
    X(AlphaTest, cAlphaTestState) X(AlphaTestFunction, cAlphaTestFunction) X(DepthTest, cDepthTestState)       \
    X(DepthTestFunction, cDepthTestFunction) X(Stencil, cStencilState) X(StencilFunction, cStencilFunctionState) \
    X(StencilOperation, cStencilOperationState) X(TextureBlend, cTextureBlendState)                            \
    X(ColorScalar, cColorScalarState) X(SpecularAdd, cSpecularAddState)                                        \
    X(TextureAddressing, cTextureAddressingState) X(TexCoordInterpolation, cTexCoordInterpolationState)        \
    X(TextureFilter, cTextureFilterState) X(TextureMipFilter, cTextureMipFilterState)                          \
    X(ScissorTest, cScissorTestState)

// Declares four functions for a kind. X(Fog, cFogState), for example, gives FogStateApply,
// FogStateApplyDefault, FogStateValidate and FogStateValidateDependentState; the class name is not
// used here.
#define VX_GRAPHIC4_DECLARE_STATE_FUNCTIONS(name, type)                                                        \
    void name##StateApply(const cStateHeader& state, cDeviceStateDX* deviceState);                             \
    void name##StateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9& caps);                           \
    bool name##StateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report);                    \
    bool name##StateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps, bool report);
VX_GRAPHIC4_STATE_KINDS(VX_GRAPHIC4_DECLARE_STATE_FUNCTIONS)
#undef VX_GRAPHIC4_DECLARE_STATE_FUNCTIONS

// The apply and apply-default functions of the 33 kinds, by kind id.
using tStateApplyFunction = void (*)(const cStateHeader& state, cDeviceStateDX* deviceState);
using tStateApplyDefaultFunction = void (*)(cDeviceStateDX* deviceState, const D3DCAPS9& caps);
// The entries must stand in the order of the kind list, since they are picked by kind id. Setup
// runs through them from 0, so the defaults of the render targets are applied first.
extern const tStateApplyFunction kStateApplyFunctions[kNumStateKinds];
extern const tStateApplyDefaultFunction kStateApplyDefaultFunctions[kNumStateKinds];

// The object and dependent-state checks of the 33 kinds, by kind id.
using tStateValidateFunction = bool (*)(const cStateHeader& state, const D3DCAPS9& caps, bool report);
using tStateValidateDependentFunction = bool (*)(const cDeviceStateDX* deviceState, const D3DCAPS9& caps,
                                                 bool report);
// ValidStateObject picks one entry by the object's kind id, while ValidState runs the whole
// dependent table below.
extern const tStateValidateFunction kStateValidateFunctions[kNumStateKinds];
extern const tStateValidateDependentFunction kStateValidateDependentFunctions[kNumStateKinds];

// The colour packing of the fog and ambient kinds: round(256 c) clamped, red first, 0xFF last.
uint32_t PackFogColor(float red, float green, float blue);
// A texture-argument code as a Direct3D argument: the modifier bits kept, the source translated.
uint32_t ConvertArgToDirectX(uint8_t code);

} // namespace nVXGraphic4
