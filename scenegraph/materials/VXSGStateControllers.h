#pragma once

#include <cstdint>
#include <vector>

#include "graphics/resources/VXGraphic4Color.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The state controllers: nine shader controllers a material script attaches to a shader or
// a pass. Each is configured through its setters (which store their arguments unchecked), validated and
// registered by the pass and shared from then on. Validation refusals are written only when the caller
// asks for reports (cKJStd type 8, source "VXSceneGraphShaderControllers", group "Shader validation",
// level 4); the first failing check is the only one reported.
namespace nVXSceneGraph {

class cIRenderTargetTexture;

// ---------------------------------------------------------------------------------------------------------
// Interfaces, each after the operations of cIShaderController.

class cIValidateRenderShaderContext : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kValidateRenderShaderContext;

    // 1 the thing is required ("required"), 0 it must be absent ("unsupported"), any other value (2 is the
    // default) no requirement.
    enum tPredicate : int32_t { kUnsupported = 0, kRequired = 1, kDontCare = 2 };

    virtual void AddVertexFormatElement(unsigned long elementId, unsigned char elementIndex,
                                        tPredicate predicate) = 0;
    // Flag 0 to 2.
    virtual void AddFlag(unsigned flag, tPredicate predicate) = 0;
    // Light type 0 to 11.
    virtual void AddNumLights(unsigned lightType, unsigned count) = 0;
    virtual void SetNumTransforms(unsigned count) = 0;
    virtual void SetNumMorphTargets(unsigned count) = 0;
    virtual void SetViewerRenderType(unsigned type) = 0;

protected:
    ~cIValidateRenderShaderContext() = default;
};

class cIApplyRenderTarget : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyRenderTarget;

    // renderTargetSelect: 0 the viewer's compositing target, 1 the viewer's render target, 2 the named
    // render-target texture. viewportSelect: 0 the context's, 1 the parent context's, 2 the whole target,
    // 3 and above leave it.
    enum tRenderTargetSelect : uint32_t { kCompositingTarget = 0, kViewerRenderTarget = 1, kTexture = 2 };

    virtual void SetRenderTargetSelect(unsigned select, int surfaceIndex) = 0;
    // Leaves the select as it is.
    virtual void SetRenderTargetSelect(const char* textureName, int surfaceIndex) = 0;
    virtual void SetUndoStateRenderTargetSelect(bool undo) = 0;
    // Stores the low 8 bits.
    virtual void SetViewportStateSelect(unsigned select) = 0;
    virtual void SetColorClear(bool clear, const nVXGraphic4::cColorARGB& color) = 0;
    virtual void SetDepthStencilClear(bool clear, float depth, unsigned long stencil) = 0;

protected:
    ~cIApplyRenderTarget() = default;
};

class cIApplyForceDepthTestFailCondition : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyForceDepthTestFailCondition;

    // Condition 0 never, 1 the part's renderable is not the viewer's target ("renderableIsNotTargetBounded").
    virtual void SetForceDepthTestFailCondition(unsigned condition) = 0;
    // 0xFFFFFFFF leaves the function alone; otherwise a depth-test function 0 to 7.
    virtual void SetDepthTestFunction(unsigned function) = 0;

protected:
    ~cIApplyForceDepthTestFailCondition() = default;
};

class cIApplyStencilStateForOverlappingReflections : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyStencilStateForOverlappingReflections;

protected:
    ~cIApplyStencilStateForOverlappingReflections() = default;
};

class cIApplyFFLightStates : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyFFLightStates;

protected:
    ~cIApplyFFLightStates() = default;
};

class cIApplyColorScalarRadiance : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyColorScalarRadiance;

    virtual void SetLightAsColorScalarState(unsigned lightType, unsigned lightIndex,
                                            const nVXGraphic4::cColorRGB& color) = 0;

protected:
    ~cIApplyColorScalarRadiance() = default;
};

class cIApplyNonStandardLightState : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kApplyNonStandardLightState;

    virtual void SetLightType(unsigned lightType, unsigned lightIndex) = 0;

protected:
    ~cIApplyNonStandardLightState() = default;
};

class cIFFApplyTransforms : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kFFApplyTransforms;

    virtual void SetEnabled(bool enabled) = 0;

protected:
    ~cIFFApplyTransforms() = default;
};

class cIFFDepthOffset : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kFFDepthOffset;

    virtual void SetDepthOffset(int offset) = 0;

protected:
    ~cIFFDepthOffset() = default;
};

// ---------------------------------------------------------------------------------------------------------
// Shared helpers.

namespace nControllerDetail {

// round(256 v) clamped to 0 to 255 (1.0 gives 255, 0.5 gives 128).
uint8_t PackChannel(float v);
// The colour scalar word of the bytes red, green, blue, alpha, most significant first (as the device layer
// packs its colours).
uint32_t PackColorScalar(float r, float g, float b, float a);

} // namespace nControllerDetail

// ---------------------------------------------------------------------------------------------------------
// The controllers.

// Refuses render-shader contexts that lack or have vertex elements, flags, lights, transforms, morph
// channels or a viewer render type. Applies no state. A context whose vertex format id names no format
// treats every element as absent and prints the format name "(none)".
class cValidateRenderShaderContext final : public cShaderControllerT<cIValidateRenderShaderContext> {
public:
    static constexpr uint32_t kCLSID = 0x2D2F66AD;

    // Compared and hashed as raw bytes: every record is zeroed whole before its fields are set.
    struct cVFPredicate {
        uint32_t elementId;
        uint8_t elementIndex;
        int8_t predicate;
    };

    cValidateRenderShaderContext();

    void AddVertexFormatElement(unsigned long elementId, unsigned char elementIndex,
                                tPredicate predicate) override;
    void AddFlag(unsigned flag, tPredicate predicate) override;
    void AddNumLights(unsigned lightType, unsigned count) override;
    void SetNumTransforms(unsigned count) override;
    void SetNumMorphTargets(unsigned count) override;
    void SetViewerRenderType(unsigned type) override;

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIValidateRenderShaderContext* other) const override;

private:
    std::vector<cVFPredicate> mVertexFormatPredicates;
    int32_t mFlagPredicates[3];
    int32_t mRequiredLightCounts[cRenderShaderContext::kLightTypeCount];
    int32_t mRequiredNumTransforms = -1;
    int32_t mRequiredNumMorphTargets = -1;
    int32_t mRequiredViewerRenderType = -1;
};

// Selects the render-target surfaces and the viewport of a pass, clears them, and can restore the
// context's targets afterwards. The render-targets state takes at most four surfaces.
class cApplyRenderTarget final : public cShaderControllerT<cIApplyRenderTarget> {
public:
    static constexpr uint32_t kCLSID = 0xEC181829;

    cApplyRenderTarget() = default;

    void SetRenderTargetSelect(unsigned select, int surfaceIndex) override;
    void SetRenderTargetSelect(const char* textureName, int surfaceIndex) override;
    void SetUndoStateRenderTargetSelect(bool undo) override;
    void SetViewportStateSelect(unsigned select) override;
    void SetColorClear(bool clear, const nVXGraphic4::cColorARGB& color) override;
    void SetDepthStencilClear(bool clear, float depth, unsigned long stencil) override;

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;
    void ShutdownDeviceResources() override;
    uint32_t DynamicStateFlags() const override { return mFields.undoRenderTarget ? 3u : 1u; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    void UndoDynamicState(const cRenderContext& context) const override;

    // Selecting the targets and the viewport.
    void ApplyRenderTargetState(const cRenderContext& context) const;
    void ApplyViewportState(const cRenderContext& context) const;

    uint32_t DeviceMaxRenderTargets() const { return mDeviceMaxRenderTargets; }

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIApplyRenderTarget* other) const override;

private:
    // The hashed fields, compared byte for byte; no padding between them.
    struct tFields {
        nKJSceneGraph::cTextureHandleRef renderTargetTexture;
        uint32_t renderTargetSelect = kTexture;
        uint8_t viewportSelect = 3;
        bool clearColor = false;
        bool clearDepthStencil = false;
        bool undoRenderTarget = false;
        int32_t surfaceIndex = 0;
        uint32_t stencilClearValue = 0;
        float depthClearValue = 0.0f;
        nVXGraphic4::cColorARGB clearColorValue;
    };
    static_assert(sizeof(tFields) == 40);

    // The context's own targets: its first surfaces (at most four and the device's count) and its
    // depth-stencil surface.
    void SetContextTargets(const cRenderContext& context) const;
    // The named texture as a render-target texture; null when it is none.
    cKJAutoRefCount<cIRenderTargetTexture> RenderTargetTexture() const;

    tFields mFields;
    uint32_t mDeviceMaxRenderTargets = 0;
};

// Makes parts that are not the viewer's target fail the depth test.
class cApplyForceDepthTestFailCondition final
    : public cShaderControllerT<cIApplyForceDepthTestFailCondition> {
public:
    static constexpr uint32_t kCLSID = 0xAD081810;
    static constexpr uint32_t kLeaveFunction = 0xFFFFFFFF;

    void SetForceDepthTestFailCondition(unsigned condition) override { mCondition = condition; }
    void SetDepthTestFunction(unsigned function) override { mDepthTestFunction = function; }

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;
    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIApplyForceDepthTestFailCondition* other) const override;

private:
    uint32_t mCondition = 0;
    uint32_t mDepthTestFunction = kLeaveFunction;
};

// Writes stencil 1 for the viewer's target and 0 for every other part.
class cApplyStencilStateForOverlappingReflections final
    : public cShaderControllerT<cIApplyStencilStateForOverlappingReflections> {
public:
    static constexpr uint32_t kCLSID = 0x6DF17B6F;

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;
    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override { return 0; }
    bool IsEqualToT(const cIApplyStencilStateForOverlappingReflections*) const override { return true; }
};

// Loads the part's directional, point and spot lights into the fixed-function lights.
class cApplyFFLightStates final : public cShaderControllerT<cIApplyFFLightStates> {
public:
    static constexpr uint32_t kCLSID = 0xEC0819AE;

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;
    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

protected:
    uint32_t HashState() const override { return 0; }
    bool IsEqualToT(const cIApplyFFLightStates*) const override { return true; }
};

// Sets the colour scalar to a colour times the radiance of one light of the part. The hash leaves
// the colour out (equality accepts colours 32 units in the last place apart, which a colour-seeded hash
// would split). An index at or above the part's count of that light type does nothing.
class cApplyColorScalarRadiance final : public cShaderControllerT<cIApplyColorScalarRadiance> {
public:
    static constexpr uint32_t kCLSID = 0x0BA655E3;

    void SetLightAsColorScalarState(unsigned lightType, unsigned lightIndex,
                                    const nVXGraphic4::cColorRGB& color) override;

    uint32_t DynamicStateFlags() const override {
        return mLightType != cRenderShaderContext::kNoLightType ? 1u : 0u;
    }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIApplyColorScalarRadiance* other) const override;

private:
    uint32_t mLightType = cRenderShaderContext::kNoLightType;
    uint32_t mLightIndex = 0;
    nVXGraphic4::cColorRGB mColor;
};

// Applies the device state a linear-fog or draw-state light carries. Nothing when the index is at
// or above the part's count of that type.
class cApplyNonStandardLightState final : public cShaderControllerT<cIApplyNonStandardLightState> {
public:
    static constexpr uint32_t kCLSID = 0x4C168C03;

    void SetLightType(unsigned lightType, unsigned lightIndex) override {
        mLightType = lightType;
        mLightIndex = lightIndex;
    }

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                        bool report) override;
    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                        const cRenderShaderContext& context) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIApplyNonStandardLightState* other) const override;

private:
    uint32_t mLightType = cRenderShaderContext::kNoLightType;
    uint32_t mLightIndex = 0;
};

// Sets the fixed-function model transform to the part's model-to-view transform, or to identity.
class cFFApplyTransforms final : public cShaderControllerT<cIFFApplyTransforms> {
public:
    static constexpr uint32_t kCLSID = 0xCA0CA1D9;

    void SetEnabled(bool enabled) override { mEnabled = enabled; }

    uint32_t DynamicStateFlags() const override { return 1; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;

protected:
    uint32_t HashState() const override { return mEnabled ? 1u : 0u; }
    bool IsEqualToT(const cIFFApplyTransforms* other) const override {
        return static_cast<const cFFApplyTransforms*>(other)->mEnabled == mEnabled;
    }

private:
    bool mEnabled = true;
};

// Biases the fixed-function projection for the part and restores it afterwards.
class cFFDepthOffset final : public cShaderControllerT<cIFFDepthOffset> {
public:
    static constexpr uint32_t kCLSID = 0xCD30A7C0;

    void SetDepthOffset(int offset) override { mDepthOffset = offset; }

    uint32_t DynamicStateFlags() const override { return 3; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override;
    void UndoDynamicState(const cRenderContext& context) const override;

protected:
    uint32_t HashState() const override;
    bool IsEqualToT(const cIFFDepthOffset* other) const override {
        return static_cast<const cFFDepthOffset*>(other)->mDepthOffset == mDepthOffset;
    }

private:
    int32_t mDepthOffset = 0;
};

} // namespace nVXSceneGraph

// The factory pairs: a new object with count 0, and the class id.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecValidateRenderShaderContext();
uint32_t VXCOM_nVXSceneGraph_cValidateRenderShaderContextCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyRenderTarget();
uint32_t VXCOM_nVXSceneGraph_cApplyRenderTargetCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyForceDepthTestFailCondition();
uint32_t VXCOM_nVXSceneGraph_cApplyForceDepthTestFailConditionCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyStencilStateForOverlappingReflections();
uint32_t VXCOM_nVXSceneGraph_cApplyStencilStateForOverlappingReflectionsCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyFFLightStates();
uint32_t VXCOM_nVXSceneGraph_cApplyFFLightStatesCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyColorScalarRadiance();
uint32_t VXCOM_nVXSceneGraph_cApplyColorScalarRadianceCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecApplyNonStandardLightState();
uint32_t VXCOM_nVXSceneGraph_cApplyNonStandardLightStateCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFFApplyTransforms();
uint32_t VXCOM_nVXSceneGraph_cFFApplyTransformsCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFFDepthOffset();
uint32_t VXCOM_nVXSceneGraph_cFFDepthOffsetCLSID();
