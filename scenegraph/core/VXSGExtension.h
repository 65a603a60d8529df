#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"

class cIVXPersistSerializableReferent;
class cIVXString;

namespace nVXSceneGraph {

class cIObjectGraphNode;

// Data or behaviour attached to one object-graph node without changing the node's class (tags, data
// lists, bone data, skins, the animation system's extensions). Extensions sit in their owner's chain, are
// found by interface id through the owner's QIExtension, and are cloned and stored with the node.
//
// The chain is singly linked through the extensions: the owner holds a reference to the first one, each
// extension one to the next and a plain pointer to its owner. Keeping the chain consistent is the node's
// job; an extension never edits it by itself. No accessor adds a reference to what it returns.
class cIExtension : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xFB06DBA0;

    // A new, detached copy (no owner, no next link, count 0: the caller takes the first reference).
    virtual cIExtension* Clone() const = 0;
    // The extension's persist part.
    virtual cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() = 0;
    // The node whose chain holds the extension; null while detached.
    virtual cIObjectGraphNode* ExtensionOwner() = 0;
    // The following extension of the owner's chain; null at the end and while detached.
    virtual cIExtension* NextExtension() = 0;
    // Stores the owner without taking a reference; derived classes may react to being attached or detached.
    virtual void SetExtensionOwner(cIObjectGraphNode* owner) = 0;
    // Takes a reference to the new next extension and drops the one on the old; the current one again
    // changes nothing.
    virtual void SetNextExtension(cIExtension* next) = 0;
    virtual const cIObjectGraphNode* ExtensionOwner() const = 0;
    virtual const cIExtension* NextExtension() const = 0;
    // Whether the extension offers the interface `iid`, without creating a reference.
    virtual bool Supports(uint32_t iid) const = 0;
    // False for extensions that live only at run time: their node neither counts nor stores them.
    virtual bool IsNativeToSceneDB() const = 0;
    // The short name of the kind ("tag", "data_list", ...).
    virtual const char* ExtensionName() const = 0;
    // Replaces `out` with a one-line text form of the data, for diagnostics.
    virtual void ExtensionDataString(cIVXString& out) const = 0;

protected:
    ~cIExtension() = default;
};

// cIExtension as a virtual base: every extension class derives from it, and its own interface derives
// virtually from cIExtension too, so that an extension object holds a single cIExtension (and a single
// behaviour-type sub-object, by which the connection manager knows it).
class cExtensionV : public virtual cIExtension {
protected:
    ~cExtensionV() = default;
};

} // namespace nVXSceneGraph
