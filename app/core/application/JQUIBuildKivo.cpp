/*
 * Sets up one framed screen and turns its button presses into mode requests to the UI controller.
 * Init must run first, as it supplies the controller that VXOnCommand uses.
 */
#include "app/core/application/JQUIBuildKivo.h"

#include "app/core/JQUIController.h"
#include "app/core/application/internal/JQUIScreenSupport.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

bool cJQUIBuildKivo::Init() {
    if (mInitialised) {
        return true;
    }
    // cVXWin::Init runs first, as an argument. A failed set-up leaves mInitialised false, so Init
    // can be called again.
    mInitialised = nScreens::SetUpFramedScreen(this, cVXWin::Init(), kBuildScript, mUIController);
    return mInitialised;
}

bool cJQUIBuildKivo::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != nScreens::kCmdButtonPressed) {
        return false;
    }
    cIJQUIController::eUIModes mode;
    switch (value) {
    case 0x502:
        // This screen's own toggle: pressing it again must not release it.
        nsVXWinUtils::SetButtonToggleState(this, 0x502, true);
        return true;
    case 0x503:
        mode = cIJQUIController::kUIModeParts;
        break;
    case 0xD002:
        mode = cIJQUIController::kUIModePackageKivo;
        break;
    case 0xD003:
        mode = cIJQUIController::kUIModeKivoBin;
        break;
    case 0xD004:
        mode = cIJQUIController::kUIModeMain;
        break;
    default:
        return false;
    }
    // Without a controller the press changes no mode but still counts as handled.
    if (mUIController != nullptr) {
        mUIController->SetUIMode(mode);
    }
    return true;
}

} // namespace nPendra
