/*
 * Checks how a cChoreoQueue builds its bone map from a character's node tree and what it derives
 * from that map: lookups by tag hash, the two root bones, neutral head and spine values, morph
 * bones and the root deltas of a placed request. Tests that alter tags, orientations or extensions
 * do so on the bones first and then call the matching init method, since the queue picks these up
 * from the tree at that point. Expected poses are small hand-worked cases, often a quarter turn
 * written as a quaternion.
 */
#include "anim/runtime/VXChoreoQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "anim/runtime/tests/TestCharacter.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using runtimetest::cTestCharacter;

class BoneMap : public runtimetest::CharacterFixture {
protected:
    static void ExpectVector(const cVector3f& v, float x, float y, float z) {
        EXPECT_NEAR(v[0], x, 1e-6f);
        EXPECT_NEAR(v[1], y, 1e-6f);
        EXPECT_NEAR(v[2], z, 1e-6f);
    }
    // Components are compared in the order x, y, z, w. The comparison is sensitive to sign: q and
    // -q describe the same rotation, yet only the one written in the test passes.
    static void ExpectQuaternion(const cQuaternionf& q, float x, float y, float z, float w) {
        EXPECT_NEAR(q[0], x, 1e-6f);
        EXPECT_NEAR(q[1], y, 1e-6f);
        EXPECT_NEAR(q[2], z, 1e-6f);
        EXPECT_NEAR(q[3], w, 1e-6f);
    }
    // The name is how a base list is told from a delta list, so it must be set before the queue
    // looks at the bone's extensions.
    static cKJAutoRefCount<nVXSceneGraph::cDataListExtension> List(const char* name) {
        cKJAutoRefCount<nVXSceneGraph::cDataListExtension> list(new nVXSceneGraph::cDataListExtension());
        list->SetName(name);
        return list;
    }
};

// The queue looks up fixed bones by precomputed hashes, so these pairs must stay in step with
// ComputeHashID. If the hash function changes, the constants have to change with it.
TEST_F(BoneMap, FixedTagsHashToTheQueuesConstants) {
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("head"), cChoreoQueue::kHeadHashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("neck"), cChoreoQueue::kNeckHashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("spine0"), cChoreoQueue::kSpine0HashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("spine1"), cChoreoQueue::kSpine1HashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("spine2"), cChoreoQueue::kSpine2HashID);
    EXPECT_EQ(nKJSceneDBAnim::ComputeHashID("root_trans"), cChoreoQueue::kRootTransHashID);
    EXPECT_NE(nKJSceneDBAnim::ComputeHashID("root_rot"), 0u);
}

TEST_F(BoneMap, TheCharacterMapsItsTwentyBonesWithTheirBoneData) {
    cTestCharacter character;
    cChoreoQueue* queue = character.queue;
    EXPECT_EQ(queue->NumBones(), 20u);
    for (const char* tag : cTestCharacter::kBoneTags) {
        nVXSceneGraph::cIBoneDataExtension* data = nullptr;
        // One lookup answers twice: the node is returned and its bone data goes out through the
        // pointer.
        nVXSceneGraph::cITransformNode* bone = queue->BoneByHashID(nKJSceneDBAnim::ComputeHashID(tag), &data);
        EXPECT_EQ(bone, static_cast<nVXSceneGraph::cITransformNode*>(character.Bone(tag))) << tag;
        EXPECT_NE(data, nullptr) << tag;
    }
    EXPECT_EQ(queue->BoneByHashID(nKJSceneDBAnim::ComputeHashID("character")), nullptr);
    // The pointer starts as a non-null dummy, so the check below proves that a failed lookup
    // writes null instead of leaving the old value.
    nVXSceneGraph::cIBoneDataExtension* data = reinterpret_cast<nVXSceneGraph::cIBoneDataExtension*>(1);
    EXPECT_EQ(queue->BoneByHashID(12345u, &data), nullptr);
    EXPECT_EQ(data, nullptr);
    // The walk visits every entry once and ends with null for both.
    std::set<nVXSceneGraph::cITransformNode*> seen;
    // The position of the walk is kept inside the queue, as NextInBoneMap takes no cursor. Two
    // walks over the same queue therefore cannot be interleaved.
    for (nVXSceneGraph::cITransformNode* bone = queue->BeginInBoneMap(&data); bone != nullptr;
         bone = queue->NextInBoneMap(&data)) {
        seen.insert(bone);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(data, nullptr);
    // A further step past the end stays at null and does not wrap round to the first bone.
    EXPECT_EQ(queue->NextInBoneMap(&data), nullptr);
    EXPECT_TRUE(queue->IsObjectTransformActive());
    EXPECT_EQ(queue->RootTransBone(),
              static_cast<nVXSceneGraph::cITransformNode*>(character.Bone("root_trans")));
    EXPECT_EQ(queue->RootRotBone(), static_cast<nVXSceneGraph::cITransformNode*>(character.Bone("root_rot")));
}

TEST_F(BoneMap, TheOwnNodeEntersOnlyWhenAskedAndLaterNodesReplaceEarlier) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    const uint32_t own = nKJSceneDBAnim::ComputeHashID("character");
    EXPECT_EQ(queue->BoneByHashID(own), nullptr);
    queue->ClearBoneMap();
    EXPECT_TRUE(queue->IsBoneMapEmpty());
    EXPECT_EQ(queue->BeginInBoneMap(nullptr), nullptr);
    queue->InitBoneMap(true);
    EXPECT_EQ(queue->BoneByHashID(own),
              static_cast<nVXSceneGraph::cITransformNode*>(character.object.operator->()));
    // The 20 bones of the skeleton plus the character's own node.
    EXPECT_EQ(queue->NumBones(), 21u);
    // A second "head" below head_grip: walked later, it replaces the first.
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> second =
        runtimetest::TaggedBone("HEAD", cVector3f(0.0f, 0.0f, 0.0f));
    character.Bone("head_grip")->AddChild(second);
    queue->InitBoneMap(false);
    // The new node is tagged in capitals but is found under the hash of "head", so case does not
    // keep two tags apart. The map holds one node per hash, and the last one walked wins.
    EXPECT_EQ(queue->BoneByHashID(cChoreoQueue::kHeadHashID),
              static_cast<nVXSceneGraph::cITransformNode*>(second.operator->()));
}

TEST_F(BoneMap, NeutralValuesComeFromTheHeadAndSpineBones) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    const float h = std::sqrt(0.5f);
    // A turn of 90 degrees about z: the half angle is 45 degrees, whose sine and cosine are both
    // sqrt(0.5), about 0.7071. The spine bone below gets the same turn about x.
    character.Bone("head")->SetOrientation(cQuaternionf(cVector4f(0.0f, 0.0f, h, h)));
    character.Bone("spine1")->SetOrientation(cQuaternionf(cVector4f(h, 0.0f, 0.0f, h)));
    queue->ClearBoneMap();
    queue->InitBoneMap(false);
    ExpectQuaternion(queue->NeutralHeadTransform().Rotation(), 0.0f, 0.0f, h, h);
    // Nothing here moves the head, so the offset of 0.1 along z is the one cTestCharacter gives
    // it.
    ExpectVector(queue->NeutralHeadTransform().Translation(), 0.0f, 0.0f, 0.1f);
    // The expected angles go through the same conversion, so the test does not depend on the axis
    // order or units of QuaternionToEuler.
    const cVector3f expected = nVXNumerics::QuaternionToEuler(cQuaternionf(cVector4f(h, 0.0f, 0.0f, h)));
    ExpectVector(queue->NeutralSpineIKRotation(1), expected[0], expected[1], expected[2]);
    // spine0 was left unturned, which shows that each spine index reads its own bone.
    ExpectVector(queue->NeutralSpineIKRotation(0), 0.0f, 0.0f, 0.0f);
    // Without bones the neutral values fall back.
    queue->ClearBoneMap();
    queue->InitBoneMap(false);
    character.queue->ClearBoneMap();
    // This queue was never given to a node, so even asking for the own node finds nothing to map,
    // and the head rotation must come out as the identity.
    cKJAutoRefCount<cChoreoQueue> lone(new cChoreoQueue());
    lone->InitBoneMap(true);
    ExpectQuaternion(lone->NeutralHeadTransform().Rotation(), 0.0f, 0.0f, 0.0f, 1.0f);
}

TEST_F(BoneMap, UpdatingWithTheOwnersGlobalTransformMovesNeitherRootBone) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    const float h = std::sqrt(0.5f);
    character.object->SetTranslation(cVector3f(3.0f, 4.0f, 0.0f));
    character.object->SetOrientation(cQuaternionf(cVector4f(0.0f, 0.0f, h, h)));
    character.Bone("root_trans")->SetTranslation(cVector3f(0.5f, 0.25f, 1.0f));
    character.Bone("root_rot")->SetOrientation(cQuaternionf(cVector4f(h, 0.0f, 0.0f, h)));
    // The transform passed in is the one the owner already has. The difference is nothing, so both
    // root bones keep their local values, while the queue still records (3, 4, 0) as its global
    // and object transform.
    queue->UpdateObjectTransform(character.object->GlobalTransform());
    ExpectVector(character.Bone("root_trans")->Transform().Translation(), 0.5f, 0.25f, 1.0f);
    ExpectQuaternion(character.Bone("root_rot")->Transform().Rotation(), h, 0.0f, 0.0f, h);
    ExpectVector(queue->GlobalTransform().Translation(), 3.0f, 4.0f, 0.0f);
    ExpectVector(queue->ObjectTransform().Translation(), 3.0f, 4.0f, 0.0f);
    // One metre further along x moves the root translation bone by that much in the owner's frame.
    cOrthogonalTransform moved = character.object->GlobalTransform();
    moved.Translation()[0] += 1.0f;
    queue->UpdateObjectTransform(moved);
    const cVector3f t = character.Bone("root_trans")->Transform().Translation();
    // The owner is turned 90 degrees about z, so a step along world x falls on its y axis. Only
    // the length is measured, hypot(0, 1) = 1, which leaves the direction open.
    EXPECT_NEAR(std::hypot(t[0] - 0.5f, t[1] - 0.25f), 1.0f, 1e-5f);
}

TEST_F(BoneMap, WithoutRootRotTheObjectTransformIsInactive) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    // Changing the tag hides the bone from the search for root_rot. The queue must search again
    // through InitObjectTransformFromSkeleton to notice.
    character.Bone("root_rot")->SetTag("hips");
    queue->InitObjectTransformFromSkeleton();
    EXPECT_FALSE(queue->IsObjectTransformActive());
    // root_trans is still in the skeleton, but the root bones are taken as a pair: when one is
    // missing, neither is kept.
    EXPECT_EQ(queue->RootTransBone(), nullptr);
    const cVector3f before = character.Bone("root_trans")->Transform().Translation();
    cOrthogonalTransform moved;
    moved.Translation()[0] = 5.0f;
    queue->UpdateObjectTransform(moved);
    ExpectVector(character.Bone("root_trans")->Transform().Translation(), before[0], before[1], before[2]);
}

TEST_F(BoneMap, MorphValuesMoveTheMorphBonesByTheirWeightedDeltas) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    nVXSceneGraph::cTransformNode* grip = character.Bone("head_grip");
    const float h = std::sqrt(0.5f);
    // The base list holds the pose at weight 0, and the delta list holds what weight 1 adds to it:
    // one unit along x and 90 degrees about z.
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> base = List("IKTargetMorphBase");
    base->SetVector3fValue("IKTargetMorphBoneTranslation", cVector3f(0.0f, 0.0f, 1.0f));
    base->SetQuaternionfValue("IKTargetMorphBoneRotation", cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> delta = List("IKTargetMorphDelta");
    delta->SetStringValue("IKTargetMorphName", "jaw");
    delta->SetVector3fValue("IKTargetMorphBoneTranslation", cVector3f(1.0f, 0.0f, 0.0f));
    delta->SetQuaternionfValue("IKTargetMorphBoneRotation", cQuaternionf(cVector4f(0.0f, 0.0f, h, h)));
    grip->AddExtension(base);
    grip->AddExtension(delta);
    // A bone with a base list only is no morph bone.
    cKJAutoRefCount<nVXSceneGraph::cDataListExtension> lone = List("IKTargetMorphBase");
    character.Bone("l_hand")->AddExtension(lone);
    // Morph bones are gathered while the map is built, so the lists have to hang on their bones
    // before this.
    queue->ClearBoneMap();
    queue->InitBoneMap(false);
    ASSERT_EQ(queue->NumMorphBones(), 1u);
    EXPECT_EQ(queue->MorphBone(0), static_cast<nVXSceneGraph::cITransformNode*>(grip));

    queue->SetMorphValue("jaw", 1.0f, true);
    ExpectVector(grip->Transform().Translation(), 1.0f, 0.0f, 1.0f);
    ExpectQuaternion(grip->Transform().Rotation(), 0.0f, 0.0f, 0.70710677f, 0.70710677f);
    // Half the weight halves the offset and the angle. 90 degrees become 45, the half angle is
    // 22.5, and its sine and cosine are 0.3827 and 0.9239. The base translation of 1 along z stays
    // whole.
    queue->SetMorphValue("jaw", 0.5f, true);
    ExpectVector(grip->Transform().Translation(), 0.5f, 0.0f, 1.0f);
    ExpectQuaternion(grip->Transform().Rotation(), 0.0f, 0.0f, 0.38268343f, 0.92387953f);
    queue->SetMorphValue("jaw", 0.0f, true);
    ExpectVector(grip->Transform().Translation(), 0.0f, 0.0f, 1.0f);
    ExpectQuaternion(grip->Transform().Rotation(), 0.0f, 0.0f, 0.0f, 1.0f);
    // A delta rotation with w = ±1 adds none, whatever the weight.
    delta->SetQuaternionfValue("IKTargetMorphBoneRotation", cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, -1.0f)));
    queue->SetMorphValue("jaw", 0.7f, true);
    ExpectQuaternion(grip->Transform().Rotation(), 0.0f, 0.0f, 0.0f, 1.0f);

    float value = 0.0f;
    EXPECT_TRUE(queue->MorphValue("jaw", &value));
    EXPECT_EQ(value, 0.7f);
    // Setting "jaw" repeatedly overwrote one entry. "brow" below gets an entry too, although no
    // bone has a delta of that name.
    EXPECT_EQ(queue->NumMorphValues(), 1u);
    queue->SetMorphValue("brow", 0.2f, false);
    EXPECT_EQ(queue->NumMorphValues(), 2u);
    queue->RemoveMorphValue("jaw");
    EXPECT_FALSE(queue->MorphValue("jaw", &value));
    queue->RemoveMorphValue("brow");
    EXPECT_EQ(queue->NumMorphValues(), 0u);
    EXPECT_FALSE(queue->MorphValue("brow", &value));
}

TEST_F(BoneMap, ARequestPlacedOnAnotherNodeGetsItsRootDeltas) {
    cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> other(new nVXSceneGraph::cTransformNode());
    other->SetTranslation(cVector3f(2.0f, 0.0f, 0.0f));
    cKJAutoRefCount<cIChoreoRequest> request =
        runtimetest::Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
    cOrthogonalTransform placement;
    placement.Translation()[1] = 1.0f;
    request->SetObjectTransform(placement, other);
    // The placement is set before the request joins the queue, because the deltas are expected to
    // be ready as soon as this call returns.
    queue->AddChoreoRequest(request);
    // Y = O · P · inv(G), with G the identity: (2, 1, 0).
    ExpectVector(request->RootTransDeltaTransform().Translation(), 2.0f, 1.0f, 0.0f);
    queue->RemoveAllChoreoRequests();
    // Leaving the queue also makes the request let go of the node it was placed on.
    EXPECT_EQ(request->ObjectTransformParentNode(), nullptr);
}

} // namespace
