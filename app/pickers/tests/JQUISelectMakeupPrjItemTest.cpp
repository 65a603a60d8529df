/*
 * Checks the makeup picker: which categories and items a mannequin gets, how a clicked item
 * changes its face and skin tone, where the tabs lead and how the grid pages. The tests drive the
 * picker through window clicks, age and gender changes on the controller, and a catalog message
 * after new content is registered. Results are read from the preview, from the face system and
 * from the counters and requested mode kept by the controller. The paging test adds packages that
 * cannot be taken back, so it runs in a process of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/pickers/JQUISelectMakeupPrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSamplePickerContent.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessage.h"
#include "testing/VXChildProcess.h"
#include "text/KJString.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra::pickerstest {
namespace {

using nQVMKRCore::cIQVMKRFaceSystem;
using tFaceSystem =
    cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kCreate = 0x4E00;
constexpr uint32_t kCell = 0xF0000000;
constexpr const char* kDefaultEyes = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
// The vectors of CategoriesEnabled and CategoriesOn follow this order, which is not the numeric
// one: the first value belongs to 0x4A07 and the third to 0x4A06.
constexpr uint32_t kCategories[4] = {0x4A07, 0x4A08, 0x4A06, 0x4A09};

cQVLID C(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number);
}

class MakeupTest : public PickerHost {
protected:
    cJQUISelectMakeupPrjItem* EnterPicker() {
        return EnterAs<cJQUISelectMakeupPrjItem>(cIJQUIController::kUIModeSelectMakeup);
    }
    static std::vector<uint32_t> Listed(const cJQUISelectMakeupPrjItem& picker) {
        std::vector<uint32_t> instances;
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            instances.push_back(picker.EntryKey(position).instance);
        }
        return instances;
    }
    std::vector<bool> CategoriesEnabled() {
        std::vector<bool> enabled;
        for (uint32_t id : kCategories) {
            enabled.push_back(IsEnabled(id));
        }
        return enabled;
    }
    std::vector<bool> CategoriesOn() {
        std::vector<bool> on;
        for (uint32_t id : kCategories) {
            on.push_back(IsOn(id));
        }
        return on;
    }
    // Asks the face system whether an overlay is in use for the preview's present age and gender.
    // A missing face service or preview reads as not worn, so a false answer alone does not prove
    // that the overlay was removed.
    bool Wears(const std::string& family) {
        tFaceSystem face;
        return face != nullptr && Preview() != nullptr &&
               face->OverlayOperation(FACEAGE(Preview()->Age()), FACEGENDER(Preview()->Gender()),
                                      family.c_str());
    }
    static std::string Tooltip(const cJQUISelectMakeupPrjItem& picker, std::size_t cell) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cKJString text;
        cIVXWin* window = picker.ThumbnailButtons()[cell];
        if (!window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) || !button->GetTipText(text)) {
            return "<none>";
        }
        return std::string(text.ToChar());
    }
    static bool BadgeShown(const cJQUISelectMakeupPrjItem& picker, std::size_t cell) {
        // The badge is looked up as child 5 of the cell window, which is the button's parent. A
        // cell without that child counts as unmarked.
        cIVXWin* badge = picker.ThumbnailButtons()[cell]->GetParentWin()->GetChildWindowFromIDRecursive(5);
        return badge != nullptr && badge->IsVisible();
    }
};

TEST_F(MakeupTest, TheAdultFemaleGetsTheBlushesWithTheDownloadedOneMarked) {
    cJQUISelectMakeupPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(CategoriesEnabled(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(CategoriesOn(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(Listed(*picker), (std::vector<uint32_t>{71, 72, 73, 87}));
    for (std::size_t cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        // Cell 3 holds item 87, the last of the four listed, and is the one expected to have both
        // a badge and a tip.
        EXPECT_EQ(BadgeShown(*picker, cell), cell == 3);
        EXPECT_EQ(Tooltip(*picker, cell), cell == 3 ? "Sample blush" : "");
    }
    vx::testing::ExpectPicture(Picture(0x4A03, 336, 100), "makeup_grid", 2);
}

TEST_F(MakeupTest, AnItemOfItsOwnToneChangesTheSkinAndAPlainOneBringsTheMannequinToneBack) {
    cJQUISelectMakeupPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    // The tone is remembered before the clicks, as the preview's skin colour must return to it
    // later.
    const cQVLID mannequin = controller->GetMannequinTone();
    size_t updates = controller->previewUpdates.size();
    int fades = controller->fades;
    ASSERT_TRUE(Click(kCell | 1));
    EXPECT_EQ(picker->ChosenKey().instance, 72u);
    EXPECT_EQ(controller->fades, fades + 1);
    // Item 72 has no tone of its own, so the click starts a fade but sends no preview update. The
    // counters taken before the click make both visible.
    EXPECT_EQ(controller->previewUpdates.size(), updates);

    ASSERT_TRUE(Click(kCell | 2));
    // Cell 2 is item 73, which brings tone C(51). The skin changes, and this time the preview is
    // updated once.
    EXPECT_EQ(Preview()->SkinColor(), C(51));
    EXPECT_EQ(controller->previewUpdates.size(), updates + 1);
    const nQVMKRCore::tResourceKeyList* face = Preview()->GetEntryList(2, 0x080);
    EXPECT_TRUE(face != nullptr && !face->empty()) << "the naked entries were not set up";

    ASSERT_TRUE(Click(kCell | 1));
    // Going back from item 73 to item 72 must undo the skin tone as well as the overlay; otherwise
    // tone 51 would stay on the mannequin.
    EXPECT_EQ(Preview()->SkinColor(), mannequin);
    // The face keeps the default eyes and the chosen item only (72 is made for no age: the face system
    // reports the adult female's 71 as worn, after its own click).
    EXPECT_TRUE(Wears(kDefaultEyes));
    EXPECT_FALSE(Wears(C(73).ToString()));
    // Item 71 is clicked so that a positive answer is seen too. The default eyes must survive the
    // exchange of the blushes.
    ASSERT_TRUE(Click(kCell | 0));
    EXPECT_TRUE(Wears(C(71).ToString()));
    EXPECT_TRUE(Wears(kDefaultEyes));
    ASSERT_TRUE(Click(kCell | 1));
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));

    // The old project is dropped first, so the one found after the click must come from the create
    // button.
    controller->SetCurrentProject(nullptr);
    ASSERT_TRUE(Click(kCreate));
    cKJAutoRefCount<cIJQProjectTextureOverlay> project;
    ASSERT_NE(controller->GetCurrentProject(), nullptr);
    ASSERT_TRUE(controller->GetCurrentProject()->QueryInterface(cIJQProjectTextureOverlay::kIID,
                                                                project.AsPPVoidParam()));
    ASSERT_NE(project->Template(), nullptr);
    EXPECT_EQ(project->Template()->FamilyId(), C(72));
    EXPECT_EQ(project->SwatchKey(), cVXPersistResourceKey(0x856DDBAC, 0x499DB772, 0xC9877050, 0));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);
}

TEST_F(MakeupTest, TheTabsLeadToTheFullFaceModes) {
    // The tabs 0x4235 and 0x4236 are enabled for an adult male only.
    const struct {
        uint32_t tab;
        int32_t mode;
        uint32_t gender;
    } cases[] = {{0x4232, 18, 1}, {0x4233, 19, 1}, {0x4234, 21, 1}, {0x4235, 22, 2}, {0x4236, 20, 2}};
    // The picker is entered again for each tab, so a mode requested by the previous tab does not
    // carry over. The modes do not rise with the tab IDs: 0x4234 leads to 21 and 0x4236 to 20.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ASSERT_NE(EnterPicker(), nullptr);
        if (c.gender != 1) {
            controller->SetAgeGender(8, c.gender, false);
        }
        // This separates a tab that is disabled for the mannequin from one that leads to the wrong
        // mode.
        ASSERT_TRUE(IsEnabled(c.tab));
        ASSERT_TRUE(Click(c.tab));
        EXPECT_EQ(controller->RequestedMode(), c.mode);
    }
}

TEST_F(MakeupTest, AnElderMaleHasThreeCategoriesAndNoChoice) {
    cJQUISelectMakeupPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    // Item 72 is chosen on purpose: it is also in the elder male's list, so the empty choice at
    // the end comes from the change of mannequin and not from the item going missing.
    ASSERT_TRUE(Click(kCell | 1));
    controller->SetAgeGender(16, 2, false);
    EXPECT_EQ(CategoriesEnabled(), (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(IsOn(0x4A07));
    EXPECT_EQ(Listed(*picker), (std::vector<uint32_t>{72, 73, 87}));
    EXPECT_EQ(picker->ChosenKey(), cVXPersistResourceKey());
}

// Blushes installed while the program runs stay in it: the test runs in a program of its own.
TEST_F(MakeupTest, PagesThroughOneAndTwoPagesOfBlushes) {
    // The first run starts this same test in a new process, expects exit code 0 and returns. The
    // new process skips this branch and does the work below.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    cJQUISelectMakeupPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    const uint32_t page = picker->PageSize();
    // The free places are computed by an unsigned subtraction below, which would wrap round if the
    // grid already held more than a page.
    ASSERT_GT(page, picker->GetEntryCount());
    // Writes a package of blushes, registers it and then sends the catalog message that makes the
    // picker list again; the message has to come last. The first number also goes into the file
    // name, so two calls with different numbers do not share a file. A failed assertion leaves
    // just the lambda, which is why the entry count is asserted after each call.
    auto install = [&](uint32_t first, uint32_t count) {
        const std::string path =
            program->Layout().userDataDir + "Downloads/Blushes" + std::to_string(first) + ".package";
        ASSERT_TRUE(nQVSampleGame::WriteFaceOverlayPackage(path, first, count, false, 6));
        ASSERT_TRUE(RegisterContentPackage(path, true));
        cVXMessage message;
        message.mType = cJQPickerFrame::kCatalogsChangedMessage;
        picker->DoMessage(message);
    };
    // Fills the first page exactly. With nothing left over, the scroll bar stays hidden and both
    // paging buttons are off.
    install(0x61000, page - uint32_t(picker->GetEntryCount()));
    ASSERT_EQ(picker->GetEntryCount(), page);
    EXPECT_FALSE(IsShown(0x4A04));
    EXPECT_FALSE(IsEnabled(0x4A01));
    EXPECT_FALSE(IsEnabled(0x4A02));
    install(0x62000, 1);
    ASSERT_EQ(picker->GetEntryCount(), page + 1);
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    ASSERT_TRUE(Control(0x4A04)->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()));
    EXPECT_TRUE(IsShown(0x4A04));
    // Starts at a value the bar should not report, so a call that leaves it unwritten fails the
    // check.
    int32_t maximum = -1;
    bar->GetMaximumValue(maximum);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(bar->GetValue(), 0);
    ASSERT_TRUE(Click(0x4A02));
    std::size_t shown = 0;
    // FindCell succeeds for a button that stands for an entry on the present page. Of page + 1
    // entries the second page holds one, so a single cell is counted.
    for (const cKJAutoRefCount<cIVXWin>& button : picker->ThumbnailButtons()) {
        std::size_t position = 0;
        shown += picker->FindCell(button->GetID(), position) ? 1 : 0;
    }
    EXPECT_EQ(shown, 1u);
    // On the last page the forward button goes off and the back button comes on, the reverse of
    // the first page.
    EXPECT_FALSE(IsEnabled(0x4A02));
    EXPECT_TRUE(IsEnabled(0x4A01));
    EXPECT_EQ(bar->GetValue(), 1);
}

} // namespace
} // namespace nPendra::pickerstest
