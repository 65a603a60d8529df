// The outfit helpers over the sample installation and its project content, through the real skin catalog,
// face system, bin catalog, persistence system and content registry.

#include "app/projects/support/JQOutfitHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/projects/tests/JQCharacterTestSupport.h"
#include "family/common/QVContentRegistry.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using namespace nJQCharacterTest;

constexpr uint8_t kAdult = 0x08;
constexpr uint8_t kChild = 0x02;
constexpr uint8_t kFemale = 0x01;
constexpr uint8_t kMale = 0x02;

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}
const cQVLID kHairTone4 = Id("00000001-0000-0000-0000-000000000000");
const cQVLID kHairTone5 = Id("00000005-0000-0000-0000-000000000000");

TEST(JQOutfitHelpers, MapsCatalogFlagsAndFaceIndexes) {
    const struct {
        uint16_t flags;
        uint32_t age;
    } ages[] = {{0x01, 0}, {0x02, 1}, {0x04, 2}, {0x08, 3}, {0x10, 4},
                {0x20, 5}, {0x03, 3}, {0x00, 3}, {0xFF, 3}};
    for (const auto& c : ages) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(nPendra::FACEAGE(c.flags), c.age);
    }
    const struct {
        int32_t index;
        uint16_t flag;
    } masks[] = {{0, 0x01}, {3, 0x08}, {5, 0x20}, {6, 0}, {-1, 0}};
    for (const auto& c : masks) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(nPendra::AgeMask(c.index), c.flag);
    }
    EXPECT_EQ(nPendra::FACEGENDER(0x01), 1u);
    EXPECT_EQ(nPendra::FACEGENDER(0x02), 0u);
    EXPECT_EQ(nPendra::FACEGENDER(0x03), 0u);
    EXPECT_EQ(nPendra::GenderMask(0), 0x02);
    EXPECT_EQ(nPendra::GenderMask(1), 0x01);
    EXPECT_EQ(nPendra::GenderMask(2), 0);
}

class JQOutfitHelpersSample : public SampleCharacter {
protected:
    const cIQVSkinEntry* CatalogSkin(uint32_t number) {
        ivector<const cIQVSkinEntry*> found;
        mCatalog->QuerySkins(&found, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const cIQVSkinEntry* entry : found) {
            if (const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetInstance() == number) {
                return entry;
            }
        }
        ADD_FAILURE() << "no skin " << number;
        return nullptr;
    }
};

TEST_F(JQOutfitHelpersSample, QuerySkinsLeavesOutFlaggedEntries) {
    ivector<const cIQVSkinEntry*> found;
    // Adult female hair of the clothing category: 13 (flags 4) and 14; neither has bit 0.
    ASSERT_TRUE(nPendra::QuerySkins(&found, 3, 1, nullptr, nullptr, 1, 0x01, 0x001, nullptr));
    std::vector<uint32_t> instances;
    for (const cIQVSkinEntry* entry : found) {
        instances.push_back(const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetInstance());
    }
    EXPECT_EQ(instances, (std::vector<uint32_t>{13, 14}));
    // No hair for toddlers: the ages of 13 and 14 leave out 0x01.
    EXPECT_FALSE(nPendra::QuerySkins(&found, 0, 1, nullptr, nullptr, 1, 0x01, 0x001, nullptr));
    EXPECT_TRUE(found.empty());
}

TEST_F(JQOutfitHelpersSample, ClothingTakesThePlaceOfWhatItCovers) {
    // The sample suit (18, one piece) on a two-piece outfit removes both halves.
    cKJAutoRefCount<cQVKivoOutfitData> dressed = Outfit(kAdult, kFemale, 0x001);
    dressed->AddEntry(4, 0x001, Skin(16));
    dressed->AddEntry(16, 0x001, Skin(17));
    nPendra::ApplyHairClothing(dressed, CatalogSkin(18), 3, 1, 8, 0x001);
    EXPECT_TRUE(Instances(dressed->GetEntryList(4, 0x001)).empty());
    EXPECT_TRUE(Instances(dressed->GetEntryList(16, 0x001)).empty());
    EXPECT_EQ(Instances(dressed->GetEntryList(8, 0x001)), std::vector<uint32_t>{18});

    // The project top (50) without a bottom brings the sample bottom (17); the dress goes.
    nPendra::ApplyHairClothing(dressed, CatalogSkin(50), 3, 1, 4, 0x001);
    EXPECT_TRUE(Instances(dressed->GetEntryList(8, 0x001)).empty());
    EXPECT_EQ(Instances(dressed->GetEntryList(4, 0x001)), std::vector<uint32_t>{50});
    EXPECT_EQ(Instances(dressed->GetEntryList(16, 0x001)), std::vector<uint32_t>{17});

    // A half beside a present other half keeps it.
    cKJAutoRefCount<cQVKivoOutfitData> twoPiece = Outfit(kAdult, kFemale, 0x001);
    twoPiece->AddEntry(16, 0x001, Skin(57));
    nPendra::ApplyHairClothing(twoPiece, CatalogSkin(16), 3, 1, 4, 0x001);
    EXPECT_EQ(Instances(twoPiece->GetEntryList(16, 0x001)), std::vector<uint32_t>{57});
    EXPECT_EQ(Instances(twoPiece->GetEntryList(4, 0x001)), std::vector<uint32_t>{16});
}

TEST_F(JQOutfitHelpersSample, ANewHairColourKeepsTheFamilyOfTheStyle) {
    const cQVLID& skinTone = mSystem->GetSkinTone();
    const struct {
        const char* name;
        uint32_t current;
        cQVLID hairTone;
        uint32_t expected;
    } cases[] = {
        // 14 itself is offered in its own tone C-06.
        {"the style offered in the colour", 14, C(6), 14},
        // 13 is of tone 4: C-06 offers 14 of the same family.
        {"one of the same family", 13, C(6), 14},
        // The top's family has no hair style; 14 is the first unflagged one offered.
        {"the first unflagged style", 50, C(6), 14},
        // No style has tone 5: the hair tones' styles are searched, 13 (flags 4) of tone 4 first.
        {"a same-family style of another tone", 14, kHairTone5, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Key found =
            nPendra::GetBestMatchingHairStyle(0x001, Skin(c.current), kAdult, kFemale, skinTone, c.hairTone);
        EXPECT_EQ(found, Skin(c.expected));
    }
    // A style that cannot be loaded gives the zero key.
    EXPECT_EQ(nPendra::GetBestMatchingHairStyle(0x001, Skin(99), kAdult, kFemale, skinTone, C(6)), Key());

    // Every category with a hair list gets its best match; the outfit takes the colour.
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    nPendra::ApplyHairClothing(outfit, CatalogSkin(13), 3, 1, 1, 0x001);
    for (uint32_t category : {0x001u, 0x004u, 0x100u}) {
        SCOPED_TRACE(category);
        EXPECT_EQ(Instances(outfit->GetEntryList(1, uint16_t(category))), std::vector<uint32_t>{13});
    }
    nPendra::ApplyHairColor(outfit, 3, 1, C(6));
    EXPECT_EQ(outfit->HairColor(), C(6));
    for (uint32_t category : {0x001u, 0x004u, 0x100u}) {
        SCOPED_TRACE(category);
        EXPECT_EQ(Instances(outfit->GetEntryList(1, uint16_t(category))), std::vector<uint32_t>{14});
    }
}

TEST_F(JQOutfitHelpersSample, TonesAndEyeColoursReachTheOutfitAndTheFace) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    outfit->SetEyeColor(C(21));
    mSystem->TestOperations().clear();
    nPendra::ApplyEyeColor(outfit, 3, 1, C(59));
    EXPECT_EQ(outfit->EyeColor(), C(59));
    // The old colour's overlay goes off before the new one's goes on: the face keeps one eye overlay per
    // bin, so the later operation is the one left, the new colour switched on.
    const auto& operations = mSystem->TestOperations();
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].name, C(59).ToString());
    EXPECT_GT(operations[0].amount, 0.5F);

    // The project's skin tone: the outfit's naked entries are filled for it and the face takes it.
    nPendra::ApplySkinTone(outfit, 3, 1, C(51));
    EXPECT_EQ(outfit->SkinColor(), C(51));
    EXPECT_EQ(mSystem->GetSkinTone(), C(51));
    EXPECT_EQ(Instances(outfit->GetEntryList(2, 0x080)).size(), 1u);
    EXPECT_EQ(Instances(outfit->GetEntryList(8, 0x080)).size(), 1u);
}

TEST_F(JQOutfitHelpersSample, AnUnknownHairColourGivesTheLastTonesFamily) {
    // The adult female hair tones are 4 and C-06 (5 is for elders); neither has flags 0.
    EXPECT_EQ(nPendra::GetValidHairColorForAgeGender(kAdult, kFemale, C(0x77)), C(6));
    EXPECT_EQ(nPendra::GetValidHairColorForAgeGender(kAdult, kFemale, kHairTone4), C(6));
    // No hair tone at all for age 0x40: the given id stays.
    EXPECT_EQ(nPendra::GetValidHairColorForAgeGender(0x40, kFemale, C(0x77)), C(0x77));
}

TEST_F(JQOutfitHelpersSample, UserContentIsTheRegistrysProductZero) {
    const Key downloaded(kSkinToneResourceType, nQVSampleGame::kCharacterGroup, 40);
    const Key game(kSkinToneResourceType, nQVSampleGame::kCharacterGroup, 1);
    // Without a registry the creator ids decide.
    EXPECT_TRUE(nPendra::IsKeyUserContent(downloaded));
    EXPECT_FALSE(nPendra::IsKeyUserContent(game));
    EXPECT_FALSE(nPendra::IsKeyUserContent(Key(kSkinToneResourceType, nQVSampleGame::kCharacterGroup, 999)));

    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    ASSERT_TRUE(registry->Init());
    ASSERT_TRUE(mFramework.AddSystemService(registry));
    // Products up to 2 claim every registered segment; the downloads are then taken from them, so that
    // product 3 alone claims them.
    while (registry->NumberOfProducts() < 3) {
        ASSERT_TRUE(registry->UpdateRegistryUponAddingNewProduct({1, 0, 0}, cKJString("")));
    }
    uint16_t product = 0;
    for (int i = 0; i < 3 && registry->GetProductToWhichResourceKeyBelongs(downloaded, product); ++i) {
        registry->UpdateOnSegmentRemoval(mExtras);
    }
    ASSERT_FALSE(registry->GetProductToWhichResourceKeyBelongs(downloaded, product));
    ASSERT_TRUE(registry->UpdateRegistryUponAddingNewProduct({1, 0, 0}, cKJString("")));
    ASSERT_TRUE(registry->GetProductToWhichResourceKeyBelongs(downloaded, product));
    ASSERT_EQ(product, 3);
    EXPECT_FALSE(nPendra::IsKeyUserContent(downloaded));
    // Installed as user content (product 0).
    ASSERT_TRUE(registry->UpdateOnSegmentAddition(mExtras));
    EXPECT_TRUE(nPendra::IsKeyUserContent(downloaded));
    registry->Shutdown();
    mFramework.RemoveSystemService(registry);
}

TEST_F(JQOutfitHelpersSample, SegmentsUsedListEachPackageOnce) {
    cIVXPersistDBSegment* characters = UserPackage("Characters");
    ASSERT_NE(characters, nullptr);
    for (const auto& [number, part] : {std::pair<uint32_t, uint8_t>{80, 4}, {81, 16}}) {
        cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
        entry->SetKey(Skin(number));
        entry->SetAge(kAdult);
        entry->SetGender(kFemale);
        entry->SetOutfit(part);
        entry->SetCategory(0x001);
        cKJAutoRefCount<cQVSkinMaterialOverride> override(new cQVSkinMaterialOverride());
        override->SetSubsetName("body");
        cVXPersistResourceKey material;
        nKJSceneGraph::CreateKeyFromName(&material, "kvproj_top_txmt", 0, nullptr);
        override->SetResourceKey(material);
        entry->AddOverride(override);
        ASSERT_TRUE(mCatalog->AddEntry(entry->AsIQVSkinEntryBase(), characters));
    }
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    outfit->AddEntry(4, 0x001, Skin(80));
    outfit->AddEntry(16, 0x001, Skin(81));
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    nPendra::GetSegmentsUsed(outfit, segments);
    // The two entries' package and their materials' package, each once.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(static_cast<cIVXPersistDBSegment*>(segments[0]), characters);
    EXPECT_EQ(static_cast<cIVXPersistDBSegment*>(segments[1]),
              static_cast<cIVXPersistDBSegment*>(mProjectResources));

    nPendra::GetSegmentsUsed(nullptr, segments);
    EXPECT_TRUE(segments.empty());
}

TEST_F(JQOutfitHelpersSample, SegmentsUsedFollowTheScenesMaterials) {
    // The sample top (16): its entry's package, its scene's package (the face geometry package) and the
    // package of the material its shape binds, which its override names as well.
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    outfit->AddEntry(4, 0x001, Skin(16));
    cIVXPersistResourceManager* manager = mSample.Persistence()->AsIVXPersistResourceManager();
    auto segmentOf = [&](const Key& key) {
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        manager->FindDBSegment(key, segment.AsPPTypeParam());
        return segment;
    };
    cVXPersistResourceKey scene;
    nKJSceneGraph::CreateKeyFromName(&scene, "kvtop_tee_cres", 0, nullptr);
    const cKJAutoRefCount<cIVXPersistDBSegment> skins = segmentOf(Skin(16));
    const cKJAutoRefCount<cIVXPersistDBSegment> faces = segmentOf(scene);
    ASSERT_NE(skins, nullptr);
    ASSERT_NE(faces, nullptr);
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    nPendra::GetSegmentsUsed(outfit, segments);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(static_cast<cIVXPersistDBSegment*>(segments[0]), static_cast<cIVXPersistDBSegment*>(skins));
    EXPECT_EQ(static_cast<cIVXPersistDBSegment*>(segments[1]), static_cast<cIVXPersistDBSegment*>(faces));
    EXPECT_EQ(static_cast<cIVXPersistDBSegment*>(segments[2]), static_cast<cIVXPersistDBSegment*>(mSkinTextures));
}

class JQCustomLists : public SampleCharacter {
protected:
    // User-made texture overlays 70 and 71 (creator C-AA) of families C-70 and C-71, each with a fragment
    // in the same user package.
    void MakeUserOverlays() {
        cIVXPersistDBSegment* package = UserPackage("UserOverlays");
        ASSERT_NE(package, nullptr);
        for (uint32_t number : {70u, 71u}) {
            cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
            overlay->SetKey(Key(kTextureOverlayResourceType, nQVSampleGame::kCharacterGroup, number));
            overlay->SetAge(0x3F);
            overlay->SetGender(3);
            overlay->SetSpecies(1);
            overlay->SetFamilyId(C(number));
            overlay->SetCreator(C(0xAA));
            ASSERT_TRUE(mCatalog->AddEntry(overlay->AsIQVSkinEntryBase(), package));
            cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
            fragment->SetKey(Key(cQVKivoFragment::kCLSID, nQVSampleGame::kBinGroup, 0x700 + number));
            fragment->SetObjectKey(overlay->GetKey());
            ASSERT_TRUE(mSample.Persistence()->SaveResource(fragment, package));
        }
    }
    void Material(const std::vector<std::pair<std::string, std::string>>& parameters) {
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> made(new nVXSceneGraph::cMaterialDefinition());
        made->SetMaterialName("userface");
        made->SetDefinition("KivoFace");
        for (const auto& [name, value] : parameters) {
            made->SetParameter(name.c_str(), value.c_str());
        }
        mMaterials->RegisterMaterialDefinition(made, 0);
    }
    std::vector<uint32_t> Fragments() {
        std::vector<Key> keys{Key(1, 2, 3)};
        nPendra::BuildCustomListFromMaterial("userface", keys);
        std::vector<uint32_t> instances;
        for (size_t i = 1; i < keys.size(); ++i) {
            instances.push_back(keys[i].instance);
        }
        EXPECT_EQ(keys.front(), Key(1, 2, 3)) << "the list is appended to";
        return instances;
    }
};

TEST_F(JQCustomLists, FaceMaterialOverlaysAreReadUpToTheComma) {
    MakeUserOverlays();
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
        std::vector<uint32_t> fragments;
    } cases[] = {
        {"text after the comma is not part of the id",
         {{"cafNumOverlays", "2"},
          {"cafOverlay0", C(70).ToString() + ",0.75,extra"},
          {"cafOverlay1", C(71).ToString() + ",1"}},
         {0x700 + 70, 0x700 + 71}},
        {"a value without a comma names nothing",
         {{"cafNumOverlays", "2"},
          {"CAFOVERLAY0", C(70).ToString()},
          {"cafOverlay1", C(71).ToString() + ","}},
         {0x700 + 71}},
        {"only the counted parameters are read",
         {{"cafnumoverlays", "1"}, {"cafOverlay1", C(71).ToString() + ","}},
         {}},
        {"a game overlay is not user content",
         {{"cafNumOverlays", "1"}, {"cafOverlay0", C(20).ToString() + ","}},
         {}},
        // A count from the material is outside data: a huge one reads the first 64 parameters, a negative
        // one none, and both end.
        {"a huge count",
         {{"cafNumOverlays", "4000000000"},
          {"cafOverlay63", C(70).ToString() + ","},
          {"cafOverlay64", C(71).ToString() + ","}},
         {0x700 + 70}},
        {"a negative count", {{"cafNumOverlays", "-7"}, {"cafOverlay0", C(70).ToString() + ","}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mMaterials->Shutdown();
        Material(c.parameters);
        EXPECT_EQ(Fragments(), c.fragments);
    }
    std::vector<Key> keys;
    nPendra::BuildCustomListFromMaterial("nosuchmaterial", keys);
    nPendra::BuildCustomListFromMaterial(nullptr, keys);
    EXPECT_TRUE(keys.empty());
}

TEST_F(JQCustomLists, AnOutfitListsTheFragmentsOfItsUserMadeItems) {
    MakeUserOverlays();
    // The face's material names overlay 71; the downloaded skin tone 40 has no fragment; the clothing is
    // the game's.
    Material({{"cafNumOverlays", "1"}, {"cafOverlay0", C(71).ToString() + ",1"}});
    mSystem->NeutralShape(3, 1)->SetMaterialBinding("userface", "face");
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    outfit->SetSkinColor(C(40));
    outfit->AddEntry(4, 0x001, Skin(16));
    std::vector<Key> keys{Key(1, 2, 3)};
    nPendra::BuildCustomListFromOutfit(outfit, keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], Key(cQVKivoFragment::kCLSID, nQVSampleGame::kBinGroup, 0x700 + 71));
}

TEST_F(JQOutfitHelpersSample, CosmeticButtonsAreEnabledForTheItemsThatFit) {
    cKJAutoRefCount<cTestUIController> controller(new cTestUIController());
    const struct {
        const char* name;
        uint8_t age;
        uint8_t gender;
        bool glasses;
        bool makeUp;
    } cases[] = {
        {"adult female", kAdult, kFemale, true, true},
        {"adult male", kAdult, kMale, true, true},
        {"child", kChild, kFemale, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cKJAutoRefCount<cTestWindow>> windows;
        nPendra::tCosmeticButtons buttons;
        for (int i = 0; i < 5; ++i) {
            windows.emplace_back(new cTestWindow(0x100 + i, true));
            windows.back()->mFlags = cIVXWin::kFlagEnabled | 0x10;
            buttons.buttons[i] = windows.back();
        }
        cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(c.age, c.gender, 0x001);
        nPendra::UpdateCosmeticsOptions(controller, &buttons, outfit, false);
        // The record holds kinds 3, 1, 2, 5, 4: the glasses are kind 1, the make-up kind 5.
        const bool expected[5] = {false, c.glasses, false, c.makeUp, false};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(windows[i]->GetFlag(cIVXWin::kFlagEnabled), expected[i]);
            EXPECT_TRUE(windows[i]->GetFlag(0x10)) << "other flags stay";
        }
    }
    // The fragments of each cosmetics bin were loaded once and then kept.
    EXPECT_GT(controller->mLoads, 0);
    const int loads = controller->mLoads;
    nPendra::tCosmeticButtons buttons;
    cKJAutoRefCount<cQVKivoOutfitData> outfit = Outfit(kAdult, kFemale, 0x001);
    nPendra::UpdateCosmeticsOptions(controller, &buttons, outfit, false);
    EXPECT_EQ(controller->mLoads, loads);
    // Nothing to do without a controller, buttons or an outfit.
    nPendra::UpdateCosmeticsOptions(nullptr, &buttons, outfit, false);
    nPendra::UpdateCosmeticsOptions(controller, nullptr, outfit, false);
    nPendra::UpdateCosmeticsOptions(controller, &buttons, nullptr, false);
}

} // namespace
