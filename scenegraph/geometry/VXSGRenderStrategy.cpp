/*
 * Draws one view's parts by setting up the device state, clearing the target and passing the parts
 * to their shaders in array order. All input comes from the render context, and the parts rendered
 * count is written back to it. State setup comes first, so that the clear and the shaders work on
 * the selected target and viewport. A context without a device state or a device skips only the
 * step that needs it, and the shaders still run.
 */
#include "scenegraph/geometry/VXSGRenderStrategy.h"

#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGTexture.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kDefaultStateCategories = 8;

} // namespace

bool cDefaultDisplayListRenderStrategy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIDisplayListRenderStrategy::kIID) {
        *out = static_cast<cIDisplayListRenderStrategy*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cDefaultDisplayListRenderStrategy::AddRef() {
    return ++mReferenceCount;
}

uint32_t cDefaultDisplayListRenderStrategy::Release() {
    if (--mReferenceCount != 0) {
        return mReferenceCount;
    }
    delete this;
    return 0;
}

// Left empty because this strategy adds no parts of its own; RenderParts then gets the list as the
// display list sorted it.
void cDefaultDisplayListRenderStrategy::AddCompositingPassGeometries(const cRenderContext&) {}

void cDefaultDisplayListRenderStrategy::RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts,
                                                    int32_t count) {
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    if (state != nullptr) {
        if (context.renderTargetTexture != nullptr) {
            context.renderTargetTexture->SelectTarget(state, 0);
        } else {
            state->ResetToDefaultState(kDefaultStateCategories);
        }
        state->SetFFProjectionMatrix(context.cameraToClip);
        nVXGraphic4::cViewportState viewport;
        // The viewport state holds the corners: minimum x, minimum y, maximum x, maximum y.
        viewport.left = context.viewportMinimum[0];
        viewport.top = context.viewportMinimum[1];
        viewport.width = context.viewportMaximum[0];
        viewport.height = context.viewportMaximum[1];
        state->SetStateObject(viewport);
        nVXGraphic4::cDepthRangeState depthRange;
        depthRange.nearZ = context.depthRange[0];
        depthRange.farZ = context.depthRange[1];
        state->SetStateObject(depthRange);
    }
    if (context.device != nullptr) {
        cIViewerRefNodeBase::cClearValues clear;
        // Without a viewer the clear still happens, with the default values of cClearValues.
        if (context.viewer != nullptr) {
            context.viewer->ClearValues(&clear);
        }
        uint32_t deviceFlags = 0;
        if ((clear.flags & 1) != 0) {
            deviceFlags |= 1;
        }
        // One viewer flag switches on two device flags, so viewer flags of 3 become device flags
        // of 7 and viewer flags of 2 become 6.
        if ((clear.flags & 2) != 0) {
            deviceFlags |= 2 | 4;
        }
        nVXGraphic4::cColorARGB color;
        // The viewer's colour array is ordered alpha, red, green, blue.
        color.a = clear.color[0];
        color.r = clear.color[1];
        color.g = clear.color[2];
        color.b = clear.color[3];
        context.device->ClearClipRect(deviceFlags, color, clear.z, clear.stencil);
    }
    // Adds the whole array length, including parts skipped below for having no shader; a negative
    // count adds 0 and also leaves the loop unentered.
    context.partsRendered += static_cast<uint32_t>(count > 0 ? count : 0);
    for (int32_t i = 0; i < count; ++i) {
        if (parts[i].shader != nullptr) {
            parts[i].shader->RenderPart(&context, parts[i]);
        }
    }
}

} // namespace nVXSceneGraph
