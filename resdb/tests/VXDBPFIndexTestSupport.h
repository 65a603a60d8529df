#pragma once

#include <algorithm>
#include <tuple>
#include <vector>

#include "resdb/VXDBPFIndex.h"

namespace vx::testing {

using IndexRecords = std::vector<cVXDBPFIndexRecordTGI>;

// Orders index entries by type, group, instance and resource, so that indexes of every kind compare.
inline bool IndexRecordKeyLess(const cVXDBPFIndexRecordTGI& a, const cVXDBPFIndexRecordTGI& b) {
    return std::tie(a.key.type, a.key.group, a.key.instance, a.key.resource) <
           std::tie(b.key.type, b.key.group, b.key.instance, b.key.resource);
}

// Every entry of the index, in key order.
inline IndexRecords SortedIndexRecords(const cIVXDBPFIndex& index) {
    IndexRecords records(index.GetSize());
    index.Write(records.data(), nullptr);
    std::sort(records.begin(), records.end(), IndexRecordKeyLess);
    return records;
}

} // namespace vx::testing
