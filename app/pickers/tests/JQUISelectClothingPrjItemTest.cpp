/*
 * Drives the clothing picker through the host fixture and checks what it lists, draws and hands
 * on. Each test enters the screen, acts on it with button clicks, age or gender changes and
 * paints, then reads the outcome from the picker, the preview mannequin and the values recorded by
 * the controller. A category has to be pressed before anything is listed, and the part narrows the
 * list within it. Thumbnails and the state of the create button move on with paints, so a check of
 * either depends on how many paints came before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/pickers/JQUISelectClothingPrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectSkin.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXPictureCheck.h"

namespace nPendra::pickerstest {
namespace {

constexpr uint32_t kCasual = 0x4241;
constexpr uint32_t kFormal = 0x4242;
constexpr uint32_t kSwim = 0x4243;
constexpr uint32_t kGym = 0x4246;
// All six category buttons, for finding out which are pressed. 0x4244 and 0x4245 have no name of
// their own because the tests reach them just through this array.
constexpr uint32_t kCategoryButtons[6] = {0x4241, 0x4242, 0x4243, 0x4244, 0x4245, 0x4246};
constexpr uint32_t kTop = 0x4B07;
constexpr uint32_t kBottom = 0x4B08;
constexpr uint32_t kFullBody = 0x4B09;
constexpr uint32_t kFrameWindow = 0x4300;
constexpr uint32_t kClothingArea = 0x4B00;
constexpr uint32_t kCreate = 0x4E00;
constexpr uint32_t kGrid = 0x4B01;
// Base of the cell button ids: the cell's position is or-ed in, so kCell | 0 is the first cell.
constexpr uint32_t kCell = 0xF0000000;

class ClothingTest : public PickerHost {
protected:
    cJQUISelectClothingPrjItem* EnterPicker() {
        return EnterAs<cJQUISelectClothingPrjItem>(cIJQUIController::kUIModeSelectClothing);
    }
    // The instances the strip lists now, in order (nothing while no category or part is pressed).
    static std::vector<uint32_t> Listed(cJQUISelectClothingPrjItem& picker) {
        std::vector<uint32_t> instances;
        // The listing is asked for its current list just when both values are set, so the helper
        // gives an empty result on entry, before a click.
        if (picker.Category() == 0 || picker.Outfit() == 0) {
            return instances;
        }
        for (const cJQClothingListing::tEntry& entry : picker.Listing().CurrentEntryList()) {
            instances.push_back(entry->AsIQVSkinEntryBase()->GetKey().instance);
        }
        return instances;
    }
    // Collects the pressed ids in button order. Comparing the result with a one-element vector
    // therefore also proves that the other five buttons are released.
    std::vector<uint32_t> PressedCategories() {
        std::vector<uint32_t> pressed;
        for (uint32_t id : kCategoryButtons) {
            if (IsOn(id)) {
                pressed.push_back(id);
            }
        }
        return pressed;
    }
    // The cell button id that shows the instance, or 0.
    static uint32_t CellOf(const cJQUISelectClothingPrjItem& picker, uint32_t instance) {
        for (const cKJAutoRefCount<cIVXWin>& button : picker.ThumbnailButtons()) {
            // The entry is looked up by button id, and cells with nothing behind them give null
            // and are passed over. Returning 0 for "not found" cannot clash with a cell, whose id
            // carries the bits of kCell.
            nQVMKRCore::cIQVSkinEntry* entry = picker.CellEntry(button->GetID());
            if (entry != nullptr && entry->AsIQVSkinEntryBase()->GetKey().instance == instance) {
                return button->GetID();
            }
        }
        return 0;
    }
    static bool CellShown(const cJQUISelectClothingPrjItem& picker, std::size_t cell) {
        cIVXWin* button = picker.ThumbnailButtons()[cell];
        // Visibility is read from the button's parent window, not from the button. A button
        // without a parent counts as not shown.
        return button->GetParentWin() != nullptr && button->GetParentWin()->IsVisible();
    }
    // The bare preview scene, drawn with the screen hidden by the controller's F9 key.
    vx::testing::BackBufferPicture PreviewPicture() {
        // Wraps a key message in a key filter message. The filter carries the address of the local
        // key in mData3, so the key has to stay alive until DoMessage returns, which it does here.
        // The same key press hides the screen on the first call and brings it back on the second.
        const auto toggle = [this] {
            cVXMessage key;
            key.mData1 = 0x78;
            cVXMessage filter;
            filter.mType = cIVXWin::kWinMsgKeyFilter;
            filter.mData2 = cIVXWin::kWinMsgKeyDown;
            filter.mData3 = reinterpret_cast<uintptr_t>(&key);
            controller->DoMessage(filter);
        };
        toggle();
        // Without this check a toggle that failed would compare a picture of the screen instead of
        // the scene. It is EXPECT and not ASSERT because a fatal gtest assertion needs a function
        // that returns void.
        EXPECT_FALSE(controller->IsUIVisible());
        vx::testing::BackBufferPicture picture = Picture(0);
        // Brings the screen back before returning, so the clicks that follow in the calling test
        // work on the same state as before.
        toggle();
        return picture;
    }
    static cVXPersistResourceKey Skeleton(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }
};

// Checks the state on entry, before a click: the mannequin is made and dressed, while the category
// is 0, the strip is empty and no thumbnail waits to be drawn.
TEST_F(ClothingTest, InitDressesTheAdultFemaleMannequinInUnderwearAndListsNothing) {
    cJQUISelectClothingPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(PressedCategories().empty());
    EXPECT_FALSE(IsShown(kFrameWindow));
    EXPECT_EQ(picker->Category(), 0u);
    EXPECT_TRUE(Listed(*picker).empty());
    EXPECT_EQ(picker->QueuedThumbnails(), 0u);
    for (std::size_t cell = 0; cell < picker->ThumbnailButtons().size(); ++cell) {
        EXPECT_FALSE(CellShown(*picker, cell)) << cell;
    }
    EXPECT_TRUE(IsOn(cJQUISelectClothingPrjItem::kStepButton));
    for (uint32_t hidden : {0x4101u, 0x4104u, 0x4210u, 0x4B05u, 0x4B04u, 0x4C00u}) {
        EXPECT_FALSE(IsShown(hidden)) << std::hex << hidden;
    }
    EXPECT_TRUE(IsShown(0x4240));
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 8);
    EXPECT_EQ(Preview()->Gender(), 1);
    EXPECT_EQ(Preview()->Species(), 1);
    EXPECT_EQ(Preview()->EyeColor().ToString(), "e43f3360-3a08-4755-8b83-a0d37a6c424b");
    // The starting category; choosing a casual top in a later test changes it to 1.
    EXPECT_EQ(Preview()->ActiveCategory(), 64);
    EXPECT_EQ(Preview()->SkeletonKey(), Skeleton("auskel_cres"));
    EXPECT_EQ(Preview()->Stretch(), 1.0F);
    // The first two numbers are the preview's age and gender. After the switch to age 4 in a later
    // test the record is {4, 1, 8}, so the third number stays the same for this screen.
    EXPECT_EQ(controller->lookats.back(), (tLookat{8, 1, 8}));
    EXPECT_EQ(controller->ageEnabled, 1);
    EXPECT_EQ(controller->fitnessEnabled, 0);
    // The create button gets its state during a paint, so it is read after one.
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
}

// A category click also settles the part. Formal or swim alone ends on the full body with top and
// bottom disabled, while casual leaves both enabled for a second click. The second case starts on
// formal and moves to casual, which shows that the limits of the first category do not stick.
TEST_F(ClothingTest, CategoryAndPartButtonsListOnlyItemsThatNameBoth) {
    // 84 (part and category 0) and 86 (flag bit 0) fit everything else and are never listed.
    const struct {
        uint32_t gender;
        std::vector<uint32_t> clicks;
        uint32_t pressedCategory;
        uint32_t pressedPart;
        // Whether the top and bottom buttons are enabled under the pressed category; the full body
        // button is enabled in all the cases.
        bool separates;
        std::vector<uint32_t> listed;
    } cases[] = {
        {1, {kFormal}, kFormal, kFullBody, false, {18}},
        {1, {kFormal, kCasual, kTop}, kCasual, kTop, true, {16, 50}},
        {1, {kCasual, kBottom}, kCasual, kBottom, true, {17}},
        {1, {kSwim}, kSwim, kFullBody, false, {}},
        {2, {kSwim}, kSwim, kFullBody, false, {85}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "gender " << c.gender << ", last click " << std::hex << c.clicks.back());
        cJQUISelectClothingPrjItem* picker = EnterPicker();
        ASSERT_NE(picker, nullptr);
        // The picker comes up with gender 1, so just the other cases need a switch. The swim pair
        // shows the effect: the same click lists nothing for gender 1 and 85 for gender 2.
        if (c.gender != 1) {
            controller->SetAgeGender(8, c.gender, false);
        }
        for (uint32_t id : c.clicks) {
            ASSERT_TRUE(Click(id));
        }
        EXPECT_EQ(PressedCategories(), std::vector<uint32_t>{c.pressedCategory});
        std::vector<uint32_t> parts;
        for (uint32_t id : {kTop, kBottom, kFullBody}) {
            if (IsOn(id)) {
                parts.push_back(id);
            }
        }
        EXPECT_EQ(parts, std::vector<uint32_t>{c.pressedPart});
        EXPECT_EQ(IsEnabled(kTop), c.separates);
        EXPECT_EQ(IsEnabled(kBottom), c.separates);
        EXPECT_TRUE(IsEnabled(kFullBody));
        EXPECT_TRUE(IsShown(kFrameWindow));
        EXPECT_EQ(Listed(*picker), c.listed);
    }
    // The pointers of the loop are out of scope, so the screen of the last case is fetched from
    // the host.
    cJQUISelectClothingPrjItem* picker = static_cast<cJQUISelectClothingPrjItem*>(Screen());
    // Compares addresses, not contents. The two calls differ in gender alone, so different
    // addresses mean that each gender has a list object of its own, even where the entries would
    // be equal.
    EXPECT_NE(&picker->Listing().GetEntryList(8, 1, 8, 8), &picker->Listing().GetEntryList(8, 2, 8, 8));
}

// The camera follows the part: 0 for a top, 1 for a bottom and 2 for the full body. The formal
// case clicks no part because the category settles on the full body by itself.
TEST_F(ClothingTest, ThumbnailsAskForThePartsCameraAndAppearEveryThirdPaint) {
    const struct {
        std::vector<uint32_t> clicks;
        uint8_t camera;
        uint32_t category;
        uint8_t part;
    } cases[] = {
        {{kCasual, kTop}, 0, 1, 4},
        {{kCasual, kBottom}, 1, 1, 16},
        {{kFormal}, 2, 32, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.camera));
        cJQUISelectClothingPrjItem* picker = EnterPicker();
        ASSERT_NE(picker, nullptr);
        for (uint32_t id : c.clicks) {
            ASSERT_TRUE(Click(id));
        }
        // Drops what was recorded on the way here, so the count below covers the two paints alone.
        controller->requests.clear();
        Paint(2);
        // One request after two paints, even in the first case, where two tops are listed: the
        // thumbnails are asked for one at a time, starting with the first entry.
        ASSERT_EQ(controller->requests.size(), 1u);
        const cJQImageGenData& request = controller->requests[0];
        EXPECT_EQ(request.cameraSetting, c.camera);
        EXPECT_EQ(request.imageKind, 1);
        EXPECT_EQ(request.itemKey, picker->Listing().CurrentEntryList()[0]->AsIQVSkinEntryBase()->GetKey());
        EXPECT_EQ(request.categoryFlags, c.category);
        EXPECT_EQ(request.outfitPart, c.part);
        EXPECT_EQ(request.age, 8);
        EXPECT_EQ(request.gender, 1);
    }

    // Entered again so that the paints are counted from a fresh strip.
    cJQUISelectClothingPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(Click(kCasual));
    ASSERT_TRUE(Click(kTop));
    ASSERT_EQ(Listed(*picker), (std::vector<uint32_t>{16, 50}));
    // Cells 0 and 1 take the two tops, and the third is read below as a cell without an entry.
    ASSERT_GE(picker->ThumbnailButtons().size(), 3u);
    // Shown after each paint: the first cell at the second, the next three paints later.
    const bool shown[5][2] = {{false, false}, {true, false}, {true, false}, {true, false}, {true, true}};
    for (int paint = 0; paint < 5; ++paint) {
        SCOPED_TRACE(paint + 1);
        Paint();
        EXPECT_EQ(CellShown(*picker, 0), shown[paint][0]);
        EXPECT_EQ(CellShown(*picker, 1), shown[paint][1]);
    }
    // Five paints were enough for both tops, so this cell is hidden because nothing is listed for
    // it and not because its turn is still to come.
    EXPECT_FALSE(CellShown(*picker, 2));
    vx::testing::ExpectPicture(Picture(kGrid, 168, 100), "clothing_grid_tops", 2);
}

// Follows one item all the way: cell click, choice, mannequin, create button and finally the
// project, with item 50 expected at each stage.
TEST_F(ClothingTest, ClickingATopDressesTheMannequinAndCreateStartsItsSkinProject) {
    cJQUISelectClothingPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(Click(kCasual));
    ASSERT_TRUE(Click(kTop));
    // The cell is found by its item and not by position, so the test does not depend on where 50
    // stands in the list.
    const uint32_t cell = CellOf(*picker, 50);
    ASSERT_NE(cell, 0u);
    // Painted before the click as well, so the disabled button shows that a choice is needed, not
    // just that a paint was.
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
    ASSERT_TRUE(Click(cell));
    ASSERT_NE(picker->Chosen(), nullptr);
    // A copy of the key, kept to compare with the choice after the click on the empty cell further
    // down.
    const cVXPersistResourceKey chosen = picker->Chosen()->AsIQVSkinEntryBase()->GetKey();
    EXPECT_EQ(chosen.instance, 50u);
    ASSERT_NE(Preview(), nullptr);
    // Part 4 and category 1, the same pair that the thumbnail request carries for a casual top.
    const nQVMKRCore::tResourceKeyList* tops = Preview()->GetEntryList(4, 1);
    ASSERT_NE(tops, nullptr);
    EXPECT_NE(std::find(tops->begin(), tops->end(), chosen), tops->end());
    EXPECT_EQ(Preview()->ActiveCategory(), 1);
    const std::vector<bool> states = CellStates(*picker);
    for (std::size_t index = 0; index < states.size(); ++index) {
        EXPECT_EQ(states[index], picker->ThumbnailButtons()[index]->GetID() == cell) << index;
    }
    // The choice alone does not enable the button; the paint that follows does.
    EXPECT_FALSE(IsEnabled(kCreate));
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));
    // The sample draws skin and clothing with one flat material: the picture shows the dressed mannequin
    // in the adult's frame, not the top apart from the body.
    vx::testing::ExpectPicture(PreviewPicture(), "clothing_preview_top", 2);

    // A cell beyond the listed entries changes no choice and keeps the chosen one pressed.
    const uint32_t empty = picker->ThumbnailButtons().back()->GetID();
    // Sent straight to the picker as a command instead of through Click.
    ASSERT_TRUE(picker->VXOnCommand(cJQPickerFrame::kButtonCommand, empty));
    ASSERT_NE(picker->Chosen(), nullptr);
    EXPECT_EQ(picker->Chosen()->AsIQVSkinEntryBase()->GetKey(), chosen);
    EXPECT_EQ(CellStates(*picker), states);

    // Clears the current project, so the one found after the click must have been set by it.
    controller->SetCurrentProject(nullptr);
    ASSERT_TRUE(Click(kCreate));
    cIJQProject* project = controller->GetCurrentProject();
    ASSERT_NE(project, nullptr);
    cKJAutoRefCount<cIJQProjectSkin> skin;
    ASSERT_TRUE(project->QueryInterface(cIJQProjectSkin::kIID, skin.AsPPVoidParam()));
    ASSERT_NE(skin->Template(), nullptr);
    // The template's family id ends in 50, the instance of the chosen item, and so ties the
    // project to the clicked cell.
    EXPECT_EQ(skin->Template()->FamilyId(), cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 50));
    EXPECT_EQ(skin->Age(), 8u);
    EXPECT_EQ(skin->Gender(), 1u);
    EXPECT_EQ(skin->Outfit(), 4u);
    EXPECT_EQ(skin->Category(), 1u);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);
}

TEST_F(ClothingTest, AgeButtonsGiveTheAgesSkeletonClearTheChoiceAndApplyTheAgeRules) {
    cJQUISelectClothingPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(Click(kCasual));
    ASSERT_TRUE(Click(kTop));
    ASSERT_TRUE(Click(CellOf(*picker, 50)));
    ASSERT_NE(picker->Chosen(), nullptr);

    // Age 4 keeps the skeleton of age 8 and differs by its stretch, whereas age 1 further down has
    // a skeleton of its own and a stretch of 1.
    controller->SetAgeGender(4, 1, false);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 4);
    EXPECT_EQ(Preview()->SkeletonKey(), Skeleton("auskel_cres"));
    const float stretch = Preview()->Stretch();
    uint32_t bits = 0;
    std::memcpy(&bits, &stretch, sizeof bits);
    // The bits of 0.94F: the exponent field gives a factor of 1/2 and the fraction 0x70A3D7 / 2^23
    // is about 0.88, so the value is 1.88 / 2 = 0.94. Comparing bits lets no rounding difference
    // through, and memcpy reads them without breaking the aliasing rules.
    EXPECT_EQ(bits, 0x3F70A3D7u);
    EXPECT_EQ(picker->Chosen(), nullptr);
    EXPECT_EQ(controller->lookats.back(), (tLookat{4, 1, 8}));
    // Teens list apart from adults.
    EXPECT_NE(&picker->Listing().CurrentEntryList(), &picker->Listing().GetEntryList(8, 1, 4, 1));

    // Puts a category in place that age 1 does not offer, and makes sure the clothing area is
    // shown, so that the checks after the switch prove a change.
    ASSERT_TRUE(Click(kFormal));
    ASSERT_TRUE(IsShown(kClothingArea));
    controller->previewUpdates.clear();
    controller->SetAgeGender(1, 1, false);
    EXPECT_EQ(Preview()->Age(), 1);
    EXPECT_EQ(Preview()->SkeletonKey(), Skeleton("puskel_cres"));
    EXPECT_EQ(Preview()->Stretch(), 1.0F);
    for (uint32_t id : {kSwim, kFormal, kGym}) {
        EXPECT_FALSE(IsEnabled(id)) << std::hex << id;
    }
    EXPECT_TRUE(IsEnabled(kCasual));
    // Formal was pressed and is now disabled, so it is released. With no category left, the frame
    // and the clothing area are hidden and the strip is empty.
    EXPECT_TRUE(PressedCategories().empty());
    EXPECT_FALSE(IsShown(kFrameWindow));
    EXPECT_FALSE(IsShown(kClothingArea));
    // Counts just the updates recorded with the value 1 since the clear above.
    EXPECT_EQ(std::count(controller->previewUpdates.begin(), controller->previewUpdates.end(), 1), 0);
    EXPECT_TRUE(Listed(*picker).empty());

    // New content: the kept lists are dropped and the shown one is filled again.
    controller->SetAgeGender(8, 1, false);
    // The switch to age 1 released the category, so category and part have to be clicked again.
    ASSERT_TRUE(Click(kCasual));
    ASSERT_TRUE(Click(kTop));
    ASSERT_EQ(Listed(*picker), (std::vector<uint32_t>{16, 50}));
    const uint32_t fillings = picker->Listing().Fillings();
    cVXMessage changed;
    changed.mType = cJQPickerFrame::kCatalogsChangedMessage;
    EXPECT_TRUE(picker->DoMessage(changed));
    // Exactly one more filling, although lists for other ages and categories were made earlier in
    // the test: those are not filled again by the message.
    EXPECT_EQ(picker->Listing().Fillings(), fillings + 1);
    EXPECT_EQ(Listed(*picker), (std::vector<uint32_t>{16, 50}));
}

// Takes the preview away after the list was made, then checks that thumbnails, choice and pressed
// cell work without it.
TEST_F(ClothingTest, WithoutAPreviewAClickOnlyChooses) {
    cJQUISelectClothingPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(Click(kFormal));
    ASSERT_EQ(Listed(*picker), std::vector<uint32_t>{18});
    // The lists are by the preview's age and gender: the one made stays shown on the page.
    controller->MergeWithPreviewKivo(nullptr);
    ASSERT_EQ(Preview(), nullptr);
    controller->requests.clear();
    Paint(2);
    EXPECT_EQ(controller->requests.size(), 1u);
    ASSERT_TRUE(Click(kCell | 0));
    ASSERT_NE(picker->Chosen(), nullptr);
    EXPECT_EQ(picker->Chosen()->AsIQVSkinEntryBase()->GetKey().instance, 18u);
    // Category 32 with part 8, the pair that formal clothing has in the thumbnail requests; both
    // are kept with the choice, without help from the mannequin.
    EXPECT_EQ(picker->ChosenCategory(), 32u);
    EXPECT_EQ(picker->ChosenPart(), 8u);
    EXPECT_EQ(CellStates(*picker)[0], true);
    // An age change without a preview changes nothing.
    picker->AgeGenderChanged(4, 1, 8, 1);
    EXPECT_NE(picker->Chosen(), nullptr);
}

} // namespace
} // namespace nPendra::pickerstest
