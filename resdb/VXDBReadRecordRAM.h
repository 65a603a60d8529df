#pragma once

#include <cstdint>

#include "resdb/VXDBRecordPackedFile.h"

class cVXDBPFSharedMemoryBlock;

// A read record over bytes already in memory (a small record read whole, or a decompressed one), kept in
// a shared block that every memory record of the same package record holds a reference to.
//
// Positions run from 0 to the size: a seek must land below the size. A read past the end (or with no
// block) returns false and sets the error flag (GetError), as a file-backed record's does. SetFieldVoid
// overwrites bytes in the block, seen by every record sharing it; it never extends the record and must end
// before its last byte. The record cannot be resized.
class cVXDBReadRecordRAM : public cVXDBRecordPackedFile {
public:
    // Adds a reference to `block` (may be null: every read then fails), which holds `size` data bytes.
    cVXDBReadRecordRAM(cVXDBPFSharedMemoryBlock* block, uint32_t size, const cVXPersistResourceKey& key,
                       cIVXPersistDBSegment* segment, bool littleEndian);
    // Releases the block when still held.
    ~cVXDBReadRecordRAM() override;

    // Borrowed; null once the record was ended.
    cVXDBPFSharedMemoryBlock* GetBlock() const { return mBlock; }

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    bool GetFieldVoid(void* buffer, uint32_t size) override;
    bool SetFieldVoid(const void* buffer, uint32_t size) override;
    uint32_t GetSize() override;
    // False.
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;

    void DoPostClose() override;

private:
    void ReleaseBlock();

    cVXDBPFSharedMemoryBlock* mBlock;
    uint32_t mPosition = 0;
    uint32_t mSize;
};
