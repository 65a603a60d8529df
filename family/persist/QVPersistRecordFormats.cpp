/*
 * Converts the group cache, its detail record and the name map between bytes and entry lists.
 * Numbers are little-endian and texts carry their length in front. The parsers draw on one bounded
 * cursor and stop at the first read that does not fit, while the writers append the same fields in
 * the same order, so a field added on one side must be added on the other. The two cache formats
 * start with a version that must match exactly; the name map starts straight with its count.
 */
#include "family/persist/QVPersistRecordFormats.h"

#include "files/KJByteOrder.h"

namespace nQVPersistRecordFormats {

namespace {

// A cursor over a record's bytes that refuses every read that does not fit.
class cReader {
public:
    // Null bytes count as an empty record, so the first read fails and nothing is dereferenced.
    cReader(const uint8_t* bytes, size_t size) : mBytes(bytes), mSize(bytes == nullptr ? 0 : size) {}

    size_t Left() const { return mSize - mPosition; }
    bool U32(uint32_t& value) {
        if (Left() < 4) {
            return false;
        }
        value = nKJByteOrder::LoadLittleEndian<uint32_t>(mBytes + mPosition);
        mPosition += 4;
        return true;
    }
    bool U64(uint64_t& value) {
        if (Left() < 8) {
            return false;
        }
        value = nKJByteOrder::LoadLittleEndian<uint64_t>(mBytes + mPosition);
        mPosition += 8;
        return true;
    }
    bool Text(std::string& text, uint32_t limit) {
        uint32_t length = 0;
        // The length is compared with what is left instead of being added to the position, so a
        // huge value cannot overflow. On failure the length itself has already been consumed; the
        // parsers give up at that point.
        if (!U32(length) || length > limit || length > Left()) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(mBytes + mPosition), length);
        mPosition += length;
        return true;
    }

private:
    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
};

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    uint8_t word[4];
    nKJByteOrder::StoreLittleEndian<uint32_t>(value, word);
    bytes.insert(bytes.end(), word, word + 4);
}

void PutU64(std::vector<uint8_t>& bytes, uint64_t value) {
    uint8_t word[8];
    nKJByteOrder::StoreLittleEndian<uint64_t>(value, word);
    bytes.insert(bytes.end(), word, word + 8);
}

// No terminator is written: "ab" becomes 02 00 00 00 61 62, and a 0 byte inside a text survives.
void PutText(std::vector<uint8_t>& bytes, const std::string& text) {
    PutU32(bytes, static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

} // namespace

// Appends to the caller's list as it goes. When it answers false, the entries read before the bad
// one are still in the list, so a caller must look at the result before using them.
bool ParseCache(const uint8_t* bytes, size_t size, tCacheEntries& entries) {
    cReader reader(bytes, size);
    uint32_t version = 0;
    uint32_t count = 0;
    if (!reader.U32(version) || version != kCacheVersion || !reader.U32(count)) {
        return false;
    }
    // The count is not trusted for any allocation; one that is too large ends at the first read
    // past the end.
    for (uint32_t i = 0; i < count; ++i) {
        std::pair<std::string, tGroupMapCacheEntry> entry;
        uint32_t groupCount = 0;
        if (!reader.Text(entry.first, kMaxPathLength) || !reader.U32(entry.second.stamp) ||
            !reader.U32(entry.second.defaultGroup) || !reader.U32(groupCount) ||
            groupCount > reader.Left() / 4) {
            return false;
        }
        // The check above bounds this allocation by the bytes present: with 10 bytes left, at most
        // 2 groups are accepted. It also means that the reads below cannot run short, so their
        // results are not looked at.
        entry.second.groups.resize(groupCount);
        for (uint32_t& group : entry.second.groups) {
            reader.U32(group);
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

void WriteCache(const tCacheEntries& entries, std::vector<uint8_t>& bytes) {
    PutU32(bytes, kCacheVersion);
    PutU32(bytes, static_cast<uint32_t>(entries.size()));
    for (const auto& [path, entry] : entries) {
        PutText(bytes, path);
        PutU32(bytes, entry.stamp);
        PutU32(bytes, entry.defaultGroup);
        PutU32(bytes, static_cast<uint32_t>(entry.groups.size()));
        for (uint32_t group : entry.groups) {
            PutU32(bytes, group);
        }
    }
}

bool ParseCacheDetail(const uint8_t* bytes, size_t size, tCacheEntries& entries) {
    cReader reader(bytes, size);
    uint32_t version = 0;
    uint32_t count = 0;
    if (!reader.U32(version) || version != kCacheDetailVersion || !reader.U32(count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Only the path, nanoseconds and size are filled in here. The stamp, default group and
        // groups come from the other cache format, and the path is what ties the two together.
        std::pair<std::string, tGroupMapCacheEntry> entry;
        if (!reader.Text(entry.first, kMaxPathLength) || !reader.U64(entry.second.nanoseconds) ||
            !reader.U64(entry.second.size)) {
            return false;
        }
        entry.second.hasDetail = true;
        entries.push_back(std::move(entry));
    }
    return true;
}

void WriteCacheDetail(const tCacheEntries& entries, std::vector<uint8_t>& bytes) {
    // The count stands before the entries, so those with detail are counted first: of 3 entries
    // with 2 detailed, 2 is written. Both loops must use the same condition, or the reader would
    // stop early or run past the end.
    uint32_t count = 0;
    for (const auto& entry : entries) {
        count += entry.second.hasDetail ? 1 : 0;
    }
    PutU32(bytes, kCacheDetailVersion);
    PutU32(bytes, count);
    for (const auto& [path, entry] : entries) {
        if (entry.hasDetail) {
            PutText(bytes, path);
            PutU64(bytes, entry.nanoseconds);
            PutU64(bytes, entry.size);
        }
    }
}

bool ParseNameMap(const uint8_t* bytes, size_t size, std::vector<tNamedKey>& names) {
    cReader reader(bytes, size);
    uint32_t count = 0;
    if (!reader.U32(count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        tNamedKey named;
        // Names have no limit of their own. The limit passed is what remains before the length is
        // read, so the check inside Text against the bytes after it is the one that decides.
        if (!reader.U32(named.group) || !reader.U32(named.instance) ||
            !reader.Text(named.name, static_cast<uint32_t>(reader.Left()))) {
            return false;
        }
        names.push_back(std::move(named));
    }
    return true;
}

void WriteNameMap(const std::vector<tNamedKey>& names, std::vector<uint8_t>& bytes) {
    PutU32(bytes, static_cast<uint32_t>(names.size()));
    for (const tNamedKey& named : names) {
        PutU32(bytes, named.group);
        PutU32(bytes, named.instance);
        PutText(bytes, named.name);
    }
}

} // namespace nQVPersistRecordFormats
