/*
 * Drives a grid inside a parent window that logs what the grid tells it, then checks the log, the
 * selection, the scroll position, the sounds and the mouse capture. Input comes in two ways: real
 * X events, sent through the program until a wanted notification has arrived, and messages handed
 * straight to the grid, which have taken effect on return. The log grows until a test clears it,
 * so awaited counts run from the last clearing. The fixture builds the parent first, places grids
 * inside it and removes an installed sound service before the base teardown runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "testing/VXRecordingSoundService.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace {

using Grid = cIVXWinGrid;
using vx::controlstest::RecordingWin;
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// The key and hit tests add or remove these two flags together, which decides whether the used
// range bounds the cells that can be reached.
constexpr uint32_t kPastLast = Grid::kGridFlagDrawPastLastColumn | Grid::kGridFlagDrawPastLastRow;

// The grid's parent and notification target: keeps each grid notification and key message in order, with
// the record its data word 2 points to read during the call.
class Owner : public RecordingWin {
public:
    struct Heard {
        uint32_t type;
        uintptr_t data1;
        uintptr_t data2;
        int32_t result;
        int32_t column;
        int32_t row;
    };
    explicit Owner(cIVXWinMgr* manager) : RecordingWin(manager, 0x203040) {}
    // Grid notifications are recorded and answered here with true, so they never reach
    // RecordingWin. Raw key messages are recorded too, but still go on to the base class, because
    // the owner is also an ordinary parent window.
    bool DoMessage(cVXMessage& message) override {
        const uint32_t type = message.mType;
        // The range test takes in the values from the first to the last notification type, so a
        // type numbered outside it would not be recorded as a notification.
        if (type >= Grid::kGridMsgSelectionChanged && type <= Grid::kGridMsgDropDownDismiss) {
            // The -1 values stay in place for notifications that name no cell, so a test cannot
            // mistake them for cell (0, 0).
            Heard item{type, message.mData1, message.mData2, -1, -1, -1};
            EXPECT_EQ(message.mData3, 0u);
            if (type == Grid::kGridMsgSelectionChanged) {
                // The cell is copied out now; later on the tests compare data word 2 as an address
                // and read the copy.
                const auto* cell = reinterpret_cast<const Grid::CellCoordinates*>(message.mData2);
                item.column = cell->column;
                item.row = cell->row;
            } else if (type == Grid::kGridMsgClick || type == Grid::kGridMsgDoubleClick ||
                       type == Grid::kGridMsgHover) {
                const auto* record = reinterpret_cast<const Grid::CursorHitTestResultData*>(message.mData2);
                item.result = record->result;
                item.column = record->cell.column;
                item.row = record->cell.row;
            }
            // Recording comes before the hook, so a hook that destroys the grid still leaves its
            // notification in the log.
            heard.push_back(item);
            if (during) {
                during(message);
            }
            return true;
        }
        if (type == kWinMsgKeyDown || type == kWinMsgKeyUp) {
            heard.push_back({type, message.mData1, message.mData2, -1, -1, -1});
        }
        return RecordingWin::DoMessage(message);
    }
    // The types heard, hover left out unless asked for.
    std::vector<uint32_t> Types(bool withHover = false) const {
        // Real pointer input brings hover notifications along with the clicks, and their number
        // depends on the pointer's path. Leaving them out lets a test compare an exact sequence.
        std::vector<uint32_t> types;
        for (const Heard& item : heard) {
            if (withHover || item.type != Grid::kGridMsgHover) {
                types.push_back(item.type);
            }
        }
        return types;
    }
    std::vector<Heard> Of(uint32_t type) const {
        std::vector<Heard> found;
        for (const Heard& item : heard) {
            if (item.type == type) {
                found.push_back(item);
            }
        }
        return found;
    }
    std::vector<Heard> heard;
    // Optional hook run inside the notification, while the grid is still in the middle of its own
    // handling. An empty function means no hook.
    std::function<void(cVXMessage&)> during;
};

class VXWinGridInput : public vx::gridtest::GridTest {
protected:
    static constexpr int32_t kLeft = 20;
    static constexpr int32_t kTop = 20;

    void SetUp() override {
        GridTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a manager that may not be set.
        if (HasFatalFailure()) {
            return;
        }
        owner = Own(new Owner(manager));
        // The owner starts at (0, 0) and is larger than the grids, which leaves room for clicks
        // that land beside a grid but still on the owner.
        owner->SetArea(0, 0, 640, 480);
        ASSERT_TRUE(background->ChildAdd(owner));
    }
    void TearDown() override {
        // A null pointer means that no service is installed: either the test never asked for one
        // or it has removed it already. The caches are reset so that KJ::SS() does not keep
        // handing out the removed service.
        if (sounds != nullptr) {
            program->Program().Framework().RemoveSystemService(sounds);
            sounds = nullptr;
            KJ::ResetServiceCaches();
        }
        GridTest::TearDown();
    }
    // A grid at (20, 20) in the owner, with texts in column 0 of rows 0 to `rows` - 1, painted once.
    cVXWinGrid* Grid(uint32_t flags, int32_t rows = 3, int32_t width = 400, int32_t height = 250) {
        // With false as the last argument the grid is added to the owner by hand, which makes the
        // owner its parent and so the receiver of its notifications.
        cVXWinGrid* grid = Make(flags, {kLeft, kTop, kLeft + width, kTop + height}, false);
        EXPECT_TRUE(owner->ChildAdd(grid));
        for (int32_t row = 0; row < rows; ++row) {
            Text(grid, 0, row, "r" + std::to_string(row));
        }
        // The first frame is painted before the log is cleared, so what setup and painting may
        // report does not count in the test.
        program->Program().Frame();
        owner->heard.clear();
        return grid;
    }
    // The screen point in the middle of a cell of a default grid (columns `width` wide, rows 20 high).
    static int32_t X(int32_t column, int32_t width = 100) {
        // The sum is the grid's left edge, gutter, row heading width, the columns before and half
        // a column. X(1) is 20 + 5 + 80 + 100 + 50 = 255.
        return kLeft + 5 + 80 + width * column + width / 2;
    }
    // Same sum with the 20-pixel column heading strip: Y(2) is 20 + 5 + 20 + 40 + 10 = 95.
    static int32_t Y(int32_t row) { return kTop + 5 + 20 + 20 * row + 10; }
    // Returns the entries in the grid's own order, oldest first, which the tests rely on when they
    // compare lists. The count goes in as the room available and comes back as the number of
    // entries written.
    static Cells Selection(cIVXWinGrid* grid) {
        std::vector<Grid::CellCoordinates> entries(size_t(grid->GetSelectionCount()));
        int32_t count = int32_t(entries.size());
        EXPECT_TRUE(grid->GetSelection(entries.data(), count));
        Cells cells;
        for (int32_t index = 0; index < count; ++index) {
            cells.emplace_back(entries[size_t(index)].column, entries[size_t(index)].row);
        }
        return cells;
    }
    // Real X input at the screen point until `count` notifications of `type` have come.
    bool Input(int32_t x, int32_t y, const std::string& actions, uint32_t type, size_t count = 1) {
        // The condition looks at the whole log, so a test that sends several inputs without
        // clearing it must ask for a rising count.
        return program->XInput(x, y, actions, [&] { return owner->Of(type).size() >= count; });
    }
    // Sends a real key with the pointer at (5, 5), outside the grid at (20, 20), and waits for the
    // grid's key notification. The grid must have the focus beforehand.
    bool Key(const std::string& key, size_t count = 1) {
        return Input(5, 5, "key " + key, Grid::kGridMsgKeyDown, count);
    }
    // Call this before the grid is to play anything. The caches are reset after the service is
    // added, so that KJ::SS() looks it up again and finds the recording one, which the assertion
    // confirms.
    void InstallSounds() {
        sounds = new vx::testing::RecordingSoundService();
        program->Program().Framework().AddSystemService(sounds);
        KJ::ResetServiceCaches();
        ASSERT_EQ(KJ::SS(), static_cast<cIVXSoundService*>(sounds.operator->()));
    }
    // Hands the press straight to the grid, so the point is in the grid's own coordinates and not
    // the screen's: a screen point from X() needs kLeft taken off. The modifiers sit in the upper
    // 16 bits of data word 3.
    static bool Press(cVXWinGrid* grid, int32_t x, int32_t y, uint32_t modifiers = 0) {
        cVXMessage message{cIVXWin::kWinMsgMouseDownL, uint32_t(x), uint32_t(y), uintptr_t(modifiers) << 16};
        return grid->DoMessage(message);
    }
    // In this window message the key code is data word 1 and the modifiers are word 2, whereas the
    // grid's own key notification carries the code in word 2.
    static bool KeyDown(cVXWinGrid* grid, uint32_t key, uint32_t modifiers = 0) {
        cVXMessage message{cIVXWin::kWinMsgKeyDown, key, modifiers, 0};
        return grid->DoMessage(message);
    }

    Owner* owner = nullptr;
    cKJAutoRefCount<vx::testing::RecordingSoundService> sounds;
};

constexpr uint32_t kChanged = Grid::kGridMsgSelectionChanged;
constexpr uint32_t kClick = Grid::kGridMsgClick;
constexpr uint32_t kDouble = Grid::kGridMsgDoubleClick;
constexpr uint32_t kKeyDown = Grid::kGridMsgKeyDown;

} // namespace

// Each case gets a fresh grid, an initial selection and one real key, then checks the selection,
// the notifications and the sounds that follow. Home and End are listed to show that they leave
// the selection alone.
TEST_F(VXWinGridInput, ArrowsMoveTheCurrentCellFromAnEmptySelection) {
    InstallSounds();
    struct Case {
        const char* key;
        uint32_t code;
        uint32_t flags;
        Cells before;
        Cells after;
        bool changed;
        std::vector<uint32_t> played;
    };
    // The texts are all in column 0, so without this flag Right has nowhere to go from (0, 2): the
    // cell stays, yet a change is still notified and no sound is played. With the default flags
    // the same key reaches (1, 2).
    const uint32_t kNoPastColumn = Grid::kGridFlagsDefault & ~Grid::kGridFlagDrawPastLastColumn;
    // Row 1 is the current cell of an empty selection.
    const Case cases[] = {
        {"Down", 40, Grid::kGridFlagsDefault, {}, {{0, 2}}, true, {}},
        {"Up", 38, Grid::kGridFlagsDefault, {}, {{0, 0}}, true, {}},
        {"Left", 37, Grid::kGridFlagsDefault, {}, {}, false, {0x5150}},
        {"Right", 39, kNoPastColumn, {{0, 2}}, {{0, 2}}, true, {}},
        {"Right", 39, Grid::kGridFlagsDefault, {{0, 2}}, {{1, 2}}, true, {}},
        {"shift+Down", 40, Grid::kGridFlagsDefault, {{0, 1}}, {{0, 1}, {0, 2}}, true, {}},
        {"Home", 36, Grid::kGridFlagsDefault, {{0, 2}}, {{0, 2}}, false, {}},
        {"End", 35, Grid::kGridFlagsDefault, {{0, 2}}, {{0, 2}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        cVXWinGrid* grid = Grid(c.flags);
        grid->SetSelectionRules(Grid::kSelectByCell, 0x7FFFFFFF);
        // Slot 2 sounds when a step hits the edge: Left in column 0 must play 0x5150.
        ASSERT_TRUE(grid->SetSoundID(2, 0x5150));
        for (const auto& [column, row] : c.before) {
            // The log was last cleared in Grid(), so the counts below also show that adding
            // entries through this method sends no change notification.
            grid->AddCellToSelection(column, row, true);
        }
        sounds->made.clear();
        sounds->played.clear();
        // Real keys go to the focused window, so the focus has to move to this case's grid first.
        manager->VXSetFocus(grid);
        ASSERT_TRUE(Key(c.key));
        EXPECT_EQ(Selection(grid), c.after);
        EXPECT_EQ(owner->Of(kChanged).size(), c.changed ? 1u : 0u);
        EXPECT_EQ(sounds->PlayedIds(), c.played);
        for (const auto& made : sounds->made) {
            EXPECT_EQ(made.category, 5u);
        }
        EXPECT_FALSE(sounds->badArguments) << "interface 0x5B523BA4 and zero words";
        EXPECT_EQ(sounds->liveEvents, 0);
        if (c.changed) {
            // The change is told before the key, which is why Key() may wait for the key
            // notification alone and still find the change in the log.
            EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kChanged, kKeyDown}));
            const Owner::Heard named = owner->Of(kChanged)[0];
            // The cast to the interface comes first because a base class pointer can hold another
            // address than the object itself, and raw addresses are compared here.
            EXPECT_EQ(named.data1, reinterpret_cast<uintptr_t>(static_cast<cIVXWinGrid*>(grid)));
            // The notification names the cell moved to, which is the newest entry: for Shift+Down
            // that is (0, 2), while the older (0, 1) stays selected.
            EXPECT_EQ((std::pair{named.column, named.row}), c.after.back());
        }
        EXPECT_EQ(owner->Of(kKeyDown).back().data2, c.code);
        // The next case puts its grid in the same place, so this one is hidden to keep it out of
        // the way.
        grid->AsIVXWin()->HideWindow();
        owner->heard.clear();
    }
    EXPECT_FALSE(Grid(0)->SetSoundID(3, 1));
}

// The five real keys are sent without clearing the log, so the counts passed to Key() rise from 1
// to 5 and the codes are compared together at the end. The later parts send keys directly.
TEST_F(VXWinGridInput, KeysOfTheTableAndTheirEdges) {
    InstallSounds();
    // Forty rows of 20 pixels need 800, far more than the 250-pixel grid can show, so there is
    // something to scroll.
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault & ~kPastLast, 40);
    ASSERT_TRUE(grid->SetSoundID(2, 7));
    EXPECT_FALSE(grid->SetSoundID(3, 1));
    EXPECT_FALSE(grid->SetSoundID(-1, 1));
    EXPECT_FALSE(grid->VXPlaySound(3));
    manager->VXSetFocus(grid);
    // Page Down by the whole rows in view, End to the last used row (drawn without the rows past it), Home
    // back; the selection stays.
    grid->SetSelection(0, 1);
    float columns = 0;
    float rows = 0;
    grid->GetVisibleColumnAndRowCount(columns, rows);
    int32_t column = -1;
    int32_t row = -1;
    ASSERT_TRUE(Key("Next"));
    grid->GetFirstVisibleCell(column, row);
    // The count of rows in view may have a fraction for a row cut off at the bottom. The
    // conversion drops it, so that the row seen only in part becomes the first one after Page
    // Down.
    EXPECT_EQ(row, int32_t(rows));
    ASSERT_TRUE(Key("Escape", 2));
    // Two keys have been sent, but only one raw key-down reached the owner: the grid uses up Page
    // Down itself and passes Escape on to its parent.
    const std::vector<Owner::Heard> escape = owner->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(escape.size(), 1u);
    EXPECT_EQ(escape[0].data1, 27u);
    ASSERT_EQ(owner->Of(cIVXWin::kWinMsgKeyUp).size(), 1u) << "the release is passed on as well";
    ASSERT_TRUE(Key("Insert", 3));
    EXPECT_FALSE(grid->IsFlagSet(Grid::kGridFlagInsMode)) << "toggled off from the default";
    ASSERT_TRUE(Key("End", 4));
    grid->GetFirstVisibleCell(column, row);
    // End brings row 39, the last of the 40, to the top of the view instead of merely into sight.
    EXPECT_EQ(row, 39);
    ASSERT_TRUE(Key("Home", 5));
    grid->GetFirstVisibleCell(column, row);
    // Folding a cell into one number lets a single check cover both parts; the factor has to
    // exceed the largest row expected.
    EXPECT_EQ(column * 1000 + row, 0);
    EXPECT_EQ(Selection(grid), (Cells{{0, 1}}));
    EXPECT_TRUE(owner->Of(kChanged).empty());
    std::vector<uintptr_t> keys;
    for (const Owner::Heard& item : owner->Of(kKeyDown)) {
        keys.push_back(item.data2);
    }
    EXPECT_EQ(keys, (std::vector<uintptr_t>{34, 27, 45, 35, 36}));

    // Unbounded steps end one below the largest index and play slot 2 there.
    grid->SetFlags(Grid::kGridFlagsDefault);
    // From a cell already at the limit the step changes nothing: the selection stays, slot 2 plays
    // its sound 7, and the key notification comes without a change. The largest 32-bit index is
    // 2147483647, so the limit is 2147483646.
    const struct {
        uint32_t key;
        int32_t column;
        int32_t row;
    } far[] = {{39, 2147483646, 0}, {40, 0, 2147483646}};
    for (const auto& c : far) {
        SCOPED_TRACE(c.key);
        grid->SetSelection(c.column, c.row);
        sounds->played.clear();
        owner->heard.clear();
        EXPECT_TRUE(KeyDown(grid, c.key));
        EXPECT_EQ(Selection(grid), (Cells{{c.column, c.row}}));
        EXPECT_EQ(sounds->PlayedIds(), (std::vector<uint32_t>{7}));
        EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kKeyDown}));
    }
    // A disabled grid takes no key and tells nothing.
    grid->AsIVXWin()->SetFlag(cIVXWin::kWinFlagEnabled, false);
    owner->heard.clear();
    // The disabled grid still answers true, so the key counts as handled although nothing was done
    // with it.
    EXPECT_TRUE(KeyDown(grid, 40));
    EXPECT_TRUE(owner->heard.empty());
    // Without the service nothing plays.
    program->Program().Framework().RemoveSystemService(sounds);
    // Setting the pointer to null tells TearDown that the service is gone, so it is not removed a
    // second time.
    sounds = nullptr;
    KJ::ResetServiceCaches();
    // Slot 2 still holds a sound number here; what makes the call return false is that no service
    // can be found.
    EXPECT_FALSE(grid->VXPlaySound(2));
}

TEST_F(VXWinGridInput, ClicksDoubleClicksAndTheGutter) {
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault);
    // The three presses are 100 ms apart. The first clicks and selects, the second is the double
    // click, and the third starts over as a plain click, without a change because (0, 1) is
    // already the one selected cell.
    ASSERT_TRUE(Input(X(0), Y(1), "click --repeat 3 --delay 100 1", kClick, 2));
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kClick, kChanged, kDouble, kClick}));
    const Owner::Heard doubled = owner->Of(kDouble)[0];
    EXPECT_EQ((std::vector<int32_t>{doubled.result, doubled.column, doubled.row}),
              (std::vector<int32_t>{Grid::kHitTestCell, 0, 1}));
    // Data word 2 is compared as an address only: it must point to the grid's own record, not to a
    // temporary copy.
    EXPECT_EQ(doubled.data2, reinterpret_cast<uintptr_t>(&grid->LastClick())) << "the last-click record";
    EXPECT_EQ(Selection(grid), (Cells{{0, 1}}));

    // Another cell within 500 ms is a click that changes the target.
    program->Program().Frame();
    owner->heard.clear();
    // Both clicks go out in one batch of input, so they follow each other quickly enough that only
    // the different cell keeps the second from being a double click.
    ASSERT_TRUE(Input(X(1), Y(0),
                      "click 1 mousemove --window $w " + std::to_string(X(2)) + " " + std::to_string(Y(2)) +
                          " click 1",
                      kClick, 2));
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kClick, kChanged, kClick, kChanged}));
    const Owner::Heard moved = owner->Of(kChanged)[1];
    EXPECT_EQ(moved.column * 10 + moved.row, 22);
    EXPECT_EQ(Selection(grid), (Cells{{2, 2}}));

    // The gutter: outside the grid area, (0, 0) named, the selection kept.
    owner->heard.clear();
    // Window x 2 lies within the 5-pixel gutter, left of the grid area.
    ASSERT_TRUE(Input(kLeft + 2, kTop + 40, "click 1", kClick));
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kClick, kChanged}));
    EXPECT_EQ(owner->Of(kClick)[0].result, Grid::kHitTestOutside);
    EXPECT_EQ(owner->Of(kChanged)[0].column * 10 + owner->Of(kChanged)[0].row, 0);
    EXPECT_EQ(Selection(grid), (Cells{{2, 2}}));

    // The last pixels of the column heading strip select the column's used rows.
    owner->heard.clear();
    ASSERT_TRUE(Input(X(0), kTop + 22, "click 1", kClick));
    EXPECT_EQ(owner->Of(kClick)[0].result, Grid::kHitTestColumnHeading);
    // The press replaces (2, 2) with one entry for each of the three used rows.
    EXPECT_EQ(Selection(grid), (Cells{{0, 0}, {0, 1}, {0, 2}}));
}

TEST_F(VXWinGridInput, HitTestsByAreaAndHeadingFlags) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t x;
        int32_t y;
        Grid::CursorHitTestResult result;
        int32_t column;
        int32_t row;
    };
    constexpr uint32_t kBoth = Grid::kGridFlagColHeading | Grid::kGridFlagRowHeading;
    // Window 400 x 250, gutters 5, headers 20 high and 80 wide, cells 100 x 20.
    const Case cases[] = {
        {"gutter", kBoth, 2, 40, Grid::kHitTestOutside, 0, 0},
        {"past the grid area", kBoth, 396, 40, Grid::kHitTestOutside, 0, 0},
        {"grid area's right edge", 0, 395, 40, Grid::kHitTestCell, 3, 1},
        {"corner", kBoth, 10, 10, Grid::kHitTestCorner, 0, 0},
        {"column heading", kBoth, 190, 10, Grid::kHitTestColumnHeading, 1, 0},
        {"column heading's last pixel", kBoth, 190, 24, Grid::kHitTestColumnHeading, 1, 0},
        {"row heading", kBoth, 40, 70, Grid::kHitTestRowHeading, 0, 2},
        {"column strip with one flag", Grid::kGridFlagColHeading, 190, 10, Grid::kHitTestNone, 0, 0},
        {"row strip with one flag", Grid::kGridFlagRowHeading, 40, 70, Grid::kHitTestNone, 0, 0},
        {"cell", kBoth, 290, 86, Grid::kHitTestCell, 2, 3},
        {"cell area's top-left", kBoth, 85, 25, Grid::kHitTestCell, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Grid(c.flags | kPastLast);
        // Both outputs start with values that the cases do not expect together, so a miss must be
        // seen to write its result and reset the cell to (0, 0). The call returns false only for
        // kHitTestNone; a point outside the grid area still returns true.
        Grid::CursorHitTestResult result = Grid::kHitTestCorner;
        Grid::CellCoordinates cell{-5, -5};
        EXPECT_EQ(grid->DoCursorHitTest(c.x, c.y, result, cell), c.result != Grid::kHitTestNone);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(cell.column * 100 + cell.row, c.column * 100 + c.row);
        grid->AsIVXWin()->HideWindow();
    }
    // With only the column heading flag a real press on the strip is a click on nothing.
    cVXWinGrid* grid = Grid(Grid::kGridFlagColHeading | kPastLast);
    grid->SetSelection(0, 1);
    owner->heard.clear();
    ASSERT_TRUE(Input(kLeft + 60, kTop + 12, "click 1", kClick));
    EXPECT_EQ(owner->Of(kClick)[0].result, Grid::kHitTestNone);
    EXPECT_EQ(Selection(grid), (Cells{{0, 1}}));
}

// The parts build on one grid: a real wheel step and a direct wheel message, then hovering, then
// the same grid disabled.
TEST_F(VXWinGridInput, TheWheelHoverAndADisabledGrid) {
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault, 60);
    grid->ScrollToRow(5);
    program->Program().Frame();
    int32_t column = 0;
    int32_t row = 0;
    // Wheel steps send the owner no notification to wait for in this test, so the wait watches the
    // first visible row. Button 4 is the wheel turned up in X.
    ASSERT_TRUE(program->XInput(X(0), Y(2), "click 4", [&] {
        grid->GetFirstVisibleCell(column, row);
        return row != 5;
    }));
    EXPECT_EQ(row, 4) << "120 up is one row";
    // The wheel distance is a signed 16-bit number in the low half of data word 3, so -250 is
    // stored as 65286. At 120 for a row that makes two whole rows, and row 4 becomes row 6.
    cVXMessage wheel{cIVXWin::kWinMsgMouseWheel, uint32_t(X(0)), uint32_t(Y(2)), uint32_t(-250) & 0xFFFF};
    EXPECT_TRUE(grid->DoMessage(wheel));
    grid->GetFirstVisibleCell(column, row);
    EXPECT_EQ(row, 6) << "-250 down is two rows";

    // Hover reports each new cell once, with the record valid during the call.
    grid->ScrollToRow(0);
    program->Program().Frame();
    owner->heard.clear();
    // The pointer starts on (0, 1) and moves to (1, 1), so the first hover names column 0 and the
    // wait ends with the hover for column 1.
    ASSERT_TRUE(program->XInput(
        X(0), Y(1), "mousemove --window $w " + std::to_string(X(1)) + " " + std::to_string(Y(1)), [&] {
            const auto hovers = owner->Of(Grid::kGridMsgHover);
            return !hovers.empty() && hovers.back().column == 1;
        }));
    const auto hovers = owner->Of(Grid::kGridMsgHover);
    EXPECT_EQ(hovers.front().column * 10 + hovers.front().row, 1);
    EXPECT_EQ(hovers.front().result, Grid::kHitTestCell);
    EXPECT_EQ(grid->LastHover().cell.column, 1);

    // Disabled: presses and keys change and send nothing; hover goes on.
    grid->SetSelection(0, 0);
    grid->AsIVXWin()->SetFlag(cIVXWin::kWinFlagEnabled, false);
    owner->heard.clear();
    // A press on the disabled grid is answered with true as well, although it selects and reports
    // nothing.
    EXPECT_TRUE(Press(grid, X(2) - kLeft, Y(2) - kTop));
    EXPECT_TRUE(KeyDown(grid, 40));
    // The click leaves no notification to wait for, so a pointer move follows it. Once the hover
    // over column 2 is heard, the click sent before it has been dealt with.
    ASSERT_TRUE(program->XInput(
        X(1), Y(2), "click 1 mousemove --window $w " + std::to_string(X(2)) + " " + std::to_string(Y(2)),
        [&] {
            const auto seen = owner->Of(Grid::kGridMsgHover);
            return !seen.empty() && seen.back().column == 2;
        }));
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{})) << "hover only";
    EXPECT_EQ(Selection(grid), (Cells{{0, 0}}));
}

TEST_F(VXWinGridInput, ShiftAndControlPressesByRule) {
    // Under cells, (2, 3) and a Shift-press on (4, 1) fill the rectangle column by column.
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault, 8, 600, 250);
    // Narrower columns keep columns 4 and 5 within the 600-pixel grid; the middle of column 4 is
    // at 20 + 85 + 240 + 30 = 375.
    grid->SetColumnWidth(0, 10, 60);
    grid->Refresh();
    grid->SetSelectionRules(Grid::kSelectByCell, 100);
    grid->SetSelection(2, 3);
    program->Program().Frame();
    ASSERT_TRUE(Input(X(4, 60), Y(1), "keydown shift click 1 keyup shift", kClick));
    // The rectangle spans columns 2 to 4 and rows 1 to 3. Its corner (2, 3) keeps its place at the
    // front because it was selected already, and the other eight cells are appended.
    EXPECT_EQ(Selection(grid),
              (Cells{{2, 3}, {2, 1}, {2, 2}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 3}}));
    // (4, 3) anchors the next one.
    owner->heard.clear();
    ASSERT_TRUE(Input(X(5, 60), Y(4), "keydown shift click 1 keyup shift", kClick));
    const Cells grown = Selection(grid);
    // The second press reaches from the newest entry (4, 3) to (5, 4) and not from the first cell
    // (2, 3), so just three cells are new and the total becomes 12.
    EXPECT_EQ(Cells(grown.begin() + 9, grown.end()), (Cells{{4, 4}, {5, 3}, {5, 4}}));
    // A Control-press toggles one cell.
    owner->heard.clear();
    ASSERT_TRUE(Input(X(3, 60), Y(2), "keydown ctrl click 1 keyup ctrl", kClick));
    EXPECT_FALSE(grid->GetCellIsSelected(3, 2));
    // Twelve entries less the one toggled off.
    EXPECT_EQ(grid->GetSelectionCount(), 11);

    // Under rows, a Control-press on a selected cell removes every entry of its row.
    grid->ActLikeAListbox(10, 100, true);
    // The cell rule is put in place for a moment so that row 2 can hold two entries, (0, 2) and
    // (3, 2). Under the row rule the second would count as selected already.
    grid->SetSelectionRules(Grid::kSelectByCell, 100);
    for (const auto& [column, row] : Cells{{0, 0}, {0, 2}, {3, 2}, {1, 4}}) {
        grid->AddCellToSelection(column, row, true);
    }
    grid->ActLikeAListbox(10, 100, true);
    program->Program().Frame();
    EXPECT_EQ(grid->GetSelectionCount(), 4) << "the rule changes; the entries stay";
    owner->heard.clear();
    // List-box mode has no headings: cells start at the gutter.
    ASSERT_TRUE(Input(kLeft + 5 + 150, Y(2) - 20, "keydown ctrl click 1 keyup ctrl", kClick));
    EXPECT_EQ(Selection(grid), (Cells{{0, 0}, {1, 4}}));

    // Under rows, Shift+Left names the neighbour and changes nothing.
    grid->SetSelection(2, 1);
    manager->VXSetFocus(grid);
    owner->heard.clear();
    ASSERT_TRUE(Key("shift+Left"));
    ASSERT_EQ(owner->Of(kChanged).size(), 1u);
    // 11 stands for (1, 1), the cell to the left of (2, 1).
    EXPECT_EQ(owner->Of(kChanged)[0].column * 10 + owner->Of(kChanged)[0].row, 11);
    EXPECT_EQ(Selection(grid), (Cells{{2, 1}}));
}

// Presses a heading and compares the entries made under each rule. Empty cells within the used
// range are selected too: (1, 1) and (2, 1) have no text but appear in the lists.
TEST_F(VXWinGridInput, HeadingPressesSelectTheUsedRangeByRule) {
    struct Case {
        const char* name;
        int32_t rule;
        int32_t maximum;
        int32_t x;
        int32_t y;
        Cells selection;
    };
    // Cells at columns 0 to 2 and in column 2,000,000,000; row 1's heading at (40, 55), column 1's at (190,
    // 10).
    const Case cases[] = {
        {"row heading by rows", Grid::kSelectByRow, 0x7FFFFFFF, 40, 55, {{0, 1}}},
        {"row heading by cells to the maximum", Grid::kSelectByCell, 3, 40, 55, {{0, 1}, {1, 1}, {2, 1}}},
        {"column heading by columns", Grid::kSelectByColumn, 0x7FFFFFFF, 190, 10, {{1, 0}}},
        {"column heading by cells", Grid::kSelectByCell, 0x7FFFFFFF, 190, 10, {{1, 0}, {1, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault);
        Text(grid, 1, 2, "b");
        Text(grid, 2, 0, "c");
        // This text stretches row 1 over two billion columns. Selecting the row by cells therefore
        // has to stop at the maximum, here 3, and selecting by rows must need just one entry.
        Text(grid, 2000000000, 1, "far");
        grid->SetSelectionRules(c.rule, c.maximum);
        // A cell outside the expected ranges is selected first, so the comparison also shows that
        // the press replaces the old selection.
        grid->SetSelection(5, 5);
        EXPECT_TRUE(Press(grid, c.x, c.y));
        EXPECT_EQ(Selection(grid), c.selection);
        grid->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinGridInput, SelectionOperationsKeepToTheRuleAndTheMaximum) {
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault);
    int32_t rule = -1;
    int32_t maximum = -1;
    ASSERT_TRUE(grid->GetSelectionRules(rule, maximum));
    EXPECT_EQ(rule, 1);
    EXPECT_EQ(maximum, 0x7FFFFFFF);
    int32_t column = -7;
    int32_t row = -7;
    EXPECT_FALSE(grid->GetSelection(column, row));
    // On an empty selection the call fails and leaves its outputs as they were.
    EXPECT_EQ(column, -7);
    // Columns: an entry selects its column.
    grid->SetSelectionRules(Grid::kSelectByColumn, 2);
    EXPECT_TRUE(grid->AddCellToSelection(3, 9, true));
    // Row 0 was never added; it counts as selected because (3, 9) stands for the whole of column
    // 3.
    EXPECT_TRUE(grid->GetCellIsSelected(3, 0));
    EXPECT_FALSE(grid->AddCellToSelection(3, 1, true)) << "already selected";
    EXPECT_TRUE(grid->AddCellToSelection(5, 1, true));
    EXPECT_FALSE(grid->AddCellToSelection(6, 1, true)) << "at the maximum";
    EXPECT_EQ(Selection(grid), (Cells{{3, 9}, {5, 1}}));
    ASSERT_TRUE(grid->GetSelection(column, row));
    EXPECT_EQ(column * 10 + row, 39) << "the oldest";
    Grid::CellCoordinates one[1];
    // The count is the room in the array on the way in, so one of the two entries is copied.
    // Without an array the number passed in does not matter and the full count comes back.
    int32_t count = 1;
    ASSERT_TRUE(grid->GetSelection(one, count));
    EXPECT_EQ(count, 1);
    count = 9;
    ASSERT_TRUE(grid->GetSelection(nullptr, count));
    EXPECT_EQ(count, 2);
    // Under the column rule (5, 7) matches the entry (5, 1) and removes it. The second call finds
    // nothing left in column 5 and returns false.
    EXPECT_TRUE(grid->AddCellToSelection(5, 7, false));
    EXPECT_FALSE(grid->AddCellToSelection(5, 7, false));
    // SetSelection refuses the one cell already selected alone, and any cell at a maximum of 0.
    EXPECT_FALSE(grid->SetSelection(3, 4));
    EXPECT_TRUE(grid->SetSelection(4, 4));
    EXPECT_EQ(Selection(grid), (Cells{{4, 4}}));
    grid->SetSelectionRules(Grid::kSelectByCell, 0);
    EXPECT_FALSE(grid->SetSelection(1, 1));
    EXPECT_EQ(grid->GetSelectionCount(), 0);
    // Clearing a cell deselects it; clearing a rectangle deselects what lies inside it, cell or not.
    grid->SetSelectionRules(Grid::kSelectByCell, 10);
    Text(grid, 2, 2, "x");
    for (const auto& [c, r] : Cells{{0, 1}, {1, 1}, {2, 2}, {0, 2}}) {
        grid->AddCellToSelection(c, r, true);
    }
    grid->ClearCell(0, 1);
    // The empty cell (1, 1) lies inside the rectangle and is deselected, while (2, 2) and (0, 2)
    // lie outside it and stay.
    grid->ClearCellRect(1, 0, 2, 2);
    EXPECT_EQ(Selection(grid), (Cells{{2, 2}, {0, 2}}));
    // Fixed ranges: off clears the limit.
    grid->SetCellLimits(4, 6);
    ASSERT_TRUE(grid->EnableFixedRanges(true, false));
    int32_t columns = 0;
    int32_t rows = 0;
    grid->GetCellLimits(columns, rows);
    // 39 is 4 * 10 - 1: the column limit 4 is kept, and the row limit that was switched off reads
    // as -1.
    EXPECT_EQ(columns * 10 + rows, 39);
    EXPECT_TRUE(grid->IsFlagSet(Grid::kGridFlagFixedColumnCount));
    EXPECT_FALSE(grid->IsFlagSet(Grid::kGridFlagFixedRowCount));
}

TEST_F(VXWinGridInput, ListBoxModeWritesTheFlagWord) {
    struct Case {
        bool allowNone;
        int32_t maximum;
        uint32_t flags;
        Cells selection;
    };
    // The two flag words differ in the bit 0x1000, which follows allowNone. Where an empty
    // selection is not allowed the first cell is selected at once, unless the maximum is 0 and
    // nothing can be selected.
    const Case cases[] = {{false, 1, 0x2BA6, {{0, 0}}}, {true, 1, 0x3BA6, {}}, {false, 0, 0x2BA6, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + c.maximum);
        cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault);
        ASSERT_TRUE(grid->ActLikeAListbox(2, c.maximum, c.allowNone));
        EXPECT_EQ(grid->GetFlags(), c.flags);
        EXPECT_EQ(Selection(grid), c.selection);
        int32_t columns = 0;
        int32_t rows = 0;
        grid->GetCellLimits(columns, rows);
        // 19 is 2 * 10 - 1: two columns, and a row limit of -1.
        EXPECT_EQ(columns * 10 + rows, 19);
        int32_t rule = -1;
        int32_t maximum = -1;
        grid->GetSelectionRules(rule, maximum);
        EXPECT_EQ(rule * 10 + maximum, 10 + c.maximum);
        grid->AsIVXWin()->HideWindow();
    }
}

// The parts run in order on one open drop-down: a press outside, following the pointer, a press on
// a row, a press on the scroll bar, and closing. The capture must be back with the grid after the
// bar was used and be gone at the end.
TEST_F(VXWinGridInput, ADropDownRoutesTheMouseUnderItsCapture) {
    cVXWinGrid* grid = Grid(Grid::kGridFlagsDefault & ~Grid::kGridFlagDrawPastLastRow, 30, 300, 200);
    ASSERT_TRUE(grid->MakeDropDown());
    EXPECT_EQ(manager->VXGetCapture(), static_cast<cIVXWin*>(grid));
    program->Program().Frame();
    // Thirty rows of 20 pixels do not fit in 200, so after the frame there must be a vertical bar.
    ASSERT_NE(grid->VerticalBar(), nullptr);
    owner->heard.clear();
    // The grid ends at (320, 220), so this point is on the owner. The capture brings the press to
    // the grid all the same, which reports a dismissal in place of a click.
    ASSERT_TRUE(Input(500, 400, "click 1", Grid::kGridMsgDropDownDismiss));
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{Grid::kGridMsgDropDownDismiss}));
    EXPECT_EQ(owner->Of(Grid::kGridMsgDropDownDismiss)[0].data2, 0u);

    // No button is pressed: in a drop-down the selection follows the pointer, so the wait watches
    // the selection itself.
    ASSERT_TRUE(program->XInput(
        X(0), Y(1), "mousemove --window $w " + std::to_string(X(0)) + " " + std::to_string(Y(3)), [&] {
            return Selection(grid) == Cells{{0, 3}};
        }));
    owner->heard.clear();
    ASSERT_TRUE(Input(X(0), Y(2), "click 1", kClick));
    // The selection goes from (0, 3) to (0, 2), yet the click is the only thing told besides
    // hover.
    EXPECT_EQ(owner->Types(), (std::vector<uint32_t>{kClick}));
    EXPECT_EQ(owner->Of(kClick)[0].column * 10 + owner->Of(kClick)[0].row, 2);
    EXPECT_EQ(Selection(grid), (Cells{{0, 2}}));

    // The bar's lower arrow gets the press, and the grid has the capture back.
    const cKJRect bar = grid->VerticalBar()->AsIVXWin()->GetAreaAbsolute();
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(program->XInput((bar.left + bar.right) / 2, bar.bottom - 3, "click 1", [&] {
        grid->GetFirstVisibleCell(column, row);
        return row != 0;
    })) << "the press never reached the bar";
    EXPECT_GT(grid->VerticalBar()->GetValue(), 0);
    EXPECT_EQ(manager->VXGetCapture(), static_cast<cIVXWin*>(grid));
    // Clearing the flag ends the drop-down state and has to give up the capture with it.
    ASSERT_TRUE(grid->ClearFlag(Grid::kGridFlagDropDownMenu));
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
}

TEST_F(VXWinGridInput, ATargetMayDestroyTheGridFromANotification) {
    // Held only by its parent: the destruction inside the notification would free it without the grid's
    // own reference.
    auto* grid = new cVXWinGrid(manager, manager->GetKeyboard());
    grid->SetArea(kLeft, kTop, kLeft + 300, kTop + 200);
    ASSERT_TRUE(owner->ChildAdd(grid));
    Text(grid, 0, 0, "a");
    program->Program().Frame();
    owner->during = [&](cVXMessage& message) {
        // The check for the type keeps the hook from destroying the grid again if further
        // notifications follow the click.
        if (message.mType == kClick) {
            manager->DestroyWindow(grid);
        }
    };
    // Window point (150, 40) is in cell (0, 0). The grid is destroyed halfway through this call
    // and still has to return true.
    EXPECT_TRUE(Press(grid, 150, 40));
    ASSERT_FALSE(owner->heard.empty());
    EXPECT_EQ(owner->heard.front().type, kClick);
    // The pointer serves only as an address to ask the manager about; the test does not read
    // through it any more.
    EXPECT_FALSE(manager->IsWindowValid(grid)) << "destroyed once the press was handled";
}
