#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"
#include "resdb/internal/VXPointerIndex.h"

// Lists the objects of a resource's graph and the other resources it refers to by walking every
// object's WriteTo against itself, breadth-first in order of first reference; object 0 is the resource.
// Objects and resources are told apart by pointer. Made with count 0 (fresh for every graph written);
// QueryInterface answers ids 1, cIVXPersistWriter::kIID and cIVXPersistSurveyorWriter::kIID.
class cVXPersistSurveyorWriter : public cIVXPersistSurveyorWriter {
public:
    static constexpr uint32_t kCLSID = 0xBB194C78;

    cVXPersistSurveyorWriter() = default;
    virtual ~cVXPersistSurveyorWriter() = default;
    cVXPersistSurveyorWriter(const cVXPersistSurveyorWriter&) = delete;
    cVXPersistSurveyorWriter& operator=(const cVXPersistSurveyorWriter&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Walks the graph, then holds `stream` as the output stream. True unless an object's WriteTo failed.
    bool WriteRoot(cIVXPersistResource2* resource, cIVXOStream* stream, cIVXPersistDBSegment* segment) override;
    bool SWriteBool(bool) override { return true; }
    bool SWriteSint8(int8_t) override { return true; }
    bool SWriteUint8(uint8_t) override { return true; }
    bool SWriteSint16(int16_t) override { return true; }
    bool SWriteUint16(uint16_t) override { return true; }
    bool SWriteSint32(int32_t) override { return true; }
    bool SWriteUint32(uint32_t) override { return true; }
    bool SWriteFloat32(float) override { return true; }
    bool SWriteFloat64(double) override { return true; }
    bool SWriteBoolArray(const bool*, uint32_t) override { return true; }
    bool SWriteSint8Array(const int8_t*, uint32_t) override { return true; }
    bool SWriteUint8Array(const uint8_t*, uint32_t) override { return true; }
    bool SWriteSint16Array(const int16_t*, uint32_t) override { return true; }
    bool SWriteUint16Array(const uint16_t*, uint32_t) override { return true; }
    bool SWriteSint32Array(const int32_t*, uint32_t) override { return true; }
    bool SWriteUint32Array(const uint32_t*, uint32_t) override { return true; }
    bool SWriteFloat32Array(const float*, uint32_t) override { return true; }
    bool SWriteFloat64Array(const double*, uint32_t) override { return true; }
    bool SWriteKJCharArray(const char*, uint32_t) override { return true; }
    bool SWriteString(const cIVXString&) override { return true; }
    bool SWriteString(const char*) override { return true; }
    // Walks the embedded object for its references; it gets no entry of its own.
    bool SWriteObject(const cIVXPersistSerializable2* object) override;
    bool SWriteObjectRef(cIVXPersistSerializableReferent* referent) override;
    bool SWriteObjectRef(cIVXUnknown* object) override;
    bool WriteTypeInfo(const cVXPersistTypeInfo&) override { return true; }
    // The stream given to WriteRoot once the walk is over; before that a shared stream that discards
    // everything.
    cIVXOStream* OutputStream() override;
    // 0.
    uint32_t GetNamespaceID() override;

    void Clear() override;
    cIVXPersistResource2* Resource() override;
    int32_t NumObjectRefs() override;
    cIVXPersistSerializableReferent* ObjectRef(int32_t index) override;
    int32_t IndexOfObjectRef(cIVXPersistSerializableReferent* referent) override;
    int32_t NumDependentResources() override;
    cIVXPersistResource2* DependentResource(int32_t index) override;
    int32_t IndexOfDependentResource(cIVXPersistResource2* resource) override;

    // Nothing when already listed.
    void AddObjectRef(cIVXPersistSerializableReferent* referent);
    void AddDepResource(cIVXPersistResource2* resource);

private:
    int32_t mRefCount = 0;
    cKJAutoRefCount<cIVXOStream> mStream;
    cKJAutoRefCount<cIVXPersistResource2> mResource;
    std::vector<cKJAutoRefCount<cIVXPersistSerializableReferent>> mObjects;
    cVXPointerIndex mObjectIndex;
    std::vector<cKJAutoRefCount<cIVXPersistResource2>> mDependents;
    cVXPointerIndex mDependentIndex;
    // Embedded objects inside embedded objects; deeper nesting is refused.
    int32_t mEmbeddedDepth = 0;
};

cIVXUnknown* CreateSurveyorWriter();
