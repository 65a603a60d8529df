#include "app/core/application/JQAppFWCOMDirector.h"

#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "app/projects/JQProjectsCOMDirector.h"
#include "app/screens/upload/JQLoginBox.h"
#include "cmdparser/VXCommandParserCOMDirector.h"
#include "draw/draw2d/VXDraw2DCOMDirector.h"
#include "event/VXEventCOMDirector.h"
#include "family/charcore/QVMKRCOMDirector.h"
#include "family/common/QVCommonCOMDirector.h"
#include "family/common/system/QVCommonSystemCOMDirector.h"
#include "family/common/ui/QVWinCalloutBox.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "files/KJFile.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessageCOMDirector.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "net/web/QVUICommonCOMDirector.h"
#include "numerics/VXCompGeomCOMDirector.h"
#include "numerics/VXNumericsCOMDirector.h"
#include "resdb/VXPropertySetResourceFactory.h"
#include "scenegraph/module/VXSGModuleDirector.h"
#include "text/KJLanguageManagerService.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"

namespace nPendra {

namespace {

// The application's own rows: a new object with a count of 0, handed out through the side that owns the
// count.
cIVXUnknown* CreateLanguageManager() {
    return static_cast<cIVXSystemService*>(new cKJLanguageManager());
}
cIVXUnknown* CreateMessageServer() {
    return static_cast<cIVXSystemService*>(new cVXMessageServer());
}
cIVXUnknown* CreateFile() {
    return new cKJFile();
}
cIVXUnknown* CreateCalloutBox() {
    return static_cast<cIVXWin*>(new cQVWinCalloutBox());
}
cIVXUnknown* CreatePropertySetFactory() {
    return static_cast<cKJUnknownMT*>(new cVXPropertySetFactory());
}

struct tClassRow {
    uint32_t clsid;
    cKJCOMDllDirector::CreateObjectFunction create;
};

// The project classes (0xECA398A7, 0xECA3A0A8, 0x6CC631BF, 0x6CC603F8, 0x6D1BA05D, 0x8CC631E2, 0xACC63204,
// 0xECC6313D) are the projects director's rows, which this director adopts as a child.
const tClassRow kClassRows[] = {
    {cKJLanguageManager::kCLSID, CreateLanguageManager},
    {cVXMessageServer::kCLSID, CreateMessageServer},
    {cKJFile::kCLSID, CreateFile},
    {cJQSceneFactoryService::kCLSID, VXCOM_nPendra_CreatecJQSceneFactoryService},
    {cQVWinCalloutBox::kCLSID, CreateCalloutBox},
    {cVXPropertySetFactory::kCLSID, CreatePropertySetFactory},
    {cJQLoginBox::kCLSID, VXCOM_nPendra_CreatecJQLoginBox},
};

// Creates the class through `com`, asks it for its system-service view and adds that to the framework.
void AddServiceOfClass(cIVXCOM* com, cIVXFrameWork* framework, uint32_t clsid) {
    cKJAutoRefCount<cIVXSystemService> service;
    if (com != nullptr) {
        com->GetClassObject(clsid, cIVXSystemService::kIID, service.AsPPVoidParam());
    }
    // The framework refuses an empty service.
    framework->AddSystemService(service);
}

} // namespace

cJQAppFWCOMDirector::cJQAppFWCOMDirector() {
    AddDirector(GetKJCompGeomCOMDllDirector());
    AddDirector(GetVXGraphic4COMDllDirector());
    AddDirector(GetVXGraphic4Draw2DCOMDllDirector());
    AddDirector(GetKJNumericsCOMDllDirector());
    AddDirector(GetVXSceneGraphCOMDllDirector());
    // The scene-graph service reads its material scripts with the command parser's file parser.
    AddDirector(GetVXCommandParserCOMDllDirector());
    AddDirector(GetVXSceneDBAnimCOMDllDirector());
    // The game family's common directors, split over the libraries that hold their classes.
    nQVCommonSystem::AddCommonDirectors(this);
    AddDirector(GetQVUICommonCOMDirector());
    AddDirector(GetQVMKRCOMDirector());
    AddDirector(GetQVPersistCOMDirector());
    AddDirector(GetVXExpatCOMDirector());
    AddDirector(GetVXScriptCOMDirector());
    AddDirector(GetVXUIScriptCOMDirector());
    AddDirector(cVXToolsCOMDirector::Get());
    AddDirector(GetVXWinCOMDllDirector());
    AddDirector(GetVXXmlUtilsCOMDirector());
    AddDirector(GetEventCOMDirector());
    AddDirector(GetJQProjectsCOMDirector());
    for (const tClassRow& row : kClassRows) {
        AddCls(row.clsid, row.create);
    }
    AddDirector(GetKJMessageCOMDirector());
}

cJQAppFWCOMDirector* cJQAppFWCOMDirector::Get() {
    static cJQAppFWCOMDirector sDirector;
    return &sDirector;
}

uint32_t cJQAppFWCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cJQAppFWCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr) {
        return true;
    }
    cIVXCOM* objects = VXCOM() != nullptr ? VXCOM() : com;
    GetKJMessageCOMDirector()->OnStart(com);
    AddServiceOfClass(objects, framework, kLanguageManagerCLSID);
    AddServiceOfClass(objects, framework, kMessageServerCLSID);

    cKJCOMDllDirector* const started[] = {
        GetEventCOMDirector(),           GetQVPersistCOMDirector(),
        GetVXGraphic4COMDllDirector(),   GetVXGraphic4Draw2DCOMDllDirector(),
        GetVXSceneGraphCOMDllDirector(), GetVXSceneDBAnimCOMDllDirector(),
        GetVXExpatCOMDirector(),         GetQVMKRCOMDirector(),
        GetQVCommonCOMDirector(),        GetVXWinCOMDllDirector(),
        GetVXScriptCOMDirector(),        GetVXUIScriptCOMDirector(),
    };
    for (cKJCOMDllDirector* director : started) {
        director->OnStart(com);
    }

    AddServiceOfClass(objects, framework, kDragAndDropManagerCLSID);
    // Starting the projects director adds the project system, here and only here.
    GetJQProjectsCOMDirector()->OnStart(com);
    AddServiceOfClass(objects, framework, kSceneFactoryServiceCLSID);
    return true;
}

} // namespace nPendra
