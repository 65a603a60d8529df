#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

class cIQVPersistDBSegment;
class cIVXBuffer;

namespace nPendra {

// The stored form of one image-generation entry: 104 bytes, every multi-byte field big-endian, padding 0.
inline constexpr size_t kImageGenEntrySize = 104;
// The index record: version, count, then the entries.
inline constexpr uint32_t kImageGenIndexType = 0x43494745;   // "CIGE"
inline constexpr uint32_t kImageGenCreatorType = 0x43524944; // "CRID"
inline constexpr uint32_t kImageGenIndexVersion = 2;
inline constexpr uint32_t kImageGenPictureType = 0x856DDBAC;
// The largest side GetImage renders; its power-of-two texture would be larger still.
inline constexpr uint32_t kImageGenMaxSide = 4096;

void StoreImageGenEntry(const cJQImageGenData& entry, uint8_t* bytes);
cJQImageGenData LoadImageGenEntry(const uint8_t* bytes);

// Resource keys ordered as four unsigned words: type, group, instance, resource.
struct cImageGenKeyLess {
    bool operator()(const cVXPersistResourceKey& a, const cVXPersistResourceKey& b) const;
};

// The UI controller's image-generation cache: pictures of items for the pickers, bins and previews,
// decoded from the cache package "cigen" in the user-data folder, or rendered with a one-slot brush and
// stored there; and the sorted fragments of each character bin. The controller holds one and forwards
// to it. Main thread only: rendering runs the brush to completion inside GetImage.
class cJQImageGenCache {
public:
    using tEntries = std::vector<cJQImageGenData>;
    using tEntryMap = std::map<cVXPersistResourceKey, tEntries, cImageGenKeyLess>;

    cJQImageGenCache() = default;
    cJQImageGenCache(const cJQImageGenCache&) = delete;
    cJQImageGenCache& operator=(const cJQImageGenCache&) = delete;
    ~cJQImageGenCache();

    // Empties the map, opens (or creates) the cache package in the user-data folder and reads every index
    // record of version 2 that the resource manager lists, then the package's creator id (a fresh one
    // when it holds none). Without the user-data folder or the persistence system the map stays empty.
    void LoadImageGenCache();
    // Writes the creator id, then each index record into the writable segment that takes it, holding the
    // entries whose picture lives in that segment. Nothing without a cache package.
    void SaveImageGenCache();
    // The entries of the item key; an empty vector is made for a new key.
    tEntries& GetIGenArray(const cVXPersistResourceKey& key);
    // The picture the request describes: from the cache when an entry matches (false), else rendered now
    // and stored (true). `*out` gets a new reference, or null when none could be made (false). A `group` of
    // 0 stores under the package's default group. A request of a width or height of 0 or above
    // kImageGenMaxSide gives false without rendering.
    bool GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group);
    // The creator id read from the cache package, or made when it held none.
    const cQVLID* GetCreatorId() const { return &mCreatorId; }
    // A copy of the bin's sorted fragments, loaded once per bin key (an empty list stays kept when the bin
    // does not load).
    tFragmentList GetBinFragments(const cVXPersistResourceKey& bin);
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin);

    // The cache package, borrowed; null before LoadImageGenCache or when it could not be opened.
    cIQVPersistDBSegment* CacheSegment() const { return mCacheSegment; }
    const tEntryMap& Entries() const { return mEntries; }

private:
    // The first entry of the item's vector that the request matches, or null.
    cJQImageGenData* Find(const cJQImageGenData& request);
    // Decodes the entry's stored picture into a new buffer; false when the record is missing or bad.
    bool Decode(const cJQImageGenData& entry, cIVXBuffer** out);
    // Renders the entry's picture into a power-of-two texture; false when the item does not load or the
    // kind is unknown. `refresh` asks the character core to composite again.
    bool Render(cJQImageGenData& entry, cIVXBuffer** out, bool refresh);
    // Stores the picture in the segment that takes a new picture key of the group, setting the entry's
    // image key.
    void Store(cJQImageGenData& entry, cIVXBuffer* picture, uint32_t group);
    void ReadIndexRecord(const cVXPersistResourceKey& key);
    void WriteIndexRecord(const cVXPersistResourceKey& key);
    cVXPersistResourceKey OwnIndexKey() const;

    cKJAutoRefCount<cIQVPersistDBSegment> mCacheSegment;
    tEntryMap mEntries;
    cQVLID mCreatorId;
    std::map<cVXPersistResourceKey, tFragmentList, cImageGenKeyLess> mFragments;
};

} // namespace nPendra
