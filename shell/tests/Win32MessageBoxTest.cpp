/*
 * Checks the message box without showing one, and the text formatter beside it. The fixture
 * installs Answer as the alert hook, and MessageBoxA calls it where a user would choose a button.
 * Answer records the alert and the cursor and display state at that moment, then returns the
 * scripted button index. The tests compare these records with the state after the call, so changes
 * that last only while the box is up can be seen.
 */
#include "shell/Win32MessageBox.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostCursor.h"
#include "shell/KRNAlert.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNShellState.h"
#include "shell/Win32Cursor.h"

namespace {

// The scripted answer and what the alert looked like when it was asked.
size_t sAnswer = 0;
vx::host::Alert sSeen;
// 99 is a level no test expects, so a hook that never ran cannot pass for level 0.
int32_t sLevelSeen = 99;
int32_t sSuspendsSeen = 0;
vx::host::NullCursorServices* sCursor = nullptr;
bool sArrowShown = false;

size_t Answer(const vx::host::Alert& alert) {
    sSeen = alert;
    sLevelSeen = KRN::mCursorLevel;
    sSuspendsSeen = GameDisplay::SuspendCount();
    // The arrow counts as shown only if the cursor is visible and the last one set was the theme
    // arrow. An empty name rules out a named cursor.
    sArrowShown = sCursor->IsCursorVisible() && sCursor->LastShown().any && sCursor->LastShown().name.empty() &&
                  sCursor->LastShown().theme == vx::host::ThemeCursor::kArrow;
    return sAnswer;
}

class Win32MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Answer reads through this pointer, so it is set before the hook goes in and cleared
        // after the hook is gone.
        sCursor = &mCursor;
        KRN::SetCursorServices(&mCursor);
        KRN::ResetCursorsForTesting();
        GameDisplay::ResetForTesting();
        mPrevious = KRN::SetAlertAnswerHook(&Answer);
    }
    void TearDown() override {
        KRN::SetAlertAnswerHook(mPrevious);
        // The reset comes while the services are still installed, and they are removed before the
        // fixture that owns them goes away.
        KRN::ResetCursorsForTesting();
        KRN::SetCursorServices(nullptr);
        KRN::ClearBundleInfo();
        sCursor = nullptr;
    }

    vx::host::NullCursorServices mCursor;
    KRN::AlertAnswerHook mPrevious = nullptr;
};

} // namespace

TEST_F(Win32MessageBox, ScriptedAnswersGiveTheButtonIds) {
    struct Case {
        const char* name;
        UINT type;
        size_t answer;
        int result;
        std::vector<std::string> buttons;
    };
    // The answer is an index into the buttons shown, so 1 means Cancel in one style and No in the
    // other. An index past the end falls back to the first button: 5 with Yes and No gives IDYES.
    // The icon bits do not change the buttons.
    const Case cases[] = {
        {"ok", MB_OK, 0, IDOK, {"OK"}},
        {"ok with an icon", MB_OK | MB_ICONSTOP, 0, IDOK, {"OK"}},
        {"ok of ok-cancel", MB_OKCANCEL, 0, IDOK, {"OK", "Cancel"}},
        {"cancel", MB_OKCANCEL, 1, IDCANCEL, {"OK", "Cancel"}},
        {"yes", MB_YESNO, 0, IDYES, {"Yes", "No"}},
        {"no", MB_YESNO, 1, IDNO, {"Yes", "No"}},
        {"an answer past the buttons", MB_YESNO, 5, IDYES, {"Yes", "No"}},
        {"other styles show OK alone", 3, 0, IDOK, {"OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sAnswer = c.answer;
        EXPECT_EQ(MessageBoxA(nullptr, "The text", "The caption", c.type), c.result);
        EXPECT_EQ(sSeen.buttons, c.buttons);
        EXPECT_EQ(sSeen.defaultButton, 0u);
        EXPECT_EQ(sSeen.kind, vx::host::AlertKind::kStop);
        EXPECT_EQ(sSeen.message, "The caption");
        EXPECT_EQ(sSeen.explanation, "The text");
    }
}

TEST_F(Win32MessageBox, ShowsTheArrowAtLevelZeroAndRestoresTheLevel) {
    KRN::SetBundleInfoValue("CFBundleName", "Morphery");
    // Two hides take the level from 0 to -2, so the check after the box can tell an exact restore
    // from a single hide.
    ShowCursor_Win32(FALSE);
    ShowCursor_Win32(FALSE);
    sAnswer = 0;
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "", MB_OK), IDOK);
    EXPECT_EQ(sSeen.message, "Morphery") << "an empty caption gives the program's name";
    EXPECT_EQ(sLevelSeen, 0);
    EXPECT_TRUE(sArrowShown);
    EXPECT_EQ(sSuspendsSeen, 1) << "the game display is suspended while the box shows";
    EXPECT_EQ(KRN::mCursorLevel, -2);
    EXPECT_FALSE(mCursor.IsCursorVisible());
    EXPECT_EQ(GameDisplay::SuspendCount(), 0);
}

TEST(Win32Wsprintf, FormatsAndStopsAtTheWin32Limit) {
    // The 16 extra bytes hold the fill that shows whether anything was written past the limit.
    char buffer[kWsprintfBufferSize + 16];
    // The count leaves out the terminator: 6 + 1 + 2 + 1 + 4 = 14.
    EXPECT_EQ(wsprintfA(buffer, "%s %d %04x", "cursor", 42, 0xBEEF), 14);
    EXPECT_STREQ(buffer, "cursor 42 beef");
    std::memset(buffer, 'z', sizeof buffer);
    const std::string longText(2000, 'a');
    // The terminator takes the last byte of the limit, so one character less than the limit fits.
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), static_cast<int>(kWsprintfBufferSize) - 1);
    EXPECT_EQ(buffer[kWsprintfBufferSize - 1], '\0');
    EXPECT_EQ(buffer[kWsprintfBufferSize], 'z') << "nothing written past the limit";
}
