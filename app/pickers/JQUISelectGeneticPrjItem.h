#pragma once

#include <cstdint>
#include <memory>

#include "app/editor/JQUISelectParts.h"
#include "app/pickers/JQPickerInterfaces.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The genetics menu, the screen of UI mode 13: the picker frame's scripts with the genetics group, whose
// buttons lead to the skin-tone (0x4211), eye-colour (0x4212) and hair (0x4213) pickers; 0x502 and 0x4D00
// lead back. It lists nothing and makes no project. The UI controller constructs it directly; the
// controller is found in Init through the application and not held. Main thread only.
class cJQUISelectGeneticPrjItem : public cVXWin, public cIJQUISelectGeneticPrjItem {
public:
    static constexpr uint32_t kButtonCommand = 0x287259F6;

    cJQUISelectGeneticPrjItem();
    ~cJQUISelectGeneticPrjItem() override;

    // 0x4D18DFE7 gives the menu's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }

    // Once (a second call answers true at once): the window's Init, the controller, lighting off, the two
    // scripts, the age, gender and fitness buttons off and the control record. Answers the window's Init
    // or either script load.
    bool Init() override;
    // Nothing (true) before Init; otherwise forgets the controller and answers the window's Shutdown.
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    // The buttons of the menu (true); other buttons and commands are left to the parents (false).
    bool VXOnCommand(uintptr_t type, uintptr_t id) override;

    cIJQUIController* GetUIController() const { return mController; }
    cJQUISelectParts* GetControls() const { return mControls.get(); }

private:
    void GetUIItems();
    void SetUIMode(int32_t mode);

    bool mInitialised = false;
    cIJQUIController* mController = nullptr;
    std::unique_ptr<cJQUISelectParts> mControls;
};

} // namespace nPendra
