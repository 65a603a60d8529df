// A content creator's road through all six project kinds in one program on a windowed device of the
// Direct3D emulation: each project is made by its class id from an item the catalog lists, saved,
// exported, its files edited by ImageMagick and Pillow, imported and packaged; a freshly started program
// on the same home then lists and loads what was packaged, and every packaged texture holds the pixels of
// its own edited files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQPackagedTextureCheck.h"
#include "app/projects/tests/JQProjectRoadOnDevice.h"
#include "app/projects/tests/JQProjectRoadProgram.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nJQRoad;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQSkinTest::FilesIn;
using nJQSkinTest::KeyOfName;
using nJQSkinTest::KeysOf;
namespace fs = std::filesystem;

// Runs one loop over kKinds that makes, exports, edits, imports and packages a project, then
// restarts the program and reads the packages back. The two halves meet in packagedFrom: the first
// fills it with each job texture under its key, and the second looks up each packaged texture
// there to find the edited files to compare with. Those files are still needed after the restart,
// so the projects are deleted only at the very end. The order of kKinds also fixes the order
// expected of the project list.
class ProjectRoad : public RoadOnDevice {
protected:
    // The edits of a project folder: ImageMagick strengthens every colour file, Pillow maps every alpha file.
    static void EditFolder(const std::string& folder) {
        for (const std::string& file : FilesIn(folder, ".bmp")) {
            const std::string path = folder + file;
            // The file name alone picks the edit: "_alpha" anywhere in it means a mask, anything
            // else a colour picture.
            if (file.find("_alpha") == std::string::npos) {
                // Brightness stays at 100 percent, saturation rises to 150, and a hue value of 120
                // turns the hue by 36 degrees. The truecolor type keeps a picture with few colours
                // from being written with a palette, and BMP3 selects the version 3 header.
                RunMagick("'" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path + "'");
            } else {
                // The map halves and inverts: 0 becomes 255, 100 becomes 205 and 255 becomes 128,
                // so results stay within 128 to 255.
                RunPillow("image = Image.open(sys.argv[1]).convert('L').point(lambda v: 255 - v // 2); "
                          "image.save(sys.argv[1])",
                          path);
            }
        }
    }
    static std::string Text(const std::vector<int32_t>& results) {
        std::string text;
        for (int32_t result : results) {
            text += std::to_string(result) + " ";
        }
        return text;
    }
};

TEST_F(ProjectRoad, SixKindsArePackagedAndFoundByAFreshProgram) {
    // This reference is used again after the restart, so Stop and Start have to work on the same
    // program object.
    nJQSkinTest::SkinProjectProgram& program = mRoad.Program();
    // The texture each packaged texture name was made from, by its key.
    std::map<Key, tJobTexture> packagedFrom;
    for (const tKind& kind : kKinds) {
        ASSERT_TRUE(mRoad.MakeProject(kind.type, kind.name)) << mRoad.Failure();
        cIJQProject* project = mRoad.Made().back();
        if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(project)) {
            ASSERT_TRUE(mRoad.DrawHair(hair)) << mRoad.Failure();
        }
        const std::vector<int32_t> exported = RoadProgram::RunToEnd([project] { return project->Export(); });
        // A run succeeded only if its last result is 100; on failure the message prints the whole
        // sequence.
        ASSERT_EQ(exported.back(), 100) << kind.name << " Export: " << Text(exported);
        const std::string folder = program.ProjectFolder(kind.name);
        // With no bitmaps EditFolder would do nothing and the later steps would run on unedited
        // content.
        ASSERT_FALSE(FilesIn(folder, ".bmp").empty()) << kind.name;
        // A fatal assertion inside a helper only leaves that helper, so the wrapper is what ends
        // the test here.
        ASSERT_NO_FATAL_FAILURE(EditFolder(folder)) << kind.name;
        const std::vector<int32_t> imported = RoadProgram::RunToEnd([project] { return project->Import(); });
        ASSERT_EQ(imported.back(), 100) << kind.name << " Import: " << Text(imported);
        const std::vector<int32_t> package = RoadProgram::RunToEnd([project] { return project->Package(); });
        ASSERT_EQ(package.back(), 100) << kind.name << " Package: " << Text(package);
        const std::vector<tJobTexture> textures = RoadProgram::JobTextures(project);
        EXPECT_FALSE(textures.empty()) << kind.name;
        // The path has no extension. Because emplace keeps the first entry for a key, a texture
        // shared by two items counts once, which the size comparison near the end relies on.
        for (const tJobTexture& texture : textures) {
            EXPECT_TRUE(fs::exists(texture.path + ".bmp")) << texture.path;
            // Items that name one texture were exported from one picture and edited alike.
            packagedFrom.emplace(KeyOfName(texture.texture), texture);
        }
    }
    const std::vector<std::string> packages = program.NewSavedFiles();
    ASSERT_EQ(packages.size(), 6U);

    // A fresh program on the same home.
    mRoad.Stop();
    // Start opens each .package file in the saved folder, which is how the catalog and GetResource
    // can reach the new items.
    ASSERT_TRUE(mRoad.Start()) << mRoad.Failure();

    // What the catalog lists, of every kind.
    std::set<Key> listed;
    nQVMKRCore::cIQVSkinCatalog* catalog = program.mSkins;
    {
        ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
        // 0xFF sets all eight low bits of the age and gender masks, where Start itself asks only
        // for 0x08 and 0x01.
        catalog->QuerySkins(&skins, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const auto* entry : skins)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> skinTones;
        catalog->QuerySkinTones(&skinTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : skinTones)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVHairToneEntry*> hairTones;
        catalog->QueryHairTones(&hairTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : hairTones)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinEntryBase*> overlays;
        catalog->QueryOverlays(&overlays, 0xFF, 0xFF, 0, nullptr, nullptr, nullptr, 0);
        for (const auto* entry : overlays)
            listed.insert(const_cast<nQVMKRCore::cIQVSkinEntryBase*>(entry)->GetKey());
    }

    // Only the type of this key is used, so the stem of the name does not matter.
    const uint32_t textureType = KeyOfName("any_txtr").type;
    const vx::testing::TempDir scratch;
    std::set<Key> checked;
    for (const std::string& file : packages) {
        // The segment call takes the name without its extension, as Open does: "Shirt.package"
        // becomes "Shirt".
        const std::string name = file.substr(0, file.size() - std::string(".package").size());
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        ASSERT_TRUE(program.mPersist->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, program.SavedFolder().c_str(),
            name.c_str(), cIQVPersistSystem::kSegmentTypePackage, true));
        int fragments = 0;
        int textures = 0;
        // The keys come from this one package, while GetResource below resolves them through the
        // whole persistence system. Keys of other types are passed over.
        for (const Key& key : KeysOf(package)) {
            if (key.type == nQVMKRCore::cQVKivoFragment::kCLSID) {
                ++fragments;
                cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
                ASSERT_TRUE(program.mPersist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID,
                                                          fragment.AsPPVoidParam(), 0, nullptr))
                    << name;
                cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> object;
                // The fragment only refers to its item by key, so the item must load as well as be
                // listed.
                EXPECT_TRUE(program.mPersist->GetResource(fragment->ObjectKey(),
                                                          nQVMKRCore::cIQVSkinEntryBase::kIID,
                                                          object.AsPPVoidParam(), 0, nullptr))
                    << name;
                EXPECT_EQ(listed.count(fragment->ObjectKey()), 1U) << name;
            } else if (key.type == textureType) {
                ++textures;
                cKJAutoRefCount<cIImageData> image;
                ASSERT_TRUE(
                    program.mPersist->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr))
                    << name;
                const auto from = packagedFrom.find(key);
                // This must be fatal, since the iterator is dereferenced below.
                ASSERT_NE(from, packagedFrom.end()) << name << ": a texture no job wrote";
                checked.insert(key);
                ExpectHoldsTheFiles(image, from->second.path, from->second.bump, scratch);
            }
        }
        // Without these two counts a package holding neither type would pass the loop unchecked.
        EXPECT_GT(fragments, 0) << name;
        EXPECT_GT(textures, 0) << name;
    }
    // Each checked key was found in packagedFrom, so equal sizes mean equal sets.
    EXPECT_EQ(checked.size(), packagedFrom.size()) << "every texture the jobs wrote is in a package";

    nPendra::tProjectList projects;
    mRoad.Projects()->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    std::vector<std::string> names;
    for (const auto& project : projects) {
        names.push_back(project->Name());
    }
    // Newest first: the reverse of the order in which they were made.
    std::vector<std::string> newestFirst;
    for (const tKind& kind : kKinds) {
        // Inserting at the front reverses the order: kinds A, B, C give C, B, A.
        newestFirst.insert(newestFirst.begin(), kind.name);
    }
    EXPECT_EQ(names, newestFirst);
    for (const auto& project : projects) {
        EXPECT_TRUE(mRoad.Projects()->DeleteProject(project)) << project->Name();
    }
    const std::string store = program.Layout().userDataDir + "Projects/";
    // Checked first because is_empty throws on a missing folder.
    ASSERT_TRUE(fs::is_directory(store));
    EXPECT_TRUE(fs::is_empty(store));
    // Deleting projects must leave their packages in place; both lists are sorted, so they compare
    // directly.
    EXPECT_EQ(program.NewSavedFiles(), packages);
}

} // namespace
