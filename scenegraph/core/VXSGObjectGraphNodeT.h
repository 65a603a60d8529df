#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorTypeT.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// The state of the object-graph level of every node: the extension chain (the node holds one reference on
// the first extension, each extension one on the next) and the tag, a counted string-pool handle. Node
// mix-ins of richer kinds derive from it; it has no virtual operations. Each operation that must reach the
// node's most-derived overrides, or name the node in a notification, takes the node's outer interface.
//
// The block is the type information ("cObjectGraphNode", 0, 4), the count of the native extensions,
// their object references and the tag text ("" without a tag); versions 1 to 3 carry no tag and take it
// from a tag extension. Extensions are written from the last of the chain to the first, so that reading,
// which puts each one at the front, gives back the order the node had.
class cObjectGraphNodeImpl {
public:
    static constexpr uint32_t kVersion = 4;

    cObjectGraphNodeImpl() = default;
    cObjectGraphNodeImpl(const cObjectGraphNodeImpl&) = delete;
    cObjectGraphNodeImpl& operator=(const cObjectGraphNodeImpl&) = delete;
    // Releases the chain's reference on the first extension (null once the node removed them all).
    ~cObjectGraphNodeImpl();

    // The subordinate protocol: an owner brackets every change of one of its subordinate lists with
    // these. The owner hears SubordinateListChanged in its own HandleNotification (phases 0 and 2 around
    // an addition, 1 and 3 around a removal); the subordinate sends GraphConnChanged after it was added
    // (phase 0) and before it is removed (phase 1).
    void BeginAddSubordinate(cIObjectGraphNode* owner, uint32_t listID);
    void FinalizeAddSubordinate(cIObjectGraphNode* owner, uint32_t listID, cIObjectGraphNode* subordinate);
    void BeginRemoveSubordinate(cIObjectGraphNode* owner, uint32_t listID, cIObjectGraphNode* subordinate);
    void FinalizeRemoveSubordinate(cIObjectGraphNode* owner, uint32_t listID);

    // Copies the source's extensions (each one cloned and added to the clone, so the clone's chain ends
    // in the reverse order) and its tag onto the clone.
    void InitClone(const cIObjectGraphNode* source, cIObjectGraphNode* clone, cObjectGraphNodeImpl* cloneImpl,
                   uint32_t mode) const;

    // False when the block cannot be read: a reference that fails, or an extension count larger than the
    // bytes left. References that resolve to nothing are skipped. Extensions go to the front of the chain.
    bool ImplReadFrom(cIObjectGraphNode* owner, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(const cIObjectGraphNode* owner, cIVXPersistWriter* writer) const;

    // The object-graph level handles no request and adds nothing to a notification.
    bool ImplHandleRequest(cIObjectGraphNode* owner, uint32_t attribute, uint32_t index,
                           const nVXEvent::cIEventHeader& body);
    void ImplSendNotification(cIObjectGraphNode* owner, uint32_t attribute, uint32_t index,
                              const nVXEvent::cIEventHeader& body);

    // Setting a tag first removes a legacy tag extension (through the owner) when the node has no tag,
    // without taking its text.
    void ImplSetTag(cIObjectGraphNode* owner, const char* text);
    void ImplSetTag(cIObjectGraphNode* owner, uint32_t handle);
    // Reading the tag of a node without one adopts the text of the first tag extension of the chain and
    // drops that extension, whatever its text.
    const char* ImplTagString() const;
    uint32_t ImplTagHandle() const;

    // Refuses null and an extension that has an owner.
    void ImplAddExtension(cIObjectGraphNode* owner, cIExtension* extension);
    // An extension that is not in the chain leaves the chain as it was.
    void ImplRemoveExtension(cIExtension* extension);
    bool ImplQIExtension(uint32_t iid, void** out, cIExtension* start);
    bool ImplHasExtension(const cIExtension* extension) const;
    bool ImplSupports(uint32_t iid) const;

    cIExtension* FirstExtension() const { return mFirstExtension; }

private:
    // Turns a legacy tag extension into the tag when the node has none.
    void AdoptLegacyTag() const;
    // Removes the first tag extension of the chain, if any, through the owner.
    static void DropLegacyTag(cIObjectGraphNode* owner);

    // Adoption happens in the const readers of the tag.
    mutable cIExtension* mFirstExtension = nullptr;
    mutable nKJSceneGraph::cStringHandleRef mTag;
};

// The object-graph level of a node class: a behaviour object with a single-threaded count that
// implements Interface (cIObjectGraphNode or an interface derived from it) and the persist part, over one
// mix-in member of class Impl (cObjectGraphNodeImpl or a mix-in derived from it), which holds all state.
// Every upper node template derives from this one with the same parameters.
//
// This level always calls the object-graph operations of the mix-in. Attribute answers come from the map
// of the nearest interface that declares attributes; a class that answers its own count for rows whose
// declared count is 0 overrides AttributeCount.
template <class Interface, class Impl>
class cObjectGraphNodeT : public nVXEvent::cAbstractBehaviorTypeT<Interface, nVXEvent::cRefSingleThreaded>,
                          public cIVXPersistSerializableReferent {
public:
    using tBehaviorBase = nVXEvent::cAbstractBehaviorTypeT<Interface, nVXEvent::cRefSingleThreaded>;

    cObjectGraphNodeT() = default;
    // The extensions go one at a time, always the first; each ends with no owner and no next link.
    ~cObjectGraphNodeT() override {
        while (cIExtension* first = mImpl.FirstExtension()) {
            mImpl.cObjectGraphNodeImpl::ImplRemoveExtension(first);
        }
    }

    // cIObjectGraphNode's id gives the node; the persist ids the persist part; the rest the behaviour
    // base's.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIObjectGraphNode::kIID) {
            *out = static_cast<cIObjectGraphNode*>(this);
        } else if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID) {
            *out = static_cast<cIVXPersistSerializableReferent*>(this);
        } else {
            return tBehaviorBase::QueryInterface(iid, out);
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return tBehaviorBase::AddRef(); }
    uint32_t Release() override { return tBehaviorBase::Release(); }

    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (mImpl.cObjectGraphNodeImpl::ImplHandleRequest(this, attribute, index, body)) {
            return true;
        }
        return tBehaviorBase::HandleRequest(attribute, index, body);
    }
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        mImpl.cObjectGraphNodeImpl::ImplSendNotification(this, attribute, index, body);
        tBehaviorBase::SendNotification(attribute, index, body);
    }
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        nVXEvent::cAttributeInfo info = tBehaviorBase::AttributeInfo(attribute);
        if (info.id != 0 && info.count == 0) {
            info.count = AttributeCount(attribute);
        }
        return info;
    }

    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override { return this; }
    const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const override { return this; }
    void SetTag(const char* text) override { mImpl.cObjectGraphNodeImpl::ImplSetTag(this, text); }
    void SetTag(uint32_t handle) override { mImpl.cObjectGraphNodeImpl::ImplSetTag(this, handle); }
    cIExtension* Extensions() override { return mImpl.FirstExtension(); }
    const cIExtension* Extensions() const override { return mImpl.FirstExtension(); }
    void AddExtension(cIExtension* extension) override {
        mImpl.cObjectGraphNodeImpl::ImplAddExtension(this, extension);
    }
    void RemoveExtension(cIExtension* extension) override {
        mImpl.cObjectGraphNodeImpl::ImplRemoveExtension(extension);
    }
    bool QIExtension(uint32_t iid, void** out, cIExtension* start) override {
        return mImpl.cObjectGraphNodeImpl::ImplQIExtension(iid, out, start);
    }
    bool Supports(uint32_t iid) const override { return mImpl.cObjectGraphNodeImpl::ImplSupports(iid); }
    const char* TagString() const override { return mImpl.cObjectGraphNodeImpl::ImplTagString(); }
    uint32_t TagHandle() const override { return mImpl.cObjectGraphNodeImpl::ImplTagHandle(); }
    bool HasExtension(const cIExtension* extension) const override {
        return mImpl.cObjectGraphNodeImpl::ImplHasExtension(extension);
    }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return mImpl.cObjectGraphNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return mImpl.cObjectGraphNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return mImpl.cObjectGraphNodeImpl::ImplWriteTo(this, writer);
    }

    // The mix-in, for the upper levels and the concrete classes.
    Impl& ImplPart() { return mImpl; }
    const Impl& ImplPart() const { return mImpl; }

protected:
    // The count the node offers of an attribute whose declared count is 0 (an attribute that depends on
    // the node); 0 unless a class answers otherwise.
    virtual uint32_t AttributeCount(uint32_t) const { return 0; }

    Impl mImpl;
};

} // namespace nVXSceneGraph
