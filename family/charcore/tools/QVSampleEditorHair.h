#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// The hairs the editor's hair panel lists (WriteEditorHair, called by WriteEditorContent after its bins).
// Ids "E-xx" and "C-NN" as in QVSampleEditorContent.h; every hair below is a skin of part 1 (outfit 1),
// category 0x37F, ages 0x3E, genders 3, species 1, in kEditorGroup with its number as instance, on the
// shape k(kvhair_short_cres) with the override "hair" naming a material "kvedit_hair_<instance>_txmt" of
// its own, unless its line says otherwise.
//
// Res/Locale/English/Skins/EditorHairSamples.package:
//   E-C0 family E-D0, hair tone (1, 0, 0, 0); E-C1 family E-D0, tone (2, 0, 0, 0); E-C2 family C-13, tone
//   (2, 0, 0, 0), flags 4; E-C3 family E-D0, tone (5, 0, 0, 0), ages 0x10; E-C5 family E-D2, tone
//   (3, 0, 0, 0), flags 4; E-C6 family E-D3, tone (1, 0, 0, 0), made for skin tone (3, 0, 0, 0) only;
//   the hair tones (2, 0, 0, 0) and (3, 0, 0, 0) (kEditorGroup, 0xD8 and 0xD9, ages 0x3F).
// Res/Catalog/Bins/KivoBins.package (added to): hair bin 0xC0 (type 0x80, sort 8) of kEditorBinGroup with
//   fragments, in sort order: 0xC0 (hair 13), 0xC1 (hair 14), 0xC2 (E-C0), 0xC3 (E-C1), 0xC4 (E-C2),
//   0xC5 (E-C3), 0xC6 (E-C5), 0xC7 (E-C6), 0xC8 (E-C4, in its own package, caption 1), 0xC9 (E-C4 again,
//   caption 2); the captions ("Downloaded hair", "Downloaded hair again") in the string set (0x53545223,
//   kEditorBinGroup, 0xC0).
// Res/Kivos3D/EditorHair.package: the hairs' materials ("StandardMaterial", "stdMatBaseTextureName" = name +
//   "-base"), each with a 64 x 64 DXT1 base texture of one colour of its own, in the scene-graph factory's
//   record form.
// Downloads/EditorHair.package in the user data: the user-made hair E-C4 (family E-D1, tone (1, 0, 0, 0),
//   creator C-AA, flags 4) in kEditorSkinGroup, so that it sorts before the built-in defaults of its
//   tone, and its fragment 0xC8.
namespace nQVSampleGame {

constexpr const char* kEditorHairItemsPackage = "Skins/EditorHairSamples.package"; // in the locale folder
constexpr const char* kEditorHairPackage = "Downloads/EditorHair.package";
constexpr const char* kEditorHairResourcesPackage = "Kivos3D/EditorHair.package"; // in "Res/"
constexpr uint32_t kEditorHairBin = 0xC0;
constexpr uint32_t kUserHair = 0xC4;

bool WriteEditorHair(const tLayout& layout);

// For measurements: a new package at `path` of `count` hairs (family E-D0, tone (1, 0, 0, 0), instances
// from 0x2000 in kEditorGroup, each naming a material of its own that is not written) and `bins` hair bins
// (kEditorBinGroup, instances from 0x200, sort indexes from 0x200) with one fragment per hair (instances from
// 0x2000), dealt to the bins in turn.
bool WriteHairPackage(const std::string& path, uint32_t count, uint32_t bins);

} // namespace nQVSampleGame
