/*
 * Pins down the bytes of the cache, cache detail and name map records, and what the parsers do
 * with damaged ones. Exact byte vectors fix the layout of the cache and the name map, and round
 * trips check that the fields survive. The remaining tests change the version, cut the data at
 * every length or forge the counts. A parser returns false when data is missing but still hands
 * over the entries it read whole, so callers must look at both the result and the list.
 */
#include "family/persist/QVPersistRecordFormats.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace nQVPersistRecordFormats;

// The two entries differ on purpose: the first has groups and a detail, the second has an empty
// group list and no detail.
tCacheEntries TwoEntries() {
    tCacheEntries entries(2);
    entries[0].first = "%UserDataDir%/downloads/custom.package";
    entries[0].second.stamp = 1700000000;
    entries[0].second.defaultGroup = 0x7F123456;
    entries[0].second.groups = {0x1C0532FA, 0x7F123456};
    entries[0].second.hasDetail = true;
    entries[0].second.nanoseconds = 1700000000123456789ull;
    entries[0].second.size = 4096;
    entries[1].first = "%GameDataDir%/res/ui/panels.files";
    entries[1].second.stamp = 5;
    entries[1].second.groups = {};
    return entries;
}

TEST(QVPersistRecordFormats, EmptyCacheIsVersionAndZeroCount) {
    std::vector<uint8_t> bytes;
    WriteCache({}, bytes);
    // The first word is version 4, the second the entry count.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0}));
    tCacheEntries entries;
    EXPECT_TRUE(ParseCache(bytes.data(), bytes.size(), entries));
    EXPECT_TRUE(entries.empty());
}

TEST(QVPersistRecordFormats, CacheFieldsAreLittleEndianInOrder) {
    tCacheEntries one(1);
    one[0].first = "ab";
    one[0].second.stamp = 0x01020304;
    one[0].second.defaultGroup = 0x7F000001;
    one[0].second.groups = {0x11223344};
    std::vector<uint8_t> bytes;
    WriteCache(one, bytes);
    // In order: version 4, count 1, path length 2, the path, stamp, default group, group count 1
    // and the group. The path has no terminator or padding, so the stamp starts at offset 14 and
    // the record is 30 bytes long.
    const std::vector<uint8_t> expected = {4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 4, 3, 2, 1,
                                           1, 0, 0, 0x7F, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(bytes, expected);
}

TEST(QVPersistRecordFormats, CacheAndDetailRoundTrip) {
    const tCacheEntries entries = TwoEntries();
    std::vector<uint8_t> main;
    std::vector<uint8_t> detail;
    WriteCache(entries, main);
    WriteCacheDetail(entries, detail);
    tCacheEntries read;
    tCacheEntries details;
    ASSERT_TRUE(ParseCache(main.data(), main.size(), read));
    ASSERT_TRUE(ParseCacheDetail(detail.data(), detail.size(), details));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].first, entries[0].first);
    EXPECT_EQ(read[0].second.groups, entries[0].second.groups);
    EXPECT_EQ(read[1].second.stamp, 5u);
    // Only the entry that has a detail is in the detail record.
    ASSERT_EQ(details.size(), 1u);
    EXPECT_EQ(details[0].first, entries[0].first);
    EXPECT_EQ(details[0].second.nanoseconds, entries[0].second.nanoseconds);
    EXPECT_EQ(details[0].second.size, 4096u);
}

TEST(QVPersistRecordFormats, OtherVersionsLoadNothing) {
    for (uint32_t version : {0u, 3u, 5u}) {
        std::vector<uint8_t> bytes;
        WriteCache(TwoEntries(), bytes);
        // The version is stored low byte first, so changing one byte is enough. The rest stays
        // valid, which leaves the version as the only reason to fail.
        bytes[0] = static_cast<uint8_t>(version);
        tCacheEntries read;
        EXPECT_FALSE(ParseCache(bytes.data(), bytes.size(), read)) << version;
        EXPECT_TRUE(read.empty()) << version;
    }
}

// Every cut of a record keeps exactly the entries that lie whole before the cut.
TEST(QVPersistRecordFormats, TruncatedRecordsKeepWholeEntriesOnly) {
    std::vector<uint8_t> bytes;
    WriteCache(TwoEntries(), bytes);
    const tCacheEntries all = TwoEntries();
    std::vector<uint8_t> first;
    WriteCache(tCacheEntries(all.begin(), all.begin() + 1), first);
    // Both records begin with the same eight bytes of version and count, so the length of the
    // one-entry record is also where the first entry ends in the longer one. Here that is 8 + 4 +
    // 38 + 4 + 4 + 4 + 8 = 70.
    const size_t firstEnd = first.size();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        tCacheEntries read;
        // Fails even at cut 70, where one entry is complete, because the count still promises two.
        EXPECT_FALSE(ParseCache(bytes.data(), cut, read)) << cut;
        EXPECT_EQ(read.size(), cut >= firstEnd ? 1u : 0u) << cut;
    }
    std::vector<uint8_t> names;
    WriteNameMap({{1, 2, "first"}, {3, 4, "second"}}, names);
    for (size_t cut = 0; cut < names.size(); ++cut) {
        std::vector<tNamedKey> read;
        EXPECT_FALSE(ParseNameMap(names.data(), cut, read)) << cut;
        // The count takes 4 bytes, the two key words and the name length 12, and "first" 5, so
        // cuts from 21 upwards keep one name.
        EXPECT_EQ(read.size(), cut >= 4 + 12 + 5 ? 1u : 0u) << cut;
    }
}

// Counts far beyond what the bytes hold read what is there and allocate nothing more.
TEST(QVPersistRecordFormats, HugeCountsReadOnlyWhatIsThere) {
    struct tCase {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t entries;
    };
    // In the group case the path is empty and the count is 0x3FFFFFFF, which would need 0xFFFFFFFC
    // bytes of groups. The entry is dropped because its groups are not there.
    const std::vector<tCase> cases = {
        {"entry count", {4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"group count", {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3F}, 0},
        {"path length", {4, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'x'}, 0},
    };
    for (const tCase& c : cases) {
        tCacheEntries read;
        EXPECT_FALSE(ParseCache(c.bytes.data(), c.bytes.size(), read)) << c.what;
        EXPECT_EQ(read.size(), c.entries) << c.what;
    }
    std::vector<uint8_t> names;
    WriteNameMap({{7, 8, "kept"}}, names);
    // Raises the stored count from 1 to 0xFFFFFFFF while the entry behind it stays intact.
    names[0] = 0xFF;
    names[1] = 0xFF;
    names[2] = 0xFF;
    names[3] = 0xFF;
    // Adds a second entry whose name length is 0x7FFFFFFF with no text after it. Parsing has to
    // stop there and keep the first.
    names.insert(names.end(), {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
    std::vector<tNamedKey> read;
    EXPECT_FALSE(ParseNameMap(names.data(), names.size(), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "kept");
    EXPECT_EQ(read[0].group, 7u);
}

TEST(QVPersistRecordFormats, NameMapBytes) {
    std::vector<uint8_t> bytes;
    WriteNameMap({{0x7F000001, 9, "ab"}}, bytes);
    // Unlike the cache, the name map has no version word and starts with its count.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0x7F, 9, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}));
    std::vector<tNamedKey> read;
    EXPECT_TRUE(ParseNameMap(bytes.data(), bytes.size(), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "ab");
}

} // namespace
