#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The skin-tone preview screen's interface.
class cIJQUIPreviewSkinTonePrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0D1B7535;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewSkinTonePrj() = default;
};

// The preview screen of UI mode 23, for a skin-tone project (cIJQProjectSkinTone): toggle buttons pick one
// of the ages (toddler to elder), one of the two genders and one of the three fitness levels, and every
// press shows the preview character so; the swatch shows the swatch the last import brought in, at the
// mask's size and masked. The buttons are the screen's only state. Main thread only.
class cJQUIPreviewSkinTonePrj final : public cJQUIPreviewScreen<cIJQUIPreviewSkinTonePrj> {
public:
    static constexpr uint32_t kGroupID = 0x1600;
    static constexpr uint32_t kMaskID = 0x1623;
    static constexpr uint32_t kSwatchID = 0x1624;
    // Ages 32, 1, 2, 4, 8 and 16; the first is never offered here.
    static constexpr uint32_t kAgeButtonIDs[] = {0x1601, 0x1602, 0x1603, 0x1604, 0x1605, 0x1606};
    static constexpr uint32_t kAges[] = {32, 1, 2, 4, 8, 16};
    // Genders 1 and 2.
    static constexpr uint32_t kGenderButtonIDs[] = {0x1610, 0x1611};
    // Fitness levels 0, 2 and 1, in this order.
    static constexpr uint32_t kFitnessButtonIDs[] = {0x1620, 0x1621, 0x1622};

    // What the buttons say.
    struct tChoice {
        uint32_t age;
        bool young;
        uint32_t gender;
        uint32_t fitness;
    };

    cJQUIPreviewSkinTonePrj() = default;

    // The common part, then the defaults: age 8 (0x1601 off and disabled), gender 1, fitness 0.
    void SetUIState(int32_t state) override;
    // The preview character at the buttons' age, gender and fitness (a young age forces fitness 0 and
    // disables the other two), the swatch refreshed and the camera aimed. Nothing without a preview
    // character.
    void UpdatePreview() override;
    // Age 8 when no age button is on, else the last one on in id order; gender 2 only with 0x1611 on;
    // fitness 1 with 0x1622, else 2 with 0x1621, else 0.
    tChoice ReadButtons();

protected:
    ~cJQUIPreviewSkinTonePrj() override;

    std::span<const uint32_t> OwnGroups() const override;
    // The age, gender and fitness buttons: the pressed one on and the others of its group off.
    bool OnScreenButton(uint32_t buttonId) override;
    // After an import only the swatch is refreshed.
    void RedrawAfterImport() override;
    // The age and gender buttons from the project's template age and gender.
    void AfterSetupPreview() override;

private:
    void RefreshSwatch();
    cIVXWinBtn* Button(uint32_t id);
    // Turns `on` on and the other buttons of the group off.
    void ChooseIn(std::span<const uint32_t> group, uint32_t on);
};

} // namespace nPendra
