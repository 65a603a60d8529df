#include "ui/core/library/VXWinCOMDirector.h"

#include <new>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/core/KJWinKeyAccelerator.h"
#include "ui/core/VXRealtimeDebugDisplay.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinDebugDisplay.h"
#include "ui/core/VXWinDragAndDropManager.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/core/VXWinMgrW32.h"
#include "ui/core/VXWinToolTipMgr.h"
#include "ui/core/library/VXWin32COMDirector.h"
#include "ui/core/library/VXWinIMECandidateList.h"
#include "ui/core/library/VXWinIMEComposition.h"
#include "ui/core/library/VXWinIMEProxy.h"
#include "ui/views/VXWinViewsCOMDirector.h"

namespace {

// Makes the class as a system service and hands it to the framework, which keeps its own reference.
// `prepare` sees the service before it is added.
void AddService(cIVXCOM* com, cIVXFrameWork* framework, uint32_t clsid, void (*prepare)(cIVXSystemService*)) {
    cKJAutoRefCount<cIVXSystemService> service;
    if (!com->GetClassObject(clsid, cIVXSystemService::kIID, service.AsPPVoidParam()) || service == nullptr) {
        return;
    }
    if (prepare != nullptr) {
        prepare(service);
    }
    framework->AddSystemService(service);
}

// Without a message-box class in the registry the manager still shows the controls' message box.
void InstallMsgBoxFallback(cIVXSystemService* service) {
    if (auto* manager = dynamic_cast<cVXWinMgrBase*>(service)) {
        manager->SetMsgBoxFallback(&cVXWinMsgBox::CreateForWindowManager);
    }
}

} // namespace

cVXWinCOMDirector::cVXWinCOMDirector() {
    AddDirector(GetVXWin32COMDllDirector());
    AddDirector(GetVXWinControlsCOMDllDirector());
    AddDirector(GetVXWinViewsCOMDllDirector());
    // The window core's rows, in the order of the library's class table; the controls' and the views'
    // rows come from their directors.
    AddCls(cVXWinDragAndDropManager::kCLSID, CreatecVXWinDragAndDropManager);
    AddCls(cVXWinToolTipMgr::kCLSID, cVXWinToolTipMgr::CreateNewObject);
    AddCls(cVXWin::kCLSID, CreateVXWin);
    AddCls(cKJWinKeyAccelerator::kCLSID, CreatecVXWinKeyAccelerator);
    AddCls(cVXRealtimeDebugDisplay::kCLSID, cVXRealtimeDebugDisplay::CreateNewObject);
    AddCls(cVXWinDebugDisplay::kCLSID, cVXWinDebugDisplay::CreateNewObject);
    AddCls(cVXWinIMEProxy::kCLSID, cVXWinIMEProxy::CreateNewObject);
    AddCls(cVXWinIMEComposition::kCLSID, cVXWinIMEComposition::CreateNewObject);
    AddCls(cVXWinIMECandidateList::kCLSID, cVXWinIMECandidateList::CreateNewObject);
}

bool cVXWinCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr) {
        return true;
    }
    framework->AddHook(static_cast<cIVXFrameWorkHooks*>(this));
    if (com == nullptr) {
        return true;
    }
    // The framework starts them by priority afterwards: the manager first, the factory last.
    AddService(com, framework, cVXWinMgrW32::kCLSID, InstallMsgBoxFallback);
    AddService(com, framework, cVXWinCtrlMgr::kCLSID, nullptr);
    return true;
}

uint32_t cVXWinCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXWinCOMDirector::PreFrameWorkInit() {
    return true;
}

bool cVXWinCOMDirector::PostSystemServiceShutdown() {
    return true;
}

cIVXUnknown* cVXWinCOMDirector::CreatecVXWinDragAndDropManager() {
    return static_cast<cIVXSystemService*>(new (std::nothrow) cVXWinDragAndDropManager());
}

cIVXUnknown* cVXWinCOMDirector::CreateVXWin() {
    return static_cast<cIVXWin*>(new (std::nothrow) cVXWin());
}

cIVXUnknown* cVXWinCOMDirector::CreatecVXWinKeyAccelerator() {
    return static_cast<cIVXWinKeyAccelerator*>(new (std::nothrow) cKJWinKeyAccelerator());
}

cKJCOMDllDirector* GetVXWinCOMDllDirector() {
    static cVXWinCOMDirector sDirector;
    return &sDirector;
}
