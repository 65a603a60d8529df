/*
 * Shows a pie menu around a point, follows the pointer over it and takes it down again. Popup()
 * runs the modal form: PopupBegin() captures the mouse and places the window, PopupEventLoop()
 * hands control to the window manager, and PopupEnd() removes the buttons. The mouse handlers all
 * go through VXOnMouseMove(), which turns a position into an item for SetSelection(). mModal
 * decides how EndPopup() finishes, and mButtonSeen whether a release selects or leaves the menu
 * open for a later click.
 */
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinPieMenu.h"

namespace {

constexpr uint32_t kKeyEscape = 0x1B;

} // namespace

bool cVXWinPieMenu::BeginPopupWindow(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) {
    mPoppedUp = true;
    mActive = true;
    mPopupDownX = x;
    mPopupDownY = y;
    mButtonSeen = buttonDown != 0;
    mPressed = buttonDown != 0;
    mEndOnSelect = endOnSelect;
    mClamped = false;
    Layout();
    ShowWindow();
    mPopupX = mPopupDownX - mPopupCenterX;
    mPopupY = mPopupDownY - mPopupCenterY;
    cIVXWin* parent = GetParentWin();
    if (parent != nullptr) {
        // Kept inside the parent; the pointer then comes from the cursor, as the popup point moved.
        auto clamp = [this](int32_t& position, int32_t size, int32_t parentSize) {
            if (position < 0) {
                position = 0;
                mClamped = true;
            } else if (position + size >= parentSize) {
                // A parent 800 wide and a window 200 wide at 650 reach 850, so the window moves
                // back to 600.
                position = parentSize - size;
                mClamped = true;
            }
        };
        clamp(mPopupX, mWindowW, parent->GetW());
        clamp(mPopupY, mWindowH, parent->GetH());
        if (mClamped) {
            // The centre moves with the window, so the popup point is worked back from the shifted
            // origin.
            mPopupDownX = mPopupX + mPopupCenterX;
            mPopupDownY = mPopupY + mPopupCenterY;
        }
    }
    SetArea(mPopupX, mPopupY, mPopupX + mWindowW, mPopupY + mWindowH);
    for (_PieMenuItem& item : mItems) {
        if (item.button == nullptr) {
            continue;
        }
        cIVXWin* window = item.button->AsIVXWin();
        // The buttons are added to the parent, not to the menu, so their areas are in the parent's
        // coordinates and carry the popup origin.
        window->SetArea(mPopupX + item.x, mPopupY + item.y, mPopupX + item.x + window->GetW(),
                        mPopupY + item.y + window->GetH());
        window->SetFlag(kWinFlagEnabled, item.enabled);
        if (parent != nullptr) {
            parent->ChildAdd(window);
        }
    }
    mCurrentItem = -1;
    int32_t cursorX = 0, cursorY = 0;
    cIVXWinMgr* manager = GetWindowManager();
    if (manager != nullptr && manager->GetCursorRelativePosition(this, cursorX, cursorY)) {
        // Selects what already lies under the cursor, without waiting for the pointer to move.
        VXOnMouseMove(cursorX, cursorY, 0);
    }
    return true;
}

bool cVXWinPieMenu::EndPopupWindow() {
    cIVXWin* parent = GetParentWin();
    for (_PieMenuItem& item : mItems) {
        if (item.button != nullptr && parent != nullptr) {
            parent->ChildRemove(item.button->AsIVXWin());
        }
    }
    // The capture taken when the popup began would otherwise keep every later click.
    if (cIVXWinMgr* manager = GetWindowManager()) {
        manager->VXReleaseCapture(this);
    }
    mPoppedUp = false;
    return true;
}

bool cVXWinPieMenu::PopupBegin(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) {
    mModal = false;
    if (cIVXWinMgr* manager = GetWindowManager()) {
        manager->VXSetCapture(this);
    }
    BeginPopupWindow(x, y, buttonDown, endOnSelect);
    return SetSelection(mCurrentItem, false);
}

int32_t cVXWinPieMenu::PopupEventLoop() {
    // From here on EndPopup() posts the end of the modal loop instead of closing the window
    // itself.
    mModal = true;
    cIVXWinMgr* manager = GetWindowManager();
    if (manager == nullptr) {
        return cIVXWinMgr::kModalFailed;
    }
    return manager->DoModalWin(this);
}

bool cVXWinPieMenu::PopupEnd() {
    // A negative mEndOnSelect leaves the window and its buttons up after the popup ends.
    if (mEndOnSelect >= 0) {
        return EndPopupWindow();
    }
    return true;
}

int32_t cVXWinPieMenu::Popup(int32_t x, int32_t y, int32_t buttonDown, int32_t endOnSelect) {
    PopupBegin(x, y, buttonDown, endOnSelect);
    const int32_t result = PopupEventLoop();
    PopupEnd();
    return result;
}

bool cVXWinPieMenu::EndPopup(int32_t result) {
    if (!mModal) {
        return PopupEnd();
    }
    if (cIVXWinMgr* manager = GetWindowManager()) {
        // The result goes through uint32_t so that -1 travels as 0xFFFFFFFF and is not
        // sign-extended to 64 bits.
        manager->VXWinMsgPost(kWinMsgEndModal, reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)),
                              uintptr_t(uint32_t(result)));
    }
    mPoppedUp = false;
    mActive = false;
    return true;
}

bool cVXWinPieMenu::VXOnMouseMove(int32_t x, int32_t y, uint32_t flags) {
    static_cast<void>(flags);
    if (!mActive) {
        return true;
    }
    if (mClamped) {
        cIVXWinMgr* manager = GetWindowManager();
        int32_t cursorX = 0, cursorY = 0;
        cIVXWin* parent = GetParentWin();
        const bool known = manager != nullptr &&
                           (parent != nullptr ? manager->GetCursorRelativePosition(parent, cursorX, cursorY)
                                              : manager->GetCursorScreenPosition(cursorX, cursorY));
        // If the manager cannot give the cursor position, the coordinates passed in are used as
        // they are.
        if (known) {
            x = cursorX - mPopupX;
            y = cursorY - mPopupY;
        }
    }
    const int32_t item = CalcItem(x, y);
    if (item != mCurrentItem) {
        SetSelection(item, false);
    }
    if (mAutoCancel != 0 && mMaxRadius != 0 && mCurrentItem == -1 && mDistance > float(mMaxRadius)) {
        SetSelection(-1, true);
    }
    notify(kPieMenuMsgMove, self_word());
    return true;
}

bool cVXWinPieMenu::VXOnMouseDownL(int32_t x, int32_t y, uint32_t flags) {
    mPressed = false;
    // With mAbbreviated set, a press that follows an earlier button event selects at once, as a
    // release would.
    if (mButtonSeen && mAbbreviated != 0) {
        return VXOnMouseUpL(x, y, flags);
    }
    VXOnMouseMove(x, y, flags);
    mButtonSeen = true;
    return true;
}

bool cVXWinPieMenu::VXOnMouseUpL(int32_t x, int32_t y, uint32_t flags) {
    mPressed = false;
    VXOnMouseMove(x, y, flags);
    // Tested after the move, since an automatic cancel there may have ended the popup.
    if (mActive) {
        if (mButtonSeen) {
            SetSelection(mCurrentItem, true);
        } else if (!mClamped && mDistance > float(mInactiveRadius)) {
            SetSelection(mCurrentItem, true);
        } else {
            // A first release near the centre, or in a clamped menu, keeps it open for the next
            // click.
            mButtonSeen = true;
        }
    }
    mClamped = false;
    return true;
}

bool cVXWinPieMenu::VXOnKeyDown(uint32_t key, uint32_t flags) {
    static_cast<void>(flags);
    if (key == kKeyEscape) {
        mCurrentItem = -1;
        notify(kPieMenuMsgCancel, kKeyEscape);
        EndPopup();
        return true;
    }
    notify(kPieMenuMsgKey, key);
    return false;
}

bool cVXWinPieMenu::VXOnCharacter(char character) {
    // The uint8_t cast keeps a character above 0x7F from being sign-extended: 0xE9 arrives as 233.
    notify(kPieMenuMsgChar, uintptr_t(uint8_t(character)));
    return cVXWin::VXOnCharacter(character);
}
