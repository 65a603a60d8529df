/*
 * Lets code that expects a file work on one serial record by passing calls on to it. mRecord is
 * the state nearly every method tests first: SetDBSerialRecord or the constructor fills it, and
 * Close or the last Release empties it. Seek sorts its three origins into SeekToPosition and
 * SeekToRelativePosition, while reads and writes go straight to the record's GetFieldVoid and
 * SetFieldVoid and move its own position. A user who wants the record ended has to call Close
 * before giving up the last reference, because that release only drops the record.
 */
#include "resdb/VXDBSerialRecordAsIVXFile.h"

#include <algorithm>

#include "text/KJString.h"

VXCOM_DEFINE_FACTORY_PAIR(cVXDBSerialRecordAsIVXFile, cIVXDBSerialRecordAsIVXFile,
                          cVXDBSerialRecordAsIVXFile::kCLSID)

cVXDBSerialRecordAsIVXFile::cVXDBSerialRecordAsIVXFile() = default;

// The object's own count still starts at 0 here; only the record gains a reference.
cVXDBSerialRecordAsIVXFile::cVXDBSerialRecordAsIVXFile(cIVXPersistDBSerialRecord* record) {
    SetDBSerialRecord(record);
}

// FinalRelease has already emptied mRecord when the count runs out, so Close runs here only for an
// object destroyed directly, such as a local one.
cVXDBSerialRecordAsIVXFile::~cVXDBSerialRecordAsIVXFile() {
    if (mRecord != nullptr)
        Close();
}

// The two bases sit at different addresses, so each id needs its own cast. An unknown id leaves
// `out` untouched, and a successful call adds a reference that the caller must release.
bool cVXDBSerialRecordAsIVXFile::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID || iid == cIVXDBSerialRecordAsIVXFile::kIID)
        *out = static_cast<cIVXDBSerialRecordAsIVXFile*>(this);
    else if (iid == cIVXFile::kIID)
        *out = static_cast<cIVXFile*>(this);
    else
        return false;
    AddRef();
    return true;
}

uint32_t cVXDBSerialRecordAsIVXFile::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDBSerialRecordAsIVXFile::Release() {
    // Testing for less than 2 keeps the unsigned count from wrapping below 0. With a count of 2
    // the call returns 1; with 1, or 0 when nobody added a reference, the object is destroyed, so
    // no member may be touched afterwards.
    if (mRefCount < 2) {
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

void cVXDBSerialRecordAsIVXFile::FinalRelease() {
    ReleaseRecord();
    delete this;
}

void cVXDBSerialRecordAsIVXFile::ReleaseRecord() {
    if (cIVXPersistDBSerialRecord* record = mRecord) {
        // The member is cleared before the release, so nothing that runs during the release can
        // find the old pointer here.
        mRecord = nullptr;
        record->Release();
    }
}

void cVXDBSerialRecordAsIVXFile::SetDBSerialRecord(cIVXPersistDBSerialRecord* record) {
    // The new reference is taken before the old one is dropped; otherwise setting the record
    // already held could destroy it. The replaced record is released but not closed.
    if (record != nullptr)
        record->AddRef();
    ReleaseRecord();
    mRecord = record;
}

cIVXPersistDBSerialRecord* cVXDBSerialRecordAsIVXFile::GetDBSerialRecord() {
    return mRecord;
}

cIVXFile* cVXDBSerialRecordAsIVXFile::AsIVXFile() {
    return this;
}

bool cVXDBSerialRecordAsIVXFile::IsOpen() const {
    return mRecord != nullptr;
}

bool cVXDBSerialRecordAsIVXFile::Close() {
    if (mRecord == nullptr)
        return false;
    // The record is closed while this object's reference still keeps it alive. A second Close
    // finds no record and returns false.
    mRecord->AsIVXPersistDBRecord()->Close();
    ReleaseRecord();
    return true;
}

int32_t cVXDBSerialRecordAsIVXFile::Position() {
    return mRecord != nullptr ? static_cast<int32_t>(mRecord->GetPosition()) : -1;
}

int32_t cVXDBSerialRecordAsIVXFile::Length() {
    return mRecord != nullptr ? static_cast<int32_t>(mRecord->GetSize()) : 0;
}

bool cVXDBSerialRecordAsIVXFile::SetLength(int32_t length) {
    // Negative lengths are stopped before the cast, which would turn -1 into 4294967295.
    return mRecord != nullptr && length >= 0 && mRecord->SetSize(static_cast<uint32_t>(length));
}

int32_t cVXDBSerialRecordAsIVXFile::SeekToBegin() {
    return SeekToPosition(0);
}

int32_t cVXDBSerialRecordAsIVXFile::SeekToEnd() {
    if (mRecord == nullptr)
        return -1;
    const uint32_t size = mRecord->GetSize();
    // An empty record answers -1, not 0, and so does a size that the signed result cannot carry.
    if (size == 0 || size > INT32_MAX || !mRecord->SeekAbsolute(size))
        return -1;
    return static_cast<int32_t>(size);
}

int32_t cVXDBSerialRecordAsIVXFile::SeekToRelativePosition(int32_t distance) {
    if (mRecord == nullptr || !mRecord->SeekRelative(distance))
        return -1;
    // The position is read back from the record after the move instead of being computed here.
    return static_cast<int32_t>(mRecord->GetPosition());
}

int32_t cVXDBSerialRecordAsIVXFile::SeekToPosition(int32_t position) {
    // A negative position would reach the record as a huge one, which a write record accepts.
    if (mRecord == nullptr || position < 0 || !mRecord->SeekAbsolute(static_cast<uint32_t>(position)))
        return -1;
    return position;
}

int32_t cVXDBSerialRecordAsIVXFile::Seek(int32_t offset, int32_t origin) {
    if (mRecord == nullptr)
        return -1;
    switch (origin) {
    case kSeekBegin:
        return SeekToPosition(offset);
    case kSeekCurrent:
        return SeekToRelativePosition(offset);
    case kSeekEnd: {
        const int64_t size = mRecord->GetSize();
        // The sum is made in 64 bits so that it cannot overflow. With a size of 100, an offset of
        // -10 seeks to 90, and -101 gives -1 and is refused.
        const int64_t target = size + offset;
        if (size == 0 || target < 0 || target > INT32_MAX)
            return -1;
        return SeekToPosition(static_cast<int32_t>(target));
    }
    default:
        return -1;
    }
}

bool cVXDBSerialRecordAsIVXFile::Read(void* buffer, uint32_t size) {
    return mRecord != nullptr && mRecord->GetFieldVoid(buffer, size);
}

bool cVXDBSerialRecordAsIVXFile::ReadWithCount(void* buffer, uint32_t& count) {
    if (mRecord == nullptr)
        return false;
    const uint32_t size = mRecord->GetSize();
    const uint32_t position = mRecord->GetPosition();
    // A position beyond the end counts as nothing remaining instead of wrapping. With size 100,
    // position 90 and a count of 32, 10 bytes are read and `count` becomes 10.
    const uint32_t remaining = position < size ? size - position : 0;
    const uint32_t wanted = std::min(count, remaining);
    if (!mRecord->GetFieldVoid(buffer, wanted))
        return false;
    count = wanted;
    return true;
}

bool cVXDBSerialRecordAsIVXFile::Write(const void* buffer, uint32_t size) {
    return mRecord != nullptr && mRecord->SetFieldVoid(buffer, size);
}

bool cVXDBSerialRecordAsIVXFile::WriteWithCount(const void* buffer, uint32_t& count) {
    if (mRecord == nullptr)
        return false;
    // The record answers only yes or no, so `count` is either kept whole or set to 0, never to a
    // part.
    if (!mRecord->SetFieldVoid(buffer, count))
        count = 0;
    return true;
}

// Bytes go to the record at once, so this object has nothing of its own to flush.
bool cVXDBSerialRecordAsIVXFile::Flush() {
    return true;
}

bool cVXDBSerialRecordAsIVXFile::SysFlush() {
    return true;
}

bool cVXDBSerialRecordAsIVXFile::Exists() {
    return mRecord != nullptr;
}

bool cVXDBSerialRecordAsIVXFile::GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const {
    if (mRecord == nullptr)
        return false;
    const int32_t flags = mRecord->AsIVXPersistDBRecord()->GetAccessFlags();
    // The mask drops the record's other flags, leaving just the read and write bits.
    access = flags & kAccessReadWrite;
    creation = kOpenAlways;
    share = kShareRead;
    return true;
}

bool cVXDBSerialRecordAsIVXFile::GetBuffering(uint32_t&, uint32_t&) const {
    return false;
}

// The sizes are ignored, but the answer is true so that callers that set up buffering can carry
// on.
bool cVXDBSerialRecordAsIVXFile::SetBuffering(uint32_t, uint32_t) {
    return true;
}

bool cVXDBSerialRecordAsIVXFile::Open(int32_t, int32_t, int32_t) {
    return false;
}

bool cVXDBSerialRecordAsIVXFile::Remove() {
    return false;
}

bool cVXDBSerialRecordAsIVXFile::Rename(const cIVXString&) {
    return false;
}

bool cVXDBSerialRecordAsIVXFile::Copy(const cIVXString&, bool) {
    return false;
}

bool cVXDBSerialRecordAsIVXFile::Copy(cIVXFile&, bool) {
    return false;
}

void cVXDBSerialRecordAsIVXFile::GetPath(cIVXString&) const {}

const cIVXString& cVXDBSerialRecordAsIVXFile::GetPath() const {
    // Static, so the returned reference stays valid after the call.
    static const cKJString sNoPath;
    return sNoPath;
}

const char* cVXDBSerialRecordAsIVXFile::GetPathCStr() const {
    return nullptr;
}

void cVXDBSerialRecordAsIVXFile::SetPath(const cIVXString&) {}

void cVXDBSerialRecordAsIVXFile::SetPath(const char*) {}
