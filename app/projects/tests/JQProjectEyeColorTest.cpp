// The eye-colour project on the sample's green eyes: its record, export, import of files edited by
// outside programs into the reused project package, the preview and packaging, through the real
// persistence system, catalogs and face system.

#include "app/projects/JQProjectEyeColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSkinRules.h"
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
#include "testing/VXWinMgrStandIn.h"

namespace {

using namespace nJQSkinTest;
using nJQImageTest::PillowRGB;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQImageTest::tRGB;
using nJQImageTest::WorstDifference;
using nPendra::cJQProjectEyeColor;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;
using Key = cVXPersistResourceKey;

// The two parameter names do three jobs: they are the stems of the exported files, the parameters
// looked up in the eye material, and, after the project's prefix, the names of the new textures.
constexpr const char* kBase = "stdMatBaseTextureName";
constexpr const char* kMask = "stdMatSpecMaskTextureName";
// The overlay and its swatch share instance 59. The import test puts instance 58 on the preview
// first, so that the old colour and the new one can be told apart.
const Key kGreenEyesKey(nQVMKRCore::kTextureOverlayResourceType, nQVSampleGame::kCharacterGroup, 59, 0);
const Key kGreenSwatch(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 59, 0);
const Key kNoKey(0, 0, 0, 0);

// Fixture that runs the project's three jobs against a started program. Export, Import and Package
// each do one step per call and answer a progress number or a negative failure, so the tests drive
// them through Run and then look at the files, packages, catalog, face system and recorded
// controller calls they leave behind.
class EyeColorProject : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mProgram.Start());
        // Swatches are image buffers, read and written by the image library's factory.
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // Registers a factory only when none answers for the swatch type; otherwise mSwatchFactory
        // stays null and the one found is used.
        if (!mProgram.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            mSwatchFactory = new cVXPixovFactory();
            ASSERT_TRUE(mProgram.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                                 mSwatchFactory));
        }
        mFace = new nQVMKRCore::cQVMKRFaceSystem();
        ASSERT_TRUE(mProgram.mFramework.AddSystemService(mFace));
    }
    // Undoes SetUp in reverse: the project lets go of its resources while the services still run,
    // and the face system leaves the framework before the program stops.
    void TearDown() override {
        mProject = nullptr;
        mProgram.mFramework.RemoveSystemService(mFace);
        mFace = nullptr;
        mProgram.Stop();
    }

    // The result of the load is not checked here, so callers that depend on the entry test it for
    // null themselves.
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> Overlay(const Key& key) {
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry;
        mProgram.mPersist->GetResource(key, nQVMKRCore::cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam(), 0,
                                       nullptr);
        return entry;
    }
    // An eye-colour project named `name` on the green eyes with their swatch.
    cKJAutoRefCount<cJQProjectEyeColor> Project(const char* name = "Eyes", const Key& swatch = kGreenSwatch) {
        // Each call makes a fresh project whose jobs are idle. Projects of the same name share one
        // folder, so a second one sees the files the first exported.
        cKJAutoRefCount<cJQProjectEyeColor> project(new cJQProjectEyeColor());
        project->SetName(name);
        project->SetToolTipText("Green eyes of my own");
        project->SetTemplate(Overlay(kGreenEyesKey));
        project->SetSwatchKey(swatch);
        return project;
    }
    // Fixed to the name "Eyes"; a test that names its project otherwise must ask the program for
    // that folder.
    std::string Folder() const { return mProgram.ProjectFolder("Eyes"); }
    // The alpha file is reached by adding "_alpha" to the stem, not to the result, because the
    // extension is appended here.
    std::string File(const std::string& stem) const { return Folder() + stem + ".bmp"; }

    // Calls the step until it answers a negative number or 100 and returns every answer, such as
    // 0, 50, 100. The first call is made unconditionally, so back() is valid in the loop test. The
    // limit of ten answers stops a job that never finishes; its list then fails the comparison
    // instead of hanging the test.
    template <class Step> std::vector<int32_t> Run(Step step) {
        std::vector<int32_t> results{step()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 10) {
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
    // ImageMagick negates the base colours, Pillow paints the specular mask's alpha half grey.
    void EditFiles() {
        // The files are overwritten in place, as an outside editor would do. The truecolor type
        // keeps ImageMagick from choosing a palette bitmap when an image has few colours, and the
        // BMP3 prefix fixes the header version.
        RunMagick("'" + File(kBase) + "' -negate -type truecolor BMP3:'" + File(kBase) + "'");
        // Only the upper half of the rows is painted, rows 0 to 31 of a 64-row image. The lower
        // half keeps its exported alpha, so the later comparison covers both changed and unchanged
        // values.
        RunPillow("image = Image.open(sys.argv[1]).convert('RGB'); image.paste((128, 128, 128), "
                  "(0, 0, image.size[0], image.size[1] // 2)); image.save(sys.argv[1])",
                  File(std::string(kMask) + "_alpha"));
        // Colorizing at 100 percent replaces every pixel with one blue, clearly different from the
        // exported green.
        RunMagick("'" + File("swatch") + "' -fill '#3050e0' -colorize 100 -type truecolor BMP3:'" + File("swatch") +
                  "'");
    }
    cKJAutoRefCount<cIVXPersistDBSegment> Package(const std::string& folder, const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        // An EXPECT and not an ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             folder.c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
    // The texture overlays of the catalog in the family.
    std::vector<Key> FamilyMembers(const cQVLID& family) {
        // The family is the filter that matters to the callers: an empty answer means that the
        // catalog lists no overlay of that family.
        ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
        mProgram.mSkins->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, &family, 0xFF, 0xFFFF);
        std::vector<Key> keys;
        for (const auto* entry : found) {
            // The cast is there only to reach the base interface from the const entries the query
            // returns; the key is read and nothing is changed.
            keys.push_back(const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase()->GetKey());
        }
        return keys;
    }
    // The texture's pixels against the edited colour and alpha files.
    void ExpectPixels(const std::string& texture, const std::string& stem) {
        cKJAutoRefCount<cIImageData> image;
        // Drops the instance registered under the key, so that the load below does not simply hand
        // back the object the import left in memory.
        mProgram.mPersist->AsIVXPersistResourceManager()->UnregisterResource(KeyOfName(texture));
        ASSERT_TRUE(mProgram.mPersist->GetResource(KeyOfName(texture), cIImageData::kIID, image.AsPPVoidParam(), 0,
                                                   nullptr));
        // The format is checked first because an exact match, a worst difference of 0, can only be
        // asked of uncompressed pixels.
        ASSERT_EQ(image->Format(), cIImageData::kFormatARGB8888) << stem;
        const tRGB colours = PillowRGB(File(stem));
        const tRGB alphas = PillowRGB(File(stem + "_alpha"));
        const uint32_t width = image->Width(0);
        // Three bytes per pixel, so a 64 x 64 texture needs 12288. A wrong size ends this helper
        // before the pixels are compared, but the calling test goes on.
        ASSERT_EQ(colours.size(), size_t{width} * image->Height(0) * 3);
        EXPECT_EQ(WorstDifference(image, colours, &alphas), 0) << stem;
    }

    // Declared first and so destroyed last: members are destroyed in reverse order, and the
    // references below are released while this object still exists.
    SkinProjectProgram mProgram;
    cKJAutoRefCount<cVXPixovFactory> mSwatchFactory;
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> mFace;
    cKJAutoRefCount<cJQProjectEyeColor> mProject;
};

TEST_F(EyeColorProject, AnswersItsInterfaceAndKeepsTemplateAndSwatchInItsRecord) {
    cKJAutoRefCount<nPendra::cIJQProject> made(nPendra::CreateProjectOfType(nPendra::kProjectTypeEyeColor));
    ASSERT_NE(made, nullptr);
    // The ids are written out as numbers here and in the query below, so a changed constant fails
    // the test; comparing the constant with itself would not notice.
    EXPECT_EQ(made->ProjectType(), 0xCCAE1B54u);
    cKJAutoRefCount<nPendra::cIJQProjectEyeColor> eyes;
    ASSERT_TRUE(made->QueryInterface(0x4D1BA059, eyes.AsPPVoidParam()));
    EXPECT_EQ(eyes->Template(), nullptr);
    EXPECT_EQ(eyes->SwatchKey(), kNoKey);
    EXPECT_EQ(eyes->ImportSwatchKey(), kNoKey);

    mProject = Project();
    ASSERT_NE(mProject->Template(), nullptr);
    // Round trip through a property set: one project fills it and a fresh project reads it, so
    // what the second one holds can only have come from the record.
    cVXPropertySetString set;
    mProject->FillProperties(set);
    cKJAutoRefCount<cJQProjectEyeColor> read(new cJQProjectEyeColor());
    read->ReadProperties(set);
    ASSERT_NE(read->Template(), nullptr);
    EXPECT_EQ(const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(read->Template())->AsIQVSkinEntryBase()->GetKey(),
              kGreenEyesKey);
    EXPECT_EQ(read->SwatchKey(), kGreenSwatch);

    // A record without swatch values (nor template) reads a zero swatch key.
    cVXPropertySetString plain;
    // The base class fills a record without the eye-colour values. The project that reads it still
    // holds the green swatch from above, so this shows that reading replaces an old key and does
    // not just leave it standing.
    cKJAutoRefCount<nPendra::cJQProject> base(new nPendra::cJQProject());
    base->FillProperties(plain);
    read->ReadProperties(plain);
    EXPECT_EQ(read->SwatchKey(), kNoKey);
}

TEST_F(EyeColorProject, ExportWritesBothTexturePairsAndTheSwatch) {
    mProject = Project();
    // The first call is the set-up and answers 0. Each of the two textures then takes one call,
    // giving 50 and 100.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 50, 100}));
    EXPECT_EQ(mProject->Export(), 100) << "the call after the last item ends the job";
    EXPECT_EQ(FilesIn(Folder(), ".bmp"),
              (std::vector<std::string>{"stdMatBaseTextureName.bmp", "stdMatBaseTextureName_alpha.bmp",
                                        "stdMatSpecMaskTextureName.bmp", "stdMatSpecMaskTextureName_alpha.bmp",
                                        "swatch.bmp"}));
    // The files are what outside programs read: the swatch is the template's 16 x 16 green.
    const tRGB swatch = PillowRGB(File("swatch"));
    // 768 bytes. The size must be asserted before the loop, which reads three bytes at a time
    // without checking the end.
    ASSERT_EQ(swatch.size(), 16u * 16u * 3u);
    for (size_t at = 0; at < swatch.size(); at += 3) {
        // Green must lead red by more than 64 and blue by more than 32 in each pixel; the number
        // printed on failure is the pixel's index, not the byte's.
        ASSERT_GT(swatch[at + 1], swatch[at] + 64) << at / 3;
        ASSERT_GT(swatch[at + 1], swatch[at + 2] + 32) << at / 3;
    }
    EXPECT_EQ(PillowRGB(File(kBase)).size(), 64u * 64u * 3u);

    // A zero swatch key writes no swatch; the folder is made on every call.
    fs::remove_all(Folder());
    mProject = Project("Eyes", kNoKey);
    // The progress is the same as with a swatch, since the swatch belongs to the set-up and is not
    // counted as an item.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 50, 100}));
    // A colour file and an alpha file for each of the two textures.
    EXPECT_EQ(FilesIn(Folder(), ".bmp").size(), 4u);
    EXPECT_FALSE(fs::exists(File("swatch")));
}

TEST_F(EyeColorProject, ExportFailuresEndTheJob) {
    // A swatch that cannot be written is no file to edit: the set-up fails and nothing is listed.
    mProject = Project("Eyes", Key(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 999, 0));
    // Instance 999 has no swatch to load. The second call must fail in the same way: a failed
    // set-up may not leave the counter advanced, or the next call would go on with an empty list.
    EXPECT_EQ(mProject->Export(), -1);
    EXPECT_EQ(mProject->Export(), -1) << "each call starts over";
    EXPECT_FALSE(fs::exists(File(kBase)));
    // No template: -1 and nothing made.
    cKJAutoRefCount<cJQProjectEyeColor> empty(new cJQProjectEyeColor());
    empty->SetName("Empty");
    EXPECT_EQ(empty->Export(), -1);
    EXPECT_EQ(empty->Import(), -1);
    EXPECT_EQ(empty->Package(), -1);
    EXPECT_FALSE(fs::exists(mProgram.ProjectFolder("Empty")));
}

TEST_F(EyeColorProject, ImportMakesANewEyeColourFamilyInTheProjectPackage) {
    mProject = Project();
    // Gives the preview an eye colour to lose; the first face operation checked below names this
    // one.
    mProgram.mController.mPreview->SetEyeColor(cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 58));
    RunExport();
    EditFiles();
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 50, 100}));

    // Read after the import, because each import takes a new group; a value saved earlier would
    // give the wrong keys.
    const uint32_t group = mProject->HashGroup();
    const std::string prefix = mProject->HashPrefix().ToChar();
    const Key entryKey(nQVMKRCore::kTextureOverlayResourceType, group, 1, 0);
    const Key swatchKey(0x856DDBAC, group, 1, 0);
    EXPECT_EQ(mProject->ImportSwatchKey(), swatchKey);
    // Six resources: the overlay, its companion with the same group and instance, the material,
    // two textures and the swatch. The vector comparison depends on order, hence the sort.
    std::vector<Key> expected = {entryKey,
                                 Key(0xAC506764, group, 1, 0),
                                 KeyOfName(prefix + "EyeMaterial_txmt"),
                                 KeyOfName(prefix + kBase + "_txtr"),
                                 KeyOfName(prefix + kMask + "_txtr"),
                                 swatchKey};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(KeysOf(Package(Folder(), "Eyes")), expected);

    // The new overlay: a fresh family, flags 9, no genetic weight, the clone naming the new textures.
    nQVMKRCore::cIQVTextureOverlayEntry* made = mProject->ImportEntry();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->AsIQVSkinEntryBase()->GetKey(), entryKey);
    EXPECT_EQ(made->AsIQVSkinEntryBase()->Flags(), 9u);
    EXPECT_EQ(made->AsIQVSkinEntryBase()->GeneticValue(), 0.0F);
    EXPECT_EQ(made->AsIQVSkinEntryBase()->CreatorId(), mProgram.mController.mCreator);
    // The three family checks belong together: the overlay carries the project's id, the id is not
    // the empty one, and it differs from the template's, so the original eyes keep a family of
    // their own.
    EXPECT_EQ(made->FamilyId(), mProject->EyeColourId());
    EXPECT_NE(made->FamilyId(), cQVLID::EmptyId);
    EXPECT_NE(made->FamilyId(), mProject->Template()->FamilyId());
    EXPECT_EQ(made->Material(), KeyOfName(prefix + "EyeMaterial_txmt"));
    EXPECT_EQ(FamilyMembers(made->FamilyId()), (std::vector<Key>{entryKey})) << "listed by the catalog";
    cKJAutoRefCount<cIMaterialDefinition> clone = nPendra::nSkinRules::Material(made->Material());
    ASSERT_NE(clone, nullptr);
    // Compared without regard to case, unlike the parameter values below.
    EXPECT_STRCASEEQ(clone->MaterialName(), (prefix + "EyeMaterial").c_str());
    // The material names its textures without the "_txtr" ending, while the resource keys are made
    // from the name with that ending. Both have to come from the same prefix for the material to
    // find its textures.
    EXPECT_STREQ(clone->ParameterValue(kBase), (prefix + kBase).c_str());
    EXPECT_STREQ(clone->ParameterValue(kMask), (prefix + kMask).c_str());
    ExpectPixels(prefix + kBase + "_txtr", kBase);
    ExpectPixels(prefix + kMask + "_txtr", kMask);

    // The preview: the old eye colour off, the new one on.
    const auto& operations = mFace->TestOperations();
    // The order matters as well as the count: the old colour is taken off before the new one goes
    // on. The amounts are only compared with one half, which separates off from on without fixing
    // exact values.
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].name, cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 58).ToString());
    EXPECT_LT(operations[0].amount, 0.5F);
    EXPECT_EQ(operations[1].name, made->FamilyId().ToString());
    EXPECT_GT(operations[1].amount, 0.5F);
    EXPECT_EQ(mProgram.mController.mPreview->EyeColor(), made->FamilyId());
    EXPECT_EQ(mProgram.mController.mCalls.back(), "UpdatePreviewKivo");
}

TEST_F(EyeColorProject, ASecondImportCleansAndReusesThePackage) {
    mProject = Project();
    RunExport();
    EditFiles();
    ASSERT_EQ(RunImport().back(), 100);
    // Family and group are saved before the second import, which replaces both.
    const cQVLID first = mProject->EyeColourId();
    const uint32_t firstGroup = mProject->HashGroup();
    // Without an edited swatch file the import keeps the template's swatch.
    fs::remove(File("swatch"));
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 50, 100}));
    EXPECT_EQ(mProject->ImportSwatchKey(), kGreenSwatch);
    EXPECT_NE(mProject->EyeColourId(), first);
    EXPECT_NE(mProject->HashGroup(), firstGroup);

    EXPECT_EQ(FilesIn(Folder(), ".package"), (std::vector<std::string>{"Eyes.package"}));
    const std::vector<Key> keys = KeysOf(Package(Folder(), "Eyes"));
    // The six resources of a full import less the swatch. Any resource left over from the first
    // import would raise the count.
    EXPECT_EQ(keys.size(), 5u) << "no swatch this time";
    for (const Key& key : keys) {
        // A second guard against leftovers: a resource of the first import would still carry the
        // first group.
        EXPECT_EQ(key.group, mProject->HashGroup()) << std::hex << key.type;
    }
    EXPECT_TRUE(FamilyMembers(first).empty()) << "the first import's overlay left the catalog";
    EXPECT_EQ(FamilyMembers(mProject->EyeColourId()),
              (std::vector<Key>{Key(nQVMKRCore::kTextureOverlayResourceType, mProject->HashGroup(), 1, 0)}));
}

TEST_F(EyeColorProject, ImportFailuresEndTheJob) {
    mProject = Project();
    // No project folder yet.
    EXPECT_EQ(mProject->Import(), -5);
    RunExport();
    // An edited file gone: the step says so and the next call starts over.
    fs::remove(File(kMask));
    // The set-up succeeds although a file is gone. The next call reports it with -5, and the 0
    // after that shows that the counter was reset.
    EXPECT_EQ(mProject->Import(), 0);
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_EQ(mProject->Import(), 0);

    // The template's material missing: the set-up fails instead of listing nothing.
    auto* held = dynamic_cast<nQVMKRCore::cQVTextureOverlayEntry*>(Overlay(kGreenEyesKey).operator->());
    ASSERT_NE(held, nullptr);
    const Key material = held->Material();
    held->SetMaterial(KeyOfName("kvproj_no_such_material_txmt"));
    mProject = Project();
    EXPECT_EQ(mProject->Export(), -1);
    EXPECT_EQ(mProject->Import(), -1);
    EXPECT_EQ(mProject->Import(), -1) << "the counter is idle again";
    EXPECT_EQ(mProject->Package(), -1);
    EXPECT_TRUE(mProgram.NewSavedFiles().empty()) << "no package is left behind";
    // The change was made on the shared overlay and not on a project's copy, so it is put back by
    // hand.
    held->SetMaterial(material);
}

TEST_F(EyeColorProject, ASetUpThatListsNoTextureEndsAtTheNextCall) {
    // A material of the template with no texture parameter at all.
    cKJAutoRefCount<cIMaterialDefinition> plain(new nVXSceneGraph::cMaterialDefinition());
    // The name and the key have to agree: the key is made from this name with "_txmt" added.
    plain->SetMaterialName("kvproj_plain");
    plain->SetParameter("stdMatDiffCoef", "1,1,1,1");
    const Key plainKey = KeyOfName("kvproj_plain_txmt");
    cIVXPersistResource* resource = plain->AsISGResource()->AsIVXPersistResource();
    resource->SetKey(plainKey);
    // Registering the material in memory is enough for the project to find it by key; no package
    // has to hold it.
    ASSERT_TRUE(mProgram.mPersist->RegisterResource(plainKey, resource));
    auto* held = dynamic_cast<nQVMKRCore::cQVTextureOverlayEntry*>(Overlay(kGreenEyesKey).operator->());
    ASSERT_NE(held, nullptr);
    const Key material = held->Material();
    held->SetMaterial(plainKey);
    mProject = Project("Eyes", kNoKey);
    // With no items there is no step between: the set-up answers 0 and the next call is already
    // complete. The project has no swatch either, so no bitmap is written.
    EXPECT_EQ(RunExport(), (std::vector<int32_t>{0, 100}));
    EXPECT_TRUE(FilesIn(Folder(), ".bmp").empty());
    // The import lists nothing: the next call reads nothing and ends the job; the one after starts anew.
    EXPECT_EQ(mProject->Import(), 0);
    // Unlike the export, an import with nothing listed fails, since it has no texture to build an
    // eye colour from.
    EXPECT_EQ(mProject->Import(), -1);
    EXPECT_EQ(mProgram.mController.mCalls, std::vector<std::string>{}) << "no final stage ran";
    EXPECT_EQ(mProject->Import(), 0);
    held->SetMaterial(material);
}

TEST_F(EyeColorProject, PreviewIsAnAdultWithTheNewEyeColour) {
    // An operation from before the preview, which must not survive it.
    mFace->PushOverlayOperation("an earlier overlay", true);
    mProject = Project();
    RunExport();
    // Has to be in place before SetupPreview, as it records the cursor changes checked below.
    vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
    // Called straight after the export, with no import by the test. The import entry found below
    // shows that the preview ran the import itself, on files nobody edited.
    mProject->SetupPreview();
    EXPECT_EQ(windows->Cursors().SetCursorIds(), (std::vector<uint32_t>{15, 1})) << "busy while it is built";
    const auto& merged = mProgram.mController.mMerged;
    EXPECT_EQ(merged.age, 0x08u);
    EXPECT_EQ(merged.gender, 0x01u);
    EXPECT_EQ(merged.species, 1u);
    EXPECT_EQ(merged.category, 0x40u);
    EXPECT_EQ(merged.stretch, 1.0F);
    EXPECT_EQ(merged.skeleton, KeyOfName("auskel_cres"));
    // The skin comes from the controller's mannequin tone, not from the eye template.
    EXPECT_EQ(merged.skinColour, mProgram.mController.mMannequinTone);
    EXPECT_EQ(mProgram.mController.mLookAt, (std::vector<uint32_t>{0x08, 0x01, 0x02}));
    EXPECT_EQ(mProgram.mController.mCalls.back(), "SetLookatTarget");
    // The earlier operations are gone; the import put the new colour on.
    ASSERT_NE(mProject->ImportEntry(), nullptr);
    const auto& operations = mFace->TestOperations();
    // The two are the import's own pair, old colour off and new colour on; had the earlier
    // operation stayed, there would be three.
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[1].name, mProject->EyeColourId().ToString());
    EXPECT_EQ(mProgram.mController.mPreview->EyeColor(), mProject->EyeColourId());
}

TEST_F(EyeColorProject, PackagingWritesTheEyesIntoTheSavedCharactersFolder) {
    mProject = Project();
    RunExport();
    EditFiles();
    ASSERT_EQ(RunImport().back(), 100);
    const Key importSwatch = mProject->ImportSwatchKey();
    {
        // Fixes the generated id so that the file name can be written out below. The scope ends
        // before the second packaging, which needs a different id to get a file of its own.
        nJQProjectTest::FixedGuids guids;
        EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 50, 100}));
    }
    EXPECT_EQ(mProgram.NewSavedFiles(), (std::vector<std::string>{"a97aff4d_Eyes.package"}));
    EXPECT_EQ(mProject->ImportSwatchKey(), importSwatch) << "packaging keeps the import's swatch";
    // Group and prefix are read again after packaging, so the keys below are those of the packaged
    // resources.
    const uint32_t group = mProject->HashGroup();
    const Key entryKey(nQVMKRCore::kTextureOverlayResourceType, group, 1, 0);
    const Key stringsKey(0x53545223, group, 1, 0);
    const Key fragmentKey(0x0C560F39, group, 1, 0);
    const Key swatchKey(0x856DDBAC, group, 1, 0);
    const std::string prefix = mProject->HashPrefix().ToChar();
    cKJAutoRefCount<cIVXPersistDBSegment> package = Package(mProgram.SavedFolder(), "a97aff4d_Eyes");
    // Eight resources: the same six kinds as an import with a swatch, plus the strings and the
    // fragment that presents the overlay.
    std::vector<Key> expected = {entryKey,   Key(0xAC506764, group, 1, 0),          KeyOfName(prefix + "EyeMaterial_txmt"),
                                 swatchKey,  KeyOfName(prefix + kBase + "_txtr"), KeyOfName(prefix + kMask + "_txtr"),
                                 stringsKey, fragmentKey};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(KeysOf(package), expected);

    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry = Overlay(entryKey);
    ASSERT_NE(entry, nullptr);
    // The imported overlay had flags 9; the packaged one has 8, so the lowest bit is clear.
    EXPECT_EQ(entry->AsIQVSkinEntryBase()->Flags(), 8u);
    EXPECT_EQ(entry->AsIQVSkinEntryBase()->GeneticValue(), 0.0F);
    cKJAutoRefCount<cIQVStringSet> strings;
    ASSERT_TRUE(mProgram.mPersist->GetResource(stringsKey, cIQVStringSet::kIID, strings.AsPPVoidParam(), 0, nullptr));
    // The tool tip given to the project in Project() ends up as the first string of the set.
    EXPECT_STREQ(strings->GetString(1, 0).ToChar(), "Green eyes of my own");
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
    ASSERT_TRUE(mProgram.mPersist->GetResource(fragmentKey, nQVMKRCore::cIQVKivoFragment::kIID,
                                               fragment.AsPPVoidParam(), 0, nullptr));
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeCosmetics);
    ASSERT_NE(bin, nullptr);
    // The fragment ties the package together: its string index picks the tool tip, its icon is the
    // packaged swatch, its object is the new overlay and its bin is the user's cosmetics bin.
    EXPECT_EQ(fragment->StringIndex(), 1);
    EXPECT_EQ(fragment->IconKey(), swatchKey);
    EXPECT_EQ(fragment->ObjectKey(), entryKey);
    EXPECT_EQ(fragment->BinKey(), bin->GetKey());
    EXPECT_TRUE(mProgram.mSkins->IsSegmentInCatalog(package));
    // Just the bin that received the new entry is cleared, and once.
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));

    // A second packaging makes a second package of a fresh id.
    EXPECT_EQ(RunPackage().back(), 100);
    EXPECT_EQ(mProgram.NewSavedFiles().size(), 2u);
    // Neither packaging may leave a partly written file beside the finished packages.
    EXPECT_EQ(FilesIn(mProgram.SavedFolder(), ".part"), std::vector<std::string>{});
}

} // namespace
