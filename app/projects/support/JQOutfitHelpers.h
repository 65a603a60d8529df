#pragma once

#include <cstdint>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXWin;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

// The helpers with which the pickers, the character editor, the previews and character packaging work
// on a character's outfit and on the skin catalog. They keep no state; each call looks up the services it
// needs (skin catalog, face system, persistence system, content registry, bin catalog, material manager)
// and quietly does less when one is missing. Main thread only.
namespace nPendra {

class cIJQUIController;

// The catalog's age and gender flags and the face system's age and gender indexes (ages 0x01 to 0x20 are
// indexes 0 to 5; gender 0x01 is index 1, 0x02 index 0).
// A single age flag gives its index; several flags or none give 3 (adult).
uint32_t FACEAGE(uint16_t ageFlags);
// 1 for exactly 0x01, else 0.
uint32_t FACEGENDER(uint16_t genderFlags);
// The flag of index 0 to 5, else 0.
uint16_t AgeMask(int32_t faceAge);
// 0x01 for 1, 0x02 for 0, else 0.
uint16_t GenderMask(int32_t faceGender);

// The catalog's skins for the face age and gender (and the other filters, as the catalog's QuerySkins
// takes them), without the entries whose flags have bit 0; true when any remain. Borrowed entries.
bool QuerySkins(ivector<const nQVMKRCore::cIQVSkinEntry*>* out, uint32_t faceAge, uint32_t faceGender,
                const cQVLID* skinTone, const cQVLID* hairTone, uint8_t species, uint8_t outfit,
                uint16_t category, const cQVLID* creator);

// Dress the outfit and bring the preview face up to date.
void ApplySkinTone(nQVMKRCore::cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                   const cQVLID& skinTone);
// Switches the overlay of the outfit's old eye colour off and the new one's on, in that order.
void ApplyEyeColor(nQVMKRCore::cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                   const cQVLID& eyeColor);
// Replaces each hair style of every category by its best match for the new colour.
void ApplyHairColor(nQVMKRCore::cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                    const cQVLID& hairColor);
// Puts the entry on the outfit's part in the category: a hair style (0x01) in every category; a
// one-piece outfit (0x08) in place of both halves (0x04, 0x10); a half beside the other one, which is
// added from the catalog when the outfit has none.
void ApplyHairClothing(nQVMKRCore::cIQVKivoOutfitData* outfit, const nQVMKRCore::cIQVSkinEntry* entry,
                       uint32_t faceAge, uint32_t faceGender, uint8_t part, uint16_t category);

// The hair style of the current one's family that the catalog offers for the new colours: the current
// style itself, else the last of its family, else the first unflagged style, else one of the family (or
// the last unflagged one) among the styles of the other hair tones; the zero key when the current style
// cannot be loaded or nothing is found.
cVXPersistResourceKey GetBestMatchingHairStyle(uint16_t category, const cVXPersistResourceKey& current,
                                               uint8_t ageFlags, uint8_t genderFlags, const cQVLID& skinTone,
                                               const cQVLID& hairTone);
// The given hair colour when an unflagged hair tone of the age and gender has it, else the last hair
// tone's family id (the given id when there is no hair tone at all).
cQVLID GetValidHairColorForAgeGender(uint8_t ageFlags, uint8_t genderFlags, const cQVLID& hairColor);

// Whether the resource is user-made: the content registry's product 0 when the registry knows the key's
// segment; otherwise a skin entry or outfit with a creator id.
bool IsKeyUserContent(const cVXPersistResourceKey& key);

// The segments (each once, by object) that hold everything the outfit uses: its entries, their shapes,
// scenes, the material definitions bound to the scenes' shapes and the overrides' materials; the naked
// category first, then the active one. Emptied first; a null outfit gives none.
void GetSegmentsUsed(nQVMKRCore::cIQVKivoOutfitData* outfit,
                     std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments);
// The fragments (in their segments' order) of the user-made items of the outfit: the face's overlays,
// the skin tone, the hair colour and the clothing (parts 0x04, 0x10, 0x08 of the active category).
// Emptied first.
void BuildCustomListFromOutfit(nQVMKRCore::cIQVKivoOutfitData* outfit,
                               std::vector<cVXPersistResourceKey>& keys);
// Appends the fragments of the user-made overlays that the face material names in its "cafOverlay"
// parameters (at most kMaxMaterialOverlays of them, whatever "cafNumOverlays" says).
void BuildCustomListFromMaterial(const char* materialName, std::vector<cVXPersistResourceKey>& keys);
constexpr int32_t kMaxMaterialOverlays = 64;

// The cosmetic-kind buttons of the parts screen, as windows, in this order: kind 3 (sub-type 4), kind 1
// (glasses, sub-type 5), kind 2 (sub-type 0, bin 1), kind 5 (make-up, sub-type 1), kind 4 (sub-type 0,
// bin 2). A null button is left alone.
struct tCosmeticButtons {
    cIVXWin* buttons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};
// Enables each kind's button exactly when an item of the cosmetics bins (bin type 16, the fragments the
// controller keeps) fits the outfit's age, gender, category (unless ignored), skin tone and hair colour.
// Nothing happens when the controller, the buttons or the outfit is null.
void UpdateCosmeticsOptions(cIJQUIController* controller, tCosmeticButtons* buttons,
                            nQVMKRCore::cIQVKivoOutfitData* outfit, bool ignoreCategory);

} // namespace nPendra
