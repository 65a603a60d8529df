#pragma once

#include <cstdint>
#include <vector>

#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGReferentNode.h"

namespace nVXSceneGraph {

// The state of a referent: the object-graph state and the list of managers, the reference nodes that use
// it, in the order they were added. The list holds plain pointers and is not persisted.
//
// The block is the type information ("cReferentNode", 0, 1) followed by the object-graph block.
class cReferentNodeImpl : public cObjectGraphNodeImpl {
public:
    static constexpr uint32_t kVersion = 1;

    void ImplAddReferentNodeManager(cIObjectGraphNode* manager);
    void ImplRemoveReferentNodeManager(cIObjectGraphNode* manager);
    uint32_t ImplNumReferentNodeManagers() const { return static_cast<uint32_t>(mManagers.size()); }

    // Every manager hears the notification, in list order, with the referent as sender.
    void ImplSendNotification(cIReferentNode* owner, uint32_t attribute, uint32_t index,
                              const nVXEvent::cIEventHeader& body);
    // Every manager is asked, in list order. Their answers never settle the request: the result is
    // always false, so the referent's connected targets are asked as well and decide.
    bool ImplForwardRequest(cIReferentNode* owner, uint32_t attribute, uint32_t index,
                            const nVXEvent::cIEventHeader& body);

    bool ImplReadFrom(cIReferentNode* owner, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(const cIReferentNode* owner, cIVXPersistWriter* writer) const;

private:
    std::vector<cIObjectGraphNode*> mManagers;
};

// The referent level of a node class: the object-graph level with the manager list, answering the
// referent interface and its attributes. A notification reaches the managers before the connected
// targets; a request is handed to the managers, then to the connected targets, whose answer it gets.
// Cloning is left to the referent classes.
template <class Interface, class Impl>
class cReferentNodeT : public cObjectGraphNodeT<Interface, Impl> {
public:
    using tObjectGraphBase = cObjectGraphNodeT<Interface, Impl>;
    using tBehaviorBase = typename tObjectGraphBase::tBehaviorBase;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIReferentNode::kIID) {
            *out = static_cast<cIReferentNode*>(this);
            this->AddRef();
            return true;
        }
        return tObjectGraphBase::QueryInterface(iid, out);
    }

    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        this->mImpl.cReferentNodeImpl::ImplSendNotification(this, attribute, index, body);
        this->mImpl.cObjectGraphNodeImpl::ImplSendNotification(this, attribute, index, body);
        tBehaviorBase::SendNotification(attribute, index, body);
    }
    bool ForwardRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (this->mImpl.cReferentNodeImpl::ImplForwardRequest(this, attribute, index, body)) {
            return true;
        }
        return tBehaviorBase::ForwardRequest(attribute, index, body);
    }

    bool Supports(uint32_t iid) const override {
        return iid == cIReferentNode::kIID || tObjectGraphBase::Supports(iid);
    }

    void AddReferentNodeManager(cIObjectGraphNode* manager) override {
        this->mImpl.cReferentNodeImpl::ImplAddReferentNodeManager(manager);
    }
    void RemoveReferentNodeManager(cIObjectGraphNode* manager) override {
        this->mImpl.cReferentNodeImpl::ImplRemoveReferentNodeManager(manager);
    }
    uint32_t NumReferentNodeManagers() const override {
        return this->mImpl.cReferentNodeImpl::ImplNumReferentNodeManagers();
    }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cReferentNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cReferentNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cReferentNodeImpl::ImplWriteTo(this, writer);
    }
};

} // namespace nVXSceneGraph
