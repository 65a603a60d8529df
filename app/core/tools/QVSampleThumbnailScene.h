#pragma once

#include <cstdint>

// The sample installation's thumbnail cameras, written with the scene graph's own classes into
// "Res/Kivos3D/ThumbnailCameras.package" (every resource under its name's key, default group, scene-graph
// factory form), where the data scan of the game's scene folder finds them:
//
//   thumbnailKeyLight_lght, thumbnailFillLight_lght: white directional lights, the fill at half the key's
//     strength.
//   mkrThumbnailCameras2_cres: a resource node holding a reference node of each light (the key tipped
//     down from above the camera, the fill turned in from the character's left), with the camera list
//     "thumbnailExtension" naming every camera below without its
//     "_cres". Each plain name comes just before its "Shape" twin, so that a search for the plain name by
//     part of a name finds the plain camera first.
//   <camera>_cres for each camera the thumbnail fragments ask for (every camera setting, for the ages
//     toddler, child, teen and adult, plain and "Shape"): a resource node whose first child is a viewer
//     on the +z side looking at the framed part of the character, who stands at the origin facing +z.
namespace nQVSampleGame {

struct tLayout;

constexpr const char* kThumbnailCameraPackage = "Kivos3D/ThumbnailCameras.package";

// What a camera frames: the height of the centre of its picture and the height of the band it shows, as
// fractions of the character's height.
struct tThumbnailFraming {
    float centre;
    float extent;
};

// The framing of the camera setting (0 to 17; any other value frames the entire character).
tThumbnailFraming ThumbnailFraming(int32_t cameraSetting);

// The height of the sample's characters at every age (their geometry stands on the ground and is one unit
// tall), and the cameras' field of view (across, and up and down in a square picture).
constexpr float kSampleCharacterHeight = 1.0F;
constexpr float kThumbnailFieldOfView = 0.5F;

// Writes the package; false when a resource could not be written. Needs PrepareSceneGraphWriting's
// conditions (a component object).
bool WriteThumbnailCameras(const tLayout& layout);

} // namespace nQVSampleGame
