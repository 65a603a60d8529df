#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "resdb/VXPersistSerializable.h"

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

// The common implementation of the extensions: the owner (not counted) and the next link (counted), the
// behaviour type with its single-threaded count, and the persist part, whose block is the type
// information ("cExtension", 0, 3) alone. A new or copied extension has count 0, no owner and no next
// link. Resource is the owner's resource, null while detached. Destruction releases the next link.
//
// A concrete extension derives from this class and virtually from its own interface; it answers its own
// interface id in QueryInterface and Supports before passing on to these, and writes its block as its
// own type information, this class's block, then its fields.
class cExtension : public nVXEvent::cAbstractBehaviorTypeT<cExtensionV, nVXEvent::cRefSingleThreaded>,
                   public cIVXPersistSerializableReferent {
public:
    // cIExtension::kIID gives the extension, cIVXPersistSerializable2::kIID and
    // cIVXPersistSerializableReferent::kIID the persist part; then the behaviour type's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXPersistSerializableReferent* AsIVXPersistSerializableReferent() override;
    cIObjectGraphNode* ExtensionOwner() override;
    cIExtension* NextExtension() override;
    void SetExtensionOwner(cIObjectGraphNode* owner) override;
    void SetNextExtension(cIExtension* next) override;
    const cIObjectGraphNode* ExtensionOwner() const override;
    const cIExtension* NextExtension() const override;
    bool Supports(uint32_t iid) const override;
    bool IsNativeToSceneDB() const override;
    // Empties `out`.
    void ExtensionDataString(cIVXString& out) const override;

    // Reads a type-information record and ignores it.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;

protected:
    cExtension() = default;
    // Copies nothing of this level.
    cExtension(const cExtension&) : cExtension() {}
    ~cExtension() override;

private:
    cIObjectGraphNode* mOwner = nullptr;
    cIExtension* mNext = nullptr;
};

} // namespace nVXSceneGraph
