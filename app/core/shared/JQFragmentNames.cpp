/*
 * Turns a camera setting, an age and the kind of fragment into camera and pose names through fixed
 * tables. Nothing is stored and no input is refused: unlisted values fall back to the adult or to
 * the entire character.
 */
#include "app/core/shared/JQFragmentNames.h"

#include <array>
#include <cstdio>

namespace nPendra {
namespace {

// An index into kCameras, so reordering the table would change the fallback camera.
constexpr int32_t kEntireKivo = 3;
constexpr int32_t kSavedKivo = 18;

// The plain names by camera setting; "%s" is the age word.
constexpr std::array<const char*, 18> kCameras = {
    "camera_thumbnail_%s_clothes_tops_square",     "camera_thumbnail_%s_clothes_bottoms_cropH",
    "camera_thumbnail_%s_clothes_fullbody_cropH",  "camera_thumbnail_%s_entireKivo_cropH",
    "camera_thumbnail_%s_bellyRing_square",        "camera_thumbnail_%s_necklace_square",
    "camera_thumbnail_%s_face_earring_square",     "camera_thumbnail_%s_face_nosering_square",
    "camera_thumbnail_%s_face_nose_cropH",         "camera_thumbnail_%s_face_eyes_cropV",
    "camera_thumbnail_%s_face_eyesAndNose_square", "camera_thumbnail_%s_face_brow_square",
    "camera_thumbnail_%s_face_lips_cropV",         "camera_thumbnail_%s_face_chin_cropV",
    "camera_thumbnail_%s_face_lipsAndChin_square", "camera_thumbnail_%s_face_hair_square",
    "camera_thumbnail_%s_face_archetype_cropH",    "camera_thumbnail_%s_face_fullFace_cropH",
};
constexpr const char* kSavedKivoCamera = "camera_thumbnail_adult_entireKivo_cropH";

} // namespace

// Compares whole values, not bits: 3 (toddler and child together) gives "adult".
const char* AgeWord(uint32_t age) {
    switch (age) {
    case 1:
        return "toddler";
    case 2:
        return "child";
    case 4:
        return "teen";
    default:
        return "adult";
    }
}

// Setting 9 at age 2 for a face operation gives "camera_thumbnail_child_face_eyes_cropVShape".
// Setting 18 for a shared fragment lies outside the table and becomes 3, the entire character at
// the outfit's own age.
std::string ThumbnailCameraName(int32_t cameraSetting, uint32_t age, tFragmentKind kind) {
    if (cameraSetting == kSavedKivo && kind == tFragmentKind::kPlain) {
        return kSavedKivoCamera;
    }
    const int32_t setting = cameraSetting >= 0 && cameraSetting < static_cast<int32_t>(kCameras.size())
                                ? cameraSetting
                                : kEntireKivo;
    // The longest name, a toddler's eyesAndNose or lipsAndChin camera, has 48 characters; snprintf
    // would cut one that did not fit.
    char name[96];
    std::snprintf(name, sizeof name, kCameras[static_cast<size_t>(setting)], AgeWord(age));
    std::string camera = name;
    if (kind == tFragmentKind::kFaceOperation) {
        camera += "Shape";
    }
    return camera;
}

// Teens share the adult pose, although they have cameras of their own.
const char* PoseAnimationName(uint32_t age) {
    switch (age) {
    case 1:
        return "p-mkr-clothingpose_anim";
    case 2:
        return "c-pose-neutral-stand_anim";
    default:
        return "a-pose-neutral-stand_anim";
    }
}

} // namespace nPendra
