/*
 * Lists the face modifiers that fit the selected region and the preview character, and ties each
 * one to a cell with two picture buttons and a slider. ListEntries fills mEntries and mCaptions
 * together; ShowCell reads the first by position and the second by key. The minus and plus buttons
 * do not move the face themselves: Step changes the slider with notification, and OnSlider does
 * the work as for a drag. Paint goes the other way, from the face system's amounts back to the
 * sliders, without notification.
 */
#include "app/editor/JQUICreateKivoTaskModifiers.h"

#include <algorithm>

#include "app/editor/JQFaceActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJSysServPtr.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra {

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kCellScript = 0xEECA000A;

} // namespace

// Child 2 is paired with kMinusBit and child 3 with kPlusBit. ShowCell adds the same bits to a
// cell number to find the buttons, and OnCellButton strips them again.
cJQUICreateKivoTaskModifiers::cJQUICreateKivoTaskModifiers()
    : cJQFacePanel(tTaskPanelLayout{0x4801, 0x4803, 0x4804, 0x4805, 0, kCellScript, 0, false, false}, 0x4103,
                   {{2, kMinusBit}, {3, kPlusBit}}) {}

void cJQUICreateKivoTaskModifiers::ClearEntries() {
    mEntries.clear();
    // The captions also serve as the record of listed keys, so a caption left behind would keep
    // its modifier out of the next listing.
    mCaptions.clear();
}

void cJQUICreateKivoTaskModifiers::ListEntries() {
    const tFaceRegion* region = SelectedRegion();
    uint32_t age = 0;
    uint32_t gender = 0;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (region == nullptr || persist == nullptr || !PreviewFlags(age, gender)) {
        return;
    }
    const uint8_t wantedAge = uint8_t(age);
    const uint8_t wantedGender = uint8_t(gender);
    // A `return` inside this lambda skips one fragment only; the walk itself continues.
    ForEachFragment(kBinTypes, [&](nQVMKRCore::cIQVKivoFragment& fragment) {
        cKJAutoRefCount<nQVMKRCore::cIQVFaceModifierEntry> entry;
        if (!persist->GetResource(fragment.ObjectKey(), nQVMKRCore::cIQVFaceModifierEntry::kIID,
                                  entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr || entry->GroupIndex() != region->number) {
            return;
        }
        nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
        // The entry must hold every wanted bit: flags 0x0C fit a wanted 0x04. There is no
        // exception for 0 here, so an entry with flags 0 fits only when the wanted flags are 0
        // too.
        if ((uint8_t(base->Age()) & wantedAge) != wantedAge ||
            (uint8_t(base->Gender()) & wantedGender) != wantedGender) {
            return;
        }
        // The caption map keys the listed ones: the first occurrence wins.
        const auto [where, added] =
            mCaptions.try_emplace(base->GetKey(), fragment.StringSetKey(), uint16_t(fragment.StringIndex()));
        if (added) {
            mEntries.push_back(entry);
        }
    });
}

void cJQUICreateKivoTaskModifiers::ShowCell(std::size_t position, uint32_t number, cIVXWin* cell) {
    nQVMKRCore::cIQVFaceModifierEntry* entry = mEntries[position];
    cell->ShowWindow();
    cKJAutoRefCount<cIVXWinBtn> buttons[2];
    // Index 0 is the minus button and 1 the plus button, matching the image indexes read in the
    // loop below. For cell number 5 the ids are 0x40000005 and 0x20000005.
    cell->GetChildAsRecursive(number | kMinusBit, cIVXWinBtn::kIID, buttons[0].AsPPVoidParam());
    cell->GetChildAsRecursive(number | kPlusBit, cIVXWinBtn::kIID, buttons[1].AsPPVoidParam());
    cKJString caption;
    auto found = mCaptions.find(entry->AsIQVSkinEntryBase()->GetKey());
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (found != mCaptions.end() && persist != nullptr) {
        cKJAutoRefCount<cIQVStringSet> strings;
        // A failed string lookup ends in an empty caption, so the buttons still get their
        // pictures, with an empty tip.
        if (persist->GetResource(found->second.first, cIQVStringSet::kIID, strings.AsPPVoidParam(), 0,
                                 nullptr) &&
            strings != nullptr && !strings->GetString(caption, found->second.second, -1)) {
            caption = cKJString("");
        }
    }
    for (uint32_t side = 0; side < 2; ++side) {
        cKJAutoRefCount<cIVXBuffer> picture;
        if (!LoadImage(entry->GetImageByIndex(side), cIVXBuffer::kIID, picture.AsPPVoidParam()) ||
            picture == nullptr || buttons[side] == nullptr) {
            // The button keeps its picture and tip.
            continue;
        }
        buttons[side]->SetBuffer(picture);
        buttons[side]->SetTipText(caption);
    }
}

// The bit tells the direction and the rest is the cell number: 0x40000005 becomes Step(5, -5) and
// 0x20000005 becomes Step(5, 5). Other ids are answered false.
bool cJQUICreateKivoTaskModifiers::OnCellButton(cIJQUICreateKivo*, uint32_t id) {
    if ((id & kMinusBit) != 0) {
        Step(id & ~kMinusBit, -kStep);
        return true;
    }
    if ((id & kPlusBit) != 0) {
        Step(id & ~kPlusBit, kStep);
        return true;
    }
    return false;
}

void cJQUICreateKivoTaskModifiers::Step(uint32_t number, int32_t delta) {
    cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
    // A cell without a slider or without a modifier behind it has nothing to step. Otherwise the
    // clamp keeps the ends: 98 plus 5 gives 100, and 3 minus 5 gives 0.
    if (slider == nullptr || SlotEntry(number) == nullptr) {
        return;
    }
    // An unchanged value sends nothing: minus at 0 and plus at 100 do nothing.
    slider->SetValue(std::clamp(slider->GetValue() + delta, 0, 100), true);
}

void cJQUICreateKivoTaskModifiers::OnSlider(cIJQUICreateKivo* editor, uint32_t id) {
    const uint32_t number = id & ~kSliderBit;
    cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
    auto* entry = static_cast<nQVMKRCore::cIQVFaceModifierEntry*>(SlotEntry(number));
    tFaceSystem faces;
    if (slider == nullptr || entry == nullptr || faces == nullptr || editor == nullptr) {
        return;
    }
    cKJAutoRefCount<cJQActionFaceModifier> action;
    // The action stays null when the editor has no current one or when it is of another type.
    if (cIJQUndoable* current = editor->CurrentAction()) {
        current->QueryInterface(cJQActionFaceModifier::kIID, action.AsPPVoidParam());
    }
    // Successive moves of the same modifier keep changing one action, so a whole drag is undone in
    // one step. Moving another modifier starts a new action.
    if (action == nullptr || action->Modifier() != entry) {
        action = new cJQActionFaceModifier(entry);
        // The snapshot must be taken before MoveTo below, while the face still has its state from
        // before the first move. Later moves of the same action leave it alone.
        faces->SaveOperations(action->SnapshotKey());
        editor->AddAction(action);
    }
    action->SetValue(uint32_t(std::clamp(slider->GetValue(), 0, 100)));
    // The face is moved to the value stored in the action, so the two agree, and the geometry is
    // updated only after that.
    nFaceModifier::MoveTo(*faces, *entry, action->Value());
    editor->UpdateFaceGeometry();
}

bool cJQUICreateKivoTaskModifiers::Paint(cIJQUICreateKivo*) {
    tFaceSystem faces;
    // Held while the sliders are set from code. The loop leaves out cells with `continue` and not
    // `return`, so the guard is always released below.
    mPaintGuard = true;
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        cIVXWin* cell = button->GetParentWin();
        if (faces == nullptr || cell == nullptr || !cell->IsVisible()) {
            continue;
        }
        // The window id without kCellBit is the cell number, which finds both the slider and the
        // modifier shown there.
        const uint32_t number = cell->GetID() & ~kCellBit;
        cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
        auto* entry = static_cast<nQVMKRCore::cIQVFaceModifierEntry*>(SlotEntry(number));
        if (slider == nullptr || entry == nullptr) {
            continue;
        }
        // The temporary name lives until the end of this statement, so its c_str() pointer is
        // valid for the call but must not be stored.
        const float amount = faces->ModifierAmount(FaceOperationName(entry->FamilyId()).c_str());
        // The amount is turned into a position using this modifier's own two limits, and then into
        // a slider value. Passing false keeps the slider from notifying, so painting does not
        // start an action.
        const float position =
            nFaceModifier::Position(amount, entry->PositiveLimit(), entry->NegativeLimit());
        slider->SetValue(int32_t(nFaceModifier::SliderValue(position)), false);
    }
    mPaintGuard = false;
    return true;
}

} // namespace nPendra
