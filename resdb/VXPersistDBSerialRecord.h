#pragma once

#include <cstdint>

#include "files/KJStream.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistDBRecord.h"

class cIVXString;
class cIVXVariant;

// The stored variant type of a framework variant type: the low 15 bits looked up in a fixed table, the
// array bit 0x8000 kept. Types beyond the table (above 19) give 0xFFFFFFFF, which has no stored form.
uint32_t KJVariantTypeToDBPersistVariantType(uint32_t variantType);

// The base of every record read and written as typed fields, in the byte order chosen at construction
// (true: least significant byte first). Every typed field passes through the record kind's
// GetFieldVoid and SetFieldVoid, one call per field or array, so fields follow each other with no
// padding; a record kind supplies those two, GetSize, SetSize, GetPosition and both seeks (the base's
// seeks fail).
//
// The record is also an output stream and an input stream over the same bytes: every stream value goes
// through the same field operations in the same byte order, and stream strings take the string-field
// form (32-bit length, bytes), not the base-128 form of other streams.
//
// Reference counting is the record base's (16-bit, one thread at a time); QueryInterface answers
// cIVXPersistDBSerialRecord, cIVXOStream and cIVXIStream and then what the record base answers.
//
// Reading a string field accepts, besides the stored form: a length whose top byte is 0x10 (UTF-16
// text of that many units in the record's byte order; text under an 8-bit length whose second byte is
// zero is taken as UTF-16 too); fewer than four bytes left (the whole record, from its start, is the
// text); a field whose first two bytes are printable (the rest of the record is the text); and the
// base-128 stream form. Lengths above kMaxStringLength characters, and lengths or counts larger than
// what remains of the record, fail before anything is allocated.
class cVXPersistDBSerialRecord : public cIVXPersistDBSerialRecord,
                                 public cVXPersistDBRecord,
                                 public cKJOStream,
                                 public cKJIStream {
public:
    static constexpr uint32_t kMaxStringLength = 200000;
    // Byte-order flags of the constructors.
    static constexpr bool kLittleEndian = true;
    static constexpr bool kBigEndian = false;

    cVXPersistDBSerialRecord(cIVXPersistDBSegment* segment, bool littleEndian);
    cVXPersistDBSerialRecord(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                             bool littleEndian);
    ~cVXPersistDBSerialRecord() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    cIVXPersistDBRecord* AsIVXPersistDBRecord() override;
    cVXPersistResourceKey GetKey() override;
    bool IsLittleEndian() const { return mLittleEndian; }

    bool GetFieldUint8(uint8_t& value) override;
    bool GetFieldUint8(uint8_t* values, uint32_t count) override;
    bool GetFieldSint8(int8_t& value) override;
    bool GetFieldSint8(int8_t* values, uint32_t count) override;
    bool GetFieldUint16(uint16_t& value) override;
    bool GetFieldUint16(uint16_t* values, uint32_t count) override;
    bool GetFieldSint16(int16_t& value) override;
    bool GetFieldSint16(int16_t* values, uint32_t count) override;
    bool GetFieldUint32(uint32_t& value) override;
    bool GetFieldUint32(uint32_t* values, uint32_t count) override;
    bool GetFieldSint32(int32_t& value) override;
    bool GetFieldSint32(int32_t* values, uint32_t count) override;
    bool GetFieldUint64(uint64_t& value) override;
    bool GetFieldUint64(uint64_t* values, uint32_t count) override;
    bool GetFieldSint64(int64_t& value) override;
    bool GetFieldSint64(int64_t* values, uint32_t count) override;
    bool GetFieldFloat32(float& value) override;
    bool GetFieldFloat32(float* values, uint32_t count) override;
    bool GetFieldFloat64(double& value) override;
    bool GetFieldFloat64(double* values, uint32_t count) override;
    // On false `text` is left as it was.
    bool GetFieldString(cIVXString& text) override;
    bool GetFieldResKey(cVXPersistResourceKey& key) override;
    bool GetFieldVariant(cIVXVariant** variant) override;

    bool SetFieldUint8(uint8_t value) override;
    bool SetFieldUint8(const uint8_t* values, uint32_t count) override;
    bool SetFieldSint8(int8_t value) override;
    bool SetFieldSint8(const int8_t* values, uint32_t count) override;
    bool SetFieldUint16(uint16_t value) override;
    bool SetFieldUint16(const uint16_t* values, uint32_t count) override;
    bool SetFieldSint16(int16_t value) override;
    bool SetFieldSint16(const int16_t* values, uint32_t count) override;
    bool SetFieldUint32(uint32_t value) override;
    bool SetFieldUint32(const uint32_t* values, uint32_t count) override;
    bool SetFieldSint32(int32_t value) override;
    bool SetFieldSint32(const int32_t* values, uint32_t count) override;
    bool SetFieldUint64(uint64_t value) override;
    bool SetFieldUint64(const uint64_t* values, uint32_t count) override;
    bool SetFieldSint64(int64_t value) override;
    bool SetFieldSint64(const int64_t* values, uint32_t count) override;
    bool SetFieldFloat32(float value) override;
    bool SetFieldFloat32(const float* values, uint32_t count) override;
    bool SetFieldFloat64(double value) override;
    bool SetFieldFloat64(const double* values, uint32_t count) override;
    bool SetFieldString(const cIVXString& text) override;
    bool SetFieldResKey(const cVXPersistResourceKey& key) override;
    // False for a variant type without a stored form, after its type word was written.
    bool SetFieldVariant(const cIVXVariant& variant) override;

    // The record kind's bytes and position.
    bool GetFieldVoid(void* buffer, uint32_t size) override = 0;
    bool SetFieldVoid(const void* buffer, uint32_t size) override = 0;
    uint32_t GetSize() override = 0;
    bool SetSize(uint32_t size) override = 0;
    uint32_t GetPosition() override = 0;
    // False in the base.
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;

    // `elementSize` times `count` bytes in one call. A kind that overrides the two-argument forms adds
    // `using cVXPersistDBSerialRecord::GetFieldVoid;` (and SetFieldVoid) to keep these visible.
    virtual bool GetFieldVoid(void* buffer, uint32_t elementSize, uint32_t count);
    virtual bool SetFieldVoid(const void* buffer, uint32_t elementSize, uint32_t count);

    // The stream interfaces over the field operations. Skip moves the position forward.
    bool Skip(uint32_t size) override;
    bool GetVoid(void* buffer, uint32_t size) override;
    bool SetVoid(const void* buffer, uint32_t size) override;
    // 0: a record has no error state.
    bool GetError() override;
    // Nothing to flush; true.
    bool Flush() override;
    // String fields; a null text is written as an empty one.
    bool SetKJCharStr(const char* text) override;
    bool SetVXStr(const cIVXString& text) override;
    // A string field into `buffer` (`capacity` + 1 bytes): at most `capacity` bytes and a NUL.
    bool GetKJCharStr(char* buffer, uint32_t capacity) override;
    // A string field; a field that cannot be read leaves `text` empty, as the stream interface says.
    bool GetVXStr(cIVXString& text) override;
    cIVXOStream& operator<<(const char* text);
    cIVXOStream& operator<<(const cIVXString& text);
    cIVXIStream& operator>>(cIVXString& text);

protected:
    // Bytes between the position and the end of the record.
    uint32_t GetRemainingSize();

private:
    template <typename T> bool GetOrderedField(T& value);
    template <typename T> bool GetOrderedArray(T* values, uint32_t count);
    template <typename T> bool SetOrderedField(T value);
    template <typename T> bool SetOrderedArray(const T* values, uint32_t count);

    bool ReadWholeRecordAsText(cIVXString& text);
    bool ReadSizedText(uint32_t lengthWord, cIVXString& text);
    bool ReadStreamFormText(cIVXString& text);
    bool ReadVariantValue(uint32_t storedType, cIVXVariant& variant);
    bool ReadVariantArray(uint32_t elementType, cIVXVariant& variant);
    bool WriteVariantValue(uint32_t storedType, const cIVXVariant& variant);
    bool WriteVariantArray(uint32_t elementType, const cIVXVariant& variant);

    bool mLittleEndian;
};
