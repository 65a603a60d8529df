#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <memory_resource>
#include <utility>
#include <vector>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistDBSerialRecord;
class cIVXString;
class cWBTokenFieldBase;
class cWBTokenSerialRecordIO;

// The identity of one token of a token record: an id (1 is the end marker), a value kind (1 to 12) and an
// element count (never 0 in a stored record). Equal when all three are.
struct cVXPersistTokenDef {
    uint32_t id = 0;
    uint16_t kind = 0;
    uint16_t count = 0;

    constexpr cVXPersistTokenDef() = default;
    constexpr cVXPersistTokenDef(uint32_t tokenId, uint16_t valueKind, uint16_t elementCount)
        : id(tokenId), kind(valueKind), count(elementCount) {}

    constexpr bool operator==(const cVXPersistTokenDef& other) const {
        return id == other.id && kind == other.kind && count == other.count;
    }
};

// The value kinds of token fields.
namespace nVXTokenKind {
constexpr uint16_t kUint8 = 1;
constexpr uint16_t kUint16 = 2;
constexpr uint16_t kUint32 = 3;
constexpr uint16_t kSint32 = 4;
constexpr uint16_t kFloat32 = 5;
constexpr uint16_t kSint64 = 6;
constexpr uint16_t kString = 7;
constexpr uint16_t kResourceKey = 8;
constexpr uint16_t kSint8 = 9;
constexpr uint16_t kSint16 = 10;
constexpr uint16_t kUint64 = 11;
constexpr uint16_t kFloat64 = 12;
} // namespace nVXTokenKind

// A record of typed, self-describing tokens in a text ("TKT1") or binary ("TKB1") form. Opening for
// reading loads every token into a field keyed by id; typed getters and setters reach a field by its
// whole definition; a record opened for writing produces its bytes when it is shut down.
//
// The 8-, 16- and 64-bit accessors reach fields of either signedness of their width and take the bits as
// they are; the 32-bit ones reach only their own kind. An element index must be below the count. All
// operations return false on failure. Plain reference count, one thread at a time.
class cIVXPersistTokenRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA2ACE662;

    // For a record whose cookie the caller has read; the position must be just after it.
    virtual bool InitRead(cIVXPersistDBSerialRecord* record, uint32_t cookie) = 0;
    virtual bool InitRead(cIVXPersistDBSerialRecord* record) = 0;
    virtual bool InitWriteText(cIVXPersistDBSerialRecord* record) = 0;
    virtual bool InitWriteBinary(cIVXPersistDBSerialRecord* record) = 0;
    virtual bool GetKey(cVXPersistResourceKey& key) = 0;
    // 0 while closed.
    virtual uint32_t GetCookie() = 0;
    virtual bool IsRecordFormatText() = 0;
    virtual bool IsTokenAvailable(const cVXPersistTokenDef& def) = 0;
    // Names the field of that definition (the name is written only in the text form).
    virtual bool SetTokenString(const cVXPersistTokenDef& def, const cIVXString& name) = 0;

    virtual bool GetFieldUint8(const cVXPersistTokenDef& def, uint8_t& value, uint32_t index) = 0;
    virtual bool GetFieldSint8(const cVXPersistTokenDef& def, int8_t& value, uint32_t index) = 0;
    virtual bool GetFieldUint16(const cVXPersistTokenDef& def, uint16_t& value, uint32_t index) = 0;
    virtual bool GetFieldSint16(const cVXPersistTokenDef& def, int16_t& value, uint32_t index) = 0;
    virtual bool GetFieldUint32(const cVXPersistTokenDef& def, uint32_t& value, uint32_t index) = 0;
    virtual bool GetFieldSint32(const cVXPersistTokenDef& def, int32_t& value, uint32_t index) = 0;
    virtual bool GetFieldUint64(const cVXPersistTokenDef& def, uint64_t& value, uint32_t index) = 0;
    virtual bool GetFieldSint64(const cVXPersistTokenDef& def, int64_t& value, uint32_t index) = 0;
    virtual bool GetFieldFloat32(const cVXPersistTokenDef& def, float& value, uint32_t index) = 0;
    virtual bool GetFieldFloat64(const cVXPersistTokenDef& def, double& value, uint32_t index) = 0;
    virtual bool GetFieldString(const cVXPersistTokenDef& def, cIVXString& value, uint32_t index) = 0;
    virtual bool GetFieldResKey(const cVXPersistTokenDef& def, cVXPersistResourceKey& value, uint32_t index) = 0;

    // Create the field when no field has the definition; a field of the same id with another
    // definition is replaced.
    virtual bool SetFieldUint8(const cVXPersistTokenDef& def, const uint8_t& value, uint32_t index) = 0;
    virtual bool SetFieldSint8(const cVXPersistTokenDef& def, const int8_t& value, uint32_t index) = 0;
    virtual bool SetFieldUint16(const cVXPersistTokenDef& def, const uint16_t& value, uint32_t index) = 0;
    virtual bool SetFieldSint16(const cVXPersistTokenDef& def, const int16_t& value, uint32_t index) = 0;
    virtual bool SetFieldUint32(const cVXPersistTokenDef& def, const uint32_t& value, uint32_t index) = 0;
    virtual bool SetFieldSint32(const cVXPersistTokenDef& def, const int32_t& value, uint32_t index) = 0;
    virtual bool SetFieldUint64(const cVXPersistTokenDef& def, const uint64_t& value, uint32_t index) = 0;
    virtual bool SetFieldSint64(const cVXPersistTokenDef& def, const int64_t& value, uint32_t index) = 0;
    virtual bool SetFieldFloat32(const cVXPersistTokenDef& def, const float& value, uint32_t index) = 0;
    virtual bool SetFieldFloat64(const cVXPersistTokenDef& def, const double& value, uint32_t index) = 0;
    virtual bool SetFieldString(const cVXPersistTokenDef& def, const cIVXString& value, uint32_t index) = 0;
    virtual bool SetFieldResKey(const cVXPersistTokenDef& def, const cVXPersistResourceKey& value,
                                uint32_t index) = 0;

protected:
    ~cIVXPersistTokenRecord() = default;
};

// A resource kind that is stored through token records.
class cIVXPersistTokenResource : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA2ACE668;

    virtual bool ReadFromTokenRecord(cIVXPersistTokenRecord* record) = 0;
    virtual bool WriteToTokenRecord(cIVXPersistTokenRecord* record) = 0;
    // Not called by the token factory; a kind may use it as it likes.
    virtual bool ResetTokenData() = 0;
    // Whether the resource is saved in the text form.
    virtual bool IsTextFormat() = 0;

protected:
    ~cIVXPersistTokenResource() = default;
};

// Destroys a field made in a record's arena (the memory goes with the arena) or on the heap.
struct cWBTokenFieldDestroyer {
    bool inArena = false;
    void operator()(cWBTokenFieldBase* field) const;
};

// The token record. Created with count 0; the creator calls AddRef. QueryInterface answers ids 1 and
// cIVXPersistTokenRecord::kIID.
class cWBTokenRecord : public cIVXPersistTokenRecord {
public:
    static constexpr uint32_t kTokenTextV1 = 0x544B5431;
    static constexpr uint32_t kTokenBinaryV1 = 0x544B4231;
    static constexpr uint32_t kEndMarkerId = 1;

    cWBTokenRecord();
    // Shuts down (writing a record opened for writing).
    virtual ~cWBTokenRecord();
    cWBTokenRecord(const cWBTokenRecord&) = delete;
    cWBTokenRecord& operator=(const cWBTokenRecord&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool InitRead(cIVXPersistDBSerialRecord* record, uint32_t cookie) override;
    bool InitRead(cIVXPersistDBSerialRecord* record) override;
    bool InitWriteText(cIVXPersistDBSerialRecord* record) override;
    bool InitWriteBinary(cIVXPersistDBSerialRecord* record) override;
    bool GetKey(cVXPersistResourceKey& key) override;
    uint32_t GetCookie() override;
    bool IsRecordFormatText() override;
    bool IsTokenAvailable(const cVXPersistTokenDef& def) override;
    bool SetTokenString(const cVXPersistTokenDef& def, const cIVXString& name) override;

    bool GetFieldUint8(const cVXPersistTokenDef& def, uint8_t& value, uint32_t index) override;
    bool GetFieldSint8(const cVXPersistTokenDef& def, int8_t& value, uint32_t index) override;
    bool GetFieldUint16(const cVXPersistTokenDef& def, uint16_t& value, uint32_t index) override;
    bool GetFieldSint16(const cVXPersistTokenDef& def, int16_t& value, uint32_t index) override;
    bool GetFieldUint32(const cVXPersistTokenDef& def, uint32_t& value, uint32_t index) override;
    bool GetFieldSint32(const cVXPersistTokenDef& def, int32_t& value, uint32_t index) override;
    bool GetFieldUint64(const cVXPersistTokenDef& def, uint64_t& value, uint32_t index) override;
    bool GetFieldSint64(const cVXPersistTokenDef& def, int64_t& value, uint32_t index) override;
    bool GetFieldFloat32(const cVXPersistTokenDef& def, float& value, uint32_t index) override;
    bool GetFieldFloat64(const cVXPersistTokenDef& def, double& value, uint32_t index) override;
    bool GetFieldString(const cVXPersistTokenDef& def, cIVXString& value, uint32_t index) override;
    bool GetFieldResKey(const cVXPersistTokenDef& def, cVXPersistResourceKey& value, uint32_t index) override;

    bool SetFieldUint8(const cVXPersistTokenDef& def, const uint8_t& value, uint32_t index) override;
    bool SetFieldSint8(const cVXPersistTokenDef& def, const int8_t& value, uint32_t index) override;
    bool SetFieldUint16(const cVXPersistTokenDef& def, const uint16_t& value, uint32_t index) override;
    bool SetFieldSint16(const cVXPersistTokenDef& def, const int16_t& value, uint32_t index) override;
    bool SetFieldUint32(const cVXPersistTokenDef& def, const uint32_t& value, uint32_t index) override;
    bool SetFieldSint32(const cVXPersistTokenDef& def, const int32_t& value, uint32_t index) override;
    bool SetFieldUint64(const cVXPersistTokenDef& def, const uint64_t& value, uint32_t index) override;
    bool SetFieldSint64(const cVXPersistTokenDef& def, const int64_t& value, uint32_t index) override;
    bool SetFieldFloat32(const cVXPersistTokenDef& def, const float& value, uint32_t index) override;
    bool SetFieldFloat64(const cVXPersistTokenDef& def, const double& value, uint32_t index) override;
    bool SetFieldString(const cVXPersistTokenDef& def, const cIVXString& value, uint32_t index) override;
    bool SetFieldResKey(const cVXPersistTokenDef& def, const cVXPersistResourceKey& value,
                        uint32_t index) override;

    // Closes the record. One opened for writing is written first (cookie, tokens in ascending id, end
    // marker); false, with the failure logged, when that fails. A text record holding a string or name
    // that the text form cannot carry (see CanWriteAsText) writes nothing and fails. True otherwise,
    // and for a closed record.
    bool Shutdown();
    // The first Uint32 field, or 0 when it cannot be read.
    static uint32_t ReadCookieFromSerialRecord(cIVXPersistDBSerialRecord* record);
    static bool WriteCookieToSerialRecord(cIVXPersistDBSerialRecord* record, uint32_t cookie);

private:
    template <typename T> bool GetValue(const cVXPersistTokenDef& def, T& value, uint32_t index);
    template <typename T> bool SetValue(const cVXPersistTokenDef& def, const T& value, uint32_t index);
    bool ReadTokensFromSerialRecord(cWBTokenSerialRecordIO& io);
    bool WriteTokensToSerialRecord(cWBTokenSerialRecordIO& io);
    // Fails for count 0, an unknown kind, and when a field of that very definition exists (it is then
    // handed out all the same); a field of the same id with another definition is destroyed.
    bool CreateField(const cVXPersistTokenDef& def, cWBTokenFieldBase** field);
    bool GetField(const cVXPersistTokenDef& def, cWBTokenFieldBase** field);
    bool CanWriteAsText() const;
    void ReleaseRecord();
    // The position of the first field whose id is not below `id`. Fields are mostly reached in ascending
    // id order, so the field after the last one reached is tried first.
    size_t LowerBound(uint32_t id);

    uint32_t mRefCount = 0;
    cIVXPersistDBSerialRecord* mRecord = nullptr;
    uint32_t mCookie = 0;
    bool mOpen = false;
    bool mText = false;
    bool mWrite = false;
    // Sorted by id; records are written and mostly filled in ascending id order, so fields are appended.
    std::vector<std::pair<uint32_t, std::unique_ptr<cWBTokenFieldBase, cWBTokenFieldDestroyer>>> mFields;
    size_t mCursor = 0;
    // New fields are made here, saving an allocation each; it is emptied when the record closes. A field
    // that replaces another is made on the heap, so that replacing fields over and over cannot grow it.
    std::pmr::monotonic_buffer_resource mArena;
};
