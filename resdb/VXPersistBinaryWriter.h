#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"

// Writes an object graph as one root record (little-endian with the resource record streams):
//   0xFFFF0001, D, D keys of dependent resources (group, instance, second instance, type; local form),
//   N, the N class ids, then the data of objects 0 to N - 1 as their WriteTo writes it.
// A fresh surveyor (made through the component registry) lists the objects and dependents first; nested
// WriteRoot calls from inside a WriteTo each get their own. Made with count 0; QueryInterface answers ids
// 1, cIVXPersistWriter::kIID and kCLSID. One thread at a time.
class cVXPersistBinaryWriter : public cIVXPersistWriter {
public:
    static constexpr uint32_t kCLSID = 0xBB100367;
    static constexpr uint32_t kMarker = 0xFFFF0001;
    // Embedded objects inside embedded objects deeper than this are refused (as the reader does).
    static constexpr int32_t kMaxEmbeddedDepth = 64;

    cVXPersistBinaryWriter() = default;
    virtual ~cVXPersistBinaryWriter() = default;
    cVXPersistBinaryWriter(const cVXPersistBinaryWriter&) = delete;
    cVXPersistBinaryWriter& operator=(const cVXPersistBinaryWriter&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // After writing, every dependent resource is asked to Serialize, so that changed resources the written
    // one depends on are saved too. False (logged) when no surveyor can be made or the graph cannot be
    // walked (nothing is written then), and when the stream refused bytes.
    bool WriteRoot(cIVXPersistResource2* resource, cIVXOStream* stream, cIVXPersistDBSegment* segment) override;
    bool SWriteBool(bool value) override;
    bool SWriteSint8(int8_t value) override;
    bool SWriteUint8(uint8_t value) override;
    bool SWriteSint16(int16_t value) override;
    bool SWriteUint16(uint16_t value) override;
    bool SWriteSint32(int32_t value) override;
    bool SWriteUint32(uint32_t value) override;
    bool SWriteFloat32(float value) override;
    bool SWriteFloat64(double value) override;
    bool SWriteBoolArray(const bool* values, uint32_t count) override;
    bool SWriteSint8Array(const int8_t* values, uint32_t count) override;
    bool SWriteUint8Array(const uint8_t* values, uint32_t count) override;
    bool SWriteSint16Array(const int16_t* values, uint32_t count) override;
    bool SWriteUint16Array(const uint16_t* values, uint32_t count) override;
    bool SWriteSint32Array(const int32_t* values, uint32_t count) override;
    bool SWriteUint32Array(const uint32_t* values, uint32_t count) override;
    bool SWriteFloat32Array(const float* values, uint32_t count) override;
    bool SWriteFloat64Array(const double* values, uint32_t count) override;
    bool SWriteKJCharArray(const char* values, uint32_t count) override;
    bool SWriteString(const cIVXString& text) override;
    bool SWriteString(const char* text) override;
    bool SWriteObject(const cIVXPersistSerializable2* object) override;
    bool SWriteObjectRef(cIVXPersistSerializableReferent* referent) override;
    bool SWriteObjectRef(cIVXUnknown* object) override;
    bool WriteTypeInfo(const cVXPersistTypeInfo& info) override;
    cIVXOStream* OutputStream() override;
    uint32_t GetNamespaceID() override;

private:
    cIVXPersistSurveyorWriter* TopSurveyor() const;

    int32_t mRefCount = 0;
    std::vector<cKJAutoRefCount<cIVXPersistSurveyorWriter>> mSurveyors;
    uint32_t mNamespaceId = 0;
    int32_t mEmbeddedDepth = 0;
};

cIVXUnknown* CreateBinaryWriter();
