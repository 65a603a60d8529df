// The list box's painting, keys, mouse and notifications.

#include "ui/controls/VXWinListBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/KJDrawHelpers.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"

namespace {

constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyPageUp = 33;
constexpr uint32_t kKeyPageDown = 34;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyDown = 40;
// Handed to the font: no background behind the glyphs.
constexpr uint32_t kFontOwnColor = 0x08000000;
// "#rrggbb" ahead of the text.
constexpr uint32_t kColourPrefixLength = 7;

// The colour of a "#rrggbb" prefix; components that do not parse are 0.
uint32_t PrefixColour(const char* text) {
    // The caller must supply at least 7 bytes. They are copied because sscanf needs a terminating
    // zero, which the extra element provides.
    char prefix[kColourPrefixLength + 1] = {};
    std::memcpy(prefix, text, kColourPrefixLength);
    unsigned int red = 0;
    unsigned int green = 0;
    unsigned int blue = 0;
    // "#ff8000" gives 0xFFFF8000. Scanning stops at the first component that fails, so the later
    // ones stay 0 too: "#12zz34" gives 0xFF120000.
    std::sscanf(prefix, "#%02x%02x%02x", &red, &green, &blue);
    // The masks are needed because %x also accepts a sign: "-1" is read as 0xFFFFFFFF and must not
    // spill into the other components. Alpha is always full.
    return 0xFF000000u | ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

} // namespace

bool cVXWinListBox::DoMessage(cVXMessage& message) {
    // A delayed scroll-bar update is made before the message is handled, so a handler never works
    // with a range from before the last insertions. The message InsertString posts to itself does
    // its job just by arriving here.
    sync_scrollbar();
    return cVXWin::DoMessage(message);
}

bool cVXWinListBox::VXPaint() {
    // This has to come before the top line is read back from the scroll bar; a stale bar would
    // overwrite mTopIndex with an old value.
    sync_scrollbar();
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    cKJRect area = GetAreaToDrawTo();
    if (cIVXWinScrollbar* scrollbar = get_scrollbar_v()) {
        // The bar and its gutter are taken off the area, so background, highlight and text all end
        // to the left of it.
        area.right -= scrollbar->AsIVXWin()->GetW() + mScrollBarGutter;
        // The scroll bar is not listened to: its value is the top line.
        mTopIndex = scrollbar->GetValue();
    }
    if (mLineItemBackground != nullptr) {
        context->BltTiled(mLineItemBackground, mLineItemBackground->GetBufferArea(), area, 0, 0);
    } else {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    if (mDrop && mPopupBackground != nullptr) {
        // The piece passed on is the top-left third of the image in both directions: 30 by 20 for
        // an image of 90 by 60.
        const cKJRect image = mPopupBackground->GetBufferArea();
        KJDrawBltEdge(context, mPopupBackground, {0, 0, image.Width() / 3, image.Height() / 3}, area, false);
    }
    if (mHighlightDraw && mHighlightAlpha != 0.0f && mSelection != -1 && IsIndexInView(mSelection)) {
        const int32_t top = area.top + mTextGutterVertical + (mSelection - mTopIndex) * mLineHeight;
        // Only a solid bar is drawn; the control has no blending of its own.
        if (mHighlightAlpha == 1.0f) {
            context->SetColor(mColors[kListBoxColorHighlight].value);
            // The bar is one pixel in from both sides, and its bottom is cut at the area's edge
            // for a line that is only partly visible.
            context->Fill({area.left + 1, top, area.right - 1, std::min(top + mLineHeight, area.bottom)});
        }
    }
    if (mFont == nullptr) {
        return true;
    }
    const int32_t x = area.left + mTextGutterHorizontal;
    const int32_t width = (area.right - mTextGutterHorizontal) - x;
    // Centres the glyphs in the line: a line height of 20 and a font height of 14 move the text
    // down by 3.
    int32_t y = area.top + (mLineHeight - mFont->GetLineHeight()) / 2 + mTextGutterVertical;
    const bool enabled = IsEnabled();
    // One past the last line to draw, limited to the entries that exist. The sum is made in 64
    // bits so that a large top line cannot overflow it.
    const int32_t end = int32_t(std::min<int64_t>(int64_t(mTopIndex) + mVisibleLines, GetLineCount()));
    cIVXBuffer* target = GetBufferToDrawTo();
    // y advances in the loop header, so an entry skipped with continue still takes up its line and
    // the ones below stay in place.
    for (int32_t i = std::max(mTopIndex, 0); i < end; ++i, y += mLineHeight) {
        const cKJString& text = mEntries[size_t(i)].text;
        const char* bytes = text.Data();
        uint32_t length = text.Strlen();
        uint32_t colour = mColors[kListBoxColorTextDisabled].value;
        if (enabled) {
            colour =
                mColors[i == mSelection && mHighlightDraw ? kListBoxColorTextSelected : kListBoxColorText]
                    .value;
        }
        // A doubled '#' stands for a literal one: "##5" is drawn as "#5". This must be tested
        // before the single '#', which would otherwise take it for a colour.
        if (length >= 2 && bytes[0] == '#' && bytes[1] == '#') {
            ++bytes;
            --length;
        } else if (length >= 1 && bytes[0] == '#') {
            // A text that starts with a single '#' but is too short for a whole prefix is not
            // drawn. The check also gives PrefixColour the 7 bytes it reads.
            if (length < kColourPrefixLength) {
                continue;
            }
            // The prefix overrides the selected-text colour too. A disabled box keeps its disabled
            // colour, but the prefix is still cut off below so that it never shows as text.
            if (enabled) {
                colour = PrefixColour(bytes);
            }
            bytes += kColourPrefixLength;
            length -= kColourPrefixLength;
        }
        if (length == 0) {
            continue;
        }
        // Text that is too wide is cut at the last character that fits between the two gutters.
        const uint32_t fitting = mFont->CalculateCharsToFitInWidth(bytes, length, width, nullptr);
        const uint32_t native = colour != kUnsetColor ? ConvertPackedRGBToNative(colour) : 0;
        mFont->DrawTextLine(target, x, y, bytes, fitting, native, kFontOwnColor, nullptr, nullptr);
    }
    // The outline comes last, so it lies over the background and the highlight. If both styles are
    // set, the sunken one wins.
    if (mSunkenOutline) {
        KJDraw3DRectangleOutline(context, area, mColors[kListBoxColorOutlineTopLeft].value,
                                 mColors[kListBoxColorOutlineBottomRight].value);
    } else if (mFlatOutline) {
        KJDrawRectangleOutline(context, area, mColors[kListBoxColorOutlineTopLeft].value, 1);
    }
    return true;
}

bool cVXWinListBox::VXOnKeyDown(uint32_t key, uint32_t flags) {
    // The page and line moves select without notifying, so the old index is kept and a single
    // message is sent at the end if it changed.
    const int32_t before = mSelection;
    switch (key) {
    case kKeyReturn:
        // Return confirms the current entry, so the notification is sent even though the selection
        // stays the same. In a plain list box the double-click message follows it; a drop list
        // closes with the index as its result.
        SetSelection(mSelection, true);
        if (!mDrop) {
            return emit_dblclick_msg();
        }
        end_dialog(mSelection);
        return true;
    case kKeyEscape:
        if (mDrop) {
            // -1 tells the opener that nothing was chosen.
            end_dialog(-1);
            return true;
        }
        return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
    case kKeyPageUp:
        ScrollPageUp();
        break;
    case kKeyPageDown:
        ScrollPageDown();
        break;
    case kKeyUp:
        MoveLineUp();
        break;
    case kKeyDown:
        MoveLineDown();
        break;
    default:
        // A drop list swallows keys it does not use; a plain list box hands them to its
        // notification target.
        return mDrop || SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
    }
    if (mSelection != before) {
        SetSelection(mSelection, true);
    }
    return true;
}

bool cVXWinListBox::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return mDrop || SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinListBox::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    // When the mouse is already captured, the press belongs to the drop-list handling, which can
    // also close the list for a press outside it.
    if (VXAmCapturing()) {
        return drop_mouse_down(x, y, flags);
    }
    VXSetCapture();
    const int32_t index = GetItemIndexFromCursorPosition(x, y, true);
    // The position may lie outside the entries, so the index is checked before it is selected.
    // Pressing the selected entry again sends no second message.
    if (index >= 0 && index < GetLineCount() && index != mSelection) {
        SetSelection(index, true);
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    // A second press on the same index within the double-click time only sets a flag; the message
    // goes out when the button is released. A slower second press just restarts the timer, so a
    // quick third one can still count.
    if (index == mLastClickedIndex && factory != nullptr &&
        mClickTimer.GetElapsedTime() < factory->GetDoubleClickTimeMilliseconds()) {
        mDoubleClickPending = true;
    } else if (index != mLastClickedIndex) {
        mLastClickedIndex = index;
    }
    mClickTimer.Restart();
    return true;
}

bool cVXWinListBox::VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) {
    if (!VXAmCapturing()) {
        return true;
    }
    if (mDrop) {
        return drop_mouse_up(x, y, flags);
    }
    // The capture is given up first, so the target handles the double click with the mouse already
    // free.
    VXReleaseCapture();
    release_double_click();
    return true;
}

bool cVXWinListBox::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    if (!mDrop || !VXAmCapturing()) {
        return true;
    }
    return drop_mouse_move(x, y, flags);
}

void cVXWinListBox::release_double_click() {
    if (mDoubleClickPending) {
        emit_dblclick_msg();
        // Forgetting the index keeps a quick third press from counting as another double click.
        mLastClickedIndex = -1;
        mDoubleClickPending = false;
    }
}

// x and y are converted in place even when the answer is false. Callers pass copies and go on
// using the converted values while a drag has left the bar.
bool cVXWinListBox::point_in_scrollbar(cIVXWinScrollbar* scrollbar, int32_t& x, int32_t& y) {
    cIVXWin* window = scrollbar->AsIVXWin();
    WindowToWindowCoordinates(window, x, y);
    return x >= 0 && y >= 0 && x < window->GetW() && y < window->GetH();
}

bool cVXWinListBox::forward_to_scrollbar(cIVXWinScrollbar* scrollbar, uint32_t type, int32_t x, int32_t y,
                                         uint32_t flags, bool track) {
    cIVXWin* window = scrollbar->AsIVXWin();
    cIVXWinMgr* manager = GetWindowManager();
    // A dragging scroll bar must see itself as the capture window.
    if (track && mScrollBarTracking && manager != nullptr) {
        manager->VXSetCapture(window);
    }
    // Going through uint32_t keeps a negative coordinate to 32 bits: -1 travels as 0xFFFFFFFF, not
    // widened to 64 bits.
    cVXMessage message{type, uintptr_t(uint32_t(x)), uintptr_t(uint32_t(y)), flags};
    const bool answer = window->DoMessage(message);
    mScrollBarTracking = manager != nullptr && manager->VXGetCapture() == window;
    VXSetCapture();
    return answer;
}

bool cVXWinListBox::drop_mouse_down(int32_t x, int32_t y, uint32_t flags) {
    const int32_t index = GetItemIndexFromCursorPosition(x, y, true);
    // A press outside the window closes the list without a choice.
    if (!IsPointInWindowWindowCoordinates(x, y)) {
        end_dialog(-1);
        return true;
    }
    // The scroll bar is tested before the list closes; otherwise a press on it would count as
    // choosing an entry.
    if (cIVXWinScrollbar* scrollbar = get_scrollbar_v()) {
        int32_t barX = x;
        int32_t barY = y;
        if (point_in_scrollbar(scrollbar, barX, barY)) {
            return forward_to_scrollbar(scrollbar, kWinMsgMouseDownL, barX, barY, flags, false);
        }
    }
    end_dialog(index);
    return true;
}

bool cVXWinListBox::drop_mouse_up(int32_t x, int32_t y, uint32_t flags) {
    // During a drag the release may happen outside the window and must still reach the bar.
    if (mScrollBarTracking || IsPointInWindowWindowCoordinates(x, y)) {
        if (cIVXWinScrollbar* scrollbar = get_scrollbar_v()) {
            int32_t barX = x;
            int32_t barY = y;
            // point_in_scrollbar must stand first: it converts barX and barY, and the other order
            // would skip that during a drag.
            if (point_in_scrollbar(scrollbar, barX, barY) || mScrollBarTracking) {
                return forward_to_scrollbar(scrollbar, kWinMsgMouseUpL, barX, barY, flags, true);
            }
        }
    }
    release_double_click();
    return true;
}

bool cVXWinListBox::drop_mouse_move(int32_t x, int32_t y, uint32_t flags) {
    if (!mScrollBarTracking && !IsPointInWindowWindowCoordinates(x, y)) {
        return true;
    }
    if (cIVXWinScrollbar* scrollbar = get_scrollbar_v()) {
        int32_t barX = x;
        int32_t barY = y;
        if (point_in_scrollbar(scrollbar, barX, barY) || mScrollBarTracking) {
            return forward_to_scrollbar(scrollbar, kWinMsgMouseMove, barX, barY, flags, true);
        }
    }
    if (mLineHeight == 0) {
        return true;
    }
    const int64_t row = int64_t(mTopIndex) + (int64_t(y) - mTextGutterVertical) / mLineHeight;
    if (row != mSelection && row < GetLineCount()) {
        // Following the pointer only moves the highlight; the choice is made by the press.
        SetSelection(int32_t(row), false);
    }
    return true;
}

bool cVXWinListBox::notify(uint32_t command) {
    // The selection is put into the message now, so a posted message reports the index from the
    // time of the event. No selection, -1, arrives as 0xFFFFFFFF.
    cVXMessage message{kWinMsgCommand, command, GetID(), uintptr_t(uint32_t(mSelection))};
    if (mUsePost) {
        PostMsg(GetNotificationTarget(), message);
    } else {
        SendMsg(GetNotificationTarget(), message);
    }
    return true;
}

bool cVXWinListBox::emit_selection_changed_msg() {
    return notify(kListBoxMsgSelChanged);
}

bool cVXWinListBox::emit_dblclick_msg() {
    return notify(kListBoxMsgDoubleClick);
}

bool cVXWinListBox::end_dialog(int32_t result) {
    cIVXWinMgr* manager = GetWindowManager();
    // Returns false for a plain list box, which has no modal loop to end, and when there is no
    // window manager to post to.
    if (!mDrop || manager == nullptr) {
        return false;
    }
    // Through the host queue: the modal loop ends on its next turn, not inside this handler.
    return manager->VXWinMsgPost(kWinMsgEndModal, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)),
                                 uintptr_t(uint32_t(result)));
}
