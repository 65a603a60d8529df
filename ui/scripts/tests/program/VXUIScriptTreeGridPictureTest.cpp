/*
 * Runs a dialog script through the script service and checks the tree and grid it makes, first
 * through their interfaces and then as a painted picture. The fixture puts a control manager and a
 * resource manager into the shared window program, and both have to be there, with the system font
 * and the two icons, before the script is executed. The test then takes the windows out of the
 * returned control set by id and hands the outer one to the piecewise painter. Teardown undoes the
 * setup in reverse, because the program itself outlives a single test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTempHome.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tests/VXScriptBorrowedViewWords.h"
#include "ui/scripts/tests/VXScriptFramesTestSupport.h"
#include "ui/views/VXWinGrid.h"
#include "ui/views/VXWinTreeView.h"

namespace {

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 240;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Looks for a class id among the classes the COM director lists. The lambda captures nothing, so
// the wanted id and the answer travel through the context pointer.
bool ClassKnown(uint32_t clsid) {
    struct Search {
        uint32_t clsid;
        bool found;
    } search{clsid, false};
    KJGetCOMDllDirector()->EnumClassObjects(
        [](uint32_t each, uint32_t, void* context) {
            auto* wanted = static_cast<Search*>(context);
            // A match is kept once found, otherwise the next class listed would overwrite it with
            // false.
            wanted->found = wanted->found || each == wanted->clsid;
        },
        &search);
    return search.found;
}

// Two 12 x 12 icons: a leaf (green diamond) and a folder (brown box with a light lid).
uint32_t LeafPixel(uint32_t x, uint32_t y) {
    // Counts steps from the centre (6, 6): (6, 1) is 0 + 5 = 5 and green, (2, 4) is 4 + 2 = 6 and
    // white. Row 0 and column 0 are 6 steps or more away, so they stay white.
    const int dx = int(x) - 6;
    const int dy = int(y) - 6;
    return std::abs(dx) + std::abs(dy) <= 5 ? 0x2E8B3A : 0xFFFFFF;
}
uint32_t FolderPixel(uint32_t x, uint32_t y) {
    // A white margin of two rows on top and one pixel on the other sides; rows 2 to 4 are then the
    // lid and rows 5 to 10 the box.
    if (y < 2 || x == 0 || x == 11 || y == 11) {
        return 0xFFFFFF;
    }
    return y < 5 ? 0xE8C070 : 0x9A6A30;
}

// Starts with a space because the literals are joined end to end and it follows another attribute.
#define VX_DIRECT " winflag_pbuff=0 winflag_pbufftrans=0 winflag_pbufferase=0"
// One tree node, its icon repeated for four fields. The "eyes" line begins
// node="eyes:Eyes:face:last:leaf:leaf:leaf:leaf: and goes on with the colours. The parent is Root
// or the name of a node written earlier in the script.
#define VX_NODE(name, text, parent, icon, expanded)                                                          \
    " node=\"" name ":" text ":" parent ":last:" icon ":" icon ":" icon ":" icon                             \
    ":(0,0,0):(255,255,255):(255,255,255):(60,90,160):main9:" expanded ":no\""
// Column comes before row: VX_CELL("1", "2", "7") puts the text 7 in column 1 of row 2.
#define VX_CELL(column, row, text) " wingridcell=\"" column "," row ",40000," text "\""
// The tree (2) and the grid (3) are children of the rectangle (1). The image keys {e1,e4} and
// {e1,e5} must match the ones SetUp packs. Columns 0 and 2 get widths of their own, 46 and 22; the
// others fall back to dcolwidth, 30.
const char* const kDialogScript =
    "<LEGACY clsid=VXWinFlatRect id=1 area=(0,0,320,240) fillcolor=(214,216,206)" VX_DIRECT ">"
    "<children>"
    "<LEGACY clsid=VXWinTreeView id=2 area=(6,6,150,234) displayroot=yes rowheight=18 icongutter=3 "
    "backgroundcolor=(255,255,255) highlightcolor=(60,90,160) image=\"leaf:{e1,e4}:(0,0,0,0)\" "
    "image=\"folder:{e1,e5}:(0,0,0,0)\" roottext=\"Kivos\" rooticon=folder rooticonexpanded=folder "
    "rootexpanded=yes" VX_NODE("face", "Face", "Root", "folder", "yes")
        VX_NODE("eyes", "Eyes", "face", "leaf", "no") VX_NODE("nose", "Nose", "face", "leaf", "no")
            VX_NODE("hair", "Hair", "Root", "folder", "yes") VX_NODE("short", "Short", "hair", "leaf", "no")
                VX_NODE("long", "Long", "hair", "leaf", "no") VX_NODE("body", "Body", "Root", "folder", "no")
                    VX_NODE("arms", "Arms", "body", "leaf", "no") VX_DIRECT
    ">"
    "<LEGACY clsid=VXWinGrid id=3 area=(158,6,314,90) fillcolor=(250,250,240) fontcolor=(0,0,0) enablehdr=3 "
    "fhscroll=no fvscroll=no fcolgrid=yes frowgrid=yes fopqbkgnd=yes colgridclr=(40,40,40) "
    "rowgridclr=(140,140,140) "
    "dcolwidth=30 drowheight=24 wingridcol=\"0,0,46\" wingridcol=\"2,3,22\"" VX_CELL("0", "0", "Part")
        VX_CELL("1", "0", "Size") VX_CELL("2", "0", "A") VX_CELL("3", "0", "B") VX_CELL("0", "1", "Face")
            VX_CELL("1", "1", "12") VX_CELL("2", "1", "x") VX_CELL("3", "1", "y") VX_CELL("0", "2", "Hair")
                VX_CELL("1", "2", "7") VX_CELL("2", "2", "-") VX_CELL("3", "2", "+") VX_DIRECT ">"
                                                                                               "</children>";
#undef VX_CELL
#undef VX_NODE
#undef VX_DIRECT

// The window program is shared, while the control manager, resource manager and script service are
// new for each test.
class VXUIScriptTreeGridPicture : public ::testing::Test {
protected:
    void SetUp() override {
        mProgram = vx::testing::WindowProgram::Shared();
        ASSERT_NE(mProgram, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        // TearDown leaves the directors registered, so a later test in the same process finds the
        // classes known and must not add them again.
        if (!ClassKnown(cVXUIScriptService::kCLSID)) {
            KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        }
        if (!ClassKnown(cVXWinGrid::kCLSID)) {
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        }
        mMain = mProgram->Manager()->GetMainWindow();
        ASSERT_NE(mMain, nullptr);
        mMain->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);

        mProgram->Framework().AddSystemService(mFactory);
        // The caches are reset after a service is added or removed, so that getters such as
        // KJ::FO() look it up anew.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mFactory->Init());
        ASSERT_NE(KJ::FO(), nullptr);
        cIVXFont* font = KJ::FO()->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
        ASSERT_NE(font, nullptr) << kDejaVuSans;
        // The manager is given the font while this code still holds its reference; only then is
        // that reference released.
        mFactory->SetSystemFont(kSystemFontID, font);
        font->Release();

        mProgram->Framework().AddSystemService(mResources);
        KJ::ResetServiceCaches();
        // The two icons under the keys the script names: 0xE4 is the leaf, 0xE5 the folder.
        vx::scripttest::AddImagePackage(mResources, mDir / "views.package",
                                        {{cVXPersistResourceKey(vx::scripttest::kImageType, 0xE1, 0xE4, 0),
                                          vx::testing::BitmapFile(12, 12, LeafPixel)},
                                         {cVXPersistResourceKey(vx::scripttest::kImageType, 0xE1, 0xE5, 0),
                                          vx::testing::BitmapFile(12, 12, FolderPixel)}});
        mService = new cVXUIScriptService();
        mService->Init();
        mWords = std::make_unique<vx::scripttest::BorrowedViewWords>();
        ASSERT_TRUE(mWords->Ready());
    }
    // Goes backwards through SetUp: words, script service, resources, control manager. Each
    // manager is shut down before it leaves the framework. gtest also calls this after a failed
    // ASSERT in SetUp, when the script service may not have been made yet, hence the null check.
    void TearDown() override {
        mWords.reset();
        if (mService != nullptr) {
            mService->Shutdown();
        }
        mResources->Shutdown();
        mProgram->Framework().RemoveSystemService(mResources);
        mFactory->Shutdown();
        mProgram->Framework().RemoveSystemService(mFactory);
        KJ::ResetServiceCaches();
    }

    // The window painted and read back piece by piece: the screen is smaller than the window, so the window
    // is moved under the screen one piece at a time and each frame adds the part it shows.
    vx::testing::BackBufferPicture Picture(cIVXWin* window, uint32_t width, uint32_t height) {
        vx::testing::BackBufferPicture picture;
        picture.width = width;
        picture.height = height;
        picture.pixels.assign(size_t(width) * height, 0);
        const uint32_t screenWidth = vx::testing::WindowProgram::kWidth;
        const uint32_t screenHeight = vx::testing::WindowProgram::kHeight;
        for (uint32_t top = 0; top < height; top += screenHeight) {
            for (uint32_t left = 0; left < width; left += screenWidth) {
                // With the window at (-left, -top), its pixel (left + x, top + y) appears at (x,
                // y) of the screen.
                window->VXWinMoveTo(-int32_t(left), -int32_t(top));
                mMain->SetBufferToDrawToRecursive();
                const vx::testing::BackBufferPicture frame = mProgram->Frame();
                EXPECT_EQ(frame.width, screenWidth);
                // The copy below indexes the frame by the screen's size, so a frame of another
                // size gives an empty picture instead.
                if (frame.width != screenWidth || frame.height != screenHeight) {
                    return {};
                }
                // The last piece may be narrower or lower than the screen: with a screen 200 wide,
                // a window of 320 takes pieces at 0 and 200, and the second copies 120 columns.
                for (uint32_t y = 0; y < std::min(screenHeight, height - top); ++y) {
                    for (uint32_t x = 0; x < std::min(screenWidth, width - left); ++x) {
                        picture.pixels[size_t(top + y) * width + left + x] = frame.At(x, y);
                    }
                }
            }
        }
        // The loop leaves the window at the last piece's offset.
        window->VXWinMoveTo(0, 0);
        return picture;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cIVXWin* mMain = nullptr;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXWinCtrlMgr> mFactory{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    // Made in SetUp, after the services are registered, so it is null until then.
    cKJAutoRefCount<cVXUIScriptService> mService;
    std::unique_ptr<vx::scripttest::BorrowedViewWords> mWords;
};

TEST_F(VXUIScriptTreeGridPicture, ATreeAndAGridFromAScriptMatchTheirPicture) {
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = mService->ExecuteScriptString(cKJString(kDialogScript));
    ASSERT_NE(set, nullptr);
    // The rectangle, the tree and the grid.
    ASSERT_EQ(set->GetSize(), 3u);
    cKJAutoRefCount<cIVXWinTreeView> tree;
    ASSERT_TRUE(set->GetByIDAsIVXWin(2)->QueryInterface(cIVXWinTreeView::kIID, tree.AsPPVoidParam()));
    uint32_t nodes = 0;
    // Tries more ids than the script has nodes; an id without a node is expected to give a
    // negative parent. The eight are the script's VX_NODE lines, and node 0 is left out.
    for (int32_t id = 1; id < 16; ++id) {
        nodes += tree->GetNodeParent(id) >= 0 ? 1 : 0;
    }
    EXPECT_EQ(nodes, 8u);
    cIVXBuffer* icon = nullptr;
    cKJRect rect;
    // The width 12 can only match if the script's image key led to the packed bitmap.
    EXPECT_TRUE(tree->GetImage(tree->GetNodeIcon(0, cIVXWinTreeView::kTVNodeIcon), icon, rect));
    EXPECT_EQ(rect.right, 12) << "the icons come from the test package";
    cKJAutoRefCount<cIVXWinGrid> grid;
    ASSERT_TRUE(set->GetByIDAsIVXWin(3)->QueryInterface(cIVXWinGrid::kIID, grid.AsPPVoidParam()));
    // Columns 0 and 2 show the script's own widths, column 3 the default.
    EXPECT_EQ(grid->GetColumnWidth(0, 1), 46);
    EXPECT_EQ(grid->GetColumnWidth(2, 1), 22);
    EXPECT_EQ(grid->GetColumnWidth(3, 1), 30);
    // Window 1 holds the other two, so painting it at 320 x 240 covers the whole dialog.
    vx::testing::ExpectPicture(Picture(set->GetByIDAsIVXWin(1), kWidth, kHeight), "tree_grid_dialog");
    // Lets go of the control set while the tree and grid references are still held; those end with
    // the test body, before TearDown shuts the services down.
    set = nullptr;
}

} // namespace
