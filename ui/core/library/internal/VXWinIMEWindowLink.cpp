/*
 * Ties an input-method window to the focus window it serves and to the message server. The focus
 * window is held first, characters are then passed on to it, and the release undoes everything in
 * one go; the held pointers tell it what there is to undo.
 */
#include "ui/core/library/internal/VXWinIMEWindowLink.h"

#include "framework/KJWinProcInterfaces.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/internal/VXWinIMEServices.h"

namespace vx::ime {

cWindowLink::cWindowLink() = default;

cWindowLink::~cWindowLink() = default;

void cWindowLink::HoldFocusWindow(cVXWin* window) {
    cIVXWinMgr* manager = window->GetWindowManager();
    mFocusWindow = manager != nullptr ? manager->VXGetFocus() : nullptr;
}

void cWindowLink::Register(cVXWin* window, std::span<const uint32_t> types) {
    if (!TakeService(cVXMessageServer::kServiceID, mMessageServer)) {
        return;
    }
    // Only the view is kept, not the ids: the caller's array must stay alive until Release walks
    // it again.
    mTypes = types;
    for (uint32_t type : mTypes) {
        mMessageServer->AddNotification(static_cast<cIVXMessageTarget*>(window), type);
    }
}

void cWindowLink::Release(cVXWin* window) {
    // The registration may hold the window's last reference: keep it to the end.
    const cKJAutoRefCount<cIVXWin> hold(static_cast<cIVXWin*>(window));
    cIVXWinMgr* manager = window->GetWindowManager();
    if (manager != nullptr && manager->VXGetCapture() == static_cast<cIVXWin*>(window)) {
        manager->VXReleaseCapture(window);
    }
    if (mFocusWindow != nullptr) {
        // The held reference keeps the object alive, but the window may have left the manager
        // meanwhile, so it is asked before the focus moves.
        if (manager != nullptr && manager->IsWindowValid(mFocusWindow)) {
            manager->VXSetFocus(mFocusWindow);
        }
        mFocusWindow = nullptr;
    }
    if (mMessageServer != nullptr) {
        for (uint32_t type : mTypes) {
            mMessageServer->RemoveNotification(static_cast<cIVXMessageTarget*>(window), type);
        }
        mMessageServer = nullptr;
    }
}

bool cWindowLink::ForwardCharacter(cVXMessage& message, bool& answer) {
    if (mFocusWindow == nullptr) {
        return false;
    }
    answer = mFocusWindow->DoMessage(message);
    return true;
}

} // namespace vx::ime
