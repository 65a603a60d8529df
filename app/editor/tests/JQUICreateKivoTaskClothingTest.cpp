// The clothing panel on the editor, over the sample's clothes.
#include "app/editor/JQUICreateKivoTaskClothing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "app/editor/JQClothingAction.h"
#include "app/editor/tests/JQClothingTestSupport.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/JQConfirmationDialog.h"
#include "family/common/QVPersistSystem.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionChangeClothing;
using nPendra::cJQClothingListing;
using nPendra::cJQUICreateKivoTaskClothing;

// Drives the clothing panel the way a user would and reads the result back from three places: the
// controls, the preview's outfit data and the editor's history. Open yields the panel, and a Click
// on a category, part or cell leads to a cJQActionChangeClothing in the history, which Worn then
// confirms on the preview. Thumbnails take a second path: listing a part queues requests, Paint
// works them off, and panelController records what was asked. Tests that delete packages or open
// extra ones run in a child process, so that the others keep the sample intact.
class EditorClothing : public ClothingTest {
protected:
    // Gives null when the current action is of another kind or when there is none, so callers
    // assert the result before reading its lists. The pointer is borrowed from the editor.
    cJQActionChangeClothing* CurrentClothing() {
        return dynamic_cast<cJQActionChangeClothing*>(editor->CurrentAction());
    }
    // Visibility is read from the button's parent, which is the window shown or hidden per cell.
    // The index is not checked here and must lie below the number of cell buttons.
    bool CellShown(cJQUICreateKivoTaskClothing* panel, std::size_t index) {
        return panel->CellButtons()[index]->GetParentWin()->GetFlag(cIVXWin::kWinFlagVisible);
    }
};

TEST_F(EditorClothing, EachStateSetsTheCategoryAndPartButtons) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    void* out = nullptr;
    // A successful query hands back a reference, which the Release on the next line returns so
    // that the panel's count stays balanced.
    EXPECT_TRUE(panel->QueryInterface(cJQUICreateKivoTaskClothing::kIID, &out));
    panel->Release();
    struct tCase {
        uint32_t state;
        uint32_t category;
        uint32_t part;
        // True where tops and bottoms can be chosen apart from a full body; it decides which part
        // buttons the loop below expects to be enabled.
        bool separates;
    };
    // States 1 to 4 share the casual category and differ in the part, with 1 and 2 both giving
    // full body. States 5 to 9 stand for one further category each, with full body as the sole
    // part.
    const tCase kCases[] = {
        {1, kCasual, kFullBody, true}, {2, kCasual, kFullBody, true},     {3, kCasual, kTop, true},
        {4, kCasual, kBottom, true},   {5, kFormal, kFullBody, false},    {6, kSwim, kFullBody, false},
        {7, kSleep, kFullBody, false}, {8, kUnderwear, kFullBody, false}, {9, kGym, kFullBody, false}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.state);
        // Both windows are hidden before the call, so finding them shown proves that this state
        // showed them and not the one before it.
        Control(0x4300)->HideWindow();
        Control(0x4B00)->HideWindow();
        panel->SetUIState(c.state);
        EXPECT_TRUE(IsShown(0x4300));
        EXPECT_TRUE(IsShown(0x4B00));
        for (uint32_t id : {kCasual, kFormal, kSwim, kSleep, kUnderwear, kGym}) {
            // Checks the released buttons as well as the pressed one: a category left on from the
            // previous state would fail here.
            EXPECT_EQ(IsOn(id), id == c.category) << id;
        }
        for (uint32_t id : {kTop, kBottom, kFullBody}) {
            EXPECT_EQ(IsOn(id), id == c.part) << id;
            // State 3 expects the three part buttons enabled with kTop alone pressed, while state
            // 6 expects kTop and kBottom disabled and kFullBody both enabled and pressed.
            EXPECT_EQ(IsEnabled(id), c.separates || id == kFullBody) << id;
        }
    }
    // 0 and 10 lie just outside the states 1 to 9. They must change nothing: the hidden window
    // stays hidden, and kGym is still pressed from state 9, the last one set by the loop above.
    for (uint32_t other : {0u, 10u}) {
        Control(0x4B00)->HideWindow();
        panel->SetUIState(other);
        EXPECT_FALSE(IsShown(0x4B00)) << other;
        EXPECT_TRUE(IsOn(kGym)) << other;
    }
    // The full-body button keeps the pressed category's state: Sleep gives 7, full body only.
    ASSERT_TRUE(Click(kSleep));
    ASSERT_TRUE(Click(kFullBody));
    EXPECT_TRUE(IsOn(kSleep));
    EXPECT_FALSE(IsEnabled(kTop));
    EXPECT_TRUE(IsOn(kFullBody));
    // The step button stays pressed.
    editor->GetControls()->Button(0x4105)->ToggleOff();
    EXPECT_TRUE(Click(0x4105));
    EXPECT_TRUE(IsOn(0x4105));
    // The command goes straight to the panel here, so the result is the panel's own answer: false
    // tells the caller that this id was not handled.
    EXPECT_FALSE(panel->OnCommand(editor, cJQUICreateKivoTaskClothing::kButtonCommand, 0x4B06));
}

TEST_F(EditorClothing, ATopBringsTheDefaultBottomAFullBodyTakesBothOffAndUndoRestoresTheCategory) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    // The preview starts in a category other than the panel's, so the first click has a category
    // change to record and the last undo has one to put back.
    Preview().SetActiveCategory(32);
    ASSERT_TRUE(Click(kTop));
    // Taken after the part button was clicked, so the counts further down measure cell clicks
    // alone.
    const std::size_t history = editor->GetHistorySize();
    ASSERT_TRUE(Click(CellOf(panel, E(0xB0))));
    ASSERT_EQ(editor->GetHistorySize(), history + 1);
    cJQActionChangeClothing* top = CurrentClothing();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Category(), 1u);
    EXPECT_EQ(top->PreviousCategory(), 32u);
    // The action holds the whole outfit before and after, split by part, and not just the clicked
    // item. That is how a single click can add a top and a bottom and a single undo can take both
    // off.
    EXPECT_EQ(top->Tops(), (Keys{E(0xB0)}));
    EXPECT_EQ(top->Bottoms(), (Keys{E(0xB2)})) << "the first flagged bottom";
    EXPECT_EQ(top->FullBodies(), Keys{});
    EXPECT_EQ(top->PreviousTops(), Keys{});
    EXPECT_EQ(top->PreviousBottoms(), Keys{});
    EXPECT_EQ(top->PreviousFullBodies(), Keys{});
    // The first argument picks the part: 4 matches the action's Tops, 16 its Bottoms and 8 its
    // FullBodies. The second is the category.
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB0)}));
    EXPECT_EQ(Worn(16, 1), (Keys{E(0xB2)}));
    EXPECT_EQ(Preview().ActiveCategory(), 1u);
    EXPECT_TRUE(IsOn(CellOf(panel, E(0xB0))));
    EXPECT_FALSE(IsOn(CellOf(panel, E(0xB1))));

    // The worn item's cell keeps it pressed and adds nothing.
    nPendra::SetToggle(Control(0x4B01), CellOf(panel, E(0xB0)), false);
    ASSERT_TRUE(Click(CellOf(panel, E(0xB0))));
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    EXPECT_TRUE(IsOn(CellOf(panel, E(0xB0))));

    // A bottom keeps the worn top.
    ASSERT_TRUE(Click(kBottom));
    ASSERT_TRUE(Click(CellOf(panel, S(17))));
    ASSERT_NE(CurrentClothing(), nullptr);
    EXPECT_EQ(CurrentClothing()->Tops(), (Keys{E(0xB0)}));
    EXPECT_EQ(CurrentClothing()->Bottoms(), (Keys{S(17)}));
    // The default bottom brought by the first click counts as worn, so undoing this step has to
    // return to it and not to an empty slot.
    EXPECT_EQ(CurrentClothing()->PreviousBottoms(), (Keys{E(0xB2)}));

    ASSERT_TRUE(Click(kFullBody));
    ASSERT_TRUE(Click(CellOf(panel, E(0xB3))));
    cJQActionChangeClothing* full = CurrentClothing();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Tops(), Keys{});
    EXPECT_EQ(full->Bottoms(), Keys{});
    EXPECT_EQ(full->FullBodies(), (Keys{E(0xB3)}));
    // Both separates move to the previous lists when the full body replaces them, so one undo can
    // dress the two again.
    EXPECT_EQ(full->PreviousTops(), (Keys{E(0xB0)}));
    EXPECT_EQ(full->PreviousBottoms(), (Keys{S(17)}));
    EXPECT_EQ(Worn(4, 1), Keys{});
    EXPECT_EQ(Worn(16, 1), Keys{});
    EXPECT_EQ(Worn(8, 1), (Keys{E(0xB3)}));

    // Four cells were clicked but three actions were added, because the second click on E(0xB0)
    // found it already worn.
    EXPECT_EQ(editor->GetHistorySize(), history + 3);
    for (int undo = 0; undo < 3; ++undo) {
        ASSERT_TRUE(editor->UndoAction());
    }
    // The test set 32 directly on the preview, outside the history, so it can come back here just
    // through the first action's PreviousCategory.
    EXPECT_EQ(Preview().ActiveCategory(), 32u);
    EXPECT_EQ(Worn(4, 1), Keys{});
    EXPECT_EQ(Worn(16, 1), Keys{});
    EXPECT_EQ(Worn(8, 1), Keys{});
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_EQ(Preview().ActiveCategory(), 1u);
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB0)}));
    EXPECT_EQ(Worn(16, 1), (Keys{E(0xB2)}));
    EXPECT_FALSE(IsOn(CellOf(panel, E(0xB3))));
}

TEST_F(EditorClothing, ThumbnailsAreQueuedForTheShownPartAndDrawnOneEverySecondPaint) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    const Keys shown = Shown(panel);
    ASSERT_EQ(shown.size(), 5u);
    // One request is queued per shown item as soon as the part is listed; no paint has to happen
    // first.
    EXPECT_EQ(panel->QueuedRequests(), shown.size());
    EXPECT_FALSE(CellShown(panel, 0)) << "cells stay hidden until drawn";
    panelController->mRequests.clear();
    for (int paint = 1; paint <= 6; ++paint) {
        // The number is stored before Paint so that a request made during that paint is recorded
        // with it. The expected 2, 4 and 6 then show that the odd paints asked for nothing.
        panelController->mPaints = paint;
        panel->Paint(editor);
    }
    EXPECT_EQ(panelController->mRequestPaints, (std::vector<int>{2, 4, 6}));
    ASSERT_EQ(panelController->mRequests.size(), 3u);
    EXPECT_TRUE(CellShown(panel, 0));
    EXPECT_TRUE(CellShown(panel, 2));
    // Six paints draw three of the five thumbnails, so cells 0 to 2 are visible and cell 3 is the
    // first one still waiting.
    EXPECT_FALSE(CellShown(panel, 3));
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        const nPendra::cJQImageGenData& request = panelController->mRequests[index];
        EXPECT_EQ(request.cameraSetting, 0);
        EXPECT_EQ(request.imageKind, 1);
        // Request 0 belongs to cell 0, request 1 to cell 1 and so on: the queue is worked off in
        // the order of the page.
        EXPECT_EQ(request.itemKey, shown[index]);
        EXPECT_EQ(request.age, 8);
        EXPECT_EQ(request.gender, 1);
        EXPECT_EQ(request.categoryFlags, 1u) << "the entry's own categories";
        EXPECT_EQ(request.outfitPart, 4);
        EXPECT_TRUE(request.width == 128 || request.width == 256);
        EXPECT_EQ(request.skinToneId, cQVLID::EmptyId);
    }
    // E-B4 has no categories of its own; a full body asks the full-body camera.
    ASSERT_TRUE(Click(kFullBody));
    panelController->mRequests.clear();
    // At one request every second paint, four paints give two requests whether the count starts on
    // an odd or an even paint.
    for (int paint = 0; paint < 4; ++paint) {
        panel->Paint(editor);
    }
    ASSERT_EQ(panelController->mRequests.size(), 2u);
    EXPECT_EQ(panelController->mRequests[1].itemKey, E(0xB4));
    EXPECT_EQ(panelController->mRequests[1].categoryFlags, 0u);
    // The top requests above used camera 0 and part 4; a full body switches both values, to 2 and
    // 8.
    EXPECT_EQ(panelController->mRequests[1].cameraSetting, 2);
    EXPECT_EQ(panelController->mRequests[1].outfitPart, 8);
    // The user-made marker.
    ASSERT_TRUE(Click(kTop));
    for (std::size_t index = 0; index < shown.size(); ++index) {
        // The marker is a child of the cell and not of the button, so the search starts at the
        // button's parent. Of the five tops E(0xB5) alone may show it.
        cIVXWin* marker = panel->CellButtons()[index]->GetParentWin()->GetChildWindowFromIDRecursive(5);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->GetFlag(cIVXWin::kWinFlagVisible), shown[index] == E(0xB5)) << index;
    }
}

TEST_F(EditorClothing, OnePageHasNoArrowsOneEntryMoreMakesTwoAndAStartAtTheEndReturnsToTheFirst) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    // With a page size of zero the list filled below would be empty and the paging checks would
    // prove nothing.
    ASSERT_GT(panel->PageSize(), 0u);
    // A reference into the panel's own listing: editing it changes what the panel pages through.
    // The panel is not told of the edit, so UpdateThumbnails has to follow each change.
    cJQClothingListing::tEntryList& list = panel->Listing().CurrentEntryList();
    // A copy, because assign replaces the elements of the list and a reference to its front would
    // not survive that.
    const cJQClothingListing::tEntry first = list.front();
    list.assign(panel->PageSize(), first);
    panel->UpdateThumbnails();
    EXPECT_FALSE(IsEnabled(0x4B02));
    EXPECT_FALSE(IsEnabled(0x4B03));
    EXPECT_FALSE(IsShown(0x4B04));

    list.push_back(first);
    panel->UpdateThumbnails();
    EXPECT_FALSE(IsEnabled(0x4B02));
    EXPECT_TRUE(IsEnabled(0x4B03));
    ASSERT_TRUE(IsShown(0x4B04));
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    ASSERT_TRUE(Control(0x4B04)->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()));
    int32_t maximum = 0;
    bar->GetMaximumValue(maximum);
    // The scrollbar's maximum is the number of pages: a full page plus one entry makes 2.
    EXPECT_EQ(maximum, 2);

    ASSERT_TRUE(Click(0x4B03));
    // The second page starts one page size into the list, which leaves the single extra entry to
    // show.
    EXPECT_EQ(panel->PageStart(), panel->PageSize());
    EXPECT_TRUE(IsEnabled(0x4B02));
    EXPECT_EQ(Shown(panel).size(), 1u);
    // Items vanished: the start at the list's end shows the first page again.
    list.pop_back();
    // The list is one page long again and the start still equals its size, so the page there would
    // be empty. The panel has to go back to 0, where a full page is shown.
    panel->UpdateThumbnails();
    EXPECT_EQ(panel->PageStart(), 0u);
    EXPECT_EQ(Shown(panel).size(), panel->PageSize());
}

TEST_F(EditorClothing, AChangeOfNeitherAgeGenderCategoryNorPartOnlyMovesThePressedStates) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    // The entries added below go into category 1, so it has to be the active one for the panel to
    // take them as worn.
    Preview().SetActiveCategory(1);
    // Twelve paints are enough for six requests and five tops are listed. With the queue empty, a
    // count above zero later on can come just from a new listing.
    for (int paint = 0; paint < 12; ++paint) {
        panel->Paint(editor);
    }
    ASSERT_EQ(panel->QueuedRequests(), 0u);
    const uint32_t fillings = panel->Listing().Fillings();
    // The outfit is changed directly and OnChange is called by hand, so the panel's reaction is
    // tested apart from clicks and history.
    Preview().AddEntry(4, 1, E(0xB5));
    panel->OnChange(editor);
    EXPECT_EQ(panel->QueuedRequests(), 0u) << "the page was made again";
    EXPECT_TRUE(IsOn(CellOf(panel, E(0xB5))));
    EXPECT_TRUE(IsEnabled(0x4B05)) << "a worn user-made item can be deleted";
    // Cleared first, since adding E(0xB1) alone would leave two tops worn.
    Preview().ClearEntries(4, 1);
    Preview().AddEntry(4, 1, E(0xB1));
    panel->OnChange(editor);
    EXPECT_FALSE(IsOn(CellOf(panel, E(0xB5))));
    EXPECT_TRUE(IsOn(CellOf(panel, E(0xB1))));
    EXPECT_FALSE(IsEnabled(0x4B05));
    EXPECT_EQ(panel->Listing().Fillings(), fillings);

    // Another gender lists and draws again.
    Preview().SetGender(2);
    panel->OnChange(editor);
    // Fillings counts how often the list was built: unchanged through the two calls above and one
    // higher after the gender change.
    EXPECT_EQ(panel->Listing().Fillings(), fillings + 1);
    EXPECT_EQ(Shown(panel), (Keys{S(16)}));
    EXPECT_EQ(panel->QueuedRequests(), 1u);
}

// Opens a package beside the program's, so it runs in a program of its own.
TEST_F(EditorClothing, EveryItemOfTheSampleHasAFlatColourOfItsOwn) {
    // The parent process starts this same test again in a child, takes exit code 0 as a pass and
    // returns. The steps below run in the child.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    std::set<uint32_t> colours;
    // The editor's program opens no scene-graph package: the materials' package is opened here.
    cKJAutoRefCount<cIVXPersistDBSegment> textures;
    ASSERT_TRUE(QV::PersistSystem()->CreateGameDataSegment(
        cIVXPersistDBSegment::kIID, textures.AsPPVoidParam(), 1,
        cKJString((program->Layout().resDir + "Catalog/Textures/").c_str()), cKJString("EditorClothes"),
        cIQVPersistSystem::kSegmentTypePackage, true));
    // Follows each item down to its pixels: the skin entry has one material override, the override
    // leads to a material definition, a parameter there names the texture, and the name gives the
    // key of the image.
    for (uint32_t instance : {0xB0u, 0xB1u, 0xB2u, 0xB3u, 0xB4u, 0xB5u, 0xB6u}) {
        SCOPED_TRACE(instance);
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> skin;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(E(instance), nQVMKRCore::cIQVSkinEntry::kIID,
                                                     skin.AsPPVoidParam(), 0, nullptr));
        nQVMKRCore::tMaterialOverrideList overrides;
        skin->MaterialOverrides(&overrides);
        ASSERT_EQ(overrides.size(), 1u);
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> material;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(overrides[0]->ResourceKey(),
                                                     nVXSceneGraph::cIMaterialDefinition::kIID,
                                                     material.AsPPVoidParam(), 0, nullptr));
        std::string texture;
        for (uint32_t index = 0; index < material->NumParameters(); ++index) {
            const auto parameter = material->Parameter(index);
            // The null check has to come first, because a std::string must not be built from a
            // null pointer.
            if (parameter.first != nullptr && std::string(parameter.first) == "stdMatBaseTextureName") {
                texture = parameter.second;
            }
        }
        cVXPersistResourceKey key;
        // The material holds the bare texture name, while the image's key is made from that name
        // with _txtr appended.
        nKJSceneGraph::CreateKeyFromName(&key, (texture + "_txtr").c_str(), nVXSceneGraph::cImageData::kCLSID,
                                         nullptr);
        cKJAutoRefCount<nVXSceneGraph::cIImageData> image;
        ASSERT_TRUE(QV::PersistSystem()->GetResource(key, nVXSceneGraph::cIImageData::kIID,
                                                     image.AsPPVoidParam(), 0, nullptr))
            << texture;
        // The loop below reads four bytes per pixel, which is right for this format.
        ASSERT_EQ(image->Format(), nVXSceneGraph::cIImageData::kFormatARGB8888);
        const uint8_t* pixels = image->PixelData(0);
        uint32_t first = 0;
        std::memcpy(&first, pixels, 4);
        for (uint32_t y = 0; y < image->Height(0); ++y) {
            for (uint32_t x = 0; x < image->Width(0); ++x) {
                uint32_t pixel = 0;
                // Rows are found by pitch, as a row may take more bytes than its pixels: x 2 in
                // row 1 is read at Pitch + 8. Copying with memcpy avoids an unaligned read.
                std::memcpy(&pixel, pixels + std::size_t(y) * image->Pitch(0) + x * 4, 4);
                ASSERT_EQ(pixel, first) << x << ", " << y;
            }
        }
        // insert reports false when an earlier item already put the same colour into the set.
        EXPECT_TRUE(colours.insert(first).second) << "a colour shared";
    }
}

// The delete of a worn user-made item, answered from inside the question's modal loop.
bool UserClothesExist(EditorProgram* program) {
    // Looks at the disk, so it tells whether the package file itself is gone.
    return std::filesystem::exists(program->Layout().userDataDir + nQVSampleGame::kEditorUserClothesPackage);
}

TEST_F(EditorClothing, NoToTheDeleteChangesNothing) {
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    ASSERT_TRUE(Click(CellOf(panel, E(0xB5))));
    ASSERT_TRUE(IsEnabled(0x4B05));
    const std::size_t history = editor->GetHistorySize();
    // Set up before the click, because Click returns just after the question was answered. Pressed
    // then confirms that the dialog really appeared.
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kNoButtonID);
    EXPECT_TRUE(Click(0x4B05));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB5)}));
    EXPECT_EQ(editor->GetHistorySize(), history);
    EXPECT_TRUE(UserClothesExist(program));
    EXPECT_EQ(Shown(panel), (Keys{S(16), E(0xB0), E(0xB1), E(0xB4), E(0xB5)}));
}

// Deletes a package of the sample, so it runs in a program of its own.
TEST_F(EditorClothing, YesToTheDeleteOfAWornUserMadeItemDressesTheReplacementEverywhereAndDeletesItsPackage) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    ASSERT_TRUE(Click(CellOf(panel, E(0xB5))));
    // Kept so that the same action can be read again after the delete, which has to rewrite it in
    // place.
    cJQActionChangeClothing* dressed = CurrentClothing();
    ASSERT_NE(dressed, nullptr);
    // Another action current: the delete dresses the worn items again first.
    editor->AddAction(new nPendra::cJQActionFitness(2, 0));
    const std::size_t history = editor->GetHistorySize();
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4B05));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB1)})) << "the first flagged top";
    // The bottom that came along with the top stays on; the replacement concerns the part of the
    // deleted item.
    EXPECT_EQ(Worn(16, 1), (Keys{E(0xB2)}));
    // The one added action is the redressing on top of the fitness action. Replacing the item in
    // older actions adds nothing to the history.
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    for (std::size_t index = 0; index < editor->GetHistorySize(); ++index) {
        auto* action = dynamic_cast<cJQActionChangeClothing*>(editor->GetHistoryAction(index));
        if (action == nullptr) {
            continue;
        }
        SCOPED_TRACE(index);
        // The previous lists matter as much as the new ones: undo wears the former and redo the
        // latter, so a key left in either could bring the deleted item back.
        for (const Keys* keys :
             {&action->Tops(), &action->Bottoms(), &action->FullBodies(), &action->PreviousTops(),
              &action->PreviousBottoms(), &action->PreviousFullBodies()}) {
            EXPECT_EQ(std::count(keys->begin(), keys->end(), E(0xB5)), 0);
        }
    }
    EXPECT_EQ(dressed->Tops(), (Keys{E(0xB1)}));
    EXPECT_FALSE(UserClothesExist(program));
    EXPECT_EQ(Shown(panel), (Keys{S(16), E(0xB0), E(0xB1), E(0xB4)}));
    EXPECT_TRUE(IsOn(CellOf(panel, E(0xB1))));
    EXPECT_FALSE(IsEnabled(0x4B05));
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB1)})) << "the history brings the deleted item back";
}

// Adds a package and deletes it, so it runs in a program of its own.
TEST_F(EditorClothing, TheDeletedItemIsNeverItsOwnReplacement) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // A user-made flagged top that the query lists before every other flagged one.
    ASSERT_TRUE(AddTop(program->Layout().userDataDir, "FlaggedTop", 0xA0, 4, 0x41, true));
    // Opened after the package was added, so that the panel's listing contains E(0xA0).
    cJQUICreateKivoTaskClothing* panel = Open(kCasual);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Click(kTop));
    ASSERT_TRUE(Click(CellOf(panel, E(0xA0))));
    ASSERT_EQ(Worn(4, 1), (Keys{E(0xA0)}));
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4B05));
    EXPECT_TRUE(answer.Pressed());
    // E(0xA0) is flagged and comes first, so simply taking the first flagged top would pick the
    // item being deleted. The choice has to pass on to E(0xB1).
    EXPECT_EQ(Worn(4, 1), (Keys{E(0xB1)}));
    EXPECT_FALSE(std::filesystem::exists(program->Layout().userDataDir + "Downloads/FlaggedTop.package"));
    // One below the first cell id is what CellOf gives for an item that has no cell.
    EXPECT_EQ(CellOf(panel, E(0xA0)), kFirstCell - 1);
}

} // namespace
} // namespace nJQEditorTest
