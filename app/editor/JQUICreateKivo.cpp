/*
 * Runs the life of the character editor screen: start-up from two UI scripts, message handling,
 * painting and the switch of task panels. Init borrows the application's UI controller, fills the
 * control record and starts the history, and only after it succeeds does VXPaint make a panel for
 * the current mode. Messages, paints and plots reach the window and the current panel, which is
 * held in mTask until DropTask ends it. Shutdown forgets the controller and the controls but
 * leaves panel and history to the destructor.
 */
#include "app/editor/JQUICreateKivo.h"

#include "app/core/JQUIController.h"
#include "app/projects/support/JQApplication.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

constexpr uint32_t kScreenScript = 0xEECA0005;
constexpr uint32_t kControlsScript = 0xEECA001B;
constexpr uint32_t kControlsWindow = 0x100;
constexpr uint32_t kRandomButton = 0x500;
constexpr bool kUseResolution = true;

} // namespace

cJQUICreateKivo::cJQUICreateKivo() = default;

cJQUICreateKivo::~cJQUICreateKivo() {
    // A save still queued would reach a destroyed editor: the post holds no reference.
    if (cIVXMessageServer* server = KJ::MS()) {
        server->CancelGeneralMessagePostsToTarget(this);
    }
    mControls.reset();
    // The panel's Shutdown receives this editor, so it is ended here, while the members still
    // exist.
    DropTask();
    mTargetSegment = nullptr;
    mHistory.clear();
    mAlternateOutfits.clear();
}

bool cJQUICreateKivo::QueryInterface(uint32_t iid, void** out) {
    // Both ids answer the same pointer. The cast picks the cIJQUICreateKivo base, whose address
    // can differ from that of the cVXWin base.
    if (iid == cIJQUICreateKivo::kIID || iid == cIJQAgeGenderCallback::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIJQUICreateKivo*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

uint32_t cJQUICreateKivo::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUICreateKivo::Release() {
    return cVXWin::Release();
}

bool cJQUICreateKivo::Init() {
    if (mInitialised) {
        return true;
    }
    bool initialised = cVXWin::Init();
    if (mController == nullptr) {
        mController = UIControllerOfApplication();
    }
    // Every step from here on works on the controller's preview character and window.
    if (mController == nullptr) {
        return false;
    }
    // Set early with the window's own result, then replaced at the end by the result that also
    // counts the script loads.
    mInitialised = initialised;
    if (cIVXMessageServer* server = KJ::MS()) {
        mNotified = server->AddNotification(this, kCatalogsChangedMessage);
    }
    mController->SetLightingState(true);
    UpdateCamera();
    // The load stands left of the || so that it runs even when the flag is already true; the other
    // way round, a successful window Init would skip the script. One success is enough: a false
    // window Init and a loaded script give true.
    initialised = nQVUI::LoadUIScript(kScreenScript, this, nullptr, nullptr, kUseResolution) || initialised;
    cIVXWin* controlsWindow = GetChildWindowFromIDRecursive(kControlsWindow);
    initialised = (controlsWindow != nullptr &&
                   nQVUI::LoadUIScript(kControlsScript, controlsWindow, nullptr, nullptr, kUseResolution)) ||
                  initialised;
    mControls = std::make_unique<cJQUISelectParts>();
    mControls->Fill(this);
    mUndoButton = GetChildWindowFromIDRecursive(kUndoButton);
    mRedoButton = GetChildWindowFromIDRecursive(kRedoButton);
    SetupOutfits();
    // Shutdown keeps the history, so it need not be empty here. With three kept actions the
    // position becomes 3, the end, before the check point is added.
    mPosition = mHistory.size();
    AddAction(new cJQActionCheckPoint());
    SetUIMode(1);
    mInitialised = initialised;
    return initialised;
}

bool cJQUICreateKivo::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    if (cIVXMessageServer* server = KJ::MS()) {
        // Only a registration that Init recorded is taken back.
        if (mNotified) {
            server->RemoveNotification(this, kCatalogsChangedMessage);
        }
        server->CancelGeneralMessagePostsToTarget(this);
    }
    mNotified = false;
    mSavePosted = false;
    if (mControls != nullptr) {
        mControls->Clear();
        mControls.reset();
    }
    mUndoButton = nullptr;
    mRedoButton = nullptr;
    mEditorMode = 0;
    mController = nullptr;
    // Cleared before the window shuts down, so that a paint arriving from then on makes no new
    // panel.
    mInitialised = false;
    return cVXWin::Shutdown();
}

bool cJQUICreateKivo::DoMessage(cVXMessage& message) {
    switch (message.mType) {
    case kCatalogsChangedMessage: {
        // Through mode 1, so that a panel mode drops its panel and the next paint builds it again over
        // the new catalog contents.
        const uint32_t mode = mEditorMode;
        // The mode was copied first because this call overwrites mEditorMode.
        SetUIMode(1);
        SetUIMode(mode);
        return true;
    }
    case kSaveMessage:
        SaveKivo();
        return true;
    case kScrollBarMessage:
        if (mTask != nullptr) {
            // The local reference keeps the panel alive should its own command lead to DropTask,
            // which empties mTask.
            const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
            return task->OnCommand(this, kScrollBarMessage, static_cast<uint32_t>(message.mData2));
        }
        break;
    default:
        break;
    }
    return cVXWin::DoMessage(message);
}

bool cJQUICreateKivo::VXPaint() {
    // A panel may have disabled the random button.
    nsVXWinUtils::SetWindowEnabled(this, kRandomButton, true);
    bool painted = cVXWin::VXPaint();
    if (mTask != nullptr) {
        const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
        // Paint stands left of the && so that the panel paints even when the window answered
        // false.
        painted = task->Paint(this) && painted;
    }
    const tTaskPanelRow* row = FindTaskPanelRow(mEditorMode);
    // Tested after the panel's Paint, which may have changed mTask. A mode without a row, or whose
    // row has no make function, gets no panel. A panel made here is first painted by the next
    // VXPaint.
    if (mTask == nullptr && mInitialised && row != nullptr && row->make != nullptr) {
        mTask = row->make();
        if (mTask != nullptr) {
            const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
            task->Init(this);
            // Set before UpdateCamera, which aims by it.
            mBodyCamera = row->bodyCamera;
            UpdateCamera();
        }
    }
    return painted;
}

bool cJQUICreateKivo::Plot(cVXWinPlotContext& context) {
    bool plotted = cVXWin::Plot(context);
    if (mTask != nullptr) {
        const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
        plotted = task->Plot(this) && plotted;
    }
    return plotted;
}

cIVXWin* cJQUICreateKivo::AsIVXWin() {
    return this;
}

void cJQUICreateKivo::SetTargetSegment(uint32_t groupId, cIQVPersistDBSegment* segment) {
    mTargetGroupId = groupId;
    mTargetSegment = segment;
}

// The end position is a valid argument: with three actions, 0 to 2 give an action and 3 gives
// null.
cIJQUndoable* cJQUICreateKivo::GetHistoryAction(std::size_t index) const {
    return index < mHistory.size() ? static_cast<cIJQUndoable*>(mHistory[index]) : nullptr;
}

void cJQUICreateKivo::DropTask() {
    if (mTask == nullptr) {
        return;
    }
    // The holder is emptied first, so that a call the panel makes while it ends finds no panel.
    const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
    mTask = nullptr;
    // The local reference holds the panel through its own Shutdown and lets go on return.
    task->Shutdown(this);
}

void cJQUICreateKivo::Press(uint32_t id, bool on) {
    cIVXWinBtn* button = mControls != nullptr ? mControls->Button(id) : nullptr;
    if (button != nullptr) {
        if (on) {
            button->ToggleOn();
        } else {
            button->ToggleOff();
        }
    }
}

void cJQUICreateKivo::Show(uint32_t id, bool visible) {
    cIVXWin* window = mControls != nullptr ? mControls->Window(id) : nullptr;
    if (window != nullptr) {
        if (visible) {
            window->ShowWindow();
        } else {
            window->HideWindow();
        }
    }
}

// Changes the enabled flag alone; whether the window is shown or pressed stays as it was.
void cJQUICreateKivo::Enable(uint32_t id, bool enabled) {
    cIVXWin* window = mControls != nullptr ? mControls->Window(id) : nullptr;
    if (window != nullptr) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
    }
}

} // namespace nPendra
