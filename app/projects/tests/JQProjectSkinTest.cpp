// The clothing project on the sample top: its record, export, import of files edited by outside programs,
// preview and packaging, through the real persistence system, catalogs and content registry.

#include "app/projects/JQProjectSkin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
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
using nPendra::cJQProjectSkin;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;
using Key = cVXPersistResourceKey;

// Each stem is a material subset, a tilde and a texture parameter of that subset. The same string
// names the edited file (stem plus ".bmp", or "_alpha.bmp" for the alpha) and, behind the
// project's hash prefix and before "_txtr", the imported texture.
constexpr const char* kBodyBase = "body~stdMatBaseTextureName";
constexpr const char* kTopNormal = "top~stdMatNormalMapTextureName";
constexpr const char* kTopBase = "top~stdMatBaseTextureName";

bool Exists(const std::string& path) {
    return fs::exists(path);
}

// Starts a whole sample program for each test and drives one project through it. The jobs advance
// by repeated calls, so the helpers below either run a job to its end or collect the result of
// each call: 0 for the set-up, a percentage for a step, 100 for the end, a negative number for a
// failure.
class SkinProject : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mProgram.Start()); }
    // The project is released before the program stops, so its destructor still runs while the
    // services it works with are up.
    void TearDown() override {
        mProject = nullptr;
        mProgram.Stop();
    }

    std::string File(const std::string& stem) const { return mProgram.ProjectFolder() + stem + ".bmp"; }

    // Runs an export to its end (after the last call of a finished one).
    void ExportAll() {
        // A finished export answers 100 once more before a new one begins. When an earlier export
        // left that answer waiting, the first call takes it and the second is the set-up; on a
        // fresh project the first call is already the set-up and gives 0.
        int32_t first = mProject->Export();
        if (first == 100) {
            first = mProject->Export();
        }
        ASSERT_EQ(first, 0);
        // The loop starts from the set-up's 0 and calls until 100. A negative result stops it
        // through the assertion, which leaves this helper but not the calling test.
        for (int32_t result = 0; result != 100;) {
            result = mProject->Export();
            ASSERT_GE(result, 0);
        }
    }
    // Collects results up to and including the one that ends the job, so a test can compare the
    // whole sequence. An import already under way is continued, not restarted. The limit of 10
    // results keeps a job that fails to end from hanging the test.
    std::vector<int32_t> RunImport() {
        std::vector<int32_t> results{mProject->Import()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 10) {
            results.push_back(mProject->Import());
        }
        return results;
    }
    // The project's own package, as the persistence system holds it.
    cKJAutoRefCount<cIVXPersistDBSegment> ProjectPackage() {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             mProgram.ProjectFolder().c_str(), "Shirt",
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
    // The result of the lookup is not checked here: a texture that is not found shows as a null
    // pointer, which callers test for.
    cKJAutoRefCount<cIImageData> Texture(const std::string& name) {
        cKJAutoRefCount<cIImageData> image;
        mProgram.mPersist->GetResource(KeyOfName(name), cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr);
        return image;
    }
    // Edits the exported files: ImageMagick negates the body's colours and levels the top's alpha, Pillow
    // repaints the normal map in one colour.
    void EditFiles() {
        // The commands write over their own input. The truecolor type and the BMP3 prefix make
        // ImageMagick write a plain version 3 bitmap with full colour pixels; left to itself it
        // may pick a palette for an image with few colours, such as a grey alpha mask.
        RunMagick("'" + File(kBodyBase) + "' -negate -type truecolor BMP3:'" + File(kBodyBase) + "'");
        RunMagick("'" + File(std::string(kTopBase) + "_alpha") + "' -level 20%,80% -type truecolor BMP3:'" +
                  File(std::string(kTopBase) + "_alpha") + "'");
        // The box is (0, 0) joined to the image's size, so the paste covers the whole picture. One
        // flat colour also survives block compression with little error, which the pixel check of
        // the normal map relies on.
        RunPillow("image = Image.open(sys.argv[1]).convert('RGB'); image.paste((200, 40, 120), "
                  "(0, 0) + image.size); image.save(sys.argv[1])",
                  File(kTopNormal));
    }
    // The texture's pixels against the files: colours from the colour file, alpha from the alpha file
    // when there is one; `tolerance` for compressed formats.
    void ExpectPixels(cIImageData* stored, const std::string& stem, bool withAlpha, int tolerance) {
        // The conversion to ARGB8888 changes the image it is called on. Working on a clone leaves
        // the stored texture, and the format a test may still ask for, as they were.
        ASSERT_NE(stored, nullptr) << stem;
        cKJAutoRefCount<cIImageData> image;
        ASSERT_TRUE(stored->Clone(image.AsPPTypeParam()));
        ASSERT_TRUE(image->ChangeFormat(cIImageData::kFormatARGB8888));
        const tRGB colours = PillowRGB(File(stem));
        const tRGB alphas = withAlpha ? PillowRGB(File(stem + "_alpha")) : tRGB();
        const uint32_t width = image->Width(0);
        // Pillow gives three bytes per pixel, so a 4 by 2 image must give 24. The check stops a
        // file and a texture of different sizes from being compared byte by byte.
        ASSERT_EQ(colours.size(), size_t{width} * image->Height(0) * 3);
        // A null alpha pointer is passed for textures without an alpha file, such as the normal
        // map.
        EXPECT_LE(WorstDifference(image, colours, withAlpha ? &alphas : nullptr), tolerance) << stem;
    }

    // A skin entry of the user's downloads, in the package `packageName`: the sample top's fields with one
    // override of `subset` naming the "KivoSkin" material `materialName`, whose one parameter is given; saved
    // under `key`. The package, the entry and its override stay the test's to change.
    struct tDownloadedSkin {
        // Holding all three references lets a test point the override at another material and save
        // the entry into the same package again.
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry;
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> override;
    };
    // Builds the resources in the order they refer to each other: package, material, then the
    // entry whose override holds the material's key. The assertions here end just this helper, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void DownloadedSkin(const char* packageName, const std::string& materialName, const char* parameter,
                        const char* value, const char* subset, const Key& key, tDownloadedSkin& made) {
        const std::string folder = mProgram.Layout().userDataDir + "Downloads/";
        fs::create_directories(folder);
        ASSERT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID,
                                                             made.package.AsPPVoidParam(), 1, folder.c_str(),
                                                             packageName, cIQVPersistSystem::kSegmentTypePackage,
                                                             true));
        cKJAutoRefCount<cIMaterialDefinition> material(new nVXSceneGraph::cMaterialDefinition());
        material->SetMaterialName(materialName.c_str());
        material->SetDefinition("KivoSkin");
        material->SetParameter(parameter, value);
        // The resource name carries the "_txmt" suffix while the material's own name does not. The
        // override below hashes the same suffixed name; if the two differed, the override would
        // point at nothing.
        ASSERT_TRUE(material->AsISGResource()->SetNameAndSegment((materialName + "_txmt").c_str(), made.package));
        material->AsISGResource()->SetDirty(true);
        ASSERT_TRUE(material->AsISGResource()->Serialize());
        made.entry = new nQVMKRCore::cQVSkinEntry();
        made.entry->CopyData(mProgram.Entry(kSampleTopKey)->AsIQVSkinEntryBase());
        // The copy brings the sample top's own overrides along. They are dropped first so that the
        // new entry ends with exactly one.
        made.entry->ClearOverrides();
        made.override = new nQVMKRCore::cQVSkinMaterialOverride();
        made.override->SetSubsetName(subset);
        made.override->SetResourceKey(KeyOfName(materialName + "_txmt"));
        made.entry->AddOverride(made.override);
        // The copied fields include no usable identity for a new resource, so the key is set after
        // the copy and before the save.
        made.entry->SetKey(key);
        ASSERT_TRUE(mProgram.mPersist->SaveResource(made.entry->AsIQVSkinEntryBase(), made.package));
    }

    // Declared before the project, so the project is destroyed first when a test object goes away.
    SkinProjectProgram mProgram;
    cKJAutoRefCount<cJQProjectSkin> mProject;
};

TEST_F(SkinProject, AnswersItsInterfacesAndKeepsFlagsAndTemplate) {
    // The id that asks the factory for this project and the type the project reports are different
    // numbers; the two lines pin both.
    cKJAutoRefCount<nPendra::cIJQProject> made(nPendra::CreateProjectOfType(0x6CC631BF));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->ProjectType(), 0xECAE1B68u);
    cKJAutoRefCount<nPendra::cIJQProjectSkin> skin;
    ASSERT_TRUE(made->QueryInterface(0x6CC631BA, skin.AsPPVoidParam()));
    // Going from the skin interface back to the project interface must give the very pointer the
    // factory returned, so both interfaces belong to one object.
    cKJAutoRefCount<nPendra::cIJQProject> back;
    ASSERT_TRUE(skin->QueryInterface(nPendra::cIJQProject::kIID, back.AsPPVoidParam()));
    EXPECT_EQ(back.operator nPendra::cIJQProject*(), made.operator nPendra::cIJQProject*());
    EXPECT_EQ(skin->Template(), nullptr);
    EXPECT_EQ(skin->ImportKey(), Key(0, 0, 0, 0));
    // Without a template the three jobs refuse at their first call with -1 and do not begin.
    EXPECT_EQ(skin->Export(), -1) << "no template";
    EXPECT_EQ(skin->Import(), -1);
    EXPECT_EQ(skin->Package(), -1);
    // The values are wider than the sample's flags on purpose. 0x12345 needs 17 bits and 0x1FF
    // needs 9, so a field or setter that cut them to 16 or 8 bits would be noticed.
    skin->SetCategory(0x12345);
    skin->SetOutfit(0x1FF);
    skin->SetAge(0x3F);
    skin->SetGender(7);
    EXPECT_EQ(skin->Category(), 0x12345u);
    EXPECT_EQ(skin->Outfit(), 0x1FFu);
    EXPECT_EQ(skin->Age(), 0x3Fu);
    EXPECT_EQ(skin->Gender(), 7u);

    // The template is the resource manager's own entry, never the caller's object.
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> copy(new nQVMKRCore::cQVSkinEntry());
    // The copy has the sample top's fields and key but is a separate object. Passing it shows that
    // the setter uses the key to look the entry up and does not keep the pointer it was given.
    copy->CopyData(mProgram.Entry(kSampleTopKey)->AsIQVSkinEntryBase());
    copy->SetKey(kSampleTopKey);
    skin->SetTemplate(copy);
    ASSERT_NE(skin->Template(), nullptr);
    // The copy is first cast to the interface that Template returns, and both sides are then
    // compared as plain addresses. Without that cast the addresses of two different base types
    // could differ even for one object.
    EXPECT_NE(static_cast<const void*>(skin->Template()),
              static_cast<const void*>(static_cast<nQVMKRCore::cIQVSkinEntry*>(copy.operator nQVMKRCore::cQVSkinEntry*())));
    EXPECT_EQ(skin->Template(), mProgram.Entry(kSampleTopKey).operator nQVMKRCore::cIQVSkinEntry*());
    copy->SetKey(Key(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup, 999, 0));
    skin->SetTemplate(copy);
    EXPECT_EQ(skin->Template(), nullptr) << "a key that names no entry leaves no template";
    // The lookup above already left no template, so a valid one is set first. Only then does the
    // null result below show that passing null clears it.
    skin->SetTemplate(mProgram.Entry(kSampleTopKey));
    skin->SetTemplate(nullptr);
    EXPECT_EQ(skin->Template(), nullptr);
}

TEST_F(SkinProject, RecordKeepsFlagsAndTemplateKey) {
    mProject = mProgram.Project();
    cVXPropertySetString set;
    mProject->FillProperties(set);
    // The expected flags are those the sample project is made with. The template is stored as
    // three numbers, type, group and instance, which together form its key.
    const std::pair<const char*, uint32_t> written[] = {
        {"templaterestypeid", nQVMKRCore::kSkinResourceType},
        {"templategroupid", nQVSampleGame::kCharacterGroup},
        {"templateid", kSampleTop},
        {"category", 0x001},
        {"outfit", 0x04},
        {"gender", 0x01},
        {"age", 0x08},
        {"projecttype", 0xECAE1B68},
    };
    // Each key is traced by name, so a failure tells which property is missing or wrong.
    for (const auto& [key, value] : written) {
        SCOPED_TRACE(key);
        AnyUint32 holder;
        ASSERT_TRUE(set.Value(ibasic_string<char>(key), &holder));
        EXPECT_EQ(holder.Get(), value);
    }

    // A fresh object reads the record. Its template equals the first project's as a pointer
    // because both resolve the stored key to the resource manager's one entry.
    cKJAutoRefCount<cJQProjectSkin> read(new cJQProjectSkin());
    read->ReadProperties(set);
    EXPECT_STREQ(read->Name(), "Shirt");
    EXPECT_EQ(read->Age(), 0x08u);
    EXPECT_EQ(read->Gender(), 0x01u);
    EXPECT_EQ(read->Outfit(), 0x04u);
    EXPECT_EQ(read->Category(), 0x001u);
    EXPECT_EQ(read->Template(), mProject->Template());

    // Absent values leave the fields; an instance of 0 leaves the template; a key naming nothing clears it.
    cVXPropertySetString partial;
    // Only the instance is given, as 0, next to a new age. The age changes, while the category and
    // the template from the full record stay, which separates "not in the record" from "set to
    // nothing".
    partial.SetValue(ibasic_string<char>("templateid"), AnyUint32(0));
    partial.SetValue(ibasic_string<char>("age"), AnyUint32(0x10));
    read->ReadProperties(partial);
    EXPECT_EQ(read->Age(), 0x10u);
    EXPECT_EQ(read->Category(), 0x001u);
    EXPECT_EQ(read->Template(), mProject->Template());
    // The full key is now given, but instance 999 exists nowhere, so the lookup fails and the old
    // template must not survive it.
    partial.SetValue(ibasic_string<char>("templaterestypeid"), AnyUint32(nQVMKRCore::kSkinResourceType));
    partial.SetValue(ibasic_string<char>("templategroupid"), AnyUint32(nQVSampleGame::kCharacterGroup));
    partial.SetValue(ibasic_string<char>("templateid"), AnyUint32(999));
    read->ReadProperties(partial);
    EXPECT_EQ(read->Template(), nullptr);

    // A project without a template writes no template key.
    cVXPropertySetString bare;
    cKJAutoRefCount<cJQProjectSkin> none(new cJQProjectSkin());
    none->FillProperties(bare);
    AnyUint32 holder;
    // The flags are still written without a template, so the missing template key is a choice and
    // not an empty record.
    EXPECT_FALSE(bare.Value(ibasic_string<char>("templateid"), &holder));
    EXPECT_TRUE(bare.Value(ibasic_string<char>("age"), &holder));
}

// The two questions are answered apart from each other: a normal map is both a texture and a bump
// map, a bump scale with a plain number is a bump map by name but no texture, and a texture name
// without a value is no texture at all.
TEST(SkinProjectRules, ClassifiesParametersWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* value;
        bool texture;
        bool bump;
    } const cases[] = {
        {"stdMatBaseTextureName", "a", true, false},
        {"STDMATBASETEXTURENAME", "a", true, false},
        {"stdMatNormalMapTextureName", "a", true, true},
        {"myNORMALMAPTextureName", "a", true, true},
        {"BumpTextureName", "a", true, true},
        {"stdMatBaseTextureName", nullptr, false, false},
        {"stdMatDiffCoef", "1,1,1", false, false},
        {"stdMatBumpScale", "2", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nPendra::nSkinRules::IsTextureParameter(c.name, c.value), c.texture);
        EXPECT_EQ(nPendra::nSkinRules::IsBumpMap(c.name), c.bump);
    }
}

// The percentage is the finished share, cut and not rounded. With 1 of 3 remaining, 2/3 gives
// 66.67 and so 66; with 1 of 7 remaining, 6/7 gives 85.7 and so 85, where rounding would give 86.
TEST(SkinProjectRules, ProgressIsTruncatedInSinglePrecision) {
    struct Case {
        int32_t remaining;
        int32_t count;
        int32_t progress;
    } const cases[] = {{2, 3, 33}, {1, 3, 66}, {0, 3, 100}, {0, 1, 100}, {6, 7, 14}, {1, 7, 85}, {2, 10, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.remaining) + " of " + std::to_string(c.count));
        EXPECT_EQ(cJQProjectSkin::Progress(c.remaining, c.count), c.progress);
    }
}

TEST_F(SkinProject, ExportWritesTheTexturesLastFirst) {
    mProject = mProgram.Project();
    // The set-up is a step of its own: it makes the folder but writes no texture. Three textures
    // follow, one per call, so the next results are 1/3, 2/3 and 3/3 as 33, 66 and 100.
    EXPECT_EQ(mProject->Export(), 0);
    EXPECT_TRUE(fs::is_directory(mProgram.ProjectFolder())) << "the set-up makes the folder";
    EXPECT_TRUE(fs::is_empty(mProgram.ProjectFolder()));
    EXPECT_EQ(mProject->Export(), 33);
    EXPECT_TRUE(Exists(File(kBodyBase)));
    EXPECT_TRUE(Exists(File(std::string(kBodyBase) + "_alpha")));
    EXPECT_FALSE(Exists(File(kTopNormal)));
    EXPECT_EQ(mProject->Export(), 66);
    EXPECT_TRUE(Exists(File(kTopNormal)));
    EXPECT_FALSE(Exists(File(std::string(kTopNormal) + "_alpha"))) << "a normal map has no alpha file";
    EXPECT_FALSE(Exists(File(kTopBase)));
    EXPECT_EQ(mProject->Export(), 100);
    EXPECT_TRUE(Exists(File(kTopBase)));
    EXPECT_TRUE(Exists(File(std::string(kTopBase) + "_alpha")));

    // The files are the template's textures as ImageMagick reads them.
    EXPECT_EQ(nJQImageTest::MagickRGB(File(kBodyBase)), PillowRGB(File(kBodyBase)));
    // Pairs each file name with its size, so a file that was added, removed or changed in length
    // shows up. The names are sorted because a directory is listed in no fixed order.
    const auto listing = [this]() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mProgram.ProjectFolder())) {
            names.push_back(entry.path().filename().string() + ":" + std::to_string(fs::file_size(entry)));
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> written = listing();
    // Two textures with a colour and an alpha file each, and the normal map with its colour file
    // alone, make five.
    EXPECT_EQ(written.size(), 5u);
    // The finished job repeats its 100 once and leaves the files alone; the call after that begins
    // again. ExportAll allows for this extra answer.
    EXPECT_EQ(mProject->Export(), 100) << "nothing left";
    EXPECT_EQ(listing(), written);
    EXPECT_EQ(mProject->Export(), 0) << "a new export";
}

TEST_F(SkinProject, ImportReadsTheEditedFilesIntoTheProjectPackage) {
    mProject = mProgram.Project();
    ExportAll();
    EditFiles();
    // The import runs in the same rhythm as the export: one call for the set-up, then one per
    // texture.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 33, 66, 100}));

    // The prefix and the group are read after the import because the import chooses them; a later
    // import chooses new ones.
    const std::string prefix = mProject->HashPrefix().ToChar();
    const uint32_t group = mProject->HashGroup();
    const Key entryKey(nQVMKRCore::kSkinResourceType, group, 1, 0);
    EXPECT_EQ(mProject->ImportKey(), entryKey);
    EXPECT_TRUE(Exists(mProgram.ProjectFolder() + "Shirt.package"));
    // Seven resources are expected: two cloned materials, three textures, the skin entry, and one
    // of type 0xAC506764 that shares the entry's group and instance. Both key lists are compared
    // in sorted order, so the order of saving does not matter here.
    std::vector<Key> expected = {KeyOfName(prefix + "top_txmt"),
                                 KeyOfName(prefix + "body_txmt"),
                                 KeyOfName(prefix + kTopBase + "_txtr"),
                                 KeyOfName(prefix + kTopNormal + "_txtr"),
                                 KeyOfName(prefix + kBodyBase + "_txtr"),
                                 entryKey,
                                 Key(0xAC506764, group, 1, 0)};
    std::sort(expected.begin(), expected.end());
    cKJAutoRefCount<cIVXPersistDBSegment> package = ProjectPackage();
    EXPECT_EQ(KeysOf(package), expected);

    // The clones name the new textures; the entry names the clones.
    cKJAutoRefCount<cIMaterialDefinition> top = nPendra::nSkinRules::Material(KeyOfName(prefix + "top_txmt"));
    ASSERT_NE(top, nullptr);
    // A material names its texture without the "_txtr" suffix, although the texture's key is made
    // from the name with it. Both names carry the project's prefix, so the clone no longer refers
    // to the template's textures.
    EXPECT_STREQ(top->ParameterValue("stdMatBaseTextureName"), (prefix + kTopBase).c_str());
    EXPECT_STREQ(top->ParameterValue("stdMatNormalMapTextureName"), (prefix + kTopNormal).c_str());
    nQVMKRCore::tMaterialOverrideList overrides;
    mProject->ImportEntry()->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_STREQ(overrides[0]->Subset(), "body") << "clones are saved in subset order";
    EXPECT_EQ(overrides[0]->ResourceKey(), KeyOfName(prefix + "body_txmt"));
    EXPECT_STREQ(overrides[1]->Subset(), "top");
    // The category and outfit on the new entry are the ones set on the project.
    EXPECT_EQ(mProject->ImportEntry()->Category(), 0x001);
    EXPECT_EQ(mProject->ImportEntry()->Outfit(), 0x04);

    // The textures hold the edited pixels, read fresh from the file.
    cIVXPersistResourceManager* manager = mProgram.mPersist->AsIVXPersistResourceManager();
    // Without this the lookups below could return the objects the import left registered in
    // memory, and a texture written wrongly to the package would go unnoticed.
    for (const char* stem : {kTopBase, kTopNormal, kBodyBase}) {
        manager->UnregisterResource(KeyOfName(prefix + stem + "_txtr"));
    }
    cKJAutoRefCount<cIImageData> topBase = Texture(prefix + kTopBase + "_txtr");
    ASSERT_NE(topBase, nullptr);
    // An uncompressed format keeps the pixels exactly, so the comparison below allows no
    // difference. The DXT1 normal map stores its block colours with 5 or 6 bits per channel and is
    // given a tolerance of 8.
    EXPECT_EQ(topBase->Format(), cIImageData::kFormatARGB8888);
    ExpectPixels(topBase, kTopBase, true, 0);
    ExpectPixels(Texture(prefix + kBodyBase + "_txtr"), kBodyBase, true, 0);
    cKJAutoRefCount<cIImageData> normal = Texture(prefix + kTopNormal + "_txtr");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->Format(), cIImageData::kFormatDXT1) << "the normal map counts as a colour texture";
    ExpectPixels(normal, kTopNormal, false, 8);

    // A second import replaces the package: only its own hash group is left.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 33, 66, 100}));
    // The new import takes a new group, so a resource left over from the first would be told apart
    // by its group in the loop below, and would also raise the count.
    EXPECT_NE(mProject->HashGroup(), group);
    package = ProjectPackage();
    const std::vector<Key> second = KeysOf(package);
    EXPECT_EQ(second.size(), expected.size());
    for (const Key& key : second) {
        EXPECT_EQ(key.group, mProject->HashGroup()) << std::hex << key.type;
    }
    EXPECT_EQ(mProject->ImportKey(), Key(nQVMKRCore::kSkinResourceType, mProject->HashGroup(), 1, 0));
}

TEST_F(SkinProject, FailuresEndTheJobAndTheNextCallStartsOver) {
    mProject = mProgram.Project();
    // The project folder does not exist yet.
    EXPECT_EQ(mProject->Import(), -5);
    // The sample project has a template, so this is not the -1 of a job that cannot begin: a
    // missing folder or file is reported as -5.
    EXPECT_EQ(mProject->Package(), -5);
    ExportAll();

    // A missing edited file fails at its own step; the next call sets up anew.
    fs::remove(File(kTopNormal));
    // Textures are imported in export order. The set-up gives 0, the body's colours give 33, and
    // the normal map, second in line, is where the missing file is met.
    EXPECT_EQ(mProject->Import(), 0);
    EXPECT_EQ(mProject->Import(), 33);
    EXPECT_EQ(mProject->Import(), -5);
    // The import is left under way after its set-up, so that the folder can be removed between two
    // steps of the same job.
    EXPECT_EQ(mProject->Import(), 0);

    // The folder deleted under a project: the step finds its file gone, the next set-up the folder.
    fs::remove_all(mProgram.ProjectFolder());
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_EQ(mProject->Import(), -5);
    EXPECT_EQ(mProject->Package(), -5);

    // A project name that is not one folder name is refused before anything is written.
    mProject->SetName("../Escape");
    // The export run earlier in this test still has its closing 100 to give, and that answer does
    // not look at the name. The name is judged by the set-up that follows.
    EXPECT_EQ(mProject->Export(), 100) << "the finished export's last call";
    EXPECT_EQ(mProject->Export(), -1);
    // Project folders lie in "Projects/" below the user's data folder, so following "../Escape"
    // would have made the folder right here.
    EXPECT_FALSE(Exists(mProgram.Layout().userDataDir + "Escape"));
}

// A skin entry whose only material has no texture parameter, in a package of the user's downloads.
TEST_F(SkinProject, TemplateWithoutTexturesExportsNothingAndDoesNotImport) {
    // The group is made up for this test, so the key does not collide with the sample's character
    // group.
    const Key plainKey(nQVMKRCore::kSkinResourceType, 0x7F00ABCD, 1, 0);
    tDownloadedSkin plain;
    ASSERT_NO_FATAL_FAILURE(DownloadedSkin("Plain", "plain", "stdMatDiffCoef", "1,1,1", "top", plainKey, plain));

    mProject = mProgram.Project();
    mProject->SetTemplate(mProgram.Entry(plainKey));
    ASSERT_NE(mProject->Template(), nullptr);
    // With no textures the export is just its set-up and its end, with no percentage between. The
    // import and the packaging treat the same template as a failure, because they would have
    // nothing to replace.
    EXPECT_EQ(mProject->Export(), 0);
    EXPECT_EQ(mProject->Export(), 100);
    EXPECT_EQ(mProject->Import(), -1);
    EXPECT_EQ(mProject->Import(), -1) << "each call starts over";
    EXPECT_EQ(mProject->Package(), -1);
    EXPECT_EQ(mProgram.NewSavedFiles(), std::vector<std::string>{}) << "a failed packaging leaves no file";

    // An override whose material is missing fails the set-ups.
    plain.override->SetResourceKey(KeyOfName("missing_txmt"));
    // The changed override is put back as the entry's only one and the entry is saved into its
    // package, so that the lookup below meets the key that names no material.
    plain.entry->ClearOverrides();
    plain.entry->AddOverride(plain.override);
    ASSERT_TRUE(mProgram.mPersist->SaveResource(plain.entry->AsIQVSkinEntryBase(), plain.package));
    mProject->SetTemplate(mProgram.Entry(plainKey));
    EXPECT_EQ(mProject->Export(), -1);
    EXPECT_EQ(mProject->Import(), -1);
}

} // namespace

namespace {

// An entry of the user's downloads whose subset and parameter names are paths: the files are named from
// them as one component each, inside the project folder, the same way on export and import.
TEST_F(SkinProject, GameDataNamesStayInsideTheProjectFolder) {
    const Key pathsKey(nQVMKRCore::kSkinResourceType, 0x7F00ABCE, 1, 0);
    tDownloadedSkin paths;
    // Both the subset and the parameter contain path parts. The parameter still ends in
    // "TextureName" and has a value, so it counts as a texture and gets files.
    ASSERT_NO_FATAL_FAILURE(DownloadedSkin("Paths", "paths", "../../escapeTextureName", "kvproj_topbody-base",
                                           "../x", pathsKey, paths));

    mProject = mProgram.Project();
    mProject->SetTemplate(mProgram.Entry(pathsKey));
    ExportAll();
    const std::vector<std::string> inside = [this] {
        std::vector<std::string> names;
        // The whole user data folder is searched, not just the project's. Used as a plain path
        // from "Projects/Shirt/", this stem would end up as "Projects/escapeTextureName.bmp",
        // which this search would find.
        for (const auto& file : fs::recursive_directory_iterator(mProgram.Layout().userDataDir)) {
            const std::string path = file.path().string();
            if (path.find("escape") != std::string::npos) {
                names.push_back(path.substr(mProgram.Layout().userDataDir.size()));
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }();
    // In each of the two names a leading dot and every slash turn into an underscore: "../x"
    // becomes "_._x" and "../../escapeTextureName" becomes "_._.._escapeTextureName". The tilde
    // joins them afterwards, and what is left is a single file name.
    EXPECT_EQ(inside, (std::vector<std::string>{"Projects/Shirt/_._x~_._.._escapeTextureName.bmp",
                                                "Projects/Shirt/_._x~_._.._escapeTextureName_alpha.bmp"}));
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 100})) << "the import reads the same files";
    // The resource names keep the game's names: they never become paths.
    const std::string texture = std::string(mProject->HashPrefix().ToChar()) + "../x~../../escapeTextureName_txtr";
    // The texture is looked up under the unchanged subset and parameter names; only the file names
    // were rewritten.
    EXPECT_NE(Texture(texture), nullptr);
}

TEST_F(SkinProject, PreviewCharacterIsChosenFromTheProjectsFlags) {
    // The project's fields may hold several bits, but the preview character needs one age, one
    // gender and one category. In the rows, 0x0C (0x04 and 0x08) gives 0x04, 0x21 gives 0x20, and
    // category 0x208 gives 0x200. An empty field falls back to a default: age 0x08 or gender 0x01.
    struct Case {
        const char* name;
        uint32_t age, gender, category;
        uint32_t previewAge, previewGender, previewCategory;
        const char* skeleton;
        float stretch;
    } const cases[] = {
        {"teen and adult preview as a teen", 0x0C, 0x01, 0x001, 0x04, 0x01, 0x001, "auskel_cres", 0.94F},
        {"the sixth age is tested first", 0x21, 0x01, 0x001, 0x20, 0x01, 0x001, "buskel_cres", 1.0F},
        {"no age is an adult", 0, 0x02, 0x001, 0x08, 0x02, 0x001, "auskel_cres", 1.0F},
        {"a toddler", 0x01, 0x01, 0x001, 0x01, 0x01, 0x001, "puskel_cres", 1.0F},
        {"a child", 0x02, 0x01, 0x001, 0x02, 0x01, 0x001, "cuskel_cres", 1.0F},
        {"both genders give the first", 0x08, 0x03, 0x001, 0x08, 0x01, 0x001, "auskel_cres", 1.0F},
        {"no gender gives the first", 0x08, 0, 0x001, 0x08, 0x01, 0x001, "auskel_cres", 1.0F},
        {"gym before swim", 0x08, 0x01, 0x208, 0x08, 0x01, 0x200, "auskel_cres", 1.0F},
        {"naked is not offered", 0x08, 0x01, 0x080, 0x08, 0x01, 0x001, "auskel_cres", 1.0F},
    };
    // The same id is expected in every row: the eye colour does not depend on the project's flags.
    cQVLID defaultEyes;
    defaultEyes.FromString("e43f3360-3a08-4755-8b83-a0d37a6c424b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mProject = mProgram.Project();
        mProject->SetAge(c.age);
        mProject->SetGender(c.gender);
        mProject->SetCategory(c.category);
        mProgram.mController.mCalls.clear();
        mProject->SetupPreview();
        const UIControllerStandIn::tMerged& merged = mProgram.mController.mMerged;
        EXPECT_EQ(merged.age, c.previewAge);
        EXPECT_EQ(merged.gender, c.previewGender);
        EXPECT_EQ(merged.category, c.previewCategory);
        EXPECT_EQ(merged.species, 1u);
        EXPECT_FLOAT_EQ(merged.stretch, c.stretch);
        EXPECT_EQ(merged.skeleton, KeyOfName(c.skeleton));
        EXPECT_EQ(merged.eyeColour, defaultEyes);
        EXPECT_EQ(merged.skinColour, mProgram.mController.mMannequinTone);
        // Without exported files the import fails and the character stays as it is.
        EXPECT_EQ(mProgram.mController.mCalls,
                  (std::vector<std::string>{"MergeWithPreviewKivo", "UpdateIndicators", "SetLightingState",
                                            "SetLookatTarget"}));
        // The camera is aimed with the age and gender chosen for the preview, not with the
        // project's raw flags.
        EXPECT_EQ(mProgram.mController.mLookAt, (std::vector<uint32_t>{c.previewAge, c.previewGender, 8}));
    }
}

TEST_F(SkinProject, PreviewWearsTheImportedTop) {
    // The face starts from the default eye colour alone.
    cKJAutoRefCount<nQVMKRCore::cQVMKRFaceSystem> face(new nQVMKRCore::cQVMKRFaceSystem());
    // The face system is registered as a service so that the preview can find it.
    ASSERT_TRUE(mProgram.mFramework.AddSystemService(face));
    // This operation must be gone afterwards. The single operation expected below is the default
    // eye colour, so the preview clears the face before it adds its own.
    face->PushOverlayOperation("an earlier overlay", true);
    mProject = mProgram.Project();
    ExportAll();
    mProject->SetupPreview();
    ASSERT_EQ(face->TestOperations().size(), 1u);
    EXPECT_EQ(face->TestOperations()[0].name, "e43f3360-3a08-4755-8b83-a0d37a6c424b");
    EXPECT_GT(face->TestOperations()[0].amount, 0.5F);
    mProgram.mFramework.RemoveSystemService(face);
    ASSERT_NE(mProgram.mController.mPreview, nullptr);
    // The test itself did not call Import, so a key here can only come from the preview.
    ASSERT_NE(mProject->ImportKey(), Key(0, 0, 0, 0)) << "the preview ran the import";
    // The list is asked for with the sample project's own outfit 0x04 and category 0x001, the slot
    // in which the imported top has to be worn.
    const nQVMKRCore::tResourceKeyList* tops = mProgram.mController.mPreview->GetEntryList(0x04, 0x001);
    ASSERT_NE(tops, nullptr);
    EXPECT_NE(std::find(tops->begin(), tops->end(), mProject->ImportKey()), tops->end());
    EXPECT_EQ(mProgram.mController.mPreview->ActiveCategory(), 0x001);
    EXPECT_EQ(mProgram.mController.mUpdatedCategory, 0x001);
    // Compared with the preview whose import fails, there is one more call: UpdatePreviewKivo,
    // after the character is merged and before the indicators are updated.
    EXPECT_EQ(mProgram.mController.mCalls,
              (std::vector<std::string>{"MergeWithPreviewKivo", "UpdatePreviewKivo", "UpdateIndicators",
                                        "SetLightingState", "SetLookatTarget"}));
}

// A controller that also notes which cursor shows while the preview character is merged and aimed.
class CursorNotingController : public UIControllerStandIn {
public:
    // Keeps a reference to the cursor manager, which therefore has to outlive this controller.
    explicit CursorNotingController(cIVXCursorManager& cursors) : mCursors(cursors) {}
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) override {
        mCursorsSeen.push_back(mCursors.GetCursor());
        UIControllerStandIn::MergeWithPreviewKivo(outfit);
    }
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t parts) override {
        mCursorsSeen.push_back(mCursors.GetCursor());
        UIControllerStandIn::SetLookatTarget(age, gender, parts);
    }

    cIVXCursorManager& mCursors;
    std::vector<cIVXCursor*> mCursorsSeen;
};

TEST_F(SkinProject, PreviewShowsTheWaitCursorUntilItEnds) {
    // Puts a window manager with a recording cursor manager into the framework. It is declared
    // before the controller because the controller refers to its cursors, and locals are destroyed
    // in reverse order.
    vx::testing::WinMgrStandIn::Install windows(mProgram.mFramework);
    vx::testing::RecordingCursorManager& cursors = windows->Cursors();
    CursorNotingController controller(cursors);
    // The program's own controller comes back before this one goes, however the test ends.
    struct RestoreController {
        SkinProjectProgram& program;
        ~RestoreController() {
            // The cases below replace either the application or its controller, so both are put
            // back. The guard is the last of these locals to be made and so the first to go, which
            // keeps the program from pointing at a controller that no longer exists.
            program.mFramework.SetApplication(program.mApp.get());
            program.mApp->mController = &program.mController;
        }
    } const restore{mProgram};
    mProgram.mApp->mController = &controller;
    mProject = mProgram.Project();
    ExportAll();

    mProject->SetupPreview();
    EXPECT_NE(mProject->ImportKey(), Key(0, 0, 0, 0)) << "the preview ran the import";
    // The cursor is set exactly twice: 15 for waiting at the start and 1 for the arrow at the end.
    EXPECT_EQ(cursors.SetCursorIds(), (std::vector<uint32_t>{15, 1}));
    // Two entries, one from the merge and one from the aiming, near the two ends of the work. Both
    // see the wait cursor, so it is not taken away in between.
    EXPECT_EQ(controller.mCursorsSeen, (std::vector<cIVXCursor*>{cursors.GetCursor(15), cursors.GetCursor(15)}));
    EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1));

    // Ways out before the character is built still bring the arrow back.
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the
        // program as their argument.
        void (*breakIt)(SkinProjectProgram& program);
    } const cases[] = {
        {"no UI controller", [](SkinProjectProgram& program) { program.mApp->mController = nullptr; }},
        {"an application of another program",
         [](SkinProjectProgram& program) { program.mFramework.SetApplication(&program.mSample.App()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case's missing controller is not put back before the second case changes the
        // application; both are restored after the loop.
        c.breakIt(mProgram);
        cursors.ClearSetCursorIds();
        controller.mCursorsSeen.clear();
        mProject->SetupPreview();
        EXPECT_EQ(cursors.SetCursorIds(), (std::vector<uint32_t>{15, 1}));
        // Nothing was merged or aimed, yet the cursor pair above is complete, so the arrow returns
        // on an early exit too.
        EXPECT_TRUE(controller.mCursorsSeen.empty());
        EXPECT_EQ(cursors.GetCursor(), cursors.GetCursor(1));
    }
    mProgram.mFramework.SetApplication(mProgram.mApp.get());
    mProgram.mApp->mController = &controller;

    // Without the cursor manager the preview is built all the same.
    windows->WithholdCursorManager(true);
    cursors.ClearSetCursorIds();
    controller.mCalls.clear();
    mProject->SetupPreview();
    EXPECT_TRUE(cursors.SetCursorIds().empty());
    ASSERT_FALSE(controller.mCalls.empty());
    EXPECT_EQ(controller.mCalls.front(), "MergeWithPreviewKivo");
    EXPECT_EQ(controller.mCalls.back(), "SetLookatTarget");
}

TEST_F(SkinProject, ImportWithoutTheApplicationsControllerStillWritesThePackage) {
    mProject = mProgram.Project();
    ExportAll();
    mProgram.mApp->mController = nullptr;
    // The last texture is imported and the package written before the preview is tried, so the
    // failure replaces the final 100 but leaves the file in place, as the next check shows.
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 33, 66, -1})) << "no controller: the preview cannot be shown";
    EXPECT_TRUE(Exists(mProgram.ProjectFolder() + "Shirt.package"));
    // An application of another kind is not asked for a controller at all. The preview is passed
    // over and the import counts as complete, unlike the case above, where the right application
    // has none.
    mProgram.mFramework.SetApplication(&mProgram.mSample.App());
    EXPECT_EQ(RunImport(), (std::vector<int32_t>{0, 33, 66, 100})) << "an application of another program";
}

// Adds packaging to the project fixture. A packaging is stepped like an import, but it writes into
// the saved characters' folder instead of the project's own.
class SkinPackaging : public SkinProject {
protected:
    std::vector<std::string> SavedFiles() const { return mProgram.NewSavedFiles(); }
    // The first result is whatever the next call gives, so a packaging that is already past its
    // set-up is continued: after a single 0 this returns 33, 66 and 100.
    std::vector<int32_t> RunPackage() {
        std::vector<int32_t> results{mProject->Package()};
        while (results.back() >= 0 && results.back() != 100 && results.size() < 10) {
            results.push_back(mProject->Package());
        }
        return results;
    }
    // The name is given without the ".package" ending, which the files on disk do carry.
    cKJAutoRefCount<cIVXPersistDBSegment> SavedPackage(const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        EXPECT_TRUE(mProgram.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                             mProgram.SavedFolder().c_str(), name.c_str(),
                                                             cIQVPersistSystem::kSegmentTypePackage, true));
        return package;
    }
};

TEST_F(SkinPackaging, WritesTheItemIntoTheSavedCharactersFolderAndRegistersIt) {
    // The template's flags 0x1 and 0x4 are cleared and 0x8 set, whatever they were.
    auto* base = dynamic_cast<nQVMKRCore::cQVSkinBase*>(mProgram.Entry(kSampleTopKey)->AsIQVSkinEntryBase());
    ASSERT_NE(base, nullptr);
    // 0x35 is 0x20, 0x10, 0x04 and 0x01 together. Both bits to be cleared are set, the bit to be
    // set is clear, and two others are there to show that they are left alone.
    base->SetFlags(0x35);
    mProject = mProgram.Project();
    ExportAll();
    EditFiles();
    // The key is taken before packaging, because packaging moves the project to a new hash group
    // while the import's key has to stay as it was.
    const Key importKey = [this] {
        EXPECT_EQ(RunImport().back(), 100);
        return mProject->ImportKey();
    }();
    {
        // While this object lives, ids come out in a known way, so the group and the file name
        // below can be written as constants. The inner block ends its effect before the rest of
        // the test.
        nJQProjectTest::FixedGuids guids;
        EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 33, 66, 100}));
    }
    const uint32_t group = mProject->HashGroup();
    EXPECT_EQ(group, 0x7FED2A70u);
    // The file name is the hash group in lower case hexadecimal, an underscore and the project's
    // name.
    EXPECT_EQ(SavedFiles(), (std::vector<std::string>{"7fed2a70_Shirt.package"}));
    EXPECT_EQ(mProject->ImportKey(), importKey) << "packaging keeps the import's key";
    const Key entryKey(nQVMKRCore::kSkinResourceType, group, 1, 0);
    const Key stringsKey(0x53545223, group, 1, 0);
    const Key fragmentKey(0x0C560F39, group, 1, 0);

    const std::string prefix = mProject->HashPrefix().ToChar();
    cKJAutoRefCount<cIVXPersistDBSegment> package = SavedPackage("7fed2a70_Shirt");
    std::vector<Key> keys = KeysOf(package);
    // Nine resources: the seven kinds an import writes, plus the string set and the fragment. The
    // last four share the group and instance 1 and differ in type.
    std::vector<Key> expected = {KeyOfName(prefix + "top_txmt"),          KeyOfName(prefix + "body_txmt"),
                                 KeyOfName(prefix + kTopBase + "_txtr"),  KeyOfName(prefix + kTopNormal + "_txtr"),
                                 KeyOfName(prefix + kBodyBase + "_txtr"), entryKey,
                                 Key(0xAC506764, group, 1, 0),            stringsKey,
                                 fragmentKey};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);

    // The records as the running program reads them from the renamed file.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry = mProgram.Entry(entryKey);
    ASSERT_NE(entry, nullptr);
    // From 0x35, clearing 0x5 leaves 0x30, and setting 0x8 gives 0x38.
    EXPECT_EQ(entry->AsIQVSkinEntryBase()->Flags(), (0x35u & ~0x5u) | 0x8u);
    EXPECT_EQ(entry->AsIQVSkinEntryBase()->CreatorId(), mProgram.mController.mCreator);
    nQVMKRCore::tMaterialOverrideList overrides;
    entry->MaterialOverrides(&overrides);
    ASSERT_EQ(overrides.size(), 2u);
    EXPECT_EQ(overrides[0]->ResourceKey(), KeyOfName(prefix + "body_txmt"));
    EXPECT_EQ(overrides[1]->ResourceKey(), KeyOfName(prefix + "top_txmt"));
    cKJAutoRefCount<cIQVStringSet> strings;
    ASSERT_TRUE(mProgram.mPersist->GetResource(stringsKey, cIQVStringSet::kIID, strings.AsPPVoidParam(), 0, nullptr));
    // The tooltip is string 1 of the set. The fragment below points at it by the set's key and the
    // same index 1.
    EXPECT_STREQ(strings->GetString(1, 0).ToChar(), "A shirt of my own");
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
    ASSERT_TRUE(mProgram.mPersist->GetResource(fragmentKey, nQVMKRCore::cIQVKivoFragment::kIID,
                                               fragment.AsPPVoidParam(), 0, nullptr));
    // The fragment must be filed in the user's clothing bin, so its key is fetched from the
    // running catalog and not assumed.
    nQVMKRCore::cIQVBinInfo* bin = mProgram.mBins->GetUserBin(nQVMKRCore::kBITypeClothing);
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(fragment->StringIndex(), 1);
    EXPECT_EQ(fragment->StringSetKey(), stringsKey);
    EXPECT_EQ(fragment->ObjectKey(), entryKey);
    EXPECT_EQ(fragment->BinKey(), bin->GetKey());
    EXPECT_EQ(fragment->SortIndex(), 0u);
    // The files were edited before packaging, so these are the edited pixels and not the
    // template's.
    ExpectPixels(Texture(prefix + kTopBase + "_txtr"), kTopBase, true, 0);

    // Registered with the running program.
    uint16_t product = 0xFFFF;
    EXPECT_TRUE(mProgram.mRegistry->GetProductToWhichResourceKeyBelongs(entryKey, product));
    EXPECT_EQ(product, 0);
    EXPECT_TRUE(mProgram.mSkins->IsSegmentInCatalog(package));
    EXPECT_TRUE(mProgram.mBins->IsSegmentInCatalog(package));
    EXPECT_EQ(mProgram.mController.mClearedBins, (std::vector<Key>{bin->GetKey()}));
    // The catalog lists the package's entries from its next parse on.
    mProgram.mSkins->ParseCatalog();
    // The creator is part of the query, which leaves out the sample's own skins; one result is
    // therefore exactly the packaged one.
    ivector<const nQVMKRCore::cIQVSkinEntry*> found;
    mProgram.mSkins->QuerySkins(&found, 0x08, 0x01, nullptr, nullptr, 0, 0x04, 0x001,
                                &mProgram.mController.mCreator);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(const_cast<nQVMKRCore::cIQVSkinEntry*>(found[0])->AsIQVSkinEntryBase()->GetKey(), entryKey);
}

TEST_F(SkinPackaging, PackagingTwiceMakesTwoPackagesThatAFreshStartFinds) {
    mProject = mProgram.Project();
    // An empty tooltip is the edge case here: string 1 must still exist, since the fragment refers
    // to it by index.
    mProject->SetToolTipText("");
    ExportAll();
    EXPECT_EQ(RunPackage().back(), 100);
    const uint32_t first = mProject->HashGroup();
    EXPECT_EQ(RunPackage().back(), 100);
    const uint32_t second = mProject->HashGroup();
    EXPECT_NE(first, second);
    char names[2][64];
    // The group is printed without leading zeros, as in the package's file name. Eight digits and
    // the ending need 23 characters with the terminator, well within the 64.
    std::snprintf(names[0], sizeof(names[0]), "%x_Shirt.package", first);
    std::snprintf(names[1], sizeof(names[1]), "%x_Shirt.package", second);
    // Groups are not handed out in rising order, so the names are sorted before they are compared.
    std::vector<std::string> expected{names[0], names[1]};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SavedFiles(), expected);
    cKJAutoRefCount<cIQVStringSet> strings;
    ASSERT_TRUE(mProgram.mPersist->GetResource(Key(0x53545223, second, 1, 0), cIQVStringSet::kIID,
                                               strings.AsPPVoidParam(), 0, nullptr));
    EXPECT_STREQ(strings->GetString(1, 0).ToChar(), "") << "an empty tooltip is an empty string 1";
    // Both the string set and the project are let go before the stop below, so nothing is held
    // across the restart.
    strings = nullptr;
    mProject = nullptr;

    // A fresh program on the same home finds both packaged skins, and their textures load.
    mProgram.Stop();
    ASSERT_TRUE(mProgram.Start());
    for (uint32_t group : {first, second}) {
        SCOPED_TRACE(group);
        ivector<const nQVMKRCore::cIQVSkinEntry*> found;
        // Outfit, category and creator are left open here, so the sample's skins come back as
        // well. The loop picks the packaged one by its key.
        mProgram.mSkins->QuerySkins(&found, 0x08, 0x01, nullptr, nullptr, 0, 0, 0, nullptr);
        const nQVMKRCore::cIQVSkinEntry* packaged = nullptr;
        for (const nQVMKRCore::cIQVSkinEntry* entry : found) {
            if (const_cast<nQVMKRCore::cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() ==
                Key(nQVMKRCore::kSkinResourceType, group, 1, 0)) {
                packaged = entry;
            }
        }
        ASSERT_NE(packaged, nullptr);
        EXPECT_EQ(const_cast<nQVMKRCore::cIQVSkinEntry*>(packaged)->AsIQVSkinEntryBase()->CreatorId(),
                  mProgram.mController.mCreator);
        uint32_t textures = 0;
        // Follows the whole chain in the new program: entry, override, material, texture
        // parameter, texture. A link that existed just in the first program's memory would break
        // here.
        for (const nQVMKRCore::cIQVSkinMaterialOverride* override : nPendra::nSkinRules::Overrides(packaged)) {
            cKJAutoRefCount<cIMaterialDefinition> material = nPendra::nSkinRules::Material(override->ResourceKey());
            ASSERT_NE(material, nullptr);
            for (const auto& parameter : nPendra::nSkinRules::TextureParameters(*material)) {
                EXPECT_NE(Texture(std::string(parameter.value.ToChar()) + "_txtr"), nullptr) << parameter.value.ToChar();
                ++textures;
            }
        }
        // Two texture parameters on the top and one on the body.
        EXPECT_EQ(textures, 3u);
    }
}

TEST_F(SkinPackaging, WithoutAControllerTheCreatorIsEmpty) {
    mProject = mProgram.Project();
    ExportAll();
    mProgram.mFramework.SetApplication(&mProgram.mSample.App());
    // The export ran under the right application. With another one in place the packaging still
    // finishes, but there is no controller to name a creator or to have its bins cleared.
    EXPECT_EQ(RunPackage().back(), 100);
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry =
        mProgram.Entry(Key(nQVMKRCore::kSkinResourceType, mProject->HashGroup(), 1, 0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->AsIQVSkinEntryBase()->CreatorId(), cQVLID::EmptyId);
    EXPECT_TRUE(mProgram.mController.mClearedBins.empty());
}

TEST_F(SkinPackaging, FailuresLeaveNoPackageBehind) {
    mProject = mProgram.Project();
    ExportAll();
    // No bin catalog, so no clothing bin: the last step fails after every texture was written, and the
    // file goes.
    mProgram.mFramework.RemoveSystemService(mProgram.mBins);
    // All three textures are worked through, with 0, 33 and 66 as usual, and the failure takes the
    // place of 100.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 33, 66, -1}));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    // The entry must also be out of the resource manager, not just off the disk. The group of the
    // failed packaging is still kept by the project, which lets the key be built.
    EXPECT_EQ(mProgram.Entry(Key(nQVMKRCore::kSkinResourceType, mProject->HashGroup(), 1, 0)), nullptr);

    ASSERT_TRUE(mProgram.mFramework.AddSystemService(mProgram.mBins));

    // While the package is written it has a name no data scan takes for a package.
    EXPECT_EQ(mProject->Package(), 0);
    // The listing is taken between the set-up and the first texture, when the file exists but is
    // not finished.
    const std::vector<std::string> during = SavedFiles();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].ends_with(".package.part")) << during[0];
    // Continues the packaging begun above, so there is no 0 at the front.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{33, 66, 100}));
    const std::vector<std::string> after = SavedFiles();
    ASSERT_EQ(after.size(), 1u);
    // The finished file has the same name without ".part": it is renamed once the last step has
    // succeeded.
    EXPECT_EQ(after[0] + ".part", during[0]);
    // Removed so that an empty listing in the checks below means that nothing was left behind.
    fs::remove(mProgram.SavedFolder() + after[0]);

    // A missing edited file mid-way, and an import that interrupts a packaging: nothing stays either.
    fs::remove(File(kTopNormal));
    // The normal map is second in line, so one texture succeeds before the missing file ends the
    // job with -5.
    EXPECT_EQ(RunPackage(), (std::vector<int32_t>{0, 33, -5}));
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    // Writes the missing file again, so that the interruptions below are not confused with that
    // failure.
    ExportAll();
    EXPECT_EQ(mProject->Package(), 0);
    EXPECT_EQ(mProject->Package(), 33);
    EXPECT_EQ(mProject->Import(), 0) << "an import ends the packaging under way and starts anew";
    // The interrupted packaging had already written one texture, and its partial file has to go as
    // soon as the import begins.
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});
    EXPECT_EQ(mProject->Package(), 0) << "and a packaging ends the import under way";
    // Here the packaging is interrupted directly after its set-up, the earliest point at which a
    // partial file exists.
    EXPECT_EQ(mProject->Import(), 0);
    EXPECT_EQ(SavedFiles(), std::vector<std::string>{});

    // A package of the same name is never replaced.
    nJQProjectTest::FixedGuids guids;
    fs::create_directories(mProgram.SavedFolder());
    // With the ids fixed again, the packaging below arrives at exactly this name. The content is
    // not a package but a marker that any overwriting would destroy.
    nJQProjectTest::WriteFile(mProgram.SavedFolder() + "7fed2a70_Shirt.package", "kept");
    EXPECT_EQ(RunPackage().back(), -1);
    EXPECT_EQ(SavedFiles(), (std::vector<std::string>{"7fed2a70_Shirt.package"}));
    // The name alone could belong to a new file; the unchanged text proves that it is still the
    // old one.
    EXPECT_EQ(nJQProjectTest::FileText(mProgram.SavedFolder() + "7fed2a70_Shirt.package"), "kept");
}

} // namespace
