#pragma once

#include <cstdint>

// The sample installation's preview stage and pose, written with the scene graph's and the animation
// library's own classes into "Res/Kivos3D/PreviewStage.package" (every resource under its name's key, default
// group, scene-graph factory form), where the data scan of the game's scene folder finds them.
//
// The stage's world has +z up. The sample characters stand upright along their own +y and face their +z,
// so the slot tag turns them a quarter round x: they stand on the floor facing -y, towards the cameras.
//
//   vantu_cres: a resource node holding the floor (a shape-reference node with one 4 x 4 square shape in the
//     x-y plane, vantuFloor_shpe), two reference nodes of directional lights (vantuKeyLight_lght and
//     vantuFillLight_lght, the fill at half the key's strength), the slot tag "slot_vantu_0" at the origin
//     and a camera tag camera_<prefix>_body and camera_<prefix>_head for each of the prefixes toddler,
//     child, teen, adult and elder: transform nodes on the -y side whose +y axis looks at the framed part
//     (a viewer looks along its +y with +z up).
//   a-idle-neutral-armsHips-wtC-breatheLoop_anim: the adult pose, a compact animation resource packed
//     from a two-key loop of the body skeleton's spine (a slight bow and back in kPoseLoopTicks).
namespace nQVSampleGame {

struct tLayout;

constexpr const char* kPreviewStagePackage = "Kivos3D/PreviewStage.package";
constexpr const char* kPreviewStageName = "vantu_cres";
constexpr const char* kPreviewSlotTag = "slot_vantu_0";
constexpr const char* kAdultPoseName = "a-idle-neutral-armsHips-wtC-breatheLoop_anim";
constexpr float kPoseLoopTicks = 2000.0F;

// The camera prefixes of the stage, toddler to elder.
inline constexpr const char* kPreviewCameraAges[] = {"toddler", "child", "teen", "adult", "elder"};

// How a camera tag frames a character of an age: the height it looks at and its distance in front.
// The sample's body skeletons all carry the head 1.6 above the feet; the framing still scales with a
// nominal height per age (toddler 0.55 to adult 1.0), so that every tag stands somewhere of its own.
struct tPreviewFraming {
    float height;
    float distance;
};
// `age` indexes kPreviewCameraAges; `head` picks the head camera. Out of range gives the adult's.
tPreviewFraming PreviewFraming(uint32_t age, bool head);

// Writes the package; false when a resource could not be written or the pose could not be packed. Needs
// PrepareSceneGraphWriting's conditions (a component object).
bool WritePreviewStage(const tLayout& layout);

} // namespace nQVSampleGame
