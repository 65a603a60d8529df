/*
 * Keeps the raw pointers in the composition and candidate records in step with the vectors that
 * own the contents. Whoever changes a vector calls Set afterwards, because a vector that grows may
 * move its buffer and leave the record pointing at freed memory. Clear empties the storage and
 * ends in Set, so readers then find null pointers and zero counts.
 */
#include "ui/core/library/VXWinIMEServer.h"

#include "framework/KJServiceGetters.h"
#include "text/KJLanguageManager.h"

namespace {

uint32_t CurrentLanguage() {
    cIVXLanguageManager* languages = KJ::LM();
    return languages != nullptr ? languages->GetCurrentLanguage() : 0;
}

} // namespace

cVXWinIMEServer::cVXIMECompositionStringDataEx::cVXIMECompositionStringDataEx() {
    mLanguage = CurrentLanguage();
    Set();
}

void cVXWinIMEServer::cVXIMECompositionStringDataEx::Set() {
    if (mTextStorage.empty()) {
        mText = nullptr;
        mAttributes = nullptr;
        mLength = 0;
        return;
    }
    // Readers take one attribute per code unit.
    PadAttributes();
    mText = mTextStorage.data();
    mAttributes = mAttributeStorage.data();
    mLength = static_cast<uint32_t>(mTextStorage.size());
}

void cVXWinIMEServer::cVXIMECompositionStringDataEx::Clear() {
    mTextStorage.clear();
    mAttributeStorage.clear();
    mResultReady = false;
    Set();
}

void cVXWinIMEServer::cVXIMECompositionStringDataEx::PadAttributes() {
    // Grows only: attributes beyond the end of a shorter text stay in the storage, while mLength
    // follows the text.
    if (mAttributeStorage.size() < mTextStorage.size()) {
        mAttributeStorage.resize(mTextStorage.size(), kIMEAttrNone);
    }
}

cVXWinIMEServer::cVXIMECandidateListDataEx::cVXIMECandidateListDataEx() {
    mLanguage = CurrentLanguage();
    Set();
}

void cVXWinIMEServer::cVXIMECandidateListDataEx::Set() {
    mPointers.clear();
    if (mCandidateStorage.empty()) {
        mList = nullptr;
        mCount = 0;
        return;
    }
    for (std::vector<uint16_t>& candidate : mCandidateStorage) {
        if (candidate.empty() || candidate.back() != 0) {
            candidate.push_back(0);
        }
        // Taken after the terminator is in place, since push_back may move the string's buffer.
        mPointers.push_back(candidate.data());
    }
    mList = mPointers.data();
    mCount = static_cast<uint32_t>(mCandidateStorage.size());
}

void cVXWinIMEServer::cVXIMECandidateListDataEx::Clear() {
    mCandidateStorage.clear();
    mPointers.clear();
    Set();
}
