#include "ui/controls/VXWinText.h"

#include <gtest/gtest.h>

#include <set>

#include "draw/VXFont.h"
#include "testing/VXPictureCheck.h"
#include "text/KJString.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

class VXWinText : public ControlsTest {
protected:
    cVXWinText* Add(cIVXWin* parent, cKJRect area, const char* caption) {
        cVXWinText* text = Own(new cVXWinText(manager, manager->GetKeyboard()));
        text->SetArea(area);
        text->SetCaption(cKJString(caption));
        EXPECT_TRUE(parent->ChildAdd(text));
        return text;
    }
    cIVXFont* SystemFont() { return factory->SystemFont(vx::controlstest::kSystemFontID); }
};

} // namespace

TEST_F(VXWinText, TheTextRectangleFollowsTheAlignmentsRow) {
    cVXWinText* text = Add(background, {10, 10, 130, 50}, "Hi");
    ASSERT_EQ(text->GetFont(), SystemFont()) << "Init takes the system font";
    const int32_t lineHeight = SystemFont()->GetLineHeight();
    ASSERT_GT(lineHeight, 0);
    for (uint32_t alignment = 0; alignment < 9; ++alignment) {
        SCOPED_TRACE(alignment);
        ASSERT_TRUE(text->SetAlignment(alignment));
        cKJRect expected{2, 2, 118, 38};
        if (alignment % 3 == 1) {
            expected.top = (40 - lineHeight) / 2;
            expected.bottom = expected.top + lineHeight;
        } else if (alignment % 3 == 2) {
            expected.top = 40 - lineHeight - 2;
            expected.bottom = expected.top + lineHeight;
        }
        EXPECT_EQ(text->GetTextRect(), expected);
    }
    EXPECT_FALSE(text->SetAlignment(9));
    EXPECT_FALSE(text->SetAlignment(uint32_t(-1)));
    uint32_t alignment = 0;
    text->GetAlignment(alignment);
    EXPECT_EQ(alignment, 8u);
    // A size change lays the text out again; an empty caption leaves the rectangle.
    text->SetArea(10, 10, 130, 70);
    EXPECT_EQ(text->GetTextRect().top, 60 - lineHeight - 2);
    text->SetCaption(cKJString(""));
    text->SetArea(10, 10, 130, 50);
    EXPECT_EQ(text->GetTextRect().top, 60 - lineHeight - 2);
}

TEST_F(VXWinText, AlignedCaptionsAndAWrappedThaiCaptionMatchTheirPictures) {
    struct Case {
        const char* name;
        uint32_t alignment;
    };
    const Case cases[] = {{"text_align0", 0}, {"text_align4", 4}, {"text_align8", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinText* text = Add(background, {10, 10, 130, 50}, "Static text");
        text->SetFillColorRGB(0xE0E0C0);
        text->SetOutlineUse(true, text->MakeFillColor(0, 0, 160));
        ASSERT_TRUE(text->SetAlignment(c.alignment));
        vx::testing::ExpectPicture(Frame({0, 0, 140, 60}), c.name);
        text->HideWindow();
    }
    cVXWinText* thai = Own(new cVXWinText(manager, manager->GetKeyboard()));
    thai->SetArea(10, 10, 130, 70);
    thai->SetFontStyle(vx::controlstest::kThaiFontID);
    // "Thai language text in two words", in UTF-8, wraps at the space.
    thai->SetCaption(
        cKJString("\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
                  "\xE0\xB8\x82\xE0\xB9\x89\xE0\xB8\xAD\xE0\xB8\x84\xE0\xB8\xA7\xE0\xB8\xB2\xE0\xB8\xA1"
                  "\xE0\xB8\xA2\xE0\xB8\xB2\xE0\xB8\xA7\xE0\xB8\xA1\xE0\xB8\xB2\xE0\xB8\x81"));
    ASSERT_TRUE(background->ChildAdd(thai));
    ASSERT_EQ(thai->GetFont(), factory->SystemFont(vx::controlstest::kThaiFontID));
    thai->SetFillColorRGB(0xFFFFFF);
    vx::testing::ExpectPicture(Frame({0, 0, 140, 80}), "text_thai_wrapped");
}

TEST_F(VXWinText, OpaqueAndWrapFlagsChangeTheWindowFlagsOnlyWhenGivenAlone) {
    cVXWinText* text = Add(background, {0, 0, 120, 40}, "Flags");
    const uint32_t bufferFlags = cIVXWin::kWinFlagPBuffTrans | cIVXWin::kWinFlagPBuffErase;
    EXPECT_FALSE(text->GetFlag(cIVXWin::kWinFlagAcceptFocus));
    text->SetBackgroundOpaque(false);
    EXPECT_TRUE(text->GetFlag(cIVXWin::kWinFlagPBuffTrans));
    EXPECT_TRUE(text->GetFlag(cIVXWin::kWinFlagPBuffErase));
    text->SetBackgroundOpaque(true);
    EXPECT_FALSE(text->GetFlag(bufferFlags));
    EXPECT_TRUE(text->IsBackgroundOpaque());

    text->SetWinTextFlag(6, false);
    text->SetAlignment(4);
    const cKJRect laidOut = text->GetTextRect();
    const uint32_t windowFlags = text->SetFlag(0, true);
    EXPECT_TRUE(text->SetWinTextFlag(6, true));
    EXPECT_TRUE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagWrapped));
    EXPECT_TRUE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagOpaque));
    EXPECT_FALSE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagNotify | cIVXWinText::kWinTextFlagOutline));
    EXPECT_EQ(text->SetFlag(0, true), windowFlags);
    EXPECT_EQ(text->GetTextRect(), laidOut) << "no layout for a mask of two bits";
}

TEST_F(VXWinText, FontColoursStandInForUnsetColoursUntilAnotherIsSet) {
    cVXWinText* text = Own(new cVXWinText(manager, manager->GetKeyboard()));
    uint32_t native = 0;
    EXPECT_FALSE(text->GetTextColor(native)) << "never set";
    EXPECT_FALSE(text->ClearTextColor()) << "no font to take the colour from";
    EXPECT_FALSE(text->SetTextColor(cIVXWinText::tFontColorIdx(2), 0u));
    text->SetFont(SystemFont());
    EXPECT_TRUE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagFontColors));
    ASSERT_TRUE(text->GetTextColor(native));
    EXPECT_EQ(text->ConvertNativeToPackedRGB(native),
              text->ConvertNativeToPackedRGB(SystemFont()->GetFontColor()));
    EXPECT_TRUE(text->SetTextColor(cIVXWinText::kFontColorText, cKJColor(0xFF123456)));
    EXPECT_FALSE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagFontColors));
    EXPECT_TRUE(text->ClearTextColor());
    EXPECT_TRUE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagFontColors));
}

TEST_F(VXWinText, TheFontsOwnColourIsDrawnAndASetColourReplacesIt) {
    cVXWinText* text = Add(background, {10, 10, 130, 50}, "MMMMMMMM");
    text->SetFillColorRGB(0xFFFFFF);
    // The font draws its own colour (0x08000000 is passed for both) when no colour was set.
    ASSERT_TRUE(text->GetWinTextFlag(cIVXWinText::kWinTextFlagFontColors));
    const auto Colours = [&] {
        std::set<uint32_t> seen;
        const vx::testing::BackBufferPicture frame = Frame({10, 10, 130, 50});
        for (uint32_t pixel : frame.pixels) {
            seen.insert(pixel & 0xFFFFFF);
        }
        return seen;
    };
    ASSERT_TRUE(SystemFont() != nullptr);
    const std::set<uint32_t> own = Colours();
    EXPECT_GT(own.size(), 1u) << "the caption was drawn";
    text->SetTextColor(cIVXWinText::kFontColorText, cKJColor(0xFFFF0000));
    const std::set<uint32_t> redText = Colours();
    EXPECT_TRUE(redText.count(0xFF0000)) << "solid red glyph pixels";
}

TEST_F(VXWinText, AClickIsRefusedUnlessNotifyThenTheParentGetsItInItsCoordinates) {
    RecordingWin* parent = Own(new RecordingWin(manager, 0x405060));
    parent->SetArea(100, 100, 400, 300);
    ASSERT_TRUE(background->ChildAdd(parent));
    cVXWinText* text = Add(parent, {30, 40, 150, 80}, "Click me");
    cVXMessage click{cIVXWin::kWinMsgMouseDownL, 5, 6, uintptr_t(cIVXWin::kKeyFlagButtonL) << 16};
    EXPECT_FALSE(text->DoMessage(click));
    EXPECT_TRUE(parent->Of(cIVXWin::kWinMsgMouseDownL).empty());

    text->SetWinTextFlag(cIVXWinText::kWinTextFlagNotify, true);
    ASSERT_TRUE(program->XInput(140, 150, "click 1", [&] {
        return !parent->Of(cIVXWin::kWinMsgMouseDownL).empty();
    })) << "the click never reached the parent";
    const std::vector<cVXMessage> downs = parent->Of(cIVXWin::kWinMsgMouseDownL);
    EXPECT_EQ(int32_t(downs.back().mData1), 40);
    EXPECT_EQ(int32_t(downs.back().mData2), 50);

    // Keys go to the notification target as the same key message.
    parent->messages.clear();
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 0x41, 2, 0};
    text->DoMessage(key);
    const std::vector<cVXMessage> keys = parent->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ((std::vector<uintptr_t>{keys[0].mData1, keys[0].mData2}), (std::vector<uintptr_t>{0x41, 2}));
}
