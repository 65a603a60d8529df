// What the roads' run homes hold beyond the sample game, made or read by direct calls through the project
// system on a windowed device, in a process of its own: the road program runs one of these steps on the
// home named by VX_ROAD_HOME (ProgramRoad::RunHomeStep) before or after it drives the real program. They
// are disabled, so that no test run starts them on a home of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/projects/tests/JQPackagedTextureCheck.h"
#include "app/projects/tests/JQProjectRoadOnDevice.h"
#include "app/projects/tests/JQProjectRoadProgram.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "app/screens/tests/road/JQProgramRoad.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "testing/VXTempHome.h"

namespace nPendra::roadtest {
namespace {

using nJQRoad::Key;
using nJQRoad::RoadProgram;
namespace fs = std::filesystem;

// The sample's blush E-80 for every age, female, with textures of its own, and its icon as the swatch.
const Key kBlushE80(nQVMKRCore::kTextureOverlayResourceType, nQVSampleGame::kEditorGroup,
                    nQVSampleGame::kMakeupBlush, 0);
const Key kBlushE80Icon(nQVSampleGame::kSwatchType, nQVSampleGame::kEditorGroup, nQVSampleGame::kMakeupBlush,
                        0);

// The program over the home that the road made (the program's own registry domain).
class RoadHome : public nJQRoad::RoadOnDevice {
protected:
    void SetUp() override {
        const char* home = std::getenv("VX_ROAD_HOME");
        ASSERT_NE(home, nullptr) << "the road names its run home in VX_ROAD_HOME";
        mRoad.Program().UseInstalledHome(home, "Morphery");
        RoadOnDevice::SetUp();
    }
};

// An older project beside the road's own: "RoadBlush" on E-80, saved in the store a long time ago and
// never exported.
TEST_F(RoadHome, DISABLED_HoldsAnOlderProject) {
    ASSERT_TRUE(mRoad.MakeMakeupProject("RoadBlush", kBlushE80, kBlushE80Icon, KJDateTime(1000000)))
        << mRoad.Failure();
}

// The content creator's blush as the real program's road makes it, by direct calls: "RoadBlush" on E-80,
// exported, its files edited as the road edits them, imported and packaged into "SavedKivos/".
TEST_F(RoadHome, DISABLED_HoldsThePackagedBlush) {
    const std::vector<std::string> before = mRoad.Program().NewSavedFiles();
    ASSERT_TRUE(mRoad.MakeMakeupProject("RoadBlush", kBlushE80, kBlushE80Icon, KJDateTime(1000000)))
        << mRoad.Failure();
    cIJQProject* project = mRoad.Made().back();
    for (const auto& [what, step] :
         {std::pair<const char*, int32_t (cIJQProject::*)()>{"Export", &cIJQProject::Export},
          {"Import", &cIJQProject::Import},
          {"Package", &cIJQProject::Package}}) {
        const std::vector<int32_t> results =
            RoadProgram::RunToEnd([project, step] { return (project->*step)(); });
        std::string text;
        for (int32_t result : results) {
            text += " " + std::to_string(result);
        }
        ASSERT_EQ(results.back(), 100) << what << ":" << text;
        if (std::string(what) == "Export") {
            ASSERT_NO_FATAL_FAILURE(EditProjectFolder(mRoad.Program().ProjectFolder("RoadBlush")));
        }
    }
    EXPECT_EQ(mRoad.Program().NewSavedFiles().size(), before.size() + 1);
}

// After the content creator's road (the project named by VX_ROAD_PROJECT): every texture of the new
// package holds the pixels of the project's edited files, and the store lists the records of "Projects/",
// the road's project first by date, its folder the one the files were exported into.
TEST_F(RoadHome, DISABLED_FindsTheImportedProject) {
    const char* named = std::getenv("VX_ROAD_PROJECT");
    ASSERT_NE(named, nullptr);
    nJQSkinTest::SkinProjectProgram& program = mRoad.Program();
    const std::string folder = program.ProjectFolder(named);
    const std::vector<std::string> packages = program.NewSavedFiles();
    ASSERT_EQ(packages.size(), 1u);
    const vx::testing::TempDir scratch;
    std::set<std::string> checked;
    for (const std::string& file : packages) {
        const std::string name = file.substr(0, file.size() - std::string(".package").size());
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        ASSERT_TRUE(program.mPersist->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, program.SavedFolder().c_str(),
            name.c_str(), cIQVPersistSystem::kSegmentTypePackage, true));
        // The overlays' materials name the packaged textures: the project's prefix and the template's
        // texture name, of which the exported file is named.
        for (const Key& key : nJQSkinTest::KeysOf(package)) {
            if (key.type != nQVMKRCore::kTextureOverlayResourceType) {
                continue;
            }
            cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> overlay;
            ASSERT_TRUE(program.mPersist->GetResource(key, nQVMKRCore::cIQVTextureOverlayEntry::kIID,
                                                      overlay.AsPPVoidParam(), 0, nullptr));
            const auto material = nPendra::nSkinRules::Material(overlay->Material());
            ASSERT_NE(material, nullptr);
            for (const auto& parameter : nPendra::nSkinRules::TextureParameters(*material)) {
                const std::string texture = parameter.value.ToChar();
                // The variants of one item share its textures.
                if (!checked.insert(texture).second) {
                    continue;
                }
                const auto files = nJQSkinTest::FilesIn(folder, ".bmp");
                const auto exported =
                    std::find_if(files.begin(), files.end(), [&texture](const std::string& bmp) {
                        const std::string stem = fs::path(bmp).stem().string();
                        return texture.size() > stem.size() &&
                               texture.compare(texture.size() - stem.size(), stem.size(), stem) == 0;
                    });
                ASSERT_NE(exported, files.end()) << texture << " has no file in " << folder;
                cKJAutoRefCount<nVXSceneGraph::cIImageData> image;
                ASSERT_TRUE(program.mPersist->GetResource(nJQSkinTest::KeyOfName(texture + "_txtr"),
                                                          nVXSceneGraph::cIImageData::kIID,
                                                          image.AsPPVoidParam(), 0, nullptr))
                    << texture;
                const std::string stem = folder + fs::path(*exported).stem().string();
                nJQRoad::ExpectHoldsTheFiles(image, stem,
                                             !nPendra::nSkinRules::IsColourTexture(texture.c_str()), scratch);
            }
        }
    }
    EXPECT_FALSE(checked.empty());

    nPendra::tProjectList projects;
    mRoad.Projects()->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    std::vector<std::string> listed;
    for (const auto& project : projects) {
        listed.push_back(project->Name());
    }
    ASSERT_GE(listed.size(), 2u) << "the order shows only among two projects or more";
    EXPECT_EQ(listed.front(), named);
    // One record file in "Projects/" for each project listed; the road's project's folder is the one
    // its files were exported into.
    size_t records = 0;
    for (const auto& entry : fs::directory_iterator(program.Layout().userDataDir + "Projects/")) {
        records += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(records, listed.size());
    cKJString projectFolder;
    ASSERT_TRUE(nPendra::ProjectFolderOf(named, projectFolder));
    EXPECT_EQ(std::string(projectFolder.ToChar()), folder);
}

} // namespace
} // namespace nPendra::roadtest
