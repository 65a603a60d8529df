/*
 * Turns three groups of toggle buttons into an age, a gender and a fitness level and shows the
 * preview character so. A press enters through `OnScreenButton`, which switches the group, and
 * goes on to `UpdatePreview`, which reads the buttons back and hands the values to the character
 * and the controller. A change of choice therefore has to reach the buttons before the redraw. The
 * swatch comes from the project's last import and is refreshed both by `UpdatePreview` and after
 * an import.
 */
#include "app/screens/previews/JQUIPreviewSkinTonePrj.h"

#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/screens/internal/JQScreenSupport.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "restypes/VXPersistBufferResource.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewSkinTonePrj::kGroupID};
constexpr uint32_t kWindowEnabled = 2;
constexpr uint32_t kDefaultAge = 8;
constexpr uint32_t kFemale = 1;
constexpr uint32_t kMale = 2;
constexpr uint32_t kLookAtBody = 8;
constexpr bool kForce = true;

template <size_t N> bool IsIn(const uint32_t (&ids)[N], uint32_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

} // namespace

cJQUIPreviewSkinTonePrj::~cJQUIPreviewSkinTonePrj() = default;

std::span<const uint32_t> cJQUIPreviewSkinTonePrj::OwnGroups() const {
    return kOwnGroups;
}

// The pointer is borrowed from the control table. It is null before the table exists, for an id
// outside the three groups and for a control the script lacks, so callers check it. The index is
// the distance from the group's first id: 0x1605 gives entry 4.
cIVXWinBtn* cJQUIPreviewSkinTonePrj::Button(uint32_t id) {
    cJQUIPreviewPrjScript* table = GetControlTable();
    if (table == nullptr) {
        return nullptr;
    }
    if (id >= 0x1601 && id <= 0x1606) {
        return table->mSkinToneAgeButtons[id - 0x1601];
    }
    if (id == 0x1610 || id == 0x1611) {
        return table->mSkinToneGenderButtons[id - 0x1610];
    }
    if (id >= 0x1620 && id <= 0x1622) {
        return table->mSkinToneFitnessButtons[id - 0x1620];
    }
    return nullptr;
}

// An `on` that is not in the group, such as 0, turns the whole group off. Buttons the script lacks
// are skipped.
void cJQUIPreviewSkinTonePrj::ChooseIn(std::span<const uint32_t> group, uint32_t on) {
    for (const uint32_t id : group) {
        if (cIVXWinBtn* button = Button(id)) {
            if (id == on) {
                button->ToggleOn();
            } else {
                button->ToggleOff();
            }
        }
    }
}

void cJQUIPreviewSkinTonePrj::SetUIState(int32_t state) {
    cJQUIPreviewPrj::SetUIState(state);
    if (cIVXWinBtn* baby = Button(0x1601); baby != nullptr && baby->AsIVXWin() != nullptr) {
        baby->AsIVXWin()->SetFlag(kWindowEnabled, false);
    }
    ChooseIn(kAgeButtonIDs, 0x1605);
    ChooseIn(kGenderButtonIDs, 0x1610);
    ChooseIn(kFitnessButtonIDs, 0x1620);
}

void cJQUIPreviewSkinTonePrj::AfterSetupPreview() {
    const cKJAutoRefCount<cIJQProjectSkinTone> tone = CurrentProjectAs<cIJQProjectSkinTone>();
    if (tone == nullptr) {
        return;
    }
    // An age or gender outside the buttons leaves them all off, which reads as age 8 and gender 1.
    uint32_t age = 0;
    const uint32_t templateAge = tone->TemplateAge();
    // Index 0, age 32, is left out because its button is disabled on this screen. Template age 4
    // stands at index 3 and so picks 0x1604.
    for (size_t index = 1; index < std::size(kAges); ++index) {
        if (kAges[index] == templateAge) {
            age = kAgeButtonIDs[index];
        }
    }
    ChooseIn(kAgeButtonIDs, age);
    const uint32_t gender = tone->TemplateGender();
    ChooseIn(kGenderButtonIDs, gender == kFemale ? 0x1610 : gender == kMale ? 0x1611 : 0);
}

cJQUIPreviewSkinTonePrj::tChoice cJQUIPreviewSkinTonePrj::ReadButtons() {
    const auto on = [this](uint32_t id) {
        cIVXWinBtn* button = Button(id);
        return button != nullptr && button->IsOn();
    };
    tChoice choice{kDefaultAge, false, kFemale, 0};
    for (size_t index = 0; index < std::size(kAgeButtonIDs); ++index) {
        if (on(kAgeButtonIDs[index])) {
            choice.age = kAges[index];
        }
    }
    // Young covers the first three buttons, ages 32, 1 and 2; from age 4 on all fitness levels are
    // open.
    choice.young = on(0x1601) || on(0x1602) || on(0x1603);
    choice.gender = on(0x1611) ? kMale : kFemale;
    choice.fitness = on(0x1622) ? 1 : on(0x1621) ? 2 : 0;
    return choice;
}

void cJQUIPreviewSkinTonePrj::UpdatePreview() {
    cIJQUIController* controller = GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    tChoice choice = ReadButtons();
    // Set on every update, so the two buttons come back as soon as an older age is picked.
    for (const uint32_t id : {0x1621u, 0x1622u}) {
        if (cIVXWinBtn* button = Button(id); button != nullptr && button->AsIVXWin() != nullptr) {
            button->AsIVXWin()->SetFlag(kWindowEnabled, !choice.young);
        }
    }
    // The choice was read before the reset and must be read again: with 0x1622 on and 0x1602
    // pressed it still says fitness 1, and only the second reading says 0.
    if (choice.young) {
        ChooseIn(kFitnessButtonIDs, 0x1620);
        choice = ReadButtons();
    }
    // The busy cursor lasts until the arrow is set at the end, so no return may come between the
    // two calls.
    nProjectScreens::SetCursor(nProjectScreens::kBusyCursor);
    preview->SetFitnessLevel(choice.fitness);
    controller->SetAgeGender(choice.age, choice.gender, kForce);
    RefreshSwatch();
    controller->SetLookatTarget(choice.age, choice.gender, kLookAtBody);
    nProjectScreens::SetCursor(nProjectScreens::kArrowCursor);
}

void cJQUIPreviewSkinTonePrj::RefreshSwatch() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    const cKJAutoRefCount<cIJQProjectSkinTone> tone = CurrentProjectAs<cIJQProjectSkinTone>();
    if (table == nullptr || tone == nullptr) {
        return;
    }
    // Without an imported swatch the control keeps what it shows; only a failed fitting empties
    // it.
    const cKJAutoRefCount<cIVXBuffer> image = ImportedSwatch(tone->ImportSwatchKey());
    if (image == nullptr) {
        return;
    }
    // A swatch that cannot be brought to the mask's size is not shown at all.
    constexpr bool kClearOnFailedFit = true;
    ShowMaskedPicture(table->mSkinToneMask, table->mSkinToneSwatch, image, eFit::kResample,
                      kClearOnFailedFit);
}

bool cJQUIPreviewSkinTonePrj::OnScreenButton(uint32_t buttonId) {
    if (IsIn(kAgeButtonIDs, buttonId)) {
        ChooseIn(kAgeButtonIDs, buttonId);
    } else if (IsIn(kGenderButtonIDs, buttonId)) {
        ChooseIn(kGenderButtonIDs, buttonId);
    } else if (IsIn(kFitnessButtonIDs, buttonId)) {
        ChooseIn(kFitnessButtonIDs, buttonId);
    } else {
        return false;
    }
    // The group is switched by now, which the redraw relies on, as it takes its values from the
    // buttons and not from the pressed id.
    UpdatePreview();
    return true;
}

void cJQUIPreviewSkinTonePrj::RedrawAfterImport() {
    RefreshSwatch();
}

} // namespace nPendra
