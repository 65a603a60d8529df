// The hair project on the sample hair family C-13 in the colour C-06: its record, the descriptor, the export
// map, the export, the import of files edited by outside programs into a new hair colour, the preview and
// the packaging, through the real persistence system, catalogs and texture manager.

#include "app/projects/JQProjectHair.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXWinMgrStandIn.h"
#include "text/VXAny.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nPendra::cJQProjectHair;
using nQVMKRCore::cIQVSkinEntry;
using nVXSceneGraph::cIImageData;
using Key = cVXPersistResourceKey;

// The keys and ids below name the same sample objects in two ways: a colour has a resource key
// (instance 6) and an id whose last field is 6. Projects take the family as an id but the colour
// as a fetched entry.
constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
const Key kToneKey(nQVMKRCore::kHairToneResourceType, kGroup, 6, 0);
// Instance numbers and family numbers do not line up. The skin that carries family kFamily13 in
// colour kToneC06 is kSkin14, which is why tests that want an empty family drop both skins.
const Key kSkin13(nQVMKRCore::kSkinResourceType, kGroup, 13, 0);
const Key kSkin14(nQVMKRCore::kSkinResourceType, kGroup, 14, 0);
constexpr cQVLID kFamily13(0x7f00c001, 0, 0, 13);
constexpr cQVLID kToneC06(0x7f00c001, 0, 0, 6);
// The texture of the sample's hair skin 14 (material "kvhair_short_dk").
constexpr const char* kHairTexture = "kvhair_short_dk-base";

// The base accessor is not const, so the constness is cast away here; only the key is read and the
// entry stays unchanged.
Key KeyOf(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// A texture of the texture manager over a memory device texture of the image, as a texture that the
// device has made from its image data.
class cMemoryTexture final : public nVXSceneGraph::cTextureBaseT<nVXSceneGraph::cITexture> {
public:
    // The device texture is handed the raw pixel pointer, format, size and pitch of level 0, so
    // the image is kept referenced for as long as this texture lives. Members are destroyed in
    // reverse order, so mDevice lets go before mImage does.
    explicit cMemoryTexture(cIImageData* image) : mImage(image) {
        mDevice = new nKJGraphic4::cMemBlockAsTexture();
        mDevice->Initialize(image->PixelData(0), image->PixelFormat(), image->Width(0), image->Height(0),
                            static_cast<int32_t>(image->Pitch(0)));
    }
    // The constructor has already built the device texture, so there is nothing left to create
    // here, and AreDeviceTexturesInitialized can answer true from the start.
    bool InitDeviceTextures() override { return true; }
    void ShutdownDeviceTextures() override {}
    uint32_t DeviceEnumType() const override { return 4; }
    bool AreDeviceTexturesInitialized() const override { return true; }
    uint32_t NumDeviceTextures() const override { return 1; }
    // One device texture exists, so index 0 is the only one that gives a pointer; any other index
    // gives null.
    nVXGraphic4::cITextureBase* DeviceTexture(uint32_t index) const override {
        return index == 0
                   ? static_cast<nVXGraphic4::cITexture*>(mDevice.operator nKJGraphic4::cMemBlockAsTexture*())
                   : nullptr;
    }

private:
    cKJAutoRefCount<cIImageData> mImage;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> mDevice;
};

// Shared ground for the hair tests: a started program, a texture manager published globally, and
// helpers that add skins, materials and textures before a project runs. Fixture entries must be
// added before BuildExportMap or Export, because those read the catalog at that moment.
class HairProject : public ::testing::Test {
protected:
    void SetUp() override {
        // The program comes first, since opening the texture package and every later lookup go
        // through its persistence system.
        ASSERT_TRUE(mProgram.Start());
        // The skins' materials, as the program's data scan registers the game's packages.
        ASSERT_TRUE(mProgram.Open(mProgram.Layout().resDir + "Catalog/Textures/", "SkinTextures"));
        // The manager starts without the sample's textures. Publishing it in the global cache is
        // what lets the code under test reach it, so a test decides with Upload which textures
        // count as known.
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    }
    void TearDown() override {
        // Teardown runs against the order of setup: the project drops its references first, then
        // the global pointer is cleared before the manager shuts down so nobody can reach a closed
        // manager, and the program stops last.
        mProject = nullptr;
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        mTextures->Shutdown();
        mTextures = nullptr;
        mProgram.Stop();
    }
    // Makes the texture known to the texture manager with a device texture, as drawing it once does. A
    // texture the installation lacks is first written to the fixture's package as the program writes
    // images: a 64 x 64 gradient seeded by the name.
    void Upload(const std::string& name) {
        // A texture the installation already has is used as it is, so the generated image is
        // written at most once per name.
        if (Texture(name) == nullptr) {
            std::vector<uint32_t> words(64 * 64);
            const uint32_t seed = static_cast<uint32_t>(std::hash<std::string>()(name));
            for (uint32_t i = 0; i < words.size(); ++i) {
                // Alpha is always 255, red runs with the pixel index from the seed, green follows
                // the row and blue the column. For i = 65 (row 1, column 1) green and blue are
                // both 4 and red is the low byte of seed + 195.
                words[i] =
                    0xFF000000U | ((seed + i * 3) & 0xFF) << 16 | ((i / 64 * 4) & 0xFF) << 8 | ((i % 64) * 4);
            }
            cKJAutoRefCount<cIImageData> image = nJQImageTest::ARGBImage(64, 64, words);
            nVXSceneGraph::cISGResource* resource = image->AsISGResource();
            // Resources are stored under the name with "_txtr" added, while materials and the
            // texture manager use the bare name. Texture adds the suffix again when it looks the
            // image up.
            resource->SetNameAndSegment((name + "_txtr").c_str(), UserPackage());
            resource->SetDirty(true);
            ASSERT_TRUE(resource->Serialize());
            // The package is flushed and its group map rebuilt before the image is looked up
            // again; the hash comparison then proves that the stored pixels are the ones written.
            UserPackage()->Flush();
            mProgram.mPersist->RebuildGroupMapForSegment(*UserPackage());
            ASSERT_EQ(nPendra::ComputeImageHash(Texture(name)), nPendra::ComputeImageHash(image)) << name;
        }
        cKJAutoRefCount<cIImageData> stored = Texture(name);
        ASSERT_NE(stored, nullptr) << name;
        cKJAutoRefCount<cMemoryTexture> texture(new cMemoryTexture(stored));
        // Registered under the bare name, which is the form that a material's texture parameter
        // holds.
        mTextures->RegisterTexture(texture, name.c_str(), 0);
    }
    // A material of the fixture's package: "StandardMaterial" with the texture parameters given.
    void FixtureMaterial(const std::string& name,
                         const std::vector<std::pair<const char*, std::string>>& parameters) {
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> material(
            new nVXSceneGraph::cMaterialDefinition());
        // The material carries its bare name inside, but its resource name ends in "_txmt".
        // AddHairSkin builds its override key with the same suffix, so both must change together.
        material->SetMaterialName(name.c_str());
        material->SetDefinition("StandardMaterial");
        for (const auto& [parameter, value] : parameters) {
            material->SetParameter(parameter, value.c_str());
        }
        nVXSceneGraph::cISGResource* resource = material->AsISGResource();
        resource->SetNameAndSegment((name + "_txmt").c_str(), UserPackage());
        resource->SetDirty(true);
        ASSERT_TRUE(resource->Serialize());
        UserPackage()->Flush();
        mProgram.mPersist->RebuildGroupMapForSegment(*UserPackage());
    }
    // The result of the lookup is not checked here. The pointer stays null when nothing is found,
    // and callers such as Upload test for that.
    cKJAutoRefCount<cIImageData> Texture(const std::string& name) {
        cKJAutoRefCount<cIImageData> image;
        mProgram.mPersist->GetResource(KeyOfName(name + "_txtr"), cIImageData::kIID, image.AsPPVoidParam(), 0,
                                       nullptr);
        return image;
    }
    // Fetches a colour entry by key, by default the template colour C-06, and gives null when the
    // lookup yields nothing.
    cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> Tone(const Key& key = kToneKey) {
        cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> tone;
        mProgram.mPersist->GetResource(key, nQVMKRCore::cIQVHairToneEntry::kIID, tone.AsPPVoidParam(), 0,
                                       nullptr);
        return tone;
    }
    // The picker's project: family C-13 in colour C-06, for a female.
    cKJAutoRefCount<cJQProjectHair> Project() {
        cKJAutoRefCount<cJQProjectHair> project(new cJQProjectHair());
        project->SetName("Hair");
        project->SetToolTipText("A hair colour of my own");
        project->SetAge(0x08);
        project->SetGender(0x01);
        // The family is set as an id and the colour as an entry. Both are needed to find the skins
        // to export, and without a colour no job starts.
        project->SetTemplateFamilyId(kFamily13);
        project->SetTemplateTone(Tone());
        return project;
    }
    // A user package for fixture entries.
    cIVXPersistDBSegment* UserPackage() {
        // Created on first use and then shared, so all fixture entries of a test land in one
        // package. EXPECT is used because the ASSERT macros need a function that returns void.
        if (mUser == nullptr) {
            EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(
                cIVXPersistDBSegment::kIID, mUser.AsPPVoidParam(), 1, mProgram.Layout().userDataDir.c_str(),
                "Fixture", cIQVPersistSystem::kSegmentTypePackage, true));
        }
        return mUser;
    }
    // A hair skin of the fixture, listed in the catalog.
    void AddHairSkin(uint32_t instance, const cQVLID& family, const cQVLID& tone, uint16_t category,
                     uint32_t flags, const char* material) {
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        // 0x3E sets the five age bits 0x02 to 0x20 and 0x03 sets both genders, so one fixture skin
        // serves several ages and its descriptor holds both "f" and "m".
        skin->SetAge(0x3E);
        skin->SetGender(0x03);
        skin->SetSpecies(1);
        skin->SetOutfit(0x01);
        skin->SetCategory(category);
        skin->SetFamilyId(family);
        skin->SetHairTone(tone);
        skin->SetFlags(flags);
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> override(
            new nQVMKRCore::cQVSkinMaterialOverride());
        override->SetSubsetName("hair");
        // The override ties the subset "hair" to the material by its resource name. The material
        // need not come from the fixture, as the sample's own "kvhair_short_dk" is reached the
        // same way.
        override->SetResourceKey(KeyOfName(std::string(material) + "_txmt"));
        skin->AddOverride(override);
        // Fixture skins live in group 0x7F00E001, apart from the sample's group, so a test can
        // tell by group and instance which skin was chosen.
        skin->SetKey(Key(nQVMKRCore::kSkinResourceType, 0x7F00E001, instance, 0));
        ASSERT_TRUE(mProgram.mSkins->AddEntry(skin->AsIQVSkinEntryBase(), UserPackage()));
    }
    // Removes a sample skin from the catalog so that only the skins a test adds can take part. The
    // entry must exist, or the test fails here.
    void Drop(const Key& key) {
        cKJAutoRefCount<cIQVSkinEntry> skin = mProgram.Entry(key);
        ASSERT_NE(skin, nullptr);
        ASSERT_TRUE(mProgram.mSkins->DeleteEntry(skin->AsIQVSkinEntryBase()));
    }
    // The category value of the catalog's name.
    uint32_t Category(const char* name) {
        // Values and names are parallel lists, matched by index. An unknown name records a failure
        // and yields 0, so the test goes on but cannot pass.
        const std::vector<uint32_t>& values = mProgram.mSkins->GetCategoryValues();
        const std::vector<const char*>& names = mProgram.mSkins->GetCategoryNames();
        for (size_t index = 0; index < values.size(); ++index) {
            if (std::string(names[index]) == name) {
                return values[index];
            }
        }
        ADD_FAILURE() << name;
        return 0;
    }
    // Calls a job step by step and collects what it returns. A negative result or 100 ends the
    // run, and the limit of 20 turns a job that never finishes into a failed comparison instead of
    // a hang.
    template <class Step> std::vector<int32_t> Run(Step step) {
        std::vector<int32_t> results{step()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 20) {
            results.push_back(step());
        }
        return results;
    }
    std::vector<int32_t> RunExport() {
        return Run([this] { return mProject->Export(); });
    }
    std::vector<int32_t> RunImport() {
        return Run([this] { return mProject->Import(); });
    }
    std::vector<int32_t> RunPackage() {
        return Run([this] { return mProject->Package(); });
    }
    std::string Folder() const { return mProgram.ProjectFolder("Hair"); }
    // The image files of the project folder.
    std::vector<std::string> FolderFiles() const { return FilesIn(Folder(), ".bmp"); }
    // Keys come out in the map's own order, and the tests list them in ascending order.
    std::vector<uint32_t> ExportKeys() const {
        std::vector<uint32_t> keys;
        for (const auto& [key, entry] : mProject->ExportMap()) {
            keys.push_back(key);
        }
        return keys;
    }

    // Declared first and therefore destroyed last, after the reference-counted members below it.
    SkinProjectProgram mProgram;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    cKJAutoRefCount<cIVXPersistDBSegment> mUser;
    cKJAutoRefCount<cJQProjectHair> mProject;
};

TEST_F(HairProject, DescriptorNamesOneAgeAndTheFirstContainedCategory) {
    cKJAutoRefCount<cIQVSkinEntry> fourteen = mProgram.Entry(kSkin14);
    ASSERT_NE(fourteen, nullptr);
    // The fields are changed on a copy, so the catalog's own skin 14 keeps its values.
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> copy(new nQVMKRCore::cQVSkinEntry());
    copy->CopyData(fourteen->AsIQVSkinEntryBase());
    copy->SetAge(0x02);
    // Age 0x02 gives "c", the genders 0x01 and 0x02 give "f" and "m", outfit 0x01 gives "hair",
    // and the category follows after an underscore.
    EXPECT_STREQ(cJQProjectHair::SkinDescriptor(copy).ToChar(), "cfmhair_Casual1");
    struct tCase {
        uint8_t age;
        uint8_t gender;
        uint8_t outfit;
        uint16_t category;
        const char* expected;
    };
    const tCase cases[] = {
        {0x08, 0x01, 0x01, 0x000, "afhair"}, // no category: nothing follows
        {0x00, 0x02, 0x02, 0x000, "umface"}, // no age letter
        {0x10, 0x00, 0x10, 0x000, "eubody"}, // one letter gets "u"; body without fitness word
    };
    for (const tCase& c : cases) {
        copy->SetAge(c.age);
        copy->SetGender(c.gender);
        copy->SetOutfit(c.outfit);
        copy->SetCategory(c.category);
        EXPECT_STREQ(cJQProjectHair::SkinDescriptor(copy).ToChar(), c.expected);
    }
}

TEST_F(HairProject, AnswersItsInterfacesAndKeepsItsRecord) {
    cKJAutoRefCount<nPendra::cIJQProject> made;
    made = nPendra::CreateProjectOfType(nPendra::kProjectTypeHair);
    ASSERT_NE(made, nullptr);
    cKJAutoRefCount<nPendra::cIJQProjectHair> hair;
    ASSERT_TRUE(made->QueryInterface(nPendra::cIJQProjectHair::kIID, hair.AsPPVoidParam()));
    EXPECT_EQ(made->ProjectType(), cJQProjectHair::kProjectType);
    // A new project starts with age 8 and gender 1 and without a template colour.
    EXPECT_EQ(hair->Age(), 8U);
    EXPECT_EQ(hair->Gender(), 1U);
    EXPECT_EQ(hair->TemplateTone(), nullptr);

    mProject = Project();
    // Both values differ from those of a new project, so the reading test below cannot pass on
    // defaults alone.
    mProject->SetAge(0x04);
    mProject->SetGender(0x02);
    cVXPropertySetString store;
    cVXPropertySetString* set = &store;
    mProject->FillProperties(*set);
    AnyString text;
    ASSERT_TRUE(set->Value(ibasic_string<char>("templateid"), &text));
    // The family's last field is 13 in decimal, which is written as a trailing 0d in hexadecimal.
    EXPECT_EQ(std::string(text.String().Data()), "7f00c001-0000-0000-0000-00000000000d");
    AnyUint32 number;
    ASSERT_TRUE(set->Value(ibasic_string<char>("templatetoneid"), &number));
    // The colour is stored as its instance number alone; reading fetches the entry again and must
    // arrive at the full kToneKey.
    EXPECT_EQ(number.Get(), 6U);

    cKJAutoRefCount<cJQProjectHair> read(new cJQProjectHair());
    read->ReadProperties(*set);
    EXPECT_EQ(read->Age(), 0x04U);
    EXPECT_EQ(read->Gender(), 0x02U);
    EXPECT_EQ(read->TemplateFamilyId(), kFamily13);
    ASSERT_NE(read->TemplateTone(), nullptr);
    EXPECT_EQ(
        const_cast<nQVMKRCore::cIQVHairToneEntry*>(read->TemplateTone())->AsIQVSkinEntryBase()->GetKey(),
        kToneKey);

    // A text that is not an id of 32 hexadecimal digits leaves the family as it was.
    for (const char* bad : {"", "7f00c001-0000", "7f00c001-0000-0000-0000-0000000000130",
                            "7f00c001-0000-0000-0000-00000000001g", "7f00c001 0000-0000-0000-000000000013"}) {
        // The bad texts are empty, too short with 12 digits, too long with 33, one with the letter
        // g, and one with a space in place of a dash.
        set->SetValue(ibasic_string<char>("templateid"), AnyString(bad));
        cKJAutoRefCount<cJQProjectHair> kept(new cJQProjectHair());
        // Any id other than kFamily13 would do as the starting value; it has to survive the failed
        // read.
        kept->SetTemplateFamilyId(kToneC06);
        kept->ReadProperties(*set);
        EXPECT_EQ(kept->TemplateFamilyId(), kToneC06) << bad;
    }
    // Braces around the id and upper-case digits are accepted and give the same id.
    set->SetValue(ibasic_string<char>("templateid"), AnyString("{7F00C001-0000-0000-0000-00000000000D}"));
    read->ReadProperties(*set);
    EXPECT_EQ(read->TemplateFamilyId(), kFamily13);
    // A tone that cannot be fetched leaves no template tone, and no job starts.
    set->SetValue(ibasic_string<char>("templatetoneid"), AnyUint32(0x999));
    read->ReadProperties(*set);
    EXPECT_EQ(read->TemplateTone(), nullptr);
    EXPECT_EQ(read->Export(), -1);
    EXPECT_EQ(read->Import(), -1);
    EXPECT_EQ(read->Package(), -1);
}

TEST_F(HairProject, ExportMapHoldsTheFamilySkinOncePerAge) {
    mProject = Project();
    mProject->BuildExportMap();
    // A key is the age in the low byte with the category bits above it: 0x37F << 8 | 0x02 is
    // 0x37F02. The four keys differ only in the age.
    EXPECT_EQ(ExportKeys(), (std::vector<uint32_t>{0x37F02, 0x37F04, 0x37F08, 0x37F10}));
    for (const auto& [key, entry] : mProject->ExportMap()) {
        EXPECT_EQ(entry.first, key & 0xFF);
        EXPECT_EQ(KeyOf(entry.second), kSkin14);
    }
}

TEST_F(HairProject, CategoriesTakePartByAgeAndName) {
    // Both sample skins go, so the map can only come from the two fixture skins.
    Drop(kSkin13);
    Drop(kSkin14);
    const uint32_t adultOnly = 0x100;
    AddHairSkin(1, kFamily13, kToneC06, adultOnly, 0, "kvhair_short_dk");
    AddHairSkin(2, kFamily13, kToneC06, static_cast<uint16_t>(Category("TryOn")), 0, "kvhair_short_dk");
    mProject = Project();
    mProject->BuildExportMap();
    // Both skins carry all the age bits of 0x3E, yet one key remains: category 0x100 counts for
    // age 0x08 only, which gives 0x10008, and the "TryOn" skin is left out altogether.
    EXPECT_EQ(ExportKeys(), (std::vector<uint32_t>{0x08 | (adultOnly << 8)}));
}

TEST_F(HairProject, AnotherFamilysFlaggedSkinStandsInForAMissingColour) {
    Drop(kSkin14);
    const cQVLID other(0x7f00c001, 0, 0, 0x77);
    const cQVLID defaultTone(5, 0, 0, 0);
    // In the colours but unflagged, flagged but in another colour, then flagged in the default colour.
    AddHairSkin(1, other, kToneC06, 0x001, 0, "kvhair_short_dk");
    AddHairSkin(2, other, cQVLID(1, 0, 0, 0), 0x001, 0x04, "kvhair_short_dk");
    AddHairSkin(3, other, defaultTone, 0x001, 0x04, "kvhair_short_dk");
    mProject = Project();
    mProject->BuildExportMap();
    // Category 0x001 with the ages 0x02 to 0x10 gives 0x00102 to 0x00110. Age bit 0x20, which the
    // fixture skins also have, gets no key.
    ASSERT_EQ(ExportKeys(), (std::vector<uint32_t>{0x00102, 0x00104, 0x00108, 0x00110}));
    for (const auto& [key, entry] : mProject->ExportMap()) {
        EXPECT_EQ(KeyOf(entry.second), Key(nQVMKRCore::kSkinResourceType, 0x7F00E001, 3, 0));
    }
}

TEST_F(HairProject, ATextureTheManagerDoesNotKnowGivesNoItem) {
    // Skin 14 in a material whose texture the installation lacks: the manager has only its painted stand-in.
    Drop(kSkin14);
    FixtureMaterial("fixmissing", {{"stdMatBaseTextureName", "fixmissing-base"}});
    AddHairSkin(14, kFamily13, kToneC06, 0x37F, 0, "fixmissing");
    mProject = Project();
    // The export still succeeds: the first step returns 0, and with no item to write the second
    // reports 100. Import and package then refuse with -1 because there is nothing to work on.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 100}));
    EXPECT_TRUE(mProject->Items().empty());
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{-1}));
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{-1}));
    EXPECT_TRUE(mProgram.NewSavedFiles().empty());
}

TEST_F(HairProject, ExportWritesOneFilePairPerAgeForKnownTextures) {
    mProject = Project();
    ASSERT_NO_FATAL_FAILURE(Upload(kHairTexture));
    // The first step prepares and returns 0, then each step handles one item. Four ages with one
    // texture each advance by 100 / 4 = 25.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    std::vector<std::string> expected;
    for (const char* age : {"a", "c", "e", "t"}) {
        // A file name is the skin's descriptor, the subset and the material parameter, joined by
        // "~". The import finds its way back through these names, and "a", "c", "e" and "t" stand
        // for the ages 0x08, 0x02, 0x10 and 0x04.
        const std::string stem = std::string(age) + "fmhair_Casual1~hair~stdMatBaseTextureName";
        expected.push_back(stem + "_alpha.bmp");
        expected.push_back(stem + ".bmp");
    }
    // Sorting is needed because "." comes before "_" in ASCII, so the colour file precedes its
    // alpha file although it was added second.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderFiles(), expected);
}

TEST_F(HairProject, NormalMapIsExportedWithoutAlphaAndReadBackAsABumpMap) {
    Drop(kSkin13);
    Drop(kSkin14);
    FixtureMaterial("fixbody", {{"stdMatBaseTextureName", "fixbody-base"},
                                {"stdMatNormalMapTextureName", "fixbody-bump"}});
    // Category 0x100 leaves only age 0x08, so the two textures of the material are the only two
    // items and each step advances by 50.
    AddHairSkin(1, kFamily13, kToneC06, 0x100, 0, "fixbody");
    for (const char* name : {"fixbody-base", "fixbody-bump"}) {
        ASSERT_NO_FATAL_FAILURE(Upload(name));
    }
    mProject = Project();
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 50, 100}));
    const std::string stem = "afmhair_";
    std::vector<std::string> files = FolderFiles();
    // Two colour files and one alpha file: the base texture has both, the normal map has no alpha
    // file.
    ASSERT_EQ(files.size(), 3U);
    int alphaFiles = 0;
    for (const std::string& file : files) {
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix.
        EXPECT_EQ(file.rfind(stem, 0), 0U) << file;
        alphaFiles += file.find("_alpha") != std::string::npos ? 1 : 0;
        EXPECT_FALSE(file.find("NormalMap") != std::string::npos && file.find("_alpha") != std::string::npos);
    }
    EXPECT_EQ(alphaFiles, 1);
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 50, 100}));
    bool sawBump = false;
    for (const cJQProjectHair::cExportItem& item : mProject->Items()) {
        // The match is on the material parameter "stdMatNormalMapTextureName"; the texture itself
        // is called "fixbody-bump" and would not match.
        const bool bump = std::string(item.textureName.ToChar()).find("NormalMap") != std::string::npos;
        EXPECT_EQ(item.bump, bump);
        sawBump = sawBump || bump;
    }
    EXPECT_TRUE(sawBump);
}

// Starts each test after a finished export, with the image files in the project folder ready to be
// edited and imported.
class HairImport : public HairProject {
protected:
    void SetUp() override {
        HairProject::SetUp();
        // The upload must come before the export, since a texture unknown to the manager produces
        // no item and no file.
        ASSERT_NO_FATAL_FAILURE(Upload(kHairTexture));
        mProject = Project();
        ASSERT_EQ(RunExport().back(), 100);
    }
    // The edits: ImageMagick strengthens the colours, Pillow maps the alpha values.
    void EditFiles() {
        for (const std::string& file : FolderFiles()) {
            const std::string path = Folder() + file;
            if (file.find("_alpha") == std::string::npos) {
                // Brightness stays at 100 while saturation goes to 150 and hue to 120. The result
                // replaces the file in place as a true-colour version 3 bitmap, so the import
                // finds it under the same name.
                RunMagick("'" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path + "'");
            } else {
                // The alpha file is reduced to one grey channel and inverted, so an opaque 255
                // becomes 0.
                RunPillow("image = Image.open(sys.argv[1]).convert('L').point(lambda v: 255 - v); "
                          "image.save(sys.argv[1])",
                          path);
            }
        }
    }
};

TEST_F(HairImport, MakesANewColourWithACopyOfEachSkin) {
    EditFiles();
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    const uint32_t group = mProject->HashGroup();
    std::vector<Key> created;
    for (const auto& [key, entry] : mProject->CreatedEntries()) {
        created.push_back(key);
    }
    // Five entries: one colour and four skins, one per exported age. Instances are counted per
    // resource type, so the colour and the first skin both have instance 1.
    ASSERT_EQ(created.size(), 5U);
    EXPECT_EQ(created[0], Key(nQVMKRCore::kHairToneResourceType, group, 1, 0));
    const nQVMKRCore::cIQVHairToneEntry* tone = mProject->NewTone();
    ASSERT_NE(tone, nullptr);
    nQVMKRCore::cIQVSkinEntryBase* toneBase =
        const_cast<nQVMKRCore::cIQVHairToneEntry*>(tone)->AsIQVSkinEntryBase();
    EXPECT_EQ(toneBase->Age(), 0x1F);
    EXPECT_EQ(toneBase->Gender(), 0x01);
    // 9 is 0x08 and 0x01 together. The skins below carry 0x01 alone, and packaging later leaves
    // the colour with 0x08 alone.
    EXPECT_EQ(toneBase->Flags(), 9U);
    EXPECT_EQ(toneBase->GeneticValue(), 0.0F);
    EXPECT_EQ(tone->FamilyId(), mProject->NewToneFamilyId());
    // The proxy is taken over from the template colour, unlike the family id, which is new.
    EXPECT_EQ(tone->ProxyId(), Tone()->ProxyId());
    EXPECT_EQ(toneBase->CreatorId(), mProgram.mController.mCreator);

    std::vector<cKJAutoRefCount<cIQVSkinEntry>> preview;
    mProject->GetPreviewList(preview);
    ASSERT_EQ(preview.size(), 4U);
    const uint8_t ages[] = {0x02, 0x04, 0x08, 0x10};
    std::vector<cKJString> materials;
    for (size_t index = 0; index < preview.size(); ++index) {
        const cIQVSkinEntry* skin = preview[index];
        EXPECT_EQ(KeyOf(skin),
                  Key(nQVMKRCore::kSkinResourceType, group, static_cast<uint32_t>(index + 1), 0));
        nQVMKRCore::cIQVSkinEntryBase* base = const_cast<cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase();
        EXPECT_EQ(base->Age(), ages[index]);
        EXPECT_EQ(base->Flags(), 1U); // 9 without 0x08
        EXPECT_EQ(skin->HairTone(), mProject->NewToneFamilyId());
        // The four skins share one new family, which is neither the template's family nor the id
        // of the new colour.
        EXPECT_NE(skin->FamilyId(), kFamily13);
        EXPECT_EQ(skin->FamilyId(), preview[0]->FamilyId());
        EXPECT_NE(skin->FamilyId(), mProject->NewToneFamilyId());
        EXPECT_EQ(base->CreatorId(), mProgram.mController.mCreator);
        // Follows the chain from skin to override to cloned material to stored image, so a broken
        // link anywhere in it is caught.
        const nQVMKRCore::tMaterialOverrideList overrides = nPendra::nSkinRules::Overrides(skin);
        ASSERT_EQ(overrides.size(), 1U);
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> material =
            nPendra::nSkinRules::Material(overrides[0]->ResourceKey());
        ASSERT_NE(material, nullptr);
        // The clone names the stored edited image, which holds the edit.
        const std::string texture = material->ParameterValue("stdMatBaseTextureName");
        EXPECT_EQ(texture.rfind(std::string(mProject->HashPrefix().ToChar()) + "0x", 0), 0U) << texture;
        cKJAutoRefCount<cIImageData> stored = Texture(texture);
        ASSERT_NE(stored, nullptr) << texture;
        EXPECT_NE(nPendra::ComputeImageHash(stored), nPendra::ComputeImageHash(Texture(kHairTexture)));
    }
    // The preview character (an adult female) wears the new colour and the adult skin.
    nQVMKRCore::cIQVKivoOutfitData* character = mProgram.mController.mPreview;
    EXPECT_EQ(character->HairColor(), mProject->NewToneFamilyId());
    EXPECT_EQ(mProgram.mController.mUpdatedCategory, character->ActiveCategory());
    const nQVMKRCore::tResourceKeyList* hair = character->GetEntryList(1, character->ActiveCategory());
    ASSERT_NE(hair, nullptr);
    // The preview list is ordered by age, so index 2 is the skin for age 0x08, the project's own
    // age.
    EXPECT_EQ(std::vector<Key>(hair->begin(), hair->end()), (std::vector<Key>{KeyOf(preview[2])}));
}

TEST_F(HairImport, AnEntryTheCatalogRefusesEndsTheRunBeforeAnyImage) {
    // Without the entries' factory no catalog entry can be saved.
    ASSERT_TRUE(mProgram.mPersist->UnregisterObjectFactory(nQVMKRCore::cQVSkinEntryFactory::kCLSID));
    // The first call already fails instead of returning 0, because the entries are saved before
    // any image is handled. Nothing half made may remain: no entries, no items and no saved
    // package.
    EXPECT_EQ(mProject->Import(), -1);
    EXPECT_TRUE(mProject->CreatedEntries().empty());
    EXPECT_TRUE(mProject->Items().empty());
    EXPECT_EQ(mProject->Package(), -1);
    EXPECT_TRUE(mProgram.NewSavedFiles().empty()) << "no package is left behind";
    std::vector<cKJAutoRefCount<cIQVSkinEntry>> preview;
    mProject->GetPreviewList(preview);
    EXPECT_TRUE(preview.empty());
}

TEST_F(HairImport, PackageWritesTheToneAndSkinFragmentsIntoTheClothingBin) {
    EditFiles();
    // No import was run before, so packaging creates the entries itself and reports the same steps
    // as an import.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    const std::vector<std::string> saved = mProgram.NewSavedFiles();
    ASSERT_EQ(saved.size(), 1U);
    // The segment is opened by its name without the ending, so ".package" is cut off. Opening it
    // makes the fragments available to the lookups below.
    const std::string name = saved[0].substr(0, saved[0].size() - std::string(".package").size());
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(),
                                                         1, mProgram.SavedFolder().c_str(), name.c_str(),
                                                         cIQVPersistSystem::kSegmentTypePackage, true));
    const uint32_t group = mProject->HashGroup();
    std::vector<Key> entries;
    for (const auto& [key, entry] : mProject->CreatedEntries()) {
        entries.push_back(key);
    }
    ASSERT_EQ(entries.size(), 5U);
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeClothing);
    ASSERT_NE(bin, nullptr);
    // Fragments are numbered in the order of the created entries: instance 1 refers to the colour
    // and 2 to 5 to the skins.
    for (uint32_t instance = 1; instance <= 5; ++instance) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        ASSERT_TRUE(mProgram.mPersist->GetResource(
            Key(nQVMKRCore::cQVKivoFragment::kCLSID, group, instance, 0), nQVMKRCore::cIQVKivoFragment::kIID,
            fragment.AsPPVoidParam(), 0, nullptr))
            << instance;
        EXPECT_EQ(fragment->ObjectKey(), entries[instance - 1]);
        EXPECT_EQ(fragment->BinKey(), bin->GetKey());
        EXPECT_EQ(fragment->StringIndex(), 1U);
        EXPECT_EQ(fragment->IconKey().instance, 0U);
    }
    const nQVMKRCore::cIQVHairToneEntry* tone = mProject->NewTone();
    // After packaging the flag 0x01 is gone from the colour: 9 has become 8.
    EXPECT_EQ(const_cast<nQVMKRCore::cIQVHairToneEntry*>(tone)->AsIQVSkinEntryBase()->Flags(), 8U);
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));
}

TEST_F(HairImport, PreviewDressesTheProjectsCharacterAndImports) {
    vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
    // The age is changed after the export, so it decides how the preview character looks, while
    // the import still yields skins for all four exported ages.
    mProject->SetAge(0x04);
    mProject->SetupPreview();
    const std::vector<uint32_t> lookAt{0x04, 0x01, 1};
    EXPECT_EQ(mProgram.mController.mLookAt, lookAt);
    nQVMKRCore::cIQVKivoOutfitData* character = mProgram.mController.mPreview;
    EXPECT_EQ(character->Age(), 0x04);
    EXPECT_EQ(character->ActiveCategory(), 1);
    EXPECT_EQ(character->SkinColor(), mProgram.mController.mMannequinTone);
    // The new colour exists only after an import, so this shows that setting up the preview has
    // run one.
    EXPECT_EQ(character->HairColor(), mProject->NewToneFamilyId());
    std::vector<cKJAutoRefCount<cIQVSkinEntry>> preview;
    mProject->GetPreviewList(preview);
    EXPECT_EQ(preview.size(), 4U);
}

} // namespace
