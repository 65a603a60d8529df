#pragma once

// What the tests of the factories that keep a key list beside each record share: the list's type, readers
// of what a package segment holds, and the refusal of records a factory cannot take.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVKeyedRecordTest {

constexpr uint32_t kKeyListType = 0xAC506764;

// The keys of the key list beside the record of `recordKey`, read again from `segment` through `system`;
// a test failure when the segment holds no such list.
inline std::vector<cVXPersistResourceKey> StoredKeys(cQVPersistSystem& system, cIVXPersistDBSegment& segment,
                                                     const cVXPersistResourceKey& recordKey) {
    const cVXPersistResourceKey listKey(kKeyListType, recordKey.group, recordKey.instance, recordKey.resource);
    EXPECT_TRUE(segment.TestForRecord(listKey));
    system.UnregisterResource(listKey);
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    if (!system.GetResource(listKey, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr) ||
        list == nullptr) {
        return {};
    }
    return list->Data();
}

// The bytes of the record of `key` in `segment`.
inline std::string RecordBytes(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key) {
    std::string bytes(segment.GetRecordSize(key), '\0');
    uint32_t size = uint32_t(bytes.size());
    segment.ReadRecord(key, bytes.data(), size);
    bytes.resize(size);
    return bytes;
}

// `factory` refuses to write `resource` into a new record of `otherKey`, whose type it keeps no records
// of, and saves no key list for it; and it refuses to make or read a resource from the record of
// `brokenKey`, which is written with three bytes that are no property set, leaving the out pointer alone.
inline void ExpectForeignAndBrokenRecordsRefused(cIVXPersistResourceFactory* factory, cIVXPersistDBSegment& segment,
                                                 cIVXPersistResource* resource, const cVXPersistResourceKey& otherKey,
                                                 const cVXPersistResourceKey& brokenKey) {
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment.CreateNewRecord(otherKey, &record));
    EXPECT_FALSE(factory->Write(resource, record));
    segment.AbortRecord(record);
    record->Release();
    EXPECT_FALSE(segment.TestForRecord(
        cVXPersistResourceKey(kKeyListType, otherKey.group, otherKey.instance, otherKey.resource)));

    ASSERT_TRUE(segment.WriteRecord(brokenKey, "\x01\x02\x03", 3));
    record = nullptr;
    ASSERT_TRUE(segment.OpenRecord(brokenKey, &record, cIVXPersistDBSegment::kAccessRead));
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_FALSE(factory->CreateInstance(record, cIVXPersistResource::kIID, &out, 0, nullptr));
    EXPECT_EQ(out, &sentinel);
    EXPECT_FALSE(factory->Read(resource, record));
    segment.CloseRecord(record);
    record->Release();
}

} // namespace nQVKeyedRecordTest
