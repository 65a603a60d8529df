/*
 * Keeps a waiting dialog open while the web service makes a session, and turns the outcome into
 * the dialog's result code. DoSetup hands over the name and password, registers for the session
 * result and starts the request; DoMessage later closes the dialog with the code that fits the
 * result. OnCancel stops the job instead. A failed start, a result and a cancel each go through
 * Unregister, which mRegistered makes harmless to repeat.
 */
#include "app/screens/upload/JQAsyncLogin.h"

#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer2.h"
#include "net/web/QVWebService.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {
namespace {

// Null without a framework, so callers test the result before using it. The service is looked up
// afresh for each use, and no reference to it stays in the dialog.
cKJAutoRefCount<cIQVWebService> WebService() {
    cKJAutoRefCount<cIQVWebService> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID, service.AsPPVoidParam());
    }
    return service;
}

} // namespace

cAsyncLogin::cAsyncLogin() : cTextMessageDialog(kScriptID) {}

cAsyncLogin::~cAsyncLogin() = default;

bool cAsyncLogin::QueryInterface(uint32_t iid, void** out) {
    return cTextMessageDialog::QueryInterface(iid, out);
}

uint32_t cAsyncLogin::AddRef() {
    return cTextMessageDialog::AddRef();
}

uint32_t cAsyncLogin::Release() {
    return cTextMessageDialog::Release();
}

bool cAsyncLogin::DoSetup(cIVXWin* dialog) {
    bool result = cTextMessageDialog::DoSetup(dialog);
    const cKJAutoRefCount<cIQVWebService> web = WebService();
    if (!result || web == nullptr) {
        return false;
    }
    mDialogWindow = dialog;
    // A refused name or password would leave the previous login's in the service: no request then.
    if (!web->SetLoginInfo(mUserName, mPassword)) {
        return false;
    }
    // Registered before the request starts, so that a result sent at once still finds this dialog.
    if (cIVXMessageServer2* server = KJ::MS2()) {
        mRegistered = server->AddNotification(this, kMsgSessionResult);
    }
    result = web->CreateSessionAsync();
    if (!result) {
        // No result will come for a request that did not start.
        Unregister();
    }
    cKJAutoRefCount<cIVXWinBMP> picture;
    dialog->GetChildAsRecursive(kAnimationID, cIVXWinBMP::kIID, picture.AsPPVoidParam());
    mAnimation.Init(cVXPersistResourceKey(kImageType, kImageGroup, kAnimationInstance, 0), kAnimationFrames,
                    picture);
    // On the window manager's tick list, so that ticks turn the animation.
    dialog->SetFlag(cIVXWin::kWinFlagTick, true);
    return result;
}

bool cAsyncLogin::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kMsgSessionResult) {
        return true;
    }
    // Keeps the object alive to the end of this method, even if ending the dialog or the
    // registration drops the last other reference.
    const cKJAutoRefCount<cAsyncLogin> self(this);
    int32_t result = kResultFailed;
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) &&
        standard != nullptr && standard->GetHasData1()) {
        const uintptr_t code = standard->GetData1();
        result = code == 0 ? kResultLoggedIn : code == kErrorNoSession ? kResultRefused : kResultFailed;
    }
    nQVUI::VXEndDialog(mDialogWindow, result);
    Unregister();
    return true;
}

bool cAsyncLogin::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    if (message.mType == cIVXWin::kWinMsgTick) {
        mAnimation.Update();
        return false;
    }
    return cTextMessageDialog::DoWinProcMessage(window, message);
}

int32_t cAsyncLogin::OnCancel(cIVXWin*) {
    if (const cKJAutoRefCount<cIQVWebService> web = WebService()) {
        web->CancelCurrentJob();
    }
    Unregister();
    return kResultCancel;
}

bool cAsyncLogin::Shutdown() {
    // A null window means that setup stopped before the animation or that Shutdown has already
    // run; then only the base has work left.
    if (mDialogWindow != nullptr) {
        mDialogWindow = nullptr;
        mAnimation.Shutdown();
    }
    return cTextMessageDialog::Shutdown();
}

void cAsyncLogin::Unregister() {
    if (!mRegistered) {
        return;
    }
    // Cleared before the server is called, so that a nested or later call, such as a cancel after
    // the result, returns at the test above.
    mRegistered = false;
    if (cIVXMessageServer2* server = KJ::MS2()) {
        server->RemoveNotification(this, kMsgSessionResult);
    }
}

} // namespace nPendra
