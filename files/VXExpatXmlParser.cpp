#include "files/VXExpatXmlParser.h"

#include <expat.h>

#include "files/internal/VXExpatEvents.h"

namespace {

// Namespace URI and local name are joined with this character in namespace mode.
constexpr XML_Char kNamespaceSeparator = '@';

// After a document of at most this many bytes the expat parser is reset and kept for the next one, which
// saves making a parser per document; after a longer one it is freed, so that the buffers and pools a large
// document grew are not held while the wrapper waits.
constexpr int64_t kLargestDocumentToKeepParser = 64 * 1024;

} // namespace

cVXExpatXmlParser::~cVXExpatXmlParser() {
    if (mParser != nullptr) {
        XML_ParserFree(mParser);
    }
}

cIVXUnknown* cVXExpatXmlParser::Create() {
    return static_cast<cIVXExpatXmlParser*>(new cVXExpatXmlParser());
}

bool cVXExpatXmlParser::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXExpatXmlParser::kIID) {
        return cKJUnknownImplT::QueryInterface(iid, out);
    }
    *out = static_cast<cIVXExpatXmlParser*>(this);
    AddRef();
    return true;
}

bool cVXExpatXmlParser::Parse(const char* data, int32_t length, bool isFinal) {
    if (data == nullptr || length <= 0 || mInsideParse || !OpenDocument()) {
        return false;
    }
    mDocumentBytes += length;
    mInsideParse = true;
    const XML_Status status = XML_Parse(mParser, data, length, isFinal ? XML_TRUE : XML_FALSE);
    mInsideParse = false;
    return FinishChunk(status != XML_STATUS_ERROR, isFinal);
}

void* cVXExpatXmlParser::GetBuffer(int32_t length) {
    if (mInsideParse || !OpenDocument()) {
        return nullptr;
    }
    // What expat's buffer grows to, whether or not it is all parsed.
    if (length > 0) {
        mDocumentBytes += length;
    }
    return XML_GetBuffer(mParser, length);
}

bool cVXExpatXmlParser::ParseBuffer(int32_t length, bool isFinal) {
    if (!mDocumentOpen || mInsideParse) {
        return false;
    }
    mInsideParse = true;
    const XML_Status status = XML_ParseBuffer(mParser, length, isFinal ? XML_TRUE : XML_FALSE);
    mInsideParse = false;
    return FinishChunk(status != XML_STATUS_ERROR, isFinal);
}

bool cVXExpatXmlParser::SetEncoding(const cIVXString& encoding) {
    mEncoding = encoding;
    if (mDocumentOpen) {
        // expat refuses once parsing has begun; the stored name then applies from the next document.
        XML_SetEncoding(mParser, mEncoding.c_str());
    }
    return true;
}

bool cVXExpatXmlParser::SetNamespacesEnabled(bool namespacesOff) {
    if (mDocumentOpen) {
        return false;
    }
    mNamespacesOff = namespacesOff;
    return true;
}

bool cVXExpatXmlParser::SetContentHandler(cIVXExpatContentHandler* handler) {
    mHandlers.content = handler;
    return mHandlers.content != nullptr;
}

bool cVXExpatXmlParser::SetExternalEntityReferenceHandler(cIVXExpatExternalEntityReferenceHandler* handler) {
    mHandlers.externalEntityReference = handler;
    return mHandlers.externalEntityReference != nullptr;
}

bool cVXExpatXmlParser::SetDtdHandler(cIVXExpatDtdHandler* handler) {
    mHandlers.dtd = handler;
    return mHandlers.dtd != nullptr;
}

bool cVXExpatXmlParser::SetCommentHandler(cIVXExpatCommentHandler* handler) {
    mHandlers.comment = handler;
    return mHandlers.comment != nullptr;
}

bool cVXExpatXmlParser::SetDefaultHandler(cIVXExpatDefaultHandler* handler) {
    mHandlers.defaultText = handler;
    return mHandlers.defaultText != nullptr;
}

bool cVXExpatXmlParser::SetProcessingInstructionHandler(cIVXExpatProcessingInstructionHandler* handler) {
    mHandlers.processingInstruction = handler;
    return mHandlers.processingInstruction != nullptr;
}

void cVXExpatXmlParser::PushHandlers(const char* /*name*/) {
    mHandlerStack.push_back(mHandlers);
}

void cVXExpatXmlParser::PopHandlers() {
    if (mHandlerStack.empty()) {
        return;
    }
    const tHandlerContext& saved = mHandlerStack.back();
    SetContentHandler(saved.content);
    SetExternalEntityReferenceHandler(saved.externalEntityReference);
    SetDtdHandler(saved.dtd);
    SetCommentHandler(saved.comment);
    SetDefaultHandler(saved.defaultText);
    SetProcessingInstructionHandler(saved.processingInstruction);
    mHandlerStack.pop_back();
}

int32_t cVXExpatXmlParser::ErrorCode() {
    if (ParserHoldsState()) {
        mErrorCode = static_cast<int32_t>(XML_GetErrorCode(mParser));
    }
    return mErrorCode;
}

bool cVXExpatXmlParser::GetErrorString(cIVXString& text, int32_t code) {
    // Only values inside the range of expat's error enumeration may be converted to it; expat answers null
    // for those of them it has no message for.
    constexpr int32_t kLargestErrorEnumValue = 63;
    if (code < 0 || code > kLargestErrorEnumValue) {
        return false;
    }
    const XML_LChar* message = XML_ErrorString(static_cast<XML_Error>(code));
    if (message == nullptr) {
        return false;
    }
    text.FromChar(message);
    return true;
}

uint32_t cVXExpatXmlParser::CurrentLineNumber() {
    if (ParserHoldsState()) {
        mLineNumber = static_cast<uint32_t>(XML_GetCurrentLineNumber(mParser));
    }
    return mLineNumber;
}

uint32_t cVXExpatXmlParser::CurrentColumnNumber() {
    if (ParserHoldsState()) {
        mColumnNumber = static_cast<uint32_t>(XML_GetCurrentColumnNumber(mParser));
    }
    return mColumnNumber;
}

int32_t cVXExpatXmlParser::CurrentByteIndex() {
    if (ParserHoldsState()) {
        mByteIndex = static_cast<int32_t>(XML_GetCurrentByteIndex(mParser));
    }
    return mByteIndex;
}

int32_t cVXExpatXmlParser::CurrentByteCount() {
    if (ParserHoldsState()) {
        mByteCount = static_cast<int32_t>(XML_GetCurrentByteCount(mParser));
    }
    return mByteCount;
}

bool cVXExpatXmlParser::SetBase(const cIVXString& base) {
    mBase = base;
    if (mDocumentOpen) {
        return XML_SetBase(mParser, mBase.c_str()) == XML_STATUS_OK;
    }
    return true;
}

bool cVXExpatXmlParser::GetBase(cIVXString& base) {
    if (mDocumentOpen) {
        mBase = XML_GetBase(mParser);
    }
    base = mBase;
    return !mBase.empty();
}

bool cVXExpatXmlParser::OpenDocument() {
    if (mDocumentOpen) {
        return true;
    }
    if (mHandlers.content == nullptr) {
        return false;
    }
    // A kept parser starts the document as a new one would: XML_ParserReset clears every handler, the user
    // data, the base, the DTD and the error state, keeping only the namespace mode it was made with.
    if (mParser != nullptr && mParserNamespacesOff != mNamespacesOff) {
        FreeParser();
    }
    if (mParser != nullptr) {
        // Only setting the base can fail after a reset (for want of memory); the last document's state
        // must then still be there.
        if (!mBase.empty()) {
            SaveState();
        }
        if (!XML_ParserReset(mParser, mEncoding.c_str())) {
            FreeParser();
        }
        mParserHasLastDocument = false;
    }
    if (mParser == nullptr) {
        mParser = mNamespacesOff ? XML_ParserCreate(mEncoding.c_str())
                                 : XML_ParserCreateNS(mEncoding.c_str(), kNamespaceSeparator);
        if (mParser == nullptr) {
            return false;
        }
        mParserNamespacesOff = mNamespacesOff;
    }
    // A base set before the document began belongs to it too; otherwise handlers would see none and
    // GetBase would lose it.
    if (!mBase.empty() && XML_SetBase(mParser, mBase.c_str()) != XML_STATUS_OK) {
        FreeParser();
        return false;
    }
    if (!cVXExpatEvents::Install(this, mParser, mHandlers.dtd != nullptr)) {
        FreeParser();
        return false;
    }
    mDocumentOpen = true;
    mDocumentBytes = 0;
    return true;
}

bool cVXExpatXmlParser::FinishChunk(bool parsed, bool isFinal) {
    if (!parsed || isFinal) {
        // The error and position stay in the parser until the next document or until it is freed, so that
        // nobody pays for working out a position that is never asked for.
        mDocumentOpen = false;
        mParserHasLastDocument = true;
        if (mDocumentBytes > kLargestDocumentToKeepParser) {
            FreeParser();
        }
    }
    return parsed;
}

void cVXExpatXmlParser::SaveState() {
    ErrorCode();
    CurrentLineNumber();
    CurrentColumnNumber();
    CurrentByteIndex();
    CurrentByteCount();
}

void cVXExpatXmlParser::FreeParser() {
    SaveState();
    mDocumentOpen = false;
    mParserHasLastDocument = false;
    if (mParser != nullptr) {
        XML_ParserFree(mParser);
        mParser = nullptr;
    }
}
