// The entry factory on a real package segment with the persistence system running over the sample game.

#include "family/charcore/skins/QVSkinEntryFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/charcore/skins/tests/QVKeyedRecordTestSupport.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertySetSerializer.h"

namespace {

namespace fs = std::filesystem;
using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

using nQVKeyedRecordTest::kKeyListType;
// The types the fixture registers its factory for and the filter test expects to pass. A new kind
// of entry needs its type here and a row in CreatesTheKindOfEachEntryType.
constexpr uint32_t kEntryTypes[] = {0x4C158081, 0x8C1580B5, 0x2C1FD8A1, 0x0C1FE246, 0xEBCF3E27,
                                    0x6C93B566, 0x8C93BF6C, 0x8C93E35C, 0x0C93E3DE};

// Makes one override, which ties the part of a shape named by index and subset to the material
// with the given key.
cKJAutoRefCount<cQVSkinMaterialOverride> Override(uint32_t shape, const char* subset, const Key& key) {
    cKJAutoRefCount<cQVSkinMaterialOverride> entry(new cQVSkinMaterialOverride());
    entry->SetShapeIndex(shape);
    entry->SetSubsetName(subset);
    entry->SetResourceKey(key);
    return entry;
}

// The persistence system over the sample installation as the framework's resource manager, the entry
// factory registered for the nine entry types, and an empty package in the user-data folder.
class SkinEntryFactoryOnPersistence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        mSystem = mSample.Persistence();
        mFactory = new cQVSkinEntryFactory();
        // One factory object serves the nine types, so saving and loading an entry of any of them
        // goes through mFactory, and a test can change how they are written with one setter call.
        for (uint32_t type : kEntryTypes) {
            ASSERT_TRUE(mSystem->RegisterObjectFactory(cQVSkinEntryFactory::kCLSID, type, mFactory));
        }
        const std::string folder = mSample.Layout().userDataDir + "Downloads/";
        fs::create_directories(folder);
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(), 1,
                                                   folder.c_str(), "Skins",
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
        // Asked for by the name the package was just created with. The tests build their record
        // keys with this group.
        mGroup = mSystem->GetGroupId("Skins");
    }
    // The fixture's references to the factory, the package and the system are dropped before the
    // sample is stopped.
    void TearDown() override {
        mFactory = nullptr;
        mPackage = nullptr;
        mSystem = nullptr;
        mSample.Stop();
    }

    // The key is put on the entry first because SaveResource() gets no key of its own. A refused
    // save comes back as false, which the UTF-8 test relies on.
    bool Save(cQVSkinBase& entry, const Key& key) {
        entry.SetKey(key);
        return mSystem->SaveResource(static_cast<cIQVSkinEntryBase*>(&entry), mPackage);
    }

    // The entry as the package holds it, read again through the factory.
    template <typename Kind> cKJAutoRefCount<Kind> Reread(const Key& key) {
        // Without this the system could answer with the object it still has in memory, and the
        // test would compare an entry with itself instead of with what was stored. The result is
        // null when the record cannot be read.
        mSystem->UnregisterResource(key);
        cKJAutoRefCount<Kind> entry;
        mSystem->GetResource(key, Kind::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }

    std::vector<Key> StoredKeys(const Key& entryKey) {
        return nQVKeyedRecordTest::StoredKeys(*mSystem, *mPackage, entryKey);
    }
    std::string RecordBytes(const Key& key) { return nQVKeyedRecordTest::RecordBytes(*mPackage, key); }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVPersistSystem> mSystem;
    cKJAutoRefCount<cQVSkinEntryFactory> mFactory;
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
    uint32_t mGroup = 0;
};

// The sample skin for the round trips. It sets each field that ExpectSameSkin compares, so a field
// lost on the way shows up.
cKJAutoRefCount<cQVSkinEntry> NewSkin() {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetName("Summer dress");
    skin->SetAge(kSEAgeAdult);
    skin->SetGender(kSEGenderSecond);
    skin->SetCreator(cQVLID(1, 0x20003, 0x40005, 6));
    skin->SetFamilyId(cQVLID(7, 7, 7, 7));
    // Two categories at once, 0x001 | 0x020, so a round trip that kept only one bit would be
    // noticed.
    skin->SetCategory(0x021);
    skin->SetOutfit(0x08);
    // The four keys of this skin have the instances 0x10 to 0x13, which makes each one and its
    // position recognisable in the stored key list.
    skin->SetResourceKey(Key(0xAC4F8687, 0x1C050000, 0x10, 0));
    skin->SetShapeResourceKey(Key(0xFC6EB1F7, 0x1C050000, 0x11, 0));
    skin->AddOverride(Override(0, "body", Key(0x49596978, 0x1C050000, 0x12, 0)));
    skin->AddOverride(Override(1, "top", Key(0x49596978, 0x1C050000, 0x13, 0)));
    return skin;
}

// Compares the contents only. The entry's own key is not part of it, so a test that cares about
// the key checks that separately.
void ExpectSameSkin(const cQVSkinEntry& back, const cQVSkinEntry& original) {
    EXPECT_STREQ(back.Name(), original.Name());
    EXPECT_EQ(back.Age(), original.Age());
    EXPECT_EQ(back.Gender(), original.Gender());
    EXPECT_EQ(back.CreatorId(), original.CreatorId());
    EXPECT_EQ(back.FamilyId(), original.FamilyId());
    EXPECT_EQ(back.Category(), original.Category());
    EXPECT_EQ(back.Outfit(), original.Outfit());
    EXPECT_EQ(back.ResourceKey(), original.ResourceKey());
    EXPECT_EQ(back.ShapeResourceKey(), original.ShapeResourceKey());
    tMaterialOverrideList theirs;
    tMaterialOverrideList mine;
    original.MaterialOverrides(&theirs);
    back.MaterialOverrides(&mine);
    // Ends the comparison when the lengths differ, since the loop indexes both lists by the length
    // of one.
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i]->ShapeIndex(), theirs[i]->ShapeIndex());
        EXPECT_STREQ(mine[i]->Subset(), theirs[i]->Subset());
        EXPECT_EQ(mine[i]->ResourceKey(), theirs[i]->ResourceKey());
    }
}

TEST_F(SkinEntryFactoryOnPersistence, WritingAnEntryWritesItsKeyListIntoTheSameSegment) {
    cKJAutoRefCount<cQVSkinEntry> skin = NewSkin();
    // The last part of the key is 3 rather than 0, so the check at the end shows that this part
    // comes back too.
    const Key key(0xEBCF3E27, mGroup, 0x5000, 3);
    ASSERT_TRUE(Save(*skin, key));
    EXPECT_TRUE(mPackage->TestForRecord(key));
    // The order is part of the expectation: the resource, the shape, and then the override
    // materials in the order they were added. Entries refer to their keys by position in this
    // list.
    const std::vector<Key> expected{skin->ResourceKey(), skin->ShapeResourceKey(),
                                    Key(0x49596978, 0x1C050000, 0x12, 0),
                                    Key(0x49596978, 0x1C050000, 0x13, 0)};
    EXPECT_EQ(StoredKeys(key), expected);
    EXPECT_NE(RecordBytes(key).substr(0, 1), "<") << "the binary form unless asked for text";

    cKJAutoRefCount<cIQVSkinEntry> back = Reread<cIQVSkinEntry>(key);
    ASSERT_NE(back, nullptr);
    // A different object proves that the entry was built anew from its record.
    EXPECT_NE(static_cast<cIQVSkinEntry*>(back), static_cast<cIQVSkinEntry*>(skin));
    ExpectSameSkin(*static_cast<cQVSkinEntry*>(back.operator cIQVSkinEntry*()), *skin);
    EXPECT_EQ(back->AsIQVSkinEntryBase()->GetKey(), key);
}

TEST_F(SkinEntryFactoryOnPersistence, EntriesOfOneGroupAndInstanceShareOneKeyList) {
    cKJAutoRefCount<cQVMeshOverlayEntry> mesh(new cQVMeshOverlayEntry());
    mesh->SetResourceKey(Key(1, 1, 1, 0));
    mesh->SetShapeResourceKey(Key(0xFC6EB1F7, 0x1C050000, 0x11, 0));
    mesh->SetMaskResourceKey(Key(2, 2, 2, 0));
    mesh->SetMaskShapeResourceKey(Key(3, 3, 3, 0));
    mesh->AddOverride(Override(4, "glasses", Key(0x49596978, 0x1C050000, 0x12, 0)));
    // The same group and instance as the skin saved next. Only the type differs, and the key list
    // does not depend on the type, so both entries end up with the same list.
    const Key meshKey(0x0C1FE246, mGroup, 0x6000, 0);
    ASSERT_TRUE(Save(*mesh, meshKey));
    cKJAutoRefCount<cQVSkinEntry> skin = NewSkin();
    const Key skinKey(0xEBCF3E27, mGroup, 0x6000, 0);
    ASSERT_TRUE(Save(*skin, skinKey));

    // The mesh's five keys come first. Of the skin's four, 0x11 and 0x12 are already listed and
    // are shared, so only 0x10 and 0x13 are appended: 5 + 4 - 2 = 7.
    const std::vector<Key> expected{Key(1, 1, 1, 0),
                                    Key(0xFC6EB1F7, 0x1C050000, 0x11, 0),
                                    Key(2, 2, 2, 0),
                                    Key(3, 3, 3, 0),
                                    Key(0x49596978, 0x1C050000, 0x12, 0),
                                    Key(0xAC4F8687, 0x1C050000, 0x10, 0),
                                    Key(0x49596978, 0x1C050000, 0x13, 0)};
    EXPECT_EQ(StoredKeys(skinKey), expected);

    // The mesh was saved before the list grew. It still finds its keys because the second save
    // only appended and left the earlier positions alone.
    cKJAutoRefCount<cIQVMeshOverlayEntry> meshBack = Reread<cIQVMeshOverlayEntry>(meshKey);
    ASSERT_NE(meshBack, nullptr);
    EXPECT_EQ(meshBack->ResourceKey(), Key(1, 1, 1, 0));
    EXPECT_EQ(meshBack->MaskShapeResourceKey(), Key(3, 3, 3, 0));
    tMaterialOverrideList overrides;
    meshBack->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0]->ResourceKey(), Key(0x49596978, 0x1C050000, 0x12, 0));
    cKJAutoRefCount<cIQVSkinEntry> skinBack = Reread<cIQVSkinEntry>(skinKey);
    ASSERT_NE(skinBack, nullptr);
    ExpectSameSkin(*static_cast<cQVSkinEntry*>(skinBack.operator cIQVSkinEntry*()), *skin);
}

TEST_F(SkinEntryFactoryOnPersistence, WriteAsTextWritesXmlThatReadsBackEqual) {
    mFactory->SetWriteAsText(true);
    cKJAutoRefCount<cQVSkinEntry> skin = NewSkin();
    // Holds the characters XML has to escape, so a name written out raw would fail xmllint or come
    // back changed.
    skin->SetName("Dress & <bow> \"quoted\"");
    const Key key(0xEBCF3E27, mGroup, 0x7000, 0);
    ASSERT_TRUE(Save(*skin, key));
    const std::string text = RecordBytes(key);
    ASSERT_FALSE(text.empty());
    // The first '<' is also the first character that is not white space, so nothing stands in
    // front of the markup.
    EXPECT_EQ(text.find('<'), text.find_first_not_of(" \t\r\n"));
    const std::string path = mSample.Home().Home() + "/skin-record.xml";
    // The unnamed stream is destroyed at the end of this statement, so the file is written out and
    // closed before xmllint opens it.
    std::ofstream(path, std::ios::binary) << text;
    // The test fails rather than skips on a machine without the tool.
    ASSERT_EQ(std::system("command -v xmllint >/dev/null 2>&1"), 0) << "xmllint is needed (libxml2-utils)";
    // The quotes keep a path with spaces together as one argument, and --noout leaves only the
    // error messages.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << text;

    // Turned off again before reading: the setting governs writing only, and the reader recognises
    // the text form by itself.
    mFactory->SetWriteAsText(false);
    cKJAutoRefCount<cIQVSkinEntry> back = Reread<cIQVSkinEntry>(key);
    ASSERT_NE(back, nullptr);
    ExpectSameSkin(*static_cast<cQVSkinEntry*>(back.operator cIQVSkinEntry*()), *skin);
}

// A name that is not UTF-8 (a downloaded entry's own bytes) cannot be written in the text form as it is:
// that save fails and leaves no record, where the text form would have read back U+FFFD. The binary form
// keeps the bytes.
TEST_F(SkinEntryFactoryOnPersistence, TextsThatAreNotUtf8RefuseTheTextFormAndStayIntactInTheBinaryOne) {
    cKJAutoRefCount<cQVSkinEntry> skin = NewSkin();
    // In UTF-8 the byte 0xE9 has to be followed by two continuation bytes, and a space is none, so
    // the name is not valid. The space also ends the hex escape, which would otherwise take in any
    // hex digits after it.
    skin->SetName("Caf\xE9 dress");
    const Key key(0xEBCF3E27, mGroup, 0x7100, 0);
    mFactory->SetWriteAsText(true);
    EXPECT_FALSE(Save(*skin, key));
    // A refused save leaves no empty or half-written record behind under the key.
    EXPECT_FALSE(mPackage->TestForRecord(key));
    mFactory->SetWriteAsText(false);
    // The same entry and key as in the refused save, so only the form makes the difference.
    ASSERT_TRUE(Save(*skin, key));
    cKJAutoRefCount<cIQVSkinEntry> back = Reread<cIQVSkinEntry>(key);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->AsIQVSkinEntryBase()->Name(), "Caf\xE9 dress");
}

TEST_F(SkinEntryFactoryOnPersistence, RecordsWithoutAKeyListStillReadTheirOlderKeys) {
    // A record written by hand in the XML form, with no key list beside it.
    cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
    using tKey = tVXPropertyKeyStringTraits::tKey;
    set->SetValue(tKey("name"), AnyString("Old tone"));
    set->SetValue(tKey("family"), AnyString("00000001-0000-0000-0000-000000000002"));
    // The older form spells a key out as type, group and instance in three values, which the
    // archetype below reads back as 0x10, 0x20, 0x30.
    set->SetValue(tKey("shaperestypeid"), AnyUint32(0x10));
    set->SetValue(tKey("shapegroupid"), AnyUint32(0x20));
    set->SetValue(tKey("shapeid"), AnyUint32(0x30));
    // A position in a key list, which these records do not have. The texture overlay is therefore
    // left with the material type 0x40 alone, and its group and instance stay 0.
    set->SetValue(tKey("materialkeyidx"), AnyUint32(0));
    set->SetValue(tKey("materialrestypeid"), AnyUint32(0x40));
    cKJAutoRefCount<cVXPropertySetSerializerString> serializer(new cVXPropertySetSerializerString());
    // The same values are stored once as a face archetype and once as a texture overlay. Each kind
    // reads the names it knows.
    for (const Key& key : {Key(0x8C93E35C, mGroup, 0x8000, 0), Key(0x2C1FD8A1, mGroup, 0x8001, 0)}) {
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(mPackage->CreateNewRecord(key, &record));
        cKJAutoRefCount<cIVXOStream> stream;
        ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()));
        ASSERT_TRUE(serializer->Write(*stream, *set, false));
        // The stream belongs to the record, so it is let go before the record is closed. The raw
        // record pointer is released by hand after that.
        stream = nullptr;
        ASSERT_TRUE(mPackage->CloseRecord(record));
        record->Release();
    }
    cKJAutoRefCount<cIQVFaceArchetypeEntry> archetype =
        Reread<cIQVFaceArchetypeEntry>(Key(0x8C93E35C, mGroup, 0x8000, 0));
    ASSERT_NE(archetype, nullptr);
    EXPECT_STREQ(archetype->AsIQVSkinEntryBase()->Name(), "Old tone");
    // The text has its first group as 1 and ends in 2, which gives the id's first and last words;
    // the two between are 0.
    EXPECT_EQ(archetype->FamilyId(), cQVLID(1, 0, 0, 2));
    EXPECT_EQ(archetype->ShapeResourceKey(), Key(0x10, 0x20, 0x30, 0));
    cKJAutoRefCount<cIQVTextureOverlayEntry> texture =
        Reread<cIQVTextureOverlayEntry>(Key(0x2C1FD8A1, mGroup, 0x8001, 0));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Material(), Key(0x40, 0, 0, 0)) << "a position without a key list is ignored";
}

TEST_F(SkinEntryFactoryOnPersistence, RecordsThatAreNoEntriesAreRefused) {
    // A record of another type, and an entry record that holds no property set.
    cKJAutoRefCount<cQVSkinEntry> skin = NewSkin();
    // The first key has a type that is none of the nine. The second has the skin type, so there it
    // is the contents of the record that must lead to the refusal.
    nQVKeyedRecordTest::ExpectForeignAndBrokenRecordsRefused(
        mFactory, *mPackage, static_cast<cIQVSkinEntryBase*>(skin.operator cQVSkinEntry*()),
        Key(0x12345678, mGroup, 0x9000, 0), Key(0xEBCF3E27, mGroup, 0x9001, 0));
    // The refused reads left the entry as it was.
    EXPECT_STREQ(skin->Name(), "Summer dress");
}

TEST(QVSkinEntryFactory, CreatesTheKindOfEachEntryType) {
    cKJAutoRefCount<cQVSkinEntryFactory> factory(new cQVSkinEntryFactory());
    struct Case {
        uint32_t type;
        eSEEntryTypes entryType;
    };
    // Ties each type number to its kind. Saved records are found by these numbers, so a changed
    // one would cut off the entries already stored under it.
    const Case cases[] = {{0xEBCF3E27, kSEEntrySkin},           {0x4C158081, kSEEntrySkinTone},
                          {0x8C1580B5, kSEEntryHairTone},       {0x2C1FD8A1, kSEEntryTextureOverlay},
                          {0x0C1FE246, kSEEntryMeshOverlay},    {0x6C93B566, kSEEntryFaceNeutral},
                          {0x8C93BF6C, kSEEntryFaceRegionMask}, {0x8C93E35C, kSEEntryFaceArchetype},
                          {0x0C93E3DE, kSEEntryFaceModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        cKJAutoRefCount<cIQVSkinEntryBase> entry;
        ASSERT_TRUE(
            factory->CreateInstance(c.type, cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr));
        EXPECT_EQ(entry->EntryType(), c.entryType);
        EXPECT_EQ(entry->GetType(), c.type);
        // The caller's reference is the only one; the factory keeps none for itself.
        EXPECT_EQ(entry->GetRefCount(), 1u);
    }
    // Its address marks the out pointer, so a refused call that cleared or overwrote the pointer
    // would be seen.
    int sentinel = 0;
    // The type of the key lists, zero, and a number that differs from the skin type only in its
    // last digit, so the whole type has to match.
    for (uint32_t type : {0xAC506764u, 0u, 0xEBCF3E20u}) {
        void* out = &sentinel;
        EXPECT_FALSE(factory->CreateInstance(type, cIQVSkinEntryBase::kIID, &out, 0, nullptr));
        EXPECT_EQ(out, &sentinel);
    }
    // An interface the entry refuses: nothing handed out.
    void* out = &sentinel;
    // The type is valid and the entry can be made, but a face region mask does not offer the skin
    // interface, so the call as a whole fails.
    EXPECT_FALSE(factory->CreateInstance(0x8C93BF6C, cIQVSkinEntry::kIID, &out, 0, nullptr));
    EXPECT_EQ(out, &sentinel);
    cIVXPersistResourceFactory* asFactory = factory;
    // The factory answers for the factory interface and refuses the filter one; the filter test
    // below expects the reverse.
    vx::testing::ExpectQueryInterface(
        asFactory, asFactory, {{"factory", 0xA56B8F17, true, true}, {"filter", 0x8865CD89, true, false}});
}

TEST(QVSkinEntryFactory, FilterLetsThroughTheNineEntryTypes) {
    cKJAutoRefCount<cSkinBaseFilter> filter(new cSkinBaseFilter());
    for (uint32_t type : kEntryTypes) {
        // Group, instance and the last part are arbitrary, as the filter goes by the type. A
        // failure prints the type in hex.
        EXPECT_TRUE(filter->IsKeyIncluded(Key(type, 1, 2, 3))) << std::hex << type;
    }
    // Besides the refused types of the factory test this has one more that belongs to no entry.
    for (uint32_t type : {0xAC506764u, 0u, 0xEBCF3E20u, 0x0C4C6CA4u}) {
        EXPECT_FALSE(filter->IsKeyIncluded(Key(type, 1, 2, 3))) << std::hex << type;
    }
    cIVXPersistResourceKeyFilter* asFilter = filter;
    vx::testing::ExpectQueryInterface(asFilter, asFilter,
                                      {{"unknown", 1, true, true},
                                       {"filter", 0x8865CD89, true, true},
                                       {"factory", 0xA56B8F17, true, false}});
}

} // namespace
