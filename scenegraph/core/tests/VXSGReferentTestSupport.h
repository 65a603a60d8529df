#pragma once

#include <string>

#include "event/tests/VXEventTestSupport.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/core/VXSGReferentNodeT.h"
#include "scenegraph/geometry/VXSGLights.h"

// A referent of the bare referent interface, reference nodes that write what their referent tells them
// into a trace, and a light class of each of the texture, linear fog and draw-state kinds.
namespace nVXSGReferentTest {

using vx::testing::EventTrace;
using vx::testing::Hex;

// The names the traces know the objects by.
inline void Name(const nVXEvent::cIAbstractBehaviorType* object, const char* name) {
    vx::testing::cRecorder::Names()[object] = name;
}
inline std::string NameOf(const nVXEvent::cIAbstractBehaviorType* object) {
    auto& names = vx::testing::cRecorder::Names();
    auto found = names.find(object);
    return object == nullptr ? "null" : found != names.end() ? found->second : "?";
}

// A referent with nothing of its own and no resource; its clone is a new one.
class cPlainReferent : public nVXSceneGraph::cReferentNodeT<nVXSceneGraph::cIReferentNode,
                                                             nVXSceneGraph::cReferentNodeImpl> {
public:
    cIVXPersistResource2* Resource() override { return nullptr; }
    void Clone(uint32_t, uint32_t iid, void** out, nVXSceneGraph::cINodeCloneContext*) const override {
        cKJAutoRefCount<cPlainReferent> clone(new cPlainReferent());
        clone->QueryInterface(iid, out);
    }
};

// A tree node that notes "name<-N id from sender" and "name<-R id" and answers requests as told.
class cTracedManager : public nVXSceneGraph::cCompositionTreeNode {
public:
    cTracedManager(const char* name, EventTrace* trace) : mName(name), mTrace(trace) {
        Name(static_cast<nVXEvent::cIAbstractBehaviorType*>(static_cast<nVXSceneGraph::cICompositionTreeNode*>(this)),
             name);
    }

    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        if (attribute != nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            mTrace->push_back(mName + "<-N " + Hex(attribute) + " from " + NameOf(sender));
        }
        cCompositionTreeNode::HandleNotification(attribute, index, body, sender);
    }
    bool HandleRequest(uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader&) override {
        mTrace->push_back(mName + "<-R " + Hex(attribute));
        return answer;
    }

    bool answer = true;

private:
    std::string mName;
    EventTrace* mTrace;
};

// Light classes with nothing of their own beyond what each kind's interface asks for; each notes its
// destruction so that a second one shows.
template <class Self, class Interface, int kIrradiance, uint32_t kType>
class cKindLight : public nVXSceneGraph::cLightT<Interface, kIrradiance> {
public:
    explicit cKindLight(int* destroyed = nullptr) : mDestroyed(destroyed) {}
    ~cKindLight() override {
        if (mDestroyed != nullptr) {
            ++*mDestroyed;
        }
    }
    uint32_t Type() const override { return kType; }
    // Null unless a test gives the light a bound.
    const nVXCompGeom::cIBound* IntersectionBound() const override { return bound; }
    const char* NameExtension() const override { return "lgt"; }
    void Clone(uint32_t mode, uint32_t iid, void** out, nVXSceneGraph::cINodeCloneContext*) const override {
        cKJAutoRefCount<Self> clone(new Self());
        this->InitClone(clone.operator->(), mode);
        clone->QueryInterface(iid, out);
    }

    const nVXCompGeom::cIBound* bound = nullptr;

private:
    int* mDestroyed;
};

class cTextureLight : public cKindLight<cTextureLight, nVXSceneGraph::cITextureLight, 1000, nVXSceneGraph::cILight::kEnvironmentCube> {
public:
    using cKindLight::cKindLight;
    void SetTextureName(const char*) override {}
    void SetColorConstant(int32_t, const nVXGraphic4::cColorARGB&) override {}
    nVXGraphic4::cColorARGB ColorConstant(int32_t) const override { return {}; }
};

class cFogLight : public cKindLight<cFogLight, nVXSceneGraph::cILinearFogLight, 2000, nVXSceneGraph::cILight::kLinearFog> {
public:
    using cKindLight::cKindLight;
    void SetFogRange(float, float) override {}
    void SetFogColor(const nVXGraphic4::cColorRGB&) override {}
    const nVXSceneGraph::cLinearFogLightState* LinearFogLightState() const override { return &mState; }

private:
    nVXSceneGraph::cLinearFogLightState mState;
};

class cDrawLight : public cKindLight<cDrawLight, nVXSceneGraph::cIDrawStateLight, 3000, nVXSceneGraph::cILight::kDrawState> {
public:
    using cKindLight::cKindLight;
    void SetCullMode(uint8_t) override {}
    void SetFillMode(uint8_t) override {}
    const nVXSceneGraph::cDrawStateLightState* DrawStateLightState() const override { return &mState; }

private:
    nVXSceneGraph::cDrawStateLightState mState;
};

} // namespace nVXSGReferentTest
