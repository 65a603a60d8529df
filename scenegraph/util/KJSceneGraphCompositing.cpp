/*
 * Prepares a geometry part for drawing with a material, either as a filled render record for one
 * compositing pass or as shaders and vertex data created ahead of drawing. Both entry points turn
 * the part's description into a shader key through the same helper, ask the material manager for
 * that key's shader, and pass the vertex binding data of the shader's info to the geometry. The
 * first handles one shader and reports success, while the second goes through the material's
 * render contexts and reports nothing.
 */
#include "scenegraph/util/KJSceneGraphCompositing.h"

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nKJSceneGraph {

namespace {

using nVXSceneGraph::cGeomPartRenderInfo;
using nVXSceneGraph::cRenderShaderContext;

constexpr uint32_t kNullHandle = 0xFFFFFFFF;

// The identity transform every compositing part points at: flags 0, identity basis, no translation.
const nVXCompGeom::cAffineTransform& CompositingIdentity() {
    // Records keep this object's address, so it has to outlive them; a static built on the first
    // call does, where a local would leave a dangling pointer.
    static const nVXCompGeom::cAffineTransform identity(
        0, nVXNumerics::cSqMatrix3f(nVXNumerics::cSqMatrixCreate<3>::Identity()),
        nVXCompGeom::tVector3(0.0f));
    return identity;
}

// The key with the vertex format id, render type and the part's flags (hardware-compatible format,
// skinned, morphed); lights and counts 0.
cRenderShaderContext PartKey(const nVXSceneGraph::cGeomPartInfo& part, uint32_t renderType) {
    cRenderShaderContext key;
    // A part without a vertex format is keyed with id 0 and not refused.
    key.SetVertexFormatID(part.vertexFormat != nullptr ? part.vertexFormat->FormatID() : 0);
    key.SetViewerRenderType(renderType);
    // The flags add up as bits: a hardware-compatible, skinned part without morph targets gives 1
    // | 2 = 3.
    uint32_t flags = part.hardwareCompatible ? 1u : 0u;
    if (part.numBoneIndices > 0) {
        flags |= 2;
    }
    if (part.numMorphTargets > 0) {
        flags |= 4;
    }
    key.SetFlags(flags);
    return key;
}

} // namespace

bool InitializeCompositingPassGeometry(cGeomPartRenderInfo* record, nVXSceneGraph::cIGeometryRender* geometry,
                                       nVXSceneGraph::cIMaterialManager* manager, uint32_t materialHandle,
                                       const nVXSceneGraph::cRenderContext* context) {
    if (materialHandle == kNullHandle || context == nullptr || record == nullptr || geometry == nullptr ||
        manager == nullptr) {
        return false;
    }
    const nVXSceneGraph::cGeomPartInfo* part = geometry->PartInfo(0);
    if (part == nullptr) {
        return false;
    }
    const cRenderShaderContext key = PartKey(*part, context->renderType);
    // No shader means the part cannot be drawn; the record is then
    // left as it was.
    nVXSceneGraph::cIShader* shader = manager->ShaderFromHandle(materialHandle, key, false, 0, 0);
    if (shader == nullptr) {
        return false;
    }
    // The record is written from here on, so a false return further down leaves it filled in.
    record->shader = shader;
    record->layer = 0;
    record->geometry = geometry;
    record->partIndex = 0;
    record->flags = cGeomPartRenderInfo::kFlagRenderAlways | cGeomPartRenderInfo::kFlagClippingRequired;
    record->alphaPriority = part->alphaSortHint;
    record->depth = 0.0f;
    record->partData = nullptr;
    record->morphWeights = nullptr;
    record->transform = &CompositingIdentity();
    record->renderable = context->viewerRenderable;
    record->renderShaderContext = key;
    record->lightList = nullptr;
    record->materialHandle = materialHandle;
    // The layer stays at the 0 set above when the shader has no info.
    const nVXSceneGraph::tShaderInfo* info = shader->ShaderInfo();
    if (info == nullptr) {
        return false;
    }
    record->layer = info->layer;
    // With no passes the test stops early and the geometry is not asked for vertex data.
    return info->numPasses > 0 && geometry->CreateVertexDataForHWVP(info->anyHardwareVPBindingGeomData);
}

void InitializeDeviceDependentResources(nVXSceneGraph::cIGeometryRender* geometry, uint32_t partIndex,
                                        uint32_t materialHandle) {
    if (materialHandle == kNullHandle || geometry == nullptr) {
        return;
    }
    nVXSceneGraph::cIMaterialManager* manager = MaterialManager();
    const nVXSceneGraph::cGeomPartInfo* part = geometry->PartInfo(partIndex);
    if (manager == nullptr || part == nullptr) {
        return;
    }
    // The returned shader is not used. The call comes before the walk so that the shader for the
    // part's own key exists by then.
    manager->ShaderFromHandle(materialHandle, PartKey(*part, 0), false, 0, 0);
    auto contexts = manager->RenderShaderContexts(materialHandle);
    for (; !contexts.AtEnd(); contexts.Next()) {
        const nVXSceneGraph::cIMaterialManager::tContextShader entry = contexts.Current();
        const nVXSceneGraph::tShaderInfo* info =
            entry.second != nullptr ? entry.second->ShaderInfo() : nullptr;
        if (info != nullptr && info->firstPass != nullptr) {
            // The result is ignored, so a refusal for one shader does not keep the others from
            // being tried.
            geometry->CreateVertexDataForHWVP(info->anyHardwareVPBindingGeomData);
        }
    }
}

} // namespace nKJSceneGraph
