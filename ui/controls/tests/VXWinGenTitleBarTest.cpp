/*
 * Checks how a title bar places its system buttons, cuts its caption and works out its smallest
 * size, and how a framed window passes flags and caption on to it. Most tests get a bar from Make,
 * which parents and sizes it, then compare button positions and the caption limit with fixed pixel
 * values for a 200 pixel bar. Caption tests compare the displayed string, not the one that was
 * set, and measure text with the bar's own font. Two tests go through a whole framed window
 * instead, where the window owns the layout and the bar is fetched from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "draw/VXFont.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinGenTitleBar.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using Bar = cVXWinGenTitleBar;
using vx::controlstest::ControlsTest;

constexpr uint32_t kAllButtons = Bar::kTitleBarCloseBtn | Bar::kTitleBarSysBtn2 | Bar::kTitleBarSysBtn3;

class VXWinGenTitleBar : public ControlsTest {
protected:
    // A title bar with the flags, a child of the background, sized as the framed window sizes it to the
    // width.
    Bar* Make(uint32_t flags, int32_t width) {
        // The order matters: a bar without a parent has no title font and its AutoSize fails, as
        // the size test shows, so the bar joins the background before it is sized. The height of
        // 100 is only what is offered; the bar settles on its own height.
        auto* bar = Own(new Bar(manager, manager->GetKeyboard()));
        bar->SetTitleBarFlag(flags, true);
        EXPECT_TRUE(background->ChildAdd(bar));
        bar->SetSizeMode(5);
        EXPECT_TRUE(bar->AutoSize({0, 0, width, 100}));
        return bar;
    }
    // Gives the button as a window, for its position and state, or null when the bar has no button
    // with that id. A button whose flag is off is still found; it is merely invisible.
    cIVXWin* Button(Bar* bar, uint32_t id) {
        cIVXWinBtn* button = bar->GetButton(id);
        return button != nullptr ? button->AsIVXWin() : nullptr;
    }
    // Builds the string from pointer and length, so the comparison covers exactly the bytes the
    // bar counts as displayed.
    std::string Shown(Bar* bar) {
        return std::string(bar->DisplayCaption().Data(), bar->DisplayCaption().Strlen());
    }
    // GetTitleFont hands out a reference, which is given back at once. The returned pointer is
    // therefore borrowed: it is good only while something else, such as the bar, still holds the
    // font.
    cIVXFont* Font(Bar* bar) {
        cIVXFont* font = nullptr;
        if (bar->GetTitleFont(cIVXFont::kIID, reinterpret_cast<void**>(&font))) {
            font->Release();
        }
        return font;
    }
};

TEST_F(VXWinGenTitleBar, TheCloseButtonSitsAtTheRightEndAndLimitsTheCaption) {
    Bar* bar = Make(Bar::kTitleBarCloseBtn, 200);
    cIVXWin* close = Button(bar, cIVXWinGen::kSysBtnClose);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetW(), 16);
    EXPECT_EQ(close->GetH(), 16);
    // 200 less the right gutter of 4 and the button's 16 gives 180. The caption may run from x 4
    // up to that edge, which leaves it 176 pixels.
    EXPECT_EQ(close->GetL(), 180);
    EXPECT_EQ(close->GetT(), (bar->GetH() - 16) / 2);
    EXPECT_FALSE(Button(bar, cIVXWinGen::kSysBtn2)->IsVisible());
    EXPECT_FALSE(Button(bar, cIVXWinGen::kSysBtn3)->IsVisible());
    EXPECT_EQ(bar->GetCaptionLimit(), 180);
    EXPECT_EQ(bar->GetCaptionX(), 4);

    // The longest run of W that fits 176 pixels is shown whole; one W more is cut.
    cIVXFont* font = Font(bar);
    ASSERT_NE(font, nullptr);
    std::string fitting = "W";
    // Measures with one more W than is kept, so the loop ends with the longest run that still
    // fits, whatever the font's widths are.
    while (font->GetStringWidth((fitting + "W").data(), uint32_t(fitting.size() + 1)) <= 176) {
        fitting += "W";
    }
    bar->SetCaption(cKJString(fitting));
    EXPECT_EQ(Shown(bar), fitting);
    bar->SetCaption(cKJString(fitting + "W"));
    EXPECT_NE(Shown(bar), fitting + "W");
    EXPECT_EQ(Shown(bar).substr(Shown(bar).size() - 3), "...");
}

TEST_F(VXWinGenTitleBar, ACaptionSetBeforeTheBarIsPlacedEndsBeforeTheButtons) {
    // A caption just wider than 176 pixels, so that only the caption's x of 4 decides that it is cut.
    Bar* probe = Make(Bar::kTitleBarCloseBtn, 200);
    cIVXFont* font = Font(probe);
    ASSERT_NE(font, nullptr);
    // Measures in the probe bar's font. The window's bar is expected to fall back to the same
    // system font, so widths found here hold for it too.
    auto width = [&](const std::string& text) {
        return font->GetStringWidth(text.data(), uint32_t(text.size()));
    };
    std::string caption;
    while (width(caption + "W") <= 176) {
        caption += "W";
    }
    // Fills what the W's left over with narrow letters. The one added afterwards takes the width
    // past 176, and the assertion holds it to 180: such a caption would fit if its start were
    // taken as 0 instead of 4.
    while (width(caption + "i") <= 176) {
        caption += "i";
    }
    caption += "i";
    ASSERT_LE(width(caption), 180);

    auto* window = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    window->SetCaption(cKJString(caption));
    // A window 208 wide leaves its bar 200, as asserted below, so the limit of 180 from the other
    // tests applies here as well.
    window->SetArea(0, 0, 208, 100);
    ASSERT_TRUE(background->ChildAdd(window));
    Bar* bar = window->GetTitleBar();
    ASSERT_EQ(bar->GetW(), 200);
    EXPECT_EQ(bar->GetCaptionLimit(), 180);
    EXPECT_LE(bar->GetCaptionX() + width(Shown(bar)), 180);
    EXPECT_EQ(Shown(bar).substr(Shown(bar).size() - 3), "...");
}

TEST_F(VXWinGenTitleBar, CaptionsAreCutWithAnEllipsis) {
    struct Case {
        const char* name;
        int32_t width;
        std::string caption;
        std::string shown;
    };
    const Case cases[] = {
        {"fits", 200, "Short title", "Short title"},
        {"spaces before the ellipsis go", 200, "Title" + std::string(80, ' ') + "tail", "Title..."},
        {"no room for the ellipsis", 30, "iiiiiiii", ""},
        {"one character is never cut", 30, "W", "W"},
        {"empty", 200, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bar* bar = Make(Bar::kTitleBarCloseBtn, 200);
        // Narrowing to 30 leaves almost nothing beside the button: with the same 20 pixels kept at
        // the right, the limit is 10 and the caption has 6 pixels from its x of 4.
        bar->SetArea(0, 0, c.width, bar->GetH());
        bar->SetCaption(cKJString(c.caption));
        EXPECT_EQ(Shown(bar), c.shown);
        // The getter with an out parameter must agree with DisplayCaption, and it hands over a
        // reference that the caller has to release.
        cIVXString* display = nullptr;
        ASSERT_TRUE(bar->GetDisplayCaption(&display));
        EXPECT_EQ(std::string(display->Data(), display->Strlen()), c.shown);
        display->Release();
        manager->DestroyWindow(bar);
    }
}

// Buttons pack from the right without gaps, 16 pixels each: 180, 164, 148. A hidden button gives
// up its place, so the remaining two each move 16 to the right, and the caption limit follows the
// left edge of the leftmost visible button, from 148 to 164.
TEST_F(VXWinGenTitleBar, HidingTheCloseButtonMovesTheOthersRight) {
    Bar* bar = Make(kAllButtons, 200);
    cIVXWin* close = Button(bar, cIVXWinGen::kSysBtnClose);
    cIVXWin* second = Button(bar, cIVXWinGen::kSysBtn2);
    cIVXWin* third = Button(bar, cIVXWinGen::kSysBtn3);
    EXPECT_EQ(close->GetL(), 180);
    EXPECT_EQ(second->GetL(), 164);
    EXPECT_EQ(third->GetL(), 148);
    EXPECT_EQ(bar->GetCaptionLimit(), 148);
    bar->SetTitleBarFlag(Bar::kTitleBarCloseBtn, false);
    EXPECT_FALSE(close->IsVisible());
    EXPECT_EQ(second->GetL(), 180);
    EXPECT_EQ(third->GetL(), 164);
    EXPECT_EQ(bar->GetCaptionLimit(), 164);

    // Disabling is separate from showing: it changes only the second button's enabled state, and
    // clearing the flag brings that state back.
    bar->SetTitleBarFlag(Bar::kTitleBarSysBtn2Disabled, true);
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_TRUE(third->IsEnabled());
    bar->SetTitleBarFlag(Bar::kTitleBarSysBtn2Disabled, false);
    EXPECT_TRUE(second->IsEnabled());
}

TEST_F(VXWinGenTitleBar, WithoutTheFactoryBitmapTheButtonsAreWhiteFrames) {
    // The fallback image is used only when the factory has no bitmap under this id, so the test
    // means nothing unless this holds.
    ASSERT_EQ(factory->SystemBMP(Bar::kButtonBitmapID), nullptr);
    Bar* bar = Make(kAllButtons, 200);
    for (uint32_t id : {cIVXWinGen::kSysBtnClose, cIVXWinGen::kSysBtn2, cIVXWinGen::kSysBtn3}) {
        SCOPED_TRACE(id);
        cIVXWinBtn* button = bar->GetButton(id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetImageW(), 16);
        EXPECT_EQ(button->GetImageH(), 16);
        cIVXBuffer* image = nullptr;
        ASSERT_TRUE(button->GetBuffer(image));
        ASSERT_NE(image, nullptr);
        // The buffer is 64 by 64 while the button shows 16 by 16 of it, so it has room for four
        // such images each way.
        EXPECT_EQ(image->Width(), 64u);
        EXPECT_EQ(image->Height(), 64u);
        EXPECT_FALSE(button->GetBtnFlag(cIVXWinBtn::kBtnFlagShowCaption));
        const vx::testing::BackBufferPicture picture = Frame(button->AsIVXWin()->GetAreaAbsolute());
        ASSERT_EQ(picture.pixels.size(), 256u);
        int white = 0;
        for (uint32_t pixel : picture.pixels) {
            // The mask drops the top byte, so only the colour counts. All 256 pixels of the 16 by
            // 16 button have to be white.
            white += (pixel & 0xFFFFFF) == 0xFFFFFF;
        }
        EXPECT_EQ(white, 256);
    }
}

TEST_F(VXWinGenTitleBar, MinimumSizeAndTheInterface) {
    auto* bare = Own(new Bar(manager, manager->GetKeyboard()));
    int32_t width = 0;
    int32_t height = 0;
    bare->GetMinSize(width, height);
    EXPECT_EQ(width, 128);
    // With no font and no close button, only the top and bottom gutters of 4 remain, while the
    // width keeps its fixed minimum of 128.
    EXPECT_EQ(height, 8) << "neither font nor close button";
    EXPECT_FALSE(bare->AutoSize({0, 0, 200, 100})) << "no title font";

    Bar* bar = Make(Bar::kTitleBarCloseBtn, 200);
    cIVXFont* font = Font(bar);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font, factory->SystemFont(vx::controlstest::kSystemFontID)) << "the title font falls back";
    bar->GetMinSize(width, height);
    EXPECT_EQ(width, 128);
    // The larger of two needs wins: the font's height plus both gutters, or the close button's 16
    // plus 2. A font 12 high would give 20, one 8 high would give 18.
    EXPECT_EQ(height, std::max(font->CharHeight(nullptr, 0) + 8, 18));
    EXPECT_EQ(bar->GetH(), height) << "AutoSize raises the bar to its minimum height";
    EXPECT_EQ(bar->GetCaptionY(), (bar->GetH() - font->CharHeight(nullptr, 0)) / 2);
    // Takes the font out of the sum, leaving the button's 18. The borrowed font pointer is not
    // used after this.
    bar->SetTitleFont(nullptr);
    bar->GetMinSize(width, height);
    EXPECT_EQ(height, 18) << "the close button's height + 2";

    int32_t gutters[4] = {0, 0, 0, 0};
    bar->GetGutters(gutters[0], gutters[1], gutters[2], gutters[3]);
    EXPECT_EQ(std::vector<int32_t>(gutters, gutters + 4), std::vector<int32_t>({4, 4, 4, 4}));
    cIVXWinGenTitleBar* asked = nullptr;
    ASSERT_TRUE(bar->QueryInterface(cIVXWinGenTitleBar::kIID, reinterpret_cast<void**>(&asked)));
    EXPECT_EQ(asked, static_cast<cIVXWinGenTitleBar*>(bar));
    asked->Release();
}

TEST_F(VXWinGenTitleBar, TheFramedWindowHandsItsButtonFlagsOver) {
    auto* window = Own(new cVXWinGen(manager, manager->GetKeyboard()));
    // Set before the window has a parent, so the checks below show that flags given early still
    // reach the bar. The close flag is on without being asked for.
    window->SetWinGenFlag(cIVXWinGen::kWinGenSysBtn3 | cIVXWinGen::kWinGenSysBtn2Disabled, true);
    window->SetArea(0, 0, 300, 200);
    ASSERT_TRUE(background->ChildAdd(window));
    Bar* bar = window->GetTitleBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->GetTitleBarFlag(Bar::kTitleBarCloseBtn));
    EXPECT_TRUE(bar->GetTitleBarFlag(Bar::kTitleBarSysBtn3));
    EXPECT_FALSE(bar->GetTitleBarFlag(Bar::kTitleBarSysBtn2));
    EXPECT_TRUE(bar->GetTitleBarFlag(Bar::kTitleBarSysBtn2Disabled));
    EXPECT_TRUE(Button(bar, cIVXWinGen::kSysBtn3)->IsVisible());
    // The second button is not shown, yet it still takes its disabled state.
    EXPECT_FALSE(Button(bar, cIVXWinGen::kSysBtn2)->IsEnabled());
    struct Case {
        uint32_t windowFlag;
        uint32_t barFlag;
    };
    const Case cases[] = {{cIVXWinGen::kWinGenCloseBtn, Bar::kTitleBarCloseBtn},
                          {cIVXWinGen::kWinGenSysBtn2, Bar::kTitleBarSysBtn2},
                          {cIVXWinGen::kWinGenSysBtn3, Bar::kTitleBarSysBtn3},
                          {cIVXWinGen::kWinGenCloseBtnDisabled, Bar::kTitleBarCloseBtnDisabled},
                          {cIVXWinGen::kWinGenSysBtn2Disabled, Bar::kTitleBarSysBtn2Disabled},
                          {cIVXWinGen::kWinGenSysBtn3Disabled, Bar::kTitleBarSysBtn3Disabled}};
    // Each window flag is switched on and off by itself, and the bar has to follow at once both
    // ways. After the loop all six are off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowFlag);
        window->SetWinGenFlag(c.windowFlag, true);
        EXPECT_TRUE(bar->GetTitleBarFlag(c.barFlag));
        window->SetWinGenFlag(c.windowFlag, false);
        EXPECT_FALSE(bar->GetTitleBarFlag(c.barFlag));
    }
    window->SetCaption(cKJString("Inspector"));
    EXPECT_EQ(Shown(bar), "Inspector");
    // The target is the framed window, not the bar that holds the button. The cast picks the base
    // pointer to compare with.
    EXPECT_EQ(Button(bar, cIVXWinGen::kSysBtnClose)->GetNotificationTarget(), static_cast<cIVXWin*>(window));
}

} // namespace
