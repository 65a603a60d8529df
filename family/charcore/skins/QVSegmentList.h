#pragma once

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"

// The segment lists of the character-data catalogs: segments in the order added, each held once and told
// apart by segment id. Main thread only.
namespace nQVMKRCore {

using tCatalogSegments = std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>;

// Whether a segment of the same id is listed; false for null.
bool ListsSegment(const tCatalogSegments& segments, cIVXPersistDBSegment* segment);
// Appends the segment (one reference held) unless one of its id is listed; false only for null.
bool ListSegmentOnce(tCatalogSegments& segments, cIVXPersistDBSegment* segment);
// Removes the first segment of the same id; false for null and when none is listed.
bool UnlistSegment(tCatalogSegments& segments, cIVXPersistDBSegment* segment);

} // namespace nQVMKRCore
