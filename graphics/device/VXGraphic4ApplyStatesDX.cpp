/*
 * Translates render-state objects into Direct3D values and hands them to the device state. Each
 * apply function casts the common header to its own state type, converts the fields where the
 * numbering differs, and calls a setter, often with parallel arrays of state names and values. The
 * default functions build default objects, one or one per index, and send them through the same
 * apply functions, so both paths share one conversion. Two tables at the end, indexed by state
 * kind, are how a caller reaches the right function.
 */
#include <algorithm>
#include <bit>
#include <cstring>

#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "system/KJStd.h"

// Applying the render-state objects: each kind turns its fields into the device state's shadowing
// setters; each kind's default object is applied at set-up.
namespace nVXGraphic4 {

namespace {

// Direct3D takes float states such as fog distances as a DWORD with the float's bit pattern; a
// numeric cast would turn 0.5 into 0.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// round(256 c) clamped to 0-255: adding 49152 (1.5 * 2^15, where a float step is 1/256) rounds c to
// 1/256 and leaves round(256 c) in the low mantissa bits above the 0.5 bit.
uint32_t PackChannel(float channel) {
    // The first clamp keeps the sum between 32768 and 65536, where the 1/256 step holds. For 0.5
    // the sum is 49152.5, its mantissa 0x400080, and the result 128. For 1.0 the result is 256,
    // which the last clamp brings to 255.
    const float biased = std::clamp(channel, -1.0f, 2.0f) + 49152.0f;
    const int32_t value = static_cast<int32_t>(std::bit_cast<uint32_t>(biased) & 0x7FFFFF) - 0x400000;
    return static_cast<uint32_t>(std::clamp(value, 0, 255));
}

// The Direct3D texture operations of the 24 codes.
constexpr uint8_t kTextureOps[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 16, 12, 13, 14, 18, 20, 19, 21, 22, 23, 24, 25, 26};
// The Direct3D arguments of the six sources.
constexpr uint8_t kTextureArgs[6] = {1, 5, 2, 0, 4, 3};

// The table differs from a plain +1 in places: code 8 gives 9, but code 9 gives 11, code 10 gives
// 10 and code 11 gives 16. Codes from 24 up pass unchanged, which also keeps the index inside the
// table.
uint32_t ConvertOpToDirectX(uint8_t code) {
    return code < 24 ? kTextureOps[code] : code;
}

// The cast is unchecked. The object behind the header must really be a T, so a state has to reach
// the function of its own kind; otherwise the fields are read with the wrong layout.
template <class T> const T& As(const cStateHeader& state) {
    return static_cast<const T&>(state);
}

} // namespace

uint32_t PackFogColor(float red, float green, float blue) {
    return PackChannel(red) << 24 | PackChannel(green) << 16 | PackChannel(blue) << 8 | 0xFF;
}

// The low four bits select the source and the high four carry modifier flags that pass through
// untouched. Code 0x11 has source 1, which maps to 5, and so becomes 0x15. Sources 6 to 15 keep
// their number.
uint32_t ConvertArgToDirectX(uint8_t code) {
    const uint32_t source = code & 0x0F;
    return (code & 0xF0u) | (source < 6 ? kTextureArgs[source] : source);
}

void RenderTargetsStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cRenderTargetsState>(state);
    deviceState->SetRenderTargetState(s.targets, s.depthStencil);
}

void ViewportStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    // The last two fields are the right and bottom fractions; callers fill the corners.
    const auto& s = As<cViewportState>(state);
    deviceState->SetViewportRectState(s.left, s.top, s.width, s.height);
}

void DepthRangeStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cDepthRangeState>(state);
    deviceState->SetDepthRangeState(s.nearZ, s.farZ);
}

void ClippingStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    deviceState->SetClippingEnableState(As<cClippingState>(state).enabled ? 1 : 0);
}

void CullModeStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    // Stored modes count from 0 and Direct3D's cull modes from 1, so 0 becomes D3DCULL_NONE.
    deviceState->SetRenderState(kRSCullMode, As<cCullModeState>(state).mode + 1u);
}

void FillModeStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    // The shift is 2 rather than 1 because the stored modes begin at wireframe: 0 becomes
    // D3DFILL_WIREFRAME and 1 becomes D3DFILL_SOLID. Direct3D's point fill, 1, lies below that
    // range.
    deviceState->SetRenderState(kRSFillMode, As<cFillModeState>(state).mode + 2u);
}

void ShadingStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    deviceState->SetRenderState(kRSShadeMode, As<cShadingState>(state).gouraud ? 2u : 1u);
}

void ColorWriteEnableStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cColorWriteEnableState>(state);
    // The two arrays are matched by position, here and in the other functions that set several
    // states at once. Reordering or inserting an entry in one requires the same change in the
    // other, and in the count passed along.
    static constexpr tRenderState kStates[4] = {kRSColorWriteEnable, kRSColorWriteEnable1, kRSColorWriteEnable2,
                                                kRSColorWriteEnable3};
    const uint32_t values[4] = {s.masks[0], s.masks[1], s.masks[2], s.masks[3]};
    deviceState->SetRenderStates(4, kStates, values);
}

void FogStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFogState>(state);
    static constexpr tRenderState kStates[8] = {kRSFogEnable,    kRSRangeFogEnable, kRSFogColor, kRSFogTableMode,
                                                kRSFogVertexMode, kRSFogDensity,    kRSFogStart, kRSFogEnd};
    // Fog is computed either per pixel (table mode) or per vertex, and the unused mode is set to
    // 0, D3DFOG_NONE. With mode 3, pixel fog sends table 3 and vertex 0; without it the two swap.
    // Writing both each time clears whatever the previous fog state left in the other one. The
    // mode itself is sent without a shift.
    const uint32_t values[8] = {s.enabled ? 1u : 0u,
                                s.rangeFog ? 1u : 0u,
                                PackFogColor(s.red, s.green, s.blue),
                                s.pixelFog ? s.mode : 0u,
                                s.pixelFog ? 0u : s.mode,
                                Bits(s.density),
                                Bits(s.start),
                                Bits(s.end)};
    deviceState->SetRenderStates(8, kStates, values);
}

void FFLightingStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFLightingState>(state);
    static constexpr tRenderState kStates[3] = {kRSLighting, kRSLocalViewer, kRSNormalizeNormals};
    const uint32_t values[3] = {s.lighting ? 1u : 0u, s.localViewer ? 1u : 0u, s.normalizeNormals ? 1u : 0u};
    deviceState->SetRenderStates(3, kStates, values);
}

void FFLightStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFLight>(state);
    // Zeroing the structure also leaves the light's own ambient colour at 0. Ambient light comes
    // from the global value set with the enabled light count instead.
    D3DLIGHT9 light{};
    // Any type other than 0 or 1 becomes a spot light.
    light.Type = s.type == 0 ? D3DLIGHT_DIRECTIONAL : s.type == 1 ? D3DLIGHT_POINT : D3DLIGHT_SPOT;
    light.Diffuse = {s.diffuse[0], s.diffuse[1], s.diffuse[2], 0.0f};
    light.Specular = {s.specular[0], s.specular[1], s.specular[2], 0.0f};
    light.Position = {s.position[0], s.position[1], s.position[2]};
    light.Direction = {s.direction[0], s.direction[1], s.direction[2]};
    light.Range = s.range;
    light.Falloff = 1.0f;
    light.Attenuation0 = s.attenuation[0];
    light.Attenuation1 = s.attenuation[1];
    light.Attenuation2 = s.attenuation[2];
    light.Theta = s.innerCone;
    light.Phi = s.outerCone;
    deviceState->SetLightState(s.index, light);
}

void FFEnabledLightsStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFEnabledLights>(state);
    // Packed channels stop at 255, so ambient light is stored at a quarter to leave room above
    // 1.0: a channel of 2.0 becomes 0.5 and packs to 128, where unscaled it would be cut to 255.
    // FFMaterialStateApply multiplies the material's ambient colour by 4 to restore the product,
    // so the two factors must change together.
    deviceState->SetNumEnabledLightsState(
        s.count, PackFogColor(s.ambient[0] * 0.25f, s.ambient[1] * 0.25f, s.ambient[2] * 0.25f));
}

void FFMaterialStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFMaterial>(state);
    // The stored colours are alpha, red, green, blue.
    auto colour = [](const float* argb, float scale) {
        // D3DCOLORVALUE is ordered red, green, blue, alpha, so the leading alpha moves to the end:
        // {1, 0.2, 0.4, 0.6} at scale 1 becomes {0.2, 0.4, 0.6, 1}. The scale applies to alpha as
        // well.
        return D3DCOLORVALUE{argb[1] * scale, argb[2] * scale, argb[3] * scale, argb[0] * scale};
    };
    D3DMATERIAL9 material{};
    material.Diffuse = colour(s.diffuse, 1.0f);
    // The factor 4 undoes the quarter scale of the global ambient light in
    // FFEnabledLightsStateApply.
    material.Ambient = colour(s.ambient, 4.0f);
    material.Specular = colour(s.specular, 1.0f);
    material.Emissive = colour(s.emissive, 1.0f);
    material.Power = s.power;
    deviceState->SetMaterialState(material);
}

void FFPerVertexColorStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFPerVertexColorState>(state);
    static constexpr tRenderState kStates[5] = {kRSColorVertex, kRSAmbientMaterialSource, kRSDiffuseMaterialSource,
                                                kRSSpecularMaterialSource, kRSEmissiveMaterialSource};
    // The four material sources go through without the +1 used for blend and comparison codes, so
    // they must already carry Direct3D's numbers, where 0 is the material itself.
    const uint32_t values[5] = {s.enabled ? 1u : 0u, s.ambientSource, s.diffuseSource, s.specularSource,
                                s.emissiveSource};
    deviceState->SetRenderStates(5, kStates, values);
}

void FFTextureCoordsSourceStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFTextureCoordsSourceState>(state);
    uint32_t value = s.source;
    // Values 0x100 to 0x102 ask for generated coordinates, whose Direct3D flags sit in the high
    // word: 0x100 becomes 0x10000 (camera-space normal), 0x101 becomes 0x20000 (camera-space
    // position) and 0x102 becomes 0x30000 (reflection vector). Any other value is passed as it
    // stands, as a coordinate set index.
    if (value >= 0x100 && value <= 0x102) {
        value = (value - 0xFF) << 16;
    }
    deviceState->SetTextureStageState(s.stage, kTSSTexCoordIndex, value);
}

void FFTextureMatrixStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFTextureMatrixState>(state);
    deviceState->SetTextureTransformState(s.stage, s.matrix);
}

void FFTextureTransformTypeStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cFFTextureTransformTypeState>(state);
    // 0x100 is D3DTTFF_PROJECTED, added to the coordinate count: 3 projected coordinates give
    // 0x103. Only the exact value 1 in `projected` turns it on.
    deviceState->SetTextureStageState(s.stage, kTSSTextureTransformFlags, s.count + (s.projected == 1 ? 0x100u : 0u));
}

void AlphaBlendStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cAlphaBlendState>(state);
    static constexpr tRenderState kStates[4] = {kRSAlphaBlendEnable, kRSSrcBlend, kRSDestBlend, kRSBlendOp};
    // Direct3D's blend factors and operations count from 1. Stored factors 4 and 5 thus become 5
    // and 6, source alpha and inverse source alpha, and operation 0 becomes 1, add.
    const uint32_t values[4] = {s.enabled ? 1u : 0u, s.source + 1u, s.destination + 1u, s.operation + 1u};
    deviceState->SetRenderStates(4, kStates, values);
}

void AlphaTestStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cAlphaTestState>(state);
    static constexpr tRenderState kStates[2] = {kRSAlphaTestEnable, kRSAlphaRef};
    const uint32_t values[2] = {s.enabled ? 1u : 0u, s.reference};
    deviceState->SetRenderStates(2, kStates, values);
}

void AlphaTestFunctionStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    // Comparisons are stored from 0 (never) to 7 (always) against Direct3D's 1 to 8. The depth and
    // stencil comparisons use the same shift.
    deviceState->SetRenderState(kRSAlphaFunc, As<cAlphaTestFunction>(state).comparison + 1u);
}

void DepthTestStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cDepthTestState>(state);
    static constexpr tRenderState kStates[2] = {kRSZEnable, kRSZWriteEnable};
    // Direct3D writes no depth while the test is off, whatever the write flag says. To write
    // without comparing, keep the test on and use the always comparison.
    const uint32_t values[2] = {s.test ? 1u : 0u, s.write ? 1u : 0u};
    deviceState->SetRenderStates(2, kStates, values);
}

void DepthTestFunctionStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    deviceState->SetRenderState(kRSZFunc, As<cDepthTestFunction>(state).comparison + 1u);
}

void StencilStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cStencilState>(state);
    static constexpr tRenderState kStates[2] = {kRSStencilEnable, kRSStencilWriteMask};
    // Only the write mask belongs to this object. The read mask travels with the comparison and
    // reference in StencilFunctionStateApply, so changing one object leaves the other's mask in
    // place.
    const uint32_t values[2] = {s.enabled ? 1u : 0u, s.writeMask};
    deviceState->SetRenderStates(2, kStates, values);
}

void StencilFunctionStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cStencilFunctionState>(state);
    static constexpr tRenderState kStates[3] = {kRSStencilFunc, kRSStencilRef, kRSStencilMask};
    const uint32_t values[3] = {s.comparison + 1u, s.reference, s.readMask};
    deviceState->SetRenderStates(3, kStates, values);
}

void StencilOperationStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cStencilOperationState>(state);
    static constexpr tRenderState kStates[3] = {kRSStencilFail, kRSStencilZFail, kRSStencilPass};
    // Direct3D's stencil operations count from 1, so a stored 0 becomes D3DSTENCILOP_KEEP.
    const uint32_t values[3] = {s.onFail + 1u, s.onDepthFail + 1u, s.onPass + 1u};
    deviceState->SetRenderStates(3, kStates, values);
}

void TextureBlendStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cTextureBlendState>(state);
    static constexpr tTextureStageState kStates[9] = {kTSSResultArg, kTSSColorOp,   kTSSColorArg0,
                                                      kTSSColorArg1, kTSSColorArg2, kTSSAlphaOp,
                                                      kTSSAlphaArg0, kTSSAlphaArg1, kTSSAlphaArg2};
    // Operations and arguments have separate numberings, so each field needs its own converter.
    // The result argument goes through the argument table too: 0 becomes 1, the current register,
    // and 1 becomes 5, the temporary one.
    const uint32_t values[9] = {ConvertArgToDirectX(s.resultArg), ConvertOpToDirectX(s.colorOp),
                                ConvertArgToDirectX(s.colorArg0), ConvertArgToDirectX(s.colorArg1),
                                ConvertArgToDirectX(s.colorArg2), ConvertOpToDirectX(s.alphaOp),
                                ConvertArgToDirectX(s.alphaArg0), ConvertArgToDirectX(s.alphaArg1),
                                ConvertArgToDirectX(s.alphaArg2)};
    deviceState->SetTextureStageStates(s.stage, 9, kStates, values);
}

void ColorScalarStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    deviceState->SetRenderState(kRSTextureFactor, As<cColorScalarState>(state).color);
}

void SpecularAddStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    deviceState->SetRenderState(kRSSpecularEnable, As<cSpecularAddState>(state).enabled ? 1u : 0u);
}

void TextureAddressingStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cTextureAddressingState>(state);
    static constexpr tSamplerState kStates[3] = {kSampAddressU, kSampAddressV, kSampAddressW};
    // Address modes shift by 1 as well: 0 becomes 1, wrap, and 2 becomes 3, clamp.
    const uint32_t values[3] = {s.u + 1u, s.v + 1u, s.w + 1u};
    deviceState->SetSamplerStates(s.sampler, 3, kStates, values);
}

void TexCoordInterpolationStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cTexCoordInterpolationState>(state);
    // A refused set is reported and the device state stays as it was.
    if (s.coordSet >= 16) {
        // Past the sixteen wrap states the set would select another render state.
        cKJStd(3, __FILE__, __LINE__).VSprintf("cTexCoordInterpolationState: coordinate set %u refused\n",
                                               static_cast<unsigned>(s.coordSet));
        return;
    }
    deviceState->SetRenderState(static_cast<tRenderState>(kRSWrap0 + s.coordSet), s.wrap);
}

void TextureFilterStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cTextureFilterState>(state);
    static constexpr tSamplerState kStates[3] = {kSampMagFilter, kSampMinFilter, kSampMaxAnisotropy};
    // Magnification and minification are stored from 0, so 0 becomes D3DTEXF_POINT and 1 becomes
    // D3DTEXF_LINEAR. Anisotropy is a plain number and is not shifted.
    const uint32_t values[3] = {s.magnification + 1u, s.minification + 1u, s.maxAnisotropy};
    deviceState->SetSamplerStates(s.sampler, 3, kStates, values);
}

void TextureMipFilterStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    const auto& s = As<cTextureMipFilterState>(state);
    static constexpr tSamplerState kStates[2] = {kSampMipFilter, kSampMipMapLODBias};
    // Unlike the other two filters, the mip filter is not shifted: 0 must stay D3DTEXF_NONE, which
    // turns mipmapping off. The bias goes as float bits, so -0.5 is sent as 0xBF000000.
    const uint32_t values[2] = {s.filter, Bits(s.lodBias)};
    deviceState->SetSamplerStates(s.sampler, 2, kStates, values);
}

void ScissorTestStateApply(const cStateHeader& state, cDeviceStateDX* deviceState) {
    // The last two fields are the right and bottom fractions; callers fill the corners.
    const auto& s = As<cScissorTestState>(state);
    deviceState->SetScissorState(s.left, s.top, s.width, s.height, s.enabled);
}

// The defaults.

void RenderTargetsStateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9&) {
    cRenderTargetsState s;
    // The real targets are known only through the device, so this kind cannot use the plain
    // default macro below. With no device, the default-constructed object is applied as it is.
    if (cIDevice* device = deviceState->AsIDevice()) {
        s.targets[0] = device->Backbuffer(0);
        s.depthStencil = device->BackbufferDepthStencilSurface();
    }
    RenderTargetsStateApply(s, deviceState);
}

// For kinds with a single instance: the default is whatever the type's default constructor sets,
// and the caps are ignored.
#define VX_GRAPHIC4_PLAIN_DEFAULT(name, type)                                                                  \
    void name##StateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9&) {                               \
        name##StateApply(type(), deviceState);                                                                 \
    }
VX_GRAPHIC4_PLAIN_DEFAULT(Viewport, cViewportState)
VX_GRAPHIC4_PLAIN_DEFAULT(DepthRange, cDepthRangeState)
VX_GRAPHIC4_PLAIN_DEFAULT(Clipping, cClippingState)
VX_GRAPHIC4_PLAIN_DEFAULT(CullMode, cCullModeState)
VX_GRAPHIC4_PLAIN_DEFAULT(FillMode, cFillModeState)
VX_GRAPHIC4_PLAIN_DEFAULT(Shading, cShadingState)
VX_GRAPHIC4_PLAIN_DEFAULT(ColorWriteEnable, cColorWriteEnableState)
VX_GRAPHIC4_PLAIN_DEFAULT(Fog, cFogState)
VX_GRAPHIC4_PLAIN_DEFAULT(FFLighting, cFFLightingState)
VX_GRAPHIC4_PLAIN_DEFAULT(FFEnabledLights, cFFEnabledLights)
VX_GRAPHIC4_PLAIN_DEFAULT(FFMaterial, cFFMaterial)
VX_GRAPHIC4_PLAIN_DEFAULT(FFPerVertexColor, cFFPerVertexColorState)
VX_GRAPHIC4_PLAIN_DEFAULT(AlphaBlend, cAlphaBlendState)
VX_GRAPHIC4_PLAIN_DEFAULT(AlphaTest, cAlphaTestState)
VX_GRAPHIC4_PLAIN_DEFAULT(AlphaTestFunction, cAlphaTestFunction)
VX_GRAPHIC4_PLAIN_DEFAULT(DepthTest, cDepthTestState)
VX_GRAPHIC4_PLAIN_DEFAULT(DepthTestFunction, cDepthTestFunction)
VX_GRAPHIC4_PLAIN_DEFAULT(Stencil, cStencilState)
VX_GRAPHIC4_PLAIN_DEFAULT(StencilFunction, cStencilFunctionState)
VX_GRAPHIC4_PLAIN_DEFAULT(StencilOperation, cStencilOperationState)
VX_GRAPHIC4_PLAIN_DEFAULT(ColorScalar, cColorScalarState)
VX_GRAPHIC4_PLAIN_DEFAULT(SpecularAdd, cSpecularAddState)
VX_GRAPHIC4_PLAIN_DEFAULT(ScissorTest, cScissorTestState)
#undef VX_GRAPHIC4_PLAIN_DEFAULT

void FFLightStateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9& caps) {
    // One object serves all lights, with only its index changing. The loop ends at the smaller of
    // the device's limit and kNumLights, so a device reporting no active lights gets no calls.
    cFFLight s;
    for (uint32_t index = 0; index < caps.MaxActiveLights && index < kNumLights; ++index) {
        s.index = index;
        FFLightStateApply(s, deviceState);
    }
}

// For kinds held per texture stage or sampler: a fresh object is built from each index and
// applied. The type therefore needs a constructor taking the index, and `count` must match what
// the index selects.
#define VX_GRAPHIC4_STAGE_DEFAULT(name, type, count)                                                           \
    void name##StateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9&) {                               \
        for (uint32_t index = 0; index < count; ++index) {                                                     \
            name##StateApply(type(index), deviceState);                                                        \
        }                                                                                                      \
    }
VX_GRAPHIC4_STAGE_DEFAULT(FFTextureCoordsSource, cFFTextureCoordsSourceState, kNumTextureStages)
VX_GRAPHIC4_STAGE_DEFAULT(FFTextureMatrix, cFFTextureMatrixState, kNumTextureStages)
VX_GRAPHIC4_STAGE_DEFAULT(FFTextureTransformType, cFFTextureTransformTypeState, kNumTextureStages)
VX_GRAPHIC4_STAGE_DEFAULT(TextureBlend, cTextureBlendState, kNumTextureStages)
VX_GRAPHIC4_STAGE_DEFAULT(TextureAddressing, cTextureAddressingState, kNumSamplers)
VX_GRAPHIC4_STAGE_DEFAULT(TextureFilter, cTextureFilterState, kNumSamplers)
VX_GRAPHIC4_STAGE_DEFAULT(TextureMipFilter, cTextureMipFilterState, kNumSamplers)
#undef VX_GRAPHIC4_STAGE_DEFAULT

void TexCoordInterpolationStateApplyDefault(cDeviceStateDX* deviceState, const D3DCAPS9&) {
    // The bound of 16 is the one TexCoordInterpolationStateApply checks, so the two must change
    // together.
    for (uint8_t set = 0; set < 16; ++set) {
        TexCoordInterpolationStateApply(cTexCoordInterpolationState(set), deviceState);
    }
}

// Both tables expand the same list of kinds, so one index means the same kind in each. A kind
// added to the list needs an apply and a default function named after it, or the build fails.
#define VX_GRAPHIC4_APPLY_ENTRY(name, type) &name##StateApply,
#define VX_GRAPHIC4_DEFAULT_ENTRY(name, type) &name##StateApplyDefault,
// kNumStateKinds has to equal the length of the list: a longer list does not compile, while a
// shorter one leaves null entries at the end.
const tStateApplyFunction kStateApplyFunctions[kNumStateKinds] = {VX_GRAPHIC4_STATE_KINDS(VX_GRAPHIC4_APPLY_ENTRY)};
const tStateApplyDefaultFunction kStateApplyDefaultFunctions[kNumStateKinds] = {
    VX_GRAPHIC4_STATE_KINDS(VX_GRAPHIC4_DEFAULT_ENTRY)};
#undef VX_GRAPHIC4_APPLY_ENTRY
#undef VX_GRAPHIC4_DEFAULT_ENTRY

} // namespace nVXGraphic4
