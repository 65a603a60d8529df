/*
 * Checks the previews that draw a face: facial hair, full face and accessories. A test enters a
 * screen with an overlay project, then reads the thumbnail, the age and gender buttons and the
 * skin tone held by the shared face system. Rendering uses a separate figure with a tone of its
 * own, so after each update the face system must be back on the preview character's tone. Other
 * tests import texture and mesh overlays for real, and add entries to the running skin catalog to
 * see how the panel derives its starting state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQAgeGenderPanel.h"
#include "app/screens/previews/JQPreviewFace.h"
#include "app/screens/previews/JQUIPreviewAccessoriesPrj.h"
#include "app/screens/previews/JQUIPreviewFacialHairPrj.h"
#include "app/screens/previews/JQUIPreviewFullFacePrj.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kMessageOK = cConfirmationDialog::kYesOKButtonID;
constexpr uint32_t kFacialHairKind = 0xCCAE1B5E;
constexpr uint32_t kSecondFacialHairKind = 0xAD7BE049;
constexpr uint32_t kFullFaceKind = 0x6D2CA972;
// The sample's C-60 family: adult female (60), adult male (61) and elder female (62).
constexpr uint32_t kAdultFemaleItem = 60;
// The sample's glasses: a mesh overlay of adult females.
constexpr uint32_t kGlassesItem = 63;
// The last digit is the row and 0x1D1n and 0x1D2n are its two buttons, standing for gender flags 1
// and 2. Rows 3, 4 and 5 are teen, adult and elder. Pressed returns the IDs in this order, row by
// row, so expected lists have to be written the same way.
constexpr uint32_t kPanelIDs[] = {0x1D10, 0x1D20, 0x1D11, 0x1D21, 0x1D12, 0x1D22,
                                  0x1D13, 0x1D23, 0x1D14, 0x1D24, 0x1D15, 0x1D25};
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// Holds the overlay project that the current screen works on, so the tests can read the gender
// masks after Continue. Entering again through EnterWith replaces it with a new project.
class PreviewFaceOverlayTest : public PreviewHost {
protected:
    // The preview of `mode` for a texture-overlay project of `kind` started from catalog entry `item`.
    cJQUIPreviewPrj* EnterWith(uint32_t item, uint32_t kind, eUIModes mode) {
        // The result may be null when the catalog has no such entry; the caller then gets null as
        // it does for a failed entry.
        mProject = OverlayProject(item, kind);
        if (mProject != nullptr) {
            mProject->SetName("Whiskers");
        }
        if (mProject == nullptr) {
            return nullptr;
        }
        return EnterPreview(static_cast<cJQProjectTextureOverlay*>(mProject), mode);
    }
    std::vector<uint32_t> Pressed() {
        std::vector<uint32_t> out;
        for (uint32_t id : kPanelIDs) {
            if (dynamic_cast<cIVXWinBtn*>(Control(id))->IsOn()) {
                out.push_back(id);
            }
        }
        return out;
    }
    // The face system on the preview character's own skin tone, and the thumbnail (of the mask's size)
    // blank wherever the mask is transparent.
    void ExpectFaceRebuiltAndThumbnailMasked(uint32_t maskId, uint32_t thumbnailId) {
        tFaceSystem faces;
        ASSERT_NE(faces, nullptr);
        ASSERT_NE(controller->GetPreviewKivo(), nullptr);
        // A render puts the figure's tone into the face system. Finding the character's own tone
        // here shows that the face was rebuilt after the picture was made.
        EXPECT_EQ(faces->GetSkinTone(), controller->GetPreviewKivo()->SkinColor());
        const tPixels mask = PixelsOf(ImageOf(maskId));
        const tPixels thumbnail = PixelsOf(ImageOf(thumbnailId));
        // The loop below uses one index for both pictures, so equal sizes are a precondition and
        // not just another check.
        ASSERT_EQ(thumbnail.width, mask.width);
        ASSERT_EQ(thumbnail.height, mask.height);
        size_t transparent = 0;
        for (size_t i = 0; i < mask.argb.size(); ++i) {
            if ((mask.argb[i] >> 24) == 0) {
                ++transparent;
                ASSERT_EQ(thumbnail.argb[i], 0u) << "pixel " << i;
            }
        }
        // Without a single transparent pixel the loop above would have compared nothing and
        // passed.
        EXPECT_GT(transparent, 0u) << "the mask shapes nothing";
    }

    cKJAutoRefCount<cJQProjectTextureOverlay> mProject;
};

TEST_F(PreviewFaceOverlayTest, FacialHairRendersTheFigureOfThePreviewCharactersAgeAndRebuildsItsFace) {
    ASSERT_NE(dynamic_cast<cJQUIPreviewFacialHairPrj*>(
                  EnterWith(kAdultFemaleItem, kFacialHairKind, cIJQUIController::kUIModePreviewFacialHair)),
              nullptr);
    EXPECT_TRUE(Control(cJQUIPreviewFacialHairPrj::kGroupID)->IsVisible());
    EXPECT_FALSE(Control(0x1D00)->IsVisible());
    ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewFacialHairPrj::kMaskID,
                                        cJQUIPreviewFacialHairPrj::kThumbnailID);

    // The skeleton by age: teen stretched, elder (not in the table) and baby at full size.
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    // The cases below change the age of the live preview character, so it is kept here and put
    // back after them.
    const uint32_t age = preview->Age();
    struct tCase {
        uint32_t age;
        const char* skeleton;
        float stretch;
    };
    // Only the teen, age 4, is scaled, to 0.94 of the skeleton that age 16 uses at full size. Age
    // 32 gets a different skeleton, also at full size.
    for (const tCase& c :
         {tCase{4, "auskel_cres", 0.94f}, tCase{16, "auskel_cres", 1.0f}, tCase{32, "buskel_cres", 1.0f}}) {
        preview->SetAge(c.age);
        const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> figure = nPreviewFace::MakeFigure(*preview);
        ASSERT_NE(figure, nullptr);
        cVXPersistResourceKey expected;
        // The skeleton's key is computed from its name in the same way for every case, so the
        // figure's key can be compared without loading the skeleton.
        nKJSceneGraph::CreateKeyFromName(&expected, c.skeleton, 0, nullptr);
        EXPECT_EQ(figure->SkeletonKey(), expected) << c.age;
        EXPECT_EQ(figure->Stretch(), c.stretch) << c.age;
        EXPECT_EQ(figure->Age(), c.age);
        EXPECT_EQ(figure->Gender(), preview->Gender());
        // The figure has this fixed tone whatever the character's is, while age and gender are
        // taken from the character.
        EXPECT_EQ(figure->SkinColor().ToString(), "b9a94827-7544-450c-a8f4-6f643ae89a71");
    }
    preview->SetAge(age);

    // Whatever tone the figure had, the face system ends on the preview character's own.
    const cQVLID skin = preview->SkinColor();
    // This tone differs from the figure's fixed one, so the check after the update can tell which
    // of the two the face system ended on.
    cQVLID other;
    other.FromString("11111111-2222-3333-4444-555555555555");
    preview->SetSkinColor(other);
    Preview()->UpdatePreview();
    EXPECT_EQ(tFaceSystem()->GetSkinTone(), other);
    // Put back so that the render below uses the character as it was on entry.
    preview->SetSkinColor(skin);

    // The mask window's larger side picks the rendering size; the picture is of that size.
    EXPECT_EQ(nPreviewFace::RenderSize(100, 20), 256u);
    EXPECT_EQ(nPreviewFace::RenderSize(20, 100), 256u);
    EXPECT_EQ(nPreviewFace::RenderSize(99, 99), 128u);
    const tPixels picture =
        PixelsOf(nPreviewFace::Render(*preview, static_cast<cJQProjectTextureOverlay*>(mProject), 128));
    EXPECT_EQ(picture.width, 128u);
    EXPECT_EQ(picture.height, 128u);
}

TEST_F(PreviewFaceOverlayTest, FullFacePanelStartsFromTheCatalogAndContinueStoresOnlyThePressedRows) {
    ASSERT_NE(dynamic_cast<cJQUIPreviewFullFacePrj*>(
                  EnterWith(kAdultFemaleItem, kFullFaceKind, cIJQUIController::kUIModePreviewFullFace)),
              nullptr);
    EXPECT_TRUE(Control(cJQUIPreviewFullFacePrj::kGroupID)->IsVisible());
    EXPECT_TRUE(Control(cJQUIPreviewFullFacePrj::kAgeGenderGroupID)->IsVisible());
    // The family has an adult female, an adult male and an elder female. That makes both buttons
    // of row 4 and the first of row 5, with the second of row 5 left released.
    EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0x1D14, 0x1D24, 0x1D15}));
    EXPECT_FALSE(Control(0x1D10)->IsEnabled());
    EXPECT_FALSE(Control(0x1D20)->IsEnabled());
    ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewFullFacePrj::kMaskID,
                                        cJQUIPreviewFullFacePrj::kThumbnailID);

    // Each click toggles: the three buttons that started pressed are released and 0x1D23, the teen
    // row's second button, becomes the only one pressed.
    for (uint32_t id : {0x1D14u, 0x1D24u, 0x1D15u, 0x1D23u}) {
        ASSERT_TRUE(Click(id));
    }
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kContinueButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    // Listed from toddler to elder. The one pressed button gives teen the flag 2, and the rows
    // without a pressed button are stored as 0, so nothing of the catalog's starting state is
    // carried over.
    EXPECT_EQ(
        (std::vector<uint32_t>{mProject->ToddlerGender(), mProject->ChildGender(), mProject->TeenGender(),
                               mProject->AdultGender(), mProject->ElderGender()}),
        (std::vector<uint32_t>{0, 0, 2, 0, 0}));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeImportProject);

    // Reopened, the panel shows the catalog again, not the stored masks.
    ASSERT_NE(EnterWith(kAdultFemaleItem, kFullFaceKind, cIJQUIController::kUIModePreviewFullFace), nullptr);
    EXPECT_EQ(Pressed(), (std::vector<uint32_t>{0x1D14, 0x1D24, 0x1D15}));

    // A project whose template item is gone starts with every button released, and Continue, once a
    // button is pressed, goes on without writing masks.
    cKJAutoRefCount<cJQProjectTextureOverlay> orphan(new cJQProjectTextureOverlay());
    // No template is ever set on this project, so the panel has no catalog entry to start from.
    orphan->SetProjectType(kFullFaceKind);
    orphan->SetName("Orphan");
    // A value that no step below would produce: if Continue wrote the panel's masks, the single
    // click on 0x1D13 would turn it into 1.
    orphan->SetTeenGender(3);
    mProject = orphan;
    ASSERT_NE(EnterPreview(static_cast<cJQProjectTextureOverlay*>(orphan),
                           cIJQUIController::kUIModePreviewFullFace),
              nullptr);
    // The stored teen mask of 3 presses nothing, which shows that the panel reads the catalog and
    // not the project.
    EXPECT_EQ(Pressed(), std::vector<uint32_t>{});
    // One button has to be pressed before Continue for this case, which is about the masks being
    // left alone and not about an empty panel.
    ASSERT_TRUE(Click(0x1D13));
    {
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kContinueButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    EXPECT_EQ(orphan->TeenGender(), 3u);
    EXPECT_EQ(orphan->ToddlerGender(), 0u);
}

TEST_F(PreviewFaceOverlayTest, EachImportRedrawsTheFacialHairThumbnailAndRebuildsThePreviewFace) {
    ASSERT_NE(EnterWith(kAdultFemaleItem, kFacialHairKind, cIJQUIController::kUIModePreviewFacialHair),
              nullptr);
    // A second reference that stays with this project whatever the fixture's member is set to
    // later.
    const cKJAutoRefCount<cJQProjectTextureOverlay> project = mProject;
    ASSERT_NE(ExportedProject(static_cast<cJQProjectTextureOverlay*>(project), "Beard"), nullptr);
    ASSERT_NE(dynamic_cast<cJQUIPreviewFacialHairPrj*>(Screen()), nullptr);
    EditFolder(ProjectsFolder() + "Beard/");
    cQVLID bogus;
    bogus.FromString("11111111-2222-3333-4444-555555555555");
    // The second round imports into a project that already has an imported family, and it must
    // redraw and rebuild just as the first did.
    for (int import = 0; import < 2; ++import) {
        cKJAutoRefCount<cIVXWinBMP> thumbnail;
        ASSERT_TRUE(Screen()->GetChildAsRecursive(cJQUIPreviewFacialHairPrj::kThumbnailID, cIVXWinBMP::kIID,
                                                  thumbnail.AsPPVoidParam()));
        // The picture is removed and a wrong tone is set before each import, so that neither check
        // below can pass on what an earlier step left behind.
        thumbnail->SetBMP(nullptr);
        tFaceSystem()->SetSkinTone(bogus);
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{}) << import;
        EXPECT_NE(*project->ImportFamilyId(), cQVLID::EmptyId) << import;
        ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewFacialHairPrj::kMaskID,
                                            cJQUIPreviewFacialHairPrj::kThumbnailID);
    }
}

// Each kind imported for real through the screen's Import button: the figure wears the family the import
// made, which the catalog lists as an overlay of the project's kind; any other kind of project leaves the
// figure bare.
TEST_F(PreviewFaceOverlayTest, TextureAndMeshOverlayProjectsRenderTheirImportedFamilyOthersTheBareFigure) {
    using nPreviewFace::OverlayList;
    // Runs one whole import: the export leads to the preview screen, the exported files are
    // edited, and then the Import button is pressed. The order matters, since the folder exists
    // only after the export. A failed assertion in here returns from the lambda only, and the test
    // goes on.
    const auto import = [&](cIJQProject* made, const char* name) {
        ASSERT_NE(ExportedProject(made, name), nullptr);
        ASSERT_NE(dynamic_cast<cJQUIPreviewFacialHairPrj*>(Screen()), nullptr) << name;
        EditFolder(ProjectsFolder() + name + "/");
        DialogRecorder dialogs(kMessageOK);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{}) << name;
        ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewFacialHairPrj::kMaskID,
                                            cJQUIPreviewFacialHairPrj::kThumbnailID);
    };
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        catalog;
    ASSERT_NE(catalog, nullptr);

    const cKJAutoRefCount<cJQProjectTextureOverlay> texture =
        OverlayProject(kAdultFemaleItem, kFacialHairKind);
    ASSERT_NE(texture, nullptr);
    // Before an import the list has one element, the empty family ID. It is not an empty list;
    // that is the answer for projects that are no overlay at all.
    ASSERT_EQ(OverlayList(static_cast<cJQProjectTextureOverlay*>(texture)),
              std::vector<cQVLID>{cQVLID::EmptyId});
    import(static_cast<cJQProjectTextureOverlay*>(texture), "TextureBeard");
    // The ID is copied out, as it is needed again further down to compare with the mesh import's
    // family.
    const cQVLID textureFamily = *texture->ImportFamilyId();
    EXPECT_NE(textureFamily, cQVLID::EmptyId);
    ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> textures;
    // The query is narrowed to the imported family, so anything it returns must have been listed
    // by this import.
    catalog->QueryTextureOverlays(&textures, 0xFF, 0xFF, 1, nullptr, nullptr, &textureFamily, 0xFF, 0xFFFF);
    EXPECT_FALSE(textures.empty()) << "the import listed no texture overlay of its family";
    EXPECT_EQ(OverlayList(static_cast<cJQProjectTextureOverlay*>(texture)),
              std::vector<cQVLID>{textureFamily});

    cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> glasses;
    ASSERT_TRUE(QV::PersistSystem()->GetResource(
        cVXPersistResourceKey(nQVMKRCore::kMeshOverlayResourceType, nQVSampleGame::kCharacterGroup,
                              kGlassesItem, 0),
        nQVMKRCore::cIQVMeshOverlayEntry::kIID, glasses.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cJQProjectMeshOverlay> mesh(new cJQProjectMeshOverlay());
    mesh->SetTemplate(glasses);
    // The template is a pair of glasses, but the project gets a facial hair kind. The import
    // helper needs that, because it expects the export to end on the facial hair preview.
    mesh->SetProjectType(kSecondFacialHairKind);
    import(static_cast<cJQProjectMeshOverlay*>(mesh), "MeshBeard");
    const cQVLID meshFamily = *mesh->ImportFamilyId();
    EXPECT_NE(meshFamily, cQVLID::EmptyId);
    // The two imports must not share a family, otherwise the mesh query could be satisfied by the
    // wrong import.
    EXPECT_NE(meshFamily, textureFamily);
    ivector<const nQVMKRCore::cIQVMeshOverlayEntry*> meshes;
    catalog->QueryMeshOverlays(&meshes, 0xFF, 0xFF, 1, nullptr, nullptr, &meshFamily, 0xFFFF);
    EXPECT_FALSE(meshes.empty()) << "the import listed no mesh overlay of its family";
    EXPECT_EQ(OverlayList(static_cast<cJQProjectMeshOverlay*>(mesh)), std::vector<cQVLID>{meshFamily});

    // A clothing and an eye-colour project on this screen: nothing to wear, the figure as a bare render.
    const cKJAutoRefCount<cJQProjectSkin> clothing = ClothingProject();
    const cKJAutoRefCount<cJQProjectEyeColor> eyes = EyeColorProject();
    ASSERT_NE(clothing, nullptr);
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(OverlayList(static_cast<cJQProjectSkin*>(clothing)), std::vector<cQVLID>{});
    EXPECT_EQ(OverlayList(static_cast<cJQProjectEyeColor*>(eyes)), std::vector<cQVLID>{});
    EXPECT_EQ(OverlayList(nullptr), std::vector<cQVLID>{});
    // The screen is chosen by the mode given on entry, so even an eye-colour project can be shown
    // on the facial hair preview. It has to draw and rebuild the face there with nothing to wear.
    eyes->SetName("Eyes");
    ASSERT_NE(
        EnterPreview(static_cast<cJQProjectEyeColor*>(eyes), cIJQUIController::kUIModePreviewFacialHair),
        nullptr);
    ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewFacialHairPrj::kMaskID,
                                        cJQUIPreviewFacialHairPrj::kThumbnailID);
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    // A null project renders the figure without any overlay and serves as the reference picture.
    const tPixels bare = PixelsOf(nPreviewFace::Render(*preview, nullptr, 128));
    // Makes sure there is a real picture, so that two empty results cannot compare as equal below.
    ASSERT_EQ(bare.width, 128u);
    EXPECT_EQ(PixelsOf(nPreviewFace::Render(*preview, static_cast<cJQProjectEyeColor*>(eyes), 128)).argb,
              bare.argb);
}

// The panel's start on a catalog fixture: entries of one new family added to the running catalog (and
// deleted again), the template first.
TEST_F(PreviewFaceOverlayTest, ThePanelCountsTheFamilysEntriesOfTheTemplatesToneOrOfNone) {
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        catalog;
    ASSERT_NE(catalog, nullptr);
    cQVLID family, tone, otherTone, secondFamily;
    family.FromString("7a6c0001-0000-4000-8000-00000000f001");
    secondFamily.FromString("7a6c0001-0000-4000-8000-00000000f002");
    tone.FromString("7a6c0001-0000-4000-8000-00000000a001");
    otherTone.FromString("7a6c0001-0000-4000-8000-00000000a002");
    // Family and tone are pointers so that a null tone can stand for an entry that has none, as in
    // the fourth row.
    struct tEntry {
        const cQVLID* family;
        uint8_t age;
        uint8_t gender;
        const cQVLID* tone;
    };
    // Ages are flags, so 0x18 is adult 0x08 and elder 0x10 together and one entry fills two rows.
    // The third entry would give both genders to those rows if its tone were ignored, which would
    // show up in the first result.
    const tEntry entries[] = {
        {&family, 8, 1, &tone},          // the template: adult, gender flag 1
        {&family, 0x10, 1, &tone},       // elder, gender flag 1
        {&family, 0x18, 3, &otherTone},  // another tone: not counted
        {&family, 4, 2, nullptr},        // no tone: counted, teen gender flag 2
        {&secondFamily, 0x18, 3, &tone}, // adult and elder, both genders
    };
    // The references are kept because the same entries must be handed back for deletion, and
    // because the first and the fifth serve as templates.
    std::vector<cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry>> added;
    for (const tEntry& e : entries) {
        cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> entry(new nQVMKRCore::cQVTextureOverlayEntry());
        entry->SetKey(cVXPersistResourceKey(nQVMKRCore::kTextureOverlayResourceType,
                                            nQVSampleGame::kCharacterGroup, 0, 0));
        entry->SetAge(e.age);
        entry->SetGender(e.gender);
        entry->SetSpecies(1);
        entry->SetOutfit(1);
        entry->SetCategory(1);
        entry->SetFamilyId(*e.family);
        // Without this call the entry keeps the tone it was constructed with, which is the case of
        // an entry without a tone.
        if (e.tone != nullptr) {
            entry->SetSkinTone(*e.tone);
        }
        ASSERT_TRUE(catalog->AddEntry(entry->AsIQVSkinEntryBase(), nullptr));
        added.push_back(entry);
    }
    // The masks are worked out while the entries are still in the catalog, and compared only after
    // they have been taken out.
    const nAgeGenderPanel::tMasks first = nAgeGenderPanel::CatalogMasks(added[0]);
    const nAgeGenderPanel::tMasks second = nAgeGenderPanel::CatalogMasks(added[4]);
    const nAgeGenderPanel::tMasks none = nAgeGenderPanel::CatalogMasks(nullptr);
    for (auto& entry : added) {
        // The catalog belongs to the running program, so entries left in it would still be found
        // by later queries.
        EXPECT_TRUE(catalog->DeleteEntry(entry->AsIQVSkinEntryBase()));
    }
    // From toddler to elder: teen gets 2 from the entry without a tone, adult gets 1 from the
    // template and elder gets 1 from the second entry. The entry of the other tone adds nothing.
    EXPECT_EQ(first, (nAgeGenderPanel::tMasks{0, 0, 2, 1, 1}));
    // The second family has a single entry of age 0x18 and gender 3, so adult and elder both get
    // 3. None of the first family's entries is mixed in, although some share its tone.
    EXPECT_EQ(second, (nAgeGenderPanel::tMasks{0, 0, 0, 3, 3}));
    // Without a template every mask is 0, which matches the panel of the project without a
    // template above, where no button starts pressed.
    EXPECT_EQ(none, (nAgeGenderPanel::tMasks{0, 0, 0, 0, 0}));
}

// The project is of the facial hair kind, yet the accessories mode brings up the accessories
// screen: the mode decides which group is shown. The facial hair group must stay hidden, and the
// thumbnail and the face follow the same rules as on the other face previews.
TEST_F(PreviewFaceOverlayTest, AccessoriesRenderInTheirOwnGroupAndRebuildThePreviewFace) {
    ASSERT_NE(dynamic_cast<cJQUIPreviewAccessoriesPrj*>(
                  EnterWith(kAdultFemaleItem, kFacialHairKind, cIJQUIController::kUIModePreviewAccessories)),
              nullptr);
    EXPECT_TRUE(Control(cJQUIPreviewAccessoriesPrj::kGroupID)->IsVisible());
    EXPECT_FALSE(Control(cJQUIPreviewFacialHairPrj::kGroupID)->IsVisible());
    ExpectFaceRebuiltAndThumbnailMasked(cJQUIPreviewAccessoriesPrj::kMaskID,
                                        cJQUIPreviewAccessoriesPrj::kThumbnailID);
}

} // namespace
} // namespace nPendra::screenstest
