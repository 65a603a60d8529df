#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

// The categories a toddler (Swim 0x8, Formal 0x20, Gym 0x200) or a child (Gym) cannot wear become Casual1
// (0x1); every other age and category is kept.
uint32_t FitCategoryToAge(uint32_t category, uint32_t age);

// Gives the outfit the skeleton ("<base>_cres") and stretch of the age: "puskel" for 1, "cuskel" for 2,
// "auskel" shortened to 0.94 for 4, "buskel" for 32 when `sixthAge` is set (randomizing), "auskel" for
// every other age.
void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age, bool sixthAge);

// A new outfit record made through the component system (class 0xAC598EAC); empty when the class is not
// registered.
cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> CreateOutfitRecord();

} // namespace nPendra
