#pragma once

#include <string>

#include "event/tests/VXEventTestSupport.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGReferentNodeT.h"

// A referent of the bare referent interface and reference nodes that write what their referent tells
// them into a trace.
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

} // namespace nVXSGReferentTest
