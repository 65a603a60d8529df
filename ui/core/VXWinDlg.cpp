/*
 * Routes a dialog's keys to the child that claims them, swallows characters and key releases, and
 * posts the request that ends the modal loop.
 */
#include "ui/core/VXWinDlg.h"

#include "framework/VXWinMgr.h"

cVXWinDlg::~cVXWinDlg() {
    cVXWin::Shutdown();
}

bool cVXWinDlg::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXWinDlg::kIID) {
        *out = static_cast<cIVXWinDlg*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

// Both bases declare the counting methods; these overrides give them one shared count.
uint32_t cVXWinDlg::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cVXWinDlg::Release() {
    return cVXWin::Release();
}

bool cVXWinDlg::VXOnCharacter(char) {
    return true;
}

bool cVXWinDlg::VXOnKeyDown(uint32_t key, uint32_t flags) {
    cIVXWin* child = IsChildKeyEquivalent(key, flags);
    if (child == nullptr) {
        return false;
    }
    // Focus moves first, so the child already has it when the key arrives.
    if (mWindowManager != nullptr) {
        mWindowManager->VXSetFocus(child);
    }
    return SendMsg(child, kWinMsgKeyDown, key, flags, 0);
}

bool cVXWinDlg::VXOnKeyUp(uint32_t, uint32_t) {
    return true;
}

bool cVXWinDlg::VXEndDialog(uint32_t code) {
    return mWindowManager != nullptr &&
           mWindowManager->VXWinMsgPost(kWinMsgEndModal,
                                        reinterpret_cast<uintptr_t>(static_cast<cIVXWin*>(this)), code);
}
