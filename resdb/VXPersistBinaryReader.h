#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "resdb/VXPersistSerializable.h"

class cIVXPersistDBSegmentNamespace;
class cVXPersistFrameStream;
class cIVXPersistDBSerialRecord;
class cIVXPersistResourceManager;

// Rebuilds an object graph written by cVXPersistBinaryWriter into an existing resource object. It also
// reads the older form, whose first word is the dependent count itself and whose keys have three words.
//
// Dependent resources are looked up through the resource manager; one that cannot be found is logged and
// reads as null. Only classes registered with RegisterPersistableClass are created from a record; an
// unknown or refused class id, a table count larger than the bytes left, a reference index beyond its
// table, a failed stream read, an object that refuses its data or nesting deeper than the limits stops
// the read with a logged reason, and ReadRoot returns false. From then on the frame reads nothing more:
// every read fails (values read as 0) and InputStream's GetError is true, so that the objects still
// reading stop where the record went wrong.
//
// Made with count 0; QueryInterface answers ids 1 and cIVXPersistReader::kIID. One thread at a
// time; ReadRoot may be called again from inside a ReadFrom (a dependent resource being loaded).
class cVXPersistBinaryReader : public cIVXPersistReader {
public:
    static constexpr uint32_t kCLSID = 0x5B101E6B;
    static constexpr uint32_t kMaxRootDepth = 16;
    static constexpr uint32_t kMaxEmbeddedDepth = 64;

    // One reading frame: the tables and the stream of one ReadRoot in progress.
    struct cResourceInfo {
        std::vector<cKJAutoRefCount<cIVXPersistResource2>> dependents;
        std::vector<cKJAutoRefCount<cIVXPersistSerializableReferent>> objects;
        // The stream handed to the objects: the record's stream until the frame fails.
        cKJAutoRefCount<cIVXIStream> stream;
        cVXPersistFrameStream* guard = nullptr;
        cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
        bool failed = false;
        uint32_t embeddedDepth = 0;
    };

    cVXPersistBinaryReader() = default;
    virtual ~cVXPersistBinaryReader() = default;
    cVXPersistBinaryReader(const cVXPersistBinaryReader&) = delete;
    cVXPersistBinaryReader& operator=(const cVXPersistBinaryReader&) = delete;

    // Allows the class to be created from records. Any thread.
    static void RegisterPersistableClass(uint32_t clsid);
    static bool IsPersistableClass(uint32_t clsid);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool ReadRoot(cIVXPersistResource2* resource, cIVXIStream* stream,
                  cIVXPersistDBSegment* segment) override;
    bool SReadBool() override;
    int8_t SReadSint8() override;
    uint8_t SReadUint8() override;
    int16_t SReadSint16() override;
    uint16_t SReadUint16() override;
    int32_t SReadSint32() override;
    uint32_t SReadUint32() override;
    float SReadFloat32() override;
    double SReadFloat64() override;
    bool SReadBoolArray(bool* values, uint32_t count) override;
    bool SReadSint8Array(int8_t* values, uint32_t count) override;
    bool SReadUint8Array(uint8_t* values, uint32_t count) override;
    bool SReadSint16Array(int16_t* values, uint32_t count) override;
    bool SReadUint16Array(uint16_t* values, uint32_t count) override;
    bool SReadSint32Array(int32_t* values, uint32_t count) override;
    bool SReadUint32Array(uint32_t* values, uint32_t count) override;
    bool SReadFloat32Array(float* values, uint32_t count) override;
    bool SReadFloat64Array(double* values, uint32_t count) override;
    bool SReadString(cIVXString& text) override;
    bool SSkipBytes(uint32_t count) override;
    bool SReadObject(uint32_t iid, void** out) override;
    bool SReadObjectRef(uint32_t iid, void** out) override;
    cVXPersistTypeInfo ReadTypeInfo() override;
    cIVXIStream* InputStream() override;
    uint32_t GetNamespaceID() override;

private:
    // Marks the current frame as failed, logging the first reason only.
    void Fail(const char* reason);
    // The result of a stream read; a failed one fails the frame.
    bool Check(bool read);
    // The dependent and object tables; false (the frame failed) when they are corrupt.
    bool ReadTables(cResourceInfo& frame, cIVXPersistResource2* root, cIVXPersistResourceManager* manager,
                    cIVXPersistDBSegmentNamespace* keyNamespace, bool haveSegment);
    void ResolveDependent(cResourceInfo& frame, const cVXPersistResourceKey& key,
                          cIVXPersistResourceManager* manager, bool haveSegment);
    // Bytes left in the current stream when it is a record; UINT64_MAX when that cannot be known.
    uint64_t RemainingBytes() const;
    template <typename T, typename Get> bool ReadEach(T* values, uint32_t count, Get get);
    void SetCurrentFrame();

    int32_t mRefCount = 0;
    std::vector<std::unique_ptr<cResourceInfo>> mFrames;
    cIVXIStream* mStream = nullptr;
    cIVXPersistDBSerialRecord* mRecord = nullptr;
    cResourceInfo* mFrame = nullptr;
    uint32_t mNamespaceId = 0;
    cVXPersistResourceKey mRootKey;
};

cIVXUnknown* CreateBinaryReader();
