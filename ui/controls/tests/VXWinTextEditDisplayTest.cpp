/*
 * Puts a text editor on the fixture's background window, gives it text, key, wheel and drag input,
 * and compares line counts, scroll positions and drawn pixels with expected values. MakeEditor
 * replaces the current editor with a fresh, focused one, so table cases can each start anew.
 * TickingEdit notes when the timer messages for caret and drag scrolling arrive; they are posted
 * messages, so the timed tests have to keep delivering them, through Deliver or inside an XInput
 * callback. Drawn results come from Frame and are judged by counting exact colours or against
 * stored reference pictures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"

// What the user sees of the text editor: colours, selection, caret, scrolling and its scroll bars.

namespace {

using Edit = cIVXWinTextEdit;
using vx::testing::BackBufferPicture;
using Clock = std::chrono::steady_clock;

// The base style of the editors here. kEditable matters to the caret tests too: clearing it stops
// the caret timer.
constexpr uint32_t kTyping = Edit::kEditable | Edit::kEnableClipboard | Edit::kAllowInsert;

// The editor with the times its posted ticks arrived.
class TickingEdit : public cVXWinTextEdit {
public:
    TickingEdit(cIVXWinMgr* manager, int32_t style)
        : cVXWinTextEdit(manager, manager->GetKeyboard(), style) {}
    // Messages are noted first and then always passed to the editor, so watching does not change
    // its behaviour.
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kMsgCaretToggle) {
            caretTicks.push_back(Clock::now());
        } else if (message.mType == kMsgDragScroll) {
            dragTicks.push_back(Clock::now());
        } else if (message.mType == kWinMsgMouseDownL) {
            ++presses;
        } else if (message.mType == kWinMsgMouseWheel) {
            ++wheels;
        }
        return cVXWinTextEdit::DoMessage(message);
    }
    std::vector<Clock::time_point> caretTicks;
    std::vector<Clock::time_point> dragTicks;
    int presses = 0;
    int wheels = 0;
};

// Compares the lower 24 bits exactly and ignores the top byte. Pixels blended at glyph edges do
// not count, which is why most callers ask for a minimum and not an exact number.
int CountColor(const BackBufferPicture& picture, uint32_t rgb) {
    return int(std::count_if(picture.pixels.begin(), picture.pixels.end(),
                             [rgb](uint32_t pixel) { return (pixel & 0xFFFFFF) == rgb; }));
}

class TextEditDisplayTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The factory makes its scroll bars by class id.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
        (void)sChained;
    }
    void TearDown() override {
        editor = nullptr;
        ControlsTest::TearDown();
    }
    // A new editor at (left, top) of the background, focused, with the text.
    TickingEdit* MakeEditor(uint32_t style, const std::string& text, int32_t width = 200, int32_t height = 80,
                            int32_t left = 20, int32_t top = 20, cIVXFont* font = nullptr) {
        // Takes the previous editor off the background, so only the new one is drawn and receives
        // input.
        if (editor != nullptr) {
            background->ChildRemove(editor);
        }
        editor = Own(new TickingEdit(manager, int32_t(style)));
        // Set before the text, so that the lines are measured with this font from the start.
        if (font != nullptr) {
            editor->SetFont(font);
        }
        editor->SetArea(left, top, left + width, top + height);
        EXPECT_TRUE(background->ChildAdd(editor));
        editor->SetText(text.data(), uint32_t(text.size()), false);
        // Comes last because the caret, the highlight and keyboard input all depend on the editor
        // having the focus.
        manager->VXSetFocus(editor);
        return editor;
    }
    std::string Lines(int count) {
        std::string text;
        for (int k = 0; k < count; ++k) {
            text += "line " + std::to_string(k) + (k + 1 < count ? "\n" : "");
        }
        return text;
    }
    // Posted messages delivered for the time given.
    void Deliver(std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            // Delivered about every 5 ms, so a tick is stamped close to the time it was posted.
            manager->ProcessPostedMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Picks up what was posted during the last sleep.
        manager->ProcessPostedMessages();
    }
    // A font of the system face whose line height is `lineHeight`, or null.
    cKJAutoRefCount<cIVXFont> FontOfLineHeight(int32_t lineHeight) {
        // Sizes and line heights do not match one to one, so the sizes 8 to 39 are tried in turn.
        // The result is null if none fits, and the caller has to check for that.
        for (int32_t size = 8; size < 40; ++size) {
            cKJAutoRefCount<cIVXFont> font;
            *font.AsPPTypeParam() =
                KJ::FO()->FontAcquire(cKJString(vx::controlstest::kDejaVuSans), size, 0, false);
            if (font != nullptr && font->GetLineHeight() == lineHeight) {
                return font;
            }
        }
        return {};
    }

    TickingEdit* editor = nullptr;
};

} // namespace

// ---- Caret
// --------------------------------------------------------------------------------------------------

TEST_F(TextEditDisplayTest, TheCaretPeriodIsClampedAndTheCaretTogglesEveryHalfPeriodWhileFocused) {
    MakeEditor(kTyping | Edit::kCaretVisible, "abc");
    struct Case {
        uint32_t asked;
        uint32_t stored;
    };
    // Periods are held within 250 to 10000 ms. The order matters: the last case leaves the period
    // at 1000, and the tick counts below rely on it.
    for (const Case& c : {Case{100, 250}, Case{20000, 10000}, Case{249, 250}, Case{1000, 1000}}) {
        SCOPED_TRACE(c.asked);
        EXPECT_TRUE(editor->SetCaretPeriod(c.asked));
        EXPECT_EQ(editor->GetCaretPeriod(), c.stored);
    }
    ASSERT_TRUE(editor->IsCaretTimerRunning());
    // Lets the timer settle on the new period; ticks up to here are then dropped from the count.
    Deliver(std::chrono::milliseconds(100));
    editor->caretTicks.clear();
    const bool shownBefore = editor->IsCaretShown();
    Deliver(std::chrono::milliseconds(2000));
    const size_t ticks = editor->caretTicks.size();
    // A period of 1000 ms toggles every 500 ms, which makes 4 ticks in 2000 ms, with one more or
    // less allowed for timing.
    EXPECT_GE(ticks, 3u);
    EXPECT_LE(ticks, 5u);
    // Each tick flips the caret, so an even number leaves it as it was and an odd number inverts
    // it.
    EXPECT_EQ(editor->IsCaretShown(), ticks % 2 == 0 ? shownBefore : !shownBefore);

    // Unfocused, the ticks still arrive but flip nothing; hidden, the timer stops.
    manager->VXSetFocus(background);
    const bool shown = editor->IsCaretShown();
    // Longer than the 500 ms half period, so at least one tick falls due while the editor has no
    // focus.
    Deliver(std::chrono::milliseconds(600));
    EXPECT_EQ(editor->IsCaretShown(), shown);
    editor->HideWindow();
    EXPECT_FALSE(editor->IsCaretTimerRunning());
    editor->ShowWindow();
    EXPECT_TRUE(editor->IsCaretTimerRunning());
    editor->ClearFlag(int32_t(Edit::kEditable));
    EXPECT_FALSE(editor->IsCaretTimerRunning());
}

TEST_F(TextEditDisplayTest, TheCaretIsOnePixelWideBelowLineHeight24AndTwoFrom24) {
    // The two heights on either side of the point where the caret gets wider.
    for (const int32_t lineHeight : {23, 24}) {
        SCOPED_TRACE(lineHeight);
        cKJAutoRefCount<cIVXFont> font = FontOfLineHeight(lineHeight);
        ASSERT_NE(font, nullptr) << "no size of the face has this line height";
        // The text is empty and the background opaque, so blue pixels can only come from the
        // caret.
        MakeEditor(kTyping | Edit::kOpaque, "", 100, 60, 20, 20, font);
        ASSERT_EQ(editor->GetLineHeight(), uint32_t(lineHeight));
        editor->SetCaretColor(editor->MakeFillColor(0, 0, 255));
        ASSERT_TRUE(editor->MakeCaretVisible());
        const BackBufferPicture picture = Frame(editor->GetAreaAbsolute());
        ASSERT_FALSE(picture.pixels.empty());
        int32_t width = 0;
        for (uint32_t x = 0; x < picture.width; ++x) {
            // Counts the blue pixels in a single row halfway down the first line, which gives the
            // caret's width there.
            width += (picture.At(x, uint32_t(lineHeight / 2)) & 0xFFFFFF) == 0x0000FF ? 1 : 0;
        }
        EXPECT_EQ(width, lineHeight < 24 ? 1 : 2);
    }
}

TEST_F(TextEditDisplayTest, AnUnfocusedEditorShowsNoCaretAndNoHighlightUnlessKeptShown) {
    MakeEditor(kTyping | Edit::kOpaque, "abc def ghi");
    editor->SetHighlightFillColor(editor->MakeFillColor(255, 0, 0));
    editor->SetCaretColor(editor->MakeFillColor(0, 0, 255));
    editor->SetSelection(0, 3);
    // The caret goes to byte 6, outside the selected bytes 0 to 3, so that red and blue areas stay
    // apart. Moving it this way leaves the selection in place.
    editor->SetInsertionIndex(6);
    ASSERT_TRUE(editor->MakeCaretVisible());
    const cKJRect area = editor->GetAreaAbsolute();
    BackBufferPicture focused = Frame(area);
    EXPECT_GT(CountColor(focused, 0xFF0000), 20);
    EXPECT_GT(CountColor(focused, 0x0000FF), 5);

    manager->VXSetFocus(background);
    BackBufferPicture unfocused = Frame(area);
    EXPECT_EQ(CountColor(unfocused, 0xFF0000), 0);
    EXPECT_EQ(CountColor(unfocused, 0x0000FF), 0);
    // The request is refused without focus, and the return value says so.
    EXPECT_FALSE(editor->MakeCaretVisible()) << "only a focused editor shows its caret";

    // The focus is still on the background here; the flag alone brings the highlight back.
    editor->SetFlag(int32_t(Edit::kKeepSelectionShown));
    EXPECT_GT(CountColor(Frame(area), 0xFF0000), 20);
}

// ---- Colours and gutters
// -----------------------------------------------------------------------------------

TEST_F(TextEditDisplayTest, ClearingAColourRestoresItsDefault) {
    MakeEditor(kTyping, "abc");
    struct Case {
        Edit::ColorIndex index;
        uint32_t restored;
    };
    for (const Case& c :
         {Case{Edit::kColorText, 0xFF000000}, Case{Edit::kColorTextBackground, 0x40000000},
          Case{Edit::kColorTextDisabled, 0xFF000000}, Case{Edit::kColorTextHighlighted, 0xFFFFFFFF},
          Case{Edit::kColorTextHighlightedBackground, 0x40000000}}) {
        SCOPED_TRACE(int(c.index));
        // First set to a colour that is no default, so the restored value can only come from the
        // clearing.
        ASSERT_TRUE(editor->SetColor(c.index, cKJColor(0xFF123456)));
        cKJColor color;
        ASSERT_TRUE(editor->GetColor(c.index, color));
        EXPECT_EQ(color.value, 0xFF123456u);
        ASSERT_TRUE(editor->ClearFontColor(c.index));
        ASSERT_TRUE(editor->GetColor(c.index, color));
        EXPECT_EQ(color.value, c.restored);
    }
    // The font colours go in and out in the buffer's native form.
    ASSERT_TRUE(editor->SetFontColor(Edit::kColorText, editor->MakeFillColor(0x12, 0x34, 0x56)));
    cKJColor color;
    editor->GetColor(Edit::kColorText, color);
    // The native value is converted back to the same 0xFF123456 that SetColor would store, with
    // full alpha.
    EXPECT_EQ(color.value, 0xFF123456u);
    uint32_t native = 0;
    ASSERT_TRUE(editor->GetFontColor(Edit::kColorText, native));
    EXPECT_EQ(native, editor->MakeFillColor(0x12, 0x34, 0x56));
    // An index without a colour is refused.
    EXPECT_FALSE(editor->SetColor(Edit::ColorIndex(9), cKJColor(0)));
}

TEST_F(TextEditDisplayTest, ANewTextGutterYWaitsForTheNextLayout) {
    MakeEditor(kTyping, Lines(10), 200, 80);
    const uint32_t before = editor->GetVisibleLineCount();
    ASSERT_GT(before, 1u);
    // A gutter one line high takes away at least one visible line, but the count is only worked
    // out again in RecalculateAll. Code that reads it in between gets the old number.
    editor->SetTextGutterY(editor->GetLineHeight());
    EXPECT_EQ(editor->GetVisibleLineCount(), before);
    editor->RecalculateAll();
    EXPECT_LT(editor->GetVisibleLineCount(), before);
}

TEST_F(TextEditDisplayTest, TheHeightIsTrimmedToWholeLinesWithinTheGutters) {
    MakeEditor(kTyping, Lines(3), 200, 80);
    const int32_t lineHeight = int32_t(editor->GetLineHeight());
    struct Case {
        int32_t height;
        uint32_t gutterY;
        int32_t lines;
    };
    // Only whole lines that fit between the gutters are kept, and at least one. Half a line is
    // raised to 1. For the last case, two lines plus 3 pixels minus 2 * 4 of gutter leaves 5
    // pixels too few for a second line, so one line remains and the height becomes 8 plus one line
    // height.
    for (const Case& c : {Case{lineHeight * 3 + lineHeight / 2, 0, 3}, Case{lineHeight * 2, 0, 2},
                          Case{lineHeight / 2, 0, 1}, Case{lineHeight * 2 + 3, 4, 1}}) {
        SCOPED_TRACE(c.height);
        editor->SetTextGutterY(c.gutterY);
        editor->SetH(c.height);
        EXPECT_TRUE(editor->ResizeWindowForExactLineHeights());
        EXPECT_EQ(editor->GetH(), int32_t(2 * c.gutterY) + c.lines * lineHeight);
    }
}

// ---- Scrolling
// ------------------------------------------------------------------------------------------------

TEST_F(TextEditDisplayTest, TheWheelScrollsOneLinePerHundredUnits) {
    MakeEditor(kTyping, Lines(20), 200, 60);
    editor->ScrollPageDown();
    const uint32_t first = editor->GetFirstVisibleLine();
    ASSERT_GE(first, 2u);
    struct Case {
        int32_t delta;
        int32_t lines;
    };
    uint32_t expected = first;
    // Positive units scroll towards the start. Division by 100 drops the remainder and nothing is
    // carried over: if the 50 left from 250 were kept, the following 99 would make 149 and scroll
    // a line, but 0 is expected.
    for (const Case& c : {Case{250, -2}, Case{99, 0}, Case{-99, 0}, Case{-100, 1}, Case{-250, 2}}) {
        SCOPED_TRACE(c.delta);
        EXPECT_TRUE(editor->VXOnMouseWheel(5, 5, 0, c.delta));
        expected = uint32_t(int32_t(expected) + c.lines);
        EXPECT_EQ(editor->GetFirstVisibleLine(), expected);
    }
}

TEST_F(TextEditDisplayTest, ARealWheelNotchScrollsOneLine) {
    MakeEditor(kTyping, Lines(20), 200, 60, 100, 100);
    ASSERT_EQ(editor->GetFirstVisibleLine(), 0u);
    // In X11 button 5 is a wheel notch down and button 4 a notch up. The callback waits for the
    // editor to see the notch; the count is never reset, so the second wait is for 2.
    ASSERT_TRUE(program->XInput(150, 120, "click 5", [&] { return editor->wheels >= 1; }));
    EXPECT_EQ(editor->GetFirstVisibleLine(), 1u);
    ASSERT_TRUE(program->XInput(150, 120, "click 4", [&] { return editor->wheels >= 2; }));
    EXPECT_EQ(editor->GetFirstVisibleLine(), 0u);
}

TEST_F(TextEditDisplayTest, AGrowingTextGainsAVerticalBarAndLosesItWhenItFitsAgain) {
    const int32_t width = 200;
    MakeEditor(kTyping | Edit::kVScrollbar | Edit::kWrapped, "short", width, 60);
    EXPECT_FALSE(editor->IsVerticalScrollBarShown());
    const uint32_t fullWidth = editor->GetVisibleWidth();
    // The text area is the width less a gutter of 5 on each side: 200 - 10 = 190.
    EXPECT_EQ(fullWidth, uint32_t(width - 2 * 5));

    std::string paragraph;
    for (int k = 0; k < 30; ++k) {
        paragraph += "word" + std::to_string(k) + " ";
    }
    editor->SetText(paragraph.data(), uint32_t(paragraph.size()), false);
    ASSERT_TRUE(editor->IsVerticalScrollBarShown());
    cIVXWin* bar = editor->GetSliderBarVertical()->AsIVXWin();
    const int32_t barWidth = bar->GetW();
    ASSERT_GT(barWidth, 0);
    // The bar's width comes out of the text area, so the wrapped text has to be laid out a second
    // time once the bar appears.
    EXPECT_EQ(editor->GetVisibleWidth(), fullWidth - uint32_t(barWidth));
    // The bar sits at the right edge and keeps its width when placed again.
    for (int k = 0; k < 3; ++k) {
        editor->SetScrollBarSizes();
    }
    // Placing the bar repeatedly must not shrink or widen it, as would happen if each call built
    // on the result of the last.
    EXPECT_EQ(bar->GetW(), barWidth);
    EXPECT_EQ(bar->GetL(), width - barWidth);
    EXPECT_EQ(bar->GetH(), editor->GetH());
    // The lines are broken again for the narrower text area.
    for (uint32_t line = 0; line < editor->GetLineCount(); ++line) {
        std::string bytes(editor->GetText() + editor->GetLineStarts()[line],
                          editor->GetCharacterCountOfLine(line));
        // Spaces at the end of a wrapped line may hang over the edge, so they are left out of the
        // width check.
        while (!bytes.empty() && bytes.back() == ' ') {
            bytes.pop_back();
        }
        SCOPED_TRACE(bytes);
        EXPECT_LE(editor->GetFont()->GetStringWidth(bytes.data(), uint32_t(bytes.size())),
                  int32_t(editor->GetVisibleWidth()));
    }

    editor->SetText("short again", 0, false);
    EXPECT_FALSE(editor->IsVerticalScrollBarShown());
    // The editor's own slider bar is given up when the text fits, not merely hidden, so a pointer
    // to it must not be kept across a text change.
    EXPECT_EQ(editor->GetSliderBarVertical(), nullptr);
    EXPECT_EQ(editor->GetVisibleWidth(), fullWidth);
}

TEST_F(TextEditDisplayTest, ScrollBarsFollowTheViewAndMoveIt) {
    MakeEditor(kTyping | Edit::kVScrollbar, Lines(20), 200, 60);
    cIVXWinScrollbar* bar = editor->GetSliderBarVertical();
    ASSERT_NE(bar, nullptr);
    int32_t minimum = -1;
    int32_t maximum = -1;
    bar->GetMinMax(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    // The maximum is the highest first visible line, not the number of lines: at the end of the
    // range the last page still fills the view.
    EXPECT_EQ(maximum, int32_t(20 - editor->GetVisibleLineCount()));
    editor->ScrollPageDown();
    // The link works both ways: scrolling the editor updates the bar, and setting the bar scrolls
    // the editor.
    EXPECT_EQ(bar->GetValue(), int32_t(editor->GetFirstVisibleLine()));
    // Moving the bar moves the first visible line.
    bar->SetValue(5);
    EXPECT_EQ(editor->GetFirstVisibleLine(), 5u);
}

TEST_F(TextEditDisplayTest, SingleLineTypingPastTheRightEdgeKeepsTheCaretInView) {
    MakeEditor(kTyping | Edit::kSingleLine, "", 120, 24);
    const int32_t visible = int32_t(editor->GetVisibleWidth());
    bool scrolled = false;
    for (int k = 0; k < 40; ++k) {
        const uint32_t firstBefore = editor->GetFirstVisibleByte();
        cVXMessage message{cIVXWin::kWinMsgCharacter, uintptr_t('a' + k % 26), 0, 0};
        // Sent through the manager, which takes it to the focused editor as it would real typing.
        manager->ProcessKeyboardMessage(message);
        int32_t x = 0;
        int32_t y = 0;
        uint32_t line = 0;
        uint32_t column = 0;
        editor->GetInsertionLineAndColumn(line, column);
        editor->GetPositionFromLineAndColumn(line, column, x, y);
        // The position includes the left gutter; without it the offset is measured from the edge
        // of the text area and must lie between 0 and its width.
        const int32_t offset = x - int32_t(editor->GetTextGutterX());
        SCOPED_TRACE(k);
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, visible);
        if (editor->GetFirstVisibleByte() != firstBefore) {
            scrolled = true;
            // A scroll does not stop with the caret at the right edge. It lands left of three
            // quarters of the width, so several more characters fit before the view has to move
            // again.
            EXPECT_LT(offset, visible * 3 / 4);
        }
    }
    // The text is longer than the view is wide, but none of the typed characters may be lost.
    EXPECT_EQ(editor->GetTextLength(), 40u);
    EXPECT_TRUE(scrolled);
}

TEST_F(TextEditDisplayTest, EditsOnALongLineKeepTheCaretInTheHorizontalView) {
    MakeEditor(kTyping, "", 150, 40, 20, 20, factory->SystemFont(vx::controlstest::kThaiFontID));
    const int32_t visible = int32_t(editor->GetVisibleWidth());
    // Latin and Thai (a base, then marks that join it) typed, with the caret moved and bytes deleted
    // between, so that the remembered widths meet insertions before, at and after them.
    const std::string thaiBase = "\xE0\xB8\x81";
    const std::string thaiMark = "\xE0\xB8\xB4";
    struct Step {
        uint32_t key;
        std::string text;
    };
    std::vector<Step> steps;
    // Every fifth insertion is the Thai base. The mark follows it only at k = 34, where both
    // conditions meet; at the other places it comes after a Latin letter. Key 0 marks a text step;
    // the others are virtual key codes: 37 left, 8 backspace, 36 home, 35 end.
    for (int k = 0; k < 60; ++k) {
        steps.push_back({0, k % 5 == 4 ? thaiBase : std::string(1, char('a' + k % 26))});
        if (k % 7 == 6) {
            steps.push_back({0, thaiMark});
        }
        if (k % 11 == 10) {
            steps.push_back({37, ""});
            steps.push_back({37, ""});
        }
        if (k % 13 == 12) {
            steps.push_back({8, ""});
        }
        // Home after step 40 puts the insertions 41 to 45 near the front of the long line; End
        // after 45 takes the caret back.
        if (k == 40) {
            steps.push_back({36, ""});
        }
        if (k == 45) {
            steps.push_back({35, ""});
        }
    }
    size_t index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        if (step.key != 0) {
            cVXMessage message{cIVXWin::kWinMsgKeyDown, step.key, 0, 0};
            manager->ProcessKeyboardMessage(message);
        } else {
            editor->InsertTextHighLevel(cKJString(step.text.c_str()));
        }
        uint32_t line = 0;
        uint32_t column = 0;
        int32_t x = 0;
        int32_t y = 0;
        // Checked after each step, not just at the end, so a wrongly remembered width shows at the
        // step that caused it.
        editor->GetInsertionLineAndColumn(line, column);
        editor->GetPositionFromLineAndColumn(line, column, x, y);
        const int32_t offset = x - int32_t(editor->GetTextGutterX());
        // A caret past the right edge is scrolled to just that edge.
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, visible);
    }
    // Makes sure the test did scroll: a line that fitted the view would pass the checks above
    // without proving anything.
    EXPECT_GT(editor->GetHorizontalScroll(), visible) << "the line ran well past the view";
}

TEST_F(TextEditDisplayTest, ADragBelowTheEditorScrollsALineEvery100MsAndExtendsTheSelection) {
    MakeEditor(kTyping, Lines(30), 200, 60, 100, 100);
    // The editor covers y from 100 to 160. The press at 105 is on the first line, and 220 is well
    // below the bottom edge.
    const std::string drag = "mousedown 1 sleep 0.1 mousemove --window $w 150 220 sleep 1.2 mouseup 1";
    EXPECT_TRUE(program->XInput(150, 105, drag, [&] {
        // The drag ticks are posted messages, so without this call none would arrive while the
        // script runs.
        manager->ProcessPostedMessages();
        return editor->dragTicks.size() >= 8;
    }));
    // The callback can be satisfied before the button comes up, so messages are delivered a little
    // longer for the release to be handled.
    Deliver(std::chrono::milliseconds(300));
    ASSERT_GE(editor->dragTicks.size(), 8u);
    std::vector<int64_t> gaps;
    for (size_t k = 1; k < editor->dragTicks.size(); ++k) {
        gaps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(editor->dragTicks[k] -
                                                                             editor->dragTicks[k - 1])
                           .count());
    }
    std::sort(gaps.begin(), gaps.end());
    // The median keeps a few late ticks from failing the test. Eight ticks are asserted above, so
    // there are at least seven gaps and the list is not empty.
    const int64_t median = gaps[gaps.size() / 2];
    EXPECT_GE(median, 60);
    EXPECT_LE(median, 160);
    // Each tick scrolls one line, so eight ticks could give eight lines; 5 leaves some slack.
    EXPECT_GE(editor->GetFirstVisibleLine(), 5u);
    uint32_t start = 0;
    uint32_t end = 0;
    editor->GetSelection(start, end);
    uint32_t line = 0;
    uint32_t column = 0;
    // The selection may be reported in either direction, so the smaller index is taken as the
    // place where the drag began.
    editor->GetLineAndColumnFromIndex(line, column, std::min(start, end));
    EXPECT_EQ(line, 0u) << "the selection starts where the button went down";
    editor->GetLineAndColumnFromIndex(line, column, std::max(start, end));
    EXPECT_GE(line, editor->GetFirstVisibleLine()) << "the selection reaches the lines scrolled into view";
    EXPECT_FALSE(editor->IsScrollTimerRunning()) << "the release stops the drag scroll";
}

TEST_F(TextEditDisplayTest, ImageBarsAreShownOnlyWhileNeededAndTheirValueMovesTheView) {
    MakeEditor(kTyping | Edit::kVScrollbar, "one line", 200, 60);
    cKJAutoRefCount<cVXWinScrollbar2> bar(new cVXWinScrollbar2());
    bar->SetOrientation(1);
    // A bar without images is 18 wide from the start, whatever width it is given.
    bar->SetArea(0, 0, 14, 60);
    EXPECT_EQ(bar->GetW(), 18);
    ASSERT_TRUE(editor->SetScrollBarVertical(static_cast<cIVXWinScrollbar2*>(bar)));
    // The editor adopts the bar as its child with ID 0 and keeps it hidden, as a single line needs
    // no scrolling.
    EXPECT_EQ(bar->GetParentWin(), static_cast<cIVXWin*>(editor));
    EXPECT_EQ(bar->GetID(), 0u);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(editor->IsVerticalScrollBarShown());

    const std::string lines = Lines(20);
    editor->SetText(lines.data(), uint32_t(lines.size()), false);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_TRUE(editor->IsVerticalScrollBarShown());
    EXPECT_EQ(editor->GetSliderBarVertical(), nullptr) << "no slider bar beside the image bar";
    // The bar keeps its 18 pixels at the right edge, so it starts at 182, and the text area is 200
    // - 18 - 10 = 172 wide.
    EXPECT_EQ(bar->GetL(), 200 - 18);
    EXPECT_EQ(editor->GetVisibleWidth(), uint32_t(200 - 18 - 2 * 5));
    int32_t maximum = 0;
    bar->GetMaximumValue(maximum);
    // Unlike the slider bar, this bar gets the full line count as its maximum, without the visible
    // lines taken off.
    EXPECT_EQ(maximum, 20);

    ASSERT_TRUE(bar->SetValue(4, true));
    EXPECT_EQ(editor->GetFirstVisibleLine(), 4u);

    editor->SetText("one line", 0, false);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(editor->IsVerticalScrollBarShown());
    EXPECT_EQ(bar->GetParentWin(), static_cast<cIVXWin*>(editor)) << "the template stays a child";
}

// ---- Pictures
// -------------------------------------------------------------------------------------------------

TEST_F(TextEditDisplayTest, PicturesOfTextSelectionAndCaretMatchTheirReferences) {
    struct Case {
        const char* name;
        uint32_t style;
        std::string text;
        uint32_t fontID;
    };
    const std::string thai =
        "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2 "
        "\xE0\xB9\x80\xE0\xB8\x9B\xE0\xB9\x87\xE0\xB8\x99 "
        "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88 "
        "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xA2\xE0\xB8\x87\xE0\xB8\xB2\xE0\xB8\xA1 "
        "\xE0\xB8\xA1\xE0\xB8\xB5 \xE0\xB8\x95\xE0\xB8\xB1\xE0\xB8\xA7 "
        "\xE0\xB8\xAD\xE0\xB8\xB1\xE0\xB8\x81\xE0\xB8\xA9\xE0\xB8\xA3 "
        "\xE0\xB8\xA1\xE0\xB8\xB2\xE0\xB8\x81\xE0\xB8\xA1\xE0\xB8\xB2\xE0\xB8\xA2";
    for (const Case& c : {Case{"textedit_selection", kTyping | Edit::kOpaque,
                               "first line\nsecond line\nthird", vx::controlstest::kSystemFontID},
                          Case{"textedit_password", kTyping | Edit::kOpaque | Edit::kPasswordMode, "secret12",
                               vx::controlstest::kSystemFontID},
                          Case{"textedit_thai", kTyping | Edit::kOpaque | Edit::kWrapped, thai,
                               vx::controlstest::kThaiFontID}}) {
        SCOPED_TRACE(c.name);
        // A new editor for each case, so no style, selection or caret position carries over from
        // the previous picture.
        MakeEditor(c.style, c.text, 200, 80, 20, 20, factory->SystemFont(c.fontID));
        editor->SetHighlightFillColor(editor->MakeFillColor(40, 80, 200));
        editor->SetCaretColor(editor->MakeFillColor(200, 0, 0));
        // The case is told apart by its style flag: the password case selects bytes 2 to 5 with
        // the caret at the end of them, and the wrapped case has only a caret at the start.
        if (c.style & Edit::kPasswordMode) {
            editor->SetSelection(2, 5);
            editor->SetInsertionIndex(5);
        } else if (c.style & Edit::kWrapped) {
            ASSERT_GE(editor->GetLineCount(), 2u) << "the paragraph wraps";
            editor->SetInsertionIndex(0);
        } else {
            // Line 2 ("second line"): "cond" selected, the caret after it.
            editor->SetSelection(13, 17);
            editor->SetInsertionIndex(17);
        }
        // Shown right before the picture is taken, with no messages delivered in between, so a
        // caret tick cannot hide it again.
        ASSERT_TRUE(editor->MakeCaretVisible());
        vx::testing::ExpectPicture(Frame(editor->GetAreaAbsolute()), c.name, 8);
    }
}
