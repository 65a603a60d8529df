#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/VXPersistDBSerialRecord.h"
#include "text/KJString.h"

// Test helpers of the resource database: a serial record over a byte vector and a segment that keeps
// its records in a map. Header-only; every test program of resdb may include it.

// A readable and writable serial record over bytes in memory. Reads copy from the position and fail
// when fewer bytes remain, setting the error flag as a package's records do; writes overwrite at the
// position, extend the record and advance. Access flags are recorded but not enforced.
//
// Make it with new and hold it in a cKJAutoRefCount, or keep it on the stack as long as nothing takes
// and drops a reference to it (its Release would delete it).
class cVXMemoryRecord : public cVXPersistDBSerialRecord {
public:
    static constexpr uint32_t kNoLimit = 0xFFFFFFFF;

    explicit cVXMemoryRecord(std::vector<uint8_t> bytes = {}, bool littleEndian = kLittleEndian)
        : cVXPersistDBSerialRecord(nullptr, littleEndian), mBytes(std::move(bytes)) {}
    cVXMemoryRecord(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment,
                    std::vector<uint8_t> bytes, bool littleEndian = kLittleEndian)
        : cVXPersistDBSerialRecord(key, segment, littleEndian), mBytes(std::move(bytes)) {}

    const std::vector<uint8_t>& GetBytes() const { return mBytes; }
    // Replaces the content, moves the position to 0 and clears the error flag.
    void SetBytes(std::vector<uint8_t> bytes) {
        mBytes = std::move(bytes);
        mPosition = 0;
        mError = false;
    }
    // Writes that would make the record longer than `limit` bytes fail and write nothing.
    void SetWriteLimit(uint32_t limit) { mWriteLimit = limit; }

    bool GetFieldVoid(void* buffer, uint32_t size) override {
        if (size > mBytes.size() - mPosition) {
            mError = true;
            return false;
        }
        if (size != 0) {
            std::memcpy(buffer, mBytes.data() + mPosition, size);
        }
        mPosition += size;
        return true;
    }
    bool SetFieldVoid(const void* buffer, uint32_t size) override {
        const uint64_t end = uint64_t{mPosition} + size;
        if (end > mWriteLimit) {
            return false;
        }
        if (end > mBytes.size()) {
            mBytes.resize(end);
        }
        if (size != 0) {
            std::memcpy(mBytes.data() + mPosition, buffer, size);
        }
        mPosition = static_cast<uint32_t>(end);
        return true;
    }
    bool GetError() override { return mError; }
    uint32_t GetSize() override { return static_cast<uint32_t>(mBytes.size()); }
    bool SetSize(uint32_t size) override {
        if (size > mWriteLimit) {
            return false;
        }
        mBytes.resize(size);
        mPosition = std::min(mPosition, size);
        return true;
    }
    uint32_t GetPosition() override { return mPosition; }
    bool SeekAbsolute(uint32_t position) override {
        if (position > mBytes.size()) {
            return false;
        }
        mPosition = position;
        return true;
    }
    bool SeekRelative(int32_t distance) override {
        const int64_t target = int64_t{mPosition} + distance;
        if (target < 0 || target > static_cast<int64_t>(mBytes.size())) {
            return false;
        }
        mPosition = static_cast<uint32_t>(target);
        return true;
    }

    // These overloads of the base stay visible beside the overrides above.
    using cVXPersistDBSerialRecord::GetFieldVoid;
    using cVXPersistDBSerialRecord::SetFieldVoid;

private:
    std::vector<uint8_t> mBytes;
    uint32_t mPosition = 0;
    uint32_t mWriteLimit = kNoLimit;
    bool mError = false;
};

// A segment whose records are byte vectors in a map. OpenRecord hands out a cVXMemoryRecord holding a
// copy of the stored bytes (missing keys fail); CreateNewRecord an empty one opened for writing.
// CloseRecord stores the bytes of a record opened with write access, AbortRecord drops them.
//
// Make it with new and hold it in a cKJAutoRefCount. The test-side accessors (PutRecord, GetRecordBytes,
// GetRecordMap, GetOpenRecordCount) take no lock.
class cVXMemorySegment : public cVXPersistDBSegment {
public:
    cVXMemorySegment() = default;

    bool Init() override { return true; }
    bool Open(bool, bool forWriting) override {
        mOpen = true;
        mWritable = forWriting;
        return true;
    }
    bool AutoOpen(bool forReading, bool forWriting) override { return Open(forReading, forWriting); }
    bool IsOpen() override { return mOpen; }
    bool IsWritable() override { return mWritable; }
    bool Close() override {
        mOpen = false;
        mWritable = false;
        return true;
    }
    bool Flush() override { return true; }
    bool GetPath(cIVXString& path) override {
        path.Copy(mPath);
        return true;
    }
    bool SetPath(const cIVXString& path) override {
        mPath.Copy(path);
        return true;
    }
    uint32_t GetSegmentID() override { return mSegmentId; }
    void SetSegmentID(uint32_t id) override { mSegmentId = id; }

    void PutRecord(const cVXPersistResourceKey& key, std::vector<uint8_t> bytes) {
        mRecords[key] = std::move(bytes);
    }
    bool GetRecordBytes(const cVXPersistResourceKey& key, std::vector<uint8_t>& bytes) const {
        const auto found = mRecords.find(key);
        if (found == mRecords.end()) {
            return false;
        }
        bytes = found->second;
        return true;
    }
    const std::map<cVXPersistResourceKey, std::vector<uint8_t>>& GetRecordMap() const { return mRecords; }
    // Records handed out and not yet closed or aborted.
    int32_t GetOpenRecordCount() const { return mOpenRecords; }

protected:
    bool DoTestForRecord(const cVXPersistResourceKey& key) override { return mRecords.count(key) != 0; }
    uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) override {
        const auto found = mRecords.find(key);
        return found == mRecords.end() ? 0 : static_cast<uint32_t>(found->second.size());
    }
    bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      int32_t accessFlags) override {
        const auto found = mRecords.find(key);
        if (found == mRecords.end()) {
            return false;
        }
        HandOut(new cVXMemoryRecord(key, this, found->second), accessFlags, record);
        return true;
    }
    bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override {
        HandOut(new cVXMemoryRecord(key, this, {}), kAccessWrite, record);
        return true;
    }
    bool DoCloseRecord(cIVXPersistDBRecord* record) override {
        auto* memoryRecord = dynamic_cast<cVXMemoryRecord*>(record);
        if (memoryRecord == nullptr) {
            return false;
        }
        --mOpenRecords;
        if ((memoryRecord->GetAccessFlags() & kAccessWrite) != 0) {
            mRecords[memoryRecord->GetKey()] = memoryRecord->GetBytes();
        }
        return true;
    }
    bool DoAbortRecord(cIVXPersistDBRecord* record) override {
        if (dynamic_cast<cVXMemoryRecord*>(record) == nullptr) {
            return false;
        }
        --mOpenRecords;
        return true;
    }
    bool DoDeleteRecord(const cVXPersistResourceKey& key) override { return mRecords.erase(key) != 0; }
    // Copies up to `size` bytes and returns the number copied; 0 for a missing key.
    uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override {
        const auto found = mRecords.find(key);
        if (found == mRecords.end()) {
            return 0;
        }
        size = std::min(size, static_cast<uint32_t>(found->second.size()));
        if (size != 0) {
            std::memcpy(buffer, found->second.data(), size);
        }
        return size;
    }
    bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        mRecords[key].assign(bytes, bytes + size);
        return true;
    }
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override {
        return DoGetResourceKeyList(nullptr, filter);
    }
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override {
        uint32_t passed = 0;
        for (const auto& entry : mRecords) {
            if (filter == nullptr || filter->IsKeyIncluded(entry.first)) {
                ++passed;
                if (keys != nullptr) {
                    keys->push_back(entry.first);
                }
            }
        }
        return passed;
    }

private:
    void HandOut(cVXMemoryRecord* record, int32_t accessFlags, cIVXPersistDBRecord** out) {
        record->SetAccessFlags(accessFlags);
        record->AddRef();
        *out = record->AsIVXPersistDBRecord();
        ++mOpenRecords;
    }

    std::map<cVXPersistResourceKey, std::vector<uint8_t>> mRecords;
    cKJString mPath;
    uint32_t mSegmentId = 0;
    int32_t mOpenRecords = 0;
    bool mOpen = false;
    bool mWritable = false;
};
