// The framed window's messages: the procedure's part in them, the frame hit test, dragging, hover cursors,
// keys, commands and closing.

#include "framework/VXWinMgr.h"
#include "restypes/KJCursor.h"
#include "restypes/KJCursorManager.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinGenTitleBar.h"

namespace {

constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyF4 = 0x73;
// The cursor a sizing mode falls back to when the cursor manager lacks the sizing cursor.
constexpr uint32_t kFallbackCursor = cIVXCursor::kHand;

// The procedure's DoWinMsg takes 32-bit data words; a word that does not fit (a pointer on this host) goes
// as 0, which a receiver can test, rather than as a cut pointer.
uint32_t Word32(uintptr_t word) {
    // The test is on the numeric value, so a word of exactly 0xFFFFFFFF still passes whole and
    // 0x100000000 becomes 0.
    return word <= 0xFFFFFFFFu ? uint32_t(word) : 0u;
}

// Relies on the mouse message numbers forming one unbroken run, with both ends included.
bool IsMouseMessage(uint32_t type) {
    return type >= cIVXWin::kWinMsgMouseDownL && type <= cIVXWin::kWinMsgMouseWheel;
}

} // namespace

bool cVXWinGen::offer_proc(cVXMessage& message) {
    if (mWinProc == nullptr) {
        return false;
    }
    // The procedure may drop the last outside reference to the window, or replace mWinProc, while
    // it runs; the two local references keep both objects alive until it returns.
    const cKJAutoRefCount<cIVXWin> self(static_cast<cIVXWin*>(this));
    const cKJAutoRefCount<cIVXWinProc> procedure = mWinProc;
    // DoWinMsg is asked only when DoWinProcMessage returned false, so a procedure that handles the
    // first form does not see the message twice.
    return procedure->DoWinProcMessage(this, message) ||
           procedure->DoWinMsg(this, message.mType, Word32(message.mData1), Word32(message.mData2),
                               Word32(message.mData3));
}

bool cVXWinGen::send_proc(uint32_t type, uintptr_t data1, uintptr_t data2) {
    cVXMessage message{type, data1, data2, 0};
    return offer_proc(message);
}

// The order decides who can stop a message: the layout message goes first and reaches neither
// filters nor procedure, then mouse messages take their own path, then filters, the procedure and
// at last the normal dispatch. The first to handle it ends the walk.
bool cVXWinGen::DoMessage(cVXMessage& message) {
    const cKJAutoRefCount<cIVXWin> self(static_cast<cIVXWin*>(this));
    if (message.mType == kWinGenMsgLayout) {
        // A layout message names its window by id in mData1; one meant for another id is reported
        // unhandled.
        if (uint32_t(message.mData1) != GetID()) {
            return false;
        }
        on_layout();
        return true;
    }
    if (IsMouseMessage(message.mType)) {
        // The procedure's answer is dropped on purpose of the path: it can watch mouse messages
        // but not swallow them, so dragging and the buttons keep working whatever it returns.
        offer_proc(message);
        return cVXWin::DoMessage(message);
    }
    if (!mFilters.empty() && DoMessageFilters(message)) {
        return true;
    }
    if (offer_proc(message)) {
        return true;
    }
    return cVXWin::DispatchMessage(message);
}

// Hit tests.

bool cVXWinGen::IsPointInWindowScreenCoordinates(int32_t x, int32_t y) {
    int32_t localX = x;
    int32_t localY = y;
    ScreenToWindowCoordinates(localX, localY);
    return IsPointInWindowWindowCoordinates(localX, localY);
}

bool cVXWinGen::IsPointInWindowWindowCoordinates(int32_t x, int32_t y) {
    if (mWinProc != nullptr) {
        uint32_t answer = 0;
        // Packs x into the high and y into the low 16 bits: (10, 20) becomes 0x000A0014. The mask
        // keeps a negative y from spilling into x; -1 arrives as 0xFFFF, so the receiver has to
        // sign-extend each half.
        const uint32_t point = (uint32_t(x) << 16) | (uint32_t(y) & 0xFFFFu);
        // The procedure writes its verdict through the pointer in the second word. The answer
        // starts at 0, so handling the message without writing anything means the point is
        // outside.
        if (send_proc(kWinGenMsgHitTest, point, reinterpret_cast<uintptr_t>(&answer))) {
            return answer != 0;
        }
    }
    return cVXWin::IsPointInWindowWindowCoordinates(x, y);
}

int32_t cVXWinGen::calc_size_mode(int32_t x, int32_t y) {
    // The user area wins over everything, with all four edges included, so a press inside it never
    // starts a drag.
    if (x >= mUserArea.left && x <= mUserArea.right && y >= mUserArea.top && y <= mUserArea.bottom) {
        return kSizeNone;
    }
    const int32_t width = GetW();
    const int32_t height = GetH();
    int32_t mode = kSizeNone;
    if (GetWinGenFlag(kWinGenSizeable)) {
        // The bands are as wide as the gutters. In a window 200 wide with a gutter of 4, x from 0
        // to 3 is the left band and x from 197 up is the right one; 196 belongs to neither.
        const bool top = y < mGutterV;
        const bool bottom = y > height - mGutterV;
        if (x < mGutterH) {
            mode = top ? kSizeTopLeft : bottom ? kSizeBottomLeft : kSizeLeft;
        } else if (x > width - mGutterH) {
            mode = top ? kSizeTopRight : bottom ? kSizeBottomRight : kSizeRight;
        } else {
            mode = top ? kSizeTop : bottom ? kSizeBottom : kSizeNone;
        }
    }
    // Moving outranks the sizing mode found above. Without a title bar each point outside the user
    // area moves the window; with one, only points on the bar do, and the others keep their sizing
    // mode.
    if (GetWinGenFlag(kWinGenMoveable)) {
        if (mTitleBar == nullptr) {
            return kSizeMove;
        }
        const cKJRect bar = mTitleBar->GetArea();
        if (x >= bar.left && x <= bar.right && y >= bar.top && y <= bar.bottom) {
            return kSizeMove;
        }
    }
    return mode;
}

// Dragging and hovering.

bool cVXWinGen::VXOnMouseDownL(int32_t x, int32_t y, uint32_t) {
    mDragMode = calc_size_mode(x, y);
    if (mDragMode != kSizeNone) {
        // A drag needs the capture, or the moves and the release could go to another window and
        // leave the drag mode set. When capture is refused the mode is put back; the press counts
        // as handled either way.
        if (VXSetCapture()) {
            set_mouse_down_offset(x, y);
        } else {
            mDragMode = kSizeNone;
        }
    }
    return true;
}

bool cVXWinGen::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    if (mDragMode == kSizeNone) {
        return false;
    }
    mDragMode = kSizeNone;
    VXReleaseCapture();
    return true;
}

bool cVXWinGen::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (mDragMode == kSizeNone) {
        // Hover cursors are kept up only for a window that is both sizeable and moveable. The
        // cursor is touched just when the mode changes, and the move itself stays unhandled.
        if (GetWinGenFlag(kWinGenSizeable) && GetWinGenFlag(kWinGenMoveable)) {
            const int32_t mode = calc_size_mode(x, y);
            if (mode != mHoverMode) {
                mHoverMode = mode;
                update_hover_cursor(mode);
            }
        }
        return false;
    }
    // The pointer comes in window coordinates. Pressed at x 50 and now at 53, a moved window
    // shifts by 3, which puts the pointer back at 50 in its coordinates, so the remembered point
    // stays valid for the next move.
    const int32_t dx = x - mMouseDownOffsetX;
    const int32_t dy = y - mMouseDownOffsetY;
    cKJRect area = GetArea();
    const int32_t mode = mDragMode;
    if (mode == kSizeMove) {
        area = {area.left + dx, area.top + dy, area.right + dx, area.bottom + dy};
    }
    // The edges that follow the pointer; a right or bottom edge moves the remembered point with it, since
    // the window's origin stays where it was.
    if (mode == kSizeLeft || mode == kSizeTopLeft || mode == kSizeBottomLeft) {
        area.left += dx;
    }
    if (mode == kSizeRight || mode == kSizeTopRight || mode == kSizeBottomRight) {
        area.right += dx;
        // Grabbed at x 198 and dragged to 208, the right edge gains 10 and the remembered x
        // becomes 208; without this the next move would add the same 10 again.
        mMouseDownOffsetX += dx;
    }
    if (mode == kSizeTop || mode == kSizeTopLeft || mode == kSizeTopRight) {
        area.top += dy;
    }
    if (mode == kSizeBottom || mode == kSizeBottomLeft || mode == kSizeBottomRight) {
        area.bottom += dy;
        mMouseDownOffsetY += dy;
    }
    // SetArea applies the minimum size and the procedure's limits, so the window may end up with
    // another size than the one asked for.
    SetArea(area);
    if (mode == kSizeMove) {
        InvalidateAllParents();
    } else {
        InvalidateSelfAndParents();
    }
    return true;
}

// Picks a cursor by falling back in steps: the sizing cursor, then the hand, then the arrow. The
// window's own cursor is used only off the frame, and the arrow replaces it when none was set.
void cVXWinGen::update_hover_cursor(int32_t mode) {
    cIVXCursorManager* cursors = GetCursorManager();
    cIVXCursor* cursor = nullptr;
    uint32_t sizing = 0;
    switch (mode) {
    case kSizeNone:
        cursor = mOwnCursor;
        break;
    case kSizeLeft:
    case kSizeRight:
        sizing = cIVXCursor::kSizeWE;
        break;
    case kSizeTop:
    case kSizeBottom:
        sizing = cIVXCursor::kSizeNS;
        break;
    case kSizeTopLeft:
    case kSizeBottomRight:
        sizing = cIVXCursor::kSizeNWSE;
        break;
    case kSizeTopRight:
    case kSizeBottomLeft:
        sizing = cIVXCursor::kSizeNESW;
        break;
    // kSizeMove ends here with neither cursor nor sizing id, so it gets the arrow below.
    default:
        break;
    }
    if (cursors != nullptr && sizing != 0) {
        cursor = cursors->GetCursor(sizing);
        if (cursor == nullptr) {
            cursor = cursors->GetCursor(kFallbackCursor);
        }
    }
    if (cursor == nullptr && cursors != nullptr) {
        cursor = cursors->GetCursor(cIVXCursor::kArrow);
    }
    // Calls the base directly, because this class's SetCursor would keep a sizing cursor as the
    // window's own.
    cVXWin::SetCursor(cursor, true);
}

// Keys, commands and closing.

bool cVXWinGen::VXOnKeyDown(uint32_t key, uint32_t flags) {
    // With the flag set, Escape or Alt+F4 closes the window and the key goes no further. Otherwise
    // a modal window leaves the key unhandled, and any other passes it to its notification target.
    if (GetWinGenFlag(kWinGenCloseOnEscape) &&
        (key == kKeyEscape || (key == kKeyF4 && (flags & kKeyFlagAlt) != 0))) {
        kill_self(kSysBtnClose);
        return true;
    }
    if (GetFlag(kWinFlagModal)) {
        return false;
    }
    return SendMsg(GetNotificationTarget(), kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinGen::VXOnKeyUp(uint32_t key, uint32_t flags) {
    if (GetFlag(kWinFlagModal)) {
        return false;
    }
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, key, flags, 0);
}

bool cVXWinGen::VXOnCommand(uintptr_t word1, uintptr_t word2) {
    // Only an activated close button, or a control with the alternative close id, is taken; the
    // other system buttons fall through as unhandled.
    if (word1 != cIVXWinBtn::kBtnMsgActivated || (word2 != kSysBtnClose && word2 != kWinGenCloseAltID)) {
        return false;
    }
    kill_self(uint32_t(word2));
    return true;
}

// Nothing is destroyed here: both routes post a message, so a handler of this window that called
// it can still return through a living object. False means there was no manager or no parent to
// post to, or the post failed.
bool cVXWinGen::kill_self(uint32_t id) {
    if (GetFlag(kWinFlagModal)) {
        return mWindowManager != nullptr &&
               mWindowManager->VXWinMsgPost(kWinMsgEndModal,
                                            reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)), id);
    }
    // A post to no window would reach every window, and each would delete its child.
    cIVXWin* parent = GetParentWin();
    if (parent == nullptr) {
        return false;
    }
    return PostMsg(parent, kWinMsgChildDelete, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)), 0,
                   0);
}
