#include "ui/core/tools/VXWinProcSpyMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "text/KJString.h"
#include "text/KJVariant.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinProcShowProperties.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/tests/program/VXToolsProgram.h"
#include "ui/views/VXWinGridInterface.h"
#include "ui/views/VXWinTreeView.h"

namespace {

using vx::toolstest::NamedWin;

std::string Pointer(const void* pointer) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

std::string Cell(cIVXWinGrid* grid, int32_t column, int32_t row) {
    cKJString text;
    grid->GetCellTextValue(column, row, text);
    return text.Data();
}

// A window that takes the keyboard focus.
class FocusWin : public NamedWin {
public:
    FocusWin(uint32_t id, const char* caption) : NamedWin(id, caption) { SetFlag(kWinFlagAcceptFocus, true); }
};

class VXWinProcSpyMessagesProgram : public vx::toolstest::ToolsProgram {
protected:
    // The point of a node's text in the tree, in screen coordinates (from the tree's last paint).
    static bool NodePoint(cVXWinProcSpy* spy, cIVXWin* window, int32_t& x, int32_t& y) {
        auto* tree = dynamic_cast<cVXWinTreeView*>(spy->Tree());
        for (const cVXWinProcSpy::cWinNode& node : spy->Nodes()) {
            const cVXWinTreeView::TreeNode* shown =
                node.window == window ? tree->GetNodeByHandle(node.treeNode) : nullptr;
            if (shown != nullptr && shown->textValid) {
                uint32_t gutterH = 0;
                uint32_t gutterV = 0;
                tree->GetGutters(gutterH, gutterV);
                x = int32_t(gutterH) + (shown->textRect.left + shown->textRect.right) / 2;
                y = int32_t(gutterV) + (shown->textRect.top + shown->textRect.bottom) / 2;
                tree->WindowToScreenCoordinates(x, y);
                return true;
            }
        }
        return false;
    }
    static std::string ClickAtPoint(int32_t x, int32_t y, int button, int count) {
        return "mousemove --window $w " + std::to_string(x) + " " + std::to_string(y) +
               " sleep 0.3 click --repeat " + std::to_string(count) + " --delay 90 " + std::to_string(button);
    }
    static bool IsMarked(cIVXWin* window) {
        cKJAutoRefCount<cIVXVariant> mark;
        bool on = false;
        return window->GetParam(cVXWinProcSpy::kSpyOwnWindowParam, mark.AsPPTypeParam()) &&
               mark->GetValBool(on) && on;
    }
};

TEST_F(VXWinProcSpyMessagesProgram, ADoubleClickOnANodeOpensTheLogAndARightClickTheSheetNeitherListed) {
    ASSERT_TRUE(PrepareInput()) << "xdotool and the program's window are needed";
    NamedWin* watched = Add(main, new NamedWin(0x51, "watched"), {400, 300, 500, 400});
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    frame->SetArea(0, 0, 324, 300);
    spy->UpdateTree();
    program->Frame();
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(NodePoint(spy, watched, x, y)) << "the node is not shown";

    ASSERT_TRUE(Input(ClickAtPoint(x, y, 1, 2), [&] {
        return FrameWith<cVXWinProcSpyMessages>() != nullptr;
    })) << "the double click opened no message log";
    cIVXWin* log = FrameWith<cVXWinProcSpyMessages>();
    EXPECT_EQ(ProcedureOf<cVXWinProcSpyMessages>(log)->Window(), watched);
    EXPECT_STREQ(log->GetCaption().Data(),
                 ("VXMessages: " + Pointer(static_cast<cIVXWin*>(watched))).c_str());
    EXPECT_EQ(log->GetArea(), (cKJRect{700, 400, 1024, 600}));

    ASSERT_TRUE(Input(ClickAtPoint(x, y, 3, 1), [&] {
        return FrameWith<cVXWinProcShowProperties>() != nullptr;
    })) << "the right click opened no property sheet";
    cIVXWin* sheet = FrameWith<cVXWinProcShowProperties>();
    EXPECT_EQ(ProcedureOf<cVXWinProcShowProperties>(sheet)->Window(), watched);
    EXPECT_STREQ(sheet->GetCaption().Data(), ("VXWin: " + Pointer(static_cast<cIVXWin*>(watched))).c_str());
    EXPECT_EQ(sheet->GetArea(), (cKJRect{700, 400, 1024, 700}));

    for (cIVXWin* detail : {log, sheet}) {
        EXPECT_TRUE(IsMarked(detail));
    }
    spy->UpdateTree();
    for (const cVXWinProcSpy::cWinNode& node : spy->Nodes()) {
        EXPECT_FALSE(log->IsWinInChildChain(node.window) || node.window == log);
        EXPECT_FALSE(sheet->IsWinInChildChain(node.window) || node.window == sheet);
    }
}

TEST_F(VXWinProcSpyMessagesProgram, TypedKeysAreLoggedAsNumberedRowsAndMouseMovesAndPlotsAreNot) {
    ASSERT_TRUE(PrepareInput()) << "xdotool and the program's window are needed";
    FocusWin* watched = Add(main, new FocusWin(0x52, "watched"), {400, 300, 500, 400});
    cIVXWin* frame = OpenFrame(VXToolsCreateSpyMessages(watched));
    auto* log = ProcedureOf<cVXWinProcSpyMessages>(frame);
    ASSERT_NE(log, nullptr);
    cIVXWinGrid* grid = log->Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(Cell(grid, 0, 0), "#");
    EXPECT_EQ(Cell(grid, 1, 0), "Type");
    EXPECT_EQ(Cell(grid, 2, 0), "Data");
    EXPECT_EQ(grid->GetColumnWidth(0, 1), 28);
    EXPECT_EQ(grid->GetColumnWidth(1, 1), 80);
    EXPECT_EQ(grid->GetColumnWidth(2, 1), 200);
    EXPECT_EQ(grid->GetFlags(), 0x66u);

    manager->VXSetFocus(watched);
    const uint32_t before = log->RowCount();
    auto characterRow = [&] {
        for (uint32_t row = 1; row <= log->RowCount(); ++row) {
            if (Cell(grid, 1, int32_t(row)) == "Character") {
                return int32_t(row);
            }
        }
        return -1;
    };
    ASSERT_TRUE(Input("key shift+a", [&] { return characterRow() > 0; })) << "no character was logged";
    const int32_t character = characterRow();
    EXPECT_EQ(Cell(grid, 2, character).rfind("char = 'A' (41), srcWin = ", 0), 0u)
        << Cell(grid, 2, character);
    // Before it the key press, with only the key notices (type 26, and 27 for a key nobody took) between.
    int32_t press = character - 1;
    while (press > 0 && (Cell(grid, 1, press) == "0000001a" || Cell(grid, 1, press) == "0000001b")) {
        --press;
    }
    ASSERT_GT(press, 0);
    EXPECT_EQ(Cell(grid, 1, press), "KeyDown");
    EXPECT_EQ(Cell(grid, 2, press).rfind("key = 41, mod = 1, srcWin = ", 0), 0u) << Cell(grid, 2, press);
    for (uint32_t row = 1; row <= log->RowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(grid, 0, int32_t(row)), std::to_string(row));
    }
    EXPECT_GT(log->RowCount(), before);

    // Mouse moves and plots add nothing; a wheel, a key filter's type and the activation are decoded.
    const uint32_t rows = log->RowCount();
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 10, 10, 0};
    watched->DoMessage(move);
    watched->InvalidateSelf();
    program->Frame();
    program->Frame();
    EXPECT_EQ(log->RowCount(), rows);
    cVXMessage wheel{cIVXWin::kWinMsgMouseWheel, 3, 4, 0x0001FF88};
    cVXMessage unhandled{cIVXWin::kWinMsgKeyUnhandled, 0x41, 1, 0xBEEF};
    cVXMessage activation{cIVXWin::kWinMsgAppActivate, 1, 0, 0};
    for (cVXMessage* message : {&wheel, &unhandled, &activation}) {
        watched->DoMessage(*message);
    }
    ASSERT_EQ(log->RowCount(), rows + 3);
    const auto row = int32_t(rows);
    EXPECT_EQ(Cell(grid, 1, row + 1), "MouseWheel");
    EXPECT_EQ(Cell(grid, 2, row + 1), "3, 4, mods=1, zDelta=-120");
    EXPECT_EQ(Cell(grid, 1, row + 2), "0000001b");
    EXPECT_EQ(Cell(grid, 2, row + 2), "00000041, 00000001, 0000beef");
    EXPECT_EQ(Cell(grid, 1, row + 3), "4348b111");
    EXPECT_EQ(Cell(grid, 0, row + 3), std::to_string(rows + 3));
}

TEST_F(VXWinProcSpyMessagesProgram, TheLogOutlivesItsWindowAndClosingItTakesTheFilterOff) {
    NamedWin* watched = new NamedWin(0x53, "short-lived");
    watched->SetArea(10, 10, 50, 50);
    main->ChildAdd(watched);
    cIVXWin* frame = OpenFrame(VXToolsCreateSpyMessages(watched));
    cKJAutoRefCount<cVXWinProcSpyMessages> log(ProcedureOf<cVXWinProcSpyMessages>(frame));
    ASSERT_NE(log, nullptr);
    cVXMessage command{cIVXWin::kWinMsgCommand, 1, 2, 3};
    watched->DoMessage(command);
    ASSERT_EQ(log->RowCount(), 1u);
    manager->DestroyWindow(watched);
    manager->OnTick(0);
    ASSERT_FALSE(manager->IsWindowValid(watched));
    EXPECT_EQ(log->Window(), watched) << "noticed at the next background paint";
    frame->InvalidateSelf();
    program->Frame();
    EXPECT_EQ(log->Window(), nullptr);
    EXPECT_EQ(log->RowCount(), 1u);
    EXPECT_EQ(Cell(log->Grid(), 1, 1), "Command");
    manager->DestroyWindow(frame);
    manager->OnTick(0);

    // A log closed while its window lives takes its filter off: the window's messages reach no log.
    NamedWin* lasting = Add(main, new NamedWin(0x54, "lasting"), {10, 10, 50, 50});
    cIVXWin* second = OpenFrame(VXToolsCreateSpyMessages(lasting));
    ASSERT_NE(ProcedureOf<cVXWinProcSpyMessages>(second), nullptr);
    manager->DestroyWindow(second);
    manager->OnTick(0);
    lasting->DoMessage(command);
    program->Frame();
}

} // namespace
