// The camera and pose names of the thumbnail fragments.

#include "app/core/shared/JQFragmentNames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nPendra::tFragmentKind;

// Pins the strings that tie a thumbnail to its camera and its pose. A camera name joins an age
// word, a part chosen by the setting and, for face operations, the ending Shape. The fragment kind
// also affects the age word: age 2 gives adult for a plain fragment but child for the other two
// kinds.
TEST(JQFragmentNames, CamerasFollowTheSettingTheAgeAndTheFragmentKind) {
    struct Case {
        int32_t setting;
        uint32_t age;
        tFragmentKind kind;
        const char* camera;
    };
    // Settings 25 and -1 both end in entireKivo_cropH, the fallback, while the age word still
    // follows the age: -1 with age 4 gives teen.
    const std::vector<Case> cases = {
        {18, 2, tFragmentKind::kPlain, "camera_thumbnail_adult_entireKivo_cropH"},
        {18, 2, tFragmentKind::kShared, "camera_thumbnail_child_entireKivo_cropH"},
        {18, 2, tFragmentKind::kFaceOperation, "camera_thumbnail_child_entireKivo_cropHShape"},
        {9, 4, tFragmentKind::kPlain, "camera_thumbnail_teen_face_eyes_cropV"},
        {9, 4, tFragmentKind::kFaceOperation, "camera_thumbnail_teen_face_eyes_cropVShape"},
        {16, 16, tFragmentKind::kPlain, "camera_thumbnail_adult_face_archetype_cropH"},
        {0, 1, tFragmentKind::kShared, "camera_thumbnail_toddler_clothes_tops_square"},
        {17, 8, tFragmentKind::kPlain, "camera_thumbnail_adult_face_fullFace_cropH"},
        {25, 8, tFragmentKind::kPlain, "camera_thumbnail_adult_entireKivo_cropH"},
        {-1, 4, tFragmentKind::kPlain, "camera_thumbnail_teen_entireKivo_cropH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << ", age " << c.age);
        EXPECT_EQ(nPendra::ThumbnailCameraName(c.setting, c.age, c.kind), c.camera);
    }
}

TEST(JQFragmentNames, PosesByAge) {
    EXPECT_STREQ(nPendra::PoseAnimationName(1), "p-mkr-clothingpose_anim");
    EXPECT_STREQ(nPendra::PoseAnimationName(2), "c-pose-neutral-stand_anim");
    // Ages without a pose of their own share this one, and so does 0, which is no age at all.
    for (uint32_t age : {4u, 8u, 16u, 0u}) {
        SCOPED_TRACE(age);
        EXPECT_STREQ(nPendra::PoseAnimationName(age), "a-pose-neutral-stand_anim");
    }
    EXPECT_STREQ(nPendra::AgeWord(16), "adult");
}

} // namespace
