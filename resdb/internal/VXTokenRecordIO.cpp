/*
 * Reads and writes token definitions and values in two forms, binary and text, on top of a serial
 * record. The binary form counts the bytes it consumes against the record's size and, where it
 * knows the record's byte order, gathers its output in mPending until Flush hands it over in one
 * call. The text form reads byte by byte through GetToken, which removes comments and line breaks
 * and splits at a delimiter, and it writes each piece straight to the record. In both forms reader
 * and writer must agree on the field order: definition first, then its values.
 */
#include "resdb/internal/VXTokenRecordIO.h"

#include <cinttypes>
#include <cstdio>

#include "files/KJByteOrder.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistDBSerialRecord.h"

cWBTokenSerialRecordIO::cWBTokenSerialRecordIO(cIVXPersistDBSerialRecord* record)
    : mRecord(record), mSize(record->AsIVXPersistDBRecord()->GetSize()) {
    // Gathering bypasses the record's typed field calls, so it is used only for the class that can
    // tell its byte order. Other records get one field call per value.
    if (auto* fields = dynamic_cast<cVXPersistDBSerialRecord*>(record)) {
        mGather = true;
        mLittleEndian = fields->IsLittleEndian();
    }
}

// The width written is that of T, so callers must pass a value of exactly the stored type. The
// bytes are put in the record's order here because Flush sends them raw.
template <typename T> bool cWBTokenSerialRecordIO::Put(T value) {
    uint8_t bytes[sizeof(T)];
    nKJByteOrder::Store(value, bytes, mLittleEndian);
    mPending.insert(mPending.end(), bytes, bytes + sizeof(T));
    return true;
}

// Has to run after the last write, or gathered bytes never reach the record. With nothing pending
// it succeeds without a call.
bool cWBTokenSerialRecordIO::Flush() {
    if (mPending.empty()) {
        return true;
    }
    const bool written =
        mRecord->AsIVXPersistDBRecord()->SetFieldVoid(mPending.data(), static_cast<uint32_t>(mPending.size()));
    // Cleared even when the write failed, so a later Flush does not send the same bytes again.
    mPending.clear();
    return written;
}

bool cWBTokenSerialRecordIO::Take(uint32_t width) {
    if (mConsumed + width >= mSize) {
        return false;
    }
    // Counted before the field is read, so the position has moved on even if the record then
    // refuses the read.
    mConsumed += width;
    return true;
}

// A definition is eight bytes: a 4-byte id, then a 2-byte kind and a 2-byte count. `def` is
// assigned only when all of it was read.
bool cWBTokenSerialRecordIO::ReadTokenDef(cVXPersistTokenDef& def) {
    if (!Take(8)) {
        return false;
    }
    uint32_t id = 0;
    uint16_t kindAndCount[2] = {0, 0};
    if (!mRecord->GetFieldUint32(id) || !mRecord->GetFieldUint16(kindAndCount, 2)) {
        return false;
    }
    def = cVXPersistTokenDef(id, kindAndCount[0], kindAndCount[1]);
    return true;
}

bool cWBTokenSerialRecordIO::Read(uint8_t& value) {
    return Take(1) && mRecord->GetFieldUint8(value);
}
bool cWBTokenSerialRecordIO::Read(int8_t& value) {
    return Take(1) && mRecord->GetFieldSint8(value);
}
bool cWBTokenSerialRecordIO::Read(uint16_t& value) {
    return Take(2) && mRecord->GetFieldUint16(value);
}
bool cWBTokenSerialRecordIO::Read(int16_t& value) {
    return Take(2) && mRecord->GetFieldSint16(value);
}
bool cWBTokenSerialRecordIO::Read(uint32_t& value) {
    return Take(4) && mRecord->GetFieldUint32(value);
}
bool cWBTokenSerialRecordIO::Read(int32_t& value) {
    return Take(4) && mRecord->GetFieldSint32(value);
}
bool cWBTokenSerialRecordIO::Read(uint64_t& value) {
    return Take(8) && mRecord->GetFieldUint64(value);
}
bool cWBTokenSerialRecordIO::Read(int64_t& value) {
    return Take(8) && mRecord->GetFieldSint64(value);
}
bool cWBTokenSerialRecordIO::Read(float& value) {
    return Take(4) && mRecord->GetFieldFloat32(value);
}
bool cWBTokenSerialRecordIO::Read(double& value) {
    return Take(8) && mRecord->GetFieldFloat64(value);
}

bool cWBTokenSerialRecordIO::Read(cKJString& value) {
    // The string field's stored form, read strictly: a length larger than what is left of the record
    // fails before anything is allocated.
    uint32_t length = 0;
    if (mConsumed + 4 > mSize || !mRecord->GetFieldUint32(length)) {
        return false;
    }
    // Example: with mSize 20 and mConsumed 10, a length of 6 ends exactly at 20 and is accepted,
    // while 7 is refused.
    if (mConsumed + 4 + length > mSize) {
        return false;
    }
    std::string bytes(length, '\0');
    if (length != 0 && !mRecord->GetFieldVoid(bytes.data(), length)) {
        return false;
    }
    // Advanced only after the whole string was read, unlike the fixed-width reads, which count
    // first.
    mConsumed += 4 + uint64_t{length};
    value = bytes;
    return true;
}

// Twelve bytes, in the order type, group, instance that the matching Write uses. The local key
// keeps `value` unchanged if a part fails.
bool cWBTokenSerialRecordIO::Read(cVXPersistResourceKey& value) {
    if (!Take(12)) {
        return false;
    }
    cVXPersistResourceKey key;
    if (!mRecord->GetFieldUint32(key.type) || !mRecord->GetFieldUint32(key.group) ||
        !mRecord->GetFieldUint32(key.instance)) {
        return false;
    }
    value = key;
    return true;
}

// The name is ignored: the binary form identifies a token by its id alone.
bool cWBTokenSerialRecordIO::WriteTokenDef(const cKJString&, const cVXPersistTokenDef& def) {
    if (mGather) {
        return Put(def.id) && Put(def.kind) && Put(def.count);
    }
    const uint16_t kindAndCount[2] = {def.kind, def.count};
    const bool written = mRecord->SetFieldUint32(def.id);
    mRecord->SetFieldUint16(kindAndCount, 2);
    return written;
}

bool cWBTokenSerialRecordIO::Write(uint8_t value) {
    return mGather ? Put(value) : mRecord->SetFieldUint8(value);
}
bool cWBTokenSerialRecordIO::Write(int8_t value) {
    return mGather ? Put(value) : mRecord->SetFieldSint8(value);
}
bool cWBTokenSerialRecordIO::Write(uint16_t value) {
    return mGather ? Put(value) : mRecord->SetFieldUint16(value);
}
bool cWBTokenSerialRecordIO::Write(int16_t value) {
    return mGather ? Put(value) : mRecord->SetFieldSint16(value);
}
bool cWBTokenSerialRecordIO::Write(uint32_t value) {
    return mGather ? Put(value) : mRecord->SetFieldUint32(value);
}
bool cWBTokenSerialRecordIO::Write(int32_t value) {
    return mGather ? Put(value) : mRecord->SetFieldSint32(value);
}
bool cWBTokenSerialRecordIO::Write(uint64_t value) {
    return mGather ? Put(value) : mRecord->SetFieldUint64(value);
}
bool cWBTokenSerialRecordIO::Write(int64_t value) {
    return mGather ? Put(value) : mRecord->SetFieldSint64(value);
}
bool cWBTokenSerialRecordIO::Write(float value) {
    return mGather ? Put(value) : mRecord->SetFieldFloat32(value);
}
bool cWBTokenSerialRecordIO::Write(double value) {
    return mGather ? Put(value) : mRecord->SetFieldFloat64(value);
}

// Stored as a 4-byte length and then the bytes without a terminator, so zero characters inside the
// text survive. An empty string is just the length 0.
bool cWBTokenSerialRecordIO::Write(const cKJString& value) {
    const uint32_t length = static_cast<uint32_t>(value.size());
    if (mGather) {
        Put(length);
        mPending.insert(mPending.end(), value.begin(), value.end());
        return true;
    }
    return mRecord->SetFieldUint32(length) && (length == 0 || mRecord->SetFieldVoid(value.data(), length));
}

bool cWBTokenSerialRecordIO::Write(const cVXPersistResourceKey& value) {
    if (mGather) {
        return Put(value.type) && Put(value.group) && Put(value.instance);
    }
    return mRecord->SetFieldUint32(value.type) && mRecord->SetFieldUint32(value.group) &&
           mRecord->SetFieldUint32(value.instance);
}

// The text form.

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// For text made only of blanks `begin` reaches the end, the second loop does not run and the
// result is empty.
void Trim(std::string& text) {
    size_t begin = 0;
    while (begin < text.size() && IsBlank(text[begin])) {
        ++begin;
    }
    size_t end = text.size();
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    text = text.substr(begin, end - begin);
}

bool HasControlOrAny(const std::string& text, const char* forbidden) {
    for (char ch : text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and count as
        // control characters.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
            return true;
        }
        for (const char* f = forbidden; *f != '\0'; ++f) {
            if (ch == *f) {
                return true;
            }
        }
    }
    return false;
}

// Exactly one number at the start of the token; text after it is ignored.
template <typename T> bool Scan(const std::string& text, const char* format, T& value) {
    // Scanned into a local so that `value` stays untouched on failure. The format must fit T
    // exactly, as sscanf stores through the pointer by the format's width.
    T scanned{};
    if (std::sscanf(text.c_str(), format, &scanned) != 1) {
        return false;
    }
    value = scanned;
    return true;
}

} // namespace

cWBTokenSerialRecordIO_Text::cWBTokenSerialRecordIO_Text(cIVXPersistDBSerialRecord* record)
    : cWBTokenSerialRecordIO(record) {}

bool cWBTokenSerialRecordIO_Text::GetNextChar(char& ch) {
    // Every byte up to the record's end is read, the last one included.
    if (mConsumed + 1 > mSize) {
        return false;
    }
    ++mConsumed;
    return mRecord->GetFieldVoid(&ch, 1);
}

// Collects characters up to the delimiter, which is consumed but not returned. From "12 ;
// note\r\n, " with ',' it gathers "12 ", skips the comment through '\r', drops '\n' and returns
// "12" after trimming.
bool cWBTokenSerialRecordIO_Text::GetToken(std::string& text, char delimiter) {
    text.clear();
    char ch = 0;
    while (GetNextChar(ch)) {
        // Delimiters inside a comment do not count. The flag is a member, so the comment state
        // carries over from one call to the next.
        if (mInComment) {
            if (ch == '\r' || ch == '\n') {
                mInComment = false;
            }
            continue;
        }
        if (ch == ';') {
            mInComment = true;
            continue;
        }
        // A line feed vanishes while a carriage return becomes a blank, so the "\r\n" ahead of a
        // written definition leaves one blank, which Trim removes from the name.
        if (ch == '\n') {
            continue;
        }
        if (ch == '\r' || ch == '\t') {
            ch = ' ';
        }
        if (ch == delimiter) {
            Trim(text);
            return true;
        }
        text.push_back(ch);
    }
    // The record ended before the delimiter. This fails even if characters were collected, so the
    // last value needs its comma too; the writers put one after every value.
    return false;
}

bool cWBTokenSerialRecordIO_Text::ReadUnsigned(uint32_t& value) {
    std::string token;
    return GetToken(token, ',') && Scan(token, "%u", value);
}

// For "Speed[ 7, 2, 1 ]= " the tokens are "Speed", "7", "2", "1" and an empty one before '='. The
// name and anything between ']' and '=' are read only to get past them.
bool cWBTokenSerialRecordIO_Text::ReadTokenDef(cVXPersistTokenDef& def) {
    std::string name;
    std::string idText;
    std::string kindText;
    std::string countText;
    std::string rest;
    uint32_t id = 0;
    uint32_t kind = 0;
    uint32_t count = 0;
    if (!GetToken(name, '[') || !GetToken(idText, ',') || !Scan(idText, "%u", id) || !GetToken(kindText, ',') ||
        !Scan(kindText, "%u", kind) || !GetToken(countText, ']') || !Scan(countText, "%u", count) ||
        !GetToken(rest, '=')) {
        return false;
    }
    def = cVXPersistTokenDef(id, static_cast<uint16_t>(kind), static_cast<uint16_t>(count));
    return true;
}

bool cWBTokenSerialRecordIO_Text::Read(uint8_t& value) {
    uint32_t number = 0;
    if (!ReadUnsigned(number)) {
        return false;
    }
    // Only the low eight bits are kept, so the text 300 gives 44.
    value = static_cast<uint8_t>(number);
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(int8_t& value) {
    uint32_t number = 0;
    if (!ReadUnsigned(number)) {
        return false;
    }
    // A minus sign is accepted by %u and wraps: "-1" scans as 4294967295, whose low byte 0xFF
    // becomes -1 again.
    value = static_cast<int8_t>(number);
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(uint16_t& value) {
    uint32_t number = 0;
    if (!ReadUnsigned(number)) {
        return false;
    }
    value = static_cast<uint16_t>(number);
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(int16_t& value) {
    uint32_t number = 0;
    if (!ReadUnsigned(number)) {
        return false;
    }
    value = static_cast<int16_t>(number);
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(uint32_t& value) {
    return ReadUnsigned(value);
}
bool cWBTokenSerialRecordIO_Text::Read(int32_t& value) {
    std::string token;
    return GetToken(token, ',') && Scan(token, "%d", value);
}
bool cWBTokenSerialRecordIO_Text::Read(uint64_t& value) {
    std::string token;
    return GetToken(token, ',') && Scan(token, "%" SCNu64, value);
}
bool cWBTokenSerialRecordIO_Text::Read(int64_t& value) {
    std::string token;
    return GetToken(token, ',') && Scan(token, "%" SCNd64, value);
}
bool cWBTokenSerialRecordIO_Text::Read(float& value) {
    // Scanned as double because %lf needs one, then narrowed.
    double number = 0;
    std::string token;
    if (!GetToken(token, ',') || !Scan(token, "%lf", number)) {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(double& value) {
    std::string token;
    return GetToken(token, ',') && Scan(token, "%lf", value);
}
// The text comes back trimmed and cannot contain a comma or semicolon, which is why Write refuses
// values that would not survive this.
bool cWBTokenSerialRecordIO_Text::Read(cKJString& value) {
    std::string token;
    if (!GetToken(token, ',')) {
        return false;
    }
    value = token;
    return true;
}
bool cWBTokenSerialRecordIO_Text::Read(cVXPersistResourceKey& value) {
    cVXPersistResourceKey key;
    if (!ReadUnsigned(key.type) || !ReadUnsigned(key.group) || !ReadUnsigned(key.instance)) {
        return false;
    }
    value = key;
    return true;
}

// Writes up to the terminating zero and leaves the zero out. It goes to the record at once and
// never through mPending, even when the base class would gather.
bool cWBTokenSerialRecordIO_Text::WriteText(const char* text) {
    const uint32_t length = static_cast<uint32_t>(std::char_traits<char>::length(text));
    return mRecord->AsIVXPersistDBRecord()->SetFieldVoid(text, length);
}

bool cWBTokenSerialRecordIO_Text::WriteTokenDef(const cKJString& name, const cVXPersistTokenDef& def) {
    std::string text = "\r\n";
    text += name;
    char definition[64];
    // The id is printed as signed, so 0xFFFFFFFF appears as -1, which %u reads back as the same
    // id. The longest result, with an 11-character id and two 5-digit numbers, is 31 characters
    // and fits the buffer.
    std::snprintf(definition, sizeof(definition), "[ %d, %d, %d ]= ", static_cast<int32_t>(def.id),
                  static_cast<int>(def.kind), static_cast<int>(def.count));
    text += definition;
    return WriteText(text.c_str());
}

namespace {

template <typename T> bool Format(char (&buffer)[64], const char* format, T value) {
    const int length = std::snprintf(buffer, sizeof(buffer), format, value);
    // snprintf returns the length it would have needed, so a result of 64 or more means the text
    // was cut, and it is refused rather than written short.
    return length > 0 && length < static_cast<int>(sizeof(buffer));
}

} // namespace

bool cWBTokenSerialRecordIO_Text::Write(uint8_t value) {
    char text[64];
    return Format(text, "%u, ", static_cast<unsigned>(value)) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(int8_t value) {
    char text[64];
    return Format(text, "%d, ", static_cast<int>(value)) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(uint16_t value) {
    char text[64];
    return Format(text, "%u, ", static_cast<unsigned>(value)) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(int16_t value) {
    char text[64];
    return Format(text, "%d, ", static_cast<int>(value)) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(uint32_t value) {
    char text[64];
    return Format(text, "%u, ", value) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(int32_t value) {
    char text[64];
    return Format(text, "%d, ", value) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(uint64_t value) {
    char text[64];
    return Format(text, "%" PRIu64 ", ", value) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(int64_t value) {
    char text[64];
    return Format(text, "%" PRId64 ", ", value) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(float value) {
    // Nine significant digits bring every single-precision value back exactly.
    char text[64];
    return Format(text, "%.9g, ", static_cast<double>(value)) && WriteText(text);
}
bool cWBTokenSerialRecordIO_Text::Write(double value) {
    char text[64];
    // Seventeen significant digits are enough to bring every double back exactly.
    return Format(text, "%.17g, ", value) && WriteText(text);
}
// Refuses text that the reader would split, trim or take for a comment, and writes nothing in that
// case.
bool cWBTokenSerialRecordIO_Text::Write(const cKJString& value) {
    if (!IsTextValue(value)) {
        return false;
    }
    std::string text = value;
    text += ", ";
    return WriteText(text.c_str());
}
bool cWBTokenSerialRecordIO_Text::Write(const cVXPersistResourceKey& value) {
    char text[64];
    // One buffer serves all three parts: && runs from left to right, so each part is written
    // before the next overwrites it. A failure midway leaves the earlier parts in the record.
    return Format(text, "%u, ", value.type) && WriteText(text) && Format(text, "%u, ", value.group) &&
           WriteText(text) && Format(text, "%u, ", value.instance) && WriteText(text);
}

// Nothing is ever pending in the text form.
bool cWBTokenSerialRecordIO_Text::Flush() {
    return true;
}

// True when GetToken would return the text unchanged: "a b" passes, " a" would lose its blank, and
// "a,b" would end at the comma. Empty text passes, since a lone comma reads back as empty.
bool cWBTokenSerialRecordIO_Text::IsTextValue(const std::string& text) {
    if (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()))) {
        return false;
    }
    return !HasControlOrAny(text, ",;");
}

// Looser than IsTextValue because the reader discards the name: commas and outer blanks do no
// harm, but '[' would end the name early and ';' would start a comment.
bool cWBTokenSerialRecordIO_Text::IsTextName(const std::string& text) {
    return !HasControlOrAny(text, "[;");
}
