#pragma once

#include <cstdint>
#include <memory>

#include "files/KJFile.h"
#include "resdb/VXDBRecordPackedFile.h"

// A write record: collects a record's new contents until the segment stores them when the record is
// closed (WriteRecordToParent), or drops them when it is aborted.
//
// The contents stay in memory until a write reaches kSpillSize bytes; then they move, once, into a
// temporary file named from "Record_%08x_" and the key's type, which is removed when the record ends or
// is destroyed. A failed spill leaves the record working in memory. Either way the record behaves the
// same: the position may be set beyond the end, and a write there extends the record with zero bytes.
class cVXDBWriteRecordPackedFile : public cVXDBRecordPackedFile {
public:
    static constexpr uint32_t kSpillSize = 2000000;
    // Bytes moved per call between a spill file and the package.
    static constexpr uint32_t kCopyPieceSize = 16384;

    // An empty record with read and write access.
    cVXDBWriteRecordPackedFile(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                               bool littleEndian);
    // A record holding a copy of `size` bytes (a decompressed record), with read and write access.
    // When the copy cannot be allocated the record starts empty and HasContents() is false.
    cVXDBWriteRecordPackedFile(const void* data, uint32_t size, const cVXPersistResourceKey& key,
                               cIVXPersistDBSegment* segment, bool littleEndian);
    // Closes and removes a spill file that is still there.
    ~cVXDBWriteRecordPackedFile() override;

    // Makes the `size` bytes at `packageOffset` (read through the parent segment) the record's contents,
    // in a spill file when they exceed kSpillSize. False when they could not be read whole; the record
    // is then empty and should not be handed out.
    bool LoadFromParent(uint32_t packageOffset, uint32_t size);
    // False only when the copy constructor could not allocate its bytes.
    bool HasContents() const { return mHasContents; }
    // Whether the contents live in a spill file now.
    bool IsSpilled() const { return mSpillFile != nullptr; }
    // The spill file's path (empty when none); for diagnostics.
    const cIVXString& GetSpillPath() const;

    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;
    bool GetFieldVoid(void* buffer, uint32_t size) override;
    bool SetFieldVoid(const void* buffer, uint32_t size) override;
    // 0 once the record ended.
    uint32_t GetSize() override;
    // Cuts the record, or extends it with zero bytes; the position stays where it was.
    bool SetSize(uint32_t size) override;
    uint32_t GetPosition() override;
    // Any position is accepted, also beyond the end.
    bool SeekAbsolute(uint32_t position) override;
    bool SeekRelative(int32_t distance) override;

    // Drops the contents and removes a spill file.
    void DoPostClose() override;

    // Copies the first `length` bytes of the contents to the package at `packageOffset` through the
    // parent segment. False at the first failed read or write, or when the record ended.
    virtual bool WriteRecordToParent(uint32_t packageOffset, uint32_t length);

private:
    static constexpr uint32_t kMinimumCapacity = 128;
    // Appends shorter than this at the end of the contents grow the buffer byte by byte.
    static constexpr uint32_t kByteAppendSize = 64;

    // In memory.
    bool Reserve(uint32_t capacity);
    bool Resize(uint32_t length);
    bool AppendByte(uint8_t value);
    void FreeBuffer();
    bool WriteInMemory(const void* data, uint32_t size);

    // Spill file (VXDBWriteRecordPackedFileSpill.cpp).
    bool CreateSpillFile();
    void DiscardSpillFile();
    bool SpillAndWrite(const void* data, uint32_t size);
    bool LoadIntoSpillFile(uint32_t packageOffset, uint32_t size);

    uint8_t* mBuffer = nullptr;
    uint32_t mLength = 0;
    uint32_t mCapacity = 0;
    uint32_t mPosition = 0;
    std::unique_ptr<cKJFile> mSpillFile;
    // A spill was tried; it is tried at most once until the record ends.
    bool mSpilled = false;
    bool mHasContents = true;
};
