/*
 * Decides whether render states fit the capabilities in D3DCAPS9, in two independent ways. The
 * object checks take one state by its header, cast it to its struct and test its fields against
 * capability bits, translating the numbering where it differs from Direct3D's. The dependent
 * checks read the stage, sampler, texture and shader values current in the device state, which are
 * already Direct3D values, and catch combinations that a lone object cannot show. Each kind has
 * one function of either sort, even if it just returns true, and the two tables at the end gather
 * them in kind order. The `report` flag affects logging only, not the result. The dependent checks
 * that query a texture's interface throw cD3DException when that query fails.
 */
#include <algorithm>

#include "d3demu/D3D9Textures.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "system/KJStd.h"

// Validating the render-state objects against device capabilities, one object at a time and the device
// state's current values together. Failures are logged only when asked, in "Shader validation" at level 4.
namespace nVXGraphic4 {

namespace {

// The source units of the kinds, as the messages name them.
constexpr const char* kDrawPrimUnit = "VXGraphic4DrawPrimStatesDX";
constexpr const char* kFFUnit = "VXGraphic4FFVertexProcessingStatesDX";
constexpr const char* kAlphaUnit = "VXGraphic4PixelAlphaStatesDX";
constexpr const char* kDepthUnit = "VXGraphic4PixelDepthTestStatesDX";
constexpr const char* kStencilUnit = "VXGraphic4PixelStencilStateDX";
constexpr const char* kTargetsUnit = "VXGraphic4RenderTargetsStateDX";
constexpr const char* kBlendUnit = "VXGraphic4TextureBlendStateDX";
constexpr const char* kSamplingUnit = "VXGraphic4TextureSamplingStatesDX";

// With `report` false nothing is built or logged. The text goes through "%s", so a percent sign in
// a message is not taken as a format.
void Message(bool report, const char* unit, uint32_t line, const char* text) {
    if (report) {
        cKJStd(cKJStd::kLogMessageType, unit, line).LogSprintf("Shader validation", 4, "%s", text);
    }
}
// A macro so that __LINE__ is the line of the failed check. It picks up a variable named `report`
// from the scope where it is used.
#define VX_FAIL(unit, text) Message(report, unit, __LINE__, text)

// Capability bits (the published D3DCAPS9 flag values).
constexpr uint32_t kMiscCullNone = 0x10, kMiscCullCW = 0x20, kMiscCullCCW = 0x40, kMiscColorWriteEnable = 0x80,
                   kMiscTSSArgTemp = 0x400, kMiscBlendOp = 0x800;
constexpr uint32_t kRasterFogVertex = 0x80, kRasterFogTable = 0x100, kRasterMipMapLODBias = 0x2000,
                   kRasterFogRange = 0x10000, kRasterScissorTest = 0x1000000;
// kShadeCapsWanted joins the four bits 0x80000, 0x4000, 0x200 and 0x8; the 0x200 is
// kShadeSpecularGouraud.
constexpr uint32_t kShadeSpecularGouraud = 0x200, kShadeCapsWanted = 0x84208;
// kTexPow2 alone limits textures to power-of-two sizes. Together with kTexNonPow2Conditional other
// sizes are allowed, but only with clamped addressing, no coordinate wrapping and no mip maps; the
// dependent checks below enforce those conditions.
constexpr uint32_t kTexPow2 = 0x2, kTexNonPow2Conditional = 0x100, kTexProjected = 0x400, kTexMipMap = 0x4000,
                   kTexMipVolumeMap = 0x8000, kTexMipCubeMap = 0x10000;
constexpr uint32_t kFilterMinPoint = 0x100, kFilterMinLinear = 0x200, kFilterMinAnisotropic = 0x400,
                   kFilterMipPoint = 0x10000, kFilterMipLinear = 0x20000, kFilterMagPoint = 0x1000000,
                   kFilterMagLinear = 0x2000000, kFilterMagAnisotropic = 0x4000000;
constexpr uint32_t kAddressIndependentUV = 0x10;
constexpr uint32_t kVertexTexGen = 0x1, kVertexLocalViewer = 0x20;

bool IsPowerOfTwo(uint32_t value) {
    // A power of two has a single bit set, so clearing its lowest bit leaves zero: 64 & 63 is 0,
    // but 96 & 95 is 64. Zero needs its own test because 0 & anything is also 0.
    return value != 0 && (value & (value - 1)) == 0;
}

// The address-mode bit of a Direct3D address value (1 wrap, 2 mirror, 3 clamp, 4 border); 0 for others.
uint32_t AddressBit(uint32_t mode) {
    // Clamp, 3, gives 1 << 2 = 4. The range test comes before the shift, since mode 0 would wrap
    // round to a huge shift count. Callers treat a result of 0 as an unsupported mode.
    return mode >= 1 && mode <= 4 ? 1u << (mode - 1) : 0u;
}

// Expects Direct3D filter numbers. The object check adds 1 to its own values first, while the
// dependent check passes the device's values as they are.
bool FilterAllowed(uint32_t magnification, uint32_t minification, uint32_t anisotropy, uint32_t caps,
                   uint32_t maxAnisotropy) {
    // Direct3D filter values: 1 point, 2 linear, 3 anisotropic.
    static constexpr uint32_t kMag[4] = {0, kFilterMagPoint, kFilterMagLinear, kFilterMagAnisotropic};
    static constexpr uint32_t kMin[4] = {0, kFilterMinPoint, kFilterMinLinear, kFilterMinAnisotropic};
    // The anisotropy limit counts only when at least one filter is anisotropic, so a large
    // leftover value does no harm to point or linear filtering.
    if ((magnification == 3 || minification == 3) && anisotropy > maxAnisotropy) {
        return false;
    }
    // Has to come before the table lookups, which have four slots. It also turns away 0, "none",
    // which is not usable for magnification or minification.
    if (magnification < 1 || magnification > 3 || minification < 1 || minification > 3) {
        return false;
    }
    // Both filters must be supported: linear magnification with point minification needs 0x2000000
    // and 0x100.
    return (caps & kMag[magnification]) != 0 && (caps & kMin[minification]) != 0;
}

// Level 0 of a 2D texture, through its texture interface (the interfaces obtained are released).
D3DSURFACE_DESC TextureLevel0(IDirect3DBaseTexture9* texture) {
    IDirect3DTexture9* typed = nullptr;
    HRESULT result = texture->QueryInterface(IID_IDirect3DTexture9, reinterpret_cast<void**>(&typed));
    // A success code with a null interface is reported as D3DERR_INVALIDCALL, so that the
    // exception never carries a success code.
    if (result < 0 || typed == nullptr) {
        throw nKJGraphic4::cD3DException(result < 0 ? result : D3DERR_INVALIDCALL);
    }
    D3DSURFACE_DESC description{};
    result = typed->GetLevelDesc(0, &description);
    // Released before the result is looked at, so the throw below does not leak the reference.
    typed->Release();
    if (result < 0) {
        throw nKJGraphic4::cD3DException(result);
    }
    return description;
}

// Returns an interface holding its own reference, which the caller must release.
template <class Interface> Interface* Typed(IDirect3DBaseTexture9* texture, const IID& iid) {
    Interface* typed = nullptr;
    const HRESULT result = texture->QueryInterface(iid, reinterpret_cast<void**>(&typed));
    if (result < 0 || typed == nullptr) {
        throw nKJGraphic4::cD3DException(result < 0 ? result : D3DERR_INVALIDCALL);
    }
    return typed;
}

bool Filterable2D(IDirect3DBaseTexture9* texture) {
    auto* typed = Typed<IDirect3DTexture9>(texture, IID_IDirect3DTexture9);
    // Gives back the reference from Typed on every way out, including an exception during the
    // support query.
    struct Releaser {
        IDirect3DTexture9* t;
        ~Releaser() { t->Release(); }
    } releaser{typed};
    return nKJGraphic4::TextureFilteringSupported(typed);
}

bool FilterableCube(IDirect3DBaseTexture9* texture) {
    auto* typed = Typed<IDirect3DCubeTexture9>(texture, IID_IDirect3DCubeTexture9);
    // Same guard as in Filterable2D, for the cube interface.
    struct Releaser {
        IDirect3DCubeTexture9* t;
        ~Releaser() { t->Release(); }
    } releaser{typed};
    return nKJGraphic4::CubeTextureFilteringSupported(typed);
}

// An unchecked downcast: the caller must already have matched the state's kind id to T, which is
// what looking the function up by kind achieves.
template <class T> const T& As(const cStateHeader& state) {
    return static_cast<const T&>(state);
}

} // namespace

// Object checks.

bool RenderTargetsStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cRenderTargetsState>(state);
    // Failures are collected instead of returned at once, so one call can log every problem with
    // the surfaces.
    bool valid = true;
    if (s.targets[0] == nullptr) {
        valid = false;
        VX_FAIL(kTargetsUnit, "Render target surface 0 cannot be null\n");
    }
    for (uint32_t i = 0; i < kNumRenderTargets; ++i) {
        if (s.targets[i] != nullptr && !s.targets[i]->IsInitialized()) {
            valid = false;
            VX_FAIL(kTargetsUnit, "Uninitialized render target surface\n");
        }
        // With NumSimultaneousRTs at 1, any surface in slot 1 or above fails. A surface can fail
        // this test and the one above, and then logs both messages.
        if (s.targets[i] != nullptr && i >= caps.NumSimultaneousRTs) {
            valid = false;
            VX_FAIL(kTargetsUnit, "Too many render target surfaces\n");
        }
    }
    if (s.depthStencil != nullptr && !s.depthStencil->IsInitialized()) {
        valid = false;
        VX_FAIL(kTargetsUnit, "Uninitialized depth/stencil render target surface\n");
    }
    return valid;
}

bool CullModeStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    static constexpr uint32_t kBits[3] = {kMiscCullNone, kMiscCullCW, kMiscCullCCW};
    const uint8_t mode = As<cCullModeState>(state).mode;
    // The range test guards the table: modes 0, 1 and 2 select a bit, and anything larger fails
    // without a lookup.
    if (mode < 3 && (caps.PrimitiveMiscCaps & kBits[mode]) != 0) {
        return true;
    }
    VX_FAIL(kDrawPrimUnit, "cCullModeState failed validation\n");
    return false;
}

bool ShadingStateValidate(const cStateHeader&, const D3DCAPS9& caps, bool report) {
    // Missing shade capabilities are only logged; the state counts as valid either way.
    if ((caps.ShadeCaps & kShadeCapsWanted) != kShadeCapsWanted) {
        VX_FAIL(kDrawPrimUnit, "Device has missing shade caps!\n");
    }
    return true;
}

bool ColorWriteEnableStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cColorWriteEnableState>(state);
    // Without per-channel write support the masks can only be all on, so all four have to be 15.
    bool valid = (caps.PrimitiveMiscCaps & kMiscColorWriteEnable) != 0 ||
                 (s.masks[0] == 15 && s.masks[1] == 15 && s.masks[2] == 15 && s.masks[3] == 15);
    // Targets the device does not have must keep the full mask: with NumSimultaneousRTs at 1,
    // masks 1 to 3 are tested. With four or more targets the loop does not run.
    for (uint32_t i = caps.NumSimultaneousRTs; i < 4; ++i) {
        valid &= s.masks[i] == 15;
    }
    if (!valid) {
        VX_FAIL(kDrawPrimUnit, "cColorWriteEnableState failed validation\n");
    }
    return valid;
}

bool FogStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cFogState>(state);
    bool valid = true;
    // Disabled fog passes whatever its other fields hold.
    if (s.enabled) {
        // Range fog is tested whatever the mode, even mode 0.
        if (s.rangeFog && (caps.RasterCaps & kRasterFogRange) == 0) {
            valid = false;
        }
        // Pixel fog needs the table capability and vertex fog, tested next, its own. Mode 0 uses
        // no fog formula and needs neither.
        if (s.pixelFog && s.mode != 0 && (caps.RasterCaps & kRasterFogTable) == 0) {
            valid = false;
        }
        if (!s.pixelFog && s.mode != 0 && (caps.RasterCaps & kRasterFogVertex) == 0) {
            valid = false;
        }
    }
    if (!valid) {
        VX_FAIL(kDrawPrimUnit, "cFogState failed validation\n");
    }
    return valid;
}

bool FFLightingStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    // Only the local viewer depends on the device; `lighting` and `normalizeNormals` are not
    // looked at.
    if (!As<cFFLightingState>(state).localViewer || (caps.VertexProcessingCaps & kVertexLocalViewer) != 0) {
        return true;
    }
    VX_FAIL(kFFUnit, "cFFLightingState failed validation\n");
    return false;
}

bool FFTextureCoordsSourceStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const uint32_t source = As<cFFTextureCoordsSourceState>(state).source;
    // Sets 0 to 7 need no capability. The generated sources 0x100 to 0x102 need texture-coordinate
    // generation, and everything between or above fails on any device.
    if (source <= 7 || (source >= 0x100 && source <= 0x102 && (caps.VertexProcessingCaps & kVertexTexGen) != 0)) {
        return true;
    }
    VX_FAIL(kFFUnit, "cFFTextureCoordsSourceState failed validation\n");
    return false;
}

bool FFTextureTransformTypeStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    // Only a value of exactly 1 asks for the projected divide; `count` is not checked.
    if (As<cFFTextureTransformTypeState>(state).projected != 1 || (caps.TextureCaps & kTexProjected) != 0) {
        return true;
    }
    VX_FAIL(kFFUnit, "cFFTextureTransformTypeState failed validation\n");
    return false;
}

bool AlphaBlendStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cAlphaBlendState>(state);
    // Unsupported factors may stay in a state while blending is off.
    if (!s.enabled) {
        return true;
    }
    // Factor n is looked up as bit n, so source 4, source alpha, tests 0x10. The limits of 10 come
    // first, which keeps the shifts in range.
    const bool valid = s.source <= 10 && s.destination <= 10 && (caps.SrcBlendCaps & (1u << s.source)) != 0 &&
                       (caps.DestBlendCaps & (1u << s.destination)) != 0 &&
                       (s.operation == 0 || (caps.PrimitiveMiscCaps & kMiscBlendOp) != 0);
    if (!valid) {
        VX_FAIL(kAlphaUnit, "cAlphaBlendState failed validation\n");
    }
    return valid;
}

// Asks whether the device can do a useful alpha test at all. The comparison actually chosen
// belongs to cAlphaTestFunction and has its own check.
bool AlphaTestStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    // Some comparison other than never (bit 0) and always (bit 7).
    if (!As<cAlphaTestState>(state).enabled || (caps.AlphaCmpCaps & 0x7E) != 0) {
        return true;
    }
    VX_FAIL(kAlphaUnit, "cAlphaTestState failed validation\n");
    return false;
}

bool AlphaTestFunctionStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const uint8_t comparison = As<cAlphaTestFunction>(state).comparison;
    // Comparison n is capability bit n: 3, less-or-equal, tests 0x8. Values above 7 fail before
    // the shift.
    if (comparison <= 7 && (caps.AlphaCmpCaps & (1u << comparison)) != 0) {
        return true;
    }
    VX_FAIL(kAlphaUnit, "cAlphaTestFunction failed validation\n");
    return false;
}

bool DepthTestFunctionStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const uint8_t comparison = As<cDepthTestFunction>(state).comparison;
    // Tested even if depth testing is off, as that switch is held by a separate object,
    // cDepthTestState.
    if (comparison <= 7 && (caps.ZCmpCaps & (1u << comparison)) != 0) {
        return true;
    }
    VX_FAIL(kDepthUnit, "cDepthTestFunction failed validation\n");
    return false;
}

bool StencilOperationStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cStencilOperationState>(state);
    bool valid = true;
    for (uint8_t operation : {s.onFail, s.onDepthFail, s.onPass}) {
        // Operation n is bit n, so 2 tests 0x4. All three operations have to be supported, since
        // any of them may be carried out.
        valid &= operation <= 7 && (caps.StencilCaps & (1u << operation)) != 0;
    }
    if (!valid) {
        VX_FAIL(kStencilUnit, "cStencilOperationState failed validation\n");
    }
    return valid;
}

bool TextureBlendStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cTextureBlendState>(state);
    // Translates this state's operation indices to D3DTOP values. A default object has both at 0,
    // which maps to 1, D3DTOP_DISABLE.
    static constexpr uint8_t kOps[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 16, 12, 13, 14, 18, 20, 19, 21, 22, 23, 24, 25, 26};
    // An index beyond the table becomes 0, which is no D3DTOP value and is rejected below.
    const uint32_t colorOp = s.colorOp < 24 ? kOps[s.colorOp] : 0;
    const uint32_t alphaOp = s.alphaOp < 24 ? kOps[s.alphaOp] : 0;
    const bool colorDisabled = colorOp == D3DTOP_DISABLE;
    const bool alphaDisabled = alphaOp == D3DTOP_DISABLE;
    // A stage that is wholly off needs nothing from the device, so its arguments are not examined.
    if (colorDisabled && alphaDisabled) {
        return true;
    }
    // Colour and alpha must be on or off together. The tests that follow start with `valid`, so
    // they see only operations that were in the table.
    bool valid = colorDisabled == alphaDisabled && colorOp != 0 && alphaOp != 0;
    // Writing to the temporary register needs its own capability. The argument is translated first
    // because the mask and D3DTA_TEMP are Direct3D values.
    if (valid && (ConvertArgToDirectX(s.resultArg) & D3DTA_SELECTMASK) == D3DTA_TEMP &&
        (caps.PrimitiveMiscCaps & kMiscTSSArgTemp) == 0) {
        valid = false;
    }
    // Operation n is bit n - 1: modulate, 4, tests 0x8. Both are at least 1 here, so the
    // subtraction cannot wrap.
    if (valid && ((caps.TextureOpCaps & (1u << (colorOp - 1))) == 0 || (caps.TextureOpCaps & (1u << (alphaOp - 1))) == 0)) {
        valid = false;
    }
    // These four mix colour and alpha in one formula, and Direct3D supports them for the colour
    // operation only.
    if (valid && (alphaOp == D3DTOP_MODULATEALPHA_ADDCOLOR || alphaOp == D3DTOP_MODULATECOLOR_ADDALPHA ||
                  alphaOp == D3DTOP_MODULATEINVALPHA_ADDCOLOR || alphaOp == D3DTOP_MODULATEINVCOLOR_ADDALPHA)) {
        valid = false;
    }
    if (valid && ((s.alphaArg0 | s.alphaArg1 | s.alphaArg2) & D3DTA_ALPHAREPLICATE) != 0) {
        valid = false;
    }
    if (!valid) {
        VX_FAIL(kBlendUnit, "cTextureBlendState failed validation\n");
    }
    return valid;
}

bool SpecularAddStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    // Adding specular relies on Gouraud-shaded specular, so that shading bit serves as the test.
    if (!As<cSpecularAddState>(state).enabled || (caps.ShadeCaps & kShadeSpecularGouraud) != 0) {
        return true;
    }
    VX_FAIL(kBlendUnit, "cSpecularAddState failed validation\n");
    return false;
}

bool TextureAddressingStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cTextureAddressingState>(state);
    // The object does not know which texture it will meet, so support for either 2D or volume
    // textures is enough here. The dependent check repeats the test with the caps of the bound
    // texture's own type.
    const uint32_t addressCaps = caps.TextureAddressCaps | caps.VolumeTextureAddressCaps;
    // Different modes for u and v need the independent-UV capability; equal ones do not.
    bool valid = s.u == s.v || (addressCaps & kAddressIndependentUV) != 0;
    for (uint8_t mode : {s.u, s.v, s.w}) {
        // Adds 1 to reach Direct3D's numbering: border, 3, becomes 4 and tests bit 0x8, while a
        // stored 4 becomes 5 and gets no bit, so it fails.
        const uint32_t bit = AddressBit(mode + 1u);
        valid &= bit != 0 && (addressCaps & bit) != 0;
    }
    if (!valid) {
        VX_FAIL(kSamplingUnit, "cTextureAddressingState failed validation\n");
    }
    return valid;
}

bool TextureFilterStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cTextureFilterState>(state);
    // Support by any texture type is enough at this point, for the same reason as with addressing.
    const uint32_t filterCaps = caps.TextureFilterCaps | caps.CubeTextureFilterCaps | caps.VolumeTextureFilterCaps;
    if (FilterAllowed(s.magnification + 1u, s.minification + 1u, s.maxAnisotropy, filterCaps, caps.MaxAnisotropy)) {
        return true;
    }
    VX_FAIL(kSamplingUnit, "cTextureFilterState failed validation\n");
    return false;
}

bool TextureMipFilterStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    const auto& s = As<cTextureMipFilterState>(state);
    const uint32_t filterCaps = caps.TextureFilterCaps | caps.CubeTextureFilterCaps | caps.VolumeTextureFilterCaps;
    // One mip-mapped texture type is enough here; the bound type is examined by the dependent
    // check.
    const bool mipMaps = (caps.TextureCaps & (kTexMipMap | kTexMipCubeMap | kTexMipVolumeMap)) != 0;
    // A bias of exactly 0 asks nothing of the device.
    bool valid = s.lodBias == 0.0f || (caps.RasterCaps & kRasterMipMapLODBias) != 0;
    // These values are already Direct3D's, so no 1 is added. Filter 0 passes even on a device
    // without mip maps, and values above 2 fail.
    if (s.filter == 1) {
        valid &= mipMaps && (filterCaps & kFilterMipPoint) != 0;
    } else if (s.filter == 2) {
        valid &= mipMaps && (filterCaps & kFilterMipLinear) != 0;
    } else if (s.filter != 0) {
        valid = false;
    }
    if (!valid) {
        VX_FAIL(kSamplingUnit, "cTextureMipFilterState failed validation\n");
    }
    return valid;
}

bool ScissorTestStateValidate(const cStateHeader& state, const D3DCAPS9& caps, bool report) {
    // The rectangle itself is not checked, only that the device can scissor when the test is on.
    if (!As<cScissorTestState>(state).enabled || (caps.RasterCaps & kRasterScissorTest) != 0) {
        return true;
    }
    VX_FAIL(kTargetsUnit, "cScissorTestState failed validation\n");
    return false;
}

// These kinds have nothing to compare with the capabilities, but still need a function for their
// table slot. `type` is not used in the expansion.
#define VX_GRAPHIC4_ALWAYS_VALID(name, type)                                                                   \
    bool name##StateValidate(const cStateHeader&, const D3DCAPS9&, bool) { return true; }
VX_GRAPHIC4_ALWAYS_VALID(Viewport, cViewportState)
VX_GRAPHIC4_ALWAYS_VALID(DepthRange, cDepthRangeState)
VX_GRAPHIC4_ALWAYS_VALID(Clipping, cClippingState)
VX_GRAPHIC4_ALWAYS_VALID(FillMode, cFillModeState)
VX_GRAPHIC4_ALWAYS_VALID(FFLight, cFFLight)
VX_GRAPHIC4_ALWAYS_VALID(FFEnabledLights, cFFEnabledLights)
VX_GRAPHIC4_ALWAYS_VALID(FFMaterial, cFFMaterial)
VX_GRAPHIC4_ALWAYS_VALID(FFPerVertexColor, cFFPerVertexColorState)
VX_GRAPHIC4_ALWAYS_VALID(FFTextureMatrix, cFFTextureMatrixState)
VX_GRAPHIC4_ALWAYS_VALID(DepthTest, cDepthTestState)
VX_GRAPHIC4_ALWAYS_VALID(Stencil, cStencilState)
VX_GRAPHIC4_ALWAYS_VALID(StencilFunction, cStencilFunctionState)
VX_GRAPHIC4_ALWAYS_VALID(ColorScalar, cColorScalarState)
VX_GRAPHIC4_ALWAYS_VALID(TexCoordInterpolation, cTexCoordInterpolationState)
#undef VX_GRAPHIC4_ALWAYS_VALID

// Dependent-state checks.

bool TextureBlendStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps, bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    // A pixel shader replaces the fixed-function blend stages, so their settings no longer matter.
    if (current.pixelShader != nullptr) {
        return true;
    }
    // Ends up as the index of the first stage with either operation disabled, which is also the
    // number of active stages: stages 0 and 1 on and 2 off gives 2. It keeps the full count if no
    // stage is disabled.
    uint32_t enabled = kNumTextureStages;
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        if (current.stageStates[stage][kTSSColorOp] == D3DTOP_DISABLE ||
            current.stageStates[stage][kTSSAlphaOp] == D3DTOP_DISABLE) {
            enabled = stage;
            break;
        }
    }
    bool valid = true;
    if (enabled > caps.MaxTextureBlendStages) {
        valid = false;
        VX_FAIL(kBlendUnit, "Too many blend stages in use\n");
    }
    // The final colour is taken from the current register, so a last stage that writes to temp
    // would lose its result. The test for more than 0 keeps the index from wrapping when no stage
    // is active.
    if (enabled > 0 && (current.stageStates[enabled - 1][kTSSResultArg] & D3DTA_SELECTMASK) == D3DTA_TEMP) {
        valid = false;
        VX_FAIL(kBlendUnit, "Last blend stage writes to temp\n");
    }
    // Starts at the first disabled stage itself, not the one after, so a stage with only one of
    // its two operations disabled is caught as well.
    for (uint32_t stage = enabled; stage < kNumTextureStages; ++stage) {
        if (current.stageStates[stage][kTSSColorOp] != D3DTOP_DISABLE ||
            current.stageStates[stage][kTSSAlphaOp] != D3DTOP_DISABLE) {
            valid = false;
            VX_FAIL(kBlendUnit, "Enabled blend stages after the disabled blend stage\n");
            break;
        }
    }
    // Logged in addition to the specific messages above.
    if (!valid) {
        VX_FAIL(kBlendUnit, "cTextureBlendState failed dependent state validation\n");
    }
    return valid;
}

bool TextureAddressingStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps,
                                                  bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    bool valid = true;
    // A cube texture or a conditional non-power-of-two texture that breaks its rule ends the scan.
    bool stop = false;
    for (uint32_t sampler = 0; sampler < kNumSamplers && !stop; ++sampler) {
        IDirect3DBaseTexture9* texture = current.textures[sampler];
        // An empty slot samples nothing, so its leftover sampler values are ignored.
        if (texture == nullptr) {
            continue;
        }
        // The device state holds Direct3D values, so unlike the object check nothing is added
        // before AddressBit.
        const uint32_t u = current.samplerStates[sampler][kSampAddressU];
        const uint32_t v = current.samplerStates[sampler][kSampAddressV];
        const uint32_t w = current.samplerStates[sampler][kSampAddressW];
        const D3DRESOURCETYPE type = texture->GetType();
        if (type == D3DRTYPE_CUBETEXTURE) {
            // Cube textures must clamp on all three axes. They skip the capability test below
            // whether or not they pass.
            if (u != D3DTADDRESS_CLAMP || v != D3DTADDRESS_CLAMP || w != D3DTADDRESS_CLAMP) {
                valid = false;
                stop = true;
            }
            continue;
        }
        // The size matters only on devices limited to powers of two; elsewhere a 2D texture goes
        // straight to the general test.
        if (type == D3DRTYPE_TEXTURE && (caps.TextureCaps & kTexPow2) != 0) {
            const D3DSURFACE_DESC level = TextureLevel0(texture);
            if (!IsPowerOfTwo(level.Width) || !IsPowerOfTwo(level.Height)) {
                // With conditional support, u and v both have to clamp; w is not considered. A 100
                // by 64 texture with u set to wrap fails here, and a 128 by 64 one goes on to the
                // general test.
                if ((caps.TextureCaps & kTexNonPow2Conditional) != 0 &&
                    (u != D3DTADDRESS_CLAMP || v != D3DTADDRESS_CLAMP)) {
                    valid = false;
                    stop = true;
                }
                continue;
            }
        }
        // Takes the caps of the bound texture's own type, unlike the object check. A type that is
        // neither 2D nor volume gets 0 and so fails.
        const uint32_t addressCaps = type == D3DRTYPE_TEXTURE         ? caps.TextureAddressCaps
                                     : type == D3DRTYPE_VOLUMETEXTURE ? caps.VolumeTextureAddressCaps
                                                                      : 0u;
        bool ok = u == v || (addressCaps & kAddressIndependentUV) != 0;
        // w is tested for 2D textures too, so it must hold a supported mode even though they do
        // not use it.
        for (uint32_t mode : {u, v, w}) {
            ok &= AddressBit(mode) != 0 && (addressCaps & AddressBit(mode)) != 0;
        }
        // Later samplers are still scanned after a failure of this rule.
        valid &= ok;
    }
    if (!valid) {
        VX_FAIL(kSamplingUnit, "cTextureAddressingState failed dependent state validation\n");
    }
    return valid;
}

bool TextureFilterStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps, bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    // Stands in for the device caps when the texture's format cannot be filtered, so that only
    // point sampling passes.
    constexpr uint32_t kPointOnly = kFilterMinPoint | kFilterMagPoint;
    bool valid = true;
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        IDirect3DBaseTexture9* texture = current.textures[sampler];
        if (texture == nullptr) {
            continue;
        }
        // Stays in force for a resource type the switch does not name.
        uint32_t filterCaps = kPointOnly;
        switch (texture->GetType()) {
        case D3DRTYPE_TEXTURE: filterCaps = Filterable2D(texture) ? caps.TextureFilterCaps : kPointOnly; break;
        case D3DRTYPE_CUBETEXTURE:
            filterCaps = FilterableCube(texture) ? caps.CubeTextureFilterCaps : kPointOnly;
            break;
        case D3DRTYPE_VOLUMETEXTURE: filterCaps = caps.VolumeTextureFilterCaps; break;
        default: break;
        }
        // The scan goes on after a failure, but the message below is logged once, however many
        // samplers failed.
        valid &= FilterAllowed(current.samplerStates[sampler][kSampMagFilter],
                               current.samplerStates[sampler][kSampMinFilter],
                               current.samplerStates[sampler][kSampMaxAnisotropy], filterCaps, caps.MaxAnisotropy);
    }
    if (!valid) {
        VX_FAIL(kSamplingUnit, "cTextureFilterState failed dependent state validation\n");
    }
    return valid;
}

bool TextureMipFilterStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps,
                                                 bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    bool valid = true;
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        IDirect3DBaseTexture9* texture = current.textures[sampler];
        if (texture == nullptr) {
            continue;
        }
        bool mipMaps = false;
        // Replaced by the device caps when the texture can be filtered; otherwise point is the
        // only mip filter left.
        uint32_t filterCaps = kFilterMipPoint;
        switch (texture->GetType()) {
        case D3DRTYPE_TEXTURE: {
            mipMaps = (caps.TextureCaps & kTexMipMap) != 0;
            filterCaps = Filterable2D(texture) ? caps.TextureFilterCaps : kFilterMipPoint;
            if ((caps.TextureCaps & kTexNonPow2Conditional) != 0) {
                const D3DSURFACE_DESC level = TextureLevel0(texture);
                if (!IsPowerOfTwo(level.Width) || !IsPowerOfTwo(level.Height)) {
                    // Conditional textures of other sizes cannot have mip maps, so filters 1 and 2
                    // now fail and only 0 passes.
                    mipMaps = false;
                }
            }
            break;
        }
        case D3DRTYPE_CUBETEXTURE:
            mipMaps = (caps.TextureCaps & kTexMipCubeMap) != 0;
            filterCaps = FilterableCube(texture) ? caps.CubeTextureFilterCaps : kFilterMipPoint;
            break;
        case D3DRTYPE_VOLUMETEXTURE:
            mipMaps = (caps.TextureCaps & kTexMipVolumeMap) != 0;
            filterCaps = caps.VolumeTextureFilterCaps;
            break;
        // Any other resource type ends the check at once, before the message at the end.
        default: return false;
        }
        const uint32_t filter = current.samplerStates[sampler][kSampMipFilter];
        // Same cases as in the object check: 0 passes without mip maps, while 1 and 2 need both
        // mip maps and the matching filter bit.
        if (filter == 1) {
            valid &= mipMaps && (filterCaps & kFilterMipPoint) != 0;
        } else if (filter == 2) {
            valid &= mipMaps && (filterCaps & kFilterMipLinear) != 0;
        } else if (filter != 0) {
            valid = false;
        }
    }
    if (!valid) {
        VX_FAIL(kSamplingUnit, "cTextureMipFilterState failed dependent state validation\n");
    }
    return valid;
}

bool TexCoordInterpolationStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9& caps,
                                                      bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    // Wrapping is restricted only for conditional non-power-of-two textures, which takes both
    // bits; any other device passes without a look at the textures.
    if ((caps.TextureCaps & kTexPow2) == 0 || (caps.TextureCaps & kTexNonPow2Conditional) == 0) {
        return true;
    }
    for (uint32_t sampler = 0; sampler < kNumSamplers; ++sampler) {
        IDirect3DBaseTexture9* texture = current.textures[sampler];
        if (texture == nullptr || texture->GetType() != D3DRTYPE_TEXTURE) {
            continue;
        }
        const D3DSURFACE_DESC level = TextureLevel0(texture);
        // Sampler n is paired with wrap state n: sampler 2 is tested against kRSWrap0 + 2. Any
        // wrap bit on a texture of such a size fails, and the first failure ends the scan.
        if ((!IsPowerOfTwo(level.Width) || !IsPowerOfTwo(level.Height)) &&
            current.renderStates[kRSWrap0 + sampler] != 0) {
            VX_FAIL(kSamplingUnit, "TexCoordInterpolationStateValidateDependentState failed validation\n");
            return false;
        }
    }
    return true;
}

bool FFTextureTransformTypeStateValidateDependentState(const cDeviceStateDX* deviceState, const D3DCAPS9&,
                                                       bool report) {
    const cCurrentDevStateStruct& current = deviceState->Current();
    // Without a vertex shader the fixed pipeline applies the transform flags itself, so any value
    // is acceptable here.
    if (current.vertexShader == nullptr) {
        return true;
    }
    // A vertex program computes the coordinates itself: only "off" and the projected divide alone pass.
    for (uint32_t stage = 0; stage < kNumTextureStages; ++stage) {
        // 0x100 is D3DTTFF_PROJECTED without a coordinate count. A count of 2 gives 2, or 0x102
        // with projection, and both fail.
        const uint32_t flags = current.stageStates[stage][kTSSTextureTransformFlags];
        if (flags != 0 && flags != 0x100) {
            VX_FAIL(kFFUnit, "cFFTextureTransformTypeState failed dependent state validation\n");
            return false;
        }
    }
    return true;
}

// For the 27 kinds whose validity does not hang on other current state; the six others have their
// functions above. A kind both written out and listed here would be defined twice.
#define VX_GRAPHIC4_NO_DEPENDENCIES(name, type)                                                                \
    bool name##StateValidateDependentState(const cDeviceStateDX*, const D3DCAPS9&, bool) { return true; }
VX_GRAPHIC4_NO_DEPENDENCIES(RenderTargets, cRenderTargetsState)
VX_GRAPHIC4_NO_DEPENDENCIES(Viewport, cViewportState)
VX_GRAPHIC4_NO_DEPENDENCIES(DepthRange, cDepthRangeState)
VX_GRAPHIC4_NO_DEPENDENCIES(Clipping, cClippingState)
VX_GRAPHIC4_NO_DEPENDENCIES(CullMode, cCullModeState)
VX_GRAPHIC4_NO_DEPENDENCIES(FillMode, cFillModeState)
VX_GRAPHIC4_NO_DEPENDENCIES(Shading, cShadingState)
VX_GRAPHIC4_NO_DEPENDENCIES(ColorWriteEnable, cColorWriteEnableState)
VX_GRAPHIC4_NO_DEPENDENCIES(Fog, cFogState)
VX_GRAPHIC4_NO_DEPENDENCIES(FFLighting, cFFLightingState)
VX_GRAPHIC4_NO_DEPENDENCIES(FFLight, cFFLight)
VX_GRAPHIC4_NO_DEPENDENCIES(FFEnabledLights, cFFEnabledLights)
VX_GRAPHIC4_NO_DEPENDENCIES(FFMaterial, cFFMaterial)
VX_GRAPHIC4_NO_DEPENDENCIES(FFPerVertexColor, cFFPerVertexColorState)
VX_GRAPHIC4_NO_DEPENDENCIES(FFTextureCoordsSource, cFFTextureCoordsSourceState)
VX_GRAPHIC4_NO_DEPENDENCIES(FFTextureMatrix, cFFTextureMatrixState)
VX_GRAPHIC4_NO_DEPENDENCIES(AlphaBlend, cAlphaBlendState)
VX_GRAPHIC4_NO_DEPENDENCIES(AlphaTest, cAlphaTestState)
VX_GRAPHIC4_NO_DEPENDENCIES(AlphaTestFunction, cAlphaTestFunction)
VX_GRAPHIC4_NO_DEPENDENCIES(DepthTest, cDepthTestState)
VX_GRAPHIC4_NO_DEPENDENCIES(DepthTestFunction, cDepthTestFunction)
VX_GRAPHIC4_NO_DEPENDENCIES(Stencil, cStencilState)
VX_GRAPHIC4_NO_DEPENDENCIES(StencilFunction, cStencilFunctionState)
VX_GRAPHIC4_NO_DEPENDENCIES(StencilOperation, cStencilOperationState)
VX_GRAPHIC4_NO_DEPENDENCIES(ColorScalar, cColorScalarState)
VX_GRAPHIC4_NO_DEPENDENCIES(SpecularAdd, cSpecularAddState)
VX_GRAPHIC4_NO_DEPENDENCIES(ScissorTest, cScissorTestState)
#undef VX_GRAPHIC4_NO_DEPENDENCIES

#define VX_GRAPHIC4_VALIDATE_ENTRY(name, type) &name##StateValidate,
#define VX_GRAPHIC4_DEPENDENT_ENTRY(name, type) &name##StateValidateDependentState,
const tStateValidateFunction kStateValidateFunctions[kNumStateKinds] = {
    VX_GRAPHIC4_STATE_KINDS(VX_GRAPHIC4_VALIDATE_ENTRY)};
// Both tables take their order from VX_GRAPHIC4_STATE_KINDS, which must follow tStateKind: slot 4
// has to be the cull mode because kCullModeState is 4. The compiler does not check that order. A
// list that is too short would leave null pointers in the last slots, while one that is too long
// does not compile.
const tStateValidateDependentFunction kStateValidateDependentFunctions[kNumStateKinds] = {
    VX_GRAPHIC4_STATE_KINDS(VX_GRAPHIC4_DEPENDENT_ENTRY)};
#undef VX_GRAPHIC4_VALIDATE_ENTRY
#undef VX_GRAPHIC4_DEPENDENT_ENTRY

} // namespace nVXGraphic4
