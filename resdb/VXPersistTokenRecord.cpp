/*
 * Keeps a record's tokens in memory as fields sorted by id and moves them as a whole to or from a
 * serial record, in a text or a binary form told by a leading cookie. InitRead loads the fields up
 * to the end marker at once; the InitWrite calls only set the state, and nothing reaches the
 * record until Shutdown, which the destructor also calls. The typed getters and setters go through
 * GetField and CreateField, which share a cursor left by earlier lookups. The record is held by
 * reference from a successful Init call until Shutdown.
 */
#include "resdb/VXPersistTokenRecord.h"

#include <algorithm>

#include "resdb/VXPersistDB.h"
#include "resdb/internal/VXTokenRecordIO.h"
#include "system/KJStd.h"

namespace {

constexpr const char* kLogGroup = "VXPersist";
constexpr int32_t kLogError = 2;
const cVXPersistTokenDef kEndMarker(cWBTokenRecord::kEndMarkerId, nVXTokenKind::kUint32, 1);

} // namespace

// Shutdown gives the arena's memory back in one go, so a field in it only has its destructor run,
// while a heap field is deleted. `inArena` must tell how the field was made.
void cWBTokenFieldDestroyer::operator()(cWBTokenFieldBase* field) const {
    if (inArena) {
        field->~cWBTokenFieldBase();
    } else {
        delete field;
    }
}

cWBTokenRecord::cWBTokenRecord() = default;

cWBTokenRecord::~cWBTokenRecord() {
    // Writes pending fields, but the result is lost here; a caller that must know whether the
    // write worked calls Shutdown first.
    Shutdown();
}

bool cWBTokenRecord::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistTokenRecord::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistTokenRecord*>(this);
    AddRef();
    return true;
}

uint32_t cWBTokenRecord::AddRef() {
    return ++mRefCount;
}

uint32_t cWBTokenRecord::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32_t cWBTokenRecord::ReadCookieFromSerialRecord(cIVXPersistDBSerialRecord* record) {
    uint32_t cookie = 0;
    if (record == nullptr || !record->GetFieldUint32(cookie)) {
        return 0;
    }
    return cookie;
}

bool cWBTokenRecord::WriteCookieToSerialRecord(cIVXPersistDBSerialRecord* record, uint32_t cookie) {
    return record != nullptr && record->SetFieldUint32(cookie);
}

bool cWBTokenRecord::InitRead(cIVXPersistDBSerialRecord* record, uint32_t cookie) {
    if (mOpen || record == nullptr) {
        return false;
    }
    record->AddRef();
    mRecord = record;
    // Set before any reading, so that the Shutdown after a failure or an unknown cookie drops the
    // fields and releases the record without writing to it.
    mWrite = false;
    mCookie = cookie;
    if (cookie == kTokenTextV1) {
        mText = true;
        cWBTokenSerialRecordIO_Text io(record);
        mOpen = ReadTokensFromSerialRecord(io);
    } else if (cookie == kTokenBinaryV1) {
        mText = false;
        cWBTokenSerialRecordIO io(record);
        mOpen = ReadTokensFromSerialRecord(io);
    }
    if (!mOpen) {
        Shutdown();
    }
    return mOpen;
}

bool cWBTokenRecord::InitRead(cIVXPersistDBSerialRecord* record) {
    if (mOpen || record == nullptr) {
        return false;
    }
    // Takes the cookie off the record first; the other overload expects that to be done already
    // and starts directly with the tokens.
    return InitRead(record, ReadCookieFromSerialRecord(record));
}

bool cWBTokenRecord::InitWriteText(cIVXPersistDBSerialRecord* record) {
    if (mOpen || record == nullptr) {
        return false;
    }
    // Only the state is set here. Shutdown writes the cookie ahead of the tokens, so a record
    // closed without fields still gets a cookie and an end marker.
    mOpen = true;
    mWrite = true;
    mText = true;
    mCookie = kTokenTextV1;
    record->AddRef();
    mRecord = record;
    return true;
}

bool cWBTokenRecord::InitWriteBinary(cIVXPersistDBSerialRecord* record) {
    if (mOpen || record == nullptr) {
        return false;
    }
    mOpen = true;
    mWrite = true;
    mText = false;
    mCookie = kTokenBinaryV1;
    record->AddRef();
    mRecord = record;
    return true;
}

bool cWBTokenRecord::GetKey(cVXPersistResourceKey& key) {
    if (mRecord == nullptr) {
        return false;
    }
    key = mRecord->AsIVXPersistDBRecord()->GetKey();
    return true;
}

uint32_t cWBTokenRecord::GetCookie() {
    return mOpen ? mCookie : 0;
}

bool cWBTokenRecord::IsRecordFormatText() {
    return mText;
}

bool cWBTokenRecord::IsTokenAvailable(const cVXPersistTokenDef& def) {
    cWBTokenFieldBase* field = nullptr;
    return GetField(def, &field);
}

bool cWBTokenRecord::SetTokenString(const cVXPersistTokenDef& def, const cIVXString& name) {
    cWBTokenFieldBase* field = nullptr;
    // A name can be given only to a field that exists, so the value has to be set first.
    if (!GetField(def, &field)) {
        return false;
    }
    field->mName = cKJString(name);
    return true;
}

// Gives the position of the first field whose id is not below `id`, or the size when there is
// none. The cursor's field and the one after it are tried first, which spares the search when
// tokens are used in id order. With ids 10, 20, 30 and the cursor at 0, asking for 20 moves it to
// 1, asking for 25 searches and gives 2, and asking for 40 gives 3 and leaves the cursor alone.
size_t cWBTokenRecord::LowerBound(uint32_t id) {
    const size_t size = mFields.size();
    if (mCursor < size && mFields[mCursor].first == id) {
        return mCursor;
    }
    if (mCursor + 1 < size && mFields[mCursor + 1].first == id) {
        return ++mCursor;
    }
    if (size == 0 || mFields.back().first < id) {
        return size;
    }
    const auto found = std::lower_bound(mFields.begin(), mFields.end(), id,
                                        [](const auto& entry, uint32_t wanted) { return entry.first < wanted; });
    mCursor = static_cast<size_t>(found - mFields.begin());
    return mCursor;
}

bool cWBTokenRecord::GetField(const cVXPersistTokenDef& def, cWBTokenFieldBase** field) {
    const size_t position = LowerBound(def.id);
    // A missing id leaves `*field` untouched; an id stored under a different definition sets it to
    // null.
    if (position == mFields.size() || mFields[position].first != def.id) {
        return false;
    }
    if (!(*mFields[position].second == def)) {
        *field = nullptr;
        return false;
    }
    *field = mFields[position].second.get();
    return true;
}

// False does not always mean there is no field: when a matching one exists, `*field` points to it.
// ReadTokensFromSerialRecord takes that false as a failure, so a record holding the same token
// definition twice is refused.
bool cWBTokenRecord::CreateField(const cVXPersistTokenDef& def, cWBTokenFieldBase** field) {
    if (def.count == 0) {
        return false;
    }
    const size_t position = LowerBound(def.id);
    const bool exists = position < mFields.size() && mFields[position].first == def.id;
    if (exists && *mFields[position].second == def) {
        *field = mFields[position].second.get();
        return false;
    }
    // New entries live in the arena, replacements on the heap. The destroyer's flag is the
    // opposite of `exists`, so it matches the memory that Make was given.
    std::unique_ptr<cWBTokenFieldBase, cWBTokenFieldDestroyer> made(
        cWBTokenFieldBase::Make(def, exists ? nullptr : &mArena), cWBTokenFieldDestroyer{!exists});
    if (made == nullptr) {
        return false;
    }
    *field = made.get();
    if (exists) {
        mFields[position].second = std::move(made);
    } else {
        // Inserting at the lower bound keeps the ids ascending, which the search depends on.
        // Fields are held by pointer, so shifting the entries leaves `*field` valid.
        mFields.emplace(mFields.begin() + static_cast<std::ptrdiff_t>(position), def.id, std::move(made));
    }
    mCursor = position;
    return true;
}

bool cWBTokenRecord::ReadTokensFromSerialRecord(cWBTokenSerialRecordIO& io) {
    for (;;) {
        cVXPersistTokenDef def;
        if (!io.ReadTokenDef(def)) {
            return false;
        }
        // Success comes only through the marker; a record whose definitions run out before it is
        // refused. The zero written behind the marker is left unread.
        if (def.id == kEndMarkerId) {
            return true;
        }
        cWBTokenFieldBase* field = nullptr;
        if (!CreateField(def, &field) || !field->ReadData(io)) {
            return false;
        }
    }
}

bool cWBTokenRecord::WriteTokensToSerialRecord(cWBTokenSerialRecordIO& io) {
    for (const auto& entry : mFields) {
        const cWBTokenFieldBase& field = *entry.second;
        if (!io.WriteTokenDef(field.mName, field) || !field.WriteData(io)) {
            return false;
        }
    }
    // The marker is defined with a count of 1, which the single zero after it fills.
    return io.WriteTokenDef(cKJString("TK_TKR_End"), kEndMarker) && io.Write(uint32_t{0}) && io.Flush();
}

bool cWBTokenRecord::CanWriteAsText() const {
    for (const auto& entry : mFields) {
        if (!cWBTokenSerialRecordIO_Text::IsTextName(entry.second->mName) || !entry.second->IsTextWritable()) {
            return false;
        }
    }
    return true;
}

void cWBTokenRecord::ReleaseRecord() {
    if (mRecord != nullptr) {
        mRecord->Release();
        mRecord = nullptr;
    }
}

// Writes a record opened for writing, then resets the state whatever the outcome. After a failed
// write the fields are gone, so it cannot be tried again; a second call finds no record and
// returns true.
bool cWBTokenRecord::Shutdown() {
    bool result = true;
    if (mRecord != nullptr && mWrite) {
        // Checked before the cookie goes out, so a refused text record has nothing written to it.
        if (mText && !CanWriteAsText()) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf(kLogGroup, kLogError,
                            "Token record not written: a name or string holds characters that the text form "
                            "cannot carry (',', ';', control characters, or blanks at either end)\n");
            result = false;
        } else {
            result = WriteCookieToSerialRecord(mRecord, mCookie);
            if (result) {
                if (mText) {
                    cWBTokenSerialRecordIO_Text io(mRecord);
                    result = WriteTokensToSerialRecord(io);
                } else {
                    cWBTokenSerialRecordIO io(mRecord);
                    result = WriteTokensToSerialRecord(io);
                }
            }
            if (!result) {
                const cVXPersistResourceKey key = mRecord->AsIVXPersistDBRecord()->GetKey();
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf(kLogGroup, kLogError,
                                "Writing the token record of type = %x, group = %x, instance = %x failed\n",
                                key.type, key.group, key.instance);
            }
        }
    }
    ReleaseRecord();
    // The fields' destructors must run before the arena that holds them is released.
    mFields.clear();
    mCursor = 0;
    mArena.release();
    mOpen = false;
    mWrite = false;
    return result;
}

template <typename T> bool cWBTokenRecord::GetValue(const cVXPersistTokenDef& def, T& value, uint32_t index) {
    cWBTokenFieldBase* field = nullptr;
    return GetField(def, &field) && field->Get(index, value);
}

template <typename T>
bool cWBTokenRecord::SetValue(const cVXPersistTokenDef& def, const T& value, uint32_t index) {
    cWBTokenFieldBase* field = nullptr;
    // A missing token and one stored under another definition both fail GetField and go on to
    // CreateField, so setting with a changed definition replaces the old field and loses its
    // values.
    if (!GetField(def, &field) && !CreateField(def, &field)) {
        return false;
    }
    return field->Set(index, value);
}

bool cWBTokenRecord::GetFieldUint8(const cVXPersistTokenDef& def, uint8_t& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldSint8(const cVXPersistTokenDef& def, int8_t& value, uint32_t index) {
    // Signed 8-bit values pass through the fields as unsigned: SetFieldSint8 stores -2 as 254, and
    // the cast turns 254 back into -2. On failure `value` is left alone.
    uint8_t bits = 0;
    if (!GetValue(def, bits, index)) {
        return false;
    }
    value = static_cast<int8_t>(bits);
    return true;
}
bool cWBTokenRecord::GetFieldUint16(const cVXPersistTokenDef& def, uint16_t& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldSint16(const cVXPersistTokenDef& def, int16_t& value, uint32_t index) {
    uint16_t bits = 0;
    if (!GetValue(def, bits, index)) {
        return false;
    }
    value = static_cast<int16_t>(bits);
    return true;
}
bool cWBTokenRecord::GetFieldUint32(const cVXPersistTokenDef& def, uint32_t& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldSint32(const cVXPersistTokenDef& def, int32_t& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldUint64(const cVXPersistTokenDef& def, uint64_t& value, uint32_t index) {
    // Here the unsigned value passes through the signed type: the highest uint64_t is stored as -1
    // and comes back whole.
    int64_t bits = 0;
    if (!GetValue(def, bits, index)) {
        return false;
    }
    value = static_cast<uint64_t>(bits);
    return true;
}
bool cWBTokenRecord::GetFieldSint64(const cVXPersistTokenDef& def, int64_t& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldFloat32(const cVXPersistTokenDef& def, float& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldFloat64(const cVXPersistTokenDef& def, double& value, uint32_t index) {
    return GetValue(def, value, index);
}
bool cWBTokenRecord::GetFieldString(const cVXPersistTokenDef& def, cIVXString& value, uint32_t index) {
    cWBTokenFieldBase* field = nullptr;
    return GetField(def, &field) && field->Get(index, value);
}
bool cWBTokenRecord::GetFieldResKey(const cVXPersistTokenDef& def, cVXPersistResourceKey& value,
                                    uint32_t index) {
    return GetValue(def, value, index);
}

bool cWBTokenRecord::SetFieldUint8(const cVXPersistTokenDef& def, const uint8_t& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldSint8(const cVXPersistTokenDef& def, const int8_t& value, uint32_t index) {
    return SetValue(def, static_cast<uint8_t>(value), index);
}
bool cWBTokenRecord::SetFieldUint16(const cVXPersistTokenDef& def, const uint16_t& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldSint16(const cVXPersistTokenDef& def, const int16_t& value, uint32_t index) {
    return SetValue(def, static_cast<uint16_t>(value), index);
}
bool cWBTokenRecord::SetFieldUint32(const cVXPersistTokenDef& def, const uint32_t& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldSint32(const cVXPersistTokenDef& def, const int32_t& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldUint64(const cVXPersistTokenDef& def, const uint64_t& value, uint32_t index) {
    return SetValue(def, static_cast<int64_t>(value), index);
}
bool cWBTokenRecord::SetFieldSint64(const cVXPersistTokenDef& def, const int64_t& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldFloat32(const cVXPersistTokenDef& def, const float& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldFloat64(const cVXPersistTokenDef& def, const double& value, uint32_t index) {
    return SetValue(def, value, index);
}
bool cWBTokenRecord::SetFieldString(const cVXPersistTokenDef& def, const cIVXString& value, uint32_t index) {
    cWBTokenFieldBase* field = nullptr;
    if (!GetField(def, &field) && !CreateField(def, &field)) {
        return false;
    }
    // The limits of the text form are not checked here; a string it cannot carry shows up only in
    // Shutdown, which then writes none of the record.
    return field->Set(index, value);
}
bool cWBTokenRecord::SetFieldResKey(const cVXPersistTokenDef& def, const cVXPersistResourceKey& value,
                                    uint32_t index) {
    return SetValue(def, value, index);
}
