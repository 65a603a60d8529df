#include "ui/scripts/VXScriptTerp.h"

#include "text/KJNumberText.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptVocab.h"

namespace {

constexpr uint32_t kInitialPropertyCapacity = 8;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

cVXScriptTerp::cVXScriptTerp() {
    // The own vocabulary is made directly, not through the class table, so an interpreter always has one.
    mVocabularies.emplace_back(new cVXScriptVocab());
    mProperties.reserve(kInitialPropertyCapacity);
}

cVXScriptTerp::~cVXScriptTerp() {
    SetPendingValue(nullptr);
    SetScriptTarget(nullptr);
    while (PopVocabulary()) {
    }
    mVocabularies.clear();
    mContext = nullptr;
    ClearProperties();
}

cIVXUnknown* cVXScriptTerp::Create() {
    return static_cast<cIVXScriptTerp*>(new cVXScriptTerp());
}

bool cVXScriptTerp::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXScriptTerp::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXScriptTerp*>(this);
    AddRef();
    return true;
}

uint32_t cVXScriptTerp::AddRef() {
    return ++mRefCount;
}

uint32_t cVXScriptTerp::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXScriptTerp::SetScriptTarget(cIVXScriptTarget* target) {
    mInterpretingTarget = nullptr;
    mCompilingTarget = nullptr;
    mTarget = target;
    if (target != nullptr) {
        target->QueryInterface(cIVXScriptInterpretingTarget::kIID, mInterpretingTarget.AsPPVoidParam());
        target->QueryInterface(cIVXScriptCompilingTarget::kIID, mCompilingTarget.AsPPVoidParam());
    }
    return true;
}

bool cVXScriptTerp::SetContext(cIVXVariant* context) {
    mContext = context;
    return true;
}

cIVXVariant* cVXScriptTerp::GetContext() {
    return mContext;
}

bool cVXScriptTerp::AddToken(const char* word, cIVXVariant* value) {
    return mVocabularies.back()->AddTranslation(word, value);
}

bool cVXScriptTerp::AddToken(const char* word, uint32_t value) {
    cKJAutoRefCount<cIVXVariant> variant(new cKJVariant(value));
    return mVocabularies.back()->AddTranslation(word, variant);
}

bool cVXScriptTerp::RemoveToken(const char* word) {
    return mVocabularies.back()->RemoveTranslation(word);
}

bool cVXScriptTerp::RemoveAllTokens() {
    return mVocabularies.back()->Clear();
}

bool cVXScriptTerp::PushVocabulary(cIVXScriptVocab* vocabulary) {
    if (vocabulary == nullptr) {
        return false;
    }
    mVocabularies.emplace_back(vocabulary);
    return true;
}

bool cVXScriptTerp::PopVocabulary() {
    if (mVocabularies.size() < 2) {
        return false;
    }
    // Taken off before it is released, so that a vocabulary whose release reaches back here finds the
    // stack without it.
    cKJAutoRefCount<cIVXScriptVocab> top = mVocabularies.back();
    mVocabularies.pop_back();
    return true;
}

bool cVXScriptTerp::GetLocalTranslation(const char* word, cIVXVariant** value) {
    for (auto vocabulary = mVocabularies.rbegin(); vocabulary != mVocabularies.rend(); ++vocabulary) {
        if ((*vocabulary)->GetTranslation(word, value)) {
            return true;
        }
    }
    return false;
}

bool cVXScriptTerp::GetUint32(const char* word, uint32_t& id) {
    cIVXVariant* value = nullptr;
    if (GetLocalTranslation(word, &value)) {
        // A word the vocabularies know with a value of another type is no id, and not read as a number.
        const bool resolves = value != nullptr && value->GetType() == tagKJVariant::kUint32;
        if (resolves) {
            id = value->AsUint32();
        }
        if (value != nullptr) {
            value->Release();
        }
        return resolves;
    }
    if (word != nullptr && IsDigit(word[0])) {
        id = KJConvertToUint32A(word);
        return true;
    }
    return false;
}

bool cVXScriptTerp::ExecuteScript(const char* text) {
    if (mState != kIdle) {
        mLastError = tError{eError::kRunInProgress, 0, 0, 0};
        return false;
    }
    mScript = text;
    mCursor = text;
    mState = kStateText;
    mTagOpen = false;
    mRunError = tError{};
    if (cKJAutoRefCount<cIVXScriptTarget> target = mTarget) {
        target->ScriptBegin(this);
    }
    tToken token;
    while (mState != kStateFailed && ReadToken(mState == kStateText, token)) {
        Transition(token);
    }
    // A script that ends inside a tag ends well: the open tag is neither closed nor reported, and its
    // pending property is dropped.
    mCursor = nullptr;
    ClearProperties();
    SetPendingValue(nullptr);
    mPropertyPending = false;
    mTagOpen = false;
    const bool succeeded = mState != kStateFailed;
    if (cKJAutoRefCount<cIVXScriptTarget> target = mTarget) {
        target->ScriptEnd(this, succeeded);
    }
    mState = kIdle;
    mScript = nullptr;
    mLastError = mRunError;
    return succeeded;
}

void cVXScriptTerp::Transition(const tToken& token) {
    switch (mState) {
    case kStateText:
        if (token.kind == kText) {
            cKJAutoRefCount<cKJString> literal(new cKJString(token.start, token.length));
            if (cKJAutoRefCount<cIVXScriptTarget> target = mTarget) {
                target->ScriptLiteral(this, literal);
            }
            return;
        }
        if (token.kind == kOpen) {
            mState = kStateTagStart;
            return;
        }
        break;
    case kStateTagStart:
        if (token.kind == kWord) {
            uint32_t tagId = 0;
            if (GetUint32(mTokenText.c_str(), tagId)) {
                OpenTag(tagId);
                mState = kStateInTag;
            } else {
                mState = kStateSkippingTag;
            }
            return;
        }
        if (token.kind == kClose) {
            return void(mState = kStateText);
        }
        break;
    case kStateInTag:
    case kStateAfterName:
    case kStateSkippedName:
        if (token.kind == kWord) {
            if (!FlushProperty(token.start)) {
                return;
            }
            uint32_t propertyId = 0;
            if (GetUint32(mTokenText.c_str(), propertyId)) {
                mPropertyPending = true;
                mPendingId = propertyId;
                SetPendingValue(nullptr);
                mState = kStateAfterName;
            } else {
                mState = kStateSkippedName;
            }
            return;
        }
        if (token.kind == kClose) {
            if (!FlushProperty(token.start)) {
                return;
            }
            CloseTag();
            return void(mState = kStateText);
        }
        if (token.kind == kEquals && mState != kStateInTag) {
            return void(mState = mState == kStateAfterName ? kStateValue : kStateSkippedValue);
        }
        break;
    case kStateValue:
        if (token.kind == kWord || token.kind == kText) {
            MakeValue(token.kind == kText);
            return void(mState = kStateInTag);
        }
        break;
    case kStateSkippingTag:
        // An unknown tag's properties, quoted strings included, are skipped up to its ">".
        if (token.kind == kClose) {
            mState = kStateText;
        }
        return;
    case kStateSkippedValue:
        if (token.kind == kWord || token.kind == kText) {
            return void(mState = kStateInTag);
        }
        break;
    default:
        break;
    }
    Fail(eError::kUnexpectedToken, token.start);
}

void cVXScriptTerp::Fail(eError code, const char* where) {
    mState = kStateFailed;
    tError error{code, 1, 1, static_cast<uint32_t>(where - mScript)};
    for (const char* c = mScript; c != where; ++c) {
        if (*c == '\n') {
            ++error.line;
            error.column = 1;
        } else {
            ++error.column;
        }
    }
    mRunError = error;
}

bool cVXScriptTerp::FlushProperty(const char* where) {
    if (!mPropertyPending) {
        return true;
    }
    if (mProperties.size() >= kMaxProperties) {
        Fail(eError::kTooManyProperties, where);
        return false;
    }
    if (!mProperties.push_back({mPendingId, mPendingValue})) {
        Fail(eError::kOutOfMemory, where);
        return false;
    }
    if (mPendingValue != nullptr) {
        mPendingValue->AddRef();
    }
    if (cKJAutoRefCount<cIVXScriptInterpretingTarget> target = mInterpretingTarget) {
        target->ApplyProperty(this, mPendingId, mPendingValue);
    }
    SetPendingValue(nullptr);
    mPropertyPending = false;
    return true;
}

void cVXScriptTerp::OpenTag(uint32_t tagId) {
    mTagId = tagId;
    mTagOpen = true;
    if (cKJAutoRefCount<cIVXScriptInterpretingTarget> target = mInterpretingTarget) {
        target->BeginExecuteTag(this, tagId);
    }
    ClearProperties();
    SetPendingValue(nullptr);
    mPropertyPending = false;
}

void cVXScriptTerp::CloseTag() {
    if (!mTagOpen) {
        return;
    }
    if (cKJAutoRefCount<cIVXScriptInterpretingTarget> target = mInterpretingTarget) {
        target->EndExecuteTag(this, mTagId);
    }
    if (cKJAutoRefCount<cIVXScriptCompilingTarget> target = mCompilingTarget) {
        target->ScriptTag(this, mTagId, mProperties);
    }
    mTagOpen = false;
}

void cVXScriptTerp::MakeValue(bool quoted) {
    cKJAutoRefCount<cIVXVariant> value;
    if (quoted) {
        // A quoted value is always text, even when it looks like a number.
        cKJVariant* text = new cKJVariant();
        value = text;
        text->SetValString(mTokenText);
    } else if (!GetLocalTranslation(mTokenText.c_str(), value.AsPPTypeParam())) {
        if (IsDigit(mTokenText[0])) {
            value = new cKJVariant(KJConvertToUint32A(mTokenText.c_str()));
        } else {
            value = new cKJVariant(static_cast<const cIVXString&>(mTokenText));
        }
    }
    SetPendingValue(value);
}

void cVXScriptTerp::SetPendingValue(cIVXVariant* value) {
    if (value != nullptr) {
        value->AddRef();
    }
    cIVXVariant* old = mPendingValue;
    mPendingValue = value;
    if (old != nullptr) {
        old->Release();
    }
}

void cVXScriptTerp::ClearProperties() {
    for (auto& [id, value] : mProperties) {
        if (value != nullptr) {
            value->Release();
        }
    }
    mProperties.clear();
}
