/*
 * Implements the package segment's object lifetime, its settings and the bottom layer of its file
 * access. Package offsets become file positions by adding mStartingOffset, with checks for
 * overflow and for the signed 32-bit limit, and the span methods seek and transfer under one hold
 * of the segment lock. Record and span calls may open the package on first use through
 * TryAutoOpen, in the modes AutoOpen stored. The path and starting offset can change only while
 * the segment is closed, since the open file and the offsets in use depend on them.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBRecordPackedFile.h"

cVXDBSegmentPackedFile::cVXDBSegmentPackedFile() = default;

cVXDBSegmentPackedFile::~cVXDBSegmentPackedFile() = default;

bool cVXDBSegmentPackedFile::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The casts matter because the interface bases lie at different addresses within the object.
    // Ids not matched here go to the base, whose result is returned without the AddRef below.
    if (iid == cIVXDBSegmentPackedFile::kIID) {
        *out = static_cast<cIVXDBSegmentPackedFile*>(this);
    } else if (iid == cIVXDBPackedFileAccess::kIID) {
        *out = static_cast<cIVXDBPackedFileAccess*>(this);
    } else {
        return cVXPersistDBSegment::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// More than one base declares the reference-counting methods; forwarding them to
// cVXPersistDBSegment gives the object a single count whichever interface is used.
uint32_t cVXDBSegmentPackedFile::AddRef() {
    return cVXPersistDBSegment::AddRef();
}

uint32_t cVXDBSegmentPackedFile::Release() {
    return cVXPersistDBSegment::Release();
}

void cVXDBSegmentPackedFile::FinalRelease() {
    // Shutdown closes too, but does nothing unless Init has run; this covers a segment opened
    // without it.
    if (IsOpen()) {
        Close();
    }
    if (mInitialised) {
        Shutdown();
    }
    cVXPersistDBSegment::FinalRelease();
}

bool cVXDBSegmentPackedFile::Init() {
    mInitialised = true;
    return true;
}

bool cVXDBSegmentPackedFile::Shutdown() {
    if (mInitialised) {
        // Clearing the flag first makes a repeated call do nothing.
        mInitialised = false;
        if (IsOpen()) {
            Close();
        }
        // Dropped only after Close, because closing stores open write records, which are
        // compressed by these settings.
        mCompression.DropSelections();
        cVXPersistDBSegment::Shutdown();
    }
    return true;
}

cIVXPersistDBSegment* cVXDBSegmentPackedFile::AsIVXPersistDBSegment() {
    return static_cast<cVXPersistDBSegment*>(this);
}

bool cVXDBSegmentPackedFile::AutoOpen(bool forReading, bool forWriting) {
    mAutoOpenRead = forReading;
    mAutoOpenWrite = forWriting;
    return true;
}

// Either of the two low bits of mOpenMode counts as open, and bit 2 makes the segment writable:
// mode 1 is open but not writable, mode 3 is both.
bool cVXDBSegmentPackedFile::IsOpen() {
    return (mOpenMode & 3) != 0;
}

bool cVXDBSegmentPackedFile::IsWritable() {
    return (mOpenMode & 2) != 0;
}

bool cVXDBSegmentPackedFile::IsDirty() {
    return mIndexChanged || mHeaderChanged || mHolesChanged;
}

bool cVXDBSegmentPackedFile::GetPath(cIVXString& path) {
    path = mPath;
    return true;
}

bool cVXDBSegmentPackedFile::SetPath(const cIVXString& path) {
    cKJLock lock(GetSegmentLock());
    if (IsOpen()) {
        return false;
    }
    mPath = path.ToChar();
    // mFile keeps its own path and must be given the same one, or the next open would use the old
    // file.
    mFile.SetPath(mPath);
    return true;
}

uint32_t cVXDBSegmentPackedFile::GetSegmentID() {
    return mSegmentID;
}

void cVXDBSegmentPackedFile::SetSegmentID(uint32_t id) {
    mSegmentID = id;
}

uint32_t cVXDBSegmentPackedFile::GetFileStartingOffset() {
    return mStartingOffset;
}

bool cVXDBSegmentPackedFile::SetFileStartingOffset(uint32_t offset) {
    // Moving the origin of an open package would shift the file position behind the offsets in its
    // header, index and holes.
    if (IsOpen()) {
        return false;
    }
    mStartingOffset = offset;
    return true;
}

// Reads the header held in memory and doesn't open the package, unlike GetModificationTime.
bool cVXDBSegmentPackedFile::GetCurrentUserVersion(uint32_t& major, uint32_t& minor) {
    cKJLock lock(GetSegmentLock());
    major = mHeader.userMajorVersion;
    minor = mHeader.userMinorVersion;
    return true;
}

bool cVXDBSegmentPackedFile::GetNextUserVersion(uint32_t& major, uint32_t& minor) {
    cKJLock lock(GetSegmentLock());
    major = mNextUserMajor;
    minor = mNextUserMinor;
    return true;
}

bool cVXDBSegmentPackedFile::SetNextUserVersion(uint32_t major, uint32_t minor) {
    cKJLock lock(GetSegmentLock());
    mNextUserMajor = major;
    mNextUserMinor = minor;
    return true;
}

bool cVXDBSegmentPackedFile::GetModificationTime(uint32_t& first, uint32_t& second) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsOpen()) {
        return false;
    }
    first = mHeader.firstTimeStamp;
    second = mHeader.secondTimeStamp;
    return true;
}

bool cVXDBSegmentPackedFile::SetFileBuffering(uint32_t readSize, uint32_t writeSize) {
    cKJLock lock(GetSegmentLock());
    // The sizes are remembered only once the file has accepted them, so a refusal leaves the old
    // values.
    if (!mFile.SetBuffering(readSize, writeSize)) {
        return false;
    }
    mReadBufferSize = readSize;
    mWriteBufferSize = writeSize;
    return true;
}

bool cVXDBSegmentPackedFile::SetHoleUseFlags(uint32_t flags) {
    cKJLock lock(GetSegmentLock());
    mHoleUseFlags = flags;
    return true;
}

bool cVXDBSegmentPackedFile::SetHoleCompactionMinimumRatio(float ratio) {
    mHoleCompactionMinimumRatio = ratio;
    return true;
}

bool cVXDBSegmentPackedFile::SetForceOpenOnCorruptFile(bool force) {
    mForceOpenOnCorruptFile = force;
    return true;
}

bool cVXDBSegmentPackedFile::SetAutoClearOnCorruptFile(bool autoClear) {
    mAutoClearOnCorruptFile = autoClear;
    return true;
}

bool cVXDBSegmentPackedFile::EnableLegacyPromotions(bool enable) {
    mLegacyPromotions = enable;
    return true;
}

bool cVXDBSegmentPackedFile::EnableLegacyDemotions(bool enable) {
    mLegacyDemotions = enable;
    return true;
}

uint32_t cVXDBSegmentPackedFile::GetKeyType() {
    return mHeader.keyType;
}

cIVXFile* cVXDBSegmentPackedFile::GetSegmentFile() {
    return &mFile;
}

bool cVXDBSegmentPackedFile::IsRecordOpen(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    return mOpenRecords.count(key) != 0;
}

bool cVXDBSegmentPackedFile::IsRecordCommitted(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    // No lazy open happens here: without a loaded index the answer is false.
    if (mIndex == nullptr) {
        return false;
    }
    // With the legacy lookups enabled, the entry found may carry a different resource number from
    // the key asked for.
    const cVXDBPFRecordDataInfo* data = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    return data != nullptr && data->IsCommitted();
}

// On overflow sum still receives the wrapped value, so callers must test the result first:
// 0xFFFFFFFF + 2 returns false and leaves 1 in sum.
bool cVXDBSegmentPackedFile::AddWithoutOverflow(uint32_t a, uint32_t b, uint32_t& sum) {
    return !__builtin_add_overflow(a, b, &sum);
}

bool cVXDBSegmentPackedFile::GetPackageLength(uint32_t& length) {
    const int32_t fileLength = mFile.Length();
    // Rejects a failed length query and a file that ends before the package starts; the
    // subtraction below would otherwise wrap. A file of 1000 bytes with a starting offset of 200
    // gives 800.
    if (fileLength < 0 || static_cast<uint32_t>(fileLength) < mStartingOffset) {
        return false;
    }
    length = static_cast<uint32_t>(fileLength) - mStartingOffset;
    return true;
}

bool cVXDBSegmentPackedFile::SetPackageLength(uint32_t length) {
    uint32_t fileLength = 0;
    // File positions are signed 32-bit: a package cannot grow past what they address.
    if (!AddWithoutOverflow(mStartingOffset, length, fileLength) || fileLength > 0x7FFFFFFF) {
        return false;
    }
    return mFile.SetLength(static_cast<int32_t>(fileLength));
}

// Takes no lock and doesn't open the file; the callers here do both first. Success means the file
// reports exactly the position asked for.
bool cVXDBSegmentPackedFile::SeekPackage(uint32_t packageOffset) {
    uint32_t position = 0;
    if (!AddWithoutOverflow(mStartingOffset, packageOffset, position) || position > 0x7FFFFFFF) {
        return false;
    }
    return mFile.SeekToPosition(static_cast<int32_t>(position)) == static_cast<int32_t>(position);
}

bool cVXDBSegmentPackedFile::SeekAbsolute(uint32_t packageOffset) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    return IsOpen() && SeekPackage(packageOffset);
}

bool cVXDBSegmentPackedFile::ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length) {
    // The lock spans both the seek and the read, as the file has one shared position that another
    // thread's span call could move in between.
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsOpen() || !SeekPackage(packageOffset)) {
        return false;
    }
    // A zero length succeeds without touching the buffer, but only after the open and the seek
    // have succeeded.
    return length == 0 || mFile.Read(buffer, length);
}

bool cVXDBSegmentPackedFile::ReadFileSpanWithCount(void* buffer, uint32_t packageOffset, uint32_t& length) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (!IsOpen() || !SeekPackage(packageOffset)) {
        return false;
    }
    // length is both input and output: it goes in as the number of bytes wanted and comes back
    // from the file as the number read.
    return mFile.ReadWithCount(buffer, length);
}

bool cVXDBSegmentPackedFile::WriteFileSpan(const void* buffer, uint32_t packageOffset, uint32_t length) {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    // Tests for write access, not just an open file, so a package opened for reading refuses the
    // span. The write sets none of the flags behind IsDirty; recording the new bytes in the index
    // is left to the caller.
    if (!IsWritable() || !SeekPackage(packageOffset)) {
        return false;
    }
    return length == 0 || mFile.Write(buffer, length);
}
