/*
 * Implements the base window: lifetime, message dispatch, focus and capture, cursor, key
 * equivalents, parameters and message filters. An incoming message passes the filters first, then
 * DispatchMessage unpacks its data words and calls the matching VXOn handler, and an unhandled key
 * message goes last to the keyboard accelerator. Focus, capture, validity and posting are
 * forwarded to the window manager, and those calls fail quietly when there is none. Init and
 * Shutdown are paired through a bit in mFlags, so repeating either does nothing. The reference
 * count is atomic, while the filter and parameter containers are used here without a lock.
 */
#include "ui/core/VXWin.h"

#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "resdb/KJWinKeyAcceleratorRes.h"
#include "restypes/KJCursorManager.h"
#include "text/KJVariantInterface.h"

namespace {

// Cuts a pointer-sized word to its low 32 bits before giving it a sign, so 0xFFFFFFFF reads as -1
// whether or not the upper half is filled.
int32_t Word32(uintptr_t word) {
    return static_cast<int32_t>(static_cast<uint32_t>(word));
}

// Reads the low 16 bits as signed, which keeps coordinates left of or above the origin negative:
// 0xFFFB gives -5.
int32_t Word16(uintptr_t word) {
    return static_cast<int16_t>(static_cast<uint16_t>(word));
}

} // namespace

cVXWin::cVXWin() : cVXWin(KJ::WM(), nullptr) {
    // The delegated constructor has registered the window with a null keyboard; the manager's
    // keyboard is filled in afterwards because it can be asked for only when there is a manager.
    if (mWindowManager != nullptr) {
        mKeyboard = mWindowManager->GetKeyboard();
    }
}

cVXWin::cVXWin(cIVXWinMgr* manager, cIVXKeyboard* keyboard)
    : mWindowManager(manager), mKeyboard(keyboard), mChildList(new tChildList) {
    if (mWindowManager != nullptr) {
        mWindowManager->AddWindowToValidList(this);
    }
}

cVXWin::~cVXWin() {
    // Called here as well as in Shutdown, because Shutdown returns at once for a window that is
    // not initialised and would leave its children alone.
    ChildDeleteAll();
    // Named with its class because derived parts are already gone at this point; an override of
    // Shutdown does not run from here.
    cVXWin::Shutdown();
    if (mWindowManager != nullptr) {
        // The manager this window registered with forgets it; a manager that goes first clears the field.
        mWindowManager->CleanUpWindowReferences(this);
        mWindowManager->RemoveWindowFromValidList(this);
    }
    // Children whose destruction the manager deferred are still listed: they lose their parent here.
    for (cIVXWin* child : mChildList->windows) {
        if (child->GetParentWin() == this) {
            child->SetParentWin(nullptr);
        }
        // Gives back the reference the list held. The parent is cleared first, since this call may
        // destroy the child, and only if it still points here, since the child may have moved to
        // another parent.
        child->Release();
    }
    delete mChildList;
}

bool cVXWin::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXWin::kIID) {
        *out = static_cast<cIVXWin*>(this);
    } else if (iid == cIVXMessageTarget::kIID) {
        *out = static_cast<cIVXMessageTarget*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXWin::AddRef() {
    return mRefCount.fetch_add(1) + 1;
}

// Above 1 the count is lowered by compare-and-swap: if another thread changed it meanwhile,
// `count` is reloaded and tested again. At 1 it is raised to 2 before the delete, so an AddRef and
// Release pair inside the destructor goes to 3 and back to 2 and never re-enters the delete.
uint32_t cVXWin::Release() {
    // A timer's callback thread may drop its reference at the same time: decide on the atomic result.
    uint32_t count = mRefCount.load();
    while (count > 1) {
        if (mRefCount.compare_exchange_weak(count, count - 1)) {
            return count - 1;
        }
    }
    // References taken while the window is destroyed must not destroy it again.
    mRefCount.fetch_add(1);
    delete this;
    return 0;
}

bool cVXWin::Init() {
    if (get_init_flag()) {
        return true;
    }
    // Set before the work below, so an Init reached again from within it returns at once.
    set_init_flag(true);
    if (GetFlag(kWinFlagPBuff) && GetFlag(kWinFlagVisible)) {
        PrivateBuffer(true);
    }
    SetBufferToDrawToRecursive();
    return true;
}

bool cVXWin::Shutdown() {
    if (!get_init_flag()) {
        return true;
    }
    // Cleared first, so a nested Shutdown returns at once instead of repeating the steps.
    set_init_flag(false);
    if (GetFlag(kWinFlagTick)) {
        if (mWindowManager != nullptr) {
            mWindowManager->RemoveWindowFromTickList(this);
        }
        mFlags &= ~kWinFlagTick;
    }
    mKeyboardAccelerator = nullptr;
    // Filters go before the window is hidden and its children deleted, so messages caused by those
    // steps no longer meet them.
    mFilters.clear();
    mPendingFilterRemovals.clear();
    HideWindow();
    ChildDeleteAll();
    PrivateBuffer(false);
    // Parameters go last, so the hiding and buffer steps above can still read them.
    mParams.clear();
    return true;
}

cIVXWinMgr* cVXWin::GetWindowManager() {
    return mWindowManager;
}

bool cVXWin::SetWindowManager(cIVXWinMgr* manager) {
    // Only the field changes: the window is neither taken off the old manager's lists nor added to
    // the new one's. Null is stored too, and answered with false.
    mWindowManager = manager;
    return manager != nullptr;
}

cIVXKeyboard* cVXWin::GetKeyboard() {
    return mKeyboard;
}

bool cVXWin::SetKeyboard(cIVXKeyboard* keyboard) {
    mKeyboard = keyboard;
    return keyboard != nullptr;
}

cIVXWin* cVXWin::GetMainWindow() {
    return mWindowManager != nullptr ? mWindowManager->GetMainWindow() : nullptr;
}

// Message dispatch.

bool cVXWin::DoMessage(cVXMessage& message) {
    // Most windows have no filter: the walk is skipped for them.
    if (!mFilters.empty() && DoMessageFilters(message)) {
        return true;
    }
    return DispatchMessage(message);
}

bool cVXWin::DoMessageFilters(cVXMessage& message) {
    if (mFilters.empty()) {
        return false;
    }
    // Saved and restored rather than simply cleared, because a filter may send this window another
    // message; the inner walk must not end the outer one's protection against erasing.
    const bool wasWalking = mWalkingFilters;
    mWalkingFilters = true;
    bool handled = false;
    // By index: a filter added during the walk is reached by it. Each filter is held for its call.
    for (size_t index = 0; index < mFilters.size() && !handled; ++index) {
        // The reference keeps the filter alive even if its own call empties the list, as Shutdown
        // does; the size test then ends the loop.
        cKJAutoRefCount<cIVXWinMessageFilter> filter = mFilters[index];
        handled = filter->DoMessage(this, message);
    }
    mWalkingFilters = wasWalking;
    return handled;
}

bool cVXWin::DispatchMessage(cVXMessage& message) {
    // Mouse messages carry their flags in the upper half of data 3 and the wheel its signed amount
    // in the lower half: 0x0002FF88 gives flags 2 and an amount of -120.
    const uint32_t flags = static_cast<uint32_t>(message.mData3 >> 16) & 0xFFFF;
    switch (message.mType) {
    case kWinMsgChildDelete:
        return ChildDelete(reinterpret_cast<cIVXWin*>(message.mData1));
    case kWinMsgCommand:
        return VXOnCommand(message.mData1, message.mData2);
    case kWinMsgCharacter:
        // Only the low byte counts, and it is taken as signed: 0xE9 becomes -23 where char is
        // signed.
        return VXOnCharacter(static_cast<char>(static_cast<int8_t>(message.mData1 & 0xFF)));
    case kWinMsgKeyDown:
    case kWinMsgKeyUp: {
        const uint32_t key = static_cast<uint32_t>(message.mData1);
        const uint32_t keyFlags = static_cast<uint32_t>(message.mData2);
        const bool handled =
            message.mType == kWinMsgKeyDown ? VXOnKeyDown(key, keyFlags) : VXOnKeyUp(key, keyFlags);
        // The window's own handler has the first say; the accelerator sees only keys it left
        // unhandled, and its answer then becomes the result.
        if (!handled && mKeyboardAccelerator != nullptr) {
            return AccelerateKeyboardMsg(message);
        }
        return handled;
    }
    case kWinMsgMouseDownL:
        return VXOnMouseDownL(Word16(message.mData1), Word16(message.mData2), flags);
    case kWinMsgMouseDownR:
        return VXOnMouseDownR(Word16(message.mData1), Word16(message.mData2), flags);
    case kWinMsgMouseUpL:
        return VXOnMouseUpL(Word16(message.mData1), Word16(message.mData2), flags);
    case kWinMsgMouseUpR:
        return VXOnMouseUpR(Word16(message.mData1), Word16(message.mData2), flags);
    case kWinMsgMouseMove:
        return VXOnMouseMove(Word16(message.mData1), Word16(message.mData2), flags);
    case kWinMsgMouseWheel:
        // Unlike the other mouse messages, the wheel's position words are read with 32 bits.
        return VXOnMouseWheel(Word32(message.mData1), Word32(message.mData2), flags, Word16(message.mData3));
    case kWinMsgKillFocus:
        return VXOnKillFocus(reinterpret_cast<cIVXWin*>(message.mData1));
    case kWinMsgSetFocus:
        return VXOnSetFocus(reinterpret_cast<cIVXWin*>(message.mData1));
    case kWinMsgCaptureChanged:
        return VXOnCaptureChanged(reinterpret_cast<cIVXWin*>(message.mData1),
                                  reinterpret_cast<cIVXWin*>(message.mData2));
    case kWinMsgMouseEnter:
        return VXOnMouseEnter(reinterpret_cast<cIVXWin*>(message.mData1));
    case kWinMsgMouseExit:
        return VXOnMouseExit(reinterpret_cast<cIVXWin*>(message.mData1));
    case kWinMsgTick:
        return VXOnTick(static_cast<uint32_t>(message.mData1));
    default:
        return false;
    }
}

bool cVXWin::VXOnCharacter(char) {
    return false;
}
bool cVXWin::VXOnKeyDown(uint32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnKeyUp(uint32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnSetFocus(cIVXWin*) {
    // A hidden window does not keep the focus but hands it to its notification target. SetFocusTo
    // refuses a target the manager does not know, so an unset one changes nothing.
    if (!IsVisible()) {
        SetFocusTo(mNotificationTarget);
    }
    return false;
}
bool cVXWin::VXOnKillFocus(cIVXWin*) {
    return false;
}
bool cVXWin::VXOnMouseDownL(int32_t, int32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnMouseDownR(int32_t, int32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnMouseUpR(int32_t, int32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnMouseMove(int32_t, int32_t, uint32_t) {
    return false;
}
bool cVXWin::VXOnMouseWheel(int32_t, int32_t, uint32_t, int32_t) {
    return false;
}
bool cVXWin::VXOnCaptureChanged(cIVXWin*, cIVXWin*) {
    return false;
}
bool cVXWin::VXOnMouseEnter(cIVXWin*) {
    return false;
}
bool cVXWin::VXOnMouseExit(cIVXWin*) {
    return false;
}
bool cVXWin::VXOnTick(uint32_t) {
    return false;
}
bool cVXWin::VXOnCommand(uintptr_t, uintptr_t) {
    return false;
}

bool cVXWin::SendMsg(cIVXWin* window, cVXMessage& message) {
    // Checked with the manager before any call through the pointer, since the window may be gone
    // already. The handler works on the caller's message, so its changes are visible after the
    // call.
    if (!IsWindowValid(window)) {
        return false;
    }
    return window->DoMessage(message);
}

bool cVXWin::SendMsg(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3) {
    // The message lives only for this call, so whatever a handler writes into it is lost; use the
    // other form to read changes back.
    cVXMessage message{type, data1, data2, data3};
    return SendMsg(window, message);
}

bool cVXWin::PostMsg(cIVXWin* window, const cVXMessage& message) {
    if (mWindowManager == nullptr) {
        return false;
    }
    mWindowManager->PostMessageToTarget(window, message);
    // True means only that the manager was given the message. The target is not checked here, and
    // its handler's result is not reported.
    return true;
}

bool cVXWin::PostMsg(cIVXWin* window, uint32_t type, uintptr_t data1, uintptr_t data2, uintptr_t data3) {
    return PostMsg(window, cVXMessage{type, data1, data2, data3});
}

// Focus, capture and the manager.

bool cVXWin::SetFocus() {
    // True only when the manager names this window as the result; any other window or null counts
    // as failure.
    return mWindowManager != nullptr && mWindowManager->VXSetFocus(this) == this;
}

bool cVXWin::SetFocusTo(cIVXWin* window) {
    if (!IsWindowValid(window)) {
        return false;
    }
    // The manager needs no null test of its own here, because IsWindowValid answers false without
    // one.
    mWindowManager->VXSetFocus(window);
    return true;
}

cIVXWin* cVXWin::GetFocus() {
    return mWindowManager != nullptr ? mWindowManager->VXGetFocus() : nullptr;
}

bool cVXWin::VXSetCapture() {
    return mWindowManager != nullptr && mWindowManager->VXSetCapture(this);
}

bool cVXWin::VXAmCapturing() {
    return mWindowManager != nullptr && mWindowManager->VXGetCapture() == this;
}

bool cVXWin::VXReleaseCapture() {
    return mWindowManager != nullptr && mWindowManager->VXReleaseCapture(this);
}

bool cVXWin::IsWindowValid(cIVXWin* window) {
    return mWindowManager != nullptr && mWindowManager->IsWindowValid(window);
}

cIVXCursorManager* cVXWin::GetCursorManager() {
    return mWindowManager != nullptr ? mWindowManager->GetCursorManager() : nullptr;
}

bool cVXWin::SetNotificationTarget(cIVXWin* target) {
    mNotificationTarget = target;
    return true;
}

cIVXWin* cVXWin::GetNotificationTarget() {
    return mNotificationTarget;
}

// Cursor.

bool cVXWin::SetCursor(cIVXCursor* cursor, bool updateNow) {
    mCursor = cursor;
    if (updateNow) {
        UpdateCursor();
    }
    return true;
}

bool cVXWin::UpdateCursor() {
    cIVXCursorManager* cursors = GetCursorManager();
    if (cursors == nullptr) {
        return false;
    }
    if (mCursor == nullptr) {
        // The arrow is chosen on the first update without a cursor and then kept in mCursor.
        // Setting a null cursor therefore brings the arrow back at the next update.
        mCursor = cursors->GetCursor(cIVXCursor::kArrow);
    }
    if (mCursor != nullptr) {
        cursors->SetCursor(mCursor);
    }
    return true;
}

// Keys.

cIVXWinKeyAccelerator* cVXWin::GetKeyboardAccelerator() {
    return mKeyboardAccelerator;
}

bool cVXWin::SetKeyboardAccelerator(cIVXWinKeyAccelerator* accelerator) {
    if (accelerator != mKeyboardAccelerator) {
        mKeyboardAccelerator = accelerator;
    }
    return true;
}

bool cVXWin::AccelerateKeyboardMsg(cVXMessage& message) {
    return mKeyboardAccelerator != nullptr && mKeyboardAccelerator->ProcessAccelerator(message);
}

uint32_t cVXWin::GetKeyEquivalent() {
    return mKeyEquivalent;
}

bool cVXWin::SetKeyEquivalent(uint32_t value) {
    mKeyEquivalent = value;
    return true;
}

bool cVXWin::CheckKeyEquivalent(uint32_t key, uint32_t modifiers) {
    // Compares the modifiers exactly: a window set to key 0x53 with modifiers 2 does not answer to
    // modifiers 3.
    return MakeKeyEquivalent(key, modifiers) == mKeyEquivalent;
}

uint32_t cVXWin::MakeKeyEquivalent(uint32_t key, uint32_t modifiers) {
    // The key is cut to 16 bits so that it cannot spill into the modifiers above it: key 0x53 with
    // modifiers 2 gives 0x00020053.
    return (modifiers << 16) | (key & 0xFFFF);
}

cIVXWin* cVXWin::IsChildKeyEquivalent(uint32_t key, uint32_t modifiers) {
    tChildList* list = lock_child_list_read();
    cIVXWin* found = nullptr;
    for (cIVXWin* child : list->windows) {
        if (child->CheckKeyEquivalent(key, modifiers)) {
            found = child;
            // Leaves the loop instead of returning, so that the read lock below is always given
            // back. The first match in list order wins.
            break;
        }
    }
    unlock_child_list_read(list);
    // No reference is added for the caller.
    return found;
}

// Parameters.

bool cVXWin::GetParam(uint32_t id, cIVXVariant** out) {
    auto found = mParams.find(id);
    if (found == mParams.end() || out == nullptr) {
        return false;
    }
    *out = found->second;
    (*out)->AddRef();
    // The caller owns the reference just added and must release it. On failure `out` is left as it
    // was.
    return true;
}

bool cVXWin::SetParam(uint32_t id, cIVXVariant* value) {
    // Erased first because emplace would keep an existing value; with a null value the erase is
    // all that happens, which removes the parameter.
    mParams.erase(id);
    if (value != nullptr) {
        mParams.emplace(id, value);
    }
    return true;
}

bool cVXWin::EnumParams(tEnumParamsCallback callback, cIVXVariant* context) {
    if (callback == nullptr) {
        return false;
    }
    // A copy, so that a callback may change the parameters.
    const std::vector<std::pair<uint32_t, cKJAutoRefCount<cIVXVariant>>> params(mParams.begin(),
                                                                                mParams.end());
    for (const auto& [id, value] : params) {
        // The walk sees the parameters as they were at its start: one removed by a callback is
        // still visited, one added is not. False from a callback stops it and becomes the result.
        if (!callback(this, id, value, context)) {
            return false;
        }
    }
    return true;
}

// Message filters.

bool cVXWin::AddMessageFilter(cIVXWinMessageFilter* filter) {
    if (filter == nullptr) {
        return false;
    }
    // Duplicates are allowed: a filter added twice is called twice per message and needs two
    // removals.
    mFilters.emplace_back(filter);
    return true;
}

bool cVXWin::RemoveMessageFilter(cIVXWinMessageFilter* filter) {
    auto found = std::find(mFilters.begin(), mFilters.end(), filter);
    if (found == mFilters.end()) {
        return false;
    }
    if (mWalkingFilters) {
        // Erasing now would shift the later filters down and make the index walk skip one. The
        // filter stays listed for the moment, yet the result is already true.
        mPendingFilterRemovals.emplace_back(filter);
    } else {
        mFilters.erase(found);
    }
    return true;
}

void cVXWin::ApplyPendingFilterRemovals() {
    for (const cKJAutoRefCount<cIVXWinMessageFilter>& filter : mPendingFilterRemovals) {
        // Searched again because the list may have changed since the request. Each pending item
        // takes out one occurrence, and one that is no longer listed is passed over.
        auto found = std::find(mFilters.begin(), mFilters.end(), filter.operator->());
        if (found != mFilters.end()) {
            mFilters.erase(found);
        }
    }
    mPendingFilterRemovals.clear();
}

// Ids, caption, flags kept plainly.

uint32_t cVXWin::GetID() {
    return mId;
}

bool cVXWin::SetID(uint32_t id) {
    mId = id;
    return true;
}

uint32_t cVXWin::GetInstanceID() {
    return mInstanceID;
}

bool cVXWin::SetInstanceID(uint32_t id) {
    mInstanceID = id;
    return true;
}

const cIVXString& cVXWin::GetCaption() {
    // Refers to the window's own caption, so the text seen through it changes with a later
    // SetCaption.
    return mCaption;
}

bool cVXWin::SetCaption(const cIVXString& caption) {
    mCaption.Copy(caption);
    return true;
}

void cVXWin::set_mouse_down_offset(int32_t x, int32_t y) {
    mMouseDownOffsetX = x;
    mMouseDownOffsetY = y;
}

bool cVXWin::get_init_flag() {
    return (mFlags & kWinFlagInitialized) != 0;
}

void cVXWin::set_init_flag(bool on) {
    // Changes just this bit in mFlags directly and leaves the other window flags as they are.
    mFlags = on ? (mFlags | kWinFlagInitialized) : (mFlags & ~kWinFlagInitialized);
}
