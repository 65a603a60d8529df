#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The shader and its passes: built from a description (VXSGShaderInit.h) for one render-shader context,
// validated against the device with readable refusals, and drawn part by part. Main thread only.
namespace nVXSceneGraph {

// One pass of a shader: a device state block recorded once at initialisation, the controllers that set
// per-part state, and the render function chosen among the eight RenderT instances. Copying a pass copies
// its references.
class cShaderRenderPassInfo {
public:
    static constexpr uint32_t kNumTextureStages = cPassData::kNumTextureStages;
    // The vertex-data token of a part whose geometry gave no vertex data: the passes that follow draw
    // nothing.
    static constexpr uint32_t kNoVertexData = 0xFFFFFFFF;
    // Fixed arrays of the device layer that a vertex format is declared into.
    static constexpr int32_t kMaxVertexComponents = 16;

    using tControllers = std::vector<cKJAutoRefCount<cIShaderController>>;
    using tRenderFunction = void (cShaderRenderPassInfo::*)(const cRenderContext& context,
                                                             const cGeomPartRenderInfo& part,
                                                             uint32_t* vertexDataToken, bool shaderChanged) const;

    // Builds pass `passIndex` of `init` on the device for `context`; false at the first refusal (logged with
    // `report`), the resources taken so far staying in the pass until it is shut down.
    bool Initialize(nVXGraphic4::cIDevice* device, uint32_t passIndex, const cShaderInitData& init,
                    const cRenderShaderContext& context, bool report);
    void ShutdownDeviceResources();
    // Accepts everything: validation against vertex buffers always succeeds.
    bool Validate(nVXGraphic4::cIDeviceState* state, uint32_t passIndex, const cValidationVertexBuffers& buffers,
                  const cRenderShaderContext& context, bool report) const;
    // UndoDynamicState of the undo controllers, in order.
    void UndoDynamicState(const cRenderContext& context) const;
    bool IsEqualTo(const cShaderRenderPassInfo& other) const;
    // 0, then for each entry the 64-bit Hash32 of (Hash32 (previous), Hash32 (pointer hash of the entry)).
    static uint32_t HashShaderRenderPassInfoControllers(const tControllers& controllers);
    // (address / 4) x 0x9E3779B1 modulo 2^32.
    static uint32_t PointerHash(const void* pointer);

    // Draws the part through the chosen render function.
    void Render(const cRenderContext& context, const cGeomPartRenderInfo& part, uint32_t* vertexDataToken,
                bool shaderChanged) const {
        (this->*renderFunction)(context, part, vertexDataToken, shaderChanged);
    }
    // Bit 0 of N: preprocess; bit 1: bind the geometry's vertex data; bit 2: pre-render strategy.
    template <uint32_t N>
    void RenderT(const cRenderContext& context, const cGeomPartRenderInfo& part, uint32_t* vertexDataToken,
                 bool shaderChanged) const;
    // The instance for N (0 to 7).
    static tRenderFunction RenderFunctionFor(uint32_t n);
    // Which instance renderFunction is (0 to 7).
    uint32_t RenderFunctionIndex() const;

    tRenderFunction renderFunction = &cShaderRenderPassInfo::RenderT<0>;
    bool applyStateBlockEachPart = true;
    bool bindsGeomVertexData = false;
    bool hardwareVertexProcessing = false;
    bool keepAllVertexStreams = false;
    cKJAutoRefCount<cIShaderPreRenderStrategy> preRenderStrategy;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> preprocessVertexProgram;
    cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> preprocessOutputDeclaration;
    tControllers preprocessControllers;
    cKJAutoRefCount<nVXGraphic4::cIStateBlock> stateBlock;
    tControllers dynamicControllers;
    tControllers undoControllers;
    bool modifiedEachFrameHint = false;
    bool renderAlways = false;
    bool clipAlways = false;
    int32_t layer = 0;
    uint32_t hash = 0;
    cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> vertexDeclaration;
    cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> drawDeclaration;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> vertexProgram;
    cKJAutoRefCount<nVXGraphic4::cIShaderProgram> pixelProgram;
    tControllers controllers;
    nKJSceneGraph::cTextureHandleRef textures[kNumTextureStages];
};

// A shader (class id 0xEBFB3834): the passes of one description built for one render-shader context.
// Created with count 0 and no passes; the creator takes the first reference.
class cShader final : public cShaderComponentT<cIShader> {
public:
    static constexpr uint32_t kCLSID = 0xEBFB3834;
    using tLightCountRange = cShaderInitData::tLightCountRange;

    cShader();

    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    // Besides the component's ids: kShaderImplementationID and kRegistryImplementationID, without a
    // reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    void ShutdownDeviceResources() override;
    uint32_t Hash() const override { return mShaderInfo.hash; }
    bool IsEqualTo(const cIShaderComponent* other) const override;

    // Without an operational device the passes stay as they are (none for a new shader) and the shader
    // still succeeds.
    bool Initialize(nVXGraphic4::cIDevice* device, const cShaderInitData& init,
                    const cValidationVertexBuffers& buffers, const cRenderShaderContext& context,
                    bool report) override;
    const tShaderInfo* ShaderInfo() const override { return &mShaderInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext& builtFor, const cRenderShaderContext& asked,
                                     const cValidationVertexBuffers& buffers,
                                     nVXGraphic4::cIDevice* device) const override;
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override;
    void PrintDebugInfo(cIVXOStream* stream, uint32_t indent) const override;

    const std::vector<cShaderRenderPassInfo>& Passes() const { return mPasses; }
    const tLightCountRange& LightCountRange(uint32_t type) const { return mLightCountRanges[type]; }

private:
    ~cShader() override = default;

    std::vector<cShaderRenderPassInfo> mPasses;
    tLightCountRange mLightCountRanges[cShaderInitData::kNumLightCountRanges];
    tShaderInfo mShaderInfo;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShader();
uint32_t VXCOM_nVXSceneGraph_cShaderCLSID();
