/*
 * Gives shader material tests two doubles whose answers the test fixes in advance: a shader
 * program with no device behind it, and a controller template that records what reaches it. The
 * program reports one flag both as initialised and as valid. The controller notes the context it
 * is validated against, passes the call on to its base class, and counts applies and undos. Two
 * small interfaces lend it real controller ids, so one template serves as two kinds of controller.
 */
#pragma once

#include <cstdint>

#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

namespace nVXSGShaderTest {

// A shader program that is no device object: its initialised and hardware flags are set by the test, and
// it counts its references (it never deletes itself; the test owns it).
class cFakeProgram final : public nVXGraphic4::cIShaderProgram {
public:
    explicit cFakeProgram(bool initialized = true, bool hardware = false) : initialized(initialized) {
        info.hardwareVertexProcessing = hardware ? 1 : 0;
    }

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    // Reaching zero deletes nothing, so a program on the stack works; a Release without an AddRef
    // before it wraps to the largest uint32_t.
    uint32_t Release() override { return --references; }
    void Shutdown() override {}
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return initialized; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return false; }
    bool ValidateResource() const override { return initialized; }
    const nVXGraphic4::cShaderProgramInfo& Info() const override { return info; }

    uint32_t references = 0;
    bool initialized;
    nVXGraphic4::cShaderProgramInfo info;
};

// A controller of interface I whose configuration is one number and whose dynamic-state flags the test
// chooses; it counts what it is asked to do in process-wide counters of its configuration.
template <typename I> class cCountingController : public nVXSceneGraph::cShaderControllerT<I> {
public:
    cCountingController(int config, uint32_t flags, bool validates = true)
        : mConfig(config), mFlags(flags), mValidates(validates) {}

    bool InitDeviceResourcesAndValidate(const nVXGraphic4::cIDeviceEnum* device,
                                        const nVXSceneGraph::cRenderShaderContext& context, bool hardware,
                                        bool report) override {
        // Stored before the verdict, so lastContext shows the context of a refused call as well.
        lastContext = context;
        // With mValidates false the base class is not reached, so none of its initialisation
        // happens.
        return mValidates && nVXSceneGraph::cShaderControllerT<I>::InitDeviceResourcesAndValidate(device, context,
                                                                                                   hardware, report);
    }
    uint32_t DynamicStateFlags() const override { return mFlags; }
    void ApplyDynamicState(const nVXSceneGraph::cRenderContext&,
                           const nVXSceneGraph::cGeomPartRenderInfo&) const override {
        ++applied;
    }
    void UndoDynamicState(const nVXSceneGraph::cRenderContext&) const override { ++undone; }

    // Counted in each object; mutable because the apply and undo calls are const.
    mutable int applied = 0;
    mutable int undone = 0;
    nVXSceneGraph::cRenderShaderContext lastContext;

protected:
    // Covers the number alone: two controllers with equal config but different flags share a hash
    // and are told apart by IsEqualToT.
    uint32_t HashState() const override { return static_cast<uint32_t>(mConfig); }
    bool IsEqualToT(const I* other) const override {
        // The cast is unchecked, so other must be a cCountingController over the same I.
        const auto* same = static_cast<const cCountingController*>(other);
        return same->mConfig == mConfig && same->mFlags == mFlags && same->mValidates == mValidates;
    }

private:
    int mConfig;
    uint32_t mFlags;
    bool mValidates;
};

class cIFakeDepthOffset : public nVXSceneGraph::cIShaderController {
public:
    static constexpr uint32_t kIID = nVXSceneGraph::nShaderControllerIDs::kFFDepthOffset;
};

class cIFakeTextureMatrix : public nVXSceneGraph::cIShaderController {
public:
    static constexpr uint32_t kIID = nVXSceneGraph::nShaderControllerIDs::kAttributeFFTextureMatrix;
};

using cDepthController = cCountingController<cIFakeDepthOffset>;
using cMatrixController = cCountingController<cIFakeTextureMatrix>;

} // namespace nVXSGShaderTest
