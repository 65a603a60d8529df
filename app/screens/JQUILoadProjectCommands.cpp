#include "app/core/JQUIController.h"
#include "app/projects/JQProject.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/JQUILoadProject.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/common/QVPersistSystem.h"
#include "files/KJDirectory.h"
#include "framework/KJSysServPtr.h"
#include "system/KJDateTime.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

// The load screen's buttons, rows and scroll bar.
namespace nPendra {
namespace {

using namespace nProjectScreens;

constexpr int16_t kDeleteQuestionSet = 7;
constexpr int16_t kDeleteQuestionIndex = 20;
constexpr int16_t kMessageSet = 8;
constexpr int16_t kFilesMissingIndex = 45;

} // namespace

bool cJQUILoadProject::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgScrollChanged) {
        return VXOnCommand(kMsgScrollChanged, message.mData2);
    }
    return cVXWin::DoMessage(message);
}

bool cJQUILoadProject::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command == kMsgScrollChanged) {
        cKJAutoRefCount<cIVXWinScrollbar2> bar;
        if (GetChildAsRecursive(kScrollBarID, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()) &&
            bar != nullptr) {
            ScrollTo(bar->GetValue());
        }
        return true;
    }
    if (command != kCmdButtonPressed) {
        return false;
    }
    if ((value & 0xFFFF0000u) == kFirstRowID) {
        SelectRow(size_t(value & 0xFFFFu));
        return true;
    }
    switch (value) {
    case kPreviousPageID:
        ScrollPageUp();
        return true;
    case kNextPageID:
        ScrollPageDown();
        return true;
    case kSortByNameID:
        if (mSortKey == kSortByDate) {
            mSortKey = kSortByName;
            mReverse = false;
        } else {
            mReverse = !mReverse;
        }
        UpdateListing();
        return true;
    case kSortByDateID:
        if (mSortKey == kSortByDate) {
            mReverse = !mReverse;
        } else {
            mSortKey = kSortByDate;
            mReverse = false;
        }
        UpdateListing();
        return true;
    case kOpenID:
        OpenSelection();
        return true;
    case kBackID:
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        }
        return true;
    case kDeleteID:
        DeleteSelection();
        return true;
    case kBuildButtonID:
        if (mUIController != nullptr) {
            mUIController->SetUIMode(cIJQUIController::kUIModeBuildKivo);
        }
        return true;
    case kPartsButtonID:
        nsVXWinUtils::SetButtonToggleState(this, kPartsButtonID, true);
        return true;
    default:
        return false;
    }
}

void cJQUILoadProject::ToggleRowsOff() {
    for (cKJAutoRefCount<cIVXWin>& row : mRows) {
        nsVXWinUtils::SetButtonToggleState(row->GetParentWin(), row->GetID(), false);
    }
}

void cJQUILoadProject::SelectRow(size_t row) {
    const size_t index = mPageStart + row;
    if (row >= mRows.size() || index >= mProjects.size()) {
        return;
    }
    cIVXWin* rowWindow = mRows[row];
    cIVXWin* list = rowWindow->GetParentWin();
    ToggleRowsOff();
    nsVXWinUtils::SetButtonToggleState(list, rowWindow->GetID(), true);
    mSelected = mProjects[index];
    cKJString folder;
    if (ProjectFolderPath(mSelected->Name(), folder) && cKJDirectory::DoesDirectoryExist(folder)) {
        mSelected->SetupPreview();
        return;
    }
    nsVXWinUtils::SetButtonToggleState(list, rowWindow->GetID(), false);
    ShowMessage(DialogParent(mUIController, this), kMessageSet, kFilesMissingIndex);
    cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
    if (projects != nullptr) {
        projects->DeleteProject(mSelected);
    }
    mSelected = nullptr;
    UpdateListing();
}

void cJQUILoadProject::OpenSelection() {
    if (mSelected == nullptr || mUIController == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIJQProject> project = mSelected;
    project->SetLastModified(KJDateTime());
    cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, cIQVPersistSystem::kServiceID> persist;
    if (persist != nullptr) {
        persist->SaveResource(project, nullptr);
    }
    mUIController->SetCurrentProject(project);
    mUIController->SetUIMode(KindOf(project->ProjectType()).previewMode);
}

void cJQUILoadProject::DeleteSelection() {
    if (mDeleteInProgress || mSelected == nullptr) {
        return;
    }
    mDeleteInProgress = true;
    const int32_t answer = ShowMessage(DialogParent(mUIController, this), kDeleteQuestionSet,
                                       kDeleteQuestionIndex, kTextGroup, kQuestionDialogScript);
    // Only a Yes deletes: a dialog that could not be shown asked nothing.
    if (answer == cConfirmationDialog::kResultYesOK) {
        cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
        if (projects == nullptr || !projects->DeleteProject(mSelected)) {
            ShowTextMessage(DialogParent(mUIController, this), cKJString(""));
        }
        mSelected = nullptr;
        UpdateListing();
    }
    mDeleteInProgress = false;
}

} // namespace nPendra
