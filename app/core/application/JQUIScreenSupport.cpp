/*
 * Gives the top screens their shared steps: looking up the UI controller, running UI scripts and
 * setting the cursor. SetUpFramedScreen joins the first two in a fixed order, because the frame
 * script makes the window that the screen's own script is loaded into. Without a controller the
 * windows are still built, and the lighting, button and camera steps drop out.
 */
#include "app/core/application/internal/JQUIScreenSupport.h"

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"

namespace nPendra::nScreens {

cIJQUIController* FindUIController() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    // Holds its reference only until the return, so callers get a controller that they must not
    // release.
    cKJAutoRefCount<cIJQAppFW> appFW;
    if (application == nullptr || !application->QueryInterface(cIJQAppFW::kIID, appFW.AsPPVoidParam()) ||
        appFW == nullptr) {
        return nullptr;
    }
    return appFW->GetUIController();
}

bool LoadScript(uint32_t scriptId, cIVXWin* parent) {
    constexpr bool kUseResolution = true;
    return parent != nullptr && nQVUI::LoadUIScript(scriptId, parent, nullptr, nullptr, kUseResolution);
}

bool SetUpFramedScreen(cIVXWin* screen, bool windowReady, uint32_t screenScript,
                       cIJQUIController*& controller) {
    constexpr uint32_t kAdult = 8;
    constexpr uint32_t kFemale = 2;
    constexpr uint32_t kBody = 8;
    if (controller == nullptr) {
        controller = FindUIController();
    }
    if (controller != nullptr) {
        controller->SetLightingState(false);
    }
    // The load stands left of the or, so it runs even when windowReady is already true.
    bool ready = LoadScript(kFrameScript, screen) || windowReady;
    if (cIVXWin* area = screen->GetChildWindowFromIDRecursive(kScreenAreaID)) {
        // Also loads first; one success among the three makes the result true.
        ready = LoadScript(screenScript, area) || ready;
    }
    if (controller != nullptr) {
        controller->EnableAgeGenderButtons(false);
        controller->SetLookatTarget(kAdult, kFemale, kBody);
    }
    return ready;
}

void SetCursor(uint32_t cursorId) {
    cIVXWinMgr* manager = KJ::WM();
    if (cIVXCursorManager* cursors = manager != nullptr ? manager->GetCursorManager() : nullptr) {
        cursors->SetCursor(cursorId);
    }
}

} // namespace nPendra::nScreens
