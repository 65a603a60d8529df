#include "ui/core/tools/VXWinProcShowProperties.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "testing/VXPictureCheck.h"
#include "text/KJString.h"
#include "text/KJVariant.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/VXWinSpyFilters.h"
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

const std::vector<std::string> kFlagLabels = {
    "Visible",     "Enabled",     "Moveable",    "PBuff",       "PBuffTrans", "PBuffErase",  "MouseTrans",
    "IgnoreMouse", "FadeEffects", "DelayedPlot", "AcceptFocus", "AlphaBlend", "PreMulAlpha", "AlphaTest"};

class VXWinProcShowPropertiesProgram : public vx::toolstest::ToolsProgram {
protected:
    // Opens the sheet of the window, moved onto the screen.
    cVXWinProcShowProperties* OpenSheet(cIVXWin* window, cIVXWinProcSpy* inspector = nullptr) {
        mFrame = OpenFrame(VXToolsCreateShowProperties(window, inspector, 0xFF000000));
        auto* sheet = ProcedureOf<cVXWinProcShowProperties>(mFrame);
        if (sheet != nullptr) {
            mFrame->SetArea(0, 0, 324, 460);
            program->Frame();
        }
        return sheet;
    }
    static std::vector<std::string> Labels(cVXWinProcShowProperties* sheet) {
        std::vector<std::string> labels;
        for (uint32_t row = 0; row < sheet->RowCount(); ++row) {
            labels.push_back(Cell(sheet->Grid(), 0, int32_t(row)));
        }
        return labels;
    }
    static cIVXWin* Control(cVXWinProcShowProperties* sheet, uint32_t id) {
        return sheet->Grid()->AsIVXWin()->GetChildWindowFromIDRecursive(id);
    }
    // The row of the label, or -1.
    static int32_t RowOf(cVXWinProcShowProperties* sheet, const std::string& label) {
        const std::vector<std::string> labels = Labels(sheet);
        for (size_t row = 0; row < labels.size(); ++row) {
            if (labels[row] == label) {
                return int32_t(row);
            }
        }
        return -1;
    }
    cIVXWin* mFrame = nullptr;
};

TEST_F(VXWinProcShowPropertiesProgram, ListsTheRowsInOrderWithTheFindRowOnlyForAWindowWithATarget) {
    NamedWin* window = Add(main, new NamedWin(0x61, "listed"), {30, 40, 130, 90});
    cKJAutoRefCount<cKJVariant> later(new cKJVariant(int32_t(5)));
    cKJAutoRefCount<cKJVariant> earlier(new cKJVariant(true));
    window->SetParam(0x30, later);
    window->SetParam(0x10, earlier);
    cVXWinProcShowProperties* sheet = OpenSheet(window);
    ASSERT_NE(sheet, nullptr);
    std::vector<std::string> expected = {"VXPaint()", "Paint count", "Repaint", "Address",   "ID",
                                         "RelPos",    "AbsPos",      "Size",    "NotifyTgt", ""};
    expected.insert(expected.end(), kFlagLabels.begin(), kFlagLabels.end());
    expected.insert(expected.end(), {"WinParam 00000010", "WinParam 00000030"});
    EXPECT_EQ(Labels(sheet), expected);
    cIVXWinGrid* grid = sheet->Grid();
    EXPECT_EQ(grid->GetColumnWidth(0, 1), 140);
    EXPECT_EQ(Cell(grid, 1, 3), Pointer(static_cast<cIVXWin*>(window)));
    EXPECT_EQ(Cell(grid, 1, 4), "00000061");
    EXPECT_EQ(Cell(grid, 1, 5), "30, 40");
    EXPECT_EQ(Cell(grid, 1, 6), "30, 40");
    char target[64];
    std::snprintf(target, sizeof target, "%p (%08lx)", static_cast<void*>(main),
                  static_cast<unsigned long>(main->GetID()));
    EXPECT_EQ(Cell(grid, 1, 8), target);
    cKJString value;
    earlier->GetValString(value, 0, ' ');
    EXPECT_EQ(Cell(grid, 1, int32_t(expected.size()) - 2), value.Data());
    later->GetValString(value, 0, ' ');
    EXPECT_EQ(Cell(grid, 1, int32_t(expected.size()) - 1), value.Data());
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    ASSERT_TRUE(grid->AsIVXWin()->GetChildAsRecursive(cVXWinProcShowProperties::kSizeEditID,
                                                      cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
    EXPECT_STREQ(edit->GetText(), "100, 50");
    // The flag buttons read the window's flags, the image row only comes with an image.
    EXPECT_STREQ(Control(sheet, cVXWinProcShowProperties::kFlagButtonID + 0)->GetCaption().Data(), "Yes");
    EXPECT_STREQ(Control(sheet, cVXWinProcShowProperties::kFlagButtonID + 16)->GetCaption().Data(), "No");
    EXPECT_EQ(Control(sheet, cVXWinProcShowProperties::kShowButtonID), nullptr);
    EXPECT_NE(Control(sheet, cVXWinProcShowProperties::kFindButtonID), nullptr);

    // Without a target: no Find row, the flags one row higher.
    NamedWin* lonely = Add(main, new NamedWin(0x62, "lonely"), {0, 0, 10, 10});
    lonely->SetNotificationTarget(nullptr);
    cVXWinProcShowProperties* second = OpenSheet(lonely);
    ASSERT_NE(second, nullptr);
    std::vector<std::string> without = {"VXPaint()", "Paint count", "Repaint", "Address",  "ID",
                                        "RelPos",    "AbsPos",      "Size",    "NotifyTgt"};
    without.insert(without.end(), kFlagLabels.begin(), kFlagLabels.end());
    EXPECT_EQ(Labels(second), without);
    EXPECT_EQ(Cell(second->Grid(), 1, 8), "None");
    EXPECT_EQ(Control(second, cVXWinProcShowProperties::kFindButtonID), nullptr);
}

TEST_F(VXWinProcShowPropertiesProgram, TheVisibleButtonSwitchesTheFlagAndTheSizeEditResizes) {
    ASSERT_TRUE(PrepareInput()) << "xdotool and the program's window are needed";
    NamedWin* window = Add(main, new NamedWin(0x63, "switched"), {400, 300, 460, 340});
    cVXWinProcShowProperties* sheet = OpenSheet(window);
    ASSERT_NE(sheet, nullptr);
    cIVXWin* visible = Control(sheet, cVXWinProcShowProperties::kFlagButtonID + 0);
    ASSERT_NE(visible, nullptr);
    ASSERT_TRUE(Input(ClickAt(visible), [&] { return !window->IsVisible(); })) << "the click hid nothing";
    EXPECT_STREQ(visible->GetCaption().Data(), "No");
    ASSERT_TRUE(Input(ClickAt(visible), [&] { return window->IsVisible(); })) << "the click showed nothing";
    EXPECT_STREQ(visible->GetCaption().Data(), "Yes");

    cKJAutoRefCount<cIVXWinTextEdit> edit;
    ASSERT_TRUE(sheet->Grid()->AsIVXWin()->GetChildAsRecursive(cVXWinProcShowProperties::kSizeEditID,
                                                               cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
    edit->SetText(cKJString(""), false);
    ASSERT_TRUE(Input(ClickAt(edit->AsIVXWin()) + " sleep 0.2 type --delay 40 '200, 100'; xdotool key Return",
                      [&] { return window->GetW() == 200; }))
        << "the size edit resized nothing: " << edit->GetText();
    EXPECT_EQ(window->GetArea(), (cKJRect{400, 300, 600, 400}));

    // Text that is not two numbers up to 65535 changes nothing, whether Return or the loss of focus
    // reports it.
    for (const char* text : {"200x100", "70000, 100", "300, 4294967296"}) {
        SCOPED_TRACE(text);
        edit->SetText(cKJString(text), false);
        cVXMessage returned{cIVXWinTextEdit::kMsgKeyPassedOn, reinterpret_cast<uintptr_t>(edit.operator->()),
                            13, 0};
        nKJWin::SendMsg(mFrame, returned);
        cVXMessage lost{cIVXWinTextEdit::kMsgFocusLost, reinterpret_cast<uintptr_t>(edit.operator->()), 0, 0};
        nKJWin::SendMsg(mFrame, lost);
        EXPECT_EQ(window->GetArea(), (cKJRect{400, 300, 600, 400}));
    }
    edit->SetText(cKJString("50, 60"), false);
    cVXMessage lost{cIVXWinTextEdit::kMsgFocusLost, reinterpret_cast<uintptr_t>(edit.operator->()), 0, 0};
    nKJWin::SendMsg(mFrame, lost);
    EXPECT_EQ(window->GetArea(), (cKJRect{400, 300, 450, 360})) << "the loss of focus applies the size too";
}

TEST_F(VXWinProcShowPropertiesProgram, ThePaintCountCountsPlotsWhileTheWindowIsInvalidated) {
    NamedWin* window = Add(main, new NamedWin(0x64, "painted"), {400, 300, 460, 340});
    window->PrivateBuffer(true);
    cVXWinProcShowProperties* sheet = OpenSheet(window);
    ASSERT_NE(sheet, nullptr);
    const uint32_t opened = sheet->PaintCount();
    window->InvalidateSelf();
    program->Frame();
    program->Frame();
    EXPECT_EQ(sheet->PaintCount(), opened + 1);
    window->InvalidateSelf();
    program->Frame();
    EXPECT_EQ(sheet->PaintCount(), opened + 2);
    EXPECT_EQ(Cell(sheet->Grid(), 1, 1), std::to_string(opened + 2));
}

TEST_F(VXWinProcShowPropertiesProgram, BreakFiresAtTheNextPlotOnlyAndTwoPressesFireTogether) {
    ASSERT_TRUE(PrepareInput()) << "xdotool and the program's window are needed";
    NamedWin* window = Add(main, new NamedWin(0x65, "broken"), {400, 300, 460, 340});
    cVXWinProcShowProperties* sheet = OpenSheet(window);
    ASSERT_NE(sheet, nullptr);
    cVXWinSpyMessageFilterBreak::ClearBreakWindow();
    cIVXWin* button = Control(sheet, cVXWinProcShowProperties::kBreakButtonID);
    ASSERT_NE(button, nullptr);
    // A real press; the window is plotted with every frame the input waits through.
    ASSERT_TRUE(Input(ClickAt(button), [&] {
        program->Frame();
        return cVXWinSpyMessageFilterBreak::BreakWindow() == window;
    })) << "the press never broke";
    // Two presses: both filters fire at the one plot, and none is left for the next.
    sheet->Command(cVXWinProcShowProperties::kBreakButtonID);
    sheet->Command(cVXWinProcShowProperties::kBreakButtonID);
    cVXWinSpyMessageFilterBreak::ClearBreakWindow();
    program->Frame();
    EXPECT_EQ(cVXWinSpyMessageFilterBreak::BreakWindow(), window);
    cVXWinSpyMessageFilterBreak::ClearBreakWindow();
    window->InvalidateSelf();
    program->Frame();
    EXPECT_EQ(cVXWinSpyMessageFilterBreak::BreakWindow(), nullptr);
}

TEST_F(VXWinProcShowPropertiesProgram, FindSelectsTheNotificationTargetsNodeInTheInspector) {
    ASSERT_TRUE(PrepareInput()) << "xdotool and the program's window are needed";
    NamedWin* target = Add(main, new NamedWin(0x66, "target"), {400, 300, 500, 400});
    NamedWin* window = Add(target, new NamedWin(0x67, "inner"), {10, 10, 50, 50});
    cIVXWin* frame = OpenInspector();
    cVXWinProcSpy* spy = InspectorOf(frame);
    ASSERT_NE(spy, nullptr);
    spy->UpdateTree();
    cVXWinProcShowProperties* sheet = OpenSheet(window, spy);
    ASSERT_NE(sheet, nullptr);
    cIVXWin* find = Control(sheet, cVXWinProcShowProperties::kFindButtonID);
    ASSERT_NE(find, nullptr);
    auto selected = [&] {
        const int32_t node = spy->Tree()->GetSelection();
        return node >= 0 ? static_cast<cIVXWin*>(spy->Tree()->GetNodeUserData(node)) : nullptr;
    };
    ASSERT_TRUE(Input(ClickAt(find), [&] { return selected() == static_cast<cIVXWin*>(target); }))
        << "Find selected nothing";
}

TEST_F(VXWinProcShowPropertiesProgram, ShowOpensAFramedWindowHoldingTheButtonsImage) {
    // A 24 x 12 image in four coloured quarters.
    cKJAutoRefCount<cVXBuffer> image(new cVXBuffer());
    ASSERT_TRUE(image->Init(24, 12, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    image->Lock(cIVXBuffer::kLockWrite);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
            image->SetPixel(x, y,
                            y < 6 ? (x < 12 ? 0xFFD02020 : 0xFF20A040) : (x < 12 ? 0xFF2040D0 : 0xFFE0C020));
        }
    }
    image->Unlock(cIVXBuffer::kLockWrite);
    cKJAutoRefCount<cIVXWinBtn> button;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x22ECFC47, cIVXWinBtn::kIID, button.AsPPVoidParam()));
    ASSERT_TRUE(button->SetStyle(cIVXWinBtn::kBtnStyleStandard, image, nullptr));
    Add(main, button->AsIVXWin(), {400, 300, 460, 340});
    cVXWinProcShowProperties* sheet = OpenSheet(button->AsIVXWin());
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(Control(sheet, cVXWinProcShowProperties::kShowButtonID), nullptr);
    EXPECT_EQ(RowOf(sheet, "Image"), int32_t(sheet->RowCount()) - 1);
    const size_t before = OwnWindows().size();
    sheet->Command(cVXWinProcShowProperties::kShowButtonID);
    const std::vector<cIVXWin*> own = OwnWindows();
    ASSERT_EQ(own.size(), before + 1);
    cIVXWin* shown = nullptr;
    for (cIVXWin* candidate : own) {
        if (candidate != mFrame && ProcedureOf<cIVXWinProc>(candidate) == nullptr) {
            shown = candidate;
        }
    }
    ASSERT_NE(shown, nullptr);
    cIVXWinBMP* bitmap = nullptr;
    shown->EnumChildren(
        cIVXWinBMP::kIID,
        [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
            *reinterpret_cast<cIVXWinBMP**>(context) = static_cast<cIVXWinBMP*>(child);
            return true;
        },
        reinterpret_cast<cIVXWin*>(&bitmap));
    ASSERT_NE(bitmap, nullptr) << "no bitmap control in the image window";
    cKJAutoRefCount<cIVXBuffer> held;
    ASSERT_TRUE(bitmap->GetBMP(cIVXBuffer::kIID, held.AsPPVoidParam()));
    EXPECT_EQ(held.operator->(), static_cast<cIVXBuffer*>(image.operator->()));
    EXPECT_TRUE(shown->IsVisible());
    cKJAutoRefCount<cIVXWinGen> framed;
    ASSERT_TRUE(shown->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam()));
    EXPECT_TRUE(framed->GetWinGenFlag(cIVXWinGen::kWinGenMoveable));
    cKJRect user;
    framed->GetUserArea(user);
    const cKJRect inner = bitmap->AsIVXWin()->GetArea();
    EXPECT_EQ(inner.Width(), 24);
    EXPECT_EQ(inner.Height(), 12);

    // The image as the screen shows it.
    const cKJRect area = bitmap->AsIVXWin()->GetAreaAbsolute();
    const vx::testing::BackBufferPicture full = program->Frame();
    ASSERT_GE(full.width, uint32_t(area.right));
    ASSERT_GE(full.height, uint32_t(area.bottom));
    vx::testing::BackBufferPicture picture;
    picture.width = uint32_t(area.Width());
    picture.height = uint32_t(area.Height());
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            picture.pixels.push_back(full.At(uint32_t(x), uint32_t(y)));
        }
    }
    vx::testing::ExpectPicture(picture, "spy_show_button_image");

    // A window without an image opens nothing.
    NamedWin* plain = Add(main, new NamedWin(0x68, "plain"), {0, 0, 10, 10});
    cVXWinProcShowProperties* other = OpenSheet(plain);
    ASSERT_NE(other, nullptr);
    const size_t count = OwnWindows().size();
    other->Command(cVXWinProcShowProperties::kShowButtonID);
    EXPECT_EQ(OwnWindows().size(), count);
}

TEST_F(VXWinProcShowPropertiesProgram, AWindowDestroyedWhileItsSheetIsOpenIsNotActedOn) {
    NamedWin* window = Add(main, new NamedWin(0x69, "destroyed"), {400, 300, 460, 340});
    cVXWinProcShowProperties* sheet = OpenSheet(window);
    ASSERT_NE(sheet, nullptr);
    cIVXWin* visible = Control(sheet, cVXWinProcShowProperties::kFlagButtonID + 0);
    ASSERT_NE(visible, nullptr);
    manager->DestroyWindow(window);
    manager->OnTick(0);
    ASSERT_FALSE(window->GetFlag(cIVXWin::kWinFlagInitialized));
    for (uint32_t id : {cVXWinProcShowProperties::kFlagButtonID + 0, cVXWinProcShowProperties::kBreakButtonID,
                        cVXWinProcShowProperties::kRepaintButtonID, cVXWinProcShowProperties::kFindButtonID,
                        cVXWinProcShowProperties::kShowButtonID}) {
        sheet->Command(id);
    }
    sheet->ApplySize("20, 10");
    EXPECT_STREQ(visible->GetCaption().Data(), "Yes");
    EXPECT_EQ(window->GetW(), 60);
    // Closing the sheet afterwards takes it off the dead window's filters without harm.
    manager->DestroyWindow(mFrame);
    manager->OnTick(0);
    program->Frame();
}

} // namespace
