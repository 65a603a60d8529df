/*
 * Runs a scripted window modally and turns the pressed button into a result. DoDialog loads the
 * script on first use, makes this object the window's procedure and waits in the window manager's
 * modal loop. DoWinProcMessage ends that loop with a number, which DoDialog hands to OnCancel,
 * OnNo or OnYesOK. mLoaded and mDialogWindow carry the loaded window from one DoDialog to the
 * next, and Shutdown clears both. Derived classes hook in through the virtual setup, result and
 * shutdown methods.
 */
#include "app/screens/JQConfirmationDialog.h"

#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessage.h"
#include "framework/VXWinMgr.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {
namespace {

constexpr bool kUseResolution = true;

// The dialog window this load made: the set's window 0x10000 when it sits directly under the parent. A
// dialog kept loaded under the same parent (the name dialog) has a window 0x10000 there too, so the
// parent's first child of that id may belong to another dialog.
cIVXWin* CreatedDialogWindow(cIVXScriptableControlSet* set, cIVXWin* parent) {
    const uint32_t size = set->GetSize();
    for (uint32_t index = 0; index < size; ++index) {
        cIVXWin* window = set->GetByIndexAsIVXWin(index);
        if (window != nullptr && window->GetID() == cConfirmationDialog::kDialogWindowID &&
            window->GetParentWin() == parent) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

cConfirmationDialog::cConfirmationDialog(uint32_t scriptId, bool keepLoaded)
    : mScriptId(scriptId), mKeepLoaded(keepLoaded) {}

cConfirmationDialog::~cConfirmationDialog() = default;

bool cConfirmationDialog::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXWinProc::kIID)) {
        return false;
    }
    *out = static_cast<cIVXWinProc*>(this);
    AddRef();
    return true;
}

uint32_t cConfirmationDialog::AddRef() {
    return ++mRefCount;
}

uint32_t cConfirmationDialog::Release() {
    // The count starts at 0, so an object that was never referenced is deleted here just like one
    // losing its last reference. Testing before the decrement keeps the unsigned count from
    // wrapping.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cConfirmationDialog::DoWinProcMessage(cIVXWin*, cVXMessage& message) {
    if (mDialogWindow == nullptr || !mDialogWindow->IsVisible() || message.mType != cIVXWin::kWinMsgCommand ||
        message.mData1 != cIVXWinBtn::kBtnMsgActivated) {
        return false;
    }
    const uintptr_t id = message.mData2;
    if (id == kCancelButtonID || id == kNoButtonID || id == kYesOKButtonID) {
        // 0x10001 gives 0, 0x10002 gives 1 and 0x10003 gives 2, which are kResultCancel, kResultNo
        // and kResultYesOK. The button ids must stay consecutive and in the order of the results.
        nQVUI::VXEndDialog(mDialogWindow, static_cast<int32_t>(id - kCancelButtonID));
    }
    return false;
}

bool cConfirmationDialog::Shutdown() {
    if (mDialogWindow != nullptr) {
        // The window may be taken down from its own message handling: hold it until the end.
        const cKJAutoRefCount<cIVXWin> window = mDialogWindow;
        window->HideWindow();
        // Leaves the parent before it is shut down, so the parent does not go on listing a dead
        // window.
        if (cIVXWin* parent = window->GetParentWin()) {
            parent->ChildRemove(window);
        }
        window->Shutdown();
        mDialogWindow = nullptr;
    }
    mLoaded = false;
    return true;
}

bool cConfirmationDialog::DoSetup(cIVXWin*) {
    return true;
}

int32_t cConfirmationDialog::OnYesOK(cIVXWin*) {
    return kResultYesOK;
}

int32_t cConfirmationDialog::OnNo(cIVXWin*) {
    return kResultNo;
}

int32_t cConfirmationDialog::OnCancel(cIVXWin*) {
    return kResultCancel;
}

int32_t cConfirmationDialog::DoDialog(cIVXWin* parent, bool centre) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    // The service is fetched just to find out whether it exists, and this happens even when the
    // dialog is already loaded.
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam()) ||
        service == nullptr) {
        return kResultNotShown;
    }
    if (!mLoaded) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        // A null parent counts as a failed load, and the next call tries again.
        mLoaded = parent != nullptr &&
                  nQVUI::LoadUIScript(mScriptId, parent, this, set.AsPPTypeParam(), kUseResolution) &&
                  set != nullptr;
        mDialogWindow = mLoaded ? CreatedDialogWindow(set, parent) : nullptr;
        if (set != nullptr) {
            // The windows stay under the parent once the set is gone.
            set->SetOwnControls(false);
        }
    }
    if (!mLoaded || mDialogWindow == nullptr) {
        return kResultNotShown;
    }
    // A reference of its own, because Shutdown clears mDialogWindow while this method still works
    // with the window.
    const cKJAutoRefCount<cIVXWin> dialog = mDialogWindow;

    if (centre && parent != nullptr) {
        // A parent 800 wide and a dialog 300 wide give x = 250; a dialog larger than its parent
        // gets a negative offset.
        dialog->VXWinMoveTo((parent->GetW() - dialog->GetW()) / 2, (parent->GetH() - dialog->GetH()) / 2);
    }

    int32_t result = kResultNotShown;
    // When DoSetup refuses, the result stays kResultNotShown and control still reaches the
    // Shutdown below.
    if (DoSetup(dialog)) {
        cKJAutoRefCount<cIVXWinGen> framed;
        if (dialog->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
            // Set again on each run that passes DoSetup, also for a dialog that stayed loaded.
            framed->SetWinProc(this);
        }
        dialog->ShowWindow();
        cIVXWinMgr* manager = KJ::WM();
        const int32_t modal = manager != nullptr ? manager->DoModalWin(dialog) : cIVXWinMgr::kModalFailed;
        switch (modal) {
        case kResultCancel:
            result = OnCancel(dialog);
            break;
        case kResultNo:
            result = OnNo(dialog);
            break;
        case kResultYesOK:
            result = OnYesOK(dialog);
            break;
        default:
            // Takes values that belong to no button, such as the kResultNotShown with which a
            // derived class ends its dialog after a failure.
            result = modal;
            break;
        }
        // Gives up the extra reference before Shutdown takes the window down.
        framed = nullptr;
    }
    if (!mKeepLoaded) {
        Shutdown();
    }
    return result;
}

} // namespace nPendra
