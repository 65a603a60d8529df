#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"

class cIVXPersistSerializableReferent;

namespace nVXSceneGraph {

class cIExtension;
class cINodeCloneContext;

// The base interface of every scene-graph node: a behaviour object that carries a chain of extensions and
// a tag (a handle into the scene graph's string pool), announces changes of its subordinate lists
// (children, geometries, shapes, the light of a light reference) and has a persist part.
//
// No accessor adds a reference to what it returns.
class cIObjectGraphNode : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x5AEF607B;

    // The subordinate-list events: sent by a subordinate when it is connected to or disconnected from its
    // superior, and received by the superior around each change of one of its lists.
    static constexpr uint32_t kGraphConnChangedID = 0x7B54C99C;
    static constexpr uint32_t kSubordinateListChangedID = 0x1D05597B;
    // The type ids of their event bodies (cGraphConnChanged, cSubordinateListChanged).
    static constexpr uint32_t kGraphConnChangedTypeID = 0x3B5CB427;
    static constexpr uint32_t kSubordinateListChangedTypeID = 0x9D054E5E;

    // The behaviour type's two attributes, plus the two subordinate-list events.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(GraphConnChanged, nVXEvent::nAttributes::kGraphConnChanged);
        VX_EVENT_ATTRIBUTE(SubordinateListChanged, nVXEvent::nAttributes::kSubordinateListChanged);
    };

    // Makes a copy of the node in the clone mode (0 the node alone, 1 the whole branch, 2 a blank node of
    // the same class) and stores it in `out` as the interface `iid`, with a reference added; `out` is left
    // untouched when the copy lacks that interface. The context (may be null) pairs the nodes of a branch
    // with their copies.
    virtual void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const = 0;
    // The node's persist part.
    virtual cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() = 0;
    // Sets the tag by text (pooled case-sensitively) or by pool handle; a null or empty text and the null
    // handle 0xFFFFFFFF clear it.
    virtual void SetTag(const char* text) = 0;
    virtual void SetTag(uint32_t handle) = 0;
    // The first extension of the chain, or null.
    virtual cIExtension* Extensions() = 0;
    // Puts the extension at the front of the chain, which then holds a reference to it.
    virtual void AddExtension(cIExtension* extension) = 0;
    // Takes the extension out of the chain and drops the chain's reference.
    virtual void RemoveExtension(cIExtension* extension) = 0;
    // Finds the first extension, from `start` (inclusive; null: the first one) onwards, that answers `iid`,
    // and stores it in `out` as that interface with a reference added; false when none does.
    virtual bool QIExtension(uint32_t iid, void** out, cIExtension* start) = 0;
    virtual const cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() const = 0;
    // Whether the node offers the interface `iid`, without creating a reference.
    virtual bool Supports(uint32_t iid) const = 0;
    // The tag text; null (never empty) when the node has no tag.
    virtual const char* TagString() const = 0;
    // The tag's pool handle; 0xFFFFFFFF when the node has no tag.
    virtual uint32_t TagHandle() const = 0;
    virtual const cIExtension* Extensions() const = 0;
    virtual bool HasExtension(const cIExtension* extension) const = 0;

protected:
    ~cIObjectGraphNode() = default;
};

// The body of SubordinateListChanged, which a node receives in its own HandleNotification around each
// change of one of its subordinate lists. The list is named by the interface id of its members.
class cSubordinateListChanged : public nVXEvent::cEventBodyBase<cSubordinateListChanged> {
public:
    static constexpr uint32_t kTypeID = cIObjectGraphNode::kSubordinateListChangedTypeID;
    static constexpr uint32_t kMemberDataSize = 2 * sizeof(uint32_t);

    enum tPhase : uint32_t { kAboutToAdd = 0, kAboutToRemove = 1, kAdded = 2, kRemoved = 3 };

    cSubordinateListChanged() = default;
    cSubordinateListChanged(uint32_t phase, uint32_t listID) : phase(phase), listID(listID) {}

    uint32_t phase = kAboutToAdd;
    uint32_t listID = 0;
};

// The body of GraphConnChanged, which a subordinate sends after it was connected to its superior and
// before it is disconnected. The pointers hold no references.
class cGraphConnChanged : public nVXEvent::cEventBodyBase<cGraphConnChanged> {
public:
    static constexpr uint32_t kTypeID = cIObjectGraphNode::kGraphConnChangedTypeID;
    static constexpr uint32_t kMemberDataSize = 2 * sizeof(uint32_t) + 2 * sizeof(void*);

    enum tPhase : uint32_t { kConnected = 0, kDisconnecting = 1 };

    cGraphConnChanged() = default;
    cGraphConnChanged(uint32_t phase, cIObjectGraphNode* superior, cIObjectGraphNode* subordinate,
                      uint32_t listID)
        : phase(phase), superior(superior), subordinate(subordinate), listID(listID) {}

    uint32_t phase = kConnected;
    cIObjectGraphNode* superior = nullptr;
    cIObjectGraphNode* subordinate = nullptr;
    uint32_t listID = 0;
};

} // namespace nVXSceneGraph
