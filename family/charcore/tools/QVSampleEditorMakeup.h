#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// The make-up the character editor's make-up panel lists (WriteEditorMakeup, called by WriteEditorContent
// after its own packages, QVSampleEditorContent.h, whose ids, groups and cosmetics bin 2 it shares).
// Texture overlays in kEditorGroup with instance 0xNN and family E-NN, species 1, genders 0x01 (female),
// ages 0x3F, layer index 2, no tones, each with a material "kvedit_makeup_<nn>_txmt" of its own
// ("KivoSkin", "stdMatBaseTextureName" = "kvedit_makeup_<nn>-base", a 64 x 64 32-bit ARGB texture of the
// overlay's colour inside an ellipse, transparent outside), written with the scene graph's classes in the
// form its factory reads:
//   E-80 blush (sub type 6, bin index 8), E-81 lip colour (2, bin 9), E-82 eye make-up (7, bin 6), E-83 eye
//   make-up (7, bin 7), E-84 eye make-up (7, bin 5), E-86 blush for adults only (ages 0x08, bin 8).
// Res/Locale/English/Skins/EditorMakeup.package: the overlays but E-85, their materials and textures, their
//   icons (kSwatchType, kEditorGroup, instance of the item; 16 x 16 24-bit BMP, one flat colour) and the
//   none cell's image (kNoneImageType, kNoneImageGroup, kNoneImageInstance, a grey cross on white).
// Res/Catalog/Bins/KivoBins.package (added to), bin 2: fragments 0x80 to 0x86 for E-80 to E-86 (E-85's in
//   its own package), sort index = number, icon the item's, caption index 1 of the string set
//   (0x53545223, kEditorBinGroup, 0x30) ("Make-up"); fragment 0x87, a second one for E-81 with E-80's icon.
// Downloads/EditorMakeup.package in the user data: the user-made lip colour E-85 (sub type 2, bin 9,
//   creator C-AA) with its material and texture, its fragment 0x85 and icon, and the string set
//   (0x53545223, kEditorBinGroup, 0x31) of its caption "Downloaded lips" (index 1).
namespace nQVSampleGame {

constexpr const char* kEditorMakeupItemsPackage = "Skins/EditorMakeup.package"; // in the locale folder
constexpr const char* kEditorMakeupPackage = "Downloads/EditorMakeup.package";  // in the user data
constexpr uint32_t kNoneImageType = 0x856DDBAC;
constexpr uint32_t kNoneImageGroup = 0x499DB772;
constexpr uint32_t kNoneImageInstance = 0xF860A300;
constexpr uint32_t kMakeupBlush = 0x80;
constexpr uint32_t kMakeupLips = 0x81;
constexpr uint32_t kMakeupEyesBin6 = 0x82;
constexpr uint32_t kMakeupEyesBin7 = 0x83;
constexpr uint32_t kMakeupEyesBin5 = 0x84;
constexpr uint32_t kUserMakeupLips = 0x85;
constexpr uint32_t kAdultMakeupBlush = 0x86;

bool WriteEditorMakeup(const tLayout& layout);

// For measurements and paging: a new package at `path` of `count` blush overlays (sub type 6, bin index 8,
// kEditorGroup, instances from 0x2000, families E-2000 on, no material) with one fragment each (instances
// from 0x2000) in the editor's cosmetics bin 2.
bool WriteBlushPackage(const std::string& path, uint32_t count);

} // namespace nQVSampleGame
