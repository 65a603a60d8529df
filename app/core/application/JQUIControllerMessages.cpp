/*
 * Turns keys, button presses and the canvas close into requests to the controller. Window messages
 * reach DoMessage(cVXMessage&), which gives filtered keys to DoKey; button commands from the
 * screens reach the filter form, which sets gender, age, fitness or the mode. Alt+F4, the quit
 * button and the canvas close ask for kUIModeQuitRequest; OnTick then posts kMsgQuitRequest, and
 * DoQuitRequest asks the question and sets mRequestedMode from the answer.
 */
#include "app/core/application/JQUIController.h"

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessage2.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "restypes/KJCursorManager.h"

// The controller's three message forms: its own window messages, the filter on the screens and the
// reflected canvas close.
namespace nPendra {
namespace {

constexpr uint32_t kKeyEnter = 0x0D;
constexpr uint32_t kKeyF4 = 0x73;
constexpr uint32_t kRestoreCanvas = 0xFFFFFFFF;

bool IsModal() {
    cIVXWinMgr* manager = KJ::WM();
    return manager != nullptr && manager->IsModal();
}

// The next step of the age buttons' cycle: 1, 2, 4, 8, 16 and round again.
uint32_t NextAge(uint32_t age) {
    switch (age) {
    case 1:
        return 2;
    case 2:
        return 4;
    case 8:
        return 16;
    case 16:
        return 1;
    // Age 4 lands here, as does a value outside the cycle: 32 also gives 8.
    default:
        return 8;
    }
}

} // namespace

// In these two modes Alt+F4, the quit button and the canvas close raise no question.
bool cJQUIController::IgnoresQuit() const {
    return mCurrentMode == kUIModeImportProject || mCurrentMode == kUIModeNoScreen;
}

bool cJQUIController::DoMessage(cVXMessage& message) {
    if (message.mType == kMsgQuitRequest) {
        return DoQuitRequest();
    }
    if (message.mType == kWinMsgKeyFilter) {
        bool handled = false;
        // DoKey's return value says whether it decided the key, and handled holds that decision;
        // otherwise the key goes on to the base class.
        if (DoKey(message, handled)) {
            return handled;
        }
    }
    return cVXWin::DoMessage(message);
}

bool cJQUIController::DoKey(cVXMessage& message, bool& handled) {
    // The filter message wraps the real key message: mData3 points to it and mData2 holds its
    // type, so the pointer is checked before the flags behind it are read.
    const auto* key = reinterpret_cast<const cVXMessage*>(message.mData3);
    if (key != nullptr && message.mData2 == kWinMsgKeyDown && (key->mData2 & kKeyFlagAlt) != 0) {
        if (key->mData1 == kKeyEnter) {
            nKJGraphic4::CurrentDeviceToggleFullscreen();
            handled = true;
            return true;
        }
        if (key->mData1 == kKeyF4) {
            if (!IgnoresQuit() && !IsModal() && !IsShutdownPending()) {
                SetUIMode(kUIModeQuitRequest);
            }
            // Alt+F4 counts as handled even when no question is asked, so it does not reach
            // DoSceneKey.
            handled = true;
            return true;
        }
    }
    return DoSceneKey(message, handled);
}

bool cJQUIController::DoMessage(cIVXWin*, cVXMessage& message) {
    if (message.mType != kWinMsgCommand || message.mData1 != kCmdButtonPressed) {
        return false;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = GetPreviewKivo();
    switch (static_cast<uint32_t>(message.mData2)) {
    case 0x201:
        SetGender(1);
        return false;
    case 0x202:
        SetGender(2);
        return false;
    case 0x211:
    case 0x212:
        if (preview != nullptr) {
            // Gender 1 becomes 2 and any other value becomes 1, whichever of the two buttons was
            // pressed.
            SetGender(preview->Gender() == 1 ? 2 : 1);
        }
        return false;
    case 0x301:
        SetAge(1);
        return false;
    case 0x302:
        SetAge(2);
        return false;
    case 0x303:
        SetAge(4);
        return false;
    case 0x304:
        SetAge(8);
        return false;
    case 0x305:
        SetAge(16);
        return false;
    case 0x311:
    case 0x312:
    case 0x313:
    case 0x314:
    case 0x315:
        // The five buttons share one action: the next age follows from the preview's age, not from
        // the button. At age 2 each of them asks for 4.
        if (preview != nullptr) {
            SetAge(NextAge(preview->Age()));
        }
        return false;
    case 0x401:
        SetFitnessLevel(0);
        return false;
    case 0x402:
        SetFitnessLevel(2);
        return false;
    case 0x411:
    case 0x412:
        if (preview != nullptr) {
            // Level 0 becomes 2 and any other becomes 0, so a level of 1 goes to 0.
            SetFitnessLevel(preview->FitnessLevel() == 0 ? 2 : 0);
        }
        return false;
    case kMannequinButtonID:
        if (mCurrentMode != kUIModeMannequinBin) {
            SetUIMode(kUIModeMannequinBin);
        }
        return false;
    case kQuitButtonID:
        // A quit already asked for or confirmed is not asked again.
        if (!IgnoresQuit() && !IsShutdownPending()) {
            SetUIMode(kUIModeQuitRequest);
        }
        return true;
    case 0x50A:
    case 0x50B:
        // The turn buttons are polled while the frame is drawn.
        return true;
    default:
        return false;
    }
}

bool cJQUIController::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kMsgCanvasClose) {
        return false;
    }
    cKJAutoRefCount<cIVXMessage2Standard> standard;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()) ||
        standard == nullptr || standard->GetData1() != kCanvasCloseAttribute) {
        return false;
    }
    if (IgnoresQuit()) {
        return true;
    }
    if (!IsShutdownPending()) {
        cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>
            canvas;
        // A minimised canvas is restored first so that the question, or a dialog already open, can
        // be seen.
        if (canvas != nullptr && canvas->IsMinimized()) {
            canvas->Show(kRestoreCanvas);
        }
        if (!IsModal()) {
            SetUIMode(kUIModeQuitRequest);
        }
    }
    return true;
}

bool cJQUIController::DoQuitRequest() {
    if (cIVXWinMgr* manager = KJ::WM()) {
        if (cIVXCursorManager* cursors = manager->GetCursorManager()) {
            cursors->ShowCursor();
        }
    }
    PrepareSceneForDialog();
    // Answer 1 puts the current mode back, so OnTick finds nothing to switch; another answer asks
    // for kUIModeQuit, which OnTick passes to SwitchMode and its quit sequence.
    mRequestedMode = AskQuitQuestion() == 1 ? mCurrentMode : kUIModeQuit;
    return true;
}

} // namespace nPendra
