#pragma once

// What the tests of the factories that keep a key list beside each record share: the list's type and
// readers of what a package segment holds.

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

} // namespace nQVKeyedRecordTest
