/*
 * Checks the screen that packages an exported project's images, from the first paint to the
 * message and the next screen. Paints carry the packaging on until the state becomes finished or
 * failed; the result is then shown in a dialog on a later tick, never inside a paint. Tests
 * therefore arm the dialog helper, paint, confirm that no dialog began, and only then tick. Real
 * exported projects cover success and a spoilt image, and a stub project feeds in chosen result
 * codes. Whatever the outcome, the controller ends up without a current project.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/screens/JQUIImportProject.h"
#include "app/screens/JQUILoadProject.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "testing/VXAnswerNextDialog.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kDialogOK = 0x10003;
constexpr uint32_t kDialogText = 0x10005;

class ImportProjectTest : public ScreenHost {
protected:
    // Uses whichever project is current, so that has to be settled before the call.
    cJQUIImportProject* EnterImport() {
        return dynamic_cast<cJQUIImportProject*>(Enter(cIJQUIController::kUIModeImportProject));
    }
    // Paints until the screen leaves packaging (or 100 paints).
    void PaintUntilDone(cJQUIImportProject* screen) {
        // The loop also ends when the limit is reached, so callers must check the state
        // afterwards.
        for (int paint = 0; paint < 100 && screen->GetState() == cJQUIImportProject::kStatePackaging;
             ++paint) {
            Paint();
        }
    }
    // The folder name is appended directly, so the user data path has to end with a separator.
    static std::string SavedFolder() { return ScreenProgram::Shared()->Layout().userDataDir + "SavedKivos/"; }
    static bool SavedPackageOf(const char* name) {
        // No folder simply means no package; iterating a missing directory would throw.
        if (!std::filesystem::is_directory(SavedFolder())) {
            return false;
        }
        for (const auto& file : std::filesystem::directory_iterator(SavedFolder())) {
            // Matches names that end with the project's name and have something before it. For
            // "importme", a stem "x_importme" is compared from position 2 and matches, while plain
            // "importme" does not. The size check also keeps the subtraction from wrapping below
            // zero.
            const std::string stem = file.path().stem().string();
            if (file.path().extension() == ".package" && stem.size() > std::strlen(name) &&
                stem.compare(stem.size() - std::strlen(name), std::string::npos, name) == 0) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ImportProjectTest, APackagedProjectIsReportedOnceAndReturnsToItsPicker) {
    const cKJAutoRefCount<cIJQProject> project = ExportedProject("importme");
    ASSERT_NE(project, nullptr) << "the export did not finish";
    cJQUIImportProject* screen = EnterImport();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(TextOf(Control(cJQUIImportProject::kProgressTextID)), Localized(1, 75));

    std::string message;
    // Armed before the painting starts, so a dialog shown too early is noticed as well.
    vx::testing::AnswerNextDialog answer(kDialogOK);
    answer.beforePress = [&message](cIVXWin* dialog) {
        message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
    };
    PaintUntilDone(screen);
    ASSERT_EQ(screen->GetState(), cJQUIImportProject::kStateFinished);
    EXPECT_EQ(Control(cJQUIImportProject::kProgressBarID)->GetW(), 360);
    // The screen paints again before the message arrives: no second packaging, no second message.
    Paint(3);
    EXPECT_FALSE(answer.Began());
    KJ::MS()->OnTick(mFrame);
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(message, Localized(8, 12));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeSelectClothing);
    EXPECT_EQ(controller->GetCurrentProject(), nullptr);
    {
        // A second helper watches for a repeat. Its shorter patience limits the wait if one does
        // appear, and the tick uses the following frame number so that it counts as a later one.
        vx::testing::AnswerNextDialog again(kDialogOK, std::chrono::milliseconds(2000));
        Paint(2);
        KJ::MS()->OnTick(mFrame + 1);
        EXPECT_FALSE(again.Began()) << "the success is shown once";
    }
    EXPECT_TRUE(SavedPackageOf("importme"));
}

TEST_F(ImportProjectTest, AnUnreadableImageIsReportedAndTheProjectStaysLoadable) {
    const cKJAutoRefCount<cIJQProject> project = ExportedProject("spoilt");
    ASSERT_NE(project, nullptr) << "the export did not finish";
    // The paint program left an image that is no picture at all.
    bool spoilt = false;
    for (const auto& file : std::filesystem::directory_iterator(ProjectsFolder() + "spoilt")) {
        if (file.path().extension() == ".bmp") {
            // Truncating keeps the file and its name but replaces all its content. The temporary
            // stream closes at the end of the statement, so the text is on disk before packaging
            // reads it.
            std::ofstream(file.path(), std::ios::binary | std::ios::trunc) << "not a picture";
            spoilt = true;
        }
    }
    // Without an image to spoil, the rest would test an intact project.
    ASSERT_TRUE(spoilt);
    cJQUIImportProject* screen = EnterImport();
    ASSERT_NE(screen, nullptr);
    std::string message;
    vx::testing::AnswerNextDialog answer(kDialogOK);
    answer.beforePress = [&message](cIVXWin* dialog) {
        message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
    };
    PaintUntilDone(screen);
    ASSERT_EQ(screen->GetState(), cJQUIImportProject::kStateFailed);
    EXPECT_FALSE(answer.Began());
    KJ::MS()->OnTick(mFrame);
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(message, Localized(8, 10));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
    EXPECT_EQ(controller->GetCurrentProject(), nullptr);

    auto* load = dynamic_cast<cJQUILoadProject*>(Enter(cIJQUIController::kUIModeLoadProject));
    ASSERT_NE(load, nullptr);
    // Unlike a failed export, a failed packaging keeps the stored project, so the user can repair
    // the image and try again.
    ASSERT_EQ(load->Projects().size(), 1u);
    EXPECT_STREQ(load->Projects()[0]->Name(), "spoilt");
    ASSERT_TRUE(Press(cJQUILoadProject::kFirstRowID));
    // Compares pointers, so the selection must be the listed object itself and not another with
    // the same name.
    ASSERT_EQ(load->Selection(), load->Projects()[0].operator cIJQProject*());
    Paint();
    ASSERT_TRUE(Press(cJQUILoadProject::kOpenID));
    EXPECT_EQ(controller->GetCurrentProject(), load->Projects()[0].operator cIJQProject*());
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModePreviewClothing);
}

// A plain project whose packaging fails at once with the test's result.
class FailingPackage : public cJQProject {
public:
    explicit FailingPackage(int32_t result) : mResult(result) {}
    int32_t Package() override { return mResult; }

private:
    int32_t mResult;
};

TEST_F(ImportProjectTest, EveryFailureEndsThePackagingWithItsMessage) {
    // Pairs a packaging result with the index of its message. Of the four, only -5 has its own,
    // the one an unreadable image gives; -1, -3 and -100 share index 5.
    struct Case {
        int32_t result;
        int16_t index;
    };
    // A failure without a message of its own is reported as a failed packaging, and not retried.
    for (const Case& c : {Case{-1, 5}, Case{-5, 10}, Case{-3, 5}, Case{-100, 5}}) {
        SCOPED_TRACE(c.result);
        cKJAutoRefCount<cIJQProject> project(new FailingPackage(c.result));
        project->SetProjectType(0xECAE1B68);
        controller->SetCurrentProject(project);
        cJQUIImportProject* screen = EnterImport();
        ASSERT_NE(screen, nullptr);
        std::string message;
        vx::testing::AnswerNextDialog answer(kDialogOK);
        answer.beforePress = [&message](cIVXWin* dialog) {
            message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
        };
        // One paint must be enough to leave packaging, since the stub fails on its first call.
        Paint();
        EXPECT_EQ(screen->GetState(), cJQUIImportProject::kStateFailed);
        // A result taken as a percentage would go below zero: -5 of a 360 pixel bar is -18. The
        // width must stay at its starting value.
        EXPECT_EQ(Control(cJQUIImportProject::kProgressBarID)->GetW(), 1) << "no negative bar";
        EXPECT_FALSE(answer.Began());
        KJ::MS()->OnTick(mFrame);
        EXPECT_TRUE(answer.Pressed());
        EXPECT_EQ(message, Localized(8, c.index));
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
        EXPECT_EQ(controller->GetCurrentProject(), nullptr);
        // Leaves the screen so that the next case enters it afresh, back in its packaging state.
        Enter(cIJQUIController::kUIModeParts);
    }
}

} // namespace
} // namespace nPendra::screenstest
