// The undo history: one vector of held actions, oldest first, and the index of the current one.
#include "app/core/JQUIController.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/projects/support/JQBusyCursor.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

constexpr uint32_t kClothingStep = 0x4105;

// The button found in Init stands for the search below the editor that each step would repeat; without
// it (before Init) the search is made.
void SetButtonEnabled(cIVXWin* found, cIVXWin* editor, uint32_t id, bool enabled) {
    if (found == nullptr) {
        nsVXWinUtils::SetWindowEnabled(editor, id, enabled);
    } else if (found->GetFlag(cIVXWin::kWinFlagEnabled) != enabled) {
        found->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
    }
}

} // namespace

void cJQUICreateKivo::AddAction(cIJQUndoable* action) {
    if (action == nullptr) {
        return;
    }
    // Held here too: a new action has no reference until the history takes it.
    const cKJAutoRefCount<cIJQUndoable> hold(action);
    // The redo part goes; the first element (the check point) never does.
    while (mHistory.size() > 1 && mPosition != mHistory.size() - 1) {
        mHistory.pop_back();
    }
    mHistory.emplace_back(action);
    mPosition = mHistory.size() - 1;
    action->Apply(this);
    SetHistoryButtons();
}

cIJQUndoable* cJQUICreateKivo::CurrentAction() {
    return mPosition < mHistory.size() ? static_cast<cIJQUndoable*>(mHistory[mPosition]) : nullptr;
}

bool cJQUICreateKivo::UndoAction() {
    const cKJAutoRefCount<cIJQUndoable> current(CurrentAction());
    if (current == nullptr || !current->IsUndoable()) {
        return false;
    }
    const nSupport::cJQBusyCursor busy;
    current->Undo(this);
    if (mPosition > 0) {
        --mPosition;
    }
    SetHistoryButtons();
    RefreshClothingStep();
    return true;
}

bool cJQUICreateKivo::RedoAction() {
    const std::size_t next = mPosition + 1;
    if (next >= mHistory.size()) {
        return false;
    }
    const cKJAutoRefCount<cIJQUndoable> action(mHistory[next]);
    const nSupport::cJQBusyCursor busy;
    action->Redo(this);
    mPosition = next;
    SetHistoryButtons();
    RefreshClothingStep();
    return true;
}

void cJQUICreateKivo::SetHistoryButtons() {
    cIJQUndoable* current = CurrentAction();
    const bool undo = mPosition != 0 && current != nullptr && current->IsUndoable();
    const bool redo = current != nullptr && current != static_cast<cIJQUndoable*>(mHistory.back());
    SetButtonEnabled(mUndoButton, this, kUndoButton, undo);
    SetButtonEnabled(mRedoButton, this, kRedoButton, redo);
}

void cJQUICreateKivo::RefreshClothingStep() {
    if (mTask != nullptr || mControls == nullptr || !mControls->IsOn(kClothingStep) ||
        mController == nullptr) {
        return;
    }
    if (nQVMKRCore::cIQVKivoOutfitData* preview = mController->GetPreviewKivo()) {
        ApplyOutfitCategoryRule(preview->Age());
    }
}

} // namespace nPendra
