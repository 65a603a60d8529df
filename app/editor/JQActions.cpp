#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUndoable.h"

namespace nPendra {

bool cJQActionBase::QueryInterface(uint32_t iid, void** out) {
    const uint32_t own = OwnIID();
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIJQUndoable::kIID && (own == 0 || iid != own))) {
        return false;
    }
    *out = static_cast<cIJQUndoable*>(this);
    AddRef();
    return true;
}

uint32_t cJQActionBase::AddRef() {
    return ++mRefCount;
}

uint32_t cJQActionBase::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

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
