#pragma once

#include <cstdint>

#include "resdb/VXDBRecordPackedFile.h"

constexpr uint32_t kVXDBReadRecordPackedFileBufferSize = 4096;

// A read record over an uncompressed record stored in the package. Small reads are served from a window
// of kVXDBReadRecordPackedFileBufferSize record bytes, refilled from the package as the position moves;
// a read larger than the window goes straight from the package into the caller's buffer.
//
// Positions run from 0 to the size: a seek must land below the size. A read that would pass the end, or
// whose package read fails, returns false and sets the error flag (GetError). The record cannot be
// written or resized.
class cVXDBReadRecordPackedFile : public cVXDBRecordPackedFile {
public:
    // A record of `size` bytes at `recordOffset` in the package (relative to the segment's starting
    // offset), with read access and `segment` as its parent.
    cVXDBReadRecordPackedFile(uint32_t recordOffset, uint32_t size, const cVXPersistResourceKey& key,
                              cIVXPersistDBSegment* segment, bool littleEndian);
    ~cVXDBReadRecordPackedFile() override;

    uint32_t GetRecordOffset() const { return mRecordOffset; }

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    bool GetFieldVoid(void* buffer, uint32_t size) override;
    // False: the record is read only.
    bool SetFieldVoid(const void* buffer, uint32_t size) override;
    uint32_t GetSize() override;
    // False.
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;

    void DoPostClose() override;

    // `length` bytes at `packageOffset` from the parent segment; sets the error flag on failure.
    virtual bool ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length);
    // `length` bytes from the position through the window, refilling it as needed; advances.
    virtual bool ReadBufferSpan(void* buffer, uint32_t length);
    // The window's bytes from the position on; 0 when the window does not hold the position.
    virtual uint32_t BytesInBuffer();

private:
    static constexpr uint32_t kWindowEmpty = 0xFFFFFFFF;

    bool WindowHolds(uint32_t position) const;

    uint32_t mRecordOffset;
    uint32_t mPosition = 0;
    uint32_t mSize;
    uint32_t mWindowStart = kWindowEmpty;
    uint32_t mWindowFill = 0;
    uint8_t mWindow[kVXDBReadRecordPackedFileBufferSize];
};
