/*
 * Tests the combo box: its keys and entries, its sizes and colours, and the list it opens in a
 * modal loop. Opening the list blocks the caller until the list ends, so a probe window is started
 * beforehand and looks at the list from inside that loop through a message it keeps posting to
 * itself. The probe can also end the list with a chosen result, which stands in for the user's
 * choice. Selection reports arrive at the background window as commands and are counted from the
 * moment a combo box has been filled. Two tests use real pointer and keyboard input instead.
 */
#include "ui/controls/VXWinCombo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXFont.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::testing::BackBufferPicture;
using Combo = cIVXWinCombo;

// Comes back in each change report, which is how a report is tied to the combo box that sent it.
constexpr uint32_t kComboID = 0x77;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyDown = 40;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyReturn = 13;
// Has to differ from the message types that windows handle, since the probe keeps this one for
// itself and passes the others on.
constexpr uint32_t kProbeMessage = 0x7E570010;

// A window that, while a combo box's list is open, looks at it from inside the modal loop: each delivery of
// its posted message calls `look` with the list (null while none is open) and posts itself again until
// `look` answers true or the time runs out.
class Probe : public vx::controlstest::RecordingWin {
public:
    using RecordingWin::RecordingWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType != kProbeMessage) {
            return RecordingWin::DoMessage(message);
        }
        // Past the deadline the message isn't posted again, which ends the chain. A test can
        // therefore stop the probe by moving the deadline to now.
        if (std::chrono::steady_clock::now() > deadline) {
            return true;
        }
        cIVXWin* main = GetWindowManager()->GetMainWindow();
        // The open list is a child of the main window with a fixed id. When there is none the cast
        // of null stays null, and `look` is called with that.
        auto* list = dynamic_cast<cVXWinListBox*>(main->GetChildWindowFromID(Combo::kComboListID));
        if (look(list)) {
            return true;
        }
        // The pause keeps the repeated message from spinning the loop at full speed.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Posting again instead of looping here lets the modal loop handle its other messages
        // between two looks.
        GetWindowManager()->PostMessageToTarget(this, kProbeMessage, 0, 0, 0);
        return true;
    }
    // The function and the deadline are set before the message is posted, as its delivery uses
    // both. Callers capture local variables by reference, so the probe has to be finished before
    // those go out of scope.
    void Start(std::function<bool(cVXWinListBox*)> function) {
        look = std::move(function);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        GetWindowManager()->PostMessageToTarget(this, kProbeMessage, 0, 0, 0);
    }
    std::function<bool(cVXWinListBox*)> look;
    std::chrono::steady_clock::time_point deadline;
};

// A combo box that has no main window to cap its list.
class NoMainCombo : public cVXWinCombo {
public:
    explicit NoMainCombo(bool editable) : cVXWinCombo(editable) {}
    // Without a main window its width can't limit the list, which leaves the fixed limit of 1024
    // pixels to be tested.
    cIVXWin* GetMainWindow() override { return nullptr; }
};

class ComboTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The text field and the list's scroll bar are made by class id.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
        (void)sChained;
        // One pixel in the corner is enough, since the probe just has to receive messages.
        probe = Own(new Probe(manager, 0x000000));
        probe->SetArea(0, 0, 1, 1);
        ASSERT_TRUE(background->ChildAdd(probe));
    }
    template <typename Kind = cVXWinCombo>
    Kind* Make(const cKJRect& area, const std::vector<std::string>& entries, bool editable = true) {
        Kind* combo = Own(new Kind(editable));
        combo->SetID(kComboID);
        combo->SetArea(area);
        EXPECT_TRUE(background->ChildAdd(combo));
        for (const std::string& entry : entries) {
            // Index -2 appends. The entry's length becomes its id, so "other" can later be found
            // by id 5, and entries of equal length share an id.
            EXPECT_TRUE(combo->InsertString(cKJString(entry.c_str()), -2, uint32_t(entry.size())));
        }
        // Messages caused by adding and filling the combo box are dropped, so a test counts just
        // what it causes itself.
        background->messages.clear();
        return combo;
    }
    // The kComboMsgChanged commands the background got, as the ids they carried.
    std::vector<uintptr_t> Changes() const {
        std::vector<uintptr_t> ids;
        for (const cVXMessage& message : background->Of(cIVXWin::kWinMsgCommand)) {
            if (message.mData1 == Combo::kComboMsgChanged) {
                // The command's third value has to be 0, while the second one is the id collected
                // here.
                EXPECT_EQ(message.mData3, 0u);
                ids.push_back(message.mData2);
            }
        }
        return ids;
    }
    bool Key(cVXWinCombo* combo, uint32_t key, uint32_t modifiers = 0) {
        // The key goes straight to the combo box, without focus or keyboard handling, and the
        // result tells whether it was handled.
        cVXMessage message{cIVXWin::kWinMsgKeyDown, key, modifiers, 0};
        return combo->DoMessage(message);
    }
    static std::string Entry(cVXWinCombo* combo, int32_t index) {
        cKJString text;
        return combo->GetStringFromIndex(index, text) ? std::string(text.Data(), text.Strlen()) : "<none>";
    }
    static std::string FieldText(cVXWinCombo* combo) {
        cIVXWinTextEdit* field = combo->GetTextEdit();
        return field != nullptr ? std::string(field->GetText(), field->GetTextLength()) : "<no field>";
    }
    // Opens the list with Alt+Down; the probe looks at it and ends it with `result`.
    cKJRect OpenAndEnd(cVXWinCombo* combo, int32_t result,
                       const std::function<void(cVXWinListBox*)>& look = {}) {
        cKJRect area;
        // Has to come before the key: Alt+Down doesn't return until the list has ended, so nothing
        // after it could look at the open list. The message posted here is delivered by the modal
        // loop.
        probe->Start([&](cVXWinListBox* list) {
            if (list == nullptr) {
                return false;
            }
            // Taken while the list still exists, because it is gone by the time the key returns.
            area = list->GetArea();
            if (look) {
                look(list);
            }
            // Posted rather than carried out at once, so the probe's handler is finished before
            // the loop ends. The list is cast to cIVXWin first, as its address may differ under
            // that base. Going through intptr_t keeps a result of -1 intact.
            manager->VXWinMsgPost(cIVXWin::kWinMsgEndModal,
                                  reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(list)),
                                  uintptr_t(intptr_t(result)));
            return true;
        });
        // When this returns the list is closed, so the references captured above are no longer
        // used. If no list opened, the area comes back as it was first made.
        EXPECT_TRUE(Key(combo, kKeyDown, cIVXWin::kKeyFlagAlt));
        return area;
    }

    Probe* probe = nullptr;
};

} // namespace

// ---- Keys, entries and selection -------------------------------------------------------------------------

TEST_F(ComboTest, UpAndDownStepTheSelectionWithinTheEntriesAndReportEachStep) {
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {"one", "two", "three"});
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(FieldText(combo), "");
    struct Step {
        uint32_t key;
        uint32_t modifiers;
        int32_t selection;
        size_t changes;
    };
    for (const Step& step :
         {Step{kKeyDown, 0, 0, 1}, Step{kKeyUp, 0, 0, 1}, Step{kKeyDown, 0, 1, 2}, Step{kKeyDown, 0, 2, 3},
          Step{kKeyDown, 0, 2, 3}, Step{kKeyUp, cIVXWin::kKeyFlagAlt, 1, 4}}) {
        SCOPED_TRACE(std::to_string(step.key) + " to " + std::to_string(step.selection));
        EXPECT_TRUE(Key(combo, step.key, step.modifiers)) << "handled, also at the ends";
        EXPECT_EQ(combo->GetSelection(), step.selection);
        EXPECT_EQ(Changes().size(), step.changes);
    }
    EXPECT_EQ(Changes().front(), kComboID);
    EXPECT_EQ(FieldText(combo), "two");
    // Other keys go to the notification target.
    Key(combo, kKeyRight);
    // The combo box has no use for Right, so the background receives it as an ordinary key
    // message.
    ASSERT_EQ(background->Of(cIVXWin::kWinMsgKeyDown).size(), 1u);
    EXPECT_EQ(background->Of(cIVXWin::kWinMsgKeyDown)[0].mData1, kKeyRight);
}

TEST_F(ComboTest, InsertStringPlacesByIndexWithoutMovingTheSelection) {
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {"a", "b", "c"});
    ASSERT_TRUE(combo->SetSelection(1, false));
    // With three entries, index 5 lies beyond the end and appends, just as -2 does. The other
    // negative index, -1, is refused, and 1 puts the text in front of "b".
    EXPECT_TRUE(combo->InsertString(cKJString("end5"), 5, 0));
    EXPECT_TRUE(combo->InsertString(cKJString("end-2"), -2, 0));
    EXPECT_FALSE(combo->InsertString(cKJString("bad"), -1, 0));
    EXPECT_TRUE(combo->InsertString(cKJString("second"), 1, 0));
    const std::vector<std::string> expected{"a", "second", "b", "c", "end5", "end-2"};
    uint32_t count = 0;
    combo->GetCount(count);
    ASSERT_EQ(count, expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Entry(combo, int32_t(i)), expected[i]);
    }
    // The selection is kept as an index and doesn't follow its text: 1 meant "b" before and means
    // "second" now. Nothing is reported, and the text field isn't updated.
    EXPECT_EQ(combo->GetSelection(), 1);
    cKJString selected;
    int32_t index = -1;
    combo->GetSelection(index, selected);
    EXPECT_EQ(std::string(selected.Data()), "second");
    EXPECT_EQ(FieldText(combo), "b") << "the field keeps the old text";
    EXPECT_TRUE(Changes().empty());
}

TEST_F(ComboTest, RemovingEntriesChecksTheRangeAndCutsTheCount) {
    struct Case {
        const char* name;
        int32_t first;
        uint32_t count;
        bool ok;
        uint32_t left;
    };
    // A count that is too large is cut: from 1 on, 100 removes the four entries left. A count of 0
    // succeeds and removes nothing. A first index equal to the number of entries is already out of
    // range, even for one entry.
    for (const Case& c : {Case{"to the end", 1, 100, true, 1}, Case{"none", 2, 0, true, 5},
                          Case{"past the end", 5, 1, false, 5}, Case{"negative", -1, 1, false, 5},
                          Case{"middle", 1, 2, true, 3}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from five new entries, so the expected rest doesn't depend on the case
        // before it.
        cVXWinCombo* combo = Make({20, 20, 140, 40}, {"e0", "e1", "e2", "e3", "e4"});
        EXPECT_EQ(combo->RemoveStrings(c.first, c.count), c.ok);
        uint32_t count = 0;
        combo->GetCount(count);
        EXPECT_EQ(count, c.left);
    }
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {"e0", "e1", "e2"});
    // After "e1" is gone two entries are left, so index 2 is out of range and index 1 now means
    // "e2". The lookup respects case, so "E2" finds nothing.
    EXPECT_TRUE(combo->RemoveString(cKJString("e1")));
    EXPECT_FALSE(combo->RemoveString(cKJString("E2")));
    // The int32_t cast picks the overload that takes an index over the one that takes text.
    EXPECT_FALSE(combo->RemoveString(int32_t(2)));
    EXPECT_TRUE(combo->RemoveString(int32_t(1)));
    EXPECT_EQ(Entry(combo, 0), "e0");

    ASSERT_TRUE(combo->SetSelection(0, false));
    EXPECT_TRUE(combo->RemoveAllStrings());
    // Clearing the entries takes the selection back to -1 but leaves the field's text alone.
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_EQ(FieldText(combo), "e0");
}

TEST_F(ComboTest, TheFieldShowsTheSelectedTextTrimmedAndLookupsAreExact) {
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {" x\t", "Name", "other"});
    ASSERT_TRUE(combo->SetSelection(0, false));
    // Only the field's copy is trimmed. The entry itself keeps its blank and its tab.
    EXPECT_EQ(FieldText(combo), "x");
    EXPECT_EQ(Entry(combo, 0), " x\t");
    int32_t index = -1;
    EXPECT_FALSE(combo->GetIndexFromString(index, cKJString("name")));
    EXPECT_TRUE(combo->GetIndexFromString(index, cKJString("Name")));
    EXPECT_EQ(index, 1);
    // Make used the text length as the id, so 5 finds "other" at index 2.
    EXPECT_TRUE(combo->GetIndexFromID(index, 5));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(combo->GetIndexFromID(index, 99));
    // Index 3 is one past the last entry, and -1 can't be used to clear the selection. Both are
    // refused and report nothing.
    EXPECT_FALSE(combo->SetSelection(3, true));
    EXPECT_FALSE(combo->SetSelection(-1, true));

    // Selecting the selected entry again reports again; Return in the field reports without a change.
    EXPECT_TRUE(combo->SetSelection(1, true));
    EXPECT_TRUE(combo->SetSelection(1, true));
    EXPECT_EQ(Changes().size(), 2u);
    // This key goes through the manager, which delivers it to the window with the focus, so the
    // field needs the focus first.
    manager->VXSetFocus(combo->GetTextEdit()->AsIVXWin());
    cVXMessage key{cIVXWin::kWinMsgKeyDown, kKeyReturn, 0, 0};
    manager->ProcessKeyboardMessage(key);
    EXPECT_EQ(Changes().size(), 3u);
    EXPECT_EQ(combo->GetSelection(), 1);
}

// ---- Sizes, colours and flags
// -------------------------------------------------------------------------------

TEST_F(ComboTest, TheMinimumSizeFollowsTheButtonAndTheTextField) {
    cVXWinCombo* bare = Own(new cVXWinCombo(true));
    cKJRect info;
    ASSERT_TRUE(bare->GetMinMaxInfo(info));
    // Without an arrow image or a text field the minimum is 16 x 8, with no upper limit.
    EXPECT_EQ(info, (cKJRect{16, 8, 0x7FFFFFFF, 0x7FFFFFFF}));
    // Asking for the field is more than a check: the minimum width is 18 afterwards instead of 16.
    ASSERT_NE(bare->GetTextEdit(), nullptr);
    bare->GetMinMaxInfo(info);
    EXPECT_EQ(info.left, 18);
    EXPECT_EQ(info.top, 8);

    struct Case {
        int32_t stripWidth;
        int32_t buttonWidth;
    };
    // The arrow image holds four frames side by side. 64 / 4 and 66 / 4 both give 16, and the two
    // extra columns are ignored. The minimum width is then 16 + 2 = 18, and the height is that of
    // the image, 12.
    for (const Case& c : {Case{64, 16}, Case{66, 16}}) {
        SCOPED_TRACE(c.stripWidth);
        cKJAutoRefCount<cVXBuffer> strip = vx::controlstest::Image(
            uint32_t(c.stripWidth), 12, [](uint32_t x, uint32_t) { return 0xFF000000u | (x * 0x030201u); });
        cVXWinCombo* combo = Make({20, 20, 140, 40}, {});
        ASSERT_TRUE(combo->SetComboDownArrow(strip, nullptr));
        EXPECT_EQ(combo->GetButtonArea().Width(), c.buttonWidth);
        combo->GetMinMaxInfo(info);
        EXPECT_EQ(info.left, 18);
        EXPECT_EQ(info.top, 12);
        // Smaller areas give the minimum, also when the combo box has it already.
        combo->SetArea(10, 10, 12, 12);
        // The corner stays at (10, 10) and the size is raised to 18 x 12, which puts the far
        // corner at (28, 22).
        EXPECT_EQ(combo->GetArea(), (cKJRect{10, 10, 28, 22}));
        combo->SetArea(10, 10, 11, 11);
        EXPECT_EQ(combo->GetArea(), (cKJRect{10, 10, 28, 22}));
        cIVXBuffer* image = nullptr;
        cKJRect area;
        EXPECT_TRUE(combo->GetComboDownArrow(image, area));
        // The area given back covers four whole frames, so it is 64 wide for the 66-pixel image
        // too.
        EXPECT_EQ(area, (cKJRect{0, 0, 4 * c.buttonWidth, 12}));
    }
}

TEST_F(ComboTest, TheHighlightAlphaIsTheTopByteOfTheHighlightColourKeptWithinRange) {
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {});
    struct Case {
        float alpha;
        uint32_t stored;
    };
    // The value is limited to 0..1, multiplied by 255 and cut to a whole number: 0.5 gives 127.5
    // and is stored as 127. Not-a-number is stored as 0. Even values out of range count as
    // success.
    for (const Case& c : {Case{0.5f, 127}, Case{1.0f, 255}, Case{2.0f, 255}, Case{-1.0f, 0},
                          Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
        SCOPED_TRACE(c.alpha);
        ASSERT_TRUE(combo->SetHighlightFillAlpha(c.alpha));
        cKJColor color;
        ASSERT_TRUE(combo->GetColor(Combo::kComboColorHighlight, color));
        EXPECT_EQ(color.value >> 24, c.stored);
        float alpha = -1;
        combo->GetHighlightFillAlpha(alpha);
        // Reading back gives the stored byte divided by 255, so 0.5 comes back as about 0.498.
        EXPECT_FLOAT_EQ(alpha, float(c.stored) / 255.0f);
    }
    EXPECT_FALSE(combo->SetColor(Combo::tColorIndex(6), cKJColor(0xFF112233)));
    cKJColor color;
    EXPECT_FALSE(combo->GetColor(Combo::tColorIndex(6), color));
}

TEST_F(ComboTest, ColoursReachTheTextFieldAndAClearedOneGivesItsDefaultBack) {
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {});
    cIVXWinTextEdit* field = combo->GetTextEdit();
    ASSERT_NE(field, nullptr);
    struct Case {
        Combo::tColorIndex index;
        cIVXWinTextEdit::ColorIndex fieldIndex;
        uint32_t fieldDefault;
    };
    // Pairs each colour of the combo box with the field's colour it sets, and with the value the
    // field returns to once the combo box's colour is cleared.
    for (const Case& c :
         {Case{Combo::kComboColorText, cIVXWinTextEdit::kColorText, 0xFF000000},
          Case{Combo::kComboColorTextDisabled, cIVXWinTextEdit::kColorTextDisabled, 0xFF000000},
          Case{Combo::kComboColorTextHilited, cIVXWinTextEdit::kColorTextHighlighted, 0xFFFFFFFF},
          Case{Combo::kComboColorHighlight, cIVXWinTextEdit::kColorTextHighlightedBackground, 0x40000000}}) {
        SCOPED_TRACE(int(c.index));
        ASSERT_TRUE(combo->SetColor(c.index, cKJColor(0xFF336699)));
        cKJColor color;
        field->GetColor(c.fieldIndex, color);
        EXPECT_EQ(color.value, 0xFF336699u);
        ASSERT_TRUE(combo->ClearColor(c.index));
        // After clearing, the combo box has no colour of its own to report, while the field still
        // has its default.
        EXPECT_FALSE(combo->GetColor(c.index, color));
        field->GetColor(c.fieldIndex, color);
        EXPECT_EQ(color.value, c.fieldDefault);
    }
    // The field's outline comes from the factory's stock colour.
    uint32_t outline = 0;
    bool use = false;
    field->GetOutlineUse(use, outline);
    EXPECT_TRUE(use);
    EXPECT_EQ(outline, factory->DefaultColor(0xA8963FAD));
}

TEST_F(ComboTest, DisablingShowsFrameZeroAndDisablesTheFieldButNotWhileTheListIsOpen) {
    cKJAutoRefCount<cVXBuffer> strip =
        vx::controlstest::Image(64, 12, [](uint32_t, uint32_t) { return 0xFF808080u; });
    cVXWinCombo* combo = Make({20, 20, 140, 40}, {"a", "b"});
    combo->SetComboDownArrow(strip, nullptr);
    combo->SetFlag(cIVXWin::kWinFlagEnabled, true);
    // Frames are 16 wide here, so a left edge of 16 is frame 1, the normal state. Disabled shows
    // frame 0, and an open list shows frame 2 at 32.
    EXPECT_EQ(combo->GetFrameLeft(), 16);
    combo->SetFlag(cIVXWin::kWinFlagEnabled, false);
    EXPECT_EQ(combo->GetFrameLeft(), 0);
    EXPECT_FALSE(combo->GetTextEdit()->AsIVXWin()->IsEnabled());
    combo->SetFlag(cIVXWin::kWinFlagEnabled, true);
    EXPECT_TRUE(combo->GetTextEdit()->AsIVXWin()->IsEnabled());

    bool refused = false;
    int32_t openFrame = -1;
    OpenAndEnd(combo, -1, [&](cVXWinListBox*) {
        openFrame = combo->GetFrameLeft();
        // While the list is open, disabling returns 0 and the combo box stays enabled. This has to
        // be tried from the probe, since the test itself is waiting in OpenAndEnd.
        refused = combo->SetFlag(cIVXWin::kWinFlagEnabled, false) == 0 && combo->IsEnabled();
    });
    EXPECT_EQ(openFrame, 32);
    EXPECT_TRUE(refused);
    EXPECT_EQ(combo->GetFrameLeft(), 16);
    EXPECT_FALSE(combo->IsListOpen());
}

// ---- The drop-down list
// ---------------------------------------------------------------------------------------

TEST_F(ComboTest, TheListOpensUnderTheComboBoxAsWideAsItOrItsWidestEntry) {
    const std::string wide = "an entry that is quite a lot wider";
    std::string huge;
    for (int k = 0; k < 14; ++k) {
        huge += "a very wide entry ";
    }
    const cKJRect area{40, 30, 140, 50};
    cVXWinCombo* combo = Make(area, {"short", wide, "x"});
    // Measured with the combo box's own font, so the expected widths hold whatever font the host
    // uses.
    const int32_t widest = combo->GetFont()->GetStringWidth(wide.data(), uint32_t(wide.size()));
    ASSERT_GT(widest + 8, 150) << "the entry must be wider than the main window's cap";

    // Ending with -1 cancels the list, so the selection stays as it is and the same combo box can
    // be opened again.
    const cKJRect plain = OpenAndEnd(combo, -1);
    EXPECT_EQ(plain.left, 40);
    EXPECT_EQ(plain.top, 50) << "right under the combo box";
    EXPECT_EQ(plain.Width(), 100) << "without auto width: the combo box's width";
    combo->SetFlag(int32_t(Combo::kComboFlagAutoWidth));
    // Auto width takes the widest entry plus 8 pixels, as that is more than the combo box's own
    // 100.
    EXPECT_EQ(OpenAndEnd(combo, -1).Width(), widest + 8);
    main->SetArea(0, 0, 150, int32_t(vx::controlstest::kHeight));
    // The list may be at most 16 pixels narrower than the main window: 150 - 16 = 134. For a main
    // window 10 wide this would be -6, which is raised to 1.
    EXPECT_EQ(OpenAndEnd(combo, -1).Width(), 150 - 16);
    main->SetArea(0, 0, 10, int32_t(vx::controlstest::kHeight));
    EXPECT_EQ(OpenAndEnd(combo, -1).Width(), 1) << "the cap is at least one pixel";
    // The main window gets its full size back before the next combo box opens its list.
    main->SetArea(0, 0, int32_t(vx::controlstest::kWidth), int32_t(vx::controlstest::kHeight));

    NoMainCombo* free = Make<NoMainCombo>(area, {huge});
    free->SetFlag(int32_t(Combo::kComboFlagAutoWidth));
    // The entry has to be wider than 1024 pixels, or the check after it would not reach the limit.
    ASSERT_GT(free->GetFont()->GetStringWidth(huge.data(), uint32_t(huge.size())), 1024);
    EXPECT_EQ(OpenAndEnd(free, -1).Width(), 1024);
    EXPECT_TRUE(Changes().empty()) << "a cancelled list reports nothing";
}

TEST_F(ComboTest, TheListHasTheEntriesAndTheSelectionAndItsChoiceIsReported) {
    cVXWinCombo* combo = Make({40, 30, 140, 50}, {"zero", "one", "two"});
    combo->SetSelection(1, false);
    std::vector<std::string> shown;
    int32_t shownSelection = -2;
    // Ending the list with 2 has the effect of choosing the third entry: it becomes the selection,
    // fills the field and is reported once.
    OpenAndEnd(combo, 2, [&](cVXWinListBox* list) {
        for (int32_t i = 0; i < list->GetLineCount(); ++i) {
            cKJString text;
            list->GetStringFromIndex(i, text);
            shown.emplace_back(text.Data(), text.Strlen());
        }
        // The list opens with the combo box's selection already marked.
        shownSelection = list->GetSelection();
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"zero", "one", "two"}));
    EXPECT_EQ(shownSelection, 1);
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(FieldText(combo), "two");
    EXPECT_EQ(Changes().size(), 1u);
    EXPECT_EQ(manager->GetMainWindow()->GetChildWindowFromID(Combo::kComboListID), nullptr)
        << "the list is gone";
}

TEST_F(ComboTest, AClickOnTheButtonOpensTheListAndEscapeChangesNothing) {
    cVXWinCombo* combo = Make({100, 100, 220, 120}, {"alpha", "beta", "gamma"});
    combo->SetSelection(0, false);
    const cKJRect button = combo->GetButtonArea();
    // The button's area is relative to the combo box, so its corner at (100, 100) is added to get
    // a screen point.
    const int32_t x = 100 + button.left + button.Width() / 2;
    const int32_t y = 100 + button.top + button.Height() / 2;
    BackBufferPicture picture;
    probe->Start([&](cVXWinListBox* list) {
        if (list == nullptr || !picture.pixels.empty()) {
            return false;
        }
        // The picture covers the combo box, 20 pixels high, and the list right below it. It has to
        // be taken here, while the list is open.
        picture = Frame({100, 100, 220, 100 + 20 + list->GetH()});
        return true;
    });
    // The one-second pause keeps the list open long enough for the probe to take the picture
    // before Escape closes it. The wait ends once the picture exists and the list is closed.
    ASSERT_TRUE(program->XInput(x, y, "click 1 sleep 1 key Escape",
                                [&] { return !picture.pixels.empty() && !combo->IsListOpen(); }));
    vx::testing::ExpectPicture(picture, "combo_open", 8);
    EXPECT_EQ(combo->GetSelection(), 0);
    EXPECT_EQ(FieldText(combo), "alpha");
    EXPECT_TRUE(Changes().empty());
    // One frame width from the left is frame 1, so the button looks normal again.
    EXPECT_EQ(combo->GetFrameLeft(), combo->GetButtonArea().Width());
}

TEST_F(ComboTest, HoveringMovesTheListsSelectionAndAClickChoosesTheEntry) {
    cVXWinCombo* combo = Make({100, 100, 220, 120}, {"alpha", "beta", "gamma"});
    const cKJRect button = combo->GetButtonArea();
    const int32_t lineHeight = combo->GetFont()->GetLineHeight();
    // The list starts at y 120, right under the combo box. One pixel of border and one line are
    // skipped, and half a line more reaches the middle of the second entry. One line further down
    // is the third.
    const int32_t row1 = 120 + 1 + lineHeight + lineHeight / 2;
    const int32_t row2 = row1 + lineHeight;
    std::vector<int32_t> hovered;
    probe->Start([&](cVXWinListBox* list) {
        // A selection is noted only when it differs from the last one, so the list holds the steps
        // and not each look.
        if (list != nullptr && (hovered.empty() || hovered.back() != list->GetSelection())) {
            hovered.push_back(list->GetSelection());
        }
        // Never satisfied, so the probe keeps looking for as long as its deadline allows.
        return false;
    });
    // The first click opens the list. The pointer then rests on the second entry without clicking,
    // so a selection of 1 can come from hovering alone, and the last click chooses the third.
    const std::string actions = "click 1 sleep 0.6 mousemove --window $w 150 " + std::to_string(row1) +
                                " sleep 0.4 mousemove --window $w 151 " + std::to_string(row2) +
                                " sleep 0.4 click 1";
    ASSERT_TRUE(program->XInput(100 + button.left + 4, 100 + button.top + button.Height() / 2, actions,
                                [&] { return !Changes().empty() && !combo->IsListOpen(); }));
    // Ends the probe's chain. Its function refers to `hovered`, which is gone once this test
    // returns.
    probe->deadline = std::chrono::steady_clock::now();
    EXPECT_NE(std::find(hovered.begin(), hovered.end(), 1), hovered.end()) << "hovering selects in the list";
    EXPECT_EQ(combo->GetSelection(), 2);
    EXPECT_EQ(FieldText(combo), "gamma");
    EXPECT_EQ(Changes().size(), 1u);
    EXPECT_EQ(combo->GetFrameLeft(), combo->GetButtonArea().Width());
}

TEST_F(ComboTest, TheClassTableMakesAnEditableComboBox) {
    cKJAutoRefCount<cIVXWinCombo> combo;
    // Made through its class id, the combo box is editable and has nothing selected. It has an
    // outline colour from the start but no text colour.
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinCombo::kCLSID, Combo::kIID, combo.AsPPVoidParam()));
    EXPECT_TRUE(combo->GetEditable());
    EXPECT_EQ(combo->GetSelection(), -1);
    EXPECT_FALSE(combo->QueryInterface(Combo::kIID, nullptr));
    cKJColor color;
    EXPECT_TRUE(combo->GetColor(Combo::kComboColorOutline, color));
    EXPECT_EQ(color.value, 0xFF000000u);
    EXPECT_FALSE(combo->GetColor(Combo::kComboColorText, color));
}

TEST_F(ComboTest, WithoutAControlFactoryTheComboBoxKeepsItsOwnFillAndNeedsAFontGiven) {
    // Taken while the factory is still installed, because the test needs a font to give to the
    // combo box later.
    cIVXFont* font = factory->SystemFont(vx::controlstest::kSystemFontID);
    ASSERT_NE(font, nullptr);
    const uint32_t plainFill = OwnWin(new cVXWin(manager, manager->GetKeyboard()))->GetFillColorRGB();
    // Shows that the factory does change the fill. Without this, the later comparison with the
    // plain fill would prove nothing.
    ASSERT_NE(OwnWin(new cVXWinCombo(true))->GetFillColorRGB(), plainFill)
        << "the factory's stock fill differs";
    program->Program().Framework().RemoveSystemService(factory);
    // The getters would otherwise go on returning the removed factory. From here until it is put
    // back the checks are EXPECTs, so a failure can't end the test with the factory still out.
    KJ::ResetServiceCaches();
    cKJAutoRefCount<cVXWinCombo> combo(new cVXWinCombo(false));
    EXPECT_EQ(combo->GetFillColorRGB(), plainFill);
    EXPECT_TRUE(combo->SetFontStyle(0x1234));
    // With no factory to look the style up, the id is stored and can be read back, but no font
    // comes from it.
    EXPECT_EQ(combo->GetFont(), nullptr) << "only the style id is kept";
    uint32_t style = 0;
    EXPECT_TRUE(combo->GetFontStyle(style));
    EXPECT_EQ(style, 0x1234u);
    EXPECT_FALSE(background->ChildAdd(combo)) << "no font, no combo box";
    program->Program().Framework().AddSystemService(factory);
    KJ::ResetServiceCaches();
    ASSERT_EQ(KJ::WCM(), static_cast<cIVXWinCtrlMgr*>(factory));

    // The font is now given directly, which is enough for the combo box to be added although its
    // style id was never turned into one.
    combo->SetFont(font);
    combo->SetArea(20, 20, 140, 40);
    ASSERT_TRUE(background->ChildAdd(combo));
    EXPECT_EQ(combo->GetTextEdit()->GetFont(), font);
    // The combo box was made as not editable, and its text field takes this over.
    EXPECT_FALSE(combo->GetTextEdit()->IsFlagSet(int32_t(cIVXWinTextEdit::kEditable)));
    // This combo box wasn't handed to the fixture with Own, so the test destroys the window
    // itself.
    manager->DestroyWindow(combo);
}
