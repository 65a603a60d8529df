/*
 * Holds what concrete builders share: interface lookup, reference counting, the uncounted owner
 * link and a persisted block made of type info alone. Notifications pass through the owner before
 * the base class sees them.
 */
#include "scenegraph/geometry/VXSGGeometryBuilder.h"

#include "text/KJString.h"

namespace nVXSceneGraph {

// A successful query adds a reference that the caller must release. A null out fails at once, and
// ids not matched here go to the base.
bool cGeometryBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIGeometryBuilder::kIID) {
        *out = static_cast<cIGeometryBuilder*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(this);
        AddRef();
        return true;
    }
    return cAbstractBehaviorTypeT::QueryInterface(iid, out);
}

// Overriding here gives calls through either base class the same count.
uint32_t cGeometryBuilder::AddRef() {
    return cAbstractBehaviorTypeT::AddRef();
}

uint32_t cGeometryBuilder::Release() {
    return cAbstractBehaviorTypeT::Release();
}

void cGeometryBuilder::SetOwner(nVXEvent::cIAbstractBehaviorType* owner) {
    mOwner = owner;
}

void cGeometryBuilder::SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) {
    if (mOwner != nullptr) {
        mOwner->HandleNotification(attribute, index, body, static_cast<nVXEvent::cIAbstractBehaviorType*>(this));
    }
    cAbstractBehaviorTypeT::SendNotification(attribute, index, body);
}

// The type info must still be consumed, so that a derived class reads its own fields from the
// right position.
bool cGeometryBuilder::ReadFrom(cIVXPersistReader* reader) {
    // Any version and any class name: the block carries nothing to read.
    reader->ReadTypeInfo();
    return true;
}

cVXPersistTypeInfo cGeometryBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cGeometryBuilder")), 0, kVersion};
}

bool cGeometryBuilder::WriteTo(cIVXPersistWriter* writer) const {
    // Through the static type, so that a derived class's TypeInfo does not replace this block's.
    return writer->WriteTypeInfo(cGeometryBuilder::TypeInfo());
}

} // namespace nVXSceneGraph
