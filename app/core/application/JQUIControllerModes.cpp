/*
 * Carries a mode request through to a finished switch. OnTick compares mRequestedMode with
 * mCurrentMode, posts the quit question, rejects modes without a screen and hands the rest to
 * SwitchMode. SwitchMode removes the old screen before it makes the new one, attaches the
 * controller as its filter and then records the mode; for the quit kind it runs RunQuitSequence
 * instead. The event reflector, made on entering the main mode, brings the canvas close back to
 * the controller.
 */
#include "app/core/application/JQUIController.h"

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectSystem.h"
#include "event/VXEventReflector.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "restypes/KJCursorManager.h"
#include "system/KJStd.h"
#include "ui/core/library/VXWinUtils.h"

// The controller's tick: the quit question, the mode switch from the mode table, and the quit sequence.
namespace nPendra {
namespace {

// UpdatePreviewKivo reads this value as the outfit's active category, or as the default category
// when there is no outfit.
constexpr uint32_t kAllCategories = 0xFFFFFFFF;

} // namespace

bool cJQUIController::OnTick(uint32_t) {
    UpdateOrbitCamera();
    if (mRequestedMode == mCurrentMode) {
        return true;
    }
    if (mRequestedMode == kUIModeQuitRequest) {
        // Posted, so that the question is asked from the message server's tick and never inside this one.
        if (cIVXMessageServer* server = KJ::MS()) {
            server->GeneralMessagePostToTarget(cVXMessage{kMsgQuitRequest, 0, 0, 0},
                                               static_cast<cIVXMessageTarget*>(this));
        }
        // With the request at kUIModeNone the following ticks return early, so the question is
        // posted once; DoQuitRequest later replaces it with the answer.
        mRequestedMode = kUIModeNone;
        return true;
    }
    if (mRequestedMode == kUIModeNone) {
        return true;
    }
    const tUIModeRow& row = UIModeRow(mRequestedMode);
    if (row.kind == eUIModeKind::kNoSwitch ||
        (row.kind == eUIModeKind::kScreen && row.makeScreen == nullptr)) {
        // A mode whose screen class is not part of the program yet keeps the current screen.
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("UIController", 3, "UI mode %d has no screen; staying in mode %d",
                        int(mRequestedMode), int(mCurrentMode));
        // Dropping the request here keeps the message from being logged again on each tick.
        mRequestedMode = mCurrentMode;
        return true;
    }
    SwitchMode();
    return true;
}

void cJQUIController::SetManagerCursor(uint32_t cursorId) {
    if (cIVXWinMgr* manager = KJ::WM()) {
        if (cIVXCursorManager* cursors = manager->GetCursorManager()) {
            cursors->SetCursor(cursorId);
        }
    }
}

void cJQUIController::SwitchMode() {
    const eUIModes mode = mRequestedMode;
    const eUIModes previous = mCurrentMode;
    const tUIModeRow row = UIModeRow(mode);
    SetManagerCursor(kBusyCursor);
    if (mScreen != nullptr) {
        // The held reference keeps the window alive through its removal; dropping it destroys it.
        ChildDelete(mScreen);
        mScreen = nullptr;
    }
    // Leaves before mCurrentMode changes: RunQuitSequence still has to see the mode being left,
    // for instance kUIModeExportProject.
    if (row.kind == eUIModeKind::kQuit) {
        RunQuitSequence();
        return;
    }
    if (mode == kUIModeMain) {
        MakeEventReflector();
    }
    if (row.resetsPreview) {
        // The old outfit is released before makeScreen runs, so the new screen is made after the
        // preview has been reset.
        ReleasePreviewKivo();
        UpdatePreviewKivo(static_cast<int32_t>(kAllCategories), false, true);
    }
    // A kind other than kScreen leaves mScreen null, and the fade, filter and frame steps below
    // are skipped.
    if (row.kind == eUIModeKind::kScreen) {
        mScreen = row.makeScreen(*this, mode, previous);
    }
    if (mScreen != nullptr) {
        Fade();
        // Through this filter the screen's button presses reach DoMessage(cIVXWin*, cVXMessage&).
        mScreen->AddMessageFilter(static_cast<cIVXWinMessageFilter*>(this));
        ChildAdd(mScreen);
        AdjustFrame(mode);
    }
    mCurrentMode = mode;
    UpdateIndicators();
    if (cIVXWin* mainMenuWindow = GetChildWindowFromIDRecursive(kMainMenuOnlyWindowID)) {
        if (mode == kUIModeMain) {
            mainMenuWindow->ShowWindow();
        } else {
            mainMenuWindow->HideWindow();
        }
    }
    SetManagerCursor(kArrowCursor);
}

void cJQUIController::AdjustFrame(eUIModes mode) {
    const tUIModeRow& row = UIModeRow(mode);
    nsVXWinUtils::SetButtonToggleState(mScreen, kBuildButtonID, row.buildToggle);
    nsVXWinUtils::SetButtonToggleState(mScreen, kPartsButtonID, row.partsToggle);
    // The editor's undo and redo and the window 0x500 start disabled whatever the screen made of them.
    nsVXWinUtils::SetWindowEnabled(mScreen, kUndoButtonID, false);
    nsVXWinUtils::SetWindowEnabled(mScreen, kRedoButtonID, false);
    nsVXWinUtils::SetWindowEnabled(mScreen, kDisabledWindowID, false);
    nsVXWinUtils::SetWindowEnabled(mScreen, kMannequinButtonID, row.mannequinEnabled);
}

void cJQUIController::MakeEventReflector() {
    // Entering the main mode again keeps the first reflector. The member is set last, so a failed
    // attempt leaves it null and the next entry tries again.
    if (mEventReflector != nullptr) {
        return;
    }
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>
        canvas;
    cIVXCOM* com = VXCOM();
    if (canvas == nullptr || com == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXEventReflector> reflector;
    if (!com->GetClassObject(cVXEventReflector::kCLSID, cIVXEventReflector::kIID,
                             reflector.AsPPVoidParam()) ||
        reflector == nullptr) {
        return;
    }
    reflector->SetTarget(static_cast<cIVXMessageTarget2*>(this));
    reflector->Init();
    // DoMessage(cIVXMessage2*) compares the message's first data value with this same attribute
    // before it accepts a close.
    reflector->Connect(canvas, kCanvasCloseAttribute);
    mEventReflector = reflector;
}

void cJQUIController::RunQuitSequence() {
    if (mCurrentMode == kUIModeExportProject && mCurrentProject != nullptr) {
        // A project being exported was never saved: it is removed before the cache is written.
        cKJSysServPtr<cIJQProjectSystem, cIJQProjectSystem::kIID, cIJQProjectSystem::kServiceID> projects;
        if (projects != nullptr) {
            projects->DeleteProject(mCurrentProject);
        }
        mCurrentProject = nullptr;
    }
    // With the outfit gone, UpdatePreviewKivo empties the object root and takes it out of the
    // scene, then stops before building a skeleton.
    ReleasePreviewKivo();
    UpdatePreviewKivo(static_cast<int32_t>(kAllCategories), false, true);
    SaveImageGenCache();
    Shutdown();
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->Quit(0);
    }
}

} // namespace nPendra
