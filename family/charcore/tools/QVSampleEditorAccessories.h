#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// The overlays the character editor's accessories panel lists (WriteEditorAccessories, called by
// WriteEditorContent after the make-up, QVSampleEditorMakeup.h, whose helpers and the cosmetics bin 2 of
// QVSampleEditorContent.h it shares). Overlays in kEditorGroup with instance 0xNN and family E-NN, species 1,
// ages 0x3F, no skin tone, no category; the texture overlays with a material "kvedit_accessory_<nn>_txmt" of
// their own colour (as the make-up's):
//   E-90 facial hair (texture overlay, sub type 0, bin index 1) and E-91 (sub type 0, bin 2), both male
//   (genders 0x02); E-92 full-face make-up (texture, sub type 4, bin 10), female; E-93 eyebrows (texture, sub
//   type 1, bin 12, genders 3) for hair tone (1, 0, 0, 0); E-94 a face accessory for adults only (texture,
//   sub type 5, bin 13, ages 0x08, genders 3); E-95 the user-made face accessory (mesh overlay, sub type 5,
//   bin 4 as the glasses C-24, genders 3, creator C-AA, the glasses' shapes and material).
// Res/Locale/English/Skins/EditorAccessories.package: E-90 to E-94, their materials, textures and icons
//   (kSwatchType, kEditorGroup, instance of the item).
// Res/Catalog/Bins/KivoBins.package (added to): in bin 2, fragments 0x40 to 0x44 for the sample's overlays
//   20, 23, 24, 60 and 63 (icons those of E-90) and 0x50 to 0x54 for E-90 to E-94, sort index = number,
//   caption index 1 of the string set (0x53545223, kEditorBinGroup, 0x40) ("Accessory"); bin 0x96 (type 0x10,
//   sort 8) with fragment 0x56, a second one for 24.
// Downloads/EditorAccessories.package in the user data: E-95, its fragment 0x55 in bin 2, its icon and the
//   string set (0x53545223, kEditorBinGroup, 0x41) of its caption "Downloaded glasses" (index 1).
namespace nQVSampleGame {

constexpr const char* kEditorAccessoriesItemsPackage =
    "Skins/EditorAccessories.package"; // in the locale folder
constexpr const char* kEditorAccessoriesPackage = "Downloads/EditorAccessories.package"; // in the user data
constexpr uint32_t kFacialHairBin1 = 0x90;
constexpr uint32_t kFacialHairBin2 = 0x91;
constexpr uint32_t kFullFaceMakeup = 0x92;
constexpr uint32_t kToneEyebrows = 0x93;
constexpr uint32_t kAdultAccessory = 0x94;
constexpr uint32_t kUserAccessory = 0x95;
constexpr uint32_t kSecondCosmeticsBin = 0x96;

bool WriteEditorAccessories(const tLayout& layout);

// For measurements: a new package at `path` of `count` face accessories (texture overlays of sub type 5,
// bin index 13, kEditorGroup, instances from 0x4000, families E-4000 on, no material) with one fragment each
// (instances from 0x4000) dealt in turn to `bins` cosmetics bins (kEditorBinGroup, instances from 0x200, sort
// indexes from 0x200).
bool WriteAccessoryPackage(const std::string& path, uint32_t count, uint32_t bins);

} // namespace nQVSampleGame
