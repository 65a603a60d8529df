#pragma once

#include <cstdint>
#include <functional>

#include "family/common/QVLID.h"

namespace nQVMKRCore {
class cIQVKivoFragment;
class cIQVSkinEntry;
} // namespace nQVMKRCore

namespace nPendra {

class cIJQUIController;
class cJQUISelectParts;

// The hair tones and the rule by which a hair is listed, shared by the editor's hair panel and the hair
// picker. A hair tone is a cQVLID; every tone test looks at its first word only: 1 to 4 are the four
// natural tones, 5 the grey one (the only one offered to elders), 7 and above the custom tones and 6
// matches nothing. The chosen tone is kept as a tone index tied to six toggle buttons:
//
//   index  button  lists first word   a tone change asks for
//   1      none    nothing            tone 1
//   2-5    0x4611-0x4614  1-4         tones 1-4
//   6      0x4616  5 (grey)           tone 5
//   7      0x4615  7 and above        nothing: the custom button only filters
//
// Main thread only.

inline constexpr int kHairToneNone = 1;
inline constexpr int kHairToneGrey = 6;
inline constexpr int kHairToneCustom = 7;
inline constexpr uint32_t kHairToneGreyButton = 0x4616;
inline constexpr uint32_t kHairToneCustomButton = 0x4615;
// The buttons of the tone indexes 2 to 7, in the order ActiveTone asks them.
inline constexpr uint32_t kHairToneButtons[6] = {0x4611, 0x4612, 0x4613, 0x4614, 0x4616, 0x4615};
// The age flag of elders.
inline constexpr uint32_t kElderAge = 16;

// The button of a tone index 2 to 7; 0 for any other index.
uint32_t HairToneButton(int toneIndex);
// The tone index a character's hair colour presses: first word 0 none (1), 1 to 4 the indexes 2 to 5, 5
// the grey index 6, anything above the custom index 7.
int HairToneIndexOfColour(const cQVLID& hairColour);
// Whether a hair tone is one the tone index lists (never for index 1 or an index outside 1 to 7).
bool HairToneListed(const cQVLID& hairTone, int toneIndex);
// The hair tone a change to the tone index asks for: tones 1 to 5 for the indexes 2 to 6, tone 1 for any
// other index.
cQVLID HairToneOfIndex(int toneIndex);

// What a hair must fit to be listed: age and gender flags (every bit must be in the entry's), category
// mask (every bit must be in the entry's), the character's skin tone (null: no skin-tone condition) and
// the tone index.
struct tHairFit {
    uint32_t age = 0;
    uint32_t gender = 0;
    uint32_t category = 0;
    const cQVLID* skinTone = nullptr;
    int toneIndex = kHairToneNone;
};
// The listing rule: the age, gender and category contain those of the fit; species 0 or with bit 0x1; no
// flag bit 0x1; outfit bit 0x1 (hair); skin tone empty or the fit's; the hair tone listed by the index.
bool HairFits(nQVMKRCore::cIQVSkinEntry& entry, const tHairFit& fit);

// Walks the hairs of the hair bins (bins of type 0x80 in the bin catalog's order, each bin's fragments
// from the UI controller, each fragment's entry as a skin entry) in that order, skipping fragments whose
// entry does not load. `visit` answers whether to go on. Nothing without the bin catalog or a controller.
void ForEachHairEntry(
    cIJQUIController* controller,
    const std::function<bool(nQVMKRCore::cIQVSkinEntry&, nQVMKRCore::cIQVKivoFragment&)>& visit);

// The tone index of the first tone button pressed, in the order of kHairToneButtons; 1 when none is.
int ActiveTone(const cJQUISelectParts& parts);
// Sets the six tone buttons for the preview character of the controller: all off; for an elder 0x4611 to
// 0x4614 disabled and 0x4616 enabled, otherwise the reverse; 0x4615 enabled only when a hair of the bins
// fits the character's age, gender, active category and skin tone with the custom index; then one button
// pressed (it may be a disabled one): for state 0 by the character's hair colour (HairToneIndexOfColour),
// for the states 2 to 7 the button of that index, none for any other state.
void SetHairToneState(const cJQUISelectParts& parts, cIJQUIController* controller, int state);

} // namespace nPendra
