/*
 * Drives the browser with pointer and keyboard input and checks the messages its owner hears, the
 * folder it ends in and the selection it reports. Each step gives XInput a screen point, a command
 * text and a condition that holds once the browser has reacted. The owner's log is cleared before
 * a step whose messages are examined, because making the browser already leaves messages in it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/tests/VXWinFileBrowserTestHost.h"

namespace {

using vx::filebrowsertest::Browser;
using vx::filebrowsertest::FileBrowserTest;

class VXWinFileBrowserInput : public FileBrowserTest {
protected:
    // The browser's place on the screen. Child rectangles are relative to the browser, so these
    // are added to reach a screen point.
    static constexpr int32_t kLeft = 10;
    static constexpr int32_t kTop = 10;

    // The screen point in the name column of a file-list row (the list at 4, 32 with a one-pixel outline).
    static int32_t RowX() { return kLeft + 4 + 1 + 22 + 60; }
    // Aims at the middle of a row 20 high: row 1 gives 10 + 32 + 1 + 20 + 10 = 73. This holds only
    // while the system font is no taller than 20, since the row height grows with it.
    static int32_t RowY(int32_t row) { return kTop + 32 + 1 + 20 * row + 10; }
    size_t Count(uint32_t type) const {
        size_t count = 0;
        for (const auto& item : owner->heard) {
            count += item.type == type ? 1 : 0;
        }
        return count;
    }
    // Null when the browser has no such child, as the cast passes a null pointer through.
    static cIVXWinTextEdit* NameField(Browser* browser) {
        return dynamic_cast<cIVXWinTextEdit*>(browser->GetChildControl(Browser::kFileNameFieldID));
    }
};

} // namespace

TEST_F(VXWinFileBrowserInput, DoubleClickingAFolderRowReportsItAndEntersIt) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    owner->heard.clear();
    // Row 1 is "Alpha", just below "..". The wait also looks at the last message, because a
    // selection change may come from the clicks themselves before the folder is entered.
    ASSERT_TRUE(program->XInput(RowX(), RowY(1), "click --repeat 2 --delay 80 1", [&] {
        return Count(Browser::kMsgDoubleClick) >= 1 && Count(Browser::kMsgPathUpdated) >= 1 &&
               owner->heard.back().type == Browser::kMsgSelectionChanged;
    }));
    std::vector<uint32_t> types = owner->Types();
    ASSERT_GE(types.size(), 3u);
    // Only the last three messages are compared, which leaves room for selection messages sent
    // ahead of the double click.
    const std::vector<uint32_t> last(types.end() - 3, types.end());
    EXPECT_EQ(last, (std::vector<uint32_t>{Browser::kMsgDoubleClick, Browser::kMsgPathUpdated,
                                           Browser::kMsgSelectionChanged}));
    const auto& doubleClick = owner->heard[owner->heard.size() - 3];
    EXPECT_EQ(doubleClick.selectionType, Browser::kSelectionDirectory);
    EXPECT_EQ(doubleClick.name, "Alpha\\");
    EXPECT_EQ(owner->heard[owner->heard.size() - 2].path, Dos("Alpha\\"));
    EXPECT_EQ(Current(browser), Dos("Alpha\\"));
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"..", "deep", "inside.txt"}));
}

TEST_F(VXWinFileBrowserInput, TheUpOneLevelButtonGoesToTheParent) {
    cVXWinFileBrowser* browser = Make(Dos("Alpha\\deep\\"));
    ASSERT_NE(browser, nullptr);
    const cKJRect button = browser->GetChildControl(Browser::kUpOneLevelButtonID)->GetArea();
    ASSERT_TRUE(program->XInput(kLeft + (button.left + button.right) / 2,
                                kTop + (button.top + button.bottom) / 2, "click 1", [&] {
                                    // The button posts its command.
                                    manager->ProcessPostedMessages();
                                    return Current(browser) == Dos("Alpha\\");
                                }));
    EXPECT_EQ(Names(browser), (std::vector<std::string>{"..", "deep", "inside.txt"}));
}

TEST_F(VXWinFileBrowserInput, TypedNamesAreTheSelection) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // Selects the folder "Alpha" first, so that the typed name has to win over a selected row.
    ASSERT_TRUE(browser->HandleSelectionChange(1));
    const cKJRect field = browser->GetChildControl(Browser::kFileNameFieldID)->GetArea();
    const int32_t x = kLeft + (field.left + field.right) / 2;
    const int32_t y = kTop + (field.top + field.bottom) / 2;
    struct Case {
        const char* typed;
        std::string name;
        std::string path;
    };
    // The typed text carries two backslashes where the name has one, as the quoted command takes
    // the first as an escape.
    const Case cases[] = {
        {"x.y", "x.y", Dos("x.y")},
        {".hidden\\\\in.txt", ".hidden\\in.txt", Dos(".hidden\\in.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The field is emptied before the log is cleared, so a message caused by the emptying is
        // not counted as typing.
        NameField(browser)->SetText("", 0, false);
        owner->heard.clear();
        ASSERT_TRUE(program->XInput(x, y, std::string("click 1 type --delay 60 \"") + c.typed + "\"",
                                    [&] { return Count(Browser::kMsgSelectionChanged) >= c.name.size(); }));
        // One notification per change, each the selection as it stood (a folder row).
        EXPECT_EQ(Count(Browser::kMsgSelectionChanged), c.name.size());
        EXPECT_EQ(owner->heard.back().selectionType, Browser::kSelectionDirectory);
        Browser::Selection selection;
        // The messages carried the folder row, but GetSelection goes by the typed text: it reports
        // a file and joins the name to the current folder, even when the name leads into a
        // subfolder.
        EXPECT_TRUE(browser->GetSelection(selection));
        EXPECT_EQ(selection.type, Browser::kSelectionFile);
        EXPECT_EQ(std::string(selection.name->ToChar()), c.name);
        EXPECT_EQ(std::string(selection.path->ToChar()), c.path);
    }
}
