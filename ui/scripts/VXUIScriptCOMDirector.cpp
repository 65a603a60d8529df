/*
 * Registers the creators of the four UI-script classes and, when the director is started, makes
 * the script service and adds it to the framework.
 */
#include "ui/scripts/VXUIScriptCOMDirector.h"

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptableControlSet.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/VXWinCustom.h"

cVXUIScriptCOMDirector::cVXUIScriptCOMDirector() {
    AddCls(cVXUIScriptService::kCLSID, cVXUIScriptService::Create);
    AddCls(cVXScriptableControlSet::kCLSID, cVXScriptableControlSet::Create);
    AddCls(cVXLegacyControl::kCLSID, cVXLegacyControl::Create);
    AddCls(cVXWinCustom::kCLSID, cVXWinCustom::Create);
}

uint32_t cVXUIScriptCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXUIScriptCOMDirector::OnStart(cIVXCOM* com) {
    cKJCOMDllDirector::OnStart(com);
    cKJAutoRefCount<cIVXSystemService> service;
    cIVXFrameWork* framework = KJGetFramework();
    // Without a framework, or when the service cannot be made, nothing is added and the start
    // still reports success. The constructor has already registered the class that GetClassObject
    // needs here.
    if (framework != nullptr &&
        GetClassObject(cVXUIScriptService::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam())) {
        framework->AddSystemService(service);
    }
    return true;
}

cVXUIScriptCOMDirector* GetVXUIScriptCOMDirector() {
    static cVXUIScriptCOMDirector sDirector;
    return &sDirector;
}
