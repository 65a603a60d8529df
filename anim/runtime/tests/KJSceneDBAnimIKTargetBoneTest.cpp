// The bone an IK target stands for, over the runtime's test characters and real IK targets.

#include "anim/runtime/KJSceneDBAnimIKTargetBone.h"

#include <gtest/gtest.h>

#include <string>

#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXSceneGraph::cIBoneDataExtension;
using nVXSceneGraph::cITransformNode;
using runtimetest::cTestCharacter;

// Checks FindIKTargetBone against a table of cases, each pairing a target type and bone name with
// the expected return value, bone, bone data and hash. The helpers build a fresh target and
// request for each case, while the characters are shared by the whole table. Results are compared
// by pointer, so a bone of the same name on another skeleton does not pass.
class IKTargetBone : public runtimetest::CharacterFixture {
protected:
    static cKJAutoRefCount<cIKTarget> Target(cIIKTarget::tTargetType type, const char* bone) {
        cKJAutoRefCount<cIKTarget> target(new cIKTarget());
        target->SetTargetType(type);
        target->SetBoneName(bone);
        return target;
    }
    // A null `other` adds nothing, which gives the kOtherObject case a request with no object to
    // resolve.
    static cKJAutoRefCount<cIChoreoRequestAnim> Request(bool mirrored, cITransformNode* other = nullptr) {
        cKJAutoRefCount<cIChoreoRequestAnim> request;
        EXPECT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                            request.AsPPVoidParam()));
        request->SetMirrored(mirrored);
        if (other != nullptr) {
            request->AddOtherObject(other, nullptr);
        }
        return request;
    }
    // The local reference is dropped on return, so the caller gets a borrowed pointer that is
    // valid only while something else holds the extension. `node` must not be null.
    static cIBoneDataExtension* BoneData(cITransformNode* node) {
        cKJAutoRefCount<cIBoneDataExtension> data;
        node->QIExtension(cIBoneDataExtension::kIID, data.AsPPVoidParam(), nullptr);
        return data;
    }
};

TEST_F(IKTargetBone, TheTargetTypePicksTheNodeAndTheBoneHashTheBone) {
    // The cases keep raw pointers into these characters, so all three must outlive the loop.
    cTestCharacter character(false);
    cTestCharacter partner(false);
    // The same skeleton without a queue: its bones are found by their tags.
    cTestCharacter plain(false);
    plain.object->RemoveExtension(plain.queue.operator->());

    struct Case {
        const char* what;
        cITransformNode* object;
        cIIKTarget::tTargetType type;
        const char* boneName;
        bool mirrored;
        cITransformNode* other;
        // The expected return value. True does not promise a bone: the kNone case returns true
        // with a null one.
        bool found;
        cITransformNode* bone;
        // The bone's hash is handed out for a bone looked up by it.
        bool hashWritten;
    } const cases[] = {
        {"this object's bone through its queue", character.object, cIIKTarget::kObjectNode, "l_hand", false,
         nullptr, true, character.Bone("l_hand"), true},
        {"the mirrored bone of a mirrored request", character.object, cIIKTarget::kObjectNode, "l_hand", true,
         nullptr, true, character.Bone("r_hand"), true},
        {"no bone name: the node itself", character.object, cIIKTarget::kObjectNode, "", false, nullptr, true,
         character.object, false},
        {"another object's bone", character.object, cIIKTarget::kOtherObject, "head", false, partner.object, true,
         partner.Bone("head"), true},
        {"another object without one", character.object, cIIKTarget::kOtherObject, "head", false, nullptr, false,
         nullptr, false},
        {"a node without a queue: by tag", plain.object, cIIKTarget::kObjectNode, "r_foot", false, nullptr, true,
         plain.Bone("r_foot"), true},
        {"a bone the skeleton lacks", character.object, cIIKTarget::kObjectNode, "tail", false, nullptr, false,
         nullptr, true},
        {"no target node at all", character.object, cIIKTarget::kNone, "head", false, nullptr, true, nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cKJAutoRefCount<cIKTarget> target = Target(c.type, c.boneName);
        cKJAutoRefCount<cIChoreoRequestAnim> request = Request(c.mirrored, c.other);
        // The hash starts at a marker value, so a call that leaves it alone can be told from one
        // that writes it. The bone starts at the case's object, so an expected null has to be
        // written by the call.
        uint32_t hash = 0xDEADBEEF;
        cITransformNode* bone = c.object;
        cIBoneDataExtension* data = BoneData(c.object);
        EXPECT_EQ(nKJSceneDBAnim::FindIKTargetBone(c.object, request, target, &hash, &bone, &data), c.found);
        EXPECT_EQ(bone, c.bone);
        // BoneData dereferences its node, hence the null check first.
        EXPECT_EQ(data, c.bone != nullptr ? BoneData(c.bone) : nullptr);
        // With "l_hand" and a mirrored request, the bone is "r_hand" and the expected hash is the
        // target's mirror hash. The missing "tail" still expects its hash, though the call returns
        // false.
        const uint32_t looked = c.mirrored ? target->MirrorBoneHashID() : target->BoneHashID();
        EXPECT_EQ(hash, c.hashWritten ? looked : 0xDEADBEEFu);
    }
}

} // namespace
