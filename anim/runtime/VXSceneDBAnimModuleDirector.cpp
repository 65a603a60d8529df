#include "anim/runtime/VXSceneDBAnimModuleDirector.h"

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/VXEventHandler.h"

namespace nVXSceneDBAnim {

cModuleCOMDirector::cModuleCOMDirector() {
    AddCls(VXCOM_nVXSceneDBAnim_cEventHandlerCLSID(), VXCOM_nVXSceneDBAnim_CreatecEventHandler);
    AddCls(VXCOM_nVXSceneDBAnim_cBlendFunction2CLSID(), VXCOM_nVXSceneDBAnim_CreatecBlendFunction2);
    AddCls(VXCOM_nVXSceneDBAnim_cBlendIntervalCLSID(), VXCOM_nVXSceneDBAnim_CreatecBlendInterval);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoRequestAnimCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoRequestAnim);
}

uint32_t cModuleCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXSceneDBAnim

nVXSceneDBAnim::cModuleCOMDirector* GetVXSceneDBAnimModuleCOMDllDirector() {
    static nVXSceneDBAnim::cModuleCOMDirector sDirector;
    return &sDirector;
}
