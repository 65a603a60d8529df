/*
 * Implements the links, the reference count and the persist part that concrete extensions share.
 * The chain runs through mNext, which is counted, while mOwner is only stored and never released
 * here. The owner is also the way to the resource, so setting it decides what Resource answers.
 */
#include "scenegraph/core/VXSGExtension.h"

#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

cExtension::~cExtension() {
    // Releasing the next extension may destroy it in turn, so the end of one extension can take
    // down the rest of its chain.
    if (mNext != nullptr) {
        mNext->Release();
    }
}

bool cExtension::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIExtension::kIID) {
        *out = static_cast<cIExtension*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID) {
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
    } else {
        return cAbstractBehaviorTypeT::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

uint32_t cExtension::AddRef() {
    return cAbstractBehaviorTypeT::AddRef();
}

uint32_t cExtension::Release() {
    return cAbstractBehaviorTypeT::Release();
}

cIVXPersistSerializableReferent* cExtension::AsIVXPersistSerializableReferent() {
    return this;
}

cIObjectGraphNode* cExtension::ExtensionOwner() {
    return mOwner;
}

cIExtension* cExtension::NextExtension() {
    return mNext;
}

void cExtension::SetExtensionOwner(cIObjectGraphNode* owner) {
    mOwner = owner;
}

void cExtension::SetNextExtension(cIExtension* next) {
    if (next == mNext) {
        return;
    }
    if (next != nullptr) {
        next->AddRef();
    }
    // The new link is counted and in place before the old one is released. To take B out of the
    // chain A, B, C, A is given C: releasing B may destroy it and drop its reference to C, which
    // then lives on through A's.
    cIExtension* previous = mNext;
    mNext = next;
    if (previous != nullptr) {
        previous->Release();
    }
}

const cIObjectGraphNode* cExtension::ExtensionOwner() const {
    return mOwner;
}

const cIExtension* cExtension::NextExtension() const {
    return mNext;
}

bool cExtension::Supports(uint32_t iid) const {
    return iid == cIVXUnknown::kIID || iid == nVXEvent::cIAbstractBehaviorType::kIID ||
           iid == cIVXPersistSerializable2::kIID || iid == cIVXPersistSerializableReferent::kIID ||
           iid == cIExtension::kIID;
}

bool cExtension::IsNativeToSceneDB() const {
    return true;
}

void cExtension::ExtensionDataString(cIVXString& out) const {
    out.FromChar("");
}

bool cExtension::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return true;
}

cVXPersistTypeInfo cExtension::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cExtension")), 0, 3};
}

bool cExtension::WriteTo(cIVXPersistWriter* writer) const {
    // The qualified call keeps this block's type information the same when a derived class
    // overrides TypeInfo.
    return writer->WriteTypeInfo(cExtension::TypeInfo());
}

cIVXPersistResource2* cExtension::Resource() {
    if (mOwner == nullptr) {
        return nullptr;
    }
    cIVXPersistSerializableReferent* part = mOwner->AsIVXPersistSerializableReferent();
    return part != nullptr ? part->Resource() : nullptr;
}

} // namespace nVXSceneGraph
