#include "installer/internal/InstallerWindowSupport.h"

#include <cstdio>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "installer/InstallerApp.h"
#include "resdb/VXPersistResourceKey.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// What the three windows share: the run of their scripts and the messages of their buttons.
namespace nInstallerWindows {

bool RunWindowScript(cIVXWin* window, uint32_t instance, cKJAutoRefCount<cIVXUnknown>& controls) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam()) ||
        service == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXUILegacyScriptService> legacy;
    if (service->QueryInterface(cIVXUILegacyScriptService::kIID, legacy.AsPPVoidParam()) &&
        legacy != nullptr) {
        // The script's top-level controls become this window's children.
        legacy->SetLegacyParent(window);
        legacy->SetLegacyWinProc(nullptr);
    }
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() =
        service->ExecuteScriptResource(cVXPersistResourceKey(0, kInstallerScriptGroup, instance, 0));
    if (set == nullptr) {
        return false;
    }
    // The windows outlive the set: they are the window's children from now on.
    set->SetOwnControls(false);
    controls = static_cast<cIVXUnknown*>(set);
    // A test of the real program learns from this line which window it shows.
    std::fprintf(stderr, "Parcelor: INFO: window 0x%08X shown\n", unsigned(instance));
    std::fflush(stderr);
    return true;
}

// Posts a message of the application object's to the back of the first-generation queue.
void PostToApplication(uint32_t type) {
    if (cIVXMessageServer* messages = KJ::MS()) {
        messages->MessagePost(cVXMessage{type, 0, 0, 0}, false);
    }
}

bool IsControlCommand(const cVXMessage& message, uint32_t& control) {
    if (message.mType != cIVXWin::kWinMsgCommand || message.mData1 != kControlCommand) {
        return false;
    }
    control = uint32_t(message.mData2);
    return true;
}

} // namespace nInstallerWindows
