// The editor modes: clean-up of the two levels of bars, the mode table, the outfit-category rule and the
// camera.
#include <initializer_list>

#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"

namespace nPendra {

namespace {

constexpr uint32_t kFaceCamera = 0;
constexpr uint32_t kBodyCamera = 1;
constexpr uint32_t kFacePart = 2;
constexpr uint32_t kBodyPart = 8;
// A mode that leaves the camera alone.
constexpr int32_t kCameraUnchanged = -1;

enum class eDrop { kNever, kWhenChanged, kAlways };

// The order in which a region mode presses or releases the six region buttons.
constexpr uint32_t kRegionOrder[6] = {0x4222, 0x4223, 0x4221, 0x4226, 0x4225, 0x4224};

// A row of the mode table: the modes, the buttons pressed and the windows shown in order (a first window
// shown before the buttons when `showFirst` is set), and what drops the panel.
struct tModeRow {
    uint32_t firstMode;
    uint32_t lastMode;
    std::initializer_list<uint32_t> pressed;
    std::initializer_list<uint32_t> shown;
    eDrop drop;
    int32_t camera;
    uint32_t showFirst = 0;
};

// The region, accessory and category modes press the button of their mode after the step button; the
// table's `pressed` holds the step button only and ModeButton adds the rest.
const tModeRow kModes[] = {
    {1, 1, {}, {}, eDrop::kNever, kCameraUnchanged},
    {0x4101, 0x4101, {0x4101}, {0x4210}, eDrop::kAlways, kCameraUnchanged},
    {0x4102, 0x4102, {0x4102}, {0x4220}, eDrop::kAlways, kCameraUnchanged},
    {0x4103, 0x4103, {0x4103}, {0x4220}, eDrop::kAlways, kCameraUnchanged},
    {0x4104, 0x4104, {0x4104}, {0x4230}, eDrop::kAlways, kCameraUnchanged},
    {0x4105, 0x4105, {0x4105}, {0x4240}, eDrop::kAlways, kCameraUnchanged},
    {0x4211, 0x4211, {0x4101, 0x4211}, {0x4210, 0x4400}, eDrop::kWhenChanged, kBodyCamera, 0x4300},
    {0x4212, 0x4212, {0x4101, 0x4212}, {0x4210, 0x4500}, eDrop::kWhenChanged, kFaceCamera, 0x4300},
    {0x4213, 0x4213, {0x4101, 0x4213}, {0x4210, 0x4600}, eDrop::kWhenChanged, kFaceCamera, 0x4300},
    {10, 15, {0x4102}, {0x4220, 0x4300, 0x4700, 0x4701}, eDrop::kAlways, kFaceCamera},
    {20, 25, {0x4103}, {0x4220, 0x4300, 0x4800, 0x4801}, eDrop::kAlways, kFaceCamera},
    {30, 30, {0x4104}, {0x4230, 0x4200, 0x4300, 0x4A00}, eDrop::kWhenChanged, kFaceCamera},
    {31, 33, {0x4104}, {0x4230, 0x4200, 0x4300, 0x4900}, eDrop::kWhenChanged, kFaceCamera},
    {34, 35, {0x4104}, {0x4230, 0x4200, 0x4300, 0x4900}, eDrop::kWhenChanged, kCameraUnchanged},
    {40, 40, {0x4105}, {0x4300, 0x4240, 0x4B00}, eDrop::kAlways, kBodyCamera},
    {44, 48, {0x4105}, {0x4300, 0x4240, 0x4B00}, eDrop::kAlways, kBodyCamera},
};

const tModeRow* FindMode(uint32_t mode) {
    for (const tModeRow& row : kModes) {
        if (mode >= row.firstMode && mode <= row.lastMode) {
            return &row;
        }
    }
    return nullptr;
}

// The sub-button an accessory, make-up or category mode presses after its step button; 0 for none.
uint32_t ModeButton(uint32_t mode) {
    constexpr uint32_t kCosmetics[6] = {0x4231, 0x4232, 0x4233, 0x4236, 0x4234, 0x4235};
    constexpr uint32_t kCategories[5] = {0x4242, 0x4243, 0x4244, 0x4245, 0x4246};
    if (mode >= 30 && mode <= 35) {
        return kCosmetics[mode - 30];
    }
    if (mode == 40) {
        return 0x4241;
    }
    if (mode >= 44 && mode <= 48) {
        return kCategories[mode - 44];
    }
    return 0;
}

} // namespace

void cJQUICreateKivo::SetUIMode(uint32_t mode) {
    const tModeRow* row = FindMode(mode);
    if (row == nullptr) {
        mEditorMode = mode;
        return;
    }
    Step1Clean();
    if (mode != 1) {
        Step2Clean();
    }
    if (row->showFirst != 0) {
        Show(row->showFirst, true);
    }
    for (uint32_t id : row->pressed) {
        Press(id, true);
    }
    const bool regions = (mode >= 10 && mode <= 15) || (mode >= 20 && mode <= 25);
    if (regions) {
        const uint32_t chosen = 0x4221 + (mode >= 20 ? mode - 20 : mode - 10);
        for (uint32_t id : kRegionOrder) {
            Press(id, id == chosen);
        }
    } else if (const uint32_t button = ModeButton(mode)) {
        Press(button, true);
    }
    for (uint32_t id : row->shown) {
        Show(id, true);
    }
    if (mode == 40 || (mode >= 44 && mode <= 48)) {
        // The outfit-variant buttons: all three for the everyday category, the third alone otherwise.
        const bool variants = mode == 40;
        Enable(0x4B08, variants);
        Enable(0x4B07, variants);
        Enable(0x4B09, true);
        Press(0x4B09, true);
        Press(0x4B07, false);
        Press(0x4B08, false);
    }
    if (row->drop == eDrop::kAlways || (row->drop == eDrop::kWhenChanged && mode != mEditorMode)) {
        DropTask();
    }
    mEditorMode = mode;
    if (row->camera != kCameraUnchanged) {
        mBodyCamera = row->camera;
        UpdateCamera();
    }
}

void cJQUICreateKivo::Step1Clean() {
    Show(0x4100, true);
    for (uint32_t id : {0x4101u, 0x4102u, 0x4103u, 0x4104u, 0x4105u}) {
        Press(id, false);
    }
    for (uint32_t id :
         {0x4200u, 0x4300u, 0x4B00u, 0x4500u, 0x4400u, 0x4600u, 0x4700u, 0x4800u, 0x4A00u, 0x4900u}) {
        Show(id, false);
    }
}

void cJQUICreateKivo::Step2Clean() {
    Show(0x4200, true);
    for (uint32_t id : {0x4210u, 0x4220u, 0x4230u, 0x4240u}) {
        Show(id, false);
    }
    for (uint32_t id :
         {0x4211u, 0x4212u, 0x4213u, 0x4222u, 0x4223u, 0x4221u, 0x4226u, 0x4225u, 0x4224u, 0x4233u, 0x4236u,
          0x4232u, 0x4234u, 0x4235u, 0x4231u, 0x4241u, 0x4242u, 0x4244u, 0x4243u, 0x4245u, 0x4246u}) {
        Press(id, false);
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mController != nullptr ? mController->GetPreviewKivo() : nullptr;
    if (mControls != nullptr) {
        tCosmeticButtons buttons;
        mControls->GetCosmeticButtons(buttons);
        UpdateCosmeticsOptions(mController, &buttons, preview, false);
    }
    if (preview != nullptr) {
        ApplyOutfitCategoryRule(preview->Age());
    }
}

void cJQUICreateKivo::ApplyOutfitCategoryRule(uint32_t age) {
    if (mControls == nullptr) {
        return;
    }
    if (age == 1) {
        Enable(0x4241, true);
        Enable(0x4243, false);
        Enable(0x4242, false);
        Enable(0x4244, true);
        Enable(0x4245, true);
        Enable(0x4246, false);
        if (mControls->IsOn(0x4243) || mControls->IsOn(0x4242) || mControls->IsOn(0x4246)) {
            Press(0x4243, false);
            Press(0x4242, false);
            Press(0x4246, false);
            Show(0x4300, false);
            Show(0x4B00, false);
        }
    } else if (age == 2) {
        for (uint32_t id : {0x4241u, 0x4243u, 0x4242u, 0x4244u, 0x4245u}) {
            Enable(id, true);
        }
        Enable(0x4246, false);
        if (mControls->IsOn(0x4246)) {
            Press(0x4246, false);
            Show(0x4300, false);
            Show(0x4B00, false);
        }
    } else {
        for (uint32_t id : {0x4241u, 0x4242u, 0x4243u, 0x4244u, 0x4245u, 0x4246u}) {
            Enable(id, true);
        }
    }
}

void cJQUICreateKivo::UpdateCamera() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mController != nullptr ? mController->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    mController->SetLookatTarget(preview->Age(), preview->Gender(), mBodyCamera == 0 ? kFacePart : kBodyPart);
}

} // namespace nPendra
