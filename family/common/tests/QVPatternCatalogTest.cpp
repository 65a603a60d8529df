/*
 * Checks the pattern catalog over real package files: entries are written as records, parsed into
 * indexes, queried, added and deleted. The fixture starts the resource manager as a service and
 * then the catalog, and its helpers create registered packages, write records and read them back.
 * The catalog parses at the first query and then answers from its indexes, so records written
 * later stay unseen until it is emptied. Other tests bypass the catalog and hand good, refused and
 * damaged records straight to a factory. Deleting works on the packages themselves and can take an
 * emptied file away.
 */
#include "family/common/QVPatternCatalog.h"
#include "family/common/QVMaterialCatalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPropertySetResource.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

namespace {

// Record keys in these tests are type, group, instance, in that order. AddEntry has to arrive at
// these types from an entry that has no key yet.
constexpr uint32_t kProductType = 0xCCA8E925;
constexpr uint32_t kRoofType = 0xACA8EA06;
constexpr uint32_t kFenceType = 0x2CB230B8;
constexpr uint32_t kGroup = 0x7F001234;

using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

// The sample installation's application with a plain resource manager, the catalog started on it and
// package segments in the user-data folder.
class PatternCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mManager->Init());
        // The catalog is built without the manager as an argument, so the service has to be
        // registered before Init.
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        mCatalog = new cQVPatternCatalog();
        ASSERT_TRUE(mCatalog->Init());
        // Packages here lie under the user-data folder, which decides whether an emptied package
        // is removed; DeleteEntryRefusals shows the other case.
        mFolder = mHome->Layout().userDataDir + "Patterns/";
        std::filesystem::create_directories(mFolder);
    }
    void TearDown() override {
        // The catalog is shut down before the segments and the manager, which it works on.
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
        }
        mCatalog = nullptr;
        for (Segment& segment : mSegments) {
            mManager->UnregisterDBSegment(segment->AsIVXPersistDBSegment());
            segment->AsIVXPersistDBSegment()->Close();
        }
        mSegments.clear();
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mManager = nullptr;
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // Creates and registers a package that stays open until TearDown. mSegments holds the
    // reference, so the caller must not release the returned pointer.
    cIVXPersistDBSegment* NewPackage(const std::string& path) {
        Segment segment(new cVXDBSegmentPackedFile());
        cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
        EXPECT_TRUE(db->Init());
        EXPECT_TRUE(db->SetPath(cKJString(path.c_str())));
        EXPECT_TRUE(db->Open(true, true));
        EXPECT_TRUE(mManager->RegisterDBSegment(db));
        mSegments.push_back(segment);
        return db;
    }

    // Writes the entry's record into the segment through the catalog's factory (so in XML), or in the
    // binary form of property sets.
    void Put(cIVXPersistDBSegment* db, cQVPatternBase& entry, const cVXPersistResourceKey& key, bool binary = false) {
        // Test entries live on the stack: a held count keeps views from destroying them.
        if (entry.GetRefCount() == 0) {
            entry.AddRef();
        }
        // The entry takes the key it is stored under, so a test can pass the same object to
        // DeleteEntry later.
        entry.SetKey(key);
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(db->CreateNewRecord(key, &record));
        if (binary) {
            // One property set resource offers both interfaces: the set is filled from the entry,
            // and the serializer writes it to the stream of the open record.
            cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
            cKJAutoRefCount<cIVXPropertySetString> set;
            cKJAutoRefCount<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>> serializer;
            ASSERT_TRUE(resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam()));
            ASSERT_TRUE(resource->QueryInterface(cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>::kIID,
                                                 serializer.AsPPVoidParam()));
            entry.FillProperties(*set);
            cKJAutoRefCount<cIVXOStream> stream;
            ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
            EXPECT_TRUE(serializer->Write(*stream, *set, true));
        } else {
            EXPECT_TRUE(mFactory.Write(static_cast<cIQVPatternEntryBase*>(&entry), record));
        }
        EXPECT_TRUE(db->CloseRecord(record));
        record->Release();
    }

    std::string RecordText(cIVXPersistDBSegment* db, const cVXPersistResourceKey& key) {
        std::string bytes(db->GetRecordSize(key), '\0');
        uint32_t size = uint32_t(bytes.size());
        // ReadRecord gets the buffer's length in size, and the text is then cut to what it leaves
        // there.
        db->ReadRecord(key, bytes.data(), size);
        bytes.resize(size);
        return bytes;
    }

    // Counts the parses by the entry count going back to 0 and up again.
    template <typename Entry> cKJAutoRefCount<Entry> Fetch(const cVXPersistResourceKey& key) {
        cKJAutoRefCount<Entry> entry;
        mManager->GetResource(key, Entry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }

    vx::testing::FakeFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<cQVPatternCatalog> mCatalog;
    std::vector<Segment> mSegments;
    std::string mFolder;
    cQVProductPatternFactory mFactory;
};

TEST_F(PatternCatalog, ParsesLazilyOnceAndAgainAfterRemoveAll) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "one.package");
    cQVFenceEntry fence;
    Put(db, fence, {kFenceType, kGroup, 5});
    ivector<const cIQVFenceEntry*> fences;
    EXPECT_FALSE(mCatalog->IsParsed());
    // Writing the record did not touch the catalog; this first query makes it parse.
    mCatalog->QueryFences(&fences);
    EXPECT_TRUE(mCatalog->IsParsed());
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_EQ(mCatalog->EntryCount(), 1u);

    // A record added after the parse is not seen until the catalog is emptied.
    cQVFenceEntry later;
    Put(db, later, {kFenceType, kGroup, 6});
    mCatalog->QueryFences(&fences);
    EXPECT_EQ(fences.size(), 1u);
    mCatalog->RemoveAllEntries();
    EXPECT_FALSE(mCatalog->IsParsed());
    ivector<const cIQVProductPatternEntry*> none;
    // A query of another kind parses too, even when it finds nothing, and that one parse fills the
    // fence index as well.
    mCatalog->QueryProductPatternsByType(&none, 2);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(mCatalog->IsParsed());
    mCatalog->QueryFences(&fences);
    EXPECT_EQ(fences.size(), 2u);
}

TEST_F(PatternCatalog, MapsByInstanceInAscendingOrderAndTheLaterOfOneInstanceWins) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "many.package");
    // Written as 30, 10, 20 and expected back as 10, 20, 30, so the order comes from the instance
    // and not from the order of writing. TextureTop holds the number to compare.
    for (uint32_t instance : {30u, 10u, 20u}) {
        cQVRoofPatternEntry roof;
        roof.SetTextureTop(std::to_string(instance).c_str());
        Put(db, roof, {kRoofType, kGroup, instance});
    }
    cQVFenceEntry first;
    first.SetRail("first");
    Put(db, first, {kFenceType, kGroup, 7});
    cQVFenceEntry second;
    second.SetRail("second");
    // Another group but the same instance 7: the index goes by instance alone, so the two fences
    // compete for one place.
    Put(db, second, {kFenceType, kGroup + 1, 7});
    // Left without a type, so it counts as parsed but appears in neither the floor nor the wall
    // query.
    cQVProductPatternEntry untyped;
    Put(db, untyped, {kProductType, kGroup, 40});
    cQVProductPatternEntry floor;
    floor.SetType(cIQVPatternEntryBase::kPatternFloor);
    Put(db, floor, {kProductType, kGroup, 41});
    cQVProductPatternEntry wall;
    wall.SetType(cIQVPatternEntryBase::kPatternWall);
    Put(db, wall, {kProductType, kGroup, 42});

    // 3 roofs, 2 fences and 3 products make 8. The count covers the records read, so the replaced
    // fence is in it although one fence stays indexed.
    EXPECT_EQ(mCatalog->ParseCatalog(), 8u);
    ivector<const cIQVRoofPatternEntry*> roofs;
    mCatalog->QueryRoofPatterns(&roofs);
    ASSERT_EQ(roofs.size(), 3u);
    EXPECT_STREQ(roofs[0]->TextureTop(), "10");
    EXPECT_STREQ(roofs[1]->TextureTop(), "20");
    EXPECT_STREQ(roofs[2]->TextureTop(), "30");

    cVXPersistResourceKeyList keys;
    cKJAutoRefCount<cPatternFilter> filter(new cPatternFilter());
    // The test does not assume the order in which the manager lists keys but asks for it; the last
    // fence in the list is the one expected to win.
    mManager->GetAvailableResourceList(&keys, filter);
    std::string laterRail;
    for (const cVXPersistResourceKey& key : keys) {
        if (key.type == kFenceType) {
            laterRail = key.group == kGroup ? "first" : "second";
        }
    }
    ivector<const cIQVFenceEntry*> fences;
    mCatalog->QueryFences(&fences);
    ASSERT_EQ(fences.size(), 1u);
    EXPECT_EQ(fences[0]->Rail(), laterRail);

    ivector<const cIQVProductPatternEntry*> floors;
    ivector<const cIQVProductPatternEntry*> walls;
    mCatalog->QueryProductPatternsByType(&floors, 0);
    mCatalog->QueryProductPatternsByType(&walls, 1);
    ASSERT_EQ(floors.size(), 1u);
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_EQ(const_cast<cIQVProductPatternEntry*>(floors[0])->AsIQVPatternEntryBase()->GetKey().instance, 41u);
    EXPECT_EQ(const_cast<cIQVProductPatternEntry*>(walls[0])->AsIQVPatternEntryBase()->GetKey().instance, 42u);
}

TEST_F(PatternCatalog, RecordsAreXmlAndBinaryRecordsReadTheSame) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "forms.package");
    cQVCANHEntry canh;
    canh.SetModelName("bench_cres");
    canh.SetPlacementSurface(2);
    canh.SetName("Bench");
    Put(db, canh, {0x6D619378, kGroup, 1});
    // The same object is written twice, so the two records differ in form and instance and not in
    // content.
    Put(db, canh, {0x6D619378, kGroup, 2}, true);
    const std::string xml = RecordText(db, {0x6D619378, kGroup, 1});
    // rfind with position 0 can match at the start alone, so a result of 0 means that the text
    // begins with the XML declaration.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml.substr(0, 40);
    EXPECT_NE(xml.find("bench_cres"), std::string::npos);
    EXPECT_NE(RecordText(db, {0x6D619378, kGroup, 2}).rfind("<?xml", 0), 0u);

    for (uint32_t instance : {1u, 2u}) {
        SCOPED_TRACE(instance);
        cKJAutoRefCount<cIQVCANHEntry> back = Fetch<cIQVCANHEntry>({0x6D619378, kGroup, instance});
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->ModelName(), "bench_cres");
        EXPECT_EQ(back->PlacementSurface(), 2u);
        EXPECT_STREQ(back->AsIQVPatternEntryBase()->Name(), "Bench");
        // The entry has to carry the key of the record it was read from, whichever form that
        // record has.
        EXPECT_EQ(back->AsIQVPatternEntryBase()->GetKey(), cVXPersistResourceKey(0x6D619378, kGroup, instance));
    }
}

TEST_F(PatternCatalog, FactoryRefusesBadRecords) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "bad.package");
    // Breaks off inside an attribute, so the factory fails while parsing and hands out no object.
    const std::string broken = "<?xml version=\"1.0\"?><propertyset><property name=";
    ASSERT_TRUE(db->WriteRecord({kFenceType, kGroup, 1}, broken.data(), uint32_t(broken.size())));
    cQVFenceEntry fence;
    Put(db, fence, {kFenceType, kGroup, 2});
    // The same XML under a type of no pattern kind.
    const std::string good = RecordText(db, {kFenceType, kGroup, 2});
    // The content parses here, so the refusal has to come from the type in the key.
    ASSERT_TRUE(db->WriteRecord({0x12345678, kGroup, 3}, good.data(), uint32_t(good.size())));

    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(db->OpenRecord({kFenceType, kGroup, 1}, &record, cIVXPersistDBSegment::kAccessRead));
    cKJAutoRefCount<cIVXPersistResource> made;
    EXPECT_FALSE(mFactory.CreateInstance(record, cIVXPersistResource::kIID, made.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(made, nullptr);
    db->CloseRecord(record);
    record->Release();

    ASSERT_TRUE(db->OpenRecord({0x12345678, kGroup, 3}, &record, cIVXPersistDBSegment::kAccessRead));
    cQVFenceEntry target;
    target.AddRef();
    target.SetRail("kept");
    EXPECT_FALSE(mFactory.Read(static_cast<cIQVPatternEntryBase*>(&target), record));
    EXPECT_STREQ(target.Rail(), "kept");
    db->CloseRecord(record);
    record->Release();

    void* none = nullptr;
    EXPECT_FALSE(mFactory.CreateInstance(0x12345678, cIVXPersistResource::kIID, &none, 0, nullptr));
    EXPECT_EQ(none, nullptr);
    // The broken record is skipped by a parse; the good fence is indexed.
    EXPECT_EQ(mCatalog->ParseCatalog(), 1u);
}

TEST_F(PatternCatalog, AddEntryCompletesTheKeyAndSaves) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "user.package");
    cKJAutoRefCount<cPatternFilter> patterns(new cPatternFilter());
    // The counts go through the filter and are compared with a starting value, so other records in
    // the package do not disturb them.
    const uint32_t before = db->GetRecordCount(patterns);
    struct Case {
        std::function<cQVPatternBase*()> make;
        uint32_t type;
    };
    const Case cases[] = {
        {[] { return new cQVRoofPatternEntry(); }, kRoofType},
        {[] { return new cQVFenceEntry(); }, kFenceType},
        {[] { return new cQVProductPatternEntry(); }, kProductType},
        {[] { return new cQVTerrainPaintEntry(); }, 0x4DCADB7E},
    };
    for (const Case& c : cases) {
        // The entries start without a key; AddEntry has to fill in type, group and a nonzero
        // instance.
        cKJAutoRefCount<cQVPatternBase> entry(c.make());
        ASSERT_TRUE(mCatalog->AddEntry(entry, db));
        const cVXPersistResourceKey key = entry->GetKey();
        EXPECT_NE(key.instance, 0u);
        EXPECT_EQ(key.group, cQVPatternCatalog::kDefaultGroup);
        EXPECT_EQ(key.type, c.type);
        EXPECT_TRUE(db->TestForRecord(key));
        EXPECT_EQ(RecordText(db, key).rfind("<?xml", 0), 0u);
    }
    EXPECT_EQ(db->GetRecordCount(patterns), before + 4);

    // An unknown pattern type keeps the key's own type: none means no save.
    cKJAutoRefCount<cQVProductPatternEntry> odd(new cQVProductPatternEntry());
    // Type 9 leads to no record type and the key has none either, so the first add fails. With the
    // fence type in the key the same entry is saved, and that type is kept.
    odd->SetType(static_cast<cIQVPatternEntryBase::ePatternTypes>(9));
    EXPECT_FALSE(mCatalog->AddEntry(odd, db));
    odd->SetKey({kFenceType, 0, 0});
    EXPECT_TRUE(mCatalog->AddEntry(odd, db));
    EXPECT_EQ(odd->GetKey().type, kFenceType);

    // No segment given and none holds the key: false, nothing written.
    cKJAutoRefCount<cQVFenceEntry> orphan(new cQVFenceEntry());
    orphan->SetKey({0, 0x7F00AAAA, 0});
    EXPECT_FALSE(mCatalog->AddEntry(orphan, nullptr));
}

TEST_F(PatternCatalog, AddEntryNeverReplacesAnotherEntry) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "user.package");
    cKJAutoRefCount<cPatternFilter> patterns(new cPatternFilter());
    const uint32_t before = db->GetRecordCount(patterns);
    // Ids are drawn from the time, at most one new value a second: adds in quick succession must still
    // each get a record of their own.
    std::vector<cVXPersistResourceKey> taken;
    for (int i = 0; i < 3; ++i) {
        cKJAutoRefCount<cQVFenceEntry> entry(new cQVFenceEntry());
        // The rail text carries the number of the add, so a record overwritten by a later add
        // would read back with the wrong number.
        entry->SetRail(std::to_string(i).c_str());
        ASSERT_TRUE(mCatalog->AddEntry(entry, db));
        taken.push_back(entry->GetKey());
    }
    EXPECT_EQ(db->GetRecordCount(patterns), before + 3);
    for (size_t i = 0; i < taken.size(); ++i) {
        cKJAutoRefCount<cIQVFenceEntry> back = Fetch<cIQVFenceEntry>(taken[i]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(std::string(back->Rail()), std::to_string(i));
    }
}

TEST_F(PatternCatalog, DeleteEntryDeletesTheRecordAndTheEmptyPackage) {
    const std::string path = mFolder + "two.package";
    cIVXPersistDBSegment* db = NewPackage(path);
    cQVFenceEntry a;
    Put(db, a, {kFenceType, kGroup, 1});
    cQVFenceEntry b;
    Put(db, b, {kFenceType, kGroup, 2});
    // Brings the package to disk, as the exists check below looks at the file.
    db->Flush();

    cKJAutoRefCount<cIQVPatternEntryBase> first = Fetch<cIQVPatternEntryBase>({kFenceType, kGroup, 1});
    ASSERT_NE(first, nullptr);
    // One fence remains after this, so the package stays; the file goes with its last record
    // further down.
    EXPECT_TRUE(mCatalog->DeleteEntry(first));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(db->TestForRecord({kFenceType, kGroup, 1}));
    EXPECT_TRUE(db->TestForRecord({kFenceType, kGroup, 2}));
    EXPECT_NE(Fetch<cIQVPatternEntryBase>({kFenceType, kGroup, 2}), nullptr);

    cKJAutoRefCount<cIQVPatternEntryBase> second = Fetch<cIQVPatternEntryBase>({kFenceType, kGroup, 2});
    EXPECT_TRUE(mCatalog->DeleteEntry(second));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PatternCatalog, DeleteEntryRefusals) {
    cQVFenceEntry keyless;
    // Refused with a key that was not set, then with instance 0, then with a complete key that no
    // segment holds.
    EXPECT_FALSE(mCatalog->DeleteEntry(&keyless));
    keyless.SetKey({kFenceType, kGroup, 0});
    EXPECT_FALSE(mCatalog->DeleteEntry(&keyless));
    keyless.SetKey({kFenceType, kGroup, 77});
    EXPECT_FALSE(mCatalog->DeleteEntry(&keyless)); // no segment holds it

    // A package outside the user-data folder is emptied but never removed.
    const std::string outside = mHome->Layout().gameDataDir + "game.package";
    cIVXPersistDBSegment* game = NewPackage(outside);
    cQVFenceEntry only;
    Put(game, only, {kFenceType, kGroup + 5, 4});
    game->Flush();
    // Returns true because the record is gone; keeping the file does not change the result. The
    // stack entry can be passed in since its key, set by Put, names the record.
    EXPECT_TRUE(mCatalog->DeleteEntry(&only));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_FALSE(game->TestForRecord({kFenceType, kGroup + 5, 4}));
}

TEST_F(PatternCatalog, ServiceIdentity) {
    EXPECT_EQ(mCatalog->GetServiceID(), cQVPatternCatalog::kServiceID);
    EXPECT_EQ(mCatalog->GetServicePriority(), -3000000);
    cKJAutoRefCount<cIQVPatternCatalog> view;
    // The catalog class must also be available through COM by its CLSID, and not just with new.
    EXPECT_TRUE(VXCOM()->GetClassObject(cQVPatternCatalog::kCLSID, cIQVPatternCatalog::kIID, view.AsPPVoidParam()));
    EXPECT_NE(view, nullptr);
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    // Fetching depends on this lookup: without a factory for the type, the manager has nothing to
    // build the entry with.
    EXPECT_TRUE(mManager->FindObjectFactory(kRoofType, factory.AsPPTypeParam()));
}

} // namespace

namespace {

TEST_F(PatternCatalog, LongTextsNeverReplaceAMember) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "long.package");
    const std::string longText(200000, 'a');
    // Written by hand, so that an overlong rail and a normal post stand in one record.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cVXPropertySetString>\n"
                            "  <AnyString key=\"rail\" type=\"0x0b8bea18\">" + longText + "</AnyString>\n"
                            "  <AnyString key=\"post\" type=\"0x0b8bea18\">short</AnyString>\n"
                            "</cVXPropertySetString>\n";
    ASSERT_TRUE(db->WriteRecord({kFenceType, kGroup, 2}, xml.data(), uint32_t(xml.size())));
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(db->OpenRecord({kFenceType, kGroup, 2}, &record, cIVXPersistDBSegment::kAccessRead));
    cQVFenceEntry target;
    target.AddRef();
    target.SetRail("kept");
    // The read succeeds as a whole: the 200000 characters are refused for rail alone, which keeps
    // its value, and post is taken.
    EXPECT_TRUE(mFactory.Read(static_cast<cIQVPatternEntryBase*>(&target), record));
    EXPECT_STREQ(target.Rail(), "kept");
    EXPECT_STREQ(target.Post(), "short");
    db->CloseRecord(record);
    record->Release();
}

// One factory reads record after record: nothing of an earlier record, read or refused, reaches a later one.
TEST_F(PatternCatalog, OneFactoryReadsEachRecordOnItsOwn) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "sequence.package");
    cQVFenceEntry full;
    full.SetRail("rail one");
    full.SetPost("post one");
    full.SetHeight(2.5F);
    Put(db, full, {kFenceType, kGroup, 1});
    // Cut off in the closing tag, after the rail text x, so a value has already gone by when the
    // read fails.
    const std::string broken = "<cVXPropertySetString><AnyString key=\"rail\" type=\"0x0b8bea18\">x</Any";
    ASSERT_TRUE(db->WriteRecord({kFenceType, kGroup, 2}, broken.data(), uint32_t(broken.size())));
    const std::string postOnly = "<cVXPropertySetString>"
                                 "<AnyString key=\"post\" type=\"0x0b8bea18\">post three</AnyString>"
                                 "</cVXPropertySetString>";
    ASSERT_TRUE(db->WriteRecord({kFenceType, kGroup, 3}, postOnly.data(), uint32_t(postOnly.size())));
    // Supplies the values of an untouched entry, which a refused record and missing properties
    // must leave in place.
    const cQVFenceEntry fresh;
    struct Case {
        uint32_t instance;
        bool read;
        const char* rail;
        const char* post;
        float height;
    };
    // Record 3 has no rail or height: seeing "rail one" or 2.5 there would mean that the factory
    // had kept values of record 1. Reading record 1 again at the end checks that the refused and
    // the partial record left no trace.
    const Case kCases[] = {
        {1, true, "rail one", "post one", 2.5F},
        {2, false, fresh.Rail(), fresh.Post(), fresh.Height()},
        {3, true, fresh.Rail(), "post three", fresh.Height()},
        {1, true, "rail one", "post one", 2.5F},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.instance);
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(db->OpenRecord({kFenceType, kGroup, c.instance}, &record, cIVXPersistDBSegment::kAccessRead));
        // A new target in each round means that leftovers could come from the factory alone.
        cQVFenceEntry target;
        target.AddRef();
        EXPECT_EQ(mFactory.Read(static_cast<cIQVPatternEntryBase*>(&target), record), c.read);
        EXPECT_STREQ(target.Rail(), c.rail);
        EXPECT_STREQ(target.Post(), c.post);
        EXPECT_EQ(target.Height(), c.height);
        db->CloseRecord(record);
        record->Release();
    }
}

} // namespace

namespace {

// Every prefix and a byte flip at every offset of a real XML and binary record go through both factories:
// each answers, none crashes or reads out of bounds.
TEST_F(PatternCatalog, DamagedRecordsThroughBothFactories) {
    cIVXPersistDBSegment* db = NewPackage(mFolder + "damaged.package");
    cQVTerrainPaintEntry paint;
    paint.SetName("Grass");
    Put(db, paint, {0x4DCADB7E, kGroup, 1});
    Put(db, paint, {0x4DCADB7E, kGroup, 2}, true);
    const std::string records[] = {RecordText(db, {0x4DCADB7E, kGroup, 1}), RecordText(db, {0x4DCADB7E, kGroup, 2})};
    cQVModelMaterialEntryFactory materials;
    // Counts up before use, so the damaged records start at instance 101, clear of the two
    // originals, and no key comes twice.
    uint32_t instance = 100;
    for (const std::string& original : records) {
        std::vector<std::string> damaged;
        // Cuts in steps of 7 bytes from length 0, so the empty record is covered too.
        for (size_t length = 0; length < original.size(); length += 7) {
            damaged.push_back(original.substr(0, length));
        }
        for (size_t at = 0; at < original.size(); at += 5) {
            std::string flipped = original;
            // An exclusive or with a nonzero value is certain to change the byte: '<', 0x3C,
            // becomes 0x66, an 'f'. One byte in five gets this treatment, each in its own copy.
            flipped[at] = char(flipped[at] ^ 0x5A);
            damaged.push_back(flipped);
        }
        for (const std::string& bytes : damaged) {
            // The same bytes are stored under both types, since the factory is chosen by type and
            // the two build different entries.
            for (uint32_t type : {0x4DCADB7Eu, cQVModelMaterialEntry::kResourceType}) {
                const cVXPersistResourceKey key(type, kGroup, ++instance);
                ASSERT_TRUE(db->WriteRecord(key, bytes.data(), uint32_t(bytes.size())));
                cIVXPersistDBRecord* record = nullptr;
                ASSERT_TRUE(db->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
                void* made = nullptr;
                cIVXPersistResourceFactory& factory =
                    type == 0x4DCADB7Eu ? static_cast<cIVXPersistResourceFactory&>(mFactory) : materials;
                // Either answer will do, as some damage still leaves a readable record. An entry
                // that was made comes with a reference that has to be given back.
                if (factory.CreateInstance(record, cIVXPersistResource::kIID, &made, 0, nullptr)) {
                    static_cast<cIVXPersistResource*>(made)->Release();
                }
                db->CloseRecord(record);
                record->Release();
                // Deleted at once, so the package is back to the two originals before the next
                // record is written.
                db->DeleteRecord(key);
            }
        }
    }
}

} // namespace

namespace {

TEST_F(PatternCatalog, DeleteEntryRemovesAPackageFilledByAddEntry) {
    const std::string path = mFolder + "added.package";
    cIVXPersistDBSegment* db = NewPackage(path);
    cKJAutoRefCount<cQVFenceEntry> fence(new cQVFenceEntry());
    ASSERT_TRUE(mCatalog->AddEntry(fence, db));
    // No Flush stands before this check: AddEntry itself has to leave the file on disk.
    ASSERT_TRUE(std::filesystem::exists(path));
    // The key that AddEntry completed is enough to find the record again, and as it is the
    // package's last one, the file goes too.
    EXPECT_TRUE(mCatalog->DeleteEntry(fence));
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
