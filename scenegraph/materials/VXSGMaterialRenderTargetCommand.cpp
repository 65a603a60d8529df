/*
 * Turns one script command into a controller that points a pass, or a default state, at a render
 * target. Execute gathers the clear values, surface index, viewport choice and undo flag into the
 * controller; the target is either a built-in one picked by name or a texture which is looked up
 * by name and created on first use. The finished controller goes into the parser's mShaderInit,
 * which the enclosing block must have set up. A target that cannot be used moves the parser to
 * kShaderFailed and drops the controller. The truncating helpers turn script floats into saturated
 * unsigned integers.
 */
#include <cmath>
#include <cstdint>

#include "cmdparser/VXCommandParserArgumentTemplate.h"
#include "cmdparser/VXCommandParserError.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "scenegraph/materials/VXSGMaterialStateCommands.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "system/KJStd.h"

namespace nVXSceneGraph::nMaterialScript {

namespace {

using nVXCommandParser::cEnumParseInfo;
using nVXCommandParser::cError;
using nVXCommandParser::cIArguments;
using nVXCommandParser::cParseEnum;

constexpr const char* kSourceName = "VXSceneGraphMaterialRenderTarget";
// Registered textures made here are render targets the manager keeps and re-creates with the device.
constexpr uint32_t kRenderTargetRegistrationFlags = 5;

// Names in this table win over textures: Execute tries it first, so a texture registered as
// "backbuffer" could not be selected by this command. Two of the names share value 0.
const cParseEnum& RenderTargetSelectorEnum() {
    static const cEnumParseInfo kTable[] = {
        {"viewerCompositingTarget", 0}, {"backbuffer", 0}, {"viewerRenderTarget", 1}, {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// The values are what SetViewportStateSelect takes; Execute also passes 0 and 2 as literals for
// its defaults, so renumbering here means changing those too.
const cParseEnum& ViewportSelectorEnum() {
    static const cEnumParseInfo kTable[] = {{"viewportFromRenderContext", 0},
                                            {"viewportFromParentRenderContext", 1},
                                            {"resetViewport", 2},
                                            {"fullRenderTargetViewport", 2},
                                            {nullptr, 0}};
    static const cParseEnum kEnum(kTable);
    return kEnum;
}

// A target that cannot be used fails the enclosing block's validation; it is not a script error.
void FailValidation(cMaterialParser& parser, const char* message) {
    if (parser.mVerboseValidation) {
        cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
            .LogSprintf("Shader validation", 4, "%s", message);
    }
    // With this state set, later commands that require kInShader or kInDefaultState return without
    // acting. The end of a shader block then builds nothing, and the end of a defaultState block
    // makes the stored state refuse its shaders.
    parser.mParseState = cMaterialParser::kShaderFailed;
}

// The fallback is used when the switch lookup gives null; a switch that is present is evaluated as
// an expression, so a script variable works here as well as a number.
uint32_t UintSwitch(cMaterialParser& parser, cIArguments* arguments, const char* name, uint32_t fallback) {
    const char* const* value = arguments->SwitchArguments(name, 1);
    return value != nullptr ? parser.ParseUintExpression(value[0]) : fallback;
}

} // namespace

// Drops the fraction and clamps to the uint32 range, because casting an out-of-range float to an
// integer is undefined in C++. So 2.9 gives 2, 0.5 gives 0, and 5e9 or infinity gives 0xFFFFFFFF.
uint32_t TruncatingUint32(float value) {
    // Written as a negated comparison so that NaN, which compares false with everything, lands
    // here together with zero and negative values.
    if (!(value > 0.0f)) {
        return 0;
    }
    // The limit 4294967295 is exact as a double but not as a float, where it would round up to
    // 4294967296; hence the widening before the comparison.
    const double truncated = std::trunc(static_cast<double>(value));
    return truncated >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(truncated);
}

// Clamps in two steps: 300.7 becomes 300 and then 255, while 254.9 becomes 254. Negative and NaN
// input is already 0 after the first step.
uint8_t TruncatingUint8(float value) {
    const uint32_t truncated = TruncatingUint32(value);
    return truncated > 0xFF ? uint8_t{0xFF} : static_cast<uint8_t>(truncated);
}

// In other parse states the command returns before reading its arguments, so nothing in them is
// checked or evaluated and no texture gets created.
void cRenderTargetCommand::Execute(cIArguments* arguments) {
    cMaterialParser& parser = *mState;
    if (parser.mParseState != cMaterialParser::kInDefaultState &&
        parser.mParseState != cMaterialParser::kInShader) {
        return;
    }
    // 1.
    cKJAutoRefCount<cIApplyRenderTarget> controller(new cApplyRenderTarget());
    const char* name = arguments->NonSwitchArguments(1)[0];
    // 2.
    nVXGraphic4::cColorARGB clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    if (const char* const* value = arguments->SwitchArguments("clearColor", 1)) {
        const nVXNumerics::cVector4f rgba = parser.ParseRGBAExpression(value[0]);
        // The parser yields red, green, blue, alpha, but the color type starts with alpha. An
        // expression of 1, 0, 0, 0.5 is stored as {0.5, 1, 0, 0}. The same color is handed to a
        // texture created below.
        clearColor = {rgba[3], rgba[0], rgba[1], rgba[2]};
        controller->SetColorClear(true, clearColor);
    } else {
        controller->SetColorClear(false, clearColor);
    }
    // 3.
    if (const char* const* value = arguments->SwitchArguments("clearDepthStencil", 2)) {
        const float depth = parser.ParseFloatExpression(value[0]);
        const int32_t stencil = parser.ParseIntExpression(value[1]);
        // Going through uint32_t keeps a negative stencil value to 32 bits: -1 becomes 0xFFFFFFFF
        // even where unsigned long has 64 bits and would otherwise be sign-extended.
        controller->SetDepthStencilClear(true, depth,
                                         static_cast<unsigned long>(static_cast<uint32_t>(stencil)));
    } else {
        controller->SetDepthStencilClear(false, 0.0f, 0);
    }
    // 4.
    int32_t surfaceIndex = 0;
    if (const char* const* value = arguments->SwitchArguments("surfaceIndex", 1)) {
        surfaceIndex = parser.ParseIntExpression(value[0]);
    }
    int32_t selector = 0;
    if (RenderTargetSelectorEnum().ParseEnumSuccess(name, selector)) {
        // 5.
        controller->SetRenderTargetSelect(static_cast<unsigned>(selector), surfaceIndex);
        // Built-in targets start with the render context's viewport, textures further down with
        // the reset one; -setViewport can replace either.
        controller->SetViewportStateSelect(0);
    } else {
        // 6.1
        const char* const* ratio = arguments->SwitchArguments("ratio", 1);
        const char* const* fixed = arguments->SwitchArguments("fixed", 1);
        // The creation switches are read even if the texture already exists, so that repeating
        // them on a later use does not leave them unhandled. Their values then have no effect: the
        // command that first registers the name decides size and format.
        const uint32_t colorBits = UintSwitch(parser, arguments, "bppHint", 16);
        const uint32_t alphaBits = UintSwitch(parser, arguments, "alphaBitsHint", 0);
        const uint32_t stencilBits = UintSwitch(parser, arguments, "reqStencilBits", 0);
        const uint32_t colorSurfaces = UintSwitch(parser, arguments, "numColorSurfaces", 1);
        bool allocateDepthBuffer = true;
        if (const char* const* value = arguments->SwitchArguments("allocateDepthBuffer", 1)) {
            allocateDepthBuffer = parser.ParseBoolExpression(value[0]);
        }
        cITextureManager* textures = nKJSceneGraph::TextureManager();
        nVXCommandParser::Verify(textures != nullptr, "No texture manager");
        // 6.2
        if (!textures->HasRegisteredTextureByName(name)) {
            // Exactly one of the two sizes is needed, but only to create the texture; a name that
            // is already registered may be used with neither.
            nVXCommandParser::Verify(ratio != nullptr || fixed != nullptr, "Missing -ratio/-fixed switch");
            nVXCommandParser::Verify(ratio == nullptr || fixed == nullptr,
                                     "Conflicting -ratio/-fixed switches");
            cKJAutoRefCount<cIRenderTargetTexture> texture(new cRenderTargetTexture());
            const uint32_t flags = allocateDepthBuffer ? 1u : 0u;
            if (ratio != nullptr) {
                const nVXGraphic4::cIDeviceEnum* device = nKJGraphic4::CurrentDeviceEnum();
                // A fraction of the back buffer is rarely a power of two in size, so either full
                // or conditional support for such textures is required. Having no device
                // enumeration counts as no support.
                if (device == nullptr ||
                    (!device->BoolCap(nVXGraphic4::nDeviceEnumCaps::kNonPow2Textures) &&
                     !device->BoolCap(nVXGraphic4::nDeviceEnumCaps::kNonPow2Conditional))) {
                    FailValidation(parser,
                                   "...failed -- cannot create ratio render target texture, device does not "
                                   "support non-power-of-2 textures\n");
                    return;
                }
                const nVXNumerics::cVector2f size = parser.ParseVector2Expression(ratio[0], 2);
                texture->InitializeAsBackbufferRatio(size[0], size[1], colorBits, alphaBits, stencilBits,
                                                     colorSurfaces, clearColor, flags);
            } else {
                const nVXNumerics::cVector2f size = parser.ParseVector2Expression(fixed[0], 2);
                // A size below 1 (also from a negative or NaN value) leaves the texture unusable, which the
                // check below turns into a validation failure.
                texture->InitializeWithFixedDimensions(TruncatingUint32(size[0]), TruncatingUint32(size[1]),
                                                       colorBits, alphaBits, stencilBits, colorSurfaces,
                                                       clearColor, flags);
            }
            // Must come before the handle below, which finds the texture by name and so serves new
            // and previously registered textures alike.
            textures->RegisterTexture(texture, name, kRenderTargetRegistrationFlags);
        }
        // 6.3
        const nKJSceneGraph::cTextureHandleRef handle(name);
        cKJAutoRefCount<cIRenderTargetTexture> target;
        cITexture* texture = handle.Texture();
        // The name may belong to an ordinary texture registered elsewhere, so the render target
        // interface has to be asked for rather than assumed.
        if (texture == nullptr ||
            !texture->QueryInterface(cIRenderTargetTexture::kIID, target.AsPPVoidParam())) {
            FailValidation(parser, "...failed -- texture is not a render target texture type\n");
            return;
        }
        // Also a surface count outside 1 to 4: the texture refuses it rather than overfill the controller.
        if (!target->AreDeviceTexturesInitialized()) {
            FailValidation(parser, "...failed -- render target texture not initialized\n");
            return;
        }
        // 6.4
        controller->SetRenderTargetSelect(name, surfaceIndex);
        controller->SetViewportStateSelect(2);
    }
    // 7.
    if (const char* const* value = arguments->SwitchArguments("setViewport", 1)) {
        // Has to follow both branches above, since each of them sets a default viewport selection
        // that this one overrides.
        controller->SetViewportStateSelect(static_cast<unsigned>(ViewportSelectorEnum().ParseEnum(value[0])));
    }
    // 8.
    if (arguments->SwitchNoArguments("undo")) {
        controller->SetUndoStateRenderTargetSelect(true);
    }
    // 9.
    arguments->CheckForUnhandledSwitches();
    // A default state has no passes, so its controller applies to the init as a whole; inside a
    // shader it is attached to the current pass. Adding comes last, after the switch check, so an
    // early exit leaves the init unchanged.
    if (parser.mParseState == cMaterialParser::kInDefaultState) {
        parser.mShaderInit->AddController(controller);
    } else {
        parser.mShaderInit->AddController(parser.mPassIndex, controller);
    }
}

} // namespace nVXSceneGraph::nMaterialScript
