// The archetypes panel on the editor, over the sample's editor content and the real face system.
#include "app/editor/JQUICreateKivoTaskArchetypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/JQFaceActions.h"
#include "app/editor/tests/JQFacePanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleFaceEditorContent.h"
#include "family/common/QVPersistSystem.h"
#include "resdb/VXPersistResourceManager.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionFaceArchetype;
using nPendra::cJQUICreateKivoTaskArchetypes;
using Strings = std::vector<std::string>;

// The mode Open uses by default. Edits made in it carry the mask "eyes;cheekbones;".
constexpr uint32_t kEyesMode = 12;
// Added to a cell's index to give the id of that cell's button, so 0 | kButtonBit is the button of
// the first cell.
constexpr uint32_t kButtonBit = cJQUICreateKivoTaskArchetypes::kButtonBit;
// The first listed archetype as the stack's lines spell it. The last digits are hexadecimal: 0x25
// is 37, the same archetype as Archetype(37).
const std::string kRound = "7f00c001-0000-0000-0000-000000000025";

cVXPersistResourceKey Archetype(uint32_t number) {
    return cVXPersistResourceKey(nQVMKRCore::kFaceArchetypeResourceType, 0x7F00C001, number, 0);
}

// Drives the panel through its region buttons, sliders and cell buttons, and checks the stack of
// face operations, the undo history and the requests that reach the controller. The region button
// that is on decides the mask of an edit and the camera of a thumbnail.
class EditorArchetypes : public FacePanelTest {
protected:
    cJQUICreateKivoTaskArchetypes* Open(uint32_t mode = kEyesMode) {
        return FacePanelTest::Open<cJQUICreateKivoTaskArchetypes>(mode);
    }
    static std::vector<cVXPersistResourceKey> Keys(const cJQUICreateKivoTaskArchetypes* panel) {
        std::vector<cVXPersistResourceKey> keys;
        for (const auto& entry : panel->Entries()) {
            keys.push_back(entry->AsIQVSkinEntryBase()->GetKey());
        }
        return keys;
    }
    // Paints until every queued thumbnail is drawn.
    void PaintAll() {
        // One thumbnail is drawn every second paint, so 64 paints empty a queue of up to 32.
        for (int frame = 0; frame < 64; ++frame) {
            editor->VXPaint();
        }
    }
    // Gives null when there is no current action or when it is of another kind. The local
    // reference is released on return, so the pointer is good only as long as the history keeps
    // the action.
    cJQActionFaceArchetype* Current() {
        cKJAutoRefCount<cJQActionFaceArchetype> action;
        if (nPendra::cIJQUndoable* current = editor->CurrentAction()) {
            current->QueryInterface(cJQActionFaceArchetype::kIID, action.AsPPVoidParam());
        }
        return action;
    }
    // Sets the toggle directly, which also makes it possible to switch a region off and leave none
    // on. It returns nothing because ASSERT_TRUE can only be used in a function returning void.
    void Press(uint32_t id, bool on) {
        cKJAutoRefCount<cIVXWinBtn> button;
        ASSERT_TRUE(Control(id)->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()));
        on ? button->ToggleOn() : button->ToggleOff();
    }
};

TEST_F(EditorArchetypes, EachRegionListsTheArchetypesAndShowsTheCellsAsTheirThumbnailsAreDrawn) {
    struct tCase {
        uint32_t button;
        uint8_t camera;
    };
    // Pairs each region's button with the camera its thumbnails must ask for. The archetypes are
    // the same two in all regions; only the view differs.
    const tCase kCases[] = {{0x4221, 17}, {0x4222, 11}, {0x4223, 9}, {0x4224, 8}, {0x4225, 12}, {0x4226, 13}};
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    cQVLID tone;
    tone.FromString("b9a94827-7544-450c-a8f4-6f643ae89a71");
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.button);
        // Cleared for each region, so the two requests and two preview updates counted below
        // belong to this click.
        faceController->mRequests.clear();
        faceController->mCalls.clear();
        ASSERT_TRUE(Click(c.button));
        EXPECT_TRUE(IsOn(c.button));
        EXPECT_TRUE(IsOn(0x4102)) << "the tab stays pressed";
        EXPECT_EQ(Keys(panel), (std::vector<cVXPersistResourceKey>{Archetype(37), Archetype(38)}));
        std::vector<int> shownAt;
        for (int frame = 1; frame <= 6; ++frame) {
            // Before each paint, the number of visible cells must equal the number of thumbnails
            // drawn so far, so no cell shows up ahead of its picture.
            EXPECT_EQ(CellShown(0) + CellShown(1), int(shownAt.size())) << "frame " << frame;
            editor->VXPaint();
            // The size of shownAt is the index of the next cell expected. It is 0 until paint 2, 1
            // until paint 4, and then 2, a cell that stays hidden because only two archetypes are
            // listed.
            if (CellShown(shownAt.size())) {
                shownAt.push_back(frame);
            }
        }
        EXPECT_EQ(shownAt, (std::vector<int>{2, 4})) << "one thumbnail every second paint";
        EXPECT_FALSE(CellShown(2));
        ASSERT_EQ(faceController->mRequests.size(), 2u);
        for (std::size_t index = 0; index < 2; ++index) {
            const nPendra::cJQImageGenData& request = faceController->mRequests[index];
            EXPECT_EQ(request.cameraSetting, c.camera);
            EXPECT_EQ(request.imageKind, 3);
            EXPECT_EQ(request.itemKey, Archetype(37 + uint32_t(index)));
            EXPECT_EQ(request.age, 8);
            EXPECT_EQ(request.gender, 1);
            EXPECT_EQ(request.skinToneId, tone);
            EXPECT_TRUE(request.width == 128 || request.width == 256);
            EXPECT_EQ(request.width, request.height);
        }
        // Each new render puts the preview's face back.
        EXPECT_EQ(std::count(faceController->mCalls.begin(), faceController->mCalls.end(),
                             "UpdatePreviewKivo " + std::to_string(controller().mPreview->ActiveCategory()) +
                                 " 0 0"),
                  2);
    }
    // The thumbnail is the controller's picture fitted to the mask.
    cKJAutoRefCount<cIVXWinBMP> picture;
    // Looks inside the first cell's window for the child with id 5, which holds the picture.
    ASSERT_TRUE(Control(0 | nPendra::cJQFacePanel::kCellBit)
                    ->GetChildAsRecursive(5, cIVXWinBMP::kIID, picture.AsPPVoidParam()));
    cKJAutoRefCount<cIVXBuffer> drawn;
    EXPECT_TRUE(picture->GetBMP(cIVXBuffer::kIID, drawn.AsPPVoidParam()));
    EXPECT_NE(drawn, nullptr);
}

TEST_F(EditorArchetypes, WithoutARegionNothingIsListedPaintedOrEdited) {
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    PaintAll();
    ASSERT_TRUE(CellShown(0));
    // Switches all six regions off, a state in which the panel has neither a mask for an edit nor
    // a camera for a thumbnail.
    for (uint32_t id = 0x4221; id <= 0x4226; ++id) {
        Press(id, false);
    }
    const Strings stack = Stack();
    const std::size_t history = editor->GetHistorySize();
    const std::size_t requests = faceController->mRequests.size();
    // A value no edit has produced. If Paint wrote the amounts with no region on, the slider would
    // not still read 30.
    Slider(0)->SetValue(30, false);
    editor->VXPaint();
    EXPECT_EQ(SliderValue(0), 30) << "a slider was painted";
    Drag(0, 60);
    EXPECT_EQ(Stack(), stack);
    EXPECT_EQ(editor->GetHistorySize(), history);
    // The old entries and the shown cell go away with this listing, and the paints that follow
    // must not ask for further thumbnails.
    panel->OnChange(editor);
    EXPECT_TRUE(panel->Entries().empty());
    EXPECT_FALSE(CellShown(0));
    PaintAll();
    EXPECT_EQ(faceController->mRequests.size(), requests);
    EXPECT_FALSE(CellShown(0));
}

// Follows one action through several drags. Moving the same slider again changes that action,
// returning to its start value undoes it, and another region starts a new action with its own
// mask.
TEST_F(EditorArchetypes, OneDragIsOneUndoStepUnderItsRegionsMask) {
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    PaintAll();
    const Strings start = Stack();
    const std::size_t history = editor->GetHistorySize();
    // Appends lines to a copy of the starting stack, so each expectation names only what the edits
    // have added.
    const auto with = [&start](Strings more) {
        Strings lines = start;
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };

    // 75, then on to 40 in the same action; back to 0 from a start of 0 undoes it.
    Drag(0, 75);
    ASSERT_EQ(editor->GetHistorySize(), history + 1);
    cJQActionFaceArchetype* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->Mask(), "eyes;cheekbones;");
    EXPECT_EQ(first->StartValue(), 0.0F);
    EXPECT_EQ(first->Value(), 75u);
    // An edit leaves two operations: the region's mask, then the archetype with the slider's
    // hundredths as its amount, so 75 becomes 0.75.
    EXPECT_EQ(Stack(), with({"0 eyes;cheekbones; 0.00", "1 " + kRound + " 0.75"}));
    EXPECT_STREQ(faces->CurrentRegionMask(), "eyes;cheekbones;") << "the geometry was not updated";
    // The second drag replaces the amount inside the same action, so the history does not grow and
    // the stack has 0.40 in place of 0.75.
    Drag(0, 40);
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    EXPECT_EQ(Current(), first);
    EXPECT_EQ(Stack(), with({"0 eyes;cheekbones; 0.00", "1 " + kRound + " 0.40"}));
    // The action began at 0, so 0 brings nothing new and the action is undone. It stays in the
    // history for redo, which is why the size does not drop.
    Drag(0, 0);
    EXPECT_NE(Current(), first);
    EXPECT_EQ(editor->GetHistorySize(), history + 1) << "kept as the redo step";
    EXPECT_TRUE(IsEnabled(0x40B001));
    EXPECT_EQ(Stack(), start);

    // The same archetype in two regions: two actions, each with its mask.
    Drag(0, 75);
    ASSERT_TRUE(Click(0x4224));
    const Strings beforeNose = Stack();
    Drag(0, 50);
    // The drag to 75 took the place of the undone step, and the nose drag came after it, so two
    // edits have been added and not three.
    ASSERT_EQ(editor->GetHistorySize(), history + 2);
    cJQActionFaceArchetype* nose = Current();
    ASSERT_NE(nose, nullptr);
    EXPECT_STREQ(nose->Mask(), "nose;");
    EXPECT_EQ(Stack(), with({"0 eyes;cheekbones; 0.00", "1 " + kRound + " 0.75", "0 nose; 0.00",
                             "1 " + kRound + " 0.50"}));

    // The cell's button: full, then nothing more.
    ASSERT_TRUE(Click(0 | kButtonBit));
    // The button acts like a drag to 100 and continues the nose action, so the history keeps its
    // size.
    EXPECT_EQ(SliderValue(0), 100);
    EXPECT_EQ(nose->Value(), 100u);
    const Strings full = Stack();
    EXPECT_EQ(full.back(), "1 " + kRound + " 1.00");
    ASSERT_TRUE(Click(0 | kButtonBit));
    EXPECT_EQ(Stack(), full);
    EXPECT_EQ(editor->GetHistorySize(), history + 2);

    // One undo takes back both the nose drag to 50 and the button's 100, as they are one action.
    // The eyes edit below it stays.
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Stack(), beforeNose);
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_EQ(Stack(), full);
    EXPECT_EQ(panel->Entries().size(), 2u);
}

TEST_F(EditorArchetypes, PaintShowsTheAmountUnderTheSameMaskAndIgnoresNotificationsMeanwhile) {
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    PaintAll();
    Drag(0, 75);
    // Both sliders get a wrong value first, so the numbers read after the paint can only come from
    // the paint itself.
    Slider(0)->SetValue(10, false);
    Slider(1)->SetValue(10, false);
    editor->VXPaint();
    EXPECT_EQ(SliderValue(0), 75);
    EXPECT_EQ(SliderValue(1), 0) << "the other archetype is not on top";

    // A notification that arrives while Paint runs (here from inside the render) does nothing.
    ASSERT_TRUE(Click(0x4223));
    const Strings stack = Stack();
    const std::size_t history = editor->GetHistorySize();
    // The hook runs while the controller renders a thumbnail, which happens inside Paint. The
    // region click just before has queued new thumbnails, so the paints do reach it.
    faceController->mDuringImage = [this] { Drag(1, 90); };
    PaintAll();
    // Removed before the next region is painted, or its thumbnails would run the drag again.
    faceController->mDuringImage = nullptr;
    EXPECT_EQ(Stack(), stack);
    EXPECT_EQ(editor->GetHistorySize(), history);

    // Under another region's mask every slider shows 0.
    ASSERT_TRUE(Click(0x4225));
    // The amount of 75 belongs to the eyes' mask. This region has another one, so the slider reads
    // 0 although the archetype is still in the stack.
    PaintAll();
    EXPECT_EQ(SliderValue(0), 0);
    EXPECT_EQ(SliderValue(1), 0);
}

// Adds a package of 21 archetypes to the sample's two and sets the grid's size by hand, so the
// number of cells on a page is known.
class EditorArchetypesPaging : public EditorArchetypes {
protected:
    void SetUp() override {
        EditorArchetypes::SetUp();
        const std::string folder = program->Layout().userDataDir + "Downloads/";
        persist = QV::PersistSystem();
        KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                           nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
        ASSERT_TRUE(nQVSampleGame::WriteArchetypePackage(folder + "PagingFaces.package", 21));
        ASSERT_TRUE(persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                   folder.c_str(), "PagingFaces",
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
        ASSERT_NE(bins, nullptr);
        // Drops the bins the catalog holds once the package is registered. The panel opened later
        // then lists the package's archetypes beside the sample's.
        bins->RemoveAllBins();
    }
    void TearDown() override {
        // The base class cleans up first, before the package is unregistered.
        EditorArchetypes::TearDown();
        // TearDown also runs when an assertion has stopped SetUp, so the package may not have been
        // created.
        if (package != nullptr) {
            persist->AsIVXPersistResourceManager()->UnregisterDBSegment(package);
            // Empties the catalog again, so no bin read from the package outlives it.
            bins->RemoveAllBins();
        }
    }
    // The grid made to hold `columns` × `rows` cells of the script's 124 x 104.
    void GridOf(int32_t width, int32_t height) { Control(0x4701)->SetArea(8, 8, 8 + width, 8 + height); }

    cIQVPersistSystem* persist = nullptr;
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    cKJAutoRefCount<cIVXPersistDBSegment> package;
};

TEST_F(EditorArchetypesPaging, TwentyThreeArchetypesOnPagesOfEight) {
    // 496 by 208 holds four columns and two rows of 124 by 104 cells, which makes eight to a page.
    GridOf(4 * 124, 2 * 104);
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->PageSize(), 8u);
    ASSERT_EQ(panel->Entries().size(), 23u) << "the sample's two and the package's 21";
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    ASSERT_TRUE(Control(0x4705)->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()));
    int32_t minimum = -1;
    int32_t maximum = -1;
    int32_t visible = -1;
    bar->GetMinimumValue(minimum);
    bar->GetMaximumValue(maximum);
    bar->GetVisibleRange(visible);
    EXPECT_EQ(minimum, 0);
    // 23 archetypes on pages of eight make three pages. The bar's range ends at 3 with one page
    // visible, so its last position is 2.
    EXPECT_EQ(maximum, 3);
    EXPECT_EQ(visible, 1);
    EXPECT_FALSE(IsEnabled(0x4703));
    EXPECT_TRUE(IsEnabled(0x4704));
    ASSERT_TRUE(Click(0x4704));
    ASSERT_TRUE(Click(0x4704));
    EXPECT_EQ(panel->PageStart(), 16u);
    // The third page starts at 2 × 8 = 16 and has the remaining 23 − 16 = 7 archetypes.
    EXPECT_EQ(panel->SlotCount(), 7u);
    EXPECT_EQ(panel->QueuedThumbnails(), 7u);
    EXPECT_FALSE(IsEnabled(0x4704));
    EXPECT_EQ(bar->GetValue(), 2);
    // Two paints draw one thumbnail, taking the queue from 7 to 6. Laying the page out again would
    // bring it back to 7, which is how the next check tells whether that happened.
    editor->VXPaint();
    editor->VXPaint();
    ASSERT_EQ(panel->QueuedThumbnails(), 6u);
    // The bar's notification for the page shown changes nothing.
    editor->VXOnCommand(nPendra::cJQTaskPanel::kScrollBarMessage, 0x4705);
    EXPECT_EQ(panel->QueuedThumbnails(), 6u);
    EXPECT_EQ(panel->PageStart(), 16u);
    // With true the bar reports its new value, so the panel goes back to the first page and queues
    // all eight of its cells.
    bar->SetValue(0, true);
    EXPECT_EQ(panel->PageStart(), 0u);
    EXPECT_EQ(panel->QueuedThumbnails(), 8u);
}

TEST_F(EditorArchetypesPaging, AGridSmallerThanACellShowsNothingAndDividesByNothing) {
    // 100 is less than a cell's width of 124 and 50 less than its height of 104, so no column or
    // row fits and the page size is 0.
    GridOf(100, 50);
    cJQUICreateKivoTaskArchetypes* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->PageSize(), 0u);
    EXPECT_EQ(panel->SlotCount(), 0u);
    EXPECT_FALSE(IsEnabled(0x4703));
    EXPECT_FALSE(IsEnabled(0x4704));
    EXPECT_FALSE(IsShown(0x4705));
    // Sends the scroll notification, then the next-page click, with a page size of 0. Neither may
    // divide by it or queue a thumbnail.
    editor->VXOnCommand(nPendra::cJQTaskPanel::kScrollBarMessage, 0x4705);
    ASSERT_TRUE(Click(0x4704));
    PaintAll();
    EXPECT_TRUE(faceController->mRequests.empty());
}

// Needs no editor: the action is made directly from an empty entry, which is enough to check its
// keys, values and interface ids.
TEST(EditorArchetypeAction, AnswersItsIdsAndKeepsWhatItWasMadeWith) {
    cKJAutoRefCount<nQVMKRCore::cQVFaceArchetypeEntry> entry(new nQVMKRCore::cQVFaceArchetypeEntry());
    cKJAutoRefCount<cJQActionFaceArchetype> action(new cJQActionFaceArchetype(entry, "nose;", 0.25F));
    cJQActionFaceArchetype other(entry, "nose;", 0.0F);
    // The entry and the mask are the same, yet each action has a snapshot key of its own, so two
    // edits of one region do not share a stored stack.
    EXPECT_NE(action->SnapshotKey(), other.SnapshotKey());
    EXPECT_EQ(action->Archetype(), static_cast<nQVMKRCore::cIQVFaceArchetypeEntry*>(entry));
    EXPECT_STREQ(action->Mask(), "nose;");
    EXPECT_EQ(action->StartValue(), 0.25F);
    // The value starts at 0 and is not derived from the start value of 0.25.
    EXPECT_EQ(action->Value(), 0u);
    EXPECT_TRUE(action->IsUndoable());
    EXPECT_TRUE(action->IsCollapsible());
    for (uint32_t iid : {1u, 0xED2219E8u, 0x4D250D85u}) {
        void* out = nullptr;
        EXPECT_TRUE(action->QueryInterface(iid, &out)) << iid;
        // A successful QueryInterface adds a reference, which is given back here so that the
        // action is still freed by its owner.
        action->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(action->QueryInterface(0x6D24DCD4, &out));
    EXPECT_EQ(out, nullptr);
}

} // namespace
} // namespace nJQEditorTest
