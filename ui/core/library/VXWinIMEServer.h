#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessage.h"

class cIVXMessageServer;
class cIVXMessageServer2;

// Composition attributes, one byte per UTF-16 code unit of the composition string.
constexpr uint8_t kIMEAttrNone = 0;
constexpr uint8_t kIMEAttrInput = 1;
constexpr uint8_t kIMEAttrTargetConverted = 2;
constexpr uint8_t kIMEAttrInputError = 3;

// The language id of Korean input, which marks no composed character.
constexpr uint32_t kIMELanguageKorean = 20;

// The input-method messages, first-generation messages sent at once (MessageSend); data words not named
// are 0. Targets receive the sender's message object and may write into it.
// Data 1: the composition record; data 2: pointer to a 32-bit value 1.
constexpr uint32_t kMsgIMECompositionStart = 0x2AC44C0E;
// Data 1: the composition record; data 2: the result-ready flag (0 or 1).
constexpr uint32_t kMsgIMECompositionEnd = 0x2AC44C11;
// Data 1 of the next three: the composition record.
constexpr uint32_t kMsgIMECompositionString = 0x2AC44C14;
constexpr uint32_t kMsgIMECompositionCaret = 0x2AC44C1A;
constexpr uint32_t kMsgIMECompositionResult = 0x2AC44C1B;
// No data.
constexpr uint32_t kMsgIMECandidateListOpen = 0x2AC44ED1;
// Data 1 of the next three: the candidate record.
constexpr uint32_t kMsgIMECandidateListClose = 0x2AC44ED4;
constexpr uint32_t kMsgIMECandidateListChange = 0x2AC44ED8;
constexpr uint32_t kMsgIMECandidateListSelection = 0x2AC44EF0;
// Sent with data 1 = 0, data 2 = 2, data 3 = 2. A target that knows where text is being entered sets data 1
// to a non-zero value and data 2, data 3 to the point (main-window coordinates) for the composition window.
constexpr uint32_t kMsgIMETextInputQuery = 0x0BE10A20;

// The composition record: the string being composed, in UTF-16 code units (not terminated), one attribute
// per code unit, the caret in code units and the input language (a language manager id). Text and
// attributes are null and the length 0 while the string is empty.
struct cVXIMECompositionStringData {
    uint16_t* mText = nullptr;
    uint8_t* mAttributes = nullptr;
    uint32_t mLength = 0;
    uint32_t mCaret = 0;
    uint32_t mLanguage = 0;
};

// The candidate record: one zero-terminated UTF-16 string per candidate (list null while there is none),
// the selected index and the input language.
struct cVXIMECandidateListData {
    uint16_t** mList = nullptr;
    uint32_t mCount = 0;
    uint32_t mSelection = 0;
    uint32_t mLanguage = 0;
};

// The input-method server: the state of the composition and of the candidate list. The records it gives
// are owned by the server and stay valid until the server changes them. Main thread only.
class cIVXWinIMEServer : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AC44AE7;
    static constexpr uint32_t kServiceID = 0x2AC45447;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool IsIMEAvailable() = 0;
    virtual bool GetEnabled() = 0;
    virtual bool SetEnabled(bool enabled) = 0;
    virtual bool GetCompositionEnabled() = 0;
    virtual bool SetCompositionEnabled(bool enabled) = 0;
    virtual bool GetCompositionActive() = 0;
    virtual bool SetCompositionActive(bool active) = 0;
    // Borrowed.
    virtual cVXIMECompositionStringData* GetCompositionStringData() = 0;
    virtual bool SetCompositionString(const uint16_t* text, uint32_t count) = 0;
    virtual bool GetCandidateListActive() = 0;
    virtual bool SetCandidateListActive(bool active) = 0;
    // Borrowed.
    virtual cVXIMECandidateListData* GetCandidateListData() = 0;
    virtual bool SetCandidateListSelection(uint32_t index) = 0;

protected:
    virtual ~cIVXWinIMEServer() = default;
};

// The server with no host behind it: it reports the input method unavailable and its operations only keep
// state. A host bridge derives from it, fills the records and sends the input-method messages.
class cVXWinIMEServer : public cIVXWinIMEServer, public cKJSystemService {
public:
    static constexpr int32_t kServicePriority = -999999;

    // The server's composition record with the storage its pointers point into. The attribute storage
    // always holds at least one entry per code unit of the text storage.
    struct cVXIMECompositionStringDataEx : cVXIMECompositionStringData {
        // Empty storage, caret 0, the language manager's current language (0 without one), then Set.
        cVXIMECompositionStringDataEx();
        // Points the record at the storage (null and 0 while the text is empty).
        void Set();
        // Empties both storages and the result-ready flag, then Set; caret, language and active stay.
        void Clear();
        // Pads the attribute storage with kIMEAttrNone up to the text's length.
        void PadAttributes();

        std::vector<uint16_t> mTextStorage;
        std::vector<uint8_t> mAttributeStorage;
        bool mResultReady = false;
        bool mActive = false;
    };

    // The server's candidate record with the strings its list points into.
    struct cVXIMECandidateListDataEx : cVXIMECandidateListData {
        // Empty storage, selection 0, the current language as above, then Set.
        cVXIMECandidateListDataEx();
        // Ends every stored string with one zero code unit (unless it already ends with one) and points the
        // list at them; null and 0 without a string.
        void Set();
        // Empties the strings and the pointers, then Set; selection and language stay.
        void Clear();

        std::vector<std::vector<uint16_t>> mCandidateStorage;
        std::vector<uint16_t*> mPointers;
        bool mActive = false;
    };

    cVXWinIMEServer();
    ~cVXWinIMEServer() override;
    cVXWinIMEServer(const cVXWinIMEServer&) = delete;
    cVXWinIMEServer& operator=(const cVXWinIMEServer&) = delete;

    // Ids 1 and kIID give the server interface; every other id goes to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // At a count below 2: Shutdown, then the server is destroyed and 0 returned.
    uint32_t Release() override;

    // Once: holds both message servers, then re-applies an enabled flag through SetEnabled (true) so that
    // a derived server connects itself. True.
    bool Init() override;
    // When initialised: releases the message servers and calls SetEnabled (false). True.
    bool Shutdown() override;
    bool IsIMEAvailable() override;
    bool GetEnabled() override;
    bool SetEnabled(bool enabled) override;
    // True; the base server cannot switch composition.
    bool GetCompositionEnabled() override;
    bool SetCompositionEnabled(bool enabled) override;
    bool GetCompositionActive() override;
    bool SetCompositionActive(bool active) override;
    cVXIMECompositionStringData* GetCompositionStringData() override;
    // Replaces the text by `count` code units (empty for null or 0), pads the attributes, refreshes. True.
    bool SetCompositionString(const uint16_t* text, uint32_t count) override;
    bool GetCandidateListActive() override;
    bool SetCandidateListActive(bool active) override;
    cVXIMECandidateListData* GetCandidateListData() override;
    // Whether the index is below the number of stored candidates; changes nothing.
    bool SetCandidateListSelection(uint32_t index) override;

    bool IsInitialised() const { return mInitialised; }
    // The records with their storage, for a bridge that fills them.
    cVXIMECompositionStringDataEx& CompositionRecord() { return mComposition; }
    cVXIMECandidateListDataEx& CandidateRecord() { return mCandidates; }

protected:
    cIVXMessageServer* MessageServer() { return mMessageServer; }
    cIVXMessageServer2* MessageServer2() { return mMessageServer2; }

private:
    uint32_t mRefCount = 0;
    bool mInitialised = false;
    bool mEnabled = true;
    cKJAutoRefCount<cIVXMessageServer> mMessageServer;
    cKJAutoRefCount<cIVXMessageServer2> mMessageServer2;
    cVXIMECompositionStringDataEx mComposition;
    cVXIMECandidateListDataEx mCandidates;
};
