// The texture-overlay project's import and packaging over the sample make-up (adult female and male,
// elder female; DXT5 textures, the make-up swatch): the entries made per age and gender, the edited files
// converted into the project's own package and onto the preview face, packaging into the saved-characters
// folder with one fragment per age and gender, and a fresh start that finds the packaged make-up.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/persist/QVStringSet.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::PillowRGB;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQImageTest::tRGB;
using nJQImageTest::WorstDifference;
using nPendra::cJQProjectTextureOverlay;
using nQVMKRCore::cIQVTextureOverlayEntry;
using nQVMKRCore::cQVTextureOverlayEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;
using Key = cVXPersistResourceKey;

constexpr uint32_t kType = nQVMKRCore::kTextureOverlayResourceType;
const Key kMakeUpSwatch(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 60, 0);
const Key kMakeUpFemale(kType, nQVSampleGame::kCharacterGroup, 60, 0);
// The stem serves twice: with .bmp or _alpha.bmp it names the exported files, and with the run's
// prefix and _txtr it names the imported texture.
constexpr const char* kFemaleBase = "kvproj_makeup_f-base";
constexpr const char* kMaleBase = "kvproj_makeup_m-base";

// Runs a texture-overlay project against a started program. The start and stop steps are methods
// of their own so that a test can end the program halfway and start it again on the same home.
class TextureOverlayImport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartProgram()); }
    void TearDown() override { StopProgram(); }
    void StartProgram() {
        ASSERT_TRUE(mProgram.Start());
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // The swatch factory is registered only if the program has none for that type yet; without
        // one the swatch resources could not be loaded.
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            mSwatchFactory = new cVXPixovFactory();
            ASSERT_TRUE(mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                                 mSwatchFactory));
        }
        mFace = new nQVMKRCore::cQVMKRFaceSystem();
        ASSERT_TRUE(mProgram.mFramework.AddSystemService(mFace));
    }
    void StopProgram() {
        // The project goes first because it holds entries loaded through the program. The face
        // system and the swatch factory follow, so that nothing held by the fixture is left when
        // the program stops.
        mProject = nullptr;
        if (mFace != nullptr) {
            mProgram.mFramework.RemoveSystemService(mFace);
            mFace = nullptr;
        }
        mSwatchFactory = nullptr;
        mProgram.Stop();
    }

    cKJAutoRefCount<cIQVTextureOverlayEntry> Overlay(const Key& key) {
        cKJAutoRefCount<cIQVTextureOverlayEntry> entry;
        // The result of the call is not checked: a key that is not found leaves the pointer null,
        // and the tests use that to show that an entry is gone.
        mProgram.mPersist->GetResource(key, cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        return entry;
    }
    // The make-up project for adult female and male (the elder mask cleared), with the make-up swatch.
    cKJAutoRefCount<cJQProjectTextureOverlay> Project(const Key& key = kMakeUpFemale) {
        cKJAutoRefCount<cJQProjectTextureOverlay> project(new cJQProjectTextureOverlay());
        project->SetName("MakeUp");
        project->SetToolTipText("My make-up");
        project->SetTemplate(Overlay(key));
        project->SetSwatchKey(kMakeUpSwatch);
        // This has to follow SetTemplate, which rebuilds the gender masks from the template's
        // family and would set the elder mask again.
        project->SetElderGender(0);
        return project;
    }
    std::string Folder() const { return mProgram.ProjectFolder("MakeUp"); }
    std::string File(const std::string& stem) const { return Folder() + stem + ".bmp"; }
    // Repeats one step of a job and collects its results until the step fails with a negative
    // number or reports 100. A job of two items gives {0, 50, 100}: the list is made first, then
    // each item moves the percentage on.
    template <class Step> std::vector<int32_t> Run(Step step) {
        std::vector<int32_t> results{step()};
        // The limit of 12 results ends the loop for a job that stops making progress, so the test
        // fails on its result instead of hanging.
        while (results.back() >= 0 && results.back() != 100 && results.size() < 12) {
            results.push_back(step());
        }
        return results;
    }
    void ExportAll() {
        std::vector<int32_t> results = Run([this] { return mProject->Export(); });
        // After a finished export the next call answers 100 once more and only closes the old job.
        // A lone 100 therefore means that nothing was written in this run, and the export is
        // started again.
        if (results == std::vector<int32_t>{100}) {
            results = Run([this] { return mProject->Export(); });
        }
        // A fatal assertion returns from this method alone, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to end the test too.
        ASSERT_EQ(results.back(), 100);
    }
    std::vector<int32_t> RunImport() { return Run([this] { return mProject->Import(); }); }
    std::vector<int32_t> RunPackage() { return Run([this] { return mProject->Package(); }); }
    std::vector<Key> NewKeys() const {
        std::vector<Key> keys;
        // The keys come out in the container's own order, which the tests compare directly with
        // lists in rising instance order.
        for (const auto& [key, entry] : mProject->NewEntries()) {
            keys.push_back(key);
        }
        return keys;
    }
    std::vector<Key> FamilyInCatalog(const cQVLID& family) {
        ivector<const cIQVTextureOverlayEntry*> found;
        // The family is the one argument that changes between calls; the others are fixed and the
        // same for the whole file.
        mProgram.mSkins->QueryTextureOverlays(&found, 255, 255, 1, nullptr, nullptr, &family, 255, 0xFFFF);
        std::vector<Key> keys;
        for (const cIQVTextureOverlayEntry* entry : found) {
            keys.push_back(const_cast<cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey());
        }
        // Sorting makes the comparison independent of the order in which the catalog answers.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
    cKJAutoRefCount<cIImageData> Texture(const std::string& name) {
        cKJAutoRefCount<cIImageData> image;
        mProgram.mPersist->GetResource(KeyOfName(name), cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr);
        return image;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> Package(const std::string& folder, const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        // EXPECT is used because ASSERT cannot return from a method that has a result; on failure
        // the caller gets whatever pointer was filled in, possibly null.
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             folder.c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
    // ImageMagick negates the female make-up's colours and levels its alpha; Pillow repaints the male one.
    void EditFiles() {
        // Negating turns a channel value of 200 into 55. The BMP3 prefix and the truecolor type
        // keep the output a plain colour bitmap, whatever ImageMagick would choose from the
        // picture's contents.
        RunMagick("'" + File(kFemaleBase) + "' -negate -type truecolor BMP3:'" + File(kFemaleBase) + "'");
        // The level step maps 20% to black and 80% to white and stretches what lies between: a
        // value of 102, which is 40%, becomes one third of 255, or 85. Values outside the range
        // are clipped.
        RunMagick("'" + File(std::string(kFemaleBase) + "_alpha") + "' -level 20%,80% -type truecolor BMP3:'" +
                  File(std::string(kFemaleBase) + "_alpha") + "'");
        // One flat colour replaces the whole male picture, while its alpha file stays as exported.
        // The import is thus tested with an edited and an unedited alpha.
        RunPillow("image = Image.open(sys.argv[1]).convert('RGB'); image.paste((200, 40, 120), "
                  "(0, 0) + image.size); image.save(sys.argv[1])",
                  File(kMaleBase));
    }
    // The texture, read fresh from its package, against the files: colours, and alpha from the alpha file.
    void ExpectPixels(const std::string& texture, const std::string& stem) {
        // Dropping the registered copy makes the next request load the texture from the package.
        // Without this the check could pass on the object the import left in memory, even if the
        // stored data were wrong.
        mProgram.mPersist->AsIVXPersistResourceManager()->UnregisterResource(KeyOfName(texture));
        cKJAutoRefCount<cIImageData> stored = Texture(texture);
        ASSERT_NE(stored, nullptr) << texture;
        cKJAutoRefCount<cIImageData> image;
        // The format is changed on a clone, so the registered texture keeps the format it was
        // stored in.
        ASSERT_TRUE(stored->Clone(image.AsPPTypeParam()));
        ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatARGB8888)) << stored->Format();
        const tRGB colours = PillowRGB(File(stem));
        const tRGB alphas = PillowRGB(File(stem + "_alpha"));
        const uint32_t width = image->Width(0);
        // Pillow gives three bytes per pixel, so a picture of 64 by 64 must give 12288. The sizes
        // have to agree before the pixels can be compared.
        ASSERT_EQ(colours.size(), size_t{width} * image->Height(0) * 3);
        // A worst difference of 0 leaves no room for rounding: the import must keep the edited
        // values exactly.
        EXPECT_EQ(WorstDifference(image, colours, &alphas), 0) << stem;
    }

    // Declared before the other members and so destroyed after them, since they hold objects that
    // work with the program.
    SkinProjectProgram mProgram;
    cKJAutoRefCount<cVXPixovFactory> mSwatchFactory;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFace;
    cKJAutoRefCount<cJQProjectTextureOverlay> mProject;
};

// Walks through one import call by call, looks at the catalog, the entries, the pixels and the
// preview face, then imports again to see the first run's results replaced.
TEST_F(TextureOverlayImport, ImportsTheEditedMakeUpAsOneEntryPerAgeAndGender) {
    mProject = Project();
    ASSERT_NO_FATAL_FAILURE(ExportAll());
    EditFiles();
    // The face wears the default eyes before; the import's end takes every earlier operation off.
    mFace->PushOverlayOperation(nQVSampleGame::kDefaultEyeColor, true);
    ASSERT_TRUE(mFace->OverlayOperation(nPendra::FACEAGE(0x08), nPendra::FACEGENDER(0x01),
                                        nQVSampleGame::kDefaultEyeColor));
    // The first call makes the entries and the job list and converts nothing yet, hence 0.
    EXPECT_EQ(mProject->Import(), 0);
    const uint32_t group = mProject->HashGroup();
    const std::string prefix = mProject->HashPrefix().ToChar();
    // The instance holds the age above the gender: age 0x08 and gender 0x01 give 0x801, and gender
    // 0x02 gives 0x802.
    EXPECT_EQ(NewKeys(), (std::vector<Key>{Key(kType, group, 0x801, 0), Key(kType, group, 0x802, 0)}))
        << "each entry keeps its variant's second instance";
    // The list has the adult male first and the adult female second. Its items are worked off from
    // the end, which is why the female texture is ready before the male one.
    ASSERT_EQ(mProject->JobItems().size(), 2u);
    EXPECT_EQ(std::string(mProject->JobItems()[0].filePath.ToChar()), Folder() + kMaleBase);
    EXPECT_EQ(std::string(mProject->JobItems()[1].textureName.ToChar()), prefix + kFemaleBase + "_txtr");
    EXPECT_TRUE(mProject->JobItems()[1].flag) << "a DXT5 source is a colour texture";
    // The swatch is taken in under this run's group.
    EXPECT_EQ(mProject->ImportSwatchKey(), Key(nQVSampleGame::kSwatchType, group, 1, 0));

    // The adult female make-up is converted first.
    EXPECT_EQ(mProject->Import(), 50);
    EXPECT_NE(Texture(prefix + kFemaleBase + "_txtr"), nullptr);
    EXPECT_EQ(Texture(prefix + kMaleBase + "_txtr"), nullptr);
    EXPECT_EQ(mProject->Import(), 100);

    // The entries: copies of their variants with the import's flags, family, creator and material copy.
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), NewKeys());
    for (const auto& [key, suffix, texture] : {std::tuple{Key(kType, group, 0x801, 0), "af", kFemaleBase},
                                               std::tuple{Key(kType, group, 0x802, 0), "am", kMaleBase}}) {
        SCOPED_TRACE(suffix);
        cKJAutoRefCount<cIQVTextureOverlayEntry> entry = Overlay(key);
        ASSERT_NE(entry, nullptr);
        // Bit 0 is set here; entries made by packaging have the flags 8, without that bit.
        EXPECT_EQ(entry->AsIQVSkinEntryBase()->Flags(), 9u);
        EXPECT_EQ(entry->AsIQVSkinEntryBase()->CreatorId(), mProgram.mController.mCreator);
        EXPECT_EQ(entry->FamilyId(), *mProject->ImportFamilyId());
        EXPECT_EQ(entry->HairTone(), cQVLID::EmptyId);
        const std::string material = prefix + suffix + "~OverlayMaterial";
        // The resource key is made from the name with _txmt added, while the name inside the
        // material and its texture parameter are stored without a suffix.
        EXPECT_EQ(entry->Material(), KeyOfName(material + "_txmt"));
        cKJAutoRefCount<cIMaterialDefinition> copy = nPendra::nSkinRules::Material(entry->Material());
        ASSERT_NE(copy, nullptr);
        EXPECT_STRCASEEQ(copy->MaterialName(), material.c_str());
        EXPECT_STREQ(copy->ParameterValue("stdMatBaseTextureName"), (prefix + texture).c_str());
    }
    // The textures hold the pixels the outside programs wrote.
    ExpectPixels(prefix + kFemaleBase + "_txtr", kFemaleBase);
    ExpectPixels(prefix + kMaleBase + "_txtr", kMaleBase);
    // The preview face shows the new family's overlay alone.
    EXPECT_TRUE(mFace->OverlayOperation(nPendra::FACEAGE(0x08), nPendra::FACEGENDER(0x01),
                                        nPendra::nOverlayJobs::FamilyText(*mProject->ImportFamilyId()).c_str()));
    EXPECT_FALSE(mFace->OverlayOperation(nPendra::FACEAGE(0x08), nPendra::FACEGENDER(0x01),
                                         nQVSampleGame::kDefaultEyeColor));
    // The whole run, of three import calls, must refresh the preview exactly once.
    EXPECT_EQ(mProgram.mController.mCalls, std::vector<std::string>{"UpdatePreviewKivo"});

    // A second import takes the first run's entries out of the catalog and its package.
    const cQVLID first = *mProject->ImportFamilyId();
    // An import that ended with 100 needs no closing call, unlike an export: the next call starts
    // a new run at 0.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 50, 100}));
    EXPECT_NE(mProject->HashGroup(), group);
    EXPECT_EQ(FamilyInCatalog(first), std::vector<Key>{});
    EXPECT_EQ(Overlay(Key(kType, group, 0x801, 0)), nullptr);
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()).size(), 2u);
    // The package in the project folder is used again by the second import, so no resource of the
    // first run's group may remain in it.
    for (const Key& key : KeysOf(Package(Folder(), "MakeUp"))) {
        EXPECT_NE(key.group, group) << std::hex << key.type;
    }
}

// Covers the cases where part of the input is absent, and how the stored format of a source
// texture sets the item's flag.
TEST_F(TextureOverlayImport, MissingFolderOrSwatchAndStoredFormats) {
    mProject = Project();
    // No project folder: nothing is made.
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_FALSE(fs::exists(Folder()));

    // Without a swatch file the template's swatch stands in.
    ASSERT_NO_FATAL_FAILURE(ExportAll());
    // The import has to finish without the file. The swatch key is then the template's own and not
    // a key under the run's new group.
    fs::remove(File("swatch"));
    EXPECT_EQ(RunImport().back(), 100);
    EXPECT_EQ(mProject->ImportSwatchKey(), kMakeUpSwatch);

    // A source stored as 24-bit RGB imports with the colour flag clear.
    cKJAutoRefCount<cIVXPersistDBSegment> package = Package(Folder(), "Fixture");
    cKJAutoRefCount<nVXSceneGraph::cImageData> plain(new nVXSceneGraph::cImageData());
    ASSERT_TRUE(plain->Init(16, 16, 1, cIImageData::kFormatRGB888, 1.0F, 1));
    // The name fixes the resource's key and the segment is where Serialize writes it, so both are
    // set before it is marked dirty and written.
    ASSERT_TRUE(plain->AsISGResource()->SetNameAndSegment("kvfix_rgb_txtr", package));
    plain->AsISGResource()->SetDirty(true);
    ASSERT_TRUE(plain->AsISGResource()->Serialize());
    cKJAutoRefCount<cIMaterialDefinition> material(new nVXSceneGraph::cMaterialDefinition());
    material->SetMaterialName("kvfix_rgb");
    material->SetDefinition("KivoSkin");
    // The parameter names the texture without _txtr; the import has to add the suffix to find the
    // resource stored above.
    material->SetParameter("stdMatBaseTextureName", "kvfix_rgb");
    ASSERT_TRUE(material->AsISGResource()->SetNameAndSegment("kvfix_rgb_txmt", package));
    material->AsISGResource()->SetDirty(true);
    ASSERT_TRUE(material->AsISGResource()->Serialize());
    // The template's loaded entry is changed after the project was given it. The next import must
    // see the new material without SetTemplate being called again.
    dynamic_cast<cQVTextureOverlayEntry*>(Overlay(kMakeUpFemale)->AsIQVSkinEntryBase())
        ->SetMaterial(KeyOfName("kvfix_rgb_txmt"));
    // One call is enough because the flags are set when the list is made; no kvfix_rgb file was
    // exported for a later step to convert.
    EXPECT_EQ(mProject->Import(), 0);
    ASSERT_EQ(mProject->JobItems().size(), 2u);
    EXPECT_FALSE(mProject->JobItems()[1].flag) << "the adult female source is 24-bit RGB";
    EXPECT_TRUE(mProject->JobItems()[0].flag);
    // The file path follows the texture's name, here the new one, and has no extension.
    EXPECT_EQ(std::string(mProject->JobItems()[1].filePath.ToChar()), Folder() + "kvfix_rgb");
}

// Packages a selection with a gap in it, packages it again, and then restarts the program to see
// that the saved files alone bring the make-up back.
TEST_F(TextureOverlayImport, PackagesOneFragmentPerAgeAndGenderThatAFreshStartFinds) {
    mProject = Project();
    mProject->SetAdultGender(0x01);
    // The sample has no elder male make-up, so this mask asks for an entry that must be copied
    // from another variant.
    mProject->SetElderGender(0x02);
    ASSERT_NO_FATAL_FAILURE(ExportAll());
    EditFiles();
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 50, 100}));
    const uint32_t group = mProject->HashGroup();
    const std::vector<std::string> saved = mProgram.NewSavedFiles();
    ASSERT_EQ(saved.size(), 1u);
    // The elder male entry is made from the first filled slot, the adult male make-up.
    EXPECT_EQ(NewKeys(), (std::vector<Key>{Key(kType, group, 0x801, 0), Key(kType, group, 0x1002, 0)}));
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeCosmetics);
    ASSERT_NE(bin, nullptr);
    const Key swatch(nQVSampleGame::kSwatchType, group, 1, 0);
    EXPECT_EQ(mProject->ImportSwatchKey(), swatch);
    // Fragments are numbered from 1 in the order of the ages, whatever instance the entry they
    // show has.
    for (const auto& [instance, shown] : {std::pair<uint32_t, Key>{1, Key(kType, group, 0x801, 0)},
                                          {2, Key(kType, group, 0x1002, 0)}}) {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0x0C560F39, group, instance, 0),
                                                   nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                                   nullptr));
        EXPECT_EQ(fragment->ObjectKey(), shown);
        // The fragments share one icon, one bin and one string set; only the entry they show
        // differs.
        EXPECT_EQ(fragment->IconKey(), swatch);
        EXPECT_EQ(fragment->BinKey(), bin->GetKey());
        EXPECT_EQ(fragment->StringSetKey(), Key(0x53545223, group, 1, 0));
        EXPECT_EQ(Overlay(shown)->AsIQVSkinEntryBase()->Flags(), 8u);
    }
    cKJAutoRefCount<cIQVStringSet> strings;
    ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0x53545223, group, 1, 0), cIQVStringSet::kIID,
                                               strings.AsPPVoidParam(), 0, nullptr));
    // The text given to SetToolTipText ends up as the string set's text.
    EXPECT_STREQ(strings->GetString(1, 0).ToChar(), "My make-up");
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));
    // Copied now because the second packaging changes the project's family id and StopProgram
    // releases the project.
    const cQVLID family = *mProject->ImportFamilyId();

    // A second packaging is a second package, under another prefix and group.
    EXPECT_EQ(RunPackage().back(), 100);
    const uint32_t second = mProject->HashGroup();
    EXPECT_NE(second, group);
    const std::vector<std::string> both = mProgram.NewSavedFiles();
    ASSERT_EQ(both.size(), 2u);
    // The part of each file name before the first underscore must differ, so that the second
    // package does not replace the first.
    EXPECT_NE(both[0].substr(0, both[0].find('_')), both[1].substr(0, both[1].find('_')));

    // A fresh program on the same home lists the packaged make-up and its fragments.
    StopProgram();
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    EXPECT_EQ(FamilyInCatalog(family), (std::vector<Key>{Key(kType, group, 0x801, 0), Key(kType, group, 0x1002, 0)}));
    nQVMKRCore::tFragmentList fragments;
    mProgram.mBins->GetFragments(&fragments, mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeCosmetics));
    size_t packaged = 0;
    for (const auto& fragment : fragments) {
        packaged += fragment->GetGroup() == group || fragment->GetGroup() == second ? 1 : 0;
    }
    // Two packages with two fragments each make 4; other fragments in the bin are not counted.
    EXPECT_EQ(packaged, 4u);
}

// Widens a mask between the first packaging call and the rest, then tests the choice of the
// nearest entry by itself.
TEST_F(TextureOverlayImport, AMaskSetAfterTheListCopiesTheNearestEntry) {
    mProject = Project();
    mProject->SetAdultGender(0x01);
    ASSERT_NO_FATAL_FAILURE(ExportAll());
    // This call fixes the job list while adult female alone is covered, so there is one item and
    // one entry.
    EXPECT_EQ(mProject->Package(), 0);
    const uint32_t group = mProject->HashGroup();
    // Adult male is covered only now: its fragment shows a copy of the adult female entry.
    mProject->SetAdultGender(0x03);
    // With a single item the next step is also the last, and the run goes from 0 straight to 100.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{100}));
    EXPECT_EQ(NewKeys(), (std::vector<Key>{Key(kType, group, 0x801, 0), Key(kType, group, 0x802, 0)}));
    cKJAutoRefCount<cIQVTextureOverlayEntry> copy = Overlay(Key(kType, group, 0x802, 0));
    ASSERT_NE(copy, nullptr);
    // The copy carries the gender that was missing, not that of its source, but goes on using the
    // source's material.
    EXPECT_EQ(copy->AsIQVSkinEntryBase()->Gender(), 0x02);
    EXPECT_EQ(copy->Material(), Overlay(Key(kType, group, 0x801, 0))->Material());
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
    ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0x0C560F39, group, 2, 0), nQVMKRCore::cIQVKivoFragment::kIID,
                                               fragment.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(fragment->ObjectKey(), Key(kType, group, 0x802, 0));

    // The choice: same age and gender, else same age, else same gender, else the first.
    cJQProjectTextureOverlay::tNewEntries entries;
    const auto add = [&entries](uint32_t instance, uint8_t age, uint8_t gender) {
        cKJAutoRefCount<cQVTextureOverlayEntry> entry(new cQVTextureOverlayEntry());
        entry->SetAge(age);
        entry->SetGender(gender);
        entry->SetKey(Key(kType, 1, instance, 0));
        entries[entry->GetKey()] = entry;
    };
    // With no entries there is nothing to fall back on, so the answer is null.
    EXPECT_EQ(cJQProjectTextureOverlay::ChooseShownEntry(entries, 0x08, 0x01), nullptr);
    add(0x0102, 0x01, 0x02);
    add(0x0801, 0x08, 0x01);
    add(0x1001, 0x10, 0x01);
    const struct {
        uint8_t age;
        uint8_t gender;
        uint32_t instance;
    } cases[] = {{0x08, 0x01, 0x0801}, {0x08, 0x02, 0x0801}, {0x04, 0x01, 0x0801}, {0x02, 0x02, 0x0102},
                 {0x10, 0x01, 0x1001}, {0x20, 0x04, 0x0102}};
    for (const auto& item : cases) {
        const cQVTextureOverlayEntry* chosen = cJQProjectTextureOverlay::ChooseShownEntry(entries, item.age, item.gender);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(const_cast<cQVTextureOverlayEntry*>(chosen)->GetKey().instance, item.instance)
            << int(item.age) << "/" << int(item.gender);
    }
}

// Breaks packaging at two different points and checks after both that neither the saved folder nor
// the catalog keeps anything of the run.
TEST_F(TextureOverlayImport, AFailedPackagingLeavesNoFileAndNoEntries) {
    mProject = Project();
    ASSERT_NO_FATAL_FAILURE(ExportAll());
    mProgram.mFramework.RemoveSystemService(mProgram.mBins);
    // Without the bin service the first item is still converted, so the failure comes at the last
    // step, when entries are already made and have to be taken back.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 50, -1}));
    EXPECT_EQ(mProgram.NewSavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), std::vector<Key>{});
    // The service is put back so that the second failure can come only from the missing file.
    ASSERT_TRUE(mProgram.mFramework.AddSystemService(mProgram.mBins));
    fs::remove(File(kMaleBase));
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 50, -5})) << "the male file is converted last";
    EXPECT_EQ(mProgram.NewSavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(FamilyInCatalog(*mProject->ImportFamilyId()), std::vector<Key>{});
}

} // namespace
