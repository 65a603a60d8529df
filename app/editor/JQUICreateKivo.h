#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTask.h"
#include "app/editor/JQUISelectParts.h"
#include "app/editor/JQUndoable.h"
#include "framework/KJAutoRefCount.h"
#include "ui/core/VXWin.h"

class cIQVPersistDBSegment;

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

namespace nPendra {

class cIJQUIController;

// The character editor, the screen of UI mode 3. Init builds the screen from UI scripts 0xEECA0005 (into
// the editor) and 0xEECA001B (into its child 0x100), fills the control record and starts the history with
// a check point in editor mode 1. Step buttons switch editor modes (SetUIMode); the paint after a switch
// makes the mode's task panel (TaskPanelRows), which sees every command first. Undo and redo (buttons
// 0x40B000 and 0x40B001, Control-Z and Control-Y) walk the history.
//
// The UI controller makes the editor directly, hands it a bin character's package with SetTargetSegment
// before Init, keeps it as its current screen and shuts it down and releases it when it changes mode. The
// controller is found in Init through the framework's application (cIJQAppFW) and not held. One reference
// count for the whole object (the window's). Main thread only.
//
// Before Init and after Shutdown, commands, keys, messages and paints skip every step that needs the
// control record or the controller; a panel, the history and the target segment stay until the object
// is destroyed, which also cancels a save still posted.
class cJQUICreateKivo : public cVXWin, public cIJQUICreateKivo {
public:
    // The message types and commands the editor handles.
    static constexpr uint32_t kCatalogsChangedMessage = 0x0D6C65FB;
    static constexpr uint32_t kSaveMessage = 0x2C8D649B;
    static constexpr uint32_t kScrollBarMessage = 0x4B42DCC7;
    static constexpr uint32_t kButtonCommand = 0x287259F6;
    static constexpr uint32_t kUndoButton = 0x40B000;
    static constexpr uint32_t kRedoButton = 0x40B001;
    // The wait cursor shown while undo and redo run, and the arrow after.
    static constexpr uint32_t kBusyCursor = 15;
    static constexpr uint32_t kArrowCursor = 1;

    cJQUICreateKivo();
    ~cJQUICreateKivo() override;

    // 0x2C8D6496 and 0x6D126520 give the editor interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Once only (a second call answers true at once): the window's Init, the catalogs-changed
    // notification, the UI controller, the two scripts, the control record, the outfits, the check point
    // and mode 1. Answers the window's Init or either script load; false after the window's Init when no
    // UI controller is found (nothing further is built).
    bool Init() override;
    // Does nothing (true) when not initialised; otherwise ends the notification, frees the control
    // record, forgets the controller, cancels a posted save and answers the window's Shutdown.
    bool Shutdown() override;
    bool DoMessage(cVXMessage& message) override;
    // Makes the mode's panel after the window (and a current panel) painted, when none is current.
    bool VXPaint() override;
    bool Plot(cVXWinPlotContext& context) override;

    // cIJQAgeGenderCallback.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t fitness) override;

    // cIJQUICreateKivo.
    cIVXWin* AsIVXWin() override;
    void AddAction(cIJQUndoable* action) override;
    cIJQUndoable* CurrentAction() override;
    bool UndoAction() override;
    bool RedoAction() override;
    void SetTargetSegment(uint32_t groupId, cIQVPersistDBSegment* segment) override;
    void SetCurrentFitness(uint32_t fitness) override;
    void SetCurrentOutfit(uint32_t age, uint32_t gender) override;
    void SetCurrentSkinTone(const cQVLID& tone) override;
    void SetCurrentEyeColor(const cQVLID& color) override;
    void SetCurrentHair(nQVMKRCore::cIQVSkinEntry* hair) override;
    void SetCurrentClothing(uint32_t activeCategory, uint32_t category,
                            std::vector<cVXPersistResourceKey>& tops,
                            std::vector<cVXPersistResourceKey>& bottoms,
                            std::vector<cVXPersistResourceKey>& fullBodies) override;
    void UpdateFaceGeometry() override;
    void UpdateFaceMaterial() override;
    void RebuildFace(bool full) override;
    void RandomizeKivo() override;
    void ReplaceClothingItem(const cVXPersistResourceKey& oldItem,
                             const cVXPersistResourceKey& newItem) override;
    void ReplaceHairItem(const cVXPersistResourceKey& oldItem, const cVXPersistResourceKey& newItem) override;
    void ReplaceSkinToneItem(const cQVLID& oldTone, const cQVLID& newTone) override;
    void ReplaceEyeColorItem(const cQVLID& oldColor, const cQVLID& newColor) override;

    // Switches the editor mode: clean-up, the mode's pressed, shown, enabled and disabled controls, the
    // panel drop and the camera. A mode outside the table only becomes the editor mode.
    void SetUIMode(uint32_t mode);
    // Reset the first-level (step bar, areas) and second-level (bars, sub-buttons) controls.
    void Step1Clean();
    void Step2Clean();
    // Aims the preview camera at the face (body camera 0) or the whole body; nothing without the
    // controller or its preview character.
    void UpdateCamera();
    // The UI controller found in Init (borrowed); null before Init and after Shutdown.
    cIJQUIController* GetUIController() const { return mController; }

    // What tests and the panels read.
    uint32_t GetEditorMode() const { return mEditorMode; }
    int32_t GetBodyCamera() const { return mBodyCamera; }
    cJQUISelectParts* GetControls() const { return mControls.get(); }
    cIJQUICreateKivoTask* GetCurrentTask() const { return mTask; }
    std::size_t GetHistorySize() const { return mHistory.size(); }
    // The action at `index` of the history, oldest first (borrowed); null past the end.
    cIJQUndoable* GetHistoryAction(std::size_t index) const;
    // The current position: an index into the history, or its size at the end.
    std::size_t GetHistoryPosition() const { return mPosition; }
    uint32_t GetTargetGroupId() const { return mTargetGroupId; }
    cIQVPersistDBSegment* GetTargetSegment() const { return mTargetSegment; }
    // The alternate outfits, ages 1, 2, 4, 8, 16 by genders 1, 2 (borrowed); null past the end.
    std::size_t GetAlternateOutfitCount() const { return mAlternateOutfits.size(); }
    nQVMKRCore::cIQVKivoOutfitData* GetAlternateOutfit(std::size_t index) const {
        return index < mAlternateOutfits.size()
                   ? static_cast<nQVMKRCore::cIQVKivoOutfitData*>(mAlternateOutfits[index])
                   : nullptr;
    }

    // The current panel sees a command first; then the editor handles the button commands of its ids
    // (true) and leaves everything else to the window's parents (false).
    bool VXOnCommand(uintptr_t type, uintptr_t id) override;
    // Control-Z undoes and Control-Y redoes (true); other keys go to the window base.
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;

    // Rebuilds the ten alternate outfits from the preview character (Init and RandomizeKivo call it):
    // the preview's own age and gender copies its clothing, the nine others are drawn at random, and a
    // worn hair is fitted into each. Without a preview the outfits stay empty; an outfit record that
    // cannot be made is left out.
    void SetupOutfits();

private:
    // Saves the character into its bin and goes to the bin screen. A save that cannot write the character
    // writes nothing and keeps the editor as it is, the save button working again; the user is told when
    // the saved-characters folder takes no new package.
    void SaveKivo();
    // The message that the character was not saved, over the controller's window; nothing without one.
    void TellSaveFailed();

    // The controller's preview character (borrowed); null without the controller or a preview.
    nQVMKRCore::cIQVKivoOutfitData* Preview() const;
    // The current panel's OnChange; nothing without a panel.
    void NotifyTask();
    // The current action's Redo, as the replace operations end; nothing at the end of the history.
    void RedoCurrentAction();

    // Enables the outfit-category buttons for the age flag (toddlers and children wear fewer categories).
    void ApplyOutfitCategoryRule(uint32_t age);
    // The undo and redo buttons' enabled states from the history position.
    void SetHistoryButtons();
    // Step 6 of undo and redo: the category rule when no panel is current in the clothing step.
    void RefreshClothingStep();
    // The question of buttons 0x503 and 0x4D00; answers the dialog's result (2 Yes, 1 No, 0 Cancel, 3
    // not shown).
    int32_t AskToLeave();
    void LeaveForParts();
    void LeaveForBin();
    // Drops the current panel (Shutdown, then release); nothing without one.
    void DropTask();

    // Control helpers over the record; each does nothing without the record or the control.
    void Press(uint32_t id, bool on);
    void Show(uint32_t id, bool visible);
    void Enable(uint32_t id, bool enabled);

    int32_t mBodyCamera = 1;
    bool mInitialised = false;
    cIJQUIController* mController = nullptr;
    uint32_t mEditorMode = 0;
    std::unique_ptr<cJQUISelectParts> mControls;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>> mAlternateOutfits;
    std::vector<cKJAutoRefCount<cIJQUndoable>> mHistory;
    std::size_t mPosition = 0;
    cKJAutoRefCount<cIJQUICreateKivoTask> mTask;
    bool mQuitQuestionOpen = false;
    bool mSavePosted = false;
    cKJAutoRefCount<cIQVPersistDBSegment> mTargetSegment;
    uint32_t mTargetGroupId = 0;
    // Whether the catalogs-changed notification is registered (it holds a reference to the editor).
    bool mNotified = false;
    // The undo and redo buttons, found once the scripts are loaded: every history step sets them.
    cKJAutoRefCount<cIVXWin> mUndoButton;
    cKJAutoRefCount<cIVXWin> mRedoButton;
};

} // namespace nPendra
