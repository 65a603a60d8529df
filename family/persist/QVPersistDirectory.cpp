/*
 * Builds a folder's listing as one block of bytes and walks it with a cursor. The constructor
 * first tries the record in the cache segment, which must carry the folder's current modification
 * time and pass ParseListing; failing that, it reads the folder and may store the result.
 * ReadFolder produces the same layout that ParseListing checks, so both sources fill mListing and
 * mEntries alike. The entry accessors then work from those two alone, without going back to the
 * folder or the cache.
 */
#include "family/persist/QVPersistDirectory.h"

#include <cstring>
#include <ctime>

#include "files/KJByteOrder.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"

namespace {

constexpr uint8_t kEntryTypeBit = 0x80;
constexpr uint32_t kTimeSize = 4;

bool EndsWithSeparator(const cKJString& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

// One bare component: no separator, not "." or "..", no control character, not too long.
bool IsBareName(const uint8_t* name, size_t length) {
    if (length == 0 || length > cQVPersistDirectory::kMaxNameLength) {
        return false;
    }
    if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) {
        return false;
    }
    // Bytes from 0x80 up pass, so names outside ASCII are accepted.
    for (size_t i = 0; i < length; ++i) {
        if (name[i] < 0x20 || name[i] == 0x7F || name[i] == '/' || name[i] == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace

// Two folder paths can share a CRC, and so a key. ParseListing settles that by comparing the path
// stored in the listing with the one asked for.
cVXPersistResourceKey cQVPersistDirectory::ListingKey(const cIVXString& folderPath) {
    return {kListingRecordType, 0, nKJHash::CRC32(folderPath.ToChar(), nKJHash::kFoldCase), 0};
}

// For the path "C:\a\" and one file "b", the path takes bytes 0 to 4 and its 0 byte is at 5. The
// type byte is then at 6, the name at 7 and its 0 byte at 8; adding the name length 1 plus 2 moves
// the position from 6 to 9, where the closing 0 must be the last of 10 bytes. The offsets reach
// the caller only on success.
bool cQVPersistDirectory::ParseListing(const uint8_t* bytes, size_t size, const cIVXString& folderPath,
                                       std::vector<size_t>* entries) {
    if (bytes == nullptr || size < 2) {
        return false;
    }
    const void* pathEnd = std::memchr(bytes, 0, size);
    if (pathEnd == nullptr) {
        return false;
    }
    const size_t pathLength = static_cast<size_t>(static_cast<const uint8_t*>(pathEnd) - bytes);
    if (!folderPath.IsEqual(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(pathLength), false)) {
        return false;
    }
    std::vector<size_t> found;
    size_t position = pathLength + 1;
    while (true) {
        if (position >= size) {
            return false;
        }
        if (bytes[position] == 0) {
            // The closing empty text must be the last byte.
            if (position + 1 != size) {
                return false;
            }
            break;
        }
        const uint8_t type = bytes[position];
        if (type != (kEntryTypeBit | kEntryFolder) && type != (kEntryTypeBit | kEntryFile)) {
            return false;
        }
        const uint8_t* name = bytes + position + 1;
        // The position is below the size here, so the remaining length cannot wrap; it is 0 when
        // the type byte is the last byte, and the search then finds nothing.
        const void* nameEnd = std::memchr(name, 0, size - position - 1);
        if (nameEnd == nullptr) {
            return false;
        }
        const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(nameEnd) - name);
        if (!IsBareName(name, nameLength)) {
            return false;
        }
        found.push_back(position);
        position += nameLength + 2;
    }
    if (entries != nullptr) {
        *entries = std::move(found);
    }
    return true;
}

cQVPersistDirectory::cQVPersistDirectory(const cIVXString& folder, cIVXPersistResourceManager* manager)
    : mPath(folder) {
    cIVXPersistDBSegment* cache = manager != nullptr ? manager->GetSegmentCacheSegment() : nullptr;
    // The separator is added before the key is made, so a folder given with or without its
    // trailing backslash gets the same key, and EntryPath can simply append a name.
    if (!EndsWithSeparator(mPath)) {
        mPath += '\\';
    }
    const cVXPersistResourceKey key = ListingKey(mPath);
    cKJString timePath(mPath);
    timePath.pop_back();
    // Taken before the folder is read: if a change during the read moves the time on, the stored
    // stamp no longer matches and the next listing is read afresh.
    const int64_t modified = cKJFile::GetTime(timePath, cKJFile::kTimeModification);
    const uint32_t time = static_cast<uint32_t>(modified);
    // A time of 0 counts as no usable time, and the cache is then neither read nor written.
    const bool cacheable = cache != nullptr && time != 0;
    if (cacheable && ReadFromRecord(cache, key, time)) {
        mFromRecord = true;
        return;
    }
    ReadFolder();
    // A folder changed again within this second would keep its time: its listing is not kept.
    if (cacheable && modified < static_cast<int64_t>(std::time(nullptr))) {
        WriteRecord(cache, key, time);
    }
}

bool cQVPersistDirectory::ReadFromRecord(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& key,
                                         uint32_t time) {
    cIVXPersistDBRecord* raw = nullptr;
    if (!cache->OpenRecord(key, &raw, cIVXPersistDBSegment::kAccessRead) || raw == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record(raw);
    // The holder has its own reference by now, so the one that came with OpenRecord is given back.
    raw->Release();
    bool accepted = false;
    const uint32_t size = record->GetSize();
    uint8_t stamp[kTimeSize];
    // The size is checked before the buffer is allocated, so a damaged record cannot ask for more
    // than the limit. It must also exceed the 4 bytes of the time, which keeps the subtraction
    // below from wrapping.
    if (size > kTimeSize && size <= kMaxListingRecordSize && record->GetFieldVoid(stamp, kTimeSize) &&
        nKJByteOrder::LoadLittleEndian<uint32_t>(stamp) == time) {
        // Read into locals first, so that a refused record leaves the members empty for
        // ReadFolder, which appends to mEntries without clearing it.
        std::vector<uint8_t> listing(size - kTimeSize);
        std::vector<size_t> entries;
        if (record->GetFieldVoid(listing.data(), static_cast<uint32_t>(listing.size())) &&
            ParseListing(listing.data(), listing.size(), mPath, &entries)) {
            mListing = std::move(listing);
            mEntries = std::move(entries);
            accepted = true;
        }
    }
    record->Close();
    return accepted;
}

void cQVPersistDirectory::ReadFolder() {
    mListing.assign(mPath.begin(), mPath.end());
    mListing.push_back(0);
    cKJDirectory directory(mPath, cKJDirectory::kReadNow);
    const uint32_t count = directory.GetDirectoryEntryCount();
    for (uint32_t i = 0; i < count; ++i) {
        const cKJDirectoryEntry* entry = directory.GetNthEntry(i);
        if (entry == nullptr) {
            break;
        }
        const cKJString& name = entry->GetName();
        const uint8_t type = entry->IsFolder() ? kEntryFolder : kEntryFile;
        // Entries are kept as offsets rather than pointers, because mListing may move in memory as
        // it grows.
        mEntries.push_back(mListing.size());
        mListing.push_back(kEntryTypeBit | type);
        mListing.insert(mListing.end(), name.begin(), name.end());
        mListing.push_back(0);
    }
    mListing.push_back(0);
}

void cQVPersistDirectory::WriteRecord(cIVXPersistDBSegment* cache, const cVXPersistResourceKey& key,
                                      uint32_t time) {
    // Only a listing that a later reader accepts is kept (names with separators or control characters
    // are listed, but not remembered).
    if (!ParseListing(mListing.data(), mListing.size(), mPath, nullptr) ||
        mListing.size() + kTimeSize > kMaxListingRecordSize) {
        return;
    }
    cIVXPersistDBRecord* raw = nullptr;
    if (!cache->OpenRecord(key, &raw, cIVXPersistDBSegment::kAccessWrite) || raw == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record(raw);
    raw->Release();
    uint8_t stamp[kTimeSize];
    nKJByteOrder::StoreLittleEndian<uint32_t>(time, stamp);
    const uint32_t total = static_cast<uint32_t>(mListing.size()) + kTimeSize;
    // An existing record may be longer than the new listing. It is cut to the exact total, since
    // ParseListing refuses bytes after the closing 0.
    const bool written = record->SeekAbsolute(0) && record->SetFieldVoid(stamp, kTimeSize) &&
                         record->SetFieldVoid(mListing.data(), static_cast<uint32_t>(mListing.size())) &&
                         (record->GetSize() == total || record->SetSize(total));
    if (written) {
        record->Close();
    } else {
        // A partly written record is given up rather than closed as if it were complete.
        record->Abort();
    }
}

bool cQVPersistDirectory::Reset() {
    mCursor = 0;
    return !mEntries.empty();
}

// The cursor stops one past the last entry, so further calls keep answering false until Reset.
bool cQVPersistDirectory::Advance() {
    if (mCursor < mEntries.size()) {
        ++mCursor;
    }
    return mCursor < mEntries.size();
}

const char* cQVPersistDirectory::EntryName() const {
    if (mCursor >= mEntries.size()) {
        return "";
    }
    return reinterpret_cast<const char*>(mListing.data() + mEntries[mCursor] + 1);
}

uint32_t cQVPersistDirectory::EntryType() const {
    if (mCursor >= mEntries.size()) {
        return 0;
    }
    // Strips the marker bit, so 0x84 gives 4 and 0x88 gives 8.
    return mListing[mEntries[mCursor]] & ~kEntryTypeBit & 0xFF;
}

cKJString cQVPersistDirectory::EntryPath() const {
    cKJString path(mPath);
    path += EntryName();
    return path;
}
