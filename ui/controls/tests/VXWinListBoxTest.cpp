/*
 * Exercises the list box window in its two modes: an ordinary list that reports selection changes
 * and double clicks to its parent, and a drop list that runs a modal loop and returns an entry
 * index. A fixture builds lists on a background window, which records the messages it receives;
 * tests drive a list by direct calls, by key messages handed straight to it, or by real pointer
 * input through xdotool. Reports are then read back from the background, and painting is checked
 * by counting pixels or comparing pictures. Posted messages arrive once the manager processes
 * them, so several checks pump it first.
 */
#include "ui/controls/VXWinListBox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "testing/VXPictureCheck.h"
#include "text/KJLanguageManagerService.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::testing::BackBufferPicture;

constexpr uint32_t kListID = 0x77;
constexpr uint32_t kSelChanged = cIVXWinListBox::kListBoxMsgSelChanged;
constexpr uint32_t kDoubleClick = cIVXWinListBox::kListBoxMsgDoubleClick;
constexpr uint32_t kFill = 0xFFFFFFFF;

// A list box that keeps the mouse messages it is given and the selection after each, and counts the
// releases seen when a double click is reported.
class SeenListBox : public cVXWinListBox {
public:
    using cVXWinListBox::cVXWinListBox;
    // The base class handles the message first, so the recorded selection is the one after it. The
    // release count also rises afterwards: a double click reported while the second release is
    // being handled still sees a count of 1.
    bool DoMessage(cVXMessage& message) override {
        const bool answer = cVXWinListBox::DoMessage(message);
        // The range test relies on the mouse message values lying between these two constants.
        if (message.mType >= kWinMsgMouseDownL && message.mType <= kWinMsgMouseMove) {
            seen.push_back({message.mType, GetSelection()});
            releases += message.mType == kWinMsgMouseUpL ? 1 : 0;
        }
        return answer;
    }
    bool emit_dblclick_msg() override {
        doubleClickAtRelease.push_back(releases);
        return cVXWinListBox::emit_dblclick_msg();
    }
    // Pairs a mouse message type with the selection that stood once the list had handled it.
    struct Seen {
        uint32_t type;
        int32_t selection;
    };
    std::vector<Seen> seen;
    // Holds the value of `releases` at each double click report, so its size is also the number of
    // reports.
    std::vector<int32_t> doubleClickAtRelease;
    int32_t releases = 0;
};

class VXWinListBox : public ControlsTest {
protected:
    // The function-local static is initialised once per process, so the director is chained a
    // single time although SetUp runs before every test. The comma expression exists to give the
    // static a value.
    void SetUp() override {
        ControlsTest::SetUp();
        // The scroll bar comes from the factory through VXCOM, as the window library's director chains it.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
        (void)sChained;
    }

    // Builds a list of the given type on the background and fills it with "item 0", "item 1" and
    // so on, under IDs from 100 up. The order of Init and filling depends on the mode, and `init`
    // false leaves Init out altogether, for tests that need an uninitialised list.
    template <typename List = cVXWinListBox>
    List* Add(const cKJRect& area, int32_t entries, bool drop = false, bool init = true) {
        List* list = Own(new List(drop));
        list->SetID(kListID);
        list->SetArea(area);
        EXPECT_TRUE(background->ChildAdd(list));
        // An ordinary list box knows its line height from Init on; a drop list fits itself there.
        if (init && !drop) {
            list->Init();
        }
        for (int32_t i = 0; i < entries; ++i) {
            // Index -2 appends. Entry i gets ID 100 + i, so tests can tell an ID from an index:
            // index 3 has ID 103.
            list->InsertString(cKJString(("item " + std::to_string(i)).c_str()), -2, uint32_t(100 + i));
        }
        if (init && drop) {
            // A drop list takes its height from its entries, so they have to be in place before
            // this call.
            list->Init();
        }
        return list;
    }
    // The height of `lines` whole lines and the vertical gutters.
    static int32_t LinesHeight(cVXWinListBox* list, int32_t lines) {
        int8_t horizontal = 0;
        int8_t vertical = 0;
        list->GetTextGutters(horizontal, vertical);
        return 2 * vertical + lines * list->GetLineHeight();
    }
    static std::string Text(cVXWinListBox* list, int32_t index) {
        cKJString text;
        return list->GetStringFromIndex(index, text) ? std::string(text.Data(), text.Strlen()) : "<none>";
    }
    // The list box commands the background received, as (command, selection) pairs.
    std::vector<std::pair<uint32_t, int32_t>> Commands() const {
        std::vector<std::pair<uint32_t, int32_t>> found;
        for (const cVXMessage& message : background->Of(cIVXWin::kWinMsgCommand)) {
            if (message.mData1 == kSelChanged || message.mData1 == kDoubleClick) {
                EXPECT_EQ(message.mData2, kListID);
                // The selection goes through uint32_t before it becomes signed, so that "no
                // selection" comes back as -1.
                found.emplace_back(uint32_t(message.mData1), int32_t(uint32_t(message.mData3)));
            }
        }
        return found;
    }
    // Empties the whole message record, not just the commands, so later counts of forwarded key
    // messages start from zero here too.
    void ClearCommands() { background->messages.clear(); }
    // Hands the key to the list directly, without the manager or the focus. The result tells
    // whether the list used it.
    bool Key(cVXWinListBox* list, uint32_t key) {
        cVXMessage message{cIVXWin::kWinMsgKeyDown, key, 0, 0};
        return list->DoMessage(message);
    }
    // Pixels of the frame inside `area` whose colour (alpha ignored) is `color`.
    static int32_t CountColor(const BackBufferPicture& frame, const cKJRect& area, uint32_t color) {
        int32_t count = 0;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            for (int32_t x = area.left; x < area.right; ++x) {
                count += (frame.At(uint32_t(x), uint32_t(y)) | 0xFF000000u) == (color | 0xFF000000u) ? 1 : 0;
            }
        }
        return count;
    }
    // The rows of line `line` of a list box drawn at `area` in the frame, within its text area.
    static cKJRect LineRect(cVXWinListBox* list, const cKJRect& area, int32_t line) {
        cKJRect text;
        list->GetTextArea(text);
        const int32_t top = area.top + text.top + line * list->GetLineHeight();
        return {area.left + text.left, top, area.left + text.right, top + list->GetLineHeight()};
    }

    // Runs the list's modal loop while xdotool acts on the canvas ($w, the pointer first at (x, y)).
    // When input never ends the loop, a watchdog ends it with kTimedOut.
    static constexpr int32_t kTimedOut = 0x7777;
    // DoModalWin blocks this thread, so the pointer input has to come from a second one. The
    // script looks for the canvas window up to 50 times, 0.1 s apart, then focuses it, places the
    // pointer and performs `actions`. The result is what the modal loop ended with, or kTimedOut.
    int32_t RunModal(cVXWinListBox* list, int32_t x, int32_t y, const std::string& actions) {
        EXPECT_NE(program->DeviceCanvas(), nullptr);
        EXPECT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
        // The script is later wrapped in single quotes for sh, which keeps $w from being expanded
        // too early. `actions` may use $w but must not contain a single quote.
        const std::string script =
            "for i in $(seq 50); do for w in $(xdotool search --onlyvisible --name \"" +
            std::string(vx::controlstest::kCanvasName) +
            "\" 2>/dev/null); do xdotool windowraise $w windowfocus --sync $w mousemove "
            "--window $w " +
            std::to_string(x) + " " + std::to_string(y) + " sleep 0.3 " + actions +
            "; exit $?; done; sleep 0.1; done; exit 1";
        std::atomic<bool> running{true};
        cIVXWinMgr* windows = manager;
        std::thread actor([&running, windows, list, script] {
            std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
            // After the script ends, the loop gets 60 * 50 ms = 3 s to finish by itself before the
            // watchdog steps in.
            for (int i = 0; i < 60 && running; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (running) {
                // The message names its window by the address of the cIVXWin base, hence the
                // static_cast before the pointer becomes an integer; another base could have a
                // different address.
                windows->VXWinMsgPost(cIVXWin::kWinMsgEndModal,
                                      reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(list)), kTimedOut);
            }
        });
        const int32_t result = manager->DoModalWin(list);
        // Clearing the flag lets the actor leave its wait early. The join must come before this
        // function returns, because the thread holds a reference to the local `running`.
        running = false;
        actor.join();
        list->VXReleaseCapture();
        return result;
    }
};

} // namespace

// Index -2 and an index past the end both append, while -1 inserts at the front. So b, c, a, d go
// in and a, b, c, d come out, with IDs 1 to 4.
TEST_F(VXWinListBox, InsertStringPlacesByIndexAndKeepsTheSelectedEntrySelected) {
    cVXWinListBox* list = Add({10, 10, 200, 200}, 0);
    list->InsertString(cKJString("b"), -2, 2);
    list->InsertString(cKJString("c"), 7, 3);
    list->InsertString(cKJString("a"), -1, 1);
    list->InsertString(cKJString("d"), -2, 4);
    ASSERT_EQ(list->GetLineCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        cKJString text;
        uint32_t id = 0;
        ASSERT_TRUE(list->GetStringFromIndex(i, text, &id));
        EXPECT_EQ(std::string(text.Data()), std::string(1, char('a' + i)));
        EXPECT_EQ(id, uint32_t(i + 1));
    }
    EXPECT_TRUE(Commands().empty()) << "no selection, nothing to report";

    // Passing false selects without a report, so the single command seen below comes from the
    // insertion.
    list->SetSelection(1, false);
    // Inserting before the selection moves "b" from index 1 to 2. The selection follows the entry,
    // and the new index is reported.
    list->InsertString(cKJString("x"), 0, 9);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_EQ(Text(list, 2), "b");
    EXPECT_EQ(list->GetSelectionID(), 2u);
    ASSERT_EQ(Commands().size(), 1u);
    EXPECT_EQ(Commands()[0], std::make_pair(kSelChanged, 2));
    // After the selection nothing moves and nothing is sent.
    ClearCommands();
    list->InsertString(cKJString("y"), 4, 10);
    EXPECT_EQ(list->GetSelection(), 2);
    EXPECT_TRUE(Commands().empty());

    // The string forms of look-up and removal are exact and case-sensitive.
    int32_t index = -1;
    EXPECT_FALSE(list->GetIndexFromString(index, cKJString("B")));
    EXPECT_TRUE(list->GetIndexFromString(index, cKJString("y")));
    EXPECT_EQ(index, 4);
    // The cast picks the overload that takes a string. The second call fails because the first one
    // removed the only "y".
    EXPECT_TRUE(list->RemoveString(static_cast<const cIVXString&>(cKJString("y"))));
    EXPECT_FALSE(list->RemoveString(static_cast<const cIVXString&>(cKJString("y"))));
    // A refused index, one past the end or negative, must leave the output string as it was.
    cKJString none("kept");
    EXPECT_FALSE(list->GetStringFromIndex(list->GetLineCount(), none, nullptr));
    EXPECT_FALSE(list->GetStringFromIndex(-1, none, nullptr));
    EXPECT_EQ(std::string(none.Data()), "kept");
}

// Each case starts from three entries. An index equal to the entry count is accepted and removes
// nothing, while a larger or negative one is refused.
TEST_F(VXWinListBox, RemoveStringRefusesIndicesBeyondTheEndAndCutsCounts) {
    struct Case {
        const char* name;
        int32_t index;
        uint32_t count;
        bool result;
        // Entries expected to remain out of the three.
        int32_t left;
    };
    // The count near 2^32 is there for overflow: 1 + 0xFFFFFFFF wraps to 0 in 32 bits, so a plain
    // sum of index and count would look like a small end. The count has to be cut to the two
    // entries that follow index 1.
    const Case cases[] = {
        {"all from the start", 0, 100, true, 0},
        {"beyond the end", 5, 1, false, 3},
        {"at the end", 3, 1, true, 3},
        {"negative", -1, 1, false, 3},
        {"a count near 2^32", 1, 0xFFFFFFFF, true, 1},
        {"none", 1, 0, true, 3},
        {"one in the middle", 1, 1, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinListBox* list = Add({10, 10, 200, 200}, 3);
        EXPECT_EQ(list->RemoveString(c.index, c.count), c.result);
        EXPECT_EQ(list->GetLineCount(), c.left);
        // The next pass puts its own list on the same area.
        list->HideWindow();
    }
}

TEST_F(VXWinListBox, RemovingTheSelectedEntryReselectsAndWithoutSelectionNothingIsSent) {
    cVXWinListBox* list = Add({10, 10, 200, 200}, 5);
    list->SetSelection(4, false);
    // Index 4 no longer exists afterwards, so the selection drops to 3 and that change is
    // reported, although the selection itself had been set silently.
    ASSERT_TRUE(list->RemoveString(4, 1));
    EXPECT_EQ(list->GetSelection(), 3) << "the new last entry";
    EXPECT_EQ(Commands(), (std::vector<std::pair<uint32_t, int32_t>>{{kSelChanged, 3}}));

    ClearCommands();
    list->SetSelection(1, false);
    // Items 0 to 3 are left at this point. Removing item 1 keeps the selected index at 1, where
    // item 2 now stands.
    ASSERT_TRUE(list->RemoveString(1, 1));
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(Text(list, 1), "item 2") << "the entry that took its place";
    // Removing before the selection keeps the entry.
    ASSERT_TRUE(list->RemoveString(0, 1));
    EXPECT_EQ(Text(list, list->GetSelection()), "item 2");

    ClearCommands();
    list->SetSelection(-1, false);
    // Items 2 and 3 are the last ones left, so this empties the list. With no selection there is
    // nothing to report.
    ASSERT_TRUE(list->RemoveString(0, 2));
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_TRUE(Commands().empty());
    list->SetSelection(0, false);
    ClearCommands();
    EXPECT_TRUE(list->RemoveAllStrings());
    EXPECT_EQ(list->GetSelection(), -1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(VXWinListBox, SetSelectionClampsAndAlwaysNotifiesOutsideDropMode) {
    struct Case {
        int32_t index;
        int32_t selected;
    };
    // For five entries, 100 is cut to 4 and -5 is raised to 0, but -1 is not clamped: it means no
    // selection. The repeated 2 shows that selecting the same entry again is still reported.
    const Case cases[] = {{100, 4}, {-5, 0}, {2, 2}, {2, 2}, {-1, -1}};
    cVXWinListBox* list = Add({10, 10, 200, 200}, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ClearCommands();
        EXPECT_TRUE(list->SetSelection(c.index, true));
        EXPECT_EQ(list->GetSelection(), c.selected);
        EXPECT_EQ(Commands(), (std::vector<std::pair<uint32_t, int32_t>>{{kSelChanged, c.selected}}));
    }
    // ID 103 belongs to index 3. The smallest ID in use is 100, so 99 finds nothing.
    EXPECT_TRUE(list->SetSelectionByID(103, false));
    EXPECT_EQ(list->GetSelection(), 3);
    EXPECT_FALSE(list->SetSelectionByID(99, true));

    // In an empty list there is no entry to clamp to, so the selection stays -1 for any of these
    // indices and its ID reads as 0.
    cVXWinListBox* empty = Add({210, 10, 300, 200}, 0);
    for (int32_t index : {0, 5, -3}) {
        empty->SetSelection(index, false);
        EXPECT_EQ(empty->GetSelection(), -1);
        EXPECT_EQ(empty->GetSelectionID(), 0u);
    }

    ClearCommands();
    cVXWinListBox* drop = Add({310, 10, 400, 200}, 5, true, false);
    EXPECT_TRUE(drop->SetSelection(3, true));
    EXPECT_EQ(drop->GetSelection(), 3);
    EXPECT_TRUE(Commands().empty()) << "a drop list notifies nobody";
}

TEST_F(VXWinListBox, PagingTwentyEntriesFiveAtATime) {
    cVXWinListBox* list = Add({10, 10, 200, 20}, 20);
    // The line height is known only once the list exists, so the list starts with a placeholder
    // height and is then set to exactly five lines.
    list->SetH(LinesHeight(list, 5));
    ASSERT_EQ(list->GetVisibleLines(), 5);
    list->SetSelection(0, false);
    ClearCommands();
    // Key 34 pages forward: the top line goes from 0 to 5 and the selection to the last visible
    // row, 5 + 4 = 9.
    EXPECT_TRUE(Key(list, 34));
    EXPECT_EQ(list->GetIndexOfTopLine(), 5);
    EXPECT_EQ(list->GetSelection(), 9);
    // Key 33 pages back, but not by the same distance: the top line goes from 5 to 1, four lines,
    // and the selection lands on that top line.
    EXPECT_TRUE(Key(list, 33));
    EXPECT_EQ(list->GetIndexOfTopLine(), 1);
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(Commands(), (std::vector<std::pair<uint32_t, int32_t>>{{kSelChanged, 9}, {kSelChanged, 1}}));

    // Up and Down step the selection and bring it into view; at the ends they change nothing.
    ClearCommands();
    EXPECT_TRUE(Key(list, 38));
    EXPECT_EQ(list->GetSelection(), 0);
    EXPECT_EQ(list->GetIndexOfTopLine(), 0);
    // The selection is already 0, so this second press is used up without a report and the count
    // stays at one.
    EXPECT_TRUE(Key(list, 38));
    EXPECT_EQ(Commands().size(), 1u);
    // Selecting the last of 20 entries scrolls just far enough to show it on the fifth row: 19 - 4
    // = 15, which is also the highest top line.
    list->SetSelection(19, false);
    EXPECT_EQ(list->GetIndexOfTopLine(), 15);
    EXPECT_FALSE(list->MoveLineDown());
    // A top line beyond the last page is pulled back, while one of a list that fits stays as set.
    list->SetIndexOfTopLine(18);
    EXPECT_EQ(list->GetIndexOfTopLine(), 15);
    cVXWinListBox* fits = Add({210, 10, 300, 200}, 3);
    fits->SetIndexOfTopLine(7);
    EXPECT_EQ(fits->GetIndexOfTopLine(), 7);

    // Keys the list box does not use go to its notification target.
    ClearCommands();
    EXPECT_FALSE(Key(list, 'Q'));
    EXPECT_EQ(background->Of(cIVXWin::kWinMsgKeyDown).size(), 1u);
}

// Return acts like a double click on the current entry: the selection is reported again first,
// although it has not changed, and then the double click.
TEST_F(VXWinListBox, ReturnSendsTheSelectionThenADoubleClick) {
    cVXWinListBox* list = Add({10, 10, 200, 200}, 4);
    list->SetSelection(2, false);
    ClearCommands();
    EXPECT_TRUE(Key(list, 13));
    EXPECT_EQ(Commands(), (std::vector<std::pair<uint32_t, int32_t>>{{kSelChanged, 2}, {kDoubleClick, 2}}));

    // With use post both arrive at the next tick.
    ClearCommands();
    // From here on the reports are queued, so the background sees nothing until the manager
    // processes its posted messages.
    list->SetUsePostMsg(true);
    EXPECT_TRUE(Key(list, 13));
    EXPECT_TRUE(Commands().empty());
    manager->ProcessPostedMessages();
    EXPECT_EQ(Commands().size(), 2u);
}

TEST_F(VXWinListBox, SortOrdersInTheLocaleAndReselectsTheSameText) {
    cKJAutoRefCount<cKJLanguageManager> languages(new cKJLanguageManager());
    ASSERT_TRUE(languages->Init());
    // Sorting needs the language manager, which this test registers itself. Resetting the service
    // caches afterwards lets KJ::LM() find the new service.
    program->Program().Framework().AddSystemService(languages);
    KJ::ResetServiceCaches();
    ASSERT_NE(KJ::LM(), nullptr);

    cVXWinListBox* list = Add({10, 10, 200, 200}, 0);
    const char* texts[] = {"pear", "banana", "Apple", "banana", "apple"};
    for (const char* text : texts) {
        list->InsertString(cKJString(text), -2, 0);
    }
    // Selects the second "banana". Sorting brings both to indices 2 and 3, and since the selection
    // is restored by text, it ends on the first of them.
    list->SetSelection(3, false);
    ClearCommands();
    EXPECT_TRUE(list->SetShouldSort());
    EXPECT_TRUE(list->GetShouldSort());
    const char* sorted[] = {"Apple", "apple", "banana", "banana", "pear"};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Text(list, i), sorted[i]);
    }
    EXPECT_EQ(list->GetSelection(), 2) << "the first entry of the selected text";
    EXPECT_EQ(Commands(), (std::vector<std::pair<uint32_t, int32_t>>{{kSelChanged, 2}}));
    // Later insertions are not sorted.
    list->InsertString(cKJString("Zebra"), -2, 0);
    // Sorting is already switched on, so this call succeeds without reordering anything; an
    // explicit Sort is what moves the late entry.
    EXPECT_TRUE(list->SetShouldSort());
    EXPECT_EQ(Text(list, 5), "Zebra");
    // "Zebra" lands between "Apple" and "apple", so upper-case letters come before all lower-case
    // ones in this order.
    EXPECT_TRUE(list->Sort());
    EXPECT_EQ(Text(list, 0), "Apple");
    EXPECT_EQ(Text(list, 1), "Zebra");

    // Undoes the registration and resets the caches again, so later tests do not find a service
    // that has been shut down.
    languages->Shutdown();
    program->Program().Framework().RemoveSystemService(languages);
    KJ::ResetServiceCaches();
}

TEST_F(VXWinListBox, AScrollBarComesWhenTheEntriesOutnumberTheLinesAndGoesWhenTheyFit) {
    cVXWinListBox* list = Add({10, 10, 200, 20}, 0);
    list->SetH(LinesHeight(list, 3));
    for (int32_t i = 0; i < 3; ++i) {
        list->InsertString(cKJString("x"), -2, 0);
    }
    EXPECT_EQ(list->get_scrollbar_v(), nullptr);
    cKJRect text;
    // The return value is the width the scroll bar takes from the text area, 0 while there is
    // none.
    EXPECT_EQ(list->GetTextArea(text), 0);
    EXPECT_EQ(text.right, 190 - 3);

    // The fourth entry exceeds the three lines. The bar takes the right 16 pixels of the 190 wide
    // list, and the text keeps a gutter of 3 on either side of the bar's share: 190 - 3 - 16 - 3 =
    // 168.
    list->InsertString(cKJString("x"), -2, 0);
    cIVXWinScrollbar* scrollbar = list->get_scrollbar_v();
    ASSERT_NE(scrollbar, nullptr);
    EXPECT_EQ(scrollbar->AsIVXWin()->GetArea(), (cKJRect{190 - 16, 0, 190, list->GetH()}));
    EXPECT_EQ(list->GetTextArea(text), 16);
    EXPECT_EQ(text.right, 190 - 3 - 16 - 3);
    int32_t minimum = -1;
    int32_t maximum = -1;
    scrollbar->GetMinMax(minimum, maximum);
    // The maximum is the highest top line: 4 entries - 3 lines = 1, and after six more entries 10
    // - 3 = 7.
    EXPECT_EQ(maximum, 1);
    // Appending moves the range once, by the next tick at the latest.
    for (int32_t i = 0; i < 6; ++i) {
        list->InsertString(cKJString("x"), -2, 0);
    }
    manager->ProcessPostedMessages();
    cKJAutoRefCount<cIVXWinScrollbar> direct;
    ASSERT_TRUE(list->GetChildAs(cIVXWinListBox::kListBoxScrollBarID, cIVXWinScrollbar::kIID,
                                 direct.AsPPVoidParam()));
    direct->GetMinMax(minimum, maximum);
    EXPECT_EQ(maximum, 7);
    // A height change moves the scroll bar along.
    list->SetH(LinesHeight(list, 2));
    EXPECT_EQ(scrollbar->AsIVXWin()->GetH(), list->GetH());

    list->SetH(LinesHeight(list, 3));
    EXPECT_TRUE(list->RemoveString(0, 6));
    EXPECT_NE(list->get_scrollbar_v(), nullptr) << "four entries on three lines";
    EXPECT_TRUE(list->RemoveString(0, 1));
    // Removing the bar may be left to a posted message, so the queue is processed before checking
    // that it is gone.
    manager->ProcessPostedMessages();
    EXPECT_EQ(list->get_scrollbar_v(), nullptr);
    // Only the vertical one is ever made, and only while enabled.
    list->EnableScrollBar(false, true);
    // This makes four entries on three lines again, which brought the bar up earlier; now that the
    // vertical one is disabled it stays away.
    list->InsertString(cKJString("x"), -2, 0);
    EXPECT_EQ(list->get_scrollbar_v(), nullptr);
    EXPECT_EQ(list->get_scrollbar_h(), nullptr);
    EXPECT_FALSE(list->SetScrollBarImageHorizontal(nullptr, {}));
}

TEST_F(VXWinListBox, DraggingTheScrollBarScrollsTheList) {
    cVXWinListBox* list = Add({100, 100, 300, 110}, 20);
    list->SetH(LinesHeight(list, 5));
    ASSERT_NE(list->get_scrollbar_v(), nullptr);
    // The middle of the 16 pixel wide bar at the right edge of the list.
    const int32_t x = 300 - 8;
    const int32_t bottom = list->GetB();
    // The thumb sits just below the 16-pixel arrow.
    const std::string drag = "mousedown 1 sleep 0.1 mousemove --window $w " + std::to_string(x) + " " +
                             std::to_string(bottom - 10) + " sleep 0.2 mouseup 1";
    ASSERT_TRUE(program->XInput(x, 100 + 16 + 8, drag,
                                [&] {
                                    // Every poll paints a frame, because the list takes over the
                                    // scroll bar's position while painting.
                                    program->Program().Frame();
                                    return list->GetIndexOfTopLine() == 15;
                                }))
        << "the list stayed at top line " << list->GetIndexOfTopLine();
}

// Six hex digits after "#" colour the text that follows, while the cut-off prefix "#ab" leaves its
// row blank. Disabling the list replaces both the prefix colour and the plain text colour with the
// disabled one.
TEST_F(VXWinListBox, ColourPrefixesAndDisabledTextArePainted) {
    const cKJRect area{20, 20, 220, 120};
    cVXWinListBox* list = Add(area, 0);
    list->SetFillColor(cKJColor(kFill));
    list->SetColor(cIVXWinListBox::kListBoxColorTextDisabled, cKJColor(0xFF0000C0));
    for (const char* text : {"##a", "#ff0000Red", "#ab", "plain"}) {
        list->InsertString(cKJString(text), -2, 0);
    }
    // The frame starts at the canvas origin, so the rectangles from LineRect can index it
    // directly.
    const BackBufferPicture enabled = Frame({0, 0, 240, 140});
    ASSERT_FALSE(enabled.pixels.empty());
    vx::testing::ExpectPicture(Frame(area), "listbox_prefixes", 8);
    EXPECT_GT(CountColor(enabled, LineRect(list, area, 1), 0xFF0000), 10) << "\"Red\" in red";
    // A row counts as blank when its fill-coloured pixels equal its full width times height.
    EXPECT_EQ(CountColor(enabled, LineRect(list, area, 2), kFill),
              LineRect(list, area, 2).Width() * LineRect(list, area, 2).Height())
        << "\"#ab\" draws nothing";
    EXPECT_GT(CountColor(enabled, LineRect(list, area, 3), 0x000000), 10) << "unset colour 0 is black";

    list->SetFlag(cIVXWin::kWinFlagEnabled, false);
    const BackBufferPicture disabled = Frame({0, 0, 240, 140});
    EXPECT_EQ(CountColor(disabled, LineRect(list, area, 1), 0xFF0000), 0);
    EXPECT_GT(CountColor(disabled, LineRect(list, area, 1), 0x0000C0), 10);
    EXPECT_GT(CountColor(disabled, LineRect(list, area, 3), 0x0000C0), 10);
}

TEST_F(VXWinListBox, OnlyAFullAlphaDrawsTheHighlightBarWhileTheSelectedTextKeepsItsColour) {
    const cKJRect area{20, 20, 220, 120};
    cVXWinListBox* list = Add(area, 3);
    list->SetFillColor(cKJColor(kFill));
    list->SetColor(cIVXWinListBox::kListBoxColorHighlight, cKJColor(0xFF3050F0));
    list->SetColor(cIVXWinListBox::kListBoxColorTextSelected, cKJColor(0xFF00A000));
    list->SetSelection(1, false);
    const cKJRect line = LineRect(list, area, 1);
    // At the initial alpha the bar covers more than half of the selected row; the rest leaves room
    // for the glyphs.
    EXPECT_GT(CountColor(Frame({0, 0, 240, 140}), line, 0x3050F0), line.Width() * line.Height() / 2);

    struct Case {
        float alpha;
        float stored;
    };
    // Alpha values are clamped to the range 0 to 1.
    for (const Case& c : {Case{0.5f, 0.5f}, Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}}) {
        list->SetHighlightFillAlpha(c.alpha);
        EXPECT_EQ(list->GetHighlightFillAlpha(), c.stored);
    }
    list->SetHighlightFillAlpha(0.5f);
    const BackBufferPicture half = Frame({0, 0, 240, 140});
    // At half alpha no pixel of the row has the highlight colour, yet the text is still drawn in
    // the selected colour. The row above has none of that colour, so it belongs to the selected
    // entry alone.
    EXPECT_EQ(CountColor(half, line, 0x3050F0), 0);
    EXPECT_GT(CountColor(half, line, 0x00A000), 10);
    EXPECT_EQ(CountColor(half, LineRect(list, area, 0), 0x00A000), 0);
}

TEST_F(VXWinListBox, EightEntriesWithASelectionAndTheSunkenOutlineMatchTheReference) {
    cVXWinListBox* list = Add({10, 10, 150, 10}, 0);
    // Exactly as many lines as entries, so no scroll bar appears in the picture.
    list->SetH(LinesHeight(list, 8));
    for (int32_t i = 0; i < 8; ++i) {
        list->InsertString(cKJString(("entry " + std::to_string(i)).c_str()), -2, 0);
    }
    EXPECT_EQ(list->get_scrollbar_v(), nullptr);
    list->SetSelection(3, false);
    EXPECT_TRUE(list->GetDrawSunkenRect());
    EXPECT_FALSE(list->GetOutlineDrawing());
    vx::testing::ExpectPicture(Frame(list->GetAreaAbsolute()), "listbox_eight", 8);
}

TEST_F(VXWinListBox, TwoQuickPressesOnOneEntryAreADoubleClickAndAThirdIsNot) {
    SeenListBox* list = Add<SeenListBox>({100, 100, 300, 300}, 6);
    // The middle of entry 1. With a line height of 20 and a gutter of 1, this is 100 + 42 - 10 =
    // 132, and the row covers 121 to 140.
    const int32_t y = 100 + LinesHeight(list, 2) - list->GetLineHeight() / 2;
    ASSERT_TRUE(
        program->XInput(150, y, "click --repeat 3 --delay 120 1", [&] { return list->releases >= 3; }));
    EXPECT_EQ(list->GetSelection(), 1);
    EXPECT_EQ(list->doubleClickAtRelease, std::vector<int32_t>{1})
        << "at the second release (counted from 0)";
    // The later presses hit the entry that is already selected and do not report the selection
    // again.
    EXPECT_EQ(background->Of(cIVXWin::kWinMsgCommand).size(), 2u)
        << "the selection once, the double click once";
    EXPECT_EQ(manager->VXGetCapture(), nullptr) << "the capture ends with the release";
}

// Init grows the 2 pixel high box to its six entries and takes the mouse capture. Hovering then
// moves the selection, and the click ends the loop with the index of the entry under the pointer.
TEST_F(VXWinListBox, ADropListFollowsTheMouseAndEndsItsModalLoopWithTheClickedEntry) {
    SeenListBox* list = Add<SeenListBox>({100, 100, 300, 102}, 6, true);
    ASSERT_EQ(list->GetH(), LinesHeight(list, 6)) << "fitted to its entries";
    EXPECT_EQ(list->get_scrollbar_v(), nullptr);
    EXPECT_EQ(manager->VXGetCapture(), static_cast<cIVXWin*>(list));
    const int32_t lineHeight = list->GetLineHeight();
    // The middle of entry 1: the list's top, the gutter of 1, one full line and half of the next.
    const int32_t row1 = 100 + 1 + lineHeight + lineHeight / 2;
    const int32_t row2 = row1 + lineHeight;
    const int32_t result =
        RunModal(list, 150, row1,
                 "mousemove --window $w 151 " + std::to_string(row1) +
                     " sleep 0.3 mousemove --window $w 150 " + std::to_string(row2) + " sleep 0.3 click 1");
    EXPECT_EQ(result, 2);
    bool hoveredOne = false;
    for (const SeenListBox::Seen& seen : list->seen) {
        hoveredOne = hoveredOne || (seen.type == cIVXWin::kWinMsgMouseMove && seen.selection == 1);
    }
    EXPECT_TRUE(hoveredOne) << "hovering selects";
    EXPECT_TRUE(Commands().empty()) << "without notifying";
}

TEST_F(VXWinListBox, ADropListEndsWithMinusOneOnAClickOutsideOrEscape) {
    cVXWinListBox* list = Add({100, 100, 300, 102}, 4, true);
    // The point (400, 400) lies outside the list, which ends at x = 300.
    EXPECT_EQ(RunModal(list, 400, 400, "click 1"), -1);

    cVXWinListBox* second = Add({100, 100, 300, 102}, 4, true);
    second->SetSelection(1, true);
    // This loop runs without the watchdog, so the Escape has to be queued before it starts. The
    // focus is set first so that the keyboard message has the list as its target.
    manager->VXSetFocus(second);
    ASSERT_TRUE(manager->VXWinMsgPost_Keyboard(cIVXWin::kWinMsgKeyDown, 27, 0));
    EXPECT_EQ(manager->DoModalWin(second), -1);
    second->VXReleaseCapture();
    // Other keys are taken and do nothing.
    EXPECT_TRUE(Key(second, 'Q'));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgKeyDown).empty());
}

TEST_F(VXWinListBox, ADropListThatDoesNotFitGetsTheRoomInWholeLinesAndAScrollBar) {
    // The drop list is fitted to its parent, so a room 200 pixels high stands in between to limit
    // it.
    cIVXWin* room = OwnWin(new cVXWin(manager, manager->GetKeyboard()));
    room->SetArea(0, 0, 640, 200);
    ASSERT_TRUE(background->ChildAdd(room));
    cVXWinListBox* list = Own(new cVXWinListBox(true));
    list->SetArea(100, 40, 300, 42);
    ASSERT_TRUE(room->ChildAdd(list));
    for (int32_t i = 0; i < 30; ++i) {
        list->InsertString(cKJString("entry"), -2, 0);
    }
    list->Init();
    const int32_t lines = (200 - 40 - 2 - LinesHeight(list, 0)) / list->GetLineHeight();
    EXPECT_EQ(list->GetVisibleLines(), lines);
    EXPECT_EQ(list->GetH(), LinesHeight(list, lines));
    EXPECT_NE(list->get_scrollbar_v(), nullptr);
    // Init took the capture and no modal loop ran here, so the test gives it back itself.
    list->VXReleaseCapture();

    // A box starting below its parent's bottom still keeps one line.
    cVXWinListBox* below = Own(new cVXWinListBox(true));
    // The top at 250 is below the room's 200 pixels, so the available height is negative and the
    // minimum of one line applies.
    below->SetArea(100, 250, 300, 252);
    ASSERT_TRUE(room->ChildAdd(below));
    for (int32_t i = 0; i < 3; ++i) {
        below->InsertString(cKJString("entry"), -2, 0);
    }
    below->Init();
    EXPECT_EQ(below->GetVisibleLines(), 1);
    EXPECT_EQ(below->GetH(), LinesHeight(below, 1));
    below->VXReleaseCapture();

    // Outside drop mode the box is never fitted.
    cVXWinListBox* plain = Add({10, 10, 100, 20}, 30);
    EXPECT_FALSE(plain->ResizeBoxToFitContents());
    EXPECT_FALSE(plain->ResizeBoxToFitContentsHorizontal());
    EXPECT_EQ(plain->GetH(), 10);
}

TEST_F(VXWinListBox, DraggingADropListsScrollBarInItsModalLoopScrollsTheList) {
    cIVXWin* room = OwnWin(new cVXWin(manager, manager->GetKeyboard()));
    room->SetArea(0, 0, 640, 200);
    ASSERT_TRUE(background->ChildAdd(room));
    SeenListBox* list = Own(new SeenListBox(true));
    list->SetArea(100, 40, 300, 42);
    ASSERT_TRUE(room->ChildAdd(list));
    for (int32_t i = 0; i < 30; ++i) {
        list->InsertString(cKJString(("entry " + std::to_string(i)).c_str()), -2, 0);
    }
    list->Init();
    ASSERT_NE(list->get_scrollbar_v(), nullptr);
    // The highest top line: all entries less one page.
    const int32_t last = 30 - list->GetVisibleLines();
    // Press on the thumb below the 16-pixel arrow, drag to the bottom, release, then click outside.
    const std::string actions =
        "mousedown 1 sleep 0.1 mousemove --window $w 292 " + std::to_string(list->GetB() - 10) +
        " sleep 0.2 mouseup 1 sleep 0.2 mousemove --window $w 600 400 sleep 0.1 click 1";
    // The release on the scroll bar must not end the loop as a click on an entry would. The result
    // -1 comes from the later click at (600, 400), outside the list.
    EXPECT_EQ(RunModal(list, 292, 40 + 16 + 8, actions), -1);
    EXPECT_EQ(list->get_scrollbar_v()->GetValue(), last);
    EXPECT_FALSE(list->IsScrollBarTracking()) << "the release ends the drag";
    // The scroll bar already holds the new value, but the list's own top line follows with this
    // paint.
    Frame({0, 0, 640, 480});
    EXPECT_EQ(list->GetIndexOfTopLine(), last) << "the paint takes the top line from the scroll bar";
    EXPECT_TRUE(Commands().empty());
}

TEST_F(VXWinListBox, ThePresetIsDressedAndAnInterfaceItLacksGivesNothing) {
    void* out = nullptr;
    ASSERT_TRUE(factory->CreateDefaultCtrl(0x28963E36, cIVXWinListBox::kIID, &out));
    // Writing the pointer in through AsPPTypeParam adds no reference, so the holder takes over the
    // one that creation returned.
    cKJAutoRefCount<cIVXWinListBox> dressed;
    *dressed.AsPPTypeParam() = static_cast<cIVXWinListBox*>(out);
    OwnWin(dressed->AsIVXWin());
    EXPECT_TRUE(dressed->GetDrawSunkenRect());
    EXPECT_FALSE(dressed->GetOutlineDrawing());
    uint32_t topLeft = 0;
    uint32_t bottomRight = 0;
    EXPECT_TRUE(dressed->GetOutlineColors(topLeft, bottomRight));
    EXPECT_EQ(topLeft, factory->DefaultColor(0xA8963FAD));
    cKJColor text;
    EXPECT_TRUE(dressed->GetColor(cIVXWinListBox::kListBoxColorText, text));

    // The font the preset holds shows whether the list box made for a refused interface is gone.
    cIVXFont* font = factory->SystemFont(vx::controlstest::kSystemFontID);
    ASSERT_NE(font, nullptr);
    font->AddRef();
    // AddRef followed by Release leaves the count unchanged and returns it, which makes the pair a
    // way to read it.
    const uint32_t references = font->Release();
    // A recognisable value, to show that a refused request does not write to the output pointer.
    void* untouched = reinterpret_cast<void*>(uintptr_t(0x1234));
    EXPECT_FALSE(factory->CreateDefaultCtrl(0x28963E36, 0x5B523BA4, &untouched));
    EXPECT_EQ(untouched, reinterpret_cast<void*>(uintptr_t(0x1234)));
    // Clearing up the refused list box may wait for posted messages, so they are processed before
    // the font's count is read again. A surviving list box would still hold its reference and make
    // the count higher.
    manager->ProcessPostedMessages();
    font->AddRef();
    EXPECT_EQ(font->Release(), references);
}

TEST_F(VXWinListBox, ColourAndGeometrySettersRefuseBadInput) {
    cVXWinListBox* list = Add({10, 10, 200, 200}, 3);
    cKJColor color;
    // Index 6 is out of range for setting and reading alike.
    EXPECT_FALSE(list->SetColor(cIVXWinListBox::tFontColorIdx(6), cKJColor(0xFF000000)));
    EXPECT_FALSE(list->GetColor(cIVXWinListBox::tFontColorIdx(6), color));
    EXPECT_FALSE(list->GetColor(cIVXWinListBox::kListBoxColorText, color)) << "colour 0 stays unset at Init";
    EXPECT_TRUE(list->GetColor(cIVXWinListBox::kListBoxColorHighlight, color)) << "filled from the factory";
    // Clearing makes the colour unset again, which the getter reports as failure, and setting any
    // value brings it back.
    EXPECT_TRUE(list->ClearColor(cIVXWinListBox::kListBoxColorHighlight));
    uint32_t native = 0;
    EXPECT_FALSE(list->GetHighlightColor(native));
    EXPECT_TRUE(list->SetHighlightColor(0x123456));
    EXPECT_TRUE(list->GetHighlightColor(native));

    // Rows are whole lines below the top gutter; clamping keeps points off the ends on the list.
    const int32_t lineHeight = list->GetLineHeight();
    struct Case {
        int32_t y;
        bool clamp;
        int32_t index;
    };
    const Case cases[] = {
        {1, false, 0},  {1 + lineHeight, false, 1},   {1 + 3 * lineHeight, false, -1}, {-50, true, 0},
        {500, true, 2}, {1 + 3 * lineHeight, true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(list->GetItemIndexFromCursorPosition(0, c.y, c.clamp), c.index);
    }
    // Even clamping has no entry to fall back on in an empty list.
    EXPECT_EQ(Add({10, 10, 200, 200}, 0)->GetItemIndexFromCursorPosition(0, 5, true), -1);

    // Without a font, background or minimum the line height is 0 and nothing can be fitted.
    cVXWinListBox* bare = Add({10, 10, 200, 200}, 0, false, false);
    bare->SetFont(nullptr);
    EXPECT_EQ(bare->GetLineHeight(), 0);
    EXPECT_EQ(bare->GetVisibleLines(), 0);
    // There is no whole number of lines to fit when the line height is 0, so the call refuses and
    // the height stays as it was.
    EXPECT_FALSE(bare->ResizeWindowForExactLineHeights());
    bare->SetMinimumLineHeight(30);
    // The height is 200 - 10 = 190; less 2 for the gutters, 188 / 30 gives 6 whole lines. Fitting
    // then trims the box to 182.
    EXPECT_EQ(bare->GetVisibleLines(), (200 - 10 - 2) / 30);
    EXPECT_TRUE(bare->ResizeWindowForExactLineHeights());
    EXPECT_EQ(bare->GetH(), 2 + 6 * 30);

    cIVXWinListBox* asInterface = nullptr;
    EXPECT_FALSE(list->QueryInterface(cIVXWinListBox::kIID, nullptr));
    ASSERT_TRUE(list->QueryInterface(cIVXWinListBox::kIID, reinterpret_cast<void**>(&asInterface)));
    EXPECT_EQ(asInterface->AsIVXWin(), static_cast<cIVXWin*>(list));
    // Gives back the reference that the successful QueryInterface added.
    asInterface->Release();
}
