// The texture-overlay project: the variants it gathers from its template's family in the real skin
// catalog, its record, the export of the sample make-up and the preview character it dresses.

#include "app/projects/JQProjectTextureOverlay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXWinMgrStandIn.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::PillowRGB;
using nJQImageTest::tRGB;
using nPendra::cJQProjectTextureOverlay;
using nQVMKRCore::cIQVTextureOverlayEntry;
using Key = cVXPersistResourceKey;

// A group apart from the sample's, so that fixture overlays cannot collide with sample ones of the
// same instance.
constexpr uint32_t kFixtureGroup = 0x00F17E00;
const cQVLID kHairA(0xA, 0xA, 0xA, 0xA);
const cQVLID kHairB(0xB, 0xB, 0xB, 0xB);
const Key kMakeUpSwatch(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 60, 0);
// Stands for an empty slot when slots are compared as keys.
const Key kNoKey(0, 0, 0, 0);

Key SampleOverlay(uint32_t number) {
    return Key(nQVMKRCore::kTextureOverlayResourceType, nQVSampleGame::kCharacterGroup, number, 0);
}

// A null entry becomes kNoKey, which lets a test compare all ten slots in one step.
Key KeyOf(const cIQVTextureOverlayEntry* entry) {
    return entry == nullptr ? kNoKey : const_cast<cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// Gives the tests overlay families of their own making in the running program's catalog, beside
// the sample make-up, and the project built from one of them.
class TextureOverlayProject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mProgram.Start());
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // A factory is added only if the program has none for the swatch type.
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            mSwatchFactory = new cVXPixovFactory();
            ASSERT_TRUE(mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                                 mSwatchFactory));
        }
        // The fixture families live in a package of their own, entered in the catalog as it is written.
        const std::string folder = mProgram.Layout().userDataDir + "Fixture/";
        // The folder is made before the segment is opened in it.
        fs::create_directories(folder);
        ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mFixture.AsPPVoidParam(), 1,
                                                             folder.c_str(), "Families",
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
    }
    void TearDown() override {
        // The project and the package are released while the program still runs, since both belong
        // to its persistence system.
        mProject = nullptr;
        mFixture = nullptr;
        mProgram.Stop();
    }

    // A texture overlay of the fixture package, entered in the catalog; its key.
    Key AddOverlay(uint32_t instance, const cQVLID& family, uint8_t age, uint8_t gender, const cQVLID& hair,
                   const std::string& material = "kvproj_makeup_f_txmt") {
        cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> entry(new nQVMKRCore::cQVTextureOverlayEntry());
        entry->SetAge(age);
        entry->SetGender(gender);
        entry->SetSpecies(1);
        entry->SetSubType(1);
        entry->SetFamilyId(family);
        entry->SetHairTone(hair);
        // The material is set by key alone and need not exist, which the export failure test uses.
        entry->SetMaterial(KeyOfName(material));
        const Key key(nQVMKRCore::kTextureOverlayResourceType, kFixtureGroup, instance, 0);
        // Type and group are fixed, so each overlay within a test needs an instance of its own.
        entry->SetKey(key);
        EXPECT_TRUE(mProgram.mSkins->AddEntry(entry->AsIQVSkinEntryBase(), mFixture));
        return key;
    }
    cKJAutoRefCount<cIQVTextureOverlayEntry> Overlay(const Key& key) {
        cKJAutoRefCount<cIQVTextureOverlayEntry> entry;
        mProgram.mPersist->GetResource(key, cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }
    cKJAutoRefCount<cJQProjectTextureOverlay> Project(const Key& templateKey, const char* name = "MakeUp") {
        cKJAutoRefCount<cJQProjectTextureOverlay> project(new cJQProjectTextureOverlay());
        project->SetName(name);
        // If the key is not found the template is null, and the project is left with empty slots
        // and masks.
        project->SetTemplate(Overlay(templateKey));
        return project;
    }
    // The keys of the ten slots, in slot order (zero keys for empty slots).
    std::vector<Key> Slots() const {
        std::vector<Key> keys;
        for (size_t slot = 0; slot < cJQProjectTextureOverlay::kVariantCount; ++slot) {
            keys.push_back(KeyOf(mProject->Variant(slot)));
        }
        return keys;
    }
    std::vector<uint32_t> Masks() const {
        // Youngest age first. In a mask 1 is female, 2 is male and 3 is both.
        return {mProject->ToddlerGender(), mProject->ChildGender(), mProject->TeenGender(), mProject->AdultGender(),
                mProject->ElderGender()};
    }
    std::vector<std::string> BmpFiles(const std::string& folder) const {
        std::vector<std::string> names;
        // A missing folder gives an empty list, the same as a folder without bitmaps.
        if (fs::is_directory(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".bmp") {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    SkinProjectProgram mProgram;
    cKJAutoRefCount<cVXPixovFactory> mSwatchFactory;
    cKJAutoRefCount<cIVXPersistDBSegment> mFixture;
    cKJAutoRefCount<cJQProjectTextureOverlay> mProject;
};

// Slot positions, in slot order.
enum : size_t { kPM, kPF, kCM, kCF, kTM, kTF, kAM, kAF, kEM, kEF };

// Makes the project through the factory, as a caller that knows just the type id would, and
// reaches the overlay interface by its id.
TEST_F(TextureOverlayProject, AnswersItsInterfaceAndKeepsTheGenderMasks) {
    cKJAutoRefCount<nPendra::cIJQProject> made(nPendra::CreateProjectOfType(nPendra::kProjectTypeTextureOverlay));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ProjectType(), 0xCCAE1B63u);
    cKJAutoRefCount<nPendra::cIJQProjectTextureOverlay> overlay;
    ASSERT_TRUE(made->QueryInterface(0x8CC631DF, overlay.AsPPVoidParam()));
    EXPECT_EQ(overlay->Template(), nullptr);
    EXPECT_EQ(*overlay->ImportFamilyId(), cQVLID::EmptyId);
    EXPECT_EQ(VXCOM_nPendra_cJQProjectTextureOverlayCLSID(), 0x8CC631E2u);
    // Five different values show at once if two setters share a mask. 4 and 5 also show that a
    // mask is kept as given, even outside the female and male bits.
    overlay->SetToddlerGender(1);
    overlay->SetChildGender(2);
    overlay->SetTeenGender(3);
    overlay->SetAdultGender(4);
    overlay->SetElderGender(5);
    EXPECT_EQ((std::vector<uint32_t>{overlay->ToddlerGender(), overlay->ChildGender(), overlay->TeenGender(),
                                     overlay->AdultGender(), overlay->ElderGender()}),
              (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

// Builds a family with one foreign hair tone and a second family, then checks which members reach
// the slots and how the masks follow.
TEST_F(TextureOverlayProject, GathersTheVariantsOfTheTemplatesFamilyByHairTone) {
    const cQVLID family(0xF0, 1, 0, 0);
    const Key adultFemale = AddOverlay(1, family, 0x08, 0x01, kHairA);
    const Key adultMale = AddOverlay(2, family, 0x08, 0x02, kHairA);
    const Key elderFemale = AddOverlay(3, family, 0x10, 0x01, kHairA);
    const Key elderMale = AddOverlay(4, family, 0x10, 0x02, kHairA);
    // The adults' hair tone is the template's: a member of another tone takes no adult slot.
    AddOverlay(5, family, 0x08, 0x01, kHairB);
    // This overlay would fill both teen slots if the family were not compared; the expected teen
    // mask of 0 shows that it is left out.
    AddOverlay(6, cQVLID(0xF0, 2, 0, 0), 0x04, 0x03, kHairA);
    mProject = Project(adultFemale);
    std::vector<Key> expected(10, kNoKey);
    expected[kAF] = adultFemale;
    expected[kAM] = adultMale;
    expected[kEF] = elderFemale;
    expected[kEM] = elderMale;
    EXPECT_EQ(Slots(), expected);
    // Adult and elder have both genders filled, so their masks are 1 + 2 = 3, and the younger ages
    // have none.
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{0, 0, 0, 3, 3}));

    // A mask setter changes what the import covers, not the slots.
    mProject->SetAdultGender(1);
    EXPECT_EQ(mProject->AdultGender(), 1u);
    EXPECT_EQ(Slots(), expected);
    // Setting the template again rebuilds both.
    mProject->SetTemplate(Overlay(adultFemale));
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{0, 0, 0, 3, 3}));
    // A null template is allowed and empties what the last one had filled.
    mProject->SetTemplate(nullptr);
    EXPECT_EQ(Slots(), std::vector<Key>(10, kNoKey));
    EXPECT_EQ(Masks(), std::vector<uint32_t>(5, 0));
}

TEST_F(TextureOverlayProject, WithoutATemplateHairToneOnlyMembersWithoutOneTakePart) {
    const cQVLID family(0xF0, 3, 0, 0);
    const Key adultFemale = AddOverlay(11, family, 0x08, 0x01, cQVLID::EmptyId);
    const Key adultMale = AddOverlay(12, family, 0x08, 0x02, cQVLID::EmptyId);
    // The template has no hair tone, so this elder female, which has one, must leave the elder
    // slots empty.
    AddOverlay(13, family, 0x10, 0x01, kHairA);
    // One entry serving both genders of two ages fills four slots.
    const Key childAndTeen = AddOverlay(14, family, 0x06, 0x03, cQVLID::EmptyId);
    mProject = Project(adultFemale);
    std::vector<Key> expected(10, kNoKey);
    expected[kAF] = adultFemale;
    expected[kAM] = adultMale;
    expected[kCF] = expected[kCM] = expected[kTF] = expected[kTM] = childAndTeen;
    EXPECT_EQ(Slots(), expected);
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{0, 3, 3, 3, 0}));
}

// A project from an elder female has just the last slot filled, so the search has to pass the nine
// empty ones.
TEST_F(TextureOverlayProject, FindBestTargetFallsBackToTheFirstFilledSlot) {
    const Key elderFemale = AddOverlay(21, cQVLID(0xF0, 4, 0, 0), 0x10, 0x01, cQVLID::EmptyId);
    mProject = Project(elderFemale);
    EXPECT_EQ(Slots()[kEF], elderFemale);
    EXPECT_EQ(KeyOf(mProject->FindBestTarget(nullptr)), elderFemale);
    cKJAutoRefCount<cIQVTextureOverlayEntry> other = Overlay(SampleOverlay(60));
    // An entry that is passed in comes back as it is, though it belongs to another family and is
    // in none of the slots.
    EXPECT_EQ(mProject->FindBestTarget(other), other.operator->());
    cKJAutoRefCount<cJQProjectTextureOverlay> empty(new cJQProjectTextureOverlay());
    EXPECT_EQ(empty->FindBestTarget(nullptr), nullptr);
}

// Writes a project's properties, reads them into a new project and checks that slots and masks are
// there although the new project was never given a template directly.
TEST_F(TextureOverlayProject, RecordRebuildsTheSlotsFromTheTemplate) {
    mProject = Project(SampleOverlay(60));
    mProject->SetSwatchKey(kMakeUpSwatch);
    cVXPropertySetString set;
    mProject->FillProperties(set);
    cKJAutoRefCount<cJQProjectTextureOverlay> read(new cJQProjectTextureOverlay());
    read->ReadProperties(set);
    EXPECT_EQ(KeyOf(read->Template()), SampleOverlay(60));
    EXPECT_EQ(read->SwatchKey(), kMakeUpSwatch);
    // Slots and masks come from the catalog's family of the sample template: adult female and
    // male, and elder female.
    EXPECT_EQ(KeyOf(read->Variant(kAM)), SampleOverlay(61));
    EXPECT_EQ(KeyOf(read->Variant(kEF)), SampleOverlay(62));
    EXPECT_EQ(read->AdultGender(), 3u);
    EXPECT_EQ(read->ElderGender(), 1u);

    // A record without a template: no template, no slots, a zero swatch key.
    cVXPropertySetString plain;
    cKJAutoRefCount<nPendra::cJQProject> base(new nPendra::cJQProject());
    // The base project writes none of the overlay's properties, so this record has neither a
    // template nor a swatch.
    base->FillProperties(plain);
    cKJAutoRefCount<cJQProjectTextureOverlay> bare(new cJQProjectTextureOverlay());
    bare->ReadProperties(plain);
    EXPECT_EQ(bare->Template(), nullptr);
    EXPECT_EQ(bare->SwatchKey(), kNoKey);
    for (size_t slot = 0; slot < cJQProjectTextureOverlay::kVariantCount; ++slot) {
        EXPECT_EQ(bare->Variant(slot), nullptr) << slot;
    }
}

// Follows the export's results over a whole job and into the next, then checks the files it
// leaves, with and without a swatch.
TEST_F(TextureOverlayProject, ExportWritesEveryVariantsTexturesAndTheSwatch) {
    mProject = Project(SampleOverlay(60));
    mProject->SetSwatchKey(kMakeUpSwatch);
    EXPECT_EQ(Masks(), (std::vector<uint32_t>{0, 0, 0, 3, 1}));
    std::vector<int32_t> results;
    // Six calls cover the job and the start of another. With three items the steps give 1/3 and
    // 2/3 rounded down, 33 and 66, and then 100.
    for (int call = 0; call < 6; ++call) {
        results.push_back(mProject->Export());
    }
    // The last item's step gives 100; the call after it gives 100 again and ends the job; then a new one.
    EXPECT_EQ(results, (std::vector<int32_t>{0, 33, 66, 100, 100, 0}));
    // One item per variant in slot order: adult male, adult female, elder female.
    std::vector<std::string> textures;
    // The sixth call has already started a new job, so this is the new list, equal to the one just
    // worked off.
    for (const auto& item : mProject->JobItems()) {
        textures.push_back(item.textureName.ToChar());
        EXPECT_EQ(item.size, 1024u);
    }
    // Adult and elder female share a texture. They are still two items, but they write the same
    // file, so three items leave two colour files.
    EXPECT_EQ(textures, (std::vector<std::string>{"kvproj_makeup_m-base", "kvproj_makeup_f-base",
                                                  "kvproj_makeup_f-base"}));
    const std::string folder = mProgram.ProjectFolder("MakeUp");
    // Each texture gives a colour file and an alpha file; with the swatch that makes five.
    EXPECT_EQ(BmpFiles(folder),
              (std::vector<std::string>{"kvproj_makeup_f-base.bmp", "kvproj_makeup_f-base_alpha.bmp",
                                        "kvproj_makeup_m-base.bmp", "kvproj_makeup_m-base_alpha.bmp", "swatch.bmp"}));
    EXPECT_EQ(PillowRGB(folder + "kvproj_makeup_m-base.bmp").size(), 64u * 64u * 3u);

    // A zero swatch key writes no swatch.
    fs::remove_all(folder);
    mProject = Project(SampleOverlay(61));
    // The loop's condition does the work: it exports until a failure or 100, and the body stays
    // empty.
    for (int32_t result = mProject->Export(); result >= 0 && result != 100; result = mProject->Export()) {
    }
    // Two textures with two files each, and no swatch.
    EXPECT_EQ(BmpFiles(folder).size(), 4u);
    EXPECT_FALSE(fs::exists(folder + "swatch.bmp"));
}

// Registers a texture and a material whose names contain a path, then exports them and looks at
// where the files land.
TEST_F(TextureOverlayProject, TextureNamesOfTheCatalogNameFilesOnlyInsideTheProjectFolder) {
    // A material whose texture name climbs out of the folder, and that texture.
    const std::string texture = "../Elsewhere/paint";
    // Read as ARGB the word is alpha 0x80, red 0xC0, green 0x40 and blue 0x20, which are the
    // colours expected from the file at the end.
    const std::vector<uint32_t> words(4 * 4, 0x80C04020u);
    cKJAutoRefCount<nVXSceneGraph::cIImageData> image = nJQImageTest::ARGBImage(4, 4, words);
    const Key textureKey = KeyOfName(texture + "_txtr");
    cIVXPersistResource* stored = image->AsISGResource()->AsIVXPersistResource();
    stored->SetKey(textureKey);
    // Texture and material are registered in memory under the keys their names give, so no package
    // has to be written for the project to find them.
    ASSERT_TRUE(mProgram.mPersist->RegisterResource(textureKey, stored));
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> material(new nVXSceneGraph::cMaterialDefinition());
    material->SetMaterialName("kvproj_climbing");
    material->SetParameter("stdMatBaseTextureName", texture.c_str());
    const Key materialKey = KeyOfName("kvproj_climbing_txmt");
    cIVXPersistResource* definition = material->AsISGResource()->AsIVXPersistResource();
    definition->SetKey(materialKey);
    ASSERT_TRUE(mProgram.mPersist->RegisterResource(materialKey, definition));
    mProject = Project(AddOverlay(70, cQVLID(0xF0, 8, 0, 0), 0x08, 0x01, cQVLID::EmptyId, "kvproj_climbing_txmt"));
    EXPECT_EQ(mProject->Export(), 0);
    // The family has one member, so one step after the list is made completes the export.
    EXPECT_EQ(mProject->Export(), 100);
    const std::string projects = mProgram.Layout().userDataDir + "Projects/";
    // Taken as written, the name would lead from the project's folder to this sibling folder,
    // which must not have been made.
    EXPECT_FALSE(fs::exists(projects + "Elsewhere"));
    const std::vector<std::string> files = BmpFiles(projects + "MakeUp/");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].find('/'), std::string::npos);
    // The first name is the colour file: the names are sorted, and the dot of .bmp comes before
    // the underscore of _alpha.bmp.
    const tRGB written = PillowRGB(projects + "MakeUp/" + files[0]);
    ASSERT_EQ(written.size(), 4u * 4u * 3u);
    EXPECT_EQ((std::vector<int>{written[0], written[1], written[2]}), (std::vector<int>{0xC0, 0x40, 0x20}));
}

// Tries four causes of failure and checks that a failed export leaves no half-started job behind.
TEST_F(TextureOverlayProject, ExportFailuresLeaveTheExportIdle) {
    // No template; a template whose family has no member the catalog lists (no age); a variant whose
    // material is missing; a swatch that cannot be written.
    cKJAutoRefCount<cJQProjectTextureOverlay> empty(new cJQProjectTextureOverlay());
    empty->SetName("Empty");
    EXPECT_EQ(empty->Export(), -1);
    // An age of 0 matches none of the five ages, so the template's family fills no slot and there
    // is nothing to export.
    const Key ageless = AddOverlay(31, cQVLID(0xF0, 5, 0, 0), 0x00, 0x01, cQVLID::EmptyId);
    const Key noMaterial = AddOverlay(32, cQVLID(0xF0, 6, 0, 0), 0x08, 0x01, cQVLID::EmptyId, "kvproj_missing_txmt");
    for (const Key& key : {ageless, noMaterial}) {
        mProject = Project(key);
        EXPECT_EQ(mProject->Export(), -1) << key.instance;
        // A job left open would go on with its next step here; the same -1 shows that the call
        // began anew.
        EXPECT_EQ(mProject->Export(), -1) << "each call starts over";
    }
    mProject = Project(SampleOverlay(60));
    // No swatch has the instance 999, so the textures could be exported but the swatch could not.
    mProject->SetSwatchKey(Key(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 999, 0));
    EXPECT_EQ(mProject->Export(), -1) << "the user would be told to edit a swatch that is not there";
    mProject->SetSwatchKey(kNoKey);
    // With the swatch key cleared the same project starts normally at 0, so the earlier failure
    // did not block it.
    EXPECT_EQ(mProject->Export(), 0);
}

// Dresses the preview character from templates of different ages and genders, then from one
// without an age, and checks the controller calls and the face operations.
TEST_F(TextureOverlayProject, PreviewTakesTheTemplatesAgeAndGender) {
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> face(new nQVMKRCore::cQVMKRFaceSystem());
    ASSERT_TRUE(mProgram.mFramework.AddSystemService(face));
    const cQVLID family(0xF0, 7, 0, 0);
    struct tCase {
        uint8_t age;
        uint8_t gender;
        uint32_t previewAge;
        uint32_t previewGender;
        float stretch;
        const char* skeleton;
    } cases[] = {
        {0x04, 0x01, 0x04, 0x01, 0.94F, "auskel_cres"}, {0x01, 0x02, 0x01, 0x02, 1.0F, "puskel_cres"},
        {0x0C, 0x03, 0x08, 0x01, 1.0F, "auskel_cres"},  {0x02, 0x02, 0x02, 0x02, 1.0F, "cuskel_cres"},
        {0x10, 0x02, 0x10, 0x02, 1.0F, "auskel_cres"},
    };
    uint32_t instance = 40;
    for (const tCase& one : cases) {
        SCOPED_TRACE(int(one.age));
        // The overlays join one family, so later cases find slots filled by earlier ones. The
        // preview must still follow the template and not another member.
        mProject = Project(AddOverlay(++instance, family, one.age, one.gender, kHairA));
        // The controller is kept through the loop, so the calls of the case before are cleared.
        mProgram.mController.mCalls.clear();
        // This operation must be gone after the preview is set up, with the default eyes as the
        // one that is left.
        face->PushOverlayOperation("an earlier overlay", true);
        mProject->SetupPreview();
        const auto& merged = mProgram.mController.mMerged;
        EXPECT_EQ(merged.age, one.previewAge);
        EXPECT_EQ(merged.gender, one.previewGender);
        EXPECT_EQ(merged.stretch, one.stretch);
        EXPECT_EQ(merged.skeleton, KeyOfName(one.skeleton));
        EXPECT_EQ(merged.species, 1u);
        EXPECT_EQ(merged.category, 0x40u);
        EXPECT_EQ(mProgram.mController.mLookAt, (std::vector<uint32_t>{one.previewAge, one.previewGender, 2}));
        EXPECT_EQ(mProgram.mController.mCalls,
                  (std::vector<std::string>{"MergeWithPreviewKivo", "UpdateIndicators", "SetLightingState",
                                            "SetLookatTarget"}));
        ASSERT_EQ(face->TestOperations().size(), 1u);
        EXPECT_EQ(face->TestOperations()[0].name, nQVSampleGame::kDefaultEyeColor);
    }
    // A template of no age: the face operations change, the preview character does not.
    mProject = Project(AddOverlay(60, family, 0x00, 0x01, kHairA));
    mProgram.mController.mCalls.clear();
    // Pushed again so that the check below shows the face being reset even when there is no
    // character to merge.
    face->PushOverlayOperation("an earlier overlay", true);
    {
        // Used in this block to record the cursor ids that SetupPreview sets. The early end for a
        // missing age must still restore the cursor.
        vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
        mProject->SetupPreview();
        EXPECT_EQ(windows->Cursors().SetCursorIds(), (std::vector<uint32_t>{15, 1})) << "the arrow comes back";
    }
    // No call at all reached the controller, so neither the character, the lighting nor the camera
    // target changed.
    EXPECT_TRUE(mProgram.mController.mCalls.empty());
    ASSERT_EQ(face->TestOperations().size(), 1u);
    EXPECT_EQ(face->TestOperations()[0].name, nQVSampleGame::kDefaultEyeColor);
    // The face system was added by this test and not by SetUp, so the test takes it out itself;
    // TearDown does not know of it.
    mProgram.mFramework.RemoveSystemService(face);
}

} // namespace
