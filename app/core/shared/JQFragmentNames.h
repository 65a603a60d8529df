#pragma once

#include <cstdint>
#include <string>

namespace nPendra {

// The names the thumbnail fragments look up: the camera of a slot in the thumbnail-camera scene, and the
// pose a character of an age stands in. Ages are the outfit's age bits (1 toddler, 2 child, 4 teen, 8
// adult, 16 elder).

// The scene resource every thumbnail camera lives in.
inline constexpr const char* kThumbnailCameraScene = "mkrThumbnailCameras2_cres";

// Which fragment asks: plain and shared fragments use the plain names, face-operation fragments the same
// names with "Shape" appended; setting 18 is the saved character's adult camera for plain fragments only.
enum class tFragmentKind { kPlain, kShared, kFaceOperation };

// "toddler", "child", "teen", or "adult" for every other age.
const char* AgeWord(uint32_t age);
// The camera for the setting (cIJQBrush::tCameraSetting; a value not listed frames the entire character).
std::string ThumbnailCameraName(int32_t cameraSetting, uint32_t age, tFragmentKind kind);
// The pose animation of the age.
const char* PoseAnimationName(uint32_t age);

} // namespace nPendra
