// The mechanics the task panels share, on a panel of counted entries in the skin-tone area of a real editor.
#include "app/editor/JQTaskPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/tests/JQPanelTestSupport.h"
#include "testing/VXTempHome.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinScrollbar2.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQTaskPanel;
using nPendra::tTaskPanelLayout;

// Drives the shared paging, cell and thumbnail code of the task panels through a minimal panel
// whose entries are only numbers. The fixture writes a package of cell scripts once for the suite,
// then gives each test an editor and a controller that records thumbnail requests. A test sizes
// the grid, and Init makes as many cells as fit in it, lists the entries and shows the first page.
// From there commands, bar messages and paints are sent by hand, and the results are read from the
// real windows and from the panel's counters. A panel has to be shut down while its editor still
// exists, since its cells are children of the editor's grid.
constexpr uint32_t kGrid = 0x4403;
constexpr uint32_t kLeft = 0x4401;
constexpr uint32_t kRight = 0x4402;
constexpr uint32_t kBar = 0x4404;
constexpr uint32_t kDelete = 0x4405;
// Panels are given only the instance number of a cell script, so the test scripts are stored under
// this one group and differ by instance.
constexpr uint32_t kScriptGroup = 0xA99D8A11;
// Test cells: 96 x 96, no size, larger than any grid, and a 96 x 96 cell whose mask is child 3 and
// picture child 4 (the queue's), one without child 3.
constexpr uint32_t kSquareCell = 0x7E5C0130;
constexpr uint32_t kEmptyCell = 0x7E5C0131;
constexpr uint32_t kHugeCell = 0x7E5C0132;
constexpr uint32_t kPictureCell = 0x7E5C0133;
constexpr uint32_t kMasklessCell = 0x7E5C0134;

// The extra children follow the button as its siblings inside the cell, so they must be complete
// elements. The outer area is the cell size that the panel divides the grid by.
std::string Cell(int32_t width, int32_t height, const std::string& children) {
    return "<LEGACY clsid=VXWin id=1 area=(0,0," + std::to_string(width) + "," + std::to_string(height) +
           ")><children><LEGACY clsid=VXWinBtn id=2 area=(0,0,10,10)>" + children + "</children>";
}

// Counted entries: entry n is position n; ShowEntry notes the position and, in the queue form, queues a
// request for it.
class CountingPanel final : public cJQTaskPanel {
public:
    // The last two layout flags are opposites here: a panel either queues thumbnail requests or
    // shows its cells directly, never both.
    CountingPanel(uint32_t cellScript, std::size_t count, bool queue = false)
        : cJQTaskPanel(tTaskPanelLayout{kGrid, kLeft, kRight, kBar, kDelete, cellScript, 0, queue, !queue}),
          mCount(count), mQueue(queue) {}

    // True only when the paging code both recognised the command and acted on it; handled is read
    // after the call has had its chance to set it.
    bool OnCommand(nPendra::cIJQUICreateKivo*, uint32_t type, uint32_t data) override {
        bool handled = false;
        return OnPagingCommand(type, data, handled) && handled;
    }
    void OnChange(nPendra::cIJQUICreateKivo*) override {}
    std::size_t EntryCount() const override { return mCount; }
    void ClearEntries() override { ++mCleared; }
    void ListEntries() override { ++mListed; }
    // The button is a child of its cell, so showing an entry means showing the button's parent. In
    // the queue form the cell is left hidden, and it appears once its picture has been drawn.
    void ShowEntry(std::size_t position, cIVXWin* button) override {
        mShown.push_back(position);
        if (mQueue) {
            nPendra::cJQImageGenData request;
            // The position travels as the instance of the key, which lets a test tell from the
            // recorded requests which entry was asked for and in what order.
            request.itemKey = cVXPersistResourceKey(1, 2, uint32_t(position), 0);
            QueueRequest(button, request);
        } else {
            button->GetParentWin()->ShowWindow();
        }
    }

    // Tests may change this after Init to make the list shrink under a page that is already shown.
    std::size_t mCount;
    bool mQueue;
    int mCleared = 0;
    int mListed = 0;
    std::vector<std::size_t> mShown;

protected:
    uint32_t OwnIID() const override { return 0; }
};

// A scroll bar noting the calls that set it up (not those it makes of itself, such as keeping its value).
class RecordingBar final : public cVXWinScrollbar2 {
public:
    // The note is taken before the base class runs and lives until the call returns, so setters
    // that the base calls on the way find the depth above zero and are not recorded.
    bool SetValue(int32_t value, bool notify) override {
        const Noted noted(this, "value", value, notify);
        return cVXWinScrollbar2::SetValue(value, notify);
    }
    bool SetMinimumValue(int32_t minimum, bool notify) override {
        const Noted noted(this, "minimum", minimum, notify);
        return cVXWinScrollbar2::SetMinimumValue(minimum, notify);
    }
    bool SetMaximumValue(int32_t maximum, bool notify) override {
        const Noted noted(this, "maximum", maximum, notify);
        return cVXWinScrollbar2::SetMaximumValue(maximum, notify);
    }
    bool SetVisibleRange(int32_t range, bool notify) override {
        const Noted noted(this, "visible", range, notify);
        return cVXWinScrollbar2::SetVisibleRange(range, notify);
    }
    // This setter and the increment one have no notify argument; they are noted with false and so
    // appear as plain text such as "overlap 0".
    bool SetPageOverlapRange(int32_t range) override {
        const Noted noted(this, "overlap", range, false);
        return cVXWinScrollbar2::SetPageOverlapRange(range);
    }
    bool SetIncrementDelta(int32_t delta) override {
        const Noted noted(this, "increment", delta, false);
        return cVXWinScrollbar2::SetIncrementDelta(delta);
    }
    // A scope guard around one setter call. Only the outermost guard writes a line, for example
    // "visible 1 notify", and the destructor lowers the depth on every way out.
    struct Noted {
        Noted(RecordingBar* bar, const char* what, int32_t value, bool notify) : mBar(bar) {
            if (mBar->mDepth++ == 0) {
                mBar->mCalls.push_back(std::string(what) + " " + std::to_string(value) +
                                       (notify ? " notify" : ""));
            }
        }
        ~Noted() { --mBar->mDepth; }
        RecordingBar* mBar;
    };
    std::vector<std::string> mCalls;
    int mDepth = 0;
};

class EditorPanelMechanics : public EditorTest {
protected:
    static void SetUpTestSuite() {
        EditorProgram* shared = EditorProgram::Shared();
        // The scripts are written once per process. Without a started program nothing is written,
        // and sScripts stays null for SetUp to report.
        if (!shared->Started() || sScripts != nullptr) {
            return;
        }
        // Static so that the folder with the package file outlasts this function; the registered
        // package is used by every later test of the suite.
        static vx::testing::TempDir sFolder;
        const std::string square = "<LEGACY clsid=VXWinBMP id=3 area=(0,0,96,96)>"
                                   "<LEGACY clsid=VXWinBMP id=4 area=(0,0,96,96)>";
        sScripts =
            AddScripts(sFolder / "cells.package",
                       {{Key(kSquareCell), Cell(96, 96, "")},
                        {Key(kEmptyCell), Cell(0, 96, "")},
                        {Key(kHugeCell), Cell(2000, 96, "")},
                        {Key(kPictureCell), Cell(96, 96, square)},
                        {Key(kMasklessCell), Cell(96, 96, "<LEGACY clsid=VXWinBMP id=4 area=(0,0,96,96)>")}})
                .
                operator->();
        if (sScripts != nullptr) {
            sScripts->AddRef();
        }
    }
    static std::size_t ChildCount(cIVXWin* window) { return window != nullptr ? window->GetChildCount() : 0; }
    static cVXPersistResourceKey Key(uint32_t instance) { return {0, kScriptGroup, instance, 0}; }

    // The recording controller is put in place before the editor and any panel are made, so the
    // thumbnail requests of a panel reach it and not the program's usual one.
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_NE(sScripts, nullptr) << "the test cell scripts were not written";
        panelController = std::make_unique<PanelController>(controller());
        program->App().mController = panelController.get();
        MakeEditor();
    }
    // The panel goes first because its Shutdown needs the editor, which the base class may take
    // down. A test that has already shut its panel down can leave it set, as a second Shutdown is
    // harmless.
    void TearDown() override {
        if (panel != nullptr) {
            panel->Shutdown(editor);
            panel = nullptr;
        }
        EditorTest::TearDown();
    }

    // A panel of `count` entries on a grid of the size, initialised.
    CountingPanel* MakePanel(uint32_t cellScript, std::size_t count, int32_t gridWidth = 300,
                             int32_t gridHeight = 100, bool queue = false) {
        cIVXWin* grid = Control(kGrid);
        EXPECT_NE(grid, nullptr);
        if (grid != nullptr) {
            // The size must be set before Init, which lays out the cells from it. The default 300
            // x 100 takes 300 / 96 = 3 columns and 100 / 96 = 1 row of the square cell.
            grid->SetArea(8, 8, 8 + gridWidth, 8 + gridHeight);
        }
        auto* made = new CountingPanel(cellScript, count, queue);
        // The member holds the reference and the returned pointer is borrowed: it is valid until
        // panel is assigned again or cleared. The caller shuts a former panel down first, or its
        // cells would stay in the grid.
        panel = made;
        EXPECT_TRUE(made->Init(editor));
        return made;
    }
    cKJAutoRefCount<cIVXWinScrollbar2> Bar() {
        cKJAutoRefCount<cIVXWinScrollbar2> bar;
        editor->GetChildAsRecursive(kBar, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam());
        return bar;
    }
    // The cells shown in grid order, by their buttons' ids.
    std::vector<uint32_t> ShownCells(CountingPanel* counting) {
        std::vector<uint32_t> shown;
        for (const cKJAutoRefCount<cIVXWin>& button : counting->CellButtons()) {
            if (button->GetParentWin()->GetFlag(cIVXWin::kWinFlagVisible)) {
                shown.push_back(button->GetID());
            }
        }
        return shown;
    }

    static inline cVXDBSegmentPackedFile* sScripts = nullptr;
    std::unique_ptr<PanelController> panelController;
    cKJAutoRefCount<CountingPanel> panel;
};

TEST_F(EditorPanelMechanics, TheFirstCellFixesColumnsRowsAndTheButtonIds) {
    CountingPanel* counting = MakePanel(kSquareCell, 0);
    EXPECT_EQ(counting->Columns(), 3u);
    EXPECT_EQ(counting->Rows(), 1u);
    EXPECT_EQ(counting->PageSize(), 3u);
    ASSERT_EQ(counting->CellButtons().size(), 3u);
    // Left edges are multiples of the cell width. Three cells take 288 of the 300 pixels, and the
    // remaining 12 stay unused at the right.
    const int32_t kX[] = {0, 96, 192};
    for (uint32_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        cIVXWin* button = counting->CellButtons()[index];
        EXPECT_EQ(button->GetID(), 0xF0000000u | index);
        cIVXWin* cell = button->GetParentWin();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetParentWin(), Control(kGrid));
        EXPECT_EQ(cell->GetL(), kX[index]);
        EXPECT_EQ(cell->GetT(), 0);
    }
    // Two rows: numbered row by row.
    panel->Shutdown(editor);
    // A 200 x 200 grid holds 2 columns and 2 rows. Button 3 is in row 3 / 2 = 1, so its top is 96,
    // and button 2 opens that row at left 0.
    counting = MakePanel(kSquareCell, 0, 200, 200);
    ASSERT_EQ(counting->CellButtons().size(), 4u);
    EXPECT_EQ(counting->CellButtons()[3]->GetID(), 0xF0000003u);
    EXPECT_EQ(counting->CellButtons()[3]->GetParentWin()->GetT(), 96);
    EXPECT_EQ(counting->CellButtons()[2]->GetParentWin()->GetL(), 0);
}

TEST_F(EditorPanelMechanics, ACellOfNoSizeOrLargerThanTheGridMakesNoCells) {
    struct tCase {
        const char* name;
        uint32_t script;
    };
    // All three must end with a page size of zero. The zero width matters most, because the column
    // count comes from dividing by it, while 2000 pixels in a grid of 300 give no column at all.
    for (const tCase& c : {tCase{"no width", kEmptyCell}, tCase{"wider than the grid", kHugeCell},
                           tCase{"no such script", 0x7E5C01FF}}) {
        SCOPED_TRACE(c.name);
        const std::size_t before = ChildCount(Control(kGrid));
        CountingPanel* counting = MakePanel(c.script, 5);
        EXPECT_EQ(counting->PageSize(), 0u);
        EXPECT_TRUE(counting->CellButtons().empty());
        EXPECT_EQ(ChildCount(Control(kGrid)), before) << "a rejected cell was left in the grid";
        // The panel still has five entries, but with no cell to show them in the paging controls
        // must stay off.
        EXPECT_FALSE(IsEnabled(kLeft));
        EXPECT_FALSE(IsEnabled(kRight));
        EXPECT_FALSE(IsShown(kBar));
        EXPECT_EQ(counting->MappedCells(), 0u);
        panel->Shutdown(editor);
        panel = nullptr;
    }
}

// The pages of a list of count entries, page step 3.
TEST_F(EditorPanelMechanics, PagesFollowTheCountOfEntries) {
    struct tCase {
        const char* name;
        std::size_t count;
        bool right;
        bool bar;
        int32_t maximum;
    };
    // The bar's maximum is the number of pages, not the last page index: 7 entries at 3 a page
    // give 3. With a visible range of 1 the highest page value is then 2. The zeros in the first
    // two rows are not compared, as no bar is shown.
    const tCase kCases[] = {{"no entries", 0, false, false, 0},
                            {"one page", 3, false, false, 0},
                            {"two pages", 6, true, true, 2},
                            {"three pages, the last of one", 7, true, true, 3}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CountingPanel* counting = MakePanel(kSquareCell, c.count);
        EXPECT_EQ(counting->mListed, 1);
        EXPECT_FALSE(IsEnabled(kLeft));
        EXPECT_EQ(IsEnabled(kRight), c.right);
        EXPECT_EQ(IsShown(kBar), c.bar);
        EXPECT_EQ(counting->MappedCells(), std::min<std::size_t>(c.count, 3));
        EXPECT_EQ(ShownCells(counting).size(), std::min<std::size_t>(c.count, 3));
        EXPECT_FALSE(IsEnabled(kDelete));
        if (c.bar) {
            // Starting from -1, which no case expects, makes a getter that leaves its argument
            // untouched fail the comparison.
            int32_t maximum = -1;
            int32_t visible = -1;
            Bar()->GetMaximumValue(maximum);
            Bar()->GetVisibleRange(visible);
            EXPECT_EQ(maximum, c.maximum);
            EXPECT_EQ(visible, 1);
            EXPECT_EQ(Bar()->GetValue(), 0);
        }
        // One step right moves the start from 0 to 3, so the bar stands at 3 / 3 = 1 and the first
        // cell now maps to entry 3. A further page exists only when the count is above 6.
        if (c.right) {
            EXPECT_TRUE(counting->OnCommand(editor, cJQTaskPanel::kButtonCommand, kRight));
            EXPECT_EQ(counting->PageStart(), 3u);
            EXPECT_TRUE(IsEnabled(kLeft));
            EXPECT_EQ(IsEnabled(kRight), c.count > 6);
            EXPECT_EQ(Bar()->GetValue(), 1);
            std::size_t position = 0;
            EXPECT_TRUE(counting->FindCell(0xF0000000, position));
            EXPECT_EQ(position, 3u);
            // The third page starts at 6 and holds a single entry. The two cells left over must be
            // hidden and also unmapped, or a click could reach an entry past the end. The step
            // back at the end returns to the page that both cases continue from.
            if (c.count == 7) {
                counting->ScrollRight();
                EXPECT_EQ(ShownCells(counting), (std::vector<uint32_t>{0xF0000000}));
                EXPECT_FALSE(counting->FindCell(0xF0000001, position)) << "an empty cell is mapped";
                EXPECT_FALSE(IsEnabled(kRight));
                counting->ScrollLeft();
            }
            counting->ScrollLeft();
            EXPECT_EQ(counting->PageStart(), 0u);
            counting->ScrollLeft();
            EXPECT_EQ(counting->PageStart(), 0u) << "paged back past the first entry";
        }
        panel->Shutdown(editor);
        panel = nullptr;
    }
}

TEST_F(EditorPanelMechanics, TheBarIsSetUpInItsOrderForEveryPage) {
    // The screen's bar replaced by a recording one of the same id and place.
    cIVXWin* screenBar = Control(kBar);
    ASSERT_NE(screenBar, nullptr);
    cIVXWin* area = screenBar->GetParentWin();
    // The place is copied before the old bar leaves its parent. The new bar needs the same id
    // before the panel's Init, because the panel looks its controls up by id.
    const cKJRect place = screenBar->GetArea();
    ASSERT_TRUE(area->ChildRemove(screenBar));
    cKJAutoRefCount<RecordingBar> bar(new RecordingBar());
    bar->SetID(kBar);
    ASSERT_TRUE(area->ChildAdd(bar));
    bar->SetArea(place);
    CountingPanel* counting = MakePanel(kSquareCell, 6);
    using Calls = std::vector<std::string>;
    // The expected calls for one page update of 6 entries: the limits first, with 2 pages as the
    // maximum, and the value last and without notification.
    const auto page = [](int32_t value) {
        return Calls{"overlap 0",        "increment 1",      "visible 1 notify",
                     "minimum 0 notify", "maximum 2 notify", "value " + std::to_string(value)};
    };
    EXPECT_EQ(bar->mCalls, page(0));
    bar->mCalls.clear();
    EXPECT_TRUE(counting->OnCommand(editor, cJQTaskPanel::kButtonCommand, kRight));
    // Once in ScrollRight, once more by the command.
    Calls twice = page(1);
    const Calls once = page(1);
    // The appended range comes from a second vector because inserting a vector's own elements into
    // itself by iterators is not allowed.
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(bar->mCalls, twice);
}

TEST_F(EditorPanelMechanics, TheBarsNotificationShowsItsPageOnce) {
    CountingPanel* counting = MakePanel(kSquareCell, 7);
    // Forgets the entries that Init showed, so that what follows is due to the bar's messages
    // alone.
    counting->mShown.clear();
    EXPECT_TRUE(counting->OnCommand(editor, cJQTaskPanel::kScrollBarMessage, kBar));
    EXPECT_TRUE(counting->mShown.empty()) << "the page shown was shown again";
    // Set without notification, so the message sent by hand on the next line is the one that turns
    // the page. Value 2 times the step of 3 gives start 6, where only entry 6 is left.
    Bar()->SetValue(2, false);
    EXPECT_TRUE(counting->OnCommand(editor, cJQTaskPanel::kScrollBarMessage, kBar));
    EXPECT_EQ(counting->PageStart(), 6u);
    EXPECT_EQ(counting->mShown, (std::vector<std::size_t>{6}));
    EXPECT_FALSE(IsEnabled(kRight));
    EXPECT_TRUE(IsEnabled(kLeft));
}

TEST_F(EditorPanelMechanics, APageStartPastTheListShowsTheFirstPage) {
    CountingPanel* counting = MakePanel(kSquareCell, 7);
    counting->ScrollRight();
    counting->ScrollRight();
    // The page start is 6 at this point. With only 2 entries left it lies past the end, and the
    // update has to fall back to 0 instead of showing an empty page.
    counting->mCount = 2;
    counting->UpdateThumbnails();
    EXPECT_EQ(counting->PageStart(), 0u);
    EXPECT_EQ(ShownCells(counting), (std::vector<uint32_t>{0xF0000000, 0xF0000001}));
    counting->GetEntries();
    EXPECT_EQ(counting->PageStart(), 2u)
        << "the list's end, so that the next update starts at the first page";
    // One clear belongs to the listing in Init and one to GetEntries; updating the thumbnails must
    // not empty the list.
    EXPECT_EQ(counting->mCleared, 2);
}

TEST_F(EditorPanelMechanics, ThumbnailsAreDrawnOneEverySecondPaintAtTheMasksSize) {
    CountingPanel* counting = MakePanel(kPictureCell, 3, 300, 100, true);
    EXPECT_TRUE(ShownCells(counting).empty()) << "queue cells show when drawn";
    struct tMask {
        uint32_t width;
        uint32_t height;
        uint16_t asked;
    };
    // The picture asked for is square and larger than the mask: a mask 100 wide asks for 256,
    // while 99 x 99 and 40 x 20 ask for 128.
    const tMask kMasks[] = {{100, 60, 256}, {99, 99, 128}, {40, 20, 128}};
    for (std::size_t index = 0; index < 3; ++index) {
        cKJAutoRefCount<cIVXWinBMP> mask;
        ASSERT_TRUE(counting->CellButtons()[index]->GetParentWin()->GetChildAsRecursive(
            3, cIVXWinBMP::kIID, mask.AsPPVoidParam()));
        // The size that counts is that of the mask's bitmap, not of its 96 x 96 window. It is set
        // after Init and still takes effect, as the requests wait for a paint.
        mask->SetBMP(MakeBuffer(kMasks[index].width, kMasks[index].height, 0xFFFFFFFF));
    }
    // Three requests at one every second paint use paints 2, 4 and 6; the seventh shows that
    // nothing more is asked once the queue is empty.
    for (int paint = 1; paint <= 7; ++paint) {
        panelController->mPaints = paint;
        counting->Paint(editor);
    }
    EXPECT_EQ(panelController->mRequestPaints, (std::vector<int>{2, 4, 6}));
    ASSERT_EQ(panelController->mRequests.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(panelController->mRequests[index].itemKey.instance, index);
        EXPECT_EQ(panelController->mRequests[index].width, kMasks[index].asked);
        EXPECT_EQ(panelController->mRequests[index].height, kMasks[index].asked);
        cIVXWin* cell = counting->CellButtons()[index]->GetParentWin();
        EXPECT_TRUE(cell->GetFlag(cIVXWin::kWinFlagVisible));
        cKJAutoRefCount<cIVXWinBMP> image;
        ASSERT_TRUE(cell->GetChildAsRecursive(4, cIVXWinBMP::kIID, image.AsPPVoidParam()));
        cKJAutoRefCount<cIVXBuffer> drawn;
        ASSERT_TRUE(image->GetBMP(cIVXBuffer::kIID, drawn.AsPPVoidParam()));
        // The controller answers with a picture of the asked size, so this shows that the panel
        // brought it to the mask's size: 256 x 256 becomes 100 x 60 in the first cell.
        EXPECT_EQ(drawn->Width(), kMasks[index].width);
        EXPECT_EQ(drawn->Height(), kMasks[index].height);
    }
    EXPECT_EQ(counting->QueuedRequests(), 0u);
}

TEST_F(EditorPanelMechanics, ACellWithoutItsMaskDropsItsRequestUnasked) {
    CountingPanel* counting = MakePanel(kMasklessCell, 2, 300, 100, true);
    // Four paints give two turns, enough for both requests. Each must leave the queue without
    // reaching the controller, or a cell that can never be drawn would block those behind it.
    for (int paint = 1; paint <= 4; ++paint) {
        counting->Paint(editor);
    }
    EXPECT_TRUE(panelController->mRequests.empty());
    EXPECT_EQ(counting->QueuedRequests(), 0u);
}

TEST_F(EditorPanelMechanics, ShutdownTakesTheCellsOutOfTheGridOnce) {
    const std::size_t before = ChildCount(Control(kGrid));
    CountingPanel* counting = MakePanel(kSquareCell, 2);
    // Three cells are made for two entries, since their number follows the grid and not the list.
    EXPECT_EQ(ChildCount(Control(kGrid)), before + 3);
    EXPECT_TRUE(counting->Init(editor));
    EXPECT_EQ(counting->mListed, 1) << "a second Init listed again";
    EXPECT_TRUE(counting->Shutdown(editor));
    EXPECT_EQ(ChildCount(Control(kGrid)), before);
    EXPECT_TRUE(counting->CellButtons().empty());
    EXPECT_EQ(counting->GetUIController(), nullptr);
    // Shutting down again must succeed without touching the grid; TearDown relies on this, as it
    // calls Shutdown once more on the same panel.
    EXPECT_TRUE(counting->Shutdown(editor));
    EXPECT_NE(counting->Parts(), nullptr) << "the record stays until the destructor";
    EXPECT_TRUE(counting->Parts()->Button(kLeft) != nullptr);
}

} // namespace
} // namespace nJQEditorTest
