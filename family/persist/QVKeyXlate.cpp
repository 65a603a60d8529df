/*
 * Moves resource keys from one group to another and deletes itself when its atomic reference count
 * falls to zero.
 */
#include "family/persist/QVKeyXlate.h"

bool cQVKeyXlate::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIQVPersistKeyTranslation::kIID)) {
        return false;
    }
    *out = static_cast<cIQVPersistKeyTranslation*>(this);
    AddRef();
    return true;
}

uint32_t cQVKeyXlate::AddRef() {
    return ++mCount;
}

uint32_t cQVKeyXlate::Release() {
    // Kept in a local because the member is gone after the delete.
    const uint32_t left = --mCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

bool cQVKeyXlate::Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) {
    out = key;
    if (key.group != mFrom) {
        return false;
    }
    out.group = mTo;
    return true;
}
