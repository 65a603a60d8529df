/*
 * Exercises the option group as the child of a recording window, which keeps the messages the
 * group sends to its parent. Make gets a group from the factory and places it, AddButtons fills it
 * and runs the column layout, and PostedValues delivers the queued messages and picks out the
 * values the group reported. Recorded messages pile up until a test clears them, so a test clears
 * them right before the step it measures. Selection is driven both by SetValue and by a real mouse
 * click, and painting is checked pixel by pixel on a captured frame.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinOptGrp.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using Grp = cIVXWinOptGrp;
using vx::controlstest::ControlsTest;

// Comes back in mData2 of the group's value commands, where PostedValues checks it.
constexpr uint32_t kGroupID = 0x77;

class VXWinOptGrp : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Covers the whole 640 by 480 area and is the parent of the groups that Make creates, so
        // their commands arrive here.
        target = Own(new vx::controlstest::RecordingWin(manager, 0x405060));
        target->SetArea(0, 0, 640, 480);
        ASSERT_TRUE(background->ChildAdd(target));
    }
    // A group made by the factory, a child of the recording target at (100, 100).
    cVXWinOptGrp* Make(const char* caption, bool withCaption) {
        cIVXWinOptGrp* made = factory->CreateOptGrp(kGroupID, cKJString(caption), nullptr);
        EXPECT_NE(made, nullptr);
        if (made == nullptr) {
            return nullptr;
        }
        // The factory's reference is given up only after OwnWin has taken charge of the window,
        // since the group is still used below.
        OwnWin(made->AsIVXWin());
        made->Release();
        // The cast relies on the factory making a cVXWinOptGrp; the tests need members such as
        // GetButtonIds that they call on that class.
        auto* group = static_cast<cVXWinOptGrp*>(made);
        group->SetOptGrpFlag(Grp::kOptGrpFlagMainCaption, withCaption);
        EXPECT_TRUE(target->ChildAdd(group->AsIVXWin()));
        group->VXWinMoveTo(100, 100);
        return group;
    }
    // Adds buttons 1, 2, ... of the widths, each 30 high, and lays the group out in columns of 128.
    void AddButtons(cVXWinOptGrp* group, const std::vector<int32_t>& widths) {
        for (int32_t width : widths) {
            // Numbering goes on from the present count, so a second call after five buttons starts
            // at 6. This needs ids without gaps: with only button 2 left, the next id would be 2
            // again and be refused.
            const uint32_t id = uint32_t(group->GetButtonIds().size() + 1);
            ASSERT_TRUE(group->OptBtnAdd(id, cKJString("Option"), 0, nullptr, nullptr));
            ASSERT_TRUE(group->OptBtnSize(id, width, 30));
        }
        group->SetAutoFillType(cVXWinOptGrp::kLayoutAutomatic, 128);
        // Runs after the sizes are set, because the columns are worked out from them.
        group->AutoSize();
    }
    // Null when the group has no such button. The pointer is not counted, so it lasts only as long
    // as the group keeps the button.
    cIVXWin* Button(cVXWinOptGrp* group, uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        if (!group->GetOptBtn(id, button.AsPPTypeParam())) {
            return nullptr;
        }
        return button->AsIVXWin();
    }
    // The values the group has posted, in order.
    std::vector<uint32_t> PostedValues() {
        // Posted commands wait in the manager's queue, and the target records them only once they
        // are delivered.
        manager->ProcessPostedMessages();
        std::vector<uint32_t> values;
        for (const cVXMessage& message : target->Of(cIVXWin::kWinMsgCommand)) {
            if (message.mData1 == Grp::kOptGrpValueCommand) {
                EXPECT_EQ(message.mData2, kGroupID);
                values.push_back(uint32_t(message.mData3));
            }
        }
        return values;
    }

    vx::controlstest::RecordingWin* target = nullptr;
};

TEST_F(VXWinOptGrp, ColumnsStartPastTheWidestButtonOfEveryEarlierColumn) {
    cVXWinOptGrp* group = Make("", false);
    ASSERT_NE(group, nullptr);
    AddButtons(group, {50, 80, 40, 30, 60});
    // Four buttons of 30 with a margin of 4 at top and bottom fill the height of 128 exactly: 4 +
    // 4 * 30 + 4. The fifth opens a new column at 4 + 80 + 4 = 88, past the widest button of the
    // first.
    const std::vector<cKJPoint> five{{4, 4}, {4, 34}, {4, 64}, {4, 94}, {88, 4}};
    for (uint32_t id = 1; id <= 5; ++id) {
        SCOPED_TRACE(id);
        cIVXWin* button = Button(group, id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetL(), five[id - 1].x);
        EXPECT_EQ(button->GetT(), five[id - 1].y);
    }
    EXPECT_EQ(group->GetH(), 128);

    // A third column past a narrow second one still clears the 80-wide button of the first, and the
    // group's minimum width holds it.
    AddButtons(group, {20, 20, 20, 10});
    cIVXWin* ninth = Button(group, 9);
    ASSERT_NE(ninth, nullptr);
    // The second column is only 60 wide at most, yet the step stays at the 80 of the first, giving
    // 172 and not 88 + 60 + 4 = 152. The group is then 172 + 10 + 4 = 186 wide.
    EXPECT_EQ(ninth->GetL(), 88 + 4 + 80);
    EXPECT_EQ(ninth->GetT(), 4);
    EXPECT_EQ(group->GetW(), ninth->GetR() + 4);
}

TEST_F(VXWinOptGrp, ValueAddAndDelete) {
    cVXWinOptGrp* group = Make("", false);
    ASSERT_NE(group, nullptr);
    AddButtons(group, {60, 60, 60});
    // Id 0 is refused because 0 is the value of a group with nothing selected, as the last
    // deletion below shows.
    EXPECT_FALSE(group->OptBtnAdd(0, cKJString("Zero"), 0, nullptr, nullptr));
    EXPECT_FALSE(group->OptBtnAdd(2, cKJString("Again"), 0, nullptr, nullptr));
    EXPECT_EQ(group->GetButtonIds().size(), 3u);

    target->messages.clear();
    EXPECT_TRUE(group->SetValue(2));
    // Setting the value it already has succeeds and is posted again, so the parent sees 2 twice.
    EXPECT_TRUE(group->SetValue(2));
    EXPECT_TRUE(group->SetValue(3));
    EXPECT_EQ(PostedValues(), (std::vector<uint32_t>{2, 2, 3}));
    cKJAutoRefCount<cIVXWinBtn> second;
    ASSERT_TRUE(group->GetOptBtn(2, second.AsPPTypeParam()));
    // Choosing 3 switched button 2 off.
    EXPECT_FALSE(second->IsOn());

    // An id no button has switches the current one off and keeps the value.
    target->messages.clear();
    EXPECT_FALSE(group->SetValue(9));
    // The value still names button 3 although that button is now off, so the value alone does not
    // tell whether an option is on.
    EXPECT_EQ(group->GetValue(), 3u);
    EXPECT_TRUE(PostedValues().empty());

    EXPECT_FALSE(group->OptBtnDelete(9));
    // Deleting a button that is not the current one leaves the value alone; deleting the current
    // one sets it back to 0.
    EXPECT_TRUE(group->OptBtnDelete(1));
    EXPECT_EQ(group->GetValue(), 3u);
    EXPECT_TRUE(group->OptBtnDelete(3));
    EXPECT_EQ(group->GetValue(), 0u);
    EXPECT_EQ(Button(group, 3), nullptr);
    EXPECT_EQ(group->GetButtonIds(), (std::vector<uint32_t>{2}));
}

TEST_F(VXWinOptGrp, DisablingDisablesTheButtonsAndColoursTheCaption) {
    cVXWinOptGrp* group = Make("Colours", true);
    ASSERT_NE(group, nullptr);
    AddButtons(group, {60, 60});
    cKJAutoRefCount<cIVXWinText> caption;
    ASSERT_TRUE(group->GetChildAs(Grp::kOptGrpCaptionID, cIVXWinText::kIID, caption.AsPPVoidParam()));
    EXPECT_GT(Button(group, 1)->GetT(), caption->AsIVXWin()->GetB()) << "the buttons go below the caption";

    // Set while the group is still enabled, so the caption must pick the colour up when the group
    // is disabled.
    EXPECT_TRUE(group->SetColor(Grp::kOptGrpColorLabelDisabled, cKJColor(0xFF123456)));
    group->SetFlag(cIVXWin::kWinFlagEnabled, false);
    for (uint32_t id : {1u, 2u}) {
        EXPECT_FALSE(Button(group, id)->IsEnabled()) << id;
    }
    cKJColor shown;
    ASSERT_TRUE(caption->GetTextColor(cIVXWinText::kFontColorText, shown));
    // The mask drops the top byte, so only red, green and blue are compared.
    EXPECT_EQ(shown.value & 0xFFFFFF, 0x123456u);
    group->SetFlag(cIVXWin::kWinFlagEnabled, true);
    EXPECT_TRUE(Button(group, 2)->IsEnabled());

    // The outline colours are stored but answer false; indexes past 8 are refused.
    const cKJColor top(0xFF00AA00);
    // A false answer therefore does not mean that the colour was lost, and reading it back is the
    // way to tell.
    EXPECT_FALSE(group->SetColor(Grp::kOptGrpColorOutlineTop, top));
    cKJColor stored;
    ASSERT_TRUE(group->GetColor(Grp::kOptGrpColorOutlineTop, stored));
    EXPECT_EQ(stored, top);
    EXPECT_FALSE(group->SetColor(Grp::tOptGrpFontColorIdx(9), top));
    EXPECT_FALSE(group->GetColor(Grp::tOptGrpFontColorIdx(9), stored));
}

TEST_F(VXWinOptGrp, AClickSelectsTheOptionAndTurnsThePreviousOff) {
    cVXWinOptGrp* group = Make("", false);
    ASSERT_NE(group, nullptr);
    AddButtons(group, {80, 80});
    // Option 1 is on before the click, so there is something to turn off. Its own command is
    // delivered and cleared, which leaves only what the click posts.
    ASSERT_TRUE(group->SetValue(1));
    manager->ProcessPostedMessages();
    target->messages.clear();
    const cKJRect second = Button(group, 2)->GetAreaAbsolute();
    ASSERT_TRUE(program->XInput((second.left + second.right) / 2, (second.top + second.bottom) / 2, "click 1",
                                [&] {
                                    // Messages have to be delivered while waiting. A command
                                    // delivered here is still recorded by the target, so
                                    // PostedValues finds it afterwards.
                                    manager->ProcessPostedMessages();
                                    return group->GetValue() == 2;
                                }))
        << "the click never selected the option";
    cKJAutoRefCount<cIVXWinBtn> first;
    cKJAutoRefCount<cIVXWinBtn> chosen;
    ASSERT_TRUE(group->GetOptBtn(1, first.AsPPTypeParam()));
    ASSERT_TRUE(group->GetOptBtn(2, chosen.AsPPTypeParam()));
    EXPECT_FALSE(first->IsOn());
    EXPECT_TRUE(chosen->IsOn());
    EXPECT_EQ(PostedValues(), (std::vector<uint32_t>{2}));
}

TEST_F(VXWinOptGrp, PaintsFillOrTiledBitmapInsideItsFourOutlineColours) {
    cVXWinOptGrp* group = Make("", false);
    ASSERT_NE(group, nullptr);
    // The last two numbers are the right and bottom edges, not a size, so the group is 60 by 40
    // and its last column and row are 59 and 39.
    group->SetArea(100, 100, 160, 140);
    group->SetOptGrpFlag(Grp::kOptGrpFlagDrawFill, true);
    group->SetFillColor(uint8_t(10), uint8_t(20), uint8_t(30));
    group->SetOutlineColors(group->MakeFillColor(255, 0, 0), group->MakeFillColor(0, 255, 0),
                            group->MakeFillColor(0, 0, 255), group->MakeFillColor(255, 255, 255));
    const cKJRect area = group->GetAreaAbsolute();
    ASSERT_EQ(area, (cKJRect{100, 100, 160, 140}));
    struct Spot {
        const char* name;
        uint32_t x, y, rgb;
    };
    // Positions count from the corner of the group. The edge spots stay clear of the corners,
    // where two outline colours meet. The inside is the fill of 10, 20, 30, which is 0x0A141E.
    const Spot spots[] = {{"left edge", 0, 20, 0xFF0000},
                          {"top edge", 30, 0, 0x00FF00},
                          {"right edge", 59, 20, 0x0000FF},
                          {"bottom edge", 30, 39, 0xFFFFFF},
                          {"inside", 30, 20, 0x0A141E}};
    vx::testing::BackBufferPicture picture = Frame(area);
    ASSERT_FALSE(picture.pixels.empty());
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        EXPECT_EQ(picture.At(spot.x, spot.y) & 0xFFFFFF, spot.rgb);
    }

    // A back bitmap is tiled instead of the fill; without the outline flag the edges show it too.
    cKJAutoRefCount<cVXBuffer> stripes = vx::controlstest::Image(
        2, 1, [](uint32_t x, uint32_t) { return x == 0 ? 0xFF804020u : 0xFF2040A0u; });
    group->SetBackBMP(stripes);
    group->SetOptGrpFlag(Grp::kOptGrpFlagOutline, false);
    picture = Frame(area);
    ASSERT_FALSE(picture.pixels.empty());
    // Column 0 was the red left edge before, so it shows that the outline is gone. Columns 30 and
    // 31 show that the tiling goes on in step across the group.
    for (uint32_t x : {0u, 30u, 31u}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.At(x, 20) & 0xFFFFFF, x % 2 == 0 ? 0x804020u : 0x2040A0u);
    }
}

TEST_F(VXWinOptGrp, FactoryRowsClassRowAndMissingFont) {
    cKJAutoRefCount<cIVXWinOptGrp> withArea;
    const cKJRect area{10, 20, 110, 70};
    *withArea.AsPPTypeParam() = factory->CreateOptGrp(1, cKJString("Size"), &area);
    ASSERT_NE(withArea, nullptr);
    // Starts at -1 so that the expected 0 can only come from the call.
    int32_t type = -1;
    int32_t height = 0;
    withArea->GetAutoFillType(type, height);
    EXPECT_EQ(type, 0);
    // The column height comes from the area, 70 - 20 = 50. Without an area it is 128.
    EXPECT_EQ(height, 50);
    EXPECT_EQ(withArea->AsIVXWin()->GetArea(), area);
    cKJAutoRefCount<cIVXWinOptGrp> without;
    *without.AsPPTypeParam() = factory->CreateOptGrp(2, cKJString("Size"), nullptr);
    ASSERT_NE(without, nullptr);
    without->GetAutoFillType(type, height);
    EXPECT_EQ(height, 128);

    cKJAutoRefCount<cIVXUnknown> preset;
    ASSERT_TRUE(factory->CreateDefaultCtrl(0xC8963E3C, Grp::kIID, preset.AsPPVoidParam()));
    // The cast is valid because the object was asked for by Grp::kIID, so the stored pointer is
    // already that interface.
    auto* dressed = static_cast<Grp*>(static_cast<cIVXUnknown*>(preset));
    EXPECT_TRUE(dressed->GetOptGrpFlag(Grp::kOptGrpFlagMainCaption));
    EXPECT_FALSE(dressed->GetOptGrpFlag(Grp::kOptGrpFlagDrawFill));
    EXPECT_TRUE(dressed->GetOptGrpFlag(Grp::kOptGrpFlagOutline));
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(dressed->GetOutlineColors(left, top, right, bottom));
    const uint32_t outer = factory->DefaultColor(0xA8963FAD);
    const uint32_t inner = factory->DefaultColor(0x08963FAF);
    EXPECT_EQ((std::vector<uint32_t>{left, top, right, bottom}),
              (std::vector<uint32_t>{outer, outer, inner, outer}));

    // Static, so that running this test again does not add the director a second time from here.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
    ASSERT_TRUE(sChained);
    cKJAutoRefCount<cIVXWinOptGrp> byClass;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinOptGrp::kCLSID, Grp::kIID, byClass.AsPPVoidParam()));
    // A null place for the result is answered with false and not written to.
    EXPECT_FALSE(byClass->QueryInterface(Grp::kIID, nullptr));

    // Without any font the group cannot start and adds no button.
    cKJAutoRefCount<cIVXFont> font(factory->SystemFont(cVXWinOptGrp::kSystemFontID));
    factory->SetSystemFont(cVXWinOptGrp::kSystemFontID, nullptr);
    EXPECT_FALSE(byClass->OptBtnAdd(1, cKJString("One"), 0, nullptr, nullptr));
    EXPECT_FALSE(target->ChildAdd(byClass->AsIVXWin()));
    factory->SetSystemFont(cVXWinOptGrp::kSystemFontID, font);
}

} // namespace
