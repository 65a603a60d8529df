#include "app/core/application/JQAppFW.h"

#include "app/core/application/JQAppFWCOMDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXClipboardManager.h"
#include "framework/VXCOM.h"
#include "framework/VXFileSystem.h"
#include "framework/VXFrameWork.h"
#include "framework/VXRegistry.h"
#include "framework/VXTimerService.h"
#include "net/KJNetManager.h"
#include "net/KJNetSSLManager.h"
#include "net/web/QVWebService.h"
#include "system/KJCallbackSystemService.h"
#include "system/VXAllocatorService.h"
#include "system/VXLogService.h"
#include "text/VXPropertyManager.h"
#include "ui/scripts/VXLegacyControl.h"

namespace nPendra {

namespace {

// Adds a new service through its system-service view; the framework keeps its own reference, and the one
// it refuses (a duplicate id) goes with the holder.
template <typename tService> void AddNewService(cIVXFrameWork* framework, tService* made) {
    cKJAutoRefCount<tService> service(made);
    if (framework != nullptr && service != nullptr) {
        framework->AddSystemService(static_cast<cIVXSystemService*>(service.operator tService*()));
    }
}

} // namespace

void cJQAppFW::AddApplicationServicesHere() {
    cIVXFrameWork* framework = FrameWork();
    AddNewService(framework, new cVXAllocatorService());
    AddNewService(framework, new cKJNetManager());
    AddNewService(framework, new cKJNetSSLManager());
    {
        cKJAutoRefCount<nVXLog::cService> log(new nVXLog::cService());
        log->SetReporterEnabled("AppDebugger", false);
        AddNewService(framework, log.operator nVXLog::cService*());
    }
    AddNewService(framework, new cVXPropertyManager());
    AddNewService(framework, new cVXTimerService());
    AddNewService(framework, new cVXFileSystem());
    // The folders exist once the file system does, and logging needs them for its settings and files.
    directory_accessor_setup();
    SetupLogging();
    AddNewService(framework, new cVXRegistry());
    AddNewService(framework, new cVXClipboardManager());
    AddNewService(framework, new cQVWebService());
    AddNewService(framework, new cKJCallbackSystemService());
}

void cJQAppFW::AddCOMDirectorsHere() {
    cJQAppFWCOMDirector* director = cJQAppFWCOMDirector::Get();
    // A second framework in the same process starts the director again but does not chain it twice.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(director), true);
    (void)sChained;
    director->OnStart(VXCOM());
    // The editor's own texts for three packaging strings of the UI scripts; the installer has none.
    SetScriptStringSubstitution(&EditorScriptStringSubstitution);
}

} // namespace nPendra
