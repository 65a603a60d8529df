#include "framework/KJMessageCOMDirector.h"

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2NetStandard.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageQueueManager2.h"
#include "framework/VXMessageServer2.h"

cKJMessageCOMDirector::cKJMessageCOMDirector() {
    AddCls(VXCOM_cVXMessageServer2CLSID(), VXCOM_CreatecVXMessageServer2);
    AddCls(VXCOM_cVXMessageQueueManager2CLSID(), VXCOM_CreatecVXMessageQueueManager2);
    AddCls(VXCOM_cKJMessage2StandardCLSID(), VXCOM_CreatecKJMessage2Standard);
    AddCls(VXCOM_cKJMessage2NetStandardCLSID(), VXCOM_CreatecKJMessage2NetStandard);
}

bool cKJMessageCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFrameWork();
    if (framework == nullptr || com == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXSystemService> server;
    if (com->GetClassObject(cVXMessageServer2::kCLSID, cIVXSystemService::kIID, server.AsPPVoidParam())) {
        framework->AddSystemService(server);
    }
    return true;
}

uint32_t cKJMessageCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJMessageCOMDirector* GetKJMessageCOMDirector() {
    // Never destroyed: its parent, the module director, outlives every static object and keeps a pointer to
    // it, so a look-up during process exit must still find it whole.
    static cKJMessageCOMDirector* const sDirector = new cKJMessageCOMDirector();
    return sDirector;
}
