/*
 * Lets the user drag a tree view's selected nodes to another place in the tree. A move that leaves
 * the selected rows with the button down calls StartDrag, which asks the notification target,
 * draws the rows into an image and runs cVXWinTreeViewDrag modally. As that window moves, it
 * reports its corner to NotifyDrag, which keeps the drop place in mSelection and mDropBetween.
 * After the release ends the modal run, StartDrag turns these two into one kTVMsgDrop; the nodes
 * themselves are not moved here.
 */
#include <algorithm>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "ui/views/VXWinTreeView.h"

// Dragging the selected nodes: the start in VXOnMouseMove, the drag window and NotifyDrag. The drag keeps
// handles, never node pointers, so nodes a listener removes during the modal run are simply passed over.

using TreeNode = cVXWinTreeView::TreeNode;

namespace {

constexpr uint32_t kLeftButton = 0x10;
constexpr uint32_t kLockFill = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
constexpr uint32_t kLockBlt = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBlt;

bool IsDragged(const std::vector<int32_t>& dragged, int32_t handle) {
    return std::find(dragged.begin(), dragged.end(), handle) != dragged.end();
}

} // namespace

// A drag starts only once the pointer, button down, is over an unselected row or no row at all;
// moves within a selected row change nothing.
bool cVXWinTreeView::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    // The host's move messages may leave the button bits out; a press on the view not yet released counts.
    const bool leftDown = (flags & kLeftButton) != 0 || mLeftButtonDown;
    if (mSelection.empty() || !leftDown) {
        return true;
    }
    const TreeNode* node = GetNodeAtCursorPosition(x, y);
    if (node != nullptr && node->selected) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> hold(this);
    // The drag window takes the release.
    mLeftButtonDown = false;
    StartDrag();
    return true;
}

bool cVXWinTreeView::VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) {
    mLeftButtonDown = false;
    return cVXWin::VXOnMouseUpL(x, y, flags);
}

bool cVXWinTreeView::VXOnMouseExit(cIVXWin* to) {
    mLeftButtonDown = false;
    return cVXWin::VXOnMouseExit(to);
}

void cVXWinTreeView::StartDrag() {
    cIVXWin* target = GetNotificationTarget();
    if (target == nullptr || !IsWindowValid(target)) {
        return;
    }
    // The target answers through this variable's address: the drag goes on only if the message was
    // handled and accepted is no longer 0. The selection is tested again, as the listener may have
    // emptied it.
    uint8_t accepted = 0;
    cVXMessage query{kTVMsgDragQuery, GetID(), reinterpret_cast<uintptr_t>(&accepted), 0};
    if (!target->DoMessage(query) || accepted == 0 || mSelection.empty()) {
        return;
    }
    int64_t width = 0;
    // Only parts with valid rectangles count; if no selected node has one, the width stays 0 and
    // no drag starts.
    for (const TreeNode* node : mSelection) {
        cKJRect rect;
        bool any = false;
        auto extend = [&](bool valid, const cKJRect& part) {
            if (!valid) {
                return;
            }
            if (!any || rect.left >= rect.right || rect.top >= rect.bottom) {
                rect = part;
            } else {
                rect = {std::min(rect.left, part.left), std::min(rect.top, part.top),
                        std::max(rect.right, part.right), std::max(rect.bottom, part.bottom)};
            }
            any = true;
        };
        extend(node->boxValid, node->boxRect);
        extend(node->iconValid, node->iconRect);
        extend(node->textValid, node->textRect);
        if (any) {
            width = std::max<int64_t>(width, rect.right);
        }
    }
    const int64_t height = int64_t(mSelection.size()) * mRowHeight;
    // An image that could not be made, judged before the buffer is asked for.
    if (width <= 0 || height <= 0 || width > kMaxContentSide || height > kMaxContentSide) {
        return;
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    cKJAutoRefCount<cIVXBuffer> image;
    if (graphics == nullptr || !graphics->CreateBuffer(image.AsPPTypeParam()) || image == nullptr ||
        !image->Init(uint32_t(width), uint32_t(height), {cVXBufferColorType::kColorTypeAny, 0})) {
        return;
    }
    if (image->Lock(kLockFill)) {
        image->Fill(0xFFFFFFFF);
        image->Unlock(kLockFill);
    }
    // Copied before ClearSelection empties mSelection, which holds the drop target instead while
    // the drag runs.
    std::vector<int32_t> dragged;
    for (const TreeNode* node : mSelection) {
        dragged.push_back(node->handle);
    }
    ClearSelection();
    for (size_t index = 0; index < dragged.size(); ++index) {
        // Rows keep their index: with rows of 20 the third node goes to y 40 even if the second
        // one is gone.
        if (TreeNode* node = GetNodeByHandle(dragged[index])) {
            DrawItem(image, node, 0, int32_t(index * mRowHeight));
        }
    }
    cIVXWinMgr* manager = GetWindowManager();
    if (manager != nullptr) {
        // The window keeps the address of the local vector, so it must be shut down before this
        // method returns.
        cKJAutoRefCount<cVXWinTreeViewDrag> drag(new cVXWinTreeViewDrag(this, &dragged, image));
        manager->DoModalWin(drag);
        drag->Shutdown();
    }
    if (!mSelection.empty()) {
        const int32_t target = mSelection.front()->handle;
        int32_t first = target;
        int32_t second = kTVPositionFirst;
        // A drop between rows is told as the parent and the sibling to follow, the form
        // TransferNode takes. With children A, B, C and target C, first is the parent and second
        // is B; with target A, second is kTVPositionFirst. A drop onto a node instead gives that
        // node and kTVPositionFirst.
        if (mDropBetween) {
            TreeNode* node = GetNodeByHandle(target);
            const int32_t parentHandle = GetNodeParent(target);
            TreeNode* parent = GetNodeByHandle(parentHandle);
            first = parentHandle;
            if (node != nullptr && parent != nullptr) {
                second = node->place == parent->children.begin() ? kTVPositionFirst
                                                                 : (*std::prev(node->place))->handle;
            } else {
                second = target;
            }
        }
        std::vector<int32_t> remaining;
        for (int32_t handle : dragged) {
            if (GetNodeByHandle(handle) != nullptr) {
                remaining.push_back(handle);
            }
        }
        if (!remaining.empty()) {
            ClearSelection();
            for (int32_t handle : remaining) {
                AddSelection(handle, false);
            }
            Notify(kTVMsgDrop, GetID(), uint32_t(first), uint32_t(second));
        }
    }
    mDropBetween = false;
    InvalidateSelfAndParents();
    image->Shutdown();
}

// Takes the drag window's top left corner in view coordinates and marks the drop place. Each row's
// zone begins a quarter row early, and its first half means the gap above the row. With rows of
// 20, no gutter and no scrolling, y 35 to 44 is the gap above row 2, and y 45 to 54 is row 2
// itself.
void cVXWinTreeView::NotifyDrag(const std::vector<int32_t>& dragged, int32_t x, int32_t y, bool) {
    const int32_t rowHeight = int32_t(mRowHeight);
    TreeNode* candidate = GetNodeAtCursorPosition(x, y + rowHeight / 4);
    const bool between = uint32_t(y - int32_t(mVerticalGutter) + rowHeight / 4) % mRowHeight < mRowHeight / 2;
    const TreeNode* current = mSelection.empty() ? nullptr : mSelection.front();
    if (between == mDropBetween && candidate == current) {
        return;
    }
    // A node cannot be dropped on itself or beneath itself, so a dragged ancestor voids the
    // candidate. The selection is then cleared, and StartDrag sends no drop for an empty
    // selection.
    for (const TreeNode* walk = candidate; walk != nullptr; walk = walk->parent) {
        if (IsDragged(dragged, walk->handle)) {
            candidate = nullptr;
            break;
        }
    }
    mDropBetween = between;
    if (candidate != nullptr) {
        AddSelection(candidate->handle, true);
    } else {
        ClearSelection();
    }
    InvalidateSelfAndParents();
}

// ---- the drag window ----

cVXWinTreeViewDrag::cVXWinTreeViewDrag(cVXWinTreeView* view, const std::vector<int32_t>* dragged,
                                       cIVXBuffer* image)
    : mView(view), mDragged(dragged), mImage(image) {}

cVXWinTreeViewDrag::~cVXWinTreeViewDrag() = default;

bool cVXWinTreeViewDrag::Init() {
    if (!cVXWin::Init()) {
        return false;
    }
    int32_t x = 0;
    int32_t y = 0;
    if (cIVXWinMgr* manager = GetWindowManager()) {
        manager->GetCursorScreenPosition(x, y);
    }
    if (cIVXWin* parent = GetParentWin()) {
        parent->ScreenToWindowCoordinates(x, y);
    }
    // The window takes the image's size and sits at the cursor less the offsets, the same offsets
    // VXOnMouseMove subtracts, so the first move causes no jump.
    cKJRect area = mImage->GetBufferArea();
    area = {x - mCursorOffsetX, y - mCursorOffsetY, x - mCursorOffsetX + area.Width(),
            y - mCursorOffsetY + area.Height()};
    SetArea(area);
    VXSetCapture();
    return true;
}

bool cVXWinTreeViewDrag::Shutdown() {
    VXReleaseCapture();
    return cVXWin::Shutdown();
}

bool cVXWinTreeViewDrag::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    if (context == nullptr) {
        return true;
    }
    const cKJRect& area = GetAreaToDrawTo();
    const cKJRect whole = mImage->GetBufferArea();
    context->PushState();
    context->Clip(area);
    context->Blt(mImage, whole, {area.left, area.top, area.left + whole.Width(), area.top + whole.Height()});
    context->PopState();
    return true;
}

bool cVXWinTreeViewDrag::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    cIVXWin* parent = GetParentWin();
    if (parent == nullptr || !IsWindowValid(mView)) {
        return true;
    }
    WindowToWindowCoordinates(parent, x, y);
    VXWinMoveTo(x - mCursorOffsetX, y - mCursorOffsetY);
    ShowWindow();
    // Read after the move, so that NotifyDrag judges the corner where the window now is, not the
    // cursor.
    int32_t left = GetL();
    int32_t top = GetT();
    parent->WindowToWindowCoordinates(mView, left, top);
    mView->NotifyDrag(*mDragged, left, top, false);
    return true;
}

bool cVXWinTreeViewDrag::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    if (cIVXWinMgr* manager = GetWindowManager()) {
        // Ends the DoModalWin call in StartDrag. The cast to cIVXWin comes first because the
        // address travels as a plain integer, and a base's address may differ from that of the
        // whole object.
        manager->VXWinMsgPost(kWinMsgEndModal, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)), 0);
    }
    return true;
}
