#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "numerics/VXNumericsHash.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"

class cIVXOStream;

namespace nVXGraphic4 {
class cIDevice;
class cIDeviceEnum;
class cIDeviceState;
class cIStaticVertexComponentArray;
} // namespace nVXGraphic4

// The reference-counted parts a shader is assembled from: shaders, pre-render strategies and shader
// controllers. The material manager's registry keeps one shared instance of every distinct configuration;
// equality is a 32-bit hash plus a comparison of configurations. Main thread only: counts are plain.
namespace nVXSceneGraph {

class cGeomPartRenderInfo;
class cRenderContext;
class cShaderInitData;
class cShaderRenderPassInfo;

class cIShaderComponent : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9C544810;

    // Releases the device resources the component holds.
    virtual void ShutdownDeviceResources() = 0;
    // Set by the registry when it adopts the component as the shared instance.
    virtual void SetIsRegistered(bool registered) = 0;
    virtual bool IsRegistered() const = 0;
    // The hash of the configuration; fixed before the component is registered.
    virtual uint32_t Hash() const = 0;
    // Whether the two components are interchangeable.
    virtual bool IsEqualTo(const cIShaderComponent* other) const = 0;

protected:
    ~cIShaderComponent() = default;
};

// A component that puts per-pass or per-draw state into the device.
class cIShaderController : public cIShaderComponent {
public:
    static constexpr uint32_t kIID = 0x2D2DF503;

    // The bits of DynamicStateFlags: ApplyDynamicState runs for every part drawn, and UndoDynamicState
    // after the draw.
    static constexpr uint32_t kDynamicState = 1;
    static constexpr uint32_t kUndoDynamicState = 2;

    // Prepares the controller for the device and context, checks that the device can serve it and fixes
    // its hash. `hardwareVertexProcessing` says where the pass's vertex program runs; with `report`
    // failures are logged to "Shader validation", otherwise they are silent.
    virtual bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                                const cRenderShaderContext& context, bool hardwareVertexProcessing,
                                                bool report) = 0;
    // Writes the static state while the pass's state block is captured.
    virtual void ApplyStateForStateBlock(nVXGraphic4::cIDeviceState* state,
                                         const cRenderShaderContext& context) const = 0;
    virtual uint32_t DynamicStateFlags() const = 0;
    virtual void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const = 0;
    // Neutral values for the dynamic state, for validating a pass without draw data.
    virtual void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState* state,
                                                const cRenderShaderContext& context) const = 0;
    // Restores what ApplyDynamicState changed.
    virtual void UndoDynamicState(const cRenderContext& context) const = 0;

protected:
    ~cIShaderController() = default;
};

// The interface ids of the controller kinds, and the implementation id of each (its interface id plus
// one), by which a controller recognises another of its own class.
namespace nShaderControllerIDs {

constexpr uint32_t ImplementationID(uint32_t iid) {
    return iid + 1;
}

constexpr uint32_t kValidateRenderShaderContext = 0x2D2F66A8;
constexpr uint32_t kApplyShaderProgramConstants = 0x8A60FFEB;
constexpr uint32_t kApplyRenderTarget = 0xEC181823;
constexpr uint32_t kApplyForceDepthTestFailCondition = 0x4D0817C1;
constexpr uint32_t kApplyStencilStateForOverlappingReflections = 0x6DF17B79;
constexpr uint32_t kApplyFFLightStates = 0x4A0B687A;
constexpr uint32_t kApplyColorScalarRadiance = 0x0BA655DE;
constexpr uint32_t kApplyNonStandardLightState = 0x4C168BFE;
constexpr uint32_t kFFApplyTransforms = 0xCA0CA1D4;
constexpr uint32_t kAttributeColorScalar = 0x2A8B1E97;
constexpr uint32_t kAttributeFFScaleModelToViewTransform = 0x8B94423F;
constexpr uint32_t kAttributeFFMaterial = 0x69FF7545;
constexpr uint32_t kAttributeFFTextureMatrix = 0x8AA6D940;
constexpr uint32_t kAnimColorScalarAlpha = 0xFCB89AB2;
constexpr uint32_t kAnimatedTextureMatrix = 0xBC992C0A;
constexpr uint32_t kAnimatedTiledTexture = 0xFCA91C0C;
constexpr uint32_t kShaderControllerNotify = 0x2C4CC946;
constexpr uint32_t kFFDepthOffset = 0xAD30A7B6;

constexpr uint32_t kValidateRenderShaderContextImpl = ImplementationID(kValidateRenderShaderContext);
constexpr uint32_t kApplyShaderProgramConstantsImpl = ImplementationID(kApplyShaderProgramConstants);
constexpr uint32_t kApplyRenderTargetImpl = ImplementationID(kApplyRenderTarget);
constexpr uint32_t kApplyForceDepthTestFailConditionImpl = ImplementationID(kApplyForceDepthTestFailCondition);
constexpr uint32_t kApplyStencilStateForOverlappingReflectionsImpl =
    ImplementationID(kApplyStencilStateForOverlappingReflections);
constexpr uint32_t kApplyFFLightStatesImpl = ImplementationID(kApplyFFLightStates);
constexpr uint32_t kApplyColorScalarRadianceImpl = ImplementationID(kApplyColorScalarRadiance);
constexpr uint32_t kApplyNonStandardLightStateImpl = ImplementationID(kApplyNonStandardLightState);
constexpr uint32_t kFFApplyTransformsImpl = ImplementationID(kFFApplyTransforms);
constexpr uint32_t kAttributeColorScalarImpl = ImplementationID(kAttributeColorScalar);
constexpr uint32_t kAttributeFFScaleModelToViewTransformImpl =
    ImplementationID(kAttributeFFScaleModelToViewTransform);
constexpr uint32_t kAttributeFFMaterialImpl = ImplementationID(kAttributeFFMaterial);
constexpr uint32_t kAttributeFFTextureMatrixImpl = ImplementationID(kAttributeFFTextureMatrix);
constexpr uint32_t kAnimColorScalarAlphaImpl = ImplementationID(kAnimColorScalarAlpha);
constexpr uint32_t kAnimatedTextureMatrixImpl = ImplementationID(kAnimatedTextureMatrix);
constexpr uint32_t kAnimatedTiledTextureImpl = ImplementationID(kAnimatedTiledTexture);
constexpr uint32_t kShaderControllerNotifyImpl = ImplementationID(kShaderControllerNotify);
constexpr uint32_t kFFDepthOffsetImpl = ImplementationID(kFFDepthOffset);

} // namespace nShaderControllerIDs

// The vertex buffers handed to shader creation for validation. Nothing fills them; shaders only check
// that they are given.
class cValidationVertexBuffers {
public:
    static constexpr uint32_t kArrayCount = 16;

    cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray> componentArrays[kArrayCount];
    cKJAutoRefCount<nVXGraphic4::cIStaticVertexComponentArray> secondComponentArrays[kArrayCount];
    cKJAutoRefCount<cIVXUnknown> further[2];
};

// What the display list reads of a shader; all zero until the shader is initialised.
struct tShaderInfo {
    const cShaderRenderPassInfo* firstPass = nullptr;
    int32_t layer = 0;
    int32_t numPasses = 0;
    bool anyHardwareVPBindingGeomData = false;
    bool anyHardwareVP = false;
    bool anyModifiedEachFrame = false;
    bool anyRenderAlways = false;
    bool anyUndoControllers = false;
    uint32_t hash = 0;
};

// A list of passes built from a shader description for one render-shader context.
class cIShader : public cIShaderComponent {
public:
    static constexpr uint32_t kIID = 0xFC17E651;
    // Answered without a reference: the first by another shader comparing itself, the second (with the
    // object's cIShader view) by the registry telling shaders from other components.
    static constexpr uint32_t kShaderImplementationID = 0xCD2E1086;
    static constexpr uint32_t kRegistryImplementationID = 0xCD2E1781;

    virtual bool Initialize(nVXGraphic4::cIDevice* device, const cShaderInitData& init,
                            const cValidationVertexBuffers& buffers, const cRenderShaderContext& context,
                            bool report) = 0;
    // Borrowed; lives as long as the shader.
    virtual const tShaderInfo* ShaderInfo() const = 0;
    // Whether the shader built for `builtFor` also serves `asked`.
    virtual bool SupportsRenderShaderContext(const cRenderShaderContext& builtFor, const cRenderShaderContext& asked,
                                             const cValidationVertexBuffers& buffers,
                                             nVXGraphic4::cIDevice* device) const = 0;
    virtual void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const = 0;
    virtual void PrintDebugInfo(cIVXOStream* stream, uint32_t indent) const = 0;

protected:
    ~cIShader() = default;
};

// Redirects what a pass draws.
class cIShaderPreRenderStrategy : public cIShaderComponent {
public:
    static constexpr uint32_t kIID = 0x2CED4FC6;

    // The part the pass draws instead of `info`; borrowed until the next call.
    virtual const cGeomPartRenderInfo& AdjustGeomPartRenderInfo(const cGeomPartRenderInfo& info,
                                                                const cRenderContext& context) = 0;
    // The context the pass is validated against instead of `context`.
    virtual cRenderShaderContext AdjustRenderShaderContext(const cRenderShaderContext& context) const = 0;

protected:
    ~cIShaderPreRenderStrategy() = default;
};

// Removes `component` from the material manager's registry; nothing without a material manager.
void UnregisterFromMaterialManager(cIShaderComponent* component);

// Identity, reference counting and the registered flag of a component of interface I (derived from
// cIShaderComponent). Created with count 0; the creator takes the first reference. The last Release
// leaves the registry first when the component is registered.
template <typename I> class cShaderComponentT : public I {
public:
    cShaderComponentT() = default;
    cShaderComponentT(const cShaderComponentT&) = delete;
    cShaderComponentT& operator=(const cShaderComponentT&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIVXUnknown::kIID || iid == cIShaderComponent::kIID || iid == I::kIID) {
            *out = static_cast<I*>(this);
            AddRef();
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return ++mReferenceCount; }
    uint32_t Release() override {
        if (--mReferenceCount != 0) {
            return mReferenceCount;
        }
        if (mRegistered) {
            UnregisterFromMaterialManager(this);
        }
        delete this;
        return 0;
    }
    void ShutdownDeviceResources() override {}
    void SetIsRegistered(bool registered) override { mRegistered = registered; }
    bool IsRegistered() const override { return mRegistered; }

    virtual ~cShaderComponentT() = default;

private:
    uint32_t mReferenceCount = 0;
    bool mRegistered = false;
};

// Hashing, equality and do-nothing defaults for a controller of interface I (derived from
// cIShaderController). A concrete controller supplies HashState and IsEqualToT; one that overrides
// InitDeviceResourcesAndValidate makes its checks and, when they pass, ends with this class's version.
template <typename I> class cShaderControllerT : public cShaderComponentT<I> {
public:
    static constexpr uint32_t kImplementationID = nShaderControllerIDs::ImplementationID(I::kIID);

    // The implementation id hands out the object without a reference: it is asked only to learn whether
    // another component is a controller of the same interface, and what it returns is never released.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIShaderController::kIID) {
            *out = static_cast<cIShaderController*>(this);
            this->AddRef();
            return true;
        }
        if (iid == kImplementationID) {
            *out = static_cast<cShaderControllerT*>(this);
            return true;
        }
        return cShaderComponentT<I>::QueryInterface(iid, out);
    }

    // 0 until InitDeviceResourcesAndValidate.
    uint32_t Hash() const override { return mHash; }
    bool IsEqualTo(const cIShaderComponent* other) const override {
        if (other == nullptr) {
            return false;
        }
        void* answer = nullptr;
        // The implementation id takes no reference, so asking through a const view changes nothing.
        if (!const_cast<cIShaderComponent*>(other)->QueryInterface(kImplementationID, &answer)) {
            return false;
        }
        const auto* same = static_cast<const cShaderControllerT*>(answer);
        if (same == this) {
            return true;
        }
        if (same->Hash() != mHash) {
            return false;
        }
        return IsEqualToT(same);
    }

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum*, const cRenderShaderContext&, bool,
                                        bool) override {
        const uint64_t key = uint64_t{nVXNumerics::Hash32(uint32_t{I::kIID})} << 32 |
                             nVXNumerics::Hash32(uint32_t{HashState()});
        mHash = nVXNumerics::Hash32(key);
        return true;
    }
    void ApplyStateForStateBlock(nVXGraphic4::cIDeviceState*, const cRenderShaderContext&) const override {}
    uint32_t DynamicStateFlags() const override { return 0; }
    void ApplyDynamicState(const cRenderContext&, const cGeomPartRenderInfo&) const override {}
    void ApplyDynamicStateForValidation(nVXGraphic4::cIDeviceState*, const cRenderShaderContext&) const override {}
    void UndoDynamicState(const cRenderContext&) const override {}

protected:
    // The hash of the concrete controller's configuration.
    virtual uint32_t HashState() const = 0;
    // Whether `other`, a controller of the same interface, has an equal configuration.
    virtual bool IsEqualToT(const I* other) const = 0;

private:
    uint32_t mHash = 0;
};

} // namespace nVXSceneGraph
