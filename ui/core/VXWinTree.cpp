/*
 * Keeps the window tree: the parent link and child list of a window, with stacking order, lookups
 * and mouse routing built on them. Index 0 of a list is the front, so walks ask the front child
 * first and the first hit wins. A list record owns one reference to each child in it. ChildAdd
 * links the parent, initialises the child and then lists it; ChildRemove unlists it, clears the
 * link through SetParentWin and drops the reference. A write may replace mChildList, so a record
 * pointer must not be kept after its unlock.
 */
#include <algorithm>

#include "framework/VXWinMgr.h"
#include "ui/core/VXWin.h"

// Child list locking: a walk reads the record it locked; a change made while the record is read works on
// a copy that becomes the current record.

cVXWin::tChildList* cVXWin::lock_child_list_read() {
    // The count belongs to the record, not the window. The caller must hand this same record to
    // the unlock, as mChildList may point to another by then.
    ++mChildList->readers;
    return mChildList;
}

void cVXWin::unlock_child_list_read(tChildList* list) {
    // The last reader of a replaced record frees it together with the references it held. The
    // current record stays, even with no readers.
    if (--list->readers == 0 && list != mChildList) {
        for (cIVXWin* child : list->windows) {
            child->Release();
        }
        delete list;
    }
}

cVXWin::tChildList* cVXWin::lock_child_list_write() {
    // Without readers the change is made in place. Otherwise, say a walk over {A, B} removes A,
    // the copy loses A while the walk still sees {A, B}, and the old record's reference keeps A
    // alive until that walk unlocks.
    if (mChildList->readers == 0) {
        return mChildList;
    }
    tChildList* copy = new tChildList;
    copy->windows = mChildList->windows;
    for (cIVXWin* child : copy->windows) {
        child->AddRef();
    }
    // The old record lives on for its readers, which free it.
    mChildList = copy;
    return copy;
}

// Nothing is left to do: the edited record was already current when the lock returned it.
void cVXWin::unlock_child_list_write(tChildList*) {}

// Compares pointers without touching the child, so a pointer to a window that is gone just gives
// -1.
int64_t cVXWin::IndexOfChild(cIVXWin* child) {
    const std::vector<cIVXWin*>& windows = mChildList->windows;
    auto found = std::find(windows.begin(), windows.end(), child);
    return found == windows.end() ? -1 : found - windows.begin();
}

// The position counts in the list after the child is taken out: for {A, B, C}, moving index 0 to
// position 2 gives {B, C, A}. Both values must be below the list's size. The list's reference
// moves along with the pointer, so no count changes.
void cVXWin::MoveChild(size_t index, size_t position) {
    tChildList* list = lock_child_list_write();
    cIVXWin* child = list->windows[index];
    list->windows.erase(list->windows.begin() + static_cast<ptrdiff_t>(index));
    list->windows.insert(list->windows.begin() + static_cast<ptrdiff_t>(position), child);
    unlock_child_list_write(list);
}

cIVXWin* cVXWin::GetParentWin() {
    return mParent;
}

// Changes only this window's side of the link; entering the new parent's list is the work of
// ChildAdd. When moving between two parents, the old one's ChildRemove calls back here with null,
// so mParent is already null when it returns.
bool cVXWin::SetParentWin(cIVXWin* parent) {
    if (parent == mParent) {
        return true;
    }
    if (mParent != nullptr && parent != nullptr) {
        cIVXWin* oldParent = mParent;
        // The old parent's list may hold the last reference.
        cKJAutoRefCount<cIVXWin> self(this);
        if (!oldParent->ChildRemove(this)) {
            return false;
        }
        // Notifications follow the window to its new parent only if they went to the old one; a
        // target set to something else is kept.
        if (mNotificationTarget == oldParent) {
            mNotificationTarget = nullptr;
        }
    }
    if (mNotificationTarget == nullptr) {
        mNotificationTarget = parent;
    }
    mParent = parent;
    return true;
}

uint32_t cVXWin::GetChildCount() {
    return static_cast<uint32_t>(mChildList->windows.size());
}

bool cVXWin::ChildAdd(cIVXWin* child) {
    // A cycle would make every walk up or down the tree endless.
    if (!IsWindowValid(child) || child == this || IsWinInParentChain(child) || IndexOfChild(child) >= 0) {
        return false;
    }
    // Taking the child from a former parent's list may drop its last reference, so one is held
    // until this list has its own.
    cKJAutoRefCount<cIVXWin> hold(child);
    if (!child->SetParentWin(this)) {
        return false;
    }
    // Init runs with the parent already set but before the child is listed, so a failed Init
    // leaves the list untouched and has only the link to undo.
    if (!child->Init()) {
        child->Shutdown();
        child->SetParentWin(nullptr);
        return false;
    }
    tChildList* list = lock_child_list_write();
    // A new child goes in at the front, above its siblings.
    list->windows.insert(list->windows.begin(), child);
    child->AddRef();
    unlock_child_list_write(list);
    child->CalcAbsoluteArea();
    child->PrivateBuffer(child->GetFlag(kWinFlagPBuff));
    child->SetBufferToDrawToRecursive();
    if (child->GetFlag(kWinFlagDelayedPlot)) {
        mark_possible_delayed_plot_recursive(this);
    }
    return true;
}

// The child is unlisted before the manager and the child itself are told, so lookups they make no
// longer find it here. The list's reference is dropped last because the steps before still use the
// child.
bool cVXWin::ChildRemove(cIVXWin* child) {
    tChildList* list = lock_child_list_write();
    auto found = std::find(list->windows.begin(), list->windows.end(), child);
    if (found == list->windows.end()) {
        unlock_child_list_write(list);
        return false;
    }
    list->windows.erase(found);
    unlock_child_list_write(list);
    if (IsWindowValid(child)) {
        mWindowManager->CleanUpWindowReferences(child);
        child->SetParentWin(nullptr);
    }
    child->Release();
    InvalidateSelf();
    return true;
}

// The child is not checked against this window's list; the manager is asked to destroy whatever
// window is given.
bool cVXWin::ChildDelete(cIVXWin* child) {
    return mWindowManager != nullptr && mWindowManager->DestroyWindow(child);
}

bool cVXWin::ChildDeleteAbsolute(cIVXWin* child) {
    if (!IsWindowValid(child)) {
        return false;
    }
    // Shutdown, removal and destruction can each drop references, so the child is held across all
    // three. The result covers the first two only.
    cKJAutoRefCount<cIVXWin> hold(child);
    const bool shutDown = child->Shutdown();
    const bool removed = ChildRemove(child);
    mWindowManager->DestroyWindow(child);
    return shutDown && removed;
}

bool cVXWin::ChildDeleteAll() {
    tChildList* list = lock_child_list_read();
    // Each deletion changes the list and may take other windows with it, so the loop runs over its
    // own references after the lock is given back.
    std::vector<cKJAutoRefCount<cIVXWin>> snapshot(list->windows.begin(), list->windows.end());
    unlock_child_list_read(list);
    bool all = true;
    for (const cKJAutoRefCount<cIVXWin>& child : snapshot) {
        // The call stands before the && so that one failure does not keep the remaining children
        // from being deleted.
        all = ChildDelete(child) && all;
    }
    return all;
}

bool cVXWin::ChildExists(cIVXWin* child) {
    return IsWindowValid(child) && IndexOfChild(child) >= 0;
}

bool cVXWin::ChildExists(uint32_t id) {
    return GetChildWindowFromID(id) != nullptr;
}

// Looks at true ancestors only: a window is not in its own parent chain, which is why ChildAdd
// tests for itself separately.
bool cVXWin::IsWinInParentChain(cIVXWin* window) {
    if (window == nullptr) {
        return false;
    }
    for (cIVXWin* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->GetParentWin()) {
        if (ancestor == window) {
            return true;
        }
    }
    return false;
}

// Searches all levels below this window, but does not count the window itself.
bool cVXWin::IsWinInChildChain(cIVXWin* window) {
    if (window == nullptr) {
        return false;
    }
    tChildList* list = lock_child_list_read();
    bool found = false;
    for (cIVXWin* child : list->windows) {
        if (child == window || child->IsWinInChildChain(window)) {
            found = true;
            break;
        }
    }
    unlock_child_list_read(list);
    return found;
}

// Stacking order.

bool cVXWin::PullToFront() {
    return mParent != nullptr && mParent->ChildToFront(this);
}

bool cVXWin::SendToBack() {
    return mParent != nullptr && mParent->ChildToBack(this);
}

bool cVXWin::ChildToFront(cIVXWin* child) {
    if (!IsWindowValid(child) || IndexOfChild(child) < 0) {
        return false;
    }
    // Raising a child first raises this window in its parent, and so on up to the root. This
    // happens before the sortable test, so the ancestors may have moved even when the result is
    // false.
    if (mParent != nullptr) {
        mParent->ChildToFront(this);
    }
    if (!child->GetFlag(kWinFlagSortable)) {
        return false;
    }
    // The index is looked up again because the calls on the ancestors came in between.
    const int64_t index = IndexOfChild(child);
    if (index > 0) {
        MoveChild(static_cast<size_t>(index), 0);
    }
    return index >= 0;
}

bool cVXWin::ChildToFront(uint32_t id) {
    return ChildToFront(GetChildWindowFromID(id));
}

bool cVXWin::ChildToBack(cIVXWin* child) {
    if (!IsWindowValid(child) || !child->GetFlag(kWinFlagSortable)) {
        return false;
    }
    const int64_t index = IndexOfChild(child);
    if (index < 0) {
        return false;
    }
    // With the child taken out, size - 1 is the end of the list. Unlike ChildToFront, this leaves
    // the ancestors where they are.
    MoveChild(static_cast<size_t>(index), mChildList->windows.size() - 1);
    return true;
}

// Stepping ignores the sortable flag, and a child already at the front counts as success without a
// move.
bool cVXWin::ChildStepFront(cIVXWin* child) {
    const int64_t index = IsWindowValid(child) ? IndexOfChild(child) : -1;
    if (index < 0) {
        return false;
    }
    if (index > 0) {
        MoveChild(static_cast<size_t>(index), static_cast<size_t>(index - 1));
    }
    return true;
}

bool cVXWin::ChildStepBack(cIVXWin* child) {
    const int64_t index = IsWindowValid(child) ? IndexOfChild(child) : -1;
    if (index < 0) {
        return false;
    }
    // The last child has nothing behind it and stays. Otherwise it trades places with the next: in
    // {A, B, C}, stepping A back gives {B, A, C}.
    if (static_cast<size_t>(index) + 1 < mChildList->windows.size()) {
        MoveChild(static_cast<size_t>(index), static_cast<size_t>(index + 1));
    }
    return true;
}

bool cVXWin::ChildMoveRelative(cIVXWin* child, cIVXWin* reference, bool inFront) {
    const int64_t index = IndexOfChild(child);
    if (index < 0 || IndexOfChild(reference) < 0) {
        return false;
    }
    if (child == reference) {
        return true;
    }
    tChildList* list = lock_child_list_write();
    list->windows.erase(list->windows.begin() + index);
    // The reference is searched for after the erase, which shifts the entries behind the child.
    // Moving A behind C in {A, B, C} leaves {B, C}, finds C at 1 and inserts at 2: {B, C, A}.
    auto at = std::find(list->windows.begin(), list->windows.end(), reference);
    list->windows.insert(inFront ? at : at + 1, child);
    unlock_child_list_write(list);
    return true;
}

bool cVXWin::MoveRelativeTo(cIVXWin* reference, bool inFront) {
    return mParent != nullptr && mParent->ChildMoveRelative(this, reference, inFront);
}

// Repeatedly takes the first child that belongs before its front neighbour and puts it ahead of
// the first window it precedes. By default lower ids go to the front: {3, 1, 2} becomes {1, 3, 2},
// then {1, 2, 3}. Equal children are not moved past each other. The callback must not change the
// child list, since the sort edits the current record directly.
bool cVXWin::SortChildren(tLessCallback less, void* context, bool includeAll) {
    if (less == nullptr) {
        less = [](cIVXWin* first, cIVXWin* second, void*) { return first->GetID() < second->GetID(); };
    }
    tChildList* list = lock_child_list_write();
    std::vector<cIVXWin*>& windows = list->windows;
    const size_t count = windows.size();
    if (count < 2) {
        unlock_child_list_write(list);
        return false;
    }
    // An order that is no strict order could move children for ever.
    const size_t moveLimit = count * count;
    size_t moves = 0;
    bool moved = true;
    while (moved && moves < moveLimit) {
        moved = false;
        for (size_t index = 1; index < count; ++index) {
            cIVXWin* child = windows[index];
            // Without includeAll, children carrying the sortable flag are not picked up
            // themselves, though others may be moved past them.
            if (!includeAll && child->GetFlag(kWinFlagSortable)) {
                continue;
            }
            if (!less(child, windows[index - 1], context)) {
                continue;
            }
            windows.erase(windows.begin() + static_cast<ptrdiff_t>(index));
            auto at = std::find_if(windows.begin(), windows.end(),
                                   [&](cIVXWin* other) { return less(child, other, context); });
            windows.insert(at, child);
            moved = true;
            ++moves;
            break;
        }
    }
    unlock_child_list_write(list);
    return true;
}

// Lookups.

cIVXWin* cVXWin::GetChildWindowFromID(uint32_t id) {
    tChildList* list = lock_child_list_read();
    cIVXWin* found = nullptr;
    for (cIVXWin* child : list->windows) {
        if (child->GetID() == id) {
            found = child;
            break;
        }
    }
    unlock_child_list_read(list);
    return found;
}

cIVXWin* cVXWin::GetChildWindowFromIDRecursive(uint32_t id) {
    tChildList* list = lock_child_list_read();
    cIVXWin* found = nullptr;
    for (cIVXWin* child : list->windows) {
        found = child->GetChildWindowFromIDRecursive(id);
        if (found != nullptr) {
            break;
        }
    }
    unlock_child_list_read(list);
    // This window is tested after its descendants, so when an id occurs twice on one branch the
    // deeper window is found.
    if (found == nullptr && mId == id) {
        found = this;
    }
    return found;
}

// A successful QueryInterface gives the caller a reference to release. When no child has the id,
// *out is left as it was.
bool cVXWin::GetChildAs(uint32_t id, uint32_t iid, void** out) {
    cIVXWin* found = GetChildWindowFromID(id);
    return found != nullptr && found->QueryInterface(iid, out);
}

bool cVXWin::GetChildAsRecursive(uint32_t id, uint32_t iid, void** out) {
    cIVXWin* found = GetChildWindowFromIDRecursive(id);
    return found != nullptr && found->QueryInterface(iid, out);
}

cIVXWin* cVXWin::GetWindowFromPoint(int32_t x, int32_t y) {
    return mWindowManager != nullptr ? mWindowManager->GetWindowFromPoint(x, y) : nullptr;
}

cIVXWin* cVXWin::GetChildWindowFromPoint(int32_t x, int32_t y) {
    tChildList* list = lock_child_list_read();
    cIVXWin* found = nullptr;
    for (cIVXWin* child : list->windows) {
        if (child->IsVisible()) {
            // The child is asked without testing its own area first, so a grandchild reaching
            // beyond its parent's bounds can still be hit.
            found = child->GetChildWindowFromPoint(x, y);
            if (found != nullptr) {
                break;
            }
        }
    }
    unlock_child_list_read(list);
    if (found == nullptr && IsPointInWindowScreenCoordinates(x, y)) {
        found = this;
    }
    return found;
}

cIVXWin* cVXWin::GetChildWindowFromCursorPoint(int32_t x, int32_t y) {
    tChildList* list = lock_child_list_read();
    cIVXWin* found = nullptr;
    for (cIVXWin* child : list->windows) {
        // An ignored child is skipped with everything below it, and the point goes on to the
        // siblings behind it.
        if (child->IsVisible() && !child->GetFlag(kWinFlagIgnoreMouse)) {
            found = child->GetChildWindowFromCursorPoint(x, y);
            if (found != nullptr) {
                break;
            }
        }
    }
    unlock_child_list_read(list);
    if (found == nullptr && IsPointInWindowScreenCoordinates(x, y)) {
        found = this;
    }
    return found;
}

bool cVXWin::EnumChildren(uint32_t iid, tEnumChildrenCallback callback, cIVXWin* context) {
    if (callback == nullptr) {
        return false;
    }
    // The walk holds the read lock through the callbacks: a callback that changes the list changes a copy.
    tChildList* list = lock_child_list_read();
    bool all = true;
    for (cIVXWin* child : list->windows) {
        if (iid == cIVXWin::kIID) {
            all = callback(this, child->GetID(), child, context) && all;
            continue;
        }
        cIVXUnknown* asked = nullptr;
        // Children without the interface are passed over and do not affect the result. The
        // reference ends after the callback, so a callback that keeps the pointer needs its own.
        if (child->QueryInterface(iid, reinterpret_cast<void**>(&asked))) {
            all = callback(this, child->GetID(), asked, context) && all;
            asked->Release();
        }
    }
    unlock_child_list_read(list);
    return all;
}

// Mouse routing inside the window.

bool cVXWin::ProcessCursorMessage(cVXMessage& message) {
    // Narrowing to 32 bits before the signed cast keeps negative coordinates: 0xFFFFFFFB comes out
    // as -5.
    const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(message.mData1));
    const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(message.mData2));
    const bool move = message.mType == kWinMsgMouseMove;
    cKJAutoRefCount<cIVXWin> target;
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        // A disabled child still takes moves, but button messages pass it by and go to a sibling
        // behind it or to this window.
        if (child->IsVisible() && !child->GetFlag(kWinFlagIgnoreMouse) &&
            child->IsPointInWindowScreenCoordinates(x, y) && (move || child->IsEnabled())) {
            target = child;
            break;
        }
    }
    unlock_child_list_read(list);
    if (target != nullptr) {
        // The message goes down still in screen coordinates; only the window that finally handles
        // it converts them.
        return target->ProcessCursorMessage(message);
    }
    if (GetFlag(kWinFlagIgnoreMouse) || !IsVisible()) {
        return false;
    }
    const bool enabled = IsEnabled();
    if (!enabled && !move) {
        return false;
    }
    // Raising, focusing and handling the message can run code that removes this window, so it
    // holds itself until the end.
    cKJAutoRefCount<cIVXWin> self(this);
    if (enabled && (message.mType == kWinMsgMouseDownL || message.mType == kWinMsgMouseDownR ||
                    message.mType == kWinMsgMouseDownM)) {
        PullToFront();
        SetFocus();
    }
    int32_t localX = x;
    int32_t localY = y;
    ScreenToWindowCoordinates(localX, localY);
    // The caller's message is overwritten, so after this call it carries window coordinates.
    message.mData1 = static_cast<uint32_t>(localX);
    message.mData2 = static_cast<uint32_t>(localY);
    if (move) {
        UpdateCursor();
    }
    if (mWindowManager != nullptr) {
        mWindowManager->SetCurrentMouseWin(this);
    }
    return DoMessage(message);
}
