/*
 * Checks a tabbed folder view: how tabs are measured, dealt to rows and stretched to the view's
 * width, how a click or a call selects one, and what is left when no layout is possible. The
 * fixture makes the view by class id, gives it an outline bitmap and folders, and puts it under
 * the background window, whose recorded messages show which commands were sent. Names are built to
 * an exact pixel width, so the row arithmetic can be written as plain numbers. Tests read the row
 * objects through the concrete class; the first row in that list is the front one, drawn lowest.
 */
#include "ui/views/VXWinFolders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXPictureCheck.h"
#include "text/KJString.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/VXWinViewsCOMDirector.h"

namespace {

using vx::controlstest::ControlsTest;

constexpr uint32_t kCommand = cIVXWinFolders::kWinFoldersCommand;

// The outline bitmap: in each 32-pixel half a dark outline on the left, top and right edges; the left half
// (normal look) filled grey, the right half (selected look) filled light yellow.
cKJAutoRefCount<cVXBuffer> Outline(uint32_t width, uint32_t height = 20) {
    const uint32_t half = width / 2;
    return vx::controlstest::Image(width, height, [half](uint32_t x, uint32_t y) -> uint32_t {
        // Taking x within its own half gives both looks the same outline: at a width of 64 the
        // dark columns are 0, 31, 32 and 63.
        const uint32_t local = x % half;
        if (local == 0 || local == half - 1 || y == 0) {
            return 0xFF303030;
        }
        return x < half ? 0xFF9090A0 : 0xFFF8F0C0;
    });
}

// With the 64 pixel outline set here a tab is its text plus 18 pixels, which is the number the
// tests subtract to get a tab of a chosen width.
class VXWinFolders : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // A function-local static is initialized once per process, so the director is chained one
        // time however many tests run. It has to be in the chain before Make asks for the class
        // id.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinViewsCOMDllDirector()), true);
        (void)sChained;
        // A test may replace this bitmap; Make hands over the one that is set when it is called.
        outline = Outline(64);
    }
    cIVXFont* Font() { return factory->SystemFont(vx::controlstest::kSystemFontID); }
    int32_t TextWidth(const std::string& text) {
        return Font()->GetStringWidth(text.data(), uint32_t(text.size()));
    }

    // A name starting with `stem` whose text is exactly `width` pixels wide in the system font.
    std::string NameOfWidth(int32_t width, std::string stem = "") {
        // An m is added only while 12 pixels or more remain after it, which leaves room for the
        // closing characters. A stem that is already too wide skips this loop and ends in the
        // failure below.
        while (TextWidth(stem + "m") + 12 <= width) {
            stem += "m";
        }
        // Then one or two more letters, digits or marks that close the gap exactly.
        for (char a = '!'; a <= '~'; ++a) {
            // One character is tried before pairs, in a fixed order, so the same font gives the
            // same name each time. The range is the 94 printable ASCII characters without the
            // space.
            if (TextWidth(stem + a) == width) {
                return stem + a;
            }
            for (char b = '!'; b <= '~'; ++b) {
                if (TextWidth(stem + a + b) == width) {
                    return stem + a + b;
                }
            }
        }
        // This records a failure but does not stop the test, which goes on with a name of the
        // wrong width; later failures may just follow from it.
        ADD_FAILURE() << "no name " << width << " pixels wide";
        return stem;
    }
    // A view made by class id, given the outline and the folders, added to the screen at `area`.
    cIVXWinFolders* Make(const cKJRect& area, const std::vector<std::pair<std::string, uint32_t>>& folders,
                         bool add = true) {
        cKJAutoRefCount<cIVXWinFolders> made;
        EXPECT_TRUE(
            VXCOM()->GetClassObject(cVXWinFolders::kCLSID, cIVXWinFolders::kIID, made.AsPPVoidParam()));
        if (made == nullptr) {
            return nullptr;
        }
        cIVXWinFolders* view = made;
        // The local reference ends with this function, so the view is first handed to the test's
        // keeping. Callers get a plain pointer that they must not release.
        OwnWin(view->AsIVXWin());
        // Bitmap, folders and area are set before the view joins the screen, because joining lays
        // out the tabs: tests read the rows straight after Make. With add false the view has no
        // rows yet.
        view->SetOutlineBmp(outline);
        for (const auto& [name, id] : folders) {
            view->AddFolder(cKJString(name), id);
        }
        view->AsIVXWin()->SetArea(area);
        if (add) {
            EXPECT_TRUE(background->ChildAdd(view->AsIVXWin()));
        }
        return view;
    }
    // The cast is unchecked. It holds because Make asks for the class id of cVXWinFolders itself.
    static cVXWinFolders* Base(cIVXWinFolders* view) { return static_cast<cVXWinFolders*>(view); }
    // The edges are counted from the row's own left, so the last one equals the row's width once
    // the row has been stretched.
    static std::vector<int32_t> Rights(const cVXWinFolderRow* row) {
        std::vector<int32_t> rights;
        for (const tFolderTab& tab : row->Tabs()) {
            rights.push_back(tab.rect.right);
        }
        return rights;
    }
    static std::vector<uint32_t> Ids(const cVXWinFolderRow* row) {
        std::vector<uint32_t> ids;
        for (const tFolderTab& tab : row->Tabs()) {
            ids.push_back(tab.id);
        }
        return ids;
    }
    // Five tabs 110, 70, 70, 70 and 70 wide (ids 1 to 5, names starting "tab 1" to "tab 5") in a view
    // 200 wide.
    cIVXWinFolders* ThreeRows(const cKJRect& area) {
        // Text of 92 pixels gives a tab of 110, and text of 52 gives one of 70. The different
        // stems keep names of equal width apart, which selecting by name depends on.
        std::vector<std::pair<std::string, uint32_t>> folders{{NameOfWidth(110 - 18, "tab 1"), 1}};
        for (uint32_t id = 2; id <= 5; ++id) {
            names[id] = NameOfWidth(70 - 18, "tab " + std::to_string(id));
            folders.emplace_back(names[id], id);
        }
        names[1] = folders[0].first;
        return Make(area, folders);
    }
    // Indexed by folder id and filled by ThreeRows; entry 0 stays empty.
    std::string names[6];

    cKJAutoRefCount<cVXBuffer> outline;
};

} // namespace

TEST_F(VXWinFolders, TheDirectorIsOneObjectAndMakesTheFoldersByClassID) {
    EXPECT_EQ(GetVXWinViewsCOMDllDirector(), GetVXWinViewsCOMDllDirector());
    EXPECT_EQ(GetVXWinViewsCOMDllDirector()->GetDirectorID(), cVXWinViewsCOMDirector::kDirectorID);
    // The view is kept off the screen, so no layout has replaced the height given here.
    cIVXWinFolders* view = Make({0, 0, 100, 40}, {}, false);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->AsIVXWin()->GetArea(), (cKJRect{0, 0, 100, 40}));
    cKJAutoRefCount<cIVXWinFolders> fresh;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinFolders::kCLSID, cIVXWinFolders::kIID, fresh.AsPPVoidParam()));
    OwnWin(fresh->AsIVXWin());
    EXPECT_EQ(fresh->AsIVXWin()->GetArea(), (cKJRect{16, 16, 32, 32})) << "the area at construction";
    void* row = nullptr;
    // Rows are separate objects with their own interface, and the view does not answer for them.
    EXPECT_FALSE(fresh->AsIVXWin()->QueryInterface(cIVXWinFolderRow::kIID, &row));
}

TEST_F(VXWinFolders, ATabIsItsTextWidthPlusTwoSlantsAndTen) {
    const std::string name = NameOfWidth(50);
    struct Case {
        uint32_t bitmapWidth;
        int32_t tab;
    };
    // A bitmap of 64 has halves of 32 and gives 50 + 10 + 2 * 4 = 68. One of 160 has halves of 80
    // and gives 50 + 10 + 2 * 10 = 80. In both cases the slant is an eighth of the half.
    const Case cases[] = {{64, 68}, {160, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitmapWidth);
        outline = Outline(c.bitmapWidth);
        cIVXWinFolders* view = Make({0, 0, 300, 40}, {{name, 7}});
        const std::vector<cVXWinFolderRow*>& rows = Base(view)->Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(FolderTabWidth(Font(), c.bitmapWidth / 2, cKJString(name)), c.tab);
        // The one row fills the view: the tab is stretched, so ask the row before stretching.
        cVXWinFolderRow* row = Own(new cVXWinFolderRow(manager, manager->GetKeyboard()));
        // Font, outline and area come first, since AddTab needs them to measure the tab and to
        // tell whether it fits.
        row->SetFont(Font());
        row->SetOutlineBmp(outline);
        row->SetArea(0, 0, 300, 20);
        const cKJString caption(name);
        ASSERT_TRUE(row->AddTab(&caption, 7));
        EXPECT_EQ(row->CurrentTabsWidth(), c.tab);
        view->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinFolders, TabsAreDealtRoundRobinAndAFurtherRowTakesWhatFitsNoRow) {
    cIVXWinFolders* view = ThreeRows({20, 100, 220, 140});
    const std::vector<cVXWinFolderRow*>& rows = Base(view)->Rows();
    ASSERT_EQ(rows.size(), 3u);
    // The five tabs need 390 pixels, more than one row of 200 holds. Dealt in turn, two rows reach
    // 110 + 70 = 180 and 70 + 70 = 140. Tab 5 would make them 250 or 210, so it opens a third row.
    EXPECT_EQ(Ids(rows[0]), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(Ids(rows[1]), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(Ids(rows[2]), (std::vector<uint32_t>{5}));
    // Before stretching the rows ended at 180 and 140: the extra pixels go round-robin from the left.
    EXPECT_EQ(Rights(rows[0]), (std::vector<int32_t>{120, 200}));
    // The second row has 60 pixels to spare, 30 for each tab, so its first tab grows from 70 to
    // 100. In the first row 20 spare pixels turned 110 into 120.
    EXPECT_EQ(Rights(rows[1]), (std::vector<int32_t>{100, 200}));
    EXPECT_EQ(Rights(rows[2]), (std::vector<int32_t>{200}));
    EXPECT_TRUE(rows[0]->GetFlag(0x800));
    EXPECT_TRUE(rows[1]->GetFlag(0x800));
    EXPECT_FALSE(rows[2]->GetFlag(0x800));
    // Neighbouring rows overlap by 4 pixels: each of the three adds 16 and the lowest shows its
    // full 20. The view sets its height to these 52 pixels in place of the 40 it was given.
    EXPECT_EQ(view->AsIVXWin()->GetH(), 3 * (20 - 4) + 4);
    for (cVXWinFolderRow* row : rows) {
        EXPECT_EQ(row->GetSelection(), -1);
        EXPECT_EQ(row->GetW(), 200);
    }
}

TEST_F(VXWinFolders, ARowIsStretchedOnePixelAtATimeFromTheLeft) {
    const std::string a = NameOfWidth(60 - 18);
    const std::string b = NameOfWidth(70 - 18);
    cIVXWinFolders* view = Make({0, 0, 200, 40}, {{a, 1}, {a, 2}, {b, 3}});
    const std::vector<cVXWinFolderRow*>& rows = Base(view)->Rows();
    ASSERT_EQ(rows.size(), 1u);
    std::vector<int32_t> widths;
    for (const tFolderTab& tab : rows[0]->Tabs()) {
        widths.push_back(tab.rect.right - tab.rect.left);
    }
    // The tabs start at 60, 60 and 70, which is 10 short of 200. Ten single pixels dealt in turn
    // come to 4, 3 and 3.
    EXPECT_EQ(widths, (std::vector<int32_t>{64, 63, 73}));
    EXPECT_EQ(rows[0]->Tabs().back().rect.right, 200);
    EXPECT_EQ(rows[0]->Tabs()[1].rect.left, 64);
}

TEST_F(VXWinFolders, AClickOnTheTopRowBringsItToTheFrontAndSendsTheCommandOnce) {
    cIVXWinFolders* view = ThreeRows({20, 100, 220, 140});
    // This is a reference to the view's own list, so it shows the new order after the click, while
    // top keeps pointing at the same row object.
    const std::vector<cVXWinFolderRow*>& rows = Base(view)->Rows();
    ASSERT_EQ(rows.size(), 3u);
    cVXWinFolderRow* top = rows[2];
    // Ids 1 and 2 sit in the two other rows. Both rows get a selection so that the test can see
    // the click clear them.
    rows[0]->SelectTab(uint32_t(1));
    rows[1]->SelectTab(uint32_t(2));
    program->Program().Frame();
    EXPECT_EQ(top->GetT(), 0) << "the back row lies highest";
    // Rows lie 16 pixels apart, so the front one of three starts at 2 * 16 = 32.
    EXPECT_EQ(rows[0]->GetT(), 32);
    // The top row's only tab, 5 pixels below the view's top.
    ASSERT_TRUE(program->XInput(20 + 50, 100 + 5, "click 1", [&] {
        return !background->Of(cIVXWin::kWinMsgCommand).empty();
    })) << "the click never reached the view";
    ASSERT_EQ(rows.front(), top);
    EXPECT_EQ(top->GetSelection(), 0);
    EXPECT_EQ(rows[1]->GetSelection(), -1);
    EXPECT_EQ(rows[2]->GetSelection(), -1);
    const std::vector<cVXMessage> commands = background->Of(cIVXWin::kWinMsgCommand);
    // One click gives one command, although it changes both the order of the rows and the
    // selection.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ((std::vector<uintptr_t>{commands[0].mData1, commands[0].mData2, commands[0].mData3}),
              (std::vector<uintptr_t>{kCommand, view->AsIVXWin()->GetID(), 0}));
    uint32_t id = 0;
    EXPECT_TRUE(view->GetSelectedFolderID(id));
    EXPECT_EQ(id, 5u);
    program->Program().Frame();
    EXPECT_EQ(top->GetT(), 32) << "the front row lies lowest";

    // Below the stack nothing happens.
    background->messages.clear();
    // The stack is 3 * 16 + 4 = 52 pixels high, so y 52 is the first line past it.
    cVXMessage below{cIVXWin::kWinMsgMouseDownL, 50, 52, 0};
    EXPECT_FALSE(view->AsIVXWin()->DoMessage(below));
    EXPECT_EQ(rows.front(), top);
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgCommand).empty());
}

TEST_F(VXWinFolders, SetSelectedFolderSelectsInTheRowHoldingItAndSendsNothing) {
    cIVXWinFolders* view = ThreeRows({20, 100, 220, 140});
    const std::vector<cVXWinFolderRow*>& rows = Base(view)->Rows();
    ASSERT_EQ(rows.size(), 3u);
    cVXWinFolderRow* third = rows[2];
    // Drops whatever building the view has sent, so the checks below see the selection calls
    // alone.
    background->messages.clear();
    EXPECT_TRUE(view->SetSelectedFolder(cKJString(names[5])));
    EXPECT_EQ(rows.front(), third);
    EXPECT_EQ(third->GetSelection(), 0);
    EXPECT_EQ(rows[1]->GetSelection(), -1);
    EXPECT_EQ(rows[2]->GetSelection(), -1);
    cKJString name;
    EXPECT_TRUE(view->GetSelectedFolderName(name));
    EXPECT_EQ(std::string(name.Data()), names[5]);
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgCommand).empty());

    // Id 4 shares its row with id 2, and the row comes forward as a whole.
    EXPECT_TRUE(view->SetSelectedFolder(uint32_t(4)));
    EXPECT_EQ(Ids(rows.front()), (std::vector<uint32_t>{2, 4}));
    EXPECT_FALSE(view->SetSelectedFolder(cKJString("T" + names[5].substr(1))))
        << "names match case-sensitively";
    // A failed lookup is not without effect: it also clears the selection that id 4 had, which is
    // why asking for the selected name fails further down.
    for (cVXWinFolderRow* row : rows) {
        EXPECT_EQ(row->GetSelection(), -1);
    }
    EXPECT_FALSE(view->SetSelectedFolder(uint32_t(99)));
    EXPECT_FALSE(view->GetSelectedFolderName(name));
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgCommand).empty());
}

TEST_F(VXWinFolders, FailuresLeaveTheLayoutNeeded) {
    // Before Init: false and nothing changes.
    cIVXWinFolders* loose = Make({0, 0, 200, 40}, {{"one", 1}}, false);
    EXPECT_FALSE(loose->RecalcTabs());
    EXPECT_TRUE(Base(loose)->NeedsLayout());
    EXPECT_EQ(loose->AsIVXWin()->GetChildCount(), 0u);

    // One tab wider than the view: no rows left, the layout still needed.
    cIVXWinFolders* view = Make({0, 0, 200, 40}, {{"one", 1}, {"two", 2}});
    ASSERT_EQ(Base(view)->Rows().size(), 1u);
    // Text of 200 pixels plus 18 makes a tab of 218, too wide for any row of this view. Index 0
    // puts it ahead of the two folders already there.
    view->AddFolder(0, cKJString(NameOfWidth(200)), 3);
    EXPECT_FALSE(view->RecalcTabs());
    EXPECT_TRUE(Base(view)->Rows().empty());
    EXPECT_EQ(view->AsIVXWin()->GetChildCount(), 0u);
    EXPECT_TRUE(Base(view)->NeedsLayout());
    // With no rows a press does nothing.
    cVXMessage press{cIVXWin::kWinMsgMouseDownL, 5, 2, 0};
    background->messages.clear();
    view->AsIVXWin()->DoMessage(press);
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgCommand).empty());

    // Indexes and the font style.
    uint32_t count = 0;
    view->GetCount(count);
    ASSERT_EQ(count, 3u);
    cKJString name;
    uint32_t id = 0;
    EXPECT_FALSE(view->GetFolderByIndex(-1, name));
    EXPECT_FALSE(view->GetFolderByIndex(3, name, id));
    // The insert at index 0 moved "two" from index 1 to index 2. The failed layout removed the
    // rows but left the list of folders alone.
    EXPECT_TRUE(view->GetFolderByIndex(2, name, id));
    EXPECT_EQ(std::string(name.Data()) + "/" + std::to_string(id), "two/2");
    uint32_t style = 0;
    // The view already has a font to measure with, yet it reports no style until SetFontStyle has
    // set one.
    EXPECT_FALSE(view->GetFontStyle(style));
    EXPECT_TRUE(view->SetFontStyle(vx::controlstest::kSystemFontID));
    EXPECT_TRUE(view->GetFontStyle(style));
    EXPECT_EQ(style, vx::controlstest::kSystemFontID);

    // A negative first index removes nothing; a count past the end removes up to it.
    EXPECT_TRUE(view->DeleteFolders(-1, 2));
    // DeleteFolders returns true even when nothing was removed, so the count is what tells the
    // difference.
    view->GetCount(count);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(view->DeleteFolders(0, 100));
    view->GetCount(count);
    EXPECT_EQ(count, 0u);
}

TEST_F(VXWinFolders, WithoutAFontABitmapOrAWidthTheLayoutFails) {
    cIVXWinFolders* view = Make({0, 0, 200, 40}, {{"one", 1}});
    ASSERT_EQ(Base(view)->Rows().size(), 1u);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> undo;
    };
    // Rows are spaced by the bitmap's height less 4, so a height of 4 would leave no distance
    // between them.
    cKJAutoRefCount<cVXBuffer> flat = Outline(64, 4);
    const Case cases[] = {
        {"no font", [&] { view->SetFont(nullptr); }, [&] { view->SetFont(Font()); }},
        {"no bitmap", [&] { view->SetOutlineBmp(nullptr); }, [&] { view->SetOutlineBmp(outline); }},
        {"4 pixels high", [&] { view->SetOutlineBmp(flat); }, [&] { view->SetOutlineBmp(outline); }},
        {"no width", [&] { view->AsIVXWin()->SetArea(0, 0, 0, 40); },
         [&] { view->AsIVXWin()->SetArea(0, 0, 200, 40); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        if (std::string(c.name) == "no width") {
            // Taking the font away and giving it back forces a new layout at zero width, whatever
            // SetArea does by itself.
            view->SetFont(nullptr);
            view->SetFont(Font());
        }
        EXPECT_FALSE(view->RecalcTabs());
        EXPECT_TRUE(Base(view)->Rows().empty());
        cVXMessage press{cIVXWin::kWinMsgMouseDownL, 5, 2, 0};
        background->messages.clear();
        view->AsIVXWin()->DoMessage(press);
        EXPECT_TRUE(background->Of(cIVXWin::kWinMsgCommand).empty());
        c.undo();
        // Undoing the change is enough to recover: the folders were kept, and each case starts
        // from one laid-out row again.
        EXPECT_TRUE(view->RecalcTabs());
        EXPECT_EQ(Base(view)->Rows().size(), 1u);
    }
    // No width and no folders: one empty row.
    view->DeleteAllFolders();
    view->AsIVXWin()->SetArea(0, 0, 0, 40);
    EXPECT_TRUE(view->RecalcTabs());
    ASSERT_EQ(Base(view)->Rows().size(), 1u);
    EXPECT_TRUE(Base(view)->Rows()[0]->Tabs().empty());
}

TEST_F(VXWinFolders, TheStackAndASingleRowMatchTheirPictures) {
    cIVXWinFolders* stack = ThreeRows({10, 10, 210, 50});
    // The middle tab of the second row: tab 4 is its last, so pick tab 2 of it then the front row.
    ASSERT_TRUE(stack->SetSelectedFolder(uint32_t(3)));
    // Tabs 1 and 3 form the front row from the start, so choosing 3 keeps the order of the rows
    // and selects the last tab of the lowest one.
    vx::testing::ExpectPicture(Frame({0, 0, 220, 70}), "folders_stack");
    stack->AsIVXWin()->HideWindow();

    struct Case {
        const char* name;
        uint32_t id;
    };
    // Ids 1 and 3 are the two ends of the row, where the selected tab meets the left or right edge
    // of the view.
    const Case cases[] = {{"folders_row_first", 1}, {"folders_row_last", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIVXWinFolders* row = Make({10, 10, 250, 50}, {{"General", 1}, {"Display", 2}, {"Sound", 3}});
        ASSERT_TRUE(row->SetSelectedFolder(c.id));
        vx::testing::ExpectPicture(Frame({0, 0, 260, 40}), c.name);
        // The view lives on until the test ends, and the next one takes the same place, so it is
        // hidden to keep it out of that picture.
        row->AsIVXWin()->HideWindow();
    }
}
