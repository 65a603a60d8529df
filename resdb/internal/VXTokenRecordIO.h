#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "resdb/VXPersistTokenRecord.h"
#include "text/KJString.h"

class cIVXPersistDBSerialRecord;

// One read or one write pass over a token record in the binary form. Reads keep a count of the bytes
// taken (4 for the cookie to begin with) and refuse a value that would bring it to the record's size or
// beyond, so a record cut short fails instead of being read past its end.
class cWBTokenSerialRecordIO {
public:
    explicit cWBTokenSerialRecordIO(cIVXPersistDBSerialRecord* record);
    virtual ~cWBTokenSerialRecordIO() = default;

    // Stores into `def` only when the whole definition was read.
    virtual bool ReadTokenDef(cVXPersistTokenDef& def);
    virtual bool Read(uint8_t& value);
    virtual bool Read(int8_t& value);
    virtual bool Read(uint16_t& value);
    virtual bool Read(int16_t& value);
    virtual bool Read(uint32_t& value);
    virtual bool Read(int32_t& value);
    virtual bool Read(uint64_t& value);
    virtual bool Read(int64_t& value);
    virtual bool Read(float& value);
    virtual bool Read(double& value);
    virtual bool Read(cKJString& value);
    virtual bool Read(cVXPersistResourceKey& value);

    virtual bool WriteTokenDef(const cKJString& name, const cVXPersistTokenDef& def);
    virtual bool Write(uint8_t value);
    virtual bool Write(int8_t value);
    virtual bool Write(uint16_t value);
    virtual bool Write(int16_t value);
    virtual bool Write(uint32_t value);
    virtual bool Write(int32_t value);
    virtual bool Write(uint64_t value);
    virtual bool Write(int64_t value);
    virtual bool Write(float value);
    virtual bool Write(double value);
    virtual bool Write(const cKJString& value);
    virtual bool Write(const cVXPersistResourceKey& value);
    // Hands the bytes gathered so far to the record in one write; true when there were none.
    virtual bool Flush();

protected:
    // True, counting the bytes, when `width` more bytes leave the count below the size.
    bool Take(uint32_t width);

    // Writes to a record of the field base's kind are gathered here in its byte order and reach the record
    // in one piece when the pass flushes; other records get every value as it comes.
    template <typename T> bool Put(T value);

    cIVXPersistDBSerialRecord* mRecord;
    uint64_t mConsumed = 4;
    uint32_t mSize;
    bool mGather = false;
    bool mLittleEndian = true;
    std::vector<uint8_t> mPending;
};

// The text form: definitions "\r\n<name>[ <id>, <kind>, <count> ]= " and values each followed by ", ".
// Reading takes one byte at a time; carriage returns and tabs read as blanks, line feeds are dropped, and
// a ';' starts a comment that ends at the next carriage return or line feed.
class cWBTokenSerialRecordIO_Text : public cWBTokenSerialRecordIO {
public:
    explicit cWBTokenSerialRecordIO_Text(cIVXPersistDBSerialRecord* record);

    bool ReadTokenDef(cVXPersistTokenDef& def) override;
    bool Read(uint8_t& value) override;
    bool Read(int8_t& value) override;
    bool Read(uint16_t& value) override;
    bool Read(int16_t& value) override;
    bool Read(uint32_t& value) override;
    bool Read(int32_t& value) override;
    bool Read(uint64_t& value) override;
    bool Read(int64_t& value) override;
    bool Read(float& value) override;
    bool Read(double& value) override;
    bool Read(cKJString& value) override;
    bool Read(cVXPersistResourceKey& value) override;

    bool WriteTokenDef(const cKJString& name, const cVXPersistTokenDef& def) override;
    bool Write(uint8_t value) override;
    bool Write(int8_t value) override;
    bool Write(uint16_t value) override;
    bool Write(int16_t value) override;
    bool Write(uint32_t value) override;
    bool Write(int32_t value) override;
    bool Write(uint64_t value) override;
    bool Write(int64_t value) override;
    bool Write(float value) override;
    bool Write(double value) override;
    bool Write(const cKJString& value) override;
    bool Write(const cVXPersistResourceKey& value) override;
    bool Flush() override;

    // Whether a string value comes back unchanged from the text form: no ',', ';', control character or
    // NUL, and no blank at either end.
    static bool IsTextValue(const std::string& text);
    // Whether a field name can stand before a definition: no '[', ';', control character or NUL.
    static bool IsTextName(const std::string& text);

    bool GetNextChar(char& ch);
    // The text up to `delimiter` (outside comments), trimmed; false when the record ends first.
    bool GetToken(std::string& text, char delimiter);

private:
    bool ReadUnsigned(uint32_t& value);
    bool WriteText(const char* text);

    bool mInComment = false;
};

// A typed field: its definition, its display name and its elements.
class cWBTokenFieldBase : public cVXPersistTokenDef {
public:
    explicit cWBTokenFieldBase(const cVXPersistTokenDef& def) : cVXPersistTokenDef(def) {}
    virtual ~cWBTokenFieldBase() = default;

    // A field of the definition's kind with zeroed elements, or null for an unknown kind: made in `arena`
    // when given (destroy it then without freeing), else with new.
    static cWBTokenFieldBase* Make(const cVXPersistTokenDef& def, std::pmr::memory_resource* arena);

    virtual bool ReadData(cWBTokenSerialRecordIO& io) = 0;
    virtual bool WriteData(cWBTokenSerialRecordIO& io) const = 0;
    // Whether every element can be written in the text form.
    virtual bool IsTextWritable() const { return true; }

    // Each succeeds only for the kinds its accessor reaches and an index below the count.
    virtual bool Get(uint32_t, uint8_t&) const { return false; }
    virtual bool Get(uint32_t, uint16_t&) const { return false; }
    virtual bool Get(uint32_t, uint32_t&) const { return false; }
    virtual bool Get(uint32_t, int32_t&) const { return false; }
    virtual bool Get(uint32_t, int64_t&) const { return false; }
    virtual bool Get(uint32_t, float&) const { return false; }
    virtual bool Get(uint32_t, double&) const { return false; }
    virtual bool Get(uint32_t, cIVXString&) const { return false; }
    virtual bool Get(uint32_t, cVXPersistResourceKey&) const { return false; }
    virtual bool Set(uint32_t, const uint8_t&) { return false; }
    virtual bool Set(uint32_t, const uint16_t&) { return false; }
    virtual bool Set(uint32_t, const uint32_t&) { return false; }
    virtual bool Set(uint32_t, const int32_t&) { return false; }
    virtual bool Set(uint32_t, const int64_t&) { return false; }
    virtual bool Set(uint32_t, const float&) { return false; }
    virtual bool Set(uint32_t, const double&) { return false; }
    virtual bool Set(uint32_t, const cIVXString&) { return false; }
    virtual bool Set(uint32_t, const cVXPersistResourceKey&) { return false; }

    cKJString mName;
};
