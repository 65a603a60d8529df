/*
 * Checks a folder listing that can be kept as a record in a cache package and served again while
 * the folder's time stays the same. The fixture builds a small folder with a time in the past and
 * gives a manager a cache segment. Constructing a listing with that manager either answers from
 * the record or reads the disk and stores the result, and the tests tell the two apart by a flag,
 * the names and the stored bytes. The last test feeds hand-made bytes straight to the parser, with
 * neither disk nor manager.
 */
#include "family/persist/QVPersistDirectory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/persist/tests/QVPersistTestSupport.h"
#include "files/KJByteOrder.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nQVPersistTest;
using Bytes = std::vector<uint8_t>;

// A folder with a subfolder and two files, its time an hour ago, and a manager whose segment cache is a
// package in another folder.
class PersistDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = mDir / "Listed";
        ASSERT_EQ(::mkdir(mFolder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((mFolder + "/Sub").c_str(), 0755), 0);
        vx::testing::WriteFileText(mFolder + "/a.txt", "a");
        vx::testing::WriteFileText(mFolder + "/b.bin", "b");
        // Set after the entries exist, because creating an entry renews the folder's own time. It
        // has to lie in the past too: a folder whose time has not yet passed gets no record.
        SetTime(mFolder, PastTime());
        ASSERT_EQ(::mkdir((mDir / "cache").c_str(), 0755), 0);
        mCache = OpenPackage(mDir / "cache/Segments.package");
        mManager = new cVXPersistResourceManager();
        mManager->SetSegmentCacheSegment(mCache->AsIVXPersistDBSegment());
    }
    void TearDown() override {
        // The manager was given the cache segment in SetUp, so it is shut down while that segment
        // is still open.
        mManager->Shutdown();
        mCache->Shutdown();
    }

    // Reset says whether there is a first entry, so an empty listing never reaches EntryName. The
    // set drops order and repeats, so comparisons with it cover neither.
    static std::set<std::string> Names(cQVPersistDirectory& listing) {
        std::set<std::string> names;
        for (bool more = listing.Reset(); more; more = listing.Advance()) {
            names.insert(listing.EntryName());
        }
        return names;
    }
    cVXPersistResourceKey Key() const { return cQVPersistDirectory::ListingKey(cKJString(mFolder + "\\")); }
    Bytes StoredRecord() {
        cIVXPersistDBSegment* cache = mCache->AsIVXPersistDBSegment();
        // A size of 0xFFFFFFFF means no such record. It gives empty bytes, the same as a record of
        // length zero.
        uint32_t size = cache->GetRecordSize(Key());
        Bytes bytes(size == 0xFFFFFFFF ? 0 : size);
        if (!bytes.empty()) {
            cache->ReadRecord(Key(), bytes.data(), size);
        }
        return bytes;
    }
    void StoreRecord(const Bytes& bytes) {
        cIVXPersistDBSegment* cache = mCache->AsIVXPersistDBSegment();
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(cache->OpenRecord(Key(), &record, cIVXPersistDBSegment::kAccessWrite));
        record->SeekAbsolute(0);
        ASSERT_TRUE(record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
        // Writing from offset 0 does not by itself shorten a longer record. Four bytes written
        // over the full listing need this step, or the old tail would still follow them.
        if (record->GetSize() != bytes.size()) {
            record->SetSize(static_cast<uint32_t>(bytes.size()));
        }
        ASSERT_TRUE(cache->CloseRecord(record));
        record->Release();
    }

    vx::testing::TempDir mDir;
    std::string mFolder;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCache;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
};

TEST_F(PersistDirectory, ListsEntriesWithTypesAndPaths) {
    cQVPersistDirectory listing(cKJString(mFolder), nullptr);
    EXPECT_EQ(Names(listing), (std::set<std::string>{"Sub", "a.txt", "b.bin"}));
    for (bool more = listing.Reset(); more; more = listing.Advance()) {
        const std::string name = listing.EntryName();
        // The type is 4 for a folder and 8 for a file. In a stored listing the same values appear
        // with the top bit set, as 0x84 and 0x88.
        EXPECT_EQ(listing.EntryType(), name == "Sub" ? 4u : 8u) << name;
        EXPECT_EQ(std::string(listing.EntryPath()), mFolder + "\\" + name);
    }
    // A path given with its separator keeps it.
    cQVPersistDirectory slashed(cKJString(mFolder + "/"), nullptr);
    ASSERT_TRUE(slashed.Reset());
    EXPECT_EQ(std::string(slashed.EntryPath()), mFolder + "/" + slashed.EntryName());

    cQVPersistDirectory missing(cKJString(mDir / "Missing"), mManager);
    EXPECT_FALSE(missing.Reset());
    EXPECT_FALSE(missing.Advance());
}

TEST_F(PersistDirectory, ServedFromItsRecordUntilTheFolderChanges) {
    cQVPersistDirectory first(cKJString(mFolder), mManager);
    EXPECT_FALSE(first.WasServedFromRecord());
    const Bytes stored = StoredRecord();
    // A record opens with four bytes of folder time, so more than four means that a listing
    // follows.
    ASSERT_GT(stored.size(), 4u);

    // A file added with the folder's time put back: the record still answers, without the new file.
    vx::testing::WriteFileText(mFolder + "/c.new", "c");
    // Creating the file renewed the folder's time. With the old time back the folder looks
    // unchanged, and the missing "c.new" below proves that the disk was not listed.
    SetTime(mFolder, PastTime());
    cQVPersistDirectory second(cKJString(mFolder), mManager);
    EXPECT_TRUE(second.WasServedFromRecord());
    EXPECT_EQ(Names(second), (std::set<std::string>{"Sub", "a.txt", "b.bin"}));

    // The same folder in other letter case shares the record.
    std::string upper = mFolder;
    // Six is the length of "Listed", so just the last component changes case and the path of the
    // temporary folder stays as it is.
    std::transform(upper.end() - 6, upper.end(), upper.end() - 6, ::toupper);
    cQVPersistDirectory otherCase(cKJString(upper), mManager);
    EXPECT_TRUE(otherCase.WasServedFromRecord());

    // A new folder time: listed afresh and stored again.
    SetTime(mFolder, PastTime() + 60);
    cQVPersistDirectory third(cKJString(mFolder), mManager);
    EXPECT_FALSE(third.WasServedFromRecord());
    EXPECT_EQ(Names(third), (std::set<std::string>{"Sub", "a.txt", "b.bin", "c.new"}));
    EXPECT_NE(StoredRecord(), stored);
    cQVPersistDirectory fourth(cKJString(mFolder), mManager);
    EXPECT_TRUE(fourth.WasServedFromRecord());
}

TEST_F(PersistDirectory, NoListingIsStoredWithinTheFolderTimesSecond) {
    // Times are compared by the second, so a later change within the folder's current second would
    // not show in a record. The listing itself is still complete.
    SetTime(mFolder, std::time(nullptr) + 5);
    cQVPersistDirectory listing(cKJString(mFolder), mManager);
    EXPECT_EQ(listing.GetEntryCount(), 3u);
    EXPECT_FALSE(mCache->AsIVXPersistDBSegment()->TestForRecord(Key()));
}

TEST_F(PersistDirectory, DamagedRecordsAreRebuilt) {
    cQVPersistDirectory good(cKJString(mFolder), mManager);
    const Bytes valid = StoredRecord();
    ASSERT_GT(valid.size(), 8u);
    const size_t listingStart = 4;
    // Four bytes of time, the path, its closing backslash and a null come first. With a path of 20
    // characters the type byte of the first entry is at 4 + 20 + 2 = 26.
    const size_t firstEntry = listingStart + mFolder.size() + 2;

    auto withByte = [&](size_t at, uint8_t value) {
        Bytes bytes = valid;
        bytes[at] = value;
        return bytes;
    };
    // Keeps everything up to and including the first type byte, then adds the name, its null and
    // the closing null. The record is well formed around a single entry, so the name alone decides
    // whether it is refused.
    auto replacingFirstName = [&](const std::string& name) {
        Bytes bytes(valid.begin(), valid.begin() + static_cast<long>(firstEntry) + 1);
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
        bytes.push_back(0);
        return bytes;
    };
    struct tDamage {
        const char* name;
        Bytes bytes;
    };
    // The time byte may wrap from 255 to 0 and still differs. The path is changed in its second
    // character to one that is no other letter case of it, since case alone would be accepted.
    const tDamage cases[] = {
        {"empty", {}},
        {"time only", Bytes(valid.begin(), valid.begin() + 4)},
        {"short of its closing byte", Bytes(valid.begin(), valid.end() - 1)},
        {"cut inside a name", Bytes(valid.begin(), valid.begin() + static_cast<long>(firstEntry) + 2)},
        {"other time", withByte(0, static_cast<uint8_t>(valid[0] + 1))},
        {"other folder path", withByte(listingStart + 1, '#')},
        {"unknown entry type", withByte(firstEntry, 0x85)},
        {"trailing bytes",
         [&] {
             Bytes bytes = valid;
             bytes.push_back(0x88);
             return bytes;
         }()},
        {"name with a separator", replacingFirstName("../x")},
        {"name with a backslash", replacingFirstName("a\\b")},
        {"dot dot", replacingFirstName("..")},
        {"control character", replacingFirstName("a\nb")},
        {"empty name", replacingFirstName("")},
        {"name too long", replacingFirstName(std::string(300, 'n'))},
    };
    for (const tDamage& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) {
            mCache->AsIVXPersistDBSegment()->DeleteRecord(Key());
            cIVXPersistDBRecord* record = nullptr;
            ASSERT_TRUE(mCache->AsIVXPersistDBSegment()->CreateNewRecord(Key(), &record));
            ASSERT_TRUE(mCache->AsIVXPersistDBSegment()->CloseRecord(record));
            record->Release();
        } else {
            StoreRecord(c.bytes);
        }
        // The constructor reads the record, refuses it and writes the new one, so the flag and the
        // stored bytes can be checked at once. The folder did not change, so the rebuilt bytes
        // equal the first ones.
        cQVPersistDirectory listing(cKJString(mFolder), mManager);
        EXPECT_FALSE(listing.WasServedFromRecord());
        EXPECT_EQ(Names(listing), (std::set<std::string>{"Sub", "a.txt", "b.bin"}));
        // The rebuilt listing replaced the damaged record.
        EXPECT_EQ(StoredRecord(), valid);
    }
}

TEST(PersistDirectoryListing, ParsesOnlyWhatAWriterProduces) {
    const cKJString path("/x\\");
    auto listing = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    struct tParseCase {
        const char* name;
        Bytes bytes;
        bool ok;
        size_t entries;
    };
    // The null is added as a character because a string literal would end at it.
    const std::string head = std::string("/x\\") + '\0';
    // A listing is the path and a null, then a type byte, name and null for each entry, then one
    // closing null. The type bytes stand in literals of their own because a hex escape takes in
    // the hex digits after it, such as the "d" of "dir".
    const tParseCase cases[] = {
        {"no entries", listing(head + '\0'), true, 0},
        {"two entries",
         listing(head +
                 "\x84"
                 "dir" +
                 '\0' +
                 "\x88"
                 "file" +
                 '\0' + '\0'),
         true, 2},
        {"path in other case", listing(std::string("/X\\") + '\0' + '\0'), true, 0},
        {"other path", listing(std::string("/y\\") + '\0' + '\0'), false, 0},
        {"no closing byte",
         listing(head +
                 "\x88"
                 "file" +
                 '\0'),
         false, 0},
        {"no path terminator", listing("/x\\"), false, 0},
        {"single byte", Bytes{0}, false, 0},
    };
    for (const tParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<size_t> entries;
        EXPECT_EQ(cQVPersistDirectory::ParseListing(c.bytes.data(), c.bytes.size(), path, &entries), c.ok);
        if (c.ok) {
            EXPECT_EQ(entries.size(), c.entries);
        }
    }
    EXPECT_FALSE(cQVPersistDirectory::ParseListing(nullptr, 0, path, nullptr));
}

} // namespace
