#include "ui/core/library/VXWinIMECandidateList.h"

#include <gtest/gtest.h>

#include "draw/VXFont.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"
#include "ui/views/VXWinGrid.h"

namespace {

class VXWinIMECandidateList : public vx::imetest::IMETest {
protected:
    // The proxy's candidate window, opened while a button at the area has the focus (no focus for an
    // empty area).
    cVXWinIMECandidateList* Open(const cKJRect& focus) {
        StartServices();
        if (focus.Width() > 0) {
            FocusedButton(focus);
        }
        Send(kMsgIMECandidateListOpen);
        return CandidateList();
    }
    std::vector<std::u16string> Numbered(int count) {
        std::vector<std::u16string> candidates;
        for (int index = 0; index < count; ++index) {
            candidates.push_back(u"\u5019" + std::u16string(1, char16_t(u'a' + index)));
        }
        return candidates;
    }
    std::string Cell(cVXWinIMECandidateList* window, int32_t column, int32_t row) {
        cKJString text;
        return window->GetGrid()->GetCellTextValue(column, row, text) ? std::string(text.Data()) : "<none>";
    }
};

TEST_F(VXWinIMECandidateList, TwelveCandidatesGiveTwelveRowsInAWindowNineRowsHigh) {
    cVXWinIMECandidateList* window = Open(cKJRect{40, 40, 120, 70});
    ASSERT_NE(window, nullptr);
    Candidates(Numbered(12), 10);
    cVXWinGrid* grid = window->GetGrid();
    ASSERT_NE(grid, nullptr);
    cKJRect used;
    ASSERT_TRUE(grid->GetCellUsedRange(used));
    EXPECT_EQ(used.top, 0);
    EXPECT_EQ(used.bottom, 11) << "12 rows";
    EXPECT_EQ(used.right, 1) << "two columns";
    EXPECT_EQ(Cell(window, 0, 0), "1");
    EXPECT_EQ(Cell(window, 0, 9), "10");
    EXPECT_EQ(Cell(window, 1, 9), "\xE5\x80\x99j") << "the candidate in the framework's encoding";
    const int32_t height = window->GetFont()->CharHeight(nullptr, 0);
    const int32_t gutter = height / 8;
    EXPECT_EQ(grid->GetDefaultRowHeight(), height);
    EXPECT_EQ(grid->AsIVXWin()->GetH(), 9 * (height + 2 * gutter));
    EXPECT_EQ(window->AsIVXWin()->GetH(), 9 * (height + 2 * gutter) + 12);
    EXPECT_EQ(window->AsIVXWin()->GetW(), grid->AsIVXWin()->GetW() + 14);
    EXPECT_EQ(grid->AsIVXWin()->GetArea().left, 6);
    EXPECT_EQ(grid->AsIVXWin()->GetArea().top, 6);
    const int32_t labelWidth = std::max(12, window->GetFont()->GetStringWidth("12", 2) + 2);
    EXPECT_EQ(grid->GetColumnWidth(0, 1), 2 * gutter + labelWidth + 4);

    // A shorter list leaves no row of the longer one behind; an empty one leaves the grid empty.
    Candidates(Numbered(3));
    ASSERT_TRUE(grid->GetCellUsedRange(used));
    EXPECT_EQ(used.bottom, 2);
    EXPECT_EQ(window->AsIVXWin()->GetH(), 3 * (height + 2 * gutter) + 12);
    Candidates({});
    EXPECT_FALSE(grid->GetCellUsedRange(used));
    EXPECT_EQ(window->AsIVXWin()->GetH(), 12);
    // The selection message lays the window out the same way; a null record does nothing.
    Send(kMsgIMECandidateListSelection, reinterpret_cast<uintptr_t>(server->GetCandidateListData()));
    EXPECT_EQ(window->AsIVXWin()->GetH(), 12);
    Send(kMsgIMECandidateListChange, 0);
    EXPECT_EQ(window->AsIVXWin()->GetH(), 12);
}

TEST_F(VXWinIMECandidateList, OpensUnderTheFocusWindowAndStaysInsideTheParent) {
    {
        cVXWinIMECandidateList* window = Open(cKJRect{40, 40, 120, 70});
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetFocusWindow(), manager->VXGetFocus());
        EXPECT_EQ(window->AsIVXWin()->GetArea().left, 40);
        EXPECT_EQ(window->AsIVXWin()->GetArea().top, 70 + 2);
        StopServices();
    }
    manager->VXSetFocus(nullptr);
    cVXWinIMECandidateList* window = Open(cKJRect());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->AsIVXWin()->GetArea().left, 32) << "no focus window";
    EXPECT_EQ(window->AsIVXWin()->GetArea().top, 32);
    StopServices();

    // Sticking out on the right: shifted left to end at the parent's width - 1, the top kept.
    window =
        Open(cKJRect(int32_t(vx::controlstest::kWidth) - 20, 100, int32_t(vx::controlstest::kWidth), 130));
    ASSERT_NE(window, nullptr);
    Candidates(Numbered(2));
    EXPECT_EQ(window->AsIVXWin()->GetArea().right, int32_t(vx::controlstest::kWidth) - 1);
    EXPECT_EQ(window->AsIVXWin()->GetArea().top, 132);
    StopServices();

    // At x = 0: the left edge becomes 1, the right edge stays; below the bottom it moves up.
    window =
        Open(cKJRect{0, int32_t(vx::controlstest::kHeight) - 10, 60, int32_t(vx::controlstest::kHeight) - 5});
    ASSERT_NE(window, nullptr);
    Candidates(Numbered(2));
    const cKJRect area = window->AsIVXWin()->GetArea();
    EXPECT_EQ(area.left, 1);
    EXPECT_EQ(area.right, window->GetGrid()->AsIVXWin()->GetW() + 14);
    EXPECT_EQ(area.bottom, int32_t(vx::controlstest::kHeight) - 1);
}

TEST_F(VXWinIMECandidateList, IsAFramelessFramedWindowWithAListThatTakesNoInput) {
    cVXWinIMECandidateList* window = Open(cKJRect{40, 40, 120, 70});
    ASSERT_NE(window, nullptr);
    struct Flag {
        uint32_t flag;
        bool on;
    };
    const Flag flags[] = {
        {cIVXWinGen::kWinGenMoveable, true},         {cIVXWinGen::kWinGenSizeable, false},
        {cIVXWinGen::kWinGenCloseOnEscape, false},   {cIVXWinGen::kWinGenCloseBtn, false},
        {cIVXWinGen::kWinGenSysBtn2, false},         {cIVXWinGen::kWinGenSysBtn3, false},
        {cIVXWinGen::kWinGenCloseBtnDisabled, true}, {cIVXWinGen::kWinGenSysBtn2Disabled, true},
        {cIVXWinGen::kWinGenSysBtn3Disabled, true},  {cIVXWinGen::kWinGenNoTitleBar, true},
        {cIVXWinGen::kWinGenNoBackground, false},    {cIVXWinGen::kWinGenNoFrame, true},
        {cIVXWinGen::kWinGenNoPaint, false},
    };
    for (const Flag& flag : flags) {
        SCOPED_TRACE(flag.flag);
        EXPECT_EQ(window->GetWinGenFlag(flag.flag), flag.on);
    }
    int32_t horizontal = 0;
    int32_t vertical = 0;
    ASSERT_TRUE(window->GetGutters(horizontal, vertical));
    EXPECT_EQ(horizontal, 16);
    EXPECT_EQ(vertical, 16);
    EXPECT_EQ(window->AsIVXWin()->GetID(), 0x0AC57ED7u);
    cVXWinGrid* grid = window->GetGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->AsIVXWin()->GetParentWin(), window->AsIVXWin());
    EXPECT_FALSE(grid->AsIVXWin()->IsEnabled());
    // The bits the window sets and clears itself.
    EXPECT_EQ(grid->GetFlags() & 0x1267u, 0x1220u);
    uint32_t color = 0;
    ASSERT_TRUE(window->GetCandidateListFontColor(1, color));
    EXPECT_EQ(grid->AsIVXWin()->GetFillColor(), color);
    for (int32_t index = 0; index < 6; ++index) {
        uint32_t gridColor = 0;
        ASSERT_TRUE(window->GetCandidateListFontColor(index, color));
        ASSERT_TRUE(grid->GetDefaultFontColor(gridColor, index));
        EXPECT_EQ(gridColor, color) << index;
    }
    EXPECT_FALSE(window->GetCandidateListFontColor(6, color));
    EXPECT_FALSE(window->SetCandidateListFontColor(6, color));
    EXPECT_EQ(grid->GetDefaultFont(), window->GetFont());
    // The flags are only kept.
    EXPECT_TRUE(window->SetCandidateListFlag(0x4));
    EXPECT_TRUE(window->IsCandidateListFlagSet(0x4));
    EXPECT_TRUE(window->ClearCandidateListFlag(0x4));
    EXPECT_EQ(window->GetCandidateListFlags(), 0u);
}

TEST_F(VXWinIMECandidateList, TypedCharactersReachTheFocusWindowAndClosingGivesTheFocusBack) {
    StartServices();
    cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240});
    Send(kMsgIMECandidateListOpen);
    cVXWinIMECandidateList* window = CandidateList();
    ASSERT_NE(window, nullptr);
    manager->SendMessageToTarget(window->AsIVXWin(), cIVXWin::kWinMsgCharacter, 'q', 0, 0);
    EXPECT_EQ(std::string(edit->GetText()), "q");
    FocusedButton(cKJRect{10, 10, 60, 40});
    Send(kMsgIMECandidateListClose, reinterpret_cast<uintptr_t>(server->GetCandidateListData()));
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(edit));
}

} // namespace
