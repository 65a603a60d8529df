// The modifiers panel on the editor, over the sample's editor content and the real face system.
#include "app/editor/JQUICreateKivoTaskModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/editor/JQFaceActions.h"
#include "app/editor/tests/JQFacePanelTestSupport.h"
#include "family/charcore/tools/QVSampleFaceEditorContent.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionFaceModifier;
using nPendra::cJQUICreateKivoTaskModifiers;

constexpr uint32_t kNoseMode = 23;
constexpr uint32_t kMinus = cJQUICreateKivoTaskModifiers::kMinusBit;
constexpr uint32_t kPlus = cJQUICreateKivoTaskModifiers::kPlusBit;
const std::string kNose = "7f00e001-0000-0000-0000-0000000000a2";

// Fixture for the modifiers panel: tests drive it through the slider and the two step buttons of a
// cell, then read the result back from the face system, so a wrong push is caught even when the
// slider looks right.
class EditorModifiers : public FacePanelTest {
protected:
    cJQUICreateKivoTaskModifiers* Open(uint32_t mode = kNoseMode) {
        return FacePanelTest::Open<cJQUICreateKivoTaskModifiers>(mode);
    }
    static std::vector<uint32_t> Listed(const cJQUICreateKivoTaskModifiers* panel) {
        std::vector<uint32_t> instances;
        for (const auto& entry : panel->Entries()) {
            instances.push_back(entry->AsIQVSkinEntryBase()->GetKey().instance);
        }
        return instances;
    }
    std::string Tip(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cKJString tip;
        if (Control(id) == nullptr ||
            !Control(id)->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
            !button->GetTipText(tip)) {
            return "<none>";
        }
        return std::string(tip);
    }
    // Any failing step, from a missing control to a button without a picture, gives 0, which no
    // test here expects as a width.
    uint32_t PictureWidth(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cIVXBuffer* picture = nullptr;
        return Control(id) != nullptr &&
                       Control(id)->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
                       button->GetBuffer(picture) && picture != nullptr
                   ? picture->Width()
                   : 0;
    }
    float Amount() { return faces->ModifierAmount(kNose.c_str()); }
    // Null when there is no current action or when it is of another kind. The local reference ends
    // with the call, so the pointer is good only while the editor's history holds the action.
    cJQActionFaceModifier* Current() {
        cKJAutoRefCount<cJQActionFaceModifier> action;
        if (nPendra::cIJQUndoable* current = editor->CurrentAction()) {
            current->QueryInterface(cJQActionFaceModifier::kIID, action.AsPPVoidParam());
        }
        return action;
    }
};

TEST_F(EditorModifiers, EachRegionListsItsGroupWithTheTwoPicturesAndTheCaption) {
    cJQUICreateKivoTaskModifiers* panel = Open();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(Listed(panel), std::vector<uint32_t>{nQVSampleGame::kNoseModifier}) << "E-A1 is of group 5";
    EXPECT_TRUE(CellShown(0)) << "shown at once: nothing is rendered";
    EXPECT_FALSE(CellShown(1));
    // A button's id is the cell's index combined with the bit of its side; the 0 is written out to
    // show that this is the first cell.
    EXPECT_EQ(PictureWidth(0 | kMinus), 32u);
    EXPECT_EQ(PictureWidth(0 | kPlus), 32u);
    EXPECT_EQ(Tip(0 | kMinus), "Nose length");
    EXPECT_EQ(Tip(0 | kPlus), "Nose length");
    EXPECT_TRUE(IsOn(0x4103));

    ASSERT_TRUE(Click(0x4226));
    EXPECT_EQ(Listed(panel), std::vector<uint32_t>{nQVSampleGame::kJawModifier});
    EXPECT_EQ(Tip(0 | kMinus), "Jaw width");
    // This region has no modifier, so the list becomes empty and the first cell must be hidden
    // again, not left with the jaw's content.
    ASSERT_TRUE(Click(0x4221));
    EXPECT_TRUE(panel->Entries().empty());
    EXPECT_FALSE(CellShown(0));

    // A change of the character lists again and aims the camera at the face.
    ASSERT_TRUE(Click(0x4224));
    // Calls recorded while the panel was opened and the regions were clicked are dropped, so the
    // comparison below sees only what OnChange sends.
    faceController->mCalls.clear();
    panel->OnChange(editor);
    EXPECT_EQ(Listed(panel), std::vector<uint32_t>{nQVSampleGame::kNoseModifier});
    EXPECT_EQ(faceController->mCalls, std::vector<std::string>{"SetLookatTarget 8 1 2"});
}

TEST_F(EditorModifiers, TheSliderShowsTheRawAmountAgainstTheLimits) {
    struct tCase {
        float amount;
        int32_t slider;
    };
    // E-A2: positive limit 2.0, negative limit -0.5.
    const tCase kCases[] = {{0.0F, 50}, {2.0F, 100}, {-0.5F, 0}, {1.0F, 75}, {-0.25F, 25}, {3.0F, 100}};
    ASSERT_NE(Open(), nullptr);
    // Each side of the middle is scaled by its own limit. For 1.0, 1.0 / 2.0 is half of the upper
    // side, so 50 + 25 = 75; for -0.25, half of the lower side gives 50 - 25 = 25. 3.0 lies beyond
    // the limit and stays at 100.
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.amount);
        // Pushed operations add up, so without the reset each case would start from the amount of
        // the one before.
        nPendra::ResetPreviewFace(true);
        if (c.amount != 0.0F) {
            faces->PushModifierOperation(kNose.c_str(), c.amount);
        }
        // The slider is first put somewhere other than the expected value, so the check passes
        // only if the paint really moves it.
        Slider(0)->SetValue(c.slider == 50 ? 10 : 50, false);
        editor->VXPaint();
        EXPECT_EQ(SliderValue(0), c.slider);
    }
}

TEST_F(EditorModifiers, SliderEditsAndStepsMoveTheModifierInOneAction) {
    ASSERT_NE(Open(), nullptr);
    editor->VXPaint();
    ASSERT_EQ(SliderValue(0), 50);
    const std::size_t history = editor->GetHistorySize();
    const auto start = Stack();

    // 75 is (75 - 50) / 50 = 0.5 of the upper side, and 0.5 x 2.0 gives the amount 1.0.
    Drag(0, 75);
    ASSERT_EQ(editor->GetHistorySize(), history + 1);
    cJQActionFaceModifier* action = Current();
    ASSERT_NE(action, nullptr);
    EXPECT_NEAR(Amount(), 1.0F, 1e-5) << "0.5 x PL";
    // A second edit joins the current action instead of adding one. What is pushed is the
    // difference between the new and the old amount, since the face system sums the operations.
    Drag(0, 25);
    EXPECT_EQ(Current(), action);
    EXPECT_NEAR(Amount(), -0.25F, 1e-5) << "pushed 0.5 x NL - 0.5 x PL = -1.25";
    EXPECT_EQ(action->Value(), 25u);

    struct tMiddle {
        int32_t value;
        bool middle;
    };
    // Values within 2 of the middle count as the middle: 48 and 52 give exactly zero, while 47
    // gives (47 - 50) / 50 = -0.06 of the negative limit's size, an amount of -0.03.
    for (const tMiddle& c : {tMiddle{48, true}, tMiddle{52, true}, tMiddle{47, false}}) {
        SCOPED_TRACE(c.value);
        // Going to 30 first takes the amount to -0.2, so a zero afterwards must come from the next
        // drag and is not left over.
        Drag(0, 30);
        Drag(0, c.value);
        if (c.middle) {
            EXPECT_NEAR(Amount(), 0.0F, 1e-5);
        } else {
            EXPECT_NEAR(Amount(), -0.06F * 0.5F, 1e-5);
        }
    }

    // Steps of 5 stop at the ends; a step that changes nothing sends nothing.
    Drag(0, 3);
    // From 3 a full step would lead to -2, so the slider stops at 0 and the amount at the negative
    // limit.
    ASSERT_TRUE(Click(0 | kMinus));
    EXPECT_EQ(SliderValue(0), 0);
    EXPECT_NEAR(Amount(), -0.5F, 1e-5);
    const auto atBottom = Stack();
    ASSERT_TRUE(Click(0 | kMinus));
    EXPECT_EQ(Stack(), atBottom);
    Drag(0, 98);
    // Likewise 98 + 5 would be 103, and the slider stops at 100.
    ASSERT_TRUE(Click(0 | kPlus));
    EXPECT_EQ(SliderValue(0), 100);
    EXPECT_NEAR(Amount(), 2.0F, 1e-5);
    const auto atTop = Stack();
    ASSERT_TRUE(Click(0 | kPlus));
    EXPECT_EQ(Stack(), atTop);
    // All the drags and steps since the start share one history entry, so a single undo takes back
    // the lot.
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    EXPECT_EQ(Current(), action);

    // Undo brings back the stack from before the action; redo moves the modifier to where it ended.
    ASSERT_TRUE(editor->UndoAction());
    // The stack is compared as well as the amount, because operations that cancel each other would
    // also sum to zero.
    EXPECT_EQ(Stack(), start);
    EXPECT_NEAR(Amount(), 0.0F, 1e-5);
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_NEAR(Amount(), 2.0F, 1e-5);
}

TEST_F(EditorModifiers, AnEditEndingWhereItBeganStaysInTheHistory) {
    ASSERT_NE(Open(), nullptr);
    editor->VXPaint();
    const std::size_t history = editor->GetHistorySize();
    // The two drags push 1.0 and then -1.0. The sum is back at zero, yet the action is kept and
    // can still be undone.
    Drag(0, 75);
    Drag(0, 50);
    EXPECT_EQ(editor->GetHistorySize(), history + 1);
    ASSERT_NE(Current(), nullptr);
    EXPECT_NEAR(Amount(), 0.0F, 1e-5);
    EXPECT_FALSE(IsEnabled(0x40B001));
    EXPECT_TRUE(IsEnabled(0x40B000));
}

TEST(EditorModifierArithmetic, LimitsThatCannotBeDividedByGiveTheMiddleAndFiniteDeltas) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    struct tCase {
        const char* name;
        float amount;
        float positive;
        float negative;
        float position;
    };
    // Position is the amount over the limit of its own side, held to -1..1: 5.0 / 2.0 = 2.5
    // becomes 1. A limit of zero, NaN or infinity, or a NaN amount, gives 0, the middle.
    const tCase kCases[] = {
        {"within", 1.0F, 2.0F, -0.5F, 0.5F},
        {"negative", -0.25F, 2.0F, -0.5F, -0.5F},
        {"beyond", 5.0F, 2.0F, -0.5F, 1.0F},
        {"zero positive limit", 1.0F, 0.0F, -0.5F, 0.0F},
        {"NaN positive limit", 1.0F, kNaN, -0.5F, 0.0F},
        {"infinite negative limit", -1.0F, 2.0F, -kInfinity, 0.0F},
        {"zero negative limit", -1.0F, 2.0F, 0.0F, 0.0F},
        {"NaN amount", kNaN, 2.0F, -0.5F, 0.0F},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const float p = nPendra::nFaceModifier::Position(c.amount, c.positive, c.negative);
        EXPECT_FLOAT_EQ(p, c.position);
        // Side must stay finite for each of the bad limits too, because a NaN or infinite delta
        // would spoil every later sum.
        for (float x : {-1.0F, -0.5F, 0.0F, 0.5F, 1.0F}) {
            EXPECT_TRUE(std::isfinite(nPendra::nFaceModifier::Side(x, c.positive, c.negative)));
        }
    }
    struct tSlider {
        float position;
        uint32_t value;
    };
    // The value is 50 + 50 x position with the fraction cut off: 0.999 gives 99.95 and so 99, and
    // only a full 1.0 reaches 100. Positions outside -1..1 are held to the ends, and NaN gives 50.
    for (const tSlider& c : {tSlider{-1.0F, 0}, tSlider{0.0F, 50}, tSlider{0.999F, 99}, tSlider{1.0F, 100},
                             tSlider{-3.0F, 0}, tSlider{4.0F, 100}, tSlider{kNaN, 50}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(nPendra::nFaceModifier::SliderValue(c.position), c.value);
    }
    EXPECT_EQ(nPendra::nFaceModifier::SliderPosition(500), 1.0F) << "values above 100 count as 100";
}

TEST(EditorModifierAction, AnswersItsIdsAndHoldsItsModifier) {
    cKJAutoRefCount<nQVMKRCore::cQVFaceModifierEntry> entry(new nQVMKRCore::cQVFaceModifierEntry());
    cKJAutoRefCount<cJQActionFaceModifier> action(new cJQActionFaceModifier(entry));
    EXPECT_EQ(action->Modifier(), static_cast<nQVMKRCore::cIQVFaceModifierEntry*>(entry));
    EXPECT_EQ(action->Value(), 0u);
    EXPECT_TRUE(action->IsUndoable());
    EXPECT_TRUE(action->IsCollapsible());
    for (uint32_t iid : {1u, 0xED2219E8u, 0x6D24DCD4u}) {
        void* out = nullptr;
        EXPECT_TRUE(action->QueryInterface(iid, &out)) << iid;
        // A successful query adds a reference, which is given back here; the failing query at the
        // end adds none.
        action->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(action->QueryInterface(0x4D250D85, &out));
}

} // namespace
} // namespace nJQEditorTest
