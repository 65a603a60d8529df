/*
 * Decides when the text editor needs a scroll bar, shows or removes it, places it along the edge
 * and tells it the range and position of the text. Each direction is served either by a slider
 * made through the window factory or by a template bar that a caller hands in, and a template wins
 * when there is one. Adding or removing a bar leads to a new layout, because a bar takes room from
 * the text.
 */
#include "ui/controls/VXWinTextEdit.h"

#include <algorithm>

#include "draw/VXBuffer.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"

namespace {

constexpr int32_t kDirectionHorizontal = 1;
constexpr int32_t kDirectionVertical = 2;

} // namespace

int32_t cVXWinTextEdit::vertical_bar_width() {
    // The slider is asked first and the shown template second, as in SetScrollBarSizes. With
    // neither, the width is 0, so calculate_visible_width can subtract it without a test.
    if (mSliderV != nullptr) {
        return mSliderV->AsIVXWin()->GetW();
    }
    return mShownV != nullptr ? mShownV->AsIVXWin()->GetW() : 0;
}

int32_t cVXWinTextEdit::horizontal_bar_height() {
    if (mSliderH != nullptr) {
        return mSliderH->AsIVXWin()->GetH();
    }
    return mShownH != nullptr ? mShownH->AsIVXWin()->GetH() : 0;
}

bool cVXWinTextEdit::IsVerticalScrollBarShown() {
    if (mSliderV != nullptr) {
        return mSliderV->AsIVXWin()->IsVisible();
    }
    return mShownV != nullptr && mShownV->AsIVXWin()->IsVisible();
}

bool cVXWinTextEdit::IsHorizontalScrollBarShown() {
    if (mSliderH != nullptr) {
        return mSliderH->AsIVXWin()->IsVisible();
    }
    return mShownH != nullptr && mShownH->AsIVXWin()->IsVisible();
}

bool cVXWinTextEdit::TestForPossibleScrollBarAdditionOrRemoval() {
    if ((mStyle & kVScrollbar) != 0) {
        // A bar is needed only when the lines exceed what fits: 20 lines with 20 visible need
        // none, 21 do. A text area without width or height needs none either, and a bar already
        // there is then removed.
        if (mVisibleLineCount < GetLineCount() && mVisibleWidth > 0 && mVisibleHeight > 0) {
            if (!has_vertical_bar()) {
                AddScrollBar(true, false);
            }
        } else if (has_vertical_bar()) {
            RemoveScrollBar(true, false);
        }
    }
    // Comes second so that it reads mVisibleWidth after the vertical bar has been added or removed
    // above.
    if ((mStyle & kHScrollbar) != 0 && (mStyle & kWrapped) == 0) {
        if (mVisibleWidth > 0 && int64_t(mVisibleWidth) < GetPixelWidthOfLongestLine(true) &&
            mVisibleHeight > 0) {
            if (!has_horizontal_bar()) {
                AddScrollBar(false, true);
            }
        } else if (has_horizontal_bar()) {
            RemoveScrollBar(false, true);
        }
    }
    return true;
}

// Returns true only when a bar has newly come into use, which is what makes AddScrollBar lay out
// again. A bar already present and a failed creation both give false.
bool cVXWinTextEdit::add_scroll_bar(bool vertical) {
    cKJAutoRefCount<cIVXWinScrollbar2>& shown = vertical ? mShownV : mShownH;
    if (cIVXWinScrollbar2* bar = vertical ? mTemplateV : mTemplateH) {
        if (shown != nullptr) {
            return false;
        }
        shown = bar;
        bar->AsIVXWin()->ShowWindow();
        return true;
    }
    cKJAutoRefCount<cIVXWinScrollbar>& slider = vertical ? mSliderV : mSliderH;
    if (slider != nullptr) {
        return false;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    cKJAutoRefCount<cIVXWinScrollbar> made;
    if (factory != nullptr) {
        // The factory gives one reference, which the holder takes over.
        *made.AsPPTypeParam() =
            factory->CreateScrollbar(vertical ? kVerticalScrollBarID : kHorizontalScrollBarID,
                                     vertical ? kDirectionVertical : kDirectionHorizontal, 0, 100, 0);
    }
    // A null factory leaves made null and ends here too. Once the flag is cleared,
    // TestForPossibleScrollBarAdditionOrRemoval skips this direction.
    if (made == nullptr || !ChildAdd(made->AsIVXWin())) {
        // Without a bar the editor stops asking for one.
        ClearFlag(int32_t(vertical ? kVScrollbar : kHScrollbar));
        return false;
    }
    if (cIVXBuffer* image = vertical ? mScrollBarImageV : mScrollBarImageH) {
        const cKJRect& strip = vertical ? mScrollBarStripV : mScrollBarStripH;
        made->ImageSetup(strip.IsEmpty() ? image->GetBufferArea() : strip, image, 0);
    }
    slider = made;
    return true;
}

bool cVXWinTextEdit::AddScrollBar(bool vertical, bool horizontal) {
    bool added = false;
    if (vertical && (mStyle & kVScrollbar) != 0) {
        added = add_scroll_bar(true) || added;
    }
    if (horizontal && (mStyle & kHScrollbar) != 0) {
        // The call stands left of the || so that it runs whatever added holds; the other way
        // round, a new vertical bar would keep the horizontal one from being added.
        added = add_scroll_bar(false) || added;
    }
    if (added) {
        // One layout serves both directions. SetScrollBarValues comes after it because it reads
        // the line count and the visible sizes.
        RecalculateAll();
        SetScrollBarSizes();
        SetScrollBarValues(true);
    }
    return true;
}

bool cVXWinTextEdit::RemoveScrollBar(bool vertical, bool horizontal) {
    bool removed = false;
    for (const bool which : {true, false}) {
        if (which ? !vertical : !horizontal) {
            continue;
        }
        cKJAutoRefCount<cIVXWinScrollbar>& slider = which ? mSliderV : mSliderH;
        cKJAutoRefCount<cIVXWinScrollbar2>& shown = which ? mShownV : mShownH;
        if (slider != nullptr) {
            // The local reference keeps the bar alive through ChildDelete, while the member is
            // already null, so code reached from that call finds no slider.
            cKJAutoRefCount<cIVXWinScrollbar> bar = slider;
            slider = nullptr;
            ChildDelete(bar->AsIVXWin());
            removed = true;
        }
        if (shown != nullptr) {
            // A template is only hidden; mTemplateV or mTemplateH still holds it, so
            // add_scroll_bar can show it again.
            shown->AsIVXWin()->HideWindow();
            shown = nullptr;
            removed = true;
        }
    }
    if (removed) {
        RecalculateAll();
    }
    return true;
}

bool cVXWinTextEdit::set_template_bar(bool vertical, cIVXUnknown* scrollbar) {
    cKJAutoRefCount<cIVXWinScrollbar2>& held = vertical ? mTemplateV : mTemplateH;
    cKJAutoRefCount<cIVXWinScrollbar2>& shown = vertical ? mShownV : mShownH;
    // The old template goes before the new one is looked at, so a call that fails further down
    // leaves the direction without a template.
    if (held != nullptr) {
        cKJAutoRefCount<cIVXWinScrollbar2> old = held;
        held = nullptr;
        // The shown bar is the template itself, so this second reference has to be cleared along
        // with the first.
        if (shown == old) {
            shown = nullptr;
        }
        ChildDelete(old->AsIVXWin());
    }
    if (scrollbar == nullptr) {
        RemoveScrollBar(vertical, !vertical);
        return true;
    }
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    if (!scrollbar->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam())) {
        return false;
    }
    cIVXWin* window = bar->AsIVXWin();
    // The window leaves its present parent before it is added here, and bar holds a reference to
    // it meanwhile.
    if (cIVXWin* parent = window->GetParentWin()) {
        parent->ChildRemove(window);
    }
    if (!ChildAdd(window)) {
        return false;
    }
    held = bar;
    window->SetID(vertical ? kVerticalScrollBarID : kHorizontalScrollBarID);
    window->HideWindow();
    // Whatever bar showed in this direction goes; the next test shows the template when it is needed.
    RemoveScrollBar(vertical, !vertical);
    return true;
}

bool cVXWinTextEdit::SetScrollBarVertical(cIVXUnknown* scrollbar) {
    return set_template_bar(true, scrollbar);
}

bool cVXWinTextEdit::SetScrollBarHorizontal(cIVXUnknown* scrollbar) {
    return set_template_bar(false, scrollbar);
}

bool cVXWinTextEdit::SetScrollBarImageVertical(cIVXBuffer* image) {
    return SetScrollBarImageVertical(image, cKJRect{});
}

bool cVXWinTextEdit::SetScrollBarImageHorizontal(cIVXBuffer* image) {
    return SetScrollBarImageHorizontal(image, cKJRect{});
}

bool cVXWinTextEdit::SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& strip) {
    mScrollBarImageV = image;
    mScrollBarStripV = strip;
    // Image and strip are kept for a slider made later, and one already present takes them at
    // once. An empty strip means the whole image.
    if (image != nullptr && mSliderV != nullptr) {
        mSliderV->ImageSetup(strip.IsEmpty() ? image->GetBufferArea() : strip, image, 0);
    }
    return true;
}

bool cVXWinTextEdit::SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& strip) {
    mScrollBarImageH = image;
    mScrollBarStripH = strip;
    if (image != nullptr && mSliderH != nullptr) {
        mSliderH->ImageSetup(strip.IsEmpty() ? image->GetBufferArea() : strip, image, 0);
    }
    return true;
}

bool cVXWinTextEdit::GetScrollBarImageVertical(cIVXBuffer*& image, cKJRect& strip) {
    image = mScrollBarImageV;
    strip = mScrollBarStripV;
    return image != nullptr;
}

bool cVXWinTextEdit::GetScrollBarImageHorizontal(cIVXBuffer*& image, cKJRect& strip) {
    image = mScrollBarImageH;
    strip = mScrollBarStripH;
    return image != nullptr;
}

bool cVXWinTextEdit::SetScrollBarValues(bool ranges) {
    const int32_t lines = int32_t(GetLineCount());
    const int32_t visibleLines = int32_t(mVisibleLineCount);
    // The page count below divides by visibleLines, so with no visible line only the positions are
    // sent.
    const bool withRanges = ranges && visibleLines != 0;
    if (mSliderV != nullptr) {
        if (withRanges) {
            // The slider's value is the first visible line, so its maximum stops one window short
            // of the end: 100 lines with 20 visible give 0 to 80 and 100 / 20 + 1 = 6 pages. Text
            // that fits gives 0 to 0.
            const int32_t maximum = std::max(0, lines - visibleLines);
            mSliderV->SetMinMax(0, maximum);
            mSliderV->SetLineAndPageCount(uint32_t(maximum), uint32_t(lines / visibleLines + 1));
        }
        mSliderV->SetValue(int32_t(mFirstVisibleLine));
    }
    if (mShownV != nullptr) {
        if (withRanges) {
            mShownV->SetMinimumValue(0, false);
            // This kind of bar takes the full line count and is told the visible part separately:
            // 100 and 20 in the same example.
            mShownV->SetMaximumValue(lines, false);
            mShownV->SetVisibleRange(visibleLines, false);
            mShownV->SetPageOverlapRange(1);
        }
        mShownV->SetValue(int32_t(mFirstVisibleLine), false);
    }
    // Without a horizontal bar the method ends before the longest line is measured, which would
    // walk the whole text.
    if (mSliderH == nullptr && mShownH == nullptr) {
        return true;
    }
    const int32_t longest = withRanges ? GetPixelWidthOfLongestLine(true) : 0;
    const int32_t visibleWidth = int32_t(mVisibleWidth);
    if (mSliderH != nullptr) {
        if (withRanges) {
            const int32_t maximum = std::max(0, longest - visibleWidth);
            mSliderH->SetMinMax(0, maximum);
            // The width can be 0 even when lines are visible, hence the test before dividing. A
            // longest line of 1000 pixels in a width of 300 gives a maximum of 700 and 4 pages.
            mSliderH->SetLineAndPageCount(uint32_t(maximum),
                                          visibleWidth != 0 ? uint32_t(longest / visibleWidth + 1) : 1);
        }
        mSliderH->SetValue(mHorizontalScroll);
    }
    if (mShownH != nullptr) {
        if (withRanges) {
            mShownH->SetMinimumValue(0, false);
            mShownH->SetMaximumValue(longest, false);
            mShownH->SetVisibleRange(visibleWidth, false);
            mShownH->SetPageOverlapRange(1);
        }
        mShownH->SetValue(mHorizontalScroll, false);
    }
    return true;
}

// The vertical bar's left edge is W - vW, so that a bar keeps its width when it is placed again.
bool cVXWinTextEdit::SetScrollBarSizes() {
    const int32_t w = GetW();
    const int32_t h = GetH();
    const int32_t barWidth = vertical_bar_width();
    const int32_t barHeight = horizontal_bar_height();
    cIVXWin* vertical =
        mSliderV != nullptr ? mSliderV->AsIVXWin() : (mShownV != nullptr ? mShownV->AsIVXWin() : nullptr);
    cIVXWin* horizontal =
        mSliderH != nullptr ? mSliderH->AsIVXWin() : (mShownH != nullptr ? mShownH->AsIVXWin() : nullptr);
    // Two bars leave the corner free: in a window of 200 by 100 with bars 16 thick, the horizontal
    // one spans x 0 to 184 and the vertical one y 0 to 84. A lone bar takes the full length of its
    // edge.
    if (vertical != nullptr && horizontal != nullptr) {
        horizontal->SetArea(0, h - barHeight, w - barWidth, h);
        vertical->SetArea(w - barWidth, 0, w, h - barHeight);
    } else if (vertical != nullptr) {
        vertical->SetArea(w - barWidth, 0, w, h);
    } else if (horizontal != nullptr) {
        horizontal->SetArea(0, h - barHeight, w, h);
    }
    return true;
}
