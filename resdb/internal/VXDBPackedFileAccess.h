#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// The package-file access that a package segment gives to the records it hands out. A record reaches it
// through its parent: GetParentSegment(cIVXDBPackedFileAccess::kIID, &out) on the record, which is the
// segment's QueryInterface, so the record holds one reference to the answer and releases it when done.
//
// Offsets are package offsets: relative to the segment's starting offset, as in the index. Both calls take
// the segment's lock and run its lazy open first, so records use them without holding the lock themselves.
// They never throw and leave nothing half-done that the caller must undo.
//
// What the segment calls on its records (resdb/VXDBRecordPackedFile.h and the three record headers):
// - cVXDBRecordPackedFile::GetKind() tells the three record kinds apart (kKindFile, kKindRAM, kKindWrite).
// - cVXDBWriteRecordPackedFile: the (key, segment, order) constructor then LoadFromParent(offset, size) for
//   a stored record opened for writing (false: do not hand it out), or the (data, size, ...) constructor
//   for decompressed bytes (HasContents() false: the copy could not be allocated).
// - DoPostClose() after it closed or aborted a record (and after storing a write record): the record
//   drops its access flags, its parent and its data; every later operation on it fails.
// - cVXDBWriteRecordPackedFile::GetSize() and WriteRecordToParent(offset, length) when it stores a closed
//   write record: the record copies its first `length` bytes to the package at `offset` through
//   WriteFileSpan below.
// - cVXDBReadRecordPackedFile::GetRecordOffset()/GetSize() and cVXDBReadRecordRAM::GetBlock()/GetSize()
//   to open a second read record over what an open one reads.
class cIVXDBPackedFileAccess : public cIVXUnknown {
public:
    // A private id of this library: only package segments answer it, and only its records ask for it.
    static constexpr uint32_t kIID = 0x4A6DB0A1;

    // Reads exactly `length` bytes at `packageOffset` into `buffer`. False when the segment is not open or
    // fewer bytes could be read; `buffer` may then be partly written.
    virtual bool ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length) = 0;
    // Writes `length` bytes from `buffer` at `packageOffset`. False when the segment is not open for
    // writing or the write failed.
    virtual bool WriteFileSpan(const void* buffer, uint32_t packageOffset, uint32_t length) = 0;

protected:
    ~cIVXDBPackedFileAccess() = default;
};
