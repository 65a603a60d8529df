#pragma once

#include <cstdint>
#include <string>

#include "resdb/VXPersistResourceKey.h"

#include "family/common/tools/QVSampleGame.h"

// What the item pickers list (WritePickerContent, declared in QVSampleGame.h), written after the project
// content (QVSampleProjectContent.h) and the built-in skin tones of the editor content
// (QVSampleEditorContent.h), whose items it lists and never writes again. Ids "C-NN" and keys as in
// QVSampleCharacterData.h: entries in kCharacterGroup with their number as instance, species 1, flags 0,
// ages 0x3F and genders 3 unless said otherwise.
//
// Res/Locale/English/Skins/PickerSamples.package (kPickerItemsPackage):
//   texture overlays (family C-NN): 70 sub-type 3, skin tone C-51; 71 sub-type 6, ages 0x08, gender 1;
//     72 sub-type 6, ages 0, genders 0; 73 sub-type 6, skin tone C-51; 74 sub-type 7, bin 7, ages 0x10;
//     75 sub-type 2, gender 2; 76 sub-type 0, bin 1, ages 0x0C, gender 2; 77 sub-type 4, ages 0x0C;
//   mesh overlay 78 sub-type 0, bin 2, ages 0x18, gender 2 (the glasses shapes of the sample's 24);
//   hair skins (outfit 1): 81 category 0x001, ages 0x10, hair tone 5; 82 category 0x020, tone 1; 83 the
//     sample's 13 with flags 1; 89 category 0x001, tone (2, 0, 0, 0) (tone n is (n, 0, 0, 0));
//   clothing: 84 outfit 0, category 0; 85 outfit 8, category 0x008, gender 2; 86 outfit 4, category 0x001,
//     flags 1;
//   for each of the sample's tones C-03, C-51 and C-40 the naked face and body skins of adult females and
//     males (C-51 also the adult female's naked top and bottom), in kEditorSkinGroup from instance
//     ToneSkins(NN), with their materials in the form of the editor's built-in tones' skins
//     (QVSampleEditorContent.h), of the colour of the tone's icon.
// Res/Kivos3D/PickerSamples.package (kPickerResourcesPackage): the icons (kSwatchType, kCharacterGroup,
//   0x300 + NN) of every item the bins below list and the eye-colour swatch (kSwatchType, 0x499DB772,
//   kEyeColorSwatch): 16 x 16 flat-colour 24-bit BMP files, the form the image buffer resources read.
// Res/Catalog/Bins/KivoBins.package (added to), group kBinGroup: bins 6 (type 16), 7 (type 8) and 8 (type
//   0x80), sort indexes 0x7FFFFF04 to 0x7FFFFF06, with fragments (0x0C560F39, kPickerFragmentGroup, n)
//   numbered on through the three bins from 0, sort index = n, icon the item's (22's: instance 0):
//   bin 6: 21, 22, 58, 59, 70, 21, 71 to 78, 64, 20, 60, 62; bin 7 (skin tones): 3, 1, 2, 51, 40;
//   bin 8 (skins): 13, 14, 13, 81, 82, 83, 89, 18, 50, 84, 85, 86.
// Downloads/PickerExtras.package in the user data: 87, a sub-type 6 texture overlay of creator C-AA, its
//   fragment (instance 87, sort index 100, bin 6) and the string set it names, whose string 1 is
//   "Sample blush".
// With `extraItems` N: N items of each kind appended, their fragments sorted after the fixed ones (sort
//   indexes from 0x10000) with one shared icon per kind: eye colours (sub-type 3), blushes (sub-type 6) and
//   sub-type 1 face overlays in bin 6; Casual1 tops (outfit 4, category 0x001) and tone-1 hairs in bin 8.
namespace nQVSampleGame {

constexpr const char* kPickerItemsPackage = "Skins/PickerSamples.package";       // in the locale folder
constexpr const char* kPickerResourcesPackage = "Kivos3D/PickerSamples.package"; // in "Res/"
constexpr const char* kPickerExtrasPackage = "Downloads/PickerExtras.package";   // in the user data
constexpr uint32_t kPickerFragmentGroup = 0x7F00C002;
// The first of the four naked skins (kEditorSkinGroup) of the listed sample tone C-NN.
constexpr uint32_t ToneSkins(uint32_t tone) {
    return 0x8000 + 0x10 * tone;
}
constexpr uint32_t kPickerIconBase = 0x300;
constexpr uint32_t kEyeColorSwatchGroup = 0x499DB772;
constexpr uint32_t kEyeColorSwatch = 0xC9877050;
constexpr uint32_t kPickerBins[3] = {6, 7, 8};
constexpr uint32_t kUserBlush = 87;
// The first instances of the extra items of each kind, and of their shared icons (kSwatchType,
// kCharacterGroup).
constexpr uint32_t kExtraEyeColors = 0x10000;
constexpr uint32_t kExtraBlushes = 0x20000;
constexpr uint32_t kExtraFaceOverlays = 0x30000;
constexpr uint32_t kExtraTops = 0x40000;
constexpr uint32_t kExtraHairs = 0x50000;

// For tests and measurements: a new package at `path` of `count` face overlays of `subType` (texture
// overlays for every age and gender, kCharacterGroup, instances from `first`) with one fragment each in
// bin 6 (kPickerFragmentGroup, the item's instance, sort indexes from 0x20000 + `first`), as content
// installed while the program runs; with `withBin` the package holds bin 6 itself too (for an installation
// without the picker content); every fragment names `icon` as its icon, or with `ownIcons` an icon of its
// own in the package (a 16 x 16 flat colour, instance 0x300 + the item's instance).
bool WriteFaceOverlayPackage(const std::string& path, uint32_t first, uint32_t count, bool withBin = false,
                             uint32_t subType = 1,
                             const cVXPersistResourceKey& icon = cVXPersistResourceKey(),
                             bool ownIcons = false);

} // namespace nQVSampleGame
