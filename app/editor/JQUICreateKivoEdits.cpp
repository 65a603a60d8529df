// The operations that change the edited character, its alternate outfits and its saving. Their bodies
// come with the character edits, the saving and the randomizing; until then each does nothing, so a save
// message reaches nothing and an age, gender or fitness change adds no action.
#include "app/editor/JQActionKinds.h"
#include "app/editor/JQHairFitting.h"
#include "app/editor/JQUICreateKivo.h"

namespace nPendra {

void cJQUICreateKivo::AgeGenderChanged(uint32_t, uint32_t, uint32_t, uint32_t) {}

void cJQUICreateKivo::FitnessChanged(uint32_t) {}

void cJQUICreateKivo::SetCurrentFitness(uint32_t) {}

void cJQUICreateKivo::SetCurrentOutfit(uint32_t, uint32_t) {}

void cJQUICreateKivo::SetCurrentSkinTone(const cQVLID&) {}

void cJQUICreateKivo::SetCurrentEyeColor(const cQVLID&) {}

void cJQUICreateKivo::SetCurrentHair(nQVMKRCore::cIQVSkinEntry*) {}

void cJQUICreateKivo::SetCurrentClothing(uint32_t, uint32_t, std::vector<cVXPersistResourceKey>&,
                                         std::vector<cVXPersistResourceKey>&,
                                         std::vector<cVXPersistResourceKey>&) {}

void cJQUICreateKivo::UpdateFaceGeometry() {}

void cJQUICreateKivo::UpdateFaceMaterial() {}

void cJQUICreateKivo::RebuildFace(bool) {}

void cJQUICreateKivo::RandomizeKivo() {}

void cJQUICreateKivo::ReplaceClothingItem(const cVXPersistResourceKey&, const cVXPersistResourceKey&) {}

void cJQUICreateKivo::ReplaceHairItem(const cVXPersistResourceKey&, const cVXPersistResourceKey&) {}

void cJQUICreateKivo::ReplaceSkinToneItem(const cQVLID&, const cQVLID&) {}

void cJQUICreateKivo::ReplaceEyeColorItem(const cQVLID&, const cQVLID&) {}

void cJQUICreateKivo::SetupOutfits() {}

void ApplyHairToOutfit(nQVMKRCore::cIQVKivoOutfitData*, nQVMKRCore::cIQVSkinEntry*) {}

void cJQUICreateKivo::SaveKivo() {}

} // namespace nPendra
