/*
 * Checks how stretching a skeleton through its choreo queue moves the bones, and which look-at a
 * queue reports. The fixture first chains a director that can create the bone-finding traversal.
 * The tests then set a stretch axis and factor in the bones' extension data, run the stretch, and
 * read back bone translations and the queue's own stretch factor. Inputs that give nothing to
 * stretch must return false and leave that factor alone.
 */
#include <gtest/gtest.h>

#include "anim/runtime/tests/TestCharacter.h"
#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

namespace {

using nVXSceneGraph::cIBoneDataExtension;
using runtimetest::cTestCharacter;

// The bone finder the stretch walks the skeleton with.
class cBoneFinderDirector : public cKJCOMDllDirector {
public:
    cBoneFinderDirector() {
        AddCls(nVXSceneGraph::cFindBonesTraversal::kCLSID, VXCOM_nVXSceneGraph_CreatecFindBonesTraversal);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D42; }
};

class SkeletonHelpers : public runtimetest::CharacterFixture {
protected:
    void SetUp() override {
        // The static initializer runs this lambda once per process. Each test gets a fixture
        // object of its own, so without the guard the same director would be chained again for
        // every test. The director is static too, because its address is handed over and has to
        // stay valid after SetUp returns.
        static const bool sChained = [] {
            static cBoneFinderDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        CharacterFixture::SetUp();
    }

    // Fetches the bone's extension by interface ID. The local reference ends on return, so the
    // caller gets a borrowed pointer that is good only while something else, such as the bone,
    // holds the extension.
    static cIBoneDataExtension* BoneData(nVXSceneGraph::cTransformNode* bone) {
        cKJAutoRefCount<cIBoneDataExtension> data;
        bone->QIExtension(cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr);
        return data;
    }
};

TEST_F(SkeletonHelpers, StretchingScalesEachBoneAlongItsAxisByItsFactor) {
    cTestCharacter character;
    // Every bone sits 0.1 up z from its parent; spine1 stretches along z fully, l_forearm along z by half,
    // the head not at all, and the rest keep the default axis (y) with factor 1.
    BoneData(character.Bone("spine1"))->SetStretchAxis(cIBoneDataExtension::kStretchZ);
    BoneData(character.Bone("spine1"))->SetStretchFactor(1.0f);
    BoneData(character.Bone("l_forearm"))->SetStretchAxis(cIBoneDataExtension::kStretchZ);
    BoneData(character.Bone("l_forearm"))->SetStretchFactor(0.5f);
    BoneData(character.Bone("head"))->SetStretchAxis(cIBoneDataExtension::kStretchNone);
    BoneData(character.Bone("head"))->SetStretchFactor(1.0f);
    ASSERT_EQ(character.queue->StretchFactor(), 1.0f);

    // The expected lengths fit a scale of 1 + factor * (stretch - 1) along the bone's axis: spine1
    // gets 0.1 * 1.5 = 0.15, and l_forearm gets 0.1 * 1.25 = 0.125.
    ASSERT_TRUE(nKJSceneDBAnim::StretchConnectedSkeleton(character.queue, 1.5f, true));
    EXPECT_EQ(character.queue->StretchFactor(), 1.5f);
    EXPECT_FLOAT_EQ(character.Bone("spine1")->Transform().Translation()[2], 0.15f);
    EXPECT_FLOAT_EQ(character.Bone("l_forearm")->Transform().Translation()[2], 0.125f);
    EXPECT_FLOAT_EQ(character.Bone("head")->Transform().Translation()[2], 0.1f);

    // From 1.5 back to 1: the scale divides by the current stretch.
    ASSERT_TRUE(nKJSceneDBAnim::StretchConnectedSkeleton(character.queue, 1.0f, true));
    EXPECT_FLOAT_EQ(character.Bone("spine1")->Transform().Translation()[2], 0.1f);
    EXPECT_FLOAT_EQ(character.Bone("l_forearm")->Transform().Translation()[2], 0.1f);
}

TEST_F(SkeletonHelpers, WithoutAnOwnerOrBonesNothingStretches) {
    EXPECT_FALSE(nKJSceneDBAnim::StretchConnectedSkeleton(nullptr, 2.0f, true));
    cKJAutoRefCount<nVXSceneDBAnim::cChoreoQueue> loose(new nVXSceneDBAnim::cChoreoQueue());
    EXPECT_FALSE(nKJSceneDBAnim::StretchConnectedSkeleton(loose, 2.0f, true)) << "no owner";
    // A refused call must not record the requested stretch, or the next one would divide by a
    // scale never applied.
    EXPECT_EQ(loose->StretchFactor(), 1.0f);

    // An owner whose branch holds no tagged transform node.
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> bare(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneDBAnim::cChoreoQueue> queue(new nVXSceneDBAnim::cChoreoQueue());
    bare->AddExtension(queue.operator->());
    EXPECT_FALSE(nKJSceneDBAnim::StretchConnectedSkeleton(queue, 2.0f, true));
    EXPECT_EQ(queue->StretchFactor(), 1.0f);
    queue->Shutdown(true);
}

TEST_F(SkeletonHelpers, ABoneCollapsedByTheCurrentStretchIsLeft) {
    cTestCharacter character;
    BoneData(character.Bone("spine1"))->SetStretchAxis(cIBoneDataExtension::kStretchZ);
    BoneData(character.Bone("spine1"))->SetStretchFactor(1.0f);
    // With a current stretch of 0 and a bone factor of 1, the old scale is 1 + 1 * (0 - 1) = 0,
    // which cannot be divided by. The bone keeps its 0.1, yet the call succeeds and the queue
    // takes the new stretch.
    character.queue->SetStretchFactor(0.0f);
    ASSERT_TRUE(nKJSceneDBAnim::StretchConnectedSkeleton(character.queue, 2.0f, true));
    EXPECT_FLOAT_EQ(character.Bone("spine1")->Transform().Translation()[2], 0.1f) << "divisor 0";
    EXPECT_EQ(character.queue->StretchFactor(), 2.0f);
}

TEST_F(SkeletonHelpers, TheLookAtComesFromTheQueuesIKHandler) {
    cTestCharacter withHandlers;
    EXPECT_EQ(nKJSceneDBAnim::ActiveAnimLookAt(withHandlers.queue), nullptr) << "no look-at is running";
    cTestCharacter withoutHandlers(false);
    EXPECT_EQ(nKJSceneDBAnim::ActiveAnimLookAt(withoutHandlers.queue), nullptr);
    EXPECT_EQ(nKJSceneDBAnim::ActiveAnimLookAt(nullptr), nullptr);
}

} // namespace
