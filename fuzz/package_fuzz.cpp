// Opens the fuzz input as a package file, read-only and then writable, and reads every record it lists.
// A package that opens must read the same bytes through ReadRecord and through a record object; a
// writable open must fail exactly when the read-only one does and then leave the file as it was; after a
// deletion, a replacement and an addition in a package that opened, a reopen must read exactly the
// records read before with those changes. A record's size is the same through GetRecordSize, ReadRecord
// and a record object, and a compaction of the changed package keeps every record byte for byte.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Contents = std::map<cVXPersistResourceKey, Bytes>;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

constexpr size_t kMaxInput = 1 << 20;
// Larger records are listed but not read, to keep each run quick.
constexpr uint32_t kMaxRecordRead = 1 << 20;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

const std::string& PackagePath() {
    static const std::string path = "/tmp/package_fuzz_" + std::to_string(getpid()) + ".package";
    return path;
}

void WriteFile(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(PackagePath().c_str(), "wb");
    Check(file != nullptr);
    Check(size == 0 || std::fwrite(data, 1, size, file) == size);
    std::fclose(file);
}

Bytes ReadFile() {
    Bytes bytes;
    FILE* file = std::fopen(PackagePath().c_str(), "rb");
    Check(file != nullptr);
    uint8_t buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    std::fclose(file);
    return bytes;
}

Segment Make() {
    Segment segment(new cVXDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(cKJString(PackagePath().c_str()));
    return segment;
}

// Reads every listed record of a readable size both ways; records that cannot be read are left out.
Contents ReadAll(cVXDBSegmentPackedFile& segment) {
    Contents contents;
    cVXPersistResourceKeyList keys;
    const uint32_t count = segment.GetResourceKeyList(&keys, nullptr);
    Check(count == keys.size());
    for (const cVXPersistResourceKey& key : keys) {
        uint32_t size = 0;
        const uint32_t total = segment.ReadRecord(key, nullptr, size);
        Check(total != 0xFFFFFFFF);
        Check(segment.GetRecordSize(key) == total);
        // A record that is not compressed is exactly its stored bytes.
        if (!segment.GetRecordCompressed(key)) {
            Check(segment.GetRecordSizeRaw(key) == static_cast<int32_t>(total));
        }
        if (total > kMaxRecordRead) {
            continue;
        }
        Bytes bytes(total);
        size = total;
        const uint32_t read = segment.ReadRecord(key, bytes.data(), size);
        cIVXPersistDBRecord* record = nullptr;
        const bool opened = segment.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead);
        if (read != total) {
            // A record that cannot be read whole cannot be opened either, unless it is empty.
            Check(read == 0);
            if (opened) {
                record->Abort();
                record->Release();
            }
            continue;
        }
        Check(opened);
        Check(record->GetSize() == total);
        Bytes viaRecord(total);
        Check(total == 0 || record->GetFieldVoid(viaRecord.data(), total));
        Check(viaRecord == bytes);
        Check(record->Close());
        record->Release();
        contents.emplace(key, std::move(bytes));
    }
    return contents;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) {
        return 0;
    }
    WriteFile(data, size);
    Contents before;
    bool readable = false;
    {
        Segment segment = Make();
        readable = segment->Open(true, false);
        if (readable) {
            before = ReadAll(*segment);
            segment->Close();
        }
    }
    // The writable pass deletes the first listed record, replaces the last one and adds one, over two
    // flushes, so that free space from the package's own hole table is reused.
    const cVXPersistResourceKey added(0xF00D, 0xF00D, 0xF00D);
    const Bytes addedBytes(300, 'p');
    const Bytes replacementBytes(1000, 'q');
    Contents expected = before;
    {
        Segment segment = Make();
        const bool writable = segment->Open(true, true);
        Check(writable == (readable || size == 0));
        if (!writable) {
            Check(ReadFile() == Bytes(data, data + size));
            return 0;
        }
        if (segment->TestForRecord(added)) {
            return 0;
        }
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        if (!keys.empty()) {
            Check(segment->DeleteRecord(keys.front()));
            expected.erase(keys.front());
        }
        if (keys.size() > 1) {
            Check(segment->WriteRecord(keys.back(), replacementBytes.data(),
                                       static_cast<uint32_t>(replacementBytes.size())));
            expected[keys.back()] = replacementBytes;
        }
        Check(segment->Flush());
        Check(segment->WriteRecord(added, addedBytes.data(), static_cast<uint32_t>(addedBytes.size())));
        expected[added] = addedBytes;
        Check(segment->Close());
    }
    {
        Segment segment = Make();
        Check(segment->Open(true, false));
        Check(ReadAll(*segment) == expected);
        segment->Close();
    }
    // Compaction copies every record into a new file; the package must read exactly as before.
    Segment segment = Make();
    Check(segment->Open(true, true));
    if (segment->CompactDatabase()) {
        Check(ReadAll(*segment) == expected);
    }
    segment->Close();
    return 0;
}
