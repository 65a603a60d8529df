/*
 * Makes the project classes available by class id and puts the project system among the
 * framework's services. The constructor fills the class table with pairs of class id and creation
 * function, so it is in place before OnStart asks for the project system by its id. A single
 * static instance serves the process.
 */
#include "app/projects/JQProjectsCOMDirector.h"

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectMeshOverlay.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

namespace nPendra {

// A project kind has to be listed here with its creation function to be created through this
// director.
cJQProjectsCOMDirector::cJQProjectsCOMDirector() {
    AddCls(VXCOM_nPendra_cJQProjectCLSID(), VXCOM_nPendra_CreatecJQProject);
    AddCls(VXCOM_nPendra_cJQProjectSystemCLSID(), VXCOM_nPendra_CreatecJQProjectSystem);
    AddCls(VXCOM_nPendra_cJQProjectSkinCLSID(), VXCOM_nPendra_CreatecJQProjectSkin);
    AddCls(VXCOM_nPendra_cJQProjectSkinToneCLSID(), VXCOM_nPendra_CreatecJQProjectSkinTone);
    AddCls(VXCOM_nPendra_cJQProjectEyeColorCLSID(), VXCOM_nPendra_CreatecJQProjectEyeColor);
    AddCls(VXCOM_nPendra_cJQProjectHairCLSID(), VXCOM_nPendra_CreatecJQProjectHair);
    AddCls(VXCOM_nPendra_cJQProjectTextureOverlayCLSID(), VXCOM_nPendra_CreatecJQProjectTextureOverlay);
    AddCls(VXCOM_nPendra_cJQProjectMeshOverlayCLSID(), VXCOM_nPendra_CreatecJQProjectMeshOverlay);
}

uint32_t cJQProjectsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cJQProjectsCOMDirector::OnStart(cIVXCOM* com) {
    cKJCOMDllDirector::OnStart(com);
    // Without a COM object from the caller the global one is used. If that, the framework or the
    // service is missing, nothing is added and the start still counts as successful.
    cIVXCOM* factory = com != nullptr ? com : VXCOM();
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXSystemService> service;
    if (factory != nullptr && framework != nullptr &&
        factory->GetClassObject(cJQProjectSystem::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam())) {
        framework->AddSystemService(service);
    }
    return true;
}

cKJCOMDllDirector* GetJQProjectsCOMDirector() {
    static cJQProjectsCOMDirector sDirector;
    return &sDirector;
}

} // namespace nPendra
