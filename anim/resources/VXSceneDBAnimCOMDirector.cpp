#include "anim/resources/VXSceneDBAnimCOMDirector.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXAnimScene.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelFunction.h"
#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"

namespace nVXSceneDBAnim {

cDllCOMDirector::cDllCOMDirector() {
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeF1CLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeF1);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeF2CLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeF2);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeF3CLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeF3);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeF4CLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeF4);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeQCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeQ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelTypeXYZCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelTypeXYZ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelDataCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelData);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelStrategyCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelStrategy);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelStrategyXYZCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelStrategyXYZ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelStrategyQCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelStrategyQ);
    AddCls(VXCOM_nVXSceneDBAnim_cSharedChannelCubicKeysCLSID(),
           VXCOM_nVXSceneDBAnim_CreatecSharedChannelCubicKeys);
    AddCls(VXCOM_nVXSceneDBAnim_cSharedChannelUniformFramesCLSID(),
           VXCOM_nVXSceneDBAnim_CreatecSharedChannelUniformFrames);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimTargetCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimTarget);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimResourceCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimResource);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimResourceConstCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimResourceConst);
    AddCls(VXCOM_nVXSceneDBAnim_cEventKeyCLSID(), VXCOM_nVXSceneDBAnim_CreatecEventKey);
    AddCls(VXCOM_nVXSceneDBAnim_cEventKeyListCLSID(), VXCOM_nVXSceneDBAnim_CreatecEventKeyList);
    AddCls(VXCOM_nVXSceneDBAnim_cEventChannelCLSID(), VXCOM_nVXSceneDBAnim_CreatecEventChannel);
    AddCls(VXCOM_nVXSceneDBAnim_cAnimSceneCLSID(), VXCOM_nVXSceneDBAnim_CreatecAnimScene);
    AddCls(VXCOM_nVXSceneDBAnim_cCinematicSceneCLSID(), VXCOM_nVXSceneDBAnim_CreatecCinematicScene);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberQCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelUberQ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberXYZCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelUberXYZ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberAttributeCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelUberAttribute);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberOutletQCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletQ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberOutletXYZCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletXYZ);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelUberOutletAttributeCLSID(),
           VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletAttribute);
    AddCls(VXCOM_nVXSceneDBAnim_cSharedChannelFunctionHairCLSID(),
           VXCOM_nVXSceneDBAnim_CreatecSharedChannelFunctionHair);
    AddCls(VXCOM_nVXSceneDBAnim_cChannelFunctionHairCLSID(), VXCOM_nVXSceneDBAnim_CreatecChannelFunctionHair);
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXSceneDBAnim

nVXSceneDBAnim::cDllCOMDirector* GetVXSceneDBAnimCOMDllDirector() {
    static nVXSceneDBAnim::cDllCOMDirector sDirector;
    return &sDirector;
}
