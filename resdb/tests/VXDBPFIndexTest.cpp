/*
 * Tests the static, compressed and modifiable index kinds, mostly by running the same records and
 * expectations through each of them. Small helpers build records, write the matching disk list
 * byte by byte and construct a chosen kind directly, so a test need not depend on how the
 * factories pick a kind. Most tests read records into an index, look keys up, and compare the
 * answers with the input or with worked totals. The others cover what differs between kinds:
 * overflow pairs, the reused lookup result, refused changes, conversion, and storage per entry.
 * Lookups take two switches, first promote and then demote, which allow matches on another
 * resource number.
 */
#include "resdb/VXDBPFIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "files/KJByteOrder.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "resdb/internal/VXDBPFIndexCompressed.h"
#include "resdb/internal/VXDBPFIndexModifiable.h"
#include "resdb/internal/VXDBPFIndexStatic.h"
#include "resdb/tests/VXDBPFIndexTestSupport.h"

namespace {

using Key = cVXPersistResourceKey;
using Records = std::vector<cVXDBPFIndexRecordTGI>;
using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;

// A decompressed size of 0xFFFFFFFF means "same as size", so the default gives an uncompressed
// record. A record whose real decompressed size is 0xFFFFFFFF cannot be built here.
cVXDBPFIndexRecordTGI Rec(uint32_t type, uint32_t group, uint32_t instance, uint32_t resource,
                          uint32_t offset, uint32_t size, uint32_t decompressed = 0xFFFFFFFF,
                          bool committed = true) {
    return {cVXDBPFKeyTGI(type, group, instance, resource),
            cVXDBPFRecordDataInfo(offset, size, decompressed == 0xFFFFFFFF ? size : decompressed, committed)};
}

// The on-disk list written independently of the index code.
ivector<uint8_t> DiskList(const Records& records, uint32_t keyType) {
    ivector<uint8_t> bytes;
    // Appends one little-endian word. The position is taken before the resize and the pointer
    // after it, because growing the vector may move its storage.
    auto put = [&](uint32_t word) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        StoreLittleEndian(word, bytes.data() + at);
    };
    for (const auto& r : records) {
        put(r.key.type);
        put(r.key.group);
        put(r.key.instance);
        // Key type 1 leaves the resource out, giving 5 words or 20 bytes per entry; key type 2
        // keeps it, giving 24 bytes.
        if (keyType == 2)
            put(r.key.resource);
        put(r.data.offset);
        put(r.data.size);
    }
    return bytes;
}

// Distinct keys over a few types and groups, records back to back from offset 96.
Records MakeRecords(uint32_t count, uint32_t seed = 1) {
    // The standard fixes the output of this generator, so the same count and seed give the same
    // records on each run and tests can rely on them.
    std::mt19937 random(seed);
    Records records;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, bool> used;
    uint32_t offset = 96;
    while (records.size() < count) {
        // The value ranges matter to tests that look for absent keys: types stay within 0x1000 to
        // 0x1006, instances below 3000 and resources below 3. About one group in five is 0, and
        // most resources are 0.
        const uint32_t type = 0x1000 + random() % 7;
        const uint32_t group = random() % 5 == 0 ? 0 : 0x20000 + random() % 11;
        const uint32_t instance = random() % 3000;
        const uint32_t resource = random() % 4 == 0 ? random() % 3 : 0;
        // emplace reports false for a key already drawn. The draw is then dropped before the
        // offset moves, so the extents stay back to back without gaps.
        if (!used.emplace(std::make_tuple(type, group, instance, resource), true).second)
            continue;
        // Sizes run from 1 to 900, so no record is empty and each offset is larger than the one
        // before. Sorting by offset therefore has a single possible result.
        const uint32_t size = 1 + random() % 900;
        records.push_back(Rec(type, group, instance, resource, offset, size));
        offset += size;
    }
    return records;
}

enum class eKind { kStatic, kCompressed, kModifiable };
const eKind kAllKinds[] = {eKind::kStatic, eKind::kCompressed, eKind::kModifiable};
const char* KindName(eKind kind) {
    return kind == eKind::kStatic ? "static" : kind == eKind::kCompressed ? "compressed" : "modifiable";
}

// Builds the requested kind whatever the record count, unlike the factories, so a compressed index
// of one record or a static one of 700 can be tested. For an empty list the data pointer may be
// null and the count is 0.
std::unique_ptr<cIVXDBPFIndex> MakeIndex(eKind kind, const Records& records,
                                         cIVXPersistDBSegmentNamespace* keyNamespace = nullptr) {
    std::unique_ptr<cIVXDBPFIndex> index;
    if (kind == eKind::kStatic)
        index = std::make_unique<cVXDBPFIndexStatic>();
    if (kind == eKind::kCompressed)
        index = std::make_unique<cVXDBPFIndexCompressed>();
    if (kind == eKind::kModifiable)
        index = std::make_unique<cVXDBPFIndexModifiable>();
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed read the index is still handed back.
    EXPECT_TRUE(index->Read(records.data(), static_cast<uint32_t>(records.size()), keyNamespace));
    return index;
}

using vx::testing::SortedIndexRecords;

// Global keys have their group raised by 1000; local group 13 has no global form.
class cShiftNamespace : public cIVXPersistDBSegmentNamespace {
public:
    // The reference counting calls are stubs with fixed results. Nothing here deletes the object,
    // so tests can keep it on the stack.
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The subtraction is unsigned and always reported as a success. A group below 1000 wraps: 13
    // becomes 13 - 1000 = 4294966309, a value the namespace test takes into account.
    bool TranslateToLocalKey(const Key& key, Key& local) override {
        local = Key(key.type, key.group - 1000, key.instance, key.resource);
        return true;
    }
    bool TranslateToGlobalKey(const Key& key, Key& global) override {
        // Returns before writing to global, so the caller's output key is left as it was when
        // there is no translation.
        if (key.group == 13)
            return false;
        global = Key(key.type, key.group + 1000, key.instance, key.resource);
        return true;
    }
    uint32_t GetNamespaceID() override { return 0xFFFFFFFF; }
    void SetNamespaceID(uint32_t) override {}
};

// Pins the limits at which both factories switch kind: no entries give a modifiable index, 1 to 63
// a static one, 64 and more a compressed one.
TEST(VXDBPFIndex, KindIsChosenByEntryCount) {
    struct Case {
        uint32_t count;
        eKind kind;
    };
    const Case kCases[] = {{0, eKind::kModifiable},
                           {1, eKind::kStatic},
                           {63, eKind::kStatic},
                           {64, eKind::kCompressed},
                           {500, eKind::kCompressed}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        const Records records = MakeRecords(c.count);
        // Key type 2 is needed because two generated keys may differ only in their resource, which
        // key type 1 would drop.
        const auto bytes = DiskList(records, 2);
        auto fromDisk = nVXDBPFIndex::CreateFromDiskIndex(bytes.data(), c.count, nullptr, 2);
        auto fromRecords = nVXDBPFIndex::CreateFromRecords(records.data(), c.count, nullptr);
        for (cIVXDBPFIndex* index : {fromDisk.get(), fromRecords.get()}) {
            ASSERT_NE(nullptr, index);
            EXPECT_EQ(c.count, index->GetSize());
            EXPECT_EQ(c.kind == eKind::kStatic, dynamic_cast<cVXDBPFIndexStatic*>(index) != nullptr);
            EXPECT_EQ(c.kind == eKind::kCompressed, dynamic_cast<cVXDBPFIndexCompressed*>(index) != nullptr);
            EXPECT_EQ(c.kind == eKind::kModifiable, index->IsModifiable());
        }
    }
    // An unknown key type is refused with a null result even when the list is empty and there is
    // nothing to parse.
    EXPECT_EQ(nullptr, nVXDBPFIndex::CreateFromDiskIndex(nullptr, 0, nullptr, 3));
}

TEST(VXDBPFIndex, TooManyOverflowPairsFallBackToStatic) {
    Records records;
    // The loop runs one past the limit on purpose. Each size of 0x10000 needs an overflow pair, so
    // the list asks for kMaxOverflowPairs + 1 of them.
    for (uint32_t i = 0; i <= nVXDBPFIndex::kMaxOverflowPairs; ++i) {
        records.push_back(Rec(1, 2, i, 0, 96, 0x10000));
    }
    cVXDBPFIndexCompressed compressed;
    EXPECT_FALSE(compressed.Read(records.data(), static_cast<uint32_t>(records.size()), nullptr));
    // A failed read must leave the index empty, not partly filled.
    EXPECT_TRUE(compressed.IsEmpty());
    auto index =
        nVXDBPFIndex::CreateFromRecords(records.data(), static_cast<uint32_t>(records.size()), nullptr);
    EXPECT_NE(nullptr, dynamic_cast<cVXDBPFIndexStatic*>(index.get()));
    // With one record fewer the count equals the limit and the same object reads successfully. The
    // limit is thus inclusive, and a failed read does not spoil the index for the next one.
    records.pop_back();
    EXPECT_TRUE(compressed.Read(records.data(), static_cast<uint32_t>(records.size()), nullptr));
}

TEST(VXDBPFIndex, StaticBucketCountsStepBySix) {
    // The bucket count is the entry count rounded down to a multiple of 6, plus 1. For 64 entries
    // that is 60 + 1 = 61, and for 5 it is 0 + 1 = 1, so there is a bucket even when the index is
    // empty.
    const std::pair<uint32_t, uint32_t> kCases[] = {{0, 1}, {5, 1}, {6, 7}, {11, 7}, {12, 13}, {64, 61}};
    for (const auto& [count, buckets] : kCases) {
        SCOPED_TRACE(count);
        cVXDBPFIndexStatic index;
        const Records records = MakeRecords(count);
        index.Read(records.data(), count, nullptr);
        EXPECT_EQ(buckets, index.GetBucketCount());
        // 28 bytes per record, 4 per bucket with one extra position, and a fixed 32. For 64
        // entries: 1792 + 62 * 4 + 32 = 2072.
        EXPECT_EQ(count * 28 + (buckets + 1) * 4 + 32, index.GetMemoryFootprint());
    }
}

TEST(VXDBPFIndex, EveryKindFindsEveryKeyAndReportsTotals) {
    const Records records = MakeRecords(700);
    uint64_t stored = 0;
    uint64_t farthest = 0;
    for (const auto& r : records) {
        stored += r.data.size;
        // The offset is widened before the addition, so the end of an extent is computed in 64
        // bits and cannot wrap.
        farthest = std::max<uint64_t>(farthest, uint64_t{r.data.offset} + r.data.size);
    }
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, records);
        EXPECT_EQ(700u, index->GetSize());
        EXPECT_FALSE(index->IsEmpty());
        EXPECT_EQ(stored, index->GetTotalCompressedBytes());
        // The generated records have equal stored and decompressed sizes, so both totals must
        // agree.
        EXPECT_EQ(stored, index->GetTotalDecompressedBytes());
        EXPECT_EQ(farthest, index->GetFarthestFileExtent());
        for (const auto& r : records) {
            // With both switches off only the exact key may match, so a neighbour that differs in
            // its resource alone cannot hide a missing entry.
            const cVXDBPFRecordDataInfo* data = index->FindRecord(r.key.ToKey(), false, false);
            ASSERT_NE(nullptr, data);
            EXPECT_EQ(r.data.offset, data->offset);
            EXPECT_EQ(r.data.size, data->size);
            EXPECT_EQ(r.data.size, data->GetDecompressedSize());
        }
        // Both switches are on here to give a wrong match every chance. Instance 5000 and type
        // 0x9999 lie outside what MakeRecords generates, so neither key can exist.
        EXPECT_EQ(nullptr, index->FindRecord(Key(0x1000, 0, 5000, 0), true, true));
        EXPECT_EQ(nullptr, index->FindRecord(Key(0x9999, 0x20001, 1, 0), true, true));
        // Each kind lists its entries in its own order, so both sides are sorted by key before
        // they are compared.
        Records sorted = records;
        std::sort(sorted.begin(), sorted.end(), vx::testing::IndexRecordKeyLess);
        EXPECT_TRUE(sorted == SortedIndexRecords(*index)) << "every entry must come back exactly";
    }
}

// An empty index has extent 0, counts no keys, and passes validation against any range tried here,
// since there is no record that could fall outside it.
TEST(VXDBPFIndex, EmptyIndexesReportNothing) {
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, {});
        EXPECT_TRUE(index->IsEmpty());
        EXPECT_EQ(0u, index->GetFarthestFileExtent());
        EXPECT_EQ(nullptr, index->FindRecord(Key(1, 2, 3), true, true));
        EXPECT_EQ(0u, index->GetKeyList(nullptr, nullptr));
        EXPECT_TRUE(index->Validate(0, 96));
    }
}

// Promotion lets a key with resource 0 match an entry with another resource. Demotion lets a key
// with a nonzero resource match the entry with resource 0. In both cases type, group and instance
// must still be equal.
TEST(VXDBPFIndex, LegacyPromotionAndDemotion) {
    // Offsets tell the entries apart.
    const Records records = {Rec(7, 8, 1, 0, 1000, 10), Rec(7, 8, 2, 5, 2000, 10), Rec(7, 8, 2, 3, 3000, 10),
                             Rec(7, 8, 9, 0, 4000, 10)};
    struct Case {
        const char* name;
        Key key;
        bool promote;
        bool demote;
        // Several offsets are accepted where more than one entry qualifies: key (7, 8, 2, 0) may
        // be promoted to resource 5 at offset 2000 or to resource 3 at 3000.
        std::vector<uint32_t> accepted; // empty: not found
    };
    const Case kCases[] = {
        {"exact key", Key(7, 8, 2, 5), false, false, {2000}},
        {"demote to resource 0", Key(7, 8, 1, 7), false, true, {1000}},
        {"no demote without the switch", Key(7, 8, 1, 7), true, false, {}},
        {"promote to any resource", Key(7, 8, 2, 0), true, false, {2000, 3000}},
        {"no promote without the switch", Key(7, 8, 2, 0), false, true, {}},
        {"demote needs an entry of resource 0", Key(7, 8, 2, 9), false, true, {}},
        {"other instance", Key(7, 8, 3, 0), true, true, {}},
    };
    for (eKind kind : kAllKinds) {
        auto index = MakeIndex(kind, records);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.name);
            const cVXDBPFRecordDataInfo* data = index->FindRecord(c.key, c.promote, c.demote);
            // Leaves the iteration here because there is no record to read an offset from.
            if (c.accepted.empty()) {
                EXPECT_EQ(nullptr, data);
                continue;
            }
            ASSERT_NE(nullptr, data);
            EXPECT_NE(c.accepted.end(), std::find(c.accepted.begin(), c.accepted.end(), data->offset));
        }
    }
    // The compressed kind takes the smallest resource number.
    auto compressed = MakeIndex(eKind::kCompressed, records);
    // Resource 3 wins over resource 5 although 5 comes first in the input, so the choice does not
    // depend on read order.
    EXPECT_EQ(3000u, compressed->FindRecord(Key(7, 8, 2, 0), true, false)->offset);
}

// Adding and deleting must fail without side effects on the read-only kinds. They differ in one
// point: the static kind still lets a caller change the data of an existing record in place.
TEST(VXDBPFIndex, ReadOnlyKindsRefuseChanges) {
    const Records records = MakeRecords(70);
    const Key key = records[5].key.ToKey();
    for (eKind kind : {eKind::kStatic, eKind::kCompressed}) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, records);
        // Filled with values that no record has, so the check below can tell that a refused delete
        // left the output parameter untouched.
        cVXDBPFRecordDataInfo out(1, 2, 3, false);
        EXPECT_FALSE(index->AddRecord(Key(1, 1, 1), cVXDBPFRecordDataInfo(5, 5, 5, false)));
        EXPECT_FALSE(index->DeleteRecord(key, out, false, false));
        EXPECT_EQ(cVXDBPFRecordDataInfo(1, 2, 3, false), out);
        EXPECT_EQ(70u, index->GetSize());
        EXPECT_FALSE(index->IsModifiable());
    }
    auto compressed = MakeIndex(eKind::kCompressed, records);
    // FindRecord of this kind answers from a reused scratch record, and a change made there would
    // not reach the stored entry. It therefore returns null for modification.
    EXPECT_EQ(nullptr, compressed->FindRecordToModify(key, false, false));
    auto fixed = MakeIndex(eKind::kStatic, records);
    cVXDBPFRecordDataInfo* data = fixed->FindRecordToModify(key, false, false);
    ASSERT_NE(nullptr, data);
    // The pointer leads to the stored record itself, so the write shows up in the next lookup
    // without any further call.
    data->offset = 4242;
    EXPECT_EQ(4242u, fixed->FindRecord(key, false, false)->offset);
}

// The static kind keeps the flag it was given. The compressed kind reports committed, and the
// modifiable kind also has its records committed after Read, though a record added later with
// AddRecord keeps its own flag.
TEST(VXDBPFIndex, CommittedBitsFollowTheKind) {
    const Records records = {Rec(1, 1, 1, 0, 100, 5, 5, false), Rec(1, 1, 2, 0, 200, 5, 5, true)};
    struct Case {
        eKind kind;
        bool firstCommitted;
    };
    for (const Case& c :
         {Case{eKind::kStatic, false}, Case{eKind::kCompressed, true}, Case{eKind::kModifiable, true}}) {
        SCOPED_TRACE(KindName(c.kind));
        auto index = MakeIndex(c.kind, records);
        EXPECT_EQ(c.firstCommitted, index->FindRecord(Key(1, 1, 1), false, false)->IsCommitted());
        EXPECT_TRUE(index->FindRecord(Key(1, 1, 2), false, false)->IsCommitted());
    }
}

TEST(VXDBPFIndex, CompressedKeepsLargeSizesInTheOverflowTable) {
    // The first record needs an overflow pair for its stored size and the second only for its
    // decompressed size. The third, at 0xFFFE, is still held without one, which gives the expected
    // count of 2.
    const Records records = {Rec(1, 1, 1, 0, 100, 0x10000), Rec(1, 1, 2, 0, 0x10100, 50, 0x20000),
                             Rec(1, 1, 3, 0, 0x20000, 0xFFFE, 0xFFFE), Rec(2, 1, 3, 0, 0x30000, 40)};
    cVXDBPFIndexCompressed index;
    ASSERT_TRUE(index.Read(records.data(), 4, nullptr));
    EXPECT_EQ(2u, index.GetOverflowCount());
    // The result is read out before the next FindRecord call, because that call reuses the record
    // behind this pointer.
    const cVXDBPFRecordDataInfo* large = index.FindRecord(Key(1, 1, 1), false, false);
    EXPECT_EQ(0x10000u, large->size);
    EXPECT_EQ(0x10000u, large->GetDecompressedSize());
    EXPECT_EQ(0x20000u, index.FindRecord(Key(1, 1, 2), false, false)->GetDecompressedSize());
    EXPECT_EQ(0xFFFEu, index.FindRecord(Key(1, 1, 3), false, false)->size);

    // Raising the decompressed size of an entry that had no overflow pair moves it into the table
    // and takes the count from 2 to 3. Its stored size of 40 must survive the move.
    ASSERT_TRUE(index.SetDecompressedSize(Key(2, 1, 3), 0x40000));
    EXPECT_EQ(3u, index.GetOverflowCount());
    const cVXDBPFRecordDataInfo* moved = index.FindRecord(Key(2, 1, 3), false, false);
    EXPECT_EQ(40u, moved->size);
    EXPECT_EQ(0x40000u, moved->GetDecompressedSize());
    EXPECT_TRUE(moved->IsCompressed());
    // The totals must count the real sizes of overflow entries and follow the change just made:
    // 65536 + 50 + 65534 + 40 = 131160 stored bytes.
    EXPECT_EQ(0x10000u + 50 + 0xFFFE + 40, index.GetTotalCompressedBytes());
    EXPECT_EQ(0x10000u + 0x20000 + 0xFFFE + 0x40000, index.GetTotalDecompressedBytes());
    // The last record ends at 0x30028, just past the third one, which ends at 0x2FFFE.
    EXPECT_EQ(0x30000u + 40, index.GetFarthestFileExtent());
    EXPECT_FALSE(index.SetDecompressedSize(Key(9, 9, 9), 1));
    // Comes to 192 bytes for 4 entries, 3 overflow pairs and 2 groups, the groups being the type
    // and group pairs (1, 1) and (2, 1).
    EXPECT_EQ(4u * 16 + 3 * 8 + 3 * 16 + 56, index.GetMemoryFootprint());
}

// Pins the lifetime of a lookup result: the pointer stays valid but its content belongs to the
// latest lookup. Callers that need two results at once must copy the first.
TEST(VXDBPFIndex, CompressedScratchIsOverwrittenByTheNextLookup) {
    const Records records = {Rec(1, 1, 1, 0, 100, 5), Rec(1, 1, 2, 0, 200, 6)};
    cVXDBPFIndexCompressed index;
    index.Read(records.data(), 2, nullptr);
    const cVXDBPFRecordDataInfo* first = index.FindRecord(Key(1, 1, 1), false, false);
    const uint32_t firstOffset = first->offset;
    index.FindRecord(Key(1, 1, 2), false, false);
    EXPECT_EQ(100u, firstOffset);
    // The pointer obtained for instance 1 now shows the data of instance 2.
    EXPECT_EQ(200u, first->offset);
}

TEST(VXDBPFIndex, CompressedFindsGroupsThatShareAHomeSlot) {
    // Three groups: (1,0) and (4,0) both have home slot 1 of 3; slot 0 has none.
    const Records records = {Rec(1, 0, 1, 0, 100, 1), Rec(4, 0, 1, 0, 200, 1), Rec(2, 0, 1, 0, 300, 1),
                             Rec(4, 0, 2, 0, 400, 1)};
    cVXDBPFIndexCompressed index;
    index.Read(records.data(), 4, nullptr);
    // Four records make three groups because two of them share the pair (4, 0).
    EXPECT_EQ(3u, index.GetGroupCount());
    EXPECT_EQ(100u, index.FindRecord(Key(1, 0, 1), false, false)->offset);
    EXPECT_EQ(200u, index.FindRecord(Key(4, 0, 1), false, false)->offset);
    EXPECT_EQ(400u, index.FindRecord(Key(4, 0, 2), false, false)->offset);
    EXPECT_EQ(300u, index.FindRecord(Key(2, 0, 1), false, false)->offset);
    // Home slot 1 holds another group; home slot 0 holds a group chained from slot 1.
    EXPECT_EQ(nullptr, index.FindRecord(Key(7, 0, 1), true, true));
    // The home slot is the sum of type and group modulo the number of groups. Type 7 gives 7 % 3 =
    // 1, an occupied home with a chain to walk, and type 3 gives 0, a home no group of this index
    // has. Both searches must end without a match.
    EXPECT_EQ(nullptr, index.FindRecord(Key(3, 0, 1), true, true));

    // Many groups crowding few homes.
    Records crowded;
    for (uint32_t g = 0; g < 300; ++g) {
        for (uint32_t i = 0; i < 3; ++i) {
            // 600, 900 and g * 300 are all multiples of 300, and there are 300 groups, so each sum
            // leaves remainder 0 and all the groups compete for one home slot.
            crowded.push_back(Rec(g % 4 == 0 ? 600 : 900, g * 300, i, 0, 1000 + g * 10 + i, 1));
        }
    }
    cVXDBPFIndexCompressed many;
    many.Read(crowded.data(), static_cast<uint32_t>(crowded.size()), nullptr);
    EXPECT_EQ(300u, many.GetGroupCount());
    for (const auto& r : crowded) {
        const cVXDBPFRecordDataInfo* data = many.FindRecord(r.key.ToKey(), false, false);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(r.data.offset, data->offset);
    }
}

TEST(VXDBPFIndex, CompressedSearchesGroupsOfEverySizeAndLongChains) {
    // Group sizes 1 to 40, instances spaced by 4 and resources 0 and 1, so every search edge is met;
    // types and groups that share one sum put all groups on one home and its chain.
    Records records;
    uint32_t offset = 100;
    for (uint32_t size = 1; size <= 40; ++size) {
        for (uint32_t i = 0; i < size; ++i) {
            // The sum of type and group is 0xE00 for each size. Entries come in pairs: i = 0 and 1
            // give instance 8 with resources 0 and 1, i = 2 and 3 give instance 12, up to instance
            // 84 in the group of 40.
            records.push_back(Rec(0x500 + size, 0x900 - size, 8 + (i / 2) * 4, i % 2, offset, 1));
            offset += 1;
        }
    }
    // Many more groups whose sums fall on a few values, as small type and group numbers give.
    for (uint32_t i = 0; i < 3000; ++i) {
        // 23 and 101 have no common factor, so the first 2323 steps give distinct pairs and the
        // rest add second entries to some of them. The sums take only 123 values. The odd
        // multiplier keeps the instances distinct even though the product wraps at 32 bits.
        records.push_back(Rec(0x10000 + i % 23, i % 101, i * 2654435761u, 0, offset, 1));
        offset += 1;
    }
    cVXDBPFIndexCompressed index;
    ASSERT_TRUE(index.Read(records.data(), static_cast<uint32_t>(records.size()), nullptr));
    for (const auto& r : records) {
        const cVXDBPFRecordDataInfo* data = index.FindRecord(r.key.ToKey(), false, false);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(r.data.offset, data->offset);
    }
    struct Case {
        const char* name;
        uint32_t instance;
        uint32_t resource;
    };
    // Aimed at the edges of the search inside a group, whose instances start at 8 and step by 4.
    // In the smallest groups a "between two" key lies past the last entry instead, and must still
    // be absent.
    const Case kAbsent[] = {{"below the first", 0, 0},  {"between two", 10, 0},     {"between two", 13, 1},
                            {"above the last", 500, 0}, {"above the last", 500, 1}, {"other resource", 8, 2}};
    for (uint32_t size = 1; size <= 40; ++size) {
        for (const Case& c : kAbsent) {
            SCOPED_TRACE(std::string(c.name) + " in a group of " + std::to_string(size));
            EXPECT_EQ(nullptr, index.FindRecord(Key(0x500 + size, 0x900 - size, c.instance, c.resource),
                                                false, false));
        }
    }
    // Pairs absent from the index whose home slots hold long chains.
    for (uint32_t i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        // Groups in this part of the index stop at 100, so 101 + i never exists. The sums still
        // meet occupied ones: i = 0 gives 0x10000 + 101, the same as type 0x10001 with group 100.
        EXPECT_EQ(nullptr, index.FindRecord(Key(0x10000 + i % 23, 101 + i, 1, 0), true, true));
    }
}

// Key lists come in order of file offset for each kind, whatever its internal order, and leave out
// the record of the compressed set type. The type and group sets do include that record.
TEST(VXDBPFIndex, KeyListSkipsTheCompressedSetAndFollowsFileOrder) {
    const Records records = {Rec(5, 1, 1, 0, 900, 4), Rec(5, 1, 2, 0, 100, 4),
                             Rec(nVXDBPFFormat::kCompressedSetType, 0xE86B1EEF, 0x286B1F03, 0, 50, 16),
                             Rec(6, 1, 3, 0, 500, 4), Rec(5, 2, 4, 2, 300, 4)};
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, records);
        cVXPersistResourceKeyList keys;
        // A key already in the list must stay in front. New keys are appended, and the return
        // value counts only those: 4, while the list then holds 5.
        keys.push_back(Key(42, 42, 42));
        EXPECT_EQ(4u, index->GetKeyList(&keys, nullptr));
        // The offsets 100, 300, 500 and 900 give this order, which differs from both the input
        // order and the key order.
        const std::vector<Key> expected = {Key(42, 42, 42), Key(5, 1, 2), Key(5, 2, 4, 2), Key(6, 1, 3),
                                           Key(5, 1, 1)};
        EXPECT_EQ(expected, std::vector<Key>(keys.begin(), keys.end()));
        cVXPersistResourceKeyFilterByType onlyFive(5);
        // Without a list the call only counts the keys that pass the filter.
        EXPECT_EQ(3u, index->GetKeyList(nullptr, &onlyFive));
        cIVXDBPFIndex::tIdSet types, groups;
        index->GetTypes(types);
        index->GetGroups(groups);
        EXPECT_EQ((cIVXDBPFIndex::tIdSet{5, 6, nVXDBPFFormat::kCompressedSetType}), types);
        EXPECT_EQ((cIVXDBPFIndex::tIdSet{1, 2, 0xE86B1EEF}), groups);
    }
}

// Converts an index read from disk and checks that its keys, its data and the list it writes stay
// the same. The namespace is used throughout, so a key translated twice or not at all would show
// up.
TEST(VXDBPFIndex, ConversionToModifiableKeepsEveryAnswer) {
    cShiftNamespace keyNamespace;
    for (eKind kind : {eKind::kStatic, eKind::kCompressed}) {
        SCOPED_TRACE(KindName(kind));
        // 40 and 400 records fall on either side of the factory's limit of 64, which makes it pick
        // the kind named by the loop.
        const Records records = MakeRecords(kind == eKind::kStatic ? 40 : 400, 7);
        const auto bytes = DiskList(records, 2);
        std::unique_ptr<cIVXDBPFIndex> index = nVXDBPFIndex::CreateFromDiskIndex(
            bytes.data(), static_cast<uint32_t>(records.size()), &keyNamespace, 2);
        ASSERT_FALSE(index->IsModifiable());
        cVXPersistResourceKeyList before;
        index->GetKeyList(&before, nullptr);
        ivector<uint8_t> diskBefore;
        index->WriteDiskIndex(diskBefore, &keyNamespace, 2);
        // Holds copies, not pointers. The compressed kind overwrites its result on the next
        // lookup, and the conversion replaces the index object.
        std::vector<cVXDBPFRecordDataInfo> found;
        for (const Key& key : before)
            found.push_back(*index->FindRecord(key, false, false));

        // The pointer is passed by reference and afterwards owns a modifiable index in place of
        // the old one, so pointers into the old index must not be used any more.
        ASSERT_TRUE(nVXDBPFIndex::MakeModifiable(index, &keyNamespace));
        ASSERT_TRUE(index->IsModifiable());
        cVXPersistResourceKeyList after;
        index->GetKeyList(&after, nullptr);
        // Key lists follow file order and the offsets are all different, so the two lists can be
        // compared without sorting.
        EXPECT_EQ(before, after);
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(found[i], *index->FindRecord(after[i], false, false));
        }
        ivector<uint8_t> diskAfter;
        index->WriteDiskIndex(diskAfter, &keyNamespace, 2);
        // The order of the list belongs to each kind; its entries must match.
        auto entries = [](const ivector<uint8_t>& list) {
            // Cuts the list into its 24-byte entries of key type 2 and sorts them as byte strings,
            // which makes the comparison independent of order.
            std::vector<std::vector<uint8_t>> out;
            for (size_t at = 0; at < list.size(); at += 24)
                out.emplace_back(list.begin() + at, list.begin() + at + 24);
            std::sort(out.begin(), out.end());
            return out;
        };
        EXPECT_EQ(entries(diskBefore), entries(diskAfter));
        // The bytes also match the original local keys: reading raises each group by 1000 and
        // writing lowers it again.
        EXPECT_EQ(entries(DiskList(records, 2)), entries(diskAfter));
    }
    // A null pointer is accepted too and is filled with an empty index.
    std::unique_ptr<cIVXDBPFIndex> none;
    EXPECT_TRUE(nVXDBPFIndex::MakeModifiable(none, nullptr));
    EXPECT_TRUE(none->IsEmpty());
}

TEST(VXDBPFIndex, DiskLayoutOfBothKeyTypes) {
    // Six different values, so a swapped or missing field changes the bytes.
    const Records records = {Rec(0x11, 0x22, 0x33, 0x44, 0x55, 0x66)};
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, records);
        ivector<uint8_t> one, two;
        ASSERT_TRUE(index->WriteDiskIndex(one, nullptr, 1));
        ASSERT_TRUE(index->WriteDiskIndex(two, nullptr, 2));
        // The refused call must not touch the buffer, since its earlier content is compared below.
        EXPECT_FALSE(index->WriteDiskIndex(two, nullptr, 3));
        // With key type 1 the resource 0x44 is not written, and the entry equals that of a key
        // with resource 0.
        EXPECT_EQ(DiskList({Rec(0x11, 0x22, 0x33, 0, 0x55, 0x66)}, 1), one);
        EXPECT_EQ(DiskList(records, 2), two);
        ASSERT_EQ(20u, one.size());

        auto reread = nVXDBPFIndex::CreateFromDiskIndex(one.data(), 1, nullptr, 1);
        // The resource is lost for good in a list of key type 1: after rereading, only resource 0
        // matches exactly.
        EXPECT_EQ(nullptr, reread->FindRecord(Key(0x11, 0x22, 0x33, 0x44), false, false));
        const cVXDBPFRecordDataInfo* data = reread->FindRecord(Key(0x11, 0x22, 0x33, 0), false, false);
        ASSERT_NE(nullptr, data);
        // The disk list holds neither a decompressed size nor a committed flag. Records read from
        // it get their stored size as decompressed size and count as committed.
        EXPECT_EQ(cVXDBPFRecordDataInfo(0x55, 0x66, 0x66, true), *data);
    }
}

// The key type follows from the entries present, not from the type the index was read with. One
// nonzero resource raises it to 2, and removing that entry brings it back to 1.
TEST(VXDBPFIndex, KeyTypeTwoOnlyWithANonZeroResource) {
    Records records = MakeRecords(100, 3);
    for (auto& r : records)
        r.key.resource = 0;
    const auto bytes = DiskList(records, 2);
    // A package read with key type 2 whose keys all have resource 0 is written with key type 1.
    auto index = nVXDBPFIndex::CreateFromDiskIndex(bytes.data(), 100, nullptr, 2);
    EXPECT_EQ(1u, nVXDBPFIndex::DetermineKeyType(*index));
    nVXDBPFIndex::MakeModifiable(index, nullptr);
    EXPECT_EQ(1u, nVXDBPFIndex::DetermineKeyType(*index));
    index->AddRecord(Key(1, 2, 3, 1), cVXDBPFRecordDataInfo(5000, 1, 1, false));
    EXPECT_EQ(2u, nVXDBPFIndex::DetermineKeyType(*index));
    cVXDBPFRecordDataInfo removed;
    index->DeleteRecord(Key(1, 2, 3, 1), removed, false, false);
    EXPECT_EQ(1u, nVXDBPFIndex::DetermineKeyType(*index));
    // An index without entries also gets key type 1.
    EXPECT_EQ(1u, nVXDBPFIndex::DetermineKeyType(*nVXDBPFIndex::CreateModifiable()));
}

// Applies the same random adds, deletes and lookups to the index and to a map, and compares
// results and size after each step. With 3 * 3 * 200 * 2 = 3600 possible keys and 40000 steps, the
// same keys are added, removed and added again many times.
TEST(VXDBPFIndex, ModifiableMatchesAReferenceMapUnderRandomChanges) {
    cVXDBPFIndexModifiable index;
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, cVXDBPFRecordDataInfo> reference;
    std::mt19937 random(11);
    for (int step = 0; step < 40000; ++step) {
        // Few distinct instances, so many keys share one and probe chains get long.
        const Key key(random() % 3, random() % 3, random() % 200, random() % 2);
        const auto tuple = std::make_tuple(key.type, key.group, key.instance, key.resource);
        const uint32_t action = random() % 3;
        if (action == 0) {
            const cVXDBPFRecordDataInfo data(random(), random() % 1000, random() % 1000, false);
            // emplace keeps the existing value of a known key, which is the rule AddRecord must
            // follow as well, so its result serves as the expected one.
            const bool added = reference.emplace(tuple, data).second;
            ASSERT_EQ(added, index.AddRecord(key, data));
        } else if (action == 1) {
            cVXDBPFRecordDataInfo removed;
            const auto place = reference.find(tuple);
            ASSERT_EQ(place != reference.end(), index.DeleteRecord(key, removed, false, false));
            if (place != reference.end()) {
                // The data is compared before the erase, which makes the iterator invalid.
                EXPECT_EQ(place->second, removed);
                reference.erase(place);
            }
        } else {
            const cVXDBPFRecordDataInfo* data = index.FindRecord(key, false, false);
            const auto place = reference.find(tuple);
            ASSERT_EQ(place != reference.end(), data != nullptr);
            if (data != nullptr) {
                EXPECT_EQ(place->second, *data);
            }
        }
        ASSERT_EQ(reference.size(), index.GetSize());
    }
    EXPECT_EQ(nullptr, index.FindRecord(Key(9, 9, 9), false, false));
    // All the records were added as uncommitted, so a committed flag seen below can only come from
    // this call. The decompressed sizes are checked again because marking must not disturb them.
    index.MarkRecordsCommitted();
    for (const auto& [tuple, data] : reference) {
        const auto [type, group, instance, resource] = tuple;
        const cVXDBPFRecordDataInfo* found =
            index.FindRecord(Key(type, group, instance, resource), false, false);
        ASSERT_NE(nullptr, found);
        EXPECT_TRUE(found->IsCommitted());
        EXPECT_EQ(data.GetDecompressedSize(), found->GetDecompressedSize());
    }
}

TEST(VXDBPFIndex, ModifiableKeepsTheFirstDataOfAKey) {
    cVXDBPFIndexModifiable index;
    EXPECT_TRUE(index.AddRecord(Key(1, 2, 3), cVXDBPFRecordDataInfo(100, 5, 5, false)));
    // Adding a known key fails and changes nothing: offset 100 stays and 200 is dropped.
    EXPECT_FALSE(index.AddRecord(Key(1, 2, 3), cVXDBPFRecordDataInfo(200, 6, 6, true)));
    EXPECT_EQ(100u, index.FindRecord(Key(1, 2, 3), false, false)->offset);
    // Changes the decompressed size only; the record stays uncommitted. An unknown key gives false
    // and no entry is created.
    ASSERT_TRUE(index.SetDecompressedSize(Key(1, 2, 3), 77));
    const cVXDBPFRecordDataInfo* data = index.FindRecord(Key(1, 2, 3), false, false);
    EXPECT_EQ(77u, data->GetDecompressedSize());
    EXPECT_FALSE(data->IsCommitted());
    EXPECT_FALSE(index.SetDecompressedSize(Key(1, 2, 4), 1));
    index.FindRecordToModify(Key(1, 2, 3), false, false)->size = 9;
    EXPECT_EQ(9u, index.FindRecord(Key(1, 2, 3), false, false)->size);
    // Deleting through a legacy match hands back the stand-in's data.
    cVXDBPFRecordDataInfo removed;
    EXPECT_FALSE(index.DeleteRecord(Key(1, 2, 3, 4), removed, false, false));
    // The index holds only resource 0. With demotion allowed, the key with resource 4 stands for
    // that entry, and the entry is really removed, which leaves the index empty.
    EXPECT_TRUE(index.DeleteRecord(Key(1, 2, 3, 4), removed, false, true));
    EXPECT_EQ(100u, removed.offset);
    EXPECT_TRUE(index.IsEmpty());
}

// The fast remainder must equal the % operator for the full 32-bit range, because a single wrong
// result would place or seek a key in the wrong slot.
TEST(VXDBPFIndex, HomeAndBucketRemaindersEqualTheDivision) {
    // Covers 1, where the remainder is always 0, powers of two, odd divisors, and the largest
    // 32-bit value.
    const uint32_t kDivisors[] = {1, 2, 3, 7, 61, 2323, 65536, 100003, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::mt19937 random(3);
    for (uint32_t divisor : kDivisors) {
        SCOPED_TRACE(divisor);
        const nVXDBPFIndexShared::cDivisor fast(divisor);
        // Values next to the divisor and at the top of the range are where a rounding error would
        // show first. For the divisor 0xFFFFFFFF, divisor + 1 wraps to 0, which is still a valid
        // input.
        for (uint32_t value : {0u, 1u, divisor - 1, divisor, divisor + 1, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
            EXPECT_EQ(value % divisor, fast.Remainder(value)) << value;
        }
        for (int i = 0; i < 10000; ++i) {
            const uint32_t value = static_cast<uint32_t>(random());
            ASSERT_EQ(value % divisor, fast.Remainder(value)) << value;
        }
    }
}

TEST(VXDBPFIndex, ValidateChecksExtentsAndFreeRanges) {
    // The records occupy [100, 150) and [200, 300). The third has size 0 and occupies nothing, so
    // its far offset of 5000 must not count.
    const Records records = {Rec(1, 1, 1, 0, 100, 50), Rec(1, 1, 2, 0, 200, 100), Rec(1, 1, 3, 0, 5000, 0)};
    struct Case {
        const char* name;
        bool freeRange; // else an extent check
        // The meaning of the pair depends on the check: start and end of the allowed range for
        // Validate, start and size of the range for ValidateFreeSpace.
        uint32_t a;
        uint32_t b;
        bool ok;
    };
    // Ends are exclusive. A free range at 90 of size 10 ends at 100, where the first record
    // starts, and passes; with size 11 it covers byte 100 and fails. A range of size 0 passes even
    // at 120, inside a record.
    const Case kCases[] = {
        {"inside [0, 300)", false, 0, 300, true},
        {"end cuts the last record", false, 0, 299, false},
        {"start after the first record", false, 101, 1000, false},
        {"empty record ignored far out", false, 96, 300, true},
        {"gap between records", true, 150, 50, true},
        {"touches the end of a record", true, 250, 50, false},
        {"overlaps the start of a record", true, 90, 11, false},
        {"ends where a record starts", true, 90, 10, true},
        {"size 0", true, 120, 0, true},
        {"covers both records", true, 0, 1000, false},
    };
    for (eKind kind : kAllKinds) {
        auto index = MakeIndex(kind, records);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.name);
            EXPECT_EQ(c.ok, c.freeRange ? index->ValidateFreeSpace(c.a, c.b) : index->Validate(c.a, c.b));
        }
    }
}

// Keys are local on disk and global inside the index. Reading turns group 5 into 1005, so the
// local key is no longer found; writing turns it back.
TEST(VXDBPFIndex, NamespaceTranslatesKeysBothWays) {
    cShiftNamespace keyNamespace;
    const Records local = {Rec(1, 5, 1, 0, 100, 10), Rec(1, 13, 2, 0, 200, 10)};
    const auto bytes = DiskList(local, 1);
    auto index = nVXDBPFIndex::CreateFromDiskIndex(bytes.data(), 2, &keyNamespace, 1);
    EXPECT_NE(nullptr, index->FindRecord(Key(1, 1005, 1), false, false));
    EXPECT_EQ(nullptr, index->FindRecord(Key(1, 5, 1), false, false));
    // A key without a global form stays as read.
    EXPECT_NE(nullptr, index->FindRecord(Key(1, 13, 2), false, false));
    // Write fills a plain array and is given no length, so the array needs room for all the
    // entries beforehand.
    Records written(2);
    index->Write(written.data(), &keyNamespace);
    std::sort(written.begin(), written.end(), vx::testing::IndexRecordKeyLess);
    // Group 13 was stored untranslated, and lowering it by 1000 wraps to a huge number, so group 5
    // sorts first.
    EXPECT_EQ(5u, written[0].key.group);
    ivector<uint8_t> disk;
    index->WriteDiskIndex(disk, &keyNamespace, 1);
    // The group is the second word of each 20-byte entry, at bytes 4 and 24. Adding both makes the
    // check independent of entry order, and the expected sum wraps in the same unsigned way.
    EXPECT_EQ(5u + 13u - 1000u,
              LoadLittleEndian<uint32_t>(disk.data() + 4) + LoadLittleEndian<uint32_t>(disk.data() + 24));
}

TEST(VXDBPFIndex, CompressedSetListsOnlyCompressedRecords) {
    // Only the first and third records have a decompressed size above the stored one. The last has
    // a smaller one, 20 against 50, and must not be listed either.
    const Records records = {Rec(1, 2, 3, 0, 100, 40, 90), Rec(1, 2, 4, 0, 200, 60),
                             Rec(1, 2, 5, 7, 300, 10, 30), Rec(1, 2, 6, 0, 400, 50, 20)};
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, records);
        // The byte already present shows that the set is appended to the buffer and does not
        // replace its content.
        ivector<uint8_t> one{0xAA};
        ASSERT_TRUE(index->WriteDiskCompressedSet(one, nullptr, 1));
        // An entry is the key followed by the decompressed size: 16 bytes with key type 1, 20 with
        // key type 2.
        ASSERT_EQ(1u + 2 * 16, one.size());
        EXPECT_EQ(0xAA, one[0]);
        ivector<uint8_t> two;
        ASSERT_TRUE(index->WriteDiskCompressedSet(two, nullptr, 2));
        ASSERT_EQ(2u * 20, two.size());
        std::vector<std::pair<uint32_t, uint32_t>> sizes;
        for (size_t at = 0; at < two.size(); at += 20) {
            // In a 20-byte entry the instance is at byte 8 and the decompressed size at byte 16,
            // after the resource at 12.
            sizes.emplace_back(LoadLittleEndian<uint32_t>(two.data() + at + 8),
                               LoadLittleEndian<uint32_t>(two.data() + at + 16));
        }
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{3, 90}, {5, 30}}), sizes);
        EXPECT_FALSE(index->WriteDiskCompressedSet(two, nullptr, 0));
    }
    // With nothing compressed, no bytes are written at all.
    auto plain = MakeIndex(eKind::kModifiable, {Rec(1, 2, 3, 0, 100, 49)});
    ivector<uint8_t> none;
    plain->WriteDiskCompressedSet(none, nullptr, 1);
    EXPECT_TRUE(none.empty());
}

TEST(VXDBPFIndex, AppliedCompressedSetSetsDecompressedSizes) {
    cShiftNamespace keyNamespace;
    // Ends up with 40 bytes: two whole entries of 16 and a rest of 8. The absent key and the
    // incomplete rest must be skipped without making the call fail or adding entries.
    ivector<uint8_t> set;
    auto put = [&](uint32_t word) {
        const size_t at = set.size();
        set.resize(at + 4);
        StoreLittleEndian(word, set.data() + at);
    };
    // Local keys: (1, 2, 3) present, (1, 2, 99) absent; then half an entry.
    for (uint32_t word : {1u, 2u, 3u, 500u, 1u, 2u, 99u, 600u, 1u, 2u})
        put(word);
    const Records global = {Rec(1, 1002, 3, 0, 100, 40), Rec(1, 1002, 4, 0, 200, 40)};
    for (eKind kind : kAllKinds) {
        SCOPED_TRACE(KindName(kind));
        auto index = MakeIndex(kind, global);
        const Records before = SortedIndexRecords(*index);
        // The set holds local keys, so group 2 is translated to 1002 before the lookup.
        ASSERT_TRUE(nVXDBPFIndex::ApplyCompressedSet(*index, set.data(), static_cast<uint32_t>(set.size()),
                                                     &keyNamespace, 1));
        const cVXDBPFRecordDataInfo* data = index->FindRecord(Key(1, 1002, 3), false, false);
        EXPECT_EQ(500u, data->GetDecompressedSize());
        EXPECT_TRUE(data->IsCompressed());
        EXPECT_EQ(40u, index->FindRecord(Key(1, 1002, 4), false, false)->GetDecompressedSize());
        EXPECT_EQ(2u, index->GetSize());
        // Position 1 in key order is instance 4, which the set does not name, so it must be
        // unchanged in all its fields.
        EXPECT_EQ(before[1], SortedIndexRecords(*index)[1]);
    }
    auto index = MakeIndex(eKind::kModifiable, global);
    // 16 bytes are one complete entry, so the refusal is due to the key type alone.
    EXPECT_FALSE(nVXDBPFIndex::ApplyCompressedSet(*index, set.data(), 16, nullptr, 3));
}

// Storage of each kind at 100,000 entries against the per-entry figure of the kind.
TEST(VXDBPFIndex, StorageOfAHundredThousandEntriesStaysWithinTheKindsFigure) {
    constexpr uint32_t kCount = 100000;
    Records records;
    records.reserve(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
        // The types and groups form 100 pairs of 1000 entries each. The largest instance is 99999
        // * 7919, which fits in 32 bits, so all the keys are distinct.
        records.push_back(Rec(0x100 + i % 20, 0x7000 + i % 50, i * 7919u, 0, 96 + i * 100, 100));
    }
    cVXDBPFIndexCompressed compressed;
    compressed.Read(records.data(), kCount, nullptr);
    cVXDBPFIndexStatic fixed;
    fixed.Read(records.data(), kCount, nullptr);
    cVXDBPFIndexModifiable converted;
    converted.Read(records.data(), kCount, nullptr);
    // Filled one record at a time, so it also measures the spare room that growing leaves behind,
    // next to the index that read the whole list at once.
    cVXDBPFIndexModifiable grown;
    for (const auto& r : records)
        grown.AddRecord(r.key.ToKey(), r.data);

    struct Case {
        const char* name;
        uint64_t storage;
        uint32_t footprint;
        double figure; // bytes per entry the kind is allowed
    };
    const Case kCases[] = {
        {"compressed", compressed.GetStorageBytes(), compressed.GetMemoryFootprint(), 16.0 + 16.0},
        // 28 per record and a 4-byte start position per bucket, about one bucket per record.
        {"static", fixed.GetStorageBytes(), fixed.GetMemoryFootprint(), 28.0 + 4.0},
        {"modifiable, read", converted.GetStorageBytes(), converted.GetMemoryFootprint(), 32.0},
        {"modifiable, added one by one", grown.GetStorageBytes(), grown.GetMemoryFootprint(), 32.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const double perEntry = static_cast<double>(c.storage) / kCount;
        std::cout << "[ bytes    ] " << c.name << " index: " << perEntry << " bytes per entry ("
                  << c.footprint / static_cast<double>(kCount) << " estimated)\n";
        // The figure is held against the storage, not the footprint. For the static kind the
        // footprint is 2,800,000 + 99,998 * 4 + 32 = 3,200,024 bytes, slightly more than 32 per
        // entry.
        EXPECT_LE(perEntry, c.figure);
        // The footprint is an estimate that may be too high but must not fall below the storage
        // really held.
        EXPECT_LE(c.storage, c.footprint);
    }
    // A sample of keys spread over the list confirms that the measured indexes really hold the
    // entries.
    for (uint32_t i = 0; i < kCount; i += 997) {
        ASSERT_NE(nullptr, grown.FindRecord(records[i].key.ToKey(), false, false));
        ASSERT_NE(nullptr, compressed.FindRecord(records[i].key.ToKey(), false, false));
    }
}

} // namespace
