// Dressing a character over the sample installation: its skin entries and skin nodes, body skeletons,
// skin textures and materials (read through the persistence system), the real texture manager and the
// tests' stand-in material manager, with the skin catalog and face system running.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleSkinNodes.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "system/KJTime.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;
using Key = cVXPersistResourceKey;

constexpr uint32_t kSkinType = 0xEBCF3E27;

// Both RegisterEntry and the key lists handed to the outfit build their keys here, so Skin(50)
// names the same entry when it is registered and when it is worn. Numbers that no test registers
// must exist in the sample's character group to be found.
Key Skin(uint32_t number) {
    return Key(kSkinType, nQVSampleGame::kCharacterGroup, number);
}

Key KeyOf(const char* name) {
    Key key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

// Spins until the clock reads differently. The cache test calls it after each dressing, so that no
// two of those uses fall in the same millisecond and the least recently used key is unambiguous.
// Comparing for inequality also works when the 32-bit counter wraps to zero.
void NextMillisecond() {
    const uint32_t start = cKJTime::GetMillisecondSystemTime();
    while (cKJTime::GetMillisecondSystemTime() == start) {
    }
}

// Puts the classes of MaterialsClasses() within reach of the COM system. Each one gets its create
// function, and those marked as persisted are also registered with the binary reader, which has to
// know a class before it can rebuild it from a stored record.
class cMaterialClassesDirector : public cKJCOMDllDirector {
public:
    cMaterialClassesDirector() {
        for (const tClassEntry& entry : MaterialsClasses()) {
            AddCls(entry.clsid, entry.create);
            if (entry.persisted) {
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F06; }
};

// Fixture that dresses one character on one skeleton. SetUp opens the segments, registers the
// factories and puts the two managers into the scene graph's cache; a test then calls
// LoadSampleCharacter or MakeCharacter, dresses mSkeleton through mOutfit, and reads the result
// back with SkinNames, Overrides and DefinitionName. Either call must come first, since both
// create the outfit and the skeleton the helpers work on.
class OutfitDressing : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        // SetUp runs for each test but the COM director lasts for the whole process, so the
        // initialiser of a static adds the materials director just once. The director itself is
        // static because its address is handed over and must outlive every test.
        static const bool sChained = [] {
            static cMaterialClassesDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        SampleFace::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the set-up would go on with a sample that is not there.
        if (HasFatalFailure()) {
            return;
        }
        cQVPersistSystem* persist = mSample.Persistence();
        cIVXPersistResourceFactory* factory = cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        // Definitions and image data are both built by the scene graph's one factory, registered
        // once for each type.
        for (uint32_t type : {cMaterialDefinition::kCLSID, cImageData::kCLSID}) {
            ASSERT_TRUE(persist->RegisterObjectFactory(cSceneGraphFactory::kCLSID, type, factory));
        }
        // Without this factory the persistence system could not build the record of the saved
        // character, which LoadSampleCharacter asks for by the same class id.
        mRecords = new cQVBinInfoFactory();
        ASSERT_TRUE(persist->RegisterObjectFactory(cQVBinInfoFactory::kFactoryID, cQVKivoOutfitData::kCLSID,
                                                   mRecords));
        const std::string textures = mSample.Layout().resDir + "Catalog/Textures/";
        ASSERT_TRUE(persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mTextureSegment.AsPPVoidParam(),
                                                   1, textures.c_str(), "SkinTextures",
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
        const std::string saved = mSample.Layout().userDataDir + "SavedKivos/";
        ASSERT_TRUE(persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mSavedSegment.AsPPVoidParam(), 1,
                                                   saved.c_str(), "SampleKivo",
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
        // The catalog has read its entries (and made them loadable) before a character is dressed, as
        // the application's start leaves it.
        mCatalog->GetNakedCategory();
        // Services cached before this point are forgotten first, and then the two managers are
        // stored by hand. The scene graph helpers therefore work with the objects this fixture
        // owns, and tests can inspect mMaterials afterwards.
        KJ::ResetServiceCaches();
        mMaterials = new nQVCompositingTest::cCompositingMaterialManager();
        mTextures = new cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    }
    // Works from users to providers: the outfit and skeleton go while the managers are still in
    // place, then the cached pointers are cleared before the managers they point to are released.
    // Segments and the record factory are dropped before the base takes down the sample. The
    // texture manager is tested for null because SetUp may have stopped before creating it.
    void TearDown() override {
        mOutfit = nullptr;
        mSkeleton = nullptr;
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mMaterials = nullptr;
        mTextures = nullptr;
        mTextureSegment = nullptr;
        mSavedSegment = nullptr;
        mRecords = nullptr;
        SampleFace::TearDown();
        KJ::ResetServiceCaches();
    }

    cIVXPersistResourceManager* Manager() { return mSample.Persistence()->AsIVXPersistResourceManager(); }

    // The sample's saved character, loaded through its record factory.
    void LoadSampleCharacter() {
        cKJAutoRefCount<cIQVKivoOutfitData> loaded;
        ASSERT_TRUE(mSample.Persistence()->GetResource(Key(cQVKivoOutfitData::kCLSID, 0x7F00D001, 1),
                                                       cIQVKivoOutfitData::kIID, loaded.AsPPVoidParam(), 0,
                                                       nullptr));
        // Asks for the concrete object behind the interface, because mOutfit is a
        // cQVKivoOutfitData. The cast from void is right only as long as the id in this query is
        // the one that yields that class.
        void* implementation = nullptr;
        ASSERT_TRUE(loaded->QueryInterface(cQVKivoOutfitData::kImplementationID, &implementation));
        mOutfit = static_cast<cQVKivoOutfitData*>(implementation);
        EmptySkeleton();
    }
    // A character of the age with no lists.
    void MakeCharacter(uint32_t age) {
        mOutfit = new cQVKivoOutfitData();
        mOutfit->SetAge(age);
        mOutfit->SetGender(1);
        mOutfit->SetSpecies(1);
        EmptySkeleton();
    }
    // Replaces the skeleton with a fresh one that wears no skins, which is how tests with several
    // cases keep one case from showing up in the next. mOutfit must be set already, and the old
    // reference is dropped before its address is passed as an output.
    void EmptySkeleton() {
        mOutfit->SetSkeletonKey(KeyOf("auskel_cres"));
        mSkeleton = nullptr;
        mOutfit->CreateEmptySkeleton(mSkeleton.AsPPTypeParam());
        ASSERT_NE(mSkeleton, nullptr);
    }

    // A skin entry held in memory under the key (the sample's group, `number`), category 0x001, outfit
    // `part`, over the resource node `resource` with one override per (subset, material) pair.
    void RegisterEntry(uint32_t number, uint8_t part, const Key& resource,
                       const std::vector<std::pair<const char*, const char*>>& overrides,
                       uint16_t category = 0x001) {
        cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
        entry->SetKey(Skin(number));
        // Age 0x3F contains both ages the tests use, 0x08 and 0x20, and gender 3 contains the 1
        // that MakeCharacter sets, so these fields do not tell one registered entry from another.
        // Part, category, node and overrides do.
        entry->SetSpecies(1);
        entry->SetAge(0x3F);
        entry->SetGender(3);
        entry->SetOutfit(part);
        entry->SetCategory(category);
        entry->SetResourceKey(resource);
        for (const auto& [subset, material] : overrides) {
            cKJAutoRefCount<cQVSkinMaterialOverride> made(new cQVSkinMaterialOverride());
            made->SetSubsetName(subset);
            made->SetResourceKey(KeyOf(material));
            entry->AddOverride(made);
        }
        // The entry lives in memory under the same key it carries itself. Registration has to come
        // before the key is handed to SkinEntryList or IsOutfitKeyListValid, which receive nothing
        // but keys.
        ASSERT_TRUE(Manager()->RegisterResource(Skin(number), entry));
    }

    std::vector<std::string> SkinNames() {
        std::vector<std::string> names;
        // Passing null starts the walk and passing the last skin continues it. The names come in
        // the skeleton's own order, so tests that expect several of them sort first.
        for (cISkinExtension* skin = nKJSceneGraph::NextSkin(mSkeleton, nullptr); skin != nullptr;
             skin = nKJSceneGraph::NextSkin(mSkeleton, skin)) {
            names.push_back(skin->Name());
        }
        return names;
    }
    cISkinExtension* SkinNamed(const char* name) { return nKJSceneGraph::NextSkin(mSkeleton, name, nullptr); }
    // The skin's material overrides, subset to material.
    static std::map<std::string, std::string> Overrides(cISkinExtension* skin) {
        std::map<std::string, std::string> overrides;
        // The null test comes first in the condition, so a skin that was not found gives an empty
        // map and a readable mismatch instead of a crash. If a subset were listed twice, the later
        // material would win.
        for (uint32_t i = 0; skin != nullptr && i < skin->NumOverrides(); ++i) {
            overrides[skin->SubsetNameOverride(i)] = skin->NameMaterialOverride(i);
        }
        return overrides;
    }
    std::string DefinitionName(const char* material) {
        cIMaterialDefinition* definition =
            mMaterials->MaterialInfoFromHandle(mMaterials->Find(material)).definition;
        return definition != nullptr && definition->Definition() != nullptr ? definition->Definition() : "<none>";
    }
    // Counts the shapes under the skeleton's first shape reference node, which must exist.
    // Comparing this with the number of skins shows whether taking a skin off also took its shape
    // along.
    uint32_t ShapesWorn() { return nKJSceneGraph::FindFirstShapeRef(mSkeleton)->NumShapes(); }

    cKJAutoRefCount<cQVBinInfoFactory> mRecords;
    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> mMaterials;
    cKJAutoRefCount<cTextureManager> mTextures;
    cKJAutoRefCount<cIVXPersistDBSegment> mTextureSegment;
    cKJAutoRefCount<cIVXPersistDBSegment> mSavedSegment;
    cKJAutoRefCount<cQVKivoOutfitData> mOutfit;
    cKJAutoRefCount<cICompositionTreeNode> mSkeleton;
};

TEST_F(OutfitDressing, TheSampleCharacterWearsItsOutfitWithTheNakedFaceAndNoBody) {
    LoadSampleCharacter();
    // An ASSERT that fails inside LoadSampleCharacter ends that helper but not the test, so the
    // test has to stop here itself before mOutfit is used.
    ASSERT_NE(mOutfit, nullptr);
    mOutfit->SetupShapes(mSkeleton, 0xFFFFFFFF, 0, false, false);
    std::vector<std::string> names = SkinNames();
    std::sort(names.begin(), names.end());
    // Skins are named after the instance number of their entry, so "12" is the entry of Skin(12).
    // Here 12 is the face, 13 the hair, 16 the top and 17 the bottom.
    EXPECT_EQ(names, (std::vector<std::string>{"12", "13", "16", "17"}));
    EXPECT_EQ(ShapesWorn(), 4U);
    EXPECT_EQ(SkinNamed("13")->Type(), 10U);
    EXPECT_EQ(SkinNamed("12")->Type(), 9U);

    // The top and the bottom share one composite over the naked body, on both subsets.
    const std::string composite = "kvbody_naked_kvtop_tee_kvbottom_jeans";
    const std::map<std::string, std::string> both = {{"top", composite}, {"bottom", composite}};
    EXPECT_EQ(Overrides(SkinNamed("16")), both);
    EXPECT_EQ(Overrides(SkinNamed("17")), both);
    EXPECT_EQ(DefinitionName(composite.c_str()), "KivoSkin");
    EXPECT_EQ(nKJSceneGraph::FindFirstShapeRef(mSkeleton)->NumShapes(), 4U);
    // The naked face is skin-coloured too: it lies over its own naked base. The hair keeps its material.
    EXPECT_EQ(Overrides(SkinNamed("12")),
              (std::map<std::string, std::string>{{"face", "kvface_naked_kvface_naked"}}));
    EXPECT_EQ(Overrides(SkinNamed("13")), (std::map<std::string, std::string>{{"hair", "kvhair_short"}}));

    // A second dressing finds the skins on the skeleton and makes no new ones.
    cISkinExtension* top = SkinNamed("16");
    // 0x14 is 0x04 and 0x10 together, the part bits of the top and the bottom.
    mOutfit->SetupShapes(mSkeleton, 0xFFFFFFFF, 0x14, false, false);
    EXPECT_EQ(SkinNamed("16"), top);
    EXPECT_EQ(SkinNames().size(), 4U);
}

TEST_F(OutfitDressing, AFullBodyOverrideKeepsTheTopAndBottomOff) {
    LoadSampleCharacter();
    ASSERT_NE(mOutfit, nullptr);
    mOutfit->SetupNakedEntries();
    mOutfit->AddOverrideEntry(8, 0x001, Skin(18));
    // The override added for part 8 is read back as 0x0800, which is 8 shifted left by eight bits.
    // Checking it first makes sure that the empty skeleton below is due to the override and not to
    // an entry that was never stored.
    ASSERT_NE(mOutfit->GetEntryList(0x0800, 0x001), nullptr);
    // The mask 0x14 asks for the two halves and leaves out part 8, so the full body entry is not
    // put on either and no skin at all is expected.
    mOutfit->SetupShapes(mSkeleton, 0x001, 0x14, false, false);
    EXPECT_TRUE(SkinNames().empty());
    // Without the overrides in use the halves go on.
    mOutfit->SetUseSkinOverrides(false);
    mOutfit->SetupShapes(mSkeleton, 0x001, 0x14, false, false);
    std::vector<std::string> names = SkinNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"16", "17"}));
}

TEST_F(OutfitDressing, ABottomOverrideGoesWithTheTopButAnotherCaseStaysItsOwn) {
    MakeCharacter(0x08);
    // Supplies the naked body, which is the base layer in the composite names expected below.
    mOutfit->SetupNakedEntries();
    // One entry carries both halves: "bottom" joins "top", "Bottom" is a subset of its own.
    RegisterEntry(50, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvtop_tee_txmt"}, {"bottom", "kvbottom_jeans_txmt"}});
    RegisterEntry(51, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvtop_tee_txmt"}, {"Bottom", "kvbottom_jeans_txmt"}});
    // The result is the number of entries that were put on, so one key that works gives 1.
    EXPECT_EQ(mOutfit->SkinEntryList({Skin(50)}, mSkeleton, 0x001, 4, false), 1);
    cISkinExtension* skin = SkinNamed("50");
    ASSERT_NE(skin, nullptr);
    const std::string joined = "kvbody_naked_kvtop_tee_kvbottom_jeans";
    EXPECT_EQ(Overrides(skin), (std::map<std::string, std::string>{{"top", joined}, {"bottom", joined}}));

    EmptySkeleton();
    mMaterials->entries.clear();
    EXPECT_EQ(mOutfit->SkinEntryList({Skin(51)}, mSkeleton, 0x001, 4, false), 1);
    skin = SkinNamed("51");
    ASSERT_NE(skin, nullptr);
    // "Bottom" (before "top" in the table's order) got its own composite; the skin folds subset names
    // to lower case, so the "bottom" that "top" sets afterwards replaces it on the shapes.
    EXPECT_NE(mMaterials->Find("kvbody_naked_kvbottom_jeans"), cIMaterialManager::kNullHandle);
    EXPECT_EQ(mMaterials->Find(joined.c_str()), cIMaterialManager::kNullHandle);
    EXPECT_EQ(Overrides(skin), (std::map<std::string, std::string>{{"top", "kvbody_naked_kvtop_tee"},
                                                                   {"bottom", "kvbody_naked_kvtop_tee"}}));
}

TEST_F(OutfitDressing, KeysAreSkinnedByCategoryAndFoundInTheSourceNamespace) {
    MakeCharacter(0x08);
    mOutfit->SetupNakedEntries();
    Key elsewhere = KeyOf("kvtop_tee_cres");
    const uint32_t ownGroup = elsewhere.group;
    // Entry 60 points at a real node name but in a group that does not hold it. It can be found
    // only when the lookup is repeated in the outfit's source namespace, which most cases set to
    // ownGroup, the group the name really belongs to.
    elsewhere.group = 0x7F00EEEE;
    RegisterEntry(60, 4, elsewhere, {{"top", "kvtop_tee_txmt"}});
    // Each case gives one key, the category asked for and the source namespace, with the number of
    // skins expected. For example, Skin(16) is refused for category 0x002 but accepted for 0x402,
    // because 0x402 contains the bit 0x400 that lifts the category test.
    struct Case {
        const char* what;
        Key key;
        uint32_t category;
        uint32_t sourceNamespace;
        int skinned;
    } const cases[] = {
        {"of the category", Skin(16), 0x001, ownGroup, 1},
        {"of another category", Skin(16), 0x002, ownGroup, 0},
        {"any category with bit 0x400", Skin(16), 0x402, ownGroup, 1},
        {"an entry of no category", Skin(61), 0x002, ownGroup, 1},
        {"the node in the character's own group", Skin(60), 0x001, ownGroup, 1},
        {"the node in neither group", Skin(60), 0x001, 0x7F00DDDD, 0},
        {"no entry", Skin(99), 0x001, ownGroup, 0},
        {"an entry without a node", Skin(62), 0x001, ownGroup, 0},
    };
    // The table above holds just keys, so registering entries 61 and 62 after it is early enough,
    // as long as it happens before the loop. Entry 61 has category 0 and is accepted for 0x002;
    // entry 62 names a node that does not exist.
    RegisterEntry(61, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvtop_tee_txmt"}}, 0);
    RegisterEntry(62, 4, KeyOf("kvnothing_cres"), {{"top", "kvtop_tee_txmt"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptySkeleton();
        // The outfit is shared by all the cases, so the namespace is set anew each time; otherwise
        // the 0x7F00DDDD of one case would carry over to those after it.
        mOutfit->SetSourceNamespace(c.sourceNamespace);
        EXPECT_EQ(mOutfit->SkinEntryList({c.key}, mSkeleton, c.category, 4, false), c.skinned);
        EXPECT_EQ(SkinNames().size(), size_t(c.skinned));
    }
    // The skin is named by the entry key's instance as a signed number.
    EmptySkeleton();
    // 0xFFFFFFFE read as a signed 32-bit number is -2, which gives the name expected below.
    RegisterEntry(0xFFFFFFFE, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvtop_tee_txmt"}});
    mOutfit->SkinEntryList({Skin(0xFFFFFFFE)}, mSkeleton, 0x001, 4, false);
    EXPECT_EQ(SkinNames(), std::vector<std::string>{"-2"});
}

TEST_F(OutfitDressing, TheCacheKeepsElevenKeysAndDropsTheLeastRecentlyUsed) {
    MakeCharacter(0x08);
    mOutfit->SetupNakedEntries();
    // The cache needs its skeleton and has to be on before the first key is dressed, or the count
    // of eleven below would not be reached.
    mOutfit->SetCacheSkeleton(mSkeleton);
    mOutfit->SetCacheEnable(true);
    // Twelve keys, 100 to 111, over the same node and material, so that nothing but the key
    // separates them in the cache.
    for (uint32_t i = 0; i < 12; ++i) {
        RegisterEntry(100 + i, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvtop_tee_txmt"}});
    }
    // Fills the cache to its limit with keys 100 to 110, each used at a later millisecond than the
    // one before. Key 100 is thus the oldest.
    for (uint32_t i = 0; i < 11; ++i) {
        ASSERT_EQ(mOutfit->SkinEntryList({Skin(100 + i)}, mSkeleton, 0x001, 4, false), 1);
        NextMillisecond();
    }
    ASSERT_EQ(mOutfit->SkinCache().size(), 11U);
    // A cached key removes nothing.
    EXPECT_EQ(mOutfit->SkinEntryList({Skin(105)}, mSkeleton, 0x001, 4, false), 1);
    EXPECT_EQ(mOutfit->SkinCache().size(), 11U);
    // A twelfth key removes the oldest.
    EXPECT_EQ(mOutfit->SkinEntryList({Skin(111)}, mSkeleton, 0x001, 4, false), 1);
    EXPECT_EQ(mOutfit->SkinCache().size(), 11U);
    // Key 105 was used again just above, but 100 has not been touched since the loop began, so 100
    // makes room for 111 and the size stays at eleven.
    EXPECT_EQ(mOutfit->SkinCache().count(Skin(100)), 0U);
    EXPECT_EQ(mOutfit->SkinCache().count(Skin(111)), 1U);
    EXPECT_EQ(mOutfit->SkinCache().at(Skin(111)).skeleton, mSkeleton.operator->());
}

TEST_F(OutfitDressing, ParkedSkinsComeBackUntilTheCacheIsSwitchedOff) {
    LoadSampleCharacter();
    ASSERT_NE(mOutfit, nullptr);
    mOutfit->SetCacheSkeleton(mSkeleton);
    mOutfit->SetCacheEnable(true);
    mOutfit->SetupShapes(mSkeleton, 0xFFFFFFFF, 0, false, false);
    ASSERT_EQ(mOutfit->SkinCache().size(), 4U);
    // These references keep the two skins alive even after skeleton and cache have let them go. A
    // new skin can therefore never be given the old address, and the pointer comparisons further
    // down really tell old from new.
    const cKJAutoRefCount<cISkinExtension> top(SkinNamed("16"));
    const cKJAutoRefCount<cISkinExtension> hair(SkinNamed("13"));
    ASSERT_NE(top, nullptr);

    // Parking the top and the bottom and dressing them again puts the same skins back.
    mOutfit->CacheSkinByType(mSkeleton, 7);
    mOutfit->CacheSkinByType(mSkeleton, 8);
    EXPECT_EQ(SkinNamed("16"), nullptr);
    EXPECT_EQ(ShapesWorn(), 2U);
    // Just part 4, the top, is asked for, yet the count returns from 2 to 4: the bottom comes back
    // together with the top.
    mOutfit->SetupShapes(mSkeleton, 0x001, 4, true, false);
    EXPECT_EQ(SkinNamed("16"), top.operator->());
    EXPECT_EQ(ShapesWorn(), 4U);
    // Parking while dressing the same part again keeps the skins too.
    mOutfit->SetupShapes(mSkeleton, 0x001, 16, true, false);
    EXPECT_EQ(SkinNamed("16"), top.operator->());
    EXPECT_EQ(SkinNames().size(), 4U);

    // Switched off and on, the cache has lost them: parking removes the skins for good and new ones are made.
    mOutfit->SetCacheEnable(false);
    mOutfit->SetCacheEnable(true);
    EXPECT_TRUE(mOutfit->SkinCache().empty());
    mOutfit->CacheSkinByType(mSkeleton, 10);
    EXPECT_EQ(SkinNamed("13"), nullptr);
    mOutfit->SetupShapes(mSkeleton, 0x001, 1, true, false);
    ASSERT_NE(SkinNamed("13"), nullptr);
    EXPECT_NE(SkinNamed("13"), hair.operator->());
    EXPECT_EQ(ShapesWorn(), 4U);
    // Unlike in the first test, the fourth argument is true, so the worn top is taken off before
    // dressing. The cache no longer knows it, so a new skin takes its place, and the totals stay
    // at 4 because the old one is gone.
    mOutfit->SetupShapes(mSkeleton, 0x001, 4, true, false);
    EXPECT_NE(SkinNamed("16"), top.operator->());
    EXPECT_EQ(SkinNames().size(), 4U);
    EXPECT_EQ(ShapesWorn(), 4U);
}

// The definition becomes KivoStandardMaterial when the age is 0x20 and the part is 1 or 2. The
// second case changes the age alone and the fourth has part 4, and both keep StandardMaterial.
TEST_F(OutfitDressing, ABabysStandardHairAndFaceGetAKivoStandardCloneAnAdultsKeepTheirs) {
    struct Case {
        uint32_t age;
        uint32_t part;
        Key key;
        const char* material;
        const char* definition;
    } const cases[] = {
        {0x20, 1, Skin(13), "kvhair_short", "KivoStandardMaterial"},
        {0x08, 1, Skin(13), "kvhair_short", "StandardMaterial"},
        {0x20, 2, Skin(70), "kvglasses", "KivoStandardMaterial"},
        {0x20, 4, Skin(71), "kvglasses", "StandardMaterial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.age << " " << c.part);
        // The clone has the same name as the material it replaces, so a clone left by the first
        // case would be found by the second, which expects the plain definition.
        mMaterials->entries.clear();
        MakeCharacter(c.age);
        RegisterEntry(70, 2, KeyOf("kvface_naked_cres"), {{"face", "kvglasses_txmt"}});
        RegisterEntry(71, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvglasses_txmt"}});
        // Category 0x401 contains the bit 0x400, so the entries' own categories play no part in
        // the outcome.
        ASSERT_EQ(mOutfit->SkinEntryList({c.key}, mSkeleton, 0x401, c.part, false), 1);
        EXPECT_EQ(DefinitionName(c.material), c.definition);
        const cISkinExtension* skin = nKJSceneGraph::NextSkin(mSkeleton, nullptr);
        ASSERT_NE(skin, nullptr);
        // The skin still refers to the material by its old name; it is the definition behind the
        // name that differs.
        EXPECT_STREQ(skin->NameMaterialOverride(0), c.material);
    }
}

TEST_F(OutfitDressing, TheSampleListsAreValidUntilAResourceIsMissing) {
    MakeCharacter(0x08);
    // Three things can be missing: entry 80 has no node, entry 81 has no material, and key 99 has
    // no entry at all. One such key spoils the list, even beside Skin(16), which is valid in the
    // first case.
    RegisterEntry(80, 4, KeyOf("kvnothing_cres"), {{"top", "kvtop_tee_txmt"}});
    RegisterEntry(81, 4, KeyOf("kvtop_tee_cres"), {{"top", "kvnothing_txmt"}});
    struct Case {
        tResourceKeyList keys;
        bool valid;
    } const cases[] = {
        {{Skin(10), Skin(11), Skin(12), Skin(13), Skin(14), Skin(16), Skin(17), Skin(18)}, true},
        {{Skin(16), Skin(80)}, false},
        {{Skin(81)}, false},
        {{Skin(16), Skin(99)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mOutfit->IsOutfitKeyListValid(c.keys), c.valid) << c.keys.size();
    }
}

TEST_F(OutfitDressing, EachSampleSkinNodeHoldsOneShapeOfItsSubsetWithItsMaterialBound) {
    uint32_t count = 0;
    const nQVSampleGame::tSampleSkinNode* nodes = nQVSampleGame::SampleSkinNodes(&count);
    ASSERT_EQ(count, 8U);
    for (uint32_t i = 0; i < count; ++i) {
        const nQVSampleGame::tSampleSkinNode& made = nodes[i];
        SCOPED_TRACE(made.name);
        cKJAutoRefCount<cIResourceNode> node;
        // The node is stored under the sample's name with "_cres" added, while the bare name is
        // that of the material bound to its subset, as checked below.
        ASSERT_TRUE(mSample.Persistence()->GetResource(KeyOf((std::string(made.name) + "_cres").c_str()),
                                                       cIResourceNode::kIID, node.AsPPVoidParam(), 0, nullptr));
        EXPECT_EQ(node->SkinType(), made.skinType);
        cIShapeRefNode* shapes = nKJSceneGraph::FindFirstShapeRef(node);
        ASSERT_NE(shapes, nullptr);
        EXPECT_STREQ(nKJSceneGraph::Tag(shapes), "shapes");
        ASSERT_EQ(shapes->NumShapes(), 1U);
        cIShape* shape = shapes->Shapes().ReadNext();
        EXPECT_STREQ(shape->BoundMaterialName(made.subset), made.name);
        const cIGeometryNode* geometry = shape->GeometryRepresentationForHighestLOD();
        ASSERT_NE(geometry, nullptr);
        cKJAutoRefCount<cIGeometryDataContainer> data;
        ASSERT_TRUE(const_cast<cIGeometryNode*>(geometry)->GeometryDataContainer(data.AsPPTypeParam()));
        EXPECT_EQ(data->NumElementArrays(), 3U);
        ASSERT_EQ(data->NumPrimitives(), 1U);
        EXPECT_STREQ(data->PrimitiveInfo(0).name, made.subset);
        uint32_t corners = 0;
        // Counts vertex indices, three for each triangle. A 5 × 5 grid of points has 4 × 4 cells
        // of two triangles, so 16 × 2 × 3 = 96; a single quad has 2 × 3 = 6.
        for (auto indices = data->PrimitiveVertexIndices(0); !indices.AtEnd(); indices.ReadNext()) {
            ++corners;
        }
        // A quad of two triangles; the face is the female neutral face's 5 × 5 grid.
        EXPECT_EQ(corners, std::string(made.subset) == "face" ? 96U : 6U);
    }
}

// Saving a skeleton whose face shape wears a face material of the face system, with the scene graph's
// own material manager and geometry built on a device of the graphics module (run under xvfb-run).
class OutfitFaceSaving : public OutfitDressing {
protected:
    void SetUp() override {
        OutfitDressing::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The event system, so that what connects to the graphic system is disconnected when it goes.
        mEvents = new nVXEvent::cEventSystemService();
        // The services are added in the order events, canvas, graphic system, and TearDown removes
        // them in the reverse order.
        ASSERT_TRUE(mFramework.AddSystemService(mEvents));
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        ASSERT_TRUE(mFramework.AddSystemService(module.Canvas()));
        ASSERT_TRUE(mFramework.AddSystemService(module.System()));
        // The process's manager, which outlives the graphics module that tells it of device changes.
        mRealMaterials = cMaterialManager::Instance();
        mRealMaterials->Init();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mRealMaterials);
    }
    void TearDown() override {
        // The manager is taken out of the cache, and the shape, outfit and skeleton that use its
        // materials are released, before it is shut down. It is a process-wide instance held by a
        // plain pointer, so it is shut down here and initialised again by the next test, not
        // deleted.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        mShape = nullptr;
        mOutfit = nullptr;
        mSkeleton = nullptr;
        if (mRealMaterials != nullptr) {
            mRealMaterials->Shutdown();
        }
        mRealMaterials = nullptr;
        // The geometry the persistence system still holds leaves the graphic system while it is there.
        OutfitDressing::TearDown();
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        mFramework.RemoveSystemService(module.System());
        mFramework.RemoveSystemService(module.Canvas());
        if (mEvents != nullptr) {
            mFramework.RemoveSystemService(mEvents);
        }
        mEvents = nullptr;
    }

    cMaterialManager* mRealMaterials = nullptr;
    cKJAutoRefCount<cIVXSystemService> mEvents;
    cKJAutoRefCount<cIShape> mShape;
};

TEST_F(OutfitFaceSaving, AFaceMaterialIsSavedAsACustomSkinAndBoundInItsPlace) {
    constexpr uint32_t kGroup = nQVSampleGame::kSavedKivoGroup;
    // The face material of the female adult face with the blush on.
    mSystem->PushOverlayOperation(cQVLID(0x7F00C001, 0, 0, 20).ToString().c_str(), true);
    const char* made = mSystem->UpdateMaterial(3, 1, false);
    ASSERT_NE(made, nullptr);
    // The name is copied because the returned pointer belongs to the face system, which is called
    // again before the name is last used.
    const std::string source = made;
    // The material must have a definition, since SaveSkeleton leaves a face subset alone when its
    // material has none, as the end of this test shows.
    ASSERT_NE(mRealMaterials->MaterialInfoFromHandle(mRealMaterials->HandleForMaterial(source.c_str())).definition,
              nullptr);

    MakeCharacter(0x08);
    cKJAutoRefCount<cIResourceNode> skeleton;
    ASSERT_TRUE(mSkeleton->QueryInterface(cIResourceNode::kIID, skeleton.AsPPVoidParam()));
    // SaveSkeleton changes the material binding of this very shape, and so does the test, hence a
    // private resource instead of the shared one.
    ASSERT_TRUE(Manager()->GetPrivateResource(KeyOf("kvface_naked_shpe"), cIShape::kIID, mShape.AsPPVoidParam(), 0,
                                              nullptr));
    ASSERT_NE(mShape->GeometryRepresentationForHighestLOD(), nullptr);
    mShape->SetMaterialBinding(source.c_str(), "face");
    mOutfit->AddShapeToSkeleton(skeleton, mShape);

    const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
    std::filesystem::create_directories(folder);
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(),
                                                             1, folder.c_str(), "Heads",
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
    // Read before saving, because the new material is numbered with the next value. With a counter
    // of 4, the name would be ss_customFace_0x5_3_1_cmpm, where 3 and 1 are the arguments given to
    // UpdateMaterial.
    const uint32_t counter = mSystem->CustomFaceCounter();
    mOutfit->SaveSkeleton(skeleton, package, "kvhead", kGroup);

    char saved[96];
    std::snprintf(saved, sizeof(saved), "ss_customFace_0x%x_3_1_cmpm", counter + 1);
    // Material names are pooled in lower case.
    ASSERT_NE(mShape->BoundMaterialName("face"), nullptr);
    EXPECT_STRCASEEQ(mShape->BoundMaterialName("face"), saved);
    EXPECT_TRUE(mRealMaterials->HasRegisteredMaterialDefinitionByName(saved));
    cKJString relocated;
    // Records are saved under names moved into kGroup, so the same move has to be made on the
    // expected name before its key is formed; a key from the plain name would look in another
    // group.
    nKJSceneGraph::RelocateName(relocated, (std::string(saved) + "_txmt").c_str(), kGroup, nullptr);
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, relocated.c_str(), cMaterialDefinition::kCLSID, nullptr);
    EXPECT_TRUE(package->TestForRecord(key)) << relocated.c_str();
    nKJSceneGraph::RelocateName(relocated, "kvhead_cres", kGroup, nullptr);
    EXPECT_TRUE(package->TestForRecord(KeyOf(relocated.c_str())));

    // A face subset whose material has no definition keeps it.
    mShape->SetMaterialBinding("kvtest_nothing", "face");
    mOutfit->SaveSkeleton(skeleton, package, "kvhead2", kGroup);
    EXPECT_STRCASEEQ(mShape->BoundMaterialName("face"), "kvtest_nothing");
    // The second save used up no number, so the counter still stands one above where it began.
    EXPECT_EQ(mSystem->CustomFaceCounter(), counter + 1);
}

} // namespace
