#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"

// The UI-script interpreter (see cIVXScriptTerp).
//
// A script is free text with tags in it. A tag is "<", a tag word, properties and ">"; a property is a
// name, optionally "=" and a value (a word or a quoted string with the entities &lt; &gt; &amp; &quot;
// &apos;). Tag words and property names resolve to 32-bit ids through the vocabulary stack (top down,
// case-insensitive, only words of unsigned 32-bit value), or as numbers when they begin with a digit;
// unknown tags and names are skipped. The text between tags is reported as literals.
//
// Input is bounded: files and records over kMaxScriptBytes are refused before they are read, and a tag
// with more than kMaxProperties properties fails the run. A failed or refused call records why and where
// (GetLastError); nothing is logged.
//
// The count is plain; Release destroys the interpreter when it finds a count below 2. The bottom of the
// vocabulary stack is the interpreter's own vocabulary, which is never popped. Main thread only; a run
// started while another runs on the same interpreter is refused.
class cVXScriptTerp : public cIVXScriptTerp {
public:
    static constexpr uint32_t kCLSID = 0xBA2E7953;
    static constexpr uint32_t kMaxScriptBytes = 16u * 1024 * 1024;
    static constexpr uint32_t kMaxProperties = 65536;

    // Token kinds.
    enum eTType : int32_t {
        kText = 0,
        kWord = 1,
        kOpen = 2,
        kClose = 3,
        kEquals = 4,
    };

    // Run states: 0 idle, 1 to 8 while reading, 10 after a parse error.
    enum eState : int32_t {
        kIdle = 0,
        kStateText = 1,
        kStateTagStart = 2,
        kStateInTag = 3,
        kStateAfterName = 4,
        kStateValue = 5,
        kStateSkippingTag = 6,
        kStateSkippedName = 7,
        kStateSkippedValue = 8,
        kStateFailed = 10,
    };

    enum class eError : int32_t {
        kNone = 0,
        // A run was asked for while one was in progress.
        kRunInProgress,
        // A token that the state does not allow (see the position).
        kUnexpectedToken,
        // A tag with more than kMaxProperties properties.
        kTooManyProperties,
        // An array could not grow.
        kOutOfMemory,
        kFileMissingOrEmpty,
        kFileUnreadable,
        kScriptTooLarge,
        kNoResourceManager,
        kRecordNotFound,
        kNoSerialRecord,
        kRecordUnreadable,
    };

    // Why the last call failed and where: the line and column (both from 1, columns in bytes) and the
    // byte offset of the offending token. Positions are 0 for failures outside a script text.
    struct tError {
        eError code = eError::kNone;
        uint32_t line = 0;
        uint32_t column = 0;
        uint32_t offset = 0;
    };

    cVXScriptTerp();
    cVXScriptTerp(const cVXScriptTerp&) = delete;
    cVXScriptTerp& operator=(const cVXScriptTerp&) = delete;
    virtual ~cVXScriptTerp();

    // A new interpreter with a count of 0, for the class table.
    static cIVXUnknown* Create();

    // Answers cIVXScriptTerp::kIID and id 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool SetScriptTarget(cIVXScriptTarget* target) override;
    bool SetContext(cIVXVariant* context) override;
    cIVXVariant* GetContext() override;
    bool ExecuteScriptString(const cIVXString& script) override;
    bool ExecuteScriptFile(const cIVXString& path) override;
    bool ExecuteScriptResource(const cVXPersistResourceKey& key) override;
    bool AddToken(const char* word, cIVXVariant* value) override;
    bool AddToken(const char* word, uint32_t value) override;
    bool RemoveToken(const char* word) override;
    bool RemoveAllTokens() override;
    bool PushVocabulary(cIVXScriptVocab* vocabulary) override;
    bool PopVocabulary() override;

    // Searches the vocabulary stack from the top down; true and the value with a reference added for the
    // first hit, false with `*value` untouched.
    bool GetLocalTranslation(const char* word, cIVXVariant** value);
    // Resolves a tag word or property name: a vocabulary hit of type 6 gives its value and a hit of any
    // other type fails; without a hit a word that begins with an ASCII digit is read as a number (hex
    // after "0x"), any other word fails.
    bool GetUint32(const char* word, uint32_t& id);

    const tError& GetLastError() const { return mLastError; }
    // A short English description of an error code.
    static const char* DescribeError(eError code);

private:
    struct tToken {
        eTType kind = kText;
        // Where the token begins in the script, and for a literal its length.
        const char* start = nullptr;
        uint32_t length = 0;
    };

    bool ExecuteScript(const char* text);
    // The next token from the cursor (its text in mTokenText); false at the end of the script.
    bool ReadToken(bool literalMode, tToken& token);
    void ReadQuotedString();
    void Transition(const tToken& token);
    void Fail(eError code, const char* where);
    // Records a failure of an execute operation before any script text is read.
    void Refuse(eError code);
    // Appends the pending property and reports it; false when the tag holds too many properties.
    bool FlushProperty(const char* where);
    void OpenTag(uint32_t tagId);
    void CloseTag();
    void MakeValue(bool quoted);
    void SetPendingValue(cIVXVariant* value);
    void ClearProperties();

    uint32_t mRefCount = 0;
    cKJAutoRefCount<cIVXScriptTarget> mTarget;
    cKJAutoRefCount<cIVXScriptInterpretingTarget> mInterpretingTarget;
    cKJAutoRefCount<cIVXScriptCompilingTarget> mCompilingTarget;
    // Bottom first; the bottom entry is the own vocabulary.
    std::vector<cKJAutoRefCount<cIVXScriptVocab>> mVocabularies;
    int32_t mState = kIdle;
    const char* mScript = nullptr;
    const char* mCursor = nullptr;
    bool mTagOpen = false;
    uint32_t mTagId = 0;
    bool mPropertyPending = false;
    uint32_t mPendingId = 0;
    cIVXVariant* mPendingValue = nullptr;
    cVXScriptPropertyArray mProperties;
    cKJAutoRefCount<cIVXVariant> mContext;
    // The text of the token just read, reused from token to token.
    cKJString mTokenText;
    // The error of the run in progress, and that of the last call.
    tError mRunError;
    tError mLastError;
};
