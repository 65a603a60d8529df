/*
 * Checks the material entries and the catalog that indexes them, first in memory and then against
 * real packages and folders. The entry tests move values through property sets and back, and the
 * index tests add hand-built entries and query them without storage. The fixture with a resource
 * manager puts the manager in place as a service before a test calls the catalog's Init, after
 * which ParseCatalog reads stored records into the indexes that the queries search. A derived
 * fixture swaps in a sample installation that already has catalog data.
 */
#include "family/common/QVMaterialCatalog.h"
#include "family/common/QVPatternCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

using tKey = tVXPropertyKeyStringTraits::tKey;
using Entry = cKJAutoRefCount<cQVModelMaterialEntry>;

constexpr uint32_t kType = cQVModelMaterialEntry::kResourceType;

// Fills the four values the index tests search by; creator, family id and resource key stay as
// constructed, so a test that needs them sets them itself.
Entry NewEntry(uint32_t guid, const char* model, const char* subset, const char* material) {
    Entry entry(new cQVModelMaterialEntry());
    entry->SetObjectGUID(guid);
    entry->SetModelName(model);
    entry->SetSubsetName(subset);
    entry->SetName(material);
    return entry;
}

cQVLID Id(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const uint32_t words[4] = {a, b, c, d};
    return cQVLID(words);
}

TEST(QVMaterialEntry, GuidTextBothWays) {
    const cQVLID id = Id(0x0123ABCD, 0x4567EF01, 0x89ABCDEF, 0x00FF00FF);
    const std::string text = QVLIDToGUIDText(id);
    EXPECT_EQ(text, "0123abcd-4567-ef01-89ab-cdef00ff00ff");
    EXPECT_EQ(text.size(), 36u);
    for (const char* form : {"0123abcd-4567-ef01-89ab-cdef00ff00ff", "0123ABCD-4567-EF01-89AB-CDEF00FF00FF",
                             "{0123abcd-4567-ef01-89ab-cdef00ff00ff}", "0123abcd4567ef0189abcdef00ff00ff"}) {
        SCOPED_TRACE(form);
        cQVLID back;
        EXPECT_TRUE(QVLIDFromGUIDText(form, back));
        EXPECT_EQ(back, id);
    }
    // Anything but exactly 32 hexadecimal digits leaves the id as it was.
    const cQVLID before = Id(1, 2, 3, 4);
    // The first three hold 31 digits, 33 digits, and 31 digits with a g. cQVLID::FromString
    // accepts partial texts and zeroes the rest, so the two readers cannot stand in for each
    // other.
    for (const char* bad : {"0123abcd-4567-ef01-89ab-cdef00ff00f", "0123abcd-4567-ef01-89ab-cdef00ff00ff0",
                            "0123abcd-4567-ef01-89ab-cdef00ff00fg", "", "00ff"}) {
        SCOPED_TRACE(bad);
        cQVLID kept = before;
        EXPECT_FALSE(QVLIDFromGUIDText(bad, kept));
        EXPECT_EQ(kept, before);
    }
}

TEST(QVMaterialEntry, PropertiesWriteAndReadBack) {
    Entry entry = NewEntry(0x1234, "Chair_CRES", "seat", "Wood");
    entry->SetFlags(6);
    entry->SetCreator(Id(1, 2, 3, 4));
    entry->SetFamilyId(Id(5, 6, 7, 8));
    entry->SetMaterialStateFlags(9);
    entry->SetObjectStateIndex(3);
    entry->SetDefaultMaterial(5);
    cVXPropertySetString set;
    entry->FillProperties(set);
    AnyString type;
    ASSERT_TRUE(set.Value(tKey("type"), &type));
    EXPECT_STREQ(type.String().Data(), "modelMaterial");
    AnyString creator;
    ASSERT_TRUE(set.Value(tKey("creator"), &creator));
    EXPECT_STREQ(creator.String().Data(), "00000001-0000-0002-0000-000300000004");

    // Reads into a newly made entry, so the values checked below have to come from the set.
    Entry back(new cQVModelMaterialEntry());
    back->ReadProperties(set);
    EXPECT_EQ(back->ObjectGUID(), 0x1234u);
    EXPECT_EQ(back->ModelName(), "Chair_CRES");
    EXPECT_EQ(back->SubsetName(), "seat");
    EXPECT_STREQ(back->Name(), "Wood");
    EXPECT_EQ(back->Flags(), 6u);
    EXPECT_EQ(*back->CreatorId(), Id(1, 2, 3, 4));
    EXPECT_EQ(*back->FamilyId(), Id(5, 6, 7, 8));
    EXPECT_EQ(back->MaterialStateFlags(), 9u);
    EXPECT_EQ(back->ObjectStateIndex(), 3);
    EXPECT_TRUE(back->DefaultMaterial());

    // Absent values: default material false, object state index kept at -1.
    cVXPropertySetString empty;
    Entry fresh(new cQVModelMaterialEntry());
    // Set to true first, so the false below must come from reading the empty set; the -1 is what a
    // new entry already has.
    fresh->SetDefaultMaterial(1);
    fresh->ReadProperties(empty);
    EXPECT_FALSE(fresh->DefaultMaterial());
    EXPECT_EQ(fresh->ObjectStateIndex(), -1);

    // A bad creator text or a value of another kind keeps the member.
    cVXPropertySetString bad;
    bad.SetValue(tKey("creator"), AnyString("0123abcd-4567-ef01-89ab-cdef00ff00f"));
    bad.SetValue(tKey("objectGUID"), AnyString("12"));
    back->ReadProperties(bad);
    EXPECT_EQ(*back->CreatorId(), Id(1, 2, 3, 4));
    EXPECT_EQ(back->ObjectGUID(), 0x1234u);

    // An entry of type none writes "none".
    cKJAutoRefCount<cQVMaterialBase> base(new cQVMaterialBase());
    cVXPropertySetString noneSet;
    base->FillProperties(noneSet);
    ASSERT_TRUE(noneSet.Value(tKey("type"), &type));
    EXPECT_STREQ(type.String().Data(), "none");
}

TEST(QVMaterialEntry, IsEqualAndCopyData) {
    Entry a = NewEntry(1, "m", "s", "Wood");
    Entry b = NewEntry(2, "n", "t", "WOOD");
    // Names match without regard to case, and the different GUID, model and subset do not count.
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_FALSE(a->IsEqual(nullptr));
    b->SetName("Stone");
    EXPECT_TRUE(a->IsEqual(b)); // both family ids zero
    // The names already differ, so a family id on one side leaves nothing that matches. Equality
    // needs either matching names or matching family ids.
    b->SetFamilyId(Id(0, 0, 0, 1));
    EXPECT_FALSE(a->IsEqual(b));
    // The key is type, group, instance. CopyData is expected to carry it over with the other
    // values, so the copy also takes the source's identity in the database.
    b->AsIQVMaterialEntryBase()->SetKey({kType, 3, 4});
    a->AsIQVMaterialEntryBase()->CopyData(b->AsIQVMaterialEntryBase());
    EXPECT_STREQ(a->Name(), "Stone");
    EXPECT_EQ(a->ObjectGUID(), 2u);
    EXPECT_EQ(a->SubsetName(), "t");
    EXPECT_EQ(*a->FamilyId(), Id(0, 0, 0, 1));
    EXPECT_EQ(a->GetKey(), cVXPersistResourceKey(kType, 3, 4));
}

TEST(QVMaterialEntry, ModelNameKey) {
    // The key is lower case and ends in one "_cres", so "chair" and "Chair_CRES" meet at the same
    // key. An empty name still gets the suffix.
    EXPECT_EQ(QVModelNameKey("Chair_CRES"), "chair_cres");
    EXPECT_EQ(QVModelNameKey("chair"), "chair_cres");
    EXPECT_EQ(QVModelNameKey(""), "_cres");
}

// The catalog's indexes need no resource manager.
class MaterialIndexes : public ::testing::Test {
protected:
    cKJAutoRefCount<cQVMaterialCatalog> mCatalog{new cQVMaterialCatalog()};
};

TEST_F(MaterialIndexes, FirstEntryOfOneSubsetAndMaterialWins) {
    Entry first = NewEntry(5, "chair", "Body", "Wood");
    // Same object, and subset and material differ just in case, so this counts as a duplicate and
    // is dropped. Adding the first entry again changes nothing either.
    Entry second = NewEntry(5, "chair", "body", "WOOD");
    mCatalog->AddMaterial(first);
    mCatalog->AddMaterial(second);
    mCatalog->AddMaterial(first);
    EXPECT_EQ(mCatalog->EntryCount(), 1u);
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, 5, nullptr, nullptr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(first));
}

TEST_F(MaterialIndexes, NameIndexFollowsTheObjectOfferedLast) {
    Entry five = NewEntry(5, "Chair_CRES", "seat", "Wood");
    Entry seven = NewEntry(7, "chair", "seat", "Metal");
    mCatalog->AddMaterial(seven);
    mCatalog->AddMaterial(five);
    // The model name leads to object 7 first, then to 5, and this add turns it back to 7. The
    // query by name therefore finds object 7's seat and not the one of object 5.
    Entry sevenAgain = NewEntry(7, "chair", "leg", "Metal");
    mCatalog->AddMaterial(sevenAgain);
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, "CHAIR", "seat", nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(seven));
    // GUID 0 asks across objects. The result is in order of GUID, so object 5 comes first although
    // it was added after 7.
    mCatalog->QueryMaterials(&out, 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(five));
    mCatalog->QueryMaterials(&out, 7, nullptr, nullptr, nullptr);
    EXPECT_EQ(out.size(), 2u);
    const std::string model = "chair_cres";
    // A query by GUID does not depend on the name index: the name now leads to 7, yet object 5 is
    // still found with its model name as a filter.
    mCatalog->QueryMaterials(&out, 5, &model, nullptr, nullptr);
    EXPECT_EQ(out.size(), 1u);
    // The list still holds the result of the query before, so finding it empty shows that a query
    // replaces the old content.
    mCatalog->QueryMaterials(&out, 9, nullptr, nullptr, nullptr);
    EXPECT_TRUE(out.empty());
}

TEST_F(MaterialIndexes, SubsetAndCreatorFilters) {
    Entry plain = NewEntry(5, "lamp", "", "Glass");
    Entry shade = NewEntry(5, "lamp", "shade", "Cloth");
    shade->SetCreator(Id(1, 0, 0, 0));
    mCatalog->AddMaterial(plain);
    mCatalog->AddMaterial(shade);
    tQVMaterialList out;
    // An empty subset is a real filter and matches the entry without a subset; null is what means
    // no filter.
    mCatalog->QueryMaterials(&out, "lamp", "", nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(plain));
    cQVLID zero;
    // In the same way a zero creator id selects the entry whose creator was not set.
    mCatalog->QueryMaterials(&out, 0, nullptr, nullptr, &zero);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(plain));
    cQVLID one = Id(1, 0, 0, 0);
    const std::string subset = "SHADE";
    mCatalog->QueryMaterials(&out, 5, nullptr, &subset, &one);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], static_cast<cIQVModelMaterialEntry*>(shade));
}

TEST_F(MaterialIndexes, DeleteWithoutGroupLeavesTheIndexesButFails) {
    Entry entry = NewEntry(5, "lamp", "", "Glass");
    mCatalog->AddMaterial(entry);
    // With group 0 the delete fails, yet the entry is out of the indexes afterwards. A false
    // result therefore does not mean that the catalog is unchanged.
    entry->AsIQVMaterialEntryBase()->SetKey({kType, 0, 9});
    EXPECT_FALSE(mCatalog->DeleteEntry(entry));
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, "lamp", "", nullptr);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(entry->GetRefCount(), 1u);
}

// The sample installation with a plain resource manager.
class MaterialCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        // The segment classes come from the resource database's director.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector()), true);
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mManager->Init());
        // The catalog is not handed the manager anywhere, so the manager is made a service before
        // a test calls Init.
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        mFolder = mHome->Layout().resDir + "Catalog/Materials/";
        mCatalog = new cQVMaterialCatalog();
    }
    void TearDown() override {
        // The catalog goes first, while the manager and the segments it works on are still there.
        mCatalog->Shutdown();
        mCatalog = nullptr;
        // Counts down so that taking a segment out does not shift the indexes still to be visited.
        for (uint32_t i = mManager->GetSegmentCount(); i > 0; --i) {
            cIVXPersistDBSegment* segment = mManager->GetSegmentByIndex(i - 1);
            if (segment != nullptr) {
                segment->Close();
                mManager->UnregisterDBSegment(segment);
            }
        }
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mManager = nullptr;
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    vx::testing::FakeFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<cQVMaterialCatalog> mCatalog;
    std::string mFolder;
};

TEST_F(MaterialCatalog, InitNeedsThePackageOrTheFolder) {
    std::filesystem::remove_all(mFolder);
    EXPECT_FALSE(mCatalog->Init());
    EXPECT_EQ(mCatalog->DefaultSegment(), nullptr);
}

TEST_F(MaterialCatalog, InitTakesThePackage) {
    std::filesystem::create_directories(mFolder);
    {
        // The inner scope closes and releases the package, so that Init meets a finished file.
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        cIVXPersistDBSegment* db = package->AsIVXPersistDBSegment();
        ASSERT_TRUE(db->Init());
        ASSERT_TRUE(db->SetPath(cKJString((mFolder + "materials.package").c_str())));
        ASSERT_TRUE(db->Open(true, true));
        ASSERT_TRUE(db->WriteRecord({1, 2, 3}, "x", 1));
        db->Close();
    }
    ASSERT_TRUE(mCatalog->Init());
    ASSERT_NE(mCatalog->DefaultSegment(), nullptr);
    cKJString path;
    mCatalog->DefaultSegment()->GetPath(path);
    // The folder exists here as well, so the path shows that the package has precedence over it.
    EXPECT_NE(std::string(path.ToChar()).find("materials.package"), std::string::npos);
}

TEST_F(MaterialCatalog, InitFallsBackToTheFolderAndEntriesRoundTrip) {
    std::filesystem::create_directories(mFolder);
    ASSERT_TRUE(mCatalog->Init());
    cIVXPersistDBSegment* folder = mCatalog->DefaultSegment();
    ASSERT_NE(folder, nullptr);

    Entry entry = NewEntry(42, "Sofa", "cushion", "Velvet");
    entry->SetCreator(Id(9, 9, 9, 9));
    // With no segment given, the entry goes to the default one, and AddEntry completes the key
    // with an instance, the default group and the type.
    ASSERT_TRUE(mCatalog->AddEntry(entry->AsIQVMaterialEntryBase(), nullptr));
    const cVXPersistResourceKey key = entry->GetKey();
    EXPECT_NE(key.instance, 0u);
    EXPECT_EQ(key.group, cQVMaterialCatalog::kDefaultGroup);
    EXPECT_EQ(key.type, kType);
    folder->Flush();
    bool loose = false;
    for (const auto& file : std::filesystem::directory_iterator(mFolder)) {
        loose = loose || file.path().extension() == ".matle";
    }
    EXPECT_TRUE(loose);

    // The record is XML and reads back through the factory.
    mManager->UnregisterResource(key);
    EXPECT_EQ(mCatalog->ParseCatalog(), 1u);
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, "sofa", "CUSHION", nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0]->AsIQVMaterialEntryBase()->Name(), "Velvet");
    EXPECT_EQ(*out[0]->AsIQVMaterialEntryBase()->CreatorId(), Id(9, 9, 9, 9));

    // The rebuild message parses again; entries already indexed stay once.
    mCatalog->RemoveAllEntries();
    // A null message returns false and triggers no parse. The query after it finds nothing, so
    // queries on this catalog do not parse by themselves, unlike those of the pattern catalog.
    EXPECT_FALSE(mCatalog->DoMessage(nullptr));
    mCatalog->QueryMaterials(&out, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(out.empty());

    // Delete takes the record out.
    cKJAutoRefCount<cIQVModelMaterialEntry> stored;
    // The indexes are empty by now, so the entry is fetched by key. DeleteEntry still removes the
    // record, so it does not need the entry to be indexed.
    ASSERT_TRUE(mManager->GetResource(key, cIQVModelMaterialEntry::kIID, stored.AsPPVoidParam(), 0, nullptr));
    EXPECT_TRUE(mCatalog->DeleteEntry(stored));
    EXPECT_FALSE(folder->TestForRecord(key));
}

TEST_F(MaterialCatalog, FactoryRefusesBadRecords) {
    std::filesystem::create_directories(mFolder);
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    cIVXPersistDBSegment* folder = package->AsIVXPersistDBSegment();
    ASSERT_TRUE(folder->Init());
    // The name is not materials.package, so Init settles on the folder, and this package is
    // reached as a registered segment.
    ASSERT_TRUE(folder->SetPath(cKJString((mFolder + "bad.package").c_str())));
    ASSERT_TRUE(folder->Open(true, true));
    ASSERT_TRUE(mManager->RegisterDBSegment(folder));
    ASSERT_TRUE(mCatalog->Init());
    // Ends inside a tag, so the record opens normally and the refusal comes from parsing.
    const std::string broken = "<?xml version=\"1.0\"?><propertyset><property";
    const cVXPersistResourceKey key(kType, cQVMaterialCatalog::kDefaultGroup, 77);
    ASSERT_TRUE(folder->WriteRecord(key, broken.data(), uint32_t(broken.size())));
    cQVModelMaterialEntryFactory factory;
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(folder->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
    void* made = nullptr;
    EXPECT_FALSE(factory.CreateInstance(record, cIVXPersistResource::kIID, &made, 0, nullptr));
    EXPECT_EQ(made, nullptr);
    folder->CloseRecord(record);
    record->Release();
    EXPECT_FALSE(factory.CreateInstance(0x12345678, cIVXPersistResource::kIID, &made, 0, nullptr));
    EXPECT_EQ(mCatalog->ParseCatalog(), 0u);
}

} // namespace

namespace {

TEST(QVMaterialEntry, OverlongTextsKeepTheMember) {
    cVXPropertySetString set;
    // 200000 characters are refused for modelName, while subsetName in the same set is still read,
    // so one refused text does not end the read.
    set.SetValue(tKey("modelName"), AnyString(std::string(200000, 'm').c_str()));
    set.SetValue(tKey("subsetName"), AnyString("seat"));
    Entry entry = NewEntry(1, "chair", "", "Wood");
    entry->ReadProperties(set);
    EXPECT_EQ(entry->ModelName(), "chair");
    EXPECT_EQ(entry->SubsetName(), "seat");
}

} // namespace

namespace {

// Replaces the home made by SetUp with one that has catalog data, while the manager and COM keep
// running.
class SampleCatalogData : public MaterialCatalog {
protected:
    void Reinstall(bool loose) {
        // The application is detached and destroyed before its home, since it was built from that
        // home's layout.
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mApp.reset();
        mHome.reset();
        nQVSampleGame::tOptions options;
        options.catalogEntries = true;
        options.looseMaterials = loose;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mFolder = mHome->Layout().resDir + "Catalog/Materials/";
    }
    cIVXPersistDBSegment* Register(const std::string& path) {
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        cIVXPersistDBSegment* db = package->AsIVXPersistDBSegment();
        EXPECT_TRUE(db->Init());
        EXPECT_TRUE(db->SetPath(cKJString(path.c_str())));
        // The second flag is false because the package exists already; the tests that create one
        // pass true.
        EXPECT_TRUE(db->Open(true, false));
        EXPECT_TRUE(mManager->RegisterDBSegment(db));
        // The local reference ends here, so the returned pointer is good as long as the manager
        // keeps the segment.
        return db;
    }
};

TEST_F(SampleCatalogData, MaterialsPackage) {
    Reinstall(false);
    ASSERT_TRUE(mCatalog->Init());
    Register(mFolder + "materials.package");
    EXPECT_EQ(mCatalog->ParseCatalog(), 3u);
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, "Chair", "seat", nullptr);
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(SampleCatalogData, LooseMaterialFiles) {
    Reinstall(true);
    EXPECT_FALSE(std::filesystem::exists(mFolder + "materials.package"));
    // No Register call is needed here: Init alone brings the loose files within reach of the
    // parse.
    ASSERT_TRUE(mCatalog->Init());
    EXPECT_EQ(mCatalog->ParseCatalog(), 3u);
    tQVMaterialList out;
    mCatalog->QueryMaterials(&out, 0x1002, nullptr, nullptr, nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_STREQ(out[0]->AsIQVMaterialEntryBase()->Name(), "Cloth");
}

TEST_F(SampleCatalogData, UserPatternsOfEveryKind) {
    Reinstall(false);
    Register(mHome->Layout().userDataDir + "Patterns.package");
    cKJAutoRefCount<cQVPatternCatalog> patterns(new cQVPatternCatalog());
    ASSERT_TRUE(patterns->Init());
    EXPECT_EQ(patterns->ParseCatalog(), 5u);
    ivector<const cIQVProductPatternEntry*> floors;
    patterns->QueryProductPatternsByType(&floors, 0);
    ivector<const cIQVRoofPatternEntry*> roofs;
    patterns->QueryRoofPatterns(&roofs);
    ivector<const cIQVFenceEntry*> fences;
    patterns->QueryFences(&fences);
    ivector<const cIQVCANHEntry*> canhs;
    patterns->QueryCANHProducts(&canhs);
    ivector<const cIQVTerrainPaintEntry*> paints;
    patterns->QueryTerrainPaints(&paints);
    // Five records were parsed: four of these kinds and one terrain paint.
    EXPECT_EQ(floors.size() + roofs.size() + fences.size() + canhs.size(), 4u);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_STREQ(const_cast<cIQVTerrainPaintEntry*>(paints[0])->AsIQVPatternEntryBase()->Name(), "Grass");
    // The pattern catalog is local to the test, so it is shut down here, before TearDown closes
    // the segments and the manager.
    patterns->Shutdown();
}

} // namespace
