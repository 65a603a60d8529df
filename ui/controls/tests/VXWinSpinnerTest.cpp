/*
 * Builds spinner controls on a hosted background window and checks their value rules, button
 * geometry, captions, colours, key and mouse handling, and painted pixels. Add creates a spinner
 * under a given parent, and value changes come back as messages that the parent records or
 * time-stamps. Key tests hand messages straight to DoMessage, while the mouse tests run a pointer
 * script through program->XInput with a callback that paints and returns true once the release was
 * seen. Drawing is judged by reading single pixels out of a captured frame.
 */
#include "ui/controls/VXWinSpinner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>

#include "draw/KJColor.h"
#include "framework/KJCOMDllDirector.h"
#include "text/KJLanguageManagerService.h"
#include "text/KJLanguageUtility.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;
using Clock = std::chrono::steady_clock;

// A spinner that notes its messages and when each value change happened.
class SeenSpinner : public cVXWinSpinner {
public:
    bool DoMessage(cVXMessage& message) override {
        // Noted before the base class runs, so a message counts as seen whatever the spinner then
        // does with it.
        seen.push_back(message.mType);
        return cVXWinSpinner::DoMessage(message);
    }
    bool Saw(uint32_t type) const { return std::find(seen.begin(), seen.end(), type) != seen.end(); }
    std::vector<uint32_t> seen;
};

// Stamps each value change on arrival, so the gaps between stamps give the spinner's repeat
// delays. The clock is steady, so a change of the system time cannot distort them.
class TimedParent : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cVXWinSpinner::kValueChanged) {
            changes.push_back(Clock::now());
        }
        // Still passed on, so the base class handles value changes as it does any other message.
        return RecordingWin::DoMessage(message);
    }
    std::vector<Clock::time_point> changes;
};

class VXWinSpinner : public ControlsTest {
protected:
    // Type, area and ID are set before the spinner joins its parent and is initialised. Control
    // can be a subclass such as SeenSpinner. The checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    template <typename Control = cVXWinSpinner>
    Control* Add(cIVXWin* parent, int32_t type, const cKJRect& area) {
        Control* spinner = Own(new Control());
        EXPECT_TRUE(spinner->SetSpinnerType(cIVXWinSpinner::tSpinnerType(type)));
        spinner->SetArea(area);
        spinner->SetID(0x61);
        EXPECT_TRUE(parent->ChildAdd(spinner));
        EXPECT_TRUE(spinner->Init());
        return spinner;
    }
    // Turned into a std::string so that EXPECT_EQ compares the characters and not two pointers.
    static std::string Caption(cVXWinSpinner* spinner) { return spinner->GetCaption().Data(); }
};

} // namespace

TEST_F(VXWinSpinner, SetValueClampsCaptionsAndNotifiesOnlyOnChange) {
    cVXWinSpinner* spinner = Add(background, 0, {10, 10, 30, 40});
    spinner->SetMinMax(0, 3);
    // 5 lies above the maximum, so 3 is stored, and the call still reports success.
    EXPECT_TRUE(spinner->SetValue(5));
    EXPECT_EQ(spinner->GetValue(), 3);
    EXPECT_EQ(Caption(spinner), "3");
    std::vector<cVXMessage> changes = background->Of(cVXWinSpinner::kValueChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mData1, 0x61u);
    // The message carries the clamped 3, not the 5 that was asked for.
    EXPECT_EQ(changes[0].mData2, 3u);
    EXPECT_EQ(changes[0].mData3, 0u);
    // 5 is clamped to 3 again, which equals the stored value: the call succeeds but no second
    // message goes out.
    EXPECT_TRUE(spinner->SetValue(5));
    EXPECT_EQ(background->Of(cVXWinSpinner::kValueChanged).size(), 1u);

    // A range set afterwards leaves the value until the next SetValue.
    spinner->SetMinMax(10, 20);
    EXPECT_EQ(spinner->GetValue(), 3);
    EXPECT_EQ(Caption(spinner), "3");
    // The change test uses the clamped value. 3 is what is stored, but the new range turns it into
    // 10, so this call counts as a change and sends the second message.
    spinner->SetValue(3);
    EXPECT_EQ(spinner->GetValue(), 10);
    EXPECT_EQ(Caption(spinner), "10");
    EXPECT_EQ(background->Of(cVXWinSpinner::kValueChanged).size(), 2u);
}

TEST_F(VXWinSpinner, ImagelessButtonsFollowTheSizeRules) {
    struct Case {
        int32_t type, width, height, buttonWidth, buttonHeight;
    };
    // Each button gets half the height: 30 gives 15. Type 0 uses the full width of 20. In the type
    // 1 rows the width follows the half height at 12 but is only 16 when the half height is 20.
    // The last row asks for 3 x 3, is raised to 8 x 8 and so has 8 x 4 buttons.
    const Case cases[] = {
        {0, 20, 30, 20, 15}, {1, 60, 24, 12, 12}, {1, 60, 40, 16, 20}, {2, 60, 30, 15, 15}, {0, 3, 3, 8, 4},
    };
    for (const Case& c : cases) {
        // The factory has no stock image, so the buttons are flat.
        cVXWinSpinner* spinner = Add(background, c.type, {0, 0, c.width, c.height});
        EXPECT_EQ(spinner->GetButtonWidth(), c.buttonWidth) << c.type << " " << c.width << "x" << c.height;
        EXPECT_EQ(spinner->GetButtonHeight(), c.buttonHeight) << c.type << " " << c.width << "x" << c.height;
    }
    cVXWinSpinner* small = Add(background, 0, {5, 5, 8, 8});
    // Areas are left, top, right, bottom, so {5, 5, 8, 8} asks for 3 x 3. The top left corner
    // stays and the far corner moves to 5 + 8 = 13.
    EXPECT_EQ(small->GetArea(), (cKJRect{5, 5, 13, 13})) << "a flat spinner is at least 8 x 8";
    cVXWinSpinner* low = Add(background, 1, {0, 0, 60, 3});
    EXPECT_GT(low->GetH(), 2 + 3) << "a text box is at least the text height and the gutters high";
    // The buttons are measured from the raised height, not from the 3 that was asked for.
    EXPECT_EQ(low->GetButtonHeight(), low->GetH() / 2);
}

TEST_F(VXWinSpinner, ImageCellsSetTheButtonSizeAndTheHitTest) {
    cKJAutoRefCount<cVXBuffer> image =
        vx::controlstest::Image(48, 20, [](uint32_t x, uint32_t y) { return 0xFF000000u | (x << 8) | y; });
    cVXWinSpinner* spinner = Add(background, 1, {0, 0, 10, 10});
    EXPECT_TRUE(spinner->SetImage(image, nullptr));
    // The image is a grid of four columns and two rows, so one cell is 48 / 4 = 12 wide and 20 / 2
    // = 10 high. The cell size replaces the size rules for flat buttons.
    EXPECT_EQ(spinner->GetButtonWidth(), 12);
    EXPECT_EQ(spinner->GetButtonHeight(), 10);
    // The spinner was added as 10 x 10; setting the image makes it grow to hold both buttons and
    // some text.
    EXPECT_GE(spinner->GetW(), 12 + 2 * 4);
    EXPECT_GE(spinner->GetH(), 20);
    cKJRect area{24, 0, 48, 20};
    // With an area only that part of the image is divided into cells: 24 / 4 = 6 wide. Passing one
    // also turns on the image area flag.
    EXPECT_TRUE(spinner->SetImage(image, &area));
    EXPECT_TRUE(spinner->GetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagImageArea));
    EXPECT_EQ(spinner->GetButtonWidth(), 6);
    spinner->SetArea(0, 0, 60, 20);
    struct Hit {
        int32_t x, y, pos;
        bool inside;
    };
    // At 60 x 20 with 6-pixel buttons on the right, the buttons start at x = 54 and meet at y =
    // 10. So (57, 3) is the up button, (57, 15) the down button, and (10, 5) is inside but on
    // neither. The right edge is exclusive, so x = 60 is outside.
    for (const Hit& hit : {Hit{10, 5, 0, true}, Hit{57, 3, 1, true}, Hit{57, 15, 2, true},
                           Hit{60, 5, 0, false}, Hit{-1, 5, 0, false}}) {
        // Starts at a value no case expects, which shows that the position is written as 0 even
        // for points outside.
        int32_t pos = -1;
        EXPECT_EQ(spinner->calc_mouse_pos(hit.x, hit.y, pos), hit.inside) << hit.x << "," << hit.y;
        EXPECT_EQ(pos, hit.pos) << hit.x << "," << hit.y;
    }
}

TEST_F(VXWinSpinner, GroupedAndMoneyCaptionsComeFromTheLanguageUtility) {
    cVXWinSpinner* spinner = Add(background, 1, {10, 10, 110, 34});
    spinner->SetMinMax(0, 10000000);
    EXPECT_TRUE(spinner->SetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberComma, true));
    spinner->SetValue(1234567);
    EXPECT_EQ(Caption(spinner), "1234567") << "without a language manager the caption is plain";

    cKJAutoRefCount<cKJLanguageManager> languages(new cKJLanguageManager());
    ASSERT_TRUE(languages->Init());
    program->Program().Framework().AddSystemService(languages);
    // Drops the cached service pointers so that KJ::LM() finds the manager just added.
    KJ::ResetServiceCaches();
    ASSERT_NE(KJ::LM(), nullptr);
    cIVXLanguageUtility* utility = KJ::LM()->GetLanguageUtility(0);
    ASSERT_NE(utility, nullptr);
    cKJString grouped, money;
    ASSERT_TRUE(utility->MakeNumberString(1234567, grouped));
    ASSERT_TRUE(utility->MakeMoneyString(1234567, money, nullptr));
    // If grouping left the digits unchanged, the caption checks below could not tell a grouped
    // caption from a plain one.
    ASSERT_NE(std::string(grouped.Data()), "1234567");

    // The two number styles exclude each other: turning one on clears the other. The caption is
    // rebuilt at once, without a new SetValue.
    EXPECT_TRUE(spinner->SetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberCurrency, true));
    EXPECT_FALSE(spinner->GetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberComma));
    EXPECT_EQ(Caption(spinner), std::string(money.Data()));
    EXPECT_TRUE(spinner->SetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberComma, true));
    EXPECT_FALSE(spinner->GetSpinnerFlag(cIVXWinSpinner::kSpinnerFlagAutoNumberCurrency));
    EXPECT_EQ(Caption(spinner), std::string(grouped.Data()));

    languages->Shutdown();
    program->Program().Framework().RemoveSystemService(languages);
    // Reset once more after the removal, so that KJ::LM() does not keep handing out the manager
    // that was shut down.
    KJ::ResetServiceCaches();
}

TEST_F(VXWinSpinner, ColoursAndOutlinesRefuseIndexesOutsideTheirRanges) {
    cVXWinSpinner* spinner = Add(background, 2, {10, 10, 110, 34});
    cKJColor color;
    EXPECT_FALSE(spinner->GetFontColor(cIVXWinSpinner::kFontColorNormal, color)) << "unset at first";
    EXPECT_TRUE(spinner->SetFontColor(cIVXWinSpinner::kFontColorNormal, cKJColor{0xFF123456}));
    ASSERT_TRUE(spinner->GetFontColor(cIVXWinSpinner::kFontColorNormal, color));
    EXPECT_EQ(color.value, 0xFF123456u);
    EXPECT_TRUE(spinner->ClearFontColor(cIVXWinSpinner::kFontColorNormal));
    EXPECT_FALSE(spinner->GetFontColor(cIVXWinSpinner::kFontColorNormal, color));
    uint32_t native = 0;
    // The overload for native colour values reports an unset colour the same way.
    EXPECT_FALSE(spinner->GetFontColor(cIVXWinSpinner::kFontColorNormal, native));

    // The cast gets a number without a named font colour past the type system; setting, reading
    // and clearing must each refuse it.
    const auto badColor = cIVXWinSpinner::tFontColorIdx(3);
    EXPECT_FALSE(spinner->SetFontColor(badColor, cKJColor{0xFF000000}));
    EXPECT_FALSE(spinner->SetFontColor(badColor, 0u));
    EXPECT_FALSE(spinner->GetFontColor(badColor, color));
    EXPECT_FALSE(spinner->ClearFontColor(badColor));

    EXPECT_TRUE(spinner->SetOutlineColor(cIVXWinSpinner::kOutlineBottom, cKJColor{0xFF00FF00}));
    ASSERT_TRUE(spinner->GetOutlineColor(cIVXWinSpinner::kOutlineBottom, color));
    EXPECT_EQ(color.value, 0xFF00FF00u);
    const auto badOutline = cIVXWinSpinner::tOutlineIndex(4);
    EXPECT_FALSE(spinner->SetOutlineColor(badOutline, cKJColor{0xFF000000}));
    EXPECT_FALSE(spinner->GetOutlineColor(badOutline, color));

    // Types 0, 1 and 2 are the ones the tests here use; 3 is the first one refused.
    EXPECT_FALSE(spinner->SetSpinnerType(cIVXWinSpinner::tSpinnerType(3)));
    EXPECT_FALSE(spinner->SetTextAlignment(cIVXWinSpinner::tTextAlignment(3)));
}

TEST_F(VXWinSpinner, KeysStepAndOthersReachTheTarget) {
    cVXWinSpinner* spinner = Add(background, 0, {10, 10, 30, 40});
    spinner->SetMinMax(-10, 10);
    spinner->SetStepSize(3);
    struct Key {
        uint32_t key;
        int32_t value;
    };
    // Traced from 0 with step 3: 0x26 steps up to 3 and 6, 0x28 steps down to 3, 0x24 jumps to the
    // minimum and 0x23 to the maximum. A step at a limit leaves the value alone but still counts
    // as handled.
    for (const Key& key : {Key{0x26, 3}, Key{0x26, 6}, Key{0x28, 3}, Key{0x24, -10}, Key{0x28, -10},
                           Key{0x23, 10}, Key{0x26, 10}}) {
        cVXMessage down{cIVXWin::kWinMsgKeyDown, key.key, 0, 0};
        EXPECT_TRUE(spinner->DoMessage(down));
        EXPECT_EQ(spinner->GetValue(), key.value) << std::hex << key.key;
    }
    // Handled keys stop at the spinner; the parent must not see them as well.
    EXPECT_TRUE(background->Of(cIVXWin::kWinMsgKeyDown).empty());
    cVXMessage other{cIVXWin::kWinMsgKeyDown, 0x41, 2, 0};
    spinner->DoMessage(other);
    // Only the key-down of 0x26 is used for stepping. Its key-up goes on to the parent like any
    // key the spinner has no use for.
    cVXMessage up{cIVXWin::kWinMsgKeyUp, 0x26, 0, 0};
    spinner->DoMessage(up);
    const std::vector<cVXMessage> downs = background->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].mData1, 0x41u);
    EXPECT_EQ(downs[0].mData2, 2u);
    const std::vector<cVXMessage> ups = background->Of(cIVXWin::kWinMsgKeyUp);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0].mData1, 0x26u);
}

TEST_F(VXWinSpinner, StepsStopAtThe32BitLimits) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    cVXWinSpinner* spinner = Add(background, 0, {10, 10, 30, 40});
    spinner->SetMinMax(kMin, kMax);
    spinner->SetStepSize(kMax);
    // One step up would be 2147483646 + 2147483647, far beyond 32 bits. The sum has to be limited,
    // not wrapped to a negative number.
    spinner->SetValue(kMax - 1);
    cVXMessage up{cIVXWin::kWinMsgKeyDown, 0x26, 0, 0};
    spinner->DoMessage(up);
    EXPECT_EQ(spinner->GetValue(), kMax);
    spinner->SetValue(kMin + 1);
    cVXMessage down{cIVXWin::kWinMsgKeyDown, 0x28, 0, 0};
    spinner->DoMessage(down);
    EXPECT_EQ(spinner->GetValue(), kMin);
    // The lowest value has no positive counterpart in 32 bits. The down key subtracts the step,
    // and 0 - (-2147483648) = 2147483648 is one more than kMax, so the result stops at kMax.
    spinner->SetStepSize(kMin);
    spinner->SetValue(0);
    spinner->DoMessage(down);
    EXPECT_EQ(spinner->GetValue(), kMax) << "a step of the lowest value goes up, to the limit";
}

TEST_F(VXWinSpinner, HoldingUpStepsAtOnceThenFasterEachTime) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    auto* spinner = Add<SeenSpinner>(parent, 0, {100, 100, 120, 130});
    spinner->SetMinMax(0, 1000);
    Clock::time_point down;
    ASSERT_TRUE(program->XInput(110, 105, "mousedown 1 sleep 3 mouseup 1", [&] {
        // Stamped on the first poll after the spinner saw the press, so it can be slightly later
        // than the first step. The difference checked below may then be negative, which still
        // passes.
        if (down == Clock::time_point() && spinner->Saw(cIVXWin::kWinMsgMouseDownL)) {
            down = Clock::now();
        }
        manager->Plot();
        return spinner->Saw(cIVXWin::kWinMsgMouseUpL);
    })) << "the press never ended";
    const std::vector<Clock::time_point>& steps = parent->changes;
    ASSERT_GE(steps.size(), 2u);
    // The value starts at 0 and goes up by 1 per change, so it equals the number of notifications.
    EXPECT_EQ(spinner->GetValue(), int32_t(steps.size()));
    EXPECT_LT(steps[0] - down, std::chrono::milliseconds(50)) << "the first step comes with the press";
    for (size_t i = 1; i < steps.size(); ++i) {
        // The shortest gap allowed is 400 ms, then 350, 300 and so on, reaching 50 at i = 8 and
        // staying there. The signed type matters: from i = 10 on the subtraction goes below zero
        // before max corrects it.
        const int64_t least = std::max<int64_t>(400 - 50 * int64_t(i - 1), 50);
        EXPECT_GT(steps[i] - steps[i - 1], std::chrono::milliseconds(least)) << "step " << i;
    }
    // 400 ms repeats would give 8 steps in 3 s; the shrinking delay gives about 24.
    EXPECT_GE(steps.size(), 12u);
    EXPECT_EQ(spinner->GetPressedButton(), cVXWinSpinner::kMouseNone);
    // The release also puts the delay back to its first value, so the next hold starts slowly
    // again.
    EXPECT_EQ(spinner->GetRepeatDelay(), cVXWinSpinner::kFirstRepeatMilliseconds);
}

TEST_F(VXWinSpinner, TheFactoryAndTheDirectorBuildItWithItsStockImage) {
    // A static initialiser runs once per process, so repeating the test does not add the director
    // twice.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
    (void)sChained;
    cKJAutoRefCount<cVXBuffer> stock =
        vx::controlstest::Image(32, 20, [](uint32_t, uint32_t) { return 0xFF203040u; });
    // Must be in place before CreateSpinner, which takes the stock image while it builds the
    // spinner.
    factory->SetSystemBMP(0x68963ED6, stock);
    // The arguments come back as ID 9, type 1, range -5 to 50 and step 2; the last one, 70, is the
    // start value and is clamped to 50.
    cKJAutoRefCount<cIVXWinSpinner> spinner;
    *spinner.AsPPTypeParam() = factory->CreateSpinner(9, 1, -5, 50, 2, 70);
    ASSERT_NE(spinner, nullptr);
    int32_t minimum = 0, maximum = 0, step = 0;
    spinner->GetMinMax(minimum, maximum);
    spinner->GetStepSize(step);
    EXPECT_EQ(minimum, -5);
    EXPECT_EQ(maximum, 50);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(spinner->GetValue(), 50);
    // Preset to a different type, so the check fails if the getter writes nothing.
    cIVXWinSpinner::tSpinnerType type = cIVXWinSpinner::kSpinnerButtonsOnly;
    spinner->GetSpinnerType(type);
    EXPECT_EQ(type, cIVXWinSpinner::kSpinnerTextLeft);
    cIVXBuffer* image = nullptr;
    spinner->GetButtonImage(image);
    // The spinner holds the very same buffer, not a copy.
    EXPECT_EQ(image, static_cast<cIVXBuffer*>(stock));
    EXPECT_EQ(spinner->AsIVXWin()->GetID(), 9u);
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    // Left and top share one default colour, right and bottom another.
    spinner->GetOutlineColors(left, top, right, bottom);
    EXPECT_EQ(left, factory->DefaultColor(0xA8963FAD));
    EXPECT_EQ(top, left);
    EXPECT_EQ(right, factory->DefaultColor(0x08963FAF));
    EXPECT_EQ(bottom, right);
    uint32_t disabled = 0;
    ASSERT_TRUE(spinner->GetFontColor(cIVXWinSpinner::kFontColorDisabled, disabled));
    EXPECT_EQ(disabled, factory->DefaultColor(0x28963F93));
    factory->SetSystemBMP(0x68963ED6, nullptr);
    manager->DestroyWindow(spinner->AsIVXWin());
}

TEST_F(VXWinSpinner, ButtonsPaintFlatInGreyOrFromTheirImageCells) {
    // Columns disabled, normal, pressed, hover; the down row a little bluer.
    const uint32_t columns[] = {0xFF800000u, 0xFF008000u, 0xFF000080u, 0xFF808000u};
    cKJAutoRefCount<cVXBuffer> image = vx::controlstest::Image(
        48, 20, [&](uint32_t x, uint32_t y) { return columns[x / 12] + (y >= 10 ? 0x20u : 0u); });
    // The area is 12 x 20, exactly one 12 x 10 cell per button, so window pixels map one to one
    // onto the image.
    cVXWinSpinner* imaged = Add(background, 0, {100, 100, 112, 120});
    imaged->SetImage(image, nullptr);
    cVXWinSpinner* flat = Add(background, 0, {200, 100, 220, 130});
    vx::testing::BackBufferPicture frame = Frame({0, 0, 240, 140});
    ASSERT_FALSE(frame.pixels.empty());
    // Row 104 is in the up button and row 114 in the down button, as they meet at 110. The top
    // byte is forced to FF on both sides so that only the colour is compared.
    EXPECT_EQ(frame.At(105, 104) | 0xFF000000u, columns[1]);
    EXPECT_EQ(frame.At(105, 114) | 0xFF000000u, columns[1] + 0x20u);
    EXPECT_EQ(frame.At(210, 107) | 0xFF000000u, 0xFFC0C0C0u) << "image-less buttons are grey";
    EXPECT_EQ(frame.At(210, 122) | 0xFF000000u, 0xFFC0C0C0u);
    EXPECT_EQ(flat->GetButtonHeight(), 15);

    imaged->SetFlag(cIVXWin::kWinFlagEnabled, false);
    frame = Frame({0, 0, 240, 140});
    EXPECT_EQ(frame.At(105, 104) | 0xFF000000u, columns[0]) << "a disabled spinner shows column 0";
    EXPECT_EQ(frame.At(105, 114) | 0xFF000000u, columns[0] + 0x20u);
}

TEST_F(VXWinSpinner, MovedOffThePressedButtonTheRepeatStopsAndTheReleaseFreesTheMouse) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    auto* spinner = Add<SeenSpinner>(parent, 0, {100, 100, 120, 130});
    spinner->SetMinMax(0, 1000);
    spinner->SetValue(500);
    parent->changes.clear();
    size_t atLeave = 0;
    bool left = false;
    // The pointer starts at y = 125 in the lower half, on the down button. The 1.2 s wait off the
    // button is longer than the 400 ms first delay, so a repeat still running would add steps.
    ASSERT_TRUE(program->XInput(110, 125, "mousedown 1 mousemove --window $w 300 300 sleep 1.2 mouseup 1",
                                [&] {
                                    manager->Plot();
                                    // The hover button alone could also be none before the press
                                    // arrives, so the press must have been seen first. The number
                                    // of changes is then taken once, at the first poll after the
                                    // pointer left.
                                    if (!left && spinner->Saw(cIVXWin::kWinMsgMouseDownL) &&
                                        spinner->GetHoverButton() == cVXWinSpinner::kMouseNone) {
                                        left = true;
                                        atLeave = parent->changes.size();
                                        // Leaving the button ends the hover but not the press,
                                        // which lasts until the release.
                                        EXPECT_EQ(spinner->GetPressedButton(), cVXWinSpinner::kMouseDown);
                                    }
                                    return spinner->Saw(cIVXWin::kWinMsgMouseUpL);
                                }))
        << "the press never ended";
    ASSERT_TRUE(left);
    EXPECT_GE(atLeave, 1u);
    EXPECT_EQ(parent->changes.size(), atLeave) << "no steps while the pointer is off the button";
    // The press itself makes the first step, and each step down takes 1 off the 500.
    EXPECT_EQ(spinner->GetValue(), 500 - int32_t(atLeave));
    EXPECT_EQ(spinner->GetPressedButton(), cVXWinSpinner::kMouseNone);
    // The release happens outside the spinner, yet it must give up the mouse capture, or later
    // mouse input would keep going to it.
    EXPECT_NE(manager->VXGetCapture(), static_cast<cIVXWin*>(spinner));
}
