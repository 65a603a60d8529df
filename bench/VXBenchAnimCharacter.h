#pragma once

// What the animation runtime's character benchmarks share: the animation classes and the string pool set
// up once, a character of 60 tagged bones (five chains of twelve under the first) with its choreography
// queue and handlers, the key pattern of its animations, and the same skeleton and keyed cycles built for
// Cal3D 0.11, the peer. Header-only.

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace nVXBenchAnim {

inline constexpr int kBones = 60;
inline constexpr float kKeySpacing = 33.0f;
inline constexpr int32_t kFrameTicks = 16;

struct tEnvironment {
    tEnvironment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
    }
    vx::testing::FakeFrameWork framework;
};

inline tEnvironment& Env() {
    static tEnvironment sEnvironment;
    return sEnvironment;
}

inline std::string BoneName(int bone) {
    return "bone" + std::to_string(bone);
}

// Five chains of twelve bones under the first one.
inline int Parent(int bone) {
    return bone == 0 ? -1 : (bone % 12 == 1 ? 0 : bone - 1);
}

// The Euler angles in degrees of key k of a bone in animation number `animation`.
inline float Angle(int animation, int bone, int key, int component) {
    return 30.0f * std::sin(0.1f * static_cast<float>(key) + 0.3f * static_cast<float>(bone) +
                            static_cast<float>(component) + 1.7f * static_cast<float>(animation));
}

// The same keys as unit quaternions (x, y, z, w) for Cal3D, from the angles about x, then y, then z.
inline glm::quat KeyRotation(int animation, int bone, int key) {
    return glm::quat(glm::vec3(glm::radians(Angle(animation, bone, key, 0)),
                               glm::radians(Angle(animation, bone, key, 1)),
                               glm::radians(Angle(animation, bone, key, 2))));
}

// The slope between key k and key k + 1 of the pattern, degrees a tick.
inline float Slope(int animation, int bone, int key, int component) {
    return (Angle(animation, bone, key + 1, component) - Angle(animation, bone, key, component)) / kKeySpacing;
}

// Animation number `animation` of the key pattern as an editable resource of `durationTicks`: one rotation
// channel a bone with `keys` cubic keys.
inline cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> KeyedAnimation(int animation, float durationTicks, int keys) {
    using namespace nVXSceneDBAnim;
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetDurationTicks(durationTicks);
    cKJAutoRefCount<cIAnimTarget> target(new cAnimTarget());
    target->SetAnimType(1);
    for (int bone = 0; bone < kBones; ++bone) {
        cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
        channel->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        channel->SetName(BoneName(bone).c_str());
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < keys; ++k) {
                const float slope = Slope(animation, bone, k, c);
                channel->AddKeyFrame(static_cast<float>(k) * kKeySpacing, Angle(animation, bone, k, c), slope,
                                     slope, static_cast<uint32_t>(c), false);
            }
        }
        channel->ComputeIsDataStatic();
        target->AddSharedChannel(channel);
    }
    resource->AddAnimTarget(target);
    return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
}

// A looping request of the resource at a constant weight, added to the queue.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChoreoRequestAnim> PlayWeighted(nVXSceneDBAnim::cIChoreoQueue* queue,
                                                                         nVXSceneDBAnim::cIAnimResource* resource,
                                                                         float weight) {
    using namespace nVXSceneDBAnim;
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    VXCOM()->GetClassObject(0xC9DE69B6, cIChoreoRequestAnim::kIID, request.AsPPVoidParam());
    request->SetAnimResource(resource);
    request->SetStartTicks(0);
    request->SetNumLoops(cIChoreoRequest::kLoopForever);
    request->SetExpirationRule(cIChoreoRequest::kExpireNever);
    request->SetPriority(4);
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    function->Init(kBlendDataWeight, kBlendTypeInside, weight, weight, weight, 0.0f, 0.0f, kForeverTicks, false,
                   0.0f, 0.0f, 0.0f, 0.0f);
    request->SetWeightBlendFunction(function);
    request->SetWeight(weight);
    queue->AddChoreoRequest(request);
    return request;
}

// A character of kBones tagged bones with bone data and its queue, with the four handlers when asked.
struct cCharacter {
    explicit cCharacter(bool handlers) {
        Env();
        object = new nVXSceneGraph::cTransformNode();
        for (int i = 0; i < kBones; ++i) {
            cKJAutoRefCount<nVXSceneGraph::cTransformNode> bone(new nVXSceneGraph::cTransformNode());
            bone->SetTag(BoneName(i).c_str());
            bone->SetTranslation(nVXNumerics::cVector3f(0.0f, 0.1f, 0.0f));
            cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
            bone->AddExtension(data);
            nVXSceneGraph::cICompositionTreeNode* parent =
                Parent(i) < 0 ? static_cast<nVXSceneGraph::cICompositionTreeNode*>(object.operator->())
                              : bones[Parent(i)].operator->();
            parent->AddChild(bone);
            bones.push_back(bone);
        }
        queue = new nVXSceneDBAnim::cChoreoQueue();
        object->AddExtension(queue.operator->());
        if (handlers) {
            using namespace nVXSceneDBAnim;
            for (uint32_t clsid : {cChoreoHandlerLoco::kCLSID, cChoreoHandlerAnim::kCLSID,
                                   cChoreoHandlerIK::kCLSID, cChoreoHandlerEvent::kCLSID}) {
                cKJAutoRefCount<cIChoreoHandler> handler;
                VXCOM()->GetClassObject(clsid, cIChoreoHandler::kIID, handler.AsPPVoidParam());
                queue->AddChoreoHandler(handler);
            }
        }
        queue->InitBoneMap(false);
    }
    ~cCharacter() { queue->Shutdown(true); }

    cKJAutoRefCount<nVXSceneGraph::cTransformNode> object;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cTransformNode>> bones;
    cKJAutoRefCount<nVXSceneDBAnim::cChoreoQueue> queue;
};

// The character's skeleton for Cal3D with `animations` cycles of `keys` keys (the key pattern of
// animations 0, 1, …) of `durationTicks`; their ids in `ids`.
inline std::unique_ptr<CalCoreModel> Cal3DCharacter(int animations, float durationTicks, int keys,
                                                    std::vector<int>& ids) {
    auto core = std::make_unique<CalCoreModel>("character");
    CalCoreSkeleton* skeleton = new CalCoreSkeleton();
    for (int i = 0; i < kBones; ++i) {
        CalCoreBone* bone = new CalCoreBone(BoneName(i));
        bone->setParentId(Parent(i));
        bone->setTranslation(CalVector(0.0f, 0.1f, 0.0f));
        bone->setRotation(CalQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
        bone->setCoreSkeleton(skeleton);
        const int id = skeleton->addCoreBone(bone);
        if (Parent(i) >= 0) {
            skeleton->getCoreBone(Parent(i))->addChildId(id);
        }
    }
    skeleton->calculateState();
    core->setCoreSkeleton(skeleton);
    ids.clear();
    for (int a = 0; a < animations; ++a) {
        CalCoreAnimation* animation = new CalCoreAnimation();
        animation->setDuration(durationTicks * 0.001f);
        for (int bone = 0; bone < kBones; ++bone) {
            CalCoreTrack* track = new CalCoreTrack();
            track->create();
            track->setCoreBoneId(bone);
            for (int k = 0; k < keys; ++k) {
                CalCoreKeyframe* key = new CalCoreKeyframe();
                key->create();
                key->setTime(static_cast<float>(k) * kKeySpacing * 0.001f);
                const glm::quat q = KeyRotation(a, bone, k);
                key->setRotation(CalQuaternion(q.x, q.y, q.z, q.w));
                key->setTranslation(CalVector(0.0f, 0.1f, 0.0f));
                track->addCoreKeyframe(key);
            }
            animation->addCoreTrack(track);
        }
        ids.push_back(core->addCoreAnimation(animation));
    }
    return core;
}

// A channel of three components keyed flat at 0 and 2000 ticks.
inline cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys>
TwoKeys(nVXSceneDBAnim::cIChannelType* type, uint32_t guid, const std::string& name, const float (&first)[3],
        const float (&last)[3]) {
    cKJAutoRefCount<nVXSceneDBAnim::cSharedChannelCubicKeys> channel(
        new nVXSceneDBAnim::cSharedChannelCubicKeys());
    channel->Init(type, guid);
    channel->SetName(name.c_str());
    channel->SetBaseDataReturned(true);
    for (uint32_t c = 0; c < 3; ++c) {
        channel->AddKeyFrame(0.0f, first[c], 0.0f, 0.0f, c, false);
        channel->AddKeyFrame(2000.0f, last[c], 0.0f, 0.0f, c, false);
    }
    channel->ComputeIsDataStatic();
    return channel;
}

// The arm chain of a side ("l_" or "r_"): upper arm to hand, the pole "<side>arm_ikpole", one target of
// translation "<side>hand_ikctr" and rotation "<side>hand_ikrot".
inline cKJAutoRefCount<nVXSceneDBAnim::cIKChain> ArmChain(const char* side,
                                                          nVXSceneDBAnim::cIIKStrategy* strategy) {
    cKJAutoRefCount<nVXSceneDBAnim::cIKChain> chain(new nVXSceneDBAnim::cIKChain());
    const std::string s(side);
    chain->SetName((s + "arm").c_str());
    chain->SetBeginBoneName((s + "upperarm").c_str());
    chain->SetEndBoneName((s + "hand").c_str());
    chain->SetTwistVectorName((s + "arm_ikpole").c_str());
    chain->SetIKStrategy(strategy);
    cKJAutoRefCount<nVXSceneDBAnim::cIKTarget> target(new nVXSceneDBAnim::cIKTarget());
    target->SetTranslationName((s + "hand_ikctr").c_str());
    target->SetRotationName((s + "hand_ikrot").c_str());
    chain->AddIKTarget(target);
    return chain;
}

} // namespace nVXBenchAnim
