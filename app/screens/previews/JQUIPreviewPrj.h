#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "app/projects/JQProject.h"
#include "app/screens/previews/JQUIPreviewPrjScript.h"
#include "framework/VXUnknown.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// What the eight project preview screens share: the step of the project road where the edited images come
// back into the current project. `Init` loads the frame and the preview panel script, builds the control
// table with its focus filter, fills the texts, shows the screen's own group and draws the thumbnail;
// the buttons import (the whole import in the one command), go on to the import-project screen with the
// description stored, or go back to the parts menu. A screen kind gives its groups and its thumbnail and
// may add buttons, a check before Continue and its own redraw after an import. Main thread only.
class cJQUIPreviewPrj : public cVXWin {
public:
    static constexpr uint32_t kPanelScript = 0xEECA0006;
    static constexpr uint32_t kImportButtonID = 0x1506;
    static constexpr uint32_t kContinueButtonID = 0x1508;
    static constexpr uint32_t kBackButtonID = 0x1509;
    static constexpr uint32_t kDescriptionID = 0x1504;
    static constexpr uint32_t kInstructionID = 0x1505;
    static constexpr uint32_t kProjectNameID = 0x1507;
    // The group windows of all the screens, hidden unless they are the screen's own.
    static constexpr uint32_t kGroupIDs[] = {0x1600, 0x1700, 0x1800, 0x1900, 0x1A00, 0x1B00, 0x1C00, 0x1D00};

    cJQUIPreviewPrj(const cJQUIPreviewPrj&) = delete;
    cJQUIPreviewPrj& operator=(const cJQUIPreviewPrj&) = delete;

    // Once: the window, the scripts, the table, the texts and groups, the description from the project's
    // tooltip, the project's preview set-up, and the thumbnail. False without a current project (once a
    // controller is held) or when neither the window nor a script came up.
    bool Init() override;
    // When initialised: forgets the controller and shuts the window down (which drops the focus filter).
    bool Shutdown() override;
    bool VXPaint() override;
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    // Button presses of the frame's 0x502 and 0x503, Import, Continue and Back, and the screen kind's own;
    // false for any other command or button.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

    cIJQUIController* GetUIController() { return mUIController; }
    // The control table, null before Init; owned by the screen.
    cJQUIPreviewPrjScript* GetControlTable() { return mControlTable.get(); }

    // Builds the control table: every entry looked up below the screen, the description box's focus
    // notification with the focus filter over the table right after it, Continue enabled after it.
    void GetUIItems();
    // The project folder into the instruction text, the project's name, and the groups: the screen's own
    // shown, the others hidden. A screen kind adds its part after this one.
    virtual void SetUIState(int32_t state);
    // Redraws the thumbnail (and, where the kind says so, the preview character).
    virtual void UpdatePreview() = 0;

protected:
    cJQUIPreviewPrj() = default;
    ~cJQUIPreviewPrj() override;

    // The screen's own group windows.
    virtual std::span<const uint32_t> OwnGroups() const = 0;
    // A button of the kind's own; true when handled.
    virtual bool OnScreenButton(uint32_t buttonId);
    // The kind's check before the description is stored; false keeps the screen (the kind told the user).
    virtual bool CheckContinue();
    // The redraw after an import (still under the busy cursor); UpdatePreview unless the kind redraws in
    // its own way.
    virtual void RedrawAfterImport();
    // The kind's step after the project's preview set-up at start, before the controller's age and gender
    // buttons are disabled.
    virtual void AfterSetupPreview();

    // The controller's current project, or null.
    cIJQProject* CurrentProject();
    // The project under the kind's interface, with a reference; null when it does not answer.
    template <typename tInterface> cKJAutoRefCount<tInterface> CurrentProjectAs() {
        cKJAutoRefCount<tInterface> out;
        if (cIJQProject* project = CurrentProject()) {
            project->QueryInterface(tInterface::kIID, out.AsPPVoidParam());
        }
        return out;
    }
    // The message dialog of set and index, centred over the controller's window.
    void ShowMessage(int16_t set, int16_t index);
    // How a picture is brought to the mask's size: the middle of its stretched square, or resampled whole.
    enum class eFit { kCenter, kResample };
    // The thumbnail step: the picture brought to the size of the mask control's image, masked by it and
    // shown in the thumbnail. Nothing (the thumbnail keeps its image) when a control, the mask's image or
    // the picture is missing or, unless `clearOnFailedFit`, the fitting fails; with it, a failed fitting
    // leaves the thumbnail without an image.
    void ShowMaskedPicture(cIVXWinBMP* mask, cIVXWinBMP* thumbnail, cIVXBuffer* picture, eFit fit,
                           bool clearOnFailedFit = false);
    // The picture of an imported swatch, read through the persistence system; null without a key (instance
    // 0), a persistence system or the resource.
    static cKJAutoRefCount<cIVXBuffer> ImportedSwatch(const cVXPersistResourceKey& key);
    // The face thumbnail of the overlay screens: the figure of the preview character wearing the project's
    // imported overlay, rendered at the mask window's size class, centred, masked and shown; then, picture
    // or not, the preview character's face rebuilt (`pushedOverlay` pushed first when not null). Nothing
    // without a controller or a preview character.
    void UpdateFaceThumbnail(cIVXWinBMP* mask, cIVXWinBMP* thumbnail, const char* pushedOverlay);

private:
    void RunImport();
    void StoreDescription();

    bool mInitialised = false;
    cIJQUIController* mUIController = nullptr;
    std::unique_ptr<cJQUIPreviewPrjScript> mControlTable;
};

// A preview screen kind with its interface: `tInterface` is a cIVXUnknown with `kIID` and `AsIVXWin`.
// Its id answers the interface part (a reference on the window); every other id goes to the window.
template <typename tInterface> class cJQUIPreviewScreen : public cJQUIPreviewPrj, public tInterface {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != tInterface::kIID || out == nullptr) {
            return cJQUIPreviewPrj::QueryInterface(iid, out);
        }
        *out = static_cast<tInterface*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return cJQUIPreviewPrj::AddRef(); }
    uint32_t Release() override { return cJQUIPreviewPrj::Release(); }
    cIVXWin* AsIVXWin() override { return this; }

protected:
    ~cJQUIPreviewScreen() override = default;
};

} // namespace nPendra
