/*
 * Keeps a window's rectangle, its flags and its invalidated mark, and answers hit tests and
 * coordinate conversions from them. The size, move and centring calls end in the four-edge
 * SetArea, which stores the parent-relative area, then refreshes the absolute areas of the subtree
 * and the areas to draw to. Conversions to and from the screen read that stored absolute area, so
 * writing mArea without going through SetArea would leave them stale. SetFlag stores the new bits
 * first and then carries out what the change means for buffers, focus, capture, ticks, fades and
 * invalidation, which climbs the parent chain.
 */
#include <algorithm>
#include <limits>

#include "framework/VXWinMgr.h"
#include "ui/core/VXWin.h"

namespace {

// Sizes and offsets are worked out in 64 bits; a result outside 32 bits stops at the limit.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t cVXWin::GetW() {
    return Saturate(int64_t(mArea.right) - mArea.left);
}
int32_t cVXWin::GetH() {
    return Saturate(int64_t(mArea.bottom) - mArea.top);
}
int32_t cVXWin::GetL() {
    return mArea.left;
}
int32_t cVXWin::GetT() {
    return mArea.top;
}
int32_t cVXWin::GetR() {
    return mArea.right;
}
int32_t cVXWin::GetB() {
    return mArea.bottom;
}

cKJRect cVXWin::GetArea() {
    return mArea;
}

bool cVXWin::GetArea(cKJRect& area) {
    area = mArea;
    return true;
}

// Answers the area as of the last CalcAbsoluteArea; nothing is worked out here.
cKJRect cVXWin::GetAreaAbsolute() {
    return mAbsoluteArea;
}

bool cVXWin::GetAreaAbsolute(cKJRect& area) {
    area = mAbsoluteArea;
    return true;
}

// Edges given in the wrong order collapse to an empty area at left or top: left 50 and right 20
// store 50 and 50.
bool cVXWin::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int64_t width = std::max<int64_t>(0, int64_t(right) - left);
    const int64_t height = std::max<int64_t>(0, int64_t(bottom) - top);
    // Must be compared before mArea is overwritten. Only a change of size asks for the private
    // buffer again; a pure move leaves it alone.
    const bool resized =
        width != int64_t(mArea.right) - mArea.left || height != int64_t(mArea.bottom) - mArea.top;
    mArea = {left, top, Saturate(left + width), Saturate(top + height)};
    if (resized && GetFlag(kWinFlagPBuff)) {
        PrivateBuffer(true);
    }
    CalcAbsoluteArea();
    SetAreaToDrawToRecursive();
    return true;
}

bool cVXWin::SetArea(const cKJRect& area) {
    return SetArea(area.left, area.top, area.right, area.bottom);
}

// The left edge stays put and the right one moves. A negative width ends as 0 through the clamp in
// SetArea.
bool cVXWin::SetW(int32_t width) {
    return SetArea(mArea.left, mArea.top, Saturate(int64_t(mArea.left) + width), mArea.bottom);
}

bool cVXWin::SetH(int32_t height) {
    return SetArea(mArea.left, mArea.top, mArea.right, Saturate(int64_t(mArea.top) + height));
}

bool cVXWin::SetSize(int32_t width, int32_t height) {
    return SetArea(mArea.left, mArea.top, Saturate(int64_t(mArea.left) + width),
                   Saturate(int64_t(mArea.top) + height));
}

bool cVXWin::SetSize(const cKJPoint& size) {
    return SetSize(size.x, size.y);
}

// Near the 32-bit limit a move can shrink the window: x 2147483640 with width 100 stops the right
// edge at 2147483647, leaving a width of 7, which SetArea then treats as a resize.
bool cVXWin::VXWinMoveTo(int32_t x, int32_t y) {
    return SetArea(x, y, Saturate(int64_t(x) + GetW()), Saturate(int64_t(y) + GetH()));
}

bool cVXWin::VXWinOffset(int32_t dx, int32_t dy) {
    return SetArea(Saturate(int64_t(mArea.left) + dx), Saturate(int64_t(mArea.top) + dy),
                   Saturate(int64_t(mArea.right) + dx), Saturate(int64_t(mArea.bottom) + dy));
}

// Adds up the parent-relative corners of the ancestors rather than reading their absolute areas,
// so the result does not depend on those being fresh. With a left of 5 inside a parent at 10
// inside a root at 100, the absolute left is 115. The children follow, since their positions rest
// on this one.
bool cVXWin::CalcAbsoluteArea() {
    int64_t dx = 0;
    int64_t dy = 0;
    for (cIVXWin* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->GetParentWin()) {
        dx += ancestor->GetL();
        dy += ancestor->GetT();
    }
    mAbsoluteArea = {Saturate(mArea.left + dx), Saturate(mArea.top + dy), Saturate(mArea.right + dx),
                     Saturate(mArea.bottom + dy)};
    // The read lock keeps this record alive should a child's override change the list during the
    // walk; each lock needs its unlock.
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        child->CalcAbsoluteArea();
    }
    unlock_child_list_read(list);
    return true;
}

// Shifts `rect`, given in this window's coordinates, without resizing it. With width 100 and
// margin 5, -10..20 becomes 5..35 and 90..120 becomes 65..95. An edge that is inside the window
// but nearer than the margin is not moved.
bool cVXWin::FitRectToWindow(cKJRect& rect, int32_t margin) {
    const int64_t width = GetW();
    const int64_t height = GetH();
    const int64_t rectWidth = int64_t(rect.right) - rect.left;
    const int64_t rectHeight = int64_t(rect.bottom) - rect.top;
    auto shift = [](cKJRect& r, int64_t dx, int64_t dy) {
        r = {Saturate(r.left + dx), Saturate(r.top + dy), Saturate(r.right + dx), Saturate(r.bottom + dy)};
    };
    if (rect.left < 0) {
        shift(rect, int64_t(margin) - rect.left, 0);
    }
    if (rect.top < 0) {
        shift(rect, 0, int64_t(margin) - rect.top);
    }
    // Tested after the left edge, so the right side wins when the rectangle is too wide: at width
    // 100 and margin 5, -1..97 goes to 5..103 and then to -3..95.
    if (rect.right > width) {
        shift(rect, -(rect.right - width + margin), 0);
    }
    if (rect.bottom > height) {
        shift(rect, 0, -(rect.bottom - height + margin));
    }
    // Judges the size with the margin counted once, not on both sides. False means the shifted
    // rectangle may still stick out.
    return margin + rectWidth <= width && margin + rectHeight <= height;
}

bool cVXWin::CenterWindowInRect(const cKJRect* rect) {
    return rect != nullptr && CenterWindowInRect(*rect);
}

// `rect` is in the parent's coordinates, like mArea. A window larger than it overhangs on both
// sides: width 130 in 0..100 gives left -15.
bool cVXWin::CenterWindowInRect(const cKJRect& rect) {
    const int64_t width = GetW();
    const int64_t height = GetH();
    const int64_t left = rect.left + (int64_t(rect.right) - rect.left - width) / 2;
    const int64_t top = rect.top + (int64_t(rect.bottom) - rect.top - height) / 2;
    return SetArea(Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height));
}

void cVXWin::ScreenToWindowCoordinates(int32_t& x, int32_t& y) {
    // Unsigned arithmetic wraps where signed overflow would be undefined, so
    // WindowToScreenCoordinates brings back the exact point even after a wrap.
    x = static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(mAbsoluteArea.left));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) - static_cast<uint32_t>(mAbsoluteArea.top));
}

void cVXWin::WindowToScreenCoordinates(int32_t& x, int32_t& y) {
    x = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(mAbsoluteArea.left));
    y = static_cast<int32_t>(static_cast<uint32_t>(y) + static_cast<uint32_t>(mAbsoluteArea.top));
}

// Goes by way of the screen: x 50 in a window at absolute left 100 is 150 on the screen and 20 in
// a window at 130. With a null `other` the point is left unchanged.
bool cVXWin::WindowToWindowCoordinates(cIVXWin* other, int32_t& x, int32_t& y) {
    if (other == nullptr) {
        return false;
    }
    WindowToScreenCoordinates(x, y);
    other->ScreenToWindowCoordinates(x, y);
    return true;
}

// The right and bottom edges are exclusive: at width 100, x 99 can hit and 100 cannot.
bool cVXWin::IsPointInWindowWindowCoordinates(int32_t x, int32_t y) {
    // Compared unsigned: a negative point is outside.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(GetW()) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(GetH())) {
        return false;
    }
    // A container is hit only where a visible child is, so the gaps between its children let the
    // point through. The children are asked in screen coordinates because their own origins
    // differ.
    if (GetFlag(kWinFlagContainer)) {
        int32_t screenX = x;
        int32_t screenY = y;
        WindowToScreenCoordinates(screenX, screenY);
        tChildList* list = lock_child_list_read();
        bool hit = false;
        for (cIVXWin* child : list->windows) {
            if (child->IsVisible() && child->GetChildWindowFromPoint(screenX, screenY) != nullptr) {
                hit = true;
                break;
            }
        }
        unlock_child_list_read(list);
        if (!hit) {
            return false;
        }
    }
    if (GetFlag(kWinFlagMouseTrans) && is_point_transparent(x, y)) {
        return false;
    }
    return true;
}

bool cVXWin::IsPointInWindowParentCoordinates(int32_t x, int32_t y) {
    return IsPointInWindowWindowCoordinates(Saturate(int64_t(x) - mArea.left),
                                            Saturate(int64_t(y) - mArea.top));
}

// Saturates instead of wrapping, so a far-off point cannot come round to the other side and land
// inside.
bool cVXWin::IsPointInWindowScreenCoordinates(int32_t x, int32_t y) {
    return IsPointInWindowWindowCoordinates(Saturate(int64_t(x) - mAbsoluteArea.left),
                                            Saturate(int64_t(y) - mAbsoluteArea.top));
}

// Flags.

bool cVXWin::GetFlag(uint32_t flags) {
    return (mFlags & flags) != 0;
}

bool cVXWin::ShowWindow() {
    SetFlag(kWinFlagVisible, true);
    return true;
}

bool cVXWin::HideWindow() {
    SetFlag(kWinFlagVisible, false);
    return true;
}

bool cVXWin::IsVisible() {
    return GetFlag(kWinFlagVisible);
}

bool cVXWin::IsEnabled() {
    return GetFlag(kWinFlagEnabled);
}

// Answers the whole flag word after the change. The side effects are chosen by the exact value of
// `flags`, so a mask of several flags stores its bits and matches none of the single-flag cases.
uint32_t cVXWin::SetFlag(uint32_t flags, bool on) {
    const uint32_t changed = on ? (mFlags | flags) : (mFlags & ~flags);
    // No change means no side effects: showing a window that is already visible does not restart
    // its fade.
    if (changed == mFlags) {
        return mFlags;
    }
    mFlags = changed;
    switch (flags) {
    case kWinFlagVisible: {
        if (GetFlag(kWinFlagPBuff)) {
            PrivateBuffer(on);
        } else {
            child_private_buffers(on);
        }
        if (!on && mWindowManager != nullptr) {
            if (mWindowManager->VXGetFocus() == this) {
                SetFocusTo(mNotificationTarget);
            }
            // The window under the mouse may be a descendant, which disappears along with this
            // one, so the whole child chain is checked.
            cIVXWin* mouse = mWindowManager->GetCurrentMouseWin();
            if (mouse != nullptr && (mouse == this || IsWinInChildChain(mouse))) {
                mWindowManager->SetCurrentMouseWin(nullptr);
            }
        }
        if (mParent != nullptr) {
            // The parent's invalidation walks up only from a visible window.
            mFlags |= kWinFlagVisible;
            mParent->InvalidateSelfAndParents();
            if (!on) {
                mFlags &= ~kWinFlagVisible;
            }
            if (GetFlag(kWinFlagDelayedPlot)) {
                mark_possible_delayed_plot_recursive(mParent);
            }
        }
        mFlags &= ~kWinFlagPBuffDrawn;
        // Showing starts from alpha 0 and fades in; hiding sets full alpha with period 0, so no
        // fade is left running.
        if (GetFlag(kWinFlagFadeEffects)) {
            if (on) {
                set_fade_state(0, mFadeInPeriod);
            } else {
                set_fade_state(255, 0);
            }
        }
        break;
    }
    case kWinFlagFadeEffects:
        if (on) {
            // A window already on view starts at full alpha, so turning the effects on does not
            // blank it.
            set_fade_state(IsVisible() ? 255 : 0, mFadeInPeriod);
        } else {
            set_fade_state(255, 0);
        }
        break;
    case kWinFlagEnabled:
        // Disabling gives up capture and focus; enabling again takes neither back.
        if (!on && mWindowManager != nullptr) {
            if (mWindowManager->VXGetCapture() == this) {
                mWindowManager->VXReleaseCapture(this);
            }
            if (mWindowManager->VXGetFocus() == this) {
                SetFocusTo(mNotificationTarget);
            }
        }
        break;
    case kWinFlagTick:
        if (mWindowManager != nullptr) {
            if (on) {
                mWindowManager->AddWindowToTickList(this);
            } else {
                mWindowManager->RemoveWindowFromTickList(this);
            }
        }
        break;
    case kWinFlagPBuff:
        // A hidden window only records the flag here; the visibility case asks for the buffer when
        // it is shown.
        PrivateBuffer(on && IsVisible());
        break;
    case kWinFlagPBuffTrans:
        if (GetFlag(kWinFlagPBuff)) {
            set_private_buffer_transparency(on);
            InvalidateSelfAndParents();
        }
        break;
    case kWinFlagDelayedPlot:
        SetBufferToDrawToRecursive();
        SetAreaToDrawToRecursive();
        if (mParent != nullptr) {
            // Starts at the parent because this window's own InvalidateSelfAndParents would stop
            // at itself once the flag is set. Clearing the flag leaves the ancestors' marks
            // standing: they say that such a window may exist, not that one does.
            mParent->InvalidateSelfAndParents();
            if (on) {
                mark_possible_delayed_plot_recursive(mParent);
            }
        }
        break;
    default:
        break;
    }
    return mFlags;
}

// Invalidation.

bool cVXWin::InvalidateSelf() {
    mInvalidated = true;
    return true;
}

bool cVXWin::IsInvalidated() {
    return mInvalidated;
}

// A delayed-plot window keeps the invalidation to itself, and its ancestors are not marked.
bool cVXWin::InvalidateSelfAndParents() {
    InvalidateSelf();
    if (!GetFlag(kWinFlagDelayedPlot)) {
        InvalidateAllParents();
    }
    return true;
}

// Answers false and marks nothing when this window is hidden.
bool cVXWin::InvalidateAllParents() {
    if (!IsVisible()) {
        return false;
    }
    for (cIVXWin* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->GetParentWin()) {
        ancestor->InvalidateSelf();
        // Checked after marking, so the delayed-plot or hidden ancestor that ends the climb is
        // itself invalidated. What lies above a hidden one is reached when it is shown, as SetFlag
        // then invalidates from its parent upwards.
        if (ancestor->GetFlag(kWinFlagDelayedPlot) || !ancestor->IsVisible()) {
            break;
        }
    }
    return true;
}

void cVXWin::mark_possible_delayed_plot_recursive(cIVXWin* window) {
    for (cIVXWin* at = window; at != nullptr; at = at->GetParentWin()) {
        // Ancestors are known only as cIVXWin; one that is not a cVXWin has no mark to set, but
        // the climb goes on past it.
        if (cVXWin* base = dynamic_cast<cVXWin*>(at)) {
            base->mMayHoldDelayedPlot = true;
        }
    }
}
