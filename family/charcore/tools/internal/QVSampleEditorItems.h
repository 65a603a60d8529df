#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "family/charcore/tools/internal/QVSampleRecords.h"

class cIVXPersistDBSegment;

// What the editor's overlay samples (make-up, accessories) share: their icons, materials, fragments and
// captions.
namespace nQVSampleGame::nEditorItems {

using nSampleRecords::cEntryWriter;
using nSampleRecords::Key;

// A 16 x 16 24-bit BMP file under `key`, the form the image resources load, of colour(x, y) (0xAARRGGBB,
// alpha unused).
void PutIcon(cEntryWriter& writer, const Key& key, uint32_t (*colour)(uint32_t x, uint32_t y, uint32_t base),
             uint32_t base);
inline uint32_t Flat(uint32_t, uint32_t, uint32_t base) {
    return base;
}

// The material "<name>_txmt" ("KivoSkin", "stdMatBaseTextureName" = "<name>-base") and its 64 x 64 32-bit
// ARGB texture: `colour` inside the ellipse of the square, transparent outside. Written with the scene
// graph's classes in the form its factory reads.
bool WriteOverlayMaterial(cIVXPersistDBSegment* segment, const std::string& name, uint32_t colour);
// The same material over a texture of `colour` throughout, opaque, with the colour as its diffuse
// coefficient ("stdMatDiffCoef" = "r,g,b", each of 0 to 1): a skin of one colour. A `face` skin names layer 4
// ("skinLayer"), drawn after the body's skins.
bool WriteSkinMaterial(cIVXPersistDBSegment* segment, const std::string& name, uint32_t colour, bool face);

// A tone's naked skins (PutNakedSkins): the first instance, the tone's colour and whether the tone has a
// naked top and bottom too.
struct tToneSkins {
    uint32_t first;
    uint32_t colour;
    bool topAndBottom = false;
};
// The materials of the tones' naked skins, each of its tone's colour (WriteSkinMaterial, named
// "kvedit_<instance>"), into a new package at `path`: the scene-graph records go first, the entries are
// added to the package afterwards (a writer that appends). False when the package cannot be written.
bool WriteNakedSkinMaterials(const std::string& path, std::initializer_list<tToneSkins> tones);
// The naked face and then body skins of adult females and males of `tone` (category 0x080) in
// kEditorSkinGroup, instances `first` to `first` + 3, each naming its material "kvedit_<instance>_txmt";
// with `creator` C-<creator> as their creator (none for 0). With `topAndBottom` also the adult female's
// naked top (outfit 4) and bottom (outfit 16), instances `first` + 4 and + 5, for a tone whose other skins
// of those parts would cover the body.
void PutNakedSkins(cEntryWriter& writer, const cQVLID& tone, uint32_t first, uint32_t creator = 0,
                   bool topAndBottom = false);

// A fragment of the editor's bin `bin` (kEditorBinGroup) for `item`, with its icon, sort index `number` and
// caption `index` of the string set `captions`.
void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t bin, const Key& item, const Key& icon,
                 const Key& captions, uint16_t index);

// A string set record: its name, then the strings of language 0 in order (index 1 on).
std::vector<uint8_t> Captions(const char* name, const std::vector<std::string>& strings);

} // namespace nQVSampleGame::nEditorItems
