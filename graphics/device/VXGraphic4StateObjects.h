/*
 * Gives each kind of render state its own small polymorphic struct, stamped at construction with a
 * kind id and its own sizeof. The base templates take the concrete struct as a parameter, so one
 * CopyTo body copy-constructs the right type without an override in each struct. Code that holds
 * only a cStateHeader reads the kind id to pick the struct to cast to, and the size to know how
 * much room a copy takes. Many fields use their own numbering, often one below Direct3D's, and
 * have to be translated before they are compared with or passed to the device.
 */
#pragma once

#include <cstdint>
#include <new>

#include "numerics/VXSqMatrix.h"

namespace nVXGraphic4 {

class cISurface;

// The base of every render-state object: the kind id (0 to 32), which every dispatcher switches on, and
// the byte size of the concrete object, so that holders of raw storage can place copies back to back.
class cStateHeader {
public:
    virtual ~cStateHeader() = default;
    // Copy-constructs the whole object at `destination` (at least Size() bytes); nothing for null.
    virtual void CopyTo(void* destination) const = 0;

    uint8_t KindID() const { return mKind; }
    // This is the sizeof of the concrete struct, padding included, so it is a multiple of that
    // struct's alignment.
    uint16_t Size() const { return mSize; }

protected:
    // The size is kept in 16 bits, so a concrete struct has to stay below 65536 bytes.
    cStateHeader(uint8_t kind, uint16_t size) : mKind(kind), mSize(size) {}
    // Copying is protected because a copy made through a header reference would slice off the
    // concrete fields. The concrete structs still copy whole through their implicit constructors.
    cStateHeader(const cStateHeader&) = default;
    cStateHeader& operator=(const cStateHeader&) = default;

private:
    // Fixed at construction. Receivers cast on the strength of this id alone, so an id that does
    // not match the struct would make that cast undefined.
    uint8_t mKind;
    uint16_t mSize;
};

// The stage index lives in a non-template base, so code can read it for any stage kind without
// knowing the concrete struct.
class cTextureStageStateHeader : public cStateHeader {
public:
    uint32_t stage = 0;

protected:
    cTextureStageStateHeader(uint8_t kind, uint16_t size, uint32_t stageIndex)
        : cStateHeader(kind, size), stage(stageIndex) {}
};

// Counterpart of the stage header for kinds that belong to a sampler.
class cSamplerStateHeader : public cStateHeader {
public:
    uint32_t sampler = 0;

protected:
    cSamplerStateHeader(uint8_t kind, uint16_t size, uint32_t samplerIndex)
        : cStateHeader(kind, size), sampler(samplerIndex) {}
};

// Kind has to be the very struct that derives from this template, since both the cast in CopyTo
// and the recorded size rely on it.
template <class Kind> class cStateBase : public cStateHeader {
public:
    void CopyTo(void* destination) const override {
        if (destination != nullptr) {
            // Placement new runs Kind's copy constructor, which also sets up the virtual table of
            // the copy. The storage must be aligned for Kind, and as the copy does not own it, it
            // is ended by an explicit destructor call, not by delete.
            new (destination) Kind(static_cast<const Kind&>(*this));
        }
    }

protected:
    // sizeof(Kind) works here because the constructor body is instantiated only once Kind is
    // complete.
    cStateBase(uint8_t kind) : cStateHeader(kind, sizeof(Kind)) {}
};

template <class Kind> class cTextureStageStateBase : public cTextureStageStateHeader {
public:
    void CopyTo(void* destination) const override {
        if (destination != nullptr) {
            new (destination) Kind(static_cast<const Kind&>(*this));
        }
    }

protected:
    cTextureStageStateBase(uint8_t kind, uint32_t stageIndex)
        : cTextureStageStateHeader(kind, sizeof(Kind), stageIndex) {}
};

template <class Kind> class cSamplerStateBase : public cSamplerStateHeader {
public:
    void CopyTo(void* destination) const override {
        if (destination != nullptr) {
            new (destination) Kind(static_cast<const Kind&>(*this));
        }
    }

protected:
    cSamplerStateBase(uint8_t kind, uint32_t samplerIndex) : cSamplerStateHeader(kind, sizeof(Kind), samplerIndex) {}
};

// The kind ids.
enum tStateKind : uint8_t {
    // The validation tables hold kNumStateKinds entries, 33 at present, filled from a separate
    // list of kinds. A kind added or moved here has to be added or moved in that list too, or
    // lookups by id reach the wrong function.
    kRenderTargetsState = 0, kViewportState, kDepthRangeState, kClippingState, kCullModeState, kFillModeState,
    kShadingState, kColorWriteEnableState, kFogState, kFFLightingState, kFFLight, kFFEnabledLights, kFFMaterial,
    kFFPerVertexColorState, kFFTextureCoordsSourceState, kFFTextureMatrixState, kFFTextureTransformTypeState,
    kAlphaBlendState, kAlphaTestState, kAlphaTestFunction, kDepthTestState, kDepthTestFunction, kStencilState,
    kStencilFunctionState, kStencilOperationState, kTextureBlendState, kColorScalarState, kSpecularAddState,
    kTextureAddressingState, kTexCoordInterpolationState, kTextureFilterState, kTextureMipFilterState,
    kScissorTestState, kNumStateKinds
};

// Fields carry the defaults the device applies at set-up, except where the default depends on the device
// (render targets) or on the stage or set number (texture-coordinate source and interpolation).
struct cRenderTargetsState : cStateBase<cRenderTargetsState> {
    cRenderTargetsState() : cStateBase(kRenderTargetsState) {}
    // Plain pointers: copying the state copies the addresses and does not keep the surfaces alive.
    // A default object fails validation until slot 0 is set.
    cISurface* targets[4] = {};
    // Null is accepted and means no depth/stencil surface.
    cISurface* depthStencil = nullptr;
};

struct cViewportState : cStateBase<cViewportState> {
    cViewportState() : cStateBase(kViewportState) {}
    float left = 0.0f, top = 0.0f, width = 1.0f, height = 1.0f;
    // Copied with the object; nothing reads them.
    float extra0 = 0.0f, extra1 = 0.0f;
};

struct cDepthRangeState : cStateBase<cDepthRangeState> {
    cDepthRangeState() : cStateBase(kDepthRangeState) {}
    float nearZ = 0.0f, farZ = 1.0f;
};

struct cClippingState : cStateBase<cClippingState> {
    cClippingState() : cStateBase(kClippingState) {}
    bool enabled = true;
};

struct cCullModeState : cStateBase<cCullModeState> {
    cCullModeState() : cStateBase(kCullModeState) {}
    // One below Direct3D's D3DCULL values, where none is 1.
    uint8_t mode = 1; // 0 none, 1 clockwise, 2 counter-clockwise
};

struct cFillModeState : cStateBase<cFillModeState> {
    cFillModeState() : cStateBase(kFillModeState) {}
    // Two below Direct3D's D3DFILL values, where point is 1, wireframe 2 and solid 3; there is no
    // value here for point fill.
    uint8_t mode = 1; // 0 wireframe, 1 solid
};

struct cShadingState : cStateBase<cShadingState> {
    cShadingState() : cStateBase(kShadingState) {}
    bool gouraud = true;
};

struct cColorWriteEnableState : cStateBase<cColorWriteEnableState> {
    cColorWriteEnableState() : cStateBase(kColorWriteEnableState) {}
    // One mask for each render target; 15 sets all four channel bits. Any other value needs device
    // support.
    uint8_t masks[4] = {15, 15, 15, 15};
};

struct cFogState : cStateBase<cFogState> {
    cFogState() : cStateBase(kFogState) {}
    bool enabled = false;
    // On by default, so merely setting `enabled` on a default object already requires range fog
    // from the device.
    bool rangeFog = true;
    bool pixelFog = false;
    uint8_t mode = 0;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    float density = 0.0f, start = 1.0f, end = 2.0f;
};

struct cFFLightingState : cStateBase<cFFLightingState> {
    cFFLightingState() : cStateBase(kFFLightingState) {}
    // localViewer is validated even when `lighting` is false.
    bool lighting = true, localViewer = true, normalizeNormals = false;
};

struct cFFLight : cStateBase<cFFLight> {
    cFFLight() : cStateBase(kFFLight) {}
    uint32_t index = 0;
    // Direct3D numbers these 3, 1 and 2, so translating them takes a mapping, not an offset.
    uint32_t type = 0; // 0 directional, 1 point, 2 spot
    float position[3] = {0.0f, 0.0f, 0.0f};
    float direction[3] = {0.0f, 0.0f, -1.0f};
    float diffuse[3] = {0.0f, 0.0f, 0.0f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float attenuation[3] = {0.0f, 0.0f, 0.0f};
    float innerCone = 0.0f, outerCone = 0.0f, range = 1.0f;
};

struct cFFEnabledLights : cStateBase<cFFEnabledLights> {
    cFFEnabledLights() : cStateBase(kFFEnabledLights) {}
    uint32_t count = 0;
    float ambient[3] = {0.0f, 0.0f, 0.0f};
};

struct cFFMaterial : cStateBase<cFFMaterial> {
    cFFMaterial() : cStateBase(kFFMaterial) {}
    // Each colour is alpha, red, green, blue.
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Opaque black with alpha first. D3DCOLORVALUE is ordered red, green, blue, alpha, so a plain
    // memory copy would turn this into red with zero alpha.
    float specular[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float emissive[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float power = 0.0f;
};

struct cFFPerVertexColorState : cStateBase<cFFPerVertexColorState> {
    cFFPerVertexColorState() : cStateBase(kFFPerVertexColorState) {}
    bool enabled = true;
    uint8_t ambientSource = 0, diffuseSource = 1, specularSource = 2, emissiveSource = 0;
};

struct cFFTextureCoordsSourceState : cTextureStageStateBase<cFFTextureCoordsSourceState> {
    // A default argument cannot refer to another parameter, so 0xFFFFFFFF stands for "same as the
    // stage": (3) gives source 3, while (3, 0) makes stage 3 read set 0.
    explicit cFFTextureCoordsSourceState(uint32_t stageIndex = 0, uint32_t sourceValue = 0xFFFFFFFF)
        : cTextureStageStateBase(kFFTextureCoordsSourceState, stageIndex),
          source(sourceValue == 0xFFFFFFFF ? stageIndex : sourceValue) {}
    uint32_t source; // 0-7 a set; 0x100 normal, 0x101 position, 0x102 reflection vector
};

struct cFFTextureMatrixState : cTextureStageStateBase<cFFTextureMatrixState> {
    explicit cFFTextureMatrixState(uint32_t stageIndex = 0)
        : cTextureStageStateBase(kFFTextureMatrixState, stageIndex) {
        // Starts as the identity, so an untouched state leaves coordinates unchanged.
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                matrix(row, column) = row == column ? 1.0f : 0.0f;
            }
        }
    }
    nVXNumerics::cSqMatrix<4, nVXNumerics::cTypeTraits<float>> matrix;
};

struct cFFTextureTransformTypeState : cTextureStageStateBase<cFFTextureTransformTypeState> {
    explicit cFFTextureTransformTypeState(uint32_t stageIndex = 0)
        : cTextureStageStateBase(kFFTextureTransformTypeState, stageIndex) {}
    uint8_t count = 0;
    uint8_t projected = 0;
};

struct cAlphaBlendState : cStateBase<cAlphaBlendState> {
    cAlphaBlendState() : cStateBase(kAlphaBlendState) {}
    bool enabled = false;
    // The factors are bit positions in the blend capabilities: 1 is one and 0 is zero, so the
    // default writes the source colour unchanged. Operation 0 needs no blend-operation capability.
    uint8_t source = 1, destination = 0, operation = 0;
};

struct cAlphaTestState : cStateBase<cAlphaTestState> {
    cAlphaTestState() : cStateBase(kAlphaTestState) {}
    bool enabled = false;
    uint8_t reference = 0;
};

struct cAlphaTestFunction : cStateBase<cAlphaTestFunction> {
    cAlphaTestFunction() : cStateBase(kAlphaTestFunction) {}
    // Comparisons run from 0, never, to 7, always, one below Direct3D's D3DCMP values; the default
    // lets every pixel through.
    uint8_t comparison = 7;
};

struct cDepthTestState : cStateBase<cDepthTestState> {
    cDepthTestState() : cStateBase(kDepthTestState) {}
    bool test = true, write = true;
};

struct cDepthTestFunction : cStateBase<cDepthTestFunction> {
    cDepthTestFunction() : cStateBase(kDepthTestFunction) {}
    // 3 is less-or-equal, in the same numbering as the alpha comparison.
    uint8_t comparison = 3;
};

struct cStencilState : cStateBase<cStencilState> {
    cStencilState() : cStateBase(kStencilState) {}
    bool enabled = false;
    uint32_t writeMask = 0xFFFFFFFF;
};

struct cStencilFunctionState : cStateBase<cStencilFunctionState> {
    cStencilFunctionState() : cStateBase(kStencilFunctionState) {}
    uint8_t comparison = 7;
    uint32_t reference = 0;
    uint32_t readMask = 0xFFFFFFFF;
};

struct cStencilOperationState : cStateBase<cStencilOperationState> {
    cStencilOperationState() : cStateBase(kStencilOperationState) {}
    // 0 is keep, one below D3DSTENCILOP_KEEP.
    uint8_t onFail = 0, onDepthFail = 0, onPass = 0;
};

struct cTextureBlendState : cTextureStageStateBase<cTextureBlendState> {
    explicit cTextureBlendState(uint32_t stageIndex = 0) : cTextureStageStateBase(kTextureBlendState, stageIndex) {}
    // A stage with two operations of two arguments each; result and third arguments are "current".
    static cTextureBlendState TwoArgBlend(uint32_t stageIndex, uint8_t colorOp, uint8_t colorArg1,
                                          uint8_t colorArg2, uint8_t alphaOp, uint8_t alphaArg1, uint8_t alphaArg2) {
        // The parameters share their names with the fields, so each assignment goes through
        // `state`. Starting from a default object leaves resultArg, colorArg0 and alphaArg0 at 0.
        cTextureBlendState state(stageIndex);
        state.colorOp = colorOp;
        state.colorArg1 = colorArg1;
        state.colorArg2 = colorArg2;
        state.alphaOp = alphaOp;
        state.alphaArg1 = alphaArg1;
        state.alphaArg2 = alphaArg2;
        return state;
    }
    uint8_t resultArg = 0;
    // Operations are indices into the validator's translation table, not Direct3D values. Index 0
    // is "disable", so a default object switches its stage off.
    uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0, colorArg0 = 0;
    uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0, alphaArg0 = 0;
};

struct cColorScalarState : cStateBase<cColorScalarState> {
    cColorScalarState() : cStateBase(kColorScalarState) {}
    uint32_t color = 0;
};

struct cSpecularAddState : cStateBase<cSpecularAddState> {
    cSpecularAddState() : cStateBase(kSpecularAddState) {}
    bool enabled = false;
};

struct cTextureAddressingState : cSamplerStateBase<cTextureAddressingState> {
    explicit cTextureAddressingState(uint32_t samplerIndex = 0)
        : cSamplerStateBase(kTextureAddressingState, samplerIndex) {}
    // 0 wrap, 1 mirror, 2 clamp, 3 border, one below the Direct3D values; larger values fail
    // validation.
    uint8_t u = 0, v = 0, w = 0;
};

struct cTexCoordInterpolationState : cStateBase<cTexCoordInterpolationState> {
    explicit cTexCoordInterpolationState(uint8_t set = 0) : cStateBase(kTexCoordInterpolationState), coordSet(set) {}
    // Kept in the struct itself, as this kind has neither a stage nor a sampler header.
    uint8_t coordSet;
    // The bits combine: 3 wraps both u and v.
    uint8_t wrap = 0; // 1 u, 2 v, 4 w, 8 fourth coordinate
};

struct cTextureFilterState : cSamplerStateBase<cTextureFilterState> {
    explicit cTextureFilterState(uint32_t samplerIndex = 0) : cSamplerStateBase(kTextureFilterState, samplerIndex) {}
    // 0 point, 1 linear, 2 anisotropic, one below Direct3D's values. Validation looks at
    // maxAnisotropy only when one of the two is anisotropic.
    uint8_t magnification = 0, minification = 0;
    uint32_t maxAnisotropy = 1;
};

struct cTextureMipFilterState : cSamplerStateBase<cTextureMipFilterState> {
    explicit cTextureMipFilterState(uint32_t samplerIndex = 0)
        : cSamplerStateBase(kTextureMipFilterState, samplerIndex) {}
    // 0 none, 1 point, 2 linear. Unlike the two filters above, this uses Direct3D's own numbers.
    uint8_t filter = 0;
    float lodBias = 0.0f;
};

struct cScissorTestState : cStateBase<cScissorTestState> {
    cScissorTestState() : cStateBase(kScissorTestState) {}
    float left = 0.0f, top = 0.0f, width = 1.0f, height = 1.0f;
    bool enabled = false;
};

} // namespace nVXGraphic4
