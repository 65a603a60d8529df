/*
 * Moves bytes between a caller and a host file through a read-ahead and a write-behind buffer,
 * keeping the caller's position apart from the host's own pointer. mLogicalPosition is where the
 * caller is and mPhysicalPosition where the host pointer is; they differ while bytes are read
 * ahead or pending, or after a seek that has not reached the host yet. The two buffers do not hold
 * bytes at the same time: a read first writes out pending bytes, and a write first drops the
 * read-ahead. Code that moves the host pointer must update mPhysicalPosition, because later calls
 * compare both positions to decide whether a move is needed.
 */
#include <algorithm>
#include <cstring>

#include "files/KJFile.h"
#include "files/internal/KJFileHost.h"

int32_t cKJFile::HostPointer() {
    // A move of 0 from the current place leaves the pointer alone and reports it, which is how the
    // position is recovered after a failed host call.
    const DWORD pointer = SetFilePointer(mHandle, 0, nullptr, FILE_CURRENT);
    return pointer == INVALID_SET_FILE_POINTER ? 0 : static_cast<int32_t>(pointer);
}

bool cKJFile::MoveHostPointer(int32_t position) {
    const DWORD moved = SetFilePointer(mHandle, position, nullptr, FILE_BEGIN);
    if (moved == INVALID_SET_FILE_POINTER || static_cast<int32_t>(moved) != position) {
        // The error is recorded before HostPointer runs, since that makes another host call which
        // can change the last error.
        RecordHostError();
        mPhysicalPosition = HostPointer();
        return false;
    }
    mPhysicalPosition = position;
    return true;
}

// Success with 0 bytes means the end of the file. The caller has to advance mPhysicalPosition
// itself, and bytesRead keeps its old value on failure.
bool cKJFile::ReadFromHost(void* buffer, uint32_t size, uint32_t& bytesRead) {
    DWORD count = 0;
    if (!ReadFile(mHandle, buffer, size, &count, nullptr))
        return false;
    bytesRead = count;
    return true;
}

// Pending bytes belong exactly at the host pointer, so they go out in one call without a move, and
// success brings mPhysicalPosition to their end. A short write counts as a failure. The buffer is
// emptied either way, so a later call does not send the same bytes again.
bool cKJFile::WriteOutBuffer() {
    if (mWriteBufferUsed == 0)
        return true;
    DWORD written = 0;
    const bool ok = WriteFile(mHandle, mWriteBuffer.data(), mWriteBufferUsed, &written, nullptr) &&
                    written == mWriteBufferUsed;
    if (ok)
        mPhysicalPosition += static_cast<int32_t>(written);
    else
        mPhysicalPosition = HostPointer();
    mWriteBufferStart = mPhysicalPosition;
    mWriteBufferUsed = 0;
    return ok;
}

bool cKJFile::DiscardReadBuffer() {
    mReadBufferValid = 0;
    // Bytes read ahead leave the host pointer past the logical position; an unbuffered call that follows
    // works at the host pointer, so it has to be where the caller is.
    if (mOpen && mWriteBufferUsed == 0 && mLogicalPosition != mPhysicalPosition)
        return MoveHostPointer(mLogicalPosition);
    return true;
}

int32_t cKJFile::Position() {
    return mOpen ? mLogicalPosition : -1;
}

int32_t cKJFile::Length() {
    if (!mOpen)
        return GetLength(mPath);
    if (mLengthCached)
        return static_cast<int32_t>(mCachedLength);
    const DWORD size = GetFileSize(mHandle, nullptr);
    // INVALID_FILE_SIZE is also a possible low half of a real size, so only the last error tells a
    // failure apart.
    if (size == INVALID_FILE_SIZE && ::GetLastError() != ERROR_SUCCESS) {
        RecordHostError();
        return -1;
    }
    int32_t length = static_cast<int32_t>(size);
    // Pending bytes may reach past the end the host knows. With 100 bytes on the host and 30
    // pending from position 90, mLogicalPosition is 120 and so is the length.
    if (mWriteBufferUsed > 0)
        length = std::max(length, mLogicalPosition);
    // Only a file this object cannot write keeps its length; another writer with a share mode could still
    // grow it, which the callers accept.
    if ((mAccess & kAccessWrite) == 0) {
        mCachedLength = static_cast<uint32_t>(length);
        mLengthCached = true;
    }
    return length;
}

bool cKJFile::SetLength(int32_t length) {
    if (!mOpen)
        return false;
    mReadBufferValid = 0;
    // Pending bytes have to reach their own place before the end moves; written afterwards, they
    // could make a shortened file grow again.
    WriteOutBuffer();
    mLengthCached = false;
    const DWORD moved = SetFilePointer(mHandle, length, nullptr, FILE_BEGIN);
    const bool ok = moved != INVALID_SET_FILE_POINTER && SetEndOfFile(mHandle);
    if (!ok)
        RecordHostError();
    // The caller ends up at the new end of the file, not at the position held before the call.
    mPhysicalPosition = HostPointer();
    mLogicalPosition = mPhysicalPosition;
    return ok;
}

int32_t cKJFile::SeekToBegin() {
    return Seek(0, kSeekBegin);
}

int32_t cKJFile::SeekToEnd() {
    return Seek(0, kSeekEnd);
}

int32_t cKJFile::SeekToRelativePosition(int32_t distance) {
    return Seek(distance, kSeekCurrent);
}

int32_t cKJFile::SeekToPosition(int32_t position) {
    return Seek(position, kSeekBegin);
}

// Returns the new position, or -1 on a closed file. When the host refuses the move, the result is
// wherever its pointer stands, so a caller detects failure by comparing the result with the
// target.
int32_t cKJFile::Seek(int32_t offset, int32_t origin) {
    if (!mOpen)
        return -1;
    // The host pointer is not where the caller is: a relative move starts from the logical position.
    if (origin == kSeekCurrent && (mLogicalPosition != mPhysicalPosition || mReadBufferValid > 0)) {
        offset += mLogicalPosition;
        origin = kSeekBegin;
    }
    // With bytes read ahead the next read decides whether they still cover the position.
    if (mReadBufferValid > 0 && origin == kSeekBegin && offset >= 0) {
        mLogicalPosition = offset;
        return mLogicalPosition;
    }
    // Staying in place returns before the write-out below, so asking for the current position does
    // not break up buffered writes.
    if ((origin == kSeekCurrent && offset == 0) || (origin == kSeekBegin && offset == mLogicalPosition))
        return mLogicalPosition;

    // Pending bytes belong at the old host pointer and must go out before it moves. For kSeekEnd
    // they may also extend the file and so shift the end.
    WriteOutBuffer();
    if (origin == kSeekBegin || origin == kSeekCurrent || origin == kSeekEnd) {
        const DWORD method = origin == kSeekBegin     ? FILE_BEGIN
                             : origin == kSeekCurrent ? FILE_CURRENT
                                                      : FILE_END;
        const DWORD moved = SetFilePointer(mHandle, offset, nullptr, method);
        if (moved == INVALID_SET_FILE_POINTER) {
            RecordHostError();
            mPhysicalPosition = HostPointer();
        } else {
            mPhysicalPosition = static_cast<int32_t>(moved);
        }
    }
    mLogicalPosition = mPhysicalPosition;
    return mLogicalPosition;
}

bool cKJFile::Read(void* buffer, uint32_t size) {
    // Turns a short transfer into a failure: reaching the end of the file early gives true from
    // ReadWithCount but false here.
    uint32_t count = size;
    return ReadWithCount(buffer, count) && count == size;
}

bool cKJFile::ReadWithCount(void* buffer, uint32_t& count) {
    if (!mOpen)
        return false;
    if (count == 0)
        return true;
    // The host must hold the pending bytes before it is read, or the read would return old content
    // from the wrong place. If they cannot be written, the caller's position falls back to the
    // host's.
    if (mWriteBufferUsed > 0 && !WriteOutBuffer()) {
        mLogicalPosition = mPhysicalPosition;
        count = 0;
        return false;
    }
    uint8_t* destination = static_cast<uint8_t*>(buffer);

    if (mReadBufferSize == 0) {
        if (mLogicalPosition != mPhysicalPosition && !MoveHostPointer(mLogicalPosition)) {
            count = 0;
            return false;
        }
        uint32_t read = 0;
        const bool ok = ReadFromHost(destination, count, read);
        if (ok) {
            mPhysicalPosition += static_cast<int32_t>(read);
        } else {
            RecordHostError();
            mPhysicalPosition = HostPointer();
        }
        mLogicalPosition = mPhysicalPosition;
        count = read;
        return ok;
    }

    uint32_t delivered = 0;
    const int32_t bufferEnd = mReadBufferStart + mReadBufferValid;
    // Serves what the buffer still covers. With a start of 4096, 1024 valid bytes, a position of
    // 5000 and a count of 200, the buffer ends at 5120, so 120 bytes are copied here and the loop
    // fetches the other 80.
    if (mReadBufferValid > 0 && mLogicalPosition >= mReadBufferStart && mLogicalPosition < bufferEnd) {
        const uint32_t available = static_cast<uint32_t>(bufferEnd - mLogicalPosition);
        const uint32_t take = std::min(available, count);
        std::memcpy(destination, mReadBuffer.data() + (mLogicalPosition - mReadBufferStart), take);
        mLogicalPosition += static_cast<int32_t>(take);
        delivered = take;
    }

    bool ok = true;
    while (delivered < count) {
        // The buffer is used up or does not cover the position, so it is invalidated before the
        // host pointer moves. After plain sequential reading both positions are equal and no move
        // is made.
        mReadBufferValid = 0;
        if (mLogicalPosition != mPhysicalPosition && !MoveHostPointer(mLogicalPosition)) {
            ok = false;
            break;
        }
        const uint32_t remaining = count - delivered;
        // With a 1024-byte buffer, 2048 remaining bytes still pass through it and 2049 do not. The
        // direct read is a single call that ends the loop even when it comes back short.
        if (remaining > 2 * mReadBufferSize) {
            // Large reads go straight into the caller's buffer: copying them through ours gains nothing.
            uint32_t read = 0;
            ok = ReadFromHost(destination + delivered, remaining, read);
            if (ok) {
                mPhysicalPosition += static_cast<int32_t>(read);
                delivered += read;
            } else {
                RecordHostError();
                mPhysicalPosition = HostPointer();
            }
            mLogicalPosition = mPhysicalPosition;
            break;
        }
        if (mReadBuffer.size() != mReadBufferSize)
            mReadBuffer.resize(mReadBufferSize);
        uint32_t filled = 0;
        if (!ReadFromHost(mReadBuffer.data(), mReadBufferSize, filled)) {
            RecordHostError();
            mPhysicalPosition = HostPointer();
            ok = false;
            break;
        }
        // The start must be taken before mPhysicalPosition advances, as the buffer begins where
        // the host pointer stood.
        mReadBufferStart = mPhysicalPosition;
        mReadBufferValid = static_cast<int32_t>(filled);
        mPhysicalPosition += static_cast<int32_t>(filled);
        if (filled == 0)
            break;
        const uint32_t take = std::min(filled, remaining);
        std::memcpy(destination + delivered, mReadBuffer.data(), take);
        mLogicalPosition += static_cast<int32_t>(take);
        delivered += take;
    }
    // True with a smaller count than requested means that the file ended.
    count = delivered;
    return ok;
}

bool cKJFile::Write(const void* buffer, uint32_t size) {
    uint32_t count = size;
    return WriteWithCount(buffer, count) && count == size;
}

bool cKJFile::WriteWithCount(const void* buffer, uint32_t& count) {
    if (!mOpen)
        return false;
    // Differing positions are normal while bytes are pending, so the second test applies only to
    // an empty write buffer. Otherwise the host pointer must first return to the caller's
    // position, where the new bytes belong.
    if (mReadBufferValid > 0 || (mWriteBufferUsed == 0 && mLogicalPosition != mPhysicalPosition)) {
        if (!DiscardReadBuffer()) {
            count = 0;
            return false;
        }
    }
    const uint8_t* source = static_cast<const uint8_t*>(buffer);

    if (mWriteBufferSize == 0) {
        DWORD written = 0;
        const bool ok = WriteFile(mHandle, source, count, &written, nullptr);
        if (ok) {
            mPhysicalPosition += static_cast<int32_t>(written);
        } else {
            RecordHostError();
            mPhysicalPosition = HostPointer();
        }
        mLogicalPosition = mPhysicalPosition;
        count = written;
        return ok;
    }

    if (mWriteBufferUsed == 0)
        mWriteBufferStart = mPhysicalPosition;
    if (mWriteBuffer.size() != mWriteBufferSize)
        mWriteBuffer.resize(mWriteBufferSize);
    uint32_t accepted = 0;
    bool ok = true;
    while (accepted < count) {
        // With a buffer of 8 holding 6 bytes, a write of 5 copies 2, sends the full 8 and keeps
        // the last 3. A full buffer is sent at once, so each round finds room and the loop
        // advances.
        const uint32_t take = std::min(mWriteBufferSize - mWriteBufferUsed, count - accepted);
        std::memcpy(mWriteBuffer.data() + mWriteBufferUsed, source + accepted, take);
        mWriteBufferUsed += take;
        accepted += take;
        if (mWriteBufferUsed == mWriteBufferSize && !WriteOutBuffer()) {
            ok = false;
            break;
        }
    }
    if (ok) {
        mLogicalPosition += static_cast<int32_t>(accepted);
    } else {
        // The bytes of the failed write-out are lost: the caller learns how far the file got.
        mLogicalPosition = mPhysicalPosition;
    }
    count = accepted;
    return ok;
}

// Gives an even size of at least 4, capped at kMaxBufferSize, or 0 for no buffering. So 5 becomes
// 4, 3 becomes 2 and then 4, and 1 becomes 0.
uint32_t cKJFile::NormaliseBufferSize(uint32_t size) {
    if (size == 0xFFFFFFFF)
        return 0;
    size &= ~1u;
    if (size != 0 && size < 4)
        size = 4;
    return std::min(size, kMaxBufferSize);
}

bool cKJFile::GetBuffering(uint32_t& readSize, uint32_t& writeSize) const {
    readSize = mReadBufferSize;
    writeSize = mWriteBufferSize;
    return true;
}

bool cKJFile::SetBuffering(uint32_t readSize, uint32_t writeSize) {
    readSize = NormaliseBufferSize(readSize);
    writeSize = NormaliseBufferSize(writeSize);
    // Shrinking would cut off bytes that are still counted as valid or pending, so the read-ahead
    // is dropped and pending bytes are written out before the sizes change.
    if (readSize < mReadBufferSize)
        DiscardReadBuffer();
    if (writeSize < mWriteBufferSize)
        WriteOutBuffer();
    mReadBufferSize = readSize;
    mWriteBufferSize = writeSize;
    // A buffer not allocated yet stays empty until the first read or write that needs it.
    if (!mReadBuffer.empty())
        mReadBuffer.resize(readSize);
    if (!mWriteBuffer.empty())
        mWriteBuffer.resize(writeSize);
    return true;
}
