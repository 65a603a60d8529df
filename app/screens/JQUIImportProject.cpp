/*
 * Packages the current project in small steps driven by painting and reports the outcome through
 * messages posted to itself. `Init` prepares the progress controls and saves the project, then
 * each `VXPaint` runs `PackageStep` as long as `mState` is packaging. A negative result or 100
 * posts a message and changes the state, which stops further steps. `DoMessage` later shows the
 * dialog and moves the controller to its next mode. There is no way back to the packaging state,
 * so an instance packages once.
 */
#include "app/screens/JQUIImportProject.h"

#include "app/core/JQUIController.h"
#include "app/projects/JQProject.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {
namespace {

using namespace nProjectScreens;

constexpr int16_t kProgressSet = 1;
constexpr int16_t kProgressStartIndex = 75;
constexpr int16_t kProgressFormatIndex = 72;
constexpr int16_t kMessageSet = 8;
constexpr int16_t kFailedIndex = 5;
constexpr int16_t kImageUnreadableIndex = 10;
constexpr int16_t kFinishedIndex = 12;
// The one negative result with a message of its own. For example, -5 shows string 10, while -1 or
// -3 shows string 5.
constexpr int32_t kResultImageUnreadable = -5;
constexpr int32_t kResultDone = 100;

} // namespace

cJQUIImportProject::~cJQUIImportProject() = default;

bool cJQUIImportProject::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIJQUIImportProject::kIID || out == nullptr) {
        return cVXWin::QueryInterface(iid, out);
    }
    *out = static_cast<cIJQUIImportProject*>(this);
    AddRef();
    return true;
}

// Forwarded, like `Release`, so that references taken through either base land on the window's
// single count.
uint32_t cJQUIImportProject::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUIImportProject::Release() {
    return cVXWin::Release();
}

cIVXWin* cJQUIImportProject::AsIVXWin() {
    return this;
}

bool cJQUIImportProject::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = FindUIController();
    }
    if (mUIController != nullptr) {
        mUIController->SetLightingState(false);
    }
    // One success is enough here: a window that came up keeps the flag even when the scripts do
    // not load, so `Shutdown` still runs for it.
    mInitialised = LoadScreenScripts(this, kPanelScript) || mInitialised;

    GetChildAsRecursive(kPanelID, cIVXWin::kIID, mPanel.AsPPVoidParam());
    GetChildAsRecursive(kProgressTextID, cIVXWinText::kIID, mProgressText.AsPPVoidParam());
    GetChildAsRecursive(kProgressBarID, cIVXWinBMP::kIID, mProgressBar.AsPPVoidParam());
    // The width has to be taken before the bar is cut to one pixel further down. Later bar widths
    // are computed from it.
    if (mProgressBar != nullptr) {
        mFullBarWidth = mProgressBar->AsIVXWin()->GetW();
    }
    if (mProgressText != nullptr) {
        mProgressText->SetCaption(LocalizedText(kProgressSet, kProgressStartIndex));
    }
    if (mProgressBar != nullptr) {
        cIVXWin* bar = mProgressBar->AsIVXWin();
        bar->SetSize(1, bar->GetH());
    }
    nsVXWinUtils::SetWindowEnabled(this, kBuildButtonID, false);
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
        // Steps run only from `VXPaint`, so saving here puts the save ahead of the first `Package`
        // call of an initialised screen. Without a project or a persist system the save is
        // skipped.
        cIJQProject* project = mUIController->GetCurrentProject();
        cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, cIQVPersistSystem::kServiceID> persist;
        if (project != nullptr && persist != nullptr) {
            persist->SaveResource(project, nullptr);
        }
    }
    return mInitialised;
}

bool cJQUIImportProject::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    // An outcome posted by the last step may still be waiting. It is dropped before the controller
    // pointer is cleared and the window goes down.
    CancelPosts(this);
    mUIController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

// The step comes before the window's own painting, so this paint can already show the new caption
// and bar width. No step starts once the controller has a shutdown pending.
bool cJQUIImportProject::VXPaint() {
    if (mState == kStatePackaging && mUIController != nullptr && !mUIController->IsShutdownPending()) {
        PackageStep();
    }
    return cVXWin::VXPaint();
}

// Relies on `VXPaint` for a controller that is not null. Without a current project it returns to
// the parts menu and calls nothing else.
void cJQUIImportProject::PackageStep() {
    cIJQProject* project = mUIController->GetCurrentProject();
    if (project == nullptr) {
        mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        return;
    }
    const int32_t result = project->Package();
    if (result < 0) {
        // Every failure ends the packaging; those without a message of their own report as a failure.
        PostToSelf(result == kResultImageUnreadable ? kMsgImageUnreadable : kMsgPackageFailed, this);
        mState = kStateFailed;
        return;
    }
    // Does not return, unlike the failure branch: a result of 100 goes on to the progress code, so
    // the bar is complete when the finished dialog appears.
    if (result == kResultDone) {
        PostToSelf(kMsgPackageFinished, this);
        mState = kStateFinished;
    }
    const tProgress progress = ProgressOf(mFullBarWidth, result);
    if (mProgressText != nullptr) {
        mProgressText->SetCaption(
            ProgressText(LocalizedText(kProgressSet, kProgressFormatIndex), progress.percent));
    }
    if (mProgressBar != nullptr) {
        cIVXWin* bar = mProgressBar->AsIVXWin();
        bar->SetSize(progress.barWidth, bar->GetH());
    }
}

bool cJQUIImportProject::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    // Both failures share one path and differ only in the string shown. The dialog comes first
    // because the mode change moves away from this screen.
    case kMsgPackageFailed:
    case kMsgImageUnreadable:
        nProjectScreens::ShowCursor();
        ShowMessage(DialogParent(mUIController, this), kMessageSet,
                    message.mType == kMsgPackageFailed ? kFailedIndex : kImageUnreadableIndex);
        if (mUIController != nullptr) {
            mUIController->SetCurrentProject(nullptr);
            mUIController->SetUIMode(cIJQUIController::kUIModeParts);
        }
        return true;
    case kMsgPackageFinished: {
        nProjectScreens::ShowCursor();
        ShowMessage(this, kMessageSet, kFinishedIndex);
        if (mUIController != nullptr) {
            // The project is needed to find its kind's picker, so it is cleared from the
            // controller only after the mode has been chosen and set.
            cIJQProject* project = mUIController->GetCurrentProject();
            mUIController->SetUIMode(project != nullptr ? KindOf(project->ProjectType()).pickerMode
                                                        : cIJQUIController::kUIModeParts);
            mUIController->SetCurrentProject(nullptr);
        }
        return true;
    }
    default:
        return cVXWin::DoMessage(message);
    }
}

bool cJQUIImportProject::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command == kCmdButtonPressed && value == kPartsButtonID) {
        // Sets the button on again after a press, which would otherwise be free to toggle it off.
        nsVXWinUtils::SetButtonToggleState(this, kPartsButtonID, true);
        return true;
    }
    return cVXWin::VXOnCommand(command, value);
}

bool cJQUIImportProject::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

} // namespace nPendra
