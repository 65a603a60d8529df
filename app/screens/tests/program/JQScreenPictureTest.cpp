/*
 * Compares parts of the export and load screens with named reference pictures. Each test prepares
 * its projects, enters a mode through ScreenHost, cuts one control out of the plotted frame with
 * Picture and hands it to ExpectPicture. Picture gives width 0 when the control or device is
 * absent, so the width is asserted before each comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/projects/JQProject.h"
#include "app/screens/JQUIExportProject.h"
#include "app/screens/JQUILoadProject.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "testing/VXPictureCheck.h"

namespace nPendra::screenstest {
namespace {

// A plain project whose export stays half done.
class HalfExported : public cJQProject {
public:
    // The same value on each call, so the screen stays in kModeExporting however often it is
    // painted, including the extra plot that Picture makes.
    int32_t Export() override { return 50; }
};

class ScreenPictureTest : public ScreenHost {
protected:
    // The project is made current before Enter, whose tick already builds the screen; null when
    // the screen built is of another class.
    cJQUIExportProject* EnterExport(cIJQProject* project) {
        controller->SetCurrentProject(project);
        return dynamic_cast<cJQUIExportProject*>(Enter(cIJQUIController::kUIModeExportProject));
    }
};

TEST_F(ScreenPictureTest, TheExportNamePanel) {
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(EnterExport(project), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIExportProject::kNamePanelID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "export_name_panel");
}

TEST_F(ScreenPictureTest, TheExportAtHalfWay) {
    cKJAutoRefCount<cIJQProject> project(new HalfExported());
    project->SetProjectType(0xECAE1B68);
    cJQUIExportProject* screen = EnterExport(project);
    ASSERT_NE(screen, nullptr);
    auto* field = dynamic_cast<cIVXWinTextEdit*>(Control(cJQUIExportProject::kNameFieldID));
    ASSERT_NE(field, nullptr);
    field->SetText("half", 4, true);
    // Press also delivers the posted command, so the mode can be checked without a tick.
    ASSERT_TRUE(Press(cJQUIExportProject::kOKButtonID));
    ASSERT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeExporting);
    // Painting drives the export, so the bar has its width only after this.
    Paint();
    EXPECT_EQ(Control(cJQUIExportProject::kProgressBarID)->GetW(), 180);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIExportProject::kProgressPanelID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "export_half_way");
}

TEST_F(ScreenPictureTest, TheLoadListOfThreeProjects) {
    // Noon in universal time: the same date in every zone the tests run in.
    constexpr int64_t kNoon = 1104580800 + 12 * 3600;
    const char* const names[] = {"Summer shirt", "Blue hair", "Evening make-up"};
    for (int i = 0; i < 3; ++i) {
        const cKJAutoRefCount<cJQProjectSkin> skin = ClothingProject();
        ASSERT_NE(skin, nullptr);
        cIJQProject* project = static_cast<cJQProjectSkin*>(skin);
        project->SetType(kProjectTypeSkin);
        project->SetName(names[i]);
        // Spaced 40 days apart, so the third project is 80 days later than the first and no two
        // times are equal.
        project->SetLastModified(KJDateTime(kNoon + int64_t(i) * 40 * 24 * 3600));
        ASSERT_TRUE(Store()->SaveProject(project, nullptr));
        // ClearStore removes these folders again in TearDown.
        std::filesystem::create_directories(ProjectsFolder() + names[i]);
    }
    ASSERT_NE(Enter(cIJQUIController::kUIModeLoadProject), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUILoadProject::kListID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "load_three_projects");
}

} // namespace
} // namespace nPendra::screenstest
