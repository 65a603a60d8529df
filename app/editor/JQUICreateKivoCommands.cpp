// The editor's commands, keys and the question asked before the editor is left.
#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivo.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer.h"
#include "system/KJStd.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

constexpr uint32_t kRandomButton = 0x500;
constexpr uint32_t kBuildButton = 0x502;
constexpr uint32_t kPartsButton = 0x503;
constexpr uint32_t kSaveButton = 0x4C00;
constexpr uint32_t kBinButton = 0x4D00;
// While this step button is on, the six region buttons open modes 10 to 15; otherwise they open
// modes 20 to 25.
constexpr uint32_t kArchetypeStep = 0x4102;

// The answers of the confirmation dialog.
constexpr int32_t kAnswerNo = 1;
constexpr int32_t kAnswerNotShown = 3;
// What the face system forgets when the editor is left: every stored copy and the operation stacks.
constexpr uint32_t kPurgeOnLeave = 7;

constexpr const char* kLogGroup = "JQEditor";
constexpr int32_t kLogError = 2;

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// A question that could not be shown keeps the user in the editor: leaving would lose the unsaved
// character.
void LogUnshownQuestion() {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf(kLogGroup, kLogError,
                    "The question before leaving the editor cannot be shown; staying\n");
}

} // namespace

// The open panel is offered the command first, whatever its type; the editor itself looks only at
// button commands. False tells the caller that neither of them took it.
bool cJQUICreateKivo::VXOnCommand(uintptr_t type, uintptr_t id) {
    if (mTask != nullptr) {
        // The panel's handler may re-enter the editor and make it drop the panel, so this
        // reference keeps the object alive until OnCommand has returned.
        const cKJAutoRefCount<cIJQUICreateKivoTask> task(mTask);
        if (task->OnCommand(this, static_cast<uint32_t>(type), static_cast<uint32_t>(id))) {
            return true;
        }
    }
    if (type != kButtonCommand) {
        return false;
    }
    switch (id) {
    case kRandomButton:
        RandomizeKivo();
        return true;
    case kBuildButton:
        // Pressing it changes nothing in the editor; the button is only set back to its pressed
        // look.
        nsVXWinUtils::SetButtonToggleState(this, kBuildButton, true);
        return true;
    case kPartsButton:
        LeaveForParts();
        return true;
    case kSaveButton:
        // The save is posted, so it starts after this command has returned. The flag keeps a
        // second click from posting a second message, and it is set only when there is a message
        // server, so a click that found none can be repeated.
        if (!mSavePosted) {
            if (cIVXMessageServer* server = KJ::MS()) {
                mSavePosted = true;
                server->GeneralMessagePostToTarget(cVXMessage{kSaveMessage, 0, 0, 0}, this);
            }
        }
        return true;
    case kBinButton:
        LeaveForBin();
        return true;
    case kUndoButton:
        UndoAction();
        return true;
    case kRedoButton:
        RedoAction();
        return true;
    default:
        break;
    }
    // These buttons use their own id as the mode, and each id in the two ranges has a row in
    // SetUIMode's table.
    if ((id >= 0x4101 && id <= 0x4105) || (id >= 0x4211 && id <= 0x4213)) {
        SetUIMode(static_cast<uint32_t>(id));
        return true;
    }
    if (id >= 0x4221 && id <= 0x4226) {
        // For example 0x4223 gives region 2, which is mode 12 while the archetype step is on and
        // mode 22 otherwise.
        const uint32_t region = static_cast<uint32_t>(id - 0x4221);
        const bool archetypes = mControls != nullptr && mControls->IsOn(kArchetypeStep);
        SetUIMode((archetypes ? 10 : 20) + region);
        return true;
    }
    struct tModeButton {
        uint32_t id;
        uint32_t mode;
    };
    // Ids and modes do not run in parallel: 0x4236 is mode 33, ahead of 0x4234, and the modes jump
    // from 40 to 44. ModeButton maps the same pairs back to press the button, so both must change
    // together.
    constexpr tModeButton kModeButtons[] = {{0x4231, 30}, {0x4232, 31}, {0x4233, 32}, {0x4236, 33},
                                            {0x4234, 34}, {0x4235, 35}, {0x4241, 40}, {0x4242, 44},
                                            {0x4243, 45}, {0x4244, 46}, {0x4245, 47}, {0x4246, 48}};
    for (const tModeButton& button : kModeButtons) {
        if (button.id == id) {
            SetUIMode(button.mode);
            return true;
        }
    }
    return false;
}

bool cJQUICreateKivo::VXOnKeyDown(uint32_t key, uint32_t flags) {
    constexpr uint32_t kKeyZ = 0x5A;
    constexpr uint32_t kKeyY = 0x59;
    // Both shortcuts count as handled even when there was nothing to undo or redo; any other key
    // goes on to the base window.
    if ((flags & cIVXWin::kKeyFlagControl) != 0) {
        if (key == kKeyZ) {
            UndoAction();
            return true;
        }
        if (key == kKeyY) {
            RedoAction();
            return true;
        }
    }
    return cVXWin::VXOnKeyDown(key, flags);
}

void cJQUICreateKivo::LeaveForParts() {
    // The question runs a modal loop in which the button can be pressed again; the flag keeps a
    // second question from opening over the first.
    if (mQuitQuestionOpen || mController == nullptr) {
        return;
    }
    // The modal loop may switch the controller's mode, which releases the editor: it stays alive until the
    // answer has been acted on.
    const cKJAutoRefCount<cIVXWin> self(this);
    mQuitQuestionOpen = true;
    const int32_t answer = AskToLeave();
    if (answer == kAnswerNo || answer == kAnswerNotShown) {
        if (answer == kAnswerNotShown) {
            LogUnshownQuestion();
        }
        // The editor stays, so the button must not go on looking chosen.
        nsVXWinUtils::SetButtonToggleState(this, kPartsButton, false);
    } else if (mController != nullptr) {
        mController->SetUIMode(cIJQUIController::kUIModeParts);
    }
    mQuitQuestionOpen = false;
}

void cJQUICreateKivo::LeaveForBin() {
    if (mController == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIVXWin> self(this);
    // Any answer other than No and not shown means leaving, so a new answer value would leave as
    // well.
    const int32_t answer = AskToLeave();
    if (answer == kAnswerNo) {
        return;
    }
    if (answer == kAnswerNotShown) {
        LogUnshownQuestion();
        return;
    }
    {
        // The face system is purged only once leaving is certain, and before the mode switch. The
        // block lets the service pointer go before the controller changes mode.
        tFaceSystem faces;
        if (faces != nullptr) {
            faces->PurgeMemory(kPurgeOnLeave);
        }
    }
    // Tested again because the check at the top was made before the modal loop ran.
    if (mController != nullptr) {
        mController->SetUIMode(cIJQUIController::kUIModeKivoBin);
    }
}

} // namespace nPendra
