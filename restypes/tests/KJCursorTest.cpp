/*
 * Tests the cursor manager, the cursor objects and the keyboard tracker against an emulated Win32
 * cursor and input state. Manager tests compare what it hands out with the handle and display
 * count that the emulation reports, so both sides must agree. That emulated state outlives a
 * single test, so the fixture resets it before and after. Cursor support of the graphic system is
 * switched on and off to choose between system cursors and recorded draws. The keyboard tests use
 * their own objects, and one of them temporarily installs a service that supplies live key states.
 */
#include "restypes/KJCursor.h"

#include <gtest/gtest.h>

#include "restypes/KJCursorManager.h"
#include "restypes/KJKeyboard.h"
#include "restypes/tests/VXResTypesTestSupport.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32InputState.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace vx::restypestest;

class KJCursorManagerTest : public ::testing::Test {
protected:
    void SetUp() override { KRN::ResetCursorsForTesting(); }
    void TearDown() override {
        // The manager lets go of its cursors before the reset, so nothing its shutdown does to the
        // Win32 state reaches the next test.
        mManager->Shutdown();
        KRN::ResetCursorsForTesting();
    }

    // Declared before the manager, so it is built first and destroyed last, and the manager lives
    // entirely inside it.
    Environment mEnvironment;
    cKJAutoRefCount<cKJCursorManager> mManager{new cKJCursorManager()};
};

TEST_F(KJCursorManagerTest, InitAddsTheStandardCursorsWithTheArrowCurrent) {
    ASSERT_TRUE(mManager->Init());
    cIVXCursor* arrow = mManager->GetCursor(1);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(mManager->GetCursor(), arrow);
    for (uint32_t id : {3u, 15u, 16u, 17u}) {
        EXPECT_NE(mManager->GetCursor(id), nullptr) << id;
    }
    // Number 2 is not among the standard cursors; later tests rely on it as an unknown number.
    EXPECT_EQ(mManager->GetCursor(2), nullptr);
    EXPECT_EQ(static_cast<cKJCursor*>(arrow)->GetCursorHandle(), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(GetCursor_Win32(), LoadCursorA(nullptr, IDC_ARROW));
    // A repeated Init must succeed as well.
    EXPECT_TRUE(mManager->Init());
    EXPECT_TRUE(mManager->Shutdown());
    EXPECT_EQ(mManager->GetCursor(1), nullptr);
    EXPECT_EQ(mManager->GetCursor(), nullptr);
}

TEST_F(KJCursorManagerTest, AutoCursorsPushAndPopWithBalancedReferences) {
    ASSERT_TRUE(mManager->Init());
    cIVXCursor* arrow = mManager->GetCursor(1);
    cIVXCursor* wait = mManager->GetCursor(15);
    // The checks are nested so that one push and pop is measured for both cursors: the arrow that
    // is set aside and the wait cursor that replaces it must each end with the count they started
    // with.
    EXPECT_TRUE(vx::testing::RefsBalanced(arrow, [&] {
        EXPECT_TRUE(vx::testing::RefsBalanced(wait, [&] {
            ASSERT_TRUE(mManager->PushAutoCursor(15));
            EXPECT_EQ(mManager->GetCursor(), wait);
            EXPECT_EQ(mManager->GetAutoCursorDepth(), 1u);
            ASSERT_TRUE(mManager->PopAutoCursor());
        }));
    }));
    EXPECT_EQ(mManager->GetCursor(), arrow);
    // Nothing is left to pop, and neither this failure nor the push of an unknown number may
    // change the current cursor or the depth.
    EXPECT_FALSE(mManager->PopAutoCursor());
    EXPECT_FALSE(mManager->PushAutoCursor(2));
    EXPECT_EQ(mManager->GetCursor(), arrow);
    EXPECT_EQ(mManager->GetAutoCursorDepth(), 0u);
    // A push from no current cursor pops back to none.
    ASSERT_TRUE(mManager->SetCursor(static_cast<cIVXCursor*>(nullptr)));
    ASSERT_TRUE(mManager->PushAutoCursor(3));
    ASSERT_TRUE(mManager->PopAutoCursor());
    EXPECT_EQ(mManager->GetCursor(), nullptr);
}

TEST_F(KJCursorManagerTest, AddingAndRemovingCursors) {
    ASSERT_TRUE(mManager->Init());
    // Adding null under a number in use succeeds and empties that number, so the removal below
    // finds nothing.
    EXPECT_TRUE(mManager->AddCursor(static_cast<cIVXCursor*>(nullptr), 3));
    EXPECT_EQ(mManager->GetCursor(3), nullptr);
    EXPECT_FALSE(mManager->RemoveCursor(3));
    cKJAutoRefCount<cIVXCursor> cross(new cKJSystemCursorW95(cIVXCursor::kCross));
    EXPECT_TRUE(mManager->AddCursor(cross, 40));
    EXPECT_TRUE(mManager->AddCursor(cross, 40));
    // One reference belongs to `cross` and one to the manager. Adding the same cursor again under
    // the same number must not leave an extra one behind.
    EXPECT_EQ(vx::testing::CurrentRefs(cross.operator cIVXCursor*()), 2u);
    EXPECT_TRUE(mManager->SetCursor(40u));
    EXPECT_EQ(GetCursor_Win32(), LoadCursorA(nullptr, MAKEINTRESOURCEA(32515)));
    EXPECT_TRUE(mManager->RemoveCursor(40));
    // The number is gone after the removal, although `cross` still keeps the object alive.
    EXPECT_FALSE(mManager->SetCursor(40u));
    // A cursor file that cannot be loaded still gives a cursor object, without a handle; the shared
    // arrow the emulation answers with is not taken (destroying it would pull it from under the others).
    EXPECT_TRUE(mManager->AddCursor("missing.cur", 50));
    ASSERT_NE(mManager->GetCursor(50), nullptr);
    EXPECT_EQ(static_cast<cKJCursor*>(mManager->GetCursor(50))->GetCursorHandle(), nullptr);
    EXPECT_TRUE(mManager->RemoveCursor(50));
    EXPECT_TRUE(mManager->SetCursor(1u));
    EXPECT_EQ(GetCursor_Win32(), static_cast<cKJCursor*>(mManager->GetCursor(1))->GetCursorHandle());
}

// Win32 keeps a counter that each show raises and each hide lowers, and the cursor is visible from
// 0 upwards. The manager must bring it to exactly -1 or 0 from wherever it stands, and the direct
// Win32 calls both disturb the counter and reveal its value.
TEST_F(KJCursorManagerTest, HideAndShowSettleTheDisplayCountExactly) {
    EXPECT_EQ(mManager->HideCursor(), -1);
    EXPECT_EQ(mManager->HideCursor(), -1);
    // Returning 0 proves that the counter stood at -1, so the second hide did not lower it to -2.
    EXPECT_EQ(ShowCursor_Win32(TRUE), 0);
    ShowCursor_Win32(FALSE);
    EXPECT_FALSE(mManager->IsCursorVisible());
    ShowCursor_Win32(FALSE);
    ShowCursor_Win32(FALSE);
    // The counter has been taken down to -3 by now, so a single raise would not be enough to make
    // the cursor visible.
    EXPECT_EQ(mManager->ShowCursor(), 0);
    EXPECT_TRUE(mManager->IsCursorVisible());
    EXPECT_EQ(ShowCursor_Win32(FALSE), -1);
    ShowCursor_Win32(TRUE);
    ShowCursor_Win32(TRUE);
    ShowCursor_Win32(TRUE);
    // Here the counter starts at 2, so showing must also lower it. The next raise gives 1, which
    // confirms that it was really 0.
    EXPECT_EQ(mManager->ShowCursor(), 0);
    EXPECT_EQ(ShowCursor_Win32(TRUE), 1);
}

TEST_F(KJCursorManagerTest, CursorsWithoutSystemSupportAreDrawnByTheGraphicSystem) {
    mEnvironment.Graphics().SetCursorSupport(false);
    cKJAutoRefCount<cKJCursor> cursor(new cKJSystemCursorW95(4));
    EXPECT_FALSE(cursor->SystemHasCursorSupport());
    EXPECT_EQ(cursor->GetCursorHandle(), nullptr);
    cursor->SetCursor(true);
    ASSERT_EQ(mEnvironment.Graphics().CursorDraws().size(), 1u);
    // The draw is requested even though the cursor has no image; the graphic system receives a
    // null buffer.
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws()[0].buffer.operator cIVXBuffer*(), nullptr);

    // A handle with the graphic system still without cursors: the buffer is drawn at (0, 0).
    cKJAutoRefCount<cKJCursor> arrow(new cKJSystemCursorW95(cIVXCursor::kArrow));
    cKJAutoRefCount<cIVXBuffer> image(new cVXBuffer());
    arrow->SetCursorBuffer(image);
    arrow->SetCursorHotSpot(7, 9);
    arrow->SetCursor(true);
    ASSERT_EQ(mEnvironment.Graphics().CursorDraws().size(), 2u);
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws()[1].buffer.operator cIVXBuffer*(), image.operator cIVXBuffer*());
    // The cursor's own hot spot of 7, 9 is not passed on in this case.
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws()[1].hotSpotX, 0);
    // Once the graphic system reports cursor support, the handle becomes the system cursor.
    mEnvironment.Graphics().SetCursorSupport(true);
    arrow->SetCursor(true);
    // Still two draws: the system cursor was set instead of drawing a third time.
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws().size(), 2u);
    EXPECT_EQ(GetCursor_Win32(), LoadCursorA(nullptr, IDC_ARROW));
    // Without a handle the buffer is drawn at the cursor's hot spot.
    cKJAutoRefCount<cKJCursor> drawn(new cKJCursor());
    drawn->SetCursorBuffer(image);
    // Hot spots are kept as signed 16-bit values, so 0x12345 loses its upper part and becomes
    // 0x2345, while -2 fits and stays.
    drawn->SetCursorHotSpot(0x12345, -2);
    int32_t x = 0;
    int32_t y = 0;
    drawn->GetCursorHotSpot(x, y);
    EXPECT_EQ(x, 0x2345);
    EXPECT_EQ(y, -2);
    // With false nothing is drawn; the same call with true adds the third draw, even though cursor
    // support is on, because this cursor has no handle.
    drawn->SetCursor(false);
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws().size(), 2u);
    drawn->SetCursor(true);
    ASSERT_EQ(mEnvironment.Graphics().CursorDraws().size(), 3u);
    EXPECT_EQ(mEnvironment.Graphics().CursorDraws()[2].hotSpotY, -2);
}

TEST_F(KJCursorManagerTest, StandardCursorsAreNotLoadedAndFilesNeedSomethingToLoad) {
    cKJAutoRefCount<cKJCursor> standard(new cKJSystemCursorW95(cIVXCursor::kHand));
    // A standard cursor refuses a file whatever its name.
    EXPECT_FALSE(standard->LoadCursor("any.cur"));
    EXPECT_EQ(cKJSystemCursorW95::CursorIdOfKind(17), 32649);
    // A kind without a Win32 cursor gives 0.
    EXPECT_EQ(cKJSystemCursorW95::CursorIdOfKind(12), 0);
    cKJAutoRefCount<cKJCursor> cursor(new cKJCursor());
    EXPECT_TRUE(cursor->SystemHasCursorSupport());
    EXPECT_FALSE(cursor->LoadCursor(""));
    void* out = nullptr;
    EXPECT_TRUE(cursor->QueryInterface(cIVXCursor::kIID, &out));
    // A successful query hands over a reference that no smart pointer holds, so it is released by
    // hand.
    static_cast<cIVXCursor*>(out)->Release();
    EXPECT_FALSE(cursor->QueryInterface(cIVXCursorManager::kIID, &out));
}

TEST_F(KJCursorManagerTest, FilesThatCannotBeLoadedLeaveTheCursorWithoutHandleOrBuffer) {
    vx::testing::TempDir folder;
    // The file exists but holds plain text, so this covers bad contents, while "missing.cur" below
    // covers a file that cannot be opened.
    vx::testing::WriteFileText(folder / "broken.cur", "not a cursor");
    for (bool support : {true, false}) {
        SCOPED_TRACE(support);
        mEnvironment.Graphics().SetCursorSupport(support);
        cKJAutoRefCount<cKJCursor> cursor(new cKJCursor((folder / "broken.cur").c_str()));
        EXPECT_EQ(cursor->SystemHasCursorSupport(), support);
        // The name is kept although loading failed.
        EXPECT_STREQ(cursor->GetName().ToChar(), (folder / "broken.cur").c_str());
        EXPECT_EQ(cursor->GetCursorHandle(), nullptr);
        EXPECT_EQ(cursor->GetCursorBuffer(), nullptr);
        EXPECT_FALSE(cursor->LoadCursor((folder / "missing.cur").c_str()));
    }
}

TEST(KJKeyboard, TracksKeysAndModifiers) {
    cKJKeyboard keyboard;
    keyboard.ProcessKeyDown(65);
    // A held key reports down repeatedly, so the second report must not list it twice; otherwise
    // one key-up would leave an entry behind.
    keyboard.ProcessKeyDown(65);
    EXPECT_EQ(keyboard.GetPressedKeys().size(), 1u);
    keyboard.ProcessKeyUp(65);
    EXPECT_FALSE(keyboard.IsKeyDown(65));
    EXPECT_TRUE(keyboard.GetPressedKeys().empty());

    keyboard.ProcessKeyDown(16);
    keyboard.ProcessKeyDown(17);
    // The modifiers already match here, but key 65 itself is not down yet.
    EXPECT_FALSE(keyboard.IsKeyDown(65, 3));
    keyboard.ProcessKeyDown(65);
    EXPECT_EQ(keyboard.GetCurrentModifierState(), 3u);
    EXPECT_TRUE(keyboard.IsKeyDown(65, 3));
    // The modifiers must match exactly: with state 3, asking for 1 fails. Once key 18 adds its bit
    // the state is 7, so asking for 3 fails too.
    EXPECT_FALSE(keyboard.IsKeyDown(65, 1));
    keyboard.ProcessKeyDown(18);
    EXPECT_FALSE(keyboard.IsKeyDown(65, 3));
    EXPECT_TRUE(keyboard.IsKeyDown(65, 7));
    EXPECT_TRUE(keyboard.CharIsModifier(18));
    EXPECT_FALSE(keyboard.CharIsModifier(65));
    // The keys are listed in the order they were pressed, modifiers included.
    EXPECT_EQ(keyboard.GetPressedKeys(), (std::list<uint32_t>{16, 17, 65, 18}));
    keyboard.ClearKeyboard();
    EXPECT_EQ(keyboard.GetCurrentModifierState(), 0u);
    EXPECT_TRUE(keyboard.GetPressedKeys().empty());
}

// Tries the first code past the limit, one further on and the largest 32-bit value, then 255 as
// the last code that is still tracked.
TEST(KJKeyboard, KeyCodesAbove255AreIgnored) {
    cKJKeyboard keyboard;
    for (uint32_t key : {256u, 300u, 0xFFFFFFFFu}) {
        keyboard.ProcessKeyDown(key);
        EXPECT_FALSE(keyboard.IsKeyDown(key));
        keyboard.ProcessKeyUp(key);
    }
    EXPECT_TRUE(keyboard.GetPressedKeys().empty());
    keyboard.ProcessKeyDown(255);
    EXPECT_TRUE(keyboard.IsKeyDown(255));
}

// The keyboard gets no key events in this test, so what it reports as down can only come from the
// live state of the installed service.
TEST(KJKeyboard, LiveStateComesFromTheWin32KeyState) {
    KRN::ResetCursorsForTesting();
    vx::host::NullCursorServices services;
    KRN::SetCursorServices(&services);
    services.SetLiveCapsLock(true);
    services.SetLiveMouseButtons(vx::host::kLiveButtonLeft);
    cKJKeyboard keyboard;
    EXPECT_TRUE(keyboard.IsKeyDownNow(VK_LBUTTON));
    EXPECT_TRUE(cKJKeyboard::IsKeyDownNowStatic(VK_LBUTTON));
    EXPECT_FALSE(keyboard.IsKeyDownNow(VK_MBUTTON));
    EXPECT_TRUE(keyboard.IsToggleKeySet(VK_NUMLOCK));
    // The service is a local object, so it must be taken out before it is destroyed at the end of
    // the test.
    KRN::SetCursorServices(nullptr);
}

} // namespace
