/*
 * Checks what the key-state queries answer against two separate sources. GetKeyState reads the
 * shell's own key map and button flags, which the tests write directly. GetAsyncKeyState reads the
 * live state held by the installed cursor services, except that the right button comes from the
 * shell's flag. The fixture installs those services and clears the shared globals before and after
 * each test, so no pressed key leaks into the next one.
 */
#include "shell/Win32InputState.h"

#include <cstring>

#include <gtest/gtest.h>

#include "host/VXHostCursor.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNShellState.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32MessageEvents.h"

namespace {

constexpr uint8_t kMacA = 0x00;
constexpr uint8_t kMacCapsLock = 0x39;
constexpr uint8_t kMacCommand = 0x37;
constexpr uint8_t kMacControl = 0x3B;

class Win32InputState : public ::testing::Test {
protected:
    void SetUp() override {
        Clear();
        KRN::SetCursorServices(&mLive);
    }
    void TearDown() override {
        Clear();
        // The services live inside the fixture, so the global pointer has to be dropped before the
        // fixture is destroyed.
        KRN::SetCursorServices(nullptr);
        // Clear() does not cover the remapped key tables, so they are put back here.
        RemapKeyTables(false);
    }
    static void Clear() {
        std::memset(KRN::mKeyMap, 0, sizeof KRN::mKeyMap);
        KRN::mLeftMouseButton = KRN::mRightMouseButton = KRN::mMiddleMouseButton = false;
        KRN::mXMouseButton1 = KRN::mXMouseButton2 = false;
        KRN::mRemapCommandToControl = false;
        KRN::mCommandClickIsRightClick = true;
    }
    // Each Mac key code is one bit of the map: Caps Lock, 0x39 or 57, is bit 1 of byte 7. The OR
    // keeps keys that are already down.
    static void Press(uint8_t macKeyCode) { KRN::mKeyMap[macKeyCode / 8] |= static_cast<uint8_t>(1u << (macKeyCode % 8)); }

    vx::host::NullCursorServices mLive;
};

} // namespace

TEST_F(Win32InputState, KeyStateFollowsTheShellsKeyMapAndButtons) {
    struct Case {
        const char* name;
        int virtualKey;
        bool* flag;
    };
    const Case buttons[] = {{"left", VK_LBUTTON, &KRN::mLeftMouseButton},
                            {"right", VK_RBUTTON, &KRN::mRightMouseButton},
                            {"middle", VK_MBUTTON, &KRN::mMiddleMouseButton},
                            {"x1", VK_XBUTTON1, &KRN::mXMouseButton1},
                            {"x2", VK_XBUTTON2, &KRN::mXMouseButton2}};
    for (const Case& c : buttons) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetKeyState(c.virtualKey), 0);
        *c.flag = true;
        // The result is a signed 16-bit value, so the down bit 0x8000 widens to 0xFFFF8000.
        EXPECT_EQ(static_cast<int32_t>(GetKeyState(c.virtualKey)), static_cast<int32_t>(0xFFFF8000));
        *c.flag = false;
    }
    EXPECT_EQ(GetKeyState('A'), 0);
    Press(kMacA);
    EXPECT_EQ(GetKeyState('A'), kKeyStateDown);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
    Press(kMacCapsLock);
    // Caps Lock answers with the toggle bit 1, not the down bit. Num Lock below reads as on
    // without any press.
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    EXPECT_EQ(GetKeyState(VK_NUMLOCK), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)), 0x0400u);
}

TEST_F(Win32InputState, AsyncKeyStateReadsTheLiveState) {
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
    mLive.SetLiveKey(kMacA, true);
    EXPECT_EQ(GetAsyncKeyState('A'), kKeyStateDown);
    EXPECT_EQ(GetKeyState('A'), 0) << "the key map has not seen it";
    mLive.SetLiveMouseButtons(vx::host::kLiveButtonLeft);
    EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), kKeyStateDown);
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 0) << "the right button comes from the shell's flag";
    KRN::mRightMouseButton = true;
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), kKeyStateDown);
    mLive.SetLiveCapsLock(true);
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_NUMLOCK), 1);
    mLive.SetLiveKey(kMacControl, true);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), kKeyStateDown);
}

TEST_F(Win32InputState, CommandClickIsNotAControlClick) {
    KRN::mRemapCommandToControl = true;
    RemapKeyTables(true);
    mLive.SetLiveKey(kMacCommand, true);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), kKeyStateDown) << "Command stands for Control";
    mLive.SetLiveMouseButtons(vx::host::kLiveButtonLeft);
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0) << "the click is a right click";
    // With the switch off, the same held Command key and left button count as Control again.
    KRN::mCommandClickIsRightClick = false;
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), kKeyStateDown);
}
