/*
 * Pairs class ids with factory functions so that animation resource objects can be made by id. A
 * single constant table holds the pairs; AnimResourceClasses hands it out as a span, and the
 * director's constructor walks that same span and registers the rows one by one. The director uses
 * just the class id and the create function of a row, while the row number and the persisted flag
 * are there for other readers of the table. The accessor at the end builds the director on its
 * first call and returns the same object from then on.
 */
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

namespace {

// These two names fill the last column of the table below, so that a row says in words whether its
// class is stored in records.
constexpr bool kPersisted = true;
constexpr bool kNotPersisted = false;

// Persisted classes are the ones stored in records (resources, targets, channels, keys, the outlets as
// node extensions); the strategies and uber channels are made by the objects that use them.
const nVXSceneGraph::tClassEntry kResourceClasses[] = {
    {2, 0x3C163443, VXCOM_nVXSceneDBAnim_CreatecChannelTypeF1, kPersisted},
    {3, 0x6D41B703, VXCOM_nVXSceneDBAnim_CreatecChannelTypeF2, kPersisted},
    {4, 0x9B071A30, VXCOM_nVXSceneDBAnim_CreatecChannelTypeF3, kPersisted},
    {5, 0x1B115A91, VXCOM_nVXSceneDBAnim_CreatecChannelTypeF4, kPersisted},
    {6, 0x5B0AFF38, VXCOM_nVXSceneDBAnim_CreatecChannelTypeXYZ, kPersisted},
    {7, 0x1B115B24, VXCOM_nVXSceneDBAnim_CreatecChannelTypeQ, kPersisted},
    {8, cChannelStrategy::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelStrategy, kNotPersisted},
    {9, cChannelStrategyXYZ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelStrategyXYZ, kNotPersisted},
    {10, cChannelStrategyQ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelStrategyQ, kNotPersisted},
    {11, cChannelData::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelData, kPersisted},
    {12, cEventKey::kCLSID, VXCOM_nVXSceneDBAnim_CreatecEventKey, kPersisted},
    {13, cEventKeyList::kCLSID, VXCOM_nVXSceneDBAnim_CreatecEventKeyList, kPersisted},
    {14, cEventChannel::kCLSID, VXCOM_nVXSceneDBAnim_CreatecEventChannel, kPersisted},
    {16, cSharedChannelCubicKeys::kCLSID, VXCOM_nVXSceneDBAnim_CreatecSharedChannelCubicKeys, kPersisted},
    {17, cSharedChannelUniformFrames::kCLSID, VXCOM_nVXSceneDBAnim_CreatecSharedChannelUniformFrames,
     kPersisted},
    {18, cSharedChannelFunctionHair::kCLSID, VXCOM_nVXSceneDBAnim_CreatecSharedChannelFunctionHair,
     kPersisted},
    {23, cChannelUberOutletQ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletQ, kPersisted},
    {24, cChannelUberOutletXYZ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletXYZ, kPersisted},
    {25, cChannelUberOutletAttribute::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletAttribute,
     kPersisted},
    {26, cChannelUberQ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberQ, kNotPersisted},
    {27, cChannelUberXYZ::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberXYZ, kNotPersisted},
    {28, cChannelUberAttribute::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelUberAttribute, kNotPersisted},
    {29, cChannelFunctionHair::kCLSID, VXCOM_nVXSceneDBAnim_CreatecChannelFunctionHair, kNotPersisted},
    {46, cAnimTarget::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimTarget, kPersisted},
    {47, cAnimResource::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimResource, kPersisted},
    {48, cAnimResourceConst::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimResourceConst, kPersisted},
    {49, cAnimScene::kCLSID, VXCOM_nVXSceneDBAnim_CreatecAnimScene, kPersisted},
    {50, cCinematicScene::kCLSID, VXCOM_nVXSceneDBAnim_CreatecCinematicScene, kPersisted},
};

} // namespace

// The span refers to an array with static storage, so it stays valid for the whole run and needs
// no copy. The row numbers have gaps (14 is followed by 16, 18 by 23 and 29 by 46), so a row
// number must not be used as an index into the span.
std::span<const nVXSceneGraph::tClassEntry> AnimResourceClasses() {
    return kResourceClasses;
}

cResourcesCOMDirector::cResourcesCOMDirector() {
    // Rows are registered whatever their persisted flag says, so strategies and uber channels can
    // be made by id through this director too.
    for (const nVXSceneGraph::tClassEntry& entry : AnimResourceClasses()) {
        AddCls(entry.clsid, entry.create);
    }
}

uint32_t cResourcesCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXSceneDBAnim

nVXSceneDBAnim::cResourcesCOMDirector* GetVXSceneDBAnimResourcesCOMDllDirector() {
    // A function-local static is built once even if several threads make the first call together.
    // The caller gets a borrowed pointer and must not delete it.
    static nVXSceneDBAnim::cResourcesCOMDirector sDirector;
    return &sDirector;
}
