#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// What the character editor's panels list (WriteEditorContent, declared in QVSampleGame.h), written after
// the project content (QVSampleProjectContent.h), whose eye colour C-59 it lists. Ids "E-xx" are
// 7f00e001-0000-0000-0000-0000000000xx; entries in kEditorGroup with instance 0xxx, species 1, ages 0x3F,
// genders 3, flags 0 and no creator unless said otherwise; "C-NN" as in QVSampleCharacterData.h.
//
// Res/Locale/English/Skins/EditorSamples.package:
//   skin tones 0x01, 0x03, 0x04 of the built-in families (1, 0, 0, 0), (3, 0, 0, 0), (4, 0, 0, 0) (the
//     sample's tone 1 is family (2, 0, 0, 0)); per tone the naked face (outfit 2) and body (outfit 8) skins
//     of adult females and males (category 0x080), in kEditorSkinGroup (sorting before the sample's skins),
//     instance 0x10 × first word + 0 to 3, each naming a material "kvedit_<instance>_txmt" of its own
//     (decimal instance; "KivoSkin" over "kvedit_<instance>-base", a 64 x 64 32-bit ARGB texture of the
//     tone's swatch colour throughout, written with the scene graph's classes in the form its factory
//     reads);
//   the swatch images of the four built-in tones (kBuiltInSwatchType, kBuiltInSwatchGroup, 0xCA2A0240,
//     0xCA2A0235, 0xCA2A0230, 0xCA2A0225): 16 x 16 24-bit BMP files, one flat colour each, as
//     every image record below;
//   with the bins: eye colour E-72 (texture overlay of sub-type 3, made for tone (3, 0, 0, 0)) and the
//     icons (kSwatchType, kEditorGroup, instance of the item) of E-03, E-72, C-21 and C-59.
// Res/Catalog/Bins/KivoBins.package (added to), group kEditorBinGroup: bin 1 (type 0x08, sort 6) with
//   fragments 0x10 (tone E-03), 0x11 (E-70, in its own package) and
//   0x12 (the sample's tone 2, whose flag bit 0 is set), bin 2 (type 0x10, sort 7) with fragments
//   0x20 (C-21), 0x21 (C-59), 0x22 (E-72) and 0x23 (E-71, in its own package); every fragment with its icon
//   and a caption (string index from 1) in the string set (0x53545223, kEditorBinGroup, 0x10).
// Downloads/EditorTones.package in the user data: skin tone E-70 (creator C-AA) with its four naked skins
//   (kEditorSkinGroup, 0x70 to 0x73, with their materials as the built-in tones' skins, of the icon's
//   colour), its fragment 0x11 and its icon.
// Downloads/EditorEyes.package in the user data: eye colour E-71 (any tone), its fragment 0x23 and its icon.
// The hair panel's hairs, hair bin and user-made hair: QVSampleEditorHair.h (WriteEditorHair, called here).
namespace nQVSampleGame {

constexpr uint32_t kEditorGroup = 0x7F00E001;
constexpr uint32_t kEditorBinGroup = 0x7F00E002;
constexpr uint32_t kEditorSkinGroup = 0x7F00B001;
constexpr uint32_t kBuiltInSwatchType = 0x856DDBAC;
constexpr uint32_t kBuiltInSwatchGroup = 0x499DB772;
constexpr uint32_t kBuiltInSwatches[4] = {0xCA2A0240, 0xCA2A0235, 0xCA2A0230, 0xCA2A0225};
constexpr const char* kEditorItemsPackage = "Skins/EditorSamples.package"; // in the locale folder
constexpr const char* kEditorTonesPackage = "Downloads/EditorTones.package";
constexpr const char* kEditorEyesPackage = "Downloads/EditorEyes.package";
constexpr uint32_t kUserTone = 0x70;
constexpr uint32_t kUserEyeColor = 0x71;
constexpr uint32_t kToneEyeColor = 0x72;

// For measurements: a new package at `path` of `count` eye colours (texture overlays of sub-type 3 for any
// tone, kEditorGroup, instances from 0x1000) and `bins` cosmetics bins (kEditorBinGroup, instances from
// 0x100, sort indexes from 0x100) with one fragment per colour (instances from 0x1000), dealt to the bins in
// turn.
bool WriteEyeColorPackage(const std::string& path, uint32_t count, uint32_t bins);

} // namespace nQVSampleGame
