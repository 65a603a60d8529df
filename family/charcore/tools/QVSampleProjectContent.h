#pragma once

#include <cstdint>

#include "family/common/tools/QVSampleGame.h"

// The character content the projects start from (WriteProjectContent, declared in QVSampleGame.h): a few
// items of every project kind, written from the project's own tables in the records' stored forms.
// Ids "C-NN" and keys k(name) as in QVSampleCharacterData.h; entries in kCharacterGroup with their
// number as instance, species 1, no creator, flags 0, fitness 0 and no category unless said otherwise;
// "female" is gender 0x01, "male" 0x02, "adult" age 0x08, "elder" 0x10.
//
// Res/Locale/English/Skins/ProjectSamples.package (the catalog's locale packages):
//   50 adult-female top (outfit 4, category 0x001, family C-50, k(kvtop_tee_cres)) with overrides "top"
//      (kvproj_top) and "body" (kvproj_topbody);
//   51 skin tone C-51; 52 and 53 adult female and male naked faces (outfit 2, category 0x080, tone C-51,
//      "face": kvproj_face_f, kvproj_face_m); 54 and 55 adult female and male naked bodies (outfit 8,
//      "body": kvproj_body_f, kvproj_body_m); 56 and 57 adult-female naked top (outfit 4) and bottom
//      (outfit 16), tone C-51, category 0x080, "body": kvproj_nakedtop, kvproj_nakedbottom;
//   58 the default eye colour (kDefaultEyeColor) and 59 a green one (C-59): texture overlays of sub-type 3
//      (kvproj_eyes_default, kvproj_eyes_green);
//   60, 61, 62 make-up C-60 (texture overlays of sub-type 1) for adult female, adult male and elder female
//      (kvproj_makeup_f for both female ones, kvproj_makeup_m);
//   63, 64 glasses C-63 (mesh overlays of sub-type 5, adult female and male, the glasses shapes of entry 24)
//      with override "glasses" (kvproj_glasses).
// Res/Kivos3D/ProjectSamples.package: the materials (name + "_txmt", definition "KivoSkin", the glasses
//   "StandardMaterial") and their 64 x 64 textures (name + "_txtr"), both in the scene-graph factory's record
//   form, which the persistence system reads; and the swatches of C-51, C-59 and
//   C-60 (kSwatchType, kCharacterGroup, 51, 59 and 60): 16 x 16 32-bit images stored as PNG.
//   Texture parameters: every material has "stdMatBaseTextureName" = name + "-base", in DXT1 unless said
//   otherwise: kvproj_top DXT5 (alpha ramp: 17 × the block row) with "stdMatNormalMapTextureName"
//   (normal map, format 9); the faces 32-bit ARGB; the eyes with "stdMatSpecMaskTextureName" (32-bit
//   ARGB); the make-up DXT5; the glasses DXT5 with "stdMatNormalMapTextureName" (8-bit bump, format 6).
// Res/Catalog/Bins/KivoBins.package (added to): a bin of each of the types in kProjectBinTypes that the
//   package's own bins lack (bin type 0x80 is the clothing bin 2 there): 4 (type 0x08) and 5 (type 0x10),
//   sort indexes 4 and 5; fragments 60 to 64 in bin 5 for the items 60 to 64 (sort index = number; the
//   make-up's icon is the C-60 swatch).
namespace nQVSampleGame {

constexpr const char* kProjectItemsPackage = "Skins/ProjectSamples.package";       // in the locale folder
constexpr const char* kProjectResourcesPackage = "Kivos3D/ProjectSamples.package"; // in "Res/"
constexpr uint32_t kSwatchType = 0x856DDBAC;
constexpr const char* kDefaultEyeColor = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
constexpr uint32_t kFirstProjectItem = 50;
constexpr uint32_t kLastProjectItem = 64;
constexpr uint32_t kProjectBinTypes[] = {0x08, 0x10, 0x80};
constexpr uint32_t kCosmeticsBin = 5;

} // namespace nQVSampleGame
