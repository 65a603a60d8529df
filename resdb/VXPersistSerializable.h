#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXIStream;
class cIVXOStream;
class cIVXPersistDBSegment;
class cIVXPersistReader;
class cIVXPersistResource;
class cIVXPersistResource2;
class cIVXPersistWriter;

// The identity every persisted class reports and writes at the head of its data: class name, the class id
// the component registry creates it under (0 for classes never created on their own) and a version.
struct cVXPersistTypeInfo {
    cKJAutoRefCount<cIVXString> name;
    uint32_t typeId = 0;
    uint32_t version = 0;
};

// An object of a persisted object graph: it writes its fields through a writer and reads them back
// through a reader, in the same order.
class cIVXPersistSerializable2 : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5B0AAA74;

    // False when the object refuses what it read; the reader then stops.
    virtual bool ReadFrom(cIVXPersistReader* reader) = 0;
    virtual cVXPersistTypeInfo TypeInfo() const = 0;
    virtual bool WriteTo(cIVXPersistWriter* writer) const = 0;

protected:
    ~cIVXPersistSerializable2() = default;
};

// An object that may be referred to by other objects: it knows the resource that owns it.
class cIVXPersistSerializableReferent : public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kIID = 0xBB11A53E;

    // The owning resource (for a resource object, the resource itself), borrowed; may be null.
    virtual cIVXPersistResource2* Resource() = 0;

protected:
    ~cIVXPersistSerializableReferent() = default;
};

// A resource whose content is an object graph.
class cIVXPersistResource2 : public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kIID = 0x9B11BF70;

    // The resource's resource view (which gives its key), borrowed; null when it has none.
    virtual cIVXPersistResource* AsIVXPersistResource() = 0;
    // Saves the resource when it has unsaved changes.
    virtual bool Serialize() = 0;

protected:
    ~cIVXPersistResource2() = default;
};

// Writes one object graph. The writing operations may be called only from the WriteTo of an object being
// written by WriteRoot.
class cIVXPersistWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1B0AAB0E;

    // False when the graph could not be written whole to the stream.
    virtual bool WriteRoot(cIVXPersistResource2* resource, cIVXOStream* stream, cIVXPersistDBSegment* segment) = 0;
    virtual bool SWriteBool(bool value) = 0;
    virtual bool SWriteSint8(int8_t value) = 0;
    virtual bool SWriteUint8(uint8_t value) = 0;
    virtual bool SWriteSint16(int16_t value) = 0;
    virtual bool SWriteUint16(uint16_t value) = 0;
    virtual bool SWriteSint32(int32_t value) = 0;
    virtual bool SWriteUint32(uint32_t value) = 0;
    virtual bool SWriteFloat32(float value) = 0;
    virtual bool SWriteFloat64(double value) = 0;
    virtual bool SWriteBoolArray(const bool* values, uint32_t count) = 0;
    virtual bool SWriteSint8Array(const int8_t* values, uint32_t count) = 0;
    virtual bool SWriteUint8Array(const uint8_t* values, uint32_t count) = 0;
    virtual bool SWriteSint16Array(const int16_t* values, uint32_t count) = 0;
    virtual bool SWriteUint16Array(const uint16_t* values, uint32_t count) = 0;
    virtual bool SWriteSint32Array(const int32_t* values, uint32_t count) = 0;
    virtual bool SWriteUint32Array(const uint32_t* values, uint32_t count) = 0;
    virtual bool SWriteFloat32Array(const float* values, uint32_t count) = 0;
    virtual bool SWriteFloat64Array(const double* values, uint32_t count) = 0;
    virtual bool SWriteKJCharArray(const char* values, uint32_t count) = 0;
    virtual bool SWriteString(const cIVXString& text) = 0;
    virtual bool SWriteString(const char* text) = 0;
    // An embedded object: its class id (0 for none), then its data.
    virtual bool SWriteObject(const cIVXPersistSerializable2* object) = 0;
    // A reference: present byte, foreign byte, index into the object or the dependent table.
    virtual bool SWriteObjectRef(cIVXPersistSerializableReferent* referent) = 0;
    virtual bool SWriteObjectRef(cIVXUnknown* object) = 0;
    virtual bool WriteTypeInfo(const cVXPersistTypeInfo& info) = 0;
    // Borrowed.
    virtual cIVXOStream* OutputStream() = 0;
    virtual uint32_t GetNamespaceID() = 0;

protected:
    ~cIVXPersistWriter() = default;
};

// Reads one object graph. The reading operations may be called only from the ReadFrom of an object being
// read by ReadRoot. A read that fails marks the graph as failed; the value returned is then whatever the
// stream left.
class cIVXPersistReader : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xFB0C4344;

    // Rebuilds the graph into `resource`. False when the record is corrupt or cut short, with the reason
    // logged; objects read so far keep what they read.
    virtual bool ReadRoot(cIVXPersistResource2* resource, cIVXIStream* stream, cIVXPersistDBSegment* segment) = 0;
    virtual bool SReadBool() = 0;
    virtual int8_t SReadSint8() = 0;
    virtual uint8_t SReadUint8() = 0;
    virtual int16_t SReadSint16() = 0;
    virtual uint16_t SReadUint16() = 0;
    virtual int32_t SReadSint32() = 0;
    virtual uint32_t SReadUint32() = 0;
    virtual float SReadFloat32() = 0;
    virtual double SReadFloat64() = 0;
    virtual bool SReadBoolArray(bool* values, uint32_t count) = 0;
    virtual bool SReadSint8Array(int8_t* values, uint32_t count) = 0;
    virtual bool SReadUint8Array(uint8_t* values, uint32_t count) = 0;
    virtual bool SReadSint16Array(int16_t* values, uint32_t count) = 0;
    virtual bool SReadUint16Array(uint16_t* values, uint32_t count) = 0;
    virtual bool SReadSint32Array(int32_t* values, uint32_t count) = 0;
    virtual bool SReadUint32Array(uint32_t* values, uint32_t count) = 0;
    virtual bool SReadFloat32Array(float* values, uint32_t count) = 0;
    virtual bool SReadFloat64Array(double* values, uint32_t count) = 0;
    virtual bool SReadString(cIVXString& text) = 0;
    virtual bool SSkipBytes(uint32_t count) = 0;
    // An embedded object answering `iid` (new reference), or null with `*out` set to null.
    virtual bool SReadObject(uint32_t iid, void** out) = 0;
    // A referenced object answering `iid` (new reference), or null with `*out` set to null.
    virtual bool SReadObjectRef(uint32_t iid, void** out) = 0;
    virtual cVXPersistTypeInfo ReadTypeInfo() = 0;
    // Borrowed; null outside ReadRoot.
    virtual cIVXIStream* InputStream() = 0;
    virtual uint32_t GetNamespaceID() = 0;

protected:
    ~cIVXPersistReader() = default;
};

// The writer that walks a graph before it is written and lists its objects and the other resources it
// refers to, in order of first reference. It writes nothing.
class cIVXPersistSurveyorWriter : public cIVXPersistWriter {
public:
    static constexpr uint32_t kIID = 0x9B194C66;

    virtual void Clear() = 0;
    // Borrowed.
    virtual cIVXPersistResource2* Resource() = 0;
    virtual int32_t NumObjectRefs() = 0;
    // Borrowed; null beyond the list.
    virtual cIVXPersistSerializableReferent* ObjectRef(int32_t index) = 0;
    // -1 for an object not listed.
    virtual int32_t IndexOfObjectRef(cIVXPersistSerializableReferent* referent) = 0;
    virtual int32_t NumDependentResources() = 0;
    virtual cIVXPersistResource2* DependentResource(int32_t index) = 0;
    virtual int32_t IndexOfDependentResource(cIVXPersistResource2* resource) = 0;

protected:
    ~cIVXPersistSurveyorWriter() = default;
};
