/*
 * Walks an object graph without writing it and gathers two numbered lists: the graph's own objects
 * and the other resources they point to. WriteRoot enters the resource as object 0 and calls
 * WriteTo on one listed object after another; the references these report come back through
 * SWriteObjectRef, which extends one list or the other. Each list has a pointer index that must
 * stay in step with it.
 */
#include "resdb/VXPersistSurveyorWriter.h"

#include <new>

#include "files/KJNullStream.h"
#include "files/VXStream.h"

namespace {

constexpr int32_t kMaxEmbeddedDepth = 64;

// One discarding stream for every surveyor, kept until the process ends.
cIVXOStream* SharedNullStream() {
    // The reference held here keeps the stream alive when a borrower adds and drops its own.
    static cKJAutoRefCount<cIVXOStream> sStream(new cKJNullOStream());
    return sStream;
}

} // namespace

cIVXUnknown* CreateSurveyorWriter() {
    // Null when the allocation fails. The object starts at count 0, so the caller must take a
    // reference of its own.
    return static_cast<cIVXPersistSurveyorWriter*>(new (std::nothrow) cVXPersistSurveyorWriter());
}

bool cVXPersistSurveyorWriter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVXPersistWriter::kIID && iid != cIVXPersistSurveyorWriter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistSurveyorWriter*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistSurveyorWriter::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cVXPersistSurveyorWriter::Release() {
    if (--mRefCount <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

bool cVXPersistSurveyorWriter::WriteRoot(cIVXPersistResource2* resource, cIVXOStream* stream,
                                         cIVXPersistDBSegment*) {
    Clear();
    bool result = true;
    if (resource != nullptr) {
        mResource = resource;
        AddObjectRef(resource);
        // Objects found during the walk are appended and visited in their turn.
        for (size_t position = 0; position < mObjects.size(); ++position) {
            // WriteTo may append to mObjects and move its storage, so the loop goes by index and
            // takes the pointer out first. A failed object does not end the walk: later ones are
            // still listed, but the result stays false.
            cIVXPersistSerializableReferent* object = mObjects[position];
            if (object != nullptr && !object->WriteTo(this)) {
                result = false;
            }
        }
    }
    mStream = stream;
    return result;
}

bool cVXPersistSurveyorWriter::SWriteObject(const cIVXPersistSerializable2* object) {
    if (object == nullptr) {
        return true;
    }
    // Embedded objects are not looked up in the lists, so two that embed each other would recurse
    // without end. Depths 0 to 63 are walked; the 65th object of a nest is refused.
    if (mEmbeddedDepth >= kMaxEmbeddedDepth) {
        return false;
    }
    ++mEmbeddedDepth;
    const bool result = object->WriteTo(this);
    --mEmbeddedDepth;
    return result;
}

bool cVXPersistSurveyorWriter::SWriteObjectRef(cIVXPersistSerializableReferent* referent) {
    if (referent == nullptr) {
        return true;
    }
    cIVXPersistResource2* owner = referent->Resource();
    // For a referent of another resource only the owner is listed; the referent itself is neither
    // kept nor walked.
    if (owner == mResource.operator->()) {
        AddObjectRef(referent);
    } else {
        AddDepResource(owner);
    }
    return true;
}

bool cVXPersistSurveyorWriter::SWriteObjectRef(cIVXUnknown* object) {
    cKJAutoRefCount<cIVXPersistSerializableReferent> referent;
    if (object != nullptr) {
        // When the query gives nothing, `referent` stays null and counts as a null reference,
        // which succeeds and lists nothing.
        object->QueryInterface(cIVXPersistSerializableReferent::kIID, referent.AsPPVoidParam());
    }
    return SWriteObjectRef(referent.operator->());
}

cIVXOStream* cVXPersistSurveyorWriter::OutputStream() {
    if (mStream != nullptr) {
        return mStream;
    }
    return SharedNullStream();
}

uint32_t cVXPersistSurveyorWriter::GetNamespaceID() {
    return 0;
}

void cVXPersistSurveyorWriter::Clear() {
    mResource = nullptr;
    mObjects.clear();
    mObjectIndex.Clear();
    mDependents.clear();
    mDependentIndex.Clear();
}

cIVXPersistResource2* cVXPersistSurveyorWriter::Resource() {
    return mResource;
}

int32_t cVXPersistSurveyorWriter::NumObjectRefs() {
    return static_cast<int32_t>(mObjects.size());
}

cIVXPersistSerializableReferent* cVXPersistSurveyorWriter::ObjectRef(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= mObjects.size()) {
        return nullptr;
    }
    return mObjects[static_cast<size_t>(index)];
}

int32_t cVXPersistSurveyorWriter::IndexOfObjectRef(cIVXPersistSerializableReferent* referent) {
    return mObjectIndex.Find(referent);
}

int32_t cVXPersistSurveyorWriter::NumDependentResources() {
    return static_cast<int32_t>(mDependents.size());
}

cIVXPersistResource2* cVXPersistSurveyorWriter::DependentResource(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= mDependents.size()) {
        return nullptr;
    }
    return mDependents[static_cast<size_t>(index)];
}

int32_t cVXPersistSurveyorWriter::IndexOfDependentResource(cIVXPersistResource2* resource) {
    return mDependentIndex.Find(resource);
}

void cVXPersistSurveyorWriter::AddObjectRef(cIVXPersistSerializableReferent* referent) {
    // The index is offered the position the object would get, and only a pointer it accepts is
    // appended: with two objects listed, a new one gets 2.
    if (mObjectIndex.Insert(referent, static_cast<int32_t>(mObjects.size()))) {
        mObjects.emplace_back(referent);
    }
}

void cVXPersistSurveyorWriter::AddDepResource(cIVXPersistResource2* resource) {
    if (mDependentIndex.Insert(resource, static_cast<int32_t>(mDependents.size()))) {
        mDependents.emplace_back(resource);
    }
}
