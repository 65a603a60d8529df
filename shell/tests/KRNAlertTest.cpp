/*
 * Checks the shell's alerts without showing one: a hook stands in for the user, records each alert
 * in sSeen and returns sAnswer as the index of the pressed button. The fixture supplies a game
 * name and a small string file, so a message can be followed from its key to the finished text.
 * The two statics outlive a single test, so SetUp resets them.
 */
#include "shell/KRNAlert.h"

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "shell/KRNGameDisplay.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"
#include "system/KJStdMessageBox.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace {

struct Seen {
    vx::host::Alert alert;
    // Sampled while the alert is up, since both values are back to their old state once the call
    // returns.
    int32_t suspensions;
    int32_t cursorLevel;
};
std::vector<Seen> sSeen;
size_t sAnswer = 0;

size_t RecordingHook(const vx::host::Alert& alert) {
    sSeen.push_back(Seen{alert, GameDisplay::SuspendCount(), KRN::mCursorLevel});
    return sAnswer;
}

} // namespace

class KRNAlert : public ::testing::Test {
protected:
    void SetUp() override {
        sSeen.clear();
        sAnswer = 0;
        mPrevious = KRN::SetAlertAnswerHook(&RecordingHook);
        // A copy, because the next line overwrites the buffer that TearDown has to restore.
        mSavedName = KRN::mGameName;
        std::strcpy(KRN::mGameName, "Morphery");
        std::filesystem::create_directories(mDir / "en.lproj");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is registered.
        std::ofstream(mDir / "en.lproj/Alerts.strings")
            << "\"disk_err\" = \"Cannot write %@ (%d left)\";\n"
               "\"disk_explain\" = \"<<<kGameName>>> needs 100% of it.\";\n";
        KRN::SetResourcesFolder(mDir.Path());
        KRN::RegisterStringFile("Alerts");
        GameDisplay::ResetForTesting();
    }
    void TearDown() override {
        KRN::UnregisterStringFile("Alerts");
        KRN::SetResourcesFolder("");
        KRN::SetAlertAnswerHook(mPrevious);
        std::strcpy(KRN::mGameName, mSavedName.c_str());
        KRN::mCursorLevel = 0;
    }

    vx::testing::TempDir mDir;
    KRN::AlertAnswerHook mPrevious = nullptr;
    std::string mSavedName;
};

TEST_F(KRNAlert, ErrorAlertShowsBothTextsWithTheDisplaySuspended) {
    // A level other than 0 makes both the change during the alert and the return to -2 visible.
    KRN::mCursorLevel = -2;
    // The key "disk" leads to disk_err and disk_explain; the further arguments fill %@ and %d of
    // the first only.
    KRN::ErrorAlert("disk", "Kivo.pack", 3);
    ASSERT_EQ(sSeen.size(), 1u);
    EXPECT_EQ(sSeen[0].alert.kind, vx::host::AlertKind::kCaution);
    EXPECT_EQ(sSeen[0].alert.message, "Cannot write Kivo.pack (3 left)");
    EXPECT_EQ(sSeen[0].alert.explanation, "Morphery needs 100% of it.") << "the explanation is not formatted";
    EXPECT_EQ(sSeen[0].suspensions, 1);
    EXPECT_EQ(sSeen[0].cursorLevel, 0) << "the cursor shows while the alert is up";
    EXPECT_EQ(GameDisplay::SuspendCount(), 0);
    EXPECT_EQ(KRN::mCursorLevel, -2);

    KRN::ErrorAlert("unknown");
    ASSERT_EQ(sSeen.size(), 2u);
    EXPECT_EQ(sSeen[1].alert.message, "") << "missing keys show empty texts";
}

TEST_F(KRNAlert, ErrorDieEndsTheProcessWithAFailure) {
    // Run in a child, as ErrorDie would end the test program itself. The 0 is returned only if
    // ErrorDie comes back, and the expectations then fail.
    const int status = vx::testing::RunInChild([] {
        KRN::ErrorDie("disk", "x", 1);
        return 0;
    });
    EXPECT_EQ(status, KRN::kErrorDieStatus);
    EXPECT_NE(status, 0);
}

TEST_F(KRNAlert, MessageBoxAnswersWithButtonIds) {
    struct Case {
        uint32_t style;
        size_t answer;
        int32_t id;
        size_t buttons;
        vx::host::AlertKind kind;
    };
    // The low hex digit picks the buttons, the next one the kind: 0x33 gives three buttons and
    // caution, and answer 1 is the second button, id 7. The unknown set 0x0F falls back to a
    // single button.
    const Case kCases[] = {
        {0x00, 0, 1, 1, vx::host::AlertKind::kNote},     {0x01, 1, 2, 2, vx::host::AlertKind::kNote},
        {0x12, 2, 5, 3, vx::host::AlertKind::kStop},     {0x33, 1, 7, 3, vx::host::AlertKind::kCaution},
        {0x04, 0, 6, 2, vx::host::AlertKind::kNote},     {0x05, 1, 2, 2, vx::host::AlertKind::kNote},
        {0x04, 9, 6, 2, vx::host::AlertKind::kNote},     {0x0F, 0, 1, 1, vx::host::AlertKind::kNote},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.style);
        sSeen.clear();
        sAnswer = c.answer;
        EXPECT_EQ(KRN::StandardMessageBox("text", "caption", c.style), c.id);
        ASSERT_EQ(sSeen.size(), 1u);
        EXPECT_EQ(sSeen[0].alert.buttons.size(), c.buttons);
        EXPECT_EQ(sSeen[0].alert.kind, c.kind);
        EXPECT_EQ(sSeen[0].alert.title, "caption");
    }
    sSeen.clear();
    // 0x0104 is the two-button set 4 with the second button as default, so the fallback is id 7,
    // not 6.
    sAnswer = 99;
    EXPECT_EQ(KRN::StandardMessageBox("t", "c", 0x0104), 7) << "an answer out of range takes the default button";
    EXPECT_EQ(sSeen.at(0).alert.defaultButton, 1u);
}


// The program entry installs the shell's box as the framework's (KJStdSetMessageBoxFunction).
static_assert(std::is_same_v<decltype(&KRN::StandardMessageBox), tKJStdMessageBoxFunction>);
