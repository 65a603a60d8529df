/*
 * Checks how a picker frame splits its entries into pages and how its arrows and page control
 * follow. Two tests enter the real full-face screen and grow its list by writing and registering
 * overlay packages, then sending the catalogs-changed message. The other two add a CountingPicker
 * to the controller by hand, which lets them choose the entry count and the container. Installed
 * content outlives a test, so the installing tests run in a process of their own.
 */
#include "app/pickers/JQPickerFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pickers/JQUISelectFullFacePrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "family/charcore/tools/QVSamplePickerContent.h"
#include "framework/VXMessage.h"
#include "testing/VXChildProcess.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra::pickerstest {
namespace {

// The real full-face screen and the CountingPicker's layout both use these ids.
constexpr uint32_t kLeft = 0x4902;
constexpr uint32_t kRight = 0x4903;
constexpr uint32_t kPageControl = 0x4904;

// A picker of `count` entries whose cells come from the full-face cell script, in the container given.
class CountingPicker : public cJQPickerFrame {
public:
    CountingPicker(uint32_t container, std::size_t count)
        : cJQPickerFrame(tPickerLayout{0xEECA0004, container, kLeft, kRight, kPageControl, 0x4104, 2, true}),
          mCount(count) {}
    // Counts calls of ShowEntry, not distinct entries: an entry shown again after paging counts
    // again.
    std::size_t shown = 0;

protected:
    void SetupControls() override {}
    void StartListing() override {}
    std::size_t EntryCount() const override { return mCount; }
    void ShowEntry(std::size_t, cIVXWin*) override { ++shown; }
    void OnSelect(uint32_t) override {}
    bool HasChosenEntry() const override { return false; }
    void OnCreateProject() override {}

private:
    std::size_t mCount;
};

// The helpers that go through Control search the controller's current screen, so they serve a
// picker entered by its mode. A CountingPicker added by hand has to be asked directly.
class PickerFrameTest : public PickerHost {
protected:
    // Null when the current screen has no page control.
    cKJAutoRefCount<cIVXWinScrollbar2> PageControl() {
        cKJAutoRefCount<cIVXWinScrollbar2> bar;
        if (Control(kPageControl) != nullptr) {
            Control(kPageControl)->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam());
        }
        return bar;
    }
    int32_t Maximum() {
        // Starts at -1, which is no page count, so a call that leaves it unwritten fails the
        // comparison.
        int32_t maximum = -1;
        PageControl()->GetMaximumValue(maximum);
        return maximum;
    }
    // The cells that show an entry.
    static std::size_t MappedCells(const cJQPickerFrame& picker) {
        std::size_t mapped = 0;
        for (const cKJAutoRefCount<cIVXWin>& button : picker.ThumbnailButtons()) {
            std::size_t position = 0;
            // Only whether FindCell succeeds matters here; the position it gives is dropped.
            mapped += picker.FindCell(button->GetID(), position) ? 1 : 0;
        }
        return mapped;
    }
    // New content installed while the program runs: `count` sub-type 1 overlays in a package of their own,
    // then the application's message that the catalogs changed.
    void Install(cJQPickerFrame& picker, uint32_t count) {
        // The running number keeps installs apart in file name and in instances: the first starts
        // at 0x60000, the second at 0x61000.
        const std::string path =
            program->Layout().userDataDir + "Downloads/PickerTest" + std::to_string(sInstalled) + ".package";
        ASSERT_TRUE(nQVSampleGame::WriteFaceOverlayPackage(path, 0x60000 + sInstalled * 0x1000, count));
        ASSERT_TRUE(RegisterContentPackage(path, true));
        ++sInstalled;
        // The picker gets the message directly, so callers can check the new list without running
        // a tick.
        cVXMessage message;
        message.mType = cJQPickerFrame::kCatalogsChangedMessage;
        picker.DoMessage(message);
    }
    // The message carries no position, so a test sets the value of the page control first and the
    // picker takes the page from there.
    void SendPageControl(cJQPickerFrame& picker) {
        cVXMessage message;
        message.mType = cJQPickerFrame::kScrollBarMessage;
        picker.DoMessage(message);
    }
    // Content installed stays in the program: a test that installs runs in a program of its own.
    bool InOwnProgram() {
        // The child process gets true and runs the test body. The parent starts that child,
        // expects exit code 0 and gets false, on which the test must return at once.
        if (vx::testing::InNewProcessOfCurrentTest()) {
            return true;
        }
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return false;
    }
    static inline uint32_t sInstalled = 0;
};

TEST_F(PickerFrameTest, PagesThroughOneAndTwoPages) {
    if (!InOwnProgram()) {
        return;
    }
    auto* picker = EnterAs<cJQUISelectFullFacePrjItem>(cIJQUIController::kUIModeSelectFullFace4);
    ASSERT_NE(picker, nullptr);
    const uint32_t page = picker->PageSize();
    EXPECT_EQ(page, picker->Columns() * picker->Rows());
    // The list has to start below one page, since the unsigned subtraction for the first install
    // would otherwise wrap.
    ASSERT_GT(page, picker->GetEntryCount());
    EXPECT_EQ(picker->ThumbnailButtons().size(), page);
    for (std::size_t cell = 0; cell < page; ++cell) {
        EXPECT_EQ(picker->ThumbnailButtons()[cell]->GetID(), cJQPickerFrame::kCellIdBits | uint32_t(cell));
    }

    // Fills the page exactly: every cell shows an entry, yet there is nothing to page to.
    Install(*picker, page - uint32_t(picker->GetEntryCount()));
    ASSERT_EQ(picker->GetEntryCount(), page);
    EXPECT_EQ(MappedCells(*picker), page);
    EXPECT_FALSE(IsEnabled(kLeft));
    EXPECT_FALSE(IsEnabled(kRight));
    EXPECT_FALSE(IsShown(kPageControl));

    // One entry more opens a second page. The maximum is the number of pages, 2, while the value
    // is the page index, 0 or 1.
    Install(*picker, 1);
    ASSERT_EQ(picker->GetEntryCount(), page + 1);
    EXPECT_TRUE(IsShown(kPageControl));
    EXPECT_EQ(Maximum(), 2);
    EXPECT_EQ(PageControl()->GetValue(), 0);
    EXPECT_FALSE(IsEnabled(kLeft));
    EXPECT_TRUE(IsEnabled(kRight));

    ASSERT_TRUE(Click(kRight));
    EXPECT_EQ(picker->PageStart(), page);
    EXPECT_EQ(MappedCells(*picker), 1u);
    EXPECT_TRUE(IsEnabled(kLeft));
    EXPECT_FALSE(IsEnabled(kRight));
    EXPECT_EQ(PageControl()->GetValue(), 1);

    // A value past the pages changes nothing; dragging back to 0 shows the first page.
    PageControl()->SetValue(5, false);
    SendPageControl(*picker);
    EXPECT_EQ(picker->PageStart(), page);
    PageControl()->SetValue(0, false);
    SendPageControl(*picker);
    EXPECT_EQ(picker->PageStart(), 0u);
    EXPECT_EQ(MappedCells(*picker), page);
    EXPECT_TRUE(IsEnabled(kRight));
}

TEST_F(PickerFrameTest, NewContentIsListedAfterTheCatalogsChangedMessage) {
    if (!InOwnProgram()) {
        return;
    }
    auto* picker = EnterAs<cJQUISelectFullFacePrjItem>(cIJQUIController::kUIModeSelectFullFace4);
    ASSERT_NE(picker, nullptr);
    const std::size_t before = picker->GetEntryCount();
    // Taken before Install, which raises sInstalled and would shift the expected instance by
    // 0x1000.
    const uint32_t first = 0x60000 + sInstalled * 0x1000;
    Install(*picker, 1);
    ASSERT_EQ(picker->GetEntryCount(), before + 1);
    // The new entry comes last, at the index equal to the old count.
    EXPECT_EQ(picker->EntryKey(before).instance, first);
}

TEST_F(PickerFrameTest, ScrollingRightPastTheLastPageShowsTheFirstPage) {
    ASSERT_NE(Enter(cIJQUIController::kUIModeSelectFullFace4), nullptr);
    // The page size depends on the container's area, so an empty probe in the same container
    // measures it before the cases are built from it.
    const std::size_t page = [&] {
        cKJAutoRefCount<CountingPicker> probe(new CountingPicker(0x4901, 0));
        controller->AsIVXWin()->ChildAdd(probe);
        EXPECT_TRUE(probe->Init());
        const std::size_t size = probe->PageSize();
        probe->Shutdown();
        controller->AsIVXWin()->ChildRemove(probe);
        return size;
    }();
    ASSERT_GT(page, 1u);
    struct Case {
        const char* name;
        std::size_t count;
        std::size_t start;
        std::size_t after;
        std::size_t cells;
    };
    // With a page of 12, for example, the second case has 13 entries and starts at 12; the next
    // start, 24, lies past the end, so the picker returns to 0 and fills 12 cells.
    const std::vector<Case> cases = {
        {"from the first of two full pages", 2 * page, 0, page, page},
        {"from a last page of one entry", page + 1, page, 0, page},
        {"from a last full page", 2 * page, page, 0, page},
        {"from the first page of a short last page", page + 3, 0, page, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<CountingPicker> picker(new CountingPicker(0x4901, c.count));
        controller->AsIVXWin()->ChildAdd(picker);
        ASSERT_TRUE(picker->Init());
        ASSERT_EQ(picker->PageSize(), page);
        // One scroll reaches the second page, so a case can start only at 0 or at page.
        if (c.start != 0) {
            picker->ScrollRight();
        }
        ASSERT_EQ(picker->PageStart(), c.start);
        picker->ScrollRight();
        EXPECT_EQ(picker->PageStart(), c.after);
        EXPECT_EQ(MappedCells(*picker), c.cells);
        // Each picker is shut down and taken out before the next case adds one with the same
        // control ids.
        picker->Shutdown();
        controller->AsIVXWin()->ChildRemove(picker);
    }
}

TEST_F(PickerFrameTest, AContainerSmallerThanACellGivesAnEmptyGridThatNeverPages) {
    ASSERT_NE(Enter(cIJQUIController::kUIModeSelectFullFace4), nullptr);
    // The create button is lower than a cell.
    cKJAutoRefCount<CountingPicker> picker(new CountingPicker(0x4E00, 40));
    controller->AsIVXWin()->ChildAdd(picker);
    ASSERT_TRUE(picker->Init());
    // No cell fits, so a page holds nothing, but the frame still keeps one button, whose parent
    // cell stays hidden.
    EXPECT_EQ(picker->PageSize(), 0u);
    ASSERT_EQ(picker->ThumbnailButtons().size(), 1u);
    cIVXWin* cell = picker->ThumbnailButtons()[0]->GetParentWin();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->IsVisible());
    EXPECT_EQ(picker->shown, 0u);
    // Looks inside this picker, because the fixture's IsEnabled would find the full-face screen's
    // buttons.
    auto enabled = [&](uint32_t id) { return picker->GetChildWindowFromIDRecursive(id)->IsEnabled(); };
    EXPECT_FALSE(enabled(kLeft));
    EXPECT_FALSE(enabled(kRight));
    EXPECT_FALSE(picker->GetChildWindowFromIDRecursive(kPageControl)->IsVisible());
    // Although there are 40 entries, neither the scroll nor the page control's command may move
    // the start when the page size is 0. The command still counts as handled.
    picker->ScrollRight();
    EXPECT_EQ(picker->PageStart(), 0u);
    EXPECT_TRUE(picker->VXOnCommand(cJQPickerFrame::kScrollBarMessage, 0));
    EXPECT_EQ(picker->PageStart(), 0u);
    EXPECT_EQ(picker->shown, 0u);
    picker->Shutdown();
    controller->AsIVXWin()->ChildRemove(picker);
}

} // namespace
} // namespace nPendra::pickerstest
