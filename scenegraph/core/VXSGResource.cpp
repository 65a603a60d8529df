/*
 * Gives a scene-graph object its identity as a stored resource: a name or a numeric group and
 * instance, a resource key, the database segment it is saved in and a dirty flag. Naming a
 * resource derives its key from the name and the class type id and registers it with the resource
 * manager; loading restores the name and looks the segment up by the key already held. Saving,
 * unregistering and asking for the record size depend on mKeyValid. A registered key must be
 * unregistered before it is replaced, because Unregister uses whatever key is current.
 */
#include "scenegraph/core/VXSceneGraphResource.h"

#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;

constexpr uint32_t kNoRecordSize = 0xFFFFFFFF;
constexpr uint32_t kNotThisResource = 0xFFFFFFFF;

} // namespace

bool cSGResource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // These four ids yield the same cISGResource pointer, and InstanceID relies on that when it
    // compares addresses. AddRef is a virtual call, so a derived class that routes the count
    // elsewhere, as cResourceNode does, counts this reference there.
    if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistResource2::kIID ||
        iid == cIVXPersistSerializableReferent::kIID || iid == cISGResource::kIID) {
        *out = static_cast<cISGResource*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResource::QueryInterface(iid, out);
}

uint32_t cSGResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cSGResource::Release() {
    return cVXPersistResource::Release();
}

cVXPersistTypeInfo cSGResource::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSGResource")), 0, kVersion};
}

// TypeInfo is virtual here, so the id is the derived class's: a plain cSGResource gives 0, a
// cResourceNode gives 0xE519C933. That id becomes the type part of the key.
uint32_t cSGResource::ClassTypeID() const {
    return TypeInfo().typeId;
}

bool cSGResource::WriteTo(cIVXPersistWriter* writer) const {
    // Called through the static type, so that a derived class's TypeInfo does not replace this block's.
    return writer->WriteTypeInfo(cSGResource::TypeInfo()) && writer->SWriteString(mName.String());
}

bool cSGResource::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    cKJString name;
    if (!reader->SReadString(name)) {
        return false;
    }
    // The key is marked valid but not derived from the name just read, so it must be in place
    // before this call for the segment lookup to work. mSegment is cleared first and stays null
    // when there is no manager or no segment holds the key.
    mName = nKJSceneGraph::cStringHandleRef(name.c_str(), nKJSceneGraph::kPoolAsWritten);
    mKeyValid = true;
    mSegment = nullptr;
    tResourceManager manager;
    if (manager != nullptr) {
        cIVXPersistDBSegment* found = nullptr;
        if (manager->FindDBSegment(GetKey(), &found) && found != nullptr) {
            mSegment = found;
            found->Release();
        }
    }
    return true;
}

cIVXPersistResource2* cSGResource::Resource() {
    return this;
}

cIVXPersistResource* cSGResource::AsIVXPersistResource() {
    return this;
}

const cIVXPersistResource* cSGResource::AsIVXPersistResource() const {
    return this;
}

// The inverse of InstanceID: a resource is the one referent of its own record, with instance 0,
// and other numbers resolve to null.
cIVXPersistSerializableReferent* cSGResource::ResolveReference(uint32_t instance) {
    return instance == 0 ? static_cast<cISGResource*>(this) : nullptr;
}

uint32_t cSGResource::InstanceID(cIVXUnknown* referent) {
    if (referent == nullptr) {
        return kNotThisResource;
    }
    cKJAutoRefCount<cISGResource> asResource;
    if (!referent->QueryInterface(cISGResource::kIID, asResource.AsPPVoidParam())) {
        return kNotThisResource;
    }
    return asResource.operator->() == static_cast<cISGResource*>(this) ? 0 : kNotThisResource;
}

// The order of the tests matters: a clean resource reports success even without a segment, while a
// dirty one without a segment fails.
bool cSGResource::Serialize() {
    if (!mKeyValid) {
        return false;
    }
    if (!mDirty) {
        return true;
    }
    // A save that fails keeps the change marked, so that a later Serialize tries again.
    if (mSegment == nullptr) {
        return false;
    }
    tResourceManager manager;
    if (manager == nullptr || !manager->SaveResource(this, GetKey(), mSegment)) {
        return false;
    }
    mDirty = false;
    return true;
}

void cSGResource::Unregister() {
    if (!mKeyValid) {
        return;
    }
    tResourceManager manager;
    if (manager != nullptr) {
        manager->UnregisterResource(GetKey());
    }
}

bool cSGResource::RegisterByName(const uint32_t* group) {
    mKeyValid = !mName.IsNullHandle();
    if (mName.IsNullHandle() || mSegment == nullptr) {
        return false;
    }
    cVXPersistResourceKey key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, mName.String(), ClassTypeID(), nullptr);
    SetKey(key);
    // The group goes in after SetKey, which replaces the whole key and would overwrite it.
    if (group != nullptr) {
        SetGroup(*group);
    }
    tResourceManager manager;
    return manager != nullptr && manager->RegisterResource(GetKey(), this);
}

bool cSGResource::SetNameAndSegment(const char* name, cIVXPersistDBSegment* segment) {
    mName = nKJSceneGraph::cStringHandleRef(name, nKJSceneGraph::kPoolAsWritten);
    SetSegment(segment);
    // The old registration can still be found here although the name has changed, because the key
    // is replaced only inside RegisterByName.
    Unregister();
    return RegisterByName(nullptr);
}

bool cSGResource::SetNameAndGroupAndSegment(const char* name, uint32_t group, cIVXPersistDBSegment* segment) {
    Unregister();
    mName = nKJSceneGraph::cStringHandleRef(name, nKJSceneGraph::kPoolAsWritten);
    SetSegment(segment);
    return RegisterByName(&group);
}

// Keys the resource by numbers instead of a name, so the name is dropped. Unregister has to run
// first, while the old key is still whole; unlike RegisterByName, this path needs no segment.
bool cSGResource::SetGroupAndInstanceID(uint32_t group, uint32_t instance) {
    Unregister();
    mName.Release();
    SetType(ClassTypeID());
    SetGroup(group);
    SetInstance(instance);
    mKeyValid = true;
    tResourceManager manager;
    return manager != nullptr && manager->RegisterResource(GetKey(), this);
}

bool cSGResource::SetSegment(cIVXPersistDBSegment* segment) {
    mSegment = segment;
    return true;
}

void cSGResource::SetDirty(bool dirty) {
    mDirty = dirty;
}

const char* cSGResource::Name() {
    return mName.String();
}

cIVXPersistDBSegment* cSGResource::Segment() {
    return mSegment;
}

bool cSGResource::HasValidKey() const {
    return mKeyValid;
}

cVXPersistResourceKey cSGResource::ResourceKey() {
    return GetKey();
}

bool cSGResource::IsDirty() const {
    return mDirty;
}

uint32_t cSGResource::RecordSize() {
    if (mSegment == nullptr || !mKeyValid) {
        return kNoRecordSize;
    }
    return mSegment->GetRecordSize(GetKey());
}

} // namespace nVXSceneGraph
