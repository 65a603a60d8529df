#include "ui/core/library/VXWinIMEComposition.h"

#include <gtest/gtest.h>

#include "testing/VXPictureCheck.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"

namespace {

using vx::testing::BackBufferPicture;

class VXWinIMEComposition : public vx::imetest::IMETest {
protected:
    // The proxy's composition window over a focused button at (40, 40), showing the record.
    cVXWinIMEComposition* Open() {
        StartServices();
        FocusedButton(cKJRect{40, 40, 120, 70});
        StartComposition();
        return Composition();
    }
    BackBufferPicture Picture(cVXWinIMEComposition* window) {
        const cKJRect area = window->AsIVXWin()->GetAreaAbsolute();
        return Frame(cKJRect{area.left - 2, area.top - 2, area.left + 62, area.top + 26});
    }
};

TEST_F(VXWinIMEComposition, MarksEachCharacterByItsAttributeUnderTheText) {
    cVXWinIMEComposition* window = Open();
    ASSERT_NE(window, nullptr);
    Compose(u"MWM", {kIMEAttrInput, kIMEAttrTargetConverted, 7});
    EXPECT_EQ(window->GetAttributes(), (std::vector<uint8_t>{1, 2, 0})) << "a value above 3 marks nothing";
    EXPECT_EQ(std::string(window->GetText()), "MWM");
    cIVXFont* font = window->GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(window->AsIVXWin()->GetW(), font->GetStringWidth("MWM", 3) + 4);
    const BackBufferPicture picture = Picture(window);
    vx::testing::ExpectPicture(picture, "ime_composition_attributes");
    // Under the first character one dark row, under the second two, under the third none.
    const int32_t offset = font->GetSizeAboveBaseline() + font->CharHeight(nullptr, 0) / 5;
    const uint32_t lineY = uint32_t(2 + offset);
    const int32_t m = font->GetAdvanceWidth("M", 1);
    const int32_t w = font->GetAdvanceWidth("W", 1);
    auto dark = [&](int32_t x, uint32_t y) { return (picture.At(uint32_t(2 + x), y) & 0xFFFFFF) == 0; };
    EXPECT_TRUE(dark(m / 2, lineY));
    EXPECT_FALSE(dark(m / 2, lineY + 1));
    EXPECT_TRUE(dark(m + w / 2, lineY));
    EXPECT_TRUE(dark(m + w / 2, lineY + 1));
    EXPECT_FALSE(dark(m + w + m / 2, lineY));
}

TEST_F(VXWinIMEComposition, TheCaretCountsCodeUnitsAndLandsOnACharacterBoundary) {
    cVXWinIMEComposition* window = Open();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t caret;
        uint32_t index;
    };
    const Case cases[] = {
        {"after a and e acute (61 C3 A9)", u"a\u00E9", 2, 3},
        {"at the start", u"a\u00E9", 0, 0},
        {"past the text", u"a\u00E9", 9, 3},
        {"after a surrogate pair", u"\U0001F600a", 2, 4},
        {"inside a surrogate pair", u"\U0001F600a", 1, 4},
        {"after the pair and a", u"\U0001F600a", 3, 5},
        {"huge caret", u"ab", 0xFFFFFFFF, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Compose(c.text, {}, c.caret);
        uint32_t index = 0xDEAD;
        ASSERT_TRUE(window->GetInsertionIndex(index));
        EXPECT_EQ(index, c.index);
        // A caret message alone moves it as well.
        server->CompositionRecord().mCaret = 0;
        Send(kMsgIMECompositionCaret, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()));
        ASSERT_TRUE(window->GetInsertionIndex(index));
        EXPECT_EQ(index, 0u);
    }
    // Null records change nothing.
    Send(kMsgIMECompositionString, 0);
    Send(kMsgIMECompositionCaret, 0);
    EXPECT_EQ(std::string(window->GetText()), "ab");
}

TEST_F(VXWinIMEComposition, MarksAfterASurrogatePairStayUnderTheirCharacters) {
    cVXWinIMEComposition* window = Open();
    ASSERT_NE(window, nullptr);
    // The pair's two attributes belong to its one character; the M after it is marked with two lines.
    const BackBufferPicture marked =
        (Compose(u"\U0001F600M", {0, 0, kIMEAttrTargetConverted}), Picture(window));
    const BackBufferPicture plain = (Compose(u"\U0001F600M", {0, 0, 0}), Picture(window));
    cIVXFont* font = window->GetFont();
    const int32_t lineY = 2 + font->GetSizeAboveBaseline() + font->CharHeight(nullptr, 0) / 5;
    const int32_t pair = font->GetAdvanceWidth("\xF0\x9F\x98\x80", 4);
    int under = 0;
    int before = 0;
    for (uint32_t x = 0; x < marked.width; ++x) {
        if (marked.At(x, uint32_t(lineY)) != plain.At(x, uint32_t(lineY))) {
            (int32_t(x) - 2 < pair ? before : under) += 1;
        }
    }
    EXPECT_GT(under, 0) << "the M is marked";
    EXPECT_EQ(before, 0) << "the character before it is not";
}

TEST_F(VXWinIMEComposition, KoreanInputDrawsNoMarksTakesTheHighlightColoursAndIsTwoPixelsLower) {
    cVXWinIMEComposition* window = Open();
    ASSERT_NE(window, nullptr);
    Compose(u"MWM", {1, 2, 1});
    const int32_t otherHeight = window->AsIVXWin()->GetH();
    uint32_t fill = 0;
    ASSERT_TRUE(window->GetHighlightFillColor(fill));
    Compose(u"MWM", {1, 2, 1}, 0, kIMELanguageKorean);
    Send(kMsgIMECompositionResult, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()));
    EXPECT_EQ(window->GetLanguage(), kIMELanguageKorean);
    EXPECT_EQ(window->AsIVXWin()->GetH(), otherHeight - 2);
    uint32_t text = 0;
    uint32_t highlighted = 0;
    uint32_t background = 0;
    ASSERT_TRUE(window->GetCompositionFontColor(0, text));
    ASSERT_TRUE(window->GetCompositionFontColor(4, highlighted));
    ASSERT_TRUE(window->GetCompositionFontColor(1, background));
    EXPECT_EQ(text, highlighted);
    EXPECT_EQ(background, fill);
    EXPECT_EQ(window->AsIVXWin()->GetFillColor(), fill);
    const BackBufferPicture marked = Picture(window);
    Compose(u"MWM", {0, 0, 0}, 0, kIMELanguageKorean);
    EXPECT_TRUE(marked.pixels == Picture(window).pixels) << "Korean input draws no marks";
    uint32_t outOfRange = 0;
    EXPECT_FALSE(window->GetCompositionFontColor(8, outOfRange));
    EXPECT_FALSE(window->SetCompositionFontColor(-1, 0));
}

TEST_F(VXWinIMEComposition, SitsAtTheFocusedButtonsCornerOrOverTheTextEditsInsertionPoint) {
    StartServices();
    auto* holder = Own(new vx::controlstest::RecordingWin(manager, 0x405060));
    holder->SetArea(30, 20, 400, 300);
    ASSERT_TRUE(background->ChildAdd(holder));
    auto* button = Own(new cVXWinBtn());
    button->SetArea(50, 60, 120, 90);
    ASSERT_TRUE(holder->ChildAdd(button));
    manager->VXSetFocus(button);
    StartComposition();
    ASSERT_NE(Composition(), nullptr);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().left, 30 + 50 + 2);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().top, 20 + 60 + 2);
    EXPECT_EQ(Composition()->GetFocusWindow(), static_cast<cIVXWin*>(button));
    Send(kMsgIMECompositionEnd);

    cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240}, "abc");
    edit->SetInsertionIndex(2);
    int32_t x = 0;
    int32_t y = 0;
    ASSERT_TRUE(edit->GetPositionFromLineAndColumn(0, 2, x, y));
    StartComposition();
    ASSERT_NE(Composition(), nullptr);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().left, 100 + x);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().top, 200 + y);
    EXPECT_EQ(Composition()->GetFont(), edit->GetFont()) << "it takes the text edit's font";
    EXPECT_EQ(Composition()->AsIVXWin()->GetH(), int32_t(Composition()->GetLineHeight()) + 2);
}

TEST_F(VXWinIMEComposition, TypedCharactersReachTheFocusWindowAndClosingGivesTheFocusBack) {
    StartServices();
    cVXWinTextEdit* edit = FocusedEdit(cKJRect{100, 200, 400, 240});
    StartComposition();
    cVXWinIMEComposition* window = Composition();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(edit)) << "the window takes no focus";
    EXPECT_EQ(manager->VXGetCapture(), window->AsIVXWin()) << "it takes the mouse";
    manager->SendMessageToTarget(window->AsIVXWin(), cIVXWin::kWinMsgCharacter, 'k', 0, 0);
    EXPECT_EQ(std::string(edit->GetText()), "k");
    EXPECT_EQ(std::string(window->GetText()), "") << "not typed into the composition window";

    auto* other = FocusedButton(cKJRect{10, 10, 60, 40});
    ASSERT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(other));
    Send(kMsgIMECompositionEnd);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(edit));
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
}

TEST_F(VXWinIMEComposition, TheOutlineFlagSwitchesTheTextEditsOutline) {
    cVXWinIMEComposition* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsFlagSet(cIVXWinTextEdit::kOutline));
    EXPECT_FALSE(window->IsFlagSet(cIVXWinTextEdit::kEditable));
    EXPECT_TRUE(window->IsFlagSet(cIVXWinTextEdit::kSingleLine));
    EXPECT_TRUE(window->SetCompositionFlag(cIVXWinIMEComposition::kIMECompositionFlagOutline));
    EXPECT_TRUE(window->IsFlagSet(cIVXWinTextEdit::kOutline));
    EXPECT_TRUE(window->IsCompositionFlagSet(0x1));
    EXPECT_TRUE(window->ClearCompositionFlag(cIVXWinIMEComposition::kIMECompositionFlagOutline));
    EXPECT_FALSE(window->IsFlagSet(cIVXWinTextEdit::kOutline));
    EXPECT_EQ(window->GetCompositionFlags(), 0u);
    // Before Init the flag is only stored: the outline of the construction's style stays.
    cKJAutoRefCount<cVXWinIMEComposition> fresh(new cVXWinIMEComposition());
    fresh->SetCompositionFlags(0x1);
    fresh->ClearCompositionFlag(0x1);
    EXPECT_TRUE(fresh->IsFlagSet(cIVXWinTextEdit::kOutline));
    void* out = nullptr;
    ASSERT_TRUE(fresh->QueryInterface(cIVXWinIMEComposition::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXWinIMEComposition*>(fresh.operator->()));
    fresh->Release();
    ASSERT_TRUE(fresh->QueryInterface(cIVXWinTextEdit::kIID, &out));
    fresh->Release();
}

} // namespace
