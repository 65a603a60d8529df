/*
 * Shows a menu whose buttons do nothing but change the UI mode. Init loads one script into the
 * window and a second into a child of it, then collects the controls and sets which are visible.
 * After that VXOnCommand looks each button up in a table and passes its mode to the controller.
 * The controller is a plain pointer found in Init and forgotten in Shutdown, so commands outside
 * that span change no mode.
 */
#include "app/pickers/JQUISelectGeneticPrjItem.h"

#include "app/core/JQUIController.h"
#include "app/projects/support/JQApplication.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

constexpr uint32_t kScreenScript = 0xEECA0005;
constexpr uint32_t kControlsScript = 0xEECA001B;
constexpr uint32_t kControlsWindow = 0x100;
constexpr bool kUseResolution = true;

struct tModeButton {
    uint32_t id;
    cIJQUIController::eUIModes mode;
};
// Adding a row is enough to make a button switch modes, since VXOnCommand walks the whole table.
constexpr tModeButton kModeButtons[] = {
    {0x502, cIJQUIController::kUIModeBuildKivo},       {0x4211, cIJQUIController::kUIModeSelectSkinTone},
    {0x4212, cIJQUIController::kUIModeSelectEyeColor}, {0x4213, cIJQUIController::kUIModeSelectHair},
    {0x4D00, cIJQUIController::kUIModePartsSubMode},
};
// Kept out of the table because it leads to no mode; a click only presses it again.
constexpr uint32_t kPartsButton = 0x503;

} // namespace

cJQUISelectGeneticPrjItem::cJQUISelectGeneticPrjItem() = default;

// The control record is made by GetUIItems, so a menu destroyed without Init has none to clear.
cJQUISelectGeneticPrjItem::~cJQUISelectGeneticPrjItem() {
    if (mControls != nullptr) {
        mControls->Clear();
    }
}

bool cJQUISelectGeneticPrjItem::QueryInterface(uint32_t iid, void** out) {
    // The pointer comes with one added reference, which the caller has to release; a null `out`
    // fails.
    if (iid == cIJQUISelectGeneticPrjItem::kIID) {
        if (out == nullptr) {
            return false;
        }
        *out = static_cast<cIJQUISelectGeneticPrjItem*>(this);
        AddRef();
        return true;
    }
    return cVXWin::QueryInterface(iid, out);
}

uint32_t cJQUISelectGeneticPrjItem::AddRef() {
    return cVXWin::AddRef();
}

uint32_t cJQUISelectGeneticPrjItem::Release() {
    return cVXWin::Release();
}

bool cJQUISelectGeneticPrjItem::Init() {
    if (mInitialised) {
        return true;
    }
    // A failure here does not stop the set-up. The flag gathers the result of all three steps, so
    // one success is enough; if all fail it stays false and the next Init runs everything again.
    mInitialised = cVXWin::Init();
    if (mController == nullptr) {
        mController = UIControllerOfApplication();
    }
    if (mController != nullptr) {
        mController->SetLightingState(false);
    }
    // The load stands left of `||`, so it runs even when the flag is already true. With the
    // operands swapped, a successful window Init would skip the script.
    mInitialised = nQVUI::LoadUIScript(kScreenScript, this, nullptr, nullptr, kUseResolution) || mInitialised;
    // Looked up only after the first script has loaded. If the child is absent, the second script
    // is skipped and the flag keeps its value.
    cIVXWin* controlsWindow = GetChildWindowFromIDRecursive(kControlsWindow);
    mInitialised = (controlsWindow != nullptr &&
                    nQVUI::LoadUIScript(kControlsScript, controlsWindow, nullptr, nullptr, kUseResolution)) ||
                   mInitialised;
    if (mController != nullptr) {
        mController->EnableAgeGenderButtons(false);
    }
    // Runs after both loads, so that the record is filled from the controls they create.
    GetUIItems();
    return mInitialised;
}

void cJQUISelectGeneticPrjItem::GetUIItems() {
    mControls = std::make_unique<cJQUISelectParts>();
    mControls->Fill(this);
    // Ids without a window are passed over, so a script that lacks a control does no harm here.
    auto show = [this](uint32_t id, bool visible) {
        if (cIVXWin* window = mControls->Window(id)) {
            window->SetFlag(cIVXWin::kWinFlagVisible, visible);
        }
    };
    show(0x4001, true);
    show(0x4100, true);
    show(0x4101, true);
    if (cIVXWinBtn* section = mControls->Button(0x4101)) {
        section->ToggleOn();
    }
    for (uint32_t id : {0x4102u, 0x4103u, 0x4104u, 0x4105u}) {
        show(id, false);
    }
    show(0x4200, true);
    show(0x4210, true);
    for (uint32_t id : {0x4220u, 0x4230u, 0x4240u}) {
        show(id, false);
    }
    show(0x4C00, false);
    show(0x4E00, true);
    // The create button stays visible but disabled, as nothing on this menu can be chosen for a
    // project.
    if (cIVXWin* create = mControls->Window(0x4E00)) {
        create->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
}

bool cJQUISelectGeneticPrjItem::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    // The pointer is not counted, so it is cleared rather than released. With the flag also
    // cleared, a later Init looks the controller up again.
    mController = nullptr;
    mInitialised = false;
    return cVXWin::Shutdown();
}

bool cJQUISelectGeneticPrjItem::VXPaint() {
    return cVXWin::VXPaint();
}

bool cJQUISelectGeneticPrjItem::VXOnKeyDown(uint32_t key, uint32_t flags) {
    return cVXWin::VXOnKeyDown(key, flags);
}

// Without a controller the request is dropped, yet VXOnCommand still reports the button as
// handled.
void cJQUISelectGeneticPrjItem::SetUIMode(int32_t mode) {
    if (mController != nullptr) {
        mController->SetUIMode(cIJQUIController::eUIModes(mode));
    }
}

bool cJQUISelectGeneticPrjItem::VXOnCommand(uintptr_t type, uintptr_t id) {
    if (type != kButtonCommand) {
        return false;
    }
    for (const tModeButton& button : kModeButtons) {
        if (button.id == id) {
            SetUIMode(button.mode);
            return true;
        }
    }
    if (id == kPartsButton) {
        // Switched on again so that a click on the current section cannot leave its button
        // released.
        nsVXWinUtils::SetButtonToggleState(this, kPartsButton, true);
        return true;
    }
    return false;
}

} // namespace nPendra
