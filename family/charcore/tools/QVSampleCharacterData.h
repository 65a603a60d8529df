#pragma once

#include <string>

#include "family/common/tools/QVSampleGame.h"

class cIQVPersistSystem;

// The sample installation's skin catalog: a small set of entries of every kind in the game's own record
// form, written from the project's own tables (nothing comes from a game).
//
// Ids written "C-NN" below are 7f00c001-0000-0000-0000-0000000000NN; every entry is in group
// kCharacterGroup with its number as instance, species 1, no creator and ages 0x3F, genders 3 and flags 0
// unless its line says otherwise. Keys named k(name) come from the scene graph's name rule.
//
// Res/Catalog/Skins/Skins.package:
//   skin tones 1 (00000002-...), 2 (b9a94827-7544-450c-a8f4-6f643ae89a71), both flags 1; 3 (C-03, flags 2)
//   hair tones 4 (00000001-..., flags 1); 5 (00000005-..., age 0x10, flags 1); 6 (C-06, flags 2, proxy 4's)
//   skins (one material override each): 10 body, outfit 8, naked; 11 as 10 with fitness 2; 12 face, outfit
//     2; 13 and 14 hair, outfit 1, category 0x37F, ages 0x3E, family C-13, hair tones 4's and 6's (13 flags
//     4); 16 top (outfit 4), 17 bottom (outfit 16), 18 suit (outfit 8, category 0x020), ages 0x3E
//   texture overlays 20 to 23 (blush, two eye colours, beard) and mesh overlay 24 (glasses)
//   face data: neutral shapes 30 (gender 1) and 31 (gender 2), region masks 32 to 36, archetypes 37 and 38,
//     modifier 39
// Downloads/KivoExtras.package in the user data: skin tone 40 (C-40, flags 2, creator C-AA).
//
// Res/Catalog/Bins/KivoBins.package, group kBinGroup: bins 1 (type 0x001, sort 2), 2 (0x080, sort 1) and
//   3 (0x100, sort 3), each with icon key (0x1C4A276C, kBinGroup, 0x100 + number; no image is written),
//   string index number (strings are numbered from 1) in the string set (0x53545223, kBinGroup, 0x10),
//   whose record (English: "Game Kivos", "Clothing", "Collections") is in the package; fragments 1 and 2
//   in bin 2 for skins 16 and 17, sort indexes 0x80000000 and 1.
// SavedKivos/SampleKivo.package in the user data, group kSavedKivoGroup: outfit 1 (age 8, gender 1,
//   species 1, stretch 1.0, skin 1's and hair 4's tones, eye C-21, skeleton k(auskel_cres), fitness 0,
//   valid parts 0xFFFF, active category 1; lists (part, category) (8, 0x080) [10], (2, 0x080) [12],
//   (1, 0x001) [13], (4, 0x001) [16], (16, 0x001) [17]) and fragment 1 for it in the user bin
//   (0x6C4F359D, 0x0FFEFEFE, 0x0FFE0001); and its face, facial data (0xCCCEF852, kSavedKivoGroup, 1, 0) of
//   version 5: the female adult neutral face of LOD 0 (a 5 × 5 grid) with the archetype "round" at 0.5,
//   every corner outside row j = 4 ("hairneck") at z = 0.005.
// Every record is written with its key list.
//
// Res/Catalog/Textures/SkinTextures.package (WriteSkinTextures): image data (0x1C4A276C, names + "_txtr") and
// material definitions (0x49596978, names + "_txmt") written with the scene graph's classes in the form its
// factory reads (so the program's persistence system loads them), texels from a small formula per name (a
// gradient seeded by the name):
//   kvbody_naked-base DXT1 256 x 256 with a full mip chain, kvbody_naked-spec 8-bit alpha, kvbody_naked-bump
//   normal map (both 256 x 256); kvbody_fat-base, kvface_naked-base, kvhair_short-base, kvhair_short_dk-base
//   DXT1 256; kvtop_tee-base DXT5 256 (alpha 255 on rows 0-95, 0 on rows 160-255, 128 between);
//   kvbottom_jeans-base DXT3 256 (alpha 15 on rows 128-255, 0 above); kvbody_suit-base ARGB 512, one level;
//   overlays kvover_blush-base ARGB 256 (alpha 128 in two 32 x 32 squares at rows 96-127, 0 elsewhere),
//   kvover_eyes_blue-base and kvover_eyes_brown-base DXT5 256 (alpha 255 on rows 96-127, 0 elsewhere),
//   kvover_beard-base DXT1 256 in three-colour mode (clear above row 128, transparent pixels below);
//   kvglasses-base DXT1 64 x 64.
//   "KivoSkin" materials with "stdMatBaseTextureName" = name + "-base" (kvbody_naked also with
//   "stdMatSpecMaskTextureName" and "stdMatNormalMapTextureName") for kvbody_naked, kvbody_fat, kvface_naked,
//   kvtop_tee, kvbottom_jeans, kvbody_suit and the four overlays; "StandardMaterial" for kvhair_short,
//   kvhair_short_dk and kvglasses.
namespace nQVSampleGame {

constexpr uint32_t kCharacterGroup = 0x7F00C001;
constexpr const char* kCharacterPackage = "Catalog/Skins/Skins.package";
constexpr const char* kCharacterExtrasPackage = "Downloads/KivoExtras.package";
constexpr uint32_t kBinGroup = 0x0C4F4019;
constexpr uint32_t kSavedKivoGroup = 0x7F00D001;
constexpr const char* kBinsPackage = "Catalog/Bins/KivoBins.package";
constexpr const char* kSavedKivoPackage = "SavedKivos/SampleKivo.package";
constexpr const char* kSkinTexturePackage = "Catalog/Textures/SkinTextures.package";

// The preview edition's user data (WritePreviewEdition, declared in QVSampleGame.h), in
// "VE Rovev/The Kivos 2 Morphery Preview/" of the documents folder, written anew:
//   Projects/: the project store of the editor, as its project system leaves it. Records in the store's
//     default group 0x6CA3A629, in the XML form of their property sets: the clothing project
//     "Preview Tee" (0x6CC631BF, instance kPreviewClothingProject, "7f00e001.sknprj"; template skin 16,
//     category 0x001, outfit 4, gender 1, age 8) and the eye-colour project "Preview Eyes" (0x6D1BA05D,
//     instance kPreviewEyeColorProject, "7f00e002.eyeclr"; template overlay 22); each with its folder of
//     exported 24-bit BMP images ("top~stdMatBaseTextureName" and its "_alpha" file; the same two names
//     without the subset, and "swatch").
//   SavedKivos/PreviewKivo.package: a saved character as SampleKivo.package is, in kPreviewKivoGroup and
//     with skin tone 2.
constexpr uint32_t kPreviewClothingProject = 0x7F00E001;
constexpr uint32_t kPreviewEyeColorProject = 0x7F00E002;
constexpr uint32_t kPreviewKivoGroup = 0x7F00D002;
constexpr const char* kPreviewKivoPackage = "SavedKivos/PreviewKivo.package";
constexpr uint32_t kSampleFaceAge = 3;
constexpr uint32_t kSampleFaceGender = 1;

// The face configuration record of the face system: an empty "FaceInfo.package" where the
// registered directory kFaceInfoDir resolves ("Res/Locale/English/Skins/"), and beside it the folder segment
// "FaceInfo.files/" made through the persistence system's CreateGameDataSegment (type 2), holding the
// record (kFaceConfigType, its default group, 1, 0) in the file "00000001.FACE": version 1; the steps
// ("eyes", "nose", "nose", "eyes") and ("mouth", "nose", "mouth", "nose"); one limit: age 3, gender 1,
// "eyes", "mouth", 0.02, 0.08.
// Needs the running application (its registered directories) and persistence system; false when the
// package, the segment or the record could not be made.
constexpr uint32_t kFaceInfoDir = 0x8DED6280;
constexpr uint32_t kFaceConfigType = 0x46414345;
// The record's file extension in the folder: the type's four characters.
constexpr const char* kFaceConfigExtension = "FACE";
bool WriteFaceConfiguration(cIQVPersistSystem& persist);

// WriteCharacterData (declared in QVSampleGame.h, so that the sample game program reaches it) writes the
// four packages, the skin textures and the face geometry (QVSampleFaceShapes.h), replacing earlier ones;
// false when any could not be written.

// The skin texture package alone. It needs the component object (the persist writer makes the resource
// manager's surveyor through it; a director offering that class joins the module director when none
// does) and uses the process's string pool when no scene-graph service answers.
bool WriteSkinTextures(const tLayout& layout);

} // namespace nQVSampleGame
