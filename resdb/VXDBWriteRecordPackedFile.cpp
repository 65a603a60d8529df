/*
 * Keeps a record's contents in a growing buffer and hands over to a spill file once a write
 * reaches far enough. Whether mSpillFile is set decides where each read, write, seek and size
 * query goes: mBuffer, mLength and mPosition describe the contents only while it is null, and
 * afterwards the file holds both bytes and position. SetFieldVoid is the one place here that
 * starts a spill, and it falls back to WriteInMemory when that fails. Once the record has ended,
 * the access methods refuse or answer 0, and DoPostClose drops whatever is left.
 */
#include "resdb/VXDBWriteRecordPackedFile.h"

#include <algorithm>
#include <cstring>

#include "system/KJFastAlloc.h"

cVXDBWriteRecordPackedFile::cVXDBWriteRecordPackedFile(const cVXPersistResourceKey& key,
                                                       cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXDBRecordPackedFile(kKindWrite, key, segment, littleEndian) {
    SetAccessFlags(cIVXPersistDBSegment::kAccessReadWrite);
    // The result can be ignored: after a failure the capacity is still 0, and the first Resize
    // that needs room tries again.
    Reserve(kMinimumCapacity);
}

cVXDBWriteRecordPackedFile::cVXDBWriteRecordPackedFile(const void* data, uint32_t size,
                                                       const cVXPersistResourceKey& key,
                                                       cIVXPersistDBSegment* segment, bool littleEndian)
    : cVXDBWriteRecordPackedFile(key, segment, littleEndian) {
    // The copy goes into memory whatever its size; only a later write can move it to a spill file.
    // The position stays 0, so reading starts at the first byte.
    if (!Resize(size)) {
        mHasContents = false;
        return;
    }
    if (size > 0)
        std::memcpy(mBuffer, data, size);
}

cVXDBWriteRecordPackedFile::~cVXDBWriteRecordPackedFile() {
    DiscardSpillFile();
    FreeBuffer();
}

bool cVXDBWriteRecordPackedFile::GetFieldVoid(void* buffer, uint32_t size) {
    if (IsEnded())
        return false;
    if (mSpillFile != nullptr) {
        // A short read leaves the position where it was, as it does in memory.
        const int32_t position = mSpillFile->Position();
        if (mSpillFile->Read(buffer, size))
            return true;
        mSpillFile->SeekToPosition(position);
        return false;
    }
    // The sum is made in 64 bits so that a position near the 32-bit limit cannot wrap and pass the
    // test. A read that does not fit whole copies nothing and leaves the position alone.
    if (static_cast<uint64_t>(mPosition) + size > mLength)
        return false;
    if (size > 0)
        std::memcpy(buffer, mBuffer + mPosition, size);
    mPosition += size;
    return true;
}

bool cVXDBWriteRecordPackedFile::SetFieldVoid(const void* buffer, uint32_t size) {
    if (IsEnded())
        return false;
    if (mSpillFile != nullptr)
        return mSpillFile->Write(buffer, size);
    const uint64_t end = static_cast<uint64_t>(mPosition) + size;
    // This limit also keeps the 32-bit sums in WriteInMemory from wrapping.
    if (end > UINT32_MAX)
        return false;
    // What counts is where the write would end, not the current length: 10 bytes at position
    // 1999990 end at 2000000 and spill, while 9 bytes stay in memory. When the spill fails, the
    // same write is done in memory below.
    if (end >= kSpillSize && !mSpilled && SpillAndWrite(buffer, size))
        return true;
    return WriteInMemory(buffer, size);
}

uint32_t cVXDBWriteRecordPackedFile::GetSize() {
    if (IsEnded())
        return 0;
    if (mSpillFile != nullptr)
        return static_cast<uint32_t>(std::max<int32_t>(mSpillFile->Length(), 0));
    // A write is needed to start a spill, so SetSize alone can make this larger than kSpillSize.
    return mLength;
}

bool cVXDBWriteRecordPackedFile::SetSize(uint32_t size) {
    if (IsEnded())
        return false;
    if (mSpillFile == nullptr)
        return Resize(size);
    if (size > INT32_MAX)
        return false;
    // The file moves its position to the new length; the record keeps its own, as it does in memory.
    const int32_t position = mSpillFile->Position();
    if (!mSpillFile->SetLength(static_cast<int32_t>(size)))
        return false;
    return mSpillFile->SeekToPosition(position) == position;
}

uint32_t cVXDBWriteRecordPackedFile::GetPosition() {
    if (IsEnded())
        return 0;
    if (mSpillFile != nullptr)
        return static_cast<uint32_t>(std::max<int32_t>(mSpillFile->Position(), 0));
    return mPosition;
}

bool cVXDBWriteRecordPackedFile::SeekAbsolute(uint32_t position) {
    if (IsEnded())
        return false;
    if (mSpillFile == nullptr) {
        // Nothing is allocated for a position beyond the end; the gap is filled when a write
        // follows.
        mPosition = position;
        return true;
    }
    if (position > INT32_MAX)
        return false;
    const int32_t target = static_cast<int32_t>(position);
    return mSpillFile->SeekToPosition(target) == target;
}

bool cVXDBWriteRecordPackedFile::SeekRelative(int32_t distance) {
    if (IsEnded())
        return false;
    // Worked out in 64 bits so that both ends can be checked: from position 10, a distance of -20
    // gives -10 and is refused.
    const int64_t target = static_cast<int64_t>(GetPosition()) + distance;
    if (target < 0 || target > UINT32_MAX)
        return false;
    return SeekAbsolute(static_cast<uint32_t>(target));
}

// The contents must have been stored before this runs, since neither the buffer nor the spill file
// survives it.
void cVXDBWriteRecordPackedFile::DoPostClose() {
    cVXDBRecordPackedFile::DoPostClose();
    DiscardSpillFile();
    FreeBuffer();
    mPosition = 0;
    mSpilled = false;
}

bool cVXDBWriteRecordPackedFile::WriteInMemory(const void* data, uint32_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (mPosition == mLength && size < kByteAppendSize) {
        for (uint32_t index = 0; index < size; ++index) {
            if (!AppendByte(bytes[index]))
                return false;
        }
    } else {
        // Handles overwriting, longer appends and writes beyond the end. With length 100 and
        // position 150, writing 64 bytes resizes to 214, which zeroes bytes 100 to 213, and then
        // copies the data in at 150.
        if (mPosition + size > mLength && !Resize(mPosition + size))
            return false;
        if (size > 0)
            std::memcpy(mBuffer + mPosition, bytes, size);
    }
    mPosition += size;
    return true;
}

bool cVXDBWriteRecordPackedFile::Reserve(uint32_t capacity) {
    if (capacity <= mCapacity)
        return true;
    uint8_t* grown = static_cast<uint8_t*>(KJFastRealloc(mBuffer, capacity));
    if (grown == nullptr)
        return false;
    // Buffer and capacity change together, and only once the allocation has succeeded, so a
    // failure leaves both describing the old block.
    mBuffer = grown;
    mCapacity = capacity;
    return true;
}

bool cVXDBWriteRecordPackedFile::Resize(uint32_t length) {
    if (length > mCapacity) {
        // Grow by half again so that a record written in many pieces is not copied for every piece.
        const uint64_t grown = std::max<uint64_t>(length, mCapacity + mCapacity / 2);
        if (!Reserve(static_cast<uint32_t>(std::min<uint64_t>(grown, UINT32_MAX))))
            return false;
    }
    // Cutting keeps the buffer and its old bytes, so growing again has to clear them: cut from 200
    // to 100 and extended back, the record reads zeros from byte 100 on.
    if (length > mLength)
        std::memset(mBuffer + mLength, 0, length - mLength);
    mLength = length;
    return true;
}

bool cVXDBWriteRecordPackedFile::AppendByte(uint8_t value) {
    if (!Resize(mLength + 1))
        return false;
    // Resize has already raised mLength, so the new byte is the last one.
    mBuffer[mLength - 1] = value;
    return true;
}

// Leaves mPosition alone; callers that go on using the record reset it themselves.
void cVXDBWriteRecordPackedFile::FreeBuffer() {
    KJFastFree(mBuffer);
    mBuffer = nullptr;
    mLength = 0;
    mCapacity = 0;
}
