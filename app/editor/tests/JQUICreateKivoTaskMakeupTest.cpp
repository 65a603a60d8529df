// The make-up panel on the editor, over the sample's make-up and the real face system and catalogs.
#include "app/editor/JQUICreateKivoTaskMakeup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/tests/JQDeleteQuestionTestSupport.h"
#include "app/editor/tests/JQOverlayPanelTestSupport.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/JQConfirmationDialog.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/VXFrameWork.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionFaceTextureOverlay;
using nPendra::cJQActionRemoveOverlays;
using nPendra::cJQUICreateKivoTaskMakeup;
using Families = std::vector<cQVLID>;
using namespace nQVSampleGame;

// Drives the make-up panel through its button and cell IDs and checks what it lists, shows,
// presses and puts into the editor's action history. Tests open the panel for an age and gender,
// press a kind button to fill the cells, then press cells to wear or remove overlays. Cell 0 is
// the none cell, so entry p of the first page sits in cell p + 1. Tests that change packages or
// scripts rerun themselves in a new process, which keeps the changed catalogs away from the other
// tests.
constexpr uint32_t kMakeupMode = 30;
constexpr uint32_t kBlush = 0x4A07;
constexpr uint32_t kEyesBin7 = 0x4A08;
constexpr uint32_t kLips = 0x4A06;
constexpr uint32_t kEyesBin6 = 0x4A09;
// The loops over this array ask the same question of each button, so the order here carries no
// meaning.
constexpr uint32_t kKindButtons[] = {kBlush, kEyesBin7, kLips, kEyesBin6};
// Cell button IDs are this value with the cell index in the low bits: kNoneCell | 2 is cell 2, and
// the bare value is cell 0.
constexpr uint32_t kNoneCell = 0xF0000000;
// Blush from the added package is numbered upwards from here. It is listed after the sample's two,
// so list position p, from 2 on, is family 0x2000 + p - 2.
constexpr uint32_t kFirstBlushOfPackage = 0x2000;
// One key serves three uses: the bin the new package is taken into, the bin searched for leftover
// fragments, and the bin expected to be cleared after a deletion.
const cVXPersistResourceKey kCosmeticsBin(0x6C4F359D, kEditorBinGroup, 2, 0);

cQVLID E(uint32_t number) {
    return cQVLID(kEditorGroup, 0, 0, number);
}

// Counts the pixels that differ. A missing buffer or a size mismatch gives -1 rather than 0, so a
// caller that expects 0 fails instead of passing on images that were not compared.
int DifferingPixels(cIVXBuffer* shown, cIVXBuffer* expected) {
    if (shown == nullptr || expected == nullptr || shown->Width() != expected->Width() ||
        shown->Height() != expected->Height()) {
        return -1;
    }
    int differing = 0;
    for (int32_t y = 0; y < int32_t(shown->Height()); ++y) {
        for (int32_t x = 0; x < int32_t(shown->Width()); ++x) {
            differing += shown->GetPixel(x, y) != expected->GetPixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

class EditorMakeup : public OverlayPanelTest {
protected:
    // The defaults are the adult female, for whom all four kinds have entries. Tests about other
    // ages or genders pass their own values.
    cJQUICreateKivoTaskMakeup* Open(uint8_t age = 8, uint8_t gender = 1) {
        return OpenPanel<cJQUICreateKivoTaskMakeup>(kMakeupMode, age, gender);
    }
    // Reads the panel's whole entry list, across all pages, in list order. ShownFamilies gives
    // just the part visible in cells.
    static Families Listed(const cJQUICreateKivoTaskMakeup* panel) {
        Families families;
        for (const auto& entry : panel->Entries()) {
            families.push_back(entry->FamilyId());
        }
        return families;
    }
    // The families of the entry cells shown, in cell order.
    static Families ShownFamilies(const cJQUICreateKivoTaskMakeup* panel) {
        Families families;
        for (const auto& button : panel->CellButtons()) {
            std::size_t position = 0;
            // Visibility is read from the button's parent, the cell window, not from the button.
            // FindCell turns a button ID into a list position and fails for the none cell, which
            // therefore adds no family here.
            if (button->GetParentWin()->GetFlag(cIVXWin::kWinFlagVisible) &&
                panel->FindCell(button->GetID(), position)) {
                families.push_back(panel->Entries()[position]->FamilyId());
            }
        }
        return families;
    }
    bool Worn(uint32_t number) { return OverlayPanelTest::Worn(E(number)); }
    // The cell's picture (child 3) and the image it should show: `source` centred or resampled to the mask
    // (child 4), masked.
    void ExpectPicture(const cJQUICreateKivoTaskMakeup* panel, std::size_t index, cIVXBuffer* source,
                       bool centred) {
        // The expected image is rebuilt with the same helpers and the mask taken from the cell
        // itself, so the check holds whatever size the cell script gives the mask.
        cKJAutoRefCount<cIVXWinBMP> maskWindow;
        cKJAutoRefCount<cIVXWinBMP> pictureWindow;
        ASSERT_TRUE(
            CellOf(panel, index)->GetChildAsRecursive(4, cIVXWinBMP::kIID, maskWindow.AsPPVoidParam()));
        ASSERT_TRUE(
            CellOf(panel, index)->GetChildAsRecursive(3, cIVXWinBMP::kIID, pictureWindow.AsPPVoidParam()));
        cKJAutoRefCount<cIVXBuffer> mask;
        cKJAutoRefCount<cIVXBuffer> shown;
        ASSERT_TRUE(maskWindow->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()));
        ASSERT_TRUE(pictureWindow->GetBMP(cIVXBuffer::kIID, shown.AsPPVoidParam())) << "no picture";
        cKJAutoRefCount<cIVXBuffer> expected;
        // The none image keeps its own size and is centred, while an overlay's icon is scaled to
        // the mask. Picking the wrong branch gives an expected image with different pixels.
        ASSERT_TRUE(centred ? nPendra::CenterBlt(source, mask->Width(), mask->Height(), cIVXBuffer::kIID,
                                                 expected.AsPPVoidParam())
                            : nPendra::Resample(source, mask->Width(), mask->Height(), cIVXBuffer::kIID,
                                                expected.AsPPVoidParam(), true));
        // The mask is applied to the expected image in place, so this must come after the scaling
        // and before the comparison.
        ASSERT_TRUE(nPendra::ApplyAlphaMask(mask, expected));
        EXPECT_EQ(DifferingPixels(shown, expected), 0);
        // The mask cuts the picture: clear at its corner.
        ASSERT_TRUE(shown->Width() > 0 && shown->Height() > 0);
        // The top byte of a pixel is its alpha. This also catches a mask that cuts nothing, which
        // the comparison above would miss because both images use the same mask.
        EXPECT_EQ(shown->GetPixel(0, 0) >> 24, 0u);
    }
    // A package of `count` more blush overlays in the cosmetics bin, taken in by both catalogs.
    void AddBlush(uint32_t count) {
        // The file has to exist before TakeIn reads it in by name. A panel that is already open
        // needs its kind pressed again before it lists the new entries.
        ASSERT_TRUE(
            WriteBlushPackage(program->Layout().userDataDir + "Downloads/EditorBlush.package", count));
        TakeIn("EditorBlush", kCosmeticsBin);
    }
};

TEST_F(EditorMakeup, AnAdultFemaleGetsEveryKindWithBlushPressedAndEachKindListsItsOwn) {
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    // The four bins with entries match the four kind buttons. Numbers 0 and 5 just outside the
    // range must report nothing.
    for (uint32_t number : {1u, 2u, 3u, 4u}) {
        EXPECT_TRUE(panel->HasEntriesForBin(number)) << number;
    }
    EXPECT_FALSE(panel->HasEntriesForBin(0));
    EXPECT_FALSE(panel->HasEntriesForBin(5));
    for (uint32_t id : kKindButtons) {
        EXPECT_TRUE(IsEnabled(id)) << std::hex << id;
        // The comparison covers both directions: blush must be on and the other three off, without
        // any press after opening.
        EXPECT_EQ(IsOn(id), id == kBlush) << std::hex << id;
    }
    struct tCase {
        uint32_t button;
        Families listed;
    };
    // E-84 is eye make-up of bin 5, listed under neither eye button; E-81 has two fragments.
    const tCase kCases[] = {{kBlush, {E(kMakeupBlush), E(kAdultMakeupBlush)}},
                            {kEyesBin7, {E(kMakeupEyesBin7)}},
                            {kLips, {E(kMakeupLips), E(kUserMakeupLips)}},
                            {kEyesBin6, {E(kMakeupEyesBin6)}}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.button);
        // Blush is already pressed when the panel opens, so its case checks the initial listing
        // and the other three check a switch of kind.
        if (c.button != kBlush) {
            EXPECT_TRUE(Press(c.button));
        }
        for (uint32_t id : kKindButtons) {
            EXPECT_EQ(IsOn(id), id == c.button) << std::hex << id;
        }
        EXPECT_EQ(Listed(panel), c.listed);
        std::vector<std::size_t> cells;
        // The bound is inclusive to make room for the none cell: two entries give cells 0, 1 and
        // 2.
        for (std::size_t index = 0; index <= c.listed.size(); ++index) {
            cells.push_back(index);
        }
        EXPECT_EQ(ShownCells(panel), cells) << "the none cell and one cell per entry";
        EXPECT_EQ(ShownFamilies(panel), c.listed);
        // Nothing is worn yet, and the none cell does not count as pressed in that state either.
        EXPECT_TRUE(PressedCells(panel).empty());
        // Each of these lists fits on one page, so both page buttons are disabled and the scroll
        // bar is hidden.
        EXPECT_FALSE(IsEnabled(0x4A01));
        EXPECT_FALSE(IsEnabled(0x4A02));
        EXPECT_FALSE(IsShown(0x4A04));
    }
    // The icon map holds the last listing's entries; the fragment map every overlay listed while the panel
    // lives, E-81 through its first fragment, with its own icon, not the second fragment's.
    const cVXPersistResourceKey lips(0x2C1FD8A1, kEditorGroup, kMakeupLips, 0);
    // The loop ended on the bin 6 eye make-up, which has a single entry, so the lips icons from
    // the case before it must be gone.
    EXPECT_EQ(panel->IconMap().size(), 1u);
    EXPECT_EQ(panel->FragmentMap().at(lips)->GetKey().instance, 0x81u);
    ASSERT_TRUE(Press(kLips));
    // Listing the lips again brings their icon back under the overlay's key, and the icon's
    // instance is the overlay's own number.
    ASSERT_EQ(panel->IconMap().count(lips), 1u);
    EXPECT_EQ(panel->IconMap().at(lips).instance, kMakeupLips);
    // Two blush, one bin 7, two lips and one bin 6 make six. Listing the lips a second time must
    // not add to them.
    EXPECT_EQ(panel->FragmentMap().size(), 6u) << "every overlay listed while the panel lives";
}

TEST_F(EditorMakeup, ACellShowsItsIconTheNoneCellItsImageAndUserMadeMakeupItsBadgeAndCaption) {
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kLips));
    cKJAutoRefCount<cIVXBuffer> none;
    ASSERT_TRUE(nPendra::LoadImage(kNoneImageInstance, cIVXBuffer::kIID, none.AsPPVoidParam()));
    // Cell 0 is compared with the centred none image, cell 1 with the scaled icon of the first
    // lips entry.
    ExpectPicture(panel, 0, none, true);
    cKJAutoRefCount<cIVXPersistBufferResource> icon;
    ASSERT_TRUE(
        QV::PersistSystem()->GetResource(cVXPersistResourceKey(kSwatchType, kEditorGroup, kMakeupLips, 0),
                                         cIVXPersistBufferResource::kIID, icon.AsPPVoidParam(), 0, nullptr));
    cKJAutoRefCount<cIVXBuffer> source;
    *source.AsPPTypeParam() = icon->GetBuffer();
    ExpectPicture(panel, 1, source, false);
    // Cell 2 holds the user-made lips, the only one of the three cells whose badge, child 5, may
    // be visible.
    for (std::size_t index : {0u, 1u, 2u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(CellOf(panel, index)->GetChildWindowFromIDRecursive(5)->GetFlag(cIVXWin::kWinFlagVisible),
                  index == 2);
    }
    EXPECT_EQ(TipText(panel, 2), "Downloaded lips");
    // The game's own lips give an empty tip, so the caption has to come from the user-made entry
    // and not from a shared default.
    EXPECT_EQ(TipText(panel, 1), "");
}

TEST_F(EditorMakeup, AChildLosesTheAdultsOnlyBlushAndAMaleGetsNothingNotEvenTheNoneCell) {
    cJQUICreateKivoTaskMakeup* panel = Open(2, 1);
    ASSERT_NE(panel, nullptr);
    // With age 2 the blush list shrinks from two entries to one, yet blush stays the pressed kind
    // because it still has something to show.
    EXPECT_EQ(Listed(panel), (Families{E(kMakeupBlush)}));
    EXPECT_TRUE(IsOn(kBlush));
    // The editor leaves the make-up mode and is painted before the panel is opened again for
    // another age and gender. The old panel pointer is not used after this.
    editor->SetUIMode(0x4104);
    editor->VXPaint();

    panel = Open(8, 2);
    ASSERT_NE(panel, nullptr);
    for (uint32_t id : kKindButtons) {
        EXPECT_FALSE(IsEnabled(id)) << std::hex << id;
        EXPECT_FALSE(IsOn(id)) << std::hex << id;
    }
    // With no kind enabled there is no current kind, and the none cell disappears too, as there
    // would be nothing for it to take off.
    EXPECT_EQ(panel->CurrentKind(), nullptr);
    EXPECT_TRUE(Listed(panel).empty());
    EXPECT_TRUE(ShownCells(panel).empty());
    EXPECT_EQ(panel->MappedCells(), 0u);
    EXPECT_FALSE(IsEnabled(0x4A01));
    EXPECT_FALSE(IsEnabled(0x4A02));
    EXPECT_FALSE(IsShown(0x4A04));
    // The none cell with no kind: no action, the cells stay as they are.
    const std::size_t history = editor->GetHistorySize();
    // The click is sent although no cell is shown. It must be handled without adding an action, so
    // the history size is compared before and after.
    EXPECT_TRUE(Click(kNoneCell));
    EXPECT_EQ(editor->GetHistorySize(), history);
}

TEST_F(EditorMakeup, TheNoneCellTakesOffTheKindsOverlaysAndExactlyTheWornOnesArePressed) {
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    // Blush: E-80 in cell 1, E-86 in cell 2, both of blush bin 8.
    ASSERT_TRUE(Press(kNoneCell | 1));
    ASSERT_NE(Current<cJQActionFaceTextureOverlay>(), nullptr);
    // State tells the two uses of this action apart: true puts the overlay on, false takes it off.
    EXPECT_TRUE(Current<cJQActionFaceTextureOverlay>()->State());
    EXPECT_TRUE(Worn(kMakeupBlush));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{1}));
    ASSERT_TRUE(Press(kNoneCell | 2));
    EXPECT_TRUE(Worn(kAdultMakeupBlush));
    // Both blushes share a bin, so wearing the second takes the first off without a separate
    // action from the test.
    EXPECT_FALSE(Worn(kMakeupBlush));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{2})) << "the replaced blush stayed pressed";
    // The worn one's cell switches it off.
    ASSERT_TRUE(Press(kNoneCell | 2));
    ASSERT_NE(Current<cJQActionFaceTextureOverlay>(), nullptr);
    EXPECT_FALSE(Current<cJQActionFaceTextureOverlay>()->State());
    EXPECT_FALSE(Worn(kAdultMakeupBlush));
    EXPECT_TRUE(PressedCells(panel).empty());

    struct tCase {
        uint32_t button;
        uint32_t wear;
        uint32_t subType;
        int32_t bin;
    };
    // The eye case must name its bin, 6, besides its sub type, while blush carries -1 in place of
    // a bin. Each case first wears the overlay in cell 1, so the removal has something to take
    // off.
    for (const tCase& c : {tCase{kEyesBin6, kMakeupEyesBin6, 7, 6}, tCase{kBlush, kMakeupBlush, 6, -1}}) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(Press(c.button));
        ASSERT_TRUE(Press(kNoneCell | 1));
        EXPECT_TRUE(Worn(c.wear));
        // The bare ID is cell 0. The current action must now be a removal, not another overlay
        // action.
        ASSERT_TRUE(Press(kNoneCell));
        cJQActionRemoveOverlays* remove = Current<cJQActionRemoveOverlays>();
        ASSERT_NE(remove, nullptr);
        EXPECT_EQ(remove->SubType(), c.subType);
        EXPECT_EQ(remove->Bin(), c.bin);
        EXPECT_FALSE(Worn(c.wear));
        // The none cell acts like a plain push button: after the removal neither it nor the
        // overlay's cell stays down.
        EXPECT_TRUE(PressedCells(panel).empty()) << "the none cell or the overlay stayed pressed";
    }

    // The delete button follows the last worn overlay of the page: the user-made lips, then the game's in
    // the same bin.
    ASSERT_TRUE(Press(kLips));
    // Nothing from the lips page is worn at this point, so there is nothing to delete.
    EXPECT_FALSE(IsEnabled(0x4A05));
    ASSERT_TRUE(Press(kNoneCell | 2));
    EXPECT_TRUE(IsEnabled(0x4A05));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{2}));
    ASSERT_TRUE(Press(kNoneCell | 1));
    // The game's lips replaced the user-made ones in the same bin, so the delete button has to go
    // off again.
    EXPECT_FALSE(IsEnabled(0x4A05));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{1}));
    // Undo shows the restored state through OnChange.
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{2}));
    EXPECT_TRUE(IsEnabled(0x4A05));
}

TEST_F(EditorMakeup, AChangeThatLeavesThePressedKindEmptyDisablesItButKeepsItPressed) {
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kEyesBin6));
    // The gender is set on the preview directly, with no editor action, so the panel has to be
    // told through OnChange by hand.
    controller().mPreview->SetGender(2);
    panel->OnChange(editor);
    EXPECT_FALSE(IsEnabled(kEyesBin6));
    // The button is disabled but stays pressed: the panel does not move to another kind when the
    // current one runs empty.
    EXPECT_TRUE(IsOn(kEyesBin6));
    EXPECT_TRUE(Listed(panel).empty());
    EXPECT_TRUE(ShownCells(panel).empty());
}

// Pages of M entries for page size N: ⌈M / (N − 1)⌉ pages, each the none cell and N − 1 entries. The
// case gives M from N; the blush package adds to the sample's two.
class EditorMakeupPages : public EditorMakeup, public ::testing::WithParamInterface<tPageCase> {};

// Adds a package to the catalogs, so each case runs in a program of its own.
TEST_P(EditorMakeupPages, EachPageShowsTheNoneCellAndTheNextEntries) {
    // In the first process this starts the same test again in a new one and checks its exit code.
    // The rest of the body runs only in the new process.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    const tPageCase& c = GetParam();
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    uint32_t step = 0;
    uint32_t count = 0;
    // A fatal failure inside a helper returns from the helper alone. The wrapper stops the test
    // too, before it goes on with step and count still at 0.
    ASSERT_NO_FATAL_FAILURE(PagesOf(panel, c, step, count));
    // The sample already lists two blushes. The count must be at least 2, because the subtraction
    // is unsigned and would wrap round.
    AddBlush(count - 2);
    // Blush is already the current kind, but the press makes the panel list again and pick up the
    // package added after it was opened.
    ASSERT_TRUE(Press(kBlush));
    ASSERT_EQ(panel->Entries().size(), count);
    // Rounds up in whole numbers: 11 entries at 5 a page give (11 + 4) / 5 = 3 pages.
    const uint32_t pages = (count + step - 1) / step;
    for (uint32_t page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        Families expected;
        // The end is cut to the count for a short last page. With 11 entries and a step of 5, page
        // 2 covers position 10 alone.
        for (uint32_t position = page * step; position < std::min(count, (page + 1) * step); ++position) {
            expected.push_back(position == 0   ? E(kMakeupBlush)
                               : position == 1 ? E(kAdultMakeupBlush)
                                               : E(kFirstBlushOfPackage + position - 2));
        }
        EXPECT_EQ(ShownFamilies(panel), expected);
        // The none cell is repeated on each page, hence one cell more than there are entries.
        EXPECT_EQ(ShownCells(panel).size(), expected.size() + 1);
        ExpectPageControls(panel, page, pages, 0x4A01, 0x4A02, 0x4A04);
        cKJAutoRefCount<cIVXWinScrollbar2> bar;
        if (pages > 1 && Control(0x4A04)->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam())) {
            int32_t maximum = 0;
            ASSERT_TRUE(bar->GetMaximumValue(maximum));
            // The bar's maximum is the number of pages, while its value runs from 0 to one less:
            // three pages give a maximum of 3 and a last value of 2.
            EXPECT_EQ(maximum, int32_t(pages));
            EXPECT_EQ(bar->GetValue(), int32_t(page));
        }
        // There is no click on the last page, so the loop ends there and the step back below
        // starts from a known place.
        if (page + 1 != pages) {
            ASSERT_TRUE(Click(0x4A02));
        }
    }
    // Back one page.
    if (pages > 1) {
        ASSERT_TRUE(Click(0x4A01));
        // Going back from page pages - 1 leads to page pages - 2. With three pages and a step of
        // 5, the first entry shown is at position 5.
        EXPECT_EQ(panel->PageStart(), std::size_t(pages - 2) * step);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorMakeupPages, PageCases(), PageCaseName);

// A grid of more than 256 cells: only cell 0 is the none cell, cell 256 shows an entry. Replaces the cell
// script and adds a package, so it runs in a program of its own.
TEST_F(EditorMakeup, OnlyCellZeroIsTheNoneCellInALargeGrid) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // Being static, the folder outlives the test body, so the script package stays on disk for as
    // long as the program may read from it.
    static vx::testing::TempDir sFolder;
    // The replacement cell is only 8 by 8, so that far more cells fit in the grid. It keeps a
    // button with ID 2 but has none of the picture windows.
    cKJAutoRefCount<cVXDBSegmentPackedFile> scripts =
        AddScripts(sFolder / "cells.package", {{cVXPersistResourceKey(0, 0xA99D8A11, 0xEECA0013, 0),
                                                "<LEGACY clsid=VXWin id=1 area=(0,0,8,8)><children>"
                                                "<LEGACY clsid=VXWinBtn id=2 area=(0,0,8,8)></children>"}});
    ASSERT_NE(scripts, nullptr);
    // Added before the panel opens, so the first listing already has 302 entries, enough to reach
    // cell 256.
    AddBlush(300);
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    // Guards the test's own setup: with a smaller grid, cell 256 would not be on the first page
    // and the checks below would prove nothing.
    ASSERT_GT(panel->PageSize(), 257u);
    std::size_t position = 0;
    ASSERT_TRUE(panel->FindCell(kNoneCell | 256, position));
    // Cell 256 has a low byte of zero, so code that looked at that byte alone would take it for
    // cell 0. The none cell shifts entries by one, which gives position 255.
    EXPECT_EQ(position, 255u);
    ASSERT_TRUE(Press(kNoneCell | 256));
    cJQActionFaceTextureOverlay* wear = Current<cJQActionFaceTextureOverlay>();
    ASSERT_NE(wear, nullptr) << "cell 256 was taken for the none cell";
    // Position 255 less the sample's two blushes is number 253 of the package, family 0x20FD.
    EXPECT_EQ(wear->Overlay()->FamilyId(), E(kFirstBlushOfPackage + 253));
    ASSERT_TRUE(Press(kNoneCell));
    EXPECT_NE(Current<cJQActionRemoveOverlays>(), nullptr);
}

class EditorMakeupDelete : public EditorMakeup, public ::testing::WithParamInterface<tDeleteCase> {};

// Looks at the file on disk, not at the catalogs, so it tells whether the package was really
// deleted.
bool MakeupPackageExists(EditorProgram* program) {
    return std::filesystem::exists(program->Layout().userDataDir + kEditorMakeupPackage);
}

TEST_P(EditorMakeupDelete, AnythingButYesChangesNothing) {
    const tDeleteCase& c = GetParam();
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kLips));
    ASSERT_TRUE(Press(kNoneCell | 2));
    ASSERT_TRUE(IsEnabled(0x4A05));
    // Size and position are both kept: an added action would change the size, while an undo would
    // leave the size alone and move only the position.
    const std::size_t history = editor->GetHistorySize();
    const std::size_t position = editor->GetHistoryPosition();
    // The click is passed as a function, which lets the helper prepare the answer before the
    // dialog can appear.
    const tDeleteClick clicked =
        ClickDeleteAnswering(*panelController, c.answer, [this] { return Click(0x4A05); });
    EXPECT_TRUE(clicked.handled);
    // An answer of 0 stands for the case where no question is put at all. The click still counts
    // as handled.
    EXPECT_EQ(clicked.asked, c.answer != 0);
    EXPECT_TRUE(Worn(kUserMakeupLips));
    EXPECT_EQ(editor->GetHistorySize(), history);
    EXPECT_EQ(editor->GetHistoryPosition(), position);
    EXPECT_TRUE(MakeupPackageExists(program));
    EXPECT_EQ(Listed(panel), (Families{E(kMakeupLips), E(kUserMakeupLips)}));
}

INSTANTIATE_TEST_SUITE_P(Table, EditorMakeupDelete, AnswersButYes(), DeleteCaseName);

// Yes on the worn user-made lips, with the action that put them on current (undone) or another edit after
// it (kept; the lips come off by an action of their own). Deletes a package of the sample, so each runs in
// a program of its own.
class EditorMakeupDeleteYes : public EditorMakeup, public ::testing::WithParamInterface<tYesCase> {};

TEST_P(EditorMakeupDeleteYes, TakesTheLipsOffDeletesThePackageAndListsAgain) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    const tYesCase& c = GetParam();
    cJQUICreateKivoTaskMakeup* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kLips));
    ASSERT_TRUE(Press(kNoneCell | 2));
    // Kept to recognise the same action later, when it has been undone but is still in the
    // history.
    nPendra::cIJQUndoable* wearing = editor->CurrentAction();
    if (c.editAfter) {
        // Puts an unrelated edit on top of the one that wears the lips, so undoing the current
        // action would no longer take the lips off.
        editor->AddAction(new nPendra::cJQActionFitness(2, 0));
    }
    nPendra::cIJQUndoable* before = editor->CurrentAction();
    const std::size_t position = editor->GetHistoryPosition();
    ASSERT_TRUE(IsEnabled(0x4A05));
    // The answer has to be set up before the click, since the dialog opens and closes within it.
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4A05));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_FALSE(Worn(kUserMakeupLips));
    if (c.editAfter) {
        // A new action was added on top, so the old position still gives the earlier edit, and the
        // fitness level shows that its effect was kept.
        EXPECT_EQ(editor->GetHistoryPosition(), position + 1);
        EXPECT_EQ(editor->GetHistoryAction(position), before) << "the unrelated edit was undone";
        EXPECT_EQ(controller().mPreview->FitnessLevel(), 2u);
        cJQActionFaceTextureOverlay* off = Current<cJQActionFaceTextureOverlay>();
        ASSERT_NE(off, nullptr);
        EXPECT_FALSE(off->State());
        EXPECT_EQ(off->Overlay()->FamilyId(), E(kUserMakeupLips));
    } else {
        // The wearing action was undone and no new one added. It stays in the history one step
        // ahead of the current position.
        EXPECT_EQ(editor->GetHistoryPosition(), position - 1);
        EXPECT_EQ(editor->GetHistoryAction(position), wearing);
    }
    EXPECT_FALSE(MakeupPackageExists(program));
    EXPECT_EQ(Listed(panel), (Families{E(kMakeupLips)}));
    // Deleting lists the same kind again rather than falling back to the kind shown on opening.
    EXPECT_TRUE(IsOn(kLips));
    // The query takes the family by address, so the ID needs a named variable.
    const cQVLID deleted = E(kUserMakeupLips);
    ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> overlays;
    nQVMKRCore::OutfitSkinCatalog()->QueryTextureOverlays(&overlays, 0xFF, 0xFF, 0xFF, nullptr, nullptr,
                                                          &deleted, 0xFF, 0xFFFF);
    EXPECT_TRUE(overlays.empty()) << "the overlay stayed in the skin catalog";
    for (const auto& fragment : panelController->GetBinFragments(kCosmeticsBin)) {
        EXPECT_NE(fragment->GetKey().instance, 0x85u) << "its fragment stayed";
    }
    // The whole list is compared, so the bin must have been cleared exactly once and no other bin
    // with it.
    EXPECT_EQ(panelController->mCleared, (std::vector<cVXPersistResourceKey>{kCosmeticsBin}));
}

INSTANTIATE_TEST_SUITE_P(Table, EditorMakeupDeleteYes, YesCases(), YesCaseName);

// What the make-up stands on: every overlay its own material, whose texture has its colour inside an
// ellipse and is clear outside.
TEST_F(EditorMakeup, EveryOverlayHasAMaterialWhoseTextureIsItsOwnImage) {
    // Pairs each overlay with the opaque colour expected in the middle of its texture. The bin 5
    // eye make-up is included here although no kind button lists it.
    const struct {
        uint32_t number;
        uint32_t colour;
    } kOverlays[] = {{kMakeupBlush, 0xFFE07080u},     {kMakeupLips, 0xFFC02040u},
                     {kMakeupEyesBin6, 0xFF4060C0u},  {kMakeupEyesBin7, 0xFF8040C0u},
                     {kMakeupEyesBin5, 0xFF40A0A0u},  {kUserMakeupLips, 0xFF901060u},
                     {kAdultMakeupBlush, 0xFFF09060u}};
    std::vector<cVXPersistResourceKey> materials;
    for (const auto& overlay : kOverlays) {
        SCOPED_TRACE(overlay.number);
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(
            cVXPersistResourceKey(0x2C1FD8A1, kEditorGroup, overlay.number, 0),
            nQVMKRCore::cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam(), 0, nullptr));
        // Checked before the key is added, so a count above 0 means an earlier overlay already
        // uses this material.
        EXPECT_EQ(std::count(materials.begin(), materials.end(), entry->Material()), 0);
        materials.push_back(entry->Material());
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(entry->Material(),
                                                     nVXSceneGraph::cIMaterialDefinition::kIID,
                                                     definition.AsPPVoidParam(), 0, nullptr));
        const char* texture = definition->ParameterValue("stdMatBaseTextureName");
        ASSERT_NE(texture, nullptr);
        cVXPersistResourceKey key;
        // The material holds only the base name of the texture. The suffix is added before the
        // name is turned into a resource key.
        nKJSceneGraph::CreateKeyFromName(&key, (std::string(texture) + "_txtr").c_str(),
                                         nVXSceneGraph::cImageData::kCLSID, nullptr);
        cKJAutoRefCount<nVXSceneGraph::cIImageData> image;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(key, nVXSceneGraph::cIImageData::kIID,
                                                     image.AsPPVoidParam(), 0, nullptr));
        ASSERT_EQ(image->Format(), nVXSceneGraph::cIImageData::kFormatARGB8888);
        // The texel checks below rely on this width: column 32 is then the middle and column 0 the
        // edge.
        ASSERT_EQ(image->Width(0), 64u);
        const auto texel = [&](uint32_t x, uint32_t y) {
            // Rows are stepped by the pitch, which may be larger than the width times four. Bytes
            // are joined lowest first, so 80 70 E0 FF in memory reads as 0xFFE07080.
            const uint8_t* at = image->PixelData(0) + std::size_t(y) * image->Pitch(0) + x * 4;
            return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        };
        // The centre is compared in full, alpha included. At the corner only the alpha matters, as
        // the colour of a clear texel is not seen.
        EXPECT_EQ(texel(32, 32), overlay.colour);
        EXPECT_EQ(texel(0, 0) >> 24, 0u) << "the corner is not clear";
    }
}

} // namespace
} // namespace nJQEditorTest
