#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

class cIVXPersistDBSegment;
class cIVXPersistResourceManager;

// A listing of a folder's entries. With a resource manager that has a segment-cache segment, the listing
// is kept there in a record of its own together with the folder's modification time and reused while
// that time is unchanged, so an unchanged folder is not read again. A listing record that does not check
// out (its size, its texts, or a name that is not one bare component) is ignored and rebuilt; no listing
// is stored while the folder's time is the current second, since a change within that second would not
// show.
//
// Listing record: the time as 4 bytes (little-endian), the folder path and a 0 byte, then per entry a
// type byte (0x84 folder, 0x88 file), the name and a 0 byte, then one more 0 byte.
class cQVPersistDirectory {
public:
    static constexpr uint32_t kListingRecordType = 0x8CF2E796;
    static constexpr uint8_t kEntryFolder = 4;
    static constexpr uint8_t kEntryFile = 8;
    // Longest listing record taken from the cache.
    static constexpr uint32_t kMaxListingRecordSize = 64u << 20;
    static constexpr uint32_t kMaxNameLength = 255;

    // Lists `folder` (from its record when one is valid). A folder that cannot be read gives an empty
    // listing.
    cQVPersistDirectory(const cIVXString& folder, cIVXPersistResourceManager* manager);
    cQVPersistDirectory(const cQVPersistDirectory&) = delete;
    cQVPersistDirectory& operator=(const cQVPersistDirectory&) = delete;

    // Puts the cursor on the first entry; true when there is one.
    bool Reset();
    // Moves to the next entry; true while the cursor is on one.
    bool Advance();
    // The current entry's name; valid while the listing lives.
    const char* EntryName() const;
    // 4 folder, 8 file.
    uint32_t EntryType() const;
    // The folder path (with its separator) followed by the entry's name.
    cKJString EntryPath() const;

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(mEntries.size()); }
    // Whether the listing came from its record.
    bool WasServedFromRecord() const { return mFromRecord; }
    const cKJString& GetFolderPath() const { return mPath; }

    // The listing record's key for a folder path given with its separator.
    static cVXPersistResourceKey ListingKey(const cIVXString& folderPath);
    // Checks a listing (the record's bytes after the time) made for `folderPath` and, when `entries` is
    // given, fills it with the offsets of the entries' type bytes. False for anything a writer of this
    // form does not produce.
    static bool ParseListing(const uint8_t* bytes, size_t size, const cIVXString& folderPath,
                             std::vector<size_t>* entries);

private:
    bool ReadFromRecord(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& key, uint32_t time);
    void ReadFolder();
    void WriteRecord(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& key, uint32_t time);

    std::vector<uint8_t> mListing;
    std::vector<size_t> mEntries;
    size_t mCursor = 0;
    cKJString mPath;
    bool mFromRecord = false;
};
