// The mesh-overlay project on the sample glasses (adult female and male, one override "glasses" whose
// material has a DXT5 base texture and an 8-bit bump map as normal map): its record, the family's
// variants, export, import of files edited by outside programs, preview and packaging, through the real
// persistence system, catalogs, face system and content registry.

#include "app/projects/JQProjectMeshOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVStringSet.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXWinMgrStandIn.h"
#include "text/VXAny.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::PillowRGB;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQImageTest::tRGB;
using nJQImageTest::WorstDifference;
using nPendra::cJQProjectMeshOverlay;
using nQVMKRCore::cIQVMeshOverlayEntry;
using nQVMKRCore::cQVMeshOverlayEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;
using Key = cVXPersistResourceKey;

// File stems are subset, "~" and texture parameter. File() puts the project folder before a stem
// and ".bmp" after it; the alpha half of a texture has "_alpha" added to the stem.
constexpr const char* kBase = "glasses~stdMatBaseTextureName";
constexpr const char* kNormal = "glasses~stdMatNormalMapTextureName";
const Key kGlassesFemale(nQVMKRCore::kMeshOverlayResourceType, nQVSampleGame::kCharacterGroup, 63, 0);
const Key kGlassesMale(nQVMKRCore::kMeshOverlayResourceType, nQVSampleGame::kCharacterGroup, 64, 0);
// Positions of the two sample variants among the project's slots; the male comes before the female
// here, while new entries and fragments run female first.
constexpr size_t kAdultMaleSlot = 6;
constexpr size_t kAdultFemaleSlot = 7;

// Holds a started program with the face system added and one project that each test makes for
// itself. Tests change the stored sample entries freely, because the program is started anew for
// each test.
class MeshOverlayProject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mProgram.Start());
        mFace = new nQVMKRCore::cQVMKRFaceSystem();
        ASSERT_TRUE(mProgram.mFramework.AddSystemService(mFace));
    }
    // The project goes first, since its release can still take entries out of the skin catalog and
    // so needs the services alive. googletest also runs TearDown after a failed SetUp, when mFace
    // may still be null.
    void TearDown() override {
        mProject = nullptr;
        if (mFace != nullptr) {
            mProgram.mFramework.RemoveSystemService(mFace);
            mFace = nullptr;
        }
        mProgram.Stop();
    }

    // The result of GetResource is left to the caller: a key that does not resolve gives a null
    // pointer, which the tests use to show that an entry is gone.
    cKJAutoRefCount<cIQVMeshOverlayEntry> Overlay(const Key& key) {
        cKJAutoRefCount<cIQVMeshOverlayEntry> entry;
        mProgram.mPersist->GetResource(key, cIQVMeshOverlayEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }
    // The sample glasses' entry as the resource manager holds it, to change a field for a case.
    cQVMeshOverlayEntry* Stored(const Key& key) {
        // The counted reference ends with this expression, so the raw pointer lives on the
        // manager's own hold of the entry. The key must resolve, as the result of Overlay is used
        // unchecked.
        return dynamic_cast<cQVMeshOverlayEntry*>(Overlay(key)->AsIQVSkinEntryBase());
    }
    // The name must be "Glasses", because File() and the package lookups build their paths from
    // it. SetTemplate gathers the family at once: a later change to an entry's age or hair tone
    // counts only after another SetTemplate, while overrides are read when a job starts.
    cKJAutoRefCount<cJQProjectMeshOverlay> Project(const Key& key = kGlassesFemale) {
        cKJAutoRefCount<cJQProjectMeshOverlay> project(new cJQProjectMeshOverlay());
        project->SetName("Glasses");
        project->SetToolTipText("My glasses");
        project->SetTemplate(Overlay(key));
        return project;
    }
    std::string File(const std::string& stem) const { return mProgram.ProjectFolder("Glasses") + stem + ".bmp"; }
    // Calls one step of a job until it gives a negative result or 100 and returns each result in
    // order, such as 0, 25, 50, 75, 100. The limit of 12 results ends the loop if a job never
    // finishes.
    template <class Step> std::vector<int32_t> Run(Step step) {
        std::vector<int32_t> results{step()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 12) {
            results.push_back(step());
        }
        return results;
    }
    // Runs an export to its end, also after the closing call of a finished one.
    std::vector<int32_t> RunExport() {
        // A finished export answers 100 once more before it starts again. The first Run after a
        // finished export therefore gives just {100}, and the second Run does the real work.
        std::vector<int32_t> results = Run([this] { return mProject->Export(); });
        return results == std::vector<int32_t>{100} ? Run([this] { return mProject->Export(); }) : results;
    }
    std::vector<int32_t> RunImport() { return Run([this] { return mProject->Import(); }); }
    std::vector<int32_t> RunPackage() { return Run([this] { return mProject->Package(); }); }
    // Opens the package by folder and by name without ".package", to look at what a project has
    // written. It uses EXPECT because a fatal googletest assertion cannot stand in a function that
    // returns a value.
    cKJAutoRefCount<cIVXPersistDBSegment> Package(const std::string& folder, const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             folder.c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
    // Takes the full resource name with its "_txtr" ending and gives null when no such texture is
    // found.
    cKJAutoRefCount<cIImageData> Texture(const std::string& name) {
        cKJAutoRefCount<cIImageData> image;
        mProgram.mPersist->GetResource(KeyOfName(name), cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr);
        return image;
    }
    // The new entries of the family as the skin catalog lists them.
    std::vector<Key> FamilyInCatalog(const cQVLID& family) {
        // The keys are sorted so that a result can be compared with a list in key order; an empty
        // result means that the catalog no longer lists the family.
        ivector<const cIQVMeshOverlayEntry*> found;
        mProgram.mSkins->QueryMeshOverlays(&found, 255, 255, 1, nullptr, nullptr, &family, 0xFFFF);
        std::vector<Key> keys;
        for (const cIQVMeshOverlayEntry* entry : found) {
            keys.push_back(const_cast<cIQVMeshOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey());
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    // ImageMagick negates the base texture's colours and levels its alpha; Pillow repaints the normal
    // map in one grey.
    void EditFiles() {
        // The truecolor type and the BMP3 format keep the result a plain 24-bit file even when the
        // picture holds only greys.
        RunMagick("'" + File(kBase) + "' -negate -type truecolor BMP3:'" + File(kBase) + "'");
        // The level step stretches 20%..80% to the full range: 51 and below become 0, 204 and
        // above become 255, and 102 becomes (102 - 51) / 153 * 255 = 85. The alpha thus differs
        // from the exported one.
        RunMagick("'" + File(std::string(kBase) + "_alpha") + "' -level 20%,80% -type truecolor BMP3:'" +
                  File(std::string(kBase) + "_alpha") + "'");
        // The origin plus the image size forms the box of the whole picture. Three equal channels
        // matter: the import test expects a grey file to come back as an 8-bit map whose bytes are
        // 90.
        RunPillow("image = Image.open(sys.argv[1]).convert('RGB'); image.paste((90, 90, 90), "
                  "(0, 0) + image.size); image.save(sys.argv[1])",
                  File(kNormal));
    }
    // The texture's pixels against the files: colours from the colour file, alpha from the alpha file.
    void ExpectPixels(cIImageData* stored, const std::string& stem, bool withAlpha) {
        ASSERT_NE(stored, nullptr) << stem;
        // The format change is made on a clone, so the stored texture keeps its own format for
        // later checks and users.
        cKJAutoRefCount<cIImageData> image;
        ASSERT_TRUE(stored->Clone(image.AsPPTypeParam()));
        ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatARGB8888)) << stored->Format();
        const tRGB colours = PillowRGB(File(stem));
        const tRGB alphas = withAlpha ? PillowRGB(File(stem + "_alpha")) : tRGB();
        const uint32_t width = image->Width(0);
        // Three bytes per pixel: a 64 x 64 texture needs 12288. The sizes must agree before the
        // pixels are compared one by one.
        ASSERT_EQ(colours.size(), size_t{width} * image->Height(0) * 3);
        // A worst difference of 0 allows no loss at all, so the edited pixels have to be stored
        // without lossy compression.
        EXPECT_EQ(WorstDifference(image, colours, withAlpha ? &alphas : nullptr), 0) << stem;
    }

    SkinProjectProgram mProgram;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFace;
    cKJAutoRefCount<cJQProjectMeshOverlay> mProject;
};

TEST_F(MeshOverlayProject, AnswersItsInterfacesGathersTheFamilyAndKeepsTheTemplateKey) {
    cKJAutoRefCount<nPendra::cIJQProject> made(nPendra::CreateProjectOfType(0xACC63204));
    ASSERT_NE(made, nullptr);
    // The type that creates the project and the one it reports are two different numbers; the
    // reported one is what the record stores as "projecttype".
    EXPECT_EQ(made->ProjectType(), 0xCCAE1B65u);
    cKJAutoRefCount<nPendra::cIJQProjectMeshOverlay> overlay;
    ASSERT_TRUE(made->QueryInterface(0xACC63200, overlay.AsPPVoidParam()));
    EXPECT_EQ(overlay->Template(), nullptr);
    for (auto step : {&nPendra::cIJQProject::Export, &nPendra::cIJQProject::Import, &nPendra::cIJQProject::Package}) {
        // The conversion operator is called by name because the member pointer has to be applied
        // to a raw pointer, not to the smart one.
        EXPECT_EQ((overlay.operator nPendra::cIJQProjectMeshOverlay*()->*step)(), -1) << "no template";
    }

    // Either glasses gives the whole family: adult female and male.
    mProject = Project(kGlassesMale);
    EXPECT_EQ(mProject->Template(), Overlay(kGlassesMale).operator cIQVMeshOverlayEntry*());
    // The mask has one bit per gender: 0x01 for female and 0x02 for male, so both together give 3.
    EXPECT_EQ(mProject->AdultGender(), 3u);
    for (uint32_t mask : {mProject->ToddlerGender(), mProject->ChildGender(), mProject->TeenGender(),
                          mProject->ElderGender()}) {
        EXPECT_EQ(mask, 0u);
    }
    for (size_t slot = 0; slot < cJQProjectMeshOverlay::kSlots; ++slot) {
        const cIQVMeshOverlayEntry* expected = slot == kAdultFemaleSlot ? Overlay(kGlassesFemale).operator cIQVMeshOverlayEntry*()
                                               : slot == kAdultMaleSlot ? Overlay(kGlassesMale).operator cIQVMeshOverlayEntry*()
                                                                        : nullptr;
        EXPECT_EQ(mProject->Variant(slot), expected) << slot;
    }

    // The record holds the template key; reading it gathers the family again.
    cVXPropertySetString set;
    // The project was made from the male glasses, so a "templateid" of 64 shows that the record
    // keeps the key it was given and not the first member of the family.
    mProject->FillProperties(set);
    const std::pair<const char*, uint32_t> written[] = {{"templaterestypeid", 0x0C1FE246},
                                                       {"templategroupid", nQVSampleGame::kCharacterGroup},
                                                       {"templateid", 64},
                                                       {"projecttype", 0xCCAE1B65}};
    for (const auto& [key, value] : written) {
        AnyUint32 holder;
        ASSERT_TRUE(set.Value(ibasic_string<char>(key), &holder)) << key;
        EXPECT_EQ(holder.Get(), value) << key;
    }
    cKJAutoRefCount<cJQProjectMeshOverlay> read(new cJQProjectMeshOverlay());
    read->ReadProperties(set);
    EXPECT_EQ(read->Template(), Overlay(kGlassesMale).operator cIQVMeshOverlayEntry*());
    EXPECT_EQ(read->AdultGender(), 3u);
    cVXPropertySetString bare;
    // A project without a template leaves the template key out of its record; reading such a
    // record must then not clear a template already set.
    cKJAutoRefCount<cJQProjectMeshOverlay>(new cJQProjectMeshOverlay())->FillProperties(bare);
    EXPECT_FALSE(bare.HasValue(ibasic_string<char>("templateid")));
    read->ReadProperties(bare);
    EXPECT_EQ(read->Template(), Overlay(kGlassesMale).operator cIQVMeshOverlayEntry*()) << "no key keeps it";

    // A member whose hair tone differs from the template's takes no slot.
    Stored(kGlassesMale)->SetHairTone(cQVLID(1, 2, 3, 4));
    // SetTemplate is called again to gather the family anew with the changed hair tone. The male
    // drops out and the mask falls from 3 to 1.
    mProject->SetTemplate(Overlay(kGlassesFemale));
    EXPECT_EQ(mProject->AdultGender(), 1u);
    EXPECT_EQ(mProject->Variant(kAdultMaleSlot), nullptr);
}

// Follows the job call by call. The first call only builds the list and returns 0; each later call
// handles one item and returns the share done, so four items give 25, 50, 75 and 100.
TEST_F(MeshOverlayProject, ExportWritesOneFilePerSubsetAndParameterOncePerVariant) {
    mProject = Project();
    const auto written = [this](const std::string& stem) { return fs::exists(File(stem)); };
    EXPECT_EQ(mProject->Export(), 0);
    // Two variants with two textures each make four items, in the order base, normal, base,
    // normal.
    ASSERT_EQ(mProject->JobItems().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(std::string(mProject->JobItems()[i].path.ToChar()),
                  mProgram.ProjectFolder("Glasses") + (i % 2 == 0 ? kBase : kNormal))
            << "both variants share the files of subset and parameter";
        EXPECT_EQ(mProject->JobItems()[i].flag, i % 2 == 1) << "the normal map is flagged";
    }
    // The list is worked from its end: item 3, a normal map, comes first, and item 2, its base
    // texture, follows in the next call.
    EXPECT_EQ(mProject->Export(), 25);
    EXPECT_TRUE(written(kNormal));
    EXPECT_FALSE(written(std::string(kNormal) + "_alpha")) << "a normal map has no alpha file";
    EXPECT_FALSE(written(kBase));
    EXPECT_EQ(mProject->Export(), 50);
    EXPECT_TRUE(written(kBase));
    EXPECT_TRUE(written(std::string(kBase) + "_alpha"));
    // The first variant's pass writes the pair again.
    const auto firstWrite = fs::last_write_time(File(kBase));
    // Setting the file's time back an hour makes the second write visible even when the clock of
    // the file system is too coarse to tell two quick writes apart.
    fs::last_write_time(File(kBase), firstWrite - std::chrono::hours(1));
    EXPECT_EQ(mProject->Export(), 75);
    // Item 0, the base texture of the first variant, is the last one handled, so its file has a
    // new time only after this call.
    EXPECT_EQ(mProject->Export(), 100);
    EXPECT_GT(fs::last_write_time(File(kBase)), firstWrite - std::chrono::hours(1));
    // The 8-bit bump map is written as one grey file of its stored bytes (2x + y).
    const tRGB normal = PillowRGB(File(kNormal));
    ASSERT_EQ(normal.size(), size_t{64} * 64 * 3);
    // The three samples are (0, 0), (5, 0) and (7, 3): pixel 199 is 3 * 64 + 7. Their expected
    // greys are 0, 10 and 2 * 7 + 3 = 17.
    for (const size_t pixel : {size_t{0}, size_t{5}, size_t{64 * 3 + 7}}) {
        const size_t x = pixel % 64;
        const size_t y = pixel / 64;
        EXPECT_EQ(normal[pixel * 3], 2 * x + y) << pixel;
        EXPECT_EQ(normal[pixel * 3 + 1], normal[pixel * 3]);
        EXPECT_EQ(normal[pixel * 3 + 2], normal[pixel * 3]);
    }
    // Two independent readers must decode the file to the same pixels, as outside programs are
    // going to edit it.
    EXPECT_EQ(nJQImageTest::MagickRGB(File(kBase)), PillowRGB(File(kBase)));
    // This extra 100 closes the finished job, and only the call after it starts a new one;
    // RunExport handles the same pair of calls.
    EXPECT_EQ(mProject->Export(), 100) << "nothing left";
    EXPECT_EQ(mProject->Export(), 0) << "a new export";
}

TEST_F(MeshOverlayProject, ExportWithoutTexturesEndsTheJobAndAMissingMaterialFails) {
    mProject = Project();
    // The overrides are cleared after the project has gathered its family. The slots are still
    // filled but name no textures, which gives -2 and not the -1 of a family without slots.
    Stored(kGlassesFemale)->ClearOverrides();
    Stored(kGlassesMale)->ClearOverrides();
    EXPECT_EQ(mProject->Export(), -2);
    EXPECT_EQ(mProject->Export(), -2) << "the job ended: the next call starts again and finds nothing";
    EXPECT_EQ(RunImport(), std::vector<int32_t>{-1}) << "an empty import list";

    cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> missing(new nQVMKRCore::cQVSkinMaterialOverride());
    missing->SetSubsetName("glasses");
    missing->SetResourceKey(KeyOfName("kvproj_nosuch_txmt"));
    // Only the male entry gets the override, whose key names no material. It is the only item to
    // look up, so the failure must come from it.
    Stored(kGlassesMale)->AddOverride(missing);
    EXPECT_EQ(mProject->Export(), -1);
    EXPECT_FALSE(fs::exists(File(kBase)));

    // A family that serves none of the five ages fills no slot: nothing to export.
    Stored(kGlassesFemale)->SetAge(0x20);
    Stored(kGlassesMale)->SetAge(0x20);
    // The changed ages take effect only when the family is gathered again.
    mProject->SetTemplate(Overlay(kGlassesFemale));
    EXPECT_EQ(mProject->AdultGender(), 0u);
    EXPECT_EQ(mProject->Export(), -1);
}

// Covers the import from the edited files to the preview: the keys it makes, the package contents,
// the entries with their material copies, the pixels and the catalog after a second run.
TEST_F(MeshOverlayProject, ImportMakesAnEntryPerAgeAndGenderFromTheEditedFiles) {
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    EditFiles();
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));

    // Group, prefix and family belong to one import and are read after it, because the next import
    // makes new ones.
    const uint32_t group = mProject->HashGroup();
    const std::string prefix = mProject->HashPrefix().ToChar();
    const std::string family = mProject->ImportFamilyText();
    EXPECT_EQ(family, mProject->ImportFamilyId()->ToString());
    // The instance is the age in the upper byte and the gender in the lower one: adult 0x08 and
    // female 0x01 give 0x801, male 0x02 gives 0x802.
    const Key female(0x0C1FE246, group, 0x801, 0);
    const Key male(0x0C1FE246, group, 0x802, 0);
    std::vector<Key> made;
    for (const auto& [key, entry] : mProject->NewEntries()) {
        made.push_back(key);
    }
    EXPECT_EQ(made, (std::vector<Key>{female, male}));
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), made);

    // The package: the empty key list, one material copy per entry and the two new textures.
    const std::string base = prefix + family + "~glasses~stdMatBaseTextureName";
    const std::string normal = prefix + family + "~glasses~stdMatNormalMapTextureName";
    const std::string copyOf[] = {prefix + "af~" + family + "~glasses", prefix + "am~" + family + "~glasses"};
    // Each entry record has its companion key list.
    std::vector<Key> expected = {Key(0xAC506764, group, group, 0), Key(0xAC506764, group, 0x801, 0),
                                 Key(0xAC506764, group, 0x802, 0), KeyOfName(copyOf[0] + "_txmt"),
                                 KeyOfName(copyOf[1] + "_txmt"),   KeyOfName(base + "_txtr"),
                                 KeyOfName(normal + "_txtr"),      female,
                                 male};
    std::sort(expected.begin(), expected.end());
    cKJAutoRefCount<cIVXPersistDBSegment> package = Package(mProgram.ProjectFolder("Glasses"), "Glasses");
    EXPECT_EQ(KeysOf(package), expected);
    cKJAutoRefCount<cIQVPersistResKeyList> keyList;
    ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0xAC506764, group, group, 0), cIQVPersistResKeyList::kIID,
                                               keyList.AsPPVoidParam(), 0, nullptr));
    EXPECT_TRUE(keyList->Data().empty());

    // Each entry is a copy of its variant with the import's flags, family and creator, naming its copy.
    for (const auto& [key, gender, variant, copy] :
         {std::tuple{female, 0x01, kGlassesFemale, copyOf[0]}, std::tuple{male, 0x02, kGlassesMale, copyOf[1]}}) {
        cKJAutoRefCount<cIQVMeshOverlayEntry> entry = Overlay(key);
        ASSERT_NE(entry, nullptr);
        nQVMKRCore::cIQVSkinEntryBase* entryBase = entry->AsIQVSkinEntryBase();
        // Flags are 9 for an import and 8 for the entries of a finished packaging, so the value
        // tells which of the two jobs made an entry.
        EXPECT_EQ(entryBase->Flags(), 9u);
        EXPECT_EQ(entryBase->Age(), 0x08);
        EXPECT_EQ(entryBase->Gender(), gender);
        EXPECT_EQ(entryBase->CreatorId(), mProgram.mController.mCreator);
        EXPECT_EQ(entry->FamilyId(), *mProject->ImportFamilyId());
        // The mesh is not copied: the new entry points at the same shape as its variant, and only
        // the materials are replaced.
        EXPECT_EQ(entry->ShapeResourceKey(), Overlay(variant)->ShapeResourceKey());
        nQVMKRCore::tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        ASSERT_EQ(overrides.size(), 1u);
        EXPECT_STREQ(overrides[0]->Subset(), "glasses");
        EXPECT_EQ(overrides[0]->ResourceKey(), KeyOfName(copy + "_txmt"));
        cKJAutoRefCount<cIMaterialDefinition> material = nPendra::nSkinRules::Material(overrides[0]->ResourceKey());
        ASSERT_NE(material, nullptr);
        // The material's own name has no "_txmt" and its texture parameters have no "_txtr"; these
        // endings belong to the resource names from which the keys are made.
        EXPECT_STREQ(material->MaterialName(), copy.c_str());
        EXPECT_STREQ(material->ParameterValue("stdMatBaseTextureName"), base.c_str());
        EXPECT_STREQ(material->ParameterValue("stdMatNormalMapTextureName"), normal.c_str());
    }

    // The textures hold the edited pixels, read fresh from the package: the grey normal map, imported
    // as no colour texture, is an 8-bit bump map.
    cIVXPersistResourceManager* manager = mProgram.mPersist->AsIVXPersistResourceManager();
    // Without this the manager could hand back the objects it still holds from the import, and the
    // package file would not be tested.
    manager->UnregisterResource(KeyOfName(base + "_txtr"));
    manager->UnregisterResource(KeyOfName(normal + "_txtr"));
    ExpectPixels(Texture(base + "_txtr"), kBase, true);
    cKJAutoRefCount<cIImageData> bump = Texture(normal + "_txtr");
    ASSERT_NE(bump, nullptr);
    ASSERT_EQ(bump->Format(), cIImageData::kFormatL8);
    ASSERT_EQ(bump->Width(0) * bump->Height(0), 64u * 64u);
    size_t painted = 0;
    for (uint32_t y = 0; y < bump->Height(0); ++y) {
        for (uint32_t x = 0; x < bump->Width(0); ++x) {
            // Rows lie Pitch bytes apart, which may be more than the width, so the pixel is found
            // at y * Pitch + x, with one byte per pixel in this format.
            painted += bump->PixelData(0)[size_t{y} * bump->Pitch(0) + x] == 90 ? 1 : 0;
        }
    }
    EXPECT_EQ(painted, 64u * 64u);

    // The preview face shows the new family's overlay alone, and the character is updated.
    EXPECT_TRUE(mFace->OverlayOperation(nPendra::FACEAGE(0x08), nPendra::FACEGENDER(0x01), family.c_str()));
    EXPECT_EQ(mProgram.mController.mCalls, std::vector<std::string>{"UpdatePreviewKivo"});

    // A second import takes the first run's entries out of the catalog before adding its own.
    const cQVLID firstFamily = *mProject->ImportFamilyId();
    EXPECT_EQ(RunImport().back(), 100);
    EXPECT_NE(mProject->HashGroup(), group);
    EXPECT_EQ(FamilyInCatalog(firstFamily), std::vector<Key>{});
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()).size(), 2u);
    EXPECT_EQ(Overlay(female), nullptr);
}

// Calls BuildImportList directly to look at the list and the material copies before a texture is
// converted.
TEST_F(MeshOverlayProject, OverridesOfOneSubsetShareOneCopyWrittenOnce) {
    // Both overrides of the female glasses name the subset "glasses".
    cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> second(new nQVMKRCore::cQVSkinMaterialOverride());
    second->SetSubsetName("glasses");
    second->SetResourceKey(KeyOfName("kvproj_glasses_txmt"));
    // The stored entry is changed before Project() gathers the family; the male glasses keep their
    // single override.
    Stored(kGlassesFemale)->AddOverride(second);
    mProject = Project();
    // No export has run, so the folder for the package has to be made here.
    fs::create_directories(mProgram.ProjectFolder("Glasses"));
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                         mProgram.ProjectFolder("Glasses").c_str(), "Glasses",
                                                         cIQVPersistSystem::kSegmentTypePackage, true));
    ASSERT_TRUE(mProject->BuildImportList(package, 9));
    // Two overrides of the female entry and one of the male, each with two textures, make 3 * 2 =
    // 6 items.
    EXPECT_EQ(mProject->JobItems().size(), 6u) << "each override lists its textures";
    // The copies are keyed by name, and a name holds the variant and the subset. The second female
    // override meets the existing copy, which leaves two: "af~" and "am~".
    EXPECT_EQ(mProject->MaterialCopies().size(), 2u) << "one copy per entry and subset";
    const std::string femaleCopy =
        std::string(mProject->HashPrefix().ToChar()) + "af~" + mProject->ImportFamilyText() + "~glasses";
    std::vector<std::string> names;
    for (const auto& [name, copy] : mProject->MaterialCopies()) {
        names.push_back(name);
    }
    EXPECT_EQ(names.front(), femaleCopy) << "copies in name order";
    // Entries are ordered by key, so 0x801, the female one, comes first.
    const auto& female = mProject->NewEntries().begin()->second;
    nQVMKRCore::tMaterialOverrideList overrides;
    female->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides[0]->ResourceKey(), overrides[1]->ResourceKey());
    size_t materials = 0;
    for (const Key& key : KeysOf(package->AsIVXPersistDBSegment())) {
        // Only the type part of the key is compared, so this counts both material records, the
        // female and the male one.
        materials += key.type == KeyOfName(femaleCopy + "_txmt").type ? 1 : 0;
    }
    EXPECT_EQ(materials, 2u) << "the shared copy is one record";
}

TEST_F(MeshOverlayProject, ImportFailuresEndTheJob) {
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    fs::remove(File(kNormal));
    // The normal map is converted first because the list is worked from its end; its missing file
    // therefore fails the first step after the list is built.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, -5}));
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, -5})) << "the next call starts over";
    fs::remove_all(mProgram.ProjectFolder("Glasses"));
    // With the folder gone the very first call fails, and it must not create the folder as a side
    // effect.
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_FALSE(fs::exists(mProgram.ProjectFolder("Glasses")));
    // Without the application the import ends without preview; without a preview character it fails
    // after writing.
    ASSERT_EQ(RunExport().back(), 100);
    // The sample's application takes the place of the program's own one, so the import does not
    // find what it needs for a preview and ends with 100.
    mProgram.mFramework.SetApplication(&mProgram.mSample.App());
    EXPECT_EQ(RunImport().back(), 100);
    mProgram.mFramework.SetApplication(mProgram.mApp.get());
    mProgram.mController.mPreview = nullptr;
    EXPECT_EQ(RunImport().back(), -1);
}

TEST_F(MeshOverlayProject, PreviewIsTheTemplatesCharacterInTheFaceCategoryWhenItHasIt) {
    const struct {
        uint16_t category;
        // The category 0x41 holds the bit 0x40, which is then made active. 0x02 lacks it and falls
        // back to 0x01, although the entry does not have that bit either.
        uint32_t active;
    } cases[] = {{0x41, 0x40}, {0x02, 0x01}};
    // The folder exists but is empty, so the import inside SetupPreview gets as far as its first
    // conversion before it fails.
    ASSERT_TRUE(fs::create_directories(mProgram.ProjectFolder("Glasses")));
    for (const auto& item : cases) {
        SCOPED_TRACE(item.category);
        Stored(kGlassesFemale)->SetCategory(item.category);
        // The project is made after the category is changed and the recorded calls are cleared
        // after that, so each case sees its own values and calls only.
        mProject = Project();
        mProgram.mController.mCalls.clear();
        mProject->SetupPreview();
        EXPECT_EQ(mProgram.mController.mMerged.category, item.active);
        EXPECT_EQ(mProgram.mController.mMerged.age, 0x08u);
        EXPECT_EQ(mProgram.mController.mMerged.gender, 0x01u);
        EXPECT_EQ(mProgram.mController.mMerged.stretch, 1.0F);
        EXPECT_EQ(mProgram.mController.mMerged.skeleton, KeyOfName("auskel_cres"));
        cQVLID eyes;
        eyes.FromString("e43f3360-3a08-4755-8b83-a0d37a6c424b");
        EXPECT_EQ(mProgram.mController.mMerged.eyeColour, eyes);
        // No exported files: the import fails at its first conversion, and the preview still ends.
        EXPECT_EQ(mProgram.mController.mCalls,
                  (std::vector<std::string>{"MergeWithPreviewKivo", "UpdateIndicators", "SetLightingState",
                                            "SetLookatTarget"}));
        EXPECT_EQ(mProgram.mController.mLookAt, (std::vector<uint32_t>{0x08, 0x01, 2}));
    }
    // With the files the import runs to its end and shows the new overlay.
    ASSERT_EQ(RunExport().back(), 100);
    mProgram.mController.mCalls.clear();
    {
        vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
        mProject->SetupPreview();
        EXPECT_EQ(windows->Cursors().SetCursorIds(), (std::vector<uint32_t>{15, 1})) << "busy while it is built";
    }
    // Compared with the failed import above, one call is new: UpdatePreviewKivo, which the
    // finished import makes between the merge and the indicators.
    EXPECT_EQ(mProgram.mController.mCalls,
              (std::vector<std::string>{"MergeWithPreviewKivo", "UpdatePreviewKivo", "UpdateIndicators",
                                        "SetLightingState", "SetLookatTarget"}));
    EXPECT_TRUE(mFace->OverlayOperation(nPendra::FACEAGE(0x08), nPendra::FACEGENDER(0x01),
                                        mProject->ImportFamilyText().c_str()));
}

// Adds the view of the saved packages to the fixture. The list grows with each finished packaging,
// and an empty list shows that a failed or abandoned one left no file.
class MeshOverlayPackaging : public MeshOverlayProject {
protected:
    std::vector<std::string> SavedFiles() const { return mProgram.NewSavedFiles(); }
};

TEST_F(MeshOverlayPackaging, WritesTheEntriesAndOneFragmentPerAgeAndGenderAndRegistersThePackage) {
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    EditFiles();
    {
        // The ids are fixed only for this block. The second packaging at the end of the test has
        // to draw a different group, which a fixed source could not show.
        nJQProjectTest::FixedGuids guids;
        EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
    }
    const std::vector<std::string> saved = SavedFiles();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].ends_with("_Glasses.package")) << saved[0];
    const uint32_t group = mProject->HashGroup();
    cKJAutoRefCount<cIVXPersistDBSegment> package =
        Package(mProgram.SavedFolder(), saved[0].substr(0, saved[0].size() - std::string(".package").size()));
    const std::vector<Key> keys = KeysOf(package);
    std::map<uint32_t, size_t> byType;
    for (const Key& key : keys) {
        // Counting by type checks the whole content of the package without naming the single
        // records: 2 + 2 + 1 + 5 + 2 + 2 = 14.
        ++byType[key.type];
        if (key.type == 0x0C1FE246) {
            EXPECT_EQ(Overlay(key)->AsIQVSkinEntryBase()->Flags(), 8u);
        }
    }
    // The name before "_txmt" or "_txtr" does not matter here, because only the type of the key is
    // used.
    const uint32_t material = KeyOfName("a_txmt").type;
    const uint32_t texture = KeyOfName("a_txtr").type;
    // The import list's key list and the companion key lists of the four records.
    EXPECT_EQ(byType, (std::map<uint32_t, size_t>{{0x0C1FE246, 2}, {0x0C560F39, 2}, {0x53545223, 1},
                                                  {0xAC506764, 5}, {material, 2}, {texture, 2}}));
    // A binary search works only on sorted keys, so KeysOf has to return them in order.
    EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), Key(0xAC506764, group, group, 0)));
    // The tooltip text is stored once; both fragments refer to this string set and to index 1 in
    // it.
    const Key stringsKey(0x53545223, group, 1, 0);
    cKJAutoRefCount<cIQVStringSet> strings;
    ASSERT_TRUE(mProgram.mPersist->GetResource(stringsKey, cIQVStringSet::kIID, strings.AsPPVoidParam(), 0, nullptr));
    EXPECT_STREQ(strings->GetString(1, 0).ToChar(), "My glasses");
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeCosmetics);
    ASSERT_NE(bin, nullptr);
    // Female before male: fragment 1 shows the adult female entry, 2 the adult male one.
    for (const auto& [instance, shown] : {std::pair<uint32_t, uint32_t>{1, 0x801}, {2, 0x802}}) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0x0C560F39, group, instance, 0),
                                                   nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                                   nullptr));
        EXPECT_EQ(fragment->ObjectKey(), Key(0x0C1FE246, group, shown, 0));
        EXPECT_EQ(fragment->StringIndex(), 1);
        EXPECT_EQ(fragment->StringSetKey(), stringsKey);
        EXPECT_EQ(fragment->BinKey(), bin->GetKey());
        EXPECT_EQ(fragment->IconKey(), Key(0, 0, 0, 0)) << "mesh overlays have no icon";
    }
    EXPECT_TRUE(mProgram.mSkins->IsSegmentInCatalog(package));
    EXPECT_TRUE(mProgram.mBins->IsSegmentInCatalog(package));
    uint16_t product = 0xFFFF;
    EXPECT_TRUE(mProgram.mRegistry->GetProductToWhichResourceKeyBelongs(Key(0x0C1FE246, group, 0x801, 0), product));
    // The bin that received the fragments is cleared exactly once, not once per fragment.
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));
    const std::string family = mProject->ImportFamilyText();
    ExpectPixels(Texture(std::string(mProject->HashPrefix().ToChar()) + family + "~glasses~stdMatBaseTextureName_txtr"),
                 kBase, true);

    // A second packaging is a second package of another group.
    EXPECT_EQ(RunPackage().back(), 100);
    EXPECT_NE(mProject->HashGroup(), group);
    EXPECT_EQ(SavedFiles().size(), 2u);
}

TEST_F(MeshOverlayPackaging, FailuresLeaveNoPackageAndNoEntriesBehind) {
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    // No bin catalog, so no cosmetics bin: the last step fails after every texture was written.
    mProgram.mFramework.RemoveSystemService(mProgram.mBins);
    // The fourth texture and the closing work fall into one call, so -1 stands where 100 would be.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 25, 50, 75, -1}));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), std::vector<Key>{});
    ASSERT_TRUE(mProgram.mFramework.AddSystemService(mProgram.mBins));

    // A missing edited file mid-way.
    fs::remove(File(kBase));
    // The normal map is converted first and still gives 25; the base texture comes next and its
    // missing file gives -5.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 25, -5}));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), std::vector<Key>{});

    // A fragment only for an exact age and gender.
    ASSERT_EQ(RunExport().back(), 100);
    // The first call builds the new entries, among which PackageItem looks for the one to show;
    // without it the refusals below would prove nothing.
    EXPECT_EQ(mProject->Package(), 0);
    cIQVPersistDBSegment* none = nullptr;
    cKJAutoRefCount<cIQVPersistDBSegment> project;
    ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIQVPersistDBSegment::kIID, project.AsPPVoidParam(), 1,
                                                         mProgram.ProjectFolder("Glasses").c_str(), "Scratch",
                                                         cIQVPersistSystem::kSegmentTypePackage, true));
    EXPECT_FALSE(mProject->PackageItem(none, 0x08, 0x01, Key(), Key(), 1));
    EXPECT_FALSE(mProject->PackageItem(project, 0x10, 0x01, Key(), Key(), 1)) << "no elder entry";
    EXPECT_FALSE(mProject->PackageItem(project, 0x08, 0x04, Key(), Key(), 1));
    // The age is taken as a mask: 0x18 contains the adult bit 0x08 and finds the adult entry,
    // while 0x10 alone finds none.
    EXPECT_TRUE(mProject->PackageItem(project, 0x18, 0x01, Key(), Key(), 1));
    // Starting an import has to discard the half-made package, so no saved file may be left after
    // this call.
    EXPECT_EQ(mProject->Import(), 0) << "an import ends the packaging under way";
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
}

} // namespace

namespace {

TEST_F(MeshOverlayProject, SubsetAndParameterNamesStayInsideTheProjectFolder) {
    // A downloaded overlay whose subset is a path: its files are named from it as one component.
    nQVMKRCore::tMaterialOverrideList overrides;
    // The original override is read first so that the odd one can keep its real material; only the
    // subset name is unusual.
    Overlay(kGlassesFemale)->MaterialOverrides(&overrides);
    cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> odd(new nQVMKRCore::cQVSkinMaterialOverride());
    odd->SetSubsetName("../../Res/glasses");
    odd->SetResourceKey(overrides[0]->ResourceKey());
    for (const Key& key : {kGlassesFemale, kGlassesMale}) {
        Stored(key)->ClearOverrides();
        Stored(key)->AddOverride(odd);
    }
    // Both stored entries already have the odd override when the project is made and exported.
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    const std::string folder = mProgram.ProjectFolder("Glasses");
    for (const auto& item : mProject->JobItems()) {
        const fs::path path(item.path.ToChar());
        // The parent folder has to be the project folder itself. A separator kept from the subset
        // name would give a different parent, and "/" is added because ProjectFolder ends with
        // one.
        EXPECT_EQ(path.parent_path().string() + "/", folder) << item.path.ToChar();
        EXPECT_TRUE(fs::exists(path.string() + ".bmp")) << item.path.ToChar();
    }
    // Taken as a path, "../../Res/glasses" would leave the project folder and create "Res" under
    // the user data folder.
    EXPECT_FALSE(fs::exists(mProgram.Layout().userDataDir + "Res"));
    // The import reads the same files back.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 25, 50, 75, 100}));
}

} // namespace

namespace {

TEST_F(MeshOverlayPackaging, TheProjectsOwnPackageIsStoredAsItIsAndAnAbandonedPackagingGoes) {
    mProject = Project();
    ASSERT_EQ(RunExport().back(), 100);
    EXPECT_EQ(RunImport().back(), 100);
    // The two textures (64 x 64, 32-bit and 8-bit pixels) are in the file as they are.
    EXPECT_GE(fs::file_size(mProgram.ProjectFolder("Glasses") + "Glasses.package"), uintmax_t{64} * 64 * 5);

    // A project that goes away during a packaging leaves neither a file nor entries behind.
    EXPECT_EQ(mProject->Package(), 0);
    // Two calls leave the job in the middle: the entries are in the catalog and one of the four
    // items is done.
    EXPECT_EQ(mProject->Package(), 25);
    // The id is copied because the project that owns it is gone when the catalog is asked again.
    const cQVLID family = *mProject->ImportFamilyId();
    EXPECT_EQ(FamilyInCatalog(family).size(), 2u);
    // Dropping the last reference destroys the project, and the clean-up has to happen there, as
    // no further step is called.
    mProject = nullptr;
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(FamilyInCatalog(family), std::vector<Key>{});
}

} // namespace
