/*
 * Reads or writes one loose file as a serial record. Init opens it in one of three modes; the
 * field, count and seek calls then work on mFile while mOpen is set, and the mode decides which of
 * them are allowed. The record ends in CloseInternal, which keeps what was written, or in
 * AbortInternal, which drops it. A rewrite goes to a temporary file looked after by mRewrite, so
 * the file at mPath changes only on commit.
 */
#include "resdb/VXDBSDFRecord.h"

#include "files/KJAtomicFile.h"
#include "files/KJPathFunctions.h"

namespace {

bool NewString(const cIVXString& text, cIVXString** out) {
    if (out == nullptr) {
        return false;
    }
    // The caller gets its own copy with one reference to release, so the string may outlive the
    // record.
    auto* copy = new cKJString(text);
    copy->AddRef();
    *out = copy;
    return true;
}

} // namespace

cVXDBSDFRecord::cVXDBSDFRecord(cIVXPersistDBSegment* segment)
    : cVXPersistDBSerialRecord(segment, cVXPersistDBSerialRecord::kLittleEndian) {}

cVXDBSDFRecord::~cVXDBSDFRecord() {
    if (mOpen || mFile.IsOpen() || mRewrite) {
        AbortInternal();
    }
}

bool cVXDBSDFRecord::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXPersistDBSDFRecord::kIID && out != nullptr) {
        *out = static_cast<cIVXPersistDBSDFRecord*>(this);
        AddRef();
        return true;
    }
    return cVXPersistDBSerialRecord::QueryInterface(iid, out);
}

uint32_t cVXDBSDFRecord::AddRef() {
    return cVXPersistDBSerialRecord::AddRef();
}

uint32_t cVXDBSDFRecord::Release() {
    return cVXPersistDBSerialRecord::Release();
}

cIVXPersistDBRecord* cVXDBSDFRecord::AsIVXPersistDBRecord() {
    return cVXPersistDBSerialRecord::AsIVXPersistDBRecord();
}

bool cVXDBSDFRecord::Init(const cVXPersistResourceKey& key, const cIVXString& path, int32_t mode) {
    if (mOpen || mode < kModeRead || mode > kModeCreate) {
        return false;
    }
    mPath = cKJString(path);
    SetAccessFlags(mode == kModeRead ? cIVXPersistDBSegment::kAccessRead
                                     : cIVXPersistDBSegment::kAccessWrite);
    mFile.SetBuffering(kBufferSize, kBufferSize);

    bool opened = false;
    switch (mode) {
    case kModeRead:
        mFile.SetPath(mPath);
        opened = mFile.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead);
        break;
    case kModeWrite: {
        // The old file must be there; the new bytes go to a temporary file beside it until the commit.
        if (!cKJFile::FileExists(mPath)) {
            return false;
        }
        auto rewrite = std::make_unique<cKJAtomicFile>(mPath);
        if (!rewrite->Begin()) {
            return false;
        }
        // mFile writes the temporary file while mPath keeps the real name, so GetPath and GetName
        // do not show the temporary one. kTruncateExisting opens only a file that is there, so
        // Begin has to come first.
        mFile.SetPath(rewrite->TemporaryPath());
        opened = mFile.Open(cIVXFile::kAccessWrite, cIVXFile::kTruncateExisting, cIVXFile::kShareRead);
        if (opened) {
            mRewrite = std::move(rewrite);
        }
        break;
    }
    case kModeCreate:
        mFile.SetPath(mPath);
        // kCreateNew refuses an existing file, so a file that AbortInternal later removes is one
        // this record made.
        opened = mFile.Open(cIVXFile::kAccessWrite, cIVXFile::kCreateNew, cIVXFile::kShareRead);
        break;
    }
    if (!opened) {
        return false;
    }
    // Set only after the open succeeded: with kModeCreate set earlier, aborting after a refused
    // create would delete the file that was already there.
    mMode = mode;
    SetKey(key);
    mOpen = true;
    return true;
}

bool cVXDBSDFRecord::CloseInternal() {
    mOpen = false;
    bool committed = true;
    if (mFile.IsOpen()) {
        if (mMode == kModeCreate) {
            // There is no temporary file to rename in this mode, so the bytes are pushed to the
            // disk before success is reported.
            committed = mFile.Flush() && mFile.SysFlush();
        }
        // Close stands first in the expression so that it runs even when the flush failed.
        committed = mFile.Close() && committed;
    }
    if (mRewrite) {
        if (!committed) {
            // Commit's answer replaces `committed` below, so a failed close has to be passed to
            // mRewrite to count.
            mRewrite->NoteFailedWrite();
        }
        // A failed commit leaves the old file as it was and removes the temporary one.
        committed = mRewrite->Commit();
        mRewrite.reset();
    }
    // If kModeCreate stayed set, a later AbortInternal would delete the file just committed.
    mMode = kModeNone;
    return committed;
}

bool cVXDBSDFRecord::AbortInternal() {
    mOpen = false;
    if (mFile.IsOpen()) {
        mFile.Close();
    }
    // Stays false for a reader or a record already ended, which has nothing to undo.
    bool result = false;
    if (mRewrite) {
        // The old file was never touched.
        mRewrite->Abandon();
        mRewrite.reset();
        result = true;
    } else if (mMode == kModeCreate) {
        // A new file that was never committed is not left behind half-written.
        result = cKJFile::Remove(mPath);
    }
    mMode = kModeNone;
    return result;
}

uint32_t cVXDBSDFRecord::GetSize() {
    if (!mOpen) {
        return 0xFFFFFFFF;
    }
    const int32_t length = mFile.Length();
    return length < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(length);
}

bool cVXDBSDFRecord::SetSize(uint32_t size) {
    if (!mOpen || mMode == kModeRead || size > 0x7FFFFFFF) {
        return false;
    }
    return mFile.SetLength(static_cast<int32_t>(size));
}

uint32_t cVXDBSDFRecord::GetPosition() {
    if (!mOpen) {
        return 0xFFFFFFFF;
    }
    const int32_t position = mFile.Position();
    return position < 0 ? 0xFFFFFFFF : static_cast<uint32_t>(position);
}

bool cVXDBSDFRecord::Tell(uint32_t& position) {
    if (!mOpen) {
        position = 0;
        return false;
    }
    position = GetPosition();
    // A record that is not open gives 0 and false, but a failed position query leaves 0xFFFFFFFF
    // in `position` along with the false.
    return position != 0xFFFFFFFF;
}

bool cVXDBSDFRecord::GetFieldVoid(void* buffer, uint32_t size) {
    if (!mOpen || mMode != kModeRead) {
        return false;
    }
    return size == 0 || mFile.Read(buffer, size);
}

bool cVXDBSDFRecord::SetFieldVoid(const void* buffer, uint32_t size) {
    if (!mOpen || (mMode != kModeWrite && mMode != kModeCreate)) {
        return false;
    }
    return size == 0 || mFile.Write(buffer, size);
}

uint32_t cVXDBSDFRecord::Read(void* buffer, uint32_t size) {
    if (!mOpen || mMode != kModeRead) {
        return 0;
    }
    // `count` goes in as the wanted size and comes back as the bytes done; a failed call answers 0
    // whatever `count` holds.
    uint32_t count = size;
    return mFile.ReadWithCount(buffer, count) ? count : 0;
}

uint32_t cVXDBSDFRecord::Write(const void* buffer, uint32_t size) {
    if (!mOpen || mMode == kModeRead) {
        return 0;
    }
    uint32_t count = size;
    return mFile.WriteWithCount(buffer, count) ? count : 0;
}

bool cVXDBSDFRecord::SeekAbsolute(uint32_t position) {
    // Unlike in the packed read records, the end itself is allowed: in a 100-byte file 100 passes
    // and 101 fails.
    if (!mOpen || mMode != kModeRead || position > GetSize()) {
        return false;
    }
    return mFile.SeekToPosition(static_cast<int32_t>(position)) == static_cast<int32_t>(position);
}

bool cVXDBSDFRecord::SeekRelative(int32_t distance) {
    if (!mOpen || mMode != kModeRead) {
        return false;
    }
    // 64 bits keep a step before the start negative: from 10, a distance of -20 gives -10 and is
    // refused instead of wrapping.
    const int64_t target = static_cast<int64_t>(GetPosition()) + distance;
    if (target < 0 || target > static_cast<int64_t>(GetSize())) {
        return false;
    }
    return mFile.SeekToPosition(static_cast<int32_t>(target)) == static_cast<int32_t>(target);
}

bool cVXDBSDFRecord::Seek(int32_t position, eSeekMethod method) {
    if (!mOpen || position < 0 || static_cast<uint32_t>(position) > GetSize()) {
        return false;
    }
    return mFile.Seek(position, method) >= 0;
}

bool cVXDBSDFRecord::Flush() {
    if (!mOpen) {
        return false;
    }
    return mMode == kModeRead || mFile.Flush();
}

bool cVXDBSDFRecord::GetPath(cIVXString** path) {
    return mOpen && NewString(mPath, path);
}

bool cVXDBSDFRecord::GetName(cIVXString** name) {
    if (!mOpen) {
        return false;
    }
    cKJString base;
    cKJString extension;
    Splitpath(mPath, nullptr, nullptr, &base, &extension);
    base.Append(extension);
    return NewString(base, name);
}

bool cVXDBSDFRecord::GetExtension(cIVXString** extension) {
    if (!mOpen) {
        return false;
    }
    cKJString text;
    Splitpath(mPath, nullptr, nullptr, nullptr, &text);
    // An extension of .txt is returned as txt; a name without one gives an empty string.
    if (!text.empty() && text[0] == '.') {
        text.erase(0, 1);
    }
    return NewString(text, extension);
}
