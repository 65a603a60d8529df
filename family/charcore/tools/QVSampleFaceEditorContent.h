#pragma once

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"

// What the editor's face panels list, added by WriteEditorContent (QVSampleEditorContent.h) to the packages
// it writes; ids "E-xx" and "C-NN" as there.
//
// Res/Locale/English/Skins/EditorSamples.package (added to): face modifiers E-A1 (group index 5, limits
//   1.0 / -1.0) and E-A2 (group index 3, limits 2.0 / -0.5), both with scales 1.0, compare age 8 and
//   gender 1, the sample's chin shape, and pictures 0 and 1 (type 0x856DDBAC, group 0x499DB772, instances
//   kModifierPictures): 32 x 32 24-bit BMP files of one colour each.
// Res/Catalog/Bins/KivoBins.package (added to), group kEditorBinGroup: bin 0xA3 (type 0x20, the archetypes,
//   sort 8) with fragments 0xA0 (archetype C-37) and 0xA1 (C-38), bin 0xA4 (type 0x1000, sort 9) with
//   fragments 0xA2 (E-A1) and 0xA3 (E-A2); every fragment with a caption (string index from 1) in the string
//   set (0x53545223, kEditorBinGroup, 0xA0): "Round", "Long", "Jaw width", "Nose length".
namespace nQVSampleGame {

constexpr uint32_t kJawModifier = 0xA1;
constexpr uint32_t kNoseModifier = 0xA2;
constexpr uint32_t kModifierPictureType = 0x856DDBAC;
constexpr uint32_t kModifierPictureGroup = 0x499DB772;
// Pictures 0 and 1 of E-A1, then of E-A2.
constexpr uint32_t kModifierPictures[4] = {0xE0A10000, 0xE0A10001, 0xE0A20000, 0xE0A20001};

bool WriteFaceEditorContent(const tLayout& layout);

// For measurements and paging: a new package at `path` with `count` face archetypes (kEditorGroup,
// instances from 0x2000, families E-2000 on, ages 0x3F, genders 3, the sample's round shape) and one bin
// of type 0x20 (kEditorBinGroup, instance 0x200, sort 0x200) with a fragment per archetype (instances
// from 0x2000).
bool WriteArchetypePackage(const std::string& path, uint32_t count);

} // namespace nQVSampleGame
