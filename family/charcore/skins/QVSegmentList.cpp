/*
 * Looks up, adds and removes segments in a catalog's list. The three public functions share one
 * linear search by segment id, so they agree on what counts as listed.
 */
#include "family/charcore/skins/QVSegmentList.h"

#include <algorithm>

namespace nQVMKRCore {

namespace {

// Compares ids and not pointers, so another object with the same id matches. Listed references are
// used without a null check; a null one must not enter the list.
tCatalogSegments::const_iterator FindSegment(const tCatalogSegments& segments,
                                             cIVXPersistDBSegment& segment) {
    const uint32_t id = segment.GetSegmentID();
    return std::find_if(
        segments.begin(), segments.end(),
        [id](const cKJAutoRefCount<cIVXPersistDBSegment>& listed) { return listed->GetSegmentID() == id; });
}

} // namespace

bool ListsSegment(const tCatalogSegments& segments, cIVXPersistDBSegment* segment) {
    return segment != nullptr && FindSegment(segments, *segment) != segments.end();
}

bool ListSegmentOnce(tCatalogSegments& segments, cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    if (FindSegment(segments, *segment) == segments.end()) {
        segments.emplace_back(segment);
    }
    return true;
}

bool UnlistSegment(tCatalogSegments& segments, cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    const auto listed = FindSegment(segments, *segment);
    if (listed == segments.end()) {
        return false;
    }
    // Also drops the list's reference to the segment.
    segments.erase(listed);
    return true;
}

} // namespace nQVMKRCore
