// The list box's drop-list fitting and its scroll-bar child.

#include "ui/controls/VXWinListBox.h"

#include <algorithm>
#include <utility>

#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"

// Each direction is refitted only after its resize method has been called once on the drop list,
// as those methods set the flags.
void cVXWinListBox::refit() {
    if (mFitVertically) {
        ResizeBoxToFitContents();
    }
    if (mFitHorizontally) {
        ResizeBoxToFitContentsHorizontal();
    }
}

bool cVXWinListBox::ResizeBoxToFitContents() {
    if (!mDrop) {
        return false;
    }
    // The flag is set before the early return below, so a list that is still empty starts to grow
    // with later insertions.
    mFitVertically = true;
    const int32_t count = GetLineCount();
    // A list with fewer entries than visible lines keeps its height.
    if (count == 0 || count < mVisibleLines) {
        return false;
    }
    const int64_t gutters = 2 * int64_t(mTextGutterVertical);
    // 10 entries of height 16 with a gutter of 2 want 164. In a parent of height 200 with the box
    // at 50, the room is 148, so the list gets a scroll bar and (148 - 4) / 16 = 9 lines.
    const int64_t want = int64_t(count) * mLineHeight + gutters;
    cIVXWin* parent = GetParentWin();
    // Without a parent the room is practically unlimited. The sums are made in 64 bits, since a
    // long list could overflow 32.
    const int64_t room = (parent != nullptr ? int64_t(parent->GetH()) : int64_t(0x7FFFFFFF)) - GetT() - 2;
    if (want <= room) {
        SetH(int32_t(want));
        // The line count is set before the top line, because SetIndexOfTopLine limits against it.
        mVisibleLines = count;
        SetIndexOfTopLine(0);
        RemoveScrollBar(true, false);
    } else {
        // At least one line, also when the box starts at or below its parent's bottom.
        const int64_t height = std::max(room, gutters + mLineHeight);
        SetH(int32_t(std::min<int64_t>(height, 0x7FFFFFFF)));
        mVisibleLines = mLineHeight == 0 ? 0 : int32_t((height - gutters) / mLineHeight);
        AddScrollBar(true, false);
        ResizeWindowForExactLineHeights();
    }
    SetScrollBarSizes();
    SetScrollBarValue();
    redraw();
    return true;
}

bool cVXWinListBox::ResizeBoxToFitContentsHorizontal() {
    if (!mDrop) {
        return false;
    }
    mFitHorizontally = true;
    // An empty list, or one for which no font can be had, ends up one pixel wide plus the gutters.
    int32_t width = 1;
    if (!mEntries.empty()) {
        if (mFont == nullptr) {
            if (cIVXWinCtrlMgr* factory = KJ::WCM()) {
                SetFont(factory->SystemFont(kSystemFontID));
            }
        }
        if (mFont != nullptr) {
            for (const cListEntry& entry : mEntries) {
                uint32_t visible = 0;
                // The widest entry decides: 80 with a gutter of 4 makes the box 88 wide.
                width = std::max(
                    width, mFont->GetStringVisibleWidth(entry.text.Data(), entry.text.Strlen(), visible));
            }
        }
    }
    SetW(width + 2 * mTextGutterHorizontal);
    return true;
}

// The reference taken by the look-up is dropped on return, so callers must not release the pointer
// or use it after the child has been deleted. It does not bring a stale bar up to date;
// get_scrollbar_v does.
cIVXWinScrollbar* cVXWinListBox::find_scrollbar(uint32_t id) const {
    cKJAutoRefCount<cIVXWinScrollbar> scrollbar;
    if (!const_cast<cVXWinListBox*>(this)->GetChildAs(id, cIVXWinScrollbar::kIID,
                                                      scrollbar.AsPPVoidParam())) {
        return nullptr;
    }
    // The child list keeps it alive.
    return scrollbar;
}

cIVXWinScrollbar* cVXWinListBox::get_scrollbar_v() const {
    sync_scrollbar();
    return find_scrollbar(kListBoxScrollBarID);
}

// Does nothing unless an insertion has left an update waiting; SetScrollBarValue clears the flag.
void cVXWinListBox::sync_scrollbar() const {
    if (mScrollBarValueStale) {
        const_cast<cVXWinListBox*>(this)->SetScrollBarValue();
    }
}

cIVXWinScrollbar* cVXWinListBox::get_scrollbar_h() const {
    return find_scrollbar(kListBoxHScrollBarID);
}

bool cVXWinListBox::AddScrollBar(bool vertical, bool) {
    // Calling this again while the bar exists changes nothing. The answer is true even when no bar
    // was made, so callers that need one have to look it up.
    if (!vertical || !mVerticalScrollBarEnabled || ChildExists(kListBoxScrollBarID)) {
        return true;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return true;
    }
    cIVXWinScrollbar* scrollbar = factory->CreateScrollbar(kListBoxScrollBarID, 2, 0, 0, 0);
    if (scrollbar == nullptr) {
        return true;
    }
    if (mVerticalScrollBarImage != nullptr) {
        // An empty strip means that the whole image is used.
        scrollbar->ImageSetup(mVerticalScrollBarStrip.IsEmpty() ? mVerticalScrollBarImage->GetBufferArea()
                                                                : mVerticalScrollBarStrip,
                              mVerticalScrollBarImage, 0);
    }
    cIVXWin* window = scrollbar->AsIVXWin();
    window->SetW(int32_t(kScrollBarWidth));
    ChildAdd(window);
    ChildToFront(window);
    // Sizes and value are set after ChildAdd, because both methods find the bar among the
    // children.
    SetScrollBarSizes();
    SetScrollBarValue();
    // Gives up the reference from the creation; from here the child list holds the bar. It comes
    // last because window is used up to this point.
    scrollbar->Release();
    return true;
}

bool cVXWinListBox::RemoveScrollBar(bool vertical, bool horizontal) {
    for (const auto& [wanted, id] :
         {std::pair{vertical, kListBoxScrollBarID}, std::pair{horizontal, kListBoxHScrollBarID}}) {
        if (!wanted) {
            continue;
        }
        // Asking for the removal of a bar that does not exist is harmless.
        if (cIVXWin* child = GetChildWindowFromID(id)) {
            ChildDelete(child);
        }
    }
    return true;
}

void cVXWinListBox::SetScrollBarSizes() {
    if (cIVXWinScrollbar* scrollbar = find_scrollbar(kListBoxScrollBarID)) {
        cIVXWin* window = scrollbar->AsIVXWin();
        // The bar fills the right edge over the full height: in a box 200 wide, a bar of 16 covers
        // 184 to 200.
        const cKJRect area{GetW() - window->GetW(), 0, GetW(), GetH()};
        // Unchanged most of the time; a scroll bar lays itself out again on every SetArea.
        if (window->GetArea() != area) {
            window->SetArea(area);
        }
    }
}

void cVXWinListBox::SetScrollBarValue() {
    // Cleared before the early return, so a missing bar does not cause a new attempt with each
    // message, and the next insertion can post its update again.
    mScrollBarValueStale = false;
    cIVXWinScrollbar* scrollbar = find_scrollbar(kListBoxScrollBarID);
    // The page count below divides by mVisibleLines.
    if (scrollbar == nullptr || mVisibleLines == 0) {
        return;
    }
    const int32_t count = GetLineCount();
    // The value is the top line, so the range ends where the last page is full: 100 entries with 8
    // visible lines give a maximum of 92 and a page count of 13.
    const int32_t maximum = std::max(count - mVisibleLines, 0);
    scrollbar->SetMinMax(0, maximum);
    scrollbar->SetLineAndPageCount(uint32_t(maximum), uint32_t(count / mVisibleLines + 1));
    scrollbar->SetValue(mTopIndex);
}
