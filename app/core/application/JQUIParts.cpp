/*
 * Shows a menu of two panels in one window and turns its buttons into panel swaps or mode
 * requests. SetSubMode has to be called before Init, which reads the flag once to open on the
 * parts panel. The SetUIMode of this class takes a panel, whereas the controller's takes a program
 * mode.
 */
#include "app/core/application/JQUIParts.h"

#include "app/core/JQUIController.h"
#include "app/core/application/internal/JQUIScreenSupport.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

bool cJQUIParts::Init() {
    if (mInitialised) {
        return true;
    }
    mInitialised = nScreens::SetUpFramedScreen(this, cVXWin::Init(), kPartsScript, mUIController);
    if (mSubMode) {
        SetUIMode(kPartsPanel);
    }
    return mInitialised;
}

void cJQUIParts::SetUIMode(uint32_t panel) {
    // Both panels are looked up before anything changes, so if one is missing the screen stays as
    // it is, without a fade.
    cIVXWin* top = GetChildWindowFromIDRecursive(kTopPanelID);
    cIVXWin* parts = GetChildWindowFromIDRecursive(kPartsPanelID);
    if (top == nullptr || parts == nullptr) {
        return;
    }
    if (mUIController != nullptr) {
        mUIController->Fade();
    }
    if (panel == kPartsPanel) {
        parts->ShowWindow();
        top->HideWindow();
    } else if (panel == kTopPanel) {
        top->ShowWindow();
        parts->HideWindow();
    }
}

void cJQUIParts::SetSubMode(bool partsPanel) {
    mSubMode = partsPanel;
}

// Buttons handled on this screen return from inside the switch; the others leave it with a mode
// for the controller. Without a controller the press still counts as handled.
bool cJQUIParts::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != nScreens::kCmdButtonPressed) {
        return false;
    }
    cIJQUIController::eUIModes mode;
    switch (value) {
    case 0x502:
        mode = cIJQUIController::kUIModeBuildKivo;
        break;
    case 0x503:
        // This screen's own toggle: pressing it again must not release it.
        nsVXWinUtils::SetButtonToggleState(this, 0x503, true);
        return true;
    case 0x1111:
        SetUIMode(kPartsPanel);
        return true;
    case 0x1112:
        mode = cIJQUIController::kUIModeLoadProject;
        break;
    case 0x1113:
        mode = cIJQUIController::kUIModeMain;
        break;
    case 0x1211:
        mode = cIJQUIController::kUIModeSelectGenetic;
        break;
    case 0x1212:
        mode = cIJQUIController::kUIModeSelectFullFace4;
        break;
    case 0x1213:
        mode = cIJQUIController::kUIModeSelectClothing;
        break;
    case 0x1214:
        SetUIMode(kTopPanel);
        return true;
    default:
        return false;
    }
    if (mUIController != nullptr) {
        mUIController->SetUIMode(mode);
    }
    return true;
}

} // namespace nPendra
