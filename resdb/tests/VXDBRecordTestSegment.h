#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "resdb/VXDBRecordPackedFile.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/internal/VXDBPackedFileAccess.h"
#include "text/KJString.h"

// Test helper of the package records: a segment over one real file that answers the package-file access
// the records use, and ends records the way a package segment does (a closed write record is stored at
// StoreOffset(), then every ended record gets DoPostClose). It hands out no records of its own: tests
// make them with this segment as parent. Header-only.
//
// It counts its span calls, so that a test can tell a read served from a record's window from one that
// went to the file.
class cVXDBRecordTestSegment : public cVXPersistDBSegment, public cIVXDBPackedFileAccess {
public:
    static constexpr bool kReadOnly = false;
    static constexpr bool kWritable = true;

    cVXDBRecordTestSegment(const std::string& path, bool writable) : mFile(path.c_str()) {
        mFile.Open(writable ? cIVXFile::kAccessReadWrite : cIVXFile::kAccessRead,
                   writable ? cIVXFile::kOpenAlways : cIVXFile::kOpenExisting, cIVXFile::kShareRead);
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXDBPackedFileAccess::kIID)
            return cVXPersistDBSegment::QueryInterface(iid, out);
        *out = static_cast<cIVXDBPackedFileAccess*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return cVXPersistDBSegment::AddRef(); }
    uint32_t Release() override { return cVXPersistDBSegment::Release(); }

    bool ReadFileSpan(void* buffer, uint32_t packageOffset, uint32_t length) override {
        ++mReadCalls;
        mLastReadLength = length;
        return mFile.SeekToPosition(static_cast<int32_t>(packageOffset)) ==
                   static_cast<int32_t>(packageOffset) &&
               mFile.Read(buffer, length);
    }
    bool WriteFileSpan(const void* buffer, uint32_t packageOffset, uint32_t length) override {
        ++mWriteCalls;
        return mFile.SeekToPosition(static_cast<int32_t>(packageOffset)) ==
                   static_cast<int32_t>(packageOffset) &&
               mFile.Write(buffer, length);
    }

    // The package bytes, written directly to the file at offset 0.
    bool Fill(const std::vector<uint8_t>& bytes) {
        return mFile.SeekToPosition(0) == 0 && mFile.SetLength(0) &&
               mFile.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) && mFile.Flush();
    }
    // `length` bytes of the file at `offset`; empty when they cannot be read.
    std::vector<uint8_t> FileBytes(uint32_t offset, uint32_t length) {
        std::vector<uint8_t> bytes(length);
        if (!ReadFileSpan(bytes.data(), offset, length))
            bytes.clear();
        return bytes;
    }

    void SetStoreOffset(uint32_t offset) { mStoreOffset = offset; }
    uint32_t StoreOffset() const { return mStoreOffset; }
    // The result of the last WriteRecordToParent run by a close.
    bool LastStoreResult() const { return mLastStoreResult; }
    uint32_t ReadCalls() const { return mReadCalls; }
    uint32_t LastReadLength() const { return mLastReadLength; }
    uint32_t WriteCalls() const { return mWriteCalls; }
    void ResetCounts() { mReadCalls = mWriteCalls = mLastReadLength = 0; }

    bool Init() override { return true; }
    bool Open(bool, bool) override { return false; }
    bool AutoOpen(bool, bool) override { return false; }
    bool IsOpen() override { return mFile.IsOpen(); }
    bool IsWritable() override { return false; }
    bool Close() override { return false; }
    bool Flush() override { return mFile.Flush(); }
    bool GetPath(cIVXString& path) override {
        mFile.GetPath(path);
        return true;
    }
    bool SetPath(const cIVXString&) override { return false; }
    uint32_t GetSegmentID() override { return 0; }
    void SetSegmentID(uint32_t) override {}

protected:
    bool DoTestForRecord(const cVXPersistResourceKey&) override { return false; }
    uint32_t DoGetRecordSize(const cVXPersistResourceKey&) override { return 0xFFFFFFFF; }
    bool DoOpenRecord(const cVXPersistResourceKey&, cIVXPersistDBRecord**, int32_t) override { return false; }
    bool DoCreateNewRecord(const cVXPersistResourceKey&, cIVXPersistDBRecord**) override { return false; }
    bool DoCloseRecord(cIVXPersistDBRecord* record) override { return EndRecord(record, true); }
    bool DoAbortRecord(cIVXPersistDBRecord* record) override { return EndRecord(record, false); }
    bool DoDeleteRecord(const cVXPersistResourceKey&) override { return false; }
    uint32_t DoReadRecord(const cVXPersistResourceKey&, void*, uint32_t& size) override {
        size = 0;
        return 0xFFFFFFFF;
    }
    bool DoWriteRecord(const cVXPersistResourceKey&, const void*, uint32_t) override { return false; }
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter*) override { return 0; }
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList*, cIVXPersistResourceKeyFilter*) override {
        return 0;
    }

private:
    bool EndRecord(cIVXPersistDBRecord* record, bool store) {
        auto* packed = dynamic_cast<cVXDBRecordPackedFile*>(record);
        if (packed == nullptr)
            return false;
        if (store && (packed->GetAccessFlags() & cIVXPersistDBSegment::kAccessWrite) != 0) {
            auto* writeRecord = static_cast<cVXDBWriteRecordPackedFile*>(packed);
            mLastStoreResult = writeRecord->WriteRecordToParent(mStoreOffset, writeRecord->GetSize());
        }
        packed->DoPostClose();
        return true;
    }

    cKJFile mFile;
    uint32_t mStoreOffset = 0;
    bool mLastStoreResult = false;
    uint32_t mReadCalls = 0;
    uint32_t mLastReadLength = 0;
    uint32_t mWriteCalls = 0;
};
