/*
 * Carries out the age and gender action and the fitness action by passing the editor the new
 * values on Apply and the stored previous ones on Undo; a null editor makes either call do
 * nothing.
 */
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUndoable.h"

namespace nPendra {

void cJQActionAgeGender::Apply(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentOutfit(mAge, mGender);
    }
}

void cJQActionAgeGender::Undo(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentOutfit(mPreviousAge, mPreviousGender);
    }
}

void cJQActionFitness::Apply(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentFitness(mNewFitness);
    }
}

void cJQActionFitness::Undo(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentFitness(mOldFitness);
    }
}

} // namespace nPendra
