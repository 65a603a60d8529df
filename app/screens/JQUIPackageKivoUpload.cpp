// Starting an upload of the selected character: to the web exchange (the login when there is no session,
// the name dialog, the parts and packages handed to the web upload dialog) or to the user's iDisk (the
// account, the archive in the temporary folder and the transfer's dialog).
#include <cstdio>
#include <string>
#include <vector>

#include "app/screens/JQKivoUpload.h"
#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/JQUIPackageKivo.h"
#include "app/screens/JQUITeleportDialog.h"
#include "app/screens/dotmac/JQDotMac.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "app/screens/upload/JQAsyncLogin.h"
#include "app/screens/upload/JQKivoUploadDotMac.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJPath.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "net/web/QVWebService.h"
#include "resdb/VXPersistDB.h"
#include "shell/KRNConvertEncoding.h"
#include "shell/KRNPath.h"
#include "shell/KRNStringFile.h"
#include "ui/scripts/VXLegacyControl.h"

namespace nPendra {
namespace {

using nProjectScreens::kMessageDialogScript;
using nProjectScreens::kQuestionDialogScript;
using nProjectScreens::kTextGroup;

// The web upload's name dialog: the upload's name and description, without the file-name filter.
constexpr uint32_t kUploadNameScript = 0xEECA0014;
constexpr bool kNoFilter = false;
constexpr bool kCentre = true;
// The texts: the waiting message, the refused login, the upload done, and the name or description
// refused.
constexpr int16_t kWaitingSet = 1;
constexpr int16_t kWaitingIndex = 79;
constexpr int16_t kUploadSet = 8;
constexpr int16_t kLoginRefused = 6;
constexpr int16_t kUploadDone = 7;
constexpr int16_t kNameRefused = 40;
// The application strings of the iDisk upload.
constexpr const char* kNoAccountKey = "DM_NoAccountKey";
constexpr const char* kNotConfiguredKey = "DM_NotConfiguredKey";
constexpr const char* kLoggingInKey = "DM_LoggingInKey";
constexpr const char* kSuccessfulUploadKey = "DM_SuccessfulUploadKey";
constexpr const char* kFailedUploadKey = "DM_FailedUploadKey";
constexpr const char* kRemoteFolder = "/Public/My Kivos";
constexpr size_t kTextBufferSize = 1024;

cKJString ApplicationString(const char* key) {
    char text[kTextBufferSize] = {};
    KRN::GetResStringAsCString(key, text, sizeof(text));
    return cKJString(text);
}

cKJAutoRefCount<cIQVWebService> UploadWebService() {
    cKJAutoRefCount<cIQVWebService> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID, service.AsPPVoidParam());
    }
    return service;
}

// The closing message with a text of the application's texts.
void ShowString(cTextMessageDialog* closing, cIVXWin* parent, int16_t set, int16_t index) {
    closing->SetMessageString(set, index, kTextGroup);
    closing->DoDialog(parent, kCentre);
}

void ShowText(cTextMessageDialog* closing, cIVXWin* parent, const cIVXString& text) {
    closing->SetMessageText(text);
    closing->DoDialog(parent, kCentre);
}

// The login through the login-information dialog and the waiting dialog; true when there is a session.
// A failure has been shown, a cancel ends silently.
bool LogIn(cIQVWebService* web, cIVXWin* parent, cTextMessageDialog* closing) {
    cKJAutoRefCount<cLoginInfoDialog> information(new cLoginInfoDialog());
    if (information->DoDialog(parent, kCentre) == cConfirmationDialog::kResultCancel) {
        return false;
    }
    cKJAutoRefCount<cAsyncLogin> login(new cAsyncLogin());
    login->mUserName = information->UserName();
    login->mPassword = information->Password();
    login->SetMessageString(kWaitingSet, kWaitingIndex, kTextGroup);
    sChangeTooltip = false;
    const int32_t result = login->DoDialog(parent, kCentre);
    sChangeTooltip = true;
    switch (result) {
    case cAsyncLogin::kResultLoggedIn:
        return true;
    case cConfirmationDialog::kResultCancel:
        return false;
    case cAsyncLogin::kResultRefused:
        ShowString(closing, parent, kUploadSet, kLoginRefused);
        return false;
    default:
        // Any other result (a dialog that could not run modally among them) is a failed login: going on
        // would upload without a session.
        ShowText(closing, parent, web->GetLastErrorMsg());
        return false;
    }
}

} // namespace

void cJQUIPackageKivo::UploadKivo() {
    if (mSelected == nullptr) {
        return;
    }
    // The screen and its selection stay alive through the dialogs.
    const cKJAutoRefCount<cJQUIPackageKivo> self(this);
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> selected = mSelected;
    const cVXPersistResourceKey selectedKey = mSelectedKey;
    cIVXWin* parent = DialogParent();
    cKJAutoRefCount<cTextMessageDialog> closing(new cTextMessageDialog(kMessageDialogScript));
    const cKJAutoRefCount<cIQVWebService> web = UploadWebService();
    if (web == nullptr) {
        return;
    }
    web->GenerateTransactionId();
    if (!web->IsSessionEstablished() && !LogIn(web, parent, closing)) {
        return;
    }

    cKJAutoRefCount<cJQUITeleportDialog> names(new cJQUITeleportDialog(kUploadNameScript, kNoFilter));
    names->SetOutfit(selected);
    for (bool accepted = false; !accepted;) {
        const int32_t result = names->DoDialog(parent, kCentre);
        if (result == cConfirmationDialog::kResultCancel) {
            names->Shutdown();
            return;
        }
        accepted = result == cConfirmationDialog::kResultYesOK;
        if (result == cJQUITeleportDialog::kResultRefused && names->GetDialogWindow() != nullptr) {
            ShowString(closing, parent, kUploadSet, kNameRefused);
        } else if (result == cJQUITeleportDialog::kResultRefused || result < 0) {
            // The dialog could not be shown at all: asking again would never end.
            names->Shutdown();
            ShowString(closing, parent, kUploadSet, kNameRefused);
            return;
        }
    }
    names->Shutdown();
    const cKJString name(names->UploadName());
    const cKJString description(names->UploadDescription());

    std::vector<nPackage::cCustomPartInfo> parts;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    CollectCustomParts(parts, segments);
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIVXPersistDBSegment> own;
    if (persist == nullptr ||
        !persist->FindPreferredGameSegment(selectedKey, cIVXPersistDBSegment::kIID, own.AsPPVoidParam()) ||
        own == nullptr) {
        // The upload dialog takes the last package as the character's: without it there is nothing to send.
        closing->DoDialog(parent, kCentre);
        return;
    }
    // The character's own package goes last even when one of its own parts put it into the list already.
    cKJString ownPath("");
    own->GetPath(ownPath);
    std::erase_if(segments, [&ownPath](const cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        cKJString path("");
        segment->GetPath(path);
        return std::string(path.ToChar()) == ownPath.ToChar();
    });
    segments.push_back(own);

    cKJAutoRefCount<cKivoUpload> upload(new cKivoUpload());
    std::vector<cKJString> dependencies;
    GetPackageDependencies(segments, dependencies);
    upload->SetPayload(selectedKey.group, selected, name, description, parts, segments, dependencies);
    upload->SetMessageString(kWaitingSet, kWaitingIndex, kTextGroup);
    const int32_t result = upload->DoDialog(parent, kCentre);
    if (result == cConfirmationDialog::kResultCancel) {
        return;
    }
    if (result == cConfirmationDialog::kResultYesOK) {
        closing->SetMessageString(kUploadSet, kUploadDone, kTextGroup);
    } else if (result == cConfirmationDialog::kResultNotShown) {
        closing->SetMessageText(web->GetLastErrorMsg());
    }
    closing->DoDialog(parent, kCentre);
}

void cJQUIPackageKivo::UploadKivoToDotMac() {
    const cKJAutoRefCount<cJQUIPackageKivo> self(this);
    cIVXWin* parent = DialogParent();
    sDotMacUploadSwitch = true;
    void* account = DM_GetMemberAccount();
    if (account == nullptr) {
        cKJAutoRefCount<cTextMessageDialog> offer(new cTextMessageDialog(kQuestionDialogScript));
        offer->SetMessageText(ApplicationString(kNoAccountKey));
        if (offer->DoDialog(parent, kCentre) == cConfirmationDialog::kResultYesOK) {
            DM_SignUpNewMember();
        }
        sDotMacUploadSwitch = false;
        return;
    }
    if (!DM_ValidateCredentials(account)) {
        cKJAutoRefCount<cTextMessageDialog> refused(new cTextMessageDialog(kMessageDialogScript));
        refused->SetMessageText(ApplicationString(kNotConfiguredKey));
        refused->DoDialog(parent, kCentre);
    } else if (cKJString* archive = PackageKivo(true)) {
        DM_CreateDirectoryAtPath(account, kRemoteFolder);
        const cKJString remote(std::string(kRemoteFolder) + "/" +
                               cKJPath(*archive).GetFileNameAndExtension().ToChar());
        char local[kPathBufferSize] = {};
        DOS2MacPath(archive->ToChar(), local, kTextEncodingMacRoman, kTextEncodingMacRoman);
        void* transaction = DM_UploadLocalFile(account, local, remote.ToChar());

        cKJAutoRefCount<cTextMessageDialog> closing(new cTextMessageDialog(kMessageDialogScript));
        cKJAutoRefCount<cKivoUploadDotMac> progress(new cKivoUploadDotMac());
        progress->mTransaction = transaction;
        progress->SetMessageText(ApplicationString(kLoggingInKey));
        // Without a transaction nothing would end the dialog's polling.
        const int32_t result = transaction != nullptr ? progress->DoDialog(parent, kCentre)
                                                      : cConfirmationDialog::kResultNotShown;
        const bool finished = transaction != nullptr && DM_TransactionIsFinished(transaction);
        if (result == cConfirmationDialog::kResultCancel) {
            DM_AbortTransaction(transaction);
            DM_RemoveFile(account, remote.ToChar());
        } else if (result == cConfirmationDialog::kResultYesOK && finished &&
                   DM_TransactionSucceeded(transaction)) {
            ShowText(closing, parent, ApplicationString(kSuccessfulUploadKey));
        } else {
            // A transfer the server did not take, or none at all, is a failed upload; a transfer still
            // running behind a dialog that could not be shown is stopped.
            if (transaction != nullptr && !finished) {
                DM_AbortTransaction(transaction);
            }
            DM_RemoveFile(account, remote.ToChar());
            if (transaction == nullptr || finished) {
                closing->SetMessageText(ApplicationString(kFailedUploadKey));
            }
            closing->DoDialog(parent, kCentre);
        }
        DM_ReleaseTransaction(transaction);
        delete archive;
        std::remove(local);
    }
    DM_ReleaseMemberAccount(account);
    sDotMacUploadSwitch = false;
}

} // namespace nPendra
