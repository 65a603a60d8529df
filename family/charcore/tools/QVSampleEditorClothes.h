#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// The clothing the character editor's clothing panel lists, written by WriteEditorContent after its bins
// (QVSampleEditorContent.h: "E-xx" ids, kEditorGroup, kEditorBinGroup). Skins E-B0 to E-B6 (instances 0xB0
// to 0xB6), species 1, category 0x001 and, unless said otherwise, adult (8) female (1), flags 0, each with
// a "KivoSkin" material of one flat colour of its own ("kvedit_cloth_<instance>_txmt" over the 16 x 16
// ARGB texture "kvedit_cloth_<instance>-base") on the sample's mesh of its part:
//   E-B0 top; E-B1 top, flags 4; E-B2 bottom, flags 4; E-B3 full body; E-B4 outfit part 0 and category 0;
//   E-B6 toddler (1) full body, genders 3 — in Res/Locale/English/Skins/EditorClothes.package;
//   E-B5 top, creator C-AA, in Downloads/EditorClothes.package in the user data with its fragment 0x38 and
//   its caption "Downloaded top" (string set 0x53545223, kEditorBinGroup, 0x11, index 1).
// Res/Catalog/Textures/EditorClothes.package: the seven materials and textures.
// Res/Catalog/Bins/KivoBins.package (added to): bin 3 (type 0x80, sort 8) with fragments 0x30 E-B0, 0x31
//   E-B1, 0x32 E-B2, 0x33 E-B3, 0x34 the sample's suit 18, 0x35 E-B4, 0x36 E-B6, 0x37 the sample's top 16
//   (also in the sample's bin 2, sort 1) and 0x38 E-B5 (in the user package), sort index the number.
namespace nQVSampleGame {

constexpr const char* kEditorClothesPackage = "Skins/EditorClothes.package"; // in the locale folder
constexpr const char* kEditorClothesTextures = "Catalog/Textures/EditorClothes.package";
constexpr const char* kEditorUserClothesPackage = "Downloads/EditorClothes.package";
constexpr uint32_t kEditorClothesBin = 3;
constexpr uint32_t kUserTop = 0xB5;

bool WriteEditorClothes(const tLayout& layout);

// For measurements: a new package at `path` of `count` adult female Casual1 tops (kEditorGroup, instances
// from 0x2000, on the sample's top mesh) and `bins` clothing bins (kEditorBinGroup, instances from 0x200,
// sort indexes from 0x200) with one fragment per top (instances from 0x2000), dealt to the bins in turn.
bool WriteClothingPackage(const std::string& path, uint32_t count, uint32_t bins);

} // namespace nQVSampleGame
