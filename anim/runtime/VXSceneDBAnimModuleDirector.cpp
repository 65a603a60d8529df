#include "anim/runtime/VXSceneDBAnimModuleDirector.h"

#include <algorithm>

#include "anim/resources/VXSceneDBAnimCOMDirector.h"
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
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistBinaryReader.h"
#include "system/KJStd.h"

namespace nVXSceneDBAnim {

namespace {

constexpr const char* kLogGroup = "SceneDBAnim";
constexpr int32_t kErrorLevel = 2;
constexpr bool kPersisted = true;
constexpr bool kNotPersisted = false;

// Persisted rows are the classes stored in records: the IK chains, targets and strategies of the
// resources, and the queue and manager as node extensions.
const nVXSceneGraph::tClassEntry kRuntimeClasses[] = {
    {1, cSceneDBAnimSystem::kCLSID, VXCOM_nVXSceneDBAnim_CreatecSceneDBAnimSystem, kNotPersisted},
    {15, cEventHandler::kCLSID, VXCOM_nVXSceneDBAnim_CreatecEventHandler, kNotPersisted},
    {19, cIIKChain::kCLSID, VXCOM_nVXSceneDBAnim_CreatecIKChain, kPersisted},
    {20, cIIKTarget::kCLSID, VXCOM_nVXSceneDBAnim_CreatecIKTarget, kPersisted},
    {21, cIKStrategy7DOF::kCLSID, VXCOM_nVXSceneDBAnim_CreatecIKStrategy7DOF, kPersisted},
    {22, cIKStrategyLookAt::kCLSID, VXCOM_nVXSceneDBAnim_CreatecIKStrategyLookAt, kPersisted},
    {30, cWayPoint::kCLSID, VXCOM_nVXSceneDBAnim_CreatecWayPoint, kNotPersisted},
    {31, cPathStrategyLinear::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPathStrategyLinear, kNotPersisted},
    {32, cPathStrategyCubic::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPathStrategyCubic, kNotPersisted},
    {33, cPathStrategyInPlace::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPathStrategyInPlace, kNotPersisted},
    {34, cPath::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPath, kNotPersisted},
    {35, cPathDataLinear::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPathDataLinear, kNotPersisted},
    {36, cPathDataCubic::kCLSID, VXCOM_nVXSceneDBAnim_CreatecPathDataCubic, kNotPersisted},
    {37, cActiveAnimCamera::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimCamera, kNotPersisted},
    {38, cActiveAnimSkeletal::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimSkeletal, kNotPersisted},
    {39, cActiveAnimLoco::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimLoco, kNotPersisted},
    {40, cActiveAnimAttribute::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimAttribute, kNotPersisted},
    {41, cActiveAnimIK::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimIK, kNotPersisted},
    {42, cActiveAnimLookAt::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimLookAt, kNotPersisted},
    {43, cActiveAnimEvent::kCLSID, VXCOM_nVXSceneDBAnim_CreatecActiveAnimEvent, kNotPersisted},
    {44, cLocoCycle::kCLSID, VXCOM_nVXSceneDBAnim_CreatecLocoCycle, kNotPersisted},
    {45, cLocoSet::kCLSID, VXCOM_nVXSceneDBAnim_CreatecLocoSet, kNotPersisted},
    {51, cBlendFunction2::kCLSID, VXCOM_nVXSceneDBAnim_CreatecBlendFunction2, kNotPersisted},
    {52, cBlendInterval::kCLSID, VXCOM_nVXSceneDBAnim_CreatecBlendInterval, kNotPersisted},
    {53, cChoreoRequestAnim::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoRequestAnim, kNotPersisted},
    {54, cChoreoRequestLoco::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLoco, kNotPersisted},
    {55, cChoreoRequestLookAt::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLookAt, kNotPersisted},
    {56, cChoreoHandlerAnim::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerAnim, kNotPersisted},
    {57, cChoreoHandlerLoco::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerLoco, kNotPersisted},
    {58, cChoreoHandlerIK::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerIK, kNotPersisted},
    {59, cChoreoHandlerEvent::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoHandlerEvent, kNotPersisted},
    {60, cChoreoQueue::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChoreoQueue, kPersisted},
    {61, cAnimTimer::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimTimer, kNotPersisted},
    {62, cAnimManager::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimManager, kPersisted},
};

} // namespace

std::span<const nVXSceneGraph::tClassEntry> AnimRuntimeClasses() {
    return kRuntimeClasses;
}

std::vector<nVXSceneGraph::tClassEntry> AnimModuleClassTable() {
    std::vector<nVXSceneGraph::tClassEntry> table(std::begin(kRuntimeClasses), std::end(kRuntimeClasses));
    const std::span<const nVXSceneGraph::tClassEntry> resources = AnimResourceClasses();
    table.insert(table.end(), resources.begin(), resources.end());
    std::stable_sort(table.begin(), table.end(),
                     [](const nVXSceneGraph::tClassEntry& left, const nVXSceneGraph::tClassEntry& right) {
                         return left.row < right.row;
                     });
    return table;
}

cDllCOMDirector::cDllCOMDirector() {
    for (const nVXSceneGraph::tClassEntry& entry : AnimModuleClassTable()) {
        AddCls(entry.clsid, entry.create);
        if (entry.persisted) {
            // The persist reader creates only the classes it was told may come from records.
            cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
        }
    }
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cDllCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXSystemService> service;
    if (com == nullptr || framework == nullptr ||
        !com->GetClassObject(cSceneDBAnimSystem::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam()) ||
        service == nullptr) {
        // A framework without the service would hand out no animation system; say so instead of adding
        // nothing silently.
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf(kLogGroup, kErrorLevel, "The animation system service could not be created\n");
        return false;
    }
    framework->AddSystemService(service);
    return true;
}

} // namespace nVXSceneDBAnim

cKJCOMDllDirector* GetVXSceneDBAnimCOMDllDirector() {
    static nVXSceneDBAnim::cDllCOMDirector sDirector;
    return &sDirector;
}
