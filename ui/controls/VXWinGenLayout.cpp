// The framed window's geometry: the user area and its inverse, size limits, SetArea and the layout.

#include <algorithm>
#include <vector>

#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinGenTitleBar.h"

namespace {

constexpr int32_t kSideBarWidth = 8;
constexpr int32_t kUnlimited = 0x7FFFFFFF;

} // namespace

// Example with gutters of 4 and a window of 200 by 100: the plain user area is {4, 4, 196, 96}. A
// side bar moves the left edge to 2 * 4 + 8 = 16, and a title bar ending at 24 moves the top to
// 28.
cKJRect cVXWinGen::user_area_for(int32_t width, int32_t height) {
    cKJRect user;
    user.left = GetWinGenFlag(kWinGenSideBar) ? 2 * mGutterH + kSideBarWidth : mGutterH;
    user.top = mTitleBar != nullptr ? mTitleBar->GetB() + mGutterV : mGutterV;
    // Keeps a window narrower than its gutters from getting a negative user width: a width of 6
    // would give right 2 and left 4, so right becomes 4 and the area is empty.
    user.right = std::max(width - mGutterH, user.left);
    user.bottom = std::max(height - mGutterV, user.top);
    return user;
}

// Undoes user_area_for, taking the title bar to start one gutter below the top. {16, 28, 196, 96}
// with a side bar and a title bar 20 high gives {0, 0, 200, 100}. Callers use only the width and
// height.
cKJRect cVXWinGen::window_area_for(const cKJRect& user) {
    cKJRect area;
    area.left = user.left - mGutterH;
    if (GetWinGenFlag(kWinGenSideBar)) {
        area.left -= mGutterH + kSideBarWidth;
    }
    area.right = user.right + mGutterH;
    area.top = mTitleBar != nullptr ? user.top - mTitleBar->GetH() - 2 * mGutterV : user.top - mGutterV;
    area.bottom = user.bottom + mGutterV;
    return area;
}

// The limits are not a position: left and top hold the smallest width and height, right and bottom
// the largest. With {100, 50, 300, 200}, a user area 400 wide is cut to 300.
void cVXWinGen::clamp_user_area(cKJRect& user, const cKJRect& limits) {
    // A minimum above the maximum wins: the window never gets smaller than its procedure needs.
    const int32_t width = std::max(std::min(user.Width(), limits.right), limits.left);
    const int32_t height = std::max(std::min(user.Height(), limits.bottom), limits.top);
    user.right = user.left + width;
    user.bottom = user.top + height;
}

void cVXWinGen::compute_user_area() {
    mUserArea = user_area_for(GetW(), GetH());
}

void cVXWinGen::place_controls() {
    const cKJRect owner{mGutterH, mGutterV, GetW() - mGutterH, GetH() - mGutterV};
    // A copy of the list: sizing a bar may change the children.
    std::vector<cKJAutoRefCount<cIVXWin>> children;
    tChildList* list = lock_child_list_read();
    children.reserve(list->windows.size());
    for (cIVXWin* child : list->windows) {
        children.emplace_back(child);
    }
    // The lock ends before any child is called; the references in the copy keep the children alive
    // meanwhile.
    unlock_child_list_read(list);
    for (const cKJAutoRefCount<cIVXWin>& child : children) {
        cIVXWinFlatRect* flat = nullptr;
        // Only children that offer the flat rectangle interface, such as the bars, size
        // themselves; others stay put. A successful query hands out a reference, hence the
        // Release.
        if (child->QueryInterface(cIVXWinFlatRect::kIID, reinterpret_cast<void**>(&flat))) {
            flat->AutoSize(owner);
            flat->Release();
        }
    }
}

bool cVXWinGen::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    int32_t width = std::max(right - left, mMinWidth);
    int32_t height = std::max(bottom - top, mMinHeight);
    // A plain move: the size limits and the layout are skipped, but the procedure still hears of
    // the new position.
    if (width == GetW() && height == GetH()) {
        cVXWin::SetArea(left, top, left + width, top + height);
        if (mWinProc != nullptr) {
            cKJRect user = mUserArea;
            cKJRect area = GetArea();
            send_proc(kWinGenMsgSized, reinterpret_cast<uintptr_t>(&user),
                      reinterpret_cast<uintptr_t>(&area));
        }
        return true;
    }
    if (mWinProc != nullptr) {
        cKJRect user = user_area_for(width, height);
        // Starts wide open, so a procedure has to fill in only the limits it cares about.
        cKJRect limits{0, 0, kUnlimited, kUnlimited};
        if (send_proc(kWinGenMsgGetSizeLimits, reinterpret_cast<uintptr_t>(&limits),
                      reinterpret_cast<uintptr_t>(&user))) {
            clamp_user_area(user, limits);
            const cKJRect area = window_area_for(user);
            width = area.Width();
            height = area.Height();
        }
    }
    cVXWin::SetArea(left, top, left + width, top + height);
    // The controls go first, because the user area is computed from the title bar's bottom edge.
    place_controls();
    compute_user_area();
    if (mWinProc != nullptr) {
        // The procedure gets pointers to copies, so writing through them leaves the window's own
        // geometry alone.
        cKJRect user = mUserArea;
        cKJRect area = GetArea();
        send_proc(kWinGenMsgSized, reinterpret_cast<uintptr_t>(&user), reinterpret_cast<uintptr_t>(&area));
    }
    return true;
}

// Asks the procedure for its limits again and fits the current user area to them. If the size must
// change, SetSize takes over and this function sends no sized message; otherwise it sends one for
// the unchanged size.
void cVXWinGen::on_layout() {
    if (mWinProc == nullptr) {
        return;
    }
    cKJRect user = mUserArea;
    cKJRect limits{0, 0, kUnlimited, kUnlimited};
    if (send_proc(kWinGenMsgGetSizeLimits, reinterpret_cast<uintptr_t>(&limits),
                  reinterpret_cast<uintptr_t>(&user))) {
        clamp_user_area(user, limits);
        const cKJRect area = window_area_for(user);
        if (area.Width() != GetW() || area.Height() != GetH()) {
            SetSize(area.Width(), area.Height());
            return;
        }
    }
    cKJRect current = mUserArea;
    cKJRect area = GetArea();
    send_proc(kWinGenMsgSized, reinterpret_cast<uintptr_t>(&current), reinterpret_cast<uintptr_t>(&area));
}
