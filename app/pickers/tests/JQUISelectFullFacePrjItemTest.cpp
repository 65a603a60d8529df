/*
 * Drives the face overlay picker, where five tabs each list the overlays that fit the preview's
 * age and gender. A click on a cell puts the overlay on the preview's face and sets the choice,
 * and the create button turns the choice into a project whose kind depends on the tab. Which tabs
 * are enabled depends on the preview, so age and gender have to be set before a tab is clicked.
 * Thumbnails and the state of the create button move on with paints.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/pickers/JQUISelectFullFacePrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXPictureCheck.h"

namespace nPendra::pickerstest {
namespace {

using nQVMKRCore::cIQVMKRFaceSystem;
using tFaceSystem =
    cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// Not in numeric order; PressedTabs reports pressed tabs in the order given here.
constexpr uint32_t kTabs[5] = {0x4233, 0x4236, 0x4232, 0x4235, 0x4234};
constexpr uint32_t kCreate = 0x4E00;
constexpr uint32_t kGrid = 0x4901;
constexpr uint32_t kCell = 0xF0000000;
constexpr int32_t kPictureWidth = 400;
constexpr int32_t kPictureHeight = 300;

// Family id as text, the form that Wears passes to the face system.
std::string C(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number).ToString();
}

class FullFaceTest : public PickerHost {
protected:
    // The mode is a parameter; the tests here pass kUIModeSelectFullFace4, which opens with tab
    // 0x4234 pressed.
    cJQUISelectFullFacePrjItem* EnterPicker(eUIModes mode) {
        return EnterAs<cJQUISelectFullFacePrjItem>(mode);
    }
    // The instances of the listed entries, in order.
    static std::vector<uint32_t> Listed(const cJQUISelectFullFacePrjItem& picker) {
        std::vector<uint32_t> instances;
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            instances.push_back(picker.EntryKey(position).instance);
        }
        return instances;
    }
    std::vector<uint32_t> PressedTabs() {
        std::vector<uint32_t> pressed;
        for (uint32_t tab : kTabs) {
            if (IsOn(tab)) {
                pressed.push_back(tab);
            }
        }
        return pressed;
    }
    bool Wears(const std::string& family) {
        tFaceSystem face;
        nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
        // A missing service or preview gives false before either is used. The face is looked up by
        // the preview's present age and gender.
        return face != nullptr && preview != nullptr &&
               face->OverlayOperation(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), family.c_str());
    }
    bool CellShown(const cJQUISelectFullFacePrjItem& picker, std::size_t cell) {
        // As in the clothing tests, it is the parent window of the button that is shown or hidden.
        cIVXWin* button = picker.ThumbnailButtons()[cell];
        return button->GetParentWin() != nullptr && button->GetParentWin()->IsVisible();
    }
    // The picker with the preview of the age and gender on the tab (clicked); null when the click failed.
    cJQUISelectFullFacePrjItem* PickerFor(uint32_t age, uint32_t gender, uint32_t tab) {
        cJQUISelectFullFacePrjItem* picker = EnterPicker(cIJQUIController::kUIModeSelectFullFace4);
        if (picker == nullptr) {
            return nullptr;
        }
        // Has to come before the click: tabs 0x4236 and 0x4235 are disabled for the adult female
        // that the picker opens with, and become usable with gender 2.
        controller->SetAgeGender(age, gender, false);
        return Click(tab) ? picker : nullptr;
    }
};

// Goes from entry to a chosen cell in one run. The paint counts matter, because each check of a
// thumbnail or of the create button relies on the paints before it.
TEST_F(FullFaceTest, ModeTwentyOneListsMakeUpOnTheAdultFemaleAndRendersOneThumbnailEverySecondPaint) {
    cJQUISelectFullFacePrjItem* picker = EnterPicker(cIJQUIController::kUIModeSelectFullFace4);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 0x08);
    EXPECT_EQ(Preview()->Gender(), 0x01);
    EXPECT_EQ(PressedTabs(), std::vector<uint32_t>{0x4234});
    for (uint32_t tab : {0x4233u, 0x4232u, 0x4234u}) {
        EXPECT_TRUE(IsEnabled(tab)) << std::hex << tab;
    }
    for (uint32_t tab : {0x4236u, 0x4235u}) {
        EXPECT_FALSE(IsEnabled(tab)) << std::hex << tab;
    }
    EXPECT_EQ(Listed(*picker), (std::vector<uint32_t>{60, 20}));
    // Both listed entries need a cell, since cells 0 and 1 are read in the loop below.
    ASSERT_GE(picker->ThumbnailButtons().size(), 2u);

    // Clears earlier requests, so the two counted below belong to the four paints.
    controller->requests.clear();
    // One row for each paint and one column for each cell. The first cell appears at paint 2 and
    // the second at paint 4, so four paints make 4 / 2 = 2 requests.
    const bool shown[4][2] = {{false, false}, {true, false}, {true, false}, {true, true}};
    for (int paint = 0; paint < 4; ++paint) {
        SCOPED_TRACE(paint + 1);
        Paint();
        EXPECT_EQ(CellShown(*picker, 0), shown[paint][0]);
        EXPECT_EQ(CellShown(*picker, 1), shown[paint][1]);
    }
    ASSERT_EQ(controller->requests.size(), 2u);
    for (std::size_t index = 0; index < 2; ++index) {
        const cJQImageGenData& request = controller->requests[index];
        SCOPED_TRACE(index);
        EXPECT_EQ(request.cameraSetting, 11);
        EXPECT_EQ(request.imageKind, 2);
        // Requests come in list order, so request 0 is for item 60 and request 1 for item 20.
        EXPECT_EQ(request.itemKey, picker->EntryKey(index));
        EXPECT_EQ(request.age, 8);
        EXPECT_EQ(request.gender, 1);
        EXPECT_EQ(request.skinToneId.ToString(), "b9a94827-7544-450c-a8f4-6f643ae89a71");
    }
    // The rendered grid, in the reviewed pictures' largest size.
    vx::testing::ExpectPicture(Picture(kGrid, kPictureWidth, kPictureHeight), "fullface_grid_makeup", 2);

    // Checked before the click, so that wearing the overlay afterwards is the work of the click.
    EXPECT_FALSE(Wears(C(60)));
    ASSERT_TRUE(Click(kCell | 0));
    EXPECT_TRUE(Wears(C(60)));
    EXPECT_EQ(picker->ChosenKey(), picker->EntryKey(0));
    const std::vector<bool> alone = {true, false};
    std::vector<bool> states = CellStates(*picker);
    // Cut to the two cells that hold entries, so cells beyond the list are not compared.
    states.resize(2);
    EXPECT_EQ(states, alone);
    // The choice is already set, but the button is enabled by the next paint.
    EXPECT_FALSE(IsEnabled(kCreate));
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));
    // Age and gender come first, as in the clothing tests; the last number is 2 on this screen,
    // where the clothing picker has 8.
    EXPECT_EQ(controller->lookats.back(), (tLookat{8, 1, 2}));
    // The sample's screen covers the preview stage, so the face is checked through the face system above;
    // the rendered grid shows the chosen cell pressed.
    vx::testing::ExpectPicture(Picture(kGrid, kPictureWidth, kPictureHeight), "fullface_grid_chosen", 2);
}

// The same tab can list different items: 0x4233 gives 63 for gender 1 and 64 for gender 2. On tab
// 0x4234 age 16 lists 62 in place of 60, while 20 fits both ages.
TEST_F(FullFaceTest, EachTabListsTheOverlaysThatFitThePreview) {
    const struct {
        uint32_t age;
        uint32_t gender;
        uint32_t tab;
        std::vector<uint32_t> listed;
    } cases[] = {
        {8, 1, 0x4233, {63}}, {8, 2, 0x4233, {64}}, {8, 1, 0x4232, {77}},
        {8, 2, 0x4236, {76}}, {8, 2, 0x4235, {78}}, {16, 1, 0x4234, {62, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.age << "/" << c.gender << " tab " << std::hex << c.tab);
        cJQUISelectFullFacePrjItem* picker = PickerFor(c.age, c.gender, c.tab);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(PressedTabs(), std::vector<uint32_t>{c.tab});
        EXPECT_EQ(Listed(*picker), c.listed);
        EXPECT_EQ(Preview()->Age(), c.age);
        // The hair colour follows the age: its first field is 5 for age 16 and 1 for age 8, the
        // other age in the table.
        EXPECT_EQ(Preview()->HairColor(), cQVLID(c.age == 16 ? 5 : 1, 0, 0, 0));
    }
}

TEST_F(FullFaceTest, ATeenGetsTheAdultSkeletonStretched) {
    cJQUISelectFullFacePrjItem* picker = EnterPicker(cIJQUIController::kUIModeSelectFullFace4);
    ASSERT_NE(picker, nullptr);
    controller->SetAgeGender(4, 1, false);
    ASSERT_NE(Preview(), nullptr);
    cVXPersistResourceKey skeleton;
    nKJSceneGraph::CreateKeyFromName(&skeleton, "auskel_cres", 0, nullptr);
    EXPECT_EQ(Preview()->SkeletonKey(), skeleton);
    const float stretch = Preview()->Stretch();
    uint32_t bits = 0;
    std::memcpy(&bits, &stretch, sizeof bits);
    // The exact bits of 0.94F, so a value that is off in the last place fails too.
    EXPECT_EQ(bits, 0x3F70A3D7u);
    EXPECT_EQ(Preview()->Age(), 4);
}

TEST_F(FullFaceTest, ACellWithoutAnEntryLeavesOnlyTheDefaultEyesAndDisablesCreate) {
    cJQUISelectFullFacePrjItem* picker = EnterPicker(cIJQUIController::kUIModeSelectFullFace4);
    ASSERT_NE(picker, nullptr);
    // Makes a real choice first and has it enable the create button, so the empty cell has
    // something to undo.
    ASSERT_TRUE(Click(kCell | 0));
    Paint();
    ASSERT_TRUE(IsEnabled(kCreate));
    const std::size_t last = picker->ThumbnailButtons().size() - 1;
    // The two listed entries fill cells 0 and 1, so a last position above 1 is sure to be a cell
    // without an entry.
    ASSERT_GT(last, 1u);
    const uint32_t lastId = picker->ThumbnailButtons()[last]->GetID();
    EXPECT_EQ(lastId, kCell | uint32_t(last));
    // Sent to the picker as a command. Where the clothing picker keeps its choice in this case,
    // this one drops it, takes the overlay off and leaves the empty cell pressed.
    ASSERT_TRUE(picker->VXOnCommand(cJQPickerFrame::kButtonCommand, lastId));
    EXPECT_EQ(picker->ChosenKey(), cVXPersistResourceKey());
    EXPECT_FALSE(Wears(C(60)));
    // The default eyes stay on, so dropping the choice does not leave the face bare.
    EXPECT_TRUE(Wears("e43f3360-3a08-4755-8b83-a0d37a6c424b"));
    const std::vector<bool> states = CellStates(*picker);
    for (std::size_t cell = 0; cell < states.size(); ++cell) {
        EXPECT_EQ(states[cell], cell == last) << cell;
    }
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
}

TEST_F(FullFaceTest, CreateMakesTheTabsProjectWithTheChosenTemplate) {
    const struct {
        uint32_t gender;
        uint32_t tab;
        uint32_t item;
        // Tells which project interface to ask for: tabs 0x4232 and 0x4236 make texture overlays,
        // 0x4233 and 0x4235 mesh overlays.
        bool texture;
        uint32_t type;
    } cases[] = {
        {1, 0x4232, 77, true, 0x6D2CA972},
        {1, 0x4233, 63, false, 0xCCAE1B65},
        {2, 0x4236, 76, true, 0xCCAE1B5E},
        {2, 0x4235, 78, false, 0xAD7BE059},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        cJQUISelectFullFacePrjItem* picker = PickerFor(8, c.gender, c.tab);
        ASSERT_NE(picker, nullptr);
        // With a single entry listed, the first cell is sure to be the item of the case.
        ASSERT_EQ(Listed(*picker), std::vector<uint32_t>{c.item});
        // Removes the project left by the previous case, which could otherwise pass for a new one
        // if the click made none.
        controller->SetCurrentProject(nullptr);
        ASSERT_TRUE(Click(kCell | 0));
        ASSERT_TRUE(Click(kCreate));
        cIJQProject* project = controller->GetCurrentProject();
        ASSERT_NE(project, nullptr);
        EXPECT_EQ(project->ProjectType(), c.type);
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);
        if (c.texture) {
            cKJAutoRefCount<cIJQProjectTextureOverlay> overlay;
            ASSERT_TRUE(project->QueryInterface(cIJQProjectTextureOverlay::kIID, overlay.AsPPVoidParam()));
            ASSERT_NE(overlay->Template(), nullptr);
            // The template's family ends in the item number, so the project was made from the
            // clicked cell and not just for the right tab.
            EXPECT_EQ(overlay->Template()->FamilyId(), cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, c.item));
        } else {
            cKJAutoRefCount<cIJQProjectMeshOverlay> overlay;
            ASSERT_TRUE(project->QueryInterface(cIJQProjectMeshOverlay::kIID, overlay.AsPPVoidParam()));
            ASSERT_NE(overlay->Template(), nullptr);
            EXPECT_EQ(overlay->Template()->FamilyId(), cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, c.item));
        }
    }
}

} // namespace
} // namespace nPendra::pickerstest
