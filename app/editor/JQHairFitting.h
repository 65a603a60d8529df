#pragma once

namespace nQVMKRCore {
class cIQVKivoOutfitData;
class cIQVSkinEntry;
} // namespace nQVMKRCore

namespace nPendra {

// Fits `hair` into every outfit category of `outfit` except the naked one and "TryOn": each category's hair
// is cleared and replaced by the catalog's closest match of the hair's family and tone for the outfit's age
// and gender (an elder falls back to the elder tone, others to the default tone), and the outfit's hair
// colour becomes the tone of the last match. A category without any match keeps no hair. Nothing happens
// without an outfit, a hair or the skin catalog. Main thread only.
void ApplyHairToOutfit(nQVMKRCore::cIQVKivoOutfitData* outfit, nQVMKRCore::cIQVSkinEntry* hair);

} // namespace nPendra
