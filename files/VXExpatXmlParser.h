#pragma once

#include <cstdint>
#include <deque>

#include "files/VXExpatHandlers.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

struct XML_ParserStruct;

// The framework's XML parser: one expat parser at a time, whose events go to the installed handlers.
//
// A document is fed in chunks through Parse (or GetBuffer and ParseBuffer) until a chunk carries the final
// flag. A document begins at the first chunk, which needs a content handler, and ends after the final
// chunk or at the first error; the next chunk starts a new document, exactly as if on a new parser. (The
// expat parser of a small document is reset and kept for the next one.) After a document ended, the error
// and position operations still describe where it ended (or failed).
//
// External entities (an external DTD subset, external general entities) are never read. Entity expansion
// is limited by expat's amplification protection, which stays on: a document that expands too much fails
// with expat's amplification error (43).
//
// One thread at a time. Handlers run inside Parse and ParseBuffer; they may install other handlers (usually
// between PushHandlers and PopHandlers), which take effect from the next event, but must not feed the
// parser: Parse, GetBuffer and ParseBuffer refuse while a chunk is being parsed.
class cIVXExpatXmlParser : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6B6B01CD;

    // Parses `length` bytes (UTF-8 unless SetEncoding said otherwise). False for null data, a length of 0 or
    // less, no content handler, or an XML error (the document then ends).
    virtual bool Parse(const char* data, int32_t length, bool isFinal) = 0;
    // expat's input buffer of `length` bytes, to be filled and passed to ParseBuffer; valid until then.
    // Null without a content handler or when expat cannot give one.
    virtual void* GetBuffer(int32_t length) = 0;
    // Parses the first `length` bytes of the buffer from GetBuffer. False when no document is open or on an
    // XML error (the document then ends).
    virtual bool ParseBuffer(int32_t length, bool isFinal) = 0;
    // The encoding that overrides the document's own; "UTF-8" unless set. True.
    virtual bool SetEncoding(const cIVXString& encoding) = 0;
    // Chooses namespace processing for the next document: false (the default) processes namespaces and
    // reports a name in a namespace as the namespace URI, "@" and the local name; true reports names as
    // written. False, changing nothing, while a document is open.
    virtual bool SetNamespacesEnabled(bool namespacesOff) = 0;
    // Each setter holds a reference to the new handler and releases the old one; null removes the handler.
    // The result tells whether a handler of that kind is set now.
    virtual bool SetContentHandler(cIVXExpatContentHandler* handler) = 0;
    virtual bool SetExternalEntityReferenceHandler(cIVXExpatExternalEntityReferenceHandler* handler) = 0;
    virtual bool SetDtdHandler(cIVXExpatDtdHandler* handler) = 0;
    virtual bool SetCommentHandler(cIVXExpatCommentHandler* handler) = 0;
    virtual bool SetDefaultHandler(cIVXExpatDefaultHandler* handler) = 0;
    virtual bool SetProcessingInstructionHandler(cIVXExpatProcessingInstructionHandler* handler) = 0;
    // Saves the six current handlers on a stack; they stay installed. The name is not used.
    virtual void PushHandlers(const char* name) = 0;
    // Installs the six handlers saved by the last PushHandlers and drops them from the stack; nothing when
    // the stack is empty.
    virtual void PopHandlers() = 0;
    // expat's error code (enum XML_Error) of the open document, or of the last one when none is open:
    // 0 when it ended without error, 2 for a syntax error, and so on.
    virtual int32_t ErrorCode() = 0;
    // expat's message for an error code; false, `text` untouched, for a code it does not know.
    virtual bool GetErrorString(cIVXString& text, int32_t code) = 0;
    // Where the open document is now, or where the last one ended. Lines count from 1, columns and byte
    // indexes from 0; the byte count is the length of the current event's text.
    virtual uint32_t CurrentLineNumber() = 0;
    virtual uint32_t CurrentColumnNumber() = 0;
    virtual int32_t CurrentByteIndex() = 0;
    virtual int32_t CurrentByteCount() = 0;
    // The base URI that handlers receive with system ids. False when expat cannot store it.
    virtual bool SetBase(const cIVXString& base) = 0;
    // Copies the base into `base`; false when it is empty.
    virtual bool GetBase(cIVXString& base) = 0;

protected:
    ~cIVXExpatXmlParser() = default;
};

class cVXExpatXmlParser : public cKJUnknownImplT<cIVXExpatXmlParser> {
public:
    static constexpr uint32_t kCLSID = 0x6B6B01D1;

    cVXExpatXmlParser() = default;
    // Frees the expat parser, with a document that is still open.
    ~cVXExpatXmlParser() override;

    // A new parser (count 0) as cIVXUnknown, for the module's director.
    static cIVXUnknown* Create();

    // Answers 1 and cIVXExpatXmlParser::kIID. Release destroys the object when it finds a count of 1 or less.
    bool QueryInterface(uint32_t iid, void** out) override;

    bool Parse(const char* data, int32_t length, bool isFinal) override;
    void* GetBuffer(int32_t length) override;
    bool ParseBuffer(int32_t length, bool isFinal) override;
    bool SetEncoding(const cIVXString& encoding) override;
    bool SetNamespacesEnabled(bool namespacesOff) override;
    bool SetContentHandler(cIVXExpatContentHandler* handler) override;
    bool SetExternalEntityReferenceHandler(cIVXExpatExternalEntityReferenceHandler* handler) override;
    bool SetDtdHandler(cIVXExpatDtdHandler* handler) override;
    bool SetCommentHandler(cIVXExpatCommentHandler* handler) override;
    bool SetDefaultHandler(cIVXExpatDefaultHandler* handler) override;
    bool SetProcessingInstructionHandler(cIVXExpatProcessingInstructionHandler* handler) override;
    void PushHandlers(const char* name) override;
    void PopHandlers() override;
    int32_t ErrorCode() override;
    bool GetErrorString(cIVXString& text, int32_t code) override;
    uint32_t CurrentLineNumber() override;
    uint32_t CurrentColumnNumber() override;
    int32_t CurrentByteIndex() override;
    int32_t CurrentByteCount() override;
    bool SetBase(const cIVXString& base) override;
    bool GetBase(cIVXString& base) override;

private:
    friend struct cVXExpatEvents;

    struct tHandlerContext {
        cKJAutoRefCount<cIVXExpatContentHandler> content;
        cKJAutoRefCount<cIVXExpatExternalEntityReferenceHandler> externalEntityReference;
        cKJAutoRefCount<cIVXExpatDtdHandler> dtd;
        cKJAutoRefCount<cIVXExpatDefaultHandler> defaultText;
        cKJAutoRefCount<cIVXExpatCommentHandler> comment;
        cKJAutoRefCount<cIVXExpatProcessingInstructionHandler> processingInstruction;
    };

    bool OpenDocument();
    // Ends the document after a failed chunk or the final one, keeping its error and position; frees the
    // expat parser after a large document.
    bool FinishChunk(bool parsed, bool isFinal);
    // Copies the error and position out of the parser while it holds them.
    void SaveState();
    // Whether mParser describes the open document or the one that ended last.
    bool ParserHoldsState() const { return mDocumentOpen || mParserHasLastDocument; }
    // Frees the expat parser, ending a document that is open.
    void FreeParser();

    std::deque<tHandlerContext> mHandlerStack;
    tHandlerContext mHandlers;
    // Kept between documents; only valid for parsing while mDocumentOpen.
    XML_ParserStruct* mParser = nullptr;
    bool mDocumentOpen = false;
    // mParser still holds the error and position of the document that ended last (see ParserHoldsState).
    bool mParserHasLastDocument = false;
    // The namespace mode mParser was made with, which a reset keeps.
    bool mParserNamespacesOff = false;
    // Bytes given to the open document or asked for with GetBuffer.
    int64_t mDocumentBytes = 0;
    bool mInsideParse = false;
    cKJString mBase;
    cKJString mEncoding = "UTF-8";
    bool mNamespacesOff = false;
    int32_t mErrorCode = 0;
    uint32_t mLineNumber = 0;
    uint32_t mColumnNumber = 0;
    int32_t mByteIndex = 0;
    int32_t mByteCount = 0;
};
