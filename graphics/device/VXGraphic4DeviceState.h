/*
 * Defines the dense numbering of the render, texture-stage and sampler states, the category bits,
 * the slot counts, and the abstract interfaces that set, capture and restore device state. Callers
 * pass state objects, programs, buffers and constants through the device-state interface. Category
 * bits select what a reset or a capture covers, and a captured block goes back through the same
 * interface. The dense values suit table indexes and need translating before they reach Direct3D.
 */
#pragma once

#include <cstdint>

#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"

// The device-state interface through which renderers set state, and the state-block interface. Both
// are implemented in VXGraphic4DeviceStateDX.h and VXGraphic4StateBlockDX.h.
namespace nVXGraphic4 {

// The render states, numbered densely; each stands for one Direct3D render state (see the map in
// VXGraphic4DeviceStateDX.cpp).
enum tRenderState : uint32_t {
    kRSLastPixel = 0,
    kRSWrap0 = 1, // kRSWrap0 + n is the wrap state of coordinate set n (0 to 15)
    // The sixteen wrap states fill 1 to 16, so coordinate set 5 has value 6. Nothing may be
    // inserted between them, or the addition breaks.
    kRSWrap15 = 16,
    kRSClipPlaneEnable = 17,
    // The four colour write masks match the four render targets, one for each.
    kRSColorWriteEnable = 18,
    kRSColorWriteEnable1 = 19,
    kRSColorWriteEnable2 = 20,
    kRSColorWriteEnable3 = 21,
    kRSSRGBWriteEnable = 22,
    kRSLighting = 23,
    kRSLocalViewer = 24,
    kRSNormalizeNormals = 25,
    kRSSpecularEnable = 26,
    kRSColorVertex = 27,
    kRSAmbientMaterialSource = 28,
    kRSDiffuseMaterialSource = 29,
    kRSSpecularMaterialSource = 30,
    kRSEmissiveMaterialSource = 31,
    kRSMultisampleAntialias = 32,
    kRSMultisampleMask = 33,
    kRSFogEnable = 34,
    kRSFogColor = 35,
    kRSFogTableMode = 36,
    kRSFogVertexMode = 37,
    kRSFogStart = 38,
    kRSFogEnd = 39,
    kRSFogDensity = 40,
    kRSRangeFogEnable = 41,
    // Direct3D 9 takes the fog start, end and density as the bits of a float in a 32-bit word:
    // 1.0f is passed as 0x3F800000. The depth biases, point sizes and tessellation levels below
    // work the same way.
    kRSFillMode = 42,
    kRSShadeMode = 43,
    kRSCullMode = 44,
    kRSZEnable = 45,
    kRSZWriteEnable = 46,
    kRSZFunc = 47,
    kRSAlphaTestEnable = 48,
    kRSAlphaRef = 49,
    kRSAlphaFunc = 50,
    kRSAlphaBlendEnable = 51,
    // In Direct3D 9 the separate alpha blend operation and factors take effect only while this is
    // on.
    kRSSeparateAlphaBlendEnable = 52,
    kRSBlendFactor = 53,
    kRSBlendOp = 54,
    kRSBlendOpAlpha = 55,
    kRSSrcBlend = 56,
    kRSSrcBlendAlpha = 57,
    kRSDestBlend = 58,
    kRSDestBlendAlpha = 59,
    kRSTextureFactor = 60,
    kRSStencilEnable = 61,
    // In Direct3D 9 the CCW stencil states below apply only while this is on.
    kRSTwoSidedStencilMode = 62,
    kRSStencilWriteMask = 63,
    kRSStencilRef = 64,
    kRSStencilMask = 65,
    kRSStencilFail = 66,
    kRSCCWStencilFail = 67,
    kRSStencilZFail = 68,
    kRSCCWStencilZFail = 69,
    kRSStencilPass = 70,
    kRSCCWStencilPass = 71,
    kRSStencilFunc = 72,
    kRSCCWStencilFunc = 73,
    kRSDepthBias = 74,
    kRSSlopeScaleDepthBias = 75,
    kRSPointSizeMin = 76,
    kRSPointSizeMax = 77,
    kRSPointSpriteEnable = 78,
    kRSPatchEdgeStyle = 79,
    kRSPositionDegree = 80,
    kRSNormalDegree = 81,
    kRSMinTessellationLevel = 82,
    kRSMaxTessellationLevel = 83,
    kRSEnableAdaptiveTessellation = 84,
    kRSAdaptiveTessX = 85,
    kRSAdaptiveTessY = 86,
    kRSAdaptiveTessZ = 87,
    kRSAdaptiveTessW = 88,
    // One past the last state. A state added above must keep the values dense and raise this
    // count, or a table sized by it is too short.
    kNumRenderStates = 89
};

// The order is not Direct3D's: the two Arg0 entries stand beside their group here, while Direct3D
// numbers them apart from it. A value therefore cannot be turned into a Direct3D state by a cast
// or a fixed offset.
enum tTextureStageState : uint32_t {
    kTSSColorOp = 0,
    kTSSColorArg0,
    kTSSColorArg1,
    kTSSColorArg2,
    kTSSAlphaOp,
    kTSSAlphaArg0,
    kTSSAlphaArg1,
    kTSSAlphaArg2,
    kTSSResultArg,
    kTSSConstant,
    kTSSTexCoordIndex,
    kTSSTextureTransformFlags,
    kTSSBumpEnvMat00,
    kTSSBumpEnvMat01,
    kTSSBumpEnvMat10,
    kTSSBumpEnvMat11,
    kTSSBumpEnvLScale,
    kTSSBumpEnvLOffset,
    // Comes to 18 by counting on from 0, so it stays right as long as it remains last.
    kNumTextureStageStates
};

// Value n stands for the Direct3D sampler state n + 1.
enum tSamplerState : uint32_t {
    kSampAddressU = 0,
    kSampAddressV,
    kSampAddressW,
    kSampBorderColor,
    // By the offset of one, value 4 here is Direct3D's D3DSAMP_MAGFILTER, 5. Reordering any entry
    // breaks that rule.
    kSampMagFilter,
    kSampMinFilter,
    kSampMipFilter,
    kSampMipMapLODBias,
    kSampMaxMipLevel,
    kSampMaxAnisotropy,
    kSampSRGBTexture,
    kSampElementIndex,
    kSampDMapOffset,
    // Comes to 13, so the valid values are 0 to 12 and the Direct3D states 1 to 13.
    kNumSamplerStates
};

// State categories; the same bits are the categories of a state block.
enum tStateCategory : uint32_t {
    // Each category is one bit, so they combine with OR: material and viewport together are 0x11.
    kCategoryMaterial = 0x01,
    kCategoryGeometry = 0x02,
    kCategoryProgramConstants = 0x04,
    kCategoryRenderTargets = 0x08,
    kCategoryViewport = 0x10,
    kCategoryFFTransforms = 0x20,
    kCategoryFFLights = 0x40,
    // The OR of the seven bits above; a new category needs the next bit, 0x80, and a wider mask
    // here.
    kCategoryAll = 0x7F
};

// The fixed-function stages are fewer than the samplers, so a sampler index of 8 or more has no
// texture stage.
inline constexpr uint32_t kNumTextureStages = 8;
inline constexpr uint32_t kNumSamplers = 16;
inline constexpr uint32_t kNumStreams = 16;
inline constexpr uint32_t kNumLights = 16;
inline constexpr uint32_t kNumRenderTargets = 4;

using tMatrix4f = nVXNumerics::cSqMatrix<4, nVXNumerics::cTypeTraits<float>>;

// Being a device resource, a block can be registered with the resource manager and shut down
// around a device set-up. A holder should expect its categories to turn 0.
class cIStateBlock : public cIDeviceResource {
public:
    static constexpr uint32_t kIID = 0xC9714531;
    // The tStateCategory bits the block was captured with; 0 once the block was shut down.
    virtual uint32_t Categories() const = 0;
    virtual ~cIStateBlock() = default;
};

// The state setters are kept apart from the const queries, and the owning device, its enumeration
// and its resource manager can be reached from here.
class cIDeviceState : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9B81AED2;

    virtual cIDevice* AsIDevice() = 0;
    virtual cIDeviceEnum* AsIDeviceEnum() = 0;
    virtual cIDeviceResourceManager* AsIDeviceResourceManager() = 0;
    // Takes an OR of tStateCategory bits, as CaptureState does.
    virtual void ResetToDefaultState(uint32_t categories) = 0;
    virtual void CaptureState(uint32_t categories, cIStateBlock** out) = 0;
    virtual void SetStateBlock(cIStateBlock* block) = 0;
    virtual void SetStateObject(const cStateHeader& state) = 0;
    virtual void SetTexture(uint32_t sampler, cITextureBase* texture) = 0;
    virtual void SetVertexProgram(cIShaderProgram* program) = 0;
    virtual void SetPixelProgram(cIShaderProgram* program) = 0;
    virtual void SetVertexDeclaration(cIVertexDeclaration* declaration) = 0;
    virtual void SetVertexComponentArray(uint32_t stream, cIVertexBuffer* buffer, uint32_t stride,
                                         uint32_t offset) = 0;
    virtual void SetVertexIndexArray(cIVertexBuffer* buffer) = 0;
    // The constant reservations: widen the pending range and return element `start` of the array, into
    // which the caller writes `count` registers; null when the range does not fit the array.
    virtual float* SetVertexProgramFloatConstants(uint32_t start, uint32_t count) = 0;
    // An int register in Direct3D 9 holds four integers, as a float register holds four floats, so
    // a count of 2 means eight values to write.
    virtual int32_t* SetVertexProgramIntConstants(uint32_t start, uint32_t count) = 0;
    // A bool register holds a single value, so here a count of 2 means two values.
    virtual uint32_t* SetVertexProgramBoolConstants(uint32_t start, uint32_t count) = 0;
    // As with the vertex constants, check for null before writing and stay within `count`
    // registers, since the pending range covers no more than was reserved.
    virtual float* SetPixelProgramFloatConstants(uint32_t start, uint32_t count) = 0;
    virtual int32_t* SetPixelProgramIntConstants(uint32_t start, uint32_t count) = 0;
    virtual uint32_t* SetPixelProgramBoolConstants(uint32_t start, uint32_t count) = 0;
    virtual void SetFFProjectionMatrix(const tMatrix4f& matrix) = 0;
    virtual void SetFFModelTransform(const nVXCompGeom::cAffineTransform& transform) = 0;
    virtual bool ValidProcessVerticesState(cIVertexDeclaration* declaration, bool report) = 0;
    virtual bool ValidState(bool report) = 0;
    virtual const cIDevice* AsIDevice() const = 0;
    virtual const cIDeviceEnum* AsIDeviceEnum() const = 0;
    virtual const cIDeviceResourceManager* AsIDeviceResourceManager() const = 0;
    // Judges the state object for the kind of vertex processing passed in, so the caller can ask
    // about either kind.
    virtual bool ValidStateObject(const cStateHeader& state, bool hardwareVertexProcessing, bool report) const = 0;
    virtual uint32_t ChangeCounter() const = 0;
    virtual ~cIDeviceState() = default;
};

} // namespace nVXGraphic4
