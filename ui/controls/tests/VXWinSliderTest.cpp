/*
 * Tests a slider and a scroll bar that share one value model: the position is held as a fraction
 * of the range, and the value is worked out from it. Direct calls check that arithmetic, the
 * layout, the line and page counts and the image cells; mouse input checks dragging and holding a
 * button. Both controls report to their parent window by command messages, which the recording
 * parents keep for the tests to count or time. While a button is held, the tests call Plot on each
 * pass, because the repeated steps are made during painting. The last test builds both controls
 * through the factory.
 */
#include "ui/controls/VXWinSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "framework/KJCOMDllDirector.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

// The message type under which the controls report to their parent; mData1 then holds the code,
// such as kValueChanged, and mData2 the control's ID.
constexpr uint32_t kCommand = 3;
using Clock = std::chrono::steady_clock;

// A parent that notes when each value-changed command arrived.
class TimedParent : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kCommand && message.mData1 == cVXWinSlider::kValueChanged) {
            changes.push_back(Clock::now());
        }
        return RecordingWin::DoMessage(message);
    }
    std::vector<Clock::time_point> changes;
};

template <typename Base> class Seen : public Base {
public:
    bool DoMessage(cVXMessage& message) override {
        seen.push_back(message.mType);
        return Base::DoMessage(message);
    }
    bool InvalidateSelfAndParents() override {
        ++invalidations;
        return Base::InvalidateSelfAndParents();
    }
    bool Saw(uint32_t type) const { return std::find(seen.begin(), seen.end(), type) != seen.end(); }
    std::vector<uint32_t> seen;
    int invalidations = 0;
};

class VXWinSlider : public ControlsTest {
protected:
    // Direction 1 lays the control out horizontally and 2 vertically. It is set before the area,
    // and Init comes last, once the control has its parent.
    template <typename Control> Control* Add(cIVXWin* parent, int32_t direction, const cKJRect& area) {
        Control* control = Own(new Control());
        control->SetDirection(cIVXWinSlider::tSliderWindowDirection(direction));
        control->SetArea(area);
        control->SetID(0x51);
        EXPECT_TRUE(parent->ChildAdd(control));
        control->Init();
        return control;
    }
    std::vector<cVXMessage> Commands(RecordingWin* parent, uint32_t code) {
        std::vector<cVXMessage> found;
        for (const cVXMessage& message : parent->Of(kCommand)) {
            if (message.mData1 == code) {
                found.push_back(message);
            }
        }
        return found;
    }
};

} // namespace

TEST_F(VXWinSlider, SetValueStoresAPercentageAndNotifiesOnceForEachChange) {
    cVXWinSlider* slider = Add<cVXWinSlider>(background, 1, {10, 10, 210, 26});
    EXPECT_EQ(slider->GetMinimumValue(), 0);
    EXPECT_EQ(slider->GetMaximumValue(), 32);
    EXPECT_EQ(slider->GetPercentage(), 0.0f);
    EXPECT_EQ(slider->GetValue(), 0);

    // 16 in the range 0 to 32 is stored as 0.5.
    EXPECT_TRUE(slider->SetValue(16));
    EXPECT_EQ(slider->GetPercentage(), 0.5f);
    const std::vector<cVXMessage> changes = Commands(background, cVXWinSlider::kValueChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mData2, 0x51u);
    EXPECT_EQ(changes[0].mData3, 0u);
    EXPECT_FALSE(slider->SetValue(16));
    EXPECT_EQ(Commands(background, cVXWinSlider::kValueChanged).size(), 1u);

    // Values out of range are clamped; 15.68 rounds to 16.
    EXPECT_TRUE(slider->SetValue(99));
    EXPECT_EQ(slider->GetValue(), 32);
    EXPECT_TRUE(slider->SetPercentage(0.49f));
    EXPECT_EQ(slider->GetValue(), 16);

    // A new maximum keeps the thumb where it is and changes the value.
    slider->SetPercentage(0.5f);
    const int32_t thumb = slider->GetThumbPosition();
    // The fraction of 0.5 stays as it is, so doubling the maximum doubles the value: 0.5 x 64 =
    // 32.
    slider->SetMaximumValue(64);
    EXPECT_EQ(slider->GetThumbPosition(), thumb);
    EXPECT_EQ(slider->GetValue(), 32);

    // An empty range puts the thumb at its start and reads the minimum.
    slider->SetMinimumValue(64);
    EXPECT_EQ(slider->GetValue(), 64);
    // With minimum and maximum both 64 there is no span to divide by. The call still returns true,
    // because the fraction drops from 0.5 to 0.
    EXPECT_TRUE(slider->SetValue(10));
    EXPECT_EQ(slider->GetPercentage(), 0.0f);
    EXPECT_EQ(slider->GetValue(), 64);
}

// A handler that sets the value again while the first change is reported.
class NestingParent : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kCommand && slider != nullptr) {
            nested = slider->SetValue(3);
        }
        return RecordingWin::DoMessage(message);
    }
    cVXWinSlider* slider = nullptr;
    // Starts true so that the test also fails if the handler never ran.
    bool nested = true;
};

TEST_F(VXWinSlider, ANestedSetValueIsRefused) {
    NestingParent* parent = Own(new NestingParent(manager, 0x405060));
    ASSERT_TRUE(background->ChildAdd(parent));
    cVXWinSlider* slider = Add<cVXWinSlider>(parent, 1, {10, 10, 210, 26});
    parent->slider = slider;
    // The outer call sends its command while it is still running, the handler's SetValue(3) comes
    // back false, and the outer 8 stands. Without the refusal the value would change again in the
    // middle of its own report.
    EXPECT_TRUE(slider->SetValue(8));
    EXPECT_FALSE(parent->nested);
    EXPECT_EQ(slider->GetValue(), 8);
}

TEST_F(VXWinSlider, AVerticalSliderGrowsUpwardAndAVerticalScrollBarDownward) {
    cVXWinSlider* slider = Add<cVXWinSlider>(background, 2, {10, 10, 26, 110});
    // The slider's minimum lies at the lower end, so the thumb starts at 100 - 16 = 84.
    EXPECT_EQ(slider->GetThumbRect(), (cKJRect{0, 84, 16, 100}));
    slider->SetValue(32);
    EXPECT_EQ(slider->GetThumbRect().top, 0);

    cVXWinScrollbar* bar = Add<cVXWinScrollbar>(background, 2, {40, 10, 56, 110});
    // The bar's minimum lies at the upper end, right below its 16-long button. At the maximum the
    // thumb rests against the other button, with its top at 68.
    EXPECT_EQ(bar->GetThumbRect(), (cKJRect{0, 16, 16, 32}));
    bar->SetValue(32);
    EXPECT_EQ(bar->GetThumbRect().top, 100 - 16 - 16);
}

TEST_F(VXWinSlider, DraggingKeepsTheThumbCentreUnderThePointerAndTheReleaseIsReported) {
    cVXWinSlider* slider = Add<cVXWinSlider>(background, 1, {100, 100, 300, 116});
    // The thumb can travel 200 - 16 = 184 pixels, so a maximum of 184 makes one pixel worth one
    // value. The press at 108 lands on x 8, the middle of the thumb at value 0.
    slider->SetMaximumValue(184);
    ASSERT_TRUE(program->XInput(108, 108, "mousedown 1 mousemove --window $w 150 108 sleep 0.2 mouseup 1",
                                [&] { return !Commands(background, cVXWinSlider::kReleased).empty(); }))
        << "the release never arrived";
    // The thumb (16 wide) centred on x 50 of the slider starts at 42, one value per pixel.
    EXPECT_EQ(slider->GetThumbRect().left + 8, 50);
    EXPECT_EQ(slider->GetValue(), 42);
    EXPECT_GE(Commands(background, cVXWinSlider::kValueChanged).size(), 1u);
    const std::vector<cVXMessage> releases = Commands(background, cVXWinSlider::kReleased);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].mData2, 0x51u);
    EXPECT_FALSE(slider->VXAmCapturing());
}

TEST_F(VXWinSlider, KeysReachTheTarget) {
    cVXWinScrollbar* bar = Add<cVXWinScrollbar>(background, 1, {10, 10, 210, 26});
    cVXMessage down{cIVXWin::kWinMsgKeyDown, 0x26, 2, 0};
    bar->DoMessage(down);
    const std::vector<cVXMessage> keys = background->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mData1, 0x26u);
    EXPECT_EQ(keys[0].mData2, 2u);
}

TEST_F(VXWinSlider, LineAndPageSizesAndCounts) {
    cVXWinScrollbar* bar = Add<cVXWinScrollbar>(background, 2, {10, 10, 26, 210});
    uint32_t lines = 0, pages = 0;
    bar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(lines, 32u);
    EXPECT_EQ(pages, 32u);
    bar->SetMinMax(0, 100);
    // A size is turned into a count: a range of 100 with pages of 10 gives 10 pages. A size of 0
    // is refused, as it cannot divide the range.
    EXPECT_TRUE(bar->SetPageSize(10));
    EXPECT_TRUE(bar->SetLineSize(10));
    bar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(pages, 10u);
    EXPECT_EQ(lines, 10u);
    EXPECT_EQ(bar->GetPageSize(), 10u);
    EXPECT_EQ(bar->GetLineSize(), 10u);
    EXPECT_FALSE(bar->SetPageSize(0));
    EXPECT_FALSE(bar->SetLineSize(0));

    bar->SetValue(50);
    bar->MovePageNext();
    EXPECT_EQ(bar->GetValue(), 60);
    bar->MoveLinePrevious();
    EXPECT_EQ(bar->GetValue(), 50);
    EXPECT_EQ(bar->GetCurrentLine(), 4u);
    EXPECT_EQ(bar->GetValueOfGivenLine(9), 100);

    bar->SetMinMax(20, 100);
    // A page count of 0 is stored as 1. A single line or page leaves no step to spread over the
    // range, so asking for one further on gives the minimum, 20.
    bar->SetLineAndPageCount(1, 0);
    bar->GetLineAndPageCount(lines, pages);
    EXPECT_EQ(pages, 1u);
    EXPECT_EQ(bar->GetCurrentLine(), 0u);
    EXPECT_EQ(bar->GetValueOfGivenLine(5), 20);
    EXPECT_EQ(bar->GetCurrentPage(), 0u);
    EXPECT_EQ(bar->GetValueOfGivenPage(3), 20);
    // Zero counts (set directly by a line size larger than the range) count as one.
    EXPECT_TRUE(bar->SetLineSize(1000));
    EXPECT_EQ(bar->GetCurrentLine(), 0u);
    EXPECT_EQ(bar->GetValueOfGivenLine(7), 20);
    const int32_t before = bar->GetValue();
    bar->MoveLineNext();
    EXPECT_EQ(bar->GetValue(), before);
}

TEST_F(VXWinSlider, HitTestFindsEachPart) {
    cVXWinScrollbar* bar = Add<cVXWinScrollbar>(background, 1, {10, 10, 210, 26});
    bar->SetMinMax(0, 100);
    bar->SetValue(50);
    // Buttons 16 wide; the track runs from 16 to 168, the thumb at 16 + 76 = 92.
    EXPECT_EQ(bar->GetThumbPosition(), 92);
    // The cases sit on both sides of each border. The thumb covers 92 to 107, and the second
    // button the last 16 pixels, 184 to 199.
    const struct {
        int32_t x;
        int32_t part;
    } cases[] = {{0, 1},   {15, 1},  {16, 3},  {91, 3},  {92, 5},
                 {107, 5}, {108, 4}, {183, 4}, {184, 2}, {199, 2}};
    for (const auto& c : cases) {
        cVXWinScrollbar::tScrollHitTestResult part = cVXWinScrollbar::kHitOutside;
        EXPECT_TRUE(bar->DoCursorPositionHitTest(part, c.x, 8));
        EXPECT_EQ(part, c.part) << "at x " << c.x;
    }
    cVXWinScrollbar::tScrollHitTestResult part = cVXWinScrollbar::kHitThumb;
    EXPECT_FALSE(bar->DoCursorPositionHitTest(part, 200, 8));
    EXPECT_EQ(part, cVXWinScrollbar::kHitOutside);
    cKJRect info;
    // 48 is two buttons and a thumb of 16 each, the shortest bar that holds all three.
    EXPECT_TRUE(bar->GetMinMaxInfo(info));
    EXPECT_EQ(info, (cKJRect{48, 16, 65535, 16}));
}

TEST_F(VXWinSlider, HoldingTheNextButtonStepsOnceThenAtPaintsMoreThan200msApart) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    auto* bar = Add<Seen<cVXWinScrollbar>>(parent, 2, {100, 100, 116, 300});
    bar->SetMinMax(0, 1000);
    // 1000 lines over a range of 1000 make a line worth 1, so the final value equals the number of
    // steps.
    bar->SetLineAndPageCount(1000, 10);
    Clock::time_point down;
    ASSERT_TRUE(program->XInput(108, 290, "mousedown 1 sleep 1 mouseup 1", [&] {
        if (down == Clock::time_point() && bar->Saw(cIVXWin::kWinMsgMouseDownL)) {
            down = Clock::now();
        }
        manager->Plot();
        return bar->Saw(cIVXWin::kWinMsgMouseUpL);
    })) << "the press never ended";
    const std::vector<Clock::time_point>& steps = parent->changes;
    ASSERT_GE(steps.size(), 2u);
    EXPECT_LE(steps.size(), 6u);
    EXPECT_EQ(bar->GetValue(), int32_t(steps.size()));
    EXPECT_LT(steps[0] - down, std::chrono::milliseconds(50)) << "the first step comes with the press";
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i] - steps[i - 1], std::chrono::milliseconds(200)) << "step " << i;
    }
    EXPECT_EQ(bar->GetPressedPart(), cVXWinScrollbar::kHitOutside);
}

TEST_F(VXWinSlider, MovedOffThePressedPartTheBarNeitherStepsNorRepaints) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    auto* bar = Add<Seen<cVXWinScrollbar>>(parent, 2, {100, 100, 116, 300});
    bar->SetMinMax(0, 1000);
    bar->SetLineAndPageCount(1000, 10);
    size_t atLeave = 0;
    int invalidationsAtLeave = 0;
    int invalidationsBeforeUp = 0;
    bool moved = false;
    ASSERT_TRUE(program->XInput(108, 290, "mousedown 1 mousemove --window $w 300 290 sleep 1 mouseup 1", [&] {
        manager->Plot();
        // Runs once, on the first pass that finds the pointer off the pressed part. The extra Plot
        // settles any repaint that leaving asked for, so the counts taken after it should not move
        // again.
        if (!moved && bar->Saw(cIVXWin::kWinMsgMouseDownL) && !bar->IsOverPressedPart()) {
            moved = true;
            manager->Plot();
            atLeave = parent->changes.size();
            invalidationsAtLeave = bar->invalidations;
        } else if (moved && !bar->Saw(cIVXWin::kWinMsgMouseUpL)) {
            invalidationsBeforeUp = bar->invalidations;
        }
        return bar->Saw(cIVXWin::kWinMsgMouseUpL);
    })) << "the press never ended";
    ASSERT_TRUE(moved);
    EXPECT_GE(atLeave, 1u);
    EXPECT_EQ(parent->changes.size(), atLeave);
    EXPECT_GT(invalidationsAtLeave, 0);
    // The count at leaving is known to be above 0 and the other starts at 0, so equality also
    // proves that at least one pass ran between leaving and release.
    EXPECT_EQ(invalidationsBeforeUp, invalidationsAtLeave) << "the bar kept repainting itself";
}

TEST_F(VXWinSlider, ImageStripsGiveCellsAndSizes) {
    cKJAutoRefCount<cVXBuffer> strip =
        vx::controlstest::Image(64, 16, [](uint32_t x, uint32_t) { return 0xFF000000u | (x * 4) << 16; });
    cVXWinSlider* slider = Add<cVXWinSlider>(background, 1, {10, 10, 210, 40});
    // The 64-wide strip holds four cells of 16, and the control's height shrinks from the 30 asked
    // for to the cell's 16.
    EXPECT_TRUE(slider->SetImage(strip, nullptr));
    cIVXBuffer* image = nullptr;
    cKJRect cell;
    slider->GetImage(image, cell);
    EXPECT_EQ(image, static_cast<cIVXBuffer*>(strip));
    EXPECT_EQ(cell, (cKJRect{0, 0, 16, 16}));
    EXPECT_EQ(slider->GetH(), 16);

    // Six cells across; a vertical bar takes the next six, or keeps these when the image holds one strip.
    cKJAutoRefCount<cVXBuffer> wide =
        vx::controlstest::Image(120, 10, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    cVXWinScrollbar* bar = Add<cVXWinScrollbar>(background, 2, {50, 10, 90, 210});
    const cKJRect first{0, 0, 60, 10};
    // Six cells of 10 fill the first 60 pixels. The vertical bar takes the six after them, so its
    // first cell runs from 60 to 70.
    EXPECT_TRUE(bar->ImageSetup(first, wide, 0));
    cKJRect got;
    int32_t n = -1;
    EXPECT_TRUE(bar->GetImage(got, image, n));
    EXPECT_EQ(got, (cKJRect{60, 0, 70, 10}));
    EXPECT_EQ(bar->GetW(), 10);
    // Six cells of 20 now use the full 120, which leaves no room for a second strip, so the bar
    // keeps to the first.
    EXPECT_TRUE(bar->ImageSetup(cKJRect{0, 0, 120, 10}, wide, 0));
    bar->GetImage(got, image, n);
    EXPECT_EQ(got, (cKJRect{0, 0, 20, 10}));
}

TEST_F(VXWinSlider, TheFactoryBuildsBothWithTheirStockImagesAndRanges) {
    // A function-local static is initialised once per process, so repeating the test does not add
    // the director twice.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
    (void)sChained;
    cKJAutoRefCount<cVXBuffer> horizontal =
        vx::controlstest::Image(64, 16, [](uint32_t, uint32_t) { return 0xFF102030u; });
    cKJAutoRefCount<cVXBuffer> bars =
        vx::controlstest::Image(120, 10, [](uint32_t, uint32_t) { return 0xFF304050u; });
    factory->SetSystemBMP(0x88963EC1, horizontal);
    factory->SetSystemBMP(0xE8963EC7, bars);
    cKJAutoRefCount<cIVXWinSlider> slider;
    *slider.AsPPTypeParam() = factory->CreateSlider(7, 1, 5, 50, 20);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetMinimumValue(), 5);
    EXPECT_EQ(slider->GetMaximumValue(), 50);
    EXPECT_EQ(slider->GetValue(), 20);
    EXPECT_EQ(slider->AsIVXWin()->GetID(), 7u);
    cIVXBuffer* image = nullptr;
    cKJRect cell;
    slider->GetImage(image, cell);
    EXPECT_EQ(image, static_cast<cIVXBuffer*>(horizontal));
    EXPECT_EQ(cell, (cKJRect{0, 0, 16, 16}));

    cKJAutoRefCount<cIVXWinScrollbar> bar;
    *bar.AsPPTypeParam() = factory->CreateScrollbar(8, 2, 0, 100, 40);
    ASSERT_NE(bar, nullptr);
    int32_t minimum = -1, maximum = -1, n = 0;
    bar->GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 100);
    EXPECT_EQ(bar->GetValue(), 40);
    EXPECT_TRUE(bar->GetImage(cell, image, n));
    EXPECT_EQ(image, static_cast<cIVXBuffer*>(bars));
    EXPECT_EQ(bar->AsIVXWin()->GetW(), 20);
    factory->SetSystemBMP(0x88963EC1, nullptr);
    factory->SetSystemBMP(0xE8963EC7, nullptr);
    // These controls came from the factory and not through Own, so the test destroys them itself.
    manager->DestroyWindow(slider->AsIVXWin());
    manager->DestroyWindow(bar->AsIVXWin());
}
