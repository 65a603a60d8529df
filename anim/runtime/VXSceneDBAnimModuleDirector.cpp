#include "anim/runtime/VXSceneDBAnimModuleDirector.h"

#include "anim/runtime/VXActiveAnimAttribute.h"
#include "anim/runtime/VXActiveAnimEvent.h"
#include "anim/runtime/VXActiveAnimIK.h"
#include "anim/runtime/VXActiveAnimLoco.h"
#include "anim/runtime/VXActiveAnimLookAt.h"
#include "anim/runtime/VXActiveAnimSkeletal.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/VXEventHandler.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/VXLocoCycle.h"
#include "anim/runtime/VXLocoSet.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"

namespace nVXSceneDBAnim {

cModuleCOMDirector::cModuleCOMDirector() {
    AddCls(VXCOM_nVXSceneDBAnim_cEventHandlerCLSID(), VXCOM_nVXSceneDBAnim_CreatecEventHandler);
    AddCls(VXCOM_nVXSceneDBAnim_cIKChainCLSID(), VXCOM_nVXSceneDBAnim_CreatecIKChain);
    AddCls(VXCOM_nVXSceneDBAnim_cIKTargetCLSID(), VXCOM_nVXSceneDBAnim_CreatecIKTarget);
    AddCls(VXCOM_nVXSceneDBAnim_cIKStrategy7DOFCLSID(), VXCOM_nVXSceneDBAnim_CreatecIKStrategy7DOF);
    AddCls(VXCOM_nVXSceneDBAnim_cIKStrategyLookAtCLSID(), VXCOM_nVXSceneDBAnim_CreatecIKStrategyLookAt);
    AddCls(VXCOM_nVXSceneDBAnim_cWayPointCLSID(), VXCOM_nVXSceneDBAnim_CreatecWayPoint);
    AddCls(VXCOM_nVXSceneDBAnim_cPathStrategyLinearCLSID(), VXCOM_nVXSceneDBAnim_CreatecPathStrategyLinear);
    AddCls(VXCOM_nVXSceneDBAnim_cPathStrategyCubicCLSID(), VXCOM_nVXSceneDBAnim_CreatecPathStrategyCubic);
    AddCls(VXCOM_nVXSceneDBAnim_cPathStrategyInPlaceCLSID(), VXCOM_nVXSceneDBAnim_CreatecPathStrategyInPlace);
    AddCls(VXCOM_nVXSceneDBAnim_cPathCLSID(), VXCOM_nVXSceneDBAnim_CreatecPath);
    AddCls(VXCOM_nVXSceneDBAnim_cPathDataLinearCLSID(), VXCOM_nVXSceneDBAnim_CreatecPathDataLinear);
    AddCls(VXCOM_nVXSceneDBAnim_cPathDataCubicCLSID(), VXCOM_nVXSceneDBAnim_CreatecPathDataCubic);
    AddCls(VXCOM_nVXSceneDBAnim_cBlendFunction2CLSID(), VXCOM_nVXSceneDBAnim_CreatecBlendFunction2);
    AddCls(VXCOM_nVXSceneDBAnim_cBlendIntervalCLSID(), VXCOM_nVXSceneDBAnim_CreatecBlendInterval);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoRequestAnimCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoRequestAnim);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoRequestLocoCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLoco);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoRequestLookAtCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLookAt);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoHandlerAnimCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerAnim);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoHandlerLocoCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerLoco);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoHandlerIKCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerIK);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoHandlerEventCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerEvent);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimSkeletalCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimSkeletal);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimLocoCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimLoco);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimAttributeCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimAttribute);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimIKCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimIK);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimLookAtCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimLookAt);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimCameraCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimCamera);
    AddCls(VXCOM_nVXSceneDBAnim_cActiveAnimEventCLSID(), VXCOM_nVXSceneDBAnim_CreatecActiveAnimEvent);
    AddCls(VXCOM_nVXSceneDBAnim_cLocoCycleCLSID(), VXCOM_nVXSceneDBAnim_CreatecLocoCycle);
    AddCls(VXCOM_nVXSceneDBAnim_cLocoSetCLSID(), VXCOM_nVXSceneDBAnim_CreatecLocoSet);
    AddCls(VXCOM_nVXSceneDBAnim_cChoreoQueueCLSID(), VXCOM_nVXSceneDBAnim_CreatecChoreoQueue);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimTimerCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimTimer);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimManagerCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimManager);
}

uint32_t cModuleCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXSceneDBAnim

nVXSceneDBAnim::cModuleCOMDirector* GetVXSceneDBAnimModuleCOMDllDirector() {
    static nVXSceneDBAnim::cModuleCOMDirector sDirector;
    return &sDirector;
}
