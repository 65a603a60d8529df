#include "app/screens/JQUIPackageKivo.h"

#include <algorithm>
#include <unordered_set>
#include <set>

#include "app/core/JQUIController.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "net/web/QVWebService.h"
#include "shell/KRNStringFile.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

// The user's own characters.
constexpr uint32_t kCharacterBinType = 1;
// The look-at target of the screen: an adult man in outfit 8.
constexpr uint32_t kLookatAge = 8;
constexpr uint32_t kLookatGender = 2;
constexpr uint32_t kLookatOutfit = 8;
// A thumbnail of a saved character.
constexpr uint8_t kThumbnailCamera = 18;
// The message that there is no connection, in the web texts.
constexpr int16_t kNoConnectionSet = 172;
constexpr int16_t kNoConnectionIndex = 43;
constexpr uint32_t kWebTextGroup = 0x7F2128D7;
constexpr size_t kQuestionBufferSize = 1024;

cJQImageGenData ThumbnailRequest(nQVMKRCore::cIQVKivoOutfitData* outfit) {
    cJQImageGenData request;
    request.cameraSetting = kThumbnailCamera;
    request.itemKey = outfit->GetKey();
    request.age = outfit->Age();
    request.gender = outfit->Gender();
    request.categoryFlags = outfit->ActiveCategory();
    return request;
}

cKJAutoRefCount<cIQVWebService> WebService() {
    cKJAutoRefCount<cIQVWebService> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cQVWebService::kServiceID, cIQVWebService::kIID, service.AsPPVoidParam());
    }
    return service;
}

} // namespace

cJQUIPackageKivo::cJQUIPackageKivo() = default;

cJQUIPackageKivo::~cJQUIPackageKivo() = default;

bool cJQUIPackageKivo::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXMessageTarget2::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIVXMessageTarget2*>(this);
    AddRef();
    return true;
}

uint32_t cJQUIPackageKivo::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIPackageKivo::Release() {
    return cVXWin::Release();
}

cIVXWin* cJQUIPackageKivo::DialogParent() const {
    return mDialogParent != nullptr ? static_cast<cIVXWin*>(mDialogParent)
                                    : const_cast<cJQUIPackageKivo*>(this);
}

bool cJQUIPackageKivo::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    if (mUIController != nullptr) {
        mUIController->SetLightingState(true);
        mUIController->SetLookatTarget(kLookatAge, kLookatGender, kLookatOutfit);
    }
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;
    if (GetChildWindowFromIDRecursive(kScreenAreaID) != nullptr &&
        GetChildWindowFromIDRecursive(kDialogParentID) != nullptr) {
        UpdateButtons();
        mDialogParent = GetChildWindowFromIDRecursive(kDialogParentID);
        mGridWindow = GetChildWindowFromIDRecursive(kGridID);
        mGrid.Build(this, mGridWindow, kFirstCellID);
        UpdateOutfits();
        mInitialised = true;
    }
    UpdateKivoBin();
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
    }
    if (cIVXMessageServer* server = KJ::MS()) {
        server->AddNotification(this, kMsgBinsChanged);
    }
    return mInitialised;
}

bool cJQUIPackageKivo::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    if (cIVXMessageServer* server = KJ::MS()) {
        server->RemoveNotification(this, kMsgBinsChanged);
    }
    if (cIVXMessageServer2* server = KJ::MS2()) {
        server->RemoveNotification(this, kMsgConnectionChecked);
    }
    mThumbnails.Reset();
    mGrid.Clear();
    mUIController = nullptr;
    mDialogParent = nullptr;
    mGridWindow = nullptr;
    mSelected = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

void cJQUIPackageKivo::UpdateOutfits() {
    mCharacters.clear();
    mKeys.clear();
    const tBinCatalog bins;
    cIQVPersistSystem* persist = QV::PersistSystem();
    nQVMKRCore::cIQVBinInfo* bin =
        bins != nullptr ? bins->GetUserBin(nQVMKRCore::eBITypeFlags(kCharacterBinType)) : nullptr;
    if (bin != nullptr && mUIController != nullptr && persist != nullptr) {
        const nQVMKRCore::tFragmentList fragments = mUIController->GetBinFragments(bin->GetKey());
        std::unordered_set<cVXPersistResourceKey, cVXPersistResourceKeyHash> met;
        for (auto fragment = fragments.rbegin(); fragment != fragments.rend(); ++fragment) {
            if (*fragment == nullptr) {
                continue;
            }
            const cVXPersistResourceKey key = (*fragment)->ObjectKey();
            if (!met.insert(key).second) {
                continue;
            }
            cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
            if (persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam(), 0,
                                     nullptr) &&
                outfit != nullptr) {
                mCharacters.push_back(outfit);
                mKeys.push_back(key);
            }
        }
    }
    mFirstShown = mLastShown = mCharacters.size();
    UpdateKivoBin();
}

void cJQUIPackageKivo::UpdateKivoBin() {
    if (mFirstShown == mCharacters.size()) {
        mFirstShown = 0;
    }
    mGrid.HideCells();
    const tBinCatalog bins;
    if (bins != nullptr) {
        bins->ClearOutfitCache();
    }
    if (mCharacters.empty()) {
        mSelected = nullptr;
        mSelectedKey = cVXPersistResourceKey();
        SetupPreviewKivo(nullptr);
    } else if (mSelected == nullptr && mFirstShown < mCharacters.size()) {
        mSelected = mCharacters[mFirstShown];
        mSelectedKey = mSelected->GetKey();
        SetupPreviewKivo(mSelected);
    }
    mThumbnails.Reset();
    size_t position = mFirstShown;
    const uint32_t cells = std::min<uint32_t>(mGrid.CellsPerPage(), uint32_t(mGrid.CellCount()));
    for (uint32_t cell = 0; cell < cells && position < mCharacters.size(); ++cell, ++position) {
        cIVXWin* button = mGrid.Buttons()[cell];
        nQVMKRCore::cIQVKivoOutfitData* character = mCharacters[position];
        cJQThumbnailGrid::SetToggle(button, character == mSelected);
        cJQThumbnailGrid::SetBadge(button, IsKeyUserContent(mKeys[position]));
        mThumbnails.Add(button, ThumbnailRequest(character));
        mLastShown = position;
    }
    const bool back = mFirstShown != 0;
    const bool on = mLastShown < mCharacters.size() && mLastShown + 1 != mCharacters.size();
    SetPager(this, tPagerIds{kPreviousPageID, kNextPageID, kScrollBarID}, back, on, mCharacters.size(),
             mGrid.CellsPerPage(), mFirstShown);
    UpdateButtons();
}

void cJQUIPackageKivo::UpdateButtons() {
    const bool selected = mSelected != nullptr;
    nsVXWinUtils::SetWindowEnabled(this, kUploadID, selected);
    nsVXWinUtils::SetWindowEnabled(this, kPackageID, selected);
}

void cJQUIPackageKivo::SetupPreviewKivo(nQVMKRCore::cIQVKivoOutfitData* outfit) {
    if (mUIController == nullptr) {
        return;
    }
    mUIController->MergeWithPreviewKivo(outfit);
    if (nQVMKRCore::cIQVKivoOutfitData* preview = mUIController->GetPreviewKivo()) {
        mUIController->SetLookatTarget(preview->Age(), preview->Gender(), kLookatOutfit);
    }
}

bool cJQUIPackageKivo::VXPaint() {
    mThumbnails.Paint(mUIController);
    return cVXWin::VXPaint();
}

void cJQUIPackageKivo::ScrollTo(size_t first) {
    nProjectScreens::SetCursor(kBusyCursor);
    mFirstShown = first;
    UpdateKivoBin();
    nProjectScreens::SetCursor(kArrowCursor);
}

void cJQUIPackageKivo::ScrollFragmentsLeft() {
    ScrollTo(PageBack(mFirstShown, mGrid.CellsPerPage()));
}

void cJQUIPackageKivo::ScrollFragmentsRight() {
    ScrollTo(PageOn(mFirstShown, mCharacters.size(), mGrid.CellsPerPage()));
}

bool cJQUIPackageKivo::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgScrollChanged) {
        int32_t value = 0;
        if (!ReadScrollBar(this, kScrollBarID, value)) {
            return cVXWin::DoMessage(message);
        }
        const uint32_t perPage = mGrid.CellsPerPage();
        if (perPage > 0 && value >= 0 && size_t(value) != PageIndex(mFirstShown, perPage)) {
            // A value past the list shows nothing rather than reading past it.
            ScrollTo(std::min(mCharacters.size(), size_t(value) * perPage));
        }
        return true;
    }
    if (message.mType == kMsgBinsChanged) {
        UpdateOutfits();
        UpdateKivoBin();
    }
    return cVXWin::DoMessage(message);
}

void cJQUIPackageKivo::Select(size_t position) {
    mSelected = mCharacters[position];
    mSelectedKey = mKeys[position];
    SetupPreviewKivo(mSelected);
}

bool cJQUIPackageKivo::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != kCmdButtonPressed) {
        return false;
    }
    const uint32_t id = uint32_t(value);
    if (id >= kFirstCellID && id < kFirstCellID + mGrid.CellCount()) {
        if (mFirstShown >= mCharacters.size()) {
            return true;
        }
        size_t position = mFirstShown;
        for (uint32_t step = 0; step < id - kFirstCellID && position < mLastShown; ++step) {
            ++position;
        }
        Select(position);
        for (const cKJAutoRefCount<cIVXWin>& button : mGrid.Buttons()) {
            cJQThumbnailGrid::SetToggle(button, button->GetID() == id);
        }
        UpdateButtons();
        return true;
    }
    switch (id) {
    case kBuildButtonID:
        nsVXWinUtils::SetButtonToggleState(this, kBuildButtonID, true);
        return true;
    case kPartsButtonID:
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        }
        return true;
    case kBackID:
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeBuildKivo);
        }
        return true;
    case kPreviousPageID:
        ScrollFragmentsLeft();
        return true;
    case kNextPageID:
        ScrollFragmentsRight();
        return true;
    case kPackageID:
        delete PackageKivo(false);
        return true;
    case kUploadID: {
        cIVXMessageServer2* server = KJ::MS2();
        if (server != nullptr) {
            server->AddNotification(this, kMsgConnectionChecked);
        }
        const cKJAutoRefCount<cIQVWebService> web = WebService();
        if (web != nullptr && web->CheckConnectionAsync()) {
            return true;
        }
        if (server != nullptr) {
            server->RemoveNotification(this, kMsgConnectionChecked);
        }
        ShowNoConnection();
        return false;
    }
    default:
        return false;
    }
}

void cJQUIPackageKivo::ShowNoConnection() {
    ShowMessage(DialogParent(), kNoConnectionSet, kNoConnectionIndex, kWebTextGroup);
}

bool cJQUIPackageKivo::DoMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXMessage2Standard> reply;
    if (message == nullptr || !message->QueryInterface(cIVXMessage2Standard::kIID, reply.AsPPVoidParam()) ||
        reply == nullptr || reply->GetType() != kMsgConnectionChecked) {
        return false;
    }
    // The screen stays alive through the dialogs below, whatever the server drops.
    const cKJAutoRefCount<cJQUIPackageKivo> self(this);
    if (cIVXMessageServer2* server = KJ::MS2()) {
        server->RemoveNotification(this, kMsgConnectionChecked);
    }
    if (!reply->GetHasData1()) {
        return false;
    }
    if (reply->GetData1() != 0) {
        ShowNoConnection();
        return false;
    }
    char question[kQuestionBufferSize] = {};
    KRN::GetResStringAsCString(kAskWhereToUploadKey, question, sizeof(question));
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kQuestionDialogScript));
    dialog->SetMessageText(cKJString(question));
    sChangeYesNoGraphics = true;
    const int32_t answer = dialog->DoDialog(DialogParent(), true);
    sChangeYesNoGraphics = false;
    if (answer == cConfirmationDialog::kResultNo) {
        UploadKivo();
    } else if (answer == cConfirmationDialog::kResultYesOK) {
        UploadKivoToDotMac();
    }
    return true;
}

} // namespace nPendra
