// The operations that change the edited character: the age, gender and fitness callbacks, the set-current
// operations the actions apply and undo, and the face rebuilds. The editor only runs while the controller
// shows a preview character; without one each operation returns before it changes anything.
#include "app/core/JQUIController.h"
#include "app/editor/JQHairFitting.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/internal/JQEditorOutfits.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kFatFitness = 2;
// Cast to int32_t at the calls, so UpdatePreviewKivo receives -1 for every category.
constexpr uint32_t kAllCategories = 0xFFFFFFFF;
constexpr uint16_t kTopsPart = 4;
constexpr uint16_t kFullBodiesPart = 8;
constexpr uint16_t kBottomsPart = 16;

// The current action when it answers the id of the editor's own action class `Action` (borrowed; the
// history holds it).
template <typename Action> Action* CurrentActionOfKind(cIJQUICreateKivo& editor) {
    cIJQUndoable* action = editor.CurrentAction();
    cKJAutoRefCount<cIJQUndoable> answered;
    // A current action of another class does not answer the id, and the caller then gets null and
    // treats the change as a new one. The reference added by the query ends with this function;
    // the pointer stays valid through the history's own reference.
    if (action == nullptr || !action->QueryInterface(Action::kIID, answered.AsPPVoidParam()) ||
        answered == nullptr) {
        return nullptr;
    }
    // Only the editor's own class answers its id.
    return static_cast<Action*>(static_cast<cIJQUndoable*>(answered));
}

// Finds the alternate outfit that stands for the character on show. SetupOutfits makes at most one
// outfit for each pair of age and gender, so at most one matches.
bool SameAgeAndGender(const nQVMKRCore::cIQVKivoOutfitData& outfit,
                      const nQVMKRCore::cIQVKivoOutfitData& other) {
    return outfit.Age() == other.Age() && outfit.Gender() == other.Gender();
}

} // namespace

void cJQUICreateKivo::NotifyTask() {
    // Callers do this last, once the new state is on the preview, because the panel may call back
    // into the editor from OnChange.
    if (mTask != nullptr) {
        mTask->OnChange(this);
    }
}

// Lent by the controller and asked for anew in each operation, since a merge can replace it. A
// result other than null also proves that mController is set, which is why the operations use the
// controller without testing it.
nQVMKRCore::cIQVKivoOutfitData* cJQUICreateKivo::Preview() const {
    return mController != nullptr ? mController->GetPreviewKivo() : nullptr;
}

void cJQUICreateKivo::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                                       uint32_t previousGender) {
    // Nothing is recorded for a repeated choice. The previous pair is stored in the action because
    // undo has to go back to it.
    if ((age == previousAge && gender == previousGender) || Preview() == nullptr) {
        return;
    }
    // A callback that only repeats what the current action holds must not become a second entry:
    // AddAction would also throw away the redo part.
    if (const auto* current = CurrentActionOfKind<cJQActionAgeGender>(*this);
        current != nullptr && current->GetAge() == age && current->GetGender() == gender) {
        return;
    }
    AddAction(new cJQActionAgeGender(age, gender, previousAge, previousGender));
    // Comes after AddAction, which has already applied the action, so the preview asked for here
    // is the one for the new age and gender.
    if (mControls != nullptr) {
        tCosmeticButtons buttons;
        mControls->GetCosmeticButtons(buttons);
        UpdateCosmeticsOptions(mController, &buttons, Preview(), false);
    }
    ApplyOutfitCategoryRule(age);
}

void cJQUICreateKivo::FitnessChanged(uint32_t fitness) {
    // The two windows and toggle buttons are set even when no action follows, so they match the
    // value in any case. Level 2 shows 0x412 and presses 0x402; any other level shows 0x411 and
    // presses 0x401.
    const bool fat = fitness == kFatFitness;
    nsVXWinUtils::SetWindowVisible(this, 0x411, !fat, false);
    nsVXWinUtils::SetWindowVisible(this, 0x412, fat, false);
    nsVXWinUtils::SetButtonToggleState(this, 0x401, !fat);
    nsVXWinUtils::SetButtonToggleState(this, 0x402, fat);
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr || fitness == preview->FitnessLevel()) {
        return;
    }
    if (const auto* current = CurrentActionOfKind<cJQActionFitness>(*this);
        current != nullptr && current->GetNewFitness() == fitness) {
        return;
    }
    // The old level is read from the preview before AddAction applies the new one; read
    // afterwards, undo would have nothing to return to.
    AddAction(new cJQActionFitness(fitness, preview->FitnessLevel()));
}

void cJQUICreateKivo::SetCurrentFitness(uint32_t fitness) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const nSupport::cJQBusyCursor busy;
    // Every alternate outfit takes the level too, so a later change of age or gender keeps it.
    for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
        outfit->SetFitnessLevel(fitness);
        // Runs after the level is stored, so that the entries are set up for the new value; the
        // preview below keeps the same order.
        outfit->SetupNakedEntries();
    }
    preview->SetFitnessLevel(fitness);
    preview->SetupNakedEntries();
    mController->UpdatePreviewKivo(int32_t(kAllCategories), false, true);
    mController->UpdateIndicators();
}

void cJQUICreateKivo::SetCurrentOutfit(uint32_t age, uint32_t gender) {
    if (Preview() == nullptr) {
        return;
    }
    {
        const nSupport::cJQBusyCursor busy;
        // Shows the alternate outfit made for this age and gender. If none matches, the preview
        // stays as it is, though the panel and the camera are still updated.
        for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
            if (outfit->Age() != age || outfit->Gender() != gender) {
                continue;
            }
            // Held across the two merges: the first one lets the controller's preview go.
            const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> chosen(outfit);
            // Merging null first empties the preview, so the chosen outfit is not mixed with what
            // the last one wore.
            mController->MergeWithPreviewKivo(nullptr);
            mController->MergeWithPreviewKivo(chosen);
            // The category may not exist for the new age: an outfit of age 1 with 0x20 active is
            // shown in 0x1. Only the shown category is adjusted; the outfit's own stays.
            const uint32_t category = FitCategoryToAge(chosen->ActiveCategory(), chosen->Age());
            mController->UpdatePreviewKivo(int32_t(category), false, true);
            mController->UpdateIndicators();
            break;
        }
    }
    NotifyTask();
    // Needs the merged preview, since the look-at target depends on its age and gender.
    UpdateCamera();
}

void cJQUICreateKivo::SetCurrentSkinTone(const cQVLID& tone) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    {
        const nSupport::cJQBusyCursor busy;
        // The tone goes to all the alternate outfits as well as the preview, so it survives a
        // change of age or gender. The naked entries follow the tone in each of them.
        for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
            outfit->SetSkinColor(tone);
            outfit->SetupNakedEntries();
        }
        preview->SetSkinColor(tone);
        preview->SetupNakedEntries();
        mController->UpdatePreviewKivo(int32_t(kAllCategories), false, true);
    }
    // Outside the block, so the busy cursor has ended before the panel is told.
    NotifyTask();
}

void cJQUICreateKivo::SetCurrentEyeColor(const cQVLID& color) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const nSupport::cJQBusyCursor busy;
    for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
        outfit->SetEyeColor(color);
    }
    // Without a face system the overlays are skipped, but the colour is still stored and the
    // material step still runs.
    if (tFaceSystem faces; faces != nullptr) {
        // The old colour's overlay goes off before the new one's goes on.
        faces->PushOverlayOperation(preview->EyeColor().ToString().c_str(), false);
        faces->PushOverlayOperation(color.ToString().c_str(), true);
    }
    // Stored only after the overlay step, which reads the old colour from the preview.
    preview->SetEyeColor(color);
    // Also tells the panel, so this operation does not notify it a second time.
    UpdateFaceMaterial();
}

void cJQUICreateKivo::SetCurrentHair(nQVMKRCore::cIQVSkinEntry* hair) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr || hair == nullptr) {
        return;
    }
    {
        const nSupport::cJQBusyCursor busy;
        const uint8_t hairGender = hair->AsIQVSkinEntryBase()->Gender();
        for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
            // The hair's gender is a set of bits. Hair with 3 fits both genders, since 3 & 1 and 3
            // & 2 are both nonzero; hair with 1 leaves the outfits of gender 2 as they are.
            if ((hairGender & outfit->Gender()) != 0) {
                ApplyHairToOutfit(outfit, hair);
            }
            // The preview gets its hair through its matching outfit, which keeps the two in step.
            if (SameAgeAndGender(*outfit, *preview)) {
                preview->MergeOutfits(outfit);
                mController->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), true, true);
            }
        }
    }
    NotifyTask();
}

void cJQUICreateKivo::SetCurrentClothing(uint32_t activeCategory, uint32_t category,
                                         std::vector<cVXPersistResourceKey>& tops,
                                         std::vector<cVXPersistResourceKey>& bottoms,
                                         std::vector<cVXPersistResourceKey>& fullBodies) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const auto clothing = uint16_t(category);
    {
        const nSupport::cJQBusyCursor busy;
        for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
            // All outfits follow the active category, each within what its age allows: 0x200
            // becomes 0x1 for ages 1 and 2 and stays 0x200 for the others.
            outfit->SetActiveCategory(uint16_t(FitCategoryToAge(activeCategory, outfit->Age())));
            if (!SameAgeAndGender(*outfit, *preview)) {
                continue;
            }
            // The three lists are the whole clothing of this category. All three parts are emptied
            // first, so that going from a full body to a top and a bottom leaves no old piece
            // behind.
            outfit->ClearEntries(kTopsPart, clothing);
            outfit->ClearEntries(kBottomsPart, clothing);
            outfit->ClearEntries(kFullBodiesPart, clothing);
            for (const cVXPersistResourceKey& key : tops) {
                outfit->AddEntry(kTopsPart, clothing, key);
            }
            for (const cVXPersistResourceKey& key : bottoms) {
                outfit->AddEntry(kBottomsPart, clothing, key);
            }
            for (const cVXPersistResourceKey& key : fullBodies) {
                outfit->AddEntry(kFullBodiesPart, clothing, key);
            }
            // The merge keeps a part whose list is empty in the outfit, so a category emptied again (the undo
            // of the first clothes put on) would stay dressed on the preview.
            preview->ClearEntries(kTopsPart, clothing);
            preview->ClearEntries(kBottomsPart, clothing);
            preview->ClearEntries(kFullBodiesPart, clothing);
            preview->MergeOutfits(outfit);
            // Uses the outfit's category, which was fitted to its age above, not the one passed
            // in.
            mController->UpdatePreviewKivo(int32_t(outfit->ActiveCategory()), true, true);
        }
    }
    NotifyTask();
}

void cJQUICreateKivo::UpdateFaceGeometry() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    // The face system counts ages and genders in its own way, so the outfit's values are converted
    // before each call to it.
    const uint32_t age = FACEAGE(preview->Age());
    const uint32_t gender = FACEGENDER(preview->Gender());
    if (tFaceSystem faces; faces != nullptr) {
        faces->UpdateGeometry(age, gender, false);
    }
    // Runs even without a face system. The panel is not told here, unlike in UpdateFaceMaterial.
    BuildAllGeometry(age, gender);
}

void cJQUICreateKivo::UpdateFaceMaterial() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    {
        const nSupport::cJQBusyCursor busy;
        const uint32_t age = FACEAGE(preview->Age());
        const uint32_t gender = FACEGENDER(preview->Gender());
        if (tFaceSystem faces; faces != nullptr) {
            const char* material = faces->UpdateMaterial(age, gender, false);
            nVXSceneGraph::cIShape* head = faces->NeutralShape(age, gender);
            // The head is rebound only when there is both a material name and a shape; the fade
            // and the panel's OnChange follow in either case.
            if (material != nullptr && head != nullptr) {
                head->SetMaterialBinding(material, "face");
            }
        }
        mController->Fade();
    }
    NotifyTask();
}

// The full form refreshes all categories under a busy cursor and tells the panel; the short form
// refreshes only the active category and stays silent.
void cJQUICreateKivo::RebuildFace(bool full) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    if (full) {
        nSupport::SetProjectCursor(kBusyCursor);
    }
    // The material comes first, so that the preview refresh that follows picks it up.
    UpdateMaterial(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), false);
    if (!full) {
        mController->UpdatePreviewKivo(int32_t(preview->ActiveCategory()), false, false);
        return;
    }
    mController->UpdatePreviewKivo(int32_t(kAllCategories), false, true);
    NotifyTask();
    // Ends the cursor set by hand at the top. No guard object restores it here, so any new way out
    // of the full path must do this too.
    nSupport::SetProjectCursor(kArrowCursor);
}

} // namespace nPendra
