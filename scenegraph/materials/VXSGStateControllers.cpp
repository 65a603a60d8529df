/*
 * Shader controllers that accept or refuse a device and render shader context during validation,
 * then turn the render context and the geometry part into device state objects at draw time.
 * InitDeviceResourcesAndValidate runs a controller's own checks first and leaves the last word to
 * the base class. ApplyDynamicState sets targets, viewport, depth, stencil, lights, fog or
 * transforms, and UndoDynamicState puts back what the render context describes. cApplyRenderTarget
 * records the device's target limit during validation and reads it while drawing, so validation
 * has to come first. HashState and IsEqualToT compare controllers by their settings, and the
 * factory functions at the end create them.
 */
#include "scenegraph/materials/VXSGStateControllers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXNumericsHash.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/internal/VXSGControllerSupport.h"
#include "scenegraph/util/KJSceneGraphDisplayStrings.h"
#include "system/KJStd.h"
#include "text/KJString.h"

// A validation refusal: logged only when the caller asked for reports.
#define VX_CONTROLLER_REPORT(...)                                                                            \
    do {                                                                                                     \
        if (report) {                                                                                        \
            cKJStd(cKJStd::kLogMessageType, "VXSceneGraphShaderControllers", __LINE__)                       \
                .LogSprintf("Shader validation", 4, __VA_ARGS__);                                            \
        }                                                                                                    \
    } while (false)

namespace nVXSceneGraph {

namespace nControllerDetail {

uint8_t PackChannel(float v) {
    const float scaled = std::round(v * 256.0f);
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends up as 0. Converting NaN or a negative value to uint8_t directly would not be well
    // defined.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(scaled);
}

// Clamps each channel on its own through PackChannel, so one overbright channel cannot spill into
// its neighbour. For example (1, 0.5, 0, 0) packs to 0xFF800000.
uint32_t PackColorScalar(float r, float g, float b, float a) {
    // Red in the most significant byte, alpha in the least: the order of the device layer's packed colours
    // (its fog colour) and of the emulation's texture factor.
    return uint32_t{PackChannel(r)} << 24 | uint32_t{PackChannel(g)} << 16 | uint32_t{PackChannel(b)} << 8 |
           PackChannel(a);
}

// Finds the light of a given type and index within a part, or null. The index counts within the
// type, and LightInfoArrayIndex turns it into a position in the flat light list. Callers still
// have to test the returned entry's light pointer.
const cLightInfo* LightEntry(const cGeomPartRenderInfo& part, uint32_t type, uint32_t index) {
    // The type is tested before NumLightsOfType is asked about it, so that a type outside the
    // known range never reaches that call.
    if (part.lightList == nullptr || type >= cRenderShaderContext::kLightTypeCount ||
        index >= part.renderShaderContext.NumLightsOfType(type)) {
        return nullptr;
    }
    return part.lightList[part.renderShaderContext.LightInfoArrayIndex(type, index)];
}

// Goes from the enumeration interface to the device and on to its state interface. A null at
// either step comes back as null, which Valid then treats as a refusal.
const nVXGraphic4::cIDeviceState* DeviceStateOf(const nVXGraphic4::cIDeviceEnum* device) {
    const nVXGraphic4::cIDevice* owner = device != nullptr ? device->AsIDevice() : nullptr;
    return owner != nullptr ? owner->AsIDeviceState() : nullptr;
}

// A missing state interface counts as not valid, so a controller that has state to check cannot
// pass validation without a device.
bool Valid(const nVXGraphic4::cIDeviceState* state, const nVXGraphic4::cStateHeader& object, bool hardware,
           bool report) {
    return state != nullptr && state->ValidStateObject(object, hardware, report);
}

} // namespace nControllerDetail

using namespace nControllerDetail;

namespace {

// Indices handed to BoolCap and IntCap; they have to agree with the numbering used by the device
// layer.
constexpr uint32_t kBoolCapHardwareFFVertexProcessing = 0;
constexpr uint32_t kIntCapSimultaneousRenderTargets = 1;
constexpr uint32_t kIntCapMaxActiveLights = 25;

// Counts only the three kinds that cApplyFFLightStates sends to the device; fog and draw state
// lights are left out. The same sum serves as the number tested against the device limit and as
// the enabled count, so the two cannot drift apart.
uint32_t StandardLightCount(const cRenderShaderContext& context) {
    return context.NumLightsOfType(cILight::kDirectional) + context.NumLightsOfType(cILight::kPoint) +
           context.NumLightsOfType(cILight::kSpot);
}

// The node is compared by address with the viewer's target by the depth and stencil controllers.
// It is null when the part has no renderable.
cIBoundedNode* RenderableNode(const cGeomPartRenderInfo& part) {
    return part.renderable != nullptr ? part.renderable->node : nullptr;
}

// The representative linear fog of validation.
nVXGraphic4::cFogState RepresentativeFog() {
    // Also the starting point for the real fog in cApplyNonStandardLightState::ApplyDynamicState,
    // which replaces only colour, start and end. The mode and flags set here are therefore the
    // ones used in drawing, and changing them changes both paths.
    nVXGraphic4::cFogState fog;
    fog.enabled = true;
    fog.rangeFog = true;
    fog.pixelFog = false;
    fog.mode = 3;
    fog.red = fog.green = fog.blue = 1.0f;
    fog.density = 1.0f;
    fog.start = 1.0f;
    fog.end = 10.0f;
    return fog;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// cValidateRenderShaderContext

cValidateRenderShaderContext::cValidateRenderShaderContext() {
    std::fill(std::begin(mFlagPredicates), std::end(mFlagPredicates), int32_t{kDontCare});
    // A negative count means that nothing is required. Zero could not serve for this, since it is
    // a real requirement: no lights of that type at all.
    std::fill(std::begin(mRequiredLightCounts), std::end(mRequiredLightCounts), -1);
}

void cValidateRenderShaderContext::AddVertexFormatElement(unsigned long elementId, unsigned char elementIndex,
                                                          tPredicate predicate) {
    // The records are later hashed and compared as raw bytes, so the whole record is cleared
    // first. Without that, padding bytes could differ between two records with the same fields and
    // make equal controllers look different.
    cVFPredicate record;
    std::memset(&record, 0, sizeof(record));
    record.elementId = static_cast<uint32_t>(elementId);
    record.elementIndex = elementIndex;
    record.predicate = static_cast<int8_t>(predicate);
    // Records are kept in the order they were added and duplicates are not merged. Two controllers
    // with the same predicates in a different order therefore compare as unequal.
    mVertexFormatPredicates.push_back(record);
}

void cValidateRenderShaderContext::AddFlag(unsigned flag, tPredicate predicate) {
    // The flag is used directly as an array index and must be 0, 1 or 2, the range that validation
    // walks. A later call for the same flag replaces the earlier predicate.
    mFlagPredicates[flag] = predicate;
}

void cValidateRenderShaderContext::AddNumLights(unsigned lightType, unsigned count) {
    // This replaces any earlier count for the type and does not add to it. The count is an exact
    // requirement, not a minimum, and the type must be below kLightTypeCount.
    mRequiredLightCounts[lightType] = static_cast<int32_t>(count);
}

void cValidateRenderShaderContext::SetNumTransforms(unsigned count) {
    // Like the light counts, an exact match. Validation skips the test while the stored value is
    // negative, and the same holds for the morph target and viewer render type requirements below.
    mRequiredNumTransforms = static_cast<int32_t>(count);
}

void cValidateRenderShaderContext::SetNumMorphTargets(unsigned count) {
    mRequiredNumMorphTargets = static_cast<int32_t>(count);
}

void cValidateRenderShaderContext::SetViewerRenderType(unsigned type) {
    mRequiredViewerRenderType = static_cast<int32_t>(type);
}

// Runs the checks in a fixed order and stops at the first failure, so a report names one cause
// even if several apply. The context must pass every stored requirement before the base class is
// asked.
bool cValidateRenderShaderContext::InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                                  const cRenderShaderContext& context,
                                                                  bool hardwareVertexProcessing,
                                                                  bool report) {
    // 1. The format; one the id does not name has no elements and prints as "(none)".
    nVXGraphic4::cIVertexFormat* format = nullptr;
    // The format is looked up only when some predicate needs it. The id is compared with the
    // manager's range first, so FormatFromID is called only with ids inside it.
    if (!mVertexFormatPredicates.empty()) {
        nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
        const uint32_t id = context.VertexFormatID();
        if (formats != nullptr && id < formats->FormatIDRange()) {
            format = formats->FormatFromID(id);
        }
    }
    cKJString formatName("(none)");
    // The name is used only in messages, so it is not built when no report was asked for.
    if (report && format != nullptr) {
        format->DisplayName(&formatName);
    }
    // 2.
    for (const cVFPredicate& predicate : mVertexFormatPredicates) {
        // kDontCare, and any value other than the two tested below, places no demand on the
        // format.
        if (predicate.predicate != kRequired && predicate.predicate != kUnsupported) {
            continue;
        }
        // An unresolved format counts as lacking every element: a required element then fails,
        // while an unsupported one passes.
        const bool present = format != nullptr &&
                             format->ElementByType(predicate.elementId, predicate.elementIndex).dataType !=
                                 nVXGraphic4::cVertexElement::kNoType;
        if (predicate.predicate == kRequired && !present) {
            VX_CONTROLLER_REPORT(
                "...failed -- vertex format %s does not have required vertex format element %s:%d\n",
                formatName.ToChar(), nKJGraphic4::VertexElementIDAsDisplayString(predicate.elementId),
                static_cast<int>(predicate.elementIndex));
            return false;
        }
        if (predicate.predicate == kUnsupported && present) {
            VX_CONTROLLER_REPORT(
                "...failed -- vertex format %s has unsupported vertex format element %s:%d\n",
                formatName.ToChar(), nKJGraphic4::VertexElementIDAsDisplayString(predicate.elementId),
                static_cast<int>(predicate.elementIndex));
            return false;
        }
    }
    // 3.
    for (int flag = 0; flag < 3; ++flag) {
        // The three flags are tested against the predicates stored at the same index. An entry
        // still at kDontCare matches neither test and lets the flag be set or clear.
        const bool set = context.HasFlag(static_cast<uint32_t>(flag));
        if (mFlagPredicates[flag] == kRequired && !set) {
            VX_CONTROLLER_REPORT("...failed -- render shader context does not have required flag %d set\n",
                                 flag);
            return false;
        }
        if (mFlagPredicates[flag] == kUnsupported && set) {
            VX_CONTROLLER_REPORT("...failed -- render shader context has unsupported flag %d set\n", flag);
            return false;
        }
    }
    // 4.
    for (uint32_t type = 0; type < cRenderShaderContext::kLightTypeCount; ++type) {
        const int32_t required = mRequiredLightCounts[type];
        const int32_t have = static_cast<int32_t>(context.NumLightsOfType(type));
        // With a requirement of 2, a context with 3 lights fails just as one with 1 does. With -1
        // any number passes.
        if (required >= 0 && required != have) {
            VX_CONTROLLER_REPORT("...failed -- require %d lights of type %s, have %d\n", required,
                                 nKJSceneGraph::LightTypeAsDisplayString(type), have);
            return false;
        }
    }
    // 5.
    if (mRequiredNumTransforms >= 0 &&
        mRequiredNumTransforms != static_cast<int32_t>(context.NumTransforms())) {
        VX_CONTROLLER_REPORT("...failed -- require %d transforms, have %d\n", mRequiredNumTransforms,
                             static_cast<int>(context.NumTransforms()));
        return false;
    }
    if (mRequiredNumMorphTargets >= 0 &&
        mRequiredNumMorphTargets != static_cast<int32_t>(context.NumMorphTargets())) {
        VX_CONTROLLER_REPORT("...failed -- require %d morph target channels, have %d\n",
                             mRequiredNumMorphTargets, static_cast<int>(context.NumMorphTargets()));
        return false;
    }
    if (mRequiredViewerRenderType >= 0 &&
        mRequiredViewerRenderType != static_cast<int32_t>(context.ViewerRenderType())) {
        VX_CONTROLLER_REPORT("...failed -- require viewer render type %d, have %d\n",
                             mRequiredViewerRenderType, static_cast<int>(context.ViewerRenderType()));
        return false;
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

// Hashes each group of settings on its own and then hashes the six results, so the place of a word
// matters: 4 transforms and 2 morph targets give different input from 2 and 4. A setting compared
// in IsEqualToT should be reflected here only if equal objects are sure to give the same word.
uint32_t cValidateRenderShaderContext::HashState() const {
    // An empty vector may return a null data pointer, so its word is a plain 0 and Hash32 is not
    // called on it.
    const uint32_t words[6] = {
        mVertexFormatPredicates.empty()
            ? 0u
            : nVXNumerics::Hash32(
                  mVertexFormatPredicates.data(),
                  static_cast<uint32_t>(mVertexFormatPredicates.size() * sizeof(cVFPredicate)), 0),
        nVXNumerics::Hash32(mFlagPredicates, sizeof(mFlagPredicates), 0),
        nVXNumerics::Hash32(mRequiredLightCounts, sizeof(mRequiredLightCounts), 0),
        nVXNumerics::Hash32(static_cast<uint32_t>(mRequiredNumTransforms)),
        nVXNumerics::Hash32(static_cast<uint32_t>(mRequiredNumMorphTargets)),
        nVXNumerics::Hash32(static_cast<uint32_t>(mRequiredViewerRenderType))};
    return nVXNumerics::Hash32(words, sizeof(words), 0);
}

// The downcast is unchecked, so the caller must pass an object of this same class. Sizes are
// compared first because memcmp reads as many bytes from both vectors, and the empty case is kept
// away from memcmp since data() may then be null.
bool cValidateRenderShaderContext::IsEqualToT(const cIValidateRenderShaderContext* other) const {
    const auto* same = static_cast<const cValidateRenderShaderContext*>(other);
    return same->mVertexFormatPredicates.size() == mVertexFormatPredicates.size() &&
           (mVertexFormatPredicates.empty() ||
            std::memcmp(same->mVertexFormatPredicates.data(), mVertexFormatPredicates.data(),
                        mVertexFormatPredicates.size() * sizeof(cVFPredicate)) == 0) &&
           std::memcmp(same->mFlagPredicates, mFlagPredicates, sizeof(mFlagPredicates)) == 0 &&
           std::memcmp(same->mRequiredLightCounts, mRequiredLightCounts, sizeof(mRequiredLightCounts)) == 0 &&
           same->mRequiredNumTransforms == mRequiredNumTransforms &&
           same->mRequiredNumMorphTargets == mRequiredNumMorphTargets &&
           same->mRequiredViewerRenderType == mRequiredViewerRenderType;
}

// ---------------------------------------------------------------------------------------------------------
// cApplyRenderTarget

void cApplyRenderTarget::SetRenderTargetSelect(unsigned select, int surfaceIndex) {
    // A surface index of -1 stands for all surfaces of the target, and a value from 0 up picks
    // one. Nothing is checked here; the combination is judged in InitDeviceResourcesAndValidate.
    mFields.renderTargetSelect = select;
    mFields.surfaceIndex = surfaceIndex;
}

void cApplyRenderTarget::SetRenderTargetSelect(const char* textureName, int surfaceIndex) {
    mFields.renderTargetTexture = nKJSceneGraph::cTextureHandleRef(textureName);
    mFields.surfaceIndex = surfaceIndex;
}

void cApplyRenderTarget::SetUndoStateRenderTargetSelect(bool undo) {
    mFields.undoRenderTarget = undo;
}

void cApplyRenderTarget::SetViewportStateSelect(unsigned select) {
    // Stored in one byte. ApplyViewportState acts on 0, 1 and 2, and any other stored value leaves
    // the viewport as it is.
    mFields.viewportSelect = static_cast<uint8_t>(select);
}

void cApplyRenderTarget::SetColorClear(bool clear, const nVXGraphic4::cColorARGB& color) {
    mFields.clearColor = clear;
    mFields.clearColorValue = color;
}

void cApplyRenderTarget::SetDepthStencilClear(bool clear, float depth, unsigned long stencil) {
    // One flag governs depth and stencil together, so it is not possible to ask for only one of
    // them. Both clear values are kept even when the flag is false, and so take part in the hash
    // and the comparison.
    mFields.clearDepthStencil = clear;
    mFields.depthClearValue = depth;
    mFields.stencilClearValue = static_cast<uint32_t>(stencil);
}

// Resolves the handle to a render target texture. The result stays empty if the handle gives no
// texture or if the texture does not offer that interface, and callers test for this.
cKJAutoRefCount<cIRenderTargetTexture> cApplyRenderTarget::RenderTargetTexture() const {
    cKJAutoRefCount<cIRenderTargetTexture> result;
    cITexture* texture = mFields.renderTargetTexture.Texture();
    if (texture != nullptr) {
        texture->QueryInterface(cIRenderTargetTexture::kIID, result.AsPPVoidParam());
    }
    return result;
}

bool cApplyRenderTarget::InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                        const cRenderShaderContext& context,
                                                        bool hardwareVertexProcessing, bool report) {
    // Kept for SetContextTargets, which uses it as a limit at draw time. Without a device it is 0,
    // and then no colour surface would be bound from the context.
    mDeviceMaxRenderTargets = device != nullptr ? device->IntCap(kIntCapSimultaneousRenderTargets) : 0;
    const int32_t index = mFields.surfaceIndex;
    if (mFields.renderTargetSelect == kViewerRenderTarget) {
        if (index != -1 && static_cast<uint32_t>(index) > mDeviceMaxRenderTargets) {
            VX_CONTROLLER_REPORT("...failed -- out of range surface index\n");
            return false;
        }
    } else if (mFields.renderTargetSelect == kCompositingTarget) {
        // Only index 0 is accepted here, so even -1, which means all surfaces for the other
        // selections, is refused.
        if (index != 0) {
            VX_CONTROLLER_REPORT("...failed -- compositing target only has one render target surface\n");
            return false;
        }
    } else {
        // The tests build on each other: the handle must name something, that must be a render
        // target texture, and its device textures must exist before their number is asked for.
        if (mFields.renderTargetTexture.IsNullHandle()) {
            VX_CONTROLLER_REPORT("...failed -- render target texture handle is invalid\n");
            return false;
        }
        const cKJAutoRefCount<cIRenderTargetTexture> texture = RenderTargetTexture();
        if (texture == nullptr) {
            VX_CONTROLLER_REPORT("...failed -- texture handle does not identify a render target texture\n");
            return false;
        }
        if (!texture->AreDeviceTexturesInitialized()) {
            VX_CONTROLLER_REPORT("...failed -- render target texture not initialized\n");
            return false;
        }
        const uint32_t n = texture->NumDeviceTextures();
        // Selecting all surfaces means binding them at once, so the total has to fit the device. A
        // texture with 6 surfaces on a device that allows 4 fails with index -1, but may pass with
        // a single index from 0 to 5.
        if (index == -1 && n > mDeviceMaxRenderTargets) {
            VX_CONTROLLER_REPORT("...failed -- render target texture has more RT surfaces (%d) than the "
                                 "device supports (%d)\n",
                                 static_cast<int>(n), static_cast<int>(mDeviceMaxRenderTargets));
            return false;
        }
        // The index must be below the texture count; an index equal to it is out of range.
        if (index != -1 && static_cast<uint32_t>(index) >= n) {
            VX_CONTROLLER_REPORT("...failed -- out of range surface index\n");
            return false;
        }
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

// Passes the request on to the texture behind the handle, as this controller keeps no device
// resource itself. If the handle resolves to nothing, there is nothing to release.
void cApplyRenderTarget::ShutdownDeviceResources() {
    cITexture* texture = mFields.renderTargetTexture.Texture();
    if (texture != nullptr) {
        texture->ShutdownDeviceTextures();
    }
}

// Binds the render context's own surfaces, both for the viewer selection with index -1 and as the
// restore step of UndoDynamicState.
void cApplyRenderTarget::SetContextTargets(const cRenderContext& context) const {
    nVXGraphic4::cRenderTargetsState targets;
    // The smallest of three limits: what the device can bind, what the context offers, and the 4
    // entries copied at most. With a device limit of 8 and 2 context surfaces, 2 are bound and the
    // other entries keep their default.
    const uint32_t n = std::min({mDeviceMaxRenderTargets, context.numRenderTargetSurfaces, uint32_t{4}});
    for (uint32_t i = 0; i < n; ++i) {
        targets.targets[i] = context.renderTargetSurfaces[i];
    }
    targets.depthStencil = context.renderTargetDepthStencilSurface;
    context.deviceState->SetStateObject(targets);
}

// Mirrors the three selections of validation: viewer, compositing target, or a texture. It reports
// no failure; a surface or texture that cannot be found leaves the current targets in place.
void cApplyRenderTarget::ApplyRenderTargetState(const cRenderContext& context) const {
    const int32_t index = mFields.surfaceIndex;
    if (mFields.renderTargetSelect == kViewerRenderTarget) {
        if (index == -1) {
            SetContextTargets(context);
        } else if (static_cast<uint32_t>(index) < std::min(context.numRenderTargetSurfaces, uint32_t{4})) {
            // The chosen surface goes into slot 0 whatever its index was, and the other slots keep
            // their defaults. The cast in the range test turns negative values into huge ones, so
            // they fail it as well.
            nVXGraphic4::cRenderTargetsState targets;
            targets.targets[0] = context.renderTargetSurfaces[index];
            targets.depthStencil = context.renderTargetDepthStencilSurface;
            context.deviceState->SetStateObject(targets);
        }
    } else if (mFields.renderTargetSelect == kCompositingTarget) {
        nVXGraphic4::cRenderTargetsState targets;
        targets.targets[0] = context.compositingTargetSurface;
        targets.depthStencil = context.compositingTargetDepthStencilSurface;
        context.deviceState->SetStateObject(targets);
    } else {
        // The handle is resolved again for each application, because validation drops its
        // reference when it returns. An index of -1 is passed on as it is.
        const cKJAutoRefCount<cIRenderTargetTexture> texture = RenderTargetTexture();
        if (texture != nullptr) {
            texture->SelectTarget(context.deviceState, index);
        }
    }
}

namespace {

// The state's width and height fields receive the maximum corner, not an extent. With minimum
// (0.5, 0) and maximum (1, 1) the width field is 1, not 0.5, so code that reads or sets this state
// must not subtract the minimum.
void SetViewport(nVXGraphic4::cIDeviceState* state, const cRenderContext& context) {
    nVXGraphic4::cViewportState viewport;
    // The corners: minimum x, minimum y, maximum x, maximum y (as the render strategy sets them).
    viewport.left = context.viewportMinimum[0];
    viewport.top = context.viewportMinimum[1];
    viewport.width = context.viewportMaximum[0];
    viewport.height = context.viewportMaximum[1];
    state->SetStateObject(viewport);
}

} // namespace

// Selection 0 uses the context's own rectangle, 1 the parent's, and 2 the full range.
void cApplyRenderTarget::ApplyViewportState(const cRenderContext& context) const {
    switch (mFields.viewportSelect) {
    case 0:
        SetViewport(context.deviceState, context);
        break;
    case 1:
        // A context without a parent falls back to its own viewport, so selections 0 and 1 do the
        // same at the top level.
        SetViewport(context.deviceState, context.parent != nullptr ? *context.parent : context);
        break;
    case 2: {
        // Corners again: this covers the range from (0, 0) to (1, 1), independent of the context.
        nVXGraphic4::cViewportState viewport;
        viewport.left = 0.0f;
        viewport.top = 0.0f;
        viewport.width = 1.0f;
        viewport.height = 1.0f;
        context.deviceState->SetStateObject(viewport);
        break;
    }
    default:
        break;
    }
}

void cApplyRenderTarget::ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo&) const {
    // Targets and viewport are set before the clear, because the clear works on what is bound at
    // that moment. In the reverse order it would wipe the previous target.
    ApplyRenderTargetState(context);
    ApplyViewportState(context);
    if ((mFields.clearColor || mFields.clearDepthStencil) && context.device != nullptr) {
        // Bit 0 asks for the colour clear, and the value 6 covers depth and stencil together. Both
        // requests give 7, depth and stencil alone give 6. With neither flag set the device is not
        // called.
        const uint32_t flags = (mFields.clearColor ? 1u : 0u) | (mFields.clearDepthStencil ? 6u : 0u);
        context.device->ClearClipRect(flags, mFields.clearColorValue, mFields.depthClearValue,
                                      mFields.stencilClearValue);
    }
}

// Returns to the targets and viewport of the render context, not to whatever was bound before
// ApplyDynamicState. A clear that was made stays in effect.
void cApplyRenderTarget::UndoDynamicState(const cRenderContext& context) const {
    SetContextTargets(context);
    SetViewport(context.deviceState, context);
}

// The whole field block is hashed as bytes, and IsEqualToT compares the same bytes, so equal
// objects give equal hashes. A field added to the block joins both without further code. Floats
// are compared by their bits, so clear depths of 0.0 and -0.0 count as different.
uint32_t cApplyRenderTarget::HashState() const {
    return nVXNumerics::Hash32(&mFields, sizeof(mFields), 0);
}

bool cApplyRenderTarget::IsEqualToT(const cIApplyRenderTarget* other) const {
    return std::memcmp(&static_cast<const cApplyRenderTarget*>(other)->mFields, &mFields, sizeof(mFields)) ==
           0;
}

// ---------------------------------------------------------------------------------------------------------
// cApplyForceDepthTestFailCondition

bool cApplyForceDepthTestFailCondition::InitDeviceResourcesAndValidate(
    const nVXGraphic4::cIDeviceEnum* device, const cRenderShaderContext& context,
    bool hardwareVertexProcessing, bool report) {
    // Only condition 1 sets a depth function while drawing, so for other values there is no state
    // to check.
    if (mCondition == 1) {
        const nVXGraphic4::cIDeviceState* state = DeviceStateOf(device);
        nVXGraphic4::cDepthTestFunction reject;
        reject.comparison = 0;
        bool valid = Valid(state, reject, hardwareVertexProcessing, report);
        // Which function is set depends on the node being drawn, so the device has to accept both
        // the rejecting one and the configured one. With kLeaveFunction the second is never set
        // and needs no check.
        if (valid && mDepthTestFunction != kLeaveFunction) {
            nVXGraphic4::cDepthTestFunction function;
            function.comparison = static_cast<uint8_t>(mDepthTestFunction);
            valid = Valid(state, function, hardwareVertexProcessing, report);
        }
        if (!valid) {
            VX_CONTROLLER_REPORT("...failed -- unsupported depth test function state object\n");
            return false;
        }
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

// Singles out the node that the viewer is aimed at. Parts of any other node get comparison 0, the
// function that validation calls reject, while the target's own parts get the configured function.
void cApplyForceDepthTestFailCondition::ApplyDynamicState(const cRenderContext& context,
                                                          const cGeomPartRenderInfo& part) const {
    cIBoundedNode* node = RenderableNode(part);
    if (mCondition != 1 || context.viewer == nullptr || node == nullptr) {
        return;
    }
    nVXGraphic4::cDepthTestFunction function;
    if (context.viewer->TargetBounded() != node) {
        function.comparison = 0;
    } else if (mDepthTestFunction != kLeaveFunction) {
        function.comparison = static_cast<uint8_t>(mDepthTestFunction);
    } else {
        // The target node with kLeaveFunction: the depth function already in force stays, so the
        // result depends on the state set earlier.
        return;
    }
    context.deviceState->SetStateObject(function);
}

uint32_t cApplyForceDepthTestFailCondition::HashState() const {
    // The two hashes fill separate halves of a 64-bit value, so exchanging condition and function
    // gives a different input.
    return nVXNumerics::Hash32(uint64_t{nVXNumerics::Hash32(mCondition)} << 32 |
                               nVXNumerics::Hash32(mDepthTestFunction));
}

bool cApplyForceDepthTestFailCondition::IsEqualToT(const cIApplyForceDepthTestFailCondition* other) const {
    const auto* same = static_cast<const cApplyForceDepthTestFailCondition*>(other);
    return same->mCondition == mCondition && same->mDepthTestFunction == mDepthTestFunction;
}

// ---------------------------------------------------------------------------------------------------------
// cApplyStencilStateForOverlappingReflections

namespace {

// This and the next two helpers build the stencil states for both validation and drawing, so that
// what the device was asked about is exactly what is set later. A change in one of them reaches
// both.
nVXGraphic4::cStencilState ReflectionStencil() {
    nVXGraphic4::cStencilState stencil;
    stencil.enabled = true;
    stencil.writeMask = 0xFFFFFFFF;
    return stencil;
}

// Only the reference differs between nodes; comparison and read mask are shared. Drawing passes 1
// for the viewer's target and 0 for any other node.
nVXGraphic4::cStencilFunctionState ReflectionFunction(uint32_t reference) {
    nVXGraphic4::cStencilFunctionState function;
    function.comparison = 7;
    function.reference = reference;
    function.readMask = 0xFFFFFFFF;
    return function;
}

nVXGraphic4::cStencilOperationState ReflectionOperation() {
    nVXGraphic4::cStencilOperationState operation;
    operation.onFail = 0;
    operation.onDepthFail = 0;
    operation.onPass = 2;
    return operation;
}

} // namespace

bool cApplyStencilStateForOverlappingReflections::InitDeviceResourcesAndValidate(
    const nVXGraphic4::cIDeviceEnum* device, const cRenderShaderContext& context,
    bool hardwareVertexProcessing, bool report) {
    const nVXGraphic4::cIDeviceState* state = DeviceStateOf(device);
    // Both reference values are checked because either may occur while drawing. The helpers get
    // the report flag, so this method adds no message of its own on failure.
    if (!Valid(state, ReflectionStencil(), hardwareVertexProcessing, report) ||
        !Valid(state, ReflectionFunction(1), hardwareVertexProcessing, report) ||
        !Valid(state, ReflectionFunction(0), hardwareVertexProcessing, report) ||
        !Valid(state, ReflectionOperation(), hardwareVertexProcessing, report)) {
        return false;
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

void cApplyStencilStateForOverlappingReflections::ApplyDynamicState(const cRenderContext& context,
                                                                    const cGeomPartRenderInfo& part) const {
    cIBoundedNode* node = RenderableNode(part);
    // Without a viewer or a node there is nothing to compare, and the stencil state is left
    // untouched.
    if (context.viewer == nullptr || node == nullptr) {
        return;
    }
    context.deviceState->SetStateObject(ReflectionStencil());
    context.deviceState->SetStateObject(
        ReflectionFunction(context.viewer->TargetBounded() == node ? 1u : 0u));
    context.deviceState->SetStateObject(ReflectionOperation());
}

// ---------------------------------------------------------------------------------------------------------
// cApplyFFLightStates

bool cApplyFFLightStates::InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                         const cRenderShaderContext& context,
                                                         bool hardwareVertexProcessing, bool report) {
    // The limits apply only to hardware vertex processing; with software processing these checks
    // are skipped and a null device does not fail here. Exactly as many lights as the device
    // allows pass, so with a limit of 8 a context with 8 is accepted and one with 9 is refused.
    if (hardwareVertexProcessing) {
        if (device == nullptr || !device->BoolCap(kBoolCapHardwareFFVertexProcessing)) {
            VX_CONTROLLER_REPORT("...failed -- no fixed function hw vp support\n");
            return false;
        }
        if (StandardLightCount(context) > device->IntCap(kIntCapMaxActiveLights)) {
            VX_CONTROLLER_REPORT("...failed -- hw ff max lights enabled CAP insufficient\n");
            return false;
        }
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

// Sends the ambient colour and number of lights first, then one state object per standard light,
// numbered in the order directional, point, spot. Position and direction come from the
// light-to-camera transform, so they are in camera space.
void cApplyFFLightStates::ApplyDynamicState(const cRenderContext& context,
                                            const cGeomPartRenderInfo& part) const {
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    const cRenderShaderContext& lights = part.renderShaderContext;
    nVXGraphic4::cFFEnabledLights enabled;
    enabled.count = StandardLightCount(lights);
    part.AmbientIllumination(enabled.ambient);
    state->SetStateObject(enabled);
    // The enabled count and the ambient colour have already been set at this point; only the
    // single lights are left out.
    if (part.lightList == nullptr) {
        return;
    }

    // One record for every light: a field a kind does not set keeps the previous light's value.
    nVXGraphic4::cFFLight light;
    // The first coefficient stays 1 for all lights. The third is filled from the falloff rate for
    // lights with a position.
    light.attenuation[0] = 1.0f;
    cIStandardLight::cRadianceInfo info;
    static constexpr uint32_t kKinds[3] = {cILight::kDirectional, cILight::kPoint, cILight::kSpot};
    uint32_t index = 0;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        const uint32_t type = kKinds[kind];
        const uint32_t count = lights.NumLightsOfType(type);
        // Lights of one type lie next to each other in the list, so the start and a running offset
        // are enough. If the count is 0, the start is never used to read an entry.
        const uint32_t first = lights.LightInfoArrayIndex(type, 0);
        // The slot index runs on across the three kinds and also advances when an entry is
        // skipped. With 1 directional, 2 point and 1 spot light the slots are 0, then 1 and 2,
        // then 3. This keeps the slots in line with the enabled count.
        for (uint32_t i = 0; i < count; ++i, ++index) {
            const cLightInfo* entry = part.lightList[first + i];
            cIStandardLight* standard =
                entry != nullptr && entry->light != nullptr ? entry->light->AsIStandardLight() : nullptr;
            if (standard == nullptr) {
                continue;
            }
            standard->RadianceInfo(&info, part);
            light.index = index;
            // The device state takes the position in kKinds (0, 1 or 2), not the scene graph's own
            // type value.
            light.type = kind;
            light.diffuse[0] = info.radiance.r;
            light.diffuse[1] = info.radiance.g;
            light.diffuse[2] = info.radiance.b;
            light.specular[0] = info.radiance.r * info.relSpecularScale;
            light.specular[1] = info.radiance.g * info.relSpecularScale;
            light.specular[2] = info.radiance.b * info.relSpecularScale;
            if (type != cILight::kPoint) {
                // Takes the third element of each group of three in the basis and negates it. An
                // identity basis therefore gives a light shining along (0, 0, -1). Point lights
                // have no direction and skip this.
                const float* e = entry->lightToCamera.BasisElements();
                light.direction[0] = -e[2];
                light.direction[1] = -e[5];
                light.direction[2] = -e[8];
            }
            if (type != cILight::kDirectional) {
                const auto& position = entry->lightToCamera.Translation();
                light.position[0] = position[0];
                light.position[1] = position[1];
                light.position[2] = position[2];
                light.attenuation[2] = info.falloffRate;
                light.range = info.range;
            }
            if (type == cILight::kSpot) {
                // The outer cone is the sum of cone and penumbra: 0.5 and 0.2 give an outer value
                // of 0.7. It is thus not smaller than the inner one as long as the penumbra is not
                // negative.
                light.innerCone = info.coneAngle;
                light.outerCone = info.coneAngle + info.conePenumbra;
            }
            state->SetStateObject(light);
        }
    }
}

void cApplyFFLightStates::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                         const cRenderShaderContext& context) const {
    nVXGraphic4::cFFEnabledLights enabled;
    enabled.count = StandardLightCount(context);
    enabled.ambient[0] = enabled.ambient[1] = enabled.ambient[2] = 1.0f;
    state->SetStateObject(enabled);
    static constexpr uint32_t kKinds[3] = {cILight::kDirectional, cILight::kPoint, cILight::kSpot};
    uint32_t index = 0;
    for (uint32_t kind = 0; kind < 3; ++kind) {
        for (uint32_t i = 0; i < context.NumLightsOfType(kKinds[kind]); ++i, ++index) {
            // A fresh record for each light, so nothing carries over from the one before. Position
            // and direction keep their defaults.
            nVXGraphic4::cFFLight light;
            light.index = index;
            light.type = kind;
            for (int c = 0; c < 3; ++c) {
                light.diffuse[c] = 1.0f;
                light.specular[c] = 1.0f;
            }
            light.attenuation[0] = 1.0f;
            light.attenuation[1] = 0.0f;
            light.attenuation[2] = 0.2f;
            light.innerCone = 0.31415927f;
            light.outerCone = 1.0471976f;
            light.range = 10.0f;
            state->SetStateObject(light);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// cApplyColorScalarRadiance

void cApplyColorScalarRadiance::SetLightAsColorScalarState(unsigned lightType, unsigned lightIndex,
                                                           const nVXGraphic4::cColorRGB& color) {
    // Type and index are not checked against any light here. If they match none at draw time,
    // LightEntry returns null and the colour scalar is left unchanged.
    mLightType = lightType;
    mLightIndex = lightIndex;
    mColor = color;
}

// Multiplies the stored colour by the light's radiance at this part and sets the packed result as
// the colour scalar.
void cApplyColorScalarRadiance::ApplyDynamicState(const cRenderContext& context,
                                                  const cGeomPartRenderInfo& part) const {
    const cLightInfo* entry = LightEntry(part, mLightType, mLightIndex);
    cIStandardLight* standard =
        entry != nullptr && entry->light != nullptr ? entry->light->AsIStandardLight() : nullptr;
    if (standard == nullptr) {
        return;
    }
    cIStandardLight::cRadianceInfo info;
    standard->RadianceInfo(&info, part);
    nVXGraphic4::cColorScalarState scalar;
    // The product may exceed 1 and is then clamped: 0.5 times a radiance of 4 gives 2 and packs to
    // 255, while 0.5 times 1 gives 128. Alpha is fixed at 0.
    scalar.color = PackColorScalar(mColor.r * info.radiance.r, mColor.g * info.radiance.g,
                                   mColor.b * info.radiance.b, 0.0f);
    context.deviceState->SetStateObject(scalar);
}

uint32_t cApplyColorScalarRadiance::HashState() const {
    // The colour stays out of the hash, since equality accepts nearby colours.
    return nVXNumerics::Hash32(mLightType, mLightIndex, 0u);
}

namespace {

// The float's place in the order of floats: its bits when positive, (bits ^ 0x7FFFFFFF) + 1 when negative.
int32_t FloatOrdinal(float x) {
    // Copying the bytes reads the float's bits without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    if ((bits & 0x80000000u) != 0) {
        // Folds the negative half so that integer order follows float order. The smallest negative
        // float, 0x80000001, becomes -1, and -0.0 becomes 0, the same as +0.0, so values on both
        // sides of zero are close neighbours.
        bits = (bits ^ 0x7FFFFFFFu) + 1u;
    }
    return static_cast<int32_t>(bits);
}

// Measures distance in representable floats, not as an absolute difference, so the tolerance grows
// with the size of the values. Equal means that own lies at most 32 steps below the other or 31
// above it.
bool NearlyEqual(float own, float other) {
    // The subtraction is done in 64 bits because two ordinals far apart, such as those of a large
    // positive and a large negative float, differ by more than 32 bits can hold.
    const int64_t difference = int64_t{FloatOrdinal(own)} - int64_t{FloatOrdinal(other)};
    return difference >= -32 && difference <= 31;
}

} // namespace

// Type and index must match exactly, and only the colour channels have a tolerance. The argument
// must be of this same class, as the cast is not checked.
bool cApplyColorScalarRadiance::IsEqualToT(const cIApplyColorScalarRadiance* other) const {
    const auto* same = static_cast<const cApplyColorScalarRadiance*>(other);
    return same->mLightType == mLightType && same->mLightIndex == mLightIndex &&
           NearlyEqual(mColor.r, same->mColor.r) && NearlyEqual(mColor.g, same->mColor.g) &&
           NearlyEqual(mColor.b, same->mColor.b);
}

// ---------------------------------------------------------------------------------------------------------
// cApplyNonStandardLightState

bool cApplyNonStandardLightState::InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                                 const cRenderShaderContext& context,
                                                                 bool hardwareVertexProcessing, bool report) {
    // Environment cubes are refused whatever the device offers. Of the other types only linear fog
    // and draw state lights get through.
    if (mLightType == cILight::kEnvironmentCube) {
        VX_CONTROLLER_REPORT("...failed -- not implemented yet\n");
        return false;
    }
    // Fog depends on the device accepting the representative state, so a missing device fails
    // here.
    if (mLightType == cILight::kLinearFog &&
        !Valid(DeviceStateOf(device), RepresentativeFog(), hardwareVertexProcessing, report)) {
        return false;
    }
    if (mLightType == cILight::kLinearFog || mLightType == cILight::kDrawState) {
        // The index counts within the type: with 2 fog lights in the context, 0 and 1 pass and 2
        // fails.
        if (mLightIndex >= context.NumLightsOfType(mLightType)) {
            VX_CONTROLLER_REPORT("...failed -- out of range light index\n");
            return false;
        }
    } else {
        VX_CONTROLLER_REPORT("...failed -- unsupported light type\n");
        return false;
    }
    return cShaderControllerT::InitDeviceResourcesAndValidate(device, context, hardwareVertexProcessing,
                                                              report);
}

void cApplyNonStandardLightState::ApplyDynamicState(const cRenderContext& context,
                                                    const cGeomPartRenderInfo& part) const {
    // LightEntry gives nothing for an index at or above the part's count of the type.
    const cLightInfo* entry = LightEntry(part, mLightType, mLightIndex);
    // The type test protects the downcasts below, which are unchecked and rely on the light being
    // of the kind that mLightType names.
    if (entry == nullptr || entry->light == nullptr || entry->light->Type() != mLightType) {
        return;
    }
    if (mLightType == cILight::kLinearFog) {
        const cLinearFogLightState* fogLight =
            static_cast<const cILinearFogLight*>(entry->light)->LinearFogLightState();
        if (fogLight == nullptr) {
            return;
        }
        // Colour and distances come from the light, the rest from the representative state, so the
        // fog keeps the mode that validation asked the device about.
        nVXGraphic4::cFogState fog = RepresentativeFog();
        fog.red = fogLight->color.r;
        fog.green = fogLight->color.g;
        fog.blue = fogLight->color.b;
        fog.start = fogLight->start;
        fog.end = fogLight->end;
        context.deviceState->SetStateObject(fog);
    } else if (mLightType == cILight::kDrawState) {
        const cDrawStateLightState* draw =
            static_cast<const cIDrawStateLight*>(entry->light)->DrawStateLightState();
        if (draw == nullptr) {
            return;
        }
        // A draw state light sets both modes together, so whatever cull and fill modes were in
        // force before are replaced.
        nVXGraphic4::cCullModeState cull;
        cull.mode = draw->cullMode;
        context.deviceState->SetStateObject(cull);
        nVXGraphic4::cFillModeState fill;
        fill.mode = draw->fillMode;
        context.deviceState->SetStateObject(fill);
    }
}

void cApplyNonStandardLightState::ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                                 const cRenderShaderContext&) const {
    // Only fog has a state to try out during validation. For a draw state light nothing is set.
    if (mLightType == cILight::kLinearFog) {
        state->SetStateObject(RepresentativeFog());
    }
}

uint32_t cApplyNonStandardLightState::HashState() const {
    // Type and index take separate halves of the 64-bit input, so type 1 with index 2 is not
    // confused with type 2 with index 1.
    return nVXNumerics::Hash32(uint64_t{nVXNumerics::Hash32(mLightType)} << 32 |
                               nVXNumerics::Hash32(mLightIndex));
}

bool cApplyNonStandardLightState::IsEqualToT(const cIApplyNonStandardLightState* other) const {
    const auto* same = static_cast<const cApplyNonStandardLightState*>(other);
    return same->mLightType == mLightType && same->mLightIndex == mLightIndex;
}

// ---------------------------------------------------------------------------------------------------------
// cFFApplyTransforms, cFFDepthOffset

void cFFApplyTransforms::ApplyDynamicState(const cRenderContext& context,
                                           const cGeomPartRenderInfo& part) const {
    if (mEnabled && part.transform != nullptr) {
        context.deviceState->SetFFModelTransform(*part.transform);
    } else {
        // A default transform is set even when there is nothing to apply; skipping the call would
        // let the model transform of the part drawn before stay in force.
        context.deviceState->SetFFModelTransform(nVXCompGeom::cAffineTransform());
    }
}

void cFFDepthOffset::ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo&) const {
    // Works on a copy, so the context keeps the unshifted projection that UndoDynamicState later
    // sets again.
    nVXNumerics::cSqMatrix4f projection = context.cameraToClip;
    float* e = projection.Elements();
    // Adds a small multiple of element 13 to element 9. With an offset of 2 and an element 13 of
    // 1, element 9 drops by 2/32768, about 0.00006; a negative offset shifts it the other way and
    // 0 leaves the matrix as it was.
    e[9] += (-static_cast<float>(mDepthOffset) / 32768.0f) * e[13];
    context.deviceState->SetFFProjectionMatrix(projection);
}

void cFFDepthOffset::UndoDynamicState(const cRenderContext& context) const {
    context.deviceState->SetFFProjectionMatrix(context.cameraToClip);
}

uint32_t cFFDepthOffset::HashState() const {
    // The cast to unsigned keeps negative offsets distinct, since it maps each 32-bit value to its
    // own bit pattern.
    return nVXNumerics::Hash32(static_cast<uint32_t>(mDepthOffset));
}

} // namespace nVXSceneGraph

// ---------------------------------------------------------------------------------------------------------
// Factory pairs.

#define VX_CONTROLLER_FACTORY(Class)                                                                         \
    cIVXUnknown* VXCOM_nVXSceneGraph_Create##Class() {                                                       \
        return static_cast<nVXSceneGraph::cIShaderController*>(new nVXSceneGraph::Class());                  \
    }                                                                                                        \
    uint32_t VXCOM_nVXSceneGraph_##Class##CLSID() {                                                          \
        return nVXSceneGraph::Class::kCLSID;                                                                 \
    }

// Each line defines two functions at global scope, one that creates an object and one that returns
// its class id. Their names are pasted together from the class name, so renaming a class also
// renames the functions that other code links to. The pointer is converted through
// cIShaderController, which fixes the base that the returned unknown pointer comes from. A new
// controller class needs its own line here to get such a pair.
VX_CONTROLLER_FACTORY(cValidateRenderShaderContext)
VX_CONTROLLER_FACTORY(cApplyRenderTarget)
VX_CONTROLLER_FACTORY(cApplyForceDepthTestFailCondition)
VX_CONTROLLER_FACTORY(cApplyStencilStateForOverlappingReflections)
VX_CONTROLLER_FACTORY(cApplyFFLightStates)
VX_CONTROLLER_FACTORY(cApplyColorScalarRadiance)
VX_CONTROLLER_FACTORY(cApplyNonStandardLightState)
VX_CONTROLLER_FACTORY(cFFApplyTransforms)
VX_CONTROLLER_FACTORY(cFFDepthOffset)
