#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nPendra {

// Implemented by a screen that handles the age, gender and fitness buttons itself: while it is the UI
// controller's current screen, the controller hands the buttons' changes to it and leaves the preview
// character alone.
class cIJQAgeGenderCallback : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6D126520;

    // Age and gender flags, new and previous.
    virtual void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                                  uint32_t previousGender) = 0;
    // The fitness level asked for.
    virtual void FitnessChanged(uint32_t fitness) = 0;

protected:
    ~cIJQAgeGenderCallback() = default;
};

} // namespace nPendra
