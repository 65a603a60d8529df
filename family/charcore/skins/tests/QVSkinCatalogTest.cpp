// The skin catalog over the sample installation, with the persistence system as the resource manager.

#include "family/charcore/skins/QVSkinCatalog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "family/charcore/skins/internal/QVSkinCatalogInstances.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "system/KJCmdLine.h"
#include "testing/VXClockedCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"

namespace {

namespace fs = std::filesystem;
using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// Builds ids that differ only in their last word, so C(0xAA) and C(20) name a creator and a family
// of the sample data by one number.
cQVLID C(uint32_t number) {
    return cQVLID(0x7F00C001, 0, 0, number);
}
const cQVLID kHairTone1(1, 0, 0, 0);

// A framework whose command line a test can fill. The pointer it hands out is to its own member,
// so it stays good for as long as the fixture's framework lives, and an argument has to be
// inserted before Start() to be there when the catalog is created.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine;
};

// Turns a query result into its instance numbers in the order the query gave them, so the
// expectations below check order as well as content. The const is cast away only to reach the base
// interface and read from it.
template <typename Kind> std::vector<uint32_t> Instances(const ivector<const Kind*>& found) {
    std::vector<uint32_t> instances;
    for (const Kind* entry : found) {
        instances.push_back(const_cast<Kind*>(entry)->AsIQVSkinEntryBase()->GetInstance());
    }
    return instances;
}

// The overload for lists that already hold the base interface, as QueryOverlays fills them. The
// template would fit such a list too, but C++ prefers the plain function when both match equally
// well, so no conversion to the base is asked for.
std::vector<uint32_t> Instances(const ivector<const cIQVSkinEntryBase*>& found) {
    std::vector<uint32_t> instances;
    for (const cIQVSkinEntryBase* entry : found) {
        instances.push_back(const_cast<cIQVSkinEntryBase*>(entry)->GetInstance());
    }
    return instances;
}

// The sample installation (with its character data unless a test says otherwise), the persistence system
// over it and the catalog as a started service, not yet initialised.
class SkinCatalog : public ::testing::Test {
protected:
    // Only the components start here. The rest waits for Start(), which each test calls itself, so
    // that a test can first put files into the installation or arguments on the command line.
    void SetUp() override { ASSERT_TRUE(mSample.StartComponents()); }
    // The steps build on each other: the character data is written before the application starts,
    // persistence runs on the started application, and the catalog comes last. Passing false gives
    // an installation without the character data and without the "KivoExtras" package.
    void Start(bool characterData = true) {
        if (characterData) {
            ASSERT_TRUE(nQVSampleGame::WriteCharacterData(Layout()));
        }
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        // Has to be set before UserPackage() is called, since that creates its segment through
        // this pointer.
        mSystem = mSample.Persistence();
        // The user's downloaded packages, as the application's data scan registers them.
        if (characterData) {
            ASSERT_NE(UserPackage("KivoExtras"), nullptr);
        }
        // The catalog is created and registered but nothing is asked of it yet, so a test can
        // still see the uninitialised state.
        mCatalog = new cQVSkinCatalog();
        ASSERT_TRUE(mCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mCatalog));
    }
    void TearDown() override {
        // A Start() that stopped at a failed assertion leaves no catalog, and then there is
        // nothing to shut down or unregister.
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
            mFramework.RemoveSystemService(mCatalog);
        }
        // The fixture's own references to the catalog and the persistence system go before the
        // sample is stopped underneath them.
        mCatalog = nullptr;
        mSystem = nullptr;
        mSample.Stop();
    }

    const nQVSampleGame::tLayout& Layout() const { return mSample.Layout(); }

    // A package in the user's "Downloads/" folder, created when absent.
    cKJAutoRefCount<cIVXPersistDBSegment> UserPackage(const char* name) {
        const std::string folder = Layout().userDataDir + "Downloads/";
        // Does nothing when the folder is already there, so several packages can be created in one
        // test.
        fs::create_directories(folder);
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        // The result is not looked at here: the reference starts out null and is filled through
        // the out parameter, so callers compare the returned package with nullptr.
        mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, folder.c_str(),
                                       name, cIQVPersistSystem::kSegmentTypePackage, true);
        return package;
    }

    // Leaves `keep` as the only listed segment.
    void ListOnly(cIVXPersistDBSegment* keep) {
        // Takes the front segment anew on each turn, because every removal changes the list being
        // walked. The assertion also ends the loop when a removal fails; without it the same front
        // segment would be tried for ever.
        while (!mCatalog->Segments().empty()) {
            ASSERT_TRUE(mCatalog->RemoveSegment(mCatalog->Segments().front()));
        }
        // With a null `keep` the list stays empty, which is how a test gets a catalog that has
        // nowhere to save.
        if (keep != nullptr) {
            ASSERT_TRUE(mCatalog->AddSegment(keep));
        }
    }

    // Declared before mSample, whose initialiser takes a reference to it. Members are built in
    // this order and destroyed in the reverse one, so the framework outlives the sample that uses
    // it.
    CommandLineFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVPersistSystem> mSystem;
    cKJAutoRefCount<cQVSkinCatalog> mCatalog;
};

TEST_F(SkinCatalog, KeepsTheFixedCategoryTable) {
    Start(false);
    // Has to come first: GetCategoryCount() below does initialise the catalog, and after that the
    // mask is no longer 0.
    EXPECT_EQ(mCatalog->GetValidCategoryMask(), 0u) << "asking for the mask does not initialise";
    EXPECT_FALSE(mCatalog->IsInitialised());
    EXPECT_EQ(mCatalog->GetCategoryCount(), 11u);
    // Eleven categories with one bit each fill the low eleven bits: 0x001 up to 0x400 add up to
    // 0x7FF.
    EXPECT_EQ(mCatalog->GetValidCategoryMask(), 0x7FFu);
    const std::vector<std::string> names(mCatalog->GetCategoryNames().begin(), mCatalog->GetCategoryNames().end());
    EXPECT_EQ(names, (std::vector<std::string>{"Casual1", "Casual2", "Casual3", "Swim", "Sleep", "Formal",
                                               "Underwear", "Naked", "Maternity", "Gym", "TryOn"}));
    // The value at position i is 1 << i, so values and names pair up by position: "Swim" at
    // position 3 has 0x008 and "Naked" at position 7 has 0x080.
    EXPECT_EQ(mCatalog->GetCategoryValues(),
              (std::vector<uint32_t>{0x001, 0x002, 0x004, 0x008, 0x010, 0x020, 0x040, 0x080, 0x100, 0x200, 0x400}));
    // The last case, 0x003, joins the bits of two categories. It is no value of the table itself
    // and gets no flags.
    struct Case {
        uint32_t category;
        uint32_t flags;
    } const categories[] = {{0x400, 2}, {0x020, 0}, {0x008, 1}, {0x080, 1}, {0x003, 0}};
    for (const Case& c : categories) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(mCatalog->GetCategoryFlags(c.category), c.flags);
    }
    // Outfit bits have flags of their own, apart from the category flags above: 1 and 2 carry flag
    // 1, while 4 carries none.
    EXPECT_EQ(mCatalog->GetOutfitFlags(1), 1u);
    EXPECT_EQ(mCatalog->GetOutfitFlags(2), 1u);
    EXPECT_EQ(mCatalog->GetOutfitFlags(4), 0u);
    // The three special categories are values of the table above: 0x080 is "Naked", 0x001 is
    // "Casual1" and 0x008 is "Swim".
    EXPECT_EQ(mCatalog->GetNakedCategory(), 0x080u);
    EXPECT_EQ(mCatalog->GetClothingDefaultCategory(), 0x001u);
    EXPECT_EQ(mCatalog->GetHairDefaultCategory(), 0x008u);
}

TEST_F(SkinCatalog, ListsTheSampleCharacterData) {
    Start();
    // The count is the sum of the table sizes checked below, 4+1+4+3+8+2+5+2+1 = 30. The two agree
    // only while no key turns up in a second segment, because the count goes by record and the
    // tables go by key.
    EXPECT_EQ(mCatalog->ParseCatalog(), 30u);
    EXPECT_EQ(mCatalog->ParseCatalog(), 30u) << "parsing again starts from empty tables";
    // Texture overlays, mesh overlays, skin tones, hair tones, skins, neutral shapes, masks, archetypes,
    // modifiers.
    EXPECT_EQ(mCatalog->TableSizes(), (std::vector<size_t>{4, 1, 4, 3, 8, 2, 5, 2, 1}));

    ivector<const cIQVSkinEntry*> skins;
    // A null hair tone, an outfit of 0 and a category of 0 each leave that filter out. The last
    // case therefore gives eight skins, the whole skin table, and dropping the tone from the
    // second case adds skin 14 to skin 13.
    struct Case {
        const char* what;
        const cQVLID* hairTone;
        uint8_t outfit;
        uint16_t category;
        std::vector<uint32_t> instances;
    } const cases[] = {
        {"naked bodies", nullptr, 8, 0x080, {10, 11}},
        {"hair of one tone", &kHairTone1, 1, 0x001, {13}},
        {"hair of every tone", nullptr, 1, 0x001, {13, 14}},
        {"everything adult", nullptr, 0, 0, {10, 11, 12, 13, 14, 16, 17, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Age bit 0x08 and gender bit 0x01 stay the same for every case. The one vector serves all
        // of them, since a query replaces what the vector held.
        mCatalog->QuerySkins(&skins, 0x08, 0x01, nullptr, c.hairTone, 0, c.outfit, c.category, nullptr);
        EXPECT_EQ(Instances(skins), c.instances);
    }

    // The keys came back through the entries' key lists.
    mCatalog->QuerySkins(&skins, 0x08, 0x01, nullptr, nullptr, 0, 8, 0x080, nullptr);
    // Asserted rather than expected, because the lines below index into the result.
    ASSERT_EQ(skins.size(), 2u);
    Key body;
    Key material;
    // The expected keys are worked out from the resource names, so the test holds no hashed
    // numbers that would have to follow a renamed resource.
    nKJSceneGraph::CreateKeyFromName(&body, "kvbody_naked_cres", 0, nullptr);
    nKJSceneGraph::CreateKeyFromName(&material, "kvbody_naked_txmt", 0, nullptr);
    EXPECT_EQ(skins[0]->ResourceKey(), body);
    tMaterialOverrideList overrides;
    skins[0]->MaterialOverrides(&overrides);
    // Guards the two reads of overrides[0] that follow.
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_STREQ(overrides[0]->Subset(), "body");
    EXPECT_EQ(overrides[0]->ResourceKey(), material);

    ivector<const cIQVSkinToneEntry*> tones;
    // Asking by creator picks tone 40 out of the four. The next query drops the creator and passes
    // 1 as the flag word, which finds tones 1 and 2 and leaves 40 out.
    const cQVLID creator = C(0xAA);
    mCatalog->QuerySkinTones(&tones, 0x08, 0x01, 0, 0, &creator);
    EXPECT_EQ(Instances(tones), std::vector<uint32_t>{40});
    mCatalog->QuerySkinTones(&tones, 0x08, 0x01, 0, 1, nullptr);
    EXPECT_EQ(Instances(tones), (std::vector<uint32_t>{1, 2}));

    ivector<const cIQVHairToneEntry*> hair;
    // Age bit 0x10 finds all three hair tones, while 0x08 below loses tone 5, so the age alone
    // makes the difference between the two results.
    mCatalog->QueryHairTones(&hair, 0x10, 0x01, 0, 0, nullptr);
    EXPECT_EQ(Instances(hair), (std::vector<uint32_t>{4, 5, 6}));
    mCatalog->QueryHairTones(&hair, 0x08, 0x01, 0, 0, nullptr);
    EXPECT_EQ(Instances(hair), (std::vector<uint32_t>{4, 6}));

    ivector<const cIQVSkinEntryBase*> overlays;
    // One list takes in both overlay tables: five results for the four texture overlays and the
    // one mesh overlay counted above. Gender 0x03 asks with both gender bits.
    mCatalog->QueryOverlays(&overlays, 0x08, 0x03, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(Instances(overlays), (std::vector<uint32_t>{24, 20, 21, 22, 23}));
    // Given as the family in the next query, where it narrows the five overlays to one.
    const cQVLID blush = C(20);
    mCatalog->QueryOverlays(&overlays, 0x08, 0x03, 0, nullptr, nullptr, &blush, 0);
    EXPECT_EQ(Instances(overlays), std::vector<uint32_t>{20});

    ivector<const cIQVFaceNeutralEntry*> neutrals;
    mCatalog->QueryFaceNeutralShapes(&neutrals, 0x08, 0x02, 1);
    EXPECT_EQ(Instances(neutrals), std::vector<uint32_t>{31});
    ivector<const cIQVFaceModifierEntry*> modifiers;
    mCatalog->QueryFaceModifiers(&modifiers, 0x20, 0x01, 1);
    EXPECT_TRUE(modifiers.empty()) << "the modifier has no sixth age";
}

// Entries added one by one into a user package that is the only listed segment.
class BuiltSkinCatalog : public SkinCatalog {
protected:
    // The parse comes first so that the catalog is initialised before its list is cut down. An
    // uninitialised catalog looks for its segments at the next query, which would undo the
    // narrowing and bring others back beside the package.
    void SetUp() override {
        SkinCatalog::SetUp();
        Start(false);
        mCatalog->ParseCatalog();
        mPackage = UserPackage("Built");
        ASSERT_NE(mPackage, nullptr);
        ListOnly(mPackage);
    }
    // The defaults set six age bits and both gender bits, so a new entry matches any query with
    // one of those. The null segment sends the entry to the first listed one, here mPackage.
    // EXPECT is used because gtest's ASSERT macros only work in functions that return void.
    template <typename Kind> cKJAutoRefCount<Kind> Add(uint8_t ages = 0x3F, uint8_t genders = 3) {
        cKJAutoRefCount<Kind> entry(new Kind());
        entry->SetAge(ages);
        entry->SetGender(genders);
        EXPECT_TRUE(mCatalog->AddEntry(entry, nullptr));
        return entry;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
};

TEST_F(BuiltSkinCatalog, SkinsMatchByOutfitAndTone) {
    const cQVLID tone(5, 5, 5, 5);
    const cQVLID other(6, 6, 6, 6);
    cKJAutoRefCount<cQVSkinEntry> plain(new cQVSkinEntry());
    plain->SetAge(0x08);
    plain->SetGender(1);
    // 0x05 is 0x01 | 0x04, so this skin is found through either of two outfit bits, and not
    // through 0x02, which the toned skin has.
    plain->SetOutfit(0x05);
    ASSERT_TRUE(mCatalog->AddEntry(plain, nullptr));
    cKJAutoRefCount<cQVSkinEntry> toned(new cQVSkinEntry());
    toned->SetAge(0x08);
    toned->SetGender(1);
    toned->SetOutfit(0x02);
    toned->SetSkinTone(tone);
    ASSERT_TRUE(mCatalog->AddEntry(toned, nullptr));
    // Read only after AddEntry(), which is what gives a new entry its instance.
    const uint32_t plainId = plain->GetInstance();
    const uint32_t tonedId = toned->GetInstance();

    // One shared outfit bit is enough, and outfit 0 filters nothing. A skin without a tone passes
    // whatever tone is asked for, so {0x01, other} still finds the plain one. A skin with a tone
    // needs that very tone, so {0x02, other} finds none.
    struct Case {
        uint8_t outfit;
        const cQVLID* skinTone;
        std::vector<uint32_t> instances;
    } const cases[] = {
        {0x01, nullptr, {plainId}},   {0x04, nullptr, {plainId}},         {0x02, nullptr, {tonedId}},
        {0x00, nullptr, {plainId, tonedId}}, {0x02, &tone, {tonedId}},    {0x02, &other, {}},
        {0x01, &other, {plainId}},
    };
    ivector<const cIQVSkinEntry*> skins;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.outfit));
        mCatalog->QuerySkins(&skins, 0x08, 0x01, c.skinTone, nullptr, 0, c.outfit, 0, nullptr);
        EXPECT_EQ(Instances(skins), c.instances);
    }
}

TEST_F(BuiltSkinCatalog, TonesMatchByFlagWord) {
    cKJAutoRefCount<cQVSkinToneEntry> open = Add<cQVSkinToneEntry>();
    // Built by hand because Add() has already saved the entry when it returns, and the flags have
    // to be set before that.
    cKJAutoRefCount<cQVSkinToneEntry> four(new cQVSkinToneEntry());
    four->SetAge(0x3F);
    four->SetGender(3);
    four->SetFlags(0x4);
    ASSERT_TRUE(mCatalog->AddEntry(four, nullptr));
    // A tone without flags matches any flag word, and a query of 0 takes every tone. Otherwise one
    // common bit is needed: 0x3 & 0x4 is 0, so the second tone drops out, while 0x4 and 0xFFFFFFFF
    // both share bit 0x4 with it.
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> instances;
    } const cases[] = {{0, {open->GetInstance(), four->GetInstance()}},
                       {0x3, {open->GetInstance()}},
                       {0x4, {open->GetInstance(), four->GetInstance()}},
                       {0xFFFFFFFF, {open->GetInstance(), four->GetInstance()}}};
    ivector<const cIQVSkinToneEntry*> tones;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        mCatalog->QuerySkinTones(&tones, 0x08, 0x01, 0, c.flags, nullptr);
        EXPECT_EQ(Instances(tones), c.instances);
    }
}

TEST_F(BuiltSkinCatalog, AgeZeroFamiliesAndEmptyTablesGiveNothing) {
    Add<cQVSkinEntry>();
    Add<cQVSkinToneEntry>();
    Add<cQVHairToneEntry>();
    // The reference is kept because the instance of this overlay is compared further down.
    cKJAutoRefCount<cQVTextureOverlayEntry> unnamed = Add<cQVTextureOverlayEntry>();
    Add<cQVMeshOverlayEntry>();
    Add<cQVFaceNeutralEntry>();
    Add<cQVFaceRegionMaskEntry>();
    Add<cQVFaceArchetypeEntry>();

    ivector<const cIQVSkinEntry*> skins;
    ivector<const cIQVSkinToneEntry*> skinTones;
    ivector<const cIQVHairToneEntry*> hairTones;
    ivector<const cIQVSkinEntryBase*> overlays;
    ivector<const cIQVTextureOverlayEntry*> textures;
    ivector<const cIQVMeshOverlayEntry*> meshes;
    ivector<const cIQVFaceNeutralEntry*> neutrals;
    ivector<const cIQVFaceRegionMaskEntry*> masks;
    ivector<const cIQVFaceArchetypeEntry*> archetypes;
    // Zero is no wildcard for the age, unlike for outfit or category. It shares no bit with the
    // entries' 0x3F, so nothing can match even though both genders are asked for and the other
    // filters are left open.
    mCatalog->QuerySkins(&skins, 0, 3, nullptr, nullptr, 0, 0, 0, nullptr);
    mCatalog->QuerySkinTones(&skinTones, 0, 3, 0, 0, nullptr);
    mCatalog->QueryHairTones(&hairTones, 0, 3, 0, 0, nullptr);
    mCatalog->QueryOverlays(&overlays, 0, 3, 0, nullptr, nullptr, nullptr, 0);
    mCatalog->QueryTextureOverlays(&textures, 0, 3, 0, nullptr, nullptr, nullptr, 0, 0);
    mCatalog->QueryMeshOverlays(&meshes, 0, 3, 0, nullptr, nullptr, nullptr, 0);
    mCatalog->QueryFaceNeutralShapes(&neutrals, 0, 3, 0);
    mCatalog->QueryFaceRegionMasks(&masks, 0, 3, 0);
    mCatalog->QueryFaceArchetypes(&archetypes, 0, 3, 0);
    EXPECT_TRUE(skins.empty() && skinTones.empty() && hairTones.empty() && overlays.empty() &&
                textures.empty() && meshes.empty() && neutrals.empty() && masks.empty() && archetypes.empty());

    // Every one of them is there for a real age.
    mCatalog->QueryOverlays(&overlays, 0x08, 3, 0, nullptr, nullptr, nullptr, 0);
    // The one texture overlay and the one mesh overlay added above.
    EXPECT_EQ(overlays.size(), 2u);
    const cQVLID family(9, 9, 9, 9);
    mCatalog->QueryOverlays(&overlays, 0x08, 3, 0, nullptr, nullptr, &family, 0);
    EXPECT_TRUE(overlays.empty()) << "an overlay without a family never matches a given one";
    // The empty id is a filter too, unlike a null pointer: it asks for overlays without a family
    // and finds the one that the family 9,9,9,9 just missed.
    mCatalog->QueryTextureOverlays(&textures, 0x08, 3, 0, nullptr, nullptr, &cQVLID::EmptyId, 0, 0);
    EXPECT_EQ(Instances(textures), std::vector<uint32_t>{unnamed->GetInstance()});

    // The modifier table is empty: the vector's old contents go.
    ivector<const cIQVFaceModifierEntry*> modifiers;
    // Only makes the vector non-empty before the query; the null is never read.
    modifiers.push_back(nullptr);
    mCatalog->QueryFaceModifiers(&modifiers, 0x08, 3, 0);
    EXPECT_TRUE(modifiers.empty());
}

TEST_F(BuiltSkinCatalog, AddEntryGivesTypeGroupAndFreshInstances) {
    cKJAutoRefCount<cQVSkinToneEntry> first = Add<cQVSkinToneEntry>();
    cKJAutoRefCount<cQVSkinToneEntry> second = Add<cQVSkinToneEntry>();
    // AddEntry() filled in the whole key: the type belongs to the kind of entry, and the group is
    // the same one the skins of the delete test get.
    EXPECT_EQ(first->GetType(), 0x4C158081u);
    EXPECT_EQ(first->GetGroup(), 0x2C17B74Au);
    EXPECT_NE(first->GetInstance(), 0u);
    EXPECT_EQ(second->GetInstance(), first->GetInstance() + 1) << "the next counter value";
    EXPECT_TRUE(mPackage->TestForRecord(first->GetKey())) << "saved into the first listed segment";
    // The key list is a record of its own beside the entry, with its own type and the entry's
    // group and instance.
    EXPECT_TRUE(mPackage->TestForRecord(Key(0xAC506764, 0x2C17B74A, first->GetInstance())));

    // Adding the same entry again replaces its record and counts again.
    const uint32_t before = mCatalog->EntryCount();
    ASSERT_TRUE(mCatalog->AddEntry(first, nullptr));
    EXPECT_EQ(mCatalog->EntryCount(), before + 1);
    EXPECT_EQ(mCatalog->TableSizes()[2], 2u);

    // Without any segment nothing is saved.
    ListOnly(nullptr);
    cKJAutoRefCount<cQVSkinToneEntry> homeless(new cQVSkinToneEntry());
    EXPECT_FALSE(mCatalog->AddEntry(homeless, nullptr));
    // A null entry is refused even when a usable segment is given.
    EXPECT_FALSE(mCatalog->AddEntry(nullptr, mPackage));
}

TEST_F(BuiltSkinCatalog, DeleteEntryPurgesAndUnlists) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetAge(0x08);
    skin->SetGender(1);
    skin->SetOutfit(0x01);
    ASSERT_TRUE(mCatalog->AddEntry(skin, nullptr));
    cKJAutoRefCount<cQVSkinEntry> unsaved(new cQVSkinEntry());
    // Type and group are those of a saved skin but the instance is 0. No record has this key, so
    // there is nothing to delete, and the skin table at position 4 keeps its one entry.
    unsaved->SetKey(Key(0xEBCF3E27, 0x2C17B74A, 0));
    EXPECT_FALSE(mCatalog->DeleteEntry(unsaved));
    EXPECT_FALSE(mCatalog->DeleteEntry(nullptr));
    EXPECT_EQ(mCatalog->TableSizes()[4], 1u);

    // A copy of the key, so the checks after the deletion do not go through the deleted entry.
    const Key key = skin->GetKey();
    // Shows that the key list was there beforehand; otherwise its absence later would prove
    // nothing.
    ASSERT_TRUE(mPackage->TestForRecord(Key(0xAC506764, key.group, key.instance)));
    EXPECT_TRUE(mCatalog->DeleteEntry(skin));
    EXPECT_FALSE(mPackage->TestForRecord(key));
    EXPECT_FALSE(mPackage->TestForRecord(Key(0xAC506764, key.group, key.instance))) << "its key list went too";
    ivector<const cIQVSkinEntry*> skins;
    // Looks for the skin both without an outfit filter and by its own outfit bit.
    for (uint8_t outfit : {0x00, 0x01}) {
        mCatalog->QuerySkins(&skins, 0x08, 0x01, nullptr, nullptr, 0, outfit, 0, nullptr);
        EXPECT_TRUE(skins.empty()) << int(outfit);
    }
}

TEST_F(BuiltSkinCatalog, AKeyInTwoSegmentsIsListedOnceAndCountedTwice) {
    cKJAutoRefCount<cIVXPersistDBSegment> second = UserPackage("Second");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(mCatalog->AddSegment(second));
    EXPECT_TRUE(mCatalog->AddSegment(second)) << "already listed";
    EXPECT_EQ(mCatalog->Segments().size(), 2u);
    // Goes to mPackage, the first listed segment. The next call saves the same entry under the
    // same key into the second one.
    cKJAutoRefCount<cQVHairToneEntry> tone = Add<cQVHairToneEntry>();
    ASSERT_TRUE(mCatalog->AddEntry(tone, second));
    EXPECT_TRUE(mPackage->TestForRecord(tone->GetKey()));
    EXPECT_TRUE(second->TestForRecord(tone->GetKey()));
    // Two records are read, one from each segment, but they share a key and so take one place in
    // the hair tone table, at position 3.
    EXPECT_EQ(mCatalog->ParseCatalog(), 2u);
    EXPECT_EQ(mCatalog->TableSizes()[3], 1u);

    EXPECT_TRUE(mCatalog->IsSegmentInCatalog(second));
    EXPECT_TRUE(mCatalog->RemoveSegment(second));
    EXPECT_FALSE(mCatalog->RemoveSegment(second));
    EXPECT_FALSE(mCatalog->IsSegmentInCatalog(second));
    EXPECT_FALSE(mCatalog->AddSegment(nullptr));
}

TEST_F(BuiltSkinCatalog, RemoveAllEntriesMakesTheNextQueryDiscoverAndParse) {
    cKJAutoRefCount<cQVSkinEntry> skin = Add<cQVSkinEntry>(0x08, 1);
    // Empties the catalog's tables and its segment list but leaves the record in the package,
    // which is why the query below can find the skin again.
    mCatalog->RemoveAllEntries();
    EXPECT_FALSE(mCatalog->IsInitialised());
    EXPECT_TRUE(mCatalog->Segments().empty());
    ivector<const cIQVSkinEntry*> skins;
    // A query on an uninitialised catalog first looks for the segments and parses them, so no
    // explicit ParseCatalog() is needed here.
    mCatalog->QuerySkins(&skins, 0x08, 0x01, nullptr, nullptr, 0, 0, 0, nullptr);
    EXPECT_TRUE(mCatalog->IsInitialised());
    EXPECT_TRUE(mCatalog->IsSegmentInCatalog(mPackage)) << "found again among the downloads";
    EXPECT_EQ(Instances(skins), std::vector<uint32_t>{skin->GetInstance()});
}

TEST_F(SkinCatalog, TheFirstNewEntryTakesTheIdThatPreparingLeftUntaken) {
    Start(false);
    // Counts the ids handed out while a given piece of work runs, which tells an entry that took
    // an id from one that was numbered by counting on.
    vx::testing::ClockedCOM com;
    // The program's start prepares the catalog; at most one id a second is given, so it takes none.
    EXPECT_EQ(com.IdsTakenBy([&] { mCatalog->ParseCatalog(); }), 0u);
    cKJAutoRefCount<cIVXPersistDBSegment> package = UserPackage("Built");
    ASSERT_NE(package, nullptr);
    ListOnly(package);
    cKJAutoRefCount<cQVSkinToneEntry> first(new cQVSkinToneEntry());
    cKJAutoRefCount<cQVSkinToneEntry> second(new cQVSkinToneEntry());
    // Only the first new entry takes an id, which becomes the start of the catalog's counter. The
    // second gets the next number without asking. A failing ASSERT inside the lambda leaves only
    // the lambda.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mCatalog->AddEntry(first, nullptr)); }), 1u);
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mCatalog->AddEntry(second, nullptr)); }), 0u);
    EXPECT_EQ(second->GetInstance(), first->GetInstance() + 1) << "counted on from the id";
    // An entry with its instance takes none.
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mCatalog->AddEntry(first, nullptr)); }), 0u);

    // Prepared again, the catalog counts its next new entry from a fresh id.
    mCatalog->RemoveAllEntries();
    EXPECT_EQ(com.IdsTakenBy([&] { mCatalog->ParseCatalog(); }), 0u);
    // RemoveAllEntries() dropped the list and the parse filled it again, so the package has to be
    // made the only segment once more.
    ListOnly(package);
    cKJAutoRefCount<cQVSkinToneEntry> third(new cQVSkinToneEntry());
    // One id is taken again, so the old counter did not survive RemoveAllEntries().
    EXPECT_EQ(com.IdsTakenBy([&] { ASSERT_TRUE(mCatalog->AddEntry(third, nullptr)); }), 1u);
    EXPECT_NE(third->GetInstance(), first->GetInstance());
    EXPECT_NE(third->GetInstance(), second->GetInstance());
}

TEST_F(SkinCatalog, TheCatalogFolderTakesNewEntriesAsXmlFiles) {
    const std::string folder = mSample.Home().Home() + "/SkinCatalog/";
    fs::create_directories(folder);
    // Inserted before Start(), since the catalog that is to use the folder is created there.
    mFramework.mCommandLine.InsertArgument(cKJString("-skincatdir:" + folder), 1);
    Start(false);
    // Asking for the count also initialises the catalog, and without that the segment list would
    // still be empty.
    ASSERT_EQ(mCatalog->GetCategoryCount(), 11u);
    ASSERT_FALSE(mCatalog->Segments().empty());
    cKJAutoRefCount<cQVSkinToneEntry> tone(new cQVSkinToneEntry());
    tone->SetName("Folder tone");
    ASSERT_TRUE(mCatalog->AddEntry(tone, nullptr));

    // Saving leaves an entry file and a key list file. A directory is walked in no fixed order, so
    // the loop below tells them apart by extension: ".stone" is the entry and whatever else is
    // there counts as the list.
    std::string entryFile;
    std::string listFile;
    for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
        (file.path().extension() == ".stone" ? entryFile : listFile) = file.path().string();
    }
    ASSERT_FALSE(entryFile.empty());
    EXPECT_EQ(fs::path(listFile).extension(), ".reskeys");
    std::ifstream in(entryFile);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.substr(0, 1), "<") << "the entry is written as XML";
    EXPECT_NE(text.find("Folder tone"), std::string::npos);
    char instance[16];
    // The instance is expected in the file name as eight lower-case hex digits with leading zeros,
    // so 0x1A2B would be looked for as "00001a2b".
    std::snprintf(instance, sizeof instance, "%08x", tone->GetInstance());
    EXPECT_NE(fs::path(entryFile).filename().string().find(instance), std::string::npos)
        << fs::path(entryFile).filename();

    // Read back from the folder by a fresh parse.
    EXPECT_EQ(mCatalog->ParseCatalog(), 1u);
}

TEST_F(SkinCatalog, OnlyLocalePackagesBecomeSegments) {
    const std::string locale = Layout().localeDir + "Skins/";
    // Written before the start, so the stray file is already there when the catalog looks through
    // the folder.
    std::ofstream(locale + "ReadMe.txt") << "not a package";
    Start(false);
    mCatalog->ParseCatalog();
    EXPECT_FALSE(fs::exists(locale + "ReadMe.package")) << "a stray file never makes a package";
    bool listed = false;
    for (const auto& segment : mCatalog->Segments()) {
        cKJString path;
        segment->GetPath(path);
        // Once the package is found the flag stays true, whatever the segments after it are
        // called.
        listed = listed || std::string(path).find("Locale_Skins.package") != std::string::npos;
    }
    EXPECT_TRUE(listed);
}

TEST(SkinCatalogInstances, TheSearchForAFreeInstanceEnds) {
    // Starts just below the top, so that the thousand tries run over the wrap. The lambda says
    // that every number is taken, so only the limit can end the search, and the instance keeps its
    // old value.
    uint32_t counter = 0xFFFFFFFE;
    uint32_t instance = 0;
    int asked = 0;
    EXPECT_FALSE(nSkinCatalog::FindFreeInstance(counter, 1000, instance, [&](uint32_t) {
        ++asked;
        return true;
    }));
    EXPECT_EQ(asked, 1000);
    EXPECT_EQ(instance, 0u);
    // The counter moves on before it asks, or 0xFFFFFFFF itself would be the answer, since the
    // lambda calls it free. It wraps to 0, passes 0, 1 and 2 as taken and stops at 3, well within
    // ten tries.
    counter = 0xFFFFFFFF;
    EXPECT_TRUE(nSkinCatalog::FindFreeInstance(counter, 10, instance, [](uint32_t id) { return id < 3; }));
    EXPECT_EQ(instance, 3u) << "the counter wraps round";
}

} // namespace
