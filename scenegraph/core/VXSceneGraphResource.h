#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistSerializable.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

// The interface of every named scene-graph resource: a persisted object graph with a name, the key made
// from it and the database segment it belongs to. The scene-graph factory writes a resource into the
// segment it reports, and code below the scene graph asks a loaded resource for its name. A resource is
// object 0 of its own record.
class cISGResource : public cIVXPersistResource2 {
public:
    static constexpr uint32_t kIID = 0x9B4BBCA3;

    // The complete object for instance 0 (borrowed), null for any other.
    virtual cIVXPersistSerializableReferent* ResolveReference(uint32_t instance) = 0;
    // 0 when `referent` is this resource, 0xFFFFFFFF otherwise.
    virtual uint32_t InstanceID(cIVXUnknown* referent) = 0;
    virtual const cIVXPersistResource* AsIVXPersistResource() const = 0;
    using cIVXPersistResource2::AsIVXPersistResource;
    // Give the resource its identity and register it with the resource manager under the key made from
    // the name and the class's type id (the second form with the group given); each answers the
    // manager's answer. A null or empty name or a null segment answers false, leaving the key as it was;
    // a former registration is removed in any case.
    virtual bool SetNameAndSegment(const char* name, cIVXPersistDBSegment* segment) = 0;
    // Drops the name and registers under the class's type, the group and the instance given; the second
    // instance keeps its value.
    virtual bool SetGroupAndInstanceID(uint32_t group, uint32_t instance) = 0;
    virtual bool SetNameAndGroupAndSegment(const char* name, uint32_t group,
                                           cIVXPersistDBSegment* segment) = 0;
    // Holds a reference to the segment (null drops it); true.
    virtual bool SetSegment(cIVXPersistDBSegment* segment) = 0;
    virtual void SetDirty(bool dirty) = 0;
    // The resource's name; borrowed, valid while the resource lives; "" without one.
    virtual const char* Name() = 0;
    // The five characters ("_cres") and three characters ("5cr") that name the resource class.
    virtual const char* NameSuffix() const = 0;
    virtual const char* NameExtension() const = 0;
    // The segment the resource belongs to, borrowed; null when it has none.
    virtual cIVXPersistDBSegment* Segment() = 0;
    virtual bool HasValidKey() const = 0;
    virtual cVXPersistResourceKey ResourceKey() = 0;
    virtual bool IsDirty() const = 0;
    // The size of the resource's record in its segment; 0xFFFFFFFF without a segment or a valid key.
    virtual uint32_t RecordSize() = 0;

protected:
    ~cISGResource() = default;
};

// The base of the named scene-graph resources. Its block is its type information ("cSGResource", 0, 2)
// and the name; the key is not in the block (the resource manager gives a resource its record's key
// before it is read). Reading sets the name, makes the key valid and takes the segment that holds the
// key from the resource manager.
//
// Serialize answers false without a valid key or a segment, true when nothing changed, and otherwise
// the resource manager's SaveResource; the dirty flag is cleared only when that save succeeded.
// Destroying a resource does not unregister its key. Main thread; the count is the persist resource's.
class cSGResource : public cVXPersistResource, public cISGResource {
public:
    static constexpr uint32_t kVersion = 2;

    // The ids of cISGResource and the interfaces it extends give cISGResource; then the persist
    // resource's ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override;
    cIVXPersistResource* AsIVXPersistResource() override;
    const cIVXPersistResource* AsIVXPersistResource() const override;
    cIVXPersistSerializableReferent* ResolveReference(uint32_t instance) override;
    bool Serialize() override;
    uint32_t InstanceID(cIVXUnknown* referent) override;
    bool SetNameAndSegment(const char* name, cIVXPersistDBSegment* segment) override;
    bool SetGroupAndInstanceID(uint32_t group, uint32_t instance) override;
    bool SetNameAndGroupAndSegment(const char* name, uint32_t group, cIVXPersistDBSegment* segment) override;
    bool SetSegment(cIVXPersistDBSegment* segment) override;
    void SetDirty(bool dirty) override;
    const char* Name() override;
    cIVXPersistDBSegment* Segment() override;
    bool HasValidKey() const override;
    cVXPersistResourceKey ResourceKey() override;
    bool IsDirty() const override;
    uint32_t RecordSize() override;

protected:
    cSGResource() = default;
    ~cSGResource() override = default;

    // The type id the key is made with: that of the class's TypeInfo.
    uint32_t ClassTypeID() const;

private:
    // Unregisters the current key when it is valid.
    void Unregister();
    // Makes the key from the name with the class's type id, overwriting the group when one is given;
    // false when there is no name or no segment.
    bool RegisterByName(const uint32_t* group);

    nKJSceneGraph::cStringHandleRef mName;
    cKJAutoRefCount<cIVXPersistDBSegment> mSegment;
    bool mKeyValid = false;
    bool mDirty = false;
};

} // namespace nVXSceneGraph
