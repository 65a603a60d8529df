#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGViewerTestSupport.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "testing/VXTestMaterialManager.h"

// What the display-list tests draw with: a fixed-function test shader, a test material manager that hands
// out those shaders by handle, a geometry stand-in with configurable parts, and viewer and renderable
// nodes over the recording mix-ins of scenegraph/core/tests whose display-list calls the test supplies.
namespace nVXSGDisplayListTest {

using namespace nVXSceneGraph;

// Draws the part by fixed function: the part's transform as the model transform, vertex colours (or the
// texture factor when `factor` is not 0), alpha blending when asked, then the geometry's own draw. Counts
// its passes and shader changes in the context as shaders do.
class cTestShader : public cShaderComponentT<cIShader> {
public:
    explicit cTestShader(int32_t layer, bool blend = false, uint32_t factor = 0)
        : mBlend(blend), mFactor(factor) {
        mInfo.firstPass = reinterpret_cast<const cShaderRenderPassInfo*>(&mPassToken);
        mInfo.layer = layer;
        mInfo.numPasses = 1;
    }

    uint32_t Hash() const override { return 0; }
    bool IsEqualTo(const cIShaderComponent* other) const override { return other == this; }
    bool Initialize(nVXGraphic4::cIDevice*, const cShaderInitData&, const cValidationVertexBuffers&,
                    const cRenderShaderContext&, bool) override {
        return true;
    }
    const tShaderInfo* ShaderInfo() const override { return &mInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext&, const cRenderShaderContext&,
                                     const cValidationVertexBuffers&, nVXGraphic4::cIDevice*) const override {
        return true;
    }
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        ++drawn;
        if (context->currentShader != this) {
            context->currentShader = this;
            ++context->shaderChanges;
        }
        context->shaderPasses += 1;
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        auto* dx = dynamic_cast<nVXGraphic4::cDeviceDX*>(context->device);
        if (state == nullptr || dx == nullptr) {
            return;
        }
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        state->SetStateObject(lighting);
        nVXGraphic4::cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        nVXGraphic4::cAlphaBlendState blend;
        blend.enabled = mBlend;
        // D3DBLEND_SRCALPHA and D3DBLEND_INVSRCALPHA, less one.
        blend.source = mBlend ? 4 : 1;
        blend.destination = mBlend ? 5 : 0;
        state->SetStateObject(blend);
        if (part.transform != nullptr) {
            state->SetFFModelTransform(*part.transform);
        }
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        const DWORD argument = mFactor != 0 ? D3DTA_TFACTOR : D3DTA_DIFFUSE;
        if (mFactor != 0) {
            d3d->SetRenderState(D3DRS_TEXTUREFACTOR, mFactor);
        }
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, argument);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, argument);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
    }
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

    mutable uint32_t drawn = 0;

private:
    tShaderInfo mInfo;
    uint32_t mPassToken = 0;
    bool mBlend;
    uint32_t mFactor;
};

// Handles name test shaders; every other operation is the test material manager's (no materials).
class cDisplayListMaterialManager : public vx::testing::cTestMaterialManager {
public:
    // Registers the shader (held) under the handle.
    void Add(uint32_t handle, cTestShader* shader, const char* name) {
        mShaders[handle] = shader;
        mNames[handle] = name;
    }
    cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext& context, bool, uint32_t bones,
                               uint32_t morphs) override {
        asked.push_back({handle, context.Word(2), bones, morphs});
        const auto found = mShaders.find(handle);
        return found != mShaders.end() ? static_cast<cIShader*>(found->second.operator->()) : nullptr;
    }
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        const auto found = mNames.find(handle);
        if (found != mNames.end()) {
            record.name = found->second.c_str();
        }
        return record;
    }

    struct tAsked {
        uint32_t handle;
        uint32_t word2;
        uint32_t bones;
        uint32_t morphs;
    };
    std::vector<tAsked> asked;

private:
    std::map<uint32_t, cKJAutoRefCount<cTestShader>> mShaders;
    std::map<uint32_t, std::string> mNames;
};

// A geometry of configurable parts that draws nothing.
class cStubGeometry : public cIGeometryRender {
public:
    explicit cStubGeometry(uint32_t parts) : mParts(parts) { mInfo.numParts = parts; }

    // Part i's box z from `zMin` to `zMin + 0.1`, x and y in -0.5..0.5.
    void SetPart(uint32_t i, int32_t alphaHint, float zMin) {
        mParts[i].alphaSortHint = alphaHint;
        mParts[i].bounds = nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(-0.5f, -0.5f, zMin),
                                                     nVXCompGeom::cPoint(0.5f, 0.5f, zMin + 0.1f));
    }

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateVertexDataForHWVP(bool) override { return true; }
    const cGeomInfo* Info() const override { return &mInfo; }
    const cGeomPartInfo* PartInfo(uint32_t part) const override { return &mParts[part]; }
    int32_t ProcessPartVertices(uint32_t, const cRenderContext&, nVXGraphic4::cIVertexDeclaration*,
                                bool) override {
        return 0;
    }
    void DrawPart(uint32_t, const cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext&, bool, bool) override { return 0; }

    cGeomInfo mInfo;
    std::vector<cGeomPartInfo> mParts;
};

using tElements = std::function<void(cIDisplayList* list, const cRenderQueryContext& context, uint8_t mask)>;

inline cIDisplayList* ListOf(const cRenderQueryContext& context) {
    return static_cast<const cRenderContextEx&>(context).displayList;
}

class cTestRenderable;

// A shape-reference node whose AddElementsToDisplayList runs the test's callback.
class cRenderableImpl : public nVXSGRefNodeTest::cRecordingShapeRefImpl {
public:
    using tNode = cTestRenderable;
    void ImplAddElementsToDisplayList(tNodePointer, const cRenderQueryContext& context, uint8_t mask) {
        ++asked;
        if (elements) {
            elements(ListOf(context), context, mask);
        }
    }
    tElements elements;
    uint32_t asked = 0;
};

class cTestRenderable : public cShapeRefNodeT<cIShapeRefNode, cRenderableImpl> {
public:
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }
    cRenderableImpl& Impl() { return mImpl; }
};

class cTestViewerNode;

// A viewer with a settable target size whose AddElementsToDisplayList runs the test's callback.
class cViewerImpl : public nVXSGViewerTest::cRecordingViewerImpl {
public:
    using tNode = cTestViewerNode;
    cIViewerRefNodeBase::cRenderTargetDef ImplRenderTargetDef(tConstNodePointer) const { return target; }
    void ImplAddElementsToDisplayList(tNodePointer, const cRenderQueryContext& context, uint8_t mask) {
        ++asked;
        if (elements) {
            elements(ListOf(context), context, mask);
        }
    }
    cIViewerRefNodeBase::cRenderTargetDef target{64, 64, 1.0f};
    tElements elements;
    uint32_t asked = 0;
};

class cTestViewerNode : public cViewerRefNodeT<cIViewerRefNode, cViewerImpl> {
public:
    uint32_t AddRef() override { return cViewerRefNodeT::AddRef(); }
    uint32_t Release() override { return cViewerRefNodeT::Release(); }
    cViewerImpl& Impl() { return mImpl; }
};

// Opens a view of the viewer with identity transforms over the viewport.
inline cRenderContextEx* OpenView(cIDisplayList* list, cIViewerRefNodeBase* viewer, float x0 = 0.0f,
                                  float y0 = 0.0f, float x1 = 1.0f, float y1 = 1.0f) {
    const nVXNumerics::cSqMatrix4f identity = nVXNumerics::cSqMatrixCreate<4>::Identity();
    return list->BeginView(viewer, nVXNumerics::cVector2f(x0, y0), nVXNumerics::cVector2f(x1, y1),
                           nVXNumerics::cVector2f(0.0f, 1.0f), nVXCompGeom::cAffineTransform(), identity,
                           identity);
}

// The unit box around the origin.
inline nVXCompGeom::cBoundingBox UnitBox() {
    return nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(-1.0f, -1.0f, 0.0f),
                                     nVXCompGeom::cPoint(1.0f, 1.0f, 1.0f));
}

} // namespace nVXSGDisplayListTest
