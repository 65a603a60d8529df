#pragma once

#include <cstdint>
#include <functional>

#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/KJContainers.h"
#include "resdb/VXPersistResourceKey.h"

// The two choices of the hair fitting, over lists the skin catalog gave (borrowed entries).
namespace nPendra {

inline const cQVLID kDefaultHairTone(1, 0, 0, 0);
inline const cQVLID kElderHairTone(5, 0, 0, 0);

// The tone the hair of `family` and `tone` is fitted with for `age`: `tone` while its hair-tone entry (in
// `tones`) is made for every bit of the age, or while the family has a skin of the age's own tone (first
// word 5 for an elder, 1 otherwise) in the default category's skins (`queryDefaultSkins` fills them, asked
// only then) whose tone is in `tones`; otherwise the elder tone for an elder and the default tone for the
// others. A tone without an entry in `tones` falls back the same way.
cQVLID
HairToneForAge(const ivector<const nQVMKRCore::cIQVHairToneEntry*>& tones, const cQVLID& family,
               const cQVLID& tone, uint32_t age,
               const std::function<void(ivector<const nQVMKRCore::cIQVSkinEntry*>&)>& queryDefaultSkins);

// The hair skin of a category's skins that best stands for the hair of `family`, `tone` and `hairKey`: the
// hair itself; the family in the tone; for an elder the family in the elder tone; a replacement (flag 0x4)
// in the elder tone or the tone; the last skin in the elder tone or the tone; the family in the default
// tone; a replacement in the default tone. Null when none of these is in the list.
const nQVMKRCore::cIQVSkinEntry* ChooseHair(const ivector<const nQVMKRCore::cIQVSkinEntry*>& skins,
                                            const cQVLID& family, const cQVLID& tone,
                                            const cVXPersistResourceKey& hairKey, bool elder);

} // namespace nPendra
