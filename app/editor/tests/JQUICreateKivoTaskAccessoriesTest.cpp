// The accessories panel on the editor, over the sample's overlays and the real face system and catalogs.
#include "app/editor/JQUICreateKivoTaskAccessories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/tests/JQDeleteQuestionTestSupport.h"
#include "app/editor/tests/JQOverlayPanelTestSupport.h"
#include "app/screens/JQConfirmationDialog.h"
#include "family/charcore/tools/QVSampleEditorAccessories.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionFaceMeshOverlay;
using nPendra::cJQActionFaceTextureOverlay;
using nPendra::cJQActionRemoveOverlays;
using nPendra::cJQUICreateKivoTaskAccessories;
using Keys = std::vector<cVXPersistResourceKey>;
using namespace nQVSampleGame;

// The UI mode Open hands to OpenPanel, so a test starts with the accessories panel as the editor's
// task.
constexpr uint32_t kAccessoriesMode = 31;
constexpr uint32_t kFaceAccessories = 0x4233;
constexpr uint32_t kFacialHair1 = 0x4236;
constexpr uint32_t kFullFace = 0x4232;
constexpr uint32_t kFacialHair2 = 0x4235;
constexpr uint32_t kEyebrows = 0x4234;
// Only walks this list, and the listing test uses it to check that exactly the pressed category is
// on. A category added to the panel has to be added here before either of them covers it.
constexpr uint32_t kCategoryButtons[] = {kFaceAccessories, kFacialHair1, kFullFace, kFacialHair2, kEyebrows};
// Cell ids are this value with the cell number in the low bits. Number 0 is the none cell, so
// entry cells start at 1 and kNoneCell | 2 is the cell of the second entry on the page.
constexpr uint32_t kNoneCell = 0xF0000000;
constexpr uint32_t kTexture = 0x2C1FD8A1;
constexpr uint32_t kMesh = 0x0C1FE246;
// The key under which the controller keeps the cosmetics fragments. Tests edit that kept list,
// take a package into it and look there after a deletion.
const cVXPersistResourceKey kCosmeticsBin(0x6C4F359D, kEditorBinGroup, 2, 0);
// A hair colour that is not itself a tone: its proxy is (1, 0, 0, 0). The eyebrows made for that
// tone are listed for it, and their thumbnail request carries the proxy and not this id.
const cQVLID kHairC06(0x7F00C001, 0, 0, 6);

// Keys of the character group, written C-number in the comments below. The group is part of the
// key, so the same number given to Editor names a different overlay.
cVXPersistResourceKey Sample(uint32_t type, uint32_t number) {
    return cVXPersistResourceKey(type, kCharacterGroup, number, 0);
}
cVXPersistResourceKey Editor(uint32_t type, uint32_t number) {
    return cVXPersistResourceKey(type, kEditorGroup, number, 0);
}

// Opens the panel for a chosen character and reads back what it lists, which entries its cells map
// and what it asks the controller to draw. Listed shows the whole category, while Mapped shows
// only the current page, so the two agree only when everything fits on one page.
class EditorAccessories : public OverlayPanelTest {
protected:
    // The hair goes on by address. With the default argument that is the address of a temporary,
    // which lives only until this call is over.
    cJQUICreateKivoTaskAccessories* Open(uint8_t age = 8, uint8_t gender = 1, const cQVLID& hair = {}) {
        return OpenPanel<cJQUICreateKivoTaskAccessories>(kAccessoriesMode, age, gender, &hair);
    }
    // Keeps the panel's order and any repeats, so comparing the result with a list checks sorting
    // and duplicates as well as membership.
    static Keys Listed(const cJQUICreateKivoTaskAccessories* panel) {
        Keys keys;
        for (const auto& entry : panel->Entries()) {
            keys.push_back(entry->GetKey());
        }
        return keys;
    }
    // The entries the cells from cell 1 on map, in cell order.
    static Keys Mapped(const cJQUICreateKivoTaskAccessories* panel) {
        Keys keys;
        for (const auto& button : panel->CellButtons()) {
            std::size_t position = 0;
            // A button that FindCell knows no entry for is skipped, so a short last page gives a
            // short list. The position is an index into the whole listing, not into the page.
            if (panel->FindCell(button->GetID(), position)) {
                keys.push_back(panel->Entries()[position]->GetKey());
            }
        }
        return keys;
    }
    // Paints the panel as the editor's frames do, counted by the controller.
    void PaintTimes(cJQUICreateKivoTaskAccessories* panel, int times) {
        for (int paint = 0; paint < times; ++paint) {
            // Counted before the call, so a request made inside the first Paint is recorded as
            // paint 1, not 0.
            ++panelController->mPaints;
            panel->Paint(editor);
        }
    }
    // Sets the toggles directly instead of pressing them, and the callers then run GetEntries and
    // UpdateThumbnails themselves. An id outside kCategoryButtons, such as 0, matches nothing and
    // leaves every category off.
    void Only(uint32_t button) {
        for (uint32_t id : kCategoryButtons) {
            cKJAutoRefCount<cIVXWinBtn> toggle;
            if (Control(id)->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam())) {
                if (id == button) {
                    toggle->ToggleOn();
                } else {
                    toggle->ToggleOff();
                }
            }
        }
    }
};

// Runs one character and one category at a time and expects the exact order of the listing. An
// overlay found in two bins must appear once, at the place its first bin gives it, which is why 24
// follows 63 and is not repeated after the editor's own overlays.
TEST_F(EditorAccessories, EachCategoryListsItsSubTypeAndBinOnceAtTheFirstBin) {
    struct tCase {
        const char* name;
        uint8_t age;
        uint8_t gender;
        uint32_t button;
        Keys listed;
    };
    // Bins in sort order: the projects' cosmetics bin 5, the editor's bins 2 and 3 (24 a second time).
    const tCase kCases[] = {
        {"face accessories",
         8,
         1,
         kFaceAccessories,
         {Sample(kMesh, 63), Sample(kMesh, 24), Editor(kTexture, kAdultAccessory),
          Editor(kMesh, kUserAccessory)}},
        {"a child loses the adults-only one",
         2,
         1,
         kFaceAccessories,
         {Sample(kMesh, 24), Editor(kMesh, kUserAccessory)}},
        {"facial hair of bin 1", 8, 2, kFacialHair1, {Editor(kTexture, kFacialHairBin1)}},
        {"facial hair of bin 2", 8, 2, kFacialHair2, {Editor(kTexture, kFacialHairBin2)}},
        {"full-face make-up", 8, 1, kFullFace, {Editor(kTexture, kFullFaceMakeup)}},
        {"eyebrows without a hair colour", 8, 1, kEyebrows, {Sample(kTexture, 60), Sample(kTexture, 20)}},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cJQUICreateKivoTaskAccessories* panel = Open(c.age, c.gender);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(Press(c.button));
        for (uint32_t id : kCategoryButtons) {
            EXPECT_EQ(IsOn(id), id == c.button) << std::hex << id;
        }
        EXPECT_EQ(Listed(panel), c.listed);
        EXPECT_EQ(Mapped(panel), c.listed);
        EXPECT_TRUE(CellShown(panel, 0)) << "the none cell";
        // Moves the editor to another UI mode and paints it between cases, because the next pass
        // opens the panel again for a different character.
        editor->SetUIMode(0x4104);
        editor->VXPaint();
    }
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_TRUE(Press(kFaceAccessories));
    // The map keeps one fragment for each key. Overlay 24 has two, and 0x42 is the instance of the
    // one in the earlier bin.
    EXPECT_EQ(panel->FragmentMap().at(Sample(kMesh, 24)).fragment->GetKey().instance, 0x42u)
        << "24 through its first bin";
}

// Eyebrows 60 and 20 have no tone and are listed in all three cases. The toned pair is added when
// the hair colour, or the proxy it leads to, is (1, 0, 0, 0): C-06 gives three entries, (2, 0, 0,
// 0) gives two.
TEST_F(EditorAccessories, TheHairToneFitsThroughTheHairColoursProxyAndEmptyTonesFitEveryone) {
    struct tCase {
        const char* name;
        cQVLID hair;
        bool listed;
    };
    for (const tCase& c : {tCase{"C-06, proxy (1, 0, 0, 0)", kHairC06, true},
                           tCase{"(1, 0, 0, 0) itself", cQVLID(1, 0, 0, 0), true},
                           tCase{"(2, 0, 0, 0)", cQVLID(2, 0, 0, 0), false}}) {
        SCOPED_TRACE(c.name);
        cJQUICreateKivoTaskAccessories* panel = Open(8, 1, c.hair);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(Press(kEyebrows));
        Keys expected = {Sample(kTexture, 60), Sample(kTexture, 20)};
        if (c.listed) {
            // Appended last because the listing is in bin order and this overlay comes after both
            // of the sample's.
            expected.push_back(Editor(kTexture, kToneEyebrows));
        }
        EXPECT_EQ(Listed(panel), expected);
        editor->SetUIMode(0x4104);
        editor->VXPaint();
    }
}

TEST_F(EditorAccessories, WithNoCategoryNothingIsShownNotEvenTheNoneCell) {
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    Only(0);
    // Listing and layout are run by hand, in this order, because Only changed the toggles without
    // a press. The layout works from the entries just listed.
    panel->GetEntries();
    panel->UpdateThumbnails();
    EXPECT_EQ(panel->CurrentCategory(), nullptr);
    EXPECT_TRUE(Listed(panel).empty());
    EXPECT_TRUE(ShownCells(panel).empty());
    EXPECT_EQ(panel->QueuedRequests(), 0u);
    EXPECT_FALSE(IsEnabled(0x4902));
    EXPECT_FALSE(IsEnabled(0x4903));
    EXPECT_FALSE(IsShown(0x4904));
    // A category with nothing for the character: the same.
    Only(kFacialHair1);
    // Facial hair is listed for gender 2 in the cases above, and this character has gender 1. The
    // category is therefore on but empty, and even the none cell stays hidden.
    panel->GetEntries();
    panel->UpdateThumbnails();
    EXPECT_TRUE(ShownCells(panel).empty());
    // Taken right before the click, so the comparison covers that click alone.
    const std::size_t history = editor->GetHistorySize();
    Only(0);
    EXPECT_TRUE(Click(kNoneCell));
    EXPECT_EQ(editor->GetHistorySize(), history) << "a none cell with no category made an action";
}

// Follows three thumbnails from the queue to the shown cells. A request goes out on every second
// paint, the cell appears once its picture is there, and after each request the preview's own face
// is restored.
TEST_F(EditorAccessories, RequestsGoOutInPageOrderOneEverySecondPaintAndTheFaceIsPutBack) {
    cJQUICreateKivoTaskAccessories* panel = Open(8, 1, kHairC06);
    ASSERT_NE(panel, nullptr);
    controller().mPreview->SetSkinColor(cQVLID(3, 0, 0, 0));
    ASSERT_TRUE(Press(kEyebrows));
    const Keys listed = {Sample(kTexture, 60), Sample(kTexture, 20), Editor(kTexture, kToneEyebrows)};
    ASSERT_EQ(Listed(panel), listed);
    EXPECT_EQ(ShownCells(panel), (std::vector<std::size_t>{0})) << "entry cells wait for their thumbnails";
    // Drops what opening the panel and pressing the category recorded, so the paint numbers and
    // counts below start from zero.
    panelController->mRequests.clear();
    panelController->mRequestPaints.clear();
    panelController->mUpdates.clear();
    panelController->mPaints = 0;
    for (int paint = 0; paint < 7; ++paint) {
        // A tone that neither the preview nor a thumbnail uses, set before each paint. If the
        // panel restored nothing after a request, the face would not be back at the preview's (3,
        // 0, 0, 0).
        faces->SetSkinTone(cQVLID(9, 9, 9, 9));
        const std::size_t before = panelController->mRequests.size();
        PaintTimes(panel, 1);
        if (panelController->mRequests.size() != before) {
            EXPECT_EQ(faces->GetSkinTone(), cQVLID(3, 0, 0, 0)) << "the face kept the thumbnail's tone";
        }
    }
    // Seven paints with one request on each even one give three requests, and the seventh finds
    // the queue empty.
    EXPECT_EQ(panelController->mRequestPaints, (std::vector<int>{2, 4, 6}));
    ASSERT_EQ(panelController->mRequests.size(), 3u);
    // The two eyebrows without a tone ask with an empty hair tone although the character has a
    // hair colour. Only the toned pair sends one, and it is the proxy of C-06.
    const cQVLID hairTones[] = {cQVLID::EmptyId, cQVLID::EmptyId, cQVLID(1, 0, 0, 0)};
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        nPendra::cJQImageGenData expected;
        expected.cameraSetting = 11;
        expected.imageKind = 2;
        expected.itemKey = listed[index];
        expected.age = 8;
        expected.gender = 1;
        // Requests carry this fixed skin tone and not the preview's (3, 0, 0, 0), so the
        // thumbnails do not depend on the character's skin.
        expected.skinToneId = cQVLID(0xB9A94827, 0x7544450C, 0xA8F46F64, 0x3AE89A71);
        expected.hairToneId = hairTones[index];
        nPendra::cJQImageGenData asked = panelController->mRequests[index];
        EXPECT_TRUE(asked.width == 128 || asked.width == 256);
        EXPECT_EQ(asked.height, asked.width);
        // Either size is accepted above, so both are zeroed before the comparison. The memcmp then
        // covers the whole structure, including fields this test does not set, which must still
        // have their default values.
        asked.width = 0;
        asked.height = 0;
        EXPECT_EQ(std::memcmp(&asked, &expected, sizeof asked), 0) << "a field differs";
    }
    // Restoring the face shows up as one preview update for the active category with both flags
    // off, once for each of the three requests.
    const RecordingController::tUpdate putBack{controller().mPreview->ActiveCategory(), false, false};
    EXPECT_EQ(panelController->mUpdates, (std::vector<RecordingController::tUpdate>(3, putBack)));
    EXPECT_EQ(ShownCells(panel), (std::vector<std::size_t>{0, 1, 2, 3}));
    // Another category's requests use camera 17.
    ASSERT_TRUE(Press(kFaceAccessories));
    // Two paints are the fewest that are sure to bring a request, since one goes out on every
    // second paint.
    PaintTimes(panel, 2);
    EXPECT_EQ(panelController->mRequests.back().cameraSetting, 17);
}

// Presses cells one after another and follows the pressed set. Meshes of one bin replace each
// other, an overlay of another kind is worn beside them, and pressing a worn overlay's cell takes
// it off.
TEST_F(EditorAccessories, AClickSwitchesTheOverlayAfterStoringTheStackAndExactlyTheWornArePressed) {
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kFaceAccessories));
    // Cells: 1 C-63, 2 C-24 (both glasses of bin 4, meshes), 3 E-94 (texture), 4 E-95 (mesh, bin 4).
    const std::vector<std::string> before = Stack();
    ASSERT_TRUE(Press(kNoneCell | 2));
    cJQActionFaceMeshOverlay* glasses = Current<cJQActionFaceMeshOverlay>();
    ASSERT_NE(glasses, nullptr);
    EXPECT_TRUE(glasses->State());
    EXPECT_TRUE(Worn(cQVLID(0x7F00C001, 0, 0, 24)));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{2}));
    // The stack stored under the action's key is the one before the click.
    const auto after = faces->TestOperations();
    // Restoring overwrites the live operations with the stored ones. They were copied first and
    // are put back after the comparison, or the presses below would start from the stack before
    // the click.
    faces->RestoreOperations(int32_t(glasses->SnapshotKey()));
    EXPECT_EQ(Stack(), before);
    faces->TestOperations() = after;

    // Cells 1 and 2 are both glasses of bin 4, so wearing 63 must take 24 off and leave one cell
    // pressed.
    ASSERT_TRUE(Press(kNoneCell | 1));
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{1}))
        << "the glasses of the same bin stayed pressed";
    ASSERT_TRUE(Press(kNoneCell | 3));
    cJQActionFaceTextureOverlay* texture = Current<cJQActionFaceTextureOverlay>();
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->State());
    // The texture does not share the glasses' place, so cell 1 stays pressed beside cell 3.
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{1, 3}));
    ASSERT_TRUE(Press(kNoneCell | 1));
    ASSERT_NE(Current<cJQActionFaceMeshOverlay>(), nullptr);
    EXPECT_FALSE(Current<cJQActionFaceMeshOverlay>()->State()) << "a worn overlay's cell switches it off";
    EXPECT_EQ(PressedCells(panel), (std::vector<std::size_t>{3}));
    // Only the texture E-94 is worn here. The delete button stays disabled until the user-made
    // E-95 is put on.
    EXPECT_FALSE(IsEnabled(0x4905));
    ASSERT_TRUE(Press(kNoneCell | 4));
    EXPECT_TRUE(IsEnabled(0x4905)) << "the worn user-made glasses can be deleted";

    // A category click keeps the panel and the editor's mode.
    const uint32_t mode = editor->GetEditorMode();
    ASSERT_TRUE(Press(kEyebrows));
    EXPECT_EQ(editor->GetCurrentTask(), panel);
    EXPECT_EQ(editor->GetEditorMode(), mode);
}

// Both facial hair categories remove sub-type 0, so only the bin tells them apart. One overlay of
// each is put on first, and the removal must carry bin 2 and leave bin 1 worn.
TEST_F(EditorAccessories, TheNoneCellOfTheSecondFacialHairTakesOffOnlyBinTwo) {
    cJQUICreateKivoTaskAccessories* panel = Open(8, 2);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kFacialHair1));
    ASSERT_TRUE(Press(kNoneCell | 1));
    ASSERT_TRUE(Press(kFacialHair2));
    ASSERT_TRUE(Press(kNoneCell | 1));
    EXPECT_TRUE(Worn(EditorId(kFacialHairBin1), 3, 0));
    EXPECT_TRUE(Worn(EditorId(kFacialHairBin2), 3, 0));
    ASSERT_TRUE(Press(kNoneCell));
    cJQActionRemoveOverlays* remove = Current<cJQActionRemoveOverlays>();
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->SubType(), 0u);
    EXPECT_EQ(remove->Bin(), 2);
    EXPECT_FALSE(Worn(EditorId(kFacialHairBin2), 3, 0));
    EXPECT_TRUE(Worn(EditorId(kFacialHairBin1), 3, 0));
    // The panel still shows the second category. The worn overlay of bin 1 has no cell there, so
    // nothing is pressed.
    EXPECT_TRUE(PressedCells(panel).empty());
}

TEST_F(EditorAccessories, AChangeOfTheCharacterListsAgainAndNoChangeOnlyLaysThePageOut) {
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kFaceAccessories));
    ASSERT_EQ(Listed(panel).size(), 4u);
    // The controller's kept fragments lose 24: only a new listing sees it.
    auto& kept = panelController->mFragments[kCosmeticsBin];
    // The list is held by reference, so this changes what the controller hands to the next
    // listing. Overlay 24 loses its first fragment and keeps the one in bin 3.
    std::erase_if(kept, [](const auto& fragment) { return fragment->GetKey().instance == 0x42; });
    panel->OnChange(editor);
    EXPECT_EQ(Listed(panel).size(), 4u) << "listed again without a change";
    EXPECT_EQ(panel->QueuedRequests(), 4u) << "the page was not laid out";
    // The new skin colour makes the next OnChange list from the bins again. Without it, OnChange
    // keeps the four entries and only queues their thumbnails.
    controller().mPreview->SetSkinColor(cQVLID(3, 0, 0, 0));
    panel->OnChange(editor);
    EXPECT_EQ(Listed(panel), (Keys{Sample(kMesh, 63), Editor(kTexture, kAdultAccessory),
                                   Editor(kMesh, kUserAccessory), Sample(kMesh, 24)}))
        << "24 comes through bin 3 now";
}

// Pages of M entries for page size N: ⌈M / (N − 1)⌉ pages, each the none cell and N − 1 entries. The case
// gives M from N; a package of face accessories in bins of its own adds to the sample's four.
class EditorAccessoriesPages : public EditorAccessories, public ::testing::WithParamInterface<tPageCase> {};

// Adds a package to the catalogs, so each case runs in a program of its own.
TEST_P(EditorAccessoriesPages, EachPageShowsTheNoneCellAndTheNextEntries) {
    // In the first process this starts the same test again in a new one and expects it to exit
    // with 0. Only the new process goes past this block, so the added package stays out of the
    // other cases.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    const tPageCase& c = GetParam();
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    uint32_t step = 0;
    uint32_t count = 0;
    ASSERT_NO_FATAL_FAILURE(PagesOf(panel, c, step, count));
    // The sample already lists four face accessories, so the package brings the rest. The count
    // has to be at least 4, as the subtraction is unsigned.
    ASSERT_TRUE(WriteAccessoryPackage(
        program->Layout().userDataDir + "Downloads/EditorMoreAccessories.package", count - 4, 3));
    TakeIn("EditorMoreAccessories", kCosmeticsBin);
    ASSERT_TRUE(Press(kFaceAccessories));
    ASSERT_EQ(panel->Entries().size(), count);
    // Rounds up. With 6 entries to a page and 13 in all, (13 + 5) / 6 is 3 pages, and the last one
    // holds a single entry.
    const uint32_t pages = (count + step - 1) / step;
    for (uint32_t page = 0; page < pages; ++page) {
        SCOPED_TRACE(page);
        Keys expected(panel->Entries().size());
        std::transform(panel->Entries().begin(), panel->Entries().end(), expected.begin(),
                       [](const auto& entry) { return entry->GetKey(); });
        // Cuts this page out of the whole listing. With the same numbers, page 2 runs from 12 to
        // min(13, 18), which is 13.
        expected =
            Keys(expected.begin() + page * step, expected.begin() + std::min(count, (page + 1) * step));
        EXPECT_EQ(Mapped(panel), expected);
        EXPECT_EQ(panel->QueuedRequests(), expected.size());
        ExpectPageControls(panel, page, pages, 0x4902, 0x4903, 0x4904);
        // The last page has no next one, so the button is clicked only between pages.
        if (page + 1 != pages) {
            ASSERT_TRUE(Click(0x4903));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorAccessoriesPages, PageCases(), PageCaseName);

// Answers the delete question with anything but yes. The glasses, the history position, the
// package file and the listing must all stay as they were.
class EditorAccessoriesDelete : public EditorAccessories,
                                public ::testing::WithParamInterface<tDeleteCase> {};

bool AccessoriesPackageExists(EditorProgram* program) {
    return std::filesystem::exists(program->Layout().userDataDir + kEditorAccessoriesPackage);
}

TEST_P(EditorAccessoriesDelete, AnythingButYesChangesNothing) {
    const tDeleteCase& c = GetParam();
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kFaceAccessories));
    ASSERT_TRUE(Press(kNoneCell | 4));
    ASSERT_TRUE(IsEnabled(0x4905));
    const std::size_t position = editor->GetHistoryPosition();
    // The click is passed as a function so the helper can have the answer ready when the question
    // comes up. An answer of 0 stands for the case in which no question is asked.
    const tDeleteClick clicked =
        ClickDeleteAnswering(*panelController, c.answer, [this] { return Click(0x4905); });
    EXPECT_TRUE(clicked.handled);
    EXPECT_EQ(clicked.asked, c.answer != 0);
    EXPECT_TRUE(Worn(EditorId(kUserAccessory)));
    EXPECT_EQ(editor->GetHistoryPosition(), position);
    EXPECT_TRUE(AccessoriesPackageExists(program));
    EXPECT_EQ(Listed(panel).size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Table, EditorAccessoriesDelete, AnswersButYes(), DeleteCaseName);

// Yes on the worn user-made glasses, with their action current (undone) or another edit after it (kept).
// Deletes a package of the sample, so each runs in a program of its own.
class EditorAccessoriesDeleteYes : public EditorAccessories,
                                   public ::testing::WithParamInterface<tYesCase> {};

TEST_P(EditorAccessoriesDeleteYes, TakesTheGlassesOffDeletesThePackageAndListsAgain) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    const tYesCase& c = GetParam();
    cJQUICreateKivoTaskAccessories* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(Press(kFaceAccessories));
    ASSERT_TRUE(Press(kNoneCell | 4));
    // Puts an unrelated action on top, so the glasses' own action is no longer the current one and
    // cannot simply be undone.
    if (c.editAfter) {
        editor->AddAction(new nPendra::cJQActionFitness(2, 0));
    }
    nPendra::cIJQUndoable* before = editor->CurrentAction();
    const std::size_t position = editor->GetHistoryPosition();
    // Has to exist before the click, because the question opens while the click is being handled.
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(0x4905));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_FALSE(Worn(EditorId(kUserAccessory)));
    // With a later edit on top, that edit keeps its place in the history and a new action with its
    // state off removes the glasses. Without one, the glasses' action is undone and the position
    // drops by one.
    if (c.editAfter) {
        EXPECT_EQ(editor->GetHistoryAction(position), before) << "the unrelated edit was undone";
        ASSERT_NE(Current<cJQActionFaceMeshOverlay>(), nullptr);
        EXPECT_FALSE(Current<cJQActionFaceMeshOverlay>()->State());
    } else {
        EXPECT_EQ(editor->GetHistoryPosition(), position - 1);
    }
    EXPECT_FALSE(AccessoriesPackageExists(program));
    EXPECT_EQ(Listed(panel), (Keys{Sample(kMesh, 63), Sample(kMesh, 24), Editor(kTexture, kAdultAccessory)}));
    const cQVLID deleted = EditorId(kUserAccessory);
    ivector<const nQVMKRCore::cIQVMeshOverlayEntry*> overlays;
    nQVMKRCore::OutfitSkinCatalog()->QueryMeshOverlays(&overlays, 0xFF, 0xFF, 0xFF, nullptr, nullptr,
                                                       &deleted, 0xFFFF);
    EXPECT_TRUE(overlays.empty()) << "the overlay stayed in the skin catalog";
    // The controller's bin is asked again after the deletion. A kept fragment for the deleted
    // overlay would bring it back at the next listing.
    for (const auto& fragment : panelController->GetBinFragments(kCosmeticsBin)) {
        EXPECT_NE(fragment->GetKey().instance, 0x55u) << "its fragment stayed";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorAccessoriesDeleteYes, YesCases(), YesCaseName);

} // namespace
} // namespace nJQEditorTest
