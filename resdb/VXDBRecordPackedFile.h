#pragma once

#include <cstddef>
#include <cstdint>

#include "resdb/VXPersistDBSerialRecord.h"

// The base of the records a package segment hands out: a file-backed read record (kKindFile), a memory
// read record (kKindRAM) and a write record (kKindWrite). Each is a serial record whose parent is the
// segment; its package accesses go through the segment's locked span operations, so a record needs no
// lock of its own and is used by one thread at a time.
//
// Once DoPostClose ran (the access flags are 0), the seek and field operations fail. The objects live in
// the fast heap; `new` answers null when it is exhausted.
class cVXDBRecordPackedFile : public cVXPersistDBSerialRecord {
public:
    static constexpr uint32_t kKindFile = 1;
    static constexpr uint32_t kKindRAM = 2;
    static constexpr uint32_t kKindWrite = 3;
    // The byte order the segment gives its records: little-endian typed fields, as in the package.
    static constexpr bool kLittleEndian = true;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    ~cVXDBRecordPackedFile() override;

    uint32_t GetKind() const { return mKind; }
    // The error flag: set by a failed or out-of-range read of a file-backed record.
    bool GetError() override;

    // The segment calls this once it has closed or aborted the record (after storing a write record):
    // the access flags become 0, the parent is dropped and the record's data is let go.
    virtual void DoPostClose();
    virtual void SetError();

protected:
    cVXDBRecordPackedFile(uint32_t kind, const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                          bool littleEndian);

    bool IsEnded() { return GetAccessFlags() == 0; }
    // The parent segment's locked span operations; false without a parent or when it has no package.
    bool ReadFromParent(void* buffer, uint32_t packageOffset, uint32_t length);
    bool WriteToParent(const void* buffer, uint32_t packageOffset, uint32_t length);

private:
    uint32_t mKind;
    bool mError = false;
};
