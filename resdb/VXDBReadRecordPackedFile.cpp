/*
 * Reads one record of a package through a window of buffered bytes. GetFieldVoid checks the
 * request against the record, then serves it from the window or, when it is large, partly straight
 * from the package. Positions count from the record's start, and the record's offset is added only
 * when the package is read. Seeks move the position alone; the next read finds out whether the
 * window still covers it. Closing resets both position and window.
 */
#include "resdb/VXDBReadRecordPackedFile.h"

#include <algorithm>
#include <cstring>

cVXDBReadRecordPackedFile::cVXDBReadRecordPackedFile(uint32_t recordOffset, uint32_t size,
                                                     const cVXPersistResourceKey& key,
                                                     cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXDBRecordPackedFile(kKindFile, key, segment, littleEndian), mRecordOffset(recordOffset), mSize(size) {
    SetAccessFlags(cIVXPersistDBSegment::kAccessRead);
}

cVXDBReadRecordPackedFile::~cVXDBReadRecordPackedFile() = default;

bool cVXDBReadRecordPackedFile::GetFieldVoid(void* buffer, uint32_t size) {
    if (IsEnded())
        return false;
    // A record said to reach past 4 GB (a damaged index) would wrap its package offsets.
    if (static_cast<uint64_t>(mPosition) + size > mSize ||
        static_cast<uint64_t>(mRecordOffset) + mSize > UINT32_MAX) {
        // Unlike a refused seek, a read beyond the record puts the file into the error state and
        // copies nothing.
        SetError();
        return false;
    }
    const uint32_t buffered = BytesInBuffer();
    // A request passing this test needs at most one refill: after the buffered bytes, what remains
    // fits one window.
    if (static_cast<uint64_t>(buffered) + kVXDBReadRecordPackedFileBufferSize >= size)
        return ReadBufferSpan(buffer, size);
    // Too large for the window: hand over what it holds, then read the rest straight from the package.
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // This also advances the position by `buffered`, so the package offset below already points at
    // the remaining bytes. If that later read fails, the position stays advanced.
    if (!ReadBufferSpan(bytes, buffered))
        return false;
    const uint32_t rest = size - buffered;
    if (!ReadFileSpan(bytes + buffered, mRecordOffset + mPosition, rest))
        return false;
    mPosition += rest;
    return true;
}

bool cVXDBReadRecordPackedFile::SetFieldVoid(const void*, uint32_t) {
    return false;
}

uint32_t cVXDBReadRecordPackedFile::GetSize() {
    return mSize;
}

bool cVXDBReadRecordPackedFile::SetSize(uint32_t) {
    return false;
}

uint32_t cVXDBReadRecordPackedFile::GetPosition() {
    return mPosition;
}

bool cVXDBReadRecordPackedFile::SeekAbsolute(uint32_t position) {
    // The end itself is not a valid target, although reading the last byte leaves the position
    // there. An empty record refuses every seek.
    if (IsEnded() || position >= mSize)
        return false;
    mPosition = position;
    return true;
}

bool cVXDBReadRecordPackedFile::SeekRelative(int32_t distance) {
    // Signed 64-bit arithmetic keeps a backward seek from wrapping: position 10 and distance -20
    // give -10, which is refused.
    const int64_t target = static_cast<int64_t>(mPosition) + distance;
    if (IsEnded() || target < 0 || target >= mSize)
        return false;
    mPosition = static_cast<uint32_t>(target);
    return true;
}

void cVXDBReadRecordPackedFile::DoPostClose() {
    cVXDBRecordPackedFile::DoPostClose();
    mPosition = 0;
    // Emptied so that a read after reopening fetches from the package instead of using bytes from
    // before the close.
    mWindowStart = kWindowEmpty;
    mWindowFill = 0;
}

bool cVXDBReadRecordPackedFile::ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length) {
    if (ReadFromParent(buffer, packageOffset, length))
        return true;
    SetError();
    return false;
}

bool cVXDBReadRecordPackedFile::ReadBufferSpan(void* buffer, uint32_t length) {
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        if (!WindowHolds(mPosition)) {
            // The window starts at the current position and is cut off at the record's end, so
            // bytes of a neighbouring record are not fetched.
            const uint32_t fill = std::min(mSize - mPosition, kVXDBReadRecordPackedFileBufferSize);
            if (!ReadFileSpan(mWindow, mRecordOffset + mPosition, fill)) {
                // A failed read may have overwritten part of the window, so its old range must no
                // longer count as held.
                mWindowStart = kWindowEmpty;
                mWindowFill = 0;
                return false;
            }
            mWindowStart = mPosition;
            mWindowFill = fill;
        }
        const uint32_t piece = std::min(mWindowStart + mWindowFill - mPosition, length);
        std::memcpy(bytes, mWindow + (mPosition - mWindowStart), piece);
        bytes += piece;
        length -= piece;
        mPosition += piece;
    }
    return true;
}

// With a window start of 100, a fill of 50 and position 120, this gives 30.
uint32_t cVXDBReadRecordPackedFile::BytesInBuffer() {
    return WindowHolds(mPosition) ? mWindowStart + mWindowFill - mPosition : 0;
}

// Only the filled part of the window counts, so an empty window (whose start is the 0xFFFFFFFF marker)
// never holds a position and no sum can wrap around.
bool cVXDBReadRecordPackedFile::WindowHolds(uint32_t position) const {
    return mWindowStart != kWindowEmpty && position >= mWindowStart && position - mWindowStart < mWindowFill;
}
