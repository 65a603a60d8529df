/*
 * Tests the pie menu, a popup that lays items out by compass direction and selects by the cursor's
 * angle and distance from the popup point. The fixture adds a recording parent window, and menus
 * report to it through command messages, so tests read both the menu's state and the parent's log.
 * A menu is filled and attached to the parent before it is popped up; only then do its popup
 * coordinates have meaning. Most cases call the menu directly, while the drag test runs the modal
 * loop with real input from a second thread. RecordingOwnerDraw stands in for custom painting and
 * logs the hooks in call order.
 */
#include "ui/controls/VXWinPieMenu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

// Clockwise from north for the first eight, followed by the two that stack above and below. Menu
// indexes this table without a check, so a test can ask for at most ten items.
const char* const kCompass[] = {"North", "NE", "East", "SE", "South", "SW", "West", "NW", "Up", "Down"};

// Measures every label as 20 x 10, draws the even items itself and records each hook it is asked.
class RecordingOwnerDraw : public cIVXWinPieMenuOwnerDraw {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The count is merely kept for the test to read; reaching zero deletes nothing, so the object
    // can live on the stack.
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    bool MeasureItem(cIVXWinPieMenu*, int32_t index, const tItem&, cKJRect& rect) override {
        calls.push_back("measure " + std::to_string(index));
        rect = {0, 0, 20, 10};
        return true;
    }
    bool MeasureTitle(cIVXWinPieMenu*, const cIVXString&, cKJRect& rect) override {
        calls.push_back("measure title");
        rect = {0, 0, 30, 12};
        return true;
    }
    // True means the label has been painted here. For odd items false hands the painting back to
    // the menu, which then asks for a text offset.
    bool DrawItemLabel(cIVXWinPieMenu*, int32_t index, const cIVXString&, int32_t, int32_t, int32_t, int32_t,
                       uint32_t, uint32_t) override {
        calls.push_back("draw " + std::to_string(index));
        return index % 2 == 0;
    }
    // Logs the offset the menu proposes and leaves it unchanged.
    bool GetItemTextOffset(cIVXWinPieMenu*, int32_t index, const tItem&, int32_t& dx, int32_t& dy) override {
        calls.push_back("offset " + std::to_string(index) + " " + std::to_string(dx) + "," +
                        std::to_string(dy));
        return true;
    }
    bool ItemLabelDrawn(cIVXWinPieMenu*, int32_t index, const cIVXString&, int32_t, int32_t, int32_t, int32_t,
                        uint32_t, uint32_t) override {
        calls.push_back("drawn " + std::to_string(index));
        return true;
    }
    bool DrawTitleLabel(cIVXWinPieMenu*, const cIVXString&, int32_t, int32_t, int32_t, int32_t, uint32_t,
                        uint32_t) override {
        calls.push_back("draw title");
        return true;
    }
    bool GetTitleTextOffset(cIVXWinPieMenu*, int32_t&, int32_t&) override { return true; }
    bool TitleLabelDrawn(cIVXWinPieMenu*, const cIVXString&, int32_t, int32_t, int32_t, int32_t, uint32_t,
                         uint32_t) override {
        calls.push_back("title drawn");
        return true;
    }
    uint32_t references = 0;
    std::vector<std::string> calls;
};

class VXWinPieMenu : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        parent = Own(new RecordingWin(manager, 0x304050));
        parent->SetArea(0, 0, 400, 300);
        ASSERT_TRUE(background->ChildAdd(parent));
    }
    // The first direction is the compass slot of item 0, counted clockwise from north, so 2 puts
    // it in the east.
    cVXWinPieMenu* Menu(int32_t items, uint32_t firstDirection = 0) {
        cVXWinPieMenu* menu = Own(new cVXWinPieMenu(manager, manager->GetKeyboard()));
        for (int32_t index = 0; index < items; ++index) {
            menu->InsertString(cKJString(kCompass[index]), nullptr);
        }
        menu->SetFirstDirection(firstDirection);
        EXPECT_TRUE(parent->ChildAdd(menu));
        return menu;
    }
    // The item at (dx, dy) from the popup point.
    static int32_t At(cVXWinPieMenu* menu, int32_t dx, int32_t dy) {
        return menu->CalcItem(menu->GetPopupDownX() - menu->GetPopupX() + dx,
                              menu->GetPopupDownY() - menu->GetPopupY() + dy);
    }
    // For a command message mData1 is the kind of notification. The order of arrival is kept, and
    // tests depend on it.
    std::vector<uint32_t> Commands() const {
        std::vector<uint32_t> commands;
        for (const cVXMessage& message : parent->Of(cIVXWin::kWinMsgCommand)) {
            commands.push_back(uint32_t(message.mData1));
        }
        return commands;
    }
    RecordingWin* parent = nullptr;
};

} // namespace

TEST_F(VXWinPieMenu, ItemsAreChosenByTheirCompassDirection) {
    struct Case {
        int32_t items;
        uint32_t firstDirection;
        int32_t dx, dy;
        int32_t expected;
    };
    // A lone item owns the upper half: 10 pixels above the centre line selects it, 10 below gives
    // -1. Three items take north, east and south, leaving the west empty. With eight items and
    // first direction 2, item 6 falls in slot (6 + 2) % 8 = 0, the north. An empty menu gives -1
    // everywhere it is asked.
    const Case cases[] = {
        {1, 0, 0, -100, 0}, {1, 0, 99, -10, 0}, {1, 0, -99, -10, 0}, {1, 0, 0, 100, -1},  {1, 0, 99, 10, -1},
        {3, 0, 0, -100, 0}, {3, 0, 100, 0, 1},  {3, 0, 0, 100, 2},   {3, 0, -100, 0, -1}, {8, 2, 100, 0, 0},
        {8, 2, 0, 100, 2},  {8, 2, 0, -100, 6}, {8, 2, 70, 70, 1},   {8, 0, -70, -70, 7}, {0, 0, 100, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, first " + std::to_string(c.firstDirection) + " at " +
                     std::to_string(c.dx) + ", " + std::to_string(c.dy));
        cVXWinPieMenu* menu = Menu(c.items, c.firstDirection);
        ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
        EXPECT_EQ(At(menu, c.dx, c.dy), c.expected);
        // Removes the menu so that the next case starts with the parent free of it.
        parent->ChildRemove(menu);
    }
    // With first direction 2 item 0 is laid out east of the centre, item 6 north.
    cVXWinPieMenu* menu = Menu(8, 2);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    const auto& east = menu->GetItem(0);
    EXPECT_EQ(east.x, menu->GetPopupCenterX() + 40);
    // Angles are measured from the east, so an item there has angle 0 whatever its index.
    EXPECT_FLOAT_EQ(east.angle, 0.0f);
    EXPECT_LT(menu->GetItem(6).y + menu->GetItem(6).height, menu->GetPopupCenterY());
}

TEST_F(VXWinPieMenu, TheInactiveRadiusSelectsNothingUnlessALabelIsHit) {
    cVXWinPieMenu* menu = Menu(4);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    ASSERT_EQ(menu->GetInactiveRadius(), 8);
    struct Case {
        int32_t dx, dy;
        float distance;
    };
    // The radius itself is still inactive: {8, 0} lies at exactly 8 and selects nothing. {3, 4} is
    // the 3-4-5 triangle, and its distance of 5 is reported although no item is chosen.
    const Case cases[] = {{3, 4, 5.0f}, {8, 0, 8.0f}, {0, -8, 8.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx * 100 + c.dy);
        // Selects an item first to leave a nonzero direction behind. The zero checked afterwards
        // then proves that the inactive centre resets the direction rather than just not setting
        // it.
        EXPECT_EQ(At(menu, 10, -100), 0);
        EXPECT_NE(menu->GetDirection(), 0.0f);
        EXPECT_EQ(At(menu, c.dx, c.dy), -1);
        EXPECT_FLOAT_EQ(menu->GetDistance(), c.distance);
        EXPECT_EQ(menu->GetDirection(), 0.0f);
    }
    // Labels drawn close to the centre: the north one is hit 3 pixels above it.
    menu->SetRadii(2, 2);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    EXPECT_EQ(At(menu, 0, -3), 0);
    // Beyond the maximum radius nothing is chosen.
    menu->SetMaxRadius(50);
    EXPECT_EQ(At(menu, 0, -51), -1);
    EXPECT_EQ(At(menu, 0, -49), 0);
}

TEST_F(VXWinPieMenu, FarPointsKeepAFiniteDistanceAndDirection) {
    cVXWinPieMenu* menu = Menu(8);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    // The squares add up to 5000000000, too large for a 32-bit integer, so the distance has to be
    // computed in a wider or floating type. The diagonal points south-east, which is item 3.
    EXPECT_EQ(At(menu, 50000, 50000), 3);
    EXPECT_NEAR(menu->GetDistance(), 70710.68f, 0.1f);
    // A first direction far from 0..7 still settles on a slot.
    menu->SetFirstDirection(0xFFFFFFF8u);
    const int32_t settled = At(menu, 0, -100);
    EXPECT_GE(settled, -1);
    EXPECT_LT(settled, 8);
}

TEST_F(VXWinPieMenu, ItemsPastTheEighthStackAboveAndBelow) {
    cVXWinPieMenu* menu = Menu(10);
    // Layout can be run without popping up; the positions it gives are relative to the menu
    // window.
    ASSERT_TRUE(menu->Layout());
    const auto& north = menu->GetItem(0);
    const auto& south = menu->GetItem(4);
    const auto& up = menu->GetItem(8);
    const auto& down = menu->GetItem(9);
    // The extra labels touch their neighbours without a gap: item 8 ends where north begins, and
    // item 9 begins where south ends.
    EXPECT_EQ(up.y + up.height, north.y);
    EXPECT_EQ(down.y, south.y + south.height);
    EXPECT_EQ(up.x, menu->GetPopupCenterX() - up.width / 2);
    // Their angles are markers rather than directions on the screen, as up and down would not lie
    // at three pi and pi when measured from the east.
    EXPECT_FLOAT_EQ(up.angle, cVXWinPieMenu::kThreePi);
    EXPECT_FLOAT_EQ(down.angle, cVXWinPieMenu::kPi);
    // Every label lies inside the window with 4 pixels to spare.
    for (int32_t index = 0; index < 10; ++index) {
        const auto& item = menu->GetItem(index);
        EXPECT_GE(item.x, 4);
        EXPECT_GE(item.y, 4);
    }
    // Item 8 is the topmost label, so it rests exactly on the margin and thereby fixes where the
    // whole layout starts vertically.
    EXPECT_EQ(up.y, 4);
}

TEST_F(VXWinPieMenu, ItemButtonsArePlacedInTheParentWhileThePopupIsUp) {
    cVXWinPieMenu* menu = Menu(1);
    // The created button is written straight into the holder's pointer, bypassing its assignment
    // operator.
    cKJAutoRefCount<cIVXWinBtn> button;
    *button.AsPPTypeParam() = factory->CreateButton(0x51, cKJString("Go"), nullptr, nullptr, 0);
    ASSERT_NE(button, nullptr);
    cIVXWin* window = button->AsIVXWin();
    // The button's size must be set before the popup, because the item takes its width and height
    // from it instead of measuring the label.
    window->SetArea(0, 0, 30, 16);
    ASSERT_TRUE(menu->InsertString(cKJString("East"), button));
    menu->EnableItem(1, false);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    const auto& item = menu->GetItem(1);
    EXPECT_EQ(item.width, 30);
    EXPECT_EQ(item.height, 16);
    // While the popup is up the button is a child of the menu's parent, not of the menu. Its
    // position is therefore the popup's corner plus the item's place in the menu.
    EXPECT_EQ(window->GetParentWin(), static_cast<cIVXWin*>(parent));
    EXPECT_EQ(window->GetL(), menu->GetPopupX() + item.x);
    EXPECT_EQ(window->GetT(), menu->GetPopupY() + item.y);
    EXPECT_FALSE(window->IsEnabled());
    menu->SetSelection(1, false);
    // Half of the 30 x 16 button is 15 and 8, added to the item's corner.
    EXPECT_EQ(menu->GetCurItemCenterX(), item.x + 15);
    EXPECT_EQ(menu->GetCurItemCenterY(), item.y + 8);
    ASSERT_TRUE(menu->EndPopupWindow());
    // Ending the popup detaches the button again, so it does not stay on the parent's surface.
    EXPECT_EQ(window->GetParentWin(), nullptr);
    EXPECT_FALSE(menu->GetPoppedUp());
    // Clearing must also drop the selection; otherwise item 1 would still be current in an empty
    // menu.
    menu->Clear();
    EXPECT_EQ(menu->GetCurItemCenterX(), 0);
    EXPECT_EQ(menu->GetCurrentItem(), -1);
}

TEST_F(VXWinPieMenu, SelectionsAreClampedAndNotified) {
    cVXWinPieMenu* menu = Menu(3);
    menu->BeginPopupWindow(200, 150, 0, 0);
    parent->messages.clear();
    struct Case {
        int32_t index;
        bool final;
        int32_t current;
        std::vector<uint32_t> commands;
    };
    // With three items, 7 is clamped to 2 and -5 to 0, but exactly -1 is kept, as it means no
    // item. A final selection sends a second message after the select: choose for an item, cancel
    // for -1.
    const Case cases[] = {
        {7, false, 2, {cIVXWinPieMenu::kPieMenuMsgSelect}},
        {-5, false, 0, {cIVXWinPieMenu::kPieMenuMsgSelect}},
        {1, true, 1, {cIVXWinPieMenu::kPieMenuMsgSelect, cIVXWinPieMenu::kPieMenuMsgChoose}},
        {-1, true, -1, {cIVXWinPieMenu::kPieMenuMsgSelect, cIVXWinPieMenu::kPieMenuMsgCancel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        parent->messages.clear();
        ASSERT_TRUE(menu->SetSelection(c.index, c.final));
        EXPECT_EQ(menu->GetCurrentItem(), c.current);
        EXPECT_EQ(Commands(), c.commands);
        for (const cVXMessage& message : parent->messages) {
            // The cast to the window interface comes first because a base pointer can differ in
            // value from the menu's own pointer, and the receiver compares it as a window.
            EXPECT_EQ(message.mData2, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(menu)));
        }
    }
    // End on select 0: a final choice leaves the popup up.
    EXPECT_TRUE(menu->GetPoppedUp());
    parent->messages.clear();
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 'A', 0, 0};
    menu->DoMessage(key);
    cVXMessage character{cIVXWin::kWinMsgCharacter, 'a', 0, 0};
    menu->DoMessage(character);
    EXPECT_EQ(Commands(),
              (std::vector<uint32_t>{cIVXWinPieMenu::kPieMenuMsgKey, cIVXWinPieMenu::kPieMenuMsgChar}));
    // For key notifications mData2 carries the key code, not the menu's window as in the selection
    // messages.
    EXPECT_EQ(parent->Of(cIVXWin::kWinMsgCommand)[0].mData2, uintptr_t('A'));
}

TEST_F(VXWinPieMenu, EscapeCancelsAndEndsThePopup) {
    cVXWinPieMenu* menu = Menu(4);
    ASSERT_TRUE(menu->PopupBegin(200, 150, 0, 1));
    // PopupBegin takes the mouse capture, so ending the popup has to give it back, as the last
    // check confirms.
    EXPECT_EQ(manager->VXGetCapture(), static_cast<cIVXWin*>(menu));
    ASSERT_TRUE(menu->GetPoppedUp());
    menu->SetSelection(2, false);
    // Forgets the selection of item 2, so the count below covers Escape alone. Exactly one message
    // must follow: the selection falls back to -1 without a select notification of its own, and
    // the cancel carries the key code.
    parent->messages.clear();
    cVXMessage escape{cIVXWin::kWinMsgKeyDown, 0x1B, 0, 0};
    EXPECT_TRUE(menu->DoMessage(escape));
    const std::vector<cVXMessage> commands = parent->Of(cIVXWin::kWinMsgCommand);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].mData1, cIVXWinPieMenu::kPieMenuMsgCancel);
    EXPECT_EQ(commands[0].mData2, 0x1Bu);
    EXPECT_EQ(menu->GetCurrentItem(), -1);
    EXPECT_FALSE(menu->GetPoppedUp());
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
}

TEST_F(VXWinPieMenu, APopupAtTheRightEdgeIsMovedLeftAndThenFollowsTheCursor) {
    cVXWinPieMenu* menu = Menu(4);
    // The point is 5 pixels from the parent's right edge at 400, too close for the menu's right
    // half, so the window is pushed left until its edge is at 400.
    ASSERT_TRUE(menu->PopupBegin(395, 150, 0, 1));
    ASSERT_TRUE(menu->GetClamped());
    const cKJRect area = menu->GetArea();
    EXPECT_EQ(area.right, 400);
    EXPECT_EQ(menu->GetPopupX(), 400 - area.Width());
    // The popup point moves with the window onto its centre. Directions are measured from there,
    // so the original 395 no longer counts.
    EXPECT_EQ(menu->GetPopupDownX(), menu->GetPopupX() + menu->GetPopupCenterX());
    // The cursor goes well west of the moved centre through the manager, which records its position...
    const int32_t westX = menu->GetPopupDownX() - 60;
    cVXMessage move{cIVXWin::kWinMsgMouseMove, uintptr_t(westX), uintptr_t(menu->GetPopupDownY()), 0};
    manager->ProcessMouseMessage(move);
    EXPECT_EQ(menu->GetCurrentItem(), 3);
    // ...and a move given at another point is still judged where the cursor is.
    cVXMessage elsewhere{cIVXWin::kWinMsgMouseMove, uintptr_t(menu->GetPopupCenterX() + 60),
                         uintptr_t(menu->GetPopupCenterY()), 0};
    menu->DoMessage(elsewhere);
    EXPECT_EQ(menu->GetCurrentItem(), 3);
    menu->EndPopup(-1);
}

TEST_F(VXWinPieMenu, TheOwnerDrawMeasuresAndPaintsLabels) {
    RecordingOwnerDraw owner;
    cVXWinPieMenu* menu = Menu(2);
    menu->SetTitle(cKJString("Pick"));
    ASSERT_TRUE(menu->SetOwnerDraw(&owner));
    EXPECT_EQ(owner.references, 1u);
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    EXPECT_EQ(menu->GetItem(1).width, 20);
    EXPECT_EQ(menu->GetTitleRect().Width(), 30);
    // Drops the measuring calls made while the popup was laid out, leaving the list to painting
    // alone.
    owner.calls.clear();
    Frame({0, 0, 10, 10});
    // The title comes before the items. Item 0 reports that it drew itself, so no offset is
    // requested; item 1 declines and is asked with the menu's proposed offset of 3, 3. The drawn
    // hook follows in both cases.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"draw title", "title drawn", "draw 0", "drawn 0",
                                                     "draw 1", "offset 1 3,3", "drawn 1"}));
    // The owner is a local object, so the menu must let go of it before the test returns. The
    // count back at 0 shows the menu's reference was released.
    ASSERT_TRUE(menu->SetOwnerDraw(nullptr));
    EXPECT_EQ(owner.references, 0u);
}

TEST_F(VXWinPieMenu, AnEightItemMenuMatchesItsPicture) {
    cVXWinPieMenu* menu = Menu(8);
    menu->SetTitle(cKJString("Go"));
    ASSERT_TRUE(menu->BeginPopupWindow(200, 150, 0, 1));
    // East is selected without being final, so the popup stays up and can be captured.
    menu->SetSelection(2, false);
    vx::testing::ExpectPicture(Frame(menu->GetArea()), "piemenu_eight");
}

TEST_F(VXWinPieMenu, ARealDragEastAndReleaseChoosesTheEastItem) {
    cVXWinPieMenu* menu = Menu(4);
    // The button goes down on the parent first; the menu then pops up under it.
    ASSERT_TRUE(program->XInput(200, 150, "mousedown 1", [&] { return !parent->Of(7).empty(); }))
        << "the press never arrived";
    parent->messages.clear();
    std::atomic<bool> stop{false};
    // Popup blocks this thread until the menu ends, so the mouse has to be moved from another one.
    // The pause before the first move gives the popup time to appear, and the second move ends 60
    // pixels east of the popup point, well outside the inactive radius, before the button is
    // released.
    std::thread actor([&] {
        const std::string script = "for w in $(xdotool search --onlyvisible --name \"" +
                                   std::string(vx::controlstest::kCanvasName) +
                                   "\" 2>/dev/null); do sleep 0.5; xdotool mousemove --window $w 230 151 "
                                   "sleep 0.2 mousemove --window $w "
                                   "260 150 sleep 0.3 mouseup 1; exit $?; done; exit 1";
        std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
        // A run that lost its input is ended, so that the test fails instead of hanging.
        for (int wait = 0; wait < 100 && !stop; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!stop) {
            // The posted result -2 is neither an item index nor the -1 for no item, so the check
            // for 1 fails clearly.
            manager->VXWinMsgPost(cIVXWin::kWinMsgEndModal,
                                  reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(menu)), uintptr_t(-2));
        }
    });
    const int32_t result = menu->Popup(200, 150, 1, 1);
    stop = true;
    // The thread uses stop and menu by reference, so it must finish before they go out of scope.
    actor.join();
    EXPECT_EQ(result, 1);
    // A move, then a selection, then the choice, in that order.
    const std::vector<uint32_t> commands = Commands();
    const uint32_t order[] = {cIVXWinPieMenu::kPieMenuMsgMove, cIVXWinPieMenu::kPieMenuMsgSelect,
                              cIVXWinPieMenu::kPieMenuMsgChoose};
    // Each search starts where the last one ended, so other commands may lie in between but the
    // three kinds must appear in this order. Because the kinds differ, starting on the previous
    // match cannot count it twice.
    auto from = commands.begin();
    for (uint32_t kind : order) {
        SCOPED_TRACE(kind);
        from = std::find(from, commands.end(), kind);
        ASSERT_NE(from, commands.end());
    }
    // The choice has to be the final notification, with no further select or cancel sent while the
    // popup closes.
    EXPECT_EQ(commands.back(), cIVXWinPieMenu::kPieMenuMsgChoose);
    EXPECT_FALSE(menu->GetPoppedUp());
}

TEST_F(VXWinPieMenu, TheDirectorMakesItAsItsInterface) {
    KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
    cKJAutoRefCount<cIVXWinPieMenu> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinPieMenu::kCLSID, cIVXWinPieMenu::kIID, made.AsPPVoidParam()));
    ASSERT_NE(made, nullptr);
    // Calls through the interface pointer, which shows that the object returned for the identifier
    // really answers as a pie menu.
    EXPECT_FLOAT_EQ(made->Pi(), 3.1415927f);
    OwnWin(made->AsIVXWin());
}
