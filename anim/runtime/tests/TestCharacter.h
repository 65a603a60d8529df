#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

// The shared test character of the animation runtime: an object node with a 20-bone skeleton of real
// transform nodes, each with its tag and bone data, a choreography queue on the object node with its bone
// map and object transform taken, an animation manager holding the queue and a timer driving the manager.
// Later runtime tests build on it.
//
//   object
//     root_trans
//       root_rot
//         spine0 - spine1 - spine2 - neck - head - head_grip
//                                  spine2: l_upperarm - l_forearm - l_hand, r_upperarm - r_forearm - r_hand
//         l_thigh - l_calf - l_foot, r_thigh - r_calf - r_foot
namespace runtimetest {

using nVXSceneGraph::cTransformNode;

// The classes the tests create by id besides the animation module's: data-list items (the morph values),
// bone data and the attribute-node search.
class cCharacterTestDirector : public cKJCOMDllDirector {
public:
    cCharacterTestDirector() {
        AddCls(nVXSceneGraph::cDataListItem::kCLSID, VXCOM_nVXSceneGraph_CreatecDataListItem);
        AddCls(nVXSceneGraph::cBoneDataExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecBoneDataExtension);
        AddCls(nVXSceneGraph::cFindAttributeNodesTraversal::kCLSID,
               VXCOM_nVXSceneGraph_CreatecFindAttributeNodesTraversal);
    }
    uint32_t GetDirectorID() override { return 0x7E57C4A2; }
};

// Chains the animation module's director and the test director once, and starts the process's
// string pool for the tags.
inline void ChainCharacterDirectors() {
    static const bool sChained = [] {
        static cCharacterTestDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    ASSERT_TRUE(sChained);
}

// A new transform node with a tag and a bone data extension, at `translation`.
inline cKJAutoRefCount<cTransformNode> TaggedBone(const char* tag,
                                                  const nVXNumerics::cVector3f& translation) {
    cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
    bone->SetTag(tag);
    bone->SetTranslation(translation);
    cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
    bone->AddExtension(data);
    return bone;
}

template <typename T> cKJAutoRefCount<T> Create(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    VXCOM()->GetClassObject(clsid, iid, object.AsPPVoidParam());
    return object;
}

class cTestCharacter {
public:
    static constexpr const char* kBoneTags[20] = {
        "root_trans", "root_rot",   "spine0",    "spine1",  "spine2",     "neck",      "head",
        "head_grip",  "l_upperarm", "l_forearm", "l_hand",  "r_upperarm", "r_forearm", "r_hand",
        "l_thigh",    "l_calf",     "l_foot",    "r_thigh", "r_calf",     "r_foot"};

    // With `withHandlers` the queue gets one handler of each kind. The directors must be chained.
    explicit cTestCharacter(bool withHandlers = true) {
        object = new cTransformNode();
        object->SetTag("character");
        const nVXNumerics::cVector3f up(0.0f, 0.0f, 0.1f);
        // Parent index of each bone in kBoneTags (-1: the object node).
        const int parents[20] = {-1, 0, 1, 2, 3, 4, 5, 6, 4, 8, 9, 4, 11, 12, 1, 14, 15, 1, 17, 18};
        for (int i = 0; i < 20; ++i) {
            bones.push_back(TaggedBone(kBoneTags[i], up));
            nVXSceneGraph::cICompositionTreeNode* parent =
                parents[i] < 0 ? static_cast<nVXSceneGraph::cICompositionTreeNode*>(object.operator->())
                               : bones[parents[i]].operator->();
            parent->AddChild(bones.back());
        }
        queue = new nVXSceneDBAnim::cChoreoQueue();
        object->AddExtension(queue.operator->());
        manager = new nVXSceneDBAnim::cAnimManager();
        timer = new nVXSceneDBAnim::cAnimTimer();
        manager->SetAnimTimer(timer);
        manager->AddChoreoQueue(queue.operator->());
        if (withHandlers) {
            for (uint32_t clsid :
                 {nVXSceneDBAnim::cChoreoHandlerLoco::kCLSID, nVXSceneDBAnim::cChoreoHandlerAnim::kCLSID,
                  nVXSceneDBAnim::cChoreoHandlerIK::kCLSID, nVXSceneDBAnim::cChoreoHandlerEvent::kCLSID}) {
                cKJAutoRefCount<nVXSceneDBAnim::cIChoreoHandler> handler =
                    Create<nVXSceneDBAnim::cIChoreoHandler>(clsid, nVXSceneDBAnim::cIChoreoHandler::kIID);
                queue->AddChoreoHandler(handler);
            }
        }
        queue->ClearBoneMap();
        queue->InitBoneMap(false);
        queue->InitObjectTransformFromSkeleton();
    }

    ~cTestCharacter() {
        queue->Shutdown(true);
        manager->Shutdown();
        manager->SetAnimTimer(nullptr);
    }

    cTransformNode* Bone(const char* tag) const {
        for (int i = 0; i < 20; ++i) {
            if (std::string(kBoneTags[i]) == tag) {
                return bones[i];
            }
        }
        return nullptr;
    }

    cKJAutoRefCount<cTransformNode> object;
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    cKJAutoRefCount<nVXSceneDBAnim::cChoreoQueue> queue;
    cKJAutoRefCount<nVXSceneDBAnim::cAnimManager> manager;
    cKJAutoRefCount<nVXSceneDBAnim::cAnimTimer> timer;
};

// A framework whose COM object makes the animation classes, the data-list items and the bone data.
class CharacterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ChainCharacterDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    vx::testing::FakeFrameWork mFramework;
};

} // namespace runtimetest
