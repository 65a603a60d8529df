#pragma once

#include <string>

// The sample installation's material script, "Res/Materials/config.matShad", which the program parses at
// start: the definitions its materials name, as fixed-function passes lit by the scene's lights and
// without textures. "KivoSkin" for the characters' skins and clothes (a warm tone, or the diffuse colour
// "r,g,b" of the material's parameter "stdMatDiffCoef"; on layer 2, or the one its parameter "skinLayer"
// names), "StandardMaterial" for hair and the other standard materials (a dark one), "PreviewFloor" for
// the preview stage's floor.
namespace nQVSampleGame {

struct tLayout;

inline constexpr const char* kMaterialScriptFile = "Materials/config.matShad";
inline constexpr const char* kPreviewFloorDefinition = "PreviewFloor";

// The script's text.
std::string SampleMaterialScript();

// Writes the script into the layout's resource folder; false when it could not be written.
bool WriteMaterialScript(const tLayout& layout);

} // namespace nQVSampleGame
