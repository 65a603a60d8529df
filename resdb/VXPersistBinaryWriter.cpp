/*
 * Writes a resource's object graph in two passes. WriteRoot first lets a surveyor walk the graph
 * to collect the dependent resources and referenced objects, then writes both tables and calls
 * WriteTo on each object. Those calls come back into the SWrite methods, which send values to the
 * stream of the surveyor on top of the stack and turn object pointers into table indexes. The
 * surveyor must therefore stay on the stack until the last object is written. Order and widths
 * must match what cVXPersistBinaryReader reads.
 */
#include "resdb/VXPersistBinaryWriter.h"

#include <new>

#include "files/KJNullStream.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistSurveyorWriter.h"
#include "system/KJStd.h"

namespace {

constexpr const char* kLogGroup = "VXPersist";
constexpr int32_t kLogError = 2;

// Goes on after a failed value, because write stands to the left of &&; the result is false if any
// write failed.
template <typename T, typename Write> bool WriteEach(const T* values, uint32_t count, Write write) {
    if (count != 0 && values == nullptr) {
        return false;
    }
    bool result = true;
    for (uint32_t i = 0; i < count; ++i) {
        result = write(values[i]) && result;
    }
    return result;
}

} // namespace

cIVXUnknown* CreateBinaryWriter() {
    return static_cast<cIVXPersistWriter*>(new (std::nothrow) cVXPersistBinaryWriter());
}

// The class id is accepted like an interface id and gives the same cIVXPersistWriter pointer.
bool cVXPersistBinaryWriter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistWriter::kIID && iid != kCLSID)) {
        return false;
    }
    *out = static_cast<cIVXPersistWriter*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistBinaryWriter::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cVXPersistBinaryWriter::Release() {
    if (--mRefCount <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

// Borrowed from the stack and null outside WriteRoot, which OutputStream and SWriteObjectRef both
// test for.
cIVXPersistSurveyorWriter* cVXPersistBinaryWriter::TopSurveyor() const {
    return mSurveyors.empty() ? nullptr : mSurveyors.back().operator->();
}

bool cVXPersistBinaryWriter::WriteRoot(cIVXPersistResource2* resource, cIVXOStream* stream,
                                       cIVXPersistDBSegment* segment) {
    if (resource == nullptr || stream == nullptr) {
        return false;
    }
    mNamespaceId = 0;
    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> keyNamespace;
    if (segment != nullptr && segment->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, keyNamespace.AsPPVoidParam())) {
        mNamespaceId = keyNamespace->GetNamespaceID();
    }

    cKJAutoRefCount<cIVXPersistSurveyorWriter> surveyor;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(cVXPersistSurveyorWriter::kCLSID, cIVXPersistSurveyorWriter::kIID, surveyor.AsPPVoidParam())) {
        cKJStd(cKJStd::kLogMessageType, "VXPersistSerializer", __LINE__)
            .LogSprintf(kLogGroup, kLogError, "Cannot create the surveyor writer; the resource is not written\n");
        return false;
    }
    // Each return from here on must pop this entry, or later writes would go on using a finished
    // surveyor.
    mSurveyors.push_back(surveyor);
    if (!surveyor->WriteRoot(resource, stream, segment)) {
        // Nothing reaches the stream from a graph that cannot be walked (an object failed, or embedded
        // objects nest without end).
        mSurveyors.pop_back();
        cKJStd(cKJStd::kLogMessageType, "VXPersistSerializer", __LINE__)
            .LogSprintf(kLogGroup, kLogError, "The object graph cannot be walked; the resource is not written\n");
        return false;
    }
    bool result = true;

    // The reader tells this layout from the older one by the first word. Throughout this method
    // the new write stands before && result, so one failure is remembered without skipping later
    // writes.
    result = stream->SetUint32(kMarker) && result;
    const int32_t dependentCount = surveyor->NumDependentResources();
    result = stream->SetUint32(static_cast<uint32_t>(dependentCount)) && result;
    for (int32_t i = 0; i < dependentCount; ++i) {
        // A null dependent keeps these zeros. The reader takes type 0 as a null entry, so later
        // dependents keep their indexes.
        cVXPersistResourceKey key(0, 0, 0, 0);
        cIVXPersistResource2* dependent = surveyor->DependentResource(i);
        cIVXPersistResource* asResource = dependent != nullptr ? dependent->AsIVXPersistResource() : nullptr;
        if (asResource != nullptr) {
            key = asResource->GetKey();
            cVXPersistResourceKey local;
            // Stores the segment's local form of the key when there is one; the reader applies the
            // reverse translation before it looks the dependent up.
            if (keyNamespace != nullptr && keyNamespace->TranslateToLocalKey(key, local)) {
                key = local;
            }
        }
        result = stream->SetUint32(key.group) && stream->SetUint32(key.instance) &&
                 stream->SetUint32(key.resource) && stream->SetUint32(key.type) && result;
    }
    const int32_t objectCount = surveyor->NumObjectRefs();
    result = stream->SetUint32(static_cast<uint32_t>(objectCount)) && result;
    // One class id per object, 0 for a null one. The reader puts its own root in entry 0 without
    // checking the id, so the surveyor has to list the root first.
    for (int32_t i = 0; i < objectCount; ++i) {
        cIVXPersistSerializableReferent* object = surveyor->ObjectRef(i);
        result = stream->SetUint32(object != nullptr ? object->TypeInfo().typeId : 0) && result;
    }
    // The data follow in table order with no lengths between them, so each WriteTo must write
    // exactly what the matching ReadFrom consumes.
    for (int32_t i = 0; i < objectCount; ++i) {
        cIVXPersistSerializableReferent* object = surveyor->ObjectRef(i);
        if (object != nullptr) {
            result = object->WriteTo(this) && result;
        }
    }
    result = stream->Flush() && result;
    // Dependents are serialized only after this resource's own data are flushed.
    for (int32_t i = 0; i < dependentCount; ++i) {
        if (cIVXPersistResource2* dependent = surveyor->DependentResource(i)) {
            dependent->Serialize();
        }
    }
    mSurveyors.pop_back();
    // GetError also catches a stream failure that an object's WriteTo did not pass on.
    return result && !stream->GetError();
}

bool cVXPersistBinaryWriter::SWriteBool(bool value) {
    return OutputStream()->SetUint8(value ? 1 : 0);
}
bool cVXPersistBinaryWriter::SWriteSint8(int8_t value) {
    return OutputStream()->SetSint8(value);
}
bool cVXPersistBinaryWriter::SWriteUint8(uint8_t value) {
    return OutputStream()->SetUint8(value);
}
bool cVXPersistBinaryWriter::SWriteSint16(int16_t value) {
    return OutputStream()->SetSint16(value);
}
bool cVXPersistBinaryWriter::SWriteUint16(uint16_t value) {
    return OutputStream()->SetUint16(value);
}
bool cVXPersistBinaryWriter::SWriteSint32(int32_t value) {
    return OutputStream()->SetSint32(value);
}
bool cVXPersistBinaryWriter::SWriteUint32(uint32_t value) {
    return OutputStream()->SetUint32(value);
}
bool cVXPersistBinaryWriter::SWriteFloat32(float value) {
    return OutputStream()->SetFloat32(value);
}
bool cVXPersistBinaryWriter::SWriteFloat64(double value) {
    return OutputStream()->SetFloat64(value);
}

// The array methods write no count. The caller has to store it, since the reader's array methods
// expect to be told it.
bool cVXPersistBinaryWriter::SWriteBoolArray(const bool* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](bool value) { return stream->SetUint8(value ? 1 : 0); });
}
// Single bytes have no byte order, so the array goes out in one call; wider types use the stream's
// typed setter for each value.
bool cVXPersistBinaryWriter::SWriteSint8Array(const int8_t* values, uint32_t count) {
    return count == 0 || (values != nullptr && OutputStream()->SetVoid(values, count));
}
bool cVXPersistBinaryWriter::SWriteUint8Array(const uint8_t* values, uint32_t count) {
    return count == 0 || (values != nullptr && OutputStream()->SetVoid(values, count));
}
bool cVXPersistBinaryWriter::SWriteKJCharArray(const char* values, uint32_t count) {
    return count == 0 || (values != nullptr && OutputStream()->SetVoid(values, count));
}
bool cVXPersistBinaryWriter::SWriteSint16Array(const int16_t* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](int16_t value) { return stream->SetSint16(value); });
}
bool cVXPersistBinaryWriter::SWriteUint16Array(const uint16_t* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](uint16_t value) { return stream->SetUint16(value); });
}
bool cVXPersistBinaryWriter::SWriteSint32Array(const int32_t* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](int32_t value) { return stream->SetSint32(value); });
}
bool cVXPersistBinaryWriter::SWriteUint32Array(const uint32_t* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](uint32_t value) { return stream->SetUint32(value); });
}
bool cVXPersistBinaryWriter::SWriteFloat32Array(const float* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](float value) { return stream->SetFloat32(value); });
}
bool cVXPersistBinaryWriter::SWriteFloat64Array(const double* values, uint32_t count) {
    cIVXOStream* stream = OutputStream();
    return WriteEach(values, count, [stream](double value) { return stream->SetFloat64(value); });
}

bool cVXPersistBinaryWriter::SWriteString(const cIVXString& text) {
    return OutputStream()->SetVXStr(text);
}
bool cVXPersistBinaryWriter::SWriteString(const char* text) {
    return OutputStream()->SetKJCharStr(text);
}

// Writes the class id directly followed by the object's data, or just an id of 0 for null. The
// depth limit stops objects that embed each other in a circle, and that refusal comes before
// anything is written for the object.
bool cVXPersistBinaryWriter::SWriteObject(const cIVXPersistSerializable2* object) {
    cIVXOStream* stream = OutputStream();
    if (object == nullptr) {
        return stream->SetUint32(0);
    }
    if (mEmbeddedDepth >= kMaxEmbeddedDepth) {
        return false;
    }
    ++mEmbeddedDepth;
    const bool written = stream->SetUint32(object->TypeInfo().typeId) && object->WriteTo(this);
    --mEmbeddedDepth;
    return written;
}

// An object of the resource being written is stored by its place in the object table: entry 3
// becomes 1, 0, 3. An object of another resource is stored by that resource's place among the
// dependents: entry 2 becomes 1, 1, 2. Only the owner is recorded then, so reading gives back the
// resource and not the object inside it.
bool cVXPersistBinaryWriter::SWriteObjectRef(cIVXPersistSerializableReferent* referent) {
    cIVXOStream* stream = OutputStream();
    cIVXPersistSurveyorWriter* surveyor = TopSurveyor();
    if (referent == nullptr || surveyor == nullptr) {
        return stream->SetUint8(0);
    }
    cIVXPersistResource2* owner = referent->Resource();
    const bool foreign = owner != surveyor->Resource();
    const int32_t index = foreign ? surveyor->IndexOfDependentResource(owner) : surveyor->IndexOfObjectRef(referent);
    return stream->SetUint8(1) && stream->SetUint8(foreign ? 1 : 0) && stream->SetUint32(static_cast<uint32_t>(index));
}

// An object that does not offer the referent interface is written as a null reference.
bool cVXPersistBinaryWriter::SWriteObjectRef(cIVXUnknown* object) {
    cKJAutoRefCount<cIVXPersistSerializableReferent> referent;
    if (object != nullptr) {
        object->QueryInterface(cIVXPersistSerializableReferent::kIID, referent.AsPPVoidParam());
    }
    return SWriteObjectRef(referent.operator->());
}

// A missing name still writes a string, so the type id and version stay where ReadTypeInfo looks
// for them.
bool cVXPersistBinaryWriter::WriteTypeInfo(const cVXPersistTypeInfo& info) {
    cIVXOStream* stream = OutputStream();
    const bool named = info.name != nullptr ? stream->SetVXStr(*info.name) : stream->SetKJCharStr("");
    return named && stream->SetUint32(info.typeId) && stream->SetUint32(info.version);
}

// The pointer is borrowed from the surveyor or from the shared discard stream, so callers do not
// release it. It is never null, which lets the SWrite methods use it untested.
cIVXOStream* cVXPersistBinaryWriter::OutputStream() {
    if (cIVXPersistSurveyorWriter* surveyor = TopSurveyor()) {
        return surveyor->OutputStream();
    }
    // Outside WriteRoot nothing is written anywhere.
    static cKJAutoRefCount<cIVXOStream> sDiscard(new cKJNullOStream());
    return sDiscard;
}

uint32_t cVXPersistBinaryWriter::GetNamespaceID() {
    return mNamespaceId;
}
