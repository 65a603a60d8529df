/*
 * Turns mouse presses, keys and the wheel into selection changes, expanding, scrolling and
 * notifications. A press is mapped to a row by GetNodeAtCursorPosition, then to the box, icon or
 * text by point_in, which tests the rectangles held in the node. The box toggles at once; icon and
 * text select, or activate on a double click. Keys work on row numbers in mDisplayList, so the
 * layout must be current before they are read, and again after a branch opens or closes.
 */
#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "restypes/KJKeyboard.h"
#include "system/KJTimer.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinTreeView.h"

// Mouse, keys and the wheel. Every handler holds a reference to the view while it runs, and looks its
// nodes up again by handle after each notification: a listener may remove nodes, or release and shut the
// view down, from inside one.

using TreeNode = cVXWinTreeView::TreeNode;

namespace {

constexpr uint32_t kKeyEscape = 0x1B;
constexpr uint32_t kKeyEnter = 0x0D;
// The codes from here to kKeyDown are contiguous; VXOnKeyDown relies on that when it rejects other
// keys with one range test.
constexpr uint32_t kKeyPageUp = 0x21;
constexpr uint32_t kKeyPageDown = 0x22;
constexpr uint32_t kKeyEnd = 0x23;
constexpr uint32_t kKeyHome = 0x24;
constexpr uint32_t kKeyLeft = 0x25;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyRight = 0x27;
constexpr uint32_t kKeyDown = 0x28;

// One double-click clock for every tree view of the process.
struct DoubleClickState {
    cKJTimer stopwatch{cKJTimer::kMilliseconds};
    bool recorded = false;
    int32_t handle = -1;
    uint32_t time = 0;
    // The part last hit, in content coordinates. A second press must hit an equal rectangle, so
    // box then text is no double click.
    cKJRect rect;
};

DoubleClickState& DoubleClick() {
    static DoubleClickState sState;
    return sState;
}

} // namespace

// Both edges are inclusive. Horizontal scrolling is added but vertical is not, since the
// rectangles' y counts from the first shown row. With x 50, offset 30 and gutter 4, the content x
// is 76.
bool cVXWinTreeView::point_in(const cKJRect& rect, int32_t x, int32_t y) const {
    const int64_t contentX = int64_t(x) + mHorizontalOffset - int64_t(mHorizontalGutter);
    const int64_t contentY = int64_t(y) - int64_t(mVerticalGutter);
    return rect.left <= contentX && contentX <= rect.right && rect.top <= contentY && contentY <= rect.bottom;
}

cVXWinTreeView::TreeNode* cVXWinTreeView::GetNodeAtCursorPosition(int32_t x, int32_t y) {
    EnsureLayout();
    const int64_t localX = int64_t(x) - int64_t(mHorizontalGutter);
    const int64_t localY = int64_t(y) - int64_t(mVerticalGutter);
    if (localX < mSourceRect.left || localX > mSourceRect.right || localY < mSourceRect.top ||
        localY > mSourceRect.bottom) {
        return nullptr;
    }
    const uint64_t index = uint64_t(localY) / mRowHeight;
    // The bottom edge passes the test above, so the index can be one too high: with 3 rows of 20,
    // y 60 gives index 3 and is refused here. Zero rows are tested first because the subtraction
    // would wrap.
    if (mRowsShown == 0 || index > uint64_t(mRowsShown - 1)) {
        return nullptr;
    }
    const uint64_t row = uint64_t(mFirstRow) + index;
    if (row > mLastRow || row >= mDisplayList.size()) {
        return nullptr;
    }
    return mDisplayList[size_t(row)];
}

// Clears only the flags of the nodes below, not the node's own. mSelection still lists them until
// the cleaning that mSelectionDirty asks for.
void cVXWinTreeView::UpdateTreeNodesOnExpandCollapse(TreeNode* node) {
    std::vector<TreeNode*> stack(node->children.begin(), node->children.end());
    while (!stack.empty()) {
        TreeNode* below = stack.back();
        stack.pop_back();
        below->selected = false;
        stack.insert(stack.end(), below->children.begin(), below->children.end());
    }
}

void cVXWinTreeView::Toggle(TreeNode* node, bool fromMouse) {
    const int32_t handle = node->handle;
    node->expanded = !node->expanded;
    if (!node->expanded) {
        // The list itself is cleaned, with one notification, at the next paint.
        UpdateTreeNodesOnExpandCollapse(node);
        mSelectionDirty = true;
    }
    mRowsDirty = true;
    mNeedsRecalculation = true;
    InvalidateSelfAndParents();
    // A listener may delete the node during this call, so only the copied handle is used
    // afterwards.
    NotifyExpanded(node);
    if (fromMouse) {
        Notify(kTVMsgNodeMouseDown, uint32_t(handle), 0, 0);
    }
}

bool cVXWinTreeView::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    const cKJAutoRefCount<cIVXWin> hold(this);
    // Set even if the press hits no row; VXOnMouseMove reads it when the move's flags lack the
    // button.
    mLeftButtonDown = true;
    // The press's own key flags say it too, where the host's live key state is not known.
    const bool control =
        (flags & kKeyFlagControl) != 0 || cKJKeyboard::IsKeyDownNowStatic(cKJKeyboard::kKeyControl);
    TreeNode* node = GetNodeAtCursorPosition(x, y);
    if (node == nullptr) {
        return false;
    }
    const int32_t handle = node->handle;
    SetNodeVisible(handle);
    if ((node = GetNodeByHandle(handle)) == nullptr) {
        return true;
    }
    DoubleClickState& clicks = DoubleClick();
    bool candidate = false;
    if (!clicks.recorded) {
        clicks.stopwatch.Restart();
        clicks.recorded = true;
        clicks.handle = handle;
        clicks.time = 1;
    } else {
        // The unsigned difference stays right if the millisecond count wraps. Without a factory
        // the limit is 0, which no difference is below, so no press counts as a double click.
        const uint32_t now = clicks.stopwatch.GetElapsedTime();
        cIVXWinCtrlMgr* factory = KJ::WCM();
        const uint32_t limit = factory != nullptr ? factory->GetDoubleClickTimeMilliseconds() : 0;
        candidate = clicks.handle == handle && now - clicks.time < limit;
        clicks.handle = handle;
        clicks.time = now;
    }
    if (node->boxValid && point_in(node->boxRect, x, y)) {
        clicks.rect = node->boxRect;
        Toggle(node, true);
        return true;
    }
    const cKJRect* hit = nullptr;
    if (node->iconValid && point_in(node->iconRect, x, y)) {
        hit = &node->iconRect;
    } else if (node->textValid && point_in(node->textRect, x, y)) {
        hit = &node->textRect;
    }
    // A press on the empty part of a row is reported but leaves the selection alone.
    if (hit == nullptr) {
        Notify(kTVMsgNodeMouseDown, uint32_t(handle), 0, 0);
        return true;
    }
    // The rectangle and the time stay recorded after a double click, so a third quick press on the
    // same part counts as another one.
    const bool doubleClick = candidate && *hit == clicks.rect;
    if (!doubleClick) {
        clicks.rect = *hit;
    } else {
        Notify(kTVMsgNodeActivated, GetID(), uint32_t(handle), 0);
        if ((node = GetNodeByHandle(handle)) == nullptr) {
            return true;
        }
        // A node with a box, or the root, opens or closes and keeps the selection as it was. Other
        // nodes go on to be selected like a single press.
        if (node->boxValid || node->root) {
            Toggle(node, true);
            return true;
        }
    }
    if (control && (mFlagWord & kTVFlagMultiSelect) != 0) {
        if (node->selected) {
            RemoveSelection(handle);
        } else {
            AddSelection(handle, false);
        }
    } else {
        AddSelection(handle, true);
    }
    Notify(kTVMsgNodeMouseDown, uint32_t(handle), 0, 0);
    return true;
}

// Only the icon and the text react, and the node replaces the whole selection. A press elsewhere
// on a row is consumed without a notification.
bool cVXWinTreeView::VXOnMouseDownR(int32_t x, int32_t y, uint32_t) {
    const cKJAutoRefCount<cIVXWin> hold(this);
    TreeNode* node = GetNodeAtCursorPosition(x, y);
    if (node == nullptr) {
        return false;
    }
    const int32_t handle = node->handle;
    SetNodeVisible(handle);
    if ((node = GetNodeByHandle(handle)) == nullptr) {
        return true;
    }
    if ((node->iconValid && point_in(node->iconRect, x, y)) ||
        (node->textValid && point_in(node->textRect, x, y))) {
        AddSelection(handle, true);
        Notify(kTVMsgNodeRightClick, uint32_t(handle), 0, 0);
        Notify(kTVMsgNodeMouseDown, uint32_t(handle), 0, 0);
    }
    return true;
}

bool cVXWinTreeView::VXOnKeyDown(uint32_t key, uint32_t) {
    const cKJAutoRefCount<cIVXWin> hold(this);
    if (key == kKeyEscape) {
        ClearSelection();
        return true;
    }
    if (key == kKeyEnter) {
        // Handles are copied because Toggle and the listeners may change mSelection while the loop
        // runs.
        std::vector<int32_t> selected;
        for (const TreeNode* node : mSelection) {
            selected.push_back(node->handle);
        }
        for (int32_t handle : selected) {
            Notify(kTVMsgNodeActivated, GetID(), uint32_t(handle), 0);
            TreeNode* node = GetNodeByHandle(handle);
            if (node != nullptr && (node->boxValid || node->root)) {
                Toggle(node, false);
            }
        }
        return true;
    }
    if (key < kKeyPageUp || key > kKeyDown) {
        return true;
    }
    EnsureLayout();
    if (mRowCount == 0) {
        return true;
    }
    TreeNode* current = mSelection.empty() ? nullptr : mSelection.back();
    const int64_t row = current != nullptr ? int64_t(current->row) : 0;
    int64_t next = row;
    switch (key) {
    case kKeyPageUp:
        next = row - int64_t(mFullRowsVisible);
        break;
    case kKeyPageDown:
        next = row + int64_t(mFullRowsVisible);
        break;
    case kKeyEnd:
        next = int64_t(mRowCount) - 1;
        break;
    case kKeyHome:
        next = 0;
        break;
    case kKeyUp:
        next = row - 1;
        break;
    case kKeyDown:
        next = row + 1;
        break;
    case kKeyLeft:
        if (current != nullptr) {
            // An open branch closes and keeps its row; pressing Left again then goes to the
            // parent's row.
            if (current->expanded) {
                SetNodeExpanded(current->handle, false);
            } else if (current->parent != nullptr && current->parent->shown) {
                next = int64_t(current->parent->row);
            }
            // A parent without a row (the hidden root) keeps the current row.
        }
        break;
    case kKeyRight:
        if (current != nullptr) {
            if (current->expanded) {
                next = row + 1;
            } else {
                SetNodeExpanded(current->handle, true);
            }
        }
        break;
    }
    // Opening or closing a branch has made the rows stale. From here only the row number counts,
    // since current may be gone. The clamp keeps it in the list: Page Down from row 4 of 5 rows
    // with 10 visible wants 14 and gets 4.
    EnsureLayout();
    if (mRowCount == 0 || mDisplayList.empty()) {
        return true;
    }
    next = std::clamp<int64_t>(next, 0, int64_t(mDisplayList.size()) - 1);
    AddSelection(mDisplayList[size_t(next)]->handle, true);
    return true;
}

bool cVXWinTreeView::VXOnKeyUp(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyUp(key, flags);
}

bool cVXWinTreeView::VXOnMouseWheel(int32_t, int32_t, uint32_t, int32_t delta) {
    if (mVerticalBar == nullptr) {
        return true;
    }
    // One event moves one row, whatever the size of delta. mFirstRow is left to DoMessage, which
    // takes it from the bar. With 15 rows and 5 fully visible, scrolling down stops at first row
    // 10.
    if (delta < 0) {
        if (uint64_t(mFirstRow) + mFullRowsVisible < mRowCount) {
            mVerticalBar->SetValue(int32_t(mFirstRow + 1));
        }
    } else if (mFirstRow != 0) {
        mVerticalBar->SetValue(int32_t(mFirstRow - 1));
    }
    return true;
}
