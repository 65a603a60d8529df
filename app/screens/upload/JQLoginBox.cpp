/*
 * Runs a modal login dialog and keeps what the user entered. InitLogin loads the script, finds the
 * dialog window among the loaded controls and installs this object as its window procedure, so it
 * must succeed before RunModal can show anything. While the modal loop runs, DoWinProcMessage
 * turns buttons and keys into a dialog result, which RunModal stores as the outcome before it
 * reads the fields. The window reference set by InitLogin is shared by all these steps, and the
 * destructor uses it to take the window down.
 */
#include "app/screens/upload/JQLoginBox.h"

#include "app/screens/internal/JQScreenSupport.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessage.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

namespace nPendra {
namespace {

constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyReturn = 13;
constexpr uint32_t kKeyEscape = 27;
constexpr bool kUseResolution = true;
constexpr bool kNoNotice = false;

// Null when there is no dialog, no such child or no text-edit interface on it, so callers test the
// result before use.
cKJAutoRefCount<cIVXWinTextEdit> Edit(cIVXWin* dialog, uint32_t id) {
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    if (dialog != nullptr) {
        dialog->GetChildAsRecursive(id, cIVXWinTextEdit::kIID, edit.AsPPVoidParam());
    }
    return edit;
}

} // namespace

cJQLoginBox::cJQLoginBox() = default;

// The member reference still holds the window while it is removed from its parent; it is dropped
// only after this body. A window that has already lost its parent is just hidden.
cJQLoginBox::~cJQLoginBox() {
    if (mDialogWindow != nullptr) {
        mDialogWindow->HideWindow();
        if (cIVXWin* parent = mDialogWindow->GetParentWin()) {
            parent->ChildRemove(mDialogWindow);
        }
    }
}

bool cJQLoginBox::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // `out` is untyped, so each id needs the cast to its own base: the two bases lie at different
    // addresses within the object.
    if (iid == cIVXUnknown::kIID || iid == cIQVLoginBox::kIID) {
        *out = static_cast<cIQVLoginBox*>(this);
    } else if (iid == cIVXWinProc::kIID) {
        *out = static_cast<cIVXWinProc*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cJQLoginBox::AddRef() {
    return ++mRefCount;
}

uint32_t cJQLoginBox::Release() {
    // A new object has a count of 0, so a Release without any AddRef deletes it too; testing for 2
    // also keeps the unsigned count from wrapping below 0.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cJQLoginBox::InitLogin(cIVXScriptableControlSet** controls, const cIVXString* screenName,
                            const cIVXString* password) {
    mLoginOutcome = kOutcomeNotRun;
    if (controls == nullptr) {
        return false;
    }
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* main = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (main == nullptr || !nQVUI::LoadUIScript(kScript, main, nullptr, controls, kUseResolution)) {
        return false;
    }
    // This load's window: an earlier box's may still sit under the main window with the same id.
    mDialogWindow = nullptr;
    cIVXScriptableControlSet* set = *controls;
    // The search stops at the first match. Asking for `main` as the parent leaves out a window
    // with the same id nested deeper in the set.
    for (uint32_t index = 0; set != nullptr && index < set->GetSize() && mDialogWindow == nullptr; ++index) {
        cIVXWin* window = set->GetByIndexAsIVXWin(index);
        if (window != nullptr && window->GetID() == kDialogWindowID && window->GetParentWin() == main) {
            mDialogWindow = window;
        }
    }
    if (mDialogWindow == nullptr) {
        return false;
    }
    // A 400 x 300 dialog in a 1024 x 768 main window goes to (312, 234). A dialog larger than the
    // main window gets negative coordinates, so it overhangs on both sides.
    mDialogWindow->VXWinMoveTo((main->GetW() - mDialogWindow->GetW()) / 2,
                               (main->GetH() - mDialogWindow->GetH()) / 2);
    const cKJAutoRefCount<cIVXWinTextEdit> nameEdit = Edit(mDialogWindow, kScreenNameFieldID);
    const cKJAutoRefCount<cIVXWinTextEdit> passwordEdit = Edit(mDialogWindow, kPasswordFieldID);
    if (screenName != nullptr && screenName->Strlen() != 0 && nameEdit != nullptr) {
        nameEdit->SetText(*screenName, kNoNotice);
    }
    if (password != nullptr && password->Strlen() != 0 && passwordEdit != nullptr) {
        passwordEdit->SetText(*password, kNoNotice);
    }
    cKJAutoRefCount<cIVXWinGen> framed;
    // A window without this interface does not fail InitLogin, but then this object is not
    // installed as its window procedure.
    if (mDialogWindow->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam()) && framed != nullptr) {
        framed->SetWinProc(static_cast<cIVXWinProc*>(this));
    }
    // DoWinProcMessage clears a field on its focus-gained message. The flag is set after the texts
    // are filled in, and a missing field is skipped.
    for (cIVXWinTextEdit* edit :
         {static_cast<cIVXWinTextEdit*>(nameEdit), static_cast<cIVXWinTextEdit*>(passwordEdit)}) {
        if (edit != nullptr) {
            edit->SetFlag(cIVXWinTextEdit::kNotifyOnGainedFocus);
        }
    }
    return true;
}

bool cJQLoginBox::InitLogin(cIVXScriptableControlSet*& controls, const cIVXString& screenName,
                            const cIVXString& password) {
    return InitLogin(&controls, &screenName, &password);
}

bool cJQLoginBox::RunModal() {
    cIVXWinMgr* manager = KJ::WM();
    if (mDialogWindow == nullptr || manager == nullptr) {
        return false;
    }
    // The modal loop may release the last outside reference.
    const cKJAutoRefCount<cIVXWinProc> self(this);
    mDialogWindow->ShowWindow();
    // The result given to VXEndDialog comes back here. Confirmed is 0, so the outcome must be
    // compared with the constants and not tested as a truth value.
    mLoginOutcome = manager->DoModalWin(mDialogWindow);
    if (mLoginOutcome == kOutcomeConfirmed) {
        // Emptied first, so that a field that cannot be found yields an empty text and not that of
        // an earlier run. After a cancel both strings keep their former values.
        mScreenName = cKJString("");
        mPassword = cKJString("");
        if (const cKJAutoRefCount<cIVXWinTextEdit> edit = Edit(mDialogWindow, kScreenNameFieldID)) {
            edit->GetText(mScreenName);
        }
        if (const cKJAutoRefCount<cIVXWinTextEdit> edit = Edit(mDialogWindow, kPasswordFieldID)) {
            edit->GetText(mPassword);
        }
    }
    return mDialogWindow->HideWindow();
}

// An answer of 1 does not mean that the user logged in: a cancelled dialog that was hidden again
// gives 1 as well. GetLoginOutcome tells the two apart.
int32_t cJQLoginBox::DoModal() {
    return RunModal() ? 1 : 0;
}

bool cJQLoginBox::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    // A hidden dialog handles nothing, so messages that arrive before RunModal shows it can
    // neither end it nor clear the prefilled fields.
    if (mDialogWindow == nullptr || !mDialogWindow->IsVisible()) {
        return false;
    }
    if (message.mType == cIVXWin::kWinMsgCommand && message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
        if (message.mData2 == kOKButtonID) {
            nQVUI::VXEndDialog(mDialogWindow, kOutcomeConfirmed);
        } else if (message.mData2 == kCancelButtonID) {
            nQVUI::VXEndDialog(mDialogWindow, kOutcomeCancelled);
        }
        return false;
    }
    uint32_t key = 0;
    if (nProjectScreens::KeyDown(message, key)) {
        cIVXWinMgr* manager = KJ::WM();
        if (key == kKeyTab && manager != nullptr) {
            cIVXWin* focus = manager->VXGetFocus();
            const uint32_t id = focus != nullptr ? focus->GetID() : 0;
            // Tab on 0x20001 goes to 0x20002 and the other way round. With the focus elsewhere, or
            // nowhere, `to` is 0 and the focus stays put.
            const uint32_t to = id == kScreenNameFieldID ? kPasswordFieldID
                                : id == kPasswordFieldID ? kScreenNameFieldID
                                                         : 0;
            if (cIVXWin* target = to != 0 ? mDialogWindow->GetChildWindowFromIDRecursive(to) : nullptr) {
                manager->VXSetFocus(target);
            }
        } else if (key == kKeyReturn || key == kKeyEscape) {
            nQVUI::VXEndDialog(window, key == kKeyReturn ? kOutcomeConfirmed : kOutcomeCancelled);
        }
        return false;
    }
    // mData1 carries the edit control's address as an integer, hence the test for 0 before the
    // cast.
    if (message.mType == cIVXWinTextEdit::kMsgFocusGained && message.mData1 != 0) {
        auto* edit = reinterpret_cast<cIVXWinTextEdit*>(message.mData1);
        const uint32_t id = edit->AsIVXWin() != nullptr ? edit->AsIVXWin()->GetID() : 0;
        // A prefilled text disappears when its field first takes the focus. The flag then protects
        // what the user types when the focus leaves and returns; it lasts as long as the object,
        // not just one run.
        if (id == kScreenNameFieldID && !mScreenNameCleared) {
            edit->SetText(cKJString(""), kNoNotice);
            mScreenNameCleared = true;
        } else if (id == kPasswordFieldID && !mPasswordCleared) {
            nProjectScreens::ClearPasswordField(edit, kPasswordFontID);
            mPasswordCleared = true;
        }
    }
    return false;
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQLoginBox() {
    return static_cast<cIVXWinProc*>(new nPendra::cJQLoginBox());
}

uint32_t VXCOM_nPendra_cJQLoginBoxCLSID() {
    return nPendra::cJQLoginBox::kCLSID;
}
